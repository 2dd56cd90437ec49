/*
 * Keeps one process-wide set of replaceable functions and forwards the pipeline's requests to
 * them. Each request copies its function under the lock and calls the copy after releasing it, so
 * a builder may run long, or install another builder, without blocking or deadlocking. Replacing a
 * builder does not disturb a call already under way.
 */
#include "Transcoding.h"

#include <mutex>

namespace MediaLib {
namespace Transcoding {

namespace {

struct Builders {
    std::mutex lock;
    EncoderBuilder encoder;
    DecoderBuilder decoder;
    WriterFormatQuery writerFormat;
};

Builders& builders()
{
    // Constructed on first use, so a builder can be installed even from another file's static
    // initialiser.
    static Builders b;
    return b;
}

template <typename F>
F current(F Builders::*member)
{
    Builders& b = builders();
    std::lock_guard<std::mutex> g(b.lock);
    return b.*member;
}

template <typename F>
F replace(F Builders::*member, F next)
{
    Builders& b = builders();
    std::lock_guard<std::mutex> g(b.lock);
    // The old function is handed back instead of destroyed here, so whatever it captured is not
    // released under the lock.
    F old = std::move(b.*member);
    b.*member = std::move(next);
    return old;
}

} // namespace

Errors::Error createEncoder(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source,
                            const ClipFormat& target, MediaNodePtr& first, MediaNodePtr& last)
{
    first.reset();
    last.reset();
    EncoderBuilder build = current(&Builders::encoder);
    if (!build)
        return Errors::GeneralFailure;
    Errors::Error e = build(writer, source, target, first, last);
    if (e != Errors::NoError) {
        // A builder may fail after setting one end; clearing both keeps a half-built chain from
        // reaching the caller.
        first.reset();
        last.reset();
    }
    return e;
}

Errors::Error createDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& imageFormats,
                            const TFormatList<AudioFormat>& audioFormats, MediaNodePtr& first, MediaNodePtr& last)
{
    first.reset();
    last.reset();
    DecoderBuilder build = current(&Builders::decoder);
    if (!build)
        return Errors::GeneralFailure;
    Errors::Error e = build(clip, imageFormats, audioFormats, first, last);
    if (e != Errors::NoError) {
        first.reset();
        last.reset();
    }
    return e;
}

ClipFormat writerFormat(const std::shared_ptr<FileWriter>& writer)
{
    WriterFormatQuery query = current(&Builders::writerFormat);
    return query ? query(writer) : ClipFormat();
}

EncoderBuilder setEncoderBuilder(EncoderBuilder builder) { return replace(&Builders::encoder, std::move(builder)); }
DecoderBuilder setDecoderBuilder(DecoderBuilder builder) { return replace(&Builders::decoder, std::move(builder)); }

WriterFormatQuery setWriterFormatQuery(WriterFormatQuery query)
{
    return replace(&Builders::writerFormat, std::move(query));
}

} // namespace Transcoding
} // namespace MediaLib
