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

class QKeyEvent;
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

// Whether typed keys in this widget are text (line and text edits, spin boxes, editable combo
// boxes): they are no shortcuts.
bool vynWidgetTakesText(const QWidget* widget);

// Watches the application's events and emits the native events of modifier changes (key events
// and left mouse buttons) and of activation and deactivation. With a window set, key events
// that reach that window also come out as nativeKeyDown/nativeKeyUp (auto-repeats left out;
// presses while a text field has the focus too).
// While a text field has the focus, key events report no modifier held.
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

    QPointer<QWidget> m_window;
};
