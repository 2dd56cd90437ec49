#include "MediaErrors.h"

namespace MediaLib {
namespace Errors {

namespace {
struct Row {
    Error code;
    const char* text;
};
constexpr Row kRows[] = {
    {NoError, "no error"},
    {GeneralFailure, "nothing to work on or not possible now"},
    {FileAccess, "file size not usable or file access failed"},
    {NoSample, "no media sample at that time"},
    {Offline, "off line"},
    {CannotOpen, "cannot open or examine file"},
    {Unsupported, "unsupported container, codec or format"},
    {NotRecognised, "not recognised or not set up"},
    {OutOfMemory, "out of memory"},
    {DeviceRemoved, "device removed"},
    {DriverTooOld, "capture driver too old"},
    {DeviceCallFailed, "device call failed"},
    {DeviceNoAnswer, "device refused or did not answer"},
    {CodecFailed, "conversion failed"},
    {BeyondEnd, "beyond the end of the media"},
    {FormatMismatch, "stream format does not match its clip"},
    {SampleFormat, "audio sample format not supported"},
    {SampleRate, "audio sample rate not supported"},
    {DeckOpenFailed, "deck connection failed"},
    {UserAbort, "aborted by the user"},
    {DiskFull, "disk full"},
    {ReadCancelled, "read cancelled"},
    {FrameDropped, "frame dropped"},
    {DeckOther, "deck error"},
    {DeckEter, "deck error eter"},
    {TimecodeControl, "timecode control failed"},
    {CaptureAgain, "capture again"},
    {DeckNter, "deck error nter"},
    {DeckNvfc, "deck error nvfc"},
    {FileWriteFailed, "file write failure"},
    {DriverMissing, "capture driver not installed"},
    {PacketConsumed, "packet consumed"},
    {NothingRecorded, "nothing recorded"},
    {InputModeChanged, "input mode changed"},
    {ProfileChange, "stopped for a profile change"},
    {FileNotFinished, "recording file not finished"},
};
} // namespace

bool isKnown(Error e)
{
    for (const Row& r : kRows)
        if (r.code == e)
            return true;
    return false;
}

const char* describe(Error e)
{
    for (const Row& r : kRows)
        if (r.code == e)
            return r.text;
    return "unknown error";
}

} // namespace Errors
} // namespace MediaLib
