// State shared by the objects of one simulated driver library: live-object counts per interface,
// the call log, injected failures and the notification thread on which callbacks are delivered
// (never inside the call that caused them).
#pragma once

#include "PlexaAPI.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace simdriver {

// Records a driver call; failCall also consumes one injected failure and answers whether the
// call is to fail.
void logCall(const char* name);
bool failCall(const char* name);
void failNext(const char* name, int count);
size_t callCount();
bool callAt(size_t index, std::string& name, int64_t& timeNs);
size_t callsNamed(const char* name);
void clearCalls();

void countObject(const char* interfaceName, int delta);
long liveObjects(const char* interfaceName);

// Runs task on the library's notification thread, after the tasks before it.
void post(std::function<void()> task);
bool waitIdle(int timeoutMs);
bool onNotificationThread();

// The media clock. Each new frame goes to the listener on the notification thread (step mode) or
// the clock's own thread (real time), never inside the call that advanced it.
void setClockMode(bool realTime, int64_t frameDuration, int64_t timeScale);
void advanceFrames(int64_t frames);
int64_t currentFrame();
bool waitFrame(int64_t frame, int timeoutMs);
void setFrameListener(std::function<void(int64_t frame)> listener);
void resetClock();

// A COM object of one interface: reference count from 1, deletion at 0, QueryInterface answering
// IUnknown and its own id; further ids through queryOther. Counted as live under its name.
template <typename Interface>
class Object : public Interface {
public:
    Object(const char* name, const CFUUIDBytes& iid) : mName(name), mIID(iid) { countObject(mName, 1); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, mIID)) {
            AddRef();
            *out = static_cast<Interface*>(this);
            return S_OK;
        }
        return queryOther(iid, out);
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        const ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    ~Object() override { countObject(mName, -1); }
    virtual HRESULT queryOther(REFIID, LPVOID*) { return E_NOINTERFACE; }

private:
    const char* mName;
    CFUUIDBytes mIID;
    std::atomic<ULONG> mRefs{1};
};

// A text with one reference for the caller.
CFStringRef copyText(const std::string& text);

} // namespace simdriver

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
