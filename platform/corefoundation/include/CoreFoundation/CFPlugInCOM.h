// COM base types and result codes of the plug-in model.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

// Gives plug-in code the COM vocabulary on top of the CoreFoundation types: 32-bit result codes,
// interface ids passed by value as UUID bytes, and the IUnknown interface with its id.
typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;

// The cast to 32 bits makes the top bit the sign: 0x80000004 turns negative and so counts as
// failed, while S_FALSE, being 1, counts as success.
#define SUCCEEDED(Status) ((HRESULT)(Status) >= 0)
#define FAILED(Status) ((HRESULT)(Status) < 0)

#define S_OK ((HRESULT)0x00000000L)
#define S_FALSE ((HRESULT)0x00000001L)
#define E_NOTIMPL ((HRESULT)0x80000001L)
#define E_OUTOFMEMORY ((HRESULT)0x80000002L)
#define E_INVALIDARG ((HRESULT)0x80000003L)
#define E_NOINTERFACE ((HRESULT)0x80000004L)
#define E_POINTER ((HRESULT)0x80000005L)
#define E_HANDLE ((HRESULT)0x80000006L)
#define E_ABORT ((HRESULT)0x80000007L)
#define E_FAIL ((HRESULT)0x80000008L)
#define E_ACCESSDENIED ((HRESULT)0x80000009L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)

#define STDMETHODCALLTYPE

// IUnknown: 00000000-0000-0000-C000-000000000046.
#define IUnknownUUID                                                                                       \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorSystemDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    \
                                   0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

#ifdef __cplusplus
class IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef(void) = 0;
    virtual ULONG STDMETHODCALLTYPE Release(void) = 0;

protected:
    // Protected and non-virtual, so an object cannot be deleted through this interface and the
    // vtable keeps just the three slots above.
    ~IUnknown() = default;
};
#endif
