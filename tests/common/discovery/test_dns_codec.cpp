// The DNS codec of the unicast query: the query's bytes (checked by an independent parser), and
// the reply parser on replies written by an independent encoder and on malformed variants.
#include "DNSFixtures.h"
#include "DNSMessage.h"
#include "SpawnedTool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

// Two digits a byte, high half first: 0xBE gives 11 and 14, hence "be". This is the form that
// bytes.fromhex in the Python script reads back.
std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Runs Debian's python3 with dnspython on the message; returns its summary line, or "" with
// `why` set when that parser is not available here (or, with a failure, when its run failed).
std::string readWithDnspython(const Bytes& message, std::string& why)
{
    const char* python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) {
        why = "no /usr/bin/python3 (scripts/install-deps installs it)";
        ADD_FAILURE() << why;
        return {};
    }
    // The script prints a marker and exits with 0 when dnspython is missing, so that case can be
    // told from a crash of the parser. Otherwise it prints one line of fields separated by spaces,
    // which the caller compares as a whole.
    const std::string script =
        "import sys\n"
        "try:\n"
        "    import dns.message, dns.rdatatype, dns.rdataclass, dns.flags\n"
        "except ImportError:\n"
        "    print('NO-DNSPYTHON'); sys.exit(0)\n"
        "m = dns.message.from_wire(bytes.fromhex(sys.argv[1]))\n"
        "q = m.question\n"
        "print(m.id, m.flags, len(q), len(m.answer), len(m.authority), len(m.additional), m.opcode(),\n"
        "      q[0].name.to_text(), dns.rdatatype.to_text(q[0].rdtype), dns.rdataclass.to_text(q[0].rdclass))\n";
    // Well inside the program's CTest time-out of 60 s.
    const spawnedtool::Result r = spawnedtool::run({python, "-c", script, hex(message)}, 20000);
    if (!r) {
        // The parser is there but failed: a failure, not a skip.
        ADD_FAILURE() << r.why;
        why = r.why;
        return {};
    }
    std::string out = r.out;
    // The marker has to be tested before the text is taken for a summary, because this run also
    // ended with status 0.
    if (out.rfind("NO-DNSPYTHON", 0) == 0) {
        why = "python3-dnspython is not installed (scripts/install-deps installs it)";
        ADD_FAILURE() << why;
        return {};
    }
    if (out.empty()) {
        why = spawnedtool::commandLine({python, "-c", "…", hex(message)}) + " exited with status 0 but printed nothing";
        ADD_FAILURE() << why;
        return {};
    }
    // print ends its line with a newline. Stripping it lets the caller compare the summary
    // exactly.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The header takes 12 bytes, with 0x0100 (recursion desired) as flags and a question count of 1.
// The name takes 1+8 + 1+4 + 1+5 + 1 = 21 and the type and class take 4, which makes the 37 bytes
// expected of the sent datagram.
const Bytes kCorvaneQuery = {
    0xBE, 0xEF, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                 // header
    8,    '_',  'c',  'o',  'r',  'v',  'a',  'n',  'e',  4,    '_',  't',  'c',  'p',  5, // name
    'l',  'o',  'c',  'a',  'l',  0,    0x00, 0x0C, 0x00, 0x01,                             // PTR, IN
};

bool parses(const Bytes& message, unsigned short id = fixtures::kId)
{
    DNSReplyToQuery reply;
    const Bytes exact(message); // exactly sized, so a read past the end is caught by ASan
    return reply.parse(exact.data(), exact.size(), id);
}

// Overwrites two bytes in network order and leaves the message's size alone, so at + 1 must lie
// inside it. A name pointer is written as 0xC000 | offset: the two top bits mark it and the other
// 14 hold the offset.
void put16(Bytes& m, size_t at, unsigned value)
{
    m[at] = static_cast<unsigned char>(value >> 8);
    m[at + 1] = static_cast<unsigned char>(value);
}

} // namespace

TEST(DNSQueryMessage, BytesOfThePTRQuestion)
{
    EXPECT_EQ(DNSQuery::buildPTRQuery(0xBEEF, "_corvane._tcp.local"), kCorvaneQuery);
    EXPECT_EQ(DNSQuery::buildPTRQuery(0xBEEF, "_corvane._tcp.local."), kCorvaneQuery); // a final stop adds nothing

    // encodeQueryName returns the number of bytes written, counting the closing zero: 1 for the
    // empty name, and 3 for "a.", which are the length 1, the letter and the zero.
    unsigned char out[8];
    EXPECT_EQ(DNSQuery::encodeQueryName("", out), 1u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(DNSQuery::encodeQueryName("a.", out), 3u);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 'a', 0}));

    // Names that have no valid encoding are not sent.
    for (const std::string& bad : {std::string("a..b"), std::string(".a"), std::string(64, 'x') + ".local",
                                   std::string(), std::string(".")})
        EXPECT_TRUE(DNSQuery::buildPTRQuery(1, bad).empty()) << bad;
    // Each label of 60 letters is within the limit of 63, so it is the total that must be refused:
    // 5 * 61 + 1 = 306 bytes encoded, against 255 allowed.
    std::string longName;
    for (int i = 0; i < 5; ++i)
        longName += std::string(60, 'a') + ".";
    EXPECT_TRUE(DNSQuery::buildPTRQuery(1, longName).empty());

    // The return value is the width written, by which a caller can advance its output position.
    // Four bytes are enough for the widest type tried here.
    unsigned char be[4];
    EXPECT_EQ(Serializer::serializeBigEndian(uint8_t(0xAB), be), 1u);
    EXPECT_EQ(Serializer::serializeBigEndian(uint16_t(0x1234), be), 2u);
    EXPECT_EQ(Bytes(be, be + 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(Serializer::serializeBigEndian(uint32_t(0x01020304), be), 4u);
    EXPECT_EQ(Bytes(be, be + 4), (Bytes{1, 2, 3, 4}));
}

TEST(DNSQueryMessage, SentDatagramReadsAsOnePTRQuestionToAnIndependentParser)
{
    // Catch the datagram as it leaves the socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind picks a free one and tests running in parallel do not collide.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // getsockname replaces the zero port in `a` with the one chosen by bind. Both sends below read
    // it from there.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    Bytes sent(1500);
    uint16_t id = 0;
    {
        // The query lives in this inner scope, so its id must be copied out before the closing
        // brace destroys it.
        DNSQuery query;
        ASSERT_TRUE(query.sendPTRQuery("127.0.0.1", ntohs(a.sin_port), "_corvane._tcp.local"));
        EXPECT_FALSE(query.sendPTRQuery("127.0.0.1", ntohs(a.sin_port), "_corvane._tcp.local")); // in flight
        // recv would block without limit if no datagram came. Polling first turns that into a
        // failure after two seconds.
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        const ssize_t n = ::recv(fd, sent.data(), sent.size(), 0);
        ASSERT_GT(n, 0);
        sent.resize(static_cast<size_t>(n));
        id = query.queryId();
    }
    ::close(fd);
    ASSERT_EQ(sent.size(), 37u);
    // The id differs from run to run, so it is checked against queryId() and the comparison with
    // the fixed bytes starts at offset 2.
    EXPECT_EQ(sent[0] << 8 | sent[1], id);
    EXPECT_EQ(Bytes(sent.begin() + 2, sent.end()), Bytes(kCorvaneQuery.begin() + 2, kCorvaneQuery.end()));

    std::string why;
    const std::string summary = readWithDnspython(sent, why);
    // Stops here if the helper, or an earlier check, has recorded a failure, so that an empty
    // summary does not add a second, less clear message.
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(summary.empty()) << why;
    // id, flags (RD), one question, nothing else, opcode QUERY, the name, PTR, IN.
    EXPECT_EQ(summary, std::to_string(id) + " 256 1 0 0 0 0 _corvane._tcp.local. PTR IN");
}

TEST(DNSReply, FullReplyGivesServiceNamePortTextAndAddress)
{
    const Bytes message = fixtures::fullReply();
    DNSReplyToQuery reply;
    ASSERT_TRUE(reply.parse(message.data(), message.size(), fixtures::kId));
    // The service name is the first label of the PTR answer's data, which may contain a space.
    EXPECT_EQ(reply.getServiceName(), "Studio 1");
    std::string type, domain;
    reply.getDomain(type, domain);
    EXPECT_EQ(type, "_corvane._tcp.local.");
    EXPECT_EQ(domain, ".");
    EXPECT_EQ(reply.question.name, "_corvane._tcp.local.");
    // 12 is the DNS type number of PTR.
    EXPECT_EQ(reply.question.type, 12);
    EXPECT_EQ(reply.answer.name, "_corvane._tcp.local."); // a pointer to the question's name
    EXPECT_EQ(reply.answer.ttl, 10u);
    EXPECT_EQ(reply.getServicePort(), 9910);
    // The TXT data is a row of strings, each behind a length byte: 1 + 18 for the class entry and
    // 1 + 13 for the id entry, 33 in all.
    ASSERT_EQ(reply.getAdditionalTextLength(), 33u);
    const std::string txt(reply.getAdditionalText(), 33);
    // The length bytes are joined with + rather than written into the text. In "\x12class" the hex
    // escape would take in the "c" as a further digit.
    EXPECT_EQ(txt, std::string("\x12") + "class=IxorSwitcher" + "\x0d" + "unique id=abc");
    // The size is asserted before elements are indexed. The cast gives null when the record at
    // that position is of another type, so each pointer is asserted before its fields are read.
    ASSERT_EQ(reply.additional.size(), 3u);
    auto* srv = dynamic_cast<DNSSRVRecord*>(reply.additional[0].get());
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv->name, "Studio 1._corvane._tcp.local.");
    EXPECT_EQ(srv->target, "studio1.local.");
    auto* a = dynamic_cast<DNSHostAddressRecord*>(reply.additional[2].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->address, "192.168.1.20");
    EXPECT_EQ(a->name, "studio1.local.");

    // The same DNS id is no use for another query.
    EXPECT_FALSE(reply.parse(message.data(), message.size(), fixtures::kId + 1));
}

TEST(DNSReply, UnknownRecordsAreSkippedAndAdditionalRecordsAreOptional)
{
    const Bytes withAAAA = fixtures::replyWithAAAA();
    DNSReplyToQuery reply;
    ASSERT_TRUE(reply.parse(withAAAA.data(), withAAAA.size(), fixtures::kId));
    // Still three records, as in the full reply: the AAAA record is stepped over by its length and
    // not stored, and the records around it are still read.
    EXPECT_EQ(reply.additional.size(), 3u);
    EXPECT_EQ(reply.getServicePort(), 9910);
    EXPECT_EQ(reply.getAdditionalTextLength(), 33u);

    // The same reply object is parsed into again on purpose. Its records, text and port must come
    // from this message and not linger from the one before.
    const Bytes bare = fixtures::replyWithoutAdditional();
    ASSERT_TRUE(reply.parse(bare.data(), bare.size(), fixtures::kId));
    EXPECT_EQ(reply.getServiceName(), "Studio 1");
    // Without a TXT record the text is a null pointer with length 0, and without an SRV record the
    // port is 0. Callers can test for these instead of handling a parse error.
    EXPECT_EQ(reply.getAdditionalText(), nullptr);
    EXPECT_EQ(reply.getAdditionalTextLength(), 0u);
    EXPECT_EQ(reply.getServicePort(), 0);
    EXPECT_TRUE(reply.additional.empty()); // nothing left from the parse before
}

TEST(DNSReply, MalformedRepliesFailWithoutReadingPastTheEnd)
{
    // The unchanged message has to parse first. Otherwise each refusal below could come from a bad
    // fixture instead of the damage done to it.
    const Bytes good = fixtures::fullReply();
    ASSERT_TRUE(parses(good));

    // Every cut of the message fails.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(parses(Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << "cut at " << n;

    // Each case damages one thing in a good message. Offsets 4, 6, 8 and 10 hold the question,
    // answer, authority and additional counts, and offset 12 is the first length byte of the
    // question's name. A length byte's two top bits are 00 for a label and 11 for a pointer, so
    // 0x40 (01) and 0xBF (10) are neither. The lambdas capture nothing and therefore convert to
    // plain function pointers.
    struct Case {
        const char* what;
        void (*mutate)(Bytes&);
    } cases[] = {
        {"wrong id", [](Bytes& m) { m[1] ^= 1; }},
        {"no question", [](Bytes& m) { put16(m, 4, 0); }},
        {"two answers", [](Bytes& m) { put16(m, 6, 2); }},
        {"an authority record", [](Bytes& m) { put16(m, 8, 1); }},
        {"more additional records than present", [](Bytes& m) { put16(m, 10, 4); }},
        {"reserved length byte 0x40", [](Bytes& m) { m[12] = 0x40; }},
        {"reserved length byte 0xBF", [](Bytes& m) { m[12] = 0xBF; }},
        {"label past the end", [](Bytes& m) { m.resize(14); m[12] = 0x3F; }},
        {"pointer past the end", [](Bytes& m) { m[fixtures::kAnswerOffset + 1] = 0xFF; m[fixtures::kAnswerOffset] = 0xC3; }},
        {"pointer to itself", [](Bytes& m) { put16(m, fixtures::kAnswerOffset, 0xC000 | fixtures::kAnswerOffset); }},
        {"pointer forwards", [](Bytes& m) { put16(m, fixtures::kAnswerOffset, 0xC000 | fixtures::kSrvOffset); }},
        {"pointer back into a loop",
         [](Bytes& m) {
             // The SRV owner name becomes the label "x" and a pointer back to that label.
             m[fixtures::kSrvOffset] = 1;
             m[fixtures::kSrvOffset + 1] = 'x';
             // The pointer goes backwards from its own position, so a check for forward pointers
             // alone would accept it. Following it reads "x", then the same pointer again, without
             // end. The cast keeps the low byte of the offset, so this form holds for offsets
             // below 256.
             m.insert(m.begin() + fixtures::kSrvOffset + 2, {0xC0, static_cast<unsigned char>(fixtures::kSrvOffset)});
         }},
        {"TXT data past the end", [](Bytes& m) { put16(m, fixtures::kTxtRdlengthOffset, 0x0100); }},
        {"TXT length one short of its data", [](Bytes& m) { put16(m, fixtures::kTxtRdlengthOffset, 32); }},
        {"A record of 16 bytes",
         [](Bytes& m) {
             // The address record comes last, and its final six bytes are the two-byte data length
             // and the four address bytes. Twelve zeros are appended so that 4 + 12 matches the
             // new length 16, leaving the wrong size for an address as the one error.
             put16(m, m.size() - 6, 16);
             m.insert(m.end(), 12, 0);
         }},
        {"A record of 3 bytes",
         [](Bytes& m) {
             // One byte is removed to match the length 3, so the record ends exactly with the
             // message and a check of the bounds alone would not refuse it.
             put16(m, m.size() - 6, 3);
             m.pop_back();
         }},
        {"answer data longer than its name", [](Bytes& m) { put16(m, fixtures::kAnswerOffset + 10, 9); }},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy, so that damage does not add up from one case to the
        // next.
        Bytes m = good;
        c.mutate(m);
        EXPECT_FALSE(parses(m)) << c.what;
    }
}

TEST(DNSReply, NamesLongerThan255BytesFail)
{
    // A question of four 63-byte labels: 257 bytes encoded.
    Bytes m = {0x12, 0x34, 0x84, 0x00, 0, 1, 0, 1, 0, 0, 0, 0};
    // Four labels of 1 + 63 bytes and the closing zero make 257. Each label is legal by itself, so
    // the refusal has to come from the total.
    for (int i = 0; i < 4; ++i) {
        m.push_back(63);
        m.insert(m.end(), 63, 'a');
    }
    m.push_back(0);
    // Ends the question with PTR and IN, then adds one answer: owner name as a pointer to offset
    // 12, PTR, IN, a time to live of 10 and two bytes of data, again a pointer to 12.
    m.insert(m.end(), {0, 12, 0, 1, 0xC0, 12, 0, 12, 0, 1, 0, 0, 0, 10, 0, 2, 0xC0, 12});
    EXPECT_FALSE(parses(m));
    // One label less fits.
    Bytes shorter = {0x12, 0x34, 0x84, 0x00, 0, 1, 0, 1, 0, 0, 0, 0};
    // 3 * 64 + 1 = 193 bytes. All else equals the message above, which shows that the name's
    // length made the difference there.
    for (int i = 0; i < 3; ++i) {
        shorter.push_back(63);
        shorter.insert(shorter.end(), 63, 'a');
    }
    shorter.push_back(0);
    shorter.insert(shorter.end(), {0, 12, 0, 1, 0xC0, 12, 0, 12, 0, 1, 0, 0, 0, 10, 0, 2, 0xC0, 12});
    EXPECT_TRUE(parses(shorter));
}

TEST(DNSReply, DomainSplitAndBoundedNameDecoder)
{
    DNSQuerySection section;
    // The strings start out filled to show that getDomain overwrites both, even when the name has
    // no stop to split at and both come back empty.
    std::string type = "x", domain = "y";
    section.name = "nodots";
    section.getDomain(type, domain);
    EXPECT_EQ(type, "");
    EXPECT_EQ(domain, "");
    // The part up to the stop keeps it and the remainder gets one added. In the full reply the
    // name ends in its last stop, so the whole name is the type and the domain is just ".".
    section.name = "a.b";
    section.getDomain(type, domain);
    EXPECT_EQ(type, "a.");
    EXPECT_EQ(domain, "b.");

    std::string name = "old";
    // The name takes 4 + 3 + 1 = 8 bytes and is followed by 0x00 0x0C. Given all ten bytes the
    // call returns 10, so its result covers those two as well.
    const unsigned char encoded[] = {3, 'a', 'b', 'c', 2, 'd', 'e', 0, 0x00, 0x0C};
    EXPECT_EQ(DNSQuery::decodeQueryName(name, encoded, 10), 10);
    EXPECT_EQ(name, "abc.de");
    EXPECT_EQ(DNSQuery::decodeQueryName(name, encoded, 6), 6); // cut at the bound
    EXPECT_EQ(name, "abc");
    // The bound leaves the length 3 and a single letter. An incomplete label is dropped whole, so
    // the name becomes empty rather than "a".
    EXPECT_EQ(DNSQuery::decodeQueryName(name, encoded, 2), 2);
    EXPECT_EQ(name, "");
}
