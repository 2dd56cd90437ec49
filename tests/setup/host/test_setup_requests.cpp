// The setup utility's resolve and lookup requests on the fake DNS-SD service: one completion per
// request, immediate completion of a request that cannot start, and the TCP probe of a lookup.
#include "BonjourHelperRequests.h"
#include "FakeDNSSD.h"
#include "QtTestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

using Kind = FakeDNSSD::Kind;

// Qt's event queue synchronises with its own atomics, which ThreadSanitizer cannot see in an
// uninstrumented QtCore: a queued call handed from a library thread looks like a race.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\nrace:libQt5Network.so\n";
}

namespace {

struct Call {
    int error;
    std::string text;
    unsigned short port;
    bool onMainThread;
};

class SetupRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        fake.reset();
        baseLive = fake.liveCount();
    }
    void TearDown() override
    {
        runUntil([&] { return fake.liveCount() == baseLive; }, 3000);
        EXPECT_EQ(fake.liveCount(), baseLive);
        EXPECT_EQ(fake.misuseCount(), 0u);
    }

    static BonjourInfo info(const std::string& name, uint32_t ifIndex = 1)
    {
        return BonjourInfo(BonjourDevice{name, "_corvane._tcp.", "local.", ifIndex});
    }

    FakeDNSSD::RequestInfo lastRequest(Kind kind)
    {
        FakeDNSSD::RequestInfo out;
        fake.waitForRequest([&](const FakeDNSSD::RequestInfo& r) { return r.kind == kind; });
        for (const auto& r : fake.requests())
            if (r.kind == kind)
                out = r;
        return out;
    }

    BonjourHelperResolver::Callback resolveRecorder()
    {
        return [this](int error, const std::string& host, unsigned short port) {
            calls.push_back({error, host, port, QThread::currentThread() == testApp().thread()});
        };
    }
    BonjourHelperLookup::Callback lookupRecorder()
    {
        return [this](int error, const std::string& address) {
            calls.push_back({error, address, 0, QThread::currentThread() == testApp().thread()});
        };
    }

    FakeDNSSD& fake = FakeDNSSD::install();
    size_t baseLive = 0;
    std::vector<Call> calls;
};

} // namespace

TEST_F(SetupRequests, FirstResolutionCompletesTheRequestAndReleasesIt)
{
    auto request = BonjourHelperResolver::start(info("Desk", 3), resolveRecorder(), 2000);
    QWeakPointer<BonjourHelperResolver> weak = request;
    request.clear();
    const auto req = lastRequest(Kind::Resolve);
    EXPECT_EQ(req.name, "Desk");
    EXPECT_EQ(req.interfaceIndex, 3u);
    fake.resolveReply(req.serial, 0, "desk.local.", 9910);
    fake.resolveReply(req.serial, 0, "desk2.local.", 9911);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, 0);
    EXPECT_EQ(calls[0].text, "desk.local.");
    EXPECT_EQ(calls[0].port, 9910);
    EXPECT_TRUE(calls[0].onMainThread);
    // Released long before the time-out, and nothing more is reported.
    EXPECT_TRUE(runUntil([&] { return weak.isNull(); }, 1000));
    runFor(50);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SetupRequests, AnErrorCompletesTheRequestWithoutALaterTimeOut)
{
    BonjourHelperResolver::resolve(info("Desk"), resolveRecorder(), 60);
    const auto req = lastRequest(Kind::Resolve);
    fake.resolveReply(req.serial, kDNSServiceErr_NoSuchName, "ignored", 1);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_NoSuchName);
    EXPECT_EQ(calls[0].text, "");
    EXPECT_EQ(calls[0].port, 0);
    runFor(150);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SetupRequests, ReportsAfterCompletionAreIgnored)
{
    // The returned pointer keeps the completed object, so the late report reaches it.
    auto request = BonjourHelperResolver::start(info("Desk"), resolveRecorder(), 30);
    const auto req = lastRequest(Kind::Resolve);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
    ASSERT_TRUE(fake.resolveReply(req.serial, 0, "desk.local.", 1));
    ASSERT_TRUE(fake.waitFor([&] { return fake.deliveredCount() >= 1; }));
    runFor(30);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SetupRequests, ReportForAnotherServiceDoesNotComplete)
{
    auto request = BonjourHelperResolver::start(info("Desk"), resolveRecorder(), 60);
    for (const BonjourDevice& other : {BonjourDevice{"Desk2", "_corvane._tcp.", "local.", 1},
                                       BonjourDevice{"Desk", "_other._tcp.", "local.", 1},
                                       BonjourDevice{"Desk", "_corvane._tcp.", "elsewhere.", 1},
                                       BonjourDevice{"Desk", "_corvane._tcp.", "local.", 2}}) {
        QMetaObject::invokeMethod(request.data(), "onResolved", Qt::DirectConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperResolver>, request), Q_ARG(BonjourDevice, other),
                                  Q_ARG(std::string, std::string("x.local.")), Q_ARG(uint16_t, uint16_t(1)));
        QMetaObject::invokeMethod(request.data(), "onError", Qt::DirectConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperResolver>, request), Q_ARG(BonjourDevice, other),
                                  Q_ARG(DNSServiceErrorType, kDNSServiceErr_NoSuchName));
    }
    EXPECT_TRUE(calls.empty());
    request.clear();
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
}

TEST_F(SetupRequests, RequestThatCannotStartCompletesBeforeTheStartReturns)
{
    fake.setStartError(Kind::Resolve, kDNSServiceErr_Unknown);
    fake.setStartError(Kind::QueryRecord, kDNSServiceErr_Unknown);
    BonjourHelperResolver::resolve(info("Desk"), resolveRecorder(), 20);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
    EXPECT_EQ(calls[0].text, "");
    BonjourHelperLookup::lookup("desk.local.", lookupRecorder(), 0, 20);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].error, kDNSServiceErr_Timeout);
    EXPECT_TRUE(calls[0].onMainThread && calls[1].onMainThread);

    // An empty callback is never called, whether the start fails or not.
    BonjourHelperResolver::resolve(info("Desk"), nullptr, 20);
    fake.reset();
    BonjourHelperLookup::lookup("desk.local.", nullptr, 0, 20);
    runFor(60);
    EXPECT_EQ(calls.size(), 2u);

    for (const char* name : {"BonjourInfo", "BonjourDevice", "std::string", "DNSServiceErrorType", "uint16_t",
                             "QSharedPointer<BonjourHelperResolver>", "QSharedPointer<BonjourHelperLookup>"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
}

TEST_F(SetupRequests, LookupWithoutPortCompletesWithTheFirstAddressOrTheTimeOut)
{
    BonjourHelperLookup::lookup("desk.local.", lookupRecorder(), 0, 2000);
    const auto req = lastRequest(Kind::QueryRecord);
    EXPECT_EQ(req.fullName, "desk.local.");
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {10, 0, 0, 1});
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {10, 0, 0, 2});
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, 0);
    EXPECT_EQ(calls[0].text, "10.0.0.1");
    EXPECT_TRUE(calls[0].onMainThread);
    runFor(50);
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    BonjourHelperLookup::lookup("nobody.local.", lookupRecorder(), 0, 40);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
    EXPECT_EQ(calls[0].text, "");
    runFor(80);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SetupRequests, LookupWithPortCompletesOnlyWhenTheProbeConnects)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    fake.setHostAddresses("desk.local.", {{{127, 0, 0, 1}}});
    BonjourHelperLookup::lookup("desk.local.", lookupRecorder(), server.serverPort(), 2000);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, 0);
    EXPECT_EQ(calls[0].text, "127.0.0.1");
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_TRUE(runUntil([&] { return server.hasPendingConnections(); }, 1000));
}

TEST_F(SetupRequests, LookupWhoseProbeIsRefusedTimesOut)
{
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = gone.serverPort();
    }
    fake.setHostAddresses("desk.local.", {{{127, 0, 0, 1}}});
    BonjourHelperLookup::lookup("desk.local.", lookupRecorder(), closedPort, 60);
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
    EXPECT_EQ(calls[0].text, "");
    runFor(100);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SetupRequests, CancelledRequestsNeverCallBack)
{
    auto resolver = BonjourHelperResolver::start(info("Desk"), resolveRecorder(), 30);
    fake.setHostAddresses("desk.local.", {{{10, 0, 0, 1}}});
    auto lookup = BonjourHelperLookup::start("desk.local.", lookupRecorder(), 0, 30);
    resolver->cancel();
    lookup->cancel();
    QWeakPointer<BonjourHelperResolver> weakResolver = resolver;
    QWeakPointer<BonjourHelperLookup> weakLookup = lookup;
    resolver.clear();
    lookup.clear();
    EXPECT_TRUE(runUntil([&] { return weakResolver.isNull() && weakLookup.isNull(); }));
    runFor(80);
    EXPECT_TRUE(calls.empty());
}
