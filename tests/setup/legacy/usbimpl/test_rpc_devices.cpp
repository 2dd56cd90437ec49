// The streaming switcher and the newer panel, whose identity, versions, network settings and name
// are each one "DeviceAccess" request, against the simulated streaming controller and its service;
// and their notifiers on the simulated bus.
#include "PanelXmega.h"
#include "SwitcherStreamingXmega.h"

#include "LegacyQtLoop.h"
#include "RpcDeviceRig.h"
#include "VynLegacyProducts.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vyn::IxorUSBImpl;
using Kind = sim::SimDeviceAccessState::Kind;

namespace {

// Only the two USB ids are set. The rest, including the UUID that the rig reads back, keeps the
// simulator's defaults.
sim::SimXmegaState streamingState(uint16_t product)
{
    sim::SimXmegaState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = product;
    return s;
}

// A device object of kind T over one simulated streaming controller, reached through a handle of
// a Qt notifier that was told of the controller.
template <typename T>
struct ObjectRig {
    // Builds the chain from the bottom up: simulated controller, USB device object, notifier
    // record, and last the object under test, which finds its controller by UUID through the
    // handle. No bus is involved, because the notifier is told of the device directly. With
    // streaming false the device is a plain one and no service is attached to it.
    explicit ObjectRig(Kind kind, bool streaming = true)
    {
        const uint16_t product = kind == Kind::Switcher ? 0x6311 : 0x6301;
        sim::SimDeviceAccessState st;
        st.kind = kind;
        service = std::make_shared<sim::SimDeviceAccessService>(st);
        std::shared_ptr<XmegaUSBDevice> usb;
        if (streaming) {
            auto* s = sim::SimStreamingXmegaDevice::Create(streamingState(product));
            ServeDeviceAccess(s, service);
            simDevice = s;
            usb = StreamingXmegaUSBDevice::createInstance(s);
        } else {
            simDevice = sim::SimXmegaDevice::Create(streamingState(product));
            usb = XmegaUSBDevice::createInstance(simDevice);
        }
        // The notifier has to know the device before the object makes its first request, as the
        // handle carries only the UUID.
        notifier->onDeviceAdded(usb);
        XmegaUSBDevice::UUID uuid;
        std::memcpy(uuid.bytes, simDevice->state().uuid, 16);
        object = new T(XmegaHandle(notifier, uuid));
    }
    ~ObjectRig()
    {
        // Taken down in reverse order of use: the object holds a handle on the notifier, and the
        // notifier has a record of the simulated device.
        object->release();
        notifier->release();
        simDevice->Release();
    }
    sim::SimDeviceAccessState state() const { return service->state(); }
    template <typename F>
    void edit(F&& f)
    {
        // Changes a copy and puts it back as a whole, so whatever the callback leaves alone stays
        // as it was.
        auto s = service->state();
        f(s);
        service->setState(s);
    }
    // Every operation opened the service once and closed it again.
    void expectBalanced(size_t operations) const
    {
        const auto s = state();
        // The totals run from the creation of the rig. Calling this twice with the same number
        // therefore shows that nothing was opened in between.
        EXPECT_EQ(s.opened.size(), operations);
        EXPECT_EQ(s.closed.size(), operations);
        EXPECT_TRUE(s.openHandles.empty());
    }

    // As the first member the clock is constructed before the others and destroyed after them.
    LegacyUSBTestClock clock;
    std::shared_ptr<sim::SimDeviceAccessService> service;
    sim::SimXmegaDevice* simDevice = nullptr;
    // Created by its initialiser, so it already exists when the constructor body reports the
    // device to it.
    QtXmegaUSBNotifier<XmegaUSBDevice>* notifier = new QtXmegaUSBNotifier<XmegaUSBDevice>;
    T* object = nullptr;
};

// The answers the streaming switcher and the newer panel share: readiness, versions, checksum,
// MAC address and hashes, eight requests.
template <typename T>
void expectIdentityMatches(T* d, const sim::SimDeviceAccessState& s)
{
    EXPECT_TRUE(d->isDeviceReady());
    uint16_t fpga = 0;
    EXPECT_TRUE(d->getFPGAFirmwareVersion(fpga));
    // The getter delivers 16 bits, so the simulated version is cut to its low 16 bits before the
    // comparison.
    EXPECT_EQ(fpga, uint16_t(s.fpgaVersion));
    uint32_t v = 0;
    EXPECT_TRUE(d->getCPUFirmwareChecksum(v));
    EXPECT_EQ(v, s.softwareChecksum);
    std::string text;
    EXPECT_TRUE(d->getCPUFirmwareVersionStr(text));
    EXPECT_EQ(text, s.softwareVersion);
    EXPECT_TRUE(d->getMACAddress(text));
    EXPECT_EQ(text, s.macAddress);
    EXPECT_TRUE(d->getFsblHash(v));
    EXPECT_EQ(v, s.fsblHash);
    EXPECT_TRUE(d->getUixHash(v));
    EXPECT_EQ(v, s.uixHash);
    EXPECT_TRUE(d->getUixLanguageHash(v));
    EXPECT_EQ(v, s.languageHash);
}

} // namespace

TEST(StreamingSwitcher, AnswersMatchTheDeviceState)
{
    ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher);
    ISwitcher* sw = rig.object;
    const auto s = rig.state();
    expectIdentityMatches(rig.object, s);
    std::string text;
    EXPECT_TRUE(sw->getCurrentLanguage(text));
    EXPECT_EQ(text, s.languages[0]);
    uint8_t id = 0;
    EXPECT_TRUE(sw->getCPUFirmwareFileSystemCompatibilityID(id));
    EXPECT_EQ(id, s.fileSystemId);
    EXPECT_TRUE(sw->getStaticIpAddress(text));
    EXPECT_EQ(text, "192.168.10.10");
    EXPECT_TRUE(sw->getStaticSubnetMask(text));
    EXPECT_EQ(text, "255.255.255.0");
    EXPECT_TRUE(sw->getStaticGateway(text));
    EXPECT_EQ(text, "192.168.10.1");
    char name[kFriendlyNameBufferSize];
    EXPECT_TRUE(sw->getFriendlyName(name));
    EXPECT_STREQ(name, s.friendlyName.c_str());
    // Eight from the shared identity checks, then language, file system id, address, mask, gateway
    // and name: 8 + 6 = 14.
    rig.expectBalanced(14);

    // Answered without a request.
    uint8_t cpu = 9;
    EXPECT_TRUE(sw->getCPUFirmwareVersion(cpu));
    EXPECT_EQ(cpu, 0);
    // Starts on the other mode, as cpu above starts at 9, so that a getter which returned true
    // without writing would be noticed.
    NetworkMode mode = kNetworkModeDhcp;
    EXPECT_TRUE(sw->getNetworkMode(mode));
    EXPECT_EQ(mode, kNetworkModeStatic);
    EXPECT_TRUE(sw->isFriendlyNameEnabled());
    EXPECT_TRUE(sw->networkSettingsSaved());
    rig.expectBalanced(14);
}

TEST(StreamingSwitcher, SettersWriteTheDeviceAndRefuseBadAddresses)
{
    ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher);
    ISwitcher* sw = rig.object;
    EXPECT_TRUE(sw->startNetworkSettingsUpdate());
    EXPECT_TRUE(sw->setStaticIpAddress("10.0.0.5"));
    EXPECT_TRUE(sw->setStaticSubnetMask("255.0.0.0"));
    EXPECT_TRUE(sw->setStaticGateway("10.0.0.1"));
    EXPECT_TRUE(sw->endNetworkSettingsUpdate());
    EXPECT_TRUE(sw->setFriendlyName("Truck 4"));
    // The count is taken after the valid setters. One address has a part above 255 and the other
    // only three parts, and both must be turned down before a request is made.
    const size_t requests = rig.state().requests.size();
    EXPECT_FALSE(sw->setStaticIpAddress("10.0.0.256"));
    EXPECT_FALSE(sw->setStaticGateway("10.0.0"));
    EXPECT_EQ(rig.state().requests.size(), requests);
    const auto s = rig.state();
    EXPECT_EQ(s.ipAddress, 0x0A000005u);
    EXPECT_EQ(s.netmask, 0xFF000000u);
    EXPECT_EQ(s.gateway, 0x0A000001u);
    EXPECT_EQ(s.networkUpdatesStarted, 1);
    EXPECT_EQ(s.networkUpdatesEnded, 1);
    EXPECT_EQ(s.friendlyName, "Truck 4");
    // Start, three addresses, end and name make six; the two refused addresses opened nothing.
    rig.expectBalanced(6);
}

TEST(StreamingSwitcher, FailedRequestsAnswerTheirFallbacks)
{
    struct Case {
        const char* name;
        sim::SimDeviceAccessState::Fault fault;
        bool refuse;
    };
    // Three ways for a request to fail once the service is open, and one where it cannot be opened
    // at all. That last case needs no fault entry, because its flag sets refuseOpen below.
    for (const Case& c : {Case{"status", {-1, 4, false, false, false}, false},
                          Case{"short", {-1, 0, false, true, false}, false},
                          Case{"silent", {-1, 0, true, false, false}, false}, Case{"refused", {}, true}}) {
        ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher);
        rig.edit([&](sim::SimDeviceAccessState& s) {
            if (!c.refuse)
                s.faults = {c.fault};
            s.refuseOpen = c.refuse;
        });
        ISwitcher* sw = rig.object;
        std::string text = "keep";
        EXPECT_FALSE(sw->getStaticGateway(text)) << c.name;
        // Gateway and mask overwrite the caller's text with zeros on failure, whereas the version
        // string further down leaves it alone. Callers have to go by the return value.
        EXPECT_EQ(text, "0.0.0.0") << c.name;
        text = "keep";
        EXPECT_FALSE(sw->getStaticSubnetMask(text)) << c.name;
        EXPECT_EQ(text, "0.0.0.0") << c.name;
        text = "keep";
        EXPECT_FALSE(sw->getCPUFirmwareVersionStr(text)) << c.name;
        EXPECT_EQ(text, "keep") << c.name;
        EXPECT_FALSE(sw->getMACAddress(text)) << c.name;
        EXPECT_EQ(text, "keep") << c.name; // only an empty or all-zero text is replaced
        // With an empty text the same failure now fills in the default address, but the result is
        // still false.
        text.clear();
        EXPECT_FALSE(sw->getMACAddress(text)) << c.name;
        EXPECT_EQ(text, "021c00000000") << c.name;
        char name[kFriendlyNameBufferSize] = "unchanged";
        EXPECT_FALSE(sw->getFriendlyName(name)) << c.name;
        EXPECT_STREQ(name, "unchanged") << c.name;
        if (c.name != std::string("short")) // nothing to shorten in an empty reply
            EXPECT_FALSE(sw->setFriendlyName("x")) << c.name;
        if (c.name != std::string("silent"))
            EXPECT_FALSE(sw->isDeviceReady()) << c.name;
        // A failed request must close what it opened, otherwise its handle would still be listed
        // here.
        EXPECT_TRUE(rig.state().openHandles.empty()) << c.name;
    }
}

TEST(StreamingSwitcher, EmptyOrZeroMacBecomesTheDefault)
{
    // Here the request itself succeeds and only the content is unusable. The caller gets the
    // default address together with false, just as after a failed request.
    for (const char* reply : {"", "000000000000"}) {
        ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher);
        rig.edit([&](sim::SimDeviceAccessState& s) { s.macAddress = reply; });
        std::string text;
        EXPECT_FALSE(rig.object->getMACAddress(text));
        EXPECT_EQ(text, "021c00000000");
    }
}

TEST(StreamingSwitcher, LongNamesAreCutToTheBuffer)
{
    ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher);
    // 63 characters must come back whole, so together with the terminator the buffer needs at
    // least 64 bytes.
    const std::string name(63, 'q');
    rig.edit([&](sim::SimDeviceAccessState& s) { s.friendlyName = name; });
    char buffer[kFriendlyNameBufferSize];
    // The buffer is filled with a visible character so that a missing terminator is not hidden by
    // a zero byte that happened to be there.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(rig.object->getFriendlyName(buffer));
    EXPECT_EQ(std::string(buffer), name);
}

TEST(StreamingSwitcher, WithoutAStreamingDeviceNothingIsAsked)
{
    // False selects the plain device object, over which no request can be made.
    ObjectRig<SwitcherStreamingXmega> rig(Kind::Switcher, false);
    std::string text = "keep";
    // The mask keeps the caller's text here, although a failed request sets it to zeros. The
    // gateway is set to zeros in both situations.
    EXPECT_FALSE(rig.object->getStaticSubnetMask(text));
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(rig.object->getStaticGateway(text));
    EXPECT_EQ(text, "0.0.0.0");
    EXPECT_FALSE(rig.object->isDeviceReady());
    EXPECT_TRUE(rig.state().opened.empty());
}

TEST(XmegaPanel, AnswersMatchTheDeviceState)
{
    ObjectRig<PanelXmega> rig(Kind::Panel);
    IPanel* panel = rig.object;
    const auto s = rig.state();
    expectIdentityMatches(rig.object, s);
    uint32_t v = 0;
    EXPECT_TRUE(rig.object->getPowerDeliveryFirmwareVersion(v));
    EXPECT_EQ(v, s.powerDeliveryVersion);
    EXPECT_TRUE(rig.object->getUixFontsHash(v));
    EXPECT_EQ(v, s.fontsHash);
    std::string text;
    uint32_t count = 0;
    EXPECT_TRUE(panel->getUixLanguageCount(count));
    EXPECT_EQ(count, s.languages.size());
    EXPECT_TRUE(panel->getUixLanguageCode(2, text));
    EXPECT_EQ(text, s.languages[2]);
    // The index is sent to the device, and the language read next must be entry 1 of the list. The
    // copy taken at the start still serves, as choosing a language does not alter the list.
    EXPECT_TRUE(panel->setUixLanguageIndex(1));
    EXPECT_TRUE(panel->getCurrentLanguage(text));
    EXPECT_EQ(text, s.languages[1]);
    EXPECT_TRUE(panel->setFriendlyName("Desk"));
    char name[kFriendlyNameBufferSize];
    EXPECT_TRUE(panel->getFriendlyName(name));
    EXPECT_STREQ(name, "Desk");
    // Eight shared checks plus eight more: two versions or hashes, language count, code, choice
    // and current language, and the name written and read. That makes 16, and the model name and
    // CPU version below add none.
    rig.expectBalanced(16);
    uint8_t cpu = 7;
    EXPECT_TRUE(panel->getCPUFirmwareVersion(cpu));
    EXPECT_EQ(cpu, 0);
    std::string model;
    EXPECT_TRUE(panel->getDeviceName(model));
    EXPECT_EQ(model, "Corvane IXOR Live Panel");
    rig.expectBalanced(16);
}

TEST(XmegaPanel, FailuresLeaveTheCallersValues)
{
    ObjectRig<PanelXmega> rig(Kind::Panel);
    // One fault entry covers every request of this test; it is set once and never renewed.
    rig.edit([](sim::SimDeviceAccessState& s) { s.faults = {{-1, 7, false, false, false}}; });
    std::string code = "keep";
    EXPECT_FALSE(rig.object->getUixLanguageCode(0, code));
    EXPECT_EQ(code, "keep");
    uint32_t count = 5;
    EXPECT_FALSE(rig.object->getUixLanguageCount(count));
    EXPECT_FALSE(rig.object->setUixLanguageIndex(1));
    std::string mac;
    EXPECT_FALSE(rig.object->getMACAddress(mac));
    // The text was empty, so the default address replaces it even though the call fails. The
    // language code above had content and kept it.
    EXPECT_EQ(mac, "021c00000000");
    EXPECT_TRUE(rig.state().openHandles.empty());
}

namespace {
struct SwitcherDelegate : ISwitcherNotificationDelegate {
    void switcherAdded(ISwitcher* s) override { added.push_back(s); }
    void switcherRemoved(ISwitcher* s) override { removed.push_back(s); }
    void switcherRequiresUpdate(ISwitcher*) override {}
    // Pointers without ownership: the tests call through an announced object while its device is
    // attached, and after the removal merely compare addresses.
    std::vector<ISwitcher*> added, removed;
};
struct PanelDelegate : IPanelNotificationDelegate {
    void panelAdded(IPanel* p) override { added.push_back(p); }
    void panelRemoved(IPanel* p) override { removed.push_back(p); }
    std::vector<IPanel*> added, removed;
};
} // namespace

TEST(RpcNotifiers, StreamingSwitchersAreAnnouncedOnceAndRemovedOnce)
{
    LegacyApp();
    sim::SimControlBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    LegacyUSBTestClock clock;
    SwitcherDelegate delegate;
    auto service = std::make_shared<sim::SimDeviceAccessService>();
    {
        SwitcherStreamingXmegaUSBNotifier* notifier = SwitcherStreamingXmegaUSBNotifier::getInstance();
        ASSERT_NE(notifier, nullptr);
        // The entry point returns the instance that already exists, so a single release at the end
        // is enough.
        EXPECT_EQ(getSwitcherStreamingXmegaUSBNotifier(), notifier);
        ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
        EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));
        auto* device = sim::SimStreamingXmegaDevice::Create(streamingState(Vyn::LegacyProducts::kStreamingSwitchers[0]));
        // The service is connected before the device is attached, so it can answer as soon as the
        // notifier finds the controller.
        ServeDeviceAccess(device, service);
        bus.attach(device);
        ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
        ASSERT_NE(dynamic_cast<SwitcherStreamingXmega*>(delegate.added[0]), nullptr);
        std::string name;
        // A request through the announced object goes all the way to the simulated service, which
        // shows that its handle leads to the attached controller.
        EXPECT_TRUE(delegate.added[0]->getMACAddress(name));
        EXPECT_EQ(name, service->state().macAddress);
        bus.detach(device);
        // Gives back the test's own reference from Create. The pointer is not used after this.
        device->Release();
        ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
        // Pumps up to the limit without a condition to meet, so that a repeated announcement or
        // removal would show in the counts below.
        PumpUntil([] { return false; }, 30);
        EXPECT_EQ(delegate.added.size(), 1u);
        EXPECT_EQ(delegate.removed.size(), 1u);
        EXPECT_EQ(notifier->deviceCount(), 0u);
        notifier->release();
    }
    PumpUntil([] { return false; }, 20);
    Vyn::SetUSBDeviceSource(nullptr);
}

TEST(RpcNotifiers, XmegaPanelEntryPointCreatesOnce)
{
    LegacyApp();
    sim::SimControlBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    LegacyUSBTestClock clock;
    PanelDelegate delegate;
    // The state must say Panel before the service is built from it, and the lambda allows that
    // within the one expression.
    auto service = std::make_shared<sim::SimDeviceAccessService>(
        [] {
            sim::SimDeviceAccessState s;
            s.kind = Kind::Panel;
            return s;
        }());
    {
        PanelXmegaUSBNotifier* notifier = getPanelXmegaUSBNotifier();
        ASSERT_NE(notifier, nullptr);
        // Unlike the streaming switchers' entry point, this one answers null while an instance
        // exists, so the caller has to keep the first pointer.
        EXPECT_EQ(getPanelXmegaUSBNotifier(), nullptr);
        ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
        EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));
        auto* device = sim::SimStreamingXmegaDevice::Create(streamingState(Vyn::LegacyProducts::kXmegaPanels[0]));
        ServeDeviceAccess(device, service);
        bus.attach(device);
        ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
        ASSERT_NE(dynamic_cast<PanelXmega*>(delegate.added[0]), nullptr);
        // Readiness is asked through the announced panel, so the answer has to come from the
        // service and not just from the arrival.
        EXPECT_TRUE(delegate.added[0]->isDeviceReady());
        bus.detach(device);
        device->Release();
        ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
        notifier->release();
    }
    // Releasing the first instance clears the way for another, which is released in turn so that
    // later tests start without one.
    PanelXmegaUSBNotifier* again = getPanelXmegaUSBNotifier();
    ASSERT_NE(again, nullptr);
    again->release();
    PumpUntil([] { return false; }, 20);
    // Done before the function returns, because the bus is a local object and must not stay
    // installed after its end.
    Vyn::SetUSBDeviceSource(nullptr);
}
