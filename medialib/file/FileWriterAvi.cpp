/*
 * Turns a clip format into AVI stream descriptions, writes the packets through one AVIFile and
 * keeps the pictures in step with the packet times. onOpen has to succeed first, as it makes mFile
 * and sets the running durations; writePacket then compares each picture's time with mNextVideo to
 * find gaps, and onClose compares the two durations to pad the end. Write failures are read back
 * from the AVIFile through latched(), not from each call's result. The metadata goes in last, by
 * path, once the file is closed.
 */
#include "FileWriterAvi.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "VynText.h"

#include <exempi/xmp.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace MediaLib {

namespace {

// Works in double and cuts off the fraction: 1001 at 30000 becomes 1601 at 48000 (1601.6 before
// the cut). A zero source timescale gives 0, so there is no division by it.
long long convert(long long x, long long from, long long to)
{
    if (from == to || from == 0)
        return from == to ? x : 0;
    return static_cast<long long>(double(to) * double(x) / double(from));
}

} // namespace

void FileWriterAvi::putXmp(const std::string& path, const MetaDataStore& store)
{
    if (!init_xmp())
        return;
    XmpFilePtr f = xmp_files_open_new(path.c_str(), XmpOpenFileOptions(XMP_OPEN_FORUPDATE | XMP_OPEN_USESMARTHANDLER));
    if (!f)
        f = xmp_files_open_new(path.c_str(), XmpOpenFileOptions(XMP_OPEN_FORUPDATE | XMP_OPEN_USEPACKETSCANNING));
    if (!f)
        return;
    XmpPtr meta = xmp_new_empty();
    if (meta && store.getAsXMP(meta) && xmp_files_can_put_xmp(f, meta))
        xmp_files_put_xmp(f, meta);
    if (meta)
        xmp_free(meta);
    // The toolkit writes its changes to disk on closing; the put above only hands it the new
    // metadata.
    xmp_files_close(f, XMP_CLOSE_NOOPTION);
    xmp_files_free(f);
}

Errors::Error FileWriterAvi::create(const ClipFormat& format, std::shared_ptr<FileWriter>& out)
{
    // The constructor is protected, out of reach of std::make_shared, hence the plain new. init
    // needs the shared pointer, so it runs once w owns the object.
    std::shared_ptr<FileWriter> w(new FileWriterAvi(format));
    w->init(w);
    out = w;
    return Errors::NoError;
}

std::vector<ImageFormat> FileWriterAvi::getImageFormats()
{
    std::vector<ImageFormat> list;
    // These are the types the compression switch in onOpen accepts; a type added here needs a case
    // there.
    for (ImageFormat::Formats f : {ImageFormat::YUV8Bit, ImageFormat::YUV10Bit, ImageFormat::RGB10Bit, ImageFormat::MJPEG,
                                   ImageFormat::BGRA8Bit}) {
        ImageFormat i;
        i.type = f;
        list.push_back(i);
    }
    return list;
}

Errors::Error FileWriterAvi::onOpen()
{
    const ImageFormat& img = mFormat.image;
    tagVIDEOINFOHEADER vi;
    std::memset(&vi, 0, sizeof vi);
    vi.bmiHeader.biSize = 40;
    vi.bmiHeader.biWidth = int32_t(img.width);
    vi.bmiHeader.biHeight = int32_t(img.height);
    vi.bmiHeader.biPlanes = 1;
    // Counted in units of 100 ns: 1001 / 30000 gives 333666. A zero timescale gives 0.
    vi.AvgTimePerFrame = mFormat.frameDurationScale == 10000000
                             ? uint64_t(mFormat.frameDuration)
                             : (mFormat.frameDurationScale
                                    ? uint64_t(double(mFormat.frameDuration) * 10000000.0 / double(mFormat.frameDurationScale))
                                    : 0);
    // A row size set in the format wins. Otherwise it follows from the width: case 17 turns 1920
    // into 40 * 128 = 5120 bytes, and the 256-byte rounding turns 720 into 3072.
    uint32_t row = img.rowSize;
    const uint32_t w = img.width;
    if (!row) {
        switch (img.type) {
        case 11: case 12: row = 3 * w; break;
        case 13: case 14: case 15: case 18: row = 4 * w; break;
        case 16: case 24: case 25: case 26: row = 2 * w; break;
        case 17: row = (w + 47) / 48 * 128; break;
        case 19: case 20: case 21: case 22: case 23: row = (4 * w + 252) & ~0xFFu; break;
        default: row = 0;
        }
    }
    vi.bmiHeader.biSizeImage = img.height * row;
    // The codes are stored low byte first, so 0x59565955 reads as UYVY in the file. Other types
    // leave here, before any file is made.
    switch (img.type) {
    case ImageFormat::YUV8Bit: vi.bmiHeader.biBitCount = 16; vi.bmiHeader.biCompression = 0x59565955; break; // UYVY
    case ImageFormat::YUV10Bit: vi.bmiHeader.biBitCount = 20; vi.bmiHeader.biCompression = 0x30313276; break; // v210
    case ImageFormat::BGRA8Bit: vi.bmiHeader.biBitCount = 32; vi.bmiHeader.biCompression = 0; break;
    case ImageFormat::RGB10Bit: vi.bmiHeader.biBitCount = 30; vi.bmiHeader.biCompression = 0x30313272; break; // r210
    case ImageFormat::MJPEG: vi.bmiHeader.biBitCount = 24; vi.bmiHeader.biCompression = 0x47504A4D; break; // MJPG
    default: return Errors::Unsupported;
    }
    VideoStreamInfo video(&vi);
    // Holds plain pointers, so video and the object audio owns must live until open returns. The
    // order sets the stream numbers writePacket uses: 0 for pictures, 1 for sound.
    std::vector<const StreamInfo*> streams{&video};
    std::unique_ptr<AudioStreamInfo> audio;
    mHasAudio = mFormat.audio.type != AudioFormat::NoAudio && mFormat.audio.channels != 0;
    if (mHasAudio) {
        uint16_t bits = 8;
        switch (mFormat.audio.type) {
        case AudioFormat::pcm16bit: bits = 16; break;
        case AudioFormat::pcm32bit: bits = 32; break;
        case AudioFormat::pcm24bit: bits = 24; break;
        default: break;
        }
        WAVEFORMATEXTENSIBLE f;
        std::memset(&f, 0, sizeof f);
        f.Format.nChannels = uint16_t(mFormat.audio.channels);
        f.Format.nSamplesPerSec = mFormat.audio.sampleRate;
        f.Format.wBitsPerSample = bits;
        // Bytes of one sample across all channels: 24-bit stereo gives 6, and at 48000 Hz 288000
        // bytes a second.
        f.Format.nBlockAlign = uint16_t(mFormat.audio.channels * bits / 8);
        f.Format.nAvgBytesPerSec = mFormat.audio.sampleRate * f.Format.nBlockAlign;
        if (mFormat.audio.type == AudioFormat::pcm32bit || mFormat.audio.type == AudioFormat::pcm24bit) {
            f.Format.wFormatTag = kWaveFormatExtensible;
            // The extensible format's size beyond the basic structure: 2 + 4 + 16 bytes.
            f.Format.cbSize = 22;
            f.wValidBitsPerSample = bits;
            std::memcpy(f.SubFormat, kSubtypePcm, 16);
        } else {
            f.Format.wFormatTag = kWaveFormatPcm;
        }
        audio.reset(new AudioStreamInfo(&f.Format));
        streams.push_back(audio.get());
    }
    const std::string path = Vyn::Util::Text::wide_to_utf8(getClipPath());
    mFile.reset(new AVIFile());
    mFile->setSegmentSize(mSegmentSize);
    mNextVideo = MediaTime(0, kDefaultTimescale);
    mVideoDuration = MediaTime(0, mFormat.frameDurationScale);
    mAudioDuration = MediaTime(0, mFormat.audio.type != AudioFormat::NoAudio ? mFormat.audio.sampleRate : 48000);
    if (path.empty() || mFile->open(path.c_str(), streams) != 0) {
        logLine("FileWriterAvi: %s cannot be created", path.c_str());
        // Without mFile, isOpened is false and onClose returns at once.
        mFile.reset();
        return Errors::CannotOpen;
    }
    mStream->getMetaData()->noteMadeFile(MetaDataStore::kMadeMedia, mFile->fd());
    return Errors::NoError;
}

// Whole frames only; a part of a frame is cut off. With 1001 / 30000, a difference of 6006 at
// timescale 90000 is 2 frames. The middle case serves a timescale such as 30000 with a clip given
// as 100 / 2997: both mean 29.97, so a frame lasts 1001 units. The last product is taken in 128
// bits so that large times cannot overflow.
long long FileWriterAvi::framesIn(long long g, long long q) const
{
    const long long F = mFormat.frameDuration;
    const long long T = mFormat.frameDurationScale;
    if (F == 0 || q == 0)
        return 0;
    if (q == T)
        return g / F;
    if (std::fabs(float(q) / 1001.0f - float(T) / float(F)) < 0.01f)
        return g / 1001;
    return static_cast<long long>((__int128)g * T / ((__int128)q * F));
}

Errors::Error FileWriterAvi::latched() const
{
    if (!mFile || !mFile->error())
        return Errors::NoError;
    return Errors::forWriteErrno(mFile->error(), Errors::FileWriteFailed);
}

Errors::Error FileWriterAvi::writePacket(MediaData& d)
{
    // mNextVideo stays as it was, so the next good picture sees a gap and fills it.
    if (d.isFailed())
        return Errors::NoError;
    // Sound is counted before the checks below, even when the file has no audio stream; onOpen
    // gives the duration a timescale for that case too.
    if (d.isAudio()) {
        const MediaTime end = d.getEndTime();
        const long long start = convert(d.time.value, d.time.timescale, end.timescale);
        mAudioDuration.value += convert(end.value - start, end.timescale, mAudioDuration.timescale);
    }
    if ((d.isAudio() && !mHasAudio) || (d.isVideo() && mFormat.image.type == ImageFormat::NoImage)
        || (!d.isAudio() && !d.isVideo()))
        return Errors::NoError;
    if (!isOpened())
        return Errors::FileAccess;
    if (Errors::Error e = latched())
        return e;
    if (d.isVideo()) {
        const long long q = d.time.timescale;
        long long n = 0;
        // Zero means no picture has come yet, so a clip starting at a late time gets no repeats in
        // front. After a picture at 2002 with frames of 1001, 3003 is expected; one at 5005 gives
        // n = 2.
        if (mNextVideo.value != 0)
            n = framesIn(d.time.value - convert(mNextVideo.value, mNextVideo.timescale, q), q);
        if (n < 0)
            n = 0;
        const long long F = mFormat.frameDuration;
        // Follows the packet times: the whole gap counts, also where the cap below limits the
        // repeats.
        mVideoDuration.value += convert(F * (n + 1), mFormat.frameDurationScale, mVideoDuration.timescale);
        // At most one second of repeats, and none past a full index.
        const long long cap = F ? std::max<long long>(1, mFormat.frameDurationScale / F) : 0;
        for (long long i = 0; i < std::min(n, cap); ++i)
            if (mFile->drop_frame(0) != 0)
                break;
        mNextVideo = MediaTime(d.time.value + (q == mFormat.frameDurationScale ? F : convert(F, mFormat.frameDurationScale, q)), q);
    }
    std::shared_ptr<IBuffer> b = d.getData(0);
    if (b && b->data)
        mFile->write_frame(d.isVideo() ? 0 : 1, b->data, b->size, true);
    return latched();
}

Errors::Error FileWriterAvi::onClose()
{
    if (!mFile)
        return Errors::NoError;
    if (mFormat.image.type != ImageFormat::NoImage && mFile->opened()) {
        // Needs the file still open. When the pictures are at least as long as the sound, frames
        // is 0 or negative and the loop adds nothing.
        const long long q = mAudioDuration.timescale;
        const long long diff = mAudioDuration.value - convert(mVideoDuration.value, mVideoDuration.timescale, q);
        const long long frames = framesIn(diff, q);
        const long long cap = mFormat.frameDuration ? std::max<long long>(1, mFormat.frameDurationScale / mFormat.frameDuration) : 0;
        for (long long i = 0; i < std::min(frames, cap); ++i)
            if (mFile->drop_frame(0) != 0)
                break;
    }
    if (mFile->opened())
        mFile->close();
    // Read before the reset, since the error lives in mFile; a failed file gets no XMP.
    const Errors::Error e = latched();
    mFile.reset();
    if (!e && mStream && mStream->getMetaData())
        putXmp(Vyn::Util::Text::wide_to_utf8(getClipPath()), *mStream->getMetaData());
    return e;
}

} // namespace MediaLib
