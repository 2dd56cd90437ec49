// The Audio tab for a switcher with the Veltrix mixer: inner tabs Split Audio, Split MADI,
// Talkback and Mix Minus, each present only when the switcher has something for it, and General
// (audio follow video and the analog input levels), always. Every control sends at once and moves
// only when the switcher reports back; Save, Cancel and Reset do nothing here. The page is rebuilt
// for every switcher; only the inner tab last shown carries over.
#pragma once

#include "COMPtr.h"
#include "SettingsVeltrixMixMinusWidget.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherPager.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVector>

class APIInputCallback;
class APIVeltrixAnalogAudioInput;
class QButtonGroup;
class QGridLayout;
class QStackedWidget;
class QVBoxLayout;
class SettingsVeltrixTalkbackWidget;

class SettingsPageVeltrixAudio : public TabbedDialogPage {
    Q_OBJECT
public:
    enum TabName : uint32_t { SplitAudio = 0, SplitMADI = 1, Talkback = 2, MixMinus = 3, General = 4 };

    explicit SettingsPageVeltrixAudio(QWidget* parent);
    ~SettingsPageVeltrixAudio() override;

    void setSwitcher(IVynSwitcher* switcher) override;

    // The page's parts, for the program's tests (null when absent).
    StretchPixmapButtonGroup* tabBar() const { return m_tabBar; }
    QStackedWidget* pageStack() const { return m_pageStack; }
    const QMap<TabName, int>& tabPositions() const { return m_tabPositions; }
    TabName rememberedTab() const { return m_rememberedTab; }
    QWidget* tabPage(TabName tab) const;
    QButtonGroup* splitGroup(TabName tab) const { return tab == SplitMADI ? m_splitMADIGroup : m_splitAudioGroup; }
    SwitcherMasterCheckbox* splitMaster(TabName tab) const
    {
        return tab == SplitMADI ? m_splitMADIMaster : m_splitAudioMaster;
    }
    StyledCheckBox* talkbackEnableBox() const { return m_talkbackEnable; }
    StretchPixmapButtonGroup* channelSelector() const { return m_channelSelector; }
    QStackedWidget* talkbackStack() const { return m_talkbackStack; }
    const QVector<SettingsVeltrixTalkbackWidget*>& talkbackWidgets() const { return m_talkbackWidgets; }
    SettingsVeltrixMixMinusWidget* mixMinusWidget() const { return m_mixMinusWidget; }
    QButtonGroup* afvGroup() const { return m_afvGroup; }
    // The level group of an audio input, or null.
    QButtonGroup* levelGroup(long long audioInputId) const { return m_levelGroups.value(audioInputId); }
    QList<long long> levelInputs() const { return m_levelGroups.keys(); }

public slots:
    void setCurrentIndex(int index);
    void splitAudioCheckboxToggled(int id, bool checked);
    void setTalkbackEnableCheck(int index);
    void onTalkbackMuteSDIChanged(int index, bool sdiMuted);
    void talkbackEnableCheckboxToggled(bool checked);
    void afvRadioButtonClicked(int id);
    void afvTransitionSelectionChanged(bool transition);

private:
    // How an audio input's label is made: its template, the index that goes into it (0: the
    // single-input text) and whether a name follows.
    struct Label {
        QString single;
        QString indexed;
        int index = 0;
        bool named = false;
        QString name;
    };

    void inputConfigurationChanged(long long id, unsigned int configuration);
    void checkBoxNameChanged(long long id, const QString& name);
    bool addSplitAudioCheckbox(COMPtr<IVynSwitcherVeltrixAudioInput> audioInput, QWidget* parentWidget,
                               QGridLayout* gridLayout, int row, int column);
    void deleteMainLayout();
    void createMainLayout();
    void mapInputLabels(IVynSwitcher* switcher);
    void createSplitAudioWidgets();
    void createSplitMADIWidgets();
    void createSplitWidgets(TabName tab, const QVector<QVector<uint32_t>>& typeLists, const QString& title);
    void createTalkbackWidgets(IVynSwitcher* switcher);
    void createMixMinusWidgets(IVynSwitcher* switcher);
    void createGeneralWidgets();
    void selectDefaultTab();
    bool getInputs(const QVector<uint32_t>& types, QVector<COMPtr<IVynSwitcherVeltrixAudioInput>>& inputs);
    QWidget* addNewTab(TabName tab);
    void populateSplitAudioLayout(QGridLayout* grid, QVector<COMPtr<IVynSwitcherVeltrixAudioInput>>& inputs, int page);
    QString labelText(long long id) const;
    QAbstractButton* splitBox(long long id, QButtonGroup** group) const;

    QVBoxLayout* m_mainLayout = nullptr;
    StretchPixmapButtonGroup* m_tabBar = nullptr;
    QMap<TabName, int> m_tabPositions;
    QStackedWidget* m_pageStack = nullptr;
    TabName m_rememberedTab = SplitAudio;
    QMap<long long, QList<StyledCheckBox*>> m_splitBoxesByInput;
    QMap<long long, Label> m_labels;
    QMap<long long, APIInputCallback*> m_nameSources;
    QMap<long long, COMPtr<IVynSwitcherVeltrixAudioInput>> m_audioInputs;
    QMap<int, long long> m_buttonIds; // a box's button id back to the audio input id
    QPointer<QButtonGroup> m_splitAudioGroup;
    QPointer<SwitcherMasterCheckbox> m_splitAudioMaster;
    QPointer<QButtonGroup> m_splitMADIGroup;
    QPointer<SwitcherMasterCheckbox> m_splitMADIMaster;
    QPointer<StyledCheckBox> m_talkbackEnable;
    COMPtr<IVynSwitcherVeltrixAudioMixer> m_mixer;
    QVector<SettingsVeltrixTalkbackWidget*> m_talkbackWidgets;
    QPointer<StretchPixmapButtonGroup> m_channelSelector;
    QPointer<QStackedWidget> m_talkbackStack;
    QPointer<SettingsVeltrixMixMinusWidget> m_mixMinusWidget;
    // General tab
    QPointer<QButtonGroup> m_afvGroup;
    QPointer<StyledRadioButton> m_afvHardCut;
    QPointer<StyledRadioButton> m_afvTransition;
    QMap<long long, APIVeltrixAnalogAudioInput*> m_analogInputs;
    QMap<long long, QButtonGroup*> m_levelGroups;
};
