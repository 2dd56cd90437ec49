// The dynamics dialog of the Veltrix mixer: input level, transfer curve, one gain-reduction meter
// per stage, make-up gain and output level along the top, one panel per stage below. It draws the
// curve of the source handed in (owned by the caller, which must outlive the dialog). While
// visible it holds one registration with the level-notification service: registered on show when
// not yet registered, released on hide or destruction only when registered. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"
#include "StyledWidgets.h"
#include "VeltrixAudioDialog.h"
#include "VeltrixAudioDynamicsGraph.h"
#include "VeltrixAudioDynamicsMeters.h"
#include "VeltrixAudioDynamicsPanels.h"

#include <QVector>

class VeltrixAudioDynamicsDialog : public VeltrixAudioDialog {
    Q_OBJECT
public:
    VeltrixAudioDynamicsDialog(const QString& mixerName, VeltrixDynamicsGraph* curveSource, QWidget* parent);
    ~VeltrixAudioDynamicsDialog() override;

    static QString titleFor(const QString& mixerName);

    void setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor);
    void setMixerName(const QString& mixerName);

    bool isMixedIn() const { return m_mixedIn; }
    bool isRegistered() const { return m_registered; }
    APIVeltrixAudioDynamics& wrapper() { return m_wrapper; }
    QWidget* topArea() const { return m_top; }
    QWidget* bottomArea() const { return m_bottom; }
    VeltrixAudioDynamicsMakeUpSlider* makeUpSlider() const { return m_makeUp; }
    VeltrixAudioDynamicsGraph* graph() const { return m_graph; }
    VeltrixAudioDynamicsExpanderGate* expanderPanel() const { return m_expander; }
    VeltrixAudioDynamicsCompressor* compressorPanel() const { return m_compressor; }
    VeltrixAudioDynamicsLimiter* limiterPanel() const { return m_limiter; }
    VeltrixAudioDynamicsVUMeter* inputMeter() const { return m_input; }
    VeltrixAudioDynamicsVUMeter* outputMeter() const { return m_output; }
    VeltrixAudioDynamicsGainReductionMeter* expanderMeter() const { return m_expanderMeter; }
    VeltrixAudioDynamicsGainReductionMeter* compressorMeter() const { return m_compressorMeter; }
    VeltrixAudioDynamicsGainReductionMeter* limiterMeter() const { return m_limiterMeter; }
    // The four captions: Input, Gain Reduction, Make Up, Output.
    const QVector<StyledLabelWithFont*>& captions() const { return m_captions; }

public slots:
    void setInputMeterLevels(QVector<double> levels, QVector<double> peakLevels);
    void setOutputMeterLevels(QVector<double> levels, QVector<double> peakLevels);
    void onMixedInChanged(bool isMixedIn);
    void setDynamicsVUMeterMode(bool isStereo);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintFace(QPainter& painter) override;

private:
    void setMetersOn(bool on);

    APIVeltrixAudioDynamics m_wrapper;
    QWidget* m_top;
    QWidget* m_bottom;
    VeltrixAudioDynamicsMakeUpSlider* m_makeUp;
    VeltrixAudioDynamicsGraph* m_graph;
    VeltrixAudioDynamicsExpanderGate* m_expander;
    VeltrixAudioDynamicsCompressor* m_compressor;
    VeltrixAudioDynamicsLimiter* m_limiter;
    VeltrixAudioDynamicsVUMeter* m_input;
    VeltrixAudioDynamicsVUMeter* m_output;
    VeltrixAudioDynamicsGainReductionMeter* m_expanderMeter;
    VeltrixAudioDynamicsGainReductionMeter* m_compressorMeter;
    VeltrixAudioDynamicsGainReductionMeter* m_limiterMeter;
    QVector<StyledLabelWithFont*> m_captions;
    bool m_mixedIn = true;
    bool m_registered = false;
};
