// The settings row widgets: style sheets compared as exact strings, sizes, the line edit's
// validity icon and padding, the combo box's separator items and popup width, label elision.
#include "IpSettingsValidator.h"
#include "KavoSettingsWidgets.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A shown, active window to hold widgets that need focus.
struct Window {
    // The layout makes widgets added to it children of the window, which then deletes them. Tests
    // can therefore create them with new and forget them.
    Window()
    {
        widget.resize(400, 200);
        new QVBoxLayout(&widget);
    }
    // Answers true once the window is active. Tests assert this before setFocus(), as the focus
    // doesn't reach a widget in an inactive window.
    bool show()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowActive(&widget);
    }
    QWidget widget;
};

} // namespace

TEST(KavoWidgets, LabelStylesAndLook)
{
    KavoSettingsLabel label(QStringLiteral("Value"), nullptr);
    EXPECT_EQ(label.size(), QSize(200, 24));
    EXPECT_EQ(label.contentsMargins(), QMargins(9, 3, 9, 0));
    // Values shown here can come from a device, so markup in them must stay visible as text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    // The disabled colour is the mode's own colour with alpha 100, written in decimal: #fea701 is
    // 254, 167, 1.
    const struct {
        int mode;
        const char* colour;
        const char* disabled;
    } modes[] = {{0, "#474747", "rgba(71, 71, 71, 100)"},
                 {1, "#fea701", "rgba(254, 167, 1, 100)"},
                 {2, "#d41f2e", "rgba(212, 31, 46, 100)"}};
    for (const auto& m : modes) {
        label.setMode(m.mode);
        EXPECT_EQ(label.styleSheet(), QStringLiteral("QLabel { color: %1; background-color: #f7f7f7; border-radius: 3px; }"
                                                     "QLabel:disabled { color: %2; background-color: #f7f7f7; "
                                                     "border-radius: 3px; }")
                                          .arg(QLatin1String(m.colour), QLatin1String(m.disabled)));
    }
    // The loop ends with mode 2, so this is the red sheet. Modes outside 0 to 2 must leave it
    // untouched and not fall back to the grey of mode 0.
    const QString red = label.styleSheet();
    label.setMode(3);
    label.setMode(-1);
    EXPECT_EQ(label.styleSheet(), red);
}

TEST(KavoWidgets, ElidedLabelEndsInAnEllipsisOnlyWhenTheTextIsTooWide)
{
    // Draws a label into an image without showing it. Two calls with the same text differ in the
    // elision flag alone, so any difference between the images comes from that flag.
    auto render = [](const QString& text, bool elided) {
        KavoSettingsLabel label(text, nullptr);
        label.setElided(elided);
        return label.grab().toImage();
    };
    EXPECT_EQ(render(QStringLiteral("Short"), true), render(QStringLiteral("Short"), false));
    const QString wide = QStringLiteral("A very long device-supplied name that cannot fit in the label");
    // Shows that the flag changes how a text too wide for the 200 pixels is drawn. The shape of
    // the ellipsis is left open, as it depends on the font.
    EXPECT_NE(render(wide, true), render(wide, false));
}

// Follows one field through typing, leaving and returning. While it has the focus the icon tells
// good from incomplete input; after that a good value loses the icon and a bad one keeps it.
TEST(KavoWidgets, LineEditIconFollowsValidityAndFocus)
{
    Window w;
    auto* edit = new KavoSettingsLineEdit(&w.widget);
    auto* other = new QLineEdit(&w.widget);
    w.widget.layout()->addWidget(edit);
    w.widget.layout()->addWidget(other);
    ASSERT_TRUE(w.show());
    EXPECT_EQ(edit->size(), QSize(200, 24));
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(edit->statusIcon()->size(), QSize(17, 17));
    EXPECT_EQ(edit->statusIcon()->styleSheet(), QStringLiteral("QLabel { background: none; }"));
    edit->setStandardValidator(KavoSettingsLineEdit::IpAddress);
    EXPECT_NE(dynamic_cast<const IpAddressValidator*>(edit->validator()), nullptr);

    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    // An address with two of its four numbers is incomplete, not refused: the characters stay and
    // the alert shows during typing.
    QTest::keyClicks(edit, QStringLiteral("192.168."));
    EXPECT_FALSE(edit->statusIcon()->isHidden());
    // Kept for comparison: later checks tell the alert from the OK picture by comparing images.
    const QImage alert = edit->statusIcon()->pixmap()->toImage();
    // The 17 pixel icon stands one pixel from the right edge of the 200 pixel field: 200 - 17 - 1
    // = 182.
    EXPECT_EQ(edit->statusIcon()->pos(), QPoint(182, 3));
    // The text makes room for the icon: its 17 pixels plus the usual 1. If the padding didn't
    // follow the icon, long text would run underneath it.
    EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("padding-right: 18px;")));
    QTest::keyClicks(edit, QStringLiteral("1.20"));
    EXPECT_FALSE(edit->statusIcon()->isHidden());
    EXPECT_NE(edit->statusIcon()->pixmap()->toImage(), alert); // OK now

    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_TRUE(edit->statusIcon()->isHidden());
    EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("padding-right: 1px;")));

    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(edit->text(), QStringLiteral("192.168.1"));
    EXPECT_FALSE(edit->statusIcon()->isHidden()); // the alert stays
    EXPECT_EQ(edit->statusIcon()->pixmap()->toImage(), alert);

    // Disabled icon: never shown, and the padding follows the hidden icon.
    edit->setStatusIconEnabled(false);
    EXPECT_TRUE(edit->statusIcon()->isHidden());
    EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("padding-right: 1px;")));

    // Outside 0 to 3: no validator, no icon.
    edit->setStandardValidator(4);
    EXPECT_EQ(edit->validator(), nullptr);
    EXPECT_FALSE(edit->isStatusIconEnabled());
    edit->setStandardValidator(KavoSettingsLineEdit::IpPort);
    // Stops on failure, as the validator is used through the pointer below. It also shows that a
    // standard validator can be set again after the out-of-range 4 removed the last one.
    ASSERT_NE(edit->validator(), nullptr);
    QString port = QStringLiteral("0099");
    // validate() takes text and position by reference and may change them, so it needs variables
    // and not literals.
    int pos = 0;
    EXPECT_EQ(edit->validator()->validate(port, pos), QValidator::Invalid);
}

// A keystroke the address validator refuses ("256" as "25") leaves text that would pass: the
// field stays marked wrong after it loses the focus, until the user corrects it.
TEST(KavoWidgets, ARefusedKeystrokeKeepsTheAddressMarkedWhenTheFocusLeaves)
{
    Window w;
    auto* ip = new KavoSettingsLineEdit(&w.widget);
    auto* mask = new KavoSettingsLineEdit(&w.widget);
    auto* gateway = new KavoSettingsLineEdit(&w.widget);
    for (KavoSettingsLineEdit* edit : {ip, mask, gateway})
        w.widget.layout()->addWidget(edit);
    ASSERT_TRUE(w.show());
    mask->setText(QStringLiteral("255.0.0.0"));
    gateway->setText(QStringLiteral("25.0.0.1"));
    // The last argument makes the address field the validator's parent, so it is deleted with that
    // field.
    ip->setValidator(new IpSettingsValidator(ip, mask, gateway, IpSettingsValidator::IpAddressField, ip));

    ip->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ip->hasFocus(); }));
    QTest::keyClicks(ip, QStringLiteral("256.1.1.1"));
    // After "25" the 6 is refused, as no part of an address goes above 255. The keys that follow
    // are taken, so the field ends up with a complete address the user never typed.
    EXPECT_EQ(ip->text(), QStringLiteral("25.1.1.1"));
    EXPECT_TRUE(ip->inputRefused());
    EXPECT_FALSE(ip->statusIcon()->isHidden());
    const QImage alert = ip->statusIcon()->pixmap()->toImage();
    mask->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mask->hasFocus(); }));
    EXPECT_FALSE(ip->statusIcon()->isHidden()) << "what is shown is not what was typed";
    EXPECT_EQ(ip->statusIcon()->pixmap()->toImage(), alert);
    // A refused key makes the input count as invalid although the text alone would pass, so code
    // that asks hasValidInput() doesn't take the altered address.
    EXPECT_FALSE(ip->hasValidInput());

    // Corrected: the mark goes with the focus as for any valid address.
    ip->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ip->hasFocus(); }));
    QTest::keyClick(ip, Qt::Key_Backspace);
    QTest::keyClicks(ip, QStringLiteral("2"));
    EXPECT_TRUE(ip->hasValidInput());
    mask->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mask->hasFocus(); }));
    EXPECT_TRUE(ip->statusIcon()->isHidden());
}

// A zero typed before a port's digits is refused and loses nothing: the port shown is what was
// typed and no mark stays on it; a keystroke that loses a digit or adds junk keeps the mark.
TEST(KavoWidgets, ARefusedLeadingZeroLeavesAPortUnmarked)
{
    // start is the text before typing and shown the text after it. marked is expected twice: from
    // inputRefused() right after typing, and from the icon once the focus has left.
    struct Case {
        const char* start;
        int cursor; // -1: all selected
        const char* typed;
        const char* shown;
        bool marked;
    };
    // Two cases traced: in "08080" the first 0 is refused and 8080 follows, the same port, so no
    // mark. A 0 after 65535 would make 655350, which is too large; the refusal drops a digit the
    // user meant, so the mark stays.
    const Case cases[] = {
        {"1935", 0, "0", "1935", false},
        {"1935", 0, "00", "1935", false},
        {"", 0, "08080", "8080", false},
        {"1935", -1, "08080", "8080", false},
        {"65535", 5, "0", "65535", true},
        {"1935", 0, "x", "1935", true},
        {"1935", 4, "-", "1935", true},
    };
    Window w;
    auto* port = new KavoSettingsLineEdit(&w.widget);
    auto* other = new KavoSettingsLineEdit(&w.widget);
    port->setStandardValidator(KavoSettingsLineEdit::IpPort);
    w.widget.layout()->addWidget(port);
    w.widget.layout()->addWidget(other);
    ASSERT_TRUE(w.show());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        // Gives each case its own starting text, since the same field is used for the whole table.
        port->setText(QString::fromLatin1(c.start));
        port->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return port->hasFocus(); }));
        if (c.cursor < 0)
            port->selectAll();
        else
            port->setCursorPosition(c.cursor);
        // Sent as single keys, so the validator decides on each character. In the case with all
        // selected, the refused 0 must not keep the 8 from replacing the old port.
        QTest::keyClicks(port, QString::fromLatin1(c.typed));
        EXPECT_EQ(port->text().toStdString(), c.shown);
        EXPECT_EQ(port->inputRefused(), c.marked);
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
        // Checked after the focus has left, because during typing the icon shows for good input as
        // well.
        EXPECT_EQ(!port->statusIcon()->isHidden(), c.marked);
    }
    // Another kind of field keeps every refusal: a leading zero in an address is no address.
    auto* address = new KavoSettingsLineEdit(&w.widget);
    address->setStandardValidator(KavoSettingsLineEdit::IpAddress);
    w.widget.layout()->addWidget(address);
    // The window is already on screen, and a layout shows a widget added later only when events
    // are next processed. The explicit show() makes the field able to take the focus straight
    // away.
    address->show();
    address->setText(QStringLiteral("1.2.3.4"));
    address->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return address->hasFocus(); }));
    address->setCursorPosition(0);
    // A letter at the front is refused and the address stays whole, yet the refusal is remembered,
    // for the exemption covers only a port's leading zeros.
    QTest::keyClicks(address, QStringLiteral("x"));
    EXPECT_TRUE(address->inputRefused());
}

// An empty, unfocused field has no icon, hence the padding of 1 on the right. The read-only and
// disabled rules swap the 1 pixel border for a left margin of 1, so the text keeps its place when
// the state changes.
TEST(KavoWidgets, LineEditStyleSheetIsExact)
{
    KavoSettingsLineEdit edit(nullptr);
    EXPECT_EQ(edit.styleSheet(),
              QStringLiteral("QLineEdit { border: 1px solid #dadada; margin-left: 0px; border-radius: 3px; color: #474747; "
                             "background-color: #f7f7f7; padding-bottom: 1px; padding-left: 6px; padding-right: 1px; }"
                             "QLineEdit:read-only, QLineEdit:read-only:focus { border: 0px; margin-left: 1px; "
                             "background-color: #f7f7f7; }QLineEdit:focus { border: 1px solid #fea701; margin-left: 0px; "
                             "background-color: #f7f7f7; }QLineEdit:disabled { border: 0px; margin-left: 1px; color: "
                             "rgba(71, 71, 71, 100); background-color: #f7f7f7; }"));
}

TEST(KavoWidgets, PushButtonRadioAndCheckBoxStyles)
{
    KavoSettingsPushButton button(QStringLiteral("Update Now"), nullptr);
    EXPECT_EQ(button.size(), QSize(150, 24));
    // The accent colour is a global that other code reads too, so it is saved here and put back
    // further down. Only EXPECT checks stand in between: a failing ASSERT would leave the test
    // early and skip the restoring.
    const QColor saved = ColourPalette::kAccentColour;
    // Must come before setTextColour(), which builds the sheet compared below. The accent appears
    // there in the border of the default button, with alpha 180.
    ColourPalette::kAccentColour = QColor(100, 100, 100);
    button.setTextColour(ColourPalette::kAmapolaRed);
    EXPECT_EQ(button.styleSheet(),
              QStringLiteral("QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f1f1, "
                             "stop:1 #d0d0d0);\tborder: 1px solid #b5b5b5; border-radius: 4px;\tcolor: #d41f2e;}"
                             "QPushButton:pressed {\tbackground-color: #d0d0d0;}"
                             "QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "white, stop:1 #f1f1f1);}"
                             "QPushButton:disabled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "rgba(241, 241, 241, 100), stop:1 rgba(208, 208, 208, 100));\tborder: 1px solid rgba(181, "
                             "181, 181, 100); border-radius: 4px;\tcolor: rgba(71, 71, 71, 100);}"
                             "QPushButton:default {\tborder: 1px solid rgba(100, 100, 100, 180);}"));
    // Brings back the normal text colour #474747. The search text runs on into the next rule, so
    // it matches the enabled button's colour and not one found elsewhere in the sheet.
    button.resetTextColour();
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("\tcolor: #474747;}QPushButton:pressed")));
    ColourPalette::kAccentColour = saved;

    KavoSettingsRadioButton radio(QStringLiteral("One"), nullptr);
    EXPECT_EQ(radio.styleSheet(),
              QStringLiteral("QRadioButton { spacing: 8px; color: #474747 }QRadioButton::disabled { color: rgba(71, 71, 71, "
                             "100) }QRadioButton::indicator { width: 18px; height: 18px; }QRadioButton::indicator::unchecked "
                             "{ image: url(:/Radio); }QRadioButton::indicator::checked { image: url(:/Radio_Active); }"
                             "QRadioButton::indicator::checked::disabled { image: url(:/Radio_Active_Disabled); }"
                             "QRadioButton::indicator::unchecked::disabled { image: url(:/Radio_Disabled); }"
                             "QRadioButton::indicator::unchecked::hover { image: url(:/Radio_Hover); }"));
    KavoSettingsCheckBox box(nullptr);
    // The hover rules come last in this sheet and in the radio button's. In a style sheet the
    // later of two equally specific rules wins, so the order is part of what the exact comparison
    // keeps.
    EXPECT_EQ(box.styleSheet(),
              QStringLiteral("QCheckBox { spacing: 8px; color: #474747 }QCheckBox::disabled { color: rgba(71, 71, 71, 100) }"
                             "QCheckBox::indicator { width: 18px; height: 18px; margin-top: 3px; margin-left: 1px;}"
                             "QCheckBox::indicator::unchecked { image: url(:/Checkbox); }QCheckBox::indicator::checked { "
                             "image: url(:/Checkbox_Active); }QCheckBox::indicator::checked::disabled { image: "
                             "url(:/Checkbox_Active_Disabled); }QCheckBox::indicator::unchecked::disabled { image: "
                             "url(:/Checkbox_Disabled); }QCheckBox::indicator::unchecked::hover { image: "
                             "url(:/Checkbox_Hover); }"));
}

TEST(KavoWidgets, ComboBoxStyleSeparatorsPopupWidthAndDisabledEntries)
{
    KavoSettingsComboBox combo(nullptr, 200);
    EXPECT_EQ(combo.size(), QSize(200, 24));
    // The box never takes the keyboard focus, neither by click nor by Tab.
    EXPECT_EQ(combo.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(combo.styleSheet(),
              QStringLiteral("QComboBox {\tborder: 1px solid #b5b5b5;\tborder-radius: 4px;\tcolor: #474747; \tbackground: "
                             "qlineargradient(x1:0, y1:0, x2:0 , y2:1, stop: 0 #FFFFFF, stop: 1.0 #F1F1F1);}"
                             "QComboBox::disabled {\tborder: 1px solid rgba(181, 181, 181, 100);\tcolor: rgba(71, 71, 71, "
                             "100); }QComboBox::drop-down {\tsubcontrol-origin: padding;\tsubcontrol-position: top right;"
                             "\twidth: 15px;\tborder: none;}QComboBox::down-arrow {\tmargin-right: 7px;\timage: "
                             "url(:/Dropdown_Arrow);}QComboBox::down-arrow:disabled {\timage: "
                             "url(:/Dropdown_Arrow_Disabled);}QComboBox::indicator:checked{\timage: url(:/Tick);"
                             "\tpadding-left: 3px;\tbackground-color: transparent;}QComboBox::item {\tbackground-color: "
                             "white;\theight:22px;\tpadding-left:25px}QComboBox::item:selected {\tbackground-color: "
                             "#d0d0d0;}QComboBox::item:disabled {\tcolor: rgba(71, 71, 71, 100);}"));

    combo.addItem(QStringLiteral("One"));
    // A separator is an item of the model like the others. It takes index 1, so "Two" ends up at
    // index 2.
    combo.insertSeparator(1);
    combo.addItem(QStringLiteral("Two"));
    auto* delegate = combo.view()->itemDelegate();
    ASSERT_NE(dynamic_cast<KavoSettingsComboBoxDelegate*>(delegate), nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 40, 9);
    // A separator is 5 pixels high and asks for no width, so it doesn't influence how wide the
    // popup gets.
    EXPECT_EQ(delegate->sizeHint(option, combo.model()->index(1, 0)), QSize(0, 5));
    EXPECT_GT(delegate->sizeHint(option, combo.model()->index(0, 0)).height(), 5);
    QImage image(40, 9, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate->paint(&painter, option, combo.model()->index(1, 0));
    }
    const QRgb wolf = ColourPalette::kWolfGray.rgb();
    EXPECT_EQ(image.pixel(1, 2), wolf);
    EXPECT_EQ(image.pixel(38, 6), wolf);
    EXPECT_EQ(image.pixel(0, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(39, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 7), qRgb(255, 255, 255));

    // The popup grows to its longest entry, also one added later.
    const QString longest = QStringLiteral("A much longer entry that the closed box cannot show");
    combo.addItem(longest);
    // The expected width is worked out from the style and the view's own font, so the check holds
    // on machines with other fonts.
    QStyleOptionComboBox styleOption;
    styleOption.initFrom(&combo);
    const int advance = QFontMetrics(combo.view()->font()).horizontalAdvance(longest);
    const int expected =
        combo.style()->sizeFromContents(QStyle::CT_ComboBox, &styleOption, QSize(advance, 0), &combo).width() + 29;
    EXPECT_EQ(combo.view()->minimumWidth(), expected);
    // Makes sure the long entry really needs more than the closed box's 200 pixels; otherwise the
    // check above would say nothing about growing.
    EXPECT_GT(expected, 200);

    // Index 2 is "Two", with the separator counted. Enabling works on the model item's flags, so
    // the entry stays in the list and keeps its index.
    combo.setIndexEnabled(2, false);
    auto* items = qobject_cast<QStandardItemModel*>(combo.model());
    EXPECT_FALSE(items->item(2)->flags() & Qt::ItemIsEnabled);
    combo.setIndexEnabled(2, true);
    EXPECT_TRUE(items->item(2)->flags() & Qt::ItemIsEnabled);
    combo.setIndexEnabled(99, false); // no such row: nothing
}

// A wheel turn meant to scroll the page must not change a setting the pointer happens to pass
// over.
TEST(KavoWidgets, WheelOverAnUnfocusedComboBoxIsLeftToTheTab)
{
    KavoSettingsComboBox combo(nullptr, 200);
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The middle entry has a neighbour on both sides, so a wheel step in either direction would
    // show as a changed index.
    combo.setCurrentIndex(1);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Set to accepted first, so the false below can only come from the handling of the event and
    // not from its initial state.
    wheel.setAccepted(true);
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(combo.currentIndex(), 1);
}
