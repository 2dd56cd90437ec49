/*
 * Keeps one DeviceHandler per capture or playback device and follows cards and streaming devices
 * as they arrive, leave or change profile. Driver callbacks come in through the two discovery
 * objects, find or make a handler in mHandlers, and then announce the change with a copied
 * DeviceInfo. mLock guards the handler map and the arrival counter. It is not recursive, so
 * recordings are stopped and announcements are made after it is released. Profile callbacks reach
 * the manager through a shared Link whose pointer is cleared at destruction. The constructor waits
 * for the first arrivals, and adds a software device if none came.
 */
#include "DeviceManagerImp.h"

#include "ComQuery.h"
#include "DevLogger.h"
#include "MediaLibEntry.h"
#include "PlexaAPIDispatch.h"
#include "PlexaDevice.h"
#include "SoftwareCardHook.h"
#include "StreamingDevice.h"
#include "VynStreamingAPIDispatch.h"

#include <algorithm>

namespace MediaLib {

namespace {

constexpr HRESULT kNoHandler = HRESULT(0x80000008);
constexpr HRESULT kNullProfile = HRESULT(0x8000FFFF);
// One byte per version part from the top: 0x0B is 11, 0x05 is 5, 0x01 is 1. Plain integer
// comparison therefore orders versions, and 11.4.1, which is 0x0B040100, counts as older.
constexpr int64_t kOldestDriver = 0x0B050100; // 11.5.1

// Gives null for an empty handler and for a handler over another kind of device, so callers can
// pass a lookup result straight in and test only the pointer that comes back.
PlexaDevice* cardDevice(const std::shared_ptr<DeviceHandler>& h)
{
    return h ? dynamic_cast<PlexaDevice*>(h->getDevice()) : nullptr;
}

StreamingDevice* streamingDevice(const std::shared_ptr<DeviceHandler>& h)
{
    return h ? dynamic_cast<StreamingDevice*>(h->getDevice()) : nullptr;
}

} // namespace

DeviceManager::~DeviceManager() = default;

std::shared_ptr<DeviceManager> DeviceManager::create() { return std::make_shared<DeviceManagerImp>(); }

// ---- profile callback ----

// One per card with a profile manager. A change in progress is a flag, not a held mutex: the
// activation may come on another thread, or never; a second change waits for it for a limit.
class DeviceManagerImp::ProfileChangeHandler final : public IPlexaProfileCallback {
public:
    ProfileChangeHandler(std::shared_ptr<Link> link, IPlexa* card, std::chrono::milliseconds limit)
        : mLink(std::move(link)), mCard(card), mLimit(limit)
    {
    }
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!PlexaIsIUnknown(iid) && !PlexaIIDEquals(iid, IID_IPlexaProfileCallback))
            return E_NOINTERFACE;
        // The caller receives its own reference and has to Release it. When the interface is
        // refused, the out pointer has already been set to null.
        AddRef();
        *out = static_cast<IPlexaProfileCallback*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        const ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT ProfileChanging(IPlexaProfile* profile, bool streamsWillStop) override
    {
        if (!profile)
            return kNullProfile;
        {
            // mChangeLock is let go before the link lock is taken, here and in ProfileActivated.
            // The two are never held together, so they impose no lock order on each other.
            std::unique_lock<std::mutex> g(mChangeLock);
            if (!mChanged.wait_for(g, mLimit, [this] { return !mChanging; })) {
                DEVLOG(this) << "profile change still in progress after " << std::dec << mLimit.count()
                             << " ms; going on";
            }
            mChanging = true;
        }
        // The card is disabled, and a running recording ended, only when the driver says its
        // streams will stop. Otherwise the change goes ahead with the device left as it is.
        if (streamsWillStop) {
            // Holding the link lock across the call keeps the manager alive for its duration,
            // because the manager's destructor needs the same lock to clear the pointer. The lock
            // is recursive, so a nested profile callback on this thread does not block itself.
            std::lock_guard<std::recursive_mutex> g(mLink->lock);
            if (mLink->manager)
                mLink->manager->DisablePlexaDevice(mCard);
        }
        return S_OK;
    }
    HRESULT ProfileActivated(IPlexaProfile* profile) override
    {
        if (!profile)
            return kNullProfile;
        {
            std::lock_guard<std::recursive_mutex> g(mLink->lock);
            if (mLink->manager)
                mLink->manager->PlexaProfileChanged(profile);
        }
        {
            // The flag falls only after the manager has refreshed the device, so a second change
            // waiting in ProfileChanging starts from the updated state unless its wait ran out
            // first.
            std::lock_guard<std::mutex> g(mChangeLock);
            mChanging = false;
        }
        mChanged.notify_all();
        return S_OK;
    }

protected:
    // Not public, so that the object ends only through Release when the last reference goes.
    ~ProfileChangeHandler() = default;

private:
    // Starts at 1 for the creator, which gives that reference up after SetCallback.
    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<Link> mLink;
    IPlexa* mCard; // not referenced: the card holds this callback
    std::chrono::milliseconds mLimit;
    std::mutex mChangeLock;
    std::condition_variable mChanged;
    bool mChanging = false;
};

// ---- construction and destruction ----

DeviceManagerImp::DeviceManagerImp(const DeviceManagerTiming& timing)
    : mTiming(timing), mLink(std::make_shared<Link>())
{
    // The link and the deadline must be set before discovery starts: cards that arrive during
    // addPlexaDevices get a callback holding this link, and waitQuiet reads the deadline.
    mLink->manager = this;
    mDiscoveryDeadline = std::chrono::steady_clock::now() + mTiming.discoveryCap;
    mStatus = addPlexaDevices();
    addStreamingDevices();
    bool empty;
    {
        // Discovery stays installed after the waits, so arrivals may still change the map on a
        // driver thread while the constructor looks at it.
        std::lock_guard<std::mutex> g(mLock);
        empty = mHandlers.empty();
    }
    if (empty) {
        std::shared_ptr<DeviceHandler> sw;
        if (createSWDeviceHandler(sw) == Errors::NoError && sw) {
            std::lock_guard<std::mutex> g(mLock);
            mHandlers[sw->getDeviceInfo().id] = sw;
        }
    }
}

DeviceManagerImp::~DeviceManagerImp()
{
    {
        // Comes first: it waits for a profile callback that is inside the manager to finish, and
        // later ones find a null pointer. The callback objects may outlive the manager, since the
        // cards' profile managers hold references to them.
        std::lock_guard<std::recursive_mutex> g(mLink->lock);
        mLink->manager = nullptr;
    }
    if (mStreamingDiscovery) {
        mStreamingDiscovery->UninstallDeviceNotifications();
        mStreamingDiscovery->Release();
        mStreamingDiscovery = nullptr;
    }
    if (mCardDiscovery) {
        mCardDiscovery->UninstallDeviceNotifications();
        mCardDiscovery->Release();
        mCardDiscovery = nullptr;
    }
    // The map is emptied under the lock, but the handlers are let go when this local is destroyed,
    // after mLock is free. Their destructors therefore never run with the lock held.
    HandlerMap handlers;
    {
        std::lock_guard<std::mutex> g(mLock);
        handlers.swap(mHandlers);
    }
}

// Returns once no device has arrived for the quiet time, or when the discovery deadline passes.
// Each arrival restarts the wait: with 100 ms quiet and one arrival after 60 ms, it returns at
// about 160 ms. The caller must hold the lock; the wait releases it so that arrival callbacks can
// get in.
void DeviceManagerImp::waitQuiet(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds quiet)
{
    for (;;) {
        const uint64_t seen = mArrivals;
        // The deadline is one point in time shared by card and streaming discovery. If the cards
        // used it up, the streaming wait returns at once.
        const auto until = std::min(std::chrono::steady_clock::now() + quiet, mDiscoveryDeadline);
        if (!mArrivalCondition.wait_until(lock, until, [&] { return mArrivals != seen; }))
            return; // quiet, or the cap
        if (std::chrono::steady_clock::now() >= mDiscoveryDeadline)
            return;
    }
}

Errors::Error DeviceManagerImp::addPlexaDevices()
{
    IPlexaIterator* iterator = CreatePlexaIteratorInstance();
    mCardDiscovery = CreatePlexaDiscoveryInstance();
    // Installed without the lock: the driver may hold its own lock while it reports arrivals.
    if (mCardDiscovery
        && mCardDiscovery->InstallDeviceNotifications(static_cast<IPlexaDeviceNotificationCallback*>(this)) == S_OK) {
        std::unique_lock<std::mutex> lock(mLock);
        waitQuiet(lock, mTiming.cardQuiet);
    }
    // The iterator is not walked, since cards come through the arrival callbacks. It shows that
    // the driver is there and gives access to the API version.
    if (!iterator)
        return Errors::DriverMissing;
    Errors::Error result = Errors::NoError;
    auto* info = query<IPlexaAPIInformation>(iterator, IID_IPlexaAPIInformation);
    int64_t version = 0;
    // A driver that cannot report its version counts as too old, while one that reports zero or a
    // negative number is accepted.
    if (!info || info->GetInt(plexaAPIVersion, &version) != S_OK)
        result = Errors::DriverTooOld;
    else if (version > 0 && version < kOldestDriver)
        result = Errors::DriverTooOld;
    if (info)
        info->Release();
    iterator->Release();
    return result;
}

void DeviceManagerImp::addStreamingDevices()
{
    mStreamingDiscovery = CreateVynStreamingDiscoveryInstance();
    // Streaming support is optional: without its discovery object the manager carries on with
    // cards alone, and mStatus is not touched.
    if (!mStreamingDiscovery)
        return;
    if (mStreamingDiscovery->InstallDeviceNotifications(static_cast<IVynStreamingDeviceNotificationCallback*>(this))
        == S_OK) {
        std::unique_lock<std::mutex> lock(mLock);
        waitQuiet(lock, mTiming.streamingQuiet);
    }
}

// ---- COM ----

ULONG DeviceManagerImp::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT DeviceManagerImp::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IVynStreamingDeviceNotificationCallback, IPlexaDeviceNotificationCallback>(this, iid, out, IID_IVynStreamingDeviceNotificationCallback, IID_IPlexaDeviceNotificationCallback);
}

// ---- handlers ----

Errors::Error DeviceManagerImp::createPlexaDevice(IPlexa* card, std::shared_ptr<DeviceHandler>& handler)
{
    auto device = std::make_shared<PlexaDevice>();
    if (device->setDevice(card) != Errors::NoError)
        return Errors::GeneralFailure;
    handler = std::make_shared<DeviceHandler>(device);
    return Errors::NoError;
}

Errors::Error DeviceManagerImp::createPlexaDeviceSW(IPlexa* card, std::shared_ptr<DeviceHandler>& handler)
{
    return createPlexaDevice(card, handler);
}

// Always yields a handler, which StreamingDeviceArrived relies on when it reads the new handler's
// id.
void DeviceManagerImp::createStreamingDevice(IPlexa* device, std::shared_ptr<DeviceHandler>& handler)
{
    auto streaming = std::make_shared<StreamingDevice>();
    streaming->streamingInput()->setStopWait(mTiming.streamingStopWait);
    streaming->setDevice(device);
    handler = std::make_shared<DeviceHandler>(streaming);
}

// The caller must hold mLock. On failure the handler argument is left as it was.
Errors::Error DeviceManagerImp::lookUpHandler(long id, std::shared_ptr<DeviceHandler>& handler)
{
    if (mStatus != Errors::NoError)
        return mStatus;
    auto it = mHandlers.find(id);
    if (it == mHandlers.end())
        return Errors::GeneralFailure;
    handler = it->second;
    return Errors::NoError;
}

// The caller must hold mLock. A card with a readable persistent id is matched by that id alone, so
// it finds its old handler even when it returns as a new driver object. Only a card without such
// an id is matched by driver object.
std::shared_ptr<DeviceHandler> DeviceManagerImp::getPlexaDeviceHandler(IPlexa* card)
{
    std::shared_ptr<DeviceHandler> found;
    if (auto* attributes = query<IPlexaAttributes>(card, IID_IPlexaAttributes)) {
        int64_t peid = 0;
        const bool hasPeid = attributes->GetInt(plexaAttributePersistentID, &peid) == S_OK;
        attributes->Release();
        if (hasPeid) {
            for (auto& e : mHandlers) {
                PlexaDevice* d = cardDevice(e.second);
                if (d && d->getDeviceInfo().persistentId == uint32_t(peid)) {
                    lookUpHandler(long(d->getDeviceInfo().id), found);
                    break;
                }
            }
            return found;
        }
    }
    for (auto& e : mHandlers)
        if (e.second->isSameDevice(card))
            return e.second;
    return found;
}

std::shared_ptr<DeviceHandler> DeviceManagerImp::findStreamingHandler(IPlexa* device)
{
    for (auto& e : mHandlers)
        if (e.second->isSameDevice(device))
            return e.second;
    return nullptr;
}

Errors::Error DeviceManagerImp::getDeviceHandler(long id, std::shared_ptr<DeviceHandler>& handler)
{
    if (mStatus != Errors::NoError)
        return mStatus;
    std::lock_guard<std::mutex> g(mLock);
    return lookUpHandler(id, handler);
}

Errors::Error DeviceManagerImp::createSWDeviceHandler(std::shared_ptr<DeviceHandler>& handler)
{
    IPlexa* card = VellumAPICreatePlexaInstance();
    // Every failure in here is reported as OutOfMemory, including a card that the device object
    // refused.
    if (!card)
        return Errors::OutOfMemory;
    const Errors::Error result = createPlexaDeviceSW(card, handler);
    card->Release();
    return result == Errors::NoError ? Errors::NoError : Errors::OutOfMemory;
}

bool DeviceManagerImp::getDeviceInfoList(std::vector<DeviceInfo>& list)
{
    list.clear();
    {
        std::lock_guard<std::mutex> g(mLock);
        for (auto& e : mHandlers)
            list.push_back(e.second->getDeviceInfo());
    }
    // Names compare by character code, so "Zeta" comes before "alpha". Devices with equal names
    // come in no fixed order.
    std::sort(list.begin(), list.end(), [](const DeviceInfo& a, const DeviceInfo& b) { return a.name < b.name; });
    return !list.empty();
}

void DeviceManagerImp::disableDevices()
{
    // The shared pointers are copied so that disable runs without mLock, and a handler dropped
    // from the map meanwhile stays alive until its turn is over.
    std::vector<std::shared_ptr<DeviceHandler>> handlers;
    {
        std::lock_guard<std::mutex> g(mLock);
        for (auto& e : mHandlers)
            handlers.push_back(e.second);
    }
    for (auto& h : handlers)
        h->disable();
}

void DeviceManagerImp::cleanupDeviceHandlers(long keepId)
{
    std::vector<std::shared_ptr<DeviceHandler>> dropped; // released after the lock
    std::lock_guard<std::mutex> g(mLock);
    for (auto it = mHandlers.begin(); it != mHandlers.end();) {
        // Asking getState for no features leaves a missing driver object as the one reason for
        // NotAttached, so a device is not dropped for lacking a feature. The handler with keepId
        // stays even when its device is away.
        if (it->first != keepId && it->second->getState(DeviceInfo::NoFeatures) == DeviceInfo::NotAttached) {
            dropped.push_back(std::move(it->second));
            it = mHandlers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- card callbacks ----

HRESULT DeviceManagerImp::PlexaDeviceArrived(IPlexa* card)
{
    DEVLOG(this) << "card: " << static_cast<void*>(card);
    bool added = false;
    DeviceInfo record;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (auto* profiles = query<IPlexaProfileManager>(card, IID_IPlexaProfileManager)) {
            auto* callback = new ProfileChangeHandler(mLink, card, mTiming.profileChangeLimit);
            profiles->SetCallback(callback);
            callback->Release(); // the profile manager holds its own reference
            profiles->Release();
        }
        std::shared_ptr<DeviceHandler> handler = getPlexaDeviceHandler(card);
        PlexaDevice* device = cardDevice(handler);
        // A known card that was away is bound again to its existing handler, which keeps the
        // handler's id and the pointers others hold to it. Its deck control then has to be
        // attached anew.
        if (handler && handler->getDeviceInfo().type == DeviceInfo::PlexaCard && device
            && device->getState(DeviceInfo::NoFeatures) == DeviceInfo::NotAttached) {
            if (device->setDevice(card) == Errors::NoError) {
                handler->attachDeck();
                record = handler->getDeviceInfo();
                added = true;
            }
        } else if (card) {
            std::shared_ptr<DeviceHandler> made;
            if (createPlexaDevice(card, made) == Errors::NoError) {
                mHandlers[made->getDeviceInfo().id] = made;
                record = made->getDeviceInfo();
                added = true;
            }
        }
        // Counted even if no handler could be made, because waitQuiet measures driver activity and
        // not the number of usable devices.
        ++mArrivals;
    }
    mArrivalCondition.notify_all();
    // Announced with mLock released, so a receiver may call getDeviceHandler or getDeviceInfoList,
    // which take the same lock.
    if (added)
        deviceAdded(record);
    return S_OK;
}

HRESULT DeviceManagerImp::PlexaDeviceRemoved(IPlexa* card)
{
    DEVLOG(this) << "card: " << static_cast<void*>(card);
    std::shared_ptr<DeviceHandler> handler;
    {
        std::lock_guard<std::mutex> g(mLock);
        handler = getPlexaDeviceHandler(card);
    }
    if (!handler)
        return kNoHandler;
    // Runs without mLock because stopping emits signals synchronously on this thread. The
    // recording is ended before the device is marked disconnected, and the local shared pointer
    // keeps the handler alive throughout.
    if (handler->isRecordInProgress())
        handler->stopRecord(Errors::DeviceRemoved);
    if (PlexaDevice* device = cardDevice(handler))
        device->setDisconnected();
    deviceRemoved(DeviceInfo(handler->getDeviceInfo()));
    return S_OK;
}

// ---- streaming callbacks ----

HRESULT DeviceManagerImp::StreamingDeviceArrived(IPlexa* device)
{
    DEVLOG(this) << "device: " << static_cast<void*>(device);
    DeviceInfo record;
    {
        std::lock_guard<std::mutex> g(mLock);
        auto* input = query<IVynStreamingDeviceInput>(device, IID_IVynStreamingDeviceInput);
        // A device without the streaming input interface is ignored: it gets no handler, is not
        // announced and does not extend the discovery wait.
        if (!input)
            return S_OK;
        input->Release();
        std::shared_ptr<DeviceHandler> handler;
        // The first streaming handler whose device is away is used again, without comparing
        // identities. A new handler is made only when none is free.
        for (auto& e : mHandlers) {
            StreamingDevice* d = streamingDevice(e.second);
            if (e.second->getDeviceInfo().type == DeviceInfo::StreamingEncoder && d
                && d->getState(DeviceInfo::NoFeatures) == DeviceInfo::NotAttached) {
                d->setDevice(device);
                handler = e.second;
                break;
            }
        }
        if (!handler) {
            createStreamingDevice(device, handler);
            mHandlers[handler->getDeviceInfo().id] = handler;
        } else {
            handler->attachDeck();
        }
        record = handler->getDeviceInfo();
        ++mArrivals;
    }
    mArrivalCondition.notify_all();
    deviceAdded(record);
    return S_OK;
}

HRESULT DeviceManagerImp::StreamingDeviceRemoved(IPlexa* device)
{
    DEVLOG(this) << "device: " << static_cast<void*>(device);
    std::shared_ptr<DeviceHandler> handler;
    {
        std::lock_guard<std::mutex> g(mLock);
        handler = findStreamingHandler(device);
    }
    if (!handler)
        return S_OK;
    if (handler->isRecordInProgress())
        handler->stopRecord(Errors::DeviceRemoved);
    if (StreamingDevice* d = streamingDevice(handler))
        d->setDisconnected();
    deviceRemoved(DeviceInfo(handler->getDeviceInfo()));
    return S_OK;
}

HRESULT DeviceManagerImp::StreamingDeviceModeChanged(IPlexa* device, VynStreamingDeviceMode mode)
{
    std::shared_ptr<DeviceHandler> handler;
    {
        std::lock_guard<std::mutex> g(mLock);
        handler = findStreamingHandler(device);
    }
    if (StreamingDevice* d = streamingDevice(handler))
        d->deviceModeChanged(mode);
    return S_OK;
}

// ---- profiles ----

void DeviceManagerImp::DisablePlexaDevice(IPlexa* card)
{
    std::shared_ptr<DeviceHandler> handler;
    {
        std::lock_guard<std::mutex> g(mLock);
        handler = getPlexaDeviceHandler(card);
    }
    if (!handler)
        return;
    if (handler->isRecordInProgress())
        handler->stopRecord(Errors::ProfileChange);
    if (PlexaDevice* device = cardDevice(handler))
        device->disable();
}

void DeviceManagerImp::PlexaProfileChanged(IPlexaProfile* profile)
{
    IPlexa* card = nullptr;
    if (profile->GetDevice(&card) != S_OK || !card)
        return;
    std::shared_ptr<DeviceHandler> handler;
    {
        std::lock_guard<std::mutex> g(mLock);
        handler = getPlexaDeviceHandler(card);
    }
    // GetDevice handed over a reference. The pointer served only for the lookup, so it can be
    // given back before the device is updated.
    card->Release();
    PlexaDevice* device = cardDevice(handler);
    if (!device)
        return;
    // Both mode lists are refreshed before the change is announced, so receivers see the modes of
    // the new profile. An output that the profile leaves inactive is switched off as well.
    if (DeviceInput* input = device->getInput())
        input->plexaUpdateVideoModes();
    if (DeviceOutput* output = device->getOutput()) {
        output->plexaUpdateVideoModes();
        if (output->isDuplexInactive())
            output->disable();
    }
    const bool last = UpdateProfileChangeCountAndCheckLast(profile);
    deviceProfileChanged(DeviceInfo(handler->getDeviceInfo()), last);
}

bool DeviceManagerImp::IncrementProfileChangeCount(IPlexa* card, int& count)
{
    std::lock_guard<std::mutex> g(mLock);
    PlexaDevice* device = cardDevice(getPlexaDeviceHandler(card));
    if (!device)
        return false;
    count = int(++device->profileChangeCount);
    return true;
}

bool DeviceManagerImp::GetProfileChangeCount(IPlexa* card, int& count)
{
    std::lock_guard<std::mutex> g(mLock);
    PlexaDevice* device = cardDevice(getPlexaDeviceHandler(card));
    if (!device)
        return false;
    count = int(device->profileChangeCount);
    return true;
}

// Tells whether this card is the last of its peers to report the change, by comparing change
// counts. With two cards at 0, the first to report reaches 1 while its peer is at 0, giving false;
// the second then reaches 1, finds no lower count and gives true.
bool DeviceManagerImp::UpdateProfileChangeCountAndCheckLast(IPlexaProfile* profile)
{
    // Makes counting and comparing one step, so two cards reporting together cannot mix their
    // counts. mProfileLock is taken before mLock, which the two count methods take for themselves;
    // calling this with mLock held would deadlock.
    std::lock_guard<std::mutex> g(mProfileLock);
    if (!profile)
        return false;
    IPlexa* card = nullptr;
    if (profile->GetDevice(&card) != S_OK || !card)
        return false;
    int n = 0;
    const bool counted = IncrementProfileChangeCount(card, n);
    card->Release();
    if (!counted)
        return false;
    IPlexaProfileIterator* peers = nullptr;
    if (profile->GetPeers(&peers) != S_OK || !peers)
        return false;
    bool last = true;
    IPlexaProfile* peer = nullptr;
    while (last && peers->Next(&peer) == S_OK && peer) {
        IPlexa* peerCard = nullptr;
        if (peer->GetDevice(&peerCard) == S_OK && peerCard) {
            int m = 0;
            // A peer without a handler has no count and does not hold back the answer. If the card
            // itself is among the peers, its count equals n and changes nothing.
            if (GetProfileChangeCount(peerCard, m) && m < n)
                last = false;
            peerCard->Release();
        }
        peer->Release();
        peer = nullptr;
    }
    peers->Release();
    return last;
}

} // namespace MediaLib

// Installs the manager's creation behind the library's getDeviceManager. The devices library asks
// the linker for this object (see its CMakeLists), so the factory is there in every program.
extern "C" {
// The comma expression registers the factory while this file's static objects are initialised and
// leaves true as the variable's value.
bool ixorMediaLibDeviceManagerFactory = (MediaLib::setDeviceManagerFactory(&MediaLib::DeviceManager::create), true);
}
