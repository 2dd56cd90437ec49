// Text encodings of parameter values, through the parameter engine, under the C locale and
// under a locale whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <cmath>

#include "TavOpDef.h"
#include "TavOpEncoding.h"
#include "test_support.h"

namespace {

// Fields the operation tables do not use yet: wider signed and 64-bit integers.
constexpr TavOpParamInfo kWideParams[] = {
    TavParamInt("s16", 4, TavOpField::S16),
    TavParamInt("s32", 8, TavOpField::S32),
    TavParamInt("u64", 12, TavOpField::U64, TavOpIntParse::U64),
    TavParamInt("s64", 20, TavOpField::S64, TavOpIntParse::S64),
    TavParamInt("s8", 6, TavOpField::S8),
};
constexpr TavOpInfo kWide = {"Wide", 0, 5, kWideParams, TavSizeFixed(28)};

const TavOpInfo &Op(uint16_t id)
{
    return *TavOpGetInfo(id);
}

struct GetCase {
    const TavOpInfo *op;
    unsigned index;
    const char *record;
    bool ok;
    std::string text;
};

struct SetCase {
    const TavOpInfo *op;
    unsigned index;
    const char *before;
    std::string text;
    bool ok;
    const char *after;
};

const std::string kNul(1, '\0');

std::vector<GetCase> GetCases()
{
    const TavOpInfo *loop = &Op(kTavOpIdLoopMacro), *run = &Op(kTavOpIdRunMacro),
                    *pgm = &Op(kTavOpIdProgramInput), *sleep = &Op(kTavOpIdMacroSleep),
                    *type = &Op(kTavOpIdKeyType), *top = &Op(kTavOpIdKeyMaskTop),
                    *vm = &Op(kTavOpIdVideoMode), *tally = &Op(kTavOpIdTallyForceSelectionOnSDI),
                    *label = &Op(kTavOpIdMacroLabel), *rec = &Op(kTavOpIdStartRecordMacro);
    return {
        {loop, 0, "08000100 02000000", true, "True"},
        {loop, 0, "08000100 00FFFFFF", true, "False"},
        {run, 0, "08000800 FFFF0000", true, "65535"},
        {pgm, 0, "08000200 FF002800", true, "255"},
        {pgm, 1, "08000200 FF002800", true, "Camera40"},
        {pgm, 1, "08000200 00007217", false, ""},   // 6002: no such input
        {pgm, 1, "08000200 0000F92A", true, "Camera1Direct"},
        {sleep, 0, "08000700 FFFFFFFF", true, "4294967295"},
        {type, 2, "08002800 00000200", true, "Pattern"},
        {type, 2, "08002800 00000400", false, ""},
        {type, 2, "08002800 0000FF00", false, ""},  // -1 never matches a row
        {top, 2, "0C003000 00000000 00000100", true, "1"},
        {top, 2, "0C003000 00000000 00800000", true, "0.5"},
        {top, 2, "0C003000 00000000 0080FFFF", true, "-0.5"},
        {top, 2, "0C003000 00000000 00800100", true, "1.5"},
        {top, 2, "0C003000 00000000 00000000", true, "0"},
        {top, 2, "0C003000 00000000 33330000", true, "0.199997"},
        {top, 2, "0C003000 00000000 07000000", true, "0.000106812"},
        {top, 2, "0C003000 00000000 01000000", true, "1.52588e-05"},
        {top, 2, "0C003000 00000000 FFFFFFFF", true, "-1.52588e-05"},
        {top, 2, "0C003000 00000000 FFFFFF7F", true, "32768"},
        {top, 2, "0C003000 00000000 00000080", true, "-32768"},
        {top, 2, "0C003000 00000000 00000A00", true, "10"},
        {top, 2, "0C003000 00000000 00401F00", true, "31.25"},
        {vm, 0, "08000C00 00000000", true, "NTSC"},
        {vm, 0, "08000C00 1D000000", true, "1080i60"},
        {vm, 0, "08000C00 1E000000", false, ""},
        {tally, 1, "08002901 00000600", true, "ProgramOn, ForcePreview"},
        {tally, 1, "08002901 00000F00", true, "ForceProgram, ProgramOn, ForcePreview, PreviewOn"},
        {tally, 1, "08002901 00001000", true, ""},
        {tally, 1, "08002901 0000F400", true, "ForcePreview"},
        {label, 1, "0C002300 00000400 41420043", true, std::string("AB\0C", 4)},
        {label, 1, "08002300 00000000", true, ""},
        // A length field reaching past the record's size is refused.
        {label, 1, "0C002300 00006400 41424344", false, ""},
        {rec, 2, "14000A00 00000600 01004142 43444500 7A000000", true, "z"},
        {&kWide, 0, "1C000000 FFFF0000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", true, "-1"},
        {&kWide, 1, "1C000000 FFFF0000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", true, "-2147483648"},
        {&kWide, 2, "1C000000 FFFF0000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", true, "18446744073709551615"},
        {&kWide, 3, "1C000000 FFFF0000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", true, "-5"},
        {&kWide, 4, "1C000000 FFFF8000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", true, "-128"},
        {&kWide, 5, "1C000000 FFFF0000 00000080 FFFFFFFF FFFFFFFF FBFFFFFF FFFFFFFF", false, ""},
    };
}

std::vector<SetCase> SetCases()
{
    const TavOpInfo *loop = &Op(kTavOpIdLoopMacro), *run = &Op(kTavOpIdRunMacro),
                    *pgm = &Op(kTavOpIdProgramInput), *sleep = &Op(kTavOpIdMacroSleep),
                    *type = &Op(kTavOpIdKeyType), *top = &Op(kTavOpIdKeyMaskTop),
                    *vm = &Op(kTavOpIdVideoMode), *tally = &Op(kTavOpIdTallyForceSelectionOnSDI),
                    *label = &Op(kTavOpIdMacroLabel), *rec = &Op(kTavOpIdStartRecordMacro);
    const char *pgmRec = "08000200 07AAFFFF";
    const char *topRec = "0C003000 AAAAAAAA 78563412";
    const char *tallyRec = "08002901 3412F0AA";
    return {
        // integer, u8 field, signed 32-bit parse
        {pgm, 0, pgmRec, " 42", true, "08000200 2AAAFFFF"},
        {pgm, 0, pgmRec, "\t\n\v\f\r12", true, "08000200 0CAAFFFF"},
        {pgm, 0, pgmRec, "+5", true, "08000200 05AAFFFF"},
        {pgm, 0, pgmRec, "12abc", true, "08000200 0CAAFFFF"},
        {pgm, 0, pgmRec, "7.9", true, "08000200 07AAFFFF"},
        {pgm, 0, pgmRec, "0x10", true, "08000200 00AAFFFF"},
        {pgm, 0, pgmRec, "010", true, "08000200 0AAAFFFF"},
        {pgm, 0, pgmRec, "-1", true, "08000200 FFAAFFFF"},
        {pgm, 0, pgmRec, "300", true, "08000200 2CAAFFFF"},
        {pgm, 0, pgmRec, "2147483647", true, "08000200 FFAAFFFF"},
        {pgm, 0, pgmRec, "-2147483648", true, "08000200 00AAFFFF"},
        {pgm, 0, pgmRec, "2147483648", false, pgmRec},
        {pgm, 0, pgmRec, "-2147483649", false, pgmRec},
        {pgm, 0, pgmRec, "4294967296", false, pgmRec},
        {pgm, 0, pgmRec, "99999999999999999999999", false, pgmRec},
        {pgm, 0, pgmRec, "", false, pgmRec},
        {pgm, 0, pgmRec, "   ", false, pgmRec},
        {pgm, 0, pgmRec, "abc", false, pgmRec},
        {pgm, 0, pgmRec, "-", false, pgmRec},
        {pgm, 0, pgmRec, "+ 1", false, pgmRec},
        {pgm, 0, pgmRec, "12" + kNul + "99", true, "08000200 0CAAFFFF"},
        {pgm, 0, pgmRec, kNul + "12", false, pgmRec},
        {pgm, 2, pgmRec, "1", false, pgmRec},
        // integer, u16 field
        {run, 0, "08000800 1234AAAA", "65536", true, "08000800 0000AAAA"},
        {run, 0, "08000800 1234AAAA", "70000", true, "08000800 7011AAAA"},
        {run, 0, "08000800 1234AAAA", "-1", true, "08000800 FFFFAAAA"},
        {run, 0, "08000800 1234AAAA", "abc", false, "08000800 1234AAAA"},
        // integer, unsigned 32-bit parse; "-" negates modulo 2^32
        {sleep, 0, "08000700 01020304", "4294967295", true, "08000700 FFFFFFFF"},
        {sleep, 0, "08000700 01020304", "4294967296", false, "08000700 01020304"},
        {sleep, 0, "08000700 01020304", "-1", true, "08000700 FFFFFFFF"},
        {sleep, 0, "08000700 01020304", "-4294967295", true, "08000700 01000000"},
        {sleep, 0, "08000700 01020304", "-4294967296", false, "08000700 01020304"},
        // wider fields
        {&kWide, 0, "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA", "-2", true,
         "1C000000 FEFFAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA"},
        {&kWide, 2, "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA",
         "18446744073709551615", true,
         "1C000000 AAAAAAAA AAAAAAAA FFFFFFFF FFFFFFFF AAAAAAAA AAAAAAAA"},
        {&kWide, 2, "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA",
         "18446744073709551616", false,
         "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA"},
        {&kWide, 3, "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA",
         "-9223372036854775808", true,
         "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA 00000000 00000080"},
        {&kWide, 3, "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA",
         "9223372036854775808", false,
         "1C000000 AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA"},
        // fixed 16.16
        {top, 2, topRec, "0.2", true, "0C003000 AAAAAAAA 33330000"},
        {top, 2, topRec, "-0.2", true, "0C003000 AAAAAAAA CDCCFFFF"},
        {top, 2, topRec, "0.199997", true, "0C003000 AAAAAAAA 33330000"},
        {top, 2, topRec, "1.52588e-05", true, "0C003000 AAAAAAAA 01000000"},
        {top, 2, topRec, "-1.52588e-05", true, "0C003000 AAAAAAAA FFFFFFFF"},
        {top, 2, topRec, "0", true, "0C003000 AAAAAAAA 00000000"},
        {top, 2, topRec, "0.5", true, "0C003000 AAAAAAAA 00800000"},
        {top, 2, topRec, "-0.5", true, "0C003000 AAAAAAAA 0080FFFF"},
        {top, 2, topRec, " -2.25", true, "0C003000 AAAAAAAA 00C0FDFF"},
        {top, 2, topRec, "1.5 cm", true, "0C003000 AAAAAAAA 00800100"},
        {top, 2, topRec, "2;", true, "0C003000 AAAAAAAA 00000200"},
        {top, 2, topRec, "1,5", true, "0C003000 AAAAAAAA 00000100"},
        {top, 2, topRec, "0.00000762939453125", true, "0C003000 AAAAAAAA 01000000"},
        {top, 2, topRec, "-0.00000762939453125", true, "0C003000 AAAAAAAA FFFFFFFF"},
        {top, 2, topRec, "0.00003814697265625", true, "0C003000 AAAAAAAA 03000000"},
        {top, 2, topRec, "-0.00003814697265625", true, "0C003000 AAAAAAAA FDFFFFFF"},
        {top, 2, topRec, "0.000007", true, "0C003000 AAAAAAAA 00000000"},
        {top, 2, topRec, ".5", true, "0C003000 AAAAAAAA 00800000"},
        {top, 2, topRec, "5.", true, "0C003000 AAAAAAAA 00000500"},
        {top, 2, topRec, "+1", true, "0C003000 AAAAAAAA 00000100"},
        {top, 2, topRec, "1E1", true, "0C003000 AAAAAAAA 00000A00"},
        {top, 2, topRec, "1.5e+1", true, "0C003000 AAAAAAAA 00000F00"},
        {top, 2, topRec, "1-", true, "0C003000 AAAAAAAA 00000100"},
        {top, 2, topRec, "32767.99999", true, "0C003000 AAAAAAAA FFFFFF7F"},
        {top, 2, topRec, "-32768", true, "0C003000 AAAAAAAA 00000080"},
        {top, 2, topRec, "32768", false, topRec},
        {top, 2, topRec, "-32768.00001", false, topRec},
        {top, 2, topRec, "1e5", false, topRec},
        {top, 2, topRec, "1e400", false, topRec},
        {top, 2, topRec, "inf", false, topRec},
        {top, 2, topRec, "-nan", false, topRec},
        {top, 2, topRec, "0x10", false, topRec},
        {top, 2, topRec, "", false, topRec},
        {top, 2, topRec, "abc", false, topRec},
        {top, 2, topRec, "1.5e", false, topRec},
        {top, 2, topRec, "1e+", false, topRec},
        {top, 2, topRec, "2abc", false, topRec},
        {top, 2, topRec, "e5", false, topRec},
        {top, 2, topRec, ".", false, topRec},
        {top, 2, topRec, "--1", false, topRec},
        {top, 2, topRec, "1.2.3", false, topRec},
        // boolean
        {loop, 0, "08000100 55AAAAAA", "True", true, "08000100 01AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "True" + kNul + "x", true, "08000100 01AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "False", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "false", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "TRUE", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "yes", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "1", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "True ", true, "08000100 00AAAAAA"},
        {loop, 0, "08000100 55AAAAAA", "", true, "08000100 00AAAAAA"},
        // value name
        {vm, 0, "08000C00 AAAAAAAA", "PAL", true, "08000C00 0100AAAA"},
        {vm, 0, "08000C00 AAAAAAAA", "1080i60", true, "08000C00 1D00AAAA"},
        {vm, 0, "08000C00 AAAAAAAA", "pal", false, "08000C00 AAAAAAAA"},
        {vm, 0, "08000C00 AAAAAAAA", " PAL", false, "08000C00 AAAAAAAA"},
        {vm, 0, "08000C00 AAAAAAAA", "PAL ", false, "08000C00 AAAAAAAA"},
        {vm, 0, "08000C00 AAAAAAAA", "PAL" + kNul + "x", true, "08000C00 0100AAAA"},
        {vm, 0, "08000C00 AAAAAAAA", "", false, "08000C00 AAAAAAAA"},
        {type, 2, "08002800 AAAAAAAA", "DVE", true, "08002800 AAAA03AA"},
        {pgm, 1, pgmRec, "Camera1Direct", true, "08000200 07AAF92A"},
        {pgm, 1, pgmRec, "ColorBars", true, "08000200 07AAE803"},
        {pgm, 1, pgmRec, "camera1", false, pgmRec},
        // flag list: the field is cleared first; a bad piece keeps the bits before it
        {tally, 1, tallyRec, "ProgramOn, ForcePreview", true, "08002901 341206AA"},
        {tally, 1, tallyRec, "ForcePreview,ProgramOn", true, "08002901 341206AA"},
        {tally, 1, tallyRec, "Program On", true, "08002901 341202AA"},
        {tally, 1, tallyRec, "PreviewOn ,ForceProgram", true, "08002901 341209AA"},
        {tally, 1, tallyRec, "ProgramOn,ProgramOn", true, "08002901 341202AA"},
        {tally, 1, tallyRec, "", true, "08002901 341200AA"},
        {tally, 1, tallyRec, "ProgramOn,", true, "08002901 341202AA"},
        {tally, 1, tallyRec, "ProgramOn,,ForcePreview", false, "08002901 341202AA"},
        {tally, 1, tallyRec, ",ProgramOn", false, "08002901 341200AA"},
        {tally, 1, tallyRec, "programon", false, "08002901 341200AA"},
        {tally, 1, tallyRec, "ProgramOn" + kNul, false, "08002901 341200AA"},
        // text: must be shorter than its area; copied up to its first NUL, then one NUL
        {label, 1, "0C002300 00000400 AAAAAAAA", "ABC", true, "0C002300 00000400 41424300"},
        {label, 1, "0C002300 00000400 AAAAAAAA", "", true, "0C002300 00000400 00AAAAAA"},
        {label, 1, "0C002300 00000400 AAAAAAAA", "ABCD", false, "0C002300 00000400 AAAAAAAA"},
        {label, 1, "0C002300 00000400 AAAAAAAA", std::string("A\0BC", 4), false,
         "0C002300 00000400 AAAAAAAA"},
        {label, 1, "0C002300 00000400 AAAAAAAA", std::string("A\0B", 3), true,
         "0C002300 00000400 4100AAAA"},
        {label, 1, "08002300 00000000", "", false, "08002300 00000000"},
        {label, 1, "0C002300 00006400 AAAAAAAA", "A", false, "0C002300 00006400 AAAAAAAA"},
        {rec, 1, "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA", "HELLO", true,
         "14000A00 AAAA0600 01004845 4C4C4F00 AAAAAAAA"},
        {rec, 1, "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA", "HELLO!", false,
         "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA"},
        {rec, 2, "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA", "", true,
         "14000A00 AAAA0600 0100AAAA AAAAAAAA 00AAAAAA"},
        {rec, 2, "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA", "x", false,
         "14000A00 AAAA0600 0100AAAA AAAAAAAA AAAAAAAA"},
    };
}

class Encodings : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !UseCommaLocale())
            FAIL() << "no locale with a comma decimal separator available (the build makes one with localedef from the "
                     "locales package, which scripts/install-deps installs): its check could not run";
    }
    void TearDown() override { UseCLocale(); }
};

TEST_P(Encodings, GettersWriteTheSpecifiedText)
{
    for (const GetCase &c : GetCases()) {
        Bytes rec = Hex(c.record);
        std::string out = "stale";
        const bool ok = TavOpGetParameter(*c.op, rec.data(), c.index, out);
        EXPECT_EQ(ok, c.ok) << c.op->name << " #" << c.index << " " << c.record;
        EXPECT_EQ(out, c.ok ? c.text : std::string()) << c.op->name << " " << c.record;
        EXPECT_EQ(ToHex(rec), ToHex(Hex(c.record))) << "a getter changed the record";
    }
}

TEST_P(Encodings, SettersStoreOrLeaveTheRecord)
{
    for (const SetCase &c : SetCases()) {
        Bytes rec = Hex(c.before);
        const bool ok = TavOpSetParameter(*c.op, rec.data(), c.index, c.text);
        EXPECT_EQ(ok, c.ok) << c.op->name << " #" << c.index << " \"" << c.text << "\"";
        EXPECT_EQ(ToHex(rec), ToHex(Hex(c.after))) << c.op->name << " \"" << c.text << "\"";
    }
}

// Every stored fixed value below 10 in magnitude reads back to itself; beyond that the text
// carries six significant digits.
TEST_P(Encodings, FixedTextsReadBackExactlyBelowTen)
{
    for (int32_t v = -655360; v <= 655360; ++v) {
        const std::string text = TavFormatFixed16(v);
        int32_t back = 0;
        ASSERT_TRUE(TavParseFixed16(text, &back)) << v << " " << text;
        ASSERT_EQ(back, v) << text;
    }
    EXPECT_EQ(TavFormatFixed16(655361), "10");
    int32_t back = 0;
    ASSERT_TRUE(TavParseFixed16("10", &back));
    EXPECT_EQ(back, 655360);
}

TEST_P(Encodings, IntegerTextsReadBackForEveryWidth)
{
    const TavOpInfo &pgm = *TavOpGetInfo(kTavOpIdProgramInput);
    const TavOpInfo &run = *TavOpGetInfo(kTavOpIdRunMacro);
    for (unsigned v = 0; v <= 0xFFFF; v += (v < 300 ? 1 : 97)) {
        Bytes rec = Hex("08000800 00000000");
        const TavOpInfo &op = v <= 0xFF ? pgm : run;
        rec[4] = static_cast<unsigned char>(v);
        rec[5] = static_cast<unsigned char>(v >> 8);
        std::string text;
        ASSERT_TRUE(TavOpGetParameter(op, rec.data(), 0, text));
        Bytes copy = Hex("08000800 AAAAAAAA");
        ASSERT_TRUE(TavOpSetParameter(op, copy.data(), 0, text));
        EXPECT_EQ(TavOpGetParameter(op, copy.data(), 0, text), true);
        EXPECT_EQ(text, std::to_string(v));
    }
}

INSTANTIATE_TEST_SUITE_P(Locale, Encodings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? std::string("CommaDecimal") : std::string("C");
                         });

} // namespace
