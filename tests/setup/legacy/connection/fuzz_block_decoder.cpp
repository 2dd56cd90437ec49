// Device bytes through the older block decoder, fed in the chunks a client would see: each
// chunk is offered behind the unused tail of the one before, inside a fixed 2048-byte buffer
// (a full buffer without a line feed is dropped, as the client drops the connection).
#include "LegacyBlockCodec.h"

#include <cstdint>
#include <cstring>

namespace {

class NullSink : public IxorSwitcherProtocol::IMessageSink {
public:
    void startBlock(IxorSwitcherProtocol::CommandBlock) override { ++depth; }
    void endBlock(bool) override { --depth; }
    void protocolVersion(unsigned, unsigned) override {}
    void deviceHostname(const std::string& s) override { total += s.size(); }
    void deviceFriendlyName(const std::string& s) override { total += s.size(); }
    void deviceUniqueID(const std::string& s) override { total += s.size(); }
    void supportedLanguages(const std::string& s) override { total += s.size(); }
    void currentLanguageIndex(unsigned) override {}
    void switchingMode(unsigned) override {}
    void dropDveKey(unsigned) override {}
    void dropChromaKey(unsigned) override {}
    void buttonLedBacklightLevel(unsigned) override {}
    void isRecording(bool) override {}
    void isStreaming(bool) override {}
    void interfaceCount(unsigned) override {}
    void interfacePriority(int, unsigned) override {}
    int depth = 0;
    size_t total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NullSink sink;
    IxorSwitcherProtocol::Decoder decoder;
    decoder.setMessageSink(&sink);
    char buffer[2048];
    unsigned held = 0;
    size_t pos = 0;
    while (pos < size) {
        // The first byte of each chunk picks its length (1-64).
        const size_t chunk = (data[pos] % 64) + 1;
        ++pos;
        size_t take = size - pos < chunk ? size - pos : chunk;
        if (take > sizeof(buffer) - held)
            take = sizeof(buffer) - held;
        std::memcpy(buffer + held, data + pos, take);
        pos += take;
        held += static_cast<unsigned>(take);
        const unsigned used = decoder.accept(buffer, held);
        if (used > held)
            __builtin_trap();
        std::memmove(buffer, buffer + used, held - used);
        held -= used;
        if (held == sizeof(buffer))
            break;
        if (sink.depth < 0 || sink.depth > 1)
            __builtin_trap();
    }
    return 0;
}
