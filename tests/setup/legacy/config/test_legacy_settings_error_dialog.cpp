// The dialog that explains refused network settings: its texts, plain-text reason and closing.
#include "LegacyNetworkSettingsErrorDialog.h"

#include "CardButtons.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include "Waits.h"

// Shows the dialog over a real window with a reason that contains markup, checks its texts, then
// clicks Close and waits for the object to be deleted.
TEST(LegacySettingsErrorDialog, ShowsTheReasonAsTextAndDeletesItselfOnClose)
{
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    // QPointer turns null when the dialog is destroyed, which is how the end of the test sees the
    // deletion.
    QPointer<Legacy::NetworkSettingsErrorDialog> dialog = new Legacy::NetworkSettingsErrorDialog(&window);
    dialog->setMessage(QStringLiteral("Please check IP address: <b>x</b> can't be used."));
    dialog->show();
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Error"));
    EXPECT_EQ(dialog->headingLabel()->text(), QStringLiteral("Wrong network settings."));
    EXPECT_TRUE(dialog->bodyLabel()->text().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));
    dialog->closeButton()->click();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            // Deferred deletes normally run when control returns to an event loop; sending them
            // here lets the deletion happen while the test polls.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        },
        3000));
}
