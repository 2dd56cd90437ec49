/*
 * Drives a USB device with an FX2 controller through vendor requests and one bulk pipe, and keeps
 * track of attached devices. The notifier makes an object for a device, and DoDeviceSetup() either
 * loads the controller's firmware or opens the interface. An FPGA update is one EEPROM session:
 * BeginFPGAFirmwareUpdate(), then the segments in address order, then EndFPGAFirmwareUpdate();
 * mNextWriteAddress and mSessionOpen carry the session's state between the calls. The controller's
 * own EEPROM is written byte by byte, outside that session. Objects are reference counted and the
 * notifier's map holds one reference to each.
 */
#include "AbstractUSBDevice.h"

#include "LegacyUSBClock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Vyn {
namespace USB {

namespace {

enum : uint8_t {
    kReqFPGARunning = 0xD5,
    kReqReadRegister = 0xD6,
    kReqWriteRegister = 0xD7,
    kReqBulkWriteType = 0xD2,
    kReqFX2EepromWrite = 0xD3,
    kReqFX2EepromRead = 0xD4,
    kReqBeginSession = 0xDB,
    kReqEndSession = 0xDC,
    kReqPageAddress = 0xDE,
    kReqStatus = 0xDF,
    kReqSectorErase = 0xE0,
    kReqFPGAPowered = 0xE1,
    kReqFX2Memory = 0xA0,
};

constexpr uint32_t kBulkTimeoutMs = 5000;
constexpr uint32_t kDirectChunk = 16384;
// Bytes 1 to 6 are placeholders that ProgramFX2EepromIDsWithHeader() replaces with the device's
// own numbers.
const uint8_t kDefaultIdHeader[11] = {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

} // namespace

AbstractUSBDevice::AbstractUSBDevice(IUSBDevice* device, const AbstractDeviceSpec* spec)
    : mSpec(spec)
    , mDevice(device)
{
    if (mDevice)
        mDevice->AddRef();
}

AbstractUSBDevice::~AbstractUSBDevice() { CloseAndForget(); }

// Pointers are cleared as they are released, so a second call, such as the destructor's after a
// failed setup, does nothing. Afterwards vendor requests and bulk writes return false.
void AbstractUSBDevice::CloseAndForget()
{
    if (mInterface) {
        mInterface->USBInterfaceClose();
        mInterface->Release();
        mInterface = nullptr;
    }
    if (mDevice) {
        // A device that was never opened, or failed to open, is released without being closed.
        if (mDeviceOpen)
            mDevice->USBDeviceClose();
        mDeviceOpen = false;
        mDevice->Release();
        mDevice = nullptr;
    }
}

int32_t AbstractUSBDevice::AddRef() { return ++mRefs; }

int32_t AbstractUSBDevice::Release()
{
    // The count is copied because the member must not be read once the object has deleted itself.
    const int32_t n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// Every vendor request passes through here, and one timeout serves both timeout fields.
bool AbstractUSBDevice::VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                                      void* data, uint32_t timeoutMs)
{
    if (!mDevice)
        return false;
    VynUsb_DevRequest r;
    InitUsbDeviceVendorRequest(r, in ? 1 : 0, request);
    r.wValue = value;
    r.wIndex = index;
    r.wLength = length;
    r.pData = length ? data : nullptr;
    r.noDataTimeout = r.completionTimeout = timeoutMs;
    if (mDevice->DeviceRequest(&r) != kVynUsbSuccess)
        return false;
    // A read that returns fewer bytes than asked counts as failed, so callers never use a partly
    // filled answer. For writes the transferred length is not compared.
    return !in || r.wLenDone == length;
}

// True means the interface is open and the object usable. False covers failure and also a
// successful firmware download; either way the device has been let go.
bool AbstractUSBDevice::DoDeviceSetup()
{
    if (!mDevice)
        return false;
    if (mDevice->USBDeviceOpen() == kVynUsbSuccess) {
        mDeviceOpen = true;
        bool needs = false;
        if (ConfigureDevice() && Needs8051FirmwareDownload(&needs)) {
            if (needs) {
                if (Download8051Firmware()) {
                    // The controller restarts as a new USB device; this one is gone.
                    CloseAndForget();
                    return false;
                }
            } else if (OpenUsbInterface())
                return true;
        }
    }
    CloseAndForget();
    return false;
}

bool AbstractUSBDevice::ConfigureDevice()
{
    uint8_t count = 0;
    if (!mDevice || mDevice->GetNumberOfConfigurations(&count) != kVynUsbSuccess || count == 0)
        return false;
    return mDevice->SetConfigurationByIndex(0) == kVynUsbSuccess;
}

bool AbstractUSBDevice::Needs8051FirmwareDownload(bool* needs)
{
    // Release 0x0001 marks a controller still waiting for its firmware; any other release is taken
    // as running it.
    uint16_t release = 0;
    if (!GetReleaseNumber(&release))
        return false;
    *needs = release == 0x0001;
    return true;
}

// Takes the first interface of the device and looks for its first bulk OUT pipe.
bool AbstractUSBDevice::OpenUsbInterface()
{
    VynUsb_FindInterfaceRequest find{kVynUsbDontCare, kVynUsbDontCare, kVynUsbDontCare, kVynUsbDontCare};
    IUSBInterfaceIterator* iterator = nullptr;
    if (!mDevice || mDevice->CreateInterfaceIterator(&find, &iterator) != kVynUsbSuccess || !iterator)
        return false;
    IUSBInterface* iface = nullptr;
    const bool found = iterator->Next(&iface);
    iterator->Release();
    if (!found || !iface)
        return false;
    if (iface->USBInterfaceOpen() != kVynUsbSuccess) {
        // Not yet stored in mInterface, so CloseAndForget() would not release it.
        iface->Release();
        return false;
    }
    // Stored before the remaining checks: when one of them fails, DoDeviceSetup() closes and
    // releases it through CloseAndForget().
    mInterface = iface;
    uint8_t n = 0;
    if (iface->GetNumEndpoints(&n) != kVynUsbSuccess)
        return false;
    // One past the last pipe means none found: with 3 endpoints it starts at 4, and the final
    // comparison fails unless the loop lowers it.
    mBulkOutPipe = uint8_t(n + 1);
    for (unsigned pipe = 1; pipe <= n; ++pipe) {
        uint8_t direction = 0, type = 0, interval = 0;
        uint16_t maxPacket = 0;
        if (iface->GetPipeProperties(uint8_t(pipe), &direction, &type, &maxPacket, &interval) != kVynUsbSuccess)
            return false;
        // Direction 0 is OUT and type 2 is bulk.
        if (direction == 0 && type == 2) {
            if (iface->ClearPipeStallBothEnds(uint8_t(pipe)) != kVynUsbSuccess)
                return false;
            mBulkOutPipe = uint8_t(pipe);
            break;
        }
    }
    return mBulkOutPipe <= n;
}

// Holds the controller's CPU, copies the image's records into its memory and lets the CPU run.
// Holding it first keeps it from executing code that is only half written.
bool AbstractUSBDevice::Download8051Firmware()
{
    if (!mSpec || !mSpec->firmware)
        return false;
    const uint8_t hold = 1, run = 0;
    if (!FX2Write(kCPUControlRegister, 1, &hold, 3))
        return false;
    const uint8_t* image = mSpec->firmware;
    const uint64_t length = mSpec->firmwareLength;
    for (uint64_t offset = 0; offset < length;) {
        // A record: length, address (big-endian), type, data, check byte.
        if (offset + 4 > length)
            return false;
        const uint8_t n = image[offset];
        // A record of another type ends the image; what follows it is not loaded.
        if (image[offset + 3] != 0)
            break;
        if (offset + 4 + n > length)
            return false;
        const uint16_t address = uint16_t(image[offset + 1] << 8 | image[offset + 2]);
        if (!FX2Write(address, n, image + offset + 4, 3))
            return false;
        // The 4 leading bytes, the data and the check byte: a record with 16 data bytes takes 21.
        // The check byte is skipped, not verified.
        offset += uint64_t(n) + 5;
    }
    return FX2Write(kCPUControlRegister, 1, &run, 3);
}

// Repeats a failed request at once, without a pause. The FX2 hardware answers this request itself,
// so it works before any firmware runs.
bool AbstractUSBDevice::FX2Write(uint16_t address, uint16_t length, const uint8_t* data, int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (VendorRequest(false, kReqFX2Memory, address, 0, length, const_cast<uint8_t*>(data)))
            return true;
    }
    return false;
}

bool AbstractUSBDevice::IsFPGAPowered(uint8_t* answer) { return VendorRequest(true, kReqFPGAPowered, 0, 0, 1, answer); }
bool AbstractUSBDevice::IsFPGARunning(uint8_t* answer) { return VendorRequest(true, kReqFPGARunning, 0, 0, 1, answer); }

bool AbstractUSBDevice::GetDeviceSpeed(uint8_t* speed) { return mDevice && mDevice->GetDeviceSpeed(speed) == kVynUsbSuccess; }
bool AbstractUSBDevice::GetLocationId(uint32_t* location)
{
    return mDevice && mDevice->GetLocationID(location) == kVynUsbSuccess;
}
bool AbstractUSBDevice::GetBoardId(uint8_t* id) { return ReadRegister8(0, id); }
bool AbstractUSBDevice::GetProductId(uint16_t* id) { return mDevice && mDevice->GetDeviceProduct(id) == kVynUsbSuccess; }
bool AbstractUSBDevice::GetVendorId(uint16_t* id) { return mDevice && mDevice->GetDeviceVendor(id) == kVynUsbSuccess; }
bool AbstractUSBDevice::GetReleaseNumber(uint16_t* release)
{
    return mDevice && mDevice->GetDeviceReleaseNumber(release) == kVynUsbSuccess;
}

// The register number travels in the high byte of the index, so register 1 is sent as 0x0100.
// Numbers above 0xFF would not fit and are refused.
bool AbstractUSBDevice::ReadRegister8(uint32_t reg, uint8_t* value)
{
    if (reg > 0xFF)
        return false;
    return VendorRequest(true, kReqReadRegister, 0, uint16_t(reg << 8), 1, value);
}

bool AbstractUSBDevice::WriteRegister8(uint32_t reg, uint8_t value)
{
    if (reg > 0xFF)
        return false;
    // Number and value share the index and no data follows: register 2 with value 0x34 is sent as
    // 0x0234.
    if (!VendorRequest(false, kReqWriteRegister, 0, uint16_t(reg << 8 | value), 0, nullptr))
        return false;
    SleepMSec(5);
    return true;
}

bool AbstractUSBDevice::ReadRegister32(uint32_t, uint32_t*) { return false; }
bool AbstractUSBDevice::WriteRegister32(uint32_t, uint32_t) { return false; }
bool AbstractUSBDevice::GetFPGAFirmwareVersion(uint8_t* version) { return ReadRegister8(1, version); }

// Only remembers the number; nothing is sent to the device.
bool AbstractUSBDevice::SetEepromTarget(uint8_t target)
{
    mEepromTarget = target;
    return true;
}

bool AbstractUSBDevice::GetEepromTarget(uint8_t* target) const
{
    *target = mEepromTarget;
    return true;
}

// Only target 0 has a counterpart on the controller, so with another target set
// BeginEepromSession() fails here.
bool AbstractUSBDevice::GetFx2EepromTarget(uint8_t* target) const
{
    if (mEepromTarget != 0)
        return false;
    *target = 0;
    return true;
}

bool AbstractUSBDevice::BeginEepromSessionRequest(uint8_t target)
{
    return VendorRequest(false, kReqBeginSession, 0, target, 0, nullptr);
}

bool AbstractUSBDevice::EndEepromSessionRequest() { return VendorRequest(false, kReqEndSession, 0, 0, 0, nullptr); }

bool AbstractUSBDevice::BeginEepromSession(uint32_t address)
{
    uint8_t target = 0;
    if (!GetFx2EepromTarget(&target) || !BeginEepromSessionRequest(target))
        return false;
    // Set only once the device has accepted the session. The paged and prefixed segment writers
    // start from this address and move it on.
    mNextWriteAddress = address;
    mSessionOpen = true;
    return true;
}

// The session counts as closed even when the request fails, and the target returns to 0 for the
// next one. The result is true only if both steps worked.
bool AbstractUSBDevice::EndEepromSession()
{
    const bool ended = EndEepromSessionRequest();
    mSessionOpen = false;
    bool reset = true;
    if (mEepromTarget != 0)
        reset = SetEepromTarget(0);
    return ended && reset;
}

// Keeps two outcomes apart: false means the request failed, while a device that is still busy
// gives true with ready set to false.
bool AbstractUSBDevice::ReadyOnce(bool& ready)
{
    uint8_t status = 0;
    if (!VendorRequest(true, kReqStatus, 0, 0, 1, &status))
        return false;
    ready = status != 0;
    return true;
}

// Waits before each question, so the first answer comes after one interval. A failed request ends
// the polling at once; otherwise it gives up after count rounds.
bool AbstractUSBDevice::PollStatus(int count, uint32_t intervalMs)
{
    for (int i = 0; i < count; ++i) {
        SleepMSec(intervalMs);
        bool ready = false;
        if (!ReadyOnce(ready))
            return false;
        if (ready)
            return true;
    }
    return false;
}

bool AbstractUSBDevice::WaitForReadyToDownloadFirmware(int count, uint32_t intervalMs)
{
    return PollStatus(count, intervalMs);
}

// Writes the address with its highest byte first: size 3 and 0x012345 give 01 23 45. For sizes
// above 4 the leading bytes are 0, and the test avoids shifting a 32-bit value by 32 or more,
// which is undefined.
void AbstractUSBDevice::EncodeAddress(uint8_t* buffer, uint8_t size, uint32_t address)
{
    for (uint8_t i = 0; i < size; ++i) {
        const unsigned shift = 8u * (size - 1u - i);
        buffer[i] = shift < 32 ? uint8_t(address >> shift) : 0;
    }
}

bool AbstractUSBDevice::EraseEepromSector(uint32_t sector)
{
    const uint8_t size = GetSPIEepromAddressSize();
    uint8_t address[8];
    if (size == 0 || size > sizeof address)
        return false;
    EncodeAddress(address, size, uint32_t(uint64_t(sector) * GetSPIEepromSectorSize()));
    if (!VendorRequest(false, kReqSectorErase, 0, 0, size, address))
        return false;
    // Up to 6 seconds (60 polls, 100 ms apart). If the sector is still not ready, the erase is
    // sent once more and given the same time.
    if (PollStatus(60, 100))
        return true;
    if (!VendorRequest(false, kReqSectorErase, 0, 0, size, address))
        return false;
    return PollStatus(60, 100);
}

// The start must lie on a sector boundary, since erasing from the middle would also wipe what
// comes before it.
bool AbstractUSBDevice::EraseFPGAEepromBySPISectorErase(uint32_t address, uint32_t length)
{
    const uint32_t sectorSize = GetSPIEepromSectorSize();
    if (sectorSize == 0 || address % sectorSize != 0)
        return false;
    const uint64_t first = address / sectorSize;
    // The length is rounded up to whole sectors: with 65536-byte sectors, address 131072 and
    // length 70000 give first 2 and last 4, so sectors 2 and 3 are erased. Length 0 makes first
    // equal last and is refused below.
    const uint64_t last = first + (uint64_t(length) + sectorSize - 1) / sectorSize;
    if (!(first < last && last <= GetSPIEepromSectorCount()))
        return false;
    for (uint64_t s = first; s < last; ++s) {
        if (!EraseEepromSector(uint32_t(s)))
            return false;
    }
    return true;
}

// Allows up to 60 seconds: 120 polls, 500 ms apart.
bool AbstractUSBDevice::EraseFPGAEepromBySPIBulkErase() { return PollStatus(120, 500); }

bool AbstractUSBDevice::SetBulkWriteEP2Type(uint8_t a, uint8_t b)
{
    // A pair the device already has is not sent again, except when b is 2, which is sent every
    // time.
    if (a == mLastBulkType[0] && b == mLastBulkType[1] && b != 2)
        return true;
    uint8_t pair[2] = {a, b};
    if (VendorRequest(false, kReqBulkWriteType, 0, 0, 2, pair)) {
        mLastBulkType[0] = a;
        mLastBulkType[1] = b;
        return true;
    }
    // After a failure the device's setting is unknown, so the remembered pair is spoiled to make
    // the next call send its own.
    mLastBulkType[0] = mLastBulkType[1] = 255;
    return false;
}

bool AbstractUSBDevice::BulkWriteEP2(const uint8_t* data, uint32_t length)
{
    if (!mInterface || !data)
        return false;
    return mInterface->WritePipe(mBulkOutPipe, data, length, kBulkTimeoutMs, kBulkTimeoutMs) == kVynUsbSuccess;
}

bool AbstractUSBDevice::ResetDevice() { return mDevice && mDevice->USBDeviceReset() == kVynUsbSuccess; }

// Opens the session, erases as the device's erase type requires, and last sets the bulk pipe for
// the data that follows.
bool AbstractUSBDevice::BeginFPGAFirmwareUpdate(uint32_t address, uint32_t length)
{
    if (!BeginEepromSession(address))
        return false;
    switch (GetFPGAEepromEraseType()) {
    case 0:
        if (!EraseFPGAEepromBySPISectorErase(address, length))
            return false;
        break;
    case 1:
        if (!EraseFPGAEepromBySPIBulkErase())
            return false;
        break;
    // This type needs no erase from here.
    case 2:
        break;
    default:
        return false;
    }
    return SetBulkWriteEP2Type(1, 0);
}

// Refused outside a session, because only BeginEepromSession() sets the address to write to.
// Segments carry no address of their own and must come in order.
bool AbstractUSBDevice::WriteFPGAFirmwareSegment(const void* data, uint32_t length)
{
    if (length == 0 || !data || !mSessionOpen)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    switch (GetFPGAEepromWriteType()) {
    case 0:
        return WriteFPGAEepromSectorByWritePage(bytes, length);
    case 1:
        return WriteFPGAEepromSectorByPrefixedAddress(bytes, length);
    case 2:
        return WriteFPGAEepromSectorDirectly(bytes, length);
    default:
        return false;
    }
}

bool AbstractUSBDevice::WriteFPGAEepromSectorByWritePage(const uint8_t* data, uint32_t length)
{
    const uint32_t page = GetSPIEepromPageSize();
    const uint8_t size = GetSPIEepromAddressSize();
    uint8_t address[8];
    if (page == 0 || size == 0 || size > sizeof address)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[page]);
    if (!buffer)
        return false;
    uint32_t at = mNextWriteAddress;
    // Advances by the real length, not the padded one, so each segment but the last should be a
    // whole number of pages to keep the next one on a page boundary.
    mNextWriteAddress += length;
    for (uint32_t done = 0; done < length; done += page, at += page) {
        const uint32_t n = std::min(page, length - done);
        const uint8_t* chunk = data + done;
        // Pages are always sent full: with 256-byte pages, 600 bytes make three writes, the last
        // holding 88 bytes and 168 zeros.
        if (n < page) {
            std::memset(buffer.get(), 0, page);
            std::memcpy(buffer.get(), chunk, n);
            chunk = buffer.get();
        }
        EncodeAddress(address, size, at);
        // For each page the address goes first, then the data, then up to 20 polls 1 ms apart; the
        // next page waits until the device reports ready.
        if (!VendorRequest(false, kReqPageAddress, 0, 0, size, address) || !BulkWriteEP2(chunk, page)
            || !PollStatus(20, 1))
            return false;
    }
    return true;
}

bool AbstractUSBDevice::WriteFPGAEepromSectorByPrefixedAddress(const uint8_t* data, uint32_t length)
{
    const uint32_t page = GetSPIEepromPageSize();
    const uint8_t size = GetSPIEepromAddressSize();
    if (page == 0 || size == 0 || size > 8)
        return false;
    // Address and data go out in one bulk write, so the buffer holds both.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size + page]);
    if (!buffer)
        return false;
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(page, length - done);
        EncodeAddress(buffer.get(), size, mNextWriteAddress);
        std::memcpy(buffer.get() + size, data + done, n);
        // A short last page is sent short: with 3 address bytes and 256-byte pages, 600 bytes go
        // out as 259, 259 and 91.
        if (!BulkWriteEP2(buffer.get(), size + n) || !PollStatus(200, 3))
            return false;
        // Moved only after the page is written, so after a failure it still points at the page
        // that failed.
        mNextWriteAddress += n;
        done += n;
    }
    return true;
}

// Sends the bare data, with neither address nor status poll between chunks: 40000 bytes go out as
// 16384, 16384 and 7232.
bool AbstractUSBDevice::WriteFPGAEepromSectorDirectly(const uint8_t* data, uint32_t length)
{
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(kDirectChunk, length - done);
        if (!BulkWriteEP2(data + done, n))
            return false;
        done += n;
    }
    return true;
}

bool AbstractUSBDevice::EndFPGAFirmwareUpdate(bool waitForFPGA)
{
    // The direct writer does not poll the status, so this pause is the device's time to finish the
    // last chunk before the session ends.
    if (GetFPGAEepromWriteType() == 2)
        SleepMSec(1000);
    bool ok = EndEepromSession();
    // Waits up to about 10 seconds for register 0 to give a non-zero board id. A failed read only
    // means not yet, since the FPGA may still be loading.
    if (ok && waitForFPGA) {
        ok = false;
        for (int i = 0; i < 100 && !ok; ++i) {
            SleepMSec(100);
            uint8_t board = 0;
            ok = ReadRegister8(0, &board) && board != 0;
        }
    }
    // Runs after failures too.
    SleepMSec(1000);
    return ok;
}

bool AbstractUSBDevice::FX2EepromReadByte(uint16_t address, uint8_t* value)
{
    return VendorRequest(true, kReqFX2EepromRead, 0, address, 1, value);
}

bool AbstractUSBDevice::FX2EepromWriteByte(uint16_t address, uint8_t value)
{
    const bool ok = VendorRequest(false, kReqFX2EepromWrite, 0, address, 1, &value);
    // Gives the EEPROM time to finish the byte before the next request.
    SleepMSec(10);
    return ok;
}

// Reads first, so a byte that is already right costs no write, then reads back what it wrote.
bool AbstractUSBDevice::FX2EepromWriteByteVerified(uint16_t address, uint8_t value)
{
    uint8_t have = 0;
    if (!FX2EepromReadByte(address, &have))
        return false;
    if (have == value)
        return true;
    if (!FX2EepromWriteByte(address, value) || !FX2EepromReadByte(address, &have))
        return false;
    return have == value;
}

bool AbstractUSBDevice::WriteFX2EepromHeader(const uint8_t* header, unsigned long length)
{
    // EEPROM addresses have 16 bits; a longer header would wrap round and overwrite its own start.
    if (length > 0x10000)
        return false;
    for (unsigned long i = 0; i < length; ++i) {
        if (!FX2EepromWriteByteVerified(uint16_t(i), header[i]))
            return false;
    }
    return true;
}

bool AbstractUSBDevice::ProgramFX2Eeprom()
{
    switch (GetFX2EepromLoadType()) {
    case 1:
        return ProgramFX2EepromFirmware();
    case 0:
        return ProgramFX2EepromIDs();
    default:
        return false;
    }
}

bool AbstractUSBDevice::ProgramFX2EepromIDs()
{
    // Worked on as a copy, because the numbers are filled into the header in place.
    uint8_t header[sizeof kDefaultIdHeader];
    std::memcpy(header, kDefaultIdHeader, sizeof header);
    return ProgramFX2EepromIDsWithHeader(header, sizeof header);
}

bool AbstractUSBDevice::ProgramFX2EepromIDsWithHeader(uint8_t* header, unsigned long length)
{
    uint16_t vendor = 0, product = 0;
    if (!header || length < 8 || !GetVendorId(&vendor) || !GetProductId(&product))
        return false;
    // Both numbers go low byte first: vendor 0x1234 becomes 34 12. Byte 0 and the bytes from 7 on
    // stay as the caller gave them.
    header[1] = uint8_t(vendor);
    header[2] = uint8_t(vendor >> 8);
    header[3] = uint8_t(product);
    header[4] = uint8_t(product >> 8);
    // Together the release number 0x0001, low byte first, which is what
    // Needs8051FirmwareDownload() looks for.
    header[5] = 0x01;
    header[6] = 0x00;
    return WriteFX2EepromHeader(header, length);
}

bool AbstractUSBDevice::ProgramFX2EepromFirmware()
{
    if (!mSpec || !mSpec->firmware || mSpec->firmwareLength > 0xFFFFFFFFu)
        return false;
    return ProgramFX2EepromWithFirmware(mSpec->firmware, uint32_t(mSpec->firmwareLength));
}

// Copies the image's data records in the EEPROM's layout: two length bytes, two address bytes,
// then the data, with type and check byte dropped. A 16-byte record at offset 8 fills bytes 8 to
// 27 and moves offset to 28. Other types and empty records are skipped, whereas
// Download8051Firmware() stops at the first other type.
bool AbstractUSBDevice::WriteImageRecords(const uint8_t* image, uint64_t length, uint32_t& offset)
{
    for (uint64_t at = 0; at < length;) {
        if (at + 4 > length)
            return false;
        const uint8_t n = image[at];
        if (at + 4 + n > length)
            return false;
        if (n != 0 && image[at + 3] == 0) {
            const uint8_t head[4] = {0x00, n, image[at + 1], image[at + 2]};
            for (int i = 0; i < 4; ++i)
                if (offset + i > 0xFFFF || !FX2EepromWriteByteVerified(uint16_t(offset + i), head[i]))
                    return false;
            for (uint8_t i = 0; i < n; ++i)
                if (offset + 4 + i > 0xFFFF || !FX2EepromWriteByteVerified(uint16_t(offset + 4 + i), image[at + 4 + i]))
                    return false;
            offset += 4u + n;
        }
        at += uint64_t(n) + 5;
    }
    return true;
}

bool AbstractUSBDevice::ProgramFX2EepromWithFirmware(const uint8_t* image, uint32_t length)
{
    uint16_t vendor = 0, product = 0;
    if (!image || !GetVendorId(&vendor) || !GetProductId(&product))
        return false;
    auto put = [this](uint16_t address, uint8_t value) { return FX2EepromWriteByteVerified(address, value); };
    // Byte 0 is 0xC0 while the records are written, as in the ID-only header, so a write broken
    // off midway does not leave a partial image marked as bootable.
    if (!put(7, 0x01) || !put(0, 0xC0) || !put(1, uint8_t(vendor)) || !put(2, uint8_t(vendor >> 8))
        || !put(3, uint8_t(product)) || !put(4, uint8_t(product >> 8)) || !put(5, 0x01) || !put(6, 0x00)
        || !put(7, 0x01))
        return false;
    uint32_t offset = 8;
    if (!WriteImageRecords(image, length, offset))
        return false;
    // The closing record, in the same layout as the others; the top bit of its length marks it as
    // the last.
    const uint8_t end[5] = {0x80, 0x01, 0xE6, 0x00, 0x00};
    for (int i = 0; i < 5; ++i)
        if (offset + i > 0xFFFF || !put(uint16_t(offset + i), end[i]))
            return false;
    // The image becomes valid only now.
    if (!put(0, 0xC2))
        return false;
    // Changed only after the image has become valid.
    if (DoesFX2LoadWithUSBDisconnected() && !put(7, 0x41))
        return false;
    return true;
}

// Clears just the 8 header bytes. Without a known first byte the records behind them are no longer
// loaded.
bool AbstractUSBDevice::EraseFX2Eeprom()
{
    for (uint16_t i = 0; i < 8; ++i)
        if (!FX2EepromWriteByteVerified(i, 0xFF))
            return false;
    return true;
}

// ---- notifier ----

AbstractUSBDeviceNotifier::AbstractUSBDeviceNotifier() = default;

AbstractUSBDeviceNotifier::~AbstractUSBDeviceNotifier()
{
    // Gives up the map's references; an object that a caller still holds from
    // GetDeviceFromHandle() lives on until it is released there.
    for (auto& entry : mDevices)
        entry.second->Release();
    mDevices.clear();
    if (mNotification)
        VynUsb_UninstallDeviceNotification(mNotification);
}

bool AbstractUSBDeviceNotifier::WillAddDevice(uint16_t, uint16_t, void*) { return true; }
void AbstractUSBDeviceNotifier::WillRemoveDevice(void*) {}

// Calling it again while installed changes nothing and returns true; after a failure the handle is
// null and the call can be repeated.
bool AbstractUSBDeviceNotifier::StartNotification()
{
    if (mNotification)
        return true;
    std::vector<uint32_t> vendors = GetKnownVendorIds();
    std::vector<uint32_t> products = GetKnownProductIds();
    VynUsb_DeviceMatch match{vendors.data(), int32_t(vendors.size()), products.data(), int32_t(products.size())};
    mNotification = VynUsb_InstallDeviceNotification(&DeviceAddedNotificationCb, this, &DeviceRemovedNotificationCb,
                                                     this, &match, nullptr);
    return mNotification != nullptr;
}

// The caller takes over the object's first reference. Null is also the result when the setup has
// just loaded firmware, as the device then returns under a new handle and is announced again.
AbstractUSBDevice* AbstractUSBDeviceNotifier::MakeDevice(IUSBDevice* device, uint16_t product)
{
    const AbstractDeviceSpec* spec = GetDeviceSpec(product);
    if (!spec || !spec->create)
        return nullptr;
    AbstractUSBDevice* object = spec->create(device, spec);
    if (!object)
        return nullptr;
    if (!object->DoDeviceSetup()) {
        object->Release();
        return nullptr;
    }
    return object;
}

void AbstractUSBDeviceNotifier::DeviceAddedNotificationCb(IUSBDevice* device, void* context)
{
    auto* self = static_cast<AbstractUSBDeviceNotifier*>(context);
    uint16_t vendor = 0, product = 0;
    if (!device || device->GetDeviceVendor(&vendor) != kVynUsbSuccess || device->GetDeviceProduct(&product) != kVynUsbSuccess)
        return;
    // Ignores a device already in the map, a product without a spec, and one that WillAddDevice()
    // turns down.
    if (self->mDevices.count(device) || !self->GetDeviceSpec(product) || !self->WillAddDevice(vendor, product, device))
        return;
    AbstractUSBDevice* object = self->MakeDevice(device, product);
    if (!object)
        return;
    // Entered before the callback, so OnDeviceAdded() can already find the device by its handle.
    self->mDevices[device] = object;
    self->OnDeviceAdded(object);
}

void AbstractUSBDeviceNotifier::DeviceRemovedNotificationCb(IUSBDevice* device, void* context)
{
    auto* self = static_cast<AbstractUSBDeviceNotifier*>(context);
    // Called for every removed device, also for one that never entered the map.
    self->WillRemoveDevice(device);
    auto it = self->mDevices.find(device);
    if (it == self->mDevices.end())
        return;
    AbstractUSBDevice* object = it->second;
    // Erased before the callback so that a lookup no longer finds it, and released after it so
    // that the object is still alive inside OnDeviceRemoved().
    self->mDevices.erase(it);
    self->OnDeviceRemoved(object);
    object->Release();
}

// The returned object carries a reference that the caller must release. An object created here
// joins the map without WillAddDevice() or OnDeviceAdded() being called.
AbstractUSBDevice* AbstractUSBDeviceNotifier::GetDeviceFromHandle(bool create, void* handle)
{
    auto* device = static_cast<IUSBDevice*>(handle);
    auto it = mDevices.find(device);
    if (it != mDevices.end()) {
        it->second->AddRef();
        return it->second;
    }
    if (!create || !device)
        return nullptr;
    uint16_t product = 0;
    if (device->GetDeviceProduct(&product) != kVynUsbSuccess)
        return nullptr;
    AbstractUSBDevice* object = MakeDevice(device, product);
    if (!object)
        return nullptr;
    mDevices[device] = object;
    // The first reference belongs to the map; this one is the caller's.
    object->AddRef();
    return object;
}

} // namespace USB
} // namespace Vyn
