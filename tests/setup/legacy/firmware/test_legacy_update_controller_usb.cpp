// The legacy update controller's USB paths with a unit double whose preparation and programming
// succeed, over the tests' packages: the fallback after a failed network connection, an update
// that needs the unit to reboot first (return by unique id, or no return), a language-only
// update and the engineering-port result. Each ends in exactly one reported result.
#include "CardButtons.h"
#include "LegacyFirmwareUpdateController.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "LegacyPackages.h"
#include "ReadyUsbUnit.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include "Waits.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using Legacy::FirmwareUpdateController;
using Legacy::FirmwareUpdateDialog;
using testsupport::waitUntil;
namespace LP = Vyn::LegacyProducts;

namespace {

// The one id that ties the doubles together: the network record and each USB double that plays the
// same unit carry it, while the stranger in the reboot test carries ffffffffffff.
const QString kMac = QStringLiteral("0a0b0c0d0e0f");

// A DNS-SD record for the unit under test. Its id matches the USB doubles, so the device can hold
// both links at once, and its host is loopback, so the port set on the updater decides whether
// anything answers.
BonjourInfo record(const char* txtName)
{
    BonjourInfo r;
    r.name = "Unit";
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    r.text["unique id"] = kMac.toStdString();
    r.text["name"] = txtName;
    r.hostName = "127.0.0.1";
    return r;
}

// Fixture for one controller at a time. A test builds its unit double, then the VisibleIxor, then
// calls make(). The controller is handed plain pointers to the window and the device, so both have
// to outlive it; declaring the device before the controller in each test gives that order.
class UsbUpdateController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without the
        // package folder.
        ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
        window.resize(1000, 700);
        window.show();
    }

    // Builds the controller with shortened waits and attaches the result spy before returning,
    // because some results are reported inside checkIfUpdateNeeded itself. Each call replaces the
    // previous spy, so results speaks only of the controller made last.
    std::unique_ptr<FirmwareUpdateController> make(VisibleIxor& device, int rebootMs = 1500)
    {
        FirmwareUpdateController::Timings t;
        t.reboot = rebootMs;
        t.removedAfterNetwork = 200;
        t.removedAfterUsb = 100;
        t.configureSettle = 10;
        t.connection = 5000;
        auto c = std::make_unique<FirmwareUpdateController>(&window, &device, t);
        results = std::make_unique<QSignalSpy>(c.get(), &FirmwareUpdateController::firmwareUpdated);
        return c;
    }
    bool waitStatus(FirmwareUpdateController& c, int status, int ms = 10000)
    {
        return waitUntil([&] { return c.dialog()->status() == status; }, ms);
    }
    // The value of the single reported result. No result, or more than one, gives -1, so one
    // comparison checks both the count and the value.
    int onlyResult() const { return results->count() == 1 ? results->at(0).at(0).toInt() : -1; }

    QMainWindow window;
    std::unique_ptr<QSignalSpy> results;
};

} // namespace

TEST_F(UsbUpdateController, FailedNetworkConnectionFallsBackToUsb)
{
    // Listening on port 0 lets the system pick a free port; closing the server again leaves a port
    // number where nothing listens, so the connection attempt fails.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 dead = closed.serverPort();
    closed.close();

    ReadyUsbDevice usb(LP::kSwitcherC);
    ReadyUsbUnit unit(&usb, kMac);
    VisibleIxor device(&unit, nullptr);
    // The record joins the device that already has the USB unit, which gives the controller a
    // second link to fall back on.
    device.addBonjourDevice(record("IXOR Studio Classic"));
    ASSERT_TRUE(device.hasNetwork() && device.hasUsb());
    ASSERT_FALSE(device.isXmegaDevice());
    auto c = make(device);
    ASSERT_NE(c->networkUpdater(), nullptr);
    // The dead port has to be set before checkIfUpdateNeeded, which starts the connection.
    c->networkUpdater()->updater().controller().connection().setPort(dead);
    c->networkUpdater()->updater().setConnectAttemptMs(100);

    c->checkIfUpdateNeeded(0);
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Updating));
    ASSERT_TRUE(waitStatus(*c, FirmwareUpdateDialog::UpdateComplete));
    EXPECT_EQ(c->result(), int(FirmwareUpdateController::UsbDone));
    EXPECT_EQ(usb.preparations, 1);
    EXPECT_FALSE(usb.programmedTypes().empty());
    EXPECT_EQ(c->networkUpdater(), nullptr); // detached for the USB update
    // Reaching the final state sets result() but reports nothing; the signal comes when the user
    // closes the dialog.
    EXPECT_EQ(results->count(), 0);
    c->dialog()->closeButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));
}

TEST_F(UsbUpdateController, UpdateAfterRebootRunsOnTheReturningUnit)
{
    ReadyUsbDevice before(LP::kSwitcherA1);
    // Makes the preparation ask for a reboot first: one preparation is counted, nothing is
    // programmed, and the dialog stays at Updating until the unit returns.
    before.reconnectFirst = true;
    ReadyUsbUnit unit(&before, kMac);
    VisibleIxor device(&unit, nullptr);
    auto c = make(device);
    c->checkIfUpdateNeeded(0);
    EXPECT_EQ(before.preparations, 1);
    EXPECT_TRUE(before.programmedTypes().empty());
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Updating));

    // It leaves (still "Updating": the update has not begun) and comes back as new objects.
    c->onUsbDeviceRemoved(&device);
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Updating));
    ReadyUsbDevice stranger(LP::kSwitcherA1);
    // Same product, different id. The controller has to keep its old device here, which shows that
    // a matching model alone does not resume the update.
    ReadyUsbUnit strangerUnit(&stranger, QStringLiteral("ffffffffffff"));
    VisibleIxor other(&strangerUnit, nullptr);
    c->onUsbDeviceAdded(&other);
    EXPECT_EQ(c->device, &device);

    ReadyUsbDevice after(LP::kSwitcherA1);
    ReadyUsbUnit returned(&after, kMac);
    VisibleIxor back(&returned, nullptr);
    // Creating the objects may already have read versions, so the counts are taken just before the
    // return and only their growth is judged. Version reads stand in for programmed images, as
    // nothing gets written for this model.
    const int beforeReads = before.versionReads;
    const int strangerReads = stranger.versionReads;
    const int afterReads = after.versionReads;
    c->onUsbDeviceAdded(&back);
    // The controller now points at the new object for the same unit, not at the one that left.
    EXPECT_EQ(c->device, &back);
    ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::UsbDone; }, 10000));
    // The update ran on the returning unit only (this model's package leaves nothing to write).
    EXPECT_GT(after.versionReads, afterReads);
    EXPECT_EQ(before.versionReads, beforeReads);
    EXPECT_EQ(stranger.versionReads, strangerReads);
    // This model reboots after its update; it does not leave, so the removal wait completes it.
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Restarting));
    ASSERT_TRUE(waitStatus(*c, FirmwareUpdateDialog::UpdateComplete));
    c->onCloseClicked();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));
}

TEST_F(UsbUpdateController, UpdateAfterRebootEndsWhenTheUnitDoesNotComeBack)
{
    // Both ways of not returning must end alike. When the unit never leaves, the controller
    // receives no further call, so its own reboot wait, cut to 300 ms here, has to end the update.
    for (bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "leaves and stays away" : "never leaves");
        ReadyUsbDevice usb(LP::kSwitcherA1);
        usb.reconnectFirst = true;
        ReadyUsbUnit unit(&usb, kMac);
        VisibleIxor device(&unit, nullptr);
        auto c = make(device, 300);
        QSignalSpy timeout(c.get(), &FirmwareUpdateController::rebootTimeout);
        c->checkIfUpdateNeeded(0);
        if (leaves)
            c->onUsbDeviceRemoved(&device);
        ASSERT_TRUE(waitUntil([&] { return results->count() > 0; }, 5000));
        EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::Failed));
        // This ending is reported as a Failed result and not through rebootTimeout.
        EXPECT_EQ(timeout.count(), 0);
        EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateFailed));
        EXPECT_FALSE(c->dialog()->isVisible());
        EXPECT_TRUE(usb.programmedTypes().empty());
        // The result went out when the wait ran out and the dialog is already hidden, so a late
        // close must not report a second one.
        c->onCloseClicked();
        EXPECT_EQ(results->count(), 1);
    }
}

TEST_F(UsbUpdateController, OutdatedLanguageAloneInstallsOnlyTheLanguage)
{
    constexpr uint16_t kLivePanel = 0x6301;
    ReadyUsbDevice usb(kLivePanel);
    usb.uix = true;
    // Current firmware with an outdated language leaves the language image as the only thing to
    // write.
    usb.firmwareCurrent = true;
    usb.languageCurrent = false;
    // The unit gives its language in capitals while the package image is named language-es-es, so
    // the lookup must not depend on case.
    usb.language = "ES-ES";
    ReadyUsbUnit unit(&usb, kMac);
    VisibleIxor device(&unit, nullptr);
    ASSERT_TRUE(device.hasLanguageBlob());
    auto c = make(device);
    // With AskUser the controller stops at the question: the dialog is visible and no result
    // exists until the user accepts.
    c->checkIfUpdateNeeded(FirmwareUpdateController::AskUser);
    EXPECT_TRUE(c->dialog()->isVisible());
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateAvailable));
    EXPECT_EQ(results->count(), 0);

    c->onAcceptClicked();
    ASSERT_TRUE(waitUntil([&] { return c->result() == FirmwareUpdateController::UsbDone; }, 10000));
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateComplete));
    const auto written = usb.written();
    // Fatal on purpose, since front() on an empty container is undefined.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front(), legacypackages::Folder::instance().image(kLivePanel, "language-es-es"));
    c->onCloseClicked();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));

    // A unit whose firmware and language are current and that is configured: nothing to do.
    usb.languageCurrent = true;
    // make() swaps the spy, so the result below belongs to d and not to c. It is reported without
    // a wait and without the dialog being shown.
    auto d = make(device);
    d->checkIfUpdateNeeded(FirmwareUpdateController::AskUser);
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::NothingToDo));
    EXPECT_FALSE(d->dialog()->isVisible());
}

TEST_F(UsbUpdateController, UpdateThroughTheEngineeringPortReportsThree)
{
    ReadyUsbDevice usb(LP::kSwitcherC);
    // This pair of flags makes the device read as connected through the engineering port, which
    // the assertion below confirms. Programming still takes place, but the update ends by asking
    // for the main port and reports its own result.
    usb.zynqUsb = true;
    usb.connectedToZynqUsb = false;
    ReadyUsbUnit unit(&usb, kMac);
    VisibleIxor device(&unit, nullptr);
    ASSERT_TRUE(device.zynqUsbConnectedToXmega());
    auto c = make(device);
    c->checkIfUpdateNeeded(0);
    ASSERT_TRUE(waitStatus(*c, FirmwareUpdateDialog::UseMainUsbPort));
    EXPECT_EQ(c->result(), int(FirmwareUpdateController::EngineeringPortDone));
    EXPECT_FALSE(usb.programmedTypes().empty());
    c->dialog()->closeButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::EngineeringPortDone));
}

namespace {

// A unit that takes the request to configure itself for switchers and keeps reading as not
// configured.
class NeverConfiguredUnit : public ReadyUsbUnit {
public:
    using ReadyUsbUnit::ReadyUsbUnit;
    // Stays false however many requests were accepted. Since configureForSwitchers returns true,
    // the controller cannot stop on a refusal and needs its own limit.
    bool isConfiguredForSwitchers() const override { return false; }
    bool configureForSwitchers() override
    {
        ++requests;
        return true;
    }
    int requests = 0;
};

} // namespace

TEST_F(UsbUpdateController, AUnitThatNeverReadsConfiguredFailsAfterBoundedRequests)
{
    ReadyUsbDevice usb(LP::kSwitcherC);
    NeverConfiguredUnit unit(&usb, kMac);
    VisibleIxor device(&unit, nullptr);
    auto c = make(device);
    c->checkIfUpdateNeeded(0);
    ASSERT_TRUE(waitStatus(*c, FirmwareUpdateDialog::UpdateFailed));
    // make() leaves configureAttempts alone, so a default Timings holds the limit this controller
    // used.
    EXPECT_EQ(unit.requests, FirmwareUpdateController::Timings().configureAttempts);
    // Preparation waits for the configuration, so a unit that never gets there is not touched by
    // the update.
    EXPECT_EQ(usb.preparations, 0);
    c->dialog()->closeButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::Failed));
}
