#include "DiscoveryStrings.h"

#include <cstring>

std::vector<std::string> StringSplit(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            if (start < text.size())
                pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string StringJoin(const std::vector<std::string>& pieces, const std::string& separator)
{
    const std::string sep(separator.c_str(), std::strlen(separator.c_str()));
    std::string out;
    for (const auto& piece : pieces) {
        out += piece;
        out += sep;
    }
    return out;
}
