// The product card's geometry over the main window at several sizes, its header with and
// without a connection icon, device text shown literally, the status pages, the firmware row
// and the card scroll area.
#include "CardButtons.h"
#include "CommonGui.h"
#include "GuiFakes.h"
#include "ProductCard.h"
#include "SettingsWidgets.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "SetupColourPalette.h"

#include <gtest/gtest.h>

namespace {

// Builds product cards over a main window from a fake device, then checks pixel positions, label
// texts and the signals sent by the buttons. The fixture's openCard() gives each card test its
// window and card, while the pages, the firmware row and the scroll area are tested alone without
// a parent. Layout, repeated resizing and modal boxes depend on Qt's event handling, so some steps
// must run pending events or queue work before the call that needs it. Card tests end by closing
// the card, which deletes itself on close.
class CardFixture : public ::testing::Test {
protected:
    CardFixture() : device(&family, QStringLiteral("Studio A")) {}

    // Sizes and shows the window first, then makes the card as its child. The card belongs to the
    // window and is not shown here, so a test that needs it visible calls show() itself.
    ProductCard* openCard(int w, int h)
    {
        window.resize(w, h);
        window.show();
        return new ProductCard(&device, &window, QColor(Qt::cyan));
    }

    // The order of these members matters. The device is built with the family's address, and the
    // window comes last so that it is destroyed first, taking any card still left with it while
    // the device exists.
    FakeFamily family;
    FakeDevice device;
    QMainWindow window;
};

TEST_F(CardFixture, CardCoversTheWindowAndCentresItsBodyAtEverySize)
{
    ProductCard* card = openCard(1000, 700);
    EXPECT_EQ(card->parentWidget(), &window);
    EXPECT_TRUE(card->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(card->objectName(), QStringLiteral("productCardBackground"));
    EXPECT_EQ(card->body()->objectName(), QStringLiteral("productCardBody"));
    // The body is 620 wide at x = (w - 620) / 2 and keeps 20 pixels free above and below, so 1000
    // by 700 gives x 190 and height 660. Odd differences are cut towards zero: 621 gives 0 and 501
    // gives -119 / 2 = -59. In a window that is too narrow the body hangs over equally on both
    // sides instead of shrinking.
    const struct {
        int w, h;
        QRect body;
    } sizes[] = {{1000, 700, QRect(190, 20, 620, 660)},
                 {1280, 900, QRect(330, 20, 620, 860)},
                 {621, 500, QRect(0, 20, 620, 460)},
                 {500, 400, QRect(-60, 20, 620, 360)},
                 {501, 400, QRect(-59, 20, 620, 360)}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.w);
        window.resize(s.w, s.h);
        // The card has no layout to size it. It watches the window's events through eventFilter()
        // and follows each resize.
        EXPECT_EQ(card->size(), QSize(s.w, s.h));
        EXPECT_EQ(card->body()->geometry(), s.body);
    }
    // Another object's resize, or another event on the window, leaves the card alone and goes on.
    QWidget other;
    QResizeEvent resize(QSize(300, 300), QSize(10, 10));
    // The filter is called directly. It must return false, since true would stop the event from
    // reaching its receiver.
    EXPECT_FALSE(card->eventFilter(&other, &resize));
    QEvent move(QEvent::Move);
    EXPECT_FALSE(card->eventFilter(&window, &move));
    // Still the last size of the table, so the 300 by 300 of the foreign resize was not taken
    // over.
    EXPECT_EQ(card->size(), QSize(501, 400));
    card->close();
}

TEST_F(CardFixture, HeaderWithAConnectionIconLeavesRoomForIt)
{
    device.cardIcon = filledPixmap(24, 18, Qt::green);
    device.name = QStringLiteral("Studio A");
    ProductCard* card = openCard(1000, 700);
    CardHeader* header = card->header();
    EXPECT_EQ(header->size(), QSize(620, 100));
    // The icon's 24 pixels plus 10 more.
    EXPECT_EQ(header->iconLabel()->width(), 34);
    EXPECT_EQ(header->iconLabel()->pos(), QPoint(555, 35));
    EXPECT_FALSE(header->iconLabel()->isHidden());
    // The model label runs from 29 to 29 + 525 = 554 and so ends just before the icon at 555.
    EXPECT_EQ(header->modelLabel()->width(), 525);
    EXPECT_EQ(header->modelLabel()->pos(), QPoint(29, 22));
    EXPECT_EQ(header->modelLabel()->height(), 44);
    const int nameWidth = QFontMetrics(header->nameLabel()->font()).horizontalAdvance(device.name);
    // The name label is as wide as its text, up to a limit of 294 when there is an icon.
    EXPECT_EQ(header->nameLabel()->width(), qMin(294, nameWidth));
    EXPECT_EQ(header->nameLabel()->pos(), QPoint(30, 54));
    EXPECT_TRUE(sameFont(header->modelLabel()->font(), CommonGui::font(CommonGui::Semibold26)));
    EXPECT_TRUE(sameFont(header->nameLabel()->font(), CommonGui::font(CommonGui::Regular15)));

    device.name = QStringLiteral("A very long name given to this unit by a busy operator on a long day");
    card->refreshHeader(&device);
    EXPECT_EQ(header->nameLabel()->width(), 294);
    // The label stops growing at the limit, but its text is still the complete name and is not
    // elided.
    EXPECT_EQ(header->nameLabel()->text(), device.name);
    card->close();
}

TEST_F(CardFixture, HeaderWithoutIconWidensBothLabels)
{
    ProductCard* card = openCard(800, 600);
    // isHidden() looks at the label's own state. isVisible() would also be false merely because
    // the card has not been shown.
    EXPECT_TRUE(card->header()->iconLabel()->isHidden());
    // Without the icon the model label reaches 29 + 560 = 589, the same right edge that the icon
    // has when present (555 + 34).
    EXPECT_EQ(card->header()->modelLabel()->width(), 560);
    EXPECT_EQ(card->header()->nameLabel()->width(), 560);
    // 600 + 20 = 620 puts the button in the top right corner of the header.
    EXPECT_EQ(card->header()->secretButton()->geometry(), QRect(600, 0, 20, 20));
    card->close();
}

TEST_F(CardFixture, DeviceTextIsShownLiterally)
{
    device.name = QStringLiteral("<b>Bold</b> <a href=\"http://example.invalid\">link</a> &amp;\x01\t");
    device.model = QStringLiteral("<img src=\"x\">Model");
    ProductCard* card = openCard(800, 600);
    // The casts give the list a single element type, which the loop needs.
    for (QLabel* l : {static_cast<QLabel*>(card->header()->nameLabel()), static_cast<QLabel*>(card->header()->modelLabel())}) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        EXPECT_FALSE(l->openExternalLinks());
    }
    EXPECT_EQ(card->header()->nameLabel()->text(), device.name);
    EXPECT_EQ(card->header()->modelLabel()->text(), device.model);
    // The plain form is wider than what rich text would have left of it.
    const QFontMetrics m(card->header()->nameLabel()->font());
    EXPECT_GT(m.horizontalAdvance(device.name), m.horizontalAdvance(QStringLiteral("Bold link &")));
    card->close();
}

TEST_F(CardFixture, PagesStackUnderTheHeaderAndTheSecretButtonRelaysShiftDoubleClicks)
{
    ProductCard* card = openCard(900, 700);
    // The pages are made without a parent. Adding them to the stacked widget makes it their owner,
    // so the test does not delete them.
    auto* first = new StatusPage(nullptr);
    auto* second = new ConnectingStatusPage(nullptr);
    EXPECT_EQ(card->addPage(first), 0);
    EXPECT_EQ(card->addPage(second), 1);
    // A stacked widget makes its first page current, and adding the second does not change that.
    EXPECT_EQ(card->pages()->currentWidget(), first);
    card->showPage(second);
    EXPECT_EQ(card->pages()->currentWidget(), second);
    EXPECT_EQ(card->pages()->objectName(), QStringLiteral("productCardBottom"));
    // The page bears the same object name as the stack around it, so a lookup or style rule by
    // that name can match both.
    EXPECT_EQ(first->objectName(), QStringLiteral("productCardBottom"));
    card->show();
    QApplication::processEvents();
    // The window's 700 less two margins of 20 leaves a body of 660, and the header takes 100 of
    // that, so 560 remain.
    EXPECT_EQ(card->pages()->geometry(), QRect(0, 100, 620, 560));

    // The card's own answer is a modal message box parented to the card.
    QSignalSpy egg(card->header(), &CardHeader::showEasterEgg);
    QString shown;
    QWidget* boxParent = nullptr;
    // Runs while the message box is open, notes its text and parent for the checks after the
    // click, and closes it. If no message box is active it does nothing.
    auto closeBox = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            boxParent = box->parentWidget();
            box->done(0);
        }
    };
    QTest::mouseDClick(card->header()->secretButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A double click without Shift must send nothing.
    EXPECT_EQ(egg.count(), 0);
    // Must be queued before the double click, which does not return until the box is closed. The
    // timer then fires inside the box's own event loop. Queued afterwards, it would never be
    // reached and the test would hang.
    QTimer::singleShot(0, closeBox);
    QTest::mouseDClick(card->header()->secretButton(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(egg.count(), 1);
    EXPECT_EQ(shown, QStringLiteral("No device specific details"));
    EXPECT_EQ(boxParent, card);
    QTest::mouseClick(card->header()->secretButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    card->close();
}

TEST(SetupCardPages, ConnectingPageCancelsFromEitherControlOnce)
{
    ConnectingStatusPage page(nullptr);
    page.resize(620, 400);
    page.show();
    EXPECT_EQ(page.messageLabel()->text(), QStringLiteral("Connecting..."));
    page.setMessage(QStringLiteral("Waiting for <b>device</b>"));
    EXPECT_EQ(page.messageLabel()->textFormat(), Qt::PlainText);
    // An empty message brings back the default text.
    page.setMessage(QString());
    EXPECT_EQ(page.messageLabel()->text(), QStringLiteral("Connecting..."));
    EXPECT_TRUE(page.busyButton()->isBusy());
    EXPECT_TRUE(page.busyButton()->isAnimating());
    EXPECT_EQ(page.cancelButton()->size(), QSize(114, 25));
    QSignalSpy spy(&page, &ConnectingStatusPage::connectionCancelled);
    QTest::mouseClick(page.busyButton(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    // Each control sends one signal per click, and the second click still counts although a cancel
    // was already sent.
    EXPECT_EQ(spy.count(), 2);
    // The busy row sits above the Cancel row, both centred.
    EXPECT_LT(page.busyButton()->mapTo(&page, QPoint()).y(), page.cancelButton()->y());
    // Half of 620 is 310. A button 114 wide centred at x 253 covers 253 to 366, and
    // QRect::center() gives 309, hence the tolerance of 1.
    EXPECT_NEAR(page.cancelButton()->geometry().center().x(), 310, 1);

    NeedingFirmwareUpdateStatusPage update(nullptr);
    auto labels = update.findChildren<QLabel*>();
    // Stops the test before first() could be called on an empty list.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("This device needs updating"));
}

// Finds a label by object name at any depth and returns null if there is none. The tests use that
// null to prove that a label was not created.
QLabel* named(QWidget& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name)); }

TEST(SetupCardPages, FirmwareRowLayouts)
{
    {
        // The third argument says whether an update is on offer. It is false here, so the row
        // keeps its single line of 31 pixels and mentions no update, although a newer version,
        // 8.2, is passed in.
        FirmwareUpdateRow row(QStringLiteral("8.1"), QStringLiteral("8.2"), false, true, nullptr);
        EXPECT_EQ(row.height(), 31);
        EXPECT_EQ(named(row, "versionCaption")->text(), QStringLiteral("Software Version:"));
        EXPECT_EQ(named(row, "versionCaption")->geometry().topLeft(), QPoint(30, 7));
        EXPECT_EQ(named(row, "versionCaption")->width(), 160);
        auto* version = row.findChild<SettingsLabel*>(QStringLiteral("currentVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->geometry().topLeft(), QPoint(214, 7));
        EXPECT_EQ(version->width(), 385);
        EXPECT_EQ(version->text(), QStringLiteral("8.1"));
        EXPECT_EQ(named(row, "availableVersion"), nullptr);
        EXPECT_EQ(row.findChild<CardPushButton*>(), nullptr);
    }
    {
        // Both versions are empty, which must read as "Unknown". With an update on offer the row
        // has two lines, 2 * 31 = 62.
        FirmwareUpdateRow row(QString(), QString(), true, false, nullptr);
        EXPECT_EQ(row.height(), 62);
        EXPECT_EQ(named(row, "availableCaption")->text(), QStringLiteral("Available Software Version:"));
        EXPECT_EQ(named(row, "availableVersion")->text(), QStringLiteral("Unknown is available for update"));
        EXPECT_EQ(named(row, "availableVersion")->geometry().topLeft(), QPoint(214, 7));
        EXPECT_EQ(named(row, "versionCaption")->text(), QStringLiteral("Device Software Version:"));
        // The line for the available version comes first, which pushes the installed version down
        // by one line: 31 + 7 = 38.
        EXPECT_EQ(named(row, "versionCaption")->y(), 38);
        EXPECT_EQ(row.findChild<SettingsLabel*>(QStringLiteral("currentVersion"))->text(), QStringLiteral("Unknown"));
        auto* update = row.findChild<CardPushButton*>(QStringLiteral("updateNow"));
        ASSERT_NE(update, nullptr);
        // The button is 25 high and centred in the 31 pixel line: (31 - 25) / 2 = 3.
        EXPECT_EQ(update->geometry(), QRect(476, 3, 114, 25));
        QSignalSpy spy(&row, &FirmwareUpdateRow::updateFirmware);
        row.show();
        QTest::mouseClick(update, Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1);
    }
    {
        // With the fourth argument also true, the update is marked as incompatible: an icon and a
        // red message take the place of the button.
        FirmwareUpdateRow row(QStringLiteral("8.1"), QStringLiteral("<i>9.0</i>"), true, true, nullptr);
        // The version stands alone here, without the "is available for update" added in the case
        // above.
        EXPECT_EQ(named(row, "availableVersion")->text(), QStringLiteral("<i>9.0</i>"));
        EXPECT_EQ(named(row, "availableVersion")->textFormat(), Qt::PlainText);
        EXPECT_EQ(named(row, "incompatibleIcon")->pos(), QPoint(254, 7));
        EXPECT_EQ(named(row, "incompatibleMessage")->pos(), QPoint(284, 7));
        EXPECT_EQ(named(row, "incompatibleMessage")->palette().color(QPalette::WindowText), ColourPalette::kAmapolaRed);
        EXPECT_EQ(row.findChild<CardPushButton*>(), nullptr);
    }
}

TEST(SetupCardPages, ScrollAreaShowsItsOverlayBarOnlyForTallContentAndKeepsBothBarsInStep)
{
    CardScrollArea area(nullptr);
    area.resize(620, 300);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* filler = new QWidget;
    filler->setFixedHeight(100);
    layout->addWidget(filler);
    // The scroll area takes ownership of the content widget.
    area.setWidget(content);
    area.show();
    QApplication::processEvents();
    EXPECT_FALSE(area.overlayBar()->isVisible());
    // The bar lies 11 pixels in from the right edge and is 7 wide, which leaves 4 free beside it.
    // Its geometry is kept up to date even while it is hidden.
    EXPECT_EQ(area.overlayBar()->geometry(), QRect(620 - 11, 0, 7, 300));

    filler->setFixedHeight(900);
    QApplication::processEvents();
    // A second round handles events that were posted while the first was running, so the layout
    // and the scroll range have settled.
    QApplication::processEvents();
    EXPECT_TRUE(area.overlayBar()->isVisible());
    EXPECT_EQ(area.overlayBar()->maximum(), area.verticalScrollBar()->maximum());
    EXPECT_GT(area.overlayBar()->maximum(), 0);
    // The filler of 900 in an area 300 high gives a range of at least 600, so neither 120 nor 40
    // is cut off. The two bars are moved in turn to prove that each one leads the other.
    area.overlayBar()->setValue(120);
    EXPECT_EQ(area.verticalScrollBar()->value(), 120);
    area.verticalScrollBar()->setValue(40);
    EXPECT_EQ(area.overlayBar()->value(), 40);
    // The content has really moved, so the bars do more than agree with each other.
    EXPECT_EQ(content->y(), -40);

    area.resize(500, 1200);
    QApplication::processEvents();
    // After resizing, the bar follows both the new right edge, 500 - 11 = 489, and the new height.
    EXPECT_EQ(area.overlayBar()->geometry(), QRect(500 - 11, 0, 7, 1200));

    CardSeparatorDark dark(nullptr);
    CardSeparatorLight light(nullptr);
    EXPECT_EQ(dark.height(), 1);
    // The style text is compared character by character, so a change of spacing or colour notation
    // also has to be made here.
    EXPECT_EQ(dark.styleSheet(), QStringLiteral("QWidget { background: #d0d0d0; }"));
    EXPECT_EQ(light.styleSheet(), QStringLiteral("QWidget { background: #f1f1f1; }"));
}

} // namespace
