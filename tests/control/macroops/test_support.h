#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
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

// "08 00 __ 00": hex bytes where "__" marks an unused byte, given the fill value; pad, when
// given, tells which bytes were marked.
Bytes MarkedHex(const std::string &text, unsigned char fill, std::vector<bool> *pad = nullptr);
// The record parsed as received from a switcher (a malloc'd copy).
std::unique_ptr<TavOpWrapper> Parse(const Bytes &record);

// A record text of a step case; null reads as empty (a Get case has no record afterwards).
struct StepText {
    StepText(const char *p) : text(p ? p : "") {}
    StepText(std::string s) : text(std::move(s)) {}
    operator const std::string &() const { return text; }
    std::string text;
};
inline std::ostream &operator<<(std::ostream &os, const StepText &t) { return os << t.text; }

// One get or set on one parameter of a received record, and what it must give.
struct OpStep {
    StepText record;
    enum { Get, Set } kind;
    unsigned index;
    std::string text; // Set: the input; Get: the expected output
    bool ok;
    StepText after; // Set: the record afterwards
};
void RunOpSteps(const std::vector<OpStep> &cases);
