/*
 * On event "scac" Notify reads the availability afresh and emits it; flush sends the same code
 * itself, so replay and live events share one path. APIStillCapture adds a direct read and the
 * capture command, and both leave an unbound wrapper alone.
 */
#include "APIStillCapture.h"

#include "APIRows.h"

// ---- APIStillCaptureCallback ---------------------------------------------------------------

APIStillCaptureCallback::APIStillCaptureCallback(QObject* parent) : APICallback(parent) {}

APIStillCaptureCallback::APIStillCaptureCallback(IVynSwitcherStillCapture* capture, QObject* parent)
    : APICallback(parent)
{
    setInterface(capture);
}

APIStillCaptureCallback::~APIStillCaptureCallback() { unbind(); }

HRESULT APIStillCaptureCallback::Notify(uint32_t eventType)
{
    IVynSwitcherStillCapture* c = interface;
    if (!c)
        return 0;
    if (eventType == VynFourCC("scac"))
        API_ROW(apiOnSuccess, bool, c->IsAvailable, isAvailableChanged);
    return 0;
}

void APIStillCaptureCallback::flush()
{
    if (interface)
        Notify(VynFourCC("scac"));
}

// ---- APIStillCapture -----------------------------------------------------------------------

APIStillCapture::APIStillCapture(QObject* parent) : APIStillCaptureCallback(parent) {}

APIStillCapture::APIStillCapture(IVynSwitcherStillCapture* capture, QObject* parent)
    : APIStillCaptureCallback(capture, parent)
{
}

// unbind runs here and again in the base destructor, so it has to tolerate a second call.
APIStillCapture::~APIStillCapture() { unbind(); }

bool APIStillCapture::isAvailable() const
{
    bool available = false;
    // A failed read and a real "not available" both come back as false.
    return interface && apiOnSuccess(interface->IsAvailable(&available)) && available;
}

void APIStillCapture::captureStill()
{
    if (interface)
        interface->CaptureStill();
}
