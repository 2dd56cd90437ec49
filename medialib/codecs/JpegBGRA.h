// JPEG to 8-bit BGRA through libjpeg-turbo, with the YCbCr matrix of the clip (0 BT.601, 1 BT.709,
// 2 BT.2020; any other value BT.601). BT.601 pictures come from libjpeg-turbo's own BGRA output;
// for BT.709 and BT.2020 the decoder stops before colour conversion and the tables here convert
// (colour conversion follows upsampling, so the result is the same as a converter inside the
// library). Greyscale and RGB JPEGs convert directly; CMYK, YCCK, other spaces and JPEGs that need
// the subtract-green colour transform are refused with code 28, a component count that does not
// fit its colour space with 11. A frame of two JPEG fields (an "AVI1" APP0 marker with polarity
// 1 or 2 in the first) fills the even and odd rows. Stateless: any thread may decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MediaLib {
namespace JpegBGRA {

// Output colour spaces in the media library's numbering (BGRA is the one after the library's last).
enum OutputSpace : int { kGray = 1, kRGB = 2, kYCbCr = 3, kCMYK = 4, kYCCK = 5, kBGRA = 8 };

enum ErrorCode : int {
    kNoError = 0,
    kBadColourspace = 11, // "Bogus JPEG colorspace"
    kConversionNotImplemented = 28, // "Unsupported color conversion request"
    kDoesNotFit = 1000, // a field larger than the destination
    kMissingField = 1001, // no second field after a two-field first one
    kNotAnImage = 1002,
    kCorrupt = 1003, // any other fatal error of the library
};

struct Result {
    int code = kNoError;
    std::string message;
    unsigned width = 0; // of one field
    unsigned height = 0; // rows written (both fields)
    int polarity = 0; // of the first field: 0 progressive, 1 or 2 from its "AVI1" marker
    int warnings = 0; // corrupt-data warnings (truncated or damaged data: rows filled in)
};

// The libjpeg-turbo colour space (J_COLOR_SPACE) of an output space; -1 for none.
int LibraryColourSpace(int outputSpace);

// Decodes data into dest rows of rowBytes (at least 4 x the JPEG's width) within
// width x height. False with result->code set when it does not decode.
bool DecodeFrame(const uint8_t* data, size_t size, uint8_t* dest, size_t rowBytes, unsigned width, unsigned height,
                 int matrix, Result* result);

// The YCbCr to RGB tables of a matrix selector, for tests: entry i of Cr to R, Cb to B, Cr to G and
// Cb to G, with the layout of libjpeg's own tables (16 fraction bits).
struct Tables {
    int crR[256];
    int cbB[256];
    int64_t crG[256];
    int64_t cbG[256];
};
void BuildTables(int matrix, Tables* tables);

} // namespace JpegBGRA
} // namespace MediaLib
