/*
 * Weaves a left and a right view line by line into one new buffer and hands that buffer to every
 * stream. The checks come first, then the copying; formats and data are replaced in the last loop,
 * once both views have been read.
 */
#include "MediaPacket.h"

#include <cstring>

namespace MediaLib {

namespace {

// Row bytes the stream's picture occupies, 0 when unknown.
uint64_t rowBytesOf(const ImageFormat& f)
{
    return f.rowSize ? f.rowSize : ImageFormat::naturalRowSize(f.type, f.width);
}

} // namespace

Errors::Error MediaPacket::mergeStereoImage(std::shared_ptr<MediaPacket> packet)
{
    if (!packet || packet->streams.empty())
        return Errors::GeneralFailure;
    if (packet->streamFailedAny())
        return Errors::NoError;
    if (!(packet->flags & MediaData::video))
        return Errors::GeneralFailure;
    MediaData& firstStream = packet->streams.begin()->second;
    const ClipFormat f = firstStream.format;
    if (f.image.flags & ImageFormat::PackingMask)
        return Errors::GeneralFailure;
    const uint64_t h = f.image.height;
    const uint64_t row = ImageFormat::naturalRowSize(f.image.type, f.image.width);
    // Computed in 64 bits because alloc takes a 32-bit size: a row of 7680 bytes and 1080 rows
    // give 16588800 bytes, while anything above 0xFFFFFFFF is refused.
    const uint64_t total = row * 2 * h;
    if (row == 0 || h == 0 || total > 0xFFFFFFFFull)
        return Errors::GeneralFailure;
    ClipFormat merged = f;
    merged.image.flags = (f.image.flags & ~0x3Fu) | ImageFormat::LineInterleaved;
    merged.image.height = uint32_t(2 * h);
    merged.image.rowSize = 0;

    std::shared_ptr<IBuffer> out = firstStream.alloc(uint32_t(total));
    if (!out || !out->block || !out->data || out->size < total)
        return Errors::OutOfMemory;
    // Rows a single stream leaves unfilled stay black, never stale memory.
    std::memset(out->data, 0, size_t(total));

    // With one stream both passes copy the same view into the same lines. With more than two, only
    // the two lowest ids are read.
    auto second = packet->streams.begin();
    if (packet->streams.size() > 1)
        ++second;
    for (MediaData* s : {&firstStream, &second->second}) {
        if (!(s->format == f) || s->format.image.type != f.image.type || s->format.image.width != f.image.width
            || s->format.image.height != f.image.height)
            return Errors::GeneralFailure;
        const uint64_t sourceRow = rowBytesOf(s->format.image);
        std::shared_ptr<IBuffer> in = s->front();
        // Source rows may be longer than the packed output row, never shorter, and the buffer must
        // hold h of them.
        if (!in || !in->data || sourceRow < row || sourceRow * h > in->size)
            return Errors::GeneralFailure;
        const uint64_t view = (s->format.image.flags & ImageFormat::RightEyeOnly) ? 1 : 0;
        for (uint64_t k = 0; k < h; ++k)
            std::memcpy(out->data + (2 * k + view) * row, in->data + k * sourceRow, size_t(row));
    }
    for (auto& entry : packet->streams) {
        entry.second.format = merged;
        entry.second.setData(out);
    }
    return Errors::NoError;
}

} // namespace MediaLib
