/*
 * Routes two feature kinds to the classes that create them and chains that routing onto the
 * feature factory already in place. Static initialisation triggers the installation, and explicit
 * callers share the same once flag.
 */
#include "VynMediaFactory.h"

#include "CVynSwitcherMediaPlayer.h"
#include "CVynSwitcherMediaPool.h"
#include "TransferQueue.h"

#include <mutex>

namespace {
// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeMediaFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    switch (kind) {
    case VynFeatureKind::MediaPool:
        return std::unique_ptr<VynFeature>(CVynSwitcherMediaPool::CreateInstance(args));
    case VynFeatureKind::MediaPlayer:
        return std::unique_ptr<VynFeature>(CVynSwitcherMediaPlayer::CreateInstance(args));
    default:
        return std::nullopt;
    }
}

// The comma expression exists for its side effect: the installer runs during static
// initialisation, and the constant stores true.
const bool gInstalledAtLoad = (VynInstallMediaFeatures(), true);
} // namespace

void VynInstallMediaFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynInstallTransferFeatures();
        VynChainFeatureFactory({VynFeatureKind::MediaPool, VynFeatureKind::MediaPlayer}, MakeMediaFeature);
    });
    (void)gInstalledAtLoad;
}
