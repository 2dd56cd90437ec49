// The test-control table of a simulated driver library, reached through its control entry point
// ("PlexaSimControl_0001" or "VynStreamingSimControl_0001"), which the program never calls. Plain
// C types only: the table crosses the dlopen boundary. Device ids are positive; 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// What a card yields through QueryInterface (setInterfaces).
enum SimCardInterfaces : uint32_t {
    simCardAttributes = 1u << 0,
    simCardStatus = 1u << 1,
    simCardConfiguration = 1u << 2,
    simCardInput = 1u << 3,
    simCardOutput = 1u << 4,
    simCardDefault = simCardAttributes | simCardStatus | simCardConfiguration | simCardInput | simCardOutput,
    simCardEncoderInput = 1u << 5, // the input yields a hardware encoder input
    simCardDeckControl = 1u << 6,
    // The older switcher's face: attribute query ('usbp'), controller registers, firmware port and
    // device control (card library only).
    simCardSwitcher = 1u << 7,
};

// Kinds of deck notification (deckNotify).
enum SimDeckNotification : int {
    simDeckTimecode = 0,
    simDeckVTRState = 1,
    simDeckEvent = 2,
    simDeckStatus = 3,
};

struct SimDriverControl {
    uint32_t version; // 6 (5 had nothing from setConfirmStops on, 4 nothing from deliverStreamMedia on, 3 no setDriverVersion, 2 nothing from
                      // deliverCardMedia on, 1 nothing from holdNotifications on)
    // Waits for pending notifications, then removes every device (without notifications) and
    // clears attributes, modes, answers, failures and the call log.
    void (*reset)(void);
    // Delivers every queued notification; false when that takes longer than timeoutMs.
    int (*waitIdle)(int timeoutMs);
    // A new device (null names are allowed); its arrival goes to every installed callback.
    int (*addDevice)(const char* name, const char* modelName);
    // Removal goes to every installed callback; false for an unknown id.
    int (*removeDevice)(int id);
    void (*setInterfaces)(int id, uint32_t mask);
    void (*setIntAttribute)(int id, uint32_t code, int64_t value);
    void (*setFlagAttribute)(int id, uint32_t code, int value);
    void (*removeAttribute)(int id, uint32_t code);
    void (*setStatusInt)(int id, uint32_t code, int64_t value);
    // Makes a configuration flag readable with this value.
    void (*setConfigFlag)(int id, uint32_t code, int value);
    // Appends a display mode to the input (output 0) or output (output 1) list.
    void (*addMode)(int id, int output, uint32_t code, const char* name, long width, long height,
                    int64_t frameDuration, int64_t timeScale, uint32_t fieldDominance, uint32_t flags);
    // The "supported" answer of a mode and pixel format (unsupported unless set).
    void (*setSupport)(int id, int output, uint32_t mode, uint32_t pixelFormat, int supported);
    // The 'vers' answer of the API information; present 0 makes the read fail.
    void (*setApiVersion)(int64_t version, int present);
    // The detected input display mode of a streaming device.
    void (*setDetectedMode)(int id, uint32_t mode);
    // The next count calls named call (for example "IPlexaIterator::Next") fail.
    void (*failNext)(const char* call, int count);
    // Live objects of one interface (for example "IPlexa"), or of all with null.
    long (*liveObjects)(const char* interfaceName);
    // The call log: every driver call by name with its steady-clock time in nanoseconds.
    size_t (*callCount)(void);
    int (*callAt)(size_t index, char* name, size_t nameSize, int64_t* timeNs);
    // Calls of one name so far.
    size_t (*callsNamed)(const char* call);
    // The media clock: step mode (realTime 0: frames advance only through advanceFrames) or real
    // time at frameDuration / timeScale seconds per frame. Frames are counted from 0.
    void (*setClockMode)(int realTime, int64_t frameDuration, int64_t timeScale);
    void (*advanceFrames)(int64_t frames);
    int64_t (*currentFrame)(void);
    // Waits until the clock has reached frame; false after timeoutMs.
    int (*waitFrame)(int64_t frame, int timeoutMs);
    // A streaming device reports a new device mode ('idle', 'enco', 'stop' ...) to every installed
    // callback; false for an unknown id or a card library.
    int (*reportDeviceMode)(int id, uint32_t mode);

    // Capture card media (null in the streaming library).
    // Posts a format notification of the input (encoder 0) or encoder input (1) to its callback:
    // events, the new mode (one of the card's input modes by code, or an unknown code) and the
    // detected-signal bits. False when no callback is installed.
    int (*notifyFormat)(int id, int encoder, uint32_t events, uint32_t modeCode, uint32_t detected);
    // A per-frame metadata item of the captured frames (integer or float); present 0 removes it.
    void (*setFrameMetadata)(int id, uint32_t item, double value, int present);
    // Delivers count frames of rowBytes x height to the input callback, each in a block from the
    // installed allocator, all blocks taken before the first delivery (a refused block drops that
    // frame); answers the frames delivered, once they are all given back. 0 without callback.
    int (*deliverFrames)(int id, int count, uint32_t rowBytes, uint32_t height, int timeoutMs);
    // Frames handed out by the simulator and not yet released.
    long (*liveFrames)(void);
    // The encoder configuration's 'esds' answer: size bytes copied in, reportedSize reported.
    void (*setEsds)(int id, const void* data, uint32_t size, uint32_t reportedSize);
    // Integer configuration values set by the program (encoder or card), false when not set.
    int (*configInt)(int id, uint32_t code, int64_t* value);
    // Deck: the error code the commands write, the state answer, and a notification posted to
    // the status callback (false when none is installed).
    void (*setDeckError)(int id, uint32_t error);
    int (*deckNotify)(int id, int kind, uint32_t a, uint32_t b);
    // Output: frames completed with result on the completion callback, 0 when none installed.
    int (*completeFrames)(int id, uint32_t result);
    // The output's scheduled playback state.
    int (*outputRunning)(int id);

    // Both libraries. While hold is set, queued notifications wait (and waitIdle with them).
    void (*holdNotifications)(int hold);

    // Streaming encoder (no-ops in the card library).
    // Appends an encoding preset to the list of a display mode.
    void (*addPreset)(int id, uint32_t displayMode, int64_t presetId, const char* name, long width, long height);
    // An integer setting of a preset ('vfrt', 'vbrt', 'acdc' ...); present 0 makes it unreadable.
    void (*setPresetInt)(int id, uint32_t displayMode, int64_t presetId, uint32_t code, int64_t value, int present);
    // When the device reports the modes StartCapture ('enco') and StopCapture ('stop', 'idle') lead
    // to: 0 at once, a positive number of milliseconds later, -1 never.
    void (*setModeAnswerDelay)(int id, int delayMs);
    // The device's own mode ('idle' after adding).
    uint32_t (*deviceMode)(int id);
    // The encoding mode last set: its preset id and 'vbrt'; false when none was set.
    int (*currentEncodingMode)(int id, int64_t* presetId, int64_t* videoBitrate);

    // Card profiles (no-ops in the streaming library). Cards of one group (not 0) are peers: each
    // yields a profile manager whose profile lists the others.
    void (*setProfileGroup)(int id, int group);
    // For every card of the group with a profile callback, in card order: ProfileChanging with
    // streamsWillStop; then, with activate, ProfileActivated for each. Answers the cards notified.
    int (*changeProfile)(int group, int streamsWillStop, int activate);

    // Capture card media (version 3; null in the streaming library). Delivers count frames from
    // frame number first on to the input callback, in the enabled mode and pixel format ('2vuy',
    // 'BGRA' and 32 drawn by the media generator, other formats a byte pattern of the frame
    // number), each with simCardAudioFrames sample frames of the enabled audio (16 channels of
    // 32-bit at 48 kHz: simCardAudioSample), as a driver pairs them: every fourth audio packet
    // alone ahead of its frame. Stream times follow the mode's rate from frame 0, gapFrames later
    // from frame gapAt on; a timecode of kind tcSource ('seri', 'rp18', 'vitc'; 0 none) counts
    // from tcStartBcd; a 3D mode adds a right-eye frame. Frames come from the installed allocator
    // (a refused block drops that frame and its audio comes alone). Answers the frames delivered,
    // once all are given back; 0 without callback or enabled video.
    int (*deliverCardMedia)(int id, int64_t first, int count, uint32_t tcSource, uint32_t tcStartBcd, int64_t gapAt,
                            int64_t gapFrames, int timeoutMs);
    // Version 4. The driver information of the streaming discovery object: its 'vers' answer
    // (present 0 makes the read fail). Null in the card library.
    void (*setDriverVersion)(int64_t version, int present);
    // Version 4: the switcher face's 256 controller registers (both libraries; the rest of this
    // block in the card library only) (a removed card's
    // reads fail), the images written through its firmware port, and the programming status:
    // each status read advances by step percent and reports done at 100 with success.
    void (*setRegister)(int id, uint16_t reg, uint8_t value);
    int (*registerValue)(int id, uint16_t reg); // -1 for an unknown card
    int (*imagesWritten)(int id, uint32_t* lastAddress, uint32_t* lastLength, uint8_t* lastEeprom);
    void (*setProgramming)(int id, uint32_t step, int success);

    // Streaming encoder media (version 5; null in the card library). While the device encodes,
    // delivers frames [first, first + count) of its current encoding mode to the input callback
    // in stream order: the NAL units of each picture (H.264 from libx264, one unit per packet,
    // with the picture's display time; synthetic field pairs in interlaced modes), then the AAC
    // frames (ADTS, 1024 samples of 48 kHz stereo each) that start before the next picture.
    // Answers the frames delivered once all are handled; 0 when not encoding or without callback.
    int (*deliverStreamMedia)(int id, int64_t first, int count, int timeoutMs);
    // The encoded loop those frames come from (kind 0 the Annex B H.264 stream of frame 0 on,
    // 1 the ADTS frames): copies what fits into buffer, answers the whole size.
    size_t (*streamBytes)(int id, int kind, void* buffer, size_t size);

    // Card H.265 encoder input (version 5; null in the streaming library). Delivers frames
    // [first, first + count) in the enabled encoder mode to the encoder input's callback: the NAL
    // units of each picture (libx265, one unit per packet, with or without access unit
    // delimiters) with the picture's time, then its audio as one PCM packet (16 channels of
    // 32-bit: simCardAudioSample). The first call also makes the card's 'esds' answer the hvcC box
    // of the stream (unless one was set). Answers the frames delivered once all are handled.
    int (*deliverEncoderMedia)(int id, int64_t first, int count, int delimiters, int timeoutMs);
    // The Annex B stream those pictures come from; copies what fits, answers the whole size.
    size_t (*encoderStreamBytes)(int id, int delimiters, void* buffer, size_t size);

    // Card output schedule (version 6; null in the streaming library). Every scheduled frame (its
    // bytes as presented, display time, duration, timescale) and audio block (32-bit samples of
    // the enabled channel count, stream time, timescale) is logged while the card lives. A stop now
    // ends playback at the clock's stream time; a stop at a time is kept (playback runs on) until
    // finishScheduledStop. Both are confirmed on the simulator's thread unless confirmStops is 0.
    void (*setConfirmStops)(int id, int confirm);
    int (*finishScheduledStop)(int id); // 0 when no stop at a time is pending
    // Completes the count oldest scheduled frames (every one with -1) with result, in order;
    // answers how many.
    int (*completeOldest)(int id, int count, uint32_t result);
    // Asks the audio callback for samples; 0 without one.
    int (*renderAudio)(int id, int preroll);
    // Logged video frames (kind 0), audio blocks (1) or audio sample frames (2).
    int64_t (*scheduleCount)(int id, int kind);
    // Writes the log (a null path skips it): the video frames' bytes in display-time order (a time
    // scheduled again keeps its last frame), and 16-channel s32le audio from the earliest stream
    // time on, at 48 kHz, later blocks overwriting earlier ones. Answers the frames written, -1
    // when a file cannot be written.
    int (*dumpSchedule)(int id, const char* videoPath, const char* audioPath);
    // The pending stop at a time; false when none.
    int (*pendingStop)(int id, int64_t* time, int64_t* timeScale);
    // Deck transport (version 6; null in the streaming library): the mode and status flags the
    // deck reports ('vtrc' and 1 after adding), and its timecode (serial BCD) from startBcd on,
    // advancing with the clock's frames while running, at the rate the deck was opened with.
    void (*setDeckState)(int id, uint32_t mode, uint32_t flags);
    void (*setDeckTimecode)(int id, uint32_t startBcd, int running);
    // Output (version 6): one audio scheduling call takes at most frames sample frames (0: all).
    void (*setAudioTake)(int id, uint32_t frames);
};

// The audio of the simulated card's frame n at frameDuration / timeScale: the 48 kHz sample
// frames between its start and the next frame's start.
static inline uint32_t simCardAudioFrames(int64_t n, int64_t frameDuration, int64_t timeScale)
{
    return uint32_t((n + 1) * frameDuration * 48000 / timeScale - n * frameDuration * 48000 / timeScale);
}
// Sample s of channel c of the simulated card's audio, as 32-bit little-endian PCM.
static inline int32_t simCardAudioSample(uint64_t s, uint32_t c)
{
    return int32_t(uint32_t(s * 16 + c) * 2654435761u);
}

typedef const SimDriverControl* (*SimDriverControlFunc)(void);
}

#define kPlexaSimControlEntry "PlexaSimControl_0001"
#define kVynStreamingSimControlEntry "VynStreamingSimControl_0001"
