/*
 * Keeps the switcher's macro slots and answers the commands that record, run, edit and delete
 * macros. While recording, an observer of the incoming commands appends their operations; stopping
 * stores them as an item under the slot's key, and a run reads that item back. A runner thread
 * does the replay, steered by the handlers through flags, a generation number and a condition
 * variable under the state's mutex. A registry from simulator to state serves the free functions,
 * which have only the simulator to go by.
 */
#include "MacroAnswers.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "InitialState.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"

namespace sim {

// The texts follow each other without a terminator and are told apart by their lengths alone. The
// size is rounded up to a multiple of four: lengths 5 and 3 give 27, cut to 24, and lengths 5 and
// 4 give 28.
Bytes BuildMacroProperties(uint16_t index, bool used, bool hasUnsupportedOps, const std::string& name,
                           const std::string& description)
{
    const size_t n = name.size(), d = description.size();
    Bytes a = MakeAtom("MPrp", (16 + n + d + 3) & ~size_t(3));
    ByteWriter(a)
        .u16(8, index)
        .u8(10, used)
        .u8(11, hasUnsupportedOps)
        .u16(12, uint16_t(n))
        .u16(14, uint16_t(d))
        .bytes(16, name.data(), n)
        .bytes(16 + n, description.data(), d);
    return a;
}

namespace {

constexpr uint16_t kMacroStore = 0xFFFF; // the transfer store of macros

// Stored operations have the low byte first: 0x34 0x12 reads as 0x1234.
uint16_t Take16(const uint8_t* r)
{
    return uint16_t(r[0] | (r[1] << 8));
}

} // namespace

struct SimMacroAnswers::State {
    // A mutex of its own, separate from that of the switcher's state object.
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    std::thread runner;
    // The run the runner is to start (a new request bumps the generation; a stop or a new run
    // ends the one going on).
    uint64_t runGeneration = 0;
    // Set once the "running" report has been sent, and cleared by the runner when it takes the
    // run.
    bool runPending = false;
    // Releases a run halted at a wait for the operator; action 4 sets it.
    bool resume = false;
    Bytes recorded; // the operations of the recording going on
    struct Slot {
        bool used = false;
        SimMacroSlot slot;
    };
    std::vector<Slot> slots;
    SimMacroState macro;
    // Kept apart until the recording stops, so the slot shows its old texts until then.
    std::string recordingName, recordingDescription;

    // Checks neither index nor lock: a handler calls it with mu held and an index already tested
    // against the slots.
    Bytes SlotReport(uint16_t index) const
    {
        const Slot& s = slots[index];
        return BuildMacroProperties(index, s.used, s.slot.hasUnsupportedOps, s.slot.name, s.slot.description);
    }
    Bytes RunReport() const { return BuildMacroRunProperties(macro.runStatus, macro.loop, macro.runIndex); }
    Bytes RecordReport() const { return BuildMacroRecordStatus(macro.recordStatus, macro.recordIndex); }
};

namespace {

// Two byte strings named by the u16 lengths at lenOffset and lenOffset + 2, stored from `start`;
// false when they overrun the atom.
bool TwoTexts(const Bytes& a, size_t lenOffset, size_t start, std::string& first, std::string& second)
{
    // The caller has to make sure that both length words lie inside the atom.
    const size_t n = Get16(a, lenOffset), d = Get16(a, lenOffset + 2);
    // Testing the start first keeps the subtraction from wrapping. In an MSRc with lengths 5 and 3
    // the atom needs at least 14 + 8 = 22 bytes; padding behind the texts is accepted.
    if (a.size() < start || a.size() - start < n + d || AtomSize(a) != a.size())
        return false;
    first.assign(reinterpret_cast<const char*>(a.data()) + start, n);
    second.assign(reinterpret_cast<const char*>(a.data()) + start + n, d);
    return true;
}

// The installed macro answers of each simulator.
std::mutex gMacroRegistryMutex;
// The entries are weak, so being listed here does not keep a state alive. As a static inside a
// function the map is made on first use, whatever the order of initialisation elsewhere.
std::map<const SimSwitcher*, std::weak_ptr<SimMacroAnswers::State>>& MacroRegistry()
{
    static std::map<const SimSwitcher*, std::weak_ptr<SimMacroAnswers::State>> registry;
    return registry;
}

// Lets go of the registry's mutex before the caller takes the state's, so the two are not nested.
// The returned pointer keeps the state alive while the caller works with it.
std::shared_ptr<SimMacroAnswers::State> InstalledMacroState(const SimSwitcher& s)
{
    std::lock_guard<std::mutex> l(gMacroRegistryMutex);
    auto it = MacroRegistry().find(&s);
    return it == MacroRegistry().end() ? nullptr : it->second.lock();
}

} // namespace

// Fills in only the slot's entry: it neither stores operations nor sends a report. False means
// that no macro answers are installed or that the slot does not exist.
bool EnterSimUploadedMacro(const SimSwitcher& s, uint16_t index, const std::string& name,
                           const std::string& description)
{
    std::shared_ptr<SimMacroAnswers::State> st = InstalledMacroState(s);
    if (!st)
        return false;
    std::lock_guard<std::mutex> l(st->mu);
    if (index >= st->slots.size())
        return false;
    SimMacroAnswers::State::Slot& slot = st->slots[index];
    slot.used = true;
    slot.slot.index = index;
    slot.slot.hasUnsupportedOps = false;
    slot.slot.name = name;
    slot.slot.description = description;
    return true;
}

// On false both outputs are left as they were.
bool FindSimMacroSlot(const SimSwitcher& s, uint16_t index, SimMacroSlot& out, bool& used)
{
    std::shared_ptr<SimMacroAnswers::State> st = InstalledMacroState(s);
    if (!st)
        return false;
    std::lock_guard<std::mutex> l(st->mu);
    if (index >= st->slots.size())
        return false;
    out = st->slots[index].slot;
    // Set explicitly because the entry of a slot that has not been filled may not carry its own
    // number.
    out.index = index;
    used = st->slots[index].used;
    return true;
}

bool FindSimMacroState(const SimSwitcher& s, SimMacroState& out)
{
    std::shared_ptr<SimMacroAnswers::State> st = InstalledMacroState(s);
    if (!st)
        return false;
    std::lock_guard<std::mutex> l(st->mu);
    out = st->macro;
    return true;
}

// The runner: replays the operations of the slot asked for, one after the other, each as its
// command; pauses last their frames of the frame clock and a wait for the operator reports waiting
// until continued. At the end (again and again while looping) the run reports idle, unless a stop or
// a new run came first.
void SimMacroAnswers::Run(State& st, SimSwitcher& sw)
{
    std::unique_lock<std::mutex> l(st.mu);
    for (;;) {
        st.cv.wait(l, [&] { return st.stop || st.runPending; });
        if (st.stop)
            return;
        st.runPending = false;
        // Remembers which request this run belongs to. A stop or a new run raises the number, and
        // `ended` then turns true in the loops and waits below.
        const uint64_t generation = st.runGeneration;
        const uint16_t index = st.macro.runIndex;
        auto ended = [&] { return st.stop || st.runGeneration != generation; };
        bool again = true;
        while (again && !ended()) {
            l.unlock();
            StoredItem item;
            // Read anew on each pass, so a loop picks up operations recorded meanwhile. With
            // nothing stored the list is empty and the run goes straight to idle.
            FindSimStoredItem(sw, ItemKey(3, kMacroStore, index), item);
            l.lock();
            const Bytes& ops = item.bytes;
            // An operation begins with four bytes, its size and its id; the size covers the whole
            // operation and leads to the next.
            for (size_t at = 0; at + 4 <= ops.size() && !ended();) {
                const size_t size = Take16(ops.data() + at);
                // A size below 4 could keep the loop on the same spot, and one beyond the end
                // would read past the item, so either ends the pass.
                if (size < 4 || size > ops.size() - at)
                    break;
                const uint8_t* r = ops.data() + at;
                at += size;
                const uint16_t id = Take16(r + 2);
                if (id == 7 && size >= 8) {
                    // The count is two halves, low one first: 5 and 1 give 5 + 65536 = 65541
                    // frames.
                    const uint32_t frames = uint32_t(Take16(r + 4)) | uint32_t(Take16(r + 6)) << 16;
                    SimFrameClock& clock = sw.frameClock();
                    const uint64_t until = clock.FrameAt(Clock::now()) + frames;
                    // Waiting releases mu, so a stop can get in; `ended` then breaks the pause off
                    // instead of letting it run out.
                    st.cv.wait_until(l, clock.TimeOf(until), ended);
                } else if (id == 6) {
                    st.macro.runStatus = 2;
                    // Cleared before the report goes out. A continue that arrives during the send
                    // sets it again, and the wait below then returns at once.
                    st.resume = false;
                    const Bytes waiting = st.RunReport();
                    l.unlock();
                    sw.SendAtom(waiting);
                    l.lock();
                    st.cv.wait(l, [&] { return ended() || st.resume; });
                } else {
                    const std::vector<Bytes> commands = SimMacroCommandsOf(r, size);
                    if (commands.empty())
                        continue;
                    // Runs without mu, because a command that reaches one of the handlers below
                    // needs it and the mutex cannot be locked twice. A stop takes effect after the
                    // commands of this operation.
                    l.unlock();
                    for (const Bytes& command : commands)
                        sw.RunCommand(command);
                    l.lock();
                }
            }
            // The loop setting is read at the end of each pass, so switching it off lets the
            // current pass finish. An empty macro is not repeated, as that would spin without
            // pause.
            again = st.macro.loop && !ops.empty();
        }
        // Whoever ended the run has reported the new status or is about to; an idle report from
        // here would contradict a run just started.
        if (ended())
            continue;
        st.macro.runStatus = 0;
        const Bytes idle = st.RunReport();
        l.unlock();
        sw.SendAtom(idle);
        l.lock();
    }
}

SimMacroAnswers::SimMacroAnswers(SimSwitcher& s, const Topology& t)
    : mSim(s), mState(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> l(gMacroRegistryMutex);
        MacroRegistry()[&s] = mState;
    }
    mState->slots.resize(t.macros);
    // Slots beyond the topology's macro count are skipped; if an index occurs twice, the later
    // entry wins.
    for (const SimMacroSlot& m : t.macroSlots)
        if (m.index < mState->slots.size())
            mState->slots[m.index] = {true, m};
    std::weak_ptr<State> weak = mState;

    s.SetHandler(FourCC("MAct"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 12)
            return;
        const uint16_t index = Get16(a.bytes, 8);
        const uint8_t action = Get8(a.bytes, 10);
        std::vector<Bytes> out;
        StoredItem store;
        // These carry the decision out of the locked part: the store is touched and messages are
        // sent only after mu is released. -1 and 0 mean nothing to do.
        int storeSlot = -1;
        bool erase = false;
        uint64_t startRun = 0;
        {
            std::lock_guard<std::mutex> l(st->mu);
            SimMacroState& m = st->macro;
            const bool inRange = index < st->slots.size();
            switch (action) {
            case 0: // run: the runner replays the slot's operations, then reports idle
                if (!inRange)
                    return;
                m.runStatus = 1;
                m.runIndex = index;
                out.push_back(st->RunReport());
                // Raised before the run is pending, so a replay still going on sees that it is
                // over.
                ++st->runGeneration;
                // The runner starts once "running" has gone out, so its idle report follows it.
                startRun = st->runGeneration;
                break;
            case 1: // stop running
                m.runStatus = 0;
                out.push_back(st->RunReport());
                ++st->runGeneration;
                // Withdraws a run the runner has not taken up yet; the notify wakes one that is in
                // a pause or waiting for the operator.
                st->runPending = false;
                st->cv.notify_all();
                break;
            case 2: // stop recording: the recorded macro fills its slot
                if (m.recordStatus == 0)
                    return;
                m.recordStatus = 0;
                out.push_back(st->RecordReport());
                if (m.recordIndex < st->slots.size()) {
                    State::Slot& slot = st->slots[m.recordIndex];
                    slot.used = true;
                    slot.slot.hasUnsupportedOps = false;
                    slot.slot.name = st->recordingName;
                    slot.slot.description = st->recordingDescription;
                    out.push_back(st->SlotReport(m.recordIndex));
                    // Copied while mu is held, as the buffer is emptied just below and the storing
                    // happens later.
                    store.bytes = st->recorded;
                    store.name = slot.slot.name;
                    store.description = slot.slot.description;
                    SimMd5(store.bytes.data(), store.bytes.size(), store.hash);
                    storeSlot = int(m.recordIndex);
                }
                st->recorded.clear();
                break;
            case 3: // a wait for the operator inside the recording
                // Only counted, and not answered.
                if (m.recordStatus != 0)
                    m.userWaits++;
                return;
            case 4: // continue a waiting macro
                // Ignored unless a run has reported waiting, so a stray continue cannot skip a
                // later wait.
                if (m.runStatus != 2)
                    return;
                m.runStatus = 1;
                out.push_back(st->RunReport());
                st->resume = true;
                st->cv.notify_all();
                break;
            case 5: // delete
                if (!inRange)
                    return;
                // Replaces the whole entry, then restores its index; the report shows the slot as
                // unused with empty texts.
                st->slots[index] = State::Slot();
                st->slots[index].slot.index = index;
                out.push_back(st->SlotReport(index));
                erase = true;
                break;
            default:
                return;
            }
        }
        // Stored before the reports go out, so a client that reacts to the slot's report finds the
        // operations in place.
        if (storeSlot >= 0)
            StoreSimItem(sw, ItemKey(3, kMacroStore, uint32_t(storeSlot)), store);
        if (erase)
            EraseSimStoredItems(sw, [index](const ItemKey& k) {
                return std::get<0>(k) == 3 && std::get<1>(k) == kMacroStore && std::get<2>(k) == index;
            });
        sw.SendAtoms(out);
        if (startRun) {
            std::lock_guard<std::mutex> l(st->mu);
            // If a stop or another run came in during the send, the numbers differ and this start
            // is dropped: a run given 5 does not begin once a stop has made it 6.
            if (st->runGeneration == startRun) {
                st->runPending = true;
                st->cv.notify_all();
            }
        }
    });

    // While recording, every operation the switcher can keep joins the macro.
    s.SetIncomingObserver([weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::string leftOut;
        uint16_t slot = 0;
        {
            std::lock_guard<std::mutex> l(st->mu);
            if (st->macro.recordStatus == 0)
                return;
            // An empty result has two meanings: a command that is no macro step is passed over in
            // silence, while a step without an operation is noted as left out.
            const Bytes r = SimMacroRecordOf(a.bytes);
            st->recorded.insert(st->recorded.end(), r.begin(), r.end());
            if (r.empty() && SimMacroIsStep(a.bytes)) {
                leftOut = CodeText(AtomCode(a.bytes));
                slot = st->macro.recordIndex;
                st->macro.leftOut.push_back(leftOut);
            }
        }
        // A step no operation stands for is named, so the operator knows the macro lacks it.
        if (!leftOut.empty())
            std::fprintf(stderr, "sim switcher: macro %u: \"%s\" has no macro operation; the step is not recorded\n",
                         unsigned(slot) + 1, leftOut.c_str());
    });

    State* raw = mState.get();
    SimSwitcher* sim = &s;
    // The thread gets plain pointers; the destructor joins it before the state is released.
    mState->runner = std::thread([raw, sim] { Run(*raw, *sim); });

    s.SetHandler(FourCC("MSRc"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::string name, description;
        if (a.bytes.size() < 14 || !TwoTexts(a.bytes, 10, 14, name, description))
            return;
        const uint16_t index = Get16(a.bytes, 8);
        Bytes report;
        {
            std::lock_guard<std::mutex> l(st->mu);
            if (index >= st->slots.size())
                return;
            st->macro.recordStatus = 1;
            st->macro.recordIndex = index;
            st->recordingName = name;
            st->recordingDescription = description;
            // A new start during a recording discards what was collected so far.
            st->recorded.clear();
            st->macro.leftOut.clear();
            report = st->RecordReport();
        }
        sw.SendAtom(report);
    });

    s.SetHandler(FourCC("MSlp"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 12)
            return;
        std::lock_guard<std::mutex> l(st->mu);
        if (st->macro.recordStatus == 0)
            return;
        st->macro.pauses++;
        // Only tallied and not answered; outside a recording the command has no effect.
        st->macro.pausedFrames += Get32(a.bytes, 8);
    });

    s.SetHandler(FourCC("MRCP"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 12)
            return;
        Bytes report;
        {
            std::lock_guard<std::mutex> l(st->mu);
            // The loop setting changes only when mask bit 0 is set, but the report is sent either
            // way.
            if (Get8(a.bytes, 8) & 1)
                st->macro.loop = Get8(a.bytes, 9) != 0;
            report = st->RunReport();
        }
        sw.SendAtom(report);
    });

    s.SetHandler(FourCC("CMPr"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::string name, description;
        // Both texts must fit the atom even if the mask selects just one; the other is read and
        // dropped.
        if (a.bytes.size() < 16 || !TwoTexts(a.bytes, 12, 16, name, description))
            return;
        const uint8_t mask = Get8(a.bytes, 8);
        const uint16_t index = Get16(a.bytes, 10);
        Bytes report;
        {
            std::lock_guard<std::mutex> l(st->mu);
            if (index >= st->slots.size())
                return;
            State::Slot& slot = st->slots[index];
            if (mask & 1)
                slot.slot.name = name;
            if (mask & 2)
                slot.slot.description = description;
            report = st->SlotReport(index);
        }
        sw.SendAtom(report);
    });
    // Every slot's report is kept in the switcher's state: the used ones are in the dump, the
    // others join it once reported.
    {
        std::lock_guard<std::mutex> l(s.switcherState().mutex());
        for (size_t i = 0; i < mState->slots.size(); ++i)
            s.switcherState().Ensure(mState->SlotReport(uint16_t(i)));
    }
}

// Leaves unused slots out and sends nothing when there are none; the reports are collected under
// mu and sent after it.
void SimMacroAnswers::ReportSlots()
{
    std::vector<Bytes> out;
    {
        std::lock_guard<std::mutex> l(mState->mu);
        for (size_t i = 0; i < mState->slots.size(); ++i)
            if (mState->slots[i].used)
                out.push_back(mState->SlotReport(uint16_t(i)));
    }
    if (!out.empty())
        mSim.SendAtoms(out);
}

SimMacroAnswers::~SimMacroAnswers()
{
    {
        std::lock_guard<std::mutex> l(gMacroRegistryMutex);
        auto it = MacroRegistry().find(&mSim);
        // Erases the entry only if it is still this object's, so a newer set of answers registered
        // for the same simulator stays listed.
        if (it != MacroRegistry().end() && it->second.lock() == mState)
            MacroRegistry().erase(it);
    }
    for (const char* code : {"MAct", "MSRc", "MSlp", "MRCP", "CMPr"})
        mSim.RemoveHandler(CodeFromText(code));
    // The observer goes with the handlers, before the runner is stopped.
    mSim.SetIncomingObserver(nullptr);
    {
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
    }
    mState->cv.notify_all();
    // Joined with mu released, since the runner needs the mutex to wake up and see the stop.
    // Commands it is just running are finished first.
    if (mState->runner.joinable())
        mState->runner.join();
}

bool SimMacroAnswers::GetSlot(uint16_t index, SimMacroSlot& out, bool& used) const
{
    std::lock_guard<std::mutex> l(mState->mu);
    if (index >= mState->slots.size())
        return false;
    out = mState->slots[index].slot;
    out.index = index;
    used = mState->slots[index].used;
    return true;
}

// Returns a copy, so the caller can read it while handlers and runner go on.
SimMacroState SimMacroAnswers::state() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->macro;
}

std::shared_ptr<void> MakeSimMacroAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimMacroAnswers>(s, t);
}

} // namespace sim
