// Run-time binding of the streaming-encoder API bundle, independent of the capture-card framework:
// loaded once per process on the first factory call from the streaming-encoder location; null
// factories when the bundle or an entry point is missing.
#pragma once

#include "VynStreamingAPI.h"

extern "C" {
IVynStreamingDiscovery* CreateVynStreamingDiscoveryInstance(void);
IVynStreamingH264NALParser* CreateVynStreamingH264NALParser(void);
}
