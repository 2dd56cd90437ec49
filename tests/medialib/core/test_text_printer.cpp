// Run-once objects, per-thread print buffers, the code printer, strict UTF-8 conversions, system
// strings and opening a file by a non-ASCII wide path.
#include "ExpectedPrinterNames.h"
#include "VynPrinter.h"
#include "VynText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Vyn::Util;

namespace {

// Packs four characters with the first in the highest byte, so ABCD gives 0x41424344. Going
// through uint8_t keeps a character above 0x7F from spreading its sign over the other bytes. The
// text must hold at least four characters, blanks included.
long code(const char* c)
{
    return long((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
                | uint32_t(uint8_t(c[3])));
}

// Atomic because a faulty Once could run the function in several threads together, and the count
// must then still be right.
std::atomic<int> g_onceRuns{0};
void countRun() { ++g_onceRuns; }

} // namespace

TEST(RunOnce, RunsOnceAcrossThreads)
{
    // The counter outlives the test, so it is reset for runs that repeat the tests in one process.
    g_onceRuns = 0;
    Vyn::Core::Once once(&countRun);
    std::vector<std::thread> threads;
    // Each caller gets 0, whether it ran the function or found it already done.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { EXPECT_EQ(once.Call(), 0); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(once.Call(), 0);
    EXPECT_EQ(g_onceRuns.load(), 1);
}

// The buffer hands out pieces one after another and starts again at the front when a request no
// longer fits. Text from an earlier call is therefore overwritten sooner or later and must be
// copied to be kept.
TEST(PrintBuffers, LimitAndWrapAround)
{
    testing::internal::CaptureStderr();
    // One byte above the limit: the answer is null with a message on stderr, not a smaller piece.
    EXPECT_EQ(GetPerThreadBuffer(2049), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Per-thread buffer of 2049 requested but limit is 2048\n");
    // A request for the full size fits only at the very beginning, so this also puts the buffer
    // into a known state whatever ran before on this thread.
    char* whole = GetPerThreadBuffer(2048);
    ASSERT_NE(whole, nullptr);
    char* next = GetPerThreadBuffer(10);
    EXPECT_EQ(next, whole); // starts again at the beginning
    char* after = GetPerThreadBuffer(10);
    EXPECT_EQ(after, whole + 10);
    // Another thread has a buffer of its own.
    char* other = nullptr;
    // The pointer is compared but not read, since the buffer belongs to a thread that has ended by
    // then.
    std::thread([&] { other = GetPerThreadBuffer(10); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, whole);
}

TEST(Printer, DisplayModesAndPixelFormats)
{
    // The codes are case-sensitive and their blanks count: Hp59 is a 1080 mode while hp60 is a 720
    // mode, and pal needs its fourth character.
    const std::pair<const char*, const char*> modes[] = {
        {"23p#", "vynMode3DHD1080p2398"}, {"2d11", "vynMode2kDCI11988"}, {"4k12", "vynMode4K2160p120"},
        {"8d60", "vynMode8kDCI60"},       {"H23d", "vynModeHD1080p2398Pulldown"}, {"Hp59", "vynModeHD1080p5994"},
        {"hp60", "vynModeHD720p60"},      {"pal ", "vynModePAL"},          {"rw24", "vynModeRAW1366p24"},
    };
    for (const auto& m : modes)
        EXPECT_STREQ(Printer::Mode(code(m.first)), m.second) << m.first;
    // An unknown code is shown as decimal, as hex and as its characters, so that a log line can be
    // searched by any of them.
    EXPECT_STREQ(Printer::Mode(0x41424344), "Unknown (1094861636, 0x41424344, 'ABCD')");
    EXPECT_STREQ(Printer::Mode(code("Hp9 ")), "Unknown (1215314208, 0x48703920, 'Hp9 ')");

    // 32 is a plain number, the other codes are four characters. 2vuy and 2Vuy differ in the case
    // of one letter and are two separate formats.
    const std::pair<long, const char*> formats[] = {
        {32, "vynFormat8BitARGB"}, {code("2vuy"), "vynFormat8BitYUV"}, {code("2Vuy"), "2Vuy"},
        {code("apc0"), "vynFormatProResProxy"}, {code("dvc "), "DV NTSC"}, {code("pvsd"), "DV PAL"},
        {code("dvh6"), "DVCPROHD 1080i59.94"}, {code("jpeg"), "JPEG"}, {code("R10L"), "vynFormat10BitRGBXLE_FULL"},
    };
    for (const auto& f : formats)
        EXPECT_STREQ(Printer::PixelFormat(f.first), f.second) << f.second;
    // Ends in the letter o, where the known code above ends in the digit 0.
    EXPECT_STREQ(Printer::PixelFormat(code("apco")), "Unknown (1634755439, 0x6170636f, 'apco')");
}

TEST(Printer, EveryDisplayModeAndPixelFormatName)
{
    // Pins the size of the expected table, so that a row lost from it cannot pass unnoticed as one
    // check fewer.
    EXPECT_EQ(sizeof kExpectedModes / sizeof kExpectedModes[0], 87u);
    for (const PrinterName& m : kExpectedModes)
        EXPECT_STREQ(Printer::Mode(code(m.code)), m.name) << m.code;
    for (const PrinterName& f : kExpectedPixelFormats)
        EXPECT_STREQ(Printer::PixelFormat(code(f.code)), f.name) << f.code;
    EXPECT_STREQ(Printer::PixelFormat(32), "vynFormat8BitARGB");
    // A mode code is not a pixel format, and the other way round.
    EXPECT_STRNE(Printer::PixelFormat(code("Hp59")), "vynModeHD1080p5994");
    // With a start of 0, rfind looks at the first position alone, which makes this a test for a
    // prefix.
    EXPECT_EQ(std::string(Printer::Mode(code("2vuy"))).rfind("Unknown", 0), 0u);
}

TEST(Printer, NumbersListsAndBundleNames)
{
    // The upper bytes of 0x1234 are zero and cannot be shown as characters, so the number is
    // printed; a code of four printable characters is quoted instead.
    EXPECT_STREQ(Printer::Fcc(0x1234), "0x1234 (4660)");
    EXPECT_STREQ(Printer::Fcc(int(code("avc1"))), "'avc1'");
    // The high and low byte are printed as two decimal numbers. The low byte is not a fraction,
    // and the high byte is unsigned, so 0xFF gives 255.
    EXPECT_STREQ(Printer::FixedShort(0x0102), "1.2");
    EXPECT_STREQ(Printer::FixedShort(0xFF00), "255.0");
    // The entries end in a zero byte each and the list in one more, which here is the literal's
    // own terminator.
    EXPECT_STREQ(Printer::StringList("a\0b\0"), "\"a\" \"b\"");
    EXPECT_STREQ(Printer::StringList(""), "\"\"");
    // A list longer than the buffer is cut, never written past it.
    std::string longList;
    // 300 quoted names with blanks between them need 2889 characters, far more than the 1023 that
    // the result may hold.
    for (int i = 0; i < 300; ++i)
        longList += std::string("name") + std::to_string(i) + '\0';
    longList += '\0';
    std::string cut = Printer::StringList(longList.c_str());
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_EQ(cut.substr(0, 15), "\"name0\" \"name1\"");
    // Takes the last part of the path and removes .bundle from its end. A .bundle further up the
    // path does not count, as the next check shows.
    EXPECT_STREQ(Printer::BundleName("/Library/Plugins/Foo.bundle"), "Foo");
    EXPECT_STREQ(Printer::BundleName("/x/Foo.bundle/Contents"), "Contents");
    EXPECT_STREQ(Printer::BundleName("plain"), "plain");
    // The name is longer than the 2048 bytes a per-thread buffer can give. It then comes back
    // whole, with its suffix still on.
    std::string huge = "/dir/" + std::string(3000, 'n') + ".bundle";
    EXPECT_EQ(std::string(Printer::BundleName(huge.c_str())), std::string(3000, 'n') + ".bundle");
}

TEST(TextConversion, StrictUtf8)
{
    // One character each of one, two, three and four bytes.
    EXPECT_EQ(Text::utf8_to_wide("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::wstring(L"a\u00E9\u4E2D\U0001F600"));
    // One bad sequence refuses the whole text: the good letters in front of it are not returned
    // either.
    const char* bad[] = {
        "\xC0\xAF",         // overlong '/'
        "\xE0\x80\xAF",     // overlong three-byte
        "\xF0\x80\x80\xAF", // overlong four-byte
        "\xED\xA0\x80",     // surrogate U+D800
        "\xF4\x90\x80\x80", // above U+10FFFF
        "ok\xC3",           // cut short
        "\xE4\xB8",         // cut short
        "\x80",             // lone continuation
        "\xFF",
        "ab\xC0",
    };
    for (const char* b : bad)
        EXPECT_TRUE(Text::utf8_to_wide(b).empty()) << b;
    // Empty input and refused input give the same result, so a caller who must tell them apart has
    // to look at the input.
    EXPECT_TRUE(Text::utf8_to_wide("").empty());

    EXPECT_EQ(Text::wide_to_utf8(L"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    std::wstring surrogate = L"ab";
    // Added by a cast because a literal may not name a surrogate.
    surrogate += wchar_t(0xD800);
    EXPECT_TRUE(Text::wide_to_utf8(surrogate).empty());
    std::wstring tooBig = L"x";
    // One past the last code point, U+10FFFF.
    tooBig += wchar_t(0x110000);
    EXPECT_TRUE(Text::wide_to_utf8(tooBig).empty());
    // The second argument is a count of characters, and 0 means none of them, not all up to the
    // terminator.
    EXPECT_TRUE(Text::wide_to_utf8(L"abc", 0).empty());
    EXPECT_EQ(Text::wide_to_utf8(L"abc", 2), "ab");
}

TEST(TextConversion, SystemStrings)
{
    // Nine bytes of UTF-8 but three characters in the system string, so a buffer sized by the
    // character count would cut the text.
    std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"; // three three-byte characters
    CFStringRef s = Text::u2cf(cjk);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text::cf2u(s), cjk);
    // The string that u2cf returns belongs to the caller, who must release it.
    CFRelease(s);
    CFStringRef empty = Text::u2cf("");
    EXPECT_EQ(Text::cf2u(empty), "");
    // Tested first because CFRelease must not be given null.
    if (empty)
        CFRelease(empty);
    EXPECT_EQ(Text::cf2u(nullptr), "");
    EXPECT_EQ(Text::u2cf("\xC0\xAF"), nullptr);
}

TEST(TextConversion, OpensAFileByAWidePath)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both lead to /tmp. mkdtemp replaces the six X in place, hence
    // the writable string.
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/ufopenXXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    // Removes the folder on each way out, including a failed ASSERT. It is set up after mkdtemp
    // has succeeded, so it does not run on the unfilled name.
    struct Remove {
        const std::string& dir;
        ~Remove() { std::filesystem::remove_all(dir); }
    } remove{dir};
    std::string name = dir + "/cl\xC3\xADp \xE4\xB8\xAD.txt";
    // Made through the plain call with the UTF-8 name, so that ufopen has to reach the very same
    // file from the wide one.
    FILE* made = std::fopen(name.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fputs("hello", made);
    std::fclose(made);
    std::wstring wide = Text::utf8_to_wide(name.c_str());
    ASSERT_FALSE(wide.empty());
    FILE* f = Text::ufopen(wide.c_str(), L"r");
    ASSERT_NE(f, nullptr);
    // Zeroed and longer than the text, so the five bytes read end in a terminator.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);
    EXPECT_STREQ(buf, "hello");
    std::fclose(f);
    EXPECT_EQ(Text::ufopen((wide + L"x").c_str(), L"r"), nullptr);
}
