// The static input-to-output level curve of one Veltrix dynamics processor (expander or gate,
// compressor, limiter, make-up gain) with marker lines at the enabled stages' thresholds. Levels
// map -100..0 dB onto 0..1; a stretch held at 0 dB is drawn red; nothing is drawn with every stage
// off. The curve is computed on every draw. The widget paints nothing itself. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"

#include <QPainter>
#include <QWidget>

class VeltrixDynamicsGraph : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixDynamicsGraph(QWidget* parent = nullptr);
    ~VeltrixDynamicsGraph() override;

    void setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor);
    // step must be at least 1 pixel (smaller steps count as 1).
    void draw(QPainter& painter, const QRect& rect, int step);

    APIVeltrixAudioDynamics& dynamicsWrapper() { return m_dynamics; }
    APIVeltrixAudioCompressor& compressorWrapper() { return m_compressor; }
    APIVeltrixAudioExpander& expanderWrapper() { return m_expander; }
    APIVeltrixAudioLimiter& limiterWrapper() { return m_limiter; }

public slots:
    void onInputChanged();

signals:
    void graphChanged();

private:
    APIVeltrixAudioDynamics m_dynamics;
    APIVeltrixAudioCompressor m_compressor;
    APIVeltrixAudioExpander m_expander;
    APIVeltrixAudioLimiter m_limiter;
};
