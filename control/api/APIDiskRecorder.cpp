/*
 * Turns the event codes of a recorder and of a clip into typed Qt signals that carry values read
 * from the library. Live events come from the bound sink into Notify on the library's thread;
 * flush() sends the same codes into the same Notify on the caller's thread, so both share one
 * path. The recorder also remembers a state per storage medium under its own mutex, because those
 * signals are sent for differences only.
 */
#include "APIDiskRecorder.h"

#include "APIRows.h"

#include <QMetaType>

namespace {
// The recorder's time-code getters: one signal with the four fields.
template <class Getter, class Emit>
void emitTime(Getter getter, Emit emitIt)
{
    // The fields are read in one call and sent in one signal, so a receiver never joins a new
    // second to an old minute. A failed read sends nothing.
    uint16_t h = 0;
    uint8_t m = 0, s = 0, f = 0;
    if (apiOnSuccess(getter(&h, &m, &s, &f)))
        emitIt(int(h), int(m), int(s), int(f));
}

// The 19 codes APIQuadrelCallback::Notify handles, in replay order. A code added to the switch but
// not here is reported live and missing from flush(). Letter case matters: "emvC" is the media
// states, "emVC" the active medium.
const uint32_t kFlushOrder[] = {VynFourCC("emsC"), VynFourCC("emaC"), VynFourCC("emvC"), VynFourCC("emVC"),
                                VynFourCC("emcC"), VynFourCC("emiC"), VynFourCC("emrC"), VynFourCC("emtC"),
                                VynFourCC("emdC"), VynFourCC("empC"), VynFourCC("emuC"), VynFourCC("emmC"),
                                VynFourCC("emMC"), VynFourCC("emhC"), VynFourCC("emlC"), VynFourCC("emgC"),
                                VynFourCC("emAC"), VynFourCC("emDC"), VynFourCC("emnC")};
} // namespace

// ---- APIQuadrelCallback --------------------------------------------------------------------

APIQuadrelCallback::APIQuadrelCallback(QObject* parent) : APICallback(parent) { init(); }

APIQuadrelCallback::APIQuadrelCallback(IVynSwitcherQuadrel* quadrel, QObject* parent) : APICallback(parent)
{
    // Bound before init(), which asks the interface for its media count. A media event that
    // arrives in between finds no entries and emits nothing.
    setInterface(quadrel);
    init();
}

APIQuadrelCallback::~APIQuadrelCallback()
{
    {
        // Emptied first, so a media event arriving before the unbind has nothing to report. The
        // lock must be released before unbind(): a sink call holds the sink's mutex and then takes
        // this one, so keeping it while unbind() waits for the sink would deadlock.
        std::lock_guard<std::recursive_mutex> lock(mediaMutex);
        storageMedia.clear();
    }
    unbind();
}

void APIQuadrelCallback::init()
{
    APIMetaTypes::registerAll();
    uint32_t count = 0;
    if (!interface || !apiOnSuccess(interface->GetStorageMediaCount(&count)))
        count = 0;
    std::lock_guard<std::recursive_mutex> lock(mediaMutex);
    // Entries start at 0, so the first successful read of a non-zero state counts as a change and
    // is emitted.
    storageMedia = QVector<uint32_t>(int(count), 0u);
}

int APIQuadrelCallback::storageMediaListSize() const
{
    std::lock_guard<std::recursive_mutex> lock(mediaMutex);
    return storageMedia.size();
}

void APIQuadrelCallback::notifyStorageMedia()
{
    IVynSwitcherQuadrel* q = interface;
    // Held across read, compare and emit, so the signals follow the remembered states in order
    // when a sink call and flush() meet; recursive for a direct receiver that replays.
    std::lock_guard<std::recursive_mutex> lock(mediaMutex);
    // A failed read keeps the old entry, and the medium is tried again at the next event. With {0,
    // "esrd"} remembered and "esrd" read for both, only medium 0 is emitted; a flush() straight
    // after emits neither.
    for (int i = 0; i < storageMedia.size(); ++i) {
        uint32_t state = 0;
        if (!apiOnSuccess(q->GetStorageMediaState(uint32_t(i), &state)) || storageMedia[i] == state)
            continue;
        // Stored before the signal, so a direct receiver that calls flush() compares with the new
        // state and does not emit it again.
        storageMedia[i] = state;
        emit storageMediaStateChanged(uint32_t(i), state);
    }
}

HRESULT APIQuadrelCallback::Notify(uint32_t eventType)
{
    IVynSwitcherQuadrel* q = interface;
    if (!q)
        return 0;
    switch (eventType) {
    case VynFourCC("emsC"):
        API_ROW(apiOnSuccess, uint32_t, q->GetConnectionStatus, connectionStatusChanged);
        break;
    case VynFourCC("emaC"):
        API_ROW(apiOnSuccess, bool, q->IsRemoteAccessEnabled, remoteAccessEnabledChanged);
        break;
    case VynFourCC("emvC"):
        notifyStorageMedia();
        break;
    case VynFourCC("emVC"):
        API_ROW(apiOnSuccess, int32_t, q->GetActiveStorageMedia, activeStorageMediaChanged);
        break;
    case VynFourCC("emcC"):
        API_ROW(apiOnSuccess, uint32_t, q->GetClipCount, clipCountChanged);
        break;
    case VynFourCC("emiC"):
        API_ROW(apiOnSuccess, int64_t, q->GetSwitcherInput, switcherInputChanged);
        break;
    case VynFourCC("emrC"): {
        uint32_t rate = 0, scale = 0;
        if (apiOnSuccess(q->GetFrameRate(&rate, &scale)))
            emit frameRateChanged(rate, scale);
        break;
    }
    case VynFourCC("emtC"):
        API_ROW(apiOnSuccess, bool, q->IsInterlacedVideo, isInterlacedVideoChanged);
        break;
    case VynFourCC("emdC"):
        API_ROW(apiOnSuccess, bool, q->IsDropFrameTimeCode, isDropFrameTimeCodeChanged);
        break;
    case VynFourCC("empC"):
        API_ROW(apiOnSuccess, uint32_t, q->GetPlayerState, playerStateChanged);
        break;
    case VynFourCC("emuC"):
        API_ROW(apiOnSuccess, int64_t, q->GetCurrentClip, currentClipChanged);
        break;
    case VynFourCC("emmC"):
        emitTime([q](uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) { return q->GetCurrentClipTime(h, m, s, f); },
                 [this](int h, int m, int s, int f) { emit currentClipTimeChanged(h, m, s, f); });
        break;
    case VynFourCC("emMC"):
        emitTime(
            [q](uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) { return q->GetCurrentTimelineTime(h, m, s, f); },
            [this](int h, int m, int s, int f) { emit currentTimelineTimeChanged(h, m, s, f); });
        break;
    case VynFourCC("emhC"):
        API_ROW(apiOnSuccess, int32_t, q->GetShuttleSpeed, shuttleSpeedChanged);
        break;
    case VynFourCC("emlC"):
        API_ROW(apiOnSuccess, bool, q->GetLoopedPlayback, loopedPlaybackChanged);
        break;
    case VynFourCC("emgC"):
        API_ROW(apiOnSuccess, bool, q->GetSingleClipPlayback, singleClipPlaybackChanged);
        break;
    case VynFourCC("emAC"):
        API_ROW(apiOnSuccess, bool, q->GetAutoRollOnTake, autoRollOnTakeChanged);
        break;
    case VynFourCC("emDC"): {
        uint16_t delay = 0;
        if (apiOnSuccess(q->GetAutoRollOnTakeFrameDelay(&delay)))
            emit autoRollOnTakeFrameDelayChanged(uint(delay));
        break;
    }
    case VynFourCC("emnC"):
        API_ROW(apiOnSuccess, uint32_t, q->GetNetworkAddress, networkAddressChanged);
        break;
    default:
        break;
    }
    return 0;
}

HRESULT APIQuadrelCallback::NotifyError(uint32_t errorType)
{
    // The code itself is the news: there is no value to read back, and flush() does not replay
    // errors.
    if (interface)
        emit errorOccurred(errorType);
    return 0;
}

void APIQuadrelCallback::flush()
{
    if (!interface)
        return;
    // Calls Notify directly rather than through the sink, so the sink's mutex is not taken here
    // and the signals are emitted on the caller's thread.
    for (uint32_t code : kFlushOrder)
        Notify(code);
}

// ---- APIQuadrelClipCallback ----------------------------------------------------------------

APIQuadrelClipCallback::APIQuadrelClipCallback(QObject* parent) : APICallback(parent) { init(); }

APIQuadrelClipCallback::APIQuadrelClipCallback(IVynSwitcherQuadrelClip* clip, QObject* parent) : APICallback(parent)
{
    // Registration comes before the binding, since a notification may arrive as soon as the sink
    // is added.
    init();
    setInterface(clip);
}

APIQuadrelClipCallback::~APIQuadrelClipCallback() { unbind(); }

void APIQuadrelClipCallback::init() { APIMetaTypes::registerAll(); }

HRESULT APIQuadrelClipCallback::Notify(uint32_t eventType, int64_t clipId)
{
    IVynSwitcherQuadrelClip* c = interface;
    if (!c)
        return 0;
    bool flag = false;
    switch (eventType) {
    case VynFourCC("eciC"):
        if (apiOnSuccess(c->IsInfoAvailable(&flag)))
            emit isInfoAvailableChanged(clipId, flag);
        break;
    case VynFourCC("ecnC"):
        if (apiOnSuccess(c->IsValid(&flag)))
            emit isValidChanged(clipId, flag);
        break;
    default:
        break;
    }
    return 0;
}

void APIQuadrelClipCallback::flush()
{
    int64_t id = 0;
    // Without an id the signals could not say which clip they mean, so a failed read replays
    // nothing.
    if (!interface || !apiOnSuccess(interface->GetId(&id)))
        return;
    Notify(VynFourCC("ecnC"), id);
    Notify(VynFourCC("eciC"), id);
}
