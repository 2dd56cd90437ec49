// The program-wide record of which of the keys the program reacts to are held down.
//
// Input is native: the main window's nativeKeyDown/nativeKeyUp carry virtual key codes (one
// table, filled once; presses on the window itself, releases in any window of the program, as a
// key may be let go elsewhere), and the application's macEvent carries platform events whose
// modifier flags press and release Shift, Control, Option, Command and Caps Lock. Activation
// re-reads the modifiers, deactivation releases every key. Each change calls the listeners first,
// in registration order, then emits the global signal. Main thread only.
#pragma once

#include <QObject>
#include <QVector>

#include <cstdint>
#include <map>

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

    // Connects `application`'s macEvent(void*) (direct) and `window`'s nativeKeyDown(uint32_t) and
    // nativeKeyUp(uint32_t) (automatic); either may be null, and a signal an object lacks is
    // skipped. A second call drops the earlier connections.
    void setup(QObject* application, QObject* window);

    // Appends the listener and replays the held keys to it, in ascending order, without signals.
    void addCallback(KeyboardCB* callback);
    void removeCallback(KeyboardCB* callback);
    bool isKeyDown(VynKey key) const;

    // The press and release steps: listeners in registration order, then the signal.
    void keyPressed(VynKey key);
    void keyReleased(VynKey key);

    bool nativeKeyToVynKey(unsigned int code, VynKey& key) const;
    // Presses the modifiers whose bits are set and releases the others, in ascending bit order.
    void nativeModsChanged(unsigned int flags);
    void activated();
    void deactivated();

public slots:
    void onNativeKeyDown(uint32_t code);
    void onNativeKeyUp(uint32_t code);
    void onMacEvent(void* event);

signals:
    void globalKeyPressed(VynKey key);
    void globalKeyReleased(VynKey key);

private:
    Keyboard();
    ~Keyboard() override;
    void initialise();
    void finalise() {}

    uint32_t m_held = 0; // bit n for VynKey n
    std::map<uint32_t, VynKey> m_keys;      // native virtual key code -> key
    std::map<uint32_t, VynKey> m_modifiers; // native modifier-flag bit -> key
    QVector<KeyboardCB*> m_callbacks;       // not owned
    QVector<QMetaObject::Connection> m_connections;
};
