// The controls of a Veltrix analog input beyond its fader: the "Input Settings" dialog with a
// delay knob in frames and, when the input has it, a stereo simulation knob in percent; and the
// input gain control of every input strip (-inf to +6 dB, with an L or R mark for the halves of
// a source shown as two strips). Held knobs keep the switcher's values aside and jump to the
// last one on release; only the operator's moves are emitted. Main thread only.
#pragma once

#include "Conversions.h"
#include "VeltrixAudioDial.h"
#include "VeltrixAudioDialog.h"
#include "VeltrixAudioSourceType.h"

#include <QWidget>

#include <cstdint>

class VeltrixAudioInputDelay : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioInputDelay(QWidget* parent, unsigned short maximumDelay);

    VeltrixAudioDialWithTicks& knob() { return m_knob; }
    int rememberedDelay() const { return m_delay; }

public slots:
    void setDelay(int delay);
    void onDialMoved(int value);
    void onDialPressed();
    void onDialReleased();

signals:
    void userChangedDelay(int delay);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showRemembered();

    VeltrixAudioDialWithTicks m_knob;
    LinearConversion m_conversion;
    int m_delay = 0;
};

class VeltrixAudioInputStereo : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixAudioInputStereo(QWidget* parent);

    VeltrixAudioDialWithTicks& knob() { return m_knob; }
    double rememberedIntensity() const { return m_intensity; }

public slots:
    void setStereoliserIntensity(double intensity);
    void onDialMoved(int value);
    void onDialPressed();
    void onDialReleased();

signals:
    void userChangedStereoliserIntensity(double intensity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showRemembered();

    VeltrixAudioDialWithTicks m_knob;
    LinearConversion m_conversion;
    double m_intensity = 50;
};

class VeltrixAudioInputDialog : public VeltrixAudioDialog {
    Q_OBJECT
public:
    VeltrixAudioInputDialog(const QString& mixerName, unsigned short maximumDelay, bool hasStereoSimulation,
                            QWidget* parent = nullptr);

    void setDelay(unsigned short frames);
    void setStereoliserIntensity(double percent);
    static QString dialogTitle(const QString& name);

    VeltrixAudioInputDelay* delayControl() const { return m_delay; }
    VeltrixAudioInputStereo* stereoControl() const { return m_stereo; }

public slots:
    void onMixerNameChanged(const QString& mixerName);

signals:
    void userChangedDelay(uint16_t delay);
    void userChangedStereoliserIntensity(double intensity);

protected:
    void paintFace(QPainter& painter) override;

private:
    VeltrixAudioInputDelay* m_delay;
    VeltrixAudioInputStereo* m_stereo = nullptr;
};

class VeltrixAudioInputGain : public VeltrixAudioInputGainDial {
    Q_OBJECT
public:
    static const QSize kSmallWidgetSize;
    static const QSize kRegularWidgetSize;
    static const QPoint kSmallDialPos;
    static const QPoint kRegularDialPos;

    VeltrixAudioInputGain(QWidget* parent, int size, VeltrixAudioSourceType sourceType);

    void setActive(bool active);
    bool isSmall() const { return m_small; }
    VeltrixAudioSourceType sourceType() const { return m_sourceType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_small;
    VeltrixAudioSourceType m_sourceType;
};
