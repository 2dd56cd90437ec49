// Input label rendering: image layout per capability, strips, colour conversion and palette,
// shortening at character boundaries, the fallback face, the drawn text read back against FreeType
// drawing the same name, PNG output read by ImageMagick, and the exported path helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "MultiViewLabelGenerator.h"
#include "OutsideTool.h"
#include "VynFont.h"
#include "SavedPicture.h"

using G = MultiViewLabelGenerator;

namespace {

struct Label {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0;
};

Label Generate(const std::string& name, uint32_t capability)
{
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    const auto cap = G::VideoCapability(capability);
    EXPECT_EQ(G::kOK, G::generateLabelPaletted(name, cap, bytes, length)) << name;
    Label l;
    G::labelDimensions(cap, l.width, l.height);
    if (bytes) l.bytes.assign(bytes, bytes + length);
    delete[] bytes;
    return l;
}

// Rows that hold any index other than 0.
std::vector<bool> UsedRows(const Label& l)
{
    std::vector<bool> used(size_t(l.height), false);
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c)
            if (l.bytes[size_t(r) * l.width + c]) used[size_t(r)] = true;
    return used;
}

// A font object with the label faces.
std::unique_ptr<VynFont> LabelFont()
{
    std::unique_ptr<VynFont> f(VynFont::newFont());
    f->setPrimaryFontProperties(kMultiViewLabelFontFileHelveticaNeueArray, int(kMultiViewLabelFontFileHelveticaNeueArraySize),
                                kMultiViewLabelFontFileHelveticaNeueMetricsArray,
                                int(kMultiViewLabelFontFileHelveticaNeueMetricsArraySize));
    f->setSecondaryFontProperties(kMultiViewLabelFontFileDroidSansFallbackArray, int(kMultiViewLabelFontFileDroidSansFallbackArraySize));
    return f;
}

std::string Fit(const std::string& text, int fontSize, int space)
{
    LabelImage canvas;
    canvas.allocateBuffer(8, 8, 4);
    auto font = LabelFont();
    std::string fitted;
    int w = 0, h = 0;
    EXPECT_TRUE(G::adjustLabelToFit(text, &canvas, font.get(), fontSize, space, fitted, w, h));
    EXPECT_LT(w, std::max(space, 1));
    return fitted;
}

int Measure(const std::string& text, int fontSize)
{
    LabelImage canvas;
    canvas.allocateBuffer(8, 8, 4);
    auto font = LabelFont();
    int w = 0, h = 0;
    EXPECT_TRUE(font->renderText(text.c_str(), &canvas, fontSize, w, h, false));
    EXPECT_EQ(0, h);
    return w;
}

}  // namespace

TEST(LabelLayout, SizesPerCapability)
{
    struct Case { uint32_t capability; int w, h; uint32_t size; };
    for (const Case& c : {Case{0, 320, 90, 28800}, Case{1, 640, 190, 121600}, Case{2, 1280, 330, 422400},
                          Case{3, 320, 90, 28800}, Case{0xFFFFFFFF, 320, 90, 28800}}) {
        EXPECT_EQ(c.size, G::labelSize(G::VideoCapability(c.capability))) << c.capability;
        const Label empty = Generate("", c.capability);
        EXPECT_EQ(c.size, empty.bytes.size());
        EXPECT_TRUE(std::all_of(empty.bytes.begin(), empty.bytes.end(), [](uint8_t b) { return b == 0; })) << c.capability;
        const Label named = Generate("Camera 1", c.capability);
        EXPECT_EQ(c.size, named.bytes.size());
    }
}

TEST(LabelLayout, StripsLieAtTheirRows)
{
    struct Case { uint32_t capability; std::vector<std::pair<int, int>> strips; };  // first row, height
    const Case cases[] = {
        {0, {{0, 42}, {50, 28}}},
        {1, {{0, 74}, {100, 42}, {150, 28}}},
        {2, {{0, 140}, {140, 74}, {240, 42}, {290, 28}}},
    };
    for (const Case& c : cases) {
        const Label l = Generate("Program Feed", c.capability);
        const auto used = UsedRows(l);
        for (int r = 0; r < l.height; ++r) {
            bool inStrip = false;
            for (auto [top, h] : c.strips) inStrip |= r >= top && r < top + h;
            if (!inStrip) {
                EXPECT_FALSE(used[size_t(r)]) << "capability " << c.capability << " row " << r;
            }
        }
        for (auto [top, h] : c.strips) {
            EXPECT_TRUE(used[size_t(top + h / 2)]) << "capability " << c.capability << " strip at " << top;
            // Each strip is centred: its first and last used columns are symmetric within a pixel.
            int first = l.width, last = -1;
            for (int col = 0; col < l.width; ++col)
                if (l.bytes[size_t(top + h / 2) * l.width + col]) {
                    first = std::min(first, col);
                    last = std::max(last, col);
                }
            EXPECT_LE(std::abs(first - (l.width - 1 - last)), 1) << "strip at " << top;
        }
    }
}

TEST(LabelColour, AyuvAndPalette)
{
    const uint32_t in[] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xE5282828, 0xFFB4B4B4, 0xFFFF0000, 0x800000FF};
    uint32_t out[7];
    G::convert8BitARGBto8BitAYUV_HD(in, out, 7);
    EXPECT_EQ(0x10808010u, out[0]);
    EXPECT_EQ(0xEB8080EBu, out[1]);
    EXPECT_EQ(0x108080EBu, out[2]);
    EXPECT_EQ(0x80u, (out[3] >> 8) & 0xff);  // greys stay neutral
    EXPECT_EQ(0x80u, (out[4] >> 16) & 0xff);
    EXPECT_EQ(0x3EEF66EBu, out[5]);           // BT.709 studio red: Y 62, Cr 239, Cb 102 (floors)
    EXPECT_EQ(16u + ((14408886u * 0x80u) >> 24), out[6] & 0xff);
    EXPECT_EQ(0, G::PaletteFind(0x10808010));
    EXPECT_EQ(34, G::PaletteFind(0xEB8080EB));  // white is absent; nearest is 0xEA8080EB
    EXPECT_EQ(34, G::PaletteFind(0xEA8080EB));
    // Entry 231 onwards are 0: an exact 0 finds the first of them, not a nearer-looking one.
    EXPECT_EQ(231, G::PaletteFind(0x00000000));
    // Ties go to the lowest index: 0x10808011 is one away from index 0 and from nothing closer.
    EXPECT_EQ(0, G::PaletteFind(0x10808011));
    EXPECT_EQ(uint32_t(1 + 4 + 9 + 16), G::PixelDiff(0x01020304, 0x00000000));
    EXPECT_EQ(kLabelPalette[34], 0xEA8080EBu);
}

TEST(LabelText, ShorteningKeepsWholeCharacters)
{
    // A long name is shortened with "..." in the 1080 strip's space and keeps at least as much of
    // itself in the 2160 strip's.
    const std::string name = "Studio Camera Twelve Left Wide Angle";
    const std::string at1080 = Fit(name, 24, 320 - 18);
    const std::string at2160 = Fit(name, 48, 640 - 34);
    ASSERT_GT(at1080.size(), 3u);
    EXPECT_EQ("...", at1080.substr(at1080.size() - 3));
    EXPECT_EQ(0u, name.find(at1080.substr(0, at1080.size() - 3)));
    EXPECT_GE(at2160.size(), at1080.size());
    EXPECT_EQ("Camera 1", Fit("Camera 1", 24, 320 - 18));
    // For every space: the whole text, or a prefix that ends on a character boundary and "...".
    // A last character of three bytes goes as a whole; a single-byte last character after a
    // multi-byte one goes together with it in one step.
    const std::string euro = "Camera \xE2\x82\xAC";
    const std::string mixed = "Camera \xE2\x82\xAC" "B";
    for (int space = 1; space <= Measure(mixed, 24) + 1; ++space) {
        for (const std::string& t : {euro, mixed}) {
            const std::string f = Fit(t, 24, space);
            if (f == t || f.empty()) continue;
            ASSERT_EQ("...", f.substr(f.size() - 3)) << space;
            const std::string body = f.substr(0, f.size() - 3);
            EXPECT_TRUE(body.size() <= 7) << "kept a part or all of the euro sign: " << f;
        }
    }
    // Nothing fits: empty.
    EXPECT_EQ("", Fit("Camera", 24, 5));
    // The shortened texts are valid UTF-8 prefixes for every space.
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9";
    for (int space = 1; space < 200; space += 7) {
        const std::string f = Fit(cjk, 24, space);
        const std::string body = f.size() >= 3 && f.compare(f.size() - 3, 3, "...") == 0 ? f.substr(0, f.size() - 3) : f;
        EXPECT_EQ(0u, body.size() % 3) << space;
    }
}

TEST(LabelText, PrimaryKernsAndFallbackDraws)
{
    auto font = LabelFont();
    LabelImage canvas;
    canvas.allocateBuffer(64, 64, 4);
    int w = 0, h = 0;
    ASSERT_TRUE(font->renderText("A", &canvas, 24, w, h, false));
    EXPECT_TRUE(FT_HAS_KERNING(font->face()));
    // "AV" is narrower than "A" and "V" apart: the kerning pair applies.
    EXPECT_LT(Measure("AV", 24), Measure("AA", 24) - 1);
    // A CJK name draws from the fallback face at the same size, inside its strip.
    const Label l = Generate("\xE6\x97\xA5\xE6\x9C\xAC", 0);
    int textPixels = 0;
    for (int r = 0; r < 42; ++r)
        for (int c = 0; c < l.width; ++c) textPixels += l.bytes[size_t(r) * l.width + c] == 34;
    EXPECT_GT(textPixels, 20);
    EXPECT_GT(Measure("\xE6\x97\xA5", 24), 15);
}

// ---- Reading the text back ------------------------------------------------------------------

// Ink (text pixels) of a rectangle as a bitmap of 0/1, cropped to the ink's bounding box.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    int count() const { return int(std::count(bits.begin(), bits.end(), 1)); }
};

Ink Crop(const std::vector<uint8_t>& mask, int width, int height)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (mask[size_t(r) * width + c]) {
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    Ink ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) ink.bits.push_back(mask[size_t(r) * width + c]);
    return ink;
}

// The text of one strip as the label holds it: pixels whose luma lies above halfway between the
// strip's background and the text's white, between the strip's end caps.
Ink LabelInk(const Label& l, int top, int height, const VynImage& leftCap, const VynImage& rightCap)
{
    auto luma = [&](int r, int c) { return int(kLabelPalette[l.bytes[size_t(r) * l.width + c]] >> 24); };
    // The strip's columns: the first and last used ones on its middle row.
    int first = l.width, last = -1;
    for (int c = 0; c < l.width; ++c)
        if (l.bytes[size_t(top + height / 2) * l.width + c]) {
            first = std::min(first, c);
            last = std::max(last, c);
        }
    const int x0 = first + int(leftCap.width), x1 = last + 1 - int(rightCap.width);
    std::vector<uint8_t> mask(size_t(std::max(0, x1 - x0)) * height, 0);
    for (int r = 0; r < height; ++r) {
        // The background of a row is its darkest pixel between the caps.
        int background = 255;
        for (int c = x0; c < x1; ++c) background = std::min(background, luma(top + r, c));
        for (int c = x0; c < x1; ++c)
            mask[size_t(r) * (x1 - x0) + (c - x0)] = luma(top + r, c) * 2 > background + 235 ? 1 : 0;
    }
    return Crop(mask, std::max(0, x1 - x0), height);
}

// The same text drawn straight with FreeType from the same face and kerning file at the same size,
// one pixel between characters, coverage above half counted as ink. Primary-face characters only.
Ink ReferenceInk(const std::string& text, int pixelSize)
{
    FT_Library library = nullptr;
    EXPECT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face = nullptr;
    EXPECT_EQ(0, FT_New_Memory_Face(library, kMultiViewLabelFontFileHelveticaNeueArray,
                                    FT_Long(kMultiViewLabelFontFileHelveticaNeueArraySize), 0, &face));
    FT_Open_Args metrics{};
    metrics.flags = FT_OPEN_MEMORY;
    metrics.memory_base = kMultiViewLabelFontFileHelveticaNeueMetricsArray;
    metrics.memory_size = FT_Long(kMultiViewLabelFontFileHelveticaNeueMetricsArraySize);
    EXPECT_EQ(0, FT_Attach_Stream(face, &metrics));
    EXPECT_EQ(0, FT_Set_Char_Size(face, pixelSize * 64, pixelSize * 64, 0, 0));
    const int width = pixelSize * int(text.size()) + 8, height = pixelSize * 3, baseline = pixelSize * 2;
    std::vector<uint8_t> mask(size_t(width) * height, 0);
    int pen = 4;
    FT_UInt previous = 0;
    for (char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(uint8_t(ch)));
        EXPECT_NE(0u, index) << ch;
        if (previous) {
            FT_Vector kerning{0, 0};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning);
            pen += int(std::floor((face->glyph->advance.x + kerning.x + 64) / 64.0 + 0.5));
        }
        EXPECT_EQ(0, FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER));
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c) {
                const int x = pen + face->glyph->bitmap_left + int(c), y = baseline - face->glyph->bitmap_top + int(r);
                if (x >= 0 && x < width && y >= 0 && y < height && b.buffer[r * unsigned(b.pitch) + c] >= 128)
                    mask[size_t(y) * width + x] = 1;
            }
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return Crop(mask, width, height);
}

// Pixels where two inks of the same size differ.
int Mismatches(const Ink& a, const Ink& b)
{
    int n = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) n += a.bits[i] != b.bits[i];
    return n;
}

TEST(LabelText, StripsReadBackAsTheNameInTheLabelFace)
{
    struct Strip { int top, height, fontSize; const VynImage *left, *right; };
    const Strip strips[] = {{0, 42, 24, &kMultiViewLabelImageLeft1080, &kMultiViewLabelImageRight1080},
                            {50, 28, 16, &kMultiViewLabelImageLeft720, &kMultiViewLabelImageRight720}};
    for (const std::string name : {"Cam 47", "HDMI 3", "Stage"}) {
        const Label l = Generate(name, 0);
        for (const Strip& s : strips) {
            SCOPED_TRACE(name + " at " + std::to_string(s.fontSize) + " px");
            const Ink drawn = LabelInk(l, s.top, s.height, *s.left, *s.right);
            const Ink reference = ReferenceInk(name, s.fontSize);
            ASSERT_GT(reference.count(), 20);
            ASSERT_EQ(drawn.width, reference.width);
            ASSERT_EQ(drawn.height, reference.height);
            // Only pixels near half coverage may fall either way after the palette.
            EXPECT_LE(Mismatches(drawn, reference), reference.count() / 20);
        }
    }
    // The check tells texts apart: another name of the same length and letters does not pass.
    const Label l = Generate("Cam 47", 0);
    const Ink drawn = LabelInk(l, 0, 42, kMultiViewLabelImageLeft1080, kMultiViewLabelImageRight1080);
    const Ink other = ReferenceInk("Cam 74", 24);
    ASSERT_EQ(drawn.width, other.width);
    EXPECT_GT(Mismatches(drawn, other), other.count() / 5);
}

TEST(LabelFailures, BrokenSetsAndFonts)
{
    LabelImage canvas;
    ASSERT_TRUE(canvas.allocateBuffer(320, 90, 4));
    const PrerenderedBkgd mixed = {&kMultiViewLabelImageLeft1080, &kMultiViewLabelImageMiddle720, &kMultiViewLabelImageRight1080};
    EXPECT_FALSE(G::renderLabel("Cam", &canvas, mixed, 24, 320, 0, 0));
    const VynImage odd = {kMultiViewLabelImageMiddle1080.pixels, 1, 42, 3, 126};
    const PrerenderedBkgd wrongDepth = {&kMultiViewLabelImageLeft1080, &odd, &kMultiViewLabelImageRight1080};
    EXPECT_FALSE(G::renderLabel("Cam", &canvas, wrongDepth, 24, 320, 0, 0));
    LabelImage none;
    EXPECT_FALSE(none.allocateBuffer(0, 10, 4));
    std::unique_ptr<VynFont> font(VynFont::newFont());
    const uint8_t junk[64] = {1, 2, 3};
    EXPECT_FALSE(font->setFontFromMemory(junk, sizeof junk));
    EXPECT_FALSE(font->setFont("/nonexistent/font.ttf", nullptr));
    EXPECT_FALSE(font->setFontSize(24, 1));
    // A font object whose faces cannot be opened fails the text, so the strip fails.
    font->setPrimaryFontProperties(junk, sizeof junk);
    int w = 0, h = 0;
    EXPECT_FALSE(font->renderText("Cam", &canvas, 24, w, h, true));
    // Glyphs far outside the canvas are clipped.
    const uint8_t cov[4] = {255, 255, 255, 255};
    canvas.setCursor(-1000, 5000);
    canvas.renderGlyph(0, 0, cov, 2, 2);
    canvas.setCursor(318, 1);
    canvas.renderGlyph(0, 1, cov, 2, 2);  // bottom-right corner: one column fits
    EXPECT_EQ(0xFF, canvas.buffer()[(89 * 320 + 319) * 4]);
}

TEST(LabelPng, LatinAndCjkLabelsReadByImageMagick)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = qEnvironmentVariable("IXOR_LABEL_PNG_DIR", dir.path());
    QDir().mkpath(out);
    struct Case { const char* file; std::string name; uint32_t capability; };
    const Case cases[] = {
        {"label-latin.png", "Camera 1 \xE2\x80\x93 Stage Left", 1},
        {"label-cjk.png", "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9\xE4\xBA\x8C \xE8\x88\x9E\xE5\x8F\xB0", 1},
        {"label-long.png", "A rather long input name for the smaller multiview tiles", 2},
    };
    for (const Case& c : cases) {
        const Label l = Generate(c.name, c.capability);
        QImage img(l.width, l.height, QImage::Format_Grayscale8);
        for (int r = 0; r < l.height; ++r)
            for (int col = 0; col < l.width; ++col) {
                const uint32_t e = kLabelPalette[l.bytes[size_t(r) * l.width + col]];
                const int luma = int(e >> 24), alpha = int(e & 0xff);
                // Luma over a mid-grey backdrop by the entry's alpha, so the box and text show.
                const double a = std::max(0, alpha - 16) / 219.0;
                img.scanLine(r)[col] = uint8_t(std::lround(a * (luma - 16) * 255.0 / 219.0 + (1 - a) * 96));
            }
        const QString path = out + "/" + c.file;
        ASSERT_TRUE(testsupport::savedPicture(img, path, "PNG"));
        const outsidetool::Result p =
            outsidetool::run("identify", {"-format", "%m %w %h", path}, outsidetool::within(30000));
        ASSERT_TRUE(p) << p.why;
        EXPECT_EQ(QString("PNG %1 %2").arg(l.width).arg(l.height), QString::fromUtf8(p.out).trimmed()) << p.why;
    }
}

TEST(LabelPaths, Helpers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    EXPECT_TRUE(Path_Exists(base));
    EXPECT_FALSE(Path_Exists(base + "/a"));
    EXPECT_TRUE(Path_Make(base + "/a/b/c/"));
    EXPECT_TRUE(Path_Exists(base + "/a/b/c"));
    struct stat st{};
    ASSERT_EQ(0, stat((base + "/a/b").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_TRUE(Path_Make(base + "/a/b"));  // already there
    EXPECT_FALSE(Path_Make(""));
    std::FILE* f = std::fopen((base + "/a/file").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_FALSE(Path_Make(base + "/a/file/sub"));
    std::vector<std::string> names;
    EXPECT_TRUE(Path_List(base + "/a", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"b", "file"}), names);
    EXPECT_FALSE(Path_List(base + "/missing", names));
    std::string name;
    EXPECT_TRUE(Path_FileName("/x/y/z.png", name));
    EXPECT_EQ("z.png", name);
    EXPECT_TRUE(Path_FileName("plain", name));
    EXPECT_EQ("plain", name);
    const std::string app = Path_AppData();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ('/', app.back());
    EXPECT_NE(std::string::npos, app.find("Vovuvazar"));
}
