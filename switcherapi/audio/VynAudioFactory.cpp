/*
 * Makes the six audio feature kinds and chains their maker into the feature factory. Loading runs
 * the installation through a namespace-scope initialiser, and an explicit call to the same
 * function shares its once flag, so the chain gains this maker a single time.
 */
#include "VynAudioFactory.h"

#include "CVynSwitcherAudioInput.h"
#include "CVynSwitcherAudioMixer.h"
#include "CVynSwitcherMixMinusOutput.h"
#include "CVynSwitcherTalkback.h"
#include "CVynSwitcherVeltrixAudioInput.h"
#include "CVynSwitcherVeltrixAudioMixer.h"

#include <mutex>

namespace {
// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeAudioFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    switch (kind) {
    case VynFeatureKind::AudioMixer:
        return std::unique_ptr<VynFeature>(CVynSwitcherAudioMixer::CreateInstance(args));
    case VynFeatureKind::AudioInput:
        return std::unique_ptr<VynFeature>(CVynSwitcherAudioInput::CreateInstance(args));
    case VynFeatureKind::MixMinusOutput:
        return std::unique_ptr<VynFeature>(CVynSwitcherMixMinusOutput::CreateInstance(args));
    case VynFeatureKind::Talkback:
        return std::unique_ptr<VynFeature>(CVynSwitcherTalkback::CreateInstance(args));
    case VynFeatureKind::VeltrixAudioMixer:
        return std::unique_ptr<VynFeature>(CVynSwitcherVeltrixAudioMixer::CreateInstance(args));
    case VynFeatureKind::VeltrixAudioInput:
        return std::unique_ptr<VynFeature>(CVynSwitcherVeltrixAudioInput::CreateInstance(args));
    default:
        // nullopt marks a kind that belongs elsewhere; a null pointer from a CreateInstance above
        // is still a held result, so the two stay distinct.
        return std::nullopt;
    }
}

// The comma expression exists for its side effect: the call runs during static initialisation, and
// the constant just becomes true.
const bool gInstalledAtLoad = (VynInstallAudioFeatures(), true);
} // namespace

void VynInstallAudioFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::AudioMixer, VynFeatureKind::AudioInput, VynFeatureKind::MixMinusOutput,
                                VynFeatureKind::Talkback, VynFeatureKind::VeltrixAudioMixer,
                                VynFeatureKind::VeltrixAudioInput},
                               MakeAudioFeature);
    });
    (void)gInstalledAtLoad;
}
