// What the simulated switcher announces: capabilities, inputs and the initial-state scenario.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Port type numbers of "InPr" with a meaning of their own.
enum : uint8_t {
  kPortExternal = 0,
  kPortColourGenerator = 3,
  kPortTessara = 6,
  kPortAuxOutput = 129,
};

struct SimInput {
  uint16_t id = 0;
  std::string longName;
  std::string shortName;
  bool namesDefault = true;
  uint16_t externalPortTypes = 0x1;  // bit set offered
  uint16_t externalPortType = 0x1;   // the one in use
  uint8_t portType = kPortExternal;
  uint16_t availability = 0x3;
};

// One entry of "_VMC".
struct SimVideoMode {
  uint8_t mode = 0;
  uint32_t multiviewModes = 0;
  uint32_t downConvertedModes = 0;
  bool needsReconfiguration = false;
};

// Ways to spoil the initial state (for the connect failure tests).
enum class InitialStateFault {
  None,
  NoInitialStateComplete,  // everything except "InCm"
  CorruptProgramInput,     // a "PrgI" of size 16 before "InCm"
  MissingInput,            // one announced "InPr" left out
  ExtraMultiViewCaps,      // an unexpected "_MvC" before "InCm"
};

struct Topology {
  // "_ver" / "_pin"
  uint32_t protocolVersion = 0x0002001E;
  bool versionAfterProductInfo = false;  // send "_pin" before "_ver"
  std::string productName = "IXOR Simulated Switcher";
  uint8_t model = 1;

  // "_top" (offsets 8-32)
  uint8_t meBlocks = 1;
  uint8_t downstreamKeyers = 0;
  uint8_t auxOutputs = 0;
  uint8_t mixMinusOutputs = 0;
  uint8_t mediaPlayers = 0;
  uint8_t multiviews = 0;
  uint8_t serialPort = 0;
  uint8_t quadrelRecorders = 0;
  bool dve = false;
  bool stinger = false;
  uint8_t tessaras = 0;
  bool classicAudio = false;
  uint8_t topByte21 = 0;
  uint8_t talkbackInputs = 0;
  bool veltrixAudio = false;
  bool sdMethodSelectable = false;
  bool hdModeSelectable = false;
  bool cameraControl = false;
  bool serialPtz = false;
  bool serialGvg = false;
  bool sdi3gSelectable = false;
  bool advancedChroma = false;
  bool outputsConfigurable = false;
  bool autoVideoMode = false;

  std::vector<uint8_t> keyersPerBlock;  // "_MeC"; missing entries are 0

  // "_mpl" and the media pool
  uint8_t stills = 1;
  uint8_t clips = 0;
  bool stillCapture = false;
  uint8_t macros = 0;  // "_MAC"

  uint8_t videoMode = 6;  // "VidM", 1080i 50
  std::vector<SimVideoMode> videoModes{{6, 0, 0, false}, {7, 0, 0, false}};  // "_VMC"
  uint8_t powerStatus = 1;  // "Powr"

  std::vector<SimInput> inputs;  // "_top" offset 9 is their number

  InitialStateFault fault = InitialStateFault::None;

  // The smallest switcher a client can connect to: 1 block without keyers, `inputs` plain
  // inputs (ids 1..N), 1 still, a model number in no model class.
  static Topology T0(int inputs = 4);
};

}  // namespace sim
