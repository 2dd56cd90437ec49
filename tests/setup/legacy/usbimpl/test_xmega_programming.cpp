// The newer controller's programming and currency against a simulated controller on the bus:
// its own application (with the reboots into and out of the boot loader), serial-flash images,
// the two copies of the first-stage boot loader, and a whole package; flash contents are checked
// with cmp against images the tests build themselves.
#include "LegacyPackages.h"
#include "OutsideTool.h"
#include "SwitcherXmega.h"
#include "XmegaRig.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;
using legacypackages::Folder;
using sim::Bytes;

namespace {

// Collects progress values through a plain function pointer. The user argument has to be the
// address of a Progress, because record casts it back unchecked, and that object has to outlive
// the call that reports.
struct Progress {
    static void record(void* user, float f) { static_cast<Progress*>(user)->values.push_back(f); }
    std::vector<float> values;
};

// cmp of two byte strings written to files.
::testing::AssertionResult sameByCmp(const Bytes& actual, const Bytes& expected)
{
    // The directory and both files vanish when this function returns, which is after cmp has
    // finished. cmp succeeds only when length and content both match, so callers have to pad the
    // expected bytes to the full size of the flash.
    QTemporaryDir dir;
    const std::string a = dir.filePath("actual.bin").toStdString(), e = dir.filePath("expected.bin").toStdString();
    if (!sim::WriteDump(a, actual) || !sim::WriteDump(e, expected))
        return ::testing::AssertionFailure() << "the dumps were not written";
    return outsidetool::ran(
        outsidetool::run("cmp", {QString::fromStdString(a), QString::fromStdString(e)}, outsidetool::within(30000)));
}

// A current controller with 4 MiB of erased serial flash: 64 sectors of 65536 bytes, each with 256
// pages of 256. The byte array and eepromSize have to keep the same length.
sim::SimXmegaState flashState(uint16_t product)
{
    sim::SimXmegaState s = sim::CurrentXmegaSwitcher(product);
    s.eepromSize = 4u << 20;
    s.eeprom.assign(s.eepromSize, 0xFF);
    s.eepromSectorSize = 65536;
    s.eepromPageSize = 256;
    return s;
}

// One plugged device and the switcher on it. The notifier is started before the device is plugged,
// and the switcher reaches the device through the notifier and its UUID, which stays the same when
// a reboot replaces the simulated device. The constructor uses EXPECT because gtest's fatal
// assertions cannot be used in constructors.
struct Device {
    explicit Device(const sim::SimXmegaState& s)
    {
        EXPECT_TRUE(rig.start(s.productId));
        first = rig.plug(s);
        uuid = XmegaRig::uuidOf(s);
        sw = new SwitcherXmega(XmegaHandle(rig.notifier, uuid));
    }
    // The switcher is released while the rig still exists, since members are destroyed after this
    // body.
    ~Device() { sw->release(); }
    // The simulated device that stands on the bus at present; after a reboot this is no longer
    // first.
    sim::SimXmegaDevice* now() { return rig.current(first); }
    std::vector<sim::SimRequest> requests(uint8_t request)
    {
        std::vector<sim::SimRequest> out;
        // Looks at the first device and, if a reboot has happened, at the current one. The null
        // entry keeps the first from being counted twice when there is no successor. With several
        // reboots, a device between the two is not searched.
        for (auto* d : {first, rig.bus.latestSuccessor() ? rig.current(first) : nullptr})
            if (d)
                for (auto& r : d->controlRequests())
                    if (r.request == request)
                        out.push_back(r);
        return out;
    }
    void edit(const std::function<void(sim::SimXmegaState&)>& f)
    {
        // Works on a copy and sets the whole state back, so a change takes effect only once f has
        // returned.
        auto s = now()->state();
        f(s);
        now()->setState(s);
    }

    XmegaRig rig;
    sim::SimXmegaDevice* first = nullptr;
    XmegaUSBDevice::UUID uuid;
    SwitcherXmega* sw = nullptr;
};

struct XmegaProgramming : testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(Folder::instance().ok()) << Folder::instance().why(); }
};

// Builds erased flash with images laid over it in the order given, a later one winning where they
// overlap. Each part has to fit, offset plus length within size, because the copy does not check.
Bytes expectedFlash(size_t size, std::initializer_list<std::pair<uint32_t, const Bytes*>> parts)
{
    Bytes flash(size, 0xFF);
    for (const auto& p : parts)
        std::copy(p.second->begin(), p.second->end(), flash.begin() + p.first);
    return flash;
}

} // namespace

TEST_F(XmegaProgramming, TheControllerApplicationGoesThroughTheBootLoader)
{
    Device dev(flashState(0x6321));
    const Bytes image = legacypackages::pseudoRandom(77, 10000);
    dev.first->clearRecords();
    // The wrong program type has to be turned down before a single request goes out.
    EXPECT_FALSE(dev.sw->programXmega(Vyn::Vovuvazar::kProgramEeprom, image.data(), uint32_t(image.size())));
    EXPECT_TRUE(dev.first->controlRequests().empty());
    bool ok = false;
    // The flag is written by the lambda and read only after onWorker has returned true.
    ASSERT_TRUE(dev.rig.onWorker([&] { ok = dev.sw->programXmega(Vyn::Vovuvazar::kProgramXmega, image.data(), uint32_t(image.size())); }));
    EXPECT_TRUE(ok);
    // Into the boot loader, then back to the application: two reboots, seen as reboots.
    EXPECT_EQ(dev.rig.delegate.rebooted.size(), 2u);
    EXPECT_TRUE(dev.rig.delegate.removed.empty());
    const auto s = dev.now()->state();
    EXPECT_FALSE(s.inBootloader);
    Bytes expected = image;
    // The image has 10000 bytes; the rest of the application flash is expected to be erased, and
    // cmp would report a shorter file as different.
    expected.resize(s.appFlash.size(), 0xFF);
    EXPECT_TRUE(sameByCmp(s.appFlash, expected));

    // Already in the boot loader: no reboot before programming.
    dev.edit([](sim::SimXmegaState& st) { st.inBootloader = true; });
    const size_t rebootsBefore = dev.rig.delegate.rebooted.size();
    // Kept because the reboot at the end of programming replaces the device, after which now()
    // would give the successor and not the one that received the image.
    auto* bootDevice = dev.now();
    bootDevice->clearRecords();
    ASSERT_TRUE(dev.rig.onWorker([&] { ok = dev.sw->programXmega(Vyn::Vovuvazar::kProgramXmega, image.data(), uint32_t(image.size())); }));
    EXPECT_TRUE(ok);
    // Just the reboot back to the application is left, so the count grows by one and not by two.
    EXPECT_EQ(dev.rig.delegate.rebooted.size(), rebootsBefore + 1);
    ASSERT_FALSE(bootDevice->controlRequests().empty());
    EXPECT_NE(bootDevice->controlRequests().front().request, 18);
}

TEST_F(XmegaProgramming, SerialFlashImagesAreErasedWrittenAndReported)
{
    Device dev(flashState(0x6321));
    const Bytes image = legacypackages::pseudoRandom(5, 70000);
    // The erase stays busy for three polls, so the test also covers the waiting between the erase
    // and the first write.
    dev.edit([](sim::SimXmegaState& s) { s.eraseBusyPolls = 3; });
    Progress progress;
    bool ok = false;
    dev.first->clearRecords();
    ASSERT_TRUE(dev.rig.onWorker([&] {
        ok = dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 0, 0, image.data(), uint32_t(image.size()), &Progress::record, &progress);
    }));
    ASSERT_TRUE(ok);
    auto erases = dev.requests(55);
    // One request covers the whole range: first sector 0 and a count of 2, because 70000 bytes
    // reach past the first 65536.
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(legacypackages::le32(erases[0].data.data()), 0u);
    EXPECT_EQ(legacypackages::le32(erases[0].data.data() + 4), 2u);
    const auto writes = dev.requests(57);
    ASSERT_EQ(writes.size(), 1u);
    // Adds up the payload over all bulk transfers, so neither the chunking nor zero-length packets
    // affect the result.
    uint64_t bytes = 0;
    for (auto& t : dev.first->bulkTransfers())
        bytes += t.data.size();
    EXPECT_EQ(bytes, 70000u); // 274 pages of 256 bytes, the last one partly
    EXPECT_TRUE(sameByCmp(dev.now()->state().eeprom, expectedFlash(4u << 20, {{0, &image}})));
    ASSERT_GE(progress.values.size(), 3u);
    // The erase owns the range up to 0.6 and the write the rest. The first value above 0.6
    // switches the phase for good, so a later drop below 0.6 fails; 0.6 itself is accepted in
    // both.
    bool erasing = true;
    for (float f : progress.values) {
        if (f > 0.6f)
            erasing = false;
        EXPECT_TRUE(erasing ? (f >= 0 && f <= 0.6f) : (f >= 0.6f && f <= 1.0f)) << f;
    }
    EXPECT_LT(progress.values.front(), 0.6f);
    EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);

    // 32768 + 65536 bytes touch sectors 0 and 1.
    const Bytes second = legacypackages::pseudoRandom(6, 65536);
    dev.first->clearRecords();
    ASSERT_TRUE(dev.rig.onWorker([&] { ok = dev.sw->program(Vyn::Vovuvazar::kProgramUix, 0, 32768, second.data(), 65536, nullptr, nullptr); }));
    ASSERT_TRUE(ok);
    erases = dev.requests(55);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(legacypackages::le32(erases[0].data.data()), 0u);
    EXPECT_EQ(legacypackages::le32(erases[0].data.data() + 4), 2u);

    // Refused before anything is erased: unaligned address, EEPROM and CPU types, the boot
    // loader target on a product without one, a flash too small.
    dev.first->clearRecords();
    // The refusals in turn: address 100 is not on a 256-byte page, two types do not belong in this
    // flash, target 255 needs a Zynq product, target 1 is not accepted for this image, and the
    // last address leaves 256 bytes for 1000.
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 0, 100, image.data(), 1000, nullptr, nullptr));
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramEeprom, 0, 0, image.data(), 1000, nullptr, nullptr));
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramCpuFlash, 0, 0, image.data(), 1000, nullptr, nullptr));
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpgaConfig, 255, 0, image.data(), kFsblLength, nullptr, nullptr));
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 1, 0, image.data(), 1000, nullptr, nullptr));
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 0, (4u << 20) - 256, image.data(), 1000, nullptr, nullptr));
    EXPECT_TRUE(dev.requests(55).empty());

    // An erase or a write that never finishes ends in failure at its time limit.
    dev.edit([](sim::SimXmegaState& s) { s.eraseBusyPolls = -1; });
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 0, 0, image.data(), 1000, nullptr, nullptr));
    // The waiting is counted on the test clock, with 1000 ms of slack below the limit.
    EXPECT_GE(dev.rig.clock.slept.load(), Xmega::kEraseLimitMs - 1000);
    dev.edit([](sim::SimXmegaState& s) {
        // The erase must complete again, or the call would fail there and never reach the write
        // that hangs.
        s.eraseBusyPolls = 0;
        s.writeBusyPolls = -1;
    });
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpga, 0, 0, image.data(), 1000, nullptr, nullptr));
}

TEST_F(XmegaProgramming, TheFirstStageBootLoaderKeepsTwoCopies)
{
    const Bytes& fsbl = Folder::instance().image(0x6311, "fsbl");
    ASSERT_EQ(fsbl.size(), kFsblLength);
    struct Case {
        const char* what;
        bool copy0, copy1;             // what the flash holds before
        std::vector<float> progress;   // reported
        std::vector<uint32_t> erased;  // first sectors erased, in order
    };
    const Case cases[] = {
        {"blank", false, false, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 4}},
        {"both current", true, true, {0, 0.5f, 1}, {}},
        {"copy 0 valid", true, false, {0, 0.25f, 0.5f, 1}, {4}},
        {"copy 1 only", false, true, {0, 0.25f, 0.5f, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimXmegaState s = flashState(0x6311);
        if (c.copy0)
            std::copy(fsbl.begin(), fsbl.end(), s.eeprom.begin() + kFsblCopyAddress[0]);
        if (c.copy1)
            std::copy(fsbl.begin(), fsbl.end(), s.eeprom.begin() + kFsblCopyAddress[1]);
        Device dev(s);
        ASSERT_TRUE(dev.sw->hasZynqUsb());
        // The product number alone selects the programmer that knows the two copies; on 0x6321 the
        // same target is refused.
        ASSERT_NE(dynamic_cast<XmegaZynqUsb*>(dev.sw->programmer()), nullptr);
        dev.first->clearRecords();
        Progress progress;
        bool ok = false;
        ASSERT_TRUE(dev.rig.onWorker([&] {
            ok = dev.sw->program(Vyn::Vovuvazar::kProgramFpgaConfig, 255, 0, fsbl.data(), uint32_t(fsbl.size()), &Progress::record,
                                 &progress);
        }));
        EXPECT_TRUE(ok);
        // Exact comparison of floats works because quarters have an exact binary form.
        EXPECT_EQ(progress.values, c.progress);
        std::vector<uint32_t> erased;
        for (auto& r : dev.requests(55))
            erased.push_back(legacypackages::le32(r.data.data()));
        EXPECT_EQ(erased, c.erased);
        if (c.erased.empty()) {
            EXPECT_TRUE(dev.requests(57).empty());
        }
        // The whole flash is compared, so this proves both copies and also that nothing outside
        // them was touched.
        EXPECT_TRUE(sameByCmp(dev.now()->state().eeprom,
                              expectedFlash(4u << 20, {{kFsblCopyAddress[0], &fsbl}, {kFsblCopyAddress[1], &fsbl}})));
    }
    Device dev(flashState(0x6311));
    // A single missing byte is enough for a refusal; the length has to be exactly that of the boot
    // loader.
    EXPECT_FALSE(dev.sw->program(Vyn::Vovuvazar::kProgramFpgaConfig, 255, 0, fsbl.data(), kFsblLength - 1, nullptr, nullptr));
}

TEST_F(XmegaProgramming, AWholePackageLeavesItsImagesInPlace)
{
    const uint16_t product = 0x6311;
    Device dev(flashState(product));
    ResourceList list;
    ASSERT_TRUE(FirmwareUpdateUtil::getFirmwareList(product, list, true));
    bool ok = true;
    ASSERT_TRUE(dev.rig.onWorker([&] {
        ok = dev.sw->beginStagedProgramming();
        // The && skips the remaining images once a step has failed, the opening of the staged
        // programming included, so ok reflects the whole chain.
        for (auto* r : list)
            ok = ok && dev.sw->program(Vyn::Vovuvazar::ProgramType(r->resourceId), r->targetId, r->addressOffset,
                                       r->getResourceData(), r->getResourceDataLength(), nullptr, nullptr);
    }));
    // Freed after the worker is done with the resource data but before the assertion, which would
    // leave the test early on failure.
    VynFirmwarePackage::FreeResourceList(list);
    ASSERT_TRUE(ok);
    auto& folder = Folder::instance();
    const Bytes &fsbl = folder.image(product, "fsbl"), &uix = folder.image(product, "uix"), &fpga = folder.image(product, "fpga");
    const auto s = dev.now()->state();
    EXPECT_TRUE(sameByCmp(s.eeprom, expectedFlash(4u << 20, {{kFsblCopyAddress[0], &fsbl},
                                                              {kFsblCopyAddress[1], &fsbl},
                                                              {legacypackages::kUixAddress, &uix},
                                                              {legacypackages::kFpgaAddress, &fpga}})));
    Bytes app = folder.image(product, "xmega");
    app.resize(s.appFlash.size(), 0xFF);
    EXPECT_TRUE(sameByCmp(s.appFlash, app));
    // The staged programming ends with a reboot to the application (not awaited).
    const size_t rebooted = dev.rig.delegate.rebooted.size();
    EXPECT_TRUE(dev.sw->endStagedProgramming());
    EXPECT_TRUE(PumpUntil([&] { return dev.rig.delegate.rebooted.size() == rebooted + 1; }));
}

TEST_F(XmegaProgramming, CurrencyOfTheController)
{
    {
        Device dev(flashState(0x6321));
        EXPECT_TRUE(dev.sw->xmegaIsCurrent());
        EXPECT_TRUE(dev.sw->firmwareIsCurrent());
        EXPECT_TRUE(dev.sw->languageIsCurrent());
        EXPECT_FALSE(dev.sw->hasZynqUsb());
        // Without a Zynq part there is no first-stage boot loader to be outdated, so even an
        // arbitrary hash counts as current.
        EXPECT_TRUE(dev.sw->fsblIsCurrent(123));
        uint16_t version = 0;
        EXPECT_TRUE(dev.sw->getDeviceVersion(version));
        EXPECT_EQ(version, 0x0100);
        // Flipping the lowest bit is sure to change the value, whatever it was. The other checksum
        // still matches, which must not be enough.
        dev.edit([](sim::SimXmegaState& s) { s.checksumB ^= 1; });
        EXPECT_FALSE(dev.sw->xmegaIsCurrent()); // only one checksum matches
        EXPECT_FALSE(dev.sw->firmwareIsCurrent());
        EXPECT_FALSE(dev.sw->isInRecoveryMode());
        dev.edit([](sim::SimXmegaState& s) { s.inBootloader = true; });
        EXPECT_TRUE(dev.sw->isInRecoveryMode());
    }
    {
        // Registers outdated while the controller is current.
        sim::SimXmegaState s = flashState(0x6322);
        // One changed register outdates the firmware as a whole while the check of the controller
        // alone still passes.
        s.registers[1] ^= 1;
        Device dev(s);
        EXPECT_TRUE(dev.sw->xmegaIsCurrent());
        EXPECT_FALSE(dev.sw->firmwareIsCurrent());
    }
    {
        // A later revision takes its model's tables.
        Device dev(flashState(0x6325));
        // The device is plugged as 0x6325 but the switcher answers 0x6322, and the comparison then
        // succeeds with the tables of that model.
        uint16_t id = 0;
        ASSERT_TRUE(dev.sw->getProductId(id));
        EXPECT_EQ(id, 0x6322);
        EXPECT_TRUE(dev.sw->firmwareIsCurrent());
    }
    {
        // A Zynq product through the plain switcher answers no hashes, so never counts as current;
        // its language data is compared and the switcher cannot name its language.
        Device dev(flashState(0x6311));
        EXPECT_TRUE(dev.sw->isConnectedToZynqUsb());
        EXPECT_FALSE(dev.sw->firmwareIsCurrent());
        EXPECT_FALSE(dev.sw->languageIsCurrent());
        EXPECT_TRUE(dev.sw->hasLanguageBlob());
    }
    {
        Device dev(flashState(kPowerDeliveryProduct));
        EXPECT_TRUE(dev.sw->hasPowerDelivery());
        EXPECT_TRUE(dev.sw->hasOnDeviceFontRendering());
        EXPECT_FALSE(dev.sw->languageIsCurrent()); // no fonts hash from this switcher
    }
}
