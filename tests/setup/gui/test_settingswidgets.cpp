// The settings row widgets: elided value labels, the line edit's validity icon, combo-box
// separators and disabled items, image group buttons, the bookmark button and alert pairs.
#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"
#include "SettingsWidgets.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <QPainter>

#include "GuiFakes.h"

#include <gtest/gtest.h>

namespace {

// Leftmost column with dark ink, or -1.
int firstInkColumn(const QImage& img)
{
    // Scans column by column from the left, so the first hit is the left edge of the text. Grey
    // values run from 0 for black to 255 for white, and the limit of 160 skips faint edge pixels.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 160)
                return x;
    return -1;
}

QImage render(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so everything that is not text stays
    // white and can be told from ink.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

TEST(SetupRowWidgets, ValueLabelElidesOnlyWhenToldAndWhenTheTextDoesNotFit)
{
    SettingsLabel plain(QStringLiteral("1.2.3"), nullptr);
    EXPECT_TRUE(sameFont(plain.font(), CommonGui::font(CommonGui::Regular12)));
    EXPECT_EQ(plain.palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kWinterSkyGray);
    EXPECT_EQ(plain.palette().color(QPalette::Disabled, QPalette::WindowText).alpha(), 100);
    EXPECT_FALSE(plain.isElided());

    // Fits: paints as a plain label, with its own alignment.
    SettingsLabel fits(QStringLiteral("Mini"), nullptr);
    // Elision is switched on but must not matter here, because the text fits into 200 pixels. The
    // image has to equal that of a QLabel with the same font, palette, alignment and size.
    fits.setElided(true);
    fits.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fits.setFixedSize(200, 20);
    QLabel reference(QStringLiteral("Mini"));
    reference.setFont(fits.font());
    reference.setPalette(fits.palette());
    reference.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    reference.setFixedSize(200, 20);
    EXPECT_EQ(render(fits), render(reference));
    // The ink starts beyond column 150 of 200, so the short text really is drawn at the right
    // edge.
    EXPECT_GT(firstInkColumn(render(fits)), 150);

    // Too wide: elided, drawn from the top left whatever the alignment.
    const QString wide = QStringLiteral("A remarkably long software version text 8.4.1 build 1234");
    SettingsLabel cut(wide, nullptr);
    cut.setElided(true);
    cut.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cut.setFixedSize(120, 20);
    const QImage img = render(cut);
    // The label is right-aligned, yet the ink starts within the first columns, which shows that
    // the elided text is drawn from the left.
    EXPECT_LE(firstInkColumn(img), 2);
    SettingsLabel uncut(wide, nullptr);
    uncut.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    uncut.setFixedSize(120, 20);
    // The same text in the same size without elision must look different, otherwise setElided()
    // would have had no effect.
    EXPECT_NE(render(uncut), img);
}

// Puts the line edit and a second, plain edit into one active window, so that tests can move the
// focus from one to the other. Both edits are children of the window and are destroyed with it.
class LineEditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 100);
        edit = new SettingsLineEdit(&window);
        edit->setGeometry(10, 10, 200, 27);
        next = new QLineEdit(&window);
        next->setGeometry(10, 50, 200, 27);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus changes reach the widgets only while their window is active. If it does not become
        // active, the set-up fails here instead of in misleading checks later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    SettingsLineEdit* edit = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(LineEditWindow, NonEmptyVerifierShowsAlertOkAndNothing)
{
    EXPECT_EQ(edit->height(), 27);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_TRUE(sameFont(edit->font(), CommonGui::font(CommonGui::Regular12)));
    edit->setStandardVerifier(SettingsLineEdit::NonEmpty);
    // Clearing an edit that is already empty changes nothing and gives no signal, so some text is
    // put in first.
    edit->setText(QStringLiteral("x"));
    edit->setFocus();
    edit->clear();
    EXPECT_EQ(edit->iconKind(), SettingsLineEdit::Alert);
    EXPECT_TRUE(edit->statusIcon()->isVisible());
    EXPECT_EQ(edit->statusIcon()->pixmap(Qt::ReturnByValue).toImage(),
              GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_Alert")).toImage());
    // The icon starts 24 pixels before the right edge of the 200-pixel edit, at 176. It is 17 high
    // and centred in 27, so y is 10 / 2 = 5.
    EXPECT_EQ(edit->statusIcon()->pos(), QPoint(200 - 24, (27 - 17) / 2));
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->iconKind(), SettingsLineEdit::Ok);
    EXPECT_EQ(edit->statusIcon()->pixmap(Qt::ReturnByValue).toImage(),
              GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_OK")).toImage());
    // The OK mark is shown only while the edit has the focus, so leaving it removes the icon. An
    // alert behaves differently, as the end of this test shows.
    next->setFocus();
    EXPECT_EQ(edit->iconKind(), SettingsLineEdit::None);
    EXPECT_FALSE(edit->statusIcon()->isVisible());

    // An alert stays after the focus leaves.
    edit->setFocus();
    edit->clear();
    next->setFocus();
    EXPECT_EQ(edit->iconKind(), SettingsLineEdit::Alert);
}

TEST_F(LineEditWindow, DisabledStatusIconNeverShows)
{
    edit->setStandardVerifier(SettingsLineEdit::IpAddress);
    edit->setStatusIconEnabled(false);
    edit->setFocus();
    // 300 is too large for a part of an address, so this would be a case for the alert. The
    // complete address below would be one for the OK mark.
    edit->setText(QStringLiteral("300"));
    EXPECT_FALSE(edit->statusIcon()->isVisible());
    edit->setText(QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(edit->statusIcon()->isVisible());
    // Unknown verifiers leave the validator alone; the two standard ones are shared.
    const QValidator* ip = edit->validator();
    // The value 7 names neither standard verifier, so the call must keep the validator that is
    // already set.
    edit->setStandardVerifier(SettingsLineEdit::StandardVerifier(7));
    EXPECT_EQ(edit->validator(), ip);
    SettingsLineEdit other(nullptr);
    other.setStandardVerifier(SettingsLineEdit::IpAddress);
    // Both edits hold the same validator object, so it must outlive each of them, and a change to
    // it would affect both.
    EXPECT_EQ(other.validator(), ip);
}

TEST_F(LineEditWindow, ReturnMovesTheFocusOnAndKeepsTheText)
{
    edit->setText(QStringLiteral("Studio A"));
    edit->setFocus();
    // Return acts like Tab here: the focus goes to the edit created next in the same window.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("Studio A"));
}

TEST(SetupRowWidgets, ComboBoxSeparatorsAndDisabledItems)
{
    SettingsComboBox box(nullptr, SettingsComboBox::ComboWidth(240));
    EXPECT_EQ(box.size(), QSize(240, 27));
    EXPECT_EQ(box.focusPolicy(), Qt::NoFocus);
    box.addItem(QStringLiteral("1080p25"));
    box.addItem(QStringLiteral("1080p50"));
    box.addItem(QStringLiteral("2160p25"));
    // The separator takes up an index of its own. The rows are now 1080p25 at 0, the separator at
    // 1, 1080p50 at 2 and 2160p25 at 3.
    box.insertSeparator(1);
    auto* delegate = qobject_cast<SettingsComboBoxDelegate*>(box.view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 240, 5);
    const QModelIndex separator = box.model()->index(1, 0);
    // A width of 0 keeps the separator from influencing how wide the list becomes; only its height
    // of 5 counts.
    EXPECT_EQ(delegate->sizeHint(option, separator), QSize(0, 5));
    EXPECT_GT(delegate->sizeHint(option, box.model()->index(0, 0)).height(), 5);

    QImage img(240, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter p(&img);
        delegate->paint(&p, option, separator);
    }
    const QRgb wolf = ColourPalette::kWolfGray.rgb();
    // The line is one pixel thick, in row 2 of the 5 rows. It runs from column 1 to 238, leaving
    // one white pixel at either end, and rows 1 and 3 stay white.
    EXPECT_EQ(img.pixel(1, 2), wolf);
    EXPECT_EQ(img.pixel(238, 2), wolf);
    EXPECT_EQ(img.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(239, 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(100, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(100, 3), qRgb(255, 255, 255));

    // Index 3 is the last entry, 2160p25, because the separator is counted too.
    box.setIndexEnabled(3, false);
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    EXPECT_FALSE(model->item(3)->flags() & Qt::ItemIsEnabled);
    box.setIndexEnabled(3, true);
    EXPECT_TRUE(model->item(3)->flags() & Qt::ItemIsEnabled);
    box.setIndexEnabled(99, false); // no such row: nothing happens

    // Without the focus a wheel turn is left for the tab behind.
    box.setCurrentIndex(0);
    // A delta of -120 is one notch downwards, which would normally select the next entry.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event starts out accepted, so finding it not accepted afterwards proves that the box
    // itself turned it down.
    wheel.setAccepted(true);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST(SetupRowWidgets, ImageGroupButtonsSizeAndCaptionColours)
{
    QPixmap twice(120, 80);
    twice.fill(Qt::red);
    // With a device pixel ratio of 2, the 120 by 80 pixels cover 60 by 40 logical units, and the
    // button takes the logical size.
    twice.setDevicePixelRatio(2);
    ImageGroupButton fine(twice, QStringLiteral("Mix"), false, nullptr);
    EXPECT_EQ(fine.button()->size(), QSize(60, 40));
    EXPECT_TRUE(fine.button()->isCheckable());
    ASSERT_NE(fine.caption(), nullptr);
    EXPECT_TRUE(sameFont(fine.caption()->font(), CommonGui::font(CommonGui::Semibold13)));
    EXPECT_EQ(fine.caption()->palette().color(QPalette::Active, QPalette::WindowText).alpha(), 127);
    fine.button()->setChecked(true);
    EXPECT_EQ(fine.caption()->palette().color(QPalette::Active, QPalette::WindowText).alpha(), 255);
    EXPECT_EQ(fine.caption()->palette().color(QPalette::Disabled, QPalette::WindowText),
              QColor(71, 71, 71, 100));
    // With the flag false the picture is faded to about 30 percent: 0.3 * 255 is 76.5. The
    // tolerance of 3 allows for rounding.
    EXPECT_NEAR(qAlpha(fine.button()->image().toImage().pixel(10, 10)), 76, 3);

    // With the flag true, caption and picture have full opacity although the button was never
    // checked.
    ImageGroupButton plain(twice, QStringLiteral("Cut"), true, nullptr);
    EXPECT_EQ(plain.caption()->palette().color(QPalette::Active, QPalette::WindowText).alpha(), 255);
    EXPECT_EQ(qAlpha(plain.button()->image().toImage().pixel(10, 10)), 255);

    ImageGroupButton bare(twice, false, nullptr);
    EXPECT_EQ(bare.caption(), nullptr);
    // An empty caption has the same result as the constructor without one: no label is created, so
    // callers must expect caption() to be null.
    ImageGroupButton noCaption(twice, QString(), false, nullptr);
    EXPECT_EQ(noCaption.caption(), nullptr);
}

TEST(SetupRowWidgets, BookmarkButtonAndAlertPair)
{
    SettingsBookmarkButton jump(QStringLiteral("Jump to"), nullptr);
    EXPECT_EQ(jump.size(), QSize(145, 24));
    EXPECT_TRUE(jump.isFlat());
    auto labels = jump.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // The single label inside the button starts 16 pixels before the right edge, since 145 - 129 =
    // 16.
    EXPECT_EQ(labels.first()->pos(), QPoint(129, 8));

    QWidget row;
    SettingsAlertAndResponse pair;
    // Both widgets are children of the row, which deletes them; the pair is just given pointers to
    // them.
    pair.alert = new QLabel(&row);
    pair.response = new QPushButton(QStringLiteral("Fix"), &row);
    // The row must be visible first, because a child of a hidden parent never reports isVisible().
    row.show();
    pair.setAlarmed(true, QStringLiteral("Needs attention"));
    EXPECT_EQ(pair.alert->text(), QStringLiteral("Needs attention"));
    EXPECT_EQ(pair.alert->palette().color(QPalette::WindowText), ColourPalette::kAccentColour);
    EXPECT_TRUE(sameFont(pair.alert->font(), CommonGui::font(CommonGui::Semibold13)));
    EXPECT_TRUE(pair.response->isVisible());
    // Ending the alarm has to undo all of it: the text colour, the semibold font and the visible
    // response button.
    pair.setAlarmed(false, QStringLiteral("All good"));
    EXPECT_EQ(pair.alert->palette().color(QPalette::WindowText), ColourPalette::kWinterSkyGray);
    EXPECT_TRUE(sameFont(pair.alert->font(), CommonGui::font(CommonGui::Regular13)));
    EXPECT_FALSE(pair.response->isVisible());
}

TEST(SetupRowWidgets, RadioButtonsAndCheckBoxesUseTheBuiltInIndicators)
{
    SettingsRadioButton radio(QStringLiteral("Mix"), nullptr);
    SettingsCheckBox check(nullptr);
    EXPECT_TRUE(radio.styleSheet().startsWith(QStringLiteral("QRadioButton { spacing: 8px; color: #474747 }")));
    EXPECT_TRUE(check.styleSheet().contains(QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px;")));
    EXPECT_TRUE(check.text().isEmpty());
    // Every picture in the list must exist as a resource, and the radio and check box pictures
    // must also be named in one of the two style sheets. The drop-down arrows and the tick belong
    // to neither, so they are exempt from that check.
    for (const char* image : {":/Radio", ":/Radio_Active", ":/Radio_Active_Disabled", ":/Radio_Disabled", ":/Radio_Hover",
                              ":/Checkbox", ":/Checkbox_Active", ":/Checkbox_Active_Disabled", ":/Checkbox_Disabled",
                              ":/Checkbox_Hover", ":/Dropdown_Arrow", ":/Dropdown_Arrow_Disabled", ":/Tick"}) {
        EXPECT_TRUE(radio.styleSheet().contains(QString::fromLatin1(image)) ||
                    check.styleSheet().contains(QString::fromLatin1(image)) ||
                    QString::fromLatin1(image).contains(QStringLiteral("Dropdown")) ||
                    QString::fromLatin1(image) == QStringLiteral(":/Tick"))
            << image;
        // A null pixmap means that the resource could not be loaded. The name is printed on
        // failure, since the loop would otherwise not show which one it was.
        EXPECT_FALSE(GetHighDpiPixmapIfRequired(QString::fromLatin1(image)).isNull()) << image;
    }
}

} // namespace
