#include "VynMediaCommon.h"

#include <atomic>
#include <vector>

namespace vyn_media {

CFStringRef StringFromBytes(const uint8_t* bytes, size_t n)
{
    std::string s(reinterpret_cast<const char*>(bytes), n);
    if (s.find('\0') != std::string::npos)
        s.resize(s.find('\0'));
    CFStringRef out = nullptr;
    return VynstringFromStdString(&out, s);
}

CFStringRef NewEmptyString() { return CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8); }

CFStringRef CopyString(CFStringRef s) { return s ? CFStringCreateCopy(nullptr, s) : NewEmptyString(); }

std::string Utf8(CFStringRef s)
{
    std::string out;
    if (s)
        VynstringToStdString(s, out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Store lock

StoreLock::~StoreLock()
{
    if (mCallback)
        mCallback->Release();
}

HRESULT StoreLock::SendLock(uint8_t lock)
{
    return Send<TyvAtomMediaPoolLock>(mRoot, [&](TyvAtomMediaPoolLock* a) {
        a->Set_store(mStore);
        a->Set_lock(lock);
    });
}

HRESULT StoreLock::Request(IVynSwitcherLockCallback* cb, const std::function<HRESULT()>& send)
{
    if (!cb)
        return E_POINTER;
    MutexLock lock(mMutex);
    if (mCallback)
        return E_FAIL;
    HRESULT r = send();
    if (r != S_OK)
        return r;
    cb->AddRef();
    mCallback = cb;
    return r;
}

HRESULT StoreLock::Lock(IVynSwitcherLockCallback* cb)
{
    return Request(cb, [&] { return SendLock(1); });
}

HRESULT StoreLock::PriorityLock(IVynSwitcherLockCallback* cb, uint16_t stillIndex, bool flag)
{
    return Request(cb, [&] {
        return Send<TyvAtomMediaPoolPriorityLock>(mRoot, [&](TyvAtomMediaPoolPriorityLock* a) {
            a->Set_store(mStore);
            a->Set_still_index(stillIndex);
            a->Set_audio(flag ? 1 : 0);
            a->Set_lock(1);
        });
    });
}

HRESULT StoreLock::Unlock(IVynSwitcherLockCallback* cb)
{
    if (!cb)
        return E_POINTER;
    IVynSwitcherLockCallback* released = nullptr;
    HRESULT r;
    {
        MutexLock lock(mMutex);
        if (cb != mCallback)
            return E_FAIL;
        r = SendLock(0);
        if (r == S_OK) {
            mHeld = false;
            released = mCallback;
            mCallback = nullptr;
        }
    }
    if (released)
        released->Release();
    return r;
}

void StoreLock::HandleObtained()
{
    IVynSwitcherLockCallback* cb = nullptr;
    {
        MutexLock lock(mMutex);
        cb = mCallback;
        if (cb)
            cb->AddRef();
        mHeld = cb != nullptr;
    }
    if (cb) {
        cb->Obtained();
        cb->Release();
        return;
    }
    // Nobody asked for it: give it straight back.
    SendLock(0);
}

// ---------------------------------------------------------------------------------------------
// Adapters

namespace {
std::atomic<MediaAdapterLookup> gAdapterLookup{nullptr};
}

void SetMediaAdapterLookup(MediaAdapterLookup lookup) { gAdapterLookup = lookup; }

IUnknown* LookupMediaAdapter(IUnknown* current, REFIID iid)
{
    MediaAdapterLookup lookup = gAdapterLookup.load();
    return lookup ? lookup(current, iid) : nullptr;
}

} // namespace vyn_media
