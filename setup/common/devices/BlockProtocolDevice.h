// The connected device of units configured with the text block protocol: opens the byte stream
// to the unit (TCP to the resolved address, or the USB tunnel to port 9977), runs a BlockProtocolClient over it with the blocks
// the derived class describes, follows the client's life in the connection state and answers
// the firmware questions from the VERSION block.
#pragma once

#include "BlockProtocolClient.h"
#include "BonjourConnectionManager.h"
#include "ConnectedDevice.h"
#include "DeviceInfoHandlers.h"

#include <QHostAddress>
#include <QIODevice>

#include <cstdint>
#include <memory>
#include <vector>

class UsbPotentialDevice;

class BlockProtocolDevice : public ConnectedDevice {
    Q_OBJECT
public:
    static constexpr uint16_t kDevicePort = 9977;
    static constexpr int kResolveAttempts = 15;
    static constexpr int kResolveRetryMs = 1000;

    // Throws std::runtime_error "PotentialDevice has no ModelInfo" or "Device not supported".
    BlockProtocolDevice(KavoVisibleDevice* visibleDevice, std::shared_ptr<PotentialDevice> const& potentialDevice);
    ~BlockProtocolDevice() override;

    void close() override;
    // Over the network only, to the address the last connection used.
    bool reconnect() override;
    std::shared_ptr<BlockProtocolClient> getBlockProtocolClient() const { return m_client; }
    QHostAddress getResolvedAddress() const { return m_resolvedAddress; }
    uint16_t getResolvedPort() const { return m_port; }
    // "Block Protocol, <address or USB>:<port in use>".
    QString getConnectionInfo() const override;
    bool lastEndWasTimeout() const override { return m_client && m_client->endedOnTimeout(); }
    // Why the USB tunnel could not be made (the state went to Idle); empty otherwise.
    QString connectFailure() const { return m_connectFailure; }

    QString getCurrentBuildIdentifierString() const override;
    QString getCurrentReleaseVersionString() const override;
    // The VERSION hardware text read as hexadecimal, 0x100 when unreadable.
    uint16_t getCurrentHardwareRevision() const;
    bool isCompatibleHardware() const override;
    bool getFirmwareUpdateAvailable() const override;

    virtual std::vector<BlockProtocol::BlockDescription> getBlockDescriptions() = 0;

    // Test seam: a shorter wait between resolutions. Takes effect for the next retry.
    static void setResolveRetryMsForTesting(int ms);

protected:
    VersionBlockHandler& versionBlockHandler() { return m_version; }
    void connectToPotentialDevice(PotentialDevice* device);
    void handleBonjourDevice(BonjourPotentialDevice* device);
    void handleUSBDevice(UsbPotentialDevice* device);

private slots:
    void onIODeviceConnected();
    void onIODeviceFailed();
    void onBonjourDeviceResolved(AddressAndPortPairs addresses);
    void onBonjourDeviceFailedToResolve();
    void onClientStarted();
    void onClientReceivedPreamble();
    void onClientStopped();

private:
    // Asks again after a pause while attempts are left (true); gives up as Interrupted otherwise.
    bool retryResolution(BonjourPotentialDevice* device);

    VersionBlockHandler m_version;
    std::unique_ptr<QIODevice> m_pending;
    std::shared_ptr<BlockProtocolClient> m_client;
    std::shared_ptr<ConnectionManager> m_manager;
    QHostAddress m_resolvedAddress;
    QString m_connectFailure;
    uint16_t m_port = kDevicePort;
    int m_resolveAttempts = kResolveAttempts;
    bool m_connectStarted = false;
    bool m_addressTaken = false;
    QString m_availableBuild;
    uint16_t m_maxHardwareRevision = 0;
};
