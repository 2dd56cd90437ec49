/*
 * Checks the operation registry through its two lookups, by id and by name, and through the tables
 * behind them. The id sweep fixes which ids have a row; the name index is then checked for order,
 * for unique ids and for sharing its strings with those rows, so both lookups must end at the same
 * object. A few rows are compared with literal values, and the last test walks the parameter
 * descriptions to check offsets, widths and value tables. The tests just read the tables and pass
 * no state to each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "TavOpDef.h"

namespace {

// Ids 0, 457 and 469 are holes inside the table: their rows exist but are blank, and a lookup must
// refuse them. Two tests take this function as the definition of a valid id, so it has to change
// together with the table.
bool Unassigned(unsigned id)
{
    return id == 0 || id == 457 || id == 469 || id > kTavOpMaxId;
}

TEST(Registry, LookupByIdAnswersEveryAssignedIdAndRefusesTheRest)
{
    unsigned assigned = 0;
    // The counter is wider than the id type; a 16-bit counter would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const TavOpInfo *info = TavOpGetInfo(static_cast<unsigned short>(id));
        if (Unassigned(id)) {
            EXPECT_EQ(info, nullptr) << id;
            continue;
        }
        ++assigned;
        ASSERT_NE(info, nullptr) << id;
        // Compares addresses: the lookup must return the table's own row, found at the index equal
        // to its id, and not a copy.
        EXPECT_EQ(info, &kOpInfo[id]);
        EXPECT_EQ(info->id, id);
        ASSERT_NE(info->name, nullptr);
        // name -> id -> name
        EXPECT_EQ(TavOpGetInfo(info->name), info) << info->name;
        EXPECT_EQ(info->paramCount == 0, info->params == nullptr) << info->name;
    }
    EXPECT_EQ(assigned, kTavOpCount);
    for (unsigned id : {0u, 457u, 469u}) {
        EXPECT_EQ(kOpInfo[id].name, nullptr);
        EXPECT_EQ(kOpInfo[id].id, 0);
        EXPECT_EQ(kOpInfo[id].paramCount, 0u);
    }
}

TEST(Registry, NameIndexIsInByteOrderAndSharesTheRowsNames)
{
    std::set<unsigned> ids;
    for (size_t i = 0; i < kOpNameIdLUT.size(); ++i) {
        const TavOpNameIdEntry &e = kOpNameIdLUT[i];
        // Strictly less than the predecessor, which proves the order and also rules out a name
        // listed twice.
        if (i > 0) {
            EXPECT_LT(std::strcmp(kOpNameIdLUT[i - 1].name, e.name), 0) << e.name;
        }
        EXPECT_TRUE(ids.insert(e.id).second) << e.name;
        ASSERT_FALSE(Unassigned(e.id)) << e.name;
        // Pointers are compared here, not characters, so the index entry must refer to the very
        // string the row uses.
        EXPECT_EQ(e.name, kOpInfo[e.id].name);
        const size_t len = std::strlen(e.name);
        EXPECT_GE(len, 7u);
        EXPECT_LE(len, 58u);
    }
    // No id repeated, none unassigned and the full count together mean that no operation is
    // missing from the index.
    EXPECT_EQ(ids.size(), kTavOpCount);
    // Upper-case letters sort before lower-case ones.
    EXPECT_LT(std::strcmp("DVEKeyMaskTop", "DelayKeyOnAir"), 0);
    EXPECT_NE(TavOpGetInfo(kOpNameIdLUT.front().name), nullptr);
    EXPECT_NE(TavOpGetInfo(kOpNameIdLUT.back().name), nullptr);
}

TEST(Registry, LookupByNameIsExact)
{
    ASSERT_NE(TavOpGetInfo("KeyMaskTop"), nullptr);
    EXPECT_EQ(TavOpGetInfo("KeyMaskTop")->id, 48);
    EXPECT_EQ(TavOpGetInfo("DVEKeyMaskTop")->id, 54);
    EXPECT_EQ(TavOpGetInfo("DelayKeyOnAir")->id, 468);
    // Near misses: wrong case, a blank at either end, a prefix, a longer name, the empty text and
    // a byte above the ASCII range.
    for (const char *name : {"keymasktop", "KeyMaskTop ", " KeyMaskTop", "", "KeyMask",
                             "KeyMaskTopX", "\xff"})
        EXPECT_EQ(TavOpGetInfo(name), nullptr) << name;
}

TEST(Registry, RowsOfTheSpecifiedExamples)
{
    const TavOpInfo *loop = TavOpGetInfo(1);
    ASSERT_NE(loop, nullptr);
    EXPECT_STREQ(loop->name, "LoopMacro");
    ASSERT_EQ(loop->paramCount, 1u);
    EXPECT_STREQ(loop->params[0].name, "loop");
    EXPECT_EQ(loop->params[0].flags(), 0);

    const TavOpInfo *rec = TavOpGetInfo(10);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->name, "StartRecordMacro");
    ASSERT_EQ(rec->paramCount, 3u);
    EXPECT_STREQ(rec->params[0].name, "macroIndex");
    EXPECT_STREQ(rec->params[1].name, "label");
    EXPECT_STREQ(rec->params[2].name, "note");
    EXPECT_EQ(rec->params[0].flags(), 0);
    EXPECT_EQ(rec->params[1].isText, 1);
    EXPECT_EQ(rec->params[1].isVariableLength, 1);
    EXPECT_EQ(rec->params[2].flags(), 0x101);

    EXPECT_STREQ(TavOpGetInfo(481)->name, "DisplayClockRequestTime");
    const TavOpInfo *stop = TavOpGetInfo("StopMacro");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->paramCount, 0u);
    EXPECT_EQ(stop->params, nullptr);
}

// The two one-byte flags read as one little-endian word give the word form: text in byte 0,
// variable length in byte 1.
TEST(Registry, ParameterFlagBytesFormTheFlagWord)
{
    static_assert(offsetof(TavOpParamInfo, isVariableLength) == offsetof(TavOpParamInfo, isText) + 1,
                  "flag bytes must be adjacent");
    const TavOpParamInfo &label = TavOpGetInfo(kTavOpIdMacroLabel)->params[1];
    // For the label both bytes are 1, so the expression below gives 1 | (1 << 8) = 0x101.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&label.isText);
    EXPECT_EQ(b[0] | (b[1] << 8), label.flags());
    EXPECT_EQ(label.flags(), 0x101);
}

// Layouts of described operations: fields lie inside the record after the header, never
// overlap, and every name or flag parameter has a table of the right kind.
// Operations whose parameters are described (not only their record size).
constexpr std::array<bool, kTavOpMaxId + 1> DescribedIds()
{
    // Value-initialised to false, so an id the list leaves out counts as not described.
    std::array<bool, kTavOpMaxId + 1> d{};
#define TAVOP(id, Name) d[id] = TavOpDef<id>::kDescribed;
#include "TavOpIds.def"
#undef TAVOP
    return d;
}

TEST(Registry, DescribedLayoutsAreConsistent)
{
    const std::set<unsigned> noParams = {6, 9, 11, 19, 212, 213, 214, 244, 373, 395, 440, 452};
    constexpr std::array<bool, kTavOpMaxId + 1> isDescribed = DescribedIds();
    unsigned described = 0;
    for (unsigned id = 1; id <= kTavOpMaxId; ++id) {
        const TavOpInfo *info = TavOpGetInfo(static_cast<unsigned short>(id));
        if (!info || !isDescribed[id])
            continue;
        EXPECT_NE(info->size.base, 0) << info->name;
        ++described;
        EXPECT_EQ(info->paramCount == 0, noParams.count(id) == 1) << info->name;
        EXPECT_LE(info->paramCount, 6u);
        unsigned variable = 0;
        // One mark for each record byte, to find overlaps. Bytes from 64 on are not tracked; the
        // bound in the marking loop keeps the writes inside the array.
        unsigned char used[64] = {};
        for (unsigned i = 0; i < info->paramCount; ++i) {
            const TavOpParamInfo &p = info->params[i];
            const size_t len = std::strlen(p.name);
            EXPECT_GE(len, 1u);
            EXPECT_LE(len, 24u);
            EXPECT_FALSE(p.isText && !p.isVariableLength) << info->name;
            // A variable-length parameter skips the offset and width checks; it is counted and
            // compared with the number of length fields below.
            if (p.isVariableLength) {
                ++variable;
                continue;
            }
            const unsigned width = p.field == TavOpField::U8 || p.field == TavOpField::S8 ? 1
                                   : p.field == TavOpField::U16 || p.field == TavOpField::S16 ? 2
                                   : p.field == TavOpField::U32 || p.field == TavOpField::S32 ? 4
                                                                                               : 8;
            EXPECT_GE(p.offset, 4) << info->name << "." << p.name;
            const unsigned end = info->size.base;
            EXPECT_LE(p.offset + width, end) << info->name << "." << p.name;
            for (unsigned b = p.offset; b < p.offset + width && b < 64; ++b) {
                EXPECT_EQ(used[b], 0) << info->name << "." << p.name << " overlaps at " << b;
                used[b] = 1;
            }
            if (p.encoding == TavOpEncoding::ValueName || p.encoding == TavOpEncoding::FlagList) {
                ASSERT_NE(p.table, nullptr) << info->name << "." << p.name;
                EXPECT_EQ(p.table->isFlags, p.encoding == TavOpEncoding::FlagList) << p.name;
            }
            if (p.encoding == TavOpEncoding::Fixed16) {
                EXPECT_EQ(p.field, TavOpField::S32);
            }
        }
        EXPECT_EQ(variable, info->size.lengthCount) << info->name;
        // Fixed-size records are whole 32-bit words; the base size of a record with variable parts
        // is not held to that.
        if (!info->size.lengthCount) {
            EXPECT_EQ(info->size.base % 4, 0) << info->name;
        }
    }
    // General, macro-control and the first keyer group.
    EXPECT_GE(described, 26u + 9u + 19u);
}

} // namespace
