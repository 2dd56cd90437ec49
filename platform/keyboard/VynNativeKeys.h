// Physical keys and modifier flags in the native codes the key tracker reads.
//
// A key is the XKB key code of QKeyEvent::nativeScanCode(), so the layout and Shift do not
// change it (Shift+1 and a layout whose digits need Shift still give the digit 1). Where the
// platform gives no scan code (offscreen, synthetic events) the Qt key stands in. Both lead, in
// one table, to the virtual key code the tracker's key table holds.
//
// Modifier flags and application activation reach the tracker as a VynNativeEvent, built here
// and carried through the application's macEvent(void*): Control is Control, the Super key
// stands for Command, Alt for Option; Caps Lock is never reported held.
#pragma once

#include <QObject>
#include <QPointer>
#include <Qt>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QKeyEvent;
struct xcb_connection_t;
class QWidget;

// Event types and subtypes of the native events the tracker reads.
enum : uint32_t {
    kVynNativeLeftMouseDown = 1,
    kVynNativeLeftMouseUp = 2,
    kVynNativeMouseMoved = 5,
    kVynNativeFlagsChanged = 12,
    kVynNativeAppKitDefined = 13,
    kVynNativeSystemDefined = 14,
    kVynNativeAppActivated = 1, // subtypes of kVynNativeAppKitDefined
    kVynNativeAppDeactivated = 2,
};

// Modifier-flag bits.
enum : uint32_t {
    kVynFlagCapsLock = 0x10000,
    kVynFlagShift = 0x20000,
    kVynFlagControl = 0x40000,
    kVynFlagOption = 0x80000,
    kVynFlagCommand = 0x100000,
};

// A key the tracker does not know.
constexpr uint32_t kVynNoNativeKey = 0xFFFFFFFFu;

struct VynNativeEvent {
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint32_t modifierFlags = 0;
};

// The native code of a key event: by scan code when there is one, by Qt key otherwise;
// kVynNoNativeKey for keys outside the table.
uint32_t vynNativeKeyCode(const QKeyEvent& event);
uint32_t vynNativeKeyCode(uint32_t scanCode, int qtKey, Qt::KeyboardModifiers modifiers);

// The native flags of Qt's modifiers.
uint32_t vynNativeModifierFlags(Qt::KeyboardModifiers modifiers);
// The flags after a key event: its modifiers, with a modifier key's own bit set on its press
// and cleared on its release (platforms differ on whether the event's modifiers include it).
uint32_t vynNativeFlagsAfter(const QKeyEvent& event);

// The flags the platform reports now (used when the application becomes active).
uint32_t vynCurrentModifierFlags();

// The property that marks a widget drawing a text field of its own (not a Qt text widget) as
// taking text: set it to true.
constexpr const char* kVynTakesTextProperty = "vynTakesText";

// Whether typed keys in this widget are text (line and text edits, spin boxes, editable combo
// boxes, widgets with kVynTakesTextProperty): they are no shortcuts. A graphics view stands for
// the widget its scene's focused proxy embeds, so a field inside a scene is text too.
bool vynWidgetTakesText(const QWidget* widget);

// Watches the application's events and emits the native events of modifier changes (key events
// and left mouse buttons) and of activation and deactivation. With a window set, key events
// that reach that window also come out as nativeKeyDown/nativeKeyUp (auto-repeats left out;
// presses while a text field has the focus too).
// A modifier held while a text field has the focus is reported released until it is let go,
// wherever the focus goes meanwhile (its press belongs to the field's keys). Each time a window
// of the program becomes active the modifiers are read again from the platform: one let go while
// its key events went to a window blocked by a modal dialog is then reported released, and so it
// is each time a modal dialog stops blocking a window.
class VynNativeEventSource : public QObject {
    Q_OBJECT
public:
    explicit VynNativeEventSource(QObject* parent = nullptr);
    ~VynNativeEventSource() override;

    void setWindow(QWidget* window);

signals:
    void macEvent(void* event);
    void nativeKeyDown(uint32_t key);
    void nativeKeyUp(uint32_t key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(uint32_t type, uint32_t subtype, uint32_t flags);
    // The flags an event reports: `flags` without the modifiers held while a field had the focus.
    uint32_t reported(uint32_t flags, bool text);

    QPointer<QWidget> m_window;
    uint32_t m_textHeld = 0; // modifiers held while a text field had the focus, not let go since
};

// Tells the key events of a key held down from its presses and releases, and marks them as
// auto-repeats where the platform has not. On X11 a held key repeats as a release and a press
// with one time stamp, marked only when both had arrived as the release was handled, or (with
// detectable auto-repeat) as presses alone. So a press of a key already down, or with the time
// stamp of the release before it, is a repeat, and so is a release while the display server
// still holds the key down, whether or not the program saw the key go down (it may have gone
// down while another window had the keyboard). A press is offered to the shortcuts first, as a
// shortcut override: judged there, and its press (when no shortcut took it) gets the same
// judgement. Each key event is judged once, at its first receiver (the native window the
// platform hands it to); main thread only.
class VynKeyRepeats {
public:
    static VynKeyRepeats& instance();
    ~VynKeyRepeats();

    void judge(QKeyEvent& event);
    // Whether a judged press (or its shortcut override) repeats a key that was already down when
    // a window of the program last got the keyboard (pressed here, or while another client had
    // the keyboard): such a key acts nowhere, text fields and spin boxes included, until it is
    // let go and pressed again. Modifier keys are left out.
    bool heldFromBefore(const QKeyEvent& event) const;
    // The keys are let go unseen (another application takes the keyboard).
    void forget();
    // Keys the display server no longer holds down are let go (their releases may have gone to
    // a window a modal dialog blocked); without an answer from it every key is. Every key it
    // still holds is from before, and a spin box with the focus hears the keys pressed here let
    // go (it steps on its own while a key repeats).
    void recheck();
    // Each key the check lets go is handed on, by its native code, while `owner` lives.
    void whenLetGo(QObject* owner, std::function<void(uint32_t nativeKey)> letGo);
    // From now on, each time a window of the program gets the keyboard from the display server
    // (whatever the toolkit makes of it) the keys are checked again: a key let go while another
    // client had the keyboard is let go. So they are each time a modal dialog stops blocking a
    // window, whose key releases were dropped meanwhile. The watch ends with `owner`.
    void watchFocus(QObject* owner);

private:
    VynKeyRepeats() = default;
    // The keys the X server holds down, a bit per key code; false where it cannot say.
    bool keyMap(uint8_t (&keys)[32]);
    // Whether the X server holds a key (by scan code) down: 1 or 0, -1 where it cannot say.
    int keyDown(uint32_t scanCode);

    static uint32_t keyOf(const QKeyEvent& event);

    std::set<uint32_t> m_down; // keys pressed and not let go, by scan code (or marked Qt key)
    std::set<uint32_t> m_fromBefore; // keys down when a window last got the keyboard, not let go
    std::map<uint32_t, unsigned long> m_repeatRelease; // a repeat's release by key: its time stamp
    struct Offered {
        uint32_t key = 0;
        bool pending = false; // its press has not come yet
        bool repeat = false;
    } m_offered; // the last shortcut override judged
    std::vector<std::pair<QPointer<QObject>, std::function<void(uint32_t)>>> m_letGo;
    xcb_connection_t* m_x11 = nullptr;
    bool m_x11Tried = false;
};
