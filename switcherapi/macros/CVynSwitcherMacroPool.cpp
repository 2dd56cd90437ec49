/*
 * Caches the switcher's macro slots from incoming atoms, answers the getters from that cache and
 * sends edits back as atoms without touching the cache. Uploads and downloads go through Start,
 * which ties each transfer to a MacroTransferCallback and records the pair in mTransfers. Whoever
 * takes a pair out of that table (TransferEnded, the failure path of Start or the destructor) also
 * releases its two references. When both are needed, the callback's mutex is locked before the
 * pool's mMutex. Subscribers are called with mMutex released.
 */
#include "CVynSwitcherMacroPool.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherMacro.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynMacroCommon.h"

#include <cstring>
#include <new>
#include <vector>

using vyn_macros::Lock;

// ---------------------------------------------------------------------------------------------
// Transfer callback

HRESULT MacroTransferCallback::QueryInterface(REFIID, LPVOID* out)
{
    // Offers no interface at all, but still clears the result so that the caller holds no stale
    // pointer.
    if (out)
        *out = nullptr;
    return E_FAIL;
}

ULONG MacroTransferCallback::Release()
{
    // The new count is kept in a local because mCount is gone after the delete.
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

HRESULT MacroTransferCallback::TransferComplete() { return Report(kVynSwitcherMacroPoolEventTransferCompleted); }
HRESULT MacroTransferCallback::TransferFailed() { return Report(kVynSwitcherMacroPoolEventTransferFailed); }
HRESULT MacroTransferCallback::TransferCancelled() { return Report(kVynSwitcherMacroPoolEventTransferCancelled); }

HRESULT MacroTransferCallback::Report(uint32_t event)
{
    AddRef(); // the pool may release this callback while the report runs
    {
        // Held for the whole report, so DetachPool cannot return while the pool is still being
        // used.
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPool)
            mPool->TransferEnded(mTransfer, event);
    }
    // Runs after the guard's scope has closed, since this release may delete the object together
    // with its mutex.
    Release();
    return S_OK;
}

void MacroTransferCallback::DetachPool()
{
    // Do not call this with the pool's mMutex held: a report in progress holds this mutex and may
    // be waiting for the pool's, and the two would block each other.
    std::lock_guard<std::mutex> lock(mMutex);
    mPool = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pool

CVynSwitcherMacroPool::CVynSwitcherMacroPool(const VynFeatureArgs& args) : VynFeature(args)
{
    // The outcome is kept for CreateInstance, which refuses a pool without a working mutex.
    mMutexInitialised = pthread_mutex_init(&mMutex, nullptr) == 0;
}

CVynSwitcherMacroPool* CVynSwitcherMacroPool::CreateInstance(const VynFeatureArgs& args)
{
    CVynSwitcherMacroPool* pool = nullptr;
    try {
        pool = new (std::nothrow) CVynSwitcherMacroPool(args);
    } catch (...) {
        return nullptr;
    }
    if (pool && (!pool->mMutexInitialised || !args.root)) {
        delete pool;
        return nullptr;
    }
    return pool;
}

CVynSwitcherMacroPool::~CVynSwitcherMacroPool()
{
    // Take every running transfer out first, so a cancellation that reports back at once finds
    // nothing and each reference is released exactly once, here.
    std::map<CVynSwitcherTransferMacro*, MacroTransferCallback*> running;
    if (mMutexInitialised) {
        Lock lock(&mMutex);
        running.swap(mTransfers);
    }
    for (auto& entry : running) {
        // Detaching comes before Cancel, so a report made from inside Cancel finds no pool and is
        // dropped.
        entry.second->DetachPool();
        entry.first->Cancel();
        entry.first->RemoveCallback(entry.second);
        entry.second->Release();
        // Gives up the table's reference only; a client that received the transfer from Upload or
        // Download still has its own.
        entry.first->Release();
    }
    if (mMutexInitialised)
        pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherMacroPool::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMacroPool)) {
        AddRef();
        *out = static_cast<IVynSwitcherMacroPool*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Lifetime is counted on the root, not on the pool itself.
ULONG CVynSwitcherMacroPool::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherMacroPool::Release() { return mRoot->Release(); }

void CVynSwitcherMacroPool::Notify(uint32_t event, uint32_t index, IVynSwitcherTransferMacro* transfer)
{
    mSubscribers.NotifyAll([=](IVynSwitcherMacroPoolCallback* cb) { cb->Notify(event, index, transfer); });
}

HRESULT CVynSwitcherMacroPool::GetMaxCount(uint32_t* maxCount)
{
    if (!maxCount)
        return E_POINTER;
    Lock lock(&mMutex);
    *maxCount = mCount.load();
    return S_OK;
}

HRESULT CVynSwitcherMacroPool::Delete(uint32_t index)
{
    // The slot count is 0 until the capabilities atom arrives, so before that every index is
    // refused here.
    if (!InRange(index))
        return E_INVALIDARG;
    TyvOutgoingAtom<TyvAtomMacroAction> out;
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_index(static_cast<uint16_t>(index));
    out->Set_action(5);
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

// The member pointer picks the flag, which lets IsValid and HasUnsupportedOps share the checks and
// the locking.
HRESULT CVynSwitcherMacroPool::ReadFlag(uint32_t index, bool* out, bool MacroProperties::*flag)
{
    if (!out)
        return E_POINTER;
    if (!InRange(index))
        return E_INVALIDARG;
    Lock lock(&mMutex);
    // A slot that was never reported reads as false with S_OK, and find does not create a record
    // for it.
    auto it = mSlots.find(index);
    *out = it != mSlots.end() && it->second.*flag;
    return S_OK;
}

HRESULT CVynSwitcherMacroPool::IsValid(uint32_t index, bool* valid)
{
    return ReadFlag(index, valid, &MacroProperties::valid);
}

HRESULT CVynSwitcherMacroPool::HasUnsupportedOps(uint32_t index, bool* hasUnsupportedOps)
{
    return ReadFlag(index, hasUnsupportedOps, &MacroProperties::hasUnsupportedOps);
}

HRESULT CVynSwitcherMacroPool::ReadText(uint32_t index, CFStringRef* out, std::string MacroProperties::*text)
{
    if (!out)
        return E_POINTER;
    if (!InRange(index))
        return E_INVALIDARG;
    // The text is copied under the lock, so the CFString can be created after the lock is
    // released. The caller owns that string and must release it.
    std::string value;
    {
        Lock lock(&mMutex);
        value = mSlots[index].*text; // a slot never reported gets its empty record here
    }
    *out = CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherMacroPool::GetName(uint32_t index, CFStringRef* name)
{
    return ReadText(index, name, &MacroProperties::name);
}

HRESULT CVynSwitcherMacroPool::GetDescription(uint32_t index, CFStringRef* description)
{
    return ReadText(index, description, &MacroProperties::description);
}

// Shared by SetName (mask 1) and SetDescription (mask 2). The cached text stays as it was until
// the switcher reports the change.
HRESULT CVynSwitcherMacroPool::SendText(uint32_t index, CFStringRef text, uint8_t mask, size_t maxBytes)
{
    if (!text)
        return E_POINTER;
    if (!InRange(index))
        return E_INVALIDARG;
    const std::string bytes = vyn_macros::Utf8Cut(text, maxBytes);
    const bool isName = mask == 1;
    // Just one of the two texts gets room in the atom. SetName with "Intro" gives mask 1 and
    // lengths 5 and 0; the same text as a description gives mask 2 and lengths 0 and 5.
    TyvOutgoingAtom<TyvAtomChangeMacroProperties> out(mask, isName ? bytes.size() : 0, isName ? 0 : bytes.size());
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_index(static_cast<uint16_t>(index));
    if (!bytes.empty())
        std::memcpy(isName ? out->GetPtr_label() : out->GetPtr_note(), bytes.data(), bytes.size());
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherMacroPool::SetName(uint32_t index, CFStringRef name)
{
    return SendText(index, name, 1, kNameBytes);
}

HRESULT CVynSwitcherMacroPool::SetDescription(uint32_t index, CFStringRef description)
{
    return SendText(index, description, 2, kDescriptionBytes);
}

HRESULT CVynSwitcherMacroPool::CreateMacro(uint32_t size, IVynSwitcherMacro** macro)
{
    if (!macro)
        return E_POINTER;
    *macro = CVynSwitcherMacro::Create(size);
    return *macro ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherMacroPool::Start(CVynSwitcherTransferMacro* transfer, IVynSwitcherTransferMacro** out)
{
    // The callback starts with a count of 1, and that reference goes to the table along with the
    // caller's reference on the transfer.
    MacroTransferCallback* callback = new (std::nothrow) MacroTransferCallback(this, transfer);
    if (!callback) {
        transfer->Release();
        return E_OUTOFMEMORY;
    }
    const HRESULT added = transfer->AddCallback(callback);
    if (added != S_OK) {
        callback->Release();
        transfer->Release();
        // A success code other than S_OK, such as S_FALSE (1), becomes E_FAIL so that the caller
        // does not take it for a started transfer.
        return added < 0 ? added : E_FAIL;
    }
    // The client gets a reference of its own, separate from the one the table holds.
    if (out) {
        transfer->AddRef();
        *out = transfer;
    }
    {
        // The entry must exist before Queue is called. TransferEnded ignores transfers that are
        // not in the table, so an end reported at once would otherwise be lost.
        Lock lock(&mMutex);
        mTransfers[transfer] = callback;
    }
    const HRESULT queued = transfer->Queue();
    if (queued == S_OK)
        return S_OK;

    // Not queued: take it out again (unless its end was already reported) and hand back nothing.
    bool held = false;
    {
        Lock lock(&mMutex);
        auto it = mTransfers.find(transfer);
        if (it != mTransfers.end()) {
            mTransfers.erase(it);
            held = true;
        }
    }
    // If the entry was gone, TransferEnded or the destructor has taken over both references, and
    // releasing them again would be one time too many.
    if (held) {
        transfer->RemoveCallback(callback);
        callback->Release();
        transfer->Release();
    }
    // Takes back the client's reference added above, so a failed call leaves a null result.
    if (out) {
        (*out)->Release();
        *out = nullptr;
    }
    return queued < 0 ? queued : E_FAIL;
}

HRESULT CVynSwitcherMacroPool::Upload(uint32_t index, CFStringRef name, CFStringRef description,
                                      IVynSwitcherMacro* macro, IVynSwitcherTransferMacro** macroTransfer)
{
    if (!name || !description || !macro)
        return E_POINTER;
    if (!InRange(index))
        return E_INVALIDARG;
    CVynSwitcherTransferMacro* transfer =
        CVynSwitcherTransferMacro::Upload(mRoot, macro, static_cast<int>(index), name, description);
    if (!transfer)
        return E_OUTOFMEMORY;
    return Start(transfer, macroTransfer);
}

HRESULT CVynSwitcherMacroPool::Download(uint32_t index, IVynSwitcherTransferMacro** macroTransfer)
{
    if (!InRange(index))
        return E_INVALIDARG;
    CVynSwitcherTransferMacro* transfer = CVynSwitcherTransferMacro::Download(mRoot, static_cast<int>(index));
    if (!transfer)
        return E_OUTOFMEMORY;
    return Start(transfer, macroTransfer);
}

void CVynSwitcherMacroPool::TransferEnded(CVynSwitcherTransferMacro* transfer, uint32_t event)
{
    MacroTransferCallback* callback = nullptr;
    {
        // Finding and erasing under one lock makes a second report of the same transfer return
        // without an event or a release.
        Lock lock(&mMutex);
        auto it = mTransfers.find(transfer);
        if (it == mTransfers.end())
            return;
        callback = it->second;
        mTransfers.erase(it);
    }
    // Subscribers are told before the table's reference is dropped, so the transfer is alive
    // during their callbacks.
    Notify(event, static_cast<uint32_t>(transfer->Index()), transfer);
    transfer->RemoveCallback(callback);
    callback->Release();
    transfer->Release();
}

HRESULT CVynSwitcherMacroPool::AddCallback(IVynSwitcherMacroPoolCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherMacroPool::RemoveCallback(IVynSwitcherMacroPoolCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherMacroPool::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomCapabilitiesMacros::kCode)
        HandleAtomCapabilitiesMacros(atom);
    else if (code == TyvAtomMacroProperties::kCode)
        HandleAtomMacroProperties(atom);
}

void CVynSwitcherMacroPool::HandleAtomCapabilitiesMacros(const void* atom)
{
    const auto* caps = static_cast<const TyvAtomCapabilitiesMacros*>(atom);
    Lock lock(&mMutex);
    // The count is stored before the flag, so code that sees IsValid return true also sees the
    // count.
    mCount.store(caps->Get_num_macros());
    mCapabilitiesReceived.store(true);
}

void CVynSwitcherMacroPool::HandleAtomMacroProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomMacroProperties*>(atom);
    const uint32_t index = m->Get_index();
    // This also drops properties that arrive before the capabilities, while the count is still 0.
    if (!InRange(index))
        return;
    const uint64_t nameLength = m->GetLen_label();
    const uint64_t descriptionLength = m->GetLen_note();
    // The sum is done in 64 bits, so it cannot wrap around and pass the check.
    if (uint64_t(TyvAtomMacroProperties::kFixedSize) + nameLength + descriptionLength > m->GetSize())
        return; // the lengths overrun the message
    // The label bytes follow the fixed part, and the note follows the label directly: with a label
    // of 5 bytes, the note starts at bytes + 5.
    const char* bytes = reinterpret_cast<const char*>(m->Bytes()) + TyvAtomMacroProperties::kFixedSize;
    const bool valid = m->Get_used() != 0;
    const bool unsupported = m->Get_has_unsupported_ops() != 0;

    bool validChanged, unsupportedChanged, nameChanged, descriptionChanged;
    {
        Lock lock(&mMutex);
        // A first report creates the slot with false flags and empty texts. If the message says
        // just that, nothing counts as changed and no event is sent.
        MacroProperties& slot = mSlots[index];
        validChanged = slot.valid != valid;
        unsupportedChanged = slot.hasUnsupportedOps != unsupported;
        // Sizes are compared first, so memcmp never reads beyond the stored text.
        nameChanged = slot.name.size() != nameLength || std::memcmp(slot.name.data(), bytes, nameLength) != 0;
        descriptionChanged = slot.description.size() != descriptionLength ||
                             std::memcmp(slot.description.data(), bytes + nameLength, descriptionLength) != 0;
        slot.valid = valid;
        slot.hasUnsupportedOps = unsupported;
        slot.name.assign(bytes, nameLength);
        slot.description.assign(bytes + nameLength, descriptionLength);
    }
    // The lock is released by now, so a subscriber may call GetName or IsValid from its callback.
    if (validChanged)
        Notify(kVynSwitcherMacroPoolEventValidChanged, index, nullptr);
    if (unsupportedChanged)
        Notify(kVynSwitcherMacroPoolEventHasUnsupportedOpsChanged, index, nullptr);
    if (nameChanged)
        Notify(kVynSwitcherMacroPoolEventNameChanged, index, nullptr);
    if (descriptionChanged)
        Notify(kVynSwitcherMacroPoolEventDescriptionChanged, index, nullptr);
}
