#pragma once

// Client block handlers of a device's network configuration: the device-wide "NETWORK" values,
// and per interface the "NETWORK INTERFACE %u" values with pending edits.
#include "AbstractBlockProtocolClient.h"
#include "BlockDescription.h"
#include "ChangeSet.h"
#include "NetworkBlock.h"
#include "NetworkInterfaceBlock.h"
#include "NotificationRegistry.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NetworkBlockHandler {
public:
    enum Change : uint32_t {
        InterfaceCountChanged = 0,
        DefaultInterfaceChanged = 1,
        StaticDnsServersChanged = 2,
        CurrentDnsServersChanged = 3,
    };
    using Notification = std::function<void(ChangeSet<Change>)>;
    using NotificationEntry = BlockHandlerNotificationEntry<void(ChangeSet<Change>)>;

    explicit NetworkBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    ~NetworkBlockHandler();
    NetworkBlockHandler(const NetworkBlockHandler&) = delete;
    NetworkBlockHandler& operator=(const NetworkBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    void removeNotification(unsigned long id);

    // 0 until reported; has... tells whether the device reported the value.
    int32_t getInterfaceCount() const { return m_interfaceCount.value_or(0); }
    int32_t getDefaultInterface() const { return m_defaultInterface.value_or(0); }
    bool hasInterfaceCount() const { return m_interfaceCount.has_value(); }
    bool hasDefaultInterface() const { return m_defaultInterface.has_value(); }
    std::vector<in_addr> getStaticDnsServers() const { return m_staticDnsServers.value_or(std::vector<in_addr>()); }
    std::vector<in_addr> getCurrentDnsServers() const { return m_currentDnsServers.value_or(std::vector<in_addr>()); }

    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Protocols::NetworkBlock::Tags>>&& tags,
                                                  const std::string& name);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::optional<int32_t> m_interfaceCount;
    std::optional<int32_t> m_defaultInterface;
    std::optional<std::vector<in_addr>> m_staticDnsServers;
    std::optional<std::vector<in_addr>> m_currentDnsServers;
    static std::vector<NotificationEntry> s_notificationRegistry;
};

class NetworkInterfaceBlockHandler {
public:
    using Tags = Protocols::NetworkInterfaceBlock::Tags;
    using AddressPair = Protocols::NetworkInterfaceBlock::AddressPair;
    using Notification = std::function<void(int, ChangeSet<Tags>)>;
    using NotificationEntry = BlockHandlerNotificationEntry<void(int, ChangeSet<Tags>)>;

    // Where an edit of a settable key stands: set by a setter, handed to the client by apply,
    // answered by "ACK"; a report of the key (or a refusal) ends it.
    enum class EditState { None, Edited, Sent, Acked };
    static constexpr size_t kSettableKeys = 5; // Priority, Dynamic IP, Static Addresses, Gateway, DNS

    struct NetworkInfo {
        // What the device reported; absent until it does.
        std::optional<std::string> name;
        std::optional<unsigned int> priority;
        std::optional<std::string> macAddress;
        std::optional<bool> dynamicIP;
        std::optional<std::vector<AddressPair>> staticAddresses;
        std::optional<in_addr> staticGateway;
        std::optional<std::vector<in_addr>> staticDnsServers;
        std::optional<std::vector<AddressPair>> currentAddresses;
        std::optional<in_addr> currentGateway;
        std::optional<std::vector<in_addr>> currentDnsServers;
        // Edits not yet confirmed by the device.
        std::optional<unsigned int> pendingPriority;
        std::optional<bool> pendingDynamicIP;
        std::optional<std::vector<AddressPair>> pendingStaticAddresses;
        std::optional<in_addr> pendingStaticGateway;
        std::optional<std::vector<in_addr>> pendingStaticDnsServers;
        std::array<EditState, kSettableKeys> editState{};
        std::array<uint64_t, kSettableKeys> editSerial{};
        std::array<bool, kSettableKeys> reportedSinceSend{};

        NetworkInfo() = default;
        NetworkInfo(NetworkInfo&&) = default;
        NetworkInfo& operator=(NetworkInfo&&) = default;
        NetworkInfo(const NetworkInfo&) = delete;
        NetworkInfo& operator=(const NetworkInfo&) = delete;
    };

    NetworkInterfaceBlockHandler(int32_t interfaceCount, std::shared_ptr<AbstractBlockProtocolClient> client);
    ~NetworkInterfaceBlockHandler();
    NetworkInterfaceBlockHandler(const NetworkInterfaceBlockHandler&) = delete;
    NetworkInterfaceBlockHandler& operator=(const NetworkInterfaceBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription(int index);
    unsigned long setNotification(Notification callback);
    void removeNotification(unsigned long id);

    bool validInterfaceNum(int index) const;

    std::string getName(int index) const;
    unsigned int getPriority(int index) const;
    bool getDynamicIP(int index) const;
    std::vector<AddressPair> getStaticAddresses(int index) const;
    std::vector<AddressPair> getCurrentAddresses(int index) const;
    in_addr getStaticGateway(int index) const;
    in_addr getCurrentGateway(int index) const;
    bool hasStaticDnsServers(int index) const;
    std::vector<in_addr> getStaticDnsServers(int index) const;
    bool hasCurrentDnsServers(int index) const;
    std::vector<in_addr> getCurrentDnsServers(int index) const;
    // Whether any edit of the interface is waiting (set, sent or answered but not yet reported).
    bool hasPendingEdits(int index) const;
    // Whether that key of the interface has an edit waiting.
    bool hasPendingEdit(int index, Tags key) const;

    void setPriority(int index, unsigned int priority);
    void setDynamicIP(int index, bool dynamicIP);
    void setStaticAddresses(int index, std::vector<AddressPair> addresses);
    void setStaticGateway(int index, in_addr gateway);
    void setStaticDnsServers(int index, std::vector<in_addr> servers);

    // Sends the edits not yet sent in one block. They keep showing through the getters until the
    // device reports the keys; a refusal or a missing answer drops them and notifies, failed.
    // onResult, when given, hears the device's answer after the handler has taken it (not
    // called when nothing was sent).
    void apply(int index, AbstractBlockProtocolClient::SendResultFunction onResult = {});
    // Drops every edit of the interface and notifies the keys that had one.
    void reset(int index);

    std::vector<BlockProtocol::Block> handleBlock(int index,
                                                  std::vector<BlockProtocol::Tag<Tags>>&& tags,
                                                  const std::string& name);

private:
    struct SentEdit {
        size_t slot;
        uint64_t serial;
    };

    void onApplyResult(int index, const std::vector<SentEdit>& sent, AbstractBlockProtocolClient::SendStatus status);
    void notify(int index, const ChangeSet<Tags>& changes);

    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::vector<NetworkInfo> m_interfaces;
    uint64_t m_nextSerial = 0;
    std::shared_ptr<NetworkInterfaceBlockHandler*> m_self;
    static std::vector<NotificationEntry> s_notificationRegistry;
};
