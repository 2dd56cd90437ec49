// Smart pointer for the switcher API's reference-counted interfaces: copying adds a reference,
// destruction releases it. Carries references through queued signals once registered as a meta type.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <utility>

// How a pointer reaches its IUnknown. An object whose interface is not its first base (a QObject
// that also implements a callback) specialises this.
template <class I>
struct COMPtrUnknown {
    static IUnknown* get(I* p) { return reinterpret_cast<IUnknown*>(p); }
};

template <class I>
class COMPtr {
public:
    COMPtr() = default;
    // Shares p: adds a reference of its own.
    explicit COMPtr(I* p) : mPtr(p)
    {
        if (mPtr)
            COMPtrUnknown<I>::get(mPtr)->AddRef();
    }
    // Takes over a reference the caller already owns (as a library call hands out).
    static COMPtr adopt(I* p)
    {
        COMPtr c;
        c.mPtr = p;
        return c;
    }
    COMPtr(const COMPtr& o) : COMPtr(o.mPtr) {}
    COMPtr(COMPtr&& o) noexcept : mPtr(o.mPtr) { o.mPtr = nullptr; }
    COMPtr& operator=(COMPtr o) noexcept
    {
        std::swap(mPtr, o.mPtr);
        return *this;
    }
    ~COMPtr() { reset(); }

    void reset()
    {
        if (I* p = mPtr) {
            mPtr = nullptr;
            COMPtrUnknown<I>::get(p)->Release();
        }
    }
    // Gives up the reference without releasing it.
    I* detach()
    {
        I* p = mPtr;
        mPtr = nullptr;
        return p;
    }
    // For an API call that stores a new reference: releases what is held and hands out the slot.
    I** out()
    {
        reset();
        return &mPtr;
    }
    LPVOID* outVoid() { return reinterpret_cast<LPVOID*>(out()); }

    I* get() const { return mPtr; }
    I* operator->() const { return mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    bool operator==(const COMPtr& o) const { return mPtr == o.mPtr; }
    bool operator!=(const COMPtr& o) const { return mPtr != o.mPtr; }

    // Queries `from` for the interface `iid` into this pointer; false leaves it empty.
    bool queryFrom(IUnknown* from, REFIID iid)
    {
        reset();
        if (!from)
            return false;
        if (from->QueryInterface(iid, outVoid()) != S_OK || !mPtr) {
            mPtr = nullptr;
            return false;
        }
        return true;
    }

private:
    I* mPtr = nullptr;
};
