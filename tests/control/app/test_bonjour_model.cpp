// The Qt bridge and the switchers-on-the-network model, on the fake DNS-SD service.
#include "BonjourHelper.h"
#include "BonjourSwitchersModel.h"
#include "FakeDNSSD.h"
#include "QtTestSupport.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

using Kind = FakeDNSSD::Kind;

// Qt's event queue synchronises with its own atomics, which ThreadSanitizer cannot see in an
// uninstrumented QtCore: a queued call handed from a library thread looks like a race.
extern "C" const char* __tsan_default_suppressions()
{
    // Each entry has the form type:pattern and silences reports whose stack touches that library.
    // ThreadSanitizer's runtime calls this hook by name; in other builds it is just an unused
    // function.
    return "race:libQt5Core.so\n";
}

namespace {

// One entry per callback, in the order the callbacks came in. The lookup callback carries no port,
// so its entries hold 0 there.
struct Call {
    int error;
    std::string text;
    unsigned short port;
    bool onMainThread;
};

// Cases start a request through the helpers, answer it through the fake by its serial number, and
// then read what the callbacks stored in calls. Since the fake is shared between cases, each case
// starts with a reset and ends by waiting for its own requests to finish.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        fake.reset();
        // Taken after the reset and before the case starts anything, so TearDown waits for the
        // case's own requests and not for whatever was already live.
        baseLive = fake.liveCount();
    }
    void TearDown() override
    {
        // The case's requests end (their last replies delivered) before the next case resets the
        // fake's counters: a reply delivered after the reset would be counted as the next case's.
        EXPECT_TRUE(runUntil([&] { return fake.liveCount() == baseLive; }, 30000))
            << fake.liveCount() - baseLive << " requests of the case still live";
        // Checked after the wait, so that misuse which happens while the last requests are being
        // released is counted too.
        EXPECT_EQ(fake.misuseCount(), 0u);
    }

    // The interface index defaults to 1. Name, type, domain and interface together identify a
    // service; the case on foreign reports varies them one at a time.
    static BonjourInfo info(const std::string& name, uint32_t ifIndex = 1)
    {
        BonjourDevice d{name, "_corvane._tcp.", "local.", ifIndex};
        return BonjourInfo(d);
    }

    // Waits until a request of this kind has reached the fake, then returns the newest one. Any
    // earlier request of the kind satisfies the wait, so the cases here call it while they have
    // started just one.
    FakeDNSSD::RequestInfo lastRequest(Kind kind)
    {
        FakeDNSSD::RequestInfo out;
        fake.waitForRequest([&](const FakeDNSSD::RequestInfo& r) { return r.kind == kind; });
        // No break here: each match overwrites the one before, so the last one started wins.
        // Without a match the caller gets a default RequestInfo.
        for (const auto& r : fake.requests())
            if (r.kind == kind)
                out = r;
        return out;
    }

    FakeDNSSD& fake = FakeDNSSD::install();
    size_t baseLive = 0;
    // Has no lock. The recorders append on the thread that runs the callback, which the cases
    // expect to be the main one.
    std::vector<Call> calls;

    // The callback captures this fixture, so no request may call back after the fixture is gone;
    // the wait in TearDown covers that. The thread is compared inside the callback, because that
    // is the one place where the delivering thread can be seen.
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
};

} // namespace

TEST_F(Bridge, EmptyCallbackOrRefusedStartCreatesNothing)
{
    // Passing nullptr gives an empty callback. The call is refused before anything reaches the
    // service, as the empty request list below shows.
    EXPECT_FALSE(BonjourHelperResolver::resolve(info("A"), nullptr));
    EXPECT_FALSE(BonjourHelperLookup::lookup("a.local.", nullptr));
    EXPECT_EQ(fake.requests(false).size(), 0u);

    // Now the callback is valid but the service itself refuses to start the request. The caller
    // learns this from the return value alone.
    fake.setStartError(Kind::Resolve, kDNSServiceErr_Unknown);
    fake.setStartError(Kind::QueryRecord, kDNSServiceErr_Unknown);
    EXPECT_FALSE(BonjourHelperResolver::resolve(info("A"), resolveRecorder(), 20));
    EXPECT_FALSE(BonjourHelperLookup::lookup("a.local.", lookupRecorder(), 20));
    // Three times the 20 ms time-out, so a refused request that still had a timer running would
    // show up as a recorded call.
    runFor(60);
    EXPECT_TRUE(calls.empty());

    // Every type name of the posted calls resolves.
    for (const char* name : {"BonjourInfo", "BonjourDevice", "std::string", "DNSServiceErrorType", "uint16_t",
                             "QSharedPointer<BonjourHelperResolver>", "QSharedPointer<BonjourHelperLookup>"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
}

TEST_F(Bridge, ResolutionIsReportedOnTheCallingThreadAndTheRequestEndsAtTheTimeOut)
{
    auto request = BonjourHelperResolver::start(info("Desk", 3), resolveRecorder(), 80);
    ASSERT_TRUE(request);
    // Watches the request without owning it. Once the strong pointer is cleared, the request has
    // to keep itself alive until its time-out, or the replies below would reach nobody.
    QWeakPointer<BonjourHelperResolver> weak = request;
    request.clear();
    const auto req = lastRequest(Kind::Resolve);
    EXPECT_EQ(req.name, "Desk");
    EXPECT_EQ(req.interfaceIndex, 3u);
    fake.resolveReply(req.serial, 0, "desk.local.", 9910);
    fake.resolveReply(req.serial, 0, "desk2.local.", 9911); // the request stays open
    // Both replies have to be delivered within the request's 80 ms.
    ASSERT_TRUE(runUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0].error, 0);
    EXPECT_EQ(calls[0].text, "desk.local.");
    EXPECT_EQ(calls[0].port, 9910);
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(calls[1].text, "desk2.local.");

    // Released after the time-out, without a further call.
    EXPECT_TRUE(runUntil([&] { return weak.isNull(); }));
    // A resolution has been reported, so the time-out ends the request silently. After an error
    // alone it does report, as the next case shows.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Bridge, ErrorThenSilenceGivesTheErrorAndThenTheTimeOutCode)
{
    ASSERT_TRUE(BonjourHelperResolver::resolve(info("Desk"), resolveRecorder(), 60));
    const auto req = lastRequest(Kind::Resolve);
    // The host and port sent with the error must not reach the callback, which gets an empty text
    // and port 0 instead.
    fake.resolveReply(req.serial, kDNSServiceErr_NoSuchName, "ignored", 1);
    // An error does not count as a resolution, so the request stays open and its 60 ms time-out
    // adds a second call.
    ASSERT_TRUE(runUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_NoSuchName);
    EXPECT_EQ(calls[0].text, "");
    EXPECT_EQ(calls[0].port, 0);
    EXPECT_EQ(calls[1].error, kDNSServiceErr_Timeout);
    EXPECT_EQ(calls[1].text, "");
    EXPECT_TRUE(calls[0].onMainThread && calls[1].onMainThread);
}

TEST_F(Bridge, ReportForAnotherServiceIsIgnored)
{
    auto request = BonjourHelperResolver::start(info("Desk"), resolveRecorder(), 60);
    ASSERT_TRUE(request);
    // Each of these differs from the requested service in exactly one field: name, type, domain,
    // then interface.
    for (const BonjourDevice& other : {BonjourDevice{"Desk2", "_corvane._tcp.", "local.", 1},
                                       BonjourDevice{"Desk", "_other._tcp.", "local.", 1},
                                       BonjourDevice{"Desk", "_corvane._tcp.", "elsewhere.", 1},
                                       BonjourDevice{"Desk", "_corvane._tcp.", "local.", 2}}) {
        // The slot is private to the request's own machinery, so it is called by name. The direct
        // connection runs it before invokeMethod returns, which lets calls be checked right after
        // the loop without running events. Q_ARG matches on the spelled type names, so these must
        // agree with the slot's signature.
        QMetaObject::invokeMethod(request.data(), "onResolved", Qt::DirectConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperResolver>, request), Q_ARG(BonjourDevice, other),
                                  Q_ARG(std::string, std::string("x.local.")), Q_ARG(uint16_t, uint16_t(1)));
    }
    EXPECT_TRUE(calls.empty());
    request.clear();
    // Had one of the four reports been taken as a resolution, the time-out would have stayed
    // silent and this wait would fail.
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout); // nothing counted as resolved
}

TEST_F(Bridge, LookupReportsEachAddressOrTheTimeOut)
{
    ASSERT_TRUE(BonjourHelperLookup::lookup("desk.local.", lookupRecorder(), 80));
    const auto req = lastRequest(Kind::QueryRecord);
    EXPECT_EQ(req.fullName, "desk.local.");
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {10, 0, 0, 1});
    fake.queryReply(req.serial, kDNSServiceFlagsAdd, 0, 1, {10, 0, 0, 2});
    ASSERT_TRUE(runUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0].text, "10.0.0.1");
    EXPECT_EQ(calls[1].text, "10.0.0.2");
    EXPECT_TRUE(calls[1].onMainThread);
    // Runs past the 80 ms time-out. With two addresses already reported, no time-out call may
    // follow.
    runFor(150);
    EXPECT_EQ(calls.size(), 2u);

    // Emptied so that the second lookup counts from zero. The fake never answers this one, so its
    // single call is the time-out.
    calls.clear();
    ASSERT_TRUE(BonjourHelperLookup::lookup("nobody.local.", lookupRecorder(), 40));
    ASSERT_TRUE(runUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].error, kDNSServiceErr_Timeout);
    EXPECT_EQ(calls[0].text, "");
}

TEST_F(Bridge, CancelledRequestNeverCallsBackAndReleasesItsRequest)
{
    auto request = BonjourHelperResolver::start(info("Desk"), resolveRecorder(), 40);
    ASSERT_TRUE(request);
    const auto req = lastRequest(Kind::Resolve);
    // Sent before the cancel, so a report may already be on its way to this thread. Cancelling has
    // to stop that one as well as the later time-out.
    fake.resolveReply(req.serial, 0, "desk.local.", 1);
    request->cancel();
    QWeakPointer<BonjourHelperResolver> weak = request;
    request.clear();
    EXPECT_TRUE(runUntil([&] { return weak.isNull(); }));
    // Twice the 40 ms time-out, so a timer that survived the cancel would be noticed.
    runFor(80);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Bridge, HelperReemitsDiscoveryAsQtSignals)
{
    BonjourHelper helper;
    // A receiver on this thread: the signals come from library threads and are queued.
    QObject receiver;
    // Filled without a lock, which works because the lambdas run on the receiver's thread.
    // Connected without a receiver object, they would run on the emitting thread.
    std::vector<BonjourInfo> arrived, removed, updated;
    QObject::connect(&helper, &BonjourHelper::deviceArrived, &receiver,
                     [&](const BonjourInfo& i) { arrived.push_back(i); });
    QObject::connect(&helper, &BonjourHelper::deviceRemoved, &receiver,
                     [&](const BonjourInfo& i) { removed.push_back(i); });
    QObject::connect(&helper, &BonjourHelper::deviceUpdated, &receiver,
                     [&](const BonjourInfo& i) { updated.push_back(i); });
    FakeDNSSD::Service s;
    s.name = "Desk";
    s.type = "_corvane._tcp.";
    s.txt = {"class=IxorSwitcher"};
    fake.publish(s);
    helper.start("_corvane._tcp", 10);
    // A second start while discovery is running has no effect: the browse count at the end of the
    // case is still 1.
    helper.start("_other._tcp", 10);
    ASSERT_TRUE(runUntil([&] { return arrived.size() == 1; }));
    EXPECT_EQ(arrived[0].textValue("class"), "IxorSwitcher");
    // The service is found again by name, type and interface. Each change is awaited before the
    // next is made, so the update and the removal are seen as separate signals.
    fake.setTxt("Desk", "_corvane._tcp.", 1, {"class=Other"});
    ASSERT_TRUE(runUntil([&] { return updated.size() == 1; }));
    EXPECT_EQ(updated[0].textValue("class"), "Other");
    fake.withdraw("Desk", "_corvane._tcp.", 1);
    ASSERT_TRUE(runUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0].name, "Desk");
    EXPECT_EQ(fake.startedCount(Kind::Browse), 1u);
}

// --- the model ---------------------------------------------------------------------------------

namespace {

// Adds short timings and a way to publish switchers to the bridge fixture. The check that all
// requests end and none is misused applies to these cases too.
class Model : public Bridge {
protected:
    void SetUp() override
    {
        Bridge::SetUp();
        // A poll every 20 ms makes the short waits below span several polls. One resolve and one
        // lookup that both time out take 150 + 100 = 250 ms, so waits meant to outlast a pass must
        // be longer than that.
        timings.pollIntervalMs = 20;
        timings.resolveTimeoutMs = 150;
        timings.lookupTimeoutMs = 100;
    }

    // An empty id or class leaves the pair out of the TXT record altogether; it does not publish
    // an empty value. With answersTxt false the service is announced but its TXT query gets no
    // answer.
    void announce(const std::string& name, const std::string& type, const std::string& uniqueId,
                  const std::string& cls = "IxorSwitcher", uint32_t ifIndex = 1, const std::string& host = "",
                  bool answersTxt = true)
    {
        FakeDNSSD::Service s;
        s.name = name;
        s.type = type;
        s.interfaceIndex = ifIndex;
        if (!uniqueId.empty())
            s.txt.push_back("unique id=" + uniqueId);
        if (!cls.empty())
            s.txt.push_back("class=" + cls);
        s.host = host;
        s.port = 9910;
        s.answersTxt = answersTxt;
        fake.publish(s);
    }

    BonjourSwitchersModelTimings timings;
};

using Args = QList<QVariant>;

// Turns each recorded signal into one string with its arguments joined by a bar: id "u1" and name
// "Desk" become "u1|Desk", and an empty id gives "|Desk".
QStringList strings(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& call : spy) {
        QStringList parts;
        for (const auto& v : call)
            parts << v.toString();
        out << parts.join("|");
    }
    return out;
}

// Signals for different services may come in any order, so lists of them are sorted before they
// are compared.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const std::string kCorvane = "_corvane._tcp.";
const std::string kControl = "_switcher_ctrl._udp.";

} // namespace

// On the first type the class must match exactly, including case, so "ixorswitcher" is rejected.
// The other type needs no class at all.
TEST_F(Model, ClassFilterAppliesToTheCorvaneTypeOnly)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    QSignalSpy removed(&model, &BonjourSwitchersModel::deviceRemoved);
    announce("Good", kCorvane, "u1");
    announce("Case", kCorvane, "u2", "ixorswitcher");
    announce("NoClass", kCorvane, "u3", "");
    announce("Panel", kCorvane, "u4", "IxorPanel");
    announce("Plain", kControl, "u5", "");
    model.startDiscovery();
    ASSERT_TRUE(runUntil([&] { return arrived.count() == 2; }));
    // About four more polls, which gives a wrongly accepted service time to appear.
    runFor(80);
    EXPECT_EQ(sorted(strings(arrived)), (QStringList{"u1|Good", "u5|Plain"}));
    // The rejected services go first and the accepted one last. A single removal signal then shows
    // that services which were filtered out are not reported when they leave either.
    for (const char* name : {"Case", "NoClass", "Panel"})
        fake.withdraw(name, kCorvane, 1);
    fake.withdraw("Good", kCorvane, 1);
    ASSERT_TRUE(runUntil([&] { return removed.count() == 1; }));
    runFor(50);
    EXPECT_EQ(strings(removed), QStringList{"u1|Good"});
}

TEST_F(Model, OneSwitcherPerUniqueIdAndNameAcrossTypesAndInterfaces)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    QSignalSpy removed(&model, &BonjourSwitchersModel::deviceRemoved);
    announce("Desk", kCorvane, "u1");
    announce("Desk", kControl, "u1");
    announce("Desk", kControl, "u1", "", 2);
    announce("Desk B", kControl, "u1"); // same id, other name: another switcher in the list
    model.startDiscovery();
    // Duplicates give no arrival signal to wait for, so the fake's own delivery count is used to
    // tell that they too have been handed over.
    ASSERT_TRUE(runUntil([&] { return fake.deliveredCount() >= 8; }));
    runFor(80);
    EXPECT_EQ(sorted(strings(arrived)), (QStringList{"u1|Desk", "u1|Desk B"}));
    EXPECT_EQ(arrived.count(), 2);

    // Two of the three announcements of "Desk" go. The one on interface 2 still stands, so the
    // switcher must stay in the list until that goes as well.
    fake.withdraw("Desk", kCorvane, 1);
    fake.withdraw("Desk", kControl, 1);
    runFor(80);
    EXPECT_EQ(removed.count(), 0);
    fake.withdraw("Desk", kControl, 2);
    ASSERT_TRUE(runUntil([&] { return removed.count() == 1; }));
    EXPECT_EQ(strings(removed), QStringList{"u1|Desk"});
}

TEST_F(Model, PassResolvesEveryAnnouncementAndReportsEachAddressOnce)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    QSignalSpy resolved(&model, &BonjourSwitchersModel::ipAddressResolved);
    QSignalSpy errors(&model, &BonjourSwitchersModel::ipAddressResolveError);
    fake.setHostAddresses("desk.local.", {{{192, 0, 2, 5}}});
    // Shares one address with "Desk". The two hosts give three answers for id u1 but just two
    // distinct addresses, hence two signals per pass.
    fake.setHostAddresses("deskb.local.", {{{192, 0, 2, 5}}, {{192, 0, 2, 6}}});
    announce("Desk", kCorvane, "u1", "IxorSwitcher", 1, "desk.local.");
    announce("Desk B", kControl, "u1", "", 1, "deskb.local.");
    announce("Other", kControl, "u2", "", 1, "other.local.");
    model.startDiscovery();
    ASSERT_TRUE(runUntil([&] { return arrived.count() == 3; }));

    // The pass goes by id, so it covers both "Desk" and "Desk B".
    model.resolveDeviceIpAddress("u1");
    ASSERT_TRUE(runUntil([&] { return resolved.count() == 2; }));
    runFor(300); // past every time-out of the pass
    EXPECT_EQ(sorted(strings(resolved)), (QStringList{"u1|192.0.2.5", "u1|192.0.2.6"}));
    EXPECT_EQ(resolved.count(), 2);
    EXPECT_EQ(errors.count(), 0);

    // A new pass reports the addresses again.
    model.resolveDeviceIpAddress("u1");
    // Two from the first pass and two from this one: addresses already reported are remembered per
    // pass, not for the life of the model.
    ASSERT_TRUE(runUntil([&] { return resolved.count() == 4; }));

    // Other's host has no address: the lookup times out.
    model.resolveDeviceIpAddress("u2");
    ASSERT_TRUE(runUntil([&] { return errors.count() >= 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), "u2");
}

TEST_F(Model, NothingToResolveGivesAnErrorAtOnceAndNothingBeforeStart)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy errors(&model, &BonjourSwitchersModel::ipAddressResolveError);
    QSignalSpy notAvailable(&model, &BonjourSwitchersModel::ipAddressNotAvailableForActiveDevice);
    model.resolveDeviceIpAddress("u1");
    model.setActiveDevice("u1"); // stored, but no pass before discovery starts
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(notAvailable.count(), 0);
    EXPECT_EQ(fake.startedCount(Kind::Resolve), 0u);

    model.startDiscovery();
    model.resolveDeviceIpAddress("unknown");
    // Compared without running events in between: an id with no announcement fails inside the call
    // itself.
    EXPECT_EQ(strings(errors), QStringList{"unknown"});
    // An empty id is ignored and gives no error, so the count stays at 1.
    model.resolveDeviceIpAddress("");
    EXPECT_EQ(errors.count(), 1);

    // The active device with nothing announced: error and not-available at once.
    model.setActiveDevice("u1");
    EXPECT_EQ(notAvailable.count(), 2); // the old id, then the failed pass
    EXPECT_EQ(errors.count(), 2);
    model.setActiveDevice("");
    EXPECT_EQ(notAvailable.count(), 3);
    // Going from empty to empty is no change, so nothing is signalled.
    model.setActiveDevice("");
    EXPECT_EQ(notAvailable.count(), 3);
}

TEST_F(Model, ActiveDeviceFollowsItsAnnouncements)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy active(&model, &BonjourSwitchersModel::ipAddressResolvedForActiveDevice);
    QSignalSpy notAvailable(&model, &BonjourSwitchersModel::ipAddressNotAvailableForActiveDevice);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    fake.setHostAddresses("desk.local.", {{{192, 0, 2, 5}}});
    fake.setHostAddresses("desk2.local.", {{{192, 0, 2, 9}}});
    announce("Desk", kControl, "u1", "", 1, "desk.local.");
    model.startDiscovery();
    ASSERT_TRUE(runUntil([&] { return arrived.count() == 1; }));

    // No device was active before, so the first choice gives no not-available signal, just the
    // address.
    model.setActiveDevice("u1");
    ASSERT_TRUE(runUntil([&] { return active.count() == 1; }));
    EXPECT_EQ(active.at(0).at(0).toString(), "192.0.2.5");
    EXPECT_EQ(notAvailable.count(), 0);

    // The same id again: not available, then a new pass.
    model.setActiveDevice("u1");
    // Checked before events run again, so the signal comes from within setActiveDevice and ahead
    // of the new pass's results.
    EXPECT_EQ(notAvailable.count(), 1);
    ASSERT_TRUE(runUntil([&] { return active.count() == 2; }));

    // Another announcement of it: not available, then every address once more.
    announce("Desk", kControl, "u1", "", 2, "desk2.local.");
    ASSERT_TRUE(runUntil([&] { return notAvailable.count() == 2; }));
    // The two earlier reports plus one for each of the two announcements. Those are resolved
    // independently, so the last two are sorted before the comparison.
    ASSERT_TRUE(runUntil([&] { return active.count() == 4; }));
    QStringList last{active.at(2).at(0).toString(), active.at(3).at(0).toString()};
    last.sort();
    EXPECT_EQ(last, (QStringList{"192.0.2.5", "192.0.2.9"}));

    // One of them goes: not available, and the remaining one is resolved again.
    fake.withdraw("Desk", kControl, 2);
    ASSERT_TRUE(runUntil([&] { return notAvailable.count() == 3; }));
    ASSERT_TRUE(runUntil([&] { return active.count() == 5; }));
    EXPECT_EQ(active.at(4).at(0).toString(), "192.0.2.5");

    // The last goes: not available and no new pass.
    const size_t resolves = fake.startedCount(Kind::Resolve);
    fake.withdraw("Desk", kControl, 1);
    ASSERT_TRUE(runUntil([&] { return notAvailable.count() == 4; }));
    runFor(50);
    EXPECT_EQ(fake.startedCount(Kind::Resolve), resolves);
}

TEST_F(Model, UnresolvableSwitcherReportsErrorsForTheActiveDevice)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy errors(&model, &BonjourSwitchersModel::ipAddressResolveError);
    QSignalSpy notAvailable(&model, &BonjourSwitchersModel::ipAddressNotAvailableForActiveDevice);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    FakeDNSSD::Service s;
    s.name = "Mute";
    s.type = kControl;
    s.txt = {"unique id=u9"};
    // The switcher is listed, but its resolve request never gets a reply. The pass therefore fails
    // through the 150 ms resolve time-out, and the active device hears both the error and that no
    // address is available.
    s.answersResolve = false;
    fake.publish(s);
    model.startDiscovery();
    ASSERT_TRUE(runUntil([&] { return arrived.count() == 1; }));
    model.setActiveDevice("u9");
    ASSERT_TRUE(runUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), "u9");
    EXPECT_EQ(notAvailable.count(), 1);
}

TEST_F(Model, RemovalOfAServiceThatNeverArrived)
{
    BonjourSwitchersModel model(timings);
    QSignalSpy removed(&model, &BonjourSwitchersModel::deviceRemoved);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    announce("Silent", kControl, "u1", "", 1, "", false);
    announce("SilentC", kCorvane, "u2", "IxorSwitcher", 1, "", false);
    model.startDiscovery();
    // The TXT queries show that the model has seen both services. Withdrawn any sooner, they might
    // go unnoticed and give no removal at all.
    ASSERT_TRUE(runUntil([&] { return fake.startedCount(Kind::QueryRecord) >= 2; }));
    fake.withdraw("Silent", kControl, 1);
    fake.withdraw("SilentC", kCorvane, 1);
    ASSERT_TRUE(runUntil([&] { return removed.count() == 1; }));
    runFor(60);
    // The record never had its TXT pairs: empty id on one type, stopped by the filter on the other.
    EXPECT_EQ(strings(removed), QStringList{"|Silent"});
    EXPECT_EQ(arrived.count(), 0);
}

// Both services carry id u1, so the pass holds one request that is never answered and one that is.
// The model is destroyed while these are open.
TEST_F(Model, DestroyedWithRequestsOutstanding)
{
    for (int round = 0; round < 5; ++round) {
        fake.reset();
        {
            BonjourSwitchersModel model(timings);
            QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
            fake.setHostAddresses("desk.local.", {{{192, 0, 2, 5}}});
            FakeDNSSD::Service mute;
            mute.name = "Mute";
            mute.type = kControl;
            mute.txt = {"unique id=u1"};
            mute.answersResolve = false;
            fake.publish(mute);
            announce("Desk", kControl, "u1", "", 2, "desk.local.");
            model.startDiscovery();
            ASSERT_TRUE(runUntil([&] { return arrived.count() >= 1; }));
            model.resolveDeviceIpAddress("u1");
            // Even rounds destroy the model right after the pass starts; odd rounds allow 5 ms
            // first, so that replies can be in flight at that moment.
            if (round % 2)
                runFor(5); // some answers on their way
        }
        // Time-outs and late answers of the ended requests reach nothing.
        runFor(200);
    }
    EXPECT_TRUE(runUntil([&] { return fake.liveCount() == baseLive; }));
}
