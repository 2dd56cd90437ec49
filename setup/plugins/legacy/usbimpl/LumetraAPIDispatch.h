// Run-time binding of the scope API bundle, which offers the capture-card driver's factories a
// second time under their own names (what they return are capture-card driver objects). Bound
// once per process on the first factory call, from the scope bundle's place (platform/paths),
// the same way as the capture-card framework; null factories, without a message, when the bundle
// or a name is missing, and no retry.
#pragma once

#include "PlexaAPI.h"

extern "C" {
IPlexaIterator* CreateLumetraIteratorInstance(void);
IPlexaDiscovery* CreateLumetraDiscoveryInstance(void);
IPlexaAPIInformation* CreateLumetraAPIInformationInstance(void);
IPlexaGLScreenPreviewHelper* CreateLumetraOpenGLScreenPreviewHelper(void);
}
