#include "AudioAnswers.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field of a change message: its bit, where the change carries it, where the state
// message keeps it, and its width.
struct Field {
    uint8_t bit;
    uint8_t from;
    uint8_t to;
    uint8_t width;
};

const Field kMixer[] = {{1, 9, 8, 1}};
const Field kMasterOut[] = {{1, 10, 8, 2}, {2, 12, 10, 2}, {4, 14, 12, 1}};
const Field kMonitor[] = {{1, 9, 8, 1},    {2, 10, 10, 2},  {4, 12, 12, 1}, {8, 13, 13, 1},
                          {16, 14, 14, 2}, {32, 16, 16, 1}, {64, 18, 18, 2}};
const Field kHeadphone[] = {{1, 10, 8, 2}, {2, 12, 10, 2}, {4, 14, 12, 2}, {8, 16, 14, 2}};
const Field kInput[] = {{1, 12, 16, 1}, {2, 14, 18, 2}, {4, 16, 20, 2}, {8, 18, 23, 1}};
const Field kTalkback[] = {{1, 10, 9, 1}, {2, 11, 10, 1}};
const Field kTalkbackInput[] = {{1, 12, 14, 1}};
const Field kMixMinus[] = {{1, 10, 9, 1}};

template <size_t N> void Apply(Bytes& state, const Bytes& change, const Field (&fields)[N])
{
    const uint8_t mask = Get8(change, 8);
    for (const Field& f : fields)
        if ((mask & f.bit) && size_t(f.from + f.width) <= change.size() &&
            size_t(f.to + f.width) <= state.size())
            for (uint8_t i = 0; i < f.width; ++i)
                state[f.to + i] = change[f.from + i];
}

} // namespace

struct SimAudioAnswers::State {
    std::mutex mu; // the levels below
    std::condition_variable cv;
    bool stop = false;
    bool levelsOn = false;
    uint64_t levelsSent = 0;
    std::vector<uint16_t> inputOrder;
    std::thread ticker;
};

namespace {

// A probe naming a state message by its code and key fields.
Bytes Probe(const char (&code)[5], int at8 = -1, int u16At8 = -1, int u16At10 = -1)
{
    Bytes a = MakeAtom(code, 12);
    if (at8 >= 0)
        ByteWriter(a).u8(8, uint8_t(at8));
    if (u16At8 >= 0)
        ByteWriter(a).u16(8, uint16_t(u16At8));
    if (u16At10 >= 0)
        ByteWriter(a).u16(10, uint16_t(u16At10));
    return a;
}

} // namespace

SimAudioAnswers::SimAudioAnswers(SimSwitcher& s, const Topology& t, AudioAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>())
{
    State& st = *mState;
    (void)t; // the mixer's messages are the switcher's state object (SimState.h)
    for (const Bytes& a : s.switcherState().Dump())
        if (AtomCode(a) == FourCC("AMIP"))
            st.inputOrder.push_back(Get16(a, 8));
    std::weak_ptr<State> weak = mState;
    SimState* store = &s.switcherState();
    // Applies a change to the state message it addresses and sends that message back.
    auto answer = [store](auto probe, auto fields) {
        return [store, probe, fields](SimSwitcher& sw, const RecordedAtom& a) {
            Bytes reply;
            {
                std::lock_guard<std::mutex> l(store->mutex());
                Bytes* state = store->Find(probe(a.bytes));
                if (!state)
                    return;
                Apply(*state, a.bytes, *fields);
                reply = *state;
            }
            sw.SendAtom(reply);
        };
    };
    s.SetHandler(FourCC("CAMP"), answer([](const Bytes&) { return Probe("AMPP"); }, &kMixer));
    s.SetHandler(FourCC("CAMM"), answer([](const Bytes&) { return Probe("AMMO"); }, &kMasterOut));
    s.SetHandler(FourCC("CAMm"), answer([](const Bytes&) { return Probe("AMmO"); }, &kMonitor));
    s.SetHandler(FourCC("CAMH"), answer([](const Bytes&) { return Probe("AMHP"); }, &kHeadphone));
    s.SetHandler(FourCC("CAMI"),
                 answer([](const Bytes& c) { return Probe("AMIP", -1, Get16(c, 10)); }, &kInput));
    s.SetHandler(FourCC("CATM"),
                 answer([](const Bytes& c) { return Probe("ATMP", Get8(c, 9)); }, &kTalkback));
    s.SetHandler(
        FourCC("CTIP"),
        answer([](const Bytes& c) { return Probe("TMIP", Get8(c, 9), -1, Get16(c, 10)); }, &kTalkbackInput));
    s.SetHandler(FourCC("CMMP"),
                 answer([](const Bytes& c) { return Probe("MMOP", Get8(c, 9)); }, &kMixMinus));
    s.SetHandler(FourCC("RAMP"), [](SimSwitcher&, const RecordedAtom&) {});
    s.SetHandler(FourCC("SALN"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 12)
            return;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->levelsOn = Get8(a.bytes, 8) != 0;
        }
        st->cv.notify_all();
    });

    // While levels are on, one "AMLv" per tick. SALN off is handled on the simulator's thread
    // under the same mutex, so no level is sent after its handler has returned.
    const auto tick = options.levelTick;
    st.ticker = std::thread([this, weak, tick] {
        for (;;) {
            auto st = weak.lock();
            if (!st)
                return;
            std::unique_lock<std::mutex> l(st->mu);
            st->cv.wait_for(l, tick, [&] { return st->stop; });
            if (st->stop)
                return;
            if (!st->levelsOn)
                continue;
            l.unlock();
            Bytes levels = BuildLevels(0x400000);
            l.lock();
            if (!st->levelsOn || st->stop)
                continue;
            mSim.SendAtom(levels);
            ++st->levelsSent;
        }
    });
}

SimAudioAnswers::~SimAudioAnswers()
{
    for (const char* code : {"CAMP", "CAMM", "CAMm", "CAMH", "CAMI", "CATM", "CTIP", "CMMP", "RAMP", "SALN"})
        mSim.RemoveHandler(CodeFromText(code));
    {
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
    }
    mState->cv.notify_all();
    if (mState->ticker.joinable())
        mState->ticker.join();
}

Bytes SimAudioAnswers::BuildLevels(uint32_t level) const
{
    std::vector<uint16_t> ids;
    {
        std::lock_guard<std::mutex> l(mState->mu);
        ids = mState->inputOrder;
    }
    const size_t n = ids.size();
    const size_t idsEnd = 44 + 2 * n + (n % 2 ? 2 : 0);
    Bytes a = MakeAtom("AMLv", idsEnd + 16 * n);
    ByteWriter w(a);
    w.u16(8, uint16_t(n)).u16(10, uint16_t(n));
    for (int i = 0; i < 8; ++i)
        w.u32(12 + 4 * i, level);
    for (size_t i = 0; i < n; ++i) {
        w.u16(44 + 2 * i, ids[i]);
        for (int k = 0; k < 4; ++k)
            w.u32(idsEnd + 16 * i + 4 * k, level);
    }
    return a;
}

uint64_t SimAudioAnswers::levelsSent() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->levelsSent;
}

std::shared_ptr<void> MakeSimAudioAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimAudioAnswers>(s, t);
}

} // namespace sim
