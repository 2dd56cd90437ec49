/*
 * Reports the state of a mix-minus output and of a talkback channel as Qt signals, reading the
 * value anew for each change code. The mix-minus wrapper replays a fixed list of codes. Talkback
 * codes come with an audio input id, so its replay needs to know the inputs: flush() takes them
 * from the caller, while flushVeltrix() walks a mixer's iterator. Both pass each id to
 * replayInput(), which feeds Notify().
 */
#include "APIAudioMixMinusTalkback.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

// ---- APIMixMinusOutputCallback -------------------------------------------------------------

APIMixMinusOutputCallback::APIMixMinusOutputCallback(QObject* parent) : APICallback(parent) { init(); }

APIMixMinusOutputCallback::APIMixMinusOutputCallback(IVynSwitcherMixMinusOutput* output, QObject* parent)
    : APICallback(parent)
{
    // Runs before binding, so that the library types in the signals are registered when the first
    // callback can arrive.
    init();
    setInterface(output);
}

APIMixMinusOutputCallback::~APIMixMinusOutputCallback() { unbind(); }

void APIMixMinusOutputCallback::init()
{
    APIMetaTypes::registerAll();
}

HRESULT APIMixMinusOutputCallback::Notify(uint32_t eventType)
{
    IVynSwitcherMixMinusOutput* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("ammC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetAvailableAudioModes, availableAudioModesChanged);
        break;
    case VynFourCC("mmmC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetAudioMode, audioModeChanged);
        break;
    case VynFourCC("hmaC"):
        API_ROW(apiOnSuccess, bool, o->HasMinusAudioInputId, hasAudioInputIdForMixMinusChanged);
        break;
    case VynFourCC("maiC"):
        API_ROW(apiOnSuccess, int64_t, o->GetMinusAudioInputId, audioInputIdForMixMinusChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIMixMinusOutputCallback::flush()
{
    if (!interface)
        return;
    // The flag for a minus input goes before its id, and the id is read whatever the flag said.
    for (uint32_t code : {VynFourCC("ammC"), VynFourCC("mmmC"), VynFourCC("hmaC"), VynFourCC("maiC")})
        Notify(code);
}

// ---- APITalkbackCallback -------------------------------------------------------------------

APITalkbackCallback::APITalkbackCallback(QObject* parent) : APICallback(parent) { init(); }

APITalkbackCallback::APITalkbackCallback(IVynSwitcherTalkback* talkback, QObject* parent) : APICallback(parent)
{
    init();
    setInterface(talkback);
}

APITalkbackCallback::~APITalkbackCallback() { unbind(); }

void APITalkbackCallback::init() { APIMetaTypes::registerAll(); }

// Only the two codes about a single input use audioInputId; the channel's own codes ignore it. A
// failed read emits nothing, yet the result is still 0.
HRESULT APITalkbackCallback::Notify(uint32_t eventType, int64_t audioInputId)
{
    IVynSwitcherTalkback* t = interface;
    if (!t)
        return 0;
    bool flag = false;
    switch (eventType) {
    case VynFourCC("tmsC"):
        API_ROW(apiOnSuccess, bool, t->GetMuteSDI, muteSDIChanged);
        break;
    case VynFourCC("imsC"):
        if (apiOnSuccess(t->GetInputMuteSDI(audioInputId, &flag)))
            emit inputMuteSDIChanged(audioInputId, flag);
        break;
    case VynFourCC("ismC"):
        if (apiOnSuccess(t->CurrentInputSupportsMuteSDI(audioInputId, &flag)))
            emit inputSupportsMuteSDIChanged(audioInputId, flag);
        break;
    case VynFourCC("tmmC"):
        API_ROW(apiOnSuccess, bool, t->GetMicrophoneMuted, microphoneMutedChanged);
        break;
    default:
        break;
    }
    return 0;
}

// Needs a bound interface, which both callers check. With inputs 1 and 2 of which only 2 can mute,
// and all reads succeeding, input 1 emits nothing and input 2 emits its support flag, then its
// mute state.
void APITalkbackCallback::replayInput(int64_t inputId)
{
    bool canMute = false;
    if (!apiOnSuccess(interface->InputCanMuteSDI(inputId, &canMute)) || !canMute)
        return;
    Notify(VynFourCC("ismC"), inputId);
    Notify(VynFourCC("imsC"), inputId);
}

void APITalkbackCallback::flush(QVector<VynSwitcherAudioInputId> inputIds)
{
    if (!interface)
        return;
    // The 0 is just a filler, as this code's row does not use the id.
    Notify(VynFourCC("tmsC"), 0);
    for (VynSwitcherAudioInputId id : inputIds)
        replayInput(id);
}

bool APITalkbackCallback::flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer> mixer)
{
    if (!interface)
        return true;
    // Comes before the iterator is requested, so the channel's muting may have been emitted even
    // when the result is true.
    Notify(VynFourCC("tmsC"), 0);
    IVynSwitcherVeltrixAudioInputIterator* it = nullptr;
    // The order matters: a null mixer is never called, and the pointer is tested only after the
    // call succeeded.
    if (!mixer || !apiOnSuccess(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&it))) ||
        !it)
        return true;
    IVynSwitcherVeltrixAudioInput* input = nullptr;
    while (it->Next(&input) == S_OK && input) {
        int64_t id = 0;
        // An input whose id can't be read is skipped, but it is still released below and the walk
        // goes on.
        if (apiOnSuccess(input->GetId(&id)))
            replayInput(id);
        input->Release();
        // Cleared so that the loop's null test can't mistake the released pointer for a new input
        // if Next() leaves it unset.
        input = nullptr;
    }
    // Reached after an empty walk too, so false does not mean that any input was replayed.
    it->Release();
    return false;
}
