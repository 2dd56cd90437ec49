/*
 * Adds the makers of the macro pool and macro control to the feature factory, once per process.
 */
#include "VynMacroFactory.h"

#include "CVynSwitcherMacroControl.h"
#include "CVynSwitcherMacroPool.h"

#include <mutex>

namespace {
// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeMacroFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    switch (kind) {
    case VynFeatureKind::MacroPool:
        // A failed creation gives a null pointer, which differs from the nullopt returned for
        // other kinds.
        return std::unique_ptr<VynFeature>(CVynSwitcherMacroPool::CreateInstance(args));
    case VynFeatureKind::MacroControl:
        return std::unique_ptr<VynFeature>(CVynSwitcherMacroControl::CreateInstance(args));
    default:
        return std::nullopt;
    }
}

// Initialising this constant runs the installation when the library is loaded.
const bool gInstalledAtLoad = (VynInstallMacroFeatures(), true);
} // namespace

void VynInstallMacroFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::MacroPool, VynFeatureKind::MacroControl}, MakeMacroFeature);
    });
    (void)gInstalledAtLoad;
}
