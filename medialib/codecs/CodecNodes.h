// The decoder and encoder nodes that carry a codec into the pipeline. An intra-frame codec runs
// in place on every packet, on several video workers unless it threads itself; a queue-style
// codec runs on one worker through its GetPacket loop, and only what it hands out leaves the node
// (answer 33 for the input). The encoder node's allocator pads every output buffer for the file
// writer's header (leading padding in front of the payload, the rest behind it) and marks the
// item as an image with header. Both nodes offer every hub message to their codec; results of
// several workers leave in arrival order.
#pragma once

#include "CodecBase.h"
#include "ProcessNode.h"

#include <cstdint>
#include <memory>

namespace MediaLib {

class Clip;

class DecoderBase : public ProcessNode {
public:
    // clip may be empty; threadCount 0 lets the node choose. Calls Init for every clip stream.
    // reportedConcurrency: the machine's hardware threads as the node should see them (tests);
    // -1 asks the system.
    DecoderBase(CodecPtr codec, std::shared_ptr<Clip> clip, uint32_t threadCount, int reportedConcurrency = -1);
    ~DecoderBase() override;

    // Posts message 45 with the generator synchronously through the node's hub.
    void setPlaceholderImageGenerator(const PlaceholderGenerator& generator);
    static std::shared_ptr<IBuffer> BufferAllocator(MediaData& data, unsigned int size);

    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;
    Errors::Error processVideo(PacketPtr packet) override;
    Errors::Error processAudio(PacketPtr packet) override;
    int getThreadCountVideo() override;
    int getThreadCountAudio() override;
    void initVideoThread() override;
    void exitVideoThread() override;

    const CodecPtr& codec() const { return mCodec; }

private:
    const CodecPtr mCodec;
    const bool mVideo;
    const uint32_t mThreadCount;
    const unsigned mReported;
};

class NewEncoderBase : public ProcessNode {
public:
    NewEncoderBase(CodecPtr codec, uint32_t padding, uint32_t leadingPadding, int reportedConcurrency = -1);
    ~NewEncoderBase() override;

    std::shared_ptr<IBuffer> BufferAllocator(MediaData& data, unsigned int size);

    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;
    Errors::Error processVideo(PacketPtr packet) override;
    Errors::Error processAudio(PacketPtr packet) override;
    int getThreadCountVideo() override;
    int getThreadCountAudio() override;

    const CodecPtr& codec() const { return mCodec; }

private:
    const CodecPtr mCodec;
    CodecAllocator mAllocator;
    const uint32_t mPadding;
    const uint32_t mLeadingPadding;
    const unsigned mReported;
};

// The GetPacket loop of both nodes: outputs go straight to the node's output; 33.
Errors::Error drainQueueCodec(ProcessNode& node, CodecBase& codec, std::shared_ptr<MediaPacket> packet,
                              const CodecAllocator& allocator);

} // namespace MediaLib
