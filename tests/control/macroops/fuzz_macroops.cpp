// Fuzz target: macro operation records and parameter texts, both outside input (switcher
// downloads and profiles). Byte 0 picks a parameter index and the factory paths, the rest is
// a record. It is handed to TavOpWrapperParse as the profile code hands it over (a block of
// exactly its size field's bytes) and every parameter is read as text and set back; records
// the parser refuses are wrapped unchecked with their size field cut to the bytes there, so
// the parameter engine's own bounds are fuzzed too; and a record is created from lengths
// taken from the input and set from the input text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavOpEncoding.h"
#include "TavOpWrapper.h"

namespace {

void Exercise(TavOpWrapper *w, unsigned pick, const std::string &text)
{
    const TavOpInfo *info = TavOpGetInfo(w->opId());
    const unsigned count = info ? info->paramCount : 0;
    std::string out;
    for (unsigned i = 0; i <= count; ++i) {
        if (w->getParameterValue(i, out))
            w->setParameterValue(i, out);
    }
    w->setParameterValue(pick % (count + 1), text);
    w->getParameterValue(pick % (count + 1), out);
    w->prepareForNetwork();
    (void)w->raw();
    (void)w->rawSize();
}

} // namespace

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
    const unsigned char *in = data + 1;
    const size_t n = size - 1;
    const uint16_t id = static_cast<uint16_t>(in[2] | (in[3] << 8));

    // Creation: lengths from bytes 4-7 (small, so records stay small), the count from pick.
    {
        const uint16_t lengths[2] = {static_cast<uint16_t>(n > 4 ? in[4] : 0),
                                     static_cast<uint16_t>(n > 5 ? in[5] : 0)};
        TavOpWrapper *w = TavOpWrapperCreate(id, (pick >> 1) % 3, lengths);
        if (w) {
            Exercise(w, pick, text);
            delete w;
        }
    }

    // Parsing, as the profile code does it: a block of the size field's bytes (4 at least),
    // or, with bit 0 of pick, of all the bytes there.
    const size_t claimed = in[0] | (in[1] << 8);
    const size_t blockSize = (pick & 1) ? n : (claimed < 4 ? 4 : claimed);
    if (blockSize <= n) {
        auto *record = static_cast<unsigned char *>(std::malloc(blockSize));
        if (!record)
            return 0;
        std::memcpy(record, in, blockSize);
        TavOpWrapper *w = TavOpWrapperParse(static_cast<unsigned>(blockSize), record, pick & 2);
        if (w) {
            Exercise(w, pick, text);
            delete w;
            return 0;
        }
        std::free(record);
    }

    // Unchecked wrapping: the engine alone keeps every access inside the size field.
    auto *record = static_cast<unsigned char *>(std::malloc(n));
    if (!record)
        return 0;
    std::memcpy(record, in, n);
    if (claimed > n) {
        record[0] = static_cast<unsigned char>(n);
        record[1] = static_cast<unsigned char>(n >> 8);
    }
    TavOpWrapper *w = TavOpWrapRecord(id, record);
    if (!w) {
        std::free(record);
        return 0;
    }
    Exercise(w, pick, text);
    delete w;
    return 0;
}
