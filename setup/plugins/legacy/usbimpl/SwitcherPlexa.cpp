#include "SwitcherPlexa.h"

#include "LegacyUSBClock.h"
#include "LumetraAPIDispatch.h"
#include "PlexaAPIDispatch.h"
#include "VynStreamingAPIDispatch.h"

#include <vector>

namespace Vyn {
namespace IxorUSBImpl {

namespace {
template <typename T>
T* query(IUnknown* object, const CFUUIDBytes& iid)
{
    void* out = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &out)) || !out)
        return nullptr;
    return static_cast<T*>(out);
}
template <typename T>
void releaseAndNull(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
constexpr HRESULT kE_FAIL = HRESULT(0x80000008L);
} // namespace

SwitcherPlexa::SwitcherPlexa(IPlexa* device)
    : mDevice(device)
{
    if (mDevice)
        mDevice->AddRef();
    mAttributes = query<IPlexaAttributeQuery>(mDevice, IID_IPlexaAttributeQuery);
    mFirmware = mAttributes ? query<IPlexaFirmwarePort>(mDevice, IID_IPlexaFirmwarePort) : nullptr;
    mRegisters = mFirmware ? query<IPlexaRegisterPort>(mDevice, IID_IPlexaRegisterPort) : nullptr;
    if (!mAttributes || !mFirmware || !mRegisters) {
        cleanup();
        throw 1;
    }
    mControl = query<IPlexaDeviceControl>(mDevice, IID_IPlexaDeviceControl);
}

SwitcherPlexa::~SwitcherPlexa() { cleanup(); }

void SwitcherPlexa::cleanup()
{
    releaseAndNull(mDevice);
    releaseAndNull(mAttributes);
    releaseAndNull(mControl);
    releaseAndNull(mFirmware);
    releaseAndNull(mRegisters);
}

bool SwitcherPlexa::getProductId(uint16_t& id)
{
    int64_t v = 0;
    if (!mAttributes || FAILED(mAttributes->GetInt(plexaAttributeUSBProductId, &v)))
        return false;
    id = uint16_t(v);
    return true;
}

bool SwitcherPlexa::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    uint8_t v = 0;
    if (!mRegisters || FAILED(mRegisters->ReadRegister(reg, &v))) {
        value = fallback;
        return false;
    }
    value = v;
    return true;
}

bool SwitcherPlexa::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    if (cache && *cache == value)
        return true;
    if (!mRegisters || FAILED(mRegisters->WriteRegister(reg, value)))
        return false;
    if (cache)
        *cache = value;
    return true;
}

bool SwitcherPlexa::prepareForProgram(bool& mustReconnect)
{
    if (!mControl) {
        mustReconnect = false;
        return true;
    }
    bool ready = false;
    if (FAILED(mControl->IsInProgrammingState(&ready)))
        return false;
    if (ready) {
        mustReconnect = false;
        return true;
    }
    if (FAILED(mControl->EnterProgrammingState()))
        return false;
    mustReconnect = true;
    return true;
}

bool SwitcherPlexa::beginStagedProgramming() { return mFirmware && SUCCEEDED(mFirmware->BeginStagedProgramming()); }
bool SwitcherPlexa::endStagedProgramming() { return mFirmware && SUCCEEDED(mFirmware->EndStagedProgramming()); }

HRESULT SwitcherPlexa::switcherToFX2EepromId(uint8_t eeprom, uint8_t& id)
{
    static const uint8_t map[3] = {1, 2, 1};
    if (eeprom > 2) {
        id = 0;
        return kE_FAIL;
    }
    id = map[eeprom];
    return 0;
}

bool SwitcherPlexa::program(Vovuvazar::ProgramType type, uint8_t eeprom, uint32_t address, const uint8_t* data,
                            uint32_t length, ProgressFunction progress, void* user)
{
    uint8_t id = 0;
    if (FAILED(switcherToFX2EepromId(eeprom, id)))
        return false;
    return programGeneric(type, id, address, data, length, progress, user);
}

bool SwitcherPlexa::programGeneric(Vovuvazar::ProgramType type, uint8_t id, uint32_t address, const uint8_t* data,
                                   uint32_t length, ProgressFunction progress, void* user)
{
    bool mustReconnect = false;
    if (uint8_t(type) > 1 || !prepareForProgram(mustReconnect) || mustReconnect || !mFirmware)
        return false;
    if (progress)
        progress(user, -1.0f);
    if (FAILED(mFirmware->WriteImage(data, address, length, id)))
        return false;
    const uint64_t start = USB::NowMSec();
    for (;;) {
        USB::SleepMSec(kStatusPollMs);
        uint32_t percent = 0, done = 0, success = 0;
        if (FAILED(mFirmware->GetProgrammingStatus(&percent, &done, &success)))
            return false;
        if (progress)
            progress(user, percent == 0 ? -1.0f : float(percent) / 100.0f);
        if (done)
            return success != 0;
        if (USB::NowMSec() - start > kProgramLimitMs)
            return false;
    }
}

// ---- notifier ----

IPlexaIterator* createSwitcherDeviceIterator()
{
    IPlexaIterator* it = CreatePlexaIteratorInstance();
    return it ? it : CreateLumetraIteratorInstance();
}

void touchDriverEngineMode(IUnknown* object)
{
    if (auto* info = query<IPlexaDriverInfo>(object, IID_IPlexaDriverInfo)) {
        bool flag = false;
        info->GetFlag(plexaDriverEngineMode, &flag);
        info->Release();
    }
}

SwitcherPlexaAPINotifier* getSwitcherPlexaAPINotifier()
{
    return NotifierSlot<SwitcherPlexaAPINotifier>::createOnce();
}

SwitcherPlexaAPINotifier::~SwitcherPlexaAPINotifier()
{
    NotifierSlot<SwitcherPlexaAPINotifier>::leave(this);
    if (mDiscovery) {
        mDiscovery->UninstallDeviceNotifications();
        mDiscovery->Release();
        mDiscovery = nullptr;
    }
}

bool SwitcherPlexaAPINotifier::release()
{
    delete this;
    return true;
}

bool SwitcherPlexaAPINotifier::setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate)
{
    if (mBegun)
        return false;
    mDelegate = delegate;
    mBegun = true;
    mDiscovery = CreateVynStreamingDiscoveryInstance();
    if (mDiscovery) {
        touchDriverEngineMode(mDiscovery);
        mDiscovery->InstallDeviceNotifications(this);
    }
    if (IPlexaIterator* it = createSwitcherDeviceIterator()) {
        touchDriverEngineMode(it);
        it->Release();
    }
    return true;
}

void SwitcherPlexaAPINotifier::pollForDevices()
{
    if (!mEnabled)
        return;
    // Known switchers whose register read fails are gone.
    std::vector<IPlexa*> gone;
    for (const auto& entry : mPolled) {
        bool alive = false;
        if (auto* port = query<IPlexaRegisterPort>(entry.first, IID_IPlexaRegisterPort)) {
            uint8_t v = 0;
            alive = port->ReadRegister(0, &v) == 0;
            port->Release();
        }
        if (!alive)
            gone.push_back(entry.first);
    }
    for (IPlexa* device : gone) {
        ISwitcher* sw = mPolled[device];
        if (mDelegate && sw)
            mDelegate->switcherRemoved(sw);
        mPolled.erase(device);
        device->Release();
        if (sw)
            sw->release();
    }

    IPlexaIterator* it = createSwitcherDeviceIterator();
    if (!it)
        return;
    IPlexa* device = nullptr;
    while (it->Next(&device) == 0 && device) {
        bool stop = false;
        IPlexaDeviceControl* control = query<IPlexaDeviceControl>(device, IID_IPlexaDeviceControl);
        uint32_t product = 0;
        const bool wanted = control && SUCCEEDED(control->GetProductId(&product))
            && (product == kPlexaPolledProducts[0] || product == kPlexaPolledProducts[1]);
        if (wanted) {
            SwitcherPlexa* sw = nullptr;
            try {
                sw = new SwitcherPlexa(device);
            } catch (...) {
                stop = true;
            }
            if (sw) {
                std::string mac;
                sw->getMACAddress(mac);
                bool known = false;
                for (const auto& entry : mPolled) {
                    std::string other;
                    if (entry.second)
                        entry.second->getMACAddress(other);
                    if (other == mac) {
                        known = true;
                        break;
                    }
                }
                if (known) {
                    delete sw;
                } else {
                    device->AddRef();
                    ISwitcher*& slot = mPolled[device];
                    if (slot) {
                        slot->release();
                        device->Release(); // the entry's reference is kept once
                    }
                    slot = sw;
                    if (mDelegate)
                        mDelegate->switcherAdded(sw);
                }
            }
        }
        if (control)
            control->Release();
        device->Release();
        device = nullptr;
        if (stop)
            break;
    }
    it->Release();
}

HRESULT SwitcherPlexaAPINotifier::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return HRESULT(0x80000005L);
    if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, IID_IVynStreamingDeviceNotificationCallback)) {
        *out = static_cast<IVynStreamingDeviceNotificationCallback*>(this);
        AddRef();
        return 0;
    }
    *out = nullptr;
    return HRESULT(0x80000004L);
}

HRESULT SwitcherPlexaAPINotifier::StreamingDeviceArrived(IPlexa* device)
{
    auto* attributes = query<IPlexaAttributeQuery>(device, IID_IPlexaAttributeQuery);
    int64_t product = 0;
    if (attributes && SUCCEEDED(attributes->GetInt(plexaAttributeUSBProductId, &product))
        && product == kPlexaStreamingProduct && !mStreaming.count(device)) {
        SwitcherPlexa* sw = nullptr;
        try {
            sw = new SwitcherPlexa(device);
        } catch (...) {
            sw = nullptr;
        }
        if (sw) {
            device->AddRef();
            mStreaming[device] = sw;
            if (mDelegate)
                mDelegate->switcherAdded(sw);
        }
    }
    if (attributes)
        attributes->Release();
    return 0;
}

HRESULT SwitcherPlexaAPINotifier::StreamingDeviceRemoved(IPlexa* device)
{
    auto it = mStreaming.find(device);
    if (it == mStreaming.end())
        return 0;
    ISwitcher* sw = it->second;
    if (mDelegate)
        mDelegate->switcherRemoved(sw);
    mStreaming.erase(it);
    device->Release();
    sw->release();
    return 0;
}

HRESULT SwitcherPlexaAPINotifier::StreamingDeviceModeChanged(IPlexa* device, VynStreamingDeviceMode mode)
{
    if (mode != 0x6669726D /* 'firm' */ || !mEnabled)
        return 0;
    auto it = mStreaming.find(device);
    if (it != mStreaming.end() && it->second && mDelegate)
        mDelegate->switcherRequiresUpdate(it->second);
    return 0;
}

} // namespace IxorUSBImpl
} // namespace Vyn
