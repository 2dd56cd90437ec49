// Shortcut keys on one mix-effect block: digits put an external input on preview (or, with
// Control held or the control lock on, on programme), space cuts, Return runs an auto
// transition, and a tap of Control alone toggles the control lock. The main window forwards its
// key presses and releases here with the block to act on (-1 when the switching page is not
// current). Program-wide singleton, main thread only; failures stop a shortcut silently.
// A tap is a Control press and its release that both reach the window set here as its own key
// events, while it is the active window with no popup (menu, combo list, completer), no modal
// dialog, no text field and not the menu bar holding the keys, and with nothing else in between: every other key
// that goes down anywhere in the program (a menu shortcut such as Ctrl+R, a key typed into a
// dialog, a field or an open menu), a mouse button, the wheel or the application losing the
// keyboard marks the press used. Control seen held any other way (re-read when the program
// becomes active, reported by a click, pressed in another window) is never a tap. The
// application event filter is installed again at each binding, so it runs ahead of the native
// event source's (made with the application) and judges each key event before the tracker's
// listeners hear of it.
#pragma once

#include "APISwitcher.h"
#include "Keyboard.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class IVynSwitcher;
class IVynSwitcherInput;
class QWidget;

class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    static KeyboardShortcuts* getInstance();

    // Rebuilds the external-input list; binding or releasing a switcher leaves the lock off.
    void setSwitcher(IVynSwitcher* switcher);
    // The main window, whose own Control key events alone can make a tap (none: no tap).
    void setWindow(QWidget* window) { m_window = window; }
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
    // Whether a Control key event delivered to `receiver` now may start or end a tap.
    bool tapMayPass(QObject* receiver) const;

    APISwitcher m_switcher;
    QVector<IVynSwitcherInput*> m_externalInputs; // one reference each, in iterator order
    int m_inputOffset = 0;                        // added to a digit's button number
    bool m_controlLock = false;
    QPointer<QWidget> m_window;
    const QEvent* m_judged = nullptr; // the Control key event being delivered, once judged
    QEvent::Type m_judgedType = QEvent::None;
    bool m_tapEvent = false;       // it may start or end a tap, and has not said so yet
    bool m_controlPending = false; // Control went down as a tap may start, with a block addressed
    bool m_controlUsed = false;    // another key, a click or the wheel came meanwhile
};
