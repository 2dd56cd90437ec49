// The older switchers' text block codec. The framing layer cuts received bytes into trimmed lines
// and batches outgoing text in a buffer its owner gives; the switcher layer knows the fixed tables
// of block names and keys (matched by case-insensitive prefix) and reports each block to an
// IMessageSink, while its encoder writes the same calls back as text. No sockets, no Qt.
#pragma once

#include <string>

namespace BlockProtocol {

struct TagInfo {
    const char* text;
    unsigned length;
    unsigned id;
};

class TextSink {
public:
    virtual ~TextSink() = default;
    // Takes bytes; answers how many were taken.
    virtual unsigned accept(const char* data, unsigned length) = 0;
};

class DecoderBase {
public:
    virtual ~DecoderBase() = default;
    // Calls parseLine() once per complete line; answers the bytes used (up to the last line feed).
    virtual unsigned accept(const char* data, unsigned length);

    bool scanTag(const TagInfo* table, unsigned count);
    bool scanForTag(unsigned index, const TagInfo* table) const;
    bool scanWholeLineTag(const TagInfo* table, unsigned count);
    bool scanInt(int& value);

    const char* line() const { return m_line; }
    unsigned lineLength() const { return m_lineLength; }
    unsigned tagIndex() const { return m_tagIndex; }
    unsigned tagId() const { return m_tagId; }

protected:
    virtual void parseLine() = 0;
    void skipWhitespace();

    const char* m_line = nullptr;
    unsigned m_lineLength = 0;
    unsigned m_tagIndex = 0;
    unsigned m_tagId = 0;
};

class EncoderBase {
public:
    virtual ~EncoderBase() = default;
    virtual void setTextSink(TextSink* sink) { m_sink = sink; }

    void setBuffer(char* buffer, unsigned capacity);
    void resetBuffer();
    void checkBuffer(unsigned needed);
    void sendBuffer();
    void advanceBuffer(int written);

protected:
    // Prints into the free space (cut to it) and advances.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    TextSink* m_sink = nullptr;
    char* m_buffer = nullptr;
    unsigned m_capacity = 0;
    unsigned m_position = 0;
    unsigned m_free = 0;
};

} // namespace BlockProtocol

namespace IxorSwitcherProtocol {

enum CommandBlock : unsigned {
    kBlockNone = 0,
    kBlockPreamble = 1,
    kBlockSwitcherDevice = 2,
    kBlockLanguage = 3,
    kBlockMiniPanelSettings = 4,
    kBlockRecordAndStream = 5,
    kBlockNetwork = 6,
    kBlockNetworkInterface0 = 7,
    kBlockNetworkInterface1 = 8,
    kBlockEndPrelude = 9,
    kBlockPing = 10,
    kBlockAck = 11,
    kBlockNak = 12,
    kBlockUnknown = 13,
};

enum CommandKey : unsigned {
    kKeyVersion = 0,
    kKeyModelName,
    kKeyUniqueId,
    kKeyLabel,
    kKeyHostName,
    kKeySupportedLanguages,
    kKeyCurrentLanguageIndex,
    kKeySwitchingMode,
    kKeyDropDveKey,
    kKeyDropChromaKey,
    kKeyButtonLedBacklightLevel,
    kKeyIsRecording,
    kKeyIsStreaming,
    kKeyInterfaceCount,
    kKeyDefaultInterface,
    kKeyStaticDnsServers,
    kKeyCurrentDnsServers,
    kKeyName,
    kKeyPriority,
    kKeyMacAddress,
    kKeyDynamicIp,
    kKeyCurrentAddresses,
    kKeyCurrentGateway,
    kKeyStaticAddresses,
    kKeyStaticGateway,
};

constexpr unsigned kBlockTagCount = 13;
constexpr unsigned kCommandTagCount = 25;
extern const BlockProtocol::TagInfo kBlockTags[kBlockTagCount];
extern const BlockProtocol::TagInfo kCommandTags[kCommandTagCount];

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void startBlock(CommandBlock block) = 0;
    virtual void endBlock(bool empty) = 0;
    virtual void protocolVersion(unsigned major, unsigned minor) = 0;
    virtual void deviceHostname(const std::string& name) = 0;
    virtual void deviceFriendlyName(const std::string& name) = 0;
    virtual void deviceUniqueID(const std::string& id) = 0;
    virtual void supportedLanguages(const std::string& languages) = 0;
    virtual void currentLanguageIndex(unsigned index) = 0;
    virtual void switchingMode(unsigned mode) = 0;
    virtual void dropDveKey(unsigned value) = 0;
    virtual void dropChromaKey(unsigned value) = 0;
    virtual void buttonLedBacklightLevel(unsigned level) = 0;
    virtual void isRecording(bool recording) = 0;
    virtual void isStreaming(bool streaming) = 0;
    virtual void interfaceCount(unsigned count) = 0;
    virtual void interfacePriority(int interface, unsigned priority) = 0;
};

class Decoder : public BlockProtocol::DecoderBase {
public:
    void setMessageSink(IMessageSink* sink) { m_sink = sink; }
    unsigned currentBlock() const { return m_block; }

    void parseLine() override;
    void parseBlockHeader();
    void parsePreamble();
    void parseNetworkBlock();
    void parseNetworkInterfaceBlock(int interface);
    bool scanUInt(unsigned& value);

private:
    void parseDeviceBlock();
    void parseLanguageBlock();
    void parsePanelSettingsBlock();
    void parseRecordAndStreamBlock();

    IMessageSink* m_sink = nullptr;
    unsigned m_block = kBlockNone;
    unsigned m_keyLines = 0;
};

class Encoder : public BlockProtocol::EncoderBase, public IMessageSink {
public:
    void startBlock(CommandBlock block) override;
    void endBlock(bool empty) override;
    void protocolVersion(unsigned major, unsigned minor) override;
    void deviceHostname(const std::string& name) override;
    void deviceFriendlyName(const std::string& name) override;
    void deviceUniqueID(const std::string& id) override;
    void supportedLanguages(const std::string& languages) override;
    void currentLanguageIndex(unsigned index) override;
    void switchingMode(unsigned mode) override;
    void dropDveKey(unsigned value) override;
    void dropChromaKey(unsigned value) override;
    void buttonLedBacklightLevel(unsigned level) override;
    void isRecording(bool) override {}
    void isStreaming(bool) override {}
    void interfaceCount(unsigned) override {}
    void interfacePriority(int interface, unsigned priority) override;

    void ack();
    void nak();
    void ping();
    void sendCommand(unsigned key, const std::string& value);
    void sendCommand(unsigned key, unsigned value);
    void sendCommand(unsigned key, const char* value);

private:
    void writeText(unsigned key, const std::string& value, unsigned extra);
    void writeNumber(unsigned key, unsigned value, unsigned room);

    unsigned m_block = kBlockNone;
};

} // namespace IxorSwitcherProtocol
