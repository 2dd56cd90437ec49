#include "VynNativeKeys.h"

#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// One row per physical key: its XKB key code, the Qt key that stands in without a scan code
// (and the one a US layout gives with Shift), whether it sits on the keypad, and the native code.
struct KeyRow {
    uint32_t scanCode;
    int qtKey;
    int shiftedQtKey;
    bool keypad;
    uint32_t native;
};

const KeyRow kKeys[] = {
    {19, Qt::Key_0, Qt::Key_ParenRight, false, 29},
    {10, Qt::Key_1, Qt::Key_Exclam, false, 18},
    {11, Qt::Key_2, Qt::Key_At, false, 19},
    {12, Qt::Key_3, Qt::Key_NumberSign, false, 20},
    {13, Qt::Key_4, Qt::Key_Dollar, false, 21},
    {14, Qt::Key_5, Qt::Key_Percent, false, 23},
    {15, Qt::Key_6, Qt::Key_AsciiCircum, false, 22},
    {16, Qt::Key_7, Qt::Key_Ampersand, false, 26},
    {17, Qt::Key_8, Qt::Key_Asterisk, false, 28},
    {18, Qt::Key_9, Qt::Key_ParenLeft, false, 25},
    {90, Qt::Key_0, Qt::Key_Insert, true, 82},
    {87, Qt::Key_1, Qt::Key_End, true, 83},
    {88, Qt::Key_2, Qt::Key_Down, true, 84},
    {89, Qt::Key_3, Qt::Key_PageDown, true, 85},
    {83, Qt::Key_4, Qt::Key_Left, true, 86},
    {84, Qt::Key_5, Qt::Key_Clear, true, 87},
    {85, Qt::Key_6, Qt::Key_Right, true, 88},
    {79, Qt::Key_7, Qt::Key_Home, true, 89},
    {80, Qt::Key_8, Qt::Key_Up, true, 91},
    {81, Qt::Key_9, Qt::Key_PageUp, true, 92},
    {58, Qt::Key_M, 0, false, 46},
    {65, Qt::Key_Space, 0, false, 49},
    {36, Qt::Key_Return, 0, false, 36},
    {104, Qt::Key_Enter, 0, true, 76},
    {113, Qt::Key_Left, 0, false, 123},
    {114, Qt::Key_Right, 0, false, 124},
    {116, Qt::Key_Down, 0, false, 125},
    {111, Qt::Key_Up, 0, false, 126},
    {23, Qt::Key_Tab, Qt::Key_Backtab, false, 48},
    // Modifier keys (their state travels as flags; the codes are reported all the same).
    {50, Qt::Key_Shift, 0, false, 56},
    {62, 0, 0, false, 60},
    {37, Qt::Key_Control, 0, false, 59},
    {105, 0, 0, false, 62},
    {64, Qt::Key_Alt, 0, false, 58},
    {108, 0, 0, false, 61},
    {133, Qt::Key_Meta, 0, false, 55},
    {134, 0, 0, false, 54},
    {66, Qt::Key_CapsLock, 0, false, 57},
};

// The modifier bit a modifier key stands for (0 for other keys; Caps Lock is never held).
uint32_t modifierBitOfKey(uint32_t native)
{
    switch (native) {
    case 56:
    case 60: return kVynFlagShift;
    case 59:
    case 62: return kVynFlagControl;
    case 58:
    case 61: return kVynFlagOption;
    case 55:
    case 54: return kVynFlagCommand;
    default: return 0;
    }
}

} // namespace

uint32_t vynNativeKeyCode(uint32_t scanCode, int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (scanCode != 0) {
        for (const KeyRow& r : kKeys)
            if (r.scanCode == scanCode)
                return r.native;
        return kVynNoNativeKey;
    }
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Qt gives Enter for Return on some platforms' keypads: the keypad flag decides.
    for (const KeyRow& r : kKeys)
        if (r.qtKey != 0 && r.qtKey == qtKey && (r.keypad == keypad || r.qtKey == Qt::Key_Enter ||
                                                 modifierBitOfKey(r.native) != 0))
            return r.native;
    for (const KeyRow& r : kKeys)
        if (r.shiftedQtKey != 0 && r.shiftedQtKey == qtKey && r.keypad == keypad)
            return r.native;
    return kVynNoNativeKey;
}

namespace {

// The Qt key a scan code stands for (Qt::Key_unknown outside the table).
int qtKeyOfScanCode(uint32_t scanCode)
{
    for (const KeyRow& r : kKeys)
        if (r.scanCode == scanCode && r.qtKey != 0)
            return r.qtKey;
    return Qt::Key_unknown;
}

} // namespace

uint32_t vynNativeKeyCode(const QKeyEvent& event)
{
    return vynNativeKeyCode(event.nativeScanCode(), event.key(), event.modifiers());
}

uint32_t vynNativeModifierFlags(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kVynFlagShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kVynFlagControl;
    if (modifiers & Qt::AltModifier)
        flags |= kVynFlagOption;
    if (modifiers & Qt::MetaModifier)
        flags |= kVynFlagCommand;
    return flags;
}

uint32_t vynNativeFlagsAfter(const QKeyEvent& event)
{
    uint32_t flags = vynNativeModifierFlags(event.modifiers());
    const uint32_t own = modifierBitOfKey(vynNativeKeyCode(event));
    if (event.type() == QEvent::KeyPress)
        flags |= own;
    else if (event.type() == QEvent::KeyRelease)
        flags &= ~own;
    return flags;
}

uint32_t vynCurrentModifierFlags() { return vynNativeModifierFlags(QGuiApplication::queryKeyboardModifiers()); }

namespace {

// The widget a graphics view's keys go to: its scene's focused proxy's embedded widget (its
// focused child), followed through nested scenes; any other widget is its own.
const QWidget* keyReceiver(const QWidget* w)
{
    for (int depth = 0; depth < 8; ++depth) {
        const auto* view = qobject_cast<const QGraphicsView*>(w);
        const QGraphicsItem* item = view && view->scene() ? view->scene()->focusItem() : nullptr;
        const QGraphicsObject* object = item ? item->toGraphicsObject() : nullptr;
        const auto* proxy = qobject_cast<const QGraphicsProxyWidget*>(object);
        if (!proxy || !proxy->widget())
            return w;
        const QWidget* focus = proxy->widget()->focusWidget();
        w = focus ? focus : proxy->widget();
    }
    return w;
}

} // namespace

bool vynWidgetTakesText(const QWidget* widget)
{
    const QWidget* w = widget ? keyReceiver(widget) : nullptr;
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        w->property(kVynTakesTextProperty).toBool())
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

// ---- VynNativeEventSource -----------------------------------------------------------------------

VynNativeEventSource::VynNativeEventSource(QObject* parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

VynNativeEventSource::~VynNativeEventSource()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void VynNativeEventSource::setWindow(QWidget* window) { m_window = window; }

void VynNativeEventSource::send(uint32_t type, uint32_t subtype, uint32_t flags)
{
    VynNativeEvent e;
    e.type = type;
    e.subtype = subtype;
    e.modifierFlags = flags;
    emit macEvent(&e);
}

uint32_t VynNativeEventSource::reported(uint32_t flags, bool text)
{
    m_textHeld &= flags; // let go
    if (text)
        m_textHeld |= flags;
    return flags & ~m_textHeld;
}

bool VynNativeEventSource::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool text = vynWidgetTakesText(widget) || vynWidgetTakesText(QApplication::focusWidget());
        // A key event travels up the parent chain and passes here once per receiver; repeated
        // flags change nothing.
        send(kVynNativeFlagsChanged, 0, reported(vynNativeFlagsAfter(*key), text));
        if (m_window && watched == m_window && !key->isAutoRepeat()) {
            // A key a text field passed on (Control with a digit) is still typed there: only
            // its release gets through.
            const uint32_t code = vynNativeKeyCode(*key);
            if (code != kVynNoNativeKey) {
                if (event->type() == QEvent::KeyRelease)
                    emit nativeKeyUp(code);
                else if (!text)
                    emit nativeKeyDown(code);
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && qobject_cast<QWidget*>(watched))
            send(event->type() == QEvent::MouseButtonPress ? kVynNativeLeftMouseDown : kVynNativeLeftMouseUp, 0,
                 reported(vynNativeModifierFlags(mouse->modifiers()), false));
        break;
    }
    case QEvent::FocusIn:
    case QEvent::WindowUnblocked:
        // A window of the program became active (a dialog, a menu, the window again) or a modal
        // dialog stopped blocking one: a modifier let go meanwhile may have gone to a window that
        // heard nothing of it (one a modal dialog blocks drops its keys), so the modifiers are
        // read again.
        if (watched->isWindowType())
            send(kVynNativeFlagsChanged, 0,
                 reported(vynCurrentModifierFlags(), vynWidgetTakesText(QApplication::focusWidget())));
        break;
    case QEvent::ApplicationActivate:
        if (watched == qApp)
            send(kVynNativeAppKitDefined, kVynNativeAppActivated, 0);
        break;
    case QEvent::ApplicationDeactivate:
        if (watched == qApp)
            send(kVynNativeAppKitDefined, kVynNativeAppDeactivated, 0);
        break;
    default:
        break;
    }
    return false;
}

// ---- VynKeyRepeats ------------------------------------------------------------------------------

namespace {

// The mark of a key known by its Qt key (no scan code), apart from scan codes.
constexpr uint32_t kByQtKey = 0x80000000u;

// Sets the auto-repeat mark of a key event.
struct RepeatMark : QKeyEvent {
    static void set(QKeyEvent& event, bool repeat = true) { static_cast<RepeatMark&>(event).autor = repeat ? 1 : 0; }
};

} // namespace

VynKeyRepeats& VynKeyRepeats::instance()
{
    static VynKeyRepeats repeats;
    return repeats;
}

VynKeyRepeats::~VynKeyRepeats()
{
    if (m_x11)
        xcb_disconnect(m_x11);
}

bool VynKeyRepeats::keyMap(uint8_t (&keys)[32])
{
    if (!m_x11Tried) {
        m_x11Tried = true;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_x11 = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(m_x11)) {
                xcb_disconnect(m_x11);
                m_x11 = nullptr;
            }
        }
    }
    if (!m_x11)
        return false;
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> map(
        xcb_query_keymap_reply(m_x11, xcb_query_keymap(m_x11), nullptr), &std::free);
    if (!map)
        return false;
    std::copy(std::begin(map->keys), std::end(map->keys), std::begin(keys));
    return true;
}

int VynKeyRepeats::keyDown(uint32_t scanCode)
{
    uint8_t keys[32];
    if (scanCode == 0 || scanCode > 255 || !keyMap(keys))
        return -1;
    return (keys[scanCode / 8] >> (scanCode % 8)) & 1;
}

void VynKeyRepeats::recheck()
{
    uint8_t keys[32];
    const bool known = keyMap(keys);
    auto held = [&](uint32_t key) { return known && key > 0 && key < 256 && (keys[key / 8] >> (key % 8)) & 1; };
    std::vector<uint32_t> letGo;
    for (auto it = m_down.begin(); it != m_down.end();) {
        if (held(*it)) {
            ++it;
            continue;
        }
        const uint32_t native =
            *it & kByQtKey ? vynNativeKeyCode(0, int(*it & ~kByQtKey), {}) : vynNativeKeyCode(*it, 0, {});
        if (native != kVynNoNativeKey)
            letGo.push_back(native);
        m_repeatRelease.erase(*it);
        it = m_down.erase(it);
    }
    // What is still held went down before the window that now has the keyboard got it: here, or
    // while another client had the keyboard (its press never reached the program).
    std::vector<uint32_t> stepping;
    for (uint32_t key : m_down)
        if (!m_fromBefore.count(key))
            stepping.push_back(key);
    m_fromBefore = m_down;
    for (uint32_t key = 8; key < 256; ++key)
        if (held(key))
            m_fromBefore.insert(key);
    // A spin box steps on a timer of its own once a key it took repeats, until that key's release:
    // the key pressed here is let go there (the toolkit does so only when it sees the window lose
    // the keyboard, not after a brief visit elsewhere). Handed to the box alone, not passed on.
    const QWidget* focus = QApplication::focusWidget();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(const_cast<QWidget*>(focus ? keyReceiver(focus) : nullptr)))
        for (uint32_t key : stepping) {
            const int qtKey = key & kByQtKey ? int(key & ~kByQtKey) : qtKeyOfScanCode(key);
            QKeyEvent release(QEvent::KeyRelease, qtKey, QGuiApplication::keyboardModifiers(), key & kByQtKey ? 0 : key,
                              0, 0);
            static_cast<QObject*>(box)->event(&release);
        }
    if (letGo.empty())
        return;
    m_letGo.erase(std::remove_if(m_letGo.begin(), m_letGo.end(), [](const auto& l) { return !l.first; }),
                  m_letGo.end());
    const auto listeners = m_letGo; // a listener may add one
    for (const auto& l : listeners)
        for (uint32_t key : letGo)
            l.second(key);
}

void VynKeyRepeats::whenLetGo(QObject* owner, std::function<void(uint32_t)> letGo)
{
    m_letGo.emplace_back(owner, std::move(letGo));
}

uint32_t VynKeyRepeats::keyOf(const QKeyEvent& event)
{
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : (uint32_t(event.key()) | kByQtKey);
}

bool VynKeyRepeats::heldFromBefore(const QKeyEvent& event) const
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    return event.isAutoRepeat() && modifierBitOfKey(vynNativeKeyCode(event)) == 0 &&
           m_fromBefore.count(keyOf(event)) != 0;
}

void VynKeyRepeats::judge(QKeyEvent& event)
{
    const uint32_t key = keyOf(event);
    if (event.type() == QEvent::KeyPress && m_offered.key == key && m_offered.pending) {
        // The press of the shortcut override judged just before.
        m_offered.pending = false;
        RepeatMark::set(event, m_offered.repeat);
        return;
    }
    m_offered.pending = false;
    const auto repeatRelease = m_repeatRelease.find(key);
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride) {
        const bool pairedRelease = repeatRelease != m_repeatRelease.end() && repeatRelease->second == event.timestamp();
        if (repeatRelease != m_repeatRelease.end())
            m_repeatRelease.erase(repeatRelease);
        // The platform's own mark outlives a release it never saw (the key was let go while
        // another client had the keyboard): a press of a key not down is no repeat.
        const bool repeat = pairedRelease || m_down.count(key);
        RepeatMark::set(event, repeat);
        // Pressed again after its release: it acts where the keyboard is now.
        if (!repeat)
            m_fromBefore.erase(key);
        m_down.insert(key);
        if (event.type() == QEvent::ShortcutOverride)
            m_offered = {key, true, event.isAutoRepeat()};
        return;
    }
    if (event.type() != QEvent::KeyRelease)
        return;
    // A key the X server still holds down repeats, also where this program never saw it pressed
    // (it went down while another window had the keyboard).
    const int down = event.isAutoRepeat() ? 1 : keyDown(event.nativeScanCode());
    if (down != 1) {
        m_down.erase(key);
        // A repeat's release handled only after the key was let go (the program lagging behind
        // the server) finds the key up; the press of its pair, with the same time stamp, is a
        // repeat still.
        if (down == 0 && event.timestamp() != 0)
            m_repeatRelease[key] = event.timestamp();
        else if (repeatRelease != m_repeatRelease.end())
            m_repeatRelease.erase(repeatRelease);
        return;
    }
    RepeatMark::set(event);
    // A repeat of a key the program never saw go down (or forgot): it went down elsewhere.
    if (m_down.insert(key).second)
        m_fromBefore.insert(key);
    m_repeatRelease[key] = event.timestamp();
}

namespace {

// The display server's focus events of the program's windows, and the ends of modal blocks.
class FocusWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit FocusWatch(QObject* owner) : QObject(owner)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FocusWatch() override
    {
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }
    // A window a modal dialog blocked dropped its key events, releases among them, and the
    // display server may have kept the keyboard on it (no focus change follows the dialog).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowUnblocked && watched->isWindowType())
            VynKeyRepeats::instance().recheck();
        return false;
    }
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN &&
            reinterpret_cast<const xcb_focus_in_event_t*>(event)->detail != XCB_NOTIFY_DETAIL_POINTER)
            VynKeyRepeats::instance().recheck();
        return false;
    }
};

} // namespace

void VynKeyRepeats::watchFocus(QObject* owner)
{
    if (QCoreApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb"))
        new FocusWatch(owner);
}

void VynKeyRepeats::forget()
{
    m_offered.pending = false;
    m_down.clear();
    m_fromBefore.clear();
    m_repeatRelease.clear();
}
