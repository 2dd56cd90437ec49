/*
 * Turns sound files into media pool audio objects and back, and checks that a saved clip still
 * matches its audio. Loading tries libsndfile first, then a chunk walk for WAV and AIFF, then the
 * platform's native loader; all three yield interleaved 32-bit stereo samples. These are resampled
 * to kRate and packed as 24-bit big-endian frames into an object from the pool. Saving reverses
 * the packing into a 24-bit WAV whose comment holds a base64 block with the switcher hash and an
 * MD5 of the object bytes. Verification reloads the file and compares both.
 */
#include "AudioLoadSave.h"

#include "AudioLoadNative.h"
#include "FileParserAiff.h"
#include "VynCommonQt.h"
#include "WAVFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <md5.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Before C++17 a static constexpr array needs this definition outside the class once its address
// is used, as memcmp and memcpy do below.
constexpr char AudioLoadSave::kMetaId[];

namespace {

// libsndfile reads and writes through the QFile itself: a descriptor handed to it is closed when
// it refuses the file, whatever it is told, and then the file could not go on to another reader.
sf_count_t qfileLength(void* user)
{
    return static_cast<QFile*>(user)->size();
}
sf_count_t qfileSeek(sf_count_t offset, int whence, void* user)
{
    QFile* file = static_cast<QFile*>(user);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start of the file.
    const qint64 base = whence == SEEK_CUR ? file->pos() : whence == SEEK_END ? file->size() : 0;
    // A negative target is refused before QFile sees it, and -1 tells libsndfile that the seek
    // failed.
    if (base + offset < 0 || !file->seek(base + offset))
        return -1;
    return file->pos();
}
sf_count_t qfileRead(void* to, sf_count_t count, void* user)
{
    const qint64 read = static_cast<QFile*>(user)->read(static_cast<char*>(to), count);
    // QFile reports an error as -1, but libsndfile expects a byte count, so an error is handed on
    // as zero bytes.
    return read > 0 ? read : 0;
}
sf_count_t qfileWrite(const void* from, sf_count_t count, void* user)
{
    const qint64 written = static_cast<QFile*>(user)->write(static_cast<const char*>(from), count);
    return written > 0 ? written : 0;
}
sf_count_t qfileTell(void* user)
{
    return static_cast<QFile*>(user)->pos();
}
// The order of the functions must follow the fields of SF_VIRTUAL_IO: length, seek, read, write,
// tell. The table is not const because sf_open_virtual takes a plain pointer.
SF_VIRTUAL_IO qfileIo = {qfileLength, qfileSeek, qfileRead, qfileWrite, qfileTell};

constexpr int kChunkFrames = 1024;
// One frame of an audio object is two channels of three bytes each. The ceiling below gives up one
// frame, which leaves room for the padding frame of an odd count.
constexpr int kFrameBytes = 6;
// The longest audio whose object stays under the ceiling.
constexpr double kCeilingSeconds = double(AudioLoadSave::kMaxAudioBytes / kFrameBytes - 1) / AudioLoadSave::kRate;

void md5Of(const uint8_t* bytes, uint64_t size, uint8_t digest[16])
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, bytes, size_t(size));
    MD5Final(digest, &context);
}

// The readable bytes of an audio object; false when there are none to read.
bool bytesOf(IVynSwitcherAudio* audio, const uint8_t*& bytes, uint64_t& size)
{
    if (!audio)
        return false;
    void* p = nullptr;
    // A null pointer is accepted only with a size of zero, so an empty object counts as readable.
    // Callers must then not pass the pointer to memcmp.
    if (audio->GetBytes(&p) < 0 || (!p && audio->GetSize() != 0))
        return false;
    bytes = static_cast<const uint8_t*>(p);
    size = audio->GetSize();
    return true;
}

// Major formats libsndfile opens that are accepted.
bool acceptedFormat(int format)
{
    // The mask drops the sample coding and byte order, so a container is accepted whatever its
    // coding is.
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_SD2:
    case SF_FORMAT_CAF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
        return true;
    default:
        return false;
    }
}

// The largest number of source frames at `rate` whose audio object stays under the ceiling, and
// never more than kMaxSourceFrames (512 MiB of samples, whatever the rate).
constexpr uint64_t kMaxSourceFrames = 64ull << 20;
uint64_t maxSourceFrames(double rate)
{
    const double outFrames = double(AudioLoadSave::kMaxAudioBytes / kFrameBytes);
    // Converts the ceiling in output frames back to source frames. At twice kRate a file may hold
    // twice as many source frames, until the fixed cap of 67,108,864 takes over; the comparison in
    // double comes before the cast, so a huge rate cannot overflow it.
    const double in = std::floor(outFrames * rate / AudioLoadSave::kRate);
    return in >= double(kMaxSourceFrames) ? kMaxSourceFrames : uint64_t(in);
}

// Cuts the declared frame count to maxSeconds and refuses a file without frames or one longer
// than the largest clip audio (logged).
QString limitFrames(double rate, double maxSeconds, uint64_t& declared)
{
    // Zero or a negative limit means no cut. For example, 2.5 seconds at 44100 Hz keeps
    // floor(110250) = 110250 frames.
    if (maxSeconds > 0) {
        const double limit = std::floor(maxSeconds * rate);
        if (limit < double(declared))
            declared = uint64_t(limit);
    }
    // This also catches a limit so short that it cuts the file to zero frames.
    if (declared == 0)
        return AudioLoadSave::tr("the file holds no frames of audio");
    // The size check runs after the cut, so a very long file is still accepted when maxSeconds
    // brings it under the ceiling.
    if (declared > maxSourceFrames(rate))
        return AudioLoadSave::tr("%L1 frames at %2 Hz is longer than the largest clip audio")
            .arg(static_cast<qulonglong>(declared))
            .arg(rate);
    return QString();
}

// Appends one frame of `channels` samples as a stereo frame (a mono sample to both channels).
void appendFrame(std::vector<int32_t>& samples, const int32_t* frame, int channels)
{
    samples.push_back(frame[0]);
    // The second index depends on the channel count because a mono frame has no element 1 to read.
    samples.push_back(frame[channels == 1 ? 0 : 1]);
}

// The samples of a WAV or AIFF file as its chunk walk finds them: stretches of frames in play
// order (a silent stretch has no bytes in the file) and how each sample is coded.
struct WalkedAudio {
    enum Coding { Unsigned, Signed, Float };
    struct Stretch {
        // Byte offset of the stretch's first frame in the file. It is not used for a silent
        // stretch, which is produced without seeking.
        uint64_t position;
        uint64_t frames;
        bool silent;
    };
    Coding coding = Signed;
    unsigned sampleBytes = 0;
    bool bigEndian = false;
    int channels = 0;
    double rate = 0;
    std::vector<Stretch> stretches;

    uint64_t frames() const
    {
        uint64_t n = 0;
        for (const Stretch& s : stretches)
            n += s.frames;
        return n;
    }

    // One sample as a full-range 32-bit value.
    int32_t sample(const uint8_t* p) const
    {
        uint64_t v = 0;
        // Gathers the bytes with the most significant first. The little-endian bytes 56 34 12
        // (hex) give 0x123456, which the shift below raises to 0x12345600, so every integer width
        // ends up on the same 32-bit scale.
        for (unsigned k = 0; k < sampleBytes; ++k)
            v = v << 8 | (bigEndian ? p[k] : p[sampleBytes - 1 - k]);
        if (coding == Float) {
            double x = 0;
            if (sampleBytes == 4) {
                const uint32_t bits = uint32_t(v);
                float f;
                std::memcpy(&f, &bits, 4);
                x = f;
            } else {
                std::memcpy(&x, &v, 8);
            }
            // Only NaN differs from itself. It becomes silence because clamping and rounding it
            // would give no meaningful sample.
            if (!(x == x))
                return 0;
            // Clamping comes first, since float files may exceed full scale and the product would
            // then leave the 32-bit range.
            return int32_t(std::lrint(std::max(-1.0, std::min(1.0, x)) * 2147483647.0));
        }
        uint32_t top = uint32_t(v << (32 - 8 * sampleBytes));
        // Unsigned samples have their middle at 0x80. Flipping the top bit moves it to zero: 0x80
        // becomes 0x80000000 after the shift and then 0.
        if (coding == Unsigned)
            top ^= 0x80000000u;
        return int32_t(top);
    }
};

// Reads the chunks of a WAV or AIFF file with the media parser's walk, which passes over runs of
// zero padding and unknown chunks; false when it finds no integer or float samples of one or two
// channels there.
bool walkChunks(const QString& path, WalkedAudio& out)
{
    const std::wstring wide = path.toStdWString();
    WAVParser wav(wide.c_str());
    if (wav.parse()) {
        const WAVEFORMATEXTENSIBLE f = wav.audio_fmt();
        uint16_t tag = f.Format.wFormatTag;
        // An extensible format names PCM or float by a GUID that carries the plain tag.
        if (tag == kWaveFormatExtensible) {
            // The extension must be at least 22 bytes long to hold the GUID. Its last 14 bytes
            // have to match the common PCM pattern; the first two are left out because they carry
            // the tag and differ between PCM and float.
            if (f.Format.cbSize < 22 || std::memcmp(f.SubFormat + 2, kSubtypePcm + 2, 14) != 0)
                return false;
            tag = uint16_t(f.SubFormat[0] | f.SubFormat[1] << 8);
        }
        constexpr uint16_t kPcm = 1, kFloat = 3;
        const unsigned bits = f.Format.wBitsPerSample;
        out.sampleBytes = bits / 8;
        out.channels = f.Format.nChannels;
        out.rate = f.Format.nSamplesPerSec;
        // WAV stores 8-bit PCM as unsigned and wider PCM as signed. Widths that are not whole
        // bytes, or are above 32 bits, fall through to the refusal.
        if (tag == kPcm && bits % 8 == 0 && out.sampleBytes >= 1 && out.sampleBytes <= 4)
            out.coding = out.sampleBytes == 1 ? WalkedAudio::Unsigned : WalkedAudio::Signed;
        else if (tag == kFloat && (bits == 32 || bits == 64))
            out.coding = WalkedAudio::Float;
        else
            return false;
        const uint32_t block = f.Format.nBlockAlign;
        // The frame size in the header must agree with width times channels, for example 3 * 2 = 6
        // for 24-bit stereo. The reader steps by this product, so packed or padded layouts are
        // refused. The check also keeps the divisor below from being zero.
        if (out.channels < 1 || out.channels > 2 || out.rate <= 0 || block != out.sampleBytes * unsigned(out.channels))
            return false;
        // Chunks are kept in file order, which is the play order. Any chunk without the "data"
        // code becomes a stretch of silence as long as its length in frames.
        for (const WAVParser::Chunk& c : wav.chunks())
            out.stretches.push_back({c.position, c.length / block, std::memcmp(&c.code, "data", 4) != 0});
        return true;
    }
    // AIFF is tried only when the file does not parse as WAV. A WAV with an unsupported coding has
    // already returned false.
    AiffParser aiff(wide.c_str());
    if (!aiff.parse())
        return false;
    const AiffParser::Common c = aiff.audio_fmt();
    uint32_t rate = 0;
    out.coding = WalkedAudio::Signed;
    out.bigEndian = true;
    out.sampleBytes = c.bits > 0 ? unsigned(c.bits) / 8 : 0;
    out.channels = c.channels;
    if (out.sampleBytes < 1 || out.sampleBytes > 4 || out.channels < 1 || out.channels > 2 ||
        !AiffParser::sampleRate(c.rate, rate) || rate == 0)
        return false;
    out.rate = rate;
    unsigned long long position = 0;
    long long remaining = 0;
    if (aiff.locate_audio_chunk(0, position, remaining) && remaining > 0)
        out.stretches.push_back({position, uint64_t(remaining), false});
    return true;
}

// Reads up to `declared` frames of the walked stretches from `file`, seeking to each; stops at
// a short read.
void readWalked(QFile& file, const WalkedAudio& a, uint64_t declared, uint64_t& frames, std::vector<int32_t>& samples)
{
    const unsigned block = a.sampleBytes * unsigned(a.channels);
    std::vector<uint8_t> bytes(size_t(kChunkFrames) * block);
    const int32_t silence[2] = {0, 0};
    for (const WalkedAudio::Stretch& s : a.stretches) {
        uint64_t done = 0;
        while (done < s.frames && frames < declared) {
            // Each read is bounded by the buffer, the rest of the stretch and the rest of the
            // requested frames. With 1500 frames in a stretch and no lower limit, the reads are
            // 1024 and then 476.
            const uint64_t want = std::min<uint64_t>({uint64_t(kChunkFrames), s.frames - done, declared - frames});
            uint64_t got = want;
            if (!s.silent) {
                if (!file.seek(qint64(s.position + done * block)))
                    return;
                const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), qint64(want * block));
                // Dividing by the frame size drops an incomplete frame at the end of a truncated
                // file.
                got = read > 0 ? uint64_t(read) / block : 0;
            }
            for (uint64_t i = 0; i < got; ++i) {
                int32_t frame[2] = {0, 0};
                if (!s.silent)
                    for (int ch = 0; ch < a.channels; ++ch)
                        frame[ch] = a.sample(bytes.data() + i * block + unsigned(ch) * a.sampleBytes);
                appendFrame(samples, s.silent ? silence : frame, a.channels);
            }
            frames += got;
            done += got;
            // A short read ends the whole walk rather than moving to the next stretch, so later
            // audio is not pulled forward to an earlier time.
            if (got < want)
                return;
        }
    }
}

} // namespace

// Gives the object size in bytes after resampling to kRate, without doing any resampling. Frames
// are rounded to the nearest, and an odd count gains a padding frame: 3 frames at kRate give 18 +
// 6 = 24 bytes. An unusable rate or an enormous count returns UINT64_MAX, which a comparison with
// the ceiling then refuses.
uint64_t AudioLoadSave::resampledObjectSize(uint64_t frames, double rate)
{
    if (rate <= 0)
        return UINT64_MAX;
    const double out = rate == kRate ? double(frames) : std::floor(double(frames) * kRate / rate + 0.5);
    // The bound is tested before the cast, and it also keeps the multiplication by 6 inside 64
    // bits.
    if (out >= 1e18)
        return UINT64_MAX;
    const uint64_t f = uint64_t(out);
    return f * kFrameBytes + ((f & 1) ? kFrameBytes : 0);
}

// The returned handle reads and writes through `file`, so the caller must keep that object alive
// until sf_close and must close it separately. A null result has two meanings: if `file` is not
// open, the path itself was refused; if it is open, only libsndfile rejected the content, and
// another reader may still try it.
SNDFILE* AudioLoadSave::OpenSndFile(const QString& path, int mode, SF_INFO* info, QFile& file, QString* error)
{
    QString why;
    if (!openRegularFile(file, path, why,
                         mode == SFM_WRITE ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadOnly)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return sf_open_virtual(&qfileIo, mode, info, &file);
}

bool AudioLoadSave::isClipFile(const QString& path)
{
    SF_INFO info{};
    QFile file;
    SNDFILE* sf = OpenSndFile(path, SFM_READ, &info, file);
    if (!sf)
        return false;
    QByteArray meta;
    // Only WAV files are asked for a comment, since save() writes no other container.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
        if (const char* comment = sf_get_string(sf, SF_STR_COMMENT))
            meta = QByteArray::fromBase64(QByteArray(comment));
    sf_close(sf);
    // The exact size is tested first, which makes the reads at offsets 0 and 16 valid. This
    // recognises the block only; the hash and digest inside it are not compared.
    return meta.size() == kMetaSize && std::memcmp(meta.constData(), kMetaId, 16) == 0 &&
           qFromLittleEndian<uint32_t>(meta.constData() + 16) == kMetaVersion;
}

// On success `samples` holds two values per frame and `frames` counts what was really read, which
// may be less than the header declares. `meta` is filled only on the libsndfile path and stays
// empty for files read by the two fallbacks.
bool AudioLoadSave::loadAudio(const QString& path, double& maxSeconds, uint64_t& frames, double& rate,
                              std::vector<int32_t>& samples, QByteArray& meta, QString* error)
{
    // Logged with the path, handed back without it.
    auto fail = [&path, error](const QString& why) {
        qWarning("audio file %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        if (error)
            *error = why;
        return false;
    };
    frames = 0;
    samples.clear();
    meta.clear();
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    QFile file;
    QString openError;
    SNDFILE* sf = OpenSndFile(path, SFM_READ, &info, file, &openError);
    if (sf) {
        // Limiting the file to two channels here is what lets the fixed chunk buffer below hold a
        // full read.
        if (info.channels < 1 || info.channels > 2 || !acceptedFormat(info.format) || info.samplerate <= 0) {
            sf_close(sf);
            return fail(tr("%1 channels, format 0x%2, %3 Hz: not a mono or stereo file of an accepted format")
                            .arg(info.channels)
                            .arg(unsigned(info.format), 0, 16)
                            .arg(info.samplerate));
        }
        rate = info.samplerate;
        uint64_t declared = info.frames > 0 ? uint64_t(info.frames) : 0;
        const QString tooLong = limitFrames(rate, maxSeconds, declared);
        if (!tooLong.isEmpty()) {
            sf_close(sf);
            return fail(tooLong);
        }
        // The comment belongs to the open handle, so it is decoded into its own array before
        // sf_close.
        if (const char* comment = sf_get_string(sf, SF_STR_COMMENT))
            meta = QByteArray::fromBase64(QByteArray(comment));
        // Grows with what is really read, so a header that claims more costs nothing.
        samples.reserve(size_t(std::min<uint64_t>(declared, 1u << 20)) * 2);
        int32_t chunk[kChunkFrames * 2];
        while (frames < declared) {
            const sf_count_t want = sf_count_t(std::min<uint64_t>(kChunkFrames, declared - frames));
            // sf_readf_int counts frames, not samples, and delivers integers on the full 32-bit
            // scale whatever the coding of the file.
            const sf_count_t got = sf_readf_int(sf, chunk, want);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i)
                appendFrame(samples, chunk + i * info.channels, info.channels);
            frames += uint64_t(got);
        }
        sf_close(sf);
        if (frames == 0) {
            samples.clear();
            return fail(tr("no audio could be read from the file"));
        }
        return true;
    }
    // A file that does not open (or is no regular file) goes to no other reader.
    if (!file.isOpen()) {
        return fail(tr("the file cannot be decoded (%1)").arg(openError));
    }
    // A WAV or AIFF whose data lies past what libsndfile reads (zero padding, unknown chunks):
    // the chunk walk finds it and only its samples are read.
    WalkedAudio walked;
    // The rejected QFile is still open and is reused for the samples. Its position does not
    // matter, because readWalked seeks before every read.
    if (walkChunks(path, walked)) {
        rate = walked.rate;
        uint64_t declared = walked.frames();
        const QString tooLong = limitFrames(rate, maxSeconds, declared);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        samples.reserve(size_t(std::min<uint64_t>(declared, 1u << 20)) * 2);
        readWalked(file, walked, declared, frames, samples);
        if (frames == 0) {
            samples.clear();
            return fail(tr("no audio could be read from the file"));
        }
        return true;
    }
    // The native loader opens the file itself from its path, so this handle is released first.
    file.close();

    std::string nativeError;
    double nativeRate = 0;
    if (!Vyn::Platform::AudioLoadNative::instance().load(path.toStdString(), maxSeconds, kCeilingSeconds,
                                                         frames, nativeRate, samples, nativeError))
        return fail(tr("the file cannot be decoded (%1)").arg(QString::fromStdString(nativeError)));
    // The loader was limited by seconds; this checks the real frame count and rate against the
    // object size in bytes. The outputs are cleared so that a refusal leaves no partial audio
    // behind.
    if (resampledObjectSize(frames, nativeRate) > kMaxAudioBytes) {
        samples.clear();
        frames = 0;
        return fail(tr("the file is longer than the largest clip audio"));
    }
    rate = nativeRate;
    return true;
}

// Works on interleaved stereo and replaces `samples` and `frames` only on success; a failure
// leaves both as they were. Equal rates return at once, before any other check, so an unchanged
// clip keeps its exact samples.
bool AudioLoadSave::resampleAudio(double fromRate, double toRate, uint64_t& frames, std::vector<int32_t>& samples)
{
    if (fromRate == toRate)
        return true;
    if (fromRate <= 0 || toRate <= 0 || samples.size() < frames * 2)
        return false;
    const double capacityD = std::floor(double(frames) * toRate / fromRate + 0.5);
    // A result of less than one frame is refused. The upper bound allows one frame above the
    // ceiling as slack for rounding; createAudio still applies the strict limit.
    if (capacityD < 1 || capacityD * kFrameBytes > double(kMaxAudioBytes) + kFrameBytes)
        return false;
    const size_t capacity = size_t(capacityD);
    std::vector<int32_t> out(capacity * 2);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_INT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t made = 0;
    // soxr returns a null error on success. It may make fewer frames than the capacity, so the
    // buffer is cut to `made` below and the frame count is taken from there.
    const soxr_error_t failed = soxr_oneshot(fromRate, toRate, 2, samples.data(), size_t(frames), nullptr, out.data(),
                                             capacity, &made, &io, &quality, nullptr);
    if (failed) {
        qWarning("resampling %g Hz to %g Hz failed: %s", fromRate, toRate, failed);
        return false;
    }
    out.resize(made * 2);
    samples.swap(out);
    frames = made;
    return true;
}

// `audio` is empty after any failure, and is set only once the object is fully written.
bool AudioLoadSave::createAudio(IVynSwitcherMediaPool* pool, uint64_t frames, const int32_t* samples,
                                COMPtr<IVynSwitcherAudio>& audio)
{
    audio.reset();
    // An odd frame count is padded to an even one, so 5 frames take 30 + 6 = 36 bytes.
    const uint64_t size = frames * kFrameBytes + ((frames & 1) ? kFrameBytes : 0);
    if (!pool || (frames && !samples) || size > kMaxAudioBytes)
        return false;
    COMPtr<IVynSwitcherAudio> made;
    if (pool->CreateAudio(uint32_t(size), made.out()) < 0 || !made)
        return false;
    void* p = nullptr;
    // The pool's object may be larger than asked for, but not smaller, because the loop below
    // writes `size` bytes without further checks.
    if (made->GetBytes(&p) < 0 || !p || made->GetSize() < size)
        return false;
    auto* out = static_cast<uint8_t*>(p);
    for (uint64_t i = 0; i < frames * 2; ++i) {
        // Keeps the upper 24 bits, most significant byte first: 0x12345678 is stored as 12 34 56
        // and the low byte is dropped.
        const uint32_t v = uint32_t(samples[i]);
        *out++ = uint8_t(v >> 24);
        *out++ = uint8_t(v >> 16);
        *out++ = uint8_t(v >> 8);
    }
    if (frames & 1)
        std::memset(out, 0, kFrameBytes);
    audio = made;
    return true;
}

// Runs the three steps in order: decode, resample to kRate, pack. `maxSeconds` is a local copy
// here, so a change made to it by loadAudio does not reach the caller.
bool AudioLoadSave::loadWithMeta(const QString& path, IVynSwitcherMediaPool* pool, double maxSeconds,
                                 COMPtr<IVynSwitcherAudio>& audio, QByteArray& meta, QString* error)
{
    audio.reset();
    uint64_t frames = 0;
    double rate = 0;
    std::vector<int32_t> samples;
    if (!loadAudio(path, maxSeconds, frames, rate, samples, meta, error))
        return false;
    if (!resampleAudio(rate, kRate, frames, samples)) {
        if (error)
            *error = tr("the audio could not be resampled from %1 Hz").arg(rate);
        return false;
    }
    if (!createAudio(pool, frames, samples.data(), audio)) {
        qWarning("audio file %s: the media pool made no audio object", qUtf8Printable(path));
        if (error)
            *error = tr("the media pool made no audio object");
        return false;
    }
    return true;
}

bool AudioLoadSave::load(const QString& path, IVynSwitcherMediaPool* pool, double maxSeconds,
                         COMPtr<IVynSwitcherAudio>& audio, QString* error)
{
    QByteArray meta;
    return loadWithMeta(path, pool, maxSeconds, audio, meta, error);
}

// The limit of 0 loads the full length, because a shortened clip could not match the digest.
bool AudioLoadSave::verify(const QString& path, IVynSwitcherMediaPool* pool, const SwitcherHash& hash)
{
    COMPtr<IVynSwitcherAudio> audio;
    QByteArray meta;
    if (!loadWithMeta(path, pool, 0, audio, meta))
        return false;
    return verifyMeta(audio, hash, meta);
}

bool AudioLoadSave::sameAudio(const QString& path, IVynSwitcherMediaPool* pool, IVynSwitcherAudio* audio)
{
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    COMPtr<IVynSwitcherAudio> loaded;
    const uint8_t* loadedBytes = nullptr;
    uint64_t loadedSize = 0;
    // The order matters: the given object is checked before the file is decoded, and sizes are
    // compared before contents. An empty pair counts as equal without calling memcmp, since its
    // pointers may be null.
    return pool && bytesOf(audio, bytes, size) && load(path, pool, 0, loaded) &&
           bytesOf(loaded.get(), loadedBytes, loadedSize) && loadedSize == size &&
           (size == 0 || std::memcmp(bytes, loadedBytes, size_t(size)) == 0);
}

// Builds the block as 16 bytes of id, 4 bytes of little-endian version, 16 bytes of switcher hash
// and 16 bytes of MD5, at offsets 0, 20 and 36 for the three longer fields. That is 52 bytes,
// which kMetaSize has to cover. An unreadable object gives an empty array, which save() treats as
// a failure.
QByteArray AudioLoadSave::makeMeta(IVynSwitcherAudio* audio, const SwitcherHash& hash)
{
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    if (!bytesOf(audio, bytes, size))
        return {};
    uint8_t block[kMetaSize];
    std::memcpy(block, kMetaId, 16);
    qToLittleEndian<uint32_t>(kMetaVersion, block + 16);
    std::memcpy(block + 20, hash.hash().data, 16);
    md5Of(bytes, size, block + 36);
    return QByteArray(reinterpret_cast<const char*>(block), kMetaSize);
}

// Checks only the id and version, for which 20 bytes are enough, and leaves the rest of the layout
// to the function for that version. A new version needs its own branch here.
bool AudioLoadSave::verifyMeta(const COMPtr<IVynSwitcherAudio>& audio, const SwitcherHash& hash, const QByteArray& meta)
{
    if (meta.size() < 20 || std::memcmp(meta.constData(), kMetaId, 16) != 0)
        return false;
    if (qFromLittleEndian<uint32_t>(meta.constData() + 16) != kMetaVersion)
        return false;
    return verifyMetaV1(audio, hash, meta);
}

bool AudioLoadSave::verifyMetaV1(const COMPtr<IVynSwitcherAudio>& audio, const SwitcherHash& hash,
                                 const QByteArray& meta)
{
    if (meta.size() != kMetaSize)
        return false;
    // The cheap hash comparison comes before the digest, which has to run over the entire audio.
    if (std::memcmp(meta.constData() + 20, hash.hash().data, 16) != 0)
        return false;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    if (!bytesOf(audio.get(), bytes, size))
        return false;
    uint8_t digest[16];
    md5Of(bytes, size, digest);
    return std::memcmp(meta.constData() + 36, digest, 16) == 0;
}

bool AudioLoadSave::save(const QString& path, IVynSwitcherAudio* audio, const SwitcherHash& hash)
{
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    // The size must be a multiple of 6, or the unpacking below would not end on a whole frame.
    if (!bytesOf(audio, bytes, size) || size % kFrameBytes != 0) {
        qWarning("audio clip file %s: no audio, or its size is not whole frames", qUtf8Printable(path));
        return false;
    }
    const uint64_t frames = size / kFrameBytes;
    std::vector<int32_t> samples(size_t(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint8_t* s = bytes + i * 3;
        // Undoes the packing of createAudio: 12 34 56 becomes 0x12345600. The low byte is zero, so
        // writing as 24-bit PCM loses nothing.
        samples[i] = int32_t((uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8));
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("audio clip file %s: cannot make its folder", qUtf8Printable(path));
        return false;
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = int(kRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    // A padding frame in the object is saved as an ordinary frame. Audio of 3 frames is held and
    // saved as 4, reloads as 4 without new padding, and so gives the same bytes and digest.
    info.frames = sf_count_t(frames);
    QFile file;
    SNDFILE* sf = OpenSndFile(path, SFM_WRITE, &info, file);
    if (!sf) {
        qWarning("audio clip file %s: cannot be written", qUtf8Printable(path));
        return false;
    }
    const sf_count_t written = frames ? sf_writef_int(sf, samples.data(), sf_count_t(frames)) : 0;
    const bool wroteAll = written == sf_count_t(frames);
    const QByteArray meta = makeMeta(audio, hash);
    bool metaSet = false;
    // The comment is set after the samples but must precede sf_close, which ends the use of the
    // handle.
    if (!meta.isEmpty())
        metaSet = sf_set_string(sf, SF_STR_COMMENT, meta.toBase64().constData()) == 0;
    // sf_close completes the file through the QFile, so the flush has to follow it. Testing both
    // reveals an error that shows up only when buffered data reaches the disk.
    const bool closed = sf_close(sf) == 0 && file.flush();
    file.close();
    if (!wroteAll || !metaSet || !closed) {
        qWarning("audio clip file %s: writing failed", qUtf8Printable(path));
        return false;
    }
    return true;
}
