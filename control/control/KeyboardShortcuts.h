// Shortcut keys on one mix-effect block: digits put an external input on preview (or, with
// Control held or the control lock on, on programme), space cuts, Return runs an auto
// transition, and a tap of Control alone toggles the control lock. The main window forwards its
// key presses and releases here with the block to act on (-1 when the switching page is not
// current). Program-wide singleton, main thread only; failures stop a shortcut silently.
// While a Control press is pending, every other key that goes down anywhere in the program
// (a menu shortcut such as Ctrl+R, a key typed into a dialog, a field or an open menu), a mouse
// button, the wheel or the application losing the keyboard marks it used, so the release that
// follows does not toggle the lock: those keys never reach the main window's key handler. The
// application event filter is installed again at each binding, so it runs ahead of the native
// event source's (made with the application) and marks Control used before a deactivation
// releases it.
#pragma once

#include "APISwitcher.h"
#include "Keyboard.h"

#include <QObject>
#include <QVector>

class IVynSwitcher;
class IVynSwitcherInput;

class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    static KeyboardShortcuts* getInstance();

    // Rebuilds the external-input list; binding or releasing a switcher leaves the lock off.
    void setSwitcher(IVynSwitcher* switcher);
    void handleKeyPress(VynKey key, int meIndex);
    void handleKeyRelease(VynKey key, int meIndex);

    void setInputOffset(int offset) { m_inputOffset = offset; }
    int inputOffset() const { return m_inputOffset; }
    void updateControlLock(bool locked);
    bool controlLock() const { return m_controlLock; }
    int externalInputCount() const { return m_externalInputs.size(); }

signals:
    void controlLockChanged(bool toggle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardShortcuts();
    ~KeyboardShortcuts() override;
    void releaseInputs();

    APISwitcher m_switcher;
    QVector<IVynSwitcherInput*> m_externalInputs; // one reference each, in iterator order
    int m_inputOffset = 0;                        // added to a digit's button number
    bool m_controlLock = false;
    bool m_controlPending = false; // Control went down with a block addressed
    bool m_controlUsed = false;    // another key, a click or the wheel came meanwhile
};
