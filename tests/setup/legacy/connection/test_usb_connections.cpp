// The USB device models and their connections against device doubles that answer from plain
// fields: readiness, bricked and rebooting states, what a connection reads and writes, and how
// refused writes and time-outs end a save.
#include "IxorUSBConnection.h"
#include "USBIxor.h"
#include "VynLegacyProducts.h"

#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Vyn::IxorUSBImpl;
using testsupport::settle;
using testsupport::waitUntil;
namespace LP = Vyn::LegacyProducts;

namespace {

// Provides the application object that Qt timers and the event loop need, once per process, or
// takes one that already exists. It is not deleted, so it outlives the tests. argc and argv are
// static because QCoreApplication keeps referring to them for its whole life.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_legacy_usbconnections";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// The device answers every kind shares.
template <typename Interface>
struct FakeDevice : Interface {
    // The answers come from plain fields that a test may change while a connection is running; the
    // next poll then sees the new value.
    bool isDeviceReady() override { return ready; }
    bool hasUix() override { return uix; }
    bool getMACAddress(std::string& t) override
    {
        t = mac;
        return true;
    }
    // An empty language stands for a device that cannot tell its language: the read fails.
    bool getCurrentLanguage(std::string& c) override
    {
        c = language;
        return !language.empty();
    }
    bool firmwareIsCurrent() override { return true; }
    bool getProductId(uint16_t& id) override
    {
        id = productId;
        return true;
    }
    bool prepareForProgram(bool&) override { return true; }
    bool getCPUFirmwareVersion(uint8_t& v) override
    {
        v = 0x21;
        return true;
    }
    bool getCPUFirmwareChecksum(uint32_t& c) override
    {
        c = 0xABCD;
        return true;
    }
    bool program(Vyn::Vovuvazar::ProgramType, uint8_t, uint32_t, const uint8_t*, uint32_t, ProgressFunction,
                 void*) override
    {
        return false;
    }
    bool readRegister8(uint16_t, uint8_t&, uint8_t) override { return false; }
    bool writeRegister8(uint16_t, uint8_t, uint8_t*) override { return false; }
    // These two just count. Nothing is deleted at 0, as the fakes live on the test's stack; the
    // count lets a test check that the model gives its reference back.
    int32_t addRef() override { return ++refs; }
    int32_t release() override { return --refs; }
    bool getDeviceName(std::string& n) override
    {
        n = deviceName;
        return true;
    }
    bool setFriendlyName(const char* n) override
    {
        // Logged ahead of the refusal, so a refused attempt shows up in writes while friendly
        // keeps its old value.
        writes.push_back(std::string("name ") + n);
        if (refuse)
            return false;
        friendly = n;
        return true;
    }
    bool getFriendlyName(char* buffer) override
    {
        if (!friendlyReadable)
            return false;
        // The caller has to provide kFriendlyNameBufferSize bytes. A short name is padded with
        // zeros, and the last byte stays as the caller set it.
        std::strncpy(buffer, friendly.c_str(), kFriendlyNameBufferSize - 1);
        return true;
    }

    uint16_t productId = 0;
    bool ready = false, uix = false, refuse = false, friendlyReadable = true;
    std::string mac = "0a0b0c0d0e0f", language, deviceName = "Unit", friendly;
    int refs = 0;
    // Logged setter calls in the order they came; tests compare the whole list to check the order
    // as well as the content.
    std::vector<std::string> writes;
};

struct FakeTally : FakeDevice<IGPITally> {
    bool isDevicePowered() override { return powered; }
    bool getAVR32FirmwareChecksum(uint32_t& c) override
    {
        c = 0x1234;
        return true;
    }
    bool getAVR32FirmwareVersion(uint8_t& v) override
    {
        v = 3;
        return true;
    }
    bool getNetworkMode(NetworkMode& m) override
    {
        m = mode;
        return true;
    }
    // The mode is stored even when the answer is a refusal, unlike the text values in set.
    bool setNetworkMode(NetworkMode m) override
    {
        writes.push_back("mode " + std::to_string(m));
        mode = m;
        return !refuse;
    }
    bool get(const char* key, std::string& t)
    {
        // operator[] makes an empty entry for a missing key, so a misspelt key reads as empty text
        // and still succeeds.
        t = values[key];
        return true;
    }
    // Shares its keys with get, so an accepted write is what the connection reads back. A refused
    // one is logged and leaves the old value.
    bool set(const char* key, const std::string& t)
    {
        writes.push_back(std::string(key) + " " + t);
        if (refuse)
            return false;
        values[key] = t;
        return true;
    }
    bool getCurrentIpAddress(std::string& t) override { return get("current", t); }
    bool getCurrentSubnetMask(std::string& t) override { return get("currentMask", t); }
    bool getCurrentGateway(std::string& t) override { return get("currentGateway", t); }
    bool getStaticIpAddress(std::string& t) override { return get("static", t); }
    bool setStaticIpAddress(std::string t) override { return set("static", t); }
    bool getStaticSubnetMask(std::string& t) override { return get("staticMask", t); }
    bool setStaticSubnetMask(std::string t) override { return set("staticMask", t); }
    bool getStaticGateway(std::string& t) override { return get("staticGateway", t); }
    bool setStaticGateway(std::string t) override { return set("staticGateway", t); }
    bool getSwitcherIpAddress(std::string& t) override { return get("switcher", t); }
    bool setSwitcherIpAddress(std::string t) override { return set("switcher", t); }
    bool getSwitcherClientConnection(bool& c) override
    {
        c = clientConnection;
        return true;
    }
    bool setSwitcherClientConnection(bool c) override
    {
        clientConnection = c;
        return true;
    }
    // Has its own flag, apart from refuse, so a test can let the writes pass and fail the reset
    // that follows.
    bool resetNetwork() override
    {
        writes.push_back("reset");
        return resetOk;
    }
    bool getTallySource(uint8_t i, uint8_t& s) override
    {
        s = tally[i];
        return true;
    }
    bool setTallySource(uint8_t i, uint8_t s) override
    {
        writes.push_back("tally " + std::to_string(i) + "=" + std::to_string(s));
        tally[i] = s;
        return !refuse;
    }

    bool powered = true, clientConnection = false, resetOk = true;
    NetworkMode mode = kNetworkModeStatic;
    std::map<std::string, std::string> values = {{"current", "10.0.0.5"},      {"currentMask", "255.0.0.0"},
                                                 {"currentGateway", "10.0.0.1"}, {"static", "192.168.1.9"},
                                                 {"staticMask", "255.255.255.0"}, {"staticGateway", "192.168.1.1"},
                                                 {"switcher", "192.168.1.2"}};
    // Eight sources in a row from 16 on; the connection reports the first one as its tally source.
    uint8_t tally[8] = {16, 17, 18, 19, 20, 21, 22, 23};
};

struct FakeSwitcher : FakeDevice<ISwitcher> {
    bool getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) override
    {
        id = compatibility;
        return compatibilityReadable;
    }
    bool getNetworkMode(NetworkMode& m) override
    {
        m = mode;
        return true;
    }
    bool setNetworkMode(NetworkMode m) override
    {
        writes.push_back("mode " + std::to_string(m));
        mode = m;
        return true;
    }
    bool getStaticIpAddress(std::string& t) override
    {
        t = address;
        return true;
    }
    // Of the switcher's setters, this one and the friendly name heed refuse; mode, mask and
    // gateway are accepted regardless. The address is stored even when the answer is a refusal.
    bool setStaticIpAddress(std::string t) override
    {
        writes.push_back("static " + t);
        address = t;
        return !refuse;
    }
    bool isFriendlyNameEnabled() override { return friendlyEnabled; }
    // Mask and gateway are fixed answers: writes to them are logged and not kept.
    bool getStaticSubnetMask(std::string& t) override
    {
        t = "255.255.0.0";
        return true;
    }
    bool setStaticSubnetMask(std::string t) override
    {
        writes.push_back("mask " + t);
        return true;
    }
    bool getStaticGateway(std::string& t) override
    {
        t = "172.16.0.1";
        return true;
    }
    bool setStaticGateway(std::string t) override
    {
        writes.push_back("gateway " + t);
        return true;
    }
    bool getCurrentIpAddress(std::string&) override { return false; }
    bool getCurrentSubnetMask(std::string&) override { return false; }
    bool getCurrentGateway(std::string&) override { return false; }
    // Start and end are logged so that a test can see the address writes lie between them.
    bool startNetworkSettingsUpdate() override
    {
        writes.push_back("start");
        return true;
    }
    bool endNetworkSettingsUpdate() override
    {
        writes.push_back("end");
        return true;
    }
    bool networkSettingsSaved() override { return saved; }

    uint8_t compatibility = 0;
    bool compatibilityReadable = true, friendlyEnabled = true, saved = false;
    NetworkMode mode = kNetworkModeStatic;
    std::string address = "172.16.0.9";
};

struct FakePanel : FakeDevice<IPanel> {
    bool setUixLanguageIndex(uint32_t i) override
    {
        writes.push_back("language " + std::to_string(i));
        return true;
    }
    bool getUixLanguageCount(uint32_t& n) override
    {
        n = static_cast<uint32_t>(codes.size());
        return true;
    }
    bool getUixLanguageCode(uint32_t i, std::string& c) override
    {
        c = codes.at(i);
        return true;
    }
    std::vector<std::string> codes = {"en-us", "es-es"};
};

// Short intervals keep the tests quick, but a time-out has to stay well above its check interval:
// 60 leaves room for about 6 ready checks and 150 for about 15 save checks.
IxorUSBConnection::Intervals fast()
{
    IxorUSBConnection::Intervals i;
    i.readyCheck = 10;
    i.readyTimeout = 60;
    i.addressRefresh = 20;
    i.saveCheck = 10;
    i.saveTimeout = 150;
    return i;
}

// Creates the model's connection with short intervals, launched.
template <typename Model>
std::unique_ptr<IxorUSBConnection> launch(Model& model)
{
    std::unique_ptr<IxorUSBConnection> c(model.createConnection());
    // Set before the launch, so that the first timers already use the short intervals. The caller
    // owns the connection; the tests declare it after the model, so it is destroyed first.
    c->setIntervals(fast());
    c->launchConnection();
    return c;
}

class USBModels : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

} // namespace

TEST_F(USBModels, ReadinessNamesAndReferencesFollowTheDevice)
{
    FakePanel panel;
    panel.productId = 0x6301;
    {
        // The inner scope ends the model's life before the last count is checked: the constructor
        // takes one reference and the destructor returns it.
        USBPanel model(&panel);
        EXPECT_EQ(panel.refs, 1);
        EXPECT_EQ(model.name(), "Connecting, please wait...");
        EXPECT_EQ(model.productId(), 0x6301);
        EXPECT_EQ(model.deviceVersion(), 256);
        // The device says it is not ready, so makeReady fails; once the field is set, the same
        // call succeeds.
        EXPECT_FALSE(model.makeReady());
        EXPECT_FALSE(model.isDeviceReady());
        panel.ready = true;
        QSignalSpy info(&model, &USBIxor::updateDeviceInfoSignal);
        // An empty friendly name keeps the model name.
        ASSERT_TRUE(model.makeReady());
        EXPECT_EQ(model.name(), "IXOR Live Panel");
        EXPECT_EQ(model.macAddress(), "0a0b0c0d0e0f");
        EXPECT_EQ(info.count(), 1);
        panel.friendly = "Bühne";
        model.updateDeviceInfo();
        EXPECT_EQ(model.name(), QString::fromUtf8("Bühne"));
        EXPECT_TRUE(model.matches(&panel));
        EXPECT_FALSE(model.matches(nullptr));
        EXPECT_NE(model.firmwareUpdater(), nullptr);
    }
    EXPECT_EQ(panel.refs, 0);
}

TEST_F(USBModels, BrickedAndRebootingStates)
{
    FakePanel panel;
    panel.productId = LP::kPanel1;
    USBPanel model(&panel);
    model.setRebootingInterval(30);
    // Bricked overrides the device's own answer: the fake still says not ready, but the model
    // counts as ready, under a generic name.
    model.declareBricked();
    EXPECT_EQ(model.name(), "Unknown Panel");
    EXPECT_TRUE(model.isDeviceReady());
    EXPECT_TRUE(model.isBricked());
    // Ends the bricked state and starts the rebooting one, in which the model is not ready and its
    // name comes from the product id again.
    model.setFirmwareUpdateCompleted();
    EXPECT_FALSE(model.isBricked());
    EXPECT_FALSE(model.isDeviceReady());
    EXPECT_TRUE(model.isRebooting());
    EXPECT_EQ(model.name(), "IXOR Broadcast Panel 1 M/E");
    // The rebooting state ends by itself after the interval of 30 set above, without another call
    // on the model.
    EXPECT_TRUE(waitUntil([&] { return !model.isRebooting(); }));
    model.initDeviceState();
    EXPECT_EQ(model.name(), "Connecting, please wait...");
}

TEST_F(USBModels, SwitcherIsPutOnStaticAddressingAndChecksItsFileSystem)
{
    FakeSwitcher sw;
    sw.productId = LP::kSwitcherA1;
    sw.ready = true;
    sw.mode = kNetworkModeDhcp;
    USBSwitcher model(&sw);
    ASSERT_TRUE(model.makeReady());
    // The switcher came up with DHCP; making it ready writes the static mode, 0, and then ends the
    // settings update.
    EXPECT_EQ(sw.writes, (std::vector<std::string>{"mode 0", "end"}));
    model.updateNetworkMode();
    EXPECT_EQ(sw.writes.size(), 2u);
    EXPECT_FALSE(model.isFileSystemCompatible()); // expects 1
    sw.compatibility = 1;
    EXPECT_TRUE(model.isFileSystemCompatible());
    // An id that cannot be read counts as incompatible, although the stored 1 would match.
    sw.compatibilityReadable = false;
    EXPECT_FALSE(model.isFileSystemCompatible());
    EXPECT_TRUE(model.canRebootDuringUsbUpdate());
}

TEST_F(USBModels, GpiTallyWithoutPowerAsksForIt)
{
    FakeTally tally;
    tally.productId = LP::kButtonPanel;
    tally.powered = false;
    tally.ready = true;
    USBGpiTally model(&tally);
    model.updatePowerStatus();
    EXPECT_FALSE(model.isPowered());
    // Ready and powered are separate: without power the model still becomes ready, but its name
    // asks for power.
    ASSERT_TRUE(model.makeReady());
    EXPECT_EQ(model.name(), "Please Connect Power");
    EXPECT_FALSE(model.isConfiguredForSwitchers());
    EXPECT_TRUE(model.configureForSwitchers());
    EXPECT_TRUE(model.isConfiguredForSwitchers());

    // Not powered: the connection never opens and fails again and again.
    auto c = launch(model);
    QSignalSpy failed(c.get(), &IxorConnection::failedToConnect);
    QSignalSpy opened(c.get(), &IxorConnection::connectionOpened);
    // Two failures show that the connection tries again after a failed attempt instead of giving
    // up.
    ASSERT_TRUE(waitUntil([&] { return failed.count() >= 2; }));
    EXPECT_EQ(opened.count(), 0);
    // No new launch is needed: a later attempt of the same connection finds the power on and
    // opens.
    tally.powered = true;
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_TRUE(c->isConnected());
}

TEST_F(USBModels, GpiTallyConnectionReadsAndWritesItsSettings)
{
    FakeTally tally;
    tally.productId = LP::kButtonPanel;
    tally.ready = true;
    tally.friendly = "Tally Süd";
    USBGpiTally model(&tally);
    auto c = launch(model);
    // connectionOpened comes from a later check and not from inside launchConnection, so a spy
    // attached after the launch still sees it.
    QSignalSpy opened(c.get(), &IxorConnection::connectionOpened);
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_TRUE(c->isUsbConnection());
    EXPECT_EQ(c->currentConnectionAdjustment(), IxorConnection::AdjustOverUsb);
    EXPECT_EQ(c->deviceName(), QString::fromUtf8("Tally Süd"));
    EXPECT_EQ(c->switcherIpAddress(), "192.168.1.2");
    EXPECT_EQ(c->tallySource(), 16);
    const IxorConnection::NetworkInfo info = c->networkInfo();
    EXPECT_FALSE(info.dhcp);
    EXPECT_EQ(info.currentAddress, "10.0.0.5");
    EXPECT_EQ(info.staticSubnetMask, "255.255.255.0");
    EXPECT_TRUE(c->canAdjustDhcp());
    EXPECT_EQ(c->deviceEasterEggInfo(), "** Unit Information: \n\t Product Id:\t\t0x6201\n\t AVR32 Version:\t0x03\n"
                                        "\t AVR32 Checksum:\t0x00001234\n");

    // The current address is followed while the card is open.
    QSignalSpy moved(c.get(), &IxorConnection::currentNetworkAddressChanged);
    // Nothing is called on the connection here: its address refresh notices the changed field and
    // sends the signal.
    tally.values["current"] = "10.0.0.77";
    ASSERT_TRUE(waitUntil([&] { return moved.count() == 1; }));
    EXPECT_EQ(c->networkInfo().currentAddress, "10.0.0.77");

    // Tally source 8 writes sources 8 to 15 to outputs 0 to 7.
    tally.writes.clear();
    ASSERT_TRUE(c->setTallySource(8));
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back("tally " + std::to_string(i) + "=" + std::to_string(8 + i));
    EXPECT_EQ(tally.writes, expected);

    QSignalSpy saved(c.get(), &IxorConnection::saveSettingsComplete);
    // Starts from a copy of the present settings, so the fields that are not touched keep their
    // values.
    IxorConnection::NetworkInfo change = c->networkInfo();
    change.staticAddress = "192.168.1.50";
    tally.writes.clear();
    ASSERT_TRUE(c->setNetworkInfo(change));
    ASSERT_TRUE(c->setSwitcherIpAddress("192.168.1.3"));
    ASSERT_TRUE(c->setDeviceName(QString::fromUtf8("Ünit")));
    // The setters have written their values by now. Saving finishes with the network reset, which
    // comes last so that it acts on all of them. The tally completes inside this call, hence no
    // wait before the check.
    c->saveSettings();
    ASSERT_EQ(saved.count(), 1);
    // The results used in these tests are 0 for done, 1 for done with a restart of the device, and
    // 2 for failed.
    EXPECT_EQ(saved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(tally.writes.back(), "reset");
    EXPECT_EQ(c->tallySource(), 8);
    EXPECT_EQ(c->switcherIpAddress(), "192.168.1.3");
    EXPECT_EQ(c->networkInfo().staticAddress, "192.168.1.50");
    // UTF-8 both ways: the name comes back as written.
    EXPECT_EQ(c->deviceName(), QString::fromUtf8("Ünit"));

    // DHCP only switches the mode.
    change.dhcp = true;
    tally.writes.clear();
    ASSERT_TRUE(c->setNetworkInfo(change));
    EXPECT_EQ(tally.writes, (std::vector<std::string>{"mode 1"}));
}

TEST_F(USBModels, RefusedWritesAreReportedAsFailure)
{
    FakeTally tally;
    tally.productId = LP::kButtonPanel;
    tally.ready = true;
    USBGpiTally model(&tally);
    auto c = launch(model);
    ASSERT_TRUE(waitUntil([&] { return c->isConnected(); }));
    QSignalSpy saved(c.get(), &IxorConnection::saveSettingsComplete);
    tally.refuse = true;
    EXPECT_FALSE(c->setNetworkInfo(c->networkInfo()));
    EXPECT_FALSE(c->setSwitcherIpAddress("1.2.3.4"));
    EXPECT_FALSE(c->setTallySource(0));
    EXPECT_FALSE(c->setDeviceName("x"));
    // Four refused setters but two signals: two of them also end the save with 2, the others just
    // return false.
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(0).at(0).toInt(), 2);
    EXPECT_EQ(saved.at(1).at(0).toInt(), 2);

    // A pending change whose reset fails ends the save with 2.
    tally.refuse = false;
    // The writes pass and the reset fails, so the error does not show before saveSettings.
    tally.resetOk = false;
    ASSERT_TRUE(c->setNetworkInfo(c->networkInfo()));
    c->saveSettings();
    ASSERT_EQ(saved.count(), 3);
    EXPECT_EQ(saved.at(2).at(0).toInt(), 2);
}

TEST_F(USBModels, SwitcherConnectionSavesThroughTheDevice)
{
    FakeSwitcher sw;
    sw.productId = 0x6321;
    sw.ready = true;
    sw.friendly = "Desk";
    sw.compatibility = 12;
    USBSwitcher model(&sw);
    auto c = launch(model);
    ASSERT_TRUE(waitUntil([&] { return c->isConnected(); }));
    EXPECT_EQ(c->deviceName(), "Desk");
    EXPECT_EQ(c->networkInfo().staticAddress, "172.16.0.9");
    EXPECT_EQ(c->networkInfo().staticGateway, "172.16.0.1");
    EXPECT_EQ(c->networkInfo().currentAddress, "0.0.0.0");
    EXPECT_NE(c->deviceEasterEggInfo().indexOf("\t CPU Filesystem compatibility ID:\t0xc\n"), -1);

    QSignalSpy saved(c.get(), &IxorConnection::saveSettingsComplete);
    IxorConnection::NetworkInfo change = c->networkInfo();
    change.staticAddress = "172.16.0.10";
    sw.writes.clear();
    ASSERT_TRUE(c->setNetworkInfo(change));
    // All three addresses go out between start and end, the unchanged mask and gateway included.
    EXPECT_EQ(sw.writes, (std::vector<std::string>{"start", "static 172.16.0.10", "mask 255.255.0.0",
                                                   "gateway 172.16.0.1", "end"}));
    // Unlike the tally, the switcher finishes later: saveSettings returns, and the connection
    // keeps asking the device whether the settings are saved. While the fake says no, no signal
    // comes; the 40 waited here is below the save time-out of 150.
    c->saveSettings();
    settle(40);
    EXPECT_EQ(saved.count(), 0);
    sw.saved = true;
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(saved.at(0).at(0).toInt(), 1); // the switcher restarts
    EXPECT_TRUE(static_cast<SwitcherUSBConnection*>(c.get())->needsRestartAfterNetworkChanges());

    // Nothing pending: 0. Never confirmed: 2 after the save time-out.
    c->saveSettings();
    // The restart result belonged to the earlier change. With no new change since then, the same
    // call now ends with 0.
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_EQ(saved.at(1).at(0).toInt(), 0);
    // The device is asked even without a pending change, so one that does not confirm lets the
    // save run into its time-out.
    sw.saved = false;
    c->saveSettings();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 3; }));
    EXPECT_EQ(saved.at(2).at(0).toInt(), 2);

    // A refused write ends with 2 at once.
    sw.refuse = true;
    EXPECT_FALSE(c->setNetworkInfo(change));
    // The signal is sent from inside setNetworkInfo, without a saveSettings call.
    ASSERT_EQ(saved.count(), 4);
    EXPECT_EQ(saved.at(3).at(0).toInt(), 2);
    // A refused name is reported as refused.
    EXPECT_FALSE(c->setDeviceName("Truck"));
    sw.refuse = false;
    EXPECT_TRUE(c->setDeviceName("Truck"));
}

TEST_F(USBModels, SwitcherWithItsFriendlyNameDisabledShowsItsDeviceName)
{
    FakeSwitcher sw;
    sw.productId = 0x6321;
    sw.ready = true;
    sw.friendly = "Desk";
    sw.friendlyEnabled = false;
    USBSwitcher model(&sw);
    auto c = launch(model);
    ASSERT_TRUE(waitUntil([&] { return c->isConnected(); }));
    // Both names can be read, "Desk" and "Unit"; the disabled flag decides for the device name.
    EXPECT_EQ(c->deviceName(), "Unit");
    EXPECT_FALSE(c->canUpdateDeviceName());
    EXPECT_FALSE(c->setDeviceName("New"));
    EXPECT_NE(c->deviceEasterEggInfo().indexOf("\t Friendly Name:\t\tdisabled\n"), -1);
}

TEST_F(USBModels, PanelConnectionListsAndSwitchesLanguages)
{
    FakePanel panel;
    panel.productId = 0x6301;
    panel.ready = true;
    panel.uix = true;
    // The device answers in upper case, and the connection reports "es-es", the spelling used in
    // its list.
    panel.language = "ES-ES";
    USBPanel model(&panel);
    auto c = launch(model);
    ASSERT_TRUE(waitUntil([&] { return c->isConnected(); }));
    EXPECT_EQ(c->languageList(), (QStringList{"en-us", "es-es"}));
    EXPECT_EQ(c->currentLanguage(), "es-es");
    // A language outside the list is refused before anything reaches the device.
    EXPECT_FALSE(c->setCurrentLanguage("fr-fr"));
    EXPECT_TRUE(panel.writes.empty());
    EXPECT_TRUE(c->setCurrentLanguage("en-us"));
    // The device takes a position in its list and not a code: "en-us" is at index 0.
    EXPECT_EQ(panel.writes, (std::vector<std::string>{"language 0"}));
    QSignalSpy saved(c.get(), &IxorConnection::saveSettingsComplete);
    c->saveSettings();
    // The panel save completes inside the call, so no wait is needed.
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toInt(), 0);
    // The panel fake has no network setters, so true here does not mean that something was
    // written.
    EXPECT_TRUE(c->setNetworkInfo(IxorConnection::NetworkInfo()));
    EXPECT_FALSE(c->canAdjustDhcp());
}
