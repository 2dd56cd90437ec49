// The program's preferences (General and Mapping pages) and the start-up state commands.
#pragma once

#include "SwitcherDialog.h"

#include <QList>
#include <QMenu>

#include <cstdint>

class ButtonMappingPreferences;
class IVynSwitcher;
class IVynSwitcherSaveRecall;
class QAction;
class SwitcherWindow;

class PreferencesDialog : public TabbedDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(SwitcherWindow* window);
    // Null means no switcher: the Mapping tab is disabled and a visible dialog is rejected.
    void setSwitcher(IVynSwitcher* switcher);
    int mappingTabIndex() const { return m_mappingTab; }

public slots:
    void onButtonClicked(int id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    SwitcherWindow* m_window;
    // Index given by addPage(); setSwitcher() needs it to enable or disable the tab.
    int m_mappingTab = -1;
};

class PreferencesPageMapping : public TabbedDialogPage {
    Q_OBJECT
public:
    explicit PreferencesPageMapping(QWidget* parent);
    void setSwitcher(IVynSwitcher* switcher) override;
    // OK has nothing to write for this page; going back is what takes work, in cancelChanges().
    void applyChanges() override {}
    ButtonMappingPreferences* mappingWidget() const { return m_mapping; }

public slots:
    void cancelChanges() override;
    void resetChanges() override;

private:
    ButtonMappingPreferences* m_mapping;
};

// Owns the two start-up state commands; the menu itself is never shown.
class PresetsMenu : public QMenu {
    Q_OBJECT
public:
    struct PresetsMenuItem {
        QAction* action;
        uint32_t stateKind;
        uint32_t operation; // 0 save, 1 clear
    };

    // Adds the actions to `menu` but keeps owning them.
    explicit PresetsMenu(QMenu* menu);
    ~PresetsMenu() override;
    void setSwitcher(IVynSwitcher* switcher);
    const QList<PresetsMenuItem*>& items() const { return m_items; }

public slots:
    void actionTriggered(QAction* action);

private:
    IVynSwitcher* m_switcher = nullptr;
    // Null without a switcher or when the switcher lacks the interface; actionTriggered() then
    // does nothing.
    IVynSwitcherSaveRecall* m_saveRecall = nullptr;
    // Owned, along with the action in each.
    QList<PresetsMenuItem*> m_items;
};
