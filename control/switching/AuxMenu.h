// The menu of one auxiliary output in the main window's menu bar: every source the output can
// show, checked where the switcher reports it, routed when chosen; where the output carries a
// display clock, a "Counter Overlay" entry first that switches the clock's overlay.
#pragma once

#include "APIDisplayClock.h"
#include "APIInput.h"

#include <QList>
#include <QMenu>

class IVynSwitcher;
class IVynSwitcherDisplayClock;
class IVynSwitcherInput;
class IVynSwitcherInputAux;
class QActionGroup;

class AuxMenu : public QMenu {
    Q_OBJECT
public:
    struct AuxMenuItem {
        QAction* action = nullptr;
        IVynSwitcherInput* input = nullptr; // one reference; null for the overlay entry
        APIInputCallback* names = nullptr;
    };

    AuxMenu(IVynSwitcher* switcher, IVynSwitcherInput* input, int index, QWidget* parent);
    ~AuxMenu() override;

    // Read-only views for the program's checks.
    const QList<AuxMenuItem*>& items() const { return m_items; }
    AuxMenuItem* overlayItem() const { return m_overlay; }
    QString titlePrefix() const { return m_prefix; }

public slots:
    void newInputFromUserSelection();
    void newInputFromSwitcher();
    void auxNameChanged(const QString& name);
    void refreshInputNames();
    void displayClockEnabledChanged(bool enabled);
    void toggleDisplayClockEnabled();

private:
    IVynSwitcher* m_switcher = nullptr;
    IVynSwitcherInput* m_input = nullptr;
    IVynSwitcherInputAux* m_aux = nullptr;
    IVynSwitcherDisplayClock* m_clock = nullptr;
    APIInputCallback m_namesCallback;
    APIInputAuxCallback m_auxCallback;
    APIDisplayClockCallback m_clockCallback;
    AuxMenuItem* m_overlay = nullptr;
    int m_index;
    QString m_prefix;
    QActionGroup* m_group = nullptr;
    QList<AuxMenuItem*> m_items;
};
