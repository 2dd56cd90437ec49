// The USB tunnel against the device model on the loopback bus (no libusb): host messages byte for
// byte, device streams cut at random bytes, the token accounts, versions and zero-length packets,
// the heartbeat, the end of reception, bad device input and the lifetime rules.
#include "AbstractUSB.h"
#include "LoopbackUSB.h"
#include "USBTunnel.h"
#include "USBTunnelConnection.h"
#include "USBTunnelImpl.h"
#include "USBTunnelThreads.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Vyn::Loopback::Bytes;
using Vyn::Loopback::FakeDevice;
using Vyn::Loopback::LoopbackTunnel;
using Vyn::Loopback::TunnelPeer;
using Vyn::USBTunnel::OperationResult;

namespace {

// Accepts every port but 1; records what the host wrote per stream.
class RecordingPeer : public TunnelPeer {
public:
    bool onOpen(LoopbackTunnel*, uint16_t, uint16_t port) override { return port != 1; }
    void onData(LoopbackTunnel*, uint16_t id, const char* data, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        received[id].append(data, length);
    }
    void onClosed(LoopbackTunnel*, uint16_t id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed.push_back(id);
    }
    // Returns a copy taken under the lock, because onData may append from another thread. An id
    // without data yields an empty string, and the lookup adds an entry for it.
    std::string data(uint16_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received[id];
    }
    std::mutex mutex;
    std::map<uint16_t, std::string> received;
    std::vector<uint16_t> closed;
};

// Ordered record of completions and handler calls, with waits on conditions.
class Log {
public:
    void add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(s);
        changed_.notify_all();
    }
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Counts all entries since the log was created, not new ones, so a caller must include what
    // earlier steps logged. Returns false on time-out.
    bool waitFor(size_t n, std::chrono::milliseconds timeout = 3s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return entries_.size() >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// The enum value is the index, so the names must stay in the order of the enumerators, starting at
// zero.
std::string R(OperationResult r)
{
    static const char* names[] = {"Success", "Closed", "Failed", "Rejected"};
    return names[uint32_t(r)];
}

Bytes B(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

// Each test gets its own device, peer and log. SetUp leaves the tunnel unopened, so that a test
// can first arrange how the model behaves during the version exchange, and then call Up.
class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = FakeDevice::Create(VynProducts::kUSBVendorId, 0x5101, true,
                                    [this](uint16_t) -> TunnelPeer* { return &peer; });
    }
    // The tunnel goes first, while the device, the peer and the log still exist. Left to the
    // destructors, log would be destroyed before tunnel, and the closing handlers would write into
    // a dead object.
    void TearDown() override
    {
        tunnel.reset();
        device->Release();
    }
    LoopbackTunnel& model() { return device->tunnel(); }
    void Up()
    {
        // Assigning over a live tunnel would build the new one before destroying the old, with
        // both on one device; tests that call this again therefore reset the tunnel first.
        tunnel = Vyn::USBTunnel::getTunnel(
            std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(new Vyn::AbstractUSB::VynUSB::VynUSBDevice(device)),
            [this](uint16_t id) { log.add("closed " + std::to_string(id)); }, [this] { log.add("tunnel closed"); });
    }
    // Waiting for the grant settles the traffic of the open, so a test that counts transfers
    // afterwards doesn't pick it up by chance. A failed ASSERT here returns from this helper only,
    // not from the calling test.
    void Open(uint16_t id, uint16_t port = 4242)
    {
        auto r = tunnel->openTCPConnection(id, port);
        ASSERT_EQ(r.first, OperationResult::Success);
        ASSERT_EQ(r.second, 0);
        // The first grant reaches the model: the whole 4 MiB window.
        ASSERT_TRUE(model().waitUntil([&] { return model().hostGranted(id) == 4194304; }, 3s));
    }
    // OUT transfers after the first n.
    std::vector<Bytes> OutSince(size_t n)
    {
        // The bound keeps the start iterator inside the vector when fewer than n transfers were
        // made.
        auto all = model().outTransfers();
        return std::vector<Bytes>(all.begin() + long(std::min(n, all.size())), all.end());
    }
    // Drops heartbeats (zero-length transfers not required by a payload).
    static std::vector<Bytes> WithoutHeartbeats(const std::vector<Bytes>& in)
    {
        std::vector<Bytes> out;
        for (size_t i = 0; i < in.size(); ++i) {
            // An empty transfer stays only directly after a non-empty one whose size is a multiple
            // of 512, where it marks the end of the payload. Sizes 512, 0, 0 become 512, 0, while
            // 8, 0 becomes 8.
            if (in[i].empty() && (out.empty() || out.back().empty() || out.back().size() % 512 != 0))
                continue;
            out.push_back(in[i]);
        }
        return out;
    }

    RecordingPeer peer;
    FakeDevice* device = nullptr;
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel;
    Log log;
};

TEST(TunnelWire, HostMessagesAreBigEndianAndDeviceMessagesLittleEndian)
{
    using namespace Vyn::USBTunnel;
    struct Case {
        const char* name;
        Bytes wire;
        Bytes expected;
    };
    // Copies the object's memory as it stands, so padding inside a message struct would show up as
    // extra bytes and fail the comparison.
    auto bytes = [](const auto& m) {
        const auto* p = reinterpret_cast<const uint8_t*>(&m);
        return Bytes(p, p + sizeof m);
    };
    // The values have different bytes in each position, so a missing or doubled swap shows: 9977
    // is 0x26F9 and must go out as 26 F9. The last row puts 64-bit fields at offsets 7 and 15,
    // which works only with a packed layout.
    const Case cases[] = {
        {"tcp open 3 to 9977",
         bytes(ToConnectionEndian(OpenConnectionTCPMessage{{{MessageType::OpenConnection, 3}, ConnectionType::TCP}, 9977})),
         B({0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x26, 0xF9})},
        {"grant of 5 tokens", bytes(ToConnectionEndian(TokensMessage{{MessageType::Tokens, 2}, 5})),
         B({0, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5})},
        {"close 0x0102", bytes(ToConnectionEndian(CloseConnectionMessage{{MessageType::CloseConnection, 0x0102}})),
         B({0, 5, 1, 2})},
        {"transfer of 0x1234 bytes", bytes(ToConnectionEndian(TransferMessage{{MessageType::Transfer, 1}, 0x1234})),
         B({0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0x12, 0x34})},
        {"transfer v2", bytes(ToConnectionEndian(TransferMessageV2{{MessageType::TransferV2, 9}, 100, 7})),
         B({0, 7, 0, 9, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 7})},
        {"test open at odd offsets",
         bytes(ToConnectionEndian(OpenConnectionTestMessage{
             {{MessageType::OpenConnection, 4}, ConnectionType::Test}, 0xAB, 0x0102030405060708ull, 0x1122334455667788ull})),
         B({0, 1, 0, 4, 0, 2, 0xAB, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wire, c.expected) << c.name;

    // A device grant of 05 00 00 00 00 00 00 00 is 5 tokens: read as it stands.
    TokensMessage fromDevice;
    const Bytes raw = B({3, 0, 2, 0, 5, 0, 0, 0, 0, 0, 0, 0});
    // The copy relies on the struct being exactly as long as the 12 raw bytes: 2 for the type, 2
    // for the id, 8 for the count.
    std::memcpy(&fromDevice, raw.data(), raw.size());
    fromDevice = ToLocalEndian(fromDevice);
    const uint64_t tokens = fromDevice.tokens; // packed: read by value
    const uint16_t type = uint16_t(fromDevice.header.type);
    EXPECT_EQ(tokens, 5u);
    EXPECT_EQ(type, 3);
    // The version passes through unchanged, unlike the message fields above.
    EXPECT_EQ(ToConnectionEndian(Version::V2), Version::V2);
}

TEST(TunnelWire, ParserStatesFollowTheMessageTable)
{
    using Vyn::USBTunnel::Parser;
    struct Case {
        const char* name;
        Bytes message;           // fixed part as the device sends it
        std::vector<uint64_t> asks; // what the parser asks for after each step
        bool valid;
    };
    const Case cases[] = {
        {"opened", B({2, 0, 1, 0}), {4, 0}, true},
        {"tokens", B({3, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0}), {4, 8, 0}, true},
        {"transfer", B({4, 0, 1, 0, 9, 0, 0, 0, 0, 0, 0, 0}), {4, 8, 9}, true},
        {"transfer v2", B({7, 0, 1, 0, 9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}), {4, 16, 9}, true},
        {"closed", B({6, 0, 1, 0, 5, 0}), {4, 2, 0}, true},
        {"test open", Bytes(23, 0), {4}, false},
        {"type 0", B({0, 0, 1, 0}), {4}, false},
        {"type 8", B({8, 0, 1, 0}), {4}, false},
        {"open of type 3", B({1, 0, 1, 0, 3, 0}), {4, 2}, false},
    };
    for (const Case& c : cases) {
        Parser p;
        uint64_t remaining = 0;
        // The same call reports how much is wanted next and moves the parser on. On a fresh parser
        // it asks for the 4-byte header.
        ASSERT_TRUE(p.getBytesRemaining(remaining));
        size_t at = 0;
        std::vector<uint64_t> asks{remaining};
        bool ok = true;
        // Plays the part of the receiving code: copy exactly what was asked for, then ask again.
        // For "transfer" the parser wants 4 bytes, then 8 for the length, then the 9 payload bytes
        // that length announces; the loop stops there because the table holds only the fixed part.
        while (remaining > 0 && at + remaining <= c.message.size()) {
            // The fixed part collects in one buffer, so each step goes behind the previous one
            // rather than at the start.
            std::memcpy(p.buffer() + at, c.message.data() + at, size_t(remaining));
            at += size_t(remaining);
            ok = p.getBytesRemaining(remaining);
            if (!ok)
                break;
            // Reached only for an accepted step, so a refused message leaves no entry for the step
            // that refused it.
            asks.push_back(remaining);
            if (p.state() == Parser::Payload || p.state() == Parser::Start)
                break;
        }
        EXPECT_EQ(ok, c.valid) << c.name;
        if (c.valid)
            EXPECT_EQ(asks, c.asks) << c.name;
    }
}

TEST(TunnelConnectionAccounts, RingBufferWrapsAndTokensCountWholeKilobytes)
{
    Vyn::USBTunnel::USBTunnelConnection c;
    // A new connection has its entire ring to offer: 4096 tokens of 1024 bytes, or 4194304. Taking
    // them here leaves only space freed by later reads to be counted below.
    EXPECT_EQ(c.takeRecvTokens(), 4096u);
    // Fill to 100 bytes short of the end, read it all, then write across the end.
    const uint64_t size = Vyn::USBTunnel::USBTunnelConnection::kBufferSize;
    // After this both positions stand 100 bytes before the end, so the next 300 bytes split into
    // 100 at the end and 200 at the start.
    std::vector<char> filler(size - 100, 'a');
    c.writeBytes(filler.data(), filler.size());
    std::vector<char> sink(filler.size());
    EXPECT_EQ(c.consumeRecvBytes(sink.data(), sink.size()), filler.size());
    std::string across(300, '\0');
    for (size_t i = 0; i < across.size(); ++i)
        across[i] = char(i);
    c.writeBytes(across.data(), across.size());
    EXPECT_EQ(c.bufferValidSize(), 300u);
    std::string back(300, '\0');
    EXPECT_EQ(c.consumeRecvBytes(&back[0], 300), 300u);
    EXPECT_EQ(back, across);
    auto point = c.contiguousRecvPoint();
    EXPECT_EQ(point.second, size - 200); // the read point sits 200 bytes in
    // Freed space goes back as whole tokens; the remainder waits.
    EXPECT_EQ(c.takeRecvTokens(), (size - 100 + 300) / 1024);
    // In all 4194304 + 200 bytes were read, which makes 4096 whole tokens and leaves 200 bytes
    // behind.
    EXPECT_EQ(c.ungrantedRecvBytes(), (size - 100 + 300) % 1024);
}

TEST_F(TunnelTest, OpenGrantWriteAndCloseGoOutByteForByte)
{
    Up();
    EXPECT_EQ(model().resets(), 1);
    EXPECT_EQ(model().version(), 2);
    // Taken after Up, so the version exchange is not part of the comparison.
    const size_t before = model().outTransfers().size();
    Open(3, 9977);
    ASSERT_EQ(tunnel->write(3, "hello", 5), OperationResult::Success);
    // The write's completion and the model's handling of the data are separate events, hence the
    // wait before looking at the peer.
    ASSERT_TRUE(model().waitUntil([&] { return peer.data(3) == "hello"; }, 3s));
    auto r = tunnel->closeConnection(3);
    EXPECT_EQ(r.first, OperationResult::Success);
    EXPECT_EQ(r.second, 0);
    // The third transfer carries header and payload together: type 7, id 3, length 5, a grant of 0
    // tokens, then the text.
    const std::vector<Bytes> expected = {
        B({0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x26, 0xF9}),
        B({0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0x10, 0x00}), // 4096 tokens
        B({0, 7, 0, 3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}),
        B({0, 5, 0, 3}),
    };
    // Heartbeats depend on timing and could fall between any two messages, so they are taken out
    // before the comparison.
    EXPECT_EQ(WithoutHeartbeats(OutSince(before)), expected);
    EXPECT_EQ(model().zlpViolations(), 0);
    EXPECT_EQ(model().badHostMessages(), 0);
}

TEST_F(TunnelTest, DeviceStreamsCutAtRandomBytesArriveWhole)
{
    Up();
    Open(1);
    Open(2);
    // The fixed seed repeats the same data and the same cuts on every run, so a failure can be
    // reproduced.
    std::mt19937 random(1234);
    std::string a(50000, '\0'), b(7000, '\0');
    for (char& ch : a)
        ch = char(random());
    for (char& ch : b)
        ch = char(random());
    std::set<uint64_t> cuts;
    // Cuts are positions in the whole device stream, so they are counted from what has already
    // been sent. The range of 60000 is a little more than the 57000 payload bytes, so cuts can
    // also fall inside headers.
    const uint64_t start = model().inBytesSent();
    for (int i = 0; i < 400; ++i)
        cuts.insert(start + 1 + random() % 60000);
    model().setInCuts(cuts);
    model().setDeviceUsesV2(true);
    // The two connections alternate while the shorter one lasts: b goes out as 3001, 3001 and 998
    // bytes. Bytes credited to the wrong connection would break both comparisons.
    for (size_t at = 0; at < a.size(); at += 3001) {
        model().deliver(1, a.substr(at, 3001));
        if (at < b.size())
            model().deliver(2, b.substr(at, 3001));
    }
    model().sendTokens(2, 3); // a grant between transfers, cut as well
    std::string gotA, gotB;
    std::vector<char> buffer(4096);
    // A read returns what is there, possibly less than the buffer holds, so the total decides when
    // to stop.
    while (gotA.size() < a.size()) {
        auto r = tunnel->read(1, buffer.data(), buffer.size());
        ASSERT_EQ(r.first, OperationResult::Success);
        gotA.append(buffer.data(), size_t(r.second));
    }
    // Connection 2 can wait until connection 1 is drained because each has a receive ring of its
    // own, and 7000 bytes fit easily.
    while (gotB.size() < b.size()) {
        auto r = tunnel->read(2, buffer.data(), buffer.size());
        ASSERT_EQ(r.first, OperationResult::Success);
        gotB.append(buffer.data(), size_t(r.second));
    }
    EXPECT_EQ(gotA, a);
    EXPECT_EQ(gotB, b);
    EXPECT_FALSE(tunnel->stopped());
}

TEST_F(TunnelTest, TokenAccountsFollowTheWorkedExample)
{
    // Set before the connection is opened, since it fixes what the host may send from the start: 2
    // tokens, or 2048 bytes. Without automatic grants only sendTokens below adds to it.
    model().setInitialHostTokens(2);
    model().setAutoGrant(false);
    Up();
    Open(5);
    const uint64_t window = 4194304;
    model().deliver(5, std::string(3000, 'x'));
    std::vector<char> buffer(2000);
    // 512 + 512 read: one token goes back; 2000 more returns 1976: one more, 952 bytes wait.
    const struct {
        uint64_t read, got, granted;
    } steps[] = {{512, 512, window}, {512, 512, window + 1024}, {2000, 1976, window + 2048}};
    for (const auto& s : steps) {
        ASSERT_TRUE(model().waitUntil([&] { return model().inBytesSent() > 0; }, 3s));
        // The first 512 bytes free just half a token, so the grant stays at the window; the second
        // read completes the kilobyte. The last asks for 2000 and gets the 1976 that are left.
        auto r = tunnel->read(5, buffer.data(), s.read);
        ASSERT_EQ(r.first, OperationResult::Success);
        EXPECT_EQ(r.second, s.got);
        EXPECT_TRUE(model().waitUntil([&] { return model().hostGranted(5) == s.granted; }, 3s))
            << model().hostGranted(5) << " after reading " << s.read;
    }

    // Sending: 2 tokens let 2048 of 5000 bytes go; 8 more let the other 2952 go in one chunk.
    const size_t before = model().outTransfers().size();
    std::string data(5000, 'w');
    Log writes;
    ASSERT_TRUE(tunnel->writeAsync(5, data.data(), data.size(), [&](OperationResult r) { writes.add(R(r)); }));
    ASSERT_TRUE(model().waitUntil([&] { return peer.data(5).size() == 2048; }, 3s));
    // A write that has gone out in part is not complete; its completion runs once, after the last
    // byte.
    EXPECT_TRUE(writes.entries().empty());
    // 8 tokens are 8192 bytes, more than the 2952 still waiting, so one further chunk finishes the
    // write.
    model().sendTokens(5, 8);
    ASSERT_TRUE(writes.waitFor(1));
    EXPECT_EQ(writes.entries(), std::vector<std::string>{"Success"});
    EXPECT_EQ(peer.data(5), data);
    std::vector<size_t> sizes;
    for (const Bytes& t : WithoutHeartbeats(OutSince(before)))
        sizes.push_back(t.size());
    // A TransferV2 of 2048, then 2952 > 4095? no: 2952 fits too.
    EXPECT_EQ(sizes, (std::vector<size_t>{20 + 2048, 20 + 2952}));
    EXPECT_EQ(model().grantViolations(), 0);
}

TEST_F(TunnelTest, VersionOneAndZeroLengthPacketRules)
{
    struct Case {
        bool refuseV2;
        size_t payload;
        std::vector<size_t> transfers; // sizes, zero-length packets included
    };
    // A version 2 header takes 20 bytes and shares a transfer with payloads up to 4095 bytes;
    // otherwise a 12-byte header goes alone, followed by the payload. A payload transfer that is a
    // multiple of 512 needs an empty one after it: 20 + 492 = 512 does, 20 + 491 = 511 doesn't. An
    // empty payload sends the header alone.
    const Case cases[] = {
        {false, 492, {512, 0}},
        {false, 491, {511}},
        {false, 4095, {4115}},
        {false, 4096, {12, 4096, 0}},
        {true, 100, {12, 100}},
        {true, 1024, {12, 1024, 0}},
        {true, 0, {12}},
    };
    for (const Case& c : cases) {
        // The old tunnel has to let go of the device before the next one claims it, and the
        // refusal must be set before the versions are negotiated again.
        tunnel.reset();
        model().setRefuseVersion2(c.refuseV2);
        Up();
        EXPECT_EQ(model().version(), c.refuseV2 ? 1 : 2);
        Open(1);
        const size_t before = model().outTransfers().size();
        // Open has already waited for its grant to arrive, so only messages of the write are
        // counted from here.
        const size_t messagesBefore = model().hostMessages().size();
        std::string data(c.payload, 'z');
        ASSERT_EQ(tunnel->write(1, data.data(), data.size()), OperationResult::Success) << c.payload;
        std::vector<size_t> sizes;
        auto out = OutSince(before);
        for (size_t i = 0; i < out.size(); ++i) {
            // Heartbeats cannot come between a payload and its zero-length packet.
            if (out[i].empty() && (i == 0 || out[i - 1].empty() || out[i - 1].size() % 512 != 0))
                continue;
            sizes.push_back(out[i].size());
        }
        EXPECT_EQ(sizes, c.transfers) << "payload " << c.payload << (c.refuseV2 ? " v1" : " v2");
        const auto messages = model().hostMessages();
        // Type 4 appears on a version 2 tunnel too, once the payload exceeds 4095 bytes; the
        // negotiated version alone doesn't decide the type.
        for (size_t i = messagesBefore; i < messages.size(); ++i)
            EXPECT_EQ(messages[i].type, c.refuseV2 || c.payload > 4095 ? 4 : 7) << c.payload;
        EXPECT_EQ(model().zlpViolations(), 0);
        EXPECT_EQ(peer.data(1).size(), c.payload);
        // Every round uses id 1 again, so data left over would be added to the next round's size.
        peer.received.clear();
    }
}

TEST_F(TunnelTest, ConstructionFailuresCarryTheirTexts)
{
    struct Case {
        const char* expected;
        std::function<void(FakeDevice*)> arrange;
        bool hasPipe;
    };
    // The rows follow the construction steps: find the interface, claim it, agree on a version.
    // Refusing version 2 alone only leads to version 1, so both must be refused to get the third
    // error.
    const Case cases[] = {
        {"Unable to find interface", [](FakeDevice*) {}, false},
        {"Failed to take exclusive access of interface", [](FakeDevice* d) { d->setInterfaceBusy(true); }, true},
        {"Didn't get the version we wanted",
         [](FakeDevice* d) {
             d->tunnel().setRefuseVersion2(true);
             d->tunnel().setRefuseVersion1(true);
         },
         true},
        {"Failed to take exclusive access of interface", [](FakeDevice* d) { d->pullCable(); }, true},
    };
    for (const Case& c : cases) {
        // Each case has its own device, because the arranged faults would otherwise carry over to
        // the next one.
        FakeDevice* d = FakeDevice::Create(VynProducts::kUSBVendorId, 0x5101, c.hasPipe, nullptr);
        c.arrange(d);
        try {
            Vyn::USBTunnel::getTunnel(
                std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(new Vyn::AbstractUSB::VynUSB::VynUSBDevice(d)),
                nullptr, nullptr);
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.expected);
        }
        // Lifts the arranged obstacle, so that the claim below can fail only if the failed
        // construction still holds the interface.
        d->setInterfaceBusy(false);
        EXPECT_TRUE(d->claim()) << c.expected << ": the interface was given back";
        d->unclaim();
        d->Release();
    }
}

TEST_F(TunnelTest, HeartbeatGoesOutAfterHalfASecondIdle)
{
    Up();
    Open(1);
    // Read after the model has seen the grant, so slightly later than the last write. The measured
    // gap can come out shorter than half a second, which the bound of 400 ms allows for.
    const auto lastMessage = std::chrono::steady_clock::now();
    ASSERT_TRUE(model().waitUntil([&] { return model().heartbeats().size() >= 2; }, 3s));
    const auto beats = model().heartbeats();
    EXPECT_GE(beats[0] - lastMessage, 400ms);
    EXPECT_GE(beats[1] - beats[0], 400ms);
    EXPECT_LE(beats[1] - beats[0], 1500ms);
}

TEST_F(TunnelTest, HeartbeatToABlockedPipeEndsAndTheTunnelStops)
{
    Up();
    Open(1);
    model().setOutBlocked(true);
    // The heartbeat's zero-length write meets the blocked pipe and holds the work thread...
    ASSERT_TRUE(model().waitUntil([&] { return model().blockedWrites() >= 1; }, 3s));
    Log done;
    ASSERT_TRUE(tunnel->writeAsync(1, "x", 1, [&](OperationResult r) { done.add(R(r)); }));
    // ...for its time-out of a second at most, so stop returns.
    const auto t0 = std::chrono::steady_clock::now();
    tunnel->stop();
    // One second for the blocked write to time out, plus half a second of slack.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
    ASSERT_TRUE(done.waitFor(1));
    // The queued write never reached the pipe, yet its completion still runs and reports the
    // failure instead of being lost.
    EXPECT_EQ(done.entries()[0], "Failed");
}

TEST_F(TunnelTest, EndOfReceptionCompletesInIdOrderAndTellsTheTunnelLast)
{
    Up();
    // Opened in the order 7, 3, so the expected 3 before 7 can only come from the order of the
    // ids.
    Open(7);
    Open(3);
    Log order;
    char a[16], b[16];
    ASSERT_TRUE(tunnel->readAsync(7, a, sizeof a, [&](OperationResult r, uint64_t) { log.add("read 7 " + R(r)); }));
    ASSERT_TRUE(tunnel->readAsync(3, b, sizeof b, [&](OperationResult r, uint64_t) { log.add("read 3 " + R(r)); }));
    // Both reads are registered before the cable goes: a read the pipe re-schedules between
    // them would otherwise meet the missing device first and end reception early.
    ASSERT_TRUE(tunnel->callOnWorkThread([&] { order.add("registered"); }));
    // This marker has a log of its own, because the count and the order in the main log are
    // checked exactly.
    ASSERT_TRUE(order.waitFor(1));
    model().pullCable();
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"read 3 Failed", "closed 3", "read 7 Failed", "closed 7",
                                                       "tunnel closed"}));
    EXPECT_TRUE(tunnel->stopped());
    // After reception has ended, asynchronous calls return false and drop their completion, while
    // synchronous ones report Failed. A completion that ran anyway would show up as "late" in the
    // final count.
    EXPECT_FALSE(tunnel->readAsync(3, b, sizeof b, [&](OperationResult, uint64_t) { log.add("late"); }));
    EXPECT_FALSE(tunnel->callOnWorkThread([] {}));
    EXPECT_EQ(tunnel->openTCPConnection(9, 4242).first, OperationResult::Failed);
    EXPECT_EQ(tunnel->write(3, "x", 1), OperationResult::Failed);
    tunnel.reset();
    // Destroying a tunnel that has already ended must not report its connections or itself a
    // second time.
    EXPECT_EQ(log.entries().size(), 5u);
}

TEST_F(TunnelTest, SynchronousCallOnTheWorkThreadRaisesTheLogicError)
{
    Up();
    Open(1);
    Log got;
    // A synchronous read waits for a completion that the work thread has to deliver. Made on that
    // very thread it could never finish, so the call throws instead of hanging.
    ASSERT_TRUE(tunnel->callOnWorkThread([&] {
        char c;
        try {
            tunnel->read(1, &c, 1);
            got.add("no error");
        } catch (const std::logic_error& e) {
            got.add(e.what());
        }
    }));
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_EQ(got.entries()[0], Vyn::USBTunnel::kWorkThreadError);
}

TEST_F(TunnelTest, ConnectionStatesRejectAndCloseAsTheTableSays)
{
    Up();
    Open(2);
    // Open of an id in use, second read, read on an unknown id.
    EXPECT_EQ(tunnel->openTCPConnection(2, 4242).first, OperationResult::Rejected);
    char buffer[64];
    // The device has sent nothing yet, so this read stays pending through the whole test and is
    // completed only by the last delivery.
    ASSERT_TRUE(tunnel->readAsync(2, buffer, sizeof buffer, [&](OperationResult r, uint64_t n) {
        log.add("read " + R(r) + " " + std::to_string(n));
    }));
    // A connection takes one read at a time; a second one is turned away rather than queued, and
    // the first is not disturbed.
    EXPECT_EQ(tunnel->read(2, buffer, 1).first, OperationResult::Rejected);
    EXPECT_EQ(tunnel->read(40, buffer, 1).first, OperationResult::Rejected);
    // The device answers an open with a close and its code.
    auto refused = tunnel->openTCPConnection(4, 1);
    // The operation itself succeeded, as the device did answer; the refusal is in the second
    // value. Callers have to look at both.
    EXPECT_EQ(refused.first, OperationResult::Success);
    EXPECT_EQ(refused.second, LoopbackTunnel::kRefusedError);
    // A pending read and a write waiting for tokens end Closed when the device closes.
    model().setInitialHostTokens(0);
    Open(6);
    // With no tokens granted, not even three bytes may go out, so the write is still waiting when
    // the device closes.
    ASSERT_TRUE(tunnel->writeAsync(6, "abc", 3, [&](OperationResult r) { log.add("write " + R(r)); }));
    ASSERT_TRUE(tunnel->readAsync(6, buffer, sizeof buffer, [&](OperationResult r, uint64_t n) {
        log.add("read6 " + R(r) + " " + std::to_string(n));
    }));
    ASSERT_TRUE(tunnel->callOnWorkThread([] {}));
    model().closeFromDevice(6, 9);
    ASSERT_TRUE(log.waitFor(4)); // "closed 4", write, read6, "closed 6"
    auto e = log.entries();
    EXPECT_EQ(std::vector<std::string>(e.end() - 3, e.end()),
              (std::vector<std::string>{"write Closed", "read6 Closed 0", "closed 6"}));
    // Once closed, an id is treated like one that was never opened, such as 40 above.
    EXPECT_EQ(tunnel->read(6, buffer, 1).first, OperationResult::Rejected);
    // The first read still waits, and completes with the next transfer.
    model().deliver(2, "late bytes");
    ASSERT_TRUE(log.waitFor(5));
    // Closing connections 4 and 6 left the read on connection 2 alone, and it now reports the 10
    // bytes of the text.
    EXPECT_EQ(log.entries().back(), "read Success 10");
}

TEST_F(TunnelTest, BadDeviceInputEndsReceptionOrClosesTheConnection)
{
    struct Case {
        const char* name;
        Bytes raw;
        bool endsReception;
    };
    // A message the host does not accept leaves no known length to skip, so the stream can't be
    // followed any further and reception ends. In the last row the length is known, 0x500000 in
    // little-endian order, so only that connection suffers.
    const Case cases[] = {
        {"type 0", B({0, 0, 1, 0}), true},
        {"type 8", B({8, 0, 1, 0}), true},
        {"open from the device", B({1, 0, 1, 0, 1, 0, 0x10, 0x10}), true},
        {"close from the device", B({5, 0, 1, 0}), true},
        {"open of an unknown kind", B({1, 0, 1, 0, 9, 0}), true},
        // 5 MiB announced on a connection granted 4 MiB: that connection fails, the tunnel lives.
        {"payload beyond the grant", B({4, 0, 1, 0, 0, 0, 0x50, 0, 0, 0, 0, 0}), false},
    };
    // The announced payload follows its header in the same stretch of the stream.
    Bytes beyond = cases[5].raw;
    // Adds the payload the header announces. The row is picked by its index 5, so a row inserted
    // before it must change that index too.
    beyond.resize(beyond.size() + 0x500000, 0x55);
    for (const Case& c : cases) {
        tunnel.reset();
        Log local;
        tunnel = Vyn::USBTunnel::getTunnel(
            std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(new Vyn::AbstractUSB::VynUSB::VynUSBDevice(device)),
            [&](uint16_t id) { local.add("closed " + std::to_string(id)); }, [&] { local.add("tunnel closed"); });
        Open(1);
        char buffer[8];
        ASSERT_TRUE(tunnel->readAsync(1, buffer, sizeof buffer,
                                      [&](OperationResult r, uint64_t) { local.add("read " + R(r)); }));
        ASSERT_TRUE(tunnel->callOnWorkThread([] {}));
        model().injectRaw(c.endsReception ? c.raw : beyond);
        if (c.endsReception) {
            ASSERT_TRUE(local.waitFor(3)) << c.name;
            EXPECT_EQ(local.entries(), (std::vector<std::string>{"read Failed", "closed 1", "tunnel closed"})) << c.name;
            EXPECT_TRUE(tunnel->stopped());
        } else {
            ASSERT_TRUE(local.waitFor(2)) << c.name;
            EXPECT_EQ(local.entries(), (std::vector<std::string>{"read Failed", "closed 1"})) << c.name;
            EXPECT_FALSE(tunnel->stopped());
            // The payload is consumed and dropped; the stream after it still parses.
            Open(2);
            // If the 5 MiB had been skipped wrongly by even one byte, the parser would look for
            // this header in the wrong place.
            model().deliver(2, "ok");
            auto r = tunnel->read(2, buffer, sizeof buffer);
            EXPECT_EQ(r.first, OperationResult::Success);
        }
        // The handlers refer to local, which ends with this round, while the tunnel is a member of
        // the fixture and would live on.
        tunnel.reset();
    }
}

TEST_F(TunnelTest, PayloadForAnUnknownConnectionIsConsumed)
{
    model().setDeviceUsesV2(true);
    Up();
    Open(1);
    Bytes stray(300, 0xEE);
    // Neither 99 nor 98 was ever opened, so there is no ring to fill and, for the second, no
    // account for its 4 tokens. The parser still has to skip exactly 300 and 10 bytes to find the
    // next header.
    model().sendTransfer(99, stray);
    model().sendTransfer(98, Bytes(10, 0xDD), true, 4);
    model().deliver(1, "after the strays");
    char buffer[64];
    auto r = tunnel->read(1, buffer, sizeof buffer);
    ASSERT_EQ(r.first, OperationResult::Success);
    EXPECT_EQ(std::string(buffer, size_t(r.second)), "after the strays");
}

TEST_F(TunnelTest, TransferV2GrantComesBeforeItsPayload)
{
    // With no tokens at the start, the write below can move only through the grant that arrives on
    // the transfer.
    model().setInitialHostTokens(0);
    Up();
    Open(1);
    Log done;
    ASSERT_TRUE(tunnel->writeAsync(1, "abc", 3, [&](OperationResult r) { done.add(R(r)); }));
    // The grant of 3 tokens rides on a TransferV2 with 10 bytes: the write goes as well.
    model().sendTransfer(1, Bytes(10, 'q'), true, 3);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(done.entries()[0], "Success");
    char buffer[32];
    auto r = tunnel->read(1, buffer, sizeof buffer);
    // The same message also delivers its payload, so handling the grant must not swallow the 10
    // bytes.
    EXPECT_EQ(r.second, 10u);
}

TEST_F(TunnelTest, EchoTestConnectionRoundTrips)
{
    Up();
    auto r = tunnel->openTestConnection(11, 1, 0x1122334455667788ull, 42);
    ASSERT_EQ(r.first, OperationResult::Success);
    // The open is the first message the model records, so its two test values are found at index
    // 0.
    auto msgs = model().hostMessages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].testValue1, 0x1122334455667788ull);
    EXPECT_EQ(msgs[0].testValue2, 42u);
    // 6000 bytes are beyond the 4095 that fit with a version 2 header, so the echo also covers a
    // payload sent apart from its header.
    std::string text(6000, 'e');
    ASSERT_EQ(tunnel->write(11, text.data(), text.size()), OperationResult::Success);
    std::string back;
    std::vector<char> buffer(8192);
    while (back.size() < text.size()) {
        auto got = tunnel->read(11, buffer.data(), buffer.size());
        ASSERT_EQ(got.first, OperationResult::Success);
        back.append(buffer.data(), size_t(got.second));
    }
    EXPECT_EQ(back, text);
    EXPECT_EQ(tunnel->openTestConnection(12, 7, 0, 0).second, LoopbackTunnel::kRefusedError);
}

TEST_F(TunnelTest, CompletionsArrivingAfterDestructionAreDropped)
{
    // The rounds share one device, so whatever an earlier tunnel left in flight meets the next
    // one.
    for (int round = 0; round < 3; ++round) {
        Up();
        Open(1);
        model().setOutBlocked(true);
        std::string data(100, 'b');
        bool ran = false;
        ASSERT_TRUE(tunnel->writeAsync(1, data.data(), data.size(), [&](OperationResult) { ran = true; }));
        ASSERT_TRUE(tunnel->callOnWorkThread([] {}));
        tunnel.reset(); // the blocked write and the read in flight complete afterwards, aborted
        // Read without waiting, so the destructor must have run the completion before it returned;
        // data and ran are locals that a later call would find gone.
        EXPECT_TRUE(ran); // as Failed at the end of reception, once
        // Without this the next round's version exchange would meet the blocked pipe.
        model().setOutBlocked(false);
        model().deliver(1, "nobody listens");
    }
}

} // namespace

namespace {

TEST_F(TunnelTest, StalledOutPipeFailsTheWriteAndAFloodingDeviceLosesItsConnection)
{
    Up();
    Open(1);
    model().setOutStalled(true);
    // A stall fails just the write that met it: the same connection takes the next write once the
    // pipe works again.
    EXPECT_EQ(tunnel->write(1, "abc", 3), OperationResult::Failed);
    model().setOutStalled(false);
    EXPECT_EQ(tunnel->write(1, "abc", 3), OperationResult::Success);

    // The device ignores the 4 MiB grant: the connection fails, the tunnel and the stream go on.
    model().setIgnoreHostGrants(true);
    // Nobody reads, so the ring is full after 4 MiB, and the 8192 bytes beyond it break the grant.
    model().deliver(1, std::string(4194304 + 8192, 'f'));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.entries()[0], "closed 1");
    char c;
    EXPECT_EQ(tunnel->read(1, &c, 1).first, OperationResult::Rejected);
    // Restored so that the model keeps to the grant again for the connection opened next.
    model().setIgnoreHostGrants(false);
    Open(2);
    model().deliver(2, "fine");
    char buffer[8];
    auto r = tunnel->read(2, buffer, sizeof buffer);
    EXPECT_EQ(r.first, OperationResult::Success);
    EXPECT_EQ(std::string(buffer, size_t(r.second)), "fine");
}

} // namespace

namespace {

// A stop that comes before the heartbeat thread has begun to wait ends it at once.
TEST(TunnelThreads, HeartbeatStoppedRightAfterStartDoesNotWaitOutItsInterval)
{
    std::atomic<int> beats{0};
    const auto t0 = std::chrono::steady_clock::now();
    // If stops went unnoticed, 40 intervals of 500 ms would take 20 seconds, ten times the limit.
    // The repetition gives the thread many chances to be stopped before it has begun to wait.
    for (int i = 0; i < 40; ++i) {
        Vyn::USBTunnel::HeartbeatThread h(500, [&] { ++beats; });
        h.start();
        h.stop();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    // A stop must end the thread without a last beat.
    EXPECT_EQ(beats, 0);
}

} // namespace
