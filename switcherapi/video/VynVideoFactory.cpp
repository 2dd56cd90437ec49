#include "VynVideoFactory.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherDownstreamKey.h"
#include "CVynSwitcherDisplayClock.h"
#include "CVynSwitcherInput.h"
#include "CVynSwitcherMixEffectBlock.h"
#include "CVynSwitcherMultiView.h"
#include "CVynSwitcherTessara.h"

#include <mutex>
#include <new>

namespace {

std::mutex gHookMutex;

// Never destroyed: a dispatch thread may still queue a label while the process exits.
VynLabelUploadHook& LabelHook()
{
    static VynLabelUploadHook* hook = new VynLabelUploadHook;
    return *hook;
}

// The video objects' view of the root switcher object.
class RootVideoRoot final : public VynVideoRoot {
public:
    explicit RootVideoRoot(CVynSwitcher* root) : mRoot(root) {}
    ULONG AddRef() override { return mRoot->AddRef(); }
    ULONG Release() override { return mRoot->Release(); }
    HRESULT SendAtom(const uint8_t* wireAtom) override { return mRoot->DoQuickSendAtom(wireAtom); }
    bool IsInputIdValid(int64_t inputId) override { return mRoot->IsInputIdValid(inputId); }
    HRESULT GetProductId(uint32_t* productId) override { return mRoot->GetProductId(productId); }
    const VideoModeRow* GetVideoModeInfo() override { return mRoot->GetVideoModeInfo(); }
    bool HasDVETransition() override { return mRoot->GetTopLevelCapability(17) != 0; }
    bool HasStingerTransition() override { return mRoot->GetTopLevelCapability(18) != 0; }
    bool HasAdvancedChroma() override { return mRoot->GetTopLevelCapability(30) != 0; }
    uint32_t GetMultiViewCount() override { return mRoot->GetTopLevelCapability(14); }
    uint8_t GetLabelClass() override { return mRoot->GetLabelClass(); }
    HRESULT QueueLabelUpload(uint32_t slot, const uint8_t* image, uint32_t size) override
    {
        VynLabelUploadHook hook;
        {
            std::lock_guard<std::mutex> lock(gHookMutex);
            hook = LabelHook();
        }
        return hook ? hook(mRoot, slot, image, size) : 0;
    }

private:
    CVynSwitcher* const mRoot;
};

template <class T> std::unique_ptr<VynFeature> Make(const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    auto root = std::make_shared<RootVideoRoot>(args.root);
    return std::unique_ptr<VynFeature>(new (std::nothrow) T(root, args));
}

// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeVideoFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    switch (kind) {
    case VynFeatureKind::MixEffectBlock:
        return Make<CVynSwitcherMixEffectBlock>(args);
    case VynFeatureKind::DownstreamKey:
        return Make<CVynSwitcherDownstreamKey>(args);
    case VynFeatureKind::Input:
        return Make<CVynSwitcherInput>(args);
    case VynFeatureKind::InputAux:
        return Make<CVynSwitcherInputAux>(args);
    case VynFeatureKind::InputColor:
        return Make<CVynSwitcherInputColor>(args);
    case VynFeatureKind::InputTessara:
        return Make<CVynSwitcherInputTessara>(args);
    case VynFeatureKind::DisplayClock:
        return Make<CVynSwitcherDisplayClock>(args);
    case VynFeatureKind::MultiView:
        return Make<CVynSwitcherMultiView>(args);
    default:
        return std::nullopt;
    }
}

const bool gInstalledAtLoad = (VynInstallVideoFeatures(), true);

} // namespace

void VynInstallVideoFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::MixEffectBlock, VynFeatureKind::DownstreamKey, VynFeatureKind::Input,
                                VynFeatureKind::InputAux, VynFeatureKind::InputColor, VynFeatureKind::InputTessara,
                                VynFeatureKind::DisplayClock, VynFeatureKind::MultiView},
                               MakeVideoFeature);
    });
    (void)gInstalledAtLoad;
}

void VynSetLabelUploadHook(VynLabelUploadHook hook)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    LabelHook() = std::move(hook);
}
