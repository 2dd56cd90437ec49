// The Veltrix strips' gain fader: a FloatSlider whose value is a gain in dB on the -100 to +10 dB
// fader scale (minus infinity at the bottom). The operator's values lie on a 0.2 dB grid; with
// Option held a drag snaps to -inf, -20, -10, 0 and +10 dB. Keys, page steps and the wheel move
// by 0.2 dB (1 dB for pages); one step up from minus infinity gives -100 dB, a step below
// -100 dB gives minus infinity. sliderMoved carries dB. Main thread only.
#pragma once

#include "FloatSlider.h"

#include <array>

class VeltrixVUFader : public FloatSlider {
    Q_OBJECT
public:
    static constexpr int sliderRounding = 5; // steps per dB
    static const std::array<double, 5> kSnapGridX;

    explicit VeltrixVUFader(QWidget* parent);

    void setRange(double low, double high) override; // ignored: the scale is fixed
    double range() const override;
    double low() const override;
    double high() const override;
    double value() const override;

    // The fader position (0 to 100) of a gain.
    double positionOf(double dB) const { return m_fader.toY(dB); }
    // Half away from zero on the 0.2 dB grid; minus infinity stays.
    static double roundToGrid(double dB);

public slots:
    void setValue(double value, bool forceMove) override;
    void onSliderMoved(int sliderPos) override;
    void setValue(double value);
    void onActionTriggered(int action);
    void onSliderWheelMoved(int delta);

private:
    void step(double dB);

    VeltrixVUFaderConversion m_fader;
};
