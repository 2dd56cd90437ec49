// Stand-ins for feature objects whose classes do not exist yet. Each keeps the validity rule of
// its feature (the state messages that must arrive before the initial state is consistent), takes
// and ignores everything else, and answers QueryInterface for IUnknown only.
#include "VynFeature.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherMfgTest.h"
#include "VynCommon.h"

#include <cstring>
#include "VynSwitcherCodes.h"

#include <mutex>
#include <new>
#include <set>

namespace {

constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

uint8_t U8(const void* atom, size_t offset) { return static_cast<const uint8_t*>(atom)[offset]; }
uint16_t U16(const void* atom, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(atom) + offset, 2);
    return v;
}

class VynFeatureStub : public IUnknown, public VynFeature {
public:
    VynFeatureStub(VynFeatureKind kind, const VynFeatureArgs& args)
        : VynFeature(args), mKind(kind), mBoxes(args.boxes), mBorder(args.border)
    {
    }

    IUnknown* GetUnknown() override { return this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (IsIUnknown(iid)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mRoot ? mRoot->AddRef() : 1; }
    ULONG STDMETHODCALLTYPE Release() override { return mRoot ? mRoot->Release() : 1; }

    void HandleRoutedAtom(uint32_t code, void* atom) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCodes.insert(code);
        switch (code) {
        case C("_MvC"):
            mWindows = U8(atom, 8);
            mVuMeters = U8(atom, 13) != 0;
            mSafeArea = U8(atom, 14) != 0;
            break;
        case C("MvIn"):
            mWindowInputs.insert(U8(atom, 9));
            break;
        case C("VuMC"):
            mWindowVu.insert(U8(atom, 9));
            break;
        case C("SaMw"):
            mWindowSafeArea.insert(U8(atom, 9));
            break;
        case C("SSBP"):
            mBoxesSeen.insert(U8(atom, 9));
            break;
        case C("_AMC"):
            mOutputA = U8(atom, 9) != 0;
            mOutputB = U8(atom, 10) != 0;
            break;
        case C("_FAC"):
            mOutputA = U8(atom, 9) != 0;
            break;
        default:
            break;
        }
    }

    bool IsValid() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        switch (mKind) {
        case VynFeatureKind::MediaPlayer:
            return Has(C("MPCE")) && (!mRoot || mRoot->GetMediaPoolClipCount() == 0 || Has(C("RCPS")));
        case VynFeatureKind::MultiView: {
            if (!Has(C("_MvC")) || !Has(C("MvPr")) || mWindows >= 32)
                return false;
            if (mVuMeters != Has(C("VuMo")))
                return false;
            std::set<uint8_t> all;
            for (uint8_t w = 0; w < mWindows; ++w)
                all.insert(w);
            if (!Within(mWindowInputs, all))
                return false;
            if (mVuMeters && !Within(mWindowVu, all))
                return false;
            if (mSafeArea && !Within(mWindowSafeArea, all))
                return false;
            return true;
        }
        case VynFeatureKind::Quadrel:
            return Has(C("RXMS")) && Has(C("RXCC")) && Has(C("RXSS")) && Has(C("RXCP"));
        case VynFeatureKind::MixMinusOutput:
            return Has(C("MMOP"));
        case VynFeatureKind::AudioMixer:
            return Has(C("AMPP")) && Has(C("AMMO")) && (!mOutputA || Has(C("AMmO"))) && (!mOutputB || Has(C("AMHP")));
        case VynFeatureKind::VeltrixAudioMixer:
            return Has(C("FMPP")) && Has(C("FAMP")) && (!mOutputA || Has(C("FMHP")));
        case VynFeatureKind::CameraControl:
            return Has(C("CCst"));
        case VynFeatureKind::Input:
            return Has(C("InPr"));
        case VynFeatureKind::InputAux:
            return Has(C("AuxS"));
        case VynFeatureKind::InputColor:
            return Has(C("ColV"));
        case VynFeatureKind::InputTessara: {
            if (!Has(C("SSrc")) || (mBorder && !Has(C("SSBd"))))
                return false;
            for (uint8_t b = 0; b < mBoxes; ++b)
                if (!mBoxesSeen.count(b))
                    return false;
            return true;
        }
        case VynFeatureKind::DisplayClock:
            return Has(C("DCPV"));
        case VynFeatureKind::AudioInput:
            return Has(C("AMIP"));
        case VynFeatureKind::VeltrixAudioInput:
            return Has(C("FAIP"));
        case VynFeatureKind::MacroPool:
            return Has(C("_MAC"));
        case VynFeatureKind::MacroControl:
            return Has(C("MRPr")) && Has(C("MRcS"));
        default:
            return true;
        }
    }

    bool GetId(int64_t& id) override
    {
        id = mIndex;
        return true;
    }

protected:
    bool Has(uint32_t code) const { return mCodes.count(code) != 0; }
    static bool Within(const std::set<uint8_t>& seen, const std::set<uint8_t>& all)
    {
        for (uint8_t w : all)
            if (!seen.count(w))
                return false;
        return true;
    }

    const VynFeatureKind mKind;
    const uint8_t mBoxes;
    const bool mBorder;
    std::mutex mMutex;
    std::set<uint32_t> mCodes;
    uint8_t mWindows = 0;
    bool mVuMeters = false;
    bool mSafeArea = false;
    bool mOutputA = false;
    bool mOutputB = false;
    std::set<uint8_t> mWindowInputs, mWindowVu, mWindowSafeArea, mBoxesSeen;
};

// A clip of the media pool: its status, audio and lock status must have arrived.
class VynClipStub final : public VynFeatureStub {
public:
    VynClipStub(const VynFeatureArgs& args) : VynFeatureStub(VynFeatureKind::MediaPool, args) {}
    bool IsValid() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return Has(C("MPCS")) && Has(C("MPAS")) && Has(C("LKST")) && Has(C("MPSp"));
    }
};

// The media pool: "_mpl" creates the clips once; the stills need one "MPfe" per still and the lock
// status of store 0.
class VynMediaPoolStub final : public VynFeatureStub {
public:
    VynMediaPoolStub(const VynFeatureArgs& args) : VynFeatureStub(VynFeatureKind::MediaPool, args) {}

    void HandleRoutedAtom(uint32_t code, void* atom) override
    {
        VynFeature* clipTarget = nullptr;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            switch (code) {
            case C("_mpl"):
                if (!mCapabilities) {
                    mCapabilities = true;
                    mStills = U8(atom, 8);
                    uint8_t clips = U8(atom, 9);
                    for (uint8_t i = 0; i < clips; ++i) {
                        VynFeatureArgs a;
                        a.root = mRoot;
                        a.holder = this;
                        a.index = i;
                        mClips.emplace_back(new (std::nothrow) VynClipStub(a));
                    }
                }
                break;
            case C("MPfe"): {
                uint8_t store = U8(atom, 8);
                if (store == 0) {
                    uint16_t slot = U16(atom, 10);
                    if (slot < mStills)
                        mStillsSeen.insert(slot);
                } else if (store - 1u < mClips.size()) {
                    clipTarget = mClips[store - 1].get();
                }
                break;
            }
            case C("LKST"): {
                uint16_t store = U16(atom, 8);
                if (store == 0)
                    mStillsLock = true;
                else if (store - 1u < mClips.size())
                    clipTarget = mClips[store - 1].get();
                break;
            }
            case C("MPSp"):
                for (auto& clip : mClips)
                    if (clip)
                        clip->HandleRoutedAtom(code, atom);
                break;
            default:
                break;
            }
        }
        if (clipTarget)
            clipTarget->HandleRoutedAtom(code, atom);
    }

    bool IsValid() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mCapabilities || !mStillsLock || mStillsSeen.size() != mStills)
            return false;
        for (auto& clip : mClips)
            if (!clip || !clip->IsValid())
                return false;
        return true;
    }

    size_t GetClipCount() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mClips.size();
    }
    VynFeature* GetClip(size_t index) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return index < mClips.size() ? mClips[index].get() : nullptr;
    }

private:
    bool mCapabilities = false;
    bool mStillsLock = false;
    uint8_t mStills = 0;
    std::set<uint16_t> mStillsSeen;
    std::vector<std::unique_ptr<VynFeature>> mClips;
};

} // namespace

std::unique_ptr<VynFeature> VynCreateStubFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    if (kind == VynFeatureKind::MfgTest || kind == VynFeatureKind::SaveRecall)
        return VynCreateRootMember(kind, args);
    if (kind == VynFeatureKind::MediaPool)
        return std::unique_ptr<VynFeature>(new (std::nothrow) VynMediaPoolStub(args));
    return std::unique_ptr<VynFeature>(new (std::nothrow) VynFeatureStub(kind, args));
}

VynFeatureFactory& VynDefaultFeatureFactory()
{
    static VynFeatureFactory factory = VynCreateStubFeature;
    return factory;
}

void VynChainFeatureFactory(VynPartFeatureFactory part)
{
    VynFeatureFactory previous = VynDefaultFeatureFactory();
    VynDefaultFeatureFactory() = [part = std::move(part), previous = std::move(previous)](
                                     VynFeatureKind kind, const VynFeatureArgs& args) -> std::unique_ptr<VynFeature> {
        try {
            if (VynPartFeature made = part(kind, args))
                return std::move(*made);
            return previous ? previous(kind, args) : nullptr;
        } catch (...) {
            return nullptr;
        }
    };
}
