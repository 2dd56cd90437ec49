// One talkback channel ("prod" or "engg"): SDI talkback mute, globally and per input, the
// operator's microphone, and the older versions of the interface.
#pragma once

#include "CallbackList.h"
#include "VynAudioCommon.h"
#include "VynFeature.h"

#include <map>
#include <memory>

// Implements one talkback channel together with the objects that answer for its older interface
// versions. The channel keeps the mixer properties, a map of input properties and the subscriber
// list, and mixer messages reach it through HandleRoutedAtom. The three older versions are small
// wrappers embedded in the channel by value, each holding a plain pointer back to it. The oldest
// one also takes an older callback type, so it wraps each such callback in a proxy that fits the
// current subscriber list. This declaration comes first because the wrappers store pointers to a
// class defined after them.
class CVynSwitcherTalkback;

// Wraps an older callback as a current one; passes on only the SDI mute event.
class CVynSwitcherTalkbackCallbackProxy_v6_9 final : public IVynSwitcherTalkbackCallback {
public:
    // Takes a reference on the old callback and holds it until the destructor gives it back, so
    // the callback outlives the proxy. The pointer is used at once and must not be null.
    explicit CVynSwitcherTalkbackCallbackProxy_v6_9(IVynSwitcherTalkbackCallback_v6_9* old) : mOld(old) { mOld->AddRef(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t value) override;

private:
    // Private, so a proxy cannot sit on the stack or in a plain unique_ptr; its life has to end
    // from inside the class, through the reference count.
    ~CVynSwitcherTalkbackCallbackProxy_v6_9() override { mOld->Release(); }
    IVynSwitcherTalkbackCallback_v6_9* const mOld;
    // Starts at 1 for the creator, who owes one Release. Atomic because references may be taken
    // and dropped on different threads.
    std::atomic<ULONG> mCount{1};
};

// The only wrapper with state of its own: a mutex and the map from client callbacks to proxies.
// That is why it alone has a separate Init, whose result has to be checked before use.
class CVynSwitcherTalkback_v6_9 final : public IVynSwitcherTalkback_v6_9 {
public:
    CVynSwitcherTalkback_v6_9(CVynSwitcher* root, CVynSwitcherTalkback* channel);
    ~CVynSwitcherTalkback_v6_9() override;
    bool Init();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback_v6_9* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback_v6_9* callback) override;

private:
    CVynSwitcher* const mRoot;
    // A plain pointer with no reference taken. The wrapper is a member of the channel, so a
    // counted reference would make the channel keep itself alive.
    CVynSwitcherTalkback* const mChannel;
    pthread_mutex_t mMutex;
    // Stays false until the mutex exists; locking or destroying a pthread mutex that was never
    // initialised is undefined.
    bool mMutexInitialised = false;
    // RemoveCallback is given the client's pointer while the current interface deals in proxies,
    // so this map leads from one to the other. As a multimap it can hold the same callback several
    // times, each entry with its own proxy.
    std::multimap<IVynSwitcherTalkbackCallback_v6_9*, CVynSwitcherTalkbackCallbackProxy_v6_9*> mProxies;
};

// Adds the per-input mute calls to the 6.9 set. It takes the current callback type, so it needs no
// proxies, mutex or Init.
class CVynSwitcherTalkback_v7_5_2 final : public IVynSwitcherTalkback_v7_5_2 {
public:
    CVynSwitcherTalkback_v7_5_2(CVynSwitcher* root, CVynSwitcherTalkback* channel) : mRoot(root), mChannel(channel) {}
    ~CVynSwitcherTalkback_v7_5_2() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) override;
    HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t input, bool* canMute) override;
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t input, bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t input, bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t input, bool mute) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) override;

private:
    CVynSwitcher* const mRoot;
    CVynSwitcherTalkback* const mChannel;
};

// Adds GetId to the 7.5.2 set but has no microphone calls; those exist only on the current
// interface.
class CVynSwitcherTalkback_v8_6_4 final : public IVynSwitcherTalkback_v8_6_4 {
public:
    explicit CVynSwitcherTalkback_v8_6_4(CVynSwitcherTalkback* target) : mTarget(target) {}
    ~CVynSwitcherTalkback_v8_6_4() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetId(uint32_t* id) override;
    HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) override;
    HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t input, bool* canMute) override;
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t input, bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t input, bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t input, bool mute) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) override;

private:
    CVynSwitcherTalkback* const mTarget;
};

class CVynSwitcherTalkback final : public IVynSwitcherTalkback, public VynFeature {
public:
    // args.index is the channel id ("prod" or "engg"). Null on allocation or mutex failure.
    static CVynSwitcherTalkback* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherTalkback() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetId(uint32_t* id) override;
    HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) override;
    HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t input, bool* canMute) override;
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t input, bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t input, bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t input, bool mute) override;
    HRESULT STDMETHODCALLTYPE GetMicrophoneMuted(bool* muted) override;
    HRESULT STDMETHODCALLTYPE SetMicrophoneMuted(bool muted) override;
    HRESULT STDMETHODCALLTYPE CanMuteMicrophone(bool* canMute) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherTalkback*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomAudioTalkbackMixerProperties(const void* atom);
    void HandleAtomAudioTalkbackInputProperties(const void* atom);
    // The production channel alone serves the two oldest versions (null for "engg").
    IVynSwitcherTalkback_v6_9* Get_v6_9();
    IVynSwitcherTalkback_v7_5_2* Get_v7_5_2();
    // Returns the address of an embedded member and takes no reference, so the pointer is good
    // only while the channel lives; whoever hands it to a client must add one.
    IVynSwitcherTalkback_v8_6_4* Get_v8_6_4() { return &mV8_6_4; }

    // Product codes of the models whose talkback microphone can be muted.
    static bool IsMicrophoneMuteModel(uint32_t productId);

private:
    // Private so that objects come from CreateInstance. A constructor has no return value, hence
    // the failed flag, which must be read before the object is used.
    CVynSwitcherTalkback(const VynFeatureArgs& args, bool& failed);
    void Notify(uint32_t event, int64_t input);
    uint8_t ChannelIndex();
    template <class Read> HRESULT ReadInput(int64_t input, bool* out, Read read);

    CallbackList<IVynSwitcherTalkbackCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    // Zeroed at the start, so a read before the first mixer message sees zeros and not random
    // memory.
    TyvAtomAudioTalkbackMixerProperties mCache{};
    // Keyed by 16 bits while the interface passes int64_t ids. A bare cast would turn 65537 into 1
    // and pick another input's entry, so the range matters before a lookup.
    std::map<uint16_t, TyvAtomAudioTalkbackInputProperties> mInputs;
    // The wrappers are declared after the subscriber list and the state, so they are built later
    // and destroyed earlier than the members they lead back to.
    CVynSwitcherTalkback_v6_9 mV6_9;
    CVynSwitcherTalkback_v7_5_2 mV7_5_2;
    // Receives this while the channel is still under construction, so the wrapper's constructor
    // may store the pointer but must not call through it.
    CVynSwitcherTalkback_v8_6_4 mV8_6_4{this};
};
