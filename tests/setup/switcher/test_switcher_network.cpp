// The switcher's network connected device against the simulated switcher on its own loopback
// address, port 9977: connection states, the signals of reported changes, one key per setter,
// the drained close, resolution with retries, and the block-protocol port whatever is advertised.
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoFactories.h"
#include "KavoFamily.h"
#include "OwnLoopback.h"
#include "SimSetupDevice.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMainWindow>
#include <QSignalSpy>
#include <QUnhandledException>

#include <atomic>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// The record built by record() advertises this same id as the text "5105", so the two have to
// change together.
constexpr uint16_t kProduct = 0x5105; // IXOR Extreme: tethering, record and stream

// A Qt message handler is a plain function pointer and can't carry captures, so what it collects
// has to live at namespace scope.
QStringList s_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        s_warnings.append(text);
}

// The fixture plays the host's part. It owns the window, family and connection manager, answers
// the family's resolution requests through onResolve, and keeps the device under test with the
// potential device it was made from. The simulator is only configured in SetUp(); each test starts
// it through open(), connectNow() or startSim().
class SwitcherNetwork : public testing::Test {
protected:
    void SetUp() override
    {
        // With 10 ms between attempts, ten resolutions fit easily inside one wait. The setting is
        // static and would reach other tests in the process, so TearDown() puts the normal delay
        // back.
        IxorKavoBonjourConnectedDevice::setResolveRetryMsForTesting(10);
        family = new KavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, &window);
        manager = std::make_shared<IxorKavoLegacyBonjourConnectionManager>(
            family, IxorKavo::GetSupportedProductMap(), IxorKavo::BonjourConnectedDeviceFactory,
            IxorKavo::BonjourFirmwareUpdaterBuilder, IxorKavo::BonjourPotentialDeviceBuilder);
        family->addConnectionManager(manager);
        // The port is noted before the handler runs, so a request is recorded even when a test has
        // set no handler to answer it.
        QObject::connect(family, &Family::bonjourResolveRequestedWithPort, [this](BonjourInfo const& info, int port) {
            resolvePorts.push_back(port);
            if (onResolve)
                onResolve(info);
        });
        sim.enableSwitcher(kProduct, "IXOR Extreme", "Desk A");
    }
    void TearDown() override
    {
        // The device goes first, then the potential device it was made from, both while the
        // simulator, the manager and the window still exist.
        device.reset();
        potential.reset();
        IxorKavoBonjourConnectedDevice::setResolveRetryMsForTesting(IxorKavoBonjourConnectedDevice::kResolveRetryMs);
    }

    // Only useful once startSim() has put the simulator on its address, which is the order each
    // caller keeps.
    QString simAddress() const { return QHostAddress(sim.address()).toString(); }

    // An empty host stands for a service that was announced but not yet resolved, which makes the
    // device ask for a resolution. With an address it connects directly.
    BonjourInfo record(const std::string& host)
    {
        BonjourInfo info;
        info.name = "Desk A";
        info.type = "_corvane._tcp";
        info.domain = "local.";
        info.interfaceIndex = 1;
        info.hostName = host;
        info.port = 5961; // advertised, never used
        // The product id is hexadecimal text without a prefix. The unique id is the one the device
        // is expected to report once it is connected.
        info.text = {{"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"}};
        return info;
    }

    // The simulated device on 9977 at a loopback address of this process's own.
    bool startSim()
    {
        return testsupport::startOnOwnLoopback(sim, 77, IxorKavoBonjourConnectedDevice::kBlockProtocolPort);
    }

    // Starts the simulated device and opens the connected device for a record with its address,
    // or with none.
    void open(bool withAddress)
    {
        // The ASSERT macros need a function returning void, so this helper leaves its results in
        // potential and device instead of returning them.
        ASSERT_TRUE(startSim());
        const std::string host = withAddress ? simAddress().toStdString() : std::string();
        potential = IxorKavo::BonjourPotentialDeviceBuilder(manager, record(host));
        ASSERT_TRUE(potential);
        auto made = IxorKavo::BonjourConnectedDeviceFactory(nullptr, potential);
        // The factory returns the base type. The cast gives access to the switcher's own getters
        // and setters, and is null if the factory made some other kind of device.
        device = std::dynamic_pointer_cast<IxorKavoBonjourConnectedDevice>(made);
        ASSERT_TRUE(device);
    }

    void connectNow()
    {
        open(true);
        // Being connected is not enough to start from, because the settings arrive in blocks of
        // their own. The language list, empty before, stands for them: four entries is the
        // simulator's whole list.
        ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
        // The prelude's blocks are in.
        ASSERT_TRUE(waitUntil([this] { return device->getSupportedLanguages().size() == 4; }));
        // Drops what the connection itself exchanged, so that tests can count exactly the blocks
        // their own calls cause.
        sim.clearTranscript();
    }

    // Returns copies in order of arrival, or an empty list, so a result stays usable after the
    // transcript is cleared. Each call looks afresh, which lets waitUntil() poll it.
    std::vector<BlockProtocol::Block> receivedNamed(const std::string& name) const
    {
        std::vector<BlockProtocol::Block> out;
        for (const auto& b : sim.received())
            if (b.name() == name)
                out.push_back(b);
        return out;
    }

    // Declared first and so destroyed last: the family is created with this window and is never
    // deleted here, while the manager that refers to the family goes earlier.
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<IxorKavoLegacyBonjourConnectionManager> manager;
    SetupSim::SimSetupDevice sim{"1.0"};
    std::shared_ptr<BonjourPotentialDevice> potential;
    std::shared_ptr<IxorKavoBonjourConnectedDevice> device;
    std::vector<int> resolvePorts;
    // Left empty, a resolution request is only recorded. A test that wants to answer has to set it
    // before open(), since the request can follow as soon as the device exists.
    std::function<void(BonjourInfo const&)> onResolve;
};

} // namespace

TEST_F(SwitcherNetwork, ConnectsThroughTheStatesAndReadsThePrelude)
{
    std::vector<ConnectionState> states;
    ASSERT_TRUE(startSim());
    potential = IxorKavo::BonjourPotentialDeviceBuilder(manager, record(simAddress().toStdString()));
    // Built directly instead of through open(), so that nothing runs between the construction, the
    // check of the first state and the hooking of the signal.
    device = std::make_shared<IxorKavoBonjourConnectedDevice>(nullptr, potential);
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Connecting);
    QObject::connect(device.get(), &ConnectedDevice::connectionStateChanged, [&](ConnectionState s) { states.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return device->getConnectionState() == ConnectionState::Connected; }));
    // Connecting was already set when the constructor returned, before the signal was hooked, so
    // the list holds the one change that follows and shows that no state is reported twice.
    EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::Connected}));
    EXPECT_TRUE(resolvePorts.empty()) << "an address needs no resolution";
    ASSERT_TRUE(waitUntil([&] { return device->getSupportedLanguages().size() == 4; }));
    EXPECT_EQ(device->getSupportedLanguages(), (std::vector<std::string>{"en-us", "de-de", "fr-fr", "ja-jp"}));
    EXPECT_EQ(device->getSwitchingMode(), IxorKavoDeviceHelper::ProgramPreview);
    EXPECT_TRUE(device->getDropDve());
    EXPECT_FALSE(device->getDropChroma());
    EXPECT_EQ(device->getButtonLedBacklightLevel(), 60u);
    EXPECT_EQ(device->getDeviceName(), "Desk A");
    EXPECT_EQ(device->getReportedUniqueId(), "5153494d000000000000000000000001");
    EXPECT_EQ(device->getCurrentIpAddress().address, sim.address());
    EXPECT_FALSE(device->isUSBConnected());
    EXPECT_FALSE(device->getDhcpEnabled());
    // A default-constructed triple means that no static address is reported.
    EXPECT_EQ(device->getStaticIpAddress(), IxorKavoConnectedDevice::NetworkAddressTriple());
    // A missing potential device is refused by the constructor with an exception; the factories
    // answer null instead.
    EXPECT_THROW(IxorKavoBonjourConnectedDevice(nullptr, nullptr), std::runtime_error);
}

TEST_F(SwitcherNetwork, ReportedChangesEmitExactlyTheirSignals)
{
    connectNow();
    QSignalSpy name(device.get(), &IxorKavoConnectedDevice::deviceNameChanged);
    QSignalSpy mode(device.get(), &IxorKavoConnectedDevice::switchingModeChanged);
    QSignalSpy dve(device.get(), &IxorKavoConnectedDevice::dropDveChanged);
    QSignalSpy chroma(device.get(), &IxorKavoConnectedDevice::dropChromaChanged);
    QSignalSpy level(device.get(), &IxorKavoConnectedDevice::buttonLedBacklightLevelChanged);
    QSignalSpy language(device.get(), &IxorKavoConnectedDevice::languageChanged);
    QSignalSpy record(device.get(), &IxorKavoConnectedDevice::recordAndStreamChanged);
    QSignalSpy priority(device.get(), &IxorKavoConnectedDevice::networkInterfacePriorityChanged);
    std::vector<const char*> order;
    QObject::connect(device.get(), &IxorKavoConnectedDevice::dropDveChanged, [&] { order.push_back("dve"); });
    QObject::connect(device.get(), &IxorKavoConnectedDevice::buttonLedBacklightLevelChanged, [&] { order.push_back("level"); });
    // Each expected signal is removed with takeFirst() once checked, so a sum of zero afterwards
    // shows that no other signal came and none came twice.
    auto all = [&] { return name.count() + mode.count() + dve.count() + chroma.count() + level.count() + language.count()
                     + record.count() + priority.count(); };

    BlockProtocol::Block panel("IXOR MINI PANEL SETTINGS");
    // The backlight goes from 60 to 25 and the picture in picture key from on to off, but mode 2
    // is the one already held and must stay silent. The backlight is listed first on purpose,
    // since its signal is expected second.
    panel.addKeyValues({{"Button led backlight level", "25"}, {"Drop picture in picture key", "0"}, {"Switching mode", "2"}});
    sim.sendToClients(panel);
    // The backlight signal is the later of the two, so once it is in, the other count can be
    // checked without a wait.
    ASSERT_TRUE(waitUntil([&] { return level.count() == 1; }));
    EXPECT_EQ(dve.count(), 1);
    EXPECT_EQ(level.takeFirst().at(0).toUInt(), 25u);
    EXPECT_EQ(dve.takeFirst().at(0).toBool(), false);
    EXPECT_EQ(order, (std::vector<const char*>{"dve", "level"})) << "in the order of the mapping, not of the block";
    EXPECT_EQ(all(), 0);

    BlockProtocol::Block label("IXOR SWITCHER DEVICE");
    // The markup in the label has to come through as plain characters, neither stripped nor
    // escaped. The host name is a key that none of the watched signals stands for.
    label.addKeyValues({{"Label", "<i>Desk B</i>"}, {"Host name", "ixor-sim-switcher"}});
    sim.sendToClients(label);
    ASSERT_TRUE(waitUntil([&] { return name.count() == 1; }));
    EXPECT_EQ(name.takeFirst().at(0).toString(), "<i>Desk B</i>") << "the label just reported";
    EXPECT_EQ(device->getDeviceName(), "<i>Desk B</i>");

    BlockProtocol::Block lang("LANGUAGE");
    // With four languages the valid indexes are 0 to 3, so 9 must be ignored. The valid block sent
    // after it marks the end of the wait: when its signal arrives, 9 has been handled, and a count
    // of one carrying 2 shows it emitted nothing.
    lang.addKeyValues({{"Current language index", "9"}});
    sim.sendToClients(lang);
    lang = BlockProtocol::Block("LANGUAGE");
    lang.addKeyValues({{"Current language index", "2"}});
    sim.sendToClients(lang);
    ASSERT_TRUE(waitUntil([&] { return language.count() == 1; }));
    EXPECT_EQ(language.takeFirst().at(0).toUInt(), 2u);

    sim.setRecordAndStream(false, true, true);
    ASSERT_TRUE(waitUntil([&] { return record.count() == 1; }));
    // Reads the first flag with first(), which leaves the entry in the spy for the second flag;
    // takeFirst() then removes it.
    EXPECT_EQ(record.first().at(0).toBool(), false);
    EXPECT_EQ(record.takeFirst().at(1).toBool(), true);

    BlockProtocol::Block iface("NETWORK INTERFACE 1");
    iface.addKeyValues({{"Priority", "2"}}); // above interface 0's 1
    sim.sendToClients(iface);
    ASSERT_TRUE(waitUntil([&] { return priority.count() == 1; }));
    // The argument is the index of the interface that now has the highest priority, 1, and not the
    // priority value 2 that was sent.
    EXPECT_EQ(priority.takeFirst().at(0).toInt(), 1);
    // Absence can't be waited for, so late signals get a fixed time to show up before the final
    // sum.
    settle(100);
    EXPECT_EQ(all(), 0) << "nothing else changed";
}

TEST_F(SwitcherNetwork, EverySetterSendsOneKeyAndNothingForTheSameValue)
{
    connectNow();
    // The setter call is stored as a function because each row runs it twice: once with a new
    // value, once with the value already held.
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* block;
        const char* key;
        const char* value;
    };
    // The rows run in order on one device, and each value must differ from the one held then, or
    // nothing would be sent. Mode starts at 2, the second row takes it to 0, and only that lets
    // the last row send 2 again.
    const Case cases[] = {
        {"label", [&] { device->setDeviceName(QStringLiteral("Desk C")); }, "IXOR SWITCHER DEVICE", "Label", "Desk C"},
        {"cut bus from 2", [&] { device->setSwitchingMode(IxorKavoDeviceHelper::CutBus); }, "IXOR MINI PANEL SETTINGS",
         "Switching mode", "0"},
        {"drop dve", [&] { device->setDropDve(false); }, "IXOR MINI PANEL SETTINGS", "Drop picture in picture key", "0"},
        {"drop chroma", [&] { device->setDropChroma(true); }, "IXOR MINI PANEL SETTINGS", "Drop chroma key", "1"},
        {"backlight", [&] { device->setButtonLedBacklightLevel(80); }, "IXOR MINI PANEL SETTINGS",
         "Button led backlight level", "80"},
        {"language", [&] { device->setCurrentLanguageIndex(3); }, "LANGUAGE", "Current language index", "3"},
        {"program preview", [&] { device->setSwitchingMode(IxorKavoDeviceHelper::ProgramPreview); },
         "IXOR MINI PANEL SETTINGS", "Switching mode", "2"},
    };
    for (const Case& c : cases) {
        sim.clearTranscript();
        c.set();
        ASSERT_TRUE(waitUntil([&] { return !receivedNamed(c.block).empty(); })) << c.what;
        settle(50);
        const auto got = receivedNamed(c.block);
        // Counts all blocks received and not just those with the expected name, so a setter that
        // also touched another block would fail here. The settle before it gives such a block time
        // to arrive.
        ASSERT_EQ(sim.received().size(), 1u) << c.what;
        ASSERT_EQ(got[0].keyValues().size(), 1u) << c.what;
        EXPECT_EQ(got[0].keyValues()[0], (BlockProtocol::KeyValuePair{c.key, c.value})) << c.what;
        // The device reports the value back; the same value again sends nothing.
        ASSERT_TRUE(waitUntil([&] {
            // The transcript holds both directions. Two entries with the last one sent mean that
            // the setter's block went in and the simulator's report went out.
            return sim.transcript().size() >= 2 && sim.transcript().back().direction == SetupSim::TranscriptEntry::Sent;
        })) << c.what;
        // Lets the device take in the report before the value is set again; otherwise the second
        // call might still compare with the old value.
        settle(30);
        sim.clearTranscript();
        c.set();
        settle(80);
        EXPECT_TRUE(sim.received().empty()) << c.what << " repeated";
    }

    // Cut bus keeps the unit's own variant 1.
    BlockProtocol::Block panel("IXOR MINI PANEL SETTINGS");
    // The device is in mode 2 after the last row, so the wait below really waits for this block.
    // Modes 0 and 1 both read as cut bus, and setting cut bus must not overwrite a 1 with 0.
    panel.addKeyValues({{"Switching mode", "1"}});
    sim.sendToClients(panel);
    ASSERT_TRUE(waitUntil([&] { return device->getSwitchingMode() == IxorKavoDeviceHelper::CutBus; }));
    sim.clearTranscript();
    device->setSwitchingMode(IxorKavoDeviceHelper::CutBus);
    settle(80);
    EXPECT_TRUE(sim.received().empty()) << "1 is already a cut-bus mode";

    sim.clearTranscript();
    device->setNetworkInterfacePriority(1);
    ASSERT_TRUE(waitUntil([&] { return device->getNetworkInterfacePriority() == std::optional<int>(1); }));
    settle(50);
    // How many blocks this setter sends is left open, but each must be for a network interface and
    // carry the priority alone. Searching backwards from position 0 can match only at the start,
    // so this is a prefix test.
    for (const auto& b : sim.received()) {
        EXPECT_EQ(b.name().rfind("NETWORK INTERFACE ", 0), 0u) << b.name();
        ASSERT_EQ(b.keyValues().size(), 1u);
        EXPECT_EQ(b.keyValues()[0].first, "Priority");
    }
}

// A label holding a line break cannot be written as one line of a block: it is never sent, and the
// setter names the setting as not taken, so a Save that asked for it does not close as saved.
TEST_F(SwitcherNetwork, ALabelWithALineBreakIsNamedAsNotTakenAndNeverSent)
{
    connectNow();
    QSignalSpy notTaken(device.get(), &IxorKavoConnectedDevice::changeNotTaken);
    // Covers a line feed, a carriage return, the pair, and a break at the very end, which is
    // refused as well and not trimmed off.
    const QString labels[] = {QStringLiteral("Desk\nC"), QStringLiteral("Desk\rC"), QStringLiteral("Desk\r\nC"),
                              QStringLiteral("Desk C\n")};
    for (const QString& label : labels) {
        SCOPED_TRACE(label.toStdString());
        notTaken.clear();
        sim.clearTranscript();
        device->setDeviceName(label);
        // Checked without waiting: the refusal is signalled before the setter returns.
        ASSERT_EQ(notTaken.count(), 1);
        EXPECT_EQ(notTaken.at(0).at(0).toString(), "Label");
        // The next label goes out as the first block since: nothing of the refused one was sent.
        device->setDeviceName(QStringLiteral("Desk D"));
        ASSERT_TRUE(waitUntil([&] { return !receivedNamed("IXOR SWITCHER DEVICE").empty(); }));
        const auto got = sim.received();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().keyValues()[0], (BlockProtocol::KeyValuePair{"Label", "Desk D"}));
        ASSERT_TRUE(waitUntil([&] { return device->getDeviceName() == "Desk D"; }));
        // Moves the name away from "Desk D" so that the next round's "Desk D" is a change again.
        // Without this the setter would send nothing and the wait for the block would time out.
        device->setDeviceName(QStringLiteral("Desk E"));
        ASSERT_TRUE(waitUntil([&] { return device->getDeviceName() == "Desk E"; }));
    }
}

TEST_F(SwitcherNetwork, CloseDeliversTheQueuedBlocksFirst)
{
    connectNow();
    // Slow answers keep the session busy, so close() is called while blocks are still under way.
    sim.faults().answerDelayMs = 30;
    QSignalSpy disconnected(device.get(), &ConnectedDevice::disconnected);
    device->setDeviceName(QStringLiteral("Closing"));
    device->setButtonLedBacklightLevel(5);
    device->setDropChroma(true);
    device->close();
    // close() only starts the closing and returns; the signal follows once the queue has drained.
    EXPECT_EQ(disconnected.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return disconnected.count() == 1; }));
    // One block for each of the three setters has arrived by the time the disconnection is
    // signalled.
    EXPECT_EQ(sim.received().size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return device->getConnectionState() == ConnectionState::Interrupted; }));
    settle(100);
    EXPECT_EQ(disconnected.count(), 1);
}

TEST_F(SwitcherNetwork, ARecordWithoutAnAddressIsResolvedOnTheBlockProtocolPort)
{
    int asked = 0;
    // Set before open() and working on potential, which open() assigns before it builds the
    // device. The tenth request is the last one allowed, so this also checks that an answer at the
    // limit still counts.
    onResolve = [&](BonjourInfo const& info) {
        ++asked;
        // Nine empty answers, then the address with some other port.
        if (asked < 10)
            emit potential->resolved({});
        else
            static_cast<BonjourPotentialDevice*>(potential.get())
                ->updateBonjourResolution(info, true, "ixor-sim.local", simAddress().toStdString(), 4444);
    };
    open(false);
    ASSERT_TRUE(waitUntil([&] { return device->getConnectionState() == ConnectionState::Connected; }));
    EXPECT_EQ(asked, 10);
    for (int port : resolvePorts)
        EXPECT_EQ(port, 9977);
    // The simulator listens on 9977 only, so reaching it shows that the answer's port 4444 was
    // ignored. One connection shows that the empty answers opened none.
    EXPECT_EQ(sim.connectionCount(), 1u);
}

TEST_F(SwitcherNetwork, TenEmptyResolutionsEndInterrupted)
{
    s_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    int asked = 0;
    onResolve = [&](BonjourInfo const&) {
        ++asked;
        emit potential->resolved({});
    };
    open(false);
    // Kept in a variable so that the message handler is restored before anything is asserted; a
    // fatal assertion leaves the test at once and would skip the restoring.
    const bool ended = waitUntil([&] { return device->getConnectionState() == ConnectionState::Interrupted; });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(asked, 10);
    // The list counts entries equal to the whole text, so the wording has to match exactly. Ten
    // means that the last failed attempt is reported too.
    EXPECT_EQ(s_warnings.count(QStringLiteral("Empty bonjour resolution!")), 10);
    // A late second answer starts nothing.
    emit potential->resolved({{simAddress().toStdString(), 9977}});
    settle(100);
    EXPECT_EQ(sim.connectionCount(), 0u);
}
