// The two built-in values of the firmware path: the 20-byte shared value that prefixes the digested
// package content, and the 20-byte constant that forms the second half of the upload key. Neither
// has a value in the source tree: they come from the settings (group "Firmware", keys
// "PackageSharedValue" and "UploadKeyConstant", 40 hex digits) or from a setter (tests). Both are
// integrity checks, not proof of origin. Never logged.
#pragma once

#include <array>

namespace FirmwareKeys {

using Value = std::array<unsigned char, 20>;

Value packageSharedValue();
Value uploadKeyConstant();
void setPackageSharedValue(const Value& value);
void setUploadKeyConstant(const Value& value);
// Forget the set values; the settings are read again.
void clear();

} // namespace FirmwareKeys
