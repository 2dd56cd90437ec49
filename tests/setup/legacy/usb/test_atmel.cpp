/*
 * Runs AtmelInstance and FlashControllerJTAG against a simulated panel and checks both the results
 * and the USB control requests that produced them. A Rig joins the simulated device, the driver
 * object and a test clock, so waits are measured as slept time. The first tests cover registers,
 * JTAG, settings sectors and chip erase. The flash tests open a JTAG session first and then build
 * the controller on top of the driver, so page programming travels through the driver's requests
 * into the simulated flash. Faults and busy states are set in the panel state before setup or
 * scripted on the device later.
 */
#include "AtmelInstance.h"
#include "LegacyDumpCompare.h"

#include "LegacyUSBTestClock.h"
#include "SimPanelDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using sim::Bytes;
using sim::SimFault;
using sim::SimPanelDevice;
using sim::SimPanelState;
using Vyn::Atmel::AtmelInstance;
using Vyn::Atmel::FlashControllerJTAG;

namespace {

// The third and fourth fields, which hold a firmware image and its size in the bridge tests, are
// null and 0 here.
const Vyn::USB::AbstractDeviceSpec kPanelSpec = {0x6201, &AtmelInstance::CreateInstance, nullptr, 0, 0};

SimPanelState panelState()
{
    SimPanelState s;
    s.bridge.vendorId = VynProducts::kUSBVendorId;
    s.bridge.productId = 0x6201;
    return s;
}

// Sets the device up and then clears the records, so request counts in a test start after setup.
// Members are initialised in declaration order: sim must stay above dev, which is built from it.
// The destructor releases dev before the sim it was given.
struct Rig {
    explicit Rig(SimPanelState s = panelState())
        : sim(SimPanelDevice::Create(s))
        , dev(new AtmelInstance(sim, &kPanelSpec))
    {
        setUp = dev->DoDeviceSetup();
        sim->clearRecords();
    }
    ~Rig()
    {
        dev->Release();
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
    SimPanelDevice* sim;
    AtmelInstance* dev;
    bool setUp = false;
};

// Repeatable filler bytes from a linear congruential generator whose 32-bit state wraps. Seed 11
// becomes 249650248 in the first step, and bits 16 to 23 of that give 0xE1.
Bytes pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 22695477 + 1;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

} // namespace

TEST(AtmelInstance, RegisterAccessWaitsOutTheBusyByte)
{
    SimPanelState s = panelState();
    // Two busy answers cost each access three requests, hence six for one read and one write. The
    // read sleeps 50 after each busy answer, 100 in all.
    s.busyAnswers = 2;
    Rig rig(s);
    ASSERT_TRUE(rig.setUp);
    uint8_t v = 0;
    ASSERT_TRUE(rig.dev->ReadRegister8(1, &v));
    EXPECT_EQ(v, 0x02);
    EXPECT_EQ(rig.clock.slept.load(), 100u);
    ASSERT_TRUE(rig.dev->WriteRegister8(7, 0x99));
    auto r = rig.sim->controlRequests();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].type, 0xC0);
    EXPECT_EQ(r[0].request, 0xD6);
    EXPECT_EQ(r[0].index, 1);
    EXPECT_EQ(r[0].length, 2);
    // A register write is also a device-to-host request: the new value travels in the value field,
    // and the one-byte reply has room for the busy byte.
    EXPECT_EQ(r[5].type, 0xC0);
    EXPECT_EQ(r[5].request, 0xD7);
    EXPECT_EQ(r[5].value, 0x99);
    EXPECT_EQ(r[5].index, 7);
    EXPECT_EQ(r[5].length, 1);
    EXPECT_EQ(rig.sim->panel().atmelRegisters[7], 0x99);
}

TEST(AtmelInstance, AMicrocontrollerBusyForeverFailsAfterTenRequests)
{
    SimPanelState s = panelState();
    s.busyForever = true;
    Rig rig(s);
    uint8_t v = 0;
    EXPECT_FALSE(rig.dev->ReadRegister8(1, &v));
    EXPECT_EQ(rig.count(0xD6), 10);
    // Nine waits of 50 lie between ten requests; nothing is slept after the last one.
    EXPECT_EQ(rig.clock.slept.load(), 450u);
    EXPECT_FALSE(rig.dev->WriteRegister8(1, 1));
    EXPECT_EQ(rig.count(0xD7), 10);
}

TEST(AtmelInstance, JtagSequencesGoOutBitForBit)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->JTAGBegin(3));
    // The first flag of a pair ends up as bit 1 of the request index and the second as bit 0, so
    // {true, false} is sent as 2 and {false, true} as 1.
    const std::vector<std::pair<bool, bool>> bits = {{true, false}, {false, true}, {false, true}, {true, false}};
    std::vector<bool> tdo;
    for (auto& b : bits) {
        bool out = false;
        ASSERT_TRUE(rig.dev->DoJTAGClock(b.first, b.second, out));
        tdo.push_back(out);
    }
    EXPECT_EQ(tdo, (std::vector<bool>{false, false, true, true})) << "TDO follows TDI one clock late";
    uint32_t id = 0;
    ASSERT_TRUE(rig.dev->JTAGReadIdCode(&id));
    EXPECT_EQ(id, 0xA1EE203Fu);
    ASSERT_TRUE(rig.dev->JTAGAVRHalt(true));
    EXPECT_TRUE(rig.sim->halted());
    ASSERT_TRUE(rig.dev->JTAGEnd());
    auto r = rig.sim->controlRequests();
    // One request each for begin, the four clocks, the id code, the halt and the end.
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].type, 0x40);
    EXPECT_EQ(r[0].request, 0xE4);
    EXPECT_EQ(r[0].value, 1);
    const uint16_t indexes[] = {2, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[1 + i].type, 0xC0);
        EXPECT_EQ(r[1 + i].request, 0xE3);
        EXPECT_EQ(r[1 + i].index, indexes[i]);
    }
    EXPECT_EQ(r[5].request, 0xE6);
    EXPECT_EQ(r[6].request, 0xE7);
    EXPECT_EQ(r[6].index, 1);
    EXPECT_EQ(r[7].request, 0xE5);

    struct Case {
        uint32_t id;
        bool valid;
    };
    // Starting from the valid 0xA1EE203F, lowering the top digit to 9 or 0, or changing the last
    // digit from F to 0, makes the id invalid.
    for (Case c : {Case{0x01EE203F, false}, Case{0xA1EE203F, true}, Case{0xF1EDC03F, true}, Case{0x91EE203F, false},
                   Case{0xA1EE2030, false}})
        EXPECT_EQ(rig.dev->IsAtmelChipIDValid(c.id), c.valid) << std::hex << c.id;
}

TEST(AtmelInstance, SettingsGoToTheirSectors)
{
    Rig rig;
    Vyn::USB::EthernetMfgSettings settings;
    // All 86 values differ, the last wrapping from 256 to 0, so a shifted or swapped byte would
    // show.
    for (int i = 0; i < 86; ++i)
        settings.bytes[i] = uint8_t(i * 3 + 1);
    ASSERT_TRUE(rig.dev->DoLoadEthernetMfgSettings(settings));
    Bytes flash = rig.sim->state().flash;
    EXPECT_EQ(Bytes(flash.begin() + 0x3D0000, flash.begin() + 0x3D0000 + 86), Bytes(settings.bytes, settings.bytes + 86));
    for (auto& q : rig.sim->controlRequests())
        if (q.request == 0xE0) {
            // The erase request carries the flash address high byte first: 0x3D0000 is the start
            // of 64 KB sector 0x3D. User settings take the next two sectors and must not share
            // this one.
            EXPECT_EQ(q.data, (Bytes{0x3D, 0x00, 0x00}));
        }
    rig.sim->clearRecords();
    ASSERT_TRUE(rig.dev->EraseUserSettings());
    std::vector<Bytes> erased;
    for (auto& q : rig.sim->controlRequests())
        if (q.request == 0xE0)
            erased.push_back(q.data);
    EXPECT_EQ(erased, (std::vector<Bytes>{{0x3E, 0, 0}, {0x3F, 0, 0}}));
    rig.sim->clearRecords();
    ASSERT_TRUE(rig.dev->SetEEPROMConfiguration());
    EXPECT_EQ(rig.count(0xF0), 1);
    uint8_t buf[64];
    EXPECT_FALSE(rig.dev->ReadDMA(0, buf)) << "this kind has no DMA";
}

TEST(AtmelInstance, ChipEraseWaitsForTheBusyByte)
{
    SimPanelState s = panelState();
    // Filling the flash with a value other than 0xFF makes the erase visible.
    s.flash = Bytes(128 * 1024, 0x12);
    Rig rig(s);
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    ASSERT_TRUE(rig.dev->JTAGAVRChipErase());
    EXPECT_EQ(rig.count(0xEA), 2);
    EXPECT_EQ(rig.sim->panel().flash, Bytes(128 * 1024, 0xFF));
    rig.sim->scriptFault(0xEA, SimFault::Short);
    EXPECT_FALSE(rig.dev->JTAGAVRChipErase());
}

// ---- flash controller ----

TEST(AtmelFlash, ImageProgrammedPageByPageEqualsTheSource)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    FlashControllerJTAG flash(rig.dev);
    ASSERT_TRUE(flash.IsValid());
    uint32_t size = 0;
    ASSERT_TRUE(flash.GetInternalFlashSize(size));
    EXPECT_EQ(size, 128u * 1024u);
    // The 3000 bytes at 1000 touch 512-byte pages 1 (1000 / 512) to 7 (3999 / 512). Page 1 takes
    // 24 bytes, pages 2 to 6 are full and page 7 takes 416.
    const Bytes image = pattern(3000, 11);
    ASSERT_TRUE(flash.UnlockRegion(1000, 3000));
    ASSERT_TRUE(flash.EraseRegionSequence(1000, 3000));
    ASSERT_TRUE(flash.ProgramSequence(1000, image.data(), uint32_t(image.size())));
    Bytes back(3000);
    ASSERT_TRUE(flash.ReadFlashData(1000, back.data(), 3000));
    EXPECT_EQ(back, image);

    // Comparing the whole flash also catches a write outside the region.
    Bytes dump = rig.sim->panel().flash;
    Bytes want(dump.size(), 0xFF);
    std::copy(image.begin(), image.end(), want.begin() + 1000);
    EXPECT_TRUE(legacytest::SameDumps(want, dump));

    // Pages 1 to 7 were unlocked, erased and written, in that order of commands.
    std::vector<uint32_t> writes;
    // The low byte of a command word is the command and the 16 bits above it are the page, so a
    // word ending in 0x000501 writes page 5.
    for (uint32_t c : rig.sim->commands())
        if ((c & 0xFF) == 1)
            writes.push_back(c >> 8 & 0xFFFF);
    EXPECT_EQ(writes, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(AtmelFlash, APartPageKeepsTheBytesItDoesNotRewrite)
{
    SimPanelState s = panelState();
    s.flash = pattern(128 * 1024, 3);
    Rig rig(s);
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    FlashControllerJTAG flash(rig.dev);
    const Bytes ten(10, 0xAA);
    // Bytes 100 to 109 of page 1 change. No erase is asked for here, so ProgramSequence has to
    // carry the rest of the page over by itself.
    ASSERT_TRUE(flash.ProgramSequence(512 + 100, ten.data(), 10));
    Bytes want = s.flash;
    std::copy(ten.begin(), ten.end(), want.begin() + 612);
    EXPECT_EQ(rig.sim->panel().flash, want);
}

TEST(AtmelFlash, EdgesOfTheFlashAndTheUserPage)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    FlashControllerJTAG flash(rig.dev);
    // Cleared after the controller is built, so the check for no requests covers just the calls
    // below.
    rig.sim->clearRecords();
    const uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(flash.ProgramSequence(0x800000, b, 4));
    EXPECT_TRUE(flash.UnlockRegion(0x800000, 4));
    // The write would end at 131074, two bytes beyond the 131072 of the flash.
    EXPECT_FALSE(flash.ProgramSequence(128 * 1024 - 2, b, 4)) << "past the end of flash";
    EXPECT_TRUE(flash.ProgramSequence(0, b, 0));
    uint8_t buf[8];
    // Reads work in 4-byte words: address 2 and length 6 are both refused, while a length of zero
    // succeeds.
    EXPECT_FALSE(flash.ReadFlashData(2, buf, 4));
    EXPECT_FALSE(flash.ReadFlashData(0, buf, 6));
    EXPECT_TRUE(flash.ReadFlashData(0, buf, 0));
    EXPECT_TRUE(rig.sim->controlRequests().empty());
    EXPECT_FALSE(flash.ProgramUserPage(0x800000, b, 4));
}

TEST(AtmelFlash, AnErrorInTheStatusFailsAtOnce)
{
    SimPanelState s = panelState();
    s.flashError = true;
    Rig rig(s);
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    FlashControllerJTAG flash(rig.dev);
    const uint64_t slept = rig.clock.slept;
    EXPECT_FALSE(flash.WaitFlashReady());
    // An error bit ends the wait without a single sleep, unlike a busy flash, which is polled ten
    // times.
    EXPECT_EQ(rig.clock.slept - slept, 0u);
    SimPanelState busy = panelState();
    busy.flashBusyReads = 100;
    Rig slow(busy);
    ASSERT_TRUE(slow.dev->JTAGBegin(1));
    FlashControllerJTAG slowFlash(slow.dev);
    ASSERT_TRUE(slowFlash.WriteCommand(FlashControllerJTAG::CommandWord(3, 0)));
    EXPECT_FALSE(slowFlash.WaitFlashReady());
    EXPECT_EQ(slow.count(0xE9), 1 + 10) << "the size read, then ten status reads";
}

TEST(AtmelFlash, FailedTransfersAreReportedNotHidden)
{
    Rig rig;
    ASSERT_TRUE(rig.dev->JTAGBegin(1));
    FlashControllerJTAG flash(rig.dev);
    const Bytes page(512, 0x11);
    // Every system-bus write fails: the page-buffer writes must not pass for a good update.
    rig.sim->scriptFault(0xE8, SimFault::Stall, -1);
    EXPECT_FALSE(flash.ProgramSequence(0, page.data(), 512));
    rig.sim->clearFaults();
    rig.sim->scriptFault(0xE9, SimFault::Short, 1);
    uint8_t buf[16];
    EXPECT_FALSE(flash.ReadFlashData(0, buf, 16));
    rig.sim->scriptFault(0xE9, SimFault::Stall, 1);
    EXPECT_FALSE(flash.ReadMemory(0x80000000, buf, 16));
    EXPECT_TRUE(flash.ReadMemory(0x80000000, buf, 16));
}
