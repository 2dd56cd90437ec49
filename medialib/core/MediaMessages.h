// Hub messages: the control that travels between the nodes of one group. A message is held
// through a shared pointer; its type alone says which form it has (the aliases below). Fields are
// not changed after posting, except the result fields of types 23 (param3), 28 (param1) and 48
// (param), which members fill in during a synchronous post. Type 35 is not used.
#pragma once

#include "MediaErrors.h"
#include "MediaPayloads.h"
#include "MediaTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MediaLib {
namespace Messaging {

// The numbers are written out so that adding or moving a line does not renumber the others; the
// step from 34 to 36 keeps the unused value free. A new type also needs a case in messageTypeName
// and, when it carries data, an alias below that names its form.
enum class MessageType : uint32_t {
    Play = 1,
    Record = 2,
    ActivateClip = 3,
    Stop = 4,
    Activate = 5,
    Seek = 6,
    SetTimeLine = 7,
    SetLoopMode = 8,
    FrameNext = 9,
    FramePrev = 10,
    SetAudioChannelMask = 11,
    GrabFrame = 12,
    ActivateNext = 13,
    ActivatePrev = 14,
    UpdateTimeLine = 15,
    PlayClip = 16,
    SetCaptureConfig = 17,
    ContinuePlayback = 18,
    StopPlayback = 19,
    WaitForStop = 20,
    SeekFrameShown = 21,
    TimeLineChanged = 22,
    StartRecord = 23,
    StopRecord = 24,
    DeviceModeChanged = 25,
    SetDeviceClock = 26,
    SetPreview = 27,
    NewGeneration = 28,
    ClipEnded = 29,
    PlaybackStopped = 30,
    PlayoutStarted = 31,
    RecordFinished = 32,
    ClipFrameShown = 33,
    EndOfClip = 34,
    FrameDropped = 36,
    DiskFull = 37,
    WriteFailed = 38,
    HousekeepingTimer = 39,
    ReadTimer = 40,
    SetDropFramePolicy = 41,
    ResyncFlagged = 42,
    ResyncUnflagged = 43,
    QueueSync = 44,
    SetPlaceholderGenerator = 45,
    FrameRedisplay = 46,
    RecordStarted = 47,
    CanRecord = 48,
    SetDevices = 49,
    Disable = 50,
    InputFormatChanged = 51,
};

// The name of a type ("Play" ... "InputFormatChanged"), "Unknown" for other values.
const char* messageTypeName(MessageType type);

// Base of all forms and itself the form of types without a payload. The type field is what
// messageAs trusts when it casts, so a type that has an alias below must be created through that
// alias and not as a plain Message.
class Message {
public:
    explicit Message(MessageType t) : type(t) {}
    // Virtual so that deleting through a Message pointer also destroys the derived part, with the
    // clip pointers, strings and vectors it holds.
    virtual ~Message() = default;

    static std::shared_ptr<Message> create(MessageType t) { return std::make_shared<Message>(t); }

    // Has to stay as constructed: changing it would make messageAs cast the object to a form it
    // does not have.
    MessageType type;
};

using MessagePtr = std::shared_ptr<Message>;

// Unlike the ParamMessage templates, this form does not fix its type, because several types share
// it (FrameNext, FramePrev, SeekFrameShown, ClipEnded). The creator passes the type, and
// FrameNextMessage and ClipEndedMessage are the same C++ class.
class MessageWithTime : public Message {
public:
    MessageWithTime(MessageType t, const MediaTime& when) : Message(t), time(when) {}
    static MessagePtr create(MessageType t, const MediaTime& when)
    {
        return std::make_shared<MessageWithTime>(t, when);
    }

    MediaTime time;
};

// The type is a template argument, so a payload form cannot be built with the wrong type:
// SeekMessage::create(2.5) always yields type 6 with param 2.5. Two types with equal payloads,
// such as DiskFull and WriteFailed, are still distinct classes.
template <MessageType T, typename P>
class ParamMessage : public Message {
public:
    explicit ParamMessage(const P& p) : Message(T), param(p) {}
    // Hides Message::create, so the alias takes the payload and not a type. The result is a base
    // pointer; receivers get back to param through messageAs.
    static MessagePtr create(const P& p) { return std::make_shared<ParamMessage>(p); }

    // A copy of what the creator passed. A shared pointer payload keeps its object alive as long
    // as the message lives, while the raw pointer of SetPreview is merely carried and its target
    // must be kept alive elsewhere.
    P param;
};

// As ParamMessage, with two payload values. The order of the arguments counts where both have one
// type, as in GrabFrame (two strings) and SetDevices (two handlers), since the compiler cannot
// notice a swap.
template <MessageType T, typename P1, typename P2>
class ParamMessage2 : public Message {
public:
    ParamMessage2(const P1& p1, const P2& p2) : Message(T), param1(p1), param2(p2) {}
    static MessagePtr create(const P1& p1, const P2& p2)
    {
        return std::make_shared<ParamMessage2>(p1, p2);
    }

    P1 param1;
    P2 param2;
};

// As ParamMessage, with three payload values; StartRecord is the form that uses it.
template <MessageType T, typename P1, typename P2, typename P3>
class ParamMessage3 : public Message {
public:
    ParamMessage3(const P1& p1, const P2& p2, const P3& p3)
        : Message(T), param1(p1), param2(p2), param3(p3)
    {
    }
    static MessagePtr create(const P1& p1, const P2& p2, const P3& p3)
    {
        return std::make_shared<ParamMessage3>(p1, p2, p3);
    }

    P1 param1;
    P2 param2;
    // Not const, since StartRecord uses this field for its result: the poster keeps its pointer to
    // the message and reads the error here after the synchronous post returns.
    P3 param3;
};

using ClipPtr = std::shared_ptr<Clip>;
using TimeLinePtr = std::shared_ptr<TimeLine>;
using DeviceHandlerPtr = std::shared_ptr<DeviceHandler>;

// The form of each type that has a payload; types without one are a plain Message.
using RecordMessage = ParamMessage<MessageType::Record, ClipPtr>;
using ActivateClipMessage = ParamMessage2<MessageType::ActivateClip, ClipPtr, bool>;
using SeekMessage = ParamMessage<MessageType::Seek, double>;
using SetTimeLineMessage = ParamMessage<MessageType::SetTimeLine, TimeLinePtr>;
using SetLoopModeMessage = ParamMessage<MessageType::SetLoopMode, LoopMode>;
using FrameNextMessage = MessageWithTime;
using FramePrevMessage = MessageWithTime;
using SetAudioChannelMaskMessage = ParamMessage<MessageType::SetAudioChannelMask, uint16_t>;
using GrabFrameMessage = ParamMessage2<MessageType::GrabFrame, std::wstring, std::wstring>;
using ActivateNextMessage = ParamMessage2<MessageType::ActivateNext, ClipPtr, bool>;
using ActivatePrevMessage = ParamMessage2<MessageType::ActivatePrev, ClipPtr, bool>;
using UpdateTimeLineMessage = ParamMessage<MessageType::UpdateTimeLine, std::vector<ClipPtr>>;
using PlayClipMessage = ParamMessage<MessageType::PlayClip, ClipPtr>;
using SetCaptureConfigMessage = ParamMessage<MessageType::SetCaptureConfig, CaptureConfig>;
using SeekFrameShownMessage = MessageWithTime;
using TimeLineChangedMessage = ParamMessage<MessageType::TimeLineChanged, TimeLinePtr>;
using StartRecordMessage = ParamMessage3<MessageType::StartRecord, uint32_t, ClipPtr, Errors::Error>;
using StopRecordMessage = ParamMessage2<MessageType::StopRecord, uint32_t, Errors::Error>;
using DeviceModeChangedMessage = ParamMessage2<MessageType::DeviceModeChanged, int64_t, uint32_t>;
using SetDeviceClockMessage =
    ParamMessage<MessageType::SetDeviceClock, std::shared_ptr<IDeviceClock>>;
using SetPreviewMessage = ParamMessage<MessageType::SetPreview, void*>;
using NewGenerationMessage = ParamMessage2<MessageType::NewGeneration, uint32_t, bool>;
using ClipEndedMessage = MessageWithTime;
using PlaybackStoppedMessage = ParamMessage2<MessageType::PlaybackStopped, bool, MediaTime>;
using RecordFinishedMessage =
    ParamMessage2<MessageType::RecordFinished, std::vector<ClipPtr>, Errors::Error>;
using ClipFrameShownMessage = ParamMessage<MessageType::ClipFrameShown, ClipPtr>;
using FrameDroppedMessage = ParamMessage<MessageType::FrameDropped, double>;
using DiskFullMessage = ParamMessage<MessageType::DiskFull, std::wstring>;
using WriteFailedMessage = ParamMessage<MessageType::WriteFailed, std::wstring>;
using SetDropFramePolicyMessage = ParamMessage<MessageType::SetDropFramePolicy, bool>;
using SetPlaceholderGeneratorMessage =
    ParamMessage<MessageType::SetPlaceholderGenerator, PlaceholderGenerator>;
using CanRecordMessage = ParamMessage<MessageType::CanRecord, bool>;
using SetDevicesMessage =
    ParamMessage2<MessageType::SetDevices, DeviceHandlerPtr, DeviceHandlerPtr>;
using InputFormatChangedMessage =
    ParamMessage2<MessageType::InputFormatChanged, int64_t, PlexaVideoInputFormatChangedInfo>;

// The message as the form its type names, or null when the type differs.
template <typename Form>
Form* messageAs(const MessagePtr& m, MessageType expected)
{
    // The cast is unchecked beyond the type number, so Form and expected must belong together, as
    // in messageAs<SeekMessage>(m, MessageType::Seek). Passing expected separately is needed
    // because the MessageWithTime aliases do not name a type. A null m gives null. The result is
    // borrowed and valid only while some shared pointer holds the message.
    return m && m->type == expected ? static_cast<Form*>(m.get()) : nullptr;
}

} // namespace Messaging
} // namespace MediaLib
