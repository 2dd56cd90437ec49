// The slider with editable value: slider and field in step for every decimal count, clamping of
// typed and set values, the default button, one valueChanged per change, text correction of
// empty and non-numeric entries, and the look of its parts.
#include "CardButtons.h"
#include "CommonGui.h"
#include "KavoSettingsSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Window with the slider under test and a second field that can take the focus away from it. Both
// widgets are children of the window and are deleted with it, so a test keeps the whole object on
// its stack and deletes nothing.
struct Composite {
    // The decimal count is set before the range, so both limits are converted to slider steps at
    // the final scale.
    Composite(double minimum, double maximum, int decimals)
    {
        window.resize(500, 100);
        auto* layout = new QVBoxLayout(&window);
        slider = new KavoSettingsSliderWithEditableValue(&window);
        other = new QLineEdit(&window);
        layout->addWidget(slider);
        layout->addWidget(other);
        slider->setDecimalPlaces(decimals);
        slider->setMinimum(minimum);
        slider->setMaximum(maximum);
    }
    // Has to succeed before type() is used, since the value field can't receive the focus in an
    // inactive window. Tests that only call setters leave it out.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // Replaces the field's content by simulated keys, so the validator sees one character after
    // another as with a real user. The edit then ends in one of two ways: Return, which leaves the
    // focus in the field, or a move of the focus to the other field.
    void type(const QString& text, bool pressReturn)
    {
        QLineEdit* edit = slider->valueEdit();
        edit->setFocus();
        QTest::qWaitFor([&] { return edit->hasFocus(); });
        edit->selectAll();
        // Typing an empty string would send no key and leave the old text. Delete removes the
        // selected text instead.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        if (pressReturn) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            other->setFocus();
            QTest::qWaitFor([&] { return other->hasFocus(); });
        }
    }
    QWidget window;
    KavoSettingsSliderWithEditableValue* slider;
    QLineEdit* other;
};

} // namespace

// Runs the same checks at scales 1, 10, 100 and 1000. The upper limit of 100, for example, is step
// 100 with no decimals and step 100000 with three.
TEST(KavoSlider, SliderAndTextStayInStepForEveryDecimalCount)
{
    for (int decimals = 0; decimals <= 3; ++decimals) {
        SCOPED_TRACE(decimals);
        Composite c(-10, 100, decimals);
        // valueChanged exists with and without the value as argument. Both are watched, as each
        // has to fire exactly once per change.
        QSignalSpy values(c.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
        QSignalSpy plain(c.slider, QOverload<>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
        EXPECT_EQ(c.slider->slider()->minimum(), CommonGui::toFixedPoint(-10, decimals));
        EXPECT_EQ(c.slider->slider()->maximum(), CommonGui::toFixedPoint(100, decimals));
        // Neighbouring values differ, so each call is a real change. 99.999 is included because it
        // shows as "100.00" with two decimals.
        for (double v : {12.345, -3.5, 0.0, 99.999, 42.0}) {
            values.clear();
            plain.clear();
            c.slider->setRealValue(v);
            EXPECT_EQ(c.slider->valueEdit()->text(), QString::number(v, 'f', decimals)) << v;
            EXPECT_EQ(c.slider->slider()->value(), CommonGui::toFixedPoint(v, decimals)) << v;
            // The value set is kept in full, not rounded to a step: with no decimals 12.345 shows
            // as "12" but is still read back as 12.345.
            EXPECT_DOUBLE_EQ(c.slider->realValue(), v);
            EXPECT_EQ(values.count(), 1);
            EXPECT_EQ(plain.count(), 1);
        }
        // Moving the slider: the text follows, one signal of each kind.
        values.clear();
        plain.clear();
        // One step beyond 7 is a position that none of the values above left behind, so the slider
        // really moves. With one decimal it is step 71, and the value becomes 7.1.
        c.slider->slider()->setValue(CommonGui::toFixedPoint(7, decimals) + 1);
        const double expected = CommonGui::fromFixedPoint(CommonGui::toFixedPoint(7, decimals) + 1, decimals);
        EXPECT_DOUBLE_EQ(c.slider->realValue(), expected);
        EXPECT_EQ(c.slider->valueEdit()->text(), QString::number(expected, 'f', decimals));
        EXPECT_EQ(values.count(), 1);
        EXPECT_EQ(plain.count(), 1);
        if (decimals == 0)
            EXPECT_FALSE(c.slider->valueEdit()->text().contains(QLatin1Char('.')));
    }
}

// Signal and text carry the real value, not the slider's step: step 1234 at two decimals is 1234 /
// 100 = 12.34.
TEST(KavoSlider, DraggingToAPositionShowsTheValue)
{
    Composite c(0, 100, 2);
    QSignalSpy values(c.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
    EXPECT_EQ(c.slider->slider()->maximum(), 10000);
    c.slider->slider()->setValue(1234);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("12.34"));
    ASSERT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(values.at(0).at(0).toDouble(), 12.34);
}

// The typed cases run in sequence on one slider, and later ones rely on the 12.5 that an earlier
// one leaves behind.
TEST(KavoSlider, TypedValuesClampAndBadTextIsCorrected)
{
    Composite c(0, 100, 2);
    ASSERT_TRUE(c.show());
    c.slider->setRealValue(40);
    QSignalSpy values(c.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));

    // 150 has to be accepted while it is typed and cut to the maximum when the edit ends. Had the
    // last digit been refused, the field would end at 15.00.
    c.type(QStringLiteral("150"), true);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("100.00"));
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 100);
    EXPECT_EQ(c.slider->slider()->value(), 10000);
    // Return and the focus leaving both end the edit: one change, one signal.
    c.other->setFocus();
    QTest::qWaitFor([&] { return c.other->hasFocus(); });
    EXPECT_EQ(values.count(), 1);

    values.clear();
    // Leaving the field commits the value just as Return does: 12.5 becomes step 1250.
    c.type(QStringLiteral("12.5"), false);
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 12.5);
    EXPECT_EQ(c.slider->slider()->value(), 1250);
    EXPECT_EQ(values.count(), 1);

    // Clearing the field and leaving it brings back the slider's value.
    values.clear();
    c.type(QString(), false);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 12.5);
    // Putting the old text back is not a change of value, so nothing is announced.
    EXPECT_EQ(values.count(), 0);

    // Letters never get in; text that is no number is replaced by the slider's value.
    c.type(QStringLiteral("abc"), true);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("12.50"));
    // QLineEdit::setText() doesn't ask the validator, so this is the way to get text into the
    // field that no typing would produce. userDoneEdit() then runs the correction directly,
    // without any key or focus event.
    c.slider->valueEdit()->setText(QStringLiteral("1,5x"));
    c.slider->valueEdit()->userDoneEdit();
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 12.5);

    c.slider->valueEdit()->setText(QStringLiteral("-7"));
    c.slider->valueEdit()->userDoneEdit();
    // A number below the range is not treated like unreadable text: it goes to the minimum, 0, and
    // not back to 12.50.
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("0.00"));
}

// A slider fresh from its constructor already has a validator with the range 0 to 100 and two
// decimals, so correcting text works without a call to setMinimum(), setMaximum() or
// setDecimalPlaces().
TEST(KavoSlider, TextCorrectionWorksBeforeTheRangeIsSet)
{
    KavoSettingsSliderWithEditableValue bare(nullptr);
    auto* range = qobject_cast<const QDoubleValidator*>(bare.valueEdit()->validator());
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->bottom(), 0.0);
    EXPECT_DOUBLE_EQ(range->top(), 100.0);
    EXPECT_EQ(range->decimals(), 2);
    bare.valueEdit()->setText(QStringLiteral("250"));
    bare.valueEdit()->userDoneEdit();
    EXPECT_EQ(bare.valueEdit()->text(), QStringLiteral("100.00"));
    bare.setRealValue(55);
    EXPECT_EQ(bare.slider()->value(), 5500);
}

TEST(KavoSlider, SetValuesClampAndTheDefaultButtonRestoresTheDefault)
{
    Composite c(0, 100, 2);
    QSignalSpy values(c.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
    QSignalSpy plain(c.slider, QOverload<>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
    // Starts away from both limits, so that the clamped -5 is a change, 50 to 0, and has to be
    // signalled.
    c.slider->setRealValue(50);
    values.clear();
    plain.clear();
    c.slider->setRealValue(-5);
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 0);
    EXPECT_EQ(c.slider->slider()->value(), 0);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(values.count(), 1);
    EXPECT_EQ(plain.count(), 1);

    // isHidden() tells whether the button itself was hidden. isVisible() would be no use here: the
    // window is never shown, so it would be false in either state.
    EXPECT_TRUE(c.slider->defaultButton()->isHidden());
    c.slider->setDefaultValue(80);
    c.slider->setDefaultEnabled(true);
    EXPECT_FALSE(c.slider->defaultButton()->isHidden());
    values.clear();
    c.slider->defaultButton()->click();
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 80);
    EXPECT_EQ(c.slider->slider()->value(), 8000);
    EXPECT_EQ(c.slider->valueEdit()->text(), QStringLiteral("80.00"));
    EXPECT_EQ(values.count(), 1);
    // A default outside the range is accepted, and the click clamps it: 500 becomes 100.
    c.slider->setDefaultValue(500);
    c.slider->defaultButton()->click();
    EXPECT_DOUBLE_EQ(c.slider->realValue(), 100);

    c.slider->setSliderEnabled(false);
    EXPECT_FALSE(c.slider->sliderEnabled());
    c.slider->setSliderEnabled(true);
    EXPECT_TRUE(c.slider->sliderEnabled());
    // Switching the slider off and on again leaves the default button switched off. A caller who
    // wants it back has to call setDefaultEnabled(true) afterwards, as below.
    EXPECT_TRUE(c.slider->defaultButton()->isHidden());
    EXPECT_FALSE(c.slider->isDefaultEnabled());
    c.slider->setDefaultEnabled(true);
    EXPECT_FALSE(c.slider->defaultButton()->isHidden());
}

TEST(KavoSlider, PartsGeometryLabelAndWheel)
{
    KavoSettingsSliderWithEditableValue s(nullptr);
    EXPECT_EQ(s.height(), 24);
    EXPECT_EQ(s.slider()->geometry(), QRect(0, 0, 200, 24));
    EXPECT_EQ(s.valueEdit()->geometry(), QRect(210, 0, 55, 24));
    EXPECT_TRUE(s.valueEdit()->statusIcon()->isHidden());
    EXPECT_EQ(s.unitLabel()->pos(), QPoint(270, 0));
    // The button is aligned by its right edge at x 356, so its left edge depends on the width of
    // its picture. From the left the parts are slider 0 to 200, field 210 to 265 and unit from
    // 270.
    EXPECT_EQ(s.defaultButton()->x(), 356 - s.defaultButton()->image().width());
    // Focus comes by click alone, so neither Tab nor the wheel can give it to the slider.
    EXPECT_EQ(s.slider()->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(s.unitLabel()->isHidden());
    s.setLabel(QStringLiteral("dB"));
    EXPECT_FALSE(s.unitLabel()->isHidden());
    EXPECT_EQ(s.getLabelWidth(), s.unitLabel()->fontMetrics().horizontalAdvance(QStringLiteral("dB")));
    s.setLabel(QString());
    EXPECT_TRUE(s.unitLabel()->isHidden());
    // Compared character by character, so a change to the style sheet has to be repeated here,
    // spaces included.
    EXPECT_EQ(KavoSettingsSlider::styleSheetText(),
              QStringLiteral("QSlider::groove:horizontal { border: none; height: 25px; background: none; margin-top: -10px; "
                             "margin-bottom: -12px; }QSlider::handle:horizontal { image: url(:/Radio); }"
                             "QSlider::handle:horizontal:hover { image: url(:/Radio_Hover); }"
                             "QSlider::handle:horizontal::disabled { image: url(:/Radio_Disabled); }"
                             "QSlider::handle:horizontal:hover::disabled { image: url(:/Radio_Disabled); }"
                             "QSlider::sub-page:horizontal { background: #929292; }"
                             "QSlider::sub-page:horizontal::disabled { background: #d0d0d0; }"
                             "QSlider::add-page:horizontal { background: #d0d0d0; }"
                             "QSlider::sub-page:horizontal:disabled { background: #f1f1f1; }"
                             "QSlider::add-page:horizontal:disabled { background: #f1f1f1; }"));

    s.setRealValue(30);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Marked as accepted beforehand, so that finding it unaccepted afterwards shows the slider
    // turned it down. A wheel turn over the slider can then scroll what lies around it, and the
    // value stays at 30.
    wheel.setAccepted(true);
    QApplication::sendEvent(s.slider(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_DOUBLE_EQ(s.realValue(), 30);
}

// Digits finer than the slider's steps are refused as they are typed, and the field ends showing
// the value the slider announces ("5." is shown as the 5 sent), on Return and on leaving it.
TEST(KavoSlider, TheFieldShowsTheValueThatIsSent)
{
    // decimals, typed and pressReturn are the input; sent is the number expected in the signal and
    // from realValue(), shown the text left in the field.
    struct Case {
        int decimals;
        const char* typed;
        bool pressReturn;
        double sent;
        const char* shown;
    };
    // Surplus digits are dropped, not rounded: at one decimal the last 5 of "2.25" never gets in,
    // which leaves 2.2 and not 2.3. Missing digits are filled in when the edit ends, so "3."
    // becomes "3.0".
    const Case cases[] = {
        {0, "5.5", true, 5, "5"},  {0, "5.5", false, 5, "5"}, {0, "5.", true, 5, "5"},
        {0, "7.2", false, 7, "7"}, {1, "2.25", true, 2.2, "2.2"}, {1, "3.", false, 3, "3.0"},
    };
    for (const Case& c : cases) {
        Composite comp(1, 100, c.decimals);
        ASSERT_TRUE(comp.show());
        // None of the cases sends 50, so each one is a change and must produce a signal.
        comp.slider->setRealValue(50);
        QSignalSpy spy(comp.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
        comp.type(QString::fromLatin1(c.typed), c.pressReturn);
        // Stops the test here on failure, because last() on an empty spy is not allowed.
        ASSERT_FALSE(spy.isEmpty()) << c.typed;
        EXPECT_DOUBLE_EQ(spy.last().at(0).toDouble(), c.sent) << c.typed;
        EXPECT_DOUBLE_EQ(comp.slider->realValue(), c.sent) << c.typed;
        EXPECT_EQ(comp.slider->valueEdit()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

// A value set from outside (the device's report) while the field is typed in leaves what is typed:
// the slider moves, and the typed value is what the end of the edit announces and the field shows.
TEST(KavoSlider, AValueSetWhileTheFieldIsTypedInLeavesTheTypedText)
{
    Composite comp(-100, 100, 0);
    ASSERT_TRUE(comp.show());
    comp.slider->setRealValue(5);
    QLineEdit* edit = comp.slider->valueEdit();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("3"));
    QSignalSpy spy(comp.slider, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged));
    // Stands for the device's report. It arrives between two keystrokes, so that both the text
    // before it and the typing after it can be checked.
    comp.slider->setRealValue(7);
    EXPECT_EQ(edit->text(), "3") << "the hand's typing stays";
    EXPECT_EQ(comp.slider->slider()->value(), 7);
    // The 5 joins the 3 still in the field and makes 35. Had the 7 replaced the text, the result
    // would be a different number.
    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_FALSE(spy.isEmpty());
    // Reads the last signal, because the spy was already listening when the 7 was set.
    EXPECT_DOUBLE_EQ(spy.last().at(0).toDouble(), 35);
    EXPECT_EQ(edit->text(), "35");
    EXPECT_EQ(comp.slider->slider()->value(), 35);
    // Not typed in: a value set is shown at once.
    comp.other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return comp.other->hasFocus(); }));
    comp.slider->setRealValue(-4);
    EXPECT_EQ(edit->text(), "-4");
}
