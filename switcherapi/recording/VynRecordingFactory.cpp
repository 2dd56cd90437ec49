/*
 * Adds the maker of the recorder and the streamer to the feature factory, once per process, when
 * the program loads or at an earlier explicit call.
 */
#include "VynRecordingFactory.h"

#include "CVynSwitcherRecordAV.h"
#include "CVynSwitcherStreamRTMP.h"

#include <mutex>

namespace {
// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeRecordingFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    // A null pointer in the result says the kind is served here but could not be made; nullopt
    // says it is not served here.
    switch (kind) {
    case VynFeatureKind::RecordAV:
        return std::unique_ptr<VynFeature>(CVynSwitcherRecordAV::CreateInstance(args));
    case VynFeatureKind::StreamRTMP:
        return std::unique_ptr<VynFeature>(CVynSwitcherStreamRTMP::CreateInstance(args));
    default:
        return std::nullopt;
    }
}

const bool gInstalledAtLoad = (VynInstallRecordingFeatures(), true);
} // namespace

void VynInstallRecordingFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::RecordAV, VynFeatureKind::StreamRTMP}, MakeRecordingFeature);
    });
    (void)gInstalledAtLoad;
}
