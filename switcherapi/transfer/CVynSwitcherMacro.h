// A macro as bytes, and the macro transfer that holds one macro download or upload.
#pragma once

#include "VynSwitcherTransferAPI.h"

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>

class CVynSwitcher;
class CVynSwitcherTransferDownloadMacro;
class CVynSwitcherTransferUploadMacro;

class CVynSwitcherMacro final : public IVynSwitcherMacro {
public:
    // One reference, uninitialised bytes; null when memory runs out.
    static CVynSwitcherMacro* Create(uint32_t size);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    uint32_t STDMETHODCALLTYPE GetSize() override { return mSize; }
    HRESULT STDMETHODCALLTYPE GetBytes(void** bytes) override;

private:
    explicit CVynSwitcherMacro(uint32_t size) : mSize(size) {}
    ~CVynSwitcherMacro() override = default;
    std::atomic<ULONG> mCount{1};
    const uint32_t mSize;
    std::unique_ptr<uint8_t[]> mBytes;
};

class IVynSwitcherTransferCallback;

class CVynSwitcherTransferMacro final : public IVynSwitcherTransferMacro {
public:
    // A new macro download and its wrapper, with one reference; null when either fails.
    static CVynSwitcherTransferMacro* Download(CVynSwitcher* root, int index);
    // A new, prepared macro upload and its wrapper; null when creation or preparation fails.
    static CVynSwitcherTransferMacro* Upload(CVynSwitcher* root, IVynSwitcherMacro* macro, int index,
                                             CFStringRef name, CFStringRef description);
    // Wraps the given transfer (a reference is taken); null when the wrapper cannot be made.
    static CVynSwitcherTransferMacro* Create(CVynSwitcherTransferDownloadMacro* download,
                                             CVynSwitcherTransferUploadMacro* upload, int index);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Cancel() override;
    HRESULT STDMETHODCALLTYPE GetProgress(double* progress) override;
    HRESULT STDMETHODCALLTYPE GetMacro(IVynSwitcherMacro** macro) override;

    int Index() const { return mIndex; }
    HRESULT Queue();
    HRESULT AddCallback(IVynSwitcherTransferCallback* callback);
    HRESULT RemoveCallback(IVynSwitcherTransferCallback* callback);

private:
    CVynSwitcherTransferMacro(CVynSwitcherTransferDownloadMacro* download, CVynSwitcherTransferUploadMacro* upload,
                              int index);
    ~CVynSwitcherTransferMacro() override;
    class IVynSwitcherTransfer* Held();

    std::atomic<ULONG> mCount{1};
    pthread_mutex_t mMutex;
    const int mIndex;
    CVynSwitcherTransferDownloadMacro* mDownload;
    CVynSwitcherTransferUploadMacro* mUpload;
};
