// The switcher's side of the external devices: attached cameras whose parameters it reports
// ("CCdP") and changes on "CCmd" (assign, offset, toggle), the camera settings ("CCcs", "CCdo"),
// the disk recorders ("CXMS", "CXSS", "CXCP" answered with "RXMS", "RXSS", "RXCP"; a jog moves
// the deck's timeline and clip time) and the serial port function ("SPtM" echoed).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

// Camera parameter data types as on the wire.
enum : uint8_t {
    kCameraVoid = 0,
    kCameraInt8 = 1,
    kCameraInt16 = 2,
    kCameraInt32 = 3,
    kCameraInt64 = 4,
    kCameraText = 5,
    kCameraFixed = 128,
};

// One camera parameter the switcher reports. Values are the elements (text: one per byte).
struct SimCameraParameter {
    uint8_t device = 0, category = 0, parameter = 0, type = 0;
    std::vector<int64_t> values;
    bool periodicFlush = false;
};

// The array offsets of a camera command or report for the four counts (8-, 16-, 32- and 64-bit
// elements): each array from 24, the 8-bit one padded to even, the 16-bit one to a multiple of 4,
// the 32-bit one to a multiple of 8; size rounded up to a multiple of 8.
struct CameraArrayLayout {
    size_t offset[4] = {24, 24, 24, 24};
    size_t size = 24;
};
CameraArrayLayout CameraLayout(const size_t counts[4]);
// Which array (0-3) a data type uses; -1 for unknown types.
int CameraArrayOf(uint8_t type);
// "CCdP" in wire order. `counts` overrides the count fields (to build malformed reports); the
// message still holds only the given values.
Bytes BuildCameraParameterAtom(const SimCameraParameter& p, const size_t* counts = nullptr);

// The dump's device state: a few camera parameters of every data type on each camera device
// (named "Camera <device>") and "SPtM"
// with function 0 (when the switcher has them); recorders report connected decks with two media,
// 25 fps and three clips.
std::vector<SimCameraParameter> DefaultCameraParameters(uint8_t device = 1);
std::vector<Bytes> BuildDeviceState(const Topology& t);

struct DeviceAnswerOptions {
    // A playing deck reports its advanced position this often, counting frames at this rate.
    std::chrono::microseconds reportTick{std::chrono::milliseconds(40)};
    int framesPerSecond = 25;
};

// Installs the handlers on `s`; the device state is the simulator's state object (SimState.h).
// A deck whose play status says playing (state 0, speed not 0) moves its timeline and clip
// positions at its speed and reports them. Destroy it before the simulator (its thread stops).
class SimDeviceAnswers {
public:
    SimDeviceAnswers(SimSwitcher& s, const Topology& t, DeviceAnswerOptions options = DeviceAnswerOptions());
    ~SimDeviceAnswers();
    SimDeviceAnswers(const SimDeviceAnswers&) = delete;
    SimDeviceAnswers& operator=(const SimDeviceAnswers&) = delete;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Scripting a recorder for a test: its kept "RXMS" (setup: "ip", "input", "auto_roll", "delay",
// "state", "remote") or "RXSS" (source: "media" is the active disk) with these fields changed,
// sent as the switcher's report and kept; false when the recorder has none. An error report
// ("RXCE": 1 in use, 2 duplicate address, ...) is not state and is only sent.
bool SendRecorderSetup(SimSwitcher& s, uint16_t index, const std::map<std::string, uint64_t>& fields);
bool SendRecorderSource(SimSwitcher& s, uint16_t index, const std::map<std::string, uint64_t>& fields);
void SendRecorderError(SimSwitcher& s, uint16_t index, uint8_t error);

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimDeviceAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
