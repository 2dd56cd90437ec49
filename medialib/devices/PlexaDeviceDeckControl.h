// A capture card's deck control: commands pass through to the driver's IPlexaDeckControl with
// their results and deck errors unchanged; the object is the driver's status callback between
// Open and Close and hands each notification to the delegate.
#pragma once

#include "Device.h"
#include "PlexaAPI.h"

#include <atomic>

namespace MediaLib {

// Two roles in one counted object: the application's side calls the commands, the driver's side
// calls the four notifications at the bottom. Commands keep no state here and do not check that
// Open came first, so an early command gets whatever the driver answers. The constructor's
// argument must not be null, as the commands use it untested.
class PlexaDeviceDeckControl final : public DeckControl, public IPlexaDeckControlStatusCallback {
public:
    // Takes over the caller's reference.
    explicit PlexaDeviceDeckControl(IPlexaDeckControl* deck);

    // The error pointer goes to the driver as given, here and in the commands below; nothing is
    // written to it on this side.
    HRESULT Play(unsigned* error) override { return mDeck->Play(error); }
    HRESULT Stop(unsigned* error) override { return mDeck->Stop(error); }
    HRESULT TogglePlayStop(unsigned* error) override { return mDeck->TogglePlayStop(error); }
    HRESULT Eject(unsigned* error) override { return mDeck->Eject(error); }
    HRESULT GoToTimecode(unsigned timecode, unsigned* error) override { return mDeck->GoToTimecode(timecode, error); }
    HRESULT FastForward(bool viewTape, unsigned* error) override { return mDeck->FastForward(viewTape, error); }
    HRESULT Rewind(bool viewTape, unsigned* error) override { return mDeck->Rewind(viewTape, error); }
    HRESULT StepForward(unsigned* error) override { return mDeck->StepForward(error); }
    HRESULT StepBack(unsigned* error) override { return mDeck->StepBack(error); }
    HRESULT Jog(double rate, unsigned* error) override { return mDeck->Jog(rate, error); }
    HRESULT Shuttle(double rate, unsigned* error) override { return mDeck->Shuttle(rate, error); }
    HRESULT SetPreroll(unsigned seconds) override { return mDeck->SetPreroll(seconds); }
    HRESULT SetExportOffset(int fields) override { return mDeck->SetExportOffset(fields); }
    HRESULT StartExport(unsigned in, unsigned out, unsigned mode, unsigned* error) override
    {
        return mDeck->StartExport(in, out, mode, error);
    }
    HRESULT SetCaptureOffset(int fields) override { return mDeck->SetCaptureOffset(fields); }
    HRESULT StartCapture(bool useVITC, unsigned in, unsigned out, unsigned* error) override
    {
        return mDeck->StartCapture(useVITC, in, out, error);
    }
    // Open and Close are the exceptions to plain forwarding, since they also register and remove
    // the callback.
    HRESULT Open(int64_t timeScale, int64_t frameDuration, bool dropFrame, unsigned* error) override;
    HRESULT Close(bool standbyOn) override;
    HRESULT Abort() override { return mDeck->Abort(); }
    HRESULT SetStandby(bool standbyOn) override { return mDeck->SetStandby(standbyOn); }
    HRESULT GetCurrentState(unsigned* mode, unsigned* vtrState, unsigned* flags) override
    {
        return mDeck->GetCurrentState(mode, vtrState, flags);
    }
    HRESULT GetTimecode(IPlexaTimecode** timecode, unsigned* error) override { return mDeck->GetTimecode(timecode, error); }
    // Takes effect from the next notification on and may be called at any time, also before Open.
    // The delegate is not owned; null turns delivery off.
    void setDelegate(DeckControlDelegate* delegate) override { mDelegate = delegate; }

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT TimecodeUpdate(uint32_t timecode) override;
    HRESULT VTRControlStateChanged(uint32_t state, uint32_t error) override;
    HRESULT DeckControlEventReceived(uint32_t event, uint32_t error) override;
    HRESULT DeckControlStatusChanged(uint32_t flags, uint32_t mask) override;

private:
    // Private, so the object cannot live on the stack or be deleted directly; Release ends it when
    // the count reaches 0.
    ~PlexaDeviceDeckControl() override;

    // Starts at 1 for the creator. If the driver adds one while registered, the creator's Release
    // leaves 1 and the object lives until the driver lets go.
    std::atomic<uint32_t> mRefs{1};
    // Atomic because the owner may change it while a notification is reading it on a driver
    // thread.
    std::atomic<DeckControlDelegate*> mDelegate{nullptr};
    // The one reference taken over at construction, given back in the destructor.
    IPlexaDeckControl* mDeck;
};

} // namespace MediaLib
