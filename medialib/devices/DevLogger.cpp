/*
 * Collects a log line in a string stream and hands it to the logger from the destructor. The clock
 * behind the prefix is one process-wide atomic function pointer, so it can be swapped while other
 * threads log.
 */
#include "DevLogger.h"

#include "MediaLog.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <pthread.h>
#include <sys/time.h>

namespace MediaLib {

namespace {

int64_t systemLocalTime()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    const int64_t seconds = int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
    return seconds * 1000000 + tv.tv_usec;
}

std::atomic<DevLogger::LocalTimeFunc> gTimeSource{nullptr};

} // namespace

void DevLogger::setLocalTimeSource(LocalTimeFunc source) { gTimeSource.store(source); }

DevLogger::~DevLogger()
{
    // The text lives only for this call, so a logger that keeps the line must copy it.
    if (LoggerFunc sink = logger())
        sink(mStream.str().c_str());
}

std::string DevLogger::functionName(const char* signature)
{
    if (!signature)
        return {};
    // For "void A::f(int)" the parenthesis is at 9 and the last blank before it at 4, which leaves
    // "A::f".
    const std::string s(signature);
    const size_t paren = std::min(s.find('('), s.size());
    size_t start = 0;
    if (paren > 0) {
        const size_t blank = s.rfind(' ', paren - 1);
        if (blank != std::string::npos)
            start = blank + 1;
    }
    return s.substr(start, paren - start);
}

std::ostream& DevLogger::Get(void* object, const char* functionSignature)
{
    LocalTimeFunc source = gTimeSource.load();
    const int64_t micros = source ? source() : systemLocalTime();
    // The stream may still be hexadecimal from an earlier Get, so decimal is set first; 3723045000
    // microseconds print as 3723.45.
    mStream << std::dec << "- " << micros / 1000000 << "." << (micros % 1000000) / 1000 << ",";
    const pthread_t self = pthread_self();
    if (self)
        mStream << reinterpret_cast<void*>(self);
    else
        mStream << "{Not-any-thread}";
    mStream << "," << object << "::" << functionName(functionSignature) << " - " << std::hex;
    return mStream;
}

} // namespace MediaLib
