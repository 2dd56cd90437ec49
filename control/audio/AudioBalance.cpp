/*
 * Keeps a dial, a number and a partly lit ring in step for one balance value. Outside values come
 * in through the two setValue overloads, which move the dial and refresh the text without emitting
 * valueChanged. A drag comes in through the dial's sliderMoved signal to onDialMoved, which
 * converts the position and emits. The dial's position is the single stored value; the text is
 * derived from it by updateValueText and the ring by paintEvent.
 */
#include "AudioBalance.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Shared by every balance dial; never destroyed, so they outlive any application.
const SwitcherFont& markFont()
{
    static const SwitcherFont* font = new SwitcherFont(13, 1, false);
    return *font;
}
const SwitcherFont& valueFont()
{
    static const SwitcherFont* font = new SwitcherFont(9, 1, false);
    return *font;
}

} // namespace

AudioBalance::AudioBalance(QWidget* parent)
    : QWidget(parent), m_readoutEmpty(QStringLiteral(":/AudioMixer_Knob_Control_Readout_Empty.png")),
      m_readoutInactive(QStringLiteral(":/AudioMixer_Knob_Control_Readout_Deactive_Full.png")),
      m_readoutActive(QStringLiteral(":/AudioMixer_Knob_Control_Readout_Active_Full.png")),
      m_housing(QStringLiteral(":/AudioMixer_Knob_Housing.png")), m_dial(new SwitcherDial(this, true))
{
    setFixedSize(m_housing.logicalSize());
    m_dial->setBackgroundPixmap(SwitcherPixmap(QStringLiteral(":/AudioMixer_Control_Knob_Silver_Housing.png")));
    m_dial->setDialPixmap(SwitcherPixmap(QStringLiteral(":/AudioMixer_Control_Knob_Silver_Indicator.png")));
    m_dial->setRange(-200, 200);
    m_dial->setValue(0);
    m_dial->setRotationMinimum(-90);
    m_dial->setRotationMaximum(90);
    m_dial->setOrientation(Qt::Horizontal);
    m_dial->move(8, 5);
    const int h = m_housing.logicalHeight();
    // The bottom 24 rows. QRect counts both corner points as inside, hence the - 1 on each side.
    m_valueRect = QRect(QPoint(0, h - 24), QPoint(width() - 1, h - 1));
    connect(m_dial, &QAbstractSlider::sliderMoved, this, &AudioBalance::onDialMoved);
    connect(m_dial, &QAbstractSlider::sliderPressed, this, &AudioBalance::onDialPressedOrReleased);
    connect(m_dial, &QAbstractSlider::sliderReleased, this, &AudioBalance::onDialPressedOrReleased);
}

// Covers the ring where paintEvent draws it, at (10, 6). The corners are inclusive, so the right
// edge is 10 + width - 1, written as width + 9.
QRect AudioBalance::readoutRect() const
{
    return QRect(QPoint(10, 6), QPoint(m_readoutEmpty.logicalWidth() + 9, m_readoutEmpty.logicalHeight() + 5));
}

// Four dial positions make one displayed unit: 200 gives 50, and 3 gives 0 because the division
// drops the fraction.
int AudioBalance::getValue() const { return m_dial->value() / 4; }

void AudioBalance::setActive(bool active)
{
    m_active = active;
    update(readoutRect());
}

void AudioBalance::setValue(double value)
{
    if (m_dial->isSliderDown())
        return;
    if (std::isnan(value))
        value = 0; // an unreadable balance shows the centre
    // A balance of 0.5 becomes position 100; values beyond the ends stop at -200 or 200.
    value = qBound(-1.0, value, 1.0);
    const int position = qRound(value * 200);
    if (position != m_dial->value()) {
        m_dial->setValue(position);
        updateValueText();
    }
}

void AudioBalance::setValue(int value)
{
    if (m_dial->isSliderDown())
        return;
    // Takes displayed units, so 30 becomes position 120. The product is formed in long long, so a
    // very large int is clamped rather than overflowing.
    const int position = int(qBound(-200LL, 4LL * value, 200LL));
    if (position != m_dial->value()) {
        m_dial->setValue(position);
        updateValueText();
    }
}

void AudioBalance::updateValueText()
{
    const int p = m_dial->value();
    // Within three positions of the centre the unit would be 0, and the text is left blank.
    // Position 4 reads "+1" and -7 reads "-1".
    if (p < -3 || p > 3) {
        m_text = QLocale().toString(p / 4);
        if (p > 3)
            m_text.prepend(QLatin1Char('+'));
    } else {
        m_text.clear();
    }
    update(m_valueRect);
}

void AudioBalance::onDialMoved(int position)
{
    updateValueText();
    // The reverse of the scaling in setValue(double): position 100 gives 300 * 0.005 - 1 = 0.5,
    // and position 3 gives 0.015, which snaps to 0.
    double value = (position + 200) * 0.005 - 1;
    if (std::fabs(value) < 0.02) {
        {
            // While the dial is pressed, setValue emits sliderMoved for a changed position, which
            // would enter this method again.
            const QSignalBlocker blocker(m_dial);
            m_dial->setValue(0);
        }
        m_dial->updateRotationValue(); // its own angle update was blocked with the rest
        m_dial->update();
        value = 0;
    }
    emit valueChanged(value);
}

// The number's colour depends on whether the dial is held, so it is redrawn at both ends of a
// drag.
void AudioBalance::onDialPressedOrReleased() { update(m_valueRect); }

void AudioBalance::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_housing);
    p.drawPixmap(10, 6, m_readoutEmpty);

    int a = m_dial->rotation();
    int cx = 38;
    // Off centre the lit slice is made three degrees wider, so an angle of 90 lights 93. At an
    // angle of 0 the slice is empty.
    if (m_dial->value() < 0) {
        a -= 3;
        cx = 39;
    } else if (m_dial->value() > 0) {
        a += 3;
    }
    QPainterPath path;
    path.moveTo(cx, 36);
    // Qt's arcs start at 90, the top, and run anticlockwise for positive sweeps, so -a lights the
    // right side for a positive angle.
    path.arcTo(QRectF(10, 6, 57, 59), 90, -a);
    p.setClipPath(path);
    p.drawPixmap(10, 6, m_active ? m_readoutActive : m_readoutInactive);
    // The marks and the number lie outside the slice and would be cut away with the clip still on.
    p.setClipping(false);

    p.setPen(ColourPalette::kWinterSkyGrey);
    p.setFont(markFont());
    p.drawText(QPoint(15, 66), tr("L"));
    p.drawText(QPoint(57, 66), tr("R"));

    p.setFont(valueFont());
    p.setPen(m_dial->isSliderDown() ? ColourPalette::kDawnOrange : ColourPalette::kFoggyGrey);
    p.drawText(m_valueRect, Qt::AlignCenter, m_text);
}
