// DNS replies for the tests of the unicast query, written by an independent encoder (dnspython)
// for the question _corvane._tcp.local. with id 0x1234: the PTR answer names "Studio 1"; the
// full reply adds an SRV record (port 9910, target studio1.local.), a TXT record with
// "class=IxorSwitcher" and "unique id=abc" (33 bytes) and an A record 192.168.1.20.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

inline std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

const unsigned short kId = 0x1234;

inline std::vector<unsigned char> fullReply()
{
    return fromHex("123484000001000100000003085f636f7276616e65045f746370056c6f63616c00000c0001c00c000c00010000000a"
                   "000b0853747564696f2031c00cc031002100010000000a00100000000026b60773747564696f31c01ac03100100001"
                   "0000000a002112636c6173733d49786f7253776974636865720d756e697175652069643d616263c04e000100010000"
                   "000a0004c0a80114");
}

// The same with an AAAA record (fe80::1) between the SRV and the TXT record.
inline std::vector<unsigned char> replyWithAAAA()
{
    return fromHex("123484000001000100000004085f636f7276616e65045f746370056c6f63616c00000c0001c00c000c00010000000a"
                   "000b0853747564696f2031c00cc031002100010000000a00100000000026b60773747564696f31c01ac04e001c0001"
                   "0000000a0010fe800000000000000000000000000001c031001000010000000a002112636c6173733d49786f725377"
                   "6974636865720d756e697175652069643d616263c04e000100010000000a0004c0a80114");
}

// Question and answer only.
inline std::vector<unsigned char> replyWithoutAdditional()
{
    return fromHex("123484000001000100000000085f636f7276616e65045f746370056c6f63616c00000c0001c00c000c00010000000a"
                   "000b0853747564696f2031c00c");
}

// Offsets in the full reply.
const size_t kAnswerOffset = 37;      // the answer's owner name (a pointer to 12)
const size_t kSrvOffset = 60;         // first additional record
const size_t kTxtRdlengthOffset = 98;  // RDLENGTH of the TXT record
const size_t kARecordOffset = 133;

} // namespace fixtures
