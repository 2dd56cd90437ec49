// The tally, save/recall and manufacturing-test messages: sizes from the record counts, the
// unaligned records in both byte orders, and the client parser's refusal of counts and lengths
// that run past the message (tally, frame entry, frame run).
#include "RecordingDelegates.h"
#include "TyvAtom.h"
#include "TyvClientAtomParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Wire = std::vector<uint8_t>;

Wire Header(uint16_t size, const char (&code)[5])
{
    Wire w(size, 0);
    w[0] = uint8_t(size >> 8);
    w[1] = uint8_t(size);
    for (int i = 0; i < 4; ++i)
        w[4 + i] = uint8_t(code[i]);
    return w;
}

std::string Parse(Wire w)
{
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, uint16_t(w.size()), w.data());
    return d.calls.size() == 1 ? d.calls[0].handler : "calls: " + std::to_string(d.calls.size());
}

TEST(TallyMessages, SizesRoundTenPlusThreePerRecordUpToFour)
{
    const struct {
        size_t records;
        uint32_t size;
    } cases[] = {{0, 12}, {1, 16}, {2, 16}, {3, 20}, {4, 24}};
    for (const auto& c : cases) {
        EXPECT_EQ(TyvAtomTalliedSources::GetCreateSize(c.records), c.size) << c.records;
        EXPECT_EQ(TyvAtomTallyForceSelectionOnSDI::GetCreateSize(c.records), c.size) << c.records;
    }
}

TEST(TallyMessages, UnalignedRecordsConvertBothWays)
{
    TyvOutgoingAtom<TyvAtomTalliedSources> out(3);
    ASSERT_TRUE(out.IsValid());
    TyvStructTallySource* r = out->GetPtr_tally();
    const uint16_t ids[3] = {0x0102, 0x0A0B, 1000};
    for (int i = 0; i < 3; ++i) {
        r[i].Set_input_id(ids[i]);
        r[i].Set_tally(uint8_t(i + 1));
    }
    const uint8_t* wire = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
    const Wire expected = {0x00, 0x14, 0, 0, 'T', 'l', 'S', 'r', 0x00, 0x03, 0x01, 0x02, 0x01,
                           0x0A, 0x0B, 0x02, 0x03, 0xE8, 0x03, 0x00};
    EXPECT_EQ(Wire(wire, wire + out.GetSize()), expected);

    Wire in = expected;
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, uint16_t(in.size()), in.data());
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].handler, "TalliedSources");
    auto* host = reinterpret_cast<TyvAtomTalliedSources*>(d.calls[0].bytes.data());
    ASSERT_EQ(host->GetLen_tally(), 3);
    EXPECT_EQ(host->GetPtr_tally()[1].Get_input_id(), 0x0A0B);
    EXPECT_EQ(host->GetPtr_tally()[2].Get_input_id(), 1000);
    EXPECT_EQ(host->GetPtr_tally()[2].Get_tally(), 3);
}

TEST(TallyMessages, CountsAndLengthsPastTheSizeAreCorrupt)
{
    // "TlSr": 3 records claimed in 16 bytes (room for 2).
    Wire tally = Header(16, "TlSr");
    tally[9] = 3;
    EXPECT_EQ(Parse(tally), "corrupt");
    tally[9] = 2;
    EXPECT_EQ(Parse(tally), "TalliedSources");
    // A count of 0xFFFF in the smallest message.
    Wire huge = Header(12, "TlSr");
    huge[8] = huge[9] = 0xFF;
    EXPECT_EQ(Parse(huge), "corrupt");

    // "MPfe": a name of 5 bytes needs 40; 36 is too short, 40 holds it.
    Wire entry = Header(36, "MPfe");
    entry[31] = 5;
    EXPECT_EQ(Parse(entry), "corrupt");
    entry = Header(40, "MPfe");
    entry[31] = 5;
    EXPECT_EQ(Parse(entry), "MediaPlayerImageFrameEntry");

    // "MPfM": 48 hash bytes need 64; 60 is too short.
    Wire run = Header(60, "MPfM");
    run[13] = 48;
    EXPECT_EQ(Parse(run), "corrupt");
    run = Header(64, "MPfM");
    run[13] = 48;
    EXPECT_EQ(Parse(run), "MediaPlayerImageFrameMultiEntry");
}

TEST(TallyMessages, CommandsHaveTheirFixedLayouts)
{
    TyvOutgoingAtom<TyvAtomMfgDoTest> test;
    test->Set_test(12);
    test->Set_argument(0x01020304);
    const uint8_t* w = reinterpret_cast<const uint8_t*>(test.PrepareForNetwork());
    EXPECT_EQ(Wire(w, w + 16), (Wire{0, 16, 0, 0, 'M', 'f', 'g', 'T', 12, 0, 0, 0, 1, 2, 3, 4}));

    TyvOutgoingAtom<TyvAtomSaveRecallSaveSettings> save;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(save.PrepareForNetwork());
    EXPECT_EQ(Wire(s, s + 12), (Wire{0, 12, 0, 0, 'S', 'R', 's', 'v', 0, 0, 0, 0}));

    Wire result = Header(12, "MfgR");
    result[8] = 13;
    result[9] = 7;
    EXPECT_EQ(Parse(result), "MfgTestResult");
    EXPECT_EQ(Parse(Header(16, "MfgR")), "corrupt");
}

} // namespace
