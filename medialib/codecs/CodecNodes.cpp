/*
 * Runs codecs as pipeline nodes, with DecoderBase serving either pictures or sound and
 * NewEncoderBase serving what its codec takes. Codecs that work in place convert the packet and
 * return NoError, while queue-style codecs go through drainQueueCodec, which sends the outputs on
 * itself and reports the input as consumed. Both constructors set up codec and format lists before
 * starting threads, and the threads are stopped again in onDestroy and in the destructor.
 */
#include "CodecNodes.h"

#include "MediaClip.h"
#include "MediaStream.h"

#include <thread>
#include <utility>

namespace MediaLib {

namespace {

// A negative count means asking the machine, which may answer 0 when it cannot tell. Zero and
// positive counts are taken as given.
unsigned reportedThreads(int reported)
{
    return reported < 0 ? std::thread::hardware_concurrency() : unsigned(reported);
}

void addFormats(ProcessNode&, TFormatList<ImageFormat>& in, TFormatList<ImageFormat>& out, CodecBase& codec)
{
    ImageFormat from;
    from.type = ImageFormat::Formats(codec.FromImage());
    ImageFormat to;
    to.type = ImageFormat::Formats(codec.ToImage());
    in.push_back(from);
    out.push_back(to);
}

void addFormats(TFormatList<AudioFormat>& in, TFormatList<AudioFormat>& out, CodecBase& codec)
{
    AudioFormat from;
    from.type = codec.FromAudio();
    AudioFormat to;
    to.type = codec.ToAudio();
    in.push_back(from);
    out.push_back(to);
}

} // namespace

// The first pass hands the packet over and later passes give null, which only fetches what is
// ready. An input that yields three outputs takes three passes, and a fourth ends the loop. A real
// error ends it in the same way as "nothing ready".
Errors::Error drainQueueCodec(ProcessNode& node, CodecBase& codec, std::shared_ptr<MediaPacket> packet,
                              const CodecAllocator& allocator)
{
    codec.RateControl(node.videoQueueLength());
    if (!node.checkStatus(MediaHubElement::Running))
        return Errors::PacketConsumed;
    for (;;) {
        std::shared_ptr<MediaPacket> output;
        if (codec.GetPacket(std::move(packet), output, allocator) != Errors::NoError)
            return Errors::PacketConsumed;
        packet.reset();
        // A codec may succeed without an output, and the loop then just asks again. The qualified
        // call bypasses virtual dispatch, so MediaNode's own newPacket runs and not an override in
        // the node's class.
        if (output)
            node.MediaNode::newPacket(std::move(output));
        // Checked after each output, so a node being stopped need not first empty a codec that
        // still holds many packets.
        if (!node.checkStatus(MediaHubElement::Running))
            return Errors::PacketConsumed;
    }
}

DecoderBase::DecoderBase(CodecPtr codec, std::shared_ptr<Clip> clip, uint32_t threadCount, int reportedConcurrency)
    : mCodec(std::move(codec)), mVideo(mCodec->FromImage() != 0), mThreadCount(threadCount),
      mReported(reportedThreads(reportedConcurrency))
{
    if (mVideo)
        addFormats(*this, mImageFormatsIn, mImageFormatsOut, *mCodec);
    else
        addFormats(mAudioFormatsIn, mAudioFormatsOut, *mCodec);
    // Init runs for the main stream first and then for each following stream id, with its result
    // ignored. A codec that keeps one configuration must therefore expect several calls.
    if (clip) {
        int id = clip->getMainStreamId();
        for (;;) {
            std::shared_ptr<MediaStream> stream = clip->getStream(id);
            mCodec->Init(id, stream.get(), mThreadCount);
            int next = -1;
            if (!clip->getNextStreamId(id, next))
                break;
            id = next;
        }
    }
    // Comes last, so that threads find the codec initialised and the format lists filled.
    initThreads();
}

// Threads use mCodec and this class's methods, so they must end before the members are destroyed.
DecoderBase::~DecoderBase() { stopThreads(); }

void DecoderBase::setPlaceholderImageGenerator(const PlaceholderGenerator& generator)
{
    postMessage(Messaging::SetPlaceholderGeneratorMessage::create(generator));
}

std::shared_ptr<IBuffer> DecoderBase::BufferAllocator(MediaData& data, unsigned int size) { return data.alloc(size); }

// The base class sees the message first, but the returned answer is the codec's alone.
bool DecoderBase::processMessage(std::shared_ptr<Messaging::Message> message)
{
    ProcessNode::processMessage(message);
    return mCodec->processMessage(std::move(message));
}

void DecoderBase::onDestroy() { stopThreads(); }

Errors::Error DecoderBase::processVideo(PacketPtr packet)
{
    if (!mVideo)
        return Errors::NoError;
    if (mCodec->IsIntraFrameCompressed()) {
        mCodec->Convert(packet, &DecoderBase::BufferAllocator);
        return Errors::NoError;
    }
    return drainQueueCodec(*this, *mCodec, std::move(packet), &DecoderBase::BufferAllocator);
}

Errors::Error DecoderBase::processAudio(PacketPtr packet)
{
    if (mVideo)
        return Errors::NoError;
    mCodec->Convert(packet, &DecoderBase::BufferAllocator);
    return Errors::NoError;
}

int DecoderBase::getThreadCountVideo()
{
    return decoderVideoThreads(mVideo, mCodec->IsIntraFrameCompressed(), mCodec->IsMultiThreadedCodec(),
                               int(mThreadCount), mReported);
}

int DecoderBase::getThreadCountAudio() { return decoderAudioThreads(!mVideo, int(mThreadCount)); }

void DecoderBase::initVideoThread()
{
    if (mVideo)
        mCodec->InitVideoThread();
}

void DecoderBase::exitVideoThread()
{
    if (mVideo)
        mCodec->ExitVideoThread();
}

NewEncoderBase::NewEncoderBase(CodecPtr codec, uint32_t padding, uint32_t leadingPadding, int reportedConcurrency)
    : mCodec(std::move(codec)), mPadding(padding), mLeadingPadding(leadingPadding),
      mReported(reportedThreads(reportedConcurrency))
{
    if (mCodec->FromImage())
        addFormats(*this, mImageFormatsIn, mImageFormatsOut, *mCodec);
    if (mCodec->FromAudio())
        addFormats(mAudioFormatsIn, mAudioFormatsOut, *mCodec);
    // The allocator captures this node, so a codec must not call it after the node is gone.
    mAllocator = [this](MediaData& data, unsigned int size) { return BufferAllocator(data, size); };
    initThreads();
}

NewEncoderBase::~NewEncoderBase() { stopThreads(); }

// Padding is the total extra room and the leading part is taken out of it. For size 1000, padding
// 512 and leading 16, 1512 bytes are requested, data moves on by 16 and size is set back to 1000,
// leaving 496 bytes behind the payload.
std::shared_ptr<IBuffer> NewEncoderBase::BufferAllocator(MediaData& data, unsigned int size)
{
    if (!mPadding && !mLeadingPadding)
        return data.alloc(size);
    // Added in 64 bits so that a large size cannot wrap round to a small buffer. A total beyond 32
    // bits becomes a request for 0 bytes.
    const uint64_t total = uint64_t(size) + mPadding;
    if (total > UINT32_MAX)
        return data.alloc(0);
    std::shared_ptr<IBuffer> b = data.alloc(unsigned(total));
    if (b && b->data) {
        // The first comparison keeps the unsigned subtraction from wrapping. A buffer too small
        // for lead and payload is not shifted.
        if (b->size >= mLeadingPadding && b->size - mLeadingPadding >= size) {
            b->data += mLeadingPadding;
            b->size = size;
        }
        data.setProperty(MediaData::header);
    }
    return b;
}

bool NewEncoderBase::processMessage(std::shared_ptr<Messaging::Message> message)
{
    ProcessNode::processMessage(message);
    return mCodec->processMessage(std::move(message));
}

void NewEncoderBase::onDestroy() { stopThreads(); }

Errors::Error NewEncoderBase::processVideo(PacketPtr packet)
{
    mCodec->Convert(packet, mAllocator);
    return Errors::NoError;
}

Errors::Error NewEncoderBase::processAudio(PacketPtr packet)
{
    // An encoder for pictures only lets sound pass unchanged.
    if (!mCodec->FromAudio())
        return Errors::NoError;
    if (mCodec->IsIntraFrameCompressed()) {
        mCodec->Convert(packet, mAllocator);
        return Errors::NoError;
    }
    return drainQueueCodec(*this, *mCodec, std::move(packet), mAllocator);
}

int NewEncoderBase::getThreadCountVideo() { return encoderVideoThreads(mCodec->IsMultiThreadedCodec(), mReported); }

int NewEncoderBase::getThreadCountAudio() { return encoderAudioThreads(); }

} // namespace MediaLib
