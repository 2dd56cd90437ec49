// Key palette fragments: value mapping, the rotation's turns and degrees, the X/Y link, the
// direction buttons, colour picking and source lists.
#include "DirectionalWidget.h"
#include "SidebarFragments.h"
#include "SidebarTestSupport.h"
#include "SliderPointer.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(SidebarFragmentLabelSliderSpinBox, MapsRangeScaleAndSliderBothWays)
{
    struct Row {
        double min, max, scale, value;
        int slider;
        double spin;
    };
    // The slider runs from 0 to 1000 over the range and the spin box shows value times scale: 0.25
    // in 0..1 gives 250 and 25, and 0 in -1..1 gives 500. An empty range would divide by zero, so
    // the slider position is not computed from it.
    const Row rows[] = {
        {0, 1, 100, 0.25, 250, 25},
        {-1, 1, 100, 0, 500, 0},
        {0, 10, 1, 10, 1000, 10},
        {2, 2, 100, 2, 0, 200},  // an empty range puts the handle at the start
        {3, 1, 100, 2, 0, 300},  // so does an inverted one (the spin box keeps to its own range)
    };
    for (const Row& r : rows) {
        SidebarFragmentLabelSliderSpinBox f("Clip:");
        f.setRange(r.min, r.max);
        f.setScale(r.scale);
        QSignalSpy changed(&f, &SidebarFragmentLabelSliderSpinBox::valueChanged);
        f.setValue(r.value);
        EXPECT_EQ(f.slider()->value(), r.slider) << r.min << ".." << r.max;
        EXPECT_DOUBLE_EQ(f.spinBox()->value(), r.spin) << r.min << ".." << r.max;
        // Values set by the program move both controls without a signal; only the edits below
        // report.
        EXPECT_EQ(changed.size(), 0);
    }
    SidebarFragmentLabelSliderSpinBox f("Gain:");
    f.setRange(-1, 1);
    QSignalSpy changed(&f, &SidebarFragmentLabelSliderSpinBox::valueChanged);
    // 750 of 1000 in the range -1..1 is -1 + 0.75 * 2 = 0.5. The typed -40 is divided by the
    // scale, which is 100 when none is set.
    f.slider()->setValue(750);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 0.5);
    f.spinBox()->userSetValue(-40);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), -0.4);
    EXPECT_DOUBLE_EQ(f.value(), -0.4);
    // Imitates a drag in progress. A value that arrives from outside meanwhile must not pull the
    // handle from under the pointer.
    f.slider()->setSliderDown(true);
    f.slider()->setSliderPosition(1000);
    EXPECT_DOUBLE_EQ(f.value(), 1.0);
    f.setValue(0); // ignored by the held slider, taken by the spin box
    EXPECT_EQ(f.slider()->value(), 1000);
    EXPECT_DOUBLE_EQ(f.spinBox()->value(), 0);
    EXPECT_EQ(f.height(), 39);
    EXPECT_EQ(f.width(), 272);
}

// The palettes' sliders grab their handle where it is pressed: a click on the handle changes and
// reports nothing, wherever on it it lands; a drag moves the value by the movement alone. A click
// off the handle of the value slider jumps there.
TEST(PaletteSliders, AClickOnTheHandleReportsNothingAndADragMovesByTheMovement)
{
    SidebarFragmentLabelSliderSpinBox clip("Clip:");
    SidebarFragmentHue hue;
    clip.show();
    hue.show();
    // Both are set before the spies exist. 0.4 and 144 of 360 degrees both put the slider at 400,
    // away from either end, so there is room to drag.
    clip.setValue(0.4);
    hue.setHue(144);
    QSignalSpy clips(&clip, &SidebarFragmentLabelSliderSpinBox::valueChanged);
    QSignalSpy hues(&hue, &SidebarFragmentHue::hueChanged);
    const struct {
        const char* what;
        QSlider* slider;
        QSignalSpy* reports;
    } rows[] = {{"value slider", clip.slider(), &clips}, {"hue slider", hue.slider(), &hues}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const int start = r.slider->value();
        // One pixel inside half the handle's width, so presses at both edges still land on the
        // handle.
        const int reach = testsupport::sliderHandleRect(r.slider).width() / 2 - 1;
        // The empty list of moves makes this a press and a release in place. Without the grab
        // offset, a press near an edge would shift the value.
        for (int along : {0, -reach, reach})
            testsupport::dragHandle(r.slider, QPoint(along, 0), {});
        EXPECT_EQ(r.slider->value(), start);
        EXPECT_TRUE(r.reports->isEmpty()) << r.reports->size() << " reports";

        // The offsets count from the press, so the drag ends 10 pixels along, not 15. A slider
        // that centred its handle on the pointer would add the reach on top. The tolerance allows
        // one pixel and one step of rounding.
        testsupport::dragHandle(r.slider, QPoint(reach, 0), {QPoint(5, 0), QPoint(10, 0)});
        const double perPixel = testsupport::sliderStepsPerPixel(r.slider);
        EXPECT_NEAR(r.slider->value() - start, 10 * perPixel, perPixel + 1);
        ASSERT_FALSE(r.reports->isEmpty());
        r.reports->clear();
    }

    // Off the handle the value slider jumps to the click.
    const QRect handle = testsupport::sliderHandleRect(clip.slider());
    const QPoint groove(handle.right() + 40, handle.center().y());
    QTest::mouseClick(clip.slider(), Qt::LeftButton, Qt::NoModifier, groove);
    EXPECT_GT(clip.slider()->value(), 400 + 40 * int(testsupport::sliderStepsPerPixel(clip.slider())));
    EXPECT_FALSE(clips.isEmpty());
}

TEST(SidebarFragmentRotation, TurnsAndDegreesReadAndWrite)
{
    SidebarFragmentRotation f;
    f.show();
    QSignalSpy changed(&f, &SidebarFragmentRotation::valueChanged);
    struct Shown {
        double degrees;
        QString turns;
        double spin;
    };
    // The value is rounded to whole degrees first and then split towards zero, both parts keeping
    // the sign: -370 is -1 turn and -10 degrees. Rounding first makes 359.5 one full turn with 0
    // left instead of 0 turns and 360, and -0.4 a plain 0.
    for (const Shown& s : {Shown{-370, "-1", -10}, Shown{750, "2", 30}, Shown{359.5, "1", 0}, Shown{-0.4, "0", 0}}) {
        f.setValue(s.degrees);
        EXPECT_EQ(f.turnsField()->text(), s.turns) << s.degrees;
        EXPECT_DOUBLE_EQ(f.degreesSpin()->value(), s.spin) << s.degrees;
    }
    EXPECT_EQ(changed.size(), 0);

    // A number past the limits is clamped to them; a text without a number sends nothing and the
    // turns show again.
    struct Typed {
        QString turns;
        double degrees;
        double value; // sent, < -1e6 for nothing
        QString shown;
    };
    // The result is turns * 360 + degrees, so 2 and 30 give 750. The limit 32759 is 90 * 360 +
    // 359, so 100 turns fall back to 90. A decimal comma is accepted: 1.5 * 360 + 10 = 550, which
    // shows as 1 whole turn. The rows run on one fragment, so the 1 shown after an empty or wordy
    // entry is left from the row before.
    const Typed typed[] = {{"2", 30, 750, "2"},          {"100", 0, 32759, "90"}, {"-100", -10, -32759, "-90"},
                           {"1,5", 10, 550, "1"},        {"", 45, -1e9, "1"},     {"abc", 10, -1e9, "1"},
                           {"99999999999999999999", 0, 32759, "90"}};
    for (const Typed& t : typed) {
        // Set before the signals are counted, so only the return key in the turns field can
        // account for a new one.
        f.degreesSpin()->setValue(t.degrees);
        f.turnsField()->setFocus();
        f.turnsField()->selectAll();
        const int before = changed.size();
        QTest::keyClicks(f.turnsField(), t.turns);
        // keyClicks() types nothing for an empty text, so the selected old number has to be
        // deleted by hand.
        if (t.turns.isEmpty())
            QTest::keyClick(f.turnsField(), Qt::Key_Backspace);
        QTest::keyClick(f.turnsField(), Qt::Key_Return);
        EXPECT_EQ(f.turnsField()->text(), t.shown) << t.turns.toStdString();
        if (t.value < -1e6) {
            EXPECT_EQ(changed.size(), before) << t.turns.toStdString();
            continue;
        }
        ASSERT_EQ(changed.size(), before + 1) << t.turns.toStdString();
        EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), t.value) << t.turns.toStdString();
        EXPECT_DOUBLE_EQ(f.value(), t.value);
    }

    // A step of the degrees spin box commits too.
    f.setValue(350);
    changed.clear();
    // 350 + 20 runs past a full turn. The sum goes out as 370, and both fields are then split
    // again into 1 and 10 instead of the step stopping at 359.
    f.degreesSpin()->stepBy(20);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 370);
    EXPECT_EQ(f.turnsField()->text(), "1");
    EXPECT_DOUBLE_EQ(f.degreesSpin()->value(), 10);
}

TEST(SidebarFragmentRotation, LabelDragIsOneDegreePerPixelWithinTheLimits)
{
    struct Row {
        double start;
        int dx;
        double expected;
    };
    // The drag adds its pixels to the starting value and does not wrap: 90 - 100 is -10, not 350.
    // 32750 + 30 would be 32780 and stops at the limit, and the same holds on the negative side.
    const Row rows[] = {{90, 45, 135}, {90, -100, -10}, {32750, 30, 32759}, {-32750, -30, -32759}};
    for (const Row& r : rows) {
        SidebarFragmentRotation f;
        f.show();
        f.setValue(r.start);
        QSignalSpy changed(&f, &SidebarFragmentRotation::valueChanged);
        press(f.label(), QPoint(3, 3));
        moveHeld(f.label(), QPoint(3 + r.dx, 3));
        release(f.label(), QPoint(3 + r.dx, 3));
        // A single report for press, move and release: the release must not send the value a
        // second time.
        ASSERT_EQ(changed.size(), 1) << r.start;
        EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), r.expected) << r.start;
        EXPECT_DOUBLE_EQ(f.value(), r.expected);
    }
}

TEST(SidebarFragmentLabelXYSpinBox, LinkCopiesXAndLinkedChangesMoveBoth)
{
    SidebarFragmentLabelXYSpinBox f("Position:");
    f.setRange(-1, 1, -1, 1);
    f.setDecimals(2, 2);
    f.setIncrement(0.1, 0.1);
    // X and Y differ, so the test can tell which one the link copies.
    f.setValue(0.5, 0.2);
    f.show();
    EXPECT_FALSE(f.linkButton()->isVisible());
    f.setLinkEnabled(true);
    EXPECT_TRUE(f.linkButton()->isVisible());
    f.setLink(false);
    // Y ends at the right edge of the 272 pixel fragment, X starts at 94, and the link button
    // follows 5 pixels after X's 70.
    EXPECT_EQ(f.xSpin()->pos(), QPoint(94, 0));
    EXPECT_EQ(f.ySpin()->pos(), QPoint(272 - 70, 0));
    EXPECT_EQ(f.linkButton()->pos(), QPoint(94 + 70 + 5, 0));

    QSignalSpy values(&f, &SidebarFragmentLabelXYSpinBox::valueChanged);
    QSignalSpy link(&f, &SidebarFragmentLabelXYSpinBox::userLinkChanged);
    // The press alone acts, before the release. Turning the link on copies X to Y, sends the pair,
    // and asks the owner to store the link.
    QTest::mousePress(f.linkButton(), Qt::LeftButton);
    ASSERT_EQ(values.size(), 1);
    EXPECT_DOUBLE_EQ(values.last().at(0).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(values.last().at(1).toDouble(), 0.5);
    ASSERT_EQ(link.size(), 1);
    EXPECT_TRUE(link.last().at(0).toBool());
    QTest::mouseRelease(f.linkButton(), Qt::LeftButton);
    EXPECT_FALSE(f.linkButton()->isChecked()); // the owner stores the link
    f.setLink(true);

    // With the link stored, an edit of either box sends its number for both, so Y leads here just
    // as X does next.
    f.ySpin()->userSetValue(0.3);
    EXPECT_DOUBLE_EQ(values.last().at(0).toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(values.last().at(1).toDouble(), 0.3);
    f.xSpin()->userSetValue(-0.4);
    EXPECT_DOUBLE_EQ(values.last().at(0).toDouble(), -0.4);
    EXPECT_DOUBLE_EQ(values.last().at(1).toDouble(), -0.4);

    // Unlinking asks without copying.
    const int before = values.size();
    QTest::mouseClick(f.linkButton(), Qt::LeftButton);
    EXPECT_EQ(values.size(), before);
    EXPECT_FALSE(link.last().at(0).toBool());

    // X and Y are enabled separately, each with its label; the title goes grey only when both are
    // off.
    f.setEnabled(false, true);
    EXPECT_FALSE(f.xSpin()->isEnabled());
    EXPECT_FALSE(f.xLabel()->isEnabled());
    EXPECT_TRUE(f.ySpin()->isEnabled());
    EXPECT_TRUE(f.title()->isEnabled());
    f.setEnabled(false, false);
    EXPECT_FALSE(f.title()->isEnabled());
}

TEST(SidebarFragmentDirection, EachButtonAsksForADirection)
{
    SidebarFragmentDirection f;
    f.show();
    QSignalSpy reverse(&f, &SidebarFragmentDirection::reverseChanged);
    struct Row {
        bool reverseShown;
        bool clickReverseButton;
        bool asked;
    };
    // What is asked for depends on the direction shown, not on the button: either button asks for
    // the opposite. With reverse shown, both rows expect false, even the one that clicks the
    // reverse button.
    const Row rows[] = {{false, false, true}, {false, true, true}, {true, true, false}, {true, false, false}};
    for (const Row& r : rows) {
        f.setReverse(r.reverseShown);
        EXPECT_EQ(f.reverseButton()->isChecked(), r.reverseShown);
        EXPECT_EQ(f.normalButton()->isChecked(), !r.reverseShown);
        QTest::mouseClick(r.clickReverseButton ? f.reverseButton() : f.normalButton(), Qt::LeftButton);
        ASSERT_FALSE(reverse.isEmpty());
        EXPECT_EQ(reverse.last().at(0).toBool(), r.asked) << r.reverseShown << r.clickReverseButton;
        EXPECT_EQ(f.reverseButton()->isChecked(), r.reverseShown); // unchanged until the model says so
    }
    QSignalSpy flip(&f, &SidebarFragmentDirection::flipFlopChanged);
    f.setFlipFlop(true);
    EXPECT_TRUE(f.flipFlop()->isChecked());
    EXPECT_EQ(flip.size(), 0);
    QTest::mouseClick(f.flipFlop(), Qt::LeftButton, Qt::NoModifier, QPoint(4, f.flipFlop()->height() / 2));
    // The box was shown checked, so the click asks for false.
    ASSERT_EQ(flip.size(), 1);
    EXPECT_FALSE(flip.last().at(0).toBool());
    EXPECT_EQ(f.normalButton()->pos(), QPoint(93, 1));
    EXPECT_EQ(f.reverseButton()->pos(), QPoint(93 + 34, 1));
}

TEST(SidebarFragmentColour, SpinBoxesAndTheDialogReportDegreesAndFractions)
{
    SidebarFragmentColour f;
    f.show();
    QSignalSpy changed(&f, &SidebarFragmentColour::colourChanged);
    // Hue is in degrees here, while saturation and lightness are fractions that the boxes show as
    // percentages. The colour button wants the hue as a fraction too, so 120 becomes 1/3.
    f.setColour(120, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(f.hueSpin()->value(), 120);
    EXPECT_DOUBLE_EQ(f.satSpin()->value(), 50);
    EXPECT_DOUBLE_EQ(f.lumSpin()->value(), 25);
    EXPECT_NEAR(f.colourButton()->colour().hslHueF(), 1.0 / 3, 0.01);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(f.hueSpin()->pos(), QPoint(0, 61));
    EXPECT_EQ(f.satSpin()->pos(), QPoint(272 / 2 - 35, 61));
    EXPECT_EQ(f.lumSpin()->pos(), QPoint(272 - 70, 61));

    // An edit of one box sends all three numbers, the other two unchanged.
    f.satSpin()->userSetValue(80);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 120);
    EXPECT_DOUBLE_EQ(changed.last().at(1).toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(changed.last().at(2).toDouble(), 0.25);

    // A grey chosen in the dialog keeps the current hue.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test. The timer has to be set before
        // pickColour(), which blocks until the dialog is answered.
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(64, 64, 64));
        dialog->accept();
    });
    f.colourButton()->pickColour();
    ASSERT_EQ(changed.size(), 2);
    // The grey brings no hue of its own, so 120 has to come from the fragment. Its lightness is 64
    // / 255 = 0.251, hence the tolerance.
    EXPECT_NEAR(changed.last().at(0).toDouble(), 120, 1);
    EXPECT_NEAR(changed.last().at(1).toDouble(), 0, 0.01);
    EXPECT_NEAR(changed.last().at(2).toDouble(), 0.25, 0.01);
}

TEST(SidebarFragmentHueAndLight, SliderAndSpinBoxSpeakDegrees)
{
    SidebarFragmentHue hue;
    QSignalSpy hues(&hue, &SidebarFragmentHue::hueChanged);
    // The slider's 1000 steps cover 360 degrees: 90 / 360 * 1000 = 250.
    hue.setHue(90);
    EXPECT_EQ(hue.slider()->value(), 250);
    EXPECT_DOUBLE_EQ(hue.spinBox()->value(), 90);
    hue.setHue(4.5); // 12.5 slider steps round away from zero
    EXPECT_EQ(hue.slider()->value(), 13);
    EXPECT_EQ(hues.size(), 0);
    EXPECT_EQ(hue.slider()->gradient().stops().size(), 16);
    // The qualified call uses QSlider's own setValue(), which announces the change, and so stands
    // in for the user. 500 steps are half the circle.
    hue.slider()->QSlider::setValue(500);
    ASSERT_EQ(hues.size(), 1);
    EXPECT_DOUBLE_EQ(hues.last().at(0).toDouble(), 180);
    EXPECT_EQ(hue.size(), QSize(277, 39));

    SidebarFragmentLightSource light;
    QSignalSpy values(&light, &SidebarFragmentLightSource::valuesChanged);
    // The altitude is a fraction shown as a percentage. Boxes and disc are all updated silently.
    light.setValues(270, 0.5);
    EXPECT_DOUBLE_EQ(light.angleSpin()->value(), 270);
    EXPECT_DOUBLE_EQ(light.altitudeSpin()->value(), 50);
    EXPECT_NEAR(light.directional()->getDegrees(), 270, 0.5);
    EXPECT_EQ(values.size(), 0);
    // The edit sends the angle along with the new altitude and turns the disc to match. The
    // tolerances allow for the disc's own rounding.
    light.altitudeSpin()->userSetValue(80);
    ASSERT_EQ(values.size(), 1);
    EXPECT_NEAR(values.last().at(0).toDouble(), 270, 0.5);
    EXPECT_NEAR(values.last().at(1).toDouble(), 0.8, 0.01);
    EXPECT_NEAR(light.directional()->getAlt(), 0.8, 0.01);
    // Straight up is 360 for the disc and 0 in the 0..359 field, not 359.
    light.setValues(360, 0.5);
    EXPECT_DOUBLE_EQ(light.angleSpin()->value(), 0);
    // Negative angles wrap into the field's range: -90 + 360 = 270.
    light.setValues(-90, 0.5);
    EXPECT_DOUBLE_EQ(light.angleSpin()->value(), 270);
}

TEST(SidebarFragmentKeySources, ListsKeepTheFillAndOnlyChoicesEmit)
{
    SidebarFragmentKeySources f;
    QSignalSpy fill(&f, &SidebarFragmentKeySources::fillChanged);
    // Replacing the list must keep the chosen index and stay silent. The renamed entry shows that
    // the index is what is kept, not the text.
    f.setFillSources({"Black", "Cam 1", "Cam 2"});
    f.setFill(2);
    f.setFillSources({"Black", "Cam 1", "Cam 2 renamed", "Cam 3"});
    EXPECT_EQ(f.fillCombo()->currentIndex(), 2);
    EXPECT_EQ(f.fillCombo()->currentText(), "Cam 2 renamed");
    EXPECT_EQ(fill.size(), 0);
    // QComboBox emits activated for a user's choice but not when the program sets the index, so
    // forwarding this signal keeps setFill() and setFillSources() quiet.
    emit f.fillCombo()->activated(1);
    ASSERT_EQ(fill.size(), 1);
    EXPECT_EQ(fill.last().at(0).toInt(), 1);
    // Disabling the cut source greys its label too and leaves the fill side alone.
    f.setCutEnabled(false);
    EXPECT_FALSE(f.cutCombo()->isEnabled());
    EXPECT_FALSE(f.cutLabel()->isEnabled());
    EXPECT_TRUE(f.fillLabel()->isEnabled());
}
