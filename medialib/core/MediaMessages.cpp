/*
 * Turns a hub message type into readable text by a plain switch that returns string literals. It
 * keeps no state and allocates nothing, so any thread may call it at any time, and the result
 * stays valid for the whole run and is not to be freed. The texts match the enumerator spellings
 * in MediaMessages.h, so the two lists have to be edited together.
 */
#include "MediaMessages.h"

namespace MediaLib {
namespace Messaging {

const char* messageTypeName(MessageType type)
{
    // There is no default label on purpose of checking: a compiler that warns about unhandled
    // enumerators can then point at a type added to the enum without a case here. For example,
    // MessageType(23) takes the StartRecord case and gives "StartRecord".
    switch (type) {
    case MessageType::Play:
        return "Play";
    case MessageType::Record:
        return "Record";
    case MessageType::ActivateClip:
        return "ActivateClip";
    case MessageType::Stop:
        return "Stop";
    case MessageType::Activate:
        return "Activate";
    case MessageType::Seek:
        return "Seek";
    case MessageType::SetTimeLine:
        return "SetTimeLine";
    case MessageType::SetLoopMode:
        return "SetLoopMode";
    case MessageType::FrameNext:
        return "FrameNext";
    case MessageType::FramePrev:
        return "FramePrev";
    case MessageType::SetAudioChannelMask:
        return "SetAudioChannelMask";
    case MessageType::GrabFrame:
        return "GrabFrame";
    case MessageType::ActivateNext:
        return "ActivateNext";
    case MessageType::ActivatePrev:
        return "ActivatePrev";
    case MessageType::UpdateTimeLine:
        return "UpdateTimeLine";
    case MessageType::PlayClip:
        return "PlayClip";
    case MessageType::SetCaptureConfig:
        return "SetCaptureConfig";
    case MessageType::ContinuePlayback:
        return "ContinuePlayback";
    // Easy to confuse with PlaybackStopped further down: this is type 19, which has no payload
    // form, while PlaybackStopped is type 30 and carries a bool and a time.
    case MessageType::StopPlayback:
        return "StopPlayback";
    case MessageType::WaitForStop:
        return "WaitForStop";
    case MessageType::SeekFrameShown:
        return "SeekFrameShown";
    case MessageType::TimeLineChanged:
        return "TimeLineChanged";
    case MessageType::StartRecord:
        return "StartRecord";
    case MessageType::StopRecord:
        return "StopRecord";
    case MessageType::DeviceModeChanged:
        return "DeviceModeChanged";
    case MessageType::SetDeviceClock:
        return "SetDeviceClock";
    case MessageType::SetPreview:
        return "SetPreview";
    case MessageType::NewGeneration:
        return "NewGeneration";
    case MessageType::ClipEnded:
        return "ClipEnded";
    case MessageType::PlaybackStopped:
        return "PlaybackStopped";
    case MessageType::PlayoutStarted:
        return "PlayoutStarted";
    case MessageType::RecordFinished:
        return "RecordFinished";
    case MessageType::ClipFrameShown:
        return "ClipFrameShown";
    case MessageType::EndOfClip:
        return "EndOfClip";
    case MessageType::FrameDropped:
        return "FrameDropped";
    case MessageType::DiskFull:
        return "DiskFull";
    case MessageType::WriteFailed:
        return "WriteFailed";
    case MessageType::HousekeepingTimer:
        return "HousekeepingTimer";
    case MessageType::ReadTimer:
        return "ReadTimer";
    case MessageType::SetDropFramePolicy:
        return "SetDropFramePolicy";
    case MessageType::ResyncFlagged:
        return "ResyncFlagged";
    case MessageType::ResyncUnflagged:
        return "ResyncUnflagged";
    case MessageType::QueueSync:
        return "QueueSync";
    case MessageType::SetPlaceholderGenerator:
        return "SetPlaceholderGenerator";
    case MessageType::FrameRedisplay:
        return "FrameRedisplay";
    case MessageType::RecordStarted:
        return "RecordStarted";
    case MessageType::CanRecord:
        return "CanRecord";
    case MessageType::SetDevices:
        return "SetDevices";
    case MessageType::Disable:
        return "Disable";
    case MessageType::InputFormatChanged:
        return "InputFormatChanged";
    }
    // Reached by values that are no enumerator, such as 0, 35 or 52 cast to MessageType. Callers
    // therefore get a printable text and never null, and can pass the result straight to a %s
    // format.
    return "Unknown";
}

} // namespace Messaging
} // namespace MediaLib
