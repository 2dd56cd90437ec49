// TXT record decoding and the discovery object, on the fake DNS-SD service.
#include "BonjourDiscovery.h"
#include "FakeDNSSD.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = FakeDNSSD::Kind;
using TextMap = std::map<std::string, std::string>;

namespace {

constexpr int kWhole = 1 << 30;

TextMap decode(const std::vector<uint8_t>& bytes, int length = kWhole)
{
    BonjourInfo info;
    info.text["stale"] = "x";
    info.unpackTextRecord(bytes.empty() ? nullptr : reinterpret_cast<const char*>(bytes.data()),
                          length == kWhole ? static_cast<int>(bytes.size()) : length);
    return info.text;
}

std::vector<uint8_t> strings(std::initializer_list<std::string> parts)
{
    std::vector<uint8_t> out;
    for (const auto& s : parts) {
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

} // namespace

TEST(TextRecord, Decoding)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        TextMap expected;
    };
    std::vector<uint8_t> truncated = strings({"a=1", "b=2"});
    truncated.push_back(9); // claims 9 bytes, 2 remain
    truncated.push_back('c');
    truncated.push_back('=');
    std::vector<uint8_t> stopsAtZero = strings({"a=1=2", "flag"});
    stopsAtZero.push_back(0);
    const auto tail = strings({"b=3"});
    stopsAtZero.insert(stopsAtZero.end(), tail.begin(), tail.end());
    const std::vector<Case> cases = {
        {"pairs, flags and empty parts", strings({"class=IxorSwitcher", "unique id=ab12", "flag", "flag2=", "=v"}),
         {{"class", "IxorSwitcher"}, {"unique id", "ab12"}, {"flag", ""}, {"flag2", ""}, {"", "v"}}},
        {"zero length string ends the walk", stopsAtZero, {{"a", "1=2"}, {"flag", ""}}},
        {"last string past the end is dropped", truncated, {{"a", "1"}, {"b", "2"}}},
        {"last occurrence wins", strings({"k=1", "K=2", "k=3", "k"}), {{"k", ""}, {"K", "2"}}},
        {"single zero byte", {0}, {}},
        {"first byte zero", {0, 3, 'a', '=', 'b'}, {}},
        {"one byte", {1}, {}},
        {"no data", {}, {}},
        {"length byte without data", {5, 'a'}, {}},
        {"bytes kept as they are", strings({std::string("b\0n=\xff", 5)}), {{std::string("b\0n", 3), "\xff"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.expected) << c.what;

    // The given length bounds the walk, not the buffer.
    EXPECT_EQ(decode(strings({"a=1", "b=2"}), 4), (TextMap{{"a", "1"}}));
    EXPECT_EQ(decode(strings({"a=1"}), -3), TextMap{});
}

TEST(TextRecord, MatchesComparesPairsOnly)
{
    BonjourInfo a, b;
    a.text = {{"a", "1"}, {"b", "2"}};
    b.text = {{"b", "2"}, {"a", "1"}};
    b.hostName = "other";
    EXPECT_TRUE(a.textMatches(b));
    b.text["a"] = "1 ";
    EXPECT_FALSE(a.textMatches(b));
    b.text = {{"a", "1"}};
    EXPECT_FALSE(a.textMatches(b));

    BonjourDevice d{"n", "t", "local.", 2};
    BonjourInfo fromDevice(d);
    EXPECT_TRUE(fromDevice == d);
    EXPECT_TRUE(fromDevice == a ? false : true);
    BonjourInfo other(d, "host");
    other.text = {{"x", "y"}};
    other.announced = true;
    EXPECT_TRUE(fromDevice == other);
    d.interfaceIndex = 3;
    EXPECT_FALSE(fromDevice == d);
    BonjourDevice upper{"N", "t", "local.", 2};
    EXPECT_FALSE(fromDevice == upper);
}

namespace {

struct Recorder {
    std::mutex m;
    std::vector<std::pair<std::string, BonjourInfo>> events;

    void attach(BonjourDiscovery& d)
    {
        d.arrived.add([this](BonjourInfo const& i) { push("arrived", i); });
        d.updated.add([this](BonjourInfo const& i) { push("updated", i); });
        d.removed.add([this](BonjourInfo const& i) { push("removed", i); });
        d.resolved.add([this](BonjourInfo const& i) { push("resolved", i); });
    }
    void push(const char* what, BonjourInfo const& i)
    {
        std::lock_guard<std::mutex> l(m);
        events.emplace_back(what, i);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> l(m);
        return events.size();
    }
    size_t count(const std::string& what)
    {
        std::lock_guard<std::mutex> l(m);
        size_t n = 0;
        for (const auto& e : events)
            n += e.first == what ? 1 : 0;
        return n;
    }
    std::vector<std::pair<std::string, BonjourInfo>> snapshot()
    {
        std::lock_guard<std::mutex> l(m);
        return events;
    }
};

class Discovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake is one per program: an earlier case's requests may still be ending.
        ASSERT_TRUE(fake.waitFor([&] { return fake.liveCount() == 0; })) << "requests left live by an earlier case";
        fake.reset();
        baseLive = fake.liveCount();
    }
    void TearDown() override { EXPECT_EQ(fake.misuseCount(), 0u); }

    FakeDNSSD::Service service(const std::string& name, std::vector<std::string> txt, uint32_t ifIndex = 1)
    {
        FakeDNSSD::Service s;
        s.name = name;
        s.type = "_corvane._tcp.";
        s.interfaceIndex = ifIndex;
        s.txt = std::move(txt);
        return s;
    }

    // Enough polls for a change to be read: the query count grows by `polls` per service.
    bool pollsPass(size_t polls)
    {
        const size_t start = fake.startedCount(Kind::QueryRecord);
        return fake.waitFor([&] { return fake.startedCount(Kind::QueryRecord) >= start + polls; });
    }

    FakeDNSSD& fake = FakeDNSSD::install();
    size_t baseLive = 0;
    static constexpr int kPollMs = 15;
};

} // namespace

TEST_F(Discovery, AnnouncesOnFirstTxtUpdatesOnlyOnChangeAndReportsLoss)
{
    Recorder rec;
    BonjourDiscovery discovery;
    rec.attach(discovery);
    fake.publish(service("Desk", {"class=IxorSwitcher", "unique id=1"}));
    discovery.start("_corvane._tcp", kPollMs);
    ASSERT_TRUE(fake.waitFor([&] { return rec.count() >= 1; }));
    {
        const auto ev = rec.snapshot();
        EXPECT_EQ(ev[0].first, "arrived");
        EXPECT_EQ(ev[0].second.name, "Desk");
        EXPECT_EQ(ev[0].second.text, (TextMap{{"class", "IxorSwitcher"}, {"unique id", "1"}}));
        EXPECT_FALSE(ev[0].second.announced); // the copy taken before the flag was set
        EXPECT_EQ(ev[0].second.hostName, "");
        EXPECT_EQ(ev[0].second.port, 0);
    }

    // The same pairs in another order change nothing, however often they are re-read.
    fake.setTxt("Desk", "_corvane._tcp.", 1, {"unique id=1", "class=IxorSwitcher"});
    ASSERT_TRUE(pollsPass(4));
    EXPECT_EQ(rec.count(), 1u);

    fake.setTxt("Desk", "_corvane._tcp.", 1, {"class=IxorSwitcher", "unique id=2"});
    ASSERT_TRUE(fake.waitFor([&] { return rec.count() >= 2; }));
    ASSERT_TRUE(pollsPass(3));
    {
        const auto ev = rec.snapshot();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[1].first, "updated");
        EXPECT_EQ(ev[1].second.text.at("unique id"), "2");
        EXPECT_TRUE(ev[1].second.announced);
    }

    fake.withdraw("Desk", "_corvane._tcp.", 1);
    ASSERT_TRUE(fake.waitFor([&] { return rec.count() >= 3; }));
    const auto ev = rec.snapshot();
    EXPECT_EQ(ev[2].first, "removed");
    EXPECT_EQ(ev[2].second.text.at("unique id"), "2");
    EXPECT_EQ(rec.count("resolved"), 0u);
}

TEST_F(Discovery, OneRecordPerInterfaceAndDuplicatesIgnored)
{
    Recorder rec;
    BonjourDiscovery discovery;
    rec.attach(discovery);
    fake.publish(service("Desk", {"unique id=1"}, 1));
    fake.publish(service("Desk", {"unique id=1"}, 2));
    fake.publish(service("Desk", {"unique id=1"}, 2)); // a second add of a known device
    discovery.start("_corvane._tcp", kPollMs);
    ASSERT_TRUE(fake.waitFor([&] { return rec.count("arrived") >= 2; }));
    ASSERT_TRUE(pollsPass(4));
    EXPECT_EQ(rec.count("arrived"), 2u);
    const auto ev = rec.snapshot();
    EXPECT_NE(ev[0].second.interfaceIndex, ev[1].second.interfaceIndex);
}

TEST_F(Discovery, ServiceLostBeforeItsTxtIsRemovedWithoutArriving)
{
    Recorder rec;
    BonjourDiscovery discovery;
    rec.attach(discovery);
    auto s = service("Quiet", {"unique id=1"});
    s.answersTxt = false;
    fake.publish(s);
    discovery.start("_corvane._tcp", kPollMs);
    ASSERT_TRUE(fake.waitFor([&] { return fake.startedCount(Kind::QueryRecord) >= 1; }));
    fake.withdraw("Quiet", "_corvane._tcp.", 1);
    ASSERT_TRUE(fake.waitFor([&] { return rec.count() >= 1; }));
    EXPECT_EQ(rec.snapshot()[0].first, "removed");
    EXPECT_EQ(rec.count("arrived"), 0u);
    // Its unanswered query is torn down with it.
    EXPECT_TRUE(fake.waitFor([&] { return fake.liveCount() == baseLive + 1; }));
}

TEST_F(Discovery, OnlyTheFirstStartBrowses)
{
    BonjourDiscovery discovery;
    discovery.start("_corvane._tcp", kPollMs);
    discovery.start("_switcher_ctrl._udp", kPollMs);
    const auto browses = fake.requests();
    ASSERT_EQ(fake.startedCount(Kind::Browse), 1u);
    for (const auto& r : browses) {
        if (r.kind == Kind::Browse) {
            EXPECT_EQ(r.regtype, "_corvane._tcp");
        }
    }
}

TEST_F(Discovery, QueryThatFailsToStartIsRetriedAtTheNextPoll)
{
    Recorder rec;
    BonjourDiscovery discovery;
    rec.attach(discovery);
    fake.setStartError(Kind::QueryRecord, kDNSServiceErr_Unknown);
    fake.publish(service("Desk", {"unique id=1"}));
    discovery.start("_corvane._tcp", kPollMs);
    ASSERT_TRUE(fake.waitFor([&] { return fake.deliveredCount() >= 1; })); // the browse add
    fake.setStartError(Kind::QueryRecord, 0);
    EXPECT_TRUE(fake.waitFor([&] { return rec.count("arrived") == 1; }));
}

TEST_F(Discovery, PollingKeepsAtMostOneQueryPerService)
{
    Recorder rec;
    BonjourDiscovery discovery;
    rec.attach(discovery);
    for (int i = 0; i < 5; ++i)
        fake.publish(service("S" + std::to_string(i), {"unique id=" + std::to_string(i)}));
    auto quiet = service("Quiet", {});
    quiet.answersTxt = false; // its query never ends by itself
    fake.publish(quiet);
    discovery.start("_corvane._tcp", 1);
    ASSERT_TRUE(fake.waitFor([&] { return rec.count("arrived") == 5; }));
    size_t maxLive = 0;
    const size_t start = fake.startedCount(Kind::QueryRecord);
    fake.waitFor([&] {
        maxLive = std::max(maxLive, fake.liveCount());
        return fake.startedCount(Kind::QueryRecord) >= start + 200;
    });
    EXPECT_GE(fake.startedCount(Kind::QueryRecord), start + 200);
    // The browse plus one query per service; a torn-down handle may linger while its last reply is
    // being processed. A leak would grow with the number of polls.
    EXPECT_LE(maxLive, baseLive + 13);
    EXPECT_EQ(rec.count(), 5u);
}

TEST_F(Discovery, DestroyingWhileRepliesFlowIsClean)
{
    for (int round = 0; round < 20; ++round) {
        Recorder rec;
        {
            BonjourDiscovery discovery;
            rec.attach(discovery);
            for (int i = 0; i < 4; ++i)
                fake.publish(service("R" + std::to_string(round) + "-" + std::to_string(i), {"a=" + std::to_string(i)}));
            discovery.start("_corvane._tcp", 1);
            fake.waitFor([&] { return rec.count() >= static_cast<size_t>(round % 4); });
        }
        fake.reset();
    }
    EXPECT_TRUE(fake.waitFor([&] { return fake.liveCount() == baseLive; }));
}
