// The network update task: resolves the device's address through its potential device, connects
// an UpdateProtocolController (TCP 9994), takes the image for the device out of the model's
// firmware package, uploads and commits it, then waits for the device to restart and come back
// with the package's build, showing time-based progress: 0-50 for the transfer, 50-100 for the
// wait. Every run ends with exactly one firmwareUpdated (0 success, 1 failure); after a failure
// the task ignores everything until the next updateFirmware. GUI thread only.
#pragma once

#include "DeviceFirmwareUpdater.h"
#include "TimedProgressUpdater.h"
#include "UpdateProtocolConnection.h"

#include <QHostAddress>
#include <QTimer>

#include <list>
#include <memory>
#include <string>
#include <vector>

class BonjourPotentialDevice;

class EthernetUpgradeTask : public DeviceFirmwareUpdater, public IUpdateProtocolControllerDelegate {
    Q_OBJECT
public:
    enum State { Idle = 0, Resolving = 1, Connecting = 2, Uploading = 3, Committed = 4, Updated = 5, Failed = 6 };
    static constexpr int kConnectTimeoutMs = 5000;

    explicit EthernetUpgradeTask(const std::shared_ptr<BonjourPotentialDevice>& device);
    ~EthernetUpgradeTask() override;

    bool isFirmwareUpdated() override { return m_state == Updated; }
    void updateFirmware() override;

    void reportUpdateProgress(float percent);
    void reportUpdateComplete(bool ok);
    void deviceIpAddressResolved(const QHostAddress& address);
    int state() const { return m_state; }
    UpdateProtocolController& controller() { return m_controller; }
    // Test seams: the update protocol's port and a shorter connect deadline.
    void setPortForTesting(uint16_t port) { m_controller.connection().setPort(port); }
    void setConnectTimeoutMsForTesting(int ms) { m_connectTimeoutMs = ms; }

    void networkDeviceArrived(UpdateProtocolDeviceInfo& info) override;
    void uploadSendStatus(unsigned percent) override;
    void uploadOk() override;
    void uploadFailed(UploadErrorCodeId code) override;
    void commitOk() override;
    void commitFailed(UploadErrorCodeId code) override;

private:
    void onResolved(const std::list<std::pair<std::string, unsigned short>>& addresses);
    void fail(const char* why);
    void connectDevice(const QHostAddress& address);
    bool runsPackageBuild(const UpdateProtocolDeviceInfo& info) const;

    UpdateProtocolController m_controller;
    std::shared_ptr<BonjourPotentialDevice> m_device;
    TimedProgressUpdater m_updater;
    QTimer m_connectTimer;
    QTimer m_waitDeadline;
    int m_state = Idle;
    std::vector<unsigned char> m_image;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    bool m_linkOpened = false;
};
