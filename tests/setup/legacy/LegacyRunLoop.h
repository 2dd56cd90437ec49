// Serves what is queued on the calling thread's run loop (arrivals and removals posted by the
// device source), a few rounds so that work queued while serving is served too.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

inline void ServeRunLoop(int rounds = 4)
{
    for (int i = 0; i < rounds; ++i) {
        CFRunLoopPerformFunction(CFRunLoopGetCurrent(), [](void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nullptr);
        CFRunLoopRun();
    }
}
