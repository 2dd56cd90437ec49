/*
 * Runs the plug-in's side of a switcher connection: it connects on a thread of its own, holds the
 * switcher's media pool and stills, and uploads one still at a time. beginConnect and beginUpload
 * only start the work; results come later through report(), which calls the ExportControl while
 * one is attached. An upload asks for the slot's lock, sends the frame in Obtained and ends in the
 * media pool Notify, with a watch thread limiting the wait for the lock. mLock guards the
 * connection and upload state, and objects taken out under it are released after it is dropped.
 * The owner calls close() first, so that no report reaches a control that is going away.
 */
#include "SwitcherTransfer.h"

#include "ExportControl.h"
#include "VynAPIBinding.h"
#include "VynCommon.h"

#include <chrono>
#include <cstdlib>
#include <new>

namespace {


// The same limit as the library's transfer engine: IXOR_TRANSFER_TIMEOUT_MS or 10 s.
int InactivityLimitMs()
{
    if (const char* v = std::getenv("IXOR_TRANSFER_TIMEOUT_MS")) {
        char* end = nullptr;
        long ms = std::strtol(v, &end, 10);
        // The whole text must be a number from 1 to 3600000, one hour: "2500" gives 2500 ms, while
        // "2500ms", "0" and "4000000" fall back to 10000. The upper bound also keeps the cast to
        // int in range.
        if (end != v && *end == 0 && ms > 0 && ms <= 3600000)
            return int(ms);
    }
    return 10000;
}

// Locks the transfer's mutex for one scope.
class Locker {
public:
    explicit Locker(pthread_mutex_t* m) : mMutex(m) { pthread_mutex_lock(mMutex); }
    ~Locker() { pthread_mutex_unlock(mMutex); }
    // A copy would unlock the same mutex a second time, so copying is ruled out.
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    pthread_mutex_t* mMutex;
};

} // namespace

// Heap-allocated argument of a connect thread. The thread copies and deletes it; beginConnect
// deletes it only when no thread was started. The serial tells the attempt whether a newer one has
// replaced it.
struct SwitcherTransfer::ConnectStart {
    SwitcherTransfer* transfer;
    uint64_t serial;
};

// Returns null when memory runs out or init fails. A failed init is undone through Release, so the
// destructor has to cope with an object that has no mutex or no discovery.
SwitcherTransfer* SwitcherTransfer::create(Globals* globals, ExportControl* control)
{
    SwitcherTransfer* t = new (std::nothrow) SwitcherTransfer(globals, control);
    if (!t)
        return nullptr;
    if (!t->init()) {
        t->Release();
        return nullptr;
    }
    return t;
}

SwitcherTransfer::SwitcherTransfer(Globals* globals, ExportControl* control) : mGlobals(globals), mControl(control) {}

bool SwitcherTransfer::init()
{
    if (pthread_mutex_init(&mLock, nullptr) != 0)
        return false;
    // Set as soon as the mutex exists, because the destructor takes and destroys the mutex only
    // when this is true, also when the discovery below fails.
    mLockInit = true;
    mDiscovery = CreateVynSwitcherDiscoveryInstance();
    if (!mDiscovery) {
        ShowModalErrorBox("Corrupt Installation Detected",
                          "Your Vovuvazar installation is missing some components, please try re-installing the "
                          "Corvane IXOR Software.");
        return false;
    }
    return true;
}

SwitcherTransfer::~SwitcherTransfer()
{
    // close() has normally joined them all. When the last release comes on a connect thread, that
    // thread detaches itself here and only returns afterwards.
    endThreads();
    // The threads have to be finished before this point, since they use the members cleared here.
    // releaseDetached takes mLock itself, so it runs after the unlock and before the mutex is
    // destroyed.
    if (mLockInit) {
        pthread_mutex_lock(&mLock);
        if (mAddress)
            CFRelease(mAddress);
        mAddress = nullptr;
        disconnectNoLock();
        if (mDiscovery)
            mDiscovery->Release();
        mDiscovery = nullptr;
        if (mStillName)
            CFRelease(mStillName);
        mStillName = nullptr;
        pthread_mutex_unlock(&mLock);
        releaseDetached();
        pthread_mutex_destroy(&mLock);
    }
    mFrame.reset();
}

// The control is detached first, so the threads being joined can no longer report to it. Call this
// without mLock and not from inside a report, since both would deadlock.
void SwitcherTransfer::close()
{
    detachControl();
    endThreads();
}

void SwitcherTransfer::endThreads()
{
    std::vector<pthread_t> threads;
    if (mLockInit) {
        pthread_mutex_lock(&mLock);
        // Set in the same locked section that empties the list: a later beginConnect sees it and
        // adds no thread, and a running attempt sees it and drops what it found. The join waits
        // until mLock is free because the connect threads need it to finish.
        mClosing = true;
        threads = takeConnectThreadsNoLock(false);
        pthread_mutex_unlock(&mLock);
    }
    joinThreads(threads);
    stopLockWatch();
}

// Moves thread handles out of the list; the caller holds mLock and must join what it gets after
// unlocking. With endedOnly, attempts still running stay listed, so the join does not wait for a
// slow connection.
std::vector<pthread_t> SwitcherTransfer::takeConnectThreadsNoLock(bool endedOnly)
{
    std::vector<pthread_t> taken;
    for (auto it = mConnectThreads.begin(); it != mConnectThreads.end();) {
        if (endedOnly && !it->ended) {
            ++it;
            continue;
        }
        taken.push_back(it->thread);
        it = mConnectThreads.erase(it);
    }
    return taken;
}

void SwitcherTransfer::joinThreads(const std::vector<pthread_t>& threads)
{
    for (pthread_t t : threads)
        pthread_join_nodeadlock_implementation(t, nullptr);
}

// The texts are constant strings, so callers do not release them. A code without a case of its own
// gets the unknown-error text.
CFStringRef SwitcherTransfer::messageForCode(int code)
{
    switch (code) {
    case kNoMemory:
        return CFSTR("There is not enough memory available to run IXOR Switcher Media Pool");
    case kCallFailed:
        return CFSTR("An error occured during export.");
    case kUnusable:
        return CFSTR("Unable to export an image of this format. RGB 8/16 Bit Required. Resize the image to be less "
                     "than or equal to the current switcher resolution");
    case kNotConnected:
        return CFSTR("Unable to connect to the switcher device.");
    default:
        return CFSTR("An unknown error has occured.");
    }
}

CFStringRef SwitcherTransfer::lostConnectionMessage()
{
    return CFSTR("The connection to the switcher was lost during the export. The still was not stored.");
}

CFStringRef SwitcherTransfer::transferFailedMessage()
{
    return CFSTR("The transfer to the switcher failed. The still was not stored.");
}

CFStringRef SwitcherTransfer::transferCancelledMessage()
{
    return CFSTR("The switcher cancelled the transfer. The still was not stored.");
}

// Hands out no interface by ID; the callback interfaces are passed to the library with static_cast
// when they are registered.
HRESULT SwitcherTransfer::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return E_FAIL;
}

ULONG SwitcherTransfer::AddRef() { return ULONG(mRefCount.fetch_add(1) + 1); }

ULONG SwitcherTransfer::Release()
{
    int32_t left = 0;
    {
        // The count drops under mReleaseMutex so that releaseLast cannot miss the moment when one
        // reference is left. The delete waits until the guard is gone, because the mutex is a
        // member of the object.
        std::lock_guard<std::mutex> g(mReleaseMutex);
        left = mRefCount.fetch_sub(1) - 1;
        if (left == 1)
            mReleaseCond.notify_all();
    }
    if (left == 0)
        delete this;
    return ULONG(left);
}

// Gives up the caller's reference after waiting for the other holders to let go of theirs, at most
// for the inactivity limit. If one is still held then, the object lives on until that holder
// releases it.
void SwitcherTransfer::releaseLast()
{
    {
        std::unique_lock<std::mutex> g(mReleaseMutex);
        const auto limit = std::chrono::milliseconds(InactivityLimitMs());
        mReleaseCond.wait_for(g, limit, [this] { return mRefCount.load() == 1; });
    }
    Release();
}

template <class F>
void SwitcherTransfer::report(F f)
{
    // Held for the whole call, so detachControl waits for a running report and later ones are
    // dropped. Some callers already hold mLock, which makes the order mLock before mControlLock; a
    // report must therefore not call back into a method here that takes either of them.
    std::lock_guard<std::mutex> g(mControlLock);
    if (mControl)
        f(mControl);
}

void SwitcherTransfer::detachControl()
{
    {
        std::lock_guard<std::mutex> g(mControlLock);
        mControl = nullptr;
    }
    std::lock_guard<std::mutex> g(mWatchMutex);
    // Wakes a watch thread that is waiting for a lock, so that closing does not have to sit out
    // the rest of its time limit.
    mWatchStop = true;
    mWatchCond.notify_all();
}

// ---- Connection ------------------------------------------------------------------------------

int SwitcherTransfer::beginConnect(CFStringRef address)
{
    // Drops the current connection and starts a numbered attempt. A return of 0 means only that it
    // was started, or that the transfer is closing, in which case nothing is reported; the outcome
    // comes through reportConnectEnd.
    pthread_mutex_lock(&mLock);
    if (mClosing) {
        pthread_mutex_unlock(&mLock);
        return 0;
    }
    disconnectNoLock();
    if (mAddress)
        CFRelease(mAddress);
    mAddress = address ? CFStringCreateCopy(nullptr, address) : CFSTR("");
    // An attempt still running is replaced: the library cannot cut it short, so it runs to its end
    // on its thread, which stays in the list, and what it finds is dropped; its end is reported
    // now, before the new attempt's.
    const bool replacing = mConnecting;
    // Makes any older attempt stale: if attempt 4 is still running when this becomes 5, it finds
    // the numbers different at its end and keeps nothing.
    ++mConnectSerial;
    const uint64_t serial = mConnectSerial;
    if (replacing)
        report([](ExportControl* c) { c->reportConnectEnd(false, 0, 0, 0); });
    mConnecting = true;
    // The attempts that have ended are joined below, without the lock.
    const std::vector<pthread_t> ended = takeConnectThreadsNoLock(true);
    // Taken before the thread exists, because the thread may run to its end and release it before
    // this method goes on.
    AddRef(); // the connect thread's
    auto* start = new (std::nothrow) ConnectStart{this, serial};
    pthread_t thread{};
    const bool started = start && pthread_create(&thread, nullptr, connectThreadFunc, start) == 0;
    // Still under mLock, which the new thread needs for its first step, so its entry is in the
    // list before it looks for it to mark it ended.
    if (started)
        mConnectThreads.push_back(ConnectThread{thread, serial, false});
    else
        mConnecting = false;
    pthread_mutex_unlock(&mLock);
    joinThreads(ended);
    releaseDetached();
    if (!started) {
        // No thread took over the argument or the reference, so both are given back here. The
        // error is reported before the failed end of the attempt, and both after mLock is
        // released.
        delete start;
        Release();
        report([](ExportControl* c) { c->reportError(CFSTR("Error"), CFSTR("An unknown error has occured.")); });
        disconnect();
        report([](ExportControl* c) { c->reportConnectEnd(false, 0, 0, 0); });
        return int(E_FAIL);
    }
    return 0;
}

void* SwitcherTransfer::connectThreadFunc(void* arg)
{
    const ConnectStart start = *static_cast<ConnectStart*>(arg);
    delete static_cast<ConnectStart*>(arg);
    SwitcherTransfer* transfer = start.transfer;
    transfer->connectBody(start.serial);
    pthread_mutex_lock(&transfer->mLock);
    // Marks the entry but leaves it in the list: the handle still has to be joined, by the next
    // beginConnect or by endThreads.
    for (ConnectThread& t : transfer->mConnectThreads)
        if (t.serial == start.serial)
            t.ended = true;
    pthread_mutex_unlock(&transfer->mLock);
    // May be the last reference and delete the transfer, so nothing after this line may touch it.
    transfer->Release();
    return nullptr;
}

void SwitcherTransfer::connectBody(uint64_t serial)
{
    pthread_mutex_lock(&mLock);
    // The attempt works on its own reference and its own copy of the address, because ConnectTo
    // runs without mLock and beginConnect may replace mAddress meanwhile.
    IVynSwitcherDiscovery* discovery = mDiscovery;
    discovery->AddRef();
    CFStringRef address = CFStringCreateCopy(nullptr, mAddress);
    pthread_mutex_unlock(&mLock);

    IVynSwitcher* switcher = nullptr;
    uint32_t reason = 0;
    IVynSwitcherMediaPool* pool = nullptr;
    IVynSwitcherStills* stills = nullptr;
    uint32_t stillCount = 0;
    int playerCount = 0;
    bool ok = discovery->ConnectTo(address, &switcher, &reason) == S_OK && switcher;
    CFRelease(address);
    // From here on a step runs only if the one before succeeded, so a connection without media
    // pool, stills, count or player iterator counts as failed and is dropped as a whole.
    if (ok)
        ok = switcher->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&pool)) == S_OK && pool;
    if (ok)
        ok = pool->GetStills(&stills) == S_OK && stills;
    if (ok)
        ok = stills->GetCount(&stillCount) == S_OK;
    if (ok) {
        IVynSwitcherMediaPlayerIterator* it = nullptr;
        ok = switcher->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)) == S_OK && it;
        if (ok) {
            IVynSwitcherMediaPlayer* player = nullptr;
            // The number of players is found by walking the iterator; each player is released at
            // once because only the count is needed.
            while (it->Next(&player) == S_OK && player) {
                player->Release();
                player = nullptr;
                ++playerCount;
            }
            it->Release();
        }
    }
    // Lets go of what the attempt found.
    auto dropFound = [&] {
        if (stills)
            stills->Release();
        if (pool)
            pool->Release();
        if (switcher)
            switcher->Release();
        stills = nullptr;
        pool = nullptr;
        switcher = nullptr;
    };
    if (!ok) {
        dropFound();
        stillCount = 0;
        playerCount = 0;
    }

    pthread_mutex_lock(&mLock);
    // Checked under the same lock that then stores the objects, so no newer attempt can slip in
    // between the check and the change of connection.
    if (serial != mConnectSerial || mClosing) {
        // Replaced by a newer attempt, whose end was reported already, or closed: drop what was
        // found.
        pthread_mutex_unlock(&mLock);
        dropFound();
        discovery->Release();
        return;
    }
    if (ok) {
        // Moves the objects of an earlier connection aside before the members are overwritten;
        // releaseDetached lets go of them once mLock is free.
        disconnectNoLock();
        mSwitcher = switcher;
        mMediaPool = pool;
        mStills = stills;
        mSwitcher->AddCallback(static_cast<IVynSwitcherCallback*>(this));
        mMediaPool->AddCallback(static_cast<IVynSwitcherMediaPoolCallback*>(this));
        mStills->AddCallback(static_cast<IVynSwitcherStillsCallback*>(this));
        // The member's own reference can be given up by a disconnect while the loop below is still
        // asking for names.
        mStills->AddRef(); // kept for the slot reports below
    }
    mConnecting = false;
    // Reported under the lock, so a newer attempt cannot report before this one.
    const unsigned why = ok ? 0 : reason;
    const int count = int(stillCount);
    report([&](ExportControl* c) { c->reportConnectEnd(ok, why, count, playerCount); });
    pthread_mutex_unlock(&mLock);
    releaseDetached();

    if (ok) {
        for (uint32_t slot = 0; slot < stillCount; ++slot) {
            bool valid = false;
            CFStringRef name = nullptr;
            if (stills->IsValid(slot, &valid) == S_OK && stills->GetName(slot, &name) == S_OK) {
                // Taken anew for each slot and not held during the library calls. The serial is
                // checked each time, so names from an old connection stop as soon as a newer
                // attempt begins.
                Locker l(&mLock);
                if (serial == mConnectSerial)
                    report([&](ExportControl* c) { c->reportStillChanged(int(slot), valid, name); });
            }
            if (name)
                CFRelease(name);
        }
        stills->Release();
    }
    discovery->Release();
}

void SwitcherTransfer::disconnectNoLock()
{
    // Only detaches: the last release of the switcher joins its dispatch thread, which may be
    // waiting for mLock in a report, so the releases happen in releaseDetached() without it.
    if (mSwitcher) {
        mSwitcher->RemoveCallback(static_cast<IVynSwitcherCallback*>(this));
        mDetached.push_back(mSwitcher);
        mSwitcher = nullptr;
    }
    if (mMediaPool) {
        mMediaPool->RemoveCallback(static_cast<IVynSwitcherMediaPoolCallback*>(this));
        mDetached.push_back(mMediaPool);
        mMediaPool = nullptr;
    }
    if (mStills) {
        mStills->Unlock(static_cast<IVynSwitcherLockCallback*>(this));
        mStills->RemoveCallback(static_cast<IVynSwitcherStillsCallback*>(this));
        mDetached.push_back(mStills);
        mStills = nullptr;
    }
    // A late Obtained or a watch that runs out now finds nothing to do, because both act only
    // while this is set.
    mWaitingForLock = false;
}

void SwitcherTransfer::releaseDetached()
{
    // The list is swapped out under the lock, so two threads arriving together cannot release the
    // same object twice. Callers must not hold mLock.
    std::vector<IUnknown*> detached;
    pthread_mutex_lock(&mLock);
    detached.swap(mDetached);
    pthread_mutex_unlock(&mLock);
    // Stills first, the switcher last, the reverse of the order they were taken in.
    for (auto it = detached.rbegin(); it != detached.rend(); ++it)
        (*it)->Release();
}

void SwitcherTransfer::disconnect()
{
    {
        Locker l(&mLock);
        disconnectNoLock();
    }
    releaseDetached();
}

bool SwitcherTransfer::connected()
{
    Locker l(&mLock);
    return mSwitcher != nullptr;
}

bool SwitcherTransfer::connecting()
{
    Locker l(&mLock);
    return mConnecting;
}

int SwitcherTransfer::getStillCount(uint32_t* count)
{
    Locker l(&mLock);
    // Without a connection this fails and leaves *count as it was; the two queries below treat
    // their results the same way.
    return mMediaPool && mStills ? int(mStills->GetCount(count)) : int(E_FAIL);
}

int SwitcherTransfer::isStillValid(uint32_t index, bool* valid)
{
    Locker l(&mLock);
    return mMediaPool && mStills ? int(mStills->IsValid(index, valid)) : int(E_FAIL);
}

// The name comes from the same GetName whose result is released after use elsewhere in this class,
// so on success the caller has to release it.
int SwitcherTransfer::getStillName(uint32_t index, CFStringRef* name)
{
    Locker l(&mLock);
    return mMediaPool && mStills ? int(mStills->GetName(index, name)) : int(E_FAIL);
}

void SwitcherTransfer::stillChanged(uint32_t slot)
{
    pthread_mutex_lock(&mLock);
    // A reference of its own lets the queries run without mLock even if the connection is dropped
    // in the meantime. Nothing is reported when either query fails.
    IVynSwitcherStills* stills = mStills;
    if (stills)
        stills->AddRef();
    pthread_mutex_unlock(&mLock);
    if (!stills)
        return;
    bool valid = false;
    CFStringRef name = nullptr;
    if (stills->IsValid(slot, &valid) == S_OK && stills->GetName(slot, &name) == S_OK)
        report([&](ExportControl* c) { c->reportStillChanged(int(slot), valid, name); });
    if (name)
        CFRelease(name);
    stills->Release();
}

// ---- Upload ----------------------------------------------------------------------------------

int SwitcherTransfer::beginUpload(CFStringRef stillName, uint32_t stillIndex, uint8_t* pixels, int width, int height,
                                  bool hasAlpha, bool premultiply, int mediaPlayer)
{
    // Takes over the pixels: without a connection they are freed here, so they must come from
    // malloc and the caller must not use them afterwards. A return of 0 means that the slot's lock
    // was requested; the result of the upload follows as a report.
    pthread_mutex_lock(&mLock);
    mPremultiply = premultiply;
    mMediaPlayer = mediaPlayer;
    const bool haveSwitcher = mSwitcher != nullptr;
    pthread_mutex_unlock(&mLock);

    IVynSwitcherFrame* frame = nullptr;
    int code = kNotConnected;
    if (haveSwitcher)
        code = frameFromImageData(pixels, width, height, hasAlpha, &frame);
    else
        free(pixels);
    if (code != kOK) {
        report([&](ExportControl* c) {
            c->reportError(CFSTR("Error"), messageForCode(code));
            c->reportUploadEnd(false);
        });
        return int(E_FAIL);
    }

    // The previous watch has to be joined before mLockWatch is assigned again, since assigning to
    // a joinable std::thread ends the process. It is done before taking mLock, which that watch
    // may be waiting for.
    stopLockWatch();
    bool requested = false;
    // Held from storing the frame, name and slot until mWaitingForLock is set, so an Obtained
    // arriving at once on another thread waits and then finds everything in place.
    pthread_mutex_lock(&mLock);
    mFrame = COMPtr<IVynSwitcherFrame>::adopt(frame);
    if (mStillName)
        CFRelease(mStillName);
    mStillName = stillName ? CFStringCreateCopy(nullptr, stillName) : CFSTR("");
    mStillSlot = stillIndex;
    if (mStills) {
        IVynSwitcherStillsPrivate* priv = nullptr;
        if (mStills->QueryInterface(IID_IVynSwitcherStillsPrivate, reinterpret_cast<LPVOID*>(&priv)) == S_OK && priv) {
            requested = priv->PriorityLock(static_cast<IVynSwitcherLockCallback*>(this), stillIndex) == S_OK;
            priv->Release();
        }
    }
    if (requested) {
        mWaitingForLock = true;
        mUploadActive = true;
        {
            std::lock_guard<std::mutex> g(mWatchMutex);
            // stopLockWatch above left this true; without the reset the new watch would end
            // immediately.
            mWatchStop = false;
        }
        AddRef(); // the watch thread's
        try {
            mLockWatch = std::thread(&SwitcherTransfer::watchLock, this);
        } catch (...) {
            // No watch thread was started, so its reference is returned; the lock request stays in
            // place.
            Release();
        }
    } else {
        mFrame.reset();
    }
    pthread_mutex_unlock(&mLock);
    if (!requested) {
        report([](ExportControl* c) { c->reportUploadEnd(false); });
        return int(E_FAIL);
    }
    return 0;
}

// Ends the wait for a lock that never comes: the request is withdrawn and the upload fails.
void SwitcherTransfer::watchLock()
{
    bool timedOut = false;
    {
        std::unique_lock<std::mutex> g(mWatchMutex);
        // wait_for returns the value of the predicate, so this is true only if the whole limit
        // passed and nobody asked the watch to stop.
        timedOut =
            !mWatchCond.wait_for(g, std::chrono::milliseconds(InactivityLimitMs()), [this] { return mWatchStop; });
    }
    if (timedOut) {
        bool withdrawn = false;
        pthread_mutex_lock(&mLock);
        // Obtained may have come between the end of the wait and this lock. Whichever clears the
        // flag first decides the upload's fate, so the two cannot both act on it.
        if (mWaitingForLock) {
            mWaitingForLock = false;
            mUploadActive = false;
            withdrawn = true;
            if (mStills)
                mStills->Unlock(static_cast<IVynSwitcherLockCallback*>(this));
            mFrame.reset();
        }
        pthread_mutex_unlock(&mLock);
        if (withdrawn)
            report([](ExportControl* c) {
                c->reportError(CFSTR("Error"), messageForCode(kCallFailed));
                c->reportUploadEnd(false);
            });
    }
    Release();
}

// Must be called without mLock, because a watch that has just timed out needs that lock before it
// can end and be joined.
void SwitcherTransfer::stopLockWatch()
{
    {
        std::lock_guard<std::mutex> g(mWatchMutex);
        mWatchStop = true;
        mWatchCond.notify_all();
    }
    if (mLockWatch.joinable()) {
        // The watch's own Release can be the last one and run the destructor on the watch thread,
        // which cannot join itself.
        if (mLockWatch.get_id() == std::this_thread::get_id())
            mLockWatch.detach();
        else
            mLockWatch.join();
    }
}

HRESULT SwitcherTransfer::Obtained()
{
    bool failed = false;
    pthread_mutex_lock(&mLock);
    if (mWaitingForLock) {
        mWaitingForLock = false;
        // On success the frame and mUploadActive stay set until the media pool reports the end of
        // the transfer. On failure the slot's lock is given back and the upload ends here.
        if (!mStills || !mFrame || mStills->Upload(mStillSlot, mStillName, mFrame.get()) != S_OK) {
            if (mStills)
                mStills->Unlock(static_cast<IVynSwitcherLockCallback*>(this));
            mFrame.reset();
            mUploadActive = false;
            failed = true;
        }
    }
    pthread_mutex_unlock(&mLock);
    {
        std::lock_guard<std::mutex> g(mWatchMutex);
        // Only signals the watch and does not join it; the next beginUpload or endThreads does
        // that.
        mWatchStop = true;
        mWatchCond.notify_all();
    }
    if (failed)
        report([](ExportControl* c) { c->reportUploadEnd(false); });
    return S_OK;
}

HRESULT SwitcherTransfer::Notify(uint32_t eventType, uint32_t)
{
    if (eventType == VynFourCC("sedi")) {
        // An upload still waiting for its lock or its transfer ends here, without a still.
        pthread_mutex_lock(&mLock);
        // Read and cleared in one locked section, so an upload whose loss was already reported by
        // the transfer event does not produce a second message.
        const bool lost = mUploadActive;
        mUploadActive = false;
        if (lost)
            mFrame.reset();
        pthread_mutex_unlock(&mLock);
        // The callbacks are removed and the objects released before the control hears of it, so
        // connected() already answers false when reportDisconnected arrives.
        disconnect();
        report([lost](ExportControl* c) {
            if (lost)
                c->reportError(CFSTR("Error"), lostConnectionMessage());
            c->reportDisconnected();
        });
    }
    return S_OK;
}

HRESULT SwitcherTransfer::Notify(uint32_t eventType, IVynSwitcherFrame*, int32_t index)
{
    switch (eventType) {
    case kVynMediaPoolEventTransferCompleted:
    case kVynMediaPoolEventTransferCancelled:
    case kVynMediaPoolEventTransferFailed: {
        pthread_mutex_lock(&mLock);
        const bool active = mUploadActive;
        mUploadActive = false;
        // The unlock cannot be sent once the connection is gone: the library fails its transfers
        // then, just before it reports the disconnection.
        const bool unlocked =
            mStills && mStills->Unlock(static_cast<IVynSwitcherLockCallback*>(this)) == S_OK;
        const int player = mMediaPlayer;
        pthread_mutex_unlock(&mLock);
        const bool completed = eventType == kVynMediaPoolEventTransferCompleted;
        // Done before success is reported, so the player has been told to show the still by then.
        // A negative player means that none was chosen.
        if (completed && player >= 0 && index >= 0)
            setMediaPlayerStillIndex(player, uint32_t(index));
        if (completed) {
            report([](ExportControl* c) { c->reportUploadEnd(true); });
        } else if (active && !unlocked) {
            // The disconnection that follows returns the dialog to its disconnected state.
            report([](ExportControl* c) { c->reportError(CFSTR("Error"), lostConnectionMessage()); });
        } else if (active) {
            const bool cancelled = eventType == kVynMediaPoolEventTransferCancelled;
            report([cancelled](ExportControl* c) {
                c->reportError(CFSTR("Error"), cancelled ? transferCancelledMessage() : transferFailedMessage());
                c->reportUploadEnd(false);
            });
        }
        pthread_mutex_lock(&mLock);
        mFrame.reset();
        pthread_mutex_unlock(&mLock);
        break;
    }
    case kVynMediaPoolEventNameChanged:
    case kVynMediaPoolEventValidChanged:
        // A negative index names no slot; cast to unsigned, -1 would become 4294967295.
        if (index >= 0)
            stillChanged(uint32_t(index));
        break;
    default:
        break;
    }
    return S_OK;
}

void SwitcherTransfer::setMediaPlayerStillIndex(int mediaPlayer, uint32_t stillIndex)
{
    IVynSwitcherMediaPlayerIterator* it = nullptr;
    pthread_mutex_lock(&mLock);
    // Only the creation of the iterator needs mLock, as it reads mSwitcher; the walk below uses
    // the iterator's own reference.
    if (mSwitcher &&
        mSwitcher->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
        it = nullptr;
    pthread_mutex_unlock(&mLock);
    if (!it)
        return;
    IVynSwitcherMediaPlayer* player = nullptr;
    // Players are numbered in iterator order, the order connectBody counts them in. For
    // mediaPlayer 1 the first is released untouched, the second gets the still and the loop stops;
    // a number past the last player changes nothing.
    for (int i = 0; it->Next(&player) == S_OK && player; ++i) {
        if (i == mediaPlayer)
            player->SetSource(kVynMediaPlayerSourceTypeStill, stillIndex);
        player->Release();
        player = nullptr;
        if (i == mediaPlayer)
            break;
    }
    it->Release();
}
