// Preloaded into a program (LD_PRELOAD): every thread begins its work IXOR_THREAD_START_DELAY_MS
// (400 by default) after pthread_create has returned, as on a machine too loaded to run it at
// once. pthread_create itself returns at once and as before; code that is correct is indifferent.
// In an address-sanitizer program the sanitizer's own pthread_create comes next, so it still sees
// every thread (the sanitizer's link order check must be off: verify_asan_link_order=0).
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct Start {
    void* (*routine)(void*);
    void* argument;
};

long DelayMs()
{
    static const long ms = [] {
        const char* v = std::getenv("IXOR_THREAD_START_DELAY_MS");
        char* end = nullptr;
        const long n = v ? std::strtol(v, &end, 10) : -1;
        return v && end != v && *end == 0 && n >= 0 && n <= 60000 ? n : 400L;
    }();
    return ms;
}

void* DelayedStart(void* p)
{
    const Start start = *static_cast<Start*>(p);
    std::free(p);
    const long ms = DelayMs();
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return start.routine(start.argument);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                     void* (*routine)(void*), void* argument)
{
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!next)
        return EAGAIN;
    auto* start = static_cast<Start*>(std::malloc(sizeof(Start)));
    if (!start)
        return EAGAIN;
    *start = Start{routine, argument};
    const int rc = next(thread, attr, DelayedStart, start);
    if (rc != 0)
        std::free(start);
    return rc;
}
