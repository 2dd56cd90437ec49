#include "SwitcherApplication.h"

#include "ExternalApp.h"
#include "SwitcherWindow.h"
#include "VynNativeKeys.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSysInfo>
#include <QWidget>

#include <cstdlib>

namespace {

// A window of the program that goes while it holds the keyboard (a dialog, a message box, the
// About box, the Macros window) hands the activation, and with it the shortcuts of the window it
// goes back to, on to the modal dialog still open or the window it was opened from (the main
// window for one opened from none): without a window manager nothing else does, and the keyboard
// would be left with the screen's root. The same goes when the window it goes back to is the
// active one still: the window going may have been asked to take the keyboard a moment before
// (by a click on its close button) and be given it after it has gone.
class KeyboardHandBack : public QObject {
public:
    explicit KeyboardHandBack(SingleApplication* application) : QObject(application), m_application(application)
    {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool deactivated = event->type() == QEvent::WindowDeactivate;
        if ((!deactivated && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (deactivated) {
            // A window loses the activation as it is hidden, before it is told it is hidden.
            if (window->isHidden())
                m_going = window;
            return false;
        }
        const bool held = m_going == window;
        m_going = nullptr;
        switch (window->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            break;
        }
        QWidget* main = m_application->window();
        if (!main || window == main || !main->isVisible())
            return false;
        QWidget* next = QApplication::activeModalWidget();
        if (!next || next == window || !next->isVisible())
            next = window->parentWidget() ? window->parentWidget()->window() : main;
        if (!next || next == window || !next->isVisible())
            next = main;
        if (held || QApplication::activeWindow() == next)
            next->activateWindow();
        return false;
    }

private:
    SingleApplication* m_application;
    QPointer<QWidget> m_going; // lost the activation as it is being hidden
};

} // namespace

const QString SwitcherApplication::kAppUuid = QStringLiteral("6F3C2A9E41B74D0C8E5A1B2D7C9F0E34");

SwitcherApplication::SwitcherApplication(int& argc, char** argv) : SingleApplication(argc, argv, kAppUuid)
{
    std::srand(uint(QDateTime::currentMSecsSinceEpoch()));
    setAttribute(Qt::AA_UseHighDpiPixmaps);
    connect(this, &QGuiApplication::applicationStateChanged, this, &SwitcherApplication::onApplicationStateChanged);
    connect(this, &SingleApplication::secondInstanceDetected, this, &SwitcherApplication::jumpedToForeground);
    m_nativeEvents = new VynNativeEventSource(this);
    connect(m_nativeEvents, &VynNativeEventSource::macEvent, this, &SwitcherApplication::macEvent, Qt::DirectConnection);
    new KeyboardHandBack(this);
    VynKeyRepeats::instance().watchFocus(this);
}

SwitcherApplication::~SwitcherApplication() = default;

void SwitcherApplication::setWindow(QMainWindow* window)
{
    SingleApplication::setWindow(window);
    if (window)
        Keyboard::instance()->setup(this, qobject_cast<SwitcherWindow*>(window));
}

void SwitcherApplication::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        emit jumpedToForeground();
}

bool SwitcherApplication::notify(QObject* receiver, QEvent* event)
{
    // A key event from the platform reaches its native window first, ahead of every filter:
    // judged there, its repeats reach no tracker and no widget as presses. A press is offered to
    // the shortcuts first: a repeat is taken here as the window's own key, so no shortcut (of an
    // action, a menu title, a dialog's button) acts on it. The keys that pick, commit or close
    // (Return, Enter, Escape) act on their first press only: their repeats reach no widget.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) &&
        receiver->isWindowType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        VynKeyRepeats::instance().judge(*key);
        // A key already down when this window got the keyboard types and moves nothing here.
        const bool heldBack = type == QEvent::ShortcutOverride || VynKeyRepeats::instance().heldFromBefore(*key) ||
                              key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                              key->key() == Qt::Key_Escape;
        if (key->isAutoRepeat() && type != QEvent::KeyRelease && heldBack) {
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::ApplicationDeactivate && receiver == this)
        VynKeyRepeats::instance().forget();
    else if (event->type() == QEvent::WindowActivate && receiver->isWidgetType())
        VynKeyRepeats::instance().recheck();
    if (event->type() == QEvent::Close && window() && !m_quitConfirmed &&
        (receiver == this || receiver == window())) {
        auto* w = qobject_cast<SwitcherWindow*>(window());
        if (w && w->confirmDisconnection(true)) {
            m_quitConfirmed = true;
        } else {
            event->ignore();
            return true;
        }
    }
    return QApplication::notify(receiver, event);
}

void mac_SetMenuBarAlwaysVisible() {}

bool mac_IsCapsLockOn() { return false; }

QString mac_getComputerName() { return QSysInfo::machineHostName(); }
