// Timecode formats and the plain timecode record: the format table, rate matching, drop-frame
// arithmetic (checked label for label against FFmpeg's libavutil), text, BCD, comparison and
// relative text, and the refusal of malformed text and BCD.
#include "VynTimeCodeFormat.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/timecode.h>
}

#include <string>

using namespace Vyn::Util;

namespace {

// Without a scale and duration the record gets the whole rate, so 30 becomes 30000 over 1000. The
// true 29.97 needs 30000 and 1001 passed in. The rate is stored in 8 bits, so it must stay below
// 256.
TimeCode recordAt(unsigned fps, bool drop, unsigned scale = 0, unsigned duration = 0)
{
    TimeCode tc;
    tc.fps = uint8_t(fps);
    tc.dropFrame = drop;
    tc.timeScale = scale ? scale : fps * 1000;
    tc.frameDuration = duration ? duration : 1000;
    return tc;
}

// The longest label used here, with three frame digits, has 12 characters and fits the buffer.
// EXPECT stands here because ASSERT cannot be used in a function that returns a value.
std::string text(const TimeCode& tc)
{
    char out[16];
    EXPECT_TRUE(ConvertTimeCodeToString(&tc, out, sizeof out));
    return out;
}

} // namespace

TEST(TimeCodeFormat, TableFunctions)
{
    struct Row {
        uint32_t format;
        unsigned tps, numerator, scale;
        bool drop, serial;
        uint32_t serialFormat;
    };
    // Numerator over scale is the length of a frame in seconds. The last column is the format with
    // the base rate that a fast format counts in: 48 and 96 go to 24, 50 and 100 to 25, 60 and 120
    // to 30, and the fast drop formats to 50. The values 16 and 49 lie in the gap between the two
    // ranges and give zeros.
    const Row rows[] = {
        {0, 0, 0, 0, false, false, 0},        {1, 24, 1001, 24000, false, true, 1},
        {2, 24, 1000, 24000, false, true, 2},  {3, 25, 1000, 25000, false, true, 3},
        {4, 30, 1001, 30000, false, true, 4},  {5, 30, 1000, 30000, false, true, 5},
        {6, 48, 1001, 48000, false, false, 1}, {7, 48, 1000, 48000, false, false, 2},
        {8, 50, 1000, 50000, false, false, 3}, {9, 60, 1001, 60000, false, false, 4},
        {10, 60, 1000, 60000, false, false, 5}, {11, 96, 1001, 96000, false, false, 1},
        {12, 96, 1000, 96000, false, false, 2}, {13, 100, 1000, 100000, false, false, 3},
        {14, 120, 1001, 120000, false, false, 4}, {15, 120, 1000, 120000, false, false, 5},
        {50, 30, 1001, 30000, true, true, 50}, {51, 60, 1001, 60000, true, false, 50},
        {52, 120, 1001, 120000, true, false, 50}, {16, 0, 0, 0, false, false, 0},
        {49, 0, 0, 0, false, false, 0},
    };
    for (const Row& r : rows) {
        auto f = TimeCodeFormat(r.format);
        // Start at a value no row expects, so that an unknown format must really write its zeros.
        unsigned n = 99, s = 99;
        tcfToDuration(f, n, s);
        EXPECT_EQ(tcfToTps(f), r.tps) << r.format;
        EXPECT_EQ(n, r.numerator) << r.format;
        EXPECT_EQ(s, r.scale) << r.format;
        EXPECT_EQ(tcfIsDrop(f), r.drop) << r.format;
        EXPECT_EQ(tcfIsSerialTcf(f), r.serial) << r.format;
        EXPECT_EQ(uint32_t(tcfToSerialTcf(f)), r.serialFormat) << r.format;
    }
    EXPECT_TRUE(tcfIsDrop(TimeCodeFormat(60))); // by value alone
}

TEST(TimeCodeFormat, RatesToFormats)
{
    struct Row {
        double rate;
        bool drop;
        uint32_t format;
    };
    // The match leans to one side: 29.96 still counts as 29.97, but 29.98 and 24.01 match nothing.
    // A wish for drop-frame is ignored at rates that have no such format, as with 23.976 and 100.
    // Zero and negative rates give 0.
    const Row rows[] = {
        {29.97, false, 4},  {29.97, true, 50}, {23.976, true, 1},  {29.96, false, 4},
        {29.98, false, 0},  {24.01, false, 0}, {24.0, false, 2},   {59.94, true, 51},
        {119.88, true, 52}, {119.88, false, 14}, {95.9, false, 11}, {100.0, true, 13},
        {30000.0 / 1001, true, 50}, {0.0, false, 0}, {-25.0, false, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(uint32_t(tcfFromFps(r.rate, r.drop)), r.format) << r.rate << " " << r.drop;

    // 59.94 and its drop form, 9 and 51, turn into each other. A rate without a drop form stays as
    // it is, and an unknown value becomes 0.
    const std::pair<std::pair<uint32_t, bool>, uint32_t> changes[] = {
        {{9, true}, 51}, {{51, false}, 9}, {{3, true}, 3}, {{4, true}, 50}, {{52, false}, 14},
        {{0, true}, 0},  {{77, true}, 0},
    };
    for (const auto& c : changes)
        EXPECT_EQ(uint32_t(tcfChangeDrop(TimeCodeFormat(c.first.first), c.first.second)), c.second);
}

TEST(TimeCodeFormat, FrameCountRateConversion)
{
    struct Row {
        int count;
        uint32_t from, to;
        bool roundUp;
        int result;
    };
    // The count is scaled by the ratio of the rates: 5 frames at 60 are 2.5 at 30, which gives 3
    // or 2. Despite its name the flag rounds to the nearest frame and not always up: 5 frames at
    // 120 are 1.25 at 30 and give 1. An unknown format gives 0.
    const Row rows[] = {
        {5, 10, 5, true, 3}, {5, 10, 5, false, 2}, {5, 15, 5, true, 1}, {10, 3, 5, true, 12},
        {7, 5, 10, true, 14}, {7, 7, 7, false, 7}, {1, 3, 2, true, 1},  {1, 3, 2, false, 0},
        {13, 0, 5, true, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(tcfConvertFrameCount(r.count, TimeCodeFormat(r.from), TimeCodeFormat(r.to), r.roundUp), r.result)
            << r.count << " " << r.from << "->" << r.to;
}

TEST(TimeCodeFormat, DropFrameWorkedExamplesAndDayLengths)
{
    // Drop-frame skips the labels 00 and 01 at the start of each minute except every tenth. One
    // minute is 1800 frames, so frame 1800 is labelled 02. Ten minutes skip nine times two labels:
    // 18000 - 18 = 17982.
    TimeCode df30 = recordAt(30, true, 30000, 1001);
    ASSERT_TRUE(ConvertStringToTimeCode("00:01:00;02", &df30));
    EXPECT_EQ(ConvertTimeCodeToFrameCount(&df30), 1800);
    ConvertFrameCountToTimeCode(1800, &df30);
    EXPECT_EQ(text(df30), "00:01:00;02");
    ASSERT_TRUE(ConvertStringToTimeCode("00:10:00;00", &df30));
    EXPECT_EQ(ConvertTimeCodeToFrameCount(&df30), 17982);

    // At 60 four labels are skipped, so frame 3600 is labelled 04. Frame 3596 lies before the
    // minute and is plain: 59 * 60 + 56.
    TimeCode df60 = recordAt(60, true, 60000, 1001);
    ConvertFrameCountToTimeCode(3600, &df60);
    EXPECT_EQ(text(df60), "00:01:00;04");
    ConvertFrameCountToTimeCode(3596, &df60);
    EXPECT_EQ(text(df60), "00:00:59;56");

    // A day has 1440 minutes, of which 144 skip nothing, leaving 1296. At 30 that is 2592000 - 2 *
    // 1296 = 2589408; at 60 and 120 four and eight labels go each time. A rate of 0 gives 0
    // instead of a division by zero.
    const std::pair<TimeCode, int> days[] = {
        {recordAt(30, true), 2589408}, {recordAt(25, false), 2160000},
        {recordAt(60, true), 5184000 - 5184}, {recordAt(120, true), 10368000 - 10368},
        {recordAt(0, false), 0},
    };
    for (const auto& d : days)
        EXPECT_EQ(LargestFrameCountBeforeTimeCodeWraps(&d.first), d.second) << int(d.first.fps);
}

// FFmpeg counts drop-frame labels independently; every label of an hour and a bit must agree.
TEST(TimeCodeFormat, DropFrameLabelsAgreeWithLibavutil)
{
    for (unsigned fps : {30u, 60u, 120u}) {
        AVTimecode av;
        ASSERT_EQ(av_timecode_init(&av, av_make_q(int(fps) * 1000, 1001), AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
        TimeCode tc = recordAt(fps, true, fps * 1000, 1001);
        // 4300 seconds are 1:11:40, which takes in the skipped labels, the tenth minutes that skip
        // none, and the change of the hour.
        int frames = int(fps) * 3600 + int(fps) * 700; // over an hour, into its twelfth minute
        for (int n = 0; n < frames; ++n) {
            char expected[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&av, expected, n);
            ConvertFrameCountToTimeCode(unsigned(n), &tc);
            std::string got = text(tc);
            // ASSERT ends the run at the first difference. At 120 there are 516000 labels, and one
            // wrong step would otherwise report nearly all of them.
            ASSERT_EQ(got, expected) << "count " << n << " at " << fps;
            // The way back is checked on the same record, so each label must lead to the count it
            // came from.
            ASSERT_EQ(ConvertTimeCodeToFrameCount(&tc), n) << got;
        }
    }
}

TEST(TimeCodeRecord, TextBcdAndNormalising)
{
    TimeCode tc = recordAt(25, false);
    ASSERT_TRUE(ConvertStringToTimeCode("10:20:30:12", &tc));
    EXPECT_EQ(text(tc), "10:20:30:12");
    // Each field takes one byte and each decimal digit four bits, with the hours highest, so the
    // hex digits read like the label.
    EXPECT_EQ(ConvertTimeCodeToFrameCountBCD(&tc), 0x10203012u);
    TimeCode back = recordAt(25, false);
    ASSERT_TRUE(ConvertFrameCountBCDToTimeCode(0x23595924u, &back));
    EXPECT_EQ(text(back), "23:59:59:24");
    EXPECT_EQ(GetBCD(99), 0x99);
    // Two decimal digits are all that fit in a byte, so 100 gives 0.
    EXPECT_EQ(GetBCD(100), 0);
    EXPECT_EQ(GetDecimal(0x47), 47);

    // At 120 the frame field grows to three digits, both when read and when printed.
    TimeCode hi = recordAt(120, false);
    ASSERT_TRUE(ConvertStringToTimeCode("01:00:00:119", &hi));
    EXPECT_EQ(hi.frames, 119);
    EXPECT_EQ(text(hi), "01:00:00:119");
    // Short texts read only the fields they hold.
    TimeCode part = recordAt(25, false);
    // Fields are read from the left, so two of them are hours and minutes. The relative text
    // further down reads from the right instead.
    ASSERT_TRUE(ConvertStringToTimeCode("07:08", &part));
    EXPECT_EQ(text(part), "07:08:00:00");

    struct Ints {
        int h, m, s, f;
        const char* label;
    };
    // Values outside their field carry into the next one and wrap at midnight: 61 minutes are
    // 1:01, 1500 frames at 25 are one minute, and frame -1 is the last label of the day.
    const Ints ints[] = {
        {25, 0, 0, 0, "01:00:00:00"}, {0, 61, 0, 0, "01:01:00:00"}, {0, 0, 0, -1, "23:59:59:24"},
        {0, 0, 0, 25 * 60, "00:01:00:00"}, {-1, 0, 0, 0, "23:00:00:00"},
    };
    for (const Ints& i : ints) {
        TimeCode n = recordAt(25, false);
        SetTimeCodeTimeWithInts(&n, i.h, i.m, i.s, i.f);
        EXPECT_EQ(text(n), i.label);
    }
    // One frame before midnight: a day at 25 has 2160000 frames.
    EXPECT_EQ(NormaliseFrameCount(-1, &tc), 2159999);
    EXPECT_EQ(ConvertMovieDurationToFrameCount(1500, 1000, &tc), 38); // 1.5 s at 25, rounded up
    TimeCode ntsc = recordAt(30, false, 30000, 1001);
    EXPECT_EQ(ConvertMovieDurationToFrameCount(30030, 30000, &ntsc), 30 + 1);
}

TEST(TimeCodeRecord, FramesBetweenAndComparison)
{
    TimeCode a = recordAt(30, false), b = recordAt(30, false);
    // The last label of a day at 30, frame 2591999, against the first. The third argument decides
    // the sign for this pair: negative with true, positive with false.
    ConvertStringToTimeCode("23:59:59:29", &a);
    ConvertStringToTimeCode("00:00:00:00", &b);
    EXPECT_EQ(CompareTimeCodes(&a, &b, true), -2591999);
    EXPECT_GT(CompareTimeCodes(&a, &b, false), 0);
    EXPECT_EQ(CalculateFramesBetweenTimecodes(&a, &b), 2591999);
    // Across rates: 00:00:01:12 at 25 is 00:00:01:15 at 30 (frames scaled).
    TimeCode p25 = recordAt(25, false), p30 = recordAt(30, false);
    ConvertStringToTimeCode("00:00:01:12", &p25);
    // 12 frames at 25 scale to 12 * 30 / 25 = 14.4 at 30, and the fraction is dropped. That is why
    // 14 compares as equal here and 20 as later.
    ConvertStringToTimeCode("00:00:01:14", &p30);
    EXPECT_EQ(CompareTimeCodes(&p25, &p30, false), 0);
    EXPECT_EQ(CalculateFramesBetweenTimecodes(&p30, &p25), 0);
    ConvertStringToTimeCode("00:00:01:20", &p30);
    EXPECT_LT(CompareTimeCodes(&p25, &p30, false), 0);
}

TEST(TimeCodeRecord, CleanAndRelativeText)
{
    // Blanks go, then colons are set between pairs counted from the right, so 12345 becomes
    // 1:23:45. Text that already has a colon, holds another character or has more than eight
    // digits gets no colons, and neither do two digits alone.
    const std::pair<const char*, const char*> cleaned[] = {
        {" 1 2 3 ", "1:23"}, {"12:34", "12:34"}, {"123456789", "123456789"}, {"12a4", "12a4"},
        {"1234", "12:34"},   {"12345", "1:23:45"}, {"12345678", "12:34:56:78"}, {"12", "12"},
    };
    for (const auto& c : cleaned) {
        // A copy, since the function changes the text in place.
        std::string t = c.first;
        cleanTimeCode(t);
        EXPECT_EQ(t, c.second) << c.first;
    }
    TimeCode base = recordAt(25, false);
    ConvertStringToTimeCode("00:00:01:00", &base);
    TimeCode zero = recordAt(25, false);
    struct Rel {
        const TimeCode* base;
        const char* text;
        bool ok;
        int frames;
    };
    // A sign makes the text relative to the base: 25 + 10 = 35, and one second before midnight is
    // 2160000 - 25 = 2159975. Fields count from the right, so 5.10 is 5 * 25 + 10 = 135, and a dot
    // works like a colon. More than four fields, stray characters or a second sign are refused.
    const Rel rels[] = {
        {&base, "+10", true, 35},          {&zero, "-1:00", true, 2159975}, {&zero, "10", true, 10},
        {&zero, "5.10", true, 135},        {&zero, "1.2.3.4", true, 93079}, {&zero, "01:00:00:00", true, 90000},
        {&zero, "1:2:3:4:5", false, 0},    {&zero, "1:x2", false, 0},       {&zero, "1:200", false, 0},
        {&zero, "1:2:3:4xyz", false, 0},   {&zero, "+-5", false, 0},
    };
    for (const Rel& r : rels) {
        // A value no row expects, so that a refused text must be seen to set the count to 0.
        int frames = -7;
        EXPECT_EQ(relativeTCToAbsoluteTC(*r.base, r.text, frames), r.ok) << r.text;
        EXPECT_EQ(frames, r.frames) << r.text;
    }
}

// The record holds a valid label from the start. Each refusal must leave it as it was, so nothing
// may be stored before the whole input has been checked.
TEST(TimeCodeRecord, MalformedTextAndBcdAreRefused)
{
    TimeCode tc = recordAt(25, false);
    ConvertStringToTimeCode("01:02:03:04", &tc);
    for (const char* bad : {"0x:02:03:04", "01:02:03:0-", "ab", "01:02:03:999", "  :  :  :  "}) {
        EXPECT_FALSE(ConvertStringToTimeCode(bad, &tc)) << bad;
        EXPECT_EQ(text(tc), "01:02:03:04") << bad;
    }
    // Each value has one hex digit above 9, in turn in the frames, minutes, hours and seconds.
    for (unsigned bcd : {0x0000000Au, 0x00A00000u, 0xF0000000u, 0x12345F78u}) {
        EXPECT_FALSE(ConvertFrameCountBCDToTimeCode(bcd, &tc)) << std::hex << bcd;
        EXPECT_EQ(text(tc), "01:02:03:04");
    }
    // Printing stays inside the buffer.
    char small[6];
    EXPECT_FALSE(ConvertTimeCodeToString(&tc, small, sizeof small));
    EXPECT_EQ(std::string(small), "01:02");
    // Set directly, past the checks of the text reader. The buffer would have room for the three
    // digits, so it is the hour itself that is refused.
    tc.hours = 200;
    char out[16];
    EXPECT_FALSE(ConvertTimeCodeToString(&tc, out, sizeof out));
}
