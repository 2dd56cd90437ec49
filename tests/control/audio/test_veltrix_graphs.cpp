// The equaliser curve (against an independent Python reference), its stability limits and lazy
// recomputation; the graph base's text cache, positioning and grid; the equaliser editor's
// handles, drags and grid cache; and the dynamics graph's lines against an evaluation in dB.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "GraphTestSupport.h"
#include "OutsideTool.h"
#include "UiMixerItemRenderUtil.h"
#include "VeltrixDynamicsGraph.h"
#include "VeltrixEqualizerGraph.h"
#include "VeltrixEqualizerWidget.h"
#include "VeltrixGraphBase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using graphtest::Equaliser;

// NaN and infinity reach the code only through stubbed gains, Q values, thresholds and ratios.
// They check that a broken reading still ends in finite coordinates.
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

// Fields are filled by position in the test tables, so changing their order silently changes the
// cases. A test may list fewer than six bands; bind() then stubs only the first ones.
struct BandSpec {
    bool enabled;
    unsigned shape;
    double gain;
    double q;
    unsigned frequency;
};

// Parallel arrays: levels[i] is the level in dB read off the curve at frequencies[i], so both must
// have the same length.
struct Sampled {
    QVector<double> frequencies;
    QVector<double> levels;
};

// Samples the curve on a rectangle tall enough that no level is clamped (±100 dB).
Sampled sample(VeltrixEqualizerGraph& g, int width, int step)
{
    // The origin is away from 0,0 so that a forgotten left or top offset shows up. With 40
    // divisions of 5 dB over 4000 pixels the scale covers 200 dB, which makes 20 pixels per dB.
    const QRect rect(3, 7, width, 4000);
    QVector<QPointF> points;
    g.generatePath(points, rect, step, 40);
    const double yCentre = ((rect.top() + 0.5) + (rect.bottom() - 0.5)) / 2;
    const double perDB = 4000.0 / 40 / 5;
    Sampled s;
    // The path opens and closes on the centre line at the rectangle's sides, so even the shortest
    // useful one has three points. The two end points are no samples of the curve, and the loop
    // below leaves them out.
    EXPECT_GE(points.size(), 3);
    EXPECT_EQ(points.first(), QPointF(rect.left(), yCentre));
    EXPECT_EQ(points.last(), QPointF(rect.right(), yCentre));
    for (int i = 1; i + 1 < points.size(); ++i) {
        // The graph chooses its own x positions, so the frequency is worked back from each point.
        // The reference is then evaluated at exactly these frequencies and nothing has to be
        // interpolated.
        s.frequencies.push_back(UiMixerItemRenderUtil::HzFromXOff(points[i].x() - rect.left(), width));
        // y grows downwards, hence centre minus y: a point 120 pixels above the centre is 120 / 20
        // = +6 dB.
        s.levels.push_back((yCentre - points[i].y()) / perDB);
    }
    return s;
}

// Passes the settings and frequencies to the Python script as one JSON object on its input, and
// reads back a JSON array with one level per frequency, in the same order.
QVector<double> reference(double makeUp, const std::vector<BandSpec>& bands, const QVector<double>& frequencies)
{
    QJsonArray jb;
    // The shape goes in as int and the frequency as double because QJsonValue has no unsigned
    // constructor, and the choice between its number types would be ambiguous.
    for (const BandSpec& b : bands)
        jb.append(QJsonObject{{"enabled", b.enabled}, {"shape", int(b.shape)}, {"gain", b.gain}, {"q", b.q},
                              {"frequency", double(b.frequency)}});
    QJsonArray jf;
    for (double f : frequencies)
        jf.append(f);
    outsidetool::Options o = outsidetool::within(30000);
    o.input = QJsonDocument(QJsonObject{{"makeUp", makeUp}, {"bands", jb}, {"frequencies", jf}}).toJson();
    const outsidetool::Result p =
        outsidetool::run(QStringLiteral(IXOR_PYTHON3), {QStringLiteral(IXOR_EQ_REFERENCE)}, o);
    EXPECT_TRUE(p) << p.why;
    QVector<double> levels;
    // If the script fails or prints something that is not a JSON array, this loop adds nothing.
    // The short list then fails the caller's size check before anything is indexed.
    for (const QJsonValue& v : QJsonDocument::fromJson(p.out).array())
        levels.push_back(v.toDouble());
    return levels;
}

// Stubs the readings before attaching, so the graph's first look at the interface already finds
// them. Callers declare eq before g: locals are destroyed in reverse, so the graph goes while the
// equaliser it is attached to still exists.
void bind(VeltrixEqualizerGraph& g, Equaliser& eq, double makeUp, const std::vector<BandSpec>& bands)
{
    eq.stub("GetGain", 0, {makeUp});
    for (size_t i = 0; i < bands.size(); ++i) {
        const BandSpec& b = bands[i];
        eq.setBand(int(i), b.enabled, b.shape, b.gain, b.q, b.frequency);
    }
    g.setInterface(&eq);
    QCoreApplication::processEvents(); // the band signals are queued
}

// ---- Frequency axis ---------------------------------------------------------------------------

TEST(EqualiserAxis, OffsetsAndBack)
{
    // The axis is logarithmic from 20 to 19000 Hz, and 2.97772... is log10(19000 / 20). For 1000
    // Hz on 950 pixels the offset is 950 * 1.69897 / 2.97772, about 542. Frequencies above the
    // axis stop at the full width, while those below it give a negative offset: 10 Hz lands near
    // -50.5 on 500 pixels.
    const struct {
        double hz, width, offset;
    } rows[] = {{20, 500, 0}, {19000, 500, 500}, {25000, 500, 500}, {10, 500, -500 * std::log10(2.0) / 2.9777236052888476},
                {1000, 950, 950 * (3 - 1.3010299956639813) / 2.9777236052888476}};
    for (const auto& r : rows)
        EXPECT_NEAR(UiMixerItemRenderUtil::XOffFromHz(r.hz, r.width), r.offset, 1e-9) << r.hz;
    // The way back is clamped at both ends, unlike the way out: an offset of zero or less means 20
    // Hz. A zero width also yields 20 Hz instead of dividing by zero.
    EXPECT_EQ(UiMixerItemRenderUtil::HzFromXOff(0, 300), 20);
    EXPECT_EQ(UiMixerItemRenderUtil::HzFromXOff(-4, 300), 20);
    EXPECT_EQ(UiMixerItemRenderUtil::HzFromXOff(300, 300), 19000);
    EXPECT_EQ(UiMixerItemRenderUtil::HzFromXOff(10, 0), 20);
    EXPECT_NEAR(UiMixerItemRenderUtil::HzFromXOff(UiMixerItemRenderUtil::XOffFromHz(1234, 300), 300), 1234, 1e-6);
}

// ---- Curve against the reference --------------------------------------------------------------

TEST(EqualiserCurve, MatchesTheReference)
{
    using G = VeltrixEqualizerGraph;
    // The rows fill six bands apiece, mixing shapes, overlapping frequencies and one disabled
    // band. "edges" puts bands outside 20 to 19000 Hz, and shape 64 matches none of the named
    // shapes, so the reference decides what it should do.
    const struct {
        const char* name;
        double makeUp;
        std::vector<BandSpec> bands;
    } cases[] = {
        {"bells",
         0,
         {{true, G::BandPass, 12, 0.7, 1000}, {true, G::BandPass, -15, 8, 120}, {true, G::BandPass, 6, 2, 6000},
          {false, G::BandPass, 20, 1, 300}, {true, G::BandPass, -3, 0.3, 40}, {true, G::BandPass, 9, 10, 15000}}},
        {"shelves and passes",
         4.5,
         {{true, G::LowShelf, 6, 1, 200}, {true, G::HighShelf, -9, 1, 8000}, {true, G::LowPass, 0, 1, 12000},
          {true, G::HighPass, 0, 1, 60}, {true, G::LowShelf, -12, 1, 90}, {true, G::HighShelf, 10, 1, 3000}}},
        {"edges",
         -6,
         {{true, G::HighPass, 0, 1, 15}, {true, G::LowShelf, 8, 1, 10}, {true, G::HighShelf, 5, 1, 19000},
          {true, G::BandPass, 10, 3, 21000}, {true, G::LowPass, 0, 1, 19500}, {true, G::Notch, 0, 1, 2500}}},
        {"notches and an unknown shape",
         2,
         {{true, G::Notch, 15, 0.5, 500}, {true, G::Notch, -15, 9, 500}, {true, 64, 12, 1, 4000},
          {true, G::BandPass, 20, 0.4, 250}, {true, G::HighShelf, 20, 1, 100}, {true, G::LowShelf, -20, 1, 10000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two widths go with the two steps, so both the dense and the coarse sampling are
        // compared. Objects are built anew for each run, and no cached coefficients carry over.
        for (int step : {1, 2}) {
            Equaliser eq;
            VeltrixEqualizerGraph g;
            bind(g, eq, c.makeUp, c.bands);
            const Sampled s = sample(g, step == 1 ? 120 : 505, step);
            const QVector<double> expected = reference(c.makeUp, c.bands, s.frequencies);
            // This has to be an ASSERT: the loop below indexes both lists by the same i and would
            // run past the end of a shorter one.
            ASSERT_EQ(expected.size(), s.levels.size());
            for (int i = 0; i < s.levels.size(); ++i)
                ASSERT_NEAR(s.levels[i], expected[i], 0.01) << "at " << s.frequencies[i] << " Hz, step " << step;
        }
    }
}

TEST(EqualiserCurve, FlatWhenDisabledAndNotchDepthFixed)
{
    // An empty band list leaves the make-up gain as the only setting made here, so the curve must
    // be a level line at that gain.
    for (double makeUp : {-12.0, 0.0, 7.5}) {
        Equaliser eq;
        VeltrixEqualizerGraph g;
        bind(g, eq, makeUp, {});
        const Sampled s = sample(g, 300, 2);
        for (double level : s.levels)
            ASSERT_NEAR(level, makeUp, 1e-9);
        // The linear make-up gain is shared out as a sixth root, since the responses of six bands
        // multiply. For -12 dB the linear gain is about 0.251 and its sixth root about 0.794,
        // which is -2 dB per band.
        EXPECT_NEAR(g.coefficients(0).b0, std::pow(std::pow(10.0, makeUp / 20), 1.0 / 6), 1e-15);
    }
    // depth keeps the minimum from the previous combination, and first skips the comparison while
    // there is none yet.
    double depth = 0;
    bool first = true;
    for (double gain : {-20.0, 0.0, 20.0})
        for (double q : {0.3, 5.0}) {
            Equaliser eq;
            VeltrixEqualizerGraph g;
            bind(g, eq, 0, {{true, VeltrixEqualizerGraph::Notch, gain, q, 1000}});
            const Sampled s = sample(g, 400, 2);
            // Taking the minimum works even for a narrow notch because the path has a sample
            // exactly at the band centre. With plain 2-pixel steps the deepest point could fall
            // between two samples.
            const double deepest = *std::min_element(s.levels.begin(), s.levels.end());
            EXPECT_NEAR(deepest, -26, 0.01);
            if (!first) {
                // The runs must agree with one another far more closely than with the nominal -26
                // dB: neither gain nor Q may leak into the depth, even by a rounding-sized amount.
                EXPECT_NEAR(deepest, depth, 1e-9) << gain << " " << q;
            }
            depth = deepest;
            first = false;
        }
}

TEST(EqualiserCurve, OneSampleAtEachBandCentre)
{
    Equaliser eq;
    VeltrixEqualizerGraph g;
    using G = VeltrixEqualizerGraph;
    // The bands cover the special places: two share 1000 Hz, one at 10 Hz is left of the axis, and
    // one at 19000 Hz sits on its right end.
    bind(g, eq, 0,
         {{true, G::BandPass, 6, 1, 1000}, {true, G::BandPass, 3, 1, 1000}, {true, G::BandPass, 3, 1, 10},
          {true, G::BandPass, 3, 1, 19000}, {true, G::BandPass, 3, 1, 250}, {true, G::BandPass, 3, 1, 4000}});
    const int W = 400;
    QVector<QPointF> points;
    // The rectangle starts at x = 0, so a point's x can be compared directly with XOffFromHz().
    g.generatePath(points, QRect(0, 0, W, 200), 2, 8);
    int at1000 = 0, at250 = 0, atLow = 0;
    for (const QPointF& p : points) {
        if (std::fabs(p.x() - UiMixerItemRenderUtil::XOffFromHz(1000, W)) < 1e-9)
            ++at1000;
        if (std::fabs(p.x() - UiMixerItemRenderUtil::XOffFromHz(250, W)) < 1e-9)
            ++at250;
        // A sample for the 10 Hz band would lie at about -40 on this 400-pixel axis, so a negative
        // x is enough to detect it.
        if (p.x() < 0)
            ++atLow;
    }
    EXPECT_EQ(at1000, 1) << "two bands at one frequency share one sample";
    EXPECT_EQ(at250, 1);
    EXPECT_EQ(atLow, 0) << "a band below 20 Hz gets no sample of its own";
    // Quarter steps near a centre, full steps away from it.
    bool quarter = false;
    // Starts at 2 because points[0] is the opening point on the centre line, not a sample. A
    // quarter of the step of 2 is the 0.5 pixel looked for.
    for (int i = 2; i + 1 < points.size(); ++i)
        quarter |= std::fabs(points[i].x() - points[i - 1].x() - 0.5) < 1e-9;
    EXPECT_TRUE(quarter);
    // Clamped to half a pixel inside the rectangle at 8 divisions (±20 dB).
    for (const QPointF& p : points) {
        // A QRect 200 pixels high that starts at 0 has bottom() 199, so half a pixel inside means
        // 0.5 to 198.5.
        EXPECT_GE(p.y(), 0.5);
        EXPECT_LE(p.y(), 199 - 0.5);
    }
}

TEST(EqualiserCurve, StabilityLimits)
{
    // 524288 is 2^19 and 0x7FFFF is one less, so the largest value a coefficient is limited to is
    // one step of 1/524288 below 1. In the third row 0.5 becomes 262144 steps, and c4 ends at
    // 262143 / 524288, just under 0.5. In the fifth row 1.2 is 629145.6 steps, rounded to 629146.
    const double s = 524288.0;
    const struct {
        double c4, c3;         // before
        double outC4, outC3;   // after
    } rows[] = {
        {1.0, -0.5, 1.0, -0.5},                                   // inside the triangle
        {-1.5, -0.9, -1.5, -0.9},
        {2.5, -0.5, (0x7FFFF - 262144) / s, -0.5},                // |a1| too large, then outside the triangle
        {1.6, -0.5, (0x7FFFF - 262144) / s, -0.5},
        {0.1, 1.2, (0x7FFFF - 629146) / s, 0x7FFFF / s},          // |a2| too large: the triangle uses the old a2
        {-2.1, 0.0, (0x7FFFF - 0) / s, 0.0},
        {2.0, -1.0, (0x7FFFF - 524288) / s, 0x7FFFF / s},         // both at their limits, then on the triangle's edge
    };
    for (const auto& r : rows) {
        // The initialiser takes c3 before c4, the other way round from the table. The 1 and 3 in
        // the b0 and b2 places are markers: the checks below show that limiting leaves those two
        // alone.
        VeltrixEqCoefficients c{1, 2, 3, r.c3, r.c4, 1};
        VeltrixEqualizerGraph::ensureEqStability(c);
        EXPECT_DOUBLE_EQ(c.c4, r.outC4) << r.c4 << " " << r.c3;
        EXPECT_DOUBLE_EQ(c.c3, r.outC3) << r.c4 << " " << r.c3;
        EXPECT_EQ(c.b0, 1);
        EXPECT_EQ(c.b2, 3);
    }
}

TEST(EqualiserCurve, RecomputesOnlyDirtyBandsAfterTheQueuedSignals)
{
    Equaliser eq;
    VeltrixEqualizerGraph g;
    // Before anything is attached the mask has all 32 bits set, not just six, so the first path
    // recomputes every band. That path then clears the whole mask, as the zero further down shows.
    EXPECT_EQ(g.dirtyMask(), 0xFFFFFFFFu);
    // The spy must exist before bind(), because the signals it counts are delivered by the
    // processEvents() inside bind().
    QSignalSpy changed(&g, &VeltrixEqualizerGraph::graphChanged);
    bind(g, eq, 0, {{true, VeltrixEqualizerGraph::BandPass, 3, 1, 1000}});
    EXPECT_GT(changed.count(), 0);
    QVector<QPointF> points;
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    // One recomputation per band, including the five that were never configured. Later counts
    // build on this 6.
    EXPECT_EQ(g.recomputeCount(), 6);
    EXPECT_EQ(g.dirtyMask(), 0u);
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    EXPECT_EQ(g.recomputeCount(), 6) << "nothing changed";

    // The notification carries only a code, so the new value has to be stubbed first for a later
    // read to find it.
    eq.band(2).stub("GetGain", 0, {5.0});
    eq.band(2).notify(VynFourCC("ganC"));
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    // Generating a path here proves that notify() alone marks nothing dirty: the mark is made when
    // the event loop delivers the queued signal.
    EXPECT_EQ(g.recomputeCount(), 6) << "the report has not been delivered yet";
    QCoreApplication::processEvents();
    EXPECT_EQ(g.dirtyMask(), 1u << 2);
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    EXPECT_EQ(g.recomputeCount(), 7);

    eq.band(4).notify(VynFourCC("frqC"));
    eq.band(5).notify(VynFourCC("enbC"));
    QCoreApplication::processEvents();
    // Bit i of the mask belongs to band i. Two dirty bands add two recomputations, from 7 to 9,
    // whichever of their settings was reported.
    EXPECT_EQ(g.dirtyMask(), (1u << 4) | (1u << 5));
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    EXPECT_EQ(g.recomputeCount(), 9);

    // The make-up gain is part of the bands' coefficients, so a report from the equaliser itself
    // costs six recomputations, from 9 to 15.
    eq.stub("GetGain", 0, {3.0});
    eq.notify(VynFourCC("ganC")); // make-up: every band
    QCoreApplication::processEvents();
    g.generatePath(points, QRect(0, 0, 200, 100), 2, 8);
    EXPECT_EQ(g.recomputeCount(), 15);

    // Detaching must drop the subscriptions on the bands as well as on the equaliser; one left
    // behind would report to a graph that no longer listens.
    g.setInterface(nullptr);
    EXPECT_EQ(eq.band(0).subscriberCount(), 0u);
    EXPECT_EQ(eq.subscriberCount(), 0u);
}

TEST(EqualiserCurve, BadReportsDrawAClampedCurve)
{
    using G = VeltrixEqualizerGraph;
    // Nearly every row spoils a single input: make-up gain, band gain, Q or frequency. The finite
    // 1e300 matters too, because as a decibel value it overflows to infinity when turned into a
    // linear gain. The last row combines an extreme gain with a tiny Q.
    const struct {
        double makeUp;
        BandSpec band;
    } rows[] = {
        {kNaN, {true, G::BandPass, 3, 1, 1000}},  {kInf, {true, G::BandPass, 3, 1, 1000}},
        {1e300, {true, G::LowShelf, 3, 1, 1000}}, {0, {true, G::BandPass, kNaN, 1, 1000}},
        {0, {true, G::HighShelf, -kInf, 1, 1000}}, {0, {true, G::BandPass, 3, 0, 1000}},
        {0, {true, G::BandPass, 3, kNaN, 1000}},  {0, {true, G::BandPass, 3, -5, 1000}},
        {0, {true, G::LowPass, 3, 1, 0}},         {0, {true, G::HighPass, 3, 1, 4000000000u}},
        {0, {true, G::BandPass, 1e6, 1e-9, 24000}},
    };
    for (const auto& r : rows) {
        Equaliser eq;
        VeltrixEqualizerGraph g;
        bind(g, eq, r.makeUp, {r.band});
        QVector<QPointF> points;
        const QRect rect(0, 0, 150, 80);
        g.generatePath(points, rect, 2, 8);
        ASSERT_GE(points.size(), 3);
        for (const QPointF& p : points) {
            // Checked before the range, because a NaN would fail the comparisons below with a less
            // telling message, and x has no other check at all.
            ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << r.makeUp << " " << r.band.gain;
            EXPECT_GE(p.y(), 0.5);
            EXPECT_LE(p.y(), 79 - 0.5);
        }
    }
    // A degenerate rectangle still ends.
    Equaliser eq;
    VeltrixEqualizerGraph g;
    bind(g, eq, 0, {{true, G::BandPass, 3, 1, 1000}});
    QVector<QPointF> points;
    // Width, height, step and divisions are all zero. A loop that advanced by the step as given
    // would never finish, and a scale per division would divide by zero. At most the two end
    // points and one sample may come out.
    g.generatePath(points, QRect(5, 5, 0, 0), 0, 0);
    EXPECT_LE(points.size(), 3);
}

// ---- Graph base -------------------------------------------------------------------------------

TEST(GraphBase, TextCacheRendersOncePerKey)
{
    QFont font = SwitcherFont(13, 1, false);
    // The counters and the cache belong to the class and outlive a test, so only differences from
    // these starting values mean anything. The probe text must not be used elsewhere with the same
    // font and colour, or its first request would not render.
    const int renders = VeltrixGraphBase::renderCount();
    const int size = VeltrixGraphBase::cacheSize();
    const QPixmap a = VeltrixGraphBase::GetStringPixmap("cache probe", font, Qt::white);
    const QPixmap b = VeltrixGraphBase::GetStringPixmap("cache probe", font, Qt::white);
    EXPECT_EQ(VeltrixGraphBase::renderCount(), renders + 1);
    // Equal cache keys mean that both pixmaps share the same stored image, not merely that they
    // look alike.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    VeltrixGraphBase::GetStringPixmap("cache probe", font, Qt::red);
    EXPECT_EQ(VeltrixGraphBase::renderCount(), renders + 2) << "a new colour is a new entry";
    // The device pixel ratio is part of the key too. QPixmap::size() counts device pixels, so
    // ratio 2 doubles both sides while the logical size stays the same.
    const QPixmap sharp = VeltrixGraphBase::GetStringPixmap("cache probe", font, Qt::white, 2);
    EXPECT_EQ(VeltrixGraphBase::renderCount(), renders + 3);
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    EXPECT_EQ(sharp.size(), a.size() * 2);
    EXPECT_EQ(VeltrixGraphBase::cacheSize(), size + 3);
    const QFontMetrics fm(font);
    // The pixmap is larger than the measured text by 8 pixels in width and 4 in height, so this
    // padding is part of any position computed from its size.
    EXPECT_EQ(a.size(), QSize(fm.horizontalAdvance("cache probe") + 8, fm.height() + 4));

    // Drawing goes through the cache at the painter's ratio.
    VeltrixGraphBase w;
    // The image is allocated in device pixels and then given the ratio, so the painter works in a
    // 100 by 40 logical area and reports the ratio under which the text is cached.
    QImage img(QSize(100, 40) * testRatio(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(testRatio());
    img.fill(Qt::transparent);
    QPainter p(&img);
    w.DrawString(&p, "drawn twice", font, Qt::white, Qt::AlignLeft, QPoint(2, 20), Qt::ElideNone);
    w.DrawString(&p, "drawn twice", font, Qt::white, Qt::AlignLeft, QPoint(2, 20), Qt::ElideNone);
    // Three renders came from the probes above and one from the first DrawString(); the second
    // drawing found its entry.
    EXPECT_EQ(VeltrixGraphBase::renderCount(), renders + 4);
}

TEST(GraphBase, Positioning)
{
    const QPoint at(50, 50);
    // Centring subtracts (size - 1) / 2 in whole numbers. A width of 11 gives 50 - 5 = 45, and a
    // width of 10 gives 50 - 4 = 46. Right alignment subtracts the full width: 50 - 11 = 39.
    const struct {
        QSize size;
        Qt::Alignment alignment;
        QPoint expected;
    } points[] = {
        {{11, 7}, Qt::AlignLeft, {50, 47}},          {{11, 7}, Qt::AlignRight, {39, 47}},
        {{11, 7}, Qt::AlignHCenter, {45, 47}},       {{10, 8}, Qt::AlignHCenter, {46, 47}},
        {{10, 8}, Qt::AlignLeft | Qt::AlignTop, {50, 47}}, // vertically always centred
        {{1, 1}, Qt::AlignCenter, {50, 50}},
    };
    for (const auto& r : points)
        EXPECT_EQ(VeltrixGraphBase::PositionAt(r.size, r.alignment, at), r.expected) << r.size.width();
    const QRect rect(QPoint(10, 20), QPoint(40, 40));
    // The rectangle's corners are inclusive, so its centre is 25,30, and an 11 by 7 item goes to
    // 25 - 5 = 20 and 30 - 3 = 27. Unlike PositionAt(), this honours top and bottom. Without a
    // vertical flag the item is centred vertically, and justify counts as left.
    const struct {
        QSize size;
        Qt::Alignment alignment;
        QPoint expected;
    } rects[] = {
        {{11, 7}, Qt::AlignCenter, {20, 27}},     {{10, 8}, Qt::AlignCenter, {21, 27}},
        {{11, 7}, Qt::AlignHCenter | Qt::AlignTop, {20, 20}},
        {{11, 7}, Qt::AlignRight | Qt::AlignBottom, {29, 33}},
        {{11, 7}, Qt::AlignLeft, {10, 27}},       {{11, 7}, Qt::AlignJustify, {10, 27}},
    };
    for (const auto& r : rects)
        EXPECT_EQ(VeltrixGraphBase::PositionIn(r.size, r.alignment, rect), r.expected) << int(r.alignment);
    // The right and bottom edges belong to the rectangle: 40,40 stays where it is, and 41 is
    // pulled back to 40.
    const struct {
        QPoint in, out;
    } clamps[] = {{{5, 30}, {10, 30}}, {{45, 10}, {40, 20}}, {{20, 41}, {20, 40}}, {{40, 40}, {40, 40}}};
    for (const auto& r : clamps)
        EXPECT_EQ(VeltrixGraphBase::ClampedToRect(r.in, rect), r.out);
}

// Overrides the text output to record it, so the real drawing code runs but no glyph pixels get in
// the way of the colour probes.
class TestGrid : public GridBGDrawerBase<5, 5> {
public:
    struct Call {
        QString text;
        Qt::Alignment alignment;
        QPoint at;
    };
    QVector<Call> calls;
    // Index 2 has no text, on both axes. The tests use it to check that an empty legend causes no
    // text call.
    QString XLegend(int i) override { return i == 2 ? QString() : QStringLiteral("x%1").arg(i); }
    QString YLegend(int i) override { return i == 2 ? QString() : QStringLiteral("y%1").arg(i); }
    void DrawTextString(QPainter*, const QString& text, const QFont&, const QColor&, Qt::Alignment alignment,
                        const QPoint& at) override
    {
        calls.push_back({text, alignment, at});
    }
};

TEST(GraphBase, GridLinesLegendsAndSmallCells)
{
    const QColor bg(10, 20, 30), border(200, 0, 0), line(0, 200, 0), legend(0, 0, 200);
    // With 101 pixels a cell is 20.2 wide and line positions have to be rounded down, for example
    // 4 * 20.2 = 80.8 to 80. With 100 pixels the cells are exactly 20.
    for (int w : {101, 100}) {
        SCOPED_TRACE(w);
        TestGrid grid;
        grid.setGridColours(bg, border, line, legend);
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const QRect r(20, 20, w, w);
        grid.DrawGrid(&p, r, true, true, 3, 4);
        p.end();
        const double cell = w / 5.0;
        auto px = [&](int x, int y) { return QColor(img.pixel(x, y)); };
        // The fixed coordinate 50 falls between the grid lines at 40 and 60, so these probes meet
        // the border alone.
        EXPECT_EQ(px(r.left(), 50), border);
        EXPECT_EQ(px(r.right(), 50), border);
        EXPECT_EQ(px(50, r.top()), border) << "no grid line on the outer positions";
        EXPECT_EQ(px(50, r.bottom()), border);
        for (int i = 1; i < 5; ++i) {
            const int y = r.top() + int(std::floor(i * cell));
            const int x = r.left() + int(std::floor(i * cell));
            // Probing 3 pixels in from the border stays clear of both the border and the first
            // crossing line, so the colour can only come from line i.
            EXPECT_EQ(px(r.left() + 3, y), line) << i;
            EXPECT_EQ(px(x, r.top() + 3), line) << i;
            EXPECT_EQ(px(x + 2, y + 2), bg) << i;
        }
        // Rows 0..5 but the empty one, on both sides; columns below the grid.
        QVector<TestGrid::Call> rows, columns;
        // Rows and columns arrive in one list and are told apart by the first letter. Six
        // positions less the empty one make five; rows are labelled on both sides, hence ten
        // against five.
        for (const auto& c : grid.calls)
            (c.text.startsWith('y') ? rows : columns).push_back(c);
        ASSERT_EQ(rows.size(), 10);
        ASSERT_EQ(columns.size(), 5);
        // For each row the left legend comes first and the right one second, so rows[0] and
        // rows[1] are the two ends of the top line. Each is aligned away from the grid, with a gap
        // of 4 pixels.
        EXPECT_EQ(rows[0].at, QPoint(r.left() - 4, r.top()));
        EXPECT_EQ(rows[0].alignment, Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_EQ(rows[1].at, QPoint(r.right() + 4, r.top()));
        EXPECT_EQ(rows[1].alignment, Qt::AlignLeft | Qt::AlignVCenter);
        // The last legend is placed at 5 * cell, which is the full height: for 101 pixels that is
        // y = 121, one below r.bottom().
        EXPECT_EQ(rows.last().at.y(), r.top() + int(std::floor(5 * cell)));
        EXPECT_EQ(columns[0].at, QPoint(r.left() - 3, r.bottom() + 6));
        EXPECT_EQ(columns[0].alignment, Qt::AlignLeft | Qt::AlignTop);
        EXPECT_EQ(columns.last().text, QStringLiteral("x5"));
    }
    // Cells below 10 pixels: only the outlined background.
    for (QSize s : {QSize(49, 100), QSize(100, 49), QSize(3, 3)}) {
        // 49 pixels over five cells is 9.8, so being too small in one direction alone is enough to
        // drop lines and legends, whatever the other direction allows.
        TestGrid grid;
        grid.setGridColours(bg, border, line, legend);
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const QRect r(QPoint(20, 20), s);
        grid.DrawGrid(&p, r, true, true, 3, 4);
        p.end();
        EXPECT_TRUE(grid.calls.isEmpty());
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                ASSERT_EQ(QColor(img.pixel(x, y)), bg) << x << "," << y;
        EXPECT_EQ(QColor(img.pixel(r.left(), r.top())), border);
        // The outline must stay within the rectangle. QPainter's drawRect() with a one-pixel pen
        // reaches one pixel further right and down, which this transparent pixel would reveal.
        EXPECT_EQ(qAlpha(img.pixel(r.right() + 1, r.top())), 0);
    }
}

// ---- Equaliser editor -------------------------------------------------------------------------

struct Editor {
    // Declaration order matters: the widget is given a pointer to the graph, so the graph is
    // declared earlier, is built first and is destroyed later.
    Equaliser eq;
    VeltrixEqualizerGraph graph;
    APIVeltrixAudioEqualiser wrapper;
    VeltrixEqualizerWidget widget{QMargins(44, 17, 50, 60), 10, 16, &graph};

    explicit Editor(QSize size = QSize(600, 300))
    {
        widget.resize(size);
        for (int i = 0; i < 6; ++i) {
            // All six handles start at one spot, 0 dB at 1000 Hz, so a test that needs one certain
            // band must first move that band or those above it.
            eq.setBand(i, true, VeltrixEqualizerGraph::BandPass, 0, 1, 1000);
            // Range 2 reaches from 200 to 2000 Hz here, and 15 sets the bits of the ranges 1, 2, 4
            // and 8, so a switch in either direction is possible.
            eq.band(i).stub("GetFrequencyRange", 0, {2u});
            eq.band(i).stub("GetFrequencyRangeMinMax", 0, {200u, 2000u});
            eq.band(i).stub("GetSupportedFrequencyRanges", 0, {15u});
            eq.band(i).stub("SetGain", 0);
            eq.band(i).stub("SetFrequency", 0);
            eq.band(i).stub("SetFrequencyRange", 0);
        }
        // The graph and the wrapper are attached to the fake before the widget gets the wrapper,
        // and the queued signals are delivered last, so tests start from settled handles.
        graph.setInterface(&eq);
        wrapper.setInterface(&eq);
        widget.setInterface(&wrapper);
        QCoreApplication::processEvents();
    }
    ~Editor()
    {
        // Detaches from the outside in while all the members still exist: first the widget that
        // uses the wrapper, then the graph and the wrapper that use the fake.
        widget.setInterface(nullptr);
        graph.setInterface(nullptr);
        wrapper.setInterface(nullptr);
    }
    // Acts as the device's answer: values first, then the two change codes, then the event loop.
    // Leaving out the last step would keep the change in the queue.
    void report(int band, double gain, unsigned frequency)
    {
        eq.band(band).stub("GetGain", 0, {gain});
        eq.band(band).stub("GetFrequency", 0, {frequency});
        eq.band(band).notify(VynFourCC("ganC"));
        eq.band(band).notify(VynFourCC("frqC"));
        QCoreApplication::processEvents();
    }
    QPoint expectedHandle(double gain, unsigned frequency) const
    {
        // Holds for the default 600 by 300 widget only: 505 pixels of axis and 222 of height
        // between the margins. For 12 dB at 250 Hz, x is 44 + 186 = 230 and y is 17 + 111 - 66 =
        // 62, with the fractions cut off.
        const int aw = 600 - 1 - 44 - 50, a = 300 - 1 - 17 - 60;
        return QPoint(int(std::trunc(UiMixerItemRenderUtil::XOffFromHz(frequency, aw) + 44)),
                      17 + a / 2 - int(std::trunc(a * gain / 40)));
    }
    // Returns the setter calls made since the last clearing and then clears the whole record,
    // getters included. A second call therefore sees only what happened in between.
    std::vector<FakeCall> sets(int band)
    {
        std::vector<FakeCall> out;
        for (const FakeCall& c : eq.band(band).calls())
            if (c.name.rfind("Set", 0) == 0)
                out.push_back(c);
        eq.band(band).clearCalls();
        return out;
    }
    void press(QPoint at) { QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at); }
    void move(QPoint to)
    {
        // A drag reaches a widget as a move with no button of its own but the left one held, so
        // the event is built by hand with just these two values.
        QMouseEvent e(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &e);
    }
    void release(QPoint at) { QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at); }
};

TEST(EqualiserEditor, GeometryAndLegends)
{
    Editor e;
    EXPECT_EQ(e.widget.GetGridDRect(), QRect(QPoint(44, 17), QPoint(549, 239)));
    EXPECT_EQ(e.widget.axisWidth(), 505);
    EXPECT_EQ(e.widget.gridHeight(), 222);
    // YOffFromGain() includes the top margin, while GainFromYOff() counts from the top of the
    // grid. The two are not direct inverses: 17 and 0 both stand for +20 dB.
    EXPECT_EQ(e.widget.YOffFromGain(20), 17);
    EXPECT_EQ(e.widget.YOffFromGain(-20), 17 + 222);
    EXPECT_NEAR(e.widget.GainFromYOff(0), 20, 1e-9);
    EXPECT_NEAR(e.widget.GainFromYOff(222), -20, 1e-9);
    // Eight divisions of 5 dB have nine positions, and only the even ones carry a number.
    const QStringList legends = {"+20", "", "+10", "", "0", "", "-10", "", "-20"};
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(e.widget.YLegend(i), legends[i]);
}

TEST(EqualiserEditor, HandlesFollowReportsOnly)
{
    Editor e;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.widget.handlePosition(i), e.expectedHandle(0, 1000));
    e.report(2, 12, 250);
    EXPECT_EQ(e.widget.handlePosition(2), e.expectedHandle(12, 250));
    // A drag sends, but the handle waits for the band's report.
    const QPoint h = e.widget.handlePosition(2);
    e.eq.band(2).clearCalls();
    e.press(h);
    e.move(h + QPoint(30, 20));
    // The fake still reads 12 dB at 250 Hz, because SetGain and SetFrequency are merely recorded.
    // Moving the handle now would show a value the band never confirmed.
    EXPECT_EQ(e.widget.handlePosition(2), h);
    e.release(h + QPoint(30, 20));
    EXPECT_EQ(e.widget.draggedBand(), -1);
    // Absurd reports keep the handle on the grid.
    const struct {
        // A NaN gain counts as 0 dB and an infinite one as the limit on its side. Frequencies
        // outside the axis go to its nearer end.
        double gain;
        unsigned frequency;
        QPoint expected;
    } rows[] = {{kNaN, 0, e.expectedHandle(0, 20)}, {kInf, 4000000000u, e.expectedHandle(20, 19000)},
                {-1e9, 19000, e.expectedHandle(-20, 19000)}};
    for (const auto& r : rows) {
        e.report(3, r.gain, r.frequency);
        EXPECT_EQ(e.widget.handlePosition(3), r.expected) << r.gain;
    }
}

TEST(EqualiserEditor, DragsSendGainAndFrequencyClampedToTheGrid)
{
    Editor e;
    const QRect g = e.widget.GetGridDRect();
    const QPoint h = e.widget.handlePosition(4);
    e.eq.band(4).clearCalls();
    // Band 4 lies under band 5 at the same place: the top band wins.
    e.press(h + QPoint(7, -8));
    EXPECT_EQ(e.widget.draggedBand(), 5);
    e.release(h);
    // Moves band 5 out of the way; with it gone from that spot, band 4 is the topmost handle there
    // for the rows below.
    e.report(5, 0, 4000);

    const struct {
        QPoint to;
        double gain; // NaN: not sent, the handle stays on its row
        unsigned frequency;
        int range; // 0: no range change
    } rows[] = {
        {{g.left() + 200, e.widget.handlePosition(4).y()},
         std::nan(""),
         unsigned(std::trunc(UiMixerItemRenderUtil::HzFromXOff(200, 505))),
         0},
        {{-50, -50}, 20.0, 20, 1},       // beyond the grid: on its corner; near the low limit: one range down
        {{5000, 5000}, -20.0, 19000, 4}, // beyond the other corner: one range up
        {{g.left() + 10, g.top()}, 20.0, unsigned(std::trunc(UiMixerItemRenderUtil::HzFromXOff(10, 505))), 1},
    };
    for (const auto& r : rows) {
        // No report follows a drag, so the handle is back in the same place for each row and the
        // rows do not depend on one another.
        e.press(e.widget.handlePosition(4));
        ASSERT_EQ(e.widget.draggedBand(), 4);
        // Cleared after the press, so the record holds only what the move and the release cause.
        e.eq.band(4).clearCalls();
        e.move(r.to);
        e.release(r.to);
        const auto sets = e.sets(4);
        SCOPED_TRACE(r.to.x());
        const size_t gains = std::isnan(r.gain) ? 0 : 1;
        // A frequency is sent in every row, a gain only if the row changed, and a range only near
        // a limit. The exact count also shows that releasing at the last position sends nothing
        // twice.
        ASSERT_EQ(sets.size(), gains + (r.range ? 2u : 1u));
        if (gains) {
            EXPECT_EQ(sets[0].name, "SetGain");
            EXPECT_NEAR(sets[0].inputs.value(0).toDouble(), r.gain, 1e-9);
        }
        if (r.range) {
            // The order is gain, range, frequency: the range switch goes out before the frequency
            // that caused it.
            EXPECT_EQ(sets[gains].name, "SetFrequencyRange");
            EXPECT_EQ(sets[gains].inputs.value(0).toUInt(), unsigned(r.range));
        }
        EXPECT_EQ(sets.back().name, "SetFrequency");
        EXPECT_EQ(sets.back().inputs.value(0).toUInt(), r.frequency);
    }
}

TEST(EqualiserEditor, RangeSwitchingStaysWithinLowAndHigh)
{
    // Ranges are single bits, 1 for Low up to 8 for High, and supported is a mask of them. The
    // mask 7 lacks 8, so range 4 cannot move up; the mask 12 lacks 1, so range 2 cannot move down.
    const struct {
        unsigned range, minimum, maximum, supported;
        bool toLeft;
        int expected; // 0: no change
    } rows[] = {
        {1, 20, 300, 15, true, 0},     // Low stays Low
        {8, 5000, 19000, 15, false, 0}, // High stays High
        {2, 200, 2000, 15, true, 1},   {4, 1000, 8000, 15, false, 8},
        {4, 1000, 8000, 7, false, 0},  // High not supported
        {2, 200, 2000, 12, true, 0},   // Low not supported
        {8, 5000, 19000, 15, true, 4},
    };
    for (const auto& r : rows) {
        Editor e;
        auto& band = e.eq.band(0);
        band.stub("GetFrequencyRange", 0, {r.range});
        band.stub("GetFrequencyRangeMinMax", 0, {r.minimum, r.maximum});
        band.stub("GetSupportedFrequencyRanges", 0, {r.supported});
        band.clearCalls();
        // 39 Hz from the limit is just inside the 40 Hz zone that asks for a neighbouring range,
        // for example 239 Hz above a minimum of 200.
        e.widget.UpdateBandFrequency(0, r.toLeft ? r.minimum + 39 : r.maximum - 39);
        const auto sets = e.sets(0);
        ASSERT_EQ(sets.size(), r.expected ? 2u : 1u) << r.range;
        if (r.expected) {
            EXPECT_EQ(sets[0].inputs.value(0).toUInt(), unsigned(r.expected));
        }
    }
    // Not within 40 Hz of a limit: frequency only. An unreadable range state: nothing at all.
    Editor e;
    e.eq.band(1).clearCalls();
    // 240 is exactly 40 Hz above the minimum, and this distance no longer counts as near.
    e.widget.UpdateBandFrequency(1, 240);
    EXPECT_EQ(e.sets(1).size(), 1u);
    // Once the limits cannot be read, even the plain SetFrequency is held back, although 210 Hz
    // would otherwise have asked for a switch.
    e.eq.band(1).stub("GetFrequencyRangeMinMax", E_FAIL);
    e.widget.UpdateBandFrequency(1, 210);
    EXPECT_TRUE(e.sets(1).empty());
}

// A drag moves the handle by the pointer's movement from wherever on the handle it was pressed, and
// sends only the axis that moved: a vertical drag keeps the frequency, a horizontal one the gain;
// back at its start an axis sends the band's own value from the press.
TEST(EqualiserEditor, ADragSendsOnlyTheAxisThatMoved)
{
    Editor e;
    e.eq.band(0).stub("GetFrequencyRange", 0, {1u}); // Low, 20 to 500 Hz: no range changes here
    e.eq.band(0).stub("GetFrequencyRangeMinMax", 0, {20u, 500u});
    // The handle for 4.5 dB is 24 rows above the centre (24.975 cut off), and that row reads back
    // as 24 * 40 / 222, about 4.32 dB. Sending 4.5 therefore proves that the pressed value was
    // kept and not worked out from pixels.
    e.report(0, 4.5, 100); // a gain that no handle row stands for exactly
    const QPoint h = e.widget.handlePosition(0);
    const QRect g = e.widget.GetGridDRect();
    const int a = e.widget.gridHeight();
    // Gain for a widget row, by the same whole-pixel centre the handle uses: ten rows above the
    // start is 34 * 40 / 222, about 6.13 dB.
    const auto gainAt = [&](int y) { return double((a - (y - g.top())) - a / 2) * 40 / a; };
    const auto hzAt = [&](int x) { return unsigned(std::trunc(e.widget.HzFromXOff(x - g.left()))); };
    const auto names = [](const std::vector<FakeCall>& calls) {
        std::string s;
        for (const FakeCall& c : calls)
            s += c.name + " ";
        return s;
    };
    // Moves are counted from the press point, but the expected values from the handle's centre h,
    // so a grip off centre must not make the handle jump. When the pointer returns to the start
    // column, 100 Hz is expected; the column itself would read back as 99.
    const struct {
        const char* what;
        QPoint grip;               // where on the handle the press lands
        std::vector<QPoint> moves; // from the press
        std::vector<std::pair<std::string, double>> sent;
    } rows[] = {
        {"straight up",
         {0, 0},
         {{0, -10}, {0, -30}},
         {{"SetGain", gainAt(h.y() - 10)}, {"SetGain", gainAt(h.y() - 30)}}},
        {"up, gripped off centre", {5, -4}, {{0, -20}}, {{"SetGain", gainAt(h.y() - 20)}}},
        {"sideways", {-3, 6}, {{40, 0}}, {{"SetFrequency", double(hzAt(h.x() + 40))}}},
        {"sideways, then straight up from the start column",
         {2, 2},
         {{40, 0}, {0, -20}},
         {{"SetFrequency", double(hzAt(h.x() + 40))}, {"SetGain", gainAt(h.y() - 20)}, {"SetFrequency", 100}}},
        {"up and back", {0, 0}, {{0, -20}, {0, 0}}, {{"SetGain", gainAt(h.y() - 20)}, {"SetGain", 4.5}}},
        {"pressed and let go", {4, 4}, {{0, 0}}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        e.eq.band(0).clearCalls();
        const QPoint at = h + r.grip;
        e.press(at);
        ASSERT_EQ(e.widget.draggedBand(), 0);
        for (const QPoint& m : r.moves)
            e.move(at + m);
        // Releases where the last move ended, so that the release adds no movement of its own.
        e.release(at + r.moves.back());
        const auto sets = e.sets(0);
        ASSERT_EQ(sets.size(), r.sent.size()) << names(sets);
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(sets[i].name, r.sent[i].first) << i;
            EXPECT_NEAR(sets[i].inputs.value(0).toDouble(), r.sent[i].second, 1e-9) << i;
        }
    }
}

TEST(EqualiserEditor, PressThatMissesChangesNothing)
{
    Editor e;
    for (int i = 0; i < 6; ++i)
        e.eq.band(i).clearCalls();
    // This point lies in the margin, outside the grid and far from the handles. The move after it
    // has the button held but no band caught, and must send nothing.
    e.press(QPoint(10, 10));
    EXPECT_EQ(e.widget.draggedBand(), -1);
    e.move(QPoint(300, 100));
    e.release(QPoint(300, 100));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(e.sets(i).empty());
    // Just outside the hit box.
    const QPoint h = e.widget.handlePosition(0);
    // The hit box is not symmetric: it reaches 8 pixels to the left but only 7 to the right, so +8
    // misses while -8 still hits.
    e.press(h + QPoint(8, 0));
    EXPECT_EQ(e.widget.draggedBand(), -1);
    e.press(h + QPoint(-8, 7));
    EXPECT_EQ(e.widget.draggedBand(), 5);
}

TEST(EqualiserEditor, GridCacheAndLineSet)
{
    for (QSize size : {QSize(600, 300), QSize(400, 300)}) {
        Editor e(size);
        e.widget.show();
        // repaint() does nothing for a widget that is not visible, so the build count is only
        // meaningful once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.widget));
        e.widget.repaint();
        e.report(1, 5, 500);
        e.widget.repaint();
        // The report between the two paints changes the curve and a handle, neither of which is
        // part of the cached grid.
        EXPECT_EQ(e.widget.gridBuilds(), 1) << "painting and reports reuse the grid";
        const bool wide = size.width() == 600;
        EXPECT_EQ(e.widget.frequencyLines().size(), wide ? 10 : 5);
        const QImage cache = e.widget.gridCache().toImage();
        const int r = testRatio();
        const QRect g = e.widget.GetGridDRect();
        const int aw = e.widget.axisWidth();
        auto probe = [&](int hz) {
            // The cached pixmap is in device pixels, hence the factor r. Twenty pixels below the
            // top lies between the first two horizontal lines, which are 27.75 apart, so only a
            // vertical line can colour the probe.
            const int x = int(std::trunc(UiMixerItemRenderUtil::XOffFromHz(hz, aw) + g.left()));
            return QColor(cache.pixel(x * r, (g.top() + 20) * r));
        };
        EXPECT_EQ(probe(1000), ColourPalette::kMistGrey);
        // The narrow widget uses a smaller set of lines without 31 Hz, and the background shows
        // there instead.
        EXPECT_EQ(probe(31), wide ? ColourPalette::kMistGrey : ColourPalette::kWhaleGrey);
        e.widget.resize(size + QSize(20, 0));
        e.widget.repaint();
        EXPECT_EQ(e.widget.gridBuilds(), 2);
    }
}

TEST(EqualiserEditor, GreyWhileTheEqualiserIsDisabled)
{
    for (bool enabled : {true, false}) {
        Editor e;
        e.eq.stub("GetEnabled", 0, {enabled});
        // Takes band 0 away from the five handles at 1000 Hz, which would otherwise cover its
        // outline.
        e.report(0, 10, 100);
        const QPoint h = e.widget.handlePosition(0);
        const audiotest::Grab g(&e.widget);
        const QColor outline = g.at(h.x(), h.y() - 6);
        const QColor want = enabled ? ColourPalette::kAquamarine : ColourPalette::kSmokeGrey;
        const QColor other = enabled ? ColourPalette::kSmokeGrey : ColourPalette::kAquamarine;
        // Sum of the three channel differences. Smoothed edges blend with the background, so the
        // tests ask which colour is nearer instead of expecting an exact match.
        auto dist = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        EXPECT_LT(dist(outline, want), dist(outline, other)) << outline;

        // A curve near +10 dB (make-up gain): its line crosses the middle of the grid near y 72.
        e.eq.stub("GetGain", 0, {10.0});
        e.eq.notify(VynFourCC("ganC"));
        QCoreApplication::processEvents();
        const QColor curveWant = enabled ? ColourPalette::kQzCyan : ColourPalette::kSmokeGrey;
        const QColor curveOther = enabled ? ColourPalette::kSmokeGrey : ColourPalette::kQzCyan;
        // A second grab is needed: the first one holds the picture from before the make-up gain
        // changed.
        const audiotest::Grab grab(&e.widget);
        // 1000 is above the largest possible distance of 3 * 255 = 765, so the first probe always
        // replaces it.
        int toWant = 1000, toOther = 1000;
        for (int y = 66; y < 80; ++y) {
            toWant = std::min(toWant, dist(grab.at(300, y), curveWant));
            toOther = std::min(toOther, dist(grab.at(300, y), curveOther));
        }
        // The closeness limit shows that the line really was met; comparing the two distances
        // alone could pass on plain background.
        EXPECT_LT(toWant, 40);
        EXPECT_LT(toWant, toOther);
    }
}

// ---- Dynamics graph ---------------------------------------------------------------------------

struct DynamicsSpec {
    // Every stage is off by default, so a case names only what it uses. cRatio starts at 1 because
    // outputDB() divides by it.
    bool expander = false, gate = false;
    double eThreshold = 0, eRatio = 0, eRange = 0;
    bool compressor = false;
    double cThreshold = 0, cRatio = 1;
    bool limiter = false;
    double lThreshold = 0;
    double makeUp = 0;
};

// The output level for an input level, in dB.
double outputDB(const DynamicsSpec& d, double in)
{
    // Works in stage order: expander, compressor, limiter, then make-up. Each stage compares its
    // threshold with the level left by the one before, not with the input.
    double level = in;
    if (d.expander) {
        // Gate mode replaces the set ratio by 5, and the range caps the reduction. With threshold
        // -40 and range 30, an input of -45 drops by 4 * 5 = 20 to -65, while -60 would drop by 80
        // but is held at 30 and ends at -90.
        const double ratio = d.gate ? 5 : d.eRatio;
        if (level <= d.eThreshold)
            level -= std::min((ratio - 1) * (d.eThreshold - level), d.eRange);
    }
    // With threshold -30 and ratio 4, an input of -10 becomes -30 + 20 / 4 = -25 before make-up.
    if (d.compressor && level > d.cThreshold)
        level = d.cThreshold + (level - d.cThreshold) / d.cRatio;
    if (d.limiter && level >= d.lThreshold)
        level = d.lThreshold;
    // Make-up comes after the limiter, so the result can exceed the limiter's threshold and even 0
    // dB, which the "held at 0 dB" case relies on.
    return level + d.makeUp;
}

void stubDynamics(graphtest::Dynamics& p, const DynamicsSpec& d)
{
    p.stub("GetMakeupGain", 0, {d.makeUp});
    p.expander.stub("GetEnabled", 0, {d.expander});
    p.expander.stub("GetGateMode", 0, {d.gate});
    p.expander.stub("GetThreshold", 0, {d.eThreshold});
    p.expander.stub("GetRatio", 0, {d.eRatio});
    p.expander.stub("GetRange", 0, {d.eRange});
    p.compressor.stub("GetEnabled", 0, {d.compressor});
    p.compressor.stub("GetThreshold", 0, {d.cThreshold});
    p.compressor.stub("GetRatio", 0, {d.cRatio});
    p.limiter.stub("GetEnabled", 0, {d.limiter});
    p.limiter.stub("GetThreshold", 0, {d.lThreshold});
}

TEST(DynamicsGraph, CurveAndMarkers)
{
    const struct {
        const char* name;
        DynamicsSpec d;
        bool masterOut;
    } cases[] = {
        {"limiter", [] { DynamicsSpec d; d.limiter = true; d.lThreshold = -10; return d; }(), false},
        {"gate", [] { DynamicsSpec d; d.expander = d.gate = true; d.eThreshold = -40; d.eRatio = 2; d.eRange = 30; return d; }(), false},
        {"expander below the scale",
         [] { DynamicsSpec d; d.expander = true; d.eThreshold = -30; d.eRatio = 3; d.eRange = 100; return d; }(), false},
        {"compressor with make-up",
         [] { DynamicsSpec d; d.compressor = true; d.cThreshold = -30; d.cRatio = 4; d.makeUp = 10; return d; }(), false},
        {"held at 0 dB",
         [] { DynamicsSpec d; d.compressor = true; d.cThreshold = -20; d.cRatio = 2; d.makeUp = 40; d.limiter = true; d.lThreshold = -5; return d; }(), false},
        {"master out",
         [] { DynamicsSpec d; d.expander = true; d.eThreshold = -50; d.eRatio = 4; d.eRange = 50; d.compressor = true; d.cThreshold = -15; d.cRatio = 3; return d; }(), true},
    };
    // Corners are inclusive: the rectangle is 201 by 101, with right() 210 and bottom() 105. The
    // expected coordinates below are built from these numbers.
    const QRect rect(QPoint(10, 5), QPoint(210, 105));
    for (const auto& c : cases)
        for (int step : {1, 2}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(step);
            // For the master output the fake is built with false, and the test then expects
            // neither a marker nor any effect from the expander, although its stubs say it is
            // enabled.
            graphtest::Dynamics p(!c.masterOut);
            stubDynamics(p, c.d);
            VeltrixDynamicsGraph g;
            QSignalSpy changed(&g, &VeltrixDynamicsGraph::graphChanged);
            g.setInterface(&p);
            QCoreApplication::processEvents();
            EXPECT_GT(changed.count(), 0);
            graphtest::RecordingDevice dev;
            {
                // The inner scope ends the painter before the recorded lines are read.
                QPainter painter(&dev);
                g.draw(painter, rect, step);
            }
            auto& lines = dev.drawn();
            const bool expander = c.d.expander && !c.masterOut;
            // Markers first, in stage order.
            size_t k = 0;
            auto vertical = [&](double threshold, const QColor& colour) {
                ASSERT_LT(k, lines.size());
                // The 0 to 100 dB scale spans 200 pixels from the left edge: a threshold of -40
                // gives 0.6 * 200 + 10 = 130. An ASSERT failing in here leaves only the lambda,
                // not the test.
                const int x = int(std::trunc((threshold + 100) / 100 * 200 + 10));
                EXPECT_EQ(lines[k].colour, colour);
                EXPECT_EQ(lines[k].line, QLineF(x, 105, x, 7));
                ++k;
            };
            if (expander)
                vertical(c.d.eThreshold, ColourPalette::kTeal);
            if (c.d.compressor)
                vertical(c.d.cThreshold, ColourPalette::kSeascapeBlue);
            if (c.d.limiter) {
                ASSERT_LT(k, lines.size());
                // The limiter's line is drawn at its output level, so make-up is added and the sum
                // stops at the top. A threshold of -10 gives 105 - 98 * 0.9 = 16.8, cut to 16.
                const int y = int(std::trunc((7 - 105) * std::min(1.0, (c.d.lThreshold + 100) / 100 + c.d.makeUp / 100) + 105));
                EXPECT_EQ(lines[k].colour, ColourPalette::kAzureBlue);
                EXPECT_EQ(lines[k].line, QLineF(10, y, 210, y));
                ++k;
            }
            DynamicsSpec d = c.d;
            d.expander = expander;
            // The curve divides by the full width of 201, while the markers use 200. The last
            // sample at x = 210 is therefore 200 / 201, slightly below 0 dB input.
            const double W = 201, yTop = 6, H = 105 - 6;
            double prevIn = 0, prevOut = 0;
            int segments = 0, red = 0;
            // min() makes the last sample fall on the right edge. The loop has to be left by the
            // break below, since x would stay at 210 for ever.
            for (int x = 10;; x = std::min(x + step, 210)) {
                const double in = (x - 10) / W;
                double out = (outputDB(d, in * 100 - 100) + 100) / 100;
                // Levels are scaled so that 0 is -100 dB and 1 is 0 dB. A sample below the scale
                // draws nothing but still becomes the previous point.
                if (out >= 0) {
                    // The first sample has no predecessor and starts at its own level, which makes
                    // a segment of no length.
                    const double s = in == 0 ? out : prevOut;
                    // A segment is red only if both ends reach 0 dB, so the one climbing up to the
                    // limit is still lime.
                    const bool isRed = out >= 1 && s >= 1;
                    out = std::min(out, 1.0);
                    ASSERT_LT(k, lines.size()) << x;
                    const graphtest::DrawnLine& l = lines[k++];
                    EXPECT_EQ(l.colour, isRed ? ColourPalette::kRed : ColourPalette::kLime) << x;
                    EXPECT_NEAR(l.width, 1.1, 1e-9);
                    EXPECT_NEAR(l.line.x1(), prevIn * W + 10, 1e-9) << x;
                    // When the previous sample was below the scale, the segment starts on the
                    // bottom edge at that sample's x, so the line enters from the border.
                    EXPECT_NEAR(l.line.y1(), s < 0 ? 105 : (1 - s) * H + yTop, 1e-7) << x;
                    EXPECT_NEAR(l.line.x2(), in * W + 10, 1e-9) << x;
                    EXPECT_NEAR(l.line.y2(), (1 - out) * H + yTop, 1e-7) << x;
                    ++segments;
                    red += isRed;
                }
                // Updated for skipped samples as well; otherwise the next segment drawn would
                // stretch back to the last visible one.
                prevIn = in;
                prevOut = out;
                if (x >= 210)
                    break;
            }
            // Every recorded line must be accounted for; this catches extra ones after the last
            // segment.
            EXPECT_EQ(k, lines.size());
            EXPECT_GT(segments, 0);
            if (std::string(c.name) == "held at 0 dB") {
                EXPECT_GT(red, 0);
            } else {
                EXPECT_EQ(red, 0);
            }
            if (std::string(c.name) == "expander below the scale") {
                EXPECT_LT(segments, 201 / step) << "negative samples are skipped";
            }
            g.setInterface(nullptr);
        }
}

TEST(DynamicsGraph, NothingWithEveryStageOffAndBadReports)
{
    graphtest::Dynamics p;
    // With the default settings all stages are off, and the graph must then stay empty, without
    // even the straight line of an unchanged signal.
    stubDynamics(p, DynamicsSpec());
    VeltrixDynamicsGraph g;
    g.setInterface(&p);
    graphtest::RecordingDevice dev;
    {
        QPainter painter(&dev);
        g.draw(painter, QRect(0, 0, 100, 100), 1);
    }
    EXPECT_TRUE(dev.drawn().empty());

    DynamicsSpec bad;
    bad.expander = bad.compressor = bad.limiter = true;
    for (double v : {kNaN, kInf, -kInf, 1e300, 0.0}) {
        // One value goes into all thresholds, ratios, the range and the make-up at once, so
        // infinities can meet and cancel to NaN, and 0.0 puts a zero in the compressor's ratio.
        bad.eThreshold = bad.cThreshold = bad.lThreshold = v;
        bad.eRatio = bad.cRatio = bad.eRange = bad.makeUp = v;
        stubDynamics(p, bad);
        graphtest::RecordingDevice d2;
        {
            QPainter painter(&d2);
            // The step of 0 is deliberate: drawing has to end even though such a step would never
            // move x along.
            g.draw(painter, QRect(0, 0, 100, 100), 0);
        }
        for (const auto& l : d2.drawn())
            ASSERT_TRUE(std::isfinite(l.line.x1()) && std::isfinite(l.line.y1()) && std::isfinite(l.line.x2()) &&
                        std::isfinite(l.line.y2()))
                << v;
    }
    // Detaching must release the stages along with the processor itself.
    g.setInterface(nullptr);
    EXPECT_EQ(p.subscriberCount(), 0u);
    EXPECT_EQ(p.compressor.subscriberCount(), 0u);
}

} // namespace
