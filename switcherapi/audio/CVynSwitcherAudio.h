// The bytes of one audio clip crossing the library boundary; counts its own references.
#pragma once

#include "VynSwitcherAPI.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CVynSwitcherAudio final : public IVynSwitcherAudio {
public:
    // Count 1; null when the object or its bytes cannot be allocated.
    static CVynSwitcherAudio* CreateInstance(uint32_t size);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    uint32_t STDMETHODCALLTYPE GetSize() override { return static_cast<uint32_t>(mSize); }
    HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) override;

private:
    explicit CVynSwitcherAudio(uint64_t size) : mSize(size) {}
    ~CVynSwitcherAudio() override = default;

    std::atomic<ULONG> mCount{1};
    const uint64_t mSize;
    std::unique_ptr<uint8_t[]> mBytes;
};
