#include "InitialState.h"

namespace sim {

Topology Topology::T0(int inputs) {
  Topology t;
  for (int i = 0; i < inputs; ++i) {
    SimInput in;
    in.id = uint16_t(i + 1);
    in.longName = "Camera " + std::to_string(i + 1);
    in.shortName = "CAM" + std::to_string((i + 1) % 10);
    t.inputs.push_back(in);
  }
  return t;
}

Bytes BuildVersion(uint32_t version) {
  Bytes a = MakeAtom("_ver", 12);
  ByteWriter(a).u32(8, version);
  return a;
}

Bytes BuildProductInfo(const std::string& name, uint8_t model) {
  Bytes a = MakeAtom("_pin", 52);
  ByteWriter(a).text(8, 40, name).u8(48, model);
  return a;
}

Bytes BuildTopLevel(const Topology& t) {
  Bytes a = MakeAtom("_top", 36);
  ByteWriter(a)
      .u8(8, t.meBlocks)
      .u8(9, uint8_t(t.inputs.size()))
      .u8(10, t.downstreamKeyers)
      .u8(11, t.auxOutputs)
      .u8(12, t.mixMinusOutputs)
      .u8(13, t.mediaPlayers)
      .u8(14, t.multiviews)
      .u8(15, t.serialPort)
      .u8(16, t.quadrelRecorders)
      .u8(17, t.dve)
      .u8(18, t.stinger)
      .u8(19, t.tessaras)
      .u8(20, t.classicAudio)
      .u8(21, t.topByte21)
      .u8(22, t.talkbackInputs)
      .u8(23, t.veltrixAudio)
      .u8(24, t.sdMethodSelectable)
      .u8(25, t.hdModeSelectable)
      .u8(26, t.cameraControl)
      .u8(27, t.serialPtz)
      .u8(28, t.serialGvg)
      .u8(29, t.sdi3gSelectable)
      .u8(30, t.advancedChroma)
      .u8(31, t.outputsConfigurable)
      .u8(32, t.autoVideoMode);
  return a;
}

Bytes BuildMEBlockCaps(uint8_t block, uint8_t keyers) {
  Bytes a = MakeAtom("_MeC", 12);
  ByteWriter(a).u8(8, block).u8(9, keyers);
  return a;
}

Bytes BuildMediaPlayerCaps(uint8_t stills, uint8_t clips, bool capture) {
  Bytes a = MakeAtom("_mpl", 12);
  ByteWriter(a).u8(8, stills).u8(9, clips).u8(10, capture);
  return a;
}

Bytes BuildMacroCaps(uint8_t macros) {
  Bytes a = MakeAtom("_MAC", 12);
  ByteWriter(a).u8(8, macros);
  return a;
}

Bytes BuildVideoModeCaps(const std::vector<SimVideoMode>& modes) {
  // 12 + 13 per entry, not padded.
  Bytes a = MakeAtom("_VMC", 12 + 13 * modes.size());
  ByteWriter w(a);
  w.u16(8, uint16_t(modes.size()));
  for (size_t i = 0; i < modes.size(); ++i) {
    const size_t e = 12 + 13 * i;
    w.u8(e, modes[i].mode)
        .u32(e + 4, modes[i].multiviewModes)
        .u32(e + 8, modes[i].downConvertedModes)
        .u8(e + 12, modes[i].needsReconfiguration);
  }
  return a;
}

Bytes BuildMultiViewCaps(uint8_t windows) {
  Bytes a = MakeAtom("_MvC", 20);
  ByteWriter(a).u8(8, windows);
  return a;
}

Bytes BuildCoreVideoMode(uint8_t mode) {
  Bytes a = MakeAtom("VidM", 12);
  ByteWriter(a).u8(8, mode);
  return a;
}

Bytes BuildPowerStatus(uint8_t bits) {
  Bytes a = MakeAtom("Powr", 12);
  ByteWriter(a).u8(8, bits);
  return a;
}

Bytes BuildInitialStateComplete() { return MakeAtom("InCm", 12); }

Bytes BuildFrameEntry(uint8_t store, uint16_t index, bool valid, const uint8_t* hash16, const std::string& name) {
  // 32 + L rounded up to a multiple of 4.
  const size_t size = (32 + name.size() + 3) & ~size_t(3);
  Bytes a = MakeAtom("MPfe", size);
  ByteWriter w(a);
  w.u8(8, store).u16(10, index).u8(12, valid);
  if (hash16) w.bytes(13, hash16, 16);
  w.u16(30, uint16_t(name.size())).bytes(32, name.data(), name.size());
  return a;
}

Bytes BuildLockStatus(uint16_t store, bool locked) {
  Bytes a = MakeAtom("LKST", 12);
  ByteWriter(a).u16(8, store).u8(10, locked);
  return a;
}

Bytes BuildMacroRunProperties(uint8_t status, bool loop, uint16_t index) {
  Bytes a = MakeAtom("MRPr", 12);
  ByteWriter(a).u8(8, status).u8(9, loop).u16(10, index);
  return a;
}

Bytes BuildMacroRecordStatus(uint8_t status, uint16_t index) {
  Bytes a = MakeAtom("MRcS", 12);
  ByteWriter(a).u8(8, status).u16(10, index);
  return a;
}

Bytes BuildInputProperties(const SimInput& in) {
  Bytes a = MakeAtom("InPr", 44);
  ByteWriter(a)
      .u16(8, in.id)
      .text(10, 20, in.longName)
      .text(30, 4, in.shortName)
      .u8(34, in.namesDefault)
      .u16(36, in.externalPortTypes)
      .u16(38, in.externalPortType)
      .u8(40, in.portType)
      .u16(42, in.availability);
  return a;
}

Bytes BuildProgramInput(uint8_t block, uint16_t input) {
  Bytes a = MakeAtom("PrgI", 12);
  ByteWriter(a).u8(8, block).u16(10, input);
  return a;
}

Bytes BuildPreviewInput(uint8_t block, uint16_t input, bool live) {
  Bytes a = MakeAtom("PrvI", 16);
  ByteWriter(a).u8(8, block).u16(10, input).u8(12, live);
  return a;
}

std::vector<Bytes> BuildInitialState(const Topology& t) {
  std::vector<Bytes> out;
  // Version and product information first, in either order.
  if (t.versionAfterProductInfo) {
    out.push_back(BuildProductInfo(t.productName, t.model));
    out.push_back(BuildVersion(t.protocolVersion));
  } else {
    out.push_back(BuildVersion(t.protocolVersion));
    out.push_back(BuildProductInfo(t.productName, t.model));
  }
  // "_top" before every per-object message.
  out.push_back(BuildTopLevel(t));
  for (uint8_t b = 0; b < t.meBlocks; ++b)
    out.push_back(BuildMEBlockCaps(b, b < t.keyersPerBlock.size() ? t.keyersPerBlock[b] : 0));

  // Media pool: capabilities, one frame entry per still, the lock of the still store.
  out.push_back(BuildMediaPlayerCaps(t.stills, t.clips, t.stillCapture));
  for (uint16_t s = 0; s < t.stills; ++s) out.push_back(BuildFrameEntry(0, s, false, nullptr, ""));
  out.push_back(BuildLockStatus(0, false));

  // Macros.
  out.push_back(BuildMacroCaps(t.macros));
  out.push_back(BuildMacroRunProperties(0, false, 0));
  out.push_back(BuildMacroRecordStatus(0, 0));

  // Video modes, then the switcher-wide state.
  out.push_back(BuildVideoModeCaps(t.videoModes));
  out.push_back(BuildCoreVideoMode(t.videoMode));
  out.push_back(BuildPowerStatus(t.powerStatus));

  // Inputs.
  for (size_t i = 0; i < t.inputs.size(); ++i) {
    if (t.fault == InitialStateFault::MissingInput && i + 1 == t.inputs.size()) continue;
    out.push_back(BuildInputProperties(t.inputs[i]));
  }

  switch (t.fault) {
    case InitialStateFault::CorruptProgramInput: {
      Bytes bad = BuildProgramInput(0, t.inputs.empty() ? 0 : t.inputs[0].id);
      bad.resize(16, 0);
      ByteWriter(bad).u16(0, 16);
      out.push_back(bad);
      break;
    }
    case InitialStateFault::ExtraMultiViewCaps:
      out.push_back(BuildMultiViewCaps(10));
      break;
    default:
      break;
  }
  if (t.fault != InitialStateFault::NoInitialStateComplete) out.push_back(BuildInitialStateComplete());
  return out;
}

}  // namespace sim
