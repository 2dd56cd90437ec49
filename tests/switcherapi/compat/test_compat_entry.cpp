// The earlier entry points of the built module: each gives its own discovery object answering its
// own release, and its ConnectTo hands out the root adapter of that release.
#include "SimSwitcher.h"
#include "VynSwitcherRootCompatAPI.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

const CFUUIDBytes IID_IUnknown = CFUUIDGetUUIDBytes(IUnknownUUID);

void* Module()
{
    static void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

IUnknown* CallEntry(const char* name)
{
    void* fn = Module() ? dlsym(Module(), name) : nullptr;
    return fn ? reinterpret_cast<IUnknown* (*)()>(fn)() : nullptr;
}

// Calls the discovery's ConnectTo whatever its release; all share one slot layout.
template <class Discovery, class Root>
HRESULT Connect(IUnknown* discovery, CFStringRef address, IUnknown** root, uint32_t* reason)
{
    Root* r = nullptr;
    HRESULT result = static_cast<Discovery*>(discovery)->ConnectTo(address, root ? &r : nullptr, reason);
    if (root)
        *root = r;
    return result;
}

struct Version {
    const char* entry;
    const CFUUIDBytes* discoveryIid;
    const CFUUIDBytes* rootIid;
    HRESULT (*connect)(IUnknown*, CFStringRef, IUnknown**, uint32_t*);
};

#define VERSION(number, v)                                                                                   \
    Version                                                                                                  \
    {                                                                                                        \
        "GetVynSwitcherDiscoveryInstance_" #number, &IID_IVynSwitcherDiscovery_##v, &IID_IVynSwitcher_##v,   \
            &Connect<IVynSwitcherDiscovery_##v, IVynSwitcher_##v>                                            \
    }
const Version kVersions[] = {
    VERSION(0000, v4_0),   VERSION(0001, v6_4_1), VERSION(0002, v6_7),  VERSION(0003, v7_5_2),
    VERSION(0004, v8_0),   VERSION(0005, v8_0_3), VERSION(0006, v8_1_2),
};

void PrintTo(const Version& v, std::ostream* os) { *os << v.entry; }

class EntryPoints : public ::testing::TestWithParam<Version> {};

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
    first->Release();
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, first);
    first->Release();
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
    EXPECT_EQ(v.connect(first, nullptr, nullptr, &reason), E_POINTER);
    EXPECT_EQ(v.connect(first, nullptr, &root, nullptr), E_POINTER);

    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    // After the last release the next call starts a fresh object with a count of 1.
    IUnknown* fresh = CallEntry(v.entry);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->AddRef(), 2u);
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
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    IUnknown* adapter = nullptr;
    uint32_t reason = 0xDEADBEEF;
    ASSERT_EQ(v.connect(discovery, text, &adapter, &reason), S_OK);
    CFRelease(text);
    discovery->Release();
    ASSERT_NE(adapter, nullptr);

    // The adapter moves to the current root and back; every pointer shares the root's count.
    IVynSwitcher* root = nullptr;
    ASSERT_EQ(adapter->QueryInterface(IID_IVynSwitcher, reinterpret_cast<LPVOID*>(&root)), S_OK);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(static_cast<IUnknown*>(root), adapter);
    LPVOID again = nullptr;
    ASSERT_EQ(root->QueryInterface(*v.rootIid, &again), S_OK);
    EXPECT_EQ(again, adapter);
    static_cast<IUnknown*>(again)->Release();
    for (const Version& other : kVersions) {
        LPVOID otherRoot = nullptr;
        EXPECT_EQ(adapter->QueryInterface(*other.rootIid, &otherRoot), S_OK);
        if (otherRoot)
            static_cast<IUnknown*>(otherRoot)->Release();
    }
    CFStringRef name = nullptr;
    EXPECT_EQ(root->GetProductName(&name), S_OK);
    if (name)
        CFRelease(name);
    root->Release();
    adapter->Release();
}

INSTANTIATE_TEST_SUITE_P(AllReleases, EntryPoints, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) {
                             return std::string(info.param.entry + sizeof("GetVynSwitcherDiscoveryInstance_") - 1);
                         });

} // namespace
