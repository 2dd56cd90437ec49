// The legacy family as the host drives it: which services it takes (TXT class and name), removal
// and update by service name and unique id, one device per unit whatever the order of its
// halves, and the build information.
#include "VynLegacyProducts.h"
#include "FakeLegacyDevices.h"
#include "HighDpiPixmap.h"
#include "IxorFamily.h"
#include "IxorProductCard.h"
#include "USBIxor.h"
#include "VisibleIxor.h"
#include "Waits.h"

#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::waitUntil;

namespace {

// Builds the record the tests feed in. The defaults form a pair the family accepts, so a test only
// spells out what it varies. An empty id leaves the "unique id" key out of the text map altogether
// instead of storing an empty value.
BonjourInfo service(const std::string& name, const std::string& id, const std::string& cls = "IxorSwitcher",
                    const std::string& model = "IXOR Live")
{
    BonjourInfo r;
    r.name = name;
    r.type = "_corvane._tcp";
    r.domain = "local.";
    r.text["class"] = cls;
    r.text["name"] = model;
    if (!id.empty())
        r.text["unique id"] = id;
    return r;
}

// Runs a real family on a real window, with its three USB notifier sources replaced by doubles. A
// test drives the network side by calling the handlesBonjour functions and the USB side through
// the doubles' delegates.
class LegacyFamily : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Timings and notifier sources are both put in place before init(), so that the family
        // starts up against the doubles and with short waits. The source lambdas hand out
        // addresses of fixture members, which is why the family must not outlive the fixture.
        family = new IxorFamily(&window);
        UsbDeviceTimings fast;
        fast.waitBeforeAnnouncing = 5;
        fast.readyPoll = 10;
        fast.powerPoll = 10;
        family->usbController()->setTimings(fast);
        UsbNotifierSources sources;
        sources.panel = [this] { return &panels; };
        sources.switcherUsb = [this] { return &switchers; };
        sources.gpiTally = [this] { return &tallies; };
        family->usbController()->setNotifierSources(sources);
        family->init();
    }
    // Deleting here, ahead of the member destructors, means the family goes while the window,
    // notifiers and device doubles it was given still exist.
    void TearDown() override { delete family; }

    // Plugs a double in through its notifier and waits until the family shows it.
    template <typename Device>
    void plug(Device& device)
    {
        // The spy is connected before the delegate is called, so an announcement can't slip by
        // unseen. The branches use if constexpr because each delegate call has to compile only for
        // its own device type; a type that is neither switcher nor panel is treated as a tally.
        QSignalSpy added(family, &IxorFamily::usbDeviceAdded);
        if constexpr (std::is_same_v<Device, fakes::FakeSwitcher>)
            switchers.delegate->switcherAdded(&device);
        else if constexpr (std::is_same_v<Device, fakes::FakePanel>)
            panels.delegate->panelAdded(&device);
        else
            tallies.delegate->gpiTallyAdded(&device);
        // A fatal assertion in a helper returns from the helper only. The calling test carries on,
        // so a failed plug also shows up in the checks that follow it.
        ASSERT_TRUE(waitUntil([&] { return added.count() > 0; }));
    }

    // Doubles outlive the family, which releases them when it goes.
    fakes::DeviceState& newState()
    {
        // Each state is allocated on its own, so references handed out earlier stay valid when the
        // vector grows.
        states.push_back(std::make_unique<fakes::DeviceState>());
        return *states.back();
    }
    // Makes a double bound to a state the test keeps hold of, so the test can change the unit's
    // behaviour or read its reference count after plugging it in.
    template <typename Device>
    Device& newDevice(fakes::DeviceState& state)
    {
        auto d = std::make_shared<Device>(state);
        kept.push_back(d);
        return *d;
    }
    // Declared before kept, so it is destroyed after it: the doubles go first and the states they
    // were built on go last.
    std::vector<std::unique_ptr<fakes::DeviceState>> states;
    // A shared_ptr<void> remembers how to destroy the type it was made with, so one vector can own
    // all three kinds of double.
    std::vector<std::shared_ptr<void>> kept;
    QMainWindow window;
    IxorFamily* family = nullptr;
    fakes::FakePanelNotifier panels;
    fakes::FakeSwitcherNotifier switchers;
    fakes::FakeTallyNotifier tallies;
};

} // namespace

TEST_F(LegacyFamily, AnswersTheHostsQuestions)
{
    EXPECT_EQ(family->getName(), "IXOR");
    EXPECT_TRUE(family->isNetworkDiscoverable());
    EXPECT_TRUE(family->getBonjourServiceNames().isEmpty());
    EXPECT_TRUE(family->okToClose());
    EXPECT_TRUE(family->getCrossMenuOptions().isEmpty());
    // The record is one that an arrival would accept, so the refusal concerns the resolve step and
    // not the record's contents.
    EXPECT_FALSE(family->handlesBonjourResolved(service("A", "1"), true, "h", "127.0.0.1", 1));
}

TEST_F(LegacyFamily, TakesOnlyLegacyClassesWithAKnownModelName)
{
    struct Case {
        const char* cls;
        const char* model;
        bool taken;
    };
    // Class and model must both match, whole and with the same case: "ixorswitcher",
    // "IxorSwitcherX" and "ixor live" each spoil one half of an otherwise good pair.
    const Case cases[] = {
        {"IxorSwitcher", "IXOR Live", true},     {"IxorPanel", "IXOR Live Panel", true},
        {"VideoControl", "TallyBox", true},      {"IxorSwitcher", "IXOR Nonesuch", false},
        {"ixorswitcher", "IXOR Live", false},    {"IxorSwitcherX", "IXOR Live", false},
        {"", "IXOR Live", false},                {"FerryLink", "IXOR Live", false},
        {"IxorSwitcher", "ixor live", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " / " + c.model);
        // The counter gives every record its own name and id, such as "S0" with "id0", so accepted
        // ones can't merge and each adds exactly one device.
        const BonjourInfo r = service("S" + std::to_string(n), "id" + std::to_string(n), c.cls, c.model);
        ++n;
        const int before = family->devices().size();
        EXPECT_EQ(family->handlesBonjourArrival(r), c.taken);
        EXPECT_EQ(family->handlesBonjourUpdate(r), c.taken);
        // Measured after both calls: an accepted record adds one device on arrival and none on the
        // update that follows, while a refused one adds nothing through either call.
        EXPECT_EQ(family->devices().size(), before + (c.taken ? 1 : 0));
    }
    // A record without a class key is refused.
    BonjourInfo bare;
    // The model name is a known one, so the missing class key is the only ground for refusal.
    bare.name = "bare";
    bare.text["name"] = "IXOR Live";
    EXPECT_FALSE(family->handlesBonjourArrival(bare));
}

TEST_F(LegacyFamily, RemovalLooksAtTheClassAndTheFeedingService)
{
    QSignalSpy removed(family, &Family::deviceRemoved);
    ASSERT_TRUE(family->handlesBonjourArrival(service("Main", "u1")));
    // Another class is not ours; an unknown name still reaches the check (and finds no device).
    EXPECT_FALSE(family->handlesBonjourRemoval(service("Main", "u1", "FerryLink")));
    // Refused because no device has the id "u2". The successful removal further down uses the same
    // unknown model with "u1", which shows that the model plays no part in a removal.
    EXPECT_FALSE(family->handlesBonjourRemoval(service("Main", "u2", "IxorSwitcher", "Nonesuch")));
    // A service that does not feed the device is refused.
    EXPECT_FALSE(family->handlesBonjourRemoval(service("Other", "u1")));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(family->handlesBonjourRemoval(service("Main", "u1", "IxorSwitcher", "Nonesuch")));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(family->devices().isEmpty());
    // The stored service record has to go along with the device, or it could still be picked as a
    // replacement feed.
    EXPECT_EQ(family->serviceRecords().size(), 0);
}

TEST_F(LegacyFamily, ASecondServiceOfTheUnitKeepsItsNetworkHalf)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    ASSERT_TRUE(family->handlesBonjourArrival(service("eth0", "u1")));
    ASSERT_TRUE(family->handlesBonjourArrival(service("eth1", "u1")));
    ASSERT_EQ(family->devices().size(), 1);
    // The second service joins the existing device, so the arrival is announced once although two
    // records came in.
    EXPECT_EQ(arrived.count(), 1);
    VisibleIxor* device = family->devices().first();
    // The latest arrival becomes the feeding service, so "eth1" replaces "eth0" here while the
    // "eth0" record stays stored as a fallback.
    EXPECT_TRUE(device->matchesInfoName("eth1"));
    // The feeding service leaves: the other stored record takes its place.
    EXPECT_TRUE(family->handlesBonjourRemoval(service("eth1", "u1")));
    ASSERT_EQ(family->devices().size(), 1);
    // Fetched again, so the checks don't depend on the same object having survived the removal.
    device = family->devices().first();
    EXPECT_TRUE(device->hasNetwork());
    EXPECT_TRUE(device->matchesInfoName("eth0"));
    EXPECT_TRUE(family->handlesBonjourRemoval(service("eth0", "u1")));
    EXPECT_TRUE(family->devices().isEmpty());
}

TEST_F(LegacyFamily, AServiceWhoseUniqueIdChangesFeedsTheRightDevice)
{
    ASSERT_TRUE(family->handlesBonjourArrival(service("Main", "old")));
    ASSERT_TRUE(family->handlesBonjourArrival(service("Spare", "new")));
    ASSERT_EQ(family->devices().size(), 2);
    QSignalSpy removed(family, &Family::deviceRemoved);
    // "Main" fed the device "old" and now reports the id "new", which "Spare" already feeds. Two
    // devices become one, fed by "Main", and it takes the model from the update: 0x6312 where
    // "Spare" had announced an IXOR Live.
    EXPECT_TRUE(family->handlesBonjourUpdate(service("Main", "new", "IxorSwitcher", "IXOR Live Pro")));
    // The old device had nothing else and is gone; the new id's device took the service.
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(family->devices().size(), 1);
    VisibleIxor* device = family->devices().first();
    EXPECT_EQ(device->getUniqueId(), "new");
    EXPECT_TRUE(device->matchesInfoName("Main"));
    EXPECT_EQ(device->productId(), 0x6312);
    // An update of the feeding service changes the model in place.
    EXPECT_TRUE(family->handlesBonjourUpdate(service("Main", "new", "IxorSwitcher", "IXOR Live")));
    EXPECT_EQ(family->devices().first()->productId(), 0x6311);
    EXPECT_EQ(family->devices().size(), 1);
}

TEST_F(LegacyFamily, EmptyUniqueIdsNeverMerge)
{
    ASSERT_TRUE(family->handlesBonjourArrival(service("A", "")));
    ASSERT_TRUE(family->handlesBonjourArrival(service("B", "")));
    // Two records without an id say nothing about being the same unit, so a missing id must not
    // count as a match.
    EXPECT_EQ(family->devices().size(), 2);
}

TEST_F(LegacyFamily, UsbUnitsOfEachKindBecomeTiles)
{
    fakes::DeviceState& sw = newState();
    fakes::DeviceState& panel = newState();
    fakes::DeviceState& tally = newState();
    sw.mac = "021c7a000010";
    panel.mac = "021c7a000011";
    panel.productId = 0x6301;
    tally.mac = "021c7a000012";
    tally.productId = 0x6201;
    auto& s = newDevice<fakes::FakeSwitcher>(sw);
    auto& p = newDevice<fakes::FakePanel>(panel);
    auto& t = newDevice<fakes::FakeTally>(tally);
    plug(s);
    plug(p);
    plug(t);
    ASSERT_EQ(family->devices().size(), 3);
    // Listed in plugging order, because the loop below pairs each entry with the device at the
    // same index.
    const uint32_t categories[] = {VisibleIxor::Switcher, VisibleIxor::Panel, VisibleIxor::GPITally};
    for (int i = 0; i < 3; ++i) {
        VisibleIxor* d = family->devices().at(i);
        EXPECT_TRUE(d->hasUsb());
        EXPECT_FALSE(d->hasNetwork());
        EXPECT_EQ(d->category(), categories[i]);
        EXPECT_EQ(d->deviceName(), "Desk");
        EXPECT_FALSE(d->modelImage().isNull()) << i;
    }
    // Unplugging removes the tile and the references.
    QSignalSpy removed(family, &Family::deviceRemoved);
    // The checks follow without a wait, so removal has to complete within the delegate call,
    // including the release of the family's references.
    panels.delegate->panelRemoved(&p);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(panel.refs, 0);
    EXPECT_EQ(family->devices().size(), 2);
}

TEST_F(LegacyFamily, OneUnitSeenBothWaysIsOneTileInEitherOrder)
{
    const QImage both = GetHighDpiPixmapIfRequired(QStringLiteral(":/Launcher_Connection_Both")).toImage();
    // Two null images compare equal, so without this check a missing resource could let the icon
    // comparison below pass for nothing.
    ASSERT_FALSE(both.isNull());
    for (bool usbFirst : {true, false}) {
        SCOPED_TRACE(usbFirst ? "USB first" : "network first");
        fakes::DeviceState& state = newState();
        // The same value serves as the service's unique id below; this is what joins the two
        // halves.
        state.mac = "021c7a0000aa";
        auto& s = newDevice<fakes::FakeSwitcher>(state);
        const BonjourInfo net = service("Studio", "021c7a0000aa");
        // A fresh spy for each pass: the second half must extend the tile and not announce
        // another, so one arrival is expected in either order.
        QSignalSpy arrived(family, &Family::deviceArrived);
        if (usbFirst) {
            plug(s);
            ASSERT_TRUE(family->handlesBonjourArrival(net));
        } else {
            ASSERT_TRUE(family->handlesBonjourArrival(net));
            plug(s);
        }
        ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1 && family->devices()[0]->hasUsb(); }));
        VisibleIxor* d = family->devices().first();
        EXPECT_TRUE(d->hasNetwork());
        EXPECT_EQ(arrived.count(), 1);
        EXPECT_EQ(d->launcherConnectionIcon().toImage(), both);
        EXPECT_TRUE(d->hasControlApp());
        // Both halves are taken away before the next pass, which uses the same id again and needs
        // an empty list to start from. The tile disappears only once the network half has gone
        // too.
        switchers.delegate->switcherRemoved(&s);
        ASSERT_TRUE(family->handlesBonjourRemoval(net));
        EXPECT_TRUE(family->devices().isEmpty());
        EXPECT_EQ(state.refs, 0);
    }
}

TEST_F(LegacyFamily, AUsbIdReadLaterJoinsTheNetworkHalf)
{
    fakes::DeviceState& state = newState();
    state.ready = false; // no id until it is ready
    state.mac = "021c7a0000bb";
    auto& s = newDevice<fakes::FakeSwitcher>(state);
    ASSERT_TRUE(family->handlesBonjourArrival(service("Studio", "021c7a0000bb")));
    // Calls the delegate directly and then waits on the device list, since what matters here is
    // the separate second tile and not just the announcement.
    switchers.delegate->switcherAdded(&s);
    // Announced while not ready: a tile of its own, under the waiting name.
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 2; }));
    // Index 1 is the USB tile, as the network device arrived first.
    EXPECT_EQ(family->devices().at(1)->deviceName(), "Connecting, please wait...");
    // The double reads this shared state, so the next ready poll finds the id and the two tiles
    // collapse into one.
    state.ready = true;
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1; }));
    VisibleIxor* d = family->devices().first();
    EXPECT_TRUE(d->hasUsb());
    EXPECT_TRUE(d->hasNetwork());
    // The joined tile shows the name read over USB, not the service name "Studio".
    EXPECT_EQ(d->deviceName(), "Desk");
}

TEST_F(LegacyFamily, BuildInformationListsTheCarriedFirmware)
{
    const QString info = family->getBuildInfo();
    const QStringList lines = info.split(QLatin1Char('\n'));
    // Stops the test before the indexed reads below could run past the end of a short text.
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[0], "** Build information");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(QRegularExpression("^\\tTime: +\\t\\d{12}$").match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("\tRC Tag: "));
    EXPECT_TRUE(QRegularExpression("^\\tRevision: +\\t[0-9a-f]{40}$").match(lines[4]).hasMatch());
    // The labels share one width.
    EXPECT_EQ(lines[2].indexOf('\t', 1), lines[3].indexOf('\t', 1));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "** Device information");
    // Counts product headings: a blank line, then exactly one tab, some text and a colon. Property
    // lines begin with two tabs and don't match.
    EXPECT_EQ(info.count(QRegularExpression("\\n\\n\\t[^\\t][^\\n]*:\\n")), 15);
    EXPECT_TRUE(info.contains("\n\n\tCorvane IXOR Live:\n\t\tProduct ID:\t\t0x6311\n"));
    EXPECT_TRUE(info.contains("\t\tXMEGA CRC:\t\t0xc5e40011\n"));
    EXPECT_TRUE(info.contains("\n\n\tCorvane IXOR Tally Box:\n\t\tProduct ID:\t\t0x6201\n\t\tAVR32 Version:"));
    EXPECT_EQ(info.count("CCG3 Version:"), 1);
    // Every checksum comes from the product data: none is made up for a model without a row.
    EXPECT_TRUE(info.contains("\t\tAVR32 Version:\t\t0x20\n\t\tAVR32 Checksum:\t\t0x9c3a0201\n"));
    EXPECT_FALSE(info.contains("0xc5e40031"));
    EXPECT_FALSE(info.contains("0xc5e40032"));
    const QRegularExpression crc("XMEGA CRC:\\t\\t0x([0-9a-f]{8})\\n");
    for (auto it = crc.globalMatch(info); it.hasNext();) {
        const uint32_t value = it.next().captured(1).toUInt(nullptr, 16);
        // Zero is accepted without a matching row; any other printed checksum has to be found in
        // the product table.
        bool known = value == 0;
        for (const auto& row : Vyn::LegacyProducts::kXmegaChecksums)
            known = known || row.checksum == value;
        EXPECT_TRUE(known) << std::hex << value;
    }
}

TEST_F(LegacyFamily, AnUpdateResultDecidesWhetherACardOpens)
{
    // A card opens for every result listed except Failed and EngineeringPortDone, and Declined
    // opens one only while the unit isn't bricked.
    struct Case {
        int result;
        bool bricked;
        bool card;
    };
    const Case cases[] = {
        {FirmwareUpdateController::Failed, false, false},
        {FirmwareUpdateController::EngineeringPortDone, false, false},
        {FirmwareUpdateController::Declined, false, true},
        {FirmwareUpdateController::Declined, true, false},
        {FirmwareUpdateController::NothingToDo, false, true},
        {FirmwareUpdateController::UsbDone, false, true},
        {FirmwareUpdateController::NetworkDone, false, true},
    };
    fakes::DeviceState& state = newState();
    auto& s = newDevice<fakes::FakeSwitcher>(state);
    plug(s);
    VisibleIxor* device = family->devices().first();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        if (c.bricked)
            device->getUsbDevice()->declareBricked();
        ASSERT_TRUE(family->createUpdater(device, &window));
        // QPointer turns null when the controller is destroyed, which lets the test watch for its
        // deletion without touching freed memory.
        QPointer<FirmwareUpdateController> controller = family->updateController();
        // Emitting the signal by hand stands in for the end of an update, so no real update has to
        // run. The family must let go of its controller within the emit, as the next line checks.
        emit controller->firmwareUpdated(c.result);
        EXPECT_EQ(family->updateController(), nullptr);
        const auto cards = window.findChildren<IxorProductCard*>();
        EXPECT_EQ(cards.size(), c.card ? 1 : 0);
        // Cards are children of the window; deleting them here lets the next pass count from zero.
        qDeleteAll(cards);
        // Deferred deletions are carried out only when their events are delivered, so each try of
        // the condition sends them explicitly.
        waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return controller.isNull();
        });
        EXPECT_TRUE(controller.isNull());
        // Replugging replaces the bricked device with a new one for the remaining cases. The old
        // pointer is dead after the removal, so it is fetched again.
        if (c.bricked) {
            switchers.delegate->switcherRemoved(&s);
            plug(s);
            device = family->devices().first();
        }
    }
    EXPECT_FALSE(family->createUpdater(nullptr, &window));
}

TEST_F(LegacyFamily, ALanguageUpdateGoesThroughTheUpdateController)
{
    ASSERT_TRUE(family->handlesBonjourArrival(service("Main", "u1", "IxorSwitcher", "IXOR Live")));
    VisibleIxor* device = family->devices().first();
    ASSERT_FALSE(device->hasOnDeviceFontRendering());
    family->onLanguageUpdateRequested(device, &window, "de-de");
    ASSERT_NE(family->updateController(), nullptr);
    EXPECT_EQ(family->updateController()->language, "de-de");
    EXPECT_EQ(family->updateController()->device, device);

    // A unit that renders its own fonts changes its language over a connection of its own.
    ASSERT_TRUE(family->handlesBonjourArrival(service("Studio", "u2", "IxorSwitcher", "IXOR Live Studio")));
    VisibleIxor* studio = family->findDevicesMatching("u2").first();
    ASSERT_TRUE(studio->hasOnDeviceFontRendering());
    // The first request's controller is still in place, so an unchanged pointer shows that the
    // second request created no controller of its own.
    FirmwareUpdateController* before = family->updateController();
    family->onLanguageUpdateRequested(studio, &window, "ja-jp");
    EXPECT_EQ(family->updateController(), before);
}
