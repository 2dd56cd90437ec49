// The one DNS exchange of the unicast information query: a query with one PTR question, and its
// reply with the question, one PTR answer and additional A, TXT and SRV records. Big-endian
// throughout; names may use compression pointers.
#pragma once

#include "SafeSignal.h"
#include "UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Serializer {
    static unsigned int serializeBigEndian(uint8_t value, unsigned char* out);
    static unsigned int serializeBigEndian(uint16_t value, unsigned char* out);
    static unsigned int serializeBigEndian(uint32_t value, unsigned char* out);
};

namespace DNSWire {
// Decodes the name at `cursor` into labels each followed by a full stop. Fails on reserved length
// bytes, anything reaching past `length`, names over 255 bytes, and compression pointers that do
// not point before the part of the name being read (so pointers cannot loop). On success the
// cursor is past the name's last byte at its original place.
bool readName(const unsigned char* data, unsigned long length, unsigned int& cursor, std::string& name);
} // namespace DNSWire

struct DNSQuerySection {
    std::string name;
    uint16_t type = 0;
    uint16_t qclass = 0;

    bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor);
    // Splits the name at its last full stop: type is the part before it plus ".", domain the part
    // after it plus "."; both empty without a full stop.
    void getDomain(std::string& type, std::string& domain) const;
};

struct DNSPTRAnswer {
    std::string name;
    uint16_t type = 0;
    uint16_t aclass = 0;
    uint32_t ttl = 0;
    uint16_t dataLength = 0;
    std::string serviceName; // the instance label

    bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor);
    const std::string& getServiceName() const { return serviceName; }
};

class DNSAdditionalRecord {
public:
    DNSAdditionalRecord(const std::string& name, uint16_t type, uint16_t rclass, uint32_t ttl, uint16_t dataLength);
    virtual ~DNSAdditionalRecord();

    // Reads the record data at the cursor; `length` is the end of the record's data.
    virtual bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor) = 0;
    virtual const char* getAdditionalText() const { return nullptr; }
    virtual uint16_t getDataLength() const { return 0; }

    std::string name;
    uint16_t type;
    uint16_t rclass;
    uint32_t ttl;
    uint16_t dataLength;
};

class DNSHostAddressRecord : public DNSAdditionalRecord {
public:
    using DNSAdditionalRecord::DNSAdditionalRecord;
    bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor) override;
    std::string address;
};

class DNSTXTRecord : public DNSAdditionalRecord {
public:
    DNSTXTRecord(const std::string& name, uint16_t type, uint16_t rclass, uint32_t ttl, uint16_t dataLength);
    bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor) override;
    const char* getAdditionalText() const override { return data.empty() ? "" : data.data(); }
    uint16_t getDataLength() const override { return dataLength; }
    std::vector<char> data;
};

class DNSSRVRecord : public DNSAdditionalRecord {
public:
    using DNSAdditionalRecord::DNSAdditionalRecord;
    bool parse(const unsigned char* data, unsigned long length, unsigned int& cursor) override;
    uint16_t getPort() const { return port; }
    uint16_t priority = 0;
    uint16_t weight = 0;
    uint16_t port = 0;
    std::string target;
};

class DNSReplyToQuery {
public:
    DNSReplyToQuery() = default;
    DNSReplyToQuery(DNSReplyToQuery&&) = default;
    DNSReplyToQuery& operator=(DNSReplyToQuery&&) = default;

    // True for a well-formed reply with the expected id, one question, one answer and no authority
    // records. Never reads outside [data, data + length). Replaces what an earlier parse held.
    bool parse(const unsigned char* data, unsigned long length, unsigned short id);

    const std::string& getServiceName() const { return answer.serviceName; }
    void getDomain(std::string& type, std::string& domain) const { question.getDomain(type, domain); }
    // The first TXT record's data and its length; null and 0 without one.
    const char* getAdditionalText() const;
    unsigned getAdditionalTextLength() const;
    // The first SRV record's port, 0 without one.
    uint16_t getServicePort() const;

    uint16_t id = 0, flags = 0, questionCount = 0, answerCount = 0, authorityCount = 0, additionalCount = 0;
    DNSQuerySection question;
    DNSPTRAnswer answer;
    std::vector<std::unique_ptr<DNSAdditionalRecord>> additional;
};

// One PTR question over its own socket, and the single reply it expects.
class DNSQuery {
public:
    DNSQuery();
    ~DNSQuery();
    // Closes the receive side and joins its thread: no parse or responseReceived afterwards.
    void stop();
    DNSQuery(const DNSQuery&) = delete;
    DNSQuery& operator=(const DNSQuery&) = delete;

    // Sends the question for `serviceType` (such as "_corvane._tcp.local") to a dotted IPv4
    // address. False when not sent: an invalid name, an answer still outstanding, or a socket
    // failure.
    bool sendPTRQuery(const std::string& address, unsigned short port, const std::string& serviceType);

    // Fires true on the receive thread once a matching reply has been parsed (read it from the
    // handler). Datagrams that are not an acceptable reply are dropped and the receive goes on.
    Signal<void(bool)> responseReceived;

    const std::string& getServiceName() const { return m_reply.getServiceName(); }
    void getDomain(std::string& type, std::string& domain) const { m_reply.getDomain(type, domain); }
    const DNSReplyToQuery& reply() const { return m_reply; }
    uint16_t queryId() const { return m_queryId; }

    // Length bytes and labels, then a zero byte; returns the bytes written. A final full stop adds
    // nothing. `out` needs name.size() + 2 bytes.
    static unsigned int encodeQueryName(const std::string& name, unsigned char* out);
    // Reads labels from the first length - 2 bytes of an uncompressed name (the last two are not
    // part of it) and joins them with full stops; returns length (the name is cleared when length
    // is 2 or less).
    static int decodeQueryName(std::string& name, const unsigned char* encoded, int length);

    // The query message for a service type (empty when the name cannot be encoded).
    static std::vector<unsigned char> buildPTRQuery(uint16_t id, const std::string& serviceType);

private:
    void readPendingDatagrams();

    std::unique_ptr<UdpSocket> m_socket;
    DNSReplyToQuery m_reply;
    // Written by the sender before the datagram goes out, read by the receive thread.
    std::atomic<uint16_t> m_queryId{0};
    std::atomic<uint16_t> m_queryPort{0};
};
