/*
 * Lays out, paints and feeds one strip's fader. Two paths meet here: switcher reports enter
 * through setGain and setVuLevels and are shown without being sent back, while typed text goes
 * through the validator's range. The two share clampVeltrix, so a report and a typed gain end at
 * the same limits. Tick rectangles are computed in layoutWidgets, drawn into a cached pixmap by
 * paintBackground and copied to the screen by paintEvent, so a change to the geometry must also
 * drop that pixmap.
 */
#include "VeltrixAudioFader.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kMinusInfinity = -std::numeric_limits<double>::infinity();

// The fader's limits: NaN and anything below -100 dB become minus infinity, above +10 dB is +10.
double clampVeltrix(double gain)
{
    // NaN needs its own test: it compares false with both limits and would otherwise be returned
    // unchanged. Exactly -100 stays -100, while -100.5 becomes minus infinity.
    if (std::isnan(gain) || gain < -100)
        return kMinusInfinity;
    return gain > 10 ? 10.0 : gain;
}

void setTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    // Works on a copy of the widget's palette, so its other colour roles keep their values.
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

// ---- VeltrixAudioGainValidator ------------------------------------------------------------------

VeltrixAudioGainValidator::VeltrixAudioGainValidator(QObject* parent) : QRegExpValidator(parent)
{
    setRegExp(QRegExp(AudioGain::numberPattern(true, 2)));
}

// Reads the text and writes it back through the fader's limits: "-250" is read as a number, falls
// below -100 and comes back as the text for minus infinity.
void VeltrixAudioGainValidator::fixup(QString& text) const
{
    bool ok = false;
    const double gain = AudioGain::read(text, &ok);
    if (ok)
        text = AudioGain::text(clampVeltrix(gain));
}

// ---- VeltrixAudioFader --------------------------------------------------------------------------

const QVector<VeltrixAudioFader::LevelMark>& VeltrixAudioFader::kLevelMarkInfo()
{
    // The index of a mark here is also its index in m_tickRects, which the constructor sizes from
    // this list; layoutWidgets and paintBackground walk the two in parallel.
    static const QVector<LevelMark> marks{{10, QStringLiteral("-")},
                                          {0, QStringLiteral("-")},
                                          {-10, QStringLiteral("-")},
                                          {-20, QStringLiteral("-")},
                                          {-100, QStringLiteral("-")}};
    return marks;
}

VeltrixAudioFader::VeltrixAudioFader(QWidget* parent)
    : GainFaderBase(parent), m_peak(new StyledLabel(this)), m_slider(new VeltrixVUFader(this)),
      m_meter(new VeltrixStereoVUMeter(this, ColourPalette::kProgramRed, ColourPalette::kYellow,
                                       ColourPalette::kGrassGreen)),
      m_entry(new StyledLineEdit(this)), m_validator(new VeltrixAudioGainValidator(this)), m_markFont(13, 1, false),
      m_tickFont(12, 1, false), m_tickRects(kLevelMarkInfo().size())
{
    m_slider->setParent(this);
    setFixedWidth(kWidth);
    m_peak->setAlignment(Qt::AlignCenter);
    m_peak->setFont(SwitcherFont(10, 3, false));
    // Corner points are inclusive, so this is 77 by 32 pixels. width() is already kWidth because
    // the fixed width was set above.
    m_peak->setGeometry(QRect(QPoint(0, 0), QPoint(width() - 1, 31)));
    m_slider->move(QPoint(6, 21));
    m_entry->setValidator(m_validator);
    m_entry->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 4px; border: 1px solid rgb(40, 40, 40); "
                                          "background-color: rgb(12, 12, 12) }"));
    m_entry->setFixedSize(65, 22);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setFont(SwitcherFont(9, 3, false));
    QColor halfWhite(Qt::white);
    halfWhite.setAlphaF(0.5);
    setUpControls(m_slider, m_entry, m_validator, m_peak, ColourPalette::kFoggyGrey);
    setEntryColour(halfWhite);
    setFaderValueText(QStringLiteral("0"));
    // The meter lies on the plain inside of the fader's panel: it paints that colour itself.
    m_meter->setBackgroundColour(ColourPalette::kThunderstormGrey);
    connect(m_meter, &VeltrixStereoVUMeter::clipClicked, this, &VeltrixAudioFader::onResetPeak);
    // Qt holds back the resize event of a hidden widget until it is shown; this call gives the
    // children and tick rectangles a valid geometry before then.
    layoutWidgets();
}

void VeltrixAudioFader::setActive(bool active) { m_meter->setOn(active); }

void VeltrixAudioFader::increaseFaderSize(bool large) { m_meter->increaseMeterSize(large); }

// A report that arrives while the slider is held is dropped, not stored for later. A report equal
// to the current value also returns early and leaves the entry's text alone; two minus infinities
// compare equal, so that holds at the bottom too.
void VeltrixAudioFader::setGain(double gain)
{
    if (m_slider->isDown())
        return;
    const double g = clampVeltrix(gain); // reports outside the scale sit at its ends
    if (m_slider->value() == g)
        return;
    {
        // Without the blocker the slider would signal this change just like one made by the
        // operator, and the report could go back out as a new gain.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(g);
    }
    // Up to six significant digits in the user's locale: -12.345678 becomes -12.3457 where the
    // decimal sign is a point.
    setFaderValueText(QLocale().toString(g, 'g', 6));
}

// Takes up to two channels; a longer list discards the whole report. A missing channel or a NaN
// counts as minus infinity, so a one-entry report leaves the second bar at the bottom. The readout
// shows the louder of the two peaks, the meter gets both.
void VeltrixAudioFader::setVuLevels(QVector<double> levels, QVector<double> peakLevels)
{
    if (levels.size() > 2 || peakLevels.size() > 2)
        return;
    const auto at = [](const QVector<double>& v, int i) {
        const double x = i < v.size() ? v[i] : kMinusInfinity;
        return std::isnan(x) ? kMinusInfinity : x;
    };
    const double peak = std::max(at(peakLevels, 0), at(peakLevels, 1));
    // Below -60 dB the readout is blank, but the meter still receives the real values.
    if (peak >= -60) {
        double shown = peak;
        if (shown >= -0.005 && shown != 0)
            shown = -0.01; // a peak just below full scale never reads 0.00
        m_peak->setText(QLocale().toString(shown, 'f', 2));
        // The limits differ in kind: -9 itself is red and -9.01 yellow, while -20 itself is
        // already green.
        const QColor colour = shown >= -9   ? ColourPalette::kProgramRed
                              : shown > -20 ? ColourPalette::kYellow
                                            : ColourPalette::kGrassGreen;
        setTextColour(m_peak, QPalette::WindowText, colour);
    } else {
        m_peak->setText(QString());
    }
    m_meter->setLevels(at(levels, 0), at(levels, 1));
    m_meter->setClipLevels(at(peakLevels, 0), at(peakLevels, 1));
}

void VeltrixAudioFader::resetMeter() { m_meter->setMinValues(); }

void VeltrixAudioFader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutWidgets();
}

// Places everything that depends on the height and must run again whenever it changes. The numbers
// have to agree with paintBackground: the track drawn there also starts at kMeterTop and is H - 89
// high.
void VeltrixAudioFader::layoutWidgets()
{
    const int H = height();
    const int h9 = QFontMetrics(m_markFont).height();
    const int usable = H - 89;
    const int r = qRound(h9 / 2.0);
    const double span = m_scale.yHigh() - m_scale.yLow();
    const QVector<LevelMark>& marks = kLevelMarkInfo();
    for (int i = 0; i < marks.size(); ++i) {
        const double y = m_scale.toY(marks[i].level);
        // The scale grows upwards and pixels grow downwards, hence the subtraction. With H = 289,
        // usable is 200; a mark whose y equals span, with a text height of 16 (r = 8), gets top =
        // 200 - 200 + 42 - 8 - 2 = 32.
        const int top = int(std::trunc(usable - y * usable / span + kMeterTop - r - 2));
        if (marks[i].level == 0) {
            const int h10 = QFontMetrics(m_tickFont).height();
            // Keeps the 0 dB box centred on the same point as a box of the other height: with h9 =
            // 16 and h10 = 20 it starts 2 pixels higher and is 4 taller.
            const int d = qRound((h10 - h9) / 2.0);
            m_tickRects[i] = QRect(QPoint(-13, top - d), QPoint(6, top - d + h10 - 1));
        } else {
            m_tickRects[i] = QRect(QPoint(-13, top), QPoint(6, top + h9 - 1));
        }
    }
    // The cached picture holds the old rectangles; a null pixmap makes the next paintEvent draw it
    // again.
    m_background = QPixmap();
    m_slider->resize(25, H - 47);
    // Inclusive corners again: the meter is H - 76 pixels high and keeps the width it has.
    m_meter->setGeometry(QRect(QPoint(kMeterLeft, kMeterTop), QPoint(kMeterLeft + m_meter->width() - 1, H - 35)));
    m_entry->move(6, H - 28);
}

void VeltrixAudioFader::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // The cache is in device pixels: at a ratio of 2, a 77 by 289 fader needs 154 by 578.
    // Comparing the ratio too renews it when the window moves to a screen with another scale.
    if (m_background.isNull() || m_background.size() != size() * ratio || m_background.devicePixelRatio() != ratio) {
        m_background = QPixmap(size() * ratio);
        m_background.setDevicePixelRatio(ratio);
        // A new QPixmap has undefined contents, and the rounded corners are not painted over.
        m_background.fill(Qt::transparent);
        QPainter bp(&m_background);
        paintBackground(&bp);
    }
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawPixmap(0, 0, m_background);
}

void VeltrixAudioFader::paintBackground(QPainter* painter)
{
    SwitcherPainter sp(painter);
    QPainter* p = sp.painter();
    const int H = height();
    p->setRenderHint(QPainter::Antialiasing);
    sp.setPen(ColourPalette::kHurricaneGrey);
    sp.setBrush(ColourPalette::kThunderstormGrey);
    sp.drawRoundedRectHQ(rect(), 6, 6);

    sp.setPen(Qt::NoPen);
    sp.setBrush(ColourPalette::kBlack);
    // The track is 5 pixels wide from x = 16; the outline below is one pixel larger on each side,
    // so both share their centre.
    sp.drawRoundedRectHQ(QRect(16, 42, 5, H - 89), 4, 3);
    sp.setPen(QPen(ColourPalette::kAsphaltGrey, 2));
    sp.drawRoundedRectHQ(QRect(15, 41, 7, H - 87), 4, 3);

    p->setFont(m_tickFont);
    const QVector<LevelMark>& marks = kLevelMarkInfo();
    for (int i = 0; i < marks.size(); ++i) {
        // The 0 dB mark stands out at full opacity and the others are dimmed. Opacity stays set on
        // the painter, so it is put back to 1 after the loop.
        p->setOpacity(marks[i].level == 0 ? 1.0 : 0.4);
        p->setPen(Qt::white);
        p->drawText(m_tickRects[i], Qt::AlignRight | Qt::AlignTop, marks[i].label);
    }
    p->setOpacity(1);
}
