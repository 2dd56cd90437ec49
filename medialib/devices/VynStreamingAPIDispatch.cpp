/*
 * Loads the streaming driver bundle on first use and forwards two C creation functions to the
 * entry points found in it. Both go through the same one-time setup, so threads may race to be
 * first. A failed load is not retried.
 */
#include "VynStreamingAPIDispatch.h"

#include "DriverBundle.h"

#include <pthread.h>

namespace {

using MediaLib::driverEntry;

const char* const kBundlePath = "/Library/Application Support/Corvane Design/Streaming/VynStreamingAPI.bundle";

pthread_once_t gStreamingOnce = PTHREAD_ONCE_INIT;
CFBundleRef gStreamingBundle = nullptr;
CreateVynStreamingDiscoveryFunc gCreateDiscovery = nullptr;
CreateVynStreamingH264NALParserFunc gCreateParser = nullptr;

void InitVynStreamingAPI()
{
    gStreamingBundle = MediaLib::createDriverBundle(kBundlePath);
    // Without a bundle both pointers stay null, and the creation functions then answer null
    // instead of calling through them.
    if (gStreamingBundle) {
        gCreateDiscovery = driverEntry<CreateVynStreamingDiscoveryFunc>(gStreamingBundle, kVynStreamingDiscoveryEntry);
        gCreateParser = driverEntry<CreateVynStreamingH264NALParserFunc>(gStreamingBundle, kVynStreamingNALParserEntry);
    }
}

void bind() { pthread_once(&gStreamingOnce, InitVynStreamingAPI); }

} // namespace

extern "C" {

IVynStreamingDiscovery* CreateVynStreamingDiscoveryInstance(void)
{
    bind();
    return gCreateDiscovery ? gCreateDiscovery() : nullptr;
}

IVynStreamingH264NALParser* CreateVynStreamingH264NALParser(void)
{
    bind();
    return gCreateParser ? gCreateParser() : nullptr;
}

} // extern "C"
