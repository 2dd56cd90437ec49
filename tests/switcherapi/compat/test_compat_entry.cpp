// The earlier entry points of the built module: each gives its own discovery object answering its
// own release, and its ConnectTo hands out the root adapter of that release.
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VynSwitcherRootCompatAPI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The platform header supplies this id as a CFUUIDRef, while QueryInterface takes the raw bytes.
const CFUUIDBytes IID_IUnknown = CFUUIDGetUUIDBytes(IUnknownUUID);

void* Module()
{
    // Loaded on first use and never closed, so its functions and objects stay valid for the whole
    // run. A failed load is remembered too, and CallEntry then returns null each time.
    static void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Returns null if the module or the symbol cannot be found. Otherwise the caller owns one
// reference and must release it.
IUnknown* CallEntry(const char* name)
{
    void* fn = Module() ? dlsym(Module(), name) : nullptr;
    return fn ? reinterpret_cast<IUnknown* (*)()>(fn)() : nullptr;
}

// Calls the discovery's ConnectTo whatever its release; all share one slot layout.
template <class Discovery, class Root>
HRESULT Connect(IUnknown* discovery, CFStringRef address, IUnknown** root, uint32_t* reason)
{
    // ConnectTo writes a pointer of its own root type, so it gets a typed variable that is
    // converted to IUnknown afterwards. It starts null, so a call that writes nothing yields null.
    Root* r = nullptr;
    // A null `root` is passed on as null instead of being replaced by &r, which lets a test reach
    // ConnectTo's own null check. The cast is unchecked: `discovery` must really be of this
    // release.
    HRESULT result = static_cast<Discovery*>(discovery)->ConnectTo(address, root ? &r : nullptr, reason);
    if (root)
        *root = r;
    return result;
}

// Hides the release's types behind plain pointers, so one test body can run for all of them. The
// ids are kept as addresses, which also serve to tell releases apart.
struct Version {
    const char* entry;
    const CFUUIDBytes* discoveryIid;
    const CFUUIDBytes* rootIid;
    HRESULT (*connect)(IUnknown*, CFStringRef, IUnknown**, uint32_t*);
};

// The number is turned into text, so its leading zeros survive: VERSION(0002, v6_7) names the
// entry GetVynSwitcherDiscoveryInstance_0002 and the v6_7 ids and types.
#define VERSION(number, v)                                                                                   \
    Version                                                                                                  \
    {                                                                                                        \
        "GetVynSwitcherDiscoveryInstance_" #number, &IID_IVynSwitcherDiscovery_##v, &IID_IVynSwitcher_##v,   \
            &Connect<IVynSwitcherDiscovery_##v, IVynSwitcher_##v>                                            \
    }
// The v4_0 row must stay first, because the callback test picks it as kVersions[0].
const Version kVersions[] = {
    VERSION(0000, v4_0),   VERSION(0001, v6_4_1), VERSION(0002, v6_7),  VERSION(0003, v7_5_2),
    VERSION(0004, v8_0),   VERSION(0005, v8_0_3), VERSION(0006, v8_1_2),
};

// Found by the test framework when it prints a parameter; without it a failure would show the
// struct as raw bytes.
void PrintTo(const Version& v, std::ostream* os) { *os << v.entry; }

class EntryPoints : public ::testing::TestWithParam<Version> {};

// The exact counts hold only if nobody else has a reference to the singleton, so each test sharing
// this process has to release everything it takes.
TEST_P(EntryPoints, SingletonAnswersItsOwnReleaseOnly)
{
    const Version& v = GetParam();
    IUnknown* first = CallEntry(v.entry);
    ASSERT_NE(first, nullptr) << v.entry;
    IUnknown* second = CallEntry(v.entry);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->AddRef(), 3u); // two from the entry point, one here
    EXPECT_EQ(first->Release(), 2u);

    LPVOID out = nullptr;
    EXPECT_EQ(first->QueryInterface(*v.discoveryIid, &out), S_OK);
    EXPECT_EQ(out, first);
    // Drops the reference QueryInterface just added, which brings the count back to 2 for the
    // checks below.
    first->Release();
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, first);
    first->Release();
    // Set to something other than null first, so the check after the refused lookup proves that
    // the out was cleared.
    out = first;
    EXPECT_EQ(first->QueryInterface(IID_IVynSwitcherDiscovery, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(first->QueryInterface(*v.discoveryIid, nullptr), E_POINTER);
    for (const Version& other : kVersions)
        if (other.discoveryIid != v.discoveryIid) {
            EXPECT_EQ(first->QueryInterface(*other.discoveryIid, &out), E_NOINTERFACE);
        }

    // Not the current entry point's object.
    IUnknown* current = CallEntry("GetVynSwitcherDiscoveryInstance_0007");
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current, first);
    current->Release();

    // Null out or reason pointers are refused before anything is made.
    uint32_t reason = 0;
    IUnknown* root = nullptr;
    // Connect turns the null root into a null out for ConnectTo. The next line keeps the out and
    // drops the reason pointer instead.
    EXPECT_EQ(v.connect(first, nullptr, nullptr, &reason), E_POINTER);
    EXPECT_EQ(v.connect(first, nullptr, &root, nullptr), E_POINTER);

    // `first` and `second` are the same object, so these two releases take its count from 2 to 1
    // and then to 0.
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    // After the last release the next call starts a fresh object with a count of 1.
    IUnknown* fresh = CallEntry(v.entry);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->AddRef(), 2u);
    // Two releases, for the entry point's reference and the AddRef above, so the next test finds
    // no live object.
    fresh->Release();
    fresh->Release();
}

TEST_P(EntryPoints, ConnectToHandsOutTheRootAdapterOfItsRelease)
{
    const Version& v = GetParam();
    sim::SimSwitcher s(sim::Topology::T0(1));
    ASSERT_TRUE(s.Start()) << s.error();
    IUnknown* discovery = CallEntry(v.entry);
    ASSERT_NE(discovery, nullptr);
    // The port is read after Start, since the address has to name the one the simulator is
    // listening on.
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    IUnknown* adapter = nullptr;
    uint32_t reason = 0xDEADBEEF;
    ASSERT_EQ(v.connect(discovery, text, &adapter, &reason), S_OK);
    CFRelease(text);
    // The discovery object and the address string are let go before the adapter is used, so the
    // connection has to live on without them.
    discovery->Release();
    ASSERT_NE(adapter, nullptr);

    // The adapter moves to the current root and back; every pointer shares the root's count.
    IVynSwitcher* root = nullptr;
    ASSERT_EQ(adapter->QueryInterface(IID_IVynSwitcher, reinterpret_cast<LPVOID*>(&root)), S_OK);
    ASSERT_NE(root, nullptr);
    // The adapter is an object of its own, not the current root under another type.
    EXPECT_NE(static_cast<IUnknown*>(root), adapter);
    LPVOID again = nullptr;
    ASSERT_EQ(root->QueryInterface(*v.rootIid, &again), S_OK);
    // Going back gives the very same adapter pointer, so asking twice does not make a second
    // adapter.
    EXPECT_EQ(again, adapter);
    static_cast<IUnknown*>(again)->Release();
    // Every old root id can be reached from any adapter, unlike on the discovery object, which
    // refuses the ids of other releases.
    for (const Version& other : kVersions) {
        // Reset for each release, so a failed lookup cannot lead to a second release of the
        // previous pointer.
        LPVOID otherRoot = nullptr;
        EXPECT_EQ(adapter->QueryInterface(*other.rootIid, &otherRoot), S_OK);
        if (otherRoot)
            static_cast<IUnknown*>(otherRoot)->Release();
    }
    CFStringRef name = nullptr;
    // A real operation shows that the root is usable. The string it returns belongs to the caller.
    EXPECT_EQ(root->GetProductName(&name), S_OK);
    if (name)
        CFRelease(name);
    root->Release();
    adapter->Release();
}

INSTANTIATE_TEST_SUITE_P(AllReleases, EntryPoints, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) {
                             // sizeof counts the terminating zero, hence the - 1: 33 - 1 skips 32
                             // characters and leaves a suffix such as "0003" as the test name.
                             return std::string(info.param.entry + sizeof("GetVynSwitcherDiscoveryInstance_") - 1);
                         });

// Old callbacks that record what reaches them on the dispatch thread.
struct EventLog {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    void Add(uint32_t a, uint32_t b)
    {
        std::lock_guard<std::mutex> l(mu);
        seen.push_back({a, b});
        cv.notify_all();
    }
    // Searches everything recorded so far, so an event that arrived before the call counts too.
    // Clear `seen` before waiting for a second event with the same code. Returns false after three
    // seconds.
    bool WaitFor(uint32_t a)
    {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, std::chrono::seconds(3), [&] {
            for (auto& e : seen)
                if (e.first == a)
                    return true;
            return false;
        });
    }
};
// Lives on the test's stack, so the counts are fixed numbers and Release never deletes. It must be
// removed from the root before it goes out of scope.
struct OldV4 : IVynSwitcherCallback_v4_0, EventLog {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Both methods feed the same log, so WaitFor sees the code whichever of them delivered it.
    HRESULT STDMETHODCALLTYPE PropertyChanged(uint32_t id, uint32_t v) override { Add(id, v); return S_OK; }
    HRESULT STDMETHODCALLTYPE SwitcherDisconnected(uint32_t e, uint32_t v) override { Add(e, v); return S_OK; }
};
struct OldV6 : IVynSwitcherCallback_v6_4_1, EventLog {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, uint32_t v) override { Add(e, v); return S_OK; }
};

// Root must be the type that belongs to `v`, as the final cast is unchecked. The simulator must
// already be started. On success the caller owns the returned reference; any failure gives null.
template <class Root> Root* ConnectOld(const Version& v, sim::SimSwitcher& s)
{
    IUnknown* discovery = CallEntry(v.entry);
    if (!discovery)
        return nullptr;
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    IUnknown* root = nullptr;
    uint32_t reason = 0;
    HRESULT result = v.connect(discovery, text, &root, &reason);
    CFRelease(text);
    discovery->Release();
    return result == S_OK ? static_cast<Root*>(root) : nullptr;
}


// A change of the down-converted SD method reaches v6_4_1 as "sedc" and v4_0 as "dcmd".
TEST(OldRootCallbacks, DownConverterChangeReachesBothOldCallbackShapes)
{
    sim::Topology t = sim::Topology::T0(1);
    // Set before the simulator is built, because it is constructed from this topology.
    t.sdMethodSelectable = true;
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    auto* v4 = ConnectOld<IVynSwitcher_v4_0>(kVersions[0], s);
    ASSERT_NE(v4, nullptr);
    IVynSwitcher_v6_4_1* v6 = nullptr; // the same root under another release
    ASSERT_EQ(v4->QueryInterface(IID_IVynSwitcher_v6_4_1, reinterpret_cast<LPVOID*>(&v6)), S_OK);
    OldV4 cb4;
    OldV6 cb6;
    ASSERT_EQ(v4->AddCallback(&cb4), S_OK);
    ASSERT_EQ(v6->AddCallback(&cb6), S_OK);

    uint32_t before = 0;
    ASSERT_EQ(v6->GetDownConverterMode(&before), S_OK);
    // Picks a mode that differs from the current one, so that the set is a real change: "dcam"
    // becomes "dclb", and anything else becomes "dcam".
    const uint32_t target = before == VynFourCC("dcam") ? VynFourCC("dclb") : VynFourCC("dcam");
    ASSERT_EQ(v6->SetDownConverterMode(target), S_OK);
    EXPECT_TRUE(cb6.WaitFor(VynFourCC("sedc")));
    EXPECT_TRUE(cb4.WaitFor(VynFourCC("dcmd")));
    int64_t now = 0;
    // The value set through v6_4_1 is read through v4_0, which shows that both adapters act on one
    // state. The property bag carries it as a 64-bit integer.
    EXPECT_EQ(v4->GetInt(VynFourCC("dcmd"), &now), S_OK);
    EXPECT_EQ(now, static_cast<int64_t>(target));
    // And back through the v4_0 property bag.
    {
        // Without this the next WaitFor would be satisfied by the first event. The lock is needed
        // because the dispatch thread may be adding to the vector.
        std::lock_guard<std::mutex> l(cb6.mu);
        cb6.seen.clear();
    }
    ASSERT_EQ(v4->SetInt(VynFourCC("dcmd"), before), S_OK);
    EXPECT_TRUE(cb6.WaitFor(VynFourCC("sedc")));
    EXPECT_EQ(v4->GetInt(VynFourCC("dcmd"), &now), S_OK);
    EXPECT_EQ(now, static_cast<int64_t>(before));
    {
        // Held during the loop because a late event could still be appended and move the vector's
        // elements.
        std::lock_guard<std::mutex> l(cb6.mu);
        for (auto& e : cb6.seen) // nothing outside the table
            EXPECT_TRUE(e.first == VynFourCC("sedc") || e.first == VynFourCC("sevd") || e.first == VynFourCC("sepw") ||
                        e.first == VynFourCC("sedi"));
    }
    EXPECT_EQ(v4->RemoveCallback(&cb4), S_OK);
    EXPECT_EQ(v6->RemoveCallback(&cb6), S_OK);
    // The callback is no longer registered, so a second removal is an invalid argument.
    EXPECT_EQ(v6->RemoveCallback(&cb6), E_INVALIDARG);
    // One release for the connection and one for the QueryInterface that produced v6.
    v4->Release();
    v6->Release();
}

} // namespace
