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
        VynFeatureFactory previous = VynDefaultFeatureFactory();
        VynDefaultFeatureFactory() = [previous](VynFeatureKind kind,
                                                const VynFeatureArgs& args) -> std::unique_ptr<VynFeature> {
            switch (kind) {
            case VynFeatureKind::RecordAV:
                return std::unique_ptr<VynFeature>(CVynSwitcherRecordAV::CreateInstance(args));
            case VynFeatureKind::StreamRTMP:
                return std::unique_ptr<VynFeature>(CVynSwitcherStreamRTMP::CreateInstance(args));
            default:
                try {
                    return previous ? previous(kind, args) : nullptr;
                } catch (...) {
                    return nullptr;
                }
            }
        };
    });
    (void)gInstalledAtLoad;
}
