/*
 * Funnels the queue's reports and the library's callback into one mutex-guarded state, whose flags
 * release the timed waits. Construction registers the callback before the queue's signals are
 * connected, and destruction undoes both before giving up its references.
 */
#include "TransferQueueWaiter.h"

#include "VynSwitcherCodes.h"

#include <chrono>

void TransferQueueWaiter::State::signalAll()
{
    // Setting the flag under the mutex keeps a signal from falling between a waiter's test of the
    // flag and its sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(mutex);
    all = true;
    allCondition.notify_all();
}

void TransferQueueWaiter::State::signalClip()
{
    std::lock_guard<std::mutex> lock(mutex);
    clip = true;
    clipCondition.notify_all();
}

void TransferQueueWaiter::State::wait(bool State::*flag, std::condition_variable& condition, int ms)
{
    // Fixed before locking, so time spent getting the mutex counts too. A negative ms acts as 0:
    // the flag is tested without a real wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    std::unique_lock<std::mutex> lock(mutex);
    // A wake-up without the flag (spurious) waits again for what is left of the time.
    condition.wait_until(lock, deadline, [&] { return this->*flag; });
}

HRESULT TransferQueueWaiter::CallbackHandler::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

ULONG TransferQueueWaiter::CallbackHandler::AddRef() { return ULONG(m_refs.fetch_add(1) + 1); }

ULONG TransferQueueWaiter::CallbackHandler::Release()
{
    // The count is kept in a local because the members are gone after the delete.
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT TransferQueueWaiter::CallbackHandler::Notify(uint32_t eventType, uint32_t)
{
    if (eventType == VynFourCC("sedi")) {
        m_state->signalAll();
        m_state->signalClip();
    }
    return S_OK;
}

// The handler copies m_state, so m_state must stay declared before m_callback. The handler's
// initial reference belongs to the waiter.
TransferQueueWaiter::TransferQueueWaiter(IVynSwitcher* switcher, std::nullptr_t, int)
    : m_switcher(switcher), m_state(std::make_shared<State>()), m_callback(new CallbackHandler(m_state))
{
    if (m_switcher) {
        m_switcher->AddRef();
        m_switcher->AddCallback(m_callback);
    }
}

TransferQueueWaiter::~TransferQueueWaiter()
{
    // No new Notify after RemoveCallback, no new slot call after the disconnects; calls already
    // running hold the state through the callback's reference and the connection's functor.
    if (m_switcher)
        m_switcher->RemoveCallback(m_callback);
    disconnect(m_allConnection);
    disconnect(m_clipConnection);
    // Gives up that initial reference; the handler lives on while another holder remains.
    m_callback->Release();
    if (m_switcher)
        m_switcher->Release();
}

void TransferQueueWaiter::allTransfersCancelled() { m_state->signalAll(); }

void TransferQueueWaiter::clipTransfersCancelled() { m_state->signalClip(); }

void TransferQueueWaiter::waitForCancelAllTransfers(int ms) { m_state->wait(&State::all, m_state->allCondition, ms); }

void TransferQueueWaiter::waitForCancelAllClipTransfers(int ms)
{
    m_state->wait(&State::clip, m_state->clipCondition, ms);
}

bool TransferQueueWaiter::allCancelled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->all;
}

bool TransferQueueWaiter::clipCancelled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->clip;
}
