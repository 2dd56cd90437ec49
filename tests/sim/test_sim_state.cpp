// The simulated switcher's state object: it starts as the topology's dump, takes every state
// message sent as the current value, and keeps what is no state out; and the topologies' inputs.
#include <gtest/gtest.h>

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
