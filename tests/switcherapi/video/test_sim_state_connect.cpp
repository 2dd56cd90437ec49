// End to end against the stand-alone simulator's topologies with its full answer set: what the
// library reads after connecting is the simulator's state, every answer follows from it, the
// simulator behaves as a switcher does (transition reports, the next transition becoming the
// current one, keys and tied downstream keys going with a transition, realistic inputs, clocks
// and decks that run), and a reconnecting client gets the current state.
#include "AllAnswers.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "VynSwitcherAudioAPI.h"
#include "VeltrixAnswers.h"
#include "VynCommon.h"
#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherMacroAPI.h"
#include "VynSwitcherPrivate.h"
#include "VynSwitcherVideoFeaturesAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {


using switchertest::WaitFor;

// One parameter of the suites below. It holds a function rather than a topology, so each test
// builds its own copy in SetUp and nothing is built while the program's statics are set up.
struct TopologyCase {
    const char* name;
    std::function<sim::Topology()> make;
};
// GoogleTest finds this overload by argument lookup and prints the name; without it a failing
// parameter would be shown as raw bytes.
void PrintTo(const TopologyCase& c, std::ostream* os) { *os << c.name; }

// The order matters: the suites for the large and the studio switcher pick their entry by index, 1
// and 3, so a new topology belongs at the end.
const TopologyCase kTopologies[] = {
    {"small", [] { return sim::Topology::Small(4); }},
    {"large", [] { return sim::Topology::Large(false); }},
    {"recording", [] { return sim::Topology::Large(true); }},
    {"studio", [] { return sim::Topology::Studio(); }},
};

// All elements of an iterator made by `create`, with a reference each.
template <class Element, class Iterator> std::vector<Element*> All(const std::function<HRESULT(LPVOID*)>& create)
{
    // `create` hides which object makes the iterator. A failed creation gives an empty list rather
    // than an error, so callers compare the size with the topology where the number matters. Each
    // element must be released by the caller, normally through ReleaseAll.
    std::vector<Element*> out;
    Iterator* it = nullptr;
    if (create(reinterpret_cast<LPVOID*>(&it)) != S_OK || !it)
        return out;
    Element* e = nullptr;
    // Next passes on a reference with each S_OK; the first other result ends the loop with `e` not
    // added.
    while (it->Next(&e) == S_OK)
        out.push_back(e);
    it->Release();
    return out;
}

// Emptying the list after the releases makes a second call harmless, which Disconnect relies on
// when it runs once in a test and again in TearDown.
template <class T> void ReleaseAll(std::vector<T*>& v)
{
    for (T* e : v)
        e->Release();
    v.clear();
}

// Returns null when the object lacks the interface and records no failure itself; a caller that
// needs the interface asserts on the result. The reference belongs to the caller.
template <class I> I* Query(IUnknown* from, REFIID iid)
{
    I* out = nullptr;
    return from->QueryInterface(iid, reinterpret_cast<LPVOID*>(&out)) == S_OK ? out : nullptr;
}

// Every test gets its own simulator, full answer set and connected client. The helpers read both
// ends: the getters show what the library holds, State shows what the simulator holds, and the
// tests demand that they agree.
class SimStateConnect : public ::testing::TestWithParam<TopologyCase> {
protected:
    void SetUp() override
    {
        topology = GetParam().make();
        // `options` is read here, so a derived fixture has to fill it in its constructor, which
        // runs before SetUp. Changes made later have no effect on this simulator.
        s = std::make_unique<sim::SimSwitcher>(topology, options);
        answers = std::make_unique<sim::SimAllAnswers>(*s, topology);
        ASSERT_TRUE(s->Start()) << s->error();
        Connect();
    }
    // Releases the client's interfaces first, then the answers built on the simulator, and stops
    // the simulator last.
    void TearDown() override
    {
        Disconnect();
        answers.reset();
        if (s)
            s->Stop();
    }
    // Also used for the second session of the reconnect test, so it fills the lists from scratch
    // and expects them empty or released. The size checks let later code index `blocks` and `dsks`
    // by the topology's numbers.
    void Connect()
    {
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;
        blocks = All<IVynSwitcherMixEffectBlock, IVynSwitcherMixEffectBlockIterator>(
            [&](LPVOID* it) { return root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it); });
        ASSERT_EQ(blocks.size(), topology.meBlocks);
        dsks = All<IVynSwitcherDownstreamKey, IVynSwitcherDownstreamKeyIterator>(
            [&](LPVOID* it) { return root->CreateIterator(IID_IVynSwitcherDownstreamKeyIterator, it); });
        ASSERT_EQ(dsks.size(), topology.downstreamKeyers);
    }
    // Gives back the elements before the root that made them. Setting root to null allows TearDown
    // to call this again after a test has already disconnected.
    void Disconnect()
    {
        ReleaseAll(blocks);
        ReleaseAll(dsks);
        if (root)
            root->Release();
        root = nullptr;
    }
    // The simulator's current state message of this code and key bytes (from offset 8), decoded
    // with its own offsets.
    sim::DecodedAtom State(const char (&code)[5], std::vector<uint8_t> key) const
    {
        // The probe carries only the code and the key bytes, which is what the state store looks
        // up. For keyer 1 of block 0, {0, 1} fills bytes 8 and 9. The array parameter makes a code
        // of other than four letters a compile error.
        sim::Bytes probe = sim::MakeAtom(code, 16);
        for (size_t i = 0; i < key.size(); ++i)
            probe[8 + i] = key[i];
        sim::DecodedAtom d;
        // Reads the simulator directly and doesn't wait. After a command, wait for its effect
        // before comparing, or the two ends may be at different points. A message that isn't kept
        // is a recorded failure and gives an empty atom.
        const sim::Bytes kept = s->switcherState().Get(probe);
        EXPECT_FALSE(kept.empty()) << code;
        if (!kept.empty()) {
            EXPECT_TRUE(sim::DecodeCatalogueAtom(kept, d)) << code;
        }
        return d;
    }
    std::vector<IVynSwitcherKey*> Keys(uint8_t b)
    {
        // Built anew on each call. The caller owns the references and has to pass the list to
        // ReleaseAll.
        return All<IVynSwitcherKey, IVynSwitcherKeyIterator>(
            [&](LPVOID* it) { return blocks[b]->CreateIterator(IID_IVynSwitcherKeyIterator, it); });
    }
    VynSwitcherInputId Program(uint8_t b)
    {
        // Starts at -1, so that a getter which writes nothing isn't mistaken for one that reports
        // input 0.
        VynSwitcherInputId id = -1;
        blocks[b]->GetProgramInput(&id);
        return id;
    }
    VynSwitcherInputId Preview(uint8_t b)
    {
        VynSwitcherInputId id = -1;
        blocks[b]->GetPreviewInput(&id);
        return id;
    }
    uint32_t FramesRemaining(uint8_t b)
    {
        uint32_t frames = 0;
        blocks[b]->GetTransitionFramesRemaining(&frames);
        return frames;
    }
    // Every getter of blocks, transitions, keyers and downstream keyers against the state.
    void ExpectGettersFollowTheState()
    {
        // Walks each block and downstream keyer and compares getter by getter with the simulator's
        // kept messages. Call it when no transition is running: the two sides are read one after
        // the other, and a moving position or frame count could change in between.
        for (uint8_t b = 0; b < blocks.size(); ++b) {
            SCOPED_TRACE("block " + std::to_string(b));
            IVynSwitcherMixEffectBlock* block = blocks[b];
            EXPECT_EQ(Program(b), VynSwitcherInputId(State("PrgI", {b}).get("input")));
            EXPECT_EQ(Preview(b), VynSwitcherInputId(State("PrvI", {b}).get("input")));
            bool flag = true;
            ASSERT_EQ(block->GetPreviewLive(&flag), S_OK);
            EXPECT_EQ(flag, State("PrvI", {b}).get("live") != 0);
            ASSERT_EQ(block->GetPreviewTransition(&flag), S_OK);
            EXPECT_EQ(flag, State("TrPr", {b}).get("on") != 0);
            const sim::DecodedAtom position = State("TrPs", {b});
            ASSERT_EQ(block->GetInTransition(&flag), S_OK);
            EXPECT_EQ(flag, position.get("in_transition") != 0);
            EXPECT_EQ(FramesRemaining(b), position.get("remaining"));
            double p = -1;
            ASSERT_EQ(block->GetTransitionPosition(&p), S_OK);
            // The wire holds the position in ten-thousandths: 5000 is 0.5, half-way.
            EXPECT_DOUBLE_EQ(p, position.get("position") / 10000.0);
            uint32_t v = 0;
            ASSERT_EQ(block->GetFadeToBlackRate(&v), S_OK);
            EXPECT_EQ(v, State("FtbP", {b}).get("rate"));
            const sim::DecodedAtom ftb = State("FtbS", {b});
            ASSERT_EQ(block->GetFadeToBlackFramesRemaining(&v), S_OK);
            EXPECT_EQ(v, ftb.get("remaining"));
            ASSERT_EQ(block->GetFadeToBlackFullyBlack(&flag), S_OK);
            EXPECT_EQ(flag, ftb.get("black") != 0);
            ASSERT_EQ(block->GetFadeToBlackInTransition(&flag), S_OK);
            EXPECT_EQ(flag, ftb.get("fading") != 0);

            auto* tp = Query<IVynSwitcherTransitionParameters>(block, IID_IVynSwitcherTransitionParameters);
            ASSERT_NE(tp, nullptr);
            const sim::DecodedAtom sel = State("TrSS", {b});
            uint32_t style = 0, next = 0;
            ASSERT_EQ(tp->GetTransitionStyle(&style), S_OK);
            ASSERT_EQ(tp->GetNextTransitionStyle(&next), S_OK);
            // The getters return four-character codes and the wire holds numbers, so the values
            // can't be compared directly. What must match is whether the current and the next
            // style are the same.
            EXPECT_EQ(style == next, sel.get("style") == sel.get("next_style"));
            ASSERT_EQ(tp->GetTransitionSelection(&v), S_OK);
            EXPECT_EQ(v, sel.get("selection"));
            ASSERT_EQ(tp->GetNextTransitionSelection(&v), S_OK);
            EXPECT_EQ(v, sel.get("next_selection"));
            tp->Release();

            auto* mix = Query<IVynSwitcherTransitionMixParameters>(block, IID_IVynSwitcherTransitionMixParameters);
            ASSERT_NE(mix, nullptr);
            ASSERT_EQ(mix->GetRate(&v), S_OK);
            EXPECT_EQ(v, State("TMxP", {b}).get("rate"));
            mix->Release();
            auto* dip = Query<IVynSwitcherTransitionDipParameters>(block, IID_IVynSwitcherTransitionDipParameters);
            ASSERT_NE(dip, nullptr);
            ASSERT_EQ(dip->GetRate(&v), S_OK);
            EXPECT_EQ(v, State("TDpP", {b}).get("rate"));
            VynSwitcherInputId input = -1;
            ASSERT_EQ(dip->GetInputDip(&input), S_OK);
            EXPECT_EQ(input, VynSwitcherInputId(State("TDpP", {b}).get("input")));
            dip->Release();
            auto* wipe = Query<IVynSwitcherTransitionWipeParameters>(block, IID_IVynSwitcherTransitionWipeParameters);
            ASSERT_NE(wipe, nullptr);
            ASSERT_EQ(wipe->GetRate(&v), S_OK);
            EXPECT_EQ(v, State("TWpP", {b}).get("rate"));
            double d = -1;
            ASSERT_EQ(wipe->GetSymmetry(&d), S_OK);
            // Symmetry is scaled like the position, with 10000 on the wire for 1.0.
            EXPECT_DOUBLE_EQ(d, State("TWpP", {b}).get("symmetry") / 10000.0);
            wipe->Release();
            // The DVE and stinger parameters are checked only on topologies that have them, since
            // their state messages and interfaces depend on the hardware.
            if (topology.dve) {
                auto* dve = Query<IVynSwitcherTransitionDVEParameters>(block, IID_IVynSwitcherTransitionDVEParameters);
                ASSERT_NE(dve, nullptr);
                ASSERT_EQ(dve->GetRate(&v), S_OK);
                EXPECT_EQ(v, State("TDvP", {b}).get("rate"));
                ASSERT_EQ(dve->GetLogoRate(&v), S_OK);
                EXPECT_EQ(v, State("TDvP", {b}).get("logo_rate"));
                dve->Release();
            }
            if (topology.stinger) {
                auto* st = Query<IVynSwitcherTransitionStingerParameters>(
                    block, IID_IVynSwitcherTransitionStingerParameters);
                ASSERT_NE(st, nullptr);
                ASSERT_EQ(st->GetClipDuration(&v), S_OK);
                EXPECT_EQ(v, State("TStP", {b}).get("duration"));
                ASSERT_EQ(st->GetMixRate(&v), S_OK);
                EXPECT_EQ(v, State("TStP", {b}).get("mix_rate"));
                st->Release();
            }

            std::vector<IVynSwitcherKey*> keys = Keys(b);
            for (uint8_t k = 0; k < keys.size(); ++k) {
                SCOPED_TRACE("keyer " + std::to_string(k));
                ASSERT_EQ(keys[k]->GetOnAir(&flag), S_OK);
                EXPECT_EQ(flag, State("KeOn", {b, k}).get("on_air") != 0);
                // Fill, cut and masked come from the same message, so it is fetched once for the
                // three getters.
                const sim::DecodedAtom basic = State("KeBP", {b, k});
                int64_t in = -1;
                ASSERT_EQ(keys[k]->GetInputFill(&in), S_OK);
                EXPECT_EQ(in, int64_t(basic.get("fill")));
                ASSERT_EQ(keys[k]->GetInputCut(&in), S_OK);
                EXPECT_EQ(in, int64_t(basic.get("cut")));
                ASSERT_EQ(keys[k]->GetMasked(&flag), S_OK);
                EXPECT_EQ(flag, basic.get("masked") != 0);
            }
            ReleaseAll(keys);
        }
        for (uint8_t d = 0; d < dsks.size(); ++d) {
            SCOPED_TRACE("downstream keyer " + std::to_string(d));
            // A downstream keyer's values are spread over several messages: the on-air and
            // transition state in one, rate and tie in another, the inputs in a third. A getter
            // that reads from the wrong one is caught here.
            const sim::DecodedAtom state = State("DskS", {d});
            const sim::DecodedAtom config = State("DskP", {d});
            bool flag = true;
            ASSERT_EQ(dsks[d]->GetOnAir(&flag), S_OK);
            EXPECT_EQ(flag, state.get("on_air") != 0);
            ASSERT_EQ(dsks[d]->IsTransitioning(&flag), S_OK);
            EXPECT_EQ(flag, state.get("in_transition") != 0);
            uint32_t v = 0;
            ASSERT_EQ(dsks[d]->GetRate(&v), S_OK);
            EXPECT_EQ(v, config.get("rate"));
            ASSERT_EQ(dsks[d]->GetFramesRemaining(&v), S_OK);
            EXPECT_EQ(v, state.get("remaining"));
            ASSERT_EQ(dsks[d]->GetTie(&flag), S_OK);
            EXPECT_EQ(flag, config.get("tie") != 0);
            int64_t in = -1;
            ASSERT_EQ(dsks[d]->GetInputFill(&in), S_OK);
            EXPECT_EQ(in, int64_t(State("DskB", {d}).get("fill")));
        }
    }

    sim::Topology topology;
    sim::SimOptions options;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimAllAnswers> answers;
    IVynSwitcher* root = nullptr;
    std::vector<IVynSwitcherMixEffectBlock*> blocks;
    std::vector<IVynSwitcherDownstreamKey*> dsks;
};

TEST_P(SimStateConnect, TheClientReadsTheSimulatorsStateAndACutFollowsFromIt)
{
    ExpectGettersFollowTheState();
    // A switcher has something on its buses and rates to run with.
    const VynSwitcherInputId program = Program(0), preview = Preview(0);
    // With equal inputs on both buses the cut below would change nothing and the test would prove
    // nothing.
    EXPECT_NE(program, preview);
    // Between transitions the frames remaining are the whole rate of the transition to come.
    EXPECT_EQ(FramesRemaining(0), 25u);

    ASSERT_EQ(blocks[0]->PerformCut(), S_OK);
    // Both buses are tested in one condition because their reports may arrive one after the other;
    // for a moment programme and preview can show the same input.
    ASSERT_TRUE(WaitFor([&] { return Program(0) == preview && Preview(0) == program; }));
    ExpectGettersFollowTheState();
}

TEST_P(SimStateConnect, RateChangesAreAnsweredWithTheTransitionReports)
{
    auto* mix = Query<IVynSwitcherTransitionMixParameters>(blocks[0], IID_IVynSwitcherTransitionMixParameters);
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->SetRate(40), S_OK);
    // No transition runs here, so the switcher must report the new rate as the frames remaining
    // without being asked.
    EXPECT_TRUE(WaitFor([&] { return FramesRemaining(0) == 40; }));
    mix->Release();
    // A next style with another rate: its rate is remaining.
    auto* tp = Query<IVynSwitcherTransitionParameters>(blocks[0], IID_IVynSwitcherTransitionParameters);
    auto* dip = Query<IVynSwitcherTransitionDipParameters>(blocks[0], IID_IVynSwitcherTransitionDipParameters);
    // The dip rate is set before the style is chosen. Mix stands at 40 and dip at 12, so 12 frames
    // remaining can only come from the change of style.
    ASSERT_EQ(dip->SetRate(12), S_OK);
    ASSERT_EQ(tp->SetNextTransitionStyle(VynFourCC("dipp")), S_OK);
    EXPECT_TRUE(WaitFor([&] { return FramesRemaining(0) == 12; }));
    tp->Release();
    dip->Release();

    ASSERT_EQ(blocks[0]->SetFadeToBlackRate(30), S_OK);
    // Fade to black follows the same rule: idle, its frames remaining equal its rate.
    EXPECT_TRUE(WaitFor([&] {
        uint32_t v = 0;
        return blocks[0]->GetFadeToBlackFramesRemaining(&v) == S_OK && v == 30;
    }));
    // The rate of each downstream keyer is checked on its own, so an answer that carried the wrong
    // index would leave one of them waiting.
    for (IVynSwitcherDownstreamKey* dsk : dsks) {
        ASSERT_EQ(dsk->SetRate(20), S_OK);
        EXPECT_TRUE(WaitFor([&] {
            uint32_t v = 0;
            return dsk->GetFramesRemaining(&v) == S_OK && v == 20;
        }));
    }
    ExpectGettersFollowTheState();
}

TEST_P(SimStateConnect, TheNextTransitionBecomesTheCurrentOneAndTakesWhatItSelects)
{
    std::vector<IVynSwitcherKey*> keys = Keys(0);
    auto* tp = Query<IVynSwitcherTransitionParameters>(blocks[0], IID_IVynSwitcherTransitionParameters);
    auto* wipe = Query<IVynSwitcherTransitionWipeParameters>(blocks[0], IID_IVynSwitcherTransitionWipeParameters);
    // Three frames keep the transitions of this test short. The same number serves at the end to
    // tell that the switcher is idle again with the wipe selected.
    ASSERT_EQ(wipe->SetRate(3), S_OK);
    ASSERT_EQ(tp->SetNextTransitionStyle(VynFourCC("wipe")), S_OK);
    // The selection is a bit mask: 1 is the background, 2 the first key, so 3 takes both.
    const uint32_t selection = keys.empty() ? 1u : 3u; // background, and key 1 where there is one
    ASSERT_EQ(tp->SetNextTransitionSelection(selection), S_OK);
    // The auto below must find the selection in place, so the test waits until the switcher has
    // confirmed it.
    ASSERT_TRUE(WaitFor([&] {
        uint32_t v = 0;
        return tp->GetNextTransitionSelection(&v) == S_OK && v == selection;
    }));
    // Downstream key 1 is tied to the transition.
    if (!dsks.empty()) {
        ASSERT_EQ(dsks[0]->SetTie(true), S_OK);
    }
    const VynSwitcherInputId program = Program(0), preview = Preview(0);
    ASSERT_EQ(blocks[0]->PerformAutoTransition(), S_OK);
    // Waits for both the swap and the end of the transition. The bus change alone isn't enough, as
    // the report that the transition is over may come after it.
    ASSERT_TRUE(WaitFor([&] {
        bool in = true;
        return Program(0) == preview && blocks[0]->GetInTransition(&in) == S_OK && !in;
    }));
    EXPECT_EQ(Preview(0), program);
    uint32_t style = 0, v = 0;
    // The wipe was chosen as the next transition; having run, it must now be reported as the
    // current one, together with its selection.
    EXPECT_TRUE(WaitFor([&] { return tp->GetTransitionStyle(&style) == S_OK && style == VynFourCC("wipe"); }));
    ASSERT_EQ(tp->GetTransitionSelection(&v), S_OK);
    EXPECT_EQ(v, selection);
    bool on = false;
    if (!dsks.empty()) {
        EXPECT_TRUE(WaitFor([&] { return dsks[0]->GetOnAir(&on) == S_OK && on; }));
        // Untied before the second auto. Still tied, the downstream key would go off air with that
        // transition and the check further down would fail.
        ASSERT_EQ(dsks[0]->SetTie(false), S_OK);
        ASSERT_TRUE(WaitFor([&] { return dsks[0]->GetTie(&on) == S_OK && !on; }));
    }
    if (!keys.empty()) {
        EXPECT_TRUE(WaitFor([&] { return keys[0]->GetOnAir(&on) == S_OK && on; }));
        // A key-only transition takes the key off and leaves the buses.
        ASSERT_EQ(tp->SetNextTransitionSelection(2), S_OK);
        ASSERT_TRUE(WaitFor([&] { return tp->GetNextTransitionSelection(&v) == S_OK && v == 2; }));
        ASSERT_EQ(blocks[0]->PerformAutoTransition(), S_OK);
        EXPECT_TRUE(WaitFor([&] { return keys[0]->GetOnAir(&on) == S_OK && !on; }));
        // `preview` was put on programme by the first auto. It is still there, since the
        // background wasn't part of the second one.
        EXPECT_EQ(Program(0), preview);
    }
    if (!dsks.empty()) {
        // Untied, it stays on air.
        EXPECT_TRUE(dsks[0]->GetOnAir(&on) == S_OK && on);
    }
    // The key may be off air before the transition is reported as finished. Waiting for idle and
    // the full three frames lets the comparison below see a state that no longer moves.
    EXPECT_TRUE(WaitFor([&] {
        bool in = true;
        return blocks[0]->GetInTransition(&in) == S_OK && !in && FramesRemaining(0) == 3;
    }));
    ExpectGettersFollowTheState();
    tp->Release();
    wipe->Release();
    ReleaseAll(keys);
}

TEST_P(SimStateConnect, AReconnectGetsTheSwitchersCurrentState)
{
    const VynSwitcherInputId program = Program(0), preview = Preview(0);
    // The test moves several values away from what a fresh simulator holds: buses, mix rate, fade
    // to black rate and a key. Only then can the second connection show that it reads current
    // values and not initial ones.
    ASSERT_EQ(blocks[0]->PerformCut(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Program(0) == preview; }));
    auto* mix = Query<IVynSwitcherTransitionMixParameters>(blocks[0], IID_IVynSwitcherTransitionMixParameters);
    ASSERT_EQ(mix->SetRate(50), S_OK);
    ASSERT_TRUE(WaitFor([&] { return FramesRemaining(0) == 50; }));
    mix->Release();
    ASSERT_EQ(blocks[0]->SetFadeToBlackRate(7), S_OK);
    std::vector<IVynSwitcherKey*> keys = Keys(0);
    if (!keys.empty()) {
        ASSERT_EQ(keys[0]->SetOnAir(true), S_OK);
    }
    // The last commands must have been answered before the client goes. Otherwise the connection
    // could close with a change still under way and the new session would rightly show the old
    // value.
    ASSERT_TRUE(WaitFor([&] {
        bool on = false;
        uint32_t v = 0;
        return blocks[0]->GetFadeToBlackRate(&v) == S_OK && v == 7 &&
               (keys.empty() || (keys[0]->GetOnAir(&on) == S_OK && on));
    }));
    ReleaseAll(keys);

    Disconnect();
    // Releasing the interfaces only begins the end of the session. Waiting for the closed state
    // ensures that Connect opens a new one instead of meeting the old one.
    ASSERT_TRUE(s->WaitForState(sim::SessionState::Closed, std::chrono::milliseconds(3000)));
    Connect();
    // No waiting is needed from here on: the initial state has been read by the time the
    // connection is made, so the getters have to be right at once.
    EXPECT_EQ(Program(0), preview);
    EXPECT_EQ(Preview(0), program);
    EXPECT_EQ(FramesRemaining(0), 50u);
    uint32_t v = 0;
    ASSERT_EQ(blocks[0]->GetFadeToBlackRate(&v), S_OK);
    EXPECT_EQ(v, 7u);
    keys = Keys(0);
    if (!keys.empty()) {
        bool on = false;
        ASSERT_EQ(keys[0]->GetOnAir(&on), S_OK);
        EXPECT_TRUE(on);
    }
    ReleaseAll(keys);
    ExpectGettersFollowTheState();
}

TEST_P(SimStateConnect, AnswersFollowAChangeTheSwitcherReportedItself)
{
    // The switcher's own panel puts another input on programme; a cut then swaps that one.
    const VynSwitcherInputId preview = Preview(0);
    const VynSwitcherInputId panel = topology.inputs[2].id;
    // Sent without a command from the client, as when somebody presses a button on the panel. The
    // same report has to move the simulator's kept state, because the next answer is worked out
    // from it.
    s->SendAtom(sim::BuildProgramInput(0, uint16_t(panel)));
    ASSERT_TRUE(WaitFor([&] { return Program(0) == panel; }));
    ASSERT_EQ(blocks[0]->PerformCut(), S_OK);
    // The input set from the panel must end up on preview. The former programme there would show
    // that the cut was answered from a stale value.
    ASSERT_TRUE(WaitFor([&] { return Program(0) == preview && Preview(0) == panel; }));

    if (topology.classicAudio) {
        IVynSwitcherAudioMixer* mixer = Query<IVynSwitcherAudioMixer>(root, IID_IVynSwitcherAudioMixer);
        ASSERT_NE(mixer, nullptr);
        // The panel's master gain stays when the balance changes.
        s->SendAtom(sim::BuildCatalogueAtom("AMMO", {{"gain", 12345}}));
        double gain = 0;
        ASSERT_TRUE(WaitFor([&] {
            double g = 0;
            // The assignment inside the condition keeps the library's reading for the comparison
            // after the balance change. The gain is compared raw with 12345 on the simulator's
            // side only, as the getter returns another unit.
            return mixer->GetProgramOutGain(&g) == S_OK && (gain = g) != 0 && State("AMMO", {}).get("gain") == 12345;
        }));
        ASSERT_EQ(mixer->SetProgramOutBalance(0.5), S_OK);
        ASSERT_TRUE(WaitFor([&] { return State("AMMO", {}).get("balance") != 0; }));
        // Gain and balance share one message, so the answer to a balance command repeats the gain.
        // It has to be the gain from the panel; a default in its place would overwrite the
        // client's value.
        EXPECT_EQ(State("AMMO", {}).get("gain"), 12345u);
        double after = 0;
        ASSERT_EQ(mixer->GetProgramOutGain(&after), S_OK);
        EXPECT_DOUBLE_EQ(after, gain);
        mixer->Release();
    }
    ExpectGettersFollowTheState();
}

TEST_P(SimStateConnect, InputsAreUsableWhereTheirKindIs)
{
    std::vector<IVynSwitcherInput*> inputs =
        All<IVynSwitcherInput, IVynSwitcherInputIterator>(
            [&](LPVOID* it) { return root->CreateIterator(IID_IVynSwitcherInputIterator, it); });
    ASSERT_EQ(inputs.size(), topology.inputs.size());
    std::set<std::string> shortNames;
    std::set<uint32_t> kinds;
    // One mask for each block, indexed by block number, so a topology in this suite may have at
    // most four blocks.
    uint32_t blockMasks[4] = {};
    for (uint8_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b]->GetInputAvailabilityMask(&blockMasks[b]), S_OK);
    }
    for (IVynSwitcherInput* in : inputs) {
        CFStringRef name = nullptr;
        ASSERT_EQ(in->GetShortName(&name), S_OK);
        // Room for seven bytes and the terminator, enough for a short name.
        char text[8] = {};
        CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
        CFRelease(name);
        // insert reports false in `second` when the name is already in the set, so a duplicate is
        // found at the input that repeats it.
        EXPECT_TRUE(shortNames.insert(text).second) << "short name used twice: " << text;
        uint32_t kind = 0, availability = 0;
        ASSERT_EQ(in->GetPortType(&kind), S_OK);
        ASSERT_EQ(in->GetInputAvailability(&availability), S_OK);
        kinds.insert(kind);
        // Two groups are exempt from the block check below: outputs, which aren't general sources
        // for a block, and the key half of a media player, which serves as a cut and not as a
        // picture.
        const bool output = kind == VynFourCC("auxo") || kind == VynFourCC("mebo");
        const bool keySource = kind == VynFourCC("mpct");
        if (kind == VynFourCC("mlvw")) { // a multiview's status window: shown there only
            // Exactly the multiview bit and nothing else. The continue skips the checks below,
            // which demand wider use.
            EXPECT_EQ(availability, 8u) << text;
            continue;
        }
        for (uint8_t b = 0; b < blocks.size(); ++b)
            if (!output && !keySource) {
                // A block's mask holds the bits that stand for it. One bit in common is enough for
                // the input to be selectable there, and ordinary sources must share one with each
                // block.
                EXPECT_NE(availability & blockMasks[b], 0u) << text << " on block " << int(b);
            }
        if (kind != VynFourCC("auxo")) {
            EXPECT_NE(availability & 4u, 0u) << text << " is no aux source"; // aux outputs list it
        if (kind != VynFourCC("auxo")) {
            EXPECT_NE(availability & 8u, 0u) << text << " is no multiview source";
        }
        }
        if (keySource) {
            // 4, 8 and 64 add up to 76. Comparing the whole value, not single bits, also proves
            // that no block bit is set.
            EXPECT_EQ(availability, 4u | 8u | 64u) << text;
        }
        if (kind == VynFourCC("auxo")) {
            // An aux output can't be chosen as a source anywhere, so no bit may be set.
            EXPECT_EQ(availability, 0u) << text;
        }
    }
    // Each topology has to offer at least one input of these kinds; without the check an input
    // list that lacked a whole kind would pass the loop above.
    for (uint32_t kind : {VynFourCC("extn"), VynFourCC("blak"), VynFourCC("colb"), VynFourCC("colg"), VynFourCC("mebo")}) {
        EXPECT_TRUE(kinds.count(kind)) << "no input of kind " << std::string(reinterpret_cast<const char*>(&kind), 4);
    }
    if (topology.mediaPlayers) {
        EXPECT_TRUE(kinds.count(VynFourCC("mpfl")));
        EXPECT_TRUE(kinds.count(VynFourCC("mpct")));
    }
    ReleaseAll(inputs);
}

// Runs each test once per topology. The name becomes part of the test's name, so it has to consist
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Topologies, SimStateConnect, ::testing::ValuesIn(kTopologies),
                         [](const ::testing::TestParamInfo<TopologyCase>& i) { return std::string(i.param.name); });

// The large switcher's running parts: the display clock, the time code and the decks.
class SimRunningParts : public SimStateConnect {};

TEST_P(SimRunningParts, AStartedDisplayClockRuns)
{
    IVynSwitcherInputIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherInput* aux = nullptr;
    // The display clock isn't reached from the root but by a query on this aux input. The query
    // brings its own reference, so the input can be released straight away.
    ASSERT_EQ(it->GetById(8001, &aux), S_OK);
    it->Release();
    auto* clock = Query<IVynSwitcherDisplayClock>(aux, IID_IVynSwitcherDisplayClock);
    aux->Release();
    ASSERT_NE(clock, nullptr);
    ASSERT_EQ(clock->SetClockMode(VynFourCC("dtyU")), S_OK);
    ASSERT_EQ(clock->SetStartFrom(0, 10, 0, 0), S_OK);
    ASSERT_EQ(clock->Start(), S_OK);
    // Counting up from 0:10:00:00: each requested time is later, never earlier.
    auto frames = [&] {
        // Turns hours, minutes, seconds and frames into one number at 25 frames a second, so that
        // times can be compared with a single operator. The variables stay 0 if nothing has been
        // received.
        uint8_t h = 0, m = 0, sec = 0, f = 0;
        clock->GetClockTime(&h, &m, &sec, &f);
        return ((h * 60 + m) * 60 + sec) * 25 + f;
    };
    const int start = 10 * 60 * 25;
    // GetClockTime returns the last time received and doesn't ask for a new one, so each pass
    // sends another request. Later than 15000 frames, the ten minutes set as the start, means the
    // clock has moved.
    EXPECT_TRUE(WaitFor([&] { return clock->RequestTime() == S_OK && frames() > start; }));
    ASSERT_EQ(clock->Stop(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t state = 0;
        return clock->GetClockState(&state) == S_OK && state == VynFourCC("dsST");
    }));
    clock->Release();
}

TEST_P(SimRunningParts, ATimeOfDayTimeCodeFollowsTheClock)
{
    IVynSwitcherPrivate* priv = Query<IVynSwitcherPrivate>(root, IID_IVynSwitcherPrivate);
    ASSERT_NE(priv, nullptr);
    // 1 March 2026 13:45:10 UTC, one hour east of UTC.
    ASSERT_EQ(priv->SetTimeOfDay(1772372710u, -60), S_OK);
    priv->Release();
    // The mode is confirmed before time codes are requested, so that the readings below are taken
    // in time of day mode.
    ASSERT_EQ(root->SetTimeCodeMode(VynFourCC("tmtd")), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t mode = 0;
        return root->GetTimeCodeMode(&mode) == S_OK && mode == VynFourCC("tmtd");
    }));
    uint8_t h = 0, m = 0, sec = 0, f = 0;
    bool drop = false;
    ASSERT_TRUE(WaitFor([&] {
        // Requests on each pass, as an answer arrives later than its request. 13:45:10 UTC with an
        // offset of -60 minutes is 14:45:10 local, so hour 14 shows that the offset was subtracted
        // and not added.
        return root->RequestTimeCode() == S_OK && root->GetTimeCode(&h, &m, &sec, &f, &drop) == S_OK && h == 14;
    }));
    EXPECT_EQ(m, 45);
    // The clock runs on while the test waits, so the seconds may be up to five past the ten that
    // were set.
    EXPECT_GE(sec, 10);
    EXPECT_LE(sec, 15);
    // In free run the value set is reported.
    ASSERT_EQ(root->SetTimeCodeMode(VynFourCC("tmfr")), S_OK);
    // All four parts differ, so a pair of swapped fields can't go unnoticed.
    ASSERT_EQ(root->SetTimeCode(1, 2, 3, 4), S_OK);
    EXPECT_TRUE(WaitFor([&] {
        return root->RequestTimeCode() == S_OK && root->GetTimeCode(&h, &m, &sec, &f, &drop) == S_OK && h == 1 &&
               m == 2 && sec == 3 && f == 4;
    }));
}

TEST_P(SimRunningParts, APlayingDeckAdvancesItsClipTime)
{
    IVynSwitcherQuadrelIterator* qi = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&qi)), S_OK);
    IVynSwitcherQuadrel* deck = nullptr;
    ASSERT_EQ(qi->Next(&deck), S_OK);
    qi->Release();
    // The clip time as a number of frames at 25 a second: 0:00:01:05 is 30. The hours are 16 bits
    // wide here, unlike those of the display clock.
    auto clipFrames = [&] {
        uint16_t h = 0;
        uint8_t m = 0, sec = 0, f = 0;
        deck->GetCurrentClipTime(&h, &m, &sec, &f);
        return ((h * 60 + m) * 60 + sec) * 25 + f;
    };
    // Measured from wherever the clip stands, so the test doesn't depend on the deck starting at
    // zero.
    const int before = clipFrames();
    ASSERT_EQ(deck->Play(), S_OK);
    EXPECT_TRUE(WaitFor([&] { return clipFrames() >= before + 3; }));
    ASSERT_EQ(deck->Stop(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t state = 0;
        deck->GetPlayerState(&state);
        // The zero key bytes of the probe select the first deck. The wait looks at the simulator's
        // own message, so it ends when the simulator has taken the stop, not when the client
        // assumes it.
        sim::Bytes probe = sim::MakeAtom("RXCP", 12);
        return sim::Get8(s->switcherState().Get(probe), 10) == 1;
    }));
    // Stopped, it stays where it is.
    const int stopped = clipFrames();
    // Time reports sent before the stop may still be on their way. Once everything is acknowledged
    // none is left to arrive, and a second reading that differs would mean the deck is still
    // running.
    ASSERT_TRUE(s->WaitForAllAcknowledged(std::chrono::milliseconds(2000)));
    EXPECT_EQ(clipFrames(), stopped);
    deck->Release();
}

// Only the large topology runs these tests, taken by its index in the table.
INSTANTIATE_TEST_SUITE_P(Large, SimRunningParts, ::testing::Values(kTopologies[1]),
                         [](const ::testing::TestParamInfo<TopologyCase>& i) { return std::string(i.param.name); });

// The studio switcher paced as the stand-alone simulator runs it: transitions one step per frame
// of the video mode, audio levels from a generated signal, and macros that run.
class StudioLikeASwitcher : public SimStateConnect {
protected:
    StudioLikeASwitcher()
    {
        // Set in the constructor because SetUp passes the options on to the simulator. The tests
        // of this fixture and of the one derived from it depend on real pacing: a transition lasts
        // long enough to be observed and levels go out at a steady rate.
        options.frameRatePacing = true;
        options.generatedAudio = true;
        options.configurationsReformSources = true;
    }
    // Every atom the simulator sent, each once (resends left out), in order.
    std::vector<sim::Bytes> SentAll() const
    {
        std::vector<sim::Bytes> out;
        for (const sim::SentDatagram& d : s->sentDatagrams()) {
            // Leaves out datagrams that were suppressed, that hold no more than a header, that
            // repeat an earlier one or that carry no sequence number. A resend kept here would
            // make exact counts, such as the three cuts of a macro, depend on the network.
            if (d.suppressed || d.bytes.size() <= sim::kHeaderSize || (d.flags() & sim::kFlagRetransmission) ||
                !(d.flags() & sim::kFlagSequenced))
                continue;
            std::vector<sim::Bytes> atoms;
            // A datagram can hold several atoms after its header. Splitting them in place keeps
            // the order in which they were sent.
            sim::SplitAtoms(d.bytes.data() + sim::kHeaderSize, d.bytes.size() - sim::kHeaderSize, atoms);
            for (sim::Bytes& a : atoms)
                out.push_back(std::move(a));
        }
        return out;
    }
    // Those of this code.
    std::vector<sim::Bytes> Sent(const char (&code)[5]) const
    {
        std::vector<sim::Bytes> out;
        // The list is a temporary that lives as long as the loop, so its atoms can be moved out
        // instead of copied. Use ClearRecording before the step under test if older atoms must not
        // count.
        for (sim::Bytes& a : SentAll())
            if (sim::AtomCode(a) == sim::FourCC(code))
                out.push_back(std::move(a));
        return out;
    }
};

TEST_P(StudioLikeASwitcher, AnAutoAtOneSecondTakesOneSecondOfFramesReportingEachFrame)
{
    auto* mix = Query<IVynSwitcherTransitionMixParameters>(blocks[0], IID_IVynSwitcherTransitionMixParameters);
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->SetRate(25), S_OK); // 1:00 in 1080i50
    ASSERT_TRUE(WaitFor([&] {
        uint32_t r = 0;
        return mix->GetRate(&r) == S_OK && r == 25;
    }));
    mix->Release();
    const VynSwitcherInputId pgm = Program(0), pvw = Preview(0);
    sim::SimFrameClock& clock = s->frameClock();
    ASSERT_TRUE(clock.paced());
    // 40 ms is one frame at 25 a second, so a rate of 25 frames lasts exactly one second.
    EXPECT_EQ(clock.period(), std::chrono::milliseconds(40));
    ASSERT_EQ(blocks[0]->PerformAutoTransition(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Program(0) == pvw && Preview(0) == pgm; }));
    sim::RecordedAtom start;
    // The command as the simulator recorded it. Its arrival time, turned into a frame number, is
    // the point from which the length of the transition is measured.
    ASSERT_TRUE(s->WaitForAtom(sim::FourCC("DAut"), std::chrono::milliseconds(1000), &start));
    const uint64_t started = clock.FrameAt(start.time);

    // One report per frame, frames following each other, positions k/25 of the way, the last on
    // the frame a second after the start; the bus swap goes with that last frame.
    std::vector<sim::FramedAtom> steps;
    // Byte 8 is the block. Reports of other blocks are left out, or the count and the frame
    // sequence below would be wrong.
    for (const sim::FramedAtom& f : s->framedAtoms(sim::FourCC("TrPs")))
        if (sim::Get8(f.bytes, 8) == 0)
            steps.push_back(f);
    ASSERT_EQ(steps.size(), 26u); // 24 steps, position 1.0, then the report after the swap
    for (size_t k = 1; k <= 25; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const sim::FramedAtom& f = steps[k - 1];
        EXPECT_EQ(sim::Get8(f.bytes, 9), 1);
        // Step 10 has position 4000 and 15 frames remaining, step 24 has 9600 and 1. The last step
        // must be exactly 10000, with none remaining.
        EXPECT_EQ(sim::Get16(f.bytes, 12), k == 25 ? 10000 : 10000 * k / 25);
        EXPECT_EQ(sim::Get8(f.bytes, 10), 25 - k);
        if (k > 1) {
            // Neighbouring steps lie one frame apart, so neither a skipped frame nor two steps in
            // one frame would pass.
            EXPECT_EQ(f.frame, steps[k - 2].frame + 1);
        }
        EXPECT_GE(f.sent, clock.TimeOf(f.frame)); // never ahead of its frame
    }
    EXPECT_EQ(sim::Get8(steps[25].bytes, 9), 0);
    // The closing report, no longer in transition, belongs to the same frame as position 1.0; the
    // end doesn't cost an extra frame.
    EXPECT_EQ(steps[25].frame, steps[24].frame);
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.period() * int64_t(steps[24].frame - started));
    // The command can arrive anywhere within a frame, so one frame more or less is allowed:
    // between 24 and 26 frames, 960 to 1040 ms.
    EXPECT_LE(std::llabs((took - std::chrono::seconds(1)).count()), clock.period().count()) << took.count() << " ns";
    // Measured on the clock, not by the frame numbers alone: the last step left a second (less
    // one frame at most) after the command came.
    EXPECT_GE(steps[24].sent - start.time, std::chrono::seconds(1) - clock.period());
}

// Camera control answers for every camera, not only the first: each camera device has its
// parameters after connecting (its name among them), and a change to one camera's parameter is
// answered for that camera alone.
TEST_P(StudioLikeASwitcher, EveryCameraHasItsParameters)
{
    auto* camera = Query<IVynSwitcherCameraControl>(root, IID_IVynSwitcherCameraControl);
    ASSERT_NE(camera, nullptr);
    // A sample of devices from the first to the twentieth, so an answer set that served camera 1
    // alone fails at the second.
    for (uint32_t device : {1u, 2u, 5u, 8u, 20u}) {
        SCOPED_TRACE("camera " + std::to_string(device));
        int16_t balance[2] = {0, 0};
        // Tells the call how many values fit; afterwards it holds how many there are.
        uint32_t n = 2;
        ASSERT_EQ(camera->GetInt16s(device, 1, 2, &n, balance), S_OK);
        EXPECT_EQ(n, 2u);
        EXPECT_EQ(balance[0], 5600);
        CFStringRef name = nullptr;
        ASSERT_EQ(camera->GetString(device, 5, 0, &name), S_OK);
        std::string text;
        VynstringToStdString(name, text);
        CFRelease(name);
        // The number in the name shows that each device got its own text and not a copy of the
        // first camera's.
        EXPECT_EQ(text, "Camera " + std::to_string(device));
    }
    const int16_t warmer[2] = {3200, 10};
    ASSERT_EQ(camera->SetInt16s(5, 1, 2, 2, warmer), S_OK);
    auto balanceOf = [&](uint32_t device) {
        // Gives -1 when the call fails, a value that matches neither 3200 nor 5600, so a failure
        // can't look like an answer.
        int16_t v[2] = {0, 0};
        uint32_t n = 2;
        return camera->GetInt16s(device, 1, 2, &n, v) == S_OK ? v[0] : int16_t(-1);
    };
    ASSERT_TRUE(WaitFor([&] { return balanceOf(5) == 3200; }));
    // Read after camera 5 has changed. Its two neighbours are the likeliest to be hit by an index
    // that is off by one.
    EXPECT_EQ(balanceOf(4), 5600);
    EXPECT_EQ(balanceOf(6), 5600);
    camera->Release();
}

TEST_P(StudioLikeASwitcher, AMacroOfThreeCutsRecordsRunsAndComesBack)
{
    auto* control = Query<IVynSwitcherMacroControl>(root, IID_IVynSwitcherMacroControl);
    auto* pool = Query<IVynSwitcherMacroPool>(root, IID_IVynSwitcherMacroPool);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(pool, nullptr);
    constexpr uint32_t kSlot = 10;
    CFStringRef name = CFStringCreateWithCString(nullptr, "Three cuts", kCFStringEncodingUTF8);
    CFStringRef description = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
    ASSERT_EQ(control->Record(kSlot, name, description), S_OK);
    CFRelease(name);
    CFRelease(description);
    // Cuts made before the switcher reports that it is recording would not be part of the macro.
    ASSERT_TRUE(WaitFor([&] {
        uint32_t status = 0, index = 0;
        return control->GetRecordStatus(&status, &index) == S_OK && status != 0;
    }));
    const VynSwitcherInputId a = Program(0), b = Preview(0);
    for (int cut = 0; cut < 3; ++cut) {
        ASSERT_EQ(blocks[0]->PerformCut(), S_OK);
        // The buses swap with each cut: b, a, b. Waiting for every one keeps the cuts apart, and
        // an odd number leaves b on programme, so running the macro has a visible effect.
        const VynSwitcherInputId want = cut % 2 ? a : b;
        ASSERT_TRUE(WaitFor([&] { return Program(0) == want; }));
    }
    ASSERT_EQ(control->StopRecording(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        bool valid = false;
        return pool->IsValid(kSlot, &valid) == S_OK && valid;
    }));
    ASSERT_EQ(Program(0), b);

    // Running it: "running", the three cuts, then idle.
    s->ClearRecording();
    ASSERT_EQ(control->Run(kSlot), S_OK);
    // One report when the macro starts and one when it ends. Two of them mean that the whole run
    // is in the recording.
    ASSERT_TRUE(WaitFor([&] { return Sent("MRPr").size() >= 2; }));
    EXPECT_TRUE(WaitFor([&] {
        // The status starts at a number that isn't the expected 0, so only a real answer satisfies
        // the condition.
        uint32_t status = 9, index = 0;
        bool loop = true;
        return control->GetRunStatus(&status, &loop, &index) == S_OK && status == 0 && index == kSlot;
    }));
    const std::vector<sim::Bytes> runs = Sent("MRPr");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(sim::Get8(runs[0], 8), 1);
    EXPECT_EQ(sim::Get8(runs[1], 8), 0);
    std::vector<uint16_t> programmes;
    for (const sim::Bytes& p : Sent("PrgI"))
        if (sim::Get8(p, 8) == 0)
            programmes.push_back(sim::Get16(p, 10));
    // Playing starts from b on programme, so three cuts give a, b, a. Fewer or merged cuts would
    // show as a shorter list.
    EXPECT_EQ(programmes, (std::vector<uint16_t>{uint16_t(a), uint16_t(b), uint16_t(a)}));
    EXPECT_TRUE(WaitFor([&] { return Program(0) == a; }));

    // A download hands back its three cut operations (8 bytes each: size, id 4, block 0).
    struct Done : IVynSwitcherMacroPoolCallback {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
        // The object lives on the test's stack and isn't counted: both calls answer 1 and nothing
        // is ever deleted. It therefore has to be removed from the pool before the scope ends.
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t, IVynSwitcherTransferMacro* t) override
        {
            if (event == VynFourCC("mats") && t) {
                IVynSwitcherMacro* m = nullptr;
                if (t->GetMacro(&m) == S_OK && m) {
                    void* bytes = nullptr;
                    m->GetBytes(&bytes);
                    std::lock_guard<std::mutex> l(mu);
                    // The bytes belong to the macro, so they are copied before it is released. The
                    // lock covers the copy, as the test reads the vector later.
                    got.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + m->GetSize());
                    m->Release();
                }
                // Set after the bytes are stored, so the test never sees the flag before the data.
                // It is set even if no macro could be fetched; the comparison then fails at once
                // instead of the wait running out.
                done = true;
            } else if (event == VynFourCC("matf") || event == VynFourCC("matc")) {
                // A failed or cancelled download ends the wait as well and leaves the bytes empty,
                // which the comparison reports.
                done = true;
            }
            return S_OK;
        }
        std::mutex mu;
        std::vector<uint8_t> got;
        std::atomic<bool> done{false};
    } done;
    ASSERT_EQ(pool->AddCallback(&done), S_OK);
    ASSERT_EQ(pool->Download(kSlot, nullptr), S_OK);
    EXPECT_TRUE(WaitFor([&] { return done.done.load(); }));
    pool->RemoveCallback(&done);
    {
        std::lock_guard<std::mutex> l(done.mu);
        const std::vector<uint8_t> cut{8, 0, 4, 0, 0, 0, 0, 0};
        std::vector<uint8_t> three;
        // Three copies of the eight-byte operation make 24 bytes. Comparing the whole vector also
        // rules out anything recorded before, between or after the cuts.
        for (int i = 0; i < 3; ++i)
            three.insert(three.end(), cut.begin(), cut.end());
        EXPECT_EQ(done.got, three);
    }
    control->Release();
    pool->Release();
}

TEST_P(StudioLikeASwitcher, LevelsFollowTheSignalTheFaderAndTheMute)
{
    auto* mixer = Query<IVynSwitcherVeltrixAudioMixer>(root, IID_IVynSwitcherVeltrixAudioMixer);
    ASSERT_NE(mixer, nullptr);
    IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    IVynSwitcherVeltrixAudioInput* input = nullptr;
    ASSERT_EQ(inputs->GetById(1, &input), S_OK);
    inputs->Release();
    IVynSwitcherVeltrixAudioSourceIterator* sources = nullptr;
    ASSERT_EQ(input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&sources)), S_OK);
    // The identifier is worked out by the simulator's own function from the input and the number
    // of the source, so the test needs no fixed value.
    const int64_t id = sim::SimVeltrixSourceId(1, 1);
    IVynSwitcherVeltrixAudioSource* source = nullptr;
    ASSERT_EQ(sources->GetById(id, &source), S_OK);
    sources->Release();
    input->Release();

    // The source's levels: dynamics output and source output (hundredths of a dBFS, left).
    auto latest = [&](int16_t& dyn, int16_t& out) {
        // Goes through all the recorded reports, so the newest match wins. With no match both
        // values keep what the caller put in.
        for (const sim::Bytes& l : Sent("FMLv"))
            if (sim::Get16(l, 16) == 1 && int64_t(sim::Get64(l, 8)) == id) {
                dyn = int16_t(sim::Get16(l, 32));
                out = int16_t(sim::Get16(l, 40));
            }
    };
    auto after = [&](const char (&code)[5], size_t reports) {
        return WaitFor([&] { return Sent(code).size() >= reports; });
    };
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(true), S_OK);
    struct Case {
        const char* name;
        std::function<HRESULT()> change;
        double expected; // output less dynamics output, dB; NaN: silent
    };
    // The cases build on each other and can't be reordered freely. The fader stays at +3 dB while
    // the source is muted, which is why "on again" expects 3 and not 0.
    const Case cases[] = {
        {"fader at 0 dB", [&] { return source->SetFaderGain(0); }, 0},
        {"fader down 20 dB", [&] { return source->SetFaderGain(-20); }, -20},
        {"fader up 3 dB", [&] { return source->SetFaderGain(3); }, 3},
        {"muted", [&] { return source->SetMixOption(kVynVeltrixAudioMixOptionOff); }, std::nan("")},
        {"on again", [&] { return source->SetMixOption(kVynVeltrixAudioMixOptionOn); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->ClearRecording();
        ASSERT_EQ(c.change(), S_OK);
        ASSERT_TRUE(after("FASP", 1));
        const size_t seen = Sent("FMLv").size();
        // Some reports counted here may have been worked out before the change. Waiting for twice
        // as many more as there are inputs gives the new setting time to show in the latest report
        // of this source.
        ASSERT_TRUE(after("FMLv", seen + 2 * topology.veltrixInputs.size())); // a report after the change
        int16_t dyn = 0, out = 0;
        latest(dyn, out);
        EXPECT_GT(dyn, -6000); // a signal is there
        // NaN compares unequal to everything, itself included, so it needs isnan. Silence is
        // -10000, that is -100 dB. The tolerance allows for two levels each rounded to a
        // hundredth: -18.50 before and -38.50 after the fader give -20.
        if (std::isnan(c.expected))
            EXPECT_EQ(out, -10000);
        else
            EXPECT_NEAR((out - dyn) / 100.0, c.expected, 0.011);
    }
    // The signal moves: the dynamics input differs from one report to another.
    std::vector<int16_t> inputsSeen;
    for (const sim::Bytes& l : Sent("FMLv"))
        if (int64_t(sim::Get64(l, 8)) == id)
            inputsSeen.push_back(int16_t(sim::Get16(l, 18)));
    ASSERT_GE(inputsSeen.size(), 2u);
    // The smallest and the largest reading are equal only if all readings are, so a difference
    // proves a moving signal without expecting any particular value.
    EXPECT_NE(*std::min_element(inputsSeen.begin(), inputsSeen.end()),
              *std::max_element(inputsSeen.begin(), inputsSeen.end()));
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(false), S_OK);
    source->Release();
    mixer->Release();
}

// The master mixes the sources that are heard: the powers of their outputs add up (they are not
// one signal), so the studio's sources at normal levels stay below full scale; a source that
// follows video is heard only while its input is on air.
TEST_P(StudioLikeASwitcher, TheMasterMixesTheSourcesThatAreHeard)
{
    auto* mixer = Query<IVynSwitcherVeltrixAudioMixer>(root, IID_IVynSwitcherVeltrixAudioMixer);
    ASSERT_NE(mixer, nullptr);
    IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    // Input 1 has to be the only one of the two on air, as the test needs one heard and one silent
    // source with the same mix option.
    ASSERT_EQ(Program(0), 1);
    ASSERT_NE(Preview(0), 1);
    const uint16_t offAir = uint16_t(Preview(0));
    // The first source of the programme's input and of the preview's, both following video.
    for (uint16_t id : {uint16_t(1), offAir}) {
        IVynSwitcherVeltrixAudioInput* input = nullptr;
        ASSERT_EQ(inputs->GetById(id, &input), S_OK);
        IVynSwitcherVeltrixAudioSourceIterator* sources = nullptr;
        ASSERT_EQ(input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&sources)),
                  S_OK);
        IVynSwitcherVeltrixAudioSource* source = nullptr;
        ASSERT_EQ(sources->GetById(sim::SimVeltrixSourceId(id, 1), &source), S_OK);
        ASSERT_EQ(source->SetMixOption(kVynVeltrixAudioMixOptionAudioFollowVideo), S_OK);
        EXPECT_TRUE(WaitFor([&] {
            uint32_t option = 0;
            return source->GetMixOption(&option) == S_OK && option == kVynVeltrixAudioMixOptionAudioFollowVideo;
        }));
        source->Release();
        sources->Release();
        input->Release();
    }
    inputs->Release();

    s->ClearRecording();
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(true), S_OK);
    // The number of source reports that make a complete group, used to tell a finished group from
    // one still being recorded.
    const size_t sources = sim::SimVeltrixSources(topology).size();
    // Reports in groups: the master's, then every source's.
    struct Report {
        sim::Bytes master;
        std::vector<sim::Bytes> sources;
    };
    auto reports = [&] {
        std::vector<Report> out;
        for (sim::Bytes& a : SentAll()) {
            // A master report opens a new group and the source reports after it join that group.
            // Source reports before the first master are dropped, since the levels they belong to
            // aren't known.
            if (sim::AtomCode(a) == sim::FourCC("FDLv"))
                out.push_back({a, {}});
            else if (sim::AtomCode(a) == sim::FourCC("FMLv") && !out.empty())
                out.back().sources.push_back(a);
        }
        // The recording may end in the middle of a group. An incomplete one would give too small a
        // sum, so it is left out until its last source has come.
        if (!out.empty() && out.back().sources.size() < sources)
            out.pop_back();
        return out;
    };
    ASSERT_TRUE(WaitFor([&] { return reports().size() >= 6; }));
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(false), S_OK);
    auto dB = [](const sim::Bytes& a, size_t at) { return int16_t(sim::Get16(a, at)) / 100.0; };
    for (const Report& r : reports()) {
        ASSERT_EQ(r.sources.size(), sources);
        // Levels in dB can't be added, powers can. Two sources at -20 dB are 0.01 each, together
        // 0.02, which is -17 dB and not -14, the sum of two equal signals in phase.
        double power = 0;
        for (const sim::Bytes& f : r.sources) {
            const uint16_t input = sim::Get16(f, 16);
            const double out = dB(f, 40);
            if (input == 1 && int64_t(sim::Get64(f, 8)) == sim::SimVeltrixSourceId(1, 1))
                EXPECT_GT(out, -60) << "on air, heard";
            // This source has the same option as the one above and differs only in its input being
            // on preview. It must sit at the floor of -100 dB, which also keeps it out of the sum.
            if (input == offAir && int64_t(sim::Get64(f, 8)) == sim::SimVeltrixSourceId(offAir, 1))
                EXPECT_EQ(out, -100) << "off air, silent";
            if (out > -100)
                power += std::pow(10.0, out / 10);
        }
        const double mix = 10 * std::log10(power);
        // The tolerance covers the rounding of each source's level to a hundredth of a dB before
        // the test adds them up again.
        EXPECT_NEAR(dB(r.master, 8), mix, 0.05);  // master in, left
        EXPECT_LT(dB(r.master, 28), -1.0);        // master out, left: below full scale
        EXPECT_GT(dB(r.master, 28), -30.0);
    }
    mixer->Release();
}

// During an auto both of its sources are on air: the incoming one is live and tallied so until the
// transition ends; then programme and preview have swapped their tallies.
TEST_P(StudioLikeASwitcher, BothSourcesOfARunningTransitionAreOnAir)
{
    IVynSwitcherInputIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    const VynSwitcherInputId a = Program(0), b = Preview(0);
    IVynSwitcherInput* outgoing = nullptr;
    IVynSwitcherInput* incoming = nullptr;
    ASSERT_EQ(it->GetById(a, &outgoing), S_OK);
    ASSERT_EQ(it->GetById(b, &incoming), S_OK);
    it->Release();
    // Packs the two tallies into one number: 1 for programme, 2 for preview, 3 for both. Each
    // state of the transition can then be tested with a single comparison.
    auto tally = [](IVynSwitcherInput* in) {
        bool program = false, preview = false;
        in->IsProgramTallied(&program);
        in->IsPreviewTallied(&preview);
        return (program ? 1 : 0) | (preview ? 2 : 0);
    };
    // Starts from settled tallies, so the changes seen later come from the transition.
    ASSERT_TRUE(WaitFor([&] { return tally(outgoing) == 1 && tally(incoming) == 2; }));
    s->ClearRecording();
    ASSERT_EQ(blocks[0]->PerformAutoTransition(), S_OK); // a second's mix
    // Catches the transition while it runs, which works because it lasts long enough to be polled.
    // The incoming source has both tallies, 3, and the outgoing one keeps programme only, 1.
    EXPECT_TRUE(WaitFor([&] {
        bool in = false, live = false;
        return blocks[0]->GetInTransition(&in) == S_OK && in && blocks[0]->GetPreviewLive(&live) == S_OK && live &&
               tally(incoming) == 3 && tally(outgoing) == 1;
    }));
    ASSERT_TRUE(WaitFor([&] {
        bool in = true;
        return blocks[0]->GetInTransition(&in) == S_OK && !in && Program(0) == b;
    }));
    EXPECT_TRUE(WaitFor([&] {
        bool live = true;
        return tally(incoming) == 1 && tally(outgoing) == 2 && blocks[0]->GetPreviewLive(&live) == S_OK && !live;
    }));
    // On the wire: the incoming source live with its preview tally while the mix ran, and the
    // last report after the swap.
    auto bits = [](const sim::Bytes& t, VynSwitcherInputId id) {
        // The report has the number of entries at byte 8 and entries of three bytes from byte 10:
        // two for the input, one for its tally. Entry 1 thus has its input at 13 and its bits at
        // 15. An input that isn't listed gives -1.
        for (size_t i = 0; i < sim::Get16(t, 8); ++i)
            if (sim::Get16(t, 10 + 3 * i) == id)
                return int(sim::Get8(t, 12 + 3 * i));
        return -1;
    };
    const std::vector<sim::Bytes> reports = Sent("TlSr");
    ASSERT_FALSE(reports.empty());
    // The state has to be seen in one and the same report; the two tallies taken from different
    // reports would prove nothing about a moment at which both sources were on air.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [&](const sim::Bytes& t) { return bits(t, b) == 3 && bits(t, a) == 1; }));
    EXPECT_EQ(bits(reports.back(), b), 1);
    EXPECT_EQ(bits(reports.back(), a), 2);
    outgoing->Release();
    incoming->Release();
}

// A style or selection chosen between transitions is the current one at once (nothing is left
// to flash); one chosen while a transition runs waits for the next transition.
TEST_P(StudioLikeASwitcher, ANextTransitionChosenBetweenTransitionsIsTheCurrentOne)
{
    auto* tp = Query<IVynSwitcherTransitionParameters>(blocks[0], IID_IVynSwitcherTransitionParameters);
    ASSERT_NE(tp, nullptr);
    // Reads the four values with one call, so each wait compares a fresh set. It is false if any
    // getter fails.
    auto current = [&](uint32_t& style, uint32_t& next, uint32_t& selection, uint32_t& nextSelection) {
        return tp->GetTransitionStyle(&style) == S_OK && tp->GetNextTransitionStyle(&next) == S_OK &&
               tp->GetTransitionSelection(&selection) == S_OK &&
               tp->GetNextTransitionSelection(&nextSelection) == S_OK;
    };
    uint32_t style = 0, next = 0, selection = 0, nextSelection = 0;
    ASSERT_TRUE(current(style, next, selection, nextSelection));
    // The test only means something if the style isn't the wipe yet.
    ASSERT_EQ(style, VynFourCC("mixx"));
    ASSERT_EQ(tp->SetNextTransitionStyle(VynFourCC("wipe")), S_OK);
    ASSERT_EQ(tp->SetNextTransitionSelection(3), S_OK);
    // Checks the new next values as well as their equality with the current ones. Equality alone
    // would hold before the commands arrive, with mix in both places.
    EXPECT_TRUE(WaitFor([&] {
        return current(style, next, selection, nextSelection) && next == VynFourCC("wipe") && nextSelection == 3 &&
               style == next && selection == nextSelection;
    })) << sim::CodeText(style) << " " << selection;

    // Half-way on the T-bar the running wipe stays the current transition.
    ASSERT_EQ(blocks[0]->SetTransitionPosition(0.5), S_OK);
    // The dip below must be chosen while the transition is running, so the test first waits until
    // the switcher says that it is.
    ASSERT_TRUE(WaitFor([&] {
        bool in = false;
        return blocks[0]->GetInTransition(&in) == S_OK && in;
    }));
    ASSERT_EQ(tp->SetNextTransitionStyle(VynFourCC("dipp")), S_OK);
    ASSERT_TRUE(WaitFor([&] { return current(style, next, selection, nextSelection) && next == VynFourCC("dipp"); }));
    // The next style has already changed to dip while the wipe is still half-way. Taking it over
    // now would change the transition in mid-run.
    EXPECT_EQ(style, VynFourCC("wipe"));
    // Moving the bar to its end finishes the wipe. Only then does the waiting dip become the
    // current style.
    ASSERT_EQ(blocks[0]->SetTransitionPosition(1.0), S_OK);
    EXPECT_TRUE(WaitFor([&] {
        bool in = true;
        return blocks[0]->GetInTransition(&in) == S_OK && !in && current(style, next, selection, nextSelection) &&
               style == VynFourCC("dipp");
    }));
    tp->Release();
}

TEST_P(StudioLikeASwitcher, SplittingAnInputReformsItsSources)
{
    auto* mixer = Query<IVynSwitcherVeltrixAudioMixer>(root, IID_IVynSwitcherVeltrixAudioMixer);
    ASSERT_NE(mixer, nullptr);
    IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    IVynSwitcherVeltrixAudioInput* input = nullptr;
    ASSERT_EQ(inputs->GetById(2, &input), S_OK);
    inputs->Release();
    // The sources of the input: (id, stereo) in iteration order.
    auto sources = [&] {
        // Makes a new iterator on each call, because changing the configuration replaces the set
        // of sources. Only plain values are kept, so no reference to a source that has gone is
        // held.
        std::vector<std::pair<int64_t, bool>> out;
        IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
        if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return out;
        IVynSwitcherVeltrixAudioSource* src = nullptr;
        while (it->Next(&src) == S_OK) {
            int64_t id = 0;
            uint32_t type = 0;
            src->GetId(&id);
            src->GetSourceType(&type);
            out.emplace_back(id, type == kVynVeltrixAudioSourceTypeStereo);
            src->Release();
        }
        it->Release();
        return out;
    };
    using Sources = std::vector<std::pair<int64_t, bool>>;
    // The two sources of input 2. The first identifier stays the same in every configuration; the
    // second exists only when the input is split.
    const int64_t first = sim::SimVeltrixSourceId(2, 1), second = sim::SimVeltrixSourceId(2, 2);
    ASSERT_EQ(sources(), (Sources{{first, true}}));
    // The order takes the input through a split, the loss of the second source and the way back to
    // stereo. The kind of the first source is part of the comparison, since dual mono and mono
    // both make it a non-stereo source.
    const struct {
        uint32_t configuration;
        Sources want;
    } steps[] = {
        {kVynVeltrixAudioInputConfigurationDualMono, {{first, false}, {second, false}}},
        {kVynVeltrixAudioInputConfigurationMono, {{first, false}}},
        {kVynVeltrixAudioInputConfigurationStereo, {{first, true}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.configuration);
        ASSERT_EQ(input->SetConfiguration(step.configuration), S_OK);
        EXPECT_TRUE(WaitFor([&] { return sources() == step.want; }));
        uint32_t now = 0;
        // Waited for on its own, because the configuration and the new sources may be reported
        // separately.
        EXPECT_TRUE(WaitFor([&] { return input->GetConfiguration(&now) == S_OK && now == step.configuration; }));
    }
    input->Release();
    mixer->Release();
}

INSTANTIATE_TEST_SUITE_P(Studio, StudioLikeASwitcher, ::testing::Values(kTopologies[3]),
                         [](const ::testing::TestParamInfo<TopologyCase>& i) { return std::string(i.param.name); });

// The large switcher's classic mixer, paced as the stand-alone simulator runs it.
class ClassicLikeASwitcher : public StudioLikeASwitcher {};

// Each input's levels follow its signal, moved by its gain, balance and mix option (on, off,
// following video while on air); the programme mixes the inputs that are heard; a report goes out
// once a frame. Cameras 1 and 8 carry the same signal, so camera 8, on at 0 dB, is the reference.
TEST_P(ClassicLikeASwitcher, LevelsFollowTheSignalTheGainTheBalanceAndTheMixOption)
{
    auto* mixer = Query<IVynSwitcherAudioMixer>(root, IID_IVynSwitcherAudioMixer);
    ASSERT_NE(mixer, nullptr);
    IVynSwitcherAudioInputIterator* it = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherAudioInput* input = nullptr;
    IVynSwitcherAudioInput* reference = nullptr;
    ASSERT_EQ(it->GetById(1, &input), S_OK);
    ASSERT_EQ(it->GetById(8, &reference), S_OK);
    it->Release();
    // Input 1 has to be on programme, or the cases in which it follows video would be silent from
    // the start.
    ASSERT_EQ(Program(0), 1);
    // The reference is switched on before any case runs and not touched again, so each level of
    // input 1 can be given relative to it, whatever the signal does at that moment.
    ASSERT_EQ(reference->SetMixOption(kVynAudioMixOptionOn), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t option = 0;
        return reference->GetMixOption(&option) == S_OK && option == kVynAudioMixOptionOn;
    }));
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(true), S_OK);

    // The last report's left and right levels in dBFS (NaN: silent) of input 1, the reference
    // and the programme.
    struct Levels {
        double input[2], reference[2], program[2];
    };
    // Full scale is 8388607, the largest signed 24-bit value, which gives 0 dB; a tenth of it
    // gives -20 dB. Zero has no logarithm, so silence is marked with NaN.
    auto dBFS = [](uint32_t v) { return v ? 20 * std::log10(v / 8388607.0) : std::nan(""); };
    auto latest = [&](Levels& l) {
        const std::vector<sim::Bytes> reports = Sent("AMLv");
        if (reports.empty())
            return false;
        const sim::Bytes& a = reports.back();
        // After 44 bytes come n input numbers of two bytes each, then the 16-byte level records,
        // which start on a multiple of four. Three inputs give 44 + 6 + 2 = 52, and four give 44 +
        // 8 = 52 without padding.
        const size_t n = sim::Get16(a, 8), records = 44 + 2 * n + (n % 2 ? 2 : 0);
        for (int c = 0; c < 2; ++c)
            l.program[c] = dBFS(sim::Get32(a, 12 + 4 * c));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) {
                const double v = dBFS(sim::Get32(a, records + 16 * i + 4 * c));
                // The input numbers and the level records are parallel lists, so entry i of one
                // belongs to entry i of the other.
                if (sim::Get16(a, 44 + 2 * i) == 1)
                    l.input[c] = v;
                else if (sim::Get16(a, 44 + 2 * i) == 8)
                    l.reference[c] = v;
            }
        return true;
    };
    const double silent = std::nan("");
    struct Case {
        const char* name;
        std::function<HRESULT()> change;
        uint32_t answer;    // the switcher's report of the change
        double left, right; // input less reference, dB; NaN: silent
    };
    // The cases run in sequence and keep what the earlier ones set. The gain of 3 dB stays from
    // its case to the last, and with the balance fully right the left side lies 40 dB below it, at
    // -37. The cut goes last as it takes input 1 off air.
    const Case cases[] = {
        {"on at 0 dB", [&] { return input->SetMixOption(kVynAudioMixOptionOn); }, sim::FourCC("AMIP"), 0, 0},
        {"gain down 20 dB", [&] { return input->SetGain(-20); }, sim::FourCC("AMIP"), -20, -20},
        {"gain up 3 dB", [&] { return input->SetGain(3); }, sim::FourCC("AMIP"), 3, 3},
        {"balance right", [&] { return input->SetBalance(1); }, sim::FourCC("AMIP"), 3 - 40, 3},
        {"balance centre", [&] { return input->SetBalance(0); }, sim::FourCC("AMIP"), 3, 3},
        {"off", [&] { return input->SetMixOption(kVynAudioMixOptionOff); }, sim::FourCC("AMIP"), silent, silent},
        {"following video on air", [&] { return input->SetMixOption(kVynAudioMixOptionAudioFollowVideo); },
         sim::FourCC("AMIP"), 3, 3},
        {"following video, cut away", [&] { return blocks[0]->PerformCut(); }, sim::FourCC("PrgI"), silent, silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->ClearRecording();
        ASSERT_EQ(c.change(), S_OK);
        // Two reports after the answer: the second was made after it.
        ASSERT_TRUE(WaitFor([&] {
            // The atoms are searched in the order they were sent, from the first answer onward.
            // For the cut that answer is the programme report, not one of the mixer, which is why
            // each case names its own.
            const std::vector<sim::Bytes> all = SentAll();
            auto answer =
                std::find_if(all.begin(), all.end(), [&](const sim::Bytes& a) { return sim::AtomCode(a) == c.answer; });
            return answer != all.end() && std::count_if(answer, all.end(),
                                 [](const sim::Bytes& a) { return sim::AtomCode(a) == sim::FourCC("AMLv"); }) >= 2;
        }));
        Levels l{};
        ASSERT_TRUE(latest(l));
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch == 0 ? "left" : "right");
            const double want = ch == 0 ? c.left : c.right;
            // The reference is the yardstick for everything below; were it silent, the differences
            // would be NaN as well.
            ASSERT_FALSE(std::isnan(l.reference[ch]));
            EXPECT_GT(l.reference[ch], -40); // a signal is there
            // Starts with the power of the reference and adds input 1 only if it is heard. At -20
            // and -17 dB the sum is 0.01 + 0.01995, so the programme must be at about -15.24 dB.
            double power = std::pow(10.0, l.reference[ch] / 10);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(l.input[ch])) << l.input[ch];
            } else {
                EXPECT_NEAR(l.input[ch] - l.reference[ch], want, 0.02);
                power += std::pow(10.0, l.input[ch] / 10);
            }
            // Holds only while no third input is heard, so the other inputs have to stay off or
            // silent during the test.
            EXPECT_NEAR(l.program[ch], 10 * std::log10(power), 0.02); // the mix of what is heard
        }
    }
    // Once a frame of 1080i50, not faster.
    std::vector<sim::Clock::time_point> times;
    // SentAll drops the sending times, so the datagrams are gone through again here. Resends are
    // left out, since they would shorten the average distance between reports.
    for (const sim::SentDatagram& d : s->sentDatagrams()) {
        std::vector<sim::Bytes> atoms;
        if (d.bytes.size() > sim::kHeaderSize && !(d.flags() & sim::kFlagRetransmission))
            sim::SplitAtoms(d.bytes.data() + sim::kHeaderSize, d.bytes.size() - sim::kHeaderSize, atoms);
        for (const sim::Bytes& a : atoms)
            if (sim::AtomCode(a) == sim::FourCC("AMLv"))
                times.push_back(d.time);
    }
    ASSERT_GE(times.size(), 2u);
    // The limit of 30 ms leaves room for jitter below the 40 ms of a frame. It applies to the
    // whole span: 26 reports have 25 gaps and must cover at least 750 ms.
    EXPECT_GE(times.back() - times.front(), std::chrono::milliseconds(30) * int(times.size() - 1));
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(false), S_OK);
    input->Release();
    reference->Release();
    mixer->Release();
}

// Runs on the large topology, whose classic mixer the test needs.
INSTANTIATE_TEST_SUITE_P(Large, ClassicLikeASwitcher, ::testing::Values(kTopologies[1]),
                         [](const ::testing::TestParamInfo<TopologyCase>& i) { return std::string(i.param.name); });

} // namespace
