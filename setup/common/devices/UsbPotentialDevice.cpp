#include "UsbPotentialDevice.h"

#include "VynUSB.h"

#include <QCoreApplication>

namespace {

QString readSerial(Vyn::USB::IUSBDevice& device, bool& ok)
{
    try {
        const std::u16string text = Vyn::USB::GetSerialNumber(device);
        ok = true;
        return QString::fromUtf16(text.data(), static_cast<int>(text.size())).toLower();
    } catch (const std::exception&) {
        ok = false;
        return QString();
    }
}

} // namespace

UsbPotentialDevice::UsbPotentialDevice(std::shared_ptr<ConnectionManager> const& manager, Vyn::USB::IUSBDevice* device)
    : PotentialDevice(manager), m_device(device)
{
    if (!m_device)
        return;
    m_device->AddRef();
    m_device->SetConfigurationByIndex(0);
    bool ok = false;
    m_serialNumber = readSerial(*m_device, ok);
    if (!ok || m_serialNumber.isEmpty())
        m_serialNumber = readSerial(*m_device, ok);
    uint16_t product = 0;
    uint16_t release = 0;
    if (m_device->GetDeviceProduct(&product) == Vyn::USB::kVynUsbSuccess &&
        m_device->GetDeviceReleaseNumber(&release) == Vyn::USB::kVynUsbSuccess) {
        m_productId = product;
        m_hardwareVersion = release;
        m_readable = true;
    }
}

UsbPotentialDevice::~UsbPotentialDevice()
{
    if (m_device)
        m_device->Release();
}

QString UsbPotentialDevice::getDeviceName() const
{
    return m_deviceName.isEmpty() ? QCoreApplication::translate("QObject", "Corvane Device") : m_deviceName;
}
