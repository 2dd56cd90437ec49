// The application object of the suite's programs: one instance per user (a second start hands
// over to the first and ends), termination signals through a self-pipe, and the nap guard.
#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QMainWindow;
class QSharedMemory;
class QSocketNotifier;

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

    // The first signal (SIGINT, SIGTERM, or SIGHUP once caught) that ended the event loop; 0 when
    // none has arrived.
    static int terminationSignal();
    // SIGHUP (the terminal closed, the session ending) ends the event loop as SIGTERM does,
    // unless the program was started with it ignored (nohup).
    void catchHangUp();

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

// Keeps the system from napping the process while it lives; nothing to do on this platform.
class DisableAppNapInScope {
public:
    DisableAppNapInScope() = default;
    ~DisableAppNapInScope() = default;
    DisableAppNapInScope(const DisableAppNapInScope&) = delete;
    DisableAppNapInScope& operator=(const DisableAppNapInScope&) = delete;
};

