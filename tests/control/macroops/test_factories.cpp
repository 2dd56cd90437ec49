// The two record factories: wrapping received records (size checks, dispatch, ownership) and
// creating new ones (sizes, defined bytes, allocation failures), for every variable-length
// family and every described fixed-size operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "TavOpFactory.h"
#include "test_support.h"

namespace {

using Lengths = std::vector<uint16_t>;

// The variable-length operations and their size rules.
struct Family {
    uint16_t id;
    const char *name;
    unsigned count;
    uint16_t offsets[2]; // where the lengths stand
    uint32_t base;
    uint32_t unit;
    bool round4;
    const char *params[2]; // the variable-length parameters, in order
};

const Family kFamilies[] = {
    {10, "StartRecordMacro", 2, {6, 8}, 10, 1, true, {"label", "note"}},
    {13, "CameraControlVoidBool", 1, {8, 0}, 10, 1, true, {"values", nullptr}},
    {14, "CameraControlByte", 1, {8, 0}, 10, 1, true, {"values", nullptr}},
    {15, "CameraControl16Bit", 1, {8, 0}, 10, 2, true, {"values", nullptr}},
    {16, "CameraControl32Bit", 1, {8, 0}, 12, 4, false, {"values", nullptr}},
    {17, "CameraControl64Bit", 1, {8, 0}, 16, 8, false, {"values", nullptr}},
    {18, "CameraControlFixedPoint16Bit", 1, {8, 0}, 12, 2, false, {"values", nullptr}},
    {35, "MacroLabel", 1, {6, 0}, 8, 1, true, {"label", nullptr}},
    {36, "MacroNote", 1, {6, 0}, 8, 1, true, {"note", nullptr}},
    {107, "CameraControlUtf8", 1, {8, 0}, 10, 1, true, {"values", nullptr}},
    {448, "RecordToMediaFilename", 1, {4, 0}, 6, 1, true, {"filename", nullptr}},
    {453, "StreamRtmpUrl", 1, {4, 0}, 6, 1, true, {"url", nullptr}},
    {454, "StreamRtmpKey", 1, {4, 0}, 6, 1, true, {"key", nullptr}},
    {458, "StreamRtmpBitrate", 1, {4, 0}, 8, 4, false, {"bitrates", nullptr}},
    {459, "StreamRtmpService", 1, {4, 0}, 6, 1, true, {"service", nullptr}},
    {461, "StreamRtmpAudioBitrate", 1, {4, 0}, 8, 4, false, {"bitrates", nullptr}},
    {462, "StreamRtmpAuthentication", 2, {4, 6}, 8, 1, true, {"username", "password"}},
};

uint32_t Expected(const Family &f, const Lengths &l)
{
    uint32_t size = f.base;
    for (uint16_t n : l)
        size += f.unit * n;
    if (f.round4 && size % 4)
        size += 4 - size % 4;
    return size;
}

// What the size would come to in 16-bit arithmetic, where a long length wraps round.
uint16_t Wrapped16(const Family &f, const Lengths &l)
{
    uint16_t size = static_cast<uint16_t>(f.base);
    for (uint16_t n : l)
        size = static_cast<uint16_t>(size + f.unit * n);
    if (f.round4 && size % 4)
        size = static_cast<uint16_t>(size + 4 - size % 4);
    return size;
}

unsigned Reach(const Family &f)
{
    return f.offsets[f.count - 1] + 2u;
}

uint16_t LargestLength(const Family &f)
{
    uint16_t n = 0xFFFF;
    while (Expected(f, f.count == 1 ? Lengths{n} : Lengths{n, 0}) > 0xFFFF)
        --n;
    return n;
}

std::vector<Lengths> LengthCases(const Family &f)
{
    const uint16_t max = LargestLength(f);
    if (f.count == 1) {
        const uint16_t wrap = f.unit == 1 ? 0xFFFF : static_cast<uint16_t>(65536 / f.unit);
        return {{0}, {1}, {2}, {3}, {4}, {5}, {7}, {13}, {100}, {max}, {uint16_t(max + 1)}, {wrap}};
    }
    return {{0, 0},   {1, 0},           {0, 1},     {5, 3},        {2, 0},
            {3, 4},   {6, 1},           {100, 7},   {max, 0},      {0, max},
            {uint16_t(max + 1), 0}, {0xFFFF, 1}, {65530, 10}, {0xFFFF, 0xFFFF}};
}

std::string Describe(const Family &f, const Lengths &l)
{
    std::string s = f.name;
    for (uint16_t n : l)
        s += " " + std::to_string(n);
    return s;
}

// A record of `size` bytes (size field `sizeField`) with the family's id and lengths; the rest
// 0xAA. Lengths that fall outside the record are left out.
Bytes FamilyRecord(const Family &f, const Lengths &l, size_t size, uint16_t sizeField)
{
    Bytes r(size < 4 ? 4 : size, 0xAA);
    r[0] = static_cast<unsigned char>(sizeField);
    r[1] = static_cast<unsigned char>(sizeField >> 8);
    r[2] = static_cast<unsigned char>(f.id);
    r[3] = static_cast<unsigned char>(f.id >> 8);
    for (unsigned i = 0; i < f.count; ++i) {
        for (unsigned b = 0; b < 2; ++b) {
            if (f.offsets[i] + b < r.size())
                r[f.offsets[i] + b] = static_cast<unsigned char>(l[i] >> (8 * b));
        }
    }
    return r;
}

// Parses a malloc'd copy; on null checks the block is untouched and frees it as the caller.
bool ParseAccepts(const Bytes &record, unsigned size, const char *name, bool flag = true)
{
    unsigned char *block = MallocBytes(record);
    TavOpWrapper *w = TavOpWrapperParse(size, block, flag);
    if (!w) {
        EXPECT_TRUE(std::memcmp(block, record.data(), record.size()) == 0) << name;
        std::free(block);
        return false;
    }
    EXPECT_EQ(w->raw(), block);
    EXPECT_TRUE(IsWrapperOf(*w, name)) << name;
    delete w; // frees the block
    return true;
}

TEST(RecordParsing, VariableFamiliesAcceptExactlyTheSizeTheirLengthsCallFor)
{
    for (const Family &f : kFamilies) {
        for (const Lengths &l : LengthCases(f)) {
            const uint32_t exp = Expected(f, l);
            const std::string what = Describe(f, l);
            if (exp <= 0xFFFF) {
                const uint16_t s = static_cast<uint16_t>(exp);
                EXPECT_TRUE(ParseAccepts(FamilyRecord(f, l, s, s), s, f.name)) << what;
                // More bytes available than the record needs: still judged by its size field.
                EXPECT_TRUE(ParseAccepts(FamilyRecord(f, l, s + 64u, s), s + 64u, f.name)) << what;
                // Fewer bytes available than its size field says.
                EXPECT_FALSE(ParseAccepts(FamilyRecord(f, l, s, s), s - 1u, f.name)) << what;
                for (int d : {-4, -2, -1, 1, 2, 4}) {
                    const int64_t other = int64_t(exp) + d;
                    if (other < int64_t(Reach(f)) || other > 0xFFFF)
                        continue;
                    const uint16_t o = static_cast<uint16_t>(other);
                    EXPECT_FALSE(ParseAccepts(FamilyRecord(f, l, o, o), o, f.name))
                        << what << " size field " << o;
                }
            } else {
                // Lengths beyond any 16-bit record: refused however the size field reads.
                for (uint16_t s : {Wrapped16(f, l), uint16_t(65532), uint16_t(65535)}) {
                    if (s < Reach(f))
                        continue;
                    EXPECT_FALSE(ParseAccepts(FamilyRecord(f, l, s, s), s, f.name))
                        << what << " size field " << s;
                }
            }
        }
    }
}

// A record too short to hold its length fields is refused without reading them (ASan checks
// that nothing past the block is read).
TEST(RecordParsing, SizeFieldMustReachPastTheLastLengthField)
{
    for (const Family &f : kFamilies) {
        for (unsigned s = 0; s < Reach(f); ++s) {
            const Bytes r = FamilyRecord(f, {0, 0}, s, static_cast<uint16_t>(s));
            EXPECT_FALSE(ParseAccepts(r, static_cast<unsigned>(r.size()), f.name))
                << f.name << " size field " << s;
        }
    }
}

// Literal cases per family, as the size rules give them.
struct SizeCase {
    uint16_t id;
    Lengths lengths;
    uint16_t sizeField;
    enum { Accept, Mismatch, TooLarge } kind;
};

const SizeCase kSizeCases[] = {
    {10, {5, 3}, 20, SizeCase::Accept},
    {10, {5, 3}, 18, SizeCase::Mismatch},
    {10, {2, 0}, 12, SizeCase::Accept},
    {10, {3, 4}, 20, SizeCase::Accept},
    {10, {6, 1}, 20, SizeCase::Accept},
    {10, {0, 0}, 12, SizeCase::Accept},
    {10, {65522, 0}, 65532, SizeCase::Accept},
    {10, {65530, 10}, 16, SizeCase::TooLarge}, // 65550 would wrap to 14, rounded 16
    {13, {3}, 16, SizeCase::Accept},
    {13, {3}, 13, SizeCase::Mismatch},
    {14, {2}, 12, SizeCase::Accept},
    {15, {1}, 12, SizeCase::Accept},
    {15, {2}, 16, SizeCase::Accept},
    {15, {3}, 16, SizeCase::Accept},
    {16, {1}, 16, SizeCase::Accept},
    {16, {3}, 24, SizeCase::Accept},
    {16, {3}, 20, SizeCase::Mismatch},
    {16, {16380}, 65532, SizeCase::Accept},
    {17, {1}, 24, SizeCase::Accept},
    {17, {8189}, 65528, SizeCase::Accept},
    {17, {8192}, 16, SizeCase::TooLarge}, // 65552 would wrap to 16
    {18, {0}, 12, SizeCase::Accept},
    {18, {1}, 14, SizeCase::Accept},
    {18, {1}, 16, SizeCase::Mismatch},
    {18, {3}, 18, SizeCase::Accept},
    {18, {3}, 20, SizeCase::Mismatch},
    {18, {32761}, 65534, SizeCase::Accept},
    {18, {32768}, 12, SizeCase::TooLarge},
    {35, {0}, 8, SizeCase::Accept},
    {35, {1}, 12, SizeCase::Accept},
    {35, {4}, 12, SizeCase::Accept},
    {35, {4}, 8, SizeCase::Mismatch},
    {35, {5}, 16, SizeCase::Accept},
    {35, {65524}, 65532, SizeCase::Accept},
    {35, {65535}, 8, SizeCase::TooLarge}, // 65543 would wrap to 7, rounded 8
    {36, {0}, 8, SizeCase::Accept},
    {36, {6}, 16, SizeCase::Accept},
    {36, {6}, 14, SizeCase::Mismatch},
    {107, {1}, 12, SizeCase::Accept},
    {107, {3}, 16, SizeCase::Accept},
    {448, {0}, 8, SizeCase::Accept},
    {448, {6}, 12, SizeCase::Accept},
    {448, {6}, 16, SizeCase::Mismatch},
    {448, {65535}, 8, SizeCase::TooLarge},
    {453, {10}, 16, SizeCase::Accept},
    {454, {3}, 12, SizeCase::Accept},
    {459, {1}, 8, SizeCase::Accept},
    {458, {0}, 8, SizeCase::Accept},
    {458, {2}, 16, SizeCase::Accept},
    {458, {16381}, 65532, SizeCase::Accept},
    {458, {16384}, 8, SizeCase::TooLarge}, // 65544 would wrap to 8
    {461, {1}, 12, SizeCase::Accept},
    {461, {1}, 16, SizeCase::Mismatch},
    {462, {0, 0}, 8, SizeCase::Accept},
    {462, {4, 6}, 20, SizeCase::Accept},
    {462, {4, 8}, 20, SizeCase::Accept},
    {462, {4, 8}, 24, SizeCase::Mismatch},
    {462, {65535, 1}, 8, SizeCase::TooLarge},
};

const Family &FamilyOf(uint16_t id)
{
    for (const Family &f : kFamilies) {
        if (f.id == id)
            return f;
    }
    ADD_FAILURE() << "no family " << id;
    return kFamilies[0];
}

TEST(RecordFactories, LiteralSizeCasesPerFamily)
{
    for (const SizeCase &c : kSizeCases) {
        const Family &f = FamilyOf(c.id);
        const std::string what = Describe(f, c.lengths) + " size " + std::to_string(c.sizeField);
        const Bytes r = FamilyRecord(f, c.lengths, c.sizeField, c.sizeField);
        EXPECT_EQ(ParseAccepts(r, c.sizeField, f.name), c.kind == SizeCase::Accept) << what;
        TavOpWrapper *w = TavOpWrapperCreate(c.id, f.count, c.lengths.data());
        if (c.kind == SizeCase::Accept) {
            ASSERT_NE(w, nullptr) << what;
            EXPECT_EQ(w->rawSize(), c.sizeField) << what;
        } else if (c.kind == SizeCase::TooLarge) {
            EXPECT_EQ(w, nullptr) << what;
        }
        delete w;
    }
}

TEST(RecordCreation, VariableFamiliesHaveTheSpecifiedSizeAndEveryByteDefined)
{
    for (const Family &f : kFamilies) {
        const TavOpInfo *info = TavOpGetInfo(f.id);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, f.name);
        for (const Lengths &l : LengthCases(f)) {
            const uint32_t exp = Expected(f, l);
            const std::string what = Describe(f, l);
            TavOpWrapper *w = TavOpWrapperCreate(f.id, f.count, l.data());
            if (exp > 0xFFFF) {
                EXPECT_EQ(w, nullptr) << what;
                delete w;
                continue;
            }
            ASSERT_NE(w, nullptr) << what;
            EXPECT_TRUE(IsWrapperOf(*w, f.name)) << what;
            EXPECT_EQ(w->opId(), f.id);
            ASSERT_EQ(w->rawSize(), exp) << what;
            // Header and length fields; every other byte zero.
            Bytes want(exp, 0);
            want[0] = static_cast<unsigned char>(exp);
            want[1] = static_cast<unsigned char>(exp >> 8);
            want[2] = static_cast<unsigned char>(f.id);
            want[3] = static_cast<unsigned char>(f.id >> 8);
            for (unsigned i = 0; i < f.count; ++i) {
                want[f.offsets[i]] = static_cast<unsigned char>(l[i]);
                want[f.offsets[i] + 1] = static_cast<unsigned char>(l[i] >> 8);
            }
            EXPECT_TRUE(RawBytes(*w) == want) << what;
            // What one factory makes, the other accepts.
            EXPECT_TRUE(ParseAccepts(RawBytes(*w), w->rawSize(), f.name)) << what;
            delete w;
        }
        // Any other count, or no lengths, makes nothing.
        const uint16_t some[] = {1, 1, 1};
        for (unsigned count = 0; count <= 3; ++count) {
            if (count != f.count) {
                EXPECT_EQ(TavOpWrapperCreate(f.id, count, some), nullptr) << f.name << " " << count;
            }
        }
        EXPECT_EQ(TavOpWrapperCreate(f.id, f.count, nullptr), nullptr) << f.name;
    }
}

TEST(RecordCreation, SpecifiedExamples)
{
    std::unique_ptr<TavOpWrapper> vm(TavOpWrapperCreate(12, 0, nullptr));
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->opId(), 12);
    EXPECT_EQ(ToHex(RawBytes(*vm)), "08 00 0C 00 00 00 00 00");
    const uint16_t one[] = {1};
    EXPECT_EQ(TavOpWrapperCreate(12, 1, one), nullptr);

    const uint16_t five[] = {5};
    std::unique_ptr<TavOpWrapper> label(TavOpWrapperCreate(35, 1, five));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ToHex(RawBytes(*label)), "10 00 23 00 00 00 05 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(label->setParameterValue(1, "ABCDE"));
    EXPECT_TRUE(label->setParameterValue(1, "ABCD"));
    EXPECT_EQ(ToHex(RawBytes(*label)), "10 00 23 00 00 00 05 00 41 42 43 44 00 00 00 00");
    EXPECT_EQ(TavOpWrapperCreate(35, 0, five), nullptr);
    const uint16_t two[] = {5, 5};
    EXPECT_EQ(TavOpWrapperCreate(35, 2, two), nullptr);

    const uint16_t auth[] = {4, 8};
    std::unique_ptr<TavOpWrapper> a(TavOpWrapperCreate(462, 2, auth));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ToHex(RawBytes(*a)), "14 00 CE 01 04 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(a->setParameterValue(0, "bob"));
    EXPECT_TRUE(a->setParameterValue(1, "secret!"));
    EXPECT_EQ(ToHex(RawBytes(*a)), "14 00 CE 01 04 00 08 00 62 6F 62 00 73 65 63 72 65 74 21 00");
    std::string out;
    EXPECT_TRUE(a->getParameterValue(1, out));
    EXPECT_EQ(out, std::string("secret!\0", 8));
    EXPECT_FALSE(a->getParameterValue(2, out));

    for (unsigned id : {0u, 457u, 469u, 482u, 65535u}) {
        EXPECT_EQ(TavOpWrapperCreate(static_cast<uint16_t>(id), 0, nullptr), nullptr) << id;
        EXPECT_EQ(TavOpWrapperCreate(static_cast<uint16_t>(id), 1, one), nullptr) << id;
    }
}

TEST(RecordParsing, SpecifiedExamples)
{
    const Bytes loop = Hex("08000100 01AAAAAA");
    EXPECT_TRUE(ParseAccepts(loop, 8, "LoopMacro"));
    EXPECT_TRUE(ParseAccepts(loop, 100, "LoopMacro"));
    EXPECT_FALSE(ParseAccepts(loop, 7, "LoopMacro"));
    EXPECT_FALSE(ParseAccepts(loop, 0, "LoopMacro"));
    EXPECT_FALSE(ParseAccepts(loop, 3, "LoopMacro"));
    EXPECT_FALSE(ParseAccepts(Hex("0C000100 01AAAAAA 00000000"), 12, "LoopMacro"));
    EXPECT_EQ(TavOpWrapperParse(8, nullptr, true), nullptr);

    for (unsigned id : {0u, 457u, 469u, 482u, 65535u}) {
        const Bytes r = {4, 0, static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8)};
        EXPECT_FALSE(ParseAccepts(r, 4, "")) << id;
    }
    EXPECT_TRUE(ParseAccepts(Hex("04001300"), 4, "StopMacro"));
    EXPECT_TRUE(ParseAccepts(Hex("04000B00"), 4, "StopRecordMacro"));
    EXPECT_TRUE(ParseAccepts(Hex("04000900"), 4, "UserResumeMacro"));
    EXPECT_FALSE(ParseAccepts(Hex("00001300"), 4, "StopMacro"));
    EXPECT_FALSE(ParseAccepts(Hex("08001300 00000000"), 8, "StopMacro"));

    // The flag changes nothing.
    for (const char *hex : {"08000100 01AAAAAA", "0C000100 01AAAAAA 00000000", "04001300",
                            "14000A00 00000500 03004142 43444500 78790000"}) {
        const Bytes r = Hex(hex);
        const unsigned n = static_cast<unsigned>(r.size());
        EXPECT_EQ(ParseAccepts(r, n, kOpInfo[r[2] | (r[3] << 8)].name, true),
                  ParseAccepts(r, n, kOpInfo[r[2] | (r[3] << 8)].name, false))
            << hex;
    }
}

// Every operation with a size rule parses and creates at that size; one without a rule yet
// (its area is not described) and every unassigned id give null from both factories.
TEST(RecordFactories, EveryOperationDispatchesToItsOwnWrapper)
{
    std::set<unsigned> variable;
    for (unsigned id = 0; id <= kTavOpMaxId + 1; ++id) {
        const TavOpInfo *info = TavOpGetInfo(static_cast<unsigned short>(id));
        const uint16_t one[] = {1};
        if (!info || info->size.base == 0) {
            EXPECT_EQ(TavOpWrapperCreate(static_cast<uint16_t>(id), 0, nullptr), nullptr) << id;
            EXPECT_EQ(TavOpWrapperCreate(static_cast<uint16_t>(id), 1, one), nullptr) << id;
            for (uint16_t s : {4, 8, 12}) {
                Bytes r(s, 0);
                r[0] = static_cast<unsigned char>(s);
                r[2] = static_cast<unsigned char>(id);
                r[3] = static_cast<unsigned char>(id >> 8);
                EXPECT_FALSE(ParseAccepts(r, s, "")) << id;
            }
            continue;
        }
        if (info->size.lengthCount) {
            variable.insert(id);
            continue; // the family tests cover these
        }
        const uint16_t base = info->size.base;
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(static_cast<uint16_t>(id), 0, nullptr));
        ASSERT_NE(w, nullptr) << info->name;
        EXPECT_TRUE(IsWrapperOf(*w, info->name)) << info->name;
        EXPECT_EQ(w->opId(), id);
        Bytes want(base, 0);
        want[0] = static_cast<unsigned char>(base);
        want[2] = static_cast<unsigned char>(id);
        want[3] = static_cast<unsigned char>(id >> 8);
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(want)) << info->name;
        EXPECT_EQ(TavOpWrapperCreate(static_cast<uint16_t>(id), 1, one), nullptr) << info->name;

        EXPECT_TRUE(ParseAccepts(want, base, info->name)) << info->name;
        for (int d : {-4, -1, 1, 4}) {
            Bytes r = want;
            r.resize(base + d < 4 ? 4 : base + d, 0);
            r[0] = static_cast<unsigned char>(base + d);
            EXPECT_FALSE(ParseAccepts(r, static_cast<unsigned>(r.size()), info->name))
                << info->name << " size field " << base + d;
        }
    }
    std::set<unsigned> families;
    for (const Family &f : kFamilies)
        families.insert(f.id);
    EXPECT_EQ(variable, families);
}

// The registry's variable-length parameters give the same count and the same order as the
// size rules, for the operations whose parameters are described.
TEST(RecordFactories, RegistryFlagsAgreeWithTheSizeRules)
{
    for (const Family &f : kFamilies) {
        const TavOpInfo &info = *TavOpGetInfo(f.id);
        EXPECT_EQ(info.size.lengthCount, f.count) << f.name;
        if (info.paramCount == 0)
            continue; // size rule only, parameters not described yet
        unsigned n = 0;
        for (unsigned i = 0; i < info.paramCount; ++i) {
            if (!info.params[i].isVariableLength)
                continue;
            ASSERT_LT(n, f.count) << f.name;
            EXPECT_STREQ(info.params[i].name, f.params[n]) << f.name;
            const std::string pname = f.params[n];
            EXPECT_EQ(info.params[i].isText, pname != "values" && pname != "bitrates") << f.name;
            if (info.params[i].isText) {
                EXPECT_EQ(info.params[i].lengthOffset, f.offsets[n]) << f.name << " " << i;
            }
            ++n;
        }
        EXPECT_EQ(n, f.count) << f.name;
    }
}

// Allocation failures, through the per-operation steps with a chosen allocator.
int gAllocations = 0;

void *FailingAlloc(size_t)
{
    ++gAllocations;
    return nullptr;
}

void *CountingAlloc(size_t n)
{
    ++gAllocations;
    return std::calloc(1, n);
}

// A wrapper whose allocation always fails, as new does when memory runs out.
class UnallocatableWrapper final : public TavOpWrapperOf<TavOpLoopMacro> {
public:
    using TavOpWrapperOf<TavOpLoopMacro>::TavOpWrapperOf;
    static void *operator new(size_t) { throw std::bad_alloc(); }
    static void operator delete(void *p) { ::operator delete(p); }
};

TEST(RecordFactories, AllocationFailuresLeaveNothingAllocated)
{
    gAllocations = 0;
    EXPECT_EQ((TavOpCreateAs<TavOpLoopMacro, TavOpWrapperLoopMacro>(0, nullptr, FailingAlloc)),
              nullptr);
    EXPECT_EQ(gAllocations, 1);

    // Refused counts and lengths allocate nothing.
    gAllocations = 0;
    const uint16_t tooLong[] = {65525};
    const uint16_t one[] = {1};
    EXPECT_EQ((TavOpCreateAs<TavOpLoopMacro, TavOpWrapperLoopMacro>(1, one, CountingAlloc)),
              nullptr);
    EXPECT_EQ((TavOpCreateAs<TavOpMacroLabel, TavOpWrapperMacroLabel>(1, tooLong, CountingAlloc)),
              nullptr);
    EXPECT_EQ(gAllocations, 0);

    // The wrapper cannot be made: the record is freed and the failure goes on (a leak or a
    // double free shows under ASan).
    gAllocations = 0;
    EXPECT_THROW((TavOpCreateAs<TavOpLoopMacro, UnallocatableWrapper>(0, nullptr, CountingAlloc)),
                 std::bad_alloc);
    EXPECT_EQ(gAllocations, 1);

    // Parsing: the record stays the caller's.
    unsigned char *block = MallocBytes(Hex("08000100 01000000"));
    EXPECT_THROW((TavOpAllocateAs<TavOpLoopMacro, UnallocatableWrapper>(8, block, true)),
                 std::bad_alloc);
    EXPECT_EQ(ToHex(Bytes(block, block + 8)), "08 00 01 00 01 00 00 00");
    std::free(block);
}

// A list parameter, for the length rule of lists.
constexpr TavOpParamInfo kListParams[] = {
    TavParamInt("address", 4, TavOpField::U8),
    {"values", 0, 1, TavOpEncoding::Integer, TavOpField::U8, 10, TavOpIntParse::S32, 8, 0, nullptr},
};
constexpr TavOpInfo kListOp = {"List", 0, 2, kListParams, TavSizeVariable(10, 1, true, 8)};

TEST(RecordCreation, LengthsFromParameterTexts)
{
    std::vector<uint16_t> lengths;
    const TavOpInfo &rec = *TavOpGetInfo(kTavOpIdStartRecordMacro);
    const std::string texts[] = {"3", "Intro", ""};
    ASSERT_TRUE(TavOpCreateLengths(rec, texts, 3, &lengths));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{6, 1}));
    EXPECT_FALSE(TavOpCreateLengths(rec, texts, 2, &lengths));
    EXPECT_TRUE(lengths.empty());

    // UTF-8 bytes, not characters.
    const std::string note[] = {"1", "Caf\xC3\xA9"};
    ASSERT_TRUE(TavOpCreateLengths(*TavOpGetInfo(kTavOpIdMacroNote), note, 2, &lengths));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{6}));

    const std::string pal[] = {"PAL"};
    ASSERT_TRUE(TavOpCreateLengths(*TavOpGetInfo(kTavOpIdVideoMode), pal, 1, &lengths));
    EXPECT_TRUE(lengths.empty());

    const std::string longest[] = {"1", std::string(65534, 'x')};
    ASSERT_TRUE(TavOpCreateLengths(*TavOpGetInfo(kTavOpIdMacroLabel), longest, 2, &lengths));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{65535}));
    // A 65535-byte field makes too large a record: the creator refuses it.
    EXPECT_EQ(TavOpWrapperCreate(kTavOpIdMacroLabel, 1, lengths.data()), nullptr);
    const std::string tooLong[] = {"1", std::string(65535, 'x')};
    EXPECT_FALSE(TavOpCreateLengths(*TavOpGetInfo(kTavOpIdMacroLabel), tooLong, 2, &lengths));

    const std::pair<const char *, uint16_t> lists[] = {
        {"", 0}, {"5", 1}, {"1,2", 2}, {"1,2,", 2}, {"1,,2,3", 4}, {",", 1}, {",,", 2}, {" 1 , 2 ", 2},
    };
    for (const auto &c : lists) {
        const std::string t[] = {"0", c.first};
        ASSERT_TRUE(TavOpCreateLengths(kListOp, t, 2, &lengths)) << c.first;
        EXPECT_EQ(lengths, (std::vector<uint16_t>{c.second})) << "\"" << c.first << "\"";
    }
}

// A labelled step made the way a profile restore makes it: lengths from the texts, then every
// parameter set, then read back.
TEST(RecordCreation, TextsFitTheFieldsTheirLengthsMake)
{
    const TavOpInfo &info = *TavOpGetInfo(kTavOpIdStartRecordMacro);
    const std::string texts[] = {"7", "Intro", ""};
    std::vector<uint16_t> lengths;
    ASSERT_TRUE(TavOpCreateLengths(info, texts, 3, &lengths));
    std::unique_ptr<TavOpWrapper> w(
        TavOpWrapperCreate(info.id, static_cast<unsigned>(lengths.size()), lengths.data()));
    ASSERT_NE(w, nullptr);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(w->setParameterValue(i, texts[i])) << i;
    EXPECT_EQ(ToHex(RawBytes(*w)), "14 00 0A 00 07 00 06 00 01 00 49 6E 74 72 6F 00 00 00 00 00");
    std::string out;
    EXPECT_TRUE(w->getParameterValue(1, out));
    EXPECT_EQ(out, std::string("Intro\0", 6));
}

} // namespace
