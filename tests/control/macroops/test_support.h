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

class TavOpWrapper;

// A malloc'd copy of at least minSize bytes (the rest filled with 0xAA), as the factories take
// records.
unsigned char *MallocBytes(const Bytes &bytes, size_t minSize = 0);
Bytes RawBytes(const TavOpWrapper &w);
// Whether w is exactly the typed wrapper TavOpWrapper<name>.
bool IsWrapperOf(const TavOpWrapper &w, const std::string &name);
