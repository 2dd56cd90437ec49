#include "VynMacroFactory.h"

#include "CVynSwitcherMacroControl.h"
#include "CVynSwitcherMacroPool.h"

#include <mutex>

namespace {
const bool gInstalledAtLoad = (VynInstallMacroFeatures(), true);
} // namespace

void VynInstallMacroFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynFeatureFactory previous = VynDefaultFeatureFactory();
        VynDefaultFeatureFactory() = [previous](VynFeatureKind kind,
                                                const VynFeatureArgs& args) -> std::unique_ptr<VynFeature> {
            switch (kind) {
            case VynFeatureKind::MacroPool:
                return std::unique_ptr<VynFeature>(CVynSwitcherMacroPool::CreateInstance(args));
            case VynFeatureKind::MacroControl:
                return std::unique_ptr<VynFeature>(CVynSwitcherMacroControl::CreateInstance(args));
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
