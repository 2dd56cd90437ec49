/*
 * Thin free functions over the frame object, so that the transfers can make, read and count
 * references on a frame without knowing its class.
 */
#include "TransferFrames.h"

#include "CVynSwitcherFrame.h"

namespace VynTransferFrames {

IVynSwitcherFrame* Create(HRESULT& result, uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    // Set first, so that a null return still carries a failure should CreateInstance leave the
    // result untouched.
    result = E_OUTOFMEMORY;
    return CVynSwitcherFrame::CreateInstance(result, pixelFormat, width, height);
}

bool Describe(IVynSwitcherFrame* frame, Info& out)
{
    if (!frame)
        return false;
    void* bytes = nullptr;
    // Nothing is written to out before this check passes.
    if (frame->GetBytes(&bytes) != S_OK || !bytes)
        return false;
    out.width = frame->GetWidth();
    out.height = frame->GetHeight();
    out.rowBytes = frame->GetRowBytes();
    out.pixelFormat = frame->GetPixelFormat();
    out.bytes = static_cast<uint8_t*>(bytes);
    return true;
}

void AddRef(IVynSwitcherFrame* frame)
{
    if (frame)
        frame->AddRef();
}

void Release(IVynSwitcherFrame* frame)
{
    if (frame)
        frame->Release();
}

} // namespace VynTransferFrames
