// The switcher's macro slots (validity, unsupported operations, name and description), renaming,
// describing and deleting them, and macro uploads and downloads through the transfer engine.
#pragma once

#include "CallbackList.h"
#include "VynFeature.h"
#include "VynSwitcherMacroAPI.h"

#include <atomic>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>

class CVynSwitcherTransferMacro;
class CVynSwitcherMacroPool;

// The pool's callback on one macro transfer: reports its end to the pool.
class MacroTransferCallback final : public IVynSwitcherTransferCallback {
public:
    MacroTransferCallback(CVynSwitcherMacroPool* pool, CVynSwitcherTransferMacro* transfer)
        : mPool(pool), mTransfer(transfer)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE TransferComplete() override;
    HRESULT STDMETHODCALLTYPE TransferFailed() override;
    HRESULT STDMETHODCALLTYPE TransferCancelled() override;
    HRESULT STDMETHODCALLTYPE TransferProgress(double) override { return S_OK; }

    // The pool is going away: later reports are dropped (waits for a report in progress).
    void DetachPool();

private:
    ~MacroTransferCallback() override = default;
    HRESULT Report(uint32_t event);

    std::atomic<ULONG> mCount{1};
    std::mutex mMutex; // guards mPool while a report runs
    CVynSwitcherMacroPool* mPool;
    CVynSwitcherTransferMacro* const mTransfer;
};

class CVynSwitcherMacroPool final : public IVynSwitcherMacroPool, public VynFeature {
public:
    // Null on allocation or mutex failure.
    static CVynSwitcherMacroPool* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherMacroPool() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMaxCount(uint32_t* maxCount) override;
    HRESULT STDMETHODCALLTYPE Delete(uint32_t index) override;
    HRESULT STDMETHODCALLTYPE IsValid(uint32_t index, bool* valid) override;
    HRESULT STDMETHODCALLTYPE HasUnsupportedOps(uint32_t index, bool* hasUnsupportedOps) override;
    HRESULT STDMETHODCALLTYPE GetName(uint32_t index, CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE SetName(uint32_t index, CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE GetDescription(uint32_t index, CFStringRef* description) override;
    HRESULT STDMETHODCALLTYPE SetDescription(uint32_t index, CFStringRef description) override;
    HRESULT STDMETHODCALLTYPE CreateMacro(uint32_t size, IVynSwitcherMacro** macro) override;
    HRESULT STDMETHODCALLTYPE Upload(uint32_t index, CFStringRef name, CFStringRef description,
                                     IVynSwitcherMacro* macro, IVynSwitcherTransferMacro** macroTransfer) override;
    HRESULT STDMETHODCALLTYPE Download(uint32_t index, IVynSwitcherTransferMacro** macroTransfer) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMacroPoolCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMacroPoolCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMacroPool*>(this); }
    bool IsValid() override { return mCapabilitiesReceived.load(); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomCapabilitiesMacros(const void* atom);
    void HandleAtomMacroProperties(const void* atom);
    // A macro transfer ended ("mats", "matf" or "matc"); transfers not in the table are dropped.
    void TransferEnded(CVynSwitcherTransferMacro* transfer, uint32_t event);

    // The longest name and description the switcher keeps, in UTF-8 bytes.
    static constexpr size_t kNameBytes = 20;
    static constexpr size_t kDescriptionBytes = 126;

private:
    struct MacroProperties {
        bool valid = false;
        bool hasUnsupportedOps = false;
        std::string name;
        std::string description;
    };

    explicit CVynSwitcherMacroPool(const VynFeatureArgs& args);
    bool InRange(uint32_t index) const { return index < mCount.load(); }
    HRESULT ReadFlag(uint32_t index, bool* out, bool MacroProperties::*flag);
    HRESULT ReadText(uint32_t index, CFStringRef* out, std::string MacroProperties::*text);
    HRESULT SendText(uint32_t index, CFStringRef text, uint8_t mask, size_t maxBytes);
    // Steps shared by Upload and Download once the transfer exists (takes over its reference).
    HRESULT Start(CVynSwitcherTransferMacro* transfer, IVynSwitcherTransferMacro** out);
    void Notify(uint32_t event, uint32_t index, IVynSwitcherTransferMacro* transfer);

    CallbackList<IVynSwitcherMacroPoolCallback> mSubscribers;
    pthread_mutex_t mMutex;
    bool mMutexInitialised = false;
    std::atomic<uint32_t> mCount{0};
    std::atomic<bool> mCapabilitiesReceived{false};
    std::map<uint32_t, MacroProperties> mSlots;
    std::map<CVynSwitcherTransferMacro*, MacroTransferCallback*> mTransfers;
};
