#pragma once

// The connected device of a switcher or panel on USB: every setting is read and written with
// calls on the device's RPC services (SystemProperties, USBDeviceAccess, PanelSettings), and
// changes made on the unit are found by polling. UsbPollingImpl drives the polling and decides
// the connection state: while the unit is not ready it asks again every 200 ms; once ready it
// runs one poll function per 15 ms step and rests 1000 ms after each pass; Connected after the
// first completed function, Interrupted when a connected unit stops being ready. Every request
// blocks the GUI thread for at most its time-out; failed reads fall back to 0, false or empty,
// failed writes are reported with changeNotTaken.
#include "IxorKavoConnectedDevice.h"
#include "IxorSwitcherRpc.h"
#include "SystemPropertiesClient.h"
#include "UsbPotentialDevice.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum PollFunctionState : int { PollAgain = 0, PollDone = 1 };

struct UsbPollIntervals {
    int notReadyMs = 200;
    int stepMs = 15;
    int passMs = 1000;
};

class UsbPollingImpl {
public:
    using Intervals = UsbPollIntervals;
    using PollFunction = std::function<PollFunctionState(int)>;

    // Starts its timer at 0 ms unless `start` is false (then pollNextSegment drives it), and
    // reports Connecting.
    UsbPollingImpl(std::shared_ptr<UsbPotentialDevice> const& device, std::function<bool()> isReady,
                   std::function<void(ConnectionState)> stateCallback, Intervals intervals = Intervals(),
                   bool start = true);
    virtual ~UsbPollingImpl();
    UsbPollingImpl(const UsbPollingImpl&) = delete;
    UsbPollingImpl& operator=(const UsbPollingImpl&) = delete;

    void addPollingFunction(PollFunction fn) { m_functions.push_back(std::move(fn)); }
    void onPollTimeout();
    // One step; the delay until the next in milliseconds.
    int pollNextSegment();

    int pollState() const { return m_pollState; }
    size_t currentIndex() const { return m_index; }

private:
    std::shared_ptr<UsbPotentialDevice> m_device;
    std::function<bool()> m_isReady;
    std::function<void(ConnectionState)> m_stateCallback;
    std::vector<PollFunction> m_functions;
    QTimer m_timer;
    int m_pollState = 1;
    size_t m_index = 0;
    int m_callCount = 0;
    Intervals m_intervals;
};

class IxorKavoUsbRpcConnectedDevice : public IxorKavoConnectedDevice {
    Q_OBJECT
public:
    static constexpr unsigned int kOpenWaitMs = 500;

    IxorKavoUsbRpcConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<UsbPotentialDevice> const& device);
    // Test seam: talks to `rpc` in place of the potential device's RPC channel.
    IxorKavoUsbRpcConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<UsbPotentialDevice> const& device,
                                  std::shared_ptr<VeskoOSRPC::RpcDevice> rpc);
    ~IxorKavoUsbRpcConnectedDevice() override;

    bool isUSBConnected() const override { return true; }
    QString getConnectionInfo() const override { return QStringLiteral("USB RPC"); }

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
    uint32_t getCurrentLanguageIndex() const override;
    void setCurrentLanguageIndex(uint32_t index) override;
    std::vector<std::string> getSupportedLanguages() const override;
    bool getIsRecording() const override;
    bool getIsStreaming() const override;
    bool getDhcpEnabled() const override;
    void setDhcpEnabled(bool dhcp) override;
    NetworkAddressTriple getCurrentIpAddress() const override;
    NetworkAddressTriple getStaticIpAddress() const override;
    void setStaticIpAddress(NetworkAddressTriple const& address) override;
    uint32_t getPrimaryDns() const override;
    uint32_t getSecondaryDns() const override;
    std::optional<int> getNetworkInterfacePriority() const override;
    void setNetworkInterfacePriority(int index) override;

    // Test seam: the poller's intervals for devices made afterwards.
    static void setPollIntervalsForTesting(UsbPollingImpl::Intervals intervals);
    UsbPollingImpl& poller() { return *m_poller; }

private:
    std::shared_ptr<VeskoOSRPC::RpcDevice> rpc() const;
    // Binds the client to the RPC device; false when there is none or it cannot be opened.
    template <typename Client>
    bool bind(Client& client) const;
    // Binds and runs one write; a failure, a false answer or no channel is reported as
    // changeNotTaken(setting).
    template <typename Client, typename Write>
    void write(Client& client, const QString& setting, Write&& body);
    void addPollFunctions();

    std::shared_ptr<UsbRpcPotentialDevice> m_rpcDevice;
    std::shared_ptr<VeskoOSRPC::RpcDevice> m_rpcOverride;
    std::unique_ptr<UsbPollingImpl> m_poller;
    mutable VeskoOS::SystemProperties::RPC::SystemProperties m_systemProperties;
    mutable IxorSwitcher::RPC::USBDeviceAccess m_deviceAccess;
    mutable IxorSwitcher::RPC::PanelSettings m_panelSettings;

    std::optional<QString> m_lastName;
    std::optional<uint32_t> m_lastSwitchingMode;
    std::optional<bool> m_lastDropDve;
    std::optional<bool> m_lastDropChroma;
    std::optional<uint32_t> m_lastBacklight;
    std::optional<uint32_t> m_lastLanguage;
    std::optional<bool> m_lastRecording;
    std::optional<bool> m_lastStreaming;
    std::optional<bool> m_lastDhcp;
    std::optional<NetworkAddressTriple> m_lastCurrentAddress;
    std::optional<NetworkAddressTriple> m_lastStaticAddress;
    std::optional<uint32_t> m_lastPrimaryDns;
    std::optional<uint32_t> m_lastSecondaryDns;
    std::optional<int> m_lastPriority;
};
