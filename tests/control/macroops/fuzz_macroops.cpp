// Fuzz target: macro operation records and parameter texts, both outside input (switcher
// downloads and profiles). Byte 0 picks a parameter index, the rest is a record whose size
// field is cut to the bytes actually there; every parameter is read, then set from the text
// the read gave and from the raw input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavOpEncoding.h"
#include "TavOpWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned pick = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    // Text encodings on their own.
    uint64_t bits = 0;
    int32_t fixed = 0;
    double d = 0;
    TavParseInteger(text, static_cast<TavOpIntParse>(pick % 4), &bits);
    TavParseFixed16(text, &fixed);
    TavScanDecimal(text, &d);
    TavEnumFlagsFromText(*kEnumAllLUTs[pick % 32], text, &bits);
    int32_t value = 0;
    TavEnumValueByName(*kEnumAllLUTs[pick % 32], text, &value);
    TavOpGetInfo(text.c_str());

    if (size < 5)
        return 0;
    const size_t n = size - 1;
    auto *record = static_cast<unsigned char *>(std::malloc(n));
    if (!record)
        return 0;
    std::memcpy(record, data + 1, n);
    const size_t claimed = record[0] | (record[1] << 8);
    if (claimed > n) {
        record[0] = static_cast<unsigned char>(n);
        record[1] = static_cast<unsigned char>(n >> 8);
    }
    const uint16_t id = static_cast<uint16_t>(record[2] | (record[3] << 8));
    TavOpWrapper *w = TavOpWrapRecord(id, record);
    if (!w) {
        std::free(record);
        return 0;
    }
    const TavOpInfo *info = TavOpGetInfo(id);
    std::string out;
    for (unsigned i = 0; i <= info->paramCount; ++i) {
        if (w->getParameterValue(i, out))
            w->setParameterValue(i, out);
    }
    w->setParameterValue(pick % (info->paramCount + 1), text);
    w->getParameterValue(pick % (info->paramCount + 1), out);
    delete w;
    return 0;
}
