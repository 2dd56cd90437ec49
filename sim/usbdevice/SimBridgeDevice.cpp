/*
 * Simulates a USB bridge whose registers, flash, EEPROM and RAM are driven by vendor control
 * requests, with flash data arriving on a bulk OUT pipe. Both paths work on the one state s_, and
 * flash writes need a session opened by 0xDB first. The write mode then decides whether the target
 * address comes from an earlier request, from the head of the transfer or from a running position.
 * A finished RAM download makes the device swap itself on its bus for a successor built from its
 * state.
 */
#include "SimBridgeDevice.h"

#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <algorithm>
#include <cstring>

using namespace Vyn::USB;

namespace sim {

namespace {

// Copies no more than the host asked for and reports that count: 64 bytes offered against a
// wLength of 16 give 16.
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

} // namespace

SimBridgeDevice* SimBridgeDevice::Create(SimBridgeState state) { return new SimBridgeDevice(std::move(state)); }

SimBridgeDevice::SimBridgeDevice(SimBridgeState state)
    : SimControlDevice(state.vendorId, state.productId, state.release)
    , s_(std::move(state))
{
    // An empty flash starts erased, all ones. A supplied image keeps its own size, and the range
    // checks use that size, not sectorCount.
    if (s_.flash.empty())
        s_.flash.assign(uint64_t(s_.sectorCount) * s_.sectorSize, 0xFF);
    Interface f;
    f.number = 0;
    f.cls = 0xFF;
    f.subClass = 0;
    f.protocol = 0;
    f.pipes = {{1, 3, 64}, {0, 2, 512}, {1, 2, 512}}; // interrupt IN, bulk OUT (EP2), bulk IN
    interfaces_.push_back(f);
}

SimBridgeState SimBridgeDevice::state() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return s_;
}

// Replaces s_ alone; a pending page address, the busy count, the stream position and the recorded
// downloads carry on.
void SimBridgeDevice::setState(const SimBridgeState& state)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    s_ = state;
}

std::vector<std::pair<uint16_t, Bytes>> SimBridgeDevice::downloads() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return downloads_;
}

// Called after the value is stored. Map registers are numbered from the base: with base 128,
// register 130 is passed on as 2, and registers below 128 are not passed on.
void SimBridgeDevice::registerWritten(uint32_t reg)
{
    if (s_.switcherMap && reg >= s_.switcherMapBase)
        SwitcherRegisterWritten(s_.registers + s_.switcherMapBase, sizeof s_.registers - s_.switcherMapBase,
                                reg - s_.switcherMapBase, s_.switcherMemory);
}

SimBridgeState CurrentBridgeSwitcher(uint16_t productId, const SimSwitcherFirmware& firmware)
{
    SimBridgeState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = productId;
    const bool roleB = productId == Vyn::LegacyProducts::kSwitcherB;
    const bool big = productId == Vyn::LegacyProducts::kSwitcherC || productId == Vyn::LegacyProducts::kSwitcherD;
    s.sectorCount = big ? 512 : 256;
    s.addressSize = big ? 4 : 3;
    s.switcherRegisters = !roleB;
    s.switcherMap = true;
    s.switcherMapBase = roleB ? 128 : 0;
    FillSwitcherRegisters(s.registers + s.switcherMapBase, sizeof s.registers - s.switcherMapBase, productId, firmware);
    return s;
}

// Only what the state holds survives the swap; the download list and a pending page stay behind.
SimBridgeDevice* SimBridgeDevice::successor(const SimBridgeState& state) const { return new SimBridgeDevice(state); }

// Most significant byte first: with addressSize 3, the bytes 01 02 03 give 0x010203. The caller
// makes sure that addressSize bytes are there.
uint32_t SimBridgeDevice::decodeAddress(const uint8_t* p) const
{
    uint64_t a = 0;
    for (uint8_t i = 0; i < s_.addressSize; ++i)
        a = a << 8 | p[i];
    return uint32_t(a);
}

VynUsbReturn SimBridgeDevice::program(uint64_t address, const uint8_t* data, uint32_t size)
{
    if (!s_.sessionOpen || address + size > s_.flash.size())
        return kVynUsbPipeStalled;
    // Programming can only clear bits: 0xF0 written over 0x3C leaves 0x30. Setting bits again
    // takes a sector erase.
    for (uint32_t i = 0; i < size; ++i)
        s_.flash[address + i] &= data[i];
    // The data is already in place; the count only delays the ready answer of 0xDF, and no command
    // is refused meanwhile.
    busy_ = s_.writeBusyPolls;
    return kVynUsbSuccess;
}

VynUsbReturn SimBridgeDevice::control(VynUsb_DevRequest& r)
{
    const bool in = r.bmRequestType & 0x80;
    // With the direction bit masked off, only vendor requests to the device pass: 0x40 and 0xC0,
    // but not 0xC1.
    if ((r.bmRequestType & 0x7F) != 0x40)
        return kVynUsbPipeStalled;
    const uint8_t* d = static_cast<const uint8_t*>(r.pData);
    uint8_t b = 0;
    // These forms take precedence over the common ones below; requests not listed here fall
    // through to the second switch.
    if (s_.switcherRegisters) {
        switch (r.bRequest) {
        case 0xD6:
            if (!in || r.wIndex > 0xFF)
                return kVynUsbPipeStalled;
            // The length picks the target: four bytes mean usbMode, any other length the register
            // at wIndex.
            if (r.wLength == 4)
                return answer(r, s_.usbMode, 4);
            return answer(r, &s_.registers[r.wIndex], 1);
        case 0xD7:
            if (in || r.wIndex > 0xFF)
                return kVynUsbPipeStalled;
            if (r.wLength == 4)
                std::memcpy(s_.usbMode, d, 4);
            else {
                s_.registers[r.wIndex] = uint8_t(r.wValue);
                registerWritten(r.wIndex);
            }
            return accepted(r);
        case 0xC0:
            // Inverted compared with 0xD5: zero means running.
            b = s_.fpgaRunning ? 0 : 1;
            return in ? answer(r, &b, 1) : kVynUsbPipeStalled;
        case 0xC6: {
            // The address bytes are scattered: wValue holds bits 16-23 in its high byte and 24-31
            // in its low byte, wIndex bits 0-7 high and 8-15 low. Address 0x012300 arrives as
            // wValue 0x0100, wIndex 0x0023.
            const uint64_t a = uint64_t(r.wValue >> 8) << 16 | uint64_t(r.wValue & 0xFF) << 24 | (r.wIndex & 0xFF) << 8
                               | r.wIndex >> 8;
            if (!in || a + 64 > s_.flash.size())
                return kVynUsbPipeStalled;
            return answer(r, s_.flash.data() + a, 64);
        }
        default:
            break;
        }
    }
    switch (r.bRequest) {
    case 0xE4:
        ++s_.stagedBegins;
        return accepted(r);
    case 0xE5:
        ++s_.stagedEnds;
        return accepted(r);
    case 0xE1:
        return in ? answer(r, &s_.fpgaPowered, 1) : kVynUsbPipeStalled;
    case 0xD5:
        return in ? answer(r, &s_.fpgaRunning, 1) : kVynUsbPipeStalled;
    case 0xD6:
        if (!in || (r.wIndex & 0xFF) != 0)
            return kVynUsbPipeStalled;
        return answer(r, &s_.registers[r.wIndex >> 8], 1);
    case 0xD7:
        if (in)
            return kVynUsbPipeStalled;
        // Register and value share wIndex: 0x8205 stores 5 in register 0x82.
        s_.registers[r.wIndex >> 8] = uint8_t(r.wIndex);
        registerWritten(r.wIndex >> 8);
        return accepted(r);
    case 0xD2:
        if (in || r.wLength != 2)
            return kVynUsbPipeStalled;
        s_.bulkType[0] = d[0];
        s_.bulkType[1] = d[1];
        return accepted(r);
    case 0xDB:
        s_.sessionOpen = true;
        s_.sessionTarget = uint8_t(r.wIndex);
        // In streaming mode each new session writes from address 0 again.
        streamAddress_ = 0;
        return accepted(r);
    case 0xDC:
        s_.sessionOpen = false;
        return accepted(r);
    case 0xDF:
        if (!in)
            return kVynUsbPipeStalled;
        // Each poll uses up one busy count: a count of 2 answers 0, 0, then 1, unless
        // statusNeverReady keeps it at 0.
        if (busy_ > 0)
            --busy_;
        else
            b = s_.statusNeverReady ? 0 : 1;
        return answer(r, &b, 1);
    case 0xE0: {
        if (in || r.wLength != s_.addressSize || !s_.sessionOpen)
            return kVynUsbPipeStalled;
        const uint64_t a = decodeAddress(d);
        if (a % s_.sectorSize != 0 || a + s_.sectorSize > s_.flash.size())
            return kVynUsbPipeStalled;
        std::fill(s_.flash.begin() + a, s_.flash.begin() + a + s_.sectorSize, 0xFF);
        busy_ = s_.eraseBusyPolls;
        return accepted(r);
    }
    case 0xDE:
        if (in || r.wLength != s_.addressSize)
            return kVynUsbPipeStalled;
        // Holds the target for the next bulk transfer in write mode 0; a second request before the
        // data replaces the first.
        pageAddress_ = decodeAddress(d);
        pagePending_ = true;
        return accepted(r);
    case 0xD4:
        if (!in || r.wIndex >= s_.fx2Eeprom.size())
            return kVynUsbPipeStalled;
        return answer(r, &s_.fx2Eeprom[r.wIndex], 1);
    case 0xD3:
        if (in || r.wLength != 1 || r.wIndex >= s_.fx2Eeprom.size())
            return kVynUsbPipeStalled;
        s_.fx2Eeprom[r.wIndex] = d[0];
        return accepted(r);
    case 0xA0: {
        if (in || uint32_t(r.wValue) + r.wLength > s_.memory.size())
            return kVynUsbPipeStalled;
        if (r.wLength)
            std::memcpy(s_.memory.data() + r.wValue, d, r.wLength);
        // Blocks are recorded only while the control bit is 1, so a download is: write 1, send the
        // blocks, write 0. The fall from 1 to 0 triggers the swap only if a block was recorded.
        if (r.wValue == 0xE600 && r.wLength == 1) {
            const uint8_t before = s_.cpuControl;
            s_.cpuControl = d[0] & 1;
            if (before == 1 && s_.cpuControl == 0 && !downloads_.empty()) {
                SimBridgeState next = s_;
                next.release = s_.releaseAfterDownload;
                SimBridgeDevice* self = this;
                // The swap waits until the request is over, as this object is still answering it.
                // The state is captured by value, so later changes do not reach the successor.
                afterRequest([self, next] {
                    if (self->bus())
                        self->bus()->replace(self, self->successor(next));
                });
            }
        } else if (s_.cpuControl == 1)
            downloads_.emplace_back(r.wValue, Bytes(d, d + r.wLength));
        return accepted(r);
    }
    default:
        return kVynUsbPipeStalled;
    }
}

VynUsbReturn SimBridgeDevice::bulkOut(uint8_t, uint8_t pipe, const uint8_t* data, uint32_t size)
{
    if (pipe != 2)
        return kVynUsbPipeStalled;
    switch (s_.writeMode) {
    case 0: {
        if (!pagePending_ || size != s_.pageSize)
            return kVynUsbPipeStalled;
        // Cleared before programming, so a failed write uses up the address too; a transfer of the
        // wrong size leaves it pending.
        pagePending_ = false;
        return program(pageAddress_, data, size);
    }
    case 1: {
        // The address leads the data: with 3 address bytes and a 256-byte page, 3 to 259 bytes are
        // accepted.
        if (size < s_.addressSize || size > s_.addressSize + s_.pageSize)
            return kVynUsbPipeStalled;
        return program(decodeAddress(data), data + s_.addressSize, size - s_.addressSize);
    }
    default: {
        const VynUsbReturn r = program(streamAddress_, data, size);
        // A failed transfer leaves the position alone, so the next one starts at the same address.
        if (r == kVynUsbSuccess)
            streamAddress_ += size;
        return r;
    }
    }
}

} // namespace sim
