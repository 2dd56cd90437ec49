// invokeQueued: QMetaObject::invokeMethod(context, functor, Qt::QueuedConnection) from any thread,
// with the hand-off to the context's thread made visible to ThreadSanitizer.
//
// Qt builds the call (a slot object holding the functor and its captures) in the sending thread,
// passes it on through the receiver's posted-event queue under a lock of its own and runs and
// frees it in the receiving thread. The distribution's Qt is not instrumented, so the sanitizer
// would see the receiver read and free memory the sender wrote with nothing ordering the two.
// The call is freed by whichever thread lets go of it last: usually the receiver after the run,
// but the sender when the run ends before Qt's posting returns, or the receiver's thread unrun
// when the receiver goes first. So the functor here is wrapped in one that publishes itself with
// a release store once it is built in its final place and again when its run ends, and acquires
// before it runs and before it is destroyed: a plain atomic hand-off that orders the captures
// (and whatever the sender did before posting, or the receiver in the run) for the sanitizer as
// Qt's queue and reference count order them at run time. It costs two atomic stores and loads.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <type_traits>
#include <utility>

namespace ixor {

template <typename Functor>
class HandedOverFunctor {
public:
    explicit HandedOverFunctor(Functor functor) : m_functor(std::move(functor)) { publish(); }
    // Qt moves the functor once more, into the call it posts: that copy is the one handed over.
    HandedOverFunctor(HandedOverFunctor&& other) : m_functor(std::move(other.m_functor)) { publish(); }
    HandedOverFunctor(const HandedOverFunctor&) = delete;
    HandedOverFunctor& operator=(const HandedOverFunctor&) = delete;
    HandedOverFunctor& operator=(HandedOverFunctor&&) = delete;
    // Whichever thread frees the call, run or not, first takes what was published.
    ~HandedOverFunctor() { (void)m_published.load(std::memory_order_acquire); }

    auto operator()() -> decltype(std::declval<Functor&>()())
    {
        (void)m_published.load(std::memory_order_acquire);
        // Whatever the run did is published for the thread that frees the call.
        struct Republish {
            HandedOverFunctor* self;
            ~Republish() { self->publish(); }
        } republish{this};
        return m_functor();
    }

private:
    void publish() { m_published.store(true, std::memory_order_release); }

    Functor m_functor;
    // Written only by publish(): the hand-off's own flag, never read for its value.
    std::atomic<bool> m_published;
};

// Runs functor on context's thread from its event loop; false when Qt refused the call.
template <typename Functor>
bool invokeQueued(QObject* context, Functor functor)
{
    return QMetaObject::invokeMethod(context, HandedOverFunctor<std::decay_t<Functor>>(std::move(functor)),
                                     Qt::QueuedConnection);
}

// Runs functor on context's thread: at once when called there, else queued as invokeQueued does.
// A signal emitted this way on the thread of the objects it reaches crosses threads in the
// functor's captures instead of in arguments Qt copies into its own queue. False when Qt refused.
template <typename Functor>
bool runOnThreadOf(QObject* context, Functor functor)
{
    if (QThread::currentThread() == context->thread()) {
        functor();
        return true;
    }
    return invokeQueued(context, std::move(functor));
}

} // namespace ixor
