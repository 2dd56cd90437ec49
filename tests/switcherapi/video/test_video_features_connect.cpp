// End to end through the built module and the simulated switcher: the multiviews, the display
// clock, the Tessara compositor, tally, the manufacturing tests and save/recall, and which of
// their initial-state messages the connect needs.
#include "FeatureAnswers.h"
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "VideoAnswers.h"
#include "VynSwitcherRootFeaturesAPI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Runs the switcher library against a simulated switcher, so that each check covers the path from
// an API call to a message on the wire and back. The first test builds switcher descriptions,
// holds back one message of the initial dump and sees whether the connect succeeds or fails. The
// live tests share a fixture that connects once per test, fetches the interfaces and attaches
// logging callbacks. A setter's effect is awaited as a logged event, then read through the getter.
// Callbacks must be detached before the objects that hold their logs go away.
uint32_t Code(const char* s)
{
    // The first character lands in the top byte, so "SSrc" becomes 0x53537263. Going through
    // uint8_t stops a character above 0x7F from sign-extending over the other bytes. The string
    // must hold at least four characters; anything after the fourth is ignored.
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint8_t(s[3]);
}

using switchertest::WaitFor;
using switchertest::ConnectToSim;

// Events of any callback, with the second argument where the interface has one.
struct EventLog {
    // Guards events, since a notification may append while a test is polling Count. Code that
    // reads events directly has to take this lock too.
    std::mutex mu;
    // Event code and argument in order of arrival. The argument is int64_t so that both the signed
    // window index and the unsigned test result fit without changing value.
    std::vector<std::pair<uint32_t, int64_t>> events;
    void Add(uint32_t e, int64_t arg)
    {
        std::lock_guard<std::mutex> l(mu);
        events.emplace_back(e, arg);
    }
    // Counts over the whole life of the log, which is never cleared. A caller interested in one
    // action must take the count beforehand and look for growth.
    size_t Count(uint32_t e)
    {
        std::lock_guard<std::mutex> l(mu);
        size_t n = 0;
        for (auto& x : events)
            n += x.first == e;
        return n;
    }
};

// Serves the callback interfaces whose Notify carries nothing but the event code; the argument is
// logged as 0. TestCallback supplies the reference count that Detach watches.
template <class Callback> class Events : public switchertest::TestCallback<Callback>, public EventLog {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        Add(event, 0);
        return S_OK;
    }
};

// Needs its own class because this Notify also passes a window, which is kept as the logged
// argument.
class MultiViewEvents : public switchertest::TestCallback<IVynSwitcherMultiViewCallback>, public EventLog {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, int32_t window) override
    {
        Add(event, window);
        return S_OK;
    }
};

// Here the logged pair is the test code and its result, which lets a test compare complete pairs
// and not just count events.
class MfgEvents : public switchertest::TestCallback<IVynSwitcherMfgTestCallback>, public EventLog {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t code, uint32_t result) override
    {
        Add(code, result);
        return S_OK;
    }
};

// Removes a callback and waits until the library has released every copy it notified.
template <class Object, class Callback> void Detach(Object* object, Callback& events)
{
    EXPECT_EQ(object->RemoveCallback(&events), S_OK);
    // One remaining reference is the test's own. RemoveCallback may return while a notification is
    // still in progress, hence the wait and not a plain comparison.
    EXPECT_TRUE(WaitFor([&] { return events.refs == 1; }));
}

// ---------------------------------------------------------------------------------------------
// Which messages the connect needs

struct ConnectCase {
    const char* name;
    // Receives a default topology and replaces it entirely in the rows below.
    std::function<void(sim::Topology&)> shape;
    const char* dropCode; // the last message with this code is left out of the dump; null: none
    bool connects;
};

// Builds a small switcher whose optional parts can be turned off one by one. A row that drops a
// message must turn on the feature that sends it, otherwise there is nothing in the dump to drop.
sim::Topology Features(bool vu, bool safeArea, bool quadrants, bool border, bool clockModel)
{
    sim::Topology t = sim::Topology::T0(6);
    // The clock has no flag of its own here; its presence follows from the model number.
    t.model = clockModel ? 9 : 7;
    t.multiviews = 2;
    t.multiviewWindows = 10;
    t.multiviewVuMeters = vu;
    t.multiviewSafeArea = safeArea;
    t.multiviewQuadrants = quadrants;
    t.tessaras = 1;
    t.tessaraBoxes = 4;
    t.tessaraBorder = border;
    // The compositor appears both as a count above and as an input of its own port type. The aux
    // output below is described in the same two ways.
    sim::SimInput tessara;
    tessara.id = 6000;
    tessara.longName = "Tessara";
    tessara.shortName = "SS";
    tessara.portType = sim::kPortTessara;
    t.inputs.push_back(tessara);
    sim::SimInput aux;
    aux.id = 8001;
    aux.longName = "Aux 1";
    aux.shortName = "AUX1";
    aux.portType = sim::kPortAuxOutput;
    aux.availability = 0;
    t.inputs.push_back(aux);
    t.auxOutputs = 1;
    return t;
}

TEST(FeaturesConnect, TheInitialStateCheckWantsExactlyTheExpectedMessages)
{
    // Rows without a dropped message show that the check does not wait for something the switcher
    // never sends, such as vu opacity on a model without meters. Rows with one show that its
    // absence is noticed. Those mostly turn on just what they need, which keeps the cause of a
    // failed connect narrow.
    const ConnectCase cases[] = {
        {"everything", [](sim::Topology& t) { t = Features(true, true, true, true, true); }, nullptr, true},
        {"no vu meters", [](sim::Topology& t) { t = Features(false, true, false, true, true); }, nullptr, true},
        {"no safe-area toggle", [](sim::Topology& t) { t = Features(true, false, false, true, true); }, nullptr, true},
        {"bare multiviews, no border, no clock", [](sim::Topology& t) { t = Features(false, false, false, false, false); },
         nullptr, true},
        {"large", [](sim::Topology& t) { t = sim::Topology::Large(); }, nullptr, true},
        {"properties missing", [](sim::Topology& t) { t = Features(true, true, true, true, true); }, "MvPr", false},
        {"a window missing", [](sim::Topology& t) { t = Features(false, false, false, true, true); }, "MvIn", false},
        {"vu opacity missing", [](sim::Topology& t) { t = Features(true, false, false, true, true); }, "VuMo", false},
        {"a vu window missing", [](sim::Topology& t) { t = Features(true, false, false, true, true); }, "VuMC", false},
        {"a safe-area window missing", [](sim::Topology& t) { t = Features(false, true, false, true, true); }, "SaMw",
         false},
        {"clock missing", [](sim::Topology& t) { t = Features(false, false, false, true, true); }, "DCPV", false},
        {"compositor missing", [](sim::Topology& t) { t = Features(false, false, false, true, true); }, "SSrc", false},
        {"a box missing", [](sim::Topology& t) { t = Features(false, false, false, true, true); }, "SSBP", false},
        {"border missing", [](sim::Topology& t) { t = Features(false, false, false, true, true); }, "SSBd", false},
    };
    // A fatal ASSERT in this loop ends the whole test, so later rows do not run. The connect
    // result is therefore checked with EXPECT, which also lets the cleanup at the bottom run.
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Topology t;
        c.shape(t);
        sim::SimSwitcher s(t);
        if (c.dropCode) {
            // Leave out the last one: count them in the dump first.
            size_t total = 0;
            for (const sim::Bytes& a : sim::BuildInitialState(t))
                total += sim::AtomCode(a) == Code(c.dropCode);
            // With no match the hook would drop nothing, and the row would fail later with a
            // misleading successful connect.
            ASSERT_GT(total, 0u);
            // Held by shared_ptr because the hook is stored as a copy and a non-mutable lambda
            // cannot change a counter captured by value.
            auto seen = std::make_shared<size_t>(0);
            const uint32_t code = Code(c.dropCode);
            // Returning false withholds the message. Other codes pass without touching the
            // counter, because || stops at the first true operand. With 20 matches in the dump,
            // numbers 1 to 19 pass and number 20 is dropped. Dropping the last one proves that the
            // check wants the complete set and is not satisfied by the first message of a kind.
            s.SetOutgoingAtomHook([seen, total, code](sim::Bytes& a) {
                return sim::AtomCode(a) != code || ++*seen != total;
            });
        }
        // The hook has to be in place before this, so that the counter sees the dump from its
        // first message.
        ASSERT_TRUE(s.Start()) << s.error();
        IVynSwitcher* root = nullptr;
        uint32_t reason = 0;
        HRESULT r = ConnectToSim(s, &root, &reason);
        if (c.connects) {
            EXPECT_EQ(r, S_OK) << std::hex << reason;
        } else {
            EXPECT_NE(r, S_OK);
            // The reason is compared as well, so that a connect failing for some unrelated cause,
            // such as an unreachable simulator, does not pass for a detected gap.
            EXPECT_EQ(reason, VynFourCC("cfss"));
        }
        if (root)
            root->Release();
        s.Stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Setters, answers and notifications

class FeaturesLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        topology = sim::Topology::Large();
        // Needed by the setter table, which selects layout 9 as its quadrant layout.
        topology.multiviewQuadrants = true;
        s.reset(new sim::SimSwitcher(topology));
        // The answer objects and root answers are installed before Start, so they are ready for
        // the first command. Without answers the setters would still send, but the waits for
        // notifications would run out.
        video.reset(new sim::SimVideoAnswers(*s, topology));
        sim::FeatureAnswerOptions options;
        // An id for the tally data that the tally test treats as unknown; the real inputs must
        // still be tallied correctly with it configured.
        options.strayTallyId = 60000;
        features.reset(new sim::SimFeatureAnswers(*s, topology, options));
        sim::InstallRootAnswers(*s);
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;

        IVynSwitcherMultiViewIterator* mvs = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMultiViewIterator, reinterpret_cast<LPVOID*>(&mvs)), S_OK);
        ASSERT_EQ(mvs->Next(&multiView), S_OK);
        mvs->Release();
        aux = Input(8001);
        compositorInput = Input(6010); // the second compositor
        // The clock is an interface of the aux input, and the compositor and its border are
        // interfaces of input 6010. Each successful query adds a reference, so the results are
        // released separately from the inputs.
        ASSERT_EQ(aux->QueryInterface(IID_IVynSwitcherDisplayClock, reinterpret_cast<LPVOID*>(&clock)), S_OK);
        ASSERT_EQ(compositorInput->QueryInterface(IID_IVynSwitcherInputTessara, reinterpret_cast<LPVOID*>(&tessara)),
                  S_OK);
        ASSERT_EQ(compositorInput->QueryInterface(IID_IVynSwitcherTessaraBorder, reinterpret_cast<LPVOID*>(&border)),
                  S_OK);
        IVynSwitcherTessaraBoxIterator* boxes = nullptr;
        ASSERT_EQ(tessara->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, reinterpret_cast<LPVOID*>(&boxes)), S_OK);
        // Fetching the first box moves the iterator on; the tests work with the second, box1.
        ASSERT_EQ(boxes->Next(&box), S_OK);
        ASSERT_EQ(boxes->Next(&box1), S_OK);
        boxes->Release();
        ASSERT_EQ(multiView->AddCallback(&mvEvents), S_OK);
        ASSERT_EQ(clock->AddCallback(&clockEvents), S_OK);
        ASSERT_EQ(tessara->AddCallback(&artEvents), S_OK);
        ASSERT_EQ(box1->AddCallback(&boxEvents), S_OK);
        ASSERT_EQ(border->AddCallback(&borderEvents), S_OK);
        // Set only once all five callbacks are attached. If an ASSERT above fails, the test body
        // is skipped but TearDown still runs, and it must not call Detach through null pointers.
        attached = true;
    }
    void TearDown() override
    {
        // Detaching comes first because it needs the interfaces, which are released right after.
        if (attached) {
            Detach(multiView, mvEvents);
            Detach(clock, clockEvents);
            Detach(tessara, artEvents);
            Detach(box1, boxEvents);
            Detach(border, borderEvents);
        }
        // The list type is spelled out because the pointers have different interface types, from
        // which a common element type cannot be deduced. Null entries occur when SetUp stopped
        // early.
        for (IUnknown* u : std::initializer_list<IUnknown*>{multiView, aux, compositorInput, clock, tessara, border, box, box1})
            if (u)
                u->Release();
        if (root)
            root->Release();
        // Both answer objects were built on the simulator, so they go before it is stopped.
        features.reset();
        video.reset();
        if (s)
            s->Stop();
    }
    // Returns a reference that the caller must release. It uses EXPECT because the fatal ASSERT
    // macros work only in functions returning void.
    IVynSwitcherInput* Input(VynSwitcherInputId id)
    {
        IVynSwitcherInputIterator* it = nullptr;
        EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherInput* in = nullptr;
        EXPECT_EQ(it->GetById(id, &in), S_OK);
        it->Release();
        return in;
    }

    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimVideoAnswers> video;
    std::unique_ptr<sim::SimFeatureAnswers> features;
    IVynSwitcher* root = nullptr;
    IVynSwitcherMultiView* multiView = nullptr;
    IVynSwitcherInput* aux = nullptr;
    IVynSwitcherInput* compositorInput = nullptr;
    IVynSwitcherDisplayClock* clock = nullptr;
    IVynSwitcherInputTessara* tessara = nullptr;
    IVynSwitcherTessaraBorder* border = nullptr;
    IVynSwitcherTessaraBox* box = nullptr;
    IVynSwitcherTessaraBox* box1 = nullptr;
    MultiViewEvents mvEvents;
    Events<IVynSwitcherDisplayClockCallback> clockEvents;
    Events<IVynSwitcherInputTessaraCallback> artEvents;
    Events<IVynSwitcherTessaraBoxCallback> boxEvents;
    Events<IVynSwitcherTessaraBorderCallback> borderEvents;
    bool attached = false;
};

// One row of the setter table. The command code and the event code differ: the first is counted at
// the simulator, the second in the log of the object that was changed.
struct LiveCase {
    const char* name;
    std::function<HRESULT()> set;
    const char* command;       // the code on the wire
    EventLog* events;          // where the answer is notified
    uint32_t event;
    std::function<bool()> check; // the getter shows the new value
};

TEST_F(FeaturesLive, EverySetterReachesTheWireAndItsAnswerTheGetters)
{
    // Starts from false, so these rows all switch something on; a getter that leaves the value
    // alone cannot pass.
    auto b = [](std::function<HRESULT(bool*)> get) {
        bool v = false;
        return get(&v) == S_OK && v;
    };
    // The wanted value is not always the one set. Out-of-range numbers are clamped, as box x from
    // -60 to -48 and box size from 0.01 to 0.07; hue wraps from -30 to 330; vu opacity 0.305 comes
    // back as 0.31. The tolerance absorbs floating-point error only, and the start value of -1 is
    // wanted by no row.
    auto near = [](std::function<HRESULT(double*)> get, double want) {
        double v = -1;
        return get(&v) == S_OK && std::abs(v - want) < 1e-9;
    };
    // Rows run from top to bottom on one connection, so each starts from the state its
    // predecessors left. Moving a row can turn its setter into one that changes nothing, and then
    // the awaited notification may not come. The crop reset, for instance, follows rows that made
    // the crops non-zero.
    const LiveCase cases[] = {
        {"layout", [&] { return multiView->SetLayout(3); }, "CMvP", &mvEvents, VynFourCC("lotC"),
         [&] {
             uint32_t l = 0;
             return multiView->GetLayout(&l) == S_OK && l == 3;
         }},
        {"quadrant layout", [&] { return multiView->SetLayout(9); }, "CMvP", &mvEvents, VynFourCC("lotC"),
         [&] {
             uint32_t l = 0;
             return multiView->GetLayout(&l) == S_OK && l == 9;
         }},
        {"swap", [&] { return multiView->SetProgramPreviewSwapped(true); }, "CMvP", &mvEvents, VynFourCC("ppsC"),
         [&] { return b([&](bool* v) { return multiView->GetProgramPreviewSwapped(v); }); }},
        {"window input", [&] { return multiView->SetWindowInput(4, 2001); }, "CMvI", &mvEvents, VynFourCC("wdwC"),
         [&] {
             int64_t i = 0;
             return multiView->GetWindowInput(4, &i) == S_OK && i == 2001;
         }},
        {"vu meter", [&] { return multiView->SetVuMeterEnabled(5, true); }, "VuMS", &mvEvents, VynFourCC("vmeC"),
         [&] { return b([&](bool* v) { return multiView->GetVuMeterEnabled(5, v); }); }},
        {"vu opacity", [&] { return multiView->SetVuMeterOpacity(0.305); }, "VuMo", &mvEvents, VynFourCC("vmoC"),
         [&] { return near([&](double* v) { return multiView->GetVuMeterOpacity(v); }, 0.31); }},
        {"safe area", [&] { return multiView->SetSafeAreaEnabled(6, true); }, "SaMw", &mvEvents, VynFourCC("saeC"),
         [&] { return b([&](bool* v) { return multiView->GetSafeAreaEnabled(6, v); }); }},
        {"clock enabled", [&] { return clock->SetEnabled(true); }, "DCPC", &clockEvents, VynFourCC("enaC"),
         [&] { return b([&](bool* v) { return clock->GetEnabled(v); }); }},
        {"clock size", [&] { return clock->SetSize(70); }, "DCPC", &clockEvents, VynFourCC("sizC"),
         [&] {
             uint16_t v = 0;
             return clock->GetSize(&v) == S_OK && v == 70;
         }},
        {"clock opacity", [&] { return clock->SetOpacity(40); }, "DCPC", &clockEvents, VynFourCC("opcC"),
         [&] {
             uint16_t v = 0;
             return clock->GetOpacity(&v) == S_OK && v == 40;
         }},
        {"clock x", [&] { return clock->SetPositionX(-3.5); }, "DCPC", &clockEvents, VynFourCC("psxC"),
         [&] { return near([&](double* v) { return clock->GetPositionX(v); }, -3.5); }},
        {"clock y", [&] { return clock->SetPositionY(20); }, "DCPC", &clockEvents, VynFourCC("psyC"),
         [&] { return near([&](double* v) { return clock->GetPositionY(v); }, 9.0); }},
        {"clock auto hide", [&] { return clock->SetAutoHide(true); }, "DCPC", &clockEvents, VynFourCC("auhC"),
         [&] { return b([&](bool* v) { return clock->GetAutoHide(v); }); }},
        {"clock start", [&] { return clock->SetStartFrom(0, 5, 0, 0); }, "DCPC", &clockEvents, VynFourCC("strC"),
         [&] {
             // Left uninitialised on purpose: && reads them only after the getter has returned
             // S_OK.
             uint8_t h, m, s2, f;
             return clock->GetStartFrom(&h, &m, &s2, &f) == S_OK && m == 5 && h == 0;
         }},
        {"clock start frames", [&] { return clock->SetStartFromFrames(25 * 61 + 3); }, "DCPC", &clockEvents,
         VynFourCC("strC"),
         [&] {
             uint8_t h, m, s2, f;
             // At 25 frames a second, 25 * 61 + 3 = 1528 frames are 61 seconds and 3 frames, which
             // gives minute 1, second 1, frame 3.
             return clock->GetStartFrom(&h, &m, &s2, &f) == S_OK && m == 1 && s2 == 1 && f == 3;
         }},
        {"clock mode", [&] { return clock->SetClockMode(VynFourCC("dtyU")); }, "DCPC", &clockEvents, VynFourCC("typC"),
         [&] {
             uint32_t v = 0;
             return clock->GetClockMode(&v) == S_OK && v == VynFourCC("dtyU");
         }},
        {"clock start command", [&] { return clock->Start(); }, "DCSC", &clockEvents, VynFourCC("staC"),
         [&] {
             uint32_t v = 0;
             // Start, stop and reset all report the same event, so it is the state read here that
             // tells them apart.
             return clock->GetClockState(&v) == S_OK && v == VynFourCC("dsRU");
         }},
        {"clock stop command", [&] { return clock->Stop(); }, "DCSC", &clockEvents, VynFourCC("staC"),
         [&] {
             uint32_t v = 0;
             return clock->GetClockState(&v) == S_OK && v == VynFourCC("dsST");
         }},
        {"clock reset command", [&] { return clock->Reset(); }, "DCSC", &clockEvents, VynFourCC("staC"),
         [&] {
             uint32_t v = 0;
             return clock->GetClockState(&v) == S_OK && v == VynFourCC("dsRE");
         }},
        {"clock time", [&] { return clock->RequestTime(); }, "DSTR", &clockEvents, VynFourCC("timC"),
         [&] {
             uint8_t h, m, s2, f;
             // Minute 1 and frame 3 equal those of the start value set in frames above. Hour and
             // second are fetched but not compared.
             return clock->GetClockTime(&h, &m, &s2, &f) == S_OK && m == 1 && f == 3;
         }},
        {"fill", [&] { return tessara->SetInputFill(2); }, "CSSc", &artEvents, VynFourCC("ipfC"),
         [&] {
             int64_t v = 0;
             return tessara->GetInputFill(&v) == S_OK && v == 2;
         }},
        {"cut", [&] { return tessara->SetInputCut(3); }, "CSSc", &artEvents, VynFourCC("ipcC"),
         [&] {
             int64_t v = 0;
             return tessara->GetInputCut(&v) == S_OK && v == 3;
         }},
        {"art", [&] { return tessara->SetArtOption(VynFourCC("frgd")); }, "CSSc", &artEvents, VynFourCC("atoC"),
         [&] {
             uint32_t v = 0;
             return tessara->GetArtOption(&v) == S_OK && v == VynFourCC("frgd");
         }},
        {"pre-multiplied", [&] { return tessara->SetPreMultiplied(true); }, "CSSc", &artEvents, VynFourCC("shpC"),
         [&] { return b([&](bool* v) { return tessara->GetPreMultiplied(v); }); }},
        {"clip", [&] { return tessara->SetClip(0.75); }, "CSSc", &artEvents, VynFourCC("clpC"),
         [&] { return near([&](double* v) { return tessara->GetClip(v); }, 0.75); }},
        {"gain", [&] { return tessara->SetGain(0.25); }, "CSSc", &artEvents, VynFourCC("ganC"),
         [&] { return near([&](double* v) { return tessara->GetGain(v); }, 0.25); }},
        {"inverse", [&] { return tessara->SetInverse(true); }, "CSSc", &artEvents, VynFourCC("invC"),
         [&] { return b([&](bool* v) { return tessara->GetInverse(v); }); }},
        {"box enabled", [&] { return box1->SetEnabled(true); }, "CSBP", &boxEvents, VynFourCC("enbC"),
         [&] { return b([&](bool* v) { return box1->GetEnabled(v); }); }},
        {"box input", [&] { return box1->SetInputSource(4); }, "CSBP", &boxEvents, VynFourCC("ipsC"),
         [&] {
             int64_t v = 0;
             return box1->GetInputSource(&v) == S_OK && v == 4;
         }},
        {"box x", [&] { return box1->SetPositionX(-60); }, "CSBP", &boxEvents, VynFourCC("psxC"),
         [&] { return near([&](double* v) { return box1->GetPositionX(v); }, -48); }},
        {"box y", [&] { return box1->SetPositionY(12.34); }, "CSBP", &boxEvents, VynFourCC("psyC"),
         [&] { return near([&](double* v) { return box1->GetPositionY(v); }, 12.34); }},
        {"box size", [&] { return box1->SetSize(0.01); }, "CSBP", &boxEvents, VynFourCC("sizC"),
         [&] { return near([&](double* v) { return box1->GetSize(v); }, 0.07); }},
        {"box cropped", [&] { return box1->SetCropped(true); }, "CSBP", &boxEvents, VynFourCC("crpC"),
         [&] { return b([&](bool* v) { return box1->GetCropped(v); }); }},
        {"crop top", [&] { return box1->SetCropTop(2); }, "CSBP", &boxEvents, VynFourCC("cptC"),
         [&] { return near([&](double* v) { return box1->GetCropTop(v); }, 2); }},
        {"crop bottom", [&] { return box1->SetCropBottom(3); }, "CSBP", &boxEvents, VynFourCC("cpbC"),
         [&] { return near([&](double* v) { return box1->GetCropBottom(v); }, 3); }},
        {"crop left", [&] { return box1->SetCropLeft(40); }, "CSBP", &boxEvents, VynFourCC("cplC"),
         [&] { return near([&](double* v) { return box1->GetCropLeft(v); }, 32); }},
        {"crop right", [&] { return box1->SetCropRight(5); }, "CSBP", &boxEvents, VynFourCC("cprC"),
         [&] { return near([&](double* v) { return box1->GetCropRight(v); }, 5); }},
        {"reset crop", [&] { return box1->ResetCrop(); }, "CSBP", &boxEvents, VynFourCC("cprC"),
         [&] {
             // Both start at 1 so that the zeros must come from the getter. The reset is awaited
             // through the right crop's event, and the top crop is checked along with it.
             double t = 1, r = 1;
             return box1->GetCropTop(&t) == S_OK && box1->GetCropRight(&r) == S_OK && t == 0 && r == 0;
         }},
        {"border enabled", [&] { return border->SetBorderEnabled(true); }, "CSBd", &borderEvents, VynFourCC("enbC"),
         [&] { return b([&](bool* v) { return border->GetBorderEnabled(v); }); }},
        {"bevel", [&] { return border->SetBorderBevel(VynFourCC("otot")); }, "CSBd", &borderEvents, VynFourCC("bvlC"),
         [&] {
             uint32_t v = 0;
             return border->GetBorderBevel(&v) == S_OK && v == VynFourCC("otot");
         }},
        {"outer width", [&] { return border->SetBorderWidthOut(1.5); }, "CSBd", &borderEvents, VynFourCC("wdoC"),
         [&] { return near([&](double* v) { return border->GetBorderWidthOut(v); }, 1.5); }},
        {"inner width", [&] { return border->SetBorderWidthIn(0.5); }, "CSBd", &borderEvents, VynFourCC("wdiC"),
         [&] { return near([&](double* v) { return border->GetBorderWidthIn(v); }, 0.5); }},
        {"outer softness", [&] { return border->SetBorderSoftnessOut(0.2); }, "CSBd", &borderEvents, VynFourCC("sfoC"),
         [&] { return near([&](double* v) { return border->GetBorderSoftnessOut(v); }, 0.2); }},
        {"inner softness", [&] { return border->SetBorderSoftnessIn(3.0); }, "CSBd", &borderEvents, VynFourCC("sfiC"),
         [&] { return near([&](double* v) { return border->GetBorderSoftnessIn(v); }, 1.0); }},
        {"bevel softness", [&] { return border->SetBorderBevelSoftness(0.3); }, "CSBd", &borderEvents,
         VynFourCC("bvsC"), [&] { return near([&](double* v) { return border->GetBorderBevelSoftness(v); }, 0.3); }},
        {"bevel position", [&] { return border->SetBorderBevelPosition(0.4); }, "CSBd", &borderEvents,
         VynFourCC("bvpC"), [&] { return near([&](double* v) { return border->GetBorderBevelPosition(v); }, 0.4); }},
        {"hue", [&] { return border->SetBorderHue(-30); }, "CSBd", &borderEvents, VynFourCC("hueC"),
         [&] { return near([&](double* v) { return border->GetBorderHue(v); }, 330); }},
        {"saturation", [&] { return border->SetBorderSaturation(0.6); }, "CSBd", &borderEvents, VynFourCC("satC"),
         [&] { return near([&](double* v) { return border->GetBorderSaturation(v); }, 0.6); }},
        {"luma", [&] { return border->SetBorderLuma(0.7); }, "CSBd", &borderEvents, VynFourCC("lumC"),
         [&] { return near([&](double* v) { return border->GetBorderLuma(v); }, 0.7); }},
        {"light direction", [&] { return border->SetBorderLightSourceDirection(90); }, "CSBd", &borderEvents,
         VynFourCC("lsdC"),
         [&] { return near([&](double* v) { return border->GetBorderLightSourceDirection(v); }, 90); }},
        {"light altitude", [&] { return border->SetBorderLightSourceAltitude(0.45); }, "CSBd", &borderEvents,
         VynFourCC("lsaC"),
         [&] { return near([&](double* v) { return border->GetBorderLightSourceAltitude(v); }, 0.45); }},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Many rows share a command code, so the count is compared with its value just before the
        // call. Both counts must be taken before the setter runs, or a quick answer would already
        // be included and the wait would fail.
        const size_t sentBefore = s->atomCount(Code(c.command));
        const size_t eventsBefore = c.events->Count(c.event);
        ASSERT_EQ(c.set(), S_OK);
        EXPECT_TRUE(WaitFor([&] { return c.events->Count(c.event) > eventsBefore; })) << "no notification";
        // Read after the wait, because the new value is expected once the switcher's answer has
        // arrived, not as soon as the setter returns.
        EXPECT_TRUE(c.check());
        // Exactly one more: a setter that sends its command twice fails here even though the
        // getter shows the right value.
        EXPECT_EQ(s->atomCount(Code(c.command)), sentBefore + 1);
    }
}

TEST_F(FeaturesLive, RefusedSettersSendNothing)
{
    // Forgets what connecting sent, so the counts below can be compared with zero.
    s->ClearRecording();
    EXPECT_EQ(multiView->SetLayout(16), E_INVALIDARG);
    EXPECT_EQ(multiView->SetWindowInput(10, 1), E_INVALIDARG);
    EXPECT_EQ(multiView->SetWindowInput(2, 4242), E_INVALIDARG);
    EXPECT_EQ(multiView->SetVuMeterEnabled(10, true), E_INVALIDARG);
    // A valid code of the wrong kind: dsRU is a clock state, as the start command's row shows, not
    // a mode.
    EXPECT_EQ(clock->SetClockMode(VynFourCC("dsRU")), E_INVALIDARG);
    EXPECT_EQ(tessara->SetInputFill(4242), E_INVALIDARG);
    // NaN is refused, whereas a finite size that is too small is clamped. Comparisons with NaN are
    // false, so a simple clamp would let it through.
    EXPECT_EQ(box1->SetSize(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    EXPECT_EQ(border->SetBorderBevel(VynFourCC("nope")), E_INVALIDARG);
    // A round trip afterwards shows that nothing went before it.
    ASSERT_EQ(tessara->SetInverse(true), S_OK);
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("CSSc"), std::chrono::milliseconds(3000)));
    // CSSc is not in the list because the round trip above sends one itself.
    for (const char* code : {"CMvP", "CMvI", "VuMS", "DCPC", "CSBP", "CSBd"})
        EXPECT_EQ(s->atomCount(Code(code)), 0u) << code;
}

TEST_F(FeaturesLive, TallyFollowsTheBusesAndSkipsUnknownIds)
{
    IVynSwitcherMixEffectBlockIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherMixEffectBlock* block = nullptr;
    ASSERT_EQ(it->Next(&block), S_OK);
    it->Release();
    IVynSwitcherInput* one = Input(1);
    IVynSwitcherInput* two = Input(2);
    // Picks the programme or preview flag and yields true only if the call succeeds and the flag
    // is set.
    auto tallied = [](IVynSwitcherInput* in, bool programme) {
        bool v = false;
        return (programme ? in->IsProgramTallied(&v) : in->IsPreviewTallied(&v)) == S_OK && v;
    };
    // The dump's programme is input 1, preview input 2; the tally follows them.
    EXPECT_TRUE(WaitFor([&] { return tallied(one, true) && tallied(two, false); }));
    // The cut exchanges the buses: programme becomes input 2 and preview input 1. The wait takes
    // all four flags together, so it cannot end on a state where only part of the tally has
    // arrived.
    ASSERT_EQ(block->PerformCut(), S_OK);
    EXPECT_TRUE(WaitFor([&] {
        return tallied(two, true) && !tallied(two, false) && tallied(one, false) && !tallied(one, true);
    }));
    // Only the preview bus moves, from input 1 to input 3, while programme stays on input 2. That
    // is why input 3 must show preview tally without programme tally.
    ASSERT_EQ(block->SetPreviewInput(3), S_OK);
    IVynSwitcherInput* three = Input(3);
    EXPECT_TRUE(WaitFor([&] { return tallied(three, false) && !tallied(one, false); }));
    EXPECT_FALSE(tallied(three, true));
    three->Release();
    one->Release();
    two->Release();
    block->Release();
}

TEST_F(FeaturesLive, ManufacturingTestsAndSaveRecall)
{
    IVynSwitcherMfgTest* mfg = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMfgTest, reinterpret_cast<LPVOID*>(&mfg)), S_OK);
    MfgEvents results;
    ASSERT_EQ(mfg->AddCallback(&results), S_OK);
    ASSERT_EQ(mfg->PerformTest(VynFourCC("tbar"), 1), S_OK);
    ASSERT_EQ(mfg->PerformTest(VynFourCC("hpic"), 2), S_OK); // no result reported
    ASSERT_EQ(mfg->PerformTest(VynFourCC("leds"), 7), S_OK);
    // The last test requested is the one awaited. Once its result is in, a result for the middle
    // one would already have been logged, and the exact list below would show it.
    EXPECT_TRUE(WaitFor([&] { return results.Count(VynFourCC("leds")) == 1; }));
    {
        std::lock_guard<std::mutex> l(results.mu);
        EXPECT_EQ(results.events,
                  (std::vector<std::pair<uint32_t, int64_t>>{{VynFourCC("tbar"), 1}, {VynFourCC("leds"), 7}}));
    }
    // Needed here because results is a local and the fixture's TearDown does not know of it.
    Detach(mfg, results);
    mfg->Release();

    IVynSwitcherSaveRecall* saveRecall = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherSaveRecall, reinterpret_cast<LPVOID*>(&saveRecall)), S_OK);
    EXPECT_EQ(saveRecall->Save(kVynSaveRecallStartupState), S_OK);
    EXPECT_EQ(saveRecall->Save(VynFourCC("none")), E_INVALIDARG);
    EXPECT_EQ(saveRecall->Clear(kVynSaveRecallStartupState), S_OK);
    // Clear is sent after both Save calls, so when its message has arrived any save message has
    // too. The count of one then shows that the accepted Save was sent and the refused one was
    // not.
    EXPECT_TRUE(s->WaitForAtom(VynFourCC("SRcl"), std::chrono::milliseconds(3000)));
    EXPECT_EQ(s->atomCount(VynFourCC("SRsv")), 1u);
    saveRecall->Release();
}

} // namespace
