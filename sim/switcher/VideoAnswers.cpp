/*
 * Answers the switcher's picture-mixing commands and plays out transitions and fades over time.
 * Commands arrive through handlers registered on the simulator, which edit the wire-format
 * messages kept in the shared state and send back the changed ones. An auto transition or a fade
 * to black is merely marked as running by its handler; a ticker thread then advances it frame by
 * frame and reports each step. Handlers and ticker share the state object's own mutex, and both
 * send after letting go of it. The thread starts once the handlers are in place and is joined
 * before the state goes away.
 */
#include "VideoAnswers.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomBytes.h"
#include "DveUse.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field of a 28-byte transition message: its bit, its offset in the state message (the
// change message carries it two bytes further on) and its width.
struct MaskedField {
    // Bit in the 16-bit mask at offset 8 of the change message.
    uint16_t bit;
    // Counted in the state message: a wipe field at 12 with width 2 is read from bytes 14 and 15
    // of the change.
    uint8_t offset;
    uint8_t width;
};
const MaskedField kWipeFields[] = {{1, 9, 1},   {2, 10, 1},  {4, 12, 2},   {8, 14, 2},   {16, 16, 2},
                                   {32, 18, 2}, {64, 20, 2}, {128, 22, 2}, {256, 24, 1}, {512, 25, 1}};
// The last entry sits at state offset 24, so it is read from byte 26 of a 28-byte change.
const MaskedField kDVEFields[] = {{1, 9, 1},    {2, 10, 1},   {4, 11, 1},    {8, 12, 2},
                                  {16, 14, 2},  {32, 16, 1},  {64, 17, 1},   {128, 18, 2},
                                  {256, 20, 2}, {512, 22, 1}, {1024, 23, 1}, {2048, 24, 1}};
const MaskedField kStingerFields[] = {{1, 9, 1},   {2, 10, 1},  {4, 12, 2},   {8, 14, 2},  {16, 16, 1},
                                      {32, 18, 2}, {64, 20, 2}, {128, 22, 2}, {256, 24, 2}};

// Copies the fields whose mask bit is set and leaves the others as they were. Both messages must
// be 28 bytes long: the highest offset in the tables is 25, which reads byte 27 of the change. The
// handlers get this from the exact size check made before they run.
template <size_t N> void ApplyMasked(Bytes& state, const Bytes& change, const MaskedField (&fields)[N])
{
    uint16_t mask = Get16(change, 8);
    for (const MaskedField& f : fields)
        if (mask & f.bit) {
            // Bytes are copied as they stand, so two-byte fields keep their wire order and need no
            // conversion.
            state[f.offset] = change[f.offset + 2];
            if (f.width == 2)
                state[f.offset + 1] = change[f.offset + 3];
        }
}

// What a block is doing besides the state it reports: a running auto transition or fade.
struct Run {
    // Set by "DAut", cleared by Complete; while it is set, further autos and T-bar moves are
    // ignored.
    bool autoRunning = false;
    int autoFrame = 0;
    // Copied from the settings at the start, so a rate change during the run does not alter its
    // length.
    int autoRate = 0;
    bool ftbRunning = false;
    int ftbFrame = 0;
    int ftbRate = 0;
    // The black state the fade ends in; the state message keeps the old one until the last frame.
    bool ftbTarget = false;
};

// Makes a message with the index at offset 8, where the state messages of blocks, downstream
// keyers, auxes and colours carry it. The array parameter takes just four-character codes plus the
// terminator.
Bytes BlockMessage(const char (&code)[5], size_t size, uint8_t b)
{
    Bytes a = MakeAtom(code, size);
    ByteWriter(a).u8(8, b);
    return a;
}

} // namespace

// Everything here is used with `mu` held. Callers keep a reference to one message while fetching
// another, as with program and preview in a cut, so the store must not move messages it already
// holds.
struct SimVideoAnswers::State {
    explicit State(SimState& store) : store(store), mu(store.mutex()) {}
    SimState& store;
    std::mutex& mu; // the state's
    // Wakes the ticker when a run starts or when it has to stop.
    std::condition_variable cv;
    bool stop = false;
    VideoAnswerOptions options;
    uint8_t blockCount = 0;
    // Limited to 4, the number of key bits in a transition's selection.
    std::vector<uint8_t> keyers; // per block
    uint8_t downstreamKeyers = 0;
    std::vector<Run> runs;
    std::map<uint16_t, SimInput> defaults; // the inputs' default names
    // The source an aux output starts with; 0 when the topology has no inputs.
    uint16_t firstInput = 0;
    uint8_t auxCount = 0, colourCount = 0;
    std::thread ticker;
    SimSwitcher* sim = nullptr;

    // ---- the switcher's state messages (wire order), kept in the state object ----
    Bytes& Program(uint8_t b) { return store.Ensure(BuildProgramInput(b, 0)); }
    Bytes& Preview(uint8_t b) { return store.Ensure(BuildPreviewInput(b, 0, false)); }
    // Bytes 9 and 10 are the current style and selection, 11 and 12 the next ones. Both selections
    // start at 1, the background alone.
    Bytes& Selection(uint8_t b)
    {
        Bytes a = BlockMessage("TrSS", 16, b);
        ByteWriter(a).u8(10, 1).u8(12, 1);
        return store.Ensure(a);
    }
    // Byte 9 tells whether a transition is running, byte 10 the frames remaining, and bytes 12 and
    // 13 the position from 0 to 10000.
    Bytes& Position(uint8_t b) { return store.Ensure(BlockMessage("TrPs", 16, b)); }
    Bytes& PreviewTransition(uint8_t b) { return store.Ensure(BlockMessage("TrPr", 12, b)); }
    // Settings that carry their rate in byte 9, starting at 25 frames.
    Bytes& Rated(const char (&code)[5], size_t size, uint8_t b)
    {
        Bytes a = BlockMessage(code, size, b);
        ByteWriter(a).u8(9, 25);
        return store.Ensure(a);
    }
    Bytes& Mix(uint8_t b) { return Rated("TMxP", 12, b); }
    Bytes& Dip(uint8_t b) { return Rated("TDpP", 12, b); }
    Bytes& Wipe(uint8_t b) { return Rated("TWpP", 28, b); }
    Bytes& DVE(uint8_t b) { return Rated("TDvP", 28, b); }
    // Has no rate in byte 9; its length is the 16-bit duration at offset 20, which starts at 0.
    Bytes& Stinger(uint8_t b) { return store.Ensure(BlockMessage("TStP", 28, b)); }
    Bytes& FtbRate(uint8_t b) { return Rated("FtbP", 12, b); }
    // Byte 9 is black, byte 10 fading, byte 11 the frames remaining, which start at 25 to agree
    // with the starting fade rate.
    Bytes& FtbState(uint8_t b)
    {
        Bytes a = BlockMessage("FtbS", 12, b);
        ByteWriter(a).u8(11, 25);
        return store.Ensure(a);
    }
    // Identified by block and keyer together; byte 10 is the on-air flag that Complete toggles.
    Bytes& KeyOnAir(uint8_t b, uint8_t k)
    {
        Bytes a = MakeAtom("KeOn", 12);
        ByteWriter(a).u8(8, b).u8(9, k);
        return store.Ensure(a);
    }
    // Byte 9 ties the key to the first block's transitions; byte 10 is the rate shown as remaining
    // in the key's state.
    Bytes& DskConfig(uint8_t d) { return store.Ensure(BlockMessage("DskP", 28, d)); }
    Bytes& DskState(uint8_t d) { return store.Ensure(BlockMessage("DskS", 16, d)); }
    // Looks an input up by id without creating it, so handlers can turn down ids the switcher does
    // not have.
    Bytes* Input(uint16_t id)
    {
        Bytes probe = MakeAtom("InPr", 44);
        ByteWriter(probe).u16(8, id);
        return store.Find(probe);
    }
    Bytes& Aux(uint8_t i)
    {
        Bytes a = BlockMessage("AuxS", 12, i);
        ByteWriter(a).u16(10, firstInput);
        return store.Ensure(a);
    }
    Bytes& Colour(uint8_t i)
    {
        Bytes a = BlockMessage("ColV", 16, i);
        ByteWriter(a).u16(10, 1800).u16(12, 500).u16(14, 500);
        return store.Ensure(a);
    }

    // True for a T-bar move as well as an auto, since it goes by the last position report rather
    // than by the run flag.
    bool InTransition(uint8_t b) { return Get8(Position(b), 9) != 0; }
    uint8_t NextStyle(uint8_t b) { return Get8(Selection(b), 11); }

    // The rate of the transition the next auto or T-bar move runs.
    int RateOfNextStyle(uint8_t b)
    {
        switch (NextStyle(b)) {
        case 1:
            return Get8(Dip(b), 9);
        case 2:
            return Get8(Wipe(b), 9);
        case 3:
            return Get8(DVE(b), 9);
        case 4: {
            // Remaining frames are reported in one byte, so only durations from 1 to 255 count. A
            // duration of 0 or 300 falls back to the mix rate.
            const int duration = Get16(Stinger(b), 20);
            return duration > 0 && duration < 256 ? duration : Get8(Mix(b), 9);
        }
        default:
            return Get8(Mix(b), 9);
        }
    }

    // The transition report; between transitions the next transition's whole rate is remaining.
    Bytes& ReportPosition(uint8_t b, bool inTransition, uint8_t framesRemaining, uint16_t position)
    {
        // Updates the stored message and returns it. Outside a transition the last two arguments
        // are ignored: with a next rate of 25, passing 0 and 0 still reports 25 frames remaining
        // at position 0.
        Bytes& p = Position(b);
        ByteWriter(p)
            .u8(9, inTransition ? 1 : 0)
            .u8(10, inTransition ? framesRemaining : uint8_t(RateOfNextStyle(b)))
            .u16(12, inTransition ? position : 0);
        return p;
    }
    // Between fades the remaining frames are the whole fade rate.
    Bytes& ReportFtb(uint8_t b, bool black, bool fading, uint8_t framesRemaining)
    {
        Bytes& f = FtbState(b);
        ByteWriter(f)
            .u8(9, black ? 1 : 0)
            .u8(10, fading ? 1 : 0)
            .u8(11, fading ? framesRemaining : Get8(FtbRate(b), 9));
        return f;
    }

    // A transition starts: the next style and selection become the current ones.
    void Begin(uint8_t b, std::vector<Bytes>& out)
    {
        Bytes& sel = Selection(b);
        // Reports only a real change, so starting with matching current and next settings sends
        // nothing.
        if (sel[9] != sel[11] || sel[10] != sel[12]) {
            sel[9] = sel[11];
            sel[10] = sel[12];
            out.push_back(sel);
        }
    }
    // A report of a running transition; one of the background puts the preview source on air
    // ("PrvI" live, after the report) until it ends.
    void ReportRunning(uint8_t b, uint8_t framesRemaining, uint16_t position, std::vector<Bytes>& out)
    {
        out.push_back(ReportPosition(b, true, framesRemaining, position));
        // Reads the current selection, so Begin must have run first. Bit 1 is the background; a
        // preview transition never puts the preview source on air.
        SetPreviewLive(b, (Get8(Selection(b), 10) & 1) && !Get8(PreviewTransition(b), 9), out);
    }
    void SetPreviewLive(uint8_t b, bool live, std::vector<Bytes>& out)
    {
        Bytes& pvw = Preview(b);
        // Sends "PrvI" only when the flag flips, so a running transition does not repeat it on
        // every frame.
        if (Get8(pvw, 12) != (live ? 1 : 0)) {
            pvw[12] = live ? 1 : 0;
            out.push_back(pvw);
        }
    }

    // The end of a transition: position 1.0, the swap of what the selection names (unless preview
    // transition is on), then position 0 with the next rate remaining.
    void Complete(uint8_t b, std::vector<Bytes>& out)
    {
        // Needed here too, because a zero-rate auto or a T-bar jump straight to 10000 arrives
        // without an earlier Begin.
        Begin(b, out);
        out.push_back(ReportPosition(b, true, 0, 10000));
        if (!Get8(PreviewTransition(b), 9)) {
            const uint8_t selection = Get8(Selection(b), 10);
            if (selection & 1) {
                Bytes& pgm = Program(b);
                Bytes& pvw = Preview(b);
                // Saved before program is overwritten: program 1 and preview 2 become program 2
                // and preview 1.
                const uint16_t was = Get16(pgm, 10);
                ByteWriter(pgm).u16(10, Get16(pvw, 10));
                // The live flag is cleared in the same message, so the later SetPreviewLive has
                // nothing more to report after a swap.
                ByteWriter(pvw).u16(10, was).u8(12, 0);
                out.push_back(pgm);
                out.push_back(pvw);
            }
            for (uint8_t k = 0; k < keyers[b]; ++k)
                if (selection & (2u << k)) {
                    // Bit 0 of the selection is the background and keyer k has bit k + 1. A
                    // selection of 5 therefore swaps the sources and toggles the keyer with index
                    // 1.
                    Bytes& on = KeyOnAir(b, k);
                    on[10] = on[10] ? 0 : 1;
                    out.push_back(on);
                }
            // Downstream keys tied to the first block go with it.
            if (b == 0)
                for (uint8_t d = 0; d < downstreamKeyers; ++d)
                    if (Get8(DskConfig(d), 9)) {
                        // The key switches over at once, so its transition fields are zeroed and
                        // its configured rate stands as remaining.
                        Bytes& dsk = DskState(d);
                        ByteWriter(dsk)
                            .u8(9, dsk[9] ? 0 : 1)
                            .u8(10, 0)
                            .u8(11, 0)
                            .u8(12, 0)
                            .u8(13, Get8(DskConfig(d), 10));
                        out.push_back(dsk);
                    }
        }
        // Still needed when no swap cleared the flag, for instance after preview transition was
        // switched on midway.
        SetPreviewLive(b, false, out);
        runs[b].autoRunning = false;
        // Comes last, so the closing report shows the block idle with the next transition's rate.
        out.push_back(ReportPosition(b, false, 0, 0));
    }

    // Body of the ticker thread. It holds the lock except while waiting or sending, so each step
    // over all blocks is seen whole by the handlers.
    void Tick()
    {
        std::unique_lock<std::mutex> l(mu);
        SimFrameClock& clock = sim->frameClock();
        // True until a paced run has taken its starting frame; going back to sleep sets it again,
        // so the next run counts from the present instead of catching up on the pause.
        bool idle = true;
        uint64_t frame = 0;
        while (!stop) {
            bool active = false;
            for (const Run& r : runs)
                active = active || r.autoRunning || r.ftbRunning;
            if (!active) {
                idle = true;
                // Any wake-up, even a spurious one, goes back to the top, where `stop` and the
                // runs are checked afresh.
                cv.wait(l);
                continue;
            }
            if (clock.paced()) {
                // One step at the start of each frame of the current video mode; a late wake-up
                // catches up frame by frame.
                if (idle) {
                    // The mode is read when activity begins, so a change made during a run takes
                    // effect after the ticker has been idle.
                    if (const Bytes* mode = store.Find(MakeAtom("VidM", 12)))
                        clock.SetVideoMode(Get8(*mode, 8));
                    frame = clock.FrameAt(Clock::now());
                    idle = false;
                }
                // With frame 100 current at the start, the first step falls at the start of frame
                // 101.
                ++frame;
                // True only when stopping. A start time already past returns at once, which is how
                // missed frames are caught up. The lock is free during the wait, so the run flags
                // are tested again afterwards.
                if (cv.wait_until(l, clock.TimeOf(frame), [this] { return stop; }))
                    break;
            }
            std::vector<Bytes> out;
            for (uint8_t b = 0; b < runs.size(); ++b) {
                Run& r = runs[b];
                if (r.autoRunning) {
                    ++r.autoFrame;
                    // The counter goes up first, so a rate of 25 gives 24 running reports and
                    // completes on the 25th step. Step 10 reports 15 frames remaining and position
                    // 4000.
                    if (r.autoFrame >= r.autoRate)
                        Complete(b, out);
                    else
                        ReportRunning(b, uint8_t(r.autoRate - r.autoFrame), uint16_t(10000 * r.autoFrame / r.autoRate),
                                      out);
                }
                if (r.ftbRunning) {
                    ++r.ftbFrame;
                    if (r.ftbFrame >= r.ftbRate) {
                        r.ftbRunning = false;
                        // Only now does the black flag take the target value.
                        out.push_back(ReportFtb(b, r.ftbTarget, false, 0));
                    } else {
                        // The flag is read back from the state, so a fade shows its old black
                        // state until it ends.
                        out.push_back(
                            ReportFtb(b, Get8(FtbState(b), 9) != 0, true, uint8_t(r.ftbRate - r.ftbFrame)));
                    }
                }
            }
            if (!out.empty()) {
                // `out` holds copies, so sending needs no lock and handlers can work in the
                // meantime.
                l.unlock();
                sim->SendFrameAtoms(out, frame);
                l.lock();
            }
            if (!clock.paced())
                cv.wait_for(l, options.frameTick);
        }
    }
};

SimVideoAnswers::SimVideoAnswers(SimSwitcher& s, const Topology& t, VideoAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>(s.switcherState()))
{
    State& st = *mState;
    st.options = options;
    st.sim = &s;
    st.blockCount = t.meBlocks;
    st.runs.resize(t.meBlocks);
    // A block without an entry in the topology gets no keyers.
    for (uint8_t b = 0; b < t.meBlocks; ++b)
        st.keyers.push_back(uint8_t(std::min<int>(b < t.keyersPerBlock.size() ? t.keyersPerBlock[b] : 0, 4)));
    st.downstreamKeyers = t.downstreamKeyers;
    st.firstInput = t.inputs.empty() ? 0 : t.inputs[0].id;
    for (const SimInput& in : t.inputs) {
        st.defaults[in.id] = in;
        // Counting port types gives the index range that "CAuS" and "CClV" accept.
        if (in.portType == kPortAuxOutput)
            ++st.auxCount;
        if (in.portType == kPortColourGenerator)
            ++st.colourCount;
    }

    // Handlers hold the state weakly, so they do not prolong its life; one that runs after it is
    // gone returns without an answer.
    std::weak_ptr<State> weak = mState;
    // Runs `fn(state, atom bytes, out)` under the state lock for commands of the exact size, then
    // sends what it produced.
    auto on = [&s, weak](const char(&code)[5], size_t size,
                         std::function<void(State&, const Bytes&, std::vector<Bytes>&)> fn) {
        s.SetHandler(FourCC(code), [weak, size, fn](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != size)
                return;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(st->mu);
                fn(*st, a.bytes, out);
                // Runs after every command of the right size, even one `fn` turned down, and under
                // the same lock because it works on the store.
                ReportDveUse(st->store, out);
            }
            // Sent after the lock is released; a command that produced nothing gets no reply.
            if (!out.empty())
                sw.SendAtoms(out);
        });
    };
    // Commands whose block index is at offset `at`: out-of-range blocks get no answer.
    auto onBlock = [&on](const char(&code)[5], size_t size, size_t at,
                         std::function<void(State&, uint8_t, const Bytes&, std::vector<Bytes>&)> fn) {
        on(code, size, [at, fn](State& st, const Bytes& a, std::vector<Bytes>& out) {
            uint8_t b = Get8(a, at);
            if (b < st.blockCount)
                fn(st, b, a, out);
        });
    };

    // The source must be a known input, otherwise the command goes unanswered and program stays as
    // it is.
    onBlock("CPgI", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        if (!st.Input(Get16(a, 10)))
            return;
        Bytes& pgm = st.Program(b);
        ByteWriter(pgm).u16(10, Get16(a, 10));
        out.push_back(pgm);
    });
    onBlock("CPvI", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        if (!st.Input(Get16(a, 10)))
            return;
        Bytes& pvw = st.Preview(b);
        ByteWriter(pvw).u16(10, Get16(a, 10));
        out.push_back(pvw);
    });
    // Swaps the two sources whatever the selection names; keys and downstream keys are left alone.
    onBlock("DCut", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
        Bytes& pgm = st.Program(b);
        Bytes& pvw = st.Preview(b);
        const uint16_t was = Get16(pgm, 10);
        ByteWriter(pgm).u16(10, Get16(pvw, 10));
        ByteWriter(pvw).u16(10, was);
        out.push_back(pgm);
        out.push_back(pvw);
    });
    onBlock("DAut", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
        Run& r = st.runs[b];
        if (r.autoRunning)
            return;
        const int rate = st.RateOfNextStyle(b);
        // A rate of 0 gives the ticker no frames to count, so the whole transition is completed
        // within this answer.
        if (rate == 0) {
            st.Complete(b, out);
            return;
        }
        st.Begin(b, out);
        r.autoRunning = true;
        r.autoFrame = 0;
        r.autoRate = rate;
        // The ticker may be asleep for lack of work. It sends the first position report; this
        // handler reports at most the changed selection.
        st.cv.notify_all();
    });
    onBlock("CTPs", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        if (st.runs[b].autoRunning)
            return;
        const uint16_t p = Get16(a, 10);
        // 10000 is the far end of the T-bar and completes the transition; 0 is the near end and
        // abandons it without a swap.
        if (p >= 10000) {
            st.Complete(b, out);
        } else if (p == 0) {
            st.SetPreviewLive(b, false, out);
            out.push_back(st.ReportPosition(b, false, 0, 0));
        } else {
            // Only the first move adopts the next settings; later moves carry on with the current
            // ones.
            if (!st.InTransition(b))
                st.Begin(b, out);
            const int rate = st.RateOfNextStyle(b);
            // Rounded down: at rate 25 and position 2500 the remaining frames are 25 * 7500 /
            // 10000 = 18.
            st.ReportRunning(b, uint8_t(rate * (10000 - p) / 10000), p, out);
        }
    });
    onBlock("CTPr", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& r = st.PreviewTransition(b);
        r[9] = Get8(a, 9) ? 1 : 0;
        out.push_back(r);
    });
    // Changes of the next transition or of a rate are answered with the settings and the
    // transition report, whose remaining frames follow between transitions.
    auto position = [](State& st, uint8_t b, std::vector<Bytes>& out) {
        if (!st.InTransition(b))
            out.push_back(st.ReportPosition(b, false, 0, 0));
    };
    // The block index is at 9 here because a one-byte mask takes offset 8; the commands with a
    // two-byte mask have it at 10.
    onBlock("CTTp", 12, 9, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& sel = st.Selection(b);
        if (Get8(a, 8) & 1)
            sel[11] = Get8(a, 10);
        // Keeps the background bit and the four key bits.
        if (Get8(a, 8) & 2)
            sel[12] = Get8(a, 11) & 0x1F;
        // Between transitions the next transition is the current one at once; a running one
        // keeps its own.
        if (!st.InTransition(b)) {
            sel[9] = sel[11];
            sel[10] = sel[12];
        }
        out.push_back(sel);
        position(st, b, out);
    });
    onBlock("CTMx", 12, 8, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& mix = st.Mix(b);
        mix[9] = Get8(a, 9);
        out.push_back(mix);
        position(st, b, out);
    });
    onBlock("CTDp", 16, 9, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& dip = st.Dip(b);
        if (Get8(a, 8) & 1)
            dip[9] = Get8(a, 10);
        if (Get8(a, 8) & 2)
            ByteWriter(dip).u16(10, Get16(a, 12));
        out.push_back(dip);
        position(st, b, out);
    });
    onBlock("CTWp", 28, 10, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& w = st.Wipe(b);
        ApplyMasked(w, a, kWipeFields);
        out.push_back(w);
        position(st, b, out);
    });
    onBlock("CTDv", 28, 10, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& d = st.DVE(b);
        ApplyMasked(d, a, kDVEFields);
        out.push_back(d);
        position(st, b, out);
    });
    // A change of the duration at state offset 20 also alters the remaining frames reported when
    // the stinger is the next style.
    onBlock("CTSt", 28, 10, [position](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& s2 = st.Stinger(b);
        ApplyMasked(s2, a, kStingerFields);
        out.push_back(s2);
        position(st, b, out);
    });
    onBlock("FtbC", 12, 9, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        Bytes& rate = st.FtbRate(b);
        if (Get8(a, 8) & 1)
            rate[9] = Get8(a, 10);
        // Answered even if the mask changes nothing; a fade already running keeps the rate it
        // copied.
        out.push_back(rate);
        if (!st.runs[b].ftbRunning)
            out.push_back(st.ReportFtb(b, Get8(st.FtbState(b), 9) != 0, false, 0));
    });
    onBlock("FtbA", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
        Run& r = st.runs[b];
        if (r.ftbRunning)
            return;
        // Each fade goes to the opposite of the present black state.
        r.ftbTarget = Get8(st.FtbState(b), 9) == 0;
        r.ftbRate = Get8(st.FtbRate(b), 9);
        if (r.ftbRate == 0) {
            out.push_back(st.ReportFtb(b, r.ftbTarget, false, 0));
            return;
        }
        r.ftbRunning = true;
        r.ftbFrame = 0;
        st.cv.notify_all();
    });
    onBlock("FCut", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
        // Ends a running fade before setting the requested state, so the ticker sends no further
        // steps for it.
        st.runs[b].ftbRunning = false;
        out.push_back(st.ReportFtb(b, Get8(a, 9) != 0, false, 0));
    });

    on("CInL", 40, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
        Bytes* in = st.Input(Get16(a, 10));
        if (!in)
            return;
        const uint8_t mask = Get8(a, 8);
        if (mask & 1)
            ByteWriter(*in).text(10, 20, GetText(a, 12, 20));
        if (mask & 2)
            ByteWriter(*in).text(30, 4, GetText(a, 32, 4));
        // Byte 34 marks default names: any rename clears it and "RInL" sets it again.
        if (mask & 3)
            (*in)[34] = 0;
        // The new value must share a bit with the field at offset 36. With 3 there, a request for
        // 4 is ignored, yet the input's state is still reported.
        if ((mask & 4) && (Get16(a, 36) & Get16(*in, 36)))
            ByteWriter(*in).u16(38, Get16(a, 36));
        out.push_back(*in);
    });
    on("RInL", 12, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
        Bytes* in = st.Input(Get16(a, 8));
        auto def = st.defaults.find(Get16(a, 8));
        if (!in || def == st.defaults.end())
            return;
        ByteWriter(*in).text(10, 20, def->second.longName).text(30, 4, def->second.shortName).u8(34, 1);
        out.push_back(*in);
    });
    on("CAuS", 12, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
        const uint8_t index = Get8(a, 9);
        if (index >= st.auxCount)
            return;
        Bytes& aux = st.Aux(index);
        // With the bit clear the command changes nothing and simply reads back the aux's state.
        if (Get8(a, 8) & 1)
            ByteWriter(aux).u16(10, Get16(a, 10));
        out.push_back(aux);
    });
    on("CClV", 16, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
        const uint8_t index = Get8(a, 9);
        if (index >= st.colourCount)
            return;
        Bytes& c = st.Colour(index);
        const uint8_t mask = Get8(a, 8);
        if (mask & 1)
            ByteWriter(c).u16(10, Get16(a, 10));
        if (mask & 2)
            ByteWriter(c).u16(12, Get16(a, 12));
        if (mask & 4)
            ByteWriter(c).u16(14, Get16(a, 14));
        out.push_back(c);
    });

    // Started last, when all fields the thread reads are filled. A plain pointer is enough because
    // the destructor joins the thread before releasing the state.
    State* raw = mState.get();
    st.ticker = std::thread([raw] { raw->Tick(); });
}

// The simulator must still exist here, as handlers are removed from it and the ticker may be
// sending through it. A code registered in the constructor must also be in this list.
SimVideoAnswers::~SimVideoAnswers()
{
    for (const char* code : {"CPgI", "CPvI", "DCut", "DAut", "CTPs", "CTPr", "CTTp", "CTMx", "CTDp", "CTWp",
                             "CTDv", "CTSt", "FtbC", "FtbA", "FCut", "CInL", "RInL", "CAuS", "CClV"})
        mSim.RemoveHandler(CodeFromText(code));
    {
        // Setting the flag under the lock keeps the ticker from missing the notify between its
        // check and its wait.
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
    }
    mState->cv.notify_all();
    if (mState->ticker.joinable())
        mState->ticker.join();
}

std::shared_ptr<void> MakeSimVideoAnswers(SimSwitcher& s, const Topology& t)
{
    // The pointer to void still runs the real destructor, so dropping the last copy removes the
    // handlers and ends the thread.
    return std::make_shared<SimVideoAnswers>(s, t);
}

} // namespace sim
