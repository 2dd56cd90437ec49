/*
 * Turns a fixed macOS path and an entry name into Core Foundation objects, to open a bundle and
 * find functions in it. The temporary strings and URLs are released on each way out; the bundle
 * reference passes to the caller.
 */
#include "DriverBundle.h"

#include "PlatformPaths.h"

#include <string>

namespace MediaLib {

CFBundleRef createDriverBundle(const char* macPath)
{
    const std::string path = Vyn::Platform::mapMacPath(macPath);
    CFStringRef pathText = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!pathText)
        return nullptr;
    // The last argument marks the path as a directory, which is what a bundle is.
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathText, kCFURLPOSIXPathStyle, true);
    CFRelease(pathText);
    if (!url)
        return nullptr;
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    return bundle;
}

void* driverEntryPoint(CFBundleRef bundle, const char* name)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    if (!s)
        return nullptr;
    // Null when the bundle has no function of that name, so callers test the pointer before use.
    void* p = CFBundleGetFunctionPointerForName(bundle, s);
    CFRelease(s);
    return p;
}

} // namespace MediaLib
