// The switchers reached through the capture-card driver (SwitcherPlexa over in-process driver
// objects), the capture-driver notifier's streaming notifications, and the driver bindings and
// switcher notifiers without any driver installed.
#include "LumetraAPIDispatch.h"
#include "PlexaAPIDispatch.h"
#include "SwitcherPlexa.h"
#include "SwitcherUSBNotifier.h"
#include "VynStreamingAPIDispatch.h"

#include "LegacyQtLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimBridgeDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;

namespace {

// No driver anywhere: every binding of this process fails.
const bool kNoDrivers = [] {
    // The last argument makes setenv replace a value that is already set, so a driver configured
    // on the machine running the tests cannot be picked up. This runs during static
    // initialisation, ahead of the test bodies and their first binding.
    setenv("IXOR_CAPTURE_DRIVER", "/nonexistent/libPlexaAPI.so", 1);
    setenv("IXOR_SCOPE_BUNDLE", "/nonexistent/libLumetraAPI.so", 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", "/nonexistent/libStreamingEncoder.so", 1);
    return true;
}();

// One driver device with the switcher interfaces; every reference is counted.
class FakeSwitcherDevice final : public IPlexa,
                                 public IPlexaAttributeQuery,
                                 public IPlexaRegisterPort,
                                 public IPlexaFirmwarePort,
                                 public IPlexaDeviceControl {
public:
    // Each interface can be switched off through `has`, and a refused one leaves a null result and
    // takes no reference. The static_cast matters: every base has its own subobject, and storing
    // plain `this` in a void pointer would hand out the address of the whole object instead of the
    // interface asked for.
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        *out = nullptr;
        if (PlexaIIDEquals(iid, IID_IPlexaAttributeQuery) && has.attributes)
            *out = static_cast<IPlexaAttributeQuery*>(this);
        else if (PlexaIIDEquals(iid, IID_IPlexaRegisterPort) && has.registers)
            *out = static_cast<IPlexaRegisterPort*>(this);
        else if (PlexaIIDEquals(iid, IID_IPlexaFirmwarePort) && has.firmware)
            *out = static_cast<IPlexaFirmwarePort*>(this);
        else if (PlexaIIDEquals(iid, IID_IPlexaDeviceControl) && has.control)
            *out = static_cast<IPlexaDeviceControl*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    // Nothing is deleted at zero, because the tests keep these objects on the stack. The count
    // starts at 1 for the test itself, so code that returns all it took leaves it at 1 again.
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetModelName(CFStringRef*) override { return E_NOTIMPL; }
    HRESULT GetDisplayName(CFStringRef*) override { return E_NOTIMPL; }
    HRESULT Reserved0() override { return E_NOTIMPL; }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        if (id != plexaAttributeUSBProductId || failProduct)
            return E_FAIL;
        *value = product;
        return S_OK;
    }
    // A register that no test has set reads as 0, because the map's operator[] creates the missing
    // entry.
    HRESULT ReadRegister(uint16_t reg, uint8_t* value) override
    {
        if (failRegisters)
            return E_FAIL;
        *value = regs[reg];
        return S_OK;
    }
    HRESULT WriteRegister(uint16_t reg, uint8_t value) override
    {
        if (failRegisters)
            return E_FAIL;
        // Only writes that get past the failure switch are logged, which lets a test tell a write
        // that reached the device from one skipped on the way.
        writes.push_back(reg);
        regs[reg] = value;
        return S_OK;
    }
    // Each call uses up one scripted row of percent, done and success. Once the rows run out the
    // call fails, so a polling loop cannot spin here for ever.
    HRESULT GetProgrammingStatus(uint32_t* percent, uint32_t* done, uint32_t* success) override
    {
        if (statusIndex >= statuses.size())
            return E_FAIL;
        const auto s = statuses[statusIndex++];
        *percent = s[0];
        *done = s[1];
        *success = s[2];
        return S_OK;
    }
    HRESULT BeginStagedProgramming() override { return ++begins, S_OK; }
    HRESULT WriteImage(const void*, uint32_t address, uint32_t length, uint8_t eepromId) override
    {
        images.push_back({address, length, eepromId});
        return S_OK;
    }
    HRESULT EndStagedProgramming() override { return ++ends, S_OK; }
    HRESULT GetProductId(uint32_t* id) override
    {
        *id = product;
        return S_OK;
    }
    HRESULT EnterProgrammingState() override
    {
        ++entered;
        return S_OK;
    }
    HRESULT IsInProgrammingState(bool* ready) override
    {
        *ready = programming;
        return S_OK;
    }

    // These are read at each QueryInterface call, so they have to be set before the device is
    // handed to the code under test.
    struct {
        bool attributes = true, registers = true, firmware = true, control = true;
    } has;
    // One reference belongs to the test, so a check for 1 means that nobody else holds the device.
    int refs = 1;
    uint16_t product = kPlexaStreamingProduct;
    bool failProduct = false, failRegisters = false, programming = true;
    std::map<uint16_t, uint8_t> regs;
    std::vector<uint16_t> writes;
    std::vector<std::array<uint32_t, 3>> statuses;
    size_t statusIndex = 0;
    std::vector<std::array<uint32_t, 3>> images;
    int begins = 0, ends = 0, entered = 0;
};

struct Delegate : ISwitcherNotificationDelegate {
    void switcherAdded(ISwitcher* s) override { added.push_back(s); }
    void switcherRemoved(ISwitcher* s) override { removed.push_back(s); }
    void switcherRequiresUpdate(ISwitcher* s) override { updates.push_back(s); }
    // Plain pointers that own nothing. After a removal they serve for comparing identity and must
    // not be followed.
    std::vector<ISwitcher*> added, removed, updates;
};

// The callback has no use for its context pointer and appends to this global, so a test has to
// clear it before the run it wants to measure.
std::vector<float> gProgress;
void recordProgress(void*, float f) { gProgress.push_back(f); }

} // namespace

TEST(SwitcherPlexa, NeedsItsThreeInterfacesAndReleasesEverything)
{
    struct Case {
        bool attributes, registers, firmware, control;
        bool made;
    };
    // The first four flags are the interfaces on offer, the last is whether construction succeeds.
    // Device control may be absent, as in the second case, but taking away attributes, registers
    // or firmware makes the constructor throw.
    for (Case c : {Case{true, true, true, true, true}, Case{true, true, true, false, true},
                   Case{false, true, true, true, false}, Case{true, false, true, true, false},
                   Case{true, true, false, true, false}}) {
        FakeSwitcherDevice d;
        d.has = {c.attributes, c.registers, c.firmware, c.control};
        SwitcherPlexa* sw = nullptr;
        try {
            sw = new SwitcherPlexa(&d);
        } catch (int e) {
            EXPECT_EQ(e, 1);
        }
        EXPECT_EQ(sw != nullptr, c.made);
        if (sw)
            sw->release();
        // This holds for the failed cases too: a constructor that throws runs no destructor for
        // its object, so references taken before the throw must be given back on that path as
        // well.
        EXPECT_EQ(d.refs, 1);
    }
}

TEST(SwitcherPlexa, RegistersAndProductIdGoThroughTheDriver)
{
    FakeSwitcherDevice d;
    d.regs[8] = 0x02;
    d.regs[9] = 0x1C;
    d.regs[10] = 0x7A;
    auto* sw = new SwitcherPlexa(&d);
    uint16_t id = 0;
    EXPECT_TRUE(sw->getProductId(id));
    EXPECT_EQ(id, kPlexaStreamingProduct);
    uint8_t v = 0;
    // The third argument is the value to fall back on. It stays out of sight here, as register 9
    // holds 0x1C, and turns up in v further down when the read fails.
    EXPECT_TRUE(sw->readRegister8(9, v, 0x55));
    EXPECT_EQ(v, 0x1C);
    EXPECT_TRUE(sw->isDeviceReady());
    // The cache says the register already holds 7, so writing 7 succeeds without reaching the
    // driver. Writing 1 differs from it, goes through and updates the cache.
    uint8_t cache = 7;
    EXPECT_TRUE(sw->writeRegister8(16, 7, &cache));
    EXPECT_TRUE(d.writes.empty());
    EXPECT_TRUE(sw->writeRegister8(16, 1, &cache));
    EXPECT_EQ(cache, 1);
    EXPECT_EQ(d.regs[16], 1);
    d.failRegisters = true;
    EXPECT_FALSE(sw->readRegister8(9, v, 0x55));
    EXPECT_EQ(v, 0x55);
    // A failed write must leave the cache at 1. Had it become 0, a later attempt to write 0 would
    // look already done and be skipped.
    EXPECT_FALSE(sw->writeRegister8(16, 0, &cache));
    EXPECT_EQ(cache, 1);
    d.failProduct = true;
    EXPECT_FALSE(sw->getProductId(id));
    EXPECT_TRUE(sw->beginStagedProgramming());
    EXPECT_TRUE(sw->endStagedProgramming());
    EXPECT_EQ(d.begins, 1);
    EXPECT_EQ(d.ends, 1);
    sw->release();
    EXPECT_EQ(d.refs, 1);
}

TEST(SwitcherPlexa, ProgrammingMapsEepromsReportsProgressAndHasADeadline)
{
    LegacyUSBTestClock clock;
    FakeSwitcherDevice d;
    auto* sw = new SwitcherPlexa(&d);
    const uint8_t image[64] = {};
    // EEPROM 3 is refused before the driver hears of it; EEPROM 2 is the driver's 1.
    EXPECT_FALSE(sw->program(Vyn::Vovuvazar::ProgramType(0), 3, 0, image, 64, nullptr, nullptr));
    EXPECT_TRUE(d.images.empty());
    // Rows are percent, done and success: two polls still running, then a finished and successful
    // one.
    d.statuses = {{0, 0, 0}, {42, 0, 0}, {100, 1, 1}};
    gProgress.clear();
    EXPECT_TRUE(sw->program(Vyn::Vovuvazar::ProgramType(1), 2, 0x100, image, 64, recordProgress, nullptr));
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0][0], 0x100u);
    EXPECT_EQ(d.images[0][1], 64u);
    EXPECT_EQ(d.images[0][2], 1u);
    // Four values come from three polls. 42 percent becomes 0.42 and 100 becomes 1.0, while -1
    // stands in for as long as the percentage is still 0.
    EXPECT_EQ(gProgress, (std::vector<float>{-1.0f, -1.0f, 0.42f, 1.0f}));
    // A failed end, types above 1, and a device that must first switch into programming.
    d.statuses = {{100, 1, 0}};
    // The read position is wound back because the run before has used up its rows; without this
    // the first poll would fail for want of a row.
    d.statusIndex = 0;
    EXPECT_FALSE(sw->program(Vyn::Vovuvazar::ProgramType(0), 0, 0, image, 64, nullptr, nullptr));
    EXPECT_FALSE(sw->program(Vyn::Vovuvazar::ProgramType(2), 0, 0, image, 64, nullptr, nullptr));
    d.programming = false;
    bool reconnect = false;
    EXPECT_TRUE(sw->prepareForProgram(reconnect));
    EXPECT_TRUE(reconnect);
    EXPECT_EQ(d.entered, 1);
    // Entering the programming state was requested, but the fake still says it is not in it, so
    // programming is refused.
    EXPECT_FALSE(sw->program(Vyn::Vovuvazar::ProgramType(0), 0, 0, image, 64, nullptr, nullptr));
    // A driver that never finishes: the status loop ends at its deadline.
    d.programming = true;
    // Ten rows more than the polls that fit into the limit. If the loop stops with rows left over,
    // the deadline ended it and not the failure that follows the last row, which is what the
    // comparison of statusIndex with the size checks.
    d.statuses.assign(size_t(SwitcherPlexa::kProgramLimitMs / SwitcherPlexa::kStatusPollMs) + 10, {50, 0, 0});
    d.statusIndex = 0;
    EXPECT_FALSE(sw->program(Vyn::Vovuvazar::ProgramType(0), 0, 0, image, 64, nullptr, nullptr));
    EXPECT_LT(d.statusIndex, d.statuses.size());
    uint8_t id = 9;
    // The result is a status and the mapped number comes back through the reference: 0 gives 1, 1
    // gives 2, and 5 is rejected with the number set to 0, so the 9 from the start never survives.
    EXPECT_EQ(SwitcherPlexa::switcherToFX2EepromId(0, id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(SwitcherPlexa::switcherToFX2EepromId(1, id), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(SwitcherPlexa::switcherToFX2EepromId(5, id), HRESULT(0x80000008L));
    EXPECT_EQ(id, 0);
    sw->release();
}

TEST(SwitcherPlexaNotifier, StreamingNotificationsAnnounceAndRemoveOnce)
{
    SwitcherPlexaAPINotifier* notifier = getSwitcherPlexaAPINotifier();
    ASSERT_NE(notifier, nullptr);
    // One instance may exist at a time. While it lives a further request gets null, so the first
    // pointer has to be kept, and releasing it makes the next request succeed.
    EXPECT_EQ(getSwitcherPlexaAPINotifier(), nullptr);
    Delegate delegate;
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate)); // no driver: still begins
    EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));
    notifier->pollForDevices();
    EXPECT_TRUE(delegate.added.empty());

    // Three kinds of arrival: a streaming switcher, a product from the polled list, and a device
    // without the register interface. Only the first may be announced, and the other two must be
    // left with no reference held.
    FakeSwitcherDevice sw, other, broken;
    other.product = kPlexaPolledProducts[0];
    broken.has.registers = false;
    notifier->StreamingDeviceArrived(&sw);
    notifier->StreamingDeviceArrived(&sw); // the same device again
    notifier->StreamingDeviceArrived(&other);
    notifier->StreamingDeviceArrived(&broken);
    ASSERT_EQ(delegate.added.size(), 1u);
    EXPECT_EQ(notifier->streamingCount(), 1u);
    EXPECT_EQ(other.refs, 1);
    EXPECT_EQ(broken.refs, 1);

    // Of the two modes used here only the second asks for an update, and only while the notifier
    // is enabled.
    notifier->StreamingDeviceModeChanged(&sw, 0x656E636F /* 'enco' */);
    notifier->setEnabled(false);
    notifier->StreamingDeviceModeChanged(&sw, 0x6669726D /* 'firm' */);
    EXPECT_TRUE(delegate.updates.empty());
    notifier->setEnabled(true);
    notifier->StreamingDeviceModeChanged(&sw, 0x6669726D);
    // Exactly one update also shows that the mode change made while disabled was dropped and not
    // saved up for the moment of enabling.
    ASSERT_EQ(delegate.updates.size(), 1u);
    EXPECT_EQ(delegate.updates[0], delegate.added[0]);

    notifier->StreamingDeviceRemoved(&sw);
    // The repeated removal finds no entry any more and must neither notify the delegate nor
    // release the device again.
    notifier->StreamingDeviceRemoved(&sw);
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(delegate.removed[0], delegate.added[0]);
    // After its removal the device is unknown, so a mode change that would have counted before
    // adds nothing.
    notifier->StreamingDeviceModeChanged(&sw, 0x6669726D);
    EXPECT_EQ(delegate.updates.size(), 1u);
    EXPECT_EQ(sw.refs, 1); // every reference taken was given back

    void* out = nullptr;
    EXPECT_EQ(notifier->QueryInterface(IID_IVynStreamingDeviceNotificationCallback, &out), 0);
    EXPECT_NE(out, nullptr);
    // An unsupported interface also clears the result, here the pointer left by the successful
    // query above.
    EXPECT_EQ(notifier->QueryInterface(IID_IPlexaRegisterPort, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(notifier->QueryInterface(IID_IPlexaRegisterPort, nullptr), E_POINTER);
    notifier->release();
    SwitcherPlexaAPINotifier* again = getSwitcherPlexaAPINotifier();
    ASSERT_NE(again, nullptr);
    again->release();
}

TEST(DriverBindings, WithoutDriversTheFactoriesAnswerNull)
{
    // The second round asks each factory again after its first failure, so a failed binding must
    // give the same answer when repeated.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CreatePlexaIteratorInstance(), nullptr);
        EXPECT_EQ(CreateLumetraIteratorInstance(), nullptr);
        EXPECT_EQ(CreateLumetraDiscoveryInstance(), nullptr);
        EXPECT_EQ(CreateLumetraAPIInformationInstance(), nullptr);
        EXPECT_EQ(CreateLumetraOpenGLScreenPreviewHelper(), nullptr);
        EXPECT_EQ(CreateVynStreamingDiscoveryInstance(), nullptr);
        EXPECT_EQ(createSwitcherDeviceIterator(), nullptr);
    }
    EXPECT_FALSE(streamingDriverTakesRoleB());
}

TEST(SwitcherUSBNotifierTest, WithoutADriverTheRoleBModelStaysHere)
{
    LegacyApp();
    sim::SimControlBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    LegacyUSBTestClock clock;
    auto* device = sim::SimBridgeDevice::Create(sim::CurrentBridgeSwitcher(kSwitcherB));
    bus.attach(device);
    Delegate delegate;
    {
        SwitcherUSBNotifier* notifier = getSwitcherUSBNotifier();
        ASSERT_NE(notifier, nullptr);
        EXPECT_EQ(getSwitcherUSBNotifier(), nullptr);
        ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
        EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));
        // Nothing has been left to a driver, so the attached device has to be announced by this
        // notifier.
        EXPECT_FALSE(notifier->leftRoleBToDriver());
        ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
        ASSERT_NE(dynamic_cast<SwitcherUserland*>(delegate.added[0]), nullptr);
        auto* userland = static_cast<SwitcherUserland*>(delegate.added[0]);
        // AddRef returns the count after its own increment, so one is subtracted to get the count
        // before it. The Release that follows undoes the probe.
        const int32_t refsWhileKnown = userland->instance()->AddRef() - 1;
        userland->instance()->Release();
        EXPECT_GE(refsWhileKnown, 2); // the map's and the switcher's
        bus.detach(device);
        ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
        // The condition is never true, so this keeps pumping up to its limit and gives a mistaken
        // second removal the chance to appear.
        PumpUntil([] { return false; }, 20);
        EXPECT_EQ(delegate.removed.size(), 1u);
        EXPECT_EQ(notifier->deviceCount(), 0u);
        notifier->release();
    }
    SwitcherUSBNotifier* again = getSwitcherUSBNotifier();
    ASSERT_NE(again, nullptr);
    again->release();
    device->Release();
    PumpUntil([] { return false; }, 10);
    // The source is cleared while the local bus still exists, since the bus is destroyed when the
    // test returns.
    Vyn::SetUSBDeviceSource(nullptr);
}
