/*
 * Turns a WAVE header into the clip's audio format, then answers from the same reader how long the
 * clip is and which bytes hold a given time. Parsing comes first: it fills the format, publishes
 * it to the store and leaves a status, and full success sets a done flag that byte ranges require.
 * The length also accepts the two statuses for audio that was understood but cannot be played.
 */
#include "FileParserWav.h"

#include <cstring>

namespace MediaLib {

Errors::Error FileParserWav::create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out)
{
    out = std::make_shared<FileParserWav>(path);
    return Errors::NoError;
}

void registerWavParser() { FileParser::registerParser(L".wav", &FileParserWav::create); }

FileParserWav::FileParserWav(const boost::filesystem::path& path)
    : FileParser(path), mParser(new WAVParser(pathWide(path).c_str()))
{
    mFlags |= KeepFileOpen;
}

void FileParserWav::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    // After a success the file is not read again; the kept format goes to the store handed in now.
    if (mDone) {
        if (store)
            store->setFormat(mFormat);
        mStatus = Errors::NoError;
        return;
    }
    if (store)
        store->getFormat(mFormat);
    if (!mParser->parse()) {
        mStatus = Errors::Unsupported;
        return;
    }
    const WAVEFORMATEXTENSIBLE wf = mParser->audio_fmt();
    mFormat.image.type = ImageFormat::NoImage;
    // Cleared because an unusual depth or subtype assigns no type below, and one left over from
    // the store would pass for supported.
    mFormat.audio.type = AudioFormat::NoAudio;
    const uint16_t bits = wf.Format.wBitsPerSample;
    bool pcm = false;
    // An extensible header needs 22 extra bytes to hold a subtype, and its valid bits must be 0 or
    // fill the container: 24 valid bits in 32 leave pcm false. That ends as SampleFormat, with the
    // format stored.
    if (wf.Format.wFormatTag == kWaveFormatPcm)
        pcm = true;
    else if (wf.Format.wFormatTag == kWaveFormatExtensible)
        pcm = wf.Format.cbSize >= 22 && std::memcmp(wf.SubFormat, kSubtypePcm, 16) == 0
              && (wf.wValidBitsPerSample == 0 || wf.wValidBitsPerSample == bits);
    else {
        mStatus = Errors::Unsupported;
        return;
    }
    if (pcm) {
        switch (bits) {
        case 8: mFormat.audio.type = AudioFormat::pcm8bit; break;
        case 16: mFormat.audio.type = AudioFormat::pcm16bit; break;
        case 24: mFormat.audio.type = AudioFormat::pcm24bit; break;
        case 32: mFormat.audio.type = AudioFormat::pcm32bit; break;
        default: break;
        }
    }
    mFormat.audio.channels = wf.Format.nChannels;
    mFormat.audio.sampleRate = wf.Format.nSamplesPerSec;
    mFormat.audio.bigEndian = false;
    mFormat.container = ClipFormat::WAV;
    // Divisors from the file: none of them may be 0.
    const bool divisible = wf.Format.nSamplesPerSec != 0 && wf.Format.nBlockAlign != 0
                           && wf.Format.nAvgBytesPerSec / wf.Format.nSamplesPerSec != 0;
    if (store) {
        store->setFormat(mFormat);
        store->setValue<unsigned>(L"MediaLib:audioSampleRate", wf.Format.nSamplesPerSec);
        store->setValue<unsigned>(L"MediaLib:constBitsPerChannel", bits);
        store->setValue<unsigned long long>(L"MediaLib:audioSampleCount",
                                            divisible ? static_cast<unsigned long long>(mParser->audioLength()) : 0ull);
    }
    // The divisor test goes first because getClipLength accepts SampleFormat and SampleRate and
    // then asks for the audio length. 16-bit PCM at 44,100 Hz ends as SampleRate: it has a length
    // but no offsets.
    if (!divisible)
        mStatus = Errors::NotRecognised;
    else if (mFormat.audio.type == AudioFormat::NoAudio)
        mStatus = Errors::SampleFormat;
    else if (mFormat.audio.sampleRate != 48000)
        mStatus = Errors::SampleRate;
    else {
        mDone = true;
        mStatus = Errors::NoError;
    }
}

Errors::Error FileParserWav::getClipLength(MediaTimeBase<long long>& length)
{
    // Without a parse that found a usable format there is no length: the parse's error. A
    // sample format or rate the player cannot use still has its length.
    if (!mDone && mStatus != Errors::SampleFormat && mStatus != Errors::SampleRate)
        return mStatus != Errors::NoError ? mStatus : Errors::GeneralFailure;
    // The sample rate is the timescale: 96,000 samples at 48,000 are two seconds.
    length = MediaTimeBase<long long>(mParser->audioLength(), mFormat.audio.sampleRate);
    return Errors::NoError;
}

void FileParserWav::getVideoOffset(MediaTimeBase<long long>, ClipOffset& offset, bool) { offset.error = Errors::GeneralFailure; }

void FileParserWav::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out)
{
    if (!mDone || mFormat.audio.type == AudioFormat::NoAudio) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const WAVEFORMATEXTENSIBLE wf = mParser->audio_fmt();
    const long long R = wf.Format.nSamplesPerSec;
    if (R == 0 || time.timescale == 0) {
        out.error = Errors::NotRecognised;
        return;
    }
    // Equal timescales keep the sample number exact; others go through double and drop the
    // fraction. Time 50 in timescale 25 gives 48,000 * 50 / 25 = sample 96,000.
    const long long s = time.timescale == R
                            ? time.value
                            : static_cast<long long>(double(R) * double(time.value) / double(time.timescale));
    unsigned long long position = 0;
    long long remaining = 0;
    if (s < 0 || !mParser->locate_audio_chunk(s, position, remaining) || remaining <= 0) {
        out.error = Errors::BeyondEnd;
        return;
    }
    // One second at most, less near the end. 16-bit stereo at 48,000 Hz has 192,000 / 48,000 = 4
    // bytes a frame, so 20,000 remaining frames make 80,000 bytes.
    const long long n = std::min(R, remaining);
    const unsigned perFrame = unsigned(wf.Format.nAvgBytesPerSec / R);
    out.push_back(static_cast<long long>(position), unsigned(n) * perFrame, time);
    out.count = uint32_t(n);
    // In the caller's timescale, truncated: those 20,000 frames last 10 in timescale 25.
    out.duration = time.timescale == R ? n : static_cast<long long>(double(time.timescale) * double(n) / double(R));
    out.separateFile = false;
    out.dataInfo = wf.Format.nAvgBytesPerSec;
    out.error = Errors::NoError;
}

} // namespace MediaLib
