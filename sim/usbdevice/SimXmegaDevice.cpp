#include "SimXmegaDevice.h"

#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <algorithm>
#include <cstring>

using namespace Vyn::USB;

namespace sim {

namespace {

constexpr uint32_t kRegisterPage = 65536;
constexpr uint32_t kMaxStreamPacket = 65532;

void putLE(uint8_t* p, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t getLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

VynUsbReturn answer(VynUsb_DevRequest& r, const uint8_t* data, size_t n)
{
    const size_t k = std::min<size_t>(n, r.wLength);
    if (k && r.pData)
        std::memcpy(r.pData, data, k);
    r.wLenDone = uint32_t(k);
    return kVynUsbSuccess;
}
VynUsbReturn answer(VynUsb_DevRequest& r, const Bytes& b) { return answer(r, b.data(), b.size()); }

const uint8_t* outData(const VynUsb_DevRequest& r) { return static_cast<const uint8_t*>(r.pData); }

VynUsbReturn accepted(VynUsb_DevRequest& r)
{
    r.wLenDone = r.wLength;
    return kVynUsbSuccess;
}

} // namespace

SimXmegaDevice* SimXmegaDevice::Create(const SimXmegaState& state) { return new SimXmegaDevice(state); }

SimXmegaDevice::SimXmegaDevice(const SimXmegaState& state)
    : SimControlDevice(state.vendorId, state.productId, state.release)
    , s_(state)
{
    Interface f;
    f.number = 0;
    if (s_.hasInPipe)
        f.pipes.push_back({1, 2, s_.inPacketSize});
    if (s_.secondInPipe)
        f.pipes.push_back({1, 2, 512});
    if (s_.hasOutPipe)
        f.pipes.push_back({0, 2, s_.outPacketSize});
    interfaces_.push_back(f);
}

SimXmegaState SimXmegaDevice::state() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return s_;
}

void SimXmegaDevice::setState(const SimXmegaState& state)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    s_ = state;
}

SimXmegaDevice* SimXmegaDevice::successor(const SimXmegaState& state) const { return new SimXmegaDevice(state); }

VynUsbReturn SimXmegaDevice::control(VynUsb_DevRequest& r)
{
    const bool in = r.bmRequestType & 0x80;
    if ((r.bmRequestType & 0x60) != 0x40 || r.wIndex != 0)
        return kVynUsbPipeStalled;
    const bool toInterface = (r.bmRequestType & 0x1F) == 1;
    const uint8_t* d = outData(r);
    uint8_t b[16] = {};
    switch (r.bRequest) {
    case 0:
        if (!s_.inBootloader && !s_.zynqFsblMode)
            return kVynUsbPipeStalled;
        putLE(b, 0x0B01, 2);
        putLE(b + 2, 0x0002, 2);
        return in ? answer(r, b, 4) : kVynUsbPipeStalled;
    case 1:
        return !in && r.wLength == 14 ? accepted(r) : kVynUsbPipeStalled;
    case 2:
        if (in || r.wLength != 26)
            return kVynUsbPipeStalled;
        std::memcpy(s_.uuid, d, 16);
        return accepted(r);
    case 3:
        putLE(b, s_.flashPageSize, 2);
        return in ? answer(r, b, 4) : kVynUsbPipeStalled;
    case 4:
        std::fill(s_.appFlash.begin(), s_.appFlash.end(), 0xFF);
        return accepted(r);
    case 5: {
        if (in)
            return kVynUsbPipeStalled;
        const uint64_t at = uint64_t(r.wValue) * s_.flashPageSize;
        if (at + r.wLength > s_.appFlash.size())
            return kVynUsbPipeStalled;
        if (r.wLength)
            std::memcpy(s_.appFlash.data() + at, d, r.wLength);
        return accepted(r);
    }
    case 6: {
        const uint64_t at = uint64_t(r.wValue) * s_.flashPageSize;
        if (!in || at + r.wLength > s_.appFlash.size())
            return kVynUsbPipeStalled;
        return answer(r, s_.appFlash.data() + at, r.wLength);
    }
    case 16:
        if (!in)
            return kVynUsbPipeStalled;
        if (toInterface) {
            b[0] = s_.inBootloader ? 1 : 0;
            return answer(r, b, 1);
        }
        return answer(r, s_.uuid, 16);
    case 17:
        putLE(b, s_.checksumA, 4);
        putLE(b + 4, s_.checksumB, 4);
        return answer(r, b, 8);
    case 18: {
        SimXmegaState next = s_;
        next.inBootloader = r.wValue == 1 || s_.rebootLandsInBootloader;
        next.eepromSessionOpen = false;
        SimXmegaDevice* self = this;
        if (s_.rebootVanishes) {
            afterRequest([self] {
                if (self->bus())
                    self->bus()->detach(self);
            });
            return accepted(r);
        }
        afterRequest([self, next] {
            if (self->bus())
                self->bus()->replace(self, self->successor(next));
        });
        return accepted(r);
    }
    case 33:
        setReleaseNumber(r.wValue);
        s_.release = r.wValue;
        return accepted(r);
    case 48:
        b[0] = s_.eepromSessionOpen ? 1 : 0;
        b[1] = writeBusy_ != 0 ? 1 : 0;
        if (writeBusy_ > 0)
            --writeBusy_;
        putLE(b + 4, s_.selectedEeprom, 2);
        return answer(r, b, 6);
    case 49:
        s_.eepromSessionOpen = true;
        return accepted(r);
    case 50:
        if (!s_.eepromSessionStuck)
            s_.eepromSessionOpen = false;
        return accepted(r);
    case 51:
        putLE(b, s_.eepromCount, 2);
        return answer(r, b, 2);
    case 52:
        if (r.wValue >= s_.eepromCount)
            return kVynUsbPipeStalled;
        s_.selectedEeprom = r.wValue;
        return accepted(r);
    case 53:
        putLE(b, s_.eepromSize, 8);
        putLE(b + 8, s_.eepromSectorSize, 4);
        putLE(b + 12, s_.eepromPageSize, 4);
        return answer(r, b, 16);
    case 54:
        std::fill(s_.eeprom.begin(), s_.eeprom.end(), 0xFF);
        return accepted(r);
    case 55: {
        if (r.wLength != 8)
            return kVynUsbPipeStalled;
        const uint64_t first = getLE32(d), count = getLE32(d + 4);
        if ((first + count) * s_.eepromSectorSize > s_.eeprom.size())
            return kVynUsbPipeStalled;
        std::fill(s_.eeprom.begin() + first * s_.eepromSectorSize, s_.eeprom.begin() + (first + count) * s_.eepromSectorSize, 0xFF);
        eraseBusy_ = s_.eraseBusyPolls;
        return accepted(r);
    }
    case 56: {
        uint8_t p[15] = {};
        putLE(p + 4, 100, 4);
        putLE(p + 8, eraseBusy_ > 0 ? 100 - 10 * std::min(eraseBusy_, 10) : 100, 4);
        putLE(p + 12, eraseBusy_ != 0 ? 1 : 0, 2);
        p[14] = 1;
        if (eraseBusy_ > 0)
            --eraseBusy_;
        return answer(r, p, 15);
    }
    case 57:
    case 58: {
        if (r.wLength != 4)
            return kVynUsbPipeStalled;
        const uint64_t at = uint64_t(getLE32(d)) * s_.eepromPageSize;
        if (at > s_.eeprom.size())
            return kVynUsbPipeStalled;
        (r.bRequest == 57 ? writeAt_ : readAt_) = at;
        (r.bRequest == 57 ? writing_ : reading_) = true;
        return accepted(r);
    }
    case 59:
        reading_ = false;
        return accepted(r);
    case 80:
        if (uint64_t(r.wValue) * kRegisterPage >= s_.registers.size())
            return kVynUsbPipeStalled;
        page_ = r.wValue;
        return accepted(r);
    case 82:
    case 83: {
        if (page_ < 0)
            return kVynUsbPipeStalled;
        const uint64_t at = uint64_t(page_) * kRegisterPage + r.wValue;
        if (r.wValue + uint32_t(r.wLength) > kRegisterPage || at + r.wLength > s_.registers.size()
            || in != (r.bRequest == 83))
            return kVynUsbPipeStalled;
        if (in)
            return answer(r, s_.registers.data() + at, r.wLength);
        std::memcpy(s_.registers.data() + at, d, r.wLength);
        if (s_.switcherMap && page_ == 0)
            for (uint32_t i = 0; i < r.wLength; ++i)
                SwitcherRegisterWritten(s_.registers.data(), kRegisterPage, r.wValue + i, s_.switcherMemory);
        return accepted(r);
    }
    default:
        return kVynUsbPipeStalled;
    }
}

VynUsbReturn SimXmegaDevice::bulkOut(uint8_t, uint8_t pipe, const uint8_t* data, uint32_t size)
{
    const auto& pipes = interfaces_[0].pipes;
    if (pipe == 0 || pipe > pipes.size() || pipes[pipe - 1].direction != 0)
        return kVynUsbPipeStalled;
    if (size == 0) {
        if (writing_)
            writeBusy_ = s_.writeBusyPolls;
        writing_ = false;
        return kVynUsbSuccess;
    }
    if (!writing_ || writeAt_ + size > s_.eeprom.size())
        return kVynUsbPipeStalled;
    std::memcpy(s_.eeprom.data() + writeAt_, data, size);
    writeAt_ += size;
    return kVynUsbSuccess;
}

VynUsbReturn SimXmegaDevice::bulkIn(uint8_t, uint8_t pipe, uint8_t* data, uint32_t* size)
{
    const auto& pipes = interfaces_[0].pipes;
    if (pipe == 0 || pipe > pipes.size() || pipes[pipe - 1].direction != 1 || !reading_) {
        *size = 0;
        return kVynUsbPipeStalled;
    }
    const uint64_t n = std::min<uint64_t>(*size, s_.eeprom.size() - std::min<uint64_t>(readAt_, s_.eeprom.size()));
    std::memcpy(data, s_.eeprom.data() + readAt_, n);
    readAt_ += n;
    *size = uint32_t(n);
    return kVynUsbSuccess;
}

SimXmegaState CurrentXmegaSwitcher(uint16_t productId, const SimSwitcherFirmware& firmware)
{
    using namespace Vyn::LegacyProducts;
    SimXmegaState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = productId;
    s.switcherMap = true;
    FillSwitcherRegisters(s.registers.data(), kRegisterPage, productId, firmware);
    const uint8_t ready[4] = {0x01, 0x23, 0x45, 0x67};
    std::memcpy(s.registers.data() + 60, ready, 4);
    const XmegaChecksum* row = Find(kXmegaChecksums, NewestProductId(productId));
    s.checksumA = s.checksumB = (row ? row->checksum : 0) ^ firmware.checksumXor;
    return s;
}

// ---- streaming ----

SimStreamingXmegaDevice* SimStreamingXmegaDevice::Create(const SimXmegaState& state, const SimStreamState& stream)
{
    return new SimStreamingXmegaDevice(state, stream);
}

SimStreamingXmegaDevice::SimStreamingXmegaDevice(const SimXmegaState& state, const SimStreamState& stream)
    : SimXmegaDevice(state)
    , st_(stream)
{
}

SimXmegaDevice* SimStreamingXmegaDevice::successor(const SimXmegaState& state) const
{
    return new SimStreamingXmegaDevice(state, st_);
}

void SimStreamingXmegaDevice::setResponder(Responder responder)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    responder_ = std::move(responder);
}

void SimStreamingXmegaDevice::scriptReplyPackets(std::vector<Bytes> packets)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    packets_ = std::move(packets);
    packet_ = 0;
    scripted_ = true;
}

void SimStreamingXmegaDevice::setStream(const SimStreamState& stream)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    st_ = stream;
}

SimStreamState SimStreamingXmegaDevice::stream() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return st_;
}

std::vector<Bytes> SimStreamingXmegaDevice::messages() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return messages_;
}

std::vector<uint8_t> SimStreamingXmegaDevice::transactionIds() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tids_;
}

bool SimStreamingXmegaDevice::powered() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return powered_;
}

void SimStreamingXmegaDevice::finishMessage()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    completeLocked();
}

void SimStreamingXmegaDevice::completeLocked()
{
    messages_.push_back(incoming_);
    if (scripted_) {
        incoming_.clear();
        return;
    }
    const Bytes reply = responder_ ? responder_(incoming_) : incoming_;
    incoming_.clear();
    packets_.clear();
    packet_ = 0;
    const uint32_t per = std::max<uint32_t>(1, st_.packetPayload);
    uint32_t seq = 0;
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(per, reply.size() - at);
        Bytes p(8 + n);
        putLE(p.data(), seq++, 4);
        putLE(p.data() + 4, reply.size(), 4);
        std::copy(reply.begin() + at, reply.begin() + at + n, p.begin() + 8);
        packets_.push_back(std::move(p));
        at += n;
    } while (at < reply.size());
}

VynUsbReturn SimStreamingXmegaDevice::control(VynUsb_DevRequest& r)
{
    const bool in = r.bmRequestType & 0x80;
    if (r.bRequest != 32 && r.bRequest != 96 && (r.bRequest < 112 || r.bRequest > 118))
        return SimXmegaDevice::control(r);
    if (r.bmRequestType != (in ? 0xC1 : 0x41) || r.wIndex != 0)
        return kVynUsbPipeStalled;
    uint8_t b[8] = {};
    switch (r.bRequest) {
    case 32:
        if (st_.protocolVersion < 0)
            return kVynUsbPipeStalled;
        putLE(b, uint32_t(st_.protocolVersion), 2);
        return answer(r, b, 2);
    case 96:
        powered_ = r.wValue != 0;
        return accepted(r);
    case 112:
        if (r.wValue == 0)
            incoming_.clear();
        incoming_.insert(incoming_.end(), outData(r), outData(r) + r.wLength);
        if (r.wLength < kMaxStreamPacket)
            completeLocked();
        return accepted(r);
    case 113: {
        const bool ready = !st_.readNeverReady && packet_ < packets_.size();
        const uint32_t length = ready ? uint32_t(packets_[packet_].size()) : 0;
        putLE(b, st_.statusLengthOverride >= 0 ? uint32_t(st_.statusLengthOverride) : length, 4);
        b[4] = ready ? 1 : 0;
        b[5] = st_.writeNeverReady ? 0 : 1;
        b[6] = st_.transactionId;
        return answer(r, b, 7);
    }
    case 114:
        if (packet_ >= packets_.size())
            return kVynUsbPipeStalled;
        return answer(r, packets_[packet_]);
    case 115:
        b[0] = cpuPolls_++ >= st_.cpuReadyAfter ? 1 : 0;
        return answer(r, b, 1);
    case 116:
        st_.transactionId = uint8_t(r.wValue);
        tids_.push_back(uint8_t(r.wValue));
        return accepted(r);
    case 117:
    case 118:
        if (scripted_) {
            if (packet_ < packets_.size())
                ++packet_;
            return accepted(r);
        }
        if (r.bRequest == 118) {
            packet_ = 0;
            return accepted(r);
        }
        if (packet_ < packets_.size() && ++packet_ == packets_.size()) {
            packets_.clear();
            packet_ = 0;
        }
        return accepted(r);
    }
    return kVynUsbPipeStalled;
}

} // namespace sim
