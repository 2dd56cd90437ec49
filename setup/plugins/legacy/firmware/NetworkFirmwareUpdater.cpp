#include "NetworkFirmwareUpdater.h"

#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace {

// A zero-terminated copy of a fixed text field of the device info.
template <size_t N>
QByteArray fieldText(const char (&field)[N])
{
    return QByteArray(field, static_cast<int>(strnlen(field, N)));
}

} // namespace

NetworkFirmwareUpdater::NetworkFirmwareUpdater(unsigned int productId, unsigned short deviceVersion)
    : m_productId(static_cast<unsigned short>(productId)), m_deviceVersion(deviceVersion),
      m_controller(new UpdateProtocolController(this, nullptr))
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(qMax(1, FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(m_productId) / 10));
    connect(&m_connectTimer, &QTimer::timeout, this, &NetworkFirmwareUpdater::deviceConnectTimeout);
    m_transferTimer.setInterval(20000);
    connect(&m_transferTimer, &QTimer::timeout, this, &NetworkFirmwareUpdater::deviceTransferTimeout);
}

NetworkFirmwareUpdater::~NetworkFirmwareUpdater()
{
    disconnectFromServer();
    m_connectTimer.stop();
    m_transferTimer.stop();
    freeResourceLists();
    VynFirmwarePackage::FreeResourceList(m_firmware);
    VynFirmwarePackage::FreeResourceList(m_language.resources);
    m_controller->setDelegate(nullptr);
    delete m_controller;
}

bool NetworkFirmwareUpdater::ConvertIpAddressFromString(const QString& text, unsigned char* out4)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        const int value = part.toInt();
        if (value > 255)
            return false;
        bytes[i] = static_cast<unsigned char>(value);
    }
    std::memcpy(out4, bytes, 4);
    return true;
}

bool NetworkFirmwareUpdater::connectToServer(const QString& ipv4)
{
    m_attempts = 0;
    if (!ConvertIpAddressFromString(ipv4, m_address)) {
        qWarning("network firmware update: not an IPv4 address, not connecting");
        emit connectStatus(false);
        return false;
    }
    m_connectTimer.start();
    m_controller->connectDevice(m_address);
    return true;
}

void NetworkFirmwareUpdater::deviceConnectTimeout()
{
    ++m_attempts;
    if (m_attempts <= 9) {
        m_connectTimer.start();
        m_controller->connectDevice(m_address);
        return;
    }
    disconnectFromServer();
    emit connectStatus(false);
}

void NetworkFirmwareUpdater::networkDeviceArrived(UpdateProtocolDeviceInfo& info)
{
    m_connectTimer.stop();
    const unsigned short reported = static_cast<unsigned short>((info.productId[2] << 8) | info.productId[3]);
    const unsigned short mapped = FirmwareUpdateUtil::getNewestProductId(reported);
    info.productId[2] = static_cast<unsigned char>(mapped >> 8);
    info.productId[3] = static_cast<unsigned char>(mapped & 0xFF);
    if (mapped != m_productId) {
        // Another unit answers at this address: no answer would ever come from ours.
        disconnectFromServer();
        emit connectStatus(false);
        return;
    }
    m_info = info;
    QByteArray release = fieldText(m_info.releaseVersion);
    QByteArray internal = fieldText(m_info.internalVersions);
    m_version = SoftwareVersion();
    m_version.parse(m_productId, release.data(), internal.data());
    m_firmwareCurrent = checkFirmwareUpToDate();
    m_languageCurrent = checkLanguageUpToDate() && checkFontsPackageUpToDate() && checkTranslationsUpToDate();
    emit connectStatus(true);
}

QString NetworkFirmwareUpdater::releaseText() const { return QString::fromLatin1(fieldText(m_info.releaseVersion)); }

bool NetworkFirmwareUpdater::checkFirmwareUpToDate()
{
    return FirmwareUpdateUtil::isFirmwareUpToDate(m_productId, m_version);
}

bool NetworkFirmwareUpdater::checkLanguageUpToDate()
{
    return FirmwareUpdateUtil::isLanguageBlobUpToDate(m_productId, m_version);
}

bool NetworkFirmwareUpdater::checkFontsPackageUpToDate()
{
    return FirmwareUpdateUtil::isFontsPackageUpToDate(m_productId, m_version);
}

bool NetworkFirmwareUpdater::checkTranslationsUpToDate()
{
    return FirmwareUpdateUtil::isTranslationPackageUpToDate(m_productId, m_version);
}

bool NetworkFirmwareUpdater::updateFirmwares()
{
    if (!m_controller->isDeviceReady() && !m_controller->isWaitToCommit()) {
        disconnectFromServer();
        return false;
    }
    m_updating = true;
    m_total = 0;
    const LanguageUpdater::Content content = m_language.content;
    if (content != LanguageUpdater::LanguageOnly && !getFirmwareList()) {
        disconnectFromServer();
        return false;
    }
    if (content != LanguageUpdater::FirmwareOnly) {
        if (!getLanguageList()) {
            disconnectFromServer();
            return false;
        }
        m_total += 1;
    }
    m_uploaded = 0;
    m_finished = 0;
    emit firmwareUpdateProgress(0);
    m_transferTimer.start();
    if (!uploadNextFirmwareItem()) {
        disconnectFromServer();
        return false;
    }
    return true;
}

bool NetworkFirmwareUpdater::getFirmwareList()
{
    VynFirmwarePackage::FreeResourceList(m_firmware);
    if (!FirmwareUpdateUtil::getFirmwareList(m_productId, m_firmware, true))
        return false;
    const unsigned fpga = FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(m_productId, m_deviceVersion);
    for (auto it = m_firmware.begin(); it != m_firmware.end();) {
        const unsigned type = (*it)->resourceId;
        if (type == Vyn::Vovuvazar::kProgramCpuFlash || type == Vyn::Vovuvazar::kProgramXmega ||
            (type == Vyn::Vovuvazar::kProgramFpga && (*it)->version != fpga)) {
            delete *it;
            it = m_firmware.erase(it);
        } else {
            ++it;
        }
    }
    if (m_firmware.empty())
        return false;
    const QByteArray text = fieldText(m_info.maxBlobsAllowed);
    bool ok = false;
    int limit = text.toInt(&ok, 10);
    if (!ok)
        limit = 0;
    if (m_language.content != LanguageUpdater::FirmwareOnly)
        limit -= 1;
    if (limit <= 0 || static_cast<size_t>(limit) >= m_firmware.size()) {
        m_total += static_cast<unsigned>(m_firmware.size());
        return true;
    }
    return false;
}

bool NetworkFirmwareUpdater::getLanguageList()
{
    return m_language.getLanguageList(m_productId, m_version.languageCode);
}

bool NetworkFirmwareUpdater::uploadNextFirmwareItem()
{
    VynFirmwarePackage::Resource* item = nullptr;
    if (m_uploaded < m_firmware.size()) {
        item = VynFirmwarePackage::GetResourceByIndex(m_firmware, static_cast<int>(m_uploaded));
    } else if (m_language.content != LanguageUpdater::FirmwareOnly && !m_language.resources.empty()) {
        item = m_language.resources.front();
    }
    releaseCurrentFirmware();
    const unsigned char* data = item ? item->getResourceData() : nullptr;
    QByteArray framed;
    bool ok = data != nullptr;
    if (ok) {
        const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<int>(item->getResourceDataLength()));
        ok = FirmwareUpdateUtil::prepareEEPROMData(raw, framed, static_cast<Vyn::Vovuvazar::ProgramType>(item->resourceId));
    }
    if (ok) {
        m_uploadBuffer.assign(framed.constBegin(), framed.constEnd());
        ok = m_controller->uploadStart(m_uploadBuffer.data(), static_cast<unsigned>(m_uploadBuffer.size()),
                                       item->targetId, item->addressOffset);
    }
    if (!ok) {
        releaseCurrentFirmware();
        VynFirmwarePackage::FreeResourceList(m_firmware);
        VynFirmwarePackage::FreeResourceList(m_language.resources);
        return false;
    }
    ++m_uploaded;
    return true;
}

bool NetworkFirmwareUpdater::commit() { return m_controller->commit(); }

void NetworkFirmwareUpdater::releaseCurrentFirmware()
{
    m_controller->releaseUploadBuffer();
    std::vector<unsigned char>().swap(m_uploadBuffer);
}

void NetworkFirmwareUpdater::freeResourceLists()
{
    if (m_language.content != LanguageUpdater::LanguageOnly)
        VynFirmwarePackage::FreeResourceList(m_firmware);
    if (m_language.content != LanguageUpdater::FirmwareOnly)
        VynFirmwarePackage::FreeResourceList(m_language.resources);
}

void NetworkFirmwareUpdater::uploadFinishedOk()
{
    m_transferTimer.stop();
    freeResourceLists();
    m_finished = 0;
    // A commit that cannot start would leave the update waiting for ever.
    if (!m_controller->isWaitToCommit() || !commit())
        commitFailed(kUploadWrongState);
}

void NetworkFirmwareUpdater::uploadOk()
{
    releaseCurrentFirmware();
    if (!m_updating)
        return;
    if (m_uploaded < m_total) {
        if (!uploadNextFirmwareItem()) {
            uploadFailed(kUploadFailedToSend);
            return;
        }
        m_finished += 1;
        return;
    }
    uploadFinishedOk();
}

void NetworkFirmwareUpdater::report(double percent)
{
    if (m_total == 0 || !m_updating)
        return;
    emit firmwareUpdateProgress(qBound(0, static_cast<int>(percent), 100));
}

void NetworkFirmwareUpdater::uploadSendStatus(unsigned percent)
{
    report((percent / 200.0 + m_finished) * 10.0 / m_total);
    if (m_updating)
        m_transferTimer.start();
}

void NetworkFirmwareUpdater::uploadVerifyStatus(unsigned percent)
{
    report(((percent + 100) / 200.0 + m_finished) * 10.0 / m_total);
    if (m_updating)
        m_transferTimer.start();
}

void NetworkFirmwareUpdater::commitEraseStatus(unsigned percent)
{
    report((percent / 100.0 + m_finished) * 60.0 / m_total + 10.0);
    if (percent == 100 && ++m_finished >= m_total)
        m_finished = 0;
}

void NetworkFirmwareUpdater::commitWriteStatus(unsigned percent)
{
    report((percent / 100.0 + m_finished) * 30.0 / m_total + 70.0);
    if (percent == 100)
        ++m_finished;
}

void NetworkFirmwareUpdater::commitOk()
{
    if (!m_updating)
        return;
    emit firmwareUpdateProgress(100);
    m_updating = false;
    emit firmwareUpdateComplete(true);
    disconnectFromServer();
}

void NetworkFirmwareUpdater::uploadFailed(UploadErrorCodeId)
{
    releaseCurrentFirmware();
    if (!m_controller->isDeviceReady())
        m_controller->terminate();
    disconnectFromServer();
}

void NetworkFirmwareUpdater::commitFailed(UploadErrorCodeId)
{
    if (!m_controller->isDeviceReady())
        m_controller->terminate();
    disconnectFromServer();
}

void NetworkFirmwareUpdater::networkDeviceRemoved() { disconnectFromServer(); }

void NetworkFirmwareUpdater::terminated() { disconnectFromServer(); }

void NetworkFirmwareUpdater::deviceTransferTimeout() { disconnectFromServer(); }

void NetworkFirmwareUpdater::disconnectFromServer()
{
    if (m_ending)
        return;
    m_ending = true;
    freeResourceLists();
    if (m_controller->isUploading())
        m_controller->uploadCancel();
    else if (m_controller->isWaitToCommit())
        m_controller->terminate();
    if (m_updating) {
        m_updating = false;
        m_transferTimer.stop();
        emit firmwareUpdateComplete(false);
        m_controller->uploadCancel();
    }
    releaseCurrentFirmware();
    m_controller->disconnectDevice();
    m_ending = false;
}

VisibleNetworkFirmwareUpdater::VisibleNetworkFirmwareUpdater(unsigned int productId, unsigned short deviceVersion,
                                                             QObject* parent)
    : DeviceFirmwareUpdater(parent), m_updater(productId, deviceVersion)
{
}

void VisibleNetworkFirmwareUpdater::connectToServer(const QString& address)
{
    if (address.isEmpty()) {
        emit connectStatus(false);
        return;
    }
    m_address = address;
    if (!m_status)
        m_status = connect(&m_updater, &NetworkFirmwareUpdater::connectStatus, this,
                           &VisibleNetworkFirmwareUpdater::connectStatus);
    m_updater.connectToServer(address);
}

void VisibleNetworkFirmwareUpdater::disconnectFromServer() { m_updater.disconnectFromServer(); }

void VisibleNetworkFirmwareUpdater::updateFirmware()
{
    m_connected = connect(&m_updater, &NetworkFirmwareUpdater::connectStatus, this,
                          &VisibleNetworkFirmwareUpdater::onFirmwareUpdaterConnected);
    if (m_address.isEmpty()) {
        disconnect(m_connected);
        emit firmwareUpdated(1);
        return;
    }
    connectToServer(m_address);
}

void VisibleNetworkFirmwareUpdater::onFirmwareUpdaterConnected(bool ok)
{
    disconnect(m_connected);
    if (m_address.isEmpty() || !ok) {
        emit firmwareUpdated(1);
        return;
    }
    m_progress = connect(&m_updater, &NetworkFirmwareUpdater::firmwareUpdateProgress, this,
                         &DeviceFirmwareUpdater::firmwareUpdateProgress);
    m_complete = connect(&m_updater, &NetworkFirmwareUpdater::firmwareUpdateComplete, this,
                         &VisibleNetworkFirmwareUpdater::onFirmwareUpdateCompletion);
    m_reported = false;
    // A refused start may already have reported its end through the completion.
    if (!m_updater.updateFirmwares() && !m_reported) {
        disconnect(m_progress);
        disconnect(m_complete);
        m_reported = true;
        emit firmwareUpdated(1);
    }
}

void VisibleNetworkFirmwareUpdater::onFirmwareUpdateCompletion(bool ok)
{
    disconnect(m_progress);
    disconnect(m_complete);
    m_reported = true;
    emit firmwareUpdated(ok ? 0 : 1);
}
