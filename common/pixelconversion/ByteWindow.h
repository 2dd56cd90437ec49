// Random-access reading of a device (a file, a buffer) by absolute position through a window of
// 64 KiB, for the picture files' structure walks and decoders: reads past the device's end fail
// instead of reading on. One thread at a time.
#pragma once

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class ByteWindow {
public:
    explicit ByteWindow(QIODevice& device)
        : device_(device), size_(uint64_t(std::max<qint64>(0, device.size()))), buffer_(new unsigned char[kWindow])
    {
    }

    uint64_t size() const { return size_; }
    uint64_t pos() const { return pos_; }
    uint64_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }
    void seek(uint64_t at) { pos_ = at; }
    // False (at the end) when fewer than `n` bytes are left.
    bool skip(uint64_t n)
    {
        if (n > left()) {
            pos_ = size_;
            return false;
        }
        pos_ += n;
        return true;
    }
    // The next byte, or -1 at the end.
    int byte()
    {
        if ((pos_ < start_ || pos_ >= end_) && !fill()) return -1;
        return buffer_[pos_++ - start_];
    }
    bool read(unsigned char* out, size_t n)
    {
        while (n) {
            if ((pos_ < start_ || pos_ >= end_) && !fill()) return false;
            const size_t part = std::min<uint64_t>(n, end_ - pos_);
            std::memcpy(out, buffer_.get() + (pos_ - start_), part);
            out += part;
            pos_ += part;
            n -= part;
        }
        return true;
    }
    // Moves to the next `value` byte at or after the position; false (at the end) when none is left.
    bool find(unsigned char value)
    {
        for (;;) {
            if ((pos_ < start_ || pos_ >= end_) && !fill()) return false;
            const unsigned char* from = buffer_.get() + (pos_ - start_);
            const void* hit = std::memchr(from, value, size_t(end_ - pos_));
            if (hit) {
                pos_ += uint64_t(static_cast<const unsigned char*>(hit) - from);
                return true;
            }
            pos_ = end_;
        }
    }

private:
    bool fill()
    {
        if (pos_ >= size_ || !device_.seek(qint64(pos_))) return false;
        const qint64 n = device_.read(reinterpret_cast<char*>(buffer_.get()), qint64(kWindow));
        if (n <= 0) return false;
        start_ = pos_;
        end_ = pos_ + uint64_t(n);
        return true;
    }

    QIODevice& device_;
    const uint64_t size_;
    uint64_t pos_ = 0;
    static constexpr size_t kWindow = 64 * 1024;
    uint64_t start_ = 0, end_ = 0;  // the window
    std::unique_ptr<unsigned char[]> buffer_;
};
