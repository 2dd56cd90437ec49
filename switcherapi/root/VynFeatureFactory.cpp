#include "VynFeature.h"

#include "CVynSwitcherMfgTest.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr int kKindCount = int(VynFeatureKind::TransferQueue) + 1;

struct Registry {
    std::mutex mutex;
    VynFeatureFactory factory;
    bool claimed[kKindCount] = {};
};

// Never destroyed: a connection thread that is still making features while the process exits
// must not find it gone.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// The root's own members; every other kind belongs to a part.
std::unique_ptr<VynFeature> MakeRootMember(VynFeatureKind kind, const VynFeatureArgs& args)
{
    if (kind == VynFeatureKind::MfgTest || kind == VynFeatureKind::SaveRecall)
        return VynCreateRootMember(kind, args);
    return nullptr;
}

bool IsRootMember(VynFeatureKind kind) { return kind == VynFeatureKind::MfgTest || kind == VynFeatureKind::SaveRecall; }

} // namespace

const char* VynFeatureKindName(VynFeatureKind kind)
{
    switch (kind) {
#define VYN_KIND_NAME(k)                                                                                               \
    case VynFeatureKind::k:                                                                                            \
        return #k;
        VYN_KIND_NAME(MixEffectBlock)
        VYN_KIND_NAME(DownstreamKey)
        VYN_KIND_NAME(MediaPlayer)
        VYN_KIND_NAME(MultiView)
        VYN_KIND_NAME(SerialPort)
        VYN_KIND_NAME(Quadrel)
        VYN_KIND_NAME(MixMinusOutput)
        VYN_KIND_NAME(AudioMixer)
        VYN_KIND_NAME(VeltrixAudioMixer)
        VYN_KIND_NAME(CameraControl)
        VYN_KIND_NAME(RecordAV)
        VYN_KIND_NAME(StreamRTMP)
        VYN_KIND_NAME(Input)
        VYN_KIND_NAME(InputAux)
        VYN_KIND_NAME(InputColor)
        VYN_KIND_NAME(InputTessara)
        VYN_KIND_NAME(DisplayClock)
        VYN_KIND_NAME(AudioInput)
        VYN_KIND_NAME(VeltrixAudioInput)
        VYN_KIND_NAME(Talkback)
        VYN_KIND_NAME(MediaPool)
        VYN_KIND_NAME(MacroPool)
        VYN_KIND_NAME(MacroControl)
        VYN_KIND_NAME(MfgTest)
        VYN_KIND_NAME(SaveRecall)
        VYN_KIND_NAME(TransferQueue)
#undef VYN_KIND_NAME
    }
    return "?";
}

std::unique_ptr<VynFeature> VynMakeFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    VynFeatureFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        factory = r.factory;
    }
    try {
        return factory ? factory(kind, args) : MakeRootMember(kind, args);
    } catch (...) {
        return nullptr;
    }
}

void VynChainFeatureFactory(std::initializer_list<VynFeatureKind> kinds, VynPartFeatureFactory part)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (VynFeatureKind kind : kinds)
        r.claimed[int(kind)] = true;
    VynFeatureFactory previous = r.factory;
    r.factory = [part = std::move(part), previous = std::move(previous)](
                    VynFeatureKind kind, const VynFeatureArgs& args) -> std::unique_ptr<VynFeature> {
        if (VynPartFeature made = part(kind, args))
            return std::move(*made);
        return previous ? previous(kind, args) : MakeRootMember(kind, args);
    };
}

std::vector<VynFeatureKind> VynMissingFeatureKinds()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<VynFeatureKind> missing;
    for (int k = 0; k < kKindCount; ++k)
        if (!r.claimed[k] && !IsRootMember(VynFeatureKind(k)))
            missing.push_back(VynFeatureKind(k));
    return missing;
}

bool VynFeaturePartsComplete()
{
    static std::once_flag reported;
    const std::vector<VynFeatureKind> missing = VynMissingFeatureKinds();
    if (missing.empty())
        return true;
    std::call_once(reported, [&] {
        std::string line = "VynSwitcherAPI: incomplete library, no part makes";
        for (VynFeatureKind kind : missing)
            line += std::string(" ") + VynFeatureKindName(kind);
        line += ".\n";
        fwrite(line.data(), 1, line.size(), stderr);
    });
    return false;
}
