/*
 * Qt key events caught by an application-wide filter become one held bit per key, and listeners
 * and signals hear of a key when its bit changes. eventFilter picks out the events of the main
 * window, handleKeyEvent translates them, and keyPressed and keyReleased alter m_held.
 * KeyboardShortcuts keeps state of its own: its two handlers turn a lone tap of Control into a
 * change of the control lock.
 */
#include "Keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Widgets that take typed text: their keys are text, not shortcuts.
bool takesText(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // A combo box with a fixed list takes no typed text, so keys pressed on it still count as
    // shortcuts.
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

} // namespace

Keyboard* Keyboard::instance()
{
    static Keyboard* keyboard = new Keyboard;
    return keyboard;
}

Keyboard::Keyboard() { qRegisterMetaType<VynKey>("VynKey"); }

Keyboard::~Keyboard() { m_callbacks.clear(); }

void Keyboard::setup(QObject* application, QObject* window)
{
    // A second setup must leave the earlier application first; a null application only detaches
    // the filter.
    if (m_application)
        m_application->removeEventFilter(this);
    m_application = application;
    m_window = window;
    if (application)
        application->installEventFilter(this);
}

void Keyboard::addCallback(KeyboardCB* callback)
{
    if (!callback)
        return;
    m_callbacks.append(callback);
    // A listener added while keys are down gets a press for each, in ascending key order, so the
    // releases that follow have a matching press.
    for (uint32_t k = 0; k < kKeyCount; ++k)
        if (m_held & (1u << k))
            callback->keyPressed(VynKey(k));
}

void Keyboard::removeCallback(KeyboardCB* callback) { m_callbacks.removeAll(callback); }

// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool Keyboard::isKeyDown(VynKey key) const { return uint32_t(key) < kKeyCount && (m_held & (1u << key)); }

void Keyboard::keyPressed(VynKey key)
{
    if (uint32_t(key) >= kKeyCount || isKeyDown(key))
        return;
    // The bit is set before the calls, so isKeyDown is already true inside a listener and a nested
    // press of the same key stops at the guard. The loop runs over a copy, so a listener may add
    // or remove callbacks; one removed midway still gets this key.
    m_held |= 1u << key;
    const QVector<KeyboardCB*> callbacks = m_callbacks;
    for (KeyboardCB* cb : callbacks)
        cb->keyPressed(key);
    emit globalKeyPressed(key);
}

void Keyboard::keyReleased(VynKey key)
{
    if (!isKeyDown(key))
        return;
    m_held &= ~(1u << key);
    const QVector<KeyboardCB*> callbacks = m_callbacks;
    for (KeyboardCB* cb : callbacks)
        cb->keyReleased(key);
    emit globalKeyReleased(key);
}

void Keyboard::modifiersChanged(Qt::KeyboardModifiers modifiers)
{
    static const struct {
        Qt::KeyboardModifier flag;
        VynKey key;
    } kModifiers[] = {{Qt::ShiftModifier, VynKeyShift},
                      {Qt::ControlModifier, VynKeyControl},
                      {Qt::AltModifier, VynKeyOption},
                      {Qt::MetaModifier, VynKeyCommand}};
    // With Control held and only Shift set in the flags, Shift is pressed and Control released;
    // the other two calls find nothing to change.
    for (const auto& m : kModifiers) {
        if (modifiers & m.flag)
            keyPressed(m.key);
        else
            keyReleased(m.key);
    }
}

void Keyboard::deactivated()
{
    for (uint32_t k = 0; k < kKeyCount; ++k)
        keyReleased(VynKey(k));
}

bool Keyboard::qtKeyToVynKey(int qtKey, VynKey& key)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // The digits are consecutive in both enums: Key_7 gives 5 + 7 = 12, which is VynKey7.
        key = VynKey(VynKey0 + (qtKey - Qt::Key_0));
        return true;
    }
    switch (qtKey) {
    case Qt::Key_Shift: key = VynKeyShift; return true;
    case Qt::Key_Control: key = VynKeyControl; return true;
    case Qt::Key_Alt: key = VynKeyOption; return true;
    case Qt::Key_Meta: key = VynKeyCommand; return true;
    case Qt::Key_M: key = VynKeyM; return true;
    case Qt::Key_Space: key = VynKeySpace; return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = VynKeyReturn; return true;
    case Qt::Key_Left: key = VynKeyLeft; return true;
    case Qt::Key_Right: key = VynKeyRight; return true;
    case Qt::Key_Down: key = VynKeyDown; return true;
    case Qt::Key_Up: key = VynKeyUp; return true;
    // Shift with Tab arrives from Qt as Key_Backtab; both codes share one held bit.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: key = VynKeyTab; return true;
    default: return false;
    }
}

void Keyboard::handleKeyEvent(const QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    VynKey key;
    if (!qtKeyToVynKey(event->key(), key))
        return;
    // Relies on the four modifiers being the lowest enum values, 0 to 3. Other keys first bring
    // the modifiers up to date, which catches a modifier change that was missed; a modifier's own
    // event is left out because its flags may not include that key yet.
    const bool modifier = key <= VynKeyCommand;
    if (!modifier)
        modifiersChanged(event->modifiers());
    if (event->type() == QEvent::KeyPress)
        keyPressed(key);
    else if (event->type() == QEvent::KeyRelease)
        keyReleased(key);
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event travels up the parent chain: the held bits keep each key to one step.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_window || widget->window() != m_window)
            break;
        // Keys typed into a text field never press anything (Control with A selects the text, it
        // is no control tap); a key held from before is still released there.
        auto* key = static_cast<QKeyEvent*>(event);
        // The focus widget is tested as well because a key the text field ignores goes on to its
        // parents, which take no text themselves.
        if (takesText(widget) || takesText(QApplication::focusWidget())) {
            VynKey vyn;
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && qtKeyToVynKey(key->key(), vyn))
                keyReleased(vyn);
            break;
        }
        handleKeyEvent(key);
        break;
    }
    // A key let go while another application is active sends no release here, so its bit would
    // stay set.
    case QEvent::ApplicationDeactivate:
        deactivated();
        break;
    default:
        break;
    }
    return false;
}

// ---- KeyboardShortcuts --------------------------------------------------------------------------

KeyboardShortcuts* KeyboardShortcuts::getInstance()
{
    static KeyboardShortcuts* shortcuts = new KeyboardShortcuts;
    return shortcuts;
}

void KeyboardShortcuts::setSwitcher(IVynSwitcher* switcher)
{
    updateControlLock(false);
    m_bound = switcher != nullptr;
}

void KeyboardShortcuts::handleKeyPress(VynKey key, int meIndex)
{
    // Stands before the early return so that Shift, or a key pressed with no block addressed, also
    // spoils the tap: Control down, 1 down, Control up leaves the lock as it was.
    if (key != VynKeyControl && m_controlPending)
        m_controlUsed = true;
    if (key == VynKeyShift || meIndex < 0 || !m_bound)
        return;
    if (key == VynKeyControl) {
        m_controlPending = true;
        m_controlUsed = false;
    }
}

void KeyboardShortcuts::handleKeyRelease(VynKey key, int)
{
    if (key != VynKeyControl || !m_controlPending || m_controlUsed)
        return;
    m_controlPending = false;
    updateControlLock(!m_controlLock);
}

void KeyboardShortcuts::updateControlLock(bool locked)
{
    if (locked == m_controlLock)
        return;
    m_controlLock = locked;
    emit controlLockChanged(locked);
}
