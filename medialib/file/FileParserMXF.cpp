/*
 * Turns one MXF file into a clip format and into the byte range of each video frame or audio
 * block. Parsing builds the MXFParser wrapper, sorts the default tracks into a picture and a sound
 * list and fills mFormat; the later queries answer from that same wrapper. The wrapper holds one
 * selected track as shared state, so the offset and mapping queries select their own track before
 * reading it, while getClipLength reports whichever track is selected at the time. Both picture
 * and sound are located by clip frame number.
 */
#include "FileParserMXF.h"

#include "MediaLog.h"
#include "VynCTimeCode.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/filesystem.hpp>

#include <cmath>
#include <cstring>

namespace MediaLib {

namespace fs = boost::filesystem;

namespace {

// Compared with a track's container label, whereas kDnxhdCoding is compared with its coding label.
const MXFParser::UL kAvidMjpegClipWrapped = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                             0x0e, 0x04, 0x03, 0x01, 0x02, 0x01, 0x00, 0x00};
const MXFParser::UL kDnxhdCoding = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                    0x0e, 0x04, 0x02, 0x01, 0x02, 0x04, 0x01, 0x00};
// The frame ids accepted when the coding label itself yields no id, that is when compressionId()
// returns 0.
const int kVc3Ids[] = {1235, 1237, 1238, 1241, 1242, 1243, 1250, 1251, 1252, 1253};

constexpr uint32_t kDnxhdFourCC = 0x6E645641; // "AVdn" in memory order
constexpr uint32_t kMjpegFourCC = 0x47504A4D; // "MJPG" in memory order

// Casting a long double outside the range of long long is undefined, so the value is first pinned
// to 9.0e18 either way, just inside the limit of about 9.22e18. The first test is negated so that
// NaN lands in it too and becomes 0.
long long clampCount(long double v)
{
    if (!(v > -9.0e18L))
        return v != v ? 0 : -9000000000000000000LL;
    return v < 9.0e18L ? (long long)v : 9000000000000000000LL;
}

bool knownVc3(int id) { return std::find(std::begin(kVc3Ids), std::end(kVc3Ids), id) != std::end(kVc3Ids); }

// Samples of a sound track: its duration converted from its edit rate to its sampling rate.
long long trackSamples(const MXFParser::Track& t)
{
    if (t.editRate.num <= 0 || t.editRate.den <= 0 || t.samplingRate.num <= 0 || t.samplingRate.den <= 0)
        return 0;
    // 300 edit units at 30000/1001 with 48000/1 sampling give 300 * 1001 * 48000 / 30000 = 480480
    // samples. Long double keeps the products from overflowing 64-bit integers.
    return (long long)std::llround((long double)t.duration * t.editRate.den * t.samplingRate.num
                                   / ((long double)t.editRate.num * t.samplingRate.den));
}

} // namespace

std::wstring getClipNameFromFileName(const fs::path& path)
{
    // "shotV", "shotA2" and "shotA12" all give "shot", while "shotA25" gives "" because a
    // two-digit suffix must start with 1. Matching is case-sensitive, and a stem that is only a
    // suffix also gives "".
    const std::wstring stem = pathWide(path.stem());
    const size_t n = stem.size();
    if (n >= 1 && stem[n - 1] == L'V')
        return stem.substr(0, n - 1);
    if (n >= 2 && stem[n - 2] == L'A' && stem[n - 1] >= L'1' && stem[n - 1] <= L'9')
        return stem.substr(0, n - 2);
    if (n >= 3 && stem[n - 3] == L'A' && stem[n - 2] == L'1' && stem[n - 1] >= L'0' && stem[n - 1] <= L'9')
        return stem.substr(0, n - 3);
    return std::wstring();
}

Errors::Error FileParserMXF::create(const fs::path& path, std::shared_ptr<FileParser>& out)
{
    out = std::make_shared<FileParserMXF>(path);
    return Errors::NoError;
}

void registerMxfParser() { FileParser::registerParser(L".mxf", &FileParserMXF::create); }

FileParserMXF::FileParserMXF(const fs::path& path) : FileParser(path) { mFlags |= KeepFileOpen; }

FileParserMXF::~FileParserMXF() = default;

void FileParserMXF::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    // Everything is rebuilt from the path, so a repeated parse keeps no tracks of an earlier one.
    mWrapper.reset(new MXFParser(pathWide(mPath).c_str()));
    mVideoTracks.clear();
    mAudioTracks.clear();
    if (!mWrapper->hasReader() || !mWrapper->hasClip()) {
        logLine("FileParserMXF: %s: %s", mPath.string().c_str(), mWrapper->reason().c_str());
        // NotRecognised passes through; any other failure of the wrapper is reported as
        // Unsupported.
        mStatus = mWrapper->status() == Errors::NotRecognised ? Errors::NotRecognised : Errors::Unsupported;
        return;
    }
    mWrapper->findDefaultTracks(mVideoTracks, mAudioTracks);
    // A refused file answers no offset queries.
    auto refuse = [this](Errors::Error status) {
        mVideoTracks.clear();
        mAudioTracks.clear();
        mStatus = status;
    };
    // The stored format is loaded first so that fields not set below keep their values. The two
    // types are then reset, or a file without picture or sound would inherit them.
    if (store)
        store->getFormat(mFormat);
    mFormat.image.type = ImageFormat::NoImage;
    mFormat.audio.type = AudioFormat::NoAudio;
    mFormat.container = ClipFormat::MXF;
    const MXFParser::Rational rate = mWrapper->clipRate();
    mFormat.frameDuration = rate.den;
    mFormat.frameDurationScale = rate.num;
    bool haveSound = false;
    for (size_t i = 0; i < mWrapper->trackCount(); ++i) {
        // The selection must come first: getClipLength, called below, takes no track and reads the
        // selected one.
        mWrapper->selectTrack(i);
        const MXFParser::Track& t = mWrapper->currentTrack();
        if (t.kind == 1) {
            const int id = mWrapper->compressionId();
            if (id != 0 || MXFParser::sameUL(t.codingLabel, kDnxhdCoding)) {
                // The label's id must be the one in the frame header.
                const int inFrame = mWrapper->frameCompressionId();
                // A label id of 1237 with 1238 in the frame is refused; with no id in the label,
                // 1238 is accepted because it is in kVc3Ids.
                if (id != 0 ? inFrame != id : !knownVc3(inFrame)) {
                    logLine("FileParserMXF: VC-3 label %d does not match frame id %d", id, inFrame);
                    return refuse(Errors::Unsupported);
                }
                mFormat.image.type = ImageFormat::DNxHD;
                mFormat.image.fourCC = kDnxhdFourCC;
            } else if (MXFParser::sameUL(t.containerLabel, kAvidMjpegClipWrapped)) {
                mFormat.image.type = ImageFormat::MJPEG;
                mFormat.image.fourCC = kMjpegFourCC;
            } else {
                logLine("FileParserMXF: picture essence other than VC-3 or clip-wrapped Motion JPEG");
                return refuse(Errors::Unsupported);
            }
            mFormat.image.width = t.width;
            mFormat.image.height = t.height;
            // This cannot fail here, since hasClip() was checked above, and it measures the
            // picture track just selected.
            MediaTimeBase<long long> length;
            getClipLength(length);
            long long frames = 0;
            // The length was built as frames times D over T, so dividing by D gives the frames
            // back: 100 frames at 30000/1001 are 100100 ticks, and 100100 / 1001 = 100.
            const long long D = mFormat.frameDuration, T = mFormat.frameDurationScale;
            if (length.timescale == T)
                frames = D ? length.value / D : 0;
            else if (D && std::fabs(double(length.timescale) / 1001.0 - double(T) / double(D)) < 0.01)
                frames = length.value / 1001;
            else if (D && length.timescale)
                frames = clampCount((long double)length.value * T / ((long double)length.timescale * D));
            if (store)
                store->setValue<long long>(L"MediaLib:clipFrameCount", frames);
            mFormat.image.fieldOrder = t.frameLayout == 0 ? 1 : t.frameLayout == 1 ? 2 : 0;
        } else {
            // Sound queries use the first entry of mAudioTracks only, so a second sound track
            // could not be reached through them.
            if (haveSound) {
                logLine("FileParserMXF: a second sound track");
                return refuse(Errors::Unsupported);
            }
            haveSound = true;
            switch (t.bits) {
            case 8: mFormat.audio.type = AudioFormat::pcm8bit; break;
            case 16: mFormat.audio.type = AudioFormat::pcm16bit; break;
            case 24: mFormat.audio.type = AudioFormat::pcm24bit; break;
            case 32: mFormat.audio.type = AudioFormat::pcm32bit; break;
            // An unlisted bit depth does not refuse the file; the picture stays usable and the
            // sound type is NoAudio.
            default: mFormat.audio.type = AudioFormat::NoAudio; break;
            }
            // Whole hertz only: 48000000/1001 becomes 47952.
            mFormat.audio.sampleRate = t.samplingRate.den ? uint32_t(t.samplingRate.num / t.samplingRate.den) : 0;
            mFormat.audio.channels = t.kind == 2 ? t.channels : 0;
            mFormat.audio.bigEndian = false;
            if (store)
                store->setValue<unsigned long long>(L"MediaLib:audioSampleCount", (unsigned long long)trackSamples(t));
        }
    }
    // Start timecode: the playout start, at the clip's rate.
    long long start = 0;
    unsigned base = 0;
    bool drop = false;
    if (store && mWrapper->playoutStartTimecode(start, base, drop) && base != 0 && mFormat.frameDuration != 0) {
        const double fps = double(mFormat.frameDurationScale) / double(mFormat.frameDuration);
        // Start is counted in the timecode's own base and is rescaled to the rounded clip rate:
        // 90000 at base 25 in a 50 fps clip becomes 180000. Rounding fps lets 29.97 count in 30s.
        const long long frames = std::llround(double(start) * std::round(fps) / double(base));
        if (frames > 0) {
            const Vyn::Util::TimeCodeFormat tcf = Vyn::Util::tcfFromFps(fps, drop);
            store->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromFrame(tcf, frames));
        }
    }
    if (store)
        store->setFormat(mFormat);
    mStatus = Errors::NoError;
}

// The unit depends on the selected track: clip frames for picture, samples for sound. 480000
// samples at 48000/1 are returned as 480000 over 48000, which is ten seconds.
Errors::Error FileParserMXF::getClipLength(MediaTimeBase<long long>& length)
{
    if (!mWrapper || !mWrapper->hasClip())
        return Errors::GeneralFailure;
    const MXFParser::Track& t = mWrapper->currentTrack();
    if (t.kind == 1) {
        const MXFParser::Rational r = mWrapper->clipRate();
        length = MediaTimeBase<long long>(mWrapper->clipDuration() * r.den, r.num);
    } else
        length = MediaTimeBase<long long>(trackSamples(t) * t.samplingRate.den, t.samplingRate.num);
    return Errors::NoError;
}

void FileParserMXF::getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool)
{
    if (!mWrapper || mVideoTracks.empty()) {
        out.error = Errors::GeneralFailure;
        return;
    }
    // An audio query may have moved the selection, so it is set again on each call.
    mWrapper->selectTrack(size_t(mVideoTracks[0]));
    const MXFParser::Rational r = mWrapper->clipRate();
    if (mWrapper->currentTrack().kind != 1 || time.timescale <= 0 || time.value < 0 || r.den <= 0) {
        out.error = Errors::BeyondEnd;
        return;
    }
    // The frame that contains the time, rounded down: at 30000/1001 and timescale 30000, 2002
    // gives frame 2 and 3000 gives 2 as well.
    const long long F = clampCount((long double)time.value * r.num / time.timescale / r.den);
    long long offset = 0, size = 0;
    // push_back is handed a 32-bit size, so a larger one is turned down before the cast could cut
    // it.
    if (!mWrapper->sampleOffsetInFile(F, offset, size) || size > 0xFFFFFFFFll) {
        out.error = Errors::BeyondEnd;
        return;
    }
    out.requestedSample = F;
    out.firstSample = F;
    out.count = 1;
    out.sampleCount = 1;
    out.isKeyFrame = true;
    // One frame in the caller's timescale: at 25/1 and timescale 90000 this is 3600.
    out.duration = time.timescale == r.num ? r.den : (long long)(double(r.den) * double(time.timescale) / double(r.num));
    out.separateFile = false;
    out.push_back(offset, unsigned(size), time);
    out.error = Errors::NoError;
}

void FileParserMXF::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out)
{
    if (!mWrapper || mAudioTracks.empty()) {
        out.error = Errors::GeneralFailure;
        return;
    }
    mWrapper->selectTrack(size_t(mAudioTracks[0]));
    const MXFParser::Track& t = mWrapper->currentTrack();
    const MXFParser::Rational r = mWrapper->clipRate();
    if (t.kind == 1 || time.timescale <= 0 || time.value < 0 || r.den <= 0 || t.samplingRate.den <= 0) {
        out.error = Errors::BeyondEnd;
        return;
    }
    const long long sample = clampCount((long double)time.value * t.samplingRate.num / time.timescale / t.samplingRate.den);
    // The block is looked up by clip frame, as for video, while sample is the position at the
    // sampling rate.
    const long long F = clampCount((long double)time.value * r.num / time.timescale / r.den);
    long long offset = 0, size = 0;
    if (!mWrapper->sampleOffsetInFile(F, offset, size) || size > 0xFFFFFFFFll) {
        out.error = Errors::BeyondEnd;
        return;
    }
    out.requestedSample = sample;
    out.firstSample = sample;
    // A block of 7680 bytes with a blockAlign of 4 holds 1920 samples; at 48000 Hz and timescale
    // 90000 its duration is 3600.
    out.count = t.blockAlign ? uint32_t(size / t.blockAlign) : 0;
    out.sampleCount = out.count;
    out.duration = t.samplingRate.num ? clampCount((long double)out.count * t.samplingRate.den * time.timescale / t.samplingRate.num) : 0;
    out.dataInfo = t.blockAlign;
    out.separateFile = false;
    out.push_back(offset, unsigned(size), time);
    out.error = Errors::NoError;
}

void FileParserMXF::audioMapping(unsigned short& mask)
{
    mask = 0;
    if (!mWrapper || mAudioTracks.empty())
        return;
    mWrapper->selectTrack(size_t(mAudioTracks[0]));
    const MXFParser::Track& t = mWrapper->currentTrack();
    const unsigned n = t.kind == 2 ? t.channels : 0;
    // One bit per channel from bit 0, so two channels give 3. From 16 channels on the mask is
    // full, which also keeps the shift below the width of unsigned.
    mask = n >= 16 ? 0xFFFF : static_cast<unsigned short>((1u << n) - 1);
}

void FileParserMXF::findAdditionalFiles(std::vector<fs::path>& files)
{
    if (!mWrapper || !mWrapper->hasReader() || mWrapper->materialTrackCount() == 0)
        return;
    const std::wstring name = getClipNameFromFileName(mPath);
    const size_t tracks = mWrapper->materialTrackCount();
    // Counts this file itself, so a name search ends once there are as many files as material
    // tracks.
    size_t known = 1;
    boost::system::error_code ec;
    // A bare file name has no parent path, and an empty path cannot be listed.
    const fs::path folder = mPath.has_parent_path() ? mPath.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && (name.empty() || known < tracks); it.increment(ec)) {
        boost::system::error_code e2;
        const fs::path entry = it->path();
        if (fs::is_directory(entry, e2) || fs::equivalent(entry, mPath, e2))
            continue;
        if (!name.empty()) {
            if (getClipNameFromFileName(entry) == name) {
                files.push_back(entry);
                ++known;
            }
            continue;
        }
        // Without a usable name each file is opened and its material package compared, and the
        // track count does not end this scan early.
        MXFParser other(pathWide(entry).c_str());
        if (other.hasReader() && other.materialPackageUID() == mWrapper->materialPackageUID())
            files.push_back(entry);
    }
}

} // namespace MediaLib
