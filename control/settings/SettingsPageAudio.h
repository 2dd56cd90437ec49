// The Audio tab for a switcher with the classic mixer: what the monitor outputs carry, audio
// follow video, the RCA analog input level, talkback over SDI channels 15 and 16 with a mute box
// per SDI input, and a mix-minus box per SDI output. Every click is sent at once; the controls
// move only when the switcher reports back. The page owns its wrappers through shared pointers;
// the wrappers have no Qt parent.
#pragma once

#include "APIAudio.h"
#include "APIAudioMixMinusTalkback.h"
#include "COMPtr.h"
#include "SwitcherDialog.h"

#include <QMap>
#include <QSharedPointer>

class HLineWidget;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class RadioButtonWithId;
class StyledCheckBox;

class SettingsPageAudio : public TabbedDialogPage {
    Q_OBJECT
public:
    explicit SettingsPageAudio(QWidget* parent);
    ~SettingsPageAudio() override;

    void setSwitcher(IVynSwitcher* switcher) override;

    // The controls, for the program's tests.
    QWidget* monitorPair() const { return m_monitorPair; }
    QWidget* afvPair() const { return m_afvPair; }
    QWidget* levelPair() const { return m_levelPair; }
    QButtonGroup* monitorGroup() const { return m_monitorGroup; }
    QButtonGroup* afvGroup() const { return m_afvGroup; }
    QButtonGroup* levelGroup() const { return m_levelGroup; }
    StyledCheckBox* talkbackEnableBox() const { return m_talkbackEnable; }
    QButtonGroup* talkbackMuteGroup() const { return m_talkbackMuteGroup; }
    QButtonGroup* mixMinusGroup() const { return m_mixMinusGroup; }
    QLabel* mixMinusTitle() const { return m_mixMinusTitle; }
    HLineWidget* talkbackSeparator() const { return m_talkbackSeparator; }

public slots:
    void audioMonitorEnabledChanged(bool enabled);
    void audioRadioButtonClicked(int id);
    void afvTransitionSelectionChanged(bool transition);
    void afvRadioButtonClicked(int id);
    void talkbackMuteSDIChanged(bool muteSDI);
    void rcaToXlrRadioButtonClicked(int id);
    void rcaToXlrSelectionChanged(bool enabled);
    void talkbackEnableCheckboxToggled(bool checked);
    void talkbackInputMuteSDIChanged(VynSwitcherAudioInputId inputId, bool muted);
    void talkbackInputMuteCheckboxToggled(int id, bool checked);
    void mixMinusOutputAudioModeChanged(VynSwitcherMixMinusOutputAudioMode audioMode);
    void mixMinusEnableCheckboxToggled(int id, bool checked);

private:
    void createAudioMonitorWidgets();
    void createTalkbackWidgets();
    void createMixMinusWidgets();
    QWidget* createRadioPair(QButtonGroup** group, const QString& label, RadioButtonWithId** first,
                             const QString& firstText, RadioButtonWithId** second, const QString& secondText,
                             unsigned int topGap);
    void discover(IVynSwitcher* switcher, QVector<VynSwitcherAudioInputId>& talkbackInputs);
    void emptyColumn(QVBoxLayout* column, QButtonGroup* group);

    QGridLayout* m_grid;
    COMPtr<IVynSwitcherAudioMonitorOutput> m_monitor;
    QSharedPointer<APIAudioMonitorOutputCallback> m_monitorCallback;
    QWidget* m_monitorPair = nullptr;
    RadioButtonWithId* m_programAudio = nullptr;
    RadioButtonWithId* m_monitorAudio = nullptr;
    QButtonGroup* m_monitorGroup = nullptr;
    COMPtr<IVynSwitcherAudioMixer> m_mixer;
    QSharedPointer<APIAudioMixerCallback> m_mixerCallback;
    QWidget* m_afvPair = nullptr;
    RadioButtonWithId* m_afvNormal = nullptr;
    RadioButtonWithId* m_afvTransition = nullptr;
    QButtonGroup* m_afvGroup = nullptr;
    COMPtr<IVynSwitcherAudioInputXLR> m_rcaInput;
    QSharedPointer<APIAudioInputXLRCallback> m_rcaCallback;
    QWidget* m_levelPair = nullptr;
    RadioButtonWithId* m_levelNormal = nullptr;
    RadioButtonWithId* m_levelLow = nullptr;
    QButtonGroup* m_levelGroup = nullptr;
    COMPtr<IVynSwitcherTalkback> m_talkback;
    QSharedPointer<APITalkbackCallback> m_talkbackCallback;
    StyledCheckBox* m_talkbackEnable = nullptr;
    QVBoxLayout* m_talkbackColumn = nullptr;
    QButtonGroup* m_talkbackMuteGroup = nullptr;
    HLineWidget* m_talkbackSeparator = nullptr;
    QMap<long long, COMPtr<IVynSwitcherMixMinusOutput>> m_mixMinusOutputs; // SDI output number
    QList<QSharedPointer<APIMixMinusOutputCallback>> m_mixMinusCallbacks;
    QLabel* m_mixMinusTitle = nullptr;
    QVBoxLayout* m_mixMinusColumn = nullptr;
    QButtonGroup* m_mixMinusGroup = nullptr;
};
