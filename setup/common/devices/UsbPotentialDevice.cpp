/*
 * Reads what a USB unit says about itself and keeps it for the potential devices. One pass takes
 * identity and host-interface values, a second asks the RPC service, and a property that cannot be
 * read does not stop the others. The constructors copy the manager's arrival record when there is
 * one and otherwise do the reads themselves, so the getters only return stored values.
 */
#include "UsbPotentialDevice.h"

#include "StreamingRpcDevice.h"
#include "SystemPropertiesClient.h"
#include "USBProductHostInterface.h"
#include "USBStreaming2HostInterface.h"
#include "UsbConnectionManager.h"
#include "VynUSB.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

constexpr uint32_t kRpcTimeoutMs = 500;
// A service request's reply read: long enough for any answering unit, short enough that one that
// stops answering neither freezes the window nor holds the process-wide RPC mutex for long.
constexpr uint32_t kRpcRequestTimeoutMs = 2000;

// `ok` separates a failed read from a unit that reports an empty serial; both give an empty
// string.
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

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

UsbDeviceInfo UsbDeviceInfo::read(Vyn::USB::IUSBDevice* device)
{
    UsbDeviceInfo info;
    if (!device)
        return info;
    // A USB device's interfaces can be used only once a configuration is set, so this precedes the
    // host interface below.
    device->SetConfigurationByIndex(0);
    bool ok = false;
    info.serialNumber = readSerial(*device, ok);
    // One more try for a failed or empty read. Whatever the second gives is kept, so the serial
    // may still be empty.
    if (!ok || info.serialNumber.isEmpty())
        info.serialNumber = readSerial(*device, ok);
    uint16_t product = 0;
    uint16_t release = 0;
    // Both numbers or neither: if the product id reads but the release fails, both stay 0 and
    // `readable` stays false, which hardwareVersionKnown() passes on.
    if (device->GetDeviceProduct(&product) == Vyn::USB::kVynUsbSuccess &&
        device->GetDeviceReleaseNumber(&release) == Vyn::USB::kVynUsbSuccess) {
        info.productId = product;
        info.hardwareVersion = release;
        info.readable = true;
    }
    try {
        Vyn::USBProductInterface::HostInterface host(device);
        if (host.capabilities() & Vyn::USBProductInterface::kCapabilityProperties) {
            info.hostProperties = true;
            // Each read on its own: one that fails keeps its default.
            try {
                // If this fails, the boot mode stays 255, unknown.
                info.bootMode = host.getBootMode();
            } catch (const std::runtime_error&) {
            }
            try {
                info.hostDeviceName = utf8(host.getSystemProperty("DeviceName"));
            } catch (const std::runtime_error&) {
                // Unlike the other values, the name needs a fallback here: hostProperties is
                // already set, so getDeviceName() would otherwise return an empty string.
                info.hostDeviceName = defaultName();
            }
            try {
                // Lower case, as for the RPC build identifier, so that values from both sources
                // compare alike: "1A2B" is kept as "1a2b".
                info.hostBuildIdentifier = utf8(host.getSystemProperty("BuildId")).toLower();
            } catch (const std::runtime_error&) {
            }
            try {
                info.hostReleaseVersion = utf8(host.getSystemProperty("ReleaseVersion"));
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const std::runtime_error&) {
    }
    return info;
}

void UsbDeviceInfo::readRpc(std::shared_ptr<VeskoOSRPC::RpcDevice> const& rpc)
{
    if (!rpc)
        return;
    VeskoOS::SystemProperties::RPC::SystemProperties properties;
    try {
        // Without the service no property can be asked for, so a failure here ends the read and
        // leaves the RPC values as they were.
        properties.init(rpc, kRpcTimeoutMs);
    } catch (const std::exception&) {
        return;
    }
    std::string value;
    try {
        if (properties.getSystemProperty("DeviceName", value)) {
            // Recorded apart from the text, so that a name found empty differs from no name found.
            rpcDeviceNameFound = true;
            rpcDeviceName = utf8(value);
        }
    } catch (const std::exception&) {
    }
    try {
        if (properties.getSystemProperty("BuildId", value))
            rpcBuildIdentifier = utf8(value).toLower();
    } catch (const std::exception&) {
    }
    try {
        if (properties.getSystemProperty("ReleaseVersion", value))
            rpcReleaseVersion = utf8(value);
    } catch (const std::exception&) {
    }
}

void UsbDeviceInfo::readRpc(Vyn::USB::IUSBDevice* device)
{
    std::shared_ptr<VeskoOSRPC::RpcDevice> rpc;
    try {
        // Held by its concrete type until the timeout is set, then passed on as a plain RpcDevice.
        // This function's hold on the channel ends when it returns.
        auto channel =
            std::make_shared<VeskoOSRPC::StreamingRpcDevice>(std::make_shared<USBStreaming2HostInterface>(device));
        channel->setRequestTimeout(kRpcRequestTimeoutMs);
        rpc = channel;
    } catch (const std::exception&) {
        return;
    }
    readRpc(rpc);
}

QString UsbDeviceInfo::defaultName()
{
    return QCoreApplication::translate("QObject", "Corvane Device");
}

namespace {

std::shared_ptr<const UsbDeviceInfo> arrivalInfo(std::shared_ptr<ConnectionManager> const& manager,
                                                 Vyn::USB::IUSBDevice* device)
{
    // A null manager or one of another kind gives null here, and the caller then reads the device
    // itself.
    auto* usb = dynamic_cast<UsbConnectionManager*>(manager.get());
    return usb ? usb->arrivalInfo(device) : nullptr;
}

} // namespace

UsbPotentialDevice::UsbPotentialDevice(std::shared_ptr<ConnectionManager> const& manager, Vyn::USB::IUSBDevice* device)
    : PotentialDevice(manager), m_device(device)
{
    if (!m_device)
        return;
    // The object's own reference, apart from the one the arrival event carries; the destructor
    // gives it back.
    m_device->AddRef();
    if (const auto cached = arrivalInfo(manager, device)) {
        // Copied, because the manager drops its record as soon as the arrival has been handled.
        m_info = *cached;
        m_infoFromArrival = true;
    } else {
        m_info = UsbDeviceInfo::read(device);
    }
}

UsbPotentialDevice::~UsbPotentialDevice()
{
    if (m_device)
        m_device->Release();
}

QString UsbPotentialDevice::defaultDeviceName()
{
    return UsbDeviceInfo::defaultName();
}

QString UsbPotentialDevice::getDeviceName() const
{
    return m_info.hostProperties ? m_info.hostDeviceName : defaultDeviceName();
}

QString UsbPotentialDevice::getBuildIdentifier() const
{
    return m_info.hostBuildIdentifier;
}

QString UsbPotentialDevice::getReleaseVersion() const
{
    return m_info.hostReleaseVersion;
}

UsbRpcPotentialDevice::UsbRpcPotentialDevice(std::shared_ptr<ConnectionManager> const& manager,
                                             Vyn::USB::IUSBDevice* device)
    : UsbPotentialDevice(manager, device)
{
    // The base is complete by now, so if this throws, its destructor still releases the device
    // reference. Within an arrival, UsbConnectionManager::onDeviceAdded catches the error, logs it
    // and leaves the unit unlisted.
    try {
        auto streaming = std::make_shared<USBStreaming2HostInterface>(device);
        auto channel = std::make_shared<VeskoOSRPC::StreamingRpcDevice>(streaming);
        channel->setRequestTimeout(kRpcRequestTimeoutMs);
        // This channel stays open as long as the object holds it, and getRpcDevice() hands it out.
        m_rpc = channel;
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Device does not have RPC interface");
    }
    // Made outside a manager: nothing was read at arrival.
    if (!m_infoFromArrival)
        m_info.readRpc(m_rpc);
}

UsbRpcPotentialDevice::~UsbRpcPotentialDevice() = default;

QString UsbRpcPotentialDevice::getDeviceName() const
{
    // Tests the flag, not the text: a unit whose service returns an empty name shows that empty
    // name, and only one without the property gets the default.
    return m_info.rpcDeviceNameFound ? m_info.rpcDeviceName : defaultDeviceName();
}
