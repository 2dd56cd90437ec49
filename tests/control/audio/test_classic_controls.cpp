// The classic mixer's strip base, gain fader with its validator, balance dial and output dials.
#include "AudioBalance.h"
#include "AudioFader.h"
#include "AudioGainText.h"
#include "AudioMixer.h"
#include "AudioOutputs.h"
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "FakeInterfaces.h"
#include "OwnProcess.h"
#include "SwitcherPixmap.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// ---- gain texts and the validator ------------------------------------------------------------------

struct FixupCase {
    const char* typed;
    const char* shown;
};

void checkFixups(const FixupCase* cases, size_t n)
{
    AudioGainValidator v;
    for (size_t i = 0; i < n; ++i) {
        QString t = QString::fromUtf8(cases[i].typed);
        v.fixup(t);
        EXPECT_EQ(t, QString::fromUtf8(cases[i].shown)) << "typed " << cases[i].typed;
    }
}

// A text that is no number stays as it is: its fader shows its gain again and sends nothing.
TEST(ClassicGainText, ValidatorFixesUpIntoTheFaderRange)
{
    const FixupCase cases[] = {{"3", "+3.00"},        {"-70", "-inf"},    {"0", "+0.00"}, {"9", "+6.00"},
                               {"-60", "-60.00"},     {"-60.01", "-inf"}, {"abc", "abc"}, {"-inf", "-inf"},
                               {"-12.345", "-12.35"}, {"+2.5", "+2.50"},  {"", ""},
                               {"1e3", "+6.00"},      {"-2e1", "-20.00"}};
    checkFixups(cases, sizeof cases / sizeof *cases);
}

TEST(ClassicGainText, ValidatorAcceptsNumbersAndMinusInfinityOnly)
{
    AudioGainValidator v;
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {{"-6", QValidator::Acceptable},   {"+3.5", QValidator::Acceptable}, {"-inf", QValidator::Acceptable},
                 {"abc", QValidator::Invalid},     {"3,5", QValidator::Acceptable},  {"1e3", QValidator::Acceptable},
                 {"3,", QValidator::Intermediate}, {"3,5,1", QValidator::Invalid}};
    for (const auto& c : cases) {
        QString t = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(v.validate(t, pos) == QValidator::Acceptable, c.state == QValidator::Acceptable) << c.text;
    }
}

// The same texts where the decimal point is a comma: a locale made with localedef in the build tree,
// taken by the test program as its system locale in a process of its own.
TEST(ClassicGainText, CommaLocaleUsesTheCommaEverywhere)
{
    testsupport::inItsOwnProcessInLocale(IXOR_TEST_LOCALE_DIR, "de_DE.UTF-8", [] {
        ASSERT_EQ(QLocale().decimalPoint(), QLatin1Char(','));
        const FixupCase cases[] = {{"3", "+3,00"}, {"-70", "-inf"}, {"2,5", "+2,50"}, {"-12,345", "-12,35"},
                                   {"9", "+6,00"}};
        checkFixups(cases, sizeof cases / sizeof *cases);
        AudioGainValidator v;
        QString comma = QStringLiteral("-3,5");
        QString dot = QStringLiteral("-3.5");
        int pos = 0;
        EXPECT_EQ(v.validate(comma, pos), QValidator::Acceptable);
        EXPECT_EQ(v.validate(dot, pos), QValidator::Acceptable); // a full stop is the decimal point too
        EXPECT_EQ(AudioGain::text(-7.25), QStringLiteral("-7,25"));
        AudioMonitorFader monitor;
        monitor.setValue(2.5);
        EXPECT_EQ(monitor.valueText(), QStringLiteral("+2,50"));
    });
}

TEST(ClassicGainText, RoundingToAFifthOfADecibel)
{
    const struct {
        double in, out;
    } cases[] = {{-7.31, -7.4}, {-7.29, -7.2}, {2.5, 2.6}, {0.1, 0.2}, {-0.1, -0.2}, {0.09, 0}, {-kInf, -kInf}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AudioGain::roundToFifth(c.in), c.out) << c.in;
}

// ---- the fader -----------------------------------------------------------------------------------------

struct FaderWindow {
    FaderWindow()
    {
        fader.resize(fader.width(), 400);
        fader.show();
    }
    AudioFader fader;
};

TEST(ClassicFader, PeakReadoutTextsAndColours)
{
    AudioFader fader;
    const struct {
        double peak;
        const char* text;
        QColor colour;
    } cases[] = {{0, "0.00", ColourPalette::kRed},      {-0.001, "-0.01", ColourPalette::kRed},
                 {-0.005, "-0.01", ColourPalette::kRed}, {-9, "-9.00", ColourPalette::kGreen},
                 {-8.99, "-8.99", ColourPalette::kRed},  {-60, "-60.00", ColourPalette::kGreen},
                 {3, "-0.01", ColourPalette::kRed}}; // at or above -0.005: -0.01
    for (const auto& c : cases) {
        fader.setVuLevels(-20, -20, c.peak, c.peak - 5);
        EXPECT_EQ(fader.peakReadout()->text(), QString::fromLatin1(c.text)) << c.peak;
        EXPECT_EQ(fader.peakReadout()->palette().color(QPalette::WindowText), c.colour) << c.peak;
    }
    // Below -60 the readout empties and keeps its colour; the larger channel's peak counts.
    fader.setVuLevels(-20, -20, -9, -9);
    fader.setVuLevels(-20, -20, -61, -70);
    EXPECT_TRUE(fader.peakReadout()->text().isEmpty());
    EXPECT_EQ(fader.peakReadout()->palette().color(QPalette::WindowText), ColourPalette::kGreen);
    fader.setVuLevels(-20, -20, -70, -3);
    EXPECT_EQ(fader.peakReadout()->text(), QStringLiteral("-3.00"));
    // Unreadable levels read as silence and light nothing.
    fader.setVuLevels(std::nan(""), std::nan(""), std::nan(""), std::nan(""));
    EXPECT_TRUE(fader.peakReadout()->text().isEmpty());
    EXPECT_FALSE(fader.meter()->leftClip());
}

// Under the program's style sheet nothing of the slider is drawn over the peak readout: with the
// gain at 0 dB and no peak to show, the readout's area is the top housing alone.
TEST(ClassicFader, NothingOfTheSliderCrossesThePeakReadout)
{
    QFile sheet(QStringLiteral(":/StyleSheet"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    {
        AudioFader fader;
        fader.resize(fader.width(), 330);
        fader.setVuLevels(-70, -70, -70, -70);
        fader.ensurePolished();
        const QImage shot = fader.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const SwitcherPixmap housing(QStringLiteral(":/AudioMixer_Fader_Housing_Top.png"));
        ASSERT_FALSE(housing.isNull());
        const QImage top = housing.toImage().convertToFormat(QImage::Format_ARGB32);
        // Both in device pixels: the housing's twin for the screen's ratio.
        ASSERT_EQ(shot.devicePixelRatio(), testRatio());
        ASSERT_EQ(top.devicePixelRatio(), testRatio());
        ASSERT_EQ(top.width(), shot.width());
        int differing = 0;
        for (int y = 0; y < top.height(); ++y)
            for (int x = 0; x < top.width(); ++x)
                // Only where the housing is opaque (its rounded corners show what is behind).
                if (qAlpha(top.pixel(x, y)) == 255 && shot.pixel(x, y) != top.pixel(x, y) && differing++ < 8)
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << QColor(shot.pixel(x, y)).name().toStdString()
                                  << " over " << QColor(top.pixel(x, y)).name().toStdString();
        EXPECT_EQ(differing, 0);
        // The slot below it is still drawn (the fader's own black slot).
        EXPECT_EQ(QColor(shot.pixel(37 * testRatio(), 100 * testRatio())), QColor(ColourPalette::kBlack));
    }
    qApp->setStyleSheet(QString());
}

TEST(ClassicFader, TypedGainsAreFixedUpAndSentOnce)
{
    FaderWindow w;
    QSignalSpy sent(&w.fader, &AudioFader::gainChanged);
    const struct {
        const char* typed;
        const char* shown;
        double gain;
    } cases[] = {{"-70", "-inf", -kInf}, {"9", "+6.00", 6}, {"-3.5", "-3.50", -3.5}};
    for (const auto& c : cases) {
        sent.clear();
        w.fader.gainEntry()->setText(QString::fromLatin1(c.typed));
        w.fader.onFaderTextChanged();
        EXPECT_EQ(w.fader.gainEntry()->text(), QString::fromLatin1(c.shown));
        ASSERT_EQ(sent.count(), 1) << c.typed;
        EXPECT_EQ(sent[0][0].toDouble(), c.gain);
        EXPECT_EQ(w.fader.slider()->value(), c.gain);
    }
    // Letters never get into the entry.
    w.fader.gainEntry()->clear();
    w.fader.gainEntry()->setFocus();
    QTest::keyClicks(w.fader.gainEntry(), QStringLiteral("ab-1"));
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("-1"));
}

TEST(ClassicFader, ReportedGainsFollowUnlessHeldAndEmitNothing)
{
    FaderWindow w;
    QSignalSpy sent(&w.fader, &AudioFader::gainChanged);
    w.fader.setGain(-10);
    EXPECT_EQ(w.fader.slider()->value(), -10);
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("-10.00"));
    // Bad reports sit at the scale's ends.
    const struct {
        double report, value;
        const char* text;
    } bad[] = {{std::nan(""), -kInf, "-inf"}, {kInf, 6, "+6.00"}, {-kInf, -kInf, "-inf"},
               {50, 6, "+6.00"},               {-1000, -kInf, "-inf"}};
    for (const auto& b : bad) {
        w.fader.setGain(-10);
        w.fader.setGain(b.report);
        EXPECT_EQ(w.fader.slider()->value(), b.value) << b.report;
        EXPECT_EQ(w.fader.gainEntry()->text(), QString::fromLatin1(b.text)) << b.report;
    }
    EXPECT_EQ(sent.count(), 0);

    // Held: reports change nothing; the release reports the held value once.
    w.fader.setGain(-10);
    QSlider* s = w.fader.slider()->slider();
    s->setSliderDown(true);
    w.fader.onFaderPressed();
    EXPECT_EQ(w.fader.gainEntry()->palette().color(QPalette::Text), ColourPalette::kDawnOrange);
    w.fader.setGain(-30);
    EXPECT_EQ(w.fader.slider()->value(), -10);
    EXPECT_EQ(sent.count(), 0);
    s->setSliderDown(false);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toDouble(), -10);
    EXPECT_EQ(w.fader.gainEntry()->palette().color(QPalette::Text), ColourPalette::kSmokeGrey);
}

TEST(ClassicFader, ScaleMarksFollowTheHeight)
{
    for (int H : {300, 401}) {
        AudioFader fader;
        fader.resize(fader.width(), H);
        fader.show();
        const int h9 = QFontMetrics(SwitcherFont(13, 1, false)).height();
        const int h10 = QFontMetrics(SwitcherFont(12, 1, false)).height();
        const int usable = H - h9 - 74;
        VUFaderConversion c;
        const auto& marks = AudioFader::levelMarks();
        ASSERT_EQ(marks.size(), 6);
        EXPECT_EQ(marks[0].label, QStringLiteral("+6 -"));
        EXPECT_EQ(marks[1].label, QStringLiteral("0 -"));
        EXPECT_EQ(marks[5].label, QStringLiteral("-60 -"));
        for (int i = 0; i < marks.size(); ++i) {
            const int top = int(std::trunc(usable - c.toY(marks[i].level) * usable / 100 + 31));
            const QRect r = fader.markRects()[i];
            if (marks[i].level == 0) {
                const int d = qRound((h10 - h9) / 2.0);
                EXPECT_EQ(r, QRect(QPoint(5, top - d), QPoint(24, top - d + h10 - 1)));
                EXPECT_EQ(fader.meterTop(), top - d - 7);
                EXPECT_EQ(fader.meter()->geometry(), QRect(QPoint(55, top - d - 7), QPoint(69, H - 35)));
            } else {
                EXPECT_EQ(r, QRect(QPoint(5, top), QPoint(24, top + h9 - 1))) << marks[i].level;
            }
        }
        EXPECT_EQ(fader.slider()->slider()->geometry(), QRect(25, 14, 25, H - 34));
        EXPECT_EQ(fader.gainEntry()->y() + fader.gainEntry()->height(), H);
    }
}

// The cap's middle (its orange line, as drawn) sits on its level's tick (the middle of the mark's
// line) at every gain; at -inf it rests on the lowest tick, at +6 dB on the highest, its 18 pixels
// below the peak readout.
TEST(ClassicFader, CapSitsOnItsLevelOnTheScale)
{
    // The program's style sheet draws the cap.
    QFile sheet(QStringLiteral(":/StyleSheet"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    QByteArray text = sheet.readAll();
    if (text.indexOf('\0') >= 0)
        text.truncate(text.indexOf('\0'));
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QString::fromUtf8(text));
    struct Restore {
        QString sheet;
        ~Restore() { qApp->setStyleSheet(sheet); }
    } restore{before};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double gain;
        int mark; // index into levelMarks()
    } cases[] = {{-inf, 5}, {-60, 5}, {-20, 4}, {-9, 3}, {-6, 2}, {0, 1}, {6, 0}};
    for (int H : {300, 401, 520}) {
        AudioFader fader;
        fader.resize(fader.width(), H);
        fader.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader));
        QSlider* slider = fader.slider()->slider();
        for (const auto& c : cases) {
            fader.setGain(c.gain);
            // The cap as drawn: the first run of rows of the slider where its orange middle line shows.
            const QImage image = fader.grab().toImage();
            const double ratio = image.devicePixelRatio();
            double sum = 0;
            int rows = 0;
            for (int y = int(slider->y() * ratio); y < int((slider->y() + slider->height()) * ratio); ++y) {
                bool orange = false;
                for (int x = int(slider->x() * ratio); x < int((slider->x() + slider->width()) * ratio) && !orange; ++x) {
                    const QColor p = image.pixelColor(x, y);
                    orange = p.red() - p.blue() > 60 && p.red() - p.green() > 30; // the grey body is not
                }
                if (orange) {
                    sum += (y + 0.5) / ratio;
                    ++rows;
                } else if (rows) {
                    break; // the line's rows end here
                }
            }
            ASSERT_GT(rows, 0) << "H " << H << " gain " << c.gain;
            const double capMiddle = sum / rows;
            const double tick = fader.markRects()[c.mark].top() + fader.markRects()[c.mark].height() / 2.0;
            // Within the marks' own rounding (their tops are truncated, the 0 dB mark is centred).
            EXPECT_NEAR(capMiddle, tick, 2.0) << "H " << H << " gain " << c.gain;
            EXPECT_GE(capMiddle - 9, fader.peakReadout()->geometry().bottom()) << "H " << H << " gain " << c.gain;
        }
    }
}

// ---- the strip base and its peak resets ----------------------------------------------------------------

class Strip : public AudioMixer {
public:
    using AudioMixer::AudioMixer;
    void resetThisPeak() override { ++own; }
    int own = 0;
};

TEST(ClassicStrip, ControlClickResetsAllPeaksAPlainClickOnlyTheStrips)
{
    Fake_IVynSwitcherAudioMixer mixer;
    mixer.stub("ResetAllLevelNotificationPeaks", S_OK);
    Strip strip(QStringLiteral("CAM1"));
    strip.mixerWrapper().setInterface(&mixer);
    strip.resize(120, 500);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QWidget* readout = strip.fader()->peakReadout();

    QTest::mouseClick(readout, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(strip.own, 1);
    EXPECT_EQ(mixer.callCount("ResetAllLevelNotificationPeaks"), 0u);
    {
        audiotest::HeldKey control(&strip, Qt::Key_Control, Qt::ControlModifier);
        QTest::mouseClick(readout, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    }
    EXPECT_EQ(strip.own, 1);
    EXPECT_EQ(mixer.callCount("ResetAllLevelNotificationPeaks"), 1u);
    // Released again: a plain click.
    QTest::mouseClick(readout, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(strip.own, 2);
    // The clip lights reset the same way.
    emit strip.fader()->meter()->clipClicked();
    EXPECT_EQ(strip.own, 3);
    EXPECT_EQ(strip.nameLabel()->textFormat(), Qt::PlainText);
    strip.mixerWrapper().setInterface(nullptr);
}

// ---- the balance dial --------------------------------------------------------------------------------

TEST(ClassicBalance, PositionsTextsAndTheSnapToTheCentre)
{
    AudioBalance b;
    b.show();
    QSignalSpy sent(&b, &AudioBalance::valueChanged);
    const struct {
        double value;
        int position;
        const char* text;
    } set[] = {{0.5, 100, "+25"}, {2.0, 200, "+50"}, {-1.5, -200, "-50"}, {0.0125, 3, ""},
               {0.02, 4, "+1"},   {-0.035, -7, "-1"}, {0.04, 8, "+2"},    {std::nan(""), 0, ""},
               {kInf, 200, "+50"}, {-kInf, -200, "-50"}};
    for (const auto& c : set) {
        b.setValue(0.7);
        b.setValue(c.value);
        EXPECT_EQ(b.dial()->value(), c.position) << c.value;
        EXPECT_EQ(b.valueText(), QString::fromLatin1(c.text)) << c.value;
    }
    b.setValue(3); // an int: four positions per step
    EXPECT_EQ(b.dial()->value(), 12);
    EXPECT_EQ(b.getValue(), 3);
    b.setValue(-99);
    EXPECT_EQ(b.dial()->value(), -200);
    EXPECT_EQ(sent.count(), 0);

    // Dragging: -3..3 snaps to 0 and sends exactly 0, further out the value itself.
    const struct {
        int from, dx;
        double sent;
        int position;
    } drags[] = {{0, 3, 0.0, 0}, {0, -3, 0.0, 0}, {0, 8, 0.04, 8}, {0, -7, -0.035, -7}, {190, 30, 1.0, 200}};
    for (const auto& d : drags) {
        b.setValue(d.from / 200.0);
        sent.clear();
        audiotest::dragDial(b.dial(), d.dx);
        ASSERT_EQ(sent.count(), 1) << d.dx; // past the end: the clamped value once
        EXPECT_NEAR(sent[0][0].toDouble(), d.sent, 1e-9);
        EXPECT_EQ(b.dial()->value(), d.position);
    }
}

TEST(ClassicBalance, HeldDialIgnoresReports)
{
    AudioBalance b;
    b.show();
    b.setValue(0.5);
    audiotest::pressDial(b.dial());
    b.setValue(-0.5);
    b.setValue(-3);
    EXPECT_EQ(b.dial()->value(), 100);
    audiotest::releaseDial(b.dial());
    b.setValue(-0.5);
    EXPECT_EQ(b.dial()->value(), -100);
}

TEST(ClassicBalance, ReadoutLightsFromTheTopToTheKnob)
{
    AudioBalance b;
    b.setActive(true);
    b.show();
    const QColor active(0xeb, 0x6e, 0x00);
    const QColor empty(0x26, 0x26, 0x26);
    // A probe on the ring at the given clock angle (degrees clockwise from 12 o'clock).
    auto probe = [&](const audiotest::Grab& g, double degrees) {
        const double t = degrees * M_PI / 180;
        return g.atF(38.5 + 26.5 * std::sin(t), 35.5 - 27.5 * std::cos(t));
    };
    b.setValue(1.0); // +90 degrees
    audiotest::Grab right(&b);
    EXPECT_TRUE(audiotest::near(probe(right, 45), active)) << probe(right, 45);
    EXPECT_TRUE(audiotest::near(probe(right, -45), empty)) << probe(right, -45);
    b.setValue(-1.0);
    audiotest::Grab left(&b);
    EXPECT_TRUE(audiotest::near(probe(left, -45), active)) << probe(left, -45);
    EXPECT_TRUE(audiotest::near(probe(left, 45), empty)) << probe(left, 45);
    b.setActive(false);
    audiotest::Grab inactive(&b);
    EXPECT_TRUE(audiotest::near(probe(inactive, -45), QColor(0x5e, 0x5e, 0x5e))) << probe(inactive, -45);
}

// ---- headphone and monitor outputs ---------------------------------------------------------------------

TEST(ClassicOutputs, HeadphonePositionsAndRoundedGains)
{
    AudioHeadphoneOutput h;
    const struct {
        double gain;
        int position;
    } positions[] = {{0, 348}, {-60, 0}, {-kInf, 0}, {6, 400}, {20, 400}, {kInf, 400}, {std::nan(""), 0}, {-80, 0}};
    for (const auto& p : positions)
        EXPECT_EQ(h.positionForGain(p.gain), p.position) << p.gain;
    EXPECT_EQ(h.gainForPosition(0), -kInf);
    EXPECT_EQ(h.gainForPosition(400), 6);
    // Every other position reads back on the 0.2 dB grid.
    for (int p = 1; p <= 400; ++p) {
        const double g = h.gainForPosition(p);
        EXPECT_NEAR(g * 5, std::round(g * 5), 1e-9) << p;
    }
}

TEST(ClassicOutputs, HeadphoneControlsFollowReportsAndReportDrags)
{
    AudioHeadphoneOutput h;
    h.show();
    QSignalSpy gain(&h, &AudioHeadphoneOutput::gainChanged);
    QSignalSpy program(&h, &AudioHeadphoneOutput::programOutGainChanged);
    QSignalSpy talkback(&h, &AudioHeadphoneOutput::talkbackGainChanged);
    h.setGain(0);
    h.setProgramOutGain(0);
    h.setTalkbackGain(-60);
    h.setSidetoneGain(6);
    EXPECT_EQ(h.dial()->value(), 348);
    EXPECT_EQ(h.programOutSlider()->value(), 348);
    EXPECT_EQ(h.talkbackSlider()->value(), 0);
    EXPECT_EQ(h.sidetoneSlider()->value(), 400);
    EXPECT_EQ(gain.count() + program.count() + talkback.count(), 0);

    // A slider dragged to 0 reports minus infinity, and the final position again on release.
    HeadphoneGainSlider* s = h.programOutSlider();
    s->setSliderDown(true);
    s->setSliderPosition(0);
    h.setProgramOutGain(-3); // held: ignored
    EXPECT_EQ(s->sliderPosition(), 0);
    s->setSliderDown(false);
    ASSERT_EQ(program.count(), 2);
    EXPECT_EQ(program[0][0].toDouble(), -kInf);
    EXPECT_EQ(program[1][0].toDouble(), -kInf);

    // The dial: each pixel one position; release reports the position once more.
    h.setGain(-10);
    const int start = h.dial()->value();
    audiotest::dragDial(h.dial(), 5);
    ASSERT_EQ(gain.count(), 2);
    EXPECT_EQ(gain[0][0].toDouble(), h.gainForPosition(start + 5));
    EXPECT_EQ(gain[1][0].toDouble(), h.gainForPosition(start + 5));
    // Past the end: the clamped value once, then nothing more while the pointer goes on.
    gain.clear();
    h.setGain(5.9);
    audiotest::pressDial(h.dial());
    audiotest::moveDial(h.dial(), QPoint(40, 10));
    audiotest::moveDial(h.dial(), QPoint(60, 10));
    EXPECT_EQ(gain.count(), 1);
    EXPECT_EQ(gain[0][0].toDouble(), 6);
    audiotest::releaseDial(h.dial());
}

TEST(ClassicOutputs, MonitorTextsDragsAndDisabledLook)
{
    AudioMonitorFader m;
    m.show();
    EXPECT_EQ(m.valueText(), QStringLiteral("+0.00"));
    EXPECT_EQ(m.dial()->value(), 348);
    QSignalSpy sent(&m, &AudioMonitorFader::valueChanged);
    const struct {
        double gain;
        const char* text;
    } texts[] = {{-70, "-inf"}, {2.5, "+2.50"}, {-12.25, "-12.25"}, {6, "+6.00"}, {std::nan(""), "-inf"}};
    for (const auto& t : texts) {
        m.setValue(-30);
        m.setValue(t.gain);
        EXPECT_EQ(m.valueText(), QString::fromLatin1(t.text)) << t.gain;
    }
    // A report that does not move the dial still shows: the text is the reported gain.
    m.setValue(2.5);
    m.setValue(2.51);
    EXPECT_EQ(m.valueText(), QStringLiteral("+2.51"));
    EXPECT_EQ(sent.count(), 0);

    // Drags report on the 0.2 dB grid.
    m.setValue(-10);
    audiotest::pressDial(m.dial());
    for (int dx = 1; dx <= 6; ++dx)
        audiotest::moveDial(m.dial(), QPoint(10 + dx, 10));
    audiotest::releaseDial(m.dial(), QPoint(16, 10));
    ASSERT_EQ(sent.count(), 6);
    for (const QList<QVariant>& s : sent) {
        const double g = s[0].toDouble();
        EXPECT_NEAR(g * 5, std::round(g * 5), 1e-9) << g;
    }
    // Nothing reported back: the text keeps the last reported gain, not the dial's position.
    EXPECT_EQ(m.valueText(), QStringLiteral("-10.00"));

    // Switched off: the icon, the ring and the texts turn to their disabled looks.
    m.setValue(6);
    const QColor soloRing(0x30, 0xb9, 0x30);
    audiotest::Grab on(&m);
    // The ring lights from 9 o'clock clockwise: at 12 o'clock it is lit with the dial at +6.
    EXPECT_TRUE(audiotest::near(on.atF(40.5, 29), soloRing)) << on.atF(40.5, 29);
    m.setEnabled(false);
    audiotest::Grab off(&m);
    EXPECT_TRUE(audiotest::near(off.atF(40.5, 29), QColor(0x5e, 0x5e, 0x5e))) << off.atF(40.5, 29);
    // The knob's orange indicator turns grey with the rest.
    const auto orangePixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += audiotest::near(QColor(img.pixel(x, y)), ColourPalette::kDawnOrange) ? 1 : 0;
        return n;
    };
    EXPECT_GT(orangePixels(on.image()), 0);
    EXPECT_EQ(orangePixels(off.image()), 0);
}

} // namespace
