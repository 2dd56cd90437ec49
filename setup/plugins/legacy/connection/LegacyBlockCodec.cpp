/*
 * Turns a line-based text protocol into calls on a sink, and calls of the same kind back into
 * text. Incoming bytes are cut into trimmed lines; a header line opens a block, the lines after it
 * are matched against a table of keys, and a blank line closes it. The encoder writes header, keys
 * and blank line into a caller's buffer, which is passed on when a block ends or when room runs
 * short. Both directions share the two tag tables, so a changed text or row affects reading and
 * writing alike.
 */
#include "LegacyBlockCodec.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace BlockProtocol {

namespace {

// Plain comparisons rather than isspace, so the result depends neither on the locale nor on
// whether char is signed.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Folds A to Z only; bytes of a multi-byte UTF-8 character pass through unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Neither text needs a terminating zero, so the caller must make sure that both have at least this
// many characters.
bool equalsNoCase(const char* a, const char* b, unsigned length)
{
    for (unsigned i = 0; i < length; ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

// Handles the complete lines and returns how many bytes they took; the caller must offer the rest
// again together with what follows. For the 7 bytes of "ACK\n\nPI" it parses two lines, "ACK" and
// an empty one, and returns 5, leaving "PI" for the next call.
unsigned DecoderBase::accept(const char* data, unsigned length)
{
    unsigned used = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (data[i] != '\n')
            continue;
        const char* start = data + used;
        const char* end = data + i;
        // Trimming also removes the \r of a \r\n ending, and turns a line of nothing but blanks
        // into an empty one, which ends a block.
        while (start < end && isBlank(*start))
            ++start;
        while (end > start && isBlank(end[-1]))
            --end;
        // Points into the caller's data and has no terminating zero, so it is valid only during
        // this call. Parsers may move it forward freely, since the loop keeps its own position.
        m_line = start;
        m_lineLength = static_cast<unsigned>(end - start);
        parseLine();
        used = i + 1;
    }
    return used;
}

void DecoderBase::skipWhitespace()
{
    while (m_lineLength > 0 && isBlank(*m_line)) {
        ++m_line;
        --m_lineLength;
    }
}

// Compares the start of the line only. The length is checked first so that the comparison cannot
// run past the end of a short line; the index is the caller's responsibility.
bool DecoderBase::scanForTag(unsigned index, const TagInfo* table) const
{
    const TagInfo& row = table[index];
    return m_lineLength >= row.length && equalsNoCase(m_line, row.text, row.length);
}

// The first row that fits the start of the line wins, so a tag that begins another one would have
// to stand after it. On success the line is moved to the value behind the tag; on failure it is
// unchanged and the next attempt can start afresh.
bool DecoderBase::scanTag(const TagInfo* table, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (!scanForTag(i, table))
            continue;
        m_line += table[i].length;
        m_lineLength -= table[i].length;
        skipWhitespace();
        m_tagIndex = i;
        m_tagId = table[i].id;
        return true;
    }
    return false;
}

// Here the lengths must be equal, so "ACK" matches but "ACK 1" does not. The line is not moved on,
// as nothing is left to read.
bool DecoderBase::scanWholeLineTag(const TagInfo* table, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (table[i].length == m_lineLength && equalsNoCase(m_line, table[i].text, m_lineLength)) {
            m_tagIndex = i;
            m_tagId = table[i].id;
            return true;
        }
    }
    return false;
}

// Reads a decimal number with an optional sign, and limits it to the range of int instead of
// overflowing. If no digit follows, as in "-" or "+x", it returns false and leaves both value and
// line untouched.
bool DecoderBase::scanInt(int& value)
{
    unsigned pos = 0;
    bool negative = false;
    if (pos < m_lineLength && (m_line[pos] == '-' || m_line[pos] == '+')) {
        negative = m_line[pos] == '-';
        ++pos;
    }
    if (pos >= m_lineLength || m_line[pos] < '0' || m_line[pos] > '9')
        return false;
    int64_t number = 0;
    while (pos < m_lineLength && m_line[pos] >= '0' && m_line[pos] <= '9') {
        // Adding stops once the number is past INT_MAX, so it stays below about 21.5 billion and
        // cannot overflow 64 bits. The remaining digits are still skipped, or they would be taken
        // for the text after the number.
        if (number <= INT_MAX)
            number = number * 10 + (m_line[pos] - '0');
        ++pos;
    }
    // The negative range reaches one further: 2147483648 with a minus sign is exactly INT_MIN, and
    // anything larger is limited to it.
    if (negative)
        number = number > int64_t(INT_MAX) + 1 ? INT_MIN : -number;
    else if (number > INT_MAX)
        number = INT_MAX;
    value = static_cast<int>(number);
    m_line += pos;
    m_lineLength -= pos;
    skipWhitespace();
    return true;
}

// The buffer stays the caller's and must outlive its use here. Text not yet sent is dropped. A
// null buffer gets capacity 0, which makes print do nothing.
void EncoderBase::setBuffer(char* buffer, unsigned capacity)
{
    m_buffer = buffer;
    m_capacity = buffer ? capacity : 0;
    resetBuffer();
}

void EncoderBase::resetBuffer()
{
    m_position = 0;
    m_free = m_capacity;
}

// Sends what has been collected if the next line might not fit with 8 bytes to spare: with 40
// bytes free, a need of 33 asks for 41 and flushes first. The sum is formed in 64 bits so that a
// huge need cannot wrap round to a small one. A line larger than the whole buffer is still cut by
// print.
void EncoderBase::checkBuffer(unsigned needed)
{
    if (static_cast<uint64_t>(m_free) < static_cast<uint64_t>(needed) + 8)
        sendBuffer();
}

// The buffer is emptied even without a sink, so the encoder can go on writing; that text is then
// lost.
void EncoderBase::sendBuffer()
{
    if (m_position > 0 && m_sink)
        m_sink->accept(m_buffer, m_position);
    resetBuffer();
}

// Limited to the free space, so that m_free, being unsigned, cannot wrap below zero.
void EncoderBase::advanceBuffer(int written)
{
    unsigned count = (written < 0 || static_cast<unsigned>(written) > m_free) ? m_free : static_cast<unsigned>(written);
    m_position += count;
    m_free -= count;
}

// Appends at the current position. The terminating zero is not counted, so the next print
// overwrites it and the lines join up. With 10 bytes free, a text of 15 characters leaves 9 in the
// buffer.
void EncoderBase::print(const char* format, ...)
{
    if (m_free == 0)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(m_buffer + m_position, m_free, format, args);
    va_end(args);
    if (n < 0)
        return;
    // A cut line keeps everything but the terminating zero.
    advanceBuffer(static_cast<unsigned>(n) >= m_free ? static_cast<int>(m_free - 1) : n);
}

} // namespace BlockProtocol

namespace IxorSwitcherProtocol {

using BlockProtocol::TagInfo;

// The array size includes the terminating zero, hence the - 1. This works for string literals
// only; for a pointer, sizeof would give the pointer's size.
#define ROW(text, id) {text, sizeof(text) - 1, id}

// The encoder uses a block's id as the index into this table, so each row must stand at the
// position of its id.
const TagInfo kBlockTags[kBlockTagCount] = {
    ROW("", kBlockNone),
    ROW("PROTOCOL PREAMBLE:", kBlockPreamble),
    ROW("IXOR SWITCHER DEVICE:", kBlockSwitcherDevice),
    ROW("LANGUAGE:", kBlockLanguage),
    ROW("IXOR MINI PANEL SETTINGS:", kBlockMiniPanelSettings),
    ROW("RECORD AND STREAM:", kBlockRecordAndStream),
    ROW("NETWORK:", kBlockNetwork),
    ROW("NETWORK INTERFACE 0:", kBlockNetworkInterface0),
    ROW("NETWORK INTERFACE 1:", kBlockNetworkInterface1),
    ROW("END PRELUDE:", kBlockEndPrelude),
    ROW("PING:", kBlockPing),
    ROW("ACK", kBlockAck),
    ROW("NAK", kBlockNak),
};

// The same rule holds here, since the writers look up the text by key. In addition the version row
// must stay first, because the preamble parser searches just one row.
const TagInfo kCommandTags[kCommandTagCount] = {
    ROW("Version:", kKeyVersion),
    ROW("Model name", kKeyModelName),
    ROW("Unique ID:", kKeyUniqueId),
    ROW("Label:", kKeyLabel),
    ROW("Host name:", kKeyHostName),
    ROW("Supported languages:", kKeySupportedLanguages),
    ROW("Current language index:", kKeyCurrentLanguageIndex),
    ROW("Switching mode:", kKeySwitchingMode),
    ROW("Drop picture in picture key:", kKeyDropDveKey),
    ROW("Drop chroma key:", kKeyDropChromaKey),
    ROW("Button led backlight level:", kKeyButtonLedBacklightLevel),
    ROW("Is recording:", kKeyIsRecording),
    ROW("Is streaming:", kKeyIsStreaming),
    ROW("Interface Count:", kKeyInterfaceCount),
    ROW("Default Interface:", kKeyDefaultInterface),
    ROW("Static DNS Servers:", kKeyStaticDnsServers),
    ROW("Current DNS Servers:", kKeyCurrentDnsServers),
    ROW("Name:", kKeyName),
    ROW("Priority:", kKeyPriority),
    ROW("MAC Address:", kKeyMacAddress),
    ROW("Dynamic IP:", kKeyDynamicIp),
    ROW("Current Addresses:", kKeyCurrentAddresses),
    ROW("Current Gateway:", kKeyCurrentGateway),
    ROW("Static Addresses:", kKeyStaticAddresses),
    ROW("Static Gateway:", kKeyStaticGateway),
};

#undef ROW

// Like scanInt but without a sign, so "-1" is refused. Values above UINT_MAX are limited to it,
// with the surplus digits skipped.
bool Decoder::scanUInt(unsigned& value)
{
    unsigned pos = 0;
    if (m_lineLength == 0 || m_line[0] < '0' || m_line[0] > '9')
        return false;
    uint64_t number = 0;
    while (pos < m_lineLength && m_line[pos] >= '0' && m_line[pos] <= '9') {
        if (number <= UINT_MAX)
            number = number * 10 + static_cast<unsigned>(m_line[pos] - '0');
        ++pos;
    }
    value = number > UINT_MAX ? UINT_MAX : static_cast<unsigned>(number);
    m_line += pos;
    m_lineLength -= pos;
    skipWhitespace();
    return true;
}

// Keeps the state between lines: outside a block the next non-blank line is a header, inside one
// it is a key line, and a blank line closes the block. So "ACK" followed by a blank line gives
// startBlock and then endBlock(true).
void Decoder::parseLine()
{
    if (!m_sink)
        return;
    if (m_lineLength == 0) {
        if (m_block == kBlockNone)
            return;
        const bool empty = m_keyLines == 0;
        // The state is reset before the sink is told, so the block is already closed for the
        // decoder while the sink handles endBlock.
        m_block = kBlockNone;
        m_keyLines = 0;
        m_sink->endBlock(empty);
        return;
    }
    if (m_block == kBlockNone) {
        parseBlockHeader();
        return;
    }
    // Counted before parsing, so a line with an unknown key also makes the block non-empty.
    ++m_keyLines;
    switch (m_block) {
    case kBlockPreamble:
        parsePreamble();
        break;
    case kBlockSwitcherDevice:
        parseDeviceBlock();
        break;
    case kBlockLanguage:
        parseLanguageBlock();
        break;
    case kBlockMiniPanelSettings:
        parsePanelSettingsBlock();
        break;
    case kBlockRecordAndStream:
        parseRecordAndStreamBlock();
        break;
    case kBlockNetwork:
        parseNetworkBlock();
        break;
    case kBlockNetworkInterface0:
        parseNetworkInterfaceBlock(0);
        break;
    case kBlockNetworkInterface1:
        parseNetworkInterfaceBlock(1);
        break;
    // Blocks without keys known here are still followed to their blank line; their lines are
    // counted but not reported.
    default:
        break;
    }
}

// An unknown header opens a block too. Otherwise each of its key lines would in turn be taken for
// a header.
void Decoder::parseBlockHeader()
{
    m_block = (m_lineLength > 0 && scanWholeLineTag(kBlockTags, kBlockTagCount)) ? m_tagId : unsigned(kBlockUnknown);
    m_keyLines = 0;
    if (m_sink)
        m_sink->startBlock(static_cast<CommandBlock>(m_block));
}

// Takes the version as two whole numbers around a dot, not as a fraction: "2.10" is major 2 and
// minor 10. If either part is missing, nothing is reported.
void Decoder::parsePreamble()
{
    if (!scanTag(kCommandTags, 1))
        return;
    unsigned major = 0;
    unsigned minor = 0;
    if (!scanUInt(major) || m_lineLength == 0 || *m_line != '.')
        return;
    ++m_line;
    --m_lineLength;
    skipWhitespace();
    if (!scanUInt(minor))
        return;
    if (m_sink)
        m_sink->protocolVersion(major, minor);
}

// A key with no value is ignored, so the sink does not hear of an empty label.
void Decoder::parseDeviceBlock()
{
    if (!scanTag(kCommandTags, kCommandTagCount) || m_lineLength == 0 || !m_sink)
        return;
    // Copied because the line lies in the receive buffer and has no terminating zero.
    const std::string value(m_line, m_lineLength);
    switch (m_tagId) {
    case kKeyUniqueId:
        m_sink->deviceUniqueID(value);
        break;
    case kKeyLabel:
        m_sink->deviceFriendlyName(value);
        break;
    case kKeyHostName:
        m_sink->deviceHostname(value);
        break;
    default:
        break;
    }
}

// The languages are handed on as one text, just as they stand on the line; splitting them is left
// to the sink.
void Decoder::parseLanguageBlock()
{
    if (!scanTag(kCommandTags, kCommandTagCount) || !m_sink)
        return;
    unsigned number = 0;
    if (m_tagId == kKeyCurrentLanguageIndex) {
        if (scanUInt(number))
            m_sink->currentLanguageIndex(number);
    } else if (m_tagId == kKeySupportedLanguages && m_lineLength > 0) {
        m_sink->supportedLanguages(std::string(m_line, m_lineLength));
    }
}

void Decoder::parsePanelSettingsBlock()
{
    if (!scanTag(kCommandTags, kCommandTagCount) || !m_sink)
        return;
    const unsigned key = m_tagId;
    unsigned number = 0;
    // Keys of other blocks are found in the shared table as well, so they have to be sorted out
    // before the number is read.
    if (key != kKeySwitchingMode && key != kKeyDropDveKey && key != kKeyDropChromaKey &&
        key != kKeyButtonLedBacklightLevel)
        return;
    if (!scanUInt(number))
        return;
    if (key == kKeySwitchingMode)
        m_sink->switchingMode(number);
    else if (key == kKeyDropDveKey)
        m_sink->dropDveKey(number);
    else if (key == kKeyDropChromaKey)
        m_sink->dropChromaKey(number);
    else
        m_sink->buttonLedBacklightLevel(number);
}

// Any number other than 0 counts as true.
void Decoder::parseRecordAndStreamBlock()
{
    if (!scanTag(kCommandTags, kCommandTagCount) || !m_sink)
        return;
    const unsigned key = m_tagId;
    unsigned number = 0;
    if ((key != kKeyIsRecording && key != kKeyIsStreaming) || !scanUInt(number))
        return;
    if (key == kKeyIsRecording)
        m_sink->isRecording(number != 0);
    else
        m_sink->isStreaming(number != 0);
}

void Decoder::parseNetworkBlock()
{
    if (!scanTag(kCommandTags, kCommandTagCount) || !m_sink)
        return;
    unsigned number = 0;
    if (m_tagId == kKeyInterfaceCount && scanUInt(number))
        m_sink->interfaceCount(number);
}

// The interface number comes from the block header, as the lines themselves do not name it.
void Decoder::parseNetworkInterfaceBlock(int interface)
{
    if (!scanTag(kCommandTags, kCommandTagCount) || !m_sink)
        return;
    unsigned number = 0;
    if (m_tagId == kKeyPriority && scanUInt(number))
        m_sink->interfacePriority(interface, number);
}

// A block without a header text, kBlockNone or a number past the table, writes nothing but is
// still remembered.
void Encoder::startBlock(CommandBlock block)
{
    m_block = block;
    if (block == kBlockNone || block >= kBlockTagCount)
        return;
    checkBuffer(kBlockTags[block].length);
    print("%s\n", kBlockTags[block].text);
}

// Writes the blank line by which the decoder recognises the end, then sends, so that a finished
// block does not wait in the buffer. The flag plays no part in writing.
void Encoder::endBlock(bool)
{
    checkBuffer(1);
    print("\n");
    sendBuffer();
    m_block = kBlockNone;
}

void Encoder::protocolVersion(unsigned major, unsigned minor)
{
    // The longest line is the 8 characters of the tag, a space, 10 digits, a dot, 10 digits and
    // the newline, 31 in all. With its terminating zero it fits into 28 plus the 8 that
    // checkBuffer adds.
    checkBuffer(28);
    print("%s %u.%u\n", kCommandTags[kKeyVersion].text, major, minor);
}

// The extra room is the length of the tag, for example 6 for "Label:". Space, newline and
// terminating zero are covered by the 8 spare bytes of checkBuffer.
void Encoder::writeText(unsigned key, const std::string& value, unsigned extra)
{
    const uint64_t room = static_cast<uint64_t>(value.size()) + extra;
    // Limited before narrowing, so a very long value cannot turn into a small need. The precision
    // below is an int and is limited for the same reason.
    checkBuffer(room > UINT_MAX - 8 ? UINT_MAX - 8 : static_cast<unsigned>(room));
    print("%s %.*s\n", kCommandTags[key].text, static_cast<int>(value.size() > INT_MAX ? INT_MAX : value.size()),
          value.c_str());
}

// The room is the length of the tag plus 10 digits, the most an unsigned takes: "Priority:" has 9
// characters, so its caller passes 19. A new key or a changed text needs the matching number.
void Encoder::writeNumber(unsigned key, unsigned value, unsigned room)
{
    checkBuffer(room);
    print("%s %u\n", kCommandTags[key].text, value);
}

void Encoder::deviceHostname(const std::string& name) { writeText(kKeyHostName, name, 10); }
void Encoder::deviceFriendlyName(const std::string& name) { writeText(kKeyLabel, name, 6); }
void Encoder::deviceUniqueID(const std::string& id) { writeText(kKeyUniqueId, id, 10); }
void Encoder::supportedLanguages(const std::string& languages) { writeText(kKeySupportedLanguages, languages, 20); }
void Encoder::currentLanguageIndex(unsigned index) { writeNumber(kKeyCurrentLanguageIndex, index, 33); }
void Encoder::switchingMode(unsigned mode) { writeNumber(kKeySwitchingMode, mode, 25); }
void Encoder::dropDveKey(unsigned value) { writeNumber(kKeyDropDveKey, value, 38); }
void Encoder::dropChromaKey(unsigned value) { writeNumber(kKeyDropChromaKey, value, 26); }
void Encoder::buttonLedBacklightLevel(unsigned level) { writeNumber(kKeyButtonLedBacklightLevel, level, 37); }
// The interface is not written; the block opened beforehand has to say which one is meant.
void Encoder::interfacePriority(int, unsigned priority) { writeNumber(kKeyPriority, priority, 19); }

// Header and blank line go out at once as a complete block of their own, so do not call this while
// another block is being written.
void Encoder::ack()
{
    startBlock(kBlockAck);
    endBlock(true);
}

void Encoder::nak()
{
    startBlock(kBlockNak);
    endBlock(true);
}

void Encoder::ping()
{
    startBlock(kBlockPing);
    endBlock(true);
}

// Writes a single key line by its number and works out the room from the table. An unknown key is
// ignored; the caller still has to open and end the block.
void Encoder::sendCommand(unsigned key, const std::string& value)
{
    if (key < kCommandTagCount)
        writeText(key, value, kCommandTags[key].length);
}

void Encoder::sendCommand(unsigned key, unsigned value)
{
    if (key < kCommandTagCount)
        writeNumber(key, value, kCommandTags[key].length + 10);
}

// A null pointer is written as an empty value, since a std::string must not be built from null.
void Encoder::sendCommand(unsigned key, const char* value)
{
    sendCommand(key, std::string(value ? value : ""));
}

} // namespace IxorSwitcherProtocol
