/*
 * Judges typed IPv4 settings in two stages: a pattern decides whether the text can still become an
 * address, then arithmetic on the 32-bit values decides whether it can be used. validate puts the
 * text being judged together with the current texts of the other two edits and passes all three to
 * validateIpSettings, which stops at the first broken rule and words it in reason. Text that does
 * not parse travels through the same rules as the all-ones value, which they refuse for the field
 * being checked.
 */
#include "IpSettingsValidator.h"

#include <QLineEdit>

#include <arpa/inet.h>

namespace {

QString octets(int count, const QString& octet)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << octet;
    return parts.join(QStringLiteral("\\."));
}

// One row of the checking loop: the parsed value to test, the name and typed text for the message,
// and the field number that selects the row.
struct AddrData {
    unsigned int address;
    QString name;
    QString text;
    int field;
};

} // namespace

// ---- HostAddress ------------------------------------------------------------------------------

unsigned int HostAddress::IPv4Address(const char* text)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return 0xFFFFFFFFu;
    return ntohl(parsed.s_addr);
}

std::string HostAddress::IPv4AddressToString(unsigned int address)
{
    in_addr raw{};
    raw.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &raw, text, sizeof text))
        return std::string();
    return text;
}

bool HostAddress::IsSpecialAddress(unsigned int address)
{
    return address == 0 || address == 0xFFFFFFFFu || (address >> 24) == 127;
}

bool HostAddress::IsLocalBroadcastAddress(unsigned int address, unsigned int mask)
{
    return (address | ~mask) == address;
}

bool HostAddress::IsNetworkAddress(unsigned int address, unsigned int mask)
{
    return (address & mask) == address;
}

bool HostAddress::IsValidSubnetMask(unsigned int mask)
{
    if (mask == 0xFFFFFFFFu)
        return false;
    bool seenOne = false;
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit))
            seenOne = true;
        else if (seenOne)
            return false;
    }
    return true;
}

bool HostAddress::IsAddressInRange(unsigned int address, unsigned int mask)
{
    return (address & mask) < address && address < (address | ~mask);
}

bool HostAddress::AddressesInSubnet(unsigned int a, unsigned int b, unsigned int mask)
{
    return ((a ^ b) & mask) == 0;
}

// ---- IpSettingsValidator ----------------------------------------------------------------------

const char* const IpSettingsValidator::kOctetPattern = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";

IpSettingsValidator::IpSettingsValidator(QLineEdit* ipEdit, QLineEdit* maskEdit, QLineEdit* gatewayEdit, int field,
                                         QObject* parent)
    : QRegExpValidator(parent), m_ipEdit(ipEdit), m_maskEdit(maskEdit), m_gatewayEdit(gatewayEdit), m_field(field)
{
    const QString octet = QLatin1String(kOctetPattern);
    setRegExp(QRegExp(octets(4, octet), Qt::CaseSensitive, QRegExp::RegExp));
    // Each octet may be absent here, so text with a gap, such as 192..1.5, still matches while the
    // user retypes the middle.
    m_partial = QRegExp(octet + QStringLiteral("?(\\.") + octet + QStringLiteral("?){,3}"), Qt::CaseSensitive,
                        QRegExp::RegExp);
}

QValidator::State IpSettingsValidator::validateIpAddressRegExp(QString& input, int& pos) const
{
    // The base validator can move pos to the end of text it refuses; restoring it keeps the cursor
    // where the user is editing.
    const int remembered = pos;
    const State state = QRegExpValidator::validate(input, pos);
    if (state != Invalid)
        return state;
    if (m_partial.exactMatch(input)) {
        pos = remembered;
        return Intermediate;
    }
    return Invalid;
}

QValidator::State IpSettingsValidator::validate(QString& input, int& pos) const
{
    if (!m_enabled)
        return Acceptable;
    if (validateIpAddressRegExp(input, pos) == Invalid)
        return Invalid;
    QString ip = m_ipEdit ? m_ipEdit->text() : QString();
    QString mask = m_maskEdit ? m_maskEdit->text() : QString();
    QString gateway = m_gatewayEdit ? m_gatewayEdit->text() : QString();
    // The text under judgement replaces what its own edit holds, since the two may differ at this
    // moment.
    switch (m_field) {
    case IpAddressField: ip = input; break;
    case SubnetMaskField: mask = input; break;
    case GatewayField: gateway = input; break;
    default: break;
    }
    QString reason;
    // A broken rule gives Intermediate, not Invalid, so the user can keep typing towards a usable
    // value; the reason is dropped here.
    return validateIpSettings(m_field, ip, mask, gateway, reason) ? Acceptable : Intermediate;
}

bool IpSettingsValidator::validateIpSettings(int field, const QString& ipText, const QString& maskText,
                                             const QString& gatewayText, QString& reason)
{
    reason.clear();
    if (field < IpAddressField || field > AllFields)
        return true;
    const unsigned int ip = HostAddress::IPv4Address(ipText.toUtf8().constData());
    const unsigned int mask = HostAddress::IPv4Address(maskText.toUtf8().constData());
    const unsigned int gateway = HostAddress::IPv4Address(gatewayText.toUtf8().constData());

    if ((field == SubnetMaskField || field == AllFields) && !HostAddress::IsValidSubnetMask(mask)) {
        reason = tr("The subnet mask %1 is invalid, and can't be used.",
                    "%1 refers to the actual subnet mask that cannot be used")
                     .arg(maskText);
        return false;
    }

    const AddrData entries[] = {
        {ip, tr("IP address", "Name of the field that is bad"), ipText, IpAddressField},
        {mask, tr("subnet mask", "Name of the field that is bad"), maskText, SubnetMaskField},
        {gateway, tr("gateway address", "Name of the field that is bad"), gatewayText, GatewayField},
    };
    const char* const kAddressComment =
        "%1 refers to the type of address (IP, subnet mask, gateway) and %2 refers to the bad address itself";
    for (const AddrData& entry : entries) {
        if (field != AllFields && field != entry.field)
            continue;
        // Multicast and reserved addresses (224.0.0.0 and up) name no host either.
        const bool multicast = entry.field != SubnetMaskField && (entry.address >> 28) >= 0xEu;
        if (HostAddress::IsSpecialAddress(entry.address) || multicast) {
            reason = tr("Please check %1: %2 can't be used.", kAddressComment).arg(entry.name).arg(entry.text);
            return false;
        }
        // A mask combined with itself is unchanged, so without this step its own row would be
        // reported as a network address.
        if (entry.address == mask)
            continue;
        if (HostAddress::IsLocalBroadcastAddress(entry.address, mask)) {
            reason = tr("Please check %1: %2 is a broadcast address (subnet %3), and can't be used.", kAddressComment)
                         .arg(entry.name)
                         .arg(entry.text)
                         .arg(maskText);
            return false;
        }
        if (HostAddress::IsNetworkAddress(entry.address, mask)) {
            reason = tr("Please check %1: %2 is the network address for the subnet, and can't be used.", kAddressComment)
                         .arg(entry.name)
                         .arg(entry.text);
            return false;
        }
    }

    if (field != GatewayField && !HostAddress::IsAddressInRange(ip, mask)) {
        reason = tr("The IP address %1 is not within the valid network range for the given subnet mask.",
                    "%1 refers to the actual IP that is invalid")
                     .arg(ipText);
        return false;
    }
    // A check of the mask alone ends here, without comparing the gateway.
    if (field == SubnetMaskField)
        return true;

    if (ip == gateway) {
        reason = tr("The IP and gateway are the same address, please correct one of them.");
        return false;
    }
    if (!HostAddress::AddressesInSubnet(ip, gateway, mask)) {
        reason = tr("The IP address %1 and gateway %2 are not in the same subnet.",
                    "%1 and %2 refers to the respective IP's that are not in the same subnet")
                     .arg(ipText)
                     .arg(gatewayText);
        return false;
    }
    return true;
}
