/*
 * Encodes and decodes AAC through a pull-style audio converter. Encoder and decoder are thin
 * shells around AudioToolboxConverter: enqueuePacket queues input, and getPacket runs the
 * converter, whose callback encodeNextPacket draws from that queue. A second queue of the same
 * packets, mTimingQueue, serves only to give outputs their start times. One round can yield
 * several packets, so they wait in mOutputQueue and each getPacket call returns one. A packet
 * without items and with endOfClip set is the end marker: it flushes the encoder and then comes
 * out itself, behind the last sound.
 */
#include "AudioToolboxCodecs.h"

#include "AudioConverterService.h"

#include <algorithm>
#include <cstring>

namespace MediaLib {

using namespace Vyn::VideoCodec;

namespace {

bool isEndMarker(const MediaPacket& p)
{
    return p.metaData.endOfClip && const_cast<MediaPacket&>(p).dataStore().empty();
}

MediaData* firstItem(const std::shared_ptr<MediaPacket>& p)
{
    if (!p || p->dataStore().empty())
        return nullptr;
    return &p->dataStore().begin()->second;
}

// Returns false for a type that is neither AAC nor has a PCM sample size. For PCM a packet is one
// frame: 16-bit stereo gives 4 bytes per packet and per frame, and 16 bits per channel.
bool describe(const AudioFormat& f, AudioStreamDescription& d)
{
    d = AudioStreamDescription();
    d.sampleRate = f.sampleRate;
    d.channelsPerFrame = f.channels;
    if (f.type == AudioFormat::AAC) {
        d.formatID = kAudioFormatAAC;
        d.framesPerPacket = 1024;
        return true;
    }
    const uint32_t bytes = AudioFormat::bytesPerSample(f.type);
    if (!bytes)
        return false;
    d.formatID = kAudioFormatLinearPCM;
    d.formatFlags = uint32_t(kAudioFlagSignedInteger) | uint32_t(kAudioFlagPacked) | (f.bigEndian ? uint32_t(kAudioFlagBigEndian) : 0u);
    d.bytesPerPacket = d.bytesPerFrame = f.channels * bytes;
    d.framesPerPacket = 1;
    d.bitsPerChannel = bytes * 8;
    return true;
}

// Input time in samples of the given rate.
int64_t samplesAt(const MediaTime& t, uint32_t rate)
{
    // Without a timescale the value already counts as samples. Otherwise the result is cut to a
    // whole sample: 3003 at timescale 90000 is 1601.6 samples at 48000, so 1601.
    if (!t.timescale || uint64_t(t.timescale) == rate)
        return t.value;
    return int64_t(double(t.value) * double(rate) / double(t.timescale));
}

} // namespace

AudioToolboxConverter::AudioToolboxConverter(bool keepConsumedInput, const AudioFormat& source,
                                             const AudioFormat& target)
    : mKeepConsumed(keepConsumedInput), mSource(source), mTarget(target), mDescription(new AudioPacketDescription)
{
}

AudioToolboxConverter::~AudioToolboxConverter() = default;

// Accepts digits and semicolons only, with 1 in the first field and at most 500000 in the second:
// "1;192;" gives 192. Digits after the second semicolon make it fail, and so does an empty text.
// kbits is written only on success.
bool AudioToolboxConverter::parseBitRate(const std::string& text, uint32_t& kbits)
{
    uint64_t fields[2] = {0, 0};
    int field = 0;
    for (char c : text) {
        if (c == ';') {
            // Held at 2, so that further semicolons cannot make field grow.
            if (++field > 1)
                field = 2;
            continue;
        }
        if (c < '0' || c > '9' || field > 1)
            return false;
        // The cap keeps the next multiplication by ten within 64 bits, however long the number is,
        // and is still far above the limit tested below.
        fields[field] = std::min<uint64_t>(fields[field] * 10 + uint64_t(c - '0'), 100000000000ull);
    }
    if (fields[0] != 1 || fields[1] > 500000)
        return false;
    kbits = uint32_t(fields[1]);
    return true;
}

// Must succeed before any conversion; until then getPacket finds no converter and leaves the
// queued input waiting. A decoder configuration that can be parsed takes precedence over mSource,
// which is used when there is none.
bool AudioToolboxConverter::init(const AudioFormat& format, const Mp4aDecoderParameters* parameters)
{
    AudioStreamDescription source;
    std::vector<uint8_t> cookie;
    if (parameters && parameters->esds && parameters->esds->data && parameters->esds->size > 4) {
        const uint8_t* bytes = parameters->esds->data + 4;
        const size_t size = parameters->esds->size - 4;
        if (DescribeAudioConfig(bytes, size, source) == kAudioOK && source.formatID) {
            cookie.assign(bytes, bytes + size);
            mInputFramesPerPacket = source.framesPerPacket;
        }
    }
    if (cookie.empty()) {
        if (!describe(mSource, source))
            return false;
        mInputFramesPerPacket = mSource.type == AudioFormat::AAC ? 1024 : 1;
    }
    AudioStreamDescription target;
    if (!describe(mTarget, target))
        return false;
    int32_t status = 0;
    // The configuration goes in with the converter: FFmpeg opens the decoder from it.
    std::unique_ptr<AudioConverter> converter =
        AudioConverter::Create(source, target, &status, cookie.empty() ? nullptr : cookie.data(), cookie.size());
    if (!converter)
        return false;
    {
        // Creation runs outside the lock, and only the hand-over is guarded, against readers such
        // as magicCookie.
        std::lock_guard<std::mutex> g(mLock);
        mConverter = std::move(converter);
    }
    if (!cookie.empty())
        return true;
    if (mTarget.type == AudioFormat::AAC) {
        uint32_t kbits = 0;
        // Text that does not parse is no error: the converter then keeps its own bit rate. The
        // largest accepted value, 500000, times 1000 still fits 32 bits.
        if (parseBitRate(format.encodingParameters, kbits) && mConverter->SetBitRate(kbits * 1000) != kAudioOK)
            return false;
    }
    return true;
}

bool AudioToolboxConverter::enqueuePacket(const PacketPtr& packet)
{
    if (!packet)
        return false;
    std::lock_guard<std::mutex> g(mLock);
    if (!isEndMarker(*packet)) {
        MediaData* first = firstItem(packet);
        if (!first || first->isFailed())
            return false;
        // The first packet with sound sets what all outputs carry: generation, metadata and the
        // kind of buffer, kept as an empty sample made with create(0).
        if (mGeneration == -1) {
            mGeneration = int32_t(packet->generation);
            mMeta = packet->metaData;
            std::shared_ptr<IBuffer> b = first->front();
            mBufferKind = b ? b->create(0) : nullptr;
            mOutputPosition = 0;
        }
        // End markers skip this queue, as they have no item and so no time or length.
        mTimingQueue.push_back(packet);
    }
    mConversionQueue.push_back(packet);
    return true;
}

AudioToolboxConverter::PacketPtr AudioToolboxConverter::nextPacketToConvert()
{
    std::lock_guard<std::mutex> g(mLock);
    // With nothing queued, mCurrent stays as it is, so the bytes last given to the converter
    // remain alive.
    if (mConversionQueue.empty())
        return nullptr;
    // A request for more input shows that the previous packet has been read, so only now may it
    // move to the consumed ones.
    if (mKeepConsumed && mCurrent && !isEndMarker(*mCurrent))
        mConsumedQueue.push_back(mCurrent);
    mCurrent = mConversionQueue.front();
    mConversionQueue.pop_front();
    return mCurrent;
}

// The converter's input callback. kAudioOK with 0 packets means the end of the data and makes the
// encoder flush, while kAudioNoInputNow means that more may follow in a later round.
int32_t AudioToolboxConverter::encodeNextPacket(uint32_t& packets, AudioDataBuffer& data,
                                                AudioPacketDescription** description)
{
    const bool aacInput = mSource.type == AudioFormat::AAC;
    const uint32_t requested = packets;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t frames = 0;
    PacketPtr packet;
    bool atEnd = false;
    {
        std::lock_guard<std::mutex> g(mLock);
        // True when an earlier call already took the marker and nothing has been queued behind it.
        atEnd = mCurrent && isEndMarker(*mCurrent) && mConversionQueue.empty();
    }
    if (atEnd && mSilenceGiven) {
        // The end marker's silence is in: end of data, the encoder flushes.
        mEndGiven = true;
        packets = 0;
        return kAudioOK;
    }
    if (!atEnd)
        packet = nextPacketToConvert();
    if (!packet && !atEnd) {
        packets = 0;
        return kAudioNoInputNow;
    }
    // atEnd is tested first because packet is null in that case. A decoder has nothing to pad, so
    // AAC input just reports that no input is there.
    if (atEnd || isEndMarker(*packet)) {
        const uint32_t block = 1024;
        const uint32_t partial = uint32_t(mFramesHandedOver % block);
        if (aacInput || !mFramesHandedOver || mSilenceGiven) {
            packets = 0;
            return aacInput ? kAudioNoInputNow : kAudioOK;
        }
        // Silence fills the last AAC block of 1024 frames: after 2500 frames 452 are left over, so
        // up to 572 are added, limited by what the converter asked for. After an exact multiple z
        // is 0 and the end is reported at once.
        const uint32_t z = partial ? std::min(requested, block - partial) : 0;
        mSilenceGiven = true;
        if (!z) {
            mEndGiven = true;
            packets = 0;
            return kAudioOK;
        }
        const uint64_t bytesNeeded = uint64_t(z) * mSource.channels * AudioFormat::bytesPerSample(mSource.type);
        // A member holds the zeros because the converter reads them after this function has
        // returned.
        mSilence.assign(size_t(bytesNeeded), 0);
        bytes = mSilence.data();
        size = uint32_t(bytesNeeded);
        frames = z;
    } else {
        MediaData* item = firstItem(packet);
        std::shared_ptr<IBuffer> b = item ? item->front() : nullptr;
        if (!b || !b->data || !b->size) {
            packets = 0;
            data = AudioDataBuffer();
            return kAudioBadData;
        }
        bytes = b->data;
        size = b->size;
        if (!aacInput) {
            const uint64_t frameBytes = uint64_t(mSource.channels) * AudioFormat::bytesPerSample(mSource.type);
            // The smaller of the stated count and what the buffer holds, so no read passes its
            // end. size is then cut to whole frames.
            frames = frameBytes ? uint32_t(std::min<uint64_t>(item->sampleCount, size / frameBytes)) : 0;
            size = uint32_t(uint64_t(frames) * frameBytes);
        }
    }
    if (aacInput) {
        packets = 1;
        // Raw AAC is what the converter takes, so an ADTS header in front of the packet is stepped
        // over, if there is one.
        if (const size_t skip = AdtsHeaderLength(bytes, size)) {
            bytes += skip;
            size -= uint32_t(skip);
        }
    } else {
        mFramesHandedOver += frames;
        packets = frames;
    }
    data.channels = mSource.channels;
    // The bytes are passed on without a copy; mCurrent or mSilence keeps them alive until the next
    // call.
    data.data = const_cast<uint8_t*>(bytes);
    data.byteSize = size;
    if (description) {
        mDescription->startOffset = 0;
        mDescription->variableFrames = 0;
        mDescription->byteSize = size;
        *description = mDescription.get();
    }
    return kAudioOK;
}

int64_t AudioToolboxConverter::framesOf(const PacketPtr& p) const
{
    MediaData* item = firstItem(p);
    if (!item)
        return 0;
    // AAC items without a count hold one packet's frames.
    if (!item->sampleCount && mSource.type == AudioFormat::AAC)
        return mInputFramesPerPacket;
    return item->sampleCount;
}

// Finds the waiting input that holds position, counted from the start of the oldest one, and adds
// the offset into it to that input's time. With inputs of 1000 frames at 0 and 1000, position 1500
// lies 500 into the second and gives 1500. The caller holds mLock.
int64_t AudioToolboxConverter::startFor(int64_t position)
{
    int64_t before = 0;
    for (const PacketPtr& p : mTimingQueue) {
        MediaData* item = firstItem(p);
        const int64_t count = framesOf(p);
        if (before + count >= position && item)
            return samplesAt(item->time, mTarget.sampleRate) + (position - before);
        before += count;
    }
    // Beyond the waiting input: straight after the previous output.
    return mLastOutputEnd >= 0 ? mLastOutputEnd : 0;
}

AudioToolboxConverter::PacketPtr AudioToolboxConverter::createNewMediaPacket(uint32_t frames, const uint8_t* bytes,
                                                                             uint32_t size,
                                                                             const CodecAllocator& allocator)
{
    int64_t start = 0;
    {
        std::lock_guard<std::mutex> g(mLock);
        start = startFor(mOutputPosition);
        // Used-up inputs leave the queue and their length leaves the position, which thus stays
        // relative to the oldest input. With inputs of 1000 frames, one output of 1024 removes the
        // first and leaves 24, so the next output starts 24 frames into the second.
        mOutputPosition += frames;
        while (!mTimingQueue.empty()) {
            const int64_t count = framesOf(mTimingQueue.front());
            if (count > mOutputPosition)
                break;
            mOutputPosition -= count;
            mTimingQueue.pop_front();
        }
    }
    mLastOutputEnd = start + frames;
    PacketPtr packet = MediaPacket::create(unsigned(mGeneration), 1, MediaData::audio, mMeta);
    MediaData& item = packet->insertDataStream(0, MediaTime(start, mTarget.sampleRate));
    item.streamId = 0;
    item.properties = MediaData::audio;
    item.sampleCount = frames;
    item.sampleLength = frames;
    // The index among outputs of equal length: start 2048 with 1024 frames gives 2.
    item.frameNumber = frames ? start / frames : 0;
    item.format.audio = mTarget;
    if (allocator) {
        // Set before the allocator runs, so that it finds a buffer of the input's kind in the
        // item.
        if (mBufferKind)
            item.setData(mBufferKind);
        std::shared_ptr<IBuffer> b = allocator(item, size);
        if (b && b->data && b->size >= size) {
            std::memcpy(b->data, bytes, size);
            b->size = size;
            item.setData(b);
        } else if (b && b->data) {
            item.setError(Errors::OutOfMemory, true);
        } else {
            item.setError(Errors::OutOfMemory, true);
        }
    }
    return packet;
}

bool AudioToolboxConverter::getPacket(PacketPtr& output, const CodecAllocator& allocator)
{
    output.reset();
    bool pending = false;
    {
        std::lock_guard<std::mutex> g(mLock);
        pending = !mConversionQueue.empty() && mConverter;
        // A new channel map is applied here, between rounds, and not in mapAudioChannels, so it
        // cannot change while Fill is at work.
        if (pending && mMapPending) {
            mConverter->SetChannelMap(mPendingMap);
            mMapPending = false;
        }
    }
    if (pending) {
        mLastRoundFailed = false;
        const uint32_t w = mTarget.type == AudioFormat::AAC ? 2 : AudioFormat::bytesPerSample(mTarget.type);
        // An AAC packet holds at most 6144 bits per channel: 768 bytes, within 2 x 1024.
        std::vector<uint8_t> scratch(size_t(mTarget.channels) * w * 1024);
        const AudioInputProc input = [this](uint32_t& packets, AudioDataBuffer& data, AudioPacketDescription** desc) {
            return encodeNextPacket(packets, data, desc);
        };
        for (;;) {
            // The request is in output packets: up to 1024 PCM frames when decoding, a single AAC
            // packet when encoding.
            uint32_t packets = mSource.type == AudioFormat::AAC ? 1024 : 1;
            AudioDataBuffer out;
            out.channels = mTarget.channels;
            out.data = scratch.data();
            out.byteSize = uint32_t(scratch.size());
            const int32_t status = mConverter->Fill(input, packets, out);
            // kAudioNoInputNow is not a failure, as the call may still have produced packets. The
            // loop then goes on until a call yields none.
            if (status != kAudioOK && status != kAudioNoInputNow) {
                mLastRoundFailed = status == kAudioBadData;
                break;
            }
            if (!packets)
                break;
            const uint32_t frames = mTarget.type == AudioFormat::AAC ? 1024 : packets;
            if (PacketPtr p = createNewMediaPacket(frames, scratch.data(), out.byteSize, allocator))
                mOutputQueue.push_back(std::move(p));
        }
    }
    std::lock_guard<std::mutex> g(mLock);
    // Consumed encoder inputs come out as well, behind the packets of this round and with their
    // first item marked CodecFailed.
    if (mKeepConsumed) {
        for (PacketPtr& p : mConsumedQueue) {
            if (MediaData* item = firstItem(p))
                item->setError(Errors::CodecFailed, true);
            mOutputQueue.push_back(std::move(p));
        }
        mConsumedQueue.clear();
    }
    // The marker goes out only when the encoder has been told of the end, or when no flush is
    // needed: with AAC input, or when no frame was ever handed over. Clearing mCurrent makes it
    // leave once.
    if (mCurrent && isEndMarker(*mCurrent) && mConversionQueue.empty()
        && (mEndGiven || mSource.type == AudioFormat::AAC || !mFramesHandedOver)) {
        mOutputQueue.push_back(mCurrent);
        mCurrent.reset();
    }
    if (!mOutputQueue.empty()) {
        output = mOutputQueue.front();
        mOutputQueue.pop_front();
    }
    return output != nullptr;
}

void AudioToolboxConverter::mapAudioChannels(uint16_t mask)
{
    // The entry for an output channel names its input channel, and -1 leaves it silent. Selected
    // channels close up: mask 0x000A with four channels on both sides gives 1, 3, -1, -1. The map
    // is only stored here and takes effect in the next getPacket round that has input.
    std::vector<int32_t> map(mTarget.channels, -1);
    size_t next = 0;
    for (uint32_t c = 0; c < mSource.channels && c < 16 && next < map.size(); ++c)
        if (mask & (1u << c))
            map[next++] = int32_t(c);
    std::lock_guard<std::mutex> g(mLock);
    mPendingMap = std::move(map);
    mMapPending = true;
}

std::vector<uint8_t> AudioToolboxConverter::magicCookie()
{
    std::lock_guard<std::mutex> g(mLock);
    return mConverter ? mConverter->EncoderConfig() : std::vector<uint8_t>();
}

AudioToolboxEncoder::AudioToolboxEncoder(const AudioFormat& source, const AudioFormat& target)
    : mSource(source), mTarget(target)
{
}

CodecPtr AudioToolboxEncoder::Create(const AudioFormat& source, const AudioFormat& target)
{
    std::shared_ptr<AudioToolboxEncoder> e = std::make_shared<AudioToolboxEncoder>(source, target);
    if (!e->init())
        return nullptr;
    return e;
}

bool AudioToolboxEncoder::init()
{
    // true makes the converter hand the consumed inputs back; the decoder passes false.
    mConverter = std::make_shared<AudioToolboxConverter>(true, mSource, mTarget);
    return mConverter->init(mTarget, nullptr);
}

bool AudioToolboxEncoder::processMessage(std::shared_ptr<Messaging::Message> message)
{
    if (message && message->type == Messaging::MessageType::SetAudioChannelMask && mConverter)
        if (auto* m = dynamic_cast<Messaging::SetAudioChannelMaskMessage*>(message.get()))
            mConverter->mapAudioChannels(m->param);
    return false;
}

Errors::Error AudioToolboxEncoder::GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                                             CodecAllocator allocator)
{
    if (!mConverter)
        return Errors::FileAccess;
    if (input)
        mConverter->enqueuePacket(input);
    // FileAccess also stands for "no output yet", which is normal while the encoder is still
    // gathering a block.
    return mConverter->getPacket(output, allocator) ? Errors::NoError : Errors::FileAccess;
}

namespace {

// Wraps a copy of a single item so that it can go through the packet queues; the stream id doubles
// as the packet's generation.
std::shared_ptr<MediaPacket> packetAround(MediaData& d)
{
    std::shared_ptr<MediaPacket> p =
        MediaPacket::create(unsigned(d.streamId), 1, d.properties, MediaPacket::MetaData());
    MediaData& copy = p->insertDataStream(d.streamId, d.time);
    copy = d;
    return p;
}

void takeItem(MediaData& d, const std::shared_ptr<MediaPacket>& p)
{
    // Packets built by the converter number their item 0, so the caller's stream id is saved and
    // put back.
    const int32_t id = d.streamId;
    d = *firstItem(p);
    d.streamId = id;
}

} // namespace

Errors::Error AudioToolboxEncoder::Convert(MediaData& data, CodecAllocator allocator)
{
    if (data.isFailed() || !data.front() || data.format.image.type != 0)
        return Errors::NoError;
    std::shared_ptr<MediaPacket> output;
    const Errors::Error e = GetPacket(packetAround(data), output, allocator);
    if (e == Errors::NoError && firstItem(output))
        takeItem(data, output);
    else
        data.setError(Errors::CodecFailed, true);
    return e;
}

std::vector<uint8_t> AudioToolboxEncoder::getMagicCookie()
{
    return mConverter ? mConverter->magicCookie() : std::vector<uint8_t>();
}

AudioToolboxDecoder::AudioToolboxDecoder(const AudioFormat& source, const AudioFormat& target)
    : mSource(source), mTarget(target)
{
}

// The converter is only constructed here; Init must still run before sound comes out. Init uses
// mConverter unchecked, so decoders have to be made through Create.
CodecPtr AudioToolboxDecoder::Create(const AudioFormat& source, const AudioFormat& target)
{
    if (source.type != AudioFormat::AAC)
        return nullptr;
    std::shared_ptr<AudioToolboxDecoder> d = std::make_shared<AudioToolboxDecoder>(source, target);
    d->mConverter = std::make_shared<AudioToolboxConverter>(false, d->mSource, d->mTarget);
    return d;
}

bool AudioToolboxDecoder::Init(int32_t, ICodecParameters* parameters, uint32_t)
{
    Mp4aDecoderParameters mp4a;
    if (parameters && parameters->getCodecParameters(mp4a))
        return mConverter->init(mSource, &mp4a);
    return mConverter->init(mSource, nullptr);
}

bool AudioToolboxDecoder::processMessage(std::shared_ptr<Messaging::Message> message)
{
    if (message && message->type == Messaging::MessageType::SetAudioChannelMask && mConverter)
        if (auto* m = dynamic_cast<Messaging::SetAudioChannelMaskMessage*>(message.get()))
            mConverter->mapAudioChannels(m->param);
    return false;
}

Errors::Error AudioToolboxDecoder::Convert(MediaData& data, CodecAllocator allocator)
{
    if (data.isFailed() || !data.front() || data.format.image.type != 0)
        return Errors::NoError;
    mConverter->enqueuePacket(packetAround(data));
    std::shared_ptr<MediaPacket> output;
    if (mConverter->getPacket(output, allocator) && firstItem(output)) {
        takeItem(data, output);
        return Errors::NoError;
    }
    // Having no output yet leaves the item unmarked, and only bad data in the last round makes it
    // fail. The caller gets FileAccess in both cases.
    if (mConverter->lastRoundFailed())
        data.setError(Errors::CodecFailed, true);
    return Errors::FileAccess;
}

} // namespace MediaLib
