#include "SwitcherApplication.h"

#include "ExternalApp.h"
#include "SwitcherWindow.h"
#include "VynNativeKeys.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QMainWindow>
#include <QSysInfo>

#include <cstdlib>

const QString SwitcherApplication::kAppUuid = QStringLiteral("6F3C2A9E41B74D0C8E5A1B2D7C9F0E34");

SwitcherApplication::SwitcherApplication(int& argc, char** argv) : SingleApplication(argc, argv, kAppUuid)
{
    std::srand(uint(QDateTime::currentMSecsSinceEpoch()));
    setAttribute(Qt::AA_UseHighDpiPixmaps);
    connect(this, &QGuiApplication::applicationStateChanged, this, &SwitcherApplication::onApplicationStateChanged);
    connect(this, &SingleApplication::secondInstanceDetected, this, &SwitcherApplication::jumpedToForeground);
    m_nativeEvents = new VynNativeEventSource(this);
    connect(m_nativeEvents, &VynNativeEventSource::macEvent, this, &SwitcherApplication::macEvent, Qt::DirectConnection);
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
