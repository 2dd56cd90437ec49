// Label canvas, strip layout, AYUV conversion and palette mapping.
#include "MultiViewLabelGenerator.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "VynFont.h"

// ---- LabelImage -----------------------------------------------------------------------------

LabelImage::~LabelImage() { delete[] buffer_; }

// The old buffer and all dimensions are cleared before the arguments are checked, so a failed call
// leaves an empty canvas on which renderGlyph does nothing and copyImageOver returns false.
bool LabelImage::allocateBuffer(int width, int height, int bytesPerPixel)
{
    delete[] buffer_;
    buffer_ = nullptr;
    width_ = height_ = bytesPerPixel_ = 0;
    bufferSize_ = 0;
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
    // Widened before multiplying so the product is not computed in int.
    const size_t size = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    // The trailing parentheses zero the memory, so pixels that no strip covers stay transparent
    // black.
    buffer_ = new (std::nothrow) uint8_t[size]();
    if (!buffer_) return false;
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bytesPerPixel;
    bufferSize_ = size;
    return true;
}

// Blends white into the canvas by coverage. The same formula runs on all bytes of a pixel, alpha
// included, so text also makes the background more opaque: coverage 51 is 0.2, and a byte of 100
// becomes 80 + 51 = 131.
void LabelImage::renderGlyph(int x, int y, const uint8_t* coverage, int rows, int width)
{
    if (!buffer_ || !coverage) return;
    for (int i = 0; i < rows; ++i) {
        // Turns the upward y into a row counted from the top. With height 90, cursor 20 and y 15,
        // the bitmap's first row lands on row 55.
        const int64_t row = int64_t(height_) - cursorY_ - y + i;
        if (row < 0 || row >= height_) continue;
        for (int j = 0; j < width; ++j) {
            const uint8_t c = coverage[size_t(i) * size_t(width) + size_t(j)];
            const int64_t column = int64_t(cursorX_) + x + j;
            if (c == 0 || column < 0 || column >= width_) continue;
            const double a = c / 255.0;
            uint8_t* px = buffer_ + (size_t(row) * size_t(width_) + size_t(column)) * size_t(bytesPerPixel_);
            for (int k = 0; k < bytesPerPixel_; ++k) px[k] = uint8_t(px[k] * (1.0 - a) + 255.0 * a);
        }
    }
}

void LabelImage::advanceCursor(int dx, int dy)
{
    cursorX_ += dx;
    cursorY_ += dy;
}
void LabelImage::setCursor(int x, int y)
{
    cursorX_ = x;
    cursorY_ = y;
}
void LabelImage::getCursor(int& x, int& y)
{
    x = cursorX_;
    y = cursorY_;
}

// Overwrites pixels without blending, alpha included, so the background has to be copied before
// the text is drawn. A piece that lies wholly outside the canvas still returns true.
bool LabelImage::copyImageOver(int x, int y, const VynImage* piece)
{
    if (!piece || !buffer_ || int(piece->bytesPerPixel) != bytesPerPixel_) return false;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(piece->pixels);
    const size_t bpp = size_t(bytesPerPixel_);
    for (uint32_t r = 0; r < piece->height; ++r) {
        const int64_t row = int64_t(y) + r;
        if (row < 0 || row >= height_) continue;
        // The columns of the piece that fall inside the canvas.
        const int64_t first = std::max<int64_t>(0, -int64_t(x));
        // Both limits are columns of the piece. A 9-wide piece at x = -3 copies columns 3 to 8 to
        // canvas column 0; at x = 315 on a 320-wide canvas it copies columns 0 to 4.
        const int64_t last = std::min<int64_t>(piece->width, int64_t(width_) - x);
        if (first >= last) continue;
        std::memcpy(buffer_ + (size_t(row) * size_t(width_) + size_t(x + first)) * bpp,
                    src + (size_t(r) * piece->width + size_t(first)) * bpp, size_t(last - first) * bpp);
    }
    return true;
}

// ---- Layout ---------------------------------------------------------------------------------

void MultiViewLabelGenerator::labelDimensions(VideoCapability capability, int& width, int& height)
{
    switch (capability) {
    case kCapability2160: width = 640; height = 190; break;
    case kCapability4320: width = 1280; height = 330; break;
    default: width = 320; height = 90; break;
    }
}

// Equals the length that generateLabelPaletted returns, at one byte per pixel: 320 * 90 = 28800
// for the smallest image.
uint32_t MultiViewLabelGenerator::labelSize(VideoCapability capability)
{
    int w = 0, h = 0;
    labelDimensions(capability, w, h);
    return uint32_t(w) * uint32_t(h);
}

std::vector<MultiViewLabelGenerator::Strip> MultiViewLabelGenerator::stripsFor(VideoCapability capability)
{
    // The fields are set, font size, layout width, baseline adjustment and top row. Each top row
    // must clear the strip above, and the last strip must end inside the image: for 2160 the
    // pieces are 74, 42 and 28 high, so they fill rows 0-73, 100-141 and 150-177 of 190.
    switch (capability) {
    case kCapability2160:
        return {{&kBkgd2160, 48, 640, 0, 0}, {&kBkgd1080, 24, 320, 0, 100}, {&kBkgd720, 16, 320, 0, 150}};
    case kCapability4320:
        return {{&kBkgd4320, 96, 1280, -2, 0}, {&kBkgd2160, 48, 640, 0, 140}, {&kBkgd1080, 24, 320, 0, 240},
                {&kBkgd720, 16, 320, 0, 290}};
    default:
        return {{&kBkgd1080, 24, 320, 0, 0}, {&kBkgd720, 16, 320, 0, 50}};
    }
}

// Finds the longest candidate it tries that is narrower than the space, by measuring with
// renderText and drawing nothing. Each failed try shortens the text and puts "..." after what
// remains. Lengths are in bytes, not characters.
bool MultiViewLabelGenerator::adjustLabelToFit(const std::string& text, FontRenderer* renderer, VynFont* font, int fontSize,
                                               int space, std::string& fitted, int& width, int& height)
{
    const int length = int(text.size());
    int n = length;
    int previousNext = -1;
    for (;;) {
        // Reached for empty text or when no shortened form fits. It still succeeds, with an empty
        // string and zero width, and renderLabel then draws the two caps side by side.
        if (n <= 0) {
            fitted.clear();
            width = height = 0;
            return true;
        }
        std::string candidate = text.substr(0, size_t(n));
        if (n < length) candidate += "...";
        // The next, shorter length ends before the character that holds byte n - 2 when that
        // byte is not a single-byte character, so no character is ever split.
        int next = 0;
        // With two three-byte characters n is 6, byte 4 is a continuation byte, and the walk back
        // stops at 3, so the first character is kept whole. The next length is below n in both
        // branches, so the loop must end.
        if (n >= 2) {
            int p = n - 2;
            if (uint8_t(text[size_t(p)]) < 0x80) {
                next = n - 1;
            } else {
                while (p > 0 && (uint8_t(text[size_t(p)]) & 0xC0) == 0x80) --p;
                next = p;
            }
        }
        if (next == previousNext) next = 0;
        previousNext = next;
        int w = 0, h = 0;
        if (!font->renderText(candidate.c_str(), renderer, fontSize, w, h, false)) return false;
        // The comparison is strict: text exactly as wide as the space is shortened too.
        if (w < space) {
            fitted = candidate;
            width = w;
            height = h;
            return true;
        }
        n = next;
    }
}

// Draws one strip in a fixed order: fit the text, place the background around the measured width,
// then draw the text over it. The font object lives for this call only, so its faces are opened
// again for each strip.
bool MultiViewLabelGenerator::renderLabel(const std::string& text, LabelImage* canvas, const PrerenderedBkgd& set,
                                          int fontSize, int layoutWidth, int baselineAdjust, int topRow)
{
    if (!canvas || !set.left || !set.middle || !set.right) return false;
    std::unique_ptr<VynFont> font(VynFont::newFont());
    if (!font) return false;
    font->setPrimaryFontProperties(kMultiViewLabelFontFileHelveticaNeueArray, int(kMultiViewLabelFontFileHelveticaNeueArraySize),
                                   kMultiViewLabelFontFileHelveticaNeueMetricsArray,
                                   int(kMultiViewLabelFontFileHelveticaNeueMetricsArraySize));
    font->setSecondaryFontProperties(kMultiViewLabelFontFileDroidSansFallbackArray,
                                     int(kMultiViewLabelFontFileDroidSansFallbackArraySize));
    const int h = int(set.left->height);
    // The vertical placement uses a single height for all three pieces.
    if (int(set.middle->height) != h || int(set.right->height) != h) return false;
    const int leftWidth = int(set.left->width), rightWidth = int(set.right->width);

    canvas->setCursor(0, 0);
    std::string fitted;
    int textWidth = 0, textHeight = 0;
    if (!adjustLabelToFit(text, canvas, font.get(), fontSize, layoutWidth - leftWidth - rightWidth, fitted, textWidth, textHeight))
        return false;
    const int stripWidth = textWidth + leftWidth + rightWidth;
    // Centres the strip on the canvas, not on layoutWidth, which only limits the text. On a
    // 320-wide canvas, text 100 wide with 9-wide caps gives a strip of 118 starting at column 101.
    const int x0 = (canvas->width() - stripWidth) / 2;
    if (!canvas->copyImageOver(x0, topRow, set.left)) return false;
    // The middle pieces are one pixel wide, so one copy per column fills the gap exactly. In the
    // example above that is columns 110 to 209, with the right cap at 210.
    for (int x = x0 + leftWidth; x < x0 + stripWidth - rightWidth; ++x)
        if (!canvas->copyImageOver(x, topRow, set.middle)) return false;
    if (!canvas->copyImageOver(x0 + stripWidth - rightWidth, topRow, set.right)) return false;

    // The cursor counts from the bottom, so everything measured from the top is subtracted. For
    // height 90, font size 24, top row 0 and pieces 42 high it is 90 - 12 - 21 = 57, which is row
    // 33 from the top. A negative baselineAdjust moves the text down.
    canvas->setCursor(x0 + leftWidth, canvas->height() + baselineAdjust - fontSize / 2 - topRow - h / 2);
    int w = 0, hh = 0;
    return font->renderText(fitted.c_str(), canvas, fontSize, w, hh, true);
}

// ---- Colour and palette -----------------------------------------------------------------------

void MultiViewLabelGenerator::convert8BitARGBto8BitAYUV_HD(const uint32_t* in, uint32_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // 64-bit values are needed because the weighted sums outgrow 32 bits. White, 0xFFFFFFFF,
        // becomes 0xEB8080EB; a zero pixel becomes 0x10808010.
        const uint64_t A = in[i] >> 24, R = (in[i] >> 16) & 0xff, G = (in[i] >> 8) & 0xff, B = in[i] & 0xff;
        const uint64_t y = std::min<uint64_t>(235, (256 * (1535115 * R + 5150605 * G + 520093 * B) + (uint64_t(16) << 31)) >> 31);
        // The chroma sums may be negative before the offset; the offset keeps them non-negative.
        const int64_t cbSum = 256 * (3682598 * int64_t(B) - 847249 * int64_t(R) - 2835349 * int64_t(G)) + (int64_t(128) << 31);
        const int64_t crSum = 256 * (3682598 * int64_t(R) - 3347054 * int64_t(G) - 335544 * int64_t(B)) + (int64_t(128) << 31);
        const uint32_t cb = uint32_t(std::min<int64_t>(240, std::max<int64_t>(16, cbSum >> 31)));
        const uint32_t cr = uint32_t(std::min<int64_t>(240, std::max<int64_t>(16, crSum >> 31)));
        // Alpha is scaled to the studio range as well: 0 gives 16 and 255 gives 235.
        const uint32_t a = uint32_t(16 + ((14408886 * A) >> 24));
        out[i] = uint32_t(y) << 24 | cr << 16 | cb << 8 | a;
    }
}

// Squared distance summed over the four bytes, alpha weighing as much as the others. The bytes are
// subtracted as signed values; the largest sum, 4 * 255 * 255 = 260100, fits easily.
uint32_t MultiViewLabelGenerator::PixelDiff(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t d = int32_t((a >> s) & 0xff) - int32_t((b >> s) & 0xff);
        sum += uint32_t(d * d);
    }
    return sum;
}

// Looks for an exact match first, then takes the nearest entry. The strict comparison below keeps
// the lowest index on a tie.
uint8_t MultiViewLabelGenerator::PaletteFind(uint32_t ayuv)
{
    for (int i = 0; i < 256; ++i)
        if (kLabelPalette[i] == ayuv) return uint8_t(i);
    int best = 0;
    uint32_t bestDiff = PixelDiff(ayuv, kLabelPalette[0]);
    for (int i = 1; i < 256; ++i) {
        const uint32_t d = PixelDiff(ayuv, kLabelPalette[i]);
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
        }
    }
    return uint8_t(best);
}

int32_t MultiViewLabelGenerator::generateLabelPaletted(const std::string& text, VideoCapability capability, uint8_t*& bytes,
                                                       uint32_t& length)
{
    // Cleared first so that the early returns leave the outputs empty.
    bytes = nullptr;
    length = 0;
    int width = 0, height = 0;
    labelDimensions(capability, width, height);
    LabelImage canvas;
    if (!canvas.allocateBuffer(width, height, 4)) return kOutOfMemory;
    // Empty text skips the strips and fonts entirely and yields an image of one repeated index.
    if (!text.empty())
        for (const Strip& s : stripsFor(capability))
            if (!renderLabel(text, &canvas, *s.set, s.fontSize, s.layoutWidth, s.baselineAdjust, s.topRow)) return kFailed;

    const uint32_t count = uint32_t(width) * uint32_t(height);
    std::unique_ptr<uint32_t[]> ayuv(new (std::nothrow) uint32_t[count]);
    // A raw pointer because the caller takes it over on success; until then each failure return
    // has to free it by hand.
    uint8_t* indices = new (std::nothrow) uint8_t[count];
    if (!ayuv || !indices) {
        delete[] indices;
        return kOutOfMemory;
    }
    std::unique_ptr<uint32_t[]> argb(new (std::nothrow) uint32_t[count]);
    if (!argb) {
        delete[] indices;
        return kOutOfMemory;
    }
    // The canvas is a byte buffer, so its pixels are copied into real 32-bit words. The pieces
    // were copied in from such words, which keeps the channel order intact whatever the byte
    // order.
    std::memcpy(argb.get(), canvas.buffer(), size_t(count) * 4);
    convert8BitARGBto8BitAYUV_HD(argb.get(), ayuv.get(), count);
    // Most pixels repeat a few values; each distinct value is looked up once.
    std::unordered_map<uint32_t, uint8_t> seen;
    // A lookup can scan the palette twice, which would be costly for up to 422400 pixels.
    for (uint32_t i = 0; i < count; ++i) {
        auto it = seen.find(ayuv[i]);
        if (it == seen.end()) it = seen.emplace(ayuv[i], PaletteFind(ayuv[i])).first;
        indices[i] = it->second;
    }
    bytes = indices;
    length = count;
    return kOK;
}
