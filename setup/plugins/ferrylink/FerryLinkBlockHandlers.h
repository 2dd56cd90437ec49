#pragma once

// Client-side state of the Ferry Link's own blocks. Each handler caches what the device last
// reported, tells its subscribers which values changed (once per received block, in the order
// the keys came), and turns a setter call into a block of one key. The cache changes only when
// the device reports a value back. A setter sends a value that differs from what the device was
// last asked for (with nothing outstanding, from its report): an undo goes out even before the
// device has reported the edit it undoes. One block of a value is on its way at a time: values
// asked for meanwhile wait, the newest alone goes out with the answer, and a report answering an
// earlier ask is not told while the newest is unsettled (SentValue). A change the device refuses
// or leaves unanswered is told to the subscribers as that value's change with the failure set
// (the cache still holds the device's value). Values the device has not reported yet read as
// false, 0 or the first
// enumerator; has...() tells whether it has.
//
// Subscriptions: setNotification returns an id that removeNotification takes; dispatch runs
// over a snapshot, so a subscriber may remove itself or others while it is called.
#include "AbstractBlockProtocolClient.h"
#include "AdministrationBlock.h"
#include "BlockDescription.h"
#include "ChangeSet.h"
#include "InternetStatusBlock.h"
#include "NotificationRegistry.h"
#include "ReferenceBlock.h"
#include "SentValue.h"
#include "StreamSettingsBlock.h"
#include "StreamStatusBlock.h"
#include "StreamXMLBlock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Registry and dispatch shared by the handlers whose subscribers take a change set.
template <typename C>
class FerryLinkSubscribers {
public:
    using Notification = std::function<void(ChangeSet<C>)>;
    using Entry = BlockHandlerNotificationEntry<void(ChangeSet<C>)>;
    using Registry = BlockHandlerRegistry<void(ChangeSet<C>)>;

    explicit FerryLinkSubscribers(const void* owner)
        : m_owner(owner)
    {
    }
    ~FerryLinkSubscribers() { Registry::removeOwner(s_registry, m_owner); }
    FerryLinkSubscribers(const FerryLinkSubscribers&) = delete;
    FerryLinkSubscribers& operator=(const FerryLinkSubscribers&) = delete;

    unsigned long add(Notification fn) { return Registry::add(s_registry, m_owner, std::move(fn)); }
    void remove(unsigned long id)
    {
        if (id < s_registry.size() && s_registry[id].owner == m_owner)
            Registry::remove(s_registry, id);
    }
    void notify(const ChangeSet<C>& changes) const
    {
        if (!changes.empty())
            Registry::dispatch(s_registry, m_owner, changes);
    }

private:
    const void* m_owner;
    static std::vector<Entry> s_registry;
};

template <typename C>
std::vector<typename FerryLinkSubscribers<C>::Entry> FerryLinkSubscribers<C>::s_registry;

class AdministrationBlockHandler {
public:
    enum Change : uint32_t { NetworkAccessEnabledChanged = 0 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit AdministrationBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    AdministrationBlockHandler(const AdministrationBlockHandler&) = delete;
    AdministrationBlockHandler& operator=(const AdministrationBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback) { return m_subscribers.add(std::move(callback)); }
    void removeNotification(unsigned long id) { m_subscribers.remove(id); }

    bool getNetworkAccessEnabled() const { return m_networkAccessEnabled.value_or(false); }
    bool hasNetworkAccessEnabled() const { return m_networkAccessEnabled.has_value(); }
    void setNetworkAccessEnabled(bool enabled);
    // Whether the device holds the value this client last asked for (SentValue::holdsOwn).
    bool holdsOwn(Change) const { return m_networkAccessSent.holdsOwn(m_networkAccessEnabled); }

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::AdministrationBlock::Tags>>&& tags, const std::string& name);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    FerryLinkSubscribers<Change> m_subscribers{this};
    std::optional<bool> m_networkAccessEnabled;
    SentValue<bool> m_networkAccessSent;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class InternetStatusBlockHandler {
public:
    enum Change : uint32_t { InternetConnectivityStatusChanged = 0, PortMappingStatusChanged = 1 };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using InternetConnectivityStatus = Protocols::InternetStatusBlock::InternetConnectivityStatus;
    using PortMappingStatus = Protocols::InternetStatusBlock::PortMappingStatus;

    // Never sends: the client is not kept.
    explicit InternetStatusBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client = {});
    InternetStatusBlockHandler(const InternetStatusBlockHandler&) = delete;
    InternetStatusBlockHandler& operator=(const InternetStatusBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback) { return m_subscribers.add(std::move(callback)); }
    void removeNotification(unsigned long id) { m_subscribers.remove(id); }

    // "Offline" and "Disabled" until the device reports.
    InternetConnectivityStatus getInternetConnectivityStatus() const { return m_connectivity; }
    PortMappingStatus getPortMappingStatus() const { return m_portMapping; }

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::InternetStatusBlock::Tags>>&& tags, const std::string& name);

private:
    FerryLinkSubscribers<Change> m_subscribers{this};
    InternetConnectivityStatus m_connectivity = InternetConnectivityStatus::Offline;
    PortMappingStatus m_portMapping = PortMappingStatus::Disabled;
};

class ReferenceBlockHandler {
public:
    enum Change : uint32_t { LineOffsetChanged = 0, PixelOffsetChanged = 1 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit ReferenceBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ReferenceBlockHandler(const ReferenceBlockHandler&) = delete;
    ReferenceBlockHandler& operator=(const ReferenceBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback) { return m_subscribers.add(std::move(callback)); }
    void removeNotification(unsigned long id) { m_subscribers.remove(id); }

    int getLineOffset() const { return m_lineOffset.value_or(0); }
    int getPixelOffset() const { return m_pixelOffset.value_or(0); }
    bool hasLineOffset() const { return m_lineOffset.has_value(); }
    bool hasPixelOffset() const { return m_pixelOffset.has_value(); }
    void setLineOffset(int lines);
    void setPixelOffset(int pixels);
    // Whether the device holds the value this client last asked for (SentValue::holdsOwn).
    bool holdsOwn(Change change) const
    {
        return change == LineOffsetChanged ? m_lineSent.holdsOwn(m_lineOffset) : m_pixelSent.holdsOwn(m_pixelOffset);
    }

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::ReferenceBlock::Tags>>&& tags, const std::string& name);

private:
    void send(Protocols::ReferenceBlock::Tags tag, int value, const std::optional<int>& cached, SentValue<int>& sent);

    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    FerryLinkSubscribers<Change> m_subscribers{this};
    std::optional<int> m_lineOffset;
    std::optional<int> m_pixelOffset;
    SentValue<int> m_lineSent;
    SentValue<int> m_pixelSent;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class StreamSettingsBlockHandler {
public:
    enum Change : uint32_t {
        ServiceNameChanged = 0,
        StreamKeyChanged = 1,
        AvailableQualityLevelsChanged = 2,
        PreferredQualityLevelChanged = 3,
        StreamModeChanged = 4,
        LocalAddressChanged = 5,
        InternetAddressChanged = 6,
        InternetPortChanged = 7,
        TalkbackChannelsChanged = 8,
    };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using StreamMode = Protocols::StreamSettingsBlock::StreamMode;
    using TalkbackChannels = Protocols::StreamSettingsBlock::TalkbackChannels;

    explicit StreamSettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    StreamSettingsBlockHandler(const StreamSettingsBlockHandler&) = delete;
    StreamSettingsBlockHandler& operator=(const StreamSettingsBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback) { return m_subscribers.add(std::move(callback)); }
    void removeNotification(unsigned long id) { m_subscribers.remove(id); }

    std::string getServiceName() const { return m_serviceName; }
    std::string getStreamKey() const { return m_streamKey; }
    std::vector<std::string> getAvailableQualityLevels() const { return m_availableQualityLevels; }
    std::string getPreferredQualityLevel() const { return m_preferredQualityLevel; }
    StreamMode getStreamMode() const { return m_streamMode.value_or(StreamMode::LocalWithoutKey); }
    bool hasStreamMode() const { return m_streamMode.has_value(); }
    std::string getLocalAddress() const { return m_localAddress; }
    std::string getInternetAddress() const { return m_internetAddress; }
    unsigned short getInternetPort() const { return m_internetPort.value_or(0); }
    bool hasInternetPort() const { return m_internetPort.has_value(); }
    TalkbackChannels getTalkbackChannels() const { return m_talkbackChannels.value_or(TalkbackChannels::Off); }
    bool hasTalkbackChannels() const { return m_talkbackChannels.has_value(); }

    // Texts are sent when not empty and different from the text last asked for. A text holding a
    // carriage return or line feed cannot travel in a block: nothing is sent and false returned.
    bool setServiceName(const std::string& name);
    bool setStreamKey(const std::string& key);
    bool setPreferredQualityLevel(const std::string& level);
    bool setLocalAddress(const std::string& address);
    bool setInternetAddress(const std::string& address);
    void setStreamMode(StreamMode mode);
    void setInternetPort(unsigned short port);
    void setTalkbackChannels(TalkbackChannels channels);
    // Requests; always sent, never cached.
    void generateStreamKey();
    void detectInternetAddress();
    // Whether the device holds the value this client last asked for (SentValue::holdsOwn).
    bool holdsOwn(Change change) const;

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::StreamSettingsBlock::Tags>>&& tags, const std::string& name);

private:
    bool sendChange(Protocols::StreamSettingsBlock::Tags tag, Change change, const std::string& value,
                    const std::string& cached, SentValue<std::string>& sent);
    template <typename T>
    void sendChange(Protocols::StreamSettingsBlock::Tags tag, Change change, T value, const std::optional<T>& cached,
                    SentValue<T>& sent);

    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    FerryLinkSubscribers<Change> m_subscribers{this};
    std::string m_serviceName;
    std::string m_streamKey;
    std::vector<std::string> m_availableQualityLevels;
    std::string m_preferredQualityLevel;
    std::optional<StreamMode> m_streamMode;
    std::string m_localAddress;
    std::string m_internetAddress;
    std::optional<unsigned short> m_internetPort;
    std::optional<TalkbackChannels> m_talkbackChannels;
    SentValue<std::string> m_serviceNameSent;
    SentValue<std::string> m_streamKeySent;
    SentValue<std::string> m_preferredQualityLevelSent;
    SentValue<std::string> m_localAddressSent;
    SentValue<std::string> m_internetAddressSent;
    SentValue<StreamMode> m_streamModeSent;
    SentValue<unsigned short> m_internetPortSent;
    SentValue<TalkbackChannels> m_talkbackChannelsSent;
    bool m_keyGenerating = false;              // a key asked to be generated, not yet reported
    std::optional<std::string> m_generatedKey; // the key the device generated for it
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class StreamStatusBlockHandler {
public:
    enum Change : uint32_t { StatusChanged = 0, VideoModeChanged = 1, VideoBitrateChanged = 2, AudioBitrateChanged = 3 };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using Status = Protocols::StreamStatusBlock::Status;
    using VideoMode = Protocols::StreamStatusBlock::VideoMode;

    explicit StreamStatusBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    StreamStatusBlockHandler(const StreamStatusBlockHandler&) = delete;
    StreamStatusBlockHandler& operator=(const StreamStatusBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback) { return m_subscribers.add(std::move(callback)); }
    void removeNotification(unsigned long id) { m_subscribers.remove(id); }

    // Asks the device for its current stream state (an empty STREAM STATE block); onResult hears
    // the device's answer to the request (a refusal is no report).
    void refresh(AbstractBlockProtocolClient::SendResultFunction onResult = {});
    // Back to nothing reported (Idle, Unknown, 0, 0), telling no one: for a new connection,
    // whose reports alone count.
    void forget();
    Status getStatus() const { return m_status; }
    VideoMode getVideoMode() const { return m_videoMode; }
    int getVideoBitrate() const { return m_videoBitrate; }
    int getAudioBitrate() const { return m_audioBitrate; }

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::StreamStatusBlock::Tags>>&& tags, const std::string& name);

private:
    FerryLinkSubscribers<Change> m_subscribers{this};
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    Status m_status = Status::Idle;
    VideoMode m_videoMode = VideoMode::Unknown;
    int m_videoBitrate = 0;
    int m_audioBitrate = 0;
};

class StreamXMLBlockHandler {
public:
    using Notification = std::function<void()>;

    explicit StreamXMLBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ~StreamXMLBlockHandler();
    StreamXMLBlockHandler(const StreamXMLBlockHandler&) = delete;
    StreamXMLBlockHandler& operator=(const StreamXMLBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    void removeNotification(unsigned long id);

    // Asks the device for its document (an empty STREAM XML block).
    void requestXMLStream();
    std::string getXMLStream() const { return m_xml; }

    std::vector<BlockProtocol::Block> handleBlock(std::vector<Protocols::StreamXMLBlock::LineTag>&& lines,
                                                  const std::string& name);

private:
    using Entry = BlockHandlerNotificationEntry<void()>;

    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::string m_xml;
    static std::vector<Entry> s_registry;
};
