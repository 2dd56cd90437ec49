// The block-protocol update task: a small block connection of its own (BpfuConnectedDevice)
// announces the image size in a FIRMWARE UPDATE block, the image goes to the upload port the
// device names (pieces of at most 64 KiB as the socket drains), then the task follows the
// device's status, waits for it to restart and come back with the package's build (its VERSION
// "Software Version"), with timed progress meanwhile: 0-50 upload, 50-100 waiting. Every run ends
// with exactly one firmwareUpdated; after a failure later events are ignored. GUI thread only.
#pragma once

#include "BlockHandlers.h"
#include "BonjourConnectionManager.h"
#include "DeviceFirmwareUpdater.h"
#include "DeviceInfoHandlers.h"
#include "DeviceModel.h"
#include "FirmwareUpdateBlock.h"
#include "TimedProgressUpdater.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

class BlockProtocolClient;

class BpfuConnectedDevice : public QObject, public std::enable_shared_from_this<BpfuConnectedDevice> {
    Q_OBJECT
public:
    explicit BpfuConnectedDevice(const std::shared_ptr<BonjourPotentialDevice>& device);
    ~BpfuConnectedDevice() override;

    void start();
    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions();
    void onResponsePort(unsigned short port);
    void onResponseStatus(Protocols::FirmwareUpdate::Status status);
    void updateConnectionState(ConnectionState state);
    ConnectionState connectionState() const { return m_state; }
    FirmwareUpdateClientBlockHandler& firmwareHandler() { return *m_handler; }
    VersionBlockHandler& versionHandler() { return m_version; }

signals:
    void updateReady(QHostAddress address, uint16_t port);
    void updateStatusChanged(Protocols::FirmwareUpdate::Status status);
    void connectionStateChanged(ConnectionState state);
    void softwareVersionReported(QString version);

private slots:
    void onBonjourDeviceResolved(AddressAndPortPairs addresses);
    void connectedDeviceReady();
    void onClientStopped();

private:
    std::shared_ptr<BonjourPotentialDevice> m_device;
    std::shared_ptr<BpfuConnectedDevice> m_self;
    std::shared_ptr<BlockProtocolClient> m_client;
    std::unique_ptr<FirmwareUpdateClientBlockHandler> m_handler;
    VersionBlockHandler m_version;
    unsigned long m_versionNotification = 0;
    ConnectionState m_state = ConnectionState::Connecting;
    Protocols::FirmwareUpdate::Status m_status = Protocols::FirmwareUpdate::Status::UpdateInProgress;
    unsigned short m_port = 0;
    QHostAddress m_address;
    QTcpSocket* m_socket = nullptr;
};

class BpfuUpdateTask : public DeviceFirmwareUpdater {
    Q_OBJECT
public:
    enum FirmwareUpdateState {
        WaitingForConnection = 0,
        Requested = 1,
        UploadConnecting = 2,
        Uploading = 3,
        Installing = 4,
        Reconnecting = 5,
        Updated = 6,
        Failed = 7,
        NotStarted = 8,
    };
    static constexpr int kConnectDeadlineMs = 10000;
    static constexpr int kReconnectMs = 5000;
    static constexpr size_t kPieceSize = 65536;

    // Throws std::runtime_error when the package has no usable image for the device.
    BpfuUpdateTask(const std::shared_ptr<BonjourConnectionManager>& manager,
                   const std::shared_ptr<BonjourPotentialDevice>& device);
    ~BpfuUpdateTask() override;

    void updateFirmware() override;
    bool isFirmwareUpdated() override { return m_state == Updated; }
    void updateFirmwareUpdateState(FirmwareUpdateState state);
    FirmwareUpdateState state() const { return m_state; }
    // Test seam: shorter connect deadline and reconnect interval.
    void setIntervalsForTesting(int connectDeadlineMs, int reconnectMs)
    {
        m_connectDeadlineMs = connectDeadlineMs;
        m_reconnectMs = reconnectMs;
    }

private slots:
    void onConnectionStateChange(ConnectionState state);
    void onResponseStatus(Protocols::FirmwareUpdate::Status status);
    void onUpdateReady(QHostAddress address, unsigned short port);
    void onUpdateSocketConnected();
    void onUpdateSocketBytesAcked(qint64 bytes);

private:
    void createDeviceConnection();
    void reportUpdateProgress(float percent);
    void onSoftwareVersion(const QString& version);
    void fail(const char* why);
    void succeed();

    std::shared_ptr<BonjourConnectionManager> m_manager;
    QString m_serial;
    QString m_build;
    TimedProgressUpdater m_updater;
    std::vector<uint8_t> m_image;
    std::shared_ptr<BpfuConnectedDevice> m_connection;
    QTcpSocket m_upload;
    uint64_t m_written = 0;
    uint64_t m_acked = 0;
    QTimer m_reconnectTimer;
    QTimer m_connectDeadline;
    QTimer m_waitDeadline;
    FirmwareUpdateState m_state = NotStarted;
    int64_t m_totalWaitSeconds = 0;
    int m_connectDeadlineMs = kConnectDeadlineMs;
    int m_reconnectMs = kReconnectMs;
};
