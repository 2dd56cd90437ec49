/*
 * Checks the raw operation records, which are viewed in place over byte buffers, and the wrappers
 * that take ownership of them. Each record starts with a little-endian 16-bit size and then a
 * 16-bit operation id. The raw tests compare whole buffers as hex, so a stray write shows up as
 * well as a wrong value. The wrapper tests pass malloc'd records, because a wrapper frees its
 * record on destruction.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "TavOpWrapper.h"
#include "test_support.h"

namespace {

// A malloc'd copy of the bytes, as the wrappers take them.
unsigned char *MallocCopy(const Bytes &bytes)
{
    auto *p = static_cast<unsigned char *>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// 0xAA marks bytes that nothing has written, so untouched fields stay visible in the hex dumps.
Bytes Fill(size_t n)
{
    return Bytes(n, 0xAA);
}

TEST(RawRecord, FixedSizeOperationsWriteOnlyTheHeader)
{
    EXPECT_EQ(TavOpVideoMode::GetCreateSize(), 8);
    EXPECT_EQ(TavOpMacroUserWait::GetCreateSize(), 4);
    EXPECT_EQ(TavOpTimecode::GetCreateSize(), 12);
    const uint16_t lengths[] = {3, 4};
    EXPECT_EQ(TavOpVideoMode::GetCreateSizeByArray(0, nullptr), 8);
    // A fixed-size operation takes no lengths, so a count of 1 gives size 0, and InitialiseByArray
    // then leaves the buffer alone.
    EXPECT_EQ(TavOpVideoMode::GetCreateSizeByArray(1, lengths), 0);

    Bytes rec = Fill(8);
    reinterpret_cast<TavOpVideoMode *>(rec.data())->InitialiseByArray(1, lengths);
    EXPECT_EQ(ToHex(rec), ToHex(Fill(8)));
    reinterpret_cast<TavOpVideoMode *>(rec.data())->Initialise();
    EXPECT_EQ(ToHex(rec), "08 00 0C 00 AA AA AA AA");

    Bytes key = Fill(12);
    reinterpret_cast<TavOpKeyTypeFillInput *>(key.data())->InitialiseByArray(0, nullptr);
    EXPECT_EQ(ToHex(key), "0C 00 BD 01 AA AA AA AA AA AA AA AA");
}

TEST(RawRecord, VariableSizesAreRoundedAndBounded)
{
    // The strings start at byte 10, after the header and the length fields: 10 + 5 + 3 = 18,
    // rounded up to a multiple of 4 gives 20.
    EXPECT_EQ(TavOpStartRecordMacro::GetCreateSize(5, 3), 20);
    EXPECT_EQ(TavOpStartRecordMacro::GetCreateSize(2, 0), 12);
    const uint16_t one[] = {3};
    const uint16_t zeros[] = {0, 0};
    // This operation needs two lengths; one is refused, while two zeros are valid and give 10
    // rounded up to 12.
    EXPECT_EQ(TavOpStartRecordMacro::GetCreateSizeByArray(1, one), 0);
    EXPECT_EQ(TavOpStartRecordMacro::GetCreateSizeByArray(2, zeros), 12);
    EXPECT_EQ(TavOpMacroNote::GetCreateSizeByArray(0, nullptr), 0);
    EXPECT_EQ(TavOpMacroLabel::GetCreateSize(0), 8);
    for (uint16_t n = 1; n <= 4; ++n)
        EXPECT_EQ(TavOpMacroLabel::GetCreateSize(n), 12) << n;
    // The fixed part is 8 bytes, so 8 + 65524 = 65532 still fits the 16-bit size field. One byte
    // more rounds up to 65536, which does not, and 0 reports that.
    EXPECT_EQ(TavOpMacroLabel::GetCreateSize(65524), 65532);
    EXPECT_EQ(TavOpMacroLabel::GetCreateSize(65525), 0);
    // The true sum is 131080, which cut to 16 bits would be 8 and pass for a real size.
    EXPECT_EQ(TavOpStartRecordMacro::GetCreateSize(65535, 65535), 0);

    Bytes rec = Fill(20);
    reinterpret_cast<TavOpStartRecordMacro *>(rec.data())->Initialise(6, 1);
    // Both lengths are stored, at bytes 6 and 8, but bytes 4 and 5 and the string area are left
    // for the caller to fill.
    EXPECT_EQ(ToHex(rec), "14 00 0A 00 AA AA 06 00 01 00 AA AA AA AA AA AA AA AA AA AA");

    Bytes big = Fill(16);
    const uint16_t tooLong[] = {65525};
    reinterpret_cast<TavOpMacroLabel *>(big.data())->InitialiseByArray(1, tooLong);
    EXPECT_EQ(ToHex(big), ToHex(Fill(16)));
}

TEST(RawRecord, ParameterIndexBeyondTheCountFails)
{
    Bytes rec = Hex("08000200 01AA0100");
    auto *op = reinterpret_cast<TavOpProgramInput *>(rec.data());
    // The old text proves that a failed read clears the output instead of leaving it as it was.
    std::string out = "stale";
    EXPECT_FALSE(op->GetParameterValue(2, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(op->SetParameterValue(2, "1"));
    EXPECT_FALSE(op->SetParameterValue(0xFFFFFFFFu, "1"));
    EXPECT_EQ(ToHex(rec), "08 00 02 00 01 AA 01 00");

    Bytes wait = Hex("04000600");
    auto *w = reinterpret_cast<TavOpMacroUserWait *>(wait.data());
    for (unsigned i : {0u, 1u, 5u}) {
        out = "stale";
        EXPECT_FALSE(w->GetParameterValue(i, out));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(w->SetParameterValue(i, "True"));
    }
    EXPECT_EQ(ToHex(wait), "04 00 06 00");
}

TEST(Wrapper, ReportsWhatTheRecordHoldsAndForwardsParameters)
{
    // A size field that differs from the operation's usual size is reported as stored.
    unsigned char *record = MallocCopy(Hex("0C000C00 01000000 00000000"));
    // From here the wrapper owns the record, so the test must not free it.
    std::unique_ptr<TavOpWrapper> w(new TavOpWrapperVideoMode(reinterpret_cast<TavOpVideoMode *>(record)));
    EXPECT_EQ(w->opId(), 12);
    EXPECT_EQ(w->rawSize(), 12);
    EXPECT_EQ(w->raw(), record);

    const Bytes before(record, record + 12);
    w->prepareForHost();
    w->prepareForNetwork();
    EXPECT_EQ(Bytes(w->raw(), w->raw() + 12), before);

    std::string out;
    EXPECT_TRUE(w->getParameterValue(0, out));
    EXPECT_EQ(out, "PAL");
    EXPECT_TRUE(w->setParameterValue(0, "1080p25"));
    // The wrapper works on the caller's buffer, not a copy, so the new mode appears through the
    // original pointer.
    EXPECT_EQ(record[4], 10);
    out = "stale";
    EXPECT_FALSE(w->getParameterValue(1, out));
    EXPECT_EQ(out, "");
    // The wrapper frees the record exactly once when destroyed (checked under ASan).
}

TEST(Wrapper, EveryOperationWrapsItsRecordAndEmptyIdsRefuse)
{
    // The range runs one past the highest id, to cover the upper bound of the lookup too.
    for (unsigned id = 0; id <= kTavOpMaxId + 1; ++id) {
        unsigned char *record = MallocCopy(Hex("04000000"));
        // The id is stored low byte first: 445 (0x01BD) becomes BD 01.
        record[2] = static_cast<unsigned char>(id);
        record[3] = static_cast<unsigned char>(id >> 8);
        TavOpWrapper *w = TavOpWrapRecord(static_cast<uint16_t>(id), record);
        if (!TavOpGetInfo(static_cast<unsigned short>(id))) {
            EXPECT_EQ(w, nullptr) << id;
            std::free(record); // still the caller's
            continue;
        }
        // ASSERT stops the test here, since the lines below dereference the pointer.
        ASSERT_NE(w, nullptr) << id;
        EXPECT_EQ(w->opId(), id);
        EXPECT_EQ(w->raw(), record);
        // A 4-byte record has room for no field: every parameter read is refused safely.
        std::string out;
        for (unsigned i = 0; i < 7; ++i)
            EXPECT_FALSE(w->getParameterValue(i, out)) << id << " #" << i;
        delete w;
    }
}

} // namespace
