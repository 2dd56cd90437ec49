/*
 * Exposes one on-screen clock as a COM-style object that turns setter calls into change atoms and
 * keeps the switcher's reported state for the getters. Setters and commands only send and never
 * touch the caches, so a getter keeps its old value until HandleRoutedAtom stores a new state
 * atom. That method is the sole writer of both caches and raises the events after storing.
 * Identity and reference count are delegated to the holder, or to the video root when there is no
 * holder.
 */
#include "CVynSwitcherDisplayClock.h"

#include "VynCommon.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace vyn_video;

namespace {

// The position in this table is the mode number in the atoms: SetClockMode sends the index and
// GetClockMode looks it up, so reordering the entries changes what is sent.
const uint32_t kModes[3] = {VynFourCC("dtyD"), VynFourCC("dtyU"), VynFourCC("dtyT")};
// Also indexed by the number in the atom, and read only by GetClockState.
const uint32_t kStates[3] = {VynFourCC("dsST"), VynFourCC("dsRU"), VynFourCC("dsRE")};

// Notified in this order when their bytes of "DCPV" changed; the start value is one event.
struct PropertyEvent {
    // Counted from the start of the whole atom, because HandleRoutedAtom adds it to the atom
    // pointer itself.
    uint8_t offset;
    uint8_t width;
    uint32_t event;
};
// The strC entry spans four bytes, so changing several parts of the start value at once still
// raises a single event. Every range must stay inside the 28 bytes that HandleRoutedAtom keeps of
// the old atom.
const PropertyEvent kPropertyEvents[] = {
    {9, 1, VynFourCC("enaC")},  {10, 2, VynFourCC("sizC")}, {12, 2, VynFourCC("opcC")},
    {14, 2, VynFourCC("psxC")}, {16, 2, VynFourCC("psyC")}, {18, 1, VynFourCC("auhC")},
    {19, 4, VynFourCC("strC")}, {23, 1, VynFourCC("typC")}, {24, 1, VynFourCC("staC")},
};
} // namespace

CVynSwitcherDisplayClock::CVynSwitcherDisplayClock(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    // AddRef, Release and the send methods use the root without a check, so a null one is refused
    // here.
    if (!mVideoRoot)
        throw std::invalid_argument("display clock without a root");
}

HRESULT CVynSwitcherDisplayClock::QueryInterface(REFIID iid, LPVOID* out)
{
    // With a holder the whole query goes there, null check included, so that the clock and its
    // output answer as one object. The code below runs only when there is no holder.
    if (IUnknown* holder = Holder())
        return holder->QueryInterface(iid, out);
    if (!out)
        return kNull;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherDisplayClock)) {
        AddRef();
        *out = static_cast<IVynSwitcherDisplayClock*>(this);
        return kOK;
    }
    *out = nullptr;
    return kNoInterface;
}

ULONG CVynSwitcherDisplayClock::AddRef()
{
    // The clock has no count of its own: a reference taken on it keeps the holder alive, or the
    // root if there is no holder. Release has to pick the same target to stay balanced.
    IUnknown* holder = Holder();
    return holder ? holder->AddRef() : mVideoRoot->AddRef();
}

ULONG CVynSwitcherDisplayClock::Release()
{
    IUnknown* holder = Holder();
    return holder ? holder->Release() : mVideoRoot->Release();
}

int16_t CVynSwitcherDisplayClock::PositionToWire(double v, double limit)
{
    // NaN must be caught first, since converting it to an integer is undefined. Both limits in
    // use, 16000 and 9000, fit in int16_t. For example 1.2345 becomes 1234, -1.2345 becomes -1234,
    // and 20.0 with limit 16000 becomes 16000.
    if (std::isnan(v))
        return 0;
    return static_cast<int16_t>(std::trunc(VynClamp(v * 1000.0, -limit, limit)));
}

using ClockChange = TyvAtomChangeDisplayClockProperties;

// The mask has one bit per setting and tells which field of the atom counts, so each setter must
// pair its bit with the field its fill writes.
template <class Fill> HRESULT CVynSwitcherDisplayClock::SendChange(uint16_t mask, Fill fill)
{
    const uint8_t index = uint8_t(mIndex);
    return Send<ClockChange>(
        mVideoRoot.get(),
        [&](ClockChange* a) {
            a->Set_clock_index(index);
            fill(a);
        },
        mask);
}

// Start, Stop and Reset differ only in the number passed here. The state seen by GetClockState
// does not move until a "DCPV" atom reports it.
HRESULT CVynSwitcherDisplayClock::SendControl(uint8_t command)
{
    const uint8_t index = uint8_t(mIndex);
    return Send<TyvAtomControlDisplayClock>(mVideoRoot.get(), [&](TyvAtomControlDisplayClock* a) {
        a->Set_clock_index(index);
        a->Set_action(command);
    });
}

// Only asks for the time and returns none. GetClockTime reads the last stored "DSTV", whose
// arrival is announced by timC.
HRESULT CVynSwitcherDisplayClock::RequestTime()
{
    const uint8_t index = uint8_t(mIndex);
    return Send<TyvAtomRequestDisplayClockTime>(mVideoRoot.get(),
                                                [&](TyvAtomRequestDisplayClockTime* a) { a->Set_clock_index(index); });
}

HRESULT CVynSwitcherDisplayClock::SetEnabled(bool enabled)
{
    return SendChange(0x0001, [&](ClockChange* a) { a->Set_enabled(enabled ? 1 : 0); });
}
HRESULT CVynSwitcherDisplayClock::SetSize(uint16_t size)
{
    // Values over 100 are lowered to 100 rather than refused, so 250 is sent as 100 and the caller
    // gets no error for it.
    return SendChange(0x0002, [&](ClockChange* a) { a->Set_size(size > 100 ? 100 : size); });
}
HRESULT CVynSwitcherDisplayClock::SetOpacity(uint16_t opacity)
{
    return SendChange(0x0004, [&](ClockChange* a) { a->Set_opacity(opacity > 100 ? 100 : opacity); });
}
HRESULT CVynSwitcherDisplayClock::SetPositionX(double x)
{
    // The limit is in thousandths, so x is held to -16.0 to 16.0; SetPositionY holds y to -9.0 to
    // 9.0 in the same way.
    return SendChange(0x0008, [&](ClockChange* a) { a->Set_position_x(PositionToWire(x, 16000.0)); });
}
HRESULT CVynSwitcherDisplayClock::SetPositionY(double y)
{
    return SendChange(0x0010, [&](ClockChange* a) { a->Set_position_y(PositionToWire(y, 9000.0)); });
}
HRESULT CVynSwitcherDisplayClock::SetAutoHide(bool autoHide)
{
    return SendChange(0x0020, [&](ClockChange* a) { a->Set_auto_hide(autoHide ? 1 : 0); });
}

HRESULT CVynSwitcherDisplayClock::SetStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    // The four parts share one mask bit and so always travel together; a single part cannot be
    // changed alone. They are passed on without a range check.
    return SendChange(0x0040, [&](ClockChange* a) {
        a->Set_start_hours(hours);
        a->Set_start_minutes(minutes);
        a->Set_start_seconds(seconds);
        a->Set_start_frames(frames);
    });
}

HRESULT CVynSwitcherDisplayClock::SetStartFromFrames(uint32_t frames)
{
    // This is a field and mask bit of its own, separate from the four parts sent by SetStartFrom.
    return SendChange(0x0080, [&](ClockChange* a) { a->Set_start_time_frames(frames); });
}

HRESULT CVynSwitcherDisplayClock::SetClockMode(uint32_t mode)
{
    // Translates the four-character code to its table index. A code that is not in the table
    // returns kInvalid and nothing is sent.
    for (uint8_t n = 0; n < 3; ++n)
        if (kModes[n] == mode)
            return SendChange(0x0100, [&](ClockChange* a) { a->Set_clock_mode(n); });
    return kInvalid;
}

HRESULT CVynSwitcherDisplayClock::GetEnabled(bool* enabled)
{
    if (!enabled)
        return kNull;
    *enabled = mProperties.Get(&Properties::Get_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetSize(uint16_t* size)
{
    if (!size)
        return kNull;
    *size = mProperties.Get(&Properties::Get_size);
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetOpacity(uint16_t* opacity)
{
    if (!opacity)
        return kNull;
    *opacity = mProperties.Get(&Properties::Get_opacity);
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetPositionX(double* x)
{
    // Undoes the scaling of PositionToWire, so a stored 1234 reads as 1.234.
    if (!x)
        return kNull;
    *x = mProperties.Get(&Properties::Get_position_x) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetPositionY(double* y)
{
    if (!y)
        return kNull;
    *y = mProperties.Get(&Properties::Get_position_y) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetAutoHide(bool* autoHide)
{
    if (!autoHide)
        return kNull;
    *autoHide = mProperties.Get(&Properties::Get_auto_hide) != 0;
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetStartFrom(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames)
{
    // All four pointers are required, and they are checked before any is written, so a failed call
    // leaves the outputs untouched.
    if (!hours || !minutes || !seconds || !frames)
        return kNull;
    // One ReadAs call takes the four parts together instead of in four separate reads, between
    // which a new atom could be stored.
    mProperties.ReadAs<Properties>([&](const Properties* p) {
        *hours = p->Get_start_hours();
        *minutes = p->Get_start_minutes();
        *seconds = p->Get_start_seconds();
        *frames = p->Get_start_frames();
        return 0;
    });
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockMode(uint32_t* mode)
{
    if (!mode)
        return kNull;
    uint8_t n = mProperties.Get(&Properties::Get_clock_mode);
    // The number comes from the switcher, so it is checked before it indexes the three-entry
    // table. On failure the output is left alone.
    if (n > 2)
        return kFail;
    *mode = kModes[n];
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockState(uint32_t* state)
{
    if (!state)
        return kNull;
    uint8_t n = mProperties.Get(&Properties::Get_clock_state);
    if (n > 2)
        return kFail;
    *state = kStates[n];
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockTime(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames)
{
    if (!hours || !minutes || !seconds || !frames)
        return kNull;
    mTime.ReadAs<TyvAtomDisplayClockTime>([&](const TyvAtomDisplayClockTime* t) {
        *hours = t->Get_hours();
        *minutes = t->Get_minutes();
        *seconds = t->Get_seconds();
        *frames = t->Get_frames();
        return 0;
    });
    return kOK;
}

void CVynSwitcherDisplayClock::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == VynFourCC("DCPV")) {
        uint8_t old[28];
        // Store replaces the cached atom and hands back the previous bytes in old. Because it runs
        // before the notifications, a callback that calls a getter already sees the new values.
        mProperties.Store(atom, old);
        const uint8_t* now = static_cast<const uint8_t*>(atom);
        // Each range is compared on its own, so one atom can raise several events, or none when it
        // repeats the known state.
        for (const PropertyEvent& e : kPropertyEvents)
            if (std::memcmp(old + e.offset, now + e.offset, e.width) != 0)
                NotifyEvent(mSubscribers, e.event);
    } else if (code == VynFourCC("DSTV")) {
        uint8_t old[16];
        mTime.Store(atom, old);
        // Sent for every time atom, even when the time is the same as before, so a reply to
        // RequestTime is always noticed.
        NotifyEvent(mSubscribers, VynFourCC("timC"));
    }
}
