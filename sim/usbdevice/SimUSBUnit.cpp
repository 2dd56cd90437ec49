/*
 * Simulates a whole USB unit that disappears and comes back in another boot mode, as during a
 * firmware update. Three faces answer the requests of one device (DFU, property access and a
 * streaming RPC channel), and all work on the SimUnitState reached through locked(). A face that
 * wants a restart calls reenumerate(), which queues a task for the worker thread in run(); that
 * task unplugs, waits, edits the state and plugs in a device newly built by makeDevice(). Tests
 * edit the state with change() and wait for effects with waitUntil(), which notify() wakes.
 */
#include "SimUSBUnit.h"

#include "SimUSBDevice.h"
#include "VynProducts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim {

using namespace Vyn::USB;
using Vyn::Loopback::Bytes;
using Vyn::Loopback::InterfaceFace;

namespace {

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Reads a little-endian word; the caller must have checked that four bytes exist at this offset.
uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

ControlRecord Record(const VynUsb_DevRequest& r)
{
    ControlRecord c;
    c.type = r.bmRequestType;
    c.request = r.bRequest;
    c.value = r.wValue;
    c.index = r.wIndex;
    c.length = r.wLength;
    c.thread = std::this_thread::get_id();
    // Only host-to-device requests (bit 7 of the type clear) carry data worth keeping; for the
    // others the buffer is still waiting for the answer.
    if (!(r.bmRequestType & 0x80) && r.pData && r.wLength)
        c.data.assign(static_cast<const uint8_t*>(r.pData), static_cast<const uint8_t*>(r.pData) + r.wLength);
    return c;
}

uint32_t Answer(VynUsb_DevRequest& r, const Bytes& data)
{
    // A host asking for less than there is gets the front part, and wLenDone tells it how much. A
    // host asking for more sees a short transfer.
    const size_t n = std::min<size_t>(data.size(), r.wLength);
    if (n)
        std::memcpy(r.pData, data.data(), n);
    r.wLenDone = uint32_t(n);
    return kVynUsbSuccess;
}

// ---- DFU ---------------------------------------------------------------------------------------

class DfuFace final : public InterfaceFace {
public:
    DfuFace(SimUSBUnit& unit, bool bootloader)
        : unit_(unit)
        , bootloader_(bootloader)
    {
    }
    uint8_t interfaceClass() const override { return 0xFE; }
    uint8_t interfaceSubClass() const override { return 0x01; }
    uint8_t interfaceProtocol() const override { return bootloader_ ? 2 : 1; }
    Bytes classDescriptors() const override
    {
        return unit_.locked([](SimUnitState& s) {
            // The DFU functional descriptor: nine bytes, made of length, type, attributes and
            // three little-endian 16-bit fields.
            Bytes d{9, 0x21, s.dfuAttributes};
            Put16(d, s.detachTimeout);
            Put16(d, s.transferSize);
            Put16(d, s.bcdDFU);
            return d;
        });
    }
    uint32_t control(VynUsb_DevRequest& r) override
    {
        r.wLenDone = 0;
        // The request handler only notes the wanted boot mode here; zero means stay. The restart
        // is requested after locked() has returned, so the state is not in use while the work is
        // queued.
        uint8_t reenumerateTo = 0;
        std::chrono::milliseconds restart{20};
        const uint32_t result = unit_.locked([&](SimUnitState& s) {
            s.dfuRequests.push_back(Record(r));
            restart = s.systemRestart;
            return bootloader_ ? bootloaderRequest(s, r, reenumerateTo) : runtimeRequest(s, r, reenumerateTo);
        });
        unit_.notify();
        // Going back to mode 1 stays off the bus for systemRestart, while entering the bootloader
        // uses the default time away.
        if (reenumerateTo == 1)
            unit_.reenumerate(reenumerateTo, restart);
        else if (reenumerateTo)
            unit_.reenumerate(reenumerateTo);
        return result;
    }

private:
    static uint32_t Status(SimUnitState& s, VynUsb_DevRequest& r, uint8_t state, uint32_t poll)
    {
        // The six GETSTATUS bytes: status, a 24-bit little-endian poll timeout, state and string
        // index. A timeout of 258 is sent as 2, 1, 0.
        Bytes d{s.dfuStatus, uint8_t(poll), uint8_t(poll >> 8), uint8_t(poll >> 16), state, 0};
        return Answer(r, d);
    }

    uint32_t runtimeRequest(SimUnitState& s, VynUsb_DevRequest& r, uint8_t& reenumerateTo)
    {
        if (r.bmRequestType == 0xA1 && r.bRequest == 3)
            return Status(s, r, s.stuckState >= 0 ? uint8_t(s.stuckState) : s.dfuState, 0);
        if (r.bmRequestType == 0x21 && r.bRequest == 0 && s.dfuState == 0) {
            s.dfuState = 1; // appDETACH
            // With the will-detach attribute the unit leaves by itself. Without it the unit stays
            // in appDETACH until the reset handler installed by makeDevice() sees a bus reset.
            if (s.dfuAttributes & 0x08)
                reenumerateTo = 10;
            return kVynUsbSuccess;
        }
        return kVynUsbPipeStalled;
    }

    // The bootloader half of the DFU state machine. Data blocks go 2, 3, optionally 4, then 5, and
    // the host's GETSTATUS polls drive each step after a block. A zero-length download starts
    // manifestation, which installs the received bytes as firmware and asks for a restart into
    // mode 1.
    uint32_t bootloaderRequest(SimUnitState& s, VynUsb_DevRequest& r, uint8_t& reenumerateTo)
    {
        const bool tolerant = s.dfuAttributes & 0x04;
        if (r.bmRequestType == 0xA1 && r.bRequest == 3) {
            // A stuck state is only reported, not stored, so the real state goes on from where it
            // was once stuckState turns negative.
            if (s.stuckState >= 0)
                return Status(s, r, uint8_t(s.stuckState), s.pollTimeout);
            switch (s.dfuState) {
            case 3: // dnload sync
            case 4: // busy
                // With busyPolls 2 a block is answered busy, busy and then idle (5), or error (10)
                // if the block was marked to fail.
                if (busyLeft_ > 0) {
                    --busyLeft_;
                    s.dfuState = 4;
                    return Status(s, r, 4, s.pollTimeout);
                }
                if (errorPending_) {
                    s.dfuState = 10;
                    s.dfuStatus = 3; // errWRITE
                } else {
                    s.dfuState = 5;
                }
                return Status(s, r, s.dfuState, 0);
            // A tolerant device needs two polls here: the first reports manifesting (7), the
            // second installs the firmware, reports idle (2) and starts the restart.
            case 6: // manifest sync
                s.dfuState = 7;
                return Status(s, r, 7, s.pollTimeout);
            case 7:
                s.dfuState = 2;
                s.firmware = s.received;
                ++s.manifestations;
                reenumerateTo = 1;
                return Status(s, r, 2, 0);
            default:
                return Status(s, r, s.dfuState, 0);
            }
        }
        if (r.bmRequestType == 0x21 && r.bRequest == 1) {
            // Data is accepted only when idle or between blocks. A host that skips GETSTATUS after
            // a block is still in state 3, so its next block stalls and the state becomes error
            // until cleared.
            if (s.dfuState != 2 && s.dfuState != 5) {
                s.dfuState = 10;
                s.dfuStatus = 0x0F; // errSTALLEDPKT
                return kVynUsbPipeStalled;
            }
            if (r.wLength > 0) {
                // The first block after idle starts a new image and later ones append. Blocks are
                // joined in order of arrival; wValue is compared only with errorAfterBlock, where
                // a negative setting turns the error off.
                if (s.dfuState == 2)
                    s.received.clear();
                const auto* p = static_cast<const uint8_t*>(r.pData);
                s.received.insert(s.received.end(), p, p + r.wLength);
                r.wLenDone = r.wLength;
                errorPending_ = s.errorAfterBlock >= 0 && r.wValue == s.errorAfterBlock;
                busyLeft_ = s.busyPolls;
                s.dfuState = 3;
                return kVynUsbSuccess;
            }
            if (s.refuseFinalDownload)
                return kVynUsbPipeStalled;
            // A device that is not manifestation tolerant cannot be polled afterwards, so it
            // installs the firmware at once and goes to wait-reset (8).
            if (tolerant) {
                s.dfuState = 6;
            } else {
                s.dfuState = 8;
                s.firmware = s.received;
                ++s.manifestations;
                reenumerateTo = 1;
            }
            return kVynUsbSuccess;
        }
        if (r.bmRequestType == 0xA1 && r.bRequest == 2) {
            if (s.dfuState != 2 && s.dfuState != 9)
                return kVynUsbPipeStalled;
            // An upload started from idle begins at offset zero; one in state 9 continues where
            // the last block ended.
            if (s.dfuState == 2)
                uploadAt_ = 0;
            Bytes d;
            if (s.endlessUpload) {
                d.assign(r.wLength, 0xA5);
            } else {
                const size_t n = std::min<size_t>(r.wLength, s.firmware.size() - std::min(uploadAt_, s.firmware.size()));
                d.assign(s.firmware.begin() + long(uploadAt_), s.firmware.begin() + long(uploadAt_ + n));
            }
            uploadAt_ += d.size();
            // A short block ends the upload. With 5000 bytes and blocks of 2048 the host gets
            // 2048, 2048 and 904, then the state is idle. An image that is an exact multiple ends
            // with an empty block, and endlessUpload never gives a short one.
            s.dfuState = d.size() < r.wLength ? 2 : 9;
            return Answer(r, d);
        }
        // CLRSTATUS (4) and ABORT (6) both lead back to idle from whatever state the bootloader is
        // in, which is the way out of an error.
        if (r.bmRequestType == 0x21 && (r.bRequest == 4 || r.bRequest == 6)) {
            s.dfuState = 2;
            s.dfuStatus = 0;
            return kVynUsbSuccess;
        }
        return kVynUsbPipeStalled;
    }

    SimUSBUnit& unit_;
    bool bootloader_;
    int busyLeft_ = 0;
    bool errorPending_ = false;
    size_t uploadAt_ = 0;
};

// ---- product host interface --------------------------------------------------------------------

class HostFace final : public InterfaceFace {
public:
    explicit HostFace(SimUSBUnit& unit)
        : unit_(unit)
    {
    }
    uint8_t interfaceClass() const override { return 0xFF; }
    uint8_t interfaceSubClass() const override { return 0x03; }
    uint8_t interfaceProtocol() const override { return 0; }
    Bytes classDescriptors() const override
    {
        return unit_.locked([](SimUnitState& s) {
            // Ten bytes in all: length, type and two 32-bit words.
            Bytes d{10, 0x21};
            Put32(d, s.capabilities);
            Put32(d, 0);
            return d;
        });
    }
    uint32_t control(VynUsb_DevRequest& r) override
    {
        r.wLenDone = 0;
        const uint32_t result = unit_.locked([&](SimUnitState& s) {
            s.hostRequests.push_back(Record(r));
            if (r.bmRequestType == 0xA1 && r.bRequest == 0)
                return Answer(r, Bytes{s.bootMode});
            if (r.bmRequestType == 0xA1 && r.bRequest == 1) {
                // Property access takes several requests: 1 hands out a handle, 2 ties a name to
                // it, then 3 reads or 4 writes the value of that name. The handles belong to this
                // face, so they are gone after a restart, when a new face is built.
                const uint16_t h = nextHandle_++;
                selected_[h].clear();
                Bytes d;
                Put16(d, h);
                return Answer(r, d);
            }
            if (r.bmRequestType == 0x21 && (r.bRequest == 2 || r.bRequest == 4)) {
                auto it = selected_.find(r.wValue);
                if (it == selected_.end())
                    return uint32_t(kVynUsbPipeStalled);
                const std::string text(static_cast<const char*>(r.pData), r.wLength);
                if (r.bRequest == 2)
                    it->second = text;
                else
                    s.properties[it->second] = text;
                // Names and values are taken at exactly wLength bytes, with no terminator expected
                // or removed.
                r.wLenDone = r.wLength;
                return uint32_t(kVynUsbSuccess);
            }
            if (r.bmRequestType == 0xA1 && r.bRequest == 3) {
                auto it = selected_.find(r.wValue);
                if (it == selected_.end())
                    return uint32_t(kVynUsbPipeStalled);
                const auto p = s.properties.find(it->second);
                // An unknown property reads as an empty string, a single zero byte, and not as a
                // stall. If wLength is too small, the terminator is what gets lost first.
                const std::string value = p == s.properties.end() ? std::string() : p->second;
                Bytes d(value.begin(), value.end());
                d.push_back(0);
                return Answer(r, d);
            }
            // The cast gives this return the same type as Answer(), since a lambda without a
            // declared result type must return one type throughout.
            return uint32_t(kVynUsbPipeStalled);
        });
        unit_.notify();
        return result;
    }

private:
    SimUSBUnit& unit_;
    uint16_t nextHandle_ = 1;
    std::map<uint16_t, std::string> selected_;
};

// ---- streaming interface with the RPC services ---------------------------------------------------

class StreamingFace final : public InterfaceFace {
public:
    explicit StreamingFace(SimUSBUnit& unit)
        : unit_(unit)
    {
    }
    uint8_t interfaceClass() const override { return 0xFF; }
    uint8_t interfaceSubClass() const override { return 0x02; }
    uint8_t interfaceProtocol() const override { return 0; }
    std::vector<Pipe> pipes() const override { return {Pipe{0, 2, 512}, Pipe{1, 2, 512}}; }
    uint32_t control(VynUsb_DevRequest& r) override
    {
        r.wLenDone = 0;
        // This mutex covers the request and reply buffers. The unit's state is reached through
        // locked() while it is held, so code added here must keep that order.
        std::lock_guard<std::mutex> lock(mutex_);
        if (r.bmRequestType == 0x21 && r.bRequest == 0) {
            request_.clear();
            reply_.clear();
            replyAt_ = 0;
            return kVynUsbSuccess;
        }
        if (r.bmRequestType == 0xA1 && r.bRequest == 1) {
            uint8_t state = unit_.locked([](SimUnitState& s) { return s.streamingIdleState; });
            const bool forever = unit_.locked([](SimUnitState& s) { return s.busyForever; });
            // While a reply waits, the state reads 5 (busy) for busyStateReads polls and then 6
            // (ready): a count of 2 gives 5, 5, 6. Without a reply the idle state is reported.
            if (!reply_.empty() || replyPending_) {
                if (forever || busyLeft_ > 0) {
                    if (busyLeft_ > 0)
                        --busyLeft_;
                    state = 5;
                } else {
                    state = 6;
                }
            }
            return Answer(r, Bytes{state});
        }
        return kVynUsbPipeStalled;
    }
    uint32_t writePipe(uint8_t pipe, const uint8_t* data, uint32_t size) override
    {
        if (pipe != 1)
            return kVynUsbUnknownPipe;
        std::lock_guard<std::mutex> lock(mutex_);
        unit_.locked([size](SimUnitState& s) { s.streamWrites.push_back(size); });
        request_.insert(request_.end(), data, data + size);
        // A message may arrive in several writes and is served once the length in its first word
        // is reached: for 40 bytes sent as 16 and 24, the second write triggers it. Waiting for 8
        // bytes lets serve() read both the length and the type word.
        if (request_.size() >= 8 && request_.size() >= Get32(request_, 0)) {
            reply_ = serve(request_);
            replyAt_ = 0;
            replyPending_ = true;
            busyLeft_ = unit_.locked([](SimUnitState& s) { return s.busyStateReads; });
            request_.clear();
        }
        return kVynUsbSuccess;
    }
    uint32_t readPipe(uint8_t pipe, uint8_t* data, uint32_t* size, uint32_t) override
    {
        if (pipe != 2 || !size)
            return kVynUsbUnknownPipe;
        std::lock_guard<std::mutex> lock(mutex_);
        // The zeros fill the whole buffer and the size stays as asked, so the host never sees the
        // short read that would end a reply.
        if (unit_.locked([](SimUnitState& s) { return s.endlessReads; })) {
            std::memset(data, 0, *size);
            return kVynUsbSuccess;
        }
        // A reply can be fetched in pieces: 100 bytes read 64 at a time come as 64 and 36, and the
        // second read clears it. With nothing waiting, the read succeeds with size zero.
        const size_t n = std::min<size_t>(*size, reply_.size() - replyAt_);
        if (n)
            std::memcpy(data, reply_.data() + replyAt_, n);
        replyAt_ += n;
        *size = uint32_t(n);
        if (replyAt_ >= reply_.size()) {
            reply_.clear();
            replyAt_ = 0;
            replyPending_ = false;
        }
        return kVynUsbSuccess;
    }

private:
    // Answers one complete RPC message. A normal reply starts with a zero word and a status word,
    // followed by the result; the type word selects open (1), request (2), close (3) or an echo
    // (4).
    Bytes serve(const Bytes& m)
    {
        return unit_.locked([&](SimUnitState& s) {
            s.rpcRequests.push_back(m);
            Bytes reply;
            Put32(reply, 0);
            // Appends the code to the leading zero word already in the reply, so it must be used
            // before anything else is added.
            auto fail = [&](uint32_t code) {
                Put32(reply, code);
                return reply;
            };
            if (s.shortReply)
                return Bytes{0, 0, 0, 0};
            const uint32_t length = Get32(m, 0);
            const uint32_t type = Get32(m, 4);
            if (length != m.size())
                return fail(1);
            if (type == 1) {
                // An open message holds its name after a one-byte length at offset 8:
                // "SystemProperties" has 16 characters, so the message must be 25 bytes.
                if (m.size() < 9 || m.size() != 9u + m[8])
                    return fail(1);
                const std::string name(m.begin() + 9, m.end());
                int handle = name == "SystemProperties" ? s.serviceHandle : -1;
                if (s.switcherServices && name == "USBDeviceAccess")
                    handle = s.serviceHandle + 1;
                if (s.switcherServices && name == "PanelSettings")
                    handle = s.serviceHandle + 2;
                // A configured openResult wins for all names; otherwise an unknown or refused
                // service gives status 2.
                if (handle < 0 || s.openResult != 0
                    || std::count(s.switcherRpc.refusedServices.begin(), s.switcherRpc.refusedServices.end(), name))
                    return fail(s.openResult ? s.openResult : 2);
                Put32(reply, 0);
                Put32(reply, uint32_t(handle));
                return reply;
            }
            if (type == 3 || type == 4) {
                if (m.size() != 12)
                    return fail(1);
                Put32(reply, 0);
                // A close records the handle without checking that it was open; type 4 sends its
                // word back.
                if (type == 3)
                    s.closedHandles.push_back(int(Get32(m, 8)));
                else
                    Put32(reply, Get32(m, 8));
                return reply;
            }
            if (type != 2 || m.size() < 28)
                return fail(1);
            const uint32_t handle = Get32(m, 8), request = Get32(m, 12), inLength = Get32(m, 16);
            const uint32_t outLength = Get32(m, 20), count = Get32(m, 24);
            // The 64-bit constant keeps the sum from wrapping when inLength is close to the 32-bit
            // limit, and the limit on count bounds the word loop below.
            if (count > 64 || m.size() < 28 + 4ull * count + inLength)
                return fail(1);
            std::vector<uint32_t> words;
            for (uint32_t i = 0; i < count; ++i)
                words.push_back(Get32(m, 28 + 4 * i));
            size_t at = 28 + 4 * count + inLength;
            std::vector<std::string> sent;
            // Bit 31 marks a buffer the host sends, with its length in the low 28 bits. These
            // buffers follow the input back to back, so 0x80000010 consumes the next 16 bytes.
            for (uint32_t w : words) {
                if (!(w & 0x80000000u))
                    continue;
                const size_t n = w & 0x0FFFFFFF;
                if (at + n > m.size())
                    return fail(1);
                sent.emplace_back(m.begin() + long(at), m.begin() + long(at + n));
                at += n;
            }
            // The limit on outLength also bounds the zero-filled output allocated from it.
            if (s.switcherServices && outLength <= 4096) {
                const int h = int(handle) - s.serviceHandle;
                // Request 1 on the properties service stores the second buffer under the name in
                // the first, and sets the first output byte as its success flag.
                if (h == 0 && request == 1 && sent.size() == 2) {
                    s.properties[sent[0]] = sent[1];
                    Put32(reply, 0);
                    Bytes out(outLength, 0);
                    if (outLength)
                        out[0] = 1;
                    reply.insert(reply.end(), out.begin(), out.end());
                    return reply;
                }
                // The two switcher services are recorded before ServeSwitcherRpc() answers, so
                // requests that end in an error status show up in switcherRequests too.
                if (h >= 1 && h <= 2) {
                    RpcRequestRecord r;
                    r.service = h == 0 ? "SystemProperties" : h == 1 ? "USBDeviceAccess" : "PanelSettings";
                    r.code = request;
                    const size_t inAt = 28 + 4 * count;
                    r.input.assign(m.begin() + long(inAt), m.begin() + long(inAt + inLength));
                    r.outputLength = outLength;
                    for (const std::string& d : sent)
                        r.sentDescriptors.emplace_back(d.begin(), d.end());
                    for (uint32_t w : words)
                        if (w & 0x40000000u)
                            r.receiveDescriptorLengths.push_back(w & 0x0FFFFFFF);
                    s.switcherRequests.push_back(r);
                    const RpcAnswer a = ServeSwitcherRpc(s.switcherRpc, r);
                    if (a.status)
                        return fail(a.status);
                    Put32(reply, 0);
                    reply.insert(reply.end(), a.payload.begin(), a.payload.end());
                    // The 8 header bytes stay whole and only the payload is halved: a reply of 108
                    // bytes becomes 58.
                    if (s.shortPayload)
                        reply.resize(8 + (reply.size() - 8) / 2);
                    return reply;
                }
            }
            if (int(handle) != s.serviceHandle || request != 0 || sent.empty() || outLength > 4096)
                return fail(5);
            const auto p = s.properties.find(sent[0]);
            Put32(reply, 0);
            Bytes out(outLength, 0);
            // The first output byte says whether the property exists, so a missing one is still a
            // successful request.
            if (outLength)
                out[0] = p != s.properties.end();
            reply.insert(reply.end(), out.begin(), out.end());
            bool first = true;
            for (uint32_t w : words) {
                if (!(w & 0x40000000u))
                    continue;
                Bytes d(w & 0x0FFFFFFF, 0);
                // Only the first receive buffer gets the value, cut or padded with zeros to the
                // asked length: 5 characters in a 16-byte buffer leave 11 zeros.
                if (first && p != s.properties.end())
                    std::copy_n(p->second.begin(), std::min(p->second.size(), d.size()), d.begin());
                first = false;
                reply.insert(reply.end(), d.begin(), d.end());
            }
            if (s.shortPayload)
                reply.resize(8 + (reply.size() - 8) / 2);
            return reply;
        });
    }

    SimUSBUnit& unit_;
    std::mutex mutex_;
    Bytes request_;
    Bytes reply_;
    size_t replyAt_ = 0;
    bool replyPending_ = false;
    int busyLeft_ = 0;
};

} // namespace

SimUSBUnit::SimUSBUnit(Vyn::Loopback::FakeBus& bus, SimUnitState initial, uint16_t setupTcpPort)
    : bus_(bus)
    , setup_(setupTcpPort ? new TcpForwardPeer(setupTcpPort) : nullptr)
    , state_(std::move(initial))
{
    // Started in the body, when the members are already initialised, because run() uses the mutex,
    // condition and queue at once.
    thread_ = std::thread([this] { run(); });
}

SimUSBUnit::~SimUSBUnit()
{
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        stopping_ = true;
        workChanged_.notify_all();
    }
    // The worker is joined before the final unplug; otherwise a running restart could plug a new
    // device in afterwards. A task already started finishes, including its sleep, and tasks still
    // queued are dropped.
    thread_.join();
    unplug();
}

void SimUSBUnit::run()
{
    std::unique_lock<std::mutex> lock(workMutex_);
    for (;;) {
        workChanged_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (stopping_)
            return;
        auto task = std::move(work_.front());
        work_.erase(work_.begin());
        // Tasks run without the lock, so a restart that is sleeping does not block reenumerate()
        // or the destructor. The task has already left the queue by then.
        lock.unlock();
        task();
        lock.lock();
    }
}

Vyn::Loopback::FakeDevice* SimUSBUnit::makeDevice()
{
    // Works from a copy of the state, so product id, serial number and faces are fixed for the
    // device's life; a new boot mode shows only after another plug. Mode 1 is the running product,
    // with setup port and streaming face; in the other modes DfuFace acts as the bootloader.
    const SimUnitState s = state();
    TcpForwardPeer* setup = s.bootMode == 1 ? setup_.get() : nullptr;
    auto* d = Vyn::Loopback::FakeDevice::Create(VynProducts::kUSBVendorId, s.productId, setup != nullptr,
                                                [setup](uint16_t port) -> Vyn::Loopback::TunnelPeer* {
                                                    return port == SimUSBDevice::kSetupPort ? setup : nullptr;
                                                });
    d->setSerialNumber(s.serial);
    d->setReleaseNumber(s.releaseNumber);
    if (s.hostFace)
        d->addFace(std::make_shared<HostFace>(*this));
    if (s.dfuFace)
        d->addFace(std::make_shared<DfuFace>(*this, s.bootMode != 1));
    if (s.streamingFace && s.bootMode == 1)
        d->addFace(std::make_shared<StreamingFace>(*this));
    // A reset while detached (a device that does not leave by itself) starts the bootloader.
    d->setResetHandler([this] {
        if (locked([](SimUnitState& st) { return st.bootMode == 1 && st.dfuState == 1; }))
            reenumerate(10);
    });
    return d;
}

void SimUSBUnit::plug()
{
    // Built before the lock is taken, because makeDevice() calls state(), which locks the same
    // non-recursive mutex.
    Vyn::Loopback::FakeDevice* d = makeDevice();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Plugging in twice keeps the first device and gives up the new one.
        if (device_) {
            d->Release();
            return;
        }
        device_ = d;
    }
    bus_.attach(d);
    notify();
}

void SimUSBUnit::unplug()
{
    Vyn::Loopback::FakeDevice* d = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the pointer out under the lock means that of two concurrent calls only one
        // detaches and releases the device.
        d = std::exchange(device_, nullptr);
    }
    if (!d)
        return;
    bus_.detach(d);
    d->Release();
    notify();
}

Vyn::Loopback::FakeDevice* SimUSBUnit::device() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // No reference is added here, so the pointer is good only until the unit is unplugged or
    // restarts.
    return device_;
}

SimUnitState SimUSBUnit::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void SimUSBUnit::change(const std::function<void(SimUnitState&)>& edit)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The edit runs with the mutex held and must not call state(), device() or other methods
        // that lock it. The scope ends before notify() for the same reason.
        edit(state_);
    }
    notify();
}

void SimUSBUnit::notify()
{
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

bool SimUSBUnit::waitUntil(const std::function<bool(const SimUnitState&)>& pred, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked at once, after each notify() and a last time at the timeout, whose
    // result is returned. It too runs under the mutex.
    return changed_.wait_for(lock, timeout, [&] { return pred(state_); });
}

void SimUSBUnit::reenumerate(uint8_t bootMode, std::chrono::milliseconds away)
{
    std::lock_guard<std::mutex> lock(workMutex_);
    // Queued rather than done here, because callers are often inside a request of the very device
    // that unplug() would release.
    work_.push_back([this, bootMode, away] {
        unplug();
        std::this_thread::sleep_for(away);
        // The state changes while the unit is off the bus and before plug(), since makeDevice()
        // picks identity and faces from bootMode.
        change([bootMode](SimUnitState& s) {
            ++s.reenumerations;
            if (bootMode == 1) {
                s.dfuState = 0;
                // Any return to mode 1 counts as a finished update and changes the reported
                // release; BuildId is left alone when no new one is configured.
                s.properties["ReleaseVersion"] = s.releaseAfterUpdate;
                if (!s.buildAfterUpdate.empty())
                    s.properties["BuildId"] = s.buildAfterUpdate;
            } else {
                // The bootloader starts in dfuIDLE without leftovers from an earlier download.
                s.dfuState = 2;
                s.received.clear();
            }
            s.dfuStatus = 0;
            s.bootMode = bootMode;
        });
        plug();
    });
    workChanged_.notify_all();
}

} // namespace sim
