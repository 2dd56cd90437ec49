#include "BonjourDiscovery.h"

#include "BonjourAsyncTask.h"
#include "BonjourBrowser.h"
#include "BonjourQuery.h"
#include "Timer.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class BonjourDiscoveryPrivate {
public:
    explicit BonjourDiscoveryPrivate(BonjourDiscovery* owner);
    ~BonjourDiscoveryPrivate();

    void start(std::string const& type, int pollIntervalMs);

    void bonjourServiceFound(BonjourDevice const& device);
    void bonjourServiceLost(BonjourDevice const& device);
    void bonjourQueryPoll();
    void queryDevice(BonjourDevice const& device);
    void bonjourQuerySuccess(BonjourDevice const& device, unsigned short length, void const* data);
    void bonjourQueryError(BonjourDevice const&, int) {}
    void postTeardown(BonjourDevice const& device);
    void teardownQueries(BonjourDevice const& device);

    BonjourDiscovery* m_owner;
    bool m_started = false;
    std::vector<BonjourInfo> m_records;
    std::mutex m_recordsMutex;
    std::unique_ptr<BonjourAsyncTask> m_tasks;
    // Touched only on the task runner's thread (and by the destructor once it has stopped).
    std::list<std::unique_ptr<BonjourQuery>> m_queries;
    std::unique_ptr<Timer> m_pollTimer;
    std::unique_ptr<BonjourBrowser> m_browser;
};

BonjourDiscoveryPrivate::BonjourDiscoveryPrivate(BonjourDiscovery* owner)
    : m_owner(owner),
      m_tasks(new BonjourAsyncTask),
      m_pollTimer(new Timer),
      m_browser(new BonjourBrowser)
{
    m_browser->found.add([this](BonjourDevice const& device) { bonjourServiceFound(device); });
    m_browser->lost.add([this](BonjourDevice const& device) { bonjourServiceLost(device); });
    m_pollTimer->timeout.add([this] { bonjourQueryPoll(); });
}

BonjourDiscoveryPrivate::~BonjourDiscoveryPrivate()
{
    m_tasks->stop();
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        m_records.clear();
    }
    m_browser.reset();
    m_pollTimer.reset();
    m_queries.clear();
    m_tasks.reset();
}

void BonjourDiscoveryPrivate::start(std::string const& type, int pollIntervalMs)
{
    if (m_started)
        return;
    m_browser->browse(type);
    m_pollTimer->start(pollIntervalMs);
    m_started = true;
}

void BonjourDiscoveryPrivate::bonjourServiceFound(BonjourDevice const& device)
{
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        if (std::find(m_records.begin(), m_records.end(), BonjourInfo(device)) != m_records.end())
            return;
        m_records.emplace_back(device, std::string());
    }
    m_tasks->post([this, device] { queryDevice(device); });
}

void BonjourDiscoveryPrivate::bonjourServiceLost(BonjourDevice const& device)
{
    BonjourInfo gone;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        const auto it = std::find(m_records.begin(), m_records.end(), BonjourInfo(device));
        if (it == m_records.end())
            return;
        gone = *it;
        m_records.erase(it);
    }
    m_owner->removed.fire(gone);
    postTeardown(device);
}

void BonjourDiscoveryPrivate::bonjourQueryPoll()
{
    std::lock_guard<std::mutex> lock(m_recordsMutex);
    for (const BonjourInfo& record : m_records) {
        const BonjourDevice device = record.device();
        m_tasks->post([this, device] { queryDevice(device); });
    }
}

void BonjourDiscoveryPrivate::queryDevice(BonjourDevice const& device)
{
    for (const auto& q : m_queries) {
        if (q->isQuerying(device))
            return;
    }
    m_queries.push_back(std::make_unique<BonjourQuery>());
    BonjourQuery& query = *m_queries.back();
    query.success.add([this](BonjourDevice const& d, unsigned short length, void const* data) {
        bonjourQuerySuccess(d, length, data);
        postTeardown(d);
    });
    query.error.add([this](BonjourDevice const& d, int code) {
        bonjourQueryError(d, code);
        postTeardown(d);
    });
    // A query that cannot start goes at once, so the next poll tries again.
    if (!query.query(device))
        m_queries.pop_back();
}

void BonjourDiscoveryPrivate::postTeardown(BonjourDevice const& device)
{
    // Never inside the query's own handlers: destroying a query takes its class's deletion mutex.
    m_tasks->post([this, device] { teardownQueries(device); });
}

void BonjourDiscoveryPrivate::teardownQueries(BonjourDevice const& device)
{
    m_queries.remove_if([&](const std::unique_ptr<BonjourQuery>& q) { return q->isQuerying(device); });
}

void BonjourDiscoveryPrivate::bonjourQuerySuccess(BonjourDevice const& device, unsigned short length,
                                                  void const* data)
{
    BonjourInfo report;
    bool arrivedNow = false;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        const auto it = std::find(m_records.begin(), m_records.end(), BonjourInfo(device));
        if (it == m_records.end())
            return;
        const BonjourInfo before = *it;
        it->unpackTextRecord(static_cast<const char*>(data), length);
        report = *it;
        if (it->announced) {
            changed = !report.textMatches(before);
        } else {
            it->announced = true;
            arrivedNow = true;
        }
    }
    if (arrivedNow)
        m_owner->arrived.fire(report);
    else if (changed)
        m_owner->updated.fire(report);
}

// ---------------------------------------------------------------------------------------------

BonjourDiscovery::BonjourDiscovery()
    : d(new BonjourDiscoveryPrivate(this))
{
}

BonjourDiscovery::~BonjourDiscovery()
{
    delete d;
}

void BonjourDiscovery::start(std::string const& type, int pollIntervalMs)
{
    d->start(type, pollIntervalMs);
}
