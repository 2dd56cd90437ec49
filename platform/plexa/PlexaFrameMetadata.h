// The capture-card driver's per-frame metadata extension: items by four-character id, read as
// floating-point values; a negative result means the frame does not carry the item. Only what
// the media library reads is declared here; the driver binding completes the interface.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>

using PlexaFrameMetadataID = uint32_t;

// HDR mastering-display items.
enum : PlexaFrameMetadataID {
    plexaFrameMetadataHDRDisplayPrimariesGreenX = 0x68646778, // 'hdgx'
    plexaFrameMetadataHDRDisplayPrimariesGreenY = 0x68646779, // 'hdgy'
    plexaFrameMetadataHDRDisplayPrimariesBlueX = 0x68646278,  // 'hdbx'
    plexaFrameMetadataHDRDisplayPrimariesBlueY = 0x68646279,  // 'hdby'
    plexaFrameMetadataHDRDisplayPrimariesRedX = 0x68647278,   // 'hdrx'
    plexaFrameMetadataHDRDisplayPrimariesRedY = 0x68647279,   // 'hdry'
    plexaFrameMetadataHDRWhitePointX = 0x68647778,            // 'hdwx'
    plexaFrameMetadataHDRWhitePointY = 0x68647779,            // 'hdwy'
    plexaFrameMetadataHDRMaxDisplayMasteringLuminance = 0x68646d6c, // 'hdml'
    plexaFrameMetadataHDRMinDisplayMasteringLuminance = 0x686d696c, // 'hmil'
};

class IPlexaVideoFrameMetadataExtensions : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetFloat(PlexaFrameMetadataID id, double* value) = 0;

protected:
    virtual ~IPlexaVideoFrameMetadataExtensions() = default;
};
