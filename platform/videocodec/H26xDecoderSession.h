// Long-GOP H.264 and HEVC decoding over libavcodec for the GOP-ordered decoder: one session is one
// decoder context opened from an avcC or hvcC record (copied into the context), on slice threads
// only, with strict reorder handling so that no picture is lost while the decoder settles its
// delay. Samples go in as stored (4-byte length-prefixed units) with the caller's time stamps;
// each call gives the pictures that came out of it, zero or more, in presentation order. Drain
// collects the pictures still held back; Flush returns the session to its opened state. Pictures
// are BGRA (libswscale) in a frame that the picture keeps referenced, together with the decoder's
// own picture. With picture memory set, the decoder writes its pictures straight into blocks of
// that memory (decoders that allow it: the others, and formats with a palette, keep FFmpeg's),
// aligned and padded as libavcodec asks, and the BGRA pictures go there too. A session is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace Vyn {
namespace VideoCodec {

// One decoded picture: BGRA rows of bytesPerRow, and the decoder's own picture behind it.
class DecodedPicture {
public:
    DecodedPicture();
    ~DecodedPicture();
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;

    uint8_t* baseAddress = nullptr;
    size_t bytesPerRow = 0;
    size_t dataSize = 0;
    unsigned width = 0;
    unsigned height = 0;
    int64_t pts = 0;

    // md5 (hex) of the decoder's own picture packed as rawvideo, as ffmpeg's framemd5 prints it.
    std::string SourceMd5() const;
    // Name of the decoder's own pixel format ("yuv420p").
    std::string SourcePixelFormat() const;

    AVFrame* bgra = nullptr; // owned reference
    AVFrame* source = nullptr; // owned reference
};

using DecodedPictures = std::vector<std::shared_ptr<DecodedPicture>>;

class H26xDecoderSession {
public:
    enum Codec { H264, HEVC };
    enum : int32_t { kDrained = 2 };

    ~H26xDecoderSession();

    // A session for the record; width and height (0: the stream's) are the BGRA size; threads 0
    // lets FFmpeg choose. Status codes of VideoCodecSession.h.
    static int32_t Create(Codec codec, const uint8_t* config, size_t configSize, unsigned width, unsigned height,
                          unsigned threads, std::unique_ptr<H26xDecoderSession>& session);

    // Feeds one sample (copied into a padded packet); pictures that came out are appended to out.
    // kOK, or kBadData when the decoder refused the sample (pictures may still have come out).
    int32_t Decode(const uint8_t* data, size_t size, int64_t pts, int64_t dts, int64_t duration,
                   DecodedPictures& out);
    // Starts the drain (once) and appends what comes out; kDrained when the decoder holds nothing
    // more, kOK when pictures came, an error status otherwise.
    int32_t Drain(DecodedPictures& out);
    bool Draining() const;
    // Drops everything staged and held; the next sample starts afresh.
    void Flush();

    // A block of at least size bytes (its start in *data) and what keeps it alive; null when
    // there is none, and FFmpeg's memory is taken instead. Called on the decoding thread.
    using PictureMemory = std::function<std::shared_ptr<void>(size_t size, uint8_t** data)>;
    void SetPictureMemory(PictureMemory memory);

private:
    H26xDecoderSession();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace VideoCodec
} // namespace Vyn
