/*
 * Runs connect and upload requests on one worker thread and hands results to the main thread one
 * at a time. Requests and reports share a single first-in, first-out queue: commandThread pops a
 * command, and doCommand passes it to the transfer or offers it to the main thread. For an offer
 * the worker notifies the listener, then blocks until doUiCommand has run the handler, the offer
 * is cancelled or the object closes. mQueueLock guards the queue, mListenerLock the listener and
 * the export record, mUiLock the offer; where the last two are held together, mListenerLock is
 * taken first.
 */
#include "ExportControl.h"

#include "SwitcherTransfer.h"
#include "VynCommon.h"

#include <cstdlib>

namespace {

// The caller owns the result and must release it. Null stays null, as CFStringCreateCopy does not
// accept it.
CFStringRef CopyText(CFStringRef s) { return s ? CFStringCreateCopy(nullptr, s) : nullptr; }

} // namespace

ExportControl* ExportControl::create(Globals* globals)
{
    ExportControl* c = new (std::nothrow) ExportControl;
    if (!c)
        return nullptr;
    if (!c->init(globals)) {
        // An object whose init stopped halfway is given up like a complete one, because teardown
        // checks what was really set up.
        c->release();
        return nullptr;
    }
    return c;
}

bool ExportControl::init(Globals* globals)
{
    if (pthread_mutex_init(&mQueueLock, nullptr) != 0)
        return false;
    // Each flag is set only after its step succeeded, so teardown destroys or joins exactly what
    // exists.
    mQueueLockInit = true;
    if (pthread_cond_init(&mQueueCond, nullptr) != 0)
        return false;
    mQueueCondInit = true;
    if (pthread_create(&mWorker, nullptr, commandThreadFunc, this) != 0)
        return false;
    mWorkerStarted = true;
    if (pthread_mutex_init(&mListenerLock, nullptr) != 0)
        return false;
    mListenerLockInit = true;
    mTransfer = SwitcherTransfer::create(globals, this);
    if (!mTransfer)
        return false;
    if (pthread_mutex_init(&mUiLock, nullptr) != 0)
        return false;
    mUiLockInit = true;
    if (pthread_cond_init(&mUiCond, nullptr) != 0)
        return false;
    mUiCondInit = true;
    return true;
}

bool ExportControl::idle()
{
    pthread_mutex_lock(&mQueueLock);
    // A popped command has left the queue but may still be running; mBusy covers that gap.
    const bool idle = mCommands.empty() && !mBusy;
    pthread_mutex_unlock(&mQueueLock);
    return idle;
}

void ExportControl::addRef() { mRefCount.fetch_add(1); }

void ExportControl::release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has just
    // gone.
    if (mRefCount.fetch_sub(1) == 1)
        teardown();
}

void ExportControl::teardown()
{
    // No command reaches the transfer any more; one under way ends first.
    if (mListenerLockInit)
        setListener(nullptr);
    if (mTransfer) {
        // Every connect attempt and the lock watch end before the plug-in returns to its host;
        // what they and the library's threads report from now on goes nowhere.
        mTransfer->close();
        // The last attempt may have connected just before.
        if (mTransfer->connected())
            mTransfer->disconnect();
        // No callback is registered any more; a library thread still inside one gives its
        // reference back first, so the transfer ends here and not on that thread.
        mTransfer->releaseLast();
        mTransfer = nullptr;
    }
    if (mWorkerStarted) {
        // The worker tests mQuit before it pops, so this entry is never run and the loop below
        // frees it. The thread ends even if the allocation fails.
        Command* quit = new (std::nothrow) Command;
        pthread_mutex_lock(&mQueueLock);
        mQuit = true;
        if (quit)
            mCommands.push_back(quit);
        pthread_cond_signal(&mQueueCond);
        pthread_mutex_unlock(&mQueueLock);
        if (mUiLockInit) {
            pthread_mutex_lock(&mUiLock);
            // The worker may be blocked on an offer that the main thread will no longer take;
            // without this the join would not return. The flag stays set, so a later wait ends at
            // once too.
            mUiClosing = true;
            pthread_cond_broadcast(&mUiCond);
            pthread_mutex_unlock(&mUiLock);
        }
        pthread_join_nodeadlock_implementation(mWorker, nullptr);
    }
    // The worker is gone: what it did not run is dropped.
    for (Command* c : mCommands)
        freeCommand(c);
    mCommands.clear();
    // The locks go only after the join, since the worker uses them until it ends.
    if (mListenerLockInit)
        pthread_mutex_destroy(&mListenerLock);
    if (mQueueLockInit)
        pthread_mutex_destroy(&mQueueLock);
    if (mQueueCondInit)
        pthread_cond_destroy(&mQueueCond);
    if (mUiLockInit)
        pthread_mutex_destroy(&mUiLock);
    if (mUiCondInit)
        pthread_cond_destroy(&mUiCond);
    delete this;
}

void ExportControl::freeCommand(Command* c)
{
    if (!c)
        return;
    if (c->text1)
        CFRelease(c->text1);
    if (c->text2)
        CFRelease(c->text2);
    free(c->pixels);
    delete c;
}

// Takes ownership of the command: the worker frees it after running it, or teardown does if it
// never ran.
void ExportControl::queue(Command* c)
{
    pthread_mutex_lock(&mQueueLock);
    mCommands.push_back(c);
    pthread_cond_signal(&mQueueCond);
    pthread_mutex_unlock(&mQueueLock);
}

// Wakes a worker that waits for the main thread; the waiting report is dropped.
void ExportControl::cancelWaitingReport()
{
    // Teardown can get here after an init that failed before this lock existed.
    if (!mUiLockInit)
        return;
    pthread_mutex_lock(&mUiLock);
    // Set only while an offer stands; doCommand clears it again for the next one.
    if (mUiCommand)
        mUiCancelled = true;
    pthread_cond_broadcast(&mUiCond);
    pthread_mutex_unlock(&mUiLock);
}

void ExportControl::setListener(ExportControlListener* listener)
{
    pthread_mutex_lock(&mListenerLock);
    mListener = listener;
    if (!listener)
        cancelWaitingReport();
    pthread_mutex_unlock(&mListenerLock);
}

void ExportControl::setExportRecord(ExportRecord* record)
{
    pthread_mutex_lock(&mListenerLock);
    mExportRecord = record;
    if (!record)
        cancelWaitingReport();
    pthread_mutex_unlock(&mListenerLock);
}

void ExportControl::beginConnect(CFStringRef address)
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = Connect;
    c->text1 = CopyText(address);
    queue(c);
}

int ExportControl::beginUpload(CFStringRef stillName, int stillIndex, bool premultiply, int mediaPlayer)
{
    // Held while the pixels are fetched, so setExportRecord cannot clear the record halfway
    // through.
    pthread_mutex_lock(&mListenerLock);
    ExportRecord* record = mExportRecord;
    uint8_t* pixels = nullptr;
    bool hasAlpha = false;
    const int code = record ? mTransfer->getImageData(record, &pixels, &hasAlpha) : 2;
    pthread_mutex_unlock(&mListenerLock);
    // Code 0 means the pixels were fetched. Any other code, or a failed allocation, leaves no
    // command to own the buffer, so it is freed here. For example, no record gives code 2 and
    // message 2, while code 0 without a command gives message 1.
    Command* c = code == 0 ? new (std::nothrow) Command : nullptr;
    if (!c) {
        free(pixels);
        reportError(CFSTR("Error"), SwitcherTransfer::messageForCode(code == 0 ? 1 : code));
        reportUploadEnd(false);
        return int(E_FAIL);
    }
    c->kind = Upload;
    c->text1 = CopyText(stillName);
    c->integer1 = stillIndex;
    c->integer2 = mediaPlayer;
    c->flag1 = premultiply;
    c->flag2 = hasAlpha;
    // From here the command owns the buffer, and freeCommand frees it unless doCommand hands it
    // on.
    c->pixels = pixels;
    queue(c);
    return 0;
}

void ExportControl::reportConnectEnd(bool success, unsigned reason, int stillCount, int mediaPlayerCount)
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = ConnectEnded;
    c->flag1 = success;
    c->reason = reason;
    c->integer1 = stillCount;
    c->integer2 = mediaPlayerCount;
    queue(c);
}

void ExportControl::reportUploadEnd(bool success)
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = UploadEnded;
    c->flag1 = success;
    queue(c);
}

void ExportControl::reportStillChanged(int index, bool valid, CFStringRef name)
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = StillChanged;
    c->integer1 = index;
    c->flag1 = valid;
    // The command outlives this call, so it keeps its own copy of the text.
    c->text1 = CopyText(name);
    queue(c);
}

void ExportControl::reportDisconnected()
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = Disconnected;
    queue(c);
}

void ExportControl::reportError(CFStringRef title, CFStringRef message)
{
    Command* c = new (std::nothrow) Command;
    if (!c)
        return;
    c->kind = Error;
    c->text1 = CopyText(title);
    c->text2 = CopyText(message);
    queue(c);
}

void* ExportControl::commandThreadFunc(void* self)
{
    static_cast<ExportControl*>(self)->commandThread();
    return nullptr;
}

void ExportControl::commandThread()
{
    pthread_mutex_lock(&mQueueLock);
    while (!mQuit) {
        if (mCommands.empty()) {
            pthread_cond_wait(&mQueueCond, &mQueueLock);
            continue;
        }
        Command* c = mCommands.front();
        mCommands.pop_front();
        mBusy = true;
        // The queue must be unlocked while a command runs: other threads go on adding to it, and
        // doCommand itself may queue a report.
        pthread_mutex_unlock(&mQueueLock);
        doCommand(c);
        freeCommand(c);
        pthread_mutex_lock(&mQueueLock);
        mBusy = false;
    }
    pthread_mutex_unlock(&mQueueLock);
}

void ExportControl::doCommand(Command* c)
{
    pthread_mutex_lock(&mListenerLock);
    // Without a listener the command is dropped, requests included; the caller then frees it with
    // its pixels.
    if (!mListener) {
        pthread_mutex_unlock(&mListenerLock);
        return;
    }
    switch (c->kind) {
    case ConnectEnded:
    case UploadEnded:
    case StillChanged:
    case Disconnected:
    case Error: {
        // Taken before the listener is told, so doUiCommand cannot finish the offer before the
        // wait below has begun. It also means uiCommandWaiting must only pass the word on: calling
        // doUiCommand directly from it would block on this lock.
        pthread_mutex_lock(&mUiLock);
        mUiCommand = c;
        ++mUiSerial;
        mUiTaken = false;
        mUiCancelled = false;
        mListener->uiCommandWaiting();
        // The listener lock goes before the wait, so the main thread can always clear the
        // listener or the record; doing so cancels this offer.
        pthread_mutex_unlock(&mListenerLock);
        while (mUiCommand && !mUiCancelled && !mUiClosing)
            pthread_cond_wait(&mUiCond, &mUiLock);
        // The caller frees the command right after the return, so no pointer to it may stay
        // behind.
        mUiCommand = nullptr;
        mUiCancelled = false;
        pthread_mutex_unlock(&mUiLock);
        return;
    }
    case Upload: {
        ExportRecord* record = mExportRecord;
        uint8_t* pixels = c->pixels;
        // Ownership moves out of the command, or freeCommand would free the buffer a second time.
        c->pixels = nullptr;
        if (!record) {
            free(pixels);
            pthread_mutex_unlock(&mListenerLock);
            reportUploadEnd(false);
            return;
        }
        mTransfer->beginUpload(c->text1, uint32_t(c->integer1), pixels, record->imageWidth, record->imageHeight,
                               c->flag2, c->flag1, c->integer2);
        record->theRect = HostRect16{0, 0, 0, 0};
        break;
    }
    case Connect:
        mTransfer->beginConnect(c->text1);
        break;
    default:
        break;
    }
    pthread_mutex_unlock(&mListenerLock);
}

// Delivers at most one report per call, and does nothing when none is waiting.
void ExportControl::doUiCommand(UICommandHandler* handler)
{
    pthread_mutex_lock(&mUiLock);
    if (!handler || !mUiCommand || mUiTaken || mUiCancelled) {
        pthread_mutex_unlock(&mUiLock);
        return;
    }
    // Copy what the handler needs, so the handler runs without the lock (it may open a modal box
    // or queue commands) while the offer stays in place until it returns.
    const Command c = *mUiCommand;
    if (c.text1)
        CFRetain(c.text1);
    if (c.text2)
        CFRetain(c.text2);
    const uint64_t serial = mUiSerial;
    // A modal box in the handler may lead to another call here; this keeps the same report from
    // being delivered twice.
    mUiTaken = true;
    pthread_mutex_unlock(&mUiLock);

    switch (c.kind) {
    case ConnectEnded:
        handler->connectEnded(c.flag1, c.reason, c.integer1, c.integer2);
        break;
    case UploadEnded:
        handler->uploadEnded(c.flag1);
        break;
    case StillChanged:
        handler->stillChanged(c.integer1, c.flag1, c.text1);
        break;
    case Disconnected:
        handler->disconnected();
        break;
    case Error:
        handler->errorOccured(c.text1, c.text2);
        break;
    default:
        break;
    }
    if (c.text1)
        CFRelease(c.text1);
    if (c.text2)
        CFRelease(c.text2);

    pthread_mutex_lock(&mUiLock);
    // The offer may have been cancelled while the handler ran, and the worker may have made a new
    // one. If this call took serial 5 and serial 6 now stands, 6 is left for its own delivery.
    if (mUiCommand && mUiSerial == serial) {
        mUiCommand = nullptr;
        mUiTaken = false;
        pthread_cond_broadcast(&mUiCond);
    }
    pthread_mutex_unlock(&mUiLock);
}
