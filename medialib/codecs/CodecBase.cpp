/*
 * Default conversion runs from GetPacket to the packet-level Convert, which calls the codec's own
 * Convert on each data item, so a simple codec needs no packet handling. The combined codec sends
 * Init, packets and data items through its first stage and then its second, and an error in the
 * first keeps the second from running.
 */
#include "CodecBase.h"

#include <utility>

namespace MediaLib {

bool CodecBase::Init(int32_t, ICodecParameters*, uint32_t) { return true; }

bool CodecBase::processMessage(std::shared_ptr<Messaging::Message>) { return false; }

Errors::Error CodecBase::GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>&,
                                   CodecAllocator allocator)
{
    return Convert(input, allocator);
}

Errors::Error CodecBase::Convert(const std::shared_ptr<MediaPacket>& packet, const CodecAllocator& allocator)
{
    if (!packet)
        return Errors::NoError;
    for (auto& entry : packet->dataStore())
        Convert(entry.second, allocator);
    return Errors::NoError;
}

CombinedCodec::CombinedCodec(CodecPtr first, CodecPtr second) : mFirst(std::move(first)), mSecond(std::move(second))
{
}

uint32_t CombinedCodec::FromImage() { return mFirst->FromImage(); }

uint32_t CombinedCodec::ToImage() { return mSecond->ToImage(); }

bool CombinedCodec::Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount)
{
    if (!mFirst->Init(streamId, parameters, threadCount))
        return false;
    return mSecond->Init(streamId, parameters, threadCount);
}

void CombinedCodec::InitVideoThread()
{
    mFirst->InitVideoThread();
    mSecond->InitVideoThread();
}

void CombinedCodec::ExitVideoThread()
{
    mFirst->ExitVideoThread();
    mSecond->ExitVideoThread();
}

Errors::Error CombinedCodec::GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                                       CodecAllocator allocator)
{
    if (Errors::Error e = mFirst->GetPacket(std::move(input), output, allocator))
        return e;
    // output is also the second stage's result, so the first stage's packet is held under its own
    // name while output is replaced. A second stage that converts in place leaves output pointing
    // at this same packet.
    std::shared_ptr<MediaPacket> staged = output;
    return mSecond->GetPacket(staged, output, allocator);
}

Errors::Error CombinedCodec::Convert(MediaData& data, CodecAllocator allocator)
{
    if (Errors::Error e = mFirst->Convert(data, allocator))
        return e;
    return mSecond->Convert(data, allocator);
}

// The first stage answers because it alone meets the incoming data.
bool CombinedCodec::IsIntraFrameCompressed() { return mFirst->IsIntraFrameCompressed(); }

bool CombinedCodec::IsMultiThreadedCodec() { return mFirst->IsMultiThreadedCodec() || mSecond->IsMultiThreadedCodec(); }

} // namespace MediaLib
