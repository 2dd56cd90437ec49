#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

// "08 00 0C 00" -> bytes; blanks are ignored.
Bytes Hex(const std::string &text);
std::string ToHex(const Bytes &bytes);

// Sets LC_ALL to a locale whose decimal point is a comma; false when none can be had.
bool UseCommaLocale();
void UseCLocale();

class TavOpWrapper;
struct TavOpInfo;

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

// One operation of an area table: a record in hex where "--" marks bytes that belong to no
// parameter, the registry's parameter names and the texts its getters give for that record.
struct OpCase {
    uint16_t id;
    const char *name;
    const char *record;
    std::vector<std::string> params;
    std::vector<std::string> texts;
};

// The text a profile keeps of a parameter: up to its first NUL.
std::string ProfileText(const std::string &text);
std::vector<std::string> ProfileTexts(const std::vector<std::string> &texts);
// Length fields are neither parameters nor padding.
std::set<size_t> LengthFieldBytes(const TavOpInfo &info);
// A new record for the profile texts, made as a restore makes it: lengths from the texts.
std::unique_ptr<TavOpWrapper> CreateFor(const TavOpInfo &info, const std::vector<std::string> &texts);
// Every id of the inclusive runs {first, last}.
std::set<unsigned> IdRuns(const std::vector<std::pair<unsigned, unsigned>> &runs);

// Whole-table checks shared by the area tests.
// Each id once, count of them, and the ids exactly the area's.
void CheckTableCoversArea(const std::vector<OpCase> &cases, size_t count,
                          const std::set<unsigned> &area);
// Id and name agree with the registry both ways; parameters carry the table's names in order;
// flagsOf gives the flags a parameter must have.
void CheckRegistryRowsName(const std::vector<OpCase> &cases,
                           uint16_t (*flagsOf)(const OpCase &c, unsigned index));
// The size rule is the record's fixed size and takes no lengths.
void CheckFixedSizeRules(const std::vector<OpCase> &cases);
// A record made from the id holds the header word size | id << 16 and nothing else.
void CheckCreatedRecordsCarryTheHeaderAlone(const std::vector<OpCase> &cases);
// Received record -> texts: the getters give the table's texts, nothing past the last
// parameter, and reading changes nothing.
void CheckReceivedRecordsReadAsTheirTexts(const std::vector<OpCase> &cases);
// How a table's new records are made and set: from the id and the texts as read, or as a
// profile restore makes them (lengths and texts from the profile's texts).
enum class OpTexts { FromId, FromProfile };
// Texts -> new record: byte for byte the received record with its unused bytes zero; the texts
// read back unchanged.
void CheckTextsCreateTheSameRecord(const std::vector<OpCase> &cases, OpTexts how);
// Each setter writes its own field and nothing else: over a record whose parameter bytes all
// hold a fill value, setting one parameter changes a set of bytes to the table's record; the
// sets of the parameters are disjoint, cover every parameter byte, and leave the header, the
// lengths and the unused bytes alone.
void CheckEachSetterTouchesOnlyItsOwnField(const std::vector<OpCase> &cases, OpTexts how);
