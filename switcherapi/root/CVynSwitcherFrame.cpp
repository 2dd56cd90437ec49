/*
 * Builds reference-counted picture frames and hands out their pixels. CreateInstance makes the
 * object first, then checks the arguments and allocates the buffer, so a failure in either step
 * discards the object through Release.
 */
#include "CVynSwitcherFrame.h"

#include "CVynSwitcher.h"
#include "VynCommon.h"

#include <new>

CVynSwitcherFrame* CVynSwitcherFrame::CreateInstance(HRESULT& result, uint32_t pixelFormat, uint32_t width,
                                                     uint32_t height)
{
    CVynSwitcherFrame* frame = new (std::nothrow) CVynSwitcherFrame(pixelFormat, width, height);
    if (!frame)
        return nullptr;
    uint32_t bytesPerPixel = 0;
    if (width == 0 || height == 0 || width > kMaxWidth || height > kMaxHeight ||
        !CVynSwitcher::GetBytesPerPixel(pixelFormat, bytesPerPixel)) {
        result = E_INVALIDARG;
        frame->Release();
        return nullptr;
    }
    // At most 7680 x 4 x 4320 bytes: the sizes fit 32 bits, computed in 64 all the same.
    const uint64_t rowBytes = uint64_t(bytesPerPixel) * width;
    // 1920 x 1080 at 4 bytes per pixel gives rows of 7680 bytes and 8294400 bytes in all. The
    // buffer is not zeroed, so its contents are undefined until written.
    const uint64_t size = rowBytes * height;
    frame->mRowBytes = uint32_t(rowBytes);
    frame->mBuffer.reset(new (std::nothrow) uint8_t[size]);
    if (!frame->mBuffer) {
        result = E_OUTOFMEMORY;
        frame->Release();
        return nullptr;
    }
    result = S_OK;
    return frame;
}

HRESULT CVynSwitcherFrame::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherFrame)) {
        AddRef();
        *out = static_cast<IVynSwitcherFrame*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherFrame::Release()
{
    // The count is kept in a local because the member no longer exists after delete.
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

// The pointer is borrowed: no reference is added, so it holds only while the caller keeps the
// frame alive.
HRESULT CVynSwitcherFrame::GetBytes(void** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = mBuffer.get();
    return S_OK;
}
