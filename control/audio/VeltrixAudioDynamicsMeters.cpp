/*
 * Implements three small widgets around level bars and a fader track. The VU meter holds a mono
 * channel and a stereo pair at once and switches between them by visibility, so hidden channels
 * are fed as well. The gain-reduction meter prepares a lit and an unlit bar image and rebuilds
 * them when size or pixel ratio changes. The make-up slider carries gains both ways between its
 * track and its owner, blocking the track's signals while it applies a gain so that a value set
 * from outside is not sent back as a user's change.
 */
#include "VeltrixAudioDynamicsMeters.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- VU meter -------------------------------------------------------------------------------------

VeltrixAudioDynamicsVUMeter::VeltrixAudioDynamicsVUMeter(QWidget* parent, DynamicsVUMeterMode mode, QColor high,
                                                         QColor middle, QColor low)
    : QWidget(parent), m_stereo(mode != Mono),
      m_left(new VeltrixVUMeterChannel(this, false, high, middle, low, 5, VeltrixAudioMeter::TickLabels, tr("L"))),
      m_right(new VeltrixVUMeterChannel(this, false, high, middle, low, 5, VeltrixAudioMeter::NoTicks, tr("R"))),
      m_mono(new VeltrixVUMeterChannel(this, false, high, middle, low, 12, VeltrixAudioMeter::TickLabels, tr("L")))
{
    // The width is taken from the stereo pair and its gap in both modes, so switching modes does
    // not resize the widget.
    setFixedWidth(m_left->width() + m_right->width() + 3);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(m_mono, 0, Qt::AlignHCenter);
    h->addWidget(m_left, 0, Qt::AlignHCenter);
    h->addSpacing(3);
    h->addWidget(m_right, 0, Qt::AlignHCenter);
    // Each channel starts hidden, whatever mode was passed in, with level and clip mark at the
    // bottom of the scale. An explicit hide() outlasts showing the parent, so nothing is visible
    // until setVuMeterMode() is called.
    for (VeltrixVUMeterChannel* c : {m_left, m_right, m_mono}) {
        c->hide();
        c->setMinValue();
        c->setClipLevel(VeltrixVUMeterChannel::kMinLevel);
    }
}

void VeltrixAudioDynamicsVUMeter::setOn(bool on)
{
    for (VeltrixVUMeterChannel* c : {m_left, m_right, m_mono})
        c->setOn(on);
}

void VeltrixAudioDynamicsVUMeter::setVuMeterMode(DynamicsVUMeterMode vuMeterMode)
{
    m_stereo = vuMeterMode != Mono;
    m_left->setVisible(m_stereo);
    m_right->setVisible(m_stereo);
    m_mono->setVisible(!m_stereo);
}

void VeltrixAudioDynamicsVUMeter::setLevels(QVector<double> levels)
{
    // The size must be checked before indexing. In stereo a single value is dropped as a whole
    // rather than moving one bar; in mono a pair is accepted and its first value used.
    if (levels.size() < (m_stereo ? 2 : 1))
        return;
    m_mono->setLevel(levels[0]);
    // The left bar follows the first value in mono too, so it is current when the mode changes;
    // the right bar keeps its last stereo level.
    m_left->setLevel(levels[0]);
    if (m_stereo)
        m_right->setLevel(levels[1]);
}

void VeltrixAudioDynamicsVUMeter::setClipLevels(QVector<double> clipLevels)
{
    // Same length rule as setLevels(): two values are needed in stereo, one in mono.
    if (clipLevels.size() < (m_stereo ? 2 : 1))
        return;
    m_mono->setClipLevel(clipLevels[0]);
    m_left->setClipLevel(clipLevels[0]);
    if (m_stereo)
        m_right->setClipLevel(clipLevels[1]);
}

// ---- Gain-reduction meter -------------------------------------------------------------------------

VeltrixAudioDynamicsGainReductionMeter::VeltrixAudioDynamicsGainReductionMeter(QWidget* parent, bool fromTop,
                                                                               QColor colour, int barWidth,
                                                                               VeltrixAudioMeter::TickInfo ticks,
                                                                               const QString& caption)
    : VeltrixAudioMeter(parent, fromTop, barWidth, ticks, caption), m_colour(colour)
{
    setLevel(0);
}

QColor VeltrixAudioDynamicsGainReductionMeter::valueToBarColour(double)
{
    // The level plays no part, because the bar has one colour along its whole length.
    return isOn() ? m_colour : ColourPalette::kGrey3;
}

void VeltrixAudioDynamicsGainReductionMeter::updateMeterBG()
{
    // One and a half text lines are kept free of the bar. With a height of 200 and a font height
    // of 14 the bar gets 200 - 21 = 179 pixels; a widget too small for the text gives 0.
    const QSize size(barWidth(), std::max(0, int(std::trunc(height() - 1.5 * QFontMetrics(meterFont()).height()))));
    const qreal ratio = devicePixelRatioF();
    if (!m_onPixmap.isNull() && m_onPixmap.logicalSize() == size && m_onPixmap.devicePixelRatio() == ratio)
        return;
    // With no room for a bar the previous images are kept and the build is not counted.
    if (size.isEmpty())
        return;
    ++m_builds;
    QPixmap off(size * ratio);
    off.setDevicePixelRatio(ratio);
    off.fill(ColourPalette::kGrey3);
    QPixmap on(size * ratio);
    on.setDevicePixelRatio(ratio);
    on.fill(m_colour);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // copies below are made. It works in logical pixels: every second row is darkened by 30
        // percent black, so a colour channel of 200 becomes 140 there.
        QPainter p(&on);
        p.setOpacity(0.3);
        for (int y = 0; y < size.height(); y += 2)
            p.fillRect(QRect(0, y, size.width(), 1), Qt::black);
    }
    m_offPixmap = SwitcherPixmap(off);
    m_onPixmap = SwitcherPixmap(on);
}

// ---- Make-up slider -------------------------------------------------------------------------------

VeltrixAudioDynamicsMakeUpSlider::VeltrixAudioDynamicsMakeUpSlider(QWidget* parent, double minimum, double maximum,
                                                                   int tickCount)
    : QWidget(parent), m_label(new StyledLabelWithFont(SwitcherFont(10, 2, false), this)),
      m_track(new VeltrixAudioMakeUpTrack(this, minimum, maximum, tickCount, ColourPalette::kLime)),
      m_minimum(minimum), m_maximum(maximum)
{
    setFixedWidth(50);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(m_track, 10, Qt::AlignRight);
    v->addSpacing(0);
    v->addWidget(m_label, 0, Qt::AlignRight | Qt::AlignTop);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    connect(m_track, &VeltrixAudioMakeUpTrack::makeUpGainChanged, this,
            &VeltrixAudioDynamicsMakeUpSlider::onMakeUpGainChanged);
}

void VeltrixAudioDynamicsMakeUpSlider::onMakeUpGainChanged(double gain)
{
    // During a drag the handle is down, so this only refreshes the label. Otherwise the track is
    // given its own value again with signals blocked, which cannot lead back here.
    setMakeUpGain(gain);
    emit makeUpGainChanged(gain);
}

void VeltrixAudioDynamicsMakeUpSlider::setMakeUpGain(double gain)
{
    // While the user holds the handle, an incoming gain must not pull it away; the label below
    // still shows that gain. The blocker lasts to the end of this block.
    if (!m_track->fader().isDown()) {
        const QSignalBlocker blocker(m_track);
        m_track->setMakeUpGain(gain);
    }
    m_label->setText(QLocale().toString(gain, 'f', 2));
}

void VeltrixAudioDynamicsMakeUpSlider::setActive(bool isActive)
{
    m_track->setActive(isActive);
    QPalette p = m_label->palette();
    p.setColor(QPalette::All, QPalette::WindowText, isActive ? ColourPalette::kLime : ColourPalette::kSmokeGrey);
    m_label->setPalette(p);
    m_label->update();
}

QStringList VeltrixAudioDynamicsMakeUpSlider::tickTexts() const
{
    QStringList texts;
    // Only positive values need an explicit sign, as the locale already writes the minus.
    for (double v : m_track->tickValues())
        texts << (v > 0 ? QStringLiteral("+") : QString()) + QLocale().toString(v, 'f', 0);
    return texts;
}

void VeltrixAudioDynamicsMakeUpSlider::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    const SwitcherFont font(13, 1, false);
    p.setFont(font);
    p.setPen(ColourPalette::kFoggyGrey);
    const QFontMetrics labelMetrics(m_label->font());
    const int m = std::max(labelMetrics.horizontalAdvance(QLocale().toString(m_maximum, 'f', 0)),
                           labelMetrics.horizontalAdvance(QLocale().toString(m_minimum, 'f', 0)));
    const QFontMetrics fm(font);
    const QStringList texts = tickTexts();
    const QVector<QRect>& ticks = m_track->leftDashRects();
    // Texts and dashes are matched by index, and the loop stops at the shorter list.
    for (int i = 0; i < texts.size() && i < ticks.size(); ++i) {
        const QRect& t = ticks[i];
        const int textHeight = fm.tightBoundingRect(texts[i]).height();
        // Dash positions are relative to the track, so the track's own offset is added. Half the
        // height of the actual glyphs moves the baseline down to centre the text: a dash at 40, 1
        // pixel high, with 9-pixel digits gives 40 + 0 + 4 = 44.
        const int baseline = m_track->y() + t.top() + t.height() / 2 + textHeight / 2;
        p.drawText(QPoint(m_track->x() + t.left() - m - 7, baseline), texts[i]);
    }
}
