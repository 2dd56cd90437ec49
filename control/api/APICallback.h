// The machinery every switcher API wrapper shares.
//
// A wrapper holds one reference to a library interface and registers a small reference-counted
// sink with it. The sink forwards each notification, under its own mutex, to the wrapper, which
// reads the new value back and emits a typed change signal on the library's thread; receivers on
// the main thread get it queued, in the order the library reported.
//
// Unbinding removes the sink from the library first, then clears the sink's owner under the
// sink's mutex, which waits for a notification in progress. The mutex is not recursive and is held
// while a signal is emitted on the library thread: a receiver connected directly (on that thread)
// must never unbind, re-bind or destroy the wrapper from inside the signal. Receivers on the main
// thread are not affected.
//
// Every concrete wrapper binds at the end of its own constructor and unbinds at the start of its
// own destructor, so a notification never meets a half-built or half-destroyed object.
#pragma once

#include "APIMetaTypes.h"
#include "IUnknownImpl.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

#include <QObject>

#include <initializer_list>
#include <mutex>

// Emit rules.
inline bool apiOnSuccess(HRESULT result) { return result >= 0; }
inline bool apiOnZero(HRESULT result) { return result == 0; }

// ---- Rebindable family ---------------------------------------------------------------------

template <class ICallback>
class APICallbackPrivate : public IUnknownImpl<ICallback> {
public:
    ICallback* owner = nullptr; // the wrapper; null once unbound
    std::mutex mutex; // not recursive; held for the whole of each forwarded notification

protected:
    ~APICallbackPrivate() override = default;
};

// Sink of the callback interfaces whose Notify takes the event code only.
template <class ICallback>
class APICodeCallbackPrivate : public APICallbackPrivate<ICallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->owner ? this->owner->Notify(eventType) : HRESULT(0);
    }
};

template <class I, class ICallback, class Private>
class APICallback : public QObject, public ICallback {
public:
    explicit APICallback(QObject* parent = nullptr) : QObject(parent) {}
    ~APICallback() override { unbind(); }

    // Unbinds the current interface (if any) and binds `iface` (if not null).
    void setInterface(I* iface)
    {
        unbind();
        interface = iface;
        if (interface)
            bind();
    }
    I* getInterface() const { return interface; }
    bool isBound() const { return interface != nullptr; }

    // The wrapper itself counts nothing: Qt owns it, the library only ever sees the sink.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_FAIL; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

protected:
    void bind()
    {
        sink = new Private;
        {
            std::lock_guard<std::mutex> lock(sink->mutex);
            sink->owner = this;
        }
        interface->AddRef();
        interface->AddCallback(sink);
    }
    void unbind()
    {
        if (!interface)
            return;
        // RemoveCallback takes the library's lock: call it before taking the sink's.
        interface->RemoveCallback(sink);
        {
            std::lock_guard<std::mutex> lock(sink->mutex);
            sink->owner = nullptr;
        }
        sink->Release();
        sink = nullptr;
        interface->Release();
        interface = nullptr;
    }

    I* interface = nullptr;
    Private* sink = nullptr;
};

// Hands what a notification carries (a frame the library made on its thread) to a receiver on
// another thread: the wrapper emits under emitting(), and the receiver calls received() before it
// touches what the signal brought, which orders it after the library's work for every checker,
// the thread sanitizer too, which cannot see Qt's posted-event queue. Recursive, so a signal
// delivered directly on the emitting thread (a notification made inside a call of the receiver's
// thread) passes.
class APIHandover {
public:
    std::unique_lock<std::recursive_mutex> emitting() { return std::unique_lock<std::recursive_mutex>(m_mutex); }
    void received() { std::lock_guard<std::recursive_mutex> lock(m_mutex); }

private:
    std::recursive_mutex m_mutex;
};

// ---- Fixed and block families --------------------------------------------------------------

// Sink of a fixed wrapper: forwards to the owner's notify (event code only).
template <class ICallback, class Owner>
class APIFixedCallbackPrivate : public IUnknownImpl<ICallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            owner->notify(eventType);
        return 0;
    }
    Owner* owner = nullptr;
    std::mutex mutex; // not recursive; held for the whole of each forwarded notification

protected:
    ~APIFixedCallbackPrivate() override = default;
};

template <class I, class Sink, class Owner>
void apiBindFixed(I* iface, Sink*& sink, Owner* owner)
{
    if (!iface)
        return;
    sink = new Sink;
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->owner = owner;
    }
    iface->AddRef();
    iface->AddCallback(sink);
}

// Leaves `iface` set to null.
template <class I, class Sink>
void apiUnbindFixed(I*& iface, Sink*& sink)
{
    if (!iface || !sink)
        return;
    iface->RemoveCallback(sink);
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->owner = nullptr;
    }
    sink->Release();
    sink = nullptr;
    iface->Release();
    iface = nullptr;
}
