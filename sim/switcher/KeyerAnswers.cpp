/*
 * Answers the upstream and downstream keyer commands by editing the switcher's stored state
 * messages in place and sending the changed message back whole. The constructor installs one
 * handler per command; a handler checks size and indices, takes the state object's mutex, edits
 * through a view and sends after unlocking. Fly runs and downstream auto transitions are started
 * by a handler and, unless their rate is 0, advanced frame by frame by one ticker thread, which
 * sleeps while none is going. The destructor removes the handlers before it stops and joins that
 * thread.
 */
#include "KeyerAnswers.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "DveUse.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field: its bit, its offset in the state message and its width. The change message
// carries it `delta` bytes further on (given per message).
struct Field {
    uint32_t bit;
    uint8_t offset;
    uint8_t width;
};

// Bit 1 goes with state byte 18, taken from command byte 11 by a first delta of -7; bit 2 goes
// with state bytes 20-21, taken from 12-13 by the common delta of -8.
const Field kMaskFields[] = {{1, 18, 1}, {2, 20, 2}, {4, 22, 2}, {8, 24, 2}, {16, 26, 2}};   // CKMs -> KeBP
// The flag at state byte 10 comes from command byte 11; the other fields have the same offset in
// both messages.
const Field kLumaFields[] = {{1, 10, 1}, {2, 12, 2}, {4, 14, 2}, {8, 16, 1}};                // CKLm -> KeLm
const Field kChromaFields[] = {{1, 10, 2}, {2, 12, 2}, {4, 14, 2}, {8, 16, 2}, {16, 18, 1}}; // +2
const Field kCursorFields[] = {{1, 10, 1},  {2, 11, 1},  {4, 12, 2},  {8, 14, 2},
                               {16, 16, 2}, {32, 18, 2}, {64, 20, 2}, {128, 22, 2}}; // CACC -> KACC
const Field kPatternFields[] = {{1, 10, 1},  {2, 12, 2},  {4, 14, 2}, {8, 16, 2},
                                {16, 18, 2}, {32, 20, 2}, {64, 22, 1}}; // CKPt -> KePt
// The first four fields are the two sizes and two positions that a fly run rewrites on each frame.
// The last, at 64, is the rate in frames that StartFly reads.
const Field kDVEFields[] = {{1u << 0, 12, 4},  {1u << 1, 16, 4},  {1u << 2, 20, 4},  {1u << 3, 24, 4},
                            {1u << 4, 28, 4},  {1u << 5, 32, 1},  {1u << 6, 33, 1},  {1u << 7, 34, 1},
                            {1u << 8, 36, 2},  {1u << 9, 38, 2},  {1u << 10, 40, 1}, {1u << 11, 41, 1},
                            {1u << 12, 42, 1}, {1u << 13, 43, 1}, {1u << 14, 44, 1}, {1u << 15, 46, 2},
                            {1u << 16, 48, 2}, {1u << 17, 50, 2}, {1u << 18, 52, 2}, {1u << 19, 54, 1},
                            {1u << 20, 55, 1}, {1u << 21, 56, 2}, {1u << 22, 58, 2}, {1u << 23, 60, 2},
                            {1u << 24, 62, 2}, {1u << 25, 64, 1}}; // CKDV -> KeDV, +4
// Offsets 12 to 31 match those of kDVEFields, which lets SFKF copy that range in one piece. From
// bit 5 on the two layouts differ.
const Field kKeyFrameFields[] = {{1u << 0, 12, 4},  {1u << 1, 16, 4},  {1u << 2, 20, 4},  {1u << 3, 24, 4},
                                 {1u << 4, 28, 4},  {1u << 5, 32, 2},  {1u << 6, 34, 2},  {1u << 7, 36, 1},
                                 {1u << 8, 37, 1},  {1u << 9, 38, 1},  {1u << 10, 39, 1}, {1u << 11, 40, 1},
                                 {1u << 12, 42, 2}, {1u << 13, 44, 2}, {1u << 14, 46, 2}, {1u << 15, 48, 2},
                                 {1u << 16, 50, 1}, {1u << 17, 52, 2}, {1u << 18, 54, 2}, {1u << 19, 56, 2},
                                 {1u << 20, 58, 2}};                             // CKFP -> KKFP, +4
// The gain and mask commands write separate parts of one DskP message: bytes 11-16 here, bytes
// 17-25 in the next table.
const Field kDskGainFields[] = {{1, 11, 1}, {2, 12, 2}, {4, 14, 2}, {8, 16, 1}}; // CDsG -> DskP
const Field kDskMaskFields[] = {{1, 17, 1}, {2, 18, 2}, {4, 20, 2}, {8, 22, 2}, {16, 24, 2}}; // CDsM -> DskP

// Applies the masked fields of `change` (mask of `maskWidth` bytes at offset 8) to `state`.
template <size_t N>
void ApplyMasked(Bytes& state, const Bytes& change, unsigned maskWidth, int delta, const Field (&fields)[N],
                 int deltaOfFirst = -1000)
{
    // Nothing here checks bounds. The handlers pass only commands of the exact length, so a new
    // table entry must fit both messages once its delta is added.
    uint32_t mask = maskWidth == 4 ? Get32(change, 8) : maskWidth == 2 ? Get16(change, 8) : Get8(change, 8);
    for (size_t i = 0; i < N; ++i) {
        const Field& f = fields[i];
        if (!(mask & f.bit))
            continue;
        // The first field can need a delta of its own because its distance to the command differs
        // from that of the fields behind it; -1000 stands for none.
        int d = (i == 0 && deltaOfFirst != -1000) ? deltaOfFirst : delta;
        // Bytes are copied as they lie, so multi-byte values keep their order and sign without
        // being decoded.
        for (unsigned k = 0; k < f.width; ++k)
            state[f.offset + k] = change[f.offset + d + k];
    }
}

int32_t S32(const Bytes& b, size_t off)
{
    return int32_t(Get32(b, off));
}

// A keyer's messages as a topology starts them (the defaults the state object starts from when
// its dump leaves them out), and a fly run in progress: frames done, rate, target and the start
// and end of the move.
struct Keyer {
    // Defaults only: View hands them to the state object, and the commands then edit the messages
    // held there, not these.
    Bytes onAir, basic, luma, chroma, advanced, cursor, pattern, dve, fly, frameA, frameB;
    bool flying = false;
    int frame = 0, rate = 0;
    uint8_t target = 0, position = 0;
    // Both ends are fixed when a run starts, so a CKDV or CKFP that arrives during the run does
    // not change where it goes.
    uint32_t fromSize[2] = {}, toSize[2] = {};
    int32_t fromPos[2] = {}, toPos[2] = {};
};

// The keyer's current messages in the state object (held under its lock) and its run.
struct KeyerView {
    // Valid to use only while the state object's mutex is held; each command and each frame makes
    // a view of its own.
    Bytes &onAir, &basic, &luma, &chroma, &advanced, &cursor, &pattern, &dve, &fly, &frameA, &frameB;
    Keyer& run;
};

// A downstream keyer's default messages and its auto transition in progress.
struct Dsk {
    Bytes inputs, config, state;
    bool running = false;
    int frame = 0, rate = 0;
    // The value that byte 9 of DskS gets when the transition ends.
    bool towards = true;
};

struct DskView {
    Bytes &inputs, &config, &state;
    Dsk& run;
};

// The size is that of the whole message, and offsets here and in the field tables count from its
// first byte.
Bytes Keyed(const char (&code)[5], size_t size, uint8_t block, uint8_t keyer)
{
    Bytes a = MakeAtom(code, size);
    ByteWriter(a).u8(8, block).u8(9, keyer);
    return a;
}

// Uses the state offsets of the field tables. A topology without inputs gives source 0, and a
// single input serves as both fill and cut.
Keyer InitialKeyer(const Topology& t, uint8_t b, uint8_t k)
{
    Keyer key;
    uint16_t fill = t.inputs.empty() ? 0 : t.inputs[0].id;
    uint16_t cut = t.inputs.size() > 1 ? t.inputs[1].id : fill;
    key.onAir = Keyed("KeOn", 12, b, k);
    key.basic = Keyed("KeBP", 28, b, k);
    // Negative edges are stored as 16-bit two's complement: -9000 becomes 56536.
    ByteWriter(key.basic)
        .u8(11, t.dve)
        .u8(12, t.dve)
        .u16(14, fill)
        .u16(16, cut)
        .u16(20, 9000)
        .u16(22, uint16_t(-9000))
        .u16(24, uint16_t(-16000))
        .u16(26, 16000);
    key.luma = Keyed("KeLm", 20, b, k);
    ByteWriter(key.luma).u16(12, 150).u16(14, 700);
    key.chroma = Keyed("KeCk", 20, b, k);
    ByteWriter(key.chroma).u16(10, 1800).u16(12, 500).u16(14, 500).u16(16, 500);
    key.advanced = Keyed("KACk", 32, b, k);
    ByteWriter(key.advanced).u16(10, 500).u16(12, 500).u16(14, 500).u16(16, 500).u16(18, 500).u16(24, 1000);
    key.cursor = Keyed("KACC", 24, b, k);
    ByteWriter(key.cursor).u16(16, 620);
    key.pattern = Keyed("KePt", 24, b, k);
    ByteWriter(key.pattern).u16(12, 5000).u16(14, 5000).u16(18, 5000).u16(20, 5000);
    key.dve = Keyed("KeDV", 68, b, k);
    // The 10 at offset 64 is the fly rate, so a run takes ten frames until CKDV sets another.
    ByteWriter(key.dve).u32(12, 500).u32(16, 500).u8(44, 100).u16(48, 1000).u16(50, 1000).u8(54, 25).u8(64,
                                                                                                        10);
    key.fly = Keyed("KeFS", 16, b, k);
    key.frameA = Keyed("KKFP", 60, b, k);
    // Byte 10 holds the key frame's number, 1 here and 2 below, the same numbers CKFP carries in
    // its byte 14.
    ByteWriter(key.frameA)
        .u8(10, 1)
        .u32(12, 500)
        .u32(16, 500)
        .u32(20, uint32_t(-8000))
        .u32(24, 4500)
        .u8(40, 100);
    key.frameB = Keyed("KKFP", 60, b, k);
    ByteWriter(key.frameB)
        .u8(10, 2)
        .u32(12, 300)
        .u32(16, 300)
        .u32(20, 8000)
        .u32(24, uint32_t(-4500))
        .u8(40, 100);
    return key;
}

Dsk InitialDsk(const Topology& t, uint8_t d)
{
    Dsk dsk;
    uint16_t fill = t.inputs.empty() ? 0 : t.inputs[0].id;
    dsk.inputs = MakeAtom("DskB", 16);
    // Both sources start as the first input; CDsF and CDsC then set them one by one.
    ByteWriter(dsk.inputs).u8(8, d).u16(10, fill).u16(12, fill);
    dsk.config = MakeAtom("DskP", 28);
    // The rate of 25 at offset 10 has to agree with byte 13 of DskS below, which reports the whole
    // rate while nothing runs.
    ByteWriter(dsk.config)
        .u8(8, d)
        .u8(10, 25)
        .u16(12, 150)
        .u16(14, 700)
        .u16(18, 9000)
        .u16(20, uint16_t(-9000))
        .u16(22, uint16_t(-16000))
        .u16(24, 16000);
    dsk.state = MakeAtom("DskS", 16);
    // Between transitions the whole rate is remaining.
    ByteWriter(dsk.state).u8(8, d).u8(13, 25);
    return dsk;
}

// A block for which the topology lists no count has no keyers; the test also keeps the index
// inside the vector.
uint8_t KeyersOf(const Topology& t, uint8_t b)
{
    return b < t.keyersPerBlock.size() ? t.keyersPerBlock[b] : 0;
}

} // namespace

// Builds the same defaults the SimKeyerAnswers constructor keeps, so the dump and the later
// answers start out equal. The limit of four keyers per block has to be the same in both places,
// or the dump would report a keyer that gets no answers.
std::vector<Bytes> BuildKeyerState(const Topology& t)
{
    std::vector<Bytes> out;
    for (uint8_t b = 0; b < t.meBlocks; ++b)
        for (uint8_t k = 0; k < KeyersOf(t, b) && k < 4; ++k) {
            Keyer key = InitialKeyer(t, b, k);
            for (Bytes* a : {&key.onAir, &key.basic, &key.luma, &key.chroma, &key.pattern})
                out.push_back(*a);
            // InitialKeyer fills these messages whatever the topology has, so View always has a
            // default to pass on; only the dump leaves them out.
            if (t.advancedChroma) {
                out.push_back(key.advanced);
                out.push_back(key.cursor);
            }
            if (t.dve)
                for (Bytes* a : {&key.dve, &key.fly, &key.frameA, &key.frameB})
                    out.push_back(*a);
        }
    for (uint8_t d = 0; d < t.downstreamKeyers; ++d) {
        Dsk dsk = InitialDsk(t, d);
        out.push_back(dsk.inputs);
        out.push_back(dsk.config);
        out.push_back(dsk.state);
    }
    return out;
}

struct SimKeyerAnswers::State {
    // Borrows the state object's own mutex instead of adding a second one, so one lock covers the
    // stored messages and the runs kept here.
    explicit State(SimState& store) : store(store), mu(store.mutex()) {}
    SimState& store;
    std::mutex& mu; // the state's
    std::condition_variable cv;
    bool stop = false;
    KeyerAnswerOptions options;
    std::vector<std::vector<Keyer>> blocks;
    std::vector<Dsk> dsks;
    std::thread ticker;
    SimSwitcher* sim = nullptr;

    // Null for an index the topology does not have. The vectors are filled in the constructor and
    // not resized afterwards, so the pointer stays good.
    Keyer* Find(uint8_t b, uint8_t k)
    {
        if (b >= blocks.size() || k >= blocks[b].size())
            return nullptr;
        return &blocks[b][k];
    }
    // Call with mu held, since it reaches into the shared state object.
    KeyerView View(Keyer& k)
    {
        auto m = [this](const Bytes& initial) -> Bytes& { return store.Ensure(initial); };
        return KeyerView{m(k.onAir),   m(k.basic), m(k.luma), m(k.chroma), m(k.advanced), m(k.cursor),
                         m(k.pattern), m(k.dve),   m(k.fly),  m(k.frameA), m(k.frameB),   k};
    }
    DskView View(Dsk& d)
    {
        return DskView{store.Ensure(d.inputs), store.Ensure(d.config), store.Ensure(d.state), d};
    }

    // One frame of a fly run: the position report while flying, the end state when done.
    void StepFly(KeyerView key, std::vector<Bytes>& out)
    {
        Keyer& r = key.run;
        ++r.frame;
        // With rate 10 and a size going from 500 to 1000, the third step has f = 0.3 and reports
        // 650. A rate of 0 gives 1.0, the end of the move at once.
        double f = r.rate > 0 ? double(r.frame) / r.rate : 1.0;
        if (f > 1.0)
            f = 1.0;
        for (int i = 0; i < 2; ++i) {
            // The difference is taken as double because a shrinking size would wrap around in
            // unsigned arithmetic.
            ByteWriter(key.dve).u32(12 + 4 * i,
                                    uint32_t(r.fromSize[i] + (double(r.toSize[i]) - r.fromSize[i]) * f));
            // Goes through int32_t because converting a negative double straight to an unsigned
            // type is undefined.
            ByteWriter(key.dve).u32(
                20 + 4 * i, uint32_t(int32_t(r.fromPos[i] + (double(r.toPos[i]) - r.fromPos[i]) * f)));
        }
        if (f >= 1.0) {
            r.flying = false;
            // Targets 1 to 4 become one bit each: 1, 2, 4 and 8. RFlK lets no other target
            // through, which keeps this index in range.
            static const uint8_t kAt[5] = {0, 1, 2, 4, 8};
            ByteWriter(key.fly)
                .u8(12, 0)
                .u8(13, 0)
                .u8(14, kAt[r.target])
                .u8(15, r.target == 4 ? r.position : 0);
        } else {
            ByteWriter(key.fly).u8(12, r.target).u8(13, r.target == 4 ? r.position : 0).u8(14, 0).u8(15, 0);
        }
        // Size and position go out before the fly state, so the report that the run has ended
        // follows the final values.
        out.push_back(key.dve);
        out.push_back(key.fly);
    }

    // Expects mu held, a target of 1 to 4 and a position of 0 to 9; RFlK checks these.
    void StartFly(KeyerView key, uint8_t target, uint8_t position, std::vector<Bytes>& out)
    {
        Keyer& r = key.run;
        r.target = target;
        r.position = position;
        for (int i = 0; i < 2; ++i) {
            // The move begins wherever the key is now, not at a key frame.
            r.fromSize[i] = Get32(key.dve, 12 + 4 * i);
            r.fromPos[i] = S32(key.dve, 20 + 4 * i);
        }
        const Bytes* frame = target == 1 ? &key.frameA : target == 2 ? &key.frameB : nullptr;
        for (int i = 0; i < 2; ++i) {
            if (frame) {
                r.toSize[i] = Get32(*frame, 12 + 4 * i);
                r.toPos[i] = S32(*frame, 20 + 4 * i);
            } else if (target == 3) {
                r.toSize[i] = 1000;
                r.toPos[i] = 0;
            } else {
                // Infinity positions 1-9 lie on a 3 x 3 grid off screen; 0 keeps the key's centre.
                r.toSize[i] = r.fromSize[i];
                // Position 6 gives column (6 - 1) % 3 = 2 and row (6 - 1) / 3 = 1, so x is 32000
                // and y is 0. Position 1 gives -32000 and 18000: y falls as the row number rises.
                int col = position == 0 ? 1 : (position - 1) % 3,
                    row = position == 0 ? 1 : (position - 1) / 3;
                r.toPos[i] = i == 0 ? (col - 1) * 32000 : (1 - row) * 18000;
            }
        }
        r.frame = 0;
        r.rate = Get8(key.dve, 64);
        // With no frames to wait for, a single step finishes the move inside the command's own
        // answer and the ticker is not involved.
        if (r.rate == 0) {
            StepFly(key, out);
            return;
        }
        // This flag is what the ticker scans for. It changes under mu and before the notify, so
        // the ticker cannot go to sleep without seeing it.
        r.flying = true;
        ByteWriter(key.fly).u8(12, target).u8(13, target == 4 ? position : 0).u8(14, 0).u8(15, 0);
        out.push_back(key.fly);
        cv.notify_all();
    }

    // One frame of a downstream auto transition; between transitions the whole rate is remaining.
    void StepDsk(DskView dsk, std::vector<Bytes>& out)
    {
        Dsk& r = dsk.run;
        ++r.frame;
        // At a rate of 25 the steps report 24 down to 1 frames remaining and the 25th ends the
        // transition. The end report takes the rate from the DskP message, so a CDsR given
        // meanwhile shows up here.
        if (r.frame >= r.rate) {
            r.running = false;
            ByteWriter(dsk.state).u8(9, r.towards).u8(10, 0).u8(11, 0).u8(12, 0).u8(13, Get8(dsk.config, 10));
        } else {
            // Byte 9 stays 1 in both directions until the last step; byte 12 tells the directions
            // apart.
            ByteWriter(dsk.state)
                .u8(9, 1)
                .u8(10, 1)
                .u8(11, 1)
                .u8(12, r.towards)
                .u8(13, uint8_t(r.rate - r.frame));
        }
        out.push_back(dsk.state);
    }

    // Body of the ticker thread. It holds mu except while waiting or sending, so a handler can run
    // between two frames but not in the middle of one.
    void Tick()
    {
        std::unique_lock<std::mutex> l(mu);
        SimFrameClock& clock = sim->frameClock();
        bool idle = true;
        uint64_t frame = 0;
        while (!stop) {
            bool active = false;
            for (auto& keys : blocks)
                for (Keyer& k : keys)
                    active = active || k.flying;
            for (Dsk& d : dsks)
                active = active || d.running;
            // Nothing is running, so it sleeps without a deadline. The loop scans again after
            // waking, which makes a spurious wakeup harmless.
            if (!active) {
                idle = true;
                cv.wait(l);
                continue;
            }
            if (clock.paced()) {
                if (idle) {
                    // Only the first frame after a rest is read from the clock. Later ones count
                    // up by one, so a late pass does not shift the frames behind it.
                    frame = clock.FrameAt(Clock::now());
                    idle = false;
                }
                ++frame;
                // Only a stop cuts this wait short; the notify for a newly started run must not
                // hurry the runs already going.
                if (cv.wait_until(l, clock.TimeOf(frame), [this] { return stop; }))
                    break;
            }
            std::vector<Bytes> out;
            for (auto& keys : blocks)
                for (Keyer& k : keys)
                    if (k.flying)
                        StepFly(View(k), out);
            for (Dsk& d : dsks)
                if (d.running)
                    StepDsk(View(d), out);
            if (!out.empty()) {
                // The list holds copies, so the lock can be open during the send. Handlers may
                // start or end runs in that time, which is why the next pass begins with a new
                // scan.
                l.unlock();
                sim->SendFrameAtoms(out, frame);
                l.lock();
            }
            // Without a paced clock the frames are frameTick apart, counted from the end of the
            // send.
            if (!clock.paced())
                cv.wait_for(l, options.frameTick);
        }
    }
};

namespace {
// The codes the destructor removes. A handler added in the constructor needs its code here too, or
// it stays installed on the simulator.
const char* const kCodes[] = {"CKOn", "CKTp", "CKeF", "CKeC", "CKMs", "CKLm", "CKCk", "CACK",
                              "RACK", "CACC", "CKPt", "CKDV", "SFKF", "RFKF", "RFlK", "CKFP",
                              "CDsF", "CDsC", "CDsT", "CDsR", "CDsG", "CDsM", "CDsL", "DDsA"};
} // namespace

SimKeyerAnswers::SimKeyerAnswers(SimSwitcher& s, const Topology& t, KeyerAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>(s.switcherState()))
{
    State& st = *mState;
    st.options = options;
    // Set before the ticker exists, as the thread uses this pointer from its first line on.
    st.sim = &s;
    st.blocks.resize(t.meBlocks);
    for (uint8_t b = 0; b < t.meBlocks; ++b)
        for (uint8_t k = 0; k < KeyersOf(t, b) && k < 4; ++k)
            st.blocks[b].push_back(InitialKeyer(t, b, k));
    for (uint8_t d = 0; d < t.downstreamKeyers; ++d)
        st.dsks.push_back(InitialDsk(t, d));

    // The handlers hold the state weakly, so one called after this object is gone finds nothing
    // and gives no answer.
    std::weak_ptr<State> weak = mState;
    // Commands of the exact size whose block and keyer indices sit at `at` and `at + 1`;
    // out-of-range indices get no answer.
    auto onKey = [&s, weak](const char(&code)[5], size_t size, size_t at,
                            std::function<void(State&, KeyerView, const Bytes&, std::vector<Bytes>&)> fn) {
        // Where the indices sit depends on the mask in front of them: at 8 without a mask, at 9
        // after one byte, at 10 after two and at 12 after four.
        s.SetHandler(FourCC(code), [weak, size, at, fn](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != size)
                return;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(st->mu);
                if (Keyer* key = st->Find(Get8(a.bytes, at), Get8(a.bytes, at + 1))) {
                    fn(*st, st->View(*key), a.bytes, out);
                    ReportDveUse(st->store, out);
                }
            }
            if (!out.empty())
                sw.SendAtoms(out);
        });
    };
    auto onDsk = [&s, weak](const char(&code)[5], size_t size, size_t at,
                            std::function<void(State&, DskView, const Bytes&, std::vector<Bytes>&)> fn) {
        s.SetHandler(FourCC(code), [weak, size, at, fn](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != size)
                return;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(st->mu);
                // Downstream commands carry a single index, so only the byte at `at` is read and
                // checked.
                uint8_t d = Get8(a.bytes, at);
                if (d < st->dsks.size())
                    fn(*st, st->View(st->dsks[d]), a.bytes, out);
            }
            if (!out.empty())
                sw.SendAtoms(out);
        });
    };

    onKey("CKOn", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        k.onAir[10] = a[10];
        out.push_back(k.onAir);
    });
    // An empty mask changes nothing but is still answered with the current message; the other
    // masked keyer settings behave alike.
    onKey("CKTp", 16, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        if (a[8] & 1)
            k.basic[10] = a[11];
        if (a[8] & 2)
            k.basic[13] = a[12];
        out.push_back(k.basic);
    });
    onKey("CKeF", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ByteWriter(k.basic).u16(14, Get16(a, 10));
        out.push_back(k.basic);
    });
    onKey("CKeC", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ByteWriter(k.basic).u16(16, Get16(a, 10));
        out.push_back(k.basic);
    });
    onKey("CKMs", 20, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        // The flag sits at 11 (state 18); the edges at 12-19 (state 20-27).
        ApplyMasked(k.basic, a, 1, -8, kMaskFields, -7);
        out.push_back(k.basic);
    });
    onKey("CKLm", 20, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ApplyMasked(k.luma, a, 1, 0, kLumaFields, 1);
        out.push_back(k.luma);
    });
    onKey("CKCk", 24, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ApplyMasked(k.chroma, a, 1, 2, kChromaFields);
        out.push_back(k.chroma);
    });
    // Eleven words of two bytes, each two bytes further on in the command: bit 0 moves bytes 12-13
    // to state 10-11, bit 10 moves 32-33 to 30-31.
    onKey("CACK", 36, 10, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        uint16_t mask = Get16(a, 8);
        for (int i = 0; i < 11; ++i)
            if (mask & (1u << i)) {
                k.advanced[10 + 2 * i] = a[12 + 2 * i];
                k.advanced[11 + 2 * i] = a[13 + 2 * i];
            }
        out.push_back(k.advanced);
    });
    // Each bit resets one group of values to what InitialKeyer starts with, so a changed default
    // has to be changed here as well.
    onKey("RACK", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        uint16_t what = Get16(a, 10);
        if (what & 1)
            ByteWriter(k.advanced).u16(10, 500).u16(12, 500).u16(14, 500).u16(16, 500).u16(18, 500);
        if (what & 2)
            ByteWriter(k.advanced).u16(20, 0).u16(22, 0).u16(24, 1000);
        if (what & 4)
            ByteWriter(k.advanced).u16(26, 0).u16(28, 0).u16(30, 0);
        out.push_back(k.advanced);
        out.push_back(k.cursor);
    });
    // Two single bytes move by one and the six words behind them by two. ApplyMasked allows for
    // one odd field at the front, not two, so the copy is written out.
    onKey("CACC", 28, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        uint8_t mask = a[8];
        if (mask & 1)
            k.cursor[10] = a[11];
        if (mask & 2)
            k.cursor[11] = a[12];
        for (int i = 2; i < 8; ++i)
            if (mask & (1u << i)) {
                k.cursor[12 + 2 * (i - 2)] = a[14 + 2 * (i - 2)];
                k.cursor[13 + 2 * (i - 2)] = a[15 + 2 * (i - 2)];
            }
        out.push_back(k.cursor);
    });
    onKey("CKPt", 24, 9, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ApplyMasked(k.pattern, a, 1, 0, kPatternFields, 1);
        out.push_back(k.pattern);
    });
    onKey("CKDV", 72, 12, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        ApplyMasked(k.dve, a, 4, 4, kDVEFields);
        out.push_back(k.dve);
    });
    onKey("CKFP", 64, 12, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        uint8_t frame = a[14];
        // Key frames are numbered 1 and 2; any other number leaves both as they are.
        if (frame != 1 && frame != 2)
            return;
        Bytes& f = frame == 1 ? k.frameA : k.frameB;
        ApplyMasked(f, a, 4, 4, kKeyFrameFields);
        out.push_back(f);
    });
    onKey("SFKF", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        // Stores the current size and position in the key frame(s).
        for (int n = 1; n <= 2; ++n) {
            // The numbers 1 and 2 are also their own mask bits, so a value of 3 stores both key
            // frames.
            if (!(a[10] & n))
                continue;
            Bytes& f = n == 1 ? k.frameA : k.frameB;
            // Bytes 12-31 are five 4-byte fields at equal offsets in both messages. The key
            // frame's other settings stay as they were.
            std::copy(k.dve.begin() + 12, k.dve.begin() + 32, f.begin() + 12);
            // Marks the key frame as stored: byte 10 for the first, byte 11 for the second.
            k.fly[9 + n] = 1;
            out.push_back(f);
        }
        out.push_back(k.fly);
    });
    // Clears only the stored marks; the contents of the key frames remain.
    onKey("RFKF", 12, 8, [](State&, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        if (a[10] & 1)
            k.fly[10] = 0;
        if (a[10] & 2)
            k.fly[11] = 0;
        out.push_back(k.fly);
    });
    onKey("RFlK", 16, 9, [](State& st, KeyerView k, const Bytes& a, std::vector<Bytes>& out) {
        uint8_t target = a[12];
        // The position counts only when its mask bit is set, otherwise it is 0, the centre of the
        // grid.
        uint8_t position = (a[8] & 2) ? a[13] : 0;
        // A request during a run is dropped, so the start, end and rate of the move in progress
        // stay fixed.
        if (target < 1 || target > 4 || position > 9 || k.run.flying)
            return;
        st.StartFly(k, target, position, out);
    });

    onDsk("CDsF", 12, 8, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        ByteWriter(d.inputs).u16(10, Get16(a, 10));
        out.push_back(d.inputs);
    });
    onDsk("CDsC", 12, 8, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        ByteWriter(d.inputs).u16(12, Get16(a, 10));
        out.push_back(d.inputs);
    });
    onDsk("CDsT", 12, 8, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        d.config[9] = a[9];
        out.push_back(d.config);
    });
    onDsk("CDsR", 12, 8, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        // A running transition goes on at the rate copied when it began; the new one applies from
        // the next.
        d.config[10] = a[9];
        out.push_back(d.config);
        // The state report follows: between transitions the new whole rate is remaining.
        if (!d.run.running) {
            d.state[13] = a[9];
            out.push_back(d.state);
        }
    });
    onDsk("CDsG", 20, 9, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        // The first field moves from command byte 10 to state byte 11; the rest keep their
        // offsets.
        ApplyMasked(d.config, a, 1, 0, kDskGainFields, -1);
        out.push_back(d.config);
    });
    onDsk("CDsM", 20, 9, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        // The flag moves from command byte 10 to state byte 17, and the edges from 12-19 to 18-25.
        ApplyMasked(d.config, a, 1, -6, kDskMaskFields, -7);
        out.push_back(d.config);
    });
    onDsk("CDsL", 12, 8, [](State&, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        // Setting the key directly also ends an auto transition in progress; the ticker passes
        // over it from the next frame on.
        d.run.running = false;
        ByteWriter(d.state).u8(9, a[9] ? 1 : 0).u8(10, 0).u8(11, 0).u8(12, 0).u8(13, d.config[10]);
        out.push_back(d.state);
    });
    onDsk("DDsA", 12, 9, [](State& st, DskView d, const Bytes& a, std::vector<Bytes>& out) {
        Dsk& r = d.run;
        if (r.running)
            return;
        // With mask bit 0 set the command names the direction; otherwise the key goes to the
        // opposite of what DskS reports now.
        r.towards = (a[8] & 1) ? a[10] != 0 : d.state[9] == 0;
        r.rate = d.config[10];
        r.frame = 0;
        // A rate of 0 is finished and reported here. Otherwise the command itself sends nothing,
        // and the first report comes from the ticker's next frame.
        if (r.rate == 0) {
            st.StepDsk(d, out);
            return;
        }
        r.running = true;
        st.cv.notify_all();
    });

    State* raw = mState.get();
    // Started last, when its fields are filled. A run begun by a handler before this point is not
    // lost, because the ticker scans before it first sleeps. The raw pointer holds because the
    // destructor joins the thread before releasing the state.
    st.ticker = std::thread([raw] { raw->Tick(); });
}

SimKeyerAnswers::~SimKeyerAnswers()
{
    // Handlers go first, so that no new command starts a run while the ticker is being stopped.
    for (const char* code : kCodes)
        mSim.RemoveHandler(CodeFromText(code));
    {
        // Setting the flag under mu keeps it from falling between the ticker's test and its wait,
        // where the notify would be missed.
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
    }
    mState->cv.notify_all();
    if (mState->ticker.joinable())
        mState->ticker.join();
}

std::shared_ptr<void> MakeSimKeyerAnswers(SimSwitcher& s, const Topology& t)
{
    // The void pointer still destroys the object as its real type, since make_shared recorded how.
    return std::make_shared<SimKeyerAnswers>(s, t);
}

} // namespace sim
