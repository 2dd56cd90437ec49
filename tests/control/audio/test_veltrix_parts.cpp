// The Veltrix bar meter, make-up track, dialog base, input settings dialog, input gain control and
// the headphone section's layout and conversions.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "SidebarControls.h"
#include "VeltrixAudioDialog.h"
#include "VeltrixAudioHeadphoneOutput.h"
#include "VeltrixAudioInputDialog.h"
#include "VeltrixAudioMakeUpTrack.h"
#include "VeltrixAudioMeter.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QPaintEvent>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Used with both signs, next to NaN, to check that values without a finite size land on an end of
// a range instead of reaching the geometry.
const double kInf = std::numeric_limits<double>::infinity();
// The two colours are far apart, so the colour tolerance of 2 in litRows cannot take one bar image
// for the other.
const QColor kOn(200, 0, 0);
const QColor kOff(0, 0, 200);

// A meter whose bar images are plain colours; counts its paints.
class TestMeter : public VeltrixAudioMeter {
public:
    using VeltrixAudioMeter::VeltrixAudioMeter;
    int paints = 0;
    int backgrounds = 0;

protected:
    // One colour for all levels, so a lit row can be recognised without knowing the real colour
    // scale.
    QColor valueToBarColour(double) override { return kOn; }
    void updateMeterBG() override
    {
        ++backgrounds;
        const QSize s(barWidth(), barHeight());
        // The size is compared in logical pixels, so the images are rebuilt when the bar changes
        // size and kept on other calls.
        if (m_onPixmap.logicalSize() == s)
            return;
        const int r = testRatio();
        // The images are made in device pixels and then given the ratio: a 12 x 100 bar at ratio 2
        // gets a 24 x 200 image that still draws as 12 x 100. Without the ratio it would draw at
        // twice the size.
        QPixmap on(s * r), off(s * r);
        on.setDevicePixelRatio(r);
        off.setDevicePixelRatio(r);
        on.fill(kOn);
        off.fill(kOff);
        m_onPixmap = on;
        m_offPixmap = off;
    }
    void paintEvent(QPaintEvent* e) override
    {
        // Counted before the base class paints; the call still goes on, so the grabs in litRows
        // see the real drawing.
        ++paints;
        VeltrixAudioMeter::paintEvent(e);
    }
};

TEST(VeltrixMeter, MarkTablesAndWidths)
{
    const auto& marks = VeltrixAudioMeter::kLevelMarkInfo();
    // An ASSERT, because the loop below indexes eight entries and must not run on a shorter table.
    ASSERT_EQ(marks.size(), 8);
    const char* texts[] = {"0 -", "-5 -", "-10 -", "-15 -", "-20 -", "-30 -", "-40 -", "-50 -"};
    const int levels[] = {0, -5, -10, -15, -20, -30, -40, -50};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(marks[i].level, levels[i]);
        EXPECT_EQ(marks[i].text, QString::fromLatin1(texts[i]));
    }
    // The widths depend on the installed font, so the expected values are measured with the font
    // the labels should use, not written as numbers.
    const QFontMetrics fm(SwitcherFont(13, 1, false));
    TestMeter labels(nullptr, false, 12, VeltrixAudioMeter::TickLabels, QString());
    TestMeter dashes(nullptr, true, 12, VeltrixAudioMeter::TickMarks, QString());
    TestMeter plain(nullptr, false, 5, VeltrixAudioMeter::NoTicks, QString());
    // Bar width plus tick text plus a fixed gap: 8 for labels, 12 for dashes. Without ticks 2
    // pixels are added, so a bar of 5 gives 7.
    EXPECT_EQ(labels.width(), 12 + fm.horizontalAdvance(QStringLiteral("-50 -")) + 8);
    EXPECT_EQ(dashes.width(), 12 + fm.horizontalAdvance(QStringLiteral("-")) + 12);
    EXPECT_EQ(plain.width(), 7);
    plain.resize(plain.width(), 200);
    plain.show();
    EXPECT_TRUE(plain.tickLayout().isEmpty());
}

TEST(VeltrixMeter, TickLayoutFollowsTheHeight)
{
    // Where each mark sits as a fraction of the scale, with 0 dB at the top. It is a table because
    // the spacing is uneven: 5 dB takes 0.125 near the top, while the 10 dB from -40 to -50 take
    // 0.075.
    const double ys[] = {1.0, 0.875, 0.75, 0.625, 0.5, 0.3, 0.15, 0.075};
    for (int H : {150, 201, 360}) {
        TestMeter m(nullptr, false, 12, VeltrixAudioMeter::TickLabels, QStringLiteral("L"));
        m.resize(m.width(), H);
        m.show();
        const int fh = QFontMetrics(m.meterFont()).height();
        // The scale is the height less one and a half text lines, which leaves room for the lowest
        // label. With a text height of 16 and H = 150, S is 126; the -20 label then starts at 63
        // and the -50 label at trunc(126 - 9.45) = 116, ending at row 131.
        const int S = int(std::trunc(H - 1.5 * fh));
        ASSERT_EQ(m.tickLayout().size(), 8);
        for (int i = 0; i < 8; ++i) {
            const int top = int(std::trunc(S - ys[i] * S));
            EXPECT_EQ(m.tickLayout()[i].index, i);
            // A QRect built from two points includes both corners, hence the -1 on the right and
            // bottom edges.
            EXPECT_EQ(m.tickLayout()[i].rect, QRect(QPoint(0, top), QPoint(m.labelWidth() - 1, top + fh - 1)))
                << H << " " << i;
        }
        // The layout follows this switch without a resize. The entries that remain keep their
        // index into the mark table, so 0, 2, 4, 5, 7 stand for 0, -10, -20, -30 and -50 dB.
        m.setDisplayAllTicks(false);
        QVector<int> shown;
        for (const auto& d : m.tickLayout())
            shown.push_back(d.index);
        EXPECT_EQ(shown, (QVector<int>{0, 2, 4, 5, 7}));
    }
}

TEST(VeltrixMeter, BarHeightsAndRepaintsOnlyForChangedBars)
{
    TestMeter m(nullptr, false, 12, VeltrixAudioMeter::NoTicks, QString());
    m.resize(m.width(), 200);
    // From -60 dB down, and for NaN, the bar is empty; from 0 dB up it is full. In between it
    // follows the tick scale, so -20 dB fills half, the same 0.5 as in the tick table.
    const struct {
        double level, height;
    } heights[] = {{-80, 0}, {-60, 0}, {std::nan(""), 0}, {-kInf, 0}, {0, 100}, {6, 100}, {kInf, 100}, {-20, 50}};
    for (const auto& h : heights)
        EXPECT_DOUBLE_EQ(m.valueToBarHeight(h.level, 100), h.height) << h.level;
    // The heights are compared, not the levels: -80 and -60 both give an empty bar and so count as
    // equal.
    EXPECT_FALSE(m.isBarHeightDifferent(-20, -20, 200));
    EXPECT_FALSE(m.isBarHeightDifferent(-80, -60, 200));
    EXPECT_TRUE(m.isBarHeightDifferent(-20, -20.001, 200)); // less than a pixel still counts

    // The meter is switched on, shown and its pending events handled before the steps start, so a
    // paint caused by the showing is not counted as a reaction to a level.
    m.setOn(true);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QCoreApplication::processEvents();
    // The order matters, since each step is judged against the level set before it. -70 empties
    // the bar, so -61 and NaN change nothing; 0 fills it, so 3 and infinity change nothing.
    const struct {
        double level;
        bool repaint;
    } steps[] = {{-20, true}, {-20, false}, {-19.999, true}, {-19.999, false}, {-70, true},
                 {-61, false}, {std::nan(""), false}, {0, true}, {3, false}, {kInf, false}};
    for (const auto& s : steps) {
        // A repaint request is delivered through the event loop, so the count is read again only
        // after the events have run. Several paints for one step still count as a repaint.
        const int before = m.paints;
        m.setLevel(s.level);
        QCoreApplication::processEvents();
        EXPECT_EQ(m.paints > before, s.repaint) << s.level;
    }
}

// Which rows of the bar show the bar image, read down the bar's middle column.
std::vector<bool> litRows(TestMeter& m, const QColor& image)
{
    const audiotest::Grab g(&m);
    std::vector<bool> rows;
    const int x = m.barLeft() + m.barWidth() / 2;
    for (int y = m.barTop(); y < m.barTop() + m.barHeight(); ++y) {
        const QColor c = g.at(x, y);
        // A row must show either the wanted image or the cover colour. A blend or the other image
        // fails here instead of passing as an unlit row.
        EXPECT_TRUE(audiotest::near(c, image, 2) || audiotest::near(c, ColourPalette::kBlack3, 2)) << y << " " << c;
        rows.push_back(audiotest::near(c, image, 2));
    }
    return rows;
}

TEST(VeltrixMeter, LightsTheRightRowsFromTheBottomOrTheTop)
{
    for (bool fromTop : {false, true}) {
        // An empty bar, two partly filled ones and a full bar, each run in both directions.
        for (double level : {-60.0, -20.0, -30.0, 0.0}) {
            TestMeter m(nullptr, fromTop, 12, VeltrixAudioMeter::TickMarks, QStringLiteral("R"));
            m.resize(m.width(), 180);
            m.setOn(true);
            m.setLevel(level);
            m.show();
            const int M = m.barHeight();
            // The 0.01 guards the truncation against floating point error: a height that comes out
            // as 53.9999 must count as 54 rows, not 53.
            const int L = int(std::trunc(m.valueToBarHeight(level, M) + 0.01));
            const std::vector<bool> rows = litRows(m, kOn);
            ASSERT_EQ(int(rows.size()), M);
            for (int r = 0; r < M; ++r) {
                // Bottom-up: the lowest L rows are lit. Top-down: the cover takes the lowest L rows.
                const bool lit = fromTop ? r < M - L : r >= M - L;
                ASSERT_EQ(rows[r], lit) << (fromTop ? "top" : "bottom") << " level " << level << " row " << r;
            }
            // Off: the same rows show the off image.
            m.setOn(false);
            const std::vector<bool> off = litRows(m, kOff);
            EXPECT_EQ(off, rows);
        }
    }
}

// ---- make-up track -------------------------------------------------------------------------------------

TEST(VeltrixMakeUpTrack, TickLayoutAndValues)
{
    // A count below 2 falls back to the two ends of the range. The step is rounded to a whole
    // number before the values are built, so 0 to 5 with three ticks uses a step of 3 and its last
    // tick is 6, above the maximum.
    const struct {
        double min, max;
        int count, height;
        QVector<double> values;
    } cases[] = {{-20, 20, 5, 304, {-20, -10, 0, 10, 20}},
                 {0, 20, 5, 250, {0, 5, 10, 15, 20}},
                 {-20, 20, 0, 304, {-20, 20}},
                 {-20, 20, -3, 304, {-20, 20}},
                 {-20, 20, 1, 304, {-20, 20}},
                 {0, 5, 3, 200, {0, 3, 6}}}; // the step 2.5 rounds half upwards
    for (const auto& c : cases) {
        VeltrixAudioMakeUpTrack t(nullptr, c.min, c.max, c.count, ColourPalette::kAquamarine);
        t.resize(25, c.height);
        t.show();
        EXPECT_EQ(t.width(), 25);
        EXPECT_EQ(t.tickValues(), c.values) << c.count;
        EXPECT_EQ(t.fader().tickMarkValues(), c.values);
        const int fh = QFontMetrics(t.trackFont()).height();
        const int d = QFontMetrics(t.trackFont()).horizontalAdvance(QStringLiteral("-"));
        // Taken from the track and not from the case, because a count of 1 is raised to two ticks
        // and c.count - 1 would divide by zero below.
        const int n = t.tickCount();
        // Whole-pixel spacing, with the remainder dropped: at height 304 with 5 ticks, 262 / 4
        // gives 65, and the 2 pixels left over stay at the top.
        const int s = (c.height - 42) / (n - 1);
        for (int i = 0; i < n; ++i) {
            // Tick 0 is the lowest. The text boxes are centred on height - 23 - i * s, which for
            // height 304 puts the ticks at 281, 216, 151, 86 and 21.
            const int top = c.height - 23 - fh / 2 - i * s;
            EXPECT_EQ(t.leftDashRects()[i], QRect(QPoint(0, top), QPoint(d - 1, top + fh - 1)));
            EXPECT_EQ(t.rightDashRects()[i], QRect(QPoint(25 - d, top), QPoint(24, top + fh - 1)));
        }
        EXPECT_EQ(t.fader().slider()->geometry(), QRect(0, 0, 25, c.height));
        EXPECT_EQ(t.fader().slider()->objectName(), QStringLiteral("VeltrixVUFader"));
    }
    VeltrixAudioMakeUpTrack t(nullptr, -20, 20, 5, ColourPalette::kAquamarine);
    t.resize(25, 304);
    t.show();
    // The same layout as plain numbers, so that a mistake shared by the formula above and the
    // track would still show: 304 - 23 = 281, and a spacing of 65.
    EXPECT_EQ(t.leftDashRects()[0].top(), 281 - QFontMetrics(t.trackFont()).height() / 2);
    EXPECT_EQ(t.leftDashRects()[0].top() - t.leftDashRects()[1].top(), 65);
}

// Watches a widget from outside, without subclassing it. The filter returns false, so the paint
// event still reaches the widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(VeltrixMakeUpTrack, GainBarRepaintsAndHeldHandle)
{
    VeltrixAudioMakeUpTrack t(nullptr, -20, 20, 5, ColourPalette::kAquamarine);
    t.resize(25, 304);
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    PaintCounter counter;
    t.installEventFilter(&counter);
    QCoreApplication::processEvents();
    QSignalSpy sent(&t, &VeltrixAudioMakeUpTrack::makeUpGainChanged);

    // Runs the change, lets the event loop deliver the paints it asked for, and returns how many
    // came. A result of 0 means that the setter found nothing new to draw.
    auto paintsAfter = [&](const std::function<void()>& f) {
        const int before = counter.paints;
        f();
        QCoreApplication::processEvents();
        return counter.paints - before;
    };
    EXPECT_GT(paintsAfter([&] { t.setMakeUpGain(10); }), 0);
    // The bar grows upwards from the middle tick at 281 - 2 * 65 = 151. Both corners are included,
    // so +10 dB covers rows 87 to 151, which is 65 rows, in the three middle columns of the 25.
    EXPECT_EQ(t.gainBarRect(), QRect(QPoint(12, 87), QPoint(14, 151)));
    EXPECT_EQ(paintsAfter([&] { t.setMakeUpGain(10); }), 0);
    EXPECT_GT(paintsAfter([&] { t.setActive(true); }), 0);
    EXPECT_EQ(paintsAfter([&] { t.setActive(true); }), 0);
    // The point (13, 100) lies inside the bar, since the gain is still 10 and the bar covers rows
    // 87 to 151. The same point is read again once the track is inactive.
    EXPECT_TRUE(audiotest::near(audiotest::OwnPaint(&t).at(13, 100), ColourPalette::kAquamarine, 2));
    t.setActive(false);
    EXPECT_TRUE(audiotest::near(audiotest::OwnPaint(&t).at(13, 100), ColourPalette::kSmokeGrey, 2));
    t.setMakeUpGain(-10); // below 0 dB: the bar hangs from the middle
    // It starts one row below the 0 dB row, so the bars for positive and negative gains do not
    // overlap.
    EXPECT_EQ(t.gainBarRect(), QRect(QPoint(12, 152), QPoint(14, 217)));

    // Bad reports sit at the ends of the range.
    const struct {
        double report, value;
    } bad[] = {{std::nan(""), -20}, {kInf, 20}, {-kInf, -20}, {500, 20}};
    for (const auto& b : bad) {
        // Starts from the middle each time: a report that was dropped would leave 0 here, not the
        // end value left by the case before.
        t.setMakeUpGain(0);
        t.setMakeUpGain(b.report);
        EXPECT_EQ(t.fader().value(), b.value) << b.report;
    }
    // Values set through setMakeUpGain are reports and must not come out as user changes, or each
    // report would be sent straight back.
    EXPECT_EQ(sent.count(), 0);

    // A report during a drag changes nothing.
    t.setMakeUpGain(0);
    t.fader().slider()->setSliderDown(true);
    t.setMakeUpGain(15);
    EXPECT_EQ(t.fader().value(), 0);
    t.fader().slider()->setSliderDown(false);
    t.installEventFilter(nullptr);
    t.removeEventFilter(&counter);
}

TEST(VeltrixMakeUpTrack, OptionDragSnapsToTheNearestTick)
{
    VeltrixAudioMakeUpTrack t(nullptr, -20, 20, 5, ColourPalette::kAquamarine);
    t.resize(25, 304);
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    QSignalSpy sent(&t, &VeltrixAudioMakeUpTrack::makeUpGainChanged);
    QSlider* s = t.fader().slider();
    // Turns a gain into the slider's integer position: -20 dB is 0, 0 dB is half of kSteps and 20
    // dB is kSteps.
    auto stepOf = [](double v) { return int(std::round((v + 20) / 40 * FloatSlider::kSteps)); };
    // The ticks are at -20, -10, 0, 10 and 20. With the key held 3.7 goes to 0, as it is 3.7 away
    // from it and 6.3 from 10; -15.5 goes to -20; -5 lies midway and takes the lower tick. Without
    // the key the value passes unchanged.
    const struct {
        double dragged;
        bool option;
        double reported;
        double handle; // the value the handle stands at
    } cases[] = {{3.7, true, 0, 0},   {6, true, 10, 10},   {-15.5, true, -20, -20},
                 {3.7, false, 3.7, 3.7}, {19, true, 20, 20}, {-5, true, -10, -10}};
    for (const auto& c : cases) {
        t.setMakeUpGain(-20);
        // Lives to the end of the loop body, so the key stays down through the press, the move and
        // the release, and is let go before the next case.
        std::unique_ptr<audiotest::HeldKey> alt;
        if (c.option)
            alt = std::make_unique<audiotest::HeldKey>(&t, Qt::Key_Alt, Qt::AltModifier);
        QTest::mousePress(s, Qt::LeftButton, c.option ? Qt::AltModifier : Qt::NoModifier, QPoint(12, 150));
        ASSERT_TRUE(s->isSliderDown());
        // Anything the press itself reported is dropped, so the count below belongs to the move
        // alone.
        sent.clear();
        s->setSliderPosition(stepOf(c.dragged)); // the drag's next position
        // Exactly one: moving the handle on to the tick must not report a second time.
        ASSERT_EQ(sent.count(), 1) << c.dragged;
        EXPECT_NEAR(sent[0][0].toDouble(), c.reported, 1e-9) << c.dragged;
        EXPECT_EQ(s->sliderPosition(), stepOf(c.handle)) << c.dragged; // moved while held
        EXPECT_NEAR(t.fader().value(), c.reported, 1e-9);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(12, 150));
    }

    // A tie goes to the first tick (a range where positions are whole values).
    VeltrixAudioMakeUpTrack wide(nullptr, 0, 10000, 3, ColourPalette::kLime);
    wide.resize(25, 200);
    wide.show();
    QSignalSpy wideSent(&wide, &VeltrixAudioMakeUpTrack::makeUpGainChanged);
    audiotest::HeldKey alt(&wide, Qt::Key_Alt, Qt::AltModifier);
    QSlider* ws = wide.fader().slider();
    QTest::mousePress(ws, Qt::LeftButton, Qt::AltModifier, QPoint(12, 100));
    wideSent.clear();
    // Ticks are at 0, 5000 and 10000, so 2500 is equally far from the first two and the first one
    // wins.
    ws->setSliderPosition(2500);
    ASSERT_EQ(wideSent.count(), 1);
    EXPECT_EQ(wideSent[0][0].toDouble(), 0);
    EXPECT_EQ(ws->sliderPosition(), 0);
    QTest::mouseRelease(ws, Qt::LeftButton, Qt::NoModifier, QPoint(12, 100));
}

// ---- dialog base -----------------------------------------------------------------------------------------

TEST(VeltrixDialogBase, FirstShowPlacement)
{
    const QRect area(0, 0, 1000, 700);
    // Only the right and bottom edges limit the place: 900 + 299 passes 1000, so x becomes 1000 -
    // 299 = 701. Negative anchors stay as they are, and 701, 504 fits exactly and is not moved.
    const struct {
        QPoint anchor;
        QSize size;
        QPoint placed;
    } cases[] = {{{100, 100}, {299, 196}, {100, 100}},   {{900, 100}, {299, 196}, {701, 100}},
                 {{100, 650}, {299, 196}, {100, 504}},   {{950, 690}, {825, 690}, {175, 10}},
                 {{-50, -20}, {299, 196}, {-50, -20}},   {{701, 504}, {299, 196}, {701, 504}},
                 {{702, 505}, {299, 196}, {701, 504}}};
    for (const auto& c : cases)
        EXPECT_EQ(VeltrixAudioDialog::firstShowPosition(c.anchor, c.size, area), c.placed) << c.anchor.x();
    // Only the area's size counts, not its corner.
    EXPECT_EQ(VeltrixAudioDialog::firstShowPosition({900, 100}, {299, 196}, QRect(500, 0, 1000, 700)),
              QPoint(701, 100));
}

TEST(VeltrixDialogBase, ShowsAtTheParentOrThePointerAndKeepsTheDraggedPlace)
{
    const QRect avail = QApplication::desktop()->availableGeometry();
    QWidget parent;
    parent.setGeometry(40, 30, 400, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    VeltrixAudioDialog withParent(299, 196, QStringLiteral("Input"), false, &parent);
    withParent.show();
    // The anchor is 100 pixels below the parent's top left corner, in screen coordinates. The
    // expected place goes through the function tested above because the screen size depends on the
    // platform.
    EXPECT_EQ(withParent.pos(), VeltrixAudioDialog::firstShowPosition(parent.mapToGlobal(QPoint(0, 100)),
                                                                      withParent.size(), avail));
    // Dragged to a place inside the screen at either ratio (at ratio 2 the offscreen screen is
    // 400x300, and a dialog reaching past it is moved back inside when shown).
    withParent.move(withParent.pos() + QPoint(33, -44));
    const QPoint dragged = withParent.pos();
    withParent.hide();
    // Only the first show chooses a place; a second placement here would throw away the dragged
    // position.
    withParent.show();
    EXPECT_EQ(withParent.pos(), dragged);

    // A parent at the right edge: the dialog ends exactly at the available width.
    parent.move(avail.width() - 100, 30);
    VeltrixAudioDialog atEdge(299, 196, QStringLiteral("Edge"), false, &parent);
    // The parent's left edge is 100 pixels from the end of the available width, so a dialog of 299
    // would reach 199 pixels past it and is pulled back by that much.
    atEdge.show();
    EXPECT_EQ(atEdge.pos().x() + atEdge.width(), avail.width());

    QCursor::setPos(120, 80);
    VeltrixAudioDialog orphan(825, 690, QStringLiteral("Dynamics"), true);
    orphan.show();
    // Without a parent the pointer is the anchor. It is read back instead of repeating 120, 80, so
    // the check holds wherever the platform really put the pointer.
    EXPECT_EQ(orphan.pos(), VeltrixAudioDialog::firstShowPosition(QCursor::pos(), orphan.size(), avail));
    EXPECT_EQ(orphan.windowTitle(), QStringLiteral("Dynamics"));
}

TEST(VeltrixDialogBase, ResetButtonOnlyWhenAskedAndCentralArea)
{
    VeltrixAudioDialog plain(299, 196, QStringLiteral("Input"), false);
    QSignalSpy none(&plain, &VeltrixAudioDialog::reset);
    EXPECT_EQ(plain.findChild<SidebarWidgetPixmapButton*>(), nullptr);
    const int t = plain.getTitleBarHeight();
    // The central area lies between the title bar and a strip of 18 rows at the bottom, across the
    // full width.
    EXPECT_EQ(plain.centralWidget()->geometry(), QRect(0, t, 299, 196 - t - 18));
    EXPECT_EQ(plain.size(), QSize(299, 196));

    VeltrixAudioDialog withReset(1020, 712, QStringLiteral("Equalizer"), true);
    auto* button = withReset.findChild<SidebarWidgetPixmapButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(22, 22));
    EXPECT_EQ(button->pos(), QPoint(1020 - 22 - 2, 2));
    QSignalSpy reset(&withReset, &VeltrixAudioDialog::reset);
    withReset.show();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));
    EXPECT_EQ(reset.count(), 1);
    // This spy listens to the dialog without a button: a click in one dialog must not reset
    // another.
    EXPECT_EQ(none.count(), 0);
}

// ---- input settings dialog -------------------------------------------------------------------------------

TEST(VeltrixInputDialog, DelayKnobFramesAndRounding)
{
    VeltrixAudioInputDialog dialog(QStringLiteral("XLR 1"), 8, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("XLR 1 - Input Settings"));
    EXPECT_EQ(dialog.stereoControl(), nullptr);
    VeltrixAudioInputDelay* delay = dialog.delayControl();
    EXPECT_EQ(delay->pos(), QPoint(81, 43));
    EXPECT_EQ(delay->size(), QSize(136, 140));
    EXPECT_EQ(delay->knob().pos(), QPoint(27, 34));
    SwitcherDial* knob = delay->knob().knob().knob();
    // Ten dial positions make one frame, so 8 frames give a travel of 0 to 80 and nine ticks, 0 to
    // 8.
    EXPECT_EQ(knob->maximum(), 80);
    EXPECT_EQ(delay->knob().tickCount, 9);
    EXPECT_EQ(delay->knob().labelStep, 1);
    dialog.show();
    // Must come before the spy, which can record an argument only if its type is known to the
    // meta-type system under the name in the signal.
    qRegisterMetaType<uint16_t>("uint16_t");
    QSignalSpy sent(&dialog, &VeltrixAudioInputDialog::userChangedDelay);

    // One pixel moves the dial by one position, and positions round to the nearest frame, halves
    // upwards: 14 gives 1, 15 gives 2. A drag of 200 stops at 80, which is 8 frames.
    const struct {
        int dx;
        int frames;
    } drags[] = {{14, 1}, {15, 2}, {4, 0}, {5, 1}, {200, 8}};
    for (const auto& d : drags) {
        dialog.setDelay(0);
        sent.clear();
        audiotest::dragDial(knob, d.dx, false);
        // A drag may report several times on its way, so only the last report is compared.
        ASSERT_GE(sent.count(), 1);
        EXPECT_EQ(int(sent.last()[0].toUInt()), d.frames) << d.dx;
        // Held: the switcher's delay is kept aside.
        dialog.setDelay(3);
        EXPECT_EQ(knob->value(), std::min(d.dx, 80));
        audiotest::releaseDial(knob, QPoint(10 + d.dx, 10));
        EXPECT_EQ(knob->value(), 30); // the last confirmed delay, on a whole frame
    }
    // Delays beyond the travel sit at its ends.
    dialog.setDelay(60000);
    EXPECT_EQ(knob->value(), 80);
    dialog.onMixerNameChanged(QStringLiteral("Mic"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mic - Input Settings"));
}

TEST(VeltrixInputDialog, StereoKnobPositionsAndRememberedValues)
{
    VeltrixAudioInputDialog dialog(QStringLiteral("XLR 2"), 4, true);
    ASSERT_NE(dialog.stereoControl(), nullptr);
    EXPECT_EQ(dialog.delayControl()->pos(), QPoint(13, 43));
    EXPECT_EQ(dialog.stereoControl()->pos(), QPoint(150, 43));
    SwitcherDial* knob = dialog.stereoControl()->knob().knob().knob();
    SwitcherDial* delayKnob = dialog.delayControl()->knob().knob().knob();
    // Four positions make one percent, so the travel is 0 to 400 and the starting 50 % sits at
    // 200.
    EXPECT_EQ(knob->value(), 200);
    EXPECT_EQ(dialog.stereoControl()->knob().tickCount, 5);
    EXPECT_EQ(dialog.stereoControl()->knob().labelStep, 25);
    dialog.show();

    // Before any report a release goes back to the starting positions: 0 frames and 50 %.
    audiotest::dragDial(delayKnob, 12);
    // A drag of 12 would round to one frame, but no report has confirmed it, so the dial returns
    // to 0.
    EXPECT_EQ(delayKnob->value(), 0);
    QSignalSpy intensity(&dialog, &VeltrixAudioInputDialog::userChangedStereoliserIntensity);
    audiotest::dragDial(knob, 10);
    ASSERT_EQ(intensity.count(), 1);
    // Position 210 / 4 = 52.5 %: unlike the delay, the intensity is sent without rounding to a
    // whole unit.
    EXPECT_EQ(intensity[0][0].toDouble(), 52.5);
    EXPECT_EQ(knob->value(), 200);

    const struct {
        double percent;
        int position;
    } cases[] = {{62.5, 250}, {101, 400}, {100, 400}, {0, 0}, {-5, 0}, {33.33, 133}, {std::nan(""), 0}, {kInf, 400}};
    for (const auto& c : cases) {
        // Puts the knob back at 200 first, so a value that was ignored would be seen as such and
        // not match the end left by the case before.
        dialog.setStereoliserIntensity(50);
        dialog.setStereoliserIntensity(c.percent);
        EXPECT_EQ(knob->value(), c.position) << c.percent;
    }

    // The divider between the two knobs only with stereo simulation.
    const audiotest::Grab with(&dialog);
    // Column 149 is the gap between the two controls: the delay control starts at 13 and is 136
    // wide, so it ends at 148, and the stereo control starts at 150.
    EXPECT_TRUE(audiotest::near(with.at(149, 178), ColourPalette::kBlack, 2)) << with.at(149, 178);
    VeltrixAudioInputDialog single(QStringLiteral("XLR 3"), 4, false);
    single.setStereoliserIntensity(80); // nothing to set
    single.show();
    const audiotest::Grab without(&single);
    EXPECT_TRUE(audiotest::near(without.at(149, 178), ColourPalette::kThunderstormGrey, 2)) << without.at(149, 178);
}

TEST(VeltrixInputGain, SizesMarksAndActivity)
{
    // The value box has the same size and left edge in both variants; the larger dial only moves
    // it down, from 53 to 76.
    const struct {
        int size;
        QSize widget;
        QPoint knob;
        QRect box;
    } cases[] = {{VeltrixAudioDial::Small, {77, 80}, {17, 7}, QRect(6, 53, 65, 22)},
                 {VeltrixAudioDial::Regular, {77, 105}, {13, 10}, QRect(6, 76, 65, 22)}};
    for (const auto& c : cases) {
        VeltrixAudioInputGain g(nullptr, c.size, VeltrixSourceStereo);
        EXPECT_EQ(g.size(), c.widget);
        EXPECT_EQ(g.dial()->pos(), c.knob);
        EXPECT_EQ(g.valueBox()->geometry(), c.box);
        EXPECT_EQ(g.valueBox()->text(), QStringLiteral("+0.00"));
        g.setActive(false);
        EXPECT_FALSE(g.dial()->isEnabled());
        g.setActive(true);
        EXPECT_TRUE(g.valueBox()->isEnabled());
    }
    // "L" and "R" only for the halves of a split source.
    QImage images[5];
    for (int type = 0; type < 5; ++type) {
        VeltrixAudioInputGain g(nullptr, VeltrixAudioDial::Regular, VeltrixAudioSourceType(type));
        g.show();
        images[type] = audiotest::Grab(&g).image();
    }
    // Whole images are compared, so types 0, 3 and 4 must match to the pixel, while 1 and 2 must
    // differ from type 0 and from each other.
    EXPECT_EQ(images[0], images[3]);
    EXPECT_EQ(images[0], images[4]);
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[0], images[2]);
    EXPECT_NE(images[1], images[2]);
}

// ---- headphone section without a switcher ---------------------------------------------------------------

TEST(VeltrixHeadphones, RoundingPositionsAndLayouts)
{
    // Gains go to the nearest 0.2 dB, halves upwards: -7.31 / 0.2 = -36.55 becomes -37, so -7.4,
    // and 2.5 / 0.2 = 12.5 becomes 13, so 2.6. Minus infinity must come through unchanged.
    const struct {
        double in, out;
    } rounding[] = {{-7.31, -7.4}, {-7.29, -7.2}, {2.5, 2.6}, {0, 0}, {-kInf, -kInf}, {5.99, 6}};
    for (const auto& r : rounding)
        EXPECT_DOUBLE_EQ(VeltrixAudioHeadphoneOutput::roundGain(r.in), r.out) << r.in;

    VeltrixAudioHeadphoneOutput h;
    // Neither gain control is visible until setGainWidget chooses one.
    EXPECT_TRUE(h.gainKnob()->isHidden());
    EXPECT_TRUE(h.gainSlider()->isHidden());
    // The lowest position means silence, not a small finite gain. 0 dB sits at 348 of 400, which
    // leaves the last 52 positions for boost.
    EXPECT_EQ(h.levelForPosition(0), -kInf);
    EXPECT_EQ(h.positionForLevel(0), 348);
    EXPECT_EQ(h.positionForLevel(std::nan("")), 0);
    EXPECT_EQ(h.positionForLevel(kInf), 400);
    EXPECT_EQ(h.gainKnob()->knob()->value(), 200);
    EXPECT_EQ(h.gainSlider()->value(), 200);
    EXPECT_EQ(h.speakerButton()->size(), QSize(23, 23));
    EXPECT_EQ(h.speakerButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(h.speakerSlider()->size(), QSize(9, 49));
    EXPECT_EQ(h.gainSlider()->size(), QSize(69, 9));

    const QFontMetrics fm(SwitcherFont(13, 1, false));
    const int minW = fm.tightBoundingRect(QStringLiteral("MIN")).width();
    const int maxW = fm.tightBoundingRect(QStringLiteral("MAX")).width();
    h.setGainWidget(VeltrixAudioHeadphoneOutput::Dial);
    EXPECT_EQ(h.size(), QSize(91, 160));
    EXPECT_FALSE(h.gainKnob()->isHidden());
    EXPECT_TRUE(h.gainSlider()->isHidden());
    EXPECT_EQ(h.titleLabel()->height(), 22);
    EXPECT_EQ(h.spacer()->height(), 18);
    EXPECT_EQ(h.maxTextRect(), QRect(60, 62, maxW, fm.height()));
    // The label starts at 15 and moves left by whatever its text is wider than 16, unless that
    // would bring it to 0 or beyond: a width of 20 gives 11, while a width of 31 stays at 15.
    const int minLeft = minW > 16 && 15 - (minW - 16) > 0 ? 15 - (minW - 16) : 15;
    EXPECT_EQ(h.minTextRect(), QRect(minLeft, 62, minW, fm.height()));
    // Switching from the dial must hide it again and lay the section out anew, with a lower height
    // and title.
    h.setGainWidget(VeltrixAudioHeadphoneOutput::Slider);
    EXPECT_EQ(h.size(), QSize(91, 135));
    EXPECT_TRUE(h.gainKnob()->isHidden());
    EXPECT_FALSE(h.gainSlider()->isHidden());
    EXPECT_EQ(h.titleLabel()->height(), 20);
    EXPECT_EQ(h.minTextRect(), QRect(10, 28, minW, fm.height()));
    // MAX ends 10 pixels from the right edge, mirroring MIN, which starts 10 from the left.
    EXPECT_EQ(h.maxTextRect(), QRect(91 - maxW - 10, 28, maxW, fm.height()));

    // The gain slider's highlight follows its position.
    h.show();
    h.gainSlider()->setValue(400);
    EXPECT_EQ(h.gainSlider()->highlightLength(), 69 - 15);
    h.gainSlider()->setValue(100);
    // Integer arithmetic: 54 * 100 / 400 is 13, not 13.5.
    EXPECT_EQ(h.gainSlider()->highlightLength(), (69 - 15) * 100 / 400);

    // Unbound: disabled, the three buttons and the slider page; clicks do nothing.
    h.setInterface(nullptr, {});
    EXPECT_FALSE(h.isEnabled());
    EXPECT_EQ(h.stack()->currentIndex(), 1);
    // Nothing is checked after these two calls; the test passes if they return with no interface
    // bound.
    h.onSpeakerButtonClicked();
    h.onHeadphoneButtonClicked();
}

} // namespace
