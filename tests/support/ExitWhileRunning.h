// exitWhileRunning: ends the process with exit(0) while a thread of the test keeps calling into
// the code under test, and holds the exit at its very end (after every static object of the
// program and of the libraries it loaded has been destroyed) until that thread has made a few
// more calls. Code that a thread may still run at exit and that reads a destroyed static object
// then reports (under the sanitizers) or crashes: run it inside EXPECT_EXIT(..., ExitedWithCode(0)).
//
// Include it in one source file of a test program only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {
namespace exitwhilerunning {

inline std::atomic<void (*)()> gCall{nullptr};
inline std::atomic<unsigned> gCalls{0};
inline std::thread* gThread = nullptr; // never joined: it runs until the process ends

// Registered before any static object is made, so it runs after every one of them is gone.
inline void LastHandler()
{
    if (!gCall.load())
        return;
    const unsigned seen = gCalls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gCalls < seen + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

__attribute__((constructor(101))) static void RegisterLastHandler() { std::atexit(&LastHandler); }

} // namespace exitwhilerunning

// call runs round after round on a thread of its own (a plain function: nothing of it is
// destroyed at exit) from now until the process has ended.
[[noreturn]] inline void exitWhileRunning(void (*call)())
{
    using namespace exitwhilerunning;
    gCall = call;
    gThread = new std::thread([call] {
        for (;;) {
            call();
            ++gCalls;
        }
    });
    while (gCalls < 3)
        std::this_thread::yield();
    std::exit(0);
}

} // namespace testsupport
