// The legacy update controller's network path against the simulated update-protocol device:
// probe, upload and commit, then the unit's departure and return by unique id.
#include "FirmwareKeys.h"
#include "LegacyFirmwareUpdateController.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "LegacyPackages.h"
#include "SimLegacyUnit.h"
#include "SimUpdateDevice.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include "Waits.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

using Legacy::FirmwareUpdateController;
using Legacy::FirmwareUpdateDialog;
using testsupport::waitUntil;

namespace {

constexpr uint16_t kPanel = 0x6301;

FirmwareKeys::Value uploadConstant()
{
    FirmwareKeys::Value v{};
    v.fill(0x37);
    return v;
}

// The release and build texts of a unit running the product table's firmware.
void currentTexts(uint16_t productId, QByteArray& release, QString& build)
{
    namespace LP = Vyn::LegacyProducts;
    const LP::Firmware* f = LP::Find(LP::kFirmware, productId);
    ASSERT_TRUE(f);
    char text[32];
    if (f->shortRelease)
        std::snprintf(text, sizeof text, "%08x%02x", f->releaseId, f->releaseVariant);
    else
        std::snprintf(text, sizeof text, "%08x%04x%02x", f->releaseId, f->releaseBuild, f->releaseVariant);
    char internal[256];
    std::snprintf(internal, sizeof internal, "FSBL:%x;UIX:%x;LANGUAGE:en-US%08x;POWER:%x;FONTS:%x;VERSION:%s",
                  f->fsblHash, f->uixHash, f->languages[0].hash, f->needsPower4 ? 4 : 0, f->fontsHash, text);
    release = text;
    build = QString::fromLatin1(internal);
}

BonjourInfo record(const std::string& id)
{
    BonjourInfo r;
    r.name = "Panel";
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    r.text["unique id"] = id;
    r.text["name"] = "IXOR Live Panel";
    r.hostName = "127.0.0.1";
    return r;
}

// The record of a simulated legacy unit as its DNS-SD answer gives it.
BonjourInfo answeredRecord(const SetupSim::SimLegacyUnit& unit)
{
    BonjourInfo info;
    info.name = "Legacy Sim";
    info.type = "_corvane._tcp";
    info.domain = "local.";
    info.hostName = "127.0.0.1";
    for (const QString& pair : unit.txt())
        info.text[pair.section('=', 0, 0).toStdString()] = pair.section('=', 1).toStdString();
    return info;
}

class NetworkUpdateController : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(10);
        FirmwareKeys::setUploadKeyConstant(uploadConstant());
        sim.setUploadKeyConstant(uploadConstant());
        sim.setProductId(kPanel);
        sim.setRebootMs(100);
        // An older release, so there is something to install.
        sim.setReleaseVersion("00000400000901");
        ASSERT_TRUE(sim.start(0));
        window.resize(1000, 700);
        window.show();
    }
    void TearDown() override { UpdateProtocolNetworkConnection::setTimeDivisorForTesting(1); }

    std::unique_ptr<FirmwareUpdateController> make(VisibleIxor& device, quint16 port)
    {
        FirmwareUpdateController::Timings t;
        t.reboot = 2000;
        t.removedAfterNetwork = 3000;
        t.connection = 5000;
        auto c = std::make_unique<FirmwareUpdateController>(&window, &device, t);
        c->networkUpdater()->updater().controller().connection().setPort(port);
        c->networkUpdater()->updater().setConnectAttemptMs(100);
        results = std::make_unique<QSignalSpy>(c.get(), &FirmwareUpdateController::firmwareUpdated);
        return c;
    }

    UpdateSim::SimUpdateDevice sim;
    QMainWindow window;
    std::unique_ptr<QSignalSpy> results;
};

} // namespace

TEST_F(NetworkUpdateController, NetworkUpdateThenTheSameUnitReturns)
{
    QByteArray release;
    QString build;
    currentTexts(kPanel, release, build);
    sim.setNewReleaseVersion(release);
    sim.setNewBuild(build);
    VisibleIxor device(record("p1"), nullptr);
    auto c = make(device, sim.port());
    c->checkIfUpdateNeeded(0);
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Updating));
    ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::NetworkDone; }, 20000));
    EXPECT_EQ(sim.commits(), 1);
    EXPECT_EQ(results->count(), 0);
    if (device.mustBeRebootedAfterNetworkUpdate()) {
        EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::PowerCycleRequired));
    } else {
        EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Restarting));
        c->onNetworkDeviceRemoved(&device);
        VisibleIxor back(record("p1"), nullptr);
        c->onNetworkDeviceAdded(&back);
        // Complete once the unit answers with the new release.
        ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == FirmwareUpdateDialog::UpdateComplete; }, 20000));
        EXPECT_EQ(sim.releaseVersion(), release);
    }
    c->onCloseClicked();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->at(0).at(0).toInt(), int(FirmwareUpdateController::NetworkDone));
}

TEST_F(NetworkUpdateController, UnreachableUnitWithoutUsbFails)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 dead = closed.serverPort();
    closed.close();
    VisibleIxor device(record("p1"), nullptr);
    auto c = make(device, dead);
    c->checkIfUpdateNeeded(0);
    ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == FirmwareUpdateDialog::UpdateFailed; }, 10000));
    c->onCloseClicked();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->at(0).at(0).toInt(), int(FirmwareUpdateController::Failed));
}

// The simulated setup device's legacy unit, as --legacy-unit 6311 --outdated runs it: its release is
// older than the package offered (for every legacy product), so the update is an upgrade; the
// unit, added by its address (it is never seen to go and come back), comes back running the
// package's release, and both the record the card reads and the unit's DNS-SD answer name it.
TEST_F(NetworkUpdateController, AnOutdatedSimulatedUnitAnnouncesTheReleaseItRunsAfterTheUpdate)
{
    namespace LP = Vyn::LegacyProducts;
    for (const LP::Firmware& f : LP::kFirmware) {
        if (!SetupSim::SimLegacyUnit::isLegacyProduct(f.productId))
            continue;
        SCOPED_TRACE(f.productId);
        QByteArray text = SetupSim::SimLegacyUnit::outdatedRelease(f.productId);
        SoftwareVersion outdated;
        outdated.productId = f.productId;
        ASSERT_TRUE(outdated.parseReleaseVersion(text.data())) << text.toStdString();
        EXPECT_LT(outdated.releaseId, f.releaseId);
    }

    constexpr uint16_t kLive = 0x6311;
    SetupSim::SimLegacyUnit::Options options;
    options.productId = kLive;
    options.outdated = true;
    SetupSim::SimLegacyUnit live(options);
    live.unit().setUploadKeyConstant(uploadConstant());
    live.unit().setRebootMs(100);
    ASSERT_TRUE(live.start(0));
    QByteArray current;
    QString build;
    currentTexts(kLive, current, build);
    const QByteArray before = live.unit().releaseVersion();
    ASSERT_NE(before, current);

    VisibleIxor device(answeredRecord(live), nullptr);
    ASSERT_EQ(device.getCPUFirmwareVersionStr(), QString::fromLatin1(before));
    QSignalSpy changed(&device, &VisibleIxor::updateDeviceInfoSignal);
    auto c = make(device, live.unit().port());
    c->checkIfUpdateNeeded(0);
    ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::NetworkDone; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == FirmwareUpdateDialog::UpdateComplete; }, 20000));
    EXPECT_EQ(live.unit().releaseVersion(), current);
    EXPECT_EQ(device.getCPUFirmwareVersionStr(), QString::fromLatin1(current)) << "the card's About tab reads this";
    EXPECT_GE(changed.count(), 1);

    // A fresh run asks the unit again: its answer names the release it runs.
    auto question = [] {
        QByteArray q = QByteArray::fromHex("abcd0000000100000000 0000");
        for (const char* label : {"_corvane", "_tcp", "local"})
            q += char(std::strlen(label)) + QByteArray(label);
        return q + QByteArray::fromHex("00000c0001");
    };
    ASSERT_TRUE(live.responder());
    const QByteArray reply = live.responder()->replyTo(question());
    EXPECT_TRUE(reply.contains("release version=" + current)) << reply.toHex().toStdString();
    EXPECT_FALSE(reply.contains("release version=" + before));
    c->onCloseClicked();
}

// An update the unit does not take: it comes back still reporting the old release, so the update
// ends as failed instead of "Update Complete!", and the result says so.
TEST_F(NetworkUpdateController, AUnitThatStillReportsTheOldReleaseIsNotReportedUpdated)
{
    VisibleIxor device(record("p1"), nullptr);
    if (device.mustBeRebootedAfterNetworkUpdate())
        GTEST_SKIP() << "the product is power cycled by hand after a network update";
    auto c = make(device, sim.port());
    c->checkIfUpdateNeeded(0);
    ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::NetworkDone; }, 20000));
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Restarting));
    c->onNetworkDeviceRemoved(&device);
    VisibleIxor back(record("p1"), nullptr);
    c->onNetworkDeviceAdded(&back);
    ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == FirmwareUpdateDialog::UpdateFailed; }, 20000));
    EXPECT_EQ(sim.releaseVersion(), "00000400000901");
    c->onCloseClicked();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->at(0).at(0).toInt(), int(FirmwareUpdateController::Failed));
}

// A language load onto the simulated legacy unit (--legacy-unit 6311): the unit that takes the
// language comes back running and reporting it, and the update completes; a unit that takes
// nothing comes back still reporting English, so the load ends as failed, not as complete.
TEST_F(NetworkUpdateController, ALanguageLoadCompletesOnlyWhenTheUnitReportsTheLanguage)
{
    constexpr uint16_t kLive = 0x6311;
    const struct {
        const char* name;
        bool changesNothing;
        const char* reported;
        FirmwareUpdateDialog::UpdateStatus status;
        int result;
    } cases[] = {
        {"taken", false, "LANGUAGE:de-DE", FirmwareUpdateDialog::UpdateComplete, FirmwareUpdateController::NetworkDone},
        {"not taken", true, "LANGUAGE:en-US", FirmwareUpdateDialog::UpdateFailed, FirmwareUpdateController::Failed},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SetupSim::SimLegacyUnit::Options options;
        options.productId = kLive;
        options.updateChangesNothing = k.changesNothing;
        SetupSim::SimLegacyUnit live(options);
        live.unit().setUploadKeyConstant(uploadConstant());
        live.unit().setRebootMs(100);
        ASSERT_TRUE(live.start(0));
        ASSERT_TRUE(live.unit().build().contains("LANGUAGE:en-US"));
        VisibleIxor device(answeredRecord(live), nullptr);
        ASSERT_TRUE(device.hasLanguageBlob());
        auto c = make(device, live.unit().port());
        c->language = QStringLiteral("de-de");
        c->checkIfUpdateNeeded(FirmwareUpdateController::LanguageUpdate);
        ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::NetworkDone; }, 20000));
        ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == k.status; }, 20000));
        EXPECT_EQ(live.unit().commits(), 1);
        EXPECT_EQ(live.unit().images().size(), 1) << "the language image alone";
        EXPECT_TRUE(live.unit().build().contains(k.reported)) << live.unit().build().toStdString();
        c->onCloseClicked();
        ASSERT_EQ(results->count(), 1);
        EXPECT_EQ(results->at(0).at(0).toInt(), k.result);
        results.reset();
    }
}
