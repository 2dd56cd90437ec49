// H.264 units from arbitrary bytes: the whole input as one unit (parsed and printed), and the
// input as a sample of length-prefixed units with a prefix size taken from its first byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "H264Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exact-size heap copies, so a read past the input is caught by the sanitizers.
    std::vector<unsigned char> unit(data, data + size);
    std::unique_ptr<Vyn::H264::NALUnit> nal(Vyn::H264::NALUnit::Get(unit.data(), unsigned(unit.size())));
    if (nal) {
        nal->parse();
        volatile size_t sink = nal->print().size();
        (void)sink;
    }
    if (size > 1) {
        std::vector<unsigned char> sample(data + 1, data + size);
        uint32_t type = 0;
        Vyn::H264::FirstSliceType(sample.data(), sample.size(), 1 + data[0] % 4, &type);
    }
    return 0;
}
