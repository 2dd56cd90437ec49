#include "APIMediaPool.h"

#include "APIRows.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>
#include <vector>

namespace {

void registerMediaTypes() { APIMetaTypes::registerAll(); }

// A new CoreFoundation string for a call; released by the destructor.
class CallString {
public:
    explicit CallString(const QString& text) { VynstringAllocateFromQString(&mString, text); }
    ~CallString()
    {
        if (mString)
            CFRelease(mString);
    }
    CallString(const CallString&) = delete;
    CallString& operator=(const CallString&) = delete;
    CFStringRef get() const { return mString; }

private:
    CFStringRef mString = nullptr;
};

// Boolean and string outputs are copied only on success.
template <class Call>
bool readBool(Call call, bool& out)
{
    bool value = false;
    if (!apiOnSuccess(call(&value)))
        return false;
    out = value;
    return true;
}

} // namespace

// ---- APIMediaPoolCallback -------------------------------------------------------------------

APIMediaPoolCallback::APIMediaPoolCallback(QObject* parent) : APICallback(parent)
{
    APIMetaTypes::registerAll();
}

APIMediaPoolCallback::~APIMediaPoolCallback() { unbind(); }

HRESULT APIMediaPoolCallback::ClipFrameMaxCountsChanged()
{
    IVynSwitcherMediaPool* pool = interface;
    if (!pool)
        return 0;
    uint32_t count = 0;
    if (!apiOnSuccess(pool->GetClipCount(&count)))
        return 0;
    std::vector<uint32_t> values;
    try {
        values.resize(count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!apiOnSuccess(pool->GetClipMaxFrameCounts(count, values.data())))
        return 0;
    QList<uint32_t> list;
    list.reserve(int(count));
    for (uint32_t v : values)
        list.append(v);
    emit clipFrameMaxCountsChanged(list);
    return 0;
}

HRESULT APIMediaPoolCallback::FrameTotalForClipsChanged()
{
    IVynSwitcherMediaPool* pool = interface;
    if (pool)
        API_ROW(apiOnSuccess, uint32_t, pool->GetFrameTotalForClips, frameTotalForClipChanged);
    return 0;
}

void APIMediaPoolCallback::flush()
{
    if (!interface)
        return;
    FrameTotalForClipsChanged();
    ClipFrameMaxCountsChanged();
}

// ---- APIStillsCallback ----------------------------------------------------------------------

APIStillsCallback::APIStillsCallback(QObject* parent) : APICallback(parent)
{
    registerMediaTypes();
    init();
}

APIStillsCallback::~APIStillsCallback() { unbind(); }

void APIStillsCallback::init() { APIMetaTypes::registerAll(); }

HRESULT APIStillsCallback::Notify(uint32_t eventType, IVynSwitcherFrame* frame, int index)
{
    IVynSwitcherStills* stills = interface;
    if (!stills)
        return 0;
    {
        const auto handover = m_handover.emitting();
        emit notify(eventType, COMPtr<IVynSwitcherFrame>(frame), index);
    }
    const uint32_t slot = uint32_t(index);
    switch (eventType) {
    case kVynMediaPoolEventValidChanged: {
        bool valid = false;
        if (apiOnSuccess(stills->IsValid(slot, &valid)))
            emit validChanged(index, valid);
        break;
    }
    case kVynMediaPoolEventNameChanged: {
        QString name;
        if (apiReadString([&](CFStringRef* s) { return stills->GetName(slot, s); }, name))
            emit nameChanged(index, name);
        break;
    }
    case kVynMediaPoolEventHashChanged: {
        VynSwitcherHash hash{};
        if (apiOnSuccess(stills->GetHash(slot, &hash)))
            emit hashChanged(index, hash);
        break;
    }
    case kVynMediaPoolEventLockBusy:
    case kVynMediaPoolEventLockIdle:
        emit lockStatusChanged(eventType == kVynMediaPoolEventLockBusy);
        break;
    default:
        break;
    }
    return 0;
}

void APIStillsCallback::flush()
{
    IVynSwitcherStills* stills = interface;
    if (!stills)
        return;
    uint32_t count = 0;
    if (!apiOnSuccess(stills->GetCount(&count)))
        count = 0;
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t code : {uint32_t(kVynMediaPoolEventValidChanged), uint32_t(kVynMediaPoolEventNameChanged),
                              uint32_t(kVynMediaPoolEventHashChanged)})
            Notify(code, nullptr, int(i));
    // Registering the sink makes the stills announce the lock state to every subscriber. Added
    // before it is removed, so no event is lost in between; the removal takes the first entry.
    stills->AddCallback(sink);
    stills->RemoveCallback(sink);
}

// ---- APIStills ------------------------------------------------------------------------------

APIStills::APIStills(QObject* parent) : APIStillsCallback(parent) {}

APIStills::~APIStills() { unbind(); }

bool APIStills::getCount(uint32_t& count) { return interface && apiOnSuccess(interface->GetCount(&count)); }

bool APIStills::isValid(uint32_t index, bool& valid)
{
    return interface && readBool([&](bool* v) { return interface->IsValid(index, v); }, valid);
}

bool APIStills::getName(uint32_t index, QString& name)
{
    return interface && apiReadString([&](CFStringRef* s) { return interface->GetName(index, s); }, name);
}

bool APIStills::getHash(uint32_t index, VynSwitcherHash& hash)
{
    return interface && apiOnSuccess(interface->GetHash(index, &hash));
}

bool APIStills::getProgress(double& progress) { return interface && apiOnSuccess(interface->GetProgress(&progress)); }

bool APIStills::setInvalid(uint32_t index) { return interface && apiOnSuccess(interface->SetInvalid(index)); }

bool APIStills::lock(IVynSwitcherLockCallback* lockCB) { return interface && apiOnSuccess(interface->Lock(lockCB)); }

bool APIStills::priorityLock(IVynSwitcherLockCallback* lockCB, int stillIndex)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherStillsPrivate> priv;
    if (!priv.queryFrom(interface, IID_IVynSwitcherStillsPrivate))
        return false;
    return apiOnSuccess(priv->PriorityLock(lockCB, uint32_t(stillIndex)));
}

bool APIStills::unlock(IVynSwitcherLockCallback* lockCB)
{
    return interface && apiOnSuccess(interface->Unlock(lockCB));
}

bool APIStills::upload(uint32_t index, QString name, COMPtr<IVynSwitcherFrame> frame)
{
    if (!interface)
        return false;
    CallString text(name);
    return apiOnSuccess(interface->Upload(index, text.get(), frame.get()));
}

bool APIStills::download(uint32_t index) { return interface && apiOnSuccess(interface->Download(index)); }

bool APIStills::cancelTransfer() { return interface && apiOnSuccess(interface->CancelTransfer()); }

// ---- APIClipCallback ------------------------------------------------------------------------

APIClipCallback::APIClipCallback(QObject* parent) : APICallback(parent)
{
    registerMediaTypes();
    init();
}

APIClipCallback::~APIClipCallback() { unbind(); }

void APIClipCallback::init() {}

HRESULT APIClipCallback::Notify(uint32_t eventType, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio,
                                int /*clipIndex*/)
{
    IVynSwitcherClip* clip = interface;
    if (!clip)
        return 0;
    uint32_t index = 0;
    if (!apiOnSuccess(clip->GetIndex(&index)))
        return 0;
    {
        const auto handover = m_handover.emitting();
        emit notify(eventType, COMPtr<IVynSwitcherFrame>(frame), frameIndex, COMPtr<IVynSwitcherAudio>(audio),
                    int32_t(index));
    }
    switch (eventType) {
    case kVynMediaPoolEventValidChanged:
        if (frameIndex < 0) {
            bool valid = false;
            if (apiOnSuccess(clip->IsValid(&valid)))
                emit validChanged(index, valid);
        }
        break;
    case kVynMediaPoolEventNameChanged: {
        QString name;
        if (apiReadString([&](CFStringRef* s) { return clip->GetName(s); }, name))
            emit nameChanged(index, name);
        break;
    }
    case kVynMediaPoolEventHashChanged: {
        VynSwitcherHash hash{};
        if (apiOnSuccess(clip->GetFrameHash(uint32_t(frameIndex), &hash)))
            emit frameHashChanged(index, uint32_t(frameIndex), hash);
        break;
    }
    case kVynMediaPoolEventAudioValidChanged: {
        bool valid = false;
        if (apiOnSuccess(clip->IsAudioValid(&valid)))
            emit audioValidChanged(index, valid);
        break;
    }
    case kVynMediaPoolEventAudioNameChanged: {
        QString name;
        if (apiReadString([&](CFStringRef* s) { return clip->GetAudioName(s); }, name))
            emit audioNameChanged(index, name);
        break;
    }
    case kVynMediaPoolEventAudioHashChanged: {
        VynSwitcherHash hash{};
        if (apiOnSuccess(clip->GetAudioHash(&hash)))
            emit audioHashChanged(index, hash);
        break;
    }
    case kVynMediaPoolEventLockBusy:
    case kVynMediaPoolEventLockIdle:
        emit lockStatusChanged(index, eventType == kVynMediaPoolEventLockBusy);
        break;
    default:
        break;
    }
    return 0;
}

void APIClipCallback::flush()
{
    IVynSwitcherClip* clip = interface;
    if (!clip)
        return;
    uint32_t index = 0;
    if (!apiOnSuccess(clip->GetIndex(&index)))
        return;
    for (uint32_t code : {uint32_t(kVynMediaPoolEventValidChanged), uint32_t(kVynMediaPoolEventNameChanged),
                          uint32_t(kVynMediaPoolEventAudioValidChanged), uint32_t(kVynMediaPoolEventAudioNameChanged)})
        Notify(code, nullptr, -1, nullptr, int(index));
    // As for the stills: added before removed, so the lock state arrives and nothing is lost.
    clip->AddCallback(sink);
    clip->RemoveCallback(sink);
}

// ---- APIClip --------------------------------------------------------------------------------

APIClip::APIClip(QObject* parent) : APIClipCallback(parent) {}

APIClip::~APIClip() { unbind(); }

bool APIClip::isValid(bool& valid)
{
    return interface && readBool([&](bool* v) { return interface->IsValid(v); }, valid);
}

bool APIClip::getName(QString& name)
{
    return interface && apiReadString([&](CFStringRef* s) { return interface->GetName(s); }, name);
}

bool APIClip::getFrameCount(uint32_t& count) { return interface && apiOnSuccess(interface->GetFrameCount(&count)); }

bool APIClip::getMaxFrameCount(uint32_t& count)
{
    return interface && apiOnSuccess(interface->GetMaxFrameCount(&count));
}

bool APIClip::isFrameValid(uint32_t frameIndex, bool& valid)
{
    return interface && readBool([&](bool* v) { return interface->IsFrameValid(frameIndex, v); }, valid);
}

bool APIClip::getFrameHash(uint32_t frameIndex, VynSwitcherHash& hash)
{
    return interface && apiOnSuccess(interface->GetFrameHash(frameIndex, &hash));
}

bool APIClip::isAudioValid(bool& valid)
{
    return interface && readBool([&](bool* v) { return interface->IsAudioValid(v); }, valid);
}

bool APIClip::getAudioName(QString& name)
{
    return interface && apiReadString([&](CFStringRef* s) { return interface->GetAudioName(s); }, name);
}

bool APIClip::getAudioHash(VynSwitcherHash& hash) { return interface && apiOnSuccess(interface->GetAudioHash(&hash)); }

bool APIClip::getProgress(double& progress) { return interface && apiOnSuccess(interface->GetProgress(&progress)); }

bool APIClip::setValid(QString name, uint32_t frameCount)
{
    if (!interface)
        return false;
    CallString text(name);
    return apiOnSuccess(interface->SetValid(text.get(), frameCount));
}

bool APIClip::setInvalid() { return interface && apiOnSuccess(interface->SetInvalid()); }

bool APIClip::setAudioInvalid() { return interface && apiOnSuccess(interface->SetAudioInvalid()); }

bool APIClip::lock(IVynSwitcherLockCallback* lockCB) { return interface && apiOnSuccess(interface->Lock(lockCB)); }

bool APIClip::priorityLock(IVynSwitcherLockCallback* lockCB, bool isAudio)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherClipPrivate> priv;
    if (!priv.queryFrom(interface, IID_IVynSwitcherClipPrivate))
        return false;
    return apiOnSuccess(priv->PriorityLock(lockCB, isAudio));
}

bool APIClip::unlock(IVynSwitcherLockCallback* lockCB) { return interface && apiOnSuccess(interface->Unlock(lockCB)); }

bool APIClip::uploadFrame(uint32_t frameIndex, COMPtr<IVynSwitcherFrame> frame)
{
    return interface && apiOnSuccess(interface->UploadFrame(frameIndex, frame.get()));
}

bool APIClip::downloadFrame(uint32_t frameIndex)
{
    return interface && apiOnSuccess(interface->DownloadFrame(frameIndex));
}

bool APIClip::uploadAudio(QString name, IVynSwitcherAudio* audio)
{
    if (!interface)
        return false;
    CallString text(name);
    return apiOnSuccess(interface->UploadAudio(text.get(), audio));
}

bool APIClip::downloadAudio() { return interface && apiOnSuccess(interface->DownloadAudio()); }

bool APIClip::cancelTransfer() { return interface && apiOnSuccess(interface->CancelTransfer()); }

// ---- APITransferCallback --------------------------------------------------------------------

HRESULT APITransferCallbackPrivate::TransferComplete()
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->TransferComplete() : 0;
}

HRESULT APITransferCallbackPrivate::TransferFailed()
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->TransferFailed() : 0;
}

HRESULT APITransferCallbackPrivate::TransferCancelled()
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->TransferCancelled() : 0;
}

HRESULT APITransferCallbackPrivate::TransferProgress(double progress)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->TransferProgress(progress) : 0;
}

APITransferCallback::APITransferCallback(IVynSwitcherTransfer* transfer) : interface(transfer)
{
    apiBindFixed(interface, sink, this);
}

APITransferCallback::~APITransferCallback() { apiUnbindFixed(interface, sink); }

int APITransferCallback::TransferComplete()
{
    emit transferComplete();
    return 0;
}

int APITransferCallback::TransferFailed()
{
    emit transferFailed();
    return 0;
}

int APITransferCallback::TransferCancelled()
{
    emit transferCancelled();
    return 0;
}

int APITransferCallback::TransferProgress(double progress)
{
    emit transferProgress(progress);
    return 0;
}
