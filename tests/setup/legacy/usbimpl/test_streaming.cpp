#include "StreamingXmegaUSBDevice.h"

#include "LegacyUSBTestClock.h"
#include "SimXmegaDevice.h"
#include "StreamingRpcDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

using sim::Bytes;
using sim::SimFault;
using sim::SimStreamingXmegaDevice;
using sim::SimStreamState;
using sim::SimXmegaState;

namespace {

SimXmegaState streamState()
{
    SimXmegaState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = 0x7201;
    return s;
}

struct Rig {
    explicit Rig(SimStreamState st = {})
        : sim(SimStreamingXmegaDevice::Create(streamState(), st))
    {
        dev = StreamingXmegaUSBDevice::createInstance(sim);
        sim->clearRecords();
    }
    ~Rig()
    {
        dev.reset();
        sim->Release();
    }
    int count(uint8_t request) const
    {
        int n = 0;
        for (auto& r : sim->controlRequests())
            n += r.request == request;
        return n;
    }
    LegacyUSBTestClock clock;
    SimStreamingXmegaDevice* sim;
    std::shared_ptr<StreamingXmegaUSBDevice> dev;
};

Bytes packet(uint32_t seq, uint32_t total, const Bytes& payload)
{
    Bytes p(8);
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(seq >> (8 * i));
        p[4 + i] = uint8_t(total >> (8 * i));
    }
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

} // namespace

TEST(StreamingXmega, FirstWriteLearnsAndAdvancesTheTransactionId)
{
    struct Case {
        uint8_t controller;
        int written; // -1: the write gives up
    };
    for (Case c : {Case{1, 2}, Case{5, 6}, Case{14, 2}, Case{0, -1}, Case{15, -1}}) {
        SimStreamState st;
        st.transactionId = c.controller;
        Rig rig(st);
        ASSERT_TRUE(rig.dev);
        const bool ok = rig.dev->writeStreamData({1, 2, 3});
        EXPECT_EQ(ok, c.written >= 0) << int(c.controller);
        if (c.written >= 0) {
            ASSERT_EQ(rig.sim->transactionIds().size(), 1u);
            EXPECT_EQ(rig.sim->transactionIds()[0], c.written);
        } else {
            EXPECT_EQ(rig.count(113), 21);
            EXPECT_EQ(rig.count(116), 0);
        }
    }
}

TEST(StreamingXmega, TransactionIdsCycleTwoToFourteen)
{
    SimStreamState st;
    st.transactionId = 12;
    Rig rig(st);
    std::vector<uint8_t> want = {13, 14, 2, 3};
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(rig.dev->writeStreamData({uint8_t(i)}));
        rig.sim->setStream([&] {
            SimStreamState s = rig.sim->stream();
            s.transactionId = 0; // the controller's id is learned only once
            return s;
        }());
    }
    EXPECT_EQ(rig.sim->transactionIds(), want);
}

TEST(StreamingXmega, MessagesAreCutIntoPacketsOf65532Bytes)
{
    for (size_t length : {size_t(65532), size_t(65533), size_t(3 * 65532 + 7)}) {
        Rig rig;
        Bytes message(length);
        for (size_t i = 0; i < length; ++i)
            message[i] = uint8_t(i * 7);
        ASSERT_TRUE(rig.dev->writeStreamData(message));
        std::vector<uint16_t> lengths, indexes;
        for (auto& r : rig.sim->controlRequests())
            if (r.request == 112) {
                lengths.push_back(r.length);
                indexes.push_back(r.value);
                EXPECT_EQ(r.type, 0x41);
            }
        const size_t packets = (length + 65531) / 65532;
        ASSERT_EQ(lengths.size(), packets) << length;
        for (size_t i = 0; i < packets; ++i) {
            EXPECT_EQ(indexes[i], i);
            EXPECT_EQ(lengths[i], std::min<size_t>(65532, length - i * 65532));
        }
        if (length % 65532 == 0)
            rig.sim->finishMessage();
        ASSERT_EQ(rig.sim->messages().size(), 1u);
        EXPECT_EQ(rig.sim->messages()[0], message);
    }
}

TEST(StreamingXmega, StalledPacketRetriesWithTheSameTransactionId)
{
    Rig rig;
    rig.sim->scriptFault(112, SimFault::Stall, 3);
    ASSERT_TRUE(rig.dev->writeStreamData({9, 9}));
    EXPECT_EQ(rig.sim->transactionIds(), (std::vector<uint8_t>{2, 2, 2, 2}));
    EXPECT_EQ(rig.count(112), 4);
    EXPECT_EQ(rig.clock.slept.load() >= 3 * 200, true);
}

TEST(StreamingXmega, OtherFailuresRaiseNamingTheRequest)
{
    Rig rig;
    rig.sim->scriptFault(116, SimFault::NoDevice);
    try {
        rig.dev->writeStreamData({1});
        ADD_FAILURE() << "no exception";
    } catch (const VeskoOSRPC::Exception& e) {
        EXPECT_STREQ(e.what(), "USB Request IFACE_VR_STREAM_WRITE_TID failed with kVynUsbNoDevice");
    }
    EXPECT_EQ(vynUsbErrorCodeToString(42), "UNKNOWN (42)");
    EXPECT_EQ(vynUsbErrorCodeToString(16), "kVynUsbPipeStalled");
}

TEST(StreamingXmega, ReplyIsReassembledFromSeveralPackets)
{
    SimStreamState st;
    st.packetPayload = 1000;
    Rig rig(st);
    Bytes request(100, 0x5A);
    Bytes reply(2500);
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = uint8_t(i ^ 0x33);
    rig.sim->setResponder([&](const Bytes&) { return reply; });
    ASSERT_TRUE(rig.dev->writeStreamData(request));
    Bytes got;
    ASSERT_TRUE(rig.dev->readStreamData(got));
    EXPECT_EQ(got, reply);
    EXPECT_EQ(rig.count(114), 3);
    EXPECT_EQ(rig.count(117), 3);
    EXPECT_EQ(rig.count(118), 0);
    for (auto& r : rig.sim->controlRequests())
        if (r.request == 114) {
            EXPECT_EQ(r.type, 0xC1);
        }
}

TEST(StreamingXmega, BadPacketsAreRefusedAndTheMessageReadAgain)
{
    Rig rig;
    const Bytes a = {1, 2, 3}, b = {4, 5};
    rig.sim->scriptReplyPackets({
        packet(1, 5, a),      // a first packet must be number 0
        packet(0, 5, a),      // good
        packet(0, 5, a),      // a repeated packet 0 where 1 is expected
        packet(0, 5, a),      // the message again from its start
        packet(1, 5, b),
    });
    Bytes got;
    ASSERT_TRUE(rig.dev->readStreamData(got));
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(rig.count(118), 2);
}

TEST(StreamingXmega, StalledReadIsAnsweredWithANegativeAcknowledgement)
{
    Rig rig;
    rig.sim->setResponder([](const Bytes&) { return Bytes{7, 7, 7}; });
    ASSERT_TRUE(rig.dev->writeStreamData({1}));
    rig.sim->scriptFault(114, SimFault::Stall);
    Bytes got;
    ASSERT_TRUE(rig.dev->readStreamData(got));
    EXPECT_EQ(got, (Bytes{7, 7, 7}));
    EXPECT_EQ(rig.count(118), 1);
    EXPECT_EQ(rig.count(114), 2);
}

TEST(StreamingXmega, LengthsBeyondWhatWasSentAreRefused)
{
    struct Case {
        std::vector<Bytes> packets;
        int64_t statusLength;
    };
    const Case cases[] = {
        {{packet(0, 2, {1, 2, 3})}, -1},            // more payload than the message holds
        {{packet(0, 10, {1})}, 65532 + 9},           // a packet longer than any packet
        {{Bytes{0, 0, 0}}, 3},                        // shorter than its header
    };
    for (const Case& c : cases) {
        SimStreamState st;
        st.statusLengthOverride = c.statusLength;
        Rig rig(st);
        rig.sim->scriptReplyPackets(c.packets);
        Bytes got;
        EXPECT_FALSE(rig.dev->readStreamData(got));
    }
    // A reply that claims more than a reply may hold is refused at its first packet with an
    // error, before anything is allocated; the next message reads as usual.
    for (uint32_t claimed : {uint32_t(VeskoOSRPC::kMaxReplyMessage) + 1, (1u << 28) - 1, 0xFFFFFFF0u}) {
        SCOPED_TRACE(claimed);
        Rig rig;
        rig.sim->scriptReplyPackets({packet(0, claimed, {1}), packet(0, 1, {9})});
        rig.dev->withTimeout(1000);
        Bytes got;
        try {
            rig.dev->readStreamData(got);
            ADD_FAILURE() << "no exception";
        } catch (const VeskoOSRPC::RequestTimedOutException&) {
            ADD_FAILURE() << "timed out instead";
        } catch (const VeskoOSRPC::Exception& e) {
            EXPECT_STREQ(e.what(), "Reply too long");
        }
        EXPECT_EQ(got.capacity(), 0u);
        EXPECT_EQ(rig.count(114), 1);
        EXPECT_EQ(rig.count(117), 0);
        EXPECT_EQ(rig.count(118), 1);
        EXPECT_EQ(rig.dev->readTimeout(), 30000u);
        ASSERT_TRUE(rig.dev->readStreamData(got));
        EXPECT_EQ(got, Bytes{9});
    }
}

TEST(StreamingXmega, OverLongReadTimesOutAndTheTimeoutReturnsTo30s)
{
    SimStreamState st;
    st.readNeverReady = true;
    Rig rig(st);
    rig.dev->withTimeout(500);
    {
        Bytes b;
        EXPECT_THROW(rig.dev->readStreamData(b), VeskoOSRPC::RequestTimedOutException);
    }
    EXPECT_EQ(rig.dev->readTimeout(), 30000u);
    const uint64_t before = rig.clock.now;
    EXPECT_THROW(
        {
            Bytes b;
            rig.dev->readStreamData(b);
        },
        VeskoOSRPC::RequestTimedOutException);
    EXPECT_GE(rig.clock.now - before, 30000u);
}

TEST(StreamingXmega, OnlyProtocol0101IsSpoken)
{
    for (int version : {0x0100, -1}) {
        SimStreamState st;
        st.protocolVersion = version;
        Rig rig(st);
        ASSERT_TRUE(rig.dev) << "the device exists";
        EXPECT_THROW(rig.dev->powerOnDevice(), VeskoOSRPC::IncompatiableProtocolException);
        EXPECT_THROW(rig.dev->writeStreamData({1}), VeskoOSRPC::IncompatiableProtocolException);
        Bytes b;
        EXPECT_THROW(rig.dev->readStreamData(b), VeskoOSRPC::IncompatiableProtocolException);
        VeskoOSRPC::StreamingRpcDevice rpc(rig.dev);
        EXPECT_THROW(rpc.openService("DeviceAccess", 0), VeskoOSRPC::RpcRequestIncompatibleException);
    }
}

TEST(StreamingXmega, PowerAndProcessorReady)
{
    SimStreamState st;
    st.cpuReadyAfter = 3;
    Rig rig(st);
    ASSERT_TRUE(rig.dev->powerOnDevice());
    EXPECT_TRUE(rig.sim->powered());
    ASSERT_TRUE(rig.dev->powerOffDevice());
    EXPECT_FALSE(rig.sim->powered());
    EXPECT_FALSE(rig.dev->waitForCPUReady(100)) << "two polls";
    EXPECT_TRUE(rig.dev->waitForCPUReady(1000));
    EXPECT_EQ(rig.count(115), 4);
    EXPECT_EQ(rig.dev->getProductId(), 0x7201);
    EXPECT_EQ(rig.dev->getVendorId(), VynProducts::kUSBVendorId);
}

TEST(StreamingXmega, RpcServiceRequestRidesOnTheStream)
{
    SimStreamState st;
    st.packetPayload = 3;
    Rig rig(st);
    // The device opens every service as handle 5: reply = ignored word, result 0, handle.
    rig.sim->setResponder([](const Bytes&) { return Bytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}; });
    VeskoOSRPC::StreamingRpcDevice rpc(rig.dev);
    EXPECT_EQ(rpc.openService("DeviceAccess", 0), 5);
    ASSERT_EQ(rig.sim->messages().size(), 1u);
    EXPECT_EQ(rig.sim->messages()[0], VeskoOSRPC::Messages::OpenService("DeviceAccess"));
    EXPECT_EQ(rig.count(114), 4);
}
