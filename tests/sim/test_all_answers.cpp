// The full answer set installs on every topology the stand-alone simulator offers, runs, and
// comes down before the simulator without leaving a thread behind; a video mode change keeps the
// media pool as a switcher does.
#include <gtest/gtest.h>

#include "AllAnswers.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"

using namespace sim;

TEST(SimAllAnswers, InstallsRunsAndStopsOnEveryTopology) {
  const Topology topologies[] = {Topology::T0(4),           Topology::T0(20),           Topology::Large(false),
                                 Topology::Large(true),     Topology::MultiViews(false), Topology::MultiViews(true),
                                 Topology::FixedWindows()};
  for (const Topology& t : topologies) {
    SimSwitcher s(t);
    auto answers = std::make_unique<SimAllAnswers>(s, t);
    ASSERT_TRUE(s.Start()) << s.error();
    EXPECT_NE(s.port(), 0);
    answers.reset();
    s.Stop();
  }
}

// A video mode change leaves the pool as a switcher does: a pool with clips, or one whose frames
// change size, aspect or scanning, loses every still and clip frame (the clips' audio stays), and
// the state the next client reads says so; a still captured after the change has the new mode's
// size, so every still listed fits the mode it is downloaded in.
TEST(SimAllAnswers, AVideoModeChangeKeepsOnlyFramesOfTheNewMode) {
  struct Case {
    const char* name;
    uint8_t clips, from, to;
    bool cleared;
    size_t width, height;  // of the new mode
  } const cases[] = {
      {"1080p25 to 1080p50 without clips", 0, 10, 12, false, 1920, 1080},
      {"1080p50 to 1080i50 without clips", 0, 12, 6, true, 1920, 1080},
      {"PAL to its anamorphic form without clips", 0, 1, 3, true, 720, 576},
      {"1080p25 to 2160p25 without clips", 0, 10, 16, true, 3840, 2160},
      {"2160p25 to 4320p25 without clips", 0, 16, 22, true, 7680, 4320},
      {"1080p25 to 1080p50 with clips", 2, 10, 12, true, 1920, 1080},
      {"the same mode again with clips", 2, 10, 10, false, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Topology t = Topology::T0(4);
    t.stills = 4;
    t.clips = c.clips;
    t.stillCapture = true;
    t.videoMode = c.from;
    const size_t fromBytes = c.from == 16 ? size_t(3840) * 2160 * 4 : c.from <= 3 ? size_t(720) * 576 * 4
                                                                                   : size_t(1920) * 1080 * 4;
    t.poolItems = {{0, 0, 0, "Logo", std::vector<uint8_t>(fromBytes, 0x40)}};
    if (c.clips) {
      t.poolItems.push_back({0, 1, 0, "Intro", std::vector<uint8_t>(fromBytes, 0x50)});
      t.poolItems.push_back({1, 1, 0, "Intro Audio", std::vector<uint8_t>(48000 * 6, 0x11)});
    }
    SimSwitcher s(t);
    SimAllAnswers answers(s, t);

    Bytes change = MakeAtom("CVdM", 12);
    change[8] = c.to;
    ASSERT_TRUE(s.RunCommand(change));
    EXPECT_EQ(Get8(s.switcherState().Get(MakeAtom("VidM", 12)), 8), c.to);
    StoredItem item;
    EXPECT_EQ(FindSimStoredItem(s, ItemKey(0, 0, 0), item), !c.cleared);
    Bytes probe = MakeAtom("MPfe", 32);
    const Bytes still = s.switcherState().Get(probe);
    ASSERT_GE(still.size(), 32u);
    EXPECT_EQ(Get8(still, 12), c.cleared ? 0 : 1);
    if (c.clips) {
      EXPECT_EQ(FindSimStoredItem(s, ItemKey(0, 1, 0), item), !c.cleared);
      EXPECT_TRUE(FindSimStoredItem(s, ItemKey(1, 1, 0), item)) << "the audio stays";
    }

    // The capture goes into the first empty slot at the new mode's size.
    ASSERT_TRUE(s.RunCommand(MakeAtom("Capt", 8)));
    const uint32_t slot = c.cleared ? 0 : 1;
    ASSERT_TRUE(FindSimStoredItem(s, ItemKey(0, 0, slot), item));
    EXPECT_EQ(item.name, "Capture 1");
    EXPECT_EQ(item.bytes.size(), c.width * c.height * 4);
  }
}
