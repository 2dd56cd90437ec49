#include "PlexaAPIDispatch.h"

#include "PlatformPaths.h"

#include <pthread.h>

namespace {

const char* const kFrameworkPath = "/Library/Frameworks/PlexaAPI.framework";

pthread_once_t gPlexaOnce = PTHREAD_ONCE_INIT;
CFBundleRef gPlexaBundle = nullptr;
CreatePlexaIteratorFunc gCreateIterator = nullptr;
CreatePlexaDiscoveryFunc gCreateDiscovery = nullptr;
CreatePlexaAPIInformationFunc gCreateAPIInformation = nullptr;
CreateOpenGLScreenPreviewHelperFunc gCreateGLPreview = nullptr;
CreateCocoaScreenPreviewFunc gCreateCocoaPreview = nullptr;
CreateVideoConversionFunc gCreateConversion = nullptr;
CreateVideoFrameAncillaryPacketsFunc gCreateAncillary = nullptr;

template <typename F>
F lookUp(CFBundleRef bundle, const char* name)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    void* p = s ? CFBundleGetFunctionPointerForName(bundle, s) : nullptr;
    if (s)
        CFRelease(s);
    return reinterpret_cast<F>(p);
}

void InitPlexaAPI()
{
    const std::string path = Vyn::Platform::mapMacPath(kFrameworkPath);
    CFStringRef pathText = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!pathText)
        return;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathText, kCFURLPOSIXPathStyle, true);
    CFRelease(pathText);
    if (!url)
        return;
    gPlexaBundle = CFBundleCreate(kCFAllocatorDefault, url);
    if (gPlexaBundle) {
        gCreateIterator = lookUp<CreatePlexaIteratorFunc>(gPlexaBundle, kPlexaIteratorEntry);
        gCreateDiscovery = lookUp<CreatePlexaDiscoveryFunc>(gPlexaBundle, kPlexaDiscoveryEntry);
        gCreateAPIInformation = lookUp<CreatePlexaAPIInformationFunc>(gPlexaBundle, kPlexaAPIInformationEntry);
        gCreateGLPreview = lookUp<CreateOpenGLScreenPreviewHelperFunc>(gPlexaBundle, kPlexaGLScreenPreviewHelperEntry);
        gCreateCocoaPreview = lookUp<CreateCocoaScreenPreviewFunc>(gPlexaBundle, kPlexaCocoaScreenPreviewEntry);
        gCreateConversion = lookUp<CreateVideoConversionFunc>(gPlexaBundle, kPlexaVideoConversionEntry);
        gCreateAncillary = lookUp<CreateVideoFrameAncillaryPacketsFunc>(gPlexaBundle, kPlexaAncillaryPacketsEntry);
    }
    CFRelease(url);
}

void bind() { pthread_once(&gPlexaOnce, InitPlexaAPI); }

} // namespace

extern "C" {

IPlexaIterator* CreatePlexaIteratorInstance(void)
{
    bind();
    return gCreateIterator ? gCreateIterator() : nullptr;
}

IPlexaDiscovery* CreatePlexaDiscoveryInstance(void)
{
    bind();
    return gCreateDiscovery ? gCreateDiscovery() : nullptr;
}

IPlexaAPIInformation* CreatePlexaAPIInformationInstance(void)
{
    bind();
    return gCreateAPIInformation ? gCreateAPIInformation() : nullptr;
}

IPlexaGLScreenPreviewHelper* CreateOpenGLScreenPreviewHelper(void)
{
    bind();
    return gCreateGLPreview ? gCreateGLPreview() : nullptr;
}

IPlexaScreenPreviewCallback* CreateCocoaScreenPreview(void* view)
{
    bind();
    return gCreateCocoaPreview ? gCreateCocoaPreview(view) : nullptr;
}

IPlexaVideoConversion* CreateVideoConversionInstance(void)
{
    bind();
    return gCreateConversion ? gCreateConversion() : nullptr;
}

IPlexaVideoFrameAncillaryPackets* CreateVideoFrameAncillaryPacketsInstance(void)
{
    bind();
    return gCreateAncillary ? gCreateAncillary() : nullptr;
}

bool IsPlexaAPIPresent(void) { return gPlexaBundle != nullptr; }

} // extern "C"
