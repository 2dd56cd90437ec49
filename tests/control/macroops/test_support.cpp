/*
 * Shared helpers for the operation tests: conversion between hex text and bytes, wrappers made
 * from received or new records, locale switching, and checks that run over a whole table of cases.
 * A case's hex text becomes bytes, Parse hands a heap copy of them to the factory, and the checks
 * then use the wrapper's getters and setters and compare its raw bytes with the table again. Each
 * case gets a wrapper of its own, so no case sees what another wrote. The locale is the one
 * process-wide state touched here, and whoever switches it must switch it back.
 */
#include "test_support.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "TavOpInfo.h"
#include "TavOpWrapper.h"

#include <gtest/gtest.h>

// Blanks are removed first, so grouping is free: "0800 0C00" and "08 00 0C 00" give the same four
// bytes. An odd digit at the end is dropped.
Bytes Hex(const std::string &text)
{
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes &bytes)
{
    std::string out;
    // Room for a blank, two digits and the terminating NUL.
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

// Tries the locales the system offers first, and after that the same names with LOCPATH pointing
// at the directory the build supplies. On success the comma locale stays in force until UseCLocale
// is called; on failure "C" is restored, because a name may have been accepted without having a
// decimal comma.
bool UseCommaLocale()
{
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            setenv("LOCPATH", IXOR_TEST_LOCALE_DIR, 1);
        for (const char *name : names) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
                return true;
        }
    }
    UseCLocale();
    return false;
}

void UseCLocale()
{
    std::setlocale(LC_ALL, "C");
}

// The caller owns the block. With 8 bytes and a minSize of 12, the last 4 bytes hold 0xAA, so code
// that reads past the given bytes meets a recognisable value and not a zero.
unsigned char *MallocBytes(const Bytes &bytes, size_t minSize)
{
    const size_t n = bytes.size() > minSize ? bytes.size() : minSize;
    // malloc(0) may return null, so an empty input still asks for one byte.
    auto *p = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    std::memset(p, 0xAA, n);
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

Bytes RawBytes(const TavOpWrapper &w)
{
    return Bytes(w.raw(), w.raw() + w.rawSize());
}

// Compares the dynamic type's mangled name, so a base class or another operation's wrapper does
// not pass. For "KeyType" the class name has 12 + 7 characters and the expected text is
// "19TavOpWrapperKeyType".
bool IsWrapperOf(const TavOpWrapper &w, const std::string &name)
{
    // Itanium mangling of a class at namespace scope: its length, then its name.
    const std::string full = "TavOpWrapper" + name;
    return typeid(w).name() == std::to_string(full.size()) + full;
}

// Works as Hex does, but a "--" pair yields the fill value. The pad vector gets one entry for each
// byte, header included, so it can be indexed with record offsets.
Bytes MarkedHex(const std::string &text, unsigned char fill, std::vector<bool> *pad)
{
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    Bytes out;
    if (pad)
        pad->clear();
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::string two = digits.substr(i, 2);
        const bool isPad = two == "--";
        out.push_back(isPad ? fill
                            : static_cast<unsigned char>(std::strtoul(two.c_str(), nullptr, 16)));
        if (pad)
            pad->push_back(isPad);
    }
    return out;
}

// Each call passes a fresh heap copy, so setters on the wrapper cannot alter the caller's bytes.
std::unique_ptr<TavOpWrapper> Parse(const Bytes &record)
{
    return std::unique_ptr<TavOpWrapper>(
        TavOpWrapperParse(static_cast<unsigned>(record.size()), MallocBytes(record), true));
}

void RunOpSteps(const std::vector<OpStep> &cases)
{
    for (const OpStep &c : cases) {
        const Bytes record = Hex(c.record);
        std::unique_ptr<TavOpWrapper> w = Parse(record);
        ASSERT_NE(w, nullptr) << c.record;
        if (c.kind == OpStep::Get) {
            // A preset text shows whether the getter writes its output on failure too: failing Get
            // steps expect an empty text, not "stale".
            std::string out = "stale";
            EXPECT_EQ(w->getParameterValue(c.index, out), c.ok) << c.record << " #" << c.index;
            EXPECT_EQ(out, c.text) << c.record << " #" << c.index;
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record));
        } else {
            EXPECT_EQ(w->setParameterValue(c.index, c.text), c.ok)
                << c.record << " #" << c.index << " \"" << c.text << "\"";
            // The whole record is compared even when the set must fail, since a refused flag list
            // may still leave a changed field.
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(Hex(c.after)))
                << c.record << " #" << c.index << " \"" << c.text << "\"";
        }
    }
}

// Without a NUL, find returns npos and substr keeps the whole text.
std::string ProfileText(const std::string &text)
{
    return text.substr(0, text.find('\0'));
}

std::vector<std::string> ProfileTexts(const std::vector<std::string> &texts)
{
    std::vector<std::string> out;
    for (const std::string &t : texts)
        out.push_back(ProfileText(t));
    return out;
}

std::set<size_t> LengthFieldBytes(const TavOpInfo &info)
{
    std::set<size_t> bytes;
    for (unsigned i = 0; i < info.size.lengthCount; ++i) {
        // A length is 16 bits wide, so an offset of 6 stands for bytes 6 and 7.
        bytes.insert(info.size.lengthOffset[i]);
        bytes.insert(info.size.lengthOffset[i] + 1u);
    }
    return bytes;
}

// Returns null when no lengths can be derived from the texts; callers must check before use.
std::unique_ptr<TavOpWrapper> CreateFor(const TavOpInfo &info, const std::vector<std::string> &texts)
{
    std::vector<uint16_t> lengths;
    if (!TavOpCreateLengths(info, texts, &lengths))
        return nullptr;
    return std::unique_ptr<TavOpWrapper>(
        TavOpWrapperCreate(info.id, static_cast<unsigned>(lengths.size()), lengths.data()));
}

// Both ends belong to a run: {37, 51} gives 15 ids.
std::set<unsigned> IdRuns(const std::vector<std::pair<unsigned, unsigned>> &runs)
{
    std::set<unsigned> ids;
    for (const auto &run : runs) {
        for (unsigned id = run.first; id <= run.second; ++id)
            ids.insert(id);
    }
    return ids;
}

void CheckTableCoversArea(const std::vector<OpCase> &cases, size_t count,
                          const std::set<unsigned> &area)
{
    std::set<unsigned> ids;
    for (const OpCase &c : cases)
        EXPECT_TRUE(ids.insert(c.id).second) << c.name << " twice";
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(ids, area);
}

void CheckRegistryRowsName(const std::vector<OpCase> &cases,
                           uint16_t (*flagsOf)(const OpCase &c, unsigned index))
{
    for (const OpCase &c : cases) {
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_STREQ(info->name, c.name);
        EXPECT_EQ(info->id, c.id);
        EXPECT_EQ(TavOpGetInfo(c.name), info) << c.name;
        ASSERT_EQ(c.texts.size(), c.params.size()) << c.name;
        ASSERT_EQ(info->paramCount, c.params.size()) << c.name;
        EXPECT_EQ(info->params == nullptr, c.params.empty()) << c.name;
        for (unsigned i = 0; i < info->paramCount; ++i) {
            EXPECT_EQ(info->params[i].name, c.params[i]) << c.name;
            EXPECT_EQ(info->params[i].flags(), flagsOf(c, i)) << c.name << "." << c.params[i];
        }
    }
}

void CheckFixedSizeRules(const std::vector<OpCase> &cases)
{
    for (const OpCase &c : cases) {
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        const uint16_t size = static_cast<uint16_t>(MarkedHex(c.record, 0).size());
        EXPECT_EQ(info->size.lengthCount, 0) << c.name;
        EXPECT_EQ(TavOpRecordSize(info->size, 0, nullptr), size) << c.name;
        const uint16_t one = 1;
        // A fixed-size rule answers 0 when it is handed a length it has no place for.
        EXPECT_EQ(TavOpRecordSize(info->size, 1, &one), 0) << c.name;
    }
}

void CheckCreatedRecordsCarryTheHeaderAlone(const std::vector<OpCase> &cases)
{
    for (const OpCase &c : cases) {
        const Bytes want = MarkedHex(c.record, 0);
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(c.id, 0, nullptr));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        EXPECT_EQ(w->opId(), c.id);
        EXPECT_EQ(w->rawSize(), want.size());
        const unsigned char *p = w->raw();
        // Assembled byte by byte in little-endian order, so the host's byte order plays no part.
        // Size 8 and id 37 arrive as 08 00 25 00 and give 0x00250008.
        const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        EXPECT_EQ(word, want.size() | uint32_t(c.id) << 16) << c.name;
        for (size_t b = 4; b < want.size(); ++b)
            EXPECT_EQ(p[b], 0) << c.name << " byte " << b;
    }
}

void CheckReceivedRecordsReadAsTheirTexts(const std::vector<OpCase> &cases)
{
    for (const OpCase &c : cases) {
        // Unused bytes hold 0xAA here, so a getter that reads one of them gives a wrong text.
        const Bytes record = MarkedHex(c.record, 0xAA);
        std::unique_ptr<TavOpWrapper> w = Parse(record);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        w->prepareForHost();
        for (unsigned i = 0; i < c.texts.size(); ++i) {
            std::string out = "stale";
            EXPECT_TRUE(w->getParameterValue(i, out)) << c.name << " #" << i;
            EXPECT_EQ(out, c.texts[i]) << c.name << " #" << i;
        }
        const unsigned past = static_cast<unsigned>(c.texts.size());
        std::string out = "stale";
        EXPECT_FALSE(w->getParameterValue(past, out)) << c.name;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_FALSE(w->setParameterValue(past, "1")) << c.name;
        EXPECT_FALSE(w->setParameterValue(past + 7, "True")) << c.name;
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << c.name << ": reading changed the record";
    }
}

void CheckTextsCreateTheSameRecord(const std::vector<OpCase> &cases, OpTexts how)
{
    for (const OpCase &c : cases) {
        const Bytes want = MarkedHex(c.record, 0x00);
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        const std::vector<std::string> texts =
            how == OpTexts::FromProfile ? ProfileTexts(c.texts) : c.texts;
        std::unique_ptr<TavOpWrapper> w =
            how == OpTexts::FromProfile
                ? CreateFor(*info, texts)
                : std::unique_ptr<TavOpWrapper>(TavOpWrapperCreate(c.id, 0, nullptr));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        for (unsigned i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(w->setParameterValue(i, texts[i])) << c.name << " #" << i;
        w->prepareForNetwork();
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(want)) << c.name;
        for (unsigned i = 0; i < texts.size(); ++i) {
            std::string out;
            EXPECT_TRUE(w->getParameterValue(i, out)) << c.name << " #" << i;
            // The text read back is compared with the table's uncut text, even where the record
            // was set from a text cut at its first NUL.
            EXPECT_EQ(out, c.texts[i]) << c.name << " #" << i;
        }
    }
}

// Sets one parameter at a time on a scrambled copy of the record and notes which bytes changed.
// Each changed byte must be a parameter byte, must now equal the original record and must not have
// been claimed by another parameter; at the end, all parameter bytes must have an owner.
void CheckEachSetterTouchesOnlyItsOwnField(const std::vector<OpCase> &cases, OpTexts how)
{
    for (const OpCase &c : cases) {
        std::vector<bool> pad;
        const Bytes record = MarkedHex(c.record, 0xAA, &pad);
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        const std::set<size_t> lengthBytes = LengthFieldBytes(*info);
        auto isParam = [&](size_t b) { return b >= 4 && !pad[b] && !lengthBytes.count(b); };
        unsigned char fill = 0x55;
        // Looks for a fill value that occurs in no parameter byte, because writing a byte equal to
        // the fill would go unnoticed. If all five candidates clash, the last one stays, and the
        // ownership check at the end reports the bytes it hides.
        for (unsigned char candidate : {0x55, 0x5A, 0xA5, 0x33, 0xC3}) {
            fill = candidate;
            bool clash = false;
            for (size_t b = 0; b < record.size(); ++b)
                clash = clash || (isParam(b) && record[b] == candidate);
            if (!clash)
                break;
        }
        Bytes scrambled = record;
        for (size_t b = 0; b < scrambled.size(); ++b) {
            if (isParam(b))
                scrambled[b] = fill;
        }
        std::vector<int> owner(record.size(), -1);
        for (unsigned i = 0; i < c.texts.size(); ++i) {
            std::unique_ptr<TavOpWrapper> w = Parse(scrambled);
            ASSERT_NE(w, nullptr) << c.name;
            const std::string text = how == OpTexts::FromProfile ? ProfileText(c.texts[i]) : c.texts[i];
            EXPECT_TRUE(w->setParameterValue(i, text)) << c.name << " #" << i;
            const Bytes after = RawBytes(*w);
            for (size_t b = 0; b < after.size(); ++b) {
                if (after[b] == scrambled[b])
                    continue;
                EXPECT_TRUE(isParam(b)) << c.name << " #" << i << " wrote byte " << b;
                EXPECT_EQ(after[b], record[b]) << c.name << " #" << i << " byte " << b;
                EXPECT_EQ(owner[b], -1) << c.name << " #" << i << " and #" << owner[b]
                                        << " share byte " << b;
                owner[b] = static_cast<int>(i);
            }
        }
        for (size_t b = 0; b < record.size(); ++b)
            EXPECT_EQ(owner[b] != -1, isParam(b)) << c.name << " byte " << b;
    }
}
