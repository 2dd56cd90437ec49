// The switcher's recorder with its disks and its live streamer:
//   "RcTM" -> "RTMS" and "RTMD" of the active disk, "CRMS" -> "RMSu", "ISOi" echoed, "RMSp" ->
//   "RTMD" of the disk left (idle) and of the other slot's (recording) and "RMSu" while recording
//   with a ready disk in the other slot, else (a refusal) "RTMS" as it is and "RTMD" of the disk
//   still recorded, "RMDR" -> "RMRD", "StrR" -> "StRS" (a start without a server URL or key:
//   connecting, then idle with the streaming error 0x0010), "CRSS" -> "SRSU", "STAB", "SAth" and
//   "SLow" echoed, "SRDR" -> "SRSD"; while recording "RMDR" adds "RTMR" and while streaming "SRDR"
//   adds "SRST", the time since the start in whole seconds; disks arrive and leave when a test
//   scripts them ("RTMD").
// A disk removed while it is recorded hands the recording to the other working-set slot's disk when
// that one is ready, or the recording stops ("RTMD" of the next disk, "RTMS" with the time left).
// A start while the active slot's drive holds no ready disk records on the other slot's disk when
// that one is ready, or is refused ("RTMS" without media present); a disk that arrives while
// another records is reported idle, so the recording stays where it is.
// Every disk arrival and removal and every working-set change, idle or recording, is followed by
// "RTMS" when it changes what the recorder has to record on: media present while a working-set
// slot holds a ready disk, and the time left on those disks. While idle the disk the next
// recording takes (the active slot's, else the other slot's) is reported available and the other
// slot's ready disk idle.
// Changes are applied through their masks; everything else of the reports keeps its value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

struct SimRecordDisk {
    uint32_t id = 0;
    std::string volume;
    uint32_t secondsAvailable = 0;
    uint16_t status = 0x0001; // idle
};

// The disks a recording model reports at first (slots 0 and 1 of the working set hold them).
std::vector<SimRecordDisk> SimDefaultRecordDisks();
// The recorder's and streamer's part of the initial state on recording models (none otherwise):
// "RTMS" with media present, the disks, "RMSu", an idle "StRS", an empty stream setup ("SRSU",
// "STAB", "SAth", "SLow" off), and "ISOi" on ISO models.
std::vector<Bytes> BuildRecordStreamState(const Topology& t);

class SimRecordStreamAnswers {
public:
    SimRecordStreamAnswers(SimSwitcher& s, const Topology& t);
    ~SimRecordStreamAnswers();
    SimRecordStreamAnswers(const SimRecordStreamAnswers&) = delete;
    SimRecordStreamAnswers& operator=(const SimRecordStreamAnswers&) = delete;

    // What a removal did to the recording.
    struct Removal {
        bool wasRecorded = false; // the disk was being recorded to
        uint32_t movedTo = 0;     // the disk recorded to now; 0 when the recording stopped
    };
    // Scripted disk arrival (or a changed report for a listed disk) and removal.
    void AddDisk(const SimRecordDisk& d);
    Removal RemoveDisk(uint32_t id);
    // Sends a streaming statistics report.
    void ReportStatistics(uint32_t encodingBitrate, uint16_t cacheHundredths);
    // The switcher changes on its own: the recorder's status flags and total time left ("RTMS";
    // 0x0001 recording, 0x0002 media present, 0x0010 unformatted, 0x0020 dropping frames, 0x0080
    // stopping), and the streamer's status flags ("StRS"; 0x0001 idle, 0x0002 connecting, 0x0004
    // streaming, 0x0020 stopping).
    void SetRecorderStatus(uint16_t flags, uint32_t totalSeconds);
    void SetStreamStatus(uint16_t flags);
    uint16_t recorderFlags() const;
    uint16_t streamFlags() const;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimRecordStreamAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
