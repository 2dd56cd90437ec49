// Visible devices and the family with fake potential devices: merging by unique id, priorities,
// hardware compatibility, connection icons, firmware answers, and the family's build text.
#include "DeviceFakes.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>

namespace {

// Two null pixmaps count as different here, so a path with no picture behind it fails the check
// instead of matching an icon that is null as well. QPixmap offers no comparison of contents,
// hence the way through QImage.
bool samePicture(const QPixmap& a, const QString& path)
{
    const QPixmap b = GetHighDpiPixmapIfRequired(path);
    return !a.isNull() && !b.isNull() && a.toImage() == b.toImage();
}

// gtest builds a new fixture for each test, so every test starts with a family that has two fake
// managers and no devices; nothing is carried over.
class Devices : public testing::Test {
protected:
    void SetUp() override
    {
        // The family has to exist before the managers, because their constructors take its
        // pointer.
        family = new KavoFamily(QStringLiteral("Test family"), {QStringLiteral("_ixor._tcp")}, &window);
        network = std::make_shared<FakeManager>(QStringLiteral("Ethernet"), family);
        usb = std::make_shared<FakeManager>(QStringLiteral("USB"), family);
        // The order of these two calls shows in the build text, where BuildInformationText expects
        // the Ethernet products before the USB ones.
        family->addConnectionManager(network);
        family->addConnectionManager(usb);
    }

    // The product id is left to the fake's default, which BuildInformationText expects to be
    // printed as 0x12ab. The id passed here decides which visible device an appearance joins.
    std::shared_ptr<FakePotential> make(std::shared_ptr<FakeManager> const& manager, const char* id, ConnectionType type)
    {
        return std::make_shared<FakePotential>(manager, QString::fromLatin1(id), type);
    }

    // Members are destroyed in reverse order of declaration, so the fixture lets go of its
    // managers before the window goes.
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<FakeManager> network;
    std::shared_ptr<FakeManager> usb;
};

} // namespace

// Follows one unit through network only, network and cable, network again, and nothing. The first
// step signals an arrival and the last a removal; the two between signal only a change of
// information.
TEST_F(Devices, OneUnitOnTheNetworkAndOnUsbIsOneVisibleDevice)
{
    // A spy records from its construction on, so all three are made before the first device is
    // added.
    QSignalSpy arrived(family, &Family::deviceArrived);
    QSignalSpy changed(family, &Family::deviceInfoChanged);
    QSignalSpy removed(family, &Family::deviceRemoved);
    auto net = make(network, "unit-1", ConnectionType::Ethernet);
    net->name = QStringLiteral("On the network");
    family->addPotentialDevice(net);
    ASSERT_EQ(arrived.count(), 1);
    ASSERT_EQ(family->devices().size(), 1u);
    // This copy of the shared pointer keeps the object alive after the family has dropped it, so
    // its address can still be compared with the one in the removal signal.
    auto visible = family->devices().front();
    EXPECT_EQ(visible->currentPotentialDevice(), net);
    EXPECT_EQ(visible->deviceName(), QStringLiteral("On the network"));
    EXPECT_EQ(visible->modelName(), QStringLiteral("IXOR Test Mini"));
    EXPECT_FALSE(visible->modelImage().isNull());
    EXPECT_TRUE(samePicture(visible->launcherConnectionIcon(), QStringLiteral(":/Launcher_Connection_Network")));
    EXPECT_TRUE(samePicture(visible->cardConnectionIcon(), QStringLiteral(":/Card_Connection_Network")));
    EXPECT_EQ(net->discoveryTasks, 1);

    auto cable = make(usb, "unit-1", ConnectionType::USB);
    cable->name = QStringLiteral("On USB");
    // The id is again "unit-1", so this appearance joins the existing device. USB ranks above
    // Ethernet and becomes current at once, which is why the device name now comes from the cable.
    family->addPotentialDevice(cable);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(family->devices().size(), 1u);
    EXPECT_EQ(visible->currentPotentialDevice(), cable);
    EXPECT_TRUE(visible->isUsbDevice());
    EXPECT_EQ(visible->deviceName(), QStringLiteral("On USB"));
    // In the mode the device starts with, the icon stands for all appearances together, so it
    // shows both connections although only the cable is current.
    EXPECT_TRUE(samePicture(visible->launcherConnectionIcon(), QStringLiteral(":/Launcher_Connection_Both")));
    EXPECT_TRUE(samePicture(visible->cardConnectionIcon(), QStringLiteral(":/Card_Connection_Both")));

    visible->setConnectionIconMode(KavoVisibleDevice::CurrentConnection);
    EXPECT_TRUE(samePicture(visible->launcherConnectionIcon(), QStringLiteral(":/Launcher_Connection_USB")));
    EXPECT_TRUE(samePicture(visible->cardConnectionIcon(), QStringLiteral(":/Card_Connection_USB")));
    // For a value that is none of the modes the icon is a null pixmap; it does not fall back to
    // the icon of another mode.
    visible->setConnectionIconMode(static_cast<KavoVisibleDevice::ConnectionIconMode>(7));
    EXPECT_TRUE(visible->launcherConnectionIcon().isNull());
    visible->setConnectionIconMode(KavoVisibleDevice::AllConnections);

    // Forgets the change signalled when the cable arrived, so the next count covers its removal
    // alone.
    changed.clear();
    family->removePotentialDevice(cable); // the cable is pulled
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    // Losing the current appearance makes the device choose again among those left; the network
    // one is still there, so the visible device lives on.
    EXPECT_EQ(visible->currentPotentialDevice(), net);
    EXPECT_FALSE(visible->isUsbDevice());

    family->removePotentialDevice(net);
    // The last appearance takes the visible device with it. The assertion also protects the access
    // to the first recorded signal below.
    ASSERT_EQ(removed.count(), 1);
    // The signal carries a VisibleDevice pointer, so the test's pointer is cast to that base type
    // before the two are compared.
    EXPECT_EQ(removed.at(0).at(0).value<VisibleDevice*>(), static_cast<VisibleDevice*>(visible.get()));
    EXPECT_TRUE(family->devices().empty());
    family->removePotentialDevice(net); // unknown by now: nothing
    EXPECT_EQ(removed.count(), 1);
}

// Merging goes by the unique id alone: two units on the same manager stay apart. The second half
// fixes the tie rule, under which a newcomer must rank higher than the current appearance to
// replace it.
TEST_F(Devices, AnotherUnitIsAnotherDeviceAndEqualPrioritiesKeepTheFirst)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    auto a = make(network, "unit-a", ConnectionType::Ethernet);
    auto b = make(network, "unit-b", ConnectionType::Ethernet);
    family->addPotentialDevice(a);
    family->addPotentialDevice(b);
    EXPECT_EQ(arrived.count(), 2);

    auto a2 = make(network, "unit-a", ConnectionType::Ethernet);
    auto a3 = make(network, "unit-a", ConnectionType::Ethernet);
    auto cable = make(usb, "unit-a", ConnectionType::USB);
    // From here on appearances go straight to the visible device, past the family, so only its own
    // choice is under test.
    auto visible = family->lookupDevice(a.get());
    visible->addPotentialDevice(a2);
    EXPECT_EQ(visible->currentPotentialDevice(), a); // not strictly better
    visible->addPotentialDevice(cable);
    visible->addPotentialDevice(a3);
    EXPECT_EQ(visible->currentPotentialDevice(), cable);
    visible->removePotentialDevice(a2); // not current: stays
    EXPECT_EQ(visible->currentPotentialDevice(), cable);
    // This leaves a and a3, both on Ethernet; the earlier one wins, so the order of adding has to
    // be kept.
    visible->removePotentialDevice(cable);
    EXPECT_EQ(visible->currentPotentialDevice(), a); // first of the equals
}

// Only the high bytes are compared: 0x0201 against a maximum of 0x0200 is 2 against 2 and fits,
// while 0x0300 is 3 against 2 and does not. Without model info the maximum is 0, so 0x00ff still
// fits and 0x0100 does not.
TEST_F(Devices, HardwareCompatibilityGoesByTheRevisionsHighByte)
{
    struct Case {
        uint16_t productId;
        uint16_t hardware;
        bool compatible;
    } cases[] = {
        {0x12ab, 0x0201, true},  // maximum 0x0200: the low byte is ignored
        {0x12ab, 0x0200, true},
        {0x12ab, 0x0300, false},
        {0x7777, 0x00ff, true},  // no model info: maximum 0
        {0x7777, 0x0100, false},
    };
    for (const auto& c : cases) {
        auto device = std::make_shared<FakePotential>(network, QStringLiteral("hw"), ConnectionType::Ethernet, c.productId);
        device->hardware = c.hardware;
        // Built directly and not through the family, so the id "hw" shared by all rows merges
        // nothing.
        KavoVisibleDevice visible(family, device);
        EXPECT_EQ(visible.isCompatibleHardware(), c.compatible) << std::hex << c.productId << " " << c.hardware;
        if (c.productId == 0x7777) {
            EXPECT_EQ(visible.availableFirmwareString(), QStringLiteral("0.0"));
            EXPECT_EQ(visible.maximumHardwareRevision(), 0);
            EXPECT_FALSE(visible.firmwareUpdateAvailable()); // nothing to offer without model info
        }
    }
}

TEST_F(Devices, FirmwareAnswersComeFromTheCurrentAppearanceAndItsModel)
{
    auto device = make(network, "fw", ConnectionType::Ethernet);
    KavoVisibleDevice visible(family, device);
    EXPECT_EQ(visible.availableFirmwareString(), QStringLiteral("2.1"));
    EXPECT_EQ(visible.availableBuildIdentifier(), QStringLiteral("abc123")); // kept lower case
    // The fake starts with the build the model offers, so there is nothing to update.
    EXPECT_FALSE(visible.firmwareUpdateAvailable());
    // The current and the available version both read 2.1 in this test; the differing build
    // identifier alone makes the update available.
    device->build = QStringLiteral("abc122");
    EXPECT_TRUE(visible.firmwareUpdateAvailable());
    // The high byte 3 is above the model's 2, which withdraws the offer although the builds still
    // differ.
    device->hardware = 0x0300;
    EXPECT_FALSE(visible.firmwareUpdateAvailable()); // not for hardware the firmware does not suit
    EXPECT_EQ(visible.currentFirmwareString(), QStringLiteral("2.1"));
    // A visible device may be left without an appearance. Its answers then fall back to "0.0",
    // false and an empty pointer, so callers need no check of their own.
    visible.removePotentialDevice(device);
    EXPECT_EQ(visible.currentFirmwareString(), QStringLiteral("0.0"));
    EXPECT_FALSE(visible.isCompatibleHardware());
    EXPECT_FALSE(visible.createConnectedDevice());
    // samePicture relies on this: a missing picture comes back null.
    EXPECT_TRUE(GetHighDpiPixmapIfRequired(QStringLiteral("/no/such/picture.png")).isNull());
}

TEST_F(Devices, APotentialDeviceWithoutItsManagerMakesNothing)
{
    auto gone = std::make_shared<FakeManager>(QStringLiteral("Ethernet"), family);
    gone->connect = [](KavoVisibleDevice*, PotentialDevice*) { return std::shared_ptr<ConnectedDevice>(); };
    auto device = std::make_shared<FakePotential>(gone, QStringLiteral("orphan"), ConnectionType::Ethernet);
    // The manager was not added to the family, so this drops the last reference. The device must
    // not keep its manager alive, and has to cope with finding it gone.
    gone.reset();
    EXPECT_FALSE(device->getModelInfo());
    EXPECT_FALSE(device->createConnectedDevice(nullptr));
    EXPECT_FALSE(device->createFirmwareUpdater(nullptr));
    EXPECT_EQ(device->createApplet(nullptr), nullptr);
    // Matching firmware needs no manager, as it compares the text with the device's own build. An
    // empty build matches only an empty text.
    EXPECT_TRUE(device->deviceFirmwareMatches(QStringLiteral("abc123")));
    device->build.clear();
    EXPECT_TRUE(device->deviceFirmwareMatches(QString()));
    EXPECT_FALSE(device->deviceFirmwareMatches(QStringLiteral("abc123")));
}

TEST_F(Devices, FamilyBasics)
{
    EXPECT_TRUE(family->isNetworkDiscoverable());
    // No service types are given, and that is what makes this family not discoverable on the
    // network.
    KavoFamily quiet(QStringLiteral("Quiet"), {}, &window);
    EXPECT_FALSE(quiet.isNetworkDiscoverable());
    family->init();
    EXPECT_EQ(network->inits, 1);
    EXPECT_EQ(usb->inits, 1);
    EXPECT_FALSE(family->handlesBonjourArrival(BonjourInfo())); // no network manager of its own kind

    auto device = make(network, "sel", ConnectionType::Ethernet);
    family->addPotentialDevice(device);
    VisibleDevice* visible = family->devices().front().get();
    family->onDeviceSelected(visible);
    EXPECT_EQ(family->selectedDevice(), visible);
    // The device belongs to the other family, so this one does not take it as its selection.
    quiet.onDeviceSelected(visible);
    EXPECT_EQ(quiet.selectedDevice(), nullptr);
    family->onDeviceSelected(nullptr);
    EXPECT_EQ(family->selectedDevice(), nullptr);

    // Unknown devices are ignored by every operation.
    family->showDevice(nullptr);
    family->updateDevice(nullptr);
    family->showControlApp(nullptr);
    EXPECT_FALSE(family->updateController());

    int launched = 0;
    // The first function answers whether there is a control app, the second launches it;
    // showControlApp must run the launcher exactly once.
    family->devices().front()->setControlAppSettings([] { return true; },
                                                     [&launched](std::shared_ptr<KavoVisibleDevice>) { ++launched; });
    EXPECT_TRUE(visible->hasControlApp());
    family->showControlApp(visible);
    EXPECT_EQ(launched, 1);
}

// Compares the whole text, so tabs, column widths, blank lines and the order of sections are all
// fixed here. The tag line joins version and build tag without a space: "8.1" and "rc2" give
// "8.1rc2".
TEST_F(Devices, BuildInformationText)
{
    KavoFamily::BuildVersionInfo info;
    info.buildTime = QStringLiteral("2026-12-27 09:00");
    info.version = QStringLiteral("8.1");
    info.buildTag = QStringLiteral("rc2");
    info.sourceRevision = QStringLiteral("4d03953");
    family->setBuildVersionInfo(info);
    auto device = make(network, "5153494d0001", ConnectionType::Ethernet);
    // Shows that the revision is printed with four hex digits, leading zeros included.
    device->hardware = 0x00ff;
    family->addPotentialDevice(device);
    const QString expected = QStringLiteral(
        "** Plugin Build information\n\n"
        "\tTime:                2026-12-27 09:00\n"
        "\tRC Tag:              8.1rc2\n"
        "\tRevision:            4d03953\n"
        "\n"
        "** Discovered Devices:\n\n"
        "\tIXOR Test Mini\n"
        "\tDevice Name:         Desk unit\n"
        "\tUnique ID:           5153494d0001\n"
        "\tProduct Id:          0x12ab\n"
        "\tHardware Revision:   0x00ff\n"
        "\tFirmware Build:      abc123\n"
        "\tRelease Version:     2.1\n"
        "\tConnection Type:     Ethernet\n"
        "\n"
        "** Available Firmware:\n\n");
    QString products;
    // Both fake managers support the same two products, listed by rising product id, so the block
    // appears once under each manager's name.
    for (const char* manager : {"Ethernet", "USB"}) {
        products += QStringLiteral("%1 Supported Devices:\n\n").arg(QLatin1String(manager));
        products += QStringLiteral("\tIXOR Test Studio\n"
                                   "\tProduct Id:          0x0042\n"
                                   "\tHardware Revision:   0x0100\n"
                                   "\tFirmware Build:      def456\n"
                                   "\tRelease Version:     1.5\n"
                                   "\n"
                                   "\tIXOR Test Mini\n"
                                   "\tProduct Id:          0x12ab\n"
                                   "\tHardware Revision:   0x0200\n"
                                   "\tFirmware Build:      abc123\n"
                                   "\tRelease Version:     2.1\n"
                                   "\n");
    }
    // As std::string a mismatch is printed by gtest as readable text.
    EXPECT_EQ(family->getBuildInfo().toStdString(), (expected + products).toStdString());
}
