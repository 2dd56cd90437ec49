// The Ferry Link plug-in as the host loads it, the family's decisions over a scripted connected
// device, and the connected device end to end over TCP against the simulated Ferry Link: the
// card once the prelude has ended, the update offer by the device's own compatibility rule, and
// a second connection beside the card's that refreshes the stream statistics.
#include "AdminUtilityPlugin.h"
#include "CardButtons.h"
#include "CommonDialog.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkFactories.h"
#include "FerryLinkFamily.h"
#include "FerryLinkProducts.h"
#include "FerryLinkTestSupport.h"
#include "FirmwareImage.h"
#include "FirmwareKeys.h"
#include "FirmwarePackage.h"
#include "FirmwareUpdateController.h"
#include "KavoProductCard.h"
#include "KavoSettingsPage.h"
#include "KavoVisibleDevice.h"
#include "LoopbackUSB.h"
#include "SimUSBUnit.h"
#include "UsbConnectionManager.h"
#include "SimSetupDevice.h"
#include "StatsApplet.h"
#include "TestFolder.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QMainWindow>
#include <QPixmap>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testsupport::waitUntil;
using Status = Protocols::StreamStatusBlock::Status;
using VideoMode = Protocols::StreamStatusBlock::VideoMode;
using ferrylinktest::cards;
using ferrylinktest::closeCards;
using ferrylinktest::record;
using ferrylinktest::shownCards;

namespace {

} // namespace

TEST(FerryLinkPlugin, LoadsAsTheHostLoadsItAndHandsOverOneFamily)
{
    QPluginLoader loader(QStringLiteral(IXOR_FERRYLINK_PLUGIN));
    // The metadata is read ahead of instance(), so a plug-in can be judged by its IID and version
    // before any of its code runs.
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.corvanedesign.AdminUtility.FerryLinkPlugin");
    EXPECT_EQ(meta.value("className").toString(), "FerryLinkPlugin");
    EXPECT_EQ(meta.value("MetaData").toObject().value("version").toString(), "1.0.0");
    QObject* root = loader.instance();
    ASSERT_TRUE(root) << qPrintable(loader.errorString());
    auto* plugin = qobject_cast<AdminUtilityPlugin*>(root);
    ASSERT_TRUE(plugin);
    // Families come into being in initialise() and not on loading: the list is empty here and
    // holds one entry after that call.
    EXPECT_TRUE(plugin->families().isEmpty());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/FerryLink/FerryLink")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/FerryLink/FerryLinkThumb")).isNull());

    QTemporaryDir folder;
    ASSERT_TRUE(testsupport::madeNewFolder(folder.path(), QStringLiteral("Resources")));
    QMainWindow window;
    ASSERT_TRUE(plugin->initialise(QDir(folder.path()), &window));
    EXPECT_EQ(root->property("firmwareResourceFolder").toString(),
              QDir(folder.path()).absoluteFilePath(QStringLiteral("Resources")));
    ASSERT_EQ(plugin->families().size(), 1);
    Family* family = plugin->families().first();
    // The main window is the parent, so Qt deletes the family together with it; nobody has to
    // delete the pointer taken from the list.
    EXPECT_EQ(family->parent(), &window);
    EXPECT_EQ(family->getName(), "FerryLink");
    EXPECT_EQ(family->getBonjourServiceNames(), QSet<QString>{QStringLiteral("_vyn_blockcfg._tcp")});
    const QString build = family->getBuildInfo();
    for (const char* part : {"202204102358", "8.6.5", "a19"})
        EXPECT_TRUE(build.contains(QLatin1String(part))) << part << ": " << qPrintable(build);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[0-9a-f]{40}")).match(build).hasMatch()) << qPrintable(build);

    // A listed Ferry Link is taken, another product is not.
    EXPECT_TRUE(family->handlesBonjourArrival(record("", 9977)));
    EXPECT_FALSE(family->handlesBonjourArrival(record("", 9977, "0002", "5105")));

    // Without a "Resources" folder the location stays.
    QTemporaryDir bare;
    ASSERT_TRUE(plugin->initialise(QDir(bare.path()), &window));
    EXPECT_EQ(root->property("firmwareResourceFolder").toString(),
              QDir(folder.path()).absoluteFilePath(QStringLiteral("Resources")));
}

TEST(FerryLinkPlugin, ProductRowAndItsStandInPackage)
{
    // The map is one object handed out by reference, as the address check shows, so references
    // into it, such as row below, do not dangle once the call has returned.
    const ProductMap& map = FerryLink::GetSupportedProductMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(&map, &FerryLink::GetSupportedProductMap());
    const ModelInfo& row = map.at(FerryLink::kProductId);
    EXPECT_EQ(row.name, "IXOR Ferry Link");
    EXPECT_EQ(row.shortName, "Ferry Link");
    EXPECT_EQ(row.imagePath, ":/FerryLink/FerryLink");
    EXPECT_EQ(row.thumbnailPath, ":/FerryLink/FerryLinkThumb");
    EXPECT_EQ(row.hardwareRevision, 0x0100);
    EXPECT_EQ(row.releaseVersion, "8.6.5");
    EXPECT_EQ(row.buildIdentifier, "3c4d5e01");
    EXPECT_EQ(row.firmwareFile, "data-5301.bin");
    EXPECT_EQ(row.updateModeLimit.count(), 10);
    EXPECT_EQ(row.operatingSystemLimit.count(), 10);
    EXPECT_TRUE(row.names.empty());

    // The shared value and the resource location are process-wide settings and have to stand
    // before load() is called. The shared value is cleared at the end so that it does not carry
    // over into another test of the same run.
    FirmwareKeys::setPackageSharedValue(FirmwareKeys::Value{});
    VynResourceFinder::ResourceDescription::setResourceLocation(IXOR_FERRYLINK_RESOURCES);
    std::vector<unsigned char> image;
    QString error;
    ASSERT_TRUE(FirmwareImage::load(row, FerryLink::kProductId, image, &error)) << qPrintable(error);
    // Guards the index expressions below: size() is unsigned, so with fewer than four bytes size()
    // - 4 would wrap round to a huge index.
    ASSERT_GE(image.size(), 4u);
    // Joins the last four bytes with the first as the highest: 01 02 03 04 give 0x01020304. The
    // casts come before the shifts because a byte is promoted to int, and a high bit shifted by 24
    // would leave the range of int.
    const uint32_t tail = uint32_t(image[image.size() - 4]) << 24 | uint32_t(image[image.size() - 3]) << 16
        | uint32_t(image[image.size() - 2]) << 8 | image[image.size() - 1];
    // Ties image and product row together: the build identifier is worked out from the checksum at
    // the end of the image, so an exchanged image file needs a new buildIdentifier in its row.
    EXPECT_EQ(ModelInfo::BuildIdFromChecksum(tail), row.buildIdentifier);
    FirmwareKeys::clear();
}

// ---- family decisions over a scripted device ----------------------------------------------------

namespace {

// Starts connecting, as a block-protocol device does once it is made.
class ScriptedDevice : public ConnectedDevice {
public:
    // Made by the manager's factory in place of a device that talks to a peer. The test drives it:
    // setState() opens up the state change of the base class and updateAvailable gives the answer
    // to the update question, so each branch of the family can be reached at will.
    ScriptedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
        : ConnectedDevice(visible, device)
    {
        updateConnectionState(ConnectionState::Connecting);
    }
    void buildProductPages(KavoProductCard*) override { ++pagesBuilt; }
    bool getFirmwareUpdateAvailable() const override { return updateAvailable; }
    void setState(ConnectionState s) { updateConnectionState(s); }
    bool updateAvailable = false;
    int pagesBuilt = 0;
};

class FamilyDecisions : public testing::Test {
protected:
    void SetUp() override
    {
        family = new FerryLinkFamily(&window);
        manager = std::make_shared<BonjourConnectionManager>(
            family, FerryLink::GetSupportedProductMap(),
            [this](KavoVisibleDevice* v, std::shared_ptr<BonjourPotentialDevice> const& d) {
                auto device = std::make_shared<ScriptedDevice>(v, d);
                // Held weakly so that the fixture does not prolong a device's life. made.size()
                // then counts the connections made, and expired() shows when the last owner has
                // let go.
                made.push_back(device);
                return std::shared_ptr<ConnectedDevice>(device);
            },
            FerryLink::EthernetFirmwareUpdateBuilder, FerryLink::PotentialBonjourDeviceBuilder);
        family->addConnectionManager(manager);
        // Both records carry the same address and port; the differing ids alone make them two
        // devices.
        for (const char* id : {"464c4e4b0001", "464c4e4b0002"})
            ASSERT_TRUE(family->handlesBonjourArrival(record("127.0.0.1", 1, id)));
        ASSERT_EQ(family->devices().size(), 2u);
        first = family->devices().front().get();
        second = family->devices().back().get();
    }
    // TearDown() runs before the members are destroyed, so no card outlives the family or the
    // window.
    void TearDown() override { closeCards(); }

    // Delivers the queued state reports (posted events of this thread).
    void settle() { QCoreApplication::sendPostedEvents(); }
    std::shared_ptr<ScriptedDevice> held() const { return std::dynamic_pointer_cast<ScriptedDevice>(family->heldDevice()); }

    // Owns the family through the parent given in SetUp(), which is why family is a plain pointer
    // that is not deleted here. As the first member the window is destroyed last.
    QMainWindow window;
    FerryLinkFamily* family = nullptr;
    std::shared_ptr<BonjourConnectionManager> manager;
    std::vector<std::weak_ptr<ScriptedDevice>> made;
    KavoVisibleDevice* first = nullptr;
    KavoVisibleDevice* second = nullptr;
};

} // namespace

TEST_F(FamilyDecisions, EachStateLeadsWhereItShould)
{
    struct Case {
        const char* what;
        ConnectionState state;
        bool updateAvailable;
        bool stillHeld;
        size_t cards; // cards on show
        bool pages;
    };
    // The rows differ in who lets go of what. Interrupted takes the device from the family but
    // leaves the card up, Idle ends both, and Connected with an update keeps the device while the
    // card closes.
    const Case cases[] = {
        {"connecting shows the card connecting", ConnectionState::Connecting, false, true, 1, false},
        {"connected builds the card's pages", ConnectionState::Connected, false, true, 1, true},
        {"connected with an update offered on a scripted device does nothing more", ConnectionState::Connected, true,
         true, 0, false},
        {"interrupted releases while the card tries again", ConnectionState::Interrupted, false, false, 1, false},
        {"no connection is a failure", ConnectionState::Idle, false, false, 0, false},
    };
    for (const Case& c : cases) {
        family->showDevice(first, true);
        // This reference keeps the device alive after the family has released it, so setState()
        // and pagesBuilt can still be used in the rows that end the hold.
        auto device = held();
        ASSERT_TRUE(device) << c.what;
        ASSERT_EQ(shownCards().size(), 1u) << c.what << ": the card is up at once";
        EXPECT_FALSE(shownCards().front()->pagesBuilt()) << c.what;
        device->updateAvailable = c.updateAvailable;
        device->setState(c.state);
        // The family learns of a new state through a posted event. Without delivering it here, the
        // checks would still see the outcome of the state before.
        settle();
        EXPECT_EQ(bool(family->heldDevice()), c.stillHeld) << c.what;
        EXPECT_EQ(shownCards().size(), c.cards) << c.what;
        if (!shownCards().empty())
            EXPECT_EQ(shownCards().front()->pagesBuilt(), c.pages) << c.what;
        EXPECT_EQ(device->pagesBuilt, c.pages ? 1 : 0) << c.what;
        EXPECT_FALSE(family->updateController()) << c.what << ": only a Ferry Link connection is updated";
        closeCards();
        // Ends the round with a release, so the next showDevice() cannot reuse this device and has
        // to make one whose counters start at 0.
        device->setState(ConnectionState::Interrupted);
        settle();
        EXPECT_FALSE(family->heldDevice()) << c.what;
    }
}

TEST_F(FamilyDecisions, TheHeldDeviceIsReusedAndReplacedByAnother)
{
    family->showDevice(first, true);
    ASSERT_EQ(made.size(), 1u);
    auto device = held();
    family->showDevice(first, true);
    EXPECT_EQ(made.size(), 1u) << "no second connection";
    EXPECT_EQ(held(), device);
    device->setState(ConnectionState::Connected);
    settle();
    ASSERT_EQ(cards().size(), 1u);
    // The device is Connected already and no further state report is due, so showDevice() has to
    // act on the current state by itself; it opens a second card beside the first.
    family->showDevice(first, false);
    EXPECT_EQ(cards().size(), 2u) << "the decision is taken again with the current state";

    family->showDevice(second, true);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(held(), device);
    EXPECT_EQ(held()->getVisibleDevice(), second);
    EXPECT_FALSE(made[0].expired()) << "the cards keep their own reference";
    // The test's own reference has to go first. As long as it lives, the weak pointer cannot
    // expire, whatever the family and the cards do.
    device.reset();
    closeCards();
    EXPECT_TRUE(made[0].expired()) << "the family let go of the first";

    // A report of the released device reaches nobody.
    family->updateDevice(first, true, true);
    EXPECT_FALSE(family->updateController());
}

TEST_F(FamilyDecisions, UnknownDevicesAreIgnored)
{
    // Is given the family but was never added to its device list, and that alone makes it unknown.
    KavoVisibleDevice stranger(family, nullptr);
    family->showDevice(&stranger, true);
    family->updateDevice(&stranger, true, true);
    EXPECT_FALSE(family->heldDevice());
    EXPECT_TRUE(made.empty());
}

// A Ferry Link on USB whose tunnel cannot be made has reported nothing: opening it goes straight
// to the firmware update and keeps the device for it, the update required in its bootloader (boot
// mode 10 or 11) and offered in a running unit (boot mode 1), whose application may be what
// makes no tunnel. Without the check (as after an update) the device is let go.
TEST(FerryLinkOnUsb, AUnitWithoutATunnelIsTakenToTheUpdate)
{
    struct Case {
        uint8_t bootMode;
        bool check;
        bool update;
        FirmwareUpdateDialog::UpdateStatus status;
    };
    // Rows three and four differ only in check, so it alone decides between the offer and letting
    // go. The status in the last row is not looked at, as no dialog is expected there.
    const Case cases[] = {
        {10, true, true, FirmwareUpdateDialog::Required},
        {11, true, true, FirmwareUpdateDialog::Required},
        {1, true, true, FirmwareUpdateDialog::Available},
        {1, false, false, FirmwareUpdateDialog::Available},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "boot mode " << int(c.bootMode) << (c.check ? ", checked" : ", unchecked"));
        // The bus is installed as a process-wide source by its address. The unit and the managers
        // that use it therefore end with the inner block, and the source is set back to nullptr
        // before the bus goes out of scope.
        Vyn::Loopback::FakeBus bus;
        Vyn::SetUSBDeviceSource(&bus);
        sim::SimUnitState state;
        state.productId = FerryLink::kProductId;
        state.serial = "ferryboot";
        state.bootMode = c.bootMode;
        state.streamingFace = false;
        // The build the simulated unit takes on with the update. It comes from the product table
        // so that it matches the firmware carried there and needs no change here when the row
        // changes.
        state.buildAfterUpdate = FerryLink::GetSupportedProductMap().at(FerryLink::kProductId).buildIdentifier.toStdString();
        {
            sim::SimUSBUnit unit(bus, state); // no setup port: the running unit has no tunnel
            unit.plug();
            QMainWindow window;
            auto* family = new FerryLinkFamily(&window);
            auto manager = ferrylinktest::addUsbManager(family);
            family->init();
            ASSERT_TRUE(waitUntil([family] { return family->devices().size() == 1; }, 10000));
            KavoVisibleDevice* visible = family->devices().front().get();
            family->showDevice(visible, c.check);
            if (c.update) {
                ASSERT_TRUE(waitUntil([family] { return bool(family->updateController()); }, 5000));
                ASSERT_TRUE(family->heldDevice()) << "kept for the update";
                // Idle makes the family let go of a device in the scripted cases; here the device
                // is kept in the same state because the update still needs it.
                EXPECT_EQ(family->heldDevice()->getConnectionState(), ConnectionState::Idle);
                EXPECT_TRUE(family->heldDevice()->getFirmwareUpdateAvailable()) << "nothing reported";
                ASSERT_TRUE(family->updateController()->dialog());
                EXPECT_EQ(family->updateController()->dialog()->status(), c.status);
                EXPECT_FALSE(family->updateController()->dialog()->isHidden());
                // The update is run through once, from a running unit; the rows in a bootloader
                // mode stop at the offer and close the dialog.
                if (c.bootMode == 1) {
                    // Accepted, the update takes the unit through its bootloader and back running the
                    // carried image.
                    FirmwareKeys::setPackageSharedValue(FirmwareKeys::Value{});
                    VynResourceFinder::ResourceDescription::setResourceLocation(IXOR_FERRYLINK_RESOURCES);
                    // A QPointer, because the dialog may be deleted while the wait below processes
                    // events; it then reads as null where a plain pointer would dangle.
                    QPointer<FirmwareUpdateDialog> dialog = family->updateController()->dialog();
                    emit dialog->yesClicked();
                    // Failed and a vanished dialog end the wait as well as Complete, so an update
                    // that goes wrong shows at once and does not use up the 30 seconds. Which of
                    // them it was is checked afterwards.
                    ASSERT_TRUE(waitUntil([&] {
                        return !dialog || dialog->status() == FirmwareUpdateDialog::Complete ||
                            dialog->status() == FirmwareUpdateDialog::Failed;
                    }, 30000));
                    ASSERT_TRUE(dialog);
                    EXPECT_EQ(dialog->status(), FirmwareUpdateDialog::Complete);
                    EXPECT_GE(unit.state().manifestations, 1);
                    EXPECT_EQ(unit.state().bootMode, 1);
                    EXPECT_FALSE(unit.state().firmware.empty());
                    FirmwareKeys::clear();
                    if (dialog)
                        dialog->close();
                } else {
                    family->updateController()->dialog()->close();
                }
            } else {
                // There is nothing to wait for, since the expected outcome is that nothing opens.
                // The queued state report is delivered once and must leave neither a controller
                // nor a held device.
                QCoreApplication::sendPostedEvents();
                EXPECT_FALSE(family->updateController());
                EXPECT_FALSE(family->heldDevice());
            }
            EXPECT_TRUE(cards().empty());
            // Deleted by hand so that the family goes before the test's reference to the manager.
            // Left to the window it would go after it, because locals are destroyed in reverse
            // order of declaration.
            delete family;
            manager.reset();
        }
        Vyn::SetUSBDeviceSource(nullptr);
    }
}

// A running Ferry Link on USB without a tunnel, offered its update: Continue (or an opening
// without the check, as after an update) opens nothing that could work, so a message over the
// main window says that it cannot be reached over USB and why; it is never left with nothing.
TEST(FerryLinkOnUsb, ContinueOnAUnitWithoutATunnelSaysWhyItCannotBeReached)
{
    // Both ways end in the same message: with the offer it appears only after the user has
    // declined, without it showDevice() leads there directly.
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "Continue on the offer" : "opened without the check");
        Vyn::Loopback::FakeBus bus;
        Vyn::SetUSBDeviceSource(&bus);
        sim::SimUnitState state;
        state.productId = FerryLink::kProductId;
        state.serial = "ferrycontinue";
        state.bootMode = 1;
        state.streamingFace = false;
        {
            sim::SimUSBUnit unit(bus, state); // no setup port: no tunnel
            unit.plug();
            QMainWindow window;
            window.show();
            auto* family = new FerryLinkFamily(&window);
            auto manager = ferrylinktest::addUsbManager(family);
            family->init();
            ASSERT_TRUE(waitUntil([family] { return family->devices().size() == 1; }, 10000));
            KavoVisibleDevice* visible = family->devices().front().get();
            family->showDevice(visible, offered);
            if (offered) {
                ASSERT_TRUE(waitUntil([family] { return bool(family->updateController()); }, 5000));
                QPointer<FirmwareUpdateDialog> dialog = family->updateController()->dialog();
                ASSERT_TRUE(dialog);
                EXPECT_EQ(dialog->status(), FirmwareUpdateDialog::Available);
                EXPECT_FALSE(family->unreachableMessage()) << "not before the user decides";
                emit dialog->noClicked(); // "Continue"
                // Hidden and deleted both count as closed, as the dialog may do either; the null
                // test has to come first.
                EXPECT_TRUE(waitUntil([&] { return !dialog || dialog->isHidden(); }));
            }
            ASSERT_TRUE(waitUntil([family] { return family->unreachableMessage() != nullptr; }, 5000));
            QPointer<CommonDialog> message = family->unreachableMessage();
            EXPECT_FALSE(message->isHidden());
            const QString body = message->bodyLabel()->text();
            EXPECT_TRUE(body.startsWith(QStringLiteral("The Ferry Link cannot be reached over USB: "))) << body.toStdString();
            // The text compared with is the sentence around an empty reason, prefix and full stop,
            // so a longer body proves that a reason stands between them. The check after it
            // catches a reason that brings its own full stop and is then given a second.
            EXPECT_GT(body.size(), QStringLiteral("The Ferry Link cannot be reached over USB: .").size())
                << "with the reason";
            EXPECT_FALSE(body.endsWith(QLatin1String(".."))) << body.toStdString();
            EXPECT_FALSE(message->closeButton()->isHidden());
            EXPECT_TRUE(cards().empty());
            EXPECT_FALSE(family->updateController());
            EXPECT_FALSE(family->heldDevice());
            QTest::mouseClick(message->closeButton(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return !message || message->isHidden(); }));
            delete family;
            manager.reset();
        }
        Vyn::SetUSBDeviceSource(nullptr);
    }
}

// ---- end to end over TCP -------------------------------------------------------------------------

namespace {

// Runs the real device class over loopback TCP against a simulated unit in this process, which the
// family finds through a service record made by the test. visible is null until start() has run,
// so tests that use it call start() first or set it themselves.
class FerryLinkTcp : public testing::Test {
protected:
    void SetUp() override
    {
        family = new FerryLinkFamily(&window);
        manager = ferrylinktest::addBonjourManager(family);
        sim.enableFerryLink();
    }
    void TearDown() override { closeCards(); }

    // The version is set before the simulated device starts, because it is what the device reports
    // in its opening blocks and what the update decision rests on.
    void start(const std::string& software, const std::string& hardware)
    {
        sim.setVersion(software, hardware);
        // Port 0 lets the system choose a free port, so a run does not depend on a fixed one. The
        // record can be made only afterwards, when sim.port() is known.
        ASSERT_TRUE(sim.start(0));
        ASSERT_TRUE(family->handlesBonjourArrival(record("127.0.0.1", sim.port())));
        ASSERT_EQ(family->devices().size(), 1u);
        visible = family->devices().front().get();
    }

    QMainWindow window;
    FerryLinkFamily* family = nullptr;
    std::shared_ptr<BonjourConnectionManager> manager;
    SetupSim::SimSetupDevice sim{"1.0"};
    KavoVisibleDevice* visible = nullptr;
};

} // namespace

TEST_F(FerryLinkTcp, TheCardOpensOnceThePreludeHasEndedWithCurrentFirmware)
{
    // Differs from the table's "3c4d5e01" in letter case alone. That no update is offered below
    // shows that build identifiers are compared without regard to case.
    start("3C4D5E01", "0100"); // the carried build in other letter case
    family->showDevice(visible, true);
    auto device = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Connecting);
    // While connecting, the build is not known and the answer is no. A USB unit without a tunnel
    // is the opposite case: its state is Idle, and there the same call gives true with nothing
    // reported.
    EXPECT_FALSE(device->getFirmwareUpdateAvailable()) << "nothing reported yet";
    ASSERT_EQ(cards().size(), 1u) << "the card says it is connecting";
    EXPECT_FALSE(cards().front()->pagesBuilt());
    EXPECT_TRUE(cards().front()->findChild<ConnectingStatusPage*>());
    ASSERT_TRUE(waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }));
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Connected);
    EXPECT_FALSE(device->getFirmwareUpdateAvailable());
    EXPECT_FALSE(family->updateController());
    auto* page = cards().front()->findChild<KavoSettingsPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->numTabs(), 2);
    EXPECT_TRUE(page->getTab(QStringLiteral("Setup")));
    EXPECT_TRUE(page->getTab(QStringLiteral("External IXOR Solen")));
    EXPECT_EQ(device->identity().getFriendlyName(), "Ferry Link Sim") << "the prelude filled the handlers";
    // The number moves with the set of blocks the device class registers, so adding or dropping a
    // handler has to be followed here.
    EXPECT_EQ(device->getBlockDescriptions().size(), 12u);
}

TEST_F(FerryLinkTcp, UpdateOfferFollowsTheFerryLinksOwnCompatibilityRule)
{
    struct Case {
        const char* software;
        const char* hardware; // "" leaves the key out
        bool compatible;
        bool update;
    };
    // An update is expected where the build differs and the hardware is compatible. Revisions are
    // read as hexadecimal: 0100 and 0200 pass, and 00FF, one below 0100, does not. A missing or
    // unreadable revision counts as compatible, so it does not keep a unit from its update.
    const Case cases[] = {
        {"deadbeef", "0100", true, true},   {"deadbeef", "0200", true, true}, {"deadbeef", "00FF", false, false},
        {"deadbeef", "0000", false, false}, {"deadbeef", "", true, true},     {"deadbeef", "zz", true, true},
        {"3c4d5e01", "0100", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.software) + " / " + c.hardware);
        SetupSim::SimSetupDevice device{"1.0"};
        device.enableFerryLink();
        device.setVersion(c.software, c.hardware);
        ASSERT_TRUE(device.start(0));
        // Potential and connected device are made straight through the factories, with no visible
        // device, so the family takes no decision and the device's own answer is tested by itself.
        const auto potential = FerryLink::PotentialBonjourDeviceBuilder(manager, record("127.0.0.1", device.port()));
        const auto connected = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(
            FerryLink::BlockProtocolDeviceFactory(nullptr, potential));
        ASSERT_TRUE(connected);
        // Both answers below depend on what the device has reported, so they are read only once
        // the opening blocks have come in and the state is Connected.
        ASSERT_TRUE(waitUntil([&] { return connected->getConnectionState() == ConnectionState::Connected; }));
        EXPECT_EQ(connected->isCompatibleHardware(), c.compatible);
        EXPECT_EQ(connected->getFirmwareUpdateAvailable(), c.update);
        connected->close();
    }
}

TEST_F(FerryLinkTcp, ADifferentBuildOnCompatibleHardwareIsOfferedAnUpdateNotACard)
{
    start("deadbeef", "0100");
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([this] { return bool(family->updateController()); }));
    // The controller can exist before the card has gone, so the closing is waited for and not
    // checked at once.
    EXPECT_TRUE(waitUntil([] { return cards().empty(); })) << "the connecting card makes way for the update";
    EXPECT_TRUE(family->heldDevice());
    // Shown again without the check (as after an update), the card opens over the held device.
    family->updateController()->dialog()->close();
    // The false skips the update check. With true, the same differing build would lead to the
    // offer again and not to the card.
    family->showDevice(visible, false);
    EXPECT_EQ(cards().size(), 1u);
}

TEST_F(FerryLinkTcp, IncompatibleHardwareIsNeverOfferedAnUpdate)
{
    // The build differs just as in the offer test; the revision below 0100 alone turns the outcome
    // into a card.
    start("deadbeef", "00FF");
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }));
    EXPECT_FALSE(family->updateController());
}

TEST_F(FerryLinkTcp, ASecondConnectionBesideTheCardsRefreshesTheStreamStatistics)
{
    start("3c4d5e01", "0100");
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }));
    // Fixes the count at one for the card's connection, so the two further down stands for exactly
    // one connection more.
    ASSERT_TRUE(waitUntil([this] { return sim.connectionCount() == 1; }));

    // What the applet factory will make: a connection of its own for the same device.
    const auto stats = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(
        FerryLink::BlockProtocolDeviceFactory(visible, visible->currentPotentialDevice()));
    ASSERT_TRUE(stats);
    {
        // The applet factory's answer runs a connection of its own too, and ends it with the applet.
        std::unique_ptr<QWidget> applet(FerryLink::EthernetAppletBuilder(
            visible, std::dynamic_pointer_cast<BonjourPotentialDevice>(visible->currentPotentialDevice())));
        // The applet lives only to the end of this block. Its own connection has to be gone again
        // by the time the count is compared with 2.
        EXPECT_TRUE(qobject_cast<StatsApplet*>(applet.get()));
    }
    struct Report {
        Status status;
        VideoMode mode;
        int video;
        int audio;
    };
    std::vector<Report> reports;
    QObject::connect(stats.get(), &FerryLinkConnectedDevice::streamingStatsChanged,
                     [&](Status s, VideoMode m, int v, int a) { reports.push_back({s, m, v, a}); });
    ASSERT_TRUE(waitUntil([&] { return stats->getConnectionState() == ConnectionState::Connected; }));
    ASSERT_TRUE(waitUntil([this] { return sim.connectionCount() == 2u; }));

    sim.setStreamState("Streaming", "1080p30", 6000000, 128000);
    // The opening may have brought reports already. Their number is noted so that only a newer one
    // can end the wait.
    const size_t before = reports.size();
    stats->refreshStreamingStats();
    ASSERT_TRUE(waitUntil([&] { return reports.size() > before && reports.back().status == Status::Streaming; }));
    EXPECT_EQ(reports.back().video, 6000000);
    EXPECT_EQ(reports.back().audio, 128000);
    EXPECT_TRUE(stats->isStreaming());

    // One value changes: all four are reported again.
    sim.setStreamState("Streaming", "1080p30", 4500000, 128000);
    const size_t once = reports.size();
    stats->refreshStreamingStats();
    // Waits for exactly one more report: a change of the video bitrate raises one signal with all
    // four values and not one signal per value. The mode is then compared with that of the report
    // before, as it did not change.
    ASSERT_TRUE(waitUntil([&] { return reports.size() == once + 1; }));
    EXPECT_EQ(reports.back().status, Status::Streaming);
    EXPECT_EQ(reports.back().mode, reports[once - 1].mode);
    EXPECT_EQ(reports.back().video, 4500000);
    EXPECT_EQ(reports.back().audio, 128000);

    // Flushing still counts as streaming, while Connected and Idle do not. Each status differs
    // from the one before it, so each refresh has a change to report and the wait can end.
    for (const char* status : {"Flushing", "Connected", "Idle"}) {
        sim.setStreamState(status, "1080p30", 0, 0);
        const size_t n = reports.size();
        stats->refreshStreamingStats();
        ASSERT_TRUE(waitUntil([&] { return reports.size() > n; })) << status;
        EXPECT_EQ(stats->isStreaming(), std::string(status) == "Flushing") << status;
    }
    // The card's connection is untouched by all this.
    EXPECT_EQ(family->heldDevice()->getConnectionState(), ConnectionState::Connected);
}

// The tile shows the name the device reports on any connection, the applet's as well: over a
// service record's older name at first, after a rename made elsewhere, and after the device went
// away and came back holding another name, also when that is the name this connection heard last
// while the tile showed another one.
TEST_F(FerryLinkTcp, TheTileFollowsTheNameTheDeviceReportsAlsoWhenItComesBack)
{
    // Shortens the pauses between reconnects for the whole process, so the last line of the test
    // sets them back to the constants of the class.
    StatsApplet::setReconnectTimesForTesting(50, 200);
    sim.setVersion("3c4d5e01", "0100");
    ASSERT_TRUE(sim.start(0));
    // Noted because the returning device has to listen on the same port: the applet goes on trying
    // the address it already has.
    const auto port = sim.port();
    BonjourInfo info = record("127.0.0.1", port);
    info.name = "Old Record Name";
    ASSERT_TRUE(family->handlesBonjourArrival(info));
    ASSERT_EQ(family->devices().size(), 1u);
    visible = family->devices().front().get();
    EXPECT_EQ(visible->deviceName(), QStringLiteral("Old Record Name"));

    std::unique_ptr<QWidget> applet(FerryLink::EthernetAppletBuilder(
        visible, std::dynamic_pointer_cast<BonjourPotentialDevice>(visible->currentPotentialDevice())));
    ASSERT_TRUE(qobject_cast<StatsApplet*>(applet.get()));
    auto* stats = static_cast<StatsApplet*>(applet.get());
    ASSERT_TRUE(waitUntil([&] { return visible->deviceName() == QStringLiteral("Ferry Link Sim"); }));

    {
        // Renamed from another connection: the device reports the new name to every client.
        const auto renamer = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(
            FerryLink::BlockProtocolDeviceFactory(nullptr, visible->currentPotentialDevice()));
        ASSERT_TRUE(renamer);
        // The name has to be reported before it is changed, so the rename starts from a filled
        // handler and the opening blocks cannot bring the old name in after it.
        ASSERT_TRUE(waitUntil([&] { return renamer->identity().hasFriendlyName(); }));
        renamer->identity().setFriendlyName("Studio Ferry");
        ASSERT_TRUE(waitUntil([&] { return visible->deviceName() == QStringLiteral("Studio Ferry"); }));
        renamer->close();
    }

    struct Return {
        const char* what;
        const char* shown; // what the tile shows while the device is away
        const char* label; // what the device holds when it comes back
    };
    // In the first row the tile shows "Studio Ferry" and the device comes back with another name.
    // In the second the connection hears the same name as last time, so a handler that told only
    // changes against its own last value would leave "Typed Name" on the tile.
    const Return returns[] = {
        {"back under its default name", nullptr, "Ferry Link Sim"},
        {"back under the name last heard, the tile showing another", "Typed Name", "Ferry Link Sim"},
    };
    std::unique_ptr<SetupSim::SimSetupDevice> back;
    for (const Return& r : returns) {
        SCOPED_TRACE(r.what);
        // In the first round the fixture's device holds the port, afterwards the one made by the
        // round before.
        if (back)
            back->stop();
        else
            sim.stop();
        // The loss is waited for before the typed name is set, so a report still arriving on the
        // old connection cannot overwrite it.
        ASSERT_TRUE(waitUntil([&] { return stats->device()->getConnectionState() != ConnectionState::Connected; }));
        if (r.shown)
            visible->setDeviceName(QString::fromLatin1(r.shown));
        const QString before = visible->deviceName();
        // make_unique builds the new device before the assignment destroys the old one. The old
        // one was stopped above, so the port is free when start() asks for it.
        back = std::make_unique<SetupSim::SimSetupDevice>("1.0");
        back->enableFerryLink();
        back->setVersion("3c4d5e01", "0100");
        ASSERT_TRUE(back->start(port));
        ASSERT_EQ(back->stateValue("IDENTITY", "Label"), r.label);
        // Makes sure the tile does not show the expected name already, as the wait below would
        // then pass at once and prove nothing.
        EXPECT_NE(before, QString::fromLatin1(r.label));
        ASSERT_TRUE(waitUntil([&] { return visible->deviceName() == QString::fromLatin1(r.label); }, 10000))
            << visible->deviceName().toStdString();
        EXPECT_EQ(stats->device()->getConnectionState(), ConnectionState::Connected);
    }
    // The applet goes first, so its connection ends while the simulated device still exists and
    // before the reconnect times change.
    applet.reset();
    StatsApplet::setReconnectTimesForTesting(StatsApplet::kReconnectFirstMs, StatsApplet::kReconnectLongestMs);
}

// A Ferry Link that takes the connection and stays silent, or hangs up before its prelude ends:
// its card is up at once saying "Connecting...", says the device is not answering after a
// while, tries again with growing pauses and shows its pages once the device answers. A
// connection made on a later attempt is the family's: it goes to the update when the device
// reports another build, as the first would have.
TEST_F(FerryLinkTcp, ASilentOrClosingFerryLinkShowsConnectingKeepsTryingAndOpensOnceItAnswers)
{
    struct Case {
        const char* what;
        bool silent;
        int closeInOpening;
        const char* software;
        bool update;
        const char* uniqueId;
    };
    // closeInOpening is the number of connections the device hangs up on before it lets one
    // through; the silent row needs none, as its device takes the connection and is muted instead.
    // The last row joins the retries with a differing build.
    const Case cases[] = {
        {"silent", true, 0, "3c4d5e01", false, "464c4e4b0011"},
        {"closing before its prelude ends", false, 8, "3c4d5e01", false, "464c4e4b0012"},
        {"closing, then reporting another build", false, 8, "deadbeef", true, "464c4e4b0013"},
    };
    // Eight refusals take at least 2.7 s of pauses (0.1, 0.2, then 0.4 s each): longer than the
    // 1.5 s after which the card says the device is not answering.
    KavoProductCard::setRetryTimesForTesting(100, 400, 1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSim::SimSetupDevice device{"1.0"};
        device.enableFerryLink();
        device.setVersion(c.software, "0100");
        device.faults().mute = c.silent;
        device.faults().closeInOpening = c.closeInOpening;
        ASSERT_TRUE(device.start(0));
        // Each round has an id of its own, so the family adds a new device and does not take it
        // for an earlier one; back() is then the one just added.
        ASSERT_TRUE(family->handlesBonjourArrival(record("127.0.0.1", device.port(), c.uniqueId)));
        KavoVisibleDevice* unit = family->devices().back().get();

        family->showDevice(unit, true);
        ASSERT_EQ(cards().size(), 1u) << "the card is up at once";
        QPointer<KavoProductCard> card = cards().front();
        // Gives an empty text once the card or its connecting page is gone, so it can be called at
        // any point without following a null pointer.
        auto message = [&] {
            auto* connecting = card ? card->findChild<ConnectingStatusPage*>() : nullptr;
            return connecting ? connecting->messageLabel()->text() : QString();
        };
        EXPECT_EQ(message(), "Connecting...");
        ASSERT_TRUE(waitUntil([&] { return card && card->isNotAnswering(); }, 15000));
        EXPECT_EQ(message(), "The device is not answering. Still trying to connect...");
        EXPECT_FALSE(card->pagesBuilt());
        ASSERT_TRUE(waitUntil([&] { return card && card->connectionAttempts() >= 2; }, 20000)) << "tried again";
        // Lets the silent device answer from now on. For the closing rows this changes nothing:
        // they get through once their eight refusals are used up.
        device.faults().mute = false;

        if (c.update) {
            ASSERT_TRUE(waitUntil([this] { return bool(family->updateController()); }, 30000));
            // The QPointer turns null when the card is deleted, so this asks for more than a
            // hidden card.
            EXPECT_TRUE(waitUntil([&] { return card.isNull(); })) << "the card makes way for the update";
            ASSERT_TRUE(family->heldDevice());
            EXPECT_EQ(family->heldDevice()->getConnectionState(), ConnectionState::Connected);
            EXPECT_EQ(family->updateController()->dialog()->status(), FirmwareUpdateDialog::Available);
            family->updateController()->dialog()->close();
        } else {
            ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 30000));
            // The mark was set for certain by the wait above, so this shows that a connection that
            // succeeds clears it again.
            EXPECT_FALSE(card->isNotAnswering());
            auto* page = card->findChild<KavoSettingsPage*>();
            ASSERT_TRUE(page);
            EXPECT_TRUE(page->getTab(QStringLiteral("Setup")));
            EXPECT_TRUE(page->getTab(QStringLiteral("External IXOR Solen")));
            EXPECT_EQ(family->heldDevice(), card->connectedDevice()) << "the connection that answered is the family's";
            EXPECT_FALSE(family->updateController());
        }
        // The device counts its refusals down. Zero shows that all eight were used, so the pages
        // or the offer really came after the hang-ups.
        EXPECT_EQ(device.faults().closeInOpening, 0);
        // Closed before the simulated device leaves its scope, so no card is left trying to reach
        // a device that no longer exists.
        closeCards();
    }
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// Cancel on the connecting card lets the connection go: a device that answers later opens nothing.
TEST_F(FerryLinkTcp, CancellingTheConnectingCardLetsTheConnectionGo)
{
    // Set before start(), so that the first connection is silent already and the card stays in its
    // connecting state until it is cancelled.
    sim.faults().mute = true;
    start("3c4d5e01", "0100");
    family->showDevice(visible, true);
    ASSERT_EQ(cards().size(), 1u);
    QPointer<KavoProductCard> card = cards().front();
    auto* connecting = card->findChild<ConnectingStatusPage*>();
    ASSERT_TRUE(connecting);
    // The connection has to be seen open first. Otherwise the count of 0 after the cancel could
    // just mean that none had been made yet.
    ASSERT_TRUE(waitUntil([this] { return sim.connectionCount() == 1u; }));
    connecting->cancelButton()->click();
    // Closed outside any event loop, the card goes when deferred deletions are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card.isNull());
    EXPECT_FALSE(family->heldDevice());
    EXPECT_FALSE(family->card());
    ASSERT_TRUE(waitUntil([this] { return sim.connectionCount() == 0u; })) << "the socket is closed";
    // A cancel does not bar the device: opened again, and answering this time, it gets a new
    // connection and a card with its pages.
    sim.faults().mute = false;
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }));
}
