#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace BlockProtocol {

using ByteVector = std::vector<char>;
using KeyValuePair = std::pair<std::string, std::string>;

// One block of the text protocol: a name line, one line per tag, an empty line.
class Block {
public:
    enum Format : int { KeyValue = 0, Index = 1, Keyless = 2, Empty = 3 };

    Block() = default;
    explicit Block(const std::string& name);

    const std::string& name() const { return m_name; }
    void setName(const std::string& name);

    bool empty() const { return m_keyValues.empty(); }
    const std::vector<BlockProtocol::KeyValuePair>& keyValues() const { return m_keyValues; }
    void extractKeyValues(std::vector<BlockProtocol::KeyValuePair>& out);

    void addKeyValue(const std::string& key, const std::string& value);
    void addKeyValue(std::string&& key, std::string&& value);
    void addKeyValue(BlockProtocol::KeyValuePair&& pair);
    void addKeyValues(const std::vector<BlockProtocol::KeyValuePair>& pairs);
    void addKeyValues(std::vector<BlockProtocol::KeyValuePair>&& pairs);
    void addKeyValues(const std::vector<std::pair<int, std::string>>& pairs);
    void addValues(const std::vector<std::string>& values);

    void setFormat(Format format) { m_format = format; }
    Format getFormat() const { return m_format; }
    uint64_t totalStringSize() const { return m_textSize; }

    bool operator<(const Block& other) const { return m_name < other.m_name; }

private:
    uint64_t m_textSize = 0;
    std::string m_name;
    std::vector<BlockProtocol::KeyValuePair> m_keyValues;
    Format m_format = KeyValue;
};

// Incremental decoder: bytes in, completed blocks out. Lines end with a line feed; surrounding
// white space (a carriage return included) is trimmed. Lines and blocks are capped; past a cap
// the decoder drops what it holds, records the error and ignores input until reset().
class BlockDecoder {
public:
    using AcceptFunction = std::function<bool(const std::string& name, bool colon, Block::Format& format)>;
    // Called once per ended block, in order: the block when it was accepted, null when refused.
    using BlockEndedFunction = std::function<void(Block* block)>;

    enum class Error { None, LineTooLong, BlockTooLarge, TooManyPairs };

    static constexpr size_t kMaxLineLength = 64 * 1024;
    static constexpr uint64_t kMaxBlockBytes = 1024 * 1024;
    static constexpr size_t kMaxPairs = 4096;

    // Appends each completed, accepted block to out; true when any block ended during the call.
    bool decode(ByteVector&& chunk, const AcceptFunction& accept, std::vector<Block>& out);
    bool decode(const char* data, size_t size, const AcceptFunction& accept, const BlockEndedFunction& ended);

    Error error() const { return m_error; }
    bool failed() const { return m_error != Error::None; }
    static const char* errorText(Error error);
    // True while a block or a line is only partly received.
    bool hasPartialData() const;
    // Bytes held for an unfinished line and block (for callers that watch memory).
    uint64_t bufferedBytes() const;
    void reset();

private:
    struct ParseState {
        enum State { ExpectingName = 0, ReadingTags = 1, SkippingBlock = 2 };
        int state = ExpectingName;
        Block block;
        std::string pendingText;
        uint64_t colonPosition = 0;
        uint64_t blockBytes = 0;

        ParseState() = default;
        ParseState(ParseState&&) = default;
        ParseState& operator=(ParseState&&) = default;
    };

    bool parseTag(const std::string& line, std::string& key, std::string& value) const;
    // Handles one complete line; false when a cap was exceeded.
    bool processLine(std::string&& line, size_t rawLength, const AcceptFunction& accept,
                     const BlockEndedFunction& ended, bool& blockEnded);
    void fail(Error error);

    ParseState m_parse;
    Error m_error = Error::None;
};

// Turns blocks into bytes. A name, key or value holding a carriage return or line feed would
// split the block on the wire; such blocks are refused and encode to no bytes at all.
class BlockEncoder {
public:
    static ByteVector encode(const Block& block);
    static ByteVector encode(const std::vector<Block>& blocks);
    // Appends the bytes of the block to out; false (out untouched) when the block is refused.
    static bool encodeTo(const Block& block, ByteVector& out);
    // True when every text of the block is a single line; otherwise error names the fault.
    static bool isEncodable(const Block& block, std::string* error = nullptr);
};

} // namespace BlockProtocol
