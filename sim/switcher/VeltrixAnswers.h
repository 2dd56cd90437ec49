// The switcher's side of the Veltrix mixer: its initial state (capabilities, frequency ranges,
// mixer, master out with bands and dynamics, headphone output and solo, inputs, sources with
// their bands and dynamics, tally), answers to every change message, levels while they are on,
// and scripted sources that appear and retire while connected. The resets ("RMOE", "RICE",
// "RMOD", "RICD") put the equaliser's bands and gain, or the dynamics processors and make-up
// gain, back to the values of the initial state and report them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

// One source of a Veltrix input.
struct SimVeltrixSource {
    uint16_t input = 0;
    int64_t id = 0;
    bool stereo = true;
    bool stereoSimulation = false;
    uint16_t intensity = 0; // hundredths
    uint8_t mix = 2;        // mix option: Off 1, On 2, AFV 4
    uint8_t mixOptions = 7; // the mix options it takes, as bits of the same values
};

constexpr uint8_t kSimVeltrixMediaPlayerType = 1; // "FAIP" type of a media player's input
constexpr uint8_t kSimVeltrixMediaPlayerMixOptions = 1 | 4; // Off and AFV

constexpr uint16_t kSimVeltrixAnalogInput = 1101; // the external analog input of the dump
constexpr uint16_t kSimVeltrixMadiInput = 1301;   // with veltrixMoreInputs
constexpr uint16_t kSimVeltrixMediaPlayerInput = 3010;
constexpr uint8_t kSimVeltrixMasterBands = 4;
constexpr uint8_t kSimVeltrixSourceBands = 3;

// The sources of the dump: one stereo source per embedded input, two mono sources on the
// analog input (the second with stereo simulation at 0.5); with veltrixMoreInputs a mono MADI
// source and a stereo media-player source. Every source is On, except a media player's, which
// follows video (the only option its strip offers) and takes only Off and AFV: a change to a mix
// option a source does not take is refused whole and answered with the source's state unchanged.
std::vector<SimVeltrixSource> SimVeltrixSources(const Topology& t);
// The sources an input of a listed topology has under a configuration (source ids 1 and 2), with
// the mix option of an input of that "FAIP" type.
std::vector<SimVeltrixSource> SimVeltrixInputSources(uint16_t input, uint8_t configuration, uint8_t type = 0);
int64_t SimVeltrixSourceId(uint16_t input, uint8_t k);

// The whole Veltrix state of the dump, in an order the client can build its objects from.
std::vector<Bytes> BuildVeltrixState(const Topology& t);
// One source's messages: "FASP", its bands "AEBP", "AIXP", "AICP", "AILP".
std::vector<Bytes> BuildVeltrixSourceState(const SimVeltrixSource& s);
// "FMTl" with one entry per source (mixed in: the first one).
Bytes BuildVeltrixTally(const std::vector<SimVeltrixSource>& sources);
// "FMTl" with one entry per source, mixed in as its mix option says with `onAir` on air.
Bytes BuildVeltrixTally(const std::vector<SimVeltrixSource>& sources, const std::vector<uint16_t>& onAir);
// "FMLv" of a source with every level and peak at `level`, gain reductions at `reduction`.
Bytes BuildVeltrixSourceLevels(uint16_t input, int64_t source, int16_t level, int16_t reduction);
// "FDLv" with every level and peak at `level`, gain reductions at `reduction`.
Bytes BuildVeltrixMasterLevels(int16_t level, int16_t reduction);

struct VeltrixAnswerOptions {
    std::chrono::microseconds levelTick{std::chrono::milliseconds(5)};
    int16_t level = -600;     // hundredths of a dB
    int16_t reduction = 650;  // hundredths of a dB by which the signal is lowered
};

// Installs the handlers on `s` from the state BuildVeltrixState reports. Destroy it before the
// simulator.
class SimVeltrixAnswers {
public:
    SimVeltrixAnswers(SimSwitcher& s, const Topology& t,
                      VeltrixAnswerOptions options = VeltrixAnswerOptions());
    ~SimVeltrixAnswers();
    SimVeltrixAnswers(const SimVeltrixAnswers&) = delete;
    SimVeltrixAnswers& operator=(const SimVeltrixAnswers&) = delete;

    // Reports a new source (its messages and a tally with it); false when it exists already.
    bool AddSource(const SimVeltrixSource& source);
    // Retires a source ("FASD"); false when there is none.
    bool DeactivateSource(uint16_t input, int64_t source);
    // The switcher's panel changes an input's configuration: its sources retire, the sources of
    // the new configuration appear, then the input reports the configuration. False without
    // such an input.
    bool ChangeConfiguration(uint16_t input, uint8_t configuration);
    uint64_t levelsSent() const;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimVeltrixAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
