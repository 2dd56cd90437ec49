// The export plug-in's client of the switcher API library: connects on a thread of its own, keeps
// the root, media pool and stills, follows their notifications, turns the document into a "yuva"
// frame and uploads it into a still slot under the media pool's priority lock, then can point a
// media player at it. Every result is a report queued on the owning ExportControl.
//
// One COM-style object behind four callback interfaces: QueryInterface always fails, the count is
// atomic. A library thread in one of the callbacks holds a reference until the call has returned
// (removing a callback does not wait for it), so the owner ends with releaseLast(), which waits for
// those references and so runs the destructor on the owner's thread. The lock (not recursive)
// guards the references, the frame, the texts, the slot and the flags; library calls made under it rely on
// the library calling its subscribers outside its own locks. A connect started while another runs
// replaces it: the replaced attempt's end is reported at once (failed, reason 0) and whatever it
// finds later is dropped, so every connect gets exactly one ConnectEnded, in order. Every connect
// thread stays owned until it is joined: ended ones at the next connect, all of them at close().
// A lock request that is not granted within the transfer inactivity limit is withdrawn and
// reported as a failed upload. A transfer that fails or is cancelled, and an upload cut off by a
// lost connection, end with an error report.
#pragma once

#include "COMPtr.h"
#include "SwitcherExportHost.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ExportControl;
struct Globals;

class SwitcherTransfer : public IVynSwitcherLockCallback,
                         public IVynSwitcherMediaPoolCallback,
                         public IVynSwitcherCallback,
                         public IVynSwitcherStillsCallback {
public:
    // Result codes of the image steps.
    enum Code { kOK = 0, kNoMemory = 1, kCallFailed = 2, kUnusable = 3, kNotConnected = 4, kWrongFormat = 5 };

    // Null when the lock cannot be made or the switcher API library is missing (after its box).
    static SwitcherTransfer* create(Globals* globals, ExportControl* control);
    // The user's text for a result code.
    static CFStringRef messageForCode(int code);
    // The texts of an upload that ends on the switcher's side without a still.
    static CFStringRef lostConnectionMessage();
    static CFStringRef transferFailedMessage();
    static CFStringRef transferCancelledMessage();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Obtained() override;
    HRESULT STDMETHODCALLTYPE ClipFrameMaxCountsChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameTotalForClipsChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t value) override;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int32_t index) override;

    int beginConnect(CFStringRef address);
    // Takes over pixels (malloc'd, 4 bytes per pixel).
    int beginUpload(CFStringRef stillName, uint32_t stillIndex, uint8_t* pixels, int width, int height,
                    bool hasAlpha, bool premultiply, int mediaPlayer);
    // Main thread: reads the document into a new BGRA buffer.
    int getImageData(ExportRecord* record, uint8_t** pixels, bool* hasAlpha);

    void disconnect();
    bool connected();
    bool connecting();
    int getStillCount(uint32_t* count);
    int isStillValid(uint32_t index, bool* valid);
    int getStillName(uint32_t index, CFStringRef* name);
    bool connectedNoLock() const { return mSwitcher != nullptr; }
    void disconnectNoLock();
    void releaseDetached();
    void stillChanged(uint32_t slot);
    // The owner goes away: reports are dropped from now on.
    void detachControl();
    // The owner ends the export: no connect starts any more, reports are dropped, and every
    // connect attempt (replaced ones too) and the lock watch have ended when it returns. A running
    // attempt cannot be cut short, so this waits up to the library's connect limit (about 2.5 s).
    // Called once the last beginConnect and beginUpload have returned, never with the lock or the
    // control lock held, nor on a thread of the transfer's own.
    void close();
    // The owner's last reference, after close() and disconnect(): waits until the library's threads
    // have given back every reference they took for a callback, up to the library's transfer
    // inactivity limit, then releases it; the destructor then runs here unless a reference is still
    // out after the limit.
    void releaseLast();

    // Image steps (public for the tests and the benchmark).
    static int readChannelIn(const HostChannelPortsSuite* suite, const HostChannelDesc* channel, int lane,
                             uint8_t* buffer, int width, int height);
    static int readAlpha(const HostChannelPortsSuite* suite, const HostDocumentInfo* info, uint8_t* buffer,
                         int width, int height, bool* hasAlpha);
    static int resizeTo(uint8_t** buffer, int* width, int* height, bool hasAlpha, int modeWidth, int modeHeight);
    static int convertTo(uint8_t** buffer, int width, int height, bool hasAlpha, uint32_t colourSpace,
                         uint32_t* pixelFormat);
    static int premultiplyPixels(uint8_t* buffer, int width, int height, uint32_t pixelFormat);
    int resizeImageForSwitcher(uint8_t** buffer, int* width, int* height, bool hasAlpha);
    int convertPixelsToSwitcherFormat(uint8_t** buffer, int width, int height, bool hasAlpha, uint32_t* pixelFormat);
    int premultiplyAlpha(uint8_t* buffer, int width, int height, uint32_t pixelFormat);
    int frameFromImageData(uint8_t* buffer, int width, int height, bool hasAlpha, IVynSwitcherFrame** frame);

private:
    SwitcherTransfer(Globals* globals, ExportControl* control);
    ~SwitcherTransfer();
    bool init();
    struct ConnectStart;
    static void* connectThreadFunc(void* start);
    void connectBody(uint64_t serial);
    // Takes the connect threads out of the list (all, or the ended ones) for a join without the lock.
    std::vector<pthread_t> takeConnectThreadsNoLock(bool endedOnly);
    static void joinThreads(const std::vector<pthread_t>& threads);
    // Sets closing, then joins every connect thread and the lock watch.
    void endThreads();
    void setMediaPlayerStillIndex(int mediaPlayer, uint32_t stillIndex);
    void watchLock();
    void stopLockWatch();
    template <class F>
    void report(F f);

    Globals* mGlobals;
    std::atomic<int32_t> mRefCount{1};
    // A release that leaves one reference wakes releaseLast(); both under the mutex, so the owner
    // goes on only once that release has let go of the object.
    std::mutex mReleaseMutex;
    std::condition_variable mReleaseCond;
    ExportControl* mControl; // mControlLock
    std::mutex mControlLock;
    bool mPremultiply = false;
    int32_t mMediaPlayer = -1;
    IVynSwitcherDiscovery* mDiscovery = nullptr;
    IVynSwitcher* mSwitcher = nullptr;
    IVynSwitcherMediaPool* mMediaPool = nullptr;
    IVynSwitcherStills* mStills = nullptr;
    std::vector<IUnknown*> mDetached; // mLock: detached, released without the lock
    COMPtr<IVynSwitcherFrame> mFrame;
    CFStringRef mAddress = nullptr;
    bool mConnecting = false;
    CFStringRef mStillName = nullptr;
    uint32_t mStillSlot = 0xFFFFFFFF;
    pthread_mutex_t mLock;
    bool mLockInit = false;
    // Every connect thread started and not joined yet, replaced ones too (mLock); an entry is
    // marked ended once its attempt has let go of everything but its reference.
    struct ConnectThread {
        pthread_t thread;
        uint64_t serial;
        bool ended;
    };
    std::vector<ConnectThread> mConnectThreads;
    // Tells the current connect attempt from ones replaced by a newer address (mLock).
    uint64_t mConnectSerial = 0;
    bool mClosing = false;

    // The priority-lock request in flight (mLock) and its watch thread.
    bool mWaitingForLock = false;
    // An upload from the lock request to its end (mLock): its end is reported once.
    bool mUploadActive = false;
    std::thread mLockWatch;
    std::mutex mWatchMutex;
    std::condition_variable mWatchCond;
    bool mWatchStop = false; // mWatchMutex
};
