// GOP decoder test helpers: codec parameters a test sets, request packets with their own sample
// or with a whole GOP, a scripted back-end that reports a picture per fed sample after a set
// delay (as a decoder that reorders does) and records what it was fed, and the answers of a
// codec driven as the decoder node drives it.
#pragma once

#include "CodecBase.h"
#include "GopDecoderBase.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace goptest {

using namespace MediaLib;
using PacketPtr = std::shared_ptr<MediaPacket>;

class Parameters : public ICodecParameters {
public:
    Parameters(const ClipFormat& format, std::vector<uint8_t> record, uint32_t kind = 0)
        : mFormat(format), mRecord(std::move(record)), mKind(kind)
    {
    }
    ClipFormat getCodecFormat() override { return mFormat; }
    bool getCodecParameters(ImageFormat::Formats, GenericCodecDescriptor& out) override
    {
        if (mRecord.empty())
            return false;
        out.kind = mKind;
        out.data = MallocBuffer::alloc(mRecord.size());
        std::memcpy(out.data->data, mRecord.data(), mRecord.size());
        return true;
    }
    bool getCodecParameters(MovDecoderParameters&) override { return false; }
    bool getCodecParameters(Mp4aDecoderParameters&) override { return false; }

private:
    ClipFormat mFormat;
    std::vector<uint8_t> mRecord;
    uint32_t mKind;
};

inline ClipFormat h26xFormat(ImageFormat::Formats type, unsigned w, unsigned h, int64_t duration, int64_t scale)
{
    ClipFormat f;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = type;
    f.image.width = w;
    f.image.height = h;
    return f;
}

inline std::shared_ptr<IBuffer> bytes(const std::vector<uint8_t>& b)
{
    auto buffer = MallocBuffer::alloc(b.empty() ? 1 : b.size());
    if (!b.empty())
        std::memcpy(buffer->data, b.data(), b.size());
    return buffer;
}

// A request for one sample: frame number = gopStart + index, the sample's presentation time.
inline PacketPtr sampleRequest(const ClipFormat& f, int64_t gopStart, int32_t gopSize, int32_t index,
                               const MediaTime& pts, std::shared_ptr<IBuffer> sample, bool key,
                               const MediaTime& start, unsigned generation = 0)
{
    auto p = MediaPacket::create(generation, 1, MediaData::video, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(0, start);
    d.streamId = 0;
    d.format = f;
    d.setProperty(MediaData::video);
    if (!key)
        d.setProperty(MediaData::notKeyFrame);
    d.frameNumber = gopStart + index;
    d.gopInfo.start = gopStart;
    d.gopInfo.size = gopSize;
    d.gopInfo.times = {pts};
    d.sampleCount = 1;
    if (sample)
        d.setData(sample);
    return p;
}

// A request carrying every sample of its GOP (full GOP information) for GOP index `index`.
inline PacketPtr gopRequest(const ClipFormat& f, int64_t gopStart, const std::vector<std::shared_ptr<IBuffer>>& samples,
                            const std::vector<MediaTime>& times, int32_t index, const MediaTime& start,
                            bool restart = false, bool endOfStream = false)
{
    MediaPacket::MetaData meta;
    meta.seekFrame = restart;
    meta.endOfClip = endOfStream;
    auto p = MediaPacket::create(0, 1, MediaData::video, meta);
    MediaData& d = p->insertDataStream(0, start);
    d.streamId = 0;
    d.format = f;
    d.setProperty(MediaData::video);
    if (index != 0)
        d.setProperty(MediaData::notKeyFrame);
    d.frameNumber = gopStart + index;
    d.gopInfo.start = gopStart;
    d.gopInfo.size = int32_t(samples.size());
    d.gopInfo.times = times;
    d.sampleCount = 1;
    d.setData(samples);
    return p;
}

inline PacketPtr endOfStreamMarker()
{
    MediaPacket::MetaData meta;
    meta.endOfClip = true;
    return MediaPacket::create(0, 1, 0, meta);
}

// The end of a clip's video as the reader sends it: an item without GOP information or sample.
inline PacketPtr endOfStreamItem(const ClipFormat& f)
{
    MediaPacket::MetaData meta;
    meta.endOfClip = true;
    auto p = MediaPacket::create(0, 1, MediaData::video, meta);
    MediaData& d = p->insertDataStream(0, MediaTime());
    d.streamId = 0;
    d.format = f;
    d.setProperty(MediaData::video);
    return p;
}

inline std::shared_ptr<IBuffer> heapAlloc(MediaData&, unsigned int size) { return MallocBuffer::alloc(size ? size : 1); }

// What one fed sample turns into: its presentation time, or a failure.
struct Fed {
    MediaTime pts;
    MediaTime dts;
    const IBuffer* buffer;
};

// Reports the picture of each fed sample after `delay` more samples (a drain gives the rest),
// each as an 8-byte buffer holding its presentation time value.
class ScriptedBackEnd : public GopDecoderBase, public H264Decoder {
public:
    explicit ScriptedBackEnd(unsigned delay = 0) : mDelay(delay) {}

    uint32_t DecoderGetOutputFormat() override { return ImageFormat::BGRA8Bit; }
    void DecoderFinish() override { ++finished; }
    void DecoderClearData() override { mStaged.reset(); }
    bool DecoderReadyForMoreData() override { return ready; }
    void DecoderSetInputData(std::shared_ptr<IBuffer> buffer, const MediaTime& pts, const MediaTime& dts,
                             const MediaTime&) override
    {
        mStaged = buffer;
        mStagedPts = pts;
        fed.push_back(Fed{pts, dts, buffer.get()});
    }
    bool DecoderInit() override
    {
        mWaitForIFrame = true;
        return initResult;
    }
    void DecoderReset() override
    {
        mWaitForIFrame = true;
        mDraining = false;
        mHeld.clear();
        ++resets;
    }
    int DecoderDecode(const CodecAllocator& allocator) override
    {
        ++decodeCalls;
        if (mStaged) {
            const IBuffer* b = mStaged.get();
            mStaged.reset();
            if (failBuffers.count(b)) {
                OnFrameDecoded(allocator, Errors::CodecFailed);
                return 1;
            }
            if (!dropBuffers.count(b))
                insertSorted(mStagedPts);
            while (mHeld.size() > mDelay)
                emitOne(allocator);
            return 0;
        }
        if (!mDraining)
            return 2;
        if (mHeld.empty())
            return 2;
        while (!mHeld.empty())
            emitOne(allocator);
        return 0;
    }
    bool DecoderStartDraining() override
    {
        ++drainStarts;
        return drainResult;
    }
    void DecoderGetFrame(const CodecAllocator&, MediaData& data) override
    {
        if (!mHasFrame) {
            data.setError(Errors::CodecFailed, true);
            return;
        }
        mHasFrame = false;
        data.format.image.type = ImageFormat::BGRA8Bit;
        data.decodedTime = mFrame;
        auto b = MallocBuffer::alloc(8);
        std::memcpy(b->data, &mFrame.value, 8);
        data.setData(b);
        data.setError(Errors::NoError, true);
    }
    bool H264SliceType(std::shared_ptr<IBuffer> sample, Vyn::H264::Slice::SliceType* type) override
    {
        auto it = sliceTypes.find(sample.get());
        if (it == sliceTypes.end())
            return false;
        *type = it->second;
        return true;
    }

    void setFormatForTest(const ClipFormat& f) { mFormat = f; }
    void setDraining(bool v) { mDraining = v; }

    std::vector<Fed> fed;
    std::set<const IBuffer*> failBuffers; // refused: error 13
    std::set<const IBuffer*> dropBuffers; // taken, no picture ever
    std::map<const IBuffer*, Vyn::H264::Slice::SliceType> sliceTypes;
    bool ready = true;
    bool initResult = true;
    bool drainResult = true;
    int resets = 0;
    int finished = 0;
    int drainStarts = 0;
    int decodeCalls = 0;

private:
    // Pictures leave a reordering decoder in presentation order.
    void insertSorted(const MediaTime& t)
    {
        auto it = mHeld.begin();
        while (it != mHeld.end() && *it < t)
            ++it;
        mHeld.insert(it, t);
    }
    void emitOne(const CodecAllocator& allocator)
    {
        mFrame = mHeld.front();
        mHeld.pop_front();
        mHasFrame = true;
        OnFrameDecoded(allocator, Errors::NoError);
        mHasFrame = false;
    }

    unsigned mDelay;
    std::shared_ptr<IBuffer> mStaged;
    MediaTime mStagedPts;
    std::deque<MediaTime> mHeld;
    MediaTime mFrame;
    bool mHasFrame = false;
};

// The decoder node's loop for one input: push, decode and poll, then decode and poll without
// input while answers come.
inline std::vector<PacketPtr> drive(GopDecoderBase& dec, PacketPtr input)
{
    std::vector<PacketPtr> out;
    if (input)
        dec.PushPacket(input);
    dec.Decode(&heapAlloc);
    PacketPtr answer;
    for (int i = 0; i < 10000 && dec.PollPacket(answer) == Errors::NoError; ++i) {
        out.push_back(answer);
        answer.reset();
        dec.Decode(&heapAlloc);
    }
    return out;
}

inline std::vector<PacketPtr> driveCodec(CodecBase& codec, PacketPtr input)
{
    std::vector<PacketPtr> out;
    PacketPtr answer;
    Errors::Error r = codec.GetPacket(input, answer, &heapAlloc);
    for (int i = 0; r == Errors::NoError && i < 10000; ++i) {
        out.push_back(answer);
        answer.reset();
        r = codec.GetPacket(nullptr, answer, &heapAlloc);
    }
    return out;
}

} // namespace goptest
