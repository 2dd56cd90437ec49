/*
 * Serves the transition settings of one mix effect block as a group of COM objects that share the
 * block's identity and reference count. Getters read a cached copy of the last state message.
 * Setters check and convert their argument and send a change message without touching the cache,
 * so a new value can be read back only after a state message has brought it in. Incoming state
 * passes a length check and then goes to StoreAndNotify together with a table of the fields to
 * watch. The list of supported DVE styles is kept apart from the caches, under a mutex of its own.
 */
#include "CVynSwitcherTransitionParameters.h"

#include "CVynSwitcherMixEffectBlock.h"

using namespace vyn_video;

namespace {

// The position of each code is its number in the protocol, so the order must not change.
// ValidateTransitionStyle also relies on it, with 3 for the DVE style and 4 for the stinger.
const uint32_t kStyles[5] = {VynFourCC("mixx"), VynFourCC("dipp"), VynFourCC("wipe"), VynFourCC("dvee"),
                             VynFourCC("stng")};

// Indexed by protocol number, used in both directions: "hbnd" is sent as 2, and a received 2 reads
// back as "hbnd". The last valid number, 17, is repeated as a literal in
// ConvertPatternFromProtocol and has to follow any change in length.
const uint32_t kWipePatterns[18] = {
    VynFourCC("ltrb"), VynFourCC("ttbb"), VynFourCC("hbnd"), VynFourCC("vbnd"), VynFourCC("cifb"), VynFourCC("reci"),
    VynFourCC("diai"), VynFourCC("ciri"), VynFourCC("tlbx"), VynFourCC("trbx"), VynFourCC("brbx"), VynFourCC("blbx"),
    VynFourCC("tcbx"), VynFourCC("rcbx"), VynFourCC("bcbx"), VynFourCC("lcbx"), VynFourCC("tldg"), VynFourCC("trdg")};

// Indexed by protocol number as well, 0 to 34. The limit 34 is written out both in
// ConvertStyleFromProtocol and in the capability handler, so growing the table means changing
// both.
const uint32_t kDVEStyles[35] = {
    VynFourCC("swtl"), VynFourCC("swtc"), VynFourCC("swtr"), VynFourCC("swlc"), VynFourCC("swrc"), VynFourCC("swbl"),
    VynFourCC("swbc"), VynFourCC("swbr"), VynFourCC("sptl"), VynFourCC("sptr"), VynFourCC("spbl"), VynFourCC("spbr"),
    VynFourCC("sctl"), VynFourCC("sctr"), VynFourCC("scbl"), VynFourCC("scbr"), VynFourCC("sqtl"), VynFourCC("sqtc"),
    VynFourCC("sqtr"), VynFourCC("sqlc"), VynFourCC("sqrc"), VynFourCC("sqbl"), VynFourCC("sqbc"), VynFourCC("sqbr"),
    VynFourCC("sutl"), VynFourCC("sutc"), VynFourCC("sutr"), VynFourCC("sulc"), VynFourCC("surc"), VynFourCC("subl"),
    VynFourCC("subc"), VynFourCC("subr"), VynFourCC("sgcw"), VynFourCC("sgcc"), VynFourCC("sglw")};

// Position is again the protocol number. GetSource rejects anything above 4 before it indexes this
// table.
const uint32_t kStingerSources[5] = {VynFourCC("snon"), VynFourCC("smp1"), VynFourCC("smp2"), VynFourCC("smp3"),
                                     VynFourCC("smp4")};

// Finds the position of a code in one of the tables above. The table length is deduced from the
// array reference, so callers cannot pass a wrong one. number is written only on a match; after
// false it is still whatever it was, possibly uninitialised, so the result must be tested before
// number is used.
template <size_t N> bool CodeToNumber(const uint32_t (&table)[N], uint32_t code, uint8_t& number)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == code) {
            number = uint8_t(i);
            return true;
        }
    return false;
}

// Compares the length that the message carries in its first two bytes with the one layout the
// handler knows. The match is exact: a longer message is turned away just like a shorter one,
// since the fixed offsets are meant for this length only.
bool IsSized(const void* atom, uint16_t size) { return Get16(static_cast<const uint8_t*>(atom), 0) == size; }
} // namespace

// ---------------------------------------------------------------------------------------------
// Common base: everything forwards to the block.

template <class Iface> HRESULT CVynTransitionObjectBase<Iface>::QueryInterface(REFIID iid, LPVOID* out)
{
    // Asking any parameter object for an interface gives the same answer as asking the block,
    // which is what makes them faces of one COM object.
    return mBlock->QueryInterface(iid, out);
}
// A client holding only a parameter object still keeps the block alive, and with it the pointer
// used here.
template <class Iface> ULONG CVynTransitionObjectBase<Iface>::AddRef() { return mBlock->AddRef(); }
template <class Iface> ULONG CVynTransitionObjectBase<Iface>::Release() { return mBlock->Release(); }
template <class Iface> uint8_t CVynTransitionObjectBase<Iface>::BlockIndex() const { return mBlock->GetBlockIndex(); }

// The template's members are defined in this source file, so they must be instantiated here for
// other files to link against them. A further parameter interface needs a line of its own.
template class CVynTransitionObjectBase<IVynSwitcherTransitionParameters>;
template class CVynTransitionObjectBase<IVynSwitcherTransitionMixParameters>;
template class CVynTransitionObjectBase<IVynSwitcherTransitionDipParameters>;
template class CVynTransitionObjectBase<IVynSwitcherTransitionWipeParameters>;
template class CVynTransitionObjectBase<IVynSwitcherTransitionDVEParameters>;
template class CVynTransitionObjectBase<IVynSwitcherTransitionStingerParameters>;

// ---------------------------------------------------------------------------------------------
// Next transition

bool CVynSwitcherTransitionParameters::ToProtocolType(uint32_t code, uint8_t& number)
{
    return CodeToNumber(kStyles, code, number);
}

uint32_t CVynSwitcherTransitionParameters::FromProtocolType(uint8_t number)
{
    // A number outside the table falls back to the first style, so 7 reads as "mixx". The style
    // getters therefore never fail on an unknown number, unlike the wipe pattern, DVE style and
    // stinger source getters, which return kFail.
    return number >= 1 && number <= 4 ? kStyles[number] : kStyles[0];
}

bool CVynSwitcherTransitionParameters::ValidateTransitionStyle(uint32_t code)
{
    uint8_t n;
    if (!ToProtocolType(code, n))
        return false;
    // Only the DVE and stinger styles depend on what the switcher has. Numbers 0 to 2 are accepted
    // on any model.
    if (n == 3)
        return mRoot->HasDVETransition();
    if (n == 4)
        return mRoot->HasStingerTransition();
    return true;
}

bool CVynSwitcherTransitionParameters::ValidateTransitionSelection(uint32_t selection)
{
    uint32_t keys = mBlock->GetNumKeys();
    // Caps the selection at five bits however many keys the block reports.
    if (keys > 4)
        keys = 4;
    // Builds one bit per key plus one more, bit 0. With 2 keys this is (1 << 3) - 1 = 7, so 5 is
    // accepted, 8 is refused because it names a key the block lacks, and 0 is refused because a
    // transition must include something. With 4 keys the mask is 31.
    uint32_t allowed = (1u << (keys + 1)) - 1;
    return (selection & ~allowed) == 0 && (selection & allowed) != 0;
}

HRESULT CVynSwitcherTransitionParameters::GetTransitionStyle(uint32_t* style)
{
    if (!style)
        return kNull;
    *style = FromProtocolType(mCache.Get(&TyvAtomTransitionSelectionState::Get_style));
    return kOK;
}
HRESULT CVynSwitcherTransitionParameters::GetNextTransitionStyle(uint32_t* style)
{
    if (!style)
        return kNull;
    *style = FromProtocolType(mCache.Get(&TyvAtomTransitionSelectionState::Get_next_style));
    return kOK;
}
HRESULT CVynSwitcherTransitionParameters::SetNextTransitionStyle(uint32_t style)
{
    uint8_t n;
    // The first call checks that the model offers the style, the second fetches the number. n is
    // read only after both have succeeded.
    if (!ValidateTransitionStyle(style) || !ToProtocolType(style, n))
        return kInvalid;
    const uint8_t block = BlockIndex();
    // The lambda refers to block and n by reference, so it has to be run before this function
    // returns.
    return Send<TyvAtomChangeTransitionNext>(
        mRoot,
        [&](TyvAtomChangeTransitionNext* a) {
            a->Set_me_index(block);
            // The mask passed below, 0x01, marks the style as the field that changes.
            // SetNextTransitionSelection sends the same message type with 0x02, so each setter
            // leaves the other's field alone.
            a->Set_next_style(n);
        },
        uint8_t(0x01));
}
HRESULT CVynSwitcherTransitionParameters::GetTransitionSelection(uint32_t* selection)
{
    if (!selection)
        return kNull;
    *selection = FromProtocolSource(mCache.Get(&TyvAtomTransitionSelectionState::Get_selection));
    return kOK;
}
HRESULT CVynSwitcherTransitionParameters::SetNextTransitionSelection(uint32_t selection)
{
    // The check works on the interface form of the bits, so it has to come before ToProtocolSource
    // converts them.
    if (!ValidateTransitionSelection(selection))
        return kInvalid;
    const uint8_t block = BlockIndex();
    return Send<TyvAtomChangeTransitionNext>(
        mRoot,
        [&](TyvAtomChangeTransitionNext* a) {
            a->Set_me_index(block);
            a->Set_next_selection(ToProtocolSource(selection));
        },
        uint8_t(0x02));
}
HRESULT CVynSwitcherTransitionParameters::GetNextTransitionSelection(uint32_t* selection)
{
    if (!selection)
        return kNull;
    *selection = FromProtocolSource(mCache.Get(&TyvAtomTransitionSelectionState::Get_next_selection));
    return kOK;
}
void CVynSwitcherTransitionParameters::HandleAtomTransitionSelectionState(const void* atom)
{
    if (!IsSized(atom, 16))
        return;
    // Each row holds the byte offset of a field, its width in bytes and the event code for it. The
    // rows pair current and next style, then current and next selection, and are not in offset
    // order.
    static const Watched kWatched[] = {
        {9, 1, VynFourCC("styC")}, {11, 1, VynFourCC("nstC")}, {10, 1, VynFourCC("sltC")}, {12, 1, VynFourCC("nslC")}};
    StoreAndNotify(mCache, atom, mSubscribers, kWatched);
}

// ---------------------------------------------------------------------------------------------
// Mix

HRESULT CVynSwitcherTransitionMixParameters::GetRate(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mCache.Get(&TyvAtomTransitionMixProperties::Get_rate);
    return kOK;
}
HRESULT CVynSwitcherTransitionMixParameters::SetRate(uint32_t frames)
{
    // Checked before the cast to uint8_t below, which would otherwise quietly turn 257 frames into
    // 1.
    if (CheckRate(frames) != kOK)
        return kInvalid;
    const uint8_t block = BlockIndex();
    // This message has a single setting, so unlike the other senders here no change mask is
    // passed.
    return Send<TyvAtomChangeTransitionMixProperties>(mRoot, [&](TyvAtomChangeTransitionMixProperties* a) {
        a->Set_me_index(block);
        a->Set_rate(uint8_t(frames));
    });
}
void CVynSwitcherTransitionMixParameters::HandleAtomTransitionMixProperties(const void* atom)
{
    if (!IsSized(atom, 12))
        return;
    static const Watched kWatched[] = {{9, 1, VynFourCC("rteC")}};
    // Mix is the only handler here that sets the always flag. The others leave the default, so
    // merging the handlers would change when mix subscribers are called.
    StoreAndNotify(mCache, atom, mSubscribers, kWatched, /*always*/ true);
}

// ---------------------------------------------------------------------------------------------
// Dip

HRESULT CVynSwitcherTransitionDipParameters::GetRate(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mCache.Get(&TyvAtomTransitionDipProperties::Get_rate);
    return kOK;
}
HRESULT CVynSwitcherTransitionDipParameters::SetRate(uint32_t frames)
{
    if (CheckRate(frames) != kOK)
        return kInvalid;
    const uint8_t block = BlockIndex();
    // Rate and input share one message type. Mask 0x01 selects the rate and 0x02 in SetInputDip
    // selects the input, so setting one does not disturb the other.
    return Send<TyvAtomChangeTransitionDipProperties>(
        mRoot,
        [&](TyvAtomChangeTransitionDipProperties* a) {
            a->Set_me_index(block);
            a->Set_rate(uint8_t(frames));
        },
        uint8_t(0x01));
}
HRESULT CVynSwitcherTransitionDipParameters::GetInputDip(VynSwitcherInputId* input)
{
    if (!input)
        return kNull;
    *input = mCache.Get(&TyvAtomTransitionDipProperties::Get_input_id);
    return kOK;
}
HRESULT CVynSwitcherTransitionDipParameters::SetInputDip(VynSwitcherInputId input)
{
    // The full id is checked before it is cut to 16 bits; after the cast, 65537 would look like
    // input 1.
    if (!mRoot->IsInputIdValid(input))
        return kInvalid;
    const uint8_t block = BlockIndex();
    return Send<TyvAtomChangeTransitionDipProperties>(
        mRoot,
        [&](TyvAtomChangeTransitionDipProperties* a) {
            a->Set_me_index(block);
            a->Set_input_id(uint16_t(input));
        },
        uint8_t(0x02));
}
void CVynSwitcherTransitionDipParameters::HandleAtomTransitionDipProperties(const void* atom)
{
    if (!IsSized(atom, 12))
        return;
    // The rate takes one byte at offset 9, the input id two bytes from offset 10, so a change in
    // either byte of the id belongs to "ipdC".
    static const Watched kWatched[] = {{9, 1, VynFourCC("rteC")}, {10, 2, VynFourCC("ipdC")}};
    StoreAndNotify(mCache, atom, mSubscribers, kWatched);
}

// ---------------------------------------------------------------------------------------------
// The 28-byte masked shape (wipe, DVE, stinger)

template <class Iface>
template <class A, class V>
HRESULT CVynTransitionMasked28<Iface>::SendField(uint16_t mask, void (A::*set)(V), NoDeduce<V> value)
{
    // The base class depends on Iface, so its members are found only through this->. A bare
    // BlockIndex() would not be looked up there. The same goes for mRoot below.
    const uint8_t block = this->BlockIndex();
    // Sends one field per message. mask and set must describe the same field, and the compiler
    // cannot check that: a mismatched pair would flag one field while filling another.
    return Send<A>(
        this->mRoot,
        [&](A* a) {
            a->Set_me_index(block);
            (a->*set)(value);
        },
        mask);
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::SendRate(uint16_t mask, void (A::*set)(uint8_t), uint32_t frames)
{
    // Refuses a bad rate while it is still 32 bits wide, because the narrowing on the way to
    // SendField can no longer tell 257 from 1.
    if (CheckRate(frames) != kOK)
        return kInvalid;
    return SendField(mask, set, uint8_t(frames));
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::SendLevel(uint16_t mask, void (A::*set)(uint16_t), double level)
{
    uint16_t v;
    // Converts the fraction to the 16-bit form that the matching getters divide by 10000. When the
    // conversion reports failure nothing is sent, so the switcher keeps its value.
    if (!ToLevel(level, v))
        return kInvalid;
    return SendField(mask, set, v);
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::SendThousandths(uint16_t mask, void (A::*set)(uint16_t), double value)
{
    uint16_t v;
    // Same pattern for fields that the getters divide by 1000. Using this helper for a level
    // field, or the other way round, would make a value read back ten times too large or too
    // small.
    if (!ToThousandths(value, v))
        return kInvalid;
    return SendField(mask, set, v);
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::SendInput(uint16_t mask, void (A::*set)(uint16_t), VynSwitcherInputId input)
{
    if (!this->mRoot->IsInputIdValid(input))
        return kInvalid;
    return SendField(mask, set, uint16_t(input));
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::GetU8(uint8_t (A::*get)() const, uint32_t* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get);
    return kOK;
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::GetFlag(uint8_t (A::*get)() const, bool* out)
{
    // Any non-zero byte counts as true, not just 1.
    if (!out)
        return kNull;
    *out = mCache.Get(get) != 0;
    return kOK;
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::GetU16(uint16_t (A::*get)() const, uint32_t* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get);
    return kOK;
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::GetInput(uint16_t (A::*get)() const, VynSwitcherInputId* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get);
    return kOK;
}
template <class Iface>
template <class A>
HRESULT CVynTransitionMasked28<Iface>::GetScaled(uint16_t (A::*get)() const, double scale, double* out)
{
    // scale is a double, so the division keeps the fraction: a raw 2500 with scale 10000.0 gives
    // 0.25, and a raw 500 with 1000.0 gives 0.5.
    if (!out)
        return kNull;
    *out = mCache.Get(get) / scale;
    return kOK;
}

// These lines instantiate the class but not its member templates such as SendField or GetScaled.
// Those are instantiated by the calls further down, which is why their bodies have to be visible
// in this file.
template class CVynTransitionMasked28<IVynSwitcherTransitionWipeParameters>;
template class CVynTransitionMasked28<IVynSwitcherTransitionDVEParameters>;
template class CVynTransitionMasked28<IVynSwitcherTransitionStingerParameters>;

// ---------------------------------------------------------------------------------------------
// Wipe ("TWpP" offsets; "CTWp" is two bytes further on)

namespace {
using Wipe = TyvAtomChangeTransitionWipeProperties;
using WipeState = TyvAtomTransitionWipeProperties;
}

bool CVynSwitcherTransitionWipeParameters::ConvertPatternToProtocol(uint32_t code, uint8_t* number)
{
    // The null test comes first because the table lookup takes a reference. False therefore means
    // either no place for the result or an unknown code.
    return number && CodeToNumber(kWipePatterns, code, *number);
}
bool CVynSwitcherTransitionWipeParameters::ConvertPatternFromProtocol(uint8_t number, uint32_t* code)
{
    // The bound keeps a number received from the switcher from indexing past the last of the 18
    // patterns.
    if (!code || number > 17)
        return false;
    *code = kWipePatterns[number];
    return true;
}

HRESULT CVynSwitcherTransitionWipeParameters::GetRate(uint32_t* v) { return GetU8(&WipeState::Get_rate, v); }
// Wipe masks double from setter to setter, from 1 for the rate to 512 for flip flop. That is ten
// bits, more than a uint8_t holds, hence the 16-bit mask in the shared helpers.
HRESULT CVynSwitcherTransitionWipeParameters::SetRate(uint32_t v) { return SendRate(1, &Wipe::Set_rate, v); }
HRESULT CVynSwitcherTransitionWipeParameters::GetPattern(uint32_t* pattern)
{
    if (!pattern)
        return kNull;
    // A pattern number beyond the table gives kFail and leaves *pattern unchanged; no default is
    // substituted.
    return ConvertPatternFromProtocol(mCache.Get(&WipeState::Get_pattern), pattern) ? kOK : kFail;
}
HRESULT CVynSwitcherTransitionWipeParameters::SetPattern(uint32_t pattern)
{
    uint8_t n;
    if (!ConvertPatternToProtocol(pattern, &n))
        return kInvalid;
    return SendField(2, &Wipe::Set_pattern, n);
}
HRESULT CVynSwitcherTransitionWipeParameters::GetBorderSize(double* v)
{
    // The divisor has to agree with SendLevel, which SetBorderSize uses, or a value would not read
    // back as it was set.
    return GetScaled(&WipeState::Get_border_size, 10000.0, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetBorderSize(double v)
{
    return SendLevel(4, &Wipe::Set_border_size, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::GetInputBorder(VynSwitcherInputId* v)
{
    return GetInput(&WipeState::Get_border_input_id, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetInputBorder(VynSwitcherInputId v)
{
    return SendInput(8, &Wipe::Set_border_input_id, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::GetSymmetry(double* v)
{
    return GetScaled(&WipeState::Get_symmetry, 10000.0, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetSymmetry(double v) { return SendLevel(16, &Wipe::Set_symmetry, v); }
HRESULT CVynSwitcherTransitionWipeParameters::GetSoftness(double* v)
{
    return GetScaled(&WipeState::Get_softness, 10000.0, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetSoftness(double v) { return SendLevel(32, &Wipe::Set_softness, v); }
HRESULT CVynSwitcherTransitionWipeParameters::GetHorizontalOffset(double* v)
{
    return GetScaled(&WipeState::Get_offset_x, 10000.0, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetHorizontalOffset(double v)
{
    return SendLevel(64, &Wipe::Set_offset_x, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::GetVerticalOffset(double* v)
{
    return GetScaled(&WipeState::Get_offset_y, 10000.0, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::SetVerticalOffset(double v)
{
    return SendLevel(128, &Wipe::Set_offset_y, v);
}
HRESULT CVynSwitcherTransitionWipeParameters::GetReverse(bool* v) { return GetFlag(&WipeState::Get_reverse, v); }
HRESULT CVynSwitcherTransitionWipeParameters::SetReverse(bool v) { return SendFlag(256, &Wipe::Set_reverse, v); }
HRESULT CVynSwitcherTransitionWipeParameters::GetFlipFlop(bool* v) { return GetFlag(&WipeState::Get_flip_flop, v); }
HRESULT CVynSwitcherTransitionWipeParameters::SetFlipFlop(bool v) { return SendFlag(512, &Wipe::Set_flip_flop, v); }

void CVynSwitcherTransitionWipeParameters::HandleAtomTransitionWipeProperties(const void* atom)
{
    if (!IsSized(atom, 28))
        return;
    // Offsets refer to the state message, not to the change message. Two-byte rows start at even
    // offsets, so byte 11 after the pattern has no row. A width of 1 on a two-byte field would
    // cover only half of it.
    static const Watched kWatched[] = {
        {9, 1, VynFourCC("rteC")},  {10, 1, VynFourCC("patC")}, {12, 2, VynFourCC("bdsC")}, {14, 2, VynFourCC("ipbC")},
        {16, 2, VynFourCC("symC")}, {18, 2, VynFourCC("sftC")}, {20, 2, VynFourCC("hofC")}, {22, 2, VynFourCC("vofC")},
        {24, 1, VynFourCC("revC")}, {25, 1, VynFourCC("ffpC")}};
    StoreAndNotify(mCache, atom, mSubscribers, kWatched);
}

// ---------------------------------------------------------------------------------------------
// DVE ("TDvP" offsets)

namespace {
using Dve = TyvAtomChangeTransitionDVEProperties;
using DveState = TyvAtomTransitionDVEProperties;
}

bool CVynSwitcherTransitionDVEParameters::ConvertStyleToProtocol(uint32_t code, uint8_t* number)
{
    return number && CodeToNumber(kDVEStyles, code, *number);
}
bool CVynSwitcherTransitionDVEParameters::ConvertStyleFromProtocol(uint8_t number, uint32_t* code)
{
    // Keeps the index within the 35 styles and tests the result pointer before it is written.
    if (!code || number > 34)
        return false;
    *code = kDVEStyles[number];
    return true;
}

HRESULT CVynSwitcherTransitionDVEParameters::GetRate(uint32_t* v) { return GetU8(&DveState::Get_rate, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetRate(uint32_t v) { return SendRate(1, &Dve::Set_rate, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetLogoRate(uint32_t* v) { return GetU8(&DveState::Get_logo_rate, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetLogoRate(uint32_t v) { return SendRate(2, &Dve::Set_logo_rate, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetReverse(bool* v) { return GetFlag(&DveState::Get_reverse, v); }
// The DVE masks do not follow the order of the methods here: reverse and flip flop hold the top
// two bits, 1024 and 2048, while style takes 4 and the inputs 8 and 16.
HRESULT CVynSwitcherTransitionDVEParameters::SetReverse(bool v) { return SendFlag(1024, &Dve::Set_reverse, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetFlipFlop(bool* v) { return GetFlag(&DveState::Get_flip_flop, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetFlipFlop(bool v) { return SendFlag(2048, &Dve::Set_flip_flop, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetStyle(uint32_t* style)
{
    if (!style)
        return kNull;
    // An unknown style number is reported as kFail, with *style left as the caller had it.
    return ConvertStyleFromProtocol(mCache.Get(&DveState::Get_style), style) ? kOK : kFail;
}
HRESULT CVynSwitcherTransitionDVEParameters::SetStyle(uint32_t style)
{
    uint8_t n;
    if (!ConvertStyleToProtocol(style, &n))
        return kInvalid;
    return SendField(4, &Dve::Set_style, n);
}
HRESULT CVynSwitcherTransitionDVEParameters::DoesSupportStyle(uint32_t style, bool* supported)
{
    if (!supported)
        return kNull;
    // HandleAtomCapabilitiesDVE clears and refills the list under this mutex. Without the lock the
    // loop could walk a vector that is being changed.
    std::lock_guard<std::mutex> lock(mStylesMutex);
    *supported = false;
    // A code that is not a DVE style at all is simply not found, so the answer is false with kOK
    // and not an error.
    for (uint32_t s : mSupportedStyles)
        if (s == style)
            *supported = true;
    return kOK;
}
HRESULT CVynSwitcherTransitionDVEParameters::GetNumSupportedStyles(uint32_t* count)
{
    if (!count)
        return kNull;
    // The lock covers this call only. The list may be replaced before the caller goes on to
    // GetSupportedStyles, so the count is a hint for sizing the array and not a promise.
    std::lock_guard<std::mutex> lock(mStylesMutex);
    *count = static_cast<uint32_t>(mSupportedStyles.size());
    return kOK;
}
HRESULT CVynSwitcherTransitionDVEParameters::GetSupportedStyles(uint32_t* styles, uint32_t count)
{
    if (!styles)
        return kNull;
    if (count == 0)
        return kInvalid;
    std::lock_guard<std::mutex> lock(mStylesMutex);
    // Copies the smaller of count and the list length. With count 10 and three styles, entries 0
    // to 2 are written and 3 to 9 are left untouched; the number written is not returned, so the
    // caller needs GetNumSupportedStyles to know where to stop.
    for (size_t i = 0; i < count && i < mSupportedStyles.size(); ++i)
        styles[i] = mSupportedStyles[i];
    return kOK;
}
HRESULT CVynSwitcherTransitionDVEParameters::GetInputFill(VynSwitcherInputId* v)
{
    return GetInput(&DveState::Get_fill_input_id, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::SetInputFill(VynSwitcherInputId v)
{
    return SendInput(8, &Dve::Set_fill_input_id, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::GetInputCut(VynSwitcherInputId* v)
{
    return GetInput(&DveState::Get_cut_input_id, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::SetInputCut(VynSwitcherInputId v)
{
    return SendInput(16, &Dve::Set_cut_input_id, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::GetFillInputAvailabilityMask(uint32_t* mask)
{
    return mBlock->GetInputAvailabilityMask(mask);
}
HRESULT CVynSwitcherTransitionDVEParameters::GetCutInputAvailabilityMask(uint32_t* mask)
{
    // The cut input accepts what the block accepts plus the kind marked by bit 64, so a block mask
    // of 3 becomes 67. The bit is added only after kOK; on failure the result is passed on and
    // *mask is not touched here.
    HRESULT r = mBlock->GetInputAvailabilityMask(mask);
    if (r == kOK)
        *mask |= 64;
    return r;
}
HRESULT CVynSwitcherTransitionDVEParameters::GetEnableKey(bool* v) { return GetFlag(&DveState::Get_key_enabled, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetEnableKey(bool v) { return SendFlag(32, &Dve::Set_key_enabled, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetPreMultiplied(bool* v)
{
    return GetFlag(&DveState::Get_pre_multiplied, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::SetPreMultiplied(bool v)
{
    return SendFlag(64, &Dve::Set_pre_multiplied, v);
}
HRESULT CVynSwitcherTransitionDVEParameters::GetClip(double* v) { return GetScaled(&DveState::Get_clip, 1000.0, v); }
// Clip and gain are kept in thousandths, unlike the wipe levels with their scale of 10000, so
// sender and getter both have to use the thousandths pair.
HRESULT CVynSwitcherTransitionDVEParameters::SetClip(double v) { return SendThousandths(128, &Dve::Set_clip, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetGain(double* v) { return GetScaled(&DveState::Get_gain, 1000.0, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetGain(double v) { return SendThousandths(256, &Dve::Set_gain, v); }
HRESULT CVynSwitcherTransitionDVEParameters::GetInverse(bool* v) { return GetFlag(&DveState::Get_invert, v); }
HRESULT CVynSwitcherTransitionDVEParameters::SetInverse(bool v) { return SendFlag(512, &Dve::Set_invert, v); }

void CVynSwitcherTransitionDVEParameters::HandleAtomTransitionDVEProperties(const void* atom)
{
    if (!IsSized(atom, 28))
        return;
    // Here the rows cover bytes 9 to 24 without a gap. The cut input at 14 is listed before the
    // fill input at 12, so the offsets, not the row order, show the layout.
    static const Watched kWatched[] = {
        {9, 1, VynFourCC("rteC")},  {10, 1, VynFourCC("lrtC")}, {11, 1, VynFourCC("styC")}, {16, 1, VynFourCC("enkC")},
        {17, 1, VynFourCC("pmuC")}, {18, 2, VynFourCC("clpC")}, {20, 2, VynFourCC("gneC")}, {22, 1, VynFourCC("invC")},
        {23, 1, VynFourCC("revC")}, {24, 1, VynFourCC("ffpC")}, {14, 2, VynFourCC("ipcC")}, {12, 2, VynFourCC("ipfC")}};
    StoreAndNotify(mCache, atom, mSubscribers, kWatched);
}

void CVynSwitcherTransitionDVEParameters::HandleAtomCapabilitiesDVE(const void* atom)
{
    // "_DVE": offset 10 u16 count of style bytes, the bytes from offset 12 (cut to the message).
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    uint16_t size = Get16(p, 0);
    // The count occupies bytes 10 and 11, so a shorter message cannot supply it. Such a message
    // leaves the earlier list in place.
    if (size < 12)
        return;
    uint16_t count = Get16(p, 10);
    // Held from the clear to the last insertion, so the three style queries see either the old
    // list or the complete new one.
    std::lock_guard<std::mutex> lock(mStylesMutex);
    mSupportedStyles.clear();
    // Stops at the announced count or at the end of the message, whichever comes first. With size
    // 15 and count 5, only bytes 12, 13 and 14 are read.
    for (uint32_t i = 0; i < count && 12u + i < size; ++i) {
        // Read as signed, bytes 128 to 255 turn negative and fail the test below, as do 35 to 127.
        // Numbers without a code are skipped, so the list can be shorter than count; the rest keep
        // the order of the message.
        int8_t n = static_cast<int8_t>(p[12 + i]);
        if (n >= 0 && n <= 34)
            mSupportedStyles.push_back(kDVEStyles[n]);
    }
}

// ---------------------------------------------------------------------------------------------
// Stinger ("TStP" offsets)

namespace {
using Stinger = TyvAtomChangeTransitionStingerProperties;
using StingerState = TyvAtomTransitionStingerProperties;
}

HRESULT CVynSwitcherTransitionStingerParameters::GetSource(uint32_t* source)
{
    if (!source)
        return kNull;
    // Taken once into a local so that the range test and the table index use the same value, even
    // if a new state arrives in between.
    uint8_t n = mCache.Get(&StingerState::Get_source);
    if (n > 4)
        return kFail;
    *source = kStingerSources[n];
    return kOK;
}
HRESULT CVynSwitcherTransitionStingerParameters::SetSource(uint32_t source)
{
    uint8_t n;
    // Only the code itself is checked. Whether the chosen source holds anything to play is not
    // looked at here.
    if (!CodeToNumber(kStingerSources, source, n))
        return kInvalid;
    return SendField(1, &Stinger::Set_source, n);
}
HRESULT CVynSwitcherTransitionStingerParameters::GetPreMultiplied(bool* v)
{
    return GetFlag(&StingerState::Get_pre_multiplied, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetPreMultiplied(bool v)
{
    // Stinger masks run from 1 for the source to 256 for the mix rate, nine bits in the order of
    // the methods.
    return SendFlag(2, &Stinger::Set_pre_multiplied, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::GetClip(double* v)
{
    return GetScaled(&StingerState::Get_clip, 1000.0, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetClip(double v) { return SendThousandths(4, &Stinger::Set_clip, v); }
HRESULT CVynSwitcherTransitionStingerParameters::GetGain(double* v)
{
    return GetScaled(&StingerState::Get_gain, 1000.0, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetGain(double v) { return SendThousandths(8, &Stinger::Set_gain, v); }
HRESULT CVynSwitcherTransitionStingerParameters::GetInverse(bool* v) { return GetFlag(&StingerState::Get_invert, v); }
HRESULT CVynSwitcherTransitionStingerParameters::SetInverse(bool v) { return SendFlag(16, &Stinger::Set_invert, v); }
HRESULT CVynSwitcherTransitionStingerParameters::GetPreroll(uint32_t* v)
{
    // The four stinger timing values are 16-bit in the state, while the wipe and DVE rates are
    // single bytes, so they are read with GetU16 and not GetU8.
    return GetU16(&StingerState::Get_preroll, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetPreroll(uint32_t v)
{
    return SendField(32, &Stinger::Set_preroll, uint16_t(v));
}
HRESULT CVynSwitcherTransitionStingerParameters::GetClipDuration(uint32_t* v)
{
    return GetU16(&StingerState::Get_clip_duration, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetClipDuration(uint32_t v)
{
    return SendField(64, &Stinger::Set_clip_duration, uint16_t(v));
}
HRESULT CVynSwitcherTransitionStingerParameters::GetTriggerPoint(uint32_t* v)
{
    return GetU16(&StingerState::Get_trigger_point, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetTriggerPoint(uint32_t v)
{
    return SendField(128, &Stinger::Set_trigger_point, uint16_t(v));
}
HRESULT CVynSwitcherTransitionStingerParameters::GetMixRate(uint32_t* v)
{
    return GetU16(&StingerState::Get_mix_rate, v);
}
HRESULT CVynSwitcherTransitionStingerParameters::SetMixRate(uint32_t v)
{
    return SendField(256, &Stinger::Set_mix_rate, uint16_t(v));
}

void CVynSwitcherTransitionStingerParameters::HandleAtomTransitionStingerProperties(const void* atom)
{
    if (!IsSized(atom, 28))
        return;
    // Clip, gain and the four timing values are two bytes wide; bytes 11 and 17, which follow
    // single-byte fields, have no row. A new state field needs a row here before subscribers can
    // hear about it.
    static const Watched kWatched[] = {
        {9, 1, VynFourCC("srcC")},  {10, 1, VynFourCC("pmuC")}, {12, 2, VynFourCC("clpC")},
        {14, 2, VynFourCC("gneC")}, {16, 1, VynFourCC("invC")}, {18, 2, VynFourCC("prlC")},
        {20, 2, VynFourCC("cdrC")}, {22, 2, VynFourCC("tgpC")}, {24, 2, VynFourCC("mxrC")}};
    StoreAndNotify(mCache, atom, mSubscribers, kWatched);
}
