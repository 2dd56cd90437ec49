// Run-once objects, per-thread print buffers and the printer of driver codes for log output.
// Each thread carves its print texts out of one 2048-byte buffer, round and round, without
// locks: a text stays intact until about 2048 further bytes were asked for on that thread.
// Every printer writes with bounded formatting.
#pragma once

#include <pthread.h>

namespace Vyn {
namespace Core {

class Once {
public:
    explicit Once(void (*function)()) : mFunction(function) {}
    virtual ~Once() = default;
    // Runs the function on the first call from any thread; others wait for it. 0 on success.
    int Call() { return pthread_once(&mControl, mFunction); }

private:
    void (*mFunction)();
    pthread_once_t mControl = PTHREAD_ONCE_INIT;
};

} // namespace Core

namespace Util {

constexpr unsigned long kPerThreadBufferSize = 2048;
extern const char* const kUnknownString;     // "Unknown"
extern const char* const kMemoryErrorString; // "<memory error>"

void InitPerThreadBuffers();
// size bytes of the calling thread's print buffer, or null (above 2048 bytes, or no memory).
char* GetPerThreadBuffer(unsigned long size);

class Printer {
public:
    static const char* Mode(long code, int = 0);
    static const char* PixelFormat(long code, int = 0);
    static const char* Unknown(long code);
    static const char* Fcc(int code, int = 0);
    static const char* FixedShort(unsigned short value, int = 0);
    // NUL-terminated strings ended by an empty one, each in double quotes, blank-separated;
    // cut at 1023 characters.
    static const char* StringList(const char* list, int = 0);
    static const char* BundleName(const char* path);
};

} // namespace Util
} // namespace Vyn
