// TransferQueueWaiter: lets a restore on a profile task thread pause, for a bounded time, until the
// transfer queue reports that it dropped all transfers (a video mode change) or all clip transfers
// (a new clip memory split). Make it before the change, wait after it, destroy it: a report that
// came in between has already set its flag. A disconnection ("sedi") ends both waits at once.
//
// Three threads meet here: the restore thread (makes, waits, destroys), the queue's thread (the
// direct connections, the main thread for the real queue) and the library's dispatch thread
// (Notify). Flags, mutex and conditions live in a shared state that the callback and the
// connections hold as well; the destructor removes the callback and cuts the connections first,
// so a Notify or a slot that is already running only ever touches that state, never the waiter.
// A waiter serves one wait of each kind: the flags never go back.
#pragma once

#include "VynSwitcherAPI.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class TransferQueueWaiter : public QObject {
    Q_OBJECT
public:
    // The bound every user of the waiter waits at most.
    static constexpr int kWaitMs = 1000;

    // Waits on the program's TransferQueue singleton, which must already exist (the main window
    // makes it). The switcher must not be null.
    explicit TransferQueueWaiter(IVynSwitcher* switcher);
    // Waits on any object with the queue's two signals (tests use a queue of their own).
    template <class Queue>
    TransferQueueWaiter(IVynSwitcher* switcher, Queue* queue) : TransferQueueWaiter(switcher, nullptr, 0)
    {
        std::shared_ptr<State> state = m_state;
        m_allConnection = connect(queue, &Queue::allTransfersCancelled, [state] { state->signalAll(); });
        m_clipConnection = connect(queue, &Queue::clipTransfersCancelled, [state] { state->signalClip(); });
    }
    ~TransferQueueWaiter() override;

    // Each returns once its flag is set or after `ms` milliseconds; a time-out is not reported.
    void waitForCancelAllTransfers(int ms);
    void waitForCancelAllClipTransfers(int ms);

    // What the waits saw, for callers that want to know (the users go on either way).
    bool allCancelled() const;
    bool clipCancelled() const;

public slots:
    void allTransfersCancelled();
    void clipTransfersCancelled();

private:
    // A standard mutex and conditions, which the thread sanitizer sees.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable allCondition;
        std::condition_variable clipCondition;
        bool all = false;
        bool clip = false;

        void signalAll();
        void signalClip();
        void wait(bool State::*flag, std::condition_variable& condition, int ms);
    };

    // The switcher callback: its own atomic reference count, starting at 1; holds the state.
    class CallbackHandler : public IVynSwitcherCallback {
    public:
        explicit CallbackHandler(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t videoMode) override;

    private:
        ~CallbackHandler() override = default;

        std::shared_ptr<State> m_state;
        std::atomic<uint32_t> m_refs{1};
    };

    // Takes the switcher reference, makes the callback and registers it; no connections yet.
    TransferQueueWaiter(IVynSwitcher* switcher, std::nullptr_t, int);

    IVynSwitcher* m_switcher;
    std::shared_ptr<State> m_state;
    CallbackHandler* m_callback;
    QMetaObject::Connection m_allConnection;
    QMetaObject::Connection m_clipConnection;
};
