// Run-time binding of the capture-card driver framework. The framework is loaded once per process,
// on the first factory call, from the capture-driver location (platform/paths); each factory looks
// its entry point up by the exact versioned name and answers null when the framework or that name
// is missing. Factories may be called from any thread.
#pragma once

#include "PlexaAPI.h"

extern "C" {
IPlexaIterator* CreatePlexaIteratorInstance(void);
IPlexaDiscovery* CreatePlexaDiscoveryInstance(void);
IPlexaAPIInformation* CreatePlexaAPIInformationInstance(void);
IPlexaGLScreenPreviewHelper* CreateOpenGLScreenPreviewHelper(void);
IPlexaScreenPreviewCallback* CreateCocoaScreenPreview(void* view);
IPlexaVideoConversion* CreateVideoConversionInstance(void);
IPlexaVideoFrameAncillaryPackets* CreateVideoFrameAncillaryPacketsInstance(void);
// True once a factory has bound the framework and its bundle exists; does not bind by itself.
bool IsPlexaAPIPresent(void);
}
