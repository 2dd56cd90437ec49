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
};

struct SimDriverControl {
    uint32_t version; // 1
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
};

typedef const SimDriverControl* (*SimDriverControlFunc)(void);
}

#define kPlexaSimControlEntry "PlexaSimControl_0001"
#define kVynStreamingSimControlEntry "VynStreamingSimControl_0001"
