// The conversion table and both lookups: every row of the linked families is a row of the table
// and answers its requests, no request has two answers, the listed misses are null, and the
// still-format lookup agrees with the general one everywhere.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ConversionLookup.h"
#include "ExpectedConversionTable.h"
#include "IxorConversion.h"

using namespace Vyn::PixelConversion;
using tabletest::ExpectedRow;
using tabletest::kExpectedTable;

namespace {

// Marks a colour space left open, in a row or in a request; a request with U as destination means
// the source's own space.
constexpr Colorspace U = kColorspace_Unspecified;
const Colorspace kSpaces[] = {0, 1, 2, U};

// Flattens the table's spans into one vector of copied rows. A row registered twice stays twice,
// which the row count in EveryRowOfTheLinkedFamiliesAnswers relies on.
std::vector<ConversionEntry> Registered()
{
    std::vector<ConversionEntry> v;
    for (const ConversionEntrySpan& f : ConversionTable())
        for (const ConversionEntry& e : f) v.push_back(e);
    return v;
}

// Source formats with at least one registered row. This is coarser than LinkedFamilies, since one
// source format can have converters of several families.
std::set<PixelFormat> LinkedSources()
{
    std::set<PixelFormat> s;
    for (const ConversionEntry& e : Registered()) s.insert(e.sourceFormat);
    return s;
}

// The family of a row: its source format and the source token of its converter's name without
// the colour-space word ("Convert_8YUV422_SD_To_..." is 8YUV422).
std::pair<PixelFormat, std::string> FamilyOf(PixelFormat source, const std::string& name)
{
    std::string token = name;
    // The cut must come before the suffix stripping, which looks only at the end of the token. A
    // name with neither spelling, such as "CopyWithoutConversion", stays whole and is its own
    // family.
    const size_t to = token.find("_To_") != std::string::npos ? token.find("_To_") : token.find("_TO_");
    if (to != std::string::npos) token = token.substr(0, to);
    // "Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020" is cut to "Convert_10BGRA_LE_FULL_709"
    // and ends as "Convert_10BGRA_LE_FULL", so the rows for each colour space share a token with
    // the row that names none. The "Convert_" prefix stays, which does no harm because tokens are
    // only compared with each other and printed.
    for (const char* cs : {"_SD", "_HD", "_601", "_709", "_2020", "_PAL601", "_NTSC601"}) {
        const std::string w(cs);
        // The size test keeps the subtraction from wrapping around on a short token and keeps a
        // token from being stripped to nothing.
        if (token.size() > w.size() && token.compare(token.size() - w.size(), w.size(), w) == 0)
            token.resize(token.size() - w.size());
    }
    return {source, token};
}

// Families with at least one registered row, keyed exactly as FamilyOf keys the rows of the
// expected table, so the two can be matched.
std::set<std::pair<PixelFormat, std::string>> LinkedFamilies()
{
    std::set<std::pair<PixelFormat, std::string>> s;
    for (const ConversionEntry& e : Registered()) s.insert(FamilyOf(e.sourceFormat, e.name));
    return s;
}

// Turns a lookup result into text, so that tests compare names by content and a failure prints
// something readable. No converter gives "null", the word NamedRequests expects for a miss; a
// converter without a name gives "unnamed", which fails against a real name.
std::string Name(ConversionFunction f)
{
    if (!f) return "null";
    const char* n = ConverterName(f);
    return n ? n : "unnamed";
}

// Text of a format for failure messages: four characters, highest byte first. ARGB is handled
// apart and printed as "32".
std::string Code(PixelFormat f)
{
    if (f == kPixelFormat_ARGB) return "32";
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char(f >> (24 - 8 * i));
    return s;
}

// Each format once, in ascending order, whether the table uses it as source or destination.
// Pairing the list with itself therefore also asks for directions and pairs that have no row.
std::vector<PixelFormat> AllFormats()
{
    std::set<PixelFormat> s;
    for (const ExpectedRow& r : kExpectedTable) {
        s.insert(r.source);
        s.insert(r.destination);
    }
    // These two are added by hand so the sweeps cover them whether or not a row uses them; the set
    // absorbs duplicates.
    s.insert(FourCC("yuva"));
    s.insert(FourCC("xrgb"));
    return {s.begin(), s.end()};
}

}  // namespace

TEST(ConversionTable, ListsTheWholeTableOnce)
{
    // Pins the row count, so adding or removing an expected row means changing this number too.
    EXPECT_EQ(329u, sizeof kExpectedTable / sizeof kExpectedTable[0]);
    // The key is the whole request, without the converter name: two rows with the same formats and
    // colour spaces fail even if their names differ, because insert then reports false.
    std::set<std::tuple<PixelFormat, Colorspace, PixelFormat, Colorspace>> keys;
    for (const ExpectedRow& r : kExpectedTable)
        EXPECT_TRUE(keys.insert({r.source, r.sourceColorspace, r.destination, r.destinationColorspace}).second)
            << r.name;
}

TEST(ConversionTable, EveryRegisteredRowIsATableRow)
{
    for (const ConversionEntry& e : Registered()) {
        bool found = false;
        for (const ExpectedRow& r : kExpectedTable)
            if (r.source == e.sourceFormat && r.destination == e.destinationFormat &&
                r.sourceColorspace == e.sourceColorspace && r.destinationColorspace == e.destinationColorspace) {
                // The four key fields select the row, and the name is then compared by its
                // characters, so a converter registered under the wrong key or name shows up here.
                EXPECT_STREQ(r.name, e.name) << Code(e.sourceFormat) << " -> " << Code(e.destinationFormat);
                found = true;
            }
        EXPECT_TRUE(found) << e.name << " is not a row of the table";
        EXPECT_NE(nullptr, e.converter) << e.name;
        // Either both colour spaces are "unsp" or neither is.
        EXPECT_EQ(e.sourceColorspace == U, e.destinationColorspace == U) << e.name;
    }
}

TEST(ConversionTable, NoRequestHasTwoAnswers)
{
    const std::vector<ConversionEntry> rows = Registered();
    // Compares each unordered pair of rows once. Without a clash, the answer to a request cannot
    // depend on the order in which rows are registered.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j) {
            const ConversionEntry &a = rows[i], &b = rows[j];
            if (a.sourceFormat != b.sourceFormat || a.destinationFormat != b.destinationFormat) continue;
            const bool aFree = a.sourceColorspace == U, bFree = b.sourceColorspace == U;
            bool clash;
            // Two rows free of colour spaces both serve every request within one space. A free row
            // meets an explicit one only where the explicit row stays in one space: beside a free
            // 2vuy to YUY2 row, an explicit 1 to 0 row is fine, but 1 to 1 would clash.
            if (aFree && bFree) clash = true;
            else if (aFree) clash = b.sourceColorspace == b.destinationColorspace;
            else if (bFree) clash = a.sourceColorspace == a.destinationColorspace;
            else clash = a.sourceColorspace == b.sourceColorspace && a.destinationColorspace == b.destinationColorspace;
            EXPECT_FALSE(clash) << a.name << " and " << b.name;
        }
}

// Each row answers every request it serves: a colour-space-free row every request within one
// colour space (destination given or "unsp"), an explicit row exactly its pair.
TEST(ConversionTable, EveryRowOfTheLinkedFamiliesAnswers)
{
    const auto linked = LinkedFamilies();
    std::set<std::string> pending;
    size_t answered = 0;
    for (const ExpectedRow& r : kExpectedTable) {
        // Rows of families with nothing registered are set aside and only listed at the end. Once
        // one row of a family is registered, all its rows must answer.
        if (!linked.count(FamilyOf(r.source, r.name))) {
            pending.insert(Code(r.source) + " " + FamilyOf(r.source, r.name).second);
            continue;
        }
        if (r.sourceColorspace == U) {
            // kSpaces includes U, so a free row is also asked with both spaces unspecified.
            for (Colorspace c : kSpaces) {
                EXPECT_EQ(r.name, Name(GetConversionFunction(r.source, r.destination, c, c))) << int(c);
                EXPECT_EQ(r.name, Name(GetConversionFunction(r.source, r.destination, c, U))) << int(c);
            }
        } else {
            EXPECT_EQ(r.name, Name(GetConversionFunction(r.source, r.destination, r.sourceColorspace,
                                                         r.destinationColorspace)));
            // An explicit row within one space must also answer when the destination is left open;
            // a row such as 1 to 2 is not asked that way.
            if (r.sourceColorspace == r.destinationColorspace) {
                EXPECT_EQ(r.name, Name(GetConversionFunction(r.source, r.destination, r.sourceColorspace, U)));
            }
        }
        ++answered;
    }
    // Catches what the lookups above cannot see, such as a row registered twice, which would still
    // answer correctly.
    EXPECT_EQ(answered, Registered().size());
    if (!pending.empty()) {
        std::string list;
        for (const std::string& s : pending) list += " \"" + s + "\"";
        std::cout << "[          ] sources whose family is not linked yet:" << list << "\n";
    }
}

TEST(ConversionTable, RequestsOutsideTheTableAreNull)
{
    // Any request the table does not list, over every format and colour-space pair.
    for (PixelFormat s : AllFormats())
        for (PixelFormat d : AllFormats())
            for (Colorspace a : kSpaces)
                for (Colorspace b : kSpaces) {
                    // Resolves an open destination to the source's space: a=1, b=U becomes 1 to 1.
                    // With a=U, b=1 the two stay different, so a free row does not count as
                    // listing the request.
                    const Colorspace bb = b == U ? a : b;
                    bool listed = false;
                    for (const ExpectedRow& r : kExpectedTable) {
                        if (r.source != s || r.destination != d) continue;
                        if (a == bb && (r.sourceColorspace == U || (r.sourceColorspace == a && r.destinationColorspace == a)))
                            listed = true;
                        if (a != bb && r.sourceColorspace == a && r.destinationColorspace == bb) listed = true;
                    }
                    // Only misses are checked here; the answers of listed requests belong to the
                    // test above.
                    if (!listed) {
                        EXPECT_EQ(nullptr, GetConversionFunction(s, d, a, b))
                            << Code(s) << " " << a << " -> " << Code(d) << " " << b;
                    }
                }
}

// One lookup and the text Name must give for it, "null" for a miss.
struct Request {
    PixelFormat src, dst;
    Colorspace a, b;
    const char* expected;
};

TEST(ConversionTable, NamedRequests)
{
    const Request cases[] = {
        {FourCC("2vuy"), FourCC("YUY2"), 0, U, "Convert_8YUV422_To_8YUY422"},
        {FourCC("2vuy"), FourCC("YUY2"), 2, 2, "Convert_8YUV422_To_8YUY422"},
        {FourCC("2vuy"), FourCC("YUY2"), 1, 0, "Convert_8YUV422_HD_To_8YUY422_SD"},
        {FourCC("2vuy"), FourCC("YUY2"), 0, 1, "null"},
        {FourCC("BGRA"), FourCC("ay10"), 1, U, "Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD"},
        {FourCC("BGRA"), FourCC("ay10"), 2, U, "null"},
        {FourCC("BGRA"), FourCC("BGRA"), 0, 0, "null"},
        {FourCC("BGRA"), FourCC("BGRA"), 0, 2, "Convert_8BGRA_FULL_601_To_8BGRA_FULL_2020"},
        {FourCC("BGRA"), FourCC("2vuy"), U, 1, "null"},
        {FourCC("BGRA"), FourCC("2vuy"), U, U, "null"},
        {FourCC("yuva"), FourCC("BGRA"), 0, 0, "null"},
        {FourCC("v212"), FourCC("v216"), 0, 0, "CopyWithoutConversion"},
        {FourCC("v216"), FourCC("v212"), 1, U, "CopyWithoutConversion"},
        {FourCC("v212"), FourCC("v216"), 0, 1, "null"},
        {FourCC("R12B"), FourCC("BGRA"), 2, 1, "Convert_12RGB_BE_FULL_2020_To_8BGRA_FULL_709"},
        {FourCC("R12B"), FourCC("BGRA"), 1, 1, "Convert_12RGB_BE_FULL_To_8BGRA_FULL"},
        {FourCC("R12l"), FourCC("2vuy"), 0, 0, "null"},
        {FourCC("A04L"), FourCC("R10L"), 1, 2, "Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020"},
        {FourCC("A04L"), FourCC("R10L"), 2, U, "null"},
        {FourCC("A04l"), FourCC("v210"), 1, 2, "Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020"},
        {FourCC("b64a"), FourCC("R12L"), 2, U, "Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL"},
        {FourCC("b64a"), FourCC("L64A"), 0, 0, "null"},
    };
    const std::set<PixelFormat> linked = LinkedSources();
    for (const Request& r : cases) {
        const PixelFormat s = r.src, d = r.dst;
        // A named converter is expected only if its source format has registered rows; the
        // expected misses are checked regardless.
        if (std::string(r.expected) != "null" && !linked.count(s)) continue;
        EXPECT_EQ(r.expected, Name(GetConversionFunction(s, d, r.a, r.b))) << Code(s) << " -> " << Code(d);
    }
}

// The still-format lookup takes no destination space, so it is held against the general one with
// the destination left open. The converters themselves are compared, including null against null.
TEST(StillFormatLookup, AnswersWhatTheGeneralLookupAnswers)
{
    for (PixelFormat s : AllFormats())
        for (PixelFormat d : AllFormats())
            for (Colorspace c : kSpaces)
                EXPECT_EQ(GetConversionFunction(s, d, c, U), Ixor::GetConversionFunction(s, d, c))
                    << Code(s) << " -> " << Code(d) << " " << c;
}

TEST(StillFormatLookup, StillConversions)
{
    EXPECT_EQ("Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD",
              Name(Ixor::GetConversionFunction(kPixelFormat_BGRX, kPixelFormat_ay10, 0)));
    EXPECT_EQ("Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD",
              Name(Ixor::GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_ay10, 1)));
    EXPECT_EQ(nullptr, Ixor::GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_ay10, 2));
    EXPECT_EQ("Convert_8YUV422_SD_To_8BGRA_FULL",
              Name(Ixor::GetConversionFunction(kPixelFormat_2vuy, kPixelFormat_BGRA, 0)));
    // Expected to be null whether or not ay10 has registered rows, so it stands outside the
    // condition below.
    EXPECT_EQ(nullptr, Ixor::GetConversionFunction(kPixelFormat_ay10, kPixelFormat_BGRX, 0));
    if (LinkedSources().count(kPixelFormat_ay10)) {
        EXPECT_EQ("Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL",
                  Name(Ixor::GetConversionFunction(kPixelFormat_ay10, kPixelFormat_BGRA, 1)));
    }
}
