// Palette value controls: spin box, drag labels and the direction disc (let go when hidden or
// disabled while held), colour slider (likewise), sprung slider, and which controls leave the mouse
// wheel to the palette column.
#include "ColourPalette.h"
#include "DirectionalWidget.h"
#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "SidebarTestSupport.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "SwitcherFrameRate.h"
#include "VynSwitcherCodes.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// Plays both sides of the value controls, the program calling setters and the operator typing,
// stepping, dragging or turning the wheel, and compares what is shown with what is reported.
// Program updates are expected to be silent and operator input to emit. Gestures go through shared
// press, moveHeld and release helpers or hand-made events, and their order matters: a press has to
// land on a control that is already shown. Several cases cut a gesture short by hiding, disabling
// or deleting, and check that the pressed state, the mouse grab and the override cursor end with
// it.
TEST(SidebarWidgetSpinBox, ModelValuesAreSilentAndTheOperatorsAreReported)
{
    SidebarWidgetSpinBox spin;
    spin.setRange(0, 100);
    spin.show();
    QSignalSpy changed(&spin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy finished(&spin, qOverload<double>(&SidebarWidgetSpinBox::editingFinished));
    QSignalSpy steps(&spin, &SidebarWidgetSpinBox::stepClicked);
    spin.setValue(12);
    EXPECT_EQ(spin.value(), 12);
    EXPECT_EQ(changed.size(), 0);
    // The reported counterpart of setValue(): the same kind of change, but it emits valueChanged
    // once.
    spin.userSetValue(13);
    EXPECT_EQ(changed.size(), 1);

    spin.stepBy(2);
    EXPECT_EQ(spin.value(), 15);
    ASSERT_EQ(steps.size(), 1);
    // The signal carries the number of steps, 2, and not the new value 15.
    EXPECT_EQ(steps.last().at(0).toInt(), 2);
    EXPECT_EQ(changed.size(), 2); // the step itself changed the value first

    // Typing is taken only on Return.
    spin.setFocus();
    // Selecting the text makes the typed 42 replace the 15 instead of being joined to it.
    spin.edit()->selectAll();
    QTest::keyClicks(&spin, "42");
    EXPECT_EQ(changed.size(), 2);
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_EQ(spin.value(), 42);
    // How often the end of editing is reported is left open here; what is fixed is that the last
    // report carries the committed 42.
    ASSERT_GE(finished.size(), 1);
    EXPECT_EQ(finished.last().at(0).toDouble(), 42);
    EXPECT_EQ(spin.height(), 25);
    // The box must use the sidebar's own line edit and not the one a QDoubleSpinBox creates by
    // default.
    EXPECT_NE(qobject_cast<SidebarWidgetLineEdit*>(spin.edit()), nullptr);
}

// An edit typed into a fragment's box, ended in each way: a commit reports the typed value once;
// a loss of focus or Return with nothing typed, or with a text that holds no number, reports
// nothing (the old value is not sent again); a key the box cannot hold is refused as it is typed
// ("12,34" in a box of one decimal is 12,3); a model update during the edit leaves the typed text
// to be committed.
TEST(SidebarWidgetSpinBox, ATypedEditReportsOnceWhenCommittedAndAReportLeavesItPending)
{
    // Commit means that the owner calls commitEdit() while the box still has the focus.
    enum End { Return, FocusOut, Commit };
    struct Row {
        const char* name;
        const char* typed; // null: nothing typed
        double report;     // a model update during the edit, < 0 for none
        End end;
        // In the fragment's units, while typing and display are in percent: 42 reports 0.42, and
        // ",5" is half a percent, 0.005. Entries past an end are clamped first, so 150 and 1e3
        // both report 1.0 and -5 reports 0.0. An empty list means no signal at all.
        QList<double> reported;
        const char* shown; // the box's text afterwards
    } const rows[] = {
        {"typed, Return", "42", -1, Return, {0.42}, "42.0%"},
        {"typed, focus out", "42", -1, FocusOut, {0.42}, "42.0%"},
        {"typed, committed by the owner", "42", -1, Commit, {0.42}, "42.0%"},
        {"the shown value typed again", "12", -1, Return, {0.12}, "12.0%"},
        {"nothing typed, Return", nullptr, -1, Return, {}, "12.0%"},
        {"nothing typed, focus out", nullptr, -1, FocusOut, {}, "12.0%"},
        {"nothing typed, committed by the owner", nullptr, -1, Commit, {}, "12.0%"},
        {"a report during the edit, Return", "42", 0.7, Return, {0.42}, "42.0%"},
        {"a report during the edit, focus out", "42", 0.7, FocusOut, {0.42}, "42.0%"},
        {"a report of nothing typed", nullptr, 0.7, FocusOut, {}, "70.0%"},
        {"a minus, Return", "-", -1, Return, {}, "12.0%"},
        {"a minus, focus out", "-", -1, FocusOut, {}, "12.0%"},
        {"a lone comma, Return", ",", -1, Return, {}, "12.0%"},
        {"a leading comma", ",5", -1, Return, {0.005}, "0.5%"},
        {"a fraction digit too many", "12,34", -1, Return, {0.123}, "12.3%"},
        {"a lone group of thousands", "4,000", -1, Return, {0.04}, "4.0%"},
        {"a second mark", "3,5,5", -1, Return, {0.035}, "3.5%"},
        {"past the top, Return", "150", -1, Return, {1.0}, "100.0%"},
        {"past the top, focus out", "150", -1, FocusOut, {1.0}, "100.0%"},
        {"under the bottom", "-5", -1, Return, {0.0}, "0.0%"},
        {"a power of ten", "1e3", -1, FocusOut, {1.0}, "100.0%"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget window;
        // Built anew for a row, so no pending edit or leftover value carries over to the next.
        auto* fragment = new SidebarFragmentLabelSliderSpinBox(QStringLiteral("Clip:"), &window);
        fragment->setSuffix(QStringLiteral("%"));
        // Somewhere for the focus to go; the focus-out rows need a second widget that accepts it.
        auto* other = new QLineEdit(&window);
        other->move(0, 50);
        window.show();
        // Keyboard focus takes effect only in the active window, so without this wait hasFocus()
        // below could be false and the focus-out rows would test nothing.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        fragment->setValue(0.12);
        QList<double> reported;
        QObject::connect(fragment, &SidebarFragmentLabelSliderSpinBox::valueChanged, [&](double v) { reported << v; });
        SidebarWidgetSpinBox* box = fragment->spinBox();
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(box->hasFocus());
        if (r.typed) {
            box->edit()->selectAll();
            QTest::keyClicks(box, r.typed);
        }
        // An edit is pending because keys were typed, not because the text differs: typing 12 over
        // a shown 12.0 counts as well.
        EXPECT_EQ(box->hasPendingEdit(), r.typed != nullptr);
        if (r.report >= 0) {
            fragment->setValue(r.report);
            // The slider counts in thousandths, so 0.7 puts it at 700. It follows the model at
            // once, while the box keeps the text being typed.
            EXPECT_EQ(fragment->slider()->value(), int(std::lround(r.report * 1000)));
            if (r.typed)
                EXPECT_EQ(box->cleanText(), QString::fromLatin1(r.typed));
            EXPECT_EQ(box->hasPendingEdit(), r.typed != nullptr);
        }
        // Neither the typing nor the model update may report; the first signal has to come from
        // the way the edit ends.
        EXPECT_TRUE(reported.isEmpty());
        if (r.end == Return)
            QTest::keyClick(box, Qt::Key_Return);
        else if (r.end == FocusOut)
            other->setFocus(Qt::MouseFocusReason);
        else
            box->commitEdit();
        EXPECT_EQ(reported.size(), r.reported.size());
        // Bounded by the shorter list, so that a wrong number of reports fails the check above
        // without reading past an end here.
        for (int i = 0; i < std::min(reported.size(), r.reported.size()); ++i)
            EXPECT_NEAR(reported[i], r.reported[i], 1e-9);
        EXPECT_EQ(box->text(), QString::fromLatin1(r.shown));
        EXPECT_FALSE(box->hasPendingEdit());
        // Nothing more once the edit is over.
        box->setFocus(Qt::MouseFocusReason);
        // This second loss of focus would report again if the first commit had left the edit
        // pending.
        other->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(reported.size(), r.reported.size());
    }
}

namespace {
// Delivers a wheel event and tells whether the control took it; one it leaves goes on to the
// palette column (the parents) when it comes from the window system.
bool wheelTaken(QWidget* w)
{
    const QPoint centre(w->width() / 2, w->height() / 2);
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent e(QPointF(centre), QPointF(w->mapToGlobal(centre)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}
} // namespace

TEST(SidebarWheel, FieldsAndButtonsLeaveTheWheelToTheColumnTheSprungSliderKeepsIt)
{
    struct Row {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        std::function<double(QWidget*)> value;
        // Kept apart from valueMoves because the two can differ: the sprung slider accepts the
        // event, so the column does not scroll under it, yet its value stays put.
        bool taken;
        bool valueMoves;
    };
    auto sliderValue = [](QWidget* w) { return double(static_cast<QSlider*>(w)->value()); };
    const Row rows[] = {
        {"spin box",
         [](QWidget* p) {
             auto* s = new SidebarWidgetSpinBox(p);
             s->setRange(0, 10);
             // Starts in the middle of the range, so a wheel step in either direction would be
             // visible. At an end, a step outwards would be clamped and go unnoticed.
             s->setValue(5);
             return s;
         },
         [](QWidget* w) { return static_cast<SidebarWidgetSpinBox*>(w)->value(); }, false, false},
        {"combo box",
         [](QWidget* p) {
             auto* c = new SidebarWidgetComboBox(p);
             c->setItems({"a", "b", "c"});
             c->setCurrentIndex(1);
             return c;
         },
         [](QWidget* w) { return double(static_cast<QComboBox*>(w)->currentIndex()); }, false, false},
        {"pixmap button", [](QWidget* p) { return new SidebarWidgetPixmapButton(p, false); },
         [](QWidget*) { return 0.0; }, false, false},
        {"colour button", [](QWidget* p) { return new SidebarWidgetColourButton(p, false); },
         [](QWidget*) { return 0.0; }, false, false},
        {"rate edit", [](QWidget* p) { return new SidebarRateEdit(p); }, [](QWidget*) { return 0.0; }, false, false},
        {"sprung slider",
         [](QWidget* p) {
             auto* s = new SidebarWidgetSprungSlider(p);
             s->setRange(-100, 100);
             return s;
         },
         sliderValue, true, false},
    };
    for (const Row& r : rows) {
        QWidget column;
        column.resize(300, 100);
        QWidget* w = r.make(&column);
        w->resize(qMax(w->width(), 100), 25);
        column.show();
        const double before = r.value(w);
        EXPECT_EQ(wheelTaken(w), r.taken) << r.name;
        EXPECT_EQ(r.value(w) != before, r.valueMoves) << r.name;
    }
}

TEST(SidebarWidgetSpinBoxLabel, DragStepsClampsAndWraps)
{
    struct Row {
        const char* name;
        double min, max, step, start;
        bool wrapping;
        int dx;
        double expected;
    };
    // Ten pixels make one step, so 50 pixels take 20 to 25. With wrapping over 360, 200 pixels
    // take 350 to 370 and so to 10, and 36100 pixels are 3610 steps, ten full turns and 10 more.
    // Wrapping needs a span of at least one step: 0..0.5 with a step of 1 clamps to 0.5 instead.
    const Row rows[] = {
        {"ten pixels a step", 0, 100, 1, 20, false, 50, 25},
        {"fine steps", 0, 1, 0.01, 0.5, false, -20, 0.48},
        {"beyond the top", 0, 100, 1, 20, false, 2000, 100},
        {"beyond the bottom", 0, 100, 1, 20, false, -2000, 0},
        {"wrap up", 0, 360, 1, 350, true, 200, 10},
        {"wrap down", 0, 360, 1, 10, true, -200, 350},
        {"many turns", 0, 360, 1, 0, true, 36000 + 100, 10},
        {"span narrower than a step clamps", 0, 0.5, 1, 0.2, true, 100, 0.5},
        {"empty span clamps", 5, 5, 1, 5, true, 100, 5},
    };
    for (const Row& r : rows) {
        QWidget panel;
        auto* spin = new SidebarWidgetSpinBox(&panel);
        // Decimals come first because QDoubleSpinBox rounds its range and value to them; the 0.01
        // steps need two.
        spin->setDecimals(2);
        spin->setRange(r.min, r.max);
        spin->setSingleStep(r.step);
        spin->setWrapping(r.wrapping);
        spin->setValue(r.start);
        auto* label = new SidebarWidgetSpinBoxLabel(LabelText, &panel);
        // The label is given nothing but the box, so range, step and wrapping for the drag have to
        // come from there.
        label->setDragTarget(spin);
        panel.show();
        QSignalSpy changed(spin, qOverload<double>(&QDoubleSpinBox::valueChanged));
        press(label, QPoint(5, 5));
        moveHeld(label, QPoint(5 + r.dx, 9)); // vertical movement is ignored
        release(label, QPoint(5 + r.dx, 9));
        EXPECT_NEAR(spin->value(), r.expected, 1e-9) << r.name;
        // A signal is expected exactly when the value moves. The empty span starts and ends at 5,
        // so its drag must send nothing.
        EXPECT_EQ(changed.isEmpty(), r.start == r.expected) << r.name;
    }
}

TEST(SidebarWidgetDragLabel, GrabAndCursorLastOnlyForTheDrag)
{
    QWidget panel;
    auto* spin = new SidebarWidgetSpinBox(&panel);
    spin->setRange(0, 100);
    auto* label = new SidebarWidgetSpinBoxLabel(LabelText, &panel);
    label->setDragTarget(spin);
    panel.show();
    // Remembered so that the end of the drag can be shown to restore this colour and not merely to
    // drop the orange.
    const QColor before = label->palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(label->cursor().shape(), Qt::SizeHorCursor);

    press(label, QPoint(2, 2), Qt::RightButton); // other buttons do nothing
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    press(label, QPoint(2, 2));
    // An override cursor applies to the whole application, so the drag shape holds after the
    // pointer leaves the label. For the same reason it must be taken off again, or it would stay
    // on over other widgets.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    EXPECT_EQ(QWidget::mouseGrabber(), label);
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kDawnOrange);
    release(label, QPoint(2, 2));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), before);

    // The target goes mid-drag: nothing changes and nothing breaks.
    press(label, QPoint(2, 2));
    // The label outlives its target here, so it has to notice the deletion; the move that follows
    // would otherwise write to a destroyed box.
    delete spin;
    moveHeld(label, QPoint(80, 2));
    // The label goes mid-drag: the grab and the cursor go with it.
    delete label;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A drag label, the direction disc or the sprung slider held while it is hidden, disabled or its
// palette goes (the page stack is hidden when the switcher goes): the drag ends there (the sprung
// slider springs back as at a release), the rest of the gesture and its release change nothing,
// and the grab and the cursor go.
TEST(SidebarWidgetDragLabel, AHeldDragHiddenDisabledOrWithItsPaletteGoneChangesNothingMore)
{
    struct Control {
        const char* name;
        // Builds the control in the palette; `sent` counts what it changes.
        std::function<QWidget*(QWidget* palette, int* sent)> make;
        std::function<bool(QWidget*)> dragging;
        // Where the drag starts and how far one move goes. The step must be large enough for the
        // first move to change something, as the loop insists on that.
        QPoint press, step;
    };
    const Control controls[] = {
        {"spin box label",
         [](QWidget* palette, int* sent) -> QWidget* {
             auto* spin = new SidebarWidgetSpinBox(palette);
             spin->setRange(0, 1000);
             // Starting at 500 leaves room: four moves of 30 pixels are twelve steps at most, so a
             // clamp at an end cannot hide a change. The rate label below has the same margin, 100
             // frames plus four times 7 being well under 250.
             spin->setValue(500);
             QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), [sent] { ++*sent; });
             auto* label = new SidebarWidgetSpinBoxLabel(LabelText, palette);
             label->setDragTarget(spin);
             return label;
         },
         [](QWidget* w) { return static_cast<SidebarWidgetDragLabel*>(w)->isDragging(); }, QPoint(5, 5), QPoint(30, 0)},
        {"rate label",
         [](QWidget* palette, int* sent) -> QWidget* {
             auto* edit = new SidebarRateEdit(palette);
             edit->setFrames(100);
             QObject::connect(edit, &SidebarRateEdit::framesChanged, [sent] { ++*sent; });
             auto* label = new SidebarWidgetRateEditLabel(LabelText, palette);
             label->setTarget(edit);
             return label;
         },
         [](QWidget* w) { return static_cast<SidebarWidgetDragLabel*>(w)->isDragging(); }, QPoint(1, 1), QPoint(7, 0)},
        {"direction disc",
         [](QWidget* palette, int* sent) -> QWidget* {
             auto* disc = new DirectionalWidget(palette);
             QObject::connect(disc, &DirectionalWidget::valueChanged, [sent] { ++*sent; });
             return disc;
         },
         [](QWidget* w) { return static_cast<DirectionalWidget*>(w)->isDragging(); }, QPoint(30, 30), QPoint(4, 3)},
        {"sprung slider",
         [](QWidget* palette, int* sent) -> QWidget* {
             auto* slider = new SidebarWidgetSprungSlider(palette);
             // At this size (100, 12) lies on the handle resting at the centre. That matters
             // because a press beside the handle starts no drag.
             slider->resize(200, 25);
             slider->setRange(-100, 100);
             // Counts sliderMoved and not valueChanged, since the spring goes on changing the
             // value by itself after the hold has ended.
             QObject::connect(slider, &QSlider::sliderMoved, [sent] { ++*sent; });
             return slider;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->isSliderDown(); }, QPoint(100, 12), QPoint(15, 0)},
    };
    const struct {
        const char* what;
        // The control is restored before the gesture goes on. A disabled widget drops mouse events
        // anyway, so without this the later moves would prove nothing about the drag.
        std::function<void(QWidget* palette, QWidget* control)> end, restore;
    } ends[] = {
        {"hidden", [](QWidget*, QWidget* c) { c->hide(); }, [](QWidget*, QWidget* c) { c->show(); }},
        {"disabled", [](QWidget*, QWidget* c) { c->setEnabled(false); }, [](QWidget*, QWidget* c) { c->setEnabled(true); }},
        {"palette gone", [](QWidget* p, QWidget*) { p->hide(); }, [](QWidget* p, QWidget*) { p->show(); }},
    };
    for (const Control& c : controls) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(c.name) + ", " + e.what);
            QWidget palette;
            int sent = 0;
            QWidget* w = c.make(&palette, &sent);
            w->move(0, 40);
            palette.resize(200, 200);
            palette.show();
            // The position adds up over the moves, so a later move goes to a new place and would
            // change the value if the drag were still alive.
            QPoint at = c.press;
            press(w, at);
            at += c.step;
            moveHeld(w, at);
            // Fatal, as is the next check: if no drag had started or nothing had been sent, the
            // comparisons below would hold without testing anything.
            ASSERT_TRUE(c.dragging(w));
            ASSERT_GE(sent, 1) << "the drag changed nothing";
            const int before = sent;
            e.end(&palette, w);
            EXPECT_FALSE(c.dragging(w));
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
            e.restore(&palette, w);
            // The operator has not let go yet: three more moves and then the release arrive after
            // the control has given up the drag.
            for (int i = 0; i < 3; ++i) {
                at += c.step;
                moveHeld(w, at);
            }
            release(w, at);
            EXPECT_EQ(sent, before) << "changed after the hold ended";
            // The override cursor stack belongs to the application, so a case that failed to clear
            // it would make the following ones fail too.
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
    }
}

TEST(SidebarWidgetRateEditLabel, OneFramePerPixelWithinZeroTo250)
{
    struct Row {
        int start, dx, expected;
    };
    // A pixel is a frame: 100 + 300 is held to 250, 100 - 150 to 0, and 100 + 25 gives 125
    // unclamped.
    const Row rows[] = {{100, 300, 250}, {100, -150, 0}, {100, 25, 125}};
    for (const Row& r : rows) {
        QWidget panel;
        auto* edit = new SidebarRateEdit(&panel);
        edit->setFrames(r.start);
        auto* label = new SidebarWidgetRateEditLabel(LabelText, &panel);
        label->setTarget(edit);
        panel.show();
        QSignalSpy frames(edit, &SidebarRateEdit::framesChanged);
        press(label, QPoint(1, 1));
        moveHeld(label, QPoint(1 + r.dx, 1));
        release(label, QPoint(1 + r.dx, 1));
        // One move makes one report; the press and the release add none.
        ASSERT_EQ(frames.size(), 1) << r.start << " " << r.dx;
        EXPECT_EQ(frames.last().at(0).toInt(), r.expected);
        EXPECT_EQ(edit->frames(), r.start); // shown only once the owner sets it
    }
}

// A rate typed without a digit is no rate: Return sends nothing (never 0 frames) and the field
// shows the rate again.
TEST(SidebarRateEdit, ATextWithoutADigitSendsNothing)
{
    SwitcherFrameRate rate;
    rate.switcherVideoModeChanged(VynFourCC("10i0"));
    // The source is set on the class and not on one field, and it has to be in place before the
    // field turns frames into text.
    SidebarRateEdit::setFrameRateSource(&rate);
    SidebarRateEdit edit;
    // In this mode 30 frames read 1:05, one second of 25 frames and five more; the checks below
    // look for that text.
    edit.setFrames(30);
    edit.show();
    QSignalSpy frames(&edit, &SidebarRateEdit::framesChanged);
    const auto type = [&](const char* keys) {
        edit.setFocus();
        edit.selectAll();
        // Emptying the field first makes the "" case a Return on an empty text and keeps the old
        // rate out of the others.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, QString::fromLatin1(keys));
        QTest::keyClick(&edit, Qt::Key_Return);
    };
    for (const char* none : {"", ":", "."}) {
        type(none);
        EXPECT_EQ(frames.size(), 0) << '"' << none << '"';
        EXPECT_EQ(edit.text(), QStringLiteral("1:05")) << '"' << none << '"';
    }
    // Nothing before the colon counts as zero seconds, so this is 10 frames.
    type(":10");
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.last().at(0).toInt(), 10);
    // Every key of a number past the range is kept, and the rate is clamped to 0..250 frames: never
    // 5 for "-5" or 1 second for "1000" through a dropped keystroke.
    for (const auto& c : {std::make_pair("-5", 0), std::make_pair("1000", 250), std::make_pair("-1:05", 0)}) {
        type(c.first);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_EQ(frames.last().at(0).toInt(), c.second) << c.first;
    }
    // One report from ":10" and one from each of the three clamped entries; the texts without a
    // digit added none.
    EXPECT_EQ(frames.size(), 4);
    // The shared source points at the local rate object, so it is cleared before that object is
    // destroyed.
    SidebarRateEdit::setFrameRateSource(nullptr);
}

TEST(SidebarWidgetColourSlider, ModelUpdatesWaitForTheReleaseWhichSendsOneValue)
{
    SidebarWidgetColourSlider slider;
    slider.setRange(0, 1000);
    slider.resize(183, 13);
    slider.show();
    QSignalSpy changed(&slider, &QSlider::valueChanged);
    slider.setValue(100);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(changed.size(), 0);

    // Holding the slider down and setting its position stands in for a mouse drag. With tracking
    // on, QSlider lets the value follow and emits as it goes.
    slider.setSliderDown(true);
    slider.setSliderPosition(600); // the operator drags
    const int during = changed.size();
    EXPECT_GE(during, 1);
    // While the handle is held, the operator's position wins: the 200 must neither move the handle
    // nor be reported.
    slider.setValue(200); // a model echo mid-drag
    EXPECT_EQ(slider.value(), 600);
    slider.setSliderDown(false);
    // The release sends the final position once more, although it was sent during the drag, so the
    // last value the owner hears is 600.
    ASSERT_EQ(changed.size(), during + 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 600);

    // The handle spans the width less the handle; no maximum leaves it at the start.
    const int half = SwitcherPixmap(":/Sidebar_ColorsliderDefault.png").logicalWidth() / 2;
    slider.setValue(1000);
    // At the maximum the handle's left edge is the width less the handle. It is written as 2 *
    // half because halving an odd width in integers loses a pixel.
    EXPECT_EQ(slider.handleX(), 183 - 2 * half);
    slider.setRange(0, 0);
    EXPECT_EQ(slider.handleX(), 0);
    // QAbstractSlider raises a maximum that lies below the minimum to the minimum, so this is the
    // range 0..0 again.
    slider.setRange(0, -5);
    EXPECT_EQ(slider.handleX(), 0);
    slider.repaint(); // no division by zero while painting either

    slider.setColours({});
    // QGradient itself hands out two default stops, at 0 and 1, when it has none, so an empty list
    // still leaves something to paint.
    EXPECT_EQ(slider.gradient().stops().size(), 2);
    slider.setColours({Qt::red, Qt::green, Qt::blue});
    ASSERT_EQ(slider.gradient().stops().size(), 3);
    // Colours are spread evenly from 0 to 1, so the second of three is at 1 / 2. A single colour
    // has no interval to divide by and must sit at 0.
    EXPECT_DOUBLE_EQ(slider.gradient().stops().at(1).first, 0.5);
    slider.setColours({Qt::red});
    EXPECT_DOUBLE_EQ(slider.gradient().stops().at(0).first, 0.0);
}

// A slider held while it is hidden (its palette or page goes) or disabled (the switcher goes) is
// let go as a click: it sends nothing then (what it sent stands), the rest of the drag moves
// nothing and its release sends nothing.
TEST(SidebarWidgetColourSlider, AHeldHandleHiddenOrDisabledSendsNothingMore)
{
    const struct {
        const char* what;
        std::function<void(QSlider*)> end, restore;
    } ends[] = {{"hidden", [](QSlider* s) { s->hide(); }, [](QSlider* s) { s->show(); }},
                {"disabled", [](QSlider* s) { s->setEnabled(false); }, [](QSlider* s) { s->setEnabled(true); }}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        SidebarWidgetColourSlider slider;
        slider.setRange(0, 1000);
        slider.resize(183, 13);
        slider.show();
        slider.setValue(500);
        QSignalSpy sent(&slider, &QSlider::valueChanged);
        const int half = SwitcherPixmap(":/Sidebar_ColorsliderDefault.png").logicalWidth() / 2;
        // The left edge of the handle plus half its width, at mid-height, puts the press on the
        // handle itself.
        const QPoint grip(slider.handleX() + half, slider.height() / 2);
        auto moveTo = [&](int by) {
            const QPoint at = grip + QPoint(by, 0);
            // A held move: no button changed, hence NoButton, but the left one is listed as down,
            // which a slider looks at when it decides whether to follow.
            QMouseEvent move(QEvent::MouseMove, at, slider.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&slider, &move);
        };
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, grip);
        ASSERT_TRUE(slider.isSliderDown());
        moveTo(20);
        ASSERT_GE(sent.size(), 1);
        const int left = slider.value();
        const int before = sent.size();
        e.end(&slider);
        EXPECT_FALSE(slider.isSliderDown());
        e.restore(&slider);
        // Farther out than the first move at 20, so a handle that was still held would land on a
        // different value.
        moveTo(60);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
        EXPECT_EQ(sent.size(), before) << "sent after the hold ended";
        // The value stays where the first move left it: ending the hold does not take back what
        // was already sent.
        EXPECT_EQ(slider.value(), left);
    }
}

namespace {
QRect sprungHandle(SidebarWidgetSprungSlider& s)
{
    // The option is filled in by hand because QSlider::initStyleOption() is protected. The range,
    // position and orientation must match the slider, or the rectangle would be somewhere other
    // than the painted handle.
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.subControls = QStyle::SC_SliderHandle;
    return s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s);
}
} // namespace

TEST(SidebarWidgetSprungSlider, ReturnsToTheCentreInTimeForTheReleasePoint)
{
    struct Row {
        int releasedAt;
        int duration;
    };
    // The return takes 3 ms per unit of distance: 300 from either end, 75 from -25, and 0 when
    // released at the centre.
    const Row rows[] = {{100, 300}, {-100, 300}, {50, 150}, {-25, 75}, {0, 0}};
    for (const Row& r : rows) {
        SidebarWidgetSprungSlider slider;
        slider.resize(200, 25);
        slider.setRange(-100, 100);
        EXPECT_EQ(slider.value(), 0); // -100 + 201 / 2
        slider.show();
        const QRect handle = sprungHandle(slider);
        press(&slider, handle.center());
        ASSERT_TRUE(slider.isSliderDown());
        // Setting the position directly gives the exact release value, with no conversion from
        // pixels to units.
        slider.setSliderPosition(r.releasedAt);
        release(&slider, handle.center());
        EXPECT_FALSE(slider.isSliderDown());
        QPropertyAnimation* a = slider.springAnimation();
        EXPECT_EQ(a->duration(), r.duration) << r.releasedAt;
        EXPECT_EQ(a->endValue().toInt(), 0);
        EXPECT_EQ(a->easingCurve().type(), QEasingCurve::OutQuad);
        // Jumping to the end of the animation avoids waiting for it in real time.
        a->setCurrentTime(a->duration()); // run the spring to its end
        EXPECT_EQ(slider.value(), 0) << r.releasedAt;
    }
}

TEST(SidebarWidgetSprungSlider, OnlyTheHandleDragsAndIndentsSnapTowardsZero)
{
    SidebarWidgetSprungSlider slider;
    slider.resize(200, 25);
    slider.setRange(-100, 100);
    slider.show();
    QSignalSpy moved(&slider, &QSlider::valueChanged);
    const QRect handle = sprungHandle(slider);
    // A press on the groove beside the handle does nothing.
    const QPoint groove(handle.right() + 30, handle.center().y());
    press(&slider, groove);
    moveHeld(&slider, groove + QPoint(40, 0));
    release(&slider, groove + QPoint(40, 0));
    EXPECT_FALSE(slider.isSliderDown());
    EXPECT_EQ(moved.size(), 0);
    EXPECT_EQ(slider.value(), 0);

    press(&slider, handle.center());
    // A thousand pixels is far more than the 200 wide slider, so the value has to stop at the end
    // of the range.
    moveHeld(&slider, handle.center() + QPoint(1000, 0));
    EXPECT_EQ(slider.value(), 100);
    moveHeld(&slider, handle.center() - QPoint(1000, 0));
    EXPECT_EQ(slider.value(), -100);
    release(&slider, handle.center());

    // A value goes to the nearest indent on its own side that lies towards zero: 60 becomes 50,
    // and 5, short of the first indent, becomes 0. With no negative indents, -30 drops to 0 as
    // well.
    slider.setSnapIndents({10, 50, 100});
    struct Row {
        int raw, expected;
    };
    for (const Row& r : {Row{60, 50}, Row{5, 0}, Row{-30, 0}, Row{100, 100}, Row{50, 50}})
        EXPECT_EQ(slider.snapped(r.raw), r.expected) << r.raw;
    // Indents on both sides work separately: -30 goes to -10 and -60 to -50, while 15 is short of
    // 20 and goes to 0.
    slider.setSnapIndents({-50, -10, 20});
    for (const Row& r : {Row{-30, -10}, Row{-60, -50}, Row{-5, 0}, Row{25, 20}, Row{15, 0}})
        EXPECT_EQ(slider.snapped(r.raw), r.expected) << r.raw;
    // Without indents a value passes through unchanged.
    slider.setSnapIndents({});
    EXPECT_EQ(slider.snapped(37), 37);

    // Ticks and zero ranges paint without trouble.
    slider.setCustomTicks({-100, 0, 100});
    slider.repaint();
    // A range of one value has no width to scale by. The centre rule still holds, as 5 + 1 / 2 is
    // 5 in integers.
    slider.setRange(5, 5);
    slider.repaint();
    EXPECT_EQ(slider.value(), 5);
}
