// Sliders with editable values (fixed-point positions, typed text rounded and clamped, default
// button) and slider links in their three modes over tables of moves.
#include "CardButtons.h"
#include "CommonGui.h"
#include "SettingsSliders.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<SettingsSliderWithEditableValue> slider(double min, double max, int decimals, QWidget* parent = nullptr)
{
    auto s = std::make_unique<SettingsSliderWithEditableValue>(parent);
    s->setDecimalPlaces(decimals);
    s->setMinimum(min);
    s->setMaximum(max);
    return s;
}

void type(SettingsSliderWithEditableValue& s, const QString& text)
{
    s.lineEdit()->setFocus();
    s.lineEdit()->selectAll();
    QTest::keyClicks(s.lineEdit(), text);
    QTest::keyClick(s.lineEdit(), Qt::Key_Return);
}

class SliderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

TEST_F(SliderWindow, TypedValuesAreClampedToTheRangeAndMoveTheSlider)
{
    auto s = slider(0, 10, 1, &window);
    s->show();
    QSignalSpy changed(s.get(), qOverload<double>(&SettingsSliderWithEditableValue::valueChanged));
    type(*s, QStringLiteral("12"));
    EXPECT_EQ(s->lineEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(s->slider()->value(), 100);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(changed.last().first().toDouble(), 10.0);
    type(*s, QStringLiteral("2.5"));
    EXPECT_EQ(s->slider()->value(), 25);
    EXPECT_DOUBLE_EQ(s->realValue(), 2.5);
    // Only a sign or a point: the text is rewritten from the slider.
    for (const char* junk : {"-", "."}) {
        s->lineEdit()->setFocus();
        s->lineEdit()->selectAll();
        QTest::keyClicks(s->lineEdit(), QString::fromLatin1(junk));
        s->slider()->setFocus();
        EXPECT_EQ(s->lineEdit()->text(), QStringLiteral("2.5")) << junk;
    }
}

TEST(SetupSliders, SettersClampRoundAndReport)
{
    auto s = slider(0, 100, 2);
    QSignalSpy changed(s.get(), qOverload<double>(&SettingsSliderWithEditableValue::valueChanged));
    s->setRealValue(-5);
    EXPECT_EQ(s->lineEdit()->text(), QStringLiteral("0.00"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.first().first().toDouble(), 0.0);
    s->setRealValue(12.345);
    EXPECT_EQ(s->slider()->value(), 1235); // halves round upwards
    s->setRealValue(98);
    double overflow = 0;
    EXPECT_FALSE(s->incrementValue(3, overflow));
    EXPECT_DOUBLE_EQ(overflow, 1.0);
    EXPECT_DOUBLE_EQ(s->realValue(), 100.0);
    overflow = 7;
    EXPECT_TRUE(s->incrementValue(-10, overflow));
    EXPECT_DOUBLE_EQ(overflow, 7.0);
    EXPECT_DOUBLE_EQ(s->previousRealValue(), 100.0);

    s->setDefaultValue(50);
    s->setDefaultEnabled(true);
    EXPECT_TRUE(s->defaultButton()->isEnabled());
    s->onDefaultClicked();
    EXPECT_EQ(s->slider()->value(), 5000);
    EXPECT_EQ(s->lineEdit()->text(), QStringLiteral("50.00"));
    s->setSliderEnabled(false);
    EXPECT_FALSE(s->sliderEnabled());
    EXPECT_FALSE(s->isDefaultEnabled());
    s->setSliderEnabled(true);
    EXPECT_FALSE(s->isDefaultEnabled()); // until switched on again

    s->setLabel(QStringLiteral("dB"));
    EXPECT_EQ(s->getLabelWidth(), QFontMetrics(CommonGui::font(CommonGui::Regular12)).horizontalAdvance("dB"));
    EXPECT_FALSE(s->labelFrame()->isHidden());
    s->setLabel(QString());
    EXPECT_TRUE(s->labelFrame()->isHidden());
    EXPECT_EQ(s->height(), 35);

    // Negative fixed point rounds halves towards positive infinity.
    auto n = slider(-10, 10, 1);
    n->setRealValue(-2.25);
    EXPECT_EQ(n->slider()->value(), -22);
}

TEST(SetupSliders, PositionLabelsAndLineEditsWithDividers)
{
    QSlider plain(Qt::Horizontal);
    plain.setRange(0, 100);
    plain.setValue(25);
    SettingsSliderValue value(QStringLiteral("%1 %"), &plain, nullptr, 1, 10);
    EXPECT_EQ(value.text(), QStringLiteral("2.5 %"));
    plain.setValue(7);
    EXPECT_EQ(value.text(), QStringLiteral("0.7 %"));

    SettingsSliderLineEdit edit(&plain, nullptr, 0, 100, 0, 1);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    edit.setText(QStringLiteral("250"));
    edit.userDoneEdit();
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    EXPECT_EQ(plain.value(), 100);
    edit.setText(QString());
    edit.userDoneEdit();
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
}

struct LinkCase {
    const char* name;
    SliderLink::Type type;
    double aMin, aMax;
    int aDec;
    double bMin, bMax;
    int bDec;
    double aStart, bStart;
    bool moveA; // which slider the user moves
    double to;
    double aEnd, bEnd;
};

TEST(SetupSliders, LinksMoveThePartnerAndPullTheMoverBackAtTheEnds)
{
    const LinkCase cases[] = {
        {"absolute", SliderLink::Absolute, 0, 100, 0, 0, 100, 0, 10, 10, true, 35, 35, 35},
        {"absolute clamps to the partner's range", SliderLink::Absolute, 0, 100, 0, 0, 50, 1, 10, 10, true, 80, 80, 50},
        {"absolute from B", SliderLink::Absolute, 0, 100, 0, 0, 100, 0, 10, 10, false, 64, 64, 64},
        {"relative", SliderLink::Relative, 0, 100, 0, 0, 100, 0, 20, 50, true, 30, 30, 60},
        {"relative pulls back at the top", SliderLink::Relative, 0, 100, 0, 0, 100, 0, 20, 90, true, 40, 30, 100},
        {"relative pulls back at the bottom", SliderLink::Relative, 0, 100, 0, 0, 100, 0, 50, 5, true, 30, 45, 0},
        {"relative across decimals", SliderLink::Relative, 0, 10, 2, 0, 100, 1, 2, 40, true, 3.5, 3.5, 41.5},
        {"proportional", SliderLink::Proportional, 0, 100, 0, 0, 10, 0, 50, 5, true, 70, 70, 7},
        {"proportional from B", SliderLink::Proportional, 0, 100, 0, 0, 10, 1, 50, 5, false, 2.5, 25, 2.5},
        {"proportional clamps the mover", SliderLink::Proportional, 0, 100, 0, 0, 10, 0, 50, 8, true, 100, 70, 10},
        {"proportional with an empty range acts absolutely", SliderLink::Proportional, 0, 100, 0, 5, 5, 0, 5, 5, true,
         40, 40, 5},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget area;
        auto a = slider(c.aMin, c.aMax, c.aDec, &area);
        auto b = slider(c.bMin, c.bMax, c.bDec, &area);
        a->setRealValue(c.aStart);
        b->setRealValue(c.bStart);
        SliderLink link(a.get(), b.get(), c.type, &area);
        link.setIsLinked(true);
        QSignalSpy bare(c.moveA ? b.get() : a.get(), qOverload<>(&SettingsSliderWithEditableValue::valueChanged));
        QSignalSpy valued(c.moveA ? b.get() : a.get(), qOverload<double>(&SettingsSliderWithEditableValue::valueChanged));
        SettingsSliderWithEditableValue* mover = c.moveA ? a.get() : b.get();
        mover->slider()->setValue(CommonGui::toFixedPoint(c.to, mover->decimalPlaces()));
        EXPECT_NEAR(a->realValue(), c.aEnd, 1e-9);
        EXPECT_NEAR(b->realValue(), c.bEnd, 1e-9);
        // Only the argument-less signal of the follower reaches the tab.
        EXPECT_EQ(bare.count(), 1);
        EXPECT_EQ(valued.count(), 0);
    }
}

TEST(SetupSliders, UnlinkedSlidersMoveAloneAndTypedValuesCarryOverRelatively)
{
    QWidget area;
    auto a = slider(0, 100, 0, &area);
    auto b = slider(0, 100, 0, &area);
    a->setRealValue(20);
    b->setRealValue(50);
    SliderLink link(a.get(), b.get(), SliderLink::Relative, &area);
    EXPECT_FALSE(link.isLinked());
    a->slider()->setValue(30);
    EXPECT_DOUBLE_EQ(b->realValue(), 50);
    link.setIsLinked(true);
    EXPECT_TRUE(link.linkButton()->isChecked());
    // A typed value: the previous value is where the slider stood.
    a->lineEdit()->setText(QStringLiteral("45"));
    a->onEditableValueChanged();
    EXPECT_DOUBLE_EQ(a->realValue(), 45);
    EXPECT_DOUBLE_EQ(b->realValue(), 65);
    link.resetSliders(10);
    EXPECT_DOUBLE_EQ(a->realValue(), 10);
    EXPECT_DOUBLE_EQ(b->realValue(), 10);
    link.setIsLinked(false);
    EXPECT_FALSE(link.linkButton()->isChecked());
}

} // namespace
