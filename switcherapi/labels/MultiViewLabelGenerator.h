// Input label images: a name drawn in white with FreeType over the label background, once per
// multiview resolution up to the switcher's capability, stacked as horizontal strips, converted
// to studio-range BT.709 AYUV and mapped to the switcher's fixed 256-entry palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LabelData.h"

class VynFont;

// A drawing target for glyph coverage bitmaps with a cursor; y counts upward from the bottom.
class FontRenderer {
public:
    virtual void renderGlyph(int x, int y, const uint8_t* coverage, int rows, int width) = 0;
    virtual void advanceCursor(int dx, int dy) = 0;
    virtual void setCursor(int x, int y) = 0;
    virtual void getCursor(int& x, int& y) = 0;
    virtual ~FontRenderer() = default;
};

// The canvas: 32-bit ARGB pixels (alpha in bits 24-31), row after row from the top, zero after
// allocation. Glyph pixels and piece pixels outside the canvas are clipped.
class LabelImage : public FontRenderer {
public:
    LabelImage() = default;
    ~LabelImage() override;
    LabelImage(const LabelImage&) = delete;
    LabelImage& operator=(const LabelImage&) = delete;

    // Frees an older buffer; false when the allocation fails or the size is not positive.
    bool allocateBuffer(int width, int height, int bytesPerPixel);

    void renderGlyph(int x, int y, const uint8_t* coverage, int rows, int width) override;
    void advanceCursor(int dx, int dy) override;
    void setCursor(int x, int y) override;
    void getCursor(int& x, int& y) override;
    // Copies the piece with its top-left corner at column x, row y; false when its bytes per
    // pixel differ from the canvas's.
    bool copyImageOver(int x, int y, const VynImage* piece);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerPixel() const { return bytesPerPixel_; }
    size_t bufferSize() const { return bufferSize_; }
    uint8_t* buffer() { return buffer_; }
    const uint8_t* buffer() const { return buffer_; }

private:
    int cursorX_ = 0, cursorY_ = 0;
    int width_ = 0, height_ = 0, bytesPerPixel_ = 0;
    size_t bufferSize_ = 0;
    uint8_t* buffer_ = nullptr;
};

// The fixed palette the switcher shares: AYUV words, Y in bits 24-31, Cr 16-23, Cb 8-15,
// alpha 0-7, studio range.
extern const uint32_t kLabelPalette[256];

class MultiViewLabelGenerator {
public:
    // 0: up to 1080 lines, 1: up to 2160, 2: up to 4320; any other value counts as 0.
    enum VideoCapability : uint32_t { kCapability1080 = 0, kCapability2160 = 1, kCapability4320 = 2 };

    static constexpr int32_t kOK = 0;
    static constexpr int32_t kOutOfMemory = int32_t(0x80000002);
    static constexpr int32_t kFailed = int32_t(0x80000008);

    // Renders `text` (UTF-8) for the capability; on success `bytes` is a new[]-allocated array of
    // width x height palette indices that the caller delete[]s, `length` its size. On failure
    // `bytes` is null: kOutOfMemory, or kFailed when a strip cannot be drawn.
    static int32_t generateLabelPaletted(const std::string& text, VideoCapability capability, uint8_t*& bytes,
                                         uint32_t& length);
    static uint32_t labelSize(VideoCapability capability);
    // Image size of a capability (unknown ones count as 0).
    static void labelDimensions(VideoCapability capability, int& width, int& height);

    static bool renderLabel(const std::string& text, LabelImage* canvas, const PrerenderedBkgd& set, int fontSize,
                            int layoutWidth, int baselineAdjust, int topRow);
    static bool adjustLabelToFit(const std::string& text, FontRenderer* renderer, VynFont* font, int fontSize, int space,
                                 std::string& fitted, int& width, int& height);

    static void convert8BitARGBto8BitAYUV_HD(const uint32_t* in, uint32_t* out, uint32_t count);
    static uint8_t PaletteFind(uint32_t ayuv);
    static uint32_t PixelDiff(uint32_t a, uint32_t b);

    // One strip of a capability's layout.
    struct Strip {
        const PrerenderedBkgd* set;
        int fontSize, layoutWidth, baselineAdjust, topRow;
    };
    static std::vector<Strip> stripsFor(VideoCapability capability);
};

// The library's exported file helpers.
std::string Path_AppData();
bool Path_Exists(const std::string& path);
bool Path_Make(const std::string& path);
bool Path_List(const std::string& path, std::vector<std::string>& names);
bool Path_FileName(const std::string& path, std::string& name);
