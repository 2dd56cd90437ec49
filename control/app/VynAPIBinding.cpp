/*
 * Resolves factory functions out of bundles loaded at run time and calls them for the exported
 * creators. bind turns a path and a symbol name into a Binding, and each creator keeps its own
 * Binding in static storage, filled once and only read afterwards. A creator checks the factory
 * pointer before casting it and returns null if it was not found.
 */
#include "VynAPIBinding.h"

#include "PlatformPaths.h"
#include "VynSwitcherAPI.h"

#include <pthread.h>

namespace VynAPIBinding {

// Each early exit returns the default Binding, whose null factory is what the creators test. A
// bundle that opens but lacks the symbol gives a set bundle with a null factory.
Binding bind(const std::string& macPath, const char* symbol)
{
    Binding result;
    const std::string path = Vyn::Platform::mapMacPath(macPath);
    CFStringRef pathString = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    if (!pathString)
        return result;
    // The last argument marks the path as a directory, which is what a bundle is.
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathString, kCFURLPOSIXPathStyle, true);
    CFRelease(pathString);
    if (!url)
        return result;
    result.bundle = CFBundleCreate(nullptr, url);
    if (result.bundle) {
        CFStringRef name = CFStringCreateWithCString(nullptr, symbol, kCFStringEncodingUTF8);
        result.factory = CFBundleGetFunctionPointerForName(result.bundle, name);
        CFRelease(name);
    }
    CFRelease(url);
    return result;
}

} // namespace VynAPIBinding

namespace {

using VynAPIBinding::Binding;
typedef void* (*PanelFactory)(void);

Binding gSwitcherAPI;
pthread_once_t gSwitcherAPIOnce = PTHREAD_ONCE_INIT;
Binding gPanelListener;
pthread_once_t gPanelListenerOnce = PTHREAD_ONCE_INIT;

void InitVynSwitcherAPI()
{
    gSwitcherAPI = VynAPIBinding::bind(VynAPIBinding::kSwitcherAPIBundlePath, VynAPIBinding::kSwitcherAPIFactory);
}

void InitQuillonPanelAPI()
{
    gPanelListener =
        VynAPIBinding::bind(VynAPIBinding::kPanelFrameworkPath, VynAPIBinding::kPanelListenerFactory);
}

} // namespace

extern "C" {

IVynSwitcherDiscovery* CreateVynSwitcherDiscoveryInstance(void)
{
    // Callers arriving during the first bind wait here, so none sees a half-filled Binding.
    pthread_once(&gSwitcherAPIOnce, InitVynSwitcherAPI);
    if (!gSwitcherAPI.factory)
        return nullptr;
    return reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(gSwitcherAPI.factory)();
}

void* CreateQuillonPanelListenerInstance(void)
{
    pthread_once(&gPanelListenerOnce, InitQuillonPanelAPI);
    if (!gPanelListener.factory)
        return nullptr;
    return reinterpret_cast<PanelFactory>(gPanelListener.factory)();
}

void* CreateQuillonPanelInformationInstance(void)
{
    // C++ initialises a local static once even with several threads, which does the work of
    // pthread_once here.
    static const Binding information =
        VynAPIBinding::bind(VynAPIBinding::kPanelFrameworkPath, VynAPIBinding::kPanelInformationFactory);
    if (!information.factory)
        return nullptr;
    return reinterpret_cast<PanelFactory>(information.factory)();
}

} // extern "C"
