// Timecodes, lengths, frame counts and the time stamp of the clip metadata store. A divisor of 0
// (frame duration, sample rate) or no usable timecode format gives 0 frames and a zero timecode.
#include "MediaMetaData.h"

#include "VynText.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <cmath>
#include <cstdio>

namespace MediaLib {

using Vyn::Util::CTimeCode;
using Vyn::Util::TimeCodeFormat;

TimeCodeFormat MetaDataStore::tcfStrToTcf(const std::wstring& text)
{
    for (const auto& row : kTCFToWStringName)
        if (row.second == text)
            return row.first;
    return Vyn::Util::tcfNone;
}

std::wstring MetaDataStore::tcfToTCFormat(TimeCodeFormat format)
{
    auto it = kTCFToWStringName.find(format);
    return it == kTCFToWStringName.end() ? std::wstring() : it->second;
}

// The stored format wins; without one that is known, the frame rate and the drop flag decide. A
// duration of 1001 at scale 30000 gives 29.97 per second, where just the flag can tell drop from
// non-drop.
TimeCodeFormat MetaDataStore::effectiveTimeCodeFormat() const
{
    TimeCodeFormat f = tcfStrToTcf(getTimeCodeFormat());
    if (f != Vyn::Util::tcfNone)
        return f;
    unsigned long long d = getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
    unsigned long long s = getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
    bool drop = getIsDropFrame();
    if (d == 0)
        return Vyn::Util::tcfNone;
    return Vyn::Util::tcfFromFps(double(s) / double(d), drop);
}

CTimeCode MetaDataStore::getInTimeCodeAsTc() const
{
    return CTimeCode::FromStr(effectiveTimeCodeFormat(), Vyn::Util::Text::wide_to_utf8(getInTimeCode()));
}

// Video frames of an audio clip: C samples at R per second, frames of D at scale S.
long long MetaDataStore::framesFromAudio() const
{
    long long d = (long long)getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
    long long s = (long long)getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
    long long c = (long long)getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0);
    long long r = (long long)getValue<unsigned>(L"MediaLib:audioSampleRate", 0);
    if (d == 0 || r == 0)
        return 0;
    // Equal rates cancel out, so a frame lasts d samples: 96000 samples at 48000 with d 2000 are
    // 48 frames.
    if (r == s)
        return c / d;
    // A frame rate close to one frame per 1001 samples is taken as exactly that: 48000 / 1001 is
    // 47.952, and 4795 / 100 lies within 0.01 of it, so 1001000 samples are 1000 frames. The
    // general division below would give 999.96 and cut it to 999.
    if (std::fabs(float(r) / 1001.0f - float(s) / float(d)) < 0.01f)
        return c / 1001;
    // 128-bit product: sample counts times time scales can pass 63 bits.
    __int128 num = (__int128)c * s;
    __int128 den = (__int128)d * r;
    if (den == 0)
        return 0;
    // Whole frames, a part of one at the end is dropped: 480480 samples at 48000 with 1001 at
    // scale 30000 are 300. The limits are applied before the cast, which could not hold a larger
    // result.
    __int128 n = num / den;
    if (n > INT64_MAX)
        return INT64_MAX;
    if (n < INT64_MIN)
        return INT64_MIN;
    return (long long)n;
}

CTimeCode MetaDataStore::getDurationTimeCodeAsTc() const
{
    long long n = 0;
    // The image codec is asked first: a clip with both picture and sound takes its length from the
    // frame count. With neither codec, n stays 0.
    if (getValue<unsigned>(L"MediaLib:imageCodec", 0) != 0)
        n = getClipFrameCount();
    else if (getValue<unsigned>(L"MediaLib:audioCodec", 0) != 0)
        n = framesFromAudio();
    TimeCodeFormat f = effectiveTimeCodeFormat();
    if (f == Vyn::Util::tcfNone || Vyn::Util::tcfToTps(f) == 0)
        return CTimeCode(f);
    return CTimeCode::FromFrame(f, n, Vyn::Util::tcfNone);
}

CTimeCode MetaDataStore::getOutTimeCodeAsTc() const
{
    CTimeCode in = getInTimeCodeAsTc();
    CTimeCode duration = getDurationTimeCodeAsTc();
    if (Vyn::Util::tcfToTps(in.format) == 0) {
        CTimeCode zero(in.format);
        return zero;
    }
    return in.CalculateOutTimeCode(duration, false, true);
}

// Stores the timecode as given, then again in the clip's own format where the frame rate yields
// one. The first store is what stays when the frame duration is 0 or the rate has no format.
void MetaDataStore::setInTimeCodeWithTc(const CTimeCode& tc)
{
    if (tc.format == Vyn::Util::tcfNone)
        return;
    // The three values go together: effectiveTimeCodeFormat reads the format text first, and
    // getInTimeCodeAsTc parses the timecode text with it.
    auto store = [this](const CTimeCode& t) {
        setValue<bool>(L"MediaLib:isDropFrame", Vyn::Util::tcfIsDrop(t.format));
        setValue<std::wstring>(L"xmpDM:timeFormat", tcfToTCFormat(t.format));
        setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue",
                               Vyn::Util::Text::utf8_to_wide(t.ToString(false).c_str()));
    };
    store(tc);
    unsigned long long d = getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
    if (d == 0)
        return;
    unsigned long long s = getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
    // The drop flag comes from the given timecode, since the rate is the same for both kinds.
    TimeCodeFormat f = Vyn::Util::tcfFromFps(double(s) / double(d), Vyn::Util::tcfIsDrop(tc.format));
    if (f == Vyn::Util::tcfNone)
        return;
    CTimeCode own(f);
    own.Set(tc, true, false);
    store(own);
}

MediaTimeBase<long long> MetaDataStore::getClipLength() const
{
    if (getValue<unsigned>(L"MediaLib:imageCodec", 0) != 0) {
        long long d = (long long)getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
        long long s = (long long)getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
        long long value = 0;
        if (__builtin_mul_overflow(d, getClipFrameCount(), &value))
            value = 0; // no length a file could have
        return MediaTimeBase<long long>(value, s);
    }
    if (getValue<unsigned>(L"MediaLib:audioCodec", 0) == 0)
        return MediaTimeBase<long long>(0, kDefaultTimescale);
    return MediaTimeBase<long long>((long long)getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0),
                                    (long long)getValue<unsigned>(L"MediaLib:audioSampleRate", 0));
}

long long MetaDataStore::getFrameCount() const
{
    if (getValue<unsigned>(L"MediaLib:imageCodec", 0) != 0)
        return getClipFrameCount();
    return framesFromAudio();
}

std::wstring MetaDataStore::getVideoFrameRateSTR() const
{
    float s = float(getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1));
    float d = float(getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(s / d));
    return Vyn::Util::Text::utf8_to_wide(text);
}

// Written in the form that stampExpression matches, so that splitTimeStamp can read it back.
void MetaDataStore::updateTimeStamp()
{
    time_t now = std::time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
    // The fields are UTC, so the offset is zero: outside readers then see the true instant.
    char text[96];
    std::snprintf(text, sizeof text, "%s%c%02d:%02d", date, '+', 0, 0);
    setValue<std::wstring>(L"xmp:ModifyDate", Vyn::Util::Text::utf8_to_wide(text));
}

namespace {

const boost::regex& stampExpression()
{
    static const boost::regex e("(\\d+)-(\\d+)-(\\d+)T(\\d+):(\\d+):(\\d+)([-+])(\\d+):(\\d+)", boost::regex::perl);
    return e;
}

} // namespace

// The whole text has to match: a stamp that ends in "Z" or has fractions of a second gives false.
// A field too long for an int matches the pattern and then throws bad_lexical_cast.
bool MetaDataStore::splitTimeStamp(const std::wstring& stamp, int fields[6])
{
    const std::string text = Vyn::Util::Text::wide_to_utf8(stamp);
    boost::smatch m;
    if (!boost::regex_match(text, m, stampExpression()))
        return false;
    for (int i = 0; i < 6; ++i)
        fields[i] = boost::lexical_cast<int>(m[i + 1].str());
    return true;
}

time_t MetaDataStore::getMetaDataTimeStampTime() const
{
    int f[6];
    if (!splitTimeStamp(getMetadataTimeStamp(), f))
        return 0;
    struct tm t {};
    // struct tm counts years from 1900 and months from 0: year 2000 and month 3 become 100 and 2.
    t.tm_year = f[0] - 1900;
    t.tm_mon = f[1] - 1;
    t.tm_mday = f[2];
    t.tm_hour = f[3];
    t.tm_min = f[4];
    t.tm_sec = f[5];
    t.tm_isdst = 0;
    // Takes the fields as UTC; mktime would apply the local time zone.
    return timegm(&t);
}

} // namespace MediaLib
