// The network connection of a legacy unit against the simulated update-protocol device on
// loopback: the card-open report with currency and language, and failures without a unit.
#include "BlockProtocolConnection.h"
#include "IxorBonjourConnection.h"
#include "LegacySwitcherSim.h"
#include "NetworkFirmwareUpdater.h"
#include "UpdateDeviceFixture.h"
#include "VisibleIxor.h"

#include "Waits.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace legacyupdate;
using testsupport::waitUntil;

namespace {

// Creates the application on the first call and returns the same one afterwards. It is never
// deleted, so it outlasts every case.
QGuiApplication& app()
{
    // Qt keeps references to argc and argv for the life of the application, so they have to be
    // static and not locals of one call.
    static int argc = 1;
    static char name[] = "test_legacy_bonjourconnection";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen in the constructor, so the variable must be set before it;
    // "offscreen" needs no display.
    if (!QGuiApplication::instance())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// The host is passed as a dotted quad, so no name look-up is needed. The "name" text carries the
// model name, which is why the font rendering case passes another one.
BonjourInfo panelRecord(const std::string& host, const char* name = "IXOR Live Panel")
{
    BonjourInfo r;
    r.name = "Panel";
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    r.text["unique id"] = "p1";
    r.text["name"] = name;
    r.hostName = host;
    return r;
}

class BonjourConnection : public UpdateDeviceFixture {
protected:
    void SetUp() override
    {
        // The application has to exist before the base fixture sets up and before an event loop is
        // run.
        app();
        UpdateDeviceFixture::SetUp();
    }

    // The connection's updater talks to `port`.
    std::unique_ptr<IxorBonjourConnection> make(VisibleIxor& device, bool retry, quint16 port)
    {
        // The updater starts without a parent because the connection that will own it does not
        // exist yet. Port and attempt time are set before it is handed over.
        auto* updater = new VisibleNetworkFirmwareUpdater(device.productId(), device.deviceVersion(), nullptr);
        updater->updater().controller().connection().setPort(port);
        updater->updater().setConnectAttemptMs(100);
        std::unique_ptr<IxorBonjourConnection> c(
            static_cast<IxorBonjourConnection*>(device.createNetworkConnection(retry, updater)));
        // From here the connection deletes the updater, so a case only has to hold the connection.
        updater->setParent(c.get());
        // Shortened so that a failing attempt ends well within the 8000 that the cases wait.
        c->setIntervals(50, 1500);
        return c;
    }
};

} // namespace

TEST_F(BonjourConnection, ProbeReportsOpenWithCurrencyAndLanguage)
{
    const LP::Firmware& f = row(kPanel);
    struct Case {
        const char* what;
        QByteArray release;
        uint32_t languageHash;
        bool firmware;
        bool language;
    };
    // Each of the last two rows changes one input and expects one flag to turn false, which shows
    // that firmware and language are judged separately.
    const Case cases[] = {
        {"current", currentRelease(f), f.languages[0].hash, true, true},
        {"older release", "00000400000901", f.languages[0].hash, false, true},
        {"other language data", currentRelease(f), 0x12345678, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setReleaseVersion(c.release);
        sim.setBuild(internalVersions(f, c.languageHash));
        VisibleIxor device(panelRecord("127.0.0.1"), nullptr);
        auto connection = make(device, false, sim.port());
        QSignalSpy opened(connection.get(), &IxorConnection::connectionOpened);
        QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
        connection->launchConnection();
        // Waiting for either signal lets a failure end the wait at once; the counts below then
        // tell which one came.
        ASSERT_TRUE(waitUntil([&] { return opened.count() + failed.count() > 0; }, 8000));
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(connection->isConnected());
        EXPECT_EQ(connection->networkInfo().staticAddress, "127.0.0.1");
        EXPECT_EQ(connection->isFirmwareUpToDate(), c.firmware);
        EXPECT_EQ(connection->isLanguageUpToDate(), c.language);
        EXPECT_EQ(connection->currentLanguage(), "en-us"); // as the version parser keeps it
        EXPECT_TRUE(connection->setDeviceName("ignored"));
        EXPECT_TRUE(connection->deviceEasterEggInfo().contains("\t Product Id:\t\t0x6301\n"));
    }
}

TEST_F(BonjourConnection, UnreachableUnitOrMissingHalfFails)
{
    // A port nobody listens on.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the server again leaves a number on which a
    // connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read while the server still listens, since serverPort() gives 0 after close().
    const quint16 deadPort = closed.serverPort();
    closed.close();

    VisibleIxor device(panelRecord("127.0.0.1"), nullptr);
    {
        auto connection = make(device, false, deadPort);
        QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
        QSignalSpy opened(connection.get(), &IxorConnection::connectionOpened);
        connection->launchConnection();
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 8000));
        EXPECT_EQ(opened.count(), 0);
    }
    {
        // With retry the attempt ends at the connect bound, once.
        auto connection = make(device, true, deadPort);
        QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
        connection->launchConnection();
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 8000));
        // Here the wait is expected to run out: a second failure signal within 300 would make it
        // return true.
        EXPECT_FALSE(waitUntil([&] { return failed.count() > 1; }, 300));
    }
    // The next connection gets the simulator's live port, so its failure comes from the removed
    // network half and not from an unreachable unit.
    device.removeBonjourDevice();
    {
        auto connection = make(device, false, sim.port());
        QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
        connection->launchConnection();
        // Checked without waiting: with no network half, launchConnection() has to report the
        // failure before it returns.
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(connection->isConnected());
    }
}

TEST_F(BonjourConnection, FontRenderingProductListsAndSwitchesLanguages)
{
    constexpr uint16_t kStudio = 0x6313;
    const LP::Firmware& f = row(kStudio);
    sim.setProductId(kStudio);
    // Release and language hash are both current, as in the first row of the probe test.
    sim.setReleaseVersion(currentRelease(f));
    sim.setBuild(internalVersions(f, f.languages[0].hash));
    SetupSim::LegacySwitcherSim legacy;
    // "ja-jp" is the third entry, so switching to it is expected to leave index 2 on the unit.
    legacy.setLanguages("en-us;de-de;ja-jp;", 0);
    ASSERT_TRUE(legacy.start(0));
    // The port is static, shared by all connections of the program. It is set just before make()
    // and cleared right after, so the connection must pick it up while it is being created;
    // launching comes too late.
    IxorBonjourConnection::setBlockProtocolPortForTesting(legacy.port());

    VisibleIxor device(panelRecord("127.0.0.1", "IXOR Live Studio"), nullptr);
    ASSERT_TRUE(device.hasOnDeviceFontRendering());
    auto connection = make(device, false, sim.port());
    IxorBonjourConnection::setBlockProtocolPortForTesting(0);
    QSignalSpy opened(connection.get(), &IxorConnection::connectionOpened);
    QSignalSpy started(connection.get(), &IxorConnection::languageUpdateStarted);
    QSignalSpy updated(connection.get(), &IxorConnection::languageUpdated);
    EXPECT_FALSE(connection->setCurrentLanguage("de-de")); // the block link is not up yet
    connection->launchConnection();
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }, 8000));
    // The list comes over the block link and may arrive after connectionOpened, so it gets its own
    // wait. Further entries after the first three are tolerated.
    ASSERT_TRUE(waitUntil([&] { return connection->languageList().size() >= 3; }, 8000));
    EXPECT_EQ(connection->languageList().mid(0, 3), (QStringList{"en-us", "de-de", "ja-jp"}));
    // The call is repeated until it is accepted and then stops, so exactly one
    // languageUpdateStarted is expected below.
    ASSERT_TRUE(waitUntil([&] { return connection->setCurrentLanguage("ja-jp"); }, 8000));
    ASSERT_TRUE(waitUntil([&] { return updated.count() == 1; }, 8000));
    EXPECT_TRUE(updated.at(0).at(0).toBool());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(legacy.currentLanguageIndex(), 2u);

    // The block link goes with the connection and hangs up on the unit.
    EXPECT_EQ(legacy.connectionCount(), 1);
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // connection is gone.
    const QPointer<BlockProtocolConnection> block = connection->blockProtocol();
    connection.reset();
    EXPECT_TRUE(block.isNull());
    // The simulator learns of the hang-up through the event loop, hence a wait and not a direct
    // check.
    EXPECT_TRUE(waitUntil([&] { return legacy.connectionCount() == 0; }, 8000));
}
