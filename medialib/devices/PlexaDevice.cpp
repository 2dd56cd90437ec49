/*
 * Wraps one driver card. setDevice asks the card for each ability, builds an object for those it
 * finds and sets the matching feature bits, against which getState later checks a request. enable
 * and disable work on whichever directions exist, and setDisconnected stops both but leaves the
 * objects in place. The lock serialises binding, starting, stopping and removal; mConnected is
 * atomic because getState reads it without that lock.
 */
#include "PlexaDevice.h"

#include "ComQuery.h"
#include "ComString.h"
#include "PlexaDeviceDeckControl.h"
#include "PlexaDeviceInput.h"
#include "PlexaDeviceOutput.h"

namespace MediaLib {

PlexaDevice::PlexaDevice()
{
    mDeviceInfo.type = DeviceInfo::PlexaCard;
    // The object's own address serves as the id: unique among living devices and unchanged when
    // the card is bound again, but not the same from one run to the next.
    mDeviceInfo.id = int64_t(reinterpret_cast<intptr_t>(this));
}

PlexaDevice::~PlexaDevice() { release(); }

// These three answer null when the card lacks the part, and a pointer got earlier is out of date
// after the next bind.
DeviceInput* PlexaDevice::getInput() { return mInput; }
DeviceOutput* PlexaDevice::getOutput() { return mOutput; }
DeckControl* PlexaDevice::getDeckControl() { return mDeckControl; }

std::string PlexaDevice::GetPlexaDeviceName(IPlexa* card)
{
    Com::String name;
    if (!card || card->GetDisplayName(name.out()) != S_OK)
        return std::string();
    return name.toUtf8();
}

std::string PlexaDevice::GetPlexaModelName(IPlexa* card)
{
    Com::String name;
    if (!card || card->GetModelName(name.out()) != S_OK)
        return std::string();
    return name.toUtf8();
}

// Each delegate is detached before the reference is dropped, since an object that someone else
// still counts would otherwise go on calling it. Pointers are nulled so that a second call, such
// as the destructor's, finds nothing to do.
void PlexaDevice::release()
{
    if (mInput) {
        mInput->setDelegate(nullptr);
        mInput->Release();
        mInput = nullptr;
    }
    if (mDeckControl) {
        mDeckControl->setDelegate(nullptr);
        mDeckControl->Release();
        mDeckControl = nullptr;
    }
    if (mOutput) {
        mOutput->setDelegate(nullptr);
        mOutput->Release();
        mOutput = nullptr;
    }
    if (mConfiguration) {
        mConfiguration->Release();
        mConfiguration = nullptr;
    }
    if (mCard) {
        mCard->Release();
        mCard = nullptr;
    }
}

Errors::Error PlexaDevice::setDevice(IPlexa* card)
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    if (mCard)
        release();
    mCard = card;
    if (!card)
        return Errors::GeneralFailure;
    card->AddRef();
    mDeviceInfo.name = GetPlexaDeviceName(card);
    mDeviceInfo.modelName = GetPlexaModelName(card);
    // Cleared before the queries below, which only add bits; otherwise abilities of the previous
    // bind would remain.
    mDeviceInfo.features = 0;
    mDeviceInfo.persistentId = 0;
    mDeviceInfo.topologicalId = 0;
    if (auto* attributes = query<IPlexaAttributes>(card, IID_IPlexaAttributes)) {
        int64_t value = 0;
        // Only the low 32 bits are kept, and the id stays 0 when the card does not answer.
        if (attributes->GetInt(plexaAttributePersistentID, &value) == S_OK)
            mDeviceInfo.persistentId = uint32_t(value);
        if (attributes->GetInt(plexaAttributeTopologicalID, &value) == S_OK)
            mDeviceInfo.topologicalId = uint32_t(value);
        bool flag = false;
        if (attributes->GetFlag(plexaAttributeInputFormatDetection, &flag) == S_OK && flag)
            mDeviceInfo.features |= DeviceInfo::InputFormatDetection;
        flag = false;
        if (attributes->GetFlag(plexaAttributeHasSerialPort, &flag) == S_OK && flag) {
            // A serial port alone is not enough: the feature bit is set only when the card also
            // hands out its deck interface, whose reference the new object takes over.
            if (auto* deck = query<IPlexaDeckControl>(card, IID_IPlexaDeckControl)) {
                mDeckControl = new PlexaDeviceDeckControl(deck);
                mDeviceInfo.features |= DeviceInfo::DeckControl;
            }
        }
        flag = false;
        if (attributes->GetFlag(plexaAttributeExcluded, &flag) == S_OK && flag)
            mDeviceInfo.features |= DeviceInfo::Excluded;
        attributes->Release();
    }
    if (auto* input = query<IPlexaInput>(card, IID_IPlexaInput)) {
        // The input receives the address of this device's record, not a copy, and adds feature
        // bits of its own on top of Capture.
        mInput = new PlexaDeviceInput(input, &mDeviceInfo);
        mDeviceInfo.features |= DeviceInfo::Capture | mInput->features();
    }
    if (auto* output = query<IPlexaOutput>(card, IID_IPlexaOutput)) {
        mOutput = new PlexaDeviceOutput(output);
        mDeviceInfo.features |= DeviceInfo::Playback;
    }
    mConfiguration = query<IPlexaConfiguration>(card, IID_IPlexaConfiguration);
    bool dual = false;
    if (mConfiguration && mConfiguration->GetFlag(plexaConfig3DDualStream, &dual) == S_OK)
        mDeviceInfo.features |= DeviceInfo::Config3dds;
    // Set last, so that on a first bind or after a removal getState answers NotAttached until the
    // record and the objects are complete.
    mConnected = true;
    return Errors::NoError;
}

bool PlexaDevice::isActiveUnlocked()
{
    return (mInput && mInput->isActive()) || (mOutput && mOutput->isActive());
}

bool PlexaDevice::isActive()
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    return isActiveUnlocked();
}

// Goes from the cheapest answer to the dearest: attached with all wanted features, in use here,
// then the driver's view. When the driver cannot be asked for its attributes or busy state, the
// card counts as available.
uint32_t PlexaDevice::getState(DeviceInfo::DeviceFeatures wanted)
{
    if (!mConnected || (wanted != 0 && (mDeviceInfo.features & wanted) != wanted))
        return DeviceInfo::NotAttached;
    // Must come before the busy bits are read, because this process's own streaming would
    // otherwise be reported as use elsewhere.
    if (isActive())
        return DeviceInfo::InUseHere;
    auto* attributes = query<IPlexaAttributes>(mCard, IID_IPlexaAttributes);
    if (!attributes)
        return DeviceInfo::Available;
    int64_t duplex = 0;
    const bool read = attributes->GetInt(plexaAttributeDuplex, &duplex) == S_OK;
    attributes->Release();
    if (read && duplex == plexaDuplexInactive)
        return DeviceInfo::InUseElsewhere;
    // An unreadable duplex value leaves this false, so the card is judged by the stricter rule at
    // the end.
    const bool full = read && duplex == plexaDuplexFull;
    auto* status = query<IPlexaStatus>(mCard, IID_IPlexaStatus);
    if (!status)
        return DeviceInfo::Available;
    int64_t busy = 0;
    const bool haveBusy = status->GetInt(plexaStatusBusy, &busy) == S_OK;
    status->Release();
    if (!haveBusy)
        return DeviceInfo::Available;
    const bool capture = busy & 1, playback = busy & 2;
    // With full duplex only the wanted direction matters. With busy 1 (capture), a request for
    // Capture gives InUseElsewhere and one for Playback gives Available; busy 3 blocks both, even
    // when wanted is 0.
    if (full) {
        if ((capture && playback) || ((wanted & DeviceInfo::Capture) && capture)
            || ((wanted & DeviceInfo::Playback) && playback))
            return DeviceInfo::InUseElsewhere;
        return DeviceInfo::Available;
    }
    // Without full duplex the directions exclude each other, so busy 2 also blocks a request for
    // Capture.
    return capture || playback ? DeviceInfo::InUseElsewhere : DeviceInfo::Available;
}

bool PlexaDevice::checkMode(const ClipFormat& format, bool output)
{
    if (output)
        return mOutput && mOutput->checkMode(format);
    return mInput && mInput->checkMode(format);
}

// Both directions are stopped before one is started, so starting playback ends a running capture,
// even on a full-duplex card. A disconnected card fails before anything is stopped.
Errors::Error PlexaDevice::enable(const ClipFormat& format, bool output)
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    const bool outputActive = mOutput && mOutput->isActive();
    if (!mConnected)
        return Errors::GeneralFailure;
    if (mInput && mInput->isActive())
        mInput->disable();
    if (outputActive)
        mOutput->disable();
    if (output)
        return mOutput ? mOutput->enable(format) : Errors::GeneralFailure;
    return mInput ? mInput->enable(format) : Errors::GeneralFailure;
}

bool PlexaDevice::disable()
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    // Read before the stops, since afterwards both directions would look idle and the caller could
    // not tell that something had been running.
    const bool wasActive = (mOutput && mOutput->isActive()) || (mInput && mInput->isActive());
    if (mInput)
        mInput->disable();
    if (mOutput)
        mOutput->disable();
    return wasActive;
}

void PlexaDevice::setDisconnected()
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    // Cleared ahead of the stops, so getState, which does not wait for the lock to read it,
    // reports NotAttached while they are still running.
    mConnected = false;
    if (mInput)
        mInput->disable();
    if (mOutput)
        mOutput->disable();
}

} // namespace MediaLib
