/*
 * Serves vendor control requests for a simulated microcontroller and passes request codes it does
 * not handle to SimBridgeDevice. control() sends register access through busBusy() and bus access
 * through readWord() and writeWord(), which share the flash, page buffer and busy counters.
 * Requests 0xE3, 0xE6, 0xE8 and 0xE9 stall until 0xE4 has switched JTAG on, and again after 0xE5.
 * The public accessors return copies made under the recursive mutex, so a test never holds a
 * reference into live state.
 */
#include "SimPanelDevice.h"

#include <algorithm>
#include <cstring>

using namespace Vyn::USB;

namespace sim {

namespace {

constexpr uint32_t kCommand = 0xFFFE1404, kStatus = 0xFFFE1408, kFlashBase = 0x80000000, kUserPage = 0x800000;
const uint32_t kSizes[8] = {32, 64, 128, 256, 384, 512, 768, 1024};

VynUsbReturn answer(VynUsb_DevRequest& r, const uint8_t* data, size_t n)
{
    const size_t k = std::min<size_t>(n, r.wLength);
    if (k && r.pData)
        std::memcpy(r.pData, data, k);
    r.wLenDone = uint32_t(k);
    return kVynUsbSuccess;
}

VynUsbReturn accepted(VynUsb_DevRequest& r)
{
    r.wLenDone = r.wLength;
    return kVynUsbSuccess;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

SimPanelDevice* SimPanelDevice::Create(SimPanelState state) { return new SimPanelDevice(std::move(state)); }

// The base copies state.bridge before state is moved into p_; bases are initialised first, so the
// move cannot empty the bridge part too early.
SimPanelDevice::SimPanelDevice(SimPanelState state)
    : SimBridgeDevice(state.bridge)
    , p_(std::move(state))
{
    // An empty flash is created erased at the coded size: code 2 selects 128, giving 131072 bytes
    // of 0xFF. A flash supplied by the caller keeps its own length.
    if (p_.flash.empty())
        p_.flash.assign(kSizes[p_.flashSizeCode & 7] * 1024, 0xFF);
}

SimPanelState SimPanelDevice::panel() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimPanelState p = p_;
    // The base works on s_, so the bridge part is taken from there; p_.bridge still holds what was
    // last passed in.
    p.bridge = s_;
    return p;
}

void SimPanelDevice::setPanel(const SimPanelState& state)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    p_ = state;
}

std::vector<SimJtagClock> SimPanelDevice::clocks() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return clocks_;
}

std::vector<uint32_t> SimPanelDevice::commands() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return commands_;
}

bool SimPanelDevice::jtagActive() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return jtag_;
}

bool SimPanelDevice::halted() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return halted_;
}

bool SimPanelDevice::busBusy()
{
    if (p_.busyForever)
        return true;
    // A value of -1 means no countdown is running. With busyAnswers 2 the calls return true, true,
    // false, and the last one restores -1 so that the next register request counts afresh.
    if (busyLeft_ < 0)
        busyLeft_ = p_.busyAnswers;
    if (busyLeft_ > 0) {
        --busyLeft_;
        return true;
    }
    busyLeft_ = -1;
    return false;
}

uint32_t SimPanelDevice::readWord(uint32_t a)
{
    if (a == kStatus) {
        uint32_t s = uint32_t(p_.flashSizeCode & 7) << 13;
        if (p_.flashError)
            s |= 0x08;
        // Reading the status is what makes time pass: each read uses up one busy step, and bit 0
        // (ready) appears only once none are left. Size code 2 then reads as 0x4001.
        if (flashBusy_ > 0)
            --flashBusy_;
        else
            s |= 1;
        return s;
    }
    const Bytes* mem = nullptr;
    uint64_t off = 0;
    if (a >= kFlashBase + kUserPage && a < kFlashBase + kUserPage + 512) {
        mem = &p_.userPage;
        off = a - kFlashBase - kUserPage;
    } else if (a >= kFlashBase && a - kFlashBase + 4 <= p_.flash.size()) {
        mem = &p_.flash;
        off = a - kFlashBase;
    }
    if (!mem)
        return 0;
    const uint8_t* b = mem->data() + off;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void SimPanelDevice::writeWord(uint32_t a, uint32_t v)
{
    if (a == kCommand) {
        commands_.push_back(v);
        // A command counts only with 0xA5 in the top byte, though it is recorded either way.
        // 0xA5000301 is command 1 on page 3, which copies the page buffer to flash offset 1536.
        if ((v >> 24) != 0xA5)
            return;
        if ((v & 0xFF) == 1 && p_.writePageFails)
            p_.flashError = true;
        const uint32_t page = v >> 8 & 0xFFFF;
        const uint64_t at = uint64_t(page) * 512;
        switch (v & 0xFF) {
        case 1:
            if (at + 512 <= p_.flash.size())
                for (int i = 0; i < 512; ++i)
                    p_.flash[at + i] = pageBuffer_[i];
            break;
        case 2:
            if (at + 512 <= p_.flash.size())
                std::fill(p_.flash.begin() + at, p_.flash.begin() + at + 512, 0xFF);
            break;
        case 3:
            std::fill(pageBuffer_.begin(), pageBuffer_.end(), 0xFF);
            break;
        case 6:
            std::fill(p_.flash.begin(), p_.flash.end(), 0xFF);
            break;
        case 0x0E:
            std::fill(p_.userPage.begin(), p_.userPage.end(), 0xFF);
            break;
        default:
            break;
        }
        flashBusy_ = p_.flashBusyReads;
        return;
    }
    if (a >= kFlashBase && a - kFlashBase < p_.flash.size()) {
        // Writes into flash space land in the page buffer.
        const uint32_t o = (a - kFlashBase) % 512 & ~3u;
        // Words are stored most significant byte first, as readWord() assembles them. Flash offset
        // 518 lands at buffer offset 4: 518 % 512 is 6, rounded down to a word.
        pageBuffer_[o] = uint8_t(v >> 24);
        pageBuffer_[o + 1] = uint8_t(v >> 16);
        pageBuffer_[o + 2] = uint8_t(v >> 8);
        pageBuffer_[o + 3] = uint8_t(v);
    }
}

VynUsbReturn SimPanelDevice::control(VynUsb_DevRequest& r)
{
    const bool in = r.bmRequestType & 0x80;
    const uint8_t* d = static_cast<const uint8_t*>(r.pData);
    uint8_t b[4] = {};
    switch (r.bRequest) {
    case 0xD6:
        if (!in || r.wIndex > 0xFF)
            return kVynUsbPipeStalled;
        // A read reports busy in its second byte and a write in its first; a busy write leaves the
        // register unchanged, so the host has to repeat it.
        if (busBusy())
            b[1] = 1;
        else
            b[0] = p_.atmelRegisters[r.wIndex];
        return answer(r, b, 2);
    case 0xD7:
        if (!in || r.wIndex > 0xFF)
            return kVynUsbPipeStalled;
        if (busBusy())
            b[0] = 1;
        else
            p_.atmelRegisters[r.wIndex] = uint8_t(r.wValue);
        return answer(r, b, 1);
    case 0xE3: {
        if (!in || !jtag_)
            return kVynUsbPipeStalled;
        clocks_.push_back({bool(r.wIndex & 2), bool(r.wIndex & 1)});
        // The reply is taken before lastTdi_ is updated, which gives the one-clock delay: TDI 1,
        // 0, 1 from a cleared bit answers 0, 1, 0.
        b[0] = lastTdi_ ? 1 : 0;
        lastTdi_ = r.wIndex & 1;
        return answer(r, b, 1);
    }
    case 0xE4:
        jtag_ = true;
        return accepted(r);
    case 0xE5:
        jtag_ = false;
        return accepted(r);
    case 0xE6:
        b[0] = uint8_t(p_.idCode >> 24);
        b[1] = uint8_t(p_.idCode >> 16);
        b[2] = uint8_t(p_.idCode >> 8);
        b[3] = uint8_t(p_.idCode);
        return jtag_ ? answer(r, b, 4) : kVynUsbPipeStalled;
    case 0xE7:
        halted_ = r.wIndex != 0;
        return accepted(r);
    case 0xE8:
        if (in || r.wLength != 8 || !jtag_)
            return kVynUsbPipeStalled;
        writeWord(le32(d), le32(d + 4));
        return accepted(r);
    case 0xE9: {
        if (!in || !jtag_)
            return kVynUsbPipeStalled;
        // The address is split over wIndex (high half) and wValue (low half), so 0x80000200
        // arrives as 0x8000 and 0x0200. The word goes back least significant byte first, matching
        // the order 0xE8 accepts.
        const uint32_t v = readWord(uint32_t(r.wIndex) << 16 | r.wValue);
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(v >> (8 * i));
        return answer(r, b, 4);
    }
    case 0xEA:
        b[0] = 1;
        b[1] = 0;
        std::fill(p_.flash.begin(), p_.flash.end(), 0xFF);
        return answer(r, b, 2);
    case 0xF0:
        return accepted(r);
    case 0xED:
    case 0xEE:
    case 0xEF:
        return kVynUsbPipeStalled;
    default:
        return SimBridgeDevice::control(r);
    }
}

} // namespace sim
