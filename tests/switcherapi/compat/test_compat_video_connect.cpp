// The earlier video interfaces end to end: the built module loaded with dlopen, connected to the
// simulated switcher; old interfaces reached through QueryInterface, the legacy iterators and
// the old fly parameters, their callbacks fed by the dispatch thread.
#include "FeatureAnswers.h"
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "RecordStreamAnswers.h"
#include "SimSwitcher.h"
#include "VideoAnswers.h"
#include "VynSwitcherMediaCompatAPI.h"
#include "VynSwitcherRecordingCompatAPI.h"
#include "VynSwitcherVideoCompatAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

// Sanitizer build: the library's threads still run at exit here, and GCC 12's leak checker
// crashes reading their dynamic thread-local storage under this glibc. Thread-local storage is
// not scanned in this program, so glibc's list of thread-local destructors, reachable only from
// there, would look leaked.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// The pattern is matched against the stack of each leaked allocation, so only blocks allocated
// beneath that one glibc function are ignored. Leaks from other call paths are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:__cxa_thread_atexit_impl\n"; }

namespace {


// The predicate may run many times before it holds, so predicates passed here must be repeatable.
// The result is false once the limit passes without success.
bool WaitFor(const std::function<bool()>& pred, int ms = 3000) { return switchertest::WaitFor(pred, ms); }

HRESULT Connect(sim::SimSwitcher& s, IVynSwitcher** root, uint32_t* reason)
{
    return switchertest::ConnectToSim(s, root, reason);
}

// An old one-argument callback recording the codes it receives.
template <class Callback> class OldEvents : public Callback {
public:
    // Refuses every interface and clears the out pointer, so the library can work only with the
    // callback pointer it was given.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is only recorded: reaching zero deletes nothing, because the tests keep these
    // objects on the stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t code) override
    {
        // Notify runs on the library's dispatch thread while the test thread reads the list, so
        // each access to codes takes this lock.
        std::lock_guard<std::mutex> l(mu);
        codes.push_back(code);
        return S_OK;
    }
    size_t Count(uint32_t code)
    {
        std::lock_guard<std::mutex> l(mu);
        return size_t(std::count(codes.begin(), codes.end(), code));
    }
    // Returns a copy, so a caller can loop over it without holding the lock while more codes
    // arrive.
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> l(mu);
        return codes;
    }
    // Starts at one for the test's own hold. Anything above one is a reference the library still
    // has. Atomic because AddRef and Release can come from several threads at once.
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<uint32_t> codes;
};

// True once only the test's own reference is left. It waits instead of comparing once because the
// library may drop its reference a little later on another thread. The callbacks are stack
// objects, so a test checks this before it returns and they vanish.
template <class Old> bool Released(Old& old) { return WaitFor([&] { return old.refs == 1; }); }

// Returns a new reference that the caller must release, or null when the source is null or the
// query does not answer S_OK. The untyped pointer is cast straight to T, so T must be the
// interface the id names, or IUnknown as its base.
template <class T> T* Query(IUnknown* from, REFIID iid)
{
    LPVOID out = nullptr;
    return from && from->QueryInterface(iid, &out) == S_OK ? static_cast<T*>(out) : nullptr;
}

class CompatVideo : public ::testing::Test {
protected:
    // The topology is filled first because the simulator and both answer objects are built from
    // it, and all answers are in place before Start, so they exist when the client connects. A
    // failed ASSERT here skips the test body but TearDown still runs, with some members possibly
    // null.
    void SetUp() override
    {
        topology = sim::Topology::Large();
        s.reset(new sim::SimSwitcher(topology));
        video.reset(new sim::SimVideoAnswers(*s, topology));
        features.reset(new sim::SimFeatureAnswers(*s, topology, sim::FeatureAnswerOptions()));
        sim::InstallRootAnswers(*s);
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(Connect(*s, &root, &reason), S_OK) << std::hex << reason;
        // Every test in this fixture gets its block through the old iterator, so block is already
        // a v7_5 interface and not the current one. Only the first block is taken.
        IVynSwitcherMixEffectBlockIterator_v7_5* it = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator_v7_5, reinterpret_cast<LPVOID*>(&it)),
                  S_OK);
        ASSERT_EQ(it->Next(&block), S_OK);
        // The block keeps its own reference from Next, so the iterator can go at once.
        it->Release();
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or when a test has already released the pointer itself and
        // cleared it.
        if (block)
            block->Release();
        if (root)
            root->Release();
        // The client's references are gone by now. The answer objects are destroyed in reverse
        // order of creation, while the simulator they were built on still exists.
        features.reset();
        video.reset();
        if (s)
            s->Stop();
    }
    // Returns a plain id and keeps no reference, so callers have nothing to release.
    VynSwitcherInputId FirstInput()
    {
        IVynSwitcherInputIterator* it = nullptr;
        EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherInput* in = nullptr;
        EXPECT_EQ(it->Next(&in), S_OK);
        it->Release();
        VynSwitcherInputId id = 0;
        in->GetInputId(&id);
        in->Release();
        return id;
    }
    // Two inputs that are not on programme, so a cut changes the programme input.
    VynSwitcherInputId OtherThanProgramme()
    {
        int64_t program = 0;
        EXPECT_EQ(block->GetInt(VynFourCC("pgip"), &program), S_OK);
        IVynSwitcherInputIterator* it = nullptr;
        EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        VynSwitcherInputId found = 0;
        IVynSwitcherInput* in = nullptr;
        // Stops at the first input that is not on programme and has port type extn. Zero doubles
        // as "nothing found", so a caller has to treat a zero result as failure.
        while (!found && it->Next(&in) == S_OK) {
            VynSwitcherInputId id = 0;
            uint32_t port = 0;
            in->GetInputId(&id);
            in->GetPortType(&port);
            if (id != program && port == VynFourCC("extn"))
                found = id;
            // Runs for the matching input too, because the loop condition is tested only after
            // this release.
            in->Release();
        }
        it->Release();
        return found;
    }

    // Selects a preview input through the property bag and waits for the switcher's answer.
    bool Preview(VynSwitcherInputId id)
    {
        // S_OK means only that the request was accepted. The property is then polled until it
        // reads back as id, which makes the later cut depend on a preview that is really in place.
        // The result is false if the set is refused or the value does not arrive within the
        // default limit.
        if (block->SetInt(VynFourCC("pvip"), id) != S_OK)
            return false;
        return WaitFor([&] {
            int64_t now = 0;
            return block->GetInt(VynFourCC("pvip"), &now) == S_OK && now == id;
        });
    }

    // Members are destroyed from the bottom up, so the answer objects go before the simulator, and
    // the simulator before the topology.
    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimVideoAnswers> video;
    std::unique_ptr<sim::SimFeatureAnswers> features;
    // Both raw pointers own one reference each, returned in TearDown. A test that releases one
    // early must set it to null, or TearDown would release it twice.
    IVynSwitcher* root = nullptr;
    IVynSwitcherMixEffectBlock_v7_5* block = nullptr;
};

TEST_F(CompatVideo, CutReachesAV7_5BlockCallbackAsPgip)
{
    OldEvents<IVynSwitcherMixEffectBlockCallback_v7_5> old;
    // Registered before the preview and the cut, so no code they cause can be missed.
    ASSERT_EQ(block->AddCallback(&old), S_OK);
    const VynSwitcherInputId next = OtherThanProgramme();
    ASSERT_NE(next, 0);
    ASSERT_TRUE(Preview(next));
    ASSERT_EQ(block->PerformCut(), S_OK);
    // At least one, not exactly one, since the test does not fix how often the programme id is
    // reported. Waiting for the event first means the value read next is the one after the cut.
    ASSERT_TRUE(WaitFor([&] { return old.Count(VynFourCC("pgip")) >= 1; }));
    int64_t program = 0;
    EXPECT_EQ(block->GetInt(VynFourCC("pgip"), &program), S_OK);
    EXPECT_EQ(program, next);
    // Only the block's property ids reach the old callback.
    const std::set<uint32_t> table = {VynFourCC("pgip"), VynFourCC("pvip"), VynFourCC("pvlv"), VynFourCC("pvts"),
                                      VynFourCC("iits"), VynFourCC("tsps"), VynFourCC("tfrm"), VynFourCC("ftbr"),
                                      VynFourCC("ftbb"), VynFourCC("ftbt"), VynFourCC("ffrm"), VynFourCC("iifb"),
                                      VynFourCC("iavm")};
    // Checks everything received so far, including codes caused by the preview change, and prints
    // a stray code in hex. A set holds each id once, so count gives 1 for a known id and 0 for a
    // stray one.
    for (uint32_t code : old.Codes())
        EXPECT_EQ(table.count(code), 1u) << std::hex << code;
    EXPECT_EQ(block->RemoveCallback(&old), S_OK);
    EXPECT_TRUE(Released(old));
}

// Moves between versions of each kind of object: every pointer shares one count, and each
// version leads back to the same current object and the same adapters.
TEST_F(CompatVideo, OldVersionsOfEveryObjectShareOneCount)
{
    // The pointers are borrowed: the rows take no references, and the objects are released at the
    // end of the test. Position i in old matches position i in the versions vector built from it
    // below.
    struct Case {
        const char* name;
        IUnknown* current;
        const CFUUIDBytes* currentIid;
        std::vector<const CFUUIDBytes*> old;
    };
    auto* meb = Query<IVynSwitcherMixEffectBlock>(block, IID_IVynSwitcherMixEffectBlock);
    ASSERT_NE(meb, nullptr);
    IVynSwitcherInputIterator* inputs = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    IVynSwitcherInput* input = nullptr;
    ASSERT_EQ(inputs->GetById(FirstInput(), &input), S_OK);
    IVynSwitcherInput* compositorInput = nullptr;
    ASSERT_EQ(inputs->GetById(6010, &compositorInput), S_OK);
    inputs->Release();
    auto* tessara = Query<IVynSwitcherInputTessara>(compositorInput, IID_IVynSwitcherInputTessara);
    IVynSwitcherDownstreamKeyIterator* dsks = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherDownstreamKeyIterator, reinterpret_cast<LPVOID*>(&dsks)), S_OK);
    IVynSwitcherDownstreamKey* dsk = nullptr;
    ASSERT_EQ(dsks->Next(&dsk), S_OK);
    dsks->Release();
    IVynSwitcherMultiViewIterator* mvs = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMultiViewIterator, reinterpret_cast<LPVOID*>(&mvs)), S_OK);
    IVynSwitcherMultiView* mv = nullptr;
    ASSERT_EQ(mvs->Next(&mv), S_OK);
    mvs->Release();
    IVynSwitcherKeyIterator* keys = nullptr;
    ASSERT_EQ(meb->CreateIterator(IID_IVynSwitcherKeyIterator, reinterpret_cast<LPVOID*>(&keys)), S_OK);
    IVynSwitcherKey* key = nullptr;
    ASSERT_EQ(keys->Next(&key), S_OK);
    keys->Release();
    auto* fly = Query<IVynSwitcherKeyFlyParameters>(key, IID_IVynSwitcherKeyFlyParameters);
    ASSERT_NE(fly, nullptr);
    IVynSwitcherKeyFlyKeyFrameParameters* frame = nullptr;
    ASSERT_EQ(fly->GetKeyFrameParameters(kVynFlyKeyFrameA, &frame), S_OK);
    auto* dve = Query<IVynSwitcherTransitionDVEParameters>(meb, IID_IVynSwitcherTransitionDVEParameters);
    ASSERT_NE(tessara, nullptr);
    ASSERT_NE(dve, nullptr);

    // Each row pairs a live object with the ids of the earlier versions it must answer. Adding an
    // id to a row is enough to have it checked against the current object and all its sibling
    // versions.
    const Case cases[] = {
        {"block", meb, &IID_IVynSwitcherMixEffectBlock, {&IID_IVynSwitcherMixEffectBlock_v7_5}},
        {"transition DVE", dve, &IID_IVynSwitcherTransitionDVEParameters,
         {&IID_IVynSwitcherTransitionDVEParameters_v4_1_3, &IID_IVynSwitcherTransitionDVEParameters_v6_7}},
        {"input", input, &IID_IVynSwitcherInput, {&IID_IVynSwitcherInput_v6_5_1, &IID_IVynSwitcherInput_v6_8}},
        {"Tessara input", tessara, &IID_IVynSwitcherInputTessara,
         {&IID_IVynSwitcherInputTessara_v4_1_3, &IID_IVynSwitcherInputTessara_v7_5_2}},
        {"downstream key", dsk, &IID_IVynSwitcherDownstreamKey,
         {&IID_IVynSwitcherDownstreamKey_v4_1_3, &IID_IVynSwitcherDownstreamKey_v8_0}},
        {"multiview", mv, &IID_IVynSwitcherMultiView,
         {&IID_IVynSwitcherMultiView_v6_8, &IID_IVynSwitcherMultiView_v7_5_2, &IID_IVynSwitcherMultiView_v8_1_2}},
        {"key", key, &IID_IVynSwitcherKey, {&IID_IVynSwitcherKey_v4_1_3, &IID_IVynSwitcherKey_v7_2}},
        {"fly", fly, &IID_IVynSwitcherKeyFlyParameters,
         {&IID_IVynSwitcherKeyFlyParameters_v6_7, &IID_IVynSwitcherKeyFlyParameters_v6_9}},
        {"key frame", frame, &IID_IVynSwitcherKeyFlyKeyFrameParameters,
         {&IID_IVynSwitcherKeyFlyKeyFrameParameters_v6_7, &IID_IVynSwitcherKeyFlyKeyFrameParameters_v6_9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.current, nullptr);
        // All versions are fetched and held before any comparison, so their addresses stay valid
        // and can be compared by index.
        std::vector<IUnknown*> versions;
        for (const CFUUIDBytes* id : c.old) {
            IUnknown* v = Query<IUnknown>(c.current, *id);
            ASSERT_NE(v, nullptr);
            // An earlier version must be a separate adapter, not the current object under another
            // id.
            EXPECT_NE(v, c.current);
            versions.push_back(v);
        }
        for (IUnknown* v : versions) {
            // The counts are one: a reference through a version shows on the current object.
            const ULONG before = c.current->AddRef();
            // If AddRef on the current object returned 5, AddRef on the version must return 6.
            // With separate counts the two numbers would be unrelated. Both extra references are
            // given back straight after.
            EXPECT_EQ(v->AddRef(), before + 1);
            v->Release();
            c.current->Release();
            IUnknown* back = Query<IUnknown>(v, *c.currentIid);
            EXPECT_EQ(back, c.current);
            if (back)
                back->Release();
            // Tries every pair, including a version asked for itself: three multiview versions
            // make nine queries. Equal pointers show that a query finds the existing adapter and
            // does not build a new one each time.
            for (size_t i = 0; i < versions.size(); ++i) {
                IUnknown* other = Query<IUnknown>(v, *c.old[i]);
                EXPECT_EQ(other, versions[i]);
                if (other)
                    other->Release();
            }
        }
        // Returns the references taken when the versions were collected.
        for (IUnknown* v : versions)
            v->Release();
    }

    // The v3_5 fly parameters answer IUnknown with themselves, counted through the keyer.
    auto* v3_5 = Query<IVynSwitcherKeyFlyParameters_v3_5>(key, IID_IVynSwitcherKeyFlyParameters_v3_5);
    ASSERT_NE(v3_5, nullptr);
    EXPECT_EQ(Query<IUnknown>(v3_5, CFUUIDGetUUIDBytes(IUnknownUUID)), static_cast<IUnknown*>(v3_5));
    // The IUnknown query above took a reference and its pointer was not kept. Since it equals
    // v3_5, this release pays it back, and v3_5 remains usable.
    v3_5->Release();
    auto* v6_9 = Query<IVynSwitcherKeyFlyParameters_v6_9>(v3_5, IID_IVynSwitcherKeyFlyParameters_v6_9);
    ASSERT_NE(v6_9, nullptr);
    IVynSwitcherKeyFlyKeyFrameParameters_v6_9* oldFrame = nullptr;
    EXPECT_EQ(v6_9->GetKeyFrameParameters(kVynFlyKeyFrameB, &oldFrame), S_OK);
    EXPECT_NE(oldFrame, nullptr);
    // A marker address that is never dereferenced. It shows that a refused call leaves the out
    // pointer as it was, which a null start value could not tell apart from a call that clears it.
    auto* untouched = reinterpret_cast<IVynSwitcherKeyFlyKeyFrameParameters_v6_9*>(0x10);
    IVynSwitcherKeyFlyKeyFrameParameters_v6_9* refused = untouched;
    // 7 is not an accepted key frame, so the call must fail.
    EXPECT_NE(v6_9->GetKeyFrameParameters(7, &refused), S_OK);
    EXPECT_EQ(refused, untouched);
    if (oldFrame)
        oldFrame->Release();
    v6_9->Release();
    v3_5->Release();

    // The legacy iterators hand out the same adapters.
    IVynSwitcherMultiViewIterator_v7_5_2* oldMvs = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMultiViewIterator_v7_5_2, reinterpret_cast<LPVOID*>(&oldMvs)), S_OK);
    IVynSwitcherMultiView_v7_5_2* oldMv = nullptr;
    ASSERT_EQ(oldMvs->Next(&oldMv), S_OK);
    oldMvs->Release();
    // The current multiview is still held from the first part, so its adapter can be compared with
    // the one the old iterator returned. Both must be the same pointer.
    IUnknown* viaQuery = Query<IUnknown>(mv, IID_IVynSwitcherMultiView_v7_5_2);
    EXPECT_EQ(static_cast<IUnknown*>(oldMv), viaQuery);
    viaQuery->Release();
    uint32_t layout = 0;
    EXPECT_EQ(oldMv->GetLayout(&layout), S_OK);
    oldMv->Release();

    // One release for each object acquired at the top of the test.
    for (IUnknown* u : std::initializer_list<IUnknown*>{meb, input, compositorInput, tessara, dsk, mv, key, fly, frame, dve})
        u->Release();
}

TEST_F(CompatVideo, OldInputAndTessaraCallbacksReceiveTheirEvents)
{
    IVynSwitcherInputIterator_v6_5_1* inputs = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator_v6_5_1, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    IVynSwitcherInput_v6_5_1* input = nullptr;
    ASSERT_EQ(inputs->Next(&input), S_OK);
    inputs->Release();
    OldEvents<IVynSwitcherInputCallback_v6_5_1> a, b;
    ASSERT_EQ(input->AddCallback(&a), S_OK);
    ASSERT_EQ(input->AddCallback(&b), S_OK);
    ASSERT_EQ(input->SetString(VynFourCC("lgnm"), CFSTR("Old long name")), S_OK);
    // Exactly one each: both callbacks on the same adapter must get the change, and neither may
    // get it twice.
    ASSERT_TRUE(WaitFor([&] { return a.Count(VynFourCC("lgnm")) == 1 && b.Count(VynFourCC("lgnm")) == 1; }));
    CFStringRef name = nullptr;
    ASSERT_EQ(input->GetString(VynFourCC("lgnm"), &name), S_OK);
    EXPECT_EQ(std::string(CFStringGetCStringPtr(name, kCFStringEncodingUTF8)), "Old long name");
    // GetString hands the caller a reference to the string, which has to be released here.
    CFRelease(name);
    EXPECT_EQ(input->RemoveCallback(&a), S_OK);
    EXPECT_EQ(input->RemoveCallback(&b), S_OK);
    EXPECT_TRUE(Released(a));
    EXPECT_TRUE(Released(b));
    input->Release();

    IVynSwitcherInputIterator* current = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&current)), S_OK);
    IVynSwitcherInput* compositorInput = nullptr;
    ASSERT_EQ(current->GetById(6010, &compositorInput), S_OK);
    current->Release();
    auto* tessara = Query<IVynSwitcherInputTessara_v7_5_2>(compositorInput, IID_IVynSwitcherInputTessara_v7_5_2);
    ASSERT_NE(tessara, nullptr);
    OldEvents<IVynSwitcherInputTessaraCallback_v7_5_2> t;
    ASSERT_EQ(tessara->AddCallback(&t), S_OK);
    double clip = 0;
    ASSERT_EQ(tessara->GetClip(&clip), S_OK);
    // Picks a value on the other side of 0.5 so the clip really changes: 0.6 becomes 0.25, and 0.5
    // becomes 0.75. Setting the value it already has might produce no event to wait for.
    ASSERT_EQ(tessara->SetClip(clip > 0.5 ? 0.25 : 0.75), S_OK);
    bool enabled = false;
    ASSERT_EQ(tessara->GetBorderEnabled(&enabled), S_OK);
    ASSERT_EQ(tessara->SetBorderEnabled(!enabled), S_OK);
    // Both setters have returned by now, but their events arrive later on the dispatch thread, so
    // one wait covers the two.
    EXPECT_TRUE(WaitFor([&] { return t.Count(VynFourCC("clpC")) == 1 && t.Count(VynFourCC("enbC")) == 1; }));
    EXPECT_EQ(tessara->RemoveCallback(&t), S_OK);
    EXPECT_TRUE(Released(t));
    tessara->Release();
    compositorInput->Release();
}

// Old callbacks still registered when the last reference goes: the root's teardown releases
// every proxy and, through them, every old callback (LeakSanitizer checks the rest).
TEST_F(CompatVideo, TeardownWithOldCallbacksRegistered)
{
    OldEvents<IVynSwitcherMixEffectBlockCallback_v7_5> old;
    OldEvents<IVynSwitcherInputTessaraCallback_v7_5_2> t;
    ASSERT_EQ(block->AddCallback(&old), S_OK);
    // The same callback is registered twice on purpose. Each registration counts separately and
    // needs its own removal.
    ASSERT_EQ(block->AddCallback(&old), S_OK);
    IVynSwitcherInputIterator* current = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&current)), S_OK);
    IVynSwitcherInput* compositorInput = nullptr;
    ASSERT_EQ(current->GetById(6010, &compositorInput), S_OK);
    current->Release();
    auto* tessara = Query<IVynSwitcherInputTessara_v4_1_3>(compositorInput, IID_IVynSwitcherInputTessara_v4_1_3);
    ASSERT_NE(tessara, nullptr);
    ASSERT_EQ(tessara->AddCallback(&t), S_OK);
    EXPECT_EQ(block->RemoveCallback(&old), S_OK); // one of the two goes
    // One for the test and one for the registration that is left.
    EXPECT_EQ(old.refs, 2);
    // One for the test and two held for the single registration through the v4_1_3 Tessara
    // adapter.
    EXPECT_EQ(t.refs, 3);
    tessara->Release();
    compositorInput->Release();
    // Every interface goes before the root, so that the root's release is the last one and starts
    // the teardown with callbacks still registered.
    block->Release();
    block = nullptr;
    root->Release();
    root = nullptr;
    // No RemoveCallback was made for these registrations, so only the teardown can have brought
    // the counts back to one.
    EXPECT_TRUE(Released(old));
    EXPECT_TRUE(Released(t));
}

// Two threads add and remove old callbacks on one adapter while the dispatch thread notifies.
TEST_F(CompatVideo, AddAndRemoveFromTwoThreadsWhileNotifying)
{
    OldEvents<IVynSwitcherMixEffectBlockCallback_v7_5> watcher, a, b;
    ASSERT_EQ(block->AddCallback(&watcher), S_OK);
    std::atomic<bool> stop{false};
    // Each round adds the callback twice and removes it twice, so it ends with none registered and
    // a third removal must be refused. That holds only because each thread has its own callback:
    // with a shared one, the other thread's registration could make the third removal succeed.
    auto churn = [&](OldEvents<IVynSwitcherMixEffectBlockCallback_v7_5>& cb) {
        while (!stop) {
            EXPECT_EQ(block->AddCallback(&cb), S_OK);
            EXPECT_EQ(block->AddCallback(&cb), S_OK);
            EXPECT_EQ(block->RemoveCallback(&cb), S_OK);
            EXPECT_EQ(block->RemoveCallback(&cb), S_OK);
            EXPECT_EQ(block->RemoveCallback(&cb), E_INVALIDARG);
        }
    };
    std::thread t1(churn, std::ref(a));
    std::thread t2(churn, std::ref(b));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(Preview(OtherThanProgramme()));
        ASSERT_EQ(block->PerformCut(), S_OK);
        // The watcher's count adds up over the whole test, so the first cut needs at least 1 and
        // the twentieth at least 20.
        ASSERT_TRUE(WaitFor([&] { return watcher.Count(VynFourCC("pgip")) >= size_t(i + 1); }));
    }
    // Must be set before the joins, because the threads loop until they see it.
    stop = true;
    t1.join();
    t2.join();
    EXPECT_EQ(block->RemoveCallback(&watcher), S_OK);
    EXPECT_TRUE(Released(a));
    EXPECT_TRUE(Released(b));
    EXPECT_TRUE(Released(watcher));
}

// The block's iterator over its keyers with an old id hands out the keyers' adapters.
template <class Iterator, class Element>
void ExpectKeyAdapters(IVynSwitcherMixEffectBlock_v7_5* block, REFIID iteratorIid, REFIID elementIid)
{
    Iterator* it = nullptr;
    ASSERT_EQ(block->CreateIterator(iteratorIid, reinterpret_cast<LPVOID*>(&it)), S_OK);
    Element* key = nullptr;
    size_t n = 0;
    while (it->Next(&key) == S_OK) {
        ++n;
        auto* current = Query<IVynSwitcherKey>(key, IID_IVynSwitcherKey);
        ASSERT_NE(current, nullptr);
        IUnknown* again = Query<IUnknown>(current, elementIid);
        // Goes from the old keyer to the current one and back to the same old id. Getting the same
        // pointer shows that the iterator and QueryInterface share one adapter.
        EXPECT_EQ(again, static_cast<IUnknown*>(key));
        if (again)
            again->Release();
        current->Release();
        key->Release();
    }
    it->Release();
    // The first block of this topology has four keyers. The check also catches an iterator that
    // returns nothing, in which case the loop above would test nothing.
    EXPECT_EQ(n, 4u);
}

TEST_F(CompatVideo, OldKeyIteratorsHandOutKeyAdapters)
{
    // The iterator type, the element type and both ids must belong to the same version, because
    // the helper casts untyped pointers on the strength of the ids.
    ExpectKeyAdapters<IVynSwitcherKeyIterator_v4_1_3, IVynSwitcherKey_v4_1_3>(block, IID_IVynSwitcherKeyIterator_v4_1_3,
                                                                             IID_IVynSwitcherKey_v4_1_3);
    ExpectKeyAdapters<IVynSwitcherKeyIterator_v7_2, IVynSwitcherKey_v7_2>(block, IID_IVynSwitcherKeyIterator_v7_2,
                                                                         IID_IVynSwitcherKey_v7_2);
}

// The media pool, its stills and clips and the camera control relay serve their earlier
// interfaces through the root.
TEST_F(CompatVideo, OldMediaAndCameraInterfaces)
{
    auto* pool = Query<IVynSwitcherMediaPool_v4_0>(root, IID_IVynSwitcherMediaPool_v4_0);
    ASSERT_NE(pool, nullptr);
    // Reached from the v4_0 adapter and not from the root, so it also tests moving from one old
    // version to another.
    auto* pool8 = Query<IVynSwitcherMediaPool_v8_1>(pool, IID_IVynSwitcherMediaPool_v8_1);
    ASSERT_NE(pool8, nullptr);
    IVynSwitcherStills_v4_0* stills = nullptr;
    ASSERT_EQ(pool->GetStills(&stills), S_OK);
    auto* current = Query<IVynSwitcherStills>(stills, IID_IVynSwitcherStills);
    ASSERT_NE(current, nullptr);
    EXPECT_NE(static_cast<IUnknown*>(current), static_cast<IUnknown*>(stills));
    const ULONG before = current->AddRef();
    EXPECT_EQ(stills->AddRef(), before + 1);
    stills->Release();
    current->Release();
    // The start values differ, so the comparison fails if neither call writes a result.
    uint32_t count = 0, currentCount = 1;
    EXPECT_EQ(stills->GetCount(&count), current->GetCount(&currentCount));
    EXPECT_EQ(count, currentCount);
    current->Release();
    stills->Release();

    uint32_t clips = 0;
    ASSERT_EQ(pool->GetClipCount(&clips), S_OK);
    ASSERT_GT(clips, 0u);
    IVynSwitcherClip_v4_0* clip = nullptr;
    ASSERT_EQ(pool->GetClip(0, &clip), S_OK);
    // Starts at a value other than 0, so the expected 0 must come from the call.
    uint32_t index = 9;
    EXPECT_EQ(clip->GetIndex(&index), S_OK);
    EXPECT_EQ(index, 0u);
    clip->Release();
    auto* untouched = reinterpret_cast<IVynSwitcherClip_v4_0*>(0x30);
    clip = untouched;
    // Valid indexes run from 0 to clips - 1, so clips is the first one past the end: with two
    // clips, index 2. The call must return a failure code and leave the marker pointer alone.
    EXPECT_LT(pool->GetClip(clips, &clip), 0);
    EXPECT_EQ(clip, untouched);
    pool8->Release();
    pool->Release();

    auto* camera = Query<IVynSwitcherCameraControl_v7_0_3>(root, IID_IVynSwitcherCameraControl_v7_0_3);
    ASSERT_NE(camera, nullptr);
    auto* relay = Query<IVynSwitcherCameraControl>(camera, IID_IVynSwitcherCameraControl);
    ASSERT_NE(relay, nullptr);
    uint32_t interval = 1, relayInterval = 2;
    EXPECT_EQ(camera->GetPeriodicFlushInterval(&interval), relay->GetPeriodicFlushInterval(&relayInterval));
    EXPECT_EQ(interval, relayInterval);
    relay->Release();
    camera->Release();
}

// The recorder, its disks and the streamer serve their earlier interfaces through the root.
TEST(CompatRecording, OldRecorderDiskAndStreamerInterfaces)
{
    sim::Topology topology = sim::Topology::T0(4);
    topology.model = 19;
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start());
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0;
    ASSERT_EQ(Connect(s, &root, &reason), S_OK) << std::hex << reason;
    // Sent after the connection is up, so the recorder's state reaches the client some time later.
    // This is why the disks below are awaited and not read once.
    s.SendAtoms(sim::BuildRecordStreamState(topology));

    auto* recorder = Query<IVynSwitcherRecordAV>(root, IID_IVynSwitcherRecordAV);
    auto* v8_3 = Query<IVynSwitcherRecordAV_v8_3>(root, IID_IVynSwitcherRecordAV_v8_3);
    auto* v8_5_3 = Query<IVynSwitcherRecordAV_v8_5_3>(v8_3, IID_IVynSwitcherRecordAV_v8_5_3);
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(v8_3, nullptr);
    ASSERT_NE(v8_5_3, nullptr);
    EXPECT_EQ(Query<IUnknown>(v8_5_3, IID_IVynSwitcherRecordAV), static_cast<IUnknown*>(recorder));
    recorder->Release();
    const ULONG before = recorder->AddRef();
    // Same shared count as for the video objects: a reference taken through the old version
    // continues the recorder's own numbering.
    EXPECT_EQ(v8_3->AddRef(), before + 1);
    v8_3->Release();
    recorder->Release();

    // The legacy disk iterator hands out the disks' v8_3 adapters.
    size_t disks = 0;
    ASSERT_TRUE(WaitFor([&] {
        IVynSwitcherRecordDiskIterator_v8_3* it = nullptr;
        if (v8_3->CreateIterator(IID_IVynSwitcherRecordDiskIterator_v8_3, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return false;
        // Each attempt counts afresh. Without the reset, an attempt that saw one disk followed by
        // one that saw two would give three, and the test for two would never pass.
        disks = 0;
        IVynSwitcherRecordDisk_v8_3* disk = nullptr;
        while (it->Next(&disk) == S_OK) {
            ++disks;
            uint32_t id = 0;
            EXPECT_EQ(disk->GetId(&id), S_OK);
            // The expected code is 1, which is a success code but not S_OK, so a plain comparison
            // with S_OK would be wrong here.
            EXPECT_EQ(disk->RequestRecordingTimeAvailable(), static_cast<HRESULT>(1));
            auto* current = Query<IVynSwitcherRecordDisk>(disk, IID_IVynSwitcherRecordDisk);
            // EXPECT is used because ASSERT returns without a value and cannot be used in a lambda
            // that returns bool.
            EXPECT_NE(current, nullptr);
            EXPECT_NE(static_cast<IUnknown*>(current), static_cast<IUnknown*>(disk));
            if (current)
                current->Release();
            disk->Release();
        }
        it->Release();
        return disks == 2;
    }));

    auto* streamer = Query<IVynSwitcherStreamRTMP>(root, IID_IVynSwitcherStreamRTMP);
    ASSERT_NE(streamer, nullptr);
    for (const CFUUIDBytes* id : {&IID_IVynSwitcherStreamRTMP_v8_3, &IID_IVynSwitcherStreamRTMP_v8_4,
                                  &IID_IVynSwitcherStreamRTMP_v8_5_3}) {
        IUnknown* old = Query<IUnknown>(root, *id);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(Query<IUnknown>(old, IID_IVynSwitcherStreamRTMP), static_cast<IUnknown*>(streamer));
        // Returns the reference taken by the query just above, whose result was the streamer
        // itself.
        streamer->Release();
        old->Release();
    }
    auto* stream_v8_3 = Query<IVynSwitcherStreamRTMP_v8_3>(root, IID_IVynSwitcherStreamRTMP_v8_3);
    // The pairs start at different values, so they can match only if the calls write them.
    uint32_t a = 1, b = 1, c = 2, d = 2;
    // The old GetBitrates corresponds to the current GetVideoBitrates, with the two results in the
    // same order.
    EXPECT_EQ(stream_v8_3->GetBitrates(&a, &b), streamer->GetVideoBitrates(&c, &d));
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    stream_v8_3->Release();
    streamer->Release();
    v8_5_3->Release();
    v8_3->Release();
    // The root goes after the interfaces obtained from it, and the simulator stops only when the
    // client has let go.
    root->Release();
    s.Stop();
}

} // namespace
