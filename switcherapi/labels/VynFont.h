// FreeType faces for label text: a primary face with kerning and a fallback face for the
// characters the primary lacks.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

class FontRenderer;

class VynFont {
public:
    // A font object with its own FreeType instance, or null when FreeType cannot be initialised.
    static VynFont* newFont();
    ~VynFont();
    VynFont(const VynFont&) = delete;
    VynFont& operator=(const VynFont&) = delete;

    // Opens the font file and, when given, attaches its attributes (metrics) file; selects the
    // Unicode character map.
    bool setFont(const char* path, const char* attributesPath);
    // Opens a font held in memory (the data must outlive the face), with an optional attributes
    // file in memory; any previously opened face is closed first.
    bool setFontFromMemory(const uint8_t* data, int size, const uint8_t* attributes = nullptr, int attributesSize = 0);
    // Character size in pixels (both axes, 72 dpi) and, on success, the extra spacing per character.
    bool setFontSize(double pixels, double spacing);
    void setPrimaryFontProperties(const uint8_t* data, int size, const uint8_t* attributes = nullptr,
                                  int attributesSize = 0);
    void setSecondaryFontProperties(const uint8_t* data, int size);

    // Lays out `text` from the renderer's cursor, draws it when `render` is true, returns how far
    // the cursor moved (height is always 0) and puts the cursor back.
    bool renderText(const char* text, FontRenderer* renderer, int pixelSize, int& width, int& height, bool render);

    FT_Face face() const { return face_; }

private:
    VynFont() = default;
    bool openFace(int which, int pixelSize);
    bool openMemoryFace(const uint8_t* data, int size, const uint8_t* attributes, int attributesSize, FT_Face& out);

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;  // the current face: own_ or one of the text faces
    FT_Face own_ = nullptr;   // opened by setFont / setFontFromMemory
    // The primary (0) and fallback (1) faces of renderText, each opened once and kept at the
    // size last set.
    FT_Face text_[2] = {nullptr, nullptr};
    int textSize_[2] = {0, 0};
    double spacing_ = 0.0;
    const uint8_t* primary_ = nullptr;
    int primarySize_ = 0;
    const uint8_t* primaryAttributes_ = nullptr;
    int primaryAttributesSize_ = 0;
    const uint8_t* secondary_ = nullptr;
    int secondarySize_ = 0;
};
