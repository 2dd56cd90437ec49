// Background piece records over the embedded pixel data.
#include "LabelData.h"

extern "C" {
// The arrays are declared with no bound, so the compiler cannot tell how many pixels each holds. C
// linkage keeps the plain symbol names for the linker to match.
#define VYN_LABEL_PIXELS(NAME) extern const uint32_t NAME##Pixels[];
// VYN_LABEL_SET(720), for example, declares the Left720, Middle720 and Right720 pixel arrays.
#define VYN_LABEL_SET(S) VYN_LABEL_PIXELS(kMultiViewLabelImageLeft##S) VYN_LABEL_PIXELS(kMultiViewLabelImageMiddle##S) \
    VYN_LABEL_PIXELS(kMultiViewLabelImageRight##S)
VYN_LABEL_SET(4320)
VYN_LABEL_SET(2160)
VYN_LABEL_SET(1080)
VYN_LABEL_SET(720)
#undef VYN_LABEL_SET
#undef VYN_LABEL_PIXELS
}

// Width and height are typed in by hand and must match the embedded array, because nothing
// compares them. The 33 by 140 cap gets a byteSize of 33 * 140 * 4 = 18480.
#define VYN_LABEL_IMAGE(NAME, W, H) const VynImage NAME = {NAME##Pixels, W, H, 4, (W) * (H) * 4};
// The three pieces of a set must share one height, or renderLabel refuses the set.
VYN_LABEL_IMAGE(kMultiViewLabelImageLeft4320, 33, 140)
VYN_LABEL_IMAGE(kMultiViewLabelImageMiddle4320, 1, 140)
VYN_LABEL_IMAGE(kMultiViewLabelImageRight4320, 33, 140)
VYN_LABEL_IMAGE(kMultiViewLabelImageLeft2160, 17, 74)
VYN_LABEL_IMAGE(kMultiViewLabelImageMiddle2160, 1, 74)
VYN_LABEL_IMAGE(kMultiViewLabelImageRight2160, 17, 74)
VYN_LABEL_IMAGE(kMultiViewLabelImageLeft1080, 9, 42)
VYN_LABEL_IMAGE(kMultiViewLabelImageMiddle1080, 1, 42)
VYN_LABEL_IMAGE(kMultiViewLabelImageRight1080, 9, 42)
VYN_LABEL_IMAGE(kMultiViewLabelImageLeft720, 7, 28)
VYN_LABEL_IMAGE(kMultiViewLabelImageMiddle720, 1, 28)
VYN_LABEL_IMAGE(kMultiViewLabelImageRight720, 7, 28)
#undef VYN_LABEL_IMAGE

const PrerenderedBkgd kBkgd4320 = {&kMultiViewLabelImageLeft4320, &kMultiViewLabelImageMiddle4320, &kMultiViewLabelImageRight4320};
const PrerenderedBkgd kBkgd2160 = {&kMultiViewLabelImageLeft2160, &kMultiViewLabelImageMiddle2160, &kMultiViewLabelImageRight2160};
const PrerenderedBkgd kBkgd1080 = {&kMultiViewLabelImageLeft1080, &kMultiViewLabelImageMiddle1080, &kMultiViewLabelImageRight1080};
const PrerenderedBkgd kBkgd720 = {&kMultiViewLabelImageLeft720, &kMultiViewLabelImageMiddle720, &kMultiViewLabelImageRight720};
