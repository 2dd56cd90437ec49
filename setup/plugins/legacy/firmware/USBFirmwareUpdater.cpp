#include "USBFirmwareUpdater.h"

#include "CommonXmega.h"

#include <QMetaType>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>

using Vyn::IxorUSBImpl::CommonXmega;
using Vyn::IxorUSBImpl::IDevice;
namespace Vovuvazar = Vyn::Vovuvazar;

USBFirmwareUpdater::USBFirmwareUpdater()
{
    qRegisterMetaType<USBFirmwareUpdater::UpdateResult>("USBFirmwareUpdater::UpdateResult");
}

USBFirmwareUpdater::~USBFirmwareUpdater() { VynFirmwarePackage::FreeResourceList(resources); }

long long USBFirmwareUpdater::getTimedSize(long long size, Vovuvazar::ProgramType type) const
{
    return type == Vovuvazar::kProgramCpuFlash ? size * 145 : size;
}

USBFirmwareUpdater::UpdateResult USBFirmwareUpdater::update(IDevice* device, bool force)
{
    ResourceList list;
    const UpdateResult result = run(device, force, list);
    if (content != LanguageOnly)
        VynFirmwarePackage::FreeResourceList(list);
    if (content != FirmwareOnly)
        VynFirmwarePackage::FreeResourceList(resources);
    return result;
}

USBFirmwareUpdater::UpdateResult USBFirmwareUpdater::run(IDevice* device, bool force, ResourceList& list)
{
    uint16_t productId = 0;
    uint16_t deviceVersion = 0;
    if (!device || !device->getProductId(productId) || !device->getDeviceVersion(deviceVersion))
        return Failed;

    if (content != LanguageOnly) {
        if (!FirmwareUpdateUtil::getFirmwareList(productId, list, true))
            return NoFirmware;
        if (!force)
            removeUpToDateParts(device, list);
        const unsigned fpga = FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(productId, deviceVersion);
        for (auto it = list.begin(); it != list.end();) {
            VynFirmwarePackage::Resource* r = *it;
            if (r->resourceId == Vovuvazar::kProgramFpga && r->version != fpga) {
                delete r;
                it = list.erase(it);
            } else if (r->resourceId == Vovuvazar::kProgramXmega) {
                auto* xmega = dynamic_cast<CommonXmega*>(device);
                if (!xmega)
                    return Failed;
                if (!xmega->isConnectedToZynqUsb()) {
                    const unsigned char* data = r->getResourceData();
                    if (!data || !xmega->programXmega(Vovuvazar::kProgramXmega, data, r->getResourceDataLength()))
                        return Failed;
                }
                delete r;
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }

    if (device->hasUix() && content != FirmwareOnly) {
        std::string current;
        QString code = device->getCurrentLanguage(current) ? QString::fromStdString(current).toLower()
                                                            : QStringLiteral("en-us");
        if (!getLanguageList(productId, code) && (code == QLatin1String("en-us") || !getLanguageList(productId, "en-us")))
            return Failed;
    }

    long long total = 0;
    for (VynFirmwarePackage::Resource* r : list)
        total += getTimedSize(r->getResourceDataLength(), static_cast<Vovuvazar::ProgramType>(r->resourceId));
    if (content != FirmwareOnly) {
        if (resources.empty())
            return Failed;
        VynFirmwarePackage::Resource* r = resources.front();
        total += getTimedSize(r->getResourceDataLength(), static_cast<Vovuvazar::ProgramType>(r->resourceId));
    }

    if (!device->beginStagedProgramming())
        return Failed;
    long long done = 0;
    for (VynFirmwarePackage::Resource* r : list) {
        if (!programFirmware(device, r, total, done))
            return Failed;
    }
    if (content != FirmwareOnly && !programFirmware(device, resources.front(), total, done))
        return Failed;
    return device->endStagedProgramming() ? Success : Failed;
}

void USBFirmwareUpdater::removeUpToDateParts(IDevice* device, ResourceList& list)
{
    auto* xmega = dynamic_cast<CommonXmega*>(device);
    if (!xmega || xmega->isConnectedToZynqUsb())
        return;
    const bool controllerCurrent = xmega->xmegaIsCurrent();
    const bool otherCurrent = xmega->otherFirmwareIsCurrent();
    if (!controllerCurrent && !otherCurrent)
        return;
    for (auto it = list.begin(); it != list.end();) {
        const bool controller = (*it)->resourceId == Vovuvazar::kProgramXmega;
        if ((controller && controllerCurrent) || (!controller && otherCurrent)) {
            delete *it;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

bool USBFirmwareUpdater::programFirmware(IDevice* device, VynFirmwarePackage::Resource* resource, long long& total,
                                         long long& done)
{
    if (total <= 0 || !resource)
        return false;
    const auto type = static_cast<Vovuvazar::ProgramType>(resource->resourceId);
    m_start = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
    done += getTimedSize(resource->getResourceDataLength(), type);
    m_end = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
    const unsigned char* data = resource->getResourceData();
    if (!data)
        return false;
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<int>(resource->getResourceDataLength()));
    QByteArray framed;
    if (!FirmwareUpdateUtil::prepareEEPROMData(raw, framed, type))
        return false;
    return device->program(type, resource->targetId, resource->addressOffset,
                           reinterpret_cast<const uint8_t*>(framed.constData()), static_cast<uint32_t>(framed.size()),
                           &USBFirmwareUpdater::progressThunk, this);
}

void USBFirmwareUpdater::progressThunk(void* context, float fraction)
{
    static_cast<USBFirmwareUpdater*>(context)->progress(fraction);
}

void USBFirmwareUpdater::progress(float fraction)
{
    if (fraction < 0.0f)
        emit progressed(-1.0f);
    else
        emit progressed(m_start + (m_end - m_start) * fraction);
}

VisibleUSBFirmwareUpdater::VisibleUSBFirmwareUpdater(IDevice* device) : m_device(device)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &VisibleUSBFirmwareUpdater::onFinished);
}

VisibleUSBFirmwareUpdater::~VisibleUSBFirmwareUpdater()
{
    waitForFirmwareUpdateTermination();
    delete m_updater.data(); // its deleteLater would come from the watcher going away with us
}

bool VisibleUSBFirmwareUpdater::isFirmwareUpdated() { return m_device && m_device->firmwareIsCurrent(); }

bool VisibleUSBFirmwareUpdater::isLanguageUpdated() { return m_device && m_device->languageIsCurrent(); }

void VisibleUSBFirmwareUpdater::updateFirmware()
{
    if (m_watcher.isRunning()) {
        emit firmwareUpdated(1);
        return;
    }
    delete m_updater.data();
    auto* updater = new USBFirmwareUpdater;
    m_updater = updater;
    updater->content = content;
    if (!language.isEmpty())
        updater->language = language;
    // Queued: progress is emitted on the worker.
    connect(updater, &USBFirmwareUpdater::progressed, this, &VisibleUSBFirmwareUpdater::onFirmwareUpdateProgress,
            Qt::QueuedConnection);
    connect(&m_watcher, &QFutureWatcherBase::finished, updater, &QObject::deleteLater);
    IDevice* device = m_device;
    const bool forced = force;
    m_watcher.setFuture(QtConcurrent::run([updater, device, forced] { return updater->update(device, forced); }));
}

void VisibleUSBFirmwareUpdater::waitForFirmwareUpdateTermination() { m_watcher.waitForFinished(); }

void VisibleUSBFirmwareUpdater::onFinished()
{
    const USBFirmwareUpdater::UpdateResult result =
        m_watcher.future().resultCount() > 0 ? m_watcher.result() : USBFirmwareUpdater::Failed;
    emit firmwareUpdated(result == USBFirmwareUpdater::Success ? 0 : 1);
}

void VisibleUSBFirmwareUpdater::onFirmwareUpdateProgress(float fraction)
{
    if (!(fraction >= 0.0f && fraction <= 1.0f))
        return;
    emit firmwareUpdateProgress(std::min(100, std::max(0, static_cast<int>(fraction * 100.0f))));
}
