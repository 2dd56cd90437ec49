// The newer controller (Xmega) of the legacy family: vendor control requests on its one
// vendor-specific interface (identity, boot loader, application flash, EEPROM sessions, paged
// registers) and two bulk pipes for serial-flash contents. XmegaUSBNotifierBase watches arrival
// and removal of a list of ids, makes one XmegaUSBDevice per device and takes devices out of
// their boot loader once.
//
// Requests go to the interface (index = interface number); payload words are little-endian.
// The object has no lock: one thread drives a device at a time. Every method answers false on a
// failed request and never throws.
#pragma once

#include "VynUSB.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One control request with time-outs (5000 ms each); the builder calls chain.
class MakeDevRequest {
public:
    MakeDevRequest(uint8_t requestType, uint8_t request, uint16_t index);
    MakeDevRequest& value(uint16_t v);
    MakeDevRequest& index(uint16_t v);
    MakeDevRequest& data(uint16_t length, void* buffer);
    MakeDevRequest& data(uint16_t length, const void* buffer);
    bool sendOK(Vyn::USB::IUSBDevice* device);
    Vyn::USB::VynUsbReturn doRequest(Vyn::USB::IUSBDevice* device);
    const Vyn::USB::VynUsb_DevRequest& request() const { return mRequest; }

private:
    Vyn::USB::VynUsb_DevRequest mRequest;
};

// Walks a byte range page by page.
class PagedAccess {
public:
    PagedAccess(uint32_t start, uint32_t count, uint32_t pageSize);
    PagedAccess& operator++();
    explicit operator bool() const { return mBytesLeft > 0; }
    uint32_t pageNumber() const { return mPageNumber; }
    uint32_t pageOffset() const { return mPageOffset; }
    uint32_t pageBytes() const { return mPageBytes; }

private:
    uint32_t mPageSize;
    uint32_t mBytesLeft;
    uint32_t mPageNumber;
    uint32_t mPageOffset;
    uint32_t mPageBytes;
};

inline uint16_t toLittleEndian(uint16_t v) { return v; }

class XmegaUSBDevice {
public:
    enum : uint8_t {
        kRequestOut = 0x41,
        kRequestIn = 0xC1,
        kRequestInDevice = 0xC0,
    };

    struct UUID {
        uint8_t bytes[16];
        UUID();
        bool operator==(const UUID& o) const;
        bool operator!=(const UUID& o) const { return !(*this == o); }
        bool operator<(const UUID& o) const;
    };

    class ProgressCallback {
    public:
        virtual ~ProgressCallback() = default;
        virtual void progress(uint32_t done, uint32_t total) = 0;
    };

    // The maker's name sent with the identity requests.
    static const uint8_t kGuardWord[10];

    static std::shared_ptr<XmegaUSBDevice> createInstance(Vyn::USB::IUSBDevice* device);
    virtual ~XmegaUSBDevice();
    XmegaUSBDevice(const XmegaUSBDevice&) = delete;
    XmegaUSBDevice& operator=(const XmegaUSBDevice&) = delete;

    bool getProductId(uint16_t& id);
    bool getVendorId(uint16_t& id);
    bool getReleaseVersion(uint16_t& version);

    bool getBootloaderId(uint16_t& a, uint16_t& b);
    bool programDeviceIdentity(uint16_t a, uint16_t b);
    bool programDeviceUUID(const UUID& uuid);
    bool getDeviceFlashInfo(uint16_t& pageSize, uint16_t& b);
    bool eraseAppBinary();
    bool eraseFlashApp();
    bool writeFlashApp(uint32_t page, uint32_t length, const uint8_t* data);
    bool finaliseFlashApp();
    bool readFlashApp(uint32_t page, uint32_t length, uint8_t* data);
    bool programAppBinary(uint32_t size, const void* data);
    bool readAppBinary(uint32_t size, void* data);
    bool isInBootloader(bool& inBootloader);
    bool getDeviceUUID(UUID& uuid);
    bool getChecksumStatus(uint32_t& a, uint32_t& b);
    bool rebootToBootloader();
    bool reboot();
    bool setUsbBcdDevice(uint16_t release);

    bool isInEepromSession(bool& open);
    bool eepromWriteInProgress(bool& busy);
    bool eepromReadInProgress(bool& busy);
    bool getSelectedEeprom(uint16_t& index);
    bool beginEepromSession();
    bool endEepromSession();
    bool getNumberOfEeproms(uint16_t& count);
    bool setSelectedEeprom(uint16_t index);
    bool getEepromInfo(uint64_t& size, uint32_t& sectorSize, uint32_t& pageSize);
    bool fullEraseEeprom();
    bool eraseEepromSectors(uint32_t first, uint32_t count);
    bool getEepromEraseProgress(uint32_t& busy, bool& haveProgress, uint32_t& done, uint32_t& total);
    bool writeEepromPages(uint32_t firstPage);
    bool readEepromPages(uint32_t firstPage);
    bool finishEepromRead();
    bool finishEepromWrite();
    bool writeEeprom(uint32_t firstPage, uint32_t length, const void* data, ProgressCallback* callback);
    bool readEeprom(uint32_t firstPage, uint32_t length, void* data, ProgressCallback* callback);
    bool getEepromReadMaxPacketSize(uint32_t& size);
    bool getTransferSize(uint16_t packetSize, uint32_t& pageSize, uint32_t& remainder, uint32_t& chunk);

    bool readRegisters(uint32_t start, uint32_t count, void* buffer);
    bool writeRegisters(uint32_t start, uint32_t count, const void* buffer);

    bool configureDevice();

    Vyn::USB::IUSBDevice* usbDevice() const { return mDevice; }
    uint8_t interfaceNumber() const { return mInterfaceNumber; }
    int32_t selectedRegisterPage() const { return mRegisterPage; }

    // How long beginEepromSession waits for an open session to close.
    static constexpr uint32_t kEepromSessionCloseLimitMs = 2000;

protected:
    explicit XmegaUSBDevice(Vyn::USB::IUSBDevice* device);
    // Opens the device and interface and finds the pipes; false leaves nothing open.
    bool setup();
    MakeDevRequest out(uint8_t request) const { return MakeDevRequest(kRequestOut, request, mInterfaceNumber); }
    MakeDevRequest in(uint8_t request) const { return MakeDevRequest(kRequestIn, request, mInterfaceNumber); }

private:
    bool openInterface();
    void closeAll();
    bool readEepromStatus(uint8_t status[6]);
    // Page size and chunk size of a bulk EEPROM transfer over a pipe of packet size M.
    bool eepromChunk(uint16_t packetSize, uint32_t& pageSize, uint32_t& chunk);

    Vyn::USB::IUSBDevice* mDevice;
    Vyn::USB::IUSBInterface* mInterface = nullptr;
    bool mDeviceOpen = false;
    uint8_t mInterfaceNumber = 0;
    uint8_t mOutPipe = 0;
    uint16_t mOutMaxPacket = 0;
    uint8_t mInPipe = 0;
    uint16_t mInMaxPacket = 0;
    uint8_t mPipeCount = 0;
    int32_t mRegisterPage = -1;
};

using XmegaCreateFunction = std::shared_ptr<XmegaUSBDevice> (*)(Vyn::USB::IUSBDevice*);

struct XmegaDeviceSpec {
    uint16_t vendorId;
    uint16_t productId;
    XmegaCreateFunction create;
};

// Watches a list of ids; arrivals and removals come on the run loop given (or the one current
// when notification starts). Keeps weak pointers only.
class XmegaUSBNotifierBase {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
    };

    XmegaUSBNotifierBase();
    virtual ~XmegaUSBNotifierBase();
    XmegaUSBNotifierBase(const XmegaUSBNotifierBase&) = delete;
    XmegaUSBNotifierBase& operator=(const XmegaUSBNotifierBase&) = delete;

    virtual void detectUnprogrammedDevice() = 0;
    virtual void onDeviceAdded(const std::shared_ptr<XmegaUSBDevice>& device) = 0;
    virtual void onDeviceRemoved(const std::shared_ptr<XmegaUSBDevice>& device) = 0;

    // False when the USB watch could not be installed.
    bool startWithDelegate(Delegate* delegate, bool checkBoot = true);
    void setCFRunLoopRef(CFRunLoopRef runLoop) { mRunLoop = runLoop; }
    std::shared_ptr<XmegaUSBDevice> createDevice(uint16_t vendor, uint16_t product, Vyn::USB::IUSBDevice* device);

    const std::vector<XmegaDeviceSpec>& specs() const { return mSpecs; }
    // Devices reported and not yet removed.
    size_t deviceCount() const { return mDevices.size(); }

protected:
    void addSpecs(const XmegaDeviceSpec* specs, int count);
    void addSpec(const XmegaDeviceSpec& spec) { mSpecs.push_back(spec); }
    Delegate* delegate() const { return mDelegate; }

private:
    static void deviceAddedCb(Vyn::USB::IUSBDevice* device, void* context);
    static void deviceRemovedCb(Vyn::USB::IUSBDevice* device, void* context);
    void deviceAdded(Vyn::USB::IUSBDevice* device);
    void deviceRemoved(Vyn::USB::IUSBDevice* device);
    bool passesBootCheck(XmegaUSBDevice& device);

    CFRunLoopRef mRunLoop = nullptr;
    Delegate* mDelegate = nullptr;
    std::vector<XmegaDeviceSpec> mSpecs;
    bool mCheckBoot = true;
    std::vector<XmegaUSBDevice::UUID> mRebooted;
    Vyn::USB::_VynUsb_Notifier* mNotification = nullptr;
    std::map<Vyn::USB::IUSBDevice*, std::weak_ptr<XmegaUSBDevice>> mDevices;
};
