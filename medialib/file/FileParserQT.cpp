/*
 * Reads a QuickTime or MP4 file through Vyn::QT::Movie and answers with its format, its length,
 * the byte ranges of its samples and the setup data for decoders. parseMetaDataImp builds mMovie
 * and runs the video, audio and timecode steps in that order, because the timecode fallback needs
 * the frame rate set by the video step. Later queries depend on the mMovie, mFormat and
 * mFrameCount left by that parse and fail when the track or type they need is absent. Video times
 * become frame numbers in frameIndex and then pass through the track's sample maps.
 */
#include "FileParserQT.h"

#include "MJPGDecoder.h"
#include "QTTracks.h"
#include "VynCTimeCode.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace MediaLib {

using Vyn::QT::Fourcc;

namespace {

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// One image type and the format codes that select it. When reversed is true, reversedCodes is not
// looked at.
struct CodecRow {
    ImageFormat::Formats type;
    std::vector<uint32_t> codes;
    bool reversed; // also matched byte-reversed
    std::vector<uint32_t> reversedCodes; // when only some codes are also matched reversed
};

const std::vector<CodecRow>& codecTable()
{
    static const std::vector<CodecRow> rows = {
        {ImageFormat::YUV8Bit, {Fourcc("2vuy"), Fourcc("uyvy"), Fourcc("UYVY")}, false, {}},
        {ImageFormat::YUV10Bit, {Fourcc("v210"), Fourcc("V210")}, true, {}},
        {ImageFormat::RGB10Bit, {Fourcc("r210"), Fourcc("R210")}, true, {}},
        {ImageFormat::MJPEG,
         {Fourcc("jpeg"), Fourcc("mjpa"), Fourcc("mjpb"), Fourcc("mjpg"), Fourcc("MJPG")},
         false,
         {Fourcc("jpeg"), Fourcc("mjpa"), Fourcc("mjpb")}},
        {ImageFormat::DVCPRO,
         {Fourcc("dvc "), Fourcc("dvcp"), Fourcc("dvpp"), Fourcc("dv5n"), Fourcc("dv5p"), Fourcc("dv1n"), Fourcc("dv1p"),
          Fourcc("dvh2"), Fourcc("dvh3"), Fourcc("dvh5"), Fourcc("dvh6"), Fourcc("dvhp"), Fourcc("dvhq")},
         true,
         {}},
        {ImageFormat::PRORES422, {Fourcc("apcn")}, true, {}},
        {ImageFormat::PRORES422HQ, {Fourcc("apch")}, true, {}},
        {ImageFormat::PRORES422LT, {Fourcc("apcs")}, true, {}},
        {ImageFormat::PRORES4444, {Fourcc("ap4h")}, true, {}},
        {ImageFormat::PRORES4444XQ, {Fourcc("ap4x")}, true, {}},
        {ImageFormat::H264, {Fourcc("avc1")}, true, {}},
        {ImageFormat::HEVC, {Fourcc("hvc1"), Fourcc("hev1")}, true, {}},
        {ImageFormat::PRORES422PROXY, {Fourcc("apco")}, true, {}},
    };
    return rows;
}

// The image codec of a format code, and whether it matched in file byte order.
ImageFormat::Formats codecOf(uint32_t code, bool& direct)
{
    // Two passes, so that a direct match in any row wins over a byte-reversed match in an earlier
    // row.
    for (const CodecRow& r : codecTable())
        for (uint32_t c : r.codes)
            if (c == code) {
                direct = true;
                return r.type;
            }
    for (const CodecRow& r : codecTable()) {
        const std::vector<uint32_t>& rev = r.reversed ? r.codes : r.reversedCodes;
        for (uint32_t c : rev)
            if (swap32(c) == code) {
                direct = false;
                return r.type;
            }
    }
    direct = false;
    return ImageFormat::NoImage;
}

// Depends on the numeric values of ImageFormat::Formats. It decides whether parseVideo computes a
// row size, so a compressed type numbered outside this range would be given one.
bool isCompressed(uint32_t type) { return type >= 100 && type <= 112; }

// These types take the key-frame paths: the trimmed frame count in parseVideo, the frame groups in
// getVideoOffset and the generic decoder descriptor.
bool isLongGop(uint32_t type) { return type == ImageFormat::H264 || type == ImageFormat::HEVC; }

// The frame count of a timecode sample's nominal rate, from the description's frame field.
unsigned normalisedFrames(unsigned n)
{
    // A fractional rate cut to its whole part goes up to the nominal count, so 29 becomes 30,
    // while 25 stays as it is. parseTimeCode compares the result with the count of the timecode
    // format.
    switch (n) {
    case 23: return 24;
    case 29: return 30;
    case 47: return 48;
    case 59: return 60;
    case 95: return 96;
    case 119: return 120;
    default: return n;
    }
}

} // namespace

Errors::Error FileParserQT::create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out)
{
    out = std::make_shared<FileParserQT>(path);
    return Errors::NoError;
}

void registerQTParser()
{
    // Both extensions share one parser; parseMetaDataImp tells the containers apart by the
    // extension alone.
    FileParser::registerParser(L".mov", &FileParserQT::create);
    FileParser::registerParser(L".mp4", &FileParserQT::create);
}

FileParserQT::FileParserQT(const boost::filesystem::path& path) : FileParser(path) { mFlags |= KeepFileOpen; }

FileParserQT::~FileParserQT() = default;

bool FileParserQT::IsVideoActive() const
{
    // parseVideo also sets NoImage when no frames are left, so a true result promises at least one
    // frame as well as a first video track to dereference.
    return mFormat.image.type != ImageFormat::NoImage && mMovie && !mMovie->videoTracks().empty();
}

bool FileParserQT::IsAudioActive() const
{
    // False as well for a track whose sound parseAudio turned down, for example for its rate or
    // for tracks that do not match.
    return mFormat.audio.type != AudioFormat::NoAudio && mMovie && !mMovie->audioTracks().empty();
}

void FileParserQT::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    // Dropped before the new attempt, so that a failed parse leaves neither the old movie nor its
    // frame count behind.
    mMovie.reset();
    mFrameCount = -1;
    const std::string path = Vyn::Util::Text::wide_to_utf8(pathWide(mPath));
    mMovie.reset(Vyn::QT::Movie::Create(path));
    if (!mMovie) {
        mStatus = Errors::NotRecognised;
        return;
    }
    mMovie->CloseFile();
    if (store)
        store->getFormat(mFormat);
    // The stored format may carry types from an earlier clip; left in place they would describe a
    // track this file does not have.
    mFormat.image.type = ImageFormat::NoImage;
    mFormat.audio.type = AudioFormat::NoAudio;
    // The extension is compared without regard to case. The choice also matters to the colour vote
    // in parseVideo.
    mFormat.container = boost::algorithm::iequals(pathWide(mPath.extension()), std::wstring(L".mp4")) ? ClipFormat::MP4
                                                                                                       : ClipFormat::MOV;
    if (store) {
        static const std::pair<const char*, const wchar_t*> kKeys[] = {
            {"com.apple.proapps.logNote", L"dc:description[1]"}, {"com.apple.proapps.reel", L"xmpDM:tapeName"},
            {"com.apple.proapps.scene", L"xmpDM:scene"},         {"com.apple.proapps.shot", L"xmpDM:shotName"},
            {"com.apple.proapps.angle", L"xmpDM:shotNumber"},    {"com.apple.proapps.isGood", L"xmpDM:isGood"}};
        for (const auto& k : kKeys) {
            // A key missing from the file leaves the stored value alone.
            auto it = mMovie->metadata().find(k.first);
            if (it != mMovie->metadata().end())
                store->setValue<std::wstring>(k.second, it->second);
        }
    }
    // parseVideo writes mStatus only on failure, so it has to start out as NoError for the test
    // after the call to mean anything.
    mStatus = Errors::NoError;
    if (!mMovie->videoTracks().empty()) {
        parseVideo(store);
        // Leaving here skips setFormat, so the store keeps the format it had.
        if (mStatus != Errors::NoError)
            return;
    }
    parseAudio(store);
    if (store) {
        store->setFormat(mFormat);
        parseTimeCode(store);
    }
    mStatus = Errors::NoError;
}

void FileParserQT::parseVideo(const std::shared_ptr<MetaDataStore>& store)
{
    const Vyn::QT::VideoTrack& v = *mMovie->videoTracks().front();
    ImageFormat& im = mFormat.image;
    im.orientation = 0;
    const uint32_t code = uint32_t(v.format());
    bool direct = false;
    const ImageFormat::Formats type = codecOf(code, direct);
    if (type == ImageFormat::NoImage) {
        mStatus = Errors::Unsupported;
        return;
    }
    im.type = type;
    // DVCPRO and ProRes end up in the table's byte order either way: a direct "apcn" is kept and a
    // reversed one is swapped back. Other types are swapped whichever way they matched, so a
    // direct "avc1" is stored reversed. The proxy type is tested on its own because the range does
    // not cover it.
    const bool bigEndianForm = direct && (type == ImageFormat::DVCPRO || (type >= ImageFormat::PRORES422 && type <= ImageFormat::PRORES4444XQ)
                                          || type == ImageFormat::PRORES422PROXY);
    im.fourCC = bigEndianForm ? code : swap32(code);

    im.width = uint16_t(v.width());
    im.height = uint16_t(v.height());
    // DVCPRO may store fewer columns than it shows, so 1440x1080 is reported as 1920 wide and
    // 960x720 as 1280. Frames 720 wide, frames already at full size and tracks without a pixel
    // aspect keep their width.
    if (v.pixelAspectH() != 0 && v.pixelAspectV() != 0 && type == ImageFormat::DVCPRO && im.width != 720
        && !(im.width == 1280 && im.height == 720) && !(im.width == 1920 && im.height == 1080)) {
        if (im.height == 1080)
            im.width = 1920;
        else if (im.height == 720)
            im.width = 1280;
    }

    // Colour: a vote over primaries, transfer and matrix.
    uint32_t colour = ImageFormat::ColourspaceUnset;
    // With all three codes at 2 there is nothing to vote on, and the colour space stays unset.
    if (!(v.primaries() == 2 && v.transfer() == 2 && v.matrix() == 2)) {
        int r601 = 0, r709 = 0, r2020 = 0;
        switch (v.primaries()) {
        case 5: case 6: ++r601; break;
        case 1: ++r709; break;
        case 9: ++r2020; break;
        default: break;
        }
        switch (v.transfer()) {
        case 1:
            ++r709;
            // In a MOV file transfer code 1 votes for all three and so favours none. With
            // primaries 9 and matrix 2, MOV gives 2020 two votes against one and picks Rec2020;
            // MP4 has one each for 2020 and 709 and picks Rec709.
            if (mFormat.container == ClipFormat::MOV) {
                ++r601;
                ++r2020;
            }
            break;
        case 6: ++r601; break;
        case 14: ++r2020; break;
        case 16: ++r2020; im.eotf = 2; break;
        case 18: ++r2020; im.eotf = 3; break;
        default: break;
        }
        switch (v.matrix()) {
        case 5: case 6: ++r601; break;
        case 1: ++r709; break;
        case 9: ++r2020; break;
        default: break;
        }
        // Rec2020 must beat both others outright, and a tie between 709 and 601 goes to 601:
        // primaries 1 with matrix 6 and transfer 2 gives Rec601.
        if (r2020 > r709 && r2020 > r601)
            colour = ImageFormat::Rec2020;
        else if (r709 > r601)
            colour = ImageFormat::Rec709;
        else if (r601 > 0)
            colour = ImageFormat::Rec601;
    }
    im.colourspace = ImageFormat::Colourspace(colour);
    // Set before the checks below and not changed by them, so the voted result survives here even
    // when colourspace is replaced.
    im.matrix = colour;
    if (colour != ImageFormat::ColourspaceUnset) {
        if (type == ImageFormat::MJPEG) {
            im.colourspace = MJPGDecoder::outputColourspace(im);
        } else {
            // A vote that contradicts the frame size is dropped: 720x576 with Rec709 and 1920x1080
            // with Rec601 both become unset, while 720x576 with Rec601 stays.
            const bool sd = im.width == 720 && (im.height == 480 || im.height == 486 || im.height == 487 || im.height == 576);
            if (sd ? colour == ImageFormat::Rec709 || colour == ImageFormat::Rec2020 : colour == ImageFormat::Rec601)
                im.colourspace = ImageFormat::ColourspaceUnset;
        }
    }

    mFormat.frameDuration = v.dominantDuration();
    mFormat.frameDurationScale = v.mediaTimeScale();

    long long frames = v.totalSamples();
    if (isLongGop(type) && v.KeyFramesKnown()) {
        // The media sample at which the track begins to play, used as the origin for display
        // positions.
        const long long s = v.TrackTimeToMediaTime(0, nullptr) / v.dominantDuration();
        const long long k = v.GetPrecedingKeyFrame(frames);
        // Walks back from the last sample to the last key frame and stops counting samples shown
        // past the end. The limit shrinks with the count: with s at 0 and 100 samples, a last
        // sample shown at 101 brings the count to 99, and the next one is tested against 99.
        for (long long i = frames - 1; i > k && i >= 0; --i)
            if (v.DecodeSampleToDisplaySample(i) >= s + frames)
                --frames;
    }
    mFrameCount = frames;
    if (store)
        store->setValue<long long>(L"MediaLib:clipFrameCount", frames);
    // Makes IsVideoActive false, so a clip without frames answers no video queries.
    if (frames == 0)
        im.type = ImageFormat::NoImage;

    static const uint32_t kFieldOrders[] = {1, 2, 3, 0};
    // Values from 3 up share the last entry, 0, which also keeps the index inside the array.
    im.fieldOrder = kFieldOrders[std::min<uint32_t>(v.storedFirstField(), 3)];
    // Overrides the track's field value at this rate. The tolerance of 0.01 takes in 24000/1001
    // but not 24, which is 0.024 away.
    if (std::fabs(mFormat.frameRateF() - 23.976f) < 0.01f)
        im.fieldOrder = 1;

    // Compressed samples have no fixed row length. For the others the largest sample is divided by
    // the height: 4147200 bytes over 1080 rows give 3840. A height of 0 would divide by zero and
    // ends the parse instead.
    if (isCompressed(im.type)) {
        im.rowSize = 0;
    } else if (im.height == 0) {
        mStatus = Errors::NotRecognised; // no rows to size
        return;
    } else {
        im.rowSize = v.largestSampleSize() / im.height;
    }
    im.maxCLL = v.maxCLL();
    im.maxFALL = v.maxFALL();
    im.colourVolume.fromMOVAtom(&v.colourVolume());
    if (store)
        store->updateFromXMPInFile();
}

void FileParserQT::parseAudio(const std::shared_ptr<MetaDataStore>& store)
{
    const auto& tracks = mMovie->audioTracks();
    if (tracks.empty())
        return;
    const Vyn::QT::AudioTrack& a = *tracks.front();
    AudioFormat& au = mFormat.audio;
    const uint32_t f = uint32_t(a.format());
    // Accepts a code in either byte order. The array of five is a four-character literal with its
    // terminator.
    const auto either = [&](const char (&c)[5]) { return f == Fourcc(c) || f == swap32(Fourcc(c)); };
    bool pcm = false;
    bool bigEndian = false;
    uint32_t codec = AudioFormat::NoAudio;
    // For "twos", "NONE" and "sowt" the code itself settles the byte order of the samples, and a
    // reversed "NONE" means little-endian. For "in24", "in32" and "lpcm" the track's BigEndian
    // flag decides. A code in none of these groups leaves the sound at NoAudio.
    if (either("mp4a")) {
        codec = AudioFormat::AAC;
    } else if (f == 0 || f == Fourcc("twos") || f == Fourcc("NONE")) {
        pcm = bigEndian = true;
    } else if (f == Fourcc("sowt") || f == swap32(Fourcc("NONE"))) {
        pcm = true;
    } else if (either("in24") || either("in32") || either("lpcm")) {
        pcm = true;
        bigEndian = (a.flags() & Vyn::QT::AudioTrack::BigEndian) != 0;
    }
    if (pcm) {
        switch (a.bitsPerChannel()) {
        case 8: codec = AudioFormat::pcm8bit; break;
        case 16: codec = AudioFormat::pcm16bit; break;
        case 24: codec = AudioFormat::pcm24bit; break;
        case 32: codec = AudioFormat::pcm32bit; break;
        default: codec = AudioFormat::NoAudio; break;
        }
        au.bigEndian = bigEndian;
    }
    // A rate that no 32-bit count can hold gives no usable sound.
    if (a.trackDuration() == 0 || a.mediaTimeScale() == 0 || !(a.rate() >= 1.0 && a.rate() < 4294967296.0))
        codec = AudioFormat::NoAudio;
    au.type = codec;
    if (codec == AudioFormat::NoAudio)
        return;
    // The range test above was written as a negation and so turned away NaN too, which keeps this
    // cast defined. Any fraction of a hertz is dropped.
    const uint32_t rate = uint32_t(a.rate());
    au.sampleRate = rate;
    au.channels = a.channels();
    if (store)
        store->setValue<unsigned long long>(L"MediaLib:audioSampleCount", (unsigned long long)a.totalSamples());
    // Further PCM tracks are joined to the first as extra channels, so eight mono tracks are
    // reported as eight channels. For AAC only the first track counts, as in getAudioOffset.
    if (tracks.size() > 1 && codec != AudioFormat::AAC) {
        for (size_t i = 1; i < tracks.size(); ++i) {
            const Vyn::QT::AudioTrack& o = *tracks[i];
            // One track with another code or whole-hertz rate disables the sound of the whole
            // clip, because a single format has to describe all tracks.
            if (o.format() != a.format() || !(o.rate() >= 0 && o.rate() < 4294967296.0) || uint32_t(o.rate()) != rate) {
                au.type = AudioFormat::NoAudio;
                au.channels = au.sampleRate = 0;
                au.bigEndian = false;
                au.encodingParameters.clear();
                return;
            }
            au.channels += o.channels();
        }
    }
    if (au.channels == 0)
        au.type = AudioFormat::NoAudio;
}

void FileParserQT::parseTimeCode(const std::shared_ptr<MetaDataStore>& store)
{
    using namespace Vyn::Util;
    if (!mMovie->timeCodeTracks().empty()) {
        const Vyn::QT::TimeCodeTrack& t = *mMovie->timeCodeTracks().front();
        const bool drop = (t.flags() & 1) != 0;
        // Stored even if the sample cannot be read, because the fallback at the end asks the store
        // for the drop-frame flag.
        store->setValue<bool>(L"MediaLib:isDropFrame", drop);
        const long long offset = t.GetSampleOffset(0);
        if (offset > 0) {
            if (FILE* f = Text::ufopen(pathWide(mPath).c_str(), L"rb")) {
                uint8_t b[4];
                if (::fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(b, 1, 4, f) == 4 && t.frameDuration() != 0) {
                    // The start is a big-endian frame number: bytes 00 01 5F 90 are 90000, which
                    // is one hour at 25 fps.
                    const uint32_t number = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
                    TimeCodeFormat format = tcfFromFps(double(t.timeScale()) / double(t.frameDuration()), drop);
                    // If the description's frame count disagrees with the count of the format
                    // derived from the rate, the serial form of that format is used.
                    if (normalisedFrames(t.numberOfFrames()) != tcfToTps(format))
                        format = tcfToSerialTcf(format);
                    if (format != tcfNone)
                        store->setInTimeCodeWithTc(CTimeCode::FromFrame(format, number, tcfNone));
                }
                std::fclose(f);
            }
        }
    }
    // Reached with an empty timecode when there is no timecode track or its sample gave none. One
    // already in the store is kept. A zero frame duration maps to tcfNone instead of dividing by
    // it.
    if (store->getInTimeCodeSTR().empty()) {
        const uint32_t duration = uint32_t(mFormat.frameDuration), scale = uint32_t(mFormat.frameDurationScale);
        const TimeCodeFormat format =
            duration == 0 ? tcfNone : tcfFromFps(double(scale) / double(duration), store->getIsDropFrame());
        store->setInTimeCodeWithTc(CTimeCode(format));
    }
}

long long FileParserQT::frameIndex(const MediaTimeBase<long long>& time) const
{
    const long long D = mFormat.frameDuration, T = mFormat.frameDurationScale;
    // Callers rely on -1 to mean that no frame can be named, and these checks also keep the
    // divisions below from meeting a zero.
    if (D <= 0 || T <= 0 || time.timescale <= 0)
        return -1;
    if (time.timescale == T)
        return time.value / D;
    // A timescale of 1001 times the frame rate has exactly 1001 ticks per frame, even when the
    // clip writes its rate differently: timescale 30000 fits a clip of 2997/100. Whole-number
    // division then avoids rounding in the general formula.
    if (std::fabs(float(time.timescale) / 1001.f - float(T) / float(D)) < 0.01f)
        return time.value / 1001;
    // At 25/1, time 7200 in timescale 90000 is 7200 * 25 / 90000 = frame 2.
    return (long long)(double(time.value) * double(T) / (double(time.timescale) * double(D)));
}

Errors::Error FileParserQT::getClipLength(MediaTimeBase<long long>& length)
{
    // Picture decides the length when there is any, using the trimmed mFrameCount; sound counts
    // only for a clip without active video.
    if (IsVideoActive()) {
        length = MediaTimeBase<long long>(mFormat.frameDuration * mFrameCount, mFormat.frameDurationScale);
        return Errors::NoError;
    }
    if (IsAudioActive()) {
        const Vyn::QT::AudioTrack& a = *mMovie->audioTracks().front();
        length = MediaTimeBase<long long>(a.totalSamples(), (long long)a.rate());
        return Errors::NoError;
    }
    return Errors::GeneralFailure;
}

Errors::Error FileParserQT::getVideoDisplayTime(const MediaTimeBase<long long>& in, MediaTimeBase<long long>& out)
{
    if (!IsVideoActive())
        return Errors::GeneralFailure;
    const Vyn::QT::VideoTrack& v = *mMovie->videoTracks().front();
    // Takes the frame number as a decode position and returns the time at which that sample is
    // shown.
    out = MediaTimeBase<long long>(v.DecodeSampleToDisplaySample(frameIndex(in)) * mFormat.frameDuration,
                                   mFormat.frameDurationScale);
    return Errors::NoError;
}

Errors::Error FileParserQT::clipTimeToMediaTime(const MediaTimeBase<long long>& in, MediaTimeBase<long long>& out)
{
    if (!IsVideoActive())
        return Errors::GeneralFailure;
    const Vyn::QT::VideoTrack& v = *mMovie->videoTracks().front();
    const long long index = frameIndex(in);
    // Maps a position on the track to one in the media. When there is none, out is left untouched
    // and NoSample is returned.
    const long long m = index < 0 ? -1 : v.TrackSampleToMediaSample(index);
    if (m == -1)
        return Errors::NoSample;
    out = MediaTimeBase<long long>(m * mFormat.frameDuration, mFormat.frameDurationScale);
    return Errors::NoError;
}

// Answers in one of two ways: with wholeGop set on a long-GOP clip it lists each sample needed to
// decode the group, in decode order; otherwise it lists one sample. For long-GOP clips the bounds
// of the group are worked out in both cases.
void FileParserQT::getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool wholeGop)
{
    if (!IsVideoActive()) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const Vyn::QT::VideoTrack& v = *mMovie->videoTracks().front();
    const long long D = mFormat.frameDuration, T = mFormat.frameDurationScale;
    // One frame in the caller's timescale, so 3600 at 25 fps in 90000.
    const long long L = time.timescale == T ? D : (long long)(double(time.timescale) * double(D) / double(T));
    const long long index = frameIndex(time);
    const long long c = index < 0 ? -1 : v.TrackSampleToMediaSample(index);
    if (c == -1 || index >= mFrameCount) {
        out.error = Errors::BeyondEnd;
        return;
    }
    const long long d = v.DecodeSampleToDisplaySample(c);
    const long long s = v.TrackTimeToMediaTime(0, nullptr) / v.dominantDuration();

    std::vector<long long> list; // media samples in decode order, or one display sample
    bool displayList = false;
    long long gopStart = c, gopSize = 1;
    const bool longGop = isLongGop(mFormat.image.type) && v.KeyFramesKnown();
    if (longGop) {
        gopStart = v.GetPrecedingKeyFrame(c);
        long long u = v.GetNextKeyFrame(gopStart);
        // No later key frame means that the group runs to the end of the clip.
        if (u == -1)
            u = mFrameCount;
        // A sample shown before its own key frame may refer to the group before, so decoding has
        // to start one key frame earlier. With key frames at 0, 12 and 24 and sample 13 shown
        // ahead of 12, a request for 13 starts at 0 and u becomes 12.
        if (gopStart < c && gopStart != 0 && d < v.DecodeSampleToDisplaySample(gopStart)) {
            const long long k = v.GetPrecedingKeyFrame(gopStart - 1);
            if (k >= 0) {
                u = gopStart;
                gopStart = k;
            }
        }
        long long w = u;
        if (u != mFrameCount) {
            w = v.GetNextKeyFrame(u);
            if (w == -1)
                w = mFrameCount;
        }
        long long leadingEnd = -1;
        // Looks for samples that follow the next key frame in the file but are shown before it.
        // They need that key frame, so the group is extended through the last of them. The size
        // limit keeps a long group from being scanned.
        if (u < w && w - u <= kMaxGopFrames) {
            const long long du = v.DecodeSampleToDisplaySample(u);
            for (long long j = u; j < w; ++j)
                if (v.DecodeSampleToDisplaySample(j) < du)
                    leadingEnd = j;
        }
        const long long last = leadingEnd >= 0 ? leadingEnd : u - 1;
        // In the example with key frames at 0, 12 and 24, if 13 and 14 are shown before 12, last
        // is 14 and the size is 15.
        gopSize = last - gopStart + 1;
        // Checked before the list is reserved, so sample tables with an implausible group cannot
        // cause a huge allocation.
        if (gopSize <= 0 || gopSize > kMaxGopFrames) {
            out.error = Errors::NotRecognised;
            return;
        }
        if (wholeGop) {
            list.reserve(size_t(gopSize));
            for (long long j = gopStart; j <= last; ++j)
                list.push_back(j);
            out.requestedSample = c;
        }
    }
    if (!longGop || !wholeGop) {
        // The display position counted from the start of the track's media, which is also what
        // requestedSample reports in this case.
        const long long f = d - s;
        list.assign(1, v.DecodeSampleToDisplaySample(f));
        displayList = true;
        if (v.KeyFramesKnown() && v.GetPrecedingKeyFrame(f) == f)
            out.isKeyFrame = true;
        out.requestedSample = f;
    }
    // These describe the surrounding group even when a single frame is listed. For clips without
    // key-frame handling they are the media sample itself and 1.
    out.firstSample = gopStart;
    out.sampleCount = uint32_t(gopSize);
    out.reserve(list.size());
    for (long long e : list) {
        const long long t = (displayList ? e : v.DecodeSampleToDisplaySample(e)) - s;
        const long long offset = v.GetSampleOffset(t);
        const uint32_t size = v.GetSampleSize(t);
        // A listed sample the tables cannot place is no sample to read.
        if (offset < 0 || size == 0) {
            // Entries added before this one stay in out, so a caller has to look at error before
            // using the lists.
            out.error = Errors::BeyondEnd;
            return;
        }
        out.push_back(offset, size, MediaTimeBase<long long>(t * D, T));
    }
    out.separateFile = false;
    out.count = uint32_t(out.offsets.size());
    // Covers all listed samples: 15 frames of 3600 ticks make 54000.
    out.duration = (long long)out.count * L;
    out.dataInfo = v.largestSampleSize();
    out.error = Errors::NoError;
}

void FileParserQT::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out)
{
    if (!IsAudioActive()) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const auto& tracks = mMovie->audioTracks();
    const Vyn::QT::AudioTrack& a = *tracks.front();
    long long value = time.value;
    // Equal timescales skip the conversion through double, so those times stay exact.
    if (time.timescale != a.mediaTimeScale()) {
        if (time.timescale <= 0) {
            out.error = Errors::BeyondEnd;
            return;
        }
        value = (long long)(double(time.value) * double(a.mediaTimeScale()) / double(time.timescale));
    }
    if (value < 0 || value >= a.trackDuration()) {
        out.error = Errors::BeyondEnd;
        return;
    }
    out.separateFile = false;
    out.error = Errors::NoError;
    // The first track's position in its sample table, used for the other tracks as well: value
    // 48000 with a duration of 1024 gives 46.
    const long long i = value / a.dominantDuration();
    out.dataInfo = 0;
    // AAC is returned one packet at a time from the first track, and a size of 0 means there is no
    // packet to read.
    if (mFormat.audio.type == AudioFormat::AAC) {
        const uint32_t size = a.GetSampleSize(i);
        if (size != 0) {
            out.push_back(a.GetSampleOffset(i), size, time);
            out.count = uint32_t(a.dominantDuration());
            out.duration = a.dominantDuration();
        } else {
            out.count = 0;
            out.duration = 0;
            out.error = Errors::GeneralFailure;
        }
        return;
    }
    // Starts at one second of samples and is cut to the shortest contiguous run among the tracks,
    // so that one count fits them all. Runs of 48000 and 12000 samples at 48000 Hz give 12000.
    long long n = (long long)a.rate();
    std::vector<long long> offsets;
    for (const Vyn::QT::AudioTrack* t : tracks) {
        offsets.push_back(t->GetSampleOffset(i));
        n = std::min<long long>(n, t->TrackSampleToContiguousSampleCount(i));
    }
    const uint32_t bytes = AudioFormat::bytesPerSample(mFormat.audio.type);
    for (size_t k = 0; k < tracks.size(); ++k) {
        const unsigned long long size = (unsigned long long)bytes * (unsigned long long)std::max(n, 0LL) * tracks[k]->channels();
        // A track that cannot be read still gets an entry, of size 0, so that entry k always
        // belongs to track k. The error stays set even if later tracks succeed.
        if (offsets[k] == -1 || size > 0xFFFFFFFFull) {
            out.push_back(offsets[k], 0, time);
            out.error = Errors::GeneralFailure;
        } else {
            out.push_back(offsets[k], uint32_t(size), time);
        }
    }
    out.count = uint32_t(std::max(n, 0LL));
    out.duration = std::max(n, 0LL);
}

bool FileParserQT::getCodecParameters(ImageFormat::Formats format, GenericCodecDescriptor& descriptor)
{
    // Cleared first, so a false result never leaves data from an earlier call in the descriptor.
    descriptor.kind = 0;
    descriptor.data.reset();
    // The caller must name the clip's own type, and only long-GOP types have a descriptor here.
    if (mFormat.image.type == ImageFormat::NoImage || mFormat.image.type != format || !isLongGop(format) || !mMovie
        || mMovie->videoTracks().empty())
        return false;
    char* data = nullptr;
    long length = 0;
    if (!mMovie->videoTracks().front()->GetDecoderDesc(&data, &length))
        return false;
    std::shared_ptr<IBuffer> b = MallocBuffer::alloc((unsigned long)length);
    if (!b || !b->data || b->capacity < (unsigned long)length)
        return false;
    // The bytes are copied, so the descriptor does not depend on memory of mMovie, which the next
    // parse resets.
    std::memcpy(b->data, data, size_t(length));
    b->size = uint32_t(length);
    descriptor.data = b;
    return true;
}

bool FileParserQT::getCodecParameters(MovDecoderParameters& parameters)
{
    if (!IsVideoActive())
        return false;
    // Hands over the whole sample description of the first video track for any active image type,
    // where the generic overload serves long-GOP types only.
    const std::vector<uint8_t>& d = mMovie->videoTracks().front()->description();
    std::shared_ptr<IBuffer> b = MallocBuffer::alloc(d.size());
    if (!b || !b->data)
        return false;
    std::memcpy(b->data, d.data(), d.size());
    b->size = uint32_t(d.size());
    parameters.description = b;
    return true;
}

bool FileParserQT::getCodecParameters(Mp4aDecoderParameters& parameters)
{
    // Tests the type directly, so PCM clips and sound that parseAudio turned down get false, with
    // parameters left unchanged.
    if (mFormat.audio.type != AudioFormat::AAC || !mMovie || mMovie->audioTracks().empty())
        return false;
    char* data = nullptr;
    long length = 0;
    if (!mMovie->audioTracks().front()->GetEsdsData(&data, &length))
        return false;
    std::shared_ptr<IBuffer> b = MallocBuffer::alloc((unsigned long)length);
    if (!b || !b->data)
        return false;
    std::memcpy(b->data, data, size_t(length));
    b->size = uint32_t(length);
    parameters.esds = b;
    return true;
}

} // namespace MediaLib
