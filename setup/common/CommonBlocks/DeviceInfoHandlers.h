#pragma once

// Client block handlers of a device's general information: identity (the label), version texts,
// user-interface settings and the factory reset.
#include "AbstractBlockProtocolClient.h"
#include "BlockDescription.h"
#include "ChangeSet.h"
#include "IdentityBlock.h"
#include "NotificationRegistry.h"
#include "SentValue.h"
#include "ShutdownBlock.h"
#include "UISettingsBlock.h"
#include "VersionBlock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IdentityBlockHandler {
public:
    enum Change : uint32_t { FriendlyNameChanged = 0 };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using NotificationEntry = BlockHandlerNotificationEntry<void(ChangeSet<Change>)>;

    explicit IdentityBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ~IdentityBlockHandler();
    IdentityBlockHandler(const IdentityBlockHandler&) = delete;
    IdentityBlockHandler& operator=(const IdentityBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    static void removeNotification(unsigned long id);

    // Asks the device for a new label unless it was the last asked for (or, with nothing
    // outstanding, the reported one); the label shown stays the reported one until the device
    // reports the new one. A refusal or a missing answer notifies {FriendlyNameChanged}, failed.
    void setFriendlyName(const std::string& name);
    std::string getFriendlyName() const { return m_friendlyName.value_or(std::string()); }
    bool hasFriendlyName() const { return m_friendlyName.has_value(); }
    // Whether the device holds the value this client last asked for (SentValue::holdsOwn).
    bool holdsOwn(Change) const { return m_friendlyNameSent.holdsOwn(m_friendlyName); }

    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Protocols::IdentityBlock::Tags>>&& tags,
                                                  const std::string& name);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::optional<std::string> m_friendlyName;
    SentValue<std::string> m_friendlyNameSent;
    std::shared_ptr<IdentityBlockHandler*> m_self;
    static std::vector<NotificationEntry> s_notificationRegistry;
};

class VersionBlockHandler {
public:
    enum Change : uint32_t {
        ProductIDChanged = 0,
        HardwareRevisionChanged = 1,
        SoftwareVersionChanged = 2,
        ReleaseVersionChanged = 3,
    };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using NotificationEntry = BlockHandlerNotificationEntry<void(ChangeSet<Change>)>;

    VersionBlockHandler() = default;
    ~VersionBlockHandler();
    VersionBlockHandler(const VersionBlockHandler&) = delete;
    VersionBlockHandler& operator=(const VersionBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    void removeNotification(unsigned long id);

    // "0000", "00", "0000" and "0.0" until the device reports.
    std::string getProductID() const { return m_productID.value_or("0000"); }
    std::string getHardwareRevision() const { return m_hardwareRevision.value_or("00"); }
    std::string getSoftwareVersion() const { return m_softwareVersion.value_or("0000"); }
    std::string getReleaseVersion() const { return m_releaseVersion.value_or("0.0"); }
    // True once the device has reported a hardware version.
    bool hasHardwareRevision() const { return m_hardwareRevision.has_value(); }

    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Protocols::VersionBlock::Tags>>&& tags,
                                                  const std::string& name);

private:
    std::optional<std::string> m_productID;
    std::optional<std::string> m_hardwareRevision;
    std::optional<std::string> m_softwareVersion;
    std::optional<std::string> m_releaseVersion;
    static std::vector<NotificationEntry> s_notificationRegistry;
};

class UISettingsBlockHandler {
public:
    enum Change : uint32_t { CurrentLocaleChanged = 0, CurrentAudioMeterChanged = 1 };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using NotificationEntry = BlockHandlerNotificationEntry<void(ChangeSet<Change>)>;
    using AudioMeterType = Protocols::UISettingsBlock::AudioMeterType;

    explicit UISettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ~UISettingsBlockHandler();
    UISettingsBlockHandler(const UISettingsBlockHandler&) = delete;
    UISettingsBlockHandler& operator=(const UISettingsBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    void removeNotification(unsigned long id);

    std::vector<std::string> getAvailableLocales() const { return m_availableLocales; }
    std::string getCurrentLocale() const { return m_currentLocale.value_or(std::string()); }
    bool hasCurrentLocale() const { return m_currentLocale.has_value(); }
    // Sends only when the locale differs from the one last asked for (with nothing outstanding,
    // the reported one, or none was reported). A refusal
    // or a missing answer notifies {CurrentLocaleChanged}, failed.
    void setCurrentLocale(const std::string& locale);

    std::vector<AudioMeterType> getAvailableAudioMeters() const { return m_availableAudioMeters; }
    // PpmMinus20dB until the device reports its meter.
    AudioMeterType getCurrentAudioMeter() const { return m_currentAudioMeter.value_or(AudioMeterType::PpmMinus20dB); }
    bool hasCurrentAudioMeter() const { return m_currentAudioMeter.has_value(); }
    void setCurrentAudioMeter(const AudioMeterType& meter);
    // Whether the device holds the value this client last asked for (SentValue::holdsOwn).
    bool holdsOwn(Change change) const
    {
        return change == CurrentLocaleChanged ? m_localeSent.holdsOwn(m_currentLocale)
                                              : m_audioMeterSent.holdsOwn(m_currentAudioMeter);
    }

    std::vector<BlockProtocol::Block>
    handleBlock(std::vector<BlockProtocol::Tag<Protocols::UISettingsBlock::Tags>>&& tags, const std::string& name);

private:
    template <typename T>
    void send(Protocols::UISettingsBlock::Tags tag, Change change, SentValue<T>& sent, const T& value);

    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::vector<std::string> m_availableLocales;
    std::optional<std::string> m_currentLocale;
    std::vector<AudioMeterType> m_availableAudioMeters;
    std::optional<AudioMeterType> m_currentAudioMeter;
    SentValue<std::string> m_localeSent;
    SentValue<AudioMeterType> m_audioMeterSent;
    std::shared_ptr<UISettingsBlockHandler*> m_self;
    static std::vector<NotificationEntry> s_notificationRegistry;
};

class ShutdownBlockHandler {
public:
    explicit ShutdownBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ShutdownBlockHandler(const ShutdownBlockHandler&) = delete;
    ShutdownBlockHandler& operator=(const ShutdownBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    // Sends "Action: Factory Reset". onResult, when given, hears the device's answer.
    void factoryReset(AbstractBlockProtocolClient::SendResultFunction onResult = {});

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
};
