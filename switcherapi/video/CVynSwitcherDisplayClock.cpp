#include "CVynSwitcherDisplayClock.h"

#include "VynCommon.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace vyn_video;
using vyn_wire::WireAtom;

namespace {
constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

const uint32_t kModes[3] = {C("dtyD"), C("dtyU"), C("dtyT")};
const uint32_t kStates[3] = {C("dsST"), C("dsRU"), C("dsRE")};

// Notified in this order when their bytes of "DCPV" changed; the start value is one event.
struct PropertyEvent {
    uint8_t offset;
    uint8_t width;
    uint32_t event;
};
const PropertyEvent kPropertyEvents[] = {
    {9, 1, C("enaC")},  {10, 2, C("sizC")}, {12, 2, C("opcC")}, {14, 2, C("psxC")}, {16, 2, C("psyC")},
    {18, 1, C("auhC")}, {19, 4, C("strC")}, {23, 1, C("typC")}, {24, 1, C("staC")},
};
} // namespace

CVynSwitcherDisplayClock::CVynSwitcherDisplayClock(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    if (!mVideoRoot)
        throw std::invalid_argument("display clock without a root");
}

HRESULT CVynSwitcherDisplayClock::QueryInterface(REFIID iid, LPVOID* out)
{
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
    if (std::isnan(v))
        return 0;
    return static_cast<int16_t>(std::trunc(VynClamp(v * 1000.0, -limit, limit)));
}

HRESULT CVynSwitcherDisplayClock::SendChange(uint16_t mask, size_t offset, uint32_t value, unsigned width)
{
    WireAtom a(36, C("DCPC"));
    a.U16(8, mask).U8(10, uint8_t(mIndex));
    if (width == 1)
        a.U8(offset, uint8_t(value));
    else if (width == 2)
        a.U16(offset, uint16_t(value));
    else
        a.U32(offset, value);
    return Send(mVideoRoot.get(), a);
}

HRESULT CVynSwitcherDisplayClock::SendControl(uint8_t command)
{
    WireAtom a(12, C("DCSC"));
    a.U8(8, uint8_t(mIndex)).U8(9, command);
    return Send(mVideoRoot.get(), a);
}

HRESULT CVynSwitcherDisplayClock::RequestTime()
{
    WireAtom a(12, C("DSTR"));
    a.U8(8, uint8_t(mIndex));
    return Send(mVideoRoot.get(), a);
}

HRESULT CVynSwitcherDisplayClock::SetEnabled(bool enabled) { return SendChange(0x0001, 11, enabled ? 1 : 0, 1); }
HRESULT CVynSwitcherDisplayClock::SetSize(uint16_t size) { return SendChange(0x0002, 12, size > 100 ? 100 : size, 2); }
HRESULT CVynSwitcherDisplayClock::SetOpacity(uint16_t opacity)
{
    return SendChange(0x0004, 14, opacity > 100 ? 100 : opacity, 2);
}
HRESULT CVynSwitcherDisplayClock::SetPositionX(double x)
{
    return SendChange(0x0008, 16, uint16_t(PositionToWire(x, 16000.0)), 2);
}
HRESULT CVynSwitcherDisplayClock::SetPositionY(double y)
{
    return SendChange(0x0010, 18, uint16_t(PositionToWire(y, 9000.0)), 2);
}
HRESULT CVynSwitcherDisplayClock::SetAutoHide(bool autoHide) { return SendChange(0x0020, 20, autoHide ? 1 : 0, 1); }

HRESULT CVynSwitcherDisplayClock::SetStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    WireAtom a(36, C("DCPC"));
    a.U16(8, 0x0040).U8(10, uint8_t(mIndex)).U8(21, hours).U8(22, minutes).U8(23, seconds).U8(24, frames);
    return Send(mVideoRoot.get(), a);
}

HRESULT CVynSwitcherDisplayClock::SetStartFromFrames(uint32_t frames) { return SendChange(0x0080, 28, frames, 4); }

HRESULT CVynSwitcherDisplayClock::SetClockMode(uint32_t mode)
{
    for (uint8_t n = 0; n < 3; ++n)
        if (kModes[n] == mode)
            return SendChange(0x0100, 32, n, 1);
    return kInvalid;
}

HRESULT CVynSwitcherDisplayClock::GetEnabled(bool* enabled)
{
    if (!enabled)
        return kNull;
    *enabled = mProperties.U8(9) != 0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetSize(uint16_t* size)
{
    if (!size)
        return kNull;
    *size = mProperties.U16(10);
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetOpacity(uint16_t* opacity)
{
    if (!opacity)
        return kNull;
    *opacity = mProperties.U16(12);
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetPositionX(double* x)
{
    if (!x)
        return kNull;
    *x = int16_t(mProperties.U16(14)) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetPositionY(double* y)
{
    if (!y)
        return kNull;
    *y = int16_t(mProperties.U16(16)) / 1000.0;
    return kOK;
}
HRESULT CVynSwitcherDisplayClock::GetAutoHide(bool* autoHide)
{
    if (!autoHide)
        return kNull;
    *autoHide = mProperties.U8(18) != 0;
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetStartFrom(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames)
{
    if (!hours || !minutes || !seconds || !frames)
        return kNull;
    mProperties.Read([&](const uint8_t* p) {
        *hours = p[19];
        *minutes = p[20];
        *seconds = p[21];
        *frames = p[22];
        return 0;
    });
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockMode(uint32_t* mode)
{
    if (!mode)
        return kNull;
    uint8_t n = mProperties.U8(23);
    if (n > 2)
        return kFail;
    *mode = kModes[n];
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockState(uint32_t* state)
{
    if (!state)
        return kNull;
    uint8_t n = mProperties.U8(24);
    if (n > 2)
        return kFail;
    *state = kStates[n];
    return kOK;
}

HRESULT CVynSwitcherDisplayClock::GetClockTime(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames)
{
    if (!hours || !minutes || !seconds || !frames)
        return kNull;
    mTime.Read([&](const uint8_t* p) {
        *hours = p[9];
        *minutes = p[10];
        *seconds = p[11];
        *frames = p[12];
        return 0;
    });
    return kOK;
}

void CVynSwitcherDisplayClock::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == C("DCPV")) {
        uint8_t old[28];
        mProperties.Store(atom, old);
        const uint8_t* now = static_cast<const uint8_t*>(atom);
        for (const PropertyEvent& e : kPropertyEvents)
            if (std::memcmp(old + e.offset, now + e.offset, e.width) != 0)
                NotifyEvent(mSubscribers, e.event);
    } else if (code == C("DSTV")) {
        uint8_t old[16];
        mTime.Store(atom, old);
        NotifyEvent(mSubscribers, C("timC"));
    }
}
