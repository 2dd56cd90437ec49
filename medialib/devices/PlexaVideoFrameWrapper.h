// One video stream of a media packet presented to the card output as a driver frame, without
// copying the picture (unless its data is not 16-byte aligned: then it is copied once into an
// aligned buffer the wrapper owns; the packet's bytes are never moved). The stereo extension
// yields the other eye's stream as a second wrapper; the metadata extension answers the stream's
// colour space and HDR values. With lineShift the picture is presented from its second line on.
#pragma once

#include "MediaPacket.h"
#include "PlexaAPI.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace MediaLib {

class PlexaVideoFrameWrapper final : public IPlexaVideoFrame,
                                     public IPlexaVideoFrame3DExtensions,
                                     public IPlexaVideoFrameMetadataExtensions {
public:
    // streamId -1: the packet's main video stream.
    PlexaVideoFrameWrapper(std::shared_ptr<MediaPacket> packet, bool lineShift, int streamId = -1);

    MediaTime GetTime();
    // The packet presented (the meter reads its seek flag).
    const std::shared_ptr<MediaPacket>& packet() const { return mPacket; }

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    long GetWidth() override { return long(mFormat.image.width); }
    long GetHeight() override { return long(mFormat.image.height) - (mLineShift ? 1 : 0); }
    long GetRowBytes() override;
    PlexaPixelFormat GetPixelFormat() override { return mPixelFormat; }
    uint32_t GetFlags() override { return mFrameFlags; }
    HRESULT GetBytes(void** buffer) override;
    HRESULT GetTimecode(uint32_t format, IPlexaTimecode** timecode) override;
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** ancillary) override;

    HRESULT GetFrameRate(int64_t& frameDuration, int64_t& timeScale);
    uint32_t Get3DPackingFormat() override;
    HRESULT GetFrameForRightEye(IPlexaVideoFrame** rightEye) override;

    HRESULT GetInt(PlexaFrameMetadataID id, int64_t* value) override;
    HRESULT GetFloat(PlexaFrameMetadataID id, double* value) override;
    HRESULT GetFlag(PlexaFrameMetadataID id, bool* value) override;
    HRESULT GetString(PlexaFrameMetadataID id, CFStringRef* value) override;
    HRESULT GetBytes(PlexaFrameMetadataID id, void* buffer, uint32_t* size) override;

    int streamId() const { return mStreamId; }
    int mainStreamId() const { return mMainStreamId; }

private:
    ~PlexaVideoFrameWrapper() override;

    std::atomic<uint32_t> mRefs{1};
    std::shared_ptr<MediaPacket> mPacket;
    ClipFormat mFormat;
    uint32_t mPixelFormat = 0;
    uint32_t mFrameFlags = 0;
    std::shared_ptr<IBuffer> mBuffer;
    std::shared_ptr<IBuffer> mAligned; // the aligned copy, when one was needed
    bool mLineShift;
    int mStreamId;
    int mMainStreamId = 0;
    PlexaVideoFrameWrapper* mRightEye = nullptr;
    std::mutex mLock;
};

} // namespace MediaLib
