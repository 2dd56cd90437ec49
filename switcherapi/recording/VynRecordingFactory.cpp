#include "VynRecordingFactory.h"

#include "CVynSwitcherRecordAV.h"
#include "CVynSwitcherStreamRTMP.h"

#include <mutex>

namespace {
const bool gInstalledAtLoad = (VynInstallRecordingFeatures(), true);
} // namespace

void VynInstallRecordingFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::RecordAV, VynFeatureKind::StreamRTMP},
                               [](VynFeatureKind kind, const VynFeatureArgs& args) -> VynPartFeature {
            switch (kind) {
            case VynFeatureKind::RecordAV:
                return std::unique_ptr<VynFeature>(CVynSwitcherRecordAV::CreateInstance(args));
            case VynFeatureKind::StreamRTMP:
                return std::unique_ptr<VynFeature>(CVynSwitcherStreamRTMP::CreateInstance(args));
            default:
                return std::nullopt;
            }
        });
    });
    (void)gInstalledAtLoad;
}
