/*
 * Drives the shared USB bridge layer against a simulated controller and compares the exact control
 * requests, bulk transfers and memory contents it leaves behind. TestBridge supplies the erase and
 * write types, and Rig sets it up on a simulated device with a test clock. The device tests go
 * from registers through EEPROM sessions, sector erases and page writes to the controller's own
 * boot EEPROM. The last test puts a notifier on a simulated bus, where a blank device first gets
 * its firmware, leaves, and comes back as the device that clients see.
 */
#include "AbstractUSBDevice.h"

#include "BridgeImages.h"
#include "LegacyDumpCompare.h"
#include "LegacyRunLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimBridgeDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using sim::Bytes;
using sim::SimBridgeDevice;
using sim::SimBridgeState;
using sim::SimFault;
using sim::SimRequest;
using Vyn::USB::AbstractDeviceSpec;
using Vyn::USB::AbstractUSBDevice;

namespace {

// Create has a fixed signature with no room for these types, so they travel through globals that
// the virtual getters read at call time. A new Rig overwrites them for any TestBridge still alive.
int gEraseType = 0;
int gWriteType = 0;

// A product kind of the layer with the erase and write types the test sets.
class TestBridge : public AbstractUSBDevice {
public:
    using AbstractUSBDevice::AbstractUSBDevice;
    static AbstractUSBDevice* Create(Vyn::USB::IUSBDevice* d, const AbstractDeviceSpec* s) { return new TestBridge(d, s); }
    int GetFPGAEepromEraseType() override { return gEraseType; }
    int GetFPGAEepromWriteType() override { return gWriteType; }
};

// Built on first use, which lets kSpec call it during its own initialisation. kSpec keeps raw
// pointers into these bytes, so the vector must stay static and unchanged. It holds three data
// records of 3, 40 and 3 bytes, with 5 bytes of framing each, and a 5-byte end record: 66 bytes.
const Bytes& Image()
{
    static const Bytes image = MakeFX2Image({{0x0000, {0x02, 0x00, 0x80}}, {0x0080, Bytes(40, 0x5A)}, {0x1000, {1, 2, 3}}});
    return image;
}

const AbstractDeviceSpec kSpec = {0x6101, &TestBridge::Create, Image().data(), Image().size(), 0};

SimBridgeState bridgeState()
{
    SimBridgeState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = 0x6101;
    return s;
}

// The type globals are set before the device exists, because setup may already ask for them.
// Records are cleared after setup so that tests see just their own requests.
struct Rig {
    explicit Rig(SimBridgeState s = bridgeState(), int erase = 0, int write = 0)
        : sim(SimBridgeDevice::Create(s))
    {
        gEraseType = erase;
        gWriteType = write;
        dev = new TestBridge(sim, &kSpec);
        setUp = dev->DoDeviceSetup();
        sim->clearRecords();
    }
    ~Rig()
    {
        dev->Release();
        sim->Release();
    }
    LegacyUSBTestClock clock;
    SimBridgeDevice* sim;
    AbstractUSBDevice* dev;
    bool setUp = false;
};

// One expected control request; an empty data field leaves the payload unchecked, as for replies
// whose content does not matter.
struct Want {
    uint8_t type, request;
    uint16_t value, index, length;
    Bytes data; // checked when not empty
};

void ExpectRequests(const std::vector<SimRequest>& got, const std::vector<Want>& want)
{
    // Stops before the loop when the counts differ, since the loop indexes both lists by the
    // length of one. It ends this helper, not the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_EQ(got[i].request, want[i].request) << i;
        EXPECT_EQ(got[i].value, want[i].value) << i;
        EXPECT_EQ(got[i].index, want[i].index) << i;
        EXPECT_EQ(got[i].length, want[i].length) << i;
        if (!want[i].data.empty()) {
            EXPECT_EQ(got[i].data, want[i].data) << i;
        }
    }
}

// Repeatable filler that takes the top byte of a 32-bit wrapping state: seed 1 becomes 1015568748,
// which gives 0x3C as the first byte.
Bytes pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525 + 1013904223;
        b[i] = uint8_t(seed >> 24);
    }
    return b;
}

} // namespace

TEST(BridgeDevice, RegistersAndFpgaState)
{
    Rig rig;
    ASSERT_TRUE(rig.setUp);
    uint8_t v = 0, powered = 0, running = 0;
    ASSERT_TRUE(rig.dev->WriteRegister8(5, 0xAB));
    EXPECT_EQ(rig.clock.slept.load(), 5u);
    ASSERT_TRUE(rig.dev->ReadRegister8(5, &v));
    EXPECT_EQ(v, 0xAB);
    ASSERT_TRUE(rig.dev->GetBoardId(&v));
    EXPECT_EQ(v, 0x21);
    ASSERT_TRUE(rig.dev->IsFPGAPowered(&powered));
    ASSERT_TRUE(rig.dev->IsFPGARunning(&running));
    // A null output is refused before anything is sent, so this call has no entry in the list
    // below.
    EXPECT_FALSE(rig.dev->ReadRegister32(0, nullptr));
    // The index packs the register into the high byte and, for a write, the value into the low
    // byte: 0xAB to register 5 is 0x05AB. The board id is a plain read of register 0.
    ExpectRequests(rig.sim->controlRequests(), {
                                                   {0x40, 0xD7, 0, 0x05AB, 0, {}},
                                                   {0xC0, 0xD6, 0, 0x0500, 1, {}},
                                                   {0xC0, 0xD6, 0, 0x0000, 1, {}},
                                                   {0xC0, 0xE1, 0, 0, 1, {}},
                                                   {0xC0, 0xD5, 0, 0, 1, {}},
                                               });
    rig.sim->scriptFault(0xD6, SimFault::Short);
    EXPECT_FALSE(rig.dev->ReadRegister8(1, &v)) << "a reply without its byte";
}

TEST(BridgeDevice, EepromSessionOpensOnlyForTheControllersOwnTarget)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->BeginEepromSession(0x1000));
    EXPECT_TRUE(rig.dev->IsEepromSessionOpen());
    EXPECT_EQ(rig.dev->NextEepromWriteAddress(), 0x1000u);
    ASSERT_TRUE(rig.dev->EndEepromSession());
    EXPECT_FALSE(rig.dev->IsEepromSessionOpen());
    ExpectRequests(rig.sim->controlRequests(), {{0x40, 0xDB, 0, 0, 0, {}}, {0x40, 0xDC, 0, 0, 0, {}}});
    rig.sim->clearRecords();
    rig.dev->SetEepromTarget(1);
    // Refused before any request goes out, so the controller does not see an attempt on another
    // target.
    EXPECT_FALSE(rig.dev->BeginEepromSession(0));
    EXPECT_TRUE(rig.sim->controlRequests().empty());
}

TEST(BridgeDevice, SectorEraseSendsBigEndianAddressesAndPollsTheStatus)
{
    Rig rig;
    // 70000 bytes from 0x20000 run past 0x30000, so two 64 KB sectors are erased. The session
    // opens first, and each erase is polled until the status turns 1 before the next begins.
    ASSERT_TRUE(rig.dev->BeginFPGAFirmwareUpdate(0x20000, 70000));
    ExpectRequests(rig.sim->controlRequests(), {
                                                   {0x40, 0xDB, 0, 0, 0, {}},
                                                   {0x40, 0xE0, 0, 0, 3, {0x02, 0x00, 0x00}},
                                                   {0xC0, 0xDF, 0, 0, 1, {0}},
                                                   {0xC0, 0xDF, 0, 0, 1, {0}},
                                                   {0xC0, 0xDF, 0, 0, 1, {1}},
                                                   {0x40, 0xE0, 0, 0, 3, {0x03, 0x00, 0x00}},
                                                   {0xC0, 0xDF, 0, 0, 1, {}},
                                                   {0xC0, 0xDF, 0, 0, 1, {}},
                                                   {0xC0, 0xDF, 0, 0, 1, {}},
                                                   {0x40, 0xD2, 0, 0, 2, {1, 0}},
                                               });
    // Every poll costs one sleep of 100, three for each of the two sectors.
    EXPECT_EQ(rig.clock.slept.load(), 6 * 100u);
    rig.sim->clearRecords();
    EXPECT_FALSE(rig.dev->EraseFPGAEepromBySPISectorErase(0x100, 10)) << "not on a sector boundary";
    // Sector 63 is the last one, and 65537 bytes reach one byte beyond it. The bad ranges are
    // turned down as a whole, with no sector erased first.
    EXPECT_FALSE(rig.dev->EraseFPGAEepromBySPISectorErase(63 * 65536, 65537)) << "past the last sector";
    EXPECT_FALSE(rig.dev->EraseFPGAEepromBySPISectorErase(0, 0)) << "nothing to erase";
    EXPECT_TRUE(rig.sim->controlRequests().empty());
}

TEST(BridgeDevice, SectorEraseTriesTwiceThenGivesUp)
{
    SimBridgeState s = bridgeState();
    s.statusNeverReady = true;
    Rig rig(s);
    ASSERT_TRUE(rig.dev->BeginEepromSession(0));
    // Drops the request that opened the session, leaving the erase traffic to be counted.
    rig.sim->clearRecords();
    EXPECT_FALSE(rig.dev->EraseEepromSector(1));
    int erases = 0, polls = 0;
    for (auto& r : rig.sim->controlRequests()) {
        erases += r.request == 0xE0;
        polls += r.request == 0xDF;
    }
    EXPECT_EQ(erases, 2);
    // Two attempts of 60 polls each, after which the call fails instead of waiting on.
    EXPECT_EQ(polls, 120);
}

TEST(BridgeDevice, PageWritesPadTheLastPageAndAdvanceByTheLength)
{
    Rig rig;
    // 266 bytes make one full 256-byte page and a second page holding 10.
    ASSERT_TRUE(rig.dev->BeginFPGAFirmwareUpdate(0x10000, 266));
    rig.sim->clearRecords();
    const Bytes data = pattern(266, 1);
    ASSERT_TRUE(rig.dev->WriteFPGAFirmwareSegment(data.data(), uint32_t(data.size())));
    // The next address moves by the data length, not by the padded 512 bytes. A further segment
    // would therefore start inside the page just written, which is why a short segment belongs at
    // the end.
    EXPECT_EQ(rig.dev->NextEepromWriteAddress(), 0x10000u + 266u);
    auto c = rig.sim->controlRequests();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].request, 0xDE);
    EXPECT_EQ(c[0].data, (Bytes{0x01, 0x00, 0x00}));
    EXPECT_EQ(c[2].request, 0xDE);
    EXPECT_EQ(c[2].data, (Bytes{0x01, 0x01, 0x00}));
    auto bulk = rig.sim->bulkTransfers();
    ASSERT_EQ(bulk.size(), 2u);
    EXPECT_EQ(bulk[0].pipe, 2);
    // The second page carries 10 data bytes and 246 zeros.
    EXPECT_EQ(bulk[1].data.size(), 256u) << "a short last chunk still fills a page";
    EXPECT_TRUE(std::all_of(bulk[1].data.begin() + 10, bulk[1].data.end(), [](uint8_t b) { return b == 0; }));
    ASSERT_TRUE(rig.dev->EndFPGAFirmwareUpdate(true));
}

TEST(BridgeDevice, SegmentsNeedDataAndASession)
{
    Rig rig;
    const uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(rig.dev->WriteFPGAFirmwareSegment(b, 4)) << "no session";
    ASSERT_TRUE(rig.dev->BeginEepromSession(0));
    // With the session open, the two refusals below come from the zero length and the null pointer
    // alone, and neither reaches the device.
    rig.sim->clearRecords();
    EXPECT_FALSE(rig.dev->WriteFPGAFirmwareSegment(b, 0));
    EXPECT_FALSE(rig.dev->WriteFPGAFirmwareSegment(nullptr, 4));
    EXPECT_TRUE(rig.sim->requests().empty());
}

TEST(BridgeDevice, ConfigurationImageEqualsTheSourceInEveryWriteType)
{
    for (int type : {0, 1, 2}) {
        SimBridgeState s = bridgeState();
        // The simulated device has to read bulk data in the same layout the layer writes, so both
        // sides get the same type.
        s.writeMode = type;
        Rig rig(s, 0, type);
        // 132306 bytes: two full 64 KB sectors and a part of a third. In 4096-byte segments that
        // is 32 full ones and a last one of 1234, so the case crosses sector borders and ends
        // within a page.
        const Bytes image = pattern(2 * 65536 + 1234, uint32_t(type) + 5);
        ASSERT_TRUE(rig.dev->BeginFPGAFirmwareUpdate(0, uint32_t(image.size()))) << type;
        // Segments of whole pages, as the firmware updater hands them over.
        for (size_t at = 0; at < image.size(); at += 4096)
            ASSERT_TRUE(rig.dev->WriteFPGAFirmwareSegment(image.data() + at, uint32_t(std::min<size_t>(4096, image.size() - at))));
        ASSERT_TRUE(rig.dev->EndFPGAFirmwareUpdate(false));
        Bytes flash = rig.sim->state().flash;
        // Cuts off the padding of the last page and the rest of the flash, which are not part of
        // the image.
        flash.resize(image.size());
        EXPECT_TRUE(legacytest::SameDumps(image, flash)) << type;
        // The largest transfer allowed per type: a page for type 0, a page with three extra bytes
        // for type 1, and 16 KB for type 2.
        const size_t limit = type == 0 ? 256u : type == 1 ? 3u + 256u : 16384u;
        for (auto& t : rig.sim->bulkTransfers()) {
            EXPECT_LE(t.data.size(), limit) << type;
        }
    }
}

TEST(BridgeDevice, BulkWriteTypeIsSentOnlyWhenItChanges)
{
    Rig rig;
    EXPECT_TRUE(rig.dev->SetBulkWriteEP2Type(1, 0));
    EXPECT_TRUE(rig.dev->SetBulkWriteEP2Type(1, 0));
    EXPECT_TRUE(rig.dev->SetBulkWriteEP2Type(1, 2));
    EXPECT_TRUE(rig.dev->SetBulkWriteEP2Type(1, 2));
    EXPECT_EQ(rig.sim->controlRequests().size(), 3u);
}

TEST(BridgeDevice, BootEepromWithFirmwareIsVerifiedByteForByte)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->ProgramFX2EepromWithFirmware(Image().data(), uint32_t(Image().size())));
    // The expected EEPROM, built from the record format independently of the layer.
    const uint16_t vid = VynProducts::kUSBVendorId;
    // The boot header: the lead byte 0xC2, then vendor id, product id and release with the low
    // byte first, so 0x6101 appears as 0x01, 0x61, and a configuration byte.
    Bytes want = {0xC2, uint8_t(vid), uint8_t(vid >> 8), 0x01, 0x61, 0x01, 0x00, 0x01};
    // In the EEPROM a record is a two-byte length and a two-byte address, both high byte first,
    // followed by the data. The type and check bytes of the source image are not carried over.
    want.insert(want.end(), {0x00, 3, 0x00, 0x00, 0x02, 0x00, 0x80});
    want.insert(want.end(), {0x00, 40, 0x00, 0x80});
    want.insert(want.end(), 40, 0x5A);
    want.insert(want.end(), {0x00, 3, 0x10, 0x00, 1, 2, 3});
    // The top bit of the length marks the last record. It writes 0 to 0xE600, the CPU control
    // register, which lets the 8051 run the code just loaded.
    want.insert(want.end(), {0x80, 0x01, 0xE6, 0x00, 0x00});
    Bytes eeprom = rig.sim->state().fx2Eeprom;
    eeprom.resize(want.size());
    EXPECT_TRUE(legacytest::SameDumps(want, eeprom));

    // A byte that already holds its value costs one read.
    rig.sim->clearRecords();
    ASSERT_TRUE(rig.dev->FX2EepromWriteByteVerified(0, 0xC2));
    ExpectRequests(rig.sim->controlRequests(), {{0xC0, 0xD4, 0, 0, 1, {}}});
    rig.sim->clearRecords();
    const uint64_t slept = rig.clock.slept;
    // Offset 9 holds the length byte 3 from the first record, so it differs from 0x44 and takes
    // the full path: read, write, wait 10, read back to verify.
    ASSERT_TRUE(rig.dev->FX2EepromWriteByteVerified(9, 0x44));
    ExpectRequests(rig.sim->controlRequests(), {{0xC0, 0xD4, 0, 9, 1, {}}, {0x40, 0xD3, 0, 9, 1, {0x44}}, {0xC0, 0xD4, 0, 9, 1, {0x44}}});
    EXPECT_EQ(rig.clock.slept - slept, 10u);

    ASSERT_TRUE(rig.dev->EraseFX2Eeprom());
    eeprom = rig.sim->state().fx2Eeprom;
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 8), Bytes(8, 0xFF));
}

TEST(BridgeDevice, IdentityHeaderCarriesTheIds)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->ProgramFX2Eeprom());
    const uint16_t vid = VynProducts::kUSBVendorId;
    // With lead byte 0xC0 the EEPROM supplies just the ids and no code, so the bytes after the ids
    // are zero.
    const Bytes want = {0xC0, uint8_t(vid), uint8_t(vid >> 8), 0x01, 0x61, 0x01, 0x00, 0, 0, 0, 0};
    Bytes eeprom = rig.sim->state().fx2Eeprom;
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 11), want);
    uint8_t header[4] = {};
    // Four bytes cannot hold the lead byte and the six id bytes.
    EXPECT_FALSE(rig.dev->ProgramFX2EepromIDsWithHeader(header, 4));
}

TEST(BridgeDevice, BrokenFirmwareImagesAreRefused)
{
    SimBridgeState s = bridgeState();
    Rig rig(s);
    Bytes cut = Image();
    // Six bytes are the 4-byte record head and two of the three data bytes it announces.
    cut.resize(6); // the first record's data runs past the end
    EXPECT_FALSE(rig.dev->ProgramFX2EepromWithFirmware(cut.data(), uint32_t(cut.size())));
}

// ---- notifier ----

namespace {

// Records every callback in order so the test can tell an object's removal from a bare handle's.
// It stores plain pointers and takes no reference of its own.
class Watch : public Vyn::USB::AbstractUSBDeviceNotifier {
public:
    std::vector<uint32_t> GetKnownVendorIds() const override { return {VynProducts::kUSBVendorId}; }
    std::vector<uint32_t> GetKnownProductIds() const override { return {0x6101}; }
    const AbstractDeviceSpec* GetDeviceSpec(uint16_t product) override { return product == 0x6101 ? &kSpec : nullptr; }
    void OnDeviceAdded(AbstractUSBDevice* d) override { added.push_back(d); }
    void OnDeviceRemoved(AbstractUSBDevice* d) override { removed.push_back(d); }
    void WillRemoveDevice(void* d) override { willRemove.push_back(d); }
    std::vector<AbstractUSBDevice*> added, removed;
    std::vector<void*> willRemove;
};

// The bus is a member, so it exists before the constructor body registers it. The destructor body
// unregisters it before members are destroyed, so the global source does not outlive the bus.
struct BridgeNotifier : testing::Test {
    BridgeNotifier() { Vyn::SetUSBDeviceSource(&bus); }
    ~BridgeNotifier() override { Vyn::SetUSBDeviceSource(nullptr); }
    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
};

} // namespace

TEST_F(BridgeNotifier, DownloadedDeviceBecomesAnObjectOnlyAfterItReArrives)
{
    SimBridgeState s = bridgeState();
    s.release = 0x0001;
    SimBridgeDevice* blank = SimBridgeDevice::Create(s);
    bus.attach(blank);
    Watch watch;
    ASSERT_TRUE(watch.StartNotification());
    // The blank device is already attached at the start, but it is given firmware instead of being
    // reported.
    EXPECT_TRUE(watch.added.empty());
    // The image's data records went into the 8051 memory while it was held in reset.
    auto d = blank->downloads();
    // One download per data record; the end record puts nothing into memory.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].first, 0x0080);
    EXPECT_EQ(d[1].second, Bytes(40, 0x5A));
    auto r = blank->controlRequests();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().request, 0xA0);
    // Writing 1 to 0xE600 holds the 8051 in reset, and the final 0 starts it. The downloads must
    // lie between the two, or the CPU would run code while it is being replaced.
    EXPECT_EQ(r.front().value, 0xE600);
    EXPECT_EQ(r.front().data, Bytes{1});
    EXPECT_EQ(r.back().data, Bytes{0});
    // The blank device is closed again once loaded, since it is about to leave the bus.
    EXPECT_FALSE(blank->isOpen());

    // Arrivals and removals reach the notifier when the run loop is served, so the checks before
    // this line see no re-arrival yet.
    ServeRunLoop();
    ASSERT_EQ(watch.added.size(), 1u);
    uint16_t release = 0;
    ASSERT_TRUE(watch.added[0]->GetReleaseNumber(&release));
    EXPECT_EQ(release, 0x0002);
    // The returning device is a new bus object, not the blank one, and the reported object must be
    // built on it.
    EXPECT_EQ(watch.added[0]->UsbDevice(), bus.latestSuccessor());
    EXPECT_EQ(watch.willRemove.size(), 1u) << "the blank device's removal is heard";
    // The blank device had no object, so its departure is announced by handle alone.
    EXPECT_TRUE(watch.removed.empty());

    // With false this is a pure lookup. The caller gets its own reference, which keeps the object
    // alive after the notifier drops it on detach and must be given back with Release.
    AbstractUSBDevice* held = watch.GetDeviceFromHandle(false, bus.latestSuccessor());
    ASSERT_EQ(held, watch.added[0]);
    bus.detach(bus.latestSuccessor());
    ServeRunLoop();
    ASSERT_EQ(watch.removed.size(), 1u);
    EXPECT_EQ(watch.DeviceCount(), 0u);
    held->Release(); // the last reference

    // A device asked for before its arrival is made at once and kept.
    SimBridgeDevice* early = SimBridgeDevice::Create(bridgeState());
    // A lookup with false does not create anything for an unknown device; with true the object is
    // made without waiting for the bus.
    EXPECT_EQ(watch.GetDeviceFromHandle(false, early), nullptr);
    AbstractUSBDevice* made = watch.GetDeviceFromHandle(true, early);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(watch.DeviceCount(), 1u);
    AbstractUSBDevice* again = watch.GetDeviceFromHandle(true, early);
    // The second request returns the same object with one more reference, so made and again are
    // each released once.
    EXPECT_EQ(again, made);
    again->Release();
    made->Release();
    // Create hands the test a reference to each simulated device, and these two calls give them
    // back.
    blank->Release();
    early->Release();
}
