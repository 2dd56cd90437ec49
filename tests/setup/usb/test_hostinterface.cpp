// The product host interface and the streaming interface against the simulated unit: property
// reads with their request sequence, boot mode and capabilities, the zero-length-packet rule of
// stream writes, the busy-state time-out and exclusive use of the streaming interface.
#include "USBProductHostInterface.h"
#include "USBStreaming2HostInterface.h"

#include "UnitFixture.h"

using namespace std::chrono_literals;
using Vyn::USBProductInterface::HostInterface;

namespace {
class Host : public UnitTest {};
} // namespace

TEST_F(Host, PropertyReadSendsAllocateSelectAndGet)
{
    start();
    HostInterface host(unit->device());
    EXPECT_EQ(host.capabilities(), 1u);
    EXPECT_EQ(host.getSystemProperty("BuildId"), "ABC123");
    const auto r = unit->state().hostRequests;
    // All three belong to the property read; asking for the capabilities adds no entry here.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, 0xA1);
    EXPECT_EQ(r[0].request, 1);
    // The two bytes of this reply are the handle that the next two requests carry in wValue.
    EXPECT_EQ(r[0].length, 2);
    const uint16_t handle = 1; // the unit's first handle
    EXPECT_EQ(r[1].type, 0x21);
    EXPECT_EQ(r[1].request, 2);
    EXPECT_EQ(r[1].value, handle);
    // The name travels without a terminator; its length is the length of the data stage.
    EXPECT_EQ(std::string(r[1].data.begin(), r[1].data.end()), "BuildId");
    EXPECT_EQ(r[2].type, 0xA1);
    EXPECT_EQ(r[2].request, 3);
    EXPECT_EQ(r[2].value, handle);
    // Asks for the most a reply can carry, whatever the length of the value.
    EXPECT_EQ(r[2].length, 255);
    for (const auto& c : r)
        EXPECT_EQ(c.index, 1);
}

TEST_F(Host, BootModeNamesAndWrites)
{
    sim::SimUnitState s;
    s.bootMode = 10;
    // The top bit is set so that a value cut short or treated as signed would show.
    s.capabilities = 0x80000003;
    s.properties["DeviceName"] = std::string(300, 'n'); // longer than a reply carries
    start(s);
    HostInterface host(unit->device());
    EXPECT_EQ(host.capabilities(), 0x80000003u);
    EXPECT_EQ(host.getBootMode(), 10);
    EXPECT_EQ(host.getSystemProperty("DeviceName"), std::string(255, 'n'));
    // An unknown property reads as an empty string and does not throw.
    EXPECT_EQ(host.getSystemProperty("Nothing"), "");
    host.setSystemProperty("DeviceName", "Desk");
    EXPECT_EQ(host.getSystemProperty("DeviceName"), "Desk");
}

TEST_F(Host, DeviceWithoutTheInterfaceOrGone)
{
    sim::SimUnitState s;
    s.hostFace = false;
    start(s);
    try {
        HostInterface host(unit->device());
        // FAIL records the failure and returns from the test, so the handler below does not take
        // it for the expected exception.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to find interface");
    }
    unit.reset();
    start();
    // Keeps the device object valid after unplug(), so the request fails on a device that is gone
    // and not on a dangling pointer. The Release at the end balances it.
    unit->device()->AddRef();
    auto* d = unit->device();
    HostInterface host(d);
    unit->unplug();
    try {
        host.getBootMode();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to send get request 0");
    }
    d->Release();
}

namespace {
class Streaming : public UnitTest {};
} // namespace

TEST_F(Streaming, WritesEndWithAZeroLengthPacketOnlyOnAPacketBoundary)
{
    start();
    USBStreaming2HostInterface streaming(unit->device());
    // Writes are cut at 512 * 512 = 262144 bytes. If the total is a multiple of the 512-byte
    // packet, an empty write marks the end, because the last packet is full. 1000 bytes end in a
    // packet of 488 and need no marker, and empty data gives one empty write, not two.
    struct Case {
        size_t size;
        std::vector<uint32_t> writes;
    } cases[] = {
        {1, {1}},
        {512 * 512, {512 * 512, 0}},
        {512 * 512 + 512, {512 * 512, 512, 0}},
        {1000, {1000}},
        {0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Drops the writes of the case before, since the same unit serves all of them.
        unit->change([](sim::SimUnitState& s) { s.streamWrites.clear(); });
        EXPECT_TRUE(streaming.writeStreamData(std::vector<uint8_t>(c.size, 0xFF)));
        EXPECT_EQ(unit->state().streamWrites, c.writes);
    }
}

TEST_F(Streaming, BusyStateTimesOutAndTheNextReadHasTheDefaultAgain)
{
    sim::SimUnitState s;
    s.busyForever = true;
    start(s);
    USBStreaming2HostInterface streaming(unit->device());
    // A close message for handle 7: length 12, type 3, handle, each as a 32-bit word with the low
    // byte first.
    streaming.writeStreamData({12, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0});
    streaming.withTimeout(100);
    std::vector<uint8_t> reply;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(streaming.readStreamData(reply), VeskoOSRPC::RequestTimedOutException);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 2s);
    // withTimeout holds for one read and is dropped even if that read throws.
    EXPECT_EQ(streaming.readTimeout(), 30000u);
}

TEST_F(Streaming, EndlessFullReadsFailAtTheCap)
{
    sim::SimUnitState s;
    s.endlessReads = true;
    start(s);
    USBStreaming2HostInterface streaming(unit->device());
    streaming.writeStreamData({12, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0});
    std::vector<uint8_t> reply;
    try {
        streaming.readStreamData(reply);
        FAIL();
    } catch (const VeskoOSRPC::Exception& e) {
        EXPECT_STREQ(e.what(), "Reply too long");
    }
    // Checks the capacity because it shows the memory really taken; the factor of two allows for a
    // vector that grows by doubling.
    EXPECT_LE(reply.capacity(), 2 * USBStreaming2HostInterface::kMaxReply);
}

TEST_F(Streaming, InvalidStateAndExclusiveUse)
{
    sim::SimUnitState s;
    s.streamingIdleState = 0; // the processor is not ready, nothing to read
    start(s);
    USBStreaming2HostInterface streaming(unit->device());
    EXPECT_FALSE(streaming.waitForCPUReady(20));
    // Powering on needs the processor to become ready, which this unit never does, while powering
    // off succeeds in the same state.
    EXPECT_FALSE(streaming.powerOnDevice());
    EXPECT_TRUE(streaming.powerOffDevice());
    std::vector<uint8_t> reply;
    try {
        streaming.readStreamData(reply);
        FAIL();
    } catch (const VeskoOSRPC::Exception& e) {
        EXPECT_STREQ(e.what(), "invalid state");
    }
    try {
        // The first object still holds the interface, so a second one on the same device throws
        // from its constructor.
        USBStreaming2HostInterface second(unit->device());
        FAIL();
    } catch (const VeskoOSRPC::Exception& e) {
        EXPECT_STREQ(e.what(), "Usb interface is already in use");
    }
    // The refused second object must leave the first one working.
    EXPECT_EQ(streaming.getProductId(), 0x12ab);
}
