/*
 * Turns calls on one keyer into change messages for the switcher, and answers the getters from
 * cached copies of the state messages that come back. A setter checks its argument, fills a
 * message with the block and key index and sends it; it does not write the caches itself, so a
 * getter keeps its old answer until the matching state message is routed in. HandleRoutedAtom is
 * the entry for those messages: it checks the size, then updates the keyer's own caches or passes
 * the message to the luma, chroma, pattern, DVE or fly part.
 */
#include "CVynSwitcherKey.h"

#include "CVynSwitcherMixEffectBlock.h"
#include "VynCommon.h"

#include <stdexcept>

using namespace vyn_video;

namespace {
// The position in this table is the key type number used in messages: GetType indexes it and
// SetType searches it. Reordering the entries would change what is sent, and entry 3 is the one
// SetType guards with the can_be_dve flag.
const uint32_t kKeyTypes[4] = {VynFourCC("luma"), VynFourCC("chrm"), VynFourCC("ptrn"), VynFourCC("dvee")};

// The exact size of each keyer message the block passes in.
uint16_t SizeOfKeyerAtom(uint32_t code)
{
    // The sizes also have to fit the buffers that receive the messages: 28 for mBasic and 12 for
    // mOnAir here, 68 and 16 for the arrays the fly handlers copy into.
    switch (code) {
    case VynFourCC("KeOn"):
        return 12;
    case VynFourCC("KBfT"):
    case VynFourCC("KeFS"):
        return 16;
    case VynFourCC("KeLm"):
    case VynFourCC("KeCk"):
        return 20;
    case VynFourCC("KACC"):
    case VynFourCC("KePt"):
        return 24;
    case VynFourCC("KeBP"):
        return 28;
    case VynFourCC("KACk"):
        return 32;
    case VynFourCC("KKFP"):
        return 60;
    case VynFourCC("KeDV"):
        return 68;
    default:
        // Zero stands for an unknown code, and HandleRoutedAtom drops the message on it.
        return 0;
    }
}
} // namespace

CVynSwitcherKey::CVynSwitcherKey(VynVideoRoot* root, CVynSwitcherMixEffectBlock* block, uint32_t selectionBit,
                                 uint32_t keyIndex)
    : mRoot(root), mBlock(block), mSelectionBit(selectionBit), mKeyIndex(keyIndex)
{
    // A throw from here on skips the destructor, but the unique_ptr members still release the
    // parts made so far.
    if (!root || !block)
        throw std::invalid_argument("keyer without root or block");
    mLuma.reset(new CVynSwitcherKeyLumaParameters(this, root));
    mChroma.reset(new CVynSwitcherKeyChromaParameters(this, root));
    mAdvancedChroma.reset(new CVynSwitcherKeyAdvancedChromaParameters(this, root));
    mPattern.reset(new CVynSwitcherKeyPatternParameters(this, root));
    mDVE.reset(new CVynSwitcherKeyDVEParameters(this, root));
    mFly.reset(new CVynSwitcherKeyFlyParameters(this, root));
    // Has to follow mFly, because the adapters are given its raw pointer.
    mFlyCompat.reset(new VynKeyFlyAdapters(static_cast<IVynSwitcherKey*>(this), mFly.get()));
}

CVynSwitcherKey::~CVynSwitcherKey()
{
    // Parts go in reverse order of creation, so the adapters are gone before the fly object they
    // point to.
    mFlyCompat.reset();
    mFly.reset();
    mDVE.reset();
    mPattern.reset();
    mAdvancedChroma.reset();
    mChroma.reset();
    mLuma.reset();
}

// Asked of the block on each call, so messages carry the index the block reports at that moment.
uint8_t CVynSwitcherKey::GetMixEffectBlockIndex() const { return mBlock->GetBlockIndex(); }

// Resolves the interface in two steps: pick an object according to the switcher's capabilities,
// then take a reference on it. An interface that is known but not supported gets the same
// kNoInterface as an unknown one.
HRESULT CVynSwitcherKey::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    IUnknown* found = nullptr;
    // The older interface versions are served by the adapters of the compatibility layer.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherKey))
        found = static_cast<IVynSwitcherKey*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherKeyLumaParameters))
        found = mLuma.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherKeyAdvancedChromaParameters)) {
        // Advanced chroma and plain chroma exclude each other. Whichever one the switcher lacks
        // leaves found null, because the else-if chain ends at the matching identifier.
        if (mRoot->HasAdvancedChroma())
            found = mAdvancedChroma.get();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherKeyChromaParameters)) {
        if (!mRoot->HasAdvancedChroma())
            found = mChroma.get();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherKeyPatternParameters))
        found = mPattern.get();
    else if (IUnknown* adapter = mCompat.Find(iid))
        found = adapter;
    else if (mRoot->HasDVETransition()) {
        // DVE, fly and the older fly versions are reachable only when the root reports a DVE
        // transition.
        if (VynIsEqualIID(iid, IID_IVynSwitcherKeyDVEParameters))
            found = mDVE.get();
        else if (VynIsEqualIID(iid, IID_IVynSwitcherKeyFlyParameters))
            found = mFly.get();
        else if (mFlyCompat)
            found = mFlyCompat->Find(iid);
    }
    // The output pointer is cleared on failure, so a caller does not keep a stale value.
    if (!found) {
        *out = nullptr;
        return kNoInterface;
    }
    // The reference is taken through the found object, which lets a part or adapter use its own
    // AddRef; for the keyer itself that is the root's.
    found->AddRef();
    *out = found;
    return kOK;
}

HRESULT CVynSwitcherKey::DoesSupportAdvancedChroma(bool* supported)
{
    if (!supported)
        return kNull;
    *supported = mRoot->HasAdvancedChroma();
    return kOK;
}

HRESULT CVynSwitcherKey::GetType(uint32_t* type)
{
    if (!type)
        return kNull;
    uint8_t n = mBasic.Get(&TyvAtomKeyBasicParameters::Get_key_type);
    // Keeps a number outside the four-entry table from being used as an index. The returned code
    // is the standard E_UNEXPECTED, and *type stays untouched.
    if (n > 3)
        return static_cast<HRESULT>(0x8000FFFF);
    *type = kKeyTypes[n];
    return kOK;
}

HRESULT CVynSwitcherKey::SetType(uint32_t type)
{
    // 4 means not found, as valid positions are 0 to 3.
    uint8_t n = 4;
    for (uint8_t i = 0; i < 4; ++i)
        if (kKeyTypes[i] == type)
            n = i;
    if (n > 3)
        return kInvalid;
    // The DVE type is refused with kFail, not kInvalid, since the value is known but this keyer
    // cannot take it according to the last KeBP message.
    if (n == 3 && mBasic.Get(&TyvAtomKeyBasicParameters::Get_can_be_dve) == 0)
        return kFail;
    // Mask 0x01 selects the key type alone. The fly part sends the same message with 0x02 for the
    // fly flag, so neither setter disturbs the other's field.
    return SendMessage<TyvAtomChangeKeyType>(mRoot, [&](TyvAtomChangeKeyType* a) {
        a->Set_me_index(GetMixEffectBlockIndex());
        a->Set_key_index(uint8_t(mKeyIndex));
        a->Set_key_type(n);
    }, 0x01);
}

HRESULT CVynSwitcherKey::GetInputCut(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mBasic.Get(&TyvAtomKeyBasicParameters::Get_cut_input_id);
    return kOK;
}
HRESULT CVynSwitcherKey::GetInputFill(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mBasic.Get(&TyvAtomKeyBasicParameters::Get_fill_input_id);
    return kOK;
}

HRESULT CVynSwitcherKey::SendInput(bool fill, int64_t input)
{
    // The full 64-bit value is checked first; otherwise the cast to 16 bits below could turn an
    // out-of-range number into some other input.
    if (!mRoot->IsInputIdValid(input))
        return kInvalid;
    // Generic because the fill and cut messages are separate types with the same setter names.
    auto set = [&](auto* a) {
        a->Set_me_index(GetMixEffectBlockIndex());
        a->Set_key_index(uint8_t(mKeyIndex));
        a->Set_input_id(uint16_t(input));
    };
    return fill ? SendMessage<TyvAtomChangeKeyFill>(mRoot, set) : SendMessage<TyvAtomChangeKeyCut>(mRoot, set);
}
HRESULT CVynSwitcherKey::SetInputCut(int64_t input) { return SendInput(false, input); }
HRESULT CVynSwitcherKey::SetInputFill(int64_t input) { return SendInput(true, input); }

HRESULT CVynSwitcherKey::GetCutInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    // A local takes the block's mask, so *mask is left alone if the block fails. The cut input
    // then gains bit 0x40, which the fill mask does not: a block mask of 0x03 gives 0x43 for cut
    // and 0x03 for fill.
    uint32_t m = 0;
    HRESULT r = mBlock->GetInputAvailabilityMask(&m);
    if (r != kOK)
        return r;
    *mask = m | 0x40;
    return kOK;
}
HRESULT CVynSwitcherKey::GetFillInputAvailabilityMask(uint32_t* mask) { return mBlock->GetInputAvailabilityMask(mask); }

HRESULT CVynSwitcherKey::GetOnAir(bool* onAir)
{
    if (!onAir)
        return kNull;
    *onAir = mOnAir.Get(&TyvAtomKeyOnAir::Get_on_air) != 0;
    return kOK;
}
HRESULT CVynSwitcherKey::SetOnAir(bool onAir)
{
    // Sent without a mask argument, unlike the type and mask messages.
    return SendMessage<TyvAtomChangeKeyOnAir>(mRoot, [&](TyvAtomChangeKeyOnAir* a) {
        a->Set_me_index(GetMixEffectBlockIndex());
        a->Set_key_index(uint8_t(mKeyIndex));
        a->Set_on_air(onAir ? 1 : 0);
    });
}

HRESULT CVynSwitcherKey::CanBeDVEKey(bool* canBeDVE)
{
    if (!canBeDVE)
        return kNull;
    *canBeDVE = mBasic.Get(&TyvAtomKeyBasicParameters::Get_can_be_dve) != 0;
    return kOK;
}
HRESULT CVynSwitcherKey::GetMasked(bool* masked)
{
    if (!masked)
        return kNull;
    *masked = mBasic.Get(&TyvAtomKeyBasicParameters::Get_mask_enabled) != 0;
    return kOK;
}

// Shared by every mask setter. All five fields are filled, but the bits in mask say which ones
// count: 0x01 enabled, 0x02 top, 0x04 bottom, 0x08 left, 0x10 right. Callers pass 0 or false for
// the rest.
HRESULT CVynSwitcherKey::SendMask(uint8_t mask, int16_t top, int16_t bottom, int16_t left, int16_t right, bool masked)
{
    return SendMessage<TyvAtomChangeKeyMask>(mRoot, [&](TyvAtomChangeKeyMask* a) {
        a->Set_me_index(GetMixEffectBlockIndex());
        a->Set_key_index(uint8_t(mKeyIndex));
        a->Set_mask_enabled(masked ? 1 : 0);
        a->Set_mask_top(top);
        a->Set_mask_bottom(bottom);
        a->Set_mask_left(left);
        a->Set_mask_right(right);
    }, mask);
}
HRESULT CVynSwitcherKey::SetMasked(bool masked) { return SendMask(0x01, 0, 0, 0, 0, masked); }

namespace {
Coord CoordOf(VynVideoRoot* root)
{
    // Coord gets a callback instead of a row, so the limits can follow the root's video mode.
    return Coord([root]() -> const VideoModeRow* { return root->GetVideoModeInfo(); });
}
// Edges travel in thousandths, so 4.5 becomes 4500. The value must be clamped beforehand, because
// 16 signed bits end at 32.767.
int16_t MaskValue(double clamped) { return int16_t(RoundDoubleToInt(clamped * 1000.0)); }
} // namespace

// The edge getters read signed 16-bit values at offsets 20 to 26 of the KeBP message; -4500 reads
// back as -4.5.
HRESULT CVynSwitcherKey::GetMaskTop(double* v)
{
    if (!v)
        return kNull;
    *v = mBasic.S16(20) / 1000.0;
    return kOK;
}
// NaN is rejected before clamping, since it has no meaningful integer form. This holds for all
// four edge setters.
HRESULT CVynSwitcherKey::SetMaskTop(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x02, MaskValue(CoordOf(mRoot).clampMaskV(v)), 0, 0, 0, false);
}
HRESULT CVynSwitcherKey::GetMaskBottom(double* v)
{
    if (!v)
        return kNull;
    *v = mBasic.S16(22) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherKey::SetMaskBottom(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x04, 0, MaskValue(CoordOf(mRoot).clampMaskV(v)), 0, 0, false);
}
HRESULT CVynSwitcherKey::GetMaskLeft(double* v)
{
    if (!v)
        return kNull;
    *v = mBasic.S16(24) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherKey::SetMaskLeft(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x08, 0, 0, MaskValue(CoordOf(mRoot).clampMaskH(v)), 0, false);
}
HRESULT CVynSwitcherKey::GetMaskRight(double* v)
{
    if (!v)
        return kNull;
    *v = mBasic.S16(26) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherKey::SetMaskRight(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x10, 0, 0, 0, MaskValue(CoordOf(mRoot).clampMaskH(v)), false);
}
HRESULT CVynSwitcherKey::ResetMask()
{
    double w = 0, h = 0;
    // Only the two upper limits are requested; the lower ones are taken as their negatives.
    CoordOf(mRoot).getMaskLimits(nullptr, &w, nullptr, &h);
    // 0x1E is 0x02 + 0x04 + 0x08 + 0x10, the four edges without the enabled flag, so a reset does
    // not switch the mask on or off.
    return SendMask(0x1E, MaskValue(h), MaskValue(-h), MaskValue(-w), MaskValue(w), false);
}

HRESULT CVynSwitcherKey::GetTransitionSelectionMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = mSelectionBit;
    return kOK;
}

void CVynSwitcherKey::HandleAtomKeyBasicParameters(const void* atom)
{
    // Each entry gives offset, size and event. Bytes 12 and 13 are absent because the fly object
    // watches them.
    static const Watched w[] = {{10, 1, VynFourCC("typC")}, {11, 1, VynFourCC("cbdC")}, {16, 2, VynFourCC("ipcC")},
                                {14, 2, VynFourCC("ipfC")}, {18, 1, VynFourCC("mkeC")}, {20, 2, VynFourCC("mktC")},
                                {22, 2, VynFourCC("mkbC")}, {24, 2, VynFourCC("mklC")}, {26, 2, VynFourCC("mkrC")}};
    StoreAndNotify(mBasic, atom, mSubscribers, w);
    // The fly object keeps its own copy of the same message for its fly flags, so it has to
    // receive every one.
    mFly->HandleAtomKeyBasicParameters(atom);
}

void CVynSwitcherKey::HandleRoutedAtom(uint32_t code, const void* atom)
{
    // The message's first 16 bits hold its length. Requiring an exact match lets the handlers
    // below read fixed offsets without further checks.
    uint16_t size = SizeOfKeyerAtom(code);
    if (size == 0 || Get16(static_cast<const uint8_t*>(atom), 0) != size)
        return;
    switch (code) {
    case VynFourCC("KeOn"): {
        // Notified whether or not the flag changed.
        static const Watched w[] = {{10, 1, VynFourCC("onaC")}};
        StoreAndNotify(mOnAir, atom, mSubscribers, w, true);
        return;
    }
    case VynFourCC("KeBP"):
        HandleAtomKeyBasicParameters(atom);
        return;
    // Known by size but deliberately without effect here.
    case VynFourCC("KBfT"):
        return;
    case VynFourCC("KeLm"):
        mLuma->HandleAtomKeyLumaParameters(atom);
        return;
    case VynFourCC("KeCk"):
        mChroma->HandleAtomKeyChromaParameters(atom);
        return;
    case VynFourCC("KACk"):
        mAdvancedChroma->HandleAtomKeyAdvancedChromaParameters(atom);
        return;
    case VynFourCC("KACC"):
        mAdvancedChroma->HandleAtomKeyAdvancedChromaCursor(atom);
        return;
    case VynFourCC("KePt"):
        mPattern->HandleAtomKeyPatternParameters(atom);
        return;
    // One message feeds two caches: the DVE part watches bytes 32 to 63, the fly part bytes 12 to
    // 31 and byte 64.
    case VynFourCC("KeDV"):
        mDVE->HandleAtomKeyDVEAndFlyParameters(atom);
        mFly->HandleAtomKeyDVEAndFlyParameters(atom);
        return;
    case VynFourCC("KeFS"):
        mFly->HandleAtomKeyFlyState(atom);
        return;
    case VynFourCC("KKFP"):
        mFly->HandleAtomKeyFlyKeyFrameParameters(atom);
        return;
    default:
        return;
    }
}
