// Runs a part of a test in a process of its own: a fresh start of the test program that runs only
// the current case (gtest's "threadsafe" death-test child), for code whose state lives once per
// process (a program's main, start-up choices read once). The part's failures fail the case; the
// child prints them on its standard error, which the case's failure shows. Header-only.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace testsupport {

// The part, in the child: a death-test child reports nothing of its own failures, so they are
// taken and printed on its standard error. Its exit status: 1 when anything failed. Inside the
// part, HasFailure() and ASSERT_NO_FATAL_FAILURE do not see the part's own failures.
inline int runPrintingFailures(const std::function<void()>& part)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        part();
    }
    bool failed = ::testing::Test::HasFailure();
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        if (!r.failed())
            continue;
        failed = true;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                     r.message());
    }
    std::fflush(stderr);
    return failed ? 1 : 0;
}

inline void inItsOwnProcess(const std::function<void()>& part)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(runPrintingFailures(part)), ::testing::ExitedWithCode(0), "");
}

// The part in a process of its own started under the C library locale `name` from the folder
// `dir` (LOCPATH and LC_ALL, as a program started there sees them); the test's own environment
// is as it was afterwards.
inline void inItsOwnProcessInLocale(const char* dir, const char* name, const std::function<void()>& part)
{
    const auto saved = [](const char* variable) {
        const char* v = std::getenv(variable);
        return std::make_pair(v != nullptr, std::string(v ? v : ""));
    };
    const auto restore = [](const char* variable, const std::pair<bool, std::string>& v) {
        v.first ? setenv(variable, v.second.c_str(), 1) : unsetenv(variable);
    };
    const auto locPath = saved("LOCPATH");
    const auto lcAll = saved("LC_ALL");
    setenv("LOCPATH", dir, 1);
    setenv("LC_ALL", name, 1);
    inItsOwnProcess([&] {
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "no locale " << name << " in " << dir;
        part();
    });
    restore("LOCPATH", locPath);
    restore("LC_ALL", lcAll);
}

} // namespace testsupport
