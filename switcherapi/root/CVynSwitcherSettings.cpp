// The root's switcher-wide settings: video modes, down-conversion, multiview modes, 3G-SDI level,
// time code, power status, Tessara cascade, streaming control, automatic video mode, product
// identity and network interfaces.
#include "CVynSwitcher.h"

#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "TyvAtom.h"
#include "VynProducts.h"
#include "WireAtom.h"

#include <cstring>

using vyn_wire::HostU32;
using vyn_wire::U8;

namespace {

} // namespace

// Getters answer from fields cached under mMutex, while setters send a message built by Send and
// leave the cached setting as it was. The message handlers in the second half write those fields
// from incoming messages, in many cases followed by a root event once the mutex is released. A
// setting therefore reads back its old value until the matching message arrives. SetAutoVideoMode
// is the one setter that also changes local state, the flag that SetVideoMode consults. TOP reads
// one entry of mTopLevel, which gates optional features, and has to be used with mMutex held.
#define TOP(offset) mTopLevel[offset]

// Builds one message, lets fill set its fields in host order, and hands it to the connection.
template <class A, class Fill>
static HRESULT Send(CVynSwitcher* root, Fill fill)
{
    // The message lives on the stack for this one send. The validity test comes before fill, so
    // the setters' lambdas can write through the pointer without checking it. PrepareForNetwork
    // must come after fill, because the fields are set in host order until then.
    TyvOutgoingAtom<A> out;
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}
// For messages that carry no fields of their own: the empty lambda leaves the message as
// TyvOutgoingAtom built it.
template <class A>
static HRESULT Send(CVynSwitcher* root)
{
    return Send<A>(root, [](A*) {});
}

HRESULT CVynSwitcher::GetProductName(CFStringRef* productName)
{
    // Errors are reported in order: E_POINTER for a null output, then E_FAIL if the stored bytes
    // cannot be made into a string.
    if (!productName)
        return E_POINTER;
    char name[41];
    {
        // Only the copy is made under the mutex. The string is created from the local buffer
        // afterwards, so a handler waiting for mMutex is not held up by the conversion.
        vyn_object::ScopedLock lock(&mMutex);
        std::memcpy(name, mProductName, sizeof name);
    }
    // All 41 bytes were copied as they stood, so the terminator is forced here. At most 40 bytes
    // of name remain even if the stored array holds no zero.
    name[40] = 0;
    // Cut to whole UTF-8 characters; a name that is not UTF-8 cannot become a string.
    if (!VynstringFromCharArray(productName, name))
        return E_FAIL;
    return S_OK;
}

HRESULT CVynSwitcher::GetVideoMode(uint32_t* videoMode)
{
    if (!videoMode)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *videoMode = mCoreVideoMode;
    return S_OK;
}

HRESULT CVynSwitcher::SetVideoMode(uint32_t videoMode)
{
    uint8_t number;
    // Converts the API's mode code to the one-byte number used in messages. A code without such a
    // number is refused before any state is looked at.
    if (!ToTyvVideoMode(videoMode, number))
        return E_INVALIDARG;
    vyn_object::ScopedLock lock(&mMutex);
    // The lookup is done under the mutex but its result is reported later. While automatic mode
    // blocks manual changes, even an unsupported mode gets S_FALSE; E_INVALIDARG for it appears
    // only once manual changes are allowed.
    bool supported = mSupportedVideoModes.count(videoMode) != 0;
    if (TOP(32) && !mManualModeAllowed)
        return S_FALSE;
    // The mutex is released before the message is handed to the connection. supported and number
    // are locals, so nothing guarded is read after this.
    lock.Unlock();
    if (!supported)
        return E_INVALIDARG;
    return Send<TyvAtomChangeCoreVideoMode>(this, [&](TyvAtomChangeCoreVideoMode* o) {
        o->Set_video_mode(number);
    });
}

HRESULT CVynSwitcher::DoesSupportVideoMode(uint32_t videoMode, bool* supported)
{
    if (!supported)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *supported = mSupportedVideoModes.count(videoMode) != 0;
    return S_OK;
}

HRESULT CVynSwitcher::DoesVideoModeChangeRequireReconfiguration(uint32_t videoMode, bool* requires)
{
    if (!requires)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    // The flag comes from the table that HandleAtomCapabilitiesVideoMode fills. Before that table
    // arrives it has no entries from the switcher, and a mode that is not in it gives E_INVALIDARG
    // with the output untouched.
    auto it = mSupportedVideoModes.find(videoMode);
    if (it == mSupportedVideoModes.end())
        return E_INVALIDARG;
    *requires = it->second.requiresReconfiguration;
    return S_OK;
}

HRESULT CVynSwitcher::GetMethodForDownConvertedSD(uint32_t* method)
{
    if (!method)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    // A zero capability entry means the feature is absent, and the caller gets E_NOTIMPL with the
    // output unchanged.
    if (!TOP(24))
        return E_NOTIMPL;
    *method = mDownConvertedSDMethod;
    return S_OK;
}

HRESULT CVynSwitcher::SetMethodForDownConvertedSD(uint32_t method)
{
    {
        vyn_object::ScopedLock lock(&mMutex);
        if (!TOP(24))
            return E_NOTIMPL;
    }
    uint8_t value;
    // These numbers are the indexes of kMethods in HandleAtomCurrentDownConvertedMode. Both places
    // must change together, or a method set here would be read back as another one.
    switch (method) {
    case kVynDownConversionMethodCentreCut: value = 0; break;
    case kVynDownConversionMethodLetterbox: value = 1; break;
    case kVynDownConversionMethodAnamorphic: value = 2; break;
    default: return E_INVALIDARG;
    }
    return Send<TyvAtomChangeCurrentDownConvertedMode>(this, [&](TyvAtomChangeCurrentDownConvertedMode* o) {
        o->Set_method(value);
    });
}

HRESULT CVynSwitcher::GetDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(25))
        return E_NOTIMPL;
    // This map holds only pairings reported by HandleAtomDownConvertedHDVideoMode. A core mode can
    // be supported and still give E_INVALIDARG here because no pairing for it has been received.
    auto it = mDownConvertedHDModes.find(coreVideoMode);
    if (it == mDownConvertedHDModes.end())
        return E_INVALIDARG;
    *mode = it->second;
    return S_OK;
}

HRESULT CVynSwitcher::SetDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t mode)
{
    uint32_t mask;
    {
        // The capability is tested in its own locked block ahead of the arguments, so a switcher
        // without the feature returns E_NOTIMPL even when the modes are invalid too.
        vyn_object::ScopedLock lock(&mMutex);
        if (!TOP(25))
            return E_NOTIMPL;
    }
    uint8_t coreNumber, number;
    if (!ToTyvVideoMode(coreVideoMode, coreNumber) || !ToTyvVideoMode(mode, number))
        return E_INVALIDARG;
    {
        vyn_object::ScopedLock lock(&mMutex);
        auto it = mSupportedVideoModes.find(coreVideoMode);
        if (it == mSupportedVideoModes.end())
            return E_INVALIDARG;
        // The mask is copied out because a new capabilities message may clear and refill the table
        // as soon as the mutex is released, which would leave the iterator dangling.
        mask = it->second.downConvertedHDModes;
    }
    // Bit n of the mask stands for the mode whose message number is n. With number 5 the test is
    // against 0x20, so a mask of 0x21 accepts numbers 0 and 5 and refuses 4.
    if (!(mask & (1u << number)))
        return E_INVALIDARG;
    return Send<TyvAtomChangeDownConvertedHDVideoMode>(this, [&](TyvAtomChangeDownConvertedHDVideoMode* o) {
        o->Set_core_video_mode(coreNumber);
        o->Set_down_converted_video_mode(number);
    });
}

HRESULT CVynSwitcher::DoesSupportDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t mode, bool* supported)
{
    if (!supported)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(25))
        return E_NOTIMPL;
    uint8_t number;
    if (!ToTyvVideoMode(mode, number))
        return E_INVALIDARG;
    // A core mode missing from the table is answered with S_OK and false, whereas a target mode
    // without a message number was already refused with E_INVALIDARG. The find result is tested
    // first, so the end iterator is not dereferenced.
    auto it = mSupportedVideoModes.find(coreVideoMode);
    *supported = it != mSupportedVideoModes.end() && (it->second.downConvertedHDModes & (1u << number));
    return S_OK;
}

HRESULT CVynSwitcher::GetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(14))
        return E_NOTIMPL;
    auto it = mMultiViewVideoModes.find(coreVideoMode);
    if (it == mMultiViewVideoModes.end())
        return E_INVALIDARG;
    *mode = it->second;
    return S_OK;
}

HRESULT CVynSwitcher::SetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t mode)
{
    uint8_t coreNumber, number;
    // Here the arguments are checked before the capability, the reverse of
    // SetDownConvertedHDVideoMode. An invalid mode gives E_INVALIDARG even on a switcher that
    // lacks the feature.
    if (!ToTyvVideoMode(coreVideoMode, coreNumber) || !ToTyvVideoMode(mode, number))
        return E_INVALIDARG;
    uint32_t mask;
    {
        vyn_object::ScopedLock lock(&mMutex);
        if (!TOP(14))
            return E_NOTIMPL;
        auto it = mSupportedVideoModes.find(coreVideoMode);
        if (it == mSupportedVideoModes.end())
            return E_INVALIDARG;
        mask = it->second.multiViewModes;
    }
    // Same bit test as for down-conversion, but against multiViewModes, so the two features can
    // allow different targets for one core mode.
    if (!(mask & (1u << number)))
        return E_INVALIDARG;
    return Send<TyvAtomChangeMultiViewVideoMode>(this, [&](TyvAtomChangeMultiViewVideoMode* o) {
        o->Set_core_video_mode(coreNumber);
        o->Set_multiview_video_mode(number);
    });
}

HRESULT CVynSwitcher::DoesSupportMultiViewVideoMode(uint32_t coreVideoMode, uint32_t mode, bool* supported)
{
    if (!supported)
        return E_POINTER;
    uint8_t number;
    if (!ToTyvVideoMode(mode, number))
        return E_INVALIDARG;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(14))
        return E_NOTIMPL;
    auto it = mSupportedVideoModes.find(coreVideoMode);
    *supported = it != mSupportedVideoModes.end() && (it->second.multiViewModes & (1u << number));
    return S_OK;
}

HRESULT CVynSwitcher::Get3GSDIOutputLevel(uint32_t* level)
{
    if (!level)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(29))
        return E_NOTIMPL;
    *level = m3GSDILevel;
    return S_OK;
}

HRESULT CVynSwitcher::Set3GSDIOutputLevel(uint32_t level)
{
    {
        vyn_object::ScopedLock lock(&mMutex);
        if (!TOP(29))
            return E_NOTIMPL;
    }
    return Send<TyvAtomChangeSDI3GOutputLevel>(this, [&](TyvAtomChangeSDI3GOutputLevel* o) {
        // The message carries a yes or no for level A. Any other argument is sent as 0, which
        // HandleAtomCurrentSDI3GOutputLevel maps to level B.
        o->Set_level_a(level == kVyn3GSDIOutputLevelA ? 1 : 0);
    });
}

HRESULT CVynSwitcher::GetPowerStatus(uint32_t* powerStatus)
{
    if (!powerStatus)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *powerStatus = mPowerStatus;
    return S_OK;
}

HRESULT CVynSwitcher::GetTimeCode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames, bool* dropFrame)
{
    if (!hours || !minutes || !seconds || !frames || !dropFrame)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    // S_FALSE means no time code has arrived yet, and the five outputs are left unwritten. It is a
    // success code, so a caller testing only for failure would go on to use unset values.
    if (!mTimeCodeReceived)
        return S_FALSE;
    *hours = mTimeCode[0];
    *minutes = mTimeCode[1];
    *seconds = mTimeCode[2];
    *frames = mTimeCode[3];
    *dropFrame = mTimeCodeDropFrame;
    return S_OK;
}

HRESULT CVynSwitcher::SetTimeCode(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    // Only the fixed field ranges are checked: 23:59:59:59 passes and hour 24 fails. The frame
    // limit does not depend on the current video mode.
    if (hours > 23 || minutes > 59 || seconds > 59 || frames > 59)
        return E_INVALIDARG;
    return Send<TyvAtomTimecode>(this, [&](TyvAtomTimecode* o) {
        o->Set_hours(hours);
        o->Set_minutes(minutes);
        o->Set_seconds(seconds);
        o->Set_frames(frames);
    });
}

// The result covers the sending alone. The time itself is read through GetTimeCode after
// HandleAtomTimecode has stored it.
HRESULT CVynSwitcher::RequestTimeCode() { return Send<TyvAtomTimecodeRequest>(this); }

HRESULT CVynSwitcher::GetTimeCodeLocked(bool* locked)
{
    if (!locked)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *locked = mTimeCodeLocked;
    return S_OK;
}

HRESULT CVynSwitcher::GetTimeCodeMode(uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    // As with the time code, S_FALSE says that no valid configuration message has been received,
    // and mode is not written.
    if (!mTimeCodeModeReceived)
        return S_FALSE;
    *mode = mTimeCodeMode;
    return S_OK;
}

HRESULT CVynSwitcher::SetTimeCodeMode(uint32_t mode)
{
    uint8_t value;
    if (mode == kVynTimeCodeModeFreeRun)
        value = 0;
    else if (mode == kVynTimeCodeModeTimeOfDay)
        value = 1;
    else
        return E_INVALIDARG;
    return Send<TyvAtomChangeTimecodeConfig>(this, [&](TyvAtomChangeTimecodeConfig* o) {
        o->Set_mode(value);
    });
}

HRESULT CVynSwitcher::GetAreOutputsConfigurable(bool* configurable)
{
    if (!configurable)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *configurable = TOP(31) != 0;
    return S_OK;
}

HRESULT CVynSwitcher::GetTessaraCascade(bool* cascade)
{
    vyn_object::ScopedLock lock(&mMutex);
    // The entry must be exactly 2, not merely nonzero. This test also precedes the null check, so
    // a null pointer gives E_NOTIMPL when the feature is absent and E_POINTER only when it is
    // present.
    if (TOP(19) != 2)
        return E_NOTIMPL;
    if (!cascade)
        return E_POINTER;
    *cascade = mTessaraCascade != 0;
    return S_OK;
}

HRESULT CVynSwitcher::SetTessaraCascade(bool cascade)
{
    {
        vyn_object::ScopedLock lock(&mMutex);
        if (TOP(19) != 2)
            return E_NOTIMPL;
    }
    return Send<TyvAtomTessaraCascade>(this, [&](TyvAtomTessaraCascade* o) {
        o->Set_cascaded(cascade ? 1 : 0);
    });
}

HRESULT CVynSwitcher::SuspendStreaming(uint32_t value)
{
    return Send<TyvAtomStreamingControl>(this, [&](TyvAtomStreamingControl* o) {
        // Suspending and resuming share one message and differ in the action: 0 here, together
        // with the caller's argument, and 1 in AllowStreamingToResume, which sets no argument.
        o->Set_action(0);
        o->Set_argument(value);
    });
}

HRESULT CVynSwitcher::AllowStreamingToResume() { return Send<TyvAtomStreamingControl>(this, [&](TyvAtomStreamingControl* o) { o->Set_action(1); }); }

HRESULT CVynSwitcher::DoesSupportAutoVideoMode(bool* supported)
{
    if (!supported)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    *supported = TOP(32) != 0;
    return S_OK;
}

HRESULT CVynSwitcher::GetAutoVideoMode(bool* on)
{
    if (!on)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(32))
        return E_NOTIMPL;
    *on = mAutoVideoModeOn;
    return S_OK;
}

HRESULT CVynSwitcher::GetAutoVideoModeDetected(bool* detected)
{
    if (!detected)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(32))
        return E_NOTIMPL;
    *detected = mAutoVideoModeDetected;
    return S_OK;
}

HRESULT CVynSwitcher::SetAutoVideoMode(bool on)
{
    vyn_object::ScopedLock lock(&mMutex);
    if (!TOP(32))
        return E_NOTIMPL;
    // Nothing is sent when the last reported state already matches. The comparison uses
    // mAutoVideoModeOn, which changes only in HandleAtomAutoVideoMode.
    if (on == mAutoVideoModeOn)
        return S_OK;
    // Updated ahead of the switcher's report, so that a caller who turns automatic mode off can
    // call SetVideoMode straight away instead of getting S_FALSE until the report arrives. The
    // handler later overwrites it with the reported state.
    mManualModeAllowed = !on;
    lock.Unlock();
    return Send<TyvAtomAutoVideoMode>(this, [&](TyvAtomAutoVideoMode* o) { o->Set_enabled(on ? 1 : 0); });
}

// Private operations.

HRESULT CVynSwitcher::GetProductId(uint32_t* productId)
{
    if (!productId)
        return E_POINTER;
    uint8_t model;
    {
        vyn_object::ScopedLock lock(&mMutex);
        model = mModel;
    }
    // The cached model byte is translated through the product table outside the mutex, since the
    // lookup needs only the local copy. A model without an entry gives E_FAIL.
    const VynProducts::Product* product = VynProducts::ProductForModel(model);
    if (!product)
        return E_FAIL;
    *productId = product->code;
    return S_OK;
}

HRESULT CVynSwitcher::SetTimeOfDay(uint32_t time, int32_t zone)
{
    // Both values go out as given, with no range check. The second is signed and counted in
    // minutes, so an offset of two hours is passed as 120.
    return Send<TyvAtomSetTimeOfDay>(this, [&](TyvAtomSetTimeOfDay* o) {
        o->Set_seconds(time);
        o->Set_utc_offset_minutes(zone);
    });
}

// Only the low three bits of the stored word are returned: a stored 0x0A reads as 2. The handler
// keeps and compares the full words.
#define VYN_NETWORK_GETTER(Name, index)                                                                                \
    HRESULT CVynSwitcher::Name(uint32_t* value)                                                                        \
    {                                                                                                                  \
        if (!value)                                                                                                    \
            return E_POINTER;                                                                                          \
        vyn_object::ScopedLock lock(&mMutex);                                                                          \
        *value = mNetworkInterfaces[index] & 7;                                                                        \
        return S_OK;                                                                                                   \
    }
// The indexes follow the order in which HandleAtomNetworkingInterfaceInformation reads its four
// words and lists its events. Reordering one without the others would attach a getter to the wrong
// value.
VYN_NETWORK_GETTER(GetAvailableNetworkInterfaces, 0)
VYN_NETWORK_GETTER(GetActiveNetworkInterfaces, 1)
VYN_NETWORK_GETTER(GetDefaultNetworkInterface, 2)
VYN_NETWORK_GETTER(GetStreamingNetworkInterface, 3)

// ---------------------------------------------------------------------------------------------
// Handlers of the settings messages

void CVynSwitcher::HandleAtomCapabilitiesVideoMode(void*, TyvAtomCapabilitiesVideoMode* atom)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    uint16_t size = vyn_wire::HostU16(p, 0);
    uint16_t count = vyn_wire::HostU16(p, 8);
    // The table is cleared and rebuilt under one lock, so readers see the old set or the new one
    // and not a half-filled table.
    vyn_object::ScopedLock lock(&mMutex);
    mSupportedVideoModes.clear();
    // Entries are 13 bytes each and start at offset 12. The loop stops at the stated count or at
    // the last entry that fits in the message size, whichever comes first. With size 38 and count
    // 5, entries end at 25 and 38, and the third would end at 51, so two are read.
    for (uint32_t i = 0; i < count && 12u + 13u * (i + 1) <= size; ++i) {
        const uint8_t* e = p + 12 + 13 * i;
        uint32_t code;
        // A mode number this library does not know is skipped without ending the loop, so the
        // entries after it are still used.
        if (!ToVynVideoMode(e[0], code))
            continue;
        VideoModeInfo info;
        info.multiViewModes = HostU32(e, 4);
        info.downConvertedHDModes = HostU32(e, 8);
        info.requiresReconfiguration = e[12] != 0;
        // If two entries map to the same code, the later one replaces the earlier.
        mSupportedVideoModes[code] = info;
    }
    mValidBits |= kValidVideoModes;
}

void CVynSwitcher::HandleAtomCoreVideoMode(void*, TyvAtomCoreVideoMode* atom)
{
    uint32_t code;
    // An unknown number is dropped before anything is stored, which keeps the previous mode and
    // raises no event.
    if (!ToVynVideoMode(U8(atom, 8), code))
        return;
    vyn_object::ScopedLock lock(&mMutex);
    // The comparison has to precede the assignment. The valid bit is set even when the mode is
    // unchanged, so a first report equal to the initial value still counts as received.
    bool changed = mCoreVideoMode != code;
    mCoreVideoMode = code;
    mValidBits |= kValidVideoMode;
    // Released before NotifyRoot, so subscribers do not run while this handler holds mMutex, and a
    // getter they call already sees the new value.
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventVideoModeChanged, 0);
}

void CVynSwitcher::HandleAtomCurrentDownConvertedMode(void*, TyvAtomCurrentDownConvertedMode* atom)
{
    static const uint32_t kMethods[3] = {kVynDownConversionMethodCentreCut, kVynDownConversionMethodLetterbox,
                                         kVynDownConversionMethodAnamorphic};
    uint8_t v = U8(atom, 8);
    // Keeps the index inside the three-entry table; larger values are ignored.
    if (v > 2)
        return;
    vyn_object::ScopedLock lock(&mMutex);
    bool changed = mDownConvertedSDMethod != kMethods[v];
    mDownConvertedSDMethod = kMethods[v];
    mValidBits |= kValidDownConvertedSD;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventMethodForDownConvertedSDChanged, 0);
}

void CVynSwitcher::HandleAtomDownConvertedHDVideoMode(void*, TyvAtomDownConvertedHDVideoMode* atom)
{
    uint32_t core, mode;
    if (!ToVynVideoMode(U8(atom, 8), core) || !ToVynVideoMode(U8(atom, 9), mode))
        return;
    vyn_object::ScopedLock lock(&mMutex);
    auto it = mDownConvertedHDModes.find(core);
    // The first report for a core mode counts as a change because no pairing exists yet. This must
    // be worked out before the assignment below, which inserts the key.
    bool changed = it == mDownConvertedHDModes.end() || it->second != mode;
    mDownConvertedHDModes[core] = mode;
    lock.Unlock();
    // The event carries the core mode, telling subscribers which pairing to read again.
    if (changed)
        NotifyRoot(kVynSwitcherEventDownConvertedHDVideoModeChanged, core);
}

void CVynSwitcher::HandleAtomMultiViewVideoMode(void*, TyvAtomMultiViewVideoMode* atom)
{
    uint32_t core, mode;
    if (!ToVynVideoMode(U8(atom, 8), core) || !ToVynVideoMode(U8(atom, 9), mode))
        return;
    vyn_object::ScopedLock lock(&mMutex);
    auto it = mMultiViewVideoModes.find(core);
    bool changed = it == mMultiViewVideoModes.end() || it->second != mode;
    mMultiViewVideoModes[core] = mode;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventMultiViewVideoModeChanged, core);
}

void CVynSwitcher::HandleAtomCurrentSDI3GOutputLevel(void*, TyvAtomCurrentSDI3GOutputLevel* atom)
{
    // Any nonzero byte is taken as level A, and zero as level B.
    uint32_t level = U8(atom, 8) ? kVyn3GSDIOutputLevelA : kVyn3GSDIOutputLevelB;
    vyn_object::ScopedLock lock(&mMutex);
    bool changed = m3GSDILevel != level;
    m3GSDILevel = level;
    mValidBits |= kValid3GSDILevel;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEvent3GSDIOutputLevelChanged, 0);
}

void CVynSwitcher::HandleAtomAutoVideoMode(void*, TyvAtomAutoVideoMode* atom)
{
    bool on = U8(atom, 8) != 0;
    bool detected = U8(atom, 9) != 0;
    vyn_object::ScopedLock lock(&mMutex);
    bool onChanged = mAutoVideoModeOn != on;
    bool detectedChanged = mAutoVideoModeDetected != detected;
    mAutoVideoModeOn = on;
    // Manual changes follow the reported state, replacing the early value SetAutoVideoMode may
    // have stored.
    mManualModeAllowed = !on;
    mAutoVideoModeDetected = detected;
    // Both flags are stored before either event is raised, so a subscriber reacting to the first
    // event already reads the new value of the other.
    lock.Unlock();
    if (onChanged)
        NotifyRoot(kVynSwitcherEventAutoVideoModeChanged, 0);
    if (detectedChanged)
        NotifyRoot(kVynSwitcherEventAutoVideoModeDetectedChanged, 0);
}

void CVynSwitcher::HandleAtomTimecode(void*, TyvAtomTimecode* atom)
{
    // The four time bytes are at offsets 8 to 11 and the drop-frame flag at 13; the byte at 12 is
    // not read.
    uint8_t tc[4] = {U8(atom, 8), U8(atom, 9), U8(atom, 10), U8(atom, 11)};
    bool drop = U8(atom, 13) != 0;
    vyn_object::ScopedLock lock(&mMutex);
    bool changed = std::memcmp(tc, mTimeCode, 4) != 0 || drop != mTimeCodeDropFrame;
    std::memcpy(mTimeCode, tc, 4);
    mTimeCodeDropFrame = drop;
    // Set whether or not the time differs. A first message equal to the stored values raises no
    // event, yet from then on GetTimeCode returns S_OK.
    mTimeCodeReceived = true;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventTimeCodeChanged, 0);
}

void CVynSwitcher::HandleAtomTimecodeLocked(void*, TyvAtomTimecodeLocked* atom)
{
    bool locked = U8(atom, 8) != 0;
    vyn_object::ScopedLock lock(&mMutex);
    bool changed = mTimeCodeLocked != locked;
    mTimeCodeLocked = locked;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventTimeCodeLockedChanged, 0);
}

void CVynSwitcher::HandleAtomTimecodeConfig(void*, TyvAtomTimecodeConfig* atom)
{
    uint8_t v = U8(atom, 8);
    // A value other than 0 or 1 is ignored, and if none was valid before, GetTimeCodeMode goes on
    // returning S_FALSE.
    if (v > 1)
        return;
    uint32_t mode = v ? kVynTimeCodeModeTimeOfDay : kVynTimeCodeModeFreeRun;
    vyn_object::ScopedLock lock(&mMutex);
    bool changed = mTimeCodeMode != mode;
    mTimeCodeMode = mode;
    mTimeCodeModeReceived = true;
    lock.Unlock();
    if (changed)
        NotifyRoot(kVynSwitcherEventTimeCodeModeChanged, 0);
}

void CVynSwitcher::HandleAtomPowerStatus(void*, TyvAtomPowerStatus* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    mPowerStatus = U8(atom, 8);
    mValidBits |= kValidPowerStatus;
    lock.Unlock();
    // Raised for each message received, without comparing against the old status, so subscribers
    // must expect repeats with the same value.
    NotifyRoot(kVynSwitcherEventPowerStatusChanged, 0);
}

void CVynSwitcher::HandleAtomWarningMessage(void*, TyvAtomWarningMessage*) {}

void CVynSwitcher::HandleAtomTessaraCascade(void*, TyvAtomTessaraCascade* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    // The byte is stored as received and GetTessaraCascade turns it into a bool. The event below
    // follows each message, changed or not.
    mTessaraCascade = U8(atom, 8);
    lock.Unlock();
    NotifyRoot(kVynSwitcherEventTessaraCascadeChanged, 0);
}

void CVynSwitcher::HandleAtomNetworkingInterfaceInformation(void*, TyvAtomNetworkingInterfaceInformation* atom)
{
    uint32_t v[4] = {HostU32(atom, 8), HostU32(atom, 12), HostU32(atom, 16), HostU32(atom, 20)};
    vyn_object::ScopedLock lock(&mMutex);
    bool changed[4];
    // Differences are recorded per word while the mutex is held, because the old values are gone
    // once overwritten. The events follow after the unlock, one for each changed word, so going
    // from {1, 1, 1, 1} to {3, 1, 1, 1} raises only the first.
    for (int i = 0; i < 4; ++i) {
        changed[i] = mNetworkInterfaces[i] != v[i];
        mNetworkInterfaces[i] = v[i];
    }
    lock.Unlock();
    static const uint32_t kEvents[4] = {
        kVynSwitcherEventAvailableNetworkInterfacesChanged, kVynSwitcherEventActiveNetworkInterfacesChanged,
        kVynSwitcherEventDefaultNetworkInterfaceChanged, kVynSwitcherEventStreamingNetworkInterfaceChanged};
    for (int i = 0; i < 4; ++i)
        if (changed[i])
            NotifyRoot(kEvents[i], 0);
}
