/*
 * Turns chunks of text into Block objects and back. decode() cuts its input at line feeds, keeps
 * an unfinished tail in pendingText for the next call, and gives each line to processLine(), which
 * moves from the name line through the tag lines to the empty line that ends the block. The accept
 * callback chooses the format at the name line, and parseTag() splits later lines by it. An
 * exceeded cap goes through fail(), which drops the partial state. Encoding checks a block for
 * line breaks before writing its first byte.
 */
#include "Block.h"

#include "StringUtils.h"

#include <cstring>

namespace BlockProtocol {

// ---- Block -------------------------------------------------------------------------------

Block::Block(const std::string& name)
    : m_textSize(name.size())
    , m_name(name)
{
}

void Block::setName(const std::string& name)
{
    // The old name's size has to come off before the assignment replaces it.
    m_textSize -= m_name.size();
    m_name = name;
    m_textSize += m_name.size();
}

void Block::extractKeyValues(std::vector<KeyValuePair>& out)
{
    out.clear();
    out = std::move(m_keyValues);
    m_keyValues.clear();
    m_textSize = m_name.size();
}

void Block::addKeyValue(const std::string& key, const std::string& value)
{
    m_textSize += key.size() + value.size();
    m_keyValues.emplace_back(key, value);
}

void Block::addKeyValue(std::string&& key, std::string&& value)
{
    // Sizes are taken before the move, after which the strings may no longer hold their text.
    m_textSize += key.size() + value.size();
    m_keyValues.emplace_back(std::move(key), std::move(value));
}

void Block::addKeyValue(KeyValuePair&& pair)
{
    m_textSize += pair.first.size() + pair.second.size();
    m_keyValues.push_back(std::move(pair));
}

void Block::addKeyValues(const std::vector<KeyValuePair>& pairs)
{
    m_keyValues.reserve(m_keyValues.size() + pairs.size());
    for (const auto& p : pairs)
        addKeyValue(p.first, p.second);
}

// The caller's vector keeps its length, but its pairs have been moved from.
void Block::addKeyValues(std::vector<KeyValuePair>&& pairs)
{
    m_keyValues.reserve(m_keyValues.size() + pairs.size());
    for (auto& p : pairs)
        addKeyValue(std::move(p));
}

void Block::addKeyValues(const std::vector<std::pair<int, std::string>>& pairs)
{
    m_keyValues.reserve(m_keyValues.size() + pairs.size());
    for (const auto& p : pairs)
        addKeyValue(std::to_string(p.first), p.second);
}

// Stores each value under an empty key, which the Keyless format leaves out when encoding.
void Block::addValues(const std::vector<std::string>& values)
{
    m_keyValues.reserve(m_keyValues.size() + values.size());
    for (const auto& v : values)
        addKeyValue(std::string(), v);
}

// ---- BlockDecoder ------------------------------------------------------------------------

const char* BlockDecoder::errorText(Error error)
{
    switch (error) {
    case Error::None:
        return "no error";
    case Error::LineTooLong:
        return "line longer than 64 KiB";
    case Error::BlockTooLarge:
        return "block larger than 1 MiB";
    case Error::TooManyPairs:
        return "block with more than 4096 pairs";
    }
    return "unknown error";
}

bool BlockDecoder::hasPartialData() const
{
    // True inside a refused block too, as its lines are still being skipped.
    return m_parse.state != ParseState::ExpectingName || !m_parse.pendingText.empty();
}

uint64_t BlockDecoder::bufferedBytes() const
{
    return m_parse.pendingText.size() + m_parse.block.totalStringSize();
}

void BlockDecoder::reset()
{
    m_parse = ParseState();
    m_error = Error::None;
}

void BlockDecoder::fail(Error error)
{
    // The error outlives the cleared state, so later decode() calls return at once; the block in
    // progress gets no ended callback.
    m_parse = ParseState();
    m_error = error;
}

bool BlockDecoder::decode(ByteVector&& chunk, const AcceptFunction& accept, std::vector<Block>& out)
{
    // A refused block arrives as null and adds nothing to out, yet still makes the result true.
    return decode(chunk.data(), chunk.size(), accept, [&out](Block* block) {
        if (block)
            out.push_back(std::move(*block));
    });
}

bool BlockDecoder::decode(const char* data, size_t size, const AcceptFunction& accept, const BlockEndedFunction& ended)
{
    if (size == 0 || failed())
        return false;

    bool blockEnded = false;
    size_t lineStart = 0;
    while (lineStart < size) {
        const void* lf = std::memchr(data + lineStart, '\n', size - lineStart);
        if (!lf)
            break;
        const size_t lfPos = static_cast<size_t>(static_cast<const char*>(lf) - data);
        // Bytes of the line before trimming, without its line feed, counted across chunks. 65536
        // pass, 65537 fail, and the test comes before the copy.
        const uint64_t rawLength = uint64_t(m_parse.pendingText.size()) + (lfPos - lineStart);
        if (rawLength > kMaxLineLength) {
            fail(Error::LineTooLong);
            // Blocks ended earlier in this chunk were already delivered, so true can go together
            // with a failure; failed() tells.
            return blockEnded;
        }
        std::string line;
        line.swap(m_parse.pendingText);
        line.append(data + lineStart, lfPos - lineStart);
        lineStart = lfPos + 1;
        if (!processLine(std::move(line), static_cast<size_t>(rawLength), accept, ended, blockEnded))
            return blockEnded;
    }
    // The tail is capped before its line feed arrives, so an endless line cannot grow pendingText
    // past the limit.
    if (lineStart < size) {
        if (uint64_t(m_parse.pendingText.size()) + (size - lineStart) > kMaxLineLength) {
            fail(Error::LineTooLong);
            return blockEnded;
        }
        m_parse.pendingText.append(data + lineStart, size - lineStart);
    }
    return blockEnded;
}

bool BlockDecoder::processLine(std::string&& line, size_t rawLength, const AcceptFunction& accept,
                               const BlockEndedFunction& ended, bool& blockEnded)
{
    // Trimming first makes a line of only a carriage return count as empty and so end the block.
    StringUtils::trim(line);

    if (line.empty()) {
        if (m_parse.state == ParseState::ExpectingName)
            return true;
        const bool accepted = m_parse.state == ParseState::ReadingTags;
        Block finished = std::move(m_parse.block);
        // The state is put back before the callback runs, so the callback meets a decoder waiting
        // for a name.
        m_parse = ParseState();
        blockEnded = true;
        if (ended)
            ended(accepted ? &finished : nullptr);
        return true;
    }

    if (m_parse.state != ParseState::ExpectingName) {
        // The added 1 is the line feed. Lines of a refused block count as well, so skipping is
        // capped too.
        m_parse.blockBytes += uint64_t(rawLength) + 1;
        if (m_parse.blockBytes > kMaxBlockBytes) {
            fail(Error::BlockTooLarge);
            return false;
        }
    }

    // The split colon: the first colon that is not the line's first byte.
    const size_t colon = line.size() > 1 ? line.find(':', 1) : std::string::npos;
    // Taken before the trailing colon is removed; 0 can mean no colon because the search starts at
    // 1. "Key: v" gives 3 and ":a:b" gives 2.
    m_parse.colonPosition = colon == std::string::npos ? 0 : colon;
    bool hadColon = false;
    if (line.back() == ':') {
        line.pop_back();
        hadColon = true;
    }

    switch (m_parse.state) {
    case ParseState::ExpectingName: {
        Block::Format format = Block::KeyValue;
        // accept must hold a callable, unlike ended, which is tested. The format stays KeyValue
        // unless the callback changes it.
        if (accept(line, hadColon, format)) {
            m_parse.block.setName(line);
            m_parse.block.setFormat(format);
            m_parse.state = ParseState::ReadingTags;
        } else {
            m_parse.state = ParseState::SkippingBlock;
        }
        m_parse.blockBytes = uint64_t(rawLength) + 1;
        break;
    }
    case ParseState::ReadingTags: {
        std::string key;
        std::string value;
        if (parseTag(line, key, value)) {
            // 4096 pairs fit and the next one fails; lines that parseTag() turns down are not
            // counted.
            if (m_parse.block.keyValues().size() >= kMaxPairs) {
                fail(Error::TooManyPairs);
                return false;
            }
            m_parse.block.addKeyValue(std::move(key), std::move(value));
        }
        break;
    }
    default:
        break;
    }
    m_parse.colonPosition = 0;
    return true;
}

bool BlockDecoder::parseTag(const std::string& line, std::string& key, std::string& value) const
{
    switch (m_parse.block.getFormat()) {
    case Block::KeyValue: {
        const size_t colon = static_cast<size_t>(m_parse.colonPosition);
        if (colon == 0)
            return false;
        key.assign(line, 0, colon);
        StringUtils::rtrim(key);
        // For "Key:" processLine() has removed the colon, so the position 3 equals the length of
        // "Key" and the value stays empty.
        if (colon < line.size())
            value.assign(line, colon + 1, std::string::npos);
        StringUtils::ltrim(value);
        return true;
    }
    case Block::Index: {
        // Splits at the first white space: "3 a b" gives key "3" and value "a b", and a line
        // without white space is dropped.
        size_t ws = 0;
        while (ws < line.size() && !isAsciiSpace(static_cast<unsigned char>(line[ws])))
            ++ws;
        if (ws == line.size())
            return false;
        key.assign(line, 0, ws);
        value.assign(line, ws + 1, std::string::npos);
        StringUtils::ltrim(value);
        return true;
    }
    case Block::Keyless:
        value = line;
        return true;
    case Block::Empty:
    default:
        return false;
    }
}

// ---- BlockEncoder ------------------------------------------------------------------------

bool BlockEncoder::isEncodable(const Block& block, std::string* error)
{
    auto refuse = [error](const char* what, const std::string& text) {
        if (error)
            *error = std::string(what) + " holds a line break: " + text.substr(0, 40);
        return false;
    };
    if (StringUtils::containsLineBreak(block.name()))
        return refuse("block name", block.name());
    for (const auto& kv : block.keyValues()) {
        if (StringUtils::containsLineBreak(kv.first))
            return refuse("key", kv.first);
        if (StringUtils::containsLineBreak(kv.second))
            return refuse("value", kv.second);
    }
    return true;
}

bool BlockEncoder::encodeTo(const Block& block, ByteVector& out)
{
    if (!isEncodable(block))
        return false;
    const Block::Format format = block.getFormat();
    // Each pair adds at most a colon, a space and a line feed; the block adds a name colon and two
    // line feeds. Name "GET" with the pair "id", "7" reserves 6 + 3 + 3 = 12 bytes, just what
    // KeyValue format writes.
    out.reserve(out.size() + block.totalStringSize() + 3 * block.keyValues().size() + 3);
    const std::string& name = block.name();
    out.insert(out.end(), name.begin(), name.end());
    if (name.empty() || name.back() != ':')
        out.push_back(':');
    out.push_back('\n');
    for (const auto& kv : block.keyValues()) {
        if (format != Block::Keyless) {
            out.insert(out.end(), kv.first.begin(), kv.first.end());
            if (format == Block::KeyValue && (kv.first.empty() || kv.first.back() != ':'))
                out.push_back(':');
            out.push_back(' ');
        }
        out.insert(out.end(), kv.second.begin(), kv.second.end());
        out.push_back('\n');
    }
    out.push_back('\n');
    return true;
}

ByteVector BlockEncoder::encode(const Block& block)
{
    ByteVector out;
    encodeTo(block, out);
    return out;
}

ByteVector BlockEncoder::encode(const std::vector<Block>& blocks)
{
    uint64_t total = 0;
    // All blocks are checked before any is written, so one refused block makes the whole batch
    // empty.
    for (const auto& b : blocks) {
        if (!isEncodable(b))
            return {};
        total += b.totalStringSize() + 3 * uint64_t(b.keyValues().size()) + 3;
    }
    ByteVector out;
    out.reserve(static_cast<size_t>(total));
    for (const auto& b : blocks)
        encodeTo(b, out);
    return out;
}

} // namespace BlockProtocol
