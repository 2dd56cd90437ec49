// The switcher's side of the classic audio commands: every change message ("CAMP", "CAMI",
// "CAMM", "CAMm", "CAMH", "CATM", "CTIP", "CMMP") is applied to the switcher's state object
// (SimState.h) and answered with the state message; "SALN" turns a stream of "AMLv" on and off;
// "RAMP" resets the peaks it names.
//
// With generated audio (SimOptions::generatedAudio) the levels follow each input's signal
// (GeneratedAudio.h), moved by its gain, balance and mix option (an input that follows video is
// heard while its input is on air); the programme output mixes the inputs that are heard, under its
// own gain and balance; the monitor output follows the programme or the solo input. One "AMLv" goes
// out per frame of the video mode. Otherwise every level is a constant, on the options' tick.
//
// The tally ("AMTl") tells which inputs the programme mix holds (mix option On, or AFV while the
// input is on air); it is reported whenever that changes: after a mix option change here, and after
// every programme or preview change (SimClassicAudioTallyChange, called by the bus answers).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;
class SimState;

// The ids of the classic mixer's inputs, in the order of the state ("AMIP").
std::vector<uint16_t> SimClassicAudioInputs(const SimState& state);
// "AMTl" for those inputs of the state's classic mixer (empty without any).
Bytes BuildClassicAudioTally(SimState& state, const std::vector<uint16_t>& inputs);
// The tally when it differs from the one the switcher last reported, else empty.
Bytes SimClassicAudioTallyChange(SimState& state, const std::vector<uint16_t>& inputs);

struct AudioAnswerOptions {
    // Time between two level messages while levels are on.
    std::chrono::microseconds levelTick{std::chrono::milliseconds(5)};
};

class SimAudioAnswers {
public:
    SimAudioAnswers(SimSwitcher& s, const Topology& t, AudioAnswerOptions options = AudioAnswerOptions());
    ~SimAudioAnswers();
    SimAudioAnswers(const SimAudioAnswers&) = delete;
    SimAudioAnswers& operator=(const SimAudioAnswers&) = delete;

    // The level message of constant levels: programme out, monitor out and one entry per audio
    // input (every level the same value).
    Bytes BuildLevels(uint32_t level) const;
    // Levels sent so far.
    uint64_t levelsSent() const;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimAudioAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
