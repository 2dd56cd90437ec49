#include "FeatureAnswers.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomBytes.h"
#include "AudioAnswers.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field: its bit, its offset in the change message and in the state message, its width.
struct Masked {
    uint16_t bit;
    uint8_t from;
    uint8_t to;
    uint8_t width;
};

const Masked kClockFields[] = {{1, 11, 9, 1},   {2, 12, 10, 2},  {4, 14, 12, 2},  {8, 16, 14, 2},
                               {16, 18, 16, 2}, {32, 20, 18, 1}, {64, 21, 19, 4}, {256, 32, 23, 1}};
const Masked kCompositorFields[] = {{1, 10, 10, 2},  {2, 12, 12, 2},  {4, 14, 14, 1}, {8, 15, 15, 1},
                                    {16, 16, 16, 2}, {32, 18, 18, 2}, {64, 20, 20, 1}};
const Masked kBorderFields[] = {{1, 11, 9, 1},    {2, 12, 10, 1},   {4, 14, 12, 2},    {8, 16, 14, 2},
                                {16, 18, 16, 1},  {32, 19, 17, 1},  {64, 20, 18, 1},   {128, 21, 19, 1},
                                {256, 22, 20, 2}, {512, 24, 22, 2}, {1024, 26, 24, 2}, {2048, 28, 26, 2},
                                {4096, 30, 28, 1}};
const Masked kBoxFields[] = {{1, 12, 10, 1},   {2, 14, 12, 2},  {4, 16, 14, 2},  {8, 18, 16, 2},
                             {16, 20, 18, 2},  {32, 22, 20, 1}, {64, 24, 22, 2}, {128, 26, 24, 2},
                             {256, 28, 26, 2}, {512, 30, 28, 2}};

template <size_t N> void Apply(Bytes& state, const Bytes& change, uint16_t mask, const Masked (&fields)[N])
{
    for (const Masked& f : fields)
        if (mask & f.bit)
            for (uint8_t i = 0; i < f.width; ++i)
                state[f.to + i] = change[f.from + i];
}

} // namespace

struct SimFeatureAnswers::State {
    explicit State(SimState& store) : store(store) {}
    SimState& store; // the switcher's messages, under store.mutex()
    std::mutex mu;   // the tally below
    std::condition_variable cv;
    bool stop = false;
    bool tallyDue = false;
    std::vector<uint16_t> classicAudioInputs; // the classic mixer's tally follows the buses too
    FeatureAnswerOptions options;
    std::vector<uint16_t> inputs;
    uint16_t program = 0, preview = 0;
    bool previewLive = false; // block 0's preview is on air too (a transition runs)
    // A display clock's run: frames counted before the last start, and since when it runs.
    struct ClockRun {
        uint32_t frames = 0;
        bool running = false;
        Clock::time_point since;
    };
    std::map<uint8_t, ClockRun> clockRuns;
    std::thread reporter;

    // Media-player playback. playMu is held from a player's change until its report is queued,
    // so that the reports go out in the order the changes were made.
    std::mutex playMu;
    std::condition_variable playCv;
    bool playStop = false;
    uint8_t players = 0;
    std::thread player;

    // With the store's lock held: the frames of the clip player `p` shows, 0 for a still, an
    // empty clip or an unknown one.
    uint16_t ClipFrames(uint8_t p)
    {
        const Bytes* source = Find("MPCE", p);
        if (!source || Get8(*source, 9) != 2)
            return 0;
        const Bytes* clip = Find("MPCS", Get8(*source, 11));
        return clip && clip->size() >= 76 && Get8(*clip, 9) ? Get16(*clip, 74) : 0;
    }
    // With the store's lock held: the players that play a clip go on by one frame; one at the last
    // frame starts again when it loops and otherwise stops there. Their reports are added to `out`.
    bool Step(std::vector<Bytes>* out)
    {
        bool playing = false;
        for (uint8_t p = 0; p < players; ++p) {
            Bytes* m = Find("RCPS", p);
            const uint16_t frames = ClipFrames(p);
            if (!m || !Get8(*m, 9) || frames == 0)
                continue;
            playing = true;
            if (!out)
                continue;
            const uint16_t frame = Get16(*m, 12);
            if (frame + 1 < frames)
                ByteWriter(*m).u16(12, uint16_t(frame + 1));
            else if (Get8(*m, 10))
                ByteWriter(*m).u16(12, 0);
            else
                ByteWriter(*m).u8(9, 0).u16(12, uint16_t(frames - 1));
            (*m)[11] = Get16(*m, 12) == 0 ? 1 : 0;
            out->push_back(*m);
        }
        return playing;
    }
    // One step per frame of the switcher's frame clock (the video mode's rate, or the tests' fast
    // tick) while a player plays a clip; a late wake-up catches up frame by frame.
    void Play(SimSwitcher* sw)
    {
        SimFrameClock& clock = sw->frameClock();
        std::unique_lock<std::mutex> l(playMu);
        bool idle = true;
        uint64_t frame = 0;
        while (!playStop) {
            bool active;
            {
                std::lock_guard<std::mutex> s(store.mutex());
                active = Step(nullptr);
                if (active && idle && clock.paced())
                    if (const Bytes* mode = store.Find(MakeAtom("VidM", 12)))
                        clock.SetVideoMode(Get8(*mode, 8));
            }
            if (!active) {
                idle = true;
                playCv.wait(l);
                continue;
            }
            if (idle) {
                frame = clock.FrameAt(Clock::now());
                idle = false;
            }
            ++frame;
            if (playCv.wait_until(l, clock.TimeOf(frame), [this] { return playStop; }))
                break;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> s(store.mutex());
                Step(&out);
            }
            if (!out.empty())
                sw->SendFrameAtoms(out, frame);
        }
    }

    // With the store's lock held: the kept message with this code and first one or two key bytes.
    Bytes* Find(const char (&code)[5], uint8_t i, int j = -1)
    {
        Bytes probe = MakeAtom(code, 12);
        ByteWriter(probe).u8(8, i);
        if (j >= 0)
            ByteWriter(probe).u8(9, uint8_t(j));
        return store.Find(probe);
    }

    // The clock's time now, at 25 frames a second: the start value counted down (to zero) or up,
    // or the time of day.
    Bytes ClockTime(uint8_t index, const Bytes& clock)
    {
        constexpr uint32_t kFps = 25;
        ClockRun& run = clockRuns[index];
        uint32_t elapsed = run.frames;
        if (run.running)
            elapsed +=
                uint32_t(std::chrono::duration_cast<Millis>(Clock::now() - run.since).count() * kFps / 1000);
        const uint32_t start = ((clock[19] * 60u + clock[20]) * 60u + clock[21]) * kFps + clock[22];
        uint32_t now;
        if (clock[23] == 2) {
            const std::time_t t = std::time(nullptr);
            std::tm local{};
            localtime_r(&t, &local);
            now = ((uint32_t(local.tm_hour) * 60u + uint32_t(local.tm_min)) * 60u + uint32_t(local.tm_sec)) *
                  kFps;
        } else if (clock[23] == 0) {
            now = elapsed >= start ? 0 : start - elapsed;
        } else {
            now = start + elapsed;
        }
        Bytes time = MakeAtom("DSTV", 16);
        ByteWriter(time)
            .u8(8, index)
            .u8(9, uint8_t(now / (3600 * kFps) % 24))
            .u8(10, uint8_t(now / (60 * kFps) % 60))
            .u8(11, uint8_t(now / kFps % 60))
            .u8(12, uint8_t(now % kFps));
        return time;
    }

    Bytes Tally()
    {
        std::vector<std::pair<uint16_t, uint8_t>> records;
        for (uint16_t id : inputs)
            records.emplace_back(
                id, uint8_t((id == program || (previewLive && id == preview) ? 1 : 0) | (id == preview ? 2 : 0)));
        if (options.strayTallyId)
            records.emplace_back(options.strayTallyId, 3);
        Bytes a = MakeAtom("TlSr", (10 + 3 * records.size() + 3) & ~size_t(3));
        ByteWriter w(a);
        w.u16(8, uint16_t(records.size()));
        for (size_t i = 0; i < records.size(); ++i)
            w.u16(10 + 3 * i, records[i].first).u8(12 + 3 * i, records[i].second);
        return a;
    }
};

SimFeatureAnswers::SimFeatureAnswers(SimSwitcher& s, const Topology& t, FeatureAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>(s.switcherState()))
{
    State& st = *mState;
    st.options = options;
    if (t.classicAudio)
        st.classicAudioInputs = SimClassicAudioInputs(s.switcherState());
    for (const SimInput& in : t.inputs)
        st.inputs.push_back(in.id);
    {
        std::lock_guard<std::mutex> l(st.store.mutex());
        if (Bytes* pgm = st.Find("PrgI", 0))
            st.program = Get16(*pgm, 10);
        if (Bytes* pvw = st.Find("PrvI", 0)) {
            st.preview = Get16(*pvw, 10);
            st.previewLive = pvw->size() >= 16 && Get8(*pvw, 12) != 0;
        }
        // Players without a clip pool keep their play status unreported.
        st.players = t.mediaPlayers;
        for (uint8_t p = 0; p < t.mediaPlayers; ++p) {
            Bytes play = MakeAtom("RCPS", 16);
            ByteWriter(play).u8(8, p).u8(11, 1);
            st.store.Ensure(play);
        }
    }

    auto state = mState;
    // Answers built under the state's lock, sent after it is released.
    auto on = [&s, state](const char(&code)[5], size_t size,
                          std::function<std::vector<Bytes>(State&, const Bytes&)> answer) {
        s.SetHandler(FourCC(code), [state, size, answer](SimSwitcher& sw, const RecordedAtom& a) {
            if (a.bytes.size() != size)
                return;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(state->store.mutex());
                out = answer(*state, a.bytes);
            }
            if (!out.empty())
                sw.SendAtoms(out);
        });
    };

    // Multiviews.
    const bool vu = t.multiviewVuMeters, safeArea = t.multiviewSafeArea;
    const bool followSwap = t.multiviewLargeWindowsFollowSwap && !t.multiviewQuadrants;
    on("CMvP", 12, [followSwap, vu, safeArea](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("MvPr", Get8(c, 9));
        if (!m)
            return {};
        if (Get8(c, 8) & 1)
            (*m)[9] = c[10];
        if (Get8(c, 8) & 2)
            (*m)[10] = c[11] ? 1 : 0;
        std::vector<Bytes> out{*m};
        if (followSwap && (Get8(c, 8) & 2)) {
            // The meter stays with programme, the marker with preview.
            const uint8_t preview = (*m)[10] ? 1 : 0;
            for (uint8_t w = 0; w < 2; ++w)
                if (Bytes* in = st.Find("MvIn", Get8(c, 9), w)) {
                    (*in)[12] = vu && w != preview;
                    (*in)[13] = safeArea && w == preview;
                    out.push_back(*in);
                }
        }
        return out;
    });
    // A routed window carries a meter and a safe-area marker as its new source can.
    // Its inputs alone, shared: the handler is copied for every command, and a copy of the whole
    // topology (its pool media too) held the switcher's thread for seconds on a restore's
    // multiview commands, long enough for the client to give the session up.
    auto inputs = std::make_shared<Topology>();
    inputs->inputs = t.inputs;
    auto carries = [inputs](uint16_t input) { return SimInputCarriesMeter(*inputs, input); };
    on("CMvI", 12, [vu, safeArea, carries](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("MvIn", Get8(c, 8), Get8(c, 9));
        if (!m)
            return {};
        (*m)[10] = c[10];
        (*m)[11] = c[11];
        const bool can = carries(Get16(c, 10));
        (*m)[12] = vu && can;
        (*m)[13] = safeArea && can;
        return {*m};
    });
    on("VuMS", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("VuMC", Get8(c, 8), Get8(c, 9));
        if (!m)
            return {};
        (*m)[10] = c[10];
        return {*m};
    });
    on("VuMo", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        if (!st.Find("MvPr", Get8(c, 8)))
            return {};
        Bytes echo = c;
        return {echo};
    });
    on("SaMw", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("SaMw", Get8(c, 8), Get8(c, 9));
        if (!m)
            return {};
        (*m)[10] = c[10];
        return {*m};
    });

    // Display clock: it runs while started; "DSTR" gives its time now.
    on("DCPC", 36, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* clock = st.Find("DCPV", Get8(c, 10));
        if (!clock)
            return {};
        const uint16_t mask = Get16(c, 8);
        Apply(*clock, c, mask, kClockFields);
        if (mask & 128) {
            // A start value given as frames, at 25 frames a second.
            const uint32_t frames = Get32(c, 28);
            ByteWriter(*clock)
                .u8(19, uint8_t(frames / 90000 % 24))
                .u8(20, uint8_t(frames / 1500 % 60))
                .u8(21, uint8_t(frames / 25 % 60))
                .u8(22, uint8_t(frames % 25));
        }
        return {*clock};
    });
    on("DCSC", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t index = Get8(c, 8), action = Get8(c, 9);
        Bytes* clock = st.Find("DCPV", index);
        if (!clock || action > 2)
            return {};
        State::ClockRun& run = st.clockRuns[index];
        const Clock::time_point now = Clock::now();
        if (action == 1 && !run.running) {
            run.running = true;
            run.since = now;
        } else if (action == 0 && run.running) {
            run.frames += uint32_t(std::chrono::duration_cast<Millis>(now - run.since).count() * 25 / 1000);
            run.running = false;
        } else if (action == 2) {
            run.frames = 0;
            run.since = now;
        }
        // Reset keeps a running clock running, from its start value again.
        (*clock)[24] = run.running ? 1 : action == 2 ? 2 : 0;
        return {*clock, st.ClockTime(index, *clock)};
    });
    on("DSTR", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* clock = st.Find("DCPV", Get8(c, 8));
        if (!clock)
            return {};
        return {st.ClockTime(Get8(c, 8), *clock)};
    });

    // Tessara.
    on("CSSc", 24, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("SSrc", Get8(c, 9));
        if (!m)
            return {};
        Apply(*m, c, Get8(c, 8), kCompositorFields);
        return {*m};
    });
    on("CSBd", 32, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("SSBd", Get8(c, 10));
        if (!m)
            return {};
        Apply(*m, c, Get16(c, 8), kBorderFields);
        return {*m};
    });
    on("CSBP", 32, [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("SSBP", Get8(c, 10), Get8(c, 11));
        if (!m)
            return {};
        Apply(*m, c, Get16(c, 8), kBoxFields);
        return {*m};
    });

    // Media players: their changes and the playback's reports are queued in order (playMu).
    auto onPlayer = [&s, state](const char(&code)[5], std::function<std::vector<Bytes>(State&, const Bytes&)> answer) {
        s.SetHandler(FourCC(code), [state, answer](SimSwitcher& sw, const RecordedAtom& a) {
            if (a.bytes.size() != 16)
                return;
            std::lock_guard<std::mutex> play(state->playMu);
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(state->store.mutex());
                out = answer(*state, a.bytes);
            }
            if (!out.empty())
                sw.SendAtoms(out);
            state->playCv.notify_all();
        });
    };
    onPlayer("MPSS", [](State& st, const Bytes& c) -> std::vector<Bytes> {
        Bytes* m = st.Find("MPCE", Get8(c, 9));
        if (!m)
            return {};
        const uint8_t mask = Get8(c, 8);
        if (mask & 1)
            (*m)[9] = c[10];
        if (mask & 2)
            (*m)[10] = c[11];
        if (mask & 4)
            (*m)[11] = c[12];
        return {*m};
    });
    // The position is the frame shown: within the clip, at the beginning on its first frame. Play
    // at the end of a clip that does not loop starts it again from the beginning.
    onPlayer("SCPS", [](State& st, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t p = Get8(c, 9);
        Bytes* m = st.Find("RCPS", p);
        if (!m)
            return {};
        const uint8_t mask = Get8(c, 8);
        const uint16_t frames = st.ClipFrames(p);
        const bool wasPlaying = Get8(*m, 9) != 0;
        if (mask & 1)
            (*m)[9] = c[10];
        if (mask & 2)
            (*m)[10] = c[11];
        uint16_t frame = Get16(*m, 12);
        if ((mask & 4) && c[12])
            frame = 0;
        if (mask & 8)
            frame = Get16(c, 14);
        if (frames && frame >= frames)
            frame = uint16_t(frames - 1);
        if (frames && !wasPlaying && (*m)[9] && !(*m)[10] && frame + 1 >= frames)
            frame = 0;
        ByteWriter(*m).u16(12, frame).u8(11, frame == 0 ? 1 : 0);
        return {*m};
    });

    // Manufacturing tests.
    on("MfgT", 16, [](State&, const Bytes& c) -> std::vector<Bytes> {
        Bytes r = MakeAtom("MfgR", 12);
        ByteWriter(r).u8(8, c[8]).u8(9, c[15]);
        return {r};
    });

    // Tally: the buses (the preview's live flag among them) are watched on their way out; the
    // report follows from another thread so that it is queued after them.
    s.SetOutgoingAtomHook([state](Bytes& a) {
        const uint32_t code = AtomCode(a);
        if ((code == FourCC("PrgI") || code == FourCC("PrvI")) && a.size() >= 12 && Get8(a, 8) == 0) {
            std::lock_guard<std::mutex> l(state->mu);
            (code == FourCC("PrgI") ? state->program : state->preview) = Get16(a, 10);
            if (code == FourCC("PrvI"))
                state->previewLive = a.size() >= 16 && Get8(a, 12) != 0;
            state->tallyDue = true;
            state->cv.notify_all();
        }
        return true;
    });
    SimSwitcher* sw = &s;
    st.player = std::thread([state, sw] { state->Play(sw); });
    st.reporter = std::thread([state, sw] {
        std::unique_lock<std::mutex> l(state->mu);
        for (;;) {
            state->cv.wait(l, [&] { return state->stop || state->tallyDue; });
            if (state->stop)
                return;
            state->tallyDue = false;
            Bytes tally = state->Tally();
            l.unlock();
            sw->SendAtom(tally);
            if (!state->classicAudioInputs.empty()) {
                const Bytes audio = SimClassicAudioTallyChange(state->store, state->classicAudioInputs);
                if (!audio.empty())
                    sw->SendAtom(audio);
            }
            l.lock();
        }
    });
}

SimFeatureAnswers::~SimFeatureAnswers()
{
    mSim.SetOutgoingAtomHook(nullptr);
    {
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
        mState->cv.notify_all();
    }
    if (mState->reporter.joinable())
        mState->reporter.join();
    {
        std::lock_guard<std::mutex> l(mState->playMu);
        mState->playStop = true;
        mState->playCv.notify_all();
    }
    if (mState->player.joinable())
        mState->player.join();
    for (const char* code : {"CMvP", "CMvI", "VuMS", "VuMo", "SaMw", "DCPC", "DCSC", "DSTR", "CSSc", "CSBd",
                             "CSBP", "MPSS", "SCPS", "MfgT"}) {
        uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                     (uint32_t(uint8_t(code[2])) << 8) | uint8_t(code[3]);
        mSim.RemoveHandler(c);
    }
}

std::shared_ptr<void> MakeSimFeatureAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimFeatureAnswers>(s, t);
}

} // namespace sim
