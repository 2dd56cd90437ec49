// Running, stopping, continuing and recording macros, and the switcher's run and record status.
#pragma once

#include "CallbackList.h"
#include "VynFeature.h"
#include "VynSwitcherMacroAPI.h"

#include <atomic>
#include <pthread.h>

// Serves two sides: clients through IVynSwitcherMacroControl, whose getters read the cached
// fields, and the root through VynFeature, which passes in the atoms that fill them.
class CVynSwitcherMacroControl final : public IVynSwitcherMacroControl, public VynFeature {
public:
    // args.holder is the macro pool. Null on allocation or mutex failure.
    static CVynSwitcherMacroControl* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherMacroControl() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Run(uint32_t index) override;
    HRESULT STDMETHODCALLTYPE GetLoop(bool* loop) override;
    HRESULT STDMETHODCALLTYPE SetLoop(bool loop) override;
    HRESULT STDMETHODCALLTYPE ResumeRunning() override;
    HRESULT STDMETHODCALLTYPE StopRunning() override;
    HRESULT STDMETHODCALLTYPE Record(uint32_t index, CFStringRef name, CFStringRef description) override;
    HRESULT STDMETHODCALLTYPE RecordUserWait() override;
    HRESULT STDMETHODCALLTYPE RecordPause(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE GetRunStatus(VynSwitcherMacroRunStatus* status, bool* loop, uint32_t* index) override;
    HRESULT STDMETHODCALLTYPE GetRecordStatus(VynSwitcherMacroRecordStatus* status, uint32_t* index) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMacroControlCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMacroControlCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMacroControl*>(this); }
    // Bit 1 stands for run properties received and bit 2 for record status received. After the
    // first alone, 1 & 3 is 1 and the result is false; after both it is 3 and the result is true.
    bool IsValid() override { return (mValid.load() & 3u) == 3u; }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomMacroRunProperties(const void* atom);
    void HandleAtomMacroRecordStatus(const void* atom);

private:
    explicit CVynSwitcherMacroControl(const VynFeatureArgs& args);
    IVynSwitcherMacroPool* Pool() const;
    HRESULT SendAction(uint16_t index, uint8_t action);
    void Notify(uint32_t event);

    CallbackList<IVynSwitcherMacroControlCallback> mSubscribers;
    // Guards the run and record fields below; mValid is atomic because IsValid reads it without
    // this mutex.
    pthread_mutex_t mMutex;
    // True only after a successful init, so the destructor does not destroy a mutex that never
    // existed.
    bool mMutexInitialised = false;
    std::atomic<uint32_t> mValid{0};
    // Holds 0, 1 or 2, since the handler ignores higher values.
    uint32_t mRunStatus = 0;
    bool mLoop = false;
    // GetRunStatus returns this all-ones value until the first run properties atom arrives.
    uint32_t mRunIndex = 0xFFFFFFFFu;
    uint32_t mRecordStatus = 0;
    uint32_t mRecordIndex = 0xFFFFFFFFu;
};
