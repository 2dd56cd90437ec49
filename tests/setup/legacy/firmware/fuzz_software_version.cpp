// Version texts and internal-version lists as a network device reports them: the input is split
// at the first zero byte into the release text and the internal versions. A parse never reads
// past the texts; the currency checks run on whatever was parsed.
#include "FirmwareUpdateUtil.h"
#include "VynLegacyProducts.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint16_t product = Vyn::LegacyProducts::kFirmware[data[0] % 15].productId;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    std::string release = rest.substr(0, cut);
    std::string internal = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    internal = internal.substr(0, internal.find('\0'));
    SoftwareVersion v;
    if (v.parse(product, release.data(), internal.data()))
        FirmwareUpdateUtil::isFirmwareUpToDate(product, v);
    return 0;
}
