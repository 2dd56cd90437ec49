// Threads of the media library: every hub, queue and worker thread starts here, named (cut to
// the 15 bytes the system keeps, on a character boundary) and counted, so that tests can wait
// until every media thread has ended. No media thread is ever joined on itself or detached.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace Vyn {
namespace Core {

// Starts fn on a new thread named name.
std::thread startMediaThread(const std::string& name, std::function<void()> fn);
// The name as the system stores it: at most 15 bytes, whole UTF-8 characters.
std::string threadNameFor(const std::string& name);
// A thread that cannot be joined where its owner goes (the owner dies on that very thread) is
// handed over here; the next start of a media thread or wait for media threads joins it.
void retireMediaThread(std::thread&& thread);
// Media threads started and not yet finished.
int liveMediaThreads();
// Waits until at most count media threads are running; false when the deadline passes first.
bool waitForMediaThreads(int count, std::chrono::milliseconds deadline);

} // namespace Core
} // namespace Vyn
