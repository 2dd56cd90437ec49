// The control program's application object: one instance per user, a close guard, and the
// native events for the keyboard tracker.
#pragma once

#include "SingleApplication.h"

#include <QString>

class QMainWindow;
class VynNativeEventSource;

// macEvent carries the platform events the key tracker reads (modifier flags, activation).
class SwitcherApplication : public SingleApplication {
    Q_OBJECT
public:
    static const QString kAppUuid;

    SwitcherApplication(int& argc, char** argv);
    ~SwitcherApplication() override;

    void setWindow(QMainWindow* window);
    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void macEvent(void* message);
    void jumpedToForeground();

public slots:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    bool m_quitConfirmed = false;
    VynNativeEventSource* m_nativeEvents = nullptr;
};

void mac_SetMenuBarAlwaysVisible();
bool mac_IsCapsLockOn();
QString mac_getComputerName();
