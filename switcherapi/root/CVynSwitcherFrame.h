// The library's picture buffer: width x height pixels of one format, rows packed, the buffer owned
// by the frame and freed with its last reference.
#pragma once

#include "VynSwitcherAPI.h"
#include "VynSwitcherRootFeaturesAPI.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CVynSwitcherFrame final : public IVynSwitcherFrame {
public:
    // The largest frame accepted: the largest video mode, 7680 x 4320.
    static constexpr uint32_t kMaxWidth = 7680;
    static constexpr uint32_t kMaxHeight = 4320;

    // A frame with one reference for the caller, or null with result set: 0x80000003 for a zero
    // or oversized size or an unknown format, 0x80000002 when the buffer cannot be had. When the
    // frame object itself cannot be allocated, result is left as the caller set it.
    static CVynSwitcherFrame* CreateInstance(HRESULT& result, uint32_t pixelFormat, uint32_t width, uint32_t height);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;

    uint32_t STDMETHODCALLTYPE GetWidth() override { return mWidth; }
    uint32_t STDMETHODCALLTYPE GetHeight() override { return mHeight; }
    uint32_t STDMETHODCALLTYPE GetRowBytes() override { return mRowBytes; }
    uint32_t STDMETHODCALLTYPE GetPixelFormat() override { return mPixelFormat; }
    HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) override;

    uint64_t GetBufferSize() const { return uint64_t(mRowBytes) * mHeight; }

private:
    CVynSwitcherFrame(uint32_t pixelFormat, uint32_t width, uint32_t height)
        : mWidth(width), mHeight(height), mPixelFormat(pixelFormat)
    {
    }
    ~CVynSwitcherFrame() override = default;

    std::atomic<ULONG> mCount{1};
    const uint32_t mWidth;
    const uint32_t mHeight;
    const uint32_t mPixelFormat;
    uint32_t mRowBytes = 0;
    std::unique_ptr<uint8_t[]> mBuffer;
};
