// The codec interface every codec of the media library implements, and the combined codec that
// chains two of them. A codec converts one data item in place (Convert) or works as a packet queue
// (GetPacket: one input may give zero, one or several outputs; 2 means nothing ready now). Output
// buffers come from the allocator the host passes with each call; a codec checks that a buffer
// has storage before writing into it and reports failures on the data item (errors 8 and 13,
// forced), never by stopping the packet. Intra-frame codecs without threads of their own may run
// Convert on several threads at once; queue-style codecs are driven by one thread at a time.
#pragma once

#include "ClipOffset.h"
#include "MediaBuffer.h"
#include "MediaData.h"
#include "MediaErrors.h"
#include "MediaMessages.h"
#include "MediaPacket.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace MediaLib {

// A new output buffer of the byte count for the data item; may come back without storage.
using CodecAllocator = std::function<std::shared_ptr<IBuffer>(MediaData& data, unsigned int size)>;

class CodecBase {
public:
    virtual ~CodecBase() = default;

    // Image format code taken and produced; 0: not an image codec.
    virtual uint32_t FromImage() { return 0; }
    virtual uint32_t ToImage() { return 0; }
    // Audio type taken and produced; 0: not an audio codec.
    virtual uint32_t FromAudio() { return 0; }
    virtual uint32_t ToAudio() { return 0; }
    virtual bool Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount);
    virtual void InitVideoThread() {}
    virtual void ExitVideoThread() {}
    // True when the codec handled the message. May run beside a conversion on another thread.
    virtual bool processMessage(std::shared_ptr<Messaging::Message> message);
    // Default: converts the input in place and leaves output as passed.
    virtual Errors::Error GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                                    CodecAllocator allocator);
    virtual Errors::Error Convert(MediaData& data, CodecAllocator allocator) = 0;
    // Packets waiting in the host's video queue before it drains a queue-style codec.
    virtual void RateControl(uint64_t /*waiting*/) {}
    virtual bool IsIntraFrameCompressed() = 0;
    virtual bool IsMultiThreadedCodec() { return false; }

    // Every data item in ascending stream id order; results are ignored, 0.
    Errors::Error Convert(const std::shared_ptr<MediaPacket>& packet, const CodecAllocator& allocator);
};

using CodecPtr = std::shared_ptr<CodecBase>;

// Two stages that behave as one codec: the first sees the input, the second produces the output.
class CombinedCodec : public CodecBase {
public:
    CombinedCodec(CodecPtr first, CodecPtr second);

    uint32_t FromImage() override;
    uint32_t ToImage() override;
    bool Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount) override;
    void InitVideoThread() override;
    void ExitVideoThread() override;
    // Neither stage sees a message.
    bool processMessage(std::shared_ptr<Messaging::Message>) override { return false; }
    Errors::Error GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                            CodecAllocator allocator) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override;
    bool IsMultiThreadedCodec() override;

    const CodecPtr& first() const { return mFirst; }
    const CodecPtr& second() const { return mSecond; }

private:
    const CodecPtr mFirst;
    const CodecPtr mSecond;
};

} // namespace MediaLib
