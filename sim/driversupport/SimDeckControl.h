// The commands of a simulated deck control: each is logged under "IPlexaDeckControl::<name>"
// and fails when a failure is injected for it (failNext). Derived gives the error the commands
// with an error argument report, and GetCurrentState and SetCallback.
#pragma once

#include "PlexaAPI.h"
#include "SimDriverState.h"

#include <string>

namespace simdriver {

// Turns deck commands into a name and an outcome, moving no transport. Commands without an error
// argument go straight to result, which decides between E_FAIL and S_OK; the others go through
// command, which calls result and then fills in the deck error from commandError. Positions,
// speeds and flags passed in are ignored. Base must declare these methods as virtual with the same
// signatures, and its constructors are inherited.
template <typename Base>
class SimDeckCommands : public Base {
public:
    using Base::Base;

    HRESULT Open(PlexaTimeScale, PlexaTimeValue, bool, uint32_t* e) override { return command("Open", e); }
    HRESULT Close(bool) override { return result("Close"); }
    HRESULT SetStandby(bool) override { return result("SetStandby"); }
    HRESULT Play(uint32_t* e) override { return command("Play", e); }
    HRESULT Stop(uint32_t* e) override { return command("Stop", e); }
    HRESULT TogglePlayStop(uint32_t* e) override { return command("TogglePlayStop", e); }
    HRESULT Eject(uint32_t* e) override { return command("Eject", e); }
    HRESULT GoToTimecode(uint32_t, uint32_t* e) override { return command("GoToTimecode", e); }
    HRESULT FastForward(bool, uint32_t* e) override { return command("FastForward", e); }
    HRESULT Rewind(bool, uint32_t* e) override { return command("Rewind", e); }
    HRESULT StepForward(uint32_t* e) override { return command("StepForward", e); }
    HRESULT StepBack(uint32_t* e) override { return command("StepBack", e); }
    HRESULT Jog(double, uint32_t* e) override { return command("Jog", e); }
    HRESULT Shuttle(double, uint32_t* e) override { return command("Shuttle", e); }
    // Hands out no timecode object: even with S_OK the caller gets null, unless a derived class
    // overrides this.
    HRESULT GetTimecode(IPlexaTimecode** tc, uint32_t* e) override
    {
        // Cleared before the outcome is known, so an injected failure leaves no stale pointer
        // either.
        if (tc)
            *tc = nullptr;
        return command("GetTimecode", e);
    }
    HRESULT SetPreroll(uint32_t) override { return result("SetPreroll"); }
    HRESULT SetExportOffset(int32_t) override { return result("SetExportOffset"); }
    HRESULT SetCaptureOffset(int32_t) override { return result("SetCaptureOffset"); }
    HRESULT StartExport(uint32_t, uint32_t, uint32_t, uint32_t* e) override { return command("StartExport", e); }
    HRESULT StartCapture(bool, uint32_t, uint32_t, uint32_t* e) override { return command("StartCapture", e); }
    HRESULT Abort() override { return result("Abort"); }

protected:
    // The error a command reports through its error argument.
    virtual uint32_t commandError() = 0;

    HRESULT result(const char* method)
    {
        // Play, for example, asks for "IPlexaDeckControl::Play". The temporary string lives until
        // failCall returns, so a callee must not keep the pointer.
        return failCall((std::string("IPlexaDeckControl::") + method).c_str()) ? E_FAIL : S_OK;
    }

private:
    HRESULT command(const char* method, uint32_t* error)
    {
        const HRESULT r = result(method);
        // Written on failure as well as success, so the deck error and the HRESULT vary
        // independently. With a null pointer commandError isn't called.
        if (error)
            *error = commandError();
        return r;
    }
};

} // namespace simdriver
