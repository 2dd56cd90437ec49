// One talkback channel of the Veltrix Audio tab: a mute box per SDI input whose incoming talkback
// the channel can mute, "SDI Input <position>: <name>", 33 to a page. A click is sent at once; the
// boxes follow the channel's reports. The channel's own SDI mute is reported to the page, which
// shows it on its enable box.
#pragma once

#include "APIAudioMixMinusTalkback.h"
#include "COMPtr.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class APIInputCallback;
class QButtonGroup;
class QGridLayout;
class QStackedWidget;
class StyledCheckBox;
class SwitcherPager;

class SettingsVeltrixTalkbackWidget : public QWidget {
    Q_OBJECT
public:
    SettingsVeltrixTalkbackWidget(int index, QWidget* parent);
    ~SettingsVeltrixTalkbackWidget() override;

    // Rebuilds the widget for a channel; with any argument null it stays empty.
    void setInterface(IVynSwitcher* switcher, IVynSwitcherVeltrixAudioMixer* mixer, IVynSwitcherTalkback* talkback);
    void userChangedTalkbackEnabled(bool enabled);
    bool isTalkbackMuted();

    int index() const { return m_index; }
    // For the program's tests.
    QButtonGroup* muteGroup() const { return m_muteGroup; }
    SwitcherPager* pager() const { return m_pager; }
    QStackedWidget* pages() const { return m_pages; }

signals:
    void talkbackMuteSDIChanged(int index, bool muteSDI);

private slots:
    void onTalkbackInputMuteCheckboxToggled(int id, bool checked);

private:
    void onTalkbackMuteSDIChanged(bool muted);
    void onTalkbackInputMuteSDIChanged(long long id, bool muted);
    void checkBoxSDIInputNameChanged(long long id, const QString& name);
    void freeResources();
    void populateMutableInputs(IVynSwitcherVeltrixAudioMixer* mixer);
    void createTalbackMuteLayout();
    void populateTalkbackMuteLayout(QGridLayout* grid, const QList<long long>& ids, int page);
    bool addTalkbackMuteCheckbox(long long id, QWidget* parent, QGridLayout* grid, int row, int column);
    QString labelText(long long id, const QString& name) const;

    int m_index;
    SwitcherPager* m_pager;
    QStackedWidget* m_pages;
    QButtonGroup* m_muteGroup;
    QMap<long long, int> m_numbers; // position among all audio inputs, for the label
    QMap<long long, StyledCheckBox*> m_boxes;
    QMap<int, long long> m_ids; // button id back to the audio input id
    COMPtr<IVynSwitcherTalkback> m_talkback;
    QMap<long long, APIInputCallback*> m_nameSources;
    // Receives the wrappers' reports of one build; deleted with it, so no queued report of an
    // earlier build arrives.
    QPointer<QObject> m_scope;
};
