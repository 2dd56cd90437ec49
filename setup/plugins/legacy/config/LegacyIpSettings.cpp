#include "LegacyIpSettings.h"

#include "IpSettingsValidator.h"

#include <QCoreApplication>

namespace Legacy {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("IpSettingsValidator", text); }

unsigned toAddress(const QString& text) { return HostAddress::IPv4Address(text.toLatin1().constData()); }

} // namespace

bool IpSettingsValidator::validateIpSettings(int field, const QString& address, const QString& mask,
                                             const QString& gateway, QString& reason)
{
    reason.clear();
    const unsigned ip = toAddress(address);
    const unsigned netmask = toAddress(mask);
    const unsigned gw = toAddress(gateway);

    if ((field == SubnetMask || field == All) && !HostAddress::IsValidSubnetMask(netmask)) {
        reason = tr("The subnet mask %1 is invalid, and can't be used.").arg(mask);
        return false;
    }

    struct Entry {
        int field;
        const char* name;
        unsigned value;
        const QString& text;
    };
    const Entry entries[] = {
        {Address, QT_TRANSLATE_NOOP("IpSettingsValidator", "IP address"), ip, address},
        {SubnetMask, QT_TRANSLATE_NOOP("IpSettingsValidator", "subnet mask"), netmask, mask},
        {Gateway, QT_TRANSLATE_NOOP("IpSettingsValidator", "gateway address"), gw, gateway},
    };
    for (const Entry& e : entries) {
        if (field != All && field != e.field)
            continue;
        if (HostAddress::IsSpecialAddress(e.value)) {
            reason = tr("Please check %1: %2 can't be used.").arg(tr(e.name), e.text);
            return false;
        }
        if (e.value == netmask)
            continue;
        if (HostAddress::IsLocalBroadcastAddress(e.value, netmask)) {
            reason = tr("Please check %1: %2 is a broadcast address, and can't be used.").arg(tr(e.name), e.text);
            return false;
        }
        if (HostAddress::IsNetworkAddress(e.value, netmask)) {
            reason = tr("Please check %1: %2 is the network address for the subnet, and can't be used.")
                         .arg(tr(e.name), e.text);
            return false;
        }
    }

    if (field == Address || field == SubnetMask || field == All) {
        if (!HostAddress::IsAddressInRange(ip, netmask)) {
            reason = tr("The IP address %1 is not within the valid network range for the given subnet mask.")
                         .arg(address);
            return false;
        }
        if (field == SubnetMask)
            return true;
    }

    if (field == Address || field == Gateway || field == All) {
        if (ip == gw) {
            reason = tr("The IP and gateway are the same address, please correct one of them.");
            return false;
        }
        if (!HostAddress::AddressesInSubnet(ip, gw, netmask)) {
            reason = tr("The IP address %1 and gateway %2 are not in the same subnet.").arg(address, gateway);
            return false;
        }
    }
    return true;
}

} // namespace Legacy
