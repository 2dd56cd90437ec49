// One diagnostic line of the device code. Get writes the prefix
//   "- <seconds since local midnight>.<milliseconds, no leading zeros>,<thread>,<object>::<function> - "
// and leaves the stream in hexadecimal; the finished line goes to the media library's logger when
// the DevLogger goes, and is dropped when no logger is set at that moment. Callers build nothing
// while no logger is set: use DEVLOG(object) << ...;
#pragma once

#include "MediaLog.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace MediaLib {

class DevLogger {
public:
    DevLogger() = default;
    DevLogger(const DevLogger&) = delete;
    DevLogger& operator=(const DevLogger&) = delete;
    virtual ~DevLogger();

    std::ostream& Get(void* object, const char* functionSignature);

    // The qualified function name within a compiler signature text.
    static std::string functionName(const char* signature);

    // Microseconds since local midnight; replaceable for tests (null restores the system clock).
    using LocalTimeFunc = int64_t (*)();
    static void setLocalTimeSource(LocalTimeFunc source);

private:
    std::ostringstream mStream;
};

} // namespace MediaLib

#define DEVLOG(object)                                                                                     \
    if (!::MediaLib::logger()) {                                                                           \
    } else                                                                                                 \
        ::MediaLib::DevLogger().Get((void*)(object), __PRETTY_FUNCTION__)

// The same with a signature text given by the caller.
#define DEVLOG_SIGNATURE(object, signature)                                                                \
    if (!::MediaLib::logger()) {                                                                           \
    } else                                                                                                 \
        ::MediaLib::DevLogger().Get((void*)(object), signature)
