// End to end: the built module loaded with dlopen, connected to the simulated switcher that
// answers the video commands; everything goes through the public interfaces.
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "VideoAnswers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace {


using switchertest::WaitFor;

// Records events of any single-argument callback; `onNotify` runs inside Notify.
template <class Callback>
class Events : public switchertest::TestCallback<Callback>, public switchertest::EventCodes {
public:
    // Whatever Record returns goes back to the library as the result of the notification.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override { return Record(event); }
};

// Removes a callback and waits until the library has released every copy it notified, so the
// callback may go out of scope.
template <class Object, class Callback> void Detach(Object* object, Events<Callback>& events)
{
    // The object must still be referenced here, so tests detach before they release the interface.
    EXPECT_EQ(object->RemoveCallback(&events), S_OK);
    // The events object starts with one reference of its own, so a count of 1 means the library
    // holds none. The count is polled because a notification may still be running on another
    // thread when RemoveCallback returns.
    EXPECT_TRUE(WaitFor([&] { return events.refs == 1; }));
}

// Extends the basic four-input topology with what the tests below rely on: a DVE, two keyers on
// the block, a colour generator 2001 and an auxiliary output 8001. Changing the keyer count shifts
// the highest valid transition selection, which is 7 for two keyers.
sim::Topology VideoTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.blockState = true;
    t.dve = true;
    t.keyersPerBlock = {2};
    sim::SimInput colour;
    colour.id = 2001;
    colour.longName = "Colour 1";
    colour.shortName = "COL1";
    // The port type decides which extra interface the input serves: the colour generator answers
    // for IVynSwitcherInputColor and the auxiliary output for IVynSwitcherInputAux.
    colour.portType = sim::kPortColourGenerator;
    t.inputs.push_back(colour);
    sim::SimInput aux;
    aux.id = 8001;
    aux.longName = "Aux 1";
    aux.shortName = "AUX1";
    aux.portType = sim::kPortAuxOutput;
    aux.availability = 0;
    t.inputs.push_back(aux);
    // Matches the single auxiliary input pushed above; the two have to be kept in step.
    t.auxOutputs = 1;
    return t;
}

// Each test gets its own simulator, connection and first mix effect block, with blockEvents
// already subscribed. The simulator starts with input 1 on programme and input 2 on preview, and
// the expected buses in the tests follow from that.
class VideoConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        topology = VideoTopology();
        s.reset(new sim::SimSwitcher(topology));
        // The answers are attached before Start, so no command can reach the switcher ahead of
        // them.
        answers.reset(new sim::SimVideoAnswers(*s, topology));
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;

        IVynSwitcherMixEffectBlockIterator* it = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        // Next hands over a reference that the fixture keeps until TearDown; the iterator itself
        // is no longer needed after this call.
        ASSERT_EQ(it->Next(&block), S_OK);
        it->Release();
        ASSERT_EQ(block->AddCallback(&blockEvents), S_OK);
    }
    void TearDown() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, so each pointer is
        // checked before use.
        if (block) {
            // A test that has already detached clears blockAttached, which keeps the callback from
            // being removed a second time.
            if (blockAttached)
                Detach(block, blockEvents);
            block->Release();
        }
        if (root)
            root->Release();
        // The answers were built on the simulator and refer to it, so they are destroyed while it
        // still exists.
        answers.reset();
        if (s)
            s->Stop();
        // A count other than 1 means a reference to the callback was leaked or released too often.
        EXPECT_EQ(blockEvents.refs, 1);
    }
    // Returns an owned reference to the input with this id, which the caller has to release.
    IVynSwitcherInput* Input(VynSwitcherInputId id)
    {
        IVynSwitcherInputIterator* it = nullptr;
        EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherInput* in = nullptr;
        EXPECT_EQ(it->GetById(id, &in), S_OK);
        it->Release();
        return in;
    }
    template <class I> I* Query(IUnknown* from, REFIID iid)
    {
        I* out = nullptr;
        EXPECT_EQ(from->QueryInterface(iid, reinterpret_cast<LPVOID*>(&out)), S_OK);
        return out;
    }
    VynSwitcherInputId Program()
    {
        // Starting from -1 makes a getter that wrote nothing show up as a wrong id in the
        // comparison.
        VynSwitcherInputId id = -1;
        block->GetProgramInput(&id);
        return id;
    }
    VynSwitcherInputId Preview()
    {
        VynSwitcherInputId id = -1;
        block->GetPreviewInput(&id);
        return id;
    }

    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimVideoAnswers> answers;
    // Both pointers own a reference and stay null until SetUp has obtained them.
    IVynSwitcher* root = nullptr;
    IVynSwitcherMixEffectBlock* block = nullptr;
    Events<IVynSwitcherMixEffectBlockCallback> blockEvents;
    bool blockAttached = true;
    // Written from inside Notify without a lock, so it is read after Detach, when no notification
    // can still be running.
    std::vector<size_t> commandsSeenAtPreviewChange;
};

TEST_F(VideoConnect, CutSwapsTheBusesOnlyAfterTheSwitcherReports)
{
    EXPECT_EQ(Program(), 1);
    EXPECT_EQ(Preview(), 2);
    // Each notification comes only after the switcher has had the command and answered it.
    blockEvents.onNotify = [this](uint32_t e) {
        // Packs two counters into one number: the units count preview commands and the tens count
        // cuts received by the switcher at the moment the preview change is notified.
        if (e == VynFourCC("pviC"))
            commandsSeenAtPreviewChange.push_back(s->atomCount(VynFourCC("CPvI")) +
                                                  10 * s->atomCount(VynFourCC("DCut")));
    };
    ASSERT_EQ(block->SetPreviewInput(3), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("pviC"), 1));
    EXPECT_EQ(Preview(), 3);
    // Take empties the record, so the wait and the exact list below concern the cut alone.
    blockEvents.Take();

    ASSERT_EQ(block->PerformCut(), S_OK);
    // The preview change is the second of the two events of a cut, so the programme change is
    // already recorded when this wait ends.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("pviC"), 1));
    EXPECT_EQ(blockEvents.Take(), (std::vector<uint32_t>{VynFourCC("pgiC"), VynFourCC("pviC")}));
    EXPECT_EQ(Program(), 3);
    EXPECT_EQ(Preview(), 1);
    Detach(block, blockEvents);
    blockAttached = false;
    // At the first change one preview command and no cut had arrived, 1 + 10 * 0 = 1; at the
    // second the cut had arrived too, 1 + 10 * 1 = 11. A notification raised before the command
    // was received would give a smaller number.
    EXPECT_EQ(commandsSeenAtPreviewChange, (std::vector<size_t>{1, 11}));
    sim::RecordedAtom cut;
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("DCut"), std::chrono::milliseconds(1000), &cut));
    // The message is 12 bytes long: the length in the first two bytes, high byte first, two zero
    // bytes, the four-character code, and a body of four zero bytes.
    EXPECT_EQ(cut.bytes, (sim::Bytes{0, 12, 0, 0, 'D', 'C', 'u', 't', 0, 0, 0, 0}));

    // An unknown input is refused by the return value itself, so there is no answer to wait for.
    EXPECT_EQ(block->SetProgramInput(99), E_INVALIDARG);
}

TEST_F(VideoConnect, AutoTransitionStreamsPositionsAndEndsSwapped)
{
    auto* mix = Query<IVynSwitcherTransitionMixParameters>(block, IID_IVynSwitcherTransitionMixParameters);
    Events<IVynSwitcherTransitionMixParametersCallback> mixEvents;
    mix->AddCallback(&mixEvents);
    // With a rate of 8 the transition takes enough steps for the positions checked below.
    ASSERT_EQ(mix->SetRate(8), S_OK);
    ASSERT_TRUE(mixEvents.WaitCount(VynFourCC("rteC"), 1));
    uint32_t rate = 0;
    mix->GetRate(&rate);
    EXPECT_EQ(rate, 8u);
    Detach(mix, mixEvents);
    mix->Release();
    // The rate is answered with the transition report too: the whole new rate is remaining.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("tfrC"), 1));
    uint32_t remaining = 0;
    block->GetTransitionFramesRemaining(&remaining);
    EXPECT_EQ(remaining, 8u);
    // Drops the events caused by the rate change, so that the first event left is the start of the
    // transition.
    blockEvents.Take();

    // The positions are appended inside Notify while the test thread polls them, so both sides
    // take this lock.
    std::mutex mu;
    std::vector<double> positions;
    // The lambda refers to locals of this test, so the callback has to be detached before they go
    // out of scope.
    blockEvents.onNotify = [&](uint32_t e) {
        if (e == VynFourCC("tspC")) {
            double p = 0;
            block->GetTransitionPosition(&p); // a callback may call back into the block
            std::lock_guard<std::mutex> l(mu);
            positions.push_back(p);
        }
    };
    ASSERT_EQ(block->PerformAutoTransition(), S_OK);
    // The last report (not in transition, position 0, the whole rate remaining again) gives
    // "iitC", "tspC" and "tfrC".
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> l(mu);
        return blockEvents.Count(VynFourCC("iitC")) >= 2 && !positions.empty() && positions.back() == 0.0;
    }));
    // Every notification has finished once the library has let go of the callback.
    Detach(block, blockEvents);
    blockAttached = false;
    auto events = blockEvents.Take();
    EXPECT_EQ(events.front(), VynFourCC("iitC"));
    // Gives the index of the first occurrence, or events.size() for an event that never came. If
    // the programme change were missing, the second comparison below would be size < size and
    // fail.
    auto at = [&](uint32_t e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    EXPECT_LT(at(VynFourCC("tfrC")), at(VynFourCC("pgiC")));
    EXPECT_LT(at(VynFourCC("pgiC")), at(VynFourCC("pviC")));
    // Guards the unsigned subtractions below, which would wrap round on a shorter list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back(), VynFourCC("tfrC"));
    EXPECT_EQ(events[events.size() - 2], VynFourCC("tspC"));
    EXPECT_EQ(events[events.size() - 3], VynFourCC("iitC"));
    {
        std::lock_guard<std::mutex> l(mu);
        ASSERT_GE(positions.size(), 8u);
        EXPECT_DOUBLE_EQ(positions[positions.size() - 2], 1.0); // 1.0 is reported before 0.0
        EXPECT_DOUBLE_EQ(positions.back(), 0.0);
        // The last entry is the return to 0.0 and is left out by i + 1 < size. With nine
        // positions, i runs from 1 to 7 and the last comparison is 1.0 against the step before it.
        for (size_t i = 1; i + 1 < positions.size(); ++i)
            EXPECT_GT(positions[i], positions[i - 1]);
    }
    EXPECT_EQ(Program(), 2);
    EXPECT_EQ(Preview(), 1);
    // Starts as true so that the false expected below must have been written by the getter.
    bool in = true;
    block->GetInTransition(&in);
    EXPECT_FALSE(in);
}

TEST_F(VideoConnect, TBarRunsAndCompletesAtFullTravel)
{
    ASSERT_EQ(block->SetTransitionPosition(0.3), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("tspC"), 1));
    double p = 0;
    block->GetTransitionPosition(&p);
    EXPECT_DOUBLE_EQ(p, 0.3);
    uint32_t frames = 0;
    block->GetTransitionFramesRemaining(&frames);
    EXPECT_GT(frames, 0u);
    // Back to 0 without completing: no swap.
    ASSERT_EQ(block->SetTransitionPosition(0.0), S_OK);
    // The first change of the in-transition flag came when the bar left 0 and the second when it
    // returned, so the move is over before the programme bus is checked.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("iitC"), 2));
    EXPECT_EQ(Program(), 1);
    blockEvents.Take();

    ASSERT_EQ(block->SetTransitionPosition(0.6), S_OK);
    // The value is accepted rather than refused: 1.2 becomes 1.0, which completes the transition
    // and swaps the buses.
    ASSERT_EQ(block->SetTransitionPosition(1.2), S_OK); // clamped to full travel
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("pviC"), 1));
    // Counting restarted at Take, so these two are the start at 0.6 and the end at full travel.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("iitC"), 2));
    EXPECT_EQ(Program(), 2);
    EXPECT_EQ(Preview(), 1);
    auto bars = s->atoms(VynFourCC("CTPs"));
    // One command for each call above: 0.3, 0.0, 0.6 and 1.2. The last carries 10000 at offset 10,
    // which is the clamped 1.0 on a scale of 10000 for full travel.
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(sim::Get16(bars[3].bytes, 10), 10000);
}

TEST_F(VideoConnect, PreviewTransitionLeavesTheBusesUnswapped)
{
    ASSERT_EQ(block->SetPreviewTransition(true), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("pvtC"), 1));
    ASSERT_EQ(block->PerformAutoTransition(), S_OK);
    // Waiting for the end of the transition is what gives the next check its meaning; before that,
    // the absence of a programme change would prove nothing.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("iitC"), 2));
    EXPECT_EQ(blockEvents.Count(VynFourCC("pgiC")), 0u);
    EXPECT_EQ(Program(), 1);
    EXPECT_EQ(Preview(), 2);
}

TEST_F(VideoConnect, FadeToBlackRunsAndReports)
{
    ASSERT_EQ(block->SetFadeToBlackRate(4), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("fbrC"), 1));
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("fbbC"), 1));
    // Each flag starts as the opposite of the value expected, so a getter that writes nothing
    // fails the test.
    bool black = false, fading = true, in = false;
    block->GetFadeToBlackFullyBlack(&black);
    block->GetFadeToBlackInTransition(&fading);
    block->GetInFadeToBlack(&in);
    EXPECT_TRUE(black);
    EXPECT_FALSE(fading);
    EXPECT_TRUE(in);
    // The remaining frames are reported repeatedly during the fade, not just once at the end.
    EXPECT_GE(blockEvents.Count(VynFourCC("ffrC")), 2u);
    // And back: fully black clears at the end.
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    // Nothing was taken from the record in between, so the counts add up: 1 when black is reached,
    // 2 when it clears, and 3 when it is set directly below.
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("fbbC"), 2));
    block->GetInFadeToBlack(&in);
    EXPECT_FALSE(in);
    ASSERT_EQ(block->SetFadeToBlackFullyBlack(true), S_OK);
    ASSERT_TRUE(blockEvents.WaitCount(VynFourCC("fbbC"), 3));
}

TEST_F(VideoConnect, TransitionSettingsRoundTrip)
{
    auto* tp = Query<IVynSwitcherTransitionParameters>(block, IID_IVynSwitcherTransitionParameters);
    auto* wipe = Query<IVynSwitcherTransitionWipeParameters>(block, IID_IVynSwitcherTransitionWipeParameters);
    auto* dve = Query<IVynSwitcherTransitionDVEParameters>(block, IID_IVynSwitcherTransitionDVEParameters);
    Events<IVynSwitcherTransitionParametersCallback> tpEvents;
    Events<IVynSwitcherTransitionWipeParametersCallback> wipeEvents;
    Events<IVynSwitcherTransitionDVEParametersCallback> dveEvents;
    tp->AddCallback(&tpEvents);
    wipe->AddCallback(&wipeEvents);
    dve->AddCallback(&dveEvents);

    ASSERT_EQ(tp->SetNextTransitionStyle(VynFourCC("wipe")), S_OK);
    // Three selectable bits exist here, so 7 (1 + 2 + 4) is the highest selection and 8 falls
    // outside.
    ASSERT_EQ(tp->SetNextTransitionSelection(7), S_OK);
    EXPECT_EQ(tp->SetNextTransitionSelection(8), E_INVALIDARG); // two keyers
    // Waits for the later of the two settings and then reads both, so the test relies on answers
    // arriving in the order of the commands. The wipe and DVE settings below do the same.
    ASSERT_TRUE(tpEvents.WaitCount(VynFourCC("nslC"), 1));
    uint32_t v = 0;
    tp->GetNextTransitionStyle(&v);
    EXPECT_EQ(v, VynFourCC("wipe"));
    tp->GetNextTransitionSelection(&v);
    EXPECT_EQ(v, 7u);

    ASSERT_EQ(wipe->SetPattern(VynFourCC("ciri")), S_OK);
    ASSERT_EQ(wipe->SetSoftness(0.25), S_OK);
    ASSERT_TRUE(wipeEvents.WaitCount(VynFourCC("sftC"), 1));
    wipe->GetPattern(&v);
    EXPECT_EQ(v, VynFourCC("ciri"));
    double d = 0;
    wipe->GetSoftness(&d);
    EXPECT_DOUBLE_EQ(d, 0.25);

    ASSERT_EQ(dve->SetInputFill(3), S_OK);
    ASSERT_EQ(dve->SetGain(0.75), S_OK);
    ASSERT_TRUE(dveEvents.WaitCount(VynFourCC("gneC"), 1));
    VynSwitcherInputId fill = 0;
    dve->GetInputFill(&fill);
    EXPECT_EQ(fill, 3);
    uint32_t n = 0;
    dve->GetNumSupportedStyles(&n);
    EXPECT_EQ(n, topology.dveStyles.size());

    // No stinger on this switcher: the interface is not served.
    IUnknown* none = nullptr;
    EXPECT_EQ(block->QueryInterface(IID_IVynSwitcherTransitionStingerParameters, reinterpret_cast<LPVOID*>(&none)),
              E_NOINTERFACE);
    // Detach needs the interface to remove the callback, so the references are released after it.
    Detach(tp, tpEvents);
    Detach(wipe, wipeEvents);
    Detach(dve, dveEvents);
    tp->Release();
    wipe->Release();
    dve->Release();
}

TEST_F(VideoConnect, InputsAuxOutputsAndColourGenerators)
{
    IVynSwitcherInput* in = Input(1);
    ASSERT_NE(in, nullptr);
    Events<IVynSwitcherInputCallback> inEvents;
    in->AddCallback(&inEvents);
    uint32_t v = 0;
    // An external input of a one-block switcher: the block, aux outputs, multiviews, the
    // compositor's art fill and boxes, and key cuts.
    in->GetInputAvailability(&v);
    // The sum is 125. The 4 in it is the bit for auxiliary outputs, which the auxiliary output's
    // own mask returns further down.
    EXPECT_EQ(v, 1u + 4u + 8u + 16u + 32u + 64u);
    in->GetPortType(&v);
    EXPECT_EQ(v, VynFourCC("extn"));
    CFStringRef name = CFStringCreateWithCString(nullptr, "Studio Camera", kCFStringEncodingUTF8);
    ASSERT_EQ(in->SetLongName(name), S_OK);
    CFRelease(name);
    // The event follows the flag that says whether the names are the defaults: the rename turns it
    // off, count 1, and the reset turns it on again, count 2.
    ASSERT_TRUE(inEvents.WaitCount(VynFourCC("andc"), 1));
    CFStringRef got = nullptr;
    ASSERT_EQ(in->GetLongName(&got), S_OK);
    EXPECT_STREQ(CFStringGetCStringPtr(got, kCFStringEncodingUTF8), "Studio Camera");
    // The getter hands over a string that the caller has to release.
    CFRelease(got);
    ASSERT_EQ(in->ResetNames(), S_OK);
    ASSERT_TRUE(inEvents.WaitCount(VynFourCC("andc"), 2));
    bool isDefault = false;
    in->AreNamesDefault(&isDefault);
    EXPECT_TRUE(isDefault);
    Detach(in, inEvents);
    in->Release();

    IVynSwitcherInput* auxInput = Input(8001);
    auto* aux = Query<IVynSwitcherInputAux>(auxInput, IID_IVynSwitcherInputAux);
    Events<IVynSwitcherInputAuxCallback> auxEvents;
    aux->AddCallback(&auxEvents);
    ASSERT_EQ(aux->SetInputSource(2001), S_OK);
    ASSERT_TRUE(auxEvents.WaitCount(VynFourCC("ipsC"), 1));
    VynSwitcherInputId src = 0;
    aux->GetInputSource(&src);
    EXPECT_EQ(src, 2001);
    aux->GetInputAvailabilityMask(&v);
    EXPECT_EQ(v, 4u);
    Detach(aux, auxEvents);
    // The queried interface and the input each hold a reference, so both are released.
    aux->Release();
    auxInput->Release();

    IVynSwitcherInput* colourInput = Input(2001);
    auto* colour = Query<IVynSwitcherInputColor>(colourInput, IID_IVynSwitcherInputColor);
    Events<IVynSwitcherInputColorCallback> colourEvents;
    colour->AddCallback(&colourEvents);
    ASSERT_EQ(colour->SetHue(-90.0), S_OK);
    ASSERT_EQ(colour->SetLuma(2.0), S_OK);
    ASSERT_TRUE(colourEvents.WaitCount(VynFourCC("LumC"), 1));
    double hue = 0, luma = 0;
    colour->GetHue(&hue);
    colour->GetLuma(&luma);
    // Hue wraps round the circle, so -90 reads back as 270, while luma is clamped, so 2.0 reads
    // back as 1.0. NaN can be neither wrapped nor clamped and is refused.
    EXPECT_DOUBLE_EQ(hue, 270.0);
    EXPECT_DOUBLE_EQ(luma, 1.0);
    EXPECT_EQ(colour->SetHue(std::nan("")), E_INVALIDARG);
    Detach(colour, colourEvents);
    colour->Release();
    colourInput->Release();
}

} // namespace
