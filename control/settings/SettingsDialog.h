// The tabbed dialog of the connected switcher's own settings. Save applies every page and closes,
// unless the Labels tab refuses rows or a Quadrel cell holds a value it cannot send: then it
// applies the rest and stays open on that tab.
#pragma once

#include "SwitcherDialog.h"

class IVynSwitcher;
class SettingsPageInputLabels;
class SettingsPageQuadrels;
class StyledPushButton;

class SettingsDialog : public TabbedDialog {
    Q_OBJECT
public:
    enum ButtonId { SaveButton = 0, DoneButton = 1, ResetButton = 2 };

    explicit SettingsDialog(QWidget* parent);
    // Null when the switcher has gone; pages are handed it in tab order, hidden ones included.
    void setSwitcher(IVynSwitcher* switcher);

    int labelsTab() const { return m_labelsTab; }
    int quadrelTab() const { return m_quadrelTab; }
    int audioTab() const { return m_audioTab; }
    int veltrixAudioTab() const { return m_veltrixAudioTab; }
    int multiViewTab() const { return m_multiViewTab; }
    StyledPushButton* button(int id) const;

public slots:
    void onButtonClicked(int id);
    void onTabChanged(int index);
    void onEnableResetButton(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_labelsTab = -1;
    int m_quadrelTab = -1;
    int m_audioTab = -1;
    int m_veltrixAudioTab = -1;
    int m_multiViewTab = -1;
    bool m_audioTabCurrent = false;
    SettingsPageInputLabels* m_labelsPage = nullptr;
    SettingsPageQuadrels* m_quadrelPage = nullptr;
};
