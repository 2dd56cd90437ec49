/*
 * Hands out one shared, reference-counted discovery object per process and uses it to open
 * switcher connections. The exported getter creates the object or adds a reference to it; Release
 * clears the global pointer with the last reference, so a later getter call builds a new one. Both
 * take the same mutex, which the getter sets up first.
 */
#include "CVynSwitcherDiscovery.h"

#include "CVynSwitcher.h"
#include "VynFeature.h"
#include "VynCommon.h"

#include <new>
#include <pthread.h>
#include <string>

namespace {
pthread_once_t gVynSwitcherOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t gVynSwitcherDiscoveryPtrMutex;
bool gVynSwitcherDiscoveryPtrMutexCreated = false;
CVynSwitcherDiscovery* gVynSwitcherDiscoveryPtr = nullptr;

// Runs once through pthread_once, so a failed init is not retried and the getter returns null from
// then on.
void initMutex() { gVynSwitcherDiscoveryPtrMutexCreated = pthread_mutex_init(&gVynSwitcherDiscoveryPtrMutex, nullptr) == 0; }
} // namespace

extern "C" __attribute__((visibility("default"))) IVynSwitcherDiscovery* GetVynSwitcherDiscoveryInstance_0007(void)
{
    if (!VynFeaturePartsComplete())
        return nullptr;
    pthread_once(&gVynSwitcherOnce, initMutex);
    if (!gVynSwitcherDiscoveryPtrMutexCreated)
        return nullptr;
    pthread_mutex_lock(&gVynSwitcherDiscoveryPtrMutex);
    if (gVynSwitcherDiscoveryPtr)
        gVynSwitcherDiscoveryPtr->AddRef();
    else
        gVynSwitcherDiscoveryPtr = new (std::nothrow) CVynSwitcherDiscovery();
    CVynSwitcherDiscovery* result = gVynSwitcherDiscoveryPtr;
    pthread_mutex_unlock(&gVynSwitcherDiscoveryPtrMutex);
    return result;
}

HRESULT CVynSwitcherDiscovery::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherDiscovery)) {
        AddRef();
        *out = static_cast<IVynSwitcherDiscovery*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherDiscovery::AddRef() { return ++mRefCount; }

ULONG CVynSwitcherDiscovery::Release()
{
    // The decrement and the clearing share the getter's lock, so the getter can't add a reference
    // to an object whose count has already reached zero.
    pthread_mutex_lock(&gVynSwitcherDiscoveryPtrMutex);
    ULONG n = --mRefCount;
    if (n == 0 && gVynSwitcherDiscoveryPtr == this)
        gVynSwitcherDiscoveryPtr = nullptr;
    pthread_mutex_unlock(&gVynSwitcherDiscoveryPtrMutex);
    if (n == 0)
        delete this;
    return n;
}

HRESULT CVynSwitcherDiscovery::ConnectTo(CFStringRef address, IVynSwitcher** switcherDevice, uint32_t* failReason)
{
    if (!switcherDevice || !failReason)
        return E_POINTER;
    CVynSwitcher* root = CVynSwitcher::CreateInstance();
    if (!root)
        return E_FAIL;
    std::string text;
    if (address)
        VynstringToStdString(address, text);
    // On failure the creation reference is dropped and *switcherDevice stays untouched; on success
    // that reference passes to the caller.
    if (root->Connect(text, failReason) < 0) {
        root->Release();
        return E_FAIL;
    }
    *switcherDevice = root;
    return S_OK;
}
