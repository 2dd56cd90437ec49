/*
 * Serves client calls on a switcher input from cached protocol messages and turns setter calls
 * into outgoing change commands. A setter checks its argument and sends a command whose mask names
 * the changed field; it leaves the cache alone, so the new value is readable only after
 * HandleRoutedAtom has stored a message that carries it. That handler also compares old and new
 * bytes and notifies subscribers. InitialiseAsType has to run first, because properties are
 * ignored until the type is fixed, and the type decides which face QueryInterface can hand out.
 * The auxiliary and colour faces follow the same pattern with smaller messages.
 */
#include "CVynSwitcherInput.h"

#include "CVynSwitcherTessara.h"

#include "CVynSwitcher.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vyn_video;
using vyn_object::FieldBytes;

namespace {
// Reads the length from the first 16 bits of the message. The handlers test it before they touch
// fixed offsets, so a shorter or longer message is dropped whole.
bool IsSized(const void* atom, uint16_t size) { return Get16(static_cast<const uint8_t*>(atom), 0) == size; }

// Port type numbers as they stand in byte 40 of "InPr"; ConvertPortType maps the same numbers to
// "colg", "ssrc" and "auxo".
enum : uint8_t { kPortColour = 3, kPortTessara = 6, kPortAux = 129 };

// Products whose first two auxiliary outputs have availability bits of their own.
const uint32_t kSplitAuxProducts[2] = {VynFourCC("IXm1"), VynFourCC("IXm2")};
} // namespace

// ---------------------------------------------------------------------------------------------
// Input

CVynSwitcherInput::CVynSwitcherInput(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    // AddRef, Release and the senders use the root without a further check, so a null one has to
    // be refused here.
    if (!mVideoRoot)
        throw std::invalid_argument("input without a root");
}

// Drops the face while the input's other members still exist, because a face reaches back to its
// input through its holder.
CVynSwitcherInput::~CVynSwitcherInput() { mPart.reset(); }

// Returns false for a number outside the table and leaves code unchanged, which GetPortType
// reports as kFail.
bool CVynSwitcherInput::ConvertPortType(uint8_t number, uint32_t& code)
{
    switch (number) {
    case 0: code = VynFourCC("extn"); return true;
    case 1: code = VynFourCC("blak"); return true;
    case 2: code = VynFourCC("colb"); return true;
    case 3: code = VynFourCC("colg"); return true;
    case 4: code = VynFourCC("mpfl"); return true;
    case 5: code = VynFourCC("mpct"); return true;
    case 6: code = VynFourCC("ssrc"); return true;
    case 7: code = VynFourCC("edir"); return true;
    case 128: code = VynFourCC("mebo"); return true;
    case 129: code = VynFourCC("auxo"); return true;
    case 130: code = VynFourCC("kcto"); return true;
    case 131: code = VynFourCC("mlvw"); return true;
    default: return false;
    }
}

uint32_t CVynSwitcherInput::ConvertAvailability(uint16_t p)
{
    // Protocol bit positions paired with interface values. With bits 0 and 8 set (0x0101) the
    // result is 1 | 4 = 5; with bits 2 and 13 set (0x2004) it is 128 | 4096 = 4224.
    static const struct {
        uint8_t bit;
        uint32_t value;
    } kMap[] = {{0, 1}, {1, 2}, {2, 128}, {3, 256}, {8, 4}, {9, 8}, {10, 16}, {11, 32}, {12, 64}, {13, 4096}, {14, 8192}};
    uint32_t out = 0;
    // Bits without an entry, 4 to 7 and 15, are dropped silently.
    for (auto& m : kMap)
        if (p & (1u << m.bit))
            out |= m.value;
    return out;
}

HRESULT CVynSwitcherInput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    IUnknown* found = nullptr;
    // IUnknown resolves to the same pointer as the main interface. The faces forward their queries
    // here, so a client gets one identity for the input whichever face it starts from.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherInput)) {
        found = static_cast<IVynSwitcherInput*>(this);
    } else if (IUnknown* adapter = mCompat.Find(iid)) {
        found = adapter;
    } else if (mTypeSet && mType == kPortColour && VynIsEqualIID(iid, IID_IVynSwitcherInputColor)) {
        // The part is stored as a plain VynFeature, so the cast confirms its real class. A missing
        // or different part leaves found null and the query ends in kNoInterface.
        if (auto* colour = dynamic_cast<CVynSwitcherInputColor*>(mPart.get()))
            found = static_cast<IVynSwitcherInputColor*>(colour);
    } else if (mTypeSet && mType == kPortAux && VynIsEqualIID(iid, IID_IVynSwitcherInputAux)) {
        if (auto* aux = dynamic_cast<CVynSwitcherInputAux*>(mPart.get()))
            found = static_cast<IVynSwitcherInputAux*>(aux);
    } else if (mTypeSet && mType == kPortAux && VynIsEqualIID(iid, IID_IVynSwitcherDisplayClock)) {
        // The display clock belongs to the auxiliary face but is queried through the input, so the
        // lookup goes through the face and fails if no clock was given.
        if (auto* aux = dynamic_cast<CVynSwitcherInputAux*>(mPart.get()))
            if (VynFeature* clock = aux->GetDisplayClock())
                found = clock->GetUnknown();
    } else if (mTypeSet && mType == kPortTessara) {
        // For this port type the branch is final: an iid that is neither the face nor its border
        // goes to the face's adapters, and the audio and mix-minus tests below are not reached.
        if (auto* tessara = dynamic_cast<CVynSwitcherInputTessara*>(mPart.get())) {
            if (VynIsEqualIID(iid, IID_IVynSwitcherInputTessara))
                found = static_cast<IVynSwitcherInputTessara*>(tessara);
            else if (VynIsEqualIID(iid, IID_IVynSwitcherTessaraBorder) && tessara->GetBorder())
                found = static_cast<IVynSwitcherTessaraBorder*>(tessara->GetBorder());
            else
                found = tessara->FindAdapter(iid);
        }
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInput) && mAudioInput) {
        // Audio and mix-minus objects are offered only after the matching setter has supplied one;
        // until then the iid counts as unsupported.
        found = mAudioInput->GetUnknown();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInput) && mVeltrixAudioInput) {
        found = mVeltrixAudioInput->GetUnknown();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherMixMinusOutput) && mMixMinusOutput) {
        found = mMixMinusOutput->GetUnknown();
    }
    if (!found) {
        *out = nullptr;
        return kNoInterface;
    }
    // Counts through the pointer being handed out, not through the input. For a face this raises
    // its own count and takes a reference on the input as well, which its Release later undoes.
    found->AddRef();
    *out = found;
    return kOK;
}

// The first call wins. A later call changes nothing, and the part it brought is destroyed when the
// parameter goes out of scope.
void CVynSwitcherInput::InitialiseAsType(uint8_t type, std::unique_ptr<VynFeature> part)
{
    if (mTypeSet)
        return;
    mTypeSet = true;
    mType = type;
    mPart = std::move(part);
}

// Like the two setters below, keeps the first non-null pointer and ignores later ones. The object
// is only borrowed, so it has to outlive its use through this input.
void CVynSwitcherInput::SetAudioInput(VynFeature* audioInput)
{
    if (!mAudioInput)
        mAudioInput = audioInput;
}
void CVynSwitcherInput::SetVeltrixAudioInput(VynFeature* audioInput)
{
    if (!mVeltrixAudioInput)
        mVeltrixAudioInput = audioInput;
}
void CVynSwitcherInput::SetMixMinusOutput(VynFeature* output)
{
    if (!mMixMinusOutput)
        mMixMinusOutput = output;
}

HRESULT CVynSwitcherInput::GetPortType(uint32_t* portType)
{
    if (!portType)
        return kNull;
    return ConvertPortType(mCache.Get(&TyvAtomInputProperties::Get_port_type), *portType) ? kOK : kFail;
}
HRESULT CVynSwitcherInput::GetInputAvailability(uint32_t* availability)
{
    if (!availability)
        return kNull;
    *availability = ConvertAvailability(mCache.Get(&TyvAtomInputProperties::Get_availability));
    return kOK;
}

// Writes the input number, narrowed to 16 bits, then lets fill set one field. The mask has to
// match that field: 0x01 for the long name, 0x02 for the short name, 0x04 for the external port
// type.
template <class Fill> HRESULT CVynSwitcherInput::SendProperties(uint8_t mask, Fill fill)
{
    const uint16_t input = uint16_t(mIndex);
    return Send<TyvAtomChangeInputProperties>(
        mVideoRoot.get(),
        [&](TyvAtomChangeInputProperties* a) {
            a->Set_input_id(input);
            fill(a);
        },
        mask);
}

HRESULT CVynSwitcherInput::SetShortName(CFStringRef name)
{
    if (!name)
        return kNull;
    // Room for four characters and the terminator, matching the four-byte short label field of
    // "InPr".
    char text[5] = {};
    VynstringToCharArray(name, text, sizeof text);
    // The cast matters where char is signed: byte 0xC3 would read as -61 and pass a plain
    // comparison with 127. One such byte rejects the whole name before anything is sent.
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) > 127)
            return kInvalid;
    return SendProperties(0x02, [&](TyvAtomChangeInputProperties* a) { a->SetString_short_label(text); });
}

HRESULT CVynSwitcherInput::SetLongName(CFStringRef name)
{
    if (!name)
        return kNull;
    // Twenty characters and the terminator, the width of the long label field.
    char text[21] = {};
    VynstringToCharArray(name, text, sizeof text);
    // With at least one multiview the label picture is rendered and queued before the name goes
    // out. A failure in either step returns early, so the name is not sent without its picture;
    // with no multiview the picture is skipped.
    if (mVideoRoot->GetMultiViewCount() > 0) {
        std::vector<uint8_t> image;
        if (!VynRenderLabel(text, mVideoRoot->GetLabelClass(), image) || image.empty())
            return kFail;
        HRESULT r = PrepareLabelTransfer(image.data(), static_cast<uint32_t>(image.size()));
        if (r < 0)
            return r;
    }
    return SendProperties(0x01, [&](TyvAtomChangeInputProperties* a) { a->SetString_label(text); });
}

HRESULT CVynSwitcherInput::PrepareLabelTransfer(const uint8_t* image, uint32_t size)
{
    if (!image)
        return kNull;
    // Only the exact size for the current label class is accepted, so a picture made for another
    // class is refused rather than cut or padded.
    if (size != VynLabelSize(mVideoRoot->GetLabelClass()))
        return kInvalid;
    return mVideoRoot->QueueLabelUpload(static_cast<uint32_t>(mIndex), image, size);
}

HRESULT CVynSwitcherInput::GetShortName(CFStringRef* name)
{
    if (!name)
        return kNull;
    // Copies the fixed-width label into a buffer one byte longer, which leaves room for a
    // terminator when the field is full, and returns an own copy that outlives the cache read.
    std::string text = mCache.ReadAs<TyvAtomInputProperties>([](const TyvAtomInputProperties* p) {
        char out[TyvAtomInputProperties::kWidth_short_label + 1];
        p->GetString_short_label(out, sizeof out);
        return std::string(out);
    });
    *name = nullptr;
    // The conversion's outcome is judged by the pointer alone, which is why it was cleared just
    // before: if it is still null the call reports kFail.
    VynstringFromStdString(name, text);
    return *name ? kOK : kFail;
}
HRESULT CVynSwitcherInput::GetLongName(CFStringRef* name)
{
    if (!name)
        return kNull;
    std::string text = mCache.ReadAs<TyvAtomInputProperties>([](const TyvAtomInputProperties* p) {
        char out[TyvAtomInputProperties::kWidth_label + 1];
        p->GetString_label(out, sizeof out);
        return std::string(out);
    });
    *name = nullptr;
    VynstringFromStdString(name, text);
    return *name ? kOK : kFail;
}
HRESULT CVynSwitcherInput::AreNamesDefault(bool* isDefault)
{
    if (!isDefault)
        return kNull;
    *isDefault = mCache.Get(&TyvAtomInputProperties::Get_names_default) != 0;
    return kOK;
}
HRESULT CVynSwitcherInput::ResetNames()
{
    // The request carries only the input number. The names held in the cache change when a later
    // "InPr" is handled.
    const uint16_t input = uint16_t(mIndex);
    return Send<TyvAtomResetInputLabels>(mVideoRoot.get(), [&](TyvAtomResetInputLabels* a) { a->Set_input_id(input); });
}
HRESULT CVynSwitcherInput::IsProgramTallied(bool* tallied)
{
    if (!tallied)
        return kNull;
    // Bit 0 is the program tally and bit 1 the preview tally; both getters take the lock that
    // SetTallySelection holds while it swaps the value.
    std::lock_guard<std::mutex> lock(mTallyMutex);
    *tallied = (mTally & 1) != 0;
    return kOK;
}
HRESULT CVynSwitcherInput::IsPreviewTallied(bool* tallied)
{
    if (!tallied)
        return kNull;
    std::lock_guard<std::mutex> lock(mTallyMutex);
    *tallied = (mTally & 2) != 0;
    return kOK;
}
HRESULT CVynSwitcherInput::GetAvailableExternalPortTypes(uint32_t* types)
{
    if (!types)
        return kNull;
    uint32_t v = CVynSwitcher::ConvertFromTyvInputPortType(
        mCache.Get(&TyvAtomInputProperties::Get_available_external_port_types));
    // A result of zero, meaning no port type could be reported, becomes kFail, and the caller's
    // variable is left as it was.
    if (v == 0)
        return kFail;
    *types = v;
    return kOK;
}
HRESULT CVynSwitcherInput::SetCurrentExternalPortType(uint32_t type)
{
    // Accepts exactly one of the six lowest bits. A combination such as 3 (1 | 2) is invalid,
    // since an input has one current port type.
    switch (type) {
    case 1: case 2: case 4: case 8: case 16: case 32:
        break;
    default:
        return kInvalid;
    }
    // The type must also be among those the input last reported. With 3 reported, asking for 4
    // gives 3 & 4 = 0 and is refused.
    if ((mCache.Get(&TyvAtomInputProperties::Get_available_external_port_types) & type) == 0)
        return kInvalid;
    return SendProperties(0x04, [&](TyvAtomChangeInputProperties* a) { a->Set_external_port_type(uint16_t(type)); });
}
HRESULT CVynSwitcherInput::GetCurrentExternalPortType(uint32_t* type)
{
    if (!type)
        return kNull;
    uint32_t v = CVynSwitcher::ConvertFromTyvInputPortType(mCache.Get(&TyvAtomInputProperties::Get_external_port_type));
    if (v == 0)
        return kFail;
    *type = v;
    return kOK;
}
HRESULT CVynSwitcherInput::GetInputId(VynSwitcherInputId* id)
{
    if (!id)
        return kNull;
    *id = mIndex;
    return kOK;
}

void CVynSwitcherInput::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code != VynFourCC("InPr") || !IsSized(atom, 44))
        return;
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    // Byte 40 must repeat the type fixed by InitialiseAsType. A message that arrives earlier, or
    // describes another port type, touches neither the cache nor the validity flag.
    if (!mTypeSet || now[40] != mType)
        return;
    mPropertiesReceived = true;
    uint8_t old[44];
    // Stores the new message and hands back the previous bytes for comparison. As the cache is
    // current before the first event goes out, a subscriber that calls a getter from its callback
    // reads the new value.
    mCache.Store(atom, old);
    // Each field is compared on its own, so one message raises only the events whose bytes
    // changed, and a repeat of the same message raises none. A change in availability updates the
    // cache but has no event here.
    if (FieldBytes(old + 10, 20) != FieldBytes(now + 10, 20))
        NotifyEvent(mSubscribers, VynFourCC("lgnm"));
    if (FieldBytes(old + 30, 4) != FieldBytes(now + 30, 4))
        NotifyEvent(mSubscribers, VynFourCC("shnm"));
    if (old[34] != now[34])
        NotifyEvent(mSubscribers, VynFourCC("andc"));
    if (Get16(old, 36) != Get16(now, 36))
        NotifyEvent(mSubscribers, VynFourCC("aept"));
    if (Get16(old, 38) != Get16(now, 38))
        NotifyEvent(mSubscribers, VynFourCC("cept"));
}

void CVynSwitcherInput::SetTallySelection(uint8_t tally)
{
    uint8_t old;
    {
        // The lock covers only the swap. Events go out after it is released, because a callback
        // that asks for the tally takes the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(mTallyMutex);
        old = mTally;
        mTally = tally;
    }
    // The exclusive or marks the bits that changed in either direction. From 1 to 3 it gives 2, so
    // only "iprt" is sent; from 1 to 2 it gives 3 and both events are sent.
    if ((old ^ tally) & 1)
        NotifyEvent(mSubscribers, VynFourCC("ipgt"));
    if ((old ^ tally) & 2)
        NotifyEvent(mSubscribers, VynFourCC("iprt"));
}

// ---------------------------------------------------------------------------------------------
// Auxiliary output

HRESULT CVynSwitcherInputAux::GetInputSource(VynSwitcherInputId* input)
{
    if (!input)
        return kNull;
    *input = mCache.Get(&TyvAtomAuxSource::Get_input_id);
    return kOK;
}
HRESULT CVynSwitcherInputAux::SetInputSource(VynSwitcherInputId input)
{
    // The id is checked at full width before it is cut to the 16 bits of the command, so an
    // invalid large id cannot wrap into another input's number.
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    const uint8_t aux = uint8_t(mIndex);
    return Send<TyvAtomChangeAuxSource>(
        mVideoRoot.get(),
        [&](TyvAtomChangeAuxSource* a) {
            a->Set_aux_index(aux);
            a->Set_input_id(uint16_t(input));
        },
        uint8_t(0x01));
}
HRESULT CVynSwitcherInputAux::GetInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    uint32_t product = 0;
    HRESULT r = mVideoRoot->GetProductId(&product);
    if (r < 0)
        return r;
    // The values are those of ConvertAvailability: 4 for each auxiliary output, plus 4096 or 8192
    // for the first two on the listed products. There index 0 gives 4100, index 1 gives 8196 and
    // index 2 stays at 4.
    uint32_t v = 4;
    if (product == kSplitAuxProducts[0] || product == kSplitAuxProducts[1]) {
        if (mIndex == 0)
            v |= 4096;
        else if (mIndex == 1)
            v |= 8192;
    }
    *mask = v;
    return kOK;
}
void CVynSwitcherInputAux::SetDisplayClock(std::unique_ptr<VynFeature> clock)
{
    // A later clock is not kept; it is destroyed together with the parameter.
    if (!mDisplayClock)
        mDisplayClock = std::move(clock);
}

void CVynSwitcherInputAux::SetMixMinusOutput(VynFeature* output)
{
    // Passed on to the input because that is where QueryInterface looks for the mix-minus output.
    // Without a holder the pointer is dropped.
    if (mHolder)
        mHolder->SetMixMinusOutput(output);
}
void CVynSwitcherInputAux::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code != VynFourCC("AuxS") || !IsSized(atom, 12))
        return;
    // Offset, width and event code: a change in the two bytes at offset 10, the selected source,
    // raises "ipsC".
    static const Watched w[] = {{10, 2, VynFourCC("ipsC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}

// ---------------------------------------------------------------------------------------------
// Colour generator

HRESULT CVynSwitcherInputColor::GetHue(double* degrees)
{
    // Hue is held in tenths of a degree, so a cached 2405 reads as 240.5; dividing by 10.0 keeps
    // the fraction.
    if (!degrees)
        return kNull;
    *degrees = mCache.Get(&TyvAtomColourSourceValue::Get_hue) / 10.0;
    return kOK;
}
HRESULT CVynSwitcherInputColor::GetSaturation(double* v)
{
    // Saturation, like luma below, is held in thousandths: 250 reads as 0.25.
    if (!v)
        return kNull;
    *v = mCache.Get(&TyvAtomColourSourceValue::Get_saturation) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherInputColor::GetLuma(double* v)
{
    if (!v)
        return kNull;
    *v = mCache.Get(&TyvAtomColourSourceValue::Get_luma) / 1000.0;
    return kOK;
}
// Counterpart of SendProperties for a colour generator, addressed by an 8-bit index; mask 0x01
// goes with hue, 0x02 with saturation and 0x04 with luma.
template <class Fill> HRESULT CVynSwitcherInputColor::SendValue(uint8_t mask, Fill fill)
{
    const uint8_t colour = uint8_t(mIndex);
    return Send<TyvAtomChangeColourSourceValue>(
        mVideoRoot.get(),
        [&](TyvAtomChangeColourSourceValue* a) {
            a->Set_colour_index(colour);
            fill(a);
        },
        mask);
}
HRESULT CVynSwitcherInputColor::SetHue(double degrees)
{
    uint16_t tenths;
    // An angle that the conversion rejects ends here, before a command is built.
    if (!VynAngleToTenths(degrees, tenths))
        return kInvalid;
    return SendValue(0x01, [&](TyvAtomChangeColourSourceValue* a) { a->Set_hue(tenths); });
}
HRESULT CVynSwitcherInputColor::SetSaturation(double v)
{
    // NaN has to be stopped before scaling, as converting it to an integer is undefined in C++.
    // The factor 1000.0 mirrors the divisor in the getter.
    if (VynIsNaN(v))
        return kInvalid;
    return SendValue(
        0x02, [&](TyvAtomChangeColourSourceValue* a) { a->Set_saturation(uint16_t(VynScaleFraction(v, 1000.0))); });
}
HRESULT CVynSwitcherInputColor::SetLuma(double v)
{
    if (VynIsNaN(v))
        return kInvalid;
    return SendValue(0x04,
                     [&](TyvAtomChangeColourSourceValue* a) { a->Set_luma(uint16_t(VynScaleFraction(v, 1000.0))); });
}
void CVynSwitcherInputColor::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code != VynFourCC("ColV") || !IsSized(atom, 16))
        return;
    // Three adjacent 16-bit values, each with its own event. The last one ends at byte 16, exactly
    // the length checked above.
    static const Watched w[] = {{10, 2, VynFourCC("HueC")}, {12, 2, VynFourCC("SatC")}, {14, 2, VynFourCC("LumC")}};
    StoreAndNotify(mCache, atom, mSubscribers, w);
}
