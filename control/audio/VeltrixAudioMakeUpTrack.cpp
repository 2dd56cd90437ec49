/*
 * Turns drags on a vertical fader into make-up gains and paints the groove, gain bar and ticks
 * around it. A drag enters the fader's onSliderMoved, which settles the value, snapped or not, and
 * emits sliderMoved once; the track passes it on as makeUpGainChanged. Gains from outside come in
 * through setMakeUpGain, which emits nothing itself. Each resize works out dash rectangles and
 * tick values together and hands the values to the fader as its snap targets.
 */
#include "VeltrixAudioMakeUpTrack.h"

#include "ColourPalette.h"
#include "Keyboard.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>

// ---- VeltrixAudioMakeUpTrackFader -----------------------------------------------------------------

VeltrixAudioMakeUpTrackFader::VeltrixAudioMakeUpTrackFader(QWidget* parent) : FloatSlider(parent) {}

void VeltrixAudioMakeUpTrackFader::setTickMarkValues(const QVector<double>& values) { m_snapValues = values; }

void VeltrixAudioMakeUpTrackFader::onSliderMoved(int sliderPos)
{
    {
        // The base handler runs with this fader's signals blocked, so that listeners get one
        // sliderMoved with the final value and not an unsnapped one before it.
        const QSignalBlocker blocker(this);
        FloatSlider::onSliderMoved(sliderPos);
    }
    const double x = value();
    if (Keyboard::instance()->isKeyDown(VynKeyOption) && !m_snapValues.isEmpty()) {
        // With ticks 0, 5, 10, 15 and 20 and x = 12.5, best goes from 0 to 5 to 10; 15 is just as
        // near, so 10 stays.
        double best = m_snapValues.first();
        for (double v : m_snapValues)
            if (std::fabs(x - v) < std::fabs(x - best))
                best = v; // strictly nearer: the first of equals stays
        {
            const QSignalBlocker blocker(this);
            setValue(best, true);
        }
        emit sliderMoved(value());
        return;
    }
    {
        const QSignalBlocker blocker(this);
        setValue(x, false);
    }
    emit sliderMoved(x);
}

// ---- VeltrixAudioMakeUpTrack ----------------------------------------------------------------------

VeltrixAudioMakeUpTrack::VeltrixAudioMakeUpTrack(QWidget* parent, double minimum, double maximum, int tickCount,
                                                 QColor activeColour)
    : QWidget(parent), m_fader(this), m_tickCount(tickCount < 2 ? 2 : tickCount), m_font(13, 1, false),
      m_tickColour(ColourPalette::kFoggyGrey), m_activeColour(activeColour), m_minimum(minimum), m_maximum(maximum)
{
    m_fader.setObjectName(QStringLiteral("VeltrixVUFader"));
    m_fader.setRange(minimum, maximum);
    m_fader.setValue(0);
    m_fader.move(QPoint(0, 0));
    setFixedWidth(25);
    connect(&m_fader, &FloatSlider::sliderMoved, this, &VeltrixAudioMakeUpTrack::onSliderMoved);
}

void VeltrixAudioMakeUpTrack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int H = height();
    m_fader.resize(25, H);
    m_leftDashes.clear();
    m_rightDashes.clear();
    m_tickValues.clear();
    const QFontMetrics fm(m_font);
    const int fh = fm.height();
    const int n = m_tickCount;
    // The constructor keeps the tick count at 2 or more, so n - 1 is never zero. H = 242 with five
    // ticks gives 200 / 4 = 50 pixels; H = 245 gives 50 too, and the spare pixels stay above the
    // top tick.
    const int s = (H - 42) / (n - 1);
    const double v = std::floor((m_maximum - m_minimum) / (n - 1) + 0.5); // halves upwards
    const int d = fm.horizontalAdvance(QStringLiteral("-"));
    for (int i = 0; i < n; ++i) {
        const int top = H - 23 - fh / 2 - i * s;
        const int bottom = top + fh - 1;
        m_leftDashes.push_back(QRect(QPoint(0, top), QPoint(d - 1, bottom)));
        m_rightDashes.push_back(QRect(QPoint(25 - d, top), QPoint(24, bottom)));
        m_tickValues.push_back(m_minimum + i * v);
    }
    m_fader.setTickMarkValues(m_tickValues);
}

QRect VeltrixAudioMakeUpTrack::gainBarRect() const
{
    const int H = height();
    const double R = std::fabs(m_maximum - m_minimum);
    const int P = H - 42;
    if (R <= 0)
        return QRect();
    // An unreadable fader value counts as 0 dB here, whereas setMakeUpGain sends an unreadable
    // report to the bottom of the range.
    double gain = m_fader.value();
    if (std::isnan(gain))
        gain = 0;
    gain = qBound(std::min(m_minimum, m_maximum), gain, std::max(m_minimum, m_maximum));
    // a is the row of the gain and z the row of 0 dB, both counted from the top of the groove. For
    // -20 to 20 dB and H = 242, a gain of 10 gives a = 50.5 and z = 100, so the bar covers rows 71
    // to 120. At 0 dB the rectangle has no height, is not valid and isn't painted.
    const double a = (m_maximum - gain) * P / R + 0.5;
    const double z = std::trunc(m_maximum * P / R + 0.5);
    return QRect(QPoint(12, int(std::trunc(std::min(a, z) + 21))), QPoint(14, int(std::trunc(std::max(a, z) + 21)) - 1));
}

void VeltrixAudioMakeUpTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int H = height();
    p.setPen(Qt::NoPen);
    // The groove spans the same H - 42 rows from 21 on that gainBarRect scales the gain to; change
    // the margins in both places and in resizeEvent.
    p.fillRect(QRect(QPoint(12, 21), QPoint(14, H - 22)), ColourPalette::kBlack);
    const QRect bar = gainBarRect();
    if (bar.isValid())
        p.fillRect(bar, m_active ? m_activeColour : ColourPalette::kSmokeGrey);
    p.setPen(QPen(m_tickColour, 1));
    p.setFont(m_font);
    for (const QRect& r : m_leftDashes)
        p.drawText(r, Qt::AlignRight | Qt::AlignTop, QStringLiteral("-"));
    for (const QRect& r : m_rightDashes)
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("-"));
}

void VeltrixAudioMakeUpTrack::setMakeUpGain(double gain)
{
    // A gain that arrives while the handle is held is dropped, not kept for the release.
    if (m_fader.isDown())
        return;
    // Reports outside the range sit at its ends; an unreadable one at the bottom.
    gain = std::isnan(gain) ? std::min(m_minimum, m_maximum)
                            : qBound(std::min(m_minimum, m_maximum), gain, std::max(m_minimum, m_maximum));
    if (gain == m_fader.value())
        return;
    m_fader.setValue(gain, false);
    update();
}

void VeltrixAudioMakeUpTrack::setActive(bool isActive)
{
    if (isActive == m_active)
        return;
    m_active = isActive;
    update();
}

void VeltrixAudioMakeUpTrack::onSliderMoved(double value) { emit makeUpGainChanged(value); }
