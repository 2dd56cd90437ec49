#include "DeviceInfoHandlers.h"

using namespace Protocols;
using BlockProtocol::Block;
using BlockProtocol::Tag;

namespace {

// Copies the value in when it differs (absent counts as different) and records the change.
template <typename T, typename C>
void take(std::optional<T>& stored, const T& incoming, C change, ChangeSet<C>& changes)
{
    if (stored && *stored == incoming)
        return;
    stored = incoming;
    changes.add(change);
}

} // namespace

// ---- IdentityBlockHandler ----------------------------------------------------------------

std::vector<IdentityBlockHandler::NotificationEntry> IdentityBlockHandler::s_notificationRegistry;

IdentityBlockHandler::IdentityBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
    , m_self(std::make_shared<IdentityBlockHandler*>(this))
{
}

IdentityBlockHandler::~IdentityBlockHandler()
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription IdentityBlockHandler::getBlockDescription()
{
    return IdentityBlock::getDescription([this](std::vector<Tag<IdentityBlock::Tags>>&& tags, const std::string& name) {
        return handleBlock(std::move(tags), name);
    });
}

unsigned long IdentityBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void(ChangeSet<Change>)>::add(s_notificationRegistry, this, std::move(callback));
}

void IdentityBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::remove(s_notificationRegistry, id);
}

void IdentityBlockHandler::setFriendlyName(const std::string& name)
{
    if (name.empty() || m_friendlyNameSent.unchanged(name, m_friendlyName))
        return;
    Block b = IdentityBlock::block();
    b.addKeyValue(IdentityBlock::encode(IdentityBlock::Tags::Label, name));
    std::weak_ptr<IdentityBlockHandler*> self = m_self;
    const uint64_t serial = m_friendlyNameSent.sent(name);
    m_client->sendBlockReportingResult(std::move(b), [self, serial](AbstractBlockProtocolClient::SendStatus status) {
        const auto alive = self.lock();
        if (!alive)
            return;
        (*alive)->m_friendlyNameSent.answered(serial, status);
        if (status == AbstractBlockProtocolClient::Ack)
            return;
        ChangeSet<Change> changes{FriendlyNameChanged};
        changes.setFailure(status);
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, *alive, changes);
    });
}

std::vector<Block> IdentityBlockHandler::handleBlock(std::vector<Tag<IdentityBlock::Tags>>&& tags, const std::string&)
{
    if (tags.empty())
        return {};
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        if (tag.tag != IdentityBlock::Tags::Label)
            continue;
        std::string label;
        if (IdentityBlock::decode(tag, label)) {
            m_friendlyNameSent.reported(label);
            take(m_friendlyName, label, FriendlyNameChanged, changes);
        }
    }
    if (!changes.empty())
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
    return {};
}

// ---- VersionBlockHandler -----------------------------------------------------------------

std::vector<VersionBlockHandler::NotificationEntry> VersionBlockHandler::s_notificationRegistry;

VersionBlockHandler::~VersionBlockHandler()
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription VersionBlockHandler::getBlockDescription()
{
    return VersionBlock::getDescription([this](std::vector<Tag<VersionBlock::Tags>>&& tags, const std::string& name) {
        return handleBlock(std::move(tags), name);
    });
}

unsigned long VersionBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void(ChangeSet<Change>)>::add(s_notificationRegistry, this, std::move(callback));
}

void VersionBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::remove(s_notificationRegistry, id);
}

std::vector<Block> VersionBlockHandler::handleBlock(std::vector<Tag<VersionBlock::Tags>>&& tags, const std::string&)
{
    if (tags.empty())
        return {};
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        std::string text;
        if (!VersionBlock::decode(tag, text))
            continue;
        switch (tag.tag) {
        case VersionBlock::Tags::ProductId:
            take(m_productID, text, ProductIDChanged, changes);
            break;
        case VersionBlock::Tags::HardwareVersion:
            take(m_hardwareRevision, text, HardwareRevisionChanged, changes);
            break;
        case VersionBlock::Tags::SoftwareVersion:
            take(m_softwareVersion, text, SoftwareVersionChanged, changes);
            break;
        case VersionBlock::Tags::SoftwareRelease:
            take(m_releaseVersion, text, ReleaseVersionChanged, changes);
            break;
        }
    }
    if (!changes.empty())
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
    return {};
}

// ---- UISettingsBlockHandler --------------------------------------------------------------

std::vector<UISettingsBlockHandler::NotificationEntry> UISettingsBlockHandler::s_notificationRegistry;

UISettingsBlockHandler::UISettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
    , m_self(std::make_shared<UISettingsBlockHandler*>(this))
{
}

UISettingsBlockHandler::~UISettingsBlockHandler()
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription UISettingsBlockHandler::getBlockDescription()
{
    return UISettingsBlock::getDescription(
        [this](std::vector<Tag<UISettingsBlock::Tags>>&& tags, const std::string& name) {
            return handleBlock(std::move(tags), name);
        });
}

unsigned long UISettingsBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void(ChangeSet<Change>)>::add(s_notificationRegistry, this, std::move(callback));
}

void UISettingsBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::remove(s_notificationRegistry, id);
}

template <typename T>
void UISettingsBlockHandler::send(BlockProtocol::KeyValuePair&& pair, Change change, SentValue<T>& sent,
                                  const T& value)
{
    Block b = UISettingsBlock::block();
    b.addKeyValue(std::move(pair));
    std::weak_ptr<UISettingsBlockHandler*> self = m_self;
    const uint64_t serial = sent.sent(value);
    m_client->sendBlockReportingResult(std::move(b), [self, change, &sent, serial](
                                                          AbstractBlockProtocolClient::SendStatus status) {
        const auto alive = self.lock();
        if (!alive)
            return;
        sent.answered(serial, status);
        if (status == AbstractBlockProtocolClient::Ack)
            return;
        ChangeSet<Change> changes{change};
        changes.setFailure(status);
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, *alive, changes);
    });
}

void UISettingsBlockHandler::setCurrentLocale(const std::string& locale)
{
    if (m_localeSent.unchanged(locale, m_currentLocale))
        return;
    send(UISettingsBlock::encode(UISettingsBlock::Tags::CurrentLocale, locale), CurrentLocaleChanged, m_localeSent,
         locale);
}

void UISettingsBlockHandler::setCurrentAudioMeter(const AudioMeterType& meter)
{
    if (m_audioMeterSent.unchanged(meter, m_currentAudioMeter))
        return;
    send(UISettingsBlock::encode(UISettingsBlock::Tags::CurrentAudioMeter, meter), CurrentAudioMeterChanged,
         m_audioMeterSent, meter);
}

std::vector<Block> UISettingsBlockHandler::handleBlock(std::vector<Tag<UISettingsBlock::Tags>>&& tags,
                                                       const std::string&)
{
    if (tags.empty())
        return {};
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        switch (tag.tag) {
        case UISettingsBlock::Tags::AvailableLocales:
            UISettingsBlock::decode(tag, m_availableLocales);
            break;
        case UISettingsBlock::Tags::CurrentLocale: {
            std::string locale;
            if (UISettingsBlock::decode(tag, locale)) {
                m_localeSent.reported(locale);
                take(m_currentLocale, locale, CurrentLocaleChanged, changes);
            }
            break;
        }
        case UISettingsBlock::Tags::AvailableAudioMeters:
            UISettingsBlock::decode(tag, m_availableAudioMeters);
            break;
        case UISettingsBlock::Tags::CurrentAudioMeter: {
            AudioMeterType meter{};
            if (UISettingsBlock::decode(tag, meter)) {
                m_audioMeterSent.reported(meter);
                take(m_currentAudioMeter, meter, CurrentAudioMeterChanged, changes);
            }
            break;
        }
        }
    }
    if (!changes.empty())
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
    return {};
}

// ---- ShutdownBlockHandler ----------------------------------------------------------------

ShutdownBlockHandler::ShutdownBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

BlockProtocol::BlockDescription ShutdownBlockHandler::getBlockDescription()
{
    return ShutdownBlock::getDescription(
        [](std::vector<Tag<ShutdownBlock::Tags>>&&, const std::string&) { return std::vector<Block>(); });
}

void ShutdownBlockHandler::factoryReset(AbstractBlockProtocolClient::SendResultFunction onResult)
{
    Block b = ShutdownBlock::block();
    b.addKeyValue(ShutdownBlock::encode(ShutdownBlock::Tags::Action, ShutdownBlock::Action::FactoryReset));
    if (onResult)
        m_client->sendBlockReportingResult(std::move(b), std::move(onResult));
    else
        m_client->sendBlock(std::move(b));
}
