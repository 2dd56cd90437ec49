// The simulated device's side of the common blocks: what it reports and what it applies.
#include "FirmwareReceiver.h"
#include "SimSetupDevice.h"

#include "CommonBlocks.h"

#include <QHostAddress>

#include <stdexcept>

namespace SetupSim {

using namespace BlockProtocol;
using namespace Protocols;

namespace {

const char kNetwork[] = "NETWORK";
const char kUISettings[] = "UI SETTINGS";

[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error(why);
}

Block defaultInterface(int index)
{
    Block b = NetworkInterfaceBlock::block(index);
    const bool first = index == 0;
    const std::string net = first ? "192.168.10." : "10.0." + std::to_string(index) + ".";
    const std::string mask = first ? "255.255.255.0" : "255.255.0.0";
    b.addKeyValue("Name", "eth" + std::to_string(index));
    b.addKeyValue("Priority", first ? "1" : "0");
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:5e:10:00:%02x", static_cast<unsigned>(index + 1) & 0xFF);
    b.addKeyValue("MAC Address", mac);
    b.addKeyValue("Dynamic IP", first ? "true" : "false");
    b.addKeyValue("Static Addresses", net + "50/" + mask);
    b.addKeyValue("Static Gateway", net + "1");
    b.addKeyValue("Static DNS Servers", first ? net + "1" : std::string());
    b.addKeyValue("Current Addresses", (first ? net + "77/" : net + "50/") + mask);
    b.addKeyValue("Current Gateway", net + "1");
    b.addKeyValue("Current DNS Servers", first ? net + "1" : std::string());
    return b;
}

template <typename T>
Tag<T> tagOf(const Block& b, const std::string& key, T tag)
{
    for (const auto& kv : b.keyValues()) {
        if (StringUtils::stringCompareCaseInsensitive(kv.first, key))
            return Tag<T>{kv.first, kv.second, tag};
    }
    return Tag<T>{key, std::string(), tag};
}

} // namespace

// ---- firmware upload port ----------------------------------------------------------------

SimSetupDevice::FirmwareReceiver::FirmwareReceiver(uint32_t size, Finished&& finished)
    : m_size(size)
    , m_finished(std::move(finished))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { onConnection(); });
}

SimSetupDevice::FirmwareReceiver::~FirmwareReceiver()
{
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, &m_server, nullptr);
        m_socket->abort();
    }
}

bool SimSetupDevice::FirmwareReceiver::listen(uint32_t address)
{
    return m_server.listen(QHostAddress(address), 0);
}

void SimSetupDevice::FirmwareReceiver::onConnection()
{
    QTcpSocket* next = m_server.nextPendingConnection();
    if (!next)
        return;
    if (m_socket || m_done) {
        next->abort();
        next->deleteLater();
        return;
    }
    m_socket = next;
    QObject::connect(m_socket, &QTcpSocket::readyRead, &m_server, [this] { onData(); });
    QObject::connect(m_socket, &QTcpSocket::disconnected, &m_server, [this] {
        onData();
        finish(m_received == m_size);
    });
    onData();
}

void SimSetupDevice::FirmwareReceiver::onData()
{
    if (!m_socket)
        return;
    const QByteArray data = m_socket->readAll();
    m_received += static_cast<uint64_t>(data.size());
    if (m_received <= m_size)
        m_data += data;
    if (m_received > m_size)
        finish(false);
    else if (m_received == m_size && m_size > 0)
        finish(true);
}

void SimSetupDevice::FirmwareReceiver::finish(bool complete)
{
    if (m_done)
        return;
    m_done = true;
    m_server.close();
    if (m_finished)
        m_finished(complete, m_received);
}

// ---- SimSetupDevice ----------------------------------------------------------------------

bool SimSetupDevice::isCommonBlockName(const std::string& name) const
{
    if (!m_commonBlocks)
        return false;
    static const char* const kNames[] = {"IDENTITY", "VERSION", kNetwork, kUISettings};
    for (const char* n : kNames) {
        if (StringUtils::stringCompareCaseInsensitive(name, n))
            return true;
    }
    for (int i = 0; i < m_interfaceCount; ++i) {
        if (StringUtils::stringCompareCaseInsensitive(name, NetworkInterfaceBlock::block(i).name()))
            return true;
    }
    return false;
}

void SimSetupDevice::setStateValue(const std::string& blockName, const std::string& key, const std::string& value)
{
    for (auto& b : m_state) {
        if (!StringUtils::stringCompareCaseInsensitive(b.name(), blockName))
            continue;
        std::vector<KeyValuePair> pairs = b.keyValues();
        bool found = false;
        for (auto& kv : pairs) {
            if (StringUtils::stringCompareCaseInsensitive(kv.first, key)) {
                kv.second = value;
                found = true;
                break;
            }
        }
        if (!found)
            pairs.emplace_back(key, value);
        Block updated(b.name());
        updated.addKeyValues(std::move(pairs));
        b = std::move(updated);
        return;
    }
}

bool SimSetupDevice::refusesChange(const std::string& name) const
{
    return m_faults.refuseChanges || StringUtils::stringCompareCaseInsensitive(name, m_faults.refuseBlock);
}

void SimSetupDevice::reportLater(const std::string& blockName)
{
    // After the answer to the block that changed it, as a device reports its new state.
    QTimer::singleShot(0, m_context.get(), [this, blockName] {
        if (const Block* b = stateBlock(blockName))
            sendToClients(*b);
    });
}

void SimSetupDevice::resetCommonState()
{
    m_renamed = false;
    Block identity = IdentityBlock::block();
    identity.addKeyValue("Model", "IXOR Simulated Device");
    identity.addKeyValue("Label", "Sim Device");
    identity.addKeyValue("Unique ID", "5153494d0001");
    setStateBlock(identity);

    Block network = NetworkBlock::block();
    network.addKeyValue(NetworkBlock::encode(NetworkBlock::Tags::InterfaceCount, m_interfaceCount));
    network.addKeyValue(NetworkBlock::encode(NetworkBlock::Tags::DefaultInterface, 0));
    network.addKeyValue("Static DNS Servers", "192.168.10.1");
    network.addKeyValue("Current DNS Servers", "192.168.10.1");
    setStateBlock(network);
    for (int i = 0; i < m_interfaceCount; ++i)
        setStateBlock(defaultInterface(i));

    Block ui = UISettingsBlock::block();
    ui.addKeyValue("Available Locales", "en_US, de_DE, ja_JP");
    ui.addKeyValue("Current Locale", "en_US");
    ui.addKeyValue("Available Audio Meters", "PPM -20dB, PPM -18dB, VU -20dB, VU -18dB");
    ui.addKeyValue("Current Audio Meter", "VU -18dB");
    setStateBlock(ui);
}

std::vector<Block> SimSetupDevice::applyFirmwareRequest(uint32_t size)
{
    m_firmwareBytes = 0;
    ++m_firmwareRequests;
    m_firmwareImage.clear();
    auto sendStatus = [this](FirmwareUpdate::Status value) {
        Block status = FirmwareUpdate::block();
        status.addKeyValue(FirmwareUpdate::encode(FirmwareUpdate::Tags::Status, value));
        sendToClients(status);
    };
    m_firmware = std::make_unique<FirmwareReceiver>(size, [this, sendStatus](bool complete, uint64_t bytes) {
        m_firmwareBytes = bytes;
        if (complete)
            m_firmwareImage.assign(m_firmware->data().constData(), static_cast<size_t>(m_firmware->data().size()));
        QTimer::singleShot(0, m_context.get(), [this, complete, sendStatus] {
            if (m_firmwareAct == FirmwareAct::NeverComplete || m_firmwareAct == FirmwareAct::CompleteBeforeUpload)
                return;
            const bool ok = complete && m_firmwareAct == FirmwareAct::Complete;
            sendStatus(ok ? FirmwareUpdate::Status::Complete : FirmwareUpdate::Status::Failed);
            if (ok && m_rebootSet)
                QTimer::singleShot(100, m_context.get(), [this] { rebootAfterFirmware(); });
        });
    });
    if (!m_firmware->listen(m_address))
        refuse("no upload port");
    Block reply = FirmwareUpdate::block();
    reply.addKeyValue(FirmwareUpdate::encode(FirmwareUpdate::Tags::Port, static_cast<uint16_t>(m_firmware->port())));
    reply.addKeyValue(FirmwareUpdate::encode(FirmwareUpdate::Tags::Status, FirmwareUpdate::Status::UpdateInProgress));
    if (m_firmwareAct == FirmwareAct::CompleteBeforeUpload)
        QTimer::singleShot(0, m_context.get(), [sendStatus] { sendStatus(FirmwareUpdate::Status::Complete); });
    return {reply};
}

void SimSetupDevice::rebootAfterFirmware()
{
    const Port listening = port();
    stop();
    if (m_rebootMs < 0)
        return;
    QTimer::singleShot(m_rebootMs, m_context.get(), [this, listening] {
        setStateValue("VERSION", "Software Version", m_rebootVersion);
        start(listening);
    });
}

void SimSetupDevice::enableCommonBlocks(int interfaceCount)
{
    if (m_commonBlocks)
        return;
    m_commonBlocks = true;
    m_interfaceCount = interfaceCount < 0 ? 0 : (interfaceCount > 16 ? 16 : interfaceCount);
    resetCommonState();

    // Label only; the model and the identifier are the device's own.
    addBlockDescription(IdentityBlock::getDescription([this](std::vector<Tag<IdentityBlock::Tags>>&& tags,
                                                             const std::string& name) {
        std::string label;
        for (const auto& t : tags) {
            if (t.tag != IdentityBlock::Tags::Label)
                refuse(t.key + " is read only");
            if (!IdentityBlock::decode(t, label))
                refuse("empty label");
        }
        if (!tags.empty() && refusesChange(name))
            refuse("changes refused");
        if (!label.empty()) {
            setStateValue(name, "Label", label);
            m_renamed = true;
        }
        reportLater(name);
        return std::vector<Block>();
    }));

    // Read only: an empty block asks for a report, anything else is refused.
    auto readOnly = [this](bool empty, const std::string& name) {
        if (!empty)
            refuse(name + " is read only");
        reportLater(name);
        return std::vector<Block>();
    };
    addBlockDescription(VersionBlock::getDescription(
        [readOnly](std::vector<Tag<VersionBlock::Tags>>&& tags, const std::string& name) {
            return readOnly(tags.empty(), name);
        }));
    addBlockDescription(NetworkBlock::getDescription(
        [readOnly](std::vector<Tag<NetworkBlock::Tags>>&& tags, const std::string& name) {
            return readOnly(tags.empty(), name);
        }));

    for (int i = 0; i < m_interfaceCount; ++i) {
        addBlockDescription(NetworkInterfaceBlock::getDescription(
            i, [this](std::vector<Tag<NetworkInterfaceBlock::Tags>>&& tags, const std::string& name) {
                using T = NetworkInterfaceBlock::Tags;
                // Check everything first: a refused block changes nothing.
                std::vector<KeyValuePair> updates;
                for (const auto& t : tags) {
                    bool ok = false;
                    KeyValuePair canonical;
                    switch (t.tag) {
                    case T::Priority: {
                        unsigned int v = 0;
                        ok = NetworkInterfaceBlock::decode(t, v);
                        canonical = NetworkInterfaceBlock::encode(t.tag, v);
                        break;
                    }
                    case T::DynamicIP: {
                        const std::string lower = [&] {
                            std::string s = t.value;
                            for (char& c : s)
                                c = static_cast<char>(asciiToLower(static_cast<unsigned char>(c)));
                            return s;
                        }();
                        bool v = false;
                        ok = (lower == "true" || lower == "false" || lower == "1" || lower == "0" || lower == "yes"
                              || lower == "no")
                            && NetworkInterfaceBlock::decode(t, v);
                        canonical = NetworkInterfaceBlock::encode(t.tag, v);
                        break;
                    }
                    case T::StaticAddresses: {
                        std::vector<NetworkInterfaceBlock::AddressPair> v;
                        ok = NetworkInterfaceBlock::decode(t, v);
                        canonical = NetworkInterfaceBlock::encode(t.tag, v);
                        break;
                    }
                    case T::StaticGateway: {
                        in_addr v{};
                        ok = NetworkInterfaceBlock::decode(t, v);
                        canonical = NetworkInterfaceBlock::encode(t.tag, v);
                        break;
                    }
                    case T::StaticDnsServers: {
                        std::vector<in_addr> v;
                        ok = NetworkInterfaceBlock::decode(t, v);
                        canonical = NetworkInterfaceBlock::encode(t.tag, v);
                        break;
                    }
                    default:
                        refuse(t.key + " is read only");
                    }
                    if (!ok)
                        refuse("bad value for " + t.key + ": " + t.value);
                    updates.push_back(std::move(canonical));
                }
                if (!tags.empty() && refusesChange(name))
                    refuse("changes refused");
                for (const auto& kv : updates)
                    setStateValue(name, kv.first, kv.second);
                const Block* b = stateBlock(name);
                if (b && !updates.empty()) {
                    bool dynamic = true;
                    TagDecoder::decode(tagOf(*b, "Dynamic IP", T::DynamicIP).value, dynamic);
                    if (!dynamic) {
                        // A static interface runs on its static settings.
                        const std::string addresses = tagOf(*b, "Static Addresses", T::StaticAddresses).value;
                        const std::string gateway = tagOf(*b, "Static Gateway", T::StaticGateway).value;
                        const std::string dns = tagOf(*b, "Static DNS Servers", T::StaticDnsServers).value;
                        setStateValue(name, "Current Addresses", addresses);
                        setStateValue(name, "Current Gateway", gateway);
                        setStateValue(name, "Current DNS Servers", dns);
                    }
                }
                reportLater(name);
                return std::vector<Block>();
            }));
    }

    addBlockDescription(UISettingsBlock::getDescription([this](std::vector<Tag<UISettingsBlock::Tags>>&& tags,
                                                               const std::string& name) {
        using T = UISettingsBlock::Tags;
        const Block* state = stateBlock(name);
        std::vector<std::string> locales;
        std::vector<UISettingsBlock::AudioMeterType> meters;
        if (state) {
            UISettingsBlock::decode(tagOf(*state, "Available Locales", T::AvailableLocales), locales);
            UISettingsBlock::decode(tagOf(*state, "Available Audio Meters", T::AvailableAudioMeters), meters);
        }
        std::vector<KeyValuePair> updates;
        for (const auto& t : tags) {
            if (t.tag == T::CurrentLocale) {
                if (std::find(locales.begin(), locales.end(), t.value) == locales.end())
                    refuse("locale not offered: " + t.value);
                updates.push_back(UISettingsBlock::encode(t.tag, t.value));
            } else if (t.tag == T::CurrentAudioMeter) {
                UISettingsBlock::AudioMeterType meter{};
                if (!UISettingsBlock::decode(t, meter) || std::find(meters.begin(), meters.end(), meter) == meters.end())
                    refuse("meter not offered: " + t.value);
                updates.push_back(UISettingsBlock::encode(t.tag, meter));
            } else {
                refuse(t.key + " is read only");
            }
        }
        if (!tags.empty() && refusesChange(name))
            refuse("changes refused");
        for (const auto& kv : updates)
            setStateValue(name, kv.first, kv.second);
        reportLater(name);
        return std::vector<Block>();
    }));

    addBlockDescription(ShutdownBlock::getDescription([this](std::vector<Tag<ShutdownBlock::Tags>>&& tags,
                                                             const std::string&) {
        if (tags.empty())
            refuse("no action");
        ShutdownBlock::Action action{};
        for (const auto& t : tags) {
            if (!ShutdownBlock::decode(t, action))
                refuse("unknown action: " + t.value);
        }
        if (m_faults.refuseChanges)
            refuse("changes refused");
        m_lastShutdownAction = ShutdownBlock::encode(ShutdownBlock::Tags::Action, action).second;
        if (action == ShutdownBlock::Action::FactoryReset) {
            resetCommonState();
            for (const auto& b : m_state) {
                if (isCommonBlockName(b.name()))
                    reportLater(b.name());
            }
        }
        return std::vector<Block>();
    }));

    addBlockDescription(FirmwareUpdate::getServerBlockDescription(
        [this](std::vector<Tag<FirmwareUpdate::Tags>>&& tags, const std::string&) {
            if (tags.empty())
                refuse("no size");
            uint32_t size = 0;
            for (const auto& t : tags) {
                if (!FirmwareUpdate::decode(t.value, size))
                    refuse("bad size: " + t.value);
            }
            if (m_faults.refuseChanges)
                refuse("changes refused");
            return applyFirmwareRequest(size);
        }));
}

} // namespace SetupSim
