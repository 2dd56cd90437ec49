// The Veltrix mixer's master strip: the master output's name, equaliser and dynamics buttons,
// fader with stereo meter (always on), the AFV button that makes the master follow fade to
// black, the fade-to-black indicator and the headphone panel. It starts disabled and unbound;
// setInterface binds it (nulls and an empty talkback list unbind, resetting the master peaks and
// dropping the mix-effect block). Main thread only: the wrappers' reports arrive queued.
#pragma once

#include "COMPtr.h"
#include "FadeToBlackIndicator.h"
#include "VeltrixAudioHeadphoneOutput.h"
#include "VeltrixAudioMixer.h"

#include <QVector>

class VeltrixMasterAudioMixer : public VeltrixAudioMixer {
    Q_OBJECT
public:
    static const QSize kAFVButtonSize;
    static constexpr QPoint kFadeToBlackIndicatorPos() { return QPoint(0, 26); }

    VeltrixMasterAudioMixer(const QString& name, QWidget* parent = nullptr);
    ~VeltrixMasterAudioMixer() override;

    void setInterface(IVynSwitcherVeltrixAudioMixer* mixer, IVynSwitcherVeltrixAudioHeadphoneOutput* headphones,
                      QVector<COMPtr<IVynSwitcherTalkback>> talkbacks, IVynSwitcher* switcher);
    void increaseWindowSizes(bool large);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* indicatorLabel() const { return m_indicatorLabel; }
    FadeToBlackIndicator& indicator() { return *m_indicator; }
    QPushButton* afvButton() const { return m_afv; }
    VeltrixAudioHeadphoneOutput* headphonePanel() const { return m_headphones; }
    APIVeltrixAudioMixer& mixerWrapper() { return m_mixer; }

protected slots:
    void resetPeak() override;

private slots:
    void onAFVClicked(bool checked);
    void updateFadeToBlackIndicator();
    void flashFadeToBlackIndicator(bool on);

private:
    APIVeltrixAudioMixer m_mixer;
    QLabel* m_nameLabel;
    QLabel* m_indicatorLabel;
    FadeToBlackIndicator* m_indicator;
    QPushButton* m_afv;
    VeltrixAudioHeadphoneOutput* m_headphones;
};
