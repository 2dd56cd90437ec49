/*
 * Turns streamer events into Qt signals and passes settings the other way. An event reaches
 * APIStreamRTMPCallbackPrivate, which forwards it under its mutex to the owner; the owner's Notify
 * then reads the value that belongs to the event code from the bound interface and emits it.
 * NotifyStatus differs in that its arguments already hold the values. flush feeds the same codes
 * to Notify, so a replay takes the path of live events. The methods of APIStreamRTMP use the same
 * interface pointer and return false when unbound.
 */
#include "APIStreamRTMP.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

HRESULT APIStreamRTMPCallbackPrivate::Notify(uint32_t eventType)
{
    // Held through the whole forwarded call, so code that takes this mutex to change owner waits
    // until the notification is done. A directly connected slot runs inside the lock too, and must
    // not re-enter this object, because a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->Notify(eventType) : HRESULT(0);
}

HRESULT APIStreamRTMPCallbackPrivate::NotifyStatus(uint32_t state, uint32_t error)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->NotifyStatus(state, error) : HRESULT(0);
}

APIStreamRTMPCallback::APIStreamRTMPCallback(QObject* parent) : APICallback(parent) {}

APIStreamRTMPCallback::APIStreamRTMPCallback(IVynSwitcherStreamRTMP* streamer, QObject* parent) : APICallback(parent)
{
    setInterface(streamer);
}

APIStreamRTMPCallback::~APIStreamRTMPCallback() { unbind(); }

namespace {
template <class Read> bool readPair(Read read, uint32_t& a, uint32_t& b)
{
    // Reads into locals first, so a failed call leaves both outputs as they were: a caller holding
    // 3000 and 6000 still has that pair, even if the call wrote one half before failing.
    uint32_t x = 0, y = 0;
    if (!apiOnSuccess(read(&x, &y)))
        return false;
    a = x;
    b = y;
    return true;
}
} // namespace

HRESULT APIStreamRTMPCallback::Notify(uint32_t eventType)
{
    // The lambdas below capture this local, since a plain capture cannot name a member.
    IVynSwitcherStreamRTMP* s = interface;
    if (!s)
        return 0;
    switch (eventType) {
    case VynFourCC("rsnh"): {
        QString v;
        // A failed read emits nothing, so listeners keep their last value; an empty name that was
        // read successfully is still emitted.
        if (apiReadString([s](CFStringRef* o) { return s->GetServiceName(o); }, v))
            emit streamingServiceNameChanged(v);
        break;
    }
    case VynFourCC("rsuc"): {
        QString v;
        if (apiReadString([s](CFStringRef* o) { return s->GetUrl(o); }, v))
            emit streamingUrlChanged(v);
        break;
    }
    case VynFourCC("rskc"): {
        QString v;
        if (apiReadString([s](CFStringRef* o) { return s->GetKey(o); }, v))
            emit streamingKeyChanged(v);
        break;
    }
    case VynFourCC("rsbc"): {
        uint32_t low = 0, high = 0;
        if (readPair([s](uint32_t* a, uint32_t* b) { return s->GetVideoBitrates(a, b); }, low, high))
            emit streamingVideoBitratesChanged(low, high);
        break;
    }
    case VynFourCC("rabc"): {
        uint32_t low = 0, high = 0;
        if (readPair([s](uint32_t* a, uint32_t* b) { return s->GetAudioBitrates(a, b); }, low, high))
            emit streamingAudioBitratesChanged(low, high);
        break;
    }
    case VynFourCC("rsdc"): {
        uint8_t h = 0, m = 0, sec = 0, f = 0;
        bool drop = false;
        // The four bytes widen to the signal's int parameters.
        if (apiOnZero(s->GetTimecode(&h, &m, &sec, &f, &drop)))
            emit streamingTimecodeChanged(h, m, sec, f, drop);
        break;
    }
    case VynFourCC("rsec"):
        API_ROW(apiOnZero, uint32_t, s->GetEncodingBitrate, encodingBitrateChanged);
        break;
    case VynFourCC("rscc"):
        API_ROW(apiOnZero, double, s->GetCacheUsed, cachedUsedChanged);
        break;
    case VynFourCC("rsac"): {
        // Both start as null so that the releases below can tell which strings were really handed
        // over.
        CFStringRef user = nullptr, password = nullptr;
        const bool ok = apiOnSuccess(s->GetAuthentication(&user, &password));
        QString u, p;
        if (ok) {
            VynstringToQString(user, u);
            VynstringToQString(password, p);
        }
        // Released whether or not the call succeeded, and each on its own, because one string may
        // be set without the other. The null tests matter: CFRelease must not be given null.
        if (user)
            CFRelease(user);
        if (password)
            CFRelease(password);
        if (ok)
            emit streamingAuthenticationChanged(u, p);
        break;
    }
    case VynFourCC("lltc"):
        API_ROW(apiOnZero, bool, s->GetLowLatency, lowLatencyChanged);
        break;
    default:
        break;
    }
    return 0;
}

// Needs no bound interface, unlike Notify, as both values arrive as arguments.
HRESULT APIStreamRTMPCallback::NotifyStatus(uint32_t state, uint32_t error)
{
    emit streamingStatusChanged(state, error);
    return 0;
}

void APIStreamRTMPCallback::flush()
{
    IVynSwitcherStreamRTMP* s = interface;
    if (!s)
        return;
    // Read directly because Notify has no event code for the status.
    uint32_t state = 0, error = 0;
    if (apiOnSuccess(s->GetStatus(&state, &error)))
        emit streamingStatusChanged(state, error);
    // Holds all ten codes that Notify handles. A new case there must be added here as well, or
    // flush will not replay it.
    for (uint32_t code : {VynFourCC("rsnh"), VynFourCC("rsuc"), VynFourCC("rskc"), VynFourCC("rsbc"), VynFourCC("rabc"),
                          VynFourCC("rsdc"), VynFourCC("rsec"), VynFourCC("rscc"), VynFourCC("rsac"), VynFourCC("lltc")})
        Notify(code);
}

APIStreamRTMP::APIStreamRTMP(QObject* parent) : APIStreamRTMPCallback(parent) {}

APIStreamRTMP::APIStreamRTMP(IVynSwitcherStreamRTMP* streamer, QObject* parent) : APIStreamRTMPCallback(parent)
{
    // Binds here, after the base was built unbound, rather than through the base's binding
    // constructor.
    setInterface(streamer);
}

APIStreamRTMP::~APIStreamRTMP() { unbind(); }

bool APIStreamRTMP::isStreaming() { return apiFlag(interface, &IVynSwitcherStreamRTMP::IsStreaming); }

bool APIStreamRTMP::streamRTMP(bool start)
{
    if (!interface)
        return false;
    return apiOnSuccess(start ? interface->StartStreaming() : interface->StopStreaming());
}

namespace {
template <class Set> bool setText(IVynSwitcherStreamRTMP* s, const QString& text, Set set)
{
    if (!s)
        return false;
    // The named local keeps the converted string alive until set has returned; the CFStringRef
    // must not be used after that.
    AdaptableString cf(text);
    return apiOnSuccess(set(s, static_cast<CFStringRef>(cf)));
}
} // namespace

bool APIStreamRTMP::setServiceName(QString serviceName)
{
    return setText(interface, serviceName, [](IVynSwitcherStreamRTMP* s, CFStringRef t) { return s->SetServiceName(t); });
}

bool APIStreamRTMP::setUrl(QString url)
{
    return setText(interface, url, [](IVynSwitcherStreamRTMP* s, CFStringRef t) { return s->SetUrl(t); });
}

bool APIStreamRTMP::setKey(QString key)
{
    return setText(interface, key, [](IVynSwitcherStreamRTMP* s, CFStringRef t) { return s->SetKey(t); });
}

bool APIStreamRTMP::setVideoBitrates(uint32_t lowBitrate, uint32_t highBitrate)
{
    return apiSet(interface, &IVynSwitcherStreamRTMP::SetVideoBitrates, lowBitrate, highBitrate);
}

bool APIStreamRTMP::setAudioBitrates(uint32_t lowBitrate, uint32_t highBitrate)
{
    return apiSet(interface, &IVynSwitcherStreamRTMP::SetAudioBitrates, lowBitrate, highBitrate);
}

// True means only that the request was accepted; no duration is returned.
bool APIStreamRTMP::requestStreamingDuration() { return interface && apiOnSuccess(interface->RequestDuration()); }

bool APIStreamRTMP::setAuthentication(QString username, QString password)
{
    if (!interface)
        return false;
    // Two named locals, so both strings last until SetAuthentication returns.
    AdaptableString u(username), p(password);
    return apiOnSuccess(interface->SetAuthentication(u, p));
}

bool APIStreamRTMP::setLowLatency(bool lowLatency)
{
    return apiSet(interface, &IVynSwitcherStreamRTMP::SetLowLatency, lowLatency);
}

bool APIStreamRTMP::getServiceName(QString& serviceName)
{
    // On false serviceName keeps its old content, because apiReadString writes it only after a
    // successful read. The url and key getters behave the same way.
    IVynSwitcherStreamRTMP* s = interface;
    return s && apiReadString([s](CFStringRef* o) { return s->GetServiceName(o); }, serviceName);
}

bool APIStreamRTMP::getUrl(QString& url)
{
    IVynSwitcherStreamRTMP* s = interface;
    return s && apiReadString([s](CFStringRef* o) { return s->GetUrl(o); }, url);
}

bool APIStreamRTMP::getKey(QString& key)
{
    IVynSwitcherStreamRTMP* s = interface;
    return s && apiReadString([s](CFStringRef* o) { return s->GetKey(o); }, key);
}

bool APIStreamRTMP::getVideoBitrates(uint32_t& low, uint32_t& high)
{
    IVynSwitcherStreamRTMP* s = interface;
    // low and high change together or not at all, as readPair guarantees.
    return s && readPair([s](uint32_t* a, uint32_t* b) { return s->GetVideoBitrates(a, b); }, low, high);
}

bool APIStreamRTMP::getAudioBitrates(uint32_t& low, uint32_t& high)
{
    IVynSwitcherStreamRTMP* s = interface;
    return s && readPair([s](uint32_t* a, uint32_t* b) { return s->GetAudioBitrates(a, b); }, low, high);
}

bool APIStreamRTMP::getLowLatency(bool& lowLatency)
{
    return apiGetCopied(interface, &IVynSwitcherStreamRTMP::GetLowLatency, lowLatency);
}
