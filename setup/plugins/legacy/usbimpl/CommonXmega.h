// The shared part of every device with the newer controller (Xmega): firmware, boot-loader, user
// interface and language currency, the controller's checksum status, boot-loader entry and exit,
// programming of the controller's own application, and images into the serial flash behind it.
// The flash programming lives in a programmer: Xmega for ordinary devices, XmegaZynqUsb for the
// products with a Zynq processor, whose first-stage boot loader lies twice in the serial flash
// (copy 0 at byte 0, copy 1 at 256 KiB), so that one valid copy survives an interrupted update.
//
// Every operation finds the controller through its handle, which refreshes the USB device before
// each use, so the object survives the controller's reboots. All failures answer false; the
// erase, write and read waits end in failure after a time limit. Programming runs on the USB
// updater's worker thread, never on the notification thread (reboots are awaited there).
// Progress of a serial-flash image: 0 to 0.6 while erasing, 0.6 to 1 while writing.
#pragma once

#include "FirmwareUpdateUtil.h"
#include "QtXmegaUSBNotifier.h"
#include "SwitcherCommon.h"

#include <memory>
#include <vector>

namespace Vyn {
namespace IxorUSBImpl {

using XmegaHandle = QtXmegaUSBDevice<XmegaUSBDevice>;

// Reports serial-flash writing as 0.6 + 0.4 * done / total.
class XmegaProgressCallback : public XmegaUSBDevice::ProgressCallback {
public:
    XmegaProgressCallback(ProgressFunction function, void* user)
        : mFunction(function)
        , mUser(user)
    {
    }
    void progress(uint32_t done, uint32_t total) override;

private:
    ProgressFunction mFunction;
    void* mUser;
};

class Xmega {
public:
    explicit Xmega(const XmegaHandle& handle);
    virtual ~Xmega() = default;
    Xmega(const Xmega&) = delete;
    Xmega& operator=(const Xmega&) = delete;

    virtual bool getProductId(uint16_t& id);
    // One image into serial flash `eeprom` at `address` (a multiple of the page size).
    virtual bool program(uint8_t eeprom, uint32_t address, const uint8_t* data, uint32_t length, ProgressFunction progress,
                         void* user);
    virtual bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback);
    virtual bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache);
    virtual bool beginStagedProgramming();
    virtual bool endStagedProgramming();
    virtual bool programZynqFsbl(const uint8_t* image, uint32_t length, ProgressFunction progress, void* user);
    virtual bool isInZynqFsblMode();
    virtual bool isInXmegaBootloaderMode();

    bool prepareForProgram(bool& mustReconnect);
    bool waitEraseComplete(ProgressFunction progress, void* user);
    bool waitWriteComplete();
    bool waitReadComplete();

    // Time limits of the three waits, polled every 100 ms.
    static constexpr uint64_t kEraseLimitMs = 120000;
    static constexpr uint64_t kWriteLimitMs = 60000;
    static constexpr uint64_t kReadLimitMs = 60000;
    static constexpr uint32_t kPollMs = 100;

protected:
    std::shared_ptr<XmegaUSBDevice> device() { return mHandle.currentDevice(); }
    bool waitBusy(bool write, uint64_t limitMs);

    XmegaHandle mHandle;
};

class XmegaZynqUsb : public Xmega {
public:
    explicit XmegaZynqUsb(const XmegaHandle& handle);

    bool programZynqFsbl(const uint8_t* image, uint32_t length, ProgressFunction progress, void* user) override;
    bool isInZynqFsblMode() override;

    uint32_t fsblLength() const { return mLength; }
    uint32_t copyAddress(int copy) const { return copy ? mCopy1 : mCopy0; }

    // The identification word of the boot image header ("XNLX") and where it lies.
    static constexpr uint32_t kIdentificationWord = 0x584C4E58;
    static constexpr uint32_t kIdentificationOffset = 36;

private:
    struct Padded {
        uint32_t firstPage = 0;
        uint32_t offset = 0; // of the wanted bytes in the buffer
        std::vector<uint8_t> bytes;
    };
    bool createPaddedBuffer(uint32_t address, uint32_t length, Padded& out);
    bool readPadded(Padded& area);
    bool writePadded(const Padded& area);
    bool copyIsCurrent(int copy);
    bool copyZeroHasValidHeader();
    bool updateFsblCopy(int copy, ProgressFunction progress, void* user, float value);
    bool readCopy(uint32_t address, std::vector<uint8_t>& out);

    uint32_t mPageSize = 0, mSectorSize = 0;
    uint32_t mLength = 0, mCopy0 = 0, mCopy1 = 0;
    uint16_t mEeprom = 0;
    const uint8_t* mImage = nullptr;
};

class CommonXmega : public IxorCommonNonXmega {
public:
    explicit CommonXmega(const XmegaHandle& handle);
    ~CommonXmega() override;

    bool isConnectedToZynqUsb() override;
    bool isInRecoveryMode() override;
    bool hasZynqUsb() override;
    bool hasPowerDelivery() override;
    bool hasUix() override;
    bool firmwareIsCurrent() override;
    bool languageIsCurrent() override;
    bool fsblIsCurrent(uint32_t hash) override;
    bool uixIsCurrent(uint32_t hash) override;
    bool getProductId(uint16_t& id) override;
    bool getDeviceVersion(uint16_t& version) override;
    bool prepareForProgram(bool& mustReconnect) override;
    bool beginStagedProgramming() override;
    // Types 1 and 2 are refused, type 3 is the controller's application; target 255 is the
    // first-stage boot loader; everything else goes into the serial flash.
    bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override;
    bool endStagedProgramming() override;
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override;
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override;

    virtual bool getFsblHash(uint32_t& hash) = 0;
    virtual bool getUixHash(uint32_t& hash) = 0;
    virtual bool getUixLanguageHash(uint32_t& hash) = 0;
    virtual bool getUixFontsHash(uint32_t& hash);
    virtual bool getPowerDeliveryFirmwareVersion(uint32_t& version);

    bool xmegaIsCurrent();
    bool otherFirmwareIsCurrent();
    bool fontsHashIsCurrent();
    bool translationsHashIsCurrent();
    bool checkLanguageHash(uint32_t hash);
    bool getChecksumStatus(uint32_t& a, uint32_t& b);
    // The controller's application: into the boot loader, program, back to the application.
    bool programXmega(Vovuvazar::ProgramType type, const uint8_t* image, uint32_t length);
    bool getBootloaderId(uint16_t& a, uint16_t& b);
    bool hasLanguageBlob();
    bool hasOnDeviceFontRendering();
    static bool isZynqUsbDevice(uint16_t productId);

    Xmega* programmer() const { return mProgrammer.get(); }
    const XmegaHandle& handle() const { return mHandle; }

    static constexpr uint32_t kRebootTimeoutMs = 5000;
    static constexpr uint32_t kStagedRebootTimeoutMs = 15000;

protected:
    std::shared_ptr<XmegaUSBDevice> device() { return mHandle.currentDevice(); }

private:
    bool productId(uint16_t& id);
    bool rebootBlocking(bool toBootloader);

    XmegaHandle mHandle;
    std::unique_ptr<Xmega> mProgrammer;
};

} // namespace IxorUSBImpl
} // namespace Vyn
