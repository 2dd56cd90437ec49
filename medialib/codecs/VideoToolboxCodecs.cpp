/*
 * Tests which codecs the platform offers and runs encoding and decoding one frame per call over
 * its sessions. In both classes prepare installs the buffer source and keeps or replaces the
 * session, and encode then submits a frame with the object itself as frame reference. The
 * session's callback uses that reference to get back to the object and leaves the result in its
 * Context, where encode picks it up. The compressor allows for callbacks from another thread and
 * passes results under a mutex, while the decompressor takes whatever picture is there when
 * DecodeFrame returns. Output memory comes from CustomAllocator, whose map from data pointer to
 * buffer lets the compressor recognise its own pipeline buffers.
 */
#include "VideoToolboxCodecs.h"

#include "MediaLibEntry.h"
#include "VideoCodecSession.h"
#include "VideoCodecTable.h"

#include <cstdio>

using Vyn::VideoCodec::CompressionSession;
using Vyn::VideoCodec::DecompressionSession;
using Vyn::VideoCodec::DecompressionSettings;
using Vyn::VideoCodec::EncodedSample;
using Vyn::VideoCodec::PixelBuffer;
using Vyn::VideoCodec::Property;

bool HasVideoToolboxDecompressionCodec(uint32_t fourcc)
{
    // The test opens a real session at a fixed size with 'v210' output, and no frame is ever sent,
    // so the callback can stay empty.
    DecompressionSettings s;
    s.codec = fourcc;
    s.width = 1920;
    s.height = 1080;
    s.targetFourCC = Vyn::VideoCodec::FourCC("v210");
    s.targetWidth = 1920;
    s.targetHeight = 1080;
    std::unique_ptr<DecompressionSession> session;
    const int32_t status = DecompressionSession::Create(
        s, nullptr, [](void*, void*, int32_t, const std::shared_ptr<PixelBuffer>&, int64_t, int64_t) {}, nullptr,
        session);
    if (status != 0) {
        // The array has no closing null, so the %.4s below has to limit the length. The top byte
        // comes first, the order in which the code reads as text.
        const char code[4] = {char(fourcc >> 24), char(fourcc >> 16), char(fourcc >> 8), char(fourcc)};
        std::fprintf(stderr, "Codec not supported: %.4s err: %d\n", code, int(status));
        return false;
    }
    session->Invalidate();
    return true;
}

bool GetVideoToolboxEncoderID(uint32_t fourcc, std::string* encoderID)
{
    return Vyn::VideoCodec::HasEncoder(fourcc, encoderID);
}

bool HasVideoToolboxCompressionCodec(uint32_t fourcc) { return GetVideoToolboxEncoderID(fourcc, nullptr); }

namespace MediaLib {

bool HasVideoToolboxCodec(uint32_t fourcc, bool encoder)
{
    // The two answers differ in cost: the decoder side opens and closes a session and prints a
    // line on failure.
    return encoder ? HasVideoToolboxCompressionCodec(fourcc) : HasVideoToolboxDecompressionCodec(fourcc);
}

namespace {

// At load time the library's start-up learns to ask the platform's codecs.
const bool gQueryInstalled = (setVideoCodecQuery(HasVideoToolboxCodec), true);

} // namespace

uint32_t UncompressedRowBytes(const ImageFormat& image)
{
    return image.rowSize ? image.rowSize : ImageFormat::naturalRowSize(image.type, image.width);
}

namespace {

// 109 (H.264) and 110 (HEVC) lie in this range. Types outside it are treated as uncompressed and
// get row bytes when a decoder session is set up.
bool compressedType(uint32_t type) { return type >= 100 && type <= 112; }

// The image's code; the type's QuickTime code when it carries none.
uint32_t codeOf(const ClipFormat& format)
{
    const uint32_t code = format.image.fourCC ? format.image.fourCC : QTCodecFCCForClipFormat(format);
    // Both prepare methods compare codes after this step, so two spellings that normalise to the
    // same code do not cause a new session.
    return Vyn::VideoCodec::NormalizeFourCC(code);
}

} // namespace

// The platform's allocator, forwarding to the CustomAllocator's two functions.
class AllocatorBridge final : public Vyn::VideoCodec::Allocator {
public:
    // A plain pointer is enough, since the owner holds this bridge in mBridge and so outlives it.
    explicit AllocatorBridge(CustomAllocator* owner) : mOwner(owner) {}
    void* Allocate(size_t size) override
    {
        // Buffer sizes are 32 bits wide, so larger requests are refused before the cast. Where
        // long has 32 bits, a size of 2 GiB or more turns negative in the cast and allocateBuffer
        // refuses it.
        return size > 0xFFFFFFFFu ? nullptr : CustomAllocator::allocateBuffer(long(size), 0, mOwner);
    }
    void Deallocate(void* pointer) override { CustomAllocator::deAllocateBuffer(pointer, mOwner); }

private:
    CustomAllocator* mOwner;
};

CustomAllocator::CustomAllocator() : mBridge(new AllocatorBridge(this)) {}

CustomAllocator::~CustomAllocator()
{
    std::lock_guard<std::mutex> lock(mLock);
    // Blocks still in the map lose the reference that kept them for the codec, so a session has to
    // be closed before its allocator goes.
    mSource = nullptr;
    mBuffers.clear();
}

void* CustomAllocator::allocateBuffer(long size, unsigned long /*hint*/, void* context)
{
    auto* self = static_cast<CustomAllocator*>(context);
    if (!self || size <= 0 || uint64_t(size) > 0xFFFFFFFFu)
        return nullptr;
    // This takes a copy under the lock and calls it without the lock, so a slow source does not
    // hold up other threads that free or look up buffers.
    BufferSource source = self->bufferSource();
    std::shared_ptr<IBuffer> buffer = source ? source(uint32_t(size)) : MallocBuffer::alloc(uint64_t(size));
    // A source may return more than was asked for, but a smaller buffer counts as a failed
    // allocation.
    if (!buffer || !buffer->data || buffer->size < uint64_t(size))
        return nullptr;
    std::lock_guard<std::mutex> lock(self->mLock);
    // This reference keeps the buffer alive while the codec has nothing but the raw pointer.
    self->mBuffers[buffer->data] = buffer;
    return buffer->data;
}

void CustomAllocator::deAllocateBuffer(void* pointer, void* context)
{
    auto* self = static_cast<CustomAllocator*>(context);
    if (!self)
        return;
    std::shared_ptr<IBuffer> dropped;
    {
        std::lock_guard<std::mutex> lock(self->mLock);
        auto it = self->mBuffers.find(pointer);
        // A pointer that was not lent, or was already given back, is ignored.
        if (it == self->mBuffers.end())
            return;
        dropped = std::move(it->second);
        self->mBuffers.erase(it);
    }
    // The last reference may go back to a pool: outside the lock.
    dropped.reset();
}

std::shared_ptr<IBuffer> CustomAllocator::findBuffer(const void* pointer)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Just the exact start address matches. An empty result tells the compressor's callback that
    // the codec used memory of its own.
    auto it = mBuffers.find(pointer);
    return it == mBuffers.end() ? nullptr : it->second;
}

size_t CustomAllocator::outstanding()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mBuffers.size();
}

void CustomAllocator::setBufferSource(BufferSource source)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Blocks already lent are not affected; the next allocation uses the new source.
    mSource = std::move(source);
}

BufferSource CustomAllocator::bufferSource()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mSource;
}

std::shared_ptr<IBuffer> CMBlockBufferWrapper::create(unsigned int size) { return MallocBuffer::alloc(size); }

// May be called more than once: the destructor calls it again after an explicit release.
void CMBlockBufferWrapper::release()
{
    data = nullptr;
    size = 0;
    block = nullptr;
    capacity = 0;
    mBlock.reset();
}

CVPixelBufferWrapper::CVPixelBufferWrapper(std::shared_ptr<PixelBuffer> picture,
                                           std::shared_ptr<CustomAllocator> allocator)
    : mPicture(std::move(picture)), mAllocator(std::move(allocator))
{
    // The source is copied now, so a later prepare does not change where create gets its buffers.
    if (mAllocator)
        mSource = mAllocator->bufferSource();
    // The size fields hold 32 bits. A larger picture is not exposed at all, and the decompressor's
    // encode checks data for that case.
    if (mPicture && mPicture->dataSize <= 0xFFFFFFFFu) {
        data = mPicture->baseAddress;
        block = mPicture->baseAddress;
        size = capacity = uint32_t(mPicture->dataSize);
    }
}

CVPixelBufferWrapper::~CVPixelBufferWrapper()
{
    release();
    mSource = nullptr;
}

std::shared_ptr<IBuffer> CVPixelBufferWrapper::create(unsigned int n)
{
    return mSource ? mSource(n) : MallocBuffer::alloc(n);
}

void CVPixelBufferWrapper::release()
{
    data = nullptr;
    size = 0;
    block = nullptr;
    capacity = 0;
    // The picture goes before the allocator, because freeing its memory may call back into the
    // allocator. mSource is kept, so create still works after a release.
    mPicture.reset();
    mAllocator.reset();
}

namespace {

void frameEncodedCallbackFunc(void* /*outputRef*/, void* frameRef, int32_t status, const EncodedSample* sample)
{
    // frameRef is the compressor that encode passed to EncodeFrame; the session-wide reference is
    // not needed.
    if (frameRef)
        static_cast<VideoToolboxCompressor*>(frameRef)->frameEncodedCallback(status, sample);
}

// The status is not passed on: encode judges a decode by whether a picture arrived.
void frameDecodedCallbackFunc(void* /*outputRef*/, void* frameRef, int32_t /*status*/,
                              const std::shared_ptr<PixelBuffer>& picture, int64_t, int64_t)
{
    if (frameRef)
        static_cast<VideoToolboxDecompressor*>(frameRef)->frameDecodedCallback(picture);
}

} // namespace

// The mutex guards outputs, status and rowBytes, which the callback shares with encode. The
// session, format and timeStamp are used without it and belong to the thread that calls prepare
// and encode.
class VideoToolboxCompressor::Context {
public:
    Context() : allocator(std::make_shared<CustomAllocator>()) {}
    // Closing here matters because members are destroyed in reverse order: the allocator reference
    // would otherwise go before the session that draws from it.
    ~Context() { closeCompressionSession(); }

    int32_t createCompressionSession(const ClipFormat& target, bool flag601)
    {
        closeCompressionSession();
        const int32_t status = CompressionSession::Create(
            target.image.width, target.image.height, codeOf(target), target.frameDuration, target.frameDurationScale,
            allocator->cfAllocator(), frameEncodedCallbackFunc, this, session);
        if (status != 0)
            return status;
        if (target.image.type != ImageFormat::DVCPRO) {
            const uint32_t dominance = target.image.fieldOrder;
            // Field order 3 gives a field count of 2 with the late line first, and 2 the same
            // count with the early line first. Any other value gives a count of 1, and the loop
            // below then skips the field detail.
            const bool twoFields = dominance == 2 || dominance == 3;
            const std::pair<Property, int> properties[] = {
                {Property::FieldCount, twoFields ? 2 : 1},
                {Property::FieldDetail,
                 dominance == 3 ? Vyn::VideoCodec::kFieldFirstLineLate : Vyn::VideoCodec::kFieldFirstLineEarly},
                {Property::ColorPrimaries,
                 flag601 ? Vyn::VideoCodec::kPrimariesSMPTE_C : Vyn::VideoCodec::kPrimariesITU_R_709_2},
                {Property::TransferFunction, Vyn::VideoCodec::kTransferITU_R_709_2},
                {Property::YCbCrMatrix,
                 flag601 ? Vyn::VideoCodec::kMatrixITU_R_601_4 : Vyn::VideoCodec::kMatrixITU_R_709_2},
            };
            for (const auto& p : properties) {
                if (p.first == Property::FieldDetail && !twoFields)
                    continue;
                // The first property the session refuses ends the set-up with its status.
                const int32_t s = session->SetProperty(p.first, p.second);
                if (s != 0)
                    return s;
            }
        }
        // Recorded last, so that the format describes a session that accepted all its settings.
        format = target;
        rec601 = flag601;
        return 0;
    }

    void closeCompressionSession()
    {
        if (!session)
            return;
        // Frames still in work are finished first, while the Context their callbacks write to
        // exists. The mutex must not be held here, since those callbacks lock it.
        session->CompleteFrames();
        session->Invalidate();
        session.reset();
        format = ClipFormat();
        rec601 = false;
        timeStamp = 0;
        std::lock_guard<std::mutex> lock(mutex);
        rowBytes = 0;
    }

    std::unique_ptr<CompressionSession> session;
    ClipFormat format;
    bool rec601 = false;
    int64_t timeStamp = 0;
    std::shared_ptr<CustomAllocator> allocator;
    int rowBytes = 0;
    std::map<int64_t, std::shared_ptr<IBuffer>> outputs; // delivered, by presentation time
    int status = 0;
    std::mutex mutex;
    std::condition_variable outputReady;
};

VideoToolboxCompressor::VideoToolboxCompressor() : mContext(new Context) {}
VideoToolboxCompressor::~VideoToolboxCompressor() = default;

bool VideoToolboxCompressor::prepare(const ClipFormat& target, bool rec601, BufferSource bufferSource)
{
    Context& c = *mContext;
    // The source is replaced even when the session below is kept, so each prepare can direct
    // output to other buffers.
    c.allocator->setBufferSource(std::move(bufferSource));
    if (c.session && codeOf(target) == codeOf(c.format) && target.image.width == c.format.image.width
        && target.image.height == c.format.image.height && target.image.fieldOrder == c.format.image.fieldOrder
        && target.frameDurationScale == c.format.frameDurationScale && rec601 == c.rec601)
        return true;
    c.closeCompressionSession();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Closing may have delivered late frames, and the new session counts time from 0 again. An
        // old entry with the same time could otherwise be taken for a new frame.
        c.outputs.clear();
    }
    return c.createCompressionSession(target, rec601) == 0;
}

std::shared_ptr<IBuffer> VideoToolboxCompressor::encode(const ClipFormat& source, const void* pixels, int& rowBytes)
{
    Context& c = *mContext;
    rowBytes = 0;
    if (!c.session || !pixels)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Cleared before the frame is submitted, so that an earlier error cannot end the wait
        // below and a callback during EncodeFrame is not overwritten.
        c.status = 0;
    }
    // Advancing comes first, so with a duration of 1001 the frames are stamped 1001, 2002, 3003.
    c.timeStamp += c.format.frameDuration;
    const int64_t pts = c.timeStamp;
    bool asynchronous = false;
    // Called without the mutex: the callback may run inside this call, and locking the mutex twice
    // on one thread would hang.
    const int32_t submitted = c.session->EncodeFrame(
        static_cast<const uint8_t*>(pixels), codeOf(source), source.image.width, source.image.height,
        UncompressedRowBytes(source.image), pts, c.format.frameDuration, this, &asynchronous);
    std::unique_lock<std::mutex> lock(c.mutex);
    // A status the callback has already reported is kept in preference to the submit result.
    if (submitted != 0 && c.status == 0)
        c.status = submitted;
    // The condition is tested before sleeping, so a callback that came before the lock was taken
    // is not missed. A non-zero status ends the wait without output.
    if (submitted == 0 && asynchronous)
        c.outputReady.wait(lock, [&] { return c.outputs.count(pts) || c.status != 0; });
    std::shared_ptr<IBuffer> out;
    auto it = c.outputs.find(pts);
    if (it != c.outputs.end())
        out = std::move(it->second);
    // Outputs of earlier frames that nobody took are dropped with this one's entry.
    c.outputs.erase(c.outputs.begin(), c.outputs.upper_bound(pts));
    rowBytes = c.rowBytes;
    return out;
}

void VideoToolboxCompressor::frameEncodedCallback(int status, const void* opaque)
{
    Context& c = *mContext;
    const auto* sample = static_cast<const EncodedSample*>(opaque);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.status = status;
    if (sample && sample->data && sample->size <= 0xFFFFFFFFu) {
        // Takes the allocator's lock while holding this mutex. The allocator does not take this
        // mutex itself, so the order cannot reverse.
        std::shared_ptr<IBuffer> output = c.allocator->findBuffer(sample->data);
        c.rowBytes = 0;
        if (output) {
            // The codec's block carries padding behind the payload.
            output->size = uint32_t(sample->size);
        } else {
            // The wrapper shares ownership of the codec's block, which keeps the data pointer
            // valid after the callback returns.
            auto wrapper = std::make_shared<CMBlockBufferWrapper>(sample->block);
            wrapper->data = const_cast<uint8_t*>(sample->data);
            wrapper->block = wrapper->data;
            wrapper->size = wrapper->capacity = uint32_t(sample->size);
            output = wrapper;
        }
        // encode looks for exactly this time, so the encoder has to hand back the pts it was
        // given.
        c.outputs[sample->pts] = output;
    }
    c.outputReady.notify_one();
}

int VideoToolboxCompressor::lastStatus()
{
    // The callback may write the status from another thread.
    std::lock_guard<std::mutex> lock(mContext->mutex);
    return mContext->status;
}

std::string VideoToolboxCompressor::encoderName() const
{
    return mContext->session ? mContext->session->EncoderName() : "";
}

bool VideoToolboxCompressor::directRendering() const
{
    return mContext->session && mContext->session->DirectRendering();
}

// The stamp of the latest frame submitted, counting failed ones; closing the session sets it back
// to 0.
int64_t VideoToolboxCompressor::timeStamp() const { return mContext->timeStamp; }

// There is no lock here: the callback has to store its picture before DecodeFrame returns, because
// encode reads decodedImage straight after.
class VideoToolboxDecompressor::Context {
public:
    Context() : allocator(std::make_shared<CustomAllocator>()) {}
    ~Context() { closeDecompressionSession(); }

    int32_t createDecompressionSession(const ClipFormat& source, const ClipFormat& target,
                                       VideoToolboxDecompressor* owner)
    {
        DecompressionSettings s;
        s.codec = codeOf(source);
        s.width = source.image.width;
        s.height = source.image.height;
        // Compressed data has no rows, so rowBytes is left at its default for it.
        if (!compressedType(source.image.type))
            s.rowBytes = UncompressedRowBytes(source.image);
        s.targetFourCC = codeOf(target);
        s.targetWidth = target.image.width;
        s.targetHeight = target.image.height;
        // The target's full row length goes in as the alignment, its own rowSize when it has one.
        s.rowAlignment = UncompressedRowBytes(target.image);
        const int32_t status =
            DecompressionSession::Create(s, allocator->cfAllocator(), frameDecodedCallbackFunc, owner, session);
        if (status != 0) {
            std::fprintf(stderr, "VTDecompressionSessionCreate() failed (%d)\n", int(status));
            // Without a session encode returns empty and the next prepare tries again.
            session.reset();
            return status;
        }
        sourceFormat = source;
        targetFormat = target;
        return 0;
    }

    void closeDecompressionSession()
    {
        sourceFormat = ClipFormat();
        targetFormat = ClipFormat();
        timeStamp = 0;
        if (session) {
            session->Invalidate();
            session.reset();
        }
    }

    ClipFormat sourceFormat;
    ClipFormat targetFormat;
    std::unique_ptr<DecompressionSession> session;
    int64_t timeStamp = 0;
    std::shared_ptr<CustomAllocator> allocator;
    std::shared_ptr<PixelBuffer> decodedImage;
};

VideoToolboxDecompressor::VideoToolboxDecompressor() : mContext(new Context) {}
VideoToolboxDecompressor::~VideoToolboxDecompressor() = default;

bool VideoToolboxDecompressor::prepare(const ClipFormat& source, const ClipFormat& target, BufferSource bufferSource)
{
    Context& c = *mContext;
    c.allocator->setBufferSource(std::move(bufferSource));
    // This is a reference to the stored format, which closing resets, so it must not be read after
    // the close below.
    const ClipFormat& t = c.targetFormat;
    if (c.session && codeOf(target) == codeOf(t) && target.image.width == t.image.width
        && target.image.height == t.image.height && target.image.fieldOrder == t.image.fieldOrder
        && target.frameDurationScale == t.frameDurationScale)
        return true;
    c.closeDecompressionSession();
    return c.createDecompressionSession(source, target, this) == 0;
}

std::shared_ptr<IBuffer> VideoToolboxDecompressor::encode(const void* data, int64_t size, int& rowBytes)
{
    Context& c = *mContext;
    // A picture left from a failed frame would block every later one.
    c.decodedImage.reset();
    // On this and the later empty returns rowBytes keeps the caller's value.
    if (!c.session || !data || size <= 0)
        return nullptr;
    c.timeStamp += c.targetFormat.frameDuration;
    // Time has already advanced by one duration, so a frame that fails still takes its place and
    // later stamps do not move. The result of the call is not read; the picture decides.
    c.session->DecodeFrame(static_cast<const uint8_t*>(data), size_t(size), c.timeStamp,
                           c.targetFormat.frameDuration, this);
    if (!c.decodedImage)
        return nullptr;
    // The wrapper shares the allocator, so a picture can outlive the decompressor and still return
    // its memory.
    auto wrapper = std::make_shared<CVPixelBufferWrapper>(std::move(c.decodedImage), c.allocator);
    c.decodedImage.reset();
    if (!wrapper->data)
        return nullptr;
    // Callers must step by this value, which comes from the picture itself and not from the
    // requested target.
    rowBytes = int(wrapper->picture()->bytesPerRow);
    return wrapper;
}

void VideoToolboxDecompressor::frameDecodedCallback(const std::shared_ptr<PixelBuffer>& picture)
{
    // An empty picture leaves encode with nothing to return, and a second one in the same call
    // replaces the first.
    mContext->decodedImage = picture;
}

int64_t VideoToolboxDecompressor::timeStamp() const { return mContext->timeStamp; }

} // namespace MediaLib
