// The visible legacy device from its network half: ids, names, device version from TXT values,
// matching, connections and the answers without a USB half.
#include "IxorBonjourConnection.h"
#include "IxorUSBConnection.h"
#include "USBIxor.h"
#include "VisibleIxor.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One application serves all cases and is never deleted, so widgets, icons or connections of a
// later case still find it.
QGuiApplication& app()
{
    // Static because Qt refers to argc and argv for as long as the application lives.
    static int argc = 1;
    static char name[] = "test_legacy_visibleixor";
    static char* argv[] = {name, nullptr};
    // Has to come before the constructor, which loads the platform plugin.
    if (!QGuiApplication::instance())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// An empty id leaves the "unique id" key out altogether, which gives a unit without an id. The
// service is the name shown to the user, while the "name" text decides the model and product id.
BonjourInfo record(const std::string& service, const std::string& id, const std::string& name = "IXOR Live Panel")
{
    BonjourInfo r;
    r.name = service;
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    if (!id.empty())
        r.text["unique id"] = id;
    r.text["name"] = name;
    return r;
}

class VisibleIxorTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

} // namespace

TEST_F(VisibleIxorTest, NetworkHalfGivesNameModelAndDefaultConnection)
{
    BonjourInfo r = record("Studio <b>A</b>", "abc123");
    // getCPUFirmwareVersionStr() is expected to return this text unchanged, and an empty string
    // once the network half is gone.
    r.text["release version"] = "0000050300010a";
    VisibleIxor device(r, nullptr);
    EXPECT_EQ(device.getUniqueId(), "abc123");
    EXPECT_EQ(device.productId(), 0x6301);
    EXPECT_EQ(device.modelName(), "IXOR Live Panel");
    EXPECT_EQ(device.category(), uint32_t(VisibleIxor::Panel));
    // Markup in a service name stays text.
    EXPECT_EQ(device.deviceName(), "Studio <b>A</b>");
    EXPECT_TRUE(device.hasNetwork());
    EXPECT_FALSE(device.hasUsb());
    EXPECT_EQ(device.getUsbDevice(), nullptr);
    EXPECT_EQ(device.getCPUFirmwareVersionStr(), "0000050300010a");
    EXPECT_FALSE(device.hasControlApp()); // a panel
    EXPECT_TRUE(device.isReady());
    EXPECT_FALSE(device.isBricked());
    EXPECT_FALSE(device.zynqUsbConnectedToXmega());
    EXPECT_EQ(device.createUSBConnection(), nullptr);
    // With no USB half, the default connection falls to the network. The caller owns the result.
    std::unique_ptr<IxorConnection> c(device.createDefaultConnection(false));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isUsbConnection());
    EXPECT_EQ(c->currentConnectionAdjustment(), int(IxorConnection::AdjustOverNetwork));
    EXPECT_EQ(c->deviceName(), "Studio <b>A</b>");

    // Attached after construction, so only the removal is counted.
    QSignalSpy info(&device, &VisibleIxor::updateDeviceInfoSignal);
    device.removeBonjourDevice();
    EXPECT_EQ(info.count(), 1);
    EXPECT_FALSE(device.hasNetwork());
    EXPECT_EQ(device.getCPUFirmwareVersionStr(), QString());
    // The first service name stays as the name.
    EXPECT_EQ(device.deviceName(), "Studio <b>A</b>");
    // The expected result is null; the unique_ptr frees the connection should one be returned
    // after all.
    EXPECT_EQ(std::unique_ptr<IxorConnection>(device.createDefaultConnection(false)), nullptr);
    EXPECT_TRUE(device.launcherConnectionIcon().isNull());
}

TEST_F(VisibleIxorTest, SwitcherOnTheNetworkHasTheControlApp)
{
    VisibleIxor device(record("Main", "s1", "IXOR Live"), nullptr);
    EXPECT_EQ(device.productId(), 0x6311);
    // The answer needs both a switcher model and a network or USB half: the panel above says no
    // while on the network, and this switcher says no once its half is removed.
    EXPECT_TRUE(device.hasControlApp());
    device.removeBonjourDevice();
    EXPECT_FALSE(device.hasControlApp());
}

// The text counts only as a plain decimal number that fits 16 bits. Otherwise the version stays at
// 256: "70000" exceeds 65535, and "0x10" is not read as hex.
TEST_F(VisibleIxorTest, DeviceVersionFromTxtKeepsStartingValueForBadText)
{
    struct Case {
        const char* text;
        bool present;
        uint16_t expected;
    };
    // The present flag separates a missing key from a key with empty text; both give 256.
    const Case cases[] = {
        {"", false, 256}, {"", true, 256}, {"abc", true, 256}, {"-1", true, 256}, {"70000", true, 256},
        {"0x10", true, 256}, {"512", true, 512}, {"3", true, 3},
    };
    for (const Case& c : cases) {
        BonjourInfo r = record("X", "id");
        if (c.present)
            r.text["device version"] = c.text;
        VisibleIxor device(r, nullptr);
        EXPECT_EQ(device.deviceVersion(), c.expected) << c.text;
    }
    // A version once read is not replaced by a later record.
    BonjourInfo first = record("X", "id");
    first.text["device version"] = "2";
    VisibleIxor device(first, nullptr);
    BonjourInfo later = first;
    later.text["device version"] = "9";
    device.addBonjourDevice(later);
    EXPECT_EQ(device.deviceVersion(), 2);
}

TEST_F(VisibleIxorTest, UpdatableAgainstTheSupportedDeviceVersion)
{
    unsigned short supported = 0;
    // The limit is taken from the table and not written out, so the case still holds when the
    // supported version is raised.
    ASSERT_TRUE(GetDeviceVersion(0x6311, &supported));
    BonjourInfo r = record("X", "id", "IXOR Live");
    r.text["device version"] = std::to_string(supported);
    EXPECT_TRUE(VisibleIxor(r, nullptr).isUpdatable());
    // The limit is inclusive: a unit at the supported version can be updated, one above it cannot.
    r.text["device version"] = std::to_string(supported + 1);
    EXPECT_FALSE(VisibleIxor(r, nullptr).isUpdatable());
}

// The unique id alone decides a match with a record: "B" with id "u1" matches, "A" with id "u2"
// does not. matchesInfoName() compares the service name instead.
TEST_F(VisibleIxorTest, MatchingByUniqueIdAndServiceName)
{
    VisibleIxor device(record("A", "u1"), nullptr);
    EXPECT_TRUE(device.matches(record("B", "u1")));
    EXPECT_FALSE(device.matches(record("A", "u2")));
    EXPECT_TRUE(device.matchesInfoName("A"));
    EXPECT_FALSE(device.matchesInfoName("B"));
    // The cast selects the USB overload; a null unit matches nothing.
    EXPECT_FALSE(device.matches(static_cast<USBIxor*>(nullptr)));

    // Two units without ids stay apart.
    VisibleIxor noId(record("C", ""), nullptr);
    EXPECT_TRUE(noId.getUniqueId().isEmpty());
    EXPECT_FALSE(noId.matches(record("D", "")));

    // A network half merged in from another device.
    VisibleIxor other(record("E", "u1", "IXOR Live"), nullptr);
    // The device gives up its own network half first, so the service name "E" can only have come
    // from the merge.
    device.removeBonjourDevice();
    device.mergeIxorDevice(&other);
    EXPECT_TRUE(device.hasNetwork());
    EXPECT_TRUE(device.matchesInfoName("E"));
}

TEST_F(VisibleIxorTest, UpdatedRecordChangesModelWithoutSignal)
{
    VisibleIxor device(record("A", "u1"), nullptr);
    QSignalSpy info(&device, &VisibleIxor::updateDeviceInfoSignal);
    device.updateBonjourInfo(record("A", "u1", "IXOR Live"));
    // The product id follows the new model name at once, from 0x6301 to 0x6311, although no signal
    // is sent.
    EXPECT_EQ(device.productId(), 0x6311);
    EXPECT_EQ(info.count(), 0);
    device.removeBonjourDevice();
    device.updateBonjourInfo(record("A", "u1", "IXOR Live Panel"));
    EXPECT_EQ(device.productId(), 0x6311); // ignored without a network half
}

TEST(IxorBonjourConnectionAddress, OnlyDottedQuadsAreAddresses)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"192.168.1.2", true}, {"127.0.0.1", true}, {"studio.local.", false},
                          {"a.b.c.d", false},   {"1.2.3", false},     {"256.1.1.1", false},
                          {"", false},          {"::1", false},       {"01.2.3.4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IxorBonjourConnection::isDottedQuad(c.text), c.ok) << c.text;
}

namespace {

// A USB unit double: the fields a visible device reads, no device behind it.
class FakeUsbUnit : public USBIxor {
public:
    // The base gets no device; the inherited fields are filled directly, and the unit counts as
    // ready from the start.
    FakeUsbUnit(const QString& mac, uint16_t product, const QString& name) : USBIxor(nullptr)
    {
        m_mac = mac;
        m_productId = product;
        m_name = name;
        m_ready = true;
    }
    // Counts the requests and returns null, so a test can tell that the USB way was chosen without
    // a real connection.
    IxorUSBConnection* createConnection() override
    {
        ++connections;
        return nullptr;
    }
    Vyn::IxorUSBImpl::IDevice* getUsbDevice() const override { return nullptr; }
    // Does nothing, so the name given to the constructor stays.
    void updateFriendlyName() override {}
    // Changes the field without a signal; a test that wants the visible device to notice has to
    // emit it.
    void setMac(const QString& mac) { m_mac = mac; }
    void setBricked(bool b) { m_bricked = b; }
    int connections = 0;
};

} // namespace

TEST_F(VisibleIxorTest, HalvesArriveAndLeaveInEitherOrder)
{
    for (bool usbFirst : {true, false}) {
        SCOPED_TRACE(usbFirst ? "USB first" : "network first");
        // The unit's MAC equals the record's unique id, which is what makes the two halves one
        // device. The unit is declared before the device and so outlives it.
        FakeUsbUnit unit("0a0b0c0d0e0f", 0x6311, "Desk <i>1</i>");
        const BonjourInfo net = record("Main", "0a0b0c0d0e0f", "IXOR Live");
        std::unique_ptr<VisibleIxor> device(usbFirst ? new VisibleIxor(&unit, nullptr) : new VisibleIxor(net, nullptr));
        QSignalSpy info(device.get(), &VisibleIxor::updateDeviceInfoSignal);
        // Both halves match although the device holds just one of them, since the id is the same.
        EXPECT_TRUE(device->matches(&unit));
        EXPECT_TRUE(device->matches(net));
        if (usbFirst)
            device->addBonjourDevice(net);
        else
            device->addUsbDevice(&unit);
        EXPECT_EQ(info.count(), 1);
        EXPECT_TRUE(device->hasUsb());
        EXPECT_TRUE(device->hasNetwork());
        EXPECT_EQ(device->getUsbDevice(), &unit);
        EXPECT_EQ(device->deviceName(), "Desk <i>1</i>"); // the USB name wins
        EXPECT_TRUE(device->hasControlApp());
        // USB is preferred for the default connection.
        device->createDefaultConnection(true);
        // The fake returns null, so the counter is the only sign that USB was asked.
        EXPECT_EQ(unit.connections, 1);
        unit.setBricked(true);
        // The state is read from the unit when asked, with no signal in between; it is false again
        // once the unit is removed.
        EXPECT_TRUE(device->isBricked());

        device->removeUsbDevice();
        EXPECT_EQ(info.count(), 2);
        EXPECT_EQ(device->getUsbDevice(), nullptr);
        EXPECT_FALSE(device->isBricked());
        // Without the USB name, the service name of the network half shows again.
        EXPECT_EQ(device->deviceName(), "Main");
        std::unique_ptr<IxorConnection> c(device->createDefaultConnection(false));
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->isUsbConnection());
        // Still 1: the second default connection was made without asking the removed unit.
        EXPECT_EQ(unit.connections, 1);
        device->removeBonjourDevice();
        EXPECT_FALSE(device->hasNetwork());
        EXPECT_FALSE(device->hasUsb());
    }
}

TEST_F(VisibleIxorTest, UsbIdLearnedLaterAndMergedHalves)
{
    FakeUsbUnit unit("", 0x6301, "Panel");
    VisibleIxor usbDevice(&unit, nullptr);
    EXPECT_TRUE(usbDevice.getUniqueId().isEmpty());
    EXPECT_FALSE(usbDevice.matches(&unit)); // an empty id matches nothing
    QSignalSpy info(&usbDevice, &VisibleIxor::updateDeviceInfoSignal);
    unit.setMac("aa");
    unit.updateDeviceInfo(); // no device: nothing happens
    // The visible device takes over the new MAC on this signal; setting the field alone does not
    // tell it.
    emit unit.updateDeviceInfoSignal(&unit);
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(usbDevice.getUniqueId(), "aa");
    // A signal from another unit is ignored.
    FakeUsbUnit stranger("bb", 0x6301, "Other");
    // The stranger carries "bb", so a device that listened to it would show the wrong id.
    emit stranger.updateDeviceInfoSignal(&stranger);
    EXPECT_EQ(usbDevice.getUniqueId(), "aa");

    VisibleIxor netDevice(record("Panel net", "aa"), nullptr);
    // The USB half moves into a device that has only a network half, and the name changes from
    // "Panel net" to "Panel" because the USB name wins.
    netDevice.mergeIxorDevice(&usbDevice);
    EXPECT_TRUE(netDevice.hasUsb());
    EXPECT_EQ(netDevice.getUsbDevice(), &unit);
    EXPECT_EQ(netDevice.deviceName(), "Panel");
    // A device with both halves gives nothing away.
    VisibleIxor empty(record("Z", "aa"), nullptr);
    // Emptied first, and with the same id "aa", so the refused merge comes from netDevice holding
    // both halves and not from differing ids or an occupied place.
    empty.removeBonjourDevice();
    empty.mergeIxorDevice(&netDevice);
    EXPECT_FALSE(empty.hasUsb());
    EXPECT_FALSE(empty.hasNetwork());
}
