/*
 * Answers classic audio change messages from the switcher's stored state and streams level
 * messages from its own thread. A handler copies the masked fields of a change into the stored
 * message and sends a copy of the result back; an input change may be followed by a new tally. The
 * ticker thread wakes once per tick and, while levels are on, builds an AMLv and sends it. Level
 * switch, peaks and stop flag live in State under mu, which is taken before the store's mutex
 * where both are held. The destructor removes the handlers and joins the ticker, so the switcher
 * must outlive this object.
 */
#include "AudioAnswers.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "FrameClock.h"
#include "GeneratedAudio.h"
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
// Offsets count from the start of the atom, and the two messages place the same value differently:
// with mask 2 the gain in bytes 14-15 of CAMI lands in bytes 18-19 of AMIP.
const Field kInput[] = {{1, 12, 16, 1}, {2, 14, 18, 2}, {4, 16, 20, 2}, {8, 18, 23, 1}};
const Field kTalkback[] = {{1, 10, 9, 1}, {2, 11, 10, 1}};
const Field kTalkbackInput[] = {{1, 12, 14, 1}};
const Field kMixMinus[] = {{1, 10, 9, 1}};

// A probe naming a state message by its code and key fields.
Bytes Probe(const char (&code)[5], int at8 = -1, int u16At8 = -1, int u16At10 = -1)
{
    // A key of -1 leaves its bytes zero. Since 0 is a usable key, the marker for "not given" has
    // to be negative.
    Bytes a = MakeAtom(code, 12);
    if (at8 >= 0)
        ByteWriter(a).u8(8, uint8_t(at8));
    if (u16At8 >= 0)
        ByteWriter(a).u16(8, uint16_t(u16At8));
    if (u16At10 >= 0)
        ByteWriter(a).u16(10, uint16_t(u16At10));
    return a;
}

template <size_t N> void Apply(Bytes& state, const Bytes& change, const Field (&fields)[N])
{
    // A field is copied whole or not at all: one that would run past the end of either message is
    // skipped. Bytes move as they stand, because both messages are big-endian. A mask of 0 leaves
    // the state unchanged.
    const uint8_t mask = Get8(change, 8);
    for (const Field& f : fields)
        if ((mask & f.bit) && size_t(f.from + f.width) <= change.size() &&
            size_t(f.to + f.width) <= state.size())
            for (uint8_t i = 0; i < f.width; ++i)
                state[f.to + i] = change[f.from + i];
}

// A wire level (full scale 8388607) from hundredths of a dBFS; silence is 0.
uint32_t Wire(double level)
{
    if (level <= kSimSilence)
        return 0;
    // The cap at 0 keeps the result within 8388607. Dividing by 2000 turns hundredths of a dB into
    // an amplitude exponent: -2000 gives 8388607 * 0.1, rounded to 838861.
    return uint32_t(std::lround(8388607.0 * std::pow(10.0, std::min(0.0, level) / 2000.0)));
}

// A gain (32768 is 0 dB) in hundredths of a dB.
double Gain(uint16_t wire)
{
    // Zero has no logarithm, so it maps to silence. A wire value of 16384 gives 2000 * log10(0.5),
    // about -602.
    return wire ? 2000.0 * std::log10(wire / 32768.0) : kSimSilence;
}

// A channel's level under a balance of -1 (left) to 1 (right): the far side falls by up to 40 dB.
double Balanced(double level, int16_t balance, int channel)
{
    // A balance of 5000 gives x = 0.5: the left channel falls by 4000 * 0.5 = 2000, which is 20
    // dB, and the right keeps its level. Values beyond 10000 either way are clamped.
    const double x = std::max(-1.0, std::min(1.0, balance / 10000.0));
    const double side = channel == 0 ? std::max(0.0, x) : std::max(0.0, -x);
    return level <= kSimSilence ? kSimSilence : std::max(kSimSilence, level - 4000 * side);
}

// A meter's left and right peaks.
struct StereoPeaks {
    SimPeakHold channel[2];
    void Reset() { channel[0].Reset(), channel[1].Reset(); }
};

} // namespace

std::vector<uint16_t> SimClassicAudioInputs(const SimState& state)
{
    std::vector<uint16_t> ids;
    for (const Bytes& a : state.Dump())
        if (AtomCode(a) == FourCC("AMIP"))
            ids.push_back(Get16(a, 8));
    return ids;
}

Bytes BuildClassicAudioTally(SimState& state, const std::vector<uint16_t>& inputs)
{
    if (inputs.empty())
        return {};
    const std::vector<uint16_t> onAir = SimInputsOnAir(state);
    // Ten bytes of header and count plus three per input, rounded up to a multiple of four: three
    // inputs need 19 bytes and get 20.
    Bytes t = MakeAtom("AMTl", (10 + 3 * inputs.size() + 3) & ~size_t(3));
    ByteWriter w(t);
    w.u16(8, uint16_t(inputs.size()));
    std::lock_guard<std::mutex> l(state.mutex());
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Find gives a pointer into the store, so it is used only while the mutex is held. An
        // input whose message is missing or short still gets an entry, with its flag at 0.
        const Bytes* in = state.Find(Probe("AMIP", -1, inputs[i]));
        const uint8_t option = in && in->size() >= 24 ? Get8(*in, 16) : 0;
        const bool mixed = option == 1 || (option == 2 && std::count(onAir.begin(), onAir.end(), inputs[i]) > 0);
        w.u16(10 + 3 * i, inputs[i]).u8(12 + 3 * i, mixed ? 1 : 0);
    }
    return t;
}

Bytes SimClassicAudioTallyChange(SimState& state, const std::vector<uint16_t>& inputs)
{
    Bytes now = BuildClassicAudioTally(state, inputs);
    if (now.empty() || state.Get(MakeAtom("AMTl", 12)) == now)
        return {};
    return now;
}

// Held by shared_ptr so that the RAMP and SALN handlers and the ticker can keep weak references
// and do nothing once it is gone.
struct SimAudioAnswers::State {
    std::mutex mu; // the levels and peaks below
    std::condition_variable cv;
    bool stop = false;
    bool levelsOn = false;
    uint64_t levelsSent = 0;
    std::vector<uint16_t> inputOrder;
    std::map<uint16_t, StereoPeaks> inputPeaks;
    StereoPeaks programPeaks, monitorPeaks;
    std::thread ticker;

    // The levels of every input, the programme and the monitor output at `seconds`, from the
    // mixer's messages in the switcher's state; with mu held.
    Bytes GeneratedLevels(SimState& store, double seconds, const std::vector<uint16_t>& onAir)
    {
        struct Stereo {
            double v[2] = {kSimSilence, kSimSilence};
        };
        // heard feeds the mix and the input meters; before is the same signal ahead of the mix
        // option, kept so that solo can play an input that is not in the mix.
        std::vector<Stereo> heard(inputOrder.size()), before(inputOrder.size());
        Stereo program, monitor;
        {
            std::lock_guard<std::mutex> l(store.mutex());
            SimMixLevel mix[2];
            for (size_t i = 0; i < inputOrder.size(); ++i) {
                const Bytes* in = store.Find(Probe("AMIP", -1, inputOrder[i]));
                if (!in || in->size() < 24)
                    continue;
                const uint8_t option = Get8(*in, 16);
                const bool on = option == 1 ||
                                (option == 2 && std::count(onAir.begin(), onAir.end(), inputOrder[i]) > 0);
                for (int c = 0; c < 2; ++c) {
                    // The position i in the list, not the input's id, selects the generated
                    // signal.
                    before[i].v[c] = Balanced(SimProgrammeLevel(i, seconds, c == 1) + Gain(Get16(*in, 18)),
                                              int16_t(Get16(*in, 20)), c);
                    heard[i].v[c] = on ? before[i].v[c] : kSimSilence;
                    mix[c].Add(heard[i].v[c]);
                }
            }
            const Bytes* out = store.Find(Probe("AMMO"));
            for (int c = 0; c < 2; ++c) {
                const double level = mix[c].Level();
                program.v[c] = out && out->size() >= 16 && level > kSimSilence
                                   ? Balanced(level + Gain(Get16(*out, 8)), int16_t(Get16(*out, 10)), c)
                                   : level;
            }
            // The monitor: off or muted is silent; it hears the solo input or the programme.
            const Bytes* m = store.Find(Probe("AMmO"));
            if (m && m->size() >= 20 && Get8(*m, 8) && !Get8(*m, 12)) {
                Stereo source = program;
                if (Get8(*m, 13)) {
                    // A solo id that is not in the list leaves the programme as the source.
                    auto solo = std::find(inputOrder.begin(), inputOrder.end(), Get16(*m, 14));
                    if (solo != inputOrder.end())
                        source = before[size_t(solo - inputOrder.begin())];
                }
                // A dim level of 10000 is 0 dB; 1000 gives 2000 * log10(0.1) = -2000, or 20 dB
                // down. Zero is kept away from the logarithm and means silence.
                const double dim = Get8(*m, 16) ? (Get16(*m, 18) ? 2000.0 * std::log10(Get16(*m, 18) / 10000.0)
                                                                 : kSimSilence)
                                                : 0;
                for (int c = 0; c < 2; ++c)
                    monitor.v[c] = source.v[c] <= kSimSilence
                                       ? kSimSilence
                                       : std::max(kSimSilence, source.v[c] + Gain(Get16(*m, 10)) + dim);
            }
        }
        const size_t n = inputOrder.size();
        // The ids are padded to a multiple of four: with three inputs they end at 50, the records
        // start at 52 and the atom is 52 + 48 = 100 bytes.
        const size_t idsEnd = 44 + 2 * n + (n % 2 ? 2 : 0);
        Bytes a = MakeAtom("AMLv", idsEnd + 16 * n);
        ByteWriter w(a);
        w.u16(8, uint16_t(n)).u16(10, uint16_t(n));
        auto meter = [&w](size_t at, const Stereo& level, StereoPeaks& peaks) {
            w.u32(at, Wire(level.v[0]))
                .u32(at + 4, Wire(level.v[1]))
                .u32(at + 8, Wire(peaks.channel[0].Hold(level.v[0])))
                .u32(at + 12, Wire(peaks.channel[1].Hold(level.v[1])));
        };
        meter(12, program, programPeaks);
        meter(28, monitor, monitorPeaks);
        for (size_t i = 0; i < n; ++i) {
            w.u16(44 + 2 * i, inputOrder[i]);
            // The peaks entry is created the first time an input is metered. The level shown is
            // the one after the mix option, so an input that is not heard reads as silence.
            meter(idsEnd + 16 * i, heard[i], inputPeaks[inputOrder[i]]);
        }
        return a;
    }
};

SimAudioAnswers::SimAudioAnswers(SimSwitcher& s, const Topology& t, AudioAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>())
{
    State& st = *mState;
    (void)t; // the mixer's messages are the switcher's state object (SimState.h)
    // Read once: the tally after a CAMI and the levels keep this list and order for the life of
    // the object.
    st.inputOrder = SimClassicAudioInputs(s.switcherState());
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
                // Copied under the lock and sent after it, so SendAtom runs without the store's
                // mutex. A change whose state message is not found gets no reply.
                reply = *state;
            }
            sw.SendAtom(reply);
        };
    };
    s.SetHandler(FourCC("CAMP"), answer([](const Bytes&) { return Probe("AMPP"); }, &kMixer));
    s.SetHandler(FourCC("CAMM"), answer([](const Bytes&) { return Probe("AMMO"); }, &kMasterOut));
    s.SetHandler(FourCC("CAMm"), answer([](const Bytes&) { return Probe("AMmO"); }, &kMonitor));
    s.SetHandler(FourCC("CAMH"), answer([](const Bytes&) { return Probe("AMHP"); }, &kHeadphone));
    s.SetHandler(FourCC("CAMI"), [store, ids = st.inputOrder,
                                  input = answer([](const Bytes& c) { return Probe("AMIP", -1, Get16(c, 10)); },
                                                 &kInput)](SimSwitcher& sw, const RecordedAtom& a) {
        // The change has to be applied first, since the tally is worked out from the mix option it
        // may have altered.
        input(sw, a);
        const Bytes tally = SimClassicAudioTallyChange(*store, ids);
        if (!tally.empty())
            sw.SendAtom(tally);
    });
    s.SetHandler(FourCC("CATM"),
                 answer([](const Bytes& c) { return Probe("ATMP", Get8(c, 9)); }, &kTalkback));
    s.SetHandler(
        FourCC("CTIP"),
        answer([](const Bytes& c) { return Probe("TMIP", Get8(c, 9), -1, Get16(c, 10)); }, &kTalkbackInput));
    s.SetHandler(FourCC("CMMP"),
                 answer([](const Bytes& c) { return Probe("MMOP", Get8(c, 9)); }, &kMixMinus));
    // Peaks reset: all, one input's, the programme's, the monitor's.
    s.SetHandler(FourCC("RAMP"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 16)
            return;
        const uint8_t mask = Get8(a.bytes, 8);
        std::lock_guard<std::mutex> l(st->mu);
        // The mask picks which of the later bytes count: mask 2 with id 3 resets input 3 alone,
        // mask 1 with byte 9 set resets everything.
        const bool all = (mask & 1) && Get8(a.bytes, 9);
        for (auto& in : st->inputPeaks)
            if (all || ((mask & 2) && in.first == Get16(a.bytes, 10)))
                in.second.Reset();
        if (all || ((mask & 4) && Get8(a.bytes, 12)))
            st->programPeaks.Reset();
        if (all || ((mask & 8) && Get8(a.bytes, 13)))
            st->monitorPeaks.Reset();
    });
    s.SetHandler(FourCC("SALN"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 12)
            return;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->levelsOn = Get8(a.bytes, 8) != 0;
        }
        // The ticker's wait ends early only for stop, so the new setting takes effect when the
        // current tick runs out.
        st->cv.notify_all();
    });

    // While levels are on, one "AMLv" per tick: a frame of the current video mode with generated
    // audio, the options' tick otherwise. SALN off is handled on the simulator's thread under the
    // same mutex, so no level is sent after its handler has returned.
    const bool generated = s.options().generatedAudio;
    const auto start = Clock::now();
    st.ticker = std::thread([this, weak, store, generated, start, options] {
        for (;;) {
            auto st = weak.lock();
            if (!st)
                return;
            std::chrono::microseconds tick = options.levelTick;
            if (generated) {
                uint32_t num = 25, den = 1;
                const Bytes mode = store->Get(MakeAtom("VidM", 12));
                if (mode.size() >= 12 && !SimVideoModeFrameRate(Get8(mode, 8), num, den))
                    num = 25, den = 1;
                // 25 frames a second gives 40000 microseconds, 60000/1001 gives 16683. The mode is
                // read on each pass, so a new one changes the next wait.
                tick = std::chrono::microseconds(int64_t(1000000ull * den / num));
            }
            std::unique_lock<std::mutex> l(st->mu);
            st->cv.wait_for(l, tick, [&] { return st->stop; });
            if (st->stop)
                return;
            if (!st->levelsOn)
                continue;
            Bytes levels;
            if (generated) {
                l.unlock();
                const std::vector<uint16_t> onAir = SimInputsOnAir(*store);
                l.lock();
                levels = st->GeneratedLevels(*store, std::chrono::duration<double>(Clock::now() - start).count(),
                                             onAir);
            } else {
                // BuildLevels locks mu itself and one thread cannot lock a std::mutex twice, so mu
                // is released around the call.
                l.unlock();
                levels = BuildLevels(0x400000);
                l.lock();
            }
            // Checked again because levels may have been turned off, or stop requested, while mu
            // was released above.
            if (!st->levelsOn || st->stop)
                continue;
            // mu is still held here, so nothing that SendAtom runs on this thread may lock it.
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
        // Set under mu so that the ticker cannot miss it between testing stop and going to sleep.
        // The join waits until this lock is dropped, because the ticker needs mu to leave its
        // wait.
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
    // Has to follow the same layout as GeneratedLevels, padding included. Only the copy of the ids
    // needs the lock.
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
    // A shared_ptr<void> made this way keeps the deleter of the real type, so dropping the last
    // reference still runs ~SimAudioAnswers.
    return std::make_shared<SimAudioAnswers>(s, t);
}

} // namespace sim
