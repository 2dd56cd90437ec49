/*
 * Controls one downstream keyer: setters check or clamp their argument and send a change atom,
 * while getters read three caches holding inputs, configuration and running state. Only
 * HandleRoutedAtom fills those caches, so a getter returns the old value until the switcher has
 * reported the change. Settings that share an atom go through a common sender with a mask saying
 * which field counts. Clip, gain and mask edges are doubles in the interface and thousandths in
 * the atoms.
 */
#include "CVynSwitcherDownstreamKey.h"

#include "VynCommon.h"
#include "VynKeyObject.h"

#include <stdexcept>

using namespace vyn_video;

namespace {
// Compares the 16-bit length at the start of the atom with the size expected for its type.
bool IsSized(const void* atom, uint16_t size) { return Get16(static_cast<const uint8_t*>(atom), 0) == size; }
// Converts to thousandths, so 8.5 gives 8500. The argument must already be clamped: anything
// beyond about 32.767 in size would not fit in int16_t.
int16_t MaskValue(double clamped) { return int16_t(RoundDoubleToInt(clamped * 1000.0)); }
} // namespace

CVynSwitcherDownstreamKey::CVynSwitcherDownstreamKey(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    // The senders use the root without checking it, so construction fails early instead.
    if (!mVideoRoot)
        throw std::invalid_argument("downstream keyer without a root");
}

HRESULT CVynSwitcherDownstreamKey::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // The older interface versions are served by the adapters of the compatibility layer.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherDownstreamKey)) {
        *out = static_cast<IVynSwitcherDownstreamKey*>(this);
        // The reference handed to the caller, to be given back with Release.
        AddRef();
        return kOK;
    }
    // Adapters are tried only after the current interface, so they cannot take over its id or that
    // of IUnknown. The caller's reference is taken on the adapter, since that is the pointer
    // returned.
    if (IUnknown* adapter = mCompat.Find(iid)) {
        adapter->AddRef();
        *out = adapter;
        return kOK;
    }
    *out = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------------------------
// Getters

HRESULT CVynSwitcherDownstreamKey::GetStateFlag(uint8_t (State::*get)() const, bool* out)
{
    // Shared by the four bool getters of the running state: get names the field to read, and any
    // nonzero byte counts as true.
    if (!out)
        return kNull;
    *out = mState.Get(get) != 0;
    return kOK;
}

HRESULT CVynSwitcherDownstreamKey::GetInputCut(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mInputs.Get(&Inputs::Get_cut_input_id);
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetInputFill(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mInputs.Get(&Inputs::Get_fill_input_id);
    return kOK;
}
// A constant that does not depend on the keyer's state. Bits 0 and 6 are set, whereas the fill
// mask has bit 0 alone, so the cut side accepts everything the fill side does and one kind more.
HRESULT CVynSwitcherDownstreamKey::GetCutInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = 0x41;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetFillInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = 0x01;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetTie(bool* tie)
{
    if (!tie)
        return kNull;
    *tie = mConfig.Get(&Config::Get_tie) != 0;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetRate(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mConfig.Get(&Config::Get_rate);
    return kOK;
}
// The on-air flag and the transition flags come from "DskS", unlike the tie and rate, which come
// from "DskP". The two arrive separately and can briefly be out of step.
HRESULT CVynSwitcherDownstreamKey::GetOnAir(bool* onAir) { return GetStateFlag(&State::Get_on_air, onAir); }
HRESULT CVynSwitcherDownstreamKey::IsTransitioning(bool* v) { return GetStateFlag(&State::Get_in_transition, v); }
HRESULT CVynSwitcherDownstreamKey::IsAutoTransitioning(bool* v)
{
    return GetStateFlag(&State::Get_in_auto_transition, v);
}
HRESULT CVynSwitcherDownstreamKey::IsTransitionTowardsOnAir(bool* v)
{
    return GetStateFlag(&State::Get_towards_on_air, v);
}
// Reads the cached count and does not compute it, so it moves only when another "DskS" is stored.
HRESULT CVynSwitcherDownstreamKey::GetFramesRemaining(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mState.Get(&State::Get_frames_remaining);
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetPreMultiplied(bool* v)
{
    if (!v)
        return kNull;
    *v = mConfig.Get(&Config::Get_pre_multiplied) != 0;
    return kOK;
}
// Stored in thousandths: 500 reads as 0.5. GetGain and the mask getters divide in the same way.
HRESULT CVynSwitcherDownstreamKey::GetClip(double* v)
{
    if (!v)
        return kNull;
    *v = mConfig.Get(&Config::Get_clip) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetGain(double* v)
{
    if (!v)
        return kNull;
    *v = mConfig.Get(&Config::Get_gain) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetInverse(bool* v)
{
    if (!v)
        return kNull;
    *v = mConfig.Get(&Config::Get_invert) != 0;
    return kOK;
}
HRESULT CVynSwitcherDownstreamKey::GetMasked(bool* v)
{
    if (!v)
        return kNull;
    *v = mConfig.Get(&Config::Get_mask_enabled) != 0;
    return kOK;
}
// Generates the four mask edge getters, which differ only in the field they read.
#define VYN_DSK_MASK_GET(Name, field)                                                                                  \
    HRESULT CVynSwitcherDownstreamKey::Get##Name(double* v)                                                            \
    {                                                                                                                  \
        if (!v)                                                                                                        \
            return kNull;                                                                                              \
        *v = mConfig.Get(&Config::Get_##field) / 1000.0;                                                               \
        return kOK;                                                                                                    \
    }
VYN_DSK_MASK_GET(MaskTop, mask_top)
VYN_DSK_MASK_GET(MaskBottom, mask_bottom)
VYN_DSK_MASK_GET(MaskLeft, mask_left)
VYN_DSK_MASK_GET(MaskRight, mask_right)
#undef VYN_DSK_MASK_GET

// ---------------------------------------------------------------------------------------------
// Setters and commands

HRESULT CVynSwitcherDownstreamKey::SendInput(bool fill, int64_t input)
{
    // Must come before the cast to uint16_t below, which would otherwise turn an id such as 65537
    // into 1 and select another input.
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    // Generic because the fill and cut atoms are separate types with the same two setters; one
    // body then serves both.
    auto set = [&](auto* a) {
        a->Set_dsk_index(Index());
        a->Set_input_id(uint16_t(input));
    };
    VynVideoRoot* r = mVideoRoot.get();
    return fill ? SendMessage<TyvAtomChangeDskFill>(r, set) : SendMessage<TyvAtomChangeDskCut>(r, set);
}
HRESULT CVynSwitcherDownstreamKey::SetInputCut(int64_t input) { return SendInput(false, input); }
HRESULT CVynSwitcherDownstreamKey::SetInputFill(int64_t input) { return SendInput(true, input); }

HRESULT CVynSwitcherDownstreamKey::SetTie(bool tie)
{
    return SendMessage<TyvAtomChangeDskTie>(mVideoRoot.get(), [&](TyvAtomChangeDskTie* a) {
        a->Set_dsk_index(Index());
        a->Set_tie(tie ? 1 : 0);
    });
}
HRESULT CVynSwitcherDownstreamKey::SetRate(uint32_t frames)
{
    // The atom has one byte for the rate. Without this check 256 would be sent as 0, so larger
    // values are refused, not clamped.
    if (frames > 255)
        return kInvalid;
    return SendMessage<TyvAtomChangeDskRate>(mVideoRoot.get(), [&](TyvAtomChangeDskRate* a) {
        a->Set_dsk_index(Index());
        a->Set_rate(uint8_t(frames));
    });
}
HRESULT CVynSwitcherDownstreamKey::SetOnAir(bool onAir)
{
    return SendMessage<TyvAtomChangeDskLive>(mVideoRoot.get(), [&](TyvAtomChangeDskLive* a) {
        a->Set_dsk_index(Index());
        a->Set_on_air(onAir ? 1 : 0);
    });
}
HRESULT CVynSwitcherDownstreamKey::PerformAutoTransition()
{
    // The mask is 0 because no direction is given, which leaves the direction field of the atom
    // unset.
    return SendMessage<TyvAtomDoDskAuto>(mVideoRoot.get(), [&](TyvAtomDoDskAuto* a) { a->Set_dsk_index(Index()); }, 0);
}
HRESULT CVynSwitcherDownstreamKey::PerformAutoTransitionInDirection(bool towardsOnAir)
{
    // The same atom as PerformAutoTransition, but mask 0x01 marks the direction as given: 1
    // towards on air, 0 away from it.
    return SendMessage<TyvAtomDoDskAuto>(mVideoRoot.get(), [&](TyvAtomDoDskAuto* a) {
        a->Set_dsk_index(Index());
        a->Set_direction(towardsOnAir ? 1 : 0);
    }, 0x01);
}

// Four settings share this atom. The callers set one mask bit and pass 0 or false for the rest,
// which are fillers and not new values; a wrong bit would apply a filler.
HRESULT CVynSwitcherDownstreamKey::SendShapedClipGain(uint8_t mask, bool preMultiplied, uint16_t clip, uint16_t gain,
                                                      bool inverse)
{
    return SendMessage<TyvAtomChangeDskShapedClipGain>(mVideoRoot.get(), [&](TyvAtomChangeDskShapedClipGain* a) {
        a->Set_dsk_index(Index());
        a->Set_pre_multiplied(preMultiplied ? 1 : 0);
        a->Set_clip(clip);
        a->Set_gain(gain);
        a->Set_invert(inverse ? 1 : 0);
    }, mask);
}
HRESULT CVynSwitcherDownstreamKey::SetPreMultiplied(bool v) { return SendShapedClipGain(0x01, v, 0, 0, false); }
HRESULT CVynSwitcherDownstreamKey::SetClip(double v)
{
    int32_t n;
    // Scales to thousandths within 0 to 1000, so 0.5 is sent as 500 and the later cast to uint16_t
    // loses nothing. When the scaling reports failure, nothing is sent.
    if (!ScaleClamped(v, 1000.0, 0, 1000, n))
        return kInvalid;
    return SendShapedClipGain(0x02, false, uint16_t(n), 0, false);
}
HRESULT CVynSwitcherDownstreamKey::SetGain(double v)
{
    int32_t n;
    if (!ScaleClamped(v, 1000.0, 0, 1000, n))
        return kInvalid;
    return SendShapedClipGain(0x04, false, 0, uint16_t(n), false);
}
HRESULT CVynSwitcherDownstreamKey::SetInverse(bool v) { return SendShapedClipGain(0x08, false, 0, 0, v); }

// Works like SendShapedClipGain: bit 0x01 selects the enable flag, and 0x02, 0x04, 0x08 and 0x10
// select top, bottom, left and right. Unselected arguments are fillers.
HRESULT CVynSwitcherDownstreamKey::SendMask(uint8_t mask, int16_t top, int16_t bottom, int16_t left, int16_t right,
                                            bool masked)
{
    return SendMessage<TyvAtomChangeDskMask>(mVideoRoot.get(), [&](TyvAtomChangeDskMask* a) {
        a->Set_dsk_index(Index());
        a->Set_mask_enabled(masked ? 1 : 0);
        a->Set_mask_top(top);
        a->Set_mask_bottom(bottom);
        a->Set_mask_left(left);
        a->Set_mask_right(right);
    }, mask);
}
namespace {
// Built afresh for each call, with a lambda that asks the root for its video mode, so the mask
// limits follow the current mode. It holds a bare root pointer and must not outlive the root; the
// callers use it as a temporary.
Coord CoordOf(VynVideoRoot* root)
{
    return Coord([root]() -> const VideoModeRow* { return root->GetVideoModeInfo(); });
}
} // namespace
// Switches the mask on or off without selecting any edge, so the edges keep their values.
HRESULT CVynSwitcherDownstreamKey::SetMasked(bool v) { return SendMask(0x01, 0, 0, 0, 0, v); }
HRESULT CVynSwitcherDownstreamKey::SetMaskTop(double v)
{
    // NaN is refused before clamping because it has no place in a range and could not be converted
    // to an integer. Other values are clamped to the vertical limits instead of failing. The
    // bottom edge uses the same limits, left and right the horizontal ones.
    return VynIsNaN(v) ? kInvalid : SendMask(0x02, MaskValue(CoordOf(mVideoRoot.get()).clampMaskV(v)), 0, 0, 0, false);
}
HRESULT CVynSwitcherDownstreamKey::SetMaskBottom(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x04, 0, MaskValue(CoordOf(mVideoRoot.get()).clampMaskV(v)), 0, 0, false);
}
HRESULT CVynSwitcherDownstreamKey::SetMaskLeft(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x08, 0, 0, MaskValue(CoordOf(mVideoRoot.get()).clampMaskH(v)), 0, false);
}
HRESULT CVynSwitcherDownstreamKey::SetMaskRight(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x10, 0, 0, 0, MaskValue(CoordOf(mVideoRoot.get()).clampMaskH(v)), false);
}
HRESULT CVynSwitcherDownstreamKey::ResetMask()
{
    double w = 0, h = 0;
    // Only two of the four limits are requested; the opposite edges are made by negating them.
    CoordOf(mVideoRoot.get()).getMaskLimits(nullptr, &w, nullptr, &h);
    // 0x1E is 0x02, 0x04, 0x08 and 0x10 together, so all four edges go out in one atom. Bit 0x01
    // is absent, so the false at the end does not switch the mask off. With w 16 and h 9 it sends
    // top 9000, bottom -9000, left -16000 and right 16000.
    return SendMask(0x1E, MaskValue(h), MaskValue(-h), MaskValue(-w), MaskValue(w), false);
}

// ---------------------------------------------------------------------------------------------
// State messages

void CVynSwitcherDownstreamKey::HandleRoutedAtom(uint32_t code, void* atom)
{
    // Each atom type has its own cache and its own table of watched byte ranges, given as offset,
    // width and event. An atom of unexpected size is dropped before it reaches the cache, so the
    // known state stays as it was and no event is raised.
    switch (code) {
    case VynFourCC("DskB"): {
        if (!IsSized(atom, 16))
            return;
        static const Watched w[] = {{10, 2, VynFourCC("ipfC")}, {12, 2, VynFourCC("ipcC")}};
        StoreAndNotify(mInputs, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("DskP"): {
        if (!IsSized(atom, 28))
            return;
        // Offsets count from the start of the atom and must match the layout the Config getters
        // read. A setting missing from this table would still be stored, but its change would go
        // unannounced.
        static const Watched w[] = {{9, 1, VynFourCC("tieC")},  {10, 1, VynFourCC("rteC")}, {12, 2, VynFourCC("clpC")},
                                    {14, 2, VynFourCC("gneC")}, {16, 1, VynFourCC("invC")}, {11, 1, VynFourCC("pmlC")},
                                    {17, 1, VynFourCC("mskC")}, {18, 2, VynFourCC("mktC")}, {20, 2, VynFourCC("mkbC")},
                                    {22, 2, VynFourCC("mklC")}, {24, 2, VynFourCC("mkrC")}};
        StoreAndNotify(mConfig, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("DskS"): {
        if (!IsSized(atom, 16))
            return;
        // Watches five single bytes, so an atom that differs in several of them stands for several
        // events.
        static const Watched w[] = {{10, 1, VynFourCC("itsC")},
                                    {11, 1, VynFourCC("iatC")},
                                    {12, 1, VynFourCC("toaC")},
                                    {13, 1, VynFourCC("frmC")},
                                    {9, 1, VynFourCC("onaC")}};
        StoreAndNotify(mState, atom, mSubscribers, w);
        return;
    }
    // Other codes are ignored without touching any cache.
    default:
        return;
    }
}
