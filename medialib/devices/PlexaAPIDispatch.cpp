/*
 * Forwards each factory call to a function pointer looked up in the driver's bundle. Every factory
 * first goes through bind, whose pthread_once runs InitPlexaAPI a single time and makes later or
 * concurrent callers see the pointers it wrote. The outcome is final for the process: a framework
 * that was absent at the first call is not looked for again.
 */
#include "PlexaAPIDispatch.h"

#include "DriverBundle.h"

#include <atomic>
#include <pthread.h>

namespace {

using MediaLib::driverEntry;

const char* const kFrameworkPath = "/Library/Frameworks/PlexaAPI.framework";

pthread_once_t gPlexaOnce = PTHREAD_ONCE_INIT;
std::atomic<CFBundleRef> gPlexaBundle{nullptr}; // read by IsPlexaAPIPresent from any thread
// Plain pointers suffice here: they are written only inside InitPlexaAPI and read only after bind
// has returned.
CreatePlexaIteratorFunc gCreateIterator = nullptr;
CreatePlexaDiscoveryFunc gCreateDiscovery = nullptr;
CreatePlexaAPIInformationFunc gCreateAPIInformation = nullptr;
CreateOpenGLScreenPreviewHelperFunc gCreateGLPreview = nullptr;
CreateCocoaScreenPreviewFunc gCreateCocoaPreview = nullptr;
CreateVideoConversionFunc gCreateConversion = nullptr;
CreateVideoFrameAncillaryPacketsFunc gCreateAncillary = nullptr;

void InitPlexaAPI()
{
    CFBundleRef bundle = MediaLib::createDriverBundle(kFrameworkPath);
    if (bundle) {
        // Each lookup stands alone. If only the ancillary name is missing, gCreateAncillary stays
        // null and its factory answers null, while the iterator and the others still work.
        gCreateIterator = driverEntry<CreatePlexaIteratorFunc>(bundle, kPlexaIteratorEntry);
        gCreateDiscovery = driverEntry<CreatePlexaDiscoveryFunc>(bundle, kPlexaDiscoveryEntry);
        gCreateAPIInformation = driverEntry<CreatePlexaAPIInformationFunc>(bundle, kPlexaAPIInformationEntry);
        gCreateGLPreview = driverEntry<CreateOpenGLScreenPreviewHelperFunc>(bundle, kPlexaGLScreenPreviewHelperEntry);
        gCreateCocoaPreview = driverEntry<CreateCocoaScreenPreviewFunc>(bundle, kPlexaCocoaScreenPreviewEntry);
        gCreateConversion = driverEntry<CreateVideoConversionFunc>(bundle, kPlexaVideoConversionEntry);
        gCreateAncillary = driverEntry<CreateVideoFrameAncillaryPacketsFunc>(bundle, kPlexaAncillaryPacketsEntry);
        // Stored last, so a reader that sees the bundle also finds the lookups finished. The
        // reference is kept for good, because the entry points lie in the bundle's code.
        gPlexaBundle.store(bundle);
    }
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

// True speaks for the bundle alone; a single factory can still answer null because its name was
// not found.
bool IsPlexaAPIPresent(void) { return gPlexaBundle.load() != nullptr; }

} // extern "C"
