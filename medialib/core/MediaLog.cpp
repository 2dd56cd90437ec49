/*
 * Holds the sink in one atomic pointer, which setLogger swaps and logLine reads before it formats
 * anything.
 */
#include "MediaLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace MediaLib {

namespace {
std::atomic<LoggerFunc> g_LoggerFunc{nullptr};
}

void setLogger(LoggerFunc func) { g_LoggerFunc.store(func); }

LoggerFunc logger() { return g_LoggerFunc.load(); }

void logLine(const char* format, ...)
{
    // Read once into a local, so a concurrent setLogger(nullptr) cannot clear it between the test
    // and the call.
    LoggerFunc sink = g_LoggerFunc.load();
    if (!sink)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Cuts longer text to 1023 characters plus the NUL.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(text);
}

} // namespace MediaLib
