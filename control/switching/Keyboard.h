// The program-wide record of the keys the program reacts to, fed by the Qt key events of the main
// window, and the keyboard-shortcut singleton's control lock and input offset.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

#include <cstdint>

class IVynSwitcher;
class QKeyEvent;

enum VynKey : uint32_t {
    VynKeyShift = 0,
    VynKeyControl = 1,
    VynKeyOption = 2,
    VynKeyCommand = 3,
    VynKeyCapsLock = 4,
    VynKey0 = 5,
    VynKey1 = 6,
    VynKey2 = 7,
    VynKey3 = 8,
    VynKey4 = 9,
    VynKey5 = 10,
    VynKey6 = 11,
    VynKey7 = 12,
    VynKey8 = 13,
    VynKey9 = 14,
    VynKeyM = 15,
    VynKeySpace = 16,
    VynKeyReturn = 17,
    VynKeyLeft = 18,
    VynKeyRight = 19,
    VynKeyDown = 20,
    VynKeyUp = 21,
    VynKeyTab = 22,
};
Q_DECLARE_METATYPE(VynKey)

// The spellings the main window uses.
constexpr VynKey kVynKeyShift = VynKeyShift;
constexpr VynKey kVynKeyControl = VynKeyControl;
constexpr VynKey kVynKeyOption = VynKeyOption;
constexpr VynKey kVynKeyCommand = VynKeyCommand;
constexpr VynKey kVynKeyM = VynKeyM;
constexpr VynKey kVynKeyLeft = VynKeyLeft;
constexpr VynKey kVynKeyRight = VynKeyRight;

class KeyboardCB {
public:
    virtual ~KeyboardCB() = default;
    virtual void keyPressed(VynKey key) = 0;
    virtual void keyReleased(VynKey key) = 0;
};

class Keyboard : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t kKeyCount = 23;

    static Keyboard* instance();

    // Follows the key events that reach `window` (or a widget inside it) through an event filter
    // on the application; a deactivated application releases every held key.
    void setup(QObject* application, QObject* window);

    void addCallback(KeyboardCB* callback);
    void removeCallback(KeyboardCB* callback);
    bool isKeyDown(VynKey key) const;

    // The press and release steps: listeners in registration order, then the signal.
    void keyPressed(VynKey key);
    void keyReleased(VynKey key);
    // Presses the modifiers set in `modifiers` and releases the others (Shift, Control, Option, Command).
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    void deactivated();

    // The key of a Qt key code; false for keys the program does not track.
    static bool qtKeyToVynKey(int qtKey, VynKey& key);
    // A Qt key event as the tracker sees it (auto-repeats are ignored).
    void handleKeyEvent(const QKeyEvent* event);

signals:
    void globalKeyPressed(VynKey key);
    void globalKeyReleased(VynKey key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Keyboard();
    ~Keyboard() override;

    uint32_t m_held = 0;
    QVector<KeyboardCB*> m_callbacks;
    QPointer<QObject> m_window;
    QPointer<QObject> m_application;
};

class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    static KeyboardShortcuts* getInstance();

    // Binding or releasing a switcher leaves the control lock off.
    void setSwitcher(IVynSwitcher* switcher);
    // A tap of Control alone, while a block is addressed, inverts the control lock.
    void handleKeyPress(VynKey key, int meIndex);
    void handleKeyRelease(VynKey key, int meIndex);

    void setInputOffset(int offset) { m_inputOffset = offset; }
    int inputOffset() const { return m_inputOffset; }
    void updateControlLock(bool locked);
    bool controlLock() const { return m_controlLock; }

signals:
    void controlLockChanged(bool toggle);

private:
    KeyboardShortcuts() = default;

    int m_inputOffset = 0;
    bool m_controlLock = false;
    bool m_controlPending = false;
    bool m_controlUsed = false;
    bool m_bound = false;
};
