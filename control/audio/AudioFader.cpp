/*
 * Builds one fader strip from a slider, an entry field, a peak readout and a stereo meter, and
 * draws the background and scale behind them. Reported gains arrive through setGain, which updates
 * slider and text without the slider signalling; levels arrive through setVuLevels. The
 * constructor hands slider, entry, validator and readout to GainFaderBase::setUpControls.
 * layoutWidgets computes the mark rectangles that paintEvent draws, and keepCapOnTheScale uses the
 * same distances for the slider's travel, so the numbers in these methods must change together.
 */
#include "AudioFader.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>
#include <limits>

// ---- AudioGainValidator ---------------------------------------------------------------------------

AudioGainValidator::AudioGainValidator(QObject* parent) : QRegExpValidator(parent)
{
    setRegExp(QRegExp(AudioGain::numberPattern(true, 2)));
}

// A line edit calls this when editing ends on text the validator does not accept. A readable
// number is brought into the scale and rewritten in the standard form; unreadable text is left as
// it is.
void AudioGainValidator::fixup(QString& text) const
{
    bool ok = false;
    const double gain = AudioGain::read(text, &ok);
    if (ok)
        text = AudioGain::text(AudioGain::clampClassic(gain));
}

// ---- AudioFader -----------------------------------------------------------------------------------

const QVector<AudioFader::LevelMark>& AudioFader::levelMarks()
{
    // Built once and shared by all faders. The minus sign is part of the label, so the negative
    // levels pass their size without a sign; %L1 writes the digits in the default locale. The dash
    // that ends each label points to the slider.
    static const QVector<LevelMark> marks = [] {
        const QString minus = QStringLiteral("-%L1 -");
        return QVector<LevelMark>{{6, QStringLiteral("+%L1 -").arg(6)}, {0, QStringLiteral("%L1 -").arg(0)},
                                  {-6, minus.arg(6)},  {-9, minus.arg(9)},
                                  {-20, minus.arg(20)}, {-60, minus.arg(60)}};
    }();
    return marks;
}

AudioFader::AudioFader(QWidget* parent)
    : GainFaderBase(parent), m_topHousing(QStringLiteral(":/AudioMixer_Fader_Housing_Top.png")),
      m_bottomHousing(QStringLiteral(":/AudioMixer_Fader_Housing_Bottom.png")), m_peak(new StyledLabel(this)),
      m_slider(new VUFader(this)),
      m_meter(new StereoVUMeter(this, QColor(254, 10, 0), QColor(234, 211, 0), QColor(30, 95, 9))),
      m_entry(new StyledLineEdit(this)), m_validator(new AudioGainValidator(this)), m_markFont(13, 1, false),
      m_zeroMarkFont(12, 1, false), m_markRects(levelMarks().size())
{
    m_slider->setParent(this);
    setFixedWidth(m_topHousing.logicalWidth());
    m_peak->setAlignment(Qt::AlignCenter);
    m_peak->setGeometry(0, 0, width(), m_topHousing.logicalHeight());
    m_entry->setValidator(m_validator);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setFont(SwitcherFont(7, 1, false));
    m_entry->setFixedSize(width(), m_bottomHousing.logicalHeight());
    setUpControls(m_slider, m_entry, m_validator, m_peak, ColourPalette::kSmokeGrey);
    setEntryColour(ColourPalette::kSmokeGrey);
    // setGain returns early when the gain equals the slider's value, so the starting value has to
    // be written here or the field could stay without it.
    setFaderValueText(QLocale().toString(m_slider->value(), 'g', 6));
    connect(m_meter, &StereoVUMeter::clipClicked, this, &AudioFader::onResetPeak);
    keepCapOnTheScale();
    layoutWidgets();
}

void AudioFader::keepCapOnTheScale()
{
    // The slider spans more than the scale (from y 14, H - 34 high) while the marks run from the
    // +6 dB tick at 31 + h9 / 2 over H - h9 - 74: the groove's margins hold the cap's travel to
    // exactly that span, whatever the height.
    QSlider* slider = m_slider->slider();
    // The style must be applied to the slider before its handle is measured, or the height could
    // be that of another style.
    slider->ensurePolished();
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = Qt::Vertical;
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    const int cap = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).height();
    const int h9 = QFontMetrics(m_markFont).height();
    // Puts the middle of the cap on the middle of the top mark. With a font height of 15 and a cap
    // of 21 the margin is 14, so the cap's middle starts at 14 + 14 + 10.5 = 38.5, which is 31 +
    // 7.5.
    const int top = qRound(17 + (h9 - cap) / 2.0);
    // What remains for the lower end: with the same numbers 40 + 15 - 21 - 14 = 20. The travel is
    // then H - 34 - 14 - 20 - 21 = H - 89, equal to H - 15 - 74.
    const int bottom = 40 + h9 - cap - top;
    slider->setStyleSheet(QStringLiteral("QSlider::groove:vertical { margin: %1px 0px %2px 0px; }").arg(top).arg(bottom));
}

void AudioFader::setActive(bool active) { m_meter->setOn(active); }

// A report that comes in during a drag is dropped, so the slider does not jump under the
// operator's hand.
void AudioFader::setGain(double gain)
{
    if (m_slider->isDown())
        return;
    const double g = AudioGain::clampClassic(gain); // reports outside the scale sit at its ends
    if (m_slider->value() == g)
        return;
    {
        // Keeps a reported gain from being signalled by the slider as if the operator had moved
        // it. The entry text is therefore set directly below.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(g);
    }
    setFaderValueText(QLocale().toString(g, 'g', 6));
}

void AudioFader::setVuLevels(double gainLeft, double gainRight, double peakLeft, double peakRight)
{
    // Comparisons with NaN are false, which would make the maximum depend on the order of its
    // arguments. Minus infinity counts as silence: it loses to the other channel, and two of them
    // leave the readout blank.
    const auto sane = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    gainLeft = sane(gainLeft);
    gainRight = sane(gainRight);
    peakLeft = sane(peakLeft);
    peakRight = sane(peakRight);
    const double peak = std::max(peakLeft, peakRight);
    // The readout shows the louder channel and goes blank below -60, the lowest mark of the scale.
    if (peak >= -60) {
        double shown = peak;
        if (shown >= -0.005 && shown != 0)
            shown = -0.01; // a peak just below full scale never reads 0.00
        m_peak->setText(QLocale().toString(shown, 'f', 2));
        QPalette p = m_peak->palette();
        // Exactly -9 is still green; the colour changes to red only above it.
        p.setColor(QPalette::WindowText, shown > -9 ? ColourPalette::kRed : ColourPalette::kGreen);
        m_peak->setPalette(p);
    } else {
        m_peak->setText(QString());
    }
    // The meter gets both channels separately, and gets them even when the readout is blank.
    m_meter->setLevels(gainLeft, gainRight);
    m_meter->setClipLevels(peakLeft, peakRight);
}

void AudioFader::resetMeter() { m_meter->setMinValues(); }

void AudioFader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutWidgets();
}

void AudioFader::layoutWidgets()
{
    const int H = height();
    const int h9 = QFontMetrics(m_markFont).height();
    // The distance between the tops of the highest and lowest marks: the height less one line of
    // text and the fixed space above and below.
    const int usable = H - h9 - 74;
    const QVector<LevelMark>& marks = levelMarks();
    for (int i = 0; i < marks.size(); ++i) {
        const double y = m_scale.toY(marks[i].level);
        // toY counts in percent from the bottom, so it is subtracted. With H = 300 and a font
        // height of 15, usable is 211: 100 percent gives 31, 50 percent gives 136 after
        // truncation, and 0 gives 242.
        const int top = int(std::trunc(usable - y * usable / 100 + 31));
        if (marks[i].level == 0) {
            const int h10 = QFontMetrics(m_zeroMarkFont).height();
            // The 0 mark has its own font, so its rectangle is shifted to keep the same middle
            // line as the others would have. Heights of 17 and 15 move it up by 1.
            const int d = qRound((h10 - h9) / 2.0);
            m_markRects[i] = QRect(QPoint(5, top - d), QPoint(24, top - d + h10 - 1));
            // The meter's top follows the 0 mark, seven pixels above its rectangle, so the loop
            // has to run before the meter is placed below.
            m_meterTop = top - d - 7;
        } else {
            m_markRects[i] = QRect(QPoint(5, top), QPoint(24, top + h9 - 1));
        }
    }
    m_slider->move(QPoint(25, 14));
    // The offset of 14 and the height H - 34 are built into the margins computed by
    // keepCapOnTheScale.
    m_slider->resize(25, H - 34);
    m_meter->setGeometry(QRect(QPoint(m_meterLeft, m_meterTop), QPoint(m_meterLeft + m_meter->width() - 1, H - 35)));
    m_entry->move(0, H - m_bottomHousing.logicalHeight());
    m_peak->setGeometry(QRect(QPoint(0, 0), QPoint(width() - 1, m_topHousing.logicalHeight() - 1)));
}

// Draws only what lies behind the controls; the slider, meter, entry and readout are child widgets
// and paint themselves on top.
void AudioFader::paintEvent(QPaintEvent*)
{
    SwitcherPainter sp(this);
    QPainter* p = sp.painter();
    const int H = height();
    const int W = width();
    const int topH = m_topHousing.logicalHeight();
    const int bottomH = m_bottomHousing.logicalHeight();
    p->drawPixmap(0, 0, m_topHousing);
    p->drawPixmap(0, H - bottomH, m_bottomHousing);

    // The area between the two housings, without its outermost columns 0 and W - 1, which the two
    // side lines take.
    const QRect body(QPoint(1, topH), QPoint(W - 2, H - 1 - bottomH));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(24, 24, 24));
    g.setColorAt(0.5, QColor(34, 34, 34));
    g.setColorAt(1, QColor(24, 24, 24));
    p->fillRect(body, g);
    sp.setPen(ColourPalette::kBlack2);
    p->drawLine(QPointF(0 + sp.lineOffset(), body.top()), QPointF(0 + sp.lineOffset(), body.bottom()));
    p->drawLine(QPointF(W - 1 + sp.lineOffset(), body.top()), QPointF(W - 1 + sp.lineOffset(), body.bottom()));

    // The slot behind the slider. The fill covers the inside of the outlined rectangle: columns 35
    // to 39 of 34 to 40, and rows 36 to H - 48 of 35 to H - 47.
    p->fillRect(QRect(QPoint(35, 36), QPoint(39, H - 48)), ColourPalette::kBlack);
    sp.setPen(QPen(ColourPalette::kGrey5, 2));
    sp.setBrush(ColourPalette::kBlack);
    sp.drawRoundedRectHQ(QRect(34, 35, 7, H - 81), 2, 2);

    const QVector<LevelMark>& marks = levelMarks();
    for (int i = 0; i < marks.size(); ++i) {
        const bool zero = marks[i].level == 0;
        p->setFont(zero ? m_zeroMarkFont : m_markFont);
        p->setPen(zero ? ColourPalette::kBonesGrey : ColourPalette::kWinterSkyGrey);
        // Rectangles and marks share their index, so m_markRects must keep the length and order of
        // levelMarks. Right alignment puts the closing dashes in one column beside the slider.
        p->drawText(m_markRects[i], Qt::AlignRight, marks[i].label);
    }
}
