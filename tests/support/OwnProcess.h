// Runs a part of a test in a process of its own: a fresh start of the test program that runs only
// the current case (gtest's "threadsafe" death-test child), for code whose state lives once per
// process (a program's main, start-up choices read once). The part's failures fail the case.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace testsupport {

inline void inItsOwnProcess(const std::function<void()>& part)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            part();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace testsupport
