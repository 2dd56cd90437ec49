#include "BonjourDevice.h"

BonjourInfo::BonjourInfo(BonjourDevice const& device, std::string const& host)
    : BonjourDevice(device), hostName(host)
{
}

void BonjourInfo::unpackTextRecord(char const* data, int length)
{
    text.clear();
    if (!data || length < 2 || data[0] == 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t size = static_cast<size_t>(length);
    size_t pos = 0;
    while (pos < size) {
        const size_t len = bytes[pos];
        if (len == 0)
            break;
        if (len > size - pos - 1)
            break;
        const std::string entry(data + pos + 1, len);
        pos += 1 + len;
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            text[entry] = std::string();
        else
            text[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
}

bool BonjourInfo::textMatches(BonjourInfo const& other) const
{
    return text == other.text;
}

std::string BonjourInfo::textValue(std::string const& key) const
{
    const auto it = text.find(key);
    return it == text.end() ? std::string() : it->second;
}
