// Scales a 32-bit picture (bytes B, G, R, A or B, G, R, X; rows of 4 x width bytes, top row
// first) into a destination of another size without distorting it: as large as fits, centred,
// black bars around it. Lanczos (three lobes) resampling, colour and alpha as separate planes,
// colour not premultiplied.
#pragma once

class ImageResizer {
public:
    // Placement of the scaled picture: x from the left edge, y from the bottom edge.
    struct Rect {
        float x;
        float y;
        float width;
        float height;
    };

    // scale = min(dw / sw, dh / sh); width, height = ceil(size x scale);
    // x, y = floor((destination - size x scale) / 2), all in single precision.
    static void calculateImageSizePreservingAspectRatio(int sourceWidth, int sourceHeight, int destinationWidth,
                                                        int destinationHeight, Rect* out);

    // Fills the destination (destinationWidth x destinationHeight pixels) with the letterboxed
    // picture; bars are zero bytes (transparent black). With keepAlpha the fourth byte is the
    // scaled source alpha, otherwise it is 255 inside the picture. False for sizes of zero or
    // less, null buffers or a size whose buffers cannot exist; the destination is then untouched.
    static bool resizeImage(const unsigned* source, int sourceWidth, int sourceHeight, bool keepAlpha,
                            unsigned* destination, int destinationWidth, int destinationHeight);
};
