// The plug-in as the host loads it (metadata, start-up, its one family, pictures, resolution on
// the block-protocol port), the factories over simulated USB units with scripted boot modes and
// RPC faces, and the card over a network device with its two tabs.
#include "DfuUpgradeTask.h"
#include "EthernetUpgradeTask.h"
#include "AdminUtilityPlugin.h"
#include "FirmwareImage.h"
#include "FirmwareKeys.h"
#include "FirmwarePackage.h"
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoFactories.h"
#include "IxorKavoUsbRpcConnectedDevice.h"
#include "KavoFamily.h"
#include "KavoProductCard.h"
#include "KavoSettingsPage.h"
#include "LoopbackUSB.h"
#include "OwnProcess.h"
#include "OwnLoopback.h"
#include "SimSetupDevice.h"
#include "SimUSBUnit.h"
#include "TestFolder.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QMainWindow>
#include <QPixmap>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

using testsupport::waitUntil;

namespace {

// Filled by a message handler that can't carry captures, hence at namespace scope. Only debug
// messages are kept; other types are dropped while the handler is installed.
QStringList s_messages;
void recordDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg)
        s_messages.append(text);
}

// Captures debug messages for the length of a scope. The list starts empty each time and the
// earlier handler comes back in the destructor, also when a fatal assertion leaves the test early.
struct CaptureDebug {
    CaptureDebug() : previous(qInstallMessageHandler(recordDebug)) { s_messages.clear(); }
    ~CaptureDebug() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// The plug-in object, the families it keeps (each initialise adds one, gone with its window) and
// the resource location it sets live once per process: a case that loads it runs in a process of
// its own, with an application of its own, so no case sees another's plug-in.
void inAPluginProcess(const std::function<void()>& part)
{
    testsupport::inItsOwnProcess([&] {
        // QApplication keeps references to argc and argv, so both are declared before it and
        // outlive it. The name is a writable array and the list ends in a null pointer, as for
        // main().
        int argc = 1;
        char name[] = "test_switcher_plugin";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        part();
    });
}

} // namespace

TEST(SwitcherPlugin, LoadsAsTheHostLoadsItAndHandsOverOneFamily)
{
    inAPluginProcess([] {
        QPluginLoader loader(QStringLiteral(IXOR_KAVO_PLUGIN));
        // The metadata is read from the library without creating the plug-in object, so these
        // checks come before instance().
        const QJsonObject meta = loader.metaData();
        EXPECT_EQ(meta.value("IID").toString(), "com.corvanedesign.AdminUtility.IxorKavoPlugin");
        EXPECT_EQ(meta.value("className").toString(), "IxorKavoPlugin");
        // The nested object holds the plug-in's own JSON, while the interface id and the class
        // name at the top level are added by Qt's tools.
        EXPECT_EQ(meta.value("MetaData").toObject().value("version").toString(), "1.0.0");
        // Loads the library and creates the plug-in object, or returns null, in which case
        // errorString() tells why.
        QObject* root = loader.instance();
        ASSERT_TRUE(root) << qPrintable(loader.errorString());
        EXPECT_EQ(loader.instance(), root) << "one plug-in object per process";
        auto* plugin = qobject_cast<AdminUtilityPlugin*>(root);
        ASSERT_TRUE(plugin);
        // Loading alone creates no family; that is left to initialise(), which needs the window.
        EXPECT_TRUE(plugin->families().isEmpty());

        // These pictures are looked up after the library is loaded, because the resources compiled
        // into it are registered only then.
        for (const char* image :
             {":/PDFIcon_2", ":/ReadmeIcon_2", ":/LicenseIcon_2", ":/message_usb", ":/message_ethernet",
              ":/message_panel", ":/IxorControl", ":/IxorControlHover", ":/IXe1", ":/IXPm", ":/IXs1"})
            EXPECT_FALSE(QPixmap(QString::fromLatin1(image)).isNull()) << image;
        EXPECT_TRUE(QPixmap(QStringLiteral(":/IXe1Thumb")).isNull()) << "no thumbnails";

        QTemporaryDir folder;
        ASSERT_TRUE(testsupport::madeNewFolder(folder.path(), QStringLiteral("Resources")));
        QMainWindow window;
        // Given a folder that directly contains Resources, initialise() takes that as the firmware
        // location and publishes the absolute path as a property of the plug-in object.
        ASSERT_TRUE(plugin->initialise(QDir(folder.path()), &window));
        EXPECT_EQ(root->property("firmwareResourceFolder").toString(),
                  QDir(folder.path()).absoluteFilePath(QStringLiteral("Resources")));
        ASSERT_EQ(plugin->families().size(), 1);
        // The module has its own copy of the framework: the family is known by its interface.
        Family* family = plugin->families().first();
        // The class name is compared as text because a cast to this program's own family type
        // would not recognise an object made from the module's copy.
        EXPECT_STREQ(family->metaObject()->className(), "IxorKavoFamily");
        EXPECT_EQ(family->parent(), &window);
        EXPECT_EQ(family->getName(), "IxorKavo");
        EXPECT_EQ(family->getBonjourServiceNames(), QSet<QString>{QStringLiteral("_corvane._tcp")});
        const QString build = family->getBuildInfo();
        EXPECT_TRUE(build.contains(QStringLiteral("202210200417"))) << qPrintable(build);
        EXPECT_TRUE(build.contains(QStringLiteral("8.10a4"))) << qPrintable(build);
        // Only the shape is checked, forty lowercase hexadecimal digits in a row somewhere in the
        // text, so the test needs no change when the value does.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("[0-9a-f]{40}")).match(build).hasMatch()) << qPrintable(build);

        // Any advertised port: the record is resolved for 9977.
        std::vector<int> ports;
        QObject::connect(family, &Family::bonjourResolveRequestedWithPort,
                         [&](BonjourInfo const&, int port) { ports.push_back(port); });
        BonjourInfo info;
        info.name = "Desk";
        info.type = "_corvane._tcp";
        info.domain = "local.";
        info.interfaceIndex = 1;
        // Without a host name the family has to ask for a resolution, and that request is what
        // carries the port under test.
        info.hostName = ""; // not yet resolved
        info.port = 1234;
        info.text = {{"product id", "5107"}, {"unique id", "0011"}};
        EXPECT_TRUE(family->handlesBonjourArrival(info));
        // The request is made before handlesBonjourArrival() returns, so no wait is needed. The
        // ASSERT guards the call of front() on an empty list.
        ASSERT_FALSE(ports.empty());
        EXPECT_EQ(ports.front(), 9977);
        // The unique id changes along with the product, so the refusal can't come from the record
        // being taken for the unit that has just arrived.
        info.text = {{"product id", "1234"}, {"unique id", "0012"}};
        EXPECT_FALSE(family->handlesBonjourArrival(info)) << "an unlisted product";
    });
}

TEST(SwitcherPlugin, AFolderWithoutResourcesLeavesTheLocation)
{
    inAPluginProcess([] {
        QTemporaryDir folder;
        QDir sub(folder.path());
        ASSERT_TRUE(testsupport::madeFolder(folder.path(), QStringLiteral("a/b/c")));
        QPluginLoader loader(QStringLiteral(IXOR_KAVO_PLUGIN));
        QObject* root = loader.instance();
        auto* plugin = qobject_cast<AdminUtilityPlugin*>(root);
        ASSERT_TRUE(plugin);
        QMainWindow window;
        // A missing Resources folder is no failure: initialise() still returns true and hands over
        // its family.
        ASSERT_TRUE(plugin->initialise(QDir(folder.path()), &window)); // no Resources here
        // Whatever location was set at this point is the yardstick. The test doesn't assume its
        // value, only that an unsuccessful search leaves it alone.
        const QString before = root->property("firmwareResourceFolder").toString();
        // Three levels up from a/b/c is the folder itself: still no Resources.
        EXPECT_TRUE(plugin->initialise(QDir(folder.filePath(QStringLiteral("a/b/c"))), &window));
        EXPECT_EQ(root->property("firmwareResourceFolder").toString(), before);
        ASSERT_TRUE(testsupport::madeNewFolder(folder.path(), QStringLiteral("Resources")));
        // The same call as before, and only the new folder differs. From c the search goes up
        // through b and a to the temporary folder, where Resources now exists.
        EXPECT_TRUE(plugin->initialise(QDir(folder.filePath(QStringLiteral("a/b/c"))), &window));
        EXPECT_EQ(root->property("firmwareResourceFolder").toString(),
                  QDir(folder.path()).absoluteFilePath(QStringLiteral("Resources")))
            << "found three levels up";
    });
}

// ---- factories -------------------------------------------------------------------------------------

namespace {

// One simulated unit and what the builder should make of it. The messages are beginnings of the
// expected debug texts, in order, and their number must match exactly.
struct UsbCase {
    const char* what;
    uint16_t productId;
    bool streaming;
    bool host;
    uint8_t bootMode;
    const char* built; // "rpc", "plain" or nullptr
    std::vector<const char*> messages;
};

} // namespace

TEST(SwitcherFactories, UsbPotentialDevicesFollowRpcAndBootMode)
{
    // The streaming interface decides first: with it, the unit gets an RPC device. Without it,
    // boot modes 10 and 11 give a plain device meant for a firmware update. Mode 1 gives none and
    // adds a message saying so, while mode 5 or an unreadable mode gives none with only the RPC
    // message. The unlisted product is turned away before any attempt, hence no message at all.
    const UsbCase cases[] = {
        {"running with RPC", 0x5105, true, true, 1, "rpc", {}},
        {"bootloader 11", 0x5105, false, true, 11, "plain", {"Unable to connect to RPC device: Device does not have RPC interface"}},
        {"bootloader 10", 0x5201, false, true, 10, "plain", {"Unable to connect to RPC device: "}},
        {"running without RPC", 0x5105, false, true, 1, nullptr,
         {"Unable to connect to RPC device: ", "Unable to create USB device: Device is not in the bootloader"}},
        {"boot mode unreadable", 0x5105, false, false, 1, nullptr, {"Unable to connect to RPC device: "}},
        {"boot mode 5", 0x5105, false, true, 5, nullptr, {"Unable to connect to RPC device: "}},
        {"unlisted", 0x1234, true, true, 1, nullptr, {}},
    };
    for (const UsbCase& c : cases) {
        // Each row gets a bus of its own, declared before the unit so that it outlives it.
        Vyn::Loopback::FakeBus bus;
        sim::SimUnitState state;
        state.productId = c.productId;
        state.streamingFace = c.streaming;
        state.hostFace = c.host;
        state.bootMode = c.bootMode;
        sim::SimUSBUnit unit(bus, state);
        unit.plug();
        ASSERT_TRUE(unit.device()) << c.what;
        // Starts after the unit is plugged in, so only what the builder logs is counted.
        CaptureDebug capture;
        const auto built = IxorKavo::UsbPotentialDeviceBuilder(nullptr, unit.device());
        // Copied at once, because the calls checked below could log more while the handler is
        // still installed.
        const QStringList messages = s_messages;
        if (!c.built) {
            EXPECT_FALSE(built) << c.what;
        } else if (std::string(c.built) == "rpc") {
            EXPECT_TRUE(std::dynamic_pointer_cast<IxorKavoUsbRpcPotentialDevice>(built)) << c.what;
            // A unit that answers over RPC is running its firmware and can be opened, so no update
            // is demanded.
            EXPECT_FALSE(built->firmwareUpdateRequired()) << c.what;
            EXPECT_EQ(built->getDeviceName(), "Sim Unit") << c.what;
        } else {
            ASSERT_TRUE(built) << c.what;
            // Casts to the general RPC type, which rules out any RPC device and not just the
            // switcher's own.
            EXPECT_FALSE(std::dynamic_pointer_cast<UsbRpcPotentialDevice>(built)) << c.what;
            EXPECT_TRUE(built->firmwareUpdateRequired()) << c.what;
        }
        // Has to be fatal: the loop below indexes the captured list by the expected one and would
        // run past its end if fewer messages came.
        ASSERT_EQ(messages.size(), int(c.messages.size())) << c.what << ": " << qPrintable(messages.join('|'));
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_TRUE(messages[int(i)].startsWith(QString::fromLatin1(c.messages[i]))) << c.what << ": "
                                                                                       << qPrintable(messages[int(i)]);
    }
}

TEST(SwitcherFactories, UpdatersAndConnectionsByConnectionAndProduct)
{
    Vyn::Loopback::FakeBus bus;
    sim::SimUnitState state;
    state.productId = 0x5105;
    // No streaming interface and boot mode 10 make this the plain bootloader device of the table
    // above, the kind that needs an update.
    state.streamingFace = false;
    state.bootMode = 10;
    sim::SimUSBUnit unit(bus, state);
    unit.plug();
    QMainWindow window;
    // Shared by the USB and the network manager below. It is created with the window and not
    // deleted here, and both managers are destroyed before the window.
    auto* family = new KavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, &window);
    auto usbManager = std::make_shared<UsbConnectionManager>(family, IxorKavo::GetSupportedProductMap(),
                                                             IxorKavo::UsbConnectedDeviceFactory,
                                                             IxorKavo::UsbFirmwareUpdaterBuilder, IxorKavo::UsbPotentialDeviceBuilder);
    auto usb = IxorKavo::UsbPotentialDeviceBuilder(usbManager, unit.device());
    ASSERT_TRUE(usb);
    const auto dfu = IxorKavo::UsbFirmwareUpdaterBuilder(usbManager, usb);
    EXPECT_TRUE(qobject_cast<DfuUpgradeTask*>(dfu.data()));
    const auto usbConnected = IxorKavo::UsbConnectedDeviceFactory(nullptr, usb);
    // The USB factory makes the RPC kind of connected device even from a plain potential device;
    // it doesn't look at the boot mode again.
    EXPECT_TRUE(std::dynamic_pointer_cast<IxorKavoUsbRpcConnectedDevice>(usbConnected));

    auto bonjourManager = std::make_shared<IxorKavoLegacyBonjourConnectionManager>(
        family, IxorKavo::GetSupportedProductMap(), IxorKavo::BonjourConnectedDeviceFactory,
        IxorKavo::BonjourFirmwareUpdaterBuilder, IxorKavo::BonjourPotentialDeviceBuilder);
    BonjourInfo info;
    info.name = "Desk";
    info.hostName = "desk.local";
    info.port = 9977;
    info.text = {{"product id", "5105"}, {"unique id", "0011"}};
    const auto net = IxorKavo::BonjourPotentialDeviceBuilder(bonjourManager, info);
    ASSERT_TRUE(std::dynamic_pointer_cast<IxorKavoBonjourPotentialDevice>(net));
    // Unlike the bootloader unit above, a device found on the network doesn't demand an update,
    // although an updater can be built for it.
    EXPECT_FALSE(net->firmwareUpdateRequired());
    EXPECT_TRUE(qobject_cast<EthernetUpgradeTask*>(IxorKavo::BonjourFirmwareUpdaterBuilder(bonjourManager, net).data()));
    // Only the type is checked. The test never waits for a connection, so the host name needn't
    // lead anywhere.
    EXPECT_TRUE(std::dynamic_pointer_cast<IxorKavoBonjourConnectedDevice>(IxorKavo::BonjourConnectedDeviceFactory(nullptr, net)));

    // An unlisted product gets as far as a potential device, but neither an updater nor a
    // connection can be made from it. Callers therefore have to be ready for null from both.
    info.text = {{"product id", "1234"}, {"unique id", "0012"}};
    const auto unlisted = IxorKavo::BonjourPotentialDeviceBuilder(bonjourManager, info);
    ASSERT_TRUE(unlisted) << "the network builder does not check the product";
    EXPECT_FALSE(IxorKavo::BonjourFirmwareUpdaterBuilder(bonjourManager, unlisted));
    EXPECT_FALSE(IxorKavo::BonjourConnectedDeviceFactory(nullptr, unlisted));
    // A null potential device gives null here and no exception, unlike the network device's own
    // constructor.
    EXPECT_FALSE(IxorKavo::UsbConnectedDeviceFactory(nullptr, nullptr));
}

// The card over a network device: connecting page, then the settings page with both tabs.
TEST(SwitcherCard, ConnectedDeviceBuildsTheSetupAndDocumentationTabs)
{
    SetupSim::SimSetupDevice sim("1.0");
    sim.enableSwitcher(0x5105, "IXOR Extreme", "Card Desk");
    ASSERT_TRUE(testsupport::startOnOwnLoopback(sim, 78, 9977));
    QMainWindow window;
    auto* family = new KavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, &window);
    auto manager = std::make_shared<IxorKavoLegacyBonjourConnectionManager>(
        family, IxorKavo::GetSupportedProductMap(), IxorKavo::BonjourConnectedDeviceFactory,
        IxorKavo::BonjourFirmwareUpdaterBuilder, IxorKavo::BonjourPotentialDeviceBuilder);
    BonjourInfo info;
    info.name = "Card Desk";
    // The record carries the simulator's address as its host name, so the device connects without
    // a resolution and the test needs no one to answer one.
    info.hostName = QHostAddress(sim.address()).toString().toStdString();
    info.port = 9977;
    info.text = {{"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"}};
    const auto device = IxorKavo::BonjourConnectedDeviceFactory(nullptr, IxorKavo::BonjourPotentialDeviceBuilder(manager, info));
    ASSERT_TRUE(device);
    auto* card = new KavoProductCard(device, &window);
    // The settings page is built only once the device is connected and its data is in, so it can't
    // be looked up before this.
    ASSERT_TRUE(waitUntil([&] { return card->pagesBuilt(); }));
    auto* page = card->findChild<KavoSettingsPage*>();
    ASSERT_TRUE(page);
    // Fatal and exact, so that a third tab fails the test even though both tabs looked up below
    // are there.
    ASSERT_EQ(page->numTabs(), 2);
    EXPECT_TRUE(page->getTab(QStringLiteral("Setup")));
    EXPECT_TRUE(page->getTab(QStringLiteral("Documentation")));
    EXPECT_TRUE(device->identityConfirmed() || !device->getVisibleDevice());
    // Deleted here instead of being left to the window, which was declared before the manager and
    // the device and would outlive both.
    delete card;

    // Not owned by a shared pointer: no pages.
    IxorKavoBonjourConnectedDevice loose(nullptr, IxorKavo::BonjourPotentialDeviceBuilder(manager, info));
    KavoProductCard other(std::shared_ptr<ConnectedDevice>(), &window);
    // Building pages needs a shared pointer to the device itself. This one lives on the stack, so
    // asking for that pointer throws std::bad_weak_ptr, and the card is given no device for that
    // reason.
    EXPECT_THROW(loose.buildProductPages(&other), std::bad_weak_ptr);
}

// The USB connected device over the simulated unit's streaming interface: the RPC potential
// device the factory makes, the poller on its real timers, and a setter that reaches the unit.
TEST(SwitcherUsbUnit, ConnectsOverTheSimulatedUnitAndFollowsIt)
{
    // Shortens the polling so that the waits below finish quickly. It is a static setting made
    // before the device exists, and the end of the test sets it again.
    IxorKavoUsbRpcConnectedDevice::setPollIntervalsForTesting({20, 1, 20});
    Vyn::Loopback::FakeBus bus;
    sim::SimUnitState state;
    state.productId = 0x5102; // panel settings over USB
    state.switcherServices = true;
    sim::SimUSBUnit unit(bus, state);
    unit.plug();
    const auto potential = IxorKavo::UsbPotentialDeviceBuilder(nullptr, unit.device());
    ASSERT_TRUE(std::dynamic_pointer_cast<IxorKavoUsbRpcPotentialDevice>(potential));
    // The factory hands out the base type, and the cast is null if it chose another kind of
    // device.
    const auto device = std::dynamic_pointer_cast<IxorKavoUsbRpcConnectedDevice>(IxorKavo::UsbConnectedDeviceFactory(nullptr, potential));
    ASSERT_TRUE(device);
    std::vector<uint32_t> levels;
    QObject::connect(device.get(), &IxorKavoConnectedDevice::buttonLedBacklightLevelChanged, [&](uint32_t v) { levels.push_back(v); });
    // Both conditions are needed, because the connection can be up before the first poll has
    // brought a level, and front() and back() below need an entry.
    ASSERT_TRUE(waitUntil([&] { return device->getConnectionState() == ConnectionState::Connected && !levels.empty(); }));
    EXPECT_EQ(levels.front(), 60u);
    EXPECT_EQ(device->getDeviceName(), "Sim Unit");
    device->setButtonLedBacklightLevel(42);
    // Read straight after the call: the setter reaches the unit before it returns. The signal
    // comes from the poller instead, so the next check has to wait for it.
    EXPECT_EQ(unit.state().switcherRpc.backlight, 42u);
    ASSERT_TRUE(waitUntil([&] { return levels.back() == 42u; }));
    device->setDeviceName(QStringLiteral("Renamed Unit"));
    EXPECT_EQ(unit.state().properties.at("DeviceName"), "Renamed Unit");

    unit.change([](sim::SimUnitState& s) { s.switcherRpc.faults.push_back({"PanelSettings", 8, 0, true, false}); });
    // The getter asks the unit each time and doesn't fall back on an earlier reading: the last
    // good level was 42, yet the failed read gives 0.
    EXPECT_EQ(device->getButtonLedBacklightLevel(), 0u) << "a short reply gives the default";

    // A unit that stops answering holds a read (and the RPC mutex) for the channel's request
    // time-out, not the transport's 30 s: the window waits seconds at most.
    unit.change([](sim::SimUnitState& s) { s.busyForever = true; });
    const auto begin = std::chrono::steady_clock::now();
    // This call blocks the test's own thread until the request times out, which is exactly the
    // delay being measured.
    EXPECT_EQ(device->getButtonLedBacklightLevel(), 0u);
    // Fifteen seconds is half the transport's limit, so a read that ran into that limit would fail
    // here, while a slow machine still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));
    // Passes default-constructed intervals, so the short ones don't stay in force for later tests
    // in this process.
    IxorKavoUsbRpcConnectedDevice::setPollIntervalsForTesting({});
}

// Every product row's stand-in package reads back through the firmware path, for its own id,
// with the row's checksum at the end of the image.
TEST(SwitcherFirmware, StandInPackagesCarryEachRowsImage)
{
    // Set for the whole process, and removed again by clear() once all packages have been read.
    FirmwareKeys::setPackageSharedValue(FirmwareKeys::Value{});
    VynResourceFinder::ResourceDescription::setResourceLocation(IXOR_KAVO_RESOURCES);
    // The map's key is the product id and its value the product's row. Both go to the loader, so
    // each package is read for the id it belongs to.
    for (const auto& p : IxorKavo::GetSupportedProductMap()) {
        std::vector<unsigned char> image;
        QString error;
        ASSERT_TRUE(FirmwareImage::load(p.second, p.first, image, &error)) << std::hex << p.first << " " << qPrintable(error);
        // The size is unsigned, so with fewer than four bytes the subtractions below would wrap
        // round and index far outside the image. That makes this check fatal.
        ASSERT_GE(image.size(), 4u);
        // Puts the last four bytes together with the highest byte first: 12 34 56 78 becomes
        // 0x12345678. The casts come before the shifts because a byte is otherwise promoted to a
        // signed int, which a shift by 24 could overflow.
        const uint32_t tail = uint32_t(image[image.size() - 4]) << 24 | uint32_t(image[image.size() - 3]) << 16
            | uint32_t(image[image.size() - 2]) << 8 | image[image.size() - 1];
        // The row holds a build identifier and not the raw checksum, so the bytes go through the
        // conversion before they are compared.
        EXPECT_EQ(ModelInfo::BuildIdFromChecksum(tail), p.second.buildIdentifier) << std::hex << p.first;
    }
    FirmwareKeys::clear();
}
