/*
 * Implements the DVE, fly and fly key frame parts of a keyer, converting between the doubles of
 * the interface and the scaled integers of the messages. Setters check and scale a value, then
 * send a change message whose mask names the field that counts; getters divide the cached integer
 * by the same scale. The DVE and fly parts share one state message and one change message but keep
 * separate caches and notify separate fields. The fly part owns two key frames, passes key frame
 * messages to both, and supplies them with the block index, keyer index, reference counting and
 * scaling and rotation capabilities.
 */
#include "CVynSwitcherKeyDVE.h"

#include "CVynSwitcherKey.h"
#include "VynCommon.h"

#include <stdexcept>

using namespace vyn_video;

namespace {
// Each key frame code is a single bit, so IsAtKeyFrames can combine them. The ten infinity
// positions occupy the bits between these, 2 to 1024.
constexpr uint32_t kKeyFrameFull = 1;
constexpr uint32_t kKeyFrameA = 2048;
constexpr uint32_t kKeyFrameB = 4096;

Coord CoordOf(VynVideoRoot* root)
{
    // A null root yields a null row instead of a call through a null pointer.
    return Coord([root]() -> const VideoModeRow* { return root ? root->GetVideoModeInfo() : nullptr; });
}

// The infinity position of a one-bit key frame code 2..1024, or -1.
int InfinityPosition(uint32_t code)
{
    // Compares against 2 shifted by 0 to 9: code 16 is 2 << 3 and gives 3. Zero, combined bits and
    // the codes of Full, A and B match nothing.
    for (int p = 0; p <= 9; ++p)
        if (code == (2u << p))
            return p;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DVE parameters ("KeDV" / "CKDV")

template <class V>
HRESULT CVynSwitcherKeyDVEParameters::SendField(uint32_t mask, void (Change::*set)(V), NoDeduce<V> value)
{
    // V is deduced from the setter alone; NoDeduce lets callers pass a plain literal or another
    // integer type, which then converts to the field's type.
    return SendMessage<Change>(
        mRoot,
        [&](Change* a) {
            a->Set_me_index(BlockIndex());
            a->Set_key_index(KeyIndex());
            (a->*set)(value);
        },
        mask);
}

// Scales a limited value to the integer the message carries, for example 0.5 with scale 100 to 50.
// The getter must use the same scale, which is why the macro below takes it once for both.
template <class V>
HRESULT CVynSwitcherKeyDVEParameters::SendScaled(uint32_t mask, void (Change::*set)(V), double v, double lo, double hi,
                                                 double scale)
{
    int32_t n;
    // A value ClampScaled turns down is reported as kInvalid and nothing is sent.
    if (!ClampScaled(v, lo, hi, scale, n))
        return kInvalid;
    return SendField(mask, set, V(n));
}

// Angles travel in tenths of a degree, so the matching getters divide by 10: 1800 reads as 180.0.
HRESULT CVynSwitcherKeyDVEParameters::SendAngle(uint32_t mask, void (Change::*set)(uint16_t), double v)
{
    uint16_t tenths;
    if (!VynAngleToTenths(v, tenths))
        return kInvalid;
    return SendField(mask, set, tenths);
}

// Expects a value that is already clamped and not NaN. The result is unsigned, because DVE mask
// edges start at 0; 4.5 goes out as 4500.
HRESULT CVynSwitcherKeyDVEParameters::SendMask(uint32_t mask, void (Change::*set)(uint16_t), double clamped)
{
    return SendField(mask, set, uint16_t(RoundDoubleToInt(clamped * 1000.0)));
}

// The getter's return type sets R, and dividing by a double avoids integer division: a cached 75
// with scale 100 gives 0.75.
template <class R> HRESULT CVynSwitcherKeyDVEParameters::GetScaled(R (State::*get)() const, double scale, double* v)
{
    if (!v)
        return kNull;
    *v = mCache.Get(get) / scale;
    return kOK;
}

// Makes the getter and setter of a boolean from one line, so both name the same field. Any nonzero
// cached byte reads as true, while the setter sends exactly 1 or 0.
#define VYN_DVE_FLAG(Name, mask, field)                                                                                \
    HRESULT CVynSwitcherKeyDVEParameters::Get##Name(bool* v)                                                           \
    {                                                                                                                  \
        if (!v)                                                                                                        \
            return kNull;                                                                                              \
        *v = mCache.Get(&State::Get_##field) != 0;                                                                     \
        return kOK;                                                                                                    \
    }                                                                                                                  \
    HRESULT CVynSwitcherKeyDVEParameters::Set##Name(bool v) { return SendField(mask, &Change::Set_##field, v ? 1 : 0); }
// The second argument is the field's bit in the change mask. Bits must stay distinct across the
// DVE and fly setters, since both send the same message.
VYN_DVE_FLAG(Shadow, 0x40, shadow)
VYN_DVE_FLAG(BorderEnabled, 0x20, border_enabled)
VYN_DVE_FLAG(Masked, 0x100000, mask_enabled)
#undef VYN_DVE_FLAG

#define VYN_DVE_SCALED(Name, mask, lo, hi, scale, field)                                                               \
    HRESULT CVynSwitcherKeyDVEParameters::Get##Name(double* v) { return GetScaled(&State::Get_##field, scale, v); }    \
    HRESULT CVynSwitcherKeyDVEParameters::Set##Name(double v)                                                          \
    {                                                                                                                  \
        return SendScaled(mask, &Change::Set_##field, v, lo, hi, scale);                                               \
    }
VYN_DVE_SCALED(LightSourceAltitude, 0x80000, 0.1, 1.0, 100.0, light_source_altitude)
VYN_DVE_SCALED(BorderSoftnessIn, 0x800, 0.0, 1.0, 100.0, border_inner_softness)
VYN_DVE_SCALED(BorderSoftnessOut, 0x400, 0.0, 1.0, 100.0, border_outer_softness)
VYN_DVE_SCALED(BorderBevelSoftness, 0x1000, 0.0, 1.0, 100.0, border_bevel_softness)
VYN_DVE_SCALED(BorderBevelPosition, 0x2000, 0.0, 1.0, 100.0, border_bevel_position)
VYN_DVE_SCALED(BorderOpacity, 0x4000, 0.0, 1.0, 100.0, border_opacity)
VYN_DVE_SCALED(BorderSaturation, 0x10000, 0.0, 1.0, 1000.0, border_saturation)
VYN_DVE_SCALED(BorderLuma, 0x20000, 0.0, 1.0, 1000.0, border_luma)
#undef VYN_DVE_SCALED

HRESULT CVynSwitcherKeyDVEParameters::GetLightSourceDirection(double* v)
{
    return GetScaled(&State::Get_light_source_direction, 10.0, v);
}
HRESULT CVynSwitcherKeyDVEParameters::SetLightSourceDirection(double v)
{
    // Goes through the angle conversion, not SendScaled, so no limits are given here.
    return SendAngle(0x40000, &Change::Set_light_source_direction, v);
}
HRESULT CVynSwitcherKeyDVEParameters::GetBorderHue(double* v) { return GetScaled(&State::Get_border_hue, 10.0, v); }
HRESULT CVynSwitcherKeyDVEParameters::SetBorderHue(double v) { return SendAngle(0x8000, &Change::Set_border_hue, v); }

HRESULT CVynSwitcherKeyDVEParameters::GetBorderBevel(uint32_t* v)
{
    if (!v)
        return kNull;
    // The converter writes *v itself and reports whether it knew the cached number; if not, the
    // caller gets the standard E_UNEXPECTED code.
    return BorderBevel_TyvToApi(mCache.Get(&State::Get_border_bevel), *v) ? kOK : static_cast<HRESULT>(0x8000FFFF);
}
HRESULT CVynSwitcherKeyDVEParameters::SetBorderBevel(uint32_t v)
{
    uint8_t n;
    // Only a bevel with a message number is sent; n is not used when the conversion fails.
    if (!BorderBevel_ApiToTyv(v, n))
        return kInvalid;
    return SendField(0x80, &Change::Set_border_bevel, n);
}

HRESULT CVynSwitcherKeyDVEParameters::GetBorderWidthIn(double* v)
{
    return GetScaled(&State::Get_border_inner_width, 100.0, v);
}
HRESULT CVynSwitcherKeyDVEParameters::SetBorderWidthIn(double v)
{
    // Has to come before the clamp and the conversion, because turning NaN into an integer gives
    // no usable width.
    if (VynIsNaN(v))
        return kInvalid;
    // The width limit comes from Coord and the root's video mode, so it is worked out on each
    // call. Widths travel in hundredths: 2.5 becomes 250.
    return SendField(0x200, &Change::Set_border_inner_width,
                     uint32_t(RoundDoubleToInt(CoordOf(mRoot).clampBorderWidth(v) * 100.0)));
}
HRESULT CVynSwitcherKeyDVEParameters::GetBorderWidthOut(double* v)
{
    return GetScaled(&State::Get_border_outer_width, 100.0, v);
}
HRESULT CVynSwitcherKeyDVEParameters::SetBorderWidthOut(double v)
{
    if (VynIsNaN(v))
        return kInvalid;
    return SendField(0x100, &Change::Set_border_outer_width,
                     uint32_t(RoundDoubleToInt(CoordOf(mRoot).clampBorderWidth(v) * 100.0)));
}

HRESULT CVynSwitcherKeyDVEParameters::GetMaskTop(double* v) { return GetScaled(&State::Get_mask_top, 1000.0, v); }
// The four edge setters differ in mask bit and axis: top and bottom use the vertical DVE limit,
// left and right the horizontal one.
HRESULT CVynSwitcherKeyDVEParameters::SetMaskTop(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x200000, &Change::Set_mask_top, CoordOf(mRoot).clampDVEMaskV(v));
}
HRESULT CVynSwitcherKeyDVEParameters::GetMaskBottom(double* v) { return GetScaled(&State::Get_mask_bottom, 1000.0, v); }
HRESULT CVynSwitcherKeyDVEParameters::SetMaskBottom(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x400000, &Change::Set_mask_bottom, CoordOf(mRoot).clampDVEMaskV(v));
}
HRESULT CVynSwitcherKeyDVEParameters::GetMaskLeft(double* v) { return GetScaled(&State::Get_mask_left, 1000.0, v); }
HRESULT CVynSwitcherKeyDVEParameters::SetMaskLeft(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x800000, &Change::Set_mask_left, CoordOf(mRoot).clampDVEMaskH(v));
}
HRESULT CVynSwitcherKeyDVEParameters::GetMaskRight(double* v) { return GetScaled(&State::Get_mask_right, 1000.0, v); }
HRESULT CVynSwitcherKeyDVEParameters::SetMaskRight(double v)
{
    return VynIsNaN(v) ? kInvalid : SendMask(0x1000000, &Change::Set_mask_right, CoordOf(mRoot).clampDVEMaskH(v));
}
// The edges are left unset in the message, and the mask 0x1E00000 is the sum of the four edge bits
// 0x200000, 0x400000, 0x800000 and 0x1000000. The mask enabled bit, 0x100000, is not included, so
// that flag is not selected. The keyer's own ResetMask differs: it sends the outer limits.
HRESULT CVynSwitcherKeyDVEParameters::ResetMask()
{
    // All four edges at the lower DVE mask limit, 0.
    return SendMessage<TyvAtomChangeKeyDVEAndFlyParameters>(
        mRoot,
        [&](TyvAtomChangeKeyDVEAndFlyParameters* a) {
            a->Set_me_index(BlockIndex());
            a->Set_key_index(KeyIndex());
        },
        0x1E00000u);
}

void CVynSwitcherKeyDVEParameters::HandleAtomKeyDVEAndFlyParameters(const void* atom)
{
    // Offsets lie in the 68-byte KeDV message. The size, position, rotation and rate fields of the
    // same message are missing because the fly part watches them.
    static const Watched w[] = {
        {32, 1, VynFourCC("benC")}, {33, 1, VynFourCC("shdC")}, {34, 1, VynFourCC("bbvC")}, {38, 2, VynFourCC("bwiC")},
        {36, 2, VynFourCC("bwoC")}, {41, 1, VynFourCC("bsiC")}, {40, 1, VynFourCC("bsoC")}, {42, 1, VynFourCC("bbsC")},
        {43, 1, VynFourCC("bbpC")}, {44, 1, VynFourCC("bopC")}, {46, 2, VynFourCC("bhuC")}, {48, 2, VynFourCC("bstC")},
        {50, 2, VynFourCC("blmC")}, {52, 2, VynFourCC("ltdC")}, {54, 1, VynFourCC("ltaC")}, {55, 1, VynFourCC("mskC")},
        {56, 2, VynFourCC("mtpC")}, {58, 2, VynFourCC("mbtC")}, {60, 2, VynFourCC("mlfC")}, {62, 2, VynFourCC("mrtC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}

// ---------------------------------------------------------------------------------------------
// Fly key frames ("KKFP" / "CKFP")

CVynSwitcherKeyFlyKeyFrameParameters::CVynSwitcherKeyFlyKeyFrameParameters(CVynSwitcherKeyFlyParameters* fly,
                                                                           VynVideoRoot* root, uint8_t number)
    : mFly(fly), mRoot(root), mNumber(number)
{
    // The pointer is used unchecked everywhere below, including for reference counting, so null is
    // refused at once.
    if (!fly)
        throw std::invalid_argument("key frame without fly parameters");
}

HRESULT CVynSwitcherKeyFlyKeyFrameParameters::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // The older interface versions are served by the adapters of the compatibility layer.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherKeyFlyKeyFrameParameters)) {
        *out = static_cast<IVynSwitcherKeyFlyKeyFrameParameters*>(this);
        // Counts on the fly object through the forwarding AddRef below.
        AddRef();
        return kOK;
    }
    // Asked only after the current interface did not match. The reference goes through the
    // adapter's own AddRef.
    if (IUnknown* adapter = mCompat.Find(iid)) {
        adapter->AddRef();
        *out = adapter;
        return kOK;
    }
    *out = nullptr;
    return kNoInterface;
}
// A key frame has no count of its own. It is a part of the fly object, so whoever holds a key
// frame must hold its owner.
ULONG CVynSwitcherKeyFlyKeyFrameParameters::AddRef() { return mFly->AddRef(); }
ULONG CVynSwitcherKeyFlyKeyFrameParameters::Release() { return mFly->Release(); }

template <class V>
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SendField(uint32_t mask, void (Change::*set)(V), NoDeduce<V> value)
{
    // Same pattern as the DVE part, but the address has three parts: block, keyer and key frame
    // number. The first two come from the fly object on each send.
    return SendMessage<Change>(
        mRoot,
        [&](Change* a) {
            a->Set_me_index(mFly->GetBlockIndex());
            a->Set_key_index(mFly->GetKeyerIndex());
            // 1 for key frame A and 2 for B, as given by the fly constructor.
            a->Set_key_frame(mNumber);
            (a->*set)(value);
        },
        mask);
}

template <class V>
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SendScaled(uint32_t mask, void (Change::*set)(V), double v, double lo,
                                                         double hi, double scale)
{
    int32_t n;
    // Nothing is sent when the value is turned down, so n is read only after success.
    if (!ClampScaled(v, lo, hi, scale, n))
        return kInvalid;
    return SendField(mask, set, V(n));
}

HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SendAngle(uint32_t mask, void (Change::*set)(uint16_t), double v)
{
    uint16_t tenths;
    // Uses the same conversion as the DVE angles, so hue and light direction behave alike in both
    // places.
    if (!VynAngleToTenths(v, tenths))
        return kInvalid;
    return SendField(mask, set, tenths);
}

template <class R>
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetScaled(R (State::*get)() const, double scale, double* v)
{
    // Null is checked before the cache is touched. The key frame's mask edges do not come through
    // here, because they need a signed reading first.
    if (!v)
        return kNull;
    *v = mCache.Get(get) / scale;
    return kOK;
}

HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetSizeX(double* v) { return GetScaled(&State::Get_size_x, 1000.0, v); }
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetSizeX(double v)
{
    uint32_t n;
    // Sizes travel in thousandths, so 1.5 becomes 1500. ScaledSize decides whether the value is
    // usable; a false result sends nothing.
    return ScaledSize(v, 1000.0, n) ? SendField(0x01, &Change::Set_size_x, n) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetSizeY(double* v) { return GetScaled(&State::Get_size_y, 1000.0, v); }
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetSizeY(double v)
{
    uint32_t n;
    return ScaledSize(v, 1000.0, n) ? SendField(0x02, &Change::Set_size_y, n) : kInvalid;
}
// Scaling is a capability of the switcher's DVE, not of a key frame, so the fly object's answer
// serves both frames.
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetCanScaleUp(bool* v) { return mFly->GetCanScaleUp(v); }
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetPositionX(double* v)
{
    return GetScaled(&State::Get_position_x, 1000.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetPositionX(double v)
{
    int32_t n;
    // A position may be negative. The cast keeps the bit pattern, so -2.5 becomes -2500 and
    // travels as 0xFFFFF63C.
    return Scaled(v, 1000.0, n) ? SendField(0x04, &Change::Set_position_x, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetPositionY(double* v)
{
    return GetScaled(&State::Get_position_y, 1000.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetPositionY(double v)
{
    int32_t n;
    return Scaled(v, 1000.0, n) ? SendField(0x08, &Change::Set_position_y, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetRotation(double* v)
{
    if (!v)
        return kNull;
    // The key frame's lock, then the fly parameters' (inside GetCanRotate).
    *v = mCache.ReadAs<State>([this](const State* p) {
        // This runs while the cache is being read, and GetCanRotate then takes mCapsMutex. Code
        // that holds mCapsMutex must therefore not read a key frame cache, or the two orders could
        // deadlock.
        bool canRotate = false;
        mFly->GetCanRotate(&canRotate);
        // Without rotation support the getter succeeds with 0.0 whatever is cached, whereas the
        // setter fails.
        return canRotate ? p->Get_rotation() / 10.0 : 0.0;
    });
    return kOK;
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetRotation(double v)
{
    bool canRotate = false;
    // Tested before the value, so a switcher without rotation answers kFail even for a value that
    // would be invalid.
    mFly->GetCanRotate(&canRotate);
    if (!canRotate)
        return kFail;
    int32_t n;
    // Rotation is scaled as a signed number and does not pass through the angle conversion used
    // for hue: -90.0 becomes -900.
    return Scaled(v, 10.0, n) ? SendField(0x10, &Change::Set_rotation, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetCanRotate(bool* v) { return mFly->GetCanRotate(v); }

HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetBorderWidthOut(double* v)
{
    return GetScaled(&State::Get_border_outer_width, 100.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetBorderWidthOut(double v)
{
    if (VynIsNaN(v))
        return kInvalid;
    // Mask bits belong to the key frame message and differ from the DVE ones for the same
    // property: the outer width is 0x20 here and 0x100 there.
    return SendField(0x20, &Change::Set_border_outer_width,
                     uint32_t(RoundDoubleToInt(CoordOf(mRoot).clampBorderWidth(v) * 100.0)));
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetBorderWidthIn(double* v)
{
    return GetScaled(&State::Get_border_inner_width, 100.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetBorderWidthIn(double v)
{
    if (VynIsNaN(v))
        return kInvalid;
    return SendField(0x40, &Change::Set_border_inner_width,
                     uint32_t(RoundDoubleToInt(CoordOf(mRoot).clampBorderWidth(v) * 100.0)));
}

// Generates a getter and setter that share field and scale, like the DVE macro, but bound to the
// key frame's own messages.
#define VYN_KF_SCALED(Name, mask, lo, hi, scale, field)                                                                \
    HRESULT CVynSwitcherKeyFlyKeyFrameParameters::Get##Name(double* v)                                                 \
    {                                                                                                                  \
        return GetScaled(&State::Get_##field, scale, v);                                                               \
    }                                                                                                                  \
    HRESULT CVynSwitcherKeyFlyKeyFrameParameters::Set##Name(double v)                                                  \
    {                                                                                                                  \
        return SendScaled(mask, &Change::Set_##field, v, lo, hi, scale);                                               \
    }
// With scale 100 a step is 0.01, with scale 1000 it is 0.001. The altitude starts at 0.1 instead
// of 0, as in the DVE part.
VYN_KF_SCALED(BorderSoftnessOut, 0x80, 0.0, 1.0, 100.0, border_outer_softness)
VYN_KF_SCALED(BorderSoftnessIn, 0x100, 0.0, 1.0, 100.0, border_inner_softness)
VYN_KF_SCALED(BorderBevelSoftness, 0x200, 0.0, 1.0, 100.0, border_bevel_softness)
VYN_KF_SCALED(BorderBevelPosition, 0x400, 0.0, 1.0, 100.0, border_bevel_position)
VYN_KF_SCALED(BorderOpacity, 0x800, 0.0, 1.0, 100.0, border_opacity)
VYN_KF_SCALED(BorderSaturation, 0x2000, 0.0, 1.0, 1000.0, border_saturation)
VYN_KF_SCALED(BorderLuma, 0x4000, 0.0, 1.0, 1000.0, border_luma)
VYN_KF_SCALED(BorderLightSourceAltitude, 0x10000, 0.1, 1.0, 100.0, light_source_altitude)
#undef VYN_KF_SCALED

HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetBorderHue(double* v)
{
    return GetScaled(&State::Get_border_hue, 10.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetBorderHue(double v)
{
    // Hue is 0x1000 in this message; 0x8000, the DVE hue bit, means the light source direction
    // here.
    return SendAngle(0x1000, &Change::Set_border_hue, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::GetBorderLightSourceDirection(double* v)
{
    return GetScaled(&State::Get_light_source_direction, 10.0, v);
}
HRESULT CVynSwitcherKeyFlyKeyFrameParameters::SetBorderLightSourceDirection(double v)
{
    return SendAngle(0x8000, &Change::Set_light_source_direction, v);
}

// The mask edges take the upstream-key mask limits (-h..h, -w..w), so they read as signed.
#define VYN_KF_MASK(Name, mask, clamp, field)                                                                          \
    HRESULT CVynSwitcherKeyFlyKeyFrameParameters::Get##Name(double* v)                                                 \
    {                                                                                                                  \
        if (!v)                                                                                                        \
            return kNull;                                                                                              \
        *v = int16_t(mCache.Get(&State::Get_##field)) / 1000.0;                                                        \
        return kOK;                                                                                                    \
    }                                                                                                                  \
    HRESULT CVynSwitcherKeyFlyKeyFrameParameters::Set##Name(double v)                                                  \
    {                                                                                                                  \
        if (VynIsNaN(v))                                                                                               \
            return kInvalid;                                                                                           \
        int16_t n = int16_t(RoundDoubleToInt(CoordOf(mRoot).clamp(v) * 1000.0));                                       \
        return SendField(mask, &Change::Set_##field, uint16_t(n));                                                     \
    }
// The third argument names the Coord method, vertical for top and bottom, horizontal for left and
// right. An edge of -4.5 is scaled to -4500 and sent as the unsigned 61036; the getter casts 61036
// back to int16_t and returns -4.5.
VYN_KF_MASK(MaskTop, 0x20000, clampMaskV, mask_top)
VYN_KF_MASK(MaskBottom, 0x40000, clampMaskV, mask_bottom)
VYN_KF_MASK(MaskLeft, 0x80000, clampMaskH, mask_left)
VYN_KF_MASK(MaskRight, 0x100000, clampMaskH, mask_right)
#undef VYN_KF_MASK

void CVynSwitcherKeyFlyKeyFrameParameters::HandleAtomKeyFlyKeyFrameParameters(const void* atom)
{
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    // Both frames are offered each message, and this test picks the addressee by keyer index in
    // byte 9 and frame number in byte 10. Without it, frame A's values would overwrite those of B.
    if (p[9] != mFly->GetKeyerIndex() || p[10] != mNumber)
        return;
    // Opacity and the mask edges are stored, not notified.
    static const Watched w[] = {
        {12, 4, VynFourCC("fszx")}, {16, 4, VynFourCC("fszy")}, {20, 4, VynFourCC("fpsx")}, {24, 4, VynFourCC("fpsy")},
        {28, 4, VynFourCC("frot")}, {32, 2, VynFourCC("fbwo")}, {34, 2, VynFourCC("fbwi")}, {36, 1, VynFourCC("fbso")},
        {37, 1, VynFourCC("fbsi")}, {38, 1, VynFourCC("fbbs")}, {39, 1, VynFourCC("fbbp")}, {42, 2, VynFourCC("fbhu")},
        {44, 2, VynFourCC("fbst")}, {46, 2, VynFourCC("fblm")}, {48, 2, VynFourCC("fbld")}, {50, 1, VynFourCC("fbla")}};
    // Stores the whole message, so fields left out of the table are still current for their
    // getters.
    StoreAndNotify(mCache, atom, mSubscribers, w);
}

// ---------------------------------------------------------------------------------------------
// Fly parameters

CVynSwitcherKeyFlyParameters::CVynSwitcherKeyFlyParameters(CVynSwitcherKey* key, VynVideoRoot* root)
    : CVynKeyObjectBase(key, root)
{
    // The numbers must match the ones SendKeyFrameNumber derives, 2048 >> 11 = 1 and 4096 >> 11 =
    // 2, and the frame number in incoming messages.
    mKeyFrameA.reset(new CVynSwitcherKeyFlyKeyFrameParameters(this, root, 1));
    mKeyFrameB.reset(new CVynSwitcherKeyFlyKeyFrameParameters(this, root, 2));
}

CVynSwitcherKeyFlyParameters::~CVynSwitcherKeyFlyParameters()
{
    // The frames hold a plain pointer to this object, so they are released before it ends.
    mKeyFrameB.reset();
    mKeyFrameA.reset();
}

void CVynSwitcherKeyFlyParameters::Notify(uint32_t event, uint32_t keyFrame)
{
    // The second value is a key frame code such as 2048. It is 0 for events that concern no
    // particular frame.
    mSubscribers.NotifyAll([event, keyFrame](IVynSwitcherKeyFlyParametersCallback* cb) { cb->Notify(event, keyFrame); });
}

template <class V>
HRESULT CVynSwitcherKeyFlyParameters::SendDVE(uint32_t mask, void (DVEChange::*set)(V), NoDeduce<V> value)
{
    // Sends the change message of the DVE part. The setters here use bits 0x01 to 0x10 and
    // 0x2000000, which that part leaves alone.
    return SendMessage<DVEChange>(
        mRoot,
        [&](DVEChange* a) {
            a->Set_me_index(BlockIndex());
            a->Set_key_index(KeyIndex());
            (a->*set)(value);
        },
        mask);
}

HRESULT CVynSwitcherKeyFlyParameters::GetFly(bool* v)
{
    if (!v)
        return kNull;
    *v = mBasic.Get(&TyvAtomKeyBasicParameters::Get_fly_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherKeyFlyParameters::SetFly(bool v)
{
    // The fly flag shares its message with the key type. Mask 0x02 selects the flag alone, so the
    // unset type field is not applied.
    return SendMessage<TyvAtomChangeKeyType>(mRoot, [&](TyvAtomChangeKeyType* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        a->Set_fly_enabled(v ? 1 : 0);
    }, 0x02);
}
HRESULT CVynSwitcherKeyFlyParameters::GetCanFly(bool* v)
{
    if (!v)
        return kNull;
    *v = mBasic.Get(&TyvAtomKeyBasicParameters::Get_can_fly) != 0;
    return kOK;
}
HRESULT CVynSwitcherKeyFlyParameters::GetRate(uint32_t* v)
{
    if (!v)
        return kNull;
    *v = mDVE.Get(&DVEState::Get_rate);
    return kOK;
}
HRESULT CVynSwitcherKeyFlyParameters::SetRate(uint32_t v)
{
    // The rate occupies one byte in the KeDV message, so a larger value could not be represented
    // there.
    if (v > 255)
        return kInvalid;
    return SendDVE(0x2000000, &DVEChange::Set_rate, v);
}

// Unlike the DVE and key frame macros this makes getters only, since the setters need different
// checks. The scale has to be a floating-point literal, or the division would drop the fraction.
#define VYN_FLY_GET(Name, field, scale)                                                                                \
    HRESULT CVynSwitcherKeyFlyParameters::Get##Name(double* v)                                                         \
    {                                                                                                                  \
        if (!v)                                                                                                        \
            return kNull;                                                                                              \
        *v = mDVE.Get(&DVEState::Get_##field) / scale;                                                                 \
        return kOK;                                                                                                    \
    }
// Thousandths for size and position, tenths for rotation: a cached 455 reads as 45.5.
VYN_FLY_GET(SizeX, size_x, 1000.0)
VYN_FLY_GET(SizeY, size_y, 1000.0)
VYN_FLY_GET(PositionX, position_x, 1000.0)
VYN_FLY_GET(PositionY, position_y, 1000.0)
VYN_FLY_GET(Rotation, rotation, 10.0)
#undef VYN_FLY_GET

HRESULT CVynSwitcherKeyFlyParameters::SetSizeX(double v)
{
    uint32_t n;
    // The same conversion and scale as in the key frames, sent in the DVE message.
    return ScaledSize(v, 1000.0, n) ? SendDVE(0x01, &DVEChange::Set_size_x, n) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyParameters::SetSizeY(double v)
{
    uint32_t n;
    return ScaledSize(v, 1000.0, n) ? SendDVE(0x02, &DVEChange::Set_size_y, n) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyParameters::SetPositionX(double v)
{
    int32_t n;
    // The cast carries a negative position as its 32-bit two's complement pattern.
    return Scaled(v, 1000.0, n) ? SendDVE(0x04, &DVEChange::Set_position_x, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyParameters::SetPositionY(double v)
{
    int32_t n;
    return Scaled(v, 1000.0, n) ? SendDVE(0x08, &DVEChange::Set_position_y, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyParameters::SetRotation(double v)
{
    // Refused before the value is examined, as in the key frame's SetRotation. The getter has no
    // such test and returns the cached angle.
    if (!mCanRotate.load())
        return kFail;
    int32_t n;
    return Scaled(v, 10.0, n) ? SendDVE(0x10, &DVEChange::Set_rotation, uint32_t(n)) : kInvalid;
}
HRESULT CVynSwitcherKeyFlyParameters::GetCanScaleUp(bool* v)
{
    if (!v)
        return kNull;
    // Waits for a capability update in progress, because both flags are written under this mutex.
    // The key frames call this too, so the lock is taken inside and callers must not already hold
    // it.
    std::lock_guard<std::mutex> lock(mCapsMutex);
    *v = mCanScaleUp.load();
    return kOK;
}
HRESULT CVynSwitcherKeyFlyParameters::GetCanRotate(bool* v)
{
    if (!v)
        return kNull;
    std::lock_guard<std::mutex> lock(mCapsMutex);
    *v = mCanRotate.load();
    return kOK;
}

// Sends one size for both axes. The argument is already in message units and is not scaled here,
// so 1000 means 1.0.
HRESULT CVynSwitcherKeyFlyParameters::SendReset(uint32_t size)
{
    // Decides whether the mask includes rotation. 0x0F covers both sizes and both positions, and
    // 0x1F adds bit 0x10 only when the switcher can rotate. Position and rotation are selected
    // without being set.
    bool rotate = mCanRotate.load();
    return SendMessage<TyvAtomChangeKeyDVEAndFlyParameters>(
        mRoot,
        [&](TyvAtomChangeKeyDVEAndFlyParameters* a) {
            a->Set_me_index(BlockIndex());
            a->Set_key_index(KeyIndex());
            a->Set_size_x(size);
            a->Set_size_y(size);
        },
        rotate ? 0x1Fu : 0x0Fu);
}

HRESULT CVynSwitcherKeyFlyParameters::IsKeyFrameStored(uint32_t keyFrame, bool* stored)
{
    if (!stored)
        return kNull;
    // Full and the infinity positions are not stored by a user, so they count as present at all
    // times.
    if (keyFrame == kKeyFrameFull || InfinityPosition(keyFrame) >= 0) {
        *stored = true;
        return kOK;
    }
    // Bytes 10 and 11 of the KeFS message hold the stored flags of A and B.
    if (keyFrame == kKeyFrameA || keyFrame == kKeyFrameB) {
        *stored = mState.U8(keyFrame == kKeyFrameA ? 10 : 11) != 0;
        return kOK;
    }
    // Reached for 0, for unknown bits and for combinations such as 2048 | 4096; *stored is not
    // written.
    return kInvalid;
}

HRESULT CVynSwitcherKeyFlyParameters::SendKeyFrameNumber(bool store, uint32_t keyFrame)
{
    // Accepts A, B or both together, unlike the other key frame methods, and rejects any further
    // bit.
    if (keyFrame == 0 || (keyFrame & ~(kKeyFrameA | kKeyFrameB)) != 0)
        return kInvalid;
    // Shifting moves the two code bits to the bottom: 2048 gives 1, 4096 gives 2 and 6144, both
    // frames, gives 3.
    uint8_t number = uint8_t(keyFrame >> 11);
    auto fill = [&](auto* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        a->Set_key_frame(number);
    };
    // Both messages take the same three fields, so one generic lambda fills either of them.
    return store ? SendMessage<TyvAtomSetKeyFlyKeyFrame>(mRoot, fill) : SendMessage<TyvAtomResetKeyFlyKeyFrame>(mRoot, fill);
}
HRESULT CVynSwitcherKeyFlyParameters::StoreAsKeyFrame(uint32_t keyFrame) { return SendKeyFrameNumber(true, keyFrame); }
HRESULT CVynSwitcherKeyFlyParameters::ClearKeyFrame(uint32_t keyFrame) { return SendKeyFrameNumber(false, keyFrame); }

HRESULT CVynSwitcherKeyFlyParameters::RunToKeyFrame(uint32_t keyFrame)
{
    // The mask stays 0 for A, B and Full, where the position has no meaning.
    uint8_t target = 0, position = 0, mask = 0;
    int p = InfinityPosition(keyFrame);
    if (keyFrame == kKeyFrameA)
        target = 1;
    else if (keyFrame == kKeyFrameB)
        target = 2;
    else if (keyFrame == kKeyFrameFull)
        target = 3;
    else if (p >= 0) {
        // All infinity positions share target 4 and are told apart by the position. Code 16 sends
        // target 4, position 3 and mask 0x02, which selects the position. IsRunning decodes the
        // same numbers.
        target = 4;
        position = uint8_t(p);
        mask = 0x02;
    } else
        return kInvalid;
    return SendMessage<TyvAtomRunFlyKey>(mRoot, [&](TyvAtomRunFlyKey* a) {
        a->Set_me_index(BlockIndex());
        a->Set_key_index(KeyIndex());
        a->Set_key_frame(target);
        a->Set_run_infinity_index(position);
    }, mask);
}

HRESULT CVynSwitcherKeyFlyParameters::IsAtKeyFrames(uint32_t* keyFrames)
{
    if (!keyFrames)
        return kNull;
    *keyFrames = mState.Read([](const uint8_t* p) {
        // Bytes 14 and 15 are read under one Read call, so flags and position belong to the same
        // message. For flags 9 and position 3 the result is 2048 | 16 = 2064.
        uint32_t v = 0;
        if (p[14] & 1)
            v |= kKeyFrameA;
        if (p[14] & 2)
            v |= kKeyFrameB;
        if (p[14] & 4)
            v |= kKeyFrameFull;
        // The bound keeps the shifted bit at 1024 or below, so a bad position cannot look like key
        // frame A. Such a position is left out without an error.
        if ((p[14] & 8) && p[15] <= 9)
            v |= 2u << p[15];
        return v;
    });
    return kOK;
}

HRESULT CVynSwitcherKeyFlyParameters::GetKeyFrameParameters(uint32_t keyFrame,
                                                            IVynSwitcherKeyFlyKeyFrameParameters** parameters)
{
    if (!parameters)
        return kNull;
    // Only A and B have parameters. For another code the method returns kInvalid and leaves
    // *parameters as it was.
    CVynSwitcherKeyFlyKeyFrameParameters* frame = nullptr;
    if (keyFrame == kKeyFrameA)
        frame = mKeyFrameA.get();
    else if (keyFrame == kKeyFrameB)
        frame = mKeyFrameB.get();
    else
        return kInvalid;
    // The caller receives a counted reference and has to release it.
    frame->AddRef();
    *parameters = frame;
    return kOK;
}

HRESULT CVynSwitcherKeyFlyParameters::IsRunning(bool* running, uint32_t* keyFrame)
{
    if (!running || !keyFrame)
        return kNull;
    uint8_t state = 0, position = 0;
    // Copies state and position together, so a message arriving in between cannot pair an old
    // state with a new position. The returned 0 is not used.
    mState.Read([&](const uint8_t* p) {
        state = p[12];
        position = p[13];
        return 0;
    });
    switch (state) {
    // When nothing runs, *keyFrame is not written, so callers must look at *running first.
    case 0:
        *running = false;
        return kOK;
    case 1:
        *keyFrame = kKeyFrameA;
        break;
    case 2:
        *keyFrame = kKeyFrameB;
        break;
    case 3:
        *keyFrame = kKeyFrameFull;
        break;
    case 4:
        // A position above 9 has no key frame code. The call fails with *running unchanged, as it
        // does for an unknown state.
        if (position > 9)
            return kFail;
        *keyFrame = 2u << position;
        break;
    default:
        return kFail;
    }
    *running = true;
    return kOK;
}

void CVynSwitcherKeyFlyParameters::HandleAtomKeyDVEAndFlyParameters(const void* atom)
{
    static const Watched w[] = {{12, 4, VynFourCC("szxC")}, {16, 4, VynFourCC("szyC")}, {20, 4, VynFourCC("psxC")},
                                {24, 4, VynFourCC("psyC")}, {28, 4, VynFourCC("rotC")}, {64, 1, VynFourCC("rteC")}};
    // Receives the previous message for comparison and must be as large as the KeDV message.
    uint8_t old[68];
    mDVE.Store(atom, old);
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    // The new message is already stored here, so a callback that calls a getter sees the new
    // value. Each changed field is notified separately.
    for (const Watched& f : w)
        if (FieldValue(old, f) != FieldValue(now, f))
            Notify(f.event, 0);
}

void CVynSwitcherKeyFlyParameters::HandleAtomKeyBasicParameters(const void* atom)
{
    // Compared by hand, as two single bytes matter to this object; the remaining fields are the
    // keyer's to report.
    uint8_t old[28];
    mBasic.Store(atom, old);
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    // Byte 13 is reported as the fly flag and byte 12 as the ability to fly.
    if (old[13] != now[13])
        Notify(VynFourCC("flyC"), 0);
    if (old[12] != now[12])
        Notify(VynFourCC("cflC"), 0);
}

void CVynSwitcherKeyFlyParameters::HandleAtomKeyFlyState(const void* atom)
{
    uint8_t old[16];
    mState.Store(atom, old);
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    // The event is the same for both frames; the second argument tells which one was stored or
    // cleared.
    if (old[10] != now[10])
        Notify(VynFourCC("kfsC"), kKeyFrameA);
    if (old[11] != now[11])
        Notify(VynFourCC("kfsC"), kKeyFrameB);
    // The position in byte 13 counts only in state 4, a run to infinity. A change of it from 2 to
    // 5 is reported there and ignored in other states.
    if (old[12] != now[12] || (now[12] == 4 && old[13] != now[13]))
        Notify(VynFourCC("rngC"), 0);
    // The same rule for the frames reached: byte 15 matters only while bit 8 of byte 14 is set.
    if (old[14] != now[14] || ((now[14] & 8) && old[15] != now[15]))
        Notify(VynFourCC("akfC"), 0);
}

void CVynSwitcherKeyFlyParameters::HandleAtomCapabilitiesDVE(const void* atom)
{
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    // A minimum, not an exact size, so a longer message is accepted too. A short one leaves the
    // old capabilities in place.
    if (Get16(p, 0) < 12)
        return;
    // Both flags change under one lock, so the locked getters wait until the pair is complete.
    std::lock_guard<std::mutex> lock(mCapsMutex);
    mCanRotate = p[8] != 0;
    mCanScaleUp = p[9] != 0;
}

void CVynSwitcherKeyFlyParameters::HandleAtomKeyFlyKeyFrameParameters(const void* atom)
{
    // Each frame checks the message for its own number, so no choice is made here.
    mKeyFrameA->HandleAtomKeyFlyKeyFrameParameters(atom);
    mKeyFrameB->HandleAtomKeyFlyKeyFrameParameters(atom);
}
