// A fake switcher library for the transfer queues: a switcher, its media pool, the stills and
// clip objects, whose lock grants and transfer events fire on a library thread of their own, as
// the real library's do. Locks, transfers and reads follow a script (grant, refuse or never grant
// a lock; complete a transfer at once or on the test's word; refuse calls; unreadable hashes), and
// every call that matters is logged in order.
#pragma once

#include "FakeInterfaces.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace queuefakes {

// Packs four characters into one code with the first in the top byte, so "cmpt" (63 6D 70 74 in
// hex) becomes 0x636D7074. The text needs at least four characters. The casts through uint8_t keep
// a character above 0x7F from spreading its sign bit over the other bytes.
inline uint32_t fcc(const char* t)
{
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

// The library's own thread: posted work runs there in order.
class LibraryThread {
public:
    LibraryThread() : m_thread([this] { run(); }) {}
    // Work still queued is run before the thread ends, so whatever that work points to must
    // outlive this object.
    ~LibraryThread()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_work.push_back(std::move(work));
        }
        m_wake.notify_all();
    }
    // Waits until everything posted so far has run.
    void drain()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_idle.wait(l, [this] { return m_work.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        for (;;) {
            m_wake.wait(l, [this] { return m_stop || !m_work.empty(); });
            // Stopping takes effect only once the queue is empty, so the references held by queued
            // events are released by the events themselves.
            if (m_work.empty() && m_stop)
                return;
            auto work = std::move(m_work.front());
            m_work.pop_front();
            // Set before the mutex is let go, since the queue may already be empty while this
            // piece is still running and drain() has to tell the two states apart.
            m_busy = true;
            // The work runs without the mutex, so a callback may post more work or make a call
            // that does.
            l.unlock();
            work();
            l.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_busy = false;
    bool m_stop = false;
    // Declared last because the thread starts running in the constructor and at once uses the
    // mutex, the conditions, the queue and the flags above.
    std::thread m_thread;
};

// Reference counting for the payload objects. The count starts at 1, which belongs to whoever
// called new, and the last Release deletes the object. The protected destructor keeps outside code
// from deleting one directly or putting one on the stack.
template <class I>
class Counted : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the object, and m_refs with it, may be gone by the
        // return.
        const int r = --m_refs;
        if (r == 0)
            delete this;
        return ULONG(r);
    }

protected:
    virtual ~Counted() = default;
    std::atomic<int> m_refs{1};
};

// A zeroed picture with four bytes per pixel whatever the format, so 8 by 8 takes 256 bytes with
// rows of 32. GetBytes lends a pointer into the frame's own storage, which is good only as long as
// a reference to the frame is held.
class TestFrame : public Counted<IVynSwitcherFrame> {
public:
    TestFrame(uint32_t format, uint32_t width, uint32_t height)
        : m_format(format), m_width(width), m_height(height), m_bytes(size_t(width) * height * 4, 0)
    {
    }
    uint32_t STDMETHODCALLTYPE GetWidth() override { return m_width; }
    uint32_t STDMETHODCALLTYPE GetHeight() override { return m_height; }
    uint32_t STDMETHODCALLTYPE GetRowBytes() override { return m_width * 4; }
    uint32_t STDMETHODCALLTYPE GetPixelFormat() override { return m_format; }
    HRESULT STDMETHODCALLTYPE GetBytes(void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = m_bytes.data();
        return S_OK;
    }

private:
    uint32_t m_format, m_width, m_height;
    std::vector<uint8_t> m_bytes;
};

// A zeroed block of the size asked for. As with TestFrame, the pointer from GetBytes lasts no
// longer than the object.
class TestAudio : public Counted<IVynSwitcherAudio> {
public:
    explicit TestAudio(uint32_t size) : m_bytes(size, 0) {}
    uint32_t STDMETHODCALLTYPE GetSize() override { return uint32_t(m_bytes.size()); }
    HRESULT STDMETHODCALLTYPE GetBytes(void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = m_bytes.data();
        return S_OK;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Never differs from Refuse: the lock call succeeds, is logged and registers its callback, but
// Obtained is not called. The mode is read during the lock call, so changing it later does not
// grant a lock already registered.
enum class LockMode { Grant, Refuse, Never };

// What a store (the stills or one clip) does, and what it saw. Shared by the store fakes.
struct Script {
    // Guards the fields below and also the store's own state (validity, current payload, upload
    // count), as calls come from several threads. It is not recursive, so code holding it must not
    // call note() or take().
    std::mutex mutex;
    LockMode lockMode = LockMode::Grant;
    bool autoComplete = true;      // a started transfer ends "cmpt" at once (on the library thread)
    bool refuseTransfers = false;  // Upload/Download calls fail
    bool hashReadable = true;
    bool lateHash = false;         // an upload changes the hash only when the test says so
    double progress = 0.5;
    QStringList log;               // "lock", "plock 3", "unlock", "up 2", "down 1", "cancel", ...
    IVynSwitcherLockCallback* lockCallback = nullptr; // registered, with a reference

    void note(const QString& s)
    {
        std::lock_guard<std::mutex> l(mutex);
        log << s;
    }
    // Empties the log as it reads it, so a test sees only what happened since its previous take().
    QStringList take()
    {
        std::lock_guard<std::mutex> l(mutex);
        QStringList out = log;
        log.clear();
        return out;
    }
};

// The lock rules of a store: one registered callback; a grant comes later on the library thread.
inline HRESULT lockStore(Script& s, LibraryThread& thread, IVynSwitcherLockCallback* cb, const QString& what)
{
    std::lock_guard<std::mutex> l(s.mutex);
    if (!cb)
        return E_POINTER;
    // A second lock is refused while one is registered, granted or not and even for the same
    // callback. A refusal is logged with its request, as in "plock 3 refused", and takes no
    // reference.
    if (s.lockMode == LockMode::Refuse || s.lockCallback) {
        s.log << what + " refused";
        return E_FAIL;
    }
    s.log << what;
    // This reference belongs to the registration and is given back by unlockStore, or by the
    // store's destructor when no unlock came.
    cb->AddRef();
    s.lockCallback = cb;
    if (s.lockMode == LockMode::Grant) {
        cb->AddRef(); // the grant's own reference, as the library keeps one while it calls
        // Posting with the script's mutex held cannot deadlock, because the library thread runs
        // work with its own mutex released. The grant is not withdrawn by an unlock that comes
        // first: Obtained is still called, and the extra reference keeps the callback alive until
        // then.
        thread.post([cb] {
            cb->Obtained();
            cb->Release();
        });
    }
    return S_OK;
}

// Only the registered callback can unlock. Another one, a null one or a second unlock fails and
// leaves no log entry, so each "unlock" in the log stands for a lock really given up.
inline HRESULT unlockStore(Script& s, IVynSwitcherLockCallback* cb)
{
    std::lock_guard<std::mutex> l(s.mutex);
    if (!cb || cb != s.lockCallback)
        return E_FAIL;
    s.log << "unlock";
    s.lockCallback = nullptr;
    cb->Release();
    return S_OK;
}

// The stills store, with slots that start out invalid. Transfers go through start(), which logs
// them, remembers the payload and, with autoComplete, posts the end event; otherwise the test ends
// them with finish(). An upload does not make its slot valid: that is left to setValid().
class FakeStills : public Fake_IVynSwitcherStillsPrivate {
public:
    FakeStills(LibraryThread& thread, uint32_t count) : m_thread(thread), m_valid(count, false)
    {
        answerQuery(IID_IVynSwitcherStillsPrivate, static_cast<IVynSwitcherStillsPrivate*>(this));
    }
    ~FakeStills() override
    {
        if (script.lockCallback)
            script.lockCallback->Release();
    }

    HRESULT STDMETHODCALLTYPE GetCount(uint32_t* c) override
    {
        *c = uint32_t(m_valid.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsValid(uint32_t index, bool* valid) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        if (index >= m_valid.size() || !valid)
            return E_INVALIDARG;
        *valid = m_valid[index];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHash(uint32_t index, VynSwitcherHash* hash) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        if (index >= m_valid.size() || !hash || !script.hashReadable)
            return E_FAIL;
        *hash = VynSwitcherHash{};
        // The first byte tells the slot and the second counts uploads to the whole store. After
        // two uploads slot 3 reads A3 02, and an upload to one slot changes the hash of the others
        // as well. Validity plays no part, so an invalid slot has a hash too.
        hash->data[0] = uint8_t(0xA0 + index);
        hash->data[1] = uint8_t(m_uploads);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* cb) override
    {
        return lockStore(script, m_thread, cb, "lock");
    }
    HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* cb, uint32_t index) override
    {
        return lockStore(script, m_thread, cb, QString("plock %1").arg(index));
    }
    HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* cb) override { return unlockStore(script, cb); }
    HRESULT STDMETHODCALLTYPE Upload(uint32_t index, CFStringRef, IVynSwitcherFrame* frame) override
    {
        return start(QString("up %1").arg(index), int(index), frame);
    }
    HRESULT STDMETHODCALLTYPE Download(uint32_t index) override
    {
        return start(QString("down %1").arg(index), int(index), nullptr);
    }
    HRESULT STDMETHODCALLTYPE CancelTransfer() override
    {
        // Only noted: no event follows by itself, so the test decides when and with which code the
        // cancelled transfer ends.
        script.note("cancel");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProgress(double* p) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        *p = script.progress;
        return S_OK;
    }

    void setValid(uint32_t index, bool valid)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        // An index past the store's size throws std::out_of_range here, while IsValid answers it
        // with an error.
        m_valid.at(index) = valid;
    }
    // Ends the running transfer with `code` on the library thread; with `payload` false the
    // event carries no frame.
    void finish(const char* code, bool payload = true)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        // Uses the payload and index of the latest transfer accepted, even if that one has already
        // ended. Before the first transfer they are null and -1.
        post(fcc(code), payload ? m_frame : nullptr, m_index);
    }
    // Posts an arbitrary event.
    void event(const char* code, IVynSwitcherFrame* frame, int index)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        post(fcc(code), frame, index);
    }
    // The pointer is lent without a reference and the next accepted transfer may end its frame, so
    // a caller that keeps it longer must add its own.
    IVynSwitcherFrame* runningFrame()
    {
        std::lock_guard<std::mutex> l(script.mutex);
        return m_frame;
    }

    Script script;

private:
    HRESULT start(const QString& what, int index, IVynSwitcherFrame* frame)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        script.log << what + (script.refuseTransfers ? " refused" : "");
        if (script.refuseTransfers)
            return E_FAIL;
        // A given frame marks an upload, and a download passes null and leaves the hash alone.
        // With lateHash the count stays put, so the hash still reads as before the upload.
        if (frame && !script.lateHash)
            ++m_uploads; // the slot's content, and so its hash, changes
        if (m_frame)
            m_frame->Release();
        // A download's new frame already carries the one reference m_frame needs. An uploaded
        // frame belongs to the caller, so the store adds its own below.
        m_frame = frame ? frame : new TestFrame(fcc("yuva"), 8, 8);
        if (frame)
            frame->AddRef();
        m_index = index;
        if (script.autoComplete)
            post(fcc("cmpt"), m_frame, index);
        return S_OK;
    }
    void post(uint32_t code, IVynSwitcherFrame* frame, int index)
    {
        if (frame)
            frame->AddRef();
        // The event holds its own frame reference, so a transfer started before it runs can
        // replace m_frame without ending the frame in the event. The store itself is captured as a
        // bare pointer and has to outlive its queued events.
        m_thread.post([this, code, frame, index] {
            notify(code, frame, index);
            if (frame)
                frame->Release();
        });
    }

    LibraryThread& m_thread;
    std::vector<bool> m_valid;
    IVynSwitcherFrame* m_frame = nullptr;
    int m_index = -1;
    int m_uploads = 0;
};

// One clip, moved piece by piece: frames are numbered from 0 and audio goes by index -1. Transfers
// end as in FakeStills, but the clip's events carry a frame, an audio track and the clip's number
// together.
class FakeClip : public Fake_IVynSwitcherClipPrivate {
public:
    FakeClip(LibraryThread& thread, uint32_t index) : m_thread(thread), m_index(index)
    {
        answerQuery(IID_IVynSwitcherClipPrivate, static_cast<IVynSwitcherClipPrivate*>(this));
    }
    ~FakeClip() override
    {
        if (script.lockCallback)
            script.lockCallback->Release();
        if (m_frame)
            m_frame->Release();
        if (m_audio)
            m_audio->Release();
    }

    HRESULT STDMETHODCALLTYPE GetIndex(uint32_t* i) override
    {
        *i = m_index;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsValid(bool* v) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        *v = valid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameCount(uint32_t* c) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        *c = frameCount;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsAudioValid(bool* v) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        *v = audioValid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameHash(uint32_t frame, VynSwitcherHash* h) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        if (!script.hashReadable)
            return E_FAIL;
        *h = VynSwitcherHash{};
        // Frame 2 after three uploads reads F2 03. The count is shared by the clip's frames and
        // its audio, so moving one piece changes the hashes of the rest. The frame number is not
        // checked against frameCount.
        h->data[0] = uint8_t(0xF0 + frame);
        h->data[1] = uint8_t(m_uploads);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAudioHash(VynSwitcherHash* h) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        if (!script.hashReadable)
            return E_FAIL;
        *h = VynSwitcherHash{};
        h->data[0] = 0xAA;
        h->data[1] = uint8_t(m_uploads);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValid(CFStringRef name, uint32_t count) override
    {
        QString n;
        VynstringToQString(name, n);
        std::lock_guard<std::mutex> l(script.mutex);
        // Logged as, for example, "setValid Intro 3". A refused call is logged too but leaves
        // valid and frameCount as they were.
        script.log << QString("setValid %1 %2").arg(n).arg(count) + (refuseSetValid ? " refused" : "");
        if (refuseSetValid)
            return E_FAIL;
        valid = true;
        frameCount = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetInvalid() override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        script.log << "setInvalid";
        valid = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAudioInvalid() override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        script.log << "setAudioInvalid";
        audioValid = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* cb) override
    {
        return lockStore(script, m_thread, cb, "lock");
    }
    HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* cb, bool audio) override
    {
        return lockStore(script, m_thread, cb, audio ? "plock audio" : "plock");
    }
    HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* cb) override { return unlockStore(script, cb); }
    HRESULT STDMETHODCALLTYPE UploadFrame(uint32_t k, IVynSwitcherFrame* frame) override
    {
        // As the library, which refuses an upload of nothing.
        if (!frame) {
            // Turned away before start(), which takes a null payload as the sign of a download and
            // would make up a frame and report success.
            script.note(QString("upf %1 of no frame").arg(k));
            return E_POINTER;
        }
        return start(QString("upf %1").arg(k), int(k), frame, nullptr);
    }
    HRESULT STDMETHODCALLTYPE DownloadFrame(uint32_t k) override
    {
        return start(QString("downf %1").arg(k), int(k), nullptr, nullptr);
    }
    HRESULT STDMETHODCALLTYPE UploadAudio(CFStringRef, IVynSwitcherAudio* audio) override
    {
        if (!audio) {
            script.note("upa of no audio");
            return E_POINTER;
        }
        return start("upa", -1, nullptr, audio);
    }
    HRESULT STDMETHODCALLTYPE DownloadAudio() override { return start("downa", -1, nullptr, nullptr); }
    HRESULT STDMETHODCALLTYPE CancelTransfer() override
    {
        script.note("cancel");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProgress(double* p) override
    {
        std::lock_guard<std::mutex> l(script.mutex);
        *p = script.progress;
        return S_OK;
    }

    void finish(const char* code, bool payload = true)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        post(fcc(code), payload ? m_frame : nullptr, m_frameIndex, payload ? m_audio : nullptr);
    }
    void event(const char* code, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio)
    {
        std::lock_guard<std::mutex> l(script.mutex);
        post(fcc(code), frame, frameIndex, audio);
    }
    // The transfers handed over so far (frames in order, "upa"/"downa" for audio).
    int started()
    {
        // Refused transfers and uploads of nothing are not counted, while audio is.
        std::lock_guard<std::mutex> l(script.mutex);
        return m_started;
    }
    uint32_t lastAudioSize()
    {
        std::lock_guard<std::mutex> l(script.mutex);
        // 600 after an audio download, the uploaded size after an audio upload, and 0 once a frame
        // has been moved, since each accepted piece replaces both payloads.
        return m_audio ? m_audio->GetSize() : 0;
    }

    Script script;
    bool valid = false;
    uint32_t frameCount = 0;
    bool audioValid = false;
    bool refuseSetValid = false;
    // Called on the calling thread when a piece is handed over (for overlap checks).
    std::function<void(int frameIndex)> onStart;

private:
    HRESULT start(const QString& what, int frameIndex, IVynSwitcherFrame* frame, IVynSwitcherAudio* audio)
    {
        // The hook is copied under the mutex and called after it is released, so it may itself
        // call started() or take the log. With autoComplete the end event is already posted by
        // then and can reach subscribers before the hook runs.
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> l(script.mutex);
            script.log << what + (script.refuseTransfers ? " refused" : "");
            if (script.refuseTransfers)
                return E_FAIL;
            ++m_started;
            if ((frame || audio) && !script.lateHash)
                ++m_uploads;
            if (m_frame)
                m_frame->Release();
            if (m_audio)
                m_audio->Release();
            m_frame = frame;
            m_audio = audio;
            // The index and payload together pick the case: 0 or more without a frame is a frame
            // download, -1 without audio is an audio download. In both the clip makes the object
            // and owns its first reference; an uploaded object gets one added instead.
            if (frameIndex >= 0 && !frame)
                m_frame = new TestFrame(fcc("yuva"), 8, 8);
            else if (frame)
                frame->AddRef();
            if (frameIndex < 0 && !audio)
                m_audio = new TestAudio(600);
            else if (audio)
                audio->AddRef();
            m_frameIndex = frameIndex;
            if (script.autoComplete)
                post(fcc("cmpt"), m_frame, frameIndex, m_audio);
            hook = onStart;
        }
        if (hook)
            hook(frameIndex);
        return S_OK;
    }
    void post(uint32_t code, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio)
    {
        if (frame)
            frame->AddRef();
        if (audio)
            audio->AddRef();
        const int clip = int(m_index);
        // Both payloads are held until the subscribers have been told, so a later piece may
        // replace m_frame and m_audio meanwhile.
        m_thread.post([this, code, frame, frameIndex, audio, clip] {
            notify(code, frame, frameIndex, audio, clip);
            if (frame)
                frame->Release();
            if (audio)
                audio->Release();
        });
    }

    LibraryThread& m_thread;
    const uint32_t m_index;
    IVynSwitcherFrame* m_frame = nullptr;
    IVynSwitcherAudio* m_audio = nullptr;
    int m_frameIndex = -1;
    int m_started = 0;

    int m_uploads = 0; // part of every piece's hash

public:
    // The pool's hashes change, as when the switcher reports a moved piece late.
    void changeHash()
    {
        std::lock_guard<std::mutex> l(script.mutex);
        ++m_uploads;
    }
};

// Hands out the stores, which it does not own, and makes frames and audio through a gate where a
// test can stop or fail the making thread.
class FakePool : public Fake_IVynSwitcherMediaPool {
public:
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills** out) override
    {
        if (!out)
            return E_POINTER;
        stills->AddRef();
        *out = stills;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t index, IVynSwitcherClip** out) override
    {
        if (!out)
            return E_POINTER;
        // Lowering clipCount hides clips that exist: with 2, index 2 is an error although four are
        // there. Raising it above the number of clips adds none.
        if (index >= clips.size() || index >= clipCount)
            return E_INVALIDARG;
        clips[index]->AddRef();
        *out = clips[index];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* c) override
    {
        *c = clipCount;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClipMaxFrameCounts(uint32_t count, uint32_t* out) override
    {
        if (count > clipCount)
            return E_INVALIDARG;
        for (uint32_t i = 0; i < count; ++i)
            out[i] = maxFrames.load();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateFrame(uint32_t format, uint32_t w, uint32_t h, IVynSwitcherFrame** out) override
    {
        *out = nullptr;
        // The caller's thread may block here until releaseFrames(). The result is already null by
        // then and stays so on failure.
        if (!admit())
            return E_OUTOFMEMORY;
        *out = new TestFrame(format, w, h);
        return S_OK;
    }
    // Lets `passing` frames or audio tracks be made, then holds the next maker until
    // `releaseFrames`; with `thenFail` every maker after those `passing`, held or not, fails.
    void holdFramesAfter(int passing, bool thenFail = false)
    {
        std::lock_guard<std::mutex> l(m_gateMutex);
        // With 2, two makers pass and the third waits. A negative count holds nobody, so together
        // with thenFail makers fail at once.
        m_framesBeforeHold = passing;
        m_failAfterPassing = thenFail;
    }
    bool waitForHeldFrame()
    {
        std::unique_lock<std::mutex> l(m_gateMutex);
        // Also true when the maker reached the gate before this call, as m_held stays raised while
        // it waits. False means that none came within 30 seconds.
        return m_gate.wait_for(l, std::chrono::seconds(30), [this] { return m_held > 0; });
    }
    void releaseFrames()
    {
        std::lock_guard<std::mutex> l(m_gateMutex);
        // Opens the gate for the held makers and later ones. The failure setting stays, so with
        // thenFail they go on failing until holdFramesAfter() is called again.
        m_framesBeforeHold = -1;
        m_gate.notify_all();
    }
    HRESULT STDMETHODCALLTYPE CreateAudio(uint32_t size, IVynSwitcherAudio** out) override
    {
        *out = nullptr;
        if (!admit())
            return E_OUTOFMEMORY;
        *out = new TestAudio(size);
        return S_OK;
    }
    // Tells the pool's subscribers that the clips' capacities changed.
    void capacitiesChanged()
    {
        // Subscribers are called on the caller's thread, not on the library thread, and each one's
        // reference is released after its call.
        for (IVynSwitcherMediaPoolCallback* cb : referencedSubscribers()) {
            cb->ClipFrameMaxCountsChanged();
            cb->Release();
        }
    }

    FakeStills* stills = nullptr;
    std::vector<FakeClip*> clips;
    uint32_t clipCount = 4;
    std::atomic<uint32_t> maxFrames{300};

private:
    // The gate of holdFramesAfter: false when the maker is to fail.
    bool admit()
    {
        // Frames and audio share one count, so a clip's audio track uses up a pass just as a frame
        // does.
        std::unique_lock<std::mutex> l(m_gateMutex);
        if (m_framesBeforeHold > 0) {
            --m_framesBeforeHold;
            return true;
        }
        if (m_framesBeforeHold == 0) {
            ++m_held;
            m_gate.notify_all();
            m_gate.wait(l, [this] { return m_framesBeforeHold < 0; });
            --m_held;
        }
        return !m_failAfterPassing;
    }

    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    int m_framesBeforeHold = -1;
    bool m_failAfterPassing = false;
    int m_held = 0;
};

// The whole fake library.
class FakeLibrary {
public:
    explicit FakeLibrary(uint32_t stillCount = 8, const char* mode = "ntsc") : stills(thread, stillCount)
    {
        for (uint32_t i = 0; i < 4; ++i)
            clips.push_back(std::make_unique<FakeClip>(thread, i));
        pool.stills = &stills;
        for (auto& c : clips)
            pool.clips.push_back(c.get());
        switcher.answerQuery(IID_IVynSwitcherMediaPool, &pool);
        setMode(mode);
    }
    // Queued events point to the stores, so they must run while the stores still exist. Leaving
    // them to the thread's destructor would be too late, as that member goes last.
    ~FakeLibrary() { thread.drain(); }

    // Takes every fake's own lock once, so what other threads wrote under it is seen as done
    // before the fakes go (the thread pool's own synchronisation is invisible to race checkers).
    void quiesce()
    {
        switcher.calls();
        pool.calls();
        stills.calls();
        {
            std::lock_guard<std::mutex> l(stills.script.mutex);
        }
        for (auto& c : clips) {
            c->calls();
            std::lock_guard<std::mutex> l(c->script.mutex);
        }
    }

    void setMode(const char* mode) { switcher.stub("GetVideoMode", S_OK, {QVariant::fromValue(fcc(mode))}); }
    // The switcher reports a new video mode on the library thread.
    void videoModeChanged(const char* mode)
    {
        // The answer changes before the event is posted, so a subscriber that asks for the mode
        // from within Notify gets the new one.
        setMode(mode);
        thread.post([this] {
            for (IVynSwitcherCallback* cb : switcher.referencedSubscribers()) {
                cb->Notify(fcc("sevd"), 0);
                cb->Release();
            }
        });
    }
    FakeClip& clip(int i) { return *clips.at(size_t(i)); }

    // Declared first so that it exists before the stores that keep a reference to it and goes
    // after them.
    LibraryThread thread;
    FakeStills stills;
    std::vector<std::unique_ptr<FakeClip>> clips;
    FakePool pool;
    Fake_IVynSwitcher switcher;
};

// Keeps a fake library for the rest of the run: threads that outlive a test (the transfer cache's
// worker finishing a write) may still hold its objects.
inline void keep(std::unique_ptr<FakeLibrary> lib)
{
    // Allocated and never deleted, so the kept libraries are not destroyed at exit either, when
    // other threads might still use their objects.
    static auto* kept = new std::vector<std::unique_ptr<FakeLibrary>>;
    static std::mutex mutex;
    std::lock_guard<std::mutex> l(mutex);
    kept->push_back(std::move(lib));
}

} // namespace queuefakes
