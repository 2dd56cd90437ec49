// The unicast information query against a responder on a loopback address of its own, port 5353,
// answering with replies written by an independent DNS encoder.
#include "BonjourInfoQuery.h"
#include "DNSFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Written without the final stop. The type in the resulting record does have one.
const char* kType = "_corvane._tcp.local";

// A loopback address per test process (never 127.0.0.1), so that parallel tests do not share
// port 5353.
std::string ownLoopbackAddress()
{
    // The low 22 bits of the process id are spread over three octets. Process 70000 (0x11170) gets
    // 2 + 1 = 3, then 0x11 = 17, then 0x70 = 112: 127.3.17.112. The second octet runs from 2 to
    // 65, and ids below 2^22 never share an address.
    const unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(2 + ((pid >> 16) & 0x3F)) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
           std::to_string(pid & 0xFF);
}

// Answers each query with what `answer` returns for it (the query's id is at hand).
class Responder {
public:
    using Answer = std::function<std::vector<Bytes>(uint16_t queryId, int queryNumber)>;

    // The socket is bound before the constructor returns, so a query sent right afterwards waits
    // in the socket's buffer even if the thread has not reached its receive yet.
    explicit Responder(Answer answer)
        : m_address(ownLoopbackAddress()), m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); // a host daemon may hold *:5353
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(5353);
        inet_pton(AF_INET, m_address.c_str(), &a.sin_addr);
        // If the bind fails no thread is started and bound() stays false, which the tests turn
        // into a skip.
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (m_bound)
            m_thread = std::thread([this] { run(); });
    }
    // The order matters: shutdown ends the blocked receive, join waits until the thread is done
    // with the descriptor, and close comes last so that its number cannot be reused while the
    // thread still holds it.
    ~Responder()
    {
        ::shutdown(m_fd, SHUT_RDWR); // wakes the receive
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }

    bool bound() const { return m_bound; }
    const std::string& address() const { return m_address; }
    // Counts the datagrams long enough to be a query, answered or not.
    int queries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }

    // Works on its own copy and replaces the first two bytes, high byte first, so the message must
    // hold at least two. The fixtures carry a fixed id, while a reply is accepted when it carries
    // the query's own.
    static Bytes withId(Bytes message, uint16_t id)
    {
        message[0] = static_cast<unsigned char>(id >> 8);
        message[1] = static_cast<unsigned char>(id);
        return message;
    }

private:
    // One thread takes the queries in turn, so an answer function that blocks delays its own reply
    // and those after it.
    void run()
    {
        for (;;) {
            unsigned char buf[1500];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                return;
            // Less than a DNS header of 12 bytes is no query: it is neither counted nor answered.
            if (n < 12)
                continue;
            int number;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The number is the count before this query, so the first is 0. The lock ends with
                // this block, so queries() does not have to wait for a slow answer function.
                number = m_queries++;
            }
            const uint16_t id = static_cast<uint16_t>(buf[0] << 8 | buf[1]);
            for (const Bytes& reply : m_answer(id, number))
                ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    std::string m_address;
    Answer m_answer;
    int m_fd = -1;
    bool m_bound = false;
    std::mutex m_mutex;
    int m_queries = 0;
    std::thread m_thread;
};

// The reports of one query with their times.
struct Reports {
    // Attach this before sending, or an early report is missed.
    explicit Reports(BonjourInfoQuery& query)
    {
        query.infoReceived.add([this, &query](bool ok) {
            std::lock_guard<std::mutex> lock(mutex);
            // The record is fetched for a success alone, so later time-outs leave the last good
            // one in place.
            if (ok)
                info = query.getBonjourInfo();
            list.push_back({ok, Clock::now()});
            cond.notify_all();
        });
    }
    // `count` is the total since the beginning, not the number still to come. Waiting for size() +
    // 1 and expecting false is how the tests show that nothing more is reported.
    bool waitFor(size_t count, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, milliseconds(timeoutMs), [&] { return list.size() >= count; });
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
    // Reports keep coming from the timer thread: read them under the lock.
    bool ok(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // at() throws for an index that has not arrived yet, so wait for enough reports first.
        return list.at(i).ok;
    }
    Clock::time_point at(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.at(i).at;
    }
    BonjourInfo record()
    {
        // Returns a copy made under the lock, which the caller can go on reading while reports
        // come in.
        std::lock_guard<std::mutex> lock(mutex);
        return info;
    }
    struct Report {
        bool ok;
        Clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Report> list;
    BonjourInfo info;
};

// GTEST_SKIP returns from the function it stands in, so this must be a macro used directly in the
// test body. In a helper function it would leave the helper and let the test run on.
#define REQUIRE_RESPONDER(r)                                                                                           \
    if (!(r).bound())                                                                                                  \
    GTEST_SKIP() << "cannot bind " << (r).address() << ":5353 here"

} // namespace

TEST(BonjourInfoQueryTest, ReplyFillsTheRecord)
{
    Responder responder([](uint16_t id, int) { return std::vector<Bytes>{Responder::withId(fixtures::fullReply(), id)}; });
    REQUIRE_RESPONDER(responder);
    BonjourInfoQuery query;
    Reports reports(query);
    // The query's time-out of 8 s is shorter than the 10 s of waitFor, so a lost reply shows up as
    // a false report and not as a missing one.
    ASSERT_TRUE(query.sendInfoQuery(responder.address(), 8000, kType));
    ASSERT_TRUE(reports.waitFor(1));
    ASSERT_TRUE(reports.ok(0));
    const BonjourInfo info = reports.record();
    EXPECT_EQ(info.name, "Studio 1");
    EXPECT_EQ(info.type, "_corvane._tcp.local.");
    EXPECT_EQ(info.domain, ".");
    EXPECT_EQ(info.interfaceIndex, 0u);
    // The host is the address that was asked, not the SRV target "studio1.local." from the reply,
    // while the port does come from the SRV record.
    EXPECT_EQ(info.hostName, responder.address());
    EXPECT_EQ(info.port, 9910);
    EXPECT_EQ(info.text, (std::map<std::string, std::string>{{"class", "IxorSwitcher"}, {"unique id", "abc"}}));
    EXPECT_FALSE(info.announced);
    EXPECT_EQ(query.getBonjourInfo().port, 9910);
    EXPECT_FALSE(reports.waitFor(2, 150)); // the timer was stopped
}

TEST(BonjourInfoQueryTest, ReplyWithoutAdditionalRecordsStillAnswers)
{
    Responder responder(
        [](uint16_t id, int) { return std::vector<Bytes>{Responder::withId(fixtures::replyWithoutAdditional(), id)}; });
    REQUIRE_RESPONDER(responder);
    BonjourInfoQuery query;
    Reports reports(query);
    ASSERT_TRUE(query.sendInfoQuery(responder.address(), 8000, kType));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_TRUE(reports.ok(0));
    EXPECT_EQ(reports.record().name, "Studio 1");
    EXPECT_TRUE(reports.record().text.empty());
    // The name comes from the answer itself. Port and text come from the additional records, so
    // they keep their empty values, and the query still counts as answered.
    EXPECT_EQ(reports.record().port, 0);
}

TEST(BonjourInfoQueryTest, SilentAddressReportsFalseOncePerInterval)
{
    Responder responder([](uint16_t, int) { return std::vector<Bytes>{}; });
    REQUIRE_RESPONDER(responder);
    const int intervalMs = 60;
    // Held by pointer so that the test can destroy the query in the middle while the responder and
    // the reports live on.
    auto query = std::make_unique<BonjourInfoQuery>();
    Reports reports(*query);
    // Taken before the send, so that the first interval is not measured too short.
    const auto sent = Clock::now();
    ASSERT_TRUE(query->sendInfoQuery(responder.address(), intervalMs, kType));
    ASSERT_TRUE(reports.waitFor(3));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(reports.ok(i));
        const auto previous = i == 0 ? sent : reports.at(i - 1);
        // The first report is measured from the send and later ones from the report before. At
        // least 55 ms must pass, 5 ms being allowed for timer precision.
        EXPECT_GE(reports.at(i) - previous, milliseconds(intervalMs - 5)) << i;
    }
    // Destroying a waiting query returns promptly, and nothing is reported afterwards.
    const auto start = Clock::now();
    query.reset();
    EXPECT_LT(Clock::now() - start, milliseconds(500));
    // The count is taken after the query is gone. Two further intervals, 120 ms, must then leave
    // it unchanged.
    const size_t count = reports.size();
    EXPECT_FALSE(reports.waitFor(count + 1, 2 * intervalMs));
    // The time-outs repeat the report, not the query: the responder has seen a single datagram.
    EXPECT_EQ(responder.queries(), 1);
}

TEST(BonjourInfoQueryTest, DatagramsThatAreNotTheReplyAreDropped)
{
    // A wrong id, a truncated reply and a reply with two answers come first, then the real one.
    Responder responder([](uint16_t id, int) {
        Bytes two = Responder::withId(fixtures::fullReply(), id);
        // Byte 7 is the low half of the answer count, so the header now claims two answers where
        // one follows.
        two[7] = 2;
        Bytes cut = Responder::withId(fixtures::fullReply(), id);
        // Header and question take 12 + 25 = 37 bytes, so the cut falls three bytes into the
        // answer record.
        cut.resize(40);
        return std::vector<Bytes>{Responder::withId(fixtures::fullReply(), static_cast<uint16_t>(id + 1)), cut, two,
                                  Responder::withId(fixtures::fullReply(), id)};
    });
    REQUIRE_RESPONDER(responder);
    BonjourInfoQuery query;
    Reports reports(query);
    ASSERT_TRUE(query.sendInfoQuery(responder.address(), 8000, kType));
    ASSERT_TRUE(reports.waitFor(1));
    // The first report is already true: the three datagrams dropped before it caused no false
    // report of their own.
    EXPECT_TRUE(reports.ok(0));
    EXPECT_EQ(reports.record().port, 9910);
    EXPECT_FALSE(reports.waitFor(2, 100));
}

TEST(BonjourInfoQueryTest, WrongIdOnlyReportsFalseAtTheTimeOutNotAtOnce)
{
    Responder responder([](uint16_t id, int) {
        // Flipping the top bit always gives a different id, such as 0x9234 for 0x1234.
        return std::vector<Bytes>{Responder::withId(fixtures::fullReply(), static_cast<uint16_t>(id ^ 0x8000))};
    });
    REQUIRE_RESPONDER(responder);
    BonjourInfoQuery query;
    Reports reports(query);
    const auto sent = Clock::now();
    ASSERT_TRUE(query.sendInfoQuery(responder.address(), 120, kType));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_FALSE(reports.ok(0));
    // The lower bound of 120 - 5 ms shows that the report came from the timer and not from the
    // arrival of the wrong datagram.
    EXPECT_GE(reports.at(0) - sent, milliseconds(115));
}

TEST(BonjourInfoQueryTest, ReplyAfterATimeOutIsReportedToo)
{
    // Declared before the responder, whose thread waits on them, so they are destroyed after that
    // thread has been joined.
    std::mutex mutex;
    std::condition_variable cond;
    bool release = false;
    Responder responder([&](uint16_t id, int) {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait has a limit because the responder's destructor joins this thread. If the test
        // ends early without a release, it is held up for three seconds at most.
        cond.wait_for(lock, std::chrono::seconds(3), [&] { return release; });
        return std::vector<Bytes>{Responder::withId(fixtures::fullReply(), id)};
    });
    REQUIRE_RESPONDER(responder);
    BonjourInfoQuery query;
    Reports reports(query);
    ASSERT_TRUE(query.sendInfoQuery(responder.address(), 50, kType));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_FALSE(reports.ok(0));
    {
        // The flag is set under the mutex, so the change cannot fall between the responder's check
        // of it and its going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cond.notify_all();
    // Reports until the reply: time-outs, then true; then nothing more.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    bool gotTrue = false;
    while (!gotTrue && Clock::now() < deadline) {
        const size_t n = reports.size();
        // The result is not needed: the last report is examined either way. That lock lasts until
        // the end of the pass and is free again before size() takes the same non-recursive mutex.
        reports.waitFor(n + 1, 500);
        std::lock_guard<std::mutex> lock(reports.mutex);
        gotTrue = !reports.list.empty() && reports.list.back().ok;
    }
    ASSERT_TRUE(gotTrue);
    EXPECT_EQ(reports.record().name, "Studio 1");
    const size_t count = reports.size();
    // 150 ms is three of the query's 50 ms intervals, so a timer still running after the reply
    // would show here.
    EXPECT_FALSE(reports.waitFor(count + 1, 150));
}

TEST(BonjourInfoQueryTest, MalformedAddressIsNotSentButStillTimesOut)
{
    BonjourInfoQuery query;
    Reports reports(query);
    // 300 does not fit an octet. The false return says that nothing was sent, yet the timer has
    // been started, so a listener still gets its false report after 40 ms. No responder is needed.
    EXPECT_FALSE(query.sendInfoQuery("300.0.0.1", 40, kType));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_FALSE(reports.ok(0));
}
