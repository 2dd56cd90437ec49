// Preloaded into the export host program (LD_PRELOAD): keeps a thread of the switcher API library
// inside a callback of the plug-in while the host closes the export, the way a loaded machine can.
//
// Threads are told apart by who started them: those the library started (IXOR_CALLBACK_HOLD_LIBRARY,
// the library's file name) are library threads; the host's main thread is the closing thread.
// Calls are told apart by where they come from (IXOR_CALLBACK_HOLD_PLUGIN, the plug-in's file
// name). The held thread is the N-th thread the library starts (IXOR_CALLBACK_HOLD_THREAD, 1 by
// default: the switcher object's transfer thread, started first); once it has queued a report from
// plug-in code (the end of a transfer), its next lock taken in plug-in code waits there until the
// closing thread waits on a condition in plug-in code (it waits for the library) or destroys a lock
// in plug-in code (it tears down with the thread inside).
// Every step goes to the standard error stream as a line "ixor-callback-hold: ...".
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using MutexFn = int (*)(pthread_mutex_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using CondClockWait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
using CondSignal = int (*)(pthread_cond_t*);

template <class F> F Next(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

__thread bool tLibraryThread __attribute__((tls_model("initial-exec"))) = false;
__thread bool tWatched __attribute__((tls_model("initial-exec"))) = false;
__thread bool tArmed __attribute__((tls_model("initial-exec"))) = false;

enum State { kWatching, kHeld, kReleased };
std::atomic<int> gState{kWatching};
std::atomic<bool> gGoOn{false};
std::atomic<int> gLibraryThreads{0};

void Say(const char* text)
{
    const size_t n = std::strlen(text);
    ssize_t w = ::write(2, text, n);
    (void)w;
}

bool EndsWith(const char* path, const char* name)
{
    if (!path || !name || !*name)
        return false;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const size_t p = std::strlen(path), b = std::strlen(base);
    return p >= b && std::strcmp(path + p - b, base) == 0 && (p == b || path[p - b - 1] == '/');
}

bool CodeOf(void* address, const char* variable)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && EndsWith(info.dli_fname, std::getenv(variable));
}

bool FromPlugin(void* address) { return CodeOf(address, "IXOR_CALLBACK_HOLD_PLUGIN"); }

bool ClosingThread() { return syscall(SYS_gettid) == getpid(); }

long Setting(const char* name, long fallback, long max)
{
    const char* v = std::getenv(name);
    char* end = nullptr;
    const long n = v ? std::strtol(v, &end, 10) : -1;
    return v && end != v && *end == 0 && n > 0 && n <= max ? n : fallback;
}

long HoldLimitMs() { return Setting("IXOR_CALLBACK_HOLD_MS", 60000, 600000); }

void Hold()
{
    Say("ixor-callback-hold: a library thread is held inside the plug-in\n");
    const long limit = HoldLimitMs();
    for (long waited = 0; !gGoOn.load() && waited < limit; ++waited) {
        timespec ms{0, 1000000L};
        while (nanosleep(&ms, &ms) != 0 && errno == EINTR) {
        }
    }
    if (!gGoOn.load())
        Say("ixor-callback-hold: nothing let the held thread go on\n");
    gState = kReleased;
}

// The closing thread in plug-in code: waiting lets the held thread go on; tearing down first is
// the fault this preload looks for.
void ClosingThreadStep(void* caller, bool waits)
{
    if (gState.load() != kHeld || !ClosingThread() || !FromPlugin(caller) || gGoOn.exchange(true))
        return;
    Say(waits ? "ixor-callback-hold: the closing thread waits: the held thread goes on\n"
              : "ixor-callback-hold: the closing thread tears down while a library thread is inside the plug-in\n");
}

struct Start {
    void* (*routine)(void*);
    void* argument;
    bool library;
    bool watched;
};

void* Begin(void* p)
{
    const Start start = *static_cast<Start*>(p);
    std::free(p);
    tLibraryThread = start.library;
    tWatched = start.watched;
    return start.routine(start.argument);
}

} // namespace

extern "C" {

int __pthread_mutex_lock(pthread_mutex_t* m);

__attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                          void* (*routine)(void*), void* argument)
{
    static const Create next = Next<Create>("pthread_create");
    if (!next)
        return EAGAIN;
    auto* start = static_cast<Start*>(std::malloc(sizeof(Start)));
    if (!start)
        return EAGAIN;
    const bool library = CodeOf(__builtin_return_address(0), "IXOR_CALLBACK_HOLD_LIBRARY");
    const bool watched = library && gLibraryThreads.fetch_add(1) + 1 == Setting("IXOR_CALLBACK_HOLD_THREAD", 1, 1000);
    *start = Start{routine, argument, library, watched};
    const int rc = next(thread, attr, Begin, start);
    if (rc != 0)
        std::free(start);
    return rc;
}

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m)
{
    // Looked up on the first call; a lock taken while the look-up runs goes to glibc directly.
    static std::atomic<MutexFn> next{nullptr};
    static std::atomic<bool> looking{false};
    if (!next.load()) {
        if (looking.exchange(true))
            return __pthread_mutex_lock(m);
        next = Next<MutexFn>("pthread_mutex_lock");
    }
    int watching = kWatching;
    if (tArmed && gState.load() == kWatching && FromPlugin(__builtin_return_address(0)) &&
        gState.compare_exchange_strong(watching, kHeld))
        Hold();
    return next.load()(m);
}

__attribute__((visibility("default"))) int pthread_cond_signal(pthread_cond_t* c)
{
    static const CondSignal next = Next<CondSignal>("pthread_cond_signal");
    if (tWatched && !tArmed && gState.load() == kWatching && FromPlugin(__builtin_return_address(0)))
        tArmed = true;
    return next(c);
}

__attribute__((visibility("default"))) int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    static const CondWait next = Next<CondWait>("pthread_cond_wait");
    ClosingThreadStep(__builtin_return_address(0), true);
    return next(c, m);
}

__attribute__((visibility("default"))) int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m,
                                                                  const struct timespec* t)
{
    static const CondTimedWait next = Next<CondTimedWait>("pthread_cond_timedwait");
    ClosingThreadStep(__builtin_return_address(0), true);
    return next(c, m, t);
}

__attribute__((visibility("default"))) int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m,
                                                                  clockid_t clock, const struct timespec* t)
{
    static const CondClockWait next = Next<CondClockWait>("pthread_cond_clockwait");
    ClosingThreadStep(__builtin_return_address(0), true);
    return next(c, m, clock, t);
}

__attribute__((visibility("default"))) int pthread_mutex_destroy(pthread_mutex_t* m)
{
    static const MutexFn next = Next<MutexFn>("pthread_mutex_destroy");
    void* caller = __builtin_return_address(0);
    ClosingThreadStep(caller, false);
    if (gState.load() != kWatching && FromPlugin(caller)) {
        if (tLibraryThread)
            Say("ixor-callback-hold: plug-in code destroyed a lock on a library thread\n");
        else if (ClosingThread())
            Say("ixor-callback-hold: plug-in code destroyed a lock on the closing thread\n");
    }
    return next(m);
}

} // extern "C"
