/*
 * Turns a path into a loadable plug-in: a URL object holds the path, a bundle copies it, and the
 * shared object behind it is found and opened with dlopen on the first load or function lookup.
 * The dlopen handle is the bundle's only changing state; it is closed by an explicit unload or
 * when the last reference goes.
 */
#include "CFObject.h"

#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace {

struct URL final : cfimpl::Object {
    explicit URL(std::string p) : Object(cfimpl::kTypeURL), path(std::move(p)) {}
    bool equals(const Object& o) const override { return path == static_cast<const URL&>(o).path; }
    std::string path;
};

struct Bundle final : cfimpl::Object {
    explicit Bundle(std::string p) : Object(cfimpl::kTypeBundle), path(std::move(p)) {}
    ~Bundle() override
    {
        if (handle)
            dlclose(handle);
    }
    std::string path;
    void* handle = nullptr;
};

// A CF reference holds the address of the Object base, so the cast goes back through Object before
// it goes down to the concrete type.
const URL* url(CFURLRef u) { return static_cast<const URL*>(reinterpret_cast<const cfimpl::Object*>(u)); }
Bundle* bundle(CFBundleRef b) { return static_cast<Bundle*>(reinterpret_cast<cfimpl::Object*>(b)); }

bool isFile(const std::string& p)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDir(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first shared object directly inside a folder.
std::string sharedObjectIn(const std::string& dir)
{
    // readdir gives names in no fixed order, so the smallest name is kept to make the choice
    // repeatable: of b.so and a.so.1, a.so.1 wins. A versioned suffix matches because .so may
    // stand anywhere in the name.
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 3 && (name.find(".so") != std::string::npos) && isFile(dir + "/" + name)) {
                if (found.empty() || name < found)
                    found = name;
            }
        }
        ::closedir(d);
    }
    return found.empty() ? std::string() : dir + "/" + found;
}

// A file is taken as it is, whatever its name; in a folder, Contents/MacOS is searched before the
// folder itself. Empty means nothing loadable was found.
std::string executableOf(const std::string& path)
{
    if (isFile(path))
        return path;
    if (!isDir(path))
        return {};
    std::string so = sharedObjectIn(path + "/Contents/MacOS");
    if (so.empty())
        so = sharedObjectIn(path);
    return so;
}

} // namespace

extern "C" {

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle, Boolean)
{
    const char* p = CFStringGetCStringPtr(filePath, kCFStringEncodingUTF8);
    if (!p)
        return nullptr;
    return reinterpret_cast<CFURLRef>(static_cast<cfimpl::Object*>(new URL(p)));
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef u, CFURLPathStyle)
{
    return u ? CFStringCreateWithCString(nullptr, url(u)->path.c_str(), kCFStringEncodingUTF8) : nullptr;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    if (!bundleURL)
        return nullptr;
    const std::string& p = url(bundleURL)->path;
    if (!isFile(p) && !isDir(p))
        return nullptr;
    return reinterpret_cast<CFBundleRef>(static_cast<cfimpl::Object*>(new Bundle(p)));
}

Boolean CFBundleLoadExecutable(CFBundleRef b)
{
    if (!b)
        return false;
    Bundle* bb = bundle(b);
    // Loading again is a no-op, so one dlclose balances the single dlopen.
    if (bb->handle)
        return true;
    std::string exe = executableOf(bb->path);
    if (exe.empty())
        return false;
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // plug-in's symbols from resolving those of libraries loaded later.
    bb->handle = ::dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
    return bb->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef b) { return b && bundle(b)->handle; }

void CFBundleUnloadExecutable(CFBundleRef b)
{
    if (b && bundle(b)->handle) {
        ::dlclose(bundle(b)->handle);
        // Cleared so that the destructor does not close the handle a second time and a later load
        // opens the file again.
        bundle(b)->handle = nullptr;
    }
}

void* CFBundleGetFunctionPointerForName(CFBundleRef b, CFStringRef functionName)
{
    // The lookup loads the bundle on demand. A pointer it returns must not be used once the bundle
    // is unloaded or freed.
    if (!b || !functionName || !CFBundleLoadExecutable(b))
        return nullptr;
    const char* name = CFStringGetCStringPtr(functionName, kCFStringEncodingUTF8);
    return name ? ::dlsym(bundle(b)->handle, name) : nullptr;
}

} // extern "C"
