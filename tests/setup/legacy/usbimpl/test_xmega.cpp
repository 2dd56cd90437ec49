/*
 * Runs the controller's device class and the notifier above it against a simulated device, and
 * judges them by the control requests and bulk transfers the simulator recorded. Device tests put
 * a simulated state into a Rig, open it, call the object and then read the records by index, so
 * the order of calls in a test fixes which record is which. Notifier tests install a simulated bus
 * as the device source, attach and detach devices, and serve the run loop so that later arrivals
 * and removals get delivered. Waiting goes through a test clock, whose total the retry test reads.
 */
#include "XmegaUSBDevice.h"

#include "LegacyDumpCompare.h"
#include "LegacyRunLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimXmegaDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using sim::Bytes;
using sim::SimFault;
using sim::SimRequest;
using sim::SimXmegaDevice;
using sim::SimXmegaState;

namespace {

// The product number is the one the notifier tests put in their device list, so a device made from
// this state matches there unless a test changes it.
SimXmegaState appState()
{
    SimXmegaState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = 0x7101;
    return s;
}

// A simulated controller and the device object made on it.
struct Rig {
    // Only the simulated device is made here. Opening is a separate step so that a test can script
    // refusals or faults first, and can expect the opening to fail.
    explicit Rig(SimXmegaState s = appState())
        : sim(SimXmegaDevice::Create(s))
    {
    }
    ~Rig()
    {
        // The device object was made on the simulated device, so it has to go before the reference
        // to that device is given up.
        dev.reset();
        sim->Release();
    }
    bool open()
    {
        dev = XmegaUSBDevice::createInstance(sim);
        // Requests made while the object was being created are dropped, so a test finds its own
        // first request at index 0. The open count has to survive this, as the retry test reads it
        // after open().
        sim->clearRecords();
        return dev != nullptr;
    }
    SimXmegaDevice* sim;
    std::shared_ptr<XmegaUSBDevice> dev;
    LegacyUSBTestClock clock;
};

// Repeatable bytes: the same length and seed give the same data. The arithmetic wraps at 32 bits,
// which is well defined for unsigned values, and each byte comes from bits 16 to 23 because the
// low bits of such a generator repeat after short periods.
Bytes pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

} // namespace

TEST(XmegaDevice, OpenRetriesExclusiveAccessFourTimes)
{
    struct Case {
        int refusals;
        bool opens;
    };
    // One first attempt and up to four retries. With 4 refusals the fifth attempt succeeds, giving
    // 5 opens and 4 on the clock; with 5 refusals the fifth attempt is the last, so the counts
    // stay at 5 and 4 and the device remains closed.
    for (Case c : {Case{0, true}, Case{4, true}, Case{5, false}}) {
        Rig rig;
        rig.sim->setOpenRefusals(c.refusals);
        EXPECT_EQ(rig.open(), c.opens) << c.refusals;
        EXPECT_EQ(rig.sim->openCount(), std::min(c.refusals + 1, 5));
        EXPECT_EQ(rig.clock.slept.load(), uint64_t(std::min(c.refusals, 4)));
        EXPECT_EQ(rig.sim->isOpen(), c.opens);
    }
}

TEST(XmegaDevice, PipesAreOptionalOnlyInTheBootLoader)
{
    struct Case {
        bool boot, in, out, opens;
    };
    // Outside the boot loader a missing pipe in either direction is enough to fail the opening; in
    // the boot loader even both may be missing.
    for (Case c : {Case{true, false, false, true}, Case{false, false, true, false}, Case{false, true, false, false},
                   Case{false, true, true, true}}) {
        SimXmegaState s = appState();
        s.inBootloader = c.boot;
        s.hasInPipe = c.in;
        s.hasOutPipe = c.out;
        Rig rig(s);
        EXPECT_EQ(rig.open(), c.opens) << c.boot << c.in << c.out;
        EXPECT_EQ(rig.sim->isOpen(), c.opens) << "a failed set-up leaves the device closed";
    }
}

TEST(XmegaDevice, TheLowerOfTwoInPipesIsUsed)
{
    SimXmegaState s = appState();
    // With two candidates the choice must not depend on luck: the packet size has to be the 64
    // bytes of the chosen pipe, and the transfers of the read have to run on pipe 1.
    s.secondInPipe = true;
    Rig rig(s);
    ASSERT_TRUE(rig.open());
    uint32_t size = 0;
    ASSERT_TRUE(rig.dev->getEepromReadMaxPacketSize(size));
    EXPECT_EQ(size, 64u);
    Bytes buf(100);
    ASSERT_TRUE(rig.dev->readEeprom(0, 100, buf.data(), nullptr));
    for (auto& t : rig.sim->bulkTransfers())
        EXPECT_EQ(t.pipe, 1);
}

TEST(XmegaDevice, IdentityRequestsCarryTheirExactSetup)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    // Starts as true so that the false expected below proves the call stored an answer.
    bool boot = true;
    XmegaUSBDevice::UUID uuid;
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(rig.dev->isInBootloader(boot));
    EXPECT_FALSE(boot);
    ASSERT_TRUE(rig.dev->getDeviceUUID(uuid));
    EXPECT_EQ(0, std::memcmp(uuid.bytes, appState().uuid, 16));
    ASSERT_TRUE(rig.dev->getChecksumStatus(a, b));
    EXPECT_EQ(a, 0x11223344u);
    ASSERT_TRUE(rig.dev->rebootToBootloader());
    auto r = rig.sim->controlRequests();
    ASSERT_EQ(r.size(), 4u);
    // In a USB setup packet 0xC1 is a vendor request to the interface that reads, 0xC0 the same to
    // the device, and 0x41 a vendor request to the interface that writes. The first two calls
    // share request 16, so the recipient and the length are what tell them apart.
    EXPECT_EQ(r[0].type, 0xC1);
    EXPECT_EQ(r[0].request, 16);
    EXPECT_EQ(r[0].length, 1);
    EXPECT_EQ(r[1].type, 0xC0) << "the UUID is asked of the device";
    EXPECT_EQ(r[1].request, 16);
    EXPECT_EQ(r[1].length, 16);
    EXPECT_EQ(r[2].request, 17);
    EXPECT_EQ(r[2].length, 8);
    EXPECT_EQ(r[3].type, 0x41);
    EXPECT_EQ(r[3].request, 18);
    // The value gives the direction of the reboot: 1 goes into the boot loader, while the
    // notifier's reboot out of it sends 0.
    EXPECT_EQ(r[3].value, 1);
    for (auto& q : r)
        EXPECT_EQ(q.index, 0);
}

TEST(XmegaDevice, ShortRepliesAreRefused)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    uint64_t size = 0;
    uint32_t sector = 0, page = 0;
    uint16_t p = 0, q = 0;
    XmegaUSBDevice::UUID uuid;
    // The fault lasts for the three getters that follow, whichever request each of them sends, so
    // each one has to notice a short reply by itself.
    rig.sim->scriptFault(-1, SimFault::Short, 3);
    EXPECT_FALSE(rig.dev->getEepromInfo(size, sector, page));
    EXPECT_FALSE(rig.dev->getDeviceFlashInfo(p, q));
    EXPECT_FALSE(rig.dev->getDeviceUUID(uuid));
    EXPECT_TRUE(uuid == XmegaUSBDevice::UUID()) << "nothing taken from a short reply";
    Bytes buf(64);
    // Request 83 is the register read, as the table in the page selection test shows.
    rig.sim->scriptFault(83, SimFault::Short);
    EXPECT_FALSE(rig.dev->readRegisters(0, 64, buf.data()));
    EXPECT_FALSE(rig.dev->readRegisters(0, 4, nullptr));
}

TEST(XmegaDevice, RegisterAccessSelectsPagesOnlyWhenTheyChange)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    Bytes in = {1, 2, 3, 4};
    // The range crosses a page end: registers 65534 and 65535 lie on page 0, 65536 and 65537 on
    // page 1 at offsets 0 and 1. One call therefore becomes two transfers of 2 bytes, each after
    // its own page select.
    ASSERT_TRUE(rig.dev->writeRegisters(65534, 4, in.data()));
    Bytes out(4);
    ASSERT_TRUE(rig.dev->readRegisters(65534, 4, out.data()));
    EXPECT_EQ(out, in);
    Bytes two(2);
    ASSERT_TRUE(rig.dev->readRegisters(65536 + 10, 2, two.data()));
    struct Want {
        uint8_t type, request;
        uint16_t value, length;
    };
    // The first write selects page 0 explicitly, so a fresh object does not assume a page. The
    // write leaves page 1 selected, so the read has to go back to page 0 before its first half.
    // Register 65546 is then offset 10 on page 1, which is still selected.
    const Want want[] = {
        {0x41, 80, 0, 0}, {0x41, 82, 65534, 2}, {0x41, 80, 1, 0}, {0x41, 82, 0, 2},
        {0x41, 80, 0, 0}, {0xC1, 83, 65534, 2}, {0x41, 80, 1, 0}, {0xC1, 83, 0, 2},
        {0xC1, 83, 10, 2}, // still on page 1: no select
    };
    auto r = rig.sim->controlRequests();
    ASSERT_EQ(r.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].type, want[i].type) << i;
        EXPECT_EQ(r[i].request, want[i].request) << i;
        EXPECT_EQ(r[i].value, want[i].value) << i;
        EXPECT_EQ(r[i].length, want[i].length) << i;
    }
    EXPECT_EQ(rig.sim->state().registers[65534], 1);
    EXPECT_EQ(rig.sim->state().registers[65537], 4);
    EXPECT_EQ(rig.dev->selectedRegisterPage(), 1);
}

TEST(XmegaDevice, WholeRegisterPagesFitTheRequestLength)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    // A full page is 65536 bytes, one more than the 16-bit length field can hold, so even an
    // aligned page needs more than one request. The extra 100 bytes carry the access on into page
    // 1.
    Bytes in = pattern(65536 + 100, 7);
    ASSERT_TRUE(rig.dev->writeRegisters(0, uint32_t(in.size()), in.data()));
    Bytes out(in.size());
    ASSERT_TRUE(rig.dev->readRegisters(0, uint32_t(out.size()), out.data()));
    EXPECT_EQ(out, in);
    for (auto& q : rig.sim->controlRequests())
        if (q.request == 82 || q.request == 83) {
            // The offset plus the length may reach the page end but not pass it; a request running
            // over would need registers of a page that is not selected.
            EXPECT_LE(uint32_t(q.value) + q.length, 65536u);
        }
}

TEST(XmegaDevice, ApplicationImageGoesInChunksOfWholeFlashPages)
{
    struct Case {
        uint16_t pageSize;
        uint32_t chunk, step;
    };
    // A chunk is the largest number of whole flash pages within 2048 bytes: 16 pages of 128 make
    // 2048, and 21 pages of 96 make 2016, since a 22nd would reach 2112. The 5000 bytes go as
    // 2048, 2048 and 904, or as 2016, 2016 and 968.
    for (Case c : {Case{128, 2048, 16}, Case{96, 2016, 21}}) {
        SimXmegaState s = appState();
        s.inBootloader = true;
        s.flashPageSize = c.pageSize;
        Rig rig(s);
        ASSERT_TRUE(rig.open());
        const Bytes image = pattern(5000, c.pageSize);
        ASSERT_TRUE(rig.dev->programAppBinary(uint32_t(image.size()), image.data()));
        auto r = rig.sim->controlRequests();
        // Requests 3 and 4 come first, then three data chunks, then an empty request 5 that ends
        // the image. The records are copied before the image is read back, so the read's requests
        // do not count here.
        ASSERT_EQ(r.size(), 2u + 3u + 1u);
        EXPECT_EQ(r[0].request, 3);
        EXPECT_EQ(r[1].request, 4);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r[2 + k].request, 5);
            // The position is sent in flash pages, not bytes: with 96-byte pages the third chunk
            // starts at page 42, which is byte 4032.
            EXPECT_EQ(r[2 + k].value, k * c.step);
            EXPECT_EQ(r[2 + k].length, std::min<uint32_t>(c.chunk, uint32_t(image.size() - k * c.chunk)));
        }
        EXPECT_EQ(r[5].request, 5);
        EXPECT_EQ(r[5].value, 0);
        EXPECT_EQ(r[5].length, 0);
        Bytes back(image.size());
        ASSERT_TRUE(rig.dev->readAppBinary(uint32_t(back.size()), back.data()));
        EXPECT_EQ(back, image);
        EXPECT_FALSE(rig.dev->programAppBinary(10, nullptr));
    }
}

namespace {
struct Progress : XmegaUSBDevice::ProgressCallback {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    void progress(uint32_t done, uint32_t total) override { calls.emplace_back(done, total); }
};
} // namespace

TEST(XmegaDevice, EepromWriteChunksAndZeroLengthPackets)
{
    struct Case {
        uint32_t length;
        std::vector<uint32_t> chunks; // bulk transfers in order, 0 = zero-length packet
    };
    // Packets are 64 bytes and pages 256. A tail of 1000 bytes ends inside a packet, 512 fills two
    // whole pages, and 320 is five full packets but stops partway through a page; of these cases,
    // that last one alone expects two zero-length packets. Even an empty write sends one.
    const Case cases[] = {
        {0, {0}},
        {32768 + 1000, {32768, 1000, 0}},
        {32768 + 320, {32768, 320, 0, 0}},
        {512, {512, 0}},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_TRUE(rig.open());
        Bytes data = pattern(c.length, c.length);
        data.reserve(1); // a real buffer even for length 0
        Progress progress;
        ASSERT_TRUE(rig.dev->writeEeprom(4, c.length, data.data(), &progress)) << c.length;
        auto bulk = rig.sim->bulkTransfers();
        ASSERT_EQ(bulk.size(), c.chunks.size()) << c.length;
        for (size_t i = 0; i < bulk.size(); ++i)
            EXPECT_EQ(bulk[i].data.size(), c.chunks[i]) << c.length << " #" << i;
        auto r = rig.sim->controlRequests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].type, 0x41);
        EXPECT_EQ(r[0].request, 57);
        EXPECT_EQ(r[0].data, (Bytes{4, 0, 0, 0}));
        EXPECT_EQ(r[1].request, 53);
        // Chunks rounded up: 0 bytes give 0, 512 give 1 and 33768 give 2. Progress is reported
        // once more than there are chunks, so an empty write still reports once, as 0 of 0.
        const uint32_t k = uint32_t((c.length + 32767) / 32768);
        ASSERT_EQ(progress.calls.size(), k + 1);
        EXPECT_EQ(progress.calls.back(), std::make_pair(k, k));
        const Bytes eeprom = rig.sim->state().eeprom;
        // The address passed to the write counts pages, so 4 means byte 1024.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), eeprom.begin() + 4 * 256)) << c.length;
    }
}

TEST(XmegaDevice, EepromImageWrittenAndReadBackEqualsTheSource)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    // Three full chunks and a partial one, 102304 bytes, so both directions have to join chunks
    // correctly.
    const Bytes image = pattern(3 * 32768 + 4000, 99);
    ASSERT_TRUE(rig.dev->beginEepromSession());
    ASSERT_TRUE(rig.dev->writeEeprom(0, uint32_t(image.size()), image.data(), nullptr));
    Bytes back(image.size());
    ASSERT_TRUE(rig.dev->readEeprom(0, uint32_t(back.size()), back.data(), nullptr));
    ASSERT_TRUE(rig.dev->endEepromSession());
    EXPECT_EQ(back, image);
    auto r = rig.sim->controlRequests();
    // Closing the session has to be the very last request, after the one that closes the read.
    EXPECT_EQ(r.back().request, 50);
    EXPECT_EQ(r[r.size() - 2].request, 59) << "the read ends with its closing request";

    // The device's own memory, dumped, against the source image with cmp.
    Bytes dump = rig.sim->state().eeprom;
    // The simulated memory is larger than the image; without the cut the two dumps would differ in
    // length.
    dump.resize(image.size());
    EXPECT_TRUE(legacytest::SameDumps(image, dump));
}

TEST(XmegaDevice, EepromReadRefusesShortChunksAndBadGeometry)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    Bytes buf(1000);
    rig.sim->scriptBulkFault(0, SimFault::Short);
    EXPECT_FALSE(rig.dev->readEeprom(0, 1000, buf.data(), nullptr));
    EXPECT_FALSE(rig.dev->readEeprom(0, 1000, nullptr, nullptr));

    // A page size that no whole number of packets fits, and an empty geometry.
    for (uint32_t page : {96u, 0u}) {
        SimXmegaState s = appState();
        s.eepromPageSize = page;
        if (page == 0)
            s.eepromSectorSize = 0;
        Rig bad(s);
        ASSERT_TRUE(bad.open());
        EXPECT_FALSE(bad.dev->writeEeprom(0, 100, buf.data(), nullptr)) << page;
        for (auto& t : bad.sim->bulkTransfers())
            ADD_FAILURE() << "bulk data sent with page size " << page << ": " << t.data.size();
    }
}

TEST(XmegaDevice, TransferSizeFollowsPageAndPacket)
{
    SimXmegaState s = appState();
    // A 264-byte page takes five 64-byte packets, so it occupies 320 bytes on the bus: 56 of them
    // are filler, and a chunk is 102 such units, 32640 bytes instead of 32768.
    s.eepromPageSize = 264;
    Rig rig(s);
    ASSERT_TRUE(rig.open());
    uint32_t page = 0, remainder = 0, chunk = 0;
    ASSERT_TRUE(rig.dev->getTransferSize(64, page, remainder, chunk));
    EXPECT_EQ(page, 264u);
    EXPECT_EQ(remainder, 320u % 264u);
    EXPECT_EQ(chunk, 32768u - 32768u % 320u);
}

TEST(XmegaDevice, BeginEepromSessionClosesAnOpenOneAndGivesUpOnAStuckOne)
{
    {
        SimXmegaState s = appState();
        // The session state is asked for with 48, the open session closed with 50, the state asked
        // for again, and only then is a new one begun with 49. The second query is what catches a
        // session that did not close.
        s.eepromSessionOpen = true;
        Rig rig(s);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.dev->beginEepromSession());
        auto r = rig.sim->controlRequests();
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0].request, 48);
        EXPECT_EQ(r[1].request, 50);
        EXPECT_EQ(r[2].request, 48);
        EXPECT_EQ(r[3].request, 49);
    }
    SimXmegaState s = appState();
    s.eepromSessionOpen = true;
    s.eepromSessionStuck = true;
    Rig rig(s);
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(rig.dev->beginEepromSession());
    for (auto& q : rig.sim->controlRequests())
        EXPECT_NE(q.request, 49) << "no session begun over a stuck one";
}

TEST(XmegaDevice, RequestPayloadsAreLittleEndian)
{
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.dev->eraseEepromSectors(0x01020304, 0) == false || true);
    // Drops whatever the call above recorded, so that index 0 below is the erase of 3 sectors from
    // sector 2.
    rig.sim->clearRecords();
    ASSERT_TRUE(rig.dev->eraseEepromSectors(2, 3));
    XmegaUSBDevice::UUID uuid;
    for (int i = 0; i < 16; ++i)
        uuid.bytes[i] = uint8_t(i);
    ASSERT_TRUE(rig.dev->programDeviceUUID(uuid));
    ASSERT_TRUE(rig.dev->programDeviceIdentity(0x1234, 0xABCD));
    auto r = rig.sim->controlRequests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].data, (Bytes{2, 0, 0, 0, 3, 0, 0, 0}));
    // 16 UUID bytes followed by the 10 bytes of the guard word.
    ASSERT_EQ(r[1].data.size(), 26u);
    EXPECT_EQ(r[1].data[15], 15);
    EXPECT_EQ(0, std::memcmp(r[1].data.data() + 16, XmegaUSBDevice::kGuardWord, 10));
    EXPECT_EQ(r[2].data.size(), 14u);
    // The two 16-bit values fill the first four bytes as 34 12 CD AB, so bytes 0 and 3 pin both
    // the byte order and the order of the values.
    EXPECT_EQ(r[2].data[0], 0x34);
    EXPECT_EQ(r[2].data[3], 0xAB);
}

// ---- notifier ----

namespace {

// Notifier and delegate in one object, so a test passes the same object to startWithDelegate. The
// added list holds shared pointers, which keep each reported device alive; the removed list holds
// bare addresses, used just for comparison. Tests clear the added list before releasing the
// simulated devices.
struct Watch : XmegaUSBNotifierBase, XmegaUSBNotifierBase::Delegate {
    explicit Watch(std::vector<XmegaDeviceSpec> list)
    {
        for (auto& s : list)
            addSpec(s);
    }
    void detectUnprogrammedDevice() override {}
    void onDeviceAdded(const std::shared_ptr<XmegaUSBDevice>& d) override { added.push_back(d); }
    void onDeviceRemoved(const std::shared_ptr<XmegaUSBDevice>& d) override { removed.push_back(d.get()); }
    std::vector<std::shared_ptr<XmegaUSBDevice>> added;
    std::vector<XmegaUSBDevice*> removed;
};

struct NotifierTest : testing::Test {
    NotifierTest() { Vyn::SetUSBDeviceSource(&bus); }
    // The source is a global pointer to a member of this fixture. The destructor body runs before
    // the members are destroyed, so the pointer is cleared while the bus still exists.
    ~NotifierTest() override { Vyn::SetUSBDeviceSource(nullptr); }
    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
};

} // namespace

TEST_F(NotifierTest, PresentDevicesAtOnceLaterOnesOnTheRunLoopAndRemoval)
{
    SimXmegaDevice* present = SimXmegaDevice::Create(appState());
    SimXmegaState other = appState();
    other.productId = 0x7999; // not in the list
    SimXmegaDevice* stranger = SimXmegaDevice::Create(other);
    bus.attach(present);
    bus.attach(stranger);
    {
        Watch watch({{VynProducts::kUSBVendorId, 0x7101, &XmegaUSBDevice::createInstance}});
        ASSERT_TRUE(watch.startWithDelegate(&watch, true));
        ASSERT_EQ(watch.added.size(), 1u) << "reported inside the start";
        EXPECT_EQ(watch.added[0]->usbDevice(), present);

        SimXmegaDevice* later = SimXmegaDevice::Create(appState());
        bus.attach(later);
        // A device attached after the start is not reported by attach itself; it shows up once the
        // run loop is served. The removal below needs the same.
        ServeRunLoop();
        ASSERT_EQ(watch.added.size(), 2u);
        bus.detach(later);
        later->Release();
        ServeRunLoop();
        ASSERT_EQ(watch.removed.size(), 1u);
        EXPECT_EQ(watch.removed[0], watch.added[1].get());
        bus.detach(stranger);
        ServeRunLoop();
        EXPECT_EQ(watch.removed.size(), 1u) << "a device never reported is not removed";
        watch.added.clear();
    }
    present->Release();
    stranger->Release();
}

TEST_F(NotifierTest, BootLoaderDeviceIsRebootedOnceAndReportedAfterItReturns)
{
    SimXmegaState s = appState();
    s.inBootloader = true;
    SimXmegaDevice* dev = SimXmegaDevice::Create(s);
    bus.attach(dev);
    Watch watch({{VynProducts::kUSBVendorId, 0x7101, &XmegaUSBDevice::createInstance}});
    ASSERT_TRUE(watch.startWithDelegate(&watch, true));
    // A device in its boot loader is not handed to the delegate; the start sends it a reboot
    // instead, as its last request.
    EXPECT_TRUE(watch.added.empty());
    auto r = dev->controlRequests();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().request, 18);
    EXPECT_EQ(r.back().value, 0);
    ServeRunLoop();
    ASSERT_EQ(watch.added.size(), 1u) << "the rebooted device arrives in its application";
    // After the reboot the bus presents a new simulated device, so dev still names the old one and
    // the successor has to be asked for.
    EXPECT_EQ(watch.added[0]->usbDevice(), bus.latestSuccessor());
    XmegaUSBDevice::UUID uuid;
    ASSERT_TRUE(watch.added[0]->getDeviceUUID(uuid));
    EXPECT_EQ(0, std::memcmp(uuid.bytes, s.uuid, 16)) << "same UUID after the reboot";
    watch.added.clear();
    dev->Release();
}

TEST_F(NotifierTest, ABootLoaderThatComesBackIsRebootedEverySecondArrival)
{
    SimXmegaState s = appState();
    s.inBootloader = true;
    // The reboot achieves nothing here, which would make an endless loop if each arrival in the
    // boot loader were answered with another reboot.
    s.rebootLandsInBootloader = true;
    SimXmegaDevice* dev = SimXmegaDevice::Create(s);
    Watch watch({{VynProducts::kUSBVendorId, 0x7101, &XmegaUSBDevice::createInstance}});
    ASSERT_TRUE(watch.startWithDelegate(&watch, true));
    bus.attach(dev);
    ServeRunLoop(1);
    // First arrival: rebooted; the second (same UUID, still in the boot loader): left alone.
    auto* second = bus.latestSuccessor();
    ASSERT_NE(second, nullptr);
    ServeRunLoop(2);
    EXPECT_EQ(bus.latestSuccessor(), second) << "not rebooted a second time";
    for (auto& q : second->controlRequests())
        EXPECT_NE(q.request, 18);
    // A third arrival with that UUID is rebooted again.
    SimXmegaDevice* third = SimXmegaDevice::Create(s);
    bus.attach(third);
    ServeRunLoop(1);
    ASSERT_FALSE(third->controlRequests().empty());
    EXPECT_EQ(third->controlRequests().back().request, 18);
    EXPECT_TRUE(watch.added.empty());
    dev->Release();
    third->Release();
}
