#pragma once

// Client block handlers without reported values: the end of the device's preamble, and the
// firmware update conversation.
#include "AbstractBlockProtocolClient.h"
#include "BlockDescription.h"
#include "FirmwareUpdateBlock.h"
#include "NotificationRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EndPreambleBlockHandler {
public:
    using Notification = std::function<void()>;
    using NotificationEntry = BlockHandlerNotificationEntry<void()>;

    EndPreambleBlockHandler() = default;
    ~EndPreambleBlockHandler();
    EndPreambleBlockHandler(const EndPreambleBlockHandler&) = delete;
    EndPreambleBlockHandler& operator=(const EndPreambleBlockHandler&) = delete;

    BlockProtocol::BlockDescription getBlockDescription();
    unsigned long setNotification(Notification callback);
    static void removeNotification(unsigned long id);
    std::vector<BlockProtocol::Block> handleBlock(const std::string& name);

private:
    static std::vector<NotificationEntry> s_notificationRegistry;
};

class FirmwareUpdateClientBlockHandler {
public:
    explicit FirmwareUpdateClientBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    FirmwareUpdateClientBlockHandler(const FirmwareUpdateClientBlockHandler&) = delete;
    FirmwareUpdateClientBlockHandler& operator=(const FirmwareUpdateClientBlockHandler&) = delete;

    void registerCallbacks(std::function<void(unsigned short)> onPort,
                           std::function<void(Protocols::FirmwareUpdate::Status)> onStatus);
    BlockProtocol::BlockDescription getBlockDescription();
    // Asks for an upload port for an image of size bytes. A refused or unanswered request is
    // reported to the status callback as Failed.
    void requestFirmwareUpdate(unsigned int size);
    std::vector<BlockProtocol::Block> handleFirmwareUpdateBlock(
        std::vector<BlockProtocol::Tag<Protocols::FirmwareUpdate::Tags>>&& tags, const std::string& name);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    std::function<void(unsigned short)> m_portCallback;
    std::function<void(Protocols::FirmwareUpdate::Status)> m_statusCallback;
    // Lets a late answer find out that the handler is gone.
    std::shared_ptr<FirmwareUpdateClientBlockHandler*> m_self;
};
