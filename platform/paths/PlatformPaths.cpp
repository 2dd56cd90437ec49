/*
 * Resolves each resource the programs need to a path on disk: a variable in the environment wins,
 * then the first existing candidate beside the executable, in the build tree or under an install
 * prefix, and last a folder in the user's XDG data home. The candidates come from one static
 * table, and the two transfer cache locations are worked out apart from it. Paths in macOS form
 * are translated by prefix onto the same look-up. The module's folder and prefix are worked out
 * once per process and kept, while the environment and the disk are consulted again at every
 * look-up.
 */
#include "PlatformPaths.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vyn {
namespace Platform {

namespace {

// True for a folder as well as a file, since table rows name both; a dangling symbolic link counts
// as absent because stat follows links.
bool exists(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

// A variable set to the empty string counts as unset, so it can't turn a path built on it into one
// starting at the root.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// With HOME unset the data home becomes /tmp/.local/share, so the paths built on it stay absolute.
std::string home() { return envOr("HOME", "/tmp"); }
std::string xdgDataHome() { return envOr("XDG_DATA_HOME", home() + "/.local/share"); }
std::string xdgCacheHome() { return envOr("XDG_CACHE_HOME", home() + "/.cache"); }
const char* const kTransferCacheEnv = "IXOR_TRANSFER_CACHE_DIR";
const char* const kCacheParent = "/ixor/Vovuvazar";

// Rows of the table fill these fields by position, so their order matters. An empty list or an
// empty installRelative skips that step of the search; xdgRelative is the answer when nothing else
// is found.
struct Entry {
    Location location;
    const char* env;
    std::vector<std::string> besideExe; // relative to the executable's folder
    std::vector<std::string> buildTree; // relative to the build tree
    std::string installRelative;        // relative to the install prefix
    std::string xdgRelative;            // relative to XDG_DATA_HOME
};

const std::vector<Entry>& table()
{
    // Never destroyed, as the strings below: threads still running at exit look paths up.
    static const std::vector<Entry>& t = *new std::vector<Entry>{
        {Location::ApiBundle, "IXOR_API_BUNDLE", {"libVynSwitcherAPI.so", "../lib/ixor/libVynSwitcherAPI.so"},
         {"lib/libVynSwitcherAPI.so"}, "lib/ixor/libVynSwitcherAPI.so", "ixor/libVynSwitcherAPI.so"},
        {Location::ApplicationSupport, "IXOR_APP_SUPPORT_DIR", {"../share/ixor/application-support"},
         {"application-support"}, "share/ixor/application-support", "ixor/application-support"},
        {Location::UserData, "IXOR_USER_DATA_DIR", {}, {}, "", "ixor/user-data"},
        {Location::CaptureDriver, "IXOR_CAPTURE_DRIVER", {"libPlexaAPI.so"}, {"sim/capture/libPlexaAPI.so"},
         "lib/ixor/libPlexaAPI.so", "ixor/libPlexaAPI.so"},
        {Location::ScopeBundle, "IXOR_SCOPE_BUNDLE", {"libLumetraAPI.so"}, {"sim/capture/libLumetraAPI.so"},
         "lib/ixor/libLumetraAPI.so", "ixor/libLumetraAPI.so"},
        {Location::PanelFramework, "IXOR_PANEL_FRAMEWORK", {"libQuillonPanelAPI.so"},
         {"sim/panel/libQuillonPanelAPI.so"}, "lib/ixor/libQuillonPanelAPI.so", "ixor/libQuillonPanelAPI.so"},
        {Location::StreamingEncoderDriver, "IXOR_STREAMING_ENCODER_DRIVER", {"libStreamingEncoder.so"},
         {"sim/encoder/libStreamingEncoder.so"}, "lib/ixor/libStreamingEncoder.so", "ixor/libStreamingEncoder.so"},
        {Location::SetupPlugins, "IXOR_SETUP_PLUGIN_DIR", {"plugins", "../lib/ixor/setup-plugins"},
         {"setup/plugins"}, "lib/ixor/setup-plugins", "ixor/setup-plugins"},
        {Location::Resources, "IXOR_RESOURCES_DIR", {"../share/ixor/resources"}, {"resources"},
         "share/ixor/resources", "ixor/resources"},
        {Location::Translations, "IXOR_TRANSLATIONS_DIR", {"../Translations"}, {}, "share/ixor/translations", "ixor/translations"},
        {Location::SetupUtility, "IXOR_SETUP_UTILITY", {"ixor-setup"}, {"setup/host/ixor-setup"}, "bin/ixor-setup", "ixor/ixor-setup"},
        {Location::ControlProgram, "IXOR_CONTROL_PROGRAM", {"ixor-control"}, {"control/ixor-control"}, "bin/ixor-control", "ixor/ixor-control"},
    };
    return t;
}

// Where the path can't be resolved, for instance because it doesn't exist, it comes back unchanged
// rather than empty.
std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    return !p.empty() && ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::string parentOf(const std::string& p)
{
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// The folder of the program or shared module this code is linked into (a plug-in's own folder
// when it is loaded into another program).
const std::string& moduleDir()
{
    // The address of parentOf serves only to ask the loader which module holds this code. The main
    // program's link map carries an empty name, which leads to the executable's folder instead.
    static const std::string& dir = *new std::string([] {
        Dl_info info;
        link_map* map = nullptr;
        if (::dladdr1(reinterpret_cast<void*>(&parentOf), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
            map && map->l_name && *map->l_name)
            return parentOf(realPath(map->l_name));
        return executableDir(); // the program itself
    }());
    return dir;
}

// The character after the prefix must be a slash, so /opt/ixor-old isn't under /opt/ixor. The
// comparison is purely textual: both sides need their links resolved beforehand.
bool isUnder(const std::string& dir, const std::string& top)
{
    return !top.empty() && dir.compare(0, top.size(), top) == 0 && (dir.size() == top.size() || dir[top.size()] == '/');
}

// The build tree is looked into only by code that runs from it: an installed program or module
// never picks up what a build on the same machine left.
bool runsFromBuildTree()
{
    static const bool inside = isUnder(moduleDir(), realPath(IXOR_BUILD_TREE));
    return inside;
}

// The prefix an installed module lies under (<prefix>/bin, or below <prefix>/lib/ixor), so that
// an install moved to another prefix finds its own files; empty elsewhere.
const std::string& runtimePrefix()
{
    static const std::string& prefix = *new std::string([] {
        const std::string dir = moduleDir();
        // /opt/ixor/bin gives /opt/ixor.
        if (dir.size() > 4 && dir.compare(dir.size() - 4, 4, "/bin") == 0)
            return dir.substr(0, dir.size() - 4);
        const std::string lib = "/lib/ixor";
        // Searched from the right, so the innermost lib/ixor counts: /opt/x/lib/ixor/setup-plugins
        // gives /opt/x. The isUnder test turns down a longer folder name such as
        // /opt/x/lib/ixor-old.
        const auto at = dir.rfind(lib);
        if (at != std::string::npos && isUnder(dir, dir.substr(0, at + lib.size())))
            return dir.substr(0, at);
        return std::string();
    }());
    return prefix;
}

const Entry* find(Location location)
{
    for (const auto& e : table())
        if (e.location == location)
            return &e;
    return nullptr;
}

} // namespace

std::string executableDir()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string p(buf, static_cast<size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string applicationDir()
{
    if (const char* v = std::getenv("IXOR_APPLICATION_DIR"))
        return v;
    return executableDir();
}

const char* environmentVariable(Location location)
{
    // Both cache locations answer to one variable and have no row in the table, so they must be
    // caught before find.
    if (location == Location::TransferCache || location == Location::LegacyTransferCache)
        return kTransferCacheEnv;
    const Entry* e = find(location);
    return e ? e->env : "";
}

std::string path(Location location)
{
    if (location == Location::TransferCache || location == Location::LegacyTransferCache) {
        const char* v = std::getenv(kTransferCacheEnv);
        const bool overridden = v && *v;
        // An override replaces the whole cache, leaving no legacy folder: the result is then
        // empty. Without one, and with HOME=/home/a and XDG_CACHE_HOME unset, the legacy path is
        // /home/a/.cache/ixor/Vovuvazar and the current one its Cache subfolder.
        if (location == Location::LegacyTransferCache)
            return overridden ? std::string() : xdgCacheHome() + kCacheParent;
        return overridden ? std::string(v) : xdgCacheHome() + kCacheParent + "/Cache";
    }
    const Entry* e = find(location);
    if (!e)
        return {};
    // Taken as given, without checking that it exists, so a mistyped override isn't silently
    // replaced by another candidate.
    if (const char* v = std::getenv(e->env); v && *v)
        return v;
    // This step starts from the running program's folder, even when the code sits in a plug-in;
    // the two steps after it go by the module's own folder.
    std::string exe = executableDir();
    if (!exe.empty())
        for (const auto& rel : e->besideExe)
            if (exists(exe + "/" + rel))
                return exe + "/" + rel;
    if (runsFromBuildTree())
        for (const auto& rel : e->buildTree)
            if (exists(std::string(IXOR_BUILD_TREE) + "/" + rel))
                return std::string(IXOR_BUILD_TREE) + "/" + rel;
    // The prefix found at run time comes before the configured one, so a moved install prefers its
    // own files. An empty prefix is passed over, as it would search from the root.
    if (!e->installRelative.empty())
        for (const std::string& prefix : {runtimePrefix(), std::string(IXOR_INSTALL_PREFIX)})
            if (!prefix.empty() && exists(prefix + "/" + e->installRelative))
                return prefix + "/" + e->installRelative;
    // Returned whether or not it exists; a caller must be ready for a missing file.
    return xdgDataHome() + "/" + e->xdgRelative;
}

std::string mapMacPath(const std::string& macPath)
{
    struct Prefix {
        const char* mac;
        Location location;
        bool whole; // the prefix names the location itself; the rest is dropped
    };
    // The first match wins, so the longer paths under Corvane Design must stay ahead of the bare
    // folder, which would otherwise claim the bundles as application support.
    static const Prefix prefixes[] = {
        {"/Library/Application Support/Corvane Design/Vovuvazar/VynSwitcherAPI.bundle", Location::ApiBundle, true},
        {"/Library/Frameworks/PlexaAPI.framework", Location::CaptureDriver, true},
        {"/Library/Frameworks/QuillonPanelAPI.framework", Location::PanelFramework, true},
        {"/Library/Application Support/Corvane Design/Streaming/VynStreamingAPI.bundle",
         Location::StreamingEncoderDriver, true},
        {"/Library/Application Support/Corvane Design/Corvane Lumetra/LumetraAPI.bundle", Location::ScopeBundle, true},
        {"/Library/Caches/Corvane Design/Vovuvazar/Cache", Location::TransferCache, false},
        {"/Library/Application Support/Corvane Design", Location::ApplicationSupport, false},
        {"/Applications/Corvane IXOR Vovuvazar", Location::Resources, false},
    };
    for (const auto& p : prefixes) {
        std::string prefix = p.mac;
        if (macPath.compare(0, prefix.size(), prefix) == 0 &&
            (macPath.size() == prefix.size() || macPath[prefix.size()] == '/'))
            return p.whole ? path(p.location) : path(p.location) + macPath.substr(prefix.size());
    }
    const std::string userSupport = "~/Library/Application Support";
    if (macPath.compare(0, userSupport.size(), userSupport) == 0)
        return path(Location::UserData) + macPath.substr(userSupport.size());
    // A path with no known prefix passes through untouched, so native paths can be given too.
    return macPath;
}

} // namespace Platform
} // namespace Vyn
