// A connection whose answers the test sets and whose writes it records. The per-product
// options come from the base unless a test sets them; languages and the shown language are the
// base's own members.
#pragma once

#include "IxorConnection.h"

#include <QStringList>
#include <vector>

// Getters answer from public fields that a test sets beforehand, and setters append a text to one
// shared list, so a test can check which writes came and in what order. A write is recorded even
// when it is set to fail. Only the name is read back after a successful write; the other getters
// keep their preset values.
class ScriptedIxorConnection : public IxorConnection {
public:
    ScriptedIxorConnection(unsigned short productId, int kind) : IxorConnection(productId, nullptr), kind(kind) {}

    void launchConnection() override {}
    bool isConnected() const override { return true; }
    // The same value serves as the adjustment kind and decides the transport, so the two cannot
    // disagree.
    bool isUsbConnection() const override { return kind == AdjustOverUsb; }
    int currentConnectionAdjustment() const override { return kind; }
    int firmwareUpdateAdjustmentOptions() const override
    {
        // A negative value leaves the choice to the base, so 0 can still be set as a real answer.
        return firmwareOptions < 0 ? IxorConnection::firmwareUpdateAdjustmentOptions() : firmwareOptions;
    }
    QString deviceName() const override { return name; }
    bool setDeviceName(const QString& text) override
    {
        writes << QStringLiteral("name:") + text;
        if (writesSucceed)
            name = text;
        return writesSucceed;
    }
    unsigned char tallySource() const override { return tally; }
    bool setTallySource(unsigned char source) override
    {
        // The source is recorded as a number: 3 gives "tally:3".
        writes << QStringLiteral("tally:%1").arg(source);
        return writesSucceed;
    }
    NetworkInfo networkInfo() const override { return network; }
    bool setNetworkInfo(const NetworkInfo& info) override
    {
        writes << QStringLiteral("network");
        // Kept apart from network, so a test can compare what was shown with what was written.
        written = info;
        return writesSucceed;
    }
    QString switcherIpAddress() const override { return switcherAddress; }
    bool setSwitcherIpAddress(const QString& address) override
    {
        writes << QStringLiteral("switcher:") + address;
        // Can fail alone while other writes succeed, which gives a partly failed save.
        return !switcherWriteFails && writesSucceed;
    }
    bool canAdjustDhcp() const override { return dhcpChoice; }
    bool isFirmwareUpToDate() override { return firmwareCurrent; }
    bool isLanguageUpToDate() override { return languageCurrent; }
    bool isFileSystemCompatible() const override { return fileSystemCompatible; }
    QString getCPUFirmwareVersionStr() override { return version; }

    void setLanguages(const QStringList& codes, const QString& current)
    {
        m_languages = codes;
        m_currentLanguage = current;
    }

    int kind;
    int firmwareOptions = -1;
    QString name = QStringLiteral("Studio A");
    unsigned char tally = 0;
    NetworkInfo network;
    NetworkInfo written;
    QString switcherAddress = QStringLiteral("192.168.10.240");
    bool dhcpChoice = false;
    bool firmwareCurrent = true;
    bool languageCurrent = true;
    bool fileSystemCompatible = true;
    bool writesSucceed = true;
    bool switcherWriteFails = false;
    QString version;
    QStringList writes;
};
