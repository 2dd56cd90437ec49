// The discovery objects behind the earlier entry points GetVynSwitcherDiscoveryInstance_0000 to
// _0006. Each entry point keeps its own process-wide object; its ConnectTo makes a new root and
// hands out the root's adapter of the same release.
#pragma once

#include "VynSwitcherRootCompatAPI.h"

#include <atomic>
#include <pthread.h>

// Static per entry point, so it outlives the objects it points to. The mutex may be used only
// after once has run and mutexCreated is true.
struct VynDiscoveryEntryState {
    pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_mutex_t mutex;
    bool mutexCreated = false;
    // Owns no reference: Release clears it under the mutex when the count reaches zero. Each
    // release stores a different concrete class here, and Instance must cast back to that same
    // class.
    void* object = nullptr;
};

template <class Interface, class Root> class VynOldDiscovery : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    // Needs no mutex: a caller either owns a reference already or, in Instance, holds the entry's
    // mutex.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef address, Root** switcherDevice, uint32_t* failReason) override;

protected:
    VynOldDiscovery(VynDiscoveryEntryState& state, const CFUUIDBytes& ownIid, const CFUUIDBytes& rootIid)
        : mState(state), mOwnIid(ownIid), mRootIid(rootIid)
    {
    }
    // Protected, since the object ends through Release, whose delete reaches the derived
    // destructor virtually.
    ~VynOldDiscovery() override = default;

private:
    VynDiscoveryEntryState& mState;
    // Both ids are kept by reference, so what the constructor is given must outlive the object.
    const CFUUIDBytes& mOwnIid;
    const CFUUIDBytes& mRootIid;
    std::atomic<ULONG> mRefCount{1};
};

// The generated constructor and destructor are private, so an object starts in Instance and ends
// in Release.
#define VYN_DECLARE_DISCOVERY_VERSION(Version)                                                               \
    class CVynSwitcherDiscovery_##Version final                                                              \
        : public VynOldDiscovery<IVynSwitcherDiscovery_##Version, IVynSwitcher_##Version> {                  \
    public:                                                                                                  \
        static IVynSwitcherDiscovery_##Version* Instance();                                                  \
                                                                                                             \
    private:                                                                                                 \
        CVynSwitcherDiscovery_##Version();                                                                   \
        ~CVynSwitcherDiscovery_##Version() override = default;                                               \
    };
VYN_DECLARE_DISCOVERY_VERSION(v4_0)
VYN_DECLARE_DISCOVERY_VERSION(v6_4_1)
VYN_DECLARE_DISCOVERY_VERSION(v6_7)
VYN_DECLARE_DISCOVERY_VERSION(v7_5_2)
VYN_DECLARE_DISCOVERY_VERSION(v8_0)
VYN_DECLARE_DISCOVERY_VERSION(v8_0_3)
VYN_DECLARE_DISCOVERY_VERSION(v8_1_2)
