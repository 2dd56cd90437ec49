// The simulated switcher's state object: it starts as the topology's dump, takes every state
// message sent as the current value, and keeps what is no state out; and the topologies' inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SimState.h"

using namespace sim;

namespace {

Bytes Atom(const char (&code)[5], size_t size, std::vector<std::pair<size_t, uint8_t>> bytes) {
  Bytes a = MakeAtom(code, size);
  for (const auto& b : bytes) a[b.first] = b.second;
  return a;
}

std::vector<std::string> Codes(const std::vector<Bytes>& dump) {
  std::vector<std::string> out;
  for (const Bytes& a : dump) out.push_back(CodeText(AtomCode(a)));
  return out;
}

Topology WithFault(InitialStateFault f) {
  Topology t = Topology::T0(3);
  t.fault = f;
  return t;
}

}  // namespace

TEST(SimState, StartsAsEveryTopologysDump) {
  const Topology topologies[] = {Topology::T0(4),
                                 Topology::T0(20),
                                 Topology::Studio(),
                                 Topology::Small(4),
                                 Topology::Large(false),
                                 Topology::Large(true),
                                 WithFault(InitialStateFault::CorruptProgramInput),
                                 WithFault(InitialStateFault::MissingInput),
                                 WithFault(InitialStateFault::ExtraMultiViewCaps),
                                 WithFault(InitialStateFault::NoInitialStateComplete)};
  for (const Topology& t : topologies) {
    SimState st(t);
    const std::vector<Bytes> dump = BuildInitialState(t);
    EXPECT_EQ(st.Dump(), dump);
    // Every message has an identity of its own (no two of them would be taken for one).
    std::set<std::string> keys;
    for (const Bytes& a : dump) {
      if (t.fault == InitialStateFault::None) {
        EXPECT_TRUE(keys.insert(SimState::KeyOf(a)).second) << CodeText(AtomCode(a));
      }
    }
  }
}

TEST(SimState, SentStateMessagesBecomeTheCurrentValues) {
  Topology t = Topology::Small(4);
  SimState st(t);
  const size_t before = st.Dump().size();

  // A new programme replaces the old one in place.
  st.Record(BuildProgramInput(0, 3));
  std::vector<Bytes> dump = st.Dump();
  ASSERT_EQ(dump.size(), before);
  EXPECT_EQ(st.Get(BuildProgramInput(0, 0)), BuildProgramInput(0, 3));

  struct Case {
    const char* what;
    Bytes message;
  };
  const Case ignored[] = {
      {"a fixed message of another size", Atom("PrgI", 16, {{8, 0}, {11, 9}})},
      {"a code the dump does not hold", Atom("TlSr", 12, {{9, 0}})},
      {"a capability", Atom("_top", 36, {{8, 7}})},
      {"the end of the dump", Atom("InCm", 12, {{8, 1}})},
      {"a size field that disagrees", [] {
         Bytes a = BuildProgramInput(0, 4);
         a[1] = 16;
         return a;
       }()},
  };
  for (const Case& c : ignored) {
    st.Record(c.message);
    EXPECT_EQ(st.Dump(), dump) << c.what;
  }
}

TEST(SimState, NewKeysJoinAfterTheirCodeAndHeldBackMessagesWaitForTheirFirstReport) {
  Topology t = Topology::Large(true);
  SimState st(t);
  // A disk that arrives joins the dump after the last disk.
  Bytes disk = MakeAtom("RTMD", 84);
  ByteWriter(disk).u32(8, 7).text(18, 64, "Disk 7");
  st.Record(disk);
  std::vector<std::string> codes = Codes(st.Dump());
  auto last = std::find(codes.rbegin(), codes.rend(), "RTMD");
  ASSERT_NE(last, codes.rend());
  EXPECT_EQ(st.Get(disk), disk);
  EXPECT_EQ(Codes(BuildInitialState(t)).size() + 1, codes.size());

  // Kept but not yet reported: no dump holds it until it is sent.
  Topology small = Topology::T0(4);
  SimState s0(small);
  {
    std::lock_guard<std::mutex> l(s0.mutex());
    Bytes& rate = s0.Ensure(Atom("TMxP", 12, {{9, 25}}));
    EXPECT_EQ(rate[9], 25);
  }
  EXPECT_EQ(s0.Dump(), BuildInitialState(small));
  s0.Record(Atom("TMxP", 12, {{9, 30}}));
  codes = Codes(s0.Dump());
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], "TMxP");  // before "InCm"
  EXPECT_EQ(codes.back(), "InCm");
}

namespace {

// The clip frames a client reads from a dump: each clip's frame slots exist from the pool's setup
// on (entries before it are dropped), and each frame entry or run sets its frames. "valid:hash"
// by store and frame, for the frames that end valid.
std::map<std::pair<int, int>, std::string> ClipFramesRead(const std::vector<Bytes>& dump) {
  std::map<std::pair<int, int>, std::string> frames;
  bool setUp = false;
  auto set = [&](int store, int frame, bool valid, const uint8_t* hash) {
    if (!setUp || store == 0) return;
    if (valid)
      frames[{store, frame}] = std::string(reinterpret_cast<const char*>(hash), 16);
    else
      frames.erase({store, frame});
  };
  for (const Bytes& a : dump) {
    const std::string code = CodeText(AtomCode(a));
    if (code == "MPSp") setUp = true;
    if (code == "MPfe") set(Get8(a, 8), Get16(a, 10), Get8(a, 12) != 0, a.data() + 13);
    if (code == "MPfM")
      for (int i = 0; i < Get16(a, 12) / 16; ++i) set(Get8(a, 8), Get16(a, 10) + i, Get8(a, 9) != 0, a.data() + 14 + 16 * i);
  }
  return frames;
}

Bytes FrameRun(uint8_t store, bool valid, uint16_t first, uint16_t count) {
  Bytes a = MakeAtom("MPfM", (14 + 16 * size_t(count) + 3) & ~size_t(3));
  ByteWriter(a).u8(8, store).u8(9, valid).u16(10, first).u16(12, uint16_t(16 * count));
  return a;
}

}  // namespace

// A session that begins later reads each clip frame as it is now: a clip emptied (a run of empty
// frames) and filled again frame by frame, a clip filled where it held nothing, and a clip emptied
// after it was filled.
TEST(SimState, ALaterDumpHoldsEachClipFrameAsItIsNow) {
  const Topology t = Topology::Studio();
  SimState st(t);
  std::map<std::pair<int, int>, std::string> expected = ClipFramesRead(st.Dump());
  ASSERT_EQ(expected.size(), 5u);  // Opener's three frames and Sting's two

  uint8_t hash[16];
  auto frame = [&](uint8_t store, uint16_t index, uint8_t seed) {
    std::fill(std::begin(hash), std::end(hash), seed);
    expected[{store, index}] = std::string(reinterpret_cast<const char*>(hash), 16);
    return BuildFrameEntry(store, index, true, hash, "");
  };
  for (uint8_t store : {1, 2}) {
    for (uint16_t first = 0; first < 240; first = uint16_t(first + 64))
      st.Record(FrameRun(store, false, first, uint16_t(std::min(64, 240 - first))));
    for (int i = 0; i < 240; ++i) expected.erase({store, i});
  }
  EXPECT_TRUE(ClipFramesRead(st.Dump()).empty());
  for (uint16_t f = 0; f < 3; ++f) st.Record(frame(1, f, uint8_t(0x10 + f)));
  for (uint16_t f = 0; f < 2; ++f) st.Record(frame(2, f, uint8_t(0x20 + f)));
  st.Record(frame(2, 7, 0x27));
  EXPECT_EQ(ClipFramesRead(st.Dump()), expected);

  st.Record(FrameRun(1, false, 0, 64));
  for (int i = 0; i < 64; ++i) expected.erase({1, i});
  EXPECT_EQ(ClipFramesRead(st.Dump()), expected);
  // An empty frame that never held anything adds no entry.
  const size_t entries = st.Dump().size();
  st.Record(BuildFrameEntry(2, 100, false, nullptr, ""));
  EXPECT_EQ(st.Dump().size(), entries);
}

TEST(SimTopologies, InputsHaveUniqueShortNamesAndTheAvailabilityOfTheirKind) {
  const Topology topologies[] = {Topology::T0(30), Topology::Small(4), Topology::Large(false), Topology::Large(true)};
  for (const Topology& t : topologies) {
    std::set<std::string> shortNames;
    std::set<uint16_t> ids;
    for (const SimInput& in : t.inputs) {
      EXPECT_TRUE(shortNames.insert(in.shortName).second) << in.shortName;
      EXPECT_TRUE(ids.insert(in.id).second) << in.id;
      EXPECT_LE(in.shortName.size(), 4u) << in.shortName;
      EXPECT_EQ(in.availability, SimAvailability(in.portType, t.meBlocks, uint8_t(in.id / 10 % 10 - 1), in.id % 2 == 0))
          << in.longName;
    }
  }
  // Bits: blocks 1-4 (0-3), aux 8, multiview 9, art fill 10, boxes 11, key cut 12.
  struct Row {
    uint8_t port, blocks, ofBlock;
    bool programme;
    uint16_t bits;
  };
  const Row rows[] = {
      {kPortExternal, 1, 0, true, 0x1F01},       {kPortExternal, 4, 0, true, 0x1F0F},
      {kPortBlack, 2, 0, true, 0x1F03},          {kPortColourBars, 4, 0, true, 0x1F0F},
      {kPortColourGenerator, 4, 0, true, 0x1F0F}, {kPortMediaPlayerFill, 4, 0, true, 0x1F0F},
      {kPortMediaPlayerKey, 4, 0, true, 0x1300}, {kPortTessara, 4, 0, true, 0x030F},
      {kPortBlockOutput, 4, 0, true, 0x0300},    {kPortBlockOutput, 4, 2, true, 0x0303},
      {kPortBlockOutput, 4, 3, false, 0x0307},   {kPortAuxOutput, 4, 0, true, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SimAvailability(r.port, r.blocks, r.ofBlock, r.programme), r.bits)
        << int(r.port) << " of block " << int(r.ofBlock) << " on " << int(r.blocks);
  }
  // The large switcher offers every DVE transition style, the four motion groups and the graphics.
  EXPECT_EQ(Topology::Large().dveStyles.size(), 35u);
  EXPECT_EQ(Topology::Large(true).dveStyles.size(), 35u);
  // The large switcher's kinds.
  std::set<uint8_t> kinds;
  for (const SimInput& in : Topology::Large().inputs) kinds.insert(in.portType);
  EXPECT_EQ(kinds, (std::set<uint8_t>{kPortExternal, kPortBlack, kPortColourBars, kPortColourGenerator,
                                      kPortMediaPlayerFill, kPortMediaPlayerKey, kPortTessara, kPortBlockOutput,
                                      kPortAuxOutput}));
}
