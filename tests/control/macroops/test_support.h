#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// "08 00 0C 00" -> bytes; blanks are ignored.
Bytes Hex(const std::string &text);
std::string ToHex(const Bytes &bytes);

// Sets LC_ALL to a locale whose decimal point is a comma; false when none can be had.
bool UseCommaLocale();
void UseCLocale();
