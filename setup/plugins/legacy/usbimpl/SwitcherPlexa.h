// The older switchers driven by the capture-card driver: SwitcherPlexa runs the switcher register
// map (SwitcherCommon) through the driver's register port and programs through its firmware port;
// SwitcherPlexaAPINotifier finds them by polling the driver's device list (two product ids) and
// through the streaming-encoder driver's notifications (one product id), and hands them to the
// delegate.
//
// Driver objects are COM-style: every interface obtained is released, negative results are
// failures. Without a driver the factories answer null; the notifier still begins and reports
// nothing. Threads: polling and setEnabled on the main thread touch only the polled map; the
// streaming callbacks on the driver's thread touch only the streaming map. A unit listed again
// under another device object is recognised by its MAC address and not announced twice.
#pragma once

#include "PlexaAPI.h"
#include "SwitcherCommon.h"
#include "VynLegacyProducts.h"
#include "VynStreamingAPI.h"

#include <map>

namespace Vyn {
namespace IxorUSBImpl {

// The switchers the driver lists (polled) and the one its streaming notifications announce.
constexpr uint16_t kPlexaPolledProducts[2] = {0x6006, 0x6007};
constexpr uint16_t kPlexaStreamingProduct = LegacyProducts::kSwitcherB;

class SwitcherPlexa : public SwitcherCommon, public IxorCommonNonXmega {
public:
    // Throws the int 1 when the device lacks the attribute, firmware or register interface.
    explicit SwitcherPlexa(IPlexa* device);
    ~SwitcherPlexa() override;

    bool getProductId(uint16_t& id) override;
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override;
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override;
    bool prepareForProgram(bool& mustReconnect) override;
    bool beginStagedProgramming() override;
    bool endStagedProgramming() override;
    // EEPROMs 0-2 only.
    bool program(Vovuvazar::ProgramType type, uint8_t eeprom, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override;

    // 0 -> 1, 1 -> 2, 2 -> 1; 0x80000008 (and id 0) otherwise.
    static HRESULT switcherToFX2EepromId(uint8_t eeprom, uint8_t& id);
    // Types 0 and 1; progress -1 at the start and while the driver reports 0 percent. The status
    // is polled every 500 ms until done, and for at most kProgramLimitMs.
    bool programGeneric(Vovuvazar::ProgramType type, uint8_t id, uint32_t address, const uint8_t* data,
                        uint32_t length, ProgressFunction progress, void* user);

    IPlexa* device() const { return mDevice; }

    static constexpr uint32_t kStatusPollMs = 500;
    static constexpr uint64_t kProgramLimitMs = 600000;

private:
    void cleanup();

    IPlexa* mDevice = nullptr;
    IPlexaAttributeQuery* mAttributes = nullptr;
    IPlexaDeviceControl* mControl = nullptr;
    IPlexaFirmwarePort* mFirmware = nullptr;
    IPlexaRegisterPort* mRegisters = nullptr;
};

class SwitcherPlexaAPINotifier : public ISwitcherNotifier, public IVynStreamingDeviceNotificationCallback {
public:
    bool release() override;
    bool setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate) override;
    void setEnabled(bool enabled) override { mEnabled = enabled; }
    void pollForDevices() override;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT StreamingDeviceArrived(IPlexa* device) override;
    HRESULT StreamingDeviceRemoved(IPlexa* device) override;
    HRESULT StreamingDeviceModeChanged(IPlexa* device, VynStreamingDeviceMode mode) override;

    size_t polledCount() const { return mPolled.size(); }
    size_t streamingCount() const { return mStreaming.size(); }

protected:
    SwitcherPlexaAPINotifier() = default;
    ~SwitcherPlexaAPINotifier() override;
    friend class NotifierSlot<SwitcherPlexaAPINotifier>;

private:
    ISwitcherNotificationDelegate* mDelegate = nullptr;
    std::map<IPlexa*, ISwitcher*> mPolled;
    std::map<IPlexa*, ISwitcher*> mStreaming;
    IVynStreamingDiscovery* mDiscovery = nullptr;
    bool mBegun = false;
    bool mEnabled = true;
};

SwitcherPlexaAPINotifier* getSwitcherPlexaAPINotifier();

// The capture-card driver's device iterator, else the scope bundle's; null without either.
IPlexaIterator* createSwitcherDeviceIterator();
// Reads a driver object's flag 'engm' (the answer is not used).
void touchDriverEngineMode(IUnknown* object);

} // namespace IxorUSBImpl
} // namespace Vyn
