// The full answer set installs on every topology the stand-alone simulator offers, runs, and
// comes down before the simulator without leaving a thread behind.
#include <gtest/gtest.h>

#include "AllAnswers.h"
#include "SimSwitcher.h"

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
