#include "BlockHandlers.h"

#include "AbstractBlockProtocolClient.h"
#include "Preamble.h"

AbstractBlockProtocolClient::~AbstractBlockProtocolClient() = default;

std::vector<EndPreambleBlockHandler::NotificationEntry> EndPreambleBlockHandler::s_notificationRegistry;

EndPreambleBlockHandler::~EndPreambleBlockHandler()
{
    BlockHandlerRegistry<void()>::removeOwner(s_notificationRegistry, this);
}

BlockProtocol::BlockDescription EndPreambleBlockHandler::getBlockDescription()
{
    return BlockProtocol::EndPreamble::getBlockDescription([this](const std::string& name) { return handleBlock(name); });
}

unsigned long EndPreambleBlockHandler::setNotification(Notification callback)
{
    return BlockHandlerRegistry<void()>::add(s_notificationRegistry, this, std::move(callback));
}

void EndPreambleBlockHandler::removeNotification(unsigned long id)
{
    BlockHandlerRegistry<void()>::remove(s_notificationRegistry, id);
}

std::vector<BlockProtocol::Block> EndPreambleBlockHandler::handleBlock(const std::string&)
{
    BlockHandlerRegistry<void()>::dispatch(s_notificationRegistry, this);
    return {};
}

// ---- FirmwareUpdateClientBlockHandler ----------------------------------------------------

using namespace Protocols;

FirmwareUpdateClientBlockHandler::FirmwareUpdateClientBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client)
    : m_client(std::move(client))
    , m_self(std::make_shared<FirmwareUpdateClientBlockHandler*>(this))
{
}

void FirmwareUpdateClientBlockHandler::registerCallbacks(std::function<void(unsigned short)> onPort,
                                                         std::function<void(FirmwareUpdate::Status)> onStatus)
{
    m_portCallback = std::move(onPort);
    m_statusCallback = std::move(onStatus);
}

BlockProtocol::BlockDescription FirmwareUpdateClientBlockHandler::getBlockDescription()
{
    return FirmwareUpdate::getClientBlockDescription(
        [this](std::vector<BlockProtocol::Tag<FirmwareUpdate::Tags>>&& tags, const std::string& name) {
            return handleFirmwareUpdateBlock(std::move(tags), name);
        });
}

void FirmwareUpdateClientBlockHandler::requestFirmwareUpdate(unsigned int size)
{
    BlockProtocol::Block b = FirmwareUpdate::block();
    b.addKeyValue(FirmwareUpdate::encode(FirmwareUpdate::Tags::Size, static_cast<uint32_t>(size)));
    std::weak_ptr<FirmwareUpdateClientBlockHandler*> self = m_self;
    m_client->sendBlockReportingResult(std::move(b), [self](AbstractBlockProtocolClient::SendStatus status) {
        const auto alive = self.lock();
        if (!alive || status == AbstractBlockProtocolClient::Ack)
            return;
        FirmwareUpdateClientBlockHandler* handler = *alive;
        if (handler->m_statusCallback) {
            auto callback = handler->m_statusCallback;
            callback(FirmwareUpdate::Status::Failed);
        }
    });
}

std::vector<BlockProtocol::Block> FirmwareUpdateClientBlockHandler::handleFirmwareUpdateBlock(
    std::vector<BlockProtocol::Tag<FirmwareUpdate::Tags>>&& tags, const std::string&)
{
    if (!m_portCallback || !m_statusCallback)
        return {};
    // Copies: a callback may replace the callbacks while the block is handled.
    const auto onPort = m_portCallback;
    const auto onStatus = m_statusCallback;
    for (const auto& tag : tags) {
        if (tag.tag == FirmwareUpdate::Tags::Status) {
            FirmwareUpdate::Status status;
            if (FirmwareUpdate::decode(tag.value, status))
                onStatus(status);
        } else if (tag.tag == FirmwareUpdate::Tags::Port) {
            uint16_t port = 0;
            if (FirmwareUpdate::decode(tag.value, port))
                onPort(port);
        }
    }
    return {};
}
