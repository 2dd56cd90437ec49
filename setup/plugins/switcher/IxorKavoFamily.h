#pragma once

// The switcher plug-in's family: the framework's family with the control-program button per
// model (mask bit 1 USB, 2 network), the choice between the card and a firmware update when a
// device is opened (asking first when a model that records or streams is busy), and the
// hand-over: connect to the device, offer a pending update, write its address (or "0.0.0.0"
// for USB) into the shared slot and start the control program. The family holds at most one
// launch dialog with its connection and one update dialog with its connection; the clean-ups
// are posted so that no connection is closed inside its own signal. GUI thread only.
#include "IxorKavoDialogs.h"
#include "KavoFamily.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <set>

class IxorKavoConnectedDevice;

class IxorKavoFamily : public KavoFamily {
    Q_OBJECT
public:
    IxorKavoFamily(QString name, QSet<QString> const& serviceTypes, QMainWindow* mainWindow);
    ~IxorKavoFamily() override;

    using KavoFamily::showDevice;
    void showDevice(VisibleDevice* device, bool checkForUpdate) override;
    bool showDeviceWithUpdateConnectionCondition(std::shared_ptr<KavoVisibleDevice> const& visible, bool checkForUpdate);
    void checkConnectionAndUpdate(std::shared_ptr<KavoVisibleDevice> const& visible, bool fromOpen,
                                  std::function<void()> update);
    void showControlAppAction(std::set<ConnectionType> const& allowed, std::shared_ptr<KavoVisibleDevice> const& visible);

    // A connection for the control program that reports nothing within this time ends in the
    // network-failure state, so the busy dialog never stays without a way out.
    static constexpr int kLaunchConnectTimeoutMs = 15000;
    void setLaunchConnectTimeoutForTesting(int ms) { m_launchTimeoutMs = ms; }

    LaunchControlAppDialog* launchDialog() const { return m_launchDialog; }
    ConfirmRecordAndStreamFirmwareUpdateDialog* updateDialog() const { return m_updateDialog; }
    std::shared_ptr<IxorKavoConnectedDevice> controlAppConnection() const { return m_controlAppConnection; }
    std::shared_ptr<IxorKavoConnectedDevice> updateCheckConnection() const { return m_updateCheckConnection; }

public slots:
    void onDeviceArrived(VisibleDevice* device);
    void launchControlApp();
    void controlAppDialogClose();
    void updateDialogClose();

private:
    std::shared_ptr<IxorKavoConnectedDevice> m_controlAppConnection;
    std::shared_ptr<IxorKavoConnectedDevice> m_updateCheckConnection;
    QPointer<LaunchControlAppDialog> m_launchDialog;
    QPointer<ConfirmRecordAndStreamFirmwareUpdateDialog> m_updateDialog;
    int m_launchTimeoutMs = kLaunchConnectTimeoutMs;
};
