// A switcher connected device whose values the test sets and whose setter calls are recorded in
// order ("setDeviceName Desk B", ...); reports are emitted by the test through the signals.
#pragma once

#include "DeviceFakes.h"
#include "IxorKavoConnectedDevice.h"

#include <QHostAddress>
#include <QStringList>

// Getters answer from public fields that a test assigns directly, while setters append one line of
// text to a shared call list and leave those fields alone. A write therefore never shows up in the
// matching getter: a test that wants the device to accept a change must set the field and emit the
// report signal itself. Closing is only counted, and connection state moves only when the test
// asks for it.
class ScriptedKavoDevice : public IxorKavoConnectedDevice {
public:
    // The device is dereferenced here, so it must not be null; the visible device may be, as
    // make() passes nullptr. The body runs after the member initializers, so usb ends with the
    // connection type rather than its default false.
    ScriptedKavoDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
        : IxorKavoConnectedDevice(visible, device)
    {
        m_productId = device->getProductId();
        usb = device->getConnectionType() == ConnectionType::USB;
    }
    static std::shared_ptr<ScriptedKavoDevice> make(uint16_t productId, ConnectionType type)
    {
        auto potential = std::make_shared<FakePotential>(nullptr, QStringLiteral("UNIT"), type, productId);
        return std::make_shared<ScriptedKavoDevice>(nullptr, potential);
    }

    void setState(ConnectionState state) { updateConnectionState(state); }
    // Counts the call without touching the connection state; use setState() when a test needs the
    // disconnection to be seen.
    void close() override { ++closes; }

    // A write straight to the unit that it does not take, as the USB device reports one.
    bool refuseSwitchingMode = false;

    bool isUSBConnected() const override { return usb; }
    QString getDeviceName() const override { return name; }
    void setDeviceName(QString const& v) override { calls << QStringLiteral("setDeviceName ") + v; }
    uint32_t getSwitchingMode() const override { return mode; }
    // The call is recorded before any refusal, so a refused write is still in the list. The signal
    // goes out before the setter returns, and mode keeps its value either way.
    void setSwitchingMode(uint32_t v) override
    {
        calls << QStringLiteral("setSwitchingMode %1").arg(v);
        if (refuseSwitchingMode)
            emit changeNotTaken(QStringLiteral("Switching Mode"));
    }
    bool getDropDve() const override { return dropDve; }
    // A bool is formatted as a number, so true is recorded as "setDropDve 1" and false as
    // "setDropDve 0".
    void setDropDve(bool v) override { calls << QStringLiteral("setDropDve %1").arg(v); }
    bool getDropChroma() const override { return dropChroma; }
    void setDropChroma(bool v) override { calls << QStringLiteral("setDropChroma %1").arg(v); }
    uint32_t getButtonLedBacklightLevel() const override { return brightness; }
    void setButtonLedBacklightLevel(uint32_t v) override { calls << QStringLiteral("setButtonLedBacklightLevel %1").arg(v); }
    uint32_t getCurrentLanguageIndex() const override { return language; }
    void setCurrentLanguageIndex(uint32_t v) override { calls << QStringLiteral("setCurrentLanguageIndex %1").arg(v); }
    std::vector<std::string> getSupportedLanguages() const override { return languages; }
    bool getIsRecording() const override { return recording; }
    bool getIsStreaming() const override { return streaming; }
    bool getDhcpEnabled() const override { return dhcp; }
    void setDhcpEnabled(bool v) override { calls << QStringLiteral("setDhcpEnabled %1").arg(v); }
    NetworkAddressTriple getCurrentIpAddress() const override { return current; }
    NetworkAddressTriple getStaticIpAddress() const override { return staticAddress; }
    void setStaticIpAddress(NetworkAddressTriple const& t) override
    {
        calls << QStringLiteral("setStaticIpAddress %1 %2 %3")
                     .arg(QHostAddress(t.address).toString(), QHostAddress(t.netmask).toString(),
                          QHostAddress(t.gateway).toString());
    }
    uint32_t getPrimaryDns() const override { return dns1; }
    uint32_t getSecondaryDns() const override { return dns2; }
    std::optional<int> getNetworkInterfacePriority() const override { return priority; }
    void setNetworkInterfacePriority(int v) override { calls << QStringLiteral("setNetworkInterfacePriority %1").arg(v); }
    bool getFirmwareUpdateAvailable() const override { return updateAvailable; }

    // Values are in host byte order, which is what the QHostAddress constructor in
    // setStaticIpAddress() expects back. Text that does not parse becomes 0 without an error.
    // Being static, it can serve the member initializers below.
    static NetworkAddressTriple triple(const char* a, const char* m, const char* g)
    {
        return {QHostAddress(QLatin1String(a)).toIPv4Address(), QHostAddress(QLatin1String(m)).toIPv4Address(),
                QHostAddress(QLatin1String(g)).toIPv4Address()};
    }

    QStringList calls;
    int closes = 0;
    bool usb = false;
    QString name = QStringLiteral("Desk A");
    uint32_t mode = 1;
    bool dropDve = true;
    bool dropChroma = false;
    uint32_t brightness = 40;
    uint32_t language = 0;
    std::vector<std::string> languages{"en", "de", "ja"};
    bool recording = false;
    bool streaming = false;
    bool dhcp = false;
    NetworkAddressTriple current = triple("192.168.1.20", "255.255.255.0", "192.168.1.1");
    NetworkAddressTriple staticAddress = triple("192.168.1.30", "255.255.255.0", "192.168.1.1");
    uint32_t dns1 = QHostAddress(QStringLiteral("8.8.8.8")).toIPv4Address();
    uint32_t dns2 = QHostAddress(QStringLiteral("1.1.1.1")).toIPv4Address();
    // Holds a value, 0, which is not the same as an empty optional; assign std::nullopt to play a
    // device with no known priority.
    std::optional<int> priority = 0;
    bool updateAvailable = false;
};
