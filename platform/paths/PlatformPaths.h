// The one place where the fixed macOS locations of the suite map to Linux places.
//
// Each location is looked up in this order: its environment variable, beside the running
// executable, the build tree (only for code that runs from it), the install prefix (first the one
// the program or module lies under, <prefix>/bin or below <prefix>/lib/ixor, then the configured
// one), then the XDG folders.
#pragma once

#include <string>

namespace Vyn {
namespace Platform {

enum class Location {
    ApiBundle,              // the switcher API library (VynSwitcherAPI.bundle)
    ApplicationSupport,     // system-wide application support (Corvane Design)
    UserData,               // the user's data folder (~/Library/Application Support)
    CaptureDriver,          // the capture-card driver framework (PlexaAPI.framework)
    PanelFramework,         // the control-panel framework (QuillonPanelAPI.framework)
    StreamingEncoderDriver, // the streaming-encoder driver in application support
    SetupPlugins,           // the setup utility's plug-in folder
    Resources,              // bundled resources (fonts, images, settings files)
    Translations,           // the control program's translations (switchers_<code>.qm)
    SetupUtility,           // the setup utility's executable (ixor-setup)
    ControlProgram,         // the control program's executable (ixor-control)
    TransferCache,          // the control program's per-user transfer cache folder
    LegacyTransferCache,    // its parent, never removed (other files may sit beside the cache); none when overridden
    ScopeBundle,            // the scope API bundle (LumetraAPI.bundle), beside the capture driver
};

// The environment variable that overrides a location (for example IXOR_API_BUNDLE).
const char* environmentVariable(Location location);

// The Linux path of a location: the first candidate that exists, or the preferred (XDG or
// install) place when none exists yet. The transfer cache lives under the user's cache folder
// (XDG_CACHE_HOME, else ~/.cache); its legacy parent is empty while IXOR_TRANSFER_CACHE_DIR is set.
std::string path(Location location);

// Maps a fixed macOS path (for example "/Library/Frameworks/PlexaAPI.framework" or a path under
// "/Library/Application Support/Corvane Design/") to its Linux place. Paths outside the known
// prefixes are returned unchanged.
std::string mapMacPath(const std::string& macPath);

// The folder of the running executable (empty when unknown).
std::string executableDir();

// The folder of the running program as the setup side sees it: IXOR_APPLICATION_DIR when that
// variable is set (set but empty stands for a path that cannot be found), else executableDir().
std::string applicationDir();

} // namespace Platform
} // namespace Vyn
