// Shared checks of the audio wrapper tests: event tables, replays, meter calls on the sinks the
// library holds, method tables, and the destroy/rebind stress while library threads notify.
#pragma once

#include "FakeInterfaces.h"
#include "WrapperTable.h"

#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace audiotest {

inline QVariant id64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// "[a b]" as the recorder writes a vector of levels.
inline std::string vec(std::initializer_list<double> values)
{
    QVector<double> v(values);
    return argText(QVariant::fromValue(v));
}

// Each row on a fresh fake and wrapper (binding constructor); the notification comes from the
// test's thread, so the signals are recorded directly. Rows with calls {"none"} expect no read.
template <class W, class Fake>
void checkEvents(const std::vector<Row>& rows)
{
    ensureApplication();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fake fake;
        applyStubs(fake, row.stubs);
        W w(&fake);
        SignalRecorder rec(&w);
        fake.clearCalls();
        fake.notify(row.code);
        EXPECT_EQ(rec.entries(), row.expected);
        checkCalls(fake, row);
    }
}

// Replay of a wrapper built unbound and bound later: the expected signals, synchronously; the
// wrapper goes without leaving a subscriber or a reference behind. Unbound, flush emits nothing.
template <class W, class Fake>
void checkFlush(const std::vector<StubSpec>& stubs, const std::vector<std::string>& expected)
{
    ensureApplication();
    Fake fake;
    applyStubs(fake, stubs);
    {
        W w;
        SignalRecorder rec(&w);
        w.flush();
        EXPECT_TRUE(rec.entries().empty());
        w.setInterface(&fake);
        EXPECT_EQ(fake.subscriberCount(), 1u);
        w.flush();
        EXPECT_EQ(rec.entries(), expected); // no event loop ran
        rec.clear();
        w.setInterface(nullptr);
        w.flush();
        EXPECT_TRUE(rec.entries().empty());
        w.setInterface(&fake);
    }
    EXPECT_EQ(fake.subscriberCount(), 0u);
    EXPECT_EQ(fake.refs(), 1);
}

// Calls `op` on every sink the fake holds, as the library does for meters.
template <class Fake, class Op>
void onSinks(Fake& fake, Op op)
{
    for (auto* sink : fake.referencedSubscribers()) {
        op(sink);
        sink->Release();
    }
}

// A getter or setter: the stub, the call, its expected result, and (when given) the arguments
// that must reach the library.
template <class W>
struct Method {
    const char* name;
    const char* libraryCall;
    HRESULT result;
    QVariantList outputs;
    bool expected;
    std::function<bool(W&)> run;
    QVariantList inputs = {};
};

template <class W, class Fake>
void checkMethods(const std::vector<Method<W>>& methods)
{
    ensureApplication();
    W unbound;
    Fake fake;
    W w(&fake);
    for (const Method<W>& m : methods) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(m.run(unbound)) << "unbound";
        fake.clearCalls();
        fake.stub(m.libraryCall, m.result, m.outputs);
        EXPECT_EQ(m.run(w), m.expected);
        ASSERT_EQ(fake.calls().size(), 1u);
        EXPECT_EQ(fake.calls()[0].name, m.libraryCall);
        if (!m.inputs.isEmpty()) {
            EXPECT_EQ(fake.calls()[0].inputs, m.inputs);
        }
    }
}

// Destroyed and re-bound on the main thread while two library threads keep notifying two
// objects (`fire` sends one round of change and meter calls). Once unbound, a wrapper reads
// nothing more from the old object and emits no meter signal; queued signals still arrive.
// With `queuedReceiver`, a recorder on the main thread also takes every signal queued (the
// vector-carrying meters hand their copies over inside Qt, where the thread checker cannot
// follow, so those wrappers are checked with direct receivers only).
template <class W, class Fake>
void stressDestroyAndRebind(const char* readCall, const std::function<void(Fake&)>& fire,
                            const std::function<void(W&, std::atomic<int>&)>& countMeters, bool queuedReceiver = true)
{
    ensureApplication();
    Fake a, b;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    auto spin = [&](Fake& f) {
        while (!stop) {
            fire(f);
            ++rounds;
        }
    };
    std::thread ta(spin, std::ref(a)), tb(spin, std::ref(b));
    std::atomic<int> violations{0};
    auto waitRounds = [&](int n) {
        const int seen = rounds;
        while (rounds < seen + n)
            std::this_thread::yield();
    };
    std::atomic<int> meters{0};
    auto expectSilence = [&](Fake& old, bool metersToo) {
        const size_t reads = old.callCount(readCall);
        const int m = meters;
        waitRounds(6);
        if (old.callCount(readCall) != reads)
            ++violations;
        if (metersToo && meters != m)
            ++violations;
    };
    for (int round = 0; round < 60; ++round) {
        auto w = std::make_unique<W>();
        std::unique_ptr<SignalRecorder> rec;
        if (queuedReceiver)
            rec = std::make_unique<SignalRecorder>(w.get());
        countMeters(*w, meters);
        w->setInterface(&a);
        waitRounds(3);
        w->setInterface(&b);
        expectSilence(a, false);
        w->setInterface(nullptr);
        expectSilence(b, true);
        w->setInterface(&a);
        waitRounds(2);
        QCoreApplication::processEvents();
        w.reset();
        expectSilence(a, true);
        QCoreApplication::processEvents();
    }
    // A sink the library still holds after its wrapper went: late calls return at once.
    decltype(a.referencedSubscribers()) held;
    {
        W w(&a);
        held = a.referencedSubscribers();
    }
    stop = true;
    ta.join();
    tb.join();
    ASSERT_EQ(held.size(), 1u);
    const size_t reads = a.callCount(readCall);
    EXPECT_EQ(held[0]->Notify(VynFourCC("xxxx")), 0);
    held[0]->Release();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.callCount(readCall), reads);
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(a.subscriberCount() + b.subscriberCount(), 0u);
    EXPECT_EQ(a.refs(), 1);
    EXPECT_EQ(b.refs(), 1);
}

} // namespace audiotest
