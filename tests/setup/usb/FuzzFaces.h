// Interface faces for the fuzz targets: every answer a device gives comes from the fuzz input,
// read front to back; once it runs out, requests fail.
#pragma once

#include "LoopbackUSB.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fuzzusb {

class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool take(uint8_t& b)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (at_ >= size_)
            return false;
        b = data_[at_++];
        return true;
    }
    // Up to n bytes.
    size_t take(uint8_t* out, size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = std::min(n, size_ - at_);
        if (n)
            std::memcpy(out, data_ + at_, n);
        at_ += n;
        return n;
    }
    bool empty()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return at_ >= size_;
    }

private:
    std::mutex mutex_;
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Answers every IN control request with input bytes (as many as the request asks, fewer at the
// end); OUT requests succeed while input remains.
inline uint32_t AnswerFromInput(Input& in, Vyn::USB::VynUsb_DevRequest& r)
{
    r.wLenDone = 0;
    if (in.empty())
        return Vyn::USB::kVynUsbPipeStalled;
    if (r.bmRequestType & 0x80) {
        r.wLenDone = uint32_t(in.take(static_cast<uint8_t*>(r.pData), r.wLength));
    } else {
        uint8_t b = 0;
        in.take(b);
        if (b == 0xFF)
            return Vyn::USB::kVynUsbPipeStalled;
        r.wLenDone = r.wLength;
    }
    return Vyn::USB::kVynUsbSuccess;
}

} // namespace fuzzusb
