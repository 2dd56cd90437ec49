// Timecodes, lengths, frame counts and the time stamp of the clip metadata store, at integer,
// fractional and drop-frame rates, for image and audio-only clips, under several time zones.
#include "MediaMetaData.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <cstdlib>
#include <ctime>

using MediaLib::MetaDataStore;
using Vyn::Util::CTimeCode;
using Vyn::Util::TimeCodeFormat;

namespace {

// Describes a store by the keys to write. Zero, nullptr, false or -1 leaves the key out; the two
// counts use -1 because a stored count of 0 is a case of its own. The tests fill it by position,
// so the order of the fields matters.
struct Clip {
    unsigned long long duration = 0, scale = 0;
    unsigned imageCodec = 0, audioCodec = 0, sampleRate = 0;
    long long frames = -1;
    long long samples = -1;
    const wchar_t* timeFormat = nullptr;
    const wchar_t* in = nullptr;
    bool drop = false;
};

MetaDataStore make(const Clip& c)
{
    MetaDataStore s;
    if (c.duration)
        s.setValue(L"MediaLib:videoFrameDuration", c.duration);
    if (c.scale)
        s.setValue(L"MediaLib:videoFrameDurationScale", c.scale);
    if (c.imageCodec)
        s.setValue(L"MediaLib:imageCodec", c.imageCodec);
    if (c.audioCodec)
        s.setValue(L"MediaLib:audioCodec", c.audioCodec);
    if (c.sampleRate)
        s.setValue(L"MediaLib:audioSampleRate", c.sampleRate);
    if (c.frames >= 0)
        s.setValue(L"MediaLib:clipFrameCount", c.frames);
    if (c.samples >= 0)
        s.setAudioSampleCount((unsigned long long)c.samples);
    if (c.timeFormat)
        s.setValue<std::wstring>(L"xmpDM:timeFormat", c.timeFormat);
    if (c.in)
        s.setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", c.in);
    if (c.drop)
        s.setValue<bool>(L"MediaLib:isDropFrame", true);
    return s;
}

// Adds the format number to the text, because different formats can print alike: 10:00:00:00 is
// the same text at 25 and at 50 fps.
std::string tc(const CTimeCode& t) { return t.ToString(false) + "@" + std::to_string(t.format); }

// Sets TZ for the life of the object.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The old value is copied into mOld before setenv, which may invalidate the pointer from
        // getenv. tzset then makes the C library take up the new zone.
        const char* old = std::getenv("TZ");
        mHad = old != nullptr;
        if (old)
            mOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Also runs when an ASSERT leaves the test early, so later tests see the zone they started
    // with. A TZ that was unset is removed again, not set to empty text.
    ~ZoneScope()
    {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHad = false;
    std::string mOld;
};

} // namespace

TEST(MetaDataStoreTime, InDurationOutLengthAndFrameCount)
{
    const struct Row {
        const char* name;
        Clip clip;
        const char* in;
        // In the 59.94 drop-frame row, ten minutes skip 9 x 4 labels and hold 36000 - 36 = 35964
        // frames, so 36000 frames read 00:10:00;36. Audio-only clips turn samples into whole
        // frames: 480000 x 30000 / (48000 x 1001) = 299.7, cut to 299, which is 00:00:09:29.
        const char* duration;
        // The last frame inside the clip, in + duration - 1: 01:00:00:00 plus 250 frames at 25 fps
        // ends at 01:00:09:24. With zero frames nothing is subtracted and out equals in. With a
        // rate outside the table it is all zeros, although in keeps its text.
        const char* out;
        // An unreduced fraction in seconds: 30 frames of 1001/30000 give 30030 over 30000, and
        // audio-only clips give samples over sample rate. With neither an image nor an audio codec
        // it is 0 over 120000.
        long long lengthValue, lengthScale;
        // Does not depend on the audio codec key: the row without that codec has zero duration and
        // length but still counts 250 frames from its samples.
        long long frameCount;
    } rows[] = {
        {"empty store", {}, "00:00:00:00@0", "00:00:00:00@0", "00:00:00:00@0", 0, 120000, 0},
        {"25 fps image clip",
         {1, 25, 16, 0, 0, 250, -1, nullptr, L"01:00:00:00"},
         "01:00:00:00@3", "00:00:10:00@3", "01:00:09:24@3", 250, 25, 250},
        {"time format wins over the rate",
         {1, 50, 16, 0, 0, 0, -1, L"25Timecode", L"10:00:00:00"},
         "10:00:00:00@3", "00:00:00:00@3", "10:00:00:00@3", 0, 50, 0},
        {"59.94 drop frame from the rate",
         {1001, 60000, 16, 0, 0, 36000, -1, nullptr, L"00:09:59;58", true},
         "00:09:59;58@51", "00:10:00;36@51", "00:20:00;33@51", 36000 * 1001, 60000, 36000},
        {"29.97 non drop fractional",
         {1001, 30000, 16, 0, 0, 30, -1, nullptr, L"00:00:59:29"},
         "00:00:59:29@4", "00:00:01:00@4", "00:01:00:28@4", 30030, 30000, 30},
        {"100 fps three frame digits",
         {1, 100, 16, 0, 0, 150, -1, nullptr, L"00:00:01:050"},
         "00:00:01:050@13", "00:00:01:050@13", "00:00:02:099@13", 150, 100, 150},
        {"audio only at 25 fps",
         {1, 25, 0, 11, 48000, -1, 480000, nullptr, nullptr},
         "00:00:00:00@3", "00:00:10:00@3", "00:00:09:24@3", 480000, 48000, 250},
        {"audio only, rate equals scale",
         {1001, 48000, 0, 11, 48000, -1, 480000, nullptr, nullptr},
         "00:00:00:00@6", "00:00:09:47@6", "00:00:09:46@6", 480000, 48000, 479},
        {"audio only at 29.97",
         {1001, 30000, 0, 11, 48000, -1, 480000, nullptr, nullptr},
         "00:00:00:00@4", "00:00:09:29@4", "00:00:09:28@4", 480000, 48000, 299},
        {"audio only near sample rate / 1001",
         {1, 48, 0, 1001, 48048, -1, 48048, nullptr, nullptr},
         "00:00:00:00@7", "00:00:01:00@7", "00:00:00:47@7", 48048, 48048, 48},
        {"audio codec absent: no frames in the duration",
         {1, 25, 0, 0, 48000, -1, 480000, nullptr, nullptr},
         "00:00:00:00@3", "00:00:00:00@3", "00:00:00:00@3", 0, 120000, 250},
        {"no frame duration: no frames, no format",
         {0, 25, 0, 11, 48000, -1, 480000, nullptr, nullptr},
         "00:00:00:00@0", "00:00:00:00@0", "00:00:00:00@0", 480000, 48000, 0},
        {"no sample rate", {1, 25, 0, 11, 0, -1, 480000, nullptr, nullptr},
         "00:00:00:00@3", "00:00:00:00@3", "00:00:00:00@3", 480000, 0, 0},
        {"rate outside the table", {1, 15, 16, 0, 0, 30, -1, nullptr, L"01:00:00:00"},
         "01:00:00:00@0", "00:00:00:00@0", "00:00:00:00@0", 30, 15, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MetaDataStore s = make(r.clip);
        EXPECT_EQ(tc(s.getInTimeCodeAsTc()), r.in);
        EXPECT_EQ(tc(s.getDurationTimeCodeAsTc()), r.duration);
        EXPECT_EQ(tc(s.getOutTimeCodeAsTc()), r.out);
        MediaLib::MediaTimeBase<long long> len = s.getClipLength();
        EXPECT_EQ(len.value, r.lengthValue);
        EXPECT_EQ(len.timescale, r.lengthScale);
        EXPECT_EQ(s.getFrameCount(), r.frameCount);
    }
}

TEST(MetaDataStoreTime, FrameCountsAndRates)
{
    MetaDataStore s;
    EXPECT_EQ(s.getClipFrameCount(), 0);
    s.setValue<std::wstring>(L"MediaLib:clipFrameCount", L"-5");
    EXPECT_EQ(s.getClipFrameCount(), -5);
    s.setValue<std::wstring>(L"MediaLib:clipFrameCount", L"5 frames");
    EXPECT_THROW(s.getClipFrameCount(), boost::bad_lexical_cast);

    // The text is scale divided by duration, rounded to two decimals: 24000 / 1001 = 23.976
    // becomes 23.98. A duration of 0 gives "inf" and no exception.
    const struct {
        unsigned long long duration, scale;
        const wchar_t* text;
    } rates[] = {{1001, 30000, L"29.97"}, {1, 25, L"25.00"}, {1001, 24000, L"23.98"}, {0, 25, L"inf"}};
    for (const auto& r : rates) {
        MetaDataStore m;
        m.setValue(L"MediaLib:videoFrameDuration", r.duration);
        m.setValue(L"MediaLib:videoFrameDurationScale", r.scale);
        EXPECT_EQ(m.getVideoFrameRateSTR(), r.text);
    }
    // A length beyond 64 bits reads as none.
    MetaDataStore huge = make({1u << 30, 25, 16, 0, 0, 1ll << 40, -1, nullptr, nullptr});
    // 2^40 frames times a duration of 2^30 is 2^70, beyond a signed 64-bit value; the length is
    // then 0 and not a wrapped number.
    EXPECT_EQ(huge.getClipLength().value, 0);
    // A huge sample count does not overflow the product.
    MetaDataStore big = make({1001, 30000, 0, 11, 48000, -1, 0, nullptr, nullptr});
    // 9 x 10^18 samples still fit 64 bits, but times 30000 they do not. The expected value
    // therefore uses a 128-bit product and divides once at the end, where dividing in steps could
    // truncate differently.
    big.setAudioSampleCount(9000000000000000000ull);
    EXPECT_EQ(big.getFrameCount(), (long long)((__int128)9000000000000000000ll * 30000 / (1001 * 48000)));
}

TEST(MetaDataStoreTime, SetInTimeCode)
{
    // A drop-frame timecode on a 29.97 clip.
    MetaDataStore s = make({1001, 30000, 16, 0, 0, -1, -1, nullptr, nullptr});
    CTimeCode df = CTimeCode::FromStr(Vyn::Util::tcf29_97DF, "01:00:00;00");
    // Updates the drop flag, the format name and the in text together. The stored rate alone would
    // give the non-drop format, so the flag has to come from the timecode passed in.
    s.setInTimeCodeWithTc(df);
    EXPECT_TRUE(s.getIsDropFrame());
    EXPECT_EQ(s.getTimeCodeFormat(), L"2997DropTimecode");
    EXPECT_EQ(s.getInTimeCode(), L"01:00:00;00");

    // Format 0 changes nothing.
    MetaDataStore copy = s;
    s.setInTimeCodeWithTc(CTimeCode(Vyn::Util::tcfNone));
    EXPECT_EQ(s.values(), copy.values());

    // Re-expressed in the clip's own rate: 25 fps 10:00:00:12 on a 50 fps clip.
    MetaDataStore fifty = make({1, 50, 16, 0, 0, -1, -1, nullptr, nullptr});
    // Frame 12 of 25 and frame 24 of 50 are the same moment, 0.48 seconds into the second: the
    // time is kept and the frame number is converted.
    fifty.setInTimeCodeWithTc(CTimeCode::FromStr(Vyn::Util::tcf25, "10:00:00:12"));
    EXPECT_EQ(fifty.getTimeCodeFormat(), L"50Timecode");
    EXPECT_EQ(fifty.getInTimeCode(), L"10:00:00:24");
    EXPECT_FALSE(fifty.getIsDropFrame());
    EXPECT_EQ(tc(fifty.getInTimeCodeAsTc()), "10:00:00:24@8");

    // No usable rate: kept in the timecode's own format.
    MetaDataStore odd = make({1, 15, 16, 0, 0, -1, -1, nullptr, nullptr});
    odd.setInTimeCodeWithTc(CTimeCode::FromStr(Vyn::Util::tcf24, "00:00:01:05"));
    EXPECT_EQ(odd.getTimeCodeFormat(), L"24Timecode");
    EXPECT_EQ(odd.getInTimeCode(), L"00:00:01:05");
    MetaDataStore noRate;
    // Frame 4 is the first label of this minute, since drop-frame counting at 59.94 skips ;00 to
    // ;03 there.
    noRate.setInTimeCodeWithTc(CTimeCode::FromStr(Vyn::Util::tcf59_94DF, "00:01:00;04"));
    EXPECT_EQ(noRate.getTimeCodeFormat(), L"5994DropTimecode");
    EXPECT_EQ(noRate.getInTimeCode(), L"00:01:00;04");
    EXPECT_TRUE(noRate.getIsDropFrame());
}

TEST(MetaDataStoreTime, TimeStampInEveryZone)
{
    // In these POSIX strings the sign is reversed: AEST-10 is ten hours ahead of UTC. The list
    // includes an offset that is not a whole hour and zones with daylight saving. The same numbers
    // are expected in each, so local time must not leak into writing or reading.
    for (const char* zone : {"UTC0", "AEST-10", "NPT-5:45", "PST8PDT", "HST10", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        ZoneScope z(zone);
        SCOPED_TRACE(zone);
        MetaDataStore s;
        const time_t before = std::time(nullptr);
        s.updateTimeStamp();
        const time_t after = std::time(nullptr);
        const std::wstring text = s.getMetadataTimeStamp();
        ASSERT_EQ(text.size(), 25u);
        EXPECT_EQ(text.substr(19), L"+00:00");
        const time_t read = s.getMetaDataTimeStampTime();
        EXPECT_GE(read, before);
        EXPECT_LE(read, after);
        // The fields are the UTC calendar of that moment.
        struct tm utc {};
        gmtime_r(&read, &utc);
        char expect[32];
        strftime(expect, sizeof expect, "%Y-%m-%dT%H:%M:%S", &utc);
        EXPECT_EQ(text.substr(0, 19), std::wstring(expect, expect + 19));

        // Stamps from elsewhere: fields read as UTC, offset ignored.
        const struct {
            const wchar_t* stamp;
            // Both offsets give 1577934245, the value of 03:04:05 taken as UTC. Texts of another
            // shape give 0, which is also the result for the 1970 row, so 0 alone does not tell a
            // caller that reading failed.
            time_t seconds;
        } rows[] = {
            {L"2020-01-02T03:04:05+10:00", 1577934245},
            {L"2020-01-02T03:04:05-07:30", 1577934245},
            {L"2020-01-02T03:04:05Z", 0},
            {L"2020-01-02T03:04:05.5+00:00", 0},
            {L"2020-01-02 03:04:05+00:00", 0},
            {L"", 0},
            {L"1970-01-01T00:00:00+00:00", 0},
        };
        for (const auto& r : rows) {
            s.setValue<std::wstring>(L"xmp:ModifyDate", r.stamp);
            EXPECT_EQ(s.getMetaDataTimeStampTime(), r.seconds);
        }
        // The year has too many digits for the number it is converted to, so this throws, where a
        // wrong shape gives 0.
        s.setValue<std::wstring>(L"xmp:ModifyDate", L"99999999999-01-02T03:04:05+00:00");
        EXPECT_THROW(s.getMetaDataTimeStampTime(), boost::bad_lexical_cast);
    }
}
