/*
 * Drives the controller through vendor control requests and two bulk pipes, and reports its
 * arrival and removal. createInstance() hands out a device only after setup() has opened it,
 * configured it and found its interface and pipes. Small commands are built with MakeDevRequest;
 * replies go through readExact(), which rejects short answers. EEPROM contents travel over the
 * bulk pipes between a start and a finish command, while registers are reached through a page
 * selection remembered in mRegisterPage. XmegaUSBNotifierBase creates devices from its list of
 * specs, can restart those found in the bootloader, and keeps only weak references to them.
 */
#include "XmegaUSBDevice.h"

#include "LegacyUSBClock.h"

#include <algorithm>
#include <cstring>

using namespace Vyn::USB;

namespace {

// Also used for the empty bulk write that finishes an EEPROM write; the bulk limits below cover
// the data itself.
constexpr uint32_t kRequestTimeoutMs = 5000;
constexpr uint32_t kBulkWriteTimeoutMs = 10000;
constexpr uint32_t kBulkReadTimeoutMs = 7000;
// Upper bounds, not the sizes used: eepromChunk() and programAppBinary() round down to what fits
// the device's page size.
constexpr uint32_t kEepromChunkLimit = 32768;
constexpr uint32_t kFlashChunkLimit = 2048;
constexpr uint32_t kRegisterPageSize = 65536;
// The largest length the 16-bit wLength field can carry.
constexpr uint32_t kMaxControlLength = 0xFFFF;
// Polls of the session state before the time limit is checked against the clock alone.
constexpr int kEepromSessionPollLimit = 1000;

// Some numbers serve more than one purpose: 16 answers the bootloader flag or the UUID, 5 writes
// flash or, with no data, finalises it, and 18 chooses the kind of reboot by its value field.
enum : uint8_t {
    kReqBootloaderId = 0,
    kReqProgramIdentity = 1,
    kReqProgramUUID = 2,
    kReqFlashInfo = 3,
    kReqEraseFlash = 4,
    kReqWriteFlash = 5,
    kReqReadFlash = 6,
    kReqBootloaderOrUUID = 16,
    kReqChecksum = 17,
    kReqReboot = 18,
    kReqSetBcdDevice = 33,
    kReqEepromStatus = 48,
    kReqEepromBegin = 49,
    kReqEepromEnd = 50,
    kReqEepromCount = 51,
    kReqEepromSelect = 52,
    kReqEepromInfo = 53,
    kReqEepromFullErase = 54,
    kReqEepromEraseSectors = 55,
    kReqEepromEraseProgress = 56,
    kReqEepromWrite = 57,
    kReqEepromRead = 58,
    kReqEepromReadEnd = 59,
    kReqRegisterPage = 80,
    kReqRegisterWrite = 82,
    kReqRegisterRead = 83,
};

// Multi-byte fields are stored low byte first whatever the host's byte order: 0x1234 becomes 34
// 12.
void putLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t getLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, so a top byte of 0x80 or more does not overflow a signed
// int.
uint32_t getLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t getLE64(const uint8_t* p) { return uint64_t(getLE32(p)) | uint64_t(getLE32(p + 4)) << 32; }

// An IN request that must fill exactly `length` bytes.
bool readExact(MakeDevRequest request, IUSBDevice* device, uint16_t length, void* buffer)
{
    request.data(length, buffer);
    if (request.doRequest(device) != kVynUsbSuccess)
        return false;
    // A transfer can succeed and still be short. Accepting it would leave the rest of the caller's
    // buffer unset.
    return request.request().wLenDone == length;
}

} // namespace

// ---- MakeDevRequest ----

MakeDevRequest::MakeDevRequest(uint8_t requestType, uint8_t request, uint16_t index)
{
    // A new request has no data stage; value(), index() and data() fill in the rest and return the
    // object so that calls can be chained.
    mRequest.bmRequestType = requestType;
    mRequest.bRequest = request;
    mRequest.wValue = 0;
    mRequest.wIndex = index;
    mRequest.wLength = 0;
    mRequest.pData = nullptr;
    mRequest.wLenDone = 0;
    mRequest.noDataTimeout = kRequestTimeoutMs;
    mRequest.completionTimeout = kRequestTimeoutMs;
}

MakeDevRequest& MakeDevRequest::value(uint16_t v)
{
    mRequest.wValue = v;
    return *this;
}

MakeDevRequest& MakeDevRequest::index(uint16_t v)
{
    mRequest.wIndex = v;
    return *this;
}

MakeDevRequest& MakeDevRequest::data(uint16_t length, void* buffer)
{
    mRequest.wLength = length;
    mRequest.pData = buffer;
    return *this;
}

MakeDevRequest& MakeDevRequest::data(uint16_t length, const void* buffer)
{
    // OUT requests only read the buffer.
    return data(length, const_cast<void*>(buffer));
}

// Checks the status only, not the number of bytes moved, so it suits requests without a reply.
bool MakeDevRequest::sendOK(IUSBDevice* device) { return doRequest(device) == kVynUsbSuccess; }

VynUsbReturn MakeDevRequest::doRequest(IUSBDevice* device)
{
    // Cleared on each run so that a reused request cannot show the count of an earlier transfer.
    mRequest.wLenDone = 0;
    if (!device)
        return kVynUsbNoDevice;
    return device->DeviceRequest(&mRequest);
}

// ---- PagedAccess ----

PagedAccess::PagedAccess(uint32_t start, uint32_t count, uint32_t pageSize)
    : mPageSize(pageSize)
    , mBytesLeft(count)
    , mPageNumber(start / pageSize)
    , mPageOffset(start % pageSize)
    , mPageBytes(std::min(count, pageSize - start % pageSize))
{
}

// Moves to the next page, where access starts at offset 0. For start 65530, count 10 and page size
// 65536, the constructor gives page 0, offset 65530, 6 bytes; this step gives page 1, offset 0, 4
// bytes; one more leaves 0 bytes.
PagedAccess& PagedAccess::operator++()
{
    mBytesLeft -= mPageBytes;
    mPageOffset = 0;
    ++mPageNumber;
    mPageBytes = std::min(mBytesLeft, mPageSize);
    return *this;
}

// ---- UUID ----

XmegaUSBDevice::UUID::UUID() { std::memset(bytes, 0xFF, sizeof bytes); }

bool XmegaUSBDevice::UUID::operator==(const UUID& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }

// Compares bytes from the first onwards, which gives a consistent order for sorted containers but
// no meaning beyond that.
bool XmegaUSBDevice::UUID::operator<(const UUID& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) < 0; }

// Exactly ten characters with no terminating zero. It is appended to the identity and UUID
// payloads, so its length is part of both request sizes.
const uint8_t XmegaUSBDevice::kGuardWord[10] = {'V', 'y', 'n', 'e', 'r', 'o', 'V', 'y', 'n', 'S'};

// ---- XmegaUSBDevice ----

std::shared_ptr<XmegaUSBDevice> XmegaUSBDevice::createInstance(IUSBDevice* device)
{
    if (!device)
        return nullptr;
    std::shared_ptr<XmegaUSBDevice> d(new XmegaUSBDevice(device));
    // A failed setup() has already run closeAll(). The destructor runs it again without effect
    // because the pointers are null by then.
    if (!d->setup())
        return nullptr;
    return d;
}

XmegaUSBDevice::XmegaUSBDevice(IUSBDevice* device)
    : mDevice(device)
{
    // Needs a non-null device, which createInstance() checks. The reference is given back in
    // closeAll().
    mDevice->AddRef();
}

XmegaUSBDevice::~XmegaUSBDevice() { closeAll(); }

void XmegaUSBDevice::closeAll()
{
    // The interface is closed before the device that owns it. Each pointer is nulled after its
    // release, which makes repeated calls harmless.
    if (mInterface) {
        mInterface->USBInterfaceClose();
        mInterface->Release();
        mInterface = nullptr;
    }
    if (mDevice) {
        // A device whose open failed is released but not closed.
        if (mDeviceOpen)
            mDevice->USBDeviceClose();
        mDeviceOpen = false;
        mDevice->Release();
        mDevice = nullptr;
    }
}

bool XmegaUSBDevice::setup()
{
    VynUsbReturn r = mDevice->USBDeviceOpen();
    // Only an exclusive-access refusal is retried, up to four times with 1 ms between, so there
    // are at most five attempts. Any other error ends at once.
    for (int retry = 0; r == kVynUsbExclusiveAccess && retry < 4; ++retry) {
        SleepMSec(1);
        r = mDevice->USBDeviceOpen();
    }
    if (r == kVynUsbSuccess) {
        mDeviceOpen = true;
        if (configureDevice() && openInterface())
            return true;
    }
    // Reached on every failure, including one halfway through openInterface(), so nothing stays
    // open.
    closeAll();
    return false;
}

bool XmegaUSBDevice::configureDevice()
{
    uint8_t count = 0;
    if (mDevice->GetNumberOfConfigurations(&count) != kVynUsbSuccess || count == 0)
        return false;
    // The first configuration is always chosen; later ones are ignored.
    return mDevice->SetConfigurationByIndex(0) == kVynUsbSuccess;
}

bool XmegaUSBDevice::openInterface()
{
    VynUsb_FindInterfaceRequest find{255, 255, 255, kVynUsbDontCare};
    IUSBInterfaceIterator* iterator = nullptr;
    if (mDevice->CreateInterfaceIterator(&find, &iterator) != kVynUsbSuccess || !iterator)
        return false;
    IUSBInterface* iface = nullptr;
    // Only the first matching interface is tried. The iterator is released before the result is
    // examined, so no path leaks it.
    bool found = iterator->Next(&iface);
    iterator->Release();
    if (!found || !iface)
        return false;
    if (iface->USBInterfaceOpen() != kVynUsbSuccess) {
        iface->Release();
        return false;
    }
    // Stored as soon as it is open, so that closeAll() closes it if one of the later steps fails.
    mInterface = iface;
    uint8_t number = 0, endpoints = 0;
    if (iface->GetInterfaceNumber(&number) != kVynUsbSuccess || iface->GetNumEndpoints(&endpoints) != kVynUsbSuccess)
        return false;
    mInterfaceNumber = number;
    mPipeCount = endpoints;
    // One past the last pipe marks "not found". The transfer methods reject pipe numbers above
    // mPipeCount, so the marker can never reach a transfer. With three endpoints it is 4.
    const uint8_t none = uint8_t(endpoints + 1);
    mInPipe = mOutPipe = none;
    for (unsigned i = 1; i <= endpoints; ++i) {
        uint8_t direction = 0, type = 0, interval = 0;
        uint16_t maxPacket = 0;
        if (iface->GetPipeProperties(uint8_t(i), &direction, &type, &maxPacket, &interval) != kVynUsbSuccess)
            return false;
        // Pipes of other types are skipped. Stalls are cleared on each type 2 pipe, even one that
        // is not chosen, and a failure to clear one fails the opening.
        if (type != 2)
            continue;
        if (iface->ClearPipeStallBothEnds(uint8_t(i)) != kVynUsbSuccess)
            return false;
        // The first pipe in each direction wins; later ones do not replace it.
        if (direction == 1 && mInPipe == none) {
            mInPipe = uint8_t(i);
            mInMaxPacket = maxPacket;
        } else if (direction == 0 && mOutPipe == none) {
            mOutPipe = uint8_t(i);
            mOutMaxPacket = maxPacket;
        }
    }
    bool inBootloader = false;
    if (!isInBootloader(inBootloader))
        return false;
    // A controller in its bootloader is accepted without the two pipes, because the flash and
    // reboot commands use control requests only. Outside the bootloader both are required.
    if (!inBootloader && (mInPipe == none || mOutPipe == none))
        return false;
    return true;
}

// These three use mDevice unchecked. It is valid after a successful setup() and null after
// closeAll().
bool XmegaUSBDevice::getProductId(uint16_t& id) { return mDevice->GetDeviceProduct(&id) == kVynUsbSuccess; }
bool XmegaUSBDevice::getVendorId(uint16_t& id) { return mDevice->GetDeviceVendor(&id) == kVynUsbSuccess; }
bool XmegaUSBDevice::getReleaseVersion(uint16_t& v) { return mDevice->GetDeviceReleaseNumber(&v) == kVynUsbSuccess; }

bool XmegaUSBDevice::getBootloaderId(uint16_t& a, uint16_t& b)
{
    uint8_t buf[4];
    if (!readExact(in(kReqBootloaderId), mDevice, 4, buf))
        return false;
    a = getLE16(buf);
    b = getLE16(buf + 2);
    return true;
}

// The payload is 14 bytes: a in bytes 0-1, b in bytes 2-3, the guard word in bytes 4-13.
bool XmegaUSBDevice::programDeviceIdentity(uint16_t a, uint16_t b)
{
    uint8_t buf[14];
    putLE16(buf, a);
    putLE16(buf + 2, b);
    std::memcpy(buf + 4, kGuardWord, 10);
    return out(kReqProgramIdentity).data(14, static_cast<const void*>(buf)).sendOK(mDevice);
}

bool XmegaUSBDevice::programDeviceUUID(const UUID& uuid)
{
    // Sixteen UUID bytes followed by the ten of the guard word.
    uint8_t buf[26];
    std::memcpy(buf, uuid.bytes, 16);
    std::memcpy(buf + 16, kGuardWord, 10);
    return out(kReqProgramUUID).data(26, static_cast<const void*>(buf)).sendOK(mDevice);
}

bool XmegaUSBDevice::getDeviceFlashInfo(uint16_t& pageSize, uint16_t& b)
{
    uint8_t buf[4];
    if (!readExact(in(kReqFlashInfo), mDevice, 4, buf))
        return false;
    pageSize = getLE16(buf);
    b = getLE16(buf + 2);
    return true;
}

bool XmegaUSBDevice::eraseAppBinary() { return out(kReqEraseFlash).sendOK(mDevice); }
bool XmegaUSBDevice::eraseFlashApp() { return out(kReqEraseFlash).sendOK(mDevice); }

bool XmegaUSBDevice::writeFlashApp(uint32_t page, uint32_t length, const uint8_t* data)
{
    // Page and length are checked before they are narrowed to 16 bits; otherwise page 65536 would
    // silently become page 0.
    if (length > kMaxControlLength || page > 0xFFFF || (length && !data))
        return false;
    return out(kReqWriteFlash).value(uint16_t(page)).data(uint16_t(length), static_cast<const void*>(data)).sendOK(mDevice);
}

// Sends the write request with no data, which sets it apart from a page write.
bool XmegaUSBDevice::finaliseFlashApp() { return out(kReqWriteFlash).value(0).sendOK(mDevice); }

bool XmegaUSBDevice::readFlashApp(uint32_t page, uint32_t length, uint8_t* data)
{
    if (length > kMaxControlLength || page > 0xFFFF || (length && !data))
        return false;
    return readExact(in(kReqReadFlash).value(uint16_t(page)), mDevice, uint16_t(length), data);
}

bool XmegaUSBDevice::programAppBinary(uint32_t size, const void* data)
{
    if (!data)
        return false;
    uint16_t pageSize = 0, second = 0;
    // A page size of 0 would divide by zero below, and one above 2048 would give zero pages per
    // chunk, so the loop would never advance. Both are refused before anything is erased.
    if (!getDeviceFlashInfo(pageSize, second) || pageSize == 0 || pageSize > kFlashChunkLimit)
        return false;
    if (!eraseFlashApp())
        return false;
    // Chunks hold whole pages. With 256-byte pages a chunk is 8 pages or 2048 bytes, and 5000
    // bytes go out as 2048, 2048 and 904 at pages 0, 8 and 16. With 768-byte pages a chunk is 2
    // pages or 1536 bytes.
    const uint32_t pagesPerChunk = kFlashChunkLimit / pageSize;
    const uint32_t chunk = pageSize * pagesPerChunk;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t page = 0;
    for (uint32_t offset = 0; offset < size; offset += chunk, page += pagesPerChunk) {
        // A failed write returns without finalising, and the old contents are already erased by
        // then.
        if (!writeFlashApp(page, std::min(chunk, size - offset), bytes + offset))
            return false;
    }
    return finaliseFlashApp();
}

bool XmegaUSBDevice::readAppBinary(uint32_t size, void* data)
{
    if (!data)
        return false;
    uint16_t pageSize = 0, second = 0;
    if (!getDeviceFlashInfo(pageSize, second) || pageSize == 0 || pageSize > kFlashChunkLimit)
        return false;
    // Same chunking as in programAppBinary(), so pages and offsets agree between writing and
    // reading back. No finishing request is needed.
    const uint32_t pagesPerChunk = kFlashChunkLimit / pageSize;
    const uint32_t chunk = pageSize * pagesPerChunk;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    uint32_t page = 0;
    for (uint32_t offset = 0; offset < size; offset += chunk, page += pagesPerChunk) {
        if (!readFlashApp(page, std::min(chunk, size - offset), bytes + offset))
            return false;
    }
    return true;
}

bool XmegaUSBDevice::isInBootloader(bool& inBootloader)
{
    uint8_t b = 0;
    if (!readExact(in(kReqBootloaderOrUUID), mDevice, 1, &b))
        return false;
    // Any non-zero byte means bootloader mode. The argument is unchanged when the request fails.
    inBootloader = b != 0;
    return true;
}

bool XmegaUSBDevice::getDeviceUUID(UUID& uuid)
{
    uint8_t buf[16];
    // Shares its request number with isInBootloader(), but asks for 16 bytes instead of one.
    // Reading into a local buffer keeps uuid intact on failure.
    if (!readExact(MakeDevRequest(kRequestInDevice, kReqBootloaderOrUUID, mInterfaceNumber), mDevice, 16, buf))
        return false;
    std::memcpy(uuid.bytes, buf, 16);
    return true;
}

bool XmegaUSBDevice::getChecksumStatus(uint32_t& a, uint32_t& b)
{
    uint8_t buf[8];
    if (!readExact(in(kReqChecksum), mDevice, 8, buf))
        return false;
    a = getLE32(buf);
    b = getLE32(buf + 4);
    return true;
}

// The value field selects the destination: 1 for the bootloader, 0 for a normal restart.
bool XmegaUSBDevice::rebootToBootloader() { return out(kReqReboot).value(1).sendOK(mDevice); }
bool XmegaUSBDevice::reboot() { return out(kReqReboot).value(0).sendOK(mDevice); }
bool XmegaUSBDevice::setUsbBcdDevice(uint16_t release) { return out(kReqSetBcdDevice).value(release).sendOK(mDevice); }

// The six bytes, as the methods below read them: 0 is the open session flag, 1 and 2 signal a
// write in progress, 3 a read in progress, and 4-5 hold the selected EEPROM, low byte first.
bool XmegaUSBDevice::readEepromStatus(uint8_t status[6]) { return readExact(in(kReqEepromStatus), mDevice, 6, status); }

bool XmegaUSBDevice::isInEepromSession(bool& open)
{
    uint8_t s[6];
    if (!readEepromStatus(s))
        return false;
    open = s[0] != 0;
    return true;
}

bool XmegaUSBDevice::eepromWriteInProgress(bool& busy)
{
    uint8_t s[6];
    if (!readEepromStatus(s))
        return false;
    busy = s[1] != 0 || s[2] != 0;
    return true;
}

bool XmegaUSBDevice::eepromReadInProgress(bool& busy)
{
    uint8_t s[6];
    if (!readEepromStatus(s))
        return false;
    busy = s[3] != 0;
    return true;
}

bool XmegaUSBDevice::getSelectedEeprom(uint16_t& index)
{
    uint8_t s[6];
    if (!readEepromStatus(s))
        return false;
    index = getLE16(s + 4);
    return true;
}

// A session left open is first closed, and its state is read again until the controller reports it
// closed. Only then is a new one begun.
bool XmegaUSBDevice::beginEepromSession()
{
    bool open = false;
    if (!isInEepromSession(open))
        return false;
    const uint64_t start = NowMSec();
    for (int polls = 0; open; ++polls) {
        // A controller that keeps its session open is given up on.
        if (polls >= kEepromSessionPollLimit || NowMSec() - start > kEepromSessionCloseLimitMs)
            return false;
        // Any failed request ends the wait at once; only a session that is still reported open
        // leads to another round.
        if (!endEepromSession() || !isInEepromSession(open))
            return false;
    }
    return out(kReqEepromBegin).sendOK(mDevice);
}

bool XmegaUSBDevice::endEepromSession() { return out(kReqEepromEnd).sendOK(mDevice); }

bool XmegaUSBDevice::getNumberOfEeproms(uint16_t& count)
{
    uint8_t buf[2];
    if (!readExact(in(kReqEepromCount), mDevice, 2, buf))
        return false;
    count = getLE16(buf);
    return true;
}

bool XmegaUSBDevice::setSelectedEeprom(uint16_t index) { return out(kReqEepromSelect).value(index).sendOK(mDevice); }

bool XmegaUSBDevice::getEepromInfo(uint64_t& size, uint32_t& sectorSize, uint32_t& pageSize)
{
    uint8_t buf[16];
    if (!readExact(in(kReqEepromInfo), mDevice, 16, buf))
        return false;
    size = getLE64(buf);
    sectorSize = getLE32(buf + 8);
    pageSize = getLE32(buf + 12);
    // An answer with both sizes zero counts as failure, though the outputs are already set. One
    // size alone may still be zero, so callers that divide by pageSize check it themselves.
    return sectorSize != 0 || pageSize != 0;
}

bool XmegaUSBDevice::fullEraseEeprom() { return out(kReqEepromFullErase).sendOK(mDevice); }

bool XmegaUSBDevice::eraseEepromSectors(uint32_t first, uint32_t count)
{
    uint8_t buf[8];
    putLE32(buf, first);
    putLE32(buf + 4, count);
    return out(kReqEepromEraseSectors).data(8, static_cast<const void*>(buf)).sendOK(mDevice);
}

bool XmegaUSBDevice::getEepromEraseProgress(uint32_t& busy, bool& haveProgress, uint32_t& done, uint32_t& total)
{
    uint8_t buf[15];
    if (!readExact(in(kReqEepromEraseProgress), mDevice, 15, buf))
        return false;
    // The 15-byte reply holds a base at 0, the total at 4, the current position at 8, a 16-bit
    // busy value at 12 and the progress flag at 14. Done is position minus base: base 16 and
    // position 20 give 4.
    busy = getLE16(buf + 12);
    haveProgress = buf[14] != 0;
    done = getLE32(buf + 8) - getLE32(buf);
    total = getLE32(buf + 4);
    return true;
}

// Only announces the first page; the contents follow over the bulk OUT pipe, as in writeEeprom().
bool XmegaUSBDevice::writeEepromPages(uint32_t firstPage)
{
    uint8_t buf[4];
    putLE32(buf, firstPage);
    return out(kReqEepromWrite).data(4, static_cast<const void*>(buf)).sendOK(mDevice);
}

bool XmegaUSBDevice::readEepromPages(uint32_t firstPage)
{
    uint8_t buf[4];
    putLE32(buf, firstPage);
    return out(kReqEepromRead).data(4, static_cast<const void*>(buf)).sendOK(mDevice);
}

bool XmegaUSBDevice::finishEepromRead() { return out(kReqEepromReadEnd).sendOK(mDevice); }

bool XmegaUSBDevice::finishEepromWrite()
{
    // Rejects both 0 and the "not found" marker from openInterface().
    if (!mInterface || mOutPipe == 0 || mOutPipe > mPipeCount)
        return false;
    return mInterface->WritePipe(mOutPipe, nullptr, 0, kRequestTimeoutMs, kRequestTimeoutMs) == kVynUsbSuccess;
}

bool XmegaUSBDevice::eepromChunk(uint16_t packetSize, uint32_t& pageSize, uint32_t& chunk)
{
    uint64_t size = 0;
    uint32_t sectorSize = 0;
    if (!getEepromInfo(size, sectorSize, pageSize))
        return false;
    if (pageSize == 0 || packetSize == 0)
        return false;
    // Page size rounded up to whole packets. A 256-byte page with 64-byte packets gives 256, and
    // with 512-byte packets it gives 512, or two pages.
    const uint64_t rounded = (uint64_t(pageSize) + packetSize - 1) / packetSize * packetSize;
    // Each chunk must end on both a page and a packet boundary. A 528-byte page with 64-byte
    // packets rounds to 576, which is not a multiple of 528, so it is refused.
    if (rounded % pageSize != 0 || rounded > kEepromChunkLimit)
        return false;
    // The largest multiple of rounded within the limit: 256 gives 32768, while 768 gives 32256.
    chunk = uint32_t(kEepromChunkLimit - kEepromChunkLimit % rounded);
    return true;
}

bool XmegaUSBDevice::getTransferSize(uint16_t packetSize, uint32_t& pageSize, uint32_t& remainder, uint32_t& chunk)
{
    uint64_t size = 0;
    uint32_t sectorSize = 0;
    if (!getEepromInfo(size, sectorSize, pageSize) || packetSize == 0 || pageSize == 0)
        return false;
    // Same arithmetic as eepromChunk(), but misfits are reported instead of refused: a non-zero
    // remainder means pages and packets do not line up, and chunk 0 means the rounded page exceeds
    // the limit.
    const uint64_t rounded = (uint64_t(pageSize) + packetSize - 1) / packetSize * packetSize;
    remainder = uint32_t(rounded % pageSize);
    chunk = rounded > kEepromChunkLimit ? 0 : uint32_t(kEepromChunkLimit - kEepromChunkLimit % rounded);
    return true;
}

bool XmegaUSBDevice::writeEeprom(uint32_t firstPage, uint32_t length, const void* data, ProgressCallback* callback)
{
    if (!data || !mInterface || mOutPipe == 0 || mOutPipe > mPipeCount)
        return false;
    if (!writeEepromPages(firstPage))
        return false;
    uint32_t pageSize = 0, chunk = 0;
    if (!eepromChunk(mOutMaxPacket, pageSize, chunk))
        return false;
    // Rounded up in 64 bits so that a length near the 32-bit limit cannot overflow. With
    // 32768-byte chunks, 70000 bytes make 3.
    const uint32_t chunks = uint32_t((uint64_t(length) + chunk - 1) / chunk);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t k = 0, offset = 0;
    for (PagedAccess part(0, length, chunk); part; ++part, ++k) {
        // Reported before each part, so k counts the parts already written; the call after the
        // loop reports completion.
        if (callback)
            callback->progress(k, chunks);
        const uint32_t n = part.pageBytes();
        if (mInterface->WritePipe(mOutPipe, bytes + offset, n, kBulkWriteTimeoutMs, kBulkWriteTimeoutMs) != kVynUsbSuccess)
            return false;
        // A part that ends inside a page but fills its last packet gives no short packet to mark
        // its end, so an empty one is sent. With 256-byte pages and 64-byte packets, 192 bytes
        // need it; 100 bytes end in a short packet, and 256 bytes fill the page.
        if (n % pageSize != 0 && n % mOutMaxPacket == 0
            && mInterface->WritePipe(mOutPipe, nullptr, 0, kBulkWriteTimeoutMs, kBulkWriteTimeoutMs) != kVynUsbSuccess)
            return false;
        offset += n;
    }
    if (callback)
        callback->progress(chunks, chunks);
    return finishEepromWrite();
}

bool XmegaUSBDevice::readEeprom(uint32_t firstPage, uint32_t length, void* data, ProgressCallback* callback)
{
    if (!data || !mInterface || mInPipe == 0 || mInPipe > mPipeCount)
        return false;
    // The controller is told the first page before any data is read from the IN pipe.
    if (!readEepromPages(firstPage))
        return false;
    uint32_t pageSize = 0, chunk = 0;
    if (!eepromChunk(mInMaxPacket, pageSize, chunk))
        return false;
    const uint32_t chunks = uint32_t((uint64_t(length) + chunk - 1) / chunk);
    uint8_t* bytes = static_cast<uint8_t*>(data);
    uint32_t k = 0, offset = 0;
    for (PagedAccess part(0, length, chunk); part; ++part, ++k) {
        if (callback)
            callback->progress(k, chunks);
        // ReadPipe takes n as the requested size and returns the size received, so it is compared
        // with the part's size to catch a short read.
        uint32_t n = part.pageBytes();
        if (mInterface->ReadPipe(mInPipe, bytes + offset, &n, kBulkReadTimeoutMs, kBulkReadTimeoutMs) != kVynUsbSuccess
            || n != part.pageBytes())
            return false;
        offset += n;
    }
    if (callback)
        callback->progress(chunks, chunks);
    // The read is ended by a control request, whereas a write is ended by an empty bulk transfer.
    return finishEepromRead();
}

bool XmegaUSBDevice::getEepromReadMaxPacketSize(uint32_t& size)
{
    if (mInPipe == 0 || mInPipe > mPipeCount)
        return false;
    size = mInMaxPacket;
    return true;
}

bool XmegaUSBDevice::readRegisters(uint32_t start, uint32_t count, void* buffer)
{
    if (!buffer)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (PagedAccess page(start, count, kRegisterPageSize); page; ++page) {
        // The page is selected only when it differs from the last one. mRegisterPage changes only
        // after the request succeeds, so a refused selection is sent again next time.
        if (int64_t(page.pageNumber()) != mRegisterPage) {
            if (page.pageNumber() > 0xFFFF || !out(kReqRegisterPage).value(uint16_t(page.pageNumber())).sendOK(mDevice))
                return false;
            mRegisterPage = int32_t(page.pageNumber());
        }
        // A whole page does not fit one request's 16-bit length: it goes in two halves.
        for (uint32_t done = 0; done < page.pageBytes();) {
            // A full page of 65536 bytes exceeds 65535 and goes as two requests of 32768, at
            // offsets 0 and 32768. Anything smaller fits in one.
            const uint32_t n = std::min(page.pageBytes() - done, page.pageBytes() > kMaxControlLength ? 0x8000u : kMaxControlLength);
            if (!readExact(in(kReqRegisterRead).value(uint16_t(page.pageOffset() + done)), mDevice, uint16_t(n), bytes))
                return false;
            bytes += n;
            done += n;
        }
    }
    return true;
}

bool XmegaUSBDevice::writeRegisters(uint32_t start, uint32_t count, const void* buffer)
{
    if (!buffer)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    for (PagedAccess page(start, count, kRegisterPageSize); page; ++page) {
        // Reads and writes share the remembered page, so a write after a read in the same page
        // needs no new selection.
        if (int64_t(page.pageNumber()) != mRegisterPage) {
            if (page.pageNumber() > 0xFFFF || !out(kReqRegisterPage).value(uint16_t(page.pageNumber())).sendOK(mDevice))
                return false;
            mRegisterPage = int32_t(page.pageNumber());
        }
        for (uint32_t done = 0; done < page.pageBytes();) {
            const uint32_t n = std::min(page.pageBytes() - done, page.pageBytes() > kMaxControlLength ? 0x8000u : kMaxControlLength);
            // A failure returns at once, and the pieces sent before it stay written.
            if (!out(kReqRegisterWrite).value(uint16_t(page.pageOffset() + done)).data(uint16_t(n), static_cast<const void*>(bytes)).sendOK(mDevice))
                return false;
            bytes += n;
            done += n;
        }
    }
    return true;
}

// ---- XmegaUSBNotifierBase ----

XmegaUSBNotifierBase::XmegaUSBNotifierBase() = default;

XmegaUSBNotifierBase::~XmegaUSBNotifierBase()
{
    // The callbacks carry a raw pointer to this object, so they must be uninstalled before it goes
    // away.
    if (mNotification)
        VynUsb_UninstallDeviceNotification(mNotification);
}

void XmegaUSBNotifierBase::addSpecs(const XmegaDeviceSpec* specs, int count)
{
    for (int i = 0; i < count; ++i)
        mSpecs.push_back(specs[i]);
}

bool XmegaUSBNotifierBase::startWithDelegate(Delegate* delegate, bool checkBoot)
{
    mDelegate = delegate;
    mCheckBoot = checkBoot;
    // A second call only replaces the delegate and the boot check setting; the installed
    // notification stays.
    if (mNotification)
        return true;
    std::vector<uint32_t> vendors, products;
    // Vendors and products go into separate lists without duplicates, which loses their pairing.
    // With specs (A, 1) and (B, 2), createDevice() still turns down vendor A with product 2.
    for (const XmegaDeviceSpec& s : mSpecs) {
        if (std::find(vendors.begin(), vendors.end(), s.vendorId) == vendors.end())
            vendors.push_back(s.vendorId);
        if (std::find(products.begin(), products.end(), s.productId) == products.end())
            products.push_back(s.productId);
    }
    VynUsb_DeviceMatch match{vendors.data(), int32_t(vendors.size()), products.data(), int32_t(products.size())};
    mNotification = VynUsb_InstallDeviceNotification(&deviceAddedCb, this, &deviceRemovedCb, this, &match, mRunLoop);
    return mNotification != nullptr;
}

std::shared_ptr<XmegaUSBDevice> XmegaUSBNotifierBase::createDevice(uint16_t vendor, uint16_t product, IUSBDevice* device)
{
    for (const XmegaDeviceSpec& s : mSpecs) {
        // The first spec matching both ids decides, even if it has no create function, in which
        // case the result is null.
        if (s.vendorId == vendor && s.productId == product)
            return s.create ? s.create(device) : nullptr;
    }
    return nullptr;
}

void XmegaUSBNotifierBase::deviceAddedCb(IUSBDevice* device, void* context)
{
    // The context was passed as an XmegaUSBNotifierBase pointer, so the cast back must name
    // exactly this type.
    static_cast<XmegaUSBNotifierBase*>(context)->deviceAdded(device);
}

void XmegaUSBNotifierBase::deviceRemovedCb(IUSBDevice* device, void* context)
{
    static_cast<XmegaUSBNotifierBase*>(context)->deviceRemoved(device);
}

void XmegaUSBNotifierBase::deviceAdded(IUSBDevice* usb)
{
    uint16_t vendor = 0, product = 0;
    if (usb->GetDeviceVendor(&vendor) != kVynUsbSuccess || usb->GetDeviceProduct(&product) != kVynUsbSuccess)
        return;
    std::shared_ptr<XmegaUSBDevice> device = createDevice(vendor, product, usb);
    if (!device)
        return;
    // A rejected device is not recorded. Its last reference ends on return, which closes it, and
    // its later removal is ignored.
    if (mCheckBoot && !passesBootCheck(*device))
        return;
    // The map does not keep the device alive: the local pointer is the strong reference here, so
    // onDeviceAdded() must keep a copy if the device is to outlast this call.
    mDevices[usb] = device;
    onDeviceAdded(device);
}

bool XmegaUSBNotifierBase::passesBootCheck(XmegaUSBDevice& device)
{
    bool inBootloader = false;
    if (!device.isInBootloader(inBootloader))
        return false;
    // Only a device running its application passes; every path below ends in false.
    if (!inBootloader)
        return true;
    XmegaUSBDevice::UUID uuid;
    if (!device.getDeviceUUID(uuid))
        return false;
    auto it = std::find(mRebooted.begin(), mRebooted.end(), uuid);
    // A UUID already on the list has had its restart and came back in the bootloader again, so it
    // is left there instead of being restarted in a loop. Removing the entry means a further
    // arrival in the bootloader is restarted once more.
    if (it != mRebooted.end()) {
        mRebooted.erase(it);
        return false;
    }
    mRebooted.push_back(uuid);
    // The result is ignored: the device is rejected now either way, and after a successful restart
    // it is judged afresh on its next arrival.
    device.reboot();
    return false;
}

void XmegaUSBNotifierBase::deviceRemoved(IUSBDevice* usb)
{
    auto it = mDevices.find(usb);
    if (it == mDevices.end())
        return;
    // Empty when every owner has already let go of the device; then the entry is dropped without a
    // removal report. Otherwise the local pointer keeps the device alive through
    // onDeviceRemoved().
    std::shared_ptr<XmegaUSBDevice> device = it->second.lock();
    mDevices.erase(it);
    if (device)
        onDeviceRemoved(device);
}
