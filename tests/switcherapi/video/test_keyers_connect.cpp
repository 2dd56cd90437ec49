// End to end: the upstream and downstream keyers of the built module against the simulated
// switcher, which decodes each command with its own offsets and answers with its state.
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "KeyerAnswers.h"
#include "ModuleTestSupport.h"
#include "VideoAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {


using switchertest::WaitFor;

// Records the events of a callback with one or two arguments; `onNotify` runs inside Notify.
template <class Callback>
class Events : public switchertest::TestCallback<Callback>, public switchertest::EventCodes {
public:
    // Callback interfaces differ in whether Notify carries a second argument. With both overloads
    // present, the one the interface declares is overridden, so one template serves keys,
    // parameters and key frames. Both record just the event code.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) { return Record(event); }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) { return Record(event); }
};

// Removes a callback and waits until the library has let go of every copy it notified.
template <class Object, class Callback> void Detach(Object* object, Events<Callback>& events)
{
    // The events object lives on a test's stack, so it must be detached before it goes out of
    // scope. A count of 1 means that no reference but the test's own is left and no late Notify
    // can reach a destroyed object.
    EXPECT_EQ(object->RemoveCallback(&events), S_OK);
    EXPECT_TRUE(WaitFor([&] { return events.refs == 1; }));
}

// One mix effect block with two upstream keyers, plus two downstream keyers. The fixture works on
// the second of each, index 1, so a command or report that loses its index and falls back to 0
// shows up as a mismatch.
sim::Topology KeyerTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.blockState = true;
    t.dve = true;
    t.keyersPerBlock = {2};
    t.downstreamKeyers = 2;
    return t;
}

class KeyerConnect : public ::testing::Test {
protected:
    // Builds the answer objects around the simulator before it starts, so they are in place when
    // the library connects, then walks the iterators to block 0, keyer 1 and downstream keyer 1. A
    // failed ASSERT leaves the remaining pointers null, which TearDown allows for.
    void SetUp() override
    {
        topology = KeyerTopology();
        s.reset(new sim::SimSwitcher(topology));
        video.reset(new sim::SimVideoAnswers(*s, topology));
        keyers.reset(new sim::SimKeyerAnswers(*s, topology));
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;

        IVynSwitcherMixEffectBlockIterator* blocks = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&blocks)), S_OK);
        ASSERT_EQ(blocks->Next(&block), S_OK);
        blocks->Release();
        IVynSwitcherKeyIterator* keys = nullptr;
        ASSERT_EQ(block->CreateIterator(IID_IVynSwitcherKeyIterator, reinterpret_cast<LPVOID*>(&keys)), S_OK);
        IVynSwitcherKey* first = nullptr;
        ASSERT_EQ(keys->Next(&first), S_OK);
        // Next hands out a reference with the element. Keyer 0 is fetched only to step past it, so
        // its reference goes back at once.
        first->Release();
        ASSERT_EQ(keys->Next(&key), S_OK); // keyer 1
        IVynSwitcherKey* none = nullptr;
        // S_FALSE marks the end of the iteration: the block has the two keyers of the topology and
        // no third.
        EXPECT_EQ(keys->Next(&none), S_FALSE);
        keys->Release();
        IVynSwitcherDownstreamKeyIterator* dsks = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherDownstreamKeyIterator, reinterpret_cast<LPVOID*>(&dsks)), S_OK);
        IVynSwitcherDownstreamKey* dsk0 = nullptr;
        ASSERT_EQ(dsks->Next(&dsk0), S_OK);
        dsk0->Release();
        ASSERT_EQ(dsks->Next(&dsk), S_OK); // downstream keyer 1
        dsks->Release();
        ASSERT_EQ(key->QueryInterface(IID_IVynSwitcherKeyFlyParameters, reinterpret_cast<LPVOID*>(&fly)), S_OK);
    }
    // Gives back the interfaces before the answer objects and the simulator go, so the library
    // lets go of a switcher that still runs. Each pointer is tested because SetUp may have stopped
    // half-way.
    void TearDown() override
    {
        if (fly)
            fly->Release();
        if (key)
            key->Release();
        if (dsk)
            dsk->Release();
        if (block)
            block->Release();
        if (root)
            root->Release();
        keyers.reset();
        video.reset();
        if (s)
            s->Stop();
    }
    // Returns an owned reference, which the caller releases, or null after a recorded failure.
    // EXPECT is used because ASSERT needs a function that returns void.
    template <class I> I* Query(IUnknown* from, REFIID iid)
    {
        I* out = nullptr;
        EXPECT_EQ(from->QueryInterface(iid, reinterpret_cast<LPVOID*>(&out)), S_OK);
        return out;
    }
    // The last atom of `code` the switcher received, decoded with its own offsets.
    sim::DecodedAtom Received(uint32_t code)
    {
        // A setter may return before its command has crossed the connection, hence the wait of up
        // to two seconds. Clear the recording before the call under test where an older atom of
        // the same code could satisfy the wait.
        sim::DecodedAtom d;
        EXPECT_TRUE(s->WaitUntil([&] { return s->atomCount(code) > 0; }, std::chrono::milliseconds(2000)));
        auto atoms = s->atoms(code);
        if (!atoms.empty()) {
            EXPECT_TRUE(sim::DecodeCatalogueAtom(atoms.back().bytes, d));
        }
        return d;
    }

    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimVideoAnswers> video;
    std::unique_ptr<sim::SimKeyerAnswers> keyers;
    IVynSwitcher* root = nullptr;
    IVynSwitcherMixEffectBlock* block = nullptr;
    IVynSwitcherKey* key = nullptr;
    IVynSwitcherKeyFlyParameters* fly = nullptr;
    IVynSwitcherDownstreamKey* dsk = nullptr;
};

TEST_F(KeyerConnect, CommandsReachTheSwitcherAndItsAnswerTheGetters)
{
    auto* luma = Query<IVynSwitcherKeyLumaParameters>(key, IID_IVynSwitcherKeyLumaParameters);
    auto* dve = Query<IVynSwitcherKeyDVEParameters>(key, IID_IVynSwitcherKeyDVEParameters);
    Events<IVynSwitcherKeyCallback> keyEvents;
    Events<IVynSwitcherKeyLumaParametersCallback> lumaEvents;
    Events<IVynSwitcherKeyDVEParametersCallback> dveEvents;
    Events<IVynSwitcherKeyFlyParametersCallback> flyEvents;
    Events<IVynSwitcherDownstreamKeyCallback> dskEvents;
    key->AddCallback(&keyEvents);
    luma->AddCallback(&lumaEvents);
    dve->AddCallback(&dveEvents);
    fly->AddCallback(&flyEvents);
    dsk->AddCallback(&dskEvents);

    // operation, command code, decoded fields, the event that follows and the getter's answer.
    struct Row {
        const char* name;
        std::function<HRESULT()> call;
        const char* code;
        std::map<std::string, uint64_t> fields;
        std::function<size_t(uint32_t)> count;
        uint32_t event;
        std::function<bool()> check;
    };
    // Events is a different type for each callback interface, so these wrappers give the table one
    // signature for all of them. They also keep equal codes apart: "gneC" is counted on the luma
    // parameters for one row and on the downstream key for another.
    auto keyCount = [&](uint32_t e) { return keyEvents.Count(e); };
    auto lumaCount = [&](uint32_t e) { return lumaEvents.Count(e); };
    auto dveCount = [&](uint32_t e) { return dveEvents.Count(e); };
    auto flyCount = [&](uint32_t e) { return flyEvents.Count(e); };
    auto dskCount = [&](uint32_t e) { return dskEvents.Count(e); };
    // The rows run in order over one connection, so a value set by one row is still in force for
    // those after it.
    Row rows[] = {
        {"key on air",
         [&] { return key->SetOnAir(true); },
         "CKOn",
         {{"block", 0}, {"keyer", 1}, {"on_air", 1}},
         keyCount,
         VynFourCC("onaC"),
         [&] {
             // The variable starts from a value that fails the check, here and in the rows below,
             // so a getter that writes nothing can't pass.
             bool v = false;
             key->GetOnAir(&v);
             return v;
         }},
        {"key type",
         [&] { return key->SetType(VynFourCC("dvee")); },
         "CKTp",
         {{"mask", 1}, {"keyer", 1}, {"type", 3}},
         keyCount,
         VynFourCC("typC"),
         [&] {
             // The interface speaks in four-character codes, the wire in small numbers: "dvee"
             // goes out as type 3 and must come back as "dvee".
             uint32_t v = 0;
             key->GetType(&v);
             return v == VynFourCC("dvee");
         }},
        {"key fill",
         [&] { return key->SetInputFill(3); },
         "CKeF",
         {{"keyer", 1}, {"input", 3}},
         keyCount,
         VynFourCC("ipfC"),
         [&] {
             int64_t v = 0;
             key->GetInputFill(&v);
             return v == 3;
         }},
        {"key mask left",
         [&] { return key->SetMaskLeft(-2.5); },
         "CKMs",
         {{"mask", 8}, {"keyer", 1}, {"left", uint16_t(-2500)}, {"top", 0}},
         keyCount,
         VynFourCC("mklC"),
         [&] {
             // The position travels as thousandths in a signed 16-bit field: -2.5 becomes -2500,
             // which the decoder returns unsigned as 63036. Since -2.5 is exact in binary, the
             // comparison needs no tolerance.
             double v = 0;
             key->GetMaskLeft(&v);
             return v == -2.5;
         }},
        {"luma gain",
         [&] { return luma->SetGain(0.25); },
         "CKLm",
         {{"mask", 4}, {"keyer", 1}, {"gain", 250}, {"clip", 0}},
         lumaCount,
         VynFourCC("gneC"),
         [&] {
             double v = 0;
             luma->GetGain(&v);
             return v == 0.25;
         }},
        {"DVE border hue",
         [&] { return dve->SetBorderHue(-30); },
         "CKDV",
         {{"mask", 0x8000}, {"keyer", 1}, {"hue", 3300}},
         dveCount,
         VynFourCC("bhuC"),
         [&] {
             // Hue is kept within one turn: -30 is sent as 330 degrees, 3300 in tenths, and reads
             // back as 330 rather than as the value set.
             double v = 0;
             dve->GetBorderHue(&v);
             return v == 330.0;
         }},
        {"fly rotation",
         [&] { return fly->SetRotation(-45); },
         "CKDV",
         {{"mask", 0x10}, {"keyer", 1}, {"rotation", uint32_t(-450)}},
         flyCount,
         VynFourCC("rotC"),
         [&] {
             // Rotation, unlike hue, keeps its sign: -45 degrees becomes -450 tenths, which the
             // unsigned 32-bit value shows as 4294966846.
             double v = 0;
             fly->GetRotation(&v);
             return v == -45.0;
         }},
        {"fly rate",
         [&] { return fly->SetRate(6); },
         "CKDV",
         {{"mask", 0x2000000}, {"rate", 6}},
         flyCount,
         VynFourCC("rteC"),
         [&] {
             uint32_t v = 0;
             fly->GetRate(&v);
             return v == 6;
         }},
        {"DSK tie",
         [&] { return dsk->SetTie(true); },
         "CDsT",
         {{"dsk", 1}, {"tie", 1}},
         dskCount,
         VynFourCC("tieC"),
         [&] {
             bool v = false;
             dsk->GetTie(&v);
             return v;
         }},
        {"DSK gain",
         [&] { return dsk->SetGain(0.5); },
         "CDsG",
         {{"mask", 4}, {"dsk", 1}, {"gain", 500}},
         dskCount,
         VynFourCC("gneC"),
         [&] {
             double v = 0;
             dsk->GetGain(&v);
             return v == 0.5;
         }},
        {"DSK cut",
         [&] { return dsk->SetInputCut(4); },
         "CDsC",
         {{"dsk", 1}, {"input", 4}},
         dskCount,
         VynFourCC("ipcC"),
         [&] {
             int64_t v = 0;
             dsk->GetInputCut(&v);
             return v == 4;
         }},
    };
    for (Row& r : rows) {
        // Counted before the call, so that an event left over from an earlier row can't end the
        // wait below.
        size_t before = r.count(r.event);
        s->ClearRecording();
        ASSERT_EQ(r.call(), S_OK) << r.name;
        sim::DecodedAtom d = Received(sim::CodeFromText(r.code));
        for (auto& f : r.fields)
            EXPECT_EQ(d.get(f.first), f.second) << r.name << " " << f.first;
        // The event follows the switcher's answer, so from here on the getter must return the new
        // value. Read straight after the call, it could still give the old one.
        ASSERT_TRUE(WaitFor([&] { return r.count(r.event) > before; })) << r.name;
        EXPECT_TRUE(r.check()) << r.name;
    }
    // Refused arguments send nothing.
    s->ClearRecording();
    EXPECT_EQ(fly->SetRate(256), E_INVALIDARG);
    // 2048 names a key frame by itself, as the next test shows, but not with a further bit set.
    EXPECT_EQ(fly->StoreAsKeyFrame(2048 | 1), E_INVALIDARG);
    EXPECT_EQ(key->SetInputCut(999), E_INVALIDARG);
    EXPECT_EQ(dsk->SetRate(300), E_INVALIDARG);
    // A repeated on-air report still notifies.
    size_t onAir = keyEvents.Count(VynFourCC("onaC"));
    // The key has been on air since the first row. This valid command also follows the refused
    // calls, so once its event is in, an atom sent by one of them would have been recorded too,
    // and the zero counts below mean something.
    ASSERT_EQ(key->SetOnAir(true), S_OK);
    ASSERT_TRUE(keyEvents.WaitCount(VynFourCC("onaC"), onAir + 1));
    EXPECT_EQ(s->atomCount(VynFourCC("CDsR")) + s->atomCount(VynFourCC("CKeC")) + s->atomCount(VynFourCC("SFKF")), 0u);

    Detach(key, keyEvents);
    Detach(luma, lumaEvents);
    Detach(dve, dveEvents);
    Detach(fly, flyEvents);
    Detach(dsk, dskEvents);
    luma->Release();
    dve->Release();
}

TEST_F(KeyerConnect, FlyRunMovesThroughTheFlyStateStream)
{
    // A short rate keeps the run to a few frames, and the wait makes sure the rate has arrived
    // before the run starts.
    ASSERT_EQ(fly->SetRate(5), S_OK);
    ASSERT_TRUE(WaitFor([&] { uint32_t r = 0; fly->GetRate(&r); return r == 5; }));
    bool stored = false;
    ASSERT_EQ(fly->IsKeyFrameStored(2048, &stored), S_OK);
    IVynSwitcherKeyFlyKeyFrameParameters* a = nullptr;
    // Key frame A, selected by 2048. Its X position is read first because the run has to end
    // exactly there.
    ASSERT_EQ(fly->GetKeyFrameParameters(2048, &a), S_OK);
    double ax = 0;
    a->GetPositionX(&ax);
    EXPECT_DOUBLE_EQ(ax, -8.0); // from the dump

    // A callback that reads the fly state and sets values from inside Notify.
    Events<IVynSwitcherKeyFlyParametersCallback> events;
    std::mutex mu;
    std::vector<bool> runningSeen;
    std::vector<uint32_t> atSeen;
    // Runs inside the library's notification while the test polls the two vectors, hence the
    // mutex. The getters are called before the lock is taken, so it is not held during a call into
    // the library.
    events.onNotify = [&](uint32_t e) {
        if (e == VynFourCC("rngC")) {
            bool running = false;
            uint32_t to = 0;
            fly->IsRunning(&running, &to);
            std::lock_guard<std::mutex> l(mu);
            // Gives true for the start of a run to 2048 and false for its end, where running is no
            // longer set.
            runningSeen.push_back(running && to == 2048);
        } else if (e == VynFourCC("akfC")) {
            uint32_t at = 0;
            fly->IsAtKeyFrames(&at);
            std::lock_guard<std::mutex> l(mu);
            atSeen.push_back(at);
        } else if (e == VynFourCC("psxC")) {
            double x = 0;
            fly->GetPositionX(&x);
            fly->SetSizeY(0.5); // a setter from inside Notify
        }
    };
    fly->AddCallback(&events);
    ASSERT_EQ(fly->RunToKeyFrame(2048), S_OK);
    sim::DecodedAtom run = Received(VynFourCC("RFlK"));
    // 2048 on the interface is target 1 on the wire. In the same way 4096, used for key frame B
    // below, is frame 2.
    EXPECT_EQ(run.get("target"), 1u);
    EXPECT_EQ(run.get("mask"), 0u);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> l(mu);
        return runningSeen.size() >= 2 && !atSeen.empty();
    }));
    // Once detached, no Notify can add to the records, so the exact sequence and the last entry
    // can be compared.
    Detach(fly, events);
    {
        std::lock_guard<std::mutex> l(mu);
        EXPECT_EQ(runningSeen, (std::vector<bool>{true, false}));
        EXPECT_EQ(atSeen.back(), 2048u);
    }
    EXPECT_GE(events.Count(VynFourCC("psxC")), 4u) << "position reports while flying";
    double x = 0;
    fly->GetPositionX(&x);
    EXPECT_DOUBLE_EQ(x, -8.0);
    uint32_t at = 0;
    fly->IsAtKeyFrames(&at);
    EXPECT_EQ(at, 2048u);

    // "KKFP" for key frame B reaches B only.
    IVynSwitcherKeyFlyKeyFrameParameters* b = nullptr;
    ASSERT_EQ(fly->GetKeyFrameParameters(4096, &b), S_OK);
    Events<IVynSwitcherKeyFlyKeyFrameParametersCallback> aEvents, bEvents;
    a->AddCallback(&aEvents);
    b->AddCallback(&bEvents);
    ASSERT_EQ(b->SetPositionY(2.0), S_OK);
    ASSERT_TRUE(bEvents.WaitCount(VynFourCC("fpsy"), 1));
    double by = 0;
    b->GetPositionY(&by);
    EXPECT_DOUBLE_EQ(by, 2.0);
    sim::DecodedAtom ckfp = Received(VynFourCC("CKFP"));
    EXPECT_EQ(ckfp.get("frame"), 2u);
    EXPECT_EQ(ckfp.get("y"), 2000u);
    Detach(a, aEvents);
    Detach(b, bEvents);
    // Checked after B's event has arrived and both callbacks are detached, so a report that had
    // gone to A as well would be in the list.
    EXPECT_TRUE(aEvents.Take().empty());
    a->Release();
    b->Release();
}

TEST_F(KeyerConnect, DownstreamAutoTransitionEndsOnAir)
{
    // With six frames the first count reported is 5, and it returns to 6 when the transition is
    // over.
    ASSERT_EQ(dsk->SetRate(6), S_OK);
    ASSERT_TRUE(WaitFor([&] { uint32_t r = 0; dsk->GetRate(&r); return r == 6; }));
    Events<IVynSwitcherDownstreamKeyCallback> events;
    std::mutex mu;
    std::vector<uint32_t> frames;
    events.onNotify = [&](uint32_t e) {
        if (e == VynFourCC("frmC")) {
            uint32_t f = 0;
            dsk->GetFramesRemaining(&f);
            std::lock_guard<std::mutex> l(mu);
            frames.push_back(f);
        }
    };
    dsk->AddCallback(&events);
    ASSERT_EQ(dsk->PerformAutoTransition(), S_OK);
    sim::DecodedAtom sent = Received(VynFourCC("DDsA"));
    EXPECT_EQ(sent.get("mask"), 0u);
    EXPECT_EQ(sent.get("dsk"), 1u);
    // The first of the two marks the start of the transition, the second its end.
    ASSERT_TRUE(events.WaitCount(VynFourCC("itsC"), 2));
    // The last state report notifies the frames and the on-air change after the transition's end.
    ASSERT_TRUE(events.WaitCount(VynFourCC("onaC"), 1));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> l(mu);
        return !frames.empty() && frames.back() == 6u;
    })) << "the frames remaining were not back at the whole rate";
    Detach(dsk, events);
    auto e = events.Take();
    // Index of the first event with this code. An absent code gives the size of the list, so it
    // fails a comparison in which it should come first.
    auto at = [&](uint32_t code) { return std::find(e.begin(), e.end(), code) - e.begin(); };
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), VynFourCC("itsC"));
    EXPECT_LT(at(VynFourCC("itsC")), at(VynFourCC("frmC")));
    EXPECT_LT(at(VynFourCC("frmC")), at(VynFourCC("onaC")));
    EXPECT_EQ(std::count(e.begin(), e.end(), VynFourCC("onaC")), 1);
    {
        std::lock_guard<std::mutex> l(mu);
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(frames.front(), 5u);
        EXPECT_EQ(frames.back(), 6u); // idle again: the whole rate is remaining
    }
    // Both start at the opposite of the expected answer, so a getter that writes nothing is
    // caught.
    bool onAir = false, in = true;
    dsk->GetOnAir(&onAir);
    dsk->IsTransitioning(&in);
    EXPECT_TRUE(onAir);
    EXPECT_FALSE(in);
}

TEST_F(KeyerConnect, MessagesForAMissingKeyerAreDropped)
{
    Events<IVynSwitcherKeyCallback> events;
    key->AddCallback(&events);
    sim::Bytes missingKeyer = sim::MakeAtom("KeOn", 12);
    // Byte 8 is the block, byte 9 the keyer, byte 10 the on-air flag. The block has keyers 0 and
    // 1, so keyer 2 is one past the last; the second message names block 1, where block 0 is the
    // only one.
    sim::ByteWriter(missingKeyer).u8(8, 0).u8(9, 2).u8(10, 1);
    sim::Bytes missingBlock = sim::MakeAtom("KeOn", 12);
    sim::ByteWriter(missingBlock).u8(8, 1).u8(9, 1).u8(10, 1);
    sim::Bytes ours = sim::MakeAtom("KeOn", 12);
    sim::ByteWriter(ours).u8(8, 0).u8(9, 1).u8(10, 0);
    // The valid message goes last. Once its event has arrived the two before it have been handled,
    // and a single event in the list shows that neither was taken for keyer 1.
    s->SendAtoms({missingKeyer, missingBlock, ours});
    ASSERT_TRUE(events.WaitCount(VynFourCC("onaC"), 1));
    Detach(key, events);
    EXPECT_EQ(events.Take(), (std::vector<uint32_t>{VynFourCC("onaC")}));
}

} // namespace
