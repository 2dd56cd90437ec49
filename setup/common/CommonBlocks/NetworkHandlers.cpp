#include "NetworkHandlers.h"

using namespace Protocols;
using BlockProtocol::Block;
using BlockProtocol::Tag;

namespace {

template <typename T, typename C>
bool take(std::optional<T>& stored, const T& incoming, C change, ChangeSet<C>& changes)
{
    if (stored && *stored == incoming)
        return false;
    stored = incoming;
    changes.add(change);
    return true;
}

using Info = NetworkInterfaceBlockHandler::NetworkInfo;
using EditState = NetworkInterfaceBlockHandler::EditState;
using IfTags = NetworkInterfaceBlock::Tags;

// Calls f(pending, reported, tag) with the fields of one settable key; slots follow the order
// in which apply sends the keys.
template <typename F>
void withSlot(Info& n, size_t slot, F&& f)
{
    switch (slot) {
    case 0:
        f(n.pendingPriority, n.priority, IfTags::Priority);
        break;
    case 1:
        f(n.pendingDynamicIP, n.dynamicIP, IfTags::DynamicIP);
        break;
    case 2:
        f(n.pendingStaticAddresses, n.staticAddresses, IfTags::StaticAddresses);
        break;
    case 3:
        f(n.pendingStaticGateway, n.staticGateway, IfTags::StaticGateway);
        break;
    case 4:
        f(n.pendingStaticDnsServers, n.staticDnsServers, IfTags::StaticDnsServers);
        break;
    default:
        break;
    }
}

// A report of a settable key: an edit already sent ends when the report shows it, or with any
// report once the device has acknowledged it. Unsent edits stay.
template <typename T>
void settle(Info& n, size_t slot, std::optional<T>& pending, const std::optional<T>& reported, IfTags tag,
            ChangeSet<IfTags>& changes)
{
    EditState& state = n.editState[slot];
    if (!pending || (state != EditState::Sent && state != EditState::Acked))
        return;
    if (state == EditState::Sent) {
        n.reportedSinceSend[slot] = true;
        if (*pending == *reported) {
            pending.reset();
            state = EditState::None;
        }
        return;
    }
    const bool visibleChange = *pending != *reported;
    pending.reset();
    state = EditState::None;
    if (visibleChange)
        changes.add(tag);
}

template <typename T>
void setEdit(Info& n, size_t slot, std::optional<T>& pending, T&& value)
{
    pending = std::move(value);
    n.editState[slot] = EditState::Edited;
}

} // namespace

// ---- NetworkBlockHandler -----------------------------------------------------------------

std::vector<NetworkBlockHandler::NotificationEntry> NetworkBlockHandler::s_notificationRegistry;

NetworkBlockHandler::NetworkBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
{
}

NetworkBlockHandler::~NetworkBlockHandler()
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription NetworkBlockHandler::getBlockDescription()
{
    return NetworkBlock::getDescription([this](std::vector<Tag<NetworkBlock::Tags>>&& tags, const std::string& name) {
        return handleBlock(std::move(tags), name);
    });
}

unsigned long NetworkBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void(ChangeSet<Change>)>::add(s_notificationRegistry, this, std::move(callback));
}

void NetworkBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void(ChangeSet<Change>)>::remove(s_notificationRegistry, id);
}

std::vector<Block> NetworkBlockHandler::handleBlock(std::vector<Tag<NetworkBlock::Tags>>&& tags, const std::string&)
{
    if (tags.empty())
        return {};
    ChangeSet<Change> changes;
    for (const auto& tag : tags) {
        switch (tag.tag) {
        case NetworkBlock::Tags::InterfaceCount:
        case NetworkBlock::Tags::DefaultInterface: {
            int32_t number = 0;
            if (!NetworkBlock::decode(tag, number))
                break;
            if (tag.tag == NetworkBlock::Tags::InterfaceCount)
                take(m_interfaceCount, number, InterfaceCountChanged, changes);
            else
                take(m_defaultInterface, number, DefaultInterfaceChanged, changes);
            break;
        }
        case NetworkBlock::Tags::StaticDnsServers:
        case NetworkBlock::Tags::CurrentDnsServers: {
            std::vector<in_addr> list;
            if (!NetworkBlock::decode(tag, list))
                break;
            if (tag.tag == NetworkBlock::Tags::StaticDnsServers)
                take(m_staticDnsServers, list, StaticDnsServersChanged, changes);
            else
                take(m_currentDnsServers, list, CurrentDnsServersChanged, changes);
            break;
        }
        }
    }
    if (!changes.empty())
        BlockHandlerRegistry<void(ChangeSet<Change>)>::dispatch(s_notificationRegistry, this, changes);
    return {};
}

// ---- NetworkInterfaceBlockHandler --------------------------------------------------------

std::vector<NetworkInterfaceBlockHandler::NotificationEntry> NetworkInterfaceBlockHandler::s_notificationRegistry;

NetworkInterfaceBlockHandler::NetworkInterfaceBlockHandler(int32_t interfaceCount,
                                                           std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
    , m_self(std::make_shared<NetworkInterfaceBlockHandler*>(this))
{
    const int32_t count = interfaceCount > 0 ? interfaceCount : 0;
    m_interfaces.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        m_interfaces.emplace_back();
}

NetworkInterfaceBlockHandler::~NetworkInterfaceBlockHandler()
{
    BlockHandlerRegistry<void(int, ChangeSet<Tags>)>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription NetworkInterfaceBlockHandler::getBlockDescription(int index)
{
    return NetworkInterfaceBlock::getDescription(index,
                                                 [this, index](std::vector<Tag<Tags>>&& tags, const std::string& name) {
                                                     return handleBlock(index, std::move(tags), name);
                                                 });
}

unsigned long NetworkInterfaceBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void(int, ChangeSet<Tags>)>::add(s_notificationRegistry, this, std::move(callback));
}

void NetworkInterfaceBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void(int, ChangeSet<Tags>)>::remove(s_notificationRegistry, id);
}

void NetworkInterfaceBlockHandler::notify(int index, const ChangeSet<Tags>& changes)
{
    BlockHandlerRegistry<void(int, ChangeSet<Tags>)>::dispatch(s_notificationRegistry, this, index, changes);
}

bool NetworkInterfaceBlockHandler::validInterfaceNum(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_interfaces.size();
}

std::string NetworkInterfaceBlockHandler::getName(int index) const
{
    return validInterfaceNum(index) ? m_interfaces[index].name.value_or(std::string()) : std::string();
}

unsigned int NetworkInterfaceBlockHandler::getPriority(int index) const
{
    if (!validInterfaceNum(index))
        return 0;
    const Info& n = m_interfaces[index];
    return n.pendingPriority ? *n.pendingPriority : n.priority.value_or(0);
}

bool NetworkInterfaceBlockHandler::getDynamicIP(int index) const
{
    if (!validInterfaceNum(index))
        return false;
    const Info& n = m_interfaces[index];
    return n.pendingDynamicIP ? *n.pendingDynamicIP : n.dynamicIP.value_or(true);
}

std::vector<NetworkInterfaceBlockHandler::AddressPair> NetworkInterfaceBlockHandler::getStaticAddresses(int index) const
{
    if (!validInterfaceNum(index))
        return {};
    const Info& n = m_interfaces[index];
    return n.pendingStaticAddresses ? *n.pendingStaticAddresses
                                    : n.staticAddresses.value_or(std::vector<AddressPair>());
}

std::vector<NetworkInterfaceBlockHandler::AddressPair> NetworkInterfaceBlockHandler::getCurrentAddresses(int index) const
{
    if (!validInterfaceNum(index))
        return {};
    return m_interfaces[index].currentAddresses.value_or(std::vector<AddressPair>());
}

in_addr NetworkInterfaceBlockHandler::getStaticGateway(int index) const
{
    if (!validInterfaceNum(index))
        return in_addr{};
    const Info& n = m_interfaces[index];
    return n.pendingStaticGateway ? *n.pendingStaticGateway : n.staticGateway.value_or(in_addr{});
}

in_addr NetworkInterfaceBlockHandler::getCurrentGateway(int index) const
{
    return validInterfaceNum(index) ? m_interfaces[index].currentGateway.value_or(in_addr{}) : in_addr{};
}

bool NetworkInterfaceBlockHandler::hasStaticDnsServers(int index) const
{
    return validInterfaceNum(index) && m_interfaces[index].staticDnsServers.has_value();
}

std::vector<in_addr> NetworkInterfaceBlockHandler::getStaticDnsServers(int index) const
{
    if (!validInterfaceNum(index))
        return {};
    const Info& n = m_interfaces[index];
    return n.pendingStaticDnsServers ? *n.pendingStaticDnsServers : n.staticDnsServers.value_or(std::vector<in_addr>());
}

bool NetworkInterfaceBlockHandler::hasCurrentDnsServers(int index) const
{
    return validInterfaceNum(index) && m_interfaces[index].currentDnsServers.has_value();
}

std::vector<in_addr> NetworkInterfaceBlockHandler::getCurrentDnsServers(int index) const
{
    return validInterfaceNum(index) ? m_interfaces[index].currentDnsServers.value_or(std::vector<in_addr>())
                                    : std::vector<in_addr>();
}

bool NetworkInterfaceBlockHandler::hasPendingEdits(int index) const
{
    if (!validInterfaceNum(index))
        return false;
    const Info& n = m_interfaces[index];
    return n.pendingPriority || n.pendingDynamicIP || n.pendingStaticAddresses || n.pendingStaticGateway
        || n.pendingStaticDnsServers;
}

bool NetworkInterfaceBlockHandler::hasPendingEdit(int index, Tags key) const
{
    if (!validInterfaceNum(index))
        return false;
    const Info& n = m_interfaces[index];
    switch (key) {
    case IfTags::Priority:
        return n.pendingPriority.has_value();
    case IfTags::DynamicIP:
        return n.pendingDynamicIP.has_value();
    case IfTags::StaticAddresses:
        return n.pendingStaticAddresses.has_value();
    case IfTags::StaticGateway:
        return n.pendingStaticGateway.has_value();
    case IfTags::StaticDnsServers:
        return n.pendingStaticDnsServers.has_value();
    default:
        return false;
    }
}

void NetworkInterfaceBlockHandler::setPriority(int index, unsigned int priority)
{
    if (validInterfaceNum(index))
        setEdit(m_interfaces[index], 0, m_interfaces[index].pendingPriority, std::move(priority));
}

void NetworkInterfaceBlockHandler::setDynamicIP(int index, bool dynamicIP)
{
    if (validInterfaceNum(index))
        setEdit(m_interfaces[index], 1, m_interfaces[index].pendingDynamicIP, std::move(dynamicIP));
}

void NetworkInterfaceBlockHandler::setStaticAddresses(int index, std::vector<AddressPair> addresses)
{
    if (validInterfaceNum(index))
        setEdit(m_interfaces[index], 2, m_interfaces[index].pendingStaticAddresses, std::move(addresses));
}

void NetworkInterfaceBlockHandler::setStaticGateway(int index, in_addr gateway)
{
    if (validInterfaceNum(index))
        setEdit(m_interfaces[index], 3, m_interfaces[index].pendingStaticGateway, std::move(gateway));
}

void NetworkInterfaceBlockHandler::setStaticDnsServers(int index, std::vector<in_addr> servers)
{
    if (validInterfaceNum(index))
        setEdit(m_interfaces[index], 4, m_interfaces[index].pendingStaticDnsServers, std::move(servers));
}

void NetworkInterfaceBlockHandler::apply(int index, AbstractBlockProtocolClient::SendResultFunction onResult)
{
    if (!validInterfaceNum(index))
        return;
    Info& n = m_interfaces[index];
    Block b = NetworkInterfaceBlock::block(index);
    std::vector<SentEdit> sent;
    for (size_t slot = 0; slot < kSettableKeys; ++slot) {
        withSlot(n, slot, [&](auto& pending, auto&, IfTags tag) {
            if (!pending || n.editState[slot] != EditState::Edited)
                return;
            b.addKeyValue(NetworkInterfaceBlock::encode(tag, *pending));
            n.editState[slot] = EditState::Sent;
            n.editSerial[slot] = ++m_nextSerial;
            n.reportedSinceSend[slot] = false;
            sent.push_back(SentEdit{slot, n.editSerial[slot]});
        });
    }
    if (sent.empty())
        return;
    std::weak_ptr<NetworkInterfaceBlockHandler*> self = m_self;
    m_client->sendBlockReportingResult(std::move(b), [self, index, sent, onResult = std::move(onResult)](
                                                          AbstractBlockProtocolClient::SendStatus status) {
        if (const auto alive = self.lock())
            (*alive)->onApplyResult(index, sent, status);
        if (onResult)
            onResult(status);
    });
}

void NetworkInterfaceBlockHandler::onApplyResult(int index, const std::vector<SentEdit>& sent,
                                                 AbstractBlockProtocolClient::SendStatus status)
{
    if (!validInterfaceNum(index))
        return;
    Info& n = m_interfaces[index];
    ChangeSet<Tags> changes;
    for (const SentEdit& e : sent) {
        withSlot(n, e.slot, [&](auto& pending, auto& reported, IfTags tag) {
            const bool current = pending && n.editSerial[e.slot] == e.serial && n.editState[e.slot] == EditState::Sent;
            if (status != AbstractBlockProtocolClient::Ack) {
                changes.add(tag);
                if (current) {
                    pending.reset();
                    n.editState[e.slot] = EditState::None;
                }
                return;
            }
            if (!current)
                return;
            if (!n.reportedSinceSend[e.slot]) {
                n.editState[e.slot] = EditState::Acked;
                return;
            }
            const bool visibleChange = !reported || *pending != *reported;
            pending.reset();
            n.editState[e.slot] = EditState::None;
            if (visibleChange)
                changes.add(tag);
        });
    }
    if (status != AbstractBlockProtocolClient::Ack)
        changes.setFailure(status);
    if (!changes.empty())
        notify(index, changes);
}

void NetworkInterfaceBlockHandler::reset(int index)
{
    if (!validInterfaceNum(index))
        return;
    Info& n = m_interfaces[index];
    ChangeSet<Tags> changes;
    for (size_t slot = 0; slot < kSettableKeys; ++slot) {
        withSlot(n, slot, [&](auto& pending, auto&, IfTags tag) {
            n.editState[slot] = EditState::None;
            if (!pending)
                return;
            pending.reset();
            changes.add(tag);
        });
    }
    if (!changes.empty())
        notify(index, changes);
}

std::vector<Block> NetworkInterfaceBlockHandler::handleBlock(int index, std::vector<Tag<Tags>>&& tags,
                                                             const std::string&)
{
    if (!validInterfaceNum(index) || tags.empty())
        return {};
    Info& n = m_interfaces[index];
    ChangeSet<Tags> changes;
    for (const auto& tag : tags) {
        switch (tag.tag) {
        case IfTags::Name:
        case IfTags::MacAddress: {
            if (tag.value.empty())
                break;
            take(tag.tag == IfTags::Name ? n.name : n.macAddress, tag.value, tag.tag, changes);
            break;
        }
        case IfTags::Priority: {
            unsigned int v = 0;
            if (NetworkInterfaceBlock::decode(tag, v)) {
                take(n.priority, v, tag.tag, changes);
                settle(n, 0, n.pendingPriority, n.priority, tag.tag, changes);
            }
            break;
        }
        case IfTags::DynamicIP: {
            bool v = false;
            if (NetworkInterfaceBlock::decode(tag, v)) {
                take(n.dynamicIP, v, tag.tag, changes);
                settle(n, 1, n.pendingDynamicIP, n.dynamicIP, tag.tag, changes);
            }
            break;
        }
        case IfTags::StaticAddresses:
        case IfTags::CurrentAddresses: {
            std::vector<AddressPair> v;
            if (!NetworkInterfaceBlock::decode(tag, v))
                break;
            if (tag.tag == IfTags::StaticAddresses) {
                take(n.staticAddresses, v, tag.tag, changes);
                settle(n, 2, n.pendingStaticAddresses, n.staticAddresses, tag.tag, changes);
            } else {
                take(n.currentAddresses, v, tag.tag, changes);
            }
            break;
        }
        case IfTags::StaticGateway:
        case IfTags::CurrentGateway: {
            in_addr v{};
            if (!NetworkInterfaceBlock::decode(tag, v))
                break;
            if (tag.tag == IfTags::StaticGateway) {
                take(n.staticGateway, v, tag.tag, changes);
                settle(n, 3, n.pendingStaticGateway, n.staticGateway, tag.tag, changes);
            } else {
                take(n.currentGateway, v, tag.tag, changes);
            }
            break;
        }
        case IfTags::StaticDnsServers:
        case IfTags::CurrentDnsServers: {
            std::vector<in_addr> v;
            if (!NetworkInterfaceBlock::decode(tag, v))
                break;
            if (tag.tag == IfTags::StaticDnsServers) {
                take(n.staticDnsServers, v, tag.tag, changes);
                settle(n, 4, n.pendingStaticDnsServers, n.staticDnsServers, tag.tag, changes);
            } else {
                take(n.currentDnsServers, v, tag.tag, changes);
            }
            break;
        }
        }
    }
    if (!changes.empty())
        notify(index, changes);
    return {};
}
