#include "DNSMessage.h"

#include "DiscoveryStrings.h"

#include <mutex>
#include <random>

namespace {

constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypePTR = 12;
constexpr uint16_t kTypeTXT = 16;
constexpr uint16_t kTypeSRV = 33;
constexpr uint16_t kClassIN = 1;
constexpr size_t kMaxNameBytes = 255;

bool read16(const unsigned char* data, unsigned long length, unsigned int& cursor, uint16_t& out)
{
    if (uint64_t(cursor) + 2 > length)
        return false;
    out = static_cast<uint16_t>((data[cursor] << 8) | data[cursor + 1]);
    cursor += 2;
    return true;
}

bool read32(const unsigned char* data, unsigned long length, unsigned int& cursor, uint32_t& out)
{
    if (uint64_t(cursor) + 4 > length)
        return false;
    out = (uint32_t(data[cursor]) << 24) | (uint32_t(data[cursor + 1]) << 16) | (uint32_t(data[cursor + 2]) << 8) |
          uint32_t(data[cursor + 3]);
    cursor += 4;
    return true;
}

// TYPE, CLASS, TTL and RDLENGTH after a record's name.
bool readRecordHeader(const unsigned char* data, unsigned long length, unsigned int& cursor, uint16_t& type,
                      uint16_t& rclass, uint32_t& ttl, uint16_t& rdlength)
{
    return read16(data, length, cursor, type) && read16(data, length, cursor, rclass) &&
           read32(data, length, cursor, ttl) && read16(data, length, cursor, rdlength);
}

uint16_t randomId()
{
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint16_t>(device());
}

} // namespace

// --- Serializer --------------------------------------------------------------------------------

unsigned int Serializer::serializeBigEndian(uint8_t value, unsigned char* out)
{
    out[0] = value;
    return 1;
}

unsigned int Serializer::serializeBigEndian(uint16_t value, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(value >> 8);
    out[1] = static_cast<unsigned char>(value);
    return 2;
}

unsigned int Serializer::serializeBigEndian(uint32_t value, unsigned char* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    return 4;
}

// --- names -------------------------------------------------------------------------------------

bool DNSWire::readName(const unsigned char* data, unsigned long length, unsigned int& cursor, std::string& name)
{
    name.clear();
    uint64_t pos = cursor;
    // A pointer must lead before the start of the run of labels that holds it: every jump goes
    // strictly backwards, so the walk ends.
    uint64_t segmentStart = pos;
    bool jumped = false;
    size_t wireBytes = 0;
    for (;;) {
        if (pos >= length)
            return false;
        const unsigned int len = data[pos];
        if (len == 0) {
            if (++wireBytes > kMaxNameBytes)
                return false;
            if (!jumped)
                cursor = static_cast<unsigned int>(pos + 1);
            return true;
        }
        if (len <= 63) {
            if (pos + 1 + len > length)
                return false;
            wireBytes += 1 + len;
            if (wireBytes > kMaxNameBytes)
                return false;
            name.append(reinterpret_cast<const char*>(data + pos + 1), len);
            name += '.';
            pos += 1 + len;
            if (pos >= length)
                return false; // the terminating byte is missing
            continue;
        }
        if (len < 0xC0)
            return false; // reserved length byte
        if (pos + 2 > length)
            return false;
        const uint64_t target = (uint64_t(len & 0x3F) << 8) | data[pos + 1];
        if (!jumped)
            cursor = static_cast<unsigned int>(pos + 2);
        jumped = true;
        if (target >= length || target >= segmentStart)
            return false;
        pos = target;
        segmentStart = target;
    }
}

unsigned int DNSQuery::encodeQueryName(const std::string& name, unsigned char* out)
{
    unsigned int n = 0;
    for (const std::string& label : StringSplit(name, '.')) {
        out[n++] = static_cast<unsigned char>(label.size());
        for (char c : label)
            out[n++] = static_cast<unsigned char>(c);
    }
    out[n++] = 0;
    return n;
}

int DNSQuery::decodeQueryName(std::string& name, const unsigned char* encoded, int length)
{
    name.clear();
    if (!encoded || length <= 2)
        return length;
    const int end = length - 2;
    std::vector<std::string> labels;
    int pos = 0;
    while (pos < end && encoded[pos] != 0) {
        const int len = encoded[pos];
        const int take = len < end - pos - 1 ? len : end - pos - 1;
        labels.emplace_back(reinterpret_cast<const char*>(encoded + pos + 1), static_cast<size_t>(take));
        pos += 1 + len;
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i)
            name += '.';
        name += labels[i];
    }
    return length;
}

// --- sections ----------------------------------------------------------------------------------

bool DNSQuerySection::parse(const unsigned char* data, unsigned long length, unsigned int& cursor)
{
    return DNSWire::readName(data, length, cursor, name) && read16(data, length, cursor, type) &&
           read16(data, length, cursor, qclass);
}

void DNSQuerySection::getDomain(std::string& typeOut, std::string& domainOut) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        typeOut.clear();
        domainOut.clear();
        return;
    }
    typeOut = name.substr(0, dot) + ".";
    domainOut = name.substr(dot + 1) + ".";
}

bool DNSPTRAnswer::parse(const unsigned char* data, unsigned long length, unsigned int& cursor)
{
    if (!DNSWire::readName(data, length, cursor, name) ||
        !readRecordHeader(data, length, cursor, type, aclass, ttl, dataLength))
        return false;
    const uint64_t end = uint64_t(cursor) + dataLength;
    if (end > length)
        return false;
    if (!DNSWire::readName(data, length, cursor, serviceName) || cursor > end)
        return false;
    cursor = static_cast<unsigned int>(end);
    const std::vector<std::string> pieces = StringSplit(serviceName, '.');
    if (!pieces.empty())
        serviceName = pieces.front();
    return true;
}

// --- additional records ------------------------------------------------------------------------

DNSAdditionalRecord::DNSAdditionalRecord(const std::string& n, uint16_t t, uint16_t c, uint32_t tl, uint16_t len)
    : name(n), type(t), rclass(c), ttl(tl), dataLength(len)
{
}

DNSAdditionalRecord::~DNSAdditionalRecord() = default;

bool DNSHostAddressRecord::parse(const unsigned char* data, unsigned long length, unsigned int& cursor)
{
    if (dataLength != 4 || uint64_t(cursor) + 4 > length)
        return false;
    address = std::to_string(data[cursor]) + "." + std::to_string(data[cursor + 1]) + "." +
              std::to_string(data[cursor + 2]) + "." + std::to_string(data[cursor + 3]);
    cursor += 4;
    return true;
}

DNSTXTRecord::DNSTXTRecord(const std::string& n, uint16_t t, uint16_t c, uint32_t tl, uint16_t len)
    : DNSAdditionalRecord(n, t, c, tl, len)
{
}

bool DNSTXTRecord::parse(const unsigned char* bytes, unsigned long length, unsigned int& cursor)
{
    if (uint64_t(cursor) + dataLength > length)
        return false;
    data.assign(reinterpret_cast<const char*>(bytes + cursor), reinterpret_cast<const char*>(bytes + cursor) + dataLength);
    cursor += dataLength;
    return true;
}

bool DNSSRVRecord::parse(const unsigned char* data, unsigned long length, unsigned int& cursor)
{
    return read16(data, length, cursor, priority) && read16(data, length, cursor, weight) &&
           read16(data, length, cursor, port) && DNSWire::readName(data, length, cursor, target);
}

// --- reply -------------------------------------------------------------------------------------

bool DNSReplyToQuery::parse(const unsigned char* data, unsigned long length, unsigned short expectedId)
{
    *this = DNSReplyToQuery();
    if (!data)
        return false;
    unsigned int cursor = 0;
    if (!read16(data, length, cursor, id) || !read16(data, length, cursor, flags) ||
        !read16(data, length, cursor, questionCount) || !read16(data, length, cursor, answerCount) ||
        !read16(data, length, cursor, authorityCount) || !read16(data, length, cursor, additionalCount))
        return false;
    if (id != expectedId || questionCount != 1 || answerCount != 1 || authorityCount != 0)
        return false;
    if (length <= 12)
        return false;
    if (!question.parse(data, length, cursor))
        return false;
    if (!answer.parse(data, length, cursor))
        return false;
    for (unsigned i = 0; i < additionalCount; ++i) {
        if (cursor >= length)
            return false;
        std::string name;
        uint16_t type = 0, rclass = 0, rdlength = 0;
        uint32_t ttl = 0;
        if (!DNSWire::readName(data, length, cursor, name) ||
            !readRecordHeader(data, length, cursor, type, rclass, ttl, rdlength))
            return false;
        const uint64_t end = uint64_t(cursor) + rdlength;
        if (end > length)
            return false; // checked before anything is allocated
        std::unique_ptr<DNSAdditionalRecord> record;
        switch (type) {
        case kTypeA: record.reset(new DNSHostAddressRecord(name, type, rclass, ttl, rdlength)); break;
        case kTypeTXT: record.reset(new DNSTXTRecord(name, type, rclass, ttl, rdlength)); break;
        case kTypeSRV: record.reset(new DNSSRVRecord(name, type, rclass, ttl, rdlength)); break;
        default: break;
        }
        if (record) {
            DNSAdditionalRecord* raw = record.get();
            additional.push_back(std::move(record));
            if (!raw->parse(data, length, cursor) || cursor > end)
                return false;
        }
        cursor = static_cast<unsigned int>(end);
    }
    return true;
}

const char* DNSReplyToQuery::getAdditionalText() const
{
    for (const auto& record : additional)
        if (record->getAdditionalText())
            return record->getAdditionalText();
    return nullptr;
}

unsigned DNSReplyToQuery::getAdditionalTextLength() const
{
    for (const auto& record : additional)
        if (record->getAdditionalText())
            return record->getDataLength();
    return 0;
}

uint16_t DNSReplyToQuery::getServicePort() const
{
    for (const auto& record : additional)
        if (const auto* srv = dynamic_cast<const DNSSRVRecord*>(record.get()))
            return srv->getPort();
    return 0;
}

// --- query -------------------------------------------------------------------------------------

DNSQuery::DNSQuery()
    : m_socket(new UdpSocket(1500))
{
    m_socket->readyRead.add([this] { readPendingDatagrams(); });
}

DNSQuery::~DNSQuery()
{
    stop(); // before the pointer goes: the receive thread uses it until joined
    m_socket.reset();
}

void DNSQuery::stop()
{
    m_socket->shutdown();
}

std::vector<unsigned char> DNSQuery::buildPTRQuery(uint16_t id, const std::string& serviceType)
{
    // Labels of 1 to 63 bytes, at most 255 bytes encoded.
    std::vector<std::string> labels = StringSplit(serviceType, '.');
    if (labels.empty())
        return {};
    size_t encoded = 1;
    for (const auto& label : labels) {
        if (label.empty() || label.size() > 63)
            return {};
        encoded += 1 + label.size();
    }
    if (encoded > kMaxNameBytes)
        return {};
    std::vector<unsigned char> message(serviceType.size() + 51, 0);
    unsigned char* out = message.data();
    unsigned int n = 0;
    n += Serializer::serializeBigEndian(id, out + n);
    n += Serializer::serializeBigEndian(uint16_t(0x0100), out + n); // standard query, recursion desired
    n += Serializer::serializeBigEndian(uint16_t(1), out + n);
    n += Serializer::serializeBigEndian(uint16_t(0), out + n);
    n += Serializer::serializeBigEndian(uint16_t(0), out + n);
    n += Serializer::serializeBigEndian(uint16_t(0), out + n);
    n += encodeQueryName(serviceType, out + n);
    n += Serializer::serializeBigEndian(kTypePTR, out + n);
    n += Serializer::serializeBigEndian(kClassIN, out + n);
    message.resize(n);
    return message;
}

bool DNSQuery::sendPTRQuery(const std::string& address, unsigned short port, const std::string& serviceType)
{
    const uint16_t id = randomId();
    const std::vector<unsigned char> message = buildPTRQuery(id, serviceType);
    // A refused query must not change the id that the outstanding one is answered by.
    if (message.empty() || m_socket->inFlight())
        return false;
    m_queryId = id;
    m_queryPort = port;
    return m_socket->writeDatagram(reinterpret_cast<const char*>(message.data()),
                                   static_cast<unsigned short>(message.size()), address, port) == 0;
}

void DNSQuery::readPendingDatagrams()
{
    while (m_socket->hasPendingDatagram()) {
        const uint16_t expectedId = m_queryId;
        const uint16_t expectedPort = m_queryPort;
        unsigned short peerPort = 0;
        const std::vector<unsigned char> datagram = m_socket->takeDatagram(&peerPort);
        DNSReplyToQuery reply;
        if (peerPort == expectedPort && reply.parse(datagram.data(), datagram.size(), expectedId)) {
            m_reply = std::move(reply);
            responseReceived.fire(true);
        } else {
            m_socket->rearm(); // not our answer: keep waiting for it
        }
    }
}
