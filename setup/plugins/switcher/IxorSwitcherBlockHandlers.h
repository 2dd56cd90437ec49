#pragma once

// Client-side state of the switcher's own blocks: one handler per block keeps what the device
// last reported and calls its one notification with the changes of each received block (tag
// numbers, first-change order, only real changes). Handlers only receive; the connected device
// writes one-key blocks itself. GUI thread, no locking. NetworkUtils and UuidUtil beside them.
#include "AbstractBlockProtocolClient.h"
#include "ChangeSet.h"
#include "IxorSwitcherBlocks.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UuidUtil {
constexpr size_t kUuidLength = 16;
extern const std::string kNullUuidString;
// 32 hexadecimal digits without separators to a QUuid (a null one for other text).
QUuid toQUuid(const std::string& hex);
// 32 lower-case hexadecimal digits.
std::string fromQUuid(const QUuid& uuid);
} // namespace UuidUtil

namespace NetworkUtils {
// `address` in network byte order; std::runtime_error "Cannot convert internet address to string".
std::string IPV4AddressToString(unsigned address);
// Strict dotted decimal of four octets; std::runtime_error "Cannot convert string to internet address".
unsigned StringToIPV4Address(const std::string& text);
} // namespace NetworkUtils

namespace BlockTypes {
struct Panel {
    uint32_t switchingMode = 0;
    uint32_t dropPictureInPictureKey = 0;
    uint32_t dropChromaKey = 0;
    uint32_t buttonLedBacklightLevel = 0;
};
struct Device {
    std::string modelName;
    std::string label;
    std::string hostName;
    std::string uniqueId = UuidUtil::kNullUuidString;
};
struct Language {
    uint32_t currentLanguageIndex = 0;
    std::vector<std::string> supportedLanguages;
};
struct RecordAndStream {
    uint32_t isRecording = 0;
    uint32_t isStreaming = 0;
};
} // namespace BlockTypes

class IxorMiniPanelSettingsBlockHandler {
public:
    using Tags = Protocols::IxorMiniPanelSettings::Tags;
    enum Change : uint32_t { SwitchingMode = 0, DropPictureInPictureKey = 1, DropChromaKey = 2, ButtonLedBacklightLevel = 3 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit IxorMiniPanelSettingsBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    BlockProtocol::BlockDescription getBlockDescription();
    void setNotification(Notification fn) { m_notification = std::move(fn); }
    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags, const std::string& name);

    uint32_t getSwitchingMode() const { return m_state.switchingMode; }
    uint32_t getDropPictureInPictureKey() const { return m_state.dropPictureInPictureKey; }
    uint32_t getDropChromaKey() const { return m_state.dropChromaKey; }
    uint32_t getButtonLedBacklightLevel() const { return m_state.buttonLedBacklightLevel; }
    const BlockTypes::Panel& state() const { return m_state; }
    static BlockProtocol::Block panelBlock(const BlockTypes::Panel& panel);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    Notification m_notification;
    BlockTypes::Panel m_state;
};

class IxorSwitcherDeviceBlockHandler {
public:
    using Tags = Protocols::IxorSwitcherDevice::Tags;
    enum Change : uint32_t { ModelName = 0, Label = 1, HostName = 2, UniqueID = 3 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit IxorSwitcherDeviceBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    BlockProtocol::BlockDescription getBlockDescription();
    void setNotification(Notification fn) { m_notification = std::move(fn); }
    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags, const std::string& name);

    const std::string& getModelName() const { return m_state.modelName; }
    const std::string& getLabel() const { return m_state.label; }
    const std::string& getHostName() const { return m_state.hostName; }
    const std::string& getUniqueId() const { return m_state.uniqueId; }
    const BlockTypes::Device& state() const { return m_state; }
    static BlockProtocol::Block deviceBlock(const BlockTypes::Device& device);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    Notification m_notification;
    BlockTypes::Device m_state;
};

class LanguageBlockHandler {
public:
    using Tags = Protocols::Language::Tags;
    enum Change : uint32_t { SupportedLanguages = 0, CurrentLanguageIndex = 1 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit LanguageBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    BlockProtocol::BlockDescription getBlockDescription();
    void setNotification(Notification fn) { m_notification = std::move(fn); }
    // The index is taken after every tag of the block, checked against the list as it then is.
    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags, const std::string& name);

    uint32_t getCurrentLanguageIndex() const { return m_state.currentLanguageIndex; }
    const std::vector<std::string>& getSupportedLanguages() const { return m_state.supportedLanguages; }
    const BlockTypes::Language& state() const { return m_state; }
    static BlockProtocol::Block languageBlock(const BlockTypes::Language& language);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    Notification m_notification;
    BlockTypes::Language m_state;
};

class RecordAndStreamBlockHandler {
public:
    using Tags = Protocols::RecordAndStream::Tags;
    enum Change : uint32_t { IsRecording = 0, IsStreaming = 1 };
    using Notification = std::function<void(ChangeSet<Change>)>;

    explicit RecordAndStreamBlockHandler(std::shared_ptr<AbstractBlockProtocolClient> client);
    BlockProtocol::BlockDescription getBlockDescription();
    void setNotification(Notification fn) { m_notification = std::move(fn); }
    std::vector<BlockProtocol::Block> handleBlock(std::vector<BlockProtocol::Tag<Tags>>&& tags, const std::string& name);

    uint32_t getIsRecording() const { return m_state.isRecording; }
    uint32_t getIsStreaming() const { return m_state.isStreaming; }
    const BlockTypes::RecordAndStream& state() const { return m_state; }
    static BlockProtocol::Block recordAndStreamBlock(const BlockTypes::RecordAndStream& state);

private:
    std::shared_ptr<AbstractBlockProtocolClient> m_client;
    Notification m_notification;
    BlockTypes::RecordAndStream m_state;
};
