/*
 * Ties the driver's deck notifications to a delegate. Open registers this object as the driver's
 * callback and Close removes it; in between, each notification is passed to the delegate set at
 * that moment, and its result goes back to the driver.
 */
#include "PlexaDeviceDeckControl.h"

#include "ComQuery.h"

namespace MediaLib {

namespace {
// All bits set, which is -1 as a signed HRESULT and therefore a failure code; the driver gets it
// when no delegate is set.
constexpr HRESULT kNoDelegate = HRESULT(0xFFFFFFFF);
}

PlexaDeviceDeckControl::PlexaDeviceDeckControl(IPlexaDeckControl* deck) : mDeck(deck) {}

PlexaDeviceDeckControl::~PlexaDeviceDeckControl()
{
    if (mDeck)
        mDeck->Release();
}

HRESULT PlexaDeviceDeckControl::Open(int64_t timeScale, int64_t frameDuration, bool dropFrame, unsigned* error)
{
    // Registered before opening, so notifications sent while the deck opens are not lost.
    mDeck->SetCallback(this);
    return mDeck->Open(timeScale, frameDuration, dropFrame, error);
}

HRESULT PlexaDeviceDeckControl::Close(bool standbyOn)
{
    const HRESULT result = mDeck->Close(standbyOn);
    // Removed only after closing, so state changes caused by the close still arrive.
    mDeck->SetCallback(nullptr);
    return result;
}

HRESULT PlexaDeviceDeckControl::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaDeckControlStatusCallback>(this, iid, out, IID_IPlexaDeckControlStatusCallback);
}

ULONG PlexaDeviceDeckControl::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT PlexaDeviceDeckControl::TimecodeUpdate(uint32_t timecode)
{
    // Loaded once into a local: a setDelegate(nullptr) between the test and the call cannot make
    // the call go through null.
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackTimecodeUpdate(timecode) : kNoDelegate;
}

HRESULT PlexaDeviceDeckControl::VTRControlStateChanged(uint32_t state, uint32_t error)
{
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackVTRControlStateChanged(state, error) : kNoDelegate;
}

HRESULT PlexaDeviceDeckControl::DeckControlEventReceived(uint32_t event, uint32_t error)
{
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackDeckControlEventReceived(event, error) : kNoDelegate;
}

HRESULT PlexaDeviceDeckControl::DeckControlStatusChanged(uint32_t flags, uint32_t mask)
{
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackDeckControlStatusChanged(flags, mask) : kNoDelegate;
}

} // namespace MediaLib
