/*
 * Drives styled Qt widgets and their style classes with real and synthetic input, and checks what
 * they then show, store and signal. Tests build their own widgets, act through QTest keys, clicks
 * and focus changes or through setters, and read the outcome back from values, texts, palettes,
 * spies and style metrics. The number entry tests are mostly tables whose rows pair a box setup
 * and typed keys with the text and value expected. Two pieces of state outlive a single widget:
 * the default QLocale, which three spin box tests change and put back at their end, and the static
 * tool tip target point.
 */
#include "ColourPalette.h"
#include "StyledStyles.h"
#include "StyledWidgets.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A tall scroll area holding one control; the wheel over the control must scroll the area.
TEST(StyledWidgetTest, WheelOverButtonsAndSlidersScrollsTheArea)
{
    // Holds a factory instead of a widget, so a control is created inside its own loop pass and
    // then belongs to that pass's scroll area.
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        bool enabled;
    };
    // Disabled twins are listed because QWidget::event() drops a wheel event for a disabled widget
    // before wheelEvent() is reached, so they take another path than the enabled ones.
    const std::vector<Case> cases = {
        {"push button", [] { return new StyledPushButton("Apply"); }, true},
        {"disabled push button", [] { return new StyledPushButton("Apply"); }, false},
        {"check box", [] { return new StyledCheckBox("Loop", false); }, true},
        {"disabled check box", [] { return new StyledCheckBox("Loop", false); }, false},
        {"slider", [] { return new StyledSlider(Qt::Horizontal); }, true},
        {"disabled slider", [] { return new StyledSlider(Qt::Vertical); }, false},
    };
    for (const Case& c : cases) {
        QScrollArea area;
        area.resize(200, 120);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        QWidget* control = c.make();
        control->setEnabled(c.enabled);
        layout->addWidget(control);
        // The 2000 pixels of spacing make the content far taller than the 120 pixel area; without
        // them the scroll bar would have no range and could not move.
        layout->addSpacing(2000);
        // Called once the layout is filled, because the scroll area sizes the content from its
        // size hint at this point. It also takes ownership of the content and so of the control.
        area.setWidget(content);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        if (auto* slider = qobject_cast<QSlider*>(control))
            slider->setValue(50); // room to move either way
        // Read back from the slider instead of assumed to be 50. For the buttons it is a plain 0
        // that is not compared with anything.
        const int sliderValue = qobject_cast<QSlider*>(control) ? qobject_cast<QSlider*>(control)->value() : 0;

        const QPoint local(5, 5);
        // An angle delta of -120 is one notch downwards. The area starts at the top, so only this
        // direction can raise the scroll bar above 0.
        QWheelEvent wheel(local, control->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered as from the window system (sendEvent would make it non-spontaneous, and only
        // spontaneous wheel events travel up to the parents).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // QApplication::notify() is what offers an ignored wheel event to the parent widgets;
        // calling the control's event() directly would leave the area out.
        qApp->notify(control, &wheel);
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << c.what;
        // Scrolling the area is not enough: a slider that also moved by the notch would have used
        // the same wheel turn twice.
        if (auto* slider = qobject_cast<QSlider*>(control)) {
            EXPECT_EQ(slider->value(), sliderValue) << c.what;
        }
    }
}

// The same click is sent twice with only setUserCheckable() changed in between: a button that is
// merely checkable ignores the click, while setChecked() still works on it from code.
TEST(StyledWidgetTest, PushButtonChecksOnlyWhenUserCheckable)
{
    StyledPushButton button("Loop");
    button.setCheckable(true);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isChecked());
    button.setUserCheckable(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    button.setChecked(false);

    EXPECT_EQ(button.height(), 27);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    // The short label gets a hint of 112 by 27. The long label below gets its text width plus 30,
    // so with letters 10 pixels wide 60 of them would give 600 + 30 = 630.
    EXPECT_EQ(button.sizeHint(), QSize(112, 27));
    StyledPushButton wide(QString(60, 'W'));
    EXPECT_EQ(wide.sizeHint().width(), wide.fontMetrics().horizontalAdvance(QString(60, 'W')) + 30);
    // One style for every push button.
    EXPECT_EQ(button.style(), wide.style());
    // Passes only while style() is the styled class itself; a style sheet set on the button would
    // put Qt's own wrapping style there.
    EXPECT_NE(qobject_cast<StyledPushButtonStyle*>(button.style()), nullptr);
}

TEST(StyledWidgetTest, PushButtonTextColoursFollowState)
{
    StyledPushButton button("Go");
    // The button is not shown in this test, so its size is given by hand before the image is made
    // from it.
    button.resize(112, 27);
    const QColor bright = button.palette().color(QPalette::Active, QPalette::BrightText);
    EXPECT_EQ(bright, ColourPalette::kBonesGrey);
    EXPECT_EQ(button.palette().color(QPalette::Disabled, QPalette::ButtonText), ColourPalette::kRaincloudGrey);

    // Draw the default-button ring: the outer corner row is orange, there is no shadow line.
    button.setDefault(true);
    // The image is sized in device pixels and then told its ratio, so render() still paints in the
    // button's logical coordinates. The fill is needed because a new QImage holds undefined
    // pixels.
    QImage img(button.size() * testRatio(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(testRatio());
    img.fill(Qt::transparent);
    button.render(&img);
    // Column 56 is the middle of the 112 wide button, scaled to device pixels; row 0 is the
    // topmost device row. An alpha above 100 shows that something was painted on the transparent
    // ground, and red well above blue that it is the orange ring.
    const QColor top = QColor::fromRgba(img.pixel(56 * testRatio(), 0));
    EXPECT_GT(top.alpha(), 100);
    EXPECT_GT(top.red(), top.blue() + 50);
}

TEST(StyledWidgetTest, CheckBoxElidesToWidthMinusIndicatorAndSpacing)
{
    QWidget box;
    box.resize(120, 40);
    StyledCheckBox sized(&box);
    // The width has to be set before setText(), because the text is shortened to the width the box
    // has at that moment.
    sized.resize(120, 20);
    const QString text = "A rather long check box label that cannot fit";
    sized.setText(text, true);
    // 93 is the width of 120 less 16 for the indicator and 11 for the spacing, the 27 checked
    // further down.
    EXPECT_EQ(sized.text(), sized.fontMetrics().elidedText(text, Qt::ElideRight, 93));
    // Guards the check above: if the whole text fitted, elidedText() would return it unchanged and
    // the comparison would prove nothing.
    EXPECT_NE(sized.text(), text);
    sized.setText(text, false);
    EXPECT_EQ(sized.text(), text);

    QStyleOption option;
    EXPECT_EQ(sized.style()->pixelMetric(QStyle::PM_IndicatorWidth, &option) +
                  sized.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option),
              27);
    // Each check box has a style of its own.
    StyledCheckBox other;
    // Unlike the push buttons, which share one style, so pixmaps set on one check box's style do
    // not show up on another.
    EXPECT_NE(other.style(), sized.style());
}

// Works on the style alone, without a widget: the state flags in the option decide which pixmap
// getPixmap() returns.
TEST(StyledWidgetTest, CheckBoxIndicatorFollowsState)
{
    StyledCheckBoxCustomStyle style;
    auto optionFor = [](QStyle::State state) {
        QStyleOptionButton o;
        o.state = state;
        return o;
    };
    const SwitcherPixmap disabledDefault(":/Common_Checkbox_disabled_Default.png");
    // State_NoChange stands for partially checked, and leaving out State_Enabled makes it the
    // disabled variant.
    QStyleOptionButton partialDisabled = optionFor(QStyle::State_NoChange);
    // Equal cache keys mean both calls hand out the same pixmap data; loading the image anew for a
    // call would give a new key.
    EXPECT_EQ(style.getPixmap(&partialDisabled).cacheKey(), style.getPixmap(&partialDisabled).cacheKey());
    EXPECT_EQ(style.getPixmap(&partialDisabled).toImage(), disabledDefault.toImage());

    SwitcherPixmap red(QPixmap(16, 16));
    red.fill(Qt::red);
    SwitcherPixmap blue(QPixmap(16, 16));
    blue.fill(Qt::blue);
    // The first argument is the enabled picture, the second the disabled one. Each is replaced on
    // its own, so the null second one leaves the disabled picture alone.
    style.setPartiallyCheckedPixmap(red, SwitcherPixmap());
    EXPECT_EQ(style.getPixmap(&partialDisabled).toImage(), disabledDefault.toImage()); // null keeps the old one
    style.setPartiallyCheckedPixmap(red, blue);
    // Copies of a pixmap share its cache key, so this shows that the very pixmap passed in is
    // returned, not a repainted one.
    EXPECT_EQ(style.getPixmap(&partialDisabled).cacheKey(), blue.cacheKey());
    QStyleOptionButton partial = optionFor(QStyle::State_NoChange | QStyle::State_Enabled);
    EXPECT_EQ(style.getPixmap(&partial).cacheKey(), red.cacheKey());
    // With both flags set, State_On wins over State_NoChange and the checked picture is chosen,
    // not the red one set above.
    QStyleOptionButton on = optionFor(QStyle::State_On | QStyle::State_Enabled | QStyle::State_NoChange);
    EXPECT_EQ(style.getPixmap(&on).toImage(), SwitcherPixmap(":/Common_Checkbox_Checked").toImage());
    EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorWidth, &on), 16);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &on), 11);
}

TEST(StyledWidgetTest, CheckBoxAndRadioButtonReportTheirIds)
{
    StyledCheckBox check;
    check.setId(7);
    // A spy records only what is emitted after it is made, so both are in place before the first
    // change of state.
    QSignalSpy toggled(&check, &StyledCheckBox::toggledId);
    QSignalSpy on(&check, &StyledCheckBox::toggledOnId);
    check.setChecked(true);
    check.setChecked(false);
    // Asserted, not just expected, since the at() calls that follow need two entries. toggledId
    // reports both changes, toggledOnId only the one that switches the box on.
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggled.at(0), (QList<QVariant>{7, true}));
    EXPECT_EQ(toggled.at(1), (QList<QVariant>{7, false}));
    ASSERT_EQ(on.count(), 1);
    EXPECT_EQ(on.at(0).at(0).toInt(), 7);

    StyledRadioButton radio;
    radio.setId(3);
    // The signal is named through RadioButtonWithId, where it is reachable for the styled class
    // too. A setChecked() from code is enough to emit it; no click is needed.
    QSignalSpy radioOn(&radio, &RadioButtonWithId::toggledOnId);
    radio.setChecked(true);
    ASSERT_EQ(radioOn.count(), 1);
    EXPECT_EQ(radioOn.at(0).at(0).toInt(), 3);
    EXPECT_EQ(radio.objectName(), "StyledRadioButton");
}

TEST(StyledWidgetTest, LabelClicksOnlyInside)
{
    StyledLabel label("Name");
    label.resize(80, 20);
    label.show();
    QSignalSpy clicked(&label, &StyledLabel::onClicked);
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(&label, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // A press inside followed by a release at x = 100, beyond the 80 pixel wide label, is not a
    // click, and neither is the right button before it. The count therefore stays at 1.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(label.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kSmokeGrey);

    StyledLabelWithFont bold(SwitcherFont(3, 3, false), "Title");
    // QFont::family() gives the family asked for, not the one the system matched, so this does not
    // prove that the font is installed.
    EXPECT_EQ(bold.font().family(), "Vyn Open Sans Bold");
    EXPECT_EQ(bold.alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(StyledWidgetTest, LineEditByteLimit)
{
    StyledLineEdit edit;
    edit.setMaxByteSize(5);
    // A negative limit is ignored and the 5 set before it stays in force.
    edit.setMaxByteSize(-5);
    EXPECT_EQ(edit.maxByteSize(), 5);
    edit.show();
    QTest::keyClicks(&edit, "abcd");
    // The two bytes C3 A9 are one character in UTF-8. With the 4 bytes of "abcd" they would make
    // 6, over the limit of 5, so the insertion is refused and the cursor stays at 4.
    edit.insert(QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(edit.text(), "abcd");
    EXPECT_EQ(edit.cursorPosition(), 4);
    // Zero lifts the limit: the text then grows to 4 + 2 + 2 = 8 bytes.
    edit.setMaxByteSize(0);
    edit.insert(QString::fromUtf8("\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("abcd\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(edit.height(), 25);
}

TEST(StyledWidgetTest, TextEditKeepsMarkupAndLimitsBytes)
{
    StyledTextEdit edit;
    edit.show();
    // The markup is typed as ordinary characters and must come back letter for letter, neither
    // taken as formatting nor escaped.
    QTest::keyClicks(&edit, "<b>bold</b> & <i>x</i>");
    EXPECT_EQ(edit.toPlainText(), "<b>bold</b> & <i>x</i>");

    StyledTextEdit limited;
    limited.setMaxByteSize(6);
    limited.show();
    QTest::keyClicks(&limited, "abXY");
    // textCursor() returns a copy, so the new position counts only after setTextCursor().
    QTextCursor c = limited.textCursor();
    c.setPosition(2);
    limited.setTextCursor(c);
    // Inserts two characters of 2 bytes each between "ab" and "XY". The first brings the 4 bytes
    // to the limit of 6 and goes in, the second would make 8 and is left out. The cut falls
    // between characters, and the text after the cursor is kept.
    limited.insertPlainText(QString::fromUtf8("\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(limited.toPlainText(), QString::fromUtf8("ab\xC3\xA9XY"));
    // Cursor positions count characters here, not bytes: "ab" and one accented letter give 3,
    // although they take 4 bytes.
    EXPECT_EQ(limited.textCursor().position(), 3);
}

TEST(StyledWidgetTest, IntegerSpinBoxFixup)
{
    StyledIntegerSpinBox spin;
    spin.setRange(0, 100);
    struct Case {
        QString in, out;
    };
    // fixup() rewrites the string it is given: a number past the range becomes the nearer end, so
    // "500" turns into "100" and "-3" into "0", and one inside the range is left alone.
    for (const Case& c : {Case{"500", "100"}, Case{"-3", "0"}, Case{"42", "42"}}) {
        QString text = c.in;
        spin.fixup(text);
        EXPECT_EQ(text, c.out) << c.in.toStdString();
    }
    QString text = "abc";
    spin.fixup(text); // the spin box's own fix-up leaves it as it is
    EXPECT_EQ(text, "abc");

    StyledSpinBox doubleSpin;
    EXPECT_NE(qobject_cast<StyledLineEdit*>(doubleSpin.findChild<QLineEdit*>()), nullptr);
    EXPECT_NE(spin.style(), doubleSpin.style()); // two separate shared styles
    StyledIntegerSpinBox second;
    EXPECT_EQ(spin.style(), second.style());
}

// Typed into the spin boxes: a comma or a full stop is the decimal point, so "3,5" is 3.5 and
// never 35; a whole-number box refuses a fraction and keeps its value.
TEST(StyledWidgetTest, SpinBoxesReadACommaAsTheDecimalPoint)
{
    // selectAll() leaves out prefix and suffix, so the first key replaces the number and a "%"
    // stays behind it. Return ends the edit and commits the text.
    const auto type = [](QAbstractSpinBox& box, const char* keys) {
        box.show();
        box.selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(keys));
        QTest::keyClick(&box, Qt::Key_Return);
    };
    for (const char* keys : {"3,5", "3.5"}) {
        StyledSpinBox spin;
        spin.setRange(0, 100);
        spin.setDecimals(1);
        spin.setSuffix(QStringLiteral("%"));
        spin.setValue(20);
        type(spin, keys);
        EXPECT_DOUBLE_EQ(spin.value(), 3.5) << keys;
    }
    for (const char* keys : {"3,5", "3.5"}) {
        StyledIntegerSpinBox whole;
        whole.setRange(0, 100);
        // With tracking on, the "3" typed first would be a valid number and become the value at
        // once, so the box could not be seen to keep its 20.
        whole.setKeyboardTracking(false);
        whole.setValue(20);
        type(whole, keys);
        EXPECT_EQ(whole.value(), 20) << keys;
    }
    StyledIntegerSpinBox whole;
    whole.setRange(0, 100);
    type(whole, "35");
    EXPECT_EQ(whole.value(), 35);
}

// After the decimal point a spin box takes no more digits than it shows, and one without decimals
// takes no decimal point: such a text is not committed, so "3,5" leaves a whole-number box as it
// was (neither 4 nor 35) and "3,55" a box of one decimal (neither 3.6 nor 355).
TEST(StyledWidgetTest, SpinBoxesTakeNoMoreFractionDigitsThanTheyShow)
{
    // A default constructed QLocale is a copy of the current default, kept to be put back at the
    // end of the test.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        int decimals;
        const char* text;
        QValidator::State state;
    };
    // Asks validate() directly, without typing. Acceptable texts may be committed, Intermediate
    // ones may stay while typing goes on, and Invalid ones are refused. The position is put at the
    // end of the number, before the suffix.
    const auto check = [](const Case& c, const QString& suffix) {
        StyledSpinBox spin;
        spin.setRange(-100, 2000000);
        spin.setDecimals(c.decimals);
        spin.setSuffix(suffix);
        QString text = QString::fromLatin1(c.text) + suffix;
        int pos = text.size() - suffix.size();
        EXPECT_EQ(spin.validate(text, pos), c.state) << c.decimals << " decimals, " << c.text;
    };
    // In a box that reaches a million, "3,5" and "3,55" may be on their way to "3,500,000": they are
    // kept as typed, never taken (a box of a smaller range refuses them, see below).
    for (const Case& c : {Case{0, "35", QValidator::Acceptable}, Case{0, "3,5", QValidator::Intermediate},
                          Case{0, "3.5", QValidator::Invalid}, Case{0, "3,", QValidator::Intermediate},
                          Case{0, "3,5,1", QValidator::Invalid}, Case{0, "1,250,000", QValidator::Acceptable},
                          Case{1, "3,5", QValidator::Acceptable}, Case{1, "3.5", QValidator::Acceptable},
                          Case{1, "3,", QValidator::Acceptable}, Case{1, "3,55", QValidator::Intermediate},
                          Case{1, "3.55", QValidator::Invalid}, Case{2, "3,55", QValidator::Acceptable},
                          Case{2, "-3,555", QValidator::Invalid}, Case{2, "-300,5", QValidator::Intermediate},
                          Case{2, "1,250,000.25", QValidator::Acceptable}})
        check(c, QStringLiteral("%"));

    // Returns the value after Return. The box starts at 20, so a result of 20 means that the typed
    // text was not taken.
    const auto commit = [](int decimals, const char* keys) {
        StyledSpinBox spin;
        spin.setRange(0, 1000);
        spin.setDecimals(decimals);
        spin.setKeyboardTracking(false);
        spin.setValue(20);
        spin.show();
        spin.selectAll();
        QTest::keyClicks(&spin, QString::fromLatin1(keys));
        QTest::keyClick(&spin, Qt::Key_Return);
        return spin.value();
    };
    for (const char* keys : {"3,5", "3.5", "3,"})
        EXPECT_DOUBLE_EQ(commit(0, keys), 20) << keys;
    EXPECT_DOUBLE_EQ(commit(0, "35"), 35);
    // Up to 1000 the comma may still be grouping digits, so "3,55" stays in the box uncommitted.
    // In a box that ends at 100 the surplus digit is refused as it is typed and the shorter number
    // is taken, as the next test shows.
    EXPECT_DOUBLE_EQ(commit(1, "3,55"), 20);
    EXPECT_DOUBLE_EQ(commit(1, "3,5"), 3.5);
    EXPECT_DOUBLE_EQ(commit(2, "3,55"), 3.55);

    // Where the text groups digits as the locale does, the locale's decimal point starts the
    // fraction; a single mark is the decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // In German the roles are swapped: "1.250,5" has a grouping full stop and one fraction digit.
    // "3,5" without decimals is Invalid here, where the English box had it as Intermediate,
    // because this comma cannot be a grouping mark.
    for (const Case& c : {Case{1, "1.250,5", QValidator::Acceptable}, Case{1, "1.250,55", QValidator::Invalid},
                          Case{0, "1.250.000", QValidator::Acceptable}, Case{0, "1.250,5", QValidator::Invalid},
                          Case{0, "3,5", QValidator::Invalid}, Case{1, "3.5", QValidator::Acceptable}})
        check(c, QString());
    QLocale::setDefault(saved);
}

// Keys typed into a spin box: one that the box cannot hold (a fraction digit more than it shows, a
// second mark) is refused as it is typed, so the box never shows a number it then drops; a leading
// mark stands for "0,"; Return on a text without a number shows the value again, and on a number
// the box cannot take leaves it as typed, uncommitted.
TEST(StyledWidgetTest, SpinBoxesRefuseAsTypedWhatTheyCannotHold)
{
    const QLocale saved;
    struct Case {
        const char* locale;
        int decimals;
        double max;
        const char* keys;
        const char* typed; // the number part shown before Return
        double value;      // after Return; the box starts at 40
        const char* shown; // the number part after Return
    };
    // Keys are judged one at a time. "12,34" with one decimal up to 100 loses the 4 and gives
    // 12.3, while up to 10000 the comma may group digits, so all is kept and nothing committed.
    // "1,250.5" in German with two decimals stops at "1,25", because the 0, the second mark and
    // the last 5 are each refused.
    const Case cases[] = {
        {"en_US", 1, 100, "12,34", "12,3", 12.3, "12.3"},
        {"en_US", 1, 100, "4,000", "4,0", 4, "4.0"},
        {"en_US", 2, 100, "3,5,5", "3,55", 3.55, "3.55"},
        {"en_US", 2, 100, "3,5.", "3,5", 3.5, "3.50"},
        {"en_US", 1, 100, ",5", ",5", 0.5, "0.5"},
        {"en_US", 1, 100, "-", "-", 40, "40.0"},
        {"en_US", 1, 100, ",", ",", 40, "40.0"},
        {"en_US", 0, 100, "3,5", "3,", 40, "3,"},
        {"en_US", 2, 10000, "1,250.5", "1,250.5", 1250.5, "1250.50"},
        {"en_US", 1, 10000, "12,34", "12,34", 40, "12,34"},
        {"de_DE", 1, 100, "12.34", "12.3", 12.3, "12,3"},
        {"de_DE", 2, 10000, "1,250.5", "1,25", 1.25, "1,25"},
        {"de_DE", 2, 10000, "1.250,5", "1.250,5", 1250.5, "1250,50"},
        {"fr_FR", 1, 100, "12,34", "12,3", 12.3, "12,3"},
        {"fr_FR", 1, 100, "4,000", "4,0", 4, "4,0"},
        // Past the range: every key is kept and the end of the edit clamps, never 15 for "150".
        {"en_US", 1, 100, "150", "150", 100, "100.0"},
        {"en_US", 1, 100, "-5", "-5", 0, "0.0"},
        {"en_US", 1, 100, "1e3", "1e3", 100, "100.0"},
        {"en_US", 1, 100, "2e1", "2e1", 20, "20.0"},
        {"de_DE", 1, 100, "150,5", "150,5", 100, "100,0"},
    };
    for (const Case& c : cases) {
        // Set before the box is made, because a top-level widget starts out with the default
        // locale of that moment.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        StyledSpinBox spin;
        spin.setRange(0, c.max);
        spin.setDecimals(c.decimals);
        spin.setSuffix(QStringLiteral("%"));
        spin.setKeyboardTracking(false);
        spin.setValue(40);
        spin.show();
        spin.selectAll();
        // Deletes the selected number first, so that a leading mark or sign is typed into an empty
        // box.
        QTest::keyClick(&spin, Qt::Key_Backspace);
        QTest::keyClicks(&spin, QString::fromLatin1(c.keys));
        // Checked before Return, to tell a key refused while typing from a text altered when the
        // edit ends. cleanText() leaves out the suffix.
        EXPECT_EQ(spin.cleanText(), QString::fromLatin1(c.typed)) << c.locale << ' ' << c.keys;
        QTest::keyClick(&spin, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(spin.value(), c.value) << c.locale << ' ' << c.keys;
        EXPECT_EQ(spin.cleanText(), QString::fromLatin1(c.shown)) << c.locale << ' ' << c.keys;
    }
    // The whole-number box as well.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StyledIntegerSpinBox whole;
    whole.setRange(0, 100);
    whole.setKeyboardTracking(false);
    whole.setValue(20);
    whole.show();
    whole.selectAll();
    QTest::keyClicks(&whole, QStringLiteral("3,5"));
    EXPECT_EQ(whole.cleanText(), QStringLiteral("3,"));
    QTest::keyClick(&whole, Qt::Key_Return);
    EXPECT_EQ(whole.value(), 20);
    EXPECT_EQ(whole.cleanText(), QStringLiteral("3,")) << "kept as typed, not put back to 20";
    QLocale::setDefault(saved);
}

// Every kind of spin box, each way an edit ends: a number past the range is clamped and shown as
// taken; a number the box cannot take as typed is refused in red and sends nothing.
TEST(StyledWidgetTest, SpinBoxesClampPastTheRangeAndMarkWhatTheyRefuse)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    enum Kind { Percent, Hue, Whole, Wide };
    // The two ends differ for a refused text: Return leaves it standing, marked in red, while
    // losing the focus puts the old value back without a mark. A number past the range is clamped
    // either way.
    enum End { Return, FocusOut };
    struct Row {
        Kind kind;
        const char* keys;
        End end;
        double value;      // the box starts at 40
        const char* shown; // its text afterwards
        bool refused;      // marked in red
    } const rows[] = {
        {Percent, "150", Return, 100, "100.0%", false},  {Percent, "150", FocusOut, 100, "100.0%", false},
        {Percent, "-5", FocusOut, 0, "0.0%", false},     {Percent, "1e3", Return, 100, "100.0%", false},
        {Hue, "400", Return, 359.9, "359.9°", false}, {Hue, "360", FocusOut, 359.9, "359.9°", false},
        {Whole, "150", Return, 59, "59", false},         {Whole, "-5", Return, 1, "1", false},
        {Whole, "1e1", FocusOut, 10, "10", false},       {Whole, "3,", Return, 40, "3,", true},
        {Whole, "3,", FocusOut, 40, "40", false},        {Wide, "12,34", Return, 40, "12,34", true},
        {Wide, "12,34", FocusOut, 40, "40.0", false},    {Wide, "1e", Return, 40, "1e", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        QWidget window;
        QAbstractSpinBox* box = nullptr;
        if (r.kind == Whole) {
            auto* whole = new StyledIntegerSpinBox(&window);
            whole->setRange(1, 59);
            whole->setValue(40);
            box = whole;
        } else {
            auto* spin = new StyledSpinBox(&window);
            // Decimals come before the range because QDoubleSpinBox rounds its ends to the
            // decimals in force; with none, 359.9 would become 360.
            spin->setDecimals(1);
            spin->setRange(0, r.kind == Hue ? 359.9 : r.kind == Wide ? 10000 : 100);
            spin->setSuffix(r.kind == Hue ? QString::fromUtf8("°") : r.kind == Percent ? "%" : "");
            // Wrapping must not affect typed numbers: 360 and 400 end at 359.9 and do not start
            // again from 0.
            spin->setWrapping(r.kind == Hue);
            spin->setValue(40);
            box = spin;
        }
        box->setKeyboardTracking(false);
        // A second widget that can take the focus, moved down so that it does not cover the box;
        // the FocusOut rows need it to end the edit.
        auto* other = new QLineEdit(&window);
        other->move(0, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus events reach a widget only in the active window; without this wait a FocusOut row
        // might never end its edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(r.keys));
        if (r.end == Return)
            QTest::keyClick(box, Qt::Key_Return);
        else
            other->setFocus(Qt::MouseFocusReason);
        // value() is not part of QAbstractSpinBox, so the box is cast back to the class it was
        // created as.
        const double value = r.kind == Whole ? static_cast<StyledIntegerSpinBox*>(box)->value()
                                             : static_cast<StyledSpinBox*>(box)->value();
        EXPECT_DOUBLE_EQ(value, r.value);
        EXPECT_EQ(box->text(), QString::fromUtf8(r.shown));
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Reads the palette anew on each call, so the same check serves before and after the
        // Backspace below.
        const auto marked = [&] { return edit->palette().color(QPalette::Active, QPalette::Text) == ColourPalette::kRed; };
        EXPECT_EQ(marked(), r.refused);
        if (r.refused) {
            QTest::keyClick(box, Qt::Key_Backspace);
            EXPECT_FALSE(marked()) << "a change of the text takes the mark away";
        }
    }
    QLocale::setDefault(saved);
}

// A box whose text keeps a two-digit pattern without a leading zero: a digit the pattern refuses
// never leaves a shorter number to be taken. Past the range the box shows its nearest end, a
// leading zero goes; a letter or a sign stays refused and the number typed before it stands.
TEST(StyledWidgetTest, APatternedBoxClampsADigitItsPatternRefuses)
{
    // Matches an empty text, a single digit, or two digits of which the first is not 0. It is
    // declared outside the loop so that it outlives the boxes given its address.
    const QRegExpValidator twoDigits(QRegExp(QStringLiteral("[1-9]?[0-9]?")));
    enum End { Return, FocusOut };
    struct Row {
        int maximum;
        const char* keys;
        End end;
        // For "150" the pattern stops at "15", yet the value must be the maximum, even at 25 where
        // 15 would be in range. "05" loses its zero and gives 5. In "4a" and "0-3" the letter and
        // the sign are dropped, leaving 4 and 3.
        int value;         // the box starts at 7
        const char* shown; // its text afterwards
    } const rows[] = {
        {99, "150", Return, 99, "99"}, {99, "150", FocusOut, 99, "99"}, {60, "150", Return, 60, "60"},
        {25, "150", FocusOut, 25, "25"}, {99, "100", Return, 99, "99"}, {99, "05", Return, 5, "5"},
        {99, "007", FocusOut, 7, "7"},   {60, "45", Return, 45, "45"},  {99, "4a", Return, 4, "4"},
        {99, "0-3", FocusOut, 3, "3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.keys) + " in 0-" + std::to_string(r.maximum));
        QWidget window;
        auto* box = new StyledIntegerSpinBox(&window);
        box->setRange(0, r.maximum);
        box->setValidator(&twoDigits);
        box->setValue(7);
        auto* other = new QLineEdit(&window);
        other->move(0, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(r.keys));
        if (r.end == Return)
            QTest::keyClick(box, Qt::Key_Return);
        else
            other->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(box->value(), r.value);
        EXPECT_EQ(box->text(), QString::fromLatin1(r.shown));
    }
}

TEST(StyledWidgetTest, SpinBoxButtonsSitAtTheRight)
{
    SpinBoxStyle style;
    QStyleOptionSpinBox option;
    option.rect = QRect(0, 0, 60, 25);
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    const QRect up = style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp);
    const QRect down = style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown);
    const SwitcherPixmap upPix(":/Sidebar_Spinner_Top_Default.png");
    EXPECT_EQ(up.size(), upPix.logicalSize());
    // QRect::right() is left plus width minus 1, so 59 is the last column of the 60 wide box. The
    // lower button starts on the row right after the upper one, with no gap.
    EXPECT_EQ(up.right(), 59);
    EXPECT_EQ(down.top(), up.bottom() + 1);
    // The edit field keeps the full height and ends 3 pixels before the buttons; with buttons 15
    // wide it would be 60 - 15 - 3 = 42.
    EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField),
              QRect(0, 0, 60 - upPix.logicalWidth() - 3, 25));
    option.buttonSymbols = QAbstractSpinBox::NoButtons;
    EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField), option.rect);
    EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxFrame), option.rect);
}

TEST(StyledWidgetTest, SliderSpinBoxKeepsHalvesInStep)
{
    StyledSliderSpinBox box("Gain");
    QSignalSpy changed(&box, &StyledSliderSpinBox::valueChanged);
    // The two halves treat the fraction differently: the slider cuts 42.7 to 42, while the spin
    // box rounds it to 43.
    box.setValue(42.7);
    EXPECT_EQ(box.slider()->value(), 42);
    EXPECT_DOUBLE_EQ(box.value(), 43); // 0 decimals
    EXPECT_EQ(changed.count(), 0);      // programmatic changes are silent
    // Moving the slider counts as a change by the user. Exactly one signal is expected, so
    // bringing the spin box into step must not send a second.
    box.slider()->setValue(10);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 10.0);
    // A range whose minimum is above its maximum is ignored as a whole, and both halves keep their
    // maximum of 100.
    box.setRange(5, 1);
    EXPECT_EQ(box.slider()->maximum(), 100);
    EXPECT_DOUBLE_EQ(box.spinBox()->maximum(), 100);
    box.setRange(-10, 20);
    EXPECT_EQ(box.slider()->minimum(), -10);
    EXPECT_DOUBLE_EQ(box.spinBox()->maximum(), 20);
    EXPECT_EQ(box.slider()->size(), QSize(100, 25));
    EXPECT_EQ(box.slider()->objectName(), "StyledSlider");
}

TEST(StyledWidgetTest, SliderClickJumpsToThePosition)
{
    StyledSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(200, 20);
    slider.show();
    EXPECT_EQ(slider.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
    // 150 of 200 pixels is about 75 on the scale; the bound of 60 leaves room for the handle's
    // width. A mere page step from 0, by Qt's default 10, would fall far short.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_GT(slider.value(), 60);
}

TEST(StyledWidgetTest, ListWidgetStyleSheet)
{
    StyledListWidget list;
    // Compared character by character, blanks included, so a change to the sheet has to be
    // repeated here.
    EXPECT_EQ(list.styleSheet(),
              "QListWidget { border: 1px solid #070707; } QListWidget::corner { border: none; }"
              " QListWidget::item::text { border: 0px; padding-left: 5;}"
              " QListWidget::item:selected { background-color: #000000; }"
              " QListWidget::item:hover { border: none; } QListView::item { min-height: 22; max-height: 22;}");
}

TEST(StyledWidgetTest, ToolTipWindowsBecomeCallouts)
{
    ToolTipStyle style(nullptr);
    // The Qt::ToolTip window type is what polish() goes by; the plain widget below is handed to
    // the same style and does not become translucent.
    QWidget tip(nullptr, Qt::ToolTip);
    style.polish(&tip);
    EXPECT_TRUE(tip.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(tip.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tip.contentsMargins(), QMargins(5, 12, 5, 12));
    QWidget plain;
    style.polish(&plain);
    EXPECT_FALSE(plain.testAttribute(Qt::WA_TranslucentBackground));
    ToolTipStyle::setTargetPoint(QPoint(3, 4));
    EXPECT_EQ(ToolTipStyle::targetPoint(), QPoint(3, 4));
    // The point is static and would otherwise carry over into whatever uses the style next.
    ToolTipStyle::setTargetPoint(QPoint());
}

} // namespace
