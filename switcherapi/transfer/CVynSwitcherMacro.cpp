#include "CVynSwitcherMacro.h"

#include "CVynSwitcherTransfer.h"
#include "VynCommon.h"

#include <new>
#include <stdexcept>

CVynSwitcherMacro* CVynSwitcherMacro::Create(uint32_t size)
{
    CVynSwitcherMacro* m = new (std::nothrow) CVynSwitcherMacro(size);
    if (!m)
        return nullptr;
    m->mBytes.reset(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!m->mBytes) {
        m->Release();
        return nullptr;
    }
    return m;
}

HRESULT CVynSwitcherMacro::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMacro)) {
        AddRef();
        *out = static_cast<IVynSwitcherMacro*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherMacro::Release()
{
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CVynSwitcherMacro::GetBytes(void** bytes)
{
    if (!bytes)
        return E_POINTER;
    *bytes = mBytes.get();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CVynSwitcherTransferMacro::CVynSwitcherTransferMacro(CVynSwitcherTransferDownloadMacro* download,
                                                     CVynSwitcherTransferUploadMacro* upload, int index)
    : mIndex(index), mDownload(download), mUpload(upload)
{
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("macro transfer mutex");
    if (mDownload)
        mDownload->AddRef();
    if (mUpload)
        mUpload->AddRef();
}

CVynSwitcherTransferMacro::~CVynSwitcherTransferMacro()
{
    if (mDownload)
        mDownload->Release();
    if (mUpload)
        mUpload->Release();
    pthread_mutex_destroy(&mMutex);
}

CVynSwitcherTransferMacro* CVynSwitcherTransferMacro::Create(CVynSwitcherTransferDownloadMacro* download,
                                                             CVynSwitcherTransferUploadMacro* upload, int index)
{
    try {
        return new (std::nothrow) CVynSwitcherTransferMacro(download, upload, index);
    } catch (...) {
        return nullptr;
    }
}

CVynSwitcherTransferMacro* CVynSwitcherTransferMacro::Download(CVynSwitcher* root, int index)
{
    CVynSwitcherTransferDownloadMacro* d = nullptr;
    try {
        d = new (std::nothrow) CVynSwitcherTransferDownloadMacro(root, index);
    } catch (...) {
        d = nullptr;
    }
    if (!d)
        return nullptr;
    CVynSwitcherTransferMacro* w = Create(d, nullptr, index);
    d->Release();
    return w;
}

CVynSwitcherTransferMacro* CVynSwitcherTransferMacro::Upload(CVynSwitcher* root, IVynSwitcherMacro* macro, int index,
                                                             CFStringRef name, CFStringRef description)
{
    CVynSwitcherTransferUploadMacro* u = nullptr;
    try {
        u = new (std::nothrow) CVynSwitcherTransferUploadMacro(root);
    } catch (...) {
        u = nullptr;
    }
    if (!u)
        return nullptr;
    if (u->PrepareUpload(index, macro, name, description) != S_OK) {
        u->Release();
        return nullptr;
    }
    CVynSwitcherTransferMacro* w = Create(nullptr, u, index);
    u->Release();
    return w;
}

HRESULT CVynSwitcherTransferMacro::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherTransferMacro)) {
        AddRef();
        *out = static_cast<IVynSwitcherTransferMacro*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherTransferMacro::Release()
{
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

IVynSwitcherTransfer* CVynSwitcherTransferMacro::Held()
{
    if (mDownload)
        return mDownload;
    return mUpload;
}

HRESULT CVynSwitcherTransferMacro::Cancel()
{
    IVynSwitcherTransfer* t = Held();
    return t ? t->Cancel() : E_FAIL;
}

HRESULT CVynSwitcherTransferMacro::GetProgress(double* progress)
{
    if (!progress)
        return E_POINTER;
    pthread_mutex_lock(&mMutex);
    HRESULT r = S_OK;
    if (mDownload)
        *progress = mDownload->GetProgress();
    else if (mUpload)
        *progress = mUpload->GetProgress();
    else
        r = E_UNEXPECTED;
    pthread_mutex_unlock(&mMutex);
    return r;
}

HRESULT CVynSwitcherTransferMacro::GetMacro(IVynSwitcherMacro** macro)
{
    if (!macro)
        return E_POINTER;
    pthread_mutex_lock(&mMutex);
    HRESULT r = S_OK;
    if (mDownload)
        *macro = mDownload->GetDownloadedMacro();
    else if (mUpload)
        *macro = mUpload->GetUploadedMacro();
    else
        r = E_UNEXPECTED;
    pthread_mutex_unlock(&mMutex);
    return r;
}

HRESULT CVynSwitcherTransferMacro::Queue()
{
    IVynSwitcherTransfer* t = Held();
    return t ? t->Queue() : E_FAIL;
}

HRESULT CVynSwitcherTransferMacro::AddCallback(IVynSwitcherTransferCallback* callback)
{
    IVynSwitcherTransfer* t = Held();
    return t ? t->AddCallback(callback) : E_FAIL;
}

HRESULT CVynSwitcherTransferMacro::RemoveCallback(IVynSwitcherTransferCallback* callback)
{
    IVynSwitcherTransfer* t = Held();
    return t ? t->RemoveCallback(callback) : E_FAIL;
}
