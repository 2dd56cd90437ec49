/*
 * Converts wide text to UTF-8 and flushes it to standard error at once; null writes nothing.
 */
#include "VynLogger.h"

#include "VynText.h"

#include <cwchar>

namespace Vyn {

void StdErrOutput::write_string(const wchar_t* text)
{
    if (!text)
        return;
    const std::string utf8 = Util::Text::wide_to_utf8(text, std::wcslen(text));
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace Vyn
