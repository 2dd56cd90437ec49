// The shared tunnel core built with the version-1 bulk-pipe interface, against the simulated USB
// device in its version-1 mode on the loopback bus: an echo through more than a ring's worth of
// split transfers (the exact read sizes are the scripted test's), payload announced beyond the
// receive allowance closing only its own connection, and bad device transfers ending the tunnel.
#include "FerryLinkBulkPipeInterface.h"
#include "LoopbackUSB.h"
#include "USBTunnelImpl.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using Vyn::Loopback::Bytes;
using Vyn::Loopback::FakeDevice;
using Vyn::Loopback::LoopbackTunnel;
using Vyn::USBTunnel::OperationResult;

namespace {

constexpr uint64_t kRing = Vyn::USBTunnel::USBTunnelConnection::kBufferSize;

void putLE(Bytes& v, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(value >> (8 * i)));
}
Bytes message(uint16_t type, uint16_t id, uint64_t field = 0, int fieldBytes = 0)
{
    Bytes v;
    putLE(v, type, 2);
    putLE(v, id, 2);
    putLE(v, field, fieldBytes);
    return v;
}

class TunnelCoreV1 : public testing::Test {
protected:
    void SetUp() override
    {
        device = FakeDevice::Create(VynProducts::kUSBVendorId, 0x5301, true, [](uint16_t) { return nullptr; });
        model().setVersion1Mode(true);
    }
    void TearDown() override
    {
        tunnel.reset();
        device->Release();
    }
    LoopbackTunnel& model() { return device->tunnel(); }
    void up()
    {
        tunnel = std::make_unique<Vyn::USBTunnel::USBTunnelImpl>(
            std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(new Vyn::AbstractUSB::VynUSB::VynUSBDevice(device)),
            [this](uint16_t id) { note(closedIds, id); }, [this] { note(tunnelClosed, 1); },
            &Vyn::USBTunnel::MakeBulkPipe<Vyn::USBTunnel::V1::USBBulkPipeInterface>);
    }
    // An echo connection, its whole window granted to the device.
    void openEcho(uint16_t id)
    {
        ASSERT_EQ(tunnel->openTestConnection(id, 1, 0, 0).first, OperationResult::Success);
        ASSERT_TRUE(model().waitUntil([&] { return model().hostGranted(id) == kRing; }, 3s));
    }
    void note(std::vector<uint16_t>& list, uint16_t v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(v);
        changed.notify_all();
    }
    bool await(const std::function<bool()>& pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, pred);
    }
    // Reads until `want` bytes have arrived or a read fails.
    Bytes readAll(uint16_t id, size_t want)
    {
        Bytes got;
        std::vector<char> buffer(65536);
        while (got.size() < want) {
            const auto r = tunnel->read(id, buffer.data(), buffer.size());
            if (r.first != OperationResult::Success)
                break;
            got.insert(got.end(), buffer.begin(), buffer.begin() + long(r.second));
        }
        return got;
    }

    FakeDevice* device = nullptr;
    std::unique_ptr<Vyn::USBTunnel::USBTunnelImpl> tunnel;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint16_t> closedIds, tunnelClosed;
};

} // namespace

TEST_F(TunnelCoreV1, EchoesMoreThanARingInSplitTransfersWithoutTokensOnData)
{
    model().setSplitPayload(700); // pieces that are not whole packets
    up();
    EXPECT_FALSE(tunnel->version2());
    openEcho(1);
    Bytes sent(kRing + 300000);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = uint8_t(i * 131 + (i >> 12));
    std::atomic<bool> written{false};
    std::atomic<OperationResult> result{OperationResult::Failed};
    ASSERT_TRUE(tunnel->writeAsync(1, reinterpret_cast<const char*>(sent.data()), sent.size(), [&](OperationResult r) {
        result = r;
        written = true;
    }));
    const Bytes back = readAll(1, sent.size());
    ASSERT_TRUE(model().waitUntil([&] { return written.load(); }, 5s));
    EXPECT_EQ(result.load(), OperationResult::Success);
    ASSERT_EQ(back.size(), sent.size());
    EXPECT_TRUE(back == sent) << "every byte in order across the ring's wrap";

    EXPECT_EQ(model().versionRequests(), std::vector<uint16_t>{1});
    EXPECT_EQ(model().packetViolations(), 0);
    EXPECT_EQ(model().zlpViolations(), 0);
    EXPECT_EQ(model().grantViolations(), 0);
    int grants = 0;
    for (const auto& m : model().hostMessages()) {
        EXPECT_NE(m.type, 7);
        grants += m.type == 3;
    }
    EXPECT_GT(grants, 1) << "freed space goes back in token messages";
}

TEST_F(TunnelCoreV1, APayloadMeetingTheRingsEndGoesThroughTheBounceBuffer)
{
    up();
    openEcho(1);
    // The ring read up to 300 bytes before its end, then 1000 bytes: one packet through the bounce
    // buffer (300 before the wrap, 212 after), the rest straight into the ring.
    const std::string fill(size_t(kRing - 300), 'f');
    model().deliver(1, fill);
    ASSERT_EQ(readAll(1, fill.size()).size(), fill.size());
    // The next header read is outstanding before anything else is sent.
    ASSERT_TRUE(model().waitUntil([&] { return model().readSizes().back() == 23u; }, 3s));
    const size_t before = model().readSizes().size();
    std::string tail(1000, 0);
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = char('a' + i % 26);
    model().deliver(1, tail);
    const Bytes back = readAll(1, tail.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), tail);
    const auto reads = model().readSizes();
    // The transfer's header read was already outstanding.
    ASSERT_GE(before, 1u);
    ASSERT_GE(reads.size(), before + 2);
    EXPECT_EQ(reads[before - 1], 23u) << "the transfer's header";
    EXPECT_EQ(reads[before], 512u) << "the bounce read";
    EXPECT_EQ(reads[before + 1], kRing - 300 - 212) << "the rest: the contiguous space after the wrap";
    EXPECT_EQ(model().packetViolations(), 0);
}

TEST_F(TunnelCoreV1, PayloadBeyondTheAllowanceClosesOnlyItsConnection)
{
    up();
    openEcho(1);
    openEcho(2);
    // Announced one byte beyond the 4 MiB granted, and sent: consumed, dropped, connection 1 fails.
    model().sendTransfer(1, Bytes(size_t(kRing + 1), 0x5a));
    ASSERT_TRUE(await([this] { return closedIds == std::vector<uint16_t>{1}; }));
    std::vector<char> buffer(16);
    EXPECT_EQ(tunnel->read(1, buffer.data(), buffer.size()).first, OperationResult::Rejected);
    ASSERT_TRUE(model().waitUntil([&] { return !model().streamOpen(1); }, 3s)) << "the host closed it on the device";

    // The other connection carries on once the rest has been consumed.
    const std::string text = "still here";
    ASSERT_EQ(tunnel->write(2, text.data(), text.size()), OperationResult::Success);
    const Bytes back = readAll(2, text.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
    EXPECT_TRUE(tunnelClosed.empty());
}

TEST_F(TunnelCoreV1, BadDeviceTransfersEndTheTunnelAndFailWhatWaits)
{
    struct Case {
        const char* name;
        Bytes transfer;
    };
    Bytes twoInOne = message(2, 3);
    const Bytes grant = message(3, 3, 1, 8);
    twoInOne.insert(twoInOne.end(), grant.begin(), grant.end());
    const Case cases[] = {
        {"shorter than a header", {2, 0, 1}},
        {"TransferMessageV2", message(7, 1, 4, 8)},
        {"host-only open", message(1, 1, 1, 2)},
        {"two messages in one transfer", twoInOne},
        {"closed message of 4 bytes", message(6, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        tunnelClosed.clear();
        closedIds.clear();
        up();
        openEcho(1);
        std::atomic<bool> done{false};
        std::atomic<OperationResult> result{OperationResult::Success};
        std::vector<char> buffer(64);
        ASSERT_TRUE(tunnel->readAsync(1, buffer.data(), buffer.size(), [&](OperationResult r, uint64_t) {
            result = r;
            done = true;
        }));
        model().injectRaw(c.transfer);
        ASSERT_TRUE(await([this] { return tunnelClosed.size() == 1; }));
        ASSERT_TRUE(model().waitUntil([&] { return done.load(); }, 3s));
        EXPECT_EQ(result.load(), OperationResult::Failed);
        EXPECT_TRUE(tunnel->stopped());
        tunnel->stop();
        EXPECT_EQ(tunnelClosed.size(), 1u) << "the end is reported once";
    }
}
