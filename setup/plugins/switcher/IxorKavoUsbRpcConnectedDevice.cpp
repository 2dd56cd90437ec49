// The switcher's connected device over USB RPC and its poller.
#include "IxorKavoUsbRpcConnectedDevice.h"

#include <algorithm>
#include <functional>
#include <mutex>

// ---- UsbPollingImpl ----------------------------------------------------------------------------

UsbPollingImpl::UsbPollingImpl(std::shared_ptr<UsbPotentialDevice> const& device, std::function<bool()> isReady,
                               std::function<void(ConnectionState)> stateCallback, Intervals intervals, bool start)
    : m_device(device), m_isReady(std::move(isReady)), m_stateCallback(std::move(stateCallback)), m_intervals(intervals)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { onPollTimeout(); }, Qt::DirectConnection);
    if (start)
        m_timer.start(0);
    if (m_stateCallback)
        m_stateCallback(ConnectionState::Connecting);
}

UsbPollingImpl::~UsbPollingImpl()
{
    m_timer.stop();
    QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
}

void UsbPollingImpl::onPollTimeout()
{
    m_timer.start(pollNextSegment());
}

int UsbPollingImpl::pollNextSegment()
{
    if (!m_isReady)
        throw std::bad_function_call();
    if (!m_isReady()) {
        if (m_pollState == 2) {
            if (m_stateCallback)
                m_stateCallback(ConnectionState::Interrupted);
            m_pollState = 1;
            m_index = 0;
            m_callCount = 0;
        }
        return m_intervals.notReadyMs;
    }
    if (m_index >= m_functions.size() || !m_functions[m_index])
        throw std::bad_function_call();
    const PollFunctionState result = m_functions[m_index](m_callCount);
    ++m_callCount;
    if (result == PollDone) {
        m_index = (m_index + 1) % m_functions.size();
        m_callCount = 0;
        if (m_pollState != 2) {
            if (m_stateCallback)
                m_stateCallback(ConnectionState::Connected);
            m_pollState = 2;
        }
    }
    if (m_index != 0)
        return m_intervals.stepMs;
    return m_callCount == 0 ? m_intervals.passMs : m_intervals.stepMs;
}

// ---- IxorKavoUsbRpcConnectedDevice ---------------------------------------------------------------

namespace {
std::mutex s_intervalsMutex;
UsbPollingImpl::Intervals s_intervals;

UsbPollingImpl::Intervals intervals()
{
    std::lock_guard<std::mutex> lock(s_intervalsMutex);
    return s_intervals;
}

// Stores and reports a value when it is new or different.
template <typename T>
bool changed(std::optional<T>& last, const T& value)
{
    if (last && *last == value)
        return false;
    last = value;
    return true;
}
} // namespace

template <typename Client, typename Write>
void IxorKavoUsbRpcConnectedDevice::write(Client& client, const QString& setting, Write&& body)
{
    bool taken = false;
    try {
        taken = bind(client) && body();
    } catch (...) {
    }
    if (!taken)
        emit changeNotTaken(setting);
}

void IxorKavoUsbRpcConnectedDevice::setPollIntervalsForTesting(UsbPollingImpl::Intervals value)
{
    std::lock_guard<std::mutex> lock(s_intervalsMutex);
    s_intervals = value;
}

IxorKavoUsbRpcConnectedDevice::IxorKavoUsbRpcConnectedDevice(KavoVisibleDevice* visible,
                                                             std::shared_ptr<UsbPotentialDevice> const& device)
    : IxorKavoUsbRpcConnectedDevice(visible, device, nullptr)
{
}

IxorKavoUsbRpcConnectedDevice::IxorKavoUsbRpcConnectedDevice(KavoVisibleDevice* visible,
                                                             std::shared_ptr<UsbPotentialDevice> const& device,
                                                             std::shared_ptr<VeskoOSRPC::RpcDevice> rpcOverride)
    : IxorKavoConnectedDevice(visible, device)
    , m_rpcDevice(std::dynamic_pointer_cast<UsbRpcPotentialDevice>(device))
    , m_rpcOverride(std::move(rpcOverride))
{
    m_poller = std::make_unique<UsbPollingImpl>(
        device,
        [this] {
            const auto channel = rpc();
            if (!channel)
                return false;
            try {
                return channel->isReady();
            } catch (...) {
                return false;
            }
        },
        [this](ConnectionState state) { updateConnectionState(state); }, intervals());
    m_productId = device ? device->getProductId() : 0;
    addPollFunctions();
}

IxorKavoUsbRpcConnectedDevice::~IxorKavoUsbRpcConnectedDevice() = default;

std::shared_ptr<VeskoOSRPC::RpcDevice> IxorKavoUsbRpcConnectedDevice::rpc() const
{
    if (m_rpcOverride)
        return m_rpcOverride;
    return m_rpcDevice ? m_rpcDevice->getRpcDevice() : nullptr;
}

template <typename Client>
bool IxorKavoUsbRpcConnectedDevice::bind(Client& client) const
{
    const auto channel = rpc();
    if (!channel)
        return false;
    client.init(channel, kOpenWaitMs);
    return true;
}

void IxorKavoUsbRpcConnectedDevice::addPollFunctions()
{
    const bool listed = IxorKavoDeviceHelper::IsModelSupported(m_productId);
    auto add = [this](std::function<void()> body) {
        m_poller->addPollingFunction([body](int) {
            body();
            return PollDone;
        });
    };
    add([this] {
        const QString name = getDeviceName();
        if (changed(m_lastName, name))
            emit deviceNameChanged(name);
    });
    add([this] {
        const bool dhcp = getDhcpEnabled();
        const NetworkAddressTriple current = getCurrentIpAddress();
        const NetworkAddressTriple fixed = getStaticIpAddress();
        const bool a = changed(m_lastDhcp, dhcp);
        const bool b = changed(m_lastCurrentAddress, current);
        const bool c = changed(m_lastStaticAddress, fixed);
        if (a || b || c)
            emit networkSettingsChanged(dhcp, current, fixed);
    });
    if (!listed)
        return;
    if (IxorKavoDeviceHelper::PanelSettingsFlags(m_productId) & 1) {
        add([this] {
            const uint32_t v = getSwitchingMode();
            if (changed(m_lastSwitchingMode, v))
                emit switchingModeChanged(v);
        });
        add([this] {
            const bool v = getDropDve();
            if (changed(m_lastDropDve, v))
                emit dropDveChanged(v);
        });
        add([this] {
            const bool v = getDropChroma();
            if (changed(m_lastDropChroma, v))
                emit dropChromaChanged(v);
        });
        add([this] {
            const uint32_t v = getButtonLedBacklightLevel();
            if (changed(m_lastBacklight, v))
                emit buttonLedBacklightLevelChanged(v);
        });
    }
    if (IxorKavoDeviceHelper::LanguageFlags(m_productId) & 1) {
        add([this] {
            const uint32_t v = getCurrentLanguageIndex();
            if (changed(m_lastLanguage, v))
                emit languageChanged(v);
        });
    }
    if (IxorKavoDeviceHelper::CanRecordOrStream(m_productId)) {
        add([this] {
            const bool recording = getIsRecording();
            const bool streaming = getIsStreaming();
            const bool a = changed(m_lastRecording, recording);
            const bool b = changed(m_lastStreaming, streaming);
            if (a || b)
                emit recordAndStreamChanged(recording, streaming);
        });
    }
    if (IxorKavoDeviceHelper::DisplayDNSAllowed(m_productId)) {
        add([this] {
            const uint32_t primary = getPrimaryDns();
            const uint32_t secondary = getSecondaryDns();
            const bool a = changed(m_lastPrimaryDns, primary);
            const bool b = changed(m_lastSecondaryDns, secondary);
            if (a || b)
                emit networkDnsChanged(primary, secondary);
        });
    }
    if (IxorKavoDeviceHelper::HasTethering(m_productId)) {
        add([this] {
            const std::optional<int> v = getNetworkInterfacePriority();
            if (!v) {
                m_lastPriority.reset();
                return;
            }
            if (changed(m_lastPriority, *v))
                emit networkInterfacePriorityChanged(*v);
        });
    }
}

QString IxorKavoUsbRpcConnectedDevice::getDeviceName() const
{
    try {
        if (bind(m_systemProperties)) {
            std::string name;
            if (m_systemProperties.getSystemProperty("DeviceName", name))
                return QString::fromUtf8(name.c_str());
        }
    } catch (...) {
    }
    const auto device = getPotentialDevice();
    return device ? device->getDeviceName() : UsbDeviceInfo::defaultName();
}

void IxorKavoUsbRpcConnectedDevice::setDeviceName(QString const& name)
{
    write(m_systemProperties, tr("Label"),
          [&] { return m_systemProperties.setSystemProperty("DeviceName", name.toUtf8().toStdString()); });
}

uint32_t IxorKavoUsbRpcConnectedDevice::getSwitchingMode() const
{
    try {
        if (bind(m_panelSettings))
            return convertDeviceModeToSwitchingMode(m_panelSettings.getSwitchingMode());
    } catch (...) {
    }
    return 0;
}

void IxorKavoUsbRpcConnectedDevice::setSwitchingMode(uint32_t mode)
{
    write(m_panelSettings, tr("Switching Mode"), [&] {
        m_panelSettings.setSwitchingMode(getDeviceMode(mode, m_panelSettings.getSwitchingMode()));
        return true;
    });
}

bool IxorKavoUsbRpcConnectedDevice::getDropDve() const
{
    try {
        if (bind(m_panelSettings))
            return m_panelSettings.getDropDveKey();
    } catch (...) {
    }
    return false;
}

void IxorKavoUsbRpcConnectedDevice::setDropDve(bool drop)
{
    write(m_panelSettings, tr("Picture in Picture Keyer"), [&] {
        m_panelSettings.setDropDveKey(drop);
        return true;
    });
}

bool IxorKavoUsbRpcConnectedDevice::getDropChroma() const
{
    try {
        if (bind(m_panelSettings))
            return m_panelSettings.getDropChromaKey();
    } catch (...) {
    }
    return false;
}

void IxorKavoUsbRpcConnectedDevice::setDropChroma(bool drop)
{
    write(m_panelSettings, tr("Chroma Keyer"), [&] {
        m_panelSettings.setDropChromaKey(drop);
        return true;
    });
}

uint32_t IxorKavoUsbRpcConnectedDevice::getButtonLedBacklightLevel() const
{
    try {
        if (bind(m_panelSettings))
            return m_panelSettings.getButtonLedBacklightLevel();
    } catch (...) {
    }
    return 0;
}

void IxorKavoUsbRpcConnectedDevice::setButtonLedBacklightLevel(uint32_t level)
{
    write(m_panelSettings, tr("Button Brightness"), [&] {
        m_panelSettings.setButtonLedBacklightLevel(level);
        return true;
    });
}

uint32_t IxorKavoUsbRpcConnectedDevice::getCurrentLanguageIndex() const
{
    try {
        if (bind(m_deviceAccess))
            return m_deviceAccess.getCurrentLanguageIndex();
    } catch (...) {
    }
    return 0;
}

void IxorKavoUsbRpcConnectedDevice::setCurrentLanguageIndex(uint32_t index)
{
    write(m_deviceAccess, tr("Language"), [&] {
        m_deviceAccess.setCurrentLanguage(index);
        return true;
    });
}

std::vector<std::string> IxorKavoUsbRpcConnectedDevice::getSupportedLanguages() const
{
    std::vector<std::string> codes;
    try {
        if (bind(m_deviceAccess)) {
            const uint32_t count = m_deviceAccess.getLanguageCount();
            for (uint32_t i = 0; i < count; ++i)
                codes.push_back(m_deviceAccess.getQTLanguageCode(i));
        }
    } catch (...) {
    }
    return codes;
}

bool IxorKavoUsbRpcConnectedDevice::getIsRecording() const
{
    try {
        if (bind(m_deviceAccess))
            return m_deviceAccess.isRecording();
    } catch (...) {
    }
    return false;
}

bool IxorKavoUsbRpcConnectedDevice::getIsStreaming() const
{
    try {
        if (bind(m_deviceAccess))
            return m_deviceAccess.isStreaming();
    } catch (...) {
    }
    return false;
}

bool IxorKavoUsbRpcConnectedDevice::getDhcpEnabled() const
{
    try {
        if (bind(m_deviceAccess)) {
            bool dhcp = false;
            m_deviceAccess.getUseDHCP(dhcp);
            return dhcp;
        }
    } catch (...) {
    }
    return false;
}

void IxorKavoUsbRpcConnectedDevice::setDhcpEnabled(bool dhcp)
{
    write(m_deviceAccess, tr("Network"), [&] {
        m_deviceAccess.startNetworkSettingsUpdate();
        m_deviceAccess.setUseDHCP(dhcp);
        m_deviceAccess.endNetworkSettingsUpdate();
        return true;
    });
}

IxorKavoConnectedDevice::NetworkAddressTriple IxorKavoUsbRpcConnectedDevice::getCurrentIpAddress() const
{
    NetworkAddressTriple t;
    try {
        if (bind(m_deviceAccess)) {
            m_deviceAccess.getCurrentIpAddress(t.address);
            m_deviceAccess.getCurrentNetmask(t.netmask);
            m_deviceAccess.getCurrentGateway(t.gateway);
        }
    } catch (...) {
    }
    return t;
}

IxorKavoConnectedDevice::NetworkAddressTriple IxorKavoUsbRpcConnectedDevice::getStaticIpAddress() const
{
    NetworkAddressTriple t;
    try {
        if (bind(m_deviceAccess)) {
            m_deviceAccess.getIpAddress(t.address);
            m_deviceAccess.getNetmask(t.netmask);
            m_deviceAccess.getGateway(t.gateway);
        }
    } catch (...) {
    }
    return t;
}

void IxorKavoUsbRpcConnectedDevice::setStaticIpAddress(NetworkAddressTriple const& t)
{
    write(m_deviceAccess, tr("Network"), [&] {
        m_deviceAccess.startNetworkSettingsUpdate();
        m_deviceAccess.setIpAddress(t.address);
        m_deviceAccess.setNetmask(t.netmask);
        m_deviceAccess.setGateway(t.gateway);
        m_deviceAccess.endNetworkSettingsUpdate();
        return true;
    });
}

uint32_t IxorKavoUsbRpcConnectedDevice::getPrimaryDns() const
{
    uint32_t dns = 0;
    try {
        if (bind(m_deviceAccess))
            m_deviceAccess.getPrimaryDNS(dns);
    } catch (...) {
        return 0;
    }
    return dns;
}

uint32_t IxorKavoUsbRpcConnectedDevice::getSecondaryDns() const
{
    uint32_t dns = 0;
    try {
        if (bind(m_deviceAccess))
            m_deviceAccess.getSecondaryDNS(dns);
    } catch (...) {
        return 0;
    }
    return dns;
}

// The device's contract: of the n interfaces it counts, only 0 to n - 2 are offered.
std::optional<int> IxorKavoUsbRpcConnectedDevice::getNetworkInterfacePriority() const
{
    if (!IxorKavoDeviceHelper::IsModelSupported(m_productId) || !IxorKavoDeviceHelper::HasTethering(m_productId))
        return std::nullopt;
    try {
        if (!bind(m_deviceAccess))
            return std::nullopt;
        const int n = m_deviceAccess.getInterfaceCount();
        if (n < 2)
            return std::nullopt;
        // The lowest index whose priority is above every earlier one and above 0.
        uint32_t earlier = 0;
        for (int i = 0; i < n - 1; ++i) {
            const uint32_t p = m_deviceAccess.getInterfacePriority(i);
            if (p > 0 && p > earlier)
                return i;
            earlier = std::max(earlier, p);
        }
        return std::nullopt;
    } catch (...) {
    }
    return std::nullopt;
}

void IxorKavoUsbRpcConnectedDevice::setNetworkInterfacePriority(int index)
{
    if (!IxorKavoDeviceHelper::IsModelSupported(m_productId) || !IxorKavoDeviceHelper::HasTethering(m_productId))
        return;
    write(m_deviceAccess, tr("Connection Priority"), [&] {
        const int n = m_deviceAccess.getInterfaceCount();
        if (n < 2)
            return true;
        for (int i = 0; i < n - 1; ++i)
            m_deviceAccess.setInterfacePriority(i, i == index ? 1 : 0);
        return true;
    });
}
