/*
 * Ends a transfer's wait early on a disconnection: a callback sets an atomic flag, which the wait
 * loop polls about every 100 ms instead of being woken by it.
 */
#include "ProfileTransferWait.h"

#include "ProfileNode.h"

class ProfileDisconnectWatch::Sink : public IVynSwitcherCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(m_refs.fetch_add(1) + 1); }
    // fetch_sub returns the count before the drop, so the last reference gives 1, left becomes 0
    // and the object deletes itself.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t) override
    {
        if (eventType == VynFourCC("sedi"))
            gone.store(true);
        return S_OK;
    }

    std::atomic<bool> gone{false};

private:
    ~Sink() = default;
    std::atomic<uint32_t> m_refs{1};
};

ProfileDisconnectWatch::ProfileDisconnectWatch(IVynSwitcher* switcher) : m_switcher(switcher), m_sink(new Sink)
{
    // Without a switcher nothing is registered and disconnected() stays false.
    if (m_switcher) {
        m_switcher->AddRef();
        m_switcher->AddCallback(m_sink);
    }
}

ProfileDisconnectWatch::~ProfileDisconnectWatch()
{
    // The callback is removed while the switcher is still held; the reference the sink was created
    // with goes last.
    if (m_switcher) {
        m_switcher->RemoveCallback(m_sink);
        m_switcher->Release();
    }
    m_sink->Release();
}

bool ProfileDisconnectWatch::disconnected() const { return m_sink->gone.load(); }

bool profileWaitUntil(QMutex& mutex, QWaitCondition& condition, const std::function<bool()>& done, ProfileNode* node,
                      const ProfileDisconnectWatch* watch, int ms)
{
    QDeadlineTimer deadline(ms);
    // done() is asked before the other conditions, so a transfer that finished just as the limit
    // passed still returns true.
    while (!done()) {
        if ((node && node->isCancelling()) || (watch && watch->disconnected()) || deadline.hasExpired())
            return false;
        // A short slice, so a disconnection or a cancel of the whole tree is seen soon.
        condition.wait(&mutex, QDeadlineTimer(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime()))));
    }
    return true;
}
