// Shortcut keys on one mix-effect block: digits put an external input on preview (or, with
// Control held or the control lock on, on programme), space cuts, Return runs an auto
// transition, and a tap of Control alone toggles the control lock. The main window forwards its
// key presses and releases here with the block to act on (-1 when the switching page is not
// current). Program-wide singleton, main thread only; failures stop a shortcut silently.
// While a Control press is pending, every other key that goes down anywhere in the program
// (a menu shortcut such as Ctrl+R, a key typed into a dialog) marks it used, so the release that
// follows does not toggle the lock: those keys never reach the main window's key handler.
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
    bool m_controlUsed = false;    // another key went down meanwhile
    bool m_watching = false;       // the application's key events are filtered here
};
