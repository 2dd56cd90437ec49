#include "CommonXmega.h"

#include "LegacyUSBClock.h"
#include "VynLegacyProducts.h"

#include <algorithm>
#include <cstring>

namespace Vyn {
namespace IxorUSBImpl {

using namespace LegacyProducts;
using VynFirmwarePackage::FreeResourceList;

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

void report(ProgressFunction progress, void* user, float value)
{
    if (progress)
        progress(user, value);
}

} // namespace

void XmegaProgressCallback::progress(uint32_t done, uint32_t total)
{
    if (mFunction)
        mFunction(mUser, float(0.6 + 0.4 * (total ? double(done) / total : 1.0)));
}

// ---- Xmega ----

Xmega::Xmega(const XmegaHandle& handle)
    : mHandle(handle)
{
}

bool Xmega::getProductId(uint16_t& id)
{
    auto d = device();
    return d && d->getProductId(id);
}

bool Xmega::prepareForProgram(bool& mustReconnect)
{
    mustReconnect = false;
    return true;
}

bool Xmega::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    auto d = device();
    uint8_t b = 0;
    if (!d || !d->readRegisters(reg, 1, &b)) {
        value = fallback;
        return false;
    }
    value = b;
    return true;
}

bool Xmega::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    if (cache && *cache == value)
        return true;
    auto d = device();
    if (!d || !d->writeRegisters(reg, 1, &value))
        return false;
    if (cache)
        *cache = value;
    return true;
}

bool Xmega::beginStagedProgramming()
{
    auto d = device();
    return d && d->beginEepromSession();
}

bool Xmega::endStagedProgramming()
{
    auto d = device();
    return d && d->endEepromSession();
}

bool Xmega::programZynqFsbl(const uint8_t*, uint32_t, ProgressFunction, void*) { return false; }
bool Xmega::isInZynqFsblMode() { return false; }

bool Xmega::isInXmegaBootloaderMode()
{
    auto d = device();
    bool inBootloader = false;
    return d && d->isInBootloader(inBootloader) && inBootloader;
}

bool Xmega::waitEraseComplete(ProgressFunction progress, void* user)
{
    const uint64_t start = USB::NowMSec();
    for (;;) {
        auto d = device();
        uint32_t busy = 0, done = 0, total = 0;
        bool haveProgress = false;
        if (!d || !d->getEepromEraseProgress(busy, haveProgress, done, total))
            return false;
        if (busy == 0)
            return true;
        if (progress && haveProgress && total)
            progress(user, float(0.6 * double(std::min(done, total)) / total));
        if (USB::NowMSec() - start > kEraseLimitMs)
            return false;
        USB::SleepMSec(kPollMs);
    }
}

bool Xmega::waitBusy(bool write, uint64_t limitMs)
{
    const uint64_t start = USB::NowMSec();
    for (;;) {
        auto d = device();
        bool busy = false;
        if (!d || !(write ? d->eepromWriteInProgress(busy) : d->eepromReadInProgress(busy)))
            return false;
        if (!busy)
            return true;
        if (USB::NowMSec() - start > limitMs)
            return false;
        USB::SleepMSec(kPollMs);
    }
}

bool Xmega::waitWriteComplete() { return waitBusy(true, kWriteLimitMs); }
bool Xmega::waitReadComplete() { return waitBusy(false, kReadLimitMs); }

bool Xmega::program(uint8_t eeprom, uint32_t address, const uint8_t* data, uint32_t length, ProgressFunction progress,
                    void* user)
{
    auto d = device();
    bool inBootloader = true;
    if (!d || (length && !data) || !d->isInBootloader(inBootloader) || inBootloader)
        return false;
    uint16_t count = 0;
    if (!d->getNumberOfEeproms(count) || eeprom >= count || !d->setSelectedEeprom(eeprom))
        return false;
    uint64_t size = 0;
    uint32_t sector = 0, page = 0;
    if (!d->getEepromInfo(size, sector, page) || page == 0 || sector == 0 || address % page != 0)
        return false;
    const uint64_t pages = ceilDiv(length, page);
    const uint64_t firstPage = address / page;
    if (size / page < firstPage || size / page - firstPage < pages)
        return false;
    const uint64_t first = address / sector;
    const uint64_t sectors = ceilDiv(address % sector + pages * page, sector);
    if (!d->eraseEepromSectors(uint32_t(first), uint32_t(sectors)) || !waitEraseComplete(progress, user))
        return false;
    XmegaProgressCallback callback(progress, user);
    d = device();
    if (!d || !d->writeEeprom(uint32_t(firstPage), length, data, &callback))
        return false;
    return waitWriteComplete();
}

// ---- XmegaZynqUsb ----

XmegaZynqUsb::XmegaZynqUsb(const XmegaHandle& handle)
    : Xmega(handle)
{
    uint16_t id = 0;
    if (getProductId(id) && CommonXmega::isZynqUsbDevice(NewestProductId(id))) {
        mLength = kFsblLength;
        mCopy0 = kFsblCopyAddress[0];
        mCopy1 = kFsblCopyAddress[1];
        mEeprom = 0;
    }
}

bool XmegaZynqUsb::isInZynqFsblMode()
{
    auto d = device();
    bool inBootloader = true;
    uint16_t a = 0, b = 0;
    return d && d->isInBootloader(inBootloader) && !inBootloader && d->getBootloaderId(a, b);
}

bool XmegaZynqUsb::createPaddedBuffer(uint32_t address, uint32_t length, Padded& out)
{
    auto d = device();
    uint32_t packet = 0;
    if (!d || mPageSize == 0 || !d->getEepromReadMaxPacketSize(packet) || packet == 0)
        return false;
    const uint64_t firstPage = address / mPageSize;
    const uint64_t lastPage = (uint64_t(address) + std::max<uint32_t>(length, 1) - 1) / mPageSize;
    uint64_t bytes = (lastPage - firstPage + 1) * mPageSize;
    bytes = ceilDiv(bytes, packet) * packet;
    if (bytes > 0xFFFFFFFFu)
        return false;
    out.firstPage = uint32_t(firstPage);
    out.offset = uint32_t(address - firstPage * mPageSize);
    out.bytes.assign(size_t(bytes), 0);
    return true;
}

bool XmegaZynqUsb::readPadded(Padded& area)
{
    auto d = device();
    return d && d->readEeprom(area.firstPage, uint32_t(area.bytes.size()), area.bytes.data(), nullptr) && waitReadComplete();
}

bool XmegaZynqUsb::writePadded(const Padded& area)
{
    auto d = device();
    return d && d->writeEeprom(area.firstPage, uint32_t(area.bytes.size()), area.bytes.data(), nullptr)
           && waitWriteComplete();
}

bool XmegaZynqUsb::readCopy(uint32_t address, std::vector<uint8_t>& out)
{
    Padded area;
    if (!createPaddedBuffer(address, mLength, area) || !readPadded(area))
        return false;
    out.assign(area.bytes.begin() + area.offset, area.bytes.begin() + area.offset + mLength);
    return true;
}

bool XmegaZynqUsb::copyIsCurrent(int copy)
{
    std::vector<uint8_t> bytes;
    return readCopy(copyAddress(copy), bytes) && std::memcmp(bytes.data(), mImage, mLength) == 0;
}

bool XmegaZynqUsb::copyZeroHasValidHeader()
{
    std::vector<uint8_t> bytes;
    if (mLength < 76 || !readCopy(mCopy0, bytes))
        return false;
    if (le32(bytes.data() + kIdentificationOffset) != kIdentificationWord)
        return false;
    uint32_t sum = 0;
    for (uint32_t at = 32; at <= 68; at += 4)
        sum += le32(bytes.data() + at);
    return sum + le32(bytes.data() + 72) == 0xFFFFFFFFu;
}

bool XmegaZynqUsb::updateFsblCopy(int copy, ProgressFunction progress, void* user, float value)
{
    const uint32_t a = copyAddress(copy);
    if (mPageSize == 0 || mSectorSize == 0 || a % mPageSize != 0)
        return false;
    Padded header;
    if (!createPaddedBuffer(a + kIdentificationOffset, 4, header))
        return false;
    const uint64_t headerStart = uint64_t(header.firstPage) * mPageSize;
    if (copy == 0) {
        if (!readPadded(header))
            return false;
        putLe32(header.bytes.data() + header.offset, 0);
        if (!writePadded(header))
            return false;
    }
    auto d = device();
    const uint32_t first = a / mSectorSize;
    const uint32_t last = uint32_t((uint64_t(a) + mLength - 1) / mSectorSize);
    if (!d || !d->eraseEepromSectors(first, last - first + 1) || !waitEraseComplete(nullptr, nullptr))
        return false;
    report(progress, user, value);
    std::vector<uint8_t> body(mImage, mImage + mLength);
    putLe32(body.data() + kIdentificationOffset, 0xFFFFFFFFu);
    d = device();
    if (!d || !d->writeEeprom(a / mPageSize, mLength, body.data(), nullptr) || !waitWriteComplete())
        return false;
    // The header area again with the image's own bytes: the identification word goes in last.
    if (!readPadded(header))
        return false;
    for (size_t i = 0; i < header.bytes.size(); ++i) {
        const uint64_t at = headerStart + i;
        if (at >= a && at < uint64_t(a) + mLength)
            header.bytes[i] = mImage[at - a];
    }
    return writePadded(header);
}

bool XmegaZynqUsb::programZynqFsbl(const uint8_t* image, uint32_t length, ProgressFunction progress, void* user)
{
    if (!image || mLength == 0 || length != mLength)
        return false;
    auto d = device();
    uint64_t size = 0;
    if (!d || !d->setSelectedEeprom(mEeprom) || !d->getEepromInfo(size, mSectorSize, mPageSize) || mPageSize == 0
        || mSectorSize == 0 || size < uint64_t(mCopy1) + mLength)
        return false;
    mImage = image;
    struct Forget {
        const uint8_t*& image;
        ~Forget() { image = nullptr; }
    } forget{mImage};
    int c = copyZeroHasValidHeader() ? 1 : 0;
    report(progress, user, 0.0f);
    if (!copyIsCurrent(c) && !(updateFsblCopy(c, progress, user, 0.25f) && copyIsCurrent(c)))
        return false;
    c = 1 - c;
    report(progress, user, 0.5f);
    if (!copyIsCurrent(c) && !(updateFsblCopy(c, progress, user, 0.75f) && copyIsCurrent(c)))
        return false;
    report(progress, user, 1.0f);
    return true;
}

// ---- CommonXmega ----

bool CommonXmega::isZynqUsbDevice(uint16_t productId) { return Contains(kZynqUsbProducts, productId); }

CommonXmega::CommonXmega(const XmegaHandle& handle)
    : mHandle(handle)
{
    uint16_t id = 0;
    auto d = device();
    if (d && d->getProductId(id) && isZynqUsbDevice(NewestProductId(id)))
        mProgrammer.reset(new XmegaZynqUsb(handle));
    else
        mProgrammer.reset(new Xmega(handle));
}

CommonXmega::~CommonXmega() = default;

bool CommonXmega::productId(uint16_t& id) { return getProductId(id); }

bool CommonXmega::getProductId(uint16_t& id)
{
    auto d = device();
    uint16_t raw = 0;
    if (!d || !d->getProductId(raw))
        return false;
    id = FirmwareUpdateUtil::getNewestProductId(raw);
    return true;
}

bool CommonXmega::getDeviceVersion(uint16_t& version)
{
    auto d = device();
    return d && d->getReleaseVersion(version);
}

bool CommonXmega::hasZynqUsb()
{
    uint16_t id = 0;
    return productId(id) && isZynqUsbDevice(id);
}

bool CommonXmega::hasUix() { return hasZynqUsb(); }

bool CommonXmega::hasLanguageBlob()
{
    uint16_t id = 0;
    return productId(id) && Contains(kLanguageBlobProducts, id);
}

bool CommonXmega::hasPowerDelivery()
{
    uint16_t id = 0;
    return productId(id) && id == kPowerDeliveryProduct;
}

bool CommonXmega::hasOnDeviceFontRendering() { return hasPowerDelivery(); }

bool CommonXmega::isInRecoveryMode() { return mProgrammer->isInZynqFsblMode() || mProgrammer->isInXmegaBootloaderMode(); }

bool CommonXmega::isConnectedToZynqUsb()
{
    if (!hasZynqUsb())
        return false;
    uint32_t checksum = 0;
    return mProgrammer->isInZynqFsblMode() || getCPUFirmwareChecksum(checksum);
}

bool CommonXmega::getChecksumStatus(uint32_t& a, uint32_t& b)
{
    auto d = device();
    return d && d->getChecksumStatus(a, b);
}

bool CommonXmega::getBootloaderId(uint16_t& a, uint16_t& b)
{
    auto d = device();
    return d && d->getBootloaderId(a, b);
}

bool CommonXmega::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    return mProgrammer->readRegister8(reg, value, fallback);
}

bool CommonXmega::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    return mProgrammer->writeRegister8(reg, value, cache);
}

bool CommonXmega::prepareForProgram(bool& mustReconnect) { return mProgrammer->prepareForProgram(mustReconnect); }
bool CommonXmega::beginStagedProgramming() { return mProgrammer->beginStagedProgramming(); }

bool CommonXmega::endStagedProgramming()
{
    if (!mProgrammer->endStagedProgramming())
        return false;
    if (isConnectedToZynqUsb() && mHandle.notifier())
        mHandle.notifier()->rebootAsync(mHandle.uuid(), false, kStagedRebootTimeoutMs);
    return true;
}

bool CommonXmega::getUixFontsHash(uint32_t&) { return false; }
bool CommonXmega::getPowerDeliveryFirmwareVersion(uint32_t&) { return false; }

// ---- currency ----

bool CommonXmega::xmegaIsCurrent()
{
    uint16_t id = 0;
    if (!productId(id))
        return false;
    const XmegaChecksum* row = Find(kXmegaChecksums, id);
    uint32_t a = 0, b = 0;
    return row && getChecksumStatus(a, b) && a == row->checksum && b == row->checksum;
}

bool CommonXmega::firmwareIsCurrent()
{
    if (isConnectedToZynqUsb() || xmegaIsCurrent())
        return otherFirmwareIsCurrent();
    return false;
}

bool CommonXmega::otherFirmwareIsCurrent()
{
    uint16_t id = 0;
    ResourceList list;
    if (!productId(id) || !FirmwareUpdateUtil::getFirmwareList(id, list, false))
        return false;
    bool current = true;
    if (hasZynqUsb())
        current = fsblIsCurrent(FirmwareUpdateUtil::extractFsblHash(list));
    if (current && hasUix())
        current = uixIsCurrent(FirmwareUpdateUtil::extractUixHash(id, list));
    FreeResourceList(list);
    if (!current)
        return false;
    if (hasPowerDelivery()) {
        uint32_t version = 0;
        return id == kPowerDeliveryProduct && getPowerDeliveryFirmwareVersion(version) && version == kPowerDeliveryVersion
               && IxorCommonNonXmega::firmwareIsCurrent();
    }
    return IxorCommonNonXmega::firmwareIsCurrent();
}

bool CommonXmega::fsblIsCurrent(uint32_t hash)
{
    if (!hasZynqUsb())
        return true;
    uint32_t h = 0;
    return getFsblHash(h) && h == hash;
}

bool CommonXmega::uixIsCurrent(uint32_t hash)
{
    if (!hasUix())
        return true;
    uint32_t h = 0;
    return getUixHash(h) && h == hash;
}

bool CommonXmega::checkLanguageHash(uint32_t hash)
{
    if (!hasUix())
        return true;
    uint32_t h = 0;
    return getUixLanguageHash(h) && h == hash;
}

bool CommonXmega::fontsHashIsCurrent()
{
    uint16_t id = 0;
    ResourceList list;
    if (!productId(id) || id != kPowerDeliveryProduct || !FirmwareUpdateUtil::getFirmwareList(id, list, false))
        return true;
    const uint32_t expected = FirmwareUpdateUtil::extractFontsHash(id, list);
    FreeResourceList(list);
    uint32_t h = 0;
    return getUixFontsHash(h) && h == expected;
}

bool CommonXmega::translationsHashIsCurrent()
{
    uint16_t id = 0;
    ResourceList list;
    if (!productId(id) || id != kPowerDeliveryProduct || !FirmwareUpdateUtil::getFirmwareList(id, list, false))
        return true;
    const uint32_t expected = FirmwareUpdateUtil::extractTranslationsHash(id, list);
    FreeResourceList(list);
    uint32_t h = 0;
    return getUixLanguageHash(h) && h == expected;
}

bool CommonXmega::languageIsCurrent()
{
    uint16_t id = 0;
    if (!productId(id))
        return true;
    if (id == kPowerDeliveryProduct)
        return fontsHashIsCurrent() && translationsHashIsCurrent();
    if (!Contains(kLanguageBlobProducts, id))
        return true;
    std::string code;
    if (!getCurrentLanguage(code))
        return false;
    ResourceList list;
    if (!FirmwareUpdateUtil::getLanguageResource(id, QString::fromStdString(code).toLower(), list, false))
        return false;
    const uint32_t hash = FirmwareUpdateUtil::extractLanguageHash(list);
    FreeResourceList(list);
    return checkLanguageHash(hash);
}

// ---- programming ----

bool CommonXmega::rebootBlocking(bool toBootloader)
{
    return mHandle.notifier() && mHandle.notifier()->rebootBlocking(mHandle.uuid(), toBootloader, kRebootTimeoutMs);
}

bool CommonXmega::programXmega(Vovuvazar::ProgramType type, const uint8_t* image, uint32_t length)
{
    if (type != Vovuvazar::kProgramXmega || !image)
        return false;
    auto d = device();
    bool inBootloader = false;
    if (!d || !d->isInBootloader(inBootloader))
        return false;
    if (!inBootloader && !rebootBlocking(true))
        return false;
    d = device();
    const bool programmed = d && d->programAppBinary(length, image);
    d = device();
    if (!d || !d->isInBootloader(inBootloader))
        return false;
    if (inBootloader && !rebootBlocking(false))
        return false;
    return programmed;
}

bool CommonXmega::program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                          uint32_t length, ProgressFunction progress, void* user)
{
    if (type == Vovuvazar::kProgramXmega)
        return programXmega(type, data, length);
    auto d = device();
    bool inBootloader = false;
    if (!d || !d->isInBootloader(inBootloader) || type == Vovuvazar::kProgramEeprom || type == Vovuvazar::kProgramCpuFlash)
        return false;
    if (inBootloader) {
        if (!rebootBlocking(false))
            return false;
        beginStagedProgramming();
    }
    if (target == Vovuvazar::kFsblChipId)
        return mProgrammer->programZynqFsbl(data, length, progress, user);
    return mProgrammer->program(target, address, data, length, progress, user);
}

} // namespace IxorUSBImpl
} // namespace Vyn
