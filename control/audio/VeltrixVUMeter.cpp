/*
 * Shows a stereo level with bars that jump up and fall slowly, a peak marker that holds before it
 * falls, and a clip lamp per channel. VeltrixStereoVUMeter passes levels to its two channels. In a
 * channel, setLevel raises bar and marker at once and starts their falls, while setBarLevel and
 * setPeakHoldLevel store new heights without touching the animations. A shared timer ages each
 * hold, but a marker starts to fall only at a setLevel call made after the hold has expired.
 */
#include "VeltrixVUMeter.h"

#include "ColourPalette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// ---- VeltrixPeakHoldTimer ---------------------------------------------------------------------

QPointer<QTimer> VeltrixPeakHoldTimer::s_timer;

// One timer serves all holds, each of which counts its own ticks. It belongs to the application
// object; the QPointer turns null when it is deleted, so a later hold makes a new one.
VeltrixPeakHoldTimer::VeltrixPeakHoldTimer(QObject* parent) : QObject(parent)
{
    if (!s_timer) {
        s_timer = new QTimer(QCoreApplication::instance());
        s_timer->setInterval(16);
        s_timer->start();
    }
    connect(s_timer.data(), &QTimer::timeout, this, &VeltrixPeakHoldTimer::onTimeout);
}

void VeltrixPeakHoldTimer::onTimeout()
{
    const int interval = s_timer && s_timer->interval() > 0 ? s_timer->interval() : 16;
    // At 16 ms this is 62 ticks, or 992 ms. Ticks stop there, and expired stays set until setLevel
    // finds a level that renews the hold.
    const int limit = 1000 / interval;
    if (ticks < limit)
        ++ticks;
    if (ticks >= limit)
        expired = true;
}

// ---- VeltrixVUMeterChannel --------------------------------------------------------------------

VeltrixVUMeterChannel::VeltrixVUMeterChannel(QWidget* parent, bool hasClipLamp, QColor high, QColor middle, QColor low,
                                             int barWidth, VeltrixAudioMeter::TickInfo ticks, const QString& caption)
    : VeltrixAudioMeter(parent, false, barWidth, ticks, caption), m_hasClipLamp(hasClipLamp), m_high(high),
      m_middle(middle), m_low(low), m_barAnimation(this, "barLevel"), m_peakAnimation(this, "peakHoldLevel")
{
    m_barAnimation.setEndValue(kMinLevel);
    m_peakAnimation.setEndValue(kMinLevel);
}

// Allows 85 ms for each dB between the level and -60: from -20 dB, 40 * 85 = 3400 ms. At -60 dB or
// lower the result is 0.
int VeltrixVUMeterChannel::fallDuration(double level)
{
    return std::max(0, int(std::trunc((60 - std::fabs(level)) * 1700 / 20)));
}

int VeltrixVUMeterChannel::pixelHeight(double level) const
{
    // The 0.01 keeps a height such as 41.9999, meant as 42, from losing a row to rounding error.
    return int(std::trunc(valueToBarHeight(level, barHeight()) + 0.01));
}

// Covers old and new heights of bar and marker in one area. With the bottom at 100 and heights 30,
// 40, 30 and 50 it runs from row 49 to 72, and one column wider on each side.
QRect VeltrixVUMeterChannel::stripBetween(double a, double b, double c, double d) const
{
    const int ha = pixelHeight(a), hb = pixelHeight(b), hc = pixelHeight(c), hd = pixelHeight(d);
    const int hmin = std::min({ha, hb, hc, hd});
    const int hmax = std::max({ha, hb, hc, hd});
    const int bottom = barTop() + barHeight();
    // The peak marker is two rows high: one row more below the lowest height, one spare above.
    return QRect(QPoint(barLeft() - 1, bottom - hmax - 1), QPoint(barLeft() + barWidth(), bottom - hmin + 2));
}

QRect VeltrixVUMeterChannel::clipLampRect() const
{
    return QRect(barLeft() - 1, barTop() - 4, barWidth() + 2, 3);
}

void VeltrixVUMeterChannel::repaintChange(double oldBar, double newBar, double oldPeak, double newPeak)
{
    if (pixelHeight(oldBar) != pixelHeight(newBar) || pixelHeight(oldPeak) != pixelHeight(newPeak))
        updateArea(stripBetween(oldBar, newBar, oldPeak, newPeak));
}

void VeltrixVUMeterChannel::setLevel(double x)
{
    x = std::isnan(x) ? kMinLevel : qBound(kMinLevel, x, 0.0);
    const double oldBar = level();
    const double oldPeak = m_peakLevel;

    // A rising level shows at once and ends any fall; a lower one leaves the bar here and lets the
    // fall started below move it.
    if (x >= oldBar) {
        storeLevel(x);
        m_barAnimation.stop();
        if (x >= m_peakLevel) {
            m_peakLevel = x;
            m_peakAnimation.stop();
        }
    } else if (x >= oldPeak) {
        m_peakLevel = x;
        m_peakAnimation.stop();
    }

    // Only a level more than 0.01 above the held one renews the hold, so a steady tone lets it
    // expire. setPeakHoldLevel lowers the held level with the marker, so quieter peaks can renew
    // it later.
    if (x >= m_holdTimer.level && std::fabs(x - m_holdTimer.level) > 0.01) {
        m_holdTimer.level = x;
        m_holdTimer.ticks = 0;
        m_holdTimer.expired = false;
    }

    repaintChange(oldBar, level(), oldPeak, m_peakLevel);

    // Drops of up to 0.5 dB start no fall, so small wavers leave the bar still, and a running fall
    // is not restarted. It heads for kMinLevel, not for x, and is stopped by the next level that
    // reaches the bar.
    if (oldBar - x > 0.5 && m_barAnimation.state() == QAbstractAnimation::Stopped && level() > kMinLevel) {
        m_barAnimation.setStartValue(oldBar);
        m_barAnimation.setDuration(fallDuration(oldBar));
        m_barAnimation.start();
    }
    if (m_peakAnimation.state() == QAbstractAnimation::Stopped && m_holdTimer.expired && m_peakLevel > kMinLevel) {
        m_peakAnimation.setStartValue(m_peakLevel);
        m_peakAnimation.setDuration(fallDuration(m_peakLevel));
        m_peakAnimation.start();
    }
}

void VeltrixVUMeterChannel::setBarLevel(double value)
{
    const double old = level();
    storeLevel(value);
    repaintChange(old, value, m_peakLevel, m_peakLevel);
}

void VeltrixVUMeterChannel::setPeakHoldLevel(double value)
{
    const double old = m_peakLevel;
    m_peakLevel = value;
    m_holdTimer.level = value;
    repaintChange(level(), level(), old, value);
}

void VeltrixVUMeterChannel::setClipLevel(double x)
{
    if (!m_hasClipLamp)
        return;
    const bool on = x >= 0; // NaN never clips
    if (on != m_clipOn) {
        m_clipOn = on;
        updateArea(clipLampRect());
    }
}

QColor VeltrixVUMeterChannel::valueToBarColour(double level)
{
    if (!isOn())
        return ColourPalette::kGrey3;
    if (level > kHighThreshold)
        return m_high;
    if (level > kMiddleThreshold)
        return m_middle;
    return m_low;
}

void VeltrixVUMeterChannel::updateMeterBG()
{
    const QSize size(barWidth(), std::max(0, barHeight()));
    const qreal ratio = devicePixelRatioF();
    if (size == m_backgroundSize && ratio == m_backgroundRatio && !m_onPixmap.isNull())
        return;
    m_backgroundSize = size;
    m_backgroundRatio = ratio;
    ++m_backgroundBuilds;
    if (size.isEmpty()) {
        m_onPixmap = SwitcherPixmap();
        m_offPixmap = SwitcherPixmap();
        return;
    }
    QPixmap on(size * ratio);
    QPixmap off(size * ratio);
    on.setDevicePixelRatio(ratio);
    off.setDevicePixelRatio(ratio);
    off.fill(ColourPalette::kGrey3);
    on.fill(m_low);
    {
        QPainter p(&on);
        const int M = size.height();
        const int h20 = int(std::trunc(valueToBarHeight(kMiddleThreshold, M) + 0.01));
        const int h9 = int(std::trunc(valueToBarHeight(kHighThreshold, M) + 0.01));
        // The middle colour is laid over the low one and the high colour over both, so the order
        // matters. With M 100 and thresholds at heights 60 and 80, rows 0 to 19 end up high, 20 to
        // 39 middle and the rest low.
        p.fillRect(QRect(0, 0, size.width(), M - h20), m_middle);
        p.fillRect(QRect(0, 0, size.width(), M - h9), m_high);
        QColor line(0, 0, 0);
        line.setAlphaF(0.3);
        for (int y = 0; y < M; y += 2)
            p.fillRect(QRect(0, y, size.width(), 1), line);
    }
    m_onPixmap = SwitcherPixmap(on);
    m_offPixmap = SwitcherPixmap(off);
}

void VeltrixVUMeterChannel::paintMarks(QPainter* p)
{
    const int left = barLeft();
    const int bottom = barTop() + barHeight();
    if (m_hasClipLamp) {
        const QRect frame = clipLampRect();
        p->fillRect(frame, ColourPalette::kBlack);
        const QColor lamp = m_clipOn ? (isOn() ? m_high : ColourPalette::kGrey3) : ColourPalette::kBlack3;
        p->fillRect(frame.adjusted(1, 1, -1, -1), lamp);
    }
    if (m_peakLevel > kMinLevel && m_peakLevel > level()) {
        const int h = pixelHeight(m_peakLevel);
        // Never starts above the bar's top; with the bottom at 100 and a height of 30 the marker
        // takes rows 70 and 71.
        const int top = std::max(barTop(), bottom - h);
        p->fillRect(QRect(left, top, barWidth(), 2), valueToBarColour(m_peakLevel));
    }
}

// ---- VeltrixStereoVUMeter ---------------------------------------------------------------------

VeltrixStereoVUMeter::VeltrixStereoVUMeter(QWidget* parent, QColor high, QColor middle, QColor low)
    : QWidget(parent),
      m_left(new VeltrixVUMeterChannel(this, true, high, middle, low, 5, VeltrixAudioMeter::TickLabels, tr("L"))),
      m_right(new VeltrixVUMeterChannel(this, true, high, middle, low, 5, VeltrixAudioMeter::NoTicks, tr("R"))),
      m_clipLabel(new StyledLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_left);
    layout->addWidget(m_right);
    setFixedWidth(m_left->width() + m_right->width() + 3);
    m_clipLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_clipLabel->setStyleSheet(QStringLiteral("background: transparent"));
    m_clipLabel->raise();
    placeClipLabel();
    connect(m_clipLabel, &StyledLabel::onClicked, this, &VeltrixStereoVUMeter::clipClicked);
    setMinValues();
}

void VeltrixStereoVUMeter::placeClipLabel()
{
    // The label stands outside the layout, against the right edge, so each resize places it again:
    // with meters 25 and 10 wide the widget is 38, the label 23, starting at x 15.
    const int w = 2 * m_right->width() + 3;
    m_clipLabel->setGeometry(width() - w, 0, w, 5);
}

void VeltrixStereoVUMeter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeClipLabel();
}

void VeltrixStereoVUMeter::setOn(bool on)
{
    m_left->setOn(on);
    m_right->setOn(on);
}

void VeltrixStereoVUMeter::setBackgroundColour(const QColor& colour)
{
    m_left->setBackgroundColour(colour);
    m_right->setBackgroundColour(colour);
}

void VeltrixStereoVUMeter::increaseMeterSize(bool large)
{
    m_left->setDisplayAllTicks(large);
    m_right->setDisplayAllTicks(large);
}

void VeltrixStereoVUMeter::setLevels(double left, double right)
{
    m_left->setLevel(left);
    m_right->setLevel(right);
}

void VeltrixStereoVUMeter::setClipLevels(double leftClip, double rightClip)
{
    m_left->setClipLevel(leftClip);
    m_right->setClipLevel(rightClip);
}

// The lamps go out at once, but a raised bar sinks at its usual pace, since setLevel starts a fall
// instead of dropping it.
void VeltrixStereoVUMeter::setMinValues()
{
    const double lowest = VeltrixVUMeterChannel::kMinLevel;
    m_left->setLevel(lowest);
    m_left->setClipLevel(lowest);
    m_right->setLevel(lowest);
    m_right->setClipLevel(lowest);
}
