// The image steps of SwitcherTransfer: the document's channels into one BGRA buffer, scaling to
// the video mode, conversion to "ay10" words and premultiplying, then the library frame.
#include "SwitcherTransfer.h"

#include "Acceleration.h"
#include "ConversionLookup.h"
#include "ImageResizer.h"
#include "PremultiplyRows.h"
#include "VideoModes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The one format the image steps agree on: convertTo reports it, both premultiply steps refuse any
// other with kWrongFormat, and the library frame is created in it.
constexpr uint32_t kFrameFormat = VynFourCC("yuva");

// Frame buffers of a few MiB go on huge pages where the system gives them on request: a
// 1080-line frame then takes four page faults instead of two thousand. Freed with std::free
// like any other buffer of the road.
uint8_t* AllocateFrame(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes < kHugePage)
        return static_cast<uint8_t*>(std::malloc(bytes));
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0)
        return nullptr;
    // The advice covers whole 2 MiB pages only: a 1920 x 1080 frame has 8294400 bytes, so it spans
    // the first 6291456. The result is not checked because the buffer is usable either way.
    madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    return static_cast<uint8_t*>(p);
}

// Plain loops over the whole frame, written so the compiler vectorises them.
void CopyLane8(const uint8_t* source, uint8_t* lane, size_t count)
{
    // The caller passes the buffer already offset by its lane, so each write hits one byte of a
    // pixel and leaves the other three channels alone.
    for (size_t i = 0; i < count; ++i)
        lane[4 * i] = source[i];
}

// Samples are taken as 0 to 32768 for black to full. Doubling and clamping stretch that to 16
// bits, and dividing by 257 brings it to 8: 32768 becomes 65536, is clamped to 65535 and gives
// 255, while 16384 becomes 32768 and gives 127.
void CopyLane16(const uint16_t* source, uint8_t* lane, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = std::min<uint32_t>(2u * source[i], 65535u);
        lane[4 * i] = uint8_t(v / 257u);
    }
}

// Holds the host's channel suite for one scope. The suite stays null when it cannot be acquired,
// which the user must check, and only an acquired one is released. Copying is barred because a
// copy would release it a second time.
struct ChannelPortsSuite {
    explicit ChannelPortsSuite(HostBasicSuite* basic) : mBasic(basic)
    {
        const void* s = nullptr;
        if (mBasic && mBasic->AcquireSuite &&
            mBasic->AcquireSuite(kHostChannelPortsSuite, kHostChannelPortsSuiteVersion, &s) == 0 && s)
            suite = static_cast<const HostChannelPortsSuite*>(s);
    }
    ~ChannelPortsSuite()
    {
        if (suite && mBasic->ReleaseSuite)
            mBasic->ReleaseSuite(kHostChannelPortsSuite, kHostChannelPortsSuiteVersion);
    }
    ChannelPortsSuite(const ChannelPortsSuite&) = delete;
    ChannelPortsSuite& operator=(const ChannelPortsSuite&) = delete;

    const HostChannelPortsSuite* suite = nullptr;

private:
    HostBasicSuite* mBasic;
};

} // namespace

// Reads level 0 of one channel into a packed scratch buffer, then spreads it over one byte lane of
// the BGRA pixels. A host error from the read is passed on unchanged, so the result is not limited
// to the Code values.
int SwitcherTransfer::readChannelIn(const HostChannelPortsSuite* suite, const HostChannelDesc* channel, int lane,
                                    uint8_t* buffer, int width, int height)
{
    if (!suite || !channel || !buffer || lane < 0 || lane > 3 || !suite->CountLevels || !suite->GetDepth ||
        !suite->GetDataBounds || !suite->ReadPixelsFromLevel)
        return kCallFailed;
    int32_t levels = 0, depth = 0;
    HostRect32 bounds{};
    if (suite->CountLevels(channel->port, &levels) != 0 || levels < 1 ||
        suite->GetDepth(channel->port, 0, &depth) != 0 || suite->GetDataBounds(channel->port, 0, &bounds) != 0)
        return kCallFailed;
    // The channel must cover exactly the document's rectangle, because the lane copy pairs sample
    // i with pixel i and has no notion of an offset.
    if (bounds.top != 0 || bounds.left != 0 || bounds.bottom != height || bounds.right != width)
        return kUnusable;
    if (depth != 8 && depth != 16)
        return kUnusable;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    const uint64_t bytes = count * uint64_t(depth / 8);
    const uint64_t rowBits = uint64_t(depth) * uint64_t(width);
    // The row stride is handed over in bits as a signed 32-bit number. At 16 bits per sample a
    // width of 134217727 still fits, one more does not.
    if (rowBits > 0x7FFFFFFFu)
        return kUnusable;
    // A request for zero bytes may legally return null, which would then be mistaken for lack of
    // memory.
    void* scratch = std::malloc(size_t(bytes ? bytes : 1));
    if (!scratch)
        return kNoMemory;
    HostPixelMemoryDesc memory{scratch, int32_t(rowBits), depth, 0, depth};
    const HostErr err = suite->ReadPixelsFromLevel(channel->port, 0, &bounds, &memory);
    if (err != 0) {
        std::free(scratch);
        return err;
    }
    if (depth == 8)
        CopyLane8(static_cast<const uint8_t*>(scratch), buffer + lane, size_t(count));
    else
        CopyLane16(static_cast<const uint16_t*>(scratch), buffer + lane, size_t(count));
    std::free(scratch);
    return kOK;
}

// An alpha channel takes precedence over the merged transparency, which is read only when there is
// none. With neither, the result is kOK with hasAlpha false and lane 3 stays unwritten until
// convertTo fills it.
int SwitcherTransfer::readAlpha(const HostChannelPortsSuite* suite, const HostDocumentInfo* info, uint8_t* buffer,
                                int width, int height, bool* hasAlpha)
{
    *hasAlpha = false;
    if (info->alphaChannels) {
        // With more than one alpha channel there is no single choice, so the read is refused.
        if (info->alphaChannels->next)
            return kCallFailed;
        const int code = readChannelIn(suite, info->alphaChannels, 3, buffer, width, height);
        if (code == kOK)
            *hasAlpha = true;
        return code;
    }
    if (info->mergedTransparency) {
        const int code = readChannelIn(suite, info->mergedTransparency, 3, buffer, width, height);
        if (code == kOK)
            *hasAlpha = true;
        return code;
    }
    return kOK;
}

// On kOK the caller owns the pixels and frees them with std::free. On any failure the buffer is
// freed here, the pointer stays null and hasAlpha is false.
int SwitcherTransfer::getImageData(ExportRecord* record, uint8_t** pixels, bool* hasAlpha)
{
    *pixels = nullptr;
    *hasAlpha = false;
    if (!record)
        return kCallFailed;
    const int width = record->imageWidth, height = record->imageHeight;
    ChannelPortsSuite ports(record->sSPBasic);
    if (!ports.suite)
        return kCallFailed;
    if (width <= 0 || height <= 0)
        return kUnusable;
    uint8_t* buffer = AllocateFrame(size_t(uint64_t(width) * uint64_t(height) * 4u));
    if (!buffer)
        return kCallFailed;
    const HostDocumentInfo* info = record->documentInfo;
    int code = kOK;
    if (!info || !info->mergedCompositeChannels) {
        code = kCallFailed;
    } else {
        // Exactly three colour channels: red, green, blue into lanes 2, 1, 0.
        const HostChannelDesc* channel = info->mergedCompositeChannels;
        int n = 0;
        // Counting stops at four, which is enough to tell three channels from too many. The loop
        // below can then follow next three times without a null check.
        for (const HostChannelDesc* c = channel; c && n < 4; c = c->next)
            ++n;
        if (n != 3)
            code = kUnusable;
        for (int lane = 2; code == kOK && lane >= 0; --lane, channel = channel->next)
            code = readChannelIn(ports.suite, channel, lane, buffer, width, height);
        if (code == kOK)
            code = readAlpha(ports.suite, info, buffer, width, height, hasAlpha);
    }
    if (code != kOK) {
        std::free(buffer);
        *hasAlpha = false;
        return code;
    }
    *pixels = buffer;
    return kOK;
}

// ---- Scaling, conversion, premultiplying ------------------------------------------------------

int SwitcherTransfer::resizeTo(uint8_t** buffer, int* width, int* height, bool hasAlpha, int modeWidth, int modeHeight)
{
    // A matching size keeps the caller's buffer without a copy.
    if (*width == modeWidth && *height == modeHeight)
        return kOK;
    uint8_t* scaled = AllocateFrame(size_t(uint64_t(modeWidth) * uint64_t(modeHeight) * 4u));
    if (!scaled)
        return kNoMemory;
    // The caller's buffer and dimensions change only after the scaling has succeeded, so after a
    // failure they still belong together and the caller still owns the buffer.
    if (!ImageResizer::resizeImage(reinterpret_cast<const unsigned*>(*buffer), *width, *height, hasAlpha,
                                   reinterpret_cast<unsigned*>(scaled), modeWidth, modeHeight)) {
        std::free(scaled);
        return kCallFailed;
    }
    std::free(*buffer);
    *buffer = scaled;
    *width = modeWidth;
    *height = modeHeight;
    return kOK;
}

int SwitcherTransfer::convertTo(uint8_t** buffer, int width, int height, bool hasAlpha, uint32_t colourSpace,
                                uint32_t* pixelFormat)
{
    const size_t count = size_t(uint64_t(width) * uint64_t(height));
    uint8_t* p = *buffer;
    // Without alpha, lane 3 was never written by the channel reads, so it is made opaque before
    // the conversion reads it.
    if (!hasAlpha)
        for (size_t i = 0; i < count; ++i)
            p[4 * i + 3] = 255;
    *pixelFormat = kFrameFormat;
    uint8_t* converted = AllocateFrame(count * 4u);
    if (!converted)
        return kNoMemory;
    using namespace Vyn::PixelConversion;
    ConversionFunction convert =
        GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_ay10, colourSpace, kColorspace_Unspecified);
    if (!convert) {
        std::free(converted);
        return kCallFailed;
    }
    convert(uint32_t(width), uint32_t(height), converted, uint32_t(width) * 4u, p, uint32_t(width) * 4u);
    // Source and destination are separate buffers, and the source is given up only now. On the
    // earlier returns the caller's pointer is still valid.
    std::free(p);
    *buffer = converted;
    return kOK;
}

namespace {
struct PremultiplyJob {
    uint8_t* buffer;
    uint64_t width;
    uint64_t count;  // pixels premultiplied: the whole pairs
};
// Rows [r0, r1) as pixels, each end moved down to a pair's start; the last band ends at count.
void PremultiplyRows(void* context, uint32_t r0, uint32_t r1)
{
    // Neighbouring bands round their shared border the same way, so no pair is split, skipped or
    // done twice. With width 5 and height 3, count is 14 and one-row bands cover pixels 0 to 4, 4
    // to 10 and 10 to 14, ends excluded.
    const PremultiplyJob& j = *static_cast<const PremultiplyJob*>(context);
    const size_t begin = size_t(std::min(j.count, (r0 * j.width) & ~uint64_t(1)));
    const size_t end = size_t(std::min(j.count, (r1 * j.width) & ~uint64_t(1)));
    exportimage::PremultiplyPairs(j.buffer + 4 * begin, end - begin);
}
} // namespace

int SwitcherTransfer::premultiplyPixels(uint8_t* buffer, int width, int height, uint32_t pixelFormat)
{
    if (pixelFormat != kFrameFormat)
        return kWrongFormat;
    if (width <= 0 || height <= 0)
        return kOK;
    PremultiplyJob job{buffer, uint64_t(width), (uint64_t(width) * uint64_t(height)) & ~uint64_t(1)};
    // The job lives on this stack, so this relies on RunInBands returning only after its bands
    // have finished.
    Vyn::PixelConversion::RunInBands(uint32_t(height), uint64_t(width) * 4, &PremultiplyRows, &job);
    return kOK;
}

int SwitcherTransfer::resizeImageForSwitcher(uint8_t** buffer, int* width, int* height, bool hasAlpha)
{
    uint32_t mode = 0;
    // The lock keeps the switcher reference from being dropped during the call. It is let go
    // before the scaling, so the slow work does not hold up other users of the lock.
    pthread_mutex_lock(&mLock);
    const bool have = mSwitcher != nullptr;
    const bool got = have && mSwitcher->GetVideoMode(&mode) == S_OK;
    pthread_mutex_unlock(&mLock);
    if (!have)
        return kNotConnected;
    if (!got)
        return kUnusable;
    const VideoModeRow* row = VideoMode(mode);
    return resizeTo(buffer, width, height, hasAlpha, int(row->width), int(row->height));
}

int SwitcherTransfer::convertPixelsToSwitcherFormat(uint8_t** buffer, int width, int height, bool hasAlpha,
                                                    uint32_t* pixelFormat)
{
    // The mode is asked for again here, and this step uses only its colour space. A connection
    // lost since the scaling ends in kNotConnected.
    uint32_t mode = 0;
    pthread_mutex_lock(&mLock);
    const bool have = mSwitcher != nullptr;
    const bool got = have && mSwitcher->GetVideoMode(&mode) == S_OK;
    pthread_mutex_unlock(&mLock);
    if (!have)
        return kNotConnected;
    if (!got)
        return kUnusable;
    return convertTo(buffer, width, height, hasAlpha, VideoMode(mode)->colourSpace, pixelFormat);
}

int SwitcherTransfer::premultiplyAlpha(uint8_t* buffer, int width, int height, uint32_t pixelFormat)
{
    // The format is checked even when premultiplying is switched off, so a wrong one never passes
    // unnoticed.
    if (pixelFormat != kFrameFormat)
        return kWrongFormat;
    pthread_mutex_lock(&mLock);
    const bool premultiply = mPremultiply;
    pthread_mutex_unlock(&mLock);
    return premultiply ? premultiplyPixels(buffer, width, height, pixelFormat) : kOK;
}

// Scales, converts, premultiplies and then copies into a library frame, stopping at the first
// failure. It takes over the buffer and frees it on every path, so the caller must not touch it
// afterwards. The steps take mLock themselves and it is not recursive, so call this without it. On
// kOK the caller receives the frame's reference.
int SwitcherTransfer::frameFromImageData(uint8_t* buffer, int width, int height, bool hasAlpha,
                                         IVynSwitcherFrame** frame)
{
    *frame = nullptr;
    uint32_t format = 0;
    int code = buffer ? kOK : kCallFailed;
    if (code == kOK)
        code = resizeImageForSwitcher(&buffer, &width, &height, hasAlpha);
    if (code == kOK)
        code = convertPixelsToSwitcherFormat(&buffer, width, height, hasAlpha, &format);
    if (code == kOK)
        code = premultiplyAlpha(buffer, width, height, format);
    if (code == kOK) {
        pthread_mutex_lock(&mLock);
        IVynSwitcherFrame* f = nullptr;
        void* bytes = nullptr;
        // The media pool is checked anew under the lock, since the connection may have gone after
        // the last step. A frame that was created but yields no bytes is released again.
        if (!mMediaPool || mMediaPool->CreateFrame(kFrameFormat, uint32_t(width), uint32_t(height), &f) != S_OK || !f ||
            f->GetBytes(&bytes) != S_OK || !bytes) {
            if (f)
                f->Release();
            code = kCallFailed;
        } else {
            const size_t rowBytes = size_t(width) * 4u;
            uint8_t* to = static_cast<uint8_t*>(bytes);
            const uint32_t rows = std::min<uint32_t>(f->GetHeight(), uint32_t(height));
            // The frame's row stride may differ from the packed width times 4, so rows are copied
            // singly, each cut to the shorter of the two lengths.
            for (uint32_t y = 0; y < rows; ++y, to += f->GetRowBytes())
                std::memcpy(to, buffer + size_t(y) * rowBytes, std::min<size_t>(rowBytes, f->GetRowBytes()));
            *frame = f;
        }
        pthread_mutex_unlock(&mLock);
    }
    // The resize and convert steps may have swapped this local pointer, so it frees whichever
    // buffer is current; null is harmless.
    std::free(buffer);
    return code;
}
