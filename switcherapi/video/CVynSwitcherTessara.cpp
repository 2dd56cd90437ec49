/*
 * Controls a compositor with a set of boxes and an optional border. The compositor owns both and
 * carries the reference count for them, and it is the entry point for their messages: it keeps its
 * own state and passes box and border messages on. Each part stores its latest message in mCache,
 * from which the getters decode values. Setters turn a value into a protocol integer and send a
 * change command whose mask names the fields. They leave the cache alone, so a getter shows the
 * new value after the switcher has reported it back.
 */
#include "CVynSwitcherTessara.h"

#include "GenericIterators.h"
#include "VynCommon.h"

#include <cmath>
#include <new>
#include <stdexcept>

using namespace vyn_video;

namespace {
// Availability bits: the cut input is given 16 | 64 = 80, the fill input just 16 and a box 32.
constexpr uint32_t kArtFill = 16;
constexpr uint32_t kKeyCut = 64;
constexpr uint32_t kBoxes = 32;

// Rows of byte offset, width and event: a change in the two bytes at 10 raises "ipfC". The offsets
// must follow the layout of the message kept in the cache, or the wrong event is raised.
const Watched kCompositorEvents[] = {
    {10, 2, VynFourCC("ipfC")}, {12, 2, VynFourCC("ipcC")}, {14, 1, VynFourCC("atoC")}, {15, 1, VynFourCC("shpC")},
    {16, 2, VynFourCC("clpC")}, {18, 2, VynFourCC("ganC")}, {20, 1, VynFourCC("invC")},
};
// Starts at 10 because byte 9 carries the box number, which picks the box and is not a value to
// watch.
const Watched kBoxEvents[] = {
    {10, 1, VynFourCC("enbC")}, {12, 2, VynFourCC("ipsC")}, {14, 2, VynFourCC("psxC")}, {16, 2, VynFourCC("psyC")},
    {18, 2, VynFourCC("sizC")}, {20, 1, VynFourCC("crpC")}, {22, 2, VynFourCC("cptC")}, {24, 2, VynFourCC("cpbC")},
    {26, 2, VynFourCC("cplC")}, {28, 2, VynFourCC("cprC")},
};
// Starts at 9, as a compositor has a single border and its message needs no number for it.
const Watched kBorderEvents[] = {
    {9, 1, VynFourCC("enbC")},  {10, 1, VynFourCC("bvlC")}, {12, 2, VynFourCC("wdoC")}, {14, 2, VynFourCC("wdiC")},
    {16, 1, VynFourCC("sfoC")}, {17, 1, VynFourCC("sfiC")}, {18, 1, VynFourCC("bvsC")}, {19, 1, VynFourCC("bvpC")},
    {20, 2, VynFourCC("hueC")}, {22, 2, VynFourCC("satC")}, {24, 2, VynFourCC("lumC")}, {26, 2, VynFourCC("lsdC")},
    {28, 1, VynFourCC("lsaC")},
};

// A double scaled to a protocol integer: NaN refused, clamped to [lo, hi] first, then rounded
// half away from zero.
bool Scaled(double value, double lo, double hi, double scale, int32_t& out)
{
    // Must come before the clamp, whose comparisons do not catch NaN. out is left unwritten, so
    // callers have to return on false.
    if (VynIsNaN(value))
        return false;
    // Clamping before scaling keeps the product small enough for an integer: with limits 0 to 1
    // and scale 100, 1.7 becomes 100 and 0.125 becomes 13.
    out = RoundDoubleToInt(VynClamp(value, lo, hi) * scale);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Compositor

CVynSwitcherInputTessara::CVynSwitcherInputTessara(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : CVynInputPart(std::move(root), args)
{
    // Checked before the border and the boxes are built, since they are given the same root.
    if (!mVideoRoot)
        throw std::invalid_argument("compositor without a root");
    const uint8_t index = uint8_t(mIndex);
    // A compositor without a border keeps mBorder null, and the methods here that use it test for
    // that.
    if (args.border)
        mBorder.reset(new CVynSwitcherTessaraBorder(this, mVideoRoot, index));
    // Boxes are added in number order, so position b in mBoxes holds box b. They receive this
    // while the compositor is still being built, so their constructor must do no more than store
    // it.
    for (uint8_t b = 0; b < args.boxes; ++b)
        mBoxes.emplace_back(new CVynSwitcherTessaraBox(this, mVideoRoot, index, b));
}

CVynSwitcherInputTessara::~CVynSwitcherInputTessara()
{
    // Boxes and border hold plain pointers back to the compositor, so they are destroyed while its
    // other members still exist.
    mBoxes.clear();
    mBorder.reset();
}

bool CVynSwitcherInputTessara::IsValid()
{
    // Waits for every box, then for the border if there is one, and last for the compositor's own
    // message. With no boxes the loop passes at once.
    for (auto& box : mBoxes)
        if (!box->IsValid())
            return false;
    if (mBorder && !mBorder->IsValid())
        return false;
    return mCache.Received();
}

void CVynSwitcherInputTessara::HandleRoutedAtom(uint32_t code, void* atom)
{
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    // Box and border messages are passed on without a lock of the compositor: their subscribers
    // may call back into it.
    if (code == VynFourCC("SSrc")) {
        StoreAndNotify(mCache, atom, mSubscribers, kCompositorEvents);
    } else if (code == VynFourCC("SSBP")) {
        // Byte 9 is the box number. A number with no box behind it yields null and the message is
        // ignored.
        if (CVynSwitcherTessaraBox* box = GetBox(p[9]))
            box->HandleAtomTessaraBoxParameters(atom);
    } else if (code == VynFourCC("SSBd")) {
        if (mBorder)
            mBorder->HandleAtomTessaraBorderParameters(atom);
    }
}

template <class V>
HRESULT CVynSwitcherInputTessara::SendChange(uint8_t mask, void (Change::*set)(V), NoDeduce<V> value)
{
    // The mask and the setter must name the same field. The bits used are 1 fill, 2 cut, 4 art
    // placement, 8 pre-multiplied, 16 clip, 32 gain and 64 invert. NoDeduce leaves V to be taken
    // from the setter alone, so a literal 0 or 1 converts to the field's type.
    const uint8_t compositor = uint8_t(mIndex);
    return Send<Change>(
        mVideoRoot.get(),
        [&](Change* a) {
            a->Set_tessara_index(compositor);
            (a->*set)(value);
        },
        mask);
}

HRESULT CVynSwitcherInputTessara::SendInput(uint8_t mask, void (Change::*set)(uint16_t), int64_t input)
{
    // The whole 64-bit id is tested before the cast to 16 bits, which could otherwise turn one id
    // into another.
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    return SendChange(mask, set, uint16_t(input));
}

HRESULT CVynSwitcherInputTessara::GetInputCut(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mCache.Get(&State::Get_cut_input_id);
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetInputCut(int64_t input) { return SendInput(2, &Change::Set_cut_input_id, input); }
HRESULT CVynSwitcherInputTessara::GetInputFill(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mCache.Get(&State::Get_fill_input_id);
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetInputFill(int64_t input)
{
    return SendInput(1, &Change::Set_fill_input_id, input);
}

HRESULT CVynSwitcherInputTessara::GetCutInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = kArtFill | kKeyCut;
    return kOK;
}
HRESULT CVynSwitcherInputTessara::GetFillInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = kArtFill;
    return kOK;
}

HRESULT CVynSwitcherInputTessara::GetArtOption(uint32_t* option)
{
    if (!option)
        return kNull;
    // A placement other than 0 or 1 gives kFail and leaves *option unwritten.
    switch (mCache.Get(&State::Get_art_placement)) {
    case 0: *option = VynFourCC("bkgd"); return kOK;
    case 1: *option = VynFourCC("frgd"); return kOK;
    default: return kFail;
    }
}
HRESULT CVynSwitcherInputTessara::SetArtOption(uint32_t option)
{
    if (option == VynFourCC("bkgd"))
        return SendChange(4, &Change::Set_art_placement, 0);
    if (option == VynFourCC("frgd"))
        return SendChange(4, &Change::Set_art_placement, 1);
    // Other codes are refused before anything is sent, so the switcher gets just 0 or 1.
    return kInvalid;
}

HRESULT CVynSwitcherInputTessara::GetPreMultiplied(bool* preMultiplied)
{
    if (!preMultiplied)
        return kNull;
    *preMultiplied = mCache.Get(&State::Get_pre_multiplied) != 0;
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetPreMultiplied(bool preMultiplied)
{
    return SendChange(8, &Change::Set_pre_multiplied, preMultiplied ? 1 : 0);
}

HRESULT CVynSwitcherInputTessara::GetClip(double* clip)
{
    if (!clip)
        return kNull;
    *clip = mCache.Get(&State::Get_clip) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetClip(double clip)
{
    uint16_t v;
    // v has no value until the conversion succeeds, so a false result must return before the send.
    if (!ToThousandths(clip, v))
        return kInvalid;
    return SendChange(16, &Change::Set_clip, v);
}
HRESULT CVynSwitcherInputTessara::GetGain(double* gain)
{
    if (!gain)
        return kNull;
    *gain = mCache.Get(&State::Get_gain) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetGain(double gain)
{
    uint16_t v;
    if (!ToThousandths(gain, v))
        return kInvalid;
    return SendChange(32, &Change::Set_gain, v);
}

HRESULT CVynSwitcherInputTessara::GetInverse(bool* inverse)
{
    if (!inverse)
        return kNull;
    *inverse = mCache.Get(&State::Get_invert) != 0;
    return kOK;
}
HRESULT CVynSwitcherInputTessara::SetInverse(bool inverse)
{
    return SendChange(64, &Change::Set_invert, inverse ? 1 : 0);
}

HRESULT CVynSwitcherInputTessara::SupportsBorder(bool* supported)
{
    if (!supported)
        return kNull;
    *supported = mBorder != nullptr;
    return kOK;
}

HRESULT CVynSwitcherInputTessara::CreateIterator(REFIID iid, LPVOID* iterator)
{
    if (!iterator)
        return kNull;
    // The box iterator is the one kind offered here. The output is set to null first, so a caller
    // does not keep a stale pointer after the failure.
    if (!VynIsEqualIID(iid, IID_IVynSwitcherTessaraBoxIterator)) {
        *iterator = nullptr;
        return kNoInterface;
    }
    // The iterator walks its own list, in box order, and not mBoxes itself.
    std::vector<vyn_iterators::Entry> snapshot;
    for (auto& box : mBoxes)
        snapshot.push_back(vyn_iterators::Entry{static_cast<IVynSwitcherTessaraBox*>(box.get()), 0});
    // Starts null and is handed out just when the result is not negative, so a failure always
    // leaves *iterator null.
    IVynSwitcherTessaraBoxIterator* it = nullptr;
    HRESULT r = vyn_iterators::MakeIterator<IVynSwitcherTessaraBoxIterator, IVynSwitcherTessaraBox>(
        IID_IVynSwitcherTessaraBoxIterator, std::move(snapshot), nullptr, &it);
    *iterator = r >= 0 ? it : nullptr;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Box

CVynSwitcherTessaraBox::CVynSwitcherTessaraBox(CVynSwitcherInputTessara* compositor, std::shared_ptr<VynVideoRoot> root,
                                               uint8_t compositorIndex, uint8_t boxIndex)
    : mCompositor(compositor), mVideoRoot(std::move(root)), mCompositorIndex(compositorIndex), mBoxIndex(boxIndex)
{
}

HRESULT CVynSwitcherTessaraBox::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // The box answers IUnknown with itself, so it is a COM object distinct from the compositor
    // even though they share a count.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherTessaraBox)) {
        AddRef();
        *out = static_cast<IVynSwitcherTessaraBox*>(this);
        return kOK;
    }
    *out = nullptr;
    return kNoInterface;
}
// A client holding one box holds the compositor, which owns the box. Without this the box could be
// destroyed under its client.
ULONG CVynSwitcherTessaraBox::AddRef() { return mCompositor->AddRef(); }
ULONG CVynSwitcherTessaraBox::Release() { return mCompositor->Release(); }

void CVynSwitcherTessaraBox::HandleAtomTessaraBoxParameters(const void* atom)
{
    // The compositor has already chosen the box by this byte. Checking again keeps another box's
    // message out of this cache if the method is called directly.
    if (static_cast<const uint8_t*>(atom)[9] != mBoxIndex)
        return;
    StoreAndNotify(mCache, atom, mSubscribers, kBoxEvents);
}

template <class Fill> HRESULT CVynSwitcherTessaraBox::SendChange(uint16_t mask, Fill fill)
{
    // Adds the compositor and box numbers, which each box command needs, then lets fill write the
    // values. fill must set exactly the fields named in the mask. SendField uses this for one
    // field, ResetCrop for four.
    return Send<Change>(
        mVideoRoot.get(),
        [&](Change* a) {
            a->Set_tessara_index(mCompositorIndex);
            a->Set_box_index(mBoxIndex);
            fill(a);
        },
        mask);
}

template <class V> HRESULT CVynSwitcherTessaraBox::SendField(uint16_t mask, void (Change::*set)(V), NoDeduce<V> value)
{
    return SendChange(mask, [&](Change* a) { (a->*set)(value); });
}

HRESULT CVynSwitcherTessaraBox::SendGeometry(uint16_t mask, void (Change::*set)(int16_t), double value,
                                             double (Coord::*clamp)(double) const, double scale)
{
    // Refused before the clamp and the integer conversion, neither of which gives a useful result
    // for NaN.
    if (VynIsNaN(value))
        return kInvalid;
    // The limits depend on the video mode, so a new Coord is built for each call and gets the mode
    // from the root through the lambda.
    Coord coord([this] { return mVideoRoot->GetVideoModeInfo(); });
    // Clamped in API units, then scaled and rounded: a position of 1.234 within the limits is sent
    // as 123, a crop of 1.234 as 1234.
    const int32_t v = RoundDoubleToInt((coord.*clamp)(value) * scale);
    // The cast relies on the scaled limits fitting 16 signed bits: up to 327.67 at scale 100 and
    // 32.767 at scale 1000.
    return SendField(mask, set, int16_t(v));
}

// The reverse of SendGeometry, so both must use the same scale for a field: -1250 at scale 100
// reads back as -12.5. scale is a double, so the division keeps the fraction.
HRESULT CVynSwitcherTessaraBox::GetScaled(int16_t (State::*get)() const, double scale, double* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get) / scale;
    return kOK;
}

HRESULT CVynSwitcherTessaraBox::GetEnabled(bool* enabled)
{
    if (!enabled)
        return kNull;
    *enabled = mCache.Get(&State::Get_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherTessaraBox::SetEnabled(bool enabled) { return SendField(1, &Change::Set_enabled, enabled ? 1 : 0); }
HRESULT CVynSwitcherTessaraBox::GetInputSource(int64_t* input)
{
    if (!input)
        return kNull;
    *input = mCache.Get(&State::Get_input_id);
    return kOK;
}
HRESULT CVynSwitcherTessaraBox::SetInputSource(int64_t input)
{
    // Tested before the id is cut to 16 bits.
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    return SendField(2, &Change::Set_input_id, uint16_t(input));
}
HRESULT CVynSwitcherTessaraBox::GetPositionX(double* x) { return GetScaled(&State::Get_position_x, 100.0, x); }
HRESULT CVynSwitcherTessaraBox::SetPositionX(double x)
{
    return SendGeometry(4, &Change::Set_position_x, x, &Coord::clampTessaraBoxPosH, 100.0);
}
HRESULT CVynSwitcherTessaraBox::GetPositionY(double* y) { return GetScaled(&State::Get_position_y, 100.0, y); }
HRESULT CVynSwitcherTessaraBox::SetPositionY(double y)
{
    return SendGeometry(8, &Change::Set_position_y, y, &Coord::clampTessaraBoxPosV, 100.0);
}
HRESULT CVynSwitcherTessaraBox::GetSize(double* size)
{
    if (!size)
        return kNull;
    *size = mCache.Get(&State::Get_size) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherTessaraBox::SetSize(double size)
{
    int32_t v;
    // These limits are fixed, so no video mode is needed: the value sent lies between 70 and 1000,
    // and a size of 0.05 goes out as 70.
    if (!Scaled(size, 0.07, 1.0, 1000.0, v))
        return kInvalid;
    return SendField(16, &Change::Set_size, uint16_t(v));
}
HRESULT CVynSwitcherTessaraBox::GetCropped(bool* cropped)
{
    if (!cropped)
        return kNull;
    *cropped = mCache.Get(&State::Get_crop_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherTessaraBox::SetCropped(bool cropped)
{
    return SendField(32, &Change::Set_crop_enabled, cropped ? 1 : 0);
}
HRESULT CVynSwitcherTessaraBox::GetCropTop(double* top) { return GetScaled(&State::Get_crop_top, 1000.0, top); }
HRESULT CVynSwitcherTessaraBox::SetCropTop(double top)
{
    // Top and bottom share the vertical clamp; left and right use the horizontal one. Each edge is
    // clamped by itself, without regard to the opposite edge.
    return SendGeometry(64, &Change::Set_crop_top, top, &Coord::clampTessaraBoxCropV, 1000.0);
}
HRESULT CVynSwitcherTessaraBox::GetCropBottom(double* bottom)
{
    return GetScaled(&State::Get_crop_bottom, 1000.0, bottom);
}
HRESULT CVynSwitcherTessaraBox::SetCropBottom(double bottom)
{
    return SendGeometry(128, &Change::Set_crop_bottom, bottom, &Coord::clampTessaraBoxCropV, 1000.0);
}
HRESULT CVynSwitcherTessaraBox::GetCropLeft(double* left) { return GetScaled(&State::Get_crop_left, 1000.0, left); }
HRESULT CVynSwitcherTessaraBox::SetCropLeft(double left)
{
    return SendGeometry(256, &Change::Set_crop_left, left, &Coord::clampTessaraBoxCropH, 1000.0);
}
HRESULT CVynSwitcherTessaraBox::GetCropRight(double* right) { return GetScaled(&State::Get_crop_right, 1000.0, right); }
HRESULT CVynSwitcherTessaraBox::SetCropRight(double right)
{
    return SendGeometry(512, &Change::Set_crop_right, right, &Coord::clampTessaraBoxCropH, 1000.0);
}

HRESULT CVynSwitcherTessaraBox::ResetCrop()
{
    Coord coord([this] { return mVideoRoot->GetVideoModeInfo(); });
    double hMin, hMax, vMin, vMax;
    // Returns four limits at once; just the two minima are used below.
    coord.getTessaraBoxCropLimits(&hMin, &hMax, &vMin, &vMax);
    const int16_t v = int16_t(RoundDoubleToInt(vMin * 1000.0));
    const int16_t h = int16_t(RoundDoubleToInt(hMin * 1000.0));
    // One command carries the four edges, with mask 64 + 128 + 256 + 512 = 960, so they change
    // together. Bit 32 is left out, so cropping stays switched on or off as it was.
    return SendChange(64 | 128 | 256 | 512, [&](Change* a) {
        a->Set_crop_top(v);
        a->Set_crop_bottom(v);
        a->Set_crop_left(h);
        a->Set_crop_right(h);
    });
}

HRESULT CVynSwitcherTessaraBox::GetInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = kBoxes;
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Border

CVynSwitcherTessaraBorder::CVynSwitcherTessaraBorder(CVynSwitcherInputTessara* compositor,
                                                     std::shared_ptr<VynVideoRoot> root, uint8_t compositorIndex)
    : mCompositor(compositor), mVideoRoot(std::move(root)), mCompositorIndex(compositorIndex)
{
}

// Unlike a box, the border leaves this to the compositor, so the two form one COM object and
// asking either for an interface gives the same answer.
HRESULT CVynSwitcherTessaraBorder::QueryInterface(REFIID iid, LPVOID* out) { return mCompositor->QueryInterface(iid, out); }
ULONG CVynSwitcherTessaraBorder::AddRef() { return mCompositor->AddRef(); }
ULONG CVynSwitcherTessaraBorder::Release() { return mCompositor->Release(); }

void CVynSwitcherTessaraBorder::HandleAtomTessaraBorderParameters(const void* atom)
{
    // Stores the message unchecked for a number, since the compositor has one border at most.
    StoreAndNotify(mCache, atom, mSubscribers, kBorderEvents);
}

template <class V>
HRESULT CVynSwitcherTessaraBorder::SendChange(uint16_t mask, void (Change::*set)(V), NoDeduce<V> value)
{
    // Needs the compositor number but no box number. The mask is 16 bits wide because the border's
    // bits run up to 4096, which a byte could not hold.
    return Send<Change>(
        mVideoRoot.get(),
        [&](Change* a) {
            a->Set_tessara_index(mCompositorIndex);
            (a->*set)(value);
        },
        mask);
}

template <class V>
HRESULT CVynSwitcherTessaraBorder::SendClamped(uint16_t mask, void (Change::*set)(V), double value, double scale,
                                               double max)
{
    int32_t v;
    // The lower limit is 0 for these fields. With a maximum of 1, scale 100 gives 0 to 100, which
    // fits a byte, and scale 1000 gives 0 to 1000, which needs 16 bits. A new field must keep V
    // wide enough for max * scale.
    if (!Scaled(value, 0.0, max, scale, v))
        return kInvalid;
    return SendChange(mask, set, V(v));
}

HRESULT CVynSwitcherTessaraBorder::SendAngle(uint16_t mask, void (Change::*set)(uint16_t), double degrees)
{
    // Angles travel in tenths of a degree: 123.4 degrees is 1234. The getters divide by 10 to
    // match.
    uint16_t tenths;
    if (!VynAngleToTenths(degrees, tenths))
        return kInvalid;
    return SendChange(mask, set, tenths);
}

// Get8 and Get16 differ just in the getter type they accept, because a pointer to a member
// returning uint8_t does not convert to one returning uint16_t.
HRESULT CVynSwitcherTessaraBorder::Get8(uint8_t (State::*get)() const, double scale, double* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get) / scale;
    return kOK;
}
HRESULT CVynSwitcherTessaraBorder::Get16(uint16_t (State::*get)() const, double scale, double* out)
{
    if (!out)
        return kNull;
    *out = mCache.Get(get) / scale;
    return kOK;
}

HRESULT CVynSwitcherTessaraBorder::GetBorderEnabled(bool* enabled)
{
    if (!enabled)
        return kNull;
    *enabled = mCache.Get(&State::Get_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherTessaraBorder::SetBorderEnabled(bool enabled)
{
    return SendChange(1, &Change::Set_enabled, enabled ? 1 : 0);
}

HRESULT CVynSwitcherTessaraBorder::GetBorderBevel(uint32_t* bevel)
{
    if (!bevel)
        return kNull;
    // A stored bevel with no API value gives the COM code for an unexpected failure, not a guessed
    // bevel.
    return BorderBevel_TyvToApi(mCache.Get(&State::Get_bevel), *bevel) ? kOK : static_cast<HRESULT>(0x8000FFFF);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderBevel(uint32_t bevel)
{
    uint8_t n;
    // An unknown bevel is refused here, before n is used, so nothing is sent for it.
    if (!BorderBevel_ApiToTyv(bevel, n))
        return kInvalid;
    return SendChange(2, &Change::Set_bevel, n);
}

HRESULT CVynSwitcherTessaraBorder::GetBorderWidthOut(double* width)
{
    return Get16(&State::Get_outer_width, 100.0, width);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderWidthOut(double width)
{
    // Tested here because widths do not go through SendClamped: their upper limit comes from the
    // video mode and is not a constant.
    if (VynIsNaN(width))
        return kInvalid;
    Coord coord([this] { return mVideoRoot->GetVideoModeInfo(); });
    return SendChange(4, &Change::Set_outer_width,
                      uint16_t(RoundDoubleToInt(coord.clampBorderWidth(width) * 100.0)));
}
HRESULT CVynSwitcherTessaraBorder::GetBorderWidthIn(double* width)
{
    return Get16(&State::Get_inner_width, 100.0, width);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderWidthIn(double width)
{
    if (VynIsNaN(width))
        return kInvalid;
    Coord coord([this] { return mVideoRoot->GetVideoModeInfo(); });
    // Same conversion as the outer width, in hundredths: a width of 2.5 within the limits is sent
    // as 250. Bit 8 leaves the outer width as it is.
    return SendChange(8, &Change::Set_inner_width,
                      uint16_t(RoundDoubleToInt(coord.clampBorderWidth(width) * 100.0)));
}
HRESULT CVynSwitcherTessaraBorder::GetBorderSoftnessOut(double* s)
{
    return Get8(&State::Get_outer_softness, 100.0, s);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderSoftnessOut(double s)
{
    return SendClamped(16, &Change::Set_outer_softness, s, 100.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderSoftnessIn(double* s) { return Get8(&State::Get_inner_softness, 100.0, s); }
HRESULT CVynSwitcherTessaraBorder::SetBorderSoftnessIn(double s)
{
    return SendClamped(32, &Change::Set_inner_softness, s, 100.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderBevelSoftness(double* s)
{
    return Get8(&State::Get_bevel_softness, 100.0, s);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderBevelSoftness(double s)
{
    return SendClamped(64, &Change::Set_bevel_softness, s, 100.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderBevelPosition(double* p)
{
    return Get8(&State::Get_bevel_position, 100.0, p);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderBevelPosition(double p)
{
    return SendClamped(128, &Change::Set_bevel_position, p, 100.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderHue(double* degrees) { return Get16(&State::Get_hue, 10.0, degrees); }
HRESULT CVynSwitcherTessaraBorder::SetBorderHue(double degrees) { return SendAngle(256, &Change::Set_hue, degrees); }
HRESULT CVynSwitcherTessaraBorder::GetBorderSaturation(double* s) { return Get16(&State::Get_saturation, 1000.0, s); }
HRESULT CVynSwitcherTessaraBorder::SetBorderSaturation(double s)
{
    // Saturation and luma travel in thousandths, softness and bevel position in hundredths, so a
    // scale must not be copied from one group to the other.
    return SendClamped(512, &Change::Set_saturation, s, 1000.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderLuma(double* l) { return Get16(&State::Get_luma, 1000.0, l); }
HRESULT CVynSwitcherTessaraBorder::SetBorderLuma(double l)
{
    return SendClamped(1024, &Change::Set_luma, l, 1000.0, 1.0);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderLightSourceDirection(double* degrees)
{
    return Get16(&State::Get_light_source_direction, 10.0, degrees);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderLightSourceDirection(double degrees)
{
    return SendAngle(2048, &Change::Set_light_source_direction, degrees);
}
HRESULT CVynSwitcherTessaraBorder::GetBorderLightSourceAltitude(double* a)
{
    return Get8(&State::Get_light_source_altitude, 100.0, a);
}
HRESULT CVynSwitcherTessaraBorder::SetBorderLightSourceAltitude(double a)
{
    // Altitude is a fraction from 0 to 1 sent in hundredths, unlike the light's direction, which
    // is an angle in degrees. 0.25 is sent as 25.
    return SendClamped(4096, &Change::Set_light_source_altitude, a, 100.0, 1.0);
}
