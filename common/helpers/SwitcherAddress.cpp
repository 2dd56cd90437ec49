/*
 * Checks an address purely by its text, with no name lookup or connection: the colon splits host
 * from port, a port is checked before the form of the host, and the first failing test gives the
 * returned reason.
 */
#include "SwitcherAddress.h"

#include <arpa/inet.h>

std::string SwitcherAddressProblem(const std::string& address)
{
    const size_t colon = address.find(':');
    if (address.find('[') != std::string::npos || (colon != std::string::npos && address.find(':', colon + 1) != std::string::npos))
        return "the switcher takes an IPv4 address or a host name, not an IPv6 address";
    const std::string host = address.substr(0, colon);
    if (host.empty())
        return "the host is missing";
    if (colon != std::string::npos) {
        const std::string port = address.substr(colon + 1);
        unsigned long value = 0;
        bool digits = !port.empty() && port.size() <= 5;
        // At most five digits keep value within 99999, and after one character that is no digit,
        // digits stays false.
        for (char c : port) {
            digits = digits && c >= '0' && c <= '9';
            value = digits ? value * 10 + static_cast<unsigned long>(c - '0') : 0;
        }
        if (!digits || value < 1 || value > 65535)
            return "the port must be a number from 1 to 65535";
    }
    // A host of digits and dots alone must parse as IPv4, so 1.2.3 is refused although its
    // characters would suit a name.
    bool numeric = true;
    bool nameChars = host.size() <= 253 && host.front() != '.' && host.front() != '-';
    for (char c : host) {
        numeric = numeric && ((c >= '0' && c <= '9') || c == '.');
        nameChars = nameChars && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  c == '-' || c == '.');
    }
    in_addr parsed{};
    if (numeric ? inet_pton(AF_INET, host.c_str(), &parsed) != 1 : !nameChars)
        return "the host must be an IPv4 address or a host name";
    return std::string();
}
