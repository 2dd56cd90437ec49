// Request classes, socket notifier and task runner, on the fake DNS-SD service.
#include "BonjourAsyncTask.h"
#include "BonjourBrowser.h"
#include "BonjourHostnameLookup.h"
#include "BonjourObjectPrivate.h"
#include "BonjourQuery.h"
#include "BonjourResolver.h"
#include "FakeDNSSD.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = FakeDNSSD::Kind;

namespace {

template <typename Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = 3000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

template <typename Base>
struct Peek : Base {
    uint64_t id() const { return this->d_ptr->id(); }
};

BonjourDevice device(const std::string& name, uint32_t ifIndex = 1, const std::string& type = "_corvane._tcp.")
{
    BonjourDevice d;
    d.name = name;
    d.type = type;
    d.domain = "local.";
    d.interfaceIndex = ifIndex;
    return d;
}

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake is one per program: an earlier case's requests may still be ending.
        ASSERT_TRUE(fake.waitFor([&] { return fake.liveCount() == 0; })) << "requests left live by an earlier case";
        fake.reset();
        baseLive = fake.liveCount();
    }
    void TearDown() override { EXPECT_EQ(fake.misuseCount(), 0u); }

    // The most recent live request of `kind`.
    FakeDNSSD::RequestInfo last(Kind kind)
    {
        auto r = fake.waitForRequest([&](const FakeDNSSD::RequestInfo& i) { return i.kind == kind; });
        auto all = fake.requests();
        FakeDNSSD::RequestInfo out;
        for (const auto& i : all)
            if (i.kind == kind)
                out = i;
        EXPECT_TRUE(r.has_value());
        return out;
    }

    FakeDNSSD& fake = FakeDNSSD::install();
    size_t baseLive = 0;
};

} // namespace

TEST_F(Requests, ObjectIdsAreConsecutiveAndSkipLiveOnes)
{
    auto& g = detail::bonjourGlobals();
    Peek<BonjourQuery> a;
    Peek<BonjourQuery> b;
    EXPECT_EQ(b.id(), a.id() + 1);
    {
        std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
        g.s_lastAssignedId = static_cast<uint32_t>(a.id() - 1);
    }
    Peek<BonjourQuery> c; // a and b are live: skipped
    EXPECT_EQ(c.id(), b.id() + 1);

    {
        std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
        g.s_lastAssignedId = 0xFFFFFFFEu;
    }
    Peek<BonjourQuery> top;
    EXPECT_EQ(top.id(), 0xFFFFFFFFu);
    {
        std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
        g.s_lastAssignedId = 0xFFFFFFFEu;
    }
    Peek<BonjourQuery> wrapped; // the 32-bit counter wraps past the live top id
    EXPECT_EQ(wrapped.id(), 0u);
}

TEST_F(Requests, UnstartedObjectLeavesTheLiveTableAndNeverTouchesTheNotifier)
{
    auto& g = detail::bonjourGlobals();
    const size_t registered = g.s_bonjourSocketNotifier.registeredCount();
    uint64_t id = 0;
    {
        Peek<BonjourResolver> r;
        id = r.id();
        std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
        EXPECT_EQ(g.s_liveBonjourObjects.count(id), 1u);
    }
    std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
    EXPECT_EQ(g.s_liveBonjourObjects.count(id), 0u);
    EXPECT_EQ(g.s_bonjourSocketNotifier.registeredCount(), registered);
}

TEST_F(Requests, EveryRequestStartsAtMostOnce)
{
    BonjourBrowser browser;
    EXPECT_TRUE(browser.browse("_corvane._tcp"));
    EXPECT_FALSE(browser.browse("_other._tcp"));
    EXPECT_EQ(fake.startedCount(Kind::Browse), 1u);

    BonjourResolver resolver;
    EXPECT_TRUE(resolver.resolve(device("A")));
    EXPECT_FALSE(resolver.resolve(device("B")));
    EXPECT_EQ(fake.startedCount(Kind::Resolve), 1u);

    BonjourHostnameLookup lookup;
    EXPECT_TRUE(lookup.lookupIPAddress("", "a.local."));
    EXPECT_FALSE(lookup.lookupIPAddress("", "b.local."));

    BonjourQuery query;
    EXPECT_TRUE(query.query(device("A")));
    EXPECT_FALSE(query.query(device("A")));
    EXPECT_EQ(fake.startedCount(Kind::QueryRecord), 2u);

    // A start the service refuses also uses the object up.
    fake.setStartError(Kind::Resolve, kDNSServiceErr_Unknown);
    BonjourResolver refused;
    EXPECT_FALSE(refused.resolve(device("A")));
    fake.setStartError(Kind::Resolve, 0);
    EXPECT_FALSE(refused.resolve(device("A")));
    EXPECT_EQ(fake.startedCount(Kind::Resolve), 1u);

    // So does a handle without a socket; the handle is still released with the object.
    fake.setSockFDFails(true);
    {
        BonjourBrowser noSocket;
        EXPECT_FALSE(noSocket.browse("_corvane._tcp"));
        fake.setSockFDFails(false);
        EXPECT_FALSE(noSocket.browse("_corvane._tcp"));
        EXPECT_EQ(fake.liveCount(), baseLive + 5);
    }
    EXPECT_EQ(fake.liveCount(), baseLive + 4);
}

TEST_F(Requests, QueryWhoseNameCannotBeBuiltCanStartAgain)
{
    BonjourQuery query;
    fake.setFullNameFails(true);
    EXPECT_FALSE(query.query(device("A")));
    EXPECT_TRUE(query.isQuerying(device("A"))); // stored even though it failed
    fake.setFullNameFails(false);
    EXPECT_TRUE(query.query(device("A")));
    EXPECT_EQ(fake.startedCount(Kind::QueryRecord), 1u);

    BonjourQuery fresh;
    EXPECT_TRUE(fresh.isQuerying(BonjourDevice{}));
    EXPECT_FALSE(fresh.isQuerying(device("A")));
}

TEST_F(Requests, BrowserReportsAddsAndRemovalsPerInterface)
{
    BonjourBrowser browser;
    std::mutex m;
    std::vector<std::pair<bool, BonjourDevice>> events;
    browser.found.add([&](BonjourDevice const& d) {
        std::lock_guard<std::mutex> l(m);
        events.emplace_back(true, d);
    });
    browser.lost.add([&](BonjourDevice const& d) {
        std::lock_guard<std::mutex> l(m);
        events.emplace_back(false, d);
    });
    ASSERT_TRUE(browser.browse("_corvane._tcp"));
    const auto req = last(Kind::Browse);
    EXPECT_EQ(req.regtype, "_corvane._tcp");
    EXPECT_EQ(req.interfaceIndex, 0u);

    fake.browseReplyWithoutNames(req.serial, kDNSServiceFlagsAdd);
    fake.browseReply(req.serial, kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, 2, 0, "S", "_corvane._tcp.",
                     "local.");
    fake.browseReply(req.serial, kDNSServiceFlagsAdd, 3, 0, "S", "_corvane._tcp.", "local.");
    fake.browseReply(req.serial, 0, 2, 0, "S", "_corvane._tcp.", "local.");
    ASSERT_TRUE(fake.waitFor([&] { return fake.deliveredCount() >= 4; }));
    std::lock_guard<std::mutex> l(m);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].first);
    EXPECT_EQ(events[0].second, device("S", 2));
    EXPECT_TRUE(events[1].first);
    EXPECT_EQ(events[1].second, device("S", 3));
    EXPECT_NE(events[0].second, events[1].second);
    EXPECT_FALSE(events[2].first);
    EXPECT_EQ(events[2].second, device("S", 2));
}

TEST_F(Requests, ResolverReportsHostAndPortInHostOrder)
{
    BonjourResolver resolver;
    std::promise<std::tuple<BonjourDevice, std::string, unsigned short>> got;
    std::promise<int> err;
    resolver.resolved.add([&](BonjourDevice const& d, std::string host, unsigned short port) {
        got.set_value({d, host, port});
    });
    resolver.error.add([&](BonjourDevice const&, int code) { err.set_value(code); });
    ASSERT_TRUE(resolver.resolve(device("Desk", 4)));
    const auto req = last(Kind::Resolve);
    EXPECT_EQ(req.name, "Desk");
    EXPECT_EQ(req.interfaceIndex, 4u);
    fake.resolveReply(req.serial, 0, "desk.local.", 9910); // wire bytes 26 B6
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(3s), std::future_status::ready);
    const auto [d, host, port] = f.get();
    EXPECT_EQ(d, device("Desk", 4));
    EXPECT_EQ(host, "desk.local.");
    EXPECT_EQ(port, 9910);

    fake.resolveReply(req.serial, kDNSServiceErr_NoSuchName, "", 0);
    auto e = err.get_future();
    ASSERT_EQ(e.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(e.get(), kDNSServiceErr_NoSuchName);
}

TEST_F(Requests, LookupReportsOnlyAddedFourByteARecords)
{
    BonjourHostnameLookup lookup;
    std::mutex m;
    std::vector<std::string> addresses;
    std::vector<int> errors;
    std::vector<std::string> names;
    lookup.lookedUp.add([&](std::string const& name, std::string const& address) {
        std::lock_guard<std::mutex> l(m);
        names.push_back(name);
        addresses.push_back(address);
    });
    lookup.error.add([&](std::string const& host, int code) {
        std::lock_guard<std::mutex> l(m);
        names.push_back(host);
        errors.push_back(code);
    });
    ASSERT_TRUE(lookup.lookupIPAddress("tag", "desk.local."));
    const auto req = last(Kind::QueryRecord);
    EXPECT_EQ(req.fullName, "desk.local.");
    EXPECT_EQ(req.rrtype, 1);
    EXPECT_EQ(req.interfaceIndex, 0u);

    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {0x0A, 0x00, 0x00, 0x01});
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, std::vector<uint8_t>(16, 1));
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 28, std::vector<uint8_t>(16, 1));
    fake.queryReply(req.serial, 0, 0, 1, {1, 2, 3, 4});                      // removal
    fake.queryReply(req.serial, 0, kDNSServiceErr_Unknown, 1, {});           // error without add
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {0xC0, 0xA8, 0x01, 0x0A});
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, kDNSServiceErr_Refused, 1, {});
    ASSERT_TRUE(fake.waitFor([&] { return fake.deliveredCount() >= 7; }));
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1", "192.168.1.10"}));
    EXPECT_EQ(errors, (std::vector<int>{kDNSServiceErr_Refused}));
    EXPECT_EQ(names, (std::vector<std::string>{"tag", "tag", "desk.local."}));
}

TEST_F(Requests, QueryReportsTxtDataAndErrors)
{
    BonjourQuery query;
    std::mutex m;
    std::vector<std::vector<uint8_t>> answers;
    std::vector<int> errors;
    query.success.add([&](BonjourDevice const& d, unsigned short len, void const* data) {
        EXPECT_EQ(d, device("S"));
        std::lock_guard<std::mutex> l(m);
        const auto* b = static_cast<const uint8_t*>(data);
        answers.emplace_back(b, b + len);
    });
    query.error.add([&](BonjourDevice const&, int code) {
        std::lock_guard<std::mutex> l(m);
        errors.push_back(code);
    });
    ASSERT_TRUE(query.query(device("S")));
    const auto req = last(Kind::QueryRecord);
    EXPECT_EQ(req.fullName, "S._corvane._tcp.local.");
    EXPECT_EQ(req.rrtype, 16);
    EXPECT_EQ(req.interfaceIndex, 1u);
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 16, {0});
    fake.queryReply(req.serial, 0, 0, 16, {3, 'a', '=', '1'}); // removals are reported too
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, kDNSServiceErr_Timeout, 16, {});
    ASSERT_TRUE(fake.waitFor([&] { return fake.deliveredCount() >= 3; }));
    std::lock_guard<std::mutex> l(m);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::vector<uint8_t>{0});
    EXPECT_EQ(answers[1], (std::vector<uint8_t>{3, 'a', '=', '1'}));
    EXPECT_EQ(errors, std::vector<int>{kDNSServiceErr_Timeout});
}

TEST_F(Requests, DestroyingDuringItsOwnReplyWaitsForTheHandlers)
{
    auto query = std::make_unique<BonjourQuery>();
    std::promise<void> entered;
    std::atomic<bool> destroyerStarted{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedWhileRunning{false};
    std::atomic<int> calls{0};
    std::atomic<bool> ranAfterDestruction{false};
    query->success.add([&](BonjourDevice const&, unsigned short, void const*) {
        ranAfterDestruction = ranAfterDestruction || destroyed;
        if (++calls == 1) {
            entered.set_value();
            eventually([&] { return destroyerStarted.load(); });
            destroyedWhileRunning = eventually([&] { return destroyed.load(); }, 30ms);
        }
    });
    ASSERT_TRUE(query->query(device("S")));
    const auto req = last(Kind::QueryRecord);
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 16, {0});
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 16, {0}); // queued behind the first
    entered.get_future().wait();
    std::thread destroyer([&] {
        destroyerStarted = true;
        query.reset();
        destroyed = true;
    });
    destroyer.join();
    EXPECT_FALSE(destroyedWhileRunning.load());
    EXPECT_TRUE(fake.waitFor([&] { return fake.liveCount() == baseLive; }));
    // The second reply may still have run before the destructor finished, never after it.
    EXPECT_FALSE(ranAfterDestruction.load());
}

TEST_F(Requests, ReplyForAnObjectShutDownMeanwhileFiresNothing)
{
    // Requests are made in this order so that the browser's descriptor is below the query's.
    BonjourBrowser blocker; // a different class: its handler does not hold the query mutex
    auto query = std::make_unique<BonjourQuery>();
    BonjourBrowser gate;
    std::atomic<int> queryCalls{0};
    query->success.add([&](BonjourDevice const&, unsigned short, void const*) { ++queryCalls; });
    std::promise<void> gateEntered, gateRelease, blockerEntered, blockerRelease;
    auto gateReleased = gateRelease.get_future().share();
    auto blockerReleased = blockerRelease.get_future().share();
    blocker.found.add([&](BonjourDevice const&) {
        blockerEntered.set_value();
        blockerReleased.wait();
    });
    gate.found.add([&](BonjourDevice const&) {
        gateEntered.set_value();
        gateReleased.wait();
    });
    ASSERT_TRUE(blocker.browse("_blocker._tcp"));
    ASSERT_TRUE(query->query(device("S")));
    ASSERT_TRUE(gate.browse("_gate._tcp"));
    uint64_t blockerSerial = 0, querySerial = 0, gateSerial = 0;
    for (const auto& r : fake.requests()) {
        if (r.regtype == "_blocker._tcp")
            blockerSerial = r.serial;
        if (r.kind == Kind::QueryRecord)
            querySerial = r.serial;
        if (r.regtype == "_gate._tcp")
            gateSerial = r.serial;
    }

    // Hold the notifier inside the gate's reply, then make the blocker and the query ready together.
    fake.browseReply(gateSerial, kDNSServiceFlagsAdd, 1, 0, "G", "_gate._tcp.", "local.");
    gateEntered.get_future().wait();
    fake.queryReply(querySerial, kDNSServiceFlagsAdd, 0, 16, {0});
    fake.browseReply(blockerSerial, kDNSServiceFlagsAdd, 1, 0, "B", "_blocker._tcp.", "local.");
    gateRelease.set_value();

    // The notifier now runs the blocker's reply with the query's in its ready list.
    blockerEntered.get_future().wait();
    query.reset();
    blockerRelease.set_value();
    ASSERT_TRUE(fake.waitFor([&] { return fake.liveCount() == baseLive + 2; }));
    EXPECT_EQ(queryCalls.load(), 0);
}

TEST_F(Requests, DeregisterLeavesAnotherSlotsEntryAlone)
{
    auto& notifier = detail::bonjourGlobals().s_bonjourSocketNotifier;
    EXPECT_FALSE(notifier.registerDNSService(SharedDNSServiceRef()));
    EXPECT_FALSE(notifier.deregisterDNSService(SharedDNSServiceRef()));

    SharedDNSServiceRef first = MakeSharedDNSServiceRefStorage();
    ASSERT_EQ(VynDNSSD().browse(first.get(), 0, 0, "_slot._tcp", nullptr,
                                [](DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType, const char*,
                                   const char*, const char*, void*) {},
                                nullptr),
              0);
    // A second slot for the same handle (and so the same descriptor); it does not own the handle.
    SharedDNSServiceRef second(new DNSServiceRef(*first), [](DNSServiceRef* cell) { delete cell; });
    const size_t before = notifier.registeredCount();
    EXPECT_TRUE(notifier.registerDNSService(first));
    EXPECT_TRUE(notifier.registerDNSService(second)); // replaces the entry
    EXPECT_EQ(notifier.registeredCount(), before + 1);
    EXPECT_FALSE(notifier.deregisterDNSService(first));
    EXPECT_EQ(notifier.registeredCount(), before + 1);
    EXPECT_TRUE(notifier.deregisterDNSService(second));
    EXPECT_EQ(notifier.registeredCount(), before);
}

TEST_F(Requests, DescriptorsAbove1024AreServed)
{
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 1200)
        GTEST_SKIP() << "descriptor limit " << lim.rlim_max << " is too low";
    const rlimit saved = lim;
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(lim.rlim_max, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    std::vector<int> filler;
    for (int fd = dup(0); fd >= 0 && fd < 1100; fd = dup(0))
        filler.push_back(fd);
    {
        BonjourBrowser browser;
        std::promise<void> seen;
        browser.found.add([&](BonjourDevice const&) { seen.set_value(); });
        ASSERT_TRUE(browser.browse("_high._tcp"));
        const auto req = last(Kind::Browse);
        fake.browseReply(req.serial, kDNSServiceFlagsAdd, 1, 0, "H", "_high._tcp.", "local.");
        EXPECT_EQ(seen.get_future().wait_for(3s), std::future_status::ready);
    }
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(AsyncTask, RunsInOrderAndDropsWorkAfterStop)
{
    std::vector<int> order;
    std::promise<void> done;
    {
        BonjourAsyncTask tasks;
        for (int i = 0; i < 5; ++i)
            tasks.post([&order, i] { order.push_back(i); });
        // A task may post more.
        tasks.post([&] { tasks.post([&] { done.set_value(); }); });
        ASSERT_EQ(done.get_future().wait_for(3s), std::future_status::ready);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    BonjourAsyncTask tasks;
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<int> ran{0};
    tasks.post([&] {
        entered.set_value();
        released.wait();
    });
    entered.get_future().wait();
    auto token = std::make_shared<int>(0);
    tasks.post([&ran, token] { ++ran; }); // pending at stop
    std::thread stopper([&] { tasks.stop(); });
    // Once a posted task is dropped at once, the runner has stopped; only then let the worker go on.
    auto probe = std::make_shared<int>(0);
    for (;;) {
        const long before = probe.use_count();
        tasks.post([&ran, probe] { ++ran; });
        if (probe.use_count() == before)
            break;
    }
    release.set_value();
    stopper.join();
    tasks.post([&ran, token] { ++ran; }); // after stop: destroyed unrun
    EXPECT_EQ(token.use_count(), 2);     // the pending one is still held by the stopped runner
    EXPECT_EQ(ran.load(), 0);
}
