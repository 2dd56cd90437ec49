// The control program's application object: one instance per user, a close guard, and the
// native events for the keyboard tracker.
#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QMainWindow;
class QSharedMemory;
class QSocketNotifier;
class VynNativeEventSource;

// A Qt application that refuses to run twice for one user.
class SingleApplication : public QApplication {
    Q_OBJECT
public:
    SingleApplication(int& argc, char** argv, QString key);
    ~SingleApplication() override;

    // True when another instance of the same user was found and told: the caller ends with 0.
    bool isSecondInstance() const { return m_secondInstance; }

    void setWindow(QMainWindow* window);
    QMainWindow* window() const { return m_window; }
    bool startServer();
    bool connectToExistingInstanceServer();
    void crashHandler();
    void jumpToForeground();
    const QString& key() const { return m_key; }

    // The user id that names the segment and the server (tests pretend to be another user).
    static void setUserIdOverride(long uid);
    static QString keyForUser(const QString& key);

    // The signal (SIGINT or SIGTERM) that ended the event loop; 0 when none has arrived.
    static int terminationSignal();

signals:
    void secondInstanceDetected();

public slots:
    void slotConnectionEstablished();

private:
    void onSignalPipe();

    QMainWindow* m_window = nullptr;
    QSharedMemory* m_sharedMemory = nullptr;
    QString m_key;
    QLocalServer* m_server = nullptr;
    QLocalSocket* m_socket = nullptr;
    QSocketNotifier* m_signalNotifier = nullptr;
    bool m_secondInstance = false;
};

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

// Keeps the system from napping the process while it lives; nothing to do on this platform.
class DisableAppNapInScope {
public:
    DisableAppNapInScope() = default;
    ~DisableAppNapInScope() = default;
    DisableAppNapInScope(const DisableAppNapInScope&) = delete;
    DisableAppNapInScope& operator=(const DisableAppNapInScope&) = delete;
};

void mac_SetMenuBarAlwaysVisible();
bool mac_IsCapsLockOn();
QString mac_getComputerName();
