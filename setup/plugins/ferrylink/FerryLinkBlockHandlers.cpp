#include "FerryLinkBlockHandlers.h"

#include <QtGlobal>

using namespace Protocols;
using BlockProtocol::Block;
using BlockProtocol::Tag;

namespace {

// Stores incoming and records the change when it differs (absent counts as different).
template <typename T, typename C>
void take(std::optional<T>& stored, const T& incoming, C change, ChangeSet<C>& changes)
{
    if (stored && *stored == incoming)
        return;
    stored = incoming;
    changes.add(change);
}

template <typename T, typename C>
void take(T& stored, const T& incoming, C change, ChangeSet<C>& changes)
{
    if (stored == incoming)
        return;
    stored = incoming;
    changes.add(change);
}

// One line per value the device sent that could not be read. The value itself is left out:
// it may be a secret.
template <typename T>
void refused(const std::string& block, const Tag<T>& tag)
{
    qWarning("%s: unreadable value for \"%s\" ignored", block.c_str(), tag.key.c_str());
}

// A STREAM SETTINGS block of the one key.
template <typename T>
Block settingsBlock(StreamSettingsBlock::Tags tag, const T& value)
{
    Block b = StreamSettingsBlock::block();
    b.addKeyValue(StreamSettingsBlock::encode(tag, value));
    return b;
}

void handOver(const std::shared_ptr<AbstractBlockProtocolClient>& client, Block&& block)
{
    if (client)
        client->sendBlock(std::move(block));
}

// Stores a report of a value a setter sends. Its subscribers hear of it only once what was asked
// for is settled: an answer to an earlier ask never moves a control back from the hand's value.
template <typename S, typename T, typename C>
void takeReported(S& stored, const T& incoming, SentValue<T>& sent, C change, ChangeSet<C>& changes)
{
    ChangeSet<C> own;
    take(stored, incoming, change, own);
    if (sent.reported(incoming, !own.empty()))
        changes.add(change);
}

// Sends a change (a block of one key made by make) and keeps what was asked for until the device
// settles it; while a block of the value is unanswered only the newest value waits. alive guards
// the answer against a handler gone meanwhile. When the device refuses the latest value asked for
// or leaves it unanswered, the subscribers hear of the change with the failure, so that its
// control shows the device's value again.
template <typename T, typename C, typename Make>
void handOverTracked(const std::shared_ptr<AbstractBlockProtocolClient>& client, SentValue<T>& sent, const T& value,
                     Make make, const std::shared_ptr<int>& alive, const FerryLinkSubscribers<C>& subscribers, C change)
{
    const FerryLinkSubscribers<C>* tell = &subscribers;
    sent.ask(
        client, value, make,
        [tell, change](AbstractBlockProtocolClient::SendStatus status) {
            ChangeSet<C> changes{change};
            changes.setFailure(status);
            tell->notify(changes);
        },
        alive);
}

} // namespace

// ---- AdministrationBlockHandler -----------------------------------------------------------

AdministrationBlockHandler::AdministrationBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription AdministrationBlockHandler::getBlockDescription()
{
    return AdministrationBlock::getDescription(
        [this](std::vector<Tag<AdministrationBlock::Tags>>&& tags, const std::string& name) {
            return handleBlock(std::move(tags), name);
        });
}

void AdministrationBlockHandler::setNetworkAccessEnabled(bool enabled)
{
    if (m_networkAccessSent.unchanged(enabled, m_networkAccessEnabled))
        return;
    handOverTracked(
        m_client, m_networkAccessSent, enabled,
        [](bool value) {
            Block b = AdministrationBlock::block();
            b.addKeyValue(AdministrationBlock::encode(AdministrationBlock::Tags::NetworkAccessEnabled, value));
            return b;
        },
        m_alive, m_subscribers, NetworkAccessEnabledChanged);
}

std::vector<Block> AdministrationBlockHandler::handleBlock(std::vector<Tag<AdministrationBlock::Tags>>&& tags,
                                                           const std::string&)
{
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        bool enabled = false;
        if (tag.tag == AdministrationBlock::Tags::NetworkAccessEnabled && AdministrationBlock::decode(tag, enabled))
            takeReported(m_networkAccessEnabled, enabled, m_networkAccessSent, NetworkAccessEnabledChanged, changes);
    }
    m_subscribers.notify(changes);
    return {};
}

// ---- InternetStatusBlockHandler -----------------------------------------------------------

InternetStatusBlockHandler::InternetStatusBlockHandler(std::shared_ptr<AbstractBlockProtocolClient>) {}

BlockProtocol::BlockDescription InternetStatusBlockHandler::getBlockDescription()
{
    return InternetStatusBlock::getDescription(
        [this](std::vector<Tag<InternetStatusBlock::Tags>>&& tags, const std::string& name) {
            return handleBlock(std::move(tags), name);
        });
}

std::vector<Block> InternetStatusBlockHandler::handleBlock(std::vector<Tag<InternetStatusBlock::Tags>>&& tags,
                                                           const std::string& name)
{
    using T = InternetStatusBlock::Tags;
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        if (tag.tag == T::InternetConnectivityStatus) {
            InternetConnectivityStatus v{};
            if (InternetStatusBlock::decode(tag, v))
                take(m_connectivity, v, InternetConnectivityStatusChanged, changes);
            else
                refused(name, tag);
        } else if (tag.tag == T::PortMappingStatus) {
            PortMappingStatus v{};
            if (InternetStatusBlock::decode(tag, v))
                take(m_portMapping, v, PortMappingStatusChanged, changes);
            else
                refused(name, tag);
        }
    }
    m_subscribers.notify(changes);
    return {};
}

// ---- ReferenceBlockHandler ----------------------------------------------------------------

ReferenceBlockHandler::ReferenceBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription ReferenceBlockHandler::getBlockDescription()
{
    return ReferenceBlock::getDescription([this](std::vector<Tag<ReferenceBlock::Tags>>&& tags, const std::string& name) {
        return handleBlock(std::move(tags), name);
    });
}

void ReferenceBlockHandler::send(ReferenceBlock::Tags tag, int value, const std::optional<int>& cached,
                                 SentValue<int>& sent)
{
    if (sent.unchanged(value, cached))
        return;
    handOverTracked(
        m_client, sent, value,
        [tag](int v) {
            Block b = ReferenceBlock::block();
            b.addKeyValue(ReferenceBlock::encode(tag, v));
            return b;
        },
        m_alive, m_subscribers, tag == ReferenceBlock::Tags::LineOffset ? LineOffsetChanged : PixelOffsetChanged);
}

void ReferenceBlockHandler::setLineOffset(int lines)
{
    send(ReferenceBlock::Tags::LineOffset, lines, m_lineOffset, m_lineSent);
}

void ReferenceBlockHandler::setPixelOffset(int pixels)
{
    send(ReferenceBlock::Tags::PixelOffset, pixels, m_pixelOffset, m_pixelSent);
}

std::vector<Block> ReferenceBlockHandler::handleBlock(std::vector<Tag<ReferenceBlock::Tags>>&& tags,
                                                      const std::string& name)
{
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        int v = 0;
        if (!ReferenceBlock::decode(tag, v)) {
            refused(name, tag);
            continue;
        }
        if (tag.tag == ReferenceBlock::Tags::LineOffset)
            takeReported(m_lineOffset, v, m_lineSent, LineOffsetChanged, changes);
        else
            takeReported(m_pixelOffset, v, m_pixelSent, PixelOffsetChanged, changes);
    }
    m_subscribers.notify(changes);
    return {};
}

// ---- StreamSettingsBlockHandler -----------------------------------------------------------

StreamSettingsBlockHandler::StreamSettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription StreamSettingsBlockHandler::getBlockDescription()
{
    return StreamSettingsBlock::getDescription(
        [this](std::vector<Tag<StreamSettingsBlock::Tags>>&& tags, const std::string& name) {
            return handleBlock(std::move(tags), name);
        });
}

bool StreamSettingsBlockHandler::sendChange(StreamSettingsBlock::Tags tag, Change change, const std::string& value,
                                            const std::string& cached, SentValue<std::string>& sent)
{
    if (value.empty() || sent.unchanged(value, cached))
        return true;
    if (value.find_first_of("\r\n") != std::string::npos) {
        qWarning("STREAM SETTINGS: a value for \"%s\" holding a line break cannot be sent",
                 StreamSettingsBlock::encode(tag, std::string()).first.c_str());
        return false;
    }
    handOverTracked(m_client, sent, value, [tag](const std::string& v) { return settingsBlock(tag, v); }, m_alive,
                    m_subscribers, change);
    return true;
}

template <typename T>
void StreamSettingsBlockHandler::sendChange(StreamSettingsBlock::Tags tag, Change change, T value,
                                            const std::optional<T>& cached, SentValue<T>& sent)
{
    if (sent.unchanged(value, cached))
        return;
    handOverTracked(m_client, sent, value, [tag](const T& v) { return settingsBlock(tag, v); }, m_alive, m_subscribers,
                    change);
}

bool StreamSettingsBlockHandler::setServiceName(const std::string& name)
{
    return sendChange(StreamSettingsBlock::Tags::ServiceName, ServiceNameChanged, name, m_serviceName,
                      m_serviceNameSent);
}

bool StreamSettingsBlockHandler::setStreamKey(const std::string& key)
{
    m_keyGenerating = false;
    m_generatedKey.reset();
    return sendChange(StreamSettingsBlock::Tags::StreamKey, StreamKeyChanged, key, m_streamKey, m_streamKeySent);
}

bool StreamSettingsBlockHandler::setPreferredQualityLevel(const std::string& level)
{
    return sendChange(StreamSettingsBlock::Tags::PreferredQualityLevel, PreferredQualityLevelChanged, level,
                      m_preferredQualityLevel, m_preferredQualityLevelSent);
}

bool StreamSettingsBlockHandler::setLocalAddress(const std::string& address)
{
    return sendChange(StreamSettingsBlock::Tags::LocalAddress, LocalAddressChanged, address, m_localAddress,
                      m_localAddressSent);
}

bool StreamSettingsBlockHandler::setInternetAddress(const std::string& address)
{
    return sendChange(StreamSettingsBlock::Tags::InternetAddress, InternetAddressChanged, address, m_internetAddress,
                      m_internetAddressSent);
}

void StreamSettingsBlockHandler::setStreamMode(StreamMode mode)
{
    sendChange(StreamSettingsBlock::Tags::StreamMode, StreamModeChanged, mode, m_streamMode, m_streamModeSent);
}

void StreamSettingsBlockHandler::setInternetPort(unsigned short port)
{
    sendChange(StreamSettingsBlock::Tags::InternetPort, InternetPortChanged, port, m_internetPort, m_internetPortSent);
}

void StreamSettingsBlockHandler::setTalkbackChannels(TalkbackChannels channels)
{
    sendChange(StreamSettingsBlock::Tags::TalkbackChannels, TalkbackChannelsChanged, channels, m_talkbackChannels,
               m_talkbackChannelsSent);
}

void StreamSettingsBlockHandler::generateStreamKey()
{
    Block b = StreamSettingsBlock::block();
    b.addKeyValue(StreamSettingsBlock::encode(StreamSettingsBlock::Tags::GenerateStreamKey, true));
    handOver(m_client, std::move(b));
    m_keyGenerating = true;
}

bool StreamSettingsBlockHandler::holdsOwn(Change change) const
{
    auto text = [](const SentValue<std::string>& sent, const std::string& reported) {
        return sent.holdsOwn(reported.empty() ? std::nullopt : std::optional<std::string>(reported));
    };
    switch (change) {
    case ServiceNameChanged:
        return text(m_serviceNameSent, m_serviceName);
    case StreamKeyChanged:
        // A key this client had the device generate is its own too.
        return m_keyGenerating || (m_generatedKey && *m_generatedKey == m_streamKey) ||
            text(m_streamKeySent, m_streamKey);
    case PreferredQualityLevelChanged:
        return text(m_preferredQualityLevelSent, m_preferredQualityLevel);
    case LocalAddressChanged:
        return text(m_localAddressSent, m_localAddress);
    case InternetAddressChanged:
        return text(m_internetAddressSent, m_internetAddress);
    case StreamModeChanged:
        return m_streamModeSent.holdsOwn(m_streamMode);
    case InternetPortChanged:
        return m_internetPortSent.holdsOwn(m_internetPort);
    case TalkbackChannelsChanged:
        return m_talkbackChannelsSent.holdsOwn(m_talkbackChannels);
    case AvailableQualityLevelsChanged:
        break;
    }
    return false;
}

void StreamSettingsBlockHandler::detectInternetAddress()
{
    Block b = StreamSettingsBlock::block();
    b.addKeyValue(StreamSettingsBlock::encode(StreamSettingsBlock::Tags::DetectInternetAddress, true));
    handOver(m_client, std::move(b));
}

std::vector<Block> StreamSettingsBlockHandler::handleBlock(std::vector<Tag<StreamSettingsBlock::Tags>>&& tags,
                                                           const std::string& name)
{
    using T = StreamSettingsBlock::Tags;
    ChangeSet<Change> changes;
    auto text = [&](const Tag<T>& tag, std::string& stored, SentValue<std::string>& sent, Change change) {
        std::string v;
        StreamSettingsBlock::decode(tag, v);
        if (v.empty()) // an empty text keeps the cached one
            return;
        takeReported(stored, v, sent, change, changes);
    };
    for (const auto& tag : tags) {
        switch (tag.tag) {
        case T::ServiceName:
            text(tag, m_serviceName, m_serviceNameSent, ServiceNameChanged);
            break;
        case T::StreamKey:
            text(tag, m_streamKey, m_streamKeySent, StreamKeyChanged);
            // The first key reported after a generate request is the generated one.
            if (m_keyGenerating && !m_streamKey.empty()) {
                m_keyGenerating = false;
                m_generatedKey = m_streamKey;
            }
            break;
        case T::PreferredQualityLevel:
            text(tag, m_preferredQualityLevel, m_preferredQualityLevelSent, PreferredQualityLevelChanged);
            break;
        case T::LocalAddress:
            text(tag, m_localAddress, m_localAddressSent, LocalAddressChanged);
            break;
        case T::InternetAddress:
            text(tag, m_internetAddress, m_internetAddressSent, InternetAddressChanged);
            break;
        case T::AvailableQualityLevels: {
            std::vector<std::string> levels;
            if (!StreamSettingsBlock::decode(tag, levels))
                refused(name, tag);
            else if (!levels.empty())
                changes.update(m_availableQualityLevels, levels, AvailableQualityLevelsChanged);
            break;
        }
        case T::StreamMode: {
            StreamMode v{};
            if (StreamSettingsBlock::decode(tag, v))
                takeReported(m_streamMode, v, m_streamModeSent, StreamModeChanged, changes);
            else
                refused(name, tag);
            break;
        }
        case T::InternetPort: {
            unsigned short v = 0;
            if (StreamSettingsBlock::decode(tag, v))
                takeReported(m_internetPort, v, m_internetPortSent, InternetPortChanged, changes);
            else
                refused(name, tag);
            break;
        }
        case T::TalkbackChannels: {
            TalkbackChannels v{};
            if (StreamSettingsBlock::decode(tag, v))
                takeReported(m_talkbackChannels, v, m_talkbackChannelsSent, TalkbackChannelsChanged, changes);
            else
                refused(name, tag);
            break;
        }
        case T::GenerateStreamKey:
        case T::DetectInternetAddress:
            break; // requests only, never read back
        }
    }
    m_subscribers.notify(changes);
    return {};
}

// ---- StreamStatusBlockHandler -------------------------------------------------------------

StreamStatusBlockHandler::StreamStatusBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription StreamStatusBlockHandler::getBlockDescription()
{
    return StreamStatusBlock::getDescription(
        [this](std::vector<Tag<StreamStatusBlock::Tags>>&& tags, const std::string& name) {
            return handleBlock(std::move(tags), name);
        });
}

void StreamStatusBlockHandler::refresh(AbstractBlockProtocolClient::SendResultFunction onResult)
{
    if (m_client)
        m_client->sendBlockReportingResult(StreamStatusBlock::block(), std::move(onResult));
    else if (onResult)
        onResult(AbstractBlockProtocolClient::Timeout);
}

void StreamStatusBlockHandler::forget()
{
    m_status = Status::Idle;
    m_videoMode = VideoMode::Unknown;
    m_videoBitrate = 0;
    m_audioBitrate = 0;
}

std::vector<Block> StreamStatusBlockHandler::handleBlock(std::vector<Tag<StreamStatusBlock::Tags>>&& tags,
                                                         const std::string& name)
{
    using T = StreamStatusBlock::Tags;
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        bool ok = false;
        switch (tag.tag) {
        case T::Status: {
            Status v{};
            if ((ok = StreamStatusBlock::decode(tag, v)))
                take(m_status, v, StatusChanged, changes);
            break;
        }
        // A value that cannot be read is not known: never the one reported before.
        case T::VideoMode: {
            VideoMode v = VideoMode::Unknown;
            ok = StreamStatusBlock::decode(tag, v);
            take(m_videoMode, ok ? v : VideoMode::Unknown, VideoModeChanged, changes);
            break;
        }
        case T::VideoBitrate:
        case T::AudioBitrate: {
            int v = 0;
            ok = StreamStatusBlock::decode(tag, v);
            if (!ok)
                v = 0;
            if (tag.tag == T::VideoBitrate)
                take(m_videoBitrate, v, VideoBitrateChanged, changes);
            else
                take(m_audioBitrate, v, AudioBitrateChanged, changes);
            break;
        }
        }
        if (!ok)
            refused(name, tag);
    }
    m_subscribers.notify(changes);
    return {};
}

// ---- StreamXMLBlockHandler ----------------------------------------------------------------

std::vector<StreamXMLBlockHandler::Entry> StreamXMLBlockHandler::s_registry;

StreamXMLBlockHandler::StreamXMLBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

StreamXMLBlockHandler::~StreamXMLBlockHandler()
{
    BlockHandlerRegistry<void()>::removeOwner(s_registry, this);
}

BlockProtocol::BlockDescription StreamXMLBlockHandler::getBlockDescription()
{
    return StreamXMLBlock::getDescription([this](std::vector<StreamXMLBlock::LineTag>&& lines, const std::string& name) {
        return handleBlock(std::move(lines), name);
    });
}

unsigned long StreamXMLBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void()>::add(s_registry, this, std::move(callback));
}

void StreamXMLBlockHandler::removeNotification(unsigned long id)
{
    if (id < s_registry.size() && s_registry[id].owner == this)
        BlockHandlerRegistry<void()>::remove(s_registry, id);
}

void StreamXMLBlockHandler::requestXMLStream()
{
    handOver(m_client, StreamXMLBlock::block());
}

std::vector<Block> StreamXMLBlockHandler::handleBlock(std::vector<StreamXMLBlock::LineTag>&& lines, const std::string&)
{
    std::string text;
    StreamXMLBlock::decode(text, lines);
    if (text.empty())
        return {};
    m_xml = std::move(text);
    BlockHandlerRegistry<void()>::dispatch(s_registry, this);
    return {};
}
