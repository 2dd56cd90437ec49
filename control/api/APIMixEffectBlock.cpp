/*
 * Turns the event codes of a mix-effect block into typed Qt signals. An event brings just a code,
 * so notify() picks the getter that belongs to it, reads the present value from the block and
 * passes it to the matching signal. flush() sends a fixed list of codes through the same notify(),
 * which gives a new receiver the current state without a real event. Because notify() is virtual,
 * each subclass binds in its own constructor and unbinds in its own destructor.
 */
#include "APIMixEffectBlock.h"

#include "APIRows.h"

// ---- Base ----------------------------------------------------------------------------------

APIMixEffectBlockCallbackBase::APIMixEffectBlockCallbackBase(IVynSwitcherMixEffectBlock* block, QObject* parent)
    : QObject(parent), interface(block)
{
    bind();
}

// Stores the block but leaves sink null. If this constructor did the binding, an event arriving
// before the subclass constructor ran would reach the base notify(), which returns 0, and be lost.
APIMixEffectBlockCallbackBase::APIMixEffectBlockCallbackBase(IVynSwitcherMixEffectBlock* block, QObject* parent,
                                                             Deferred)
    : QObject(parent), interface(block)
{
}

// Needed for an object of the base class itself. After a subclass destructor this is the second
// unbind(), so apiUnbindFixed() has to accept a sink that is already unbound.
APIMixEffectBlockCallbackBase::~APIMixEffectBlockCallbackBase() { unbind(); }

void APIMixEffectBlockCallbackBase::bind() { apiBindFixed(interface, sink, this); }

void APIMixEffectBlockCallbackBase::unbind() { apiUnbindFixed(interface, sink); }

void APIMixEffectBlockCallbackBase::flush() {}

int APIMixEffectBlockCallbackBase::notify(unsigned int) { return 0; }

// ---- Programme and preview -----------------------------------------------------------------

APIMixEffectBlockProgramPreviewCallback::APIMixEffectBlockProgramPreviewCallback(IVynSwitcherMixEffectBlock* block,
                                                                                 QObject* parent)
    : APIMixEffectBlockCallbackBase(block, parent, Deferred())
{
    // The input signals carry VynSwitcherInputId, a name that queued connections must find
    // registered, so this comes before bind() lets events in. The other two wrappers emit bool,
    // int and double, which Qt knows by itself.
    APIMetaTypes::registerAll();
    bind();
}

// Unbinding cannot be left to the base destructor: by then this class's notify() and signals are
// already gone.
APIMixEffectBlockProgramPreviewCallback::~APIMixEffectBlockProgramPreviewCallback() { unbind(); }

int APIMixEffectBlockProgramPreviewCallback::notify(unsigned int eventType)
{
    IVynSwitcherMixEffectBlock* b = interface;
    if (!b)
        return 0;
    switch (eventType) {
    case VynFourCC("pgiC"):
        API_ROW(apiOnSuccess, int64_t, b->GetProgramInput, programInputChanged);
        break;
    case VynFourCC("pviC"):
        API_ROW(apiOnSuccess, int64_t, b->GetPreviewInput, previewInputChanged);
        break;
    case VynFourCC("pvlC"):
        API_ROW(apiOnSuccess, bool, b->GetPreviewLive, previewLiveChanged);
        break;
    // Codes that another wrapper of the same block handles, such as tspC, are dropped here without
    // a signal.
    default:
        break;
    }
    return 0;
}

void APIMixEffectBlockProgramPreviewCallback::flush()
{
    // The order is fixed: preview live, preview input, then programme input, so a receiver hears
    // of the programme input last.
    for (uint32_t code : {VynFourCC("pvlC"), VynFourCC("pviC"), VynFourCC("pgiC")})
        notify(code);
}

// ---- Transition ----------------------------------------------------------------------------

APITransitionCallback::APITransitionCallback(IVynSwitcherMixEffectBlock* block, QObject* parent)
    : APIMixEffectBlockCallbackBase(block, parent, Deferred())
{
    bind();
}

APITransitionCallback::~APITransitionCallback() { unbind(); }

int APITransitionCallback::notify(unsigned int eventType)
{
    IVynSwitcherMixEffectBlock* b = interface;
    if (!b)
        return 0;
    switch (eventType) {
    case VynFourCC("iitC"):
        API_ROW(apiOnSuccess, bool, b->GetInTransition, inTransitionChanged);
        break;
    case VynFourCC("tspC"):
        API_ROW(apiOnSuccess, double, b->GetTransitionPosition, positionChanged);
        break;
    case VynFourCC("tfrC"):
        // Read as uint32_t although the signal takes an int, so the count is converted when it is
        // emitted.
        API_ROW(apiOnSuccess, uint32_t, b->GetTransitionFramesRemaining, framesRemainingChanged);
        break;
    case VynFourCC("pvtC"):
        API_ROW(apiOnSuccess, bool, b->GetPreviewTransition, previewTransitionChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionCallback::flush()
{
    for (uint32_t code : {VynFourCC("iitC"), VynFourCC("tspC"), VynFourCC("tfrC"), VynFourCC("pvtC")})
        notify(code);
}

// ---- Fade to black -------------------------------------------------------------------------

APIFadeToBlackCallback::APIFadeToBlackCallback(IVynSwitcherMixEffectBlock* block, QObject* parent)
    : APIMixEffectBlockCallbackBase(block, parent, Deferred())
{
    bind();
}

APIFadeToBlackCallback::~APIFadeToBlackCallback() { unbind(); }

int APIFadeToBlackCallback::notify(unsigned int eventType)
{
    IVynSwitcherMixEffectBlock* b = interface;
    if (!b)
        return 0;
    switch (eventType) {
    case VynFourCC("fbrC"):
        API_ROW(apiOnSuccess, uint32_t, b->GetFadeToBlackRate, rateChanged);
        break;
    case VynFourCC("ffrC"):
        API_ROW(apiOnSuccess, uint32_t, b->GetFadeToBlackFramesRemaining, framesRemainingChanged);
        break;
    case VynFourCC("fbbC"):
        API_ROW(apiOnSuccess, bool, b->GetFadeToBlackFullyBlack, fullyBlackChanged);
        break;
    case VynFourCC("fbtC"):
        // This is the state of the fade; the signal of the same name in APITransitionCallback
        // comes from iitC and GetInTransition.
        API_ROW(apiOnSuccess, bool, b->GetFadeToBlackInTransition, inTransitionChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIFadeToBlackCallback::flush()
{
    for (uint32_t code : {VynFourCC("fbrC"), VynFourCC("ffrC"), VynFourCC("fbbC"), VynFourCC("fbtC")})
        notify(code);
}
