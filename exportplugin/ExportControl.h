// The command controller behind the export dialog: one worker thread runs connect and upload
// commands in order and hands every report to the main thread, waiting until the main thread has
// taken it. Reports go one at a time and in queue order. The worker drops the listener lock
// before it waits, and clearing the listener or the export record cancels a waiting report, so
// the main thread never blocks on the worker.
//
// Locks: the listener lock before the user-interface lock; the queue lock is taken alone.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <deque>

#include "SwitcherExportHost.h"

struct Globals;
class SwitcherTransfer;

// Called on the worker when a report waits for the main thread; must not wait for it.
class ExportControlListener {
public:
    virtual ~ExportControlListener() {}
    virtual void uiCommandWaiting() = 0;
};

// The five reports, run on the main thread by doUiCommand.
class UICommandHandler {
public:
    virtual ~UICommandHandler() {}
    virtual void connectEnded(bool success, unsigned reason, int stillCount, int mediaPlayerCount) = 0;
    virtual void uploadEnded(bool success) = 0;
    virtual void stillChanged(int index, bool valid, CFStringRef name) = 0;
    virtual void disconnected() = 0;
    virtual void errorOccured(CFStringRef title, CFStringRef message) = 0;
};

// The plug-in's modal error box: title and text (UTF-8) shown as plain text, one button "OK".
void ShowModalErrorBox(const char* title, const char* text);

class ExportControl {
public:
    enum Kind { Connect = 0, Upload, ConnectEnded, UploadEnded, StillChanged, Disconnected, Error, Quit };

    // One queued command; texts are owned copies.
    struct Command {
        Kind kind = Quit;
        CFStringRef text1 = nullptr;
        CFStringRef text2 = nullptr;
        int integer1 = 0;
        int integer2 = 0;
        bool flag1 = false;
        bool flag2 = false;
        unsigned reason = 0;
        uint8_t* pixels = nullptr; // Upload: malloc'd, handed to the transfer
    };

    // Builds a controller with one reference and starts its worker; null when a lock, the worker
    // or the switcher client cannot be made.
    static ExportControl* create(Globals* globals);

    void addRef();
    void release();

    void setListener(ExportControlListener* listener);
    void setExportRecord(ExportRecord* record);

    void beginConnect(CFStringRef address);
    // Main thread: reads the document and queues the upload; on a failed read queues an error and
    // a failed upload end and answers 0x80000008.
    int beginUpload(CFStringRef stillName, int stillIndex, bool premultiply, int mediaPlayer);

    void reportConnectEnd(bool success, unsigned reason, int stillCount, int mediaPlayerCount);
    void reportUploadEnd(bool success);
    void reportStillChanged(int index, bool valid, CFStringRef name);
    void reportDisconnected();
    void reportError(CFStringRef title, CFStringRef message);

    // Main thread: runs the waiting report, if any, on the handler.
    void doUiCommand(UICommandHandler* handler);

    // Whether the worker has run everything queued so far.
    bool idle();

    // The switcher client (no reference added).
    SwitcherTransfer* transfer() const { return mTransfer; }

private:
    ExportControl() = default;
    ~ExportControl() = default;
    bool init(Globals* globals);
    void teardown();
    void queue(Command* command);
    static void freeCommand(Command* command);
    static void* commandThreadFunc(void* self);
    void commandThread();
    void doCommand(Command* command);
    void cancelWaitingReport();

    pthread_mutex_t mQueueLock;
    bool mQueueLockInit = false;
    pthread_cond_t mQueueCond;
    bool mQueueCondInit = false;

    pthread_t mWorker{};
    bool mWorkerStarted = false;
    bool mQuit = false; // queue lock
    bool mBusy = false; // queue lock: a command is running

    ExportControlListener* mListener = nullptr; // listener lock
    ExportRecord* mExportRecord = nullptr;      // listener lock
    pthread_mutex_t mListenerLock;
    bool mListenerLockInit = false;

    std::atomic<int32_t> mRefCount{1};

    std::deque<Command*> mCommands; // queue lock

    // The report offered to the main thread, guarded by the user-interface lock. A serial tells
    // one offer from the next; the main thread marks the offer taken while its handler runs.
    Command* mUiCommand = nullptr;
    uint64_t mUiSerial = 0;
    bool mUiTaken = false;
    bool mUiCancelled = false;
    bool mUiClosing = false; // teardown: no offer waits any more
    pthread_mutex_t mUiLock;
    bool mUiLockInit = false;
    pthread_cond_t mUiCond;
    bool mUiCondInit = false;

    SwitcherTransfer* mTransfer = nullptr;
};
