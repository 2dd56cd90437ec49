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

// Stores a report of a value a setter sends. The subscribers hear of it only once what was asked
// for is settled: an answer to an earlier ask never moves a control back from the hand's value.
template <typename T, typename C>
void takeReported(std::optional<T>& stored, const T& incoming, SentValue<T>& sent, C change, ChangeSet<C>& changes)
{
    ChangeSet<C> own;
    take(stored, incoming, change, own);
    if (sent.reported(incoming, !own.empty()))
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
    m_friendlyNameSent.ask(
        m_client, name,
        [](const std::string& label) {
            Block b = IdentityBlock::block();
            b.addKeyValue(IdentityBlock::encode(IdentityBlock::Tags::Label, label));
            return b;
        },
        [this](AbstractBlockProtocolClient::SendStatus status) {
            ChangeSet<Change> changes{FriendlyNameChanged};
            changes.setFailure(status);
            BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
        },
        m_self);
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
        if (IdentityBlock::decode(tag, label))
            takeReported(m_friendlyName, label, m_friendlyNameSent, FriendlyNameChanged, changes);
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
void UISettingsBlockHandler::send(UISettingsBlock::Tags tag, Change change, SentValue<T>& sent, const T& value)
{
    sent.ask(
        m_client, value,
        [tag](const T& v) {
            Block b = UISettingsBlock::block();
            b.addKeyValue(UISettingsBlock::encode(tag, v));
            return b;
        },
        [this, change](AbstractBlockProtocolClient::SendStatus status) {
            ChangeSet<Change> changes{change};
            changes.setFailure(status);
            BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
        },
        m_self);
}

void UISettingsBlockHandler::setCurrentLocale(const std::string& locale)
{
    if (m_localeSent.unchanged(locale, m_currentLocale))
        return;
    send(UISettingsBlock::Tags::CurrentLocale, CurrentLocaleChanged, m_localeSent, locale);
}

void UISettingsBlockHandler::setCurrentAudioMeter(const AudioMeterType& meter)
{
    if (m_audioMeterSent.unchanged(meter, m_currentAudioMeter))
        return;
    send(UISettingsBlock::Tags::CurrentAudioMeter, CurrentAudioMeterChanged, m_audioMeterSent, meter);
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
            if (UISettingsBlock::decode(tag, locale))
                takeReported(m_currentLocale, locale, m_localeSent, CurrentLocaleChanged, changes);
            break;
        }
        case UISettingsBlock::Tags::AvailableAudioMeters:
            UISettingsBlock::decode(tag, m_availableAudioMeters);
            break;
        case UISettingsBlock::Tags::CurrentAudioMeter: {
            AudioMeterType meter{};
            if (UISettingsBlock::decode(tag, meter))
                takeReported(m_currentAudioMeter, meter, m_audioMeterSent, CurrentAudioMeterChanged, changes);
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
