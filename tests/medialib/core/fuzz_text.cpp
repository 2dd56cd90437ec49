// The strict UTF-8 and wide conversions: whatever converts must convert back to the same text.
#include "VynText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Vyn::Util;

// Takes the input bytes first as UTF-8, then as raw wide characters, and aborts if a non-empty
// conversion does not convert back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string cstr = text.substr(0, text.find('\0'));
    std::wstring wide = Text::utf8_to_wide(cstr.c_str());
    if (!wide.empty() && Text::wide_to_utf8(wide) != cstr)
        std::abort();
    // Ten input bytes give two characters, and the last two bytes are dropped.
    std::wstring raw(size / 4, L'\0');
    std::memcpy(&raw[0], data, raw.size() * 4);
    std::string utf8 = Text::wide_to_utf8(raw.c_str(), raw.size());
    // An embedded NUL would cut the c_str() read short, so such text is not compared.
    if (!utf8.empty() && utf8.find('\0') == std::string::npos && Text::utf8_to_wide(utf8.c_str()) != raw)
        std::abort();
    return 0;
}
