// Checks of the static IPv4 settings a user types for a device (address, subnet mask, gateway):
// HostAddress holds the address rules on 32-bit host-order values, IpSettingsValidator is the
// validator of one of the three line edits (field 0 address, 1 mask, 2 gateway; 3 checks all
// three together) and carries validateIpSettings, which gives the sentence telling the user what
// is wrong. Addresses are strict dotted decimal: no leading zeros, no octal, hexadecimal or
// shortened forms, so the address checked is the address sent. The validator reads the three
// edits through plain pointers: they must outlive it.
#pragma once

#include <QRegExp>
#include <QRegExpValidator>

#include <string>

class QLineEdit;

class HostAddress {
public:
    // 255.255.255.255 for text that is not a strict dotted-decimal address (also for "").
    static unsigned int IPv4Address(const char* text);
    static std::string IPv4AddressToString(unsigned int address);
    static bool IsSpecialAddress(unsigned int address);
    static bool IsLocalBroadcastAddress(unsigned int address, unsigned int mask);
    static bool IsNetworkAddress(unsigned int address, unsigned int mask);
    static bool IsValidSubnetMask(unsigned int mask);
    static bool IsAddressInRange(unsigned int address, unsigned int mask);
    static bool AddressesInSubnet(unsigned int a, unsigned int b, unsigned int mask);
};

class IpSettingsValidator : public QRegExpValidator {
    Q_OBJECT
public:
    enum Field { IpAddressField = 0, SubnetMaskField = 1, GatewayField = 2, AllFields = 3 };

    // 0 to 255 without leading zeros.
    static const char* const kOctetPattern;

    IpSettingsValidator(QLineEdit* ipEdit, QLineEdit* maskEdit, QLineEdit* gatewayEdit, int field, QObject* parent);

    State validate(QString& input, int& pos) const override;
    State validateIpAddressRegExp(QString& input, int& pos) const;
    bool isEnabled() const { return m_enabled; }

    // True when the texts can be used; otherwise false with the reason (always set, empty on
    // success). Any field number outside 0 to 3 checks nothing.
    static bool validateIpSettings(int field, const QString& ip, const QString& mask, const QString& gateway,
                                   QString& reason);

public slots:
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    QLineEdit* m_ipEdit;
    QLineEdit* m_maskEdit;
    QLineEdit* m_gatewayEdit;
    int m_field;
    QRegExp m_partial;
    bool m_enabled = true;
};
