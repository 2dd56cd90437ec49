#include "KeyboardShortcuts.h"

#include "COMPtr.h"
#include "Settings.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherCodes.h"
#include "VynNativeKeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

KeyboardShortcuts* KeyboardShortcuts::getInstance()
{
    static KeyboardShortcuts shortcuts;
    return &shortcuts;
}

KeyboardShortcuts::KeyboardShortcuts() = default;

KeyboardShortcuts::~KeyboardShortcuts() { setSwitcher(nullptr); }

void KeyboardShortcuts::releaseInputs()
{
    for (IVynSwitcherInput* input : m_externalInputs)
        input->Release();
    m_externalInputs.clear();
}

void KeyboardShortcuts::setSwitcher(IVynSwitcher* switcher)
{
    // Installed again, the filter runs first once more.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    releaseInputs();
    updateControlLock(false);
    m_switcher.setInterface(switcher);
    if (!switcher)
        return;
    COMPtr<IVynSwitcherInputIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(it.out())) != S_OK || !it)
        return;
    IVynSwitcherInput* input = nullptr;
    while (it->Next(&input) == S_OK && input) {
        uint32_t portType = 0;
        if (input->GetPortType(&portType) != S_OK) {
            input->Release();
            break;
        }
        if (portType == VynFourCC("extn"))
            m_externalInputs.append(input); // keeps the iterator's reference
        else
            input->Release();
        input = nullptr;
    }
}

void KeyboardShortcuts::handleKeyPress(VynKey key, int meIndex)
{
    if (key != VynKeyControl && m_controlPending)
        m_controlUsed = true;
    if (key == VynKeyControl) {
        m_controlPending = m_tapEvent && meIndex >= 0 && m_switcher.isBound();
        m_controlUsed = false;
        m_tapEvent = false;
        return;
    }
    if (key == VynKeyShift || meIndex < 0 || !m_switcher.isBound())
        return;
    COMPtr<IVynSwitcherMixEffectBlock> block;
    if (!m_switcher.getMixEffectBlockByIndex(unsigned(meIndex), block.out()) || !block)
        return;
    unsigned productId = 0;
    if (!m_switcher.getProductId(productId))
        return;
    if (key == VynKeySpace) {
        block->PerformCut();
        return;
    }
    if (key == VynKeyReturn) {
        block->PerformAutoTransition();
        return;
    }
    if (key < VynKey0 || key > VynKey9)
        return;
    const bool controlHeld = Keyboard::instance()->isKeyDown(VynKeyControl);
    const int button = key == VynKey0 ? 9 : int(key) - int(VynKey1);
    const int position = Settings::getInstance()->getButtonExternalInput(productId, button + m_inputOffset);
    if (position < 0 || position >= m_externalInputs.size())
        return;
    VynSwitcherInputId id = 0;
    if (m_externalInputs[position]->GetInputId(&id) != S_OK)
        return;
    if (m_controlLock == controlHeld)
        block->SetPreviewInput(id);
    else
        block->SetProgramInput(id);
}

void KeyboardShortcuts::handleKeyRelease(VynKey key, int meIndex)
{
    if (key != VynKeyControl)
        return;
    const bool tap = m_controlPending && !m_controlUsed && m_tapEvent && meIndex >= 0;
    m_controlPending = false;
    m_tapEvent = false;
    if (tap)
        updateControlLock(!m_controlLock);
}

bool KeyboardShortcuts::tapMayPass(QObject* receiver) const
{
    QWidget* focus = QApplication::focusWidget();
    if (!m_window || QApplication::activeWindow() != m_window || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget() || vynWidgetTakesText(focus) || qobject_cast<QMenuBar*>(focus))
        return false;
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window() == m_window;
    return receiver == m_window->windowHandle();
}

bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A tap is judged by the Control key event that carries it, at its first receiver (the
    // native window, or the widget it was sent to), and says so once: to the press or release
    // step the tracker runs for it. A key event passes here again for each later receiver, the
    // same event; any other event ends its say.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    const auto* keyEvent = key ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (!keyEvent || keyEvent->key() != Qt::Key_Control || keyEvent->isAutoRepeat()) {
        m_judged = nullptr;
        m_tapEvent = false;
    } else if ((event != m_judged || event->type() != m_judgedType) &&
               (watched->isWidgetType() || watched->isWindowType())) {
        m_judged = event;
        m_judgedType = event->type();
        m_tapEvent = tapMayPass(watched);
    }
    if (!m_controlPending || m_controlUsed)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // A shortcut's key is offered as an override first and, when it matches, never delivered
        // as a press; keys of dialogs and menus go to their own windows. Both count as another key.
        m_controlUsed = static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Control;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        // Control-click selects more than one row, Control-wheel zooms; Control still held when
        // another application takes the keyboard is released unseen.
        m_controlUsed = true;
        break;
    default:
        break;
    }
    return false;
}

void KeyboardShortcuts::updateControlLock(bool locked)
{
    if (locked == m_controlLock)
        return;
    m_controlLock = locked;
    emit controlLockChanged(locked);
}
