#include "LumetraAPIDispatch.h"

#include "DriverBundle.h"

#include <pthread.h>

namespace {

using MediaLib::driverEntry;

const char* const kBundlePath = "/Library/Application Support/Corvane Design/Corvane Lumetra/LumetraAPI.bundle";

pthread_once_t gLumetraOnce = PTHREAD_ONCE_INIT;
CFBundleRef gLumetraBundle = nullptr;
CreatePlexaIteratorFunc gCreateIterator = nullptr;
CreatePlexaDiscoveryFunc gCreateDiscovery = nullptr;
CreatePlexaAPIInformationFunc gCreateAPIInformation = nullptr;
CreateOpenGLScreenPreviewHelperFunc gCreateGLPreview = nullptr;

void InitLumetraAPI()
{
    gLumetraBundle = MediaLib::createDriverBundle(kBundlePath);
    if (!gLumetraBundle)
        return;
    gCreateIterator = driverEntry<CreatePlexaIteratorFunc>(gLumetraBundle, kPlexaIteratorEntry);
    gCreateDiscovery = driverEntry<CreatePlexaDiscoveryFunc>(gLumetraBundle, kPlexaDiscoveryEntry);
    gCreateAPIInformation = driverEntry<CreatePlexaAPIInformationFunc>(gLumetraBundle, kPlexaAPIInformationEntry);
    gCreateGLPreview = driverEntry<CreateOpenGLScreenPreviewHelperFunc>(gLumetraBundle, kPlexaGLScreenPreviewHelperEntry);
}

void bind() { pthread_once(&gLumetraOnce, InitLumetraAPI); }

} // namespace

extern "C" {

IPlexaIterator* CreateLumetraIteratorInstance(void)
{
    bind();
    return gCreateIterator ? gCreateIterator() : nullptr;
}

IPlexaDiscovery* CreateLumetraDiscoveryInstance(void)
{
    bind();
    return gCreateDiscovery ? gCreateDiscovery() : nullptr;
}

IPlexaAPIInformation* CreateLumetraAPIInformationInstance(void)
{
    bind();
    return gCreateAPIInformation ? gCreateAPIInformation() : nullptr;
}

IPlexaGLScreenPreviewHelper* CreateLumetraOpenGLScreenPreviewHelper(void)
{
    bind();
    return gCreateGLPreview ? gCreateGLPreview() : nullptr;
}

} // extern "C"
