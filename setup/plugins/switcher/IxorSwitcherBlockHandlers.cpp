// The switcher's block handlers, NetworkUtils and UuidUtil.
#include "IxorSwitcherBlockHandlers.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

const std::string UuidUtil::kNullUuidString = "00000000000000000000000000000000";

QUuid UuidUtil::toQUuid(const std::string& hex)
{
    if (hex.size() != 2 * kUuidLength)
        return QUuid();
    const std::string text = "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-"
        + hex.substr(16, 4) + "-" + hex.substr(20, 12) + "}";
    return QUuid(QString::fromLatin1(text.c_str()));
}

std::string UuidUtil::fromQUuid(const QUuid& uuid)
{
    std::string out;
    for (char c : uuid.toString().toStdString()) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string NetworkUtils::IPV4AddressToString(unsigned address)
{
    in_addr a{};
    a.s_addr = address;
    char buffer[16];
    if (!inet_ntop(AF_INET, &a, buffer, sizeof buffer))
        throw std::runtime_error("Cannot convert internet address to string");
    return buffer;
}

unsigned NetworkUtils::StringToIPV4Address(const std::string& text)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        throw std::runtime_error("Cannot convert string to internet address");
    return a.s_addr;
}

namespace {

template <typename Handler, typename Tags>
BlockProtocol::BlockDescription describeHandler(Handler* handler,
                                                BlockProtocol::BlockDescription (*factory)(
                                                    std::function<std::vector<BlockProtocol::Block>(
                                                        std::vector<BlockProtocol::Tag<Tags>>&&, const std::string&)>))
{
    return factory([handler](std::vector<BlockProtocol::Tag<Tags>>&& tags, const std::string& name) {
        return handler->handleBlock(std::move(tags), name);
    });
}

template <typename C, typename F>
void notify(const ChangeSet<C>& changes, const F& notification, bool announce)
{
    if (changes.empty() || !notification)
        return;
    if (announce)
        std::printf("sending notifications\n");
    notification(changes);
}

void badValue(const char* handler, const std::string& key, const std::string& value)
{
    Protocols::dprintf("%s: ignored bad value for %s: %s\n", handler, key.c_str(), value.c_str());
}

} // namespace

// ---- IXOR MINI PANEL SETTINGS ----------------------------------------------------------------

IxorMiniPanelSettingsBlockHandler::IxorMiniPanelSettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription IxorMiniPanelSettingsBlockHandler::getBlockDescription()
{
    return describeHandler<IxorMiniPanelSettingsBlockHandler, Tags>(this,
                                                                     &Protocols::IxorMiniPanelSettings::getBlockDescription);
}

std::vector<BlockProtocol::Block> IxorMiniPanelSettingsBlockHandler::handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags,
                                                                                  const std::string& name)
{
    Protocols::dprintf("IxorMiniPanelSettingsBlockHandler: Got Block: %s\n", name.c_str());
    ChangeSet<Change> changes;
    for (const auto& t : tags) {
        Protocols::dprintf("IxorMiniPanelSettingsBlockHandler: Tag %s: %s\n", t.key.c_str(), t.value.c_str());
        unsigned value = 0;
        uint32_t* field = nullptr;
        switch (t.tag) {
        case Tags::SwitchingMode: {
            std::printf("case Tags::SwitchingMode\n");
            const bool ok = Protocols::IxorMiniPanelSettings::decode(t, value);
            std::printf(ok ? "decode success\n" : "decode failed\n");
            if (ok && value != m_state.switchingMode) {
                m_state.switchingMode = value;
                changes.add(SwitchingMode);
            }
            continue;
        }
        case Tags::DropPictureInPictureKey:
            field = &m_state.dropPictureInPictureKey;
            break;
        case Tags::DropChromaKey:
            field = &m_state.dropChromaKey;
            break;
        case Tags::ButtonLedBacklightLevel:
            field = &m_state.buttonLedBacklightLevel;
            break;
        default:
            Protocols::dprintf("got tag: %d\n", static_cast<int>(t.tag));
            continue;
        }
        if (!Protocols::IxorMiniPanelSettings::decode(t, value)) {
            badValue("IxorMiniPanelSettingsBlockHandler", t.key, t.value);
            continue;
        }
        if (value != *field) {
            *field = value;
            changes.add(static_cast<Change>(t.tag));
        }
    }
    notify(changes, m_notification, true);
    return {};
}

BlockProtocol::Block IxorMiniPanelSettingsBlockHandler::panelBlock(const BlockTypes::Panel& panel)
{
    using namespace Protocols::IxorMiniPanelSettings;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::SwitchingMode, panel.switchingMode));
    b.addKeyValue(encode(Tags::DropPictureInPictureKey, panel.dropPictureInPictureKey));
    b.addKeyValue(encode(Tags::DropChromaKey, panel.dropChromaKey));
    b.addKeyValue(encode(Tags::ButtonLedBacklightLevel, panel.buttonLedBacklightLevel));
    return b;
}

// ---- IXOR SWITCHER DEVICE --------------------------------------------------------------------

IxorSwitcherDeviceBlockHandler::IxorSwitcherDeviceBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription IxorSwitcherDeviceBlockHandler::getBlockDescription()
{
    return describeHandler<IxorSwitcherDeviceBlockHandler, Tags>(this, &Protocols::IxorSwitcherDevice::getBlockDescription);
}

std::vector<BlockProtocol::Block> IxorSwitcherDeviceBlockHandler::handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags,
                                                                               const std::string&)
{
    ChangeSet<Change> changes;
    for (const auto& t : tags) {
        std::string* field = nullptr;
        switch (t.tag) {
        case Tags::ModelName:
            field = &m_state.modelName;
            break;
        case Tags::Label:
            field = &m_state.label;
            break;
        case Tags::HostName:
            field = &m_state.hostName;
            break;
        case Tags::UniqueID:
            field = &m_state.uniqueId;
            break;
        default:
            continue;
        }
        std::string value;
        if (Protocols::IxorSwitcherDevice::decode(t, value) && value != *field) {
            *field = std::move(value);
            changes.add(static_cast<Change>(t.tag));
        }
    }
    notify(changes, m_notification, false);
    return {};
}

BlockProtocol::Block IxorSwitcherDeviceBlockHandler::deviceBlock(const BlockTypes::Device& device)
{
    using namespace Protocols::IxorSwitcherDevice;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::ModelName, device.modelName));
    b.addKeyValue(encode(Tags::Label, device.label));
    b.addKeyValue(encode(Tags::HostName, device.hostName));
    b.addKeyValue(encode(Tags::UniqueID, device.uniqueId));
    return b;
}

// ---- LANGUAGE --------------------------------------------------------------------------------

LanguageBlockHandler::LanguageBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription LanguageBlockHandler::getBlockDescription()
{
    return describeHandler<LanguageBlockHandler, Tags>(this, &Protocols::Language::getBlockDescription);
}

std::vector<BlockProtocol::Block> LanguageBlockHandler::handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags,
                                                                     const std::string& name)
{
    Protocols::dprintf("LanguageBlockHandler: Got Block: %s\n", name.c_str());
    ChangeSet<Change> changes;
    bool haveIndex = false;
    unsigned index = 0;
    for (const auto& t : tags) {
        Protocols::dprintf("LanguageBlockHandler: Tag %s: %s\n", t.key.c_str(), t.value.c_str());
        if (t.tag == Tags::SupportedLanguages) {
            std::vector<std::string> list;
            if (Protocols::Language::decodeSupportedLanguages(t, list))
                changes.update(m_state.supportedLanguages, list, SupportedLanguages);
            else
                badValue("LanguageBlockHandler", t.key, t.value);
        } else if (t.tag == Tags::CurrentLanguageIndex) {
            unsigned value = 0;
            if (Protocols::Language::decodeLanguageIndex(t, value)) {
                index = value;
                haveIndex = true;
            } else {
                badValue("LanguageBlockHandler", t.key, t.value);
            }
        }
    }
    // Applied last, so a list later in the same block counts.
    if (haveIndex) {
        if (index >= m_state.supportedLanguages.size())
            Protocols::dprintf("LanguageBlockHandler: ignored index %u of %zu languages\n", index,
                               m_state.supportedLanguages.size());
        else if (index != m_state.currentLanguageIndex) {
            m_state.currentLanguageIndex = index;
            changes.add(CurrentLanguageIndex);
        }
    }
    notify(changes, m_notification, false);
    return {};
}

BlockProtocol::Block LanguageBlockHandler::languageBlock(const BlockTypes::Language& language)
{
    BlockProtocol::Block b = Protocols::Language::block();
    b.addKeyValue(Protocols::Language::encode(Tags::CurrentLanguageIndex, language.currentLanguageIndex));
    return b;
}

// ---- RECORD AND STREAM -----------------------------------------------------------------------

RecordAndStreamBlockHandler::RecordAndStreamBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription RecordAndStreamBlockHandler::getBlockDescription()
{
    return describeHandler<RecordAndStreamBlockHandler, Tags>(this, &Protocols::RecordAndStream::getBlockDescription);
}

std::vector<BlockProtocol::Block> RecordAndStreamBlockHandler::handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags,
                                                                            const std::string& name)
{
    Protocols::dprintf("RecordAndStreamBlockHandler: Got Block: %s\n", name.c_str());
    ChangeSet<Change> changes;
    for (const auto& t : tags) {
        Protocols::dprintf("RecordAndStreamBlockHandler: Tag %s: %s\n", t.key.c_str(), t.value.c_str());
        uint32_t* field = t.tag == Tags::IsRecording ? &m_state.isRecording
            : t.tag == Tags::IsStreaming             ? &m_state.isStreaming
                                                     : nullptr;
        if (!field)
            continue;
        unsigned value = 0;
        if (!Protocols::RecordAndStream::decode(t, value)) {
            badValue("RecordAndStreamBlockHandler", t.key, t.value);
            continue;
        }
        if (value != *field) {
            *field = value;
            changes.add(static_cast<Change>(t.tag));
        }
    }
    notify(changes, m_notification, false);
    return {};
}

BlockProtocol::Block RecordAndStreamBlockHandler::recordAndStreamBlock(const BlockTypes::RecordAndStream& state)
{
    using namespace Protocols::RecordAndStream;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::IsRecording, state.isRecording));
    b.addKeyValue(encode(Tags::IsStreaming, state.isStreaming));
    return b;
}
