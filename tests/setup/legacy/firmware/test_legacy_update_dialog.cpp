// The legacy update dialog's states: headings, bodies with the category, and which controls show.
#include "LegacyFirmwareUpdateDialog.h"

#include "CardButtons.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using Legacy::FirmwareUpdateDialog;

namespace {

// One dialog over a visible window for each test. The window has to be shown because isVisible()
// is true only when a widget's ancestors are visible too, and the control checks rest on it.
class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 700);
        window.show();
        dialog = new FirmwareUpdateDialog(&window);
        dialog->show();
    }
    // Runs before the fixture's members are destroyed, so the dialog goes before the window it was
    // given.
    void TearDown() override { delete dialog; }

    QMainWindow window;
    FirmwareUpdateDialog* dialog = nullptr;
};

} // namespace

TEST_F(UpdateDialog, EveryStateHasItsTextsAndControls)
{
    // The groups exclude one another: Two is the cancel and save buttons, One the close button,
    // Progress the bar, Busy the busy button.
    enum Controls { Two, One, Progress, Busy };
    // The status is a plain number, so the table also pins the numeric value of each state. For
    // Two, first is the cancel button's text and second the save button's; for One, first is the
    // close button's.
    struct Case {
        int status;
        const char* heading;
        const char* bodyPart;
        Controls controls;
        const char* first;  // button text(s)
        const char* second;
    };
    const Case cases[] = {
        {0, "Update Available!", "Would you like to update your panel software now?", Two, "Continue", "Update"},
        {1, "Update Available!", "You can still use the panel if you don't update", Two, "Continue", "Update"},
        {2, "Update Required!", "update your panel software", Two, "Cancel", "Update"},
        {3, "This interface is configured for Routers.", "alter its current settings.", Two, "Cancel", "Update"},
        {4, "This interface is configured for Routers.", "current settings and software.", Two, "Cancel", "Update"},
        {5, "Updating Software...", "Please don't unplug the panel while", Progress, "", ""},
        {6, "Update Complete!", "Your panel has been updated and it's ready", One, "Done", ""},
        {7, "Update Complete!", "Please power cycle your panel for", One, "Close", ""},
        {8, "Update Complete!", "disconnect the USB engineering port", One, "Close", ""},
        {9, "Update Complete!", "Your panel has been updated and it's", Busy, "", ""},
        {10, "Update failed!", "Please check your connections", One, "Close", ""},
    };
    // The category is worked into the body texts, as in "update your panel software".
    dialog->setCategory(QStringLiteral("panel"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Software Update"));
    // One dialog walks through all the rows, so each step also proves that the previous state's
    // controls were hidden: going from 4 to 5 must remove both buttons and show the bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        dialog->setStatus(c.status);
        EXPECT_EQ(dialog->status(), c.status);
        EXPECT_EQ(dialog->headingLabel()->text(), QString::fromUtf8(c.heading));
        EXPECT_TRUE(dialog->bodyLabel()->text().contains(QString::fromUtf8(c.bodyPart)))
            << dialog->bodyLabel()->text().toStdString();
        EXPECT_EQ(dialog->cancelButton()->isVisible(), c.controls == Two);
        EXPECT_EQ(dialog->saveButton()->isVisible(), c.controls == Two);
        EXPECT_EQ(dialog->closeButton()->isVisible(), c.controls == One);
        EXPECT_EQ(dialog->progressBar()->isVisible(), c.controls == Progress);
        EXPECT_EQ(dialog->busyButton()->isVisible(), c.controls == Busy);
        if (c.controls == Two) {
            EXPECT_EQ(dialog->cancelButton()->text(), c.first);
            EXPECT_EQ(dialog->saveButton()->text(), c.second);
        } else if (c.controls == One) {
            EXPECT_EQ(dialog->closeButton()->text(), c.first);
        }
    }
    // Outside the states nothing changes.
    dialog->setStatus(11);
    // 11 and -1 lie just outside the valid range of 0 to 10, so the dialog keeps state 10 from the
    // last row, heading included.
    dialog->setStatus(-1);
    EXPECT_EQ(dialog->status(), 10);
    EXPECT_EQ(dialog->headingLabel()->text(), QStringLiteral("Update failed!"));
}

TEST_F(UpdateDialog, CategoryTextAndButtons)
{
    // Markup in a category has to be escaped, or the label would render it as bold text.
    dialog->setCategory(QStringLiteral("<b>x</b>"));
    dialog->setStatus(FirmwareUpdateDialog::UpdateAvailable);
    // Twice, and as plain text.
    EXPECT_EQ(dialog->bodyLabel()->text().count(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")), 2);
    dialog->setCategory(QString());
    dialog->setStatus(FirmwareUpdateDialog::UpdateRequired);
    // An empty category leaves the spaces on both sides of its place, hence the two spaces between
    // the words.
    EXPECT_TRUE(dialog->bodyLabel()->text().contains(QStringLiteral("your  software")));

    QSignalSpy yes(dialog, &FirmwareUpdateDialog::yesClicked);
    QSignalSpy no(dialog, &FirmwareUpdateDialog::noClicked);
    QSignalSpy close(dialog, &FirmwareUpdateDialog::closeClicked);
    dialog->saveButton()->click();
    // In the two-button states the save button answers yes and the cancel button no.
    dialog->cancelButton()->click();
    EXPECT_EQ(yes.count(), 1);
    EXPECT_EQ(no.count(), 1);
    dialog->setStatus(FirmwareUpdateDialog::Restarting);
    // The busy button works as a close button while the unit restarts, so the user need not wait
    // for the end.
    dialog->busyButton()->click();
    EXPECT_EQ(close.count(), 1);
}
