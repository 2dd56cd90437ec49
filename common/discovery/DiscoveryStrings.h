// Splitting a text at one character and joining texts with a separator.
#pragma once

#include <string>
#include <vector>

// As repeated std::getline with `delimiter`: empty pieces between delimiters and before a leading
// one are kept, the text after the last delimiter only when it is not empty.
std::vector<std::string> StringSplit(const std::string& text, char delimiter);

// Every piece followed by the separator (up to its first NUL), the last piece included.
std::string StringJoin(const std::vector<std::string>& pieces, const std::string& separator);
