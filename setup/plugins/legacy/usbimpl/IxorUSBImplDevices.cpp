#include "IxorUSBImplDevices.h"

#include <cstdio>

namespace Vyn {
namespace IxorUSBImpl {

bool IDevice::getCurrentLanguage(std::string&) { return false; }
bool IDevice::fsblIsCurrent(uint32_t) { return false; }
bool IDevice::uixIsCurrent(uint32_t) { return false; }
bool IDevice::getDeviceVersion(uint16_t&) { return false; }
bool IDevice::getFPGAFirmwareVersion(uint16_t&) { return false; }
bool IDevice::getCPUFirmwareVersionStr(std::string&) { return false; }

bool IDevice::readRegister16(uint16_t reg, uint16_t& value, uint16_t fallback)
{
    uint8_t hi = 0, lo = 0;
    if (!readRegister8(reg, hi, 0) || !readRegister8(uint16_t(reg + 1), lo, 0)) {
        value = fallback;
        return false;
    }
    value = uint16_t(hi << 8 | lo);
    return true;
}

bool IDevice::readRegister32(uint16_t reg, uint32_t& value, uint32_t fallback)
{
    uint32_t v = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        uint8_t b = 0;
        if (!readRegister8(uint16_t(reg + i), b, 0)) {
            value = fallback;
            return false;
        }
        v = v << 8 | b;
    }
    value = v;
    return true;
}

bool IDevice::writeRegister32(uint16_t reg, uint32_t value, uint32_t* cache)
{
    if (cache && *cache == value)
        return true;
    for (uint16_t i = 0; i < 4; ++i)
        if (!writeRegister8(uint16_t(reg + i), uint8_t(value >> (24 - 8 * i)), nullptr))
            return false;
    if (cache)
        *cache = value;
    return true;
}

void IDevice::stdStringFromIPAddress(std::string& text, uint32_t address)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    text = buffer;
}

bool IDevice::addressIPFromStdString(uint32_t& address, std::string text)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    address = a << 24 | b << 16 | c << 8 | d;
    return true;
}

void IDevice::stdStringFromMACAddress(std::string& text, uint64_t mac)
{
    static const char digits[] = "0123456789abcdef";
    text.clear();
    for (int i = 0; i < 6; ++i) {
        const uint8_t byte = uint8_t(mac >> (8 * i));
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
}

bool IPanel::setUixLanguageIndex(uint32_t) { return false; }
bool IPanel::getUixLanguageCount(uint32_t&) { return false; }
bool IPanel::getUixLanguageCode(uint32_t, std::string&) { return false; }

} // namespace IxorUSBImpl
} // namespace Vyn
