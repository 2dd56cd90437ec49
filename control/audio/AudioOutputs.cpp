/*
 * Paints and runs two gain panels whose child dials and sliders hold integer positions, while the
 * panels' slots and signals carry gains. An operator's drag arrives as sliderMoved, is turned back
 * into a gain by gainOf() and leaves as the panel's own signal. A reported gain goes the other way
 * through positionOf() into setValue(), which raises at most valueChanged, and that only repaints,
 * so reports do not echo back as commands. The lit arc round each dial is painted by the panel
 * from the dial's rotation, so a turned dial has to repaint its parent too.
 */
#include "AudioOutputs.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "SliderHandleGrab.h"
#include "SwitcherFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Tied to the factor 4 in positionOf() and the divisor 4.0 in gainOf(): 400 / 4 gives a top fader
// position of 100. Change all three together.
constexpr int kPositionMax = 400;

// Shared by both controls; never destroyed, so they outlive any application.
const SwitcherFont& titleFont()
{
    // Built on first use, which is during painting, because Qt fonts need the application object
    // to exist first.
    static const SwitcherFont* font = new SwitcherFont(11, 1, false);
    return *font;
}
const SwitcherFont& monitorTitleFont()
{
    static const SwitcherFont* font = new SwitcherFont(10, 1, false);
    return *font;
}
const SwitcherFont& smallFont()
{
    static const SwitcherFont* font = new SwitcherFont(13, 1, true);
    return *font;
}
const SwitcherFont& valueFont()
{
    static const SwitcherFont* font = new SwitcherFont(9, 1, false);
    return *font;
}

int positionOf(const VUFaderConversion& c, double gain)
{
    // A toY() result of 62.5 becomes position 250; 0 and kPositionMax are passed as the limits of
    // the control's range.
    return AudioGain::positionFor(4 * c.toY(gain), 0, kPositionMax);
}

double gainOf(const VUFaderConversion& c, int position)
{
    // The divisor must stay floating point: position 201 stands for 50.25, and integer division
    // would merge it with 200. The rounding then turns -10.13 dB, for example, into -10.2 dB.
    return AudioGain::roundToFifth(c.toX(position / 4.0));
}

SwitcherPixmap densityPixmap(const char* name)
{
    SwitcherPixmap p;
    p.loadForDPI(QString::fromLatin1(name));
    return p;
}

} // namespace

// ---- HeadphoneGainSlider --------------------------------------------------------------------------

HeadphoneGainSlider::HeadphoneGainSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    SliderHandleGrab::install(this);
    connect(this, &QAbstractSlider::sliderReleased, this, &HeadphoneGainSlider::onSliderRelease);
}

// Despite its name, the argument is a slider position and not a gain in dB; setSliderGain() has
// converted it already.
void HeadphoneGainSlider::setGain(int gain)
{
    if (isSliderDown())
        return;
    // The handle still moves and repaints while blocked, but listeners get no signal for a change
    // that the operator did not make.
    const QSignalBlocker blocker(this);
    setValue(gain);
}

// Repeats the final position as sliderMoved, so the value at release takes the same route to the
// panel's gain signal as the moves during the drag.
void HeadphoneGainSlider::onSliderRelease()
{
    if (SliderHandleGrab::movedSincePress(this)) // a click that moved nothing sends nothing
        emit sliderMoved(sliderPosition());
    update();
}

// ---- AudioHeadphoneOutput -------------------------------------------------------------------------

AudioHeadphoneOutput::AudioHeadphoneOutput(QWidget* parent)
    : QWidget(parent), m_readoutEmpty(densityPixmap(":/AudioMixer_Knob_Control_Readout_Empty_Headphones.png")),
      m_readoutFull(densityPixmap(":/AudioMixer_Knob_Control_Readout_Full_Headphones.png")),
      m_dial(new SwitcherDial(this, false)), m_programOut(new HeadphoneGainSlider(this)),
      m_talkback(new HeadphoneGainSlider(this)), m_sidetone(new HeadphoneGainSlider(this))
{
    setFixedSize(98, 160);
    m_dial->setBackgroundPixmap(densityPixmap(":/AudioMixer_Control_Knob_Headphones_Housing.png"));
    m_dial->setDialPixmap(densityPixmap(":/AudioMixer_Control_Knob_Headphones_Indicator.png"));
    m_dial->setRange(0, kPositionMax);
    m_dial->setRotationMinimum(-93);
    m_dial->setRotationMaximum(93);
    m_dial->setOrientation(Qt::Horizontal);
    m_dial->move(27, 5);

    // The selectors match the class name known to Qt's meta-object system. Renaming
    // HeadphoneGainSlider without editing this text still compiles, but the sliders lose their
    // images.
    const QString sheet = QStringLiteral(
        "HeadphoneGainSlider { border: 0px; margin: 0px 0px; spacing: 0px; }"
        "HeadphoneGainSlider::handle:horizontal { image: url(:/AudioMixer_headphones_volume_knob.png); }"
        "HeadphoneGainSlider::groove:horizontal { image: url(:/AudioMixer_headphones_volume_slider.png); }");
    // Same order as the slider array below and as the titles in paintEvent(), whose baselines 66,
    // 100 and 134 each lie one pixel above these tops.
    const int ys[] = {67, 101, 135};
    HeadphoneGainSlider* sliders[] = {m_programOut, m_talkback, m_sidetone};
    for (int i = 0; i < 3; ++i) {
        sliders[i]->setRange(0, kPositionMax);
        sliders[i]->setStyleSheet(sheet);
        sliders[i]->setFixedSize(84, 14);
        sliders[i]->move(7, ys[i]);
    }

    // Gains are sent from sliderMoved and not from valueChanged, since setValue() raises
    // valueChanged for reported gains as well and would send them straight back.
    connect(m_dial, &QAbstractSlider::sliderMoved, this, &AudioHeadphoneOutput::onDialMoved);
    connect(m_dial, &QAbstractSlider::sliderReleased, this, &AudioHeadphoneOutput::onDialReleased);
    // Repaints the whole panel, because the arc and readout around the dial belong to this widget
    // and not to the dial.
    connect(m_dial, &QAbstractSlider::valueChanged, this, [this] { update(); });
    connect(m_programOut, &QAbstractSlider::sliderMoved, this, &AudioHeadphoneOutput::onProgramOutSliderMoved);
    connect(m_talkback, &QAbstractSlider::sliderMoved, this, &AudioHeadphoneOutput::onTalkbackSliderMoved);
    connect(m_sidetone, &QAbstractSlider::sliderMoved, this, &AudioHeadphoneOutput::onSidetoneSliderMoved);
}

int AudioHeadphoneOutput::positionForGain(double gain) const { return positionOf(m_conversion, gain); }
double AudioHeadphoneOutput::gainForPosition(int position) const { return gainOf(m_conversion, position); }

void AudioHeadphoneOutput::setGain(double gain)
{
    // Stored before the held check, so that onDialReleased() can catch up with a report that came
    // in during the press.
    m_reportedGain = gain;
    if (m_dial->isSliderDown())
        return;
    const int position = positionForGain(gain);
    if (position != m_dial->value())
        m_dial->setValue(position);
}

// Shared by the three level sliders. A held slider keeps the operator's position, and an unchanged
// position is left alone, since several close gains can fall on one position.
void AudioHeadphoneOutput::setSliderGain(HeadphoneGainSlider* slider, double gain)
{
    const int position = positionForGain(gain);
    if (position != slider->value() && !slider->isSliderDown())
        slider->setGain(position);
}

void AudioHeadphoneOutput::setProgramOutGain(double gain) { setSliderGain(m_programOut, gain); }
void AudioHeadphoneOutput::setTalkbackGain(double gain) { setSliderGain(m_talkback, gain); }
void AudioHeadphoneOutput::setSidetoneGain(double gain) { setSliderGain(m_sidetone, gain); }

void AudioHeadphoneOutput::onDialMoved(int position) { emit gainChanged(gainForPosition(position)); }
// QAbstractSlider clears its down state before it emits sliderReleased, so the setGain() call here
// is no longer stopped by its held check. NaN means that no gain has been reported yet, and the
// dial then stays where it is.
void AudioHeadphoneOutput::onDialReleased()
{
    if (m_dial->movedSincePress())
        emit gainChanged(gainForPosition(m_dial->sliderPosition()));
    else if (!std::isnan(m_reportedGain))
        setGain(m_reportedGain); // a click sends nothing; a gain reported while held shows now
}
void AudioHeadphoneOutput::onProgramOutSliderMoved(int position) { emit programOutGainChanged(gainForPosition(position)); }
void AudioHeadphoneOutput::onTalkbackSliderMoved(int position) { emit talkbackGainChanged(gainForPosition(position)); }
void AudioHeadphoneOutput::onSidetoneSliderMoved(int position) { emit sidetoneGainChanged(gainForPosition(position)); }

void AudioHeadphoneOutput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ColourPalette::kSmokeGrey);
    p.setFont(titleFont());
    const QFontMetrics titleMetrics(titleFont());
    const struct {
        QString text;
        int baseline;
    } titles[] = {{tr("Master", "audio headphone fader title"), 66},
                  {tr("Talkback", "audio headphone fader title"), 100},
                  {tr("Sidetone", "audio headphone fader title"), 134}};
    for (const auto& t : titles) {
        // Centres the title in the 98 pixel panel but keeps its start between 1 and 9. A width of
        // 84 starts at 7, a width of 60 would start at 19 and is held at 9, and a width of 110
        // would start at -6 and is held at 1.
        const int x = qBound(1, (98 - titleMetrics.horizontalAdvance(t.text)) / 2, 9);
        p.drawText(QPoint(x, t.baseline), t.text);
    }

    p.drawPixmap(27, 5, m_readoutEmpty);
    // The full readout is drawn over the empty one through a wedge from the dial's middle. Qt
    // counts angles anticlockwise, so the negative sweep runs clockwise from the left: rotation
    // -93 gives 0 degrees, 0 gives 93 and 93 gives 186.
    QPainterPath path;
    path.moveTo(49, 33);
    path.arcTo(QRectF(27, 5, 41, 43), 181, -(m_dial->rotation() + 93));
    p.setClipPath(path);
    p.drawPixmap(27, 5, m_readoutFull);
    // Without this the labels below would be cut to the wedge.
    p.setClipping(false);

    p.setPen(ColourPalette::kWinterSkyGrey);
    p.setFont(smallFont());
    const QFontMetrics small(smallFont());
    const QString min = tr("MIN", "audio headphone gain dial");
    const QString max = tr("MAX", "audio headphone gain dial");
    // Ends the text at x 33 where it fits: a width of 30 starts at 3. Longer translations start at
    // 1 and run on towards the dial.
    p.drawText(QPoint(qBound(1, 33 - small.horizontalAdvance(min), 9), 43), min);
    // Ends the text at x 89, but never starts it left of 65, so a long translation grows to the
    // right: a width of 20 starts at 69, a width of 30 at 65.
    p.drawText(QPoint(qMax(65, 89 - small.horizontalAdvance(max)), 43), max);
}

// ---- AudioMonitorFader ----------------------------------------------------------------------------

AudioMonitorFader::AudioMonitorFader(QWidget* parent)
    : QWidget(parent), m_icon(densityPixmap(":/AudioMixer_Headphone_icon.png")),
      m_iconDisabled(densityPixmap(":/AudioMixer_Headphone_icon_disabled.png")),
      m_readoutEmpty(densityPixmap(":/AudioMixer_Knob_Control_Readout_Empty.png")),
      m_readoutFull(densityPixmap(":/AudioMixer_Knob_Control_Readout_Active_Full_Solo.png")),
      m_readoutFullDisabled(densityPixmap(":/AudioMixer_Knob_Control_Readout_Deactive_Full.png")),
      m_valueBackground(densityPixmap(":/AudioMixer_Solo_Readout.png")), m_dial(new SwitcherDial(this, false))
{
    setFixedSize(83, 112);
    m_dial->setBackgroundPixmap(densityPixmap(":/AudioMixer_Control_Knob_Black_Housing.png"));
    m_dial->setDialPixmaps(densityPixmap(":/AudioMixer_Control_Knob_Black_Indicator.png"),
                           densityPixmap(":/AudioMixer_Control_Knob_Black_Indicator_Disabled.png"));
    m_dial->setRange(0, kPositionMax);
    m_dial->setRotationMinimum(-90);
    m_dial->setRotationMaximum(90);
    m_dial->setOrientation(Qt::Horizontal);
    m_dial->move(10, 26);
    // Puts the readout box on the bottom edge of the 112 pixel widget; a background 20 pixels high
    // would start at y 92.
    m_valueRect = QRect(QPoint(3, 112 - m_valueBackground.logicalHeight()), m_valueBackground.logicalSize());
    connect(m_dial, &QAbstractSlider::sliderMoved, this, &AudioMonitorFader::onDialMoved);
    connect(m_dial, &QAbstractSlider::sliderPressed, this, &AudioMonitorFader::onDialPressedOrReleased);
    connect(m_dial, &QAbstractSlider::sliderReleased, this, &AudioMonitorFader::onDialPressedOrReleased);
    connect(m_dial, &QAbstractSlider::valueChanged, this, [this] { update(); });
    // Comes last because it needs the dial's range and the readout rectangle set above. Until the
    // first report the panel shows a gain of 0.
    setValue(0);
}

void AudioMonitorFader::setValue(double gain)
{
    // Runs before the held check, so the number follows the reports even while the dial itself
    // stays under the operator's hand.
    setValueText(gain);
    if (m_dial->isSliderDown())
        return;
    const int position = positionOf(m_conversion, gain);
    if (position != m_dial->value())
        m_dial->setValue(position);
}

void AudioMonitorFader::setValueText(double gain)
{
    // The clamp affects the text only; setValue() works out the dial position from the gain as
    // given.
    m_text = AudioGain::text(AudioGain::clampClassic(gain));
    update(m_valueRect);
}

void AudioMonitorFader::onDialMoved(int position) { emit valueChanged(gainOf(m_conversion, position)); }

// The number's colour depends on whether the dial is held, so press and release must repaint it
// even if nothing moved.
void AudioMonitorFader::onDialPressedOrReleased() { update(m_valueRect); }

void AudioMonitorFader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    p.drawPixmap(8, 5, enabled ? m_icon : m_iconDisabled);
    p.setFont(monitorTitleFont());
    p.setPen(enabled ? ColourPalette::kFoggyGrey : ColourPalette::kWinterSkyGrey);
    p.drawText(QPoint(28, 15), tr("Monitor", "audio monitor fader title"));

    p.drawPixmap(12, 27, m_readoutEmpty);
    // Stretches the dial's 180 degrees of travel over the readout's 186: rotation -90 gives 0, 0
    // gives 93 and 90 gives 186. Starting at 183, the full arc ends 3 degrees below the horizontal
    // on the right, just as it began on the left.
    const int c = qRound((m_dial->rotation() + 90) * 31 / 30.0);
    QPainterPath path;
    path.moveTo(40, 57);
    path.arcTo(QRectF(12, 27, 57, 59), 183, -c);
    p.setClipPath(path);
    p.drawPixmap(12, 27, enabled ? m_readoutFull : m_readoutFullDisabled);
    p.setClipping(false);

    p.setPen(ColourPalette::kWinterSkyGrey);
    p.setFont(smallFont());
    p.drawText(QPoint(0, 74), tr("MIN", "audio monitor fader dial"));
    p.drawText(QPoint(64, 74), tr("MAX", "audio monitor fader dial"));

    p.drawPixmap(m_valueRect.topLeft(), m_valueBackground);
    p.setFont(valueFont());
    // Disabled takes precedence over held, so a dial disabled during a drag does not leave the
    // number orange.
    p.setPen(!enabled ? ColourPalette::kGrey3
                      : m_dial->isSliderDown() ? ColourPalette::kDawnOrange : ColourPalette::kFoggyGrey);
    p.drawText(m_valueRect.adjusted(0, 0, 0, -1), Qt::AlignCenter, m_text);
}
