// The network firmware update against the simulated update-protocol device on loopback: the
// currency decision from the device info, the upload order and the one commit, progress as
// weighed, and the failures that end an update.
#include "LegacyPackages.h"
#include "NetworkFirmwareUpdater.h"
#include "UpdateDeviceFixture.h"

#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace legacyupdate;
using testsupport::waitUntil;

namespace {

// Creates the application on the first call and returns the same one afterwards. QCoreApplication
// keeps references to argc and argv, so they are static and live as long as it does; the instance
// is never deleted.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_legacy_networkupdater";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Runs the updater against the simulated device from the base fixture. The usual path is make(),
// then probe(), which connects and reads the device info, then updateFirmware(), whose single
// result arrives through firmwareUpdated.
class NetworkUpdater : public UpdateDeviceFixture {
protected:
    void SetUp() override
    {
        // Comes first because Qt's sockets and timers depend on the application's event handling.
        app();
        sim.setRebootMs(100);
        UpdateDeviceFixture::SetUp();
    }

    // A new updater aimed at the simulator's port, with short connection attempts. Port and
    // attempt time are set before connectToServer, which uses them.
    std::unique_ptr<VisibleNetworkFirmwareUpdater> make(uint16_t product = kPanel)
    {
        auto u = std::make_unique<VisibleNetworkFirmwareUpdater>(product, 0x0100, nullptr);
        u->updater().controller().connection().setPort(sim.port());
        u->updater().setConnectAttemptMs(100);
        return u;
    }

    // Connects and answers the connect status.
    bool probe(VisibleNetworkFirmwareUpdater& u, bool& status)
    {
        // The spy must exist before the call, since a malformed address is answered inside
        // connectToServer.
        QSignalSpy spy(&u, &VisibleNetworkFirmwareUpdater::connectStatus);
        u.connectToServer("127.0.0.1");
        if (!waitUntil([&] { return spy.count() >= 1; }, 8000))
            return false;
        // The return value says whether exactly one answer came; status carries what it said. On a
        // timeout status keeps the caller's value, so callers check the return value first.
        status = spy.at(0).at(0).toBool();
        return spy.count() == 1;
    }

    const legacypackages::Bytes& image(const std::string& name)
    {
        return legacypackages::Folder::instance().image(kPanel, name);
    }
};

} // namespace

TEST_F(NetworkUpdater, CurrencyFollowsTheDeviceVersions)
{
    const LP::Firmware& f = row(kPanel);
    // release and internal are what the device reports; firmware and language are the expected
    // verdicts.
    struct Case {
        const char* what;
        QByteArray release;
        QString internal;
        bool firmware;
        bool language;
    };
    // Each later row changes one input, and only its own verdict may turn: an older release makes
    // the firmware outdated while the language stays current, and a different language hash does
    // the reverse.
    const Case cases[] = {
        {"current", currentRelease(f), internalVersions(f, f.languages[0].hash), true, true},
        {"older release", "00000400000901", internalVersions(f, f.languages[0].hash), false, true},
        {"other language data", currentRelease(f), internalVersions(f, 0x12345678), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setReleaseVersion(c.release);
        sim.setBuild(c.internal);
        // A new updater for each row, so no verdict is carried over from the device info read
        // before.
        auto u = make();
        bool status = false;
        ASSERT_TRUE(probe(*u, status));
        EXPECT_TRUE(status);
        EXPECT_EQ(u->isFirmwareUpdated(), c.firmware);
        EXPECT_EQ(u->isLanguageUpdated(), c.language);
        u->disconnectFromServer();
    }
    // A later revision of the same product answers under its own id and is taken as the product.
    sim.setProductId(LP::kXmegaPanelRevision);
    auto u = make();
    bool status = false;
    ASSERT_TRUE(probe(*u, status));
    EXPECT_TRUE(status);
}

TEST_F(NetworkUpdater, BadAnswersAndAddressesEndTheProbeAsFailure)
{
    struct Case {
        const char* what;
        QByteArray reply;
    };
    const Case cases[] = {
        {"garbage", "ok: \x01\x02 nonsense ==="},
        {"truncated", "ok: protocolVersion=1 productIdType=\"US"},
        {"another product", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setDeviceInfoReply(c.reply);
        // An empty reply marks the row about the product id: the device then answers as 0x6302 to
        // an updater made for kPanel. The other rows keep the right id, so only the text of the
        // reply can fail them.
        sim.setProductId(c.reply.isEmpty() ? 0x6302 : kPanel);
        auto u = make();
        u->updater().setConnectAttemptMs(30);
        // Starts as true, so the check below passes only if a failure was really reported.
        bool status = true;
        ASSERT_TRUE(probe(*u, status));
        EXPECT_FALSE(status);
    }
    // Three parts, a part above 255, five parts, letters, an empty part and no text at all. Each
    // is refused within the call, so the count is checked without waiting.
    for (const char* address : {"10.0.0", "256.1.1.1", "1.2.3.4.5", "a.b.c.d", "1..2.3", ""}) {
        auto u = make();
        QSignalSpy spy(u.get(), &VisibleNetworkFirmwareUpdater::connectStatus);
        u->connectToServer(address);
        ASSERT_EQ(spy.count(), 1) << address;
        EXPECT_FALSE(spy.at(0).at(0).toBool()) << address;
    }
    // Filled with 9 so that the checked bytes must have been written. The first number lands in
    // out[0], and 255, the largest allowed, is accepted.
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_TRUE(NetworkFirmwareUpdater::ConvertIpAddressFromString("192.168.0.255", out));
    EXPECT_EQ(out[0], 192);
    EXPECT_EQ(out[3], 255);
}

TEST_F(NetworkUpdater, UploadsInOrderAndCommitsOnce)
{
    sim.setCommitPerImage(true);
    // Exactly the number of images this update sends, so the limit is met but not exceeded; a
    // limit of 2 for the same content is a failure row in the next test.
    sim.setMaxBlobsAllowed("3");
    auto u = make();
    // Adds the language to the firmware images, which makes it the third upload.
    u->updater().languageUpdater().content = LanguageUpdater::FirmwareAndLanguage;
    bool status = false;
    ASSERT_TRUE(probe(*u, status));
    ASSERT_TRUE(status);
    std::vector<int> progress;
    QObject::connect(u.get(), &DeviceFirmwareUpdater::firmwareUpdateProgress, [&](int p) { progress.push_back(p); });
    QSignalSpy done(u.get(), &DeviceFirmwareUpdater::firmwareUpdated);
    u->updateFirmware();
    ASSERT_TRUE(waitUntil([&] { return done.count() >= 1; }, 15000));
    EXPECT_EQ(done.count(), 1);
    // 0 is success; the failure tests expect 1.
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
    EXPECT_EQ(sim.commits(), 1);
    // Fatal on purpose, because the lines below index the list.
    ASSERT_EQ(sim.images().size(), 3);
    auto bytes = [](const legacypackages::Bytes& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    };
    // The package order (the FPGA image is not for this device version), then the language.
    EXPECT_EQ(sim.images()[0], bytes(image("fsbl")));
    EXPECT_EQ(sim.images()[1], bytes(image("uix")));
    EXPECT_EQ(sim.images()[2], bytes(image("language-en-us")));
    EXPECT_TRUE(sim.signatureOk());

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    // Equal neighbours pass; only a step back fails. The marks below depend on there being three
    // images: erasing spans 60, so 20 each gives 30, 50 and 70, and writing spans 30, so 10 each
    // gives 80 and 90.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Uploading covers 0-10, erasing 10-70 (a third per image), writing 70-100.
    for (int mark : {10, 30, 50, 70, 80, 90})
        EXPECT_NE(std::find(progress.begin(), progress.end(), mark), progress.end()) << mark;
}

TEST_F(NetworkUpdater, FailuresEndTheUpdateWithOneFailureResult)
{
    // dropAt is the upload at which the link is cut, with 0 for no cut, and commits is how many
    // commit requests the device should have counted.
    struct Case {
        const char* what;
        UpdateSim::SimUpdateDevice::Fault fault;
        QByteArray maxBlobs;
        int dropAt;
        int commits;
    };
    // Only the failed commit expects a count of 1, as the request reached the device; the others
    // end before any commit is sent.
    const Case cases[] = {
        {"refused upload", UpdateSim::SimUpdateDevice::Fault::RejectPrepare, "", 0, 0},
        {"commit fails", UpdateSim::SimUpdateDevice::Fault::FailCommit, "", 0, 1},
        {"link lost during the uploads", UpdateSim::SimUpdateDevice::Fault::None, "", 2, 0},
        {"more images than the device takes", UpdateSim::SimUpdateDevice::Fault::None, "2", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.stop();
        // Each row gets its own device, so faults and commit counts do not carry over to the next.
        UpdateSim::SimUpdateDevice fresh;
        fresh.setUploadKeyConstant(uploadConstant());
        fresh.setProductId(kPanel);
        const LP::Firmware& f = row(kPanel);
        // An older release leaves firmware to install, so the update has real work to fail at.
        fresh.setReleaseVersion("00000400000901");
        fresh.setBuild(internalVersions(f, f.languages[0].hash));
        fresh.setFault(c.fault);
        fresh.setMaxBlobsAllowed(c.maxBlobs);
        fresh.setDropAtPrepare(c.dropAt);
        ASSERT_TRUE(fresh.start(0));
        auto u = std::make_unique<VisibleNetworkFirmwareUpdater>(kPanel, 0x0100, nullptr);
        u->updater().controller().connection().setPort(fresh.port());
        u->updater().setConnectAttemptMs(100);
        u->updater().languageUpdater().content = LanguageUpdater::FirmwareAndLanguage;
        QSignalSpy status(u.get(), &VisibleNetworkFirmwareUpdater::connectStatus);
        u->connectToServer("127.0.0.1");
        ASSERT_TRUE(waitUntil([&] { return status.count() == 1; }, 8000));
        ASSERT_TRUE(status.at(0).at(0).toBool());
        EXPECT_FALSE(u->isFirmwareUpdated());
        QSignalSpy done(u.get(), &DeviceFirmwareUpdater::firmwareUpdated);
        u->updateFirmware();
        ASSERT_TRUE(waitUntil([&] { return done.count() >= 1; }, 15000));
        // Keeps events running a little longer, so that a second result, if one were sent, would
        // be counted.
        testsupport::settle(100);
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).toInt(), 1);
        EXPECT_EQ(fresh.commits(), c.commits);
        // A failed update must also leave the updating state, not just report its result.
        EXPECT_FALSE(u->updater().isUpdating());
    }
}

TEST_F(NetworkUpdater, UpdateWithoutAnAddressFails)
{
    auto u = make();
    QSignalSpy done(u.get(), &DeviceFirmwareUpdater::firmwareUpdated);
    // connectToServer was never called, so there is no address to update. The failure is reported
    // inside the call, which is why nothing waits here.
    u->updateFirmware();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
}
