// Data the label renderer draws with: the fonts and the background pieces, embedded in the
// library at build time from the files under data/.
#pragma once

#include <cstdint>

// A background piece: 32-bit pixels with alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct VynImage {
    const uint32_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;  // 4
    uint32_t byteSize;
};

// One background set: left cap, middle column (repeated across the text) and right cap.
struct PrerenderedBkgd {
    const VynImage* left;
    const VynImage* middle;
    const VynImage* right;
};

extern "C" {
// The primary face (a sans-serif Type 1 face) and the metrics file that carries its kerning
// pairs; the fallback face for the characters the primary lacks (CJK among them).
extern const uint8_t kMultiViewLabelFontFileHelveticaNeueArray[];
extern const uint32_t kMultiViewLabelFontFileHelveticaNeueArraySize;
extern const uint8_t kMultiViewLabelFontFileHelveticaNeueMetricsArray[];
extern const uint32_t kMultiViewLabelFontFileHelveticaNeueMetricsArraySize;
extern const uint8_t kMultiViewLabelFontFileDroidSansFallbackArray[];
extern const uint32_t kMultiViewLabelFontFileDroidSansFallbackArraySize;
}

extern const VynImage kMultiViewLabelImageLeft4320, kMultiViewLabelImageMiddle4320, kMultiViewLabelImageRight4320;
extern const VynImage kMultiViewLabelImageLeft2160, kMultiViewLabelImageMiddle2160, kMultiViewLabelImageRight2160;
extern const VynImage kMultiViewLabelImageLeft1080, kMultiViewLabelImageMiddle1080, kMultiViewLabelImageRight1080;
extern const VynImage kMultiViewLabelImageLeft720, kMultiViewLabelImageMiddle720, kMultiViewLabelImageRight720;

extern const PrerenderedBkgd kBkgd4320, kBkgd2160, kBkgd1080, kBkgd720;
