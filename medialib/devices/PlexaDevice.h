// One capture card: bound to the driver's IPlexa it reads the card's identity and abilities into
// its record and creates the card's input, output and deck control as the card offers them.
// Binding again (the same card back with a new driver object) rebuilds all three; after
// setDisconnected the objects stay until the next bind or the destruction.
#pragma once

#include "Device.h"
#include "PlexaAPI.h"

#include <atomic>
#include <mutex>
#include <string>

namespace MediaLib {

class PlexaDeviceInput;
class PlexaDeviceOutput;
class PlexaDeviceDeckControl;

class PlexaDevice final : public Device {
public:
    PlexaDevice();
    ~PlexaDevice() override;

    DeviceInput* getInput() override;
    DeviceOutput* getOutput() override;
    DeckControl* getDeckControl() override;
    uint32_t getState(DeviceInfo::DeviceFeatures wanted) override;
    bool checkMode(const ClipFormat& format, bool output) override;
    Errors::Error enable(const ClipFormat& format, bool output) override;
    bool isActive() override;
    bool disable() override;
    bool isSameDevice(void* driverObject) override { return driverObject && driverObject == mCard; }

    // 0 bound; 1 for a null card.
    Errors::Error setDevice(IPlexa* card);
    void setDisconnected();
    void release();

    uint32_t profileChangeCount = 0;

    static std::string GetPlexaDeviceName(IPlexa* card);
    static std::string GetPlexaModelName(IPlexa* card);

private:
    bool isActiveUnlocked();

    IPlexa* mCard = nullptr;
    PlexaDeviceDeckControl* mDeckControl = nullptr;
    PlexaDeviceInput* mInput = nullptr;
    PlexaDeviceOutput* mOutput = nullptr;
    IPlexaConfiguration* mConfiguration = nullptr;
    std::atomic<bool> mConnected{false}; // set by removal on a driver thread
    std::recursive_mutex mLock;
};

} // namespace MediaLib
