// The earlier root interfaces against a recording root: forwarding, re-encoded down-converter
// codes, the v4_0 property bag, the callback proxies and their maps, and the slot order.
#include "CVynSwitcher.h"
#include "CVynSwitcherRootAdapters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const CFUUIDBytes IID_IUnknown = CFUUIDGetUUIDBytes(IUnknownUUID);

constexpr HRESULT kMarker = static_cast<HRESULT>(0x80000123);

// Records each current call by name and answers with a settable result; uint32_t outs get `value`.
class RecordingRoot : public IVynSwitcher {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        calls.push_back("QueryInterface");
        if (!out)
            return E_POINTER;
        if (LPVOID a = adapters ? adapters->Find(iid) : nullptr) {
            static_cast<IUnknown*>(a)->AddRef();
            *out = a;
            return S_OK;
        }
        if (VynIsEqualIID(iid, IID_IVynSwitcher)) {
            AddRef();
            *out = static_cast<IVynSwitcher*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

#define RECORD(name, params, args)                                                                           \
    HRESULT STDMETHODCALLTYPE name params override                                                           \
    {                                                                                                        \
        calls.push_back(#name);                                                                              \
        Fill args;                                                                                           \
        return result;                                                                                       \
    }
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(RECORD)
    VYN_ROOT_TIME_CODE_5(RECORD)
    VYN_ROOT_OPS_TIME_CODE_REST(RECORD)
    RECORD(GetTimeCodeMode, (uint32_t * mode), (mode))
    RECORD(SetTimeCodeMode, (uint32_t mode), (mode))
    VYN_ROOT_OPS_STREAMING_AUTO(RECORD)
    RECORD(CreateIterator, (REFIID iid, LPVOID* iterator), (iid, iterator))
#undef RECORD

    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCallback* callback) override
    {
        calls.push_back("AddCallback");
        if (result >= 0) {
            callback->AddRef();
            subscribers.push_back(callback);
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCallback* callback) override
    {
        calls.push_back("RemoveCallback");
        removed.push_back(callback);
        for (auto it = subscribers.begin(); it != subscribers.end(); ++it)
            if (*it == callback) {
                subscribers.erase(it);
                callback->Release();
                return S_OK;
            }
        return result;
    }
    void NotifyAll(uint32_t event, uint32_t v)
    {
        for (IVynSwitcherCallback* s : subscribers)
            s->Notify(event, v);
    }
    ~RecordingRoot() override
    {
        for (IVynSwitcherCallback* s : subscribers)
            s->Release();
    }

    std::vector<std::string> calls;
    std::vector<IVynSwitcherCallback*> subscribers;
    std::vector<IVynSwitcherCallback*> removed;
    HRESULT result = kMarker;
    uint32_t value = 0;
    int lastSetValue = -1;
    int refs = 1;
    VynRootAdapters* adapters = nullptr;

private:
    void FillOne(uint32_t* p)
    {
        if (p)
            *p = value;
    }
    void FillOne(uint32_t v) { lastSetValue = static_cast<int>(v); }
    void FillOne(CFStringRef* p)
    {
        if (p)
            *p = CFSTR("Recorder");
    }
    template <class T> void FillOne(const T&) {}
    template <class... A> void Fill(A... a) { (FillOne(a), ...); }
};

// Calls any interface operation with zeroed arguments.
template <class T> struct Zero {
    static T Get() { return T{}; }
};
template <class T> struct Zero<T*> {
    static T* Get()
    {
        static T storage{};
        return &storage;
    }
};
template <> struct Zero<IVynSwitcherCallback*> {
    static IVynSwitcherCallback* Get() { return nullptr; }
};
template <> struct Zero<REFIID> {
    static REFIID Get() { return IID_IUnknown; }
};
template <class I, class... A> HRESULT CallZeroed(I* object, HRESULT (STDMETHODCALLTYPE I::*op)(A...))
{
    return (object->*op)(Zero<A>::Get()...);
}

struct RootFixture : ::testing::Test {
    RootFixture() : adapters(&root) { root.adapters = &adapters; }
    RecordingRoot root;
    VynRootAdapters adapters;
};

// Every operation of the forwarding layouts reaches the current operation of the same name and
// returns its result unchanged.
TEST_F(RootFixture, ForwardingLayoutsCallTheSameNamedCurrentOperation)
{
    struct Row {
        const char* op;
        std::function<HRESULT()> call;
    };
    std::vector<Row> rows;
#define ROW(adapter, Iface)                                                                                  \
    [&](const char* name, auto member) { rows.push_back({name, [&, member] { return CallZeroed<Iface>(&adapters.adapter, member); }}); }
    auto v6_7 = ROW(v6_7, IVynSwitcher_v6_7);
    auto v7_5_2 = ROW(v7_5_2, IVynSwitcher_v7_5_2);
    auto v8_0 = ROW(v8_0, IVynSwitcher_v8_0);
    auto v8_0_3 = ROW(v8_0_3, IVynSwitcher_v8_0_3);
    auto v8_1_2 = ROW(v8_1_2, IVynSwitcher_v8_1_2);
#define ADD_v6_7(name, params, args) v6_7(#name, &IVynSwitcher_v6_7::name);
#define ADD_v7_5_2(name, params, args) v7_5_2(#name, &IVynSwitcher_v7_5_2::name);
#define ADD_v8_0(name, params, args) v8_0(#name, &IVynSwitcher_v8_0::name);
#define ADD_v8_0_3(name, params, args) v8_0_3(#name, &IVynSwitcher_v8_0_3::name);
#define ADD_v8_1_2(name, params, args) v8_1_2(#name, &IVynSwitcher_v8_1_2::name);
    VYN_ROOT_OPS_v6_7(ADD_v6_7)
    VYN_ROOT_OPS_v7_5_2(ADD_v7_5_2)
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(ADD_v8_0)
    VYN_ROOT_TIME_CODE_4(ADD_v8_0)
    VYN_ROOT_OPS_TIME_CODE_REST(ADD_v8_0)
    VYN_ROOT_OPS_TAIL(ADD_v8_0)
    VYN_ROOT_OPS_v8_0_3(ADD_v8_0_3)
    VYN_ROOT_OPS_v8_1_2(ADD_v8_1_2)
    ASSERT_EQ(rows.size(), 16u + 18u + 26u + 26u + 32u);
    for (const Row& row : rows) {
        root.calls.clear();
        root.result = kMarker;
        // AddCallback and RemoveCallback take the callback through unchanged (null here).
        EXPECT_EQ(row.call(), kMarker) << row.op;
        ASSERT_EQ(root.calls.size(), 1u) << row.op;
        EXPECT_EQ(root.calls[0], row.op);
    }
}

TEST_F(RootFixture, IdentityAndCountingAreTheRoots)
{
    IUnknown* versions[] = {&adapters.v4_0, &adapters.v6_4_1, &adapters.v6_7, &adapters.v7_5_2,
                            &adapters.v8_0, &adapters.v8_0_3, &adapters.v8_1_2};
    const CFUUIDBytes* ids[] = {&IID_IVynSwitcher_v4_0, &IID_IVynSwitcher_v6_4_1, &IID_IVynSwitcher_v6_7,
                                &IID_IVynSwitcher_v7_5_2, &IID_IVynSwitcher_v8_0, &IID_IVynSwitcher_v8_0_3,
                                &IID_IVynSwitcher_v8_1_2};
    for (IUnknown* from : versions) {
        EXPECT_EQ(from->AddRef(), 2u);
        EXPECT_EQ(from->Release(), 1u);
        LPVOID out = nullptr;
        ASSERT_EQ(from->QueryInterface(IID_IVynSwitcher, &out), S_OK);
        EXPECT_EQ(out, static_cast<IVynSwitcher*>(&root));
        for (size_t i = 0; i < 7; ++i) {
            ASSERT_EQ(from->QueryInterface(*ids[i], &out), S_OK);
            EXPECT_EQ(out, versions[i]);
        }
        EXPECT_EQ(root.refs, 9);
        root.refs = 1;
        EXPECT_EQ(from->QueryInterface(IID_IVynSwitcherDiscovery, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(RootFixture, DownConverterCodesAreReEncoded)
{
    struct Row {
        uint32_t current;
        uint32_t old;
    } rows[] = {{VynFourCC("dmcc"), VynFourCC("dccc")},
                {VynFourCC("dmam"), VynFourCC("dcam")},
                {VynFourCC("dmlb"), VynFourCC("dclb")}};
    for (const Row& r : rows) {
        root.result = S_OK;
        root.value = r.current;
        uint32_t got = 0;
        EXPECT_EQ(adapters.v6_4_1.GetDownConverterMode(&got), S_OK);
        EXPECT_EQ(got, r.old);
        EXPECT_EQ(adapters.v6_4_1.SetDownConverterMode(r.old), S_OK);
        EXPECT_EQ(static_cast<uint32_t>(root.lastSetValue), r.current);
        EXPECT_EQ(root.calls.back(), "SetMethodForDownConvertedSD");
    }
    // A current code is not an old one: refused without reaching the root.
    root.calls.clear();
    EXPECT_EQ(adapters.v6_4_1.SetDownConverterMode(VynFourCC("dmcc")), E_INVALIDARG);
    EXPECT_TRUE(root.calls.empty());
    // Null out first; the root's failure passes through; an unknown current code is unexpected.
    EXPECT_EQ(adapters.v6_4_1.GetDownConverterMode(nullptr), E_POINTER);
    EXPECT_TRUE(root.calls.empty());
    uint32_t got = 77;
    root.result = kMarker;
    EXPECT_EQ(adapters.v6_4_1.GetDownConverterMode(&got), kMarker);
    root.result = S_OK;
    root.value = VynFourCC("zzzz");
    EXPECT_EQ(adapters.v6_4_1.GetDownConverterMode(&got), E_UNEXPECTED);
    EXPECT_EQ(got, 77u);
}

TEST_F(RootFixture, PropertyBagOfV4_0)
{
    root.result = S_OK;
    root.value = VynFourCC("dmam");
    int64_t i = -1;
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("dcmd"), &i), S_OK);
    EXPECT_EQ(i, static_cast<int64_t>(VynFourCC("dcam"))); // zero in the upper 32 bits
    root.value = 0xF0000001u;
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("vdmd"), &i), S_OK);
    EXPECT_EQ(i, 0xF0000001LL); // zero-extended
    EXPECT_EQ(root.calls.back(), "GetVideoMode");
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("pwrs"), &i), S_OK);
    EXPECT_EQ(root.calls.back(), "GetPowerStatus");
    i = 5;
    root.result = kMarker;
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("pwrs"), &i), kMarker);
    EXPECT_EQ(i, 5); // untouched on failure
    root.result = S_OK;
    EXPECT_EQ(adapters.v4_0.SetInt(VynFourCC("vdmd"), 0x100000000LL + 7), S_OK);
    EXPECT_EQ(root.lastSetValue, 7); // low 32 bits
    EXPECT_EQ(adapters.v4_0.SetInt(VynFourCC("dcmd"), VynFourCC("dclb")), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(root.lastSetValue), VynFourCC("dmlb"));
    EXPECT_EQ(adapters.v4_0.SetInt(VynFourCC("dcmd"), VynFourCC("dmlb")), E_INVALIDARG);
    CFStringRef name = nullptr;
    EXPECT_EQ(adapters.v4_0.GetString(VynFourCC("pdnm"), &name), S_OK);
    EXPECT_EQ(root.calls.back(), "GetProductName");
    EXPECT_NE(name, nullptr);

    // Null out is tested before the id; unknown ids and empty kinds give invalid argument.
    root.calls.clear();
    bool flag = false;
    double d = 0;
    EXPECT_EQ(adapters.v4_0.GetFlag(VynFourCC("vdmd"), nullptr), E_POINTER);
    EXPECT_EQ(adapters.v4_0.GetFlag(VynFourCC("vdmd"), &flag), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.SetFlag(VynFourCC("vdmd"), true), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.GetFloat(0, nullptr), E_POINTER);
    EXPECT_EQ(adapters.v4_0.GetFloat(0, &d), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.SetFloat(0, 1.0), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.SetString(VynFourCC("pdnm"), CFSTR("x")), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.GetString(VynFourCC("pdnm"), nullptr), E_POINTER);
    EXPECT_EQ(adapters.v4_0.GetString(VynFourCC("vdmd"), &name), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("pdnm"), nullptr), E_POINTER);
    EXPECT_EQ(adapters.v4_0.GetInt(VynFourCC("pdnm"), &i), E_INVALIDARG);
    EXPECT_EQ(adapters.v4_0.SetInt(VynFourCC("pwrs"), 1), E_INVALIDARG);
    EXPECT_TRUE(root.calls.empty());
}

// Old callbacks that record what reaches them and count their references.
struct OldV4 : IVynSwitcherCallback_v4_0 {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE PropertyChanged(uint32_t id, uint32_t v) override
    {
        seen.push_back({"PropertyChanged", id, v});
        return 11;
    }
    HRESULT STDMETHODCALLTYPE SwitcherDisconnected(uint32_t e, uint32_t v) override
    {
        seen.push_back({"SwitcherDisconnected", e, v});
        return 12;
    }
    struct Seen {
        std::string op;
        uint32_t a, b;
    };
    std::vector<Seen> seen;
    int refs = 1;
};
struct OldV6 : IVynSwitcherCallback_v6_4_1 {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, uint32_t v) override
    {
        seen.push_back({e, v});
        return 13;
    }
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    int refs = 1;
};

TEST_F(RootFixture, ProxiesTranslateTabledEventsOnly)
{
    root.result = S_OK;
    OldV4 v4;
    OldV6 v6;
    ASSERT_EQ(adapters.v4_0.AddCallback(&v4), S_OK);
    ASSERT_EQ(adapters.v6_4_1.AddCallback(&v6), S_OK);
    ASSERT_EQ(root.subscribers.size(), 2u);
    IVynSwitcherCallback* p4 = root.subscribers[0];
    IVynSwitcherCallback* p6 = root.subscribers[1];
    struct Row {
        uint32_t event;
        const char* v4op;
        uint32_t v4arg;
        uint32_t v6event;
    } rows[] = {
        {VynFourCC("sedi"), "SwitcherDisconnected", VynFourCC("sedi"), VynFourCC("sedi")},
        {VynFourCC("sevd"), "PropertyChanged", VynFourCC("vdmd"), VynFourCC("sevd")},
        {VynFourCC("semd"), "PropertyChanged", VynFourCC("dcmd"), VynFourCC("sedc")},
        {VynFourCC("sepw"), "PropertyChanged", VynFourCC("pwrs"), VynFourCC("sepw")},
    };
    for (const Row& r : rows) {
        v4.seen.clear();
        v6.seen.clear();
        EXPECT_EQ(p4->Notify(r.event, 42), std::string(r.v4op) == "PropertyChanged" ? 11 : 12);
        EXPECT_EQ(p6->Notify(r.event, 42), 13);
        ASSERT_EQ(v4.seen.size(), 1u);
        EXPECT_EQ(v4.seen[0].op, r.v4op);
        EXPECT_EQ(v4.seen[0].a, r.v4arg);
        EXPECT_EQ(v4.seen[0].b, 42u);
        ASSERT_EQ(v6.seen.size(), 1u);
        EXPECT_EQ(v6.seen[0], std::make_pair(r.v6event, 42u));
    }
    v4.seen.clear();
    v6.seen.clear();
    for (uint32_t untabled : {VynFourCC("setc"), VynFourCC("sedc"), VynFourCC("tcmC"), 0u}) {
        EXPECT_EQ(p4->Notify(untabled, 1), S_OK);
        EXPECT_EQ(p6->Notify(untabled, 1), S_OK);
    }
    EXPECT_TRUE(v4.seen.empty());
    EXPECT_TRUE(v6.seen.empty());

    // The proxy answers its own ids with itself and the old id with the wrapped callback.
    LPVOID out = nullptr;
    EXPECT_EQ(p4->QueryInterface(IID_IVynSwitcherCallback, &out), S_OK);
    EXPECT_EQ(out, p4);
    p4->Release();
    EXPECT_EQ(p4->QueryInterface(IID_IVynSwitcherCallback_v4_0, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcherCallback_v4_0*>(&v4));
    v4.Release();
    EXPECT_EQ(p6->QueryInterface(IID_IVynSwitcherCallback_v4_0, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p6->QueryInterface(IID_IVynSwitcherCallback, nullptr), E_POINTER);

    EXPECT_EQ(adapters.v4_0.RemoveCallback(&v4), S_OK);
    EXPECT_EQ(adapters.v6_4_1.RemoveCallback(&v6), S_OK);
    EXPECT_EQ(v4.refs, 1);
    EXPECT_EQ(v6.refs, 1);
}

TEST_F(RootFixture, SameCallbackTwiceMakesTwoProxiesRemovedEarliestFirst)
{
    root.result = S_OK;
    OldV6 v6;
    EXPECT_EQ(adapters.v6_4_1.AddCallback(nullptr), E_INVALIDARG);
    ASSERT_EQ(adapters.v6_4_1.AddCallback(&v6), S_OK);
    ASSERT_EQ(adapters.v6_4_1.AddCallback(&v6), S_OK);
    ASSERT_EQ(root.subscribers.size(), 2u);
    EXPECT_EQ(v6.refs, 3); // one per proxy
    IVynSwitcherCallback* first = root.subscribers[0];
    IVynSwitcherCallback* second = root.subscribers[1];
    EXPECT_NE(first, second);
    EXPECT_EQ(adapters.v6_4_1.RemoveCallback(&v6), S_OK);
    EXPECT_EQ(root.removed.back(), first);
    EXPECT_EQ(v6.refs, 2); // the proxy went with the root's reference
    EXPECT_EQ(adapters.v6_4_1.RemoveCallback(&v6), S_OK);
    EXPECT_EQ(root.removed.back(), second);
    EXPECT_EQ(v6.refs, 1);
    EXPECT_EQ(adapters.v6_4_1.RemoveCallback(&v6), E_INVALIDARG);
    EXPECT_EQ(adapters.v6_4_1.RemoveCallback(nullptr), E_INVALIDARG);
}

TEST_F(RootFixture, RefusedRegistrationLeavesNoProxy)
{
    OldV4 v4;
    root.result = kMarker;
    EXPECT_EQ(adapters.v4_0.AddCallback(&v4), kMarker);
    EXPECT_EQ(v4.refs, 1);
}

TEST(RootTeardown, ProxiesStillRegisteredAreReleasedByTheRoot)
{
    OldV4 v4;
    {
        RecordingRoot root;
        root.result = S_OK;
        {
            VynRootAdapters adapters(&root);
            ASSERT_EQ(adapters.v4_0.AddCallback(&v4), S_OK);
            EXPECT_EQ(v4.refs, 2);
        } // the adapters go first and release nothing
        EXPECT_EQ(v4.refs, 2);
    }
    EXPECT_EQ(v4.refs, 1);
}

// Itanium ABI: a pointer to a virtual member holds 1 + the slot's byte offset in the vtable.
template <class M> size_t Slot(M member)
{
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(M) == sizeof(raw), "Itanium member pointer");
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.ptr - 1) / sizeof(void*);
}

TEST(SlotOrder, OldRootAndDiscoveryInterfaces)
{
    using V4 = IVynSwitcher_v4_0;
    const size_t v4[] = {Slot(&V4::CreateIterator), Slot(&V4::AddCallback), Slot(&V4::RemoveCallback),
                         Slot(&V4::SetFlag),        Slot(&V4::GetFlag),     Slot(&V4::SetInt),
                         Slot(&V4::GetInt),         Slot(&V4::SetFloat),    Slot(&V4::GetFloat),
                         Slot(&V4::SetString),      Slot(&V4::GetString)};
    for (size_t i = 0; i < std::size(v4); ++i)
        EXPECT_EQ(v4[i], 3 + i) << "v4_0 op " << i;
    using V6 = IVynSwitcher_v6_4_1;
    const size_t v6[] = {Slot(&V6::GetProductName),       Slot(&V6::GetVideoMode),   Slot(&V6::SetVideoMode),
                         Slot(&V6::GetDownConverterMode), Slot(&V6::SetDownConverterMode),
                         Slot(&V6::GetPowerStatus),       Slot(&V6::DoesSupportVideoMode),
                         Slot(&V6::CreateIterator),       Slot(&V6::AddCallback),    Slot(&V6::RemoveCallback)};
    for (size_t i = 0; i < std::size(v6); ++i)
        EXPECT_EQ(v6[i], 3 + i) << "v6_4_1 op " << i;
    using V8 = IVynSwitcher_v8_1_2;
    const size_t v8[] = {Slot(&V8::GetProductName), Slot(&V8::GetVideoMode), Slot(&V8::SetVideoMode),
                         Slot(&V8::DoesSupportVideoMode), Slot(&V8::DoesVideoModeChangeRequireReconfiguration),
                         Slot(&V8::GetMethodForDownConvertedSD), Slot(&V8::SetMethodForDownConvertedSD),
                         Slot(&V8::GetDownConvertedHDVideoMode), Slot(&V8::SetDownConvertedHDVideoMode),
                         Slot(&V8::DoesSupportDownConvertedHDVideoMode), Slot(&V8::GetMultiViewVideoMode),
                         Slot(&V8::SetMultiViewVideoMode), Slot(&V8::DoesSupportMultiViewVideoMode),
                         Slot(&V8::Get3GSDIOutputLevel), Slot(&V8::Set3GSDIOutputLevel), Slot(&V8::GetPowerStatus),
                         Slot(&V8::GetTimeCode), Slot(&V8::SetTimeCode), Slot(&V8::RequestTimeCode),
                         Slot(&V8::GetTimeCodeLocked), Slot(&V8::GetAreOutputsConfigurable),
                         Slot(&V8::GetTessaraCascade), Slot(&V8::SetTessaraCascade), Slot(&V8::SuspendStreaming),
                         Slot(&V8::AllowStreamingToResume), Slot(&V8::DoesSupportAutoVideoMode),
                         Slot(&V8::GetAutoVideoMode), Slot(&V8::GetAutoVideoModeDetected),
                         Slot(&V8::SetAutoVideoMode), Slot(&V8::CreateIterator), Slot(&V8::AddCallback),
                         Slot(&V8::RemoveCallback)};
    for (size_t i = 0; i < std::size(v8); ++i)
        EXPECT_EQ(v8[i], 3 + i) << "v8_1_2 op " << i;
    EXPECT_EQ(Slot(&IVynSwitcher_v8_0::GetTimeCode), 3u + 16u);
    EXPECT_EQ(Slot(&IVynSwitcher_v7_5_2::GetPowerStatus), 3u + 14u);
    EXPECT_EQ(Slot(&IVynSwitcher_v6_7::GetPowerStatus), 3u + 12u);
    EXPECT_EQ(Slot(&IVynSwitcherDiscovery_v4_0::ConnectTo), 3u);
    EXPECT_EQ(Slot(&IVynSwitcherCallback_v4_0::PropertyChanged), 3u);
    EXPECT_EQ(Slot(&IVynSwitcherCallback_v4_0::SwitcherDisconnected), 4u);
}

// The real root holds its adapters: every version shares its count, and the last release through
// an old version ends it.
TEST(RealRoot, LastReleaseThroughAnOldVersionEndsTheRoot)
{
    const int before = CVynSwitcher::LiveRootsForTesting();
    CVynSwitcher* root = CVynSwitcher::CreateInstance();
    ASSERT_NE(root, nullptr);
    IUnknown* v4 = nullptr;
    IUnknown* v8 = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcher_v4_0, reinterpret_cast<LPVOID*>(&v4)), S_OK);
    ASSERT_EQ(v4->QueryInterface(IID_IVynSwitcher_v8_1_2, reinterpret_cast<LPVOID*>(&v8)), S_OK);
    EXPECT_NE(v4, v8);
    EXPECT_NE(v4, static_cast<IUnknown*>(static_cast<IVynSwitcher*>(root)));
    EXPECT_EQ(root->Release(), 2u);
    EXPECT_EQ(v8->Release(), 1u);
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), before + 1);
    EXPECT_EQ(v4->Release(), 0u);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (CVynSwitcher::LiveRootsForTesting() != before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), before);
}

} // namespace
