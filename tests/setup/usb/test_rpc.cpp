// The device RPC over the streaming interface against the simulated unit: message bytes of the
// open, request and close messages, the system-properties client, the open retry rules, short and
// bad replies, and the handle registry's shutdown step.
#include "RpcHandleCleanup.h"
#include "StreamingRpcDevice.h"
#include "SystemPropertiesClient.h"
#include "USBStreaming2HostInterface.h"

#include "UnitFixture.h"

#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;
using namespace VeskoOSRPC;

namespace {

// Reads a 32-bit word stored low byte first: 45, 0, 0, 0 gives 45. There is no bounds check, so at
// + 4 must not exceed the message size; the tests assert the size or count first.
uint32_t Word(const std::vector<uint8_t>& m, size_t at)
{
    return uint32_t(m[at]) | (uint32_t(m[at + 1]) << 8) | (uint32_t(m[at + 2]) << 16) | (uint32_t(m[at + 3]) << 24);
}

// Set only in the child process of the exit test. It owns the unit released from the fixture and
// never deletes it, so the unit is still there when the exit steps run.
sim::SimUSBUnit* g_unitAtExit = nullptr;

// Runs after the registry's exit step (registered before the registry was first used).
void reportClosedHandlesAtExit()
{
    const auto closed = g_unitAtExit->state().closedHandles;
    // The child was ended with code 0, so the verdict has to replace it: 3 if handles 7 and 8 were
    // closed in that order, 4 otherwise. _Exit stops at once and runs no further exit steps.
    std::_Exit(closed == std::vector<int>{7, 8} ? 3 : 4);
}

class Rpc : public UnitTest {
protected:
    // Plugs in a unit with the given state and opens an RPC channel to it. The channel shares
    // ownership of the streaming interface, so the caller has to keep only the returned pointer.
    std::shared_ptr<StreamingRpcDevice> rpc(sim::SimUnitState s = sim::SimUnitState())
    {
        start(s);
        return std::make_shared<StreamingRpcDevice>(std::make_shared<USBStreaming2HostInterface>(unit->device()));
    }
};

} // namespace

TEST(RpcMessages, OpenRequestAndHandleMessages)
{
    const auto open = Messages::OpenService("SystemProperties");
    // Four bytes of length, four of type, one for the name's length and 16 for the name.
    ASSERT_EQ(open.size(), 25u);
    EXPECT_EQ(Word(open, 0), 25u);
    EXPECT_EQ(Word(open, 4), 1u);
    EXPECT_EQ(open[8], 16);
    EXPECT_EQ(std::string(open.begin() + 9, open.end()), "SystemProperties");

    char name[9];
    // The nine letters fill the array and leave no room for a terminator, so the message can rely
    // only on the descriptor's length.
    std::memcpy(name, "ABCDEFGHI", 9);
    char value[255];
    RpcDevice::MemoryDescriptor d[2];
    d[0].toDevice = true;
    d[0].data = name;
    d[0].length = 9;
    d[1].fromDevice = true;
    d[1].data = value;
    d[1].length = 255;
    const auto request = Messages::ServiceRequest(7, 0, nullptr, 0, 1, d, 2);
    // Nine words make 36 bytes, and the nine bytes sent to the device follow them. The buffer to
    // be filled by the device adds only its descriptor word.
    ASSERT_EQ(request.size(), 45u);
    // In the last two words the top bits give the direction and the rest the length: 0x80000000
    // with 9 to the device, 0x40000000 with 255 from it.
    const uint32_t expected[] = {45, 2, 7, 0, 0, 1, 2, 0x80000009, 0x400000FF};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Word(request, 4 * i), expected[i]) << i;
    EXPECT_EQ(std::string(request.begin() + 36, request.end()), "ABCDEFGHI");

    const auto close = Messages::HandleMessage(Messages::kCloseHandle, 7);
    EXPECT_EQ(close, (std::vector<uint8_t>{12, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}));

    RpcDevice::MemoryDescriptor huge;
    // The length shares its word with the direction bits, so a larger one is refused instead of
    // running into them.
    huge.length = size_t(Messages::kMaxDescriptorLength) + 1;
    EXPECT_THROW(Messages::ServiceRequest(7, 0, nullptr, 0, 0, &huge, 1), RpcException);
    // The name's length is sent in one byte, so 255 characters are the most that fit.
    EXPECT_THROW(Messages::OpenService(std::string(256, 'x')), RpcException);
}

TEST(RpcMessages, RepliesShorterThanTheirHeaderOrTheirOutputs)
{
    uint32_t result = 99;
    std::vector<uint8_t> payload;
    // The header is two words, so seven bytes are one too few. In the reply below the second word
    // is the result and the ninth byte is the payload.
    EXPECT_FALSE(Messages::ParseReply({1, 2, 3, 4, 5, 6, 7}, result, payload));
    ASSERT_TRUE(Messages::ParseReply({0, 0, 0, 0, 5, 0, 0, 0, 9}, result, payload));
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(payload, std::vector<uint8_t>{9});

    uint8_t out[2] = {0xEE, 0xEE};
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    RpcDevice::MemoryDescriptor d;
    d.fromDevice = true;
    d.data = buffer;
    d.length = 4;
    // The outputs need 2 + 4 = 6 bytes. With five, nothing is written at all, so a caller never
    // sees a partly filled result.
    EXPECT_FALSE(Messages::DistributePayload({1, 2, 3, 4, 5}, out, 2, &d, 1));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_TRUE(Messages::DistributePayload({1, 2, 3, 4, 5, 6}, out, 2, &d, 1));
    // The fixed output is filled first with 1, 2 and the descriptor's buffer then gets 3 to 6.
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(buffer[3], 6);
}

TEST_F(Rpc, SystemPropertiesThroughTheService)
{
    auto device = rpc();
    {
        VeskoOS::SystemProperties::RPC::SystemProperties props;
        props.init(device, 500);
        props.init(device, 500); // bound already: nothing sent
        std::string value;
        EXPECT_TRUE(props.getSystemProperty("DeviceName", value));
        EXPECT_EQ(value, "Sim Unit");
        EXPECT_FALSE(props.getSystemProperty("Nothing", value));
        EXPECT_EQ(value, "");
        EXPECT_EQ(VeskoOS::RPC::RpcHandleCleanup::getInstance().size(), 1u);
    }
    const auto s = unit->state();
    // One open, two property requests and the close that follows when props leaves its scope.
    ASSERT_EQ(s.rpcRequests.size(), 4u);
    EXPECT_EQ(s.rpcRequests[0], Messages::OpenService("SystemProperties"));
    const auto& request = s.rpcRequests[1];
    // Seven header words (28 bytes), two descriptor words and the ten letters of "DeviceName" make
    // 46.
    EXPECT_EQ(Word(request, 0), 28u + 8 + 10);
    EXPECT_EQ(Word(request, 8), 7u);
    EXPECT_EQ(Word(request, 28), 0x8000000Au);
    EXPECT_EQ(Word(request, 32), 0x400000FFu);
    EXPECT_EQ(s.closedHandles, std::vector<int>{7});
    // Closing also takes the handle out of the registry, so it is not closed again at process
    // exit.
    EXPECT_EQ(VeskoOS::RPC::RpcHandleCleanup::getInstance().size(), 0u);
}

TEST_F(Rpc, ShortPayloadGivesTwelveAndLeavesTheBuffers)
{
    sim::SimUnitState s;
    s.shortPayload = true;
    auto device = rpc(s);
    const int handle = device->openService("SystemProperties", 500);
    ASSERT_EQ(handle, 7);
    char name[] = "BuildId";
    // The outputs are filled with marker values beforehand, so that any write to them would show.
    uint8_t found = 0xEE;
    std::vector<char> value(255, 'x');
    RpcDevice::MemoryDescriptor d[2];
    d[0].toDevice = true;
    d[0].data = name;
    d[0].length = 7;
    d[1].fromDevice = true;
    d[1].data = value.data();
    d[1].length = value.size();
    // A payload too short for the outputs is reported as result 12, not as an exception.
    EXPECT_EQ(device->sendServiceRequest(handle, 0, nullptr, 0, &found, 1, d, 2), 12u);
    EXPECT_EQ(found, 0xEE);
    EXPECT_EQ(value, std::vector<char>(255, 'x'));
    // The channel stays usable after the short payload: later handle operations still succeed.
    EXPECT_EQ(device->registerHandle(9), 9);
    EXPECT_TRUE(device->closeHandle(handle));
}

TEST_F(Rpc, OpenRetriesByTimeout)
{
    sim::SimUnitState s;
    s.openResult = 4;
    auto device = rpc(s);
    // A time-out of 0 means a single attempt, and a refusal is returned as -1 instead of thrown.
    EXPECT_EQ(device->openService("SystemProperties", 0), -1);
    EXPECT_EQ(unit->state().rpcRequests.size(), 1u);

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(device->openService("SystemProperties", 300), RpcRequestTimedOutException);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    // One request came from the first call, so the second call must have sent at least two, which
    // proves a retry.
    EXPECT_GE(unit->state().rpcRequests.size(), 3u);

    VeskoOS::SystemProperties::RPC::SystemProperties props;
    try {
        // The client turns the -1 of a single refused attempt into an exception that names the
        // service.
        props.init(device, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not open service: SystemProperties");
    }
}

TEST_F(Rpc, BadRepliesFailTheExchange)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimUnitState&)> edit;
        std::string failure;
    } cases[] = {
        {"shorter than its header", [](sim::SimUnitState& s) { s.shortReply = true; }, "Reply shorter than its header"},
        {"endless full reads", [](sim::SimUnitState& s) { s.endlessReads = true; }, "Reply too long"},
        {"busy for ever", [](sim::SimUnitState& s) { s.busyForever = true; }, "Request timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimUnitState s;
        c.edit(s);
        auto device = rpc(s);
        // Covers only the next exchange and keeps the busy case from waiting for the default
        // time-out.
        device->withTimeout(200);
        std::vector<uint8_t> reply;
        const auto begin = std::chrono::steady_clock::now();
        try {
            device->sendRecvStreamingData(Messages::HandleMessage(Messages::kRegisterHandle, 3), reply);
            // Unlike FAIL, this does not return, so the cleanup below still runs and the remaining
            // cases are tried.
            ADD_FAILURE();
        } catch (const RpcException& e) {
            EXPECT_EQ(e.what(), c.failure);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
        // The handle operations turn these into their failure values.
        EXPECT_FALSE(device->closeHandle(3));
        // Lets go of the channel and then the unit, so the next case starts with a new pair on an
        // empty bus.
        device.reset();
        unit.reset();
    }
}

// A unit that stops answering: every service request gives up after the channel's request
// time-out (not the transport's 30 s), one after another, and a caller's own time-out still wins.
TEST_F(Rpc, TheRequestTimeOutBoundsEveryServiceRequest)
{
    sim::SimUnitState s;
    s.busyForever = true;
    auto device = rpc(s);
    device->setRequestTimeout(400);
    // The second round shows that the limit is applied anew to every request; a value set once
    // through withTimeout would be gone after the first.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        uint32_t out = 0;
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_THROW(device->sendServiceRequest(7, 1, nullptr, 0, &out, sizeof out, nullptr, 0),
                     RpcRequestTimedOutException);
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, 400ms);
        EXPECT_LT(took, 10s);
    }
    device->setRequestTimeout(20000);
    // Set after the 20 s limit and much shorter, so a request that ends within 10 s can only have
    // used this value.
    device->withTimeout(300);
    uint32_t out = 0;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(device->sendServiceRequest(7, 1, nullptr, 0, &out, sizeof out, nullptr, 0), RpcRequestTimedOutException);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s) << "the caller's 300 ms, not the 20 s limit";
}

// Nobody calls closeAll: the handles still registered when the process ends are closed on their
// device by the registry itself.
TEST_F(Rpc, HandlesStillRegisteredAreClosedAtProcessExit)
{
    // Runs the child as a new process instead of a plain fork. The earlier tests have already used
    // the registry in this process, and a forked child would inherit its exit step, which would
    // then run after reportClosedHandlesAtExit and not before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit does not destroy local variables, so the child resets its own pointer to the
    // channel by hand. From then on the registry has to reach the device without the caller's
    // help.
    EXPECT_EXIT(
        {
            auto device = rpc();
            g_unitAtExit = unit.release(); // stays until the process is gone
            std::atexit(reportClosedHandlesAtExit);
            auto& cleanup = VeskoOS::RPC::RpcHandleCleanup::getInstance();
            cleanup.addHandle(7, device);
            cleanup.addHandle(8, device);
            device.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(Rpc, ShutdownClosesEveryRegisteredHandleOnce)
{
    auto device = rpc();
    auto& cleanup = VeskoOS::RPC::RpcHandleCleanup::getInstance();
    cleanup.addHandle(7, device);
    // Adding the same handle on the same device again has no effect; it must be closed only once.
    cleanup.addHandle(7, device);
    cleanup.addHandle(8, device);
    cleanup.addHandle(9, device);
    // Removing a handle only forgets it: 9 is missing from the closed handles below.
    cleanup.removeHandle(9, device);
    EXPECT_EQ(cleanup.size(), 2u);
    cleanup.closeAll();
    // The registry is empty afterwards, so its exit step finds nothing left to close a second
    // time.
    EXPECT_EQ(cleanup.size(), 0u);
    EXPECT_EQ(unit->state().closedHandles, (std::vector<int>{7, 8}));
}
