// The media library's one list of error codes (32-bit, 0 success). Every operation that can fail
// returns one, data streams carry one, and several hub messages carry one. Values outside this
// list are not produced; a handler that meets one treats it as a failure. 33 is not a failure:
// a processing node dealt with the packet itself.
#pragma once

#include <cerrno>
#include <cstdint>

namespace MediaLib {
namespace Errors {

using Error = uint32_t;

enum : Error {
    NoError = 0,
    // Nothing to work on (no packet, parser, stream or codec data), or not possible now.
    GeneralFailure = 1,
    // A file's size is not usable, a read or short write failed, no open file, no output packet now.
    FileAccess = 2,
    // No media sample at that time, or an image-sequence path that cannot be split.
    NoSample = 3,
    // A stream or file is off line: missing, deleted or cannot be opened.
    Offline = 4,
    // A file cannot be opened, created or examined, or the clip folder cannot be created.
    CannotOpen = 5,
    // Unsupported container, codec or format, or no writer for the container.
    Unsupported = 6,
    // A header or movie not recognised or not set up, or a payload outside its buffer.
    NotRecognised = 7,
    // Out of memory: no buffer, or no parser could be made.
    OutOfMemory = 8,
    // Ends a recording, files kept: no driver interface, or the device removed while recording.
    DeviceRemoved = 9,
    // The capture-card driver is too old, or its version cannot be read.
    DriverTooOld = 10,
    // A call into a device or driver failed.
    DeviceCallFailed = 11,
    // The device refused or did not answer in time.
    DeviceNoAnswer = 12,
    // No codec for a conversion, or a conversion, decode or encode failed.
    CodecFailed = 13,
    // A position beyond the end of the media.
    BeyondEnd = 14,
    // A stream's format does not match its clip.
    FormatMismatch = 15,
    // Audio sample format not supported.
    SampleFormat = 16,
    // Audio sample rate other than 48000 Hz.
    SampleRate = 17,
    // The deck connection failed to open.
    DeckOpenFailed = 18,
    // Aborted by the user.
    UserAbort = 21,
    // The recording volume is full.
    DiskFull = 22,
    // A read request was cancelled because it is no longer needed.
    ReadCancelled = 23,
    // A frame was dropped; ends a recording, files kept.
    FrameDropped = 24,
    // A deck error without a code of its own.
    DeckOther = 25,
    // Deck error 'eter'.
    DeckEter = 26,
    // Deck error 'mier', or a timecode-controlled start or stop failed.
    TimecodeControl = 27,
    // Inside a batch capture: capture the current clip again.
    CaptureAgain = 28,
    // Deck error 'nter'.
    DeckNter = 29,
    // Deck error 'nvfc'.
    DeckNvfc = 30,
    // Writing a file failed (also a sequence writer that ran out of numbers).
    FileWriteFailed = 31,
    // The capture-card driver is not installed.
    DriverMissing = 32,
    // Not a failure: the processing node dealt with the packet itself.
    PacketConsumed = 33,
    // Nothing recorded.
    NothingRecorded = 34,
    // The input mode changed during a capture.
    InputModeChanged = 35,
    // Ends a recording, files kept: the device stopped for a profile change.
    ProfileChange = 36,
    // The recording's file could not be finished: it holds what its last header describes.
    FileNotFinished = 37,
};

// True for the values of the list above.
bool isKnown(Error e);
// True for every value except 0 and 33.
inline bool isFailure(Error e) { return e != NoError && e != PacketConsumed; }
// Short English meaning, for diagnostics; "unknown error" outside the list.
const char* describe(Error e);
// What a write that failed with `failure` (an errno) returns: DiskFull for a full volume or quota,
// else `otherwise`.
inline Error forWriteErrno(int failure, Error otherwise)
{
    return failure == ENOSPC || failure == EDQUOT ? DiskFull : otherwise;
}

} // namespace Errors
} // namespace MediaLib
