// The Veltrix mixer's channel strips: the strip base (name, equaliser and dynamics buttons, fader
// with stereo meter), the input strip of one audio source and the row of delay and stereo
// simulation an audio-only source with either carries.
//
// The input strip shows only what its four wrappers (input, audio input, source, solo) report
// and sends every operator action back through them; it reads the audio input's type and the
// source's delay and stereo simulation straight from the library once, when it is built, to
// choose its layout. It starts disabled and unbound; setInterface binds it (all nulls unbind,
// resetting the bound source's peaks). Names are shown as plain text. Main thread only: the
// wrappers' reports arrive queued from the library's threads.
#pragma once

#include "APIAudioVeltrix.h"
#include "APIInput.h"
#include "SwitcherPixmap.h"
#include "VeltrixAudioDynamicsControl.h"
#include "VeltrixAudioEqualiserControl.h"
#include "VeltrixAudioFader.h"
#include "VeltrixAudioInputDialog.h"
#include "VeltrixAudioPan.h"
#include "VeltrixAudioSourceType.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>

// Tenths of a decibel against linear amplitude.
double dB10ToGain(int tenths);
int GainTodB10(double gain);

class VeltrixAudioMixer : public QWidget {
    Q_OBJECT
public:
    using SourceType = VeltrixAudioSourceType;

    VeltrixAudioMixer(const QString& name, SourceType sourceType, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    SourceType sourceType() const { return m_sourceType; }
    VeltrixAudioFader* fader() const { return m_fader; }
    VeltrixAudioEqualiserControl* equaliserButton() const { return m_equaliser; }
    VeltrixAudioDynamicsControl* dynamicsButton() const { return m_dynamics; }

    // The input name with " - Left" or " - Right" for the two sides of a dual-mono input.
    static QString composeName(const QString& inputName, SourceType sourceType);

signals:
    void mixerNameChanged(QString mixerName);

public slots:
    void onShortNameChanged(QString inputName);

protected slots:
    virtual void resetPeak() = 0;

protected:
    void setName(const QString& inputName);

    QString m_name;
    SourceType m_sourceType;
    VeltrixAudioFader* m_fader;
    VeltrixAudioEqualiserControl* m_equaliser;
    VeltrixAudioDynamicsControl* m_dynamics;
};

// The delay and stereo-simulation row of an audio-only source; a click opens the input dialog.
class AnalogControls : public QWidget {
    Q_OBJECT
public:
    static const QSize kAnalogButtonSize;

    AnalogControls(const QString& name, uint16_t maxDelay, bool hasStereoSimulation, QWidget* parent = nullptr);

    uint16_t delay() const { return m_delay; }
    bool hasStereoSimulation() const { return m_hasStereoSimulation; }
    VeltrixAudioInputDialog* dialog() const { return m_dialog; }
    // The resource names of the images shown (empty for none).
    const QString& delayImageName() const { return m_delayImageName; }
    const QString& stereoImageName() const { return m_stereoImageName; }

signals:
    void userChangedDelay(uint16_t delay);
    void userChangedStereoliserIntensity(double intensity);
    void delayChanged(uint16_t delay);
    void stereoliserIntensityChanged(double intensity);
    void mixerNameChanged(QString mixerName);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onDelayChanged(uint16_t delay);
    void onStereoliserIntensityChanged(double intensity);

private:
    uint16_t m_delay = 0;
    bool m_hasStereoSimulation;
    QString m_delayImageName;
    QString m_stereoImageName;
    SwitcherPixmap m_delayImage;
    SwitcherPixmap m_stereoImage;
    VeltrixAudioInputDialog* m_dialog;
};

class VeltrixInputAudioMixer : public VeltrixAudioMixer {
    Q_OBJECT
public:
    static const QSize kSoloButtonSize;
    static const QSize kSingleButtonSize;
    static const QSize kOnButtonSize;
    static const QSize kAFVButtonSize;

    VeltrixInputAudioMixer(const QString& name, SourceType sourceType, IVynSwitcherInput* input,
                           IVynSwitcherVeltrixAudioInput* audioInput, IVynSwitcherVeltrixAudioSource* source,
                           QWidget* parent = nullptr);
    ~VeltrixInputAudioMixer() override;

    void setInterface(IVynSwitcherInput* input, IVynSwitcherVeltrixAudioInput* audioInput,
                      IVynSwitcherVeltrixAudioSource* source, IVynSwitcherVeltrixAudioSolo* solo);
    void increaseWindowSizes(bool large);
    bool inStereoMode();

    long long inputId() const { return m_inputId; }
    long long sourceId() const { return m_sourceId; }
    VynSwitcherVeltrixAudioMixOption tally() const { return m_tally; }
    // The resource name of the tally image shown.
    const QString& tallyImageName() const { return m_tallyImageName; }
    QLabel* tallyLabel() const { return m_tallyLabel; }
    QPushButton* onButton() const { return m_on; }
    QPushButton* afvButton() const { return m_afv; }
    QPushButton* soloButton() const { return m_solo; }
    VeltrixAudioInputGain* gainDial() const { return m_gain; }
    AnalogControls* analogControls() const { return m_analog; }
    VeltrixAudioPan* panDial(int dialSize) const { return dialSize == 1 ? m_panLarge : m_panSmall; }
    // The pan dial in the layout, or null before the first layout switch.
    VeltrixAudioPan* shownPan() const;
    int panIndex() const { return m_panIndex; }
    APIVeltrixAudioSource& sourceWrapper() { return m_sourceWrapper; }

signals:
    void resetAllPeakLevels();

protected:
    void paintEvent(QPaintEvent* event) override;

protected slots:
    void resetPeak() override;

private slots:
    void onMixOptionChanged(VynSwitcherVeltrixAudioMixOption option);
    void onSoloClicked(bool checked);
    void onSoloChanged();
    void onMixOptionOnToggled();
    void onMixOptionAFVToggled();
    void setTally(VynSwitcherVeltrixAudioMixOption option);
    void onMixedInChanged(bool mixedIn);
    void onStereoliserIntensityChanged(double intensity);

private:
    void showTallyImage(const QString& name);
    void placeButton(QPushButton* button, const char* objectName, const QSize& size);

    APIInput m_inputWrapper;
    APIVeltrixAudioInput m_audioInputWrapper;
    APIVeltrixAudioSource m_sourceWrapper;
    APIVeltrixAudioSolo m_soloWrapper;
    QVBoxLayout* m_layout;
    QLabel* m_tallyLabel;
    QString m_tallyImageName;
    VynSwitcherVeltrixAudioMixOption m_tally = 1;
    VeltrixAudioInputGain* m_gain;
    AnalogControls* m_analog = nullptr;
    VeltrixAudioPan* m_panLarge;
    VeltrixAudioPan* m_panSmall;
    QPushButton* m_on;
    QPushButton* m_afv;
    QPushButton* m_solo;
    int m_panIndex = 0;
    long long m_inputId = -1;
    long long m_sourceId = -1;
};
