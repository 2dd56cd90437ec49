// The frame operations the transfers use: describe a frame, make a new one, count references.
// Everything else in the transfers sees frames only through these.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>

class IVynSwitcherFrame;

namespace VynTransferFrames {

struct Info {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    uint32_t pixelFormat = 0;
    uint8_t* bytes = nullptr;
};

// False when the frame's bytes cannot be reached.
bool Describe(IVynSwitcherFrame* frame, Info& out);
// A new frame with one reference, or null with result set.
IVynSwitcherFrame* Create(HRESULT& result, uint32_t pixelFormat, uint32_t width, uint32_t height);
void AddRef(IVynSwitcherFrame* frame);
void Release(IVynSwitcherFrame* frame);

} // namespace VynTransferFrames
