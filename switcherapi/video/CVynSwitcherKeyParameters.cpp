/*
 * Gives clients the luma, chroma, advanced chroma and pattern settings of a keyer, and the base
 * through which all key parameter objects share the keyer's identity and reference count. A getter
 * decodes a field from the last state message kept in a cache. A setter converts its value to the
 * message's integer form and sends a change message with the block index, the keyer index and a
 * mask bit for the field. Setters leave the cache alone, so a getter returns the old value until a
 * handler has stored a new state message. That handler also compares old and new fields and
 * notifies subscribers of the differences.
 */
#include "CVynSwitcherKeyParameters.h"

#include "CVynSwitcherKey.h"
#include "CVynSwitcherTransitionParameters.h"

using namespace vyn_video;

namespace {

// The offset counts from the start of the state message, as in the handlers' tables. Any nonzero
// byte reads as true.
template <size_t N, class T> HRESULT GetFlag(StateCache<N>& cache, size_t offset, T* out)
{
    if (!out)
        return kNull;
    *out = cache.U8(offset) != 0;
    return kOK;
}
// The scale is a double, so the division keeps its fraction: a raw 250 with scale 1000.0 gives
// 0.25. A null out returns kNull before the cache is read.
template <size_t N> HRESULT GetU16Scaled(StateCache<N>& cache, size_t offset, double scale, double* out)
{
    if (!out)
        return kNull;
    *out = cache.U16(offset) / scale;
    return kOK;
}
// Signed twin of GetU16Scaled, for fields that can go below zero. The raw bits 0xFE0C are -500
// here and give -0.5; read as unsigned they would be 65036 and give 65.036.
template <size_t N> HRESULT GetS16Scaled(StateCache<N>& cache, size_t offset, double scale, double* out)
{
    if (!out)
        return kNull;
    *out = cache.S16(offset) / scale;
    return kOK;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Forwarding to the keyer

template <class Iface> HRESULT CVynKeyObjectBase<Iface>::QueryInterface(REFIID iid, LPVOID* out)
{
    // Asking any parameter object for an interface is asking the keyer, so a client can move from
    // one set of parameters to another and back, as COM identity requires.
    return mKey->QueryInterface(iid, out);
}
template <class Iface> ULONG CVynKeyObjectBase<Iface>::AddRef() { return mKey->AddRef(); }
// If this drops the keyer's last reference, the parameter object may go with it. Nothing here may
// touch a member after the call.
template <class Iface> ULONG CVynKeyObjectBase<Iface>::Release() { return mKey->Release(); }
template <class Iface> uint8_t CVynKeyObjectBase<Iface>::BlockIndex() const { return mKey->GetMixEffectBlockIndex(); }
// Narrowed to the one byte that the messages take, which keeps the low 8 bits.
template <class Iface> uint8_t CVynKeyObjectBase<Iface>::KeyIndex() const { return uint8_t(mKey->GetKeyIndex()); }

// The base's members are defined in this source file, so other files can link only against the
// instantiations listed here. A new parameter class on this base needs its own line, or its link
// fails.
template class CVynKeyObjectBase<IVynSwitcherKeyLumaParameters>;
template class CVynKeyObjectBase<IVynSwitcherKeyChromaParameters>;
template class CVynKeyObjectBase<IVynSwitcherKeyAdvancedChromaParameters>;
template class CVynKeyObjectBase<IVynSwitcherKeyPatternParameters>;
template class CVynKeyObjectBase<IVynSwitcherKeyDVEParameters>;
template class CVynKeyObjectBase<IVynSwitcherKeyFlyParameters>;

// ---------------------------------------------------------------------------------------------
// Luma ("KeLm" / "CKLm")

template <class Fill> HRESULT CVynSwitcherKeyLumaParameters::Send(uint8_t mask, Fill&& fill)
{
    // The indexes go in first and fill then adds the setting. The mask must name exactly the field
    // that fill writes, since it is what tells that field from the untouched ones. The lambda
    // captures by reference, so it has to run before Send returns.
    return SendMessage<TyvAtomChangeKeyLumaParameters>(mRoot, [&](TyvAtomChangeKeyLumaParameters* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        fill(a);
    }, mask);
}

// Offset 10 appears again in the handler's table. The two must stay equal, or subscribers would be
// told about a different byte from the one read here.
HRESULT CVynSwitcherKeyLumaParameters::GetPreMultiplied(bool* v) { return GetFlag(mCache, 10, v); }
HRESULT CVynSwitcherKeyLumaParameters::SetPreMultiplied(bool v)
{
    return Send(0x01, [v](auto* a) { a->Set_pre_multiplied(v ? 1 : 0); });
}
HRESULT CVynSwitcherKeyLumaParameters::GetClip(double* v) { return GetU16Scaled(mCache, 12, 1000.0, v); }
HRESULT CVynSwitcherKeyLumaParameters::SetClip(double v)
{
    int32_t n;
    // The limits are in thousandths, after scaling: 0.25 becomes 250, and 1.7 becomes 1700 and is
    // cut to 1000 without an error. kInvalid is for a value that ScaleClamped refuses, and then
    // nothing is sent.
    if (!ScaleClamped(v, 1000.0, 0, 1000, n))
        return kInvalid;
    return Send(0x02, [n](auto* a) { a->Set_clip(uint16_t(n)); });
}
HRESULT CVynSwitcherKeyLumaParameters::GetGain(double* v) { return GetU16Scaled(mCache, 14, 1000.0, v); }
HRESULT CVynSwitcherKeyLumaParameters::SetGain(double v)
{
    int32_t n;
    if (!ScaleClamped(v, 1000.0, 0, 1000, n))
        return kInvalid;
    return Send(0x04, [n](auto* a) { a->Set_gain(uint16_t(n)); });
}
HRESULT CVynSwitcherKeyLumaParameters::GetInverse(bool* v) { return GetFlag(mCache, 16, v); }
HRESULT CVynSwitcherKeyLumaParameters::SetInverse(bool v)
{
    return Send(0x08, [v](auto* a) { a->Set_invert(v ? 1 : 0); });
}

void CVynSwitcherKeyLumaParameters::HandleAtomKeyLumaParameters(const void* atom)
{
    // An entry holds a field's offset, its width in bytes and the event to raise when it changes.
    // Byte 11 is not listed, so a change there raises nothing.
    static const Watched w[] = {
        {10, 1, VynFourCC("pmlC")}, {12, 2, VynFourCC("clpC")}, {14, 2, VynFourCC("gneC")}, {16, 1, VynFourCC("invC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}

// ---------------------------------------------------------------------------------------------
// Chroma ("KeCk" / "CKCk")

template <class Fill> HRESULT CVynSwitcherKeyChromaParameters::Send(uint8_t mask, Fill&& fill)
{
    return SendMessage<TyvAtomChangeKeyChromaParameters>(mRoot, [&](TyvAtomChangeKeyChromaParameters* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        fill(a);
    }, mask);
}
// Shared by gain, Y suppress and lift, which have the same 0 to 1 range and unit. The caller pairs
// the mask with the setter: 0.5 with mask 0x02 and Set_gain sends a gain of 500.
HRESULT CVynSwitcherKeyChromaParameters::SendThousandths(uint8_t mask,
                                                         void (TyvAtomChangeKeyChromaParameters::*set)(uint16_t),
                                                         double v)
{
    int32_t n;
    if (!ScaleClamped(v, 1000.0, 0, 1000, n))
        return kInvalid;
    // n is within 0 to 1000 by now, so the cast to 16 bits loses nothing.
    return Send(mask, [n, set](TyvAtomChangeKeyChromaParameters* a) { (a->*set)(uint16_t(n)); });
}

// Hue is kept in tenths of a degree, unlike the thousandths of the other levels: a raw 1205 reads
// as 120.5.
HRESULT CVynSwitcherKeyChromaParameters::GetHue(double* v) { return GetU16Scaled(mCache, 10, 10.0, v); }
HRESULT CVynSwitcherKeyChromaParameters::SetHue(double v)
{
    uint16_t tenths;
    // Hue has its own conversion because its unit differs from that of SendThousandths. An angle
    // it refuses ends in kInvalid with no message sent.
    if (!VynAngleToTenths(v, tenths))
        return kInvalid;
    return Send(0x01, [tenths](auto* a) { a->Set_hue(tenths); });
}
HRESULT CVynSwitcherKeyChromaParameters::GetGain(double* v) { return GetU16Scaled(mCache, 12, 1000.0, v); }
HRESULT CVynSwitcherKeyChromaParameters::SetGain(double v)
{
    return SendThousandths(0x02, &TyvAtomChangeKeyChromaParameters::Set_gain, v);
}
HRESULT CVynSwitcherKeyChromaParameters::GetYSuppress(double* v) { return GetU16Scaled(mCache, 14, 1000.0, v); }
HRESULT CVynSwitcherKeyChromaParameters::SetYSuppress(double v)
{
    return SendThousandths(0x04, &TyvAtomChangeKeyChromaParameters::Set_y_suppress, v);
}
HRESULT CVynSwitcherKeyChromaParameters::GetLift(double* v) { return GetU16Scaled(mCache, 16, 1000.0, v); }
HRESULT CVynSwitcherKeyChromaParameters::SetLift(double v)
{
    return SendThousandths(0x08, &TyvAtomChangeKeyChromaParameters::Set_lift, v);
}
HRESULT CVynSwitcherKeyChromaParameters::GetNarrow(bool* v) { return GetFlag(mCache, 18, v); }
HRESULT CVynSwitcherKeyChromaParameters::SetNarrow(bool v)
{
    return Send(0x10, [v](auto* a) { a->Set_narrow(v ? 1 : 0); });
}

void CVynSwitcherKeyChromaParameters::HandleAtomKeyChromaParameters(const void* atom)
{
    // The last entry is one byte wide because narrow is a flag; a width of 2 would also react to
    // its neighbour. Event codes repeat between tables, such as gneC for luma and chroma gain, so
    // a code has meaning only together with the callback interface that it arrives on.
    static const Watched w[] = {{10, 2, VynFourCC("hueC")},
                                {12, 2, VynFourCC("gneC")},
                                {14, 2, VynFourCC("yspC")},
                                {16, 2, VynFourCC("lftC")},
                                {18, 1, VynFourCC("nrwC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}

// ---------------------------------------------------------------------------------------------
// Advanced chroma ("KACk" / "CACK", "KACC" / "CACC", "RACK")

HRESULT CVynSwitcherKeyAdvancedChromaParameters::SendParameter(uint16_t mask, size_t stateOffset, double v, int32_t lo,
                                                               int32_t hi)
{
    int32_t n;
    // lo and hi are already in thousandths, so -1000 to 1000 stands for -1.0 to 1.0.
    if (!ScaleClamped(v, 1000.0, lo, hi, n))
        return kInvalid;
    return SendMessage<TyvAtomChangeKeyAdvancedChromaParameters>(
        mRoot,
        [&](TyvAtomChangeKeyAdvancedChromaParameters* a) {
            a->Set_me_index(BlockIndex());
            a->Set_key_index(KeyIndex());
            // A field lies two bytes further on in the change message than in the state message,
            // so one offset serves both directions: state offset 10 is written at 12, and 30 at
            // 32. Going through int16_t keeps negative values in two's complement: -1000 is stored
            // as 0xFC18.
            TyvStore<uint16_t>(a->Bytes() + stateOffset + 2, uint16_t(int16_t(n)));
        },
        mask);
}

// The cursor and sampled colour have their own message, with an 8-bit mask, and their own cache. A
// mask from the parameter list above must not be used here.
template <class Fill> HRESULT CVynSwitcherKeyAdvancedChromaParameters::SendCursor(uint8_t mask, Fill&& fill)
{
    return SendMessage<TyvAtomChangeKeyAdvancedChromaCursor>(mRoot, [&](TyvAtomChangeKeyAdvancedChromaCursor* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        fill(a);
    }, mask);
}

// The selection goes out unchanged and without a mask. The cached values stay as they are until
// the device's new state is handled.
HRESULT CVynSwitcherKeyAdvancedChromaParameters::Reset(uint16_t what)
{
    return SendMessage<TyvAtomResetKeyAdvancedChroma>(mRoot, [&](TyvAtomResetKeyAdvancedChroma* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        a->Set_reset(what);
    });
}

// Makes one getter and one setter from a single offset, so the two cannot drift apart. The last
// argument picks the signed or unsigned read, and must suit a range that goes below zero.
#define VYN_ADV_PARAM(Name, offset, mask, lo, hi, getter)                                                           \
    HRESULT CVynSwitcherKeyAdvancedChromaParameters::Get##Name(double* v)                                           \
    {                                                                                                                \
        return getter(mParameters, offset, 1000.0, v);                                                              \
    }                                                                                                                \
    HRESULT CVynSwitcherKeyAdvancedChromaParameters::Set##Name(double v)                                            \
    {                                                                                                                \
        return SendParameter(mask, offset, v, lo, hi);                                                              \
    }
// The mask bit follows from the offset as 1 << ((offset - 10) / 2): Red at 26 gives 1 << 8, or
// 0x0100. Eleven parameters need more than 8 bits, hence the 16-bit mask. Saturation runs to 2000,
// that is 2.0, and as that fits a signed 16-bit field the signed read returns it unchanged.
VYN_ADV_PARAM(ForegroundLevel, 10, 0x0001, 0, 1000, GetU16Scaled)
VYN_ADV_PARAM(BackgroundLevel, 12, 0x0002, 0, 1000, GetU16Scaled)
VYN_ADV_PARAM(KeyEdge, 14, 0x0004, 0, 1000, GetU16Scaled)
VYN_ADV_PARAM(SpillSuppress, 16, 0x0008, 0, 1000, GetU16Scaled)
VYN_ADV_PARAM(FlareSuppress, 18, 0x0010, 0, 1000, GetU16Scaled)
VYN_ADV_PARAM(Brightness, 20, 0x0020, -1000, 1000, GetS16Scaled)
VYN_ADV_PARAM(Contrast, 22, 0x0040, -1000, 1000, GetS16Scaled)
VYN_ADV_PARAM(Saturation, 24, 0x0080, 0, 2000, GetS16Scaled)
VYN_ADV_PARAM(Red, 26, 0x0100, -1000, 1000, GetS16Scaled)
VYN_ADV_PARAM(Green, 28, 0x0200, -1000, 1000, GetS16Scaled)
VYN_ADV_PARAM(Blue, 30, 0x0400, -1000, 1000, GetS16Scaled)
#undef VYN_ADV_PARAM

HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetSamplingModeEnabled(bool* v) { return GetFlag(mCursor, 10, v); }
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetSamplingModeEnabled(bool v)
{
    return SendCursor(0x01, [v](auto* a) { a->Set_sampling_mode(v ? 1 : 0); });
}
HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetPreviewEnabled(bool* v) { return GetFlag(mCursor, 11, v); }
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetPreviewEnabled(bool v)
{
    return SendCursor(0x02, [v](auto* a) { a->Set_preview(v ? 1 : 0); });
}
HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetCursorXPosition(double* v) { return GetS16Scaled(mCursor, 12, 1000.0, v); }
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetCursorXPosition(double v)
{
    // NaN has no integer value, so it is turned away before the conversion. No narrower range is
    // applied to a position here, as is done for the size; 0.5 is sent as 500 and -0.5 as -500.
    if (VynIsNaN(v))
        return kInvalid;
    int16_t n = RoundDoubleToInt16(v * 1000.0);
    return SendCursor(0x04, [n](auto* a) { a->Set_cursor_x(n); });
}
HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetCursorYPosition(double* v) { return GetS16Scaled(mCursor, 14, 1000.0, v); }
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetCursorYPosition(double v)
{
    if (VynIsNaN(v))
        return kInvalid;
    int16_t n = RoundDoubleToInt16(v * 1000.0);
    return SendCursor(0x08, [n](auto* a) { a->Set_cursor_y(n); });
}
// Size is in ten-thousandths while the positions are in thousandths: a raw 2500 is 0.25 here but
// would be 2.5 as a position.
HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetCursorSize(double* v) { return GetU16Scaled(mCursor, 16, 10000.0, v); }
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetCursorSize(double v)
{
    // Clamped to the field's range like the sampled colour.
    int32_t n;
    if (!ScaleClamped(v, 10000.0, 0, 10000, n))
        return kInvalid;
    return SendCursor(0x10, [n](auto* a) { a->Set_cursor_size(uint16_t(n)); });
}
HRESULT CVynSwitcherKeyAdvancedChromaParameters::GetSampledColor(double* y, double* cb, double* cr)
{
    // All three pointers are checked before any is written, so a kNull result leaves the caller's
    // variables untouched.
    if (!y || !cb || !cr)
        return kNull;
    // The three parts are taken in one Read so that they belong to the same message. Three
    // separate reads could mix the colours of two samples.
    mCursor.Read([&](const uint8_t* p) {
        *y = Get16(p, 18) / 10000.0;
        *cb = Get16(p, 20) / 10000.0;
        *cr = Get16(p, 22) / 10000.0;
        return 0;
    });
    return kOK;
}
HRESULT CVynSwitcherKeyAdvancedChromaParameters::SetSampledColor(double y, double cb, double cr)
{
    int32_t ny, ncb, ncr;
    // All parts are converted before anything is sent, so one refused part stops the whole colour
    // and no half-changed sample goes out.
    if (!ScaleClamped(y, 10000.0, 0, 10000, ny) || !ScaleClamped(cb, 10000.0, 0, 10000, ncb) ||
        !ScaleClamped(cr, 10000.0, 0, 10000, ncr))
        return kInvalid;
    // 0xE0 is the three bits 0x20, 0x40 and 0x80 together, which marks all three parts as changed
    // in one message.
    return SendCursor(0xE0, [&](auto* a) {
        a->Set_sampled_y(uint16_t(ny));
        a->Set_sampled_cb(uint16_t(ncb));
        a->Set_sampled_cr(uint16_t(ncr));
    });
}

void CVynSwitcherKeyAdvancedChromaParameters::HandleAtomKeyAdvancedChromaParameters(const void* atom)
{
    // Offsets run from 10 to 30 in steps of two and must match the VYN_ADV_PARAM list. A parameter
    // added there without an entry here could be read and set, but its changes would go
    // unannounced.
    static const Watched w[] = {{10, 2, VynFourCC("cflC")}, {12, 2, VynFourCC("cblC")}, {14, 2, VynFourCC("ckeC")},
                                {16, 2, VynFourCC("cssC")}, {18, 2, VynFourCC("cfsC")}, {20, 2, VynFourCC("cfiC")},
                                {22, 2, VynFourCC("cfcC")}, {24, 2, VynFourCC("cfaC")}, {26, 2, VynFourCC("cfrC")},
                                {28, 2, VynFourCC("cfgC")}, {30, 2, VynFourCC("cfbC")}};
    StoreAndNotify(mParameters, atom, mSubscribers, w);
}

void CVynSwitcherKeyAdvancedChromaParameters::HandleAtomKeyAdvancedChromaCursor(const void* atom)
{
    // The sampled colour is left out of this table because its three fields share one event,
    // handled after the loop.
    static const Watched w[] = {{10, 1, VynFourCC("ccoC")},
                                {11, 1, VynFourCC("cpoC")},
                                {12, 2, VynFourCC("cpxC")},
                                {14, 2, VynFourCC("cpyC")},
                                {16, 2, VynFourCC("ccsC")}};
    // Receives the previous message from Store. Its 24 bytes end exactly with the sampled colour,
    // which occupies 18 to 23.
    uint8_t old[24];
    // Storing comes before notifying, so a subscriber that calls a getter from its callback reads
    // the new value.
    mCursor.Store(atom, old);
    // Points into the caller's message, which must hold at least 24 bytes and stay valid until the
    // last comparison.
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    for (const Watched& f : w)
        if (FieldValue(old, f) != FieldValue(now, f))
            NotifyEvent(mSubscribers, f.event);
    // Compares the three 16-bit colour parts at once, so a new sample raises a single event even
    // when all of them differ.
    if (std::memcmp(old + 18, now + 18, 6) != 0)
        NotifyEvent(mSubscribers, VynFourCC("cscC"));
}

// ---------------------------------------------------------------------------------------------
// Pattern ("KePt" / "CKPt")

template <class Fill> HRESULT CVynSwitcherKeyPatternParameters::Send(uint8_t mask, Fill&& fill)
{
    return SendMessage<TyvAtomChangeKeyPatternParameters>(mRoot, [&](TyvAtomChangeKeyPatternParameters* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        fill(a);
    }, mask);
}
// Common path for size, symmetry, softness and both offsets, which share the range 0 to 1 in
// ten-thousandths.
HRESULT CVynSwitcherKeyPatternParameters::SendLevel(uint8_t mask,
                                                    void (TyvAtomChangeKeyPatternParameters::*set)(uint16_t), double v)
{
    int32_t n;
    // ClampScaled takes its limits before scaling, in the caller's units, whereas ScaleClamped
    // takes them after it. Here 0.5 becomes 5000 and 1.2 is limited to 1.0, giving 10000. Mixing
    // up the two argument orders would still compile.
    if (!ClampScaled(v, 0.0, 1.0, 10000.0, n))
        return kInvalid;
    return Send(mask, [n, set](TyvAtomChangeKeyPatternParameters* a) { (a->*set)(uint16_t(n)); });
}

HRESULT CVynSwitcherKeyPatternParameters::GetPattern(uint32_t* v)
{
    if (!v)
        return kNull;
    // Pattern numbers differ between the interface and the message, and the wipe transition's
    // mapping is used for both directions. A cached number that the mapping does not know gives
    // kFail.
    return CVynSwitcherTransitionWipeParameters::ConvertPatternFromProtocol(
               mCache.Get(&TyvAtomKeyPatternParameters::Get_pattern), v)
               ? kOK
               : kFail;
}
HRESULT CVynSwitcherKeyPatternParameters::SetPattern(uint32_t v)
{
    uint8_t n = 0;
    // A pattern without a protocol number is refused here, before any message is built.
    if (!CVynSwitcherTransitionWipeParameters::ConvertPatternToProtocol(v, &n))
        return kInvalid;
    return Send(0x01, [n](auto* a) { a->Set_pattern(n); });
}
HRESULT CVynSwitcherKeyPatternParameters::GetSize(double* v) { return GetU16Scaled(mCache, 12, 10000.0, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetSize(double v)
{
    return SendLevel(0x02, &TyvAtomChangeKeyPatternParameters::Set_size, v);
}
HRESULT CVynSwitcherKeyPatternParameters::GetSymmetry(double* v) { return GetU16Scaled(mCache, 14, 10000.0, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetSymmetry(double v)
{
    return SendLevel(0x04, &TyvAtomChangeKeyPatternParameters::Set_symmetry, v);
}
HRESULT CVynSwitcherKeyPatternParameters::GetSoftness(double* v) { return GetU16Scaled(mCache, 16, 10000.0, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetSoftness(double v)
{
    return SendLevel(0x08, &TyvAtomChangeKeyPatternParameters::Set_softness, v);
}
// Read as unsigned, like the size: the offset runs from 0 to 1 and has no negative side.
HRESULT CVynSwitcherKeyPatternParameters::GetHorizontalOffset(double* v) { return GetU16Scaled(mCache, 18, 10000.0, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetHorizontalOffset(double v)
{
    return SendLevel(0x10, &TyvAtomChangeKeyPatternParameters::Set_offset_x, v);
}
HRESULT CVynSwitcherKeyPatternParameters::GetVerticalOffset(double* v) { return GetU16Scaled(mCache, 20, 10000.0, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetVerticalOffset(double v)
{
    return SendLevel(0x20, &TyvAtomChangeKeyPatternParameters::Set_offset_y, v);
}
HRESULT CVynSwitcherKeyPatternParameters::GetInverse(bool* v) { return GetFlag(mCache, 22, v); }
HRESULT CVynSwitcherKeyPatternParameters::SetInverse(bool v)
{
    return Send(0x40, [v](auto* a) { a->Set_invert(v ? 1 : 0); });
}

void CVynSwitcherKeyPatternParameters::HandleAtomKeyPatternParameters(const void* atom)
{
    // Size to vertical offset are 16-bit fields from 12 to 20; the pattern at 10 and the inverse
    // flag at 22 are single bytes. The order matches the mask bits 0x01 to 0x40 used by the
    // setters.
    static const Watched w[] = {{10, 1, VynFourCC("patC")}, {12, 2, VynFourCC("szeC")}, {14, 2, VynFourCC("symC")},
                                {16, 2, VynFourCC("sftC")}, {18, 2, VynFourCC("hzoC")}, {20, 2, VynFourCC("vtoC")},
                                {22, 1, VynFourCC("invC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}
