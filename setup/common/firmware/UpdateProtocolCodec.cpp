#include "UpdateProtocolCodec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#define TAG(text, id) {text, sizeof(text) - 1, id}

const TagInfo kReqCmdTags[] = {TAG("ping", kReqPing),       TAG("deviceInfo", kReqDeviceInfo), TAG("prepare:", kReqPrepare),
                               TAG("commit", kReqCommit),   TAG("finish", kReqFinish),         TAG("reset", kReqReset),
                               TAG("unknown", kReqUnknown)};
const unsigned kReqCmdTagCount = sizeof(kReqCmdTags) / sizeof(kReqCmdTags[0]);

const TagInfo kReqKeyTags[] = {TAG("chipId=", kKeyChipId), TAG("address=", kKeyAddress), TAG("size=", kKeySize),
                               TAG("signature=", kKeySignature), TAG("unknown=", kKeyUnknown)};
const unsigned kReqKeyTagCount = sizeof(kReqKeyTags) / sizeof(kReqKeyTags[0]);

const TagInfo kRespCmdTags[] = {TAG("Update Protocol Version:", kRespWelcome), TAG("ok:", kRespOkData), TAG("ok", kRespOk),
                                TAG("error:", kRespError), TAG("status:", kRespStatus), TAG("unknown", kRespUnknown)};
const unsigned kRespCmdTagCount = sizeof(kRespCmdTags) / sizeof(kRespCmdTags[0]);

const TagInfo kRespKeyTags[] = {
    TAG("protocolVersion=", kRespKeyProtocolVersion), TAG("productIdType=", kRespKeyProductIdType),
    TAG("productId=", kRespKeyProductId),             TAG("uniqueId=", kRespKeyUniqueId),
    TAG("internalVersions=", kRespKeyInternalVersions), TAG("releaseVersion=", kRespKeyReleaseVersion),
    TAG("maxBlobsAllowed=", kRespKeyMaxBlobs),        TAG("challenge=", kRespKeyChallenge),
    TAG("verify=", kRespKeyVerify),                   TAG("erase=", kRespKeyErase),
    TAG("write=", kRespKeyWrite),                     TAG("unknown=", kRespKeyUnknown)};
const unsigned kRespKeyTagCount = sizeof(kRespKeyTags) / sizeof(kRespKeyTags[0]);

const TagInfo kErrorCodeTags[] = {
    TAG("ok", kErrOk),
    TAG("syntax", kErrSyntax),
    TAG("invalid value", kErrInvalidValue),
    TAG("unsupported request", kErrUnsupportedRequest),
    TAG("unsupported parameter", kErrUnsupportedParameter),
    TAG("no resource", kErrNoResource),
    TAG("invalid size", kErrInvalidSize),
    TAG("invalid state", kErrInvalidState),
    TAG("checksum mismatch", kErrChecksumMismatch),
    TAG("commit failed", kErrCommitFailed),
    TAG("rejected", kErrRejected)};
const unsigned kErrorCodeTagCount = sizeof(kErrorCodeTags) / sizeof(kErrorCodeTags[0]);

#undef TAG

const ProductIdTypeInfo kProductIdTypeInfoList[4] = {
    {kTypePCI, "PCI"}, {kTypeUSB, "USB"}, {kTypeREV, "REV"}, {kTypeUSB_HW, "USB_HW"}};

const char* ProductIdTypeName(UpdateProtocolProductIdType type)
{
    return type <= kTypeUSB_HW ? kProductIdTypeInfoList[type].name : nullptr;
}

UpdateProtocolProductIdType ProductIdTypeValue(const char* text, int length)
{
    if (!text || length <= 0)
        return kTypeUnknown;
    for (const auto& entry : kProductIdTypeInfoList)
        if (std::strncmp(entry.name, text, static_cast<size_t>(length)) == 0)
            return entry.id;
    return kTypeUnknown;
}

const char* UploadErrorCodeStr(UploadErrorCodeId code)
{
    static const char* const texts[] = {"Success",        "Failed to send", "protocol mismatch", "wrong state",
                                        "No resource",    "Failed verify",  "Failed to commit",  "Rejected"};
    return code < sizeof(texts) / sizeof(texts[0]) ? texts[code] : "Unknown";
}

// ---- KeyValuePointersMap

void KeyValuePointersMap::clear()
{
    for (auto& e : m_entries)
        e = Entry();
    m_index = 0;
}

bool KeyValuePointersMap::enter(const char* key, const char* value)
{
    for (auto& e : m_entries)
        if (e.key == key) {
            e.value = value;
            return true;
        }
    for (auto& e : m_entries)
        if (!e.key && !e.value) {
            e.key = key;
            e.value = value;
            return true;
        }
    return false;
}

void KeyValuePointersMap::eraseKey(const char* key)
{
    for (auto& e : m_entries)
        if (e.key == key)
            e = Entry();
}

const KeyValuePointersMap::Entry* KeyValuePointersMap::begin()
{
    m_index = 0;
    return (m_entries[0].key || m_entries[0].value) ? &m_entries[0] : nullptr;
}

const KeyValuePointersMap::Entry* KeyValuePointersMap::next()
{
    while (++m_index < kEntries)
        if (m_entries[m_index].key || m_entries[m_index].value)
            return &m_entries[m_index];
    return nullptr;
}

bool KeyValuePointersMap::empty() const
{
    for (const auto& e : m_entries)
        if (e.key || e.value)
            return false;
    return true;
}

// ---- Encoder

void UpdateProtocolEncoderBase::setBuffer(char* buffer, unsigned size)
{
    m_buffer = buffer;
    m_size = size;
    resetBuffer();
}

void UpdateProtocolEncoderBase::resetBuffer()
{
    if (m_buffer)
        std::memset(m_buffer, 0, m_size);
    m_position = m_buffer;
    m_left = m_size;
}

bool UpdateProtocolEncoderBase::flush()
{
    bool result = false;
    if (m_sender && m_buffer && m_position > m_buffer)
        result = m_sender->send(reinterpret_cast<const unsigned char*>(m_buffer), static_cast<unsigned>(m_position - m_buffer));
    resetBuffer();
    return result;
}

bool UpdateProtocolEncoderBase::room(unsigned needed)
{
    if (!m_buffer)
        return false;
    if (m_left >= needed)
        return true;
    return flush();
}

void UpdateProtocolEncoderBase::advanceBy(int written)
{
    if (written < 0 || static_cast<unsigned>(written) >= m_left) {
        m_position += m_left;
        m_left = 0;
        return;
    }
    m_position += written;
    m_left -= static_cast<unsigned>(written);
}

void UpdateProtocolEncoderBase::advanceBuffer(int n) { advanceBy(n); }

bool UpdateProtocolEncoderBase::checkBuffer(unsigned n) { return room(n + 8); }

bool UpdateProtocolEncoderBase::sendBuffer() { return flush(); }

bool UpdateProtocolEncoderBase::bufferLine(const char* text)
{
    if (!room(static_cast<unsigned>(std::strlen(text)) + 10))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%s%s", text, "\r\n"));
    return true;
}

bool UpdateProtocolEncoderBase::bufferMore(unsigned value)
{
    if (!room(18))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%u", value));
    return true;
}

bool UpdateProtocolEncoderBase::bufferMore(unsigned short value) { return bufferMore(static_cast<unsigned>(value)); }

bool UpdateProtocolEncoderBase::bufferMore(unsigned char value)
{
    if (!room(10))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%02X", unsigned(value)));
    return true;
}

bool UpdateProtocolEncoderBase::bufferMore(char value)
{
    if (!room(9))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%c", value));
    return true;
}

bool UpdateProtocolEncoderBase::bufferMore(const char* key, unsigned value)
{
    if (!room(static_cast<unsigned>(std::strlen(key)) + 18))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%s%u ", key, value));
    return true;
}

bool UpdateProtocolEncoderBase::bufferMore(const char* key, const char* text)
{
    if (!room(static_cast<unsigned>(std::strlen(key) + std::strlen(text)) + 10))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%s%c%s%c ", key, '"', text, '"'));
    return true;
}

bool UpdateProtocolEncoderBase::bufferCmd(const char* text, bool complete)
{
    const unsigned length = static_cast<unsigned>(std::strlen(text));
    if (!room(length + (complete ? 10 : 8)))
        return false;
    if (!complete) {
        advanceBy(std::snprintf(m_position, m_left, "%s", text));
        return true;
    }
    advanceBy(std::snprintf(m_position, m_left, "%s%s", text, "\r\n"));
    return flush();
}

bool UpdateProtocolEncoderBase::commandComplete(const char* a, const char* b)
{
    if (!room(static_cast<unsigned>(std::strlen(a) + std::strlen(b)) + 10))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%s%s%s", a, b, "\r\n"));
    return flush();
}

bool UpdateProtocolEncoderBase::commandEnd()
{
    if (!m_buffer)
        return false;
    advanceBy(std::snprintf(m_position, m_left, "\r\n"));
    return flush();
}

UpdateProtocolClientEncoder::UpdateProtocolClientEncoder(IUpdateProtocolSender* sender)
{
    setSender(sender);
    setBuffer(m_storage, kBufferSize);
}

bool UpdateProtocolClientEncoder::command(UpdateProtocolReqCmdId id, bool complete)
{
    const char* text = (id >= kReqPing && id <= kReqReset) ? kReqCmdTags[id - 1].text : "unknown";
    if (complete)
        return bufferCmd(text, true);
    return bufferCmd(text, false) && bufferMore(' ');
}

bool UpdateProtocolClientEncoder::commandKey(UpdateProtocolReqKeyId id, unsigned value)
{
    return bufferMore(kReqKeyTags[id < kKeyUnknown ? id : kKeyUnknown].text, value);
}

bool UpdateProtocolClientEncoder::commandKey(UpdateProtocolReqKeyId id, const unsigned char* bytes, unsigned n)
{
    const char* key = kReqKeyTags[id < kKeyUnknown ? id : kKeyUnknown].text;
    if (!room(static_cast<unsigned>(std::strlen(key)) + 8))
        return false;
    advanceBy(std::snprintf(m_position, m_left, "%s", key));
    for (unsigned i = 0; i < n; ++i)
        if (!bufferMore(bytes[i]))
            return false;
    return true;
}

bool UpdateProtocolClientEncoder::sendPingReq() { return command(kReqPing, true); }
bool UpdateProtocolClientEncoder::sendDeviceInfoReq() { return command(kReqDeviceInfo, true); }
bool UpdateProtocolClientEncoder::sendCommitToFlashReq() { return command(kReqCommit, true); }
bool UpdateProtocolClientEncoder::sendDownloadFinishReq() { return command(kReqFinish, true); }
bool UpdateProtocolClientEncoder::sendResetReq() { return command(kReqReset, true); }

bool UpdateProtocolClientEncoder::sendDownloadPrepareReq(const UpdateProtocolDownloadInfo& info)
{
    resetBuffer();
    return command(kReqPrepare, false) && commandKey(kKeyChipId, info.chipId) && commandKey(kKeyAddress, info.address) &&
           commandKey(kKeySize, info.size) && commandKey(kKeySignature, info.signature, sizeof info.signature) &&
           commandEnd();
}

// ---- Decoder

namespace {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decimal digits at text; saturates at the largest unsigned value. The digits read.
unsigned readDecimal(const char* text, unsigned& value)
{
    unsigned long long v = 0;
    unsigned n = 0;
    while (text[n] >= '0' && text[n] <= '9') {
        v = v * 10 + unsigned(text[n] - '0');
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
        ++n;
    }
    value = static_cast<unsigned>(v);
    return n;
}

} // namespace

unsigned UpdateProtocolDecoderBase::acceptText(char* buffer, unsigned length)
{
    if (!buffer || length == 0)
        return 0;
    unsigned start = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (buffer[i] != '\n')
            continue;
        buffer[i] = '\0';
        unsigned first = start;
        while (first < i && isSpace(buffer[first]))
            ++first;
        unsigned end = i;
        while (end > first && (isSpace(buffer[end - 1]) || buffer[end - 1] == '\0'))
            buffer[--end] = '\0';
        // A NUL inside the line ends it, as the text does.
        const unsigned textLength = static_cast<unsigned>(strnlen(buffer + first, end - first));
        m_line = buffer + first;
        m_lineLength = textLength;
        parseLine();
        start = i + 1;
    }
    return start;
}

void UpdateProtocolDecoderBase::skipSpace()
{
    while (m_lineLength && isSpace(*m_line)) {
        ++m_line;
        --m_lineLength;
    }
}

bool UpdateProtocolDecoderBase::scanTag(const TagInfo* table, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (m_lineLength >= table[i].length && strncasecmp(m_line, table[i].text, table[i].length) == 0) {
            m_line += table[i].length;
            m_lineLength -= table[i].length;
            m_tagIndex = i;
            m_tagId = table[i].id;
            skipSpace();
            return true;
        }
    }
    return false;
}

bool UpdateProtocolDecoderBase::scanForTag(unsigned index, const TagInfo* table)
{
    const TagInfo& tag = table[index];
    if (m_lineLength < tag.length || strncasecmp(m_line, tag.text, tag.length) != 0)
        return false;
    m_line += tag.length;
    m_lineLength -= tag.length;
    skipSpace();
    return true;
}

bool UpdateProtocolDecoderBase::scanTag(unsigned& id, const TagInfo* table, unsigned count, const char* text)
{
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    for (unsigned i = 0; i < count; ++i)
        if (length >= table[i].length && strncasecmp(text, table[i].text, table[i].length) == 0) {
            id = table[i].id;
            return true;
        }
    return false;
}

bool UpdateProtocolDecoderBase::scanUInt32(unsigned& value)
{
    if (!m_lineLength || !std::isdigit(static_cast<unsigned char>(*m_line)))
        return false;
    const unsigned n = readDecimal(m_line, value);
    m_line += n;
    m_lineLength -= n;
    while (m_lineLength && (isSpace(*m_line) || *m_line == '.')) {
        ++m_line;
        --m_lineLength;
    }
    return true;
}

bool UpdateProtocolDecoderBase::scanUInt32(unsigned& value, const char* text)
{
    if (!text || !std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    readDecimal(text, value);
    return true;
}

bool UpdateProtocolDecoderBase::scanIntValue(int& value, const char* text)
{
    unsigned v = 0;
    if (!scanUInt32(v, text))
        return false;
    value = v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(v);
    return true;
}

bool UpdateProtocolDecoderBase::scanInt(int& value, const char* text)
{
    if (!text)
        return false;
    bool negative = false;
    if ((text[0] == '+' || text[0] == '-') && text[1] != '\0') {
        negative = text[0] == '-';
        ++text;
    }
    int v = 0;
    if (!scanIntValue(v, text))
        return false;
    value = negative ? -v : v;
    return true;
}

bool UpdateProtocolDecoderBase::scanStringQuoted(char** start, unsigned& length, const char* text)
{
    if (!text || text[0] != '"' || text[1] == '\0' || text[2] == '\0')
        return false;
    const char* close = std::strchr(text + 1, '"');
    if (!close || close - text < 2)
        return false;
    *start = const_cast<char*>(text + 1);
    length = static_cast<unsigned>(close - text - 1);
    return true;
}

bool UpdateProtocolDecoderBase::scanUInt8Array(unsigned char* bytes, unsigned count, const char* text)
{
    if (!text)
        return false;
    for (unsigned i = 0; i < 2 * count; ++i)
        if (hexValue(text[i]) < 0)
            return false; // also stops at the terminating NUL
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(hexValue(text[2 * i]) << 4 | hexValue(text[2 * i + 1]));
    return true;
}

unsigned UpdateProtocolDecoderBase::parseKeyValuePairs()
{
    m_pairs.clear();
    unsigned pairs = 0;
    char* position = m_line;
    char* const end = m_line + m_lineLength;
    while (position < end && *position) {
        char* equals = static_cast<char*>(std::memchr(position, '=', static_cast<size_t>(end - position)));
        if (!equals)
            break;
        char* value = equals + 1;
        while (value < end && isSpace(*value))
            *value++ = '\0';
        if (value >= end || !*value)
            break;
        char* valueEnd;
        if (*value == '"') {
            char* close = static_cast<char*>(std::memchr(value + 1, '"', static_cast<size_t>(end - value - 1)));
            if (!close)
                break;
            valueEnd = close + 1;
        } else {
            valueEnd = value;
            while (valueEnd < end && *valueEnd && !isSpace(*valueEnd))
                ++valueEnd;
            if (valueEnd < end)
                *valueEnd = '\0';
        }
        if (pairs < KeyValuePointersMap::kEntries && m_pairs.enter(position, value))
            ++pairs;
        position = valueEnd;
        while (position < end && (isSpace(*position) || !*position))
            *position++ = '\0';
    }
    return pairs;
}

void UpdateProtocolClientDecoder::parseLine()
{
    if (m_sink)
        parseCommand();
}

void UpdateProtocolClientDecoder::parseCommand()
{
    m_sink->rxText(m_line, m_lineLength);
    if (!scanTag(kRespCmdTags, kRespCmdTagCount)) {
        m_sink->invalidResponse();
        return;
    }
    const auto kind = static_cast<UpdateProtocolRespCmdId>(m_tagId);
    switch (m_expected) {
    case kReqPing:
    case kReqPrepare:
    case kReqFinish:
    case kReqReset:
        if (kind == kRespOk)
            return m_sink->ack();
        if (kind == kRespError)
            return parseError();
        break;
    case kReqDeviceInfo:
        if (kind == kRespOkData)
            return deviceInfoPath();
        break;
    case kReqCommit:
        if (kind == kRespOk)
            return m_sink->ack();
        if (kind == kRespError)
            return parseError();
        if (kind == kRespStatus) {
            if (parseKeyValuePairs() && parseCommandKey_commit())
                return;
        }
        break;
    case kReqConnectionOpened:
        if (kind == kRespOkData)
            return deviceInfoPath();
        if (kind == kRespWelcome)
            return parseWelcomeInfo();
        break;
    case kReqImageSent:
        if (kind == kRespOk)
            return m_sink->ack();
        if (kind == kRespError)
            return parseError();
        if (kind == kRespStatus) {
            if (parseKeyValuePairs() && parseCommandKey_verify())
                return;
        }
        break;
    default:
        break;
    }
    m_sink->unexpectedResponse(kind);
}

void UpdateProtocolClientDecoder::parseError()
{
    unsigned id = kErrUnrecognised;
    if (!scanTag(id, kErrorCodeTags, kErrorCodeTagCount, m_line))
        id = kErrUnrecognised;
    m_sink->error(static_cast<UpdateProtocolErrorCodeId>(id));
}

void UpdateProtocolClientDecoder::parseWelcomeInfo()
{
    m_major = 0;
    m_minor = 0;
    if (m_lineLength) {
        scanUInt32(m_major);
        if (m_lineLength)
            scanUInt32(m_minor);
    }
    m_sink->welcomeText(m_major, m_minor);
}

void UpdateProtocolClientDecoder::deviceInfoPath()
{
    m_info = UpdateProtocolDeviceInfo();
    m_present = 0;
    if (!parseKeyValuePairs() || !parseCommandKey_deviceInfo())
        return m_sink->unexpectedResponse(kRespOkData);
    if ((m_present & 0x2f) == 0x2f)
        m_sink->deviceInfo(m_info);
    else
        m_sink->invalidParameter();
}

namespace {

// The tag whose full text the key is, up to and including its "=".
bool matchKey(const char* key, unsigned& id)
{
    const char* equals = std::strchr(key, '=');
    if (!equals)
        return false;
    const size_t length = static_cast<size_t>(equals - key) + 1;
    for (unsigned i = 0; i < kRespKeyTagCount; ++i)
        if (kRespKeyTags[i].length == length && strncasecmp(key, kRespKeyTags[i].text, length) == 0) {
            id = kRespKeyTags[i].id;
            return true;
        }
    return false;
}

void copyCut(char* target, size_t capacity, const char* text, unsigned length)
{
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(target, text, n);
    target[n] = '\0';
}

} // namespace

bool UpdateProtocolClientDecoder::parseCommandKey_deviceInfo()
{
    bool stored = false;
    for (const auto* e = m_pairs.begin(); e; e = m_pairs.next()) {
        unsigned id;
        if (!e->key || !e->value || !matchKey(e->key, id))
            continue;
        char* text = nullptr;
        unsigned length = 0;
        switch (id) {
        case kRespKeyProtocolVersion:
            if (scanUInt32(m_info.protocolVersion, e->value)) {
                m_present |= 0x01;
                stored = true;
            }
            break;
        case kRespKeyProductIdType:
            if (scanStringQuoted(&text, length, e->value)) {
                const auto type = ProductIdTypeValue(text, static_cast<int>(length));
                if (type != kTypeUnknown) {
                    m_info.productIdType = type;
                    m_present |= 0x02;
                    stored = true;
                }
            }
            break;
        case kRespKeyProductId:
            if (scanUInt8Array(m_info.productId, 4, e->value)) {
                m_present |= 0x04;
                stored = true;
            }
            break;
        case kRespKeyUniqueId:
            if (scanStringQuoted(&text, length, e->value)) {
                copyCut(m_info.uniqueId, sizeof m_info.uniqueId, text, length);
                m_present |= 0x08;
                stored = true;
            }
            break;
        case kRespKeyInternalVersions:
            if (scanStringQuoted(&text, length, e->value)) {
                copyCut(m_info.internalVersions, sizeof m_info.internalVersions, text, length);
                m_present |= 0x10;
                stored = true;
            }
            break;
        case kRespKeyChallenge:
            if (scanUInt8Array(m_info.challenge, 20, e->value)) {
                m_present |= 0x20;
                stored = true;
            }
            break;
        case kRespKeyReleaseVersion:
            if (scanStringQuoted(&text, length, e->value)) {
                copyCut(m_info.releaseVersion, sizeof m_info.releaseVersion, text, length);
                m_present |= 0x40;
                stored = true;
            }
            break;
        case kRespKeyMaxBlobs:
            if (scanStringQuoted(&text, length, e->value)) {
                copyCut(m_info.maxBlobsAllowed, sizeof m_info.maxBlobsAllowed, text, length);
                m_present |= 0x80;
                stored = true;
            }
            break;
        default:
            break;
        }
    }
    return stored;
}

bool UpdateProtocolClientDecoder::parseCommandKey_verify()
{
    bool reported = false;
    for (const auto* e = m_pairs.begin(); e; e = m_pairs.next()) {
        unsigned id, value;
        if (e->key && e->value && matchKey(e->key, id) && id == kRespKeyVerify && scanUInt32(value, e->value)) {
            m_sink->verifyReport(value);
            reported = true;
        }
    }
    return reported;
}

bool UpdateProtocolClientDecoder::parseCommandKey_commit()
{
    bool reported = false;
    for (const auto* e = m_pairs.begin(); e; e = m_pairs.next()) {
        unsigned id, value;
        if (!e->key || !e->value || !matchKey(e->key, id) || !scanUInt32(value, e->value))
            continue;
        if (id == kRespKeyErase) {
            m_sink->eraseReport(value);
            reported = true;
        } else if (id == kRespKeyWrite) {
            m_sink->writeReport(value);
            reported = true;
        }
    }
    return reported;
}
