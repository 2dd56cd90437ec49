// Premultiplying "ay10" pixel pairs (big-endian words: alpha << 20 | chroma << 10 | luma): the
// scalar block and its SSE4.1 and AVX2 forms, chosen at the conversion library's dispatch level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exportimage {

// Opaque alpha of a still: what the converter writes for alpha 255 (64 + floor(4 x 255 x 56119 /
// 65536)) and what a document without alpha is given. The premultiply scales alpha from 64 to it,
// so an opaque pixel keeps its colour; anything above it is opaque too.
constexpr int32_t kOpaqueAlpha = 937;

// Premultiplies count pixels (count even) in place; each pair's chroma uses the even pixel's alpha.
void PremultiplyPairs(uint8_t* pixels, size_t count);

}  // namespace exportimage
