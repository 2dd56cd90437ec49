/*
 * Collects the name:hex pairs of a build identifier in a map and formats two of them as short
 * text; the build information is fixed at compile time.
 */
#include "IxorKavoBuildId.h"

#include <map>
#include <regex>
#include <string>

#ifndef IXOR_SOURCE_REVISION
// Whatever the build defines here must be a quoted literal, as QStringLiteral requires.
#define IXOR_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

QString IxorKavo::UserFriendlyBuildId(QString buildId)
{
    static const std::regex kPair("([a-zA-Z]+):([0-9a-fA-F]+)");
    const std::string text = buildId.toStdString();
    std::map<std::string, uint32_t> values;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kPair); it != std::sregex_iterator(); ++it) {
        const std::string digits = (*it)[2].str();
        uint64_t value = 0;
        bool fits = true;
        for (char c : digits) {
            value = value * 16 + uint64_t(std::stoi(std::string(1, c), nullptr, 16));
            // Checked after each digit, so the 64-bit value cannot wrap however long the number;
            // leading zeros do no harm.
            if (value > 0xffffffffull) {
                fits = false;
                break;
            }
        }
        values[(*it)[1].str()] = fits ? uint32_t(value) : 0;
    }
    // For example, "cpu:1a2b fpga:3" gives "00001a2b / 03".
    QString result;
    const auto cpu = values.find("cpu");
    if (cpu != values.end())
        result += QStringLiteral("%1").arg(cpu->second, 8, 16, QLatin1Char('0'));
    const auto fpga = values.find("fpga");
    if (fpga != values.end())
        result += QStringLiteral(" / ") + QStringLiteral("%1").arg(fpga->second, 2, 16, QLatin1Char('0'));
    return result.isEmpty() ? buildId : result;
}

KavoFamily::BuildVersionInfo IxorKavo::BuildInformation()
{
    return {QStringLiteral("202210200417"), QStringLiteral("8.10"), QStringLiteral("a4"),
            QStringLiteral(IXOR_SOURCE_REVISION)};
}
