// Runs a part of a test in a process of its own: a fresh start of the test program that runs only
// the current case (gtest's "threadsafe" death-test child), for code whose state lives once per
// process (a program's main, start-up choices read once). The part's failures fail the case; the
// child prints them on its standard error as they come, which the case's failure shows. A part
// that has not ended by its deadline (well inside CTest's limit for the case) ends the child,
// which says so with its command line, after what it printed. Header-only.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// The part's deadline: three quarters of CTest's limit for the case (IXOR_TEST_SECONDS, which the
// build gives each case), leaving the rest of the case its time; five minutes where the program
// runs outside CTest.
inline int partSeconds()
{
    const char* limit = std::getenv("IXOR_TEST_SECONDS");
    const int seconds = limit ? std::atoi(limit) : 0;
    return seconds > 0 ? seconds * 3 / 4 : 300;
}

// The failures of the part, printed on standard error as they are reported (from any thread).
class PrintedFailures : public ::testing::ScopedFakeTestPartResultReporter {
public:
    PrintedFailures() : ScopedFakeTestPartResultReporter(INTERCEPT_ALL_THREADS, &m_results) {}
    void ReportTestPartResult(const ::testing::TestPartResult& r) override
    {
        if (!r.failed())
            return;
        m_failed = true;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                     r.message());
        std::fflush(stderr);
    }
    bool failed() const { return m_failed; }

private:
    ::testing::TestPartResultArray m_results;
    std::atomic<bool> m_failed{false};
};

// This process's command line, its arguments separated by blanks.
inline std::string ownCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!line.empty() && line.back() == '\0')
        line.pop_back();
    for (char& c : line)
        if (c == '\0')
            c = ' ';
    return line;
}

// The part, in the child: a death-test child reports nothing of its own failures, so they are
// printed on its standard error. Its exit status: 1 when anything failed or the part overran
// `seconds`. Inside the part, HasFailure() and ASSERT_NO_FATAL_FAILURE do not see the part's own
// failures.
inline int runPrintingFailures(const std::function<void()>& part, int seconds = partSeconds())
{
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread watch([&] {
        pthread_setname_np(pthread_self(), "part deadline");
        std::unique_lock<std::mutex> held(lock);
        if (wake.wait_for(held, std::chrono::seconds(seconds), [&] { return ended; }))
            return;
        std::fprintf(stderr, "the part run in a process of its own did not end within %d s and was ended: %s\n",
                     seconds, ownCommandLine().c_str());
        std::fflush(stderr);
        std::_Exit(1);
    });
    bool failed = false;
    {
        PrintedFailures failures;
        part();
        failed = failures.failed();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        ended = true;
    }
    wake.notify_all();
    watch.join();
    return failed || ::testing::Test::HasFailure() ? 1 : 0;
}

inline void inItsOwnProcess(const std::function<void()>& part, int seconds = partSeconds())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(runPrintingFailures(part, seconds)), ::testing::ExitedWithCode(0), "");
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
