// TXT record decoding on arbitrary bytes.
#include "BonjourDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65535)
        return 0; // a DNS record is never longer
    BonjourInfo info;
    info.unpackTextRecord(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Every pair came out of one string of the record.
    size_t total = 0;
    for (const auto& pair : info.text) {
        if (pair.first.size() + pair.second.size() > 255)
            std::abort();
        total += pair.first.size() + pair.second.size() + 1;
    }
    if (total > size)
        std::abort();
    BonjourInfo again;
    again.unpackTextRecord(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (!again.textMatches(info))
        std::abort();
    return 0;
}
