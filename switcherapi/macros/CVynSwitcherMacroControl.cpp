/*
 * Turns macro control calls into atoms for the switcher and keeps the run and record status that
 * it reports back. A call such as Run or StopRunning just sends; the cached status changes when
 * the switcher's atoms come in through HandleRoutedAtom, whose handlers then tell the subscribers
 * about changes. mMutex guards the cached status and is released before any subscriber is called.
 * Run and Record first ask the macro pool whether the index exists, while the other commands go
 * straight to the root.
 */
#include "CVynSwitcherMacroControl.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherMacroPool.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynMacroCommon.h"

#include <cstring>
#include <new>
#include <string>

using vyn_macros::Lock;

namespace {
// Sent as the index by the actions that name no slot, such as StopRunning.
constexpr uint16_t kNoMacro = 0xFFFF;
enum : uint8_t {
    kActionRun = 0,
    kActionStopRunning = 1,
    kActionStopRecording = 2,
    kActionRecordUserWait = 3,
    kActionResume = 4,
};
} // namespace

CVynSwitcherMacroControl::CVynSwitcherMacroControl(const VynFeatureArgs& args) : VynFeature(args)
{
    // A constructor cannot return an error, so the outcome is kept for CreateInstance and the
    // destructor.
    mMutexInitialised = pthread_mutex_init(&mMutex, nullptr) == 0;
}

CVynSwitcherMacroControl* CVynSwitcherMacroControl::CreateInstance(const VynFeatureArgs& args)
{
    CVynSwitcherMacroControl* control = nullptr;
    try {
        // nothrow turns a failed allocation into null, and the catch does the same for a
        // constructor that throws.
        control = new (std::nothrow) CVynSwitcherMacroControl(args);
    } catch (...) {
        return nullptr;
    }
    // The methods use mRoot without a null check, so arguments without a root are refused here.
    // The destructor copes with a mutex that was never initialised.
    if (control && (!control->mMutexInitialised || !args.root)) {
        delete control;
        return nullptr;
    }
    return control;
}

CVynSwitcherMacroControl::~CVynSwitcherMacroControl()
{
    if (mMutexInitialised)
        pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherMacroControl::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMacroControl)) {
        AddRef();
        *out = static_cast<IVynSwitcherMacroControl*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The object has no count of its own: references are added to and taken from the root.
ULONG CVynSwitcherMacroControl::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherMacroControl::Release() { return mRoot->Release(); }

IVynSwitcherMacroPool* CVynSwitcherMacroControl::Pool() const
{
    // Gives null when the holder is missing or of another type, which Run and Record answer with
    // E_FAIL.
    return dynamic_cast<CVynSwitcherMacroPool*>(mHolder);
}

void CVynSwitcherMacroControl::Notify(uint32_t event)
{
    mSubscribers.NotifyAll([=](IVynSwitcherMacroControlCallback* cb) { cb->Notify(event); });
}

HRESULT CVynSwitcherMacroControl::SendAction(uint16_t index, uint8_t action)
{
    TyvOutgoingAtom<TyvAtomMacroAction> out;
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_index(index);
    out->Set_action(action);
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherMacroControl::Run(uint32_t index)
{
    IVynSwitcherMacroPool* pool = Pool();
    if (!pool)
        return E_FAIL;
    bool valid = false;
    // An empty slot still gets the run action; only the range check stops it.
    HRESULT r = pool->IsValid(index, &valid);
    // An index outside the pool comes back as E_INVALIDARG and is passed on unchanged. With 100
    // slots, 99 goes on and 100 stops here.
    if (r != S_OK)
        return r;
    return SendAction(static_cast<uint16_t>(index), kActionRun);
}

HRESULT CVynSwitcherMacroControl::GetLoop(bool* loop)
{
    if (!loop)
        return E_POINTER;
    Lock lock(&mMutex);
    *loop = mLoop;
    return S_OK;
}

// Only sends the request. GetLoop keeps returning the old value until a run properties atom
// reports the new one.
HRESULT CVynSwitcherMacroControl::SetLoop(bool loop)
{
    TyvOutgoingAtom<TyvAtomChangeMacroRunProperties> out(1);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_loop(loop ? 1 : 0);
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherMacroControl::ResumeRunning() { return SendAction(kNoMacro, kActionResume); }
HRESULT CVynSwitcherMacroControl::StopRunning() { return SendAction(kNoMacro, kActionStopRunning); }
HRESULT CVynSwitcherMacroControl::RecordUserWait() { return SendAction(kNoMacro, kActionRecordUserWait); }
HRESULT CVynSwitcherMacroControl::StopRecording() { return SendAction(kNoMacro, kActionStopRecording); }

HRESULT CVynSwitcherMacroControl::Record(uint32_t index, CFStringRef name, CFStringRef description)
{
    if (!name || !description)
        return E_POINTER;
    IVynSwitcherMacroPool* pool = Pool();
    if (!pool)
        return E_FAIL;
    bool valid = false;
    HRESULT r = pool->IsValid(index, &valid);
    if (r != S_OK)
        return r;
    // Both texts are cut before the atom is made because its size depends on their byte counts. A
    // name of 25 ASCII letters goes out as its first 20.
    const std::string n = vyn_macros::Utf8Cut(name, CVynSwitcherMacroPool::kNameBytes);
    const std::string d = vyn_macros::Utf8Cut(description, CVynSwitcherMacroPool::kDescriptionBytes);
    TyvOutgoingAtom<TyvAtomMacroStartRecord> out(n.size(), d.size());
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_index(static_cast<uint16_t>(index));
    if (!n.empty())
        std::memcpy(out->GetPtr_label(), n.data(), n.size());
    if (!d.empty())
        std::memcpy(out->GetPtr_note(), d.data(), d.size());
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherMacroControl::RecordPause(uint32_t frames)
{
    TyvOutgoingAtom<TyvAtomMacroSleep> out;
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    out->Set_duration(frames);
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherMacroControl::GetRunStatus(VynSwitcherMacroRunStatus* status, bool* loop, uint32_t* index)
{
    if (!status || !loop || !index)
        return E_POINTER;
    // One lock covers the three reads, so the values belong to the same message.
    Lock lock(&mMutex);
    *status = mRunStatus;
    *loop = mLoop;
    *index = mRunIndex;
    return S_OK;
}

HRESULT CVynSwitcherMacroControl::GetRecordStatus(VynSwitcherMacroRecordStatus* status, uint32_t* index)
{
    if (!status || !index)
        return E_POINTER;
    Lock lock(&mMutex);
    *status = mRecordStatus;
    *index = mRecordIndex;
    return S_OK;
}

HRESULT CVynSwitcherMacroControl::AddCallback(IVynSwitcherMacroControlCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherMacroControl::RemoveCallback(IVynSwitcherMacroControlCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherMacroControl::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomMacroRunProperties::kCode)
        HandleAtomMacroRunProperties(atom);
    else if (code == TyvAtomMacroRecordStatus::kCode)
        HandleAtomMacroRecordStatus(atom);
}

void CVynSwitcherMacroControl::HandleAtomMacroRunProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomMacroRunProperties*>(atom);
    bool changed;
    {
        Lock lock(&mMutex);
        const uint32_t oldStatus = mRunStatus;
        const bool oldLoop = mLoop;
        // Statuses the library does not know keep the previous one.
        if (m->Get_run_status() < 3)
            mRunStatus = m->Get_run_status();
        // Loop and index are taken over even when the status was unknown: a message with status 3
        // keeps the old status but still updates these two.
        mLoop = m->Get_loop() != 0;
        mRunIndex = m->Get_index();
        mValid.fetch_or(1);
        // A new index alone is stored without an event.
        changed = oldStatus != mRunStatus || oldLoop != mLoop;
    }
    // mMutex has default attributes, so one thread must not lock it twice. A subscriber that calls
    // GetRunStatus from its callback would do so if the lock were still held here.
    if (changed)
        Notify(kVynSwitcherMacroControlEventRunStatusChanged);
}

void CVynSwitcherMacroControl::HandleAtomMacroRecordStatus(const void* atom)
{
    const auto* m = static_cast<const TyvAtomMacroRecordStatus*>(atom);
    bool changed;
    {
        Lock lock(&mMutex);
        // Must come before the assignment below, which overwrites the old status.
        changed = mRecordStatus != m->Get_record_status();
        mRecordStatus = m->Get_record_status();
        mRecordIndex = m->Get_index();
        mValid.fetch_or(2);
    }
    if (changed)
        Notify(kVynSwitcherMacroControlEventRecordStatusChanged);
}
