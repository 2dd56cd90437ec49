// Identity of a browsed DNS-SD service, and a service record with its TXT pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct BonjourDevice {
    std::string name;
    std::string type;
    std::string domain;
    uint32_t interfaceIndex = 0;

    // Byte for byte; the same service on two interfaces is two devices.
    bool operator==(BonjourDevice const& other) const
    {
        return name == other.name && interfaceIndex == other.interfaceIndex && type == other.type &&
               domain == other.domain;
    }
    bool operator!=(BonjourDevice const& other) const { return !(*this == other); }
};

struct BonjourInfo : BonjourDevice {
    std::map<std::string, std::string> text;
    std::string hostName;
    uint16_t port = 0;
    bool announced = false;

    BonjourInfo() = default;
    BonjourInfo(BonjourDevice const& device, std::string const& hostName = std::string());

    // Compares the identity only; a device compares as a record with an empty host name.
    bool operator==(BonjourInfo const& other) const { return BonjourDevice::operator==(other); }
    bool operator!=(BonjourInfo const& other) const { return !(*this == other); }

    BonjourDevice device() const { return *this; }

    // Replaces `text` with the pairs of a DNS TXT record. Never reads outside [data, data + length).
    void unpackTextRecord(char const* data, int length);

    // True when both TXT maps hold the same pairs.
    bool textMatches(BonjourInfo const& other) const;

    // The value of a TXT key, empty when absent.
    std::string textValue(std::string const& key) const;
};
