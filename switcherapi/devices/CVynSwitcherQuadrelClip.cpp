#include "CVynSwitcherQuadrel.h"

#include <cstring>
#include <new>

using namespace vyn_devices;

CVynSwitcherQuadrelClip* CVynSwitcherQuadrelClip::CreateInstance(int64_t id)
{
    try {
        return new (std::nothrow) CVynSwitcherQuadrelClip(id);
    } catch (...) {
        return nullptr;
    }
}

HRESULT CVynSwitcherQuadrelClip::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherQuadrelClip)) {
        AddRef();
        *out = static_cast<IVynSwitcherQuadrelClip*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherQuadrelClip::AddRef() { return ++mRefs; }
ULONG CVynSwitcherQuadrelClip::Release()
{
    ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CVynSwitcherQuadrelClip::IsValid(bool* valid)
{
    if (!valid)
        return E_POINTER;
    Lock lock(mMutex);
    *valid = mValid;
    return S_OK;
}

HRESULT CVynSwitcherQuadrelClip::IsInfoAvailable(bool* available)
{
    if (!available)
        return E_POINTER;
    Lock lock(mMutex);
    if (!mValid)
        return E_FAIL;
    *available = mInfoAvailable;
    return S_OK;
}

HRESULT CVynSwitcherQuadrelClip::GetId(int64_t* clipId)
{
    if (!clipId)
        return E_POINTER;
    *clipId = mId;
    return S_OK;
}

HRESULT CVynSwitcherQuadrelClip::GetName(CFStringRef* name)
{
    if (!name)
        return E_POINTER;
    char copy[sizeof mName];
    {
        Lock lock(mMutex);
        if (!mValid)
            return E_FAIL;
        if (!mInfoAvailable)
            return 1;
        std::memcpy(copy, mName, sizeof copy);
    }
    CFStringRef s = CFStringCreateWithCString(nullptr, copy, kCFStringEncodingUTF8);
    if (!s)
        return E_FAIL;
    *name = s;
    return S_OK;
}

HRESULT CVynSwitcherQuadrelClip::GetTime(int which, uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    if (!h || !m || !s || !f)
        return E_POINTER;
    Lock lock(mMutex);
    if (!mValid)
        return E_FAIL;
    if (!mInfoAvailable)
        return 1;
    const VynQuadrelTimecode& tc = which == 0 ? mDuration : which == 1 ? mStart : mEnd;
    *h = tc.hours;
    *m = tc.minutes;
    *s = tc.seconds;
    *f = tc.frames;
    return S_OK;
}

HRESULT CVynSwitcherQuadrelClip::GetDuration(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    return GetTime(0, h, m, s, f);
}
HRESULT CVynSwitcherQuadrelClip::GetTimelineStart(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    return GetTime(1, h, m, s, f);
}
HRESULT CVynSwitcherQuadrelClip::GetTimelineEnd(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    return GetTime(2, h, m, s, f);
}

HRESULT CVynSwitcherQuadrelClip::AddCallback(IVynSwitcherQuadrelClipCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherQuadrelClip::RemoveCallback(IVynSwitcherQuadrelClipCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherQuadrelClip::HandleAtomQuadrelClipStatus(const TyvAtomQuadrelClipStatus* atom)
{
    bool first;
    {
        Lock lock(mMutex);
        atom->GetString_name(mName, sizeof mName);
        mStart = VynQuadrelTimecode::FromBytes(atom->GetBytes_start());
        mEnd = VynQuadrelTimecode::FromBytes(atom->GetBytes_end());
        mDuration = VynQuadrelTimecode::FromBytes(atom->GetBytes_duration());
        first = !mInfoAvailable;
        mInfoAvailable = true;
    }
    if (first) {
        const int64_t id = mId;
        mSubscribers.NotifyAll([id](IVynSwitcherQuadrelClipCallback* cb) { cb->Notify(VynFourCC("eciC"), id); });
    }
}

void CVynSwitcherQuadrelClip::Invalidate()
{
    bool was;
    {
        Lock lock(mMutex);
        was = mValid;
        mValid = false;
    }
    if (was) {
        const int64_t id = mId;
        mSubscribers.NotifyAll([id](IVynSwitcherQuadrelClipCallback* cb) { cb->Notify(VynFourCC("ecnC"), id); });
    }
}
