// The image steps of the switcher client on their own: reading the document's channels through
// the host's suite (8 and 16 bits, alpha rules, refusals with their codes), scaling with bars,
// the "ay10" conversion against our per-pixel reference and against ffmpeg, and premultiplying.
#include <gtest/gtest.h>

#include "Acceleration.h"
#include "ExportHost.h"
#include "ImageResizer.h"
#include "OutsideTool.h"
#include "StillReference.h"
#include "SwitcherTransfer.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace exporthost;

namespace {

// convertTo reports this code as its output format, and premultiplyPixels takes it back to know
// the pixel layout.
constexpr uint32_t kYuva = 0x79757661; // "yuva"

// The switcher client loads the API library from the build tree.
const bool kLibraryFromBuildTree = setenv("IXOR_API_BUNDLE", IXOR_API_MODULE, 0) == 0;

// Interleaves the picture's planes as blue, green, red, alpha, four bytes a pixel with no row
// padding. With alpha false the alpha plane is not read, so it may be empty, and the fourth byte
// is 255.
std::vector<uint8_t> Bgra(const Picture& p, bool alpha)
{
    std::vector<uint8_t> v(size_t(p.width) * size_t(p.height) * 4);
    for (size_t i = 0; i < v.size() / 4; ++i) {
        v[4 * i] = p.b[i];
        v[4 * i + 1] = p.g[i];
        v[4 * i + 2] = p.r[i];
        v[4 * i + 3] = alpha ? p.a[i] : 255;
    }
    return v;
}

// resizeTo and convertTo get this pointer by address and may put another in its place. The block
// comes from malloc because the tests give whatever pointer they end up with to std::free.
uint8_t* Copy(const std::vector<uint8_t>& v)
{
    uint8_t* p = static_cast<uint8_t*>(std::malloc(v.size()));
    std::memcpy(p, v.data(), v.size());
    return p;
}

// Ends the life of a malloc'd pixel buffer: copies its first n bytes and frees it. The buffer must
// hold at least n bytes, and the caller's pointer must not be used afterwards.
std::vector<uint8_t> Take(uint8_t* p, size_t n)
{
    std::vector<uint8_t> v(p, p + n);
    std::free(p);
    return v;
}

// The acquire is paired with a release at once, so a test gets a bare pointer and has nothing to
// give back.
const HostChannelPortsSuite* Ports()
{
    const void* s = nullptr;
    EXPECT_EQ(0, BasicSuite()->AcquireSuite(kHostChannelPortsSuite, kHostChannelPortsSuiteVersion, &s));
    BasicSuite()->ReleaseSuite(kHostChannelPortsSuite, kHostChannelPortsSuiteVersion);
    return static_cast<const HostChannelPortsSuite*>(s);
}

// Packs alpha from bit 20 up, chroma in bits 10 to 19 and luma in bits 0 to 9. Nothing is masked,
// so luma and chroma must stay below 1024 or they spill into the next field. Word(64, 512, 64) is
// 0x04080040.
uint32_t Word(uint16_t y, uint16_t c, uint16_t a) { return uint32_t(a) << 20 | uint32_t(c) << 10 | y; }
void Put(std::vector<uint8_t>& v, size_t i, uint32_t w)
{
    // The highest byte goes first, the order stillref::BE32 reads back: 0x04080040 is stored as 04
    // 08 00 40. The index i counts pixels, not bytes.
    for (int b = 0; b < 4; ++b)
        v[4 * i + size_t(b)] = uint8_t(w >> (24 - 8 * b));
}

} // namespace

TEST(StillRead, SixteenBitValuesBecomeBytesByTheHostRange)
{
    // The wanted bytes fit v * 255 / 32768 rounded down, with larger values held at 255. 16384
    // gives 127.5 and so 127. 129 gives 1.004 and is the smallest value that reaches 1, since 128
    // gives 0.996.
    struct { uint16_t v; uint8_t want; } cases[] = {{32768, 255}, {16384, 127}, {1, 0}, {0, 0}, {40000, 255}, {129, 1}};
    for (const auto& c : cases) {
        Plane plane;
        plane.depth = 16;
        plane.values = {c.v, c.v};
        // One row of two columns, which has to agree with the document's width 2 and height 1.
        plane.bounds = HostRect32{0, 0, 1, 2};
        DocumentSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.composite = {plane};
        HostDocument doc(spec);
        // The filler shows which bytes are written: only the requested lane may lose its 0xEE.
        std::vector<uint8_t> buffer(8, 0xEE);
        // The 1 after the channel is the lane inside each four-byte pixel, so two pixels land in
        // bytes 1 and 5. The neighbours 0 and 2 are checked for the filler.
        ASSERT_EQ(0, SwitcherTransfer::readChannelIn(Ports(), doc.record()->documentInfo->mergedCompositeChannels, 1,
                                                     buffer.data(), 2, 1));
        EXPECT_EQ(c.want, buffer[1]) << c.v;
        EXPECT_EQ(c.want, buffer[5]) << c.v;
        EXPECT_EQ(0xEE, buffer[0]);
        EXPECT_EQ(0xEE, buffer[2]);
    }
}

TEST(StillRead, DocumentsGiveTheirLanesAndAlphaByTheRules)
{
    const Picture p = MakePicture(6, 4, true);
    struct Case {
        const char* name;
        int depth;
        bool alphaChannel, transparency;
        bool wantAlpha;
    } cases[] = {{"rgb8", 8, false, false, false},
                 {"alpha8", 8, true, false, true},
                 {"transparency16", 16, false, true, true},
                 {"alpha16", 16, true, false, true}};
    // The transfer object is given back through its own Release, not through delete, also when an
    // assertion leaves the test early.
    std::unique_ptr<SwitcherTransfer, void (*)(SwitcherTransfer*)> t(SwitcherTransfer::create(nullptr, nullptr),
                                                                      [](SwitcherTransfer* x) { if (x) x->Release(); });
    ASSERT_TRUE(t);
    for (const Case& c : cases) {
        Picture q = p;
        // Only the copy loses its alpha plane, so that the plain document has none to offer. The
        // picture p keeps its own and serves as the expectation for every case.
        if (!c.alphaChannel && !c.transparency)
            q.a.clear();
        HostDocument doc(MakeRgbDocument(q, c.depth, c.alphaChannel, c.transparency));
        // Reset once the document is built, so that the single acquire and release expected below
        // belong to this getImageData call alone.
        resetCounters();
        uint8_t* pixels = nullptr;
        bool hasAlpha = false;
        ASSERT_EQ(0, t->getImageData(doc.record(), &pixels, &hasAlpha)) << c.name;
        EXPECT_EQ(c.wantAlpha, hasAlpha) << c.name;
        // On success the caller owns the pixels and must free them, which Take does.
        const std::vector<uint8_t> got = Take(pixels, 6 * 4 * 4);
        const std::vector<uint8_t> want = Bgra(p, true);
        for (size_t i = 0; i < got.size(); ++i) {
            // Colour bytes must match exactly, also after the way through 16 bits. The fourth byte
            // is compared only when the document is expected to report alpha.
            if (i % 4 != 3 || c.wantAlpha) {
                ASSERT_EQ(want[i], got[i]) << c.name << " byte " << i;
            }
        }
        EXPECT_EQ(1, counters().acquires);
        EXPECT_EQ(1, counters().releases);
    }
}

TEST(StillRead, MalformedDocumentsGiveTheirCodesWithinTheHostBuffers)
{
    std::unique_ptr<SwitcherTransfer, void (*)(SwitcherTransfer*)> t(SwitcherTransfer::create(nullptr, nullptr),
                                                                      [](SwitcherTransfer* x) { if (x) x->Release(); });
    ASSERT_TRUE(t);
    const Picture p = MakePicture(8, 6, true);
    // Each case puts one fault into a good specification. Code 3 stands for a size, depth, bounds
    // or colour channel count that cannot be used, and 2 for missing document parts, a second
    // alpha channel or an alpha without levels. An error from the host's own read comes through
    // unchanged, as -108 does.
    struct Case {
        const char* name;
        std::function<void(DocumentSpec&)> spoil;
        int code;
    } cases[] = {
        {"zeroWidth", [](DocumentSpec& d) { d.width = 0; }, 3},
        {"negativeHeight", [](DocumentSpec& d) { d.height = -6; }, 3},
        {"wider than the data", [](DocumentSpec& d) { d.width = 9; }, 3},
        {"depth32", [](DocumentSpec& d) { d.composite[0].depth = 32; }, 3},
        {"depth0", [](DocumentSpec& d) { d.composite[2].depth = 0; }, 3},
        {"boundsTop", [](DocumentSpec& d) { d.composite[0].bounds.top = 1; }, 3},
        {"boundsHuge", [](DocumentSpec& d) { d.composite[0].bounds.right = 30000; }, 3},
        {"twoAlpha", [](DocumentSpec& d) { d.alpha.push_back(d.alpha[0]); }, 2},
        {"grey", [](DocumentSpec& d) { d.composite.resize(1); }, 3},
        {"twoChannels", [](DocumentSpec& d) { d.composite.resize(2); }, 3},
        {"noList", [](DocumentSpec& d) { d.noComposite = true; }, 2},
        {"noInfo", [](DocumentSpec& d) { d.noDocumentInfo = true; }, 2},
        {"noLevels", [](DocumentSpec& d) { d.alpha[0].levels = 0; }, 2},
        {"hostError", [](DocumentSpec& d) { d.composite[1].readError = -108; }, -108},
    };
    for (const Case& c : cases) {
        // A fresh specification for each case keeps the faults from adding up. It has an alpha
        // channel because some of the faults edit alpha[0].
        DocumentSpec spec = MakeRgbDocument(p, 8, true, false);
        c.spoil(spec);
        HostDocument doc(spec);
        resetCounters();
        // Both outputs start with values a failure must not leave behind, so the checks below
        // prove that the failing call itself sets them to null and false.
        uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
        bool hasAlpha = true;
        EXPECT_EQ(c.code, t->getImageData(doc.record(), &pixels, &hasAlpha)) << c.name;
        EXPECT_EQ(nullptr, pixels) << c.name;
        EXPECT_FALSE(hasAlpha) << c.name;
        // The counts are compared with each other and not with one, so the rule holds whether a
        // refusal comes before or after the suite is acquired.
        EXPECT_EQ(counters().acquires, counters().releases) << c.name;
        EXPECT_EQ(0, counters().badReads) << c.name;
    }
    // A record without a basic suite, or whose suite refuses, fails with 2.
    HostDocument doc(MakeRgbDocument(p, 8, true, false));
    doc.record()->sSPBasic = nullptr;
    uint8_t* pixels = nullptr;
    bool hasAlpha = false;
    EXPECT_EQ(2, t->getImageData(doc.record(), &pixels, &hasAlpha));
}

// 1280 x 1024 scaled to a height of 1080 becomes 1350 wide, which leaves 570 columns, 285 on each
// side. The picture fills columns 285 to 1634, and there are no bars above or below it.
TEST(StillScaling, LetterboxKeepsTheAspectWithOpaqueOrTransparentBars)
{
    for (bool alpha : {false, true}) {
        const Picture p = MakePicture(1280, 1024, alpha);
        uint8_t* buffer = Copy(Bgra(p, alpha));
        int w = 1280, h = 1024;
        // The buffer pointer, width and height are all updated in place, so the conversion that
        // follows must use the new values.
        ASSERT_EQ(0, SwitcherTransfer::resizeTo(&buffer, &w, &h, alpha, 1920, 1080));
        ASSERT_EQ(1920, w);
        ASSERT_EQ(1080, h);
        uint32_t format = 0;
        // The argument 1 selects the Rec. 709 matrix; the comparison with ffmpeg below also uses
        // 0, for Rec. 601.
        ASSERT_EQ(0, SwitcherTransfer::convertTo(&buffer, w, h, alpha, 1, &format));
        EXPECT_EQ(kYuva, format);
        const std::vector<uint8_t> frame = Take(buffer, size_t(w) * size_t(h) * 4);
        for (int y : {0, 700})
            for (int x : {0, 1, 100, 283, 1920 - 284, 1919}) {
                // Columns 283 and 1636 are the nearest ones tested. Columns 284 and 285 share one
                // chroma pair, as do 1634 and 1635, so the bar pixel in each of these pairs can
                // carry colour from the picture.
                const uint32_t word = stillref::BE32(&frame[(size_t(y) * 1920 + size_t(x)) * 4]);
                EXPECT_EQ(64u, word & 0x3FF) << alpha << " " << x;
                EXPECT_EQ(512u, (word >> 10) & 0x3FF) << alpha << " " << x;
                // Bars in a picture with alpha are fully transparent, code 64; without alpha they
                // are opaque, code 937. Luma 64 and chroma 512 make them black in both cases.
                EXPECT_EQ(alpha ? 64u : 937u, word >> 20) << alpha << " " << x;
            }
        // The picture starts at column 285.
        const uint32_t inside = stillref::BE32(&frame[(size_t(540) * 1920 + 300) * 4]);
        EXPECT_GT(inside & 0x3FF, 64u);
    }
    // The right size is left alone.
    const Picture p = MakePicture(1920, 1080, false);
    uint8_t* buffer = Copy(Bgra(p, false));
    // Comparing addresses proves more than equal pixels would: a picture of the right size is not
    // even moved to a new buffer.
    uint8_t* before = buffer;
    int w = 1920, h = 1080;
    ASSERT_EQ(0, SwitcherTransfer::resizeTo(&buffer, &w, &h, false, 1920, 1080));
    EXPECT_EQ(before, buffer);
    std::free(buffer);
}

TEST(StillConversion, MatchesThePerPixelReference)
{
    for (bool alpha : {false, true}) {
        const Picture p = MakePicture(128, 16, alpha);
        // The source bytes are kept apart from the buffer, because convertTo works on the buffer
        // and the reference needs the same input afterwards.
        std::vector<uint8_t> bgra = Bgra(p, alpha);
        uint8_t* buffer = Copy(bgra);
        uint32_t format = 0;
        ASSERT_EQ(0, SwitcherTransfer::convertTo(&buffer, 128, 16, alpha, 1, &format));
        const std::vector<uint8_t> got = Take(buffer, 128 * 16 * 4);
        const std::vector<uint8_t> want = stillref::ToAy10(bgra, 128, 16, stillref::Rec709());
        // Whole words are compared, so luma, chroma and alpha must all agree exactly, with no
        // tolerance.
        for (size_t i = 0; i < got.size(); i += 4)
            ASSERT_EQ(stillref::BE32(&want[i]), stillref::BE32(&got[i])) << "alpha " << alpha << " pixel " << i / 4;
    }
}

TEST(StillConversion, PremultiplyRules)
{
    // Four pixels make two pairs, one with an opaque even pixel and one with a transparent even
    // pixel. Each odd pixel has the opposite alpha, which shows which of the two alphas governs
    // which field.
    std::vector<uint8_t> frame(16);
    Put(frame, 0, Word(700, 300, 940));
    Put(frame, 1, Word(500, 800, 64));
    Put(frame, 2, Word(700, 300, 64));
    Put(frame, 3, Word(600, 900, 940));
    ASSERT_EQ(0, SwitcherTransfer::premultiplyPixels(frame.data(), 4, 1, kYuva));
    // Even alpha 940: the pair's chroma and the even luma stay; the odd luma follows its own alpha.
    EXPECT_EQ(Word(700, 300, 940), stillref::BE32(&frame[0]));
    // The odd pixel's own alpha of 64 takes its luma from 500 down to black, while its chroma of
    // 800 stays because the even alpha decides for both chroma samples.
    EXPECT_EQ(Word(64, 800, 64), stillref::BE32(&frame[4]));
    // Even alpha 64: both chroma samples neutral, the even luma black.
    EXPECT_EQ(Word(64, 512, 64), stillref::BE32(&frame[8]));
    // The reverse case: the luma of 600 stays under the pixel's own alpha of 940, but the chroma
    // goes from 900 to neutral because the even alpha is 64.
    EXPECT_EQ(Word(600, 512, 940), stillref::BE32(&frame[12]));
    // A format code other than the one convertTo returned above is refused with 5.
    EXPECT_EQ(5, SwitcherTransfer::premultiplyPixels(frame.data(), 4, 1, 0x32767579));

    // Opaque is the conversion's alpha for 255: an opaque picture, converted with or without its
    // alpha, keeps every code when premultiplied.
    for (bool withAlpha : {false, true}) {
        Picture opaque = MakePicture(64, 8, true);
        // With the plane filled with 255, Bgra returns the same bytes for both flags, so the two
        // rounds differ only in the flag given to convertTo.
        std::fill(opaque.a.begin(), opaque.a.end(), uint8_t(255));
        uint8_t* converted = Copy(Bgra(opaque, withAlpha));
        uint32_t yuva = 0;
        ASSERT_EQ(0, SwitcherTransfer::convertTo(&converted, 64, 8, withAlpha, 1, &yuva));
        // Premultiplying works in place, so the codes to compare with have to be copied first.
        const std::vector<uint8_t> before(converted, converted + 64 * 8 * 4);
        EXPECT_EQ(937u, stillref::BE32(&before[0]) >> 20);
        ASSERT_EQ(0, SwitcherTransfer::premultiplyPixels(converted, 64, 8, yuva));
        const std::vector<uint8_t> after = Take(converted, 64 * 8 * 4);
        int changed = 0;
        for (size_t i = 0; i < after.size(); i += 4)
            changed += stillref::BE32(&after[i]) != stillref::BE32(&before[i]);
        EXPECT_EQ(0, changed) << (withAlpha ? "with alpha" : "without alpha");
    }

    // A whole random frame against the reference.
    const Picture p = MakePicture(64, 8, true);
    uint8_t* buffer = Copy(Bgra(p, true));
    uint32_t format = 0;
    ASSERT_EQ(0, SwitcherTransfer::convertTo(&buffer, 64, 8, true, 1, &format));
    // The reference starts from the converted words and not from the picture, so a difference can
    // only come from the premultiplying step.
    std::vector<uint8_t> want(buffer, buffer + 64 * 8 * 4);
    stillref::Premultiply(want);
    ASSERT_EQ(0, SwitcherTransfer::premultiplyPixels(buffer, 64, 8, format));
    EXPECT_TRUE(want == Take(buffer, 64 * 8 * 4));
}

// Every alpha field (all twelve bits) with every luma and every chroma code, against the
// reference's double arithmetic, at every dispatch level, in one band and in bands on every
// thread; pairs whose odd
// alpha differs from the even one, and a frame with an odd width, whose pairs straddle rows and
// whose last pixel is left alone.
TEST(StillConversion, PremultiplyMatchesTheReferenceForEveryAlphaAndCode)
{
    // The width covers the 1024 codes of a 10-bit field and the height the 4096 values of the
    // 12-bit alpha field.
    constexpr int kW = 1024, kH = 4096;
    // Kept so that the level can be restored after the loops have changed it.
    const Vyn::PixelConversion::SimdLevel best = Vyn::PixelConversion::ActiveSimdLevel();
    // hardware_concurrency may return 0 when the count is unknown. The lower bound of 2 makes sure
    // the second pass really asks for more than one thread, and 8 caps it.
    const unsigned all = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (bool scrambled : {false, true}) {
        // Row = alpha, column = luma, chroma a permutation of the codes per row: every (alpha,
        // code) pair once; scrambled, the odd pixels get other alphas.
        std::vector<uint8_t> frame(size_t(kW) * kH * 4);
        for (uint32_t i = 0; i < uint32_t(kW) * kH; ++i) {
            // The product wraps at 32 bits and the shift keeps its top 12 bits, so an odd pixel's
            // alpha is changed by a spread-out value that still fits the field. Unscrambled, both
            // pixels of a pair have the row number as alpha.
            const uint32_t odd = scrambled && (i & 1) ? (i * 2654435761u) >> 20 : 0;
            const uint32_t a = ((i / kW) ^ odd) & 0xFFF;
            // Because 7 has no common factor with 1024, each row meets every chroma code once. In
            // row 1, lumas 0, 1 and 1023 get chroma 1, 8 and 1018.
            const uint32_t y = i % kW, c = (y * 7 + i / kW) % 1024;
            Put(frame, i, Word(uint16_t(y), uint16_t(c), 0) | a << 20);
        }
        std::vector<uint8_t> want = frame;
        stillref::Premultiply(want);
        using Vyn::PixelConversion::SimdLevel;
        for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSSE4, SimdLevel::kAVX2})
        for (unsigned threads : {1u, all}) {
            // A level that SetSimdLevel turns down is skipped, so the test also passes on
            // processors without it.
            if (!Vyn::PixelConversion::SetSimdLevel(level))
                continue;
            Vyn::PixelConversion::SetConversionThreads(threads);
            const std::string at = std::string(Vyn::PixelConversion::SimdLevelName(level)) + " x" + std::to_string(threads);
            // Each run needs its own copy, since the call overwrites its input and the same frame
            // serves all levels and thread counts.
            std::vector<uint8_t> got = frame;
            ASSERT_EQ(0, SwitcherTransfer::premultiplyPixels(got.data(), kW, kH, kYuva));
            for (size_t i = 0; i < got.size(); i += 4)
                if (stillref::BE32(&got[i]) != stillref::BE32(&want[i])) {
                    ADD_FAILURE() << at << ", pixel " << i / 4 << ": " << std::hex
                                  << stillref::BE32(&frame[i]) << " became " << stillref::BE32(&got[i])
                                  << ", reference " << stillref::BE32(&want[i]);
                    // One mismatch per run is enough; a broken level could otherwise report
                    // millions of pixels.
                    break;
                }
            // Odd width: 1023 x 37 pixels, the last one unpaired and untouched.
            const int ow = 1023, oh = 37;
            // Pairs are counted through the whole frame, not per row: pixel 1022 ends row 0 and
            // pairs with pixel 1023, the first of row 1. The 37851 pixels leave the last one
            // without a partner, so the reference runs without it and it is appended unchanged.
            std::vector<uint8_t> odd(frame.begin(), frame.begin() + size_t(ow) * oh * 4);
            std::vector<uint8_t> oddWant(odd.begin(), odd.end() - 4);
            stillref::Premultiply(oddWant);
            oddWant.insert(oddWant.end(), odd.end() - 4, odd.end());
            ASSERT_EQ(0, SwitcherTransfer::premultiplyPixels(odd.data(), ow, oh, kYuva));
            EXPECT_TRUE(odd == oddWant) << at << ", odd width";
        }
    }
    // Without these two calls, later tests in the same process would run with the last thread
    // count and level set here.
    Vyn::PixelConversion::SetConversionThreads(0);
    Vyn::PixelConversion::SetSimdLevel(best);
}

TEST(StillConversion, AgreesWithFfmpegWithinOneCode)
{
    // A missing ffmpeg fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        FAIL() << "ffmpeg is not on PATH (scripts/install-deps installs it)";
    const int w = 1280, h = 720; // gentle gradients: the two chroma filters differ by a fraction of a code
    const Picture p = MakePicture(w, h, false, true);
    QTemporaryDir dir;
    QFile rgb(dir.filePath("in.rgb"));
    ASSERT_TRUE(rgb.open(QIODevice::WriteOnly));
    for (size_t i = 0; i < p.r.size(); ++i) {
        const char px[3] = {char(p.r[i]), char(p.g[i]), char(p.b[i])};
        rgb.write(px, 3);
    }
    // Closing flushes the buffered bytes, which must be on disk before ffmpeg opens the file.
    rgb.close();
    for (int colourSpace : {1, 0}) {
        const QString out = dir.filePath(QString("out%1.yuv").arg(colourSpace));
        // ffmpeg writes planar 4:2:2 in the limited range: the whole luma plane, then the Cb
        // plane, then the Cr plane, the two chroma planes at half width.
        const outsidetool::Result ff =
            outsidetool::run("ffmpeg",
                             {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                              QString("%1x%2").arg(w).arg(h), "-i", rgb.fileName(), "-vf",
                              QString("scale=out_color_matrix=%1:out_range=tv:flags=accurate_rnd+full_chroma_int")
                                  .arg(colourSpace ? "bt709" : "bt601"),
                              "-pix_fmt", "yuv422p10le", "-f", "rawvideo", out},
                             outsidetool::within(30000));
        ASSERT_TRUE(ff) << ff.why;
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray yuv = f.readAll();
        // There are w * h luma samples and as many chroma samples in both planes together, at two
        // bytes each: 3686400 bytes. The size check also keeps the indexing below inside the
        // array.
        ASSERT_EQ(qsizetype(w * h * 2 * 2), yuv.size());
        // Takes a sample index, not a byte offset, and joins the two bytes with the low one first.
        auto sample = [&](size_t index) {
            return int(uint8_t(yuv[int(2 * index)])) | int(uint8_t(yuv[int(2 * index + 1)])) << 8;
        };
        uint8_t* buffer = Copy(Bgra(p, false));
        uint32_t format = 0;
        ASSERT_EQ(0, SwitcherTransfer::convertTo(&buffer, w, h, false, uint32_t(colourSpace), &format));
        const std::vector<uint8_t> frame = Take(buffer, size_t(w) * size_t(h) * 4);
        const size_t lumaSize = size_t(w) * size_t(h), chromaSize = lumaSize / 2;
        int worst = 0;
        std::string where;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const uint32_t word = stillref::BE32(&frame[4 * i]);
                const size_t c = size_t(y) * size_t(w / 2) + size_t(x / 2);
                const int ffY = sample(i);
                // Even pixels carry Cb and odd ones Cr, so an odd x skips one more chroma plane.
                // For x = 5, y = 0 the index is 921600 + 460800 + 2 = 1382402.
                const int ffC = sample(lumaSize + ((x & 1) ? chromaSize : 0) + c);
                const int d = std::max(std::abs(int(word & 0x3FF) - ffY), std::abs(int((word >> 10) & 0x3FF) - ffC));
                // The place has to be noted before worst is raised, as the comparison needs the
                // old value. It names the first pixel with the largest difference.
                if (d > worst)
                    where = std::to_string(x) + "," + std::to_string(y);
                worst = std::max(worst, d);
            }
        EXPECT_LE(worst, 1) << "colour space " << colourSpace << " at " << where;
    }
}

// ---- Dialog helpers ---------------------------------------------------------------------------

#include "ExportWindow.h"

// The two rules differ on purpose in these cases: the formatter judges only characters and length,
// up to 15, so half-typed text such as "1.2.3" stays acceptable. The complete address is judged by
// IsValidSwitcherAddress, which also refuses 255.255.255.255.
TEST(ExportDialogRules, AddressFormatterAndAddressRule)
{
    IPAddressFormatter formatter;
    struct { const char* text; QValidator::State state; bool valid; } cases[] = {
        {"127.0.0.1", QValidator::Acceptable, true},
        {"10.1.2.3", QValidator::Acceptable, true},
        {"999.1.1.1", QValidator::Acceptable, false},
        {"255.255.255.255", QValidator::Acceptable, false},
        {"1.2.3", QValidator::Acceptable, false},
        {"1.2.3.4.", QValidator::Acceptable, false},
        {"", QValidator::Acceptable, false},
        {"1234.1.1.1", QValidator::Acceptable, false},
        {"192.168.100.100", QValidator::Acceptable, true},
        {"192.168.100.1001", QValidator::Invalid, false}, // 16 characters
        {"12a.0.0.1", QValidator::Invalid, false},
        {"1.2.3.4:9910", QValidator::Invalid, false},
        {" 1.2.3.4", QValidator::Invalid, false},
    };
    for (const auto& c : cases) {
        // validate takes its text and position by non-const reference, so it needs real variables.
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(c.state, formatter.validate(text, position)) << c.text;
        EXPECT_EQ(c.valid, IsValidSwitcherAddress(text)) << c.text;
    }
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ExportDialogRules, StillNameIsTheFileNameUpToItsLastDot)
{
    // In the last case the "a" and 31 umlauts take 1 + 62 = 63 bytes. Another umlaut needs two
    // bytes and would reach 65, so one byte stays unused. The name ".psd" has nothing before its
    // last dot and gives an empty result.
    struct { std::string pascal; std::string want; } cases[] = {
        {"logo.final.psd", "logo.final"},
        {"noext", "noext"},
        {".psd", ""},
        {"", ""},
        {"Gr\x8A" "fik.tif", "Gr\xC3\xA4" "fik"}, // MacRoman a-umlaut
        // Fitted to the 64 bytes the switcher keeps, counted in UTF-8 and cut between characters.
        {Repeat("a", 70) + ".psd", Repeat("a", 64)},
        {Repeat("\x8A", 40) + ".psd", Repeat("\xC3\xA4", 32)},
        {"a" + Repeat("\x8A", 40), "a" + Repeat("\xC3\xA4", 31)},
    };
    for (const auto& c : cases) {
        // A Pascal string: the first byte holds the length and the characters follow without a
        // terminator. One length byte limits a case to 255 characters.
        uint8_t name[256] = {uint8_t(c.pascal.size())};
        std::memcpy(name + 1, c.pascal.data(), c.pascal.size());
        EXPECT_EQ(c.want, StillNameFromFileName(name).toStdString()) << c.pascal;
    }
}

TEST(ExportDialogRules, StillNameFieldTakesWhatTheSwitcherKeeps)
{
    StillNameValidator v;
    int pos = 0;
    QString fits = QString(64, QChar('a'));
    QString over = QString(65, QChar('a'));
    QString wide = QString(32, QChar(0xE4)); // 64 bytes in UTF-8
    // Only 33 characters but 65 bytes, so a limit that counted characters would wrongly let it
    // through.
    QString wider = wide + QChar('a');
    EXPECT_EQ(QValidator::Acceptable, v.validate(fits, pos));
    EXPECT_EQ(QValidator::Invalid, v.validate(over, pos));
    EXPECT_EQ(QValidator::Acceptable, v.validate(wide, pos));
    EXPECT_EQ(QValidator::Invalid, v.validate(wider, pos));
    // A character outside the basic plane (4 bytes) is never split.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // 60 letters and one clef make exactly 64 bytes, so the second clef is dropped. After 61
    // letters even one clef would reach 65, so it goes as a whole. QString stores it as two units,
    // and a cut between them would leave half a character.
    EXPECT_EQ(QString(60, QChar('a')) + clef, FitStillName(QString(60, QChar('a')) + clef + clef));
    EXPECT_EQ(QString(61, QChar('a')), FitStillName(QString(61, QChar('a')) + clef));
}
