// QtConcurrent::run for a functor, on the global thread pool. In the thread sanitizer's build the
// hand-off to the pool thread is made visible: the distribution's Qt passes the task on under a
// lock of its own that ThreadSanitizer cannot see, so every read the pool thread makes of the task
// and its captures would otherwise count as a race with their construction.
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace ixor {

#if defined(__SANITIZE_THREAD__)
template <typename T, typename Functor>
struct HandedOverCall : QtConcurrent::StoredFunctorCall0<T, Functor>
{
    explicit HandedOverCall(Functor functor)
        : QtConcurrent::StoredFunctorCall0<T, Functor>(std::move(functor))
    {
    }
    void run() override
    {
        // The pool thread's first instrumented step, before it touches the task.
        __tsan_acquire(this);
        QtConcurrent::RunFunctionTask<T>::run();
    }
};
#endif

template <typename Functor>
auto runInPool(Functor functor) -> QFuture<decltype(functor())>
{
#if defined(__SANITIZE_THREAD__)
    auto* task = new HandedOverCall<decltype(functor()), Functor>(std::move(functor));
    __tsan_release(task);
    return task->start();
#else
    return QtConcurrent::run(std::move(functor));
#endif
}

} // namespace ixor
