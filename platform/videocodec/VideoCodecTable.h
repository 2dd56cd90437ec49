// The codecs of the system video codec service, keyed by FourCC (first character in the most
// significant byte; a code stored the other way round finds the same row): the FFmpeg encoder and
// decoder behind each code, the profile, the pixel format the encoder takes and, for DV, the exact
// raster and rate. The probes ask FFmpeg whether the codec is built in. Constant data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vyn {
namespace VideoCodec {

constexpr uint32_t FourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

struct CodecEntry {
    uint32_t fourCC;
    const char* encoder; // FFmpeg encoder name; null: no encoder
    const char* decoder; // FFmpeg decoder name
    const char* profile; // value of the encoder's "profile" option; null: none
    const char* encodeFormat; // pixel format name the encoder takes
    unsigned width, height; // exact raster (DV); 0: any
    int rateNum, rateDen; // exact frame rate (DV); 0: any
    bool intra; // every frame stands alone
    const char* name;
};

// The reading-order code of a known code in either byte order; other codes come back unchanged.
uint32_t NormalizeFourCC(uint32_t code);
const CodecEntry* FindCodec(uint32_t code);
const CodecEntry* CodecTable(size_t* count);

// Whether FFmpeg offers the row's encoder; the encoder's name goes to encoderID when asked.
bool HasEncoder(uint32_t code, std::string* encoderID = nullptr);
bool HasDecoder(uint32_t code);

// "'abcd'" for a code, for messages.
std::string FourCCText(uint32_t code);

} // namespace VideoCodec
} // namespace Vyn
