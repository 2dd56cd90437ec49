/*
 * Puts one GOP decoder behind the codec interface: Init builds it, GetPacket pushes a packet,
 * decodes and polls for an answer, and Convert sends a single item down that same path. Whether a
 * decoder exists and whether it initialised are tracked separately, so a call before Init fails
 * outright, while one after a failed init hands its input back with the image items marked as
 * failed.
 */
#include "InterFrameDecoder.h"

#include "MacH26xDecoder.h"

namespace MediaLib {

InterFrameDecoder::InterFrameDecoder(ImageFormat::Formats input) : mInputFormat(input) {}

InterFrameDecoder::~InterFrameDecoder() = default;

bool InterFrameDecoder::SupportsFormat(uint32_t format) { return MacH26xDecoder::SupportsFormat(format); }

bool InterFrameDecoder::Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount)
{
    if (mDecoder)
        return false;
    mDecoder.reset(new MacH26xDecoder(mInputFormat));
    // On failure the decoder stays in place with mInitialised false. GetPacket relies on that
    // state to fail the items.
    if (!mDecoder->init(streamId, parameters, threadCount))
        return false;
    mInitialised = true;
    mOutputFormat = ImageFormat::Formats(mDecoder->DecoderGetOutputFormat());
    return true;
}

void InterFrameDecoder::ExitVideoThread()
{
    if (mDecoder)
        mDecoder->Finish();
}

Errors::Error InterFrameDecoder::GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                                           CodecAllocator allocator)
{
    if (!mDecoder)
        return Errors::GeneralFailure;
    if (!mInitialised) {
        // Without a session nothing can be decoded: every image item fails.
        if (input) {
            for (auto& entry : input->dataStore())
                if (entry.second.isVideo() || entry.second.format.image.type != ImageFormat::NoImage)
                    entry.second.setError(Errors::CodecFailed, true);
            output = input;
            return Errors::NoError;
        }
        return Errors::Error(2);
    }
    // A null input still decodes and polls, so answers to earlier packets can be collected without
    // feeding a new one.
    if (input)
        mDecoder->PushPacket(input);
    mDecoder->Decode(allocator);
    return mDecoder->PollPacket(output);
}

Errors::Error InterFrameDecoder::Convert(MediaData& data, CodecAllocator allocator)
{
    const auto stateLock = data.lockState();
    if (data.isFailed() || !data.getData(0))
        return Errors::NoError;
    if (data.format.image.type != FromImage())
        return Errors::NoError;
    MediaPacket::MetaData meta;
    meta.seekFrame = true;
    auto request = MediaPacket::create(unsigned(data.streamId), 1, data.properties, meta);
    request->dataStore()[data.streamId] = data;
    std::shared_ptr<MediaPacket> answer;
    Errors::Error r = GetPacket(request, answer, allocator);
    // The item is replaced only by an answer for its own stream. Any other result, including code
    // 2 for no answer, marks it failed, and the code itself still goes to the caller.
    if (r == Errors::NoError && answer && answer->isValidStreamId(data.streamId))
        data = answer->data(data.streamId);
    else
        data.setError(Errors::CodecFailed, true);
    return r;
}

void InterFrameDecoder::RateControl(uint64_t backlog)
{
    if (mDecoder)
        mDecoder->RateControl(static_cast<unsigned long>(backlog));
}

} // namespace MediaLib
