// Two-way mappings between a value (x: a level, a gain, a frequency) and a position on a scale (y).
#pragma once

#include <limits>
#include <vector>

// The lowest level a meter or fader knows: silence.
constexpr double _PPMLevel_Min = -std::numeric_limits<double>::infinity();

class Conversion {
public:
    Conversion() = default;
    virtual ~Conversion() = default;

    virtual double toX(double y) const = 0;
    virtual double toY(double x) const = 0;
    // Stores the four ends; the current x and y are not recomputed.
    virtual void setRange(double xLow, double xHigh, double yLow, double yHigh);

    void setX(double x);
    void setY(double y);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double xLow() const { return m_xLow; }
    double xHigh() const { return m_xHigh; }
    double yLow() const { return m_yLow; }
    double yHigh() const { return m_yHigh; }

protected:
    double m_x = 0;
    double m_y = 0;
    double m_xLow = 0;
    double m_xHigh = 1;
    double m_yLow = 0;
    double m_yHigh = 1;
};

// Straight line through both ranges; values outside them extrapolate.
class LinearConversion : public Conversion {
public:
    LinearConversion();
    LinearConversion(double xLow, double xHigh, double yLow, double yHigh);

    double toX(double y) const override { return y * m_xPerY + m_xAtY0; }
    double toY(double x) const override { return x * m_yPerX + m_yAtX0; }
    void setRange(double xLow, double xHigh, double yLow, double yHigh) override;

private:
    double m_xPerY = 1;
    double m_xAtY0 = 0;
    double m_yPerX = 1;
    double m_yAtX0 = 0;
};

// A logarithmic curve through an auxiliary value u: x -> u linearly, ln(u + 20) -> y linearly.
// Not reversed, the curve climbs fastest at xLow; reversed, it climbs fastest at xHigh.
// Both directions clamp to the ranges.
class ExponentialConversion : public Conversion {
public:
    explicit ExponentialConversion(bool reverse);

    double toX(double y) const override;
    double toY(double x) const override;
    void setRange(double xLow, double xHigh, double yLow, double yHigh) override;

    static double customExp(double v); // e^v - 20
    static double customLog(double v); // ln(v + 20)

private:
    LinearConversion m_xToU;
    LinearConversion m_logUToY;
    double m_minX = 0;
    double m_maxX = 1;
    double m_minY = 0;
    double m_maxY = 1;
    bool m_reverse;
};

// Piecewise-linear table of reference points, ordered by increasing x and y.
class AudioMeterConversion : public Conversion {
public:
    struct ReferencePoint {
        double x;
        double y;
    };

    AudioMeterConversion() = default;

    double toX(double y) const override;
    double toY(double x) const override;

    void setReferencePoints(const std::vector<ReferencePoint>& points) { m_points = points; }
    const std::vector<ReferencePoint>& referencePoints() const { return m_points; }

protected:
    std::vector<ReferencePoint> m_points;
};

// -60 to 0 dB onto 0 to 1 with the meter's scale.
class PeakProgrammeMeterConversion : public AudioMeterConversion {
public:
    PeakProgrammeMeterConversion();
};

// Exponential below a break point, linear above it. Values at or below xLow give yLow; position
// yLow gives minus infinity.
class VULevelConversion : public Conversion {
public:
    VULevelConversion();

    double toX(double y) const override;
    double toY(double x) const override;
    // Does nothing: the ranges come from setup.
    void setRange(double xLow, double xHigh, double yLow, double yHigh) override;

    void setup(double xLow, double xBreak, double xHigh, double yLow, double yBreak, double yHigh);

    double xBreak() const { return m_xBreak; }
    double yBreak() const { return m_yBreak; }

private:
    double m_xBreak = 0;
    double m_yBreak = 0;
    LinearConversion m_upper;
    ExponentialConversion m_lower{true};
};

// -60 / -20 / +6 dB onto 0 / 43.5 / 100.
class VUFaderConversion : public VULevelConversion {
public:
    VUFaderConversion();
};

// -100 / -20 / +10 dB onto 0 / 33 / 100.
class VeltrixVUFaderConversion : public VULevelConversion {
public:
    VeltrixVUFaderConversion();
};

// -100 / -20 / +6 dB onto 0 / 33 / 100.
class VeltrixInputGainConversion : public VULevelConversion {
public:
    VeltrixInputGainConversion();
};
