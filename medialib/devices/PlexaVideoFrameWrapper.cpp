/*
 * Lets the driver read a packet's video stream as a frame, with a second wrapper for the other eye
 * and metadata taken from the stream's format. The constructor settles which stream is shown and
 * which one is the main one, then caches its format and buffer; the getters work mostly from
 * these. Two things are made on first request and then kept: the aligned copy of the picture and
 * the right-eye wrapper. mLock guards both, so driver threads may ask at the same time. The shared
 * packet pointer keeps the picture alive for as long as a wrapper is referenced.
 */
#include "PlexaVideoFrameWrapper.h"

#include "ComQuery.h"
#include "MediaClip.h"
#include "MediaStream.h"
#include "PlexaVideoMode.h"

#include <cstring>

namespace MediaLib {

namespace {
// Tests the low four address bits: an address ending in 0x30 passes, one ending in 0x38 leaves 8
// and fails.
bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }
} // namespace

// The packet must not be null, as it is used at once.
PlexaVideoFrameWrapper::PlexaVideoFrameWrapper(std::shared_ptr<MediaPacket> packet, bool lineShift, int streamId)
    : mPacket(std::move(packet)), mLineShift(lineShift), mStreamId(streamId)
{
    auto& streams = mPacket->dataStore();
    // With a clip, the main stream is the one mapped to index 0, or id 1000 if the packet does not
    // contain that one. Without a clip it is the first stream in the packet, and an empty packet
    // keeps the default id 0.
    if (mPacket->metaData.clip) {
        mMainStreamId = mPacket->metaData.clip->getMappedVideoStreamId(0);
        if (!streams.count(mMainStreamId))
            mMainStreamId = 1000;
    } else if (!streams.empty()) {
        mMainStreamId = streams.begin()->first;
    }
    if (mStreamId == -1)
        mStreamId = mMainStreamId;
    // If the stream is not in the packet, the format keeps its defaults and there is no buffer, so
    // GetBytes() reports E_FAIL.
    auto it = streams.find(mStreamId);
    if (it != streams.end()) {
        MediaData& data = it->second;
        mFormat = data.format;
        mBuffer = data.front();
        // A failed stream loses its buffer only if it also has no image format; a failed one that
        // still describes a picture keeps whatever buffer it has.
        if (data.isFailed() && mFormat.image.type == ImageFormat::NoImage)
            mBuffer.reset();
    }
    mPixelFormat = PlexaVideoMode::MLToVynPixelFormat(mFormat.image.type);
    // Bit 1 is set on every frame and bit 0 copies the lowest orientation bit, so the value is
    // either 2 or 3.
    mFrameFlags = (mFormat.image.orientation & 1u) | 2u;
}

// Gives back only this wrapper's own reference; a driver still holding the right eye keeps it, and
// through it the packet, alive.
PlexaVideoFrameWrapper::~PlexaVideoFrameWrapper()
{
    if (mRightEye)
        mRightEye->Release();
}

// Looked up in the packet at each call rather than cached; a missing stream gives a default time.
MediaTime PlexaVideoFrameWrapper::GetTime()
{
    auto& streams = mPacket->dataStore();
    auto it = streams.find(mStreamId);
    return it != streams.end() ? it->second.time : MediaTime();
}

HRESULT PlexaVideoFrameWrapper::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaVideoFrame, IPlexaVideoFrame3DExtensions, IPlexaVideoFrameMetadataExtensions>(this, iid, out, IID_IPlexaVideoFrame, IID_IPlexaVideoFrame3DExtensions, IID_IPlexaVideoFrameMetadataExtensions);
}

ULONG PlexaVideoFrameWrapper::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// A row size stored in the format wins; otherwise it is computed from the pixel type, and an
// unknown type gives 0.
long PlexaVideoFrameWrapper::GetRowBytes()
{
    if (mFormat.image.rowSize)
        return long(mFormat.image.rowSize);
    const long w = long(mFormat.image.width);
    switch (mFormat.image.type) {
    case ImageFormat::RGB8Bit:
    case ImageFormat::BGR8Bit: return 3 * w;
    case ImageFormat::RGBA8Bit:
    case ImageFormat::ARGB8Bit:
    case ImageFormat::ABGR8Bit:
    case ImageFormat::BGRA8Bit: return 4 * w;
    case ImageFormat::YUV8Bit:
    case ImageFormat::NV12:
    case ImageFormat::YV12:
    case ImageFormat::YUV420: return 2 * w;
    // Whole blocks of 48 pixels in 128 bytes: width 720 gives 15 blocks and 1920 bytes.
    case ImageFormat::YUV10Bit: return ((w + 47) / 48) * 128;
    case ImageFormat::RGB10Bit:
    case ImageFormat::R10l:
    case ImageFormat::R10L:
    case ImageFormat::R10b:
    // Rounds 4 bytes per pixel up to a multiple of 256. Adding 252 is enough because 4 * w is
    // already a multiple of 4: width 1920 stays at 7680, and width 1300 goes from 5200 to 5376.
    case ImageFormat::R10B: return (4 * w + 252) & ~long(0xFF);
    default: return 0;
    }
}

HRESULT PlexaVideoFrameWrapper::GetBytes(void** out)
{
    if (!out)
        return E_POINTER;
    // Also makes sure that two threads asking at once do not both create the aligned copy.
    std::lock_guard<std::mutex> g(mLock);
    if (!mBuffer || !mBuffer->data)
        return E_FAIL;
    uint8_t* data = mBuffer->data;
    if (!aligned16(data)) {
        if (!mAligned) {
            // The buffer's own kind is tried first; if that gives nothing, too little or an
            // unaligned block, a MallocBuffer takes its place. The copy is stored only after it
            // has been filled, so later calls return the same memory.
            std::shared_ptr<IBuffer> copy = mBuffer->create(mBuffer->size);
            if (!copy || !copy->data || copy->size < mBuffer->size || !aligned16(copy->data))
                copy = MallocBuffer::alloc(mBuffer->size);
            if (!copy || !copy->data || copy->size < mBuffer->size)
                return E_FAIL;
            std::memcpy(copy->data, mBuffer->data, mBuffer->size);
            mAligned = copy;
        }
        data = mAligned->data;
    }
    // Skips one row. GetHeight() reports one line less to match, so a reader stays within the
    // buffer.
    if (mLineShift)
        data += GetRowBytes();
    *out = data;
    return S_OK;
}

// S_FALSE with a null pointer tells the caller that there is no timecode; ancillary data below is
// answered the same way.
HRESULT PlexaVideoFrameWrapper::GetTimecode(uint32_t, IPlexaTimecode** timecode)
{
    if (timecode)
        *timecode = nullptr;
    return S_FALSE;
}

HRESULT PlexaVideoFrameWrapper::GetAncillaryData(IPlexaVideoFrameAncillary** ancillary)
{
    if (ancillary)
        *ancillary = nullptr;
    return S_FALSE;
}

// Prefers the format the packet holds now and falls back to the one cached at construction if the
// stream is gone.
HRESULT PlexaVideoFrameWrapper::GetFrameRate(int64_t& frameDuration, int64_t& timeScale)
{
    auto& streams = mPacket->dataStore();
    auto it = streams.find(mStreamId);
    const ClipFormat& f = it != streams.end() ? it->second.format : mFormat;
    frameDuration = f.frameDuration;
    timeScale = f.frameDurationScale;
    return S_OK;
}

// Only the main stream counts as the left eye; any other stream presents itself as the right one.
uint32_t PlexaVideoFrameWrapper::Get3DPackingFormat()
{
    return mStreamId == mMainStreamId ? plexaVideo3DPackingLeftOnly : plexaVideo3DPackingRightOnly;
}

// The right eye is created once and then reused, and each caller gets its own reference. S_FALSE
// with a null pointer means mono: this wrapper is not the main stream, the packet has fewer than
// two streams or no clip, or no second picture was found.
HRESULT PlexaVideoFrameWrapper::GetFrameForRightEye(IPlexaVideoFrame** out)
{
    if (!out)
        return S_FALSE;
    std::lock_guard<std::mutex> g(mLock);
    if (mRightEye) {
        mRightEye->AddRef();
        *out = mRightEye;
        return S_OK;
    }
    *out = nullptr;
    auto& streams = mPacket->dataStore();
    const auto& clip = mPacket->metaData.clip;
    if (mStreamId != mMainStreamId || streams.size() < 2 || !clip)
        return S_FALSE;
    int chosen = -1;
    // The clip's mapping for index 1 has priority, provided that stream carries images.
    const int mapped = clip->getMappedVideoStreamId(1);
    if (mapped >= 0) {
        auto stream = clip->getStream(mapped);
        if (stream && stream->getCodecFormat().image.type != ImageFormat::NoImage)
            chosen = mapped;
    }
    // Otherwise the first other stream in the packet that is video and has not failed is taken.
    if (chosen < 0) {
        for (auto& e : streams)
            if (!e.second.isFailed() && e.first != mMainStreamId && e.second.isVideo()) {
                chosen = e.first;
                break;
            }
    }
    if (chosen < 0)
        return S_FALSE;
    // The reference from new stays with this wrapper until its destructor; the AddRef() below is
    // the caller's.
    mRightEye = new PlexaVideoFrameWrapper(mPacket, mLineShift, chosen);
    // Both eyes must agree on the main stream, because the right one compares against it to report
    // its packing and to refuse a right eye of its own.
    mRightEye->mMainStreamId = mMainStreamId;
    mRightEye->AddRef();
    *out = mRightEye;
    return S_OK;
}

HRESULT PlexaVideoFrameWrapper::GetInt(PlexaFrameMetadataID id, int64_t* value)
{
    if (!value)
        return E_POINTER;
    if (id == plexaFrameMetadataColorspace) {
        switch (mFormat.image.colourspace) {
        case ImageFormat::Rec601: *value = plexaColorspaceRec601; return S_OK;
        case ImageFormat::Rec709: *value = plexaColorspaceRec709; return S_OK;
        case ImageFormat::Rec2020: *value = plexaColorspaceRec2020; return S_OK;
        // With no colour space set, the width decides: 720 means Rec601, anything else Rec709.
        case ImageFormat::ColourspaceUnset:
            *value = mFormat.image.width == 720 ? plexaColorspaceRec601 : plexaColorspaceRec709;
            return S_OK;
        default: return E_FAIL;
        }
    }
    if (id == plexaFrameMetadataEOTF) {
        *value = mFormat.image.eotf;
        return S_OK;
    }
    return E_NOTIMPL;
}

// Answers only when eotf is 2; for other values each id gives E_NOTIMPL, even if the format holds
// luminance figures. The EOTF itself is available from GetInt() in every case.
HRESULT PlexaVideoFrameWrapper::GetFloat(PlexaFrameMetadataID id, double* value)
{
    if (!value)
        return E_POINTER;
    if (mFormat.image.eotf != 2)
        return E_NOTIMPL;
    const ImageFormat& i = mFormat.image;
    const ColourVolumeParams& v = i.colourVolume;
    switch (id) {
    case plexaFrameMetadataMaxCLL: *value = i.maxCLL; break;
    case plexaFrameMetadataMaxFALL: *value = i.maxFALL; break;
    case plexaFrameMetadataHDRDisplayPrimariesRedX: *value = v.redX; break;
    case plexaFrameMetadataHDRDisplayPrimariesRedY: *value = v.redY; break;
    case plexaFrameMetadataHDRDisplayPrimariesGreenX: *value = v.greenX; break;
    case plexaFrameMetadataHDRDisplayPrimariesGreenY: *value = v.greenY; break;
    case plexaFrameMetadataHDRDisplayPrimariesBlueX: *value = v.blueX; break;
    case plexaFrameMetadataHDRDisplayPrimariesBlueY: *value = v.blueY; break;
    case plexaFrameMetadataHDRWhitePointX: *value = v.whitePointX; break;
    case plexaFrameMetadataHDRWhitePointY: *value = v.whitePointY; break;
    case plexaFrameMetadataHDRMaxDisplayMasteringLuminance: *value = v.maxLuminance; break;
    case plexaFrameMetadataHDRMinDisplayMasteringLuminance: *value = v.minLuminance; break;
    default: return E_NOTIMPL;
    }
    return S_OK;
}

// No flag, string or byte metadata is offered, and the output arguments are left untouched.
HRESULT PlexaVideoFrameWrapper::GetFlag(PlexaFrameMetadataID, bool*) { return E_NOTIMPL; }
HRESULT PlexaVideoFrameWrapper::GetString(PlexaFrameMetadataID, CFStringRef*) { return E_NOTIMPL; }
HRESULT PlexaVideoFrameWrapper::GetBytes(PlexaFrameMetadataID, void*, uint32_t*) { return E_NOTIMPL; }

} // namespace MediaLib
