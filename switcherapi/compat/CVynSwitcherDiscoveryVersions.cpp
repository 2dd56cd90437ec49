/*
 * Implements one process-wide discovery object per earlier release and the exported C functions
 * that return it. An exported function calls Instance, which creates the object or adds a
 * reference under that release's mutex; Release takes the same mutex, so lookup and destruction
 * cannot overlap. ConnectTo does not touch that shared state: it makes and connects a new root,
 * then swaps its reference for one to the interface of the matching release.
 */
#include "CVynSwitcherDiscoveryVersions.h"

#include "CVynSwitcher.h"
#include "VynFeature.h"
#include "VynCommon.h"

#include <new>
#include <string>

template <class Interface, class Root>
HRESULT VynOldDiscovery<Interface, Root>::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // Ids of the other releases are refused: each object knows just IUnknown and its own.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, mOwnIid)) {
        AddRef();
        *out = static_cast<Interface*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

template <class Interface, class Root>
ULONG VynOldDiscovery<Interface, Root>::Release()
{
    // The decrement sits inside the mutex so that Instance cannot find the object in mState and
    // add a reference after the count has reached zero. With a bare atomic decrement it could hand
    // out an object about to be deleted.
    pthread_mutex_lock(&mState.mutex);
    ULONG n = --mRefCount;
    if (n == 0 && mState.object == this)
        mState.object = nullptr;
    pthread_mutex_unlock(&mState.mutex);
    // The pointer in mState is cleared by now, so no new caller can reach the object and the
    // delete needs no lock. The mutex belongs to the static entry state and survives the object.
    if (n == 0)
        delete this;
    return n;
}

template <class Interface, class Root>
HRESULT VynOldDiscovery<Interface, Root>::ConnectTo(CFStringRef address, Root** switcherDevice,
                                                                     uint32_t* failReason)
{
    if (!switcherDevice || !failReason)
        return E_POINTER;
    CVynSwitcher* root = CVynSwitcher::CreateInstance();
    if (!root)
        return E_FAIL;
    std::string text;
    if (address)
        VynstringToStdString(address, text);
    // failReason goes straight to Connect, whose negative result is reported as plain E_FAIL.
    if (root->Connect(text, failReason) < 0) {
        root->Release();
        return E_FAIL;
    }
    // The adapter's reference replaces the root's initial one.
    LPVOID adapter = nullptr;
    // Release must follow the query: dropping the initial reference first could destroy the root
    // before it is asked. When the query fails, the same Release gives up the reference held here,
    // and *switcherDevice stays unwritten.
    HRESULT result = root->QueryInterface(mRootIid, &adapter);
    root->Release();
    if (result < 0 || !adapter)
        return E_FAIL;
    *switcherDevice = static_cast<Root*>(static_cast<IUnknown*>(adapter));
    return S_OK;
}


// Expands to one release's state, mutex initialiser, constructor, Instance and exported function.
// pthread_once makes the mutex on the first call that gets past VynFeaturePartsComplete; if that
// fails, this entry point returns null from then on. The state holds a bare pointer without a
// reference: a new object's initial count of 1 is the caller's, and a found one gets AddRef. A
// failed allocation stores null, so the next call tries again. Maker, being local to Instance, can
// reach the private constructor.
#define VYN_DEFINE_DISCOVERY_VERSION(Version, Number)                                                        \
    namespace {                                                                                              \
    VynDiscoveryEntryState gState_##Version;                                                                 \
    void InitMutex_##Version()                                                                               \
    {                                                                                                        \
        gState_##Version.mutexCreated = pthread_mutex_init(&gState_##Version.mutex, nullptr) == 0;          \
    }                                                                                                        \
    }                                                                                                        \
    CVynSwitcherDiscovery_##Version::CVynSwitcherDiscovery_##Version() : VynOldDiscovery(gState_##Version, IID_IVynSwitcherDiscovery_##Version, IID_IVynSwitcher_##Version) {} \
    IVynSwitcherDiscovery_##Version* CVynSwitcherDiscovery_##Version::Instance()                             \
    {                                                                                                        \
        struct Maker {                                                                                       \
            static CVynSwitcherDiscovery_##Version* Create(VynDiscoveryEntryState&)                          \
            {                                                                                                \
                return new (std::nothrow) CVynSwitcherDiscovery_##Version();                                 \
            }                                                                                                \
        };                                                                                                   \
        if (!VynFeaturePartsComplete())                                                                      \
            return nullptr;                                                                                  \
        pthread_once(&gState_##Version.once, InitMutex_##Version);                                           \
        if (!gState_##Version.mutexCreated)                                                                  \
            return nullptr;                                                                                  \
        pthread_mutex_lock(&gState_##Version.mutex);                                                         \
        auto* object = static_cast<CVynSwitcherDiscovery_##Version*>(gState_##Version.object);               \
        if (object)                                                                                          \
            object->AddRef();                                                                                \
        else                                                                                                 \
            gState_##Version.object = object = Maker::Create(gState_##Version);                              \
        pthread_mutex_unlock(&gState_##Version.mutex);                                                       \
        return object;                                                                                       \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) IVynSwitcherDiscovery_##Version*                       \
        GetVynSwitcherDiscoveryInstance_##Number(void)                                                       \
    {                                                                                                        \
        return CVynSwitcherDiscovery_##Version::Instance();                                                  \
    }

// The first argument selects the interface types and ids, the second the exported name: v4_0 with
// 0000 gives GetVynSwitcherDiscoveryInstance_0000. Each line needs its
// VYN_DECLARE_DISCOVERY_VERSION in the header.
VYN_DEFINE_DISCOVERY_VERSION(v4_0, 0000)
VYN_DEFINE_DISCOVERY_VERSION(v6_4_1, 0001)
VYN_DEFINE_DISCOVERY_VERSION(v6_7, 0002)
VYN_DEFINE_DISCOVERY_VERSION(v7_5_2, 0003)
VYN_DEFINE_DISCOVERY_VERSION(v8_0, 0004)
VYN_DEFINE_DISCOVERY_VERSION(v8_0_3, 0005)
VYN_DEFINE_DISCOVERY_VERSION(v8_1_2, 0006)
