// The magnitude response of one six-band Veltrix equaliser (a source's or the master output's).
// Each band is a biquad at 48 kHz whose coefficients carry a sixth of the make-up gain; only
// bands marked dirty by a report are recomputed, and only when the next curve is sampled.
// generatePath samples the product of the six responses along the 20 Hz to 19 kHz axis into a
// closed outline (0 dB at both ends), with quarter steps near each band's centre and one sample
// exactly at it. The widget paints nothing itself; the strip's button and the editor draw the
// points. Band reports reach the graph through queued connections. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"

#include <QPointF>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <array>

struct VeltrixEqCoefficients {
    double b0, b1, b2;
    double c3; // -a2 / a0
    double c4; // -a1 / a0
    double a0; // 1 after normalisation
};

class VeltrixEqualizerGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBandCount = 6;
    static const VeltrixEqCoefficients kEqualiserOffCoefficients;
    static const double kNotchFilterGain;
    enum Shape { LowShelf = 1, LowPass = 2, BandPass = 4, Notch = 8, HighPass = 16, HighShelf = 32 };

    explicit VeltrixEqualizerGraph(QWidget* parent = nullptr);
    ~VeltrixEqualizerGraph() override;

    void setInterface(IVynSwitcherVeltrixAudioEqualizer* equaliser);

    void generatePath(QVector<QPointF>& points, const QRect& rect, int step, int divisions);
    void calculateBandConstants(int band);
    static void ensureEqStability(VeltrixEqCoefficients& c);

    // Magnitude (linear) of the six bands at a frequency, from the current coefficients.
    double magnitudeAt(double hz) const;

    const VeltrixEqCoefficients& coefficients(int band) const { return m_bands[band].coefficients; }
    double centreFrequency(int band) const { return m_bands[band].frequency; }
    uint32_t dirtyMask() const { return m_dirty; }
    int recomputeCount() const { return m_recomputes; }
    APIVeltrixAudioEqualiserBand& bandWrapper(int band) { return m_bands[band].wrapper; }
    APIVeltrixAudioEqualiser& equaliserWrapper() { return m_equaliser; }

public slots:
    void onUpdateBandConstants(int bandIndex);
    void onUpdateAllBandConstants();

signals:
    void graphChanged();

private:
    struct Band {
        APIVeltrixAudioEqualiserBand wrapper;
        VeltrixEqCoefficients coefficients;
        double frequency = 0;
    };
    std::array<Band, kBandCount> m_bands;
    APIVeltrixAudioEqualiser m_equaliser;
    uint32_t m_dirty = 0xFFFFFFFFu;
    int m_recomputes = 0;
};
