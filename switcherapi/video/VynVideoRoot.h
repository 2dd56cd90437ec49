// What the video objects need of their root switcher object: sending, the input map, the
// capabilities that decide which interfaces they serve, the video mode and the reference count
// they forward to. The library implements it over CVynSwitcher (VynVideoFactory.cpp); unit tests
// implement it with a fake that records the sends.
#pragma once

#include "VideoModes.h"

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VynVideoRoot {
public:
    virtual ~VynVideoRoot() = default;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // An outgoing atom in wire order; 0, or 0x80000008 when it cannot be sent.
    virtual HRESULT SendAtom(const uint8_t* wireAtom) = 0;
    virtual bool IsInputIdValid(int64_t inputId) = 0;
    virtual HRESULT GetProductId(uint32_t* productId) = 0;
    // The current video mode's row; never null (the default row for unknown modes).
    virtual const VideoModeRow* GetVideoModeInfo() = 0;
    // Top-level capabilities.
    virtual bool HasDVETransition() = 0;
    virtual bool HasStingerTransition() = 0;
    // "_top": the keyers use the advanced chroma key in place of the classic one.
    virtual bool HasAdvancedChroma() = 0;
    virtual uint32_t GetMultiViewCount() = 0;
    // Label class of the multiview labels: 0, 1 or 2.
    virtual uint8_t GetLabelClass() = 0;
    // Hands a rendered input label to the transfer queue (slot = input id); 0 when queued.
    virtual HRESULT QueueLabelUpload(uint32_t slot, const uint8_t* image, uint32_t size) = 0;
};

// Label images: the byte size of a class and the renderer (1 byte per pixel). The renderer gives
// false when it cannot render.
uint32_t VynLabelSize(uint8_t labelClass);
bool VynRenderLabel(const std::string& text, uint8_t labelClass, std::vector<uint8_t>& image);
