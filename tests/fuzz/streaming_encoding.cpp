// The streaming encoder's encoding-parameter reader: any text either fails or gives three fields
// that print back to a text the reader gives the same fields for.
#include "MediaFormats.h"
#include "StreamingDevice.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t fields[3] = {0, 0, 0};
    if (!MediaLib::readStreamingEncodingParameters(text, fields))
        return 0;
    const std::string again = std::to_string(fields[0]) + ";" + std::to_string(fields[1]) + ";" + std::to_string(fields[2]);
    uint32_t check[3] = {1, 1, 1};
    if (!MediaLib::readStreamingEncodingParameters(again, check) || check[0] != fields[0] || check[1] != fields[1]
        || check[2] != fields[2])
        __builtin_trap();
    if (fields[0] == 1 && MediaLib::ImageFormat::createEncodingParameters(fields[1], fields[2]) != again)
        __builtin_trap();
    return 0;
}
