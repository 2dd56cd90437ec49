// FreeType faces and text layout of the label renderer.
#include "VynFont.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "MultiViewLabelGenerator.h"

// Turns UTF-8 text into positioned coverage bitmaps with FreeType, using one path for measuring
// and drawing. A new object holds only its FreeType library; the primary and secondary font data
// must be registered before renderText, which opens those faces when first needed. The current
// face is a borrowed pointer that renderText switches between the two text faces, while own_ and
// text_ hold the faces to be closed. A face opened through setFont or setFontFromMemory is
// separate, and renderText does not draw with it.
VynFont* VynFont::newFont()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "Failed to initialise FreeType library\n");
        return nullptr;
    }
    VynFont* font = new (std::nothrow) VynFont;
    if (!font) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    font->library_ = library;
    return font;
}

VynFont::~VynFont()
{
    // Faces go before the library, because FT_Done_FreeType destroys the faces still open and
    // closing them afterwards would touch freed memory.
    for (FT_Face f : {own_, text_[0], text_[1]})
        if (f) FT_Done_Face(f);
    if (library_) FT_Done_FreeType(library_);
}

bool VynFont::setFont(const char* path, const char* attributesPath)
{
    if (own_) FT_Done_Face(own_);
    // Both pointers are cleared so that neither refers to the closed face if opening fails.
    own_ = face_ = nullptr;
    if (!path || FT_New_Face(library_, path, 0, &own_) != 0) {
        std::fprintf(stderr, "Failed to open font file %s\n", path ? path : "");
        own_ = nullptr;
        return false;
    }
    face_ = own_;
    // A failure from here on returns false but leaves the face open in own_; the next open call or
    // the destructor closes it.
    if (attributesPath && FT_Attach_File(face_, attributesPath) != 0) {
        std::fprintf(stderr, "Failed to attach font attributes file %s\n", attributesPath);
        return false;
    }
    return FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0;
}

// May return false with `out` already set, when the face opened but the attributes or character
// map failed. The caller owns the face in that case and must close it, as openFace does.
bool VynFont::openMemoryFace(const uint8_t* data, int size, const uint8_t* attributes, int attributesSize, FT_Face& out)
{
    out = nullptr;
    if (!data || size <= 0 || FT_New_Memory_Face(library_, data, size, 0, &out) != 0) {
        std::fprintf(stderr, "Failed to open font file from memory\n");
        out = nullptr;
        return false;
    }
    if (attributes && attributesSize > 0) {
        FT_Open_Args args{};
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = attributes;
        args.memory_size = attributesSize;
        if (FT_Attach_Stream(out, &args) != 0) {
            std::fprintf(stderr, "Failed to attach font attributes file from memory\n");
            return false;
        }
    }
    // Characters are looked up by code point, so the Unicode map has to be the active one.
    return FT_Select_Charmap(out, FT_ENCODING_UNICODE) == 0;
}

bool VynFont::setFontFromMemory(const uint8_t* data, int size, const uint8_t* attributes, int attributesSize)
{
    if (own_) FT_Done_Face(own_);
    own_ = face_ = nullptr;
    const bool ok = openMemoryFace(data, size, attributes, attributesSize, own_);
    // Copied only now, since openMemoryFace fills own_ through its reference parameter.
    face_ = own_;
    return ok;
}

bool VynFont::setFontSize(double pixels, double spacing)
{
    // FreeType takes sizes in 1/64 units, so 24 pixels is passed as 1536.
    const FT_F26Dot6 size = FT_F26Dot6(pixels * 64.0);
    if (!face_ || FT_Set_Char_Size(face_, size, size, 0, 0) != 0) {
        std::fprintf(stderr, "Failed to set char size\n");
        return false;
    }
    spacing_ = spacing;
    return true;
}

void VynFont::setPrimaryFontProperties(const uint8_t* data, int size, const uint8_t* attributes, int attributesSize)
{
    primary_ = data;
    primarySize_ = size;
    primaryAttributes_ = attributes;
    primaryAttributesSize_ = attributesSize;
}

// Without this data renderText has no fallback and draws the primary face's glyph 0 for characters
// that face lacks.
void VynFont::setSecondaryFontProperties(const uint8_t* data, int size)
{
    secondary_ = data;
    secondarySize_ = size;
}

// Makes the primary (0) or fallback (1) font the current face at the size, with one extra pixel
// per character. Each is opened from memory on first use and kept for the rest of the object.
bool VynFont::openFace(int which, int pixelSize)
{
    if (!text_[which]) {
        const bool ok = which == 0 ? openMemoryFace(primary_, primarySize_, primaryAttributes_, primaryAttributesSize_, text_[0])
                                   : openMemoryFace(secondary_, secondarySize_, nullptr, 0, text_[1]);
        if (!ok) {
            if (text_[which]) FT_Done_Face(text_[which]);
            text_[which] = nullptr;
            return false;
        }
        // Marks the new face as unsized so that the check below sets its size.
        textSize_[which] = 0;
    }
    // Has to come before setFontSize, which works on the current face.
    face_ = text_[which];
    if (textSize_[which] != pixelSize) {
        if (!setFontSize(pixelSize, 1.0)) return false;
        // Recorded only after success, so a failed size is tried again next time.
        textSize_[which] = pixelSize;
    }
    // The spacing is shared by all faces and setFontSize can change it, so it is restored even
    // when the size is already right.
    spacing_ = 1.0;
    return true;
}

namespace {

// The next UTF-8 character: a lead byte and the continuation bytes (0x80 to 0xBF) after it.
// Returns its code point (U+FFFD for a malformed one) and advances `p`.
uint32_t NextCharacter(const char*& p, char& lastByte)
{
    // E2 82 AC, for example, starts with 2 from the lead byte, becomes 0x82 after the second byte
    // and 0x20AC after the third.
    const uint8_t lead = uint8_t(*p++);
    lastByte = char(lead);
    int expected = 0;
    uint32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        expected = 3;
        cp = lead & 0x07;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        expected = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        expected = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0x80) {
        cp = 0xFFFD;
    }
    int got = 0;
    // Takes surplus continuation bytes too, so a malformed run yields a single U+FFFD instead of
    // one per byte. The terminating zero is not a continuation byte, so the loop cannot run past
    // the end.
    while ((uint8_t(*p) & 0xC0) == 0x80) {
        lastByte = *p;
        if (got < expected) cp = (cp << 6) | (uint8_t(*p) & 0x3F);
        ++got;
        ++p;
    }
    // Catches sequences that are too short or too long, such as 0x41 followed by 0x80.
    if (got != expected || cp > 0x10FFFF) cp = 0xFFFD;
    return cp;
}

}  // namespace

// Each glyph's advance is held back until the next glyph is known, so that kerning can be added
// before rounding. Failures end the loop but still reach the cursor reset at the bottom.
bool VynFont::renderText(const char* text, FontRenderer* renderer, int pixelSize, int& width, int& height, bool render)
{
    width = height = 0;
    if (!text || !renderer) return false;
    int x0 = 0, y0 = 0;
    renderer->getCursor(x0, y0);
    FT_UInt previous = 0;
    FT_Pos previousAdvance = 0;
    std::vector<uint8_t> packed;
    bool ok = true;
    for (const char* p = text; *p && ok;) {
        char lastByte = 0;
        const uint32_t cp = NextCharacter(p, lastByte);
        // Returns to the primary face for every character, since the one before may have switched
        // to the fallback.
        if (!openFace(0, pixelSize)) {
            ok = false;
            break;
        }
        FT_UInt index = FT_Get_Char_Index(face_, cp);
        if (index == 0 && secondary_) {
            if (!openFace(1, pixelSize)) {
                ok = false;
                break;
            }
            index = FT_Get_Char_Index(face_, cp);
        }
        // `previous` is 0 before the first character, so the text starts exactly at the cursor.
        if (index != 0 && previous != 0) {
            FT_Vector kerning{0, 0};
            if (FT_HAS_KERNING(face_)) FT_Get_Kerning(face_, previous, index, FT_KERNING_DEFAULT, &kerning);
            // Advance and kerning are in 1/64 pixel and the sum is rounded to whole pixels: an
            // advance of 832, kerning of -64 and one pixel of spacing give 832 / 64 = 13.
            renderer->advanceCursor(int(std::floor(double(previousAdvance + kerning.x + 64.0 * spacing_) / 64.0 + 0.5)), 0);
        }
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING) != 0) {
            std::fprintf(stderr, "Failed to load glyph (%u) for '%c'\n", index, lastByte);
            ok = false;
            break;
        }
        // Done when measuring as well, so a glyph that cannot be rendered already fails the
        // fitting step.
        if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            std::fprintf(stderr, "Failed to render glyph (%u) for '%c'\n", index, lastByte);
            ok = false;
            break;
        }
        const FT_GlyphSlot g = face_->glyph;
        // Blank glyphs such as a space have no bitmap to draw but still count through their
        // advance.
        if (render && g->bitmap.rows > 0 && g->bitmap.width > 0 && g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Raises the glyph by part of the face's descender, which is normally negative. At 24
            // pixels, with descender -200 and 1000 units per em, the product is -3.36, which
            // rounds to -3 and gives a lift of 3. The fallback check avoids dividing by zero.
            const int lift = -int(std::floor(0.7 * face_->size->metrics.y_ppem * face_->descender /
                                                 double(face_->units_per_EM ? face_->units_per_EM : 1) +
                                             0.5));
            // Coverage rows `width` bytes apart, whatever the bitmap's pitch.
            const int rows = int(g->bitmap.rows), columns = int(g->bitmap.width);
            packed.resize(size_t(rows) * size_t(columns));
            for (int r = 0; r < rows; ++r) {
                // With a negative pitch the top row is stored last, so for three rows row 0 is
                // read from two pitches into the buffer.
                const uint8_t* src = g->bitmap.pitch >= 0 ? g->bitmap.buffer + size_t(r) * size_t(g->bitmap.pitch)
                                                          : g->bitmap.buffer + size_t(rows - 1 - r) * size_t(-g->bitmap.pitch);
                std::copy(src, src + columns, packed.begin() + size_t(r) * size_t(columns));
            }
            renderer->renderGlyph(g->bitmap_left, g->bitmap_top + lift, packed.data(), rows, columns);
        }
        previous = index;
        previousAdvance = g->advance.x;
    }
    // Applies the last glyph's pending advance, which no following character would add.
    if (ok) renderer->advanceCursor(int(std::floor((64.0 * spacing_ + double(previousAdvance)) / 64.0 + 0.5)), 0);
    int x1 = 0, y1 = 0;
    renderer->getCursor(x1, y1);
    width = x1 - x0;
    height = y1 - y0;
    // Restoring the cursor lets a measuring call and a drawing call start from the same point.
    renderer->setCursor(x0, y0);
    return ok;
}
