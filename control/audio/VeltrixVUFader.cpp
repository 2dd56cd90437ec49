/*
 * Turns drags, keys, page steps and the wheel into gains in dB. m_fader keeps the gain and
 * converts it to and from a position of 0 to 100, which is what the FloatSlider base is given.
 * Drags arrive in onSliderMoved and the rest in step; both go through setValue and then emit
 * sliderMoved, which setValue does not do here itself.
 */
#include "VeltrixVUFader.h"

#include "Keyboard.h"

#include <QAbstractSlider>
#include <QSignalBlocker>

#include <cmath>

// Kept in ascending order: the search in onSliderMoved relies on it to settle ties on the lower
// value.
const std::array<double, 5> VeltrixVUFader::kSnapGridX = {_PPMLevel_Min, -20, -10, 0, 10};

namespace {
constexpr double kLowest = -100;
constexpr double kHighest = 10;
} // namespace

VeltrixVUFader::VeltrixVUFader(QWidget* parent) : FloatSlider(parent)
{
    FloatSlider::setRange(0, 100);
    setObjectName(QStringLiteral("VeltrixVUFader"));
    setValue(_PPMLevel_Min, true);
    connect(this, &FloatSlider::actionTriggered, this, &VeltrixVUFader::onActionTriggered);
    connect(this, &FloatSlider::sliderWheelMoved, this, &VeltrixVUFader::onSliderWheelMoved);
}

void VeltrixVUFader::setRange(double, double) {}
double VeltrixVUFader::range() const { return kHighest - kLowest; }
double VeltrixVUFader::low() const { return 0; }
double VeltrixVUFader::high() const { return 100; }
double VeltrixVUFader::value() const { return m_fader.x(); }

double VeltrixVUFader::roundToGrid(double dB)
{
    if (!std::isfinite(dB))
        return dB;
    // -3.33 dB gives -16.65, then -17.15, cut to -17, which is -3.4 dB.
    const double scaled = dB * sliderRounding;
    return std::trunc(scaled + (scaled < 0 ? -0.5 : 0.5)) / sliderRounding;
}

void VeltrixVUFader::setValue(double value, bool forceMove)
{
    // Tested before the clamp, because std::min would let NaN through here.
    if (std::isnan(value))
        value = _PPMLevel_Min; // an unreadable gain shows as silence
    value = std::min(value, kHighest);
    m_fader.setX(value);
    FloatSlider::setValue(m_fader.toY(value), forceMove);
}

void VeltrixVUFader::setValue(double value) { setValue(value, false); }

void VeltrixVUFader::onSliderMoved(int sliderPos)
{
    const double old = value();
    {
        const QSignalBlocker blocker(this);
        m_conversion.setY(sliderPos);
        m_fader.setY(m_conversion.x());
    }
    if (Keyboard::instance()->isKeyDown(VynKeyOption)) {
        const double pos = m_conversion.x();
        double best = kSnapGridX[0];
        // Distance is measured in slider positions; in dB, minus infinity would be endlessly far
        // away and never chosen.
        double bestDistance = std::fabs(positionOf(best) - pos);
        for (size_t i = 1; i < kSnapGridX.size(); ++i) {
            const double d = std::fabs(positionOf(kSnapGridX[i]) - pos);
            if (d < bestDistance) { // a tie keeps the lower grid value
                best = kSnapGridX[i];
                bestDistance = d;
            }
        }
        setValue(best, true);
    } else {
        setValue(roundToGrid(m_fader.x()), false);
    }
    const double now = value();
    // The first test is needed when both are minus infinity: their difference is NaN, and the
    // second test alone would emit.
    if (now != old && !(std::fabs(now - old) < 0.001))
        emit sliderMoved(now);
}

// Also emits when the gain stays where it is, as at +10 dB. From -100 dB, a step of -0.2 gives
// -100.2, which becomes minus infinity; 9.6 plus 1 is cut to 10.
void VeltrixVUFader::step(double dB)
{
    double v = value();
    if (std::isnan(v))
        v = _PPMLevel_Min;
    if (dB > 0) {
        v += dB; // from minus infinity too
        if (v < kLowest)
            v = kLowest;
    } else if (dB < 0) {
        v += dB;
        if (v < kLowest)
            v = _PPMLevel_Min;
    }
    v = roundToGrid(std::min(v, kHighest));
    setValue(v, false);
    emit sliderMoved(value());
}

void VeltrixVUFader::onActionTriggered(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        step(0.2);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        step(-0.2);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        step(1);
        break;
    case QAbstractSlider::SliderPageStepSub:
        step(-1);
        break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        step(0);
        break;
    default:
        break;
    }
}

// Only the sign of delta counts, so a fast turn reported as one large delta is still one 0.2 dB
// step.
void VeltrixVUFader::onSliderWheelMoved(int delta) { step(delta > 0 ? 0.2 : -0.2); }
