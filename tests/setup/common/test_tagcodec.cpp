// Tag value codecs, string utilities, help syntax and the preamble version.
#include "Help.h"
#include "Preamble.h"
#include "StringUtils.h"
#include "TagCodec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>

using namespace BlockProtocol;

TEST(BoolCodec, ReadsTheThreeSpellingsAndNothingElse)
{
    for (const char* t : {"TRUE", "True", "true", "YES", "yES", "Yes", "1", "T", "t", "y", "Y"}) {
        bool v = false;
        EXPECT_TRUE(TagDecoder::decode(std::string(t), v));
        EXPECT_TRUE(v) << t;
    }
    for (const char* f : {"tRue", "yeS", "on", " 1", "", "false", "No", "0", " true", "truly"}) {
        bool v = true;
        EXPECT_TRUE(TagDecoder::decode(std::string(f), v));
        EXPECT_FALSE(v) << f;
    }
    EXPECT_EQ(TagEncoder::encode(true, TagEncoder::Numeric), "1");
    EXPECT_EQ(TagEncoder::encode(false, TagEncoder::TrueFalse), "false");
    EXPECT_EQ(TagEncoder::encode(true, TagEncoder::YesNo), "Yes");
}

namespace {

// Decodes into T and reports the value as a long long or "refused".
template <typename T>
std::string readAs(const std::string& text)
{
    T v = static_cast<T>(42);
    if (!TagDecoder::decode(text, v))
        return v == static_cast<T>(42) ? "refused" : "refused-but-changed";
    if constexpr (std::is_same_v<T, uint64_t>)
        return std::to_string(v);
    else
        return std::to_string(static_cast<long long>(v));
}

} // namespace

TEST(IntegerCodec, RangesSignsAndLeniency)
{
    struct {
        std::string (*read)(const std::string&);
        const char* text;
        const char* expect;
    } cases[] = {
        {readAs<uint8_t>, "255", "255"},
        {readAs<uint8_t>, "256", "refused"},
        {readAs<uint8_t>, "-0", "refused"},
        {readAs<uint16_t>, "65535", "65535"},
        {readAs<uint16_t>, "65536", "refused"},
        {readAs<uint32_t>, "4294967295", "4294967295"},
        {readAs<uint32_t>, "4294967296", "refused"},
        {readAs<uint32_t>, "-1", "refused"},
        {readAs<uint64_t>, "18446744073709551615", "18446744073709551615"},
        {readAs<uint64_t>, "18446744073709551616", "refused"},
        {readAs<uint64_t>, "-1", "refused"},
        {readAs<int8_t>, "-128", "-128"},
        {readAs<int8_t>, "128", "refused"},
        {readAs<int16_t>, "-32769", "refused"},
        {readAs<int32_t>, "-1", "-1"},
        {readAs<int32_t>, "2147483648", "refused"},
        {readAs<int64_t>, "-9223372036854775808", "-9223372036854775808"},
        {readAs<int64_t>, "9223372036854775808", "refused"},
        {readAs<int32_t>, "0x10", "0"},
        {readAs<int32_t>, "+7", "7"},
        {readAs<int32_t>, "12abc", "12"},
        {readAs<int32_t>, " \t 5", "5"},
        {readAs<int32_t>, "", "refused"},
        {readAs<int32_t>, "abc", "refused"},
        {readAs<int32_t>, "-", "refused"},
        {readAs<uint16_t>, "\xa0" "5", "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.text), c.expect) << c.text;
}

TEST(RealCodec, IgnoresTheLocaleAndRefusesJunk)
{
    // Qt applications run under the user's locale; a decimal comma must not change the reading.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    double d = 0;
    EXPECT_TRUE(TagDecoder::decode(std::string(" 2.5dB"), d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    float f = 0;
    EXPECT_TRUE(TagDecoder::decode(std::string("+1e3"), f));
    EXPECT_FLOAT_EQ(f, 1000.0f);
    EXPECT_TRUE(TagDecoder::decode(std::string("-0.25"), d));
    EXPECT_DOUBLE_EQ(d, -0.25);
    d = 7;
    EXPECT_FALSE(TagDecoder::decode(std::string("abc"), d));
    EXPECT_FALSE(TagDecoder::decode(std::string("1e999"), d));
    EXPECT_FALSE(TagDecoder::decode(std::string(""), d));
    EXPECT_DOUBLE_EQ(d, 7);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

namespace {

const std::function<bool(const std::string&, std::string&)> kAnyText = [](const std::string& s, std::string& out) {
    out = s;
    return true;
};
const std::function<std::string(const std::string&)> kSame = [](const std::string& s) { return s; };

} // namespace

TEST(ListCodec, DecodesItemsAndEscapes)
{
    struct {
        std::string value;
        std::vector<std::string> items;
    } cases[] = {
        {"a, b,c", {"a", "b", "c"}},
        {"", {}},
        {"a,", {"a"}},
        {",", {""}},
        {"a,,b", {"a", "", "b"}},
        {"x, ", {"x"}},
        {"a\\, b", {"a, b"}},
        {"a\\\\, b", {"a\\", "b"}},
        {"a\\q, b\\", {"a", "b"}},
        {"  pad  ,\\ x", {"pad", "x"}},
        {"a\\,  ", {"a,"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out{"old"};
        EXPECT_TRUE(TagDecoder::decode<std::string>(c.value, out, kAnyText)) << c.value;
        EXPECT_EQ(out, c.items) << c.value;
    }
}

TEST(ListCodec, OneBadItemRefusesTheWholeList)
{
    const std::function<bool(const std::string&, int&)> number = [](const std::string& s, int& v) {
        int32_t n = 0;
        if (!TagDecoder::decode(s, n))
            return false;
        v = n;
        return true;
    };
    std::vector<int> out{9};
    EXPECT_TRUE(TagDecoder::decode<int>("1, 2, 3", out, number));
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(TagDecoder::decode<int>("4,,5", out, number));
    EXPECT_FALSE(TagDecoder::decode<int>("4, x", out, number));
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
}

TEST(ListCodec, EncodesAndRoundTrips)
{
    struct {
        std::vector<std::string> items;
        std::string value;
    } cases[] = {
        {{"a", "b, c"}, "a, b\\, c"},
        {{"x\\", "y"}, "x\\\\, y"},
        {{""}, ","},
        {{}, ""},
        {{"a", ""}, "a, ,"},
    };
    for (const auto& c : cases) {
        const std::string value = TagEncoder::encode<std::string>(c.items, kSame);
        EXPECT_EQ(value, c.value);
        std::vector<std::string> back;
        EXPECT_TRUE(TagDecoder::decode<std::string>(value, back, kAnyText));
        EXPECT_EQ(back, c.items) << value;
    }
}

TEST(ListCodec, EnumeratedValuesThroughNameMap)
{
    enum class Meter { Vu = 0, Ppm = 1, Loud = 2 };
    const std::map<std::string, Meter, case_independent_less> names{{"VU", Meter::Vu}, {"PPM", Meter::Ppm}};
    EXPECT_EQ(TagEncoder::encode(std::vector<Meter>{Meter::Ppm, Meter::Loud, Meter::Vu}, names), "PPM, Unknown, VU");
}

TEST(StringUtilities, SplitCompareAndOrder)
{
    EXPECT_EQ(StringUtils::split("a,,b", ",", false), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(StringUtils::split("a,,b", ",", true), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(StringUtils::split("", ",", false), (std::vector<std::string>{""}));
    EXPECT_EQ(StringUtils::split("a;b c", "; ", false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(StringUtils::split("a,b", "", false), (std::vector<std::string>{"a,b"}));

    EXPECT_TRUE(StringUtils::stringCompareCaseInsensitive("Identity", "IDENTITY"));
    EXPECT_FALSE(StringUtils::stringCompareCaseInsensitive("Identity", "IDENTITY "));
    // Only ASCII letters fold: 0xC9 and 0xE9 are different bytes.
    EXPECT_FALSE(StringUtils::stringCompareCaseInsensitive("\xc9", "\xe9"));

    case_independent_less less;
    EXPECT_TRUE(less("abc", "ABD"));
    EXPECT_FALSE(less("Reboot", "REBOOT"));
    EXPECT_FALSE(less("REBOOT", "Reboot"));
    EXPECT_TRUE(less("ab", "ABC"));
    std::map<std::string, int, case_independent_less> m{{"Reboot", 1}};
    EXPECT_EQ(m.count("REBOOT"), 1u);

    std::string s = " \t\r\n x y \v\f";
    StringUtils::trim(s);
    EXPECT_EQ(s, "x y");
    std::string blank = "   ";
    StringUtils::ltrim(blank);
    EXPECT_EQ(blank, "");
}

TEST(HelpSyntax, ComposesParameters)
{
    using namespace Help;
    EXPECT_EQ(ComposeHelpString({}), "");
    EXPECT_EQ(ComposeHelpString({BooleanParameter(0, TagEncoder::TrueFalse)}),
              "<boolean> -> <boolean> = <true | false>;");
    EXPECT_EQ(ComposeHelpString({Parameter("label", "", true)}), "<label> [read only]");
    EXPECT_EQ(ComposeHelpString({Parameter("label"), BooleanParameter(0, TagEncoder::TrueFalse)}),
              "<label> <boolean> -> <boolean> = <true | false>;");
    const BooleanParameter b2(2, TagEncoder::YesNo);
    EXPECT_EQ(b2.name(), "<boolean2>");
    EXPECT_EQ(b2.expansion(), "<boolean2> = <Yes | No>;");
    EXPECT_EQ(BooleanParameter(1, TagEncoder::Numeric).expansion(), "<boolean1> = <1 | 0>;");

    enum class Action { PowerOff, Reboot, FactoryReset };
    const std::map<std::string, Action, case_independent_less> names{
        {"Power Off", Action::PowerOff}, {"Reboot", Action::Reboot}, {"Factory Reset", Action::FactoryReset}};
    EXPECT_EQ(EnumParameter<Action>(names, {Action::Reboot}, 0).expansion(), "<enum> = <\"Reboot\">;");
    EXPECT_EQ(EnumParameter<Action>(names, {Action::PowerOff, Action::FactoryReset}, 3).expansion(),
              "<enum3> = <\"Power Off\" | \"Factory Reset\">;");
    EXPECT_EQ(ComposeHelpString({Parameter("label"), BooleanParameter(1, TagEncoder::TrueFalse),
                                 EnumParameter<Action>(names, {Action::Reboot}, 0)}),
              "<label> <boolean1> <enum> -> <boolean1> = <true | false>; <enum> = <\"Reboot\">;");
}

TEST(PreambleVersion, MajorMinor)
{
    struct {
        const char* text;
        bool ok;
        uint16_t major;
        uint16_t minor;
        bool message;
    } cases[] = {
        {"2.13", true, 2, 13, false},  {"1.2.3", true, 1, 2, false}, {" 3.4", true, 3, 4, false},
        {"65535.0", true, 65535, 0, false},
        {"65537.0", false, 0, 0, false}, // refused rather than truncated to 1
        {"1.70000", false, 0, 0, false}, {"-1.2", false, 0, 0, false},
        {"1.", false, 0, 0, false},      {".5", false, 0, 0, false},
        {"7", false, 0, 0, true},        {"", false, 0, 0, true},
    };
    for (const auto& c : cases) {
        uint16_t major = 0;
        uint16_t minor = 0;
        testing::internal::CaptureStdout();
        const bool ok = Preamble::decode(std::string(c.text), major, minor);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
        }
        EXPECT_EQ(out, c.message ? "Invalid version value\n" : "") << c.text;
    }
}

TEST(PreambleVersion, WholeNumberAndEncoding)
{
    uint32_t v = 9;
    EXPECT_TRUE(Preamble::decode(std::string("5"), v));
    EXPECT_EQ(v, 5u);
    EXPECT_FALSE(Preamble::decode(std::string("-5"), v));
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(Preamble::encode(5u), KeyValuePair("Version", "5"));
    EXPECT_EQ(Preamble::encode(std::string("2.1")), KeyValuePair("Version", "2.1"));
    EXPECT_EQ(Preamble::kBlockName, "PROTOCOL PREAMBLE");
    EXPECT_EQ(EndPreamble::kBlockName, "END PRELUDE");
    EXPECT_EQ(Response::kAckString, "ACK");
    EXPECT_EQ(Response::kNakString, "NAK");
}
