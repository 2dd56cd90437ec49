#pragma once

// The switcher plug-in's connected device: the one interface between its Setup tab and a
// switcher or panel on either connection (label, panel switching mode and key drops, button
// backlight, language, record and stream state, network settings, interface priority), and its
// network form, which speaks the text block protocol over its own TCP socket to port 9977 with
// the plug-in's four blocks and "NETWORK INTERFACE" 0 and 1. Setters send one block with one
// key; getters read what the handlers last decoded. GUI thread only; owned by std::shared_ptr.
#include "BonjourConnectionManager.h"
#include "BlockProtocolClient.h"
#include "DeviceInfoHandlers.h"
#include "ConnectedDevice.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorSwitcherBlockHandlers.h"
#include "NetworkHandlers.h"
#include "SentValue.h"

#include <QHostAddress>
#include <QIODevice>
#include <QMetaType>

#include <cstdint>
#include <functional>
#include <memory>
#include <array>
#include <optional>

class IxorKavoConnectedDevice : public ConnectedDevice {
    Q_OBJECT
public:
    // Host-order IPv4 values (QHostAddress::toIPv4Address).
    struct NetworkAddressTriple {
        uint32_t address = 0;
        uint32_t netmask = 0;
        uint32_t gateway = 0;
        bool operator==(const NetworkAddressTriple& o) const
        {
            return address == o.address && netmask == o.netmask && gateway == o.gateway;
        }
        bool operator!=(const NetworkAddressTriple& o) const { return !(*this == o); }
    };
    // As the device stores it: 0 and 1 are cut-bus variants, 2 program/preview.
    using DeviceSwitchingMode = uint32_t;
    using SwitchingMode = IxorKavoDeviceHelper::SwitchingMode;

    IxorKavoConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device);
    ~IxorKavoConnectedDevice() override;

    // The Setup and Documentation tabs on a settings page of the card.
    void buildProductPages(KavoProductCard* card) override;
    QString getCurrentBuildIdentifierString() const override;
    QString getAvailableBuildIdentifierString() const override;

    virtual bool isUSBConnected() const { return false; }
    virtual QString getDeviceName() const = 0;
    virtual void setDeviceName(QString const& name) = 0;
    virtual uint32_t getSwitchingMode() const = 0;
    virtual void setSwitchingMode(uint32_t mode) = 0;
    virtual bool getDropDve() const = 0;
    virtual void setDropDve(bool drop) = 0;
    virtual bool getDropChroma() const = 0;
    virtual void setDropChroma(bool drop) = 0;
    virtual uint32_t getButtonLedBacklightLevel() const = 0;
    virtual void setButtonLedBacklightLevel(uint32_t level) = 0;
    // Whether the device holds the level this client last asked for (an ask unsettled counts): a
    // put-back is sent only then, never over another client's level. A connection that does not
    // follow other clients' changes cannot tell, and answers true.
    virtual bool holdsOwnButtonLedBacklightLevel() const { return true; }
    virtual uint32_t getCurrentLanguageIndex() const = 0;
    virtual void setCurrentLanguageIndex(uint32_t index) = 0;
    virtual std::vector<std::string> getSupportedLanguages() const = 0;
    virtual bool getIsRecording() const = 0;
    virtual bool getIsStreaming() const = 0;
    virtual bool getDhcpEnabled() const = 0;
    virtual void setDhcpEnabled(bool dhcp) = 0;
    virtual NetworkAddressTriple getCurrentIpAddress() const = 0;
    virtual NetworkAddressTriple getStaticIpAddress() const = 0;
    virtual void setStaticIpAddress(NetworkAddressTriple const& address) = 0;
    virtual uint32_t getPrimaryDns() const = 0;
    virtual uint32_t getSecondaryDns() const = 0;
    virtual std::optional<int> getNetworkInterfacePriority() const = 0;
    virtual void setNetworkInterfacePriority(int index) = 0;

    uint16_t productId() const { return m_productId; }

    // Program Preview (any non-zero) writes 2; Cut Bus keeps the device's variant 1, else 0.
    static DeviceSwitchingMode getDeviceMode(uint32_t wanted, DeviceSwitchingMode current);
    static uint32_t convertDeviceModeToSwitchingMode(DeviceSwitchingMode mode);

signals:
    void deviceNameChanged(QString name);
    void switchingModeChanged(uint32_t mode);
    void dropDveChanged(bool dropDve);
    void dropChromaChanged(bool dropChroma);
    void buttonLedBacklightLevelChanged(uint32_t level);
    void languageChanged(uint32_t currentLanguageIndex);
    void recordAndStreamChanged(bool isRecording, bool isStreaming);
    void networkSettingsChanged(bool dhcp, IxorKavoConnectedDevice::NetworkAddressTriple currentAddress,
                                IxorKavoConnectedDevice::NetworkAddressTriple staticAddress);
    void networkDnsChanged(uint32_t primaryDns, uint32_t secondaryDns);
    void networkInterfacePriorityChanged(int interfaceId);
    // A change written straight to the device (not as a block) that the device did not take;
    // `setting` names it as its row does.
    void changeNotTaken(QString setting);

public slots:
    void onDeviceNameChanged(QString name);

protected:
    uint16_t m_productId = 0;
};

Q_DECLARE_METATYPE(IxorKavoConnectedDevice::NetworkAddressTriple)

class IxorKavoBonjourConnectedDevice : public IxorKavoConnectedDevice {
    Q_OBJECT
public:
    static constexpr uint16_t kBlockProtocolPort = 9977;
    static constexpr int kResolveRetries = 10;
    static constexpr int kResolveRetryMs = 1000;

    // std::runtime_error "Not a Bonjour device" for an empty potential device.
    IxorKavoBonjourConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<BonjourPotentialDevice> const& device);
    ~IxorKavoBonjourConnectedDevice() override;

    // Closes once every queued block has been sent.
    void close() override;
    bool reconnect() override;
    QString getConnectionInfo() const override;
    QString getReportedUniqueId() const override;
    bool lastEndWasTimeout() const override { return m_client->endedOnTimeout(); }

    QString getDeviceName() const override;
    void setDeviceName(QString const& name) override;
    uint32_t getSwitchingMode() const override;
    void setSwitchingMode(uint32_t mode) override;
    bool getDropDve() const override;
    void setDropDve(bool drop) override;
    bool getDropChroma() const override;
    void setDropChroma(bool drop) override;
    uint32_t getButtonLedBacklightLevel() const override;
    void setButtonLedBacklightLevel(uint32_t level) override;
    bool holdsOwnButtonLedBacklightLevel() const override
    {
        return m_brightnessSent.holdsOwn(getButtonLedBacklightLevel());
    }
    uint32_t getCurrentLanguageIndex() const override;
    void setCurrentLanguageIndex(uint32_t index) override;
    std::vector<std::string> getSupportedLanguages() const override;
    bool getIsRecording() const override;
    bool getIsStreaming() const override;
    bool getDhcpEnabled() const override { return false; }
    void setDhcpEnabled(bool) override {}
    NetworkAddressTriple getCurrentIpAddress() const override;
    NetworkAddressTriple getStaticIpAddress() const override { return {}; }
    void setStaticIpAddress(NetworkAddressTriple const&) override {}
    uint32_t getPrimaryDns() const override { return 0; }
    uint32_t getSecondaryDns() const override { return 0; }
    std::optional<int> getNetworkInterfacePriority() const override;
    void setNetworkInterfacePriority(int index) override;

    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions();
    std::shared_ptr<BlockProtocolClient> getBlockProtocolClient() const { return m_client; }
    QHostAddress getDeviceAddress() const { return m_address; }
    // Test seam: the wait between resolutions for devices made afterwards.
    static void setResolveRetryMsForTesting(int ms);

    // The interface priorities before and as wanted by a change whose answers did not all come.
    struct PriorityChange {
        std::array<unsigned, 2> before{};
        std::array<unsigned, 2> wanted{};
    };
    // What the last connection did about a change a lost connection had left half made (empty
    // when nothing), taken once: for a page built afterwards.
    QString takeNotice();

signals:
    // The same text, for a page already on show.
    void settingsNotice(const QString& text);

private:
    void onBlockSent(BlockProtocolClient::SendStatus status);
    void onClientStarted();
    void onClientReceivedPreamble();
    void onClientStopped();
    void onBonjourDeviceResolved(AddressAndPortPairs addresses);
    void onIODeviceConnected();
    void onIODeviceFailed();
    void sendOneKey(BlockProtocol::Block&& block);
    // `done` hears the worst answer of the unit (Timeout, Nak, Ack) once all have come.
    void sendPriorities(const PriorityChange& change, bool wanted, const std::vector<int>& interfaces,
                        std::function<void(BlockProtocolClient::SendStatus)> done);
    void settleLostPriorityChange(const PriorityChange& change, bool complete);
    void tellNotice(const QString& text);

    std::unique_ptr<QIODevice> m_socket;
    std::shared_ptr<BlockProtocolClient> m_client;
    QHostAddress m_address;
    int m_resolveBudget = kResolveRetries;
    bool m_connectStarted = false;
    IxorMiniPanelSettingsBlockHandler m_panel;
    IxorSwitcherDeviceBlockHandler m_device;
    LanguageBlockHandler m_language;
    RecordAndStreamBlockHandler m_recordAndStream;
    NetworkInterfaceBlockHandler m_interfaces;
    VersionBlockHandler m_version;
    unsigned long m_versionNotification = 0;
    QString m_deviceName;
    bool m_closing = false;
    bool m_disconnectReported = false;
    int m_retryMs;
    std::optional<PriorityChange> m_lostPriority; // this object's own, for its next connection
    QString m_notice;
    // The brightness the slider last asked for, until the device settles it.
    SentValue<uint32_t> m_brightnessSent;
    // Reset first on destruction: answers the client reports while it goes find nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
