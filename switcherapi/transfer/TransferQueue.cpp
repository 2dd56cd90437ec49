/*
 * Runs one transfer at a time, the head of a list, on a thread of its own, while other threads may
 * add, remove and cancel entries and incoming messages find their transfer by id. The list holds
 * one reference per entry, and whoever unlinks an entry releases it after dropping the mutex.
 * Queueing and unlinking bump a generation count and wake the thread. The thread works on the head
 * with the mutex free, then sleeps only if the count has not moved since it looked.
 */
#include "TransferQueue.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherTransfer.h"
#include "VynCommon.h"
#include "VynVideoFactory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <time.h>
#include <vector>

namespace {

// The variable counts only when the whole string is a number from 1 to 3600000: "2500" gives 2500
// ms, while "2500ms", "0" and an unset variable leave 10000.
int DefaultInactivityLimit()
{
    if (const char* v = std::getenv("IXOR_TRANSFER_TIMEOUT_MS")) {
        char* end = nullptr;
        long ms = std::strtol(v, &end, 10);
        if (end != v && *end == 0 && ms > 0 && ms <= 3600000)
            return int(ms);
    }
    return 10000;
}

std::atomic<int>& InactivityLimit()
{
    // Initialised at the first use, so the environment is read once and a later change of the
    // variable has no effect.
    static std::atomic<int> limit{DefaultInactivityLimit()};
    return limit;
}

CVynSwitcherTransfer* AsTransfer(IVynSwitcherTransfer* t)
{
    return t ? dynamic_cast<CVynSwitcherTransfer*>(t) : nullptr;
}

} // namespace

// Zero and negative values become 1 ms. A wait already under way keeps the deadline it was given.
void TransferQueue::SetInactivityLimitMs(int ms) { InactivityLimit() = ms > 0 ? ms : 1; }
int TransferQueue::InactivityLimitMs() { return InactivityLimit().load(); }

TransferQueue::TransferQueue(const VynFeatureArgs& args) : VynFeature(args)
{
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("transfer queue mutex");
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // The deadlines given to WaitMutexHeld are monotonic time; measured against the default
    // realtime clock they would normally lie in the past and the timed wait would return at once.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int err = pthread_cond_init(&mCondition, &attr);
    pthread_condattr_destroy(&attr);
    if (err != 0) {
        pthread_mutex_destroy(&mMutex);
        throw std::runtime_error("transfer queue condition");
    }
    mRunning = true;
    if (pthread_create(&mThread, nullptr, &TransferQueue::ThreadMain, this) != 0) {
        // The destructor does not run for a constructor that throws, so what was made so far is
        // undone here.
        mRunning = false;
        pthread_cond_destroy(&mCondition);
        pthread_mutex_destroy(&mMutex);
        throw std::runtime_error("transfer thread");
    }
}

TransferQueue::~TransferQueue()
{
    StopThreads();
    std::list<CVynSwitcherTransfer*> left;
    pthread_mutex_lock(&mMutex);
    // Emptied by a swap so that the releases run without the mutex: the last one may destroy a
    // transfer and run its code.
    left.swap(mTransfers);
    pthread_mutex_unlock(&mMutex);
    for (CVynSwitcherTransfer* t : left)
        t->Release();
    pthread_cond_destroy(&mCondition);
    pthread_mutex_destroy(&mMutex);
}

void TransferQueue::StopThreads()
{
    pthread_mutex_lock(&mMutex);
    // Only the first call finds this true, so the thread is joined or detached once and the
    // destructor's call after an earlier stop returns early.
    const bool running = mRunning;
    mRunning = false;
    // Changed under the mutex, so Run cannot test the flag, miss the broadcast and then sleep.
    mStop = true;
    pthread_cond_broadcast(&mCondition);
    pthread_mutex_unlock(&mMutex);
    if (!running)
        return;
    // A thread cannot join itself, so a stop made on the queue's own thread detaches it instead.
    if (pthread_equal(mThread, pthread_self()))
        pthread_detach(mThread);
    else
        pthread_join(mThread, nullptr);
}

TransferQueue* TransferQueue::Of(CVynSwitcher* root)
{
    return root ? dynamic_cast<TransferQueue*>(root->GetTransferQueue()) : nullptr;
}

HRESULT TransferQueue::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid)) {
        AddRef();
        *out = static_cast<IUnknown*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The queue has no count of its own: a reference to it keeps the root alive, and without a root
// the calls just answer 1.
ULONG TransferQueue::AddRef() { return mRoot ? mRoot->AddRef() : 1; }
ULONG TransferQueue::Release() { return mRoot ? mRoot->Release() : 1; }

void TransferQueue::KickThreadMutexHeld()
{
    // A broadcast reaches no one while Run works without the mutex; the changed count is what
    // makes its next WaitMutexHeld return at once.
    ++mGeneration;
    pthread_cond_broadcast(&mCondition);
}

void TransferQueue::KickThread()
{
    pthread_mutex_lock(&mMutex);
    KickThreadMutexHeld();
    pthread_mutex_unlock(&mMutex);
}

size_t TransferQueue::CountForTesting()
{
    pthread_mutex_lock(&mMutex);
    size_t n = mTransfers.size();
    pthread_mutex_unlock(&mMutex);
    return n;
}

HRESULT TransferQueue::QueueTransfer(IVynSwitcherTransfer* transfer)
{
    CVynSwitcherTransfer* t = AsTransfer(transfer);
    if (!t)
        return E_FAIL;
    // Read once, so the value tested is the value returned even if another thread changes it in
    // between.
    if (const HRESULT refusal = mRefusal; refusal < 0)
        return refusal;
    CVynSwitcherTransfer* replaced = nullptr;
    pthread_mutex_lock(&mMutex);
    for (CVynSwitcherTransfer* q : mTransfers)
        if (q == t) {
            pthread_mutex_unlock(&mMutex);
            return E_INVALIDARG;
        }
    // The list's reference, taken after the duplicate check so that a refused transfer keeps its
    // count.
    t->AddRef();
    // With fewer than two entries nothing waits behind the head, so the back is the right place
    // for a label too.
    if (!t->IsLabelUpload() || mTransfers.size() < 2) {
        mTransfers.push_back(t);
    } else {
        // Labels wait directly behind the head, in their order; the newest label of an input
        // takes the place of one that still waits.
        int store = 0, slot = 0;
        t->GetIndexes(store, slot);
        // The head is skipped because the thread may be working on it. In a queue A, L1, L2, B
        // with labels for slots 1 and 2, a new label for slot 2 replaces L2, and one for slot 3
        // goes in before B.
        auto it = std::next(mTransfers.begin());
        for (; it != mTransfers.end() && (*it)->IsLabelUpload(); ++it) {
            int s = 0, sl = 0;
            (*it)->GetIndexes(s, sl);
            if (sl == slot) {
                replaced = *it;
                *it = t;
                break;
            }
        }
        if (!replaced)
            mTransfers.insert(it, t);
    }
    KickThreadMutexHeld();
    pthread_mutex_unlock(&mMutex);
    if (replaced)
        replaced->Release();
    return S_OK;
}

CVynSwitcherTransfer* TransferQueue::UnlinkMutexHeld(CVynSwitcherTransfer* t)
{
    for (auto it = mTransfers.begin(); it != mTransfers.end(); ++it)
        if (*it == t) {
            mTransfers.erase(it);
            // Lets Run look at the new head instead of waiting out the deadline of the old one.
            KickThreadMutexHeld();
            return t;
        }
    return nullptr;
}

HRESULT TransferQueue::RemoveTransfer(IVynSwitcherTransfer* transfer)
{
    CVynSwitcherTransfer* t = AsTransfer(transfer);
    if (!t)
        return E_INVALIDARG;
    pthread_mutex_lock(&mMutex);
    CVynSwitcherTransfer* removed = UnlinkMutexHeld(t);
    pthread_mutex_unlock(&mMutex);
    // Not in the list, perhaps because another thread removed it first; the list's reference is
    // then already accounted for.
    if (!removed)
        return E_FAIL;
    removed->Release();
    return S_OK;
}

HRESULT TransferQueue::CancelTransfer(IVynSwitcherTransfer* transfer)
{
    CVynSwitcherTransfer* t = AsTransfer(transfer);
    if (!t)
        return E_INVALIDARG;
    pthread_mutex_lock(&mMutex);
    // Nothing here marks the transfer as cancelled: Run acts on IsCancelRequested, so the request
    // must be recorded on the transfer before this call.
    if (!mTransfers.empty() && mTransfers.front() == t) {
        // The transfer thread sends the cancel message and removes it.
        KickThreadMutexHeld();
        pthread_mutex_unlock(&mMutex);
        return S_OK;
    }
    // New entries are never placed before the head, so one behind it has not been begun by Run and
    // is simply unlinked.
    CVynSwitcherTransfer* removed = UnlinkMutexHeld(t);
    pthread_mutex_unlock(&mMutex);
    if (!removed)
        return E_FAIL;
    removed->Release();
    return S_OK;
}

CVynSwitcherTransfer* TransferQueue::FindActiveTransfer(uint16_t id)
{
    CVynSwitcherTransfer* found = nullptr;
    pthread_mutex_lock(&mMutex);
    for (CVynSwitcherTransfer* t : mTransfers)
        if (t->IsSeqId(id))
            found = t;
    // Referenced before the unlock, since afterwards another thread could unlink the transfer and
    // drop the last reference.
    if (found)
        found->AddRef();
    pthread_mutex_unlock(&mMutex);
    return found;
}

void TransferQueue::HandleRoutedAtom(uint32_t code, void* atom)
{
    // The code alone decides the type the pointer is cast to, so the two must belong together.
    switch (code) {
    case VynFourCC("FTCD"):
        HandleAtomFileTransferCanDownload(static_cast<TyvAtomFileTransferCanDownload*>(atom));
        break;
    case VynFourCC("FTDE"):
        HandleAtomFileTransferError(static_cast<TyvAtomFileTransferError*>(atom));
        break;
    case VynFourCC("FTDC"):
        HandleAtomFileTransferComplete(static_cast<TyvAtomFileTransferComplete*>(atom));
        break;
    case VynFourCC("FTDa"):
        HandleAtomFileTransferData(static_cast<TyvAtomFileTransferData*>(atom));
        break;
    default:
        break;
    }
}

void TransferQueue::HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload* atom)
{
    // A message whose id no queued transfer answers to is dropped. Activity is marked before the
    // handler runs, and a false result takes the transfer off the queue.
    if (CVynSwitcherTransfer* t = FindActiveTransfer(atom->Get_transfer_id())) {
        t->MarkActivity();
        if (!t->HandleAtomFileTransferCanDownload(atom))
            RemoveTransfer(t);
        t->Release();
    }
}

void TransferQueue::HandleAtomFileTransferError(TyvAtomFileTransferError* atom)
{
    if (CVynSwitcherTransfer* t = FindActiveTransfer(atom->Get_transfer_id())) {
        t->MarkActivity();
        if (!t->HandleAtomFileTransferError(atom))
            RemoveTransfer(t);
        t->Release();
        KickThread();
    }
}

void TransferQueue::HandleAtomFileTransferComplete(TyvAtomFileTransferComplete* atom)
{
    if (CVynSwitcherTransfer* t = FindActiveTransfer(atom->Get_transfer_id())) {
        t->MarkActivity();
        // Not removed here: Run reports and removes the transfer once IsCompletionReceived is
        // true, and the kick makes it look now.
        t->HandleAtomFileTransferComplete(atom);
        t->Release();
        KickThread();
    }
}

void TransferQueue::HandleAtomFileTransferData(TyvAtomFileTransferData* atom)
{
    if (CVynSwitcherTransfer* t = FindActiveTransfer(atom->Get_transfer_id())) {
        t->MarkActivity();
        if (!t->HandleAtomFileTransferData(atom))
            RemoveTransfer(t);
        t->Release();
    }
}

void TransferQueue::ConnectionLost()
{
    // A referenced copy is walked because RemoveTransfer takes the mutex itself and changes the
    // list. Its result is ignored, as a transfer may have left the list meanwhile.
    std::vector<CVynSwitcherTransfer*> all;
    pthread_mutex_lock(&mMutex);
    for (CVynSwitcherTransfer* t : mTransfers) {
        t->AddRef();
        all.push_back(t);
    }
    pthread_mutex_unlock(&mMutex);
    for (CVynSwitcherTransfer* t : all) {
        t->NotifyFailed();
        RemoveTransfer(t);
        t->Release();
    }
}

void* TransferQueue::ThreadMain(void* self)
{
    static_cast<TransferQueue*>(self)->Run();
    return nullptr;
}

// Can also return early on a kick or a spurious wake-up without saying which, so the caller must
// look at the queue again.
void TransferQueue::WaitMutexHeld(uint64_t seen, int64_t deadline)
{
    if (mStop || mGeneration != seen)
        return;
    if (deadline <= 0) {
        pthread_cond_wait(&mCondition, &mMutex);
        return;
    }
    timespec ts;
    // For example, 12345678 microseconds become 12 s and 345678000 ns.
    ts.tv_sec = time_t(deadline / 1000000);
    ts.tv_nsec = long(deadline % 1000000) * 1000;
    pthread_cond_timedwait(&mCondition, &mMutex, &ts);
}

void TransferQueue::Run()
{
    pthread_mutex_lock(&mMutex);
    while (!mStop) {
        if (mTransfers.empty()) {
            WaitMutexHeld(mGeneration, 0);
            continue;
        }
        CVynSwitcherTransfer* t = mTransfers.front();
        // Keeps the transfer alive once the mutex is free, when another thread may unlink it and
        // release the list's reference.
        t->AddRef();
        // Read before the unlock, so that a kick at any point during the work below cancels the
        // wait at the end of the round.
        const uint64_t seen = mGeneration;
        pthread_mutex_unlock(&mMutex);

        bool remove = false;
        int64_t waitUntil = -1; // -1: go round at once
        // Tested before completion: a transfer that is both cancelled and complete is treated as
        // cancelled.
        if (t->IsCancelRequested()) {
            t->SendCancelAtom();
            remove = true;
        } else if (t->IsCompletionReceived()) {
            t->TransferReportComplete();
            remove = true;
        } else {
            int ms = 0;
            if (!t->GetWaitingToStart(&ms)) {
                // Begun: it waits for the switcher, for a limited time.
                const int64_t limit = int64_t(InactivityLimitMs()) * 1000;
                // Worked out afresh each round, so a message need not wake the thread. With a 10 s
                // limit and activity at 4 s it sleeps until 14 s; if a message came at 9 s, it
                // then finds 19 s and sleeps on.
                const int64_t deadline = t->LastActivity() + limit;
                if (CVynSwitcherTransfer::NowMicroseconds() >= deadline) {
                    t->TransferTimedOut();
                    remove = true;
                } else {
                    waitUntil = deadline;
                }
            } else if (ms > 0) {
                waitUntil = CVynSwitcherTransfer::NowMicroseconds() + int64_t(ms) * 1000;
            } else {
                // Cleared before the start, so that the next round takes the branch for a begun
                // transfer; the inactivity time counts from here, not from queueing. That round
                // follows at once, as waitUntil is still -1.
                t->ClearWaitingToStart();
                t->MarkActivity();
                remove = !t->TransferBegin();
            }
        }

        CVynSwitcherTransfer* removed = nullptr;
        pthread_mutex_lock(&mMutex);
        // Null when another thread has unlinked the transfer meanwhile, so the list's reference is
        // released only once.
        if (remove)
            removed = UnlinkMutexHeld(t);
        pthread_mutex_unlock(&mMutex);
        if (removed)
            removed->Release();
        t->Release();
        pthread_mutex_lock(&mMutex);
        if (waitUntil >= 0)
            WaitMutexHeld(seen, waitUntil);
    }
    pthread_mutex_unlock(&mMutex);
}

// ---------------------------------------------------------------------------------------------

namespace {

HRESULT QueueLabel(CVynSwitcher* root, uint32_t slot, const uint8_t* image, uint32_t size)
{
    CVynSwitcherTransferUploadLabel* label = nullptr;
    try {
        // nothrow covers only the allocation; the catch turns an exception from the constructor
        // into the same null.
        label = new (std::nothrow) CVynSwitcherTransferUploadLabel(root);
    } catch (...) {
        label = nullptr;
    }
    if (!label)
        return E_OUTOFMEMORY;
    HRESULT r = label->prepareUpload(slot, image, size);
    if (r == S_OK)
        r = label->Queue();
    // Gives up the reference from creation: a queued label lives on through the queue's, and one
    // that failed goes away here.
    label->Release();
    return r;
}

// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeTransferFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    if (kind != VynFeatureKind::TransferQueue)
        return std::nullopt;
    return std::unique_ptr<VynFeature>(new TransferQueue(args));
}

// The initialiser runs the installation when the library is loaded; the comma expression only
// supplies a value.
const bool gInstalledAtLoad = (VynInstallTransferFeatures(), true);

} // namespace

void VynInstallTransferFeatures()
{
    static std::once_flag once;
    // Both the load-time initialiser and a test may get here, and the factory must be chained only
    // once.
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::TransferQueue}, MakeTransferFeature);
        VynSetLabelUploadHook(&QueueLabel);
    });
    (void)gInstalledAtLoad;
}
