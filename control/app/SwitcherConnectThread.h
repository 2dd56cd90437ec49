// Connects to the remembered switcher on a worker thread: at a fixed address, or at each address
// service discovery resolved for the switcher's unique id. Holds the connected switcher for the
// window, tells the window which dialog to show, and starts over when the switcher drops.
//
// The object lives on the main thread; only run() executes on the worker. Every public operation
// and slot is for the main thread.
#pragma once

#include "APISwitcher.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class BonjourSwitchersModel;
class IVynSwitcherDiscovery;

// Timings of the connect loop in milliseconds.
struct SwitcherConnectTimings {
    int passDeadlineMs = 6000;    // without success for this long, ask for a new resolution
    int retryPauseMs = 250;       // before the next attempt after most failures
    int firmwarePauseMs = 1000;   // after an incompatible or too-old switcher
    int addressPollMs = 250;      // while no resolved address is left to try
    int reresolveWaitMs = 2500;   // waiting for a new resolution: one attempt's length
    int disconnectWaitMs = 4000;  // how long a lost connection waits for a running pass
};

class SwitcherConnectThread : public QThread {
    Q_OBJECT
public:
    enum IpAddressStatus { kNotTried = 0, kTried = 1 };
    // The address a waiting attempt stands for; never handed to the library.
    static const QString kDummyConnectionIpAddress;

    explicit SwitcherConnectThread(std::shared_ptr<BonjourSwitchersModel> model,
                                   const SwitcherConnectTimings& timings = SwitcherConnectTimings());
    ~SwitcherConnectThread() override;

    // Creates the discovery object through the run-time binding; false when the library is not bound.
    bool initSwitcherAPI();
    // Takes over one reference to a discovery object made elsewhere (replaces a previous one).
    // Only while the thread is not running.
    void setDiscovery(IVynSwitcherDiscovery* discovery);
    bool hasDiscovery() const;

    // New target (an empty address means USB; an empty unique id means connect by address). A
    // running pass keeps running and uses the new target from its next attempt on.
    void startConnect(const QString& address, const QString& uniqueId);
    // The connected switcher with one added reference (the caller releases it), or null.
    IVynSwitcher* getSwitcher();
    void releaseSwitcher();
    bool hasMoreIpAddressesToTry() const;

    // Flags the window arms and clears around its dialogs.
    void setCancel(bool cancel);
    void setConnectionDialogFlag(bool enabled) { m_connectionDialog = enabled; }
    void setOldFirmwareFlag(bool enabled) { m_oldFirmware = enabled; }
    bool connectionDialogFlag() const { return m_connectionDialog; }
    bool oldFirmwareFlag() const { return m_oldFirmware; }
    bool deprecatedFlag() const { return m_deprecated; }

signals:
    void connected();
    void disconnected();
    void displayConnectionDialog();
    void displayOldFirmware();
    void displayDeprecatedSwitcher(QString maxRevision);
    void cannotConnectViaBonjourName(const QString& uniqueId);

public slots:
    void onIpAddressResolvedForActiveDevice(const QString& ip);
    void onIpAddressNotAvailableForActiveDevice();
    void onDisconnect();

protected:
    void run() override;

private slots:
    void onFinished();

private:
    void releaseSwitcherLocked();
    bool hasUntriedAddressLocked() const;
    // Sleeps up to ms; true when the cancel flag ended the sleep.
    bool sleepUnlessCancelled(int ms);
    void finishDisconnect();

    IVynSwitcherDiscovery* m_discovery = nullptr;
    APISwitcher m_switcher;
    std::atomic<bool> m_connectionDialog{true};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_oldFirmware{true};
    std::atomic<bool> m_deprecated{true};
    std::atomic<bool> m_failing{false}; // an attempt failed since the last connection
    QString m_address;
    QString m_uniqueId;
    mutable QMutex m_mutex;
    std::shared_ptr<BonjourSwitchersModel> m_model;
    std::map<QString, IpAddressStatus> m_ipAddresses;

    SwitcherConnectTimings m_timings;
    // startConnect calls counted, and the last one a pass has taken its target from (both under
    // m_mutex): a call that lands as a pass ends is started once the pass has finished.
    unsigned m_targetGeneration = 0;
    unsigned m_generationUsed = 0;
    bool m_disconnectPending = false; // main thread only
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
};
