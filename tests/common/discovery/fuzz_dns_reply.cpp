// DNS replies of the unicast query are outside input: the parser must accept or refuse any bytes
// without reading outside them. The expected id is the message's own, so that seeds get past it.
#include "DNSMessage.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> message(data, data + size); // exactly sized
    const uint16_t id = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
    DNSReplyToQuery reply;
    if (reply.parse(message.data(), message.size(), id)) {
        std::string type, domain;
        reply.getDomain(type, domain);
        volatile size_t sink = reply.getServiceName().size() + type.size() + domain.size() + reply.getServicePort();
        if (const char* text = reply.getAdditionalText()) {
            const unsigned n = reply.getAdditionalTextLength();
            for (unsigned i = 0; i < n; ++i)
                sink = sink + static_cast<unsigned char>(text[i]);
        }
        (void)sink;
    }
    return 0;
}
