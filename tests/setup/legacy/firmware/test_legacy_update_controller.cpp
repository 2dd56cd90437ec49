// The legacy update controller with short timers: nothing to do, declined, failures without a
// path, and the reboot watch after an update (return by unique id, no departure, no return).
// Each scenario ends in exactly one reported result.
#include "LegacyFirmwareUpdateController.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "CardButtons.h"
#include "VisibleIxor.h"

#include "Waits.h"

#include <QMainWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using Legacy::FirmwareUpdateController;
using Legacy::FirmwareUpdateDialog;
using testsupport::waitUntil;

namespace {

// Builds the Bonjour record of a network unit. The "unique id" text is what the reboot watch
// compares, so two records with the same id stand for the same unit even in different objects.
BonjourInfo record(const std::string& service, const std::string& id)
{
    BonjourInfo r;
    r.name = service;
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    r.text["unique id"] = id;
    r.text["name"] = "IXOR Live Panel";
    return r;
}

// Waits short enough for a test, yet ordered: both removal waits end before the reboot time-out of
// 300, and all lie far below the 3000 limit used in the `waitUntil` calls.
FirmwareUpdateController::Timings shortTimings()
{
    FirmwareUpdateController::Timings t;
    t.reboot = 300;
    t.removedAfterNetwork = 200;
    t.removedAfterUsb = 100;
    t.configureSettle = 10;
    t.connection = 500;
    return t;
}

// Gives each test a visible window and a spy on the result signal. Controllers are locals of the
// test body, so they are gone before the window is destroyed.
class UpdateController : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 700);
        window.show();
    }
    std::unique_ptr<FirmwareUpdateController> make(VisibleIxor* device)
    {
        auto c = std::make_unique<FirmwareUpdateController>(&window, device, shortTimings());
        // The spy is attached before the controller is asked to do anything, so results reported
        // during a call are counted. Each `make` replaces the spy, and `results` then belongs to
        // the newest controller.
        results = std::make_unique<QSignalSpy>(c.get(), &FirmwareUpdateController::firmwareUpdated);
        return c;
    }
    // Returns -1 for no result as well as for several, so one comparison checks both the value and
    // that it was reported once.
    int onlyResult() const { return results->count() == 1 ? results->at(0).at(0).toInt() : -1; }

    QMainWindow window;
    std::unique_ptr<QSignalSpy> results;
};

} // namespace

// With a null device the result is reported within the call itself, without showing the dialog.
TEST_F(UpdateController, NoDeviceIsNothingToDo)
{
    auto c = make(nullptr);
    c->checkIfUpdateNeeded(FirmwareUpdateController::AskUser);
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::NothingToDo));
    EXPECT_FALSE(c->dialog()->isVisible());
}

TEST_F(UpdateController, DeclineReportsFiveOnce)
{
    VisibleIxor device(record("Panel", "p1"), nullptr);
    auto c = make(&device);
    EXPECT_EQ(c->dialog()->category(), "panel");
    ASSERT_NE(c->networkUpdater(), nullptr);
    ASSERT_NE(c->networkConnection(), nullptr);
    c->checkIfUpdateNeeded(FirmwareUpdateController::AskUser);
    EXPECT_TRUE(c->dialog()->isVisible());
    // Opening the dialog is not a result; one is reported when the user ends it.
    EXPECT_EQ(results->count(), 0);
    // Sets the state by hand, since no real device answers here, so that the click on cancel
    // counts as declining an offered update.
    c->dialog()->setStatus(FirmwareUpdateDialog::UpdateAvailable);
    c->dialog()->cancelButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::Declined));
    // A close after the decline must not report a second time.
    c->onCloseClicked();
    EXPECT_EQ(results->count(), 1);
}

TEST_F(UpdateController, NoPathFailsAndCloseReportsZero)
{
    VisibleIxor device(record("Panel", "p1"), nullptr);
    device.removeBonjourDevice(); // neither half left: no network, no USB
    auto c = make(&device);
    c->checkIfUpdateNeeded(0);
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateFailed));
    // The failure is shown first and reported when the dialog is closed.
    EXPECT_EQ(results->count(), 0);
    c->dialog()->closeButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::Failed));

    // A device forgotten after it left fails the same way.
    VisibleIxor other(record("Other", "o1"), nullptr);
    auto d = make(&other);
    // The removal has to come before the accept, so that the controller has already dropped the
    // device when it looks for a path.
    d->onDeviceRemoved(&other);
    d->onAcceptClicked();
    EXPECT_EQ(d->dialog()->status(), int(FirmwareUpdateDialog::UpdateFailed));
}

TEST_F(UpdateController, RebootWatchFollowsTheUnitByUniqueId)
{
    VisibleIxor device(record("Panel", "p1"), nullptr);
    auto c = make(&device);
    // Set by hand because no update has run; together with termination code 0, success, it starts
    // the watch for the restart.
    c->rebootExpected = true;
    c->onFirmwareUpdateTermination(0);
    // The result is fixed at this point but not reported until the dialog closes.
    EXPECT_EQ(c->result(), int(FirmwareUpdateController::UsbDone));
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::Restarting));
    // The departure must be seen before a return can count, so this comes ahead of the added
    // devices.
    c->onUsbDeviceRemoved(&device);
    // Another unit coming back changes nothing.
    VisibleIxor stranger(record("Else", "zz"), nullptr);
    c->onNetworkDeviceAdded(&stranger);
    EXPECT_EQ(c->device, &device);
    // The same unit comes back as a new object.
    VisibleIxor back(record("Panel", "p1"), nullptr);
    c->onNetworkDeviceAdded(&back);
    EXPECT_EQ(c->device, &back);
    EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateComplete));
    // Waits 400, longer than the reboot time-out of 300, so a timer still running would have
    // reported by now.
    EXPECT_FALSE(waitUntil([&] { return results->count() > 0; }, 400)); // the reboot timer was stopped
    c->dialog()->closeButton()->click();
    EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));
}

// Three runs on the same device, each with its own controller and, through `make`, a fresh spy, so
// the counts start at zero every time.
TEST_F(UpdateController, RebootWithoutDepartureOrReturnEnds)
{
    VisibleIxor device(record("Panel", "p1"), nullptr);
    {
        // Never leaves: complete after the removal wait.
        auto c = make(&device);
        c->rebootExpected = true;
        c->onFirmwareUpdateTermination(0);
        ASSERT_TRUE(waitUntil([&] { return c->dialog()->status() == FirmwareUpdateDialog::UpdateComplete; }, 3000));
        c->onCloseClicked();
        EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));
    }
    {
        // Leaves and never returns: the reboot time-out reports once.
        auto c = make(&device);
        QSignalSpy timeout(c.get(), &FirmwareUpdateController::rebootTimeout);
        c->rebootExpected = true;
        c->onFirmwareUpdateTermination(0);
        c->onUsbDeviceRemoved(&device);
        // Nobody clicks here: the time-out itself reports the result and hides the dialog, and the
        // later close adds nothing.
        ASSERT_TRUE(waitUntil([&] { return results->count() > 0; }, 3000));
        EXPECT_EQ(onlyResult(), int(FirmwareUpdateController::UsbDone));
        EXPECT_EQ(timeout.count(), 1);
        EXPECT_FALSE(c->dialog()->isVisible());
        c->onCloseClicked();
        EXPECT_EQ(results->count(), 1);
    }
    {
        // A reported failure without a fallback.
        auto c = make(&device);
        // Code 1 is a failure, so the dialog goes straight to failed and no restart is awaited.
        c->onFirmwareUpdateTermination(1);
        EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateFailed));
        c->onFirmwareUpdateTermination(7); // ignored
        EXPECT_EQ(c->dialog()->status(), int(FirmwareUpdateDialog::UpdateFailed));
    }
}
