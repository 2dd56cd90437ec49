/*
 * Provides the input settings dialog with its delay and stereo simulation knobs, and a framed gain
 * dial for an input. Both settings knobs work the same way: turning one only emits the new value,
 * while the value last given to its setter is remembered and shown again on release. Whoever owns
 * the dialog therefore has to pass the accepted value back through setDelay() or
 * setStereoliserIntensity(), or the knob returns to its old place. Each knob has one conversion
 * object that serves both directions and is loaded anew before every reading.
 */
#include "VeltrixAudioInputDialog.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace {

// The knob frame centred in a 135 px band, 34 px down.
QPoint knobFramePosition(const QWidget& frame) { return QPoint((135 - (frame.width() - 1)) / 2, 34); }

// Both texts are placed by shifting the widget's whole rectangle down and aligning to its top, so
// they stay centred at any width. The opacity is set before drawing, so it dims the title and the
// unit alike when the widget is disabled.
void drawTitles(QWidget* w, const QString& title, const QString& unit)
{
    QPainter p(w);
    if (!w->isEnabled())
        p.setOpacity(0.4);
    p.setPen(ColourPalette::kSmokeGrey);
    p.setFont(SwitcherFont(10, 1, false));
    p.drawText(w->rect().translated(0, 12), Qt::AlignHCenter | Qt::AlignTop, title);
    p.setPen(ColourPalette::kWinterSkyGrey);
    p.setFont(SwitcherFont(12, 1, true));
    p.drawText(w->rect().translated(0, 112), Qt::AlignHCenter | Qt::AlignTop, unit);
}

} // namespace

// ---- VeltrixAudioInputDelay -----------------------------------------------------------------------

VeltrixAudioInputDelay::VeltrixAudioInputDelay(QWidget* parent, unsigned short maximumDelay)
    : QWidget(parent), m_knob(VeltrixAudioDial::Regular, VeltrixAudioDial::GrassGreen, this)
{
    setFixedSize(136, 140);
    m_knob.move(knobFramePosition(m_knob));
    const int m = maximumDelay;
    // Ten knob positions stand for one frame. A maximum of 8 frames gives positions 0 to 80 and,
    // counting both ends, 9 ticks labelled 0 to 8. Knob range and conversion range must keep the
    // same factor.
    m_knob.knob().setRange(0, 10 * m);
    m_conversion.setRange(0, m, 0, 10 * m);
    m_knob.tickCount = m + 1;
    m_knob.firstLabel = 0;
    m_knob.labelStep = 1;
    m_knob.knob().knob()->setRotationMinimum(-135);
    m_knob.knob().knob()->setRotationMaximum(135);
    m_knob.knob().setPositionSilently(0);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderMoved, this, &VeltrixAudioInputDelay::onDialMoved);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderPressed, this, &VeltrixAudioInputDelay::onDialPressed);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderReleased, this, &VeltrixAudioInputDelay::onDialReleased);
}

void VeltrixAudioInputDelay::onDialMoved(int value)
{
    m_conversion.setY(value);
    const double x = m_conversion.x();
    // Only whole frames are sent: with a linear conversion, position 37 is 3.7 frames and goes out
    // as 4. Neighbouring positions give the same number, so a drag can send a value several times.
    // A result that is not finite is sent as 0.
    emit userChangedDelay(std::isfinite(x) ? qRound(x) : 0);
}

void VeltrixAudioInputDelay::onDialPressed() {}

// Goes back to the remembered delay and not to the place where the knob was let go. If the new
// delay has been set by then, the knob settles on the exact position of that whole frame.
void VeltrixAudioInputDelay::onDialReleased() { showRemembered(); }

void VeltrixAudioInputDelay::setDelay(int delay)
{
    // Stored even while the knob is held; showRemembered() then does nothing, and the release
    // shows the value.
    m_delay = delay;
    showRemembered();
}

void VeltrixAudioInputDelay::showRemembered()
{
    SwitcherDial* dial = m_knob.knob().knob();
    if (dial->isSliderDown())
        return;
    m_conversion.setX(m_delay);
    const double y = m_conversion.y();
    // Delays beyond the knob's travel sit at its ends.
    const int position = std::isfinite(y) ? int(qBound<double>(dial->minimum(), std::round(y), dial->maximum()))
                                          : dial->minimum();
    // The position was limited as a double before the cast, so a very large delay cannot overflow
    // the int. The knob is moved only when its position really changes, and silently, so nothing
    // is sent.
    if (position != dial->value())
        m_knob.knob().setPositionSilently(position);
    update();
}

void VeltrixAudioInputDelay::paintEvent(QPaintEvent*)
{
    drawTitles(this, QCoreApplication::translate("XLR Delay Input title", "Delay"),
               QCoreApplication::translate("XLR Frame Delay dial", "Frames"));
}

// ---- VeltrixAudioInputStereo ----------------------------------------------------------------------

VeltrixAudioInputStereo::VeltrixAudioInputStereo(QWidget* parent)
    : QWidget(parent), m_knob(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange, this)
{
    setFixedSize(136, 140);
    m_knob.move(27, 34);
    // Four knob positions stand for one percent, while the conversion itself works on 0 to 100;
    // the factor 4 is applied by hand in onDialMoved() and showRemembered(). Five ticks in steps
    // of 25 label 0 to 100, and the knob starts in the middle at 200.
    m_knob.knob().setRange(0, 400);
    m_conversion.setRange(0, 100, 0, 100);
    m_knob.tickCount = 5;
    m_knob.firstLabel = 0;
    m_knob.labelStep = 25;
    m_knob.knob().knob()->setRotationMinimum(-135);
    m_knob.knob().knob()->setRotationMaximum(135);
    m_knob.knob().setPositionSilently(200);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderMoved, this, &VeltrixAudioInputStereo::onDialMoved);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderPressed, this, &VeltrixAudioInputStereo::onDialPressed);
    connect(&m_knob, &VeltrixAudioDialWithTicks::sliderReleased, this, &VeltrixAudioInputStereo::onDialReleased);
}

void VeltrixAudioInputStereo::onDialMoved(int value)
{
    // Dividing by 4.0 keeps the quarter steps, so position 201 enters the conversion as 50.25.
    // Unlike the delay, the intensity is sent without rounding.
    m_conversion.setY(value / 4.0);
    emit userChangedStereoliserIntensity(m_conversion.x());
}

void VeltrixAudioInputStereo::onDialPressed() {}

void VeltrixAudioInputStereo::onDialReleased() { showRemembered(); }

void VeltrixAudioInputStereo::setStereoliserIntensity(double intensity)
{
    m_intensity = intensity;
    showRemembered();
}

void VeltrixAudioInputStereo::showRemembered()
{
    SwitcherDial* dial = m_knob.knob().knob();
    if (dial->isSliderDown())
        return;
    m_conversion.setX(m_intensity);
    const double p = 4 * m_conversion.y();
    // NaN is tested first because qBound() gives no useful result for it; infinities are simply
    // limited to the ends. The rest is cut down to a whole position, so 133.2 becomes 133.
    const int position = std::isnan(p) ? 0 : int(std::trunc(qBound(0.0, p, 400.0)));
    if (position != dial->value())
        m_knob.knob().setPositionSilently(position);
    update();
}

void VeltrixAudioInputStereo::paintEvent(QPaintEvent*)
{
    drawTitles(this, QCoreApplication::translate("XLR Stereo Simulation Input title", "Stereo Simulation"),
               QCoreApplication::translate("XLR Stereo Simulation dial", "%"));
}

// ---- VeltrixAudioInputDialog ----------------------------------------------------------------------

VeltrixAudioInputDialog::VeltrixAudioInputDialog(const QString& mixerName, unsigned short maximumDelay,
                                                 bool hasStereoSimulation, QWidget* parent)
    : VeltrixAudioDialog(299, 196, dialogTitle(mixerName), false, parent),
      m_delay(new VeltrixAudioInputDelay(this, maximumDelay))
{
    // Alone, the 136 px delay widget is centred in the 299 px dialog, (299 - 136) / 2 being about
    // 81. With stereo simulation the two widgets cover x 13 to 148 and 150 to 285, which leaves
    // column 149 for the dividing line drawn in paintFace().
    m_delay->move(hasStereoSimulation ? QPoint(13, 43) : QPoint(81, 43));
    // Limiting before the cast keeps a large value from wrapping round: 70000 is sent as 65535,
    // where the bare cast would give 4464.
    connect(m_delay, &VeltrixAudioInputDelay::userChangedDelay, this,
            [this](int delay) { emit userChangedDelay(uint16_t(qBound(0, delay, 0xFFFF))); });
    if (hasStereoSimulation) {
        m_stereo = new VeltrixAudioInputStereo(this);
        m_stereo->move(150, 43);
        connect(m_stereo, &VeltrixAudioInputStereo::userChangedStereoliserIntensity, this,
                &VeltrixAudioInputDialog::userChangedStereoliserIntensity);
    }
}

// Called while the base class is still being constructed, so it must not use any member of the
// dialog. The first text is the translation context, and changing it would cut the title off from
// its translations.
QString VeltrixAudioInputDialog::dialogTitle(const QString& name)
{
    return QCoreApplication::translate(
               "title for the Input Settings, shows as: inputName - Input Settings, %1 being the name",
               "%1 - Input Settings")
        .arg(name);
}

void VeltrixAudioInputDialog::setDelay(unsigned short frames) { m_delay->setDelay(frames); }

void VeltrixAudioInputDialog::setStereoliserIntensity(double percent)
{
    // The stereo widget is created only when the dialog was built with stereo simulation;
    // otherwise the value is dropped.
    if (m_stereo)
        m_stereo->setStereoliserIntensity(percent);
}

void VeltrixAudioInputDialog::onMixerNameChanged(const QString& mixerName) { setWindowTitle(dialogTitle(mixerName)); }

void VeltrixAudioInputDialog::paintFace(QPainter& painter)
{
    // The base face goes first, as it would otherwise paint over the panel drawn here.
    VeltrixAudioDialog::paintFace(painter);
    SwitcherPainter p(&painter);
    p->setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ColourPalette::kBlack);
    p.setBrush(ColourPalette::kThunderstormGrey);
    p.drawRoundedRectHQ(QRect(QPoint(12, 42), QPoint(286, 183)), 4, 4);
    if (m_stereo) {
        // Smoothing is switched off for the dividing line only, since it could blur a vertical
        // line of one pixel over two columns.
        p->setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ColourPalette::kBlack);
        p->drawLine(QPointF(149 + p.lineOffset(), 42), QPointF(149 + p.lineOffset(), 182));
    }
}

// ---- VeltrixAudioInputGain ------------------------------------------------------------------------

const QSize VeltrixAudioInputGain::kSmallWidgetSize(77, 80);
const QSize VeltrixAudioInputGain::kRegularWidgetSize(77, 105);
const QPoint VeltrixAudioInputGain::kSmallDialPos(17, 7);
const QPoint VeltrixAudioInputGain::kRegularDialPos(13, 10);

VeltrixAudioInputGain::VeltrixAudioInputGain(QWidget* parent, int size, VeltrixAudioSourceType sourceType)
    : VeltrixAudioInputGainDial(size, VeltrixAudioDial::GrassGreen, parent, false),
      m_small(size == VeltrixAudioDial::Small), m_sourceType(sourceType)
{
    setFixedSize(m_small ? kSmallWidgetSize : kRegularWidgetSize);
    m_dial->move(m_small ? kSmallDialPos : kRegularDialPos);
    const int kh = m_dial->height();
    // The value box goes below the dial, 10 px lower in the small size and 25 px in the regular
    // one. Its right edge depends on width(), so the fixed size must be set before this: 77 - 7 =
    // 70 gives a box from x 6 to 70, 65 px wide.
    const int top = kh + (m_small ? 10 : 25);
    m_valueBox->setGeometry(QRect(QPoint(6, top), QPoint(width() - 7, top + 21)));
    m_valueBox->setFixedSize(65, 22);
    m_dial->knob()->setOrientation(Qt::Horizontal);
}

void VeltrixAudioInputGain::setActive(bool active) { setEnabled(active); }

void VeltrixAudioInputGain::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ColourPalette::kThunderstormGrey);
    // The filled shape is slightly smaller than the outline and is drawn first, so the border
    // drawn after it stays whole.
    p.drawRoundedRect(QRect(1, 1, W - 3, H - 3), 6, 6);
    p.setPen(ColourPalette::kHurricaneGrey);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(0, 0, W, H), 6, 6);

    p.setPen(ColourPalette::kWinterSkyGrey);
    p.setFont(SwitcherFont(7, 1, false));
    // The end labels are placed by their baseline, not their top, and the numbers are fitted to
    // the two dial sizes. They are fixed, so moving the dial means moving them too.
    p.drawText(m_small ? QPoint(2, 50) : QPoint(10, 68), QStringLiteral("-") + QChar(0x221E));
    p.setFont(SwitcherFont(13, 1, false));
    p.drawText(m_small ? QPoint(60, 47) : QPoint(57, 66), tr("+6"));
    p.setPen(ColourPalette::kWhite);
    // Only the two halves of a dual mono input get a letter; every other source type is drawn
    // without one. The R is placed from the dial's width, so it stays to the right of the dial in
    // both sizes.
    if (m_sourceType == VeltrixSourceDualMonoLeft)
        p.drawText(QPoint(10, 14), tr("L"));
    else if (m_sourceType == VeltrixSourceDualMonoRight)
        p.drawText(QPoint(m_dial->width() + 17, 14), tr("R"));
}
