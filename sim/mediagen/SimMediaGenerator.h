// Deterministic content of the simulated drivers.
//
// Pictures: eight vertical colour bars that move kBarStep pixels to the right per frame, and a
// first row that carries the 64-bit frame number, most significant bit first, one bit per cell of
// width / 64 pixels (at least 1): white for 1, black for 0. Pixel formats: '2vuy' (8-bit 4:2:2,
// Cb Y0 Cr Y1), 32 (8-bit ARGB) and 'BGRA'; other formats are refused.
// Audio: channel c is a sine of (c + 1) x kBaseToneHz at half full scale, continuous across
// packets (sample s of the stream is sin(2 pi f s / rate)).
// Time codes: frame n after a start, as a serial BCD word hh:mm:ss:ff, counted at the nominal
// whole rate, drop-frame numbering for 30 and 60 when asked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simmedia {

constexpr int kBarStep = 4;
constexpr double kBaseToneHz = 250.0;

// Bytes per row of a picture of that width, 0 for a format the generator does not draw.
size_t rowBytes(uint32_t pixelFormat, uint32_t width);
// Draws frame n into buffer (rowBytes given, at least rowBytes(format, width)); false when the
// format is not drawn or the buffer is too small.
bool drawFrame(void* buffer, size_t size, uint32_t pixelFormat, uint32_t width, uint32_t height, size_t rowBytes,
               uint64_t frame);
// Reads the frame number back from the first row; false for a format it cannot read or a row
// whose cells are neither clearly white nor clearly black.
bool readFrameNumber(const void* buffer, size_t size, uint32_t pixelFormat, uint32_t width, uint64_t& frame);
// The bar index (0 to 7) drawn at column x of frame n.
int barAt(uint32_t width, uint32_t x, uint64_t frame);

// Interleaved samples from sample position start on, for frames sample frames.
void fillAudio16(int16_t* out, size_t frames, uint32_t channels, uint32_t sampleRate, uint64_t start);
void fillAudio32(int32_t* out, size_t frames, uint32_t channels, uint32_t sampleRate, uint64_t start);
double toneHz(uint32_t channel);

// BCD time code of frame n after start (given as hours, minutes, seconds, frames) at a nominal
// whole rate fps (24, 25, 30, 50, 60); drop uses drop-frame numbering (30 and 60 only).
uint32_t timecodeBCD(int hours, int minutes, int seconds, int frames, uint64_t n, int fps, bool drop);

} // namespace simmedia
