// One legacy unit as the setup utility shows it: its network half (a DNS-SD record) and its USB
// half (a USBIxor, not owned), from which it picks icons, name, connection and model rules.
// The static model rules (rows in VynLegacyProducts.h) need no device object.
#pragma once

#include "BonjourDevice.h"
#include "VisibleDevice.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>

class IxorConnection;
class USBIxor;
class VisibleNetworkFirmwareUpdater;
class VisibleUSBFirmwareUpdater;
namespace Vyn { namespace IxorUSBImpl { class IDevice; } }

class VisibleIxor : public QObject, public VisibleDevice {
    Q_OBJECT
public:
    enum Category : uint32_t { Switcher = 0, Panel = 1, GPITally = 2 };

    VisibleIxor(BonjourInfo const& record, Family* family);
    VisibleIxor(USBIxor* unit, Family* family);
    ~VisibleIxor() override;

    void addBonjourDevice(BonjourInfo const& record);
    void updateBonjourInfo(BonjourInfo const& record);
    void removeBonjourDevice();
    void addUsbDevice(USBIxor* unit);
    void removeUsbDevice();
    void mergeIxorDevice(VisibleIxor* other);
    BonjourInfo getBonjourInfo() const { return m_record; }
    USBIxor* getUsbDevice() const { return m_hasUsb ? m_usb : nullptr; }
    bool hasNetwork() const { return m_hasNetwork; }
    bool hasUsb() const { return m_hasUsb; }
    void updateProductId();

    // An empty unique id matches nothing.
    bool matches(BonjourInfo const& record) const;
    bool matches(USBIxor* unit) const;
    bool matches(Vyn::IxorUSBImpl::IDevice* device) const;
    bool matchesInfoName(const QString& name) const;

    // The caller owns the connection.
    IxorConnection* createDefaultConnection(bool retry);
    IxorConnection* createUSBConnection();
    IxorConnection* createNetworkConnection(bool retry, VisibleNetworkFirmwareUpdater* updater);
    // Network connections made from now on probe this update port (0: the standard one).
    static void setNetworkUpdatePortForTesting(uint16_t port);

    bool isReady() const;
    bool isPowered() const;
    bool isBricked() const;
    bool isRebooting() const;
    bool isConfiguredForSwitchers() const;
    bool isFileSystemCompatible() const;
    bool configureForSwitchers();
    bool prepareForUpdate(bool& reconnect);
    void setFirmwareUpdateCompleted();
    void updateDeviceInfo();
    // The release text the unit reported over the network after an update, in place of the one
    // its service record carried before; the device info changes.
    void takeReportedRelease(const QString& release);
    VisibleUSBFirmwareUpdater* getUsbFirmwareUpdater() const;
    bool canRebootDuringUsbUpdate() const;
    bool mustBeRebootedAfterUsbUpdate() const;
    bool zynqUsbConnectedToXmega() const;

    void setModel(uint16_t productId);
    uint16_t productId() const { return m_productId; }
    uint16_t deviceVersion() const { return m_deviceVersion; }
    uint32_t category() const { return m_category; }
    QString categoryName() const { return getCategoryName(m_productId); }
    bool isXmegaDevice() const { return isXmegaModel(m_productId); }
    bool hasLanguageBlob() const { return hasLanguageBlob(m_productId); }
    bool hasOnDeviceFontRendering() const { return hasOnDeviceFontRendering(m_productId); }
    bool isUpdatable() const { return updatePermitted(m_productId, m_deviceVersion); }
    bool isDeprecated() const { return false; }
    bool mustBeRebootedAfterNetworkUpdate() const;
    QString getCPUFirmwareVersionStr() const;
    const QString& getUniqueId() const { return m_uniqueId; }

    // VisibleDevice
    QString modelName() const override { return m_modelName; }
    QPixmap modelImage() const override { return m_image; }
    QPixmap modelThumb() const override { return m_thumb; }
    QString deviceName() const override;
    QPixmap launcherConnectionIcon() const override;
    QPixmap cardConnectionIcon() const override;
    bool isCompatibleHardware() const override { return true; }
    bool hasControlApp() const override;
    QPixmap controlAppIcon() const override;
    QPixmap controlAppIconHover() const override;

    // The product id of the model that accepts this TXT name (exact case); 0 when none does.
    static uint16_t modelForName(const QString& name);
    // The display name without the maker word; empty for an unknown id.
    static QString nameForModel(uint16_t productId);
    // Removes a leading "Corvane " (exact case) and answers the text.
    static QString stripCorvanePrefix(QString& text);
    // 1 panel, 2 GPI/tally interface, 0 everything else.
    static uint32_t categoryForModel(uint16_t productId);
    // "switcher", "panel" or the interface's product name, translated; empty outside the table.
    static QString getCategoryName(uint16_t productId);
    // The model's image resource ("" for an unknown id); the thumbnail adds "Thumb".
    static QString imageForModel(uint16_t productId);
    static bool isXmegaModel(uint16_t productId);
    static bool hasLanguageBlob(uint16_t productId);
    static bool hasOnDeviceFontRendering(uint16_t productId);
    // True for every product outside the table.
    static bool mustBeRebootedAfterNetworkUpdate(uint16_t productId);
    // An update is allowed when the supported version is at least the unit's, or none is known.
    static bool updatePermitted(uint16_t productId, uint16_t deviceVersion);

signals:
    void updateDeviceInfoSignal(VisibleIxor* device);

public slots:
    void onUpdateDeviceInfoUSB(USBIxor* unit);

private:
    void takeUsb(USBIxor* unit);
    QPixmap connectionIcon(const char* both, const char* usb, const char* network) const;

    QString m_uniqueId;
    QString m_firstServiceName;
    uint32_t m_category = Switcher;
    uint16_t m_productId = 0;
    QString m_modelName;
    QPixmap m_image;
    QPixmap m_thumb;
    BonjourInfo m_record;
    USBIxor* m_usb = nullptr;
    bool m_hasNetwork = false;
    bool m_hasUsb = false;
    uint16_t m_deviceVersion = 256;
    QMetaObject::Connection m_usbSignal;
};

// The highest supported device version of a product; false (version untouched) outside the table.
bool GetDeviceVersion(unsigned short productId, unsigned short* version);
