// The CTimeCode value: text, numbers, frame counts, BCD and serial BCD at every format, format
// conversion, arithmetic, relative text and comparison across formats.
#include "VynCTimeCode.h"

#include <gtest/gtest.h>

using namespace Vyn::Util;

namespace {

// Every format here has a frame rate; tcfNone has none and so stays out of the round trips.
const TimeCodeFormat kAllFormats[] = {tcf23_976, tcf24, tcf25, tcf29_97, tcf30, tcf47_95, tcf48,
                                      tcf50, tcf59_94, tcf60, tcf95_9, tcf96, tcf100, tcf119_88,
                                      tcf120, tcf29_97DF, tcf59_94DF, tcf119_88DF};

} // namespace

TEST(CTimeCode, RoundTripsAtEveryFormat)
{
    for (TimeCodeFormat f : kAllFormats) {
        // The number of labels in 24 hours, for example 24 * 3600 * 30 = 2592000 at 30 frames per
        // second.
        long long day = CTimeCode::LargestFrameCountBeforeTimeCodeWraps(f);
        // 7919 is prime, so the samples do not keep landing on the same frame number within a
        // second. At 30 frames per second this makes 328 samples.
        for (long long n = 0; n < day; n += 7919) { // sampled labels across the day
            CTimeCode t = CTimeCode::FromFrame(f, n);
            ASSERT_EQ(t.ToFrame(f, false), uint32_t(n)) << f;
            // The form with true separates by colons only, the one with false marks drop-frame
            // with a semicolon. Both must read back to the same frame.
            CTimeCode text = CTimeCode::FromStr(f, t.ToString(true));
            ASSERT_EQ(text.CompareTimeCodes(t, false), 0) << f << " " << t.ToString();
            CTimeCode drop = CTimeCode::FromStr(f, t.ToString(false));
            ASSERT_EQ(drop.ToFrame(f, false), uint32_t(n)) << f << " " << t.ToString();
            if (t.frames < 100) { // BCD holds two digits a field
                ASSERT_EQ(CTimeCode::FromBCD(f, t.ToBCD()).ToFrame(f, false), uint32_t(n));
            }
            CTimeCode num = CTimeCode::FromNumbers(f, t.hours, t.minutes, t.seconds, t.frames);
            ASSERT_EQ(num.ToFrame(f, false), uint32_t(n));
            // Serial BCD: at serial rates exactly; at double rates the even frame below.
            CTimeCode serial = CTimeCode::FromSerialBCD(f, t.ToSerialBCD(false));
            // Formats that are neither serial nor exactly double their serial rate get no check of
            // the label at this point.
            if (tcfIsSerialTcf(f)) {
                ASSERT_EQ(serial.ToFrame(f, false), uint32_t(n)) << f;
            } else if (tcfToTps(f) == 2 * tcfToTps(tcfToSerialTcf(f))) {
                ASSERT_EQ(serial.frames, t.frames & ~1u) << f << " " << t.ToString();
            }
            TimeCode record = t.ToSerialTc(false);
            // The record carries the whole frame rate of the serial format, not that of the format
            // it was made from.
            EXPECT_EQ(record.fps, tcfToTps(tcfToSerialTcf(f)));
            CTimeCode back = CTimeCode::FromSerialTc(tcfToSerialTcf(f), record);
            // Both sides are reduced to the serial format first, because the record cannot hold
            // the finer position of a higher rate.
            ASSERT_EQ(back.ToFrame(tcfToSerialTcf(f), false), CTimeCode(t).ToFrame(tcfToSerialTcf(f), false));
        }
    }
}

TEST(CTimeCode, WorkedExamples)
{
    // Drop-frame skips labels 00 and 01 at the start of a minute, so the text moves to 02. Every
    // tenth minute skips nothing, as the next line shows. At 59.94 four labels are skipped.
    EXPECT_EQ(CTimeCode::FromStr(tcf29_97DF, "00:01:00:00").ToString(), "00:01:00;02");
    EXPECT_EQ(CTimeCode::FromStr(tcf29_97DF, "00:10:00:00").ToString(), "00:10:00;00");
    EXPECT_EQ(CTimeCode::FromBCD(tcf59_94DF, 0x00010000).ToString(), "00:01:00;04");
    // The BCD byte 0x12 means frame 12. Serial timecode runs at 30 here, so at 60 it is frame 24.
    EXPECT_EQ(CTimeCode::FromSerialBCD(tcf60, 0x00000012).frames, 24);
    EXPECT_EQ(CTimeCode::FromSerialBCD(tcf30, 0x00000012).frames, 12);
    // The serial label of a dropping minute's first frame maps to the first label at 59.94.
    EXPECT_EQ(CTimeCode::FromSerialBCD(tcf59_94DF, 0x03490002).ToString(), "03:49:00;04");
    CTimeCode t = CTimeCode::FromNumbers(tcf29_97DF, 1, 2, 3, 4);
    EXPECT_EQ(t.ToString(false), "01:02:03;04");
    EXPECT_EQ(t.ToString(true), "01:02:03:04");
    EXPECT_EQ(CTimeCode::FromNumbers(tcf100, 0, 0, 0, 7).ToString(), "00:00:00:007");
    // Too many frames carry over: 100 at 25 per second are four seconds. Hours wrap at 24, so 25
    // becomes 1.
    EXPECT_EQ(CTimeCode::FromNumbers(tcf25, 0, 0, 0, 100).ToString(), "00:00:04:00");
    EXPECT_EQ(CTimeCode::FromNumbers(tcf25, 25, 0, 0, 0).ToString(), "01:00:00:00");

    CTimeCode late = CTimeCode::FromStr(tcf30, "23:59:59:29");
    // One second past 23:59:59:29 wraps around midnight. Subtract behaves differently: a result
    // below zero stops at zero.
    late.Add(CTimeCode::FromStr(tcf30, "00:00:01:00"), false);
    EXPECT_EQ(late.ToString(), "00:00:00:29");
    CTimeCode one = CTimeCode::FromStr(tcf30, "00:00:01:00");
    one.Subtract(CTimeCode::FromStr(tcf30, "00:00:02:00"), false);
    EXPECT_EQ(one.ToString(), "00:00:00:00");

    CTimeCode in = CTimeCode::FromStr(tcf25, "01:00:00:00");
    CTimeCode out = CTimeCode::FromStr(tcf25, "01:00:10:00");
    EXPECT_EQ(in.CalculateDuration(out, false).ToString(), "00:00:10:00");
    // The inclusive duration counts the out frame as well, 251 frames instead of 250.
    // CalculateOutTimeCode has to be told so to arrive at the same out point again.
    CTimeCode inclusive = in.CalculateDuration(out, true);
    EXPECT_EQ(inclusive.ToString(), "00:00:10:01");
    EXPECT_EQ(in.CalculateOutTimeCode(inclusive, false, true).ToString(), "01:00:10:00");

    // Frame 5 at 60 is 2.5 at 30; true rounds up to 3, false down to 2.
    EXPECT_EQ(CTimeCode::FromNumbers(tcf60, 0, 0, 0, 5).ToFrame(tcf30, true), 3u);
    EXPECT_EQ(CTimeCode::FromNumbers(tcf60, 0, 0, 0, 5).ToFrame(tcf30, false), 2u);
    // One second apart, counted at the 30 of the first argument and not at 60. The later timecode
    // comes first and the result is still positive.
    EXPECT_EQ(CTimeCode::CalculateFramesBetweenTimecodes(CTimeCode::FromStr(tcf30, "00:00:02:00"),
                                                          CTimeCode::FromStr(tcf60, "00:00:01:00")),
              30);
}

TEST(CTimeCode, ConversionBetweenFormats)
{
    CTimeCode at25 = CTimeCode::FromStr(tcf25, "00:00:01:12");
    // 1 second and 12 frames are 37 frames at 25, so 74 at 50, which reads 1:24. With the first
    // flag false, as below, the source format stays.
    CTimeCode at50 = CTimeCode::FromTc(tcf50, at25, true, false);
    EXPECT_EQ(at50.format, tcf50);
    EXPECT_EQ(at50.ToString(), "00:00:01:24");
    CTimeCode copy = CTimeCode::FromTc(tcf50, at25, false, false);
    EXPECT_EQ(copy.format, tcf25);
    // The count is taken at the last argument's rate: 50 frames at 25 are two seconds, whatever
    // the target format.
    EXPECT_EQ(CTimeCode::FromFrame(tcf30, 50, tcf25).ToString(), "00:00:02:00");
    CTimeCode odd = CTimeCode::FromStr(tcf60, "00:00:00:05");
    EXPECT_EQ(CTimeCode::FromTc(tcf30, odd, true, true).frames, 3);
    EXPECT_EQ(CTimeCode::FromTc(tcf30, odd, true, false).frames, 2);
}

TEST(CTimeCode, ComparesAcrossFormats)
{
    // A timecode without a format compares equal to one that has a format, so it is neither less
    // nor greater.
    CTimeCode none;
    CTimeCode a = CTimeCode::FromStr(tcf30, "00:00:00:01");
    CTimeCode b = CTimeCode::FromStr(tcf60, "00:00:00:02");
    // Frame 1 at 30 covers frames 2 and 3 at 60. Frame 4 already belongs to the next one, so a is
    // less than c.
    EXPECT_EQ(a.CompareTimeCodes(b, false), 0); // the other lies inside this frame
    EXPECT_TRUE(a == b);
    CTimeCode c = CTimeCode::FromStr(tcf60, "00:00:00:04");
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(none == a);
    EXPECT_FALSE(none < a);
    EXPECT_FALSE(a > none);
    EXPECT_FALSE(none != a);
    CTimeCode late = CTimeCode::FromStr(tcf30, "23:59:59:29");
    // The distance is a whole day less one frame, 2592000 - 1. It is negative although the later
    // label is on the left.
    EXPECT_EQ(late.CompareTimeCodes(CTimeCode(tcf30), true), -2591999);
    EXPECT_LT(late.CompareTimeCodes(CTimeCode(tcf60), true), 0);
}

TEST(CTimeCode, RelativeText)
{
    CTimeCode base = CTimeCode::FromStr(tcf25, "00:00:01:00");
    int frames = 0;
    // The base is frame 25; a single number counts frames, which gives 35.
    EXPECT_TRUE(base.RelativeTCToAbsoluteTC(base, "+10", frames));
    EXPECT_EQ(frames, 35);
    // One second before zero wraps into the day before: 2160000 - 25 = 2159975 at 25 frames per
    // second.
    EXPECT_TRUE(base.RelativeTCToAbsoluteTC(CTimeCode(tcf25), "-1:00", frames));
    EXPECT_EQ(frames, 2159975);
    // Drop-frame correction of the numbers: 1:00:00 (one minute) at 29.97 DF is label 00:01:00;02.
    EXPECT_TRUE(base.RelativeTCToAbsoluteTC(CTimeCode(tcf29_97DF), "1:00:00", frames));
    EXPECT_EQ(frames, 1800);
    CTimeCode moving = base;
    // This overload changes the object itself, and a dot separates fields as well as a colon does.
    EXPECT_TRUE(moving.RelativeTCToAbsoluteTC("+1.00"));
    EXPECT_EQ(moving.ToString(), "00:00:02:00");
    // Too many fields, a letter, a three-digit field and a double sign. A refused text must leave
    // the value unchanged.
    for (const char* bad : {"1:2:3:4:5", "1:x", "1:100", "++1"}) {
        EXPECT_FALSE(moving.RelativeTCToAbsoluteTC(bad)) << bad;
        EXPECT_EQ(moving.ToString(), "00:00:02:00");
    }
}

TEST(CTimeCode, MalformedTextAndBcdAreRefused)
{
    CTimeCode t = CTimeCode::FromStr(tcf25, "01:02:03:04");
    // A letter, a minus sign, a frame number far beyond the rate and a trailing space. Set reports
    // failure and keeps the old timecode whole, with no field half written.
    for (const char* bad : {"01:02:0x:04", "-1:02:03:04", "01:02:03:999", "01:02:03:1 "}) {
        EXPECT_FALSE(t.Set(bad)) << bad;
        EXPECT_EQ(t.ToString(), "01:02:03:04") << bad;
    }
    // 119 is the last frame of a second at 120, so 120 is refused and not carried into the next
    // second as FromNumbers would do.
    CTimeCode hi = CTimeCode::FromStr(tcf120, "00:00:00:119");
    EXPECT_EQ(hi.frames, 119);
    EXPECT_FALSE(hi.Set("00:00:00:120"));
    // The last half-byte is A, which is no decimal digit. The result has no format at all, so a
    // caller can tell it from a real 00:00:00:00.
    CTimeCode bcd = CTimeCode::FromBCD(tcf25, 0x0102030A);
    EXPECT_EQ(bcd.format, tcfNone);
    EXPECT_TRUE(bcd.IsZero());
    EXPECT_EQ(CTimeCode::FromSerialBCD(tcf60, 0xA0000000).format, tcfNone);
    // A field of 100 or more encodes as 0 in its BCD byte.
    CTimeCode wide(tcf25);
    wide.hours = 120;
    wide.frames = 5;
    EXPECT_EQ(wide.ToBCD(), 0x00000005u);
}
