// Arbitrary byte streams through the update protocol's line decoder, as the connection feeds it:
// a 512-byte receive buffer, unconsumed rest kept, an over-long line dropped. The first byte
// picks the awaited reply; the second the chunk size.
#include "UpdateProtocolCodec.h"

#include <algorithm>
#include <cstring>

namespace {

class Sink : public IUpdateProtocolClientRxTextSink {
public:
    void rxText(const char* text, unsigned length) override { total += length + (text ? text[0] : 0); }
    void welcomeText(unsigned a, unsigned b) override { total += a + b; }
    void ack() override { ++total; }
    void error(UpdateProtocolErrorCodeId c) override { total += c; }
    void deviceInfo(const UpdateProtocolDeviceInfo& i) override { total += std::strlen(i.uniqueId) + i.protocolVersion; }
    void invalidResponse() override { ++total; }
    void unexpectedResponse(UpdateProtocolRespCmdId k) override { total += k; }
    void invalidParameter() override { ++total; }
    void verifyReport(unsigned p) override { total += p; }
    void eraseReport(unsigned p) override { total += p; }
    void writeReport(unsigned p) override { total += p; }
    unsigned long total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Sink sink;
    UpdateProtocolClientDecoder decoder(&sink);
    decoder.setExpected(static_cast<UpdateProtocolReqCmdId>(data[0] % 10));
    const size_t chunk = 1 + data[1] % 64;
    data += 2;
    size -= 2;
    char buffer[512];
    unsigned fill = 0;
    while (size) {
        const size_t n = std::min({chunk, size, sizeof buffer - fill});
        std::memcpy(buffer + fill, data, n);
        data += n;
        size -= n;
        fill += static_cast<unsigned>(n);
        const unsigned consumed = decoder.acceptText(buffer, fill);
        std::memmove(buffer, buffer + consumed, fill - consumed);
        fill -= consumed;
        if (fill == sizeof buffer)
            fill = 0;
    }
    return 0;
}
