// The classic mixer's channel strips: one input strip per audio input (tally, fader, balance,
// ON/AFV by input type, solo on the monitor output) and the master strip (programme-out fader,
// AFV that follows fade to black with its flashing indicator, and the monitor output's fader, ON
// and DIM, or the headphone panel where the switcher has a headphone output instead).
//
// Both start disabled and unbound and show only what their wrappers report; every operator action
// goes back through the wrappers. Destruction unbinds (resetting the bound peaks). Names are shown
// as plain text. Main thread only: the wrappers' reports arrive queued.
#pragma once

#include "APIAudio.h"
#include "APIInput.h"
#include "AudioBalance.h"
#include "AudioMixer.h"
#include "AudioOutputs.h"
#include "FadeToBlackIndicator.h"
#include "SwitcherPixmap.h"

#include <QPushButton>

class InputAudioMixer : public AudioMixer {
    Q_OBJECT
public:
    static constexpr QPoint kTallyPos() { return QPoint(0, 26); }
    static constexpr QPoint kBalancePos() { return QPoint(0, 0); }
    static constexpr QRect kSoloButtonRect() { return QRect(20, 132, 36, 36); }
    static constexpr QRect kSingleButtonRect() { return QRect(1, 102, 75, 21); }
    static constexpr QRect kOnButtonRect() { return QRect(1, 102, 38, 21); }
    static constexpr QRect kAFVButtonRect() { return QRect(39, 102, 37, 21); }

    explicit InputAudioMixer(const QString& name, QWidget* parent = nullptr);
    ~InputAudioMixer() override;

    void setInterface(QString name, IVynSwitcherAudioMixer* mixer, IVynSwitcherInput* input,
                      IVynSwitcherAudioInput* audioInput, IVynSwitcherAudioMonitorOutput* monitor);

    long long inputId() const { return m_inputId; }
    VynSwitcherAudioMixOption tally() const { return m_tally; }
    const QString& tallyImageName() const { return m_tallyImageName; }
    QLabel* tallyLabel() const { return m_tallyLabel; }
    AudioBalance* balance() const { return m_balance; }
    QPushButton* onButton() const { return m_on; }
    QPushButton* afvButton() const { return m_afv; }
    QPushButton* soloButton() const { return m_solo; }
    APIAudioInput& audioInputWrapper() { return m_audioInput; }

public slots:
    void resetThisPeak() override;

private slots:
    void onMixOptionChanged(VynSwitcherAudioMixOption option);
    void onSoloClicked(bool checked);
    void onSoloChanged();
    void onMixOptionOnToggled();
    void onMixOptionAFVToggled();
    void onMixedInChanged(bool mixedIn);
    void setTally(VynSwitcherAudioMixOption option);
    void onShortNameChanged();

private:
    void showTally(const QString& image, const QColor& nameColour);

    APIInput m_input;
    APIAudioInput m_audioInput;
    APIAudioMonitorOutput m_monitor;
    QLabel* m_tallyLabel;
    QString m_tallyImageName;
    VynSwitcherAudioMixOption m_tally;
    AudioBalance* m_balance;
    QPushButton* m_on;
    QPushButton* m_afv;
    QPushButton* m_solo;
    long long m_inputId = -1;
};

class MasterAudioMixer : public AudioMixer {
    Q_OBJECT
public:
    static constexpr QPoint kFadeToBlackIndicatorPos() { return QPoint(0, 26); }
    static constexpr QPoint kMonitorFaderPos() { return QPoint(8, 33); }
    static constexpr QRect kOnButtonRect() { return QRect(12, 152, 38, 21); }
    static constexpr QRect kDimButtonRect() { return QRect(50, 152, 37, 21); }
    static constexpr QRect kAFVButtonRect() { return QRect(12, 0, 75, 21); }
    static constexpr QRect kHeadphoneRect() { return QRect(0, 30, 98, 160); }

    explicit MasterAudioMixer(QWidget* parent = nullptr);
    ~MasterAudioMixer() override;

    // Binds the programme-out fader, meter and AFV to the mixer, and the monitor controls or the
    // headphone panel to its output; given both outputs, the monitor output is the one shown.
    void setInterface(IVynSwitcherAudioMixer* mixer, IVynSwitcherAudioMonitorOutput* monitor,
                      IVynSwitcherAudioHeadphoneOutput* headphones, IVynSwitcher* switcher);

    FadeToBlackIndicator& indicator() { return *m_indicator; }
    QLabel* indicatorLabel() const { return m_indicatorLabel; }
    AudioMonitorFader* monitorFader() const { return m_monitorFader; }
    AudioHeadphoneOutput* headphonePanel() const { return m_headphones; }
    QPushButton* onButton() const { return m_on; }
    QPushButton* dimButton() const { return m_dim; }
    QPushButton* afvButton() const { return m_afv; }

public slots:
    void resetThisPeak() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onMuteDimChanged();
    void onAFVClicked(bool checked);
    void onOnClicked(bool checked);
    void onDimClicked(bool checked);
    void enableMonitorFader(bool enabled);
    void updateFadeToBlackIndicator();
    void flashFadeToBlackIndicator(bool on);

private:
    APIAudioMonitorOutput m_monitor;
    APIAudioHeadphoneOutput m_headphoneWrapper;
    QLabel* m_indicatorLabel;
    FadeToBlackIndicator* m_indicator;
    AudioMonitorFader* m_monitorFader;
    QPushButton* m_on;
    QPushButton* m_dim;
    QPushButton* m_afv;
    AudioHeadphoneOutput* m_headphones;
    SwitcherPixmap m_border;
};
