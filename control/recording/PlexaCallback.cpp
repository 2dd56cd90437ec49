/*
 * Turns each preview frame into a signal and ends its own life by reference count.
 */
#include "PlexaCallback.h"

PlexaCallback::PlexaCallback() : QObject(nullptr) {}

HRESULT PlexaCallback::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return HRESULT(0x80000004);
}

ULONG PlexaCallback::AddRef() { return ULONG(++m_refs); }

ULONG PlexaCallback::Release()
{
    // The decremented value is kept locally because m_refs is gone after the delete.
    const int32_t left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT PlexaCallback::DrawFrame(IPlexaVideoFrame*)
{
    emit frameFromPlexa(QString());
    return 0;
}
