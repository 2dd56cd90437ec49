// Camera-control, serial-device, disk-recorder, recording and streaming, and display-clock
// operations: layouts, registry rows and the round trip record -> texts -> record through both
// factories, driven by one table of every operation of these areas; then the value lists of
// the camera-control and bit-rate operations and the cases particular to single operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavOpEncoding.h"
#include "TavOpWrapper.h"
#include "test_support.h"

namespace {

// The count-and-character constructor is needed because a string built from the literal "\0" would
// end at the NUL and be empty. Appended to an expected text it stands for the terminator that the
// length field counts: "clip" with kNul is 5 bytes, which is the 0500 in the RecordToMediaFilename
// row.
const std::string kNul(1, '\0');

// Length and count fields are not marked "--": they belong to the record's shape.

const std::vector<OpCase> &OpCases()
{
    // Each row gives id, name, record bytes, parameter names and the texts the getters return.
    // Numbers in the hex are little-endian: a record opens with its 16-bit size, then its 16-bit
    // id, so 0C000E00 is a 12-byte record of operation 14. Bytes written as "--" are unused and
    // become zero when a test expands the row. The texts are what reading produces, not
    // necessarily what one would type: the bytes 409C are 0x9C40, which a signed 16-bit field
    // shows as -25536. The table is built on the first call and shared by the tests, so it must
    // stay constant.
    static const std::vector<OpCase> cases = {
        // Camera control: address, category, parameter, action, count, values.
        {13, "CameraControlVoidBool", "10000D00 01020300 0300 01FF00 ------",
         {"address", "category", "parameter", "action", "values"}, {"1", "2", "3", "Set", "1, -1, 0"}},
        {14, "CameraControlByte", "0C000E00 07050A01 0200 7F80",
         {"address", "category", "parameter", "action", "values"}, {"7", "5", "10", "Offset", "127, -128"}},
        {15, "CameraControl16Bit", "10000F00 FF000100 0300 0100FEFF409C",
         {"address", "category", "parameter", "action", "values"}, {"255", "0", "1", "Set", "1, -2, -25536"}},
        {16, "CameraControl32Bit", "18001000 01020301 0300 ---- 0A000000 14000000 E2FFFFFF",
         {"address", "category", "parameter", "action", "values"}, {"1", "2", "3", "Offset", "10, 20, -30"}},
        {17, "CameraControl64Bit",
         "20001100 04050600 0200 ------------ FFFFFFFFFFFFFF7F 0000000000000080",
         {"address", "category", "parameter", "action", "values"},
         {"4", "5", "6", "Set", "9223372036854775807, -9223372036854775808"}},
        {18, "CameraControlFixedPoint16Bit", "12001200 01010100 0300 ---- CD00 0080 0008",
         {"address", "category", "parameter", "action", "values"},
         {"1", "1", "1", "Set", "0.100098, -16, 1"}},
        {107, "CameraControlUtf8", "10006B00 02030400 0300 4869FF ------",
         {"address", "category", "parameter", "action", "values"}, {"2", "3", "4", "Set", "72, 105, 255"}},
        // PTZ cameras over VISCA.
        {237, "PtzRs422ViscaSetPanVelocity", "0800ED00 019C----", {"address", "velocity"}, {"1", "-100"}},
        {238, "PtzRs422ViscaSetTiltVelocity", "0800EE00 0264----", {"address", "velocity"}, {"2", "100"}},
        {239, "PtzRs422ViscaSetZoomVelocity", "0800EF00 03C8----", {"address", "velocity"}, {"3", "-56"}},
        {240, "PtzRs422ViscaUpdatePanTiltPosition", "0C00F000 05--409C FFFF----",
         {"address", "panPosition", "tiltPosition"}, {"5", "-25536", "-1"}},
        {241, "PtzRs422ViscaUpdateZoomPosition", "0800F100 07--E803",
         {"address", "zoomPosition"}, {"7", "1000"}},
        {242, "PtzRs422ViscaGotoPanTiltPosition", "0C00F200 FF--0080 FF7F----",
         {"address", "panPosition", "tiltPosition"}, {"255", "-32768", "32767"}},
        {243, "PtzRs422ViscaGotoZoomPosition", "0800F300 00--18FC",
         {"address", "zoomPosition"}, {"0", "-1000"}},
        {244, "PtzRs422ViscaAllocateAddresses", "0400F400", {}, {}},
        {245, "PtzRs422ViscaBaudRate", "0800F500 80250000", {"baudRate"}, {"9600"}},
        // GVG 100 reads.
        {246, "GvgReadCrosspointPrgmBkgd", "0800F600 01------", {"effectsAddress"}, {"1"}},
        {247, "GvgReadCrosspointPresetBkgd", "0800F700 02------", {"effectsAddress"}, {"2"}},
        {248, "GvgReadCrosspointKey", "0800F800 0304----", {"effectsAddress", "keyAddress"}, {"3", "4"}},
        {249, "GvgReadWipePattern", "0800F900 04------", {"effectsAddress"}, {"4"}},
        {250, "GvgReadTransitionMode", "0800FA00 05------", {"effectsAddress"}, {"5"}},
        {251, "GvgReadTransitionRateAutoTrans", "0800FB00 06------", {"effectsAddress"}, {"6"}},
        {252, "GvgReadTransitionRateDskMix", "0800FC00 07------", {"effectsAddress"}, {"7"}},
        {253, "GvgReadTransitionRateFadeToBlack", "0800FD00 08------", {"effectsAddress"}, {"8"}},
        {254, "GvgReadLampStatusMap", "0800FE00 09------", {"effectsAddress"}, {"9"}},
        {255, "GvgReadAnalogControl", "0800FF00 0A0B----", {"effectsAddress", "controlIndex"}, {"10", "11"}},
        {256, "GvgReadPushButtonLampControl", "08000001 0C0D----",
         {"effectsAddress", "buttonIndex"}, {"12", "13"}},
        {257, "GvgReadFieldMode", "08000101 0E------", {"effectsAddress"}, {"14"}},
        {258, "GvgReadSoftwareVersion", "08000201 FF------", {"effectsAddress"}, {"255"}},
        {259, "SetSerialPortFunction", "08000301 0201----",
         {"externalSerialPortIndex", "function"}, {"2", "PtzVisca"}},
        // Disk recorders.
        {272, "QuadrelSetIPv4Address", "0C001001 0300---- 0A00A8C0",
         {"quadrelIndex", "networkIP"}, {"3", "3232235530"}},
        {273, "QuadrelSetSourceClipIndex", "0C001101 0100---- FFFFFFFF",
         {"quadrelIndex", "clipIndex"}, {"1", "-1"}},
        {274, "QuadrelGoToPositionDelta", "0C001201 0200 01 01 02 03 18 --",
         {"quadrelIndex", "negative", "hour", "minute", "second", "frame"},
         {"2", "True", "1", "2", "3", "24"}},
        {275, "QuadrelUpdatePosition", "0C001301 0400 0A0B0C0D ----",
         {"quadrelIndex", "hour", "minute", "second", "frame"}, {"4", "10", "11", "12", "13"}},
        {276, "QuadrelGoToPosition", "0C001401 FFFF 173B3B1D ----",
         {"quadrelIndex", "hour", "minute", "second", "frame"}, {"65535", "23", "59", "59", "29"}},
        {277, "QuadrelSetLoop", "08001501 0100 01--", {"quadrelIndex", "loopEnabled"}, {"1", "True"}},
        {278, "QuadrelSetSpeed", "0C001601 0200---- 00006400",
         {"quadrelIndex", "speedPercent"}, {"2", "100"}},
        {279, "QuadrelPlay", "08001701 0500----", {"quadrelIndex"}, {"5"}},
        {280, "QuadrelStop", "08001801 0600----", {"quadrelIndex"}, {"6"}},
        {281, "QuadrelRecord", "08001901 0700----", {"quadrelIndex"}, {"7"}},
        {282, "QuadrelSetInput", "08001A01 0100 0100", {"quadrelIndex", "input"}, {"1", "Camera1"}},
        {283, "QuadrelSetSingleClip", "08001B01 0100 00--",
         {"quadrelIndex", "singleClipEnabled"}, {"1", "False"}},
        {284, "QuadrelSetSourceSlotIndex", "08001C01 0200 FFFF", {"quadrelIndex", "slotIndex"}, {"2", "-1"}},
        {285, "QuadrelSetRollOnTake", "08001D01 0300 01--", {"quadrelIndex", "enabled"}, {"3", "True"}},
        {286, "QuadrelSetRollOnTakeFrameDelay", "08001E01 0400 FFFF",
         {"quadrelIndex", "frameDelay"}, {"4", "65535"}},
        // Recording and streaming.
        {446, "RecordToMedia", "0800BE01 01------", {"start"}, {"True"}},
        {447, "StreamRTMP", "0800BF01 00------", {"start"}, {"False"}},
        {448, "RecordToMediaFilename", "0C00C001 0500 636C697000 --", {"filename"}, {"clip" + kNul}},
        {449, "RecordToMediaDrive1", "0800C101 07000000", {"id"}, {"7"}},
        {450, "RecordToMediaDrive2", "0800C201 FFFFFFFF", {"id"}, {"4294967295"}},
        {451, "RecordToMediaRecordInAllCameras", "0800C301 01------", {"record"}, {"True"}},
        {452, "RecordToMediaSwitchDisk", "0400C401", {}, {}},
        {453, "StreamRtmpUrl", "1400C501 0B00 72746D703A2F2F612F6200 ------", {"url"},
         {"rtmp://a/b" + kNul}},
        {454, "StreamRtmpKey", "1000C601 0700 73336372337400 ------", {"key"}, {"s3cr3t" + kNul}},
        {458, "StreamRtmpBitrate", "1000CA01 0200---- 808D5B00 C0C62D00", {"bitrates"},
         {"6000000, 3000000"}},
        {459, "StreamRtmpService", "1000CB01 0800 596F755475626500 ----", {"service"},
         {"YouTube" + kNul}},
        {460, "RecordAllISOInputs", "0800CC01 01------", {"recordAllInputs"}, {"True"}},
        {461, "StreamRtmpAudioBitrate", "0C00CD01 0100---- 00F40100", {"bitrates"}, {"128000"}},
        {462, "StreamRtmpAuthentication", "1400CE01 0400 0600 626F6200 706135357700 ----",
         {"username", "password"}, {"bob" + kNul, "pa55w" + kNul}},
        {463, "StreamRtmpLowLatency", "0800CF01 01------", {"lowLatency"}, {"True"}},
        // Display clocks.
        {470, "DisplayClockEnable", "0800D601 0101----", {"clockId", "enabled"}, {"1", "True"}},
        {471, "DisplayClockSize", "0800D701 02--6400", {"clockId", "size"}, {"2", "100"}},
        {472, "DisplayClockOpacity", "0800D801 03--FFFF", {"clockId", "opacity"}, {"3", "65535"}},
        {473, "DisplayClockPositionX", "0800D901 04--9CFF", {"clockId", "positionX"}, {"4", "-100"}},
        {474, "DisplayClockPositionY", "0800DA01 05--6400", {"clockId", "positionY"}, {"5", "100"}},
        {475, "DisplayClockAutoHide", "0800DB01 0600----", {"clockId", "autoHide"}, {"6", "False"}},
        {476, "DisplayClockStartFrom", "0C00DC01 0701020304 ------",
         {"clockId", "hours", "minutes", "seconds", "frames"}, {"7", "1", "2", "3", "4"}},
        {477, "DisplayClockChangeMode", "0800DD01 0802----", {"clockId", "mode"}, {"8", "TimeOfDay"}},
        {478, "DisplayClockStart", "0800DE01 09------", {"clockId"}, {"9"}},
        {479, "DisplayClockStop", "0800DF01 0A------", {"clockId"}, {"10"}},
        {480, "DisplayClockReset", "0800E001 0B------", {"clockId"}, {"11"}},
        {481, "DisplayClockRequestTime", "0800E101 0C------", {"clockId"}, {"12"}},
    };
    return cases;
}

// The id runs are written apart from the table, so that a row dropped from or added to the table
// is noticed. Both ends of a run belong to it: the runs hold 6, 1, 23, 15, 9, 6 and 12 ids, 72 in
// all. Ids 455 to 457 and 464 to 469 lie between the runs and are no part of these areas.
std::set<unsigned> AreaIds()
{
    return IdRuns({{13, 18},   {107, 107}, {237, 259}, {272, 286},
                  {446, 454}, {458, 463}, {470, 481}});
}

TEST(DeviceOps, TableCoversEveryOperationOfTheAreas)
{
    // The 72 is the sum of the run lengths in AreaIds. A new operation in these areas needs a
    // table row, a wider run and a higher number here.
    CheckTableCoversArea(OpCases(), 72u, AreaIds());
    unsigned variable = 0;
    // The lookup is tested before it is followed, so an id absent from the registry adds nothing
    // and shows up as a wrong total, not as a crash.
    for (const OpCase &c : OpCases())
        variable += TavOpGetInfo(c.id) && TavOpGetInfo(c.id)->size.lengthCount != 0;
    // The 14 are the seven camera-control operations (13 to 18 and 107), the four single-text ones
    // (448, 453, 454, 459), the two bit-rate lists (458, 461) and the authentication record, which
    // has two lengths but counts once.
    EXPECT_EQ(variable, 14u);
}

// Id and name agree with the registry both ways; parameters carry the layouts' names in order,
// lists flagged 0x100 and texts 0x101; the size rule gives the table's record size.
TEST(DeviceOps, RegistryRowsMatchTheLayouts)
{
    // The lambda derives the expected flag of a parameter from the table alone. A NUL inside the
    // expected text marks a text field, because only those rows append kNul; otherwise the
    // parameter's name decides whether it is a list. CameraControlUtf8 therefore counts as a list,
    // since its values are written as numbers such as "72, 105, 255".
    CheckRegistryRowsName(OpCases(), [](const OpCase &c, unsigned i) -> uint16_t {
        const std::set<std::string> lists = {"values", "bitrates"};
        const bool text = c.texts[i].find('\0') != std::string::npos;
        return text ? 0x101 : lists.count(c.params[i]) ? 0x100 : 0;
    });
    for (const OpCase &c : OpCases()) {
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        const Bytes record = MarkedHex(c.record, 0);
        // Two slots are enough for these operations: StreamRtmpAuthentication, with a user name
        // and a password length, has the most. For a record of fixed size lengthCount is 0, the
        // loop below does nothing and the array is passed on unread.
        uint16_t lengths[2] = {0, 0};
        for (unsigned i = 0; i < info->size.lengthCount; ++i) {
            // The registry says where each length sits, as a byte offset from the start of the
            // record. The two bytes are joined low byte first, so 0B 00 gives 11.
            const size_t at = info->size.lengthOffset[i];
            lengths[i] = static_cast<uint16_t>(record[at] | record[at + 1] << 8);
        }
        // The lengths are taken from the record itself, so this checks the size rule against bytes
        // written by hand. For StreamRtmpUrl the text starts at offset 6 and is 11 bytes long; 17
        // is rounded up to 20, the 0x14 in the row's size field.
        EXPECT_EQ(TavOpRecordSize(info->size, info->size.lengthCount, lengths), record.size())
            << c.name;
        // This guards the table as much as the registry: a row whose hex has a byte too many or
        // too few is caught here, before other tests report it in less obvious ways. The cast
        // makes both sides unsigned for the comparison.
        EXPECT_EQ(size_t(record[0] | record[1] << 8), record.size()) << c.name << ": size field";
        EXPECT_EQ(record[2] | record[3] << 8, c.id) << c.name << ": id field";
    }
}

// The profile layer maps these to an alias, since a profile element has an "id" of its own.
TEST(DeviceOps, ParametersNamedIdAreListed)
{
    std::set<std::string> named;
    // The search covers the whole registry and not only this table, so a parameter called "id" in
    // an unrelated area is found too.
    for (unsigned id = 1; id <= kTavOpMaxId; ++id) {
        const TavOpInfo *info = TavOpGetInfo(static_cast<unsigned short>(id));
        // Not every number up to the maximum has to be an operation; those without a registry row
        // are passed over.
        if (!info)
            continue;
        for (unsigned i = 0; i < info->paramCount; ++i) {
            if (std::strcmp(info->params[i].name, "id") == 0)
                named.insert(std::string(info->name) + "#" + std::to_string(i));
        }
    }
    // The sets must be equal, so the test fails both when a further parameter is named "id" and
    // when one of these two is renamed. Each entry is the operation's name and the parameter's
    // index, joined by "#".
    EXPECT_EQ(named, (std::set<std::string>{"RecordToMediaDrive1#0", "RecordToMediaDrive2#0"}));
}

// A record made from the id holds the header and the lengths and nothing else.
TEST(DeviceOps, CreatedRecordsCarryTheHeaderAndLengthsAlone)
{
    for (const OpCase &c : OpCases()) {
        // The table's full record is the reference for the size, the header and the length fields
        // only. Its parameter bytes are not expected here, because no setter has run yet.
        const Bytes want = MarkedHex(c.record, 0);
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        const std::set<size_t> lengthBytes = LengthFieldBytes(info);
        // The texts are needed even though none is stored: they decide the counts and lengths of a
        // variable record, and with them how many bytes it gets.
        std::unique_ptr<TavOpWrapper> w = CreateFor(info, ProfileTexts(c.texts));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        EXPECT_EQ(w->opId(), c.id);
        // This has to be an assertion that stops the test, since the loop below reads want.size()
        // bytes from the raw pointer.
        ASSERT_EQ(w->rawSize(), want.size()) << c.name;
        const unsigned char *p = w->raw();
        for (size_t b = 0; b < want.size(); ++b) {
            // Bytes 0 to 3 are size and id. Outside those and the length fields each byte must be
            // zero, padding included, so a new record never carries leftover memory into its
            // unused bytes.
            if (b < 4 || lengthBytes.count(b))
                EXPECT_EQ(p[b], want[b]) << c.name << " byte " << b;
            else
                EXPECT_EQ(p[b], 0) << c.name << " byte " << b;
        }
    }
    // The record classes themselves.
    EXPECT_EQ(TavOpQuadrelPlay::GetCreateSize(), 8);
    // The smallest record is the bare 4-byte header of an operation without parameters.
    EXPECT_EQ(TavOpRecordToMediaSwitchDisk::GetCreateSize(), 4);
    // For a record of fixed size the array form accepts no lengths and returns the same size as
    // the plain form. Handing it even one length is a mismatch and gives 0, which here means that
    // no such record can be made.
    EXPECT_EQ(TavOpDisplayClockStartFrom::GetCreateSizeByArray(0, nullptr), 12);
    const uint16_t one = 1;
    EXPECT_EQ(TavOpDisplayClockStartFrom::GetCreateSizeByArray(1, &one), 0);
    // The two 16-bit element types differ in layout. Fixed-point values start at offset 12 and the
    // size is not rounded, so one value gives 12 + 2 = 14. The values of CameraControl16Bit start
    // at offset 10, and 10 + 2 = 12 comes from a rule that rounds up to 4: two values need 14
    // bytes and take 16.
    EXPECT_EQ(TavOpCameraControlFixedPoint16Bit::GetCreateSize(1), 14);
    EXPECT_EQ(TavOpCameraControl16Bit::GetCreateSize(1), 12);
    // The two texts follow the 8 bytes of header and lengths back to back, and only the total is
    // rounded: 8 + 2 + 2 is 12 as it stands, while 8 + 4 + 6 = 18 becomes 20.
    EXPECT_EQ(TavOpStreamRtmpAuthentication::GetCreateSize(2, 2), 12);
    EXPECT_EQ(TavOpStreamRtmpAuthentication::GetCreateSize(4, 6), 20);
    // A record with a list has no size without its count, so an empty length array yields 0.
    EXPECT_EQ(TavOpCameraControl64Bit::GetCreateSizeByArray(0, nullptr), 0);
    unsigned char rec[16];
    // Filling the buffer with 0xAA first makes each byte that Initialise writes stand out from
    // those it leaves alone.
    std::memset(rec, 0xAA, sizeof rec);
    // Initialise writes size, id and count and nothing more; clearing the rest is not its job, so
    // a caller that wants zeros must provide zeroed memory. Three one-byte values from offset 10
    // end at 13, rounded up to 16, which is the 10 00 at the start.
    reinterpret_cast<TavOpCameraControlVoidBool *>(rec)->Initialise(3);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 16)), "10 00 0D 00 AA AA AA AA 03 00 AA AA AA AA AA AA");
    std::memset(rec, 0xAA, sizeof rec);
    const uint16_t two[2] = {2, 2};
    // A bit-rate record has a single count. Given two lengths, the array form writes nothing at
    // all, not even the header, so the fill value is still there afterwards.
    reinterpret_cast<TavOpStreamRtmpBitrate *>(rec)->InitialiseByArray(2, two);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 4)), "AA AA AA AA");
}

// Received record -> texts: the getters give the table's texts, nothing past the last
// parameter, and reading changes nothing.
TEST(DeviceOps, ReceivedRecordsReadAsTheirTexts)
{
    CheckReceivedRecordsReadAsTheirTexts(OpCases());
}

// A record whose size field is not what the operation calls for is refused and stays the
// caller's; so is one whose count or length disagrees with its size.
TEST(DeviceOps, RecordsOfTheWrongSizeAreRefused)
{
    for (const OpCase &c : OpCases()) {
        const Bytes record = MarkedHex(c.record, 0);
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        // The differences include odd steps as well as multiples of 4, so a size that merely keeps
        // the usual alignment is refused like any other.
        for (int d : {-4, -1, 1, 2, 4, 8}) {
            const int size = static_cast<int>(record.size()) + d;
            // Less than 4 bytes cannot hold the header. This skips the shrunken forms of the
            // header-only operations, for example 4 - 1 = 3.
            if (size < 4)
                continue;
            Bytes r = record;
            r.resize(static_cast<size_t>(size), 0);
            // The size field is changed together with the block, so the record agrees with itself
            // and with the length passed to the parser. What remains to refuse it is the size that
            // the operation calls for.
            r[0] = static_cast<unsigned char>(size);
            r[1] = static_cast<unsigned char>(size >> 8);
            unsigned char *block = MallocBytes(r);
            TavOpWrapper *w = TavOpWrapperParse(static_cast<unsigned>(r.size()), block, true);
            EXPECT_EQ(w, nullptr) << c.name << " size " << size;
            // The parser takes over the block only when it succeeds. If a wrapper does come back,
            // deleting it releases the block; if not, deleting null does nothing and the block is
            // freed here. Doing both would free it twice.
            delete w;
            if (!w)
                std::free(block);
        }
        // Operations of fixed size have no length fields and skip this loop. For authentication
        // each of the two lengths is spoiled on its own, starting from the good record.
        for (unsigned i = 0; i < info.size.lengthCount; ++i) {
            // Adding 4 matters for byte-sized units. StreamRtmpUrl has length 11 in 20 bytes:
            // length 12 would end at 18 and still round to 20, a fitting record, while 15 ends at
            // 21 and needs 24. Only the length changes here; the size field and the block keep
            // their values.
            Bytes r = record;
            // A count or length of a few more makes a record that does not fit the size field
            // (for one-byte units rounded to 4, add enough to pass the rounding).
            r[info.size.lengthOffset[i]] = static_cast<unsigned char>(r[info.size.lengthOffset[i]] + 4);
            unsigned char *block = MallocBytes(r);
            TavOpWrapper *w = TavOpWrapperParse(static_cast<unsigned>(r.size()), block, true);
            EXPECT_EQ(w, nullptr) << c.name << " length " << i;
            delete w;
            if (!w)
                std::free(block);
        }
    }
    // A 12-byte record with the id of an 8-byte one.
    const Bytes play = Hex("0C001701 05000000 00000000");
    unsigned char *block = MallocBytes(play);
    // The size field and the size argument are both 12 and agree, so the refusal comes from id
    // 0x0117 (279), whose record is 8 bytes long.
    EXPECT_EQ(TavOpWrapperParse(12, block, true), nullptr);
    std::free(block);
}

// Texts -> new record: created from the profile's texts and set from them, byte for byte the
// received record with its unused bytes zero; the texts read back unchanged.
TEST(DeviceOps, TextsCreateTheSameRecord)
{
    CheckTextsCreateTheSameRecord(OpCases(), OpTexts::FromProfile);
}

// Each setter writes its own field and nothing else: over a record whose parameter bytes all
// hold a fill value, setting one parameter changes a set of bytes to the table's record; the
// sets of the parameters are disjoint, cover every parameter byte, and leave the header, the
// lengths and the unused bytes alone.
TEST(DeviceOps, EachSetterTouchesOnlyItsOwnField)
{
    CheckEachSetterTouchesOnlyItsOwnField(OpCases(), OpTexts::FromProfile);
}

// Value lists of every element type: a set of texts written to a record made for them reads
// back as the same text, also after the bytes went through the parser.
TEST(DeviceOps, ValueListsRoundTripThroughTheirText)
{
    struct ListCase {
        uint16_t id;
        std::vector<std::string> lists; // in the form the getter writes
    };
    // The lists are compared as strings, so they must be spelled as the getter writes them: comma
    // and space between items, no leading zeros, fixed-point numbers with six significant digits.
    // They take in the limits of each element type, and "" stands for a list with count 0. For
    // instance 32767 / 2048 = 15.99951 is written as 15.9995.
    const ListCase cases[] = {
        {13, {"", "0", "-128, 127", "1, 0, -1, 2, -2"}},
        {14, {"5", "-128, -1, 0, 1, 127"}},
        {15, {"", "-32768", "32767, -32768, 0"}},
        {16, {"-2147483648, 2147483647", "0"}},
        {17, {"-9223372036854775808, 9223372036854775807, 0", ""}},
        {18, {"", "-16", "15.9995, 0.000488281, -0.000488281, 0.5, -0.100098"}},
        {107, {"0, 255", "72, 105, 33", ""}},
        {458, {"", "0", "4294967295, 1, 6000000"}},
        {461, {"128000, 96000"}},
    };
    for (const ListCase &c : cases) {
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        // The list is the last parameter in each of these operations: index 4 for the camera ones,
        // index 0 for the bit rates.
        const unsigned index = info.paramCount - 1;
        for (const std::string &list : c.lists) {
            // "0" is a valid text for each numeric parameter, so only the camera's action, which
            // takes names, has to be replaced below. Among the operations listed here five
            // parameters mean a camera operation.
            std::vector<std::string> texts(info.paramCount, "0");
            if (info.paramCount == 5)
                texts[3] = "Set"; // the camera's action
            texts[index] = list;
            // The record is sized from the list's own item count. Setting another number of items
            // later would be refused, so each list gets a record of its own.
            std::unique_ptr<TavOpWrapper> w = CreateFor(info, texts);
            ASSERT_NE(w, nullptr) << info.name << " \"" << list << "\"";
            for (unsigned i = 0; i < texts.size(); ++i)
                EXPECT_TRUE(w->setParameterValue(i, texts[i])) << info.name << " \"" << list << "\"";
            std::string out;
            EXPECT_TRUE(w->getParameterValue(index, out));
            EXPECT_EQ(out, list) << info.name;
            // The parser works on a copy of the bytes, so this shows that the count and the size
            // field written at creation satisfy its checks, not only that the first wrapper can
            // read its own record.
            std::unique_ptr<TavOpWrapper> back = Parse(RawBytes(*w));
            ASSERT_NE(back, nullptr) << info.name << " \"" << list << "\"";
            EXPECT_TRUE(back->getParameterValue(index, out));
            EXPECT_EQ(out, list) << info.name;
            // The text read back sets the same bytes again.
            EXPECT_TRUE(back->setParameterValue(index, out));
            // The whole records are compared, so writing the list a second time must not disturb
            // the header, the count or the padding either.
            EXPECT_EQ(ToHex(RawBytes(*back)), ToHex(RawBytes(*w))) << info.name;
        }
    }
}

// Every fixed-point element reads back as a text that writes the same element again.
TEST(DeviceOps, EveryFixedPointValueReadsBackExactly)
{
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end. Six significant digits are enough for the way back: neighbouring values lie 1/2048
    // (about 0.00049) apart, and close to 16 the text is off by at most 0.00005, far less than
    // half a step.
    for (int v = -32768; v <= 32767; ++v) {
        const std::string text = TavFormatFixed11(static_cast<int16_t>(v));
        int16_t back = 0;
        // Assertions stop at the first mismatch, which keeps a broken conversion from printing
        // tens of thousands of failures.
        ASSERT_TRUE(TavParseFixed11(text, &back)) << text;
        ASSERT_EQ(back, v) << text;
    }
    // The number is multiplied by 2048, rounded to the nearest integer with halves going away from
    // zero, and cut to its low 16 bits. So 0.1 gives 204.8 and then 205, and 0.000244140625 is
    // exactly half a step and gives 1. Values out of range wrap and are not refused: 16 gives
    // 32768, stored as -32768; 32 gives 65536, stored as 0; -16.0005 rounds to -32769, stored as
    // 32767.
    const std::pair<const char *, int> writes[] = {
        {"0.1", 205}, {"16", -32768}, {"-0.0002", 0}, {"-16", -32768}, {"1", 2048},
        {"0.000244140625", 1}, {"-0.000244140625", -1}, {"32", 0}, {"-16.0005", 32767},
        {" 2.5 apples", 5120}, {"1e1", 20480}, {"1e300", 0},
    };
    for (const auto &w : writes) {
        // Starting from 7 lets the check tell a stored 0 from an output that was never written.
        int16_t v = 7;
        EXPECT_TRUE(TavParseFixed11(w.first, &v)) << w.first;
        EXPECT_EQ(v, w.second) << w.first;
    }
    // Text after the number is tolerated when a space ends the number, as in " 2.5 apples" above,
    // but letters directly behind the digits, an unfinished exponent or a lone sign make the text
    // invalid. "1e400" is refused because it exceeds the range of a double, whereas "1e300" is
    // still a number and merely wraps.
    for (const char *bad : {"", " ", "abc", "1.5e", "2abc", "1e400", "-"}) {
        int16_t v = 7;
        EXPECT_FALSE(TavParseFixed11(bad, &v)) << bad;
        // A refused text must leave the output as it was; the list setter relies on no element
        // being changed by an item that does not convert.
        EXPECT_EQ(v, 7) << bad;
    }
    EXPECT_EQ(TavFormatFixed11(205), "0.100098");
    EXPECT_EQ(TavFormatFixed11(-32768), "-16");
    EXPECT_EQ(TavFormatFixed11(1), "0.000488281");
    // The decimal point does not follow the process locale.
    if (UseCommaLocale()) {
        // With a locale that writes 1,5 this must still give "1.5": a comma would also be taken
        // for the separator between list items. 3072 / 2048 is 1.5.
        EXPECT_EQ(TavFormatFixed11(3072), "1.5");
        int16_t v = 0;
        EXPECT_TRUE(TavParseFixed11("1.5", &v));
        EXPECT_EQ(v, 3072);
    }
    // This stands outside the condition, so the process is back in the C locale for later tests
    // whether or not a comma locale could be set.
    UseCLocale();
}

// The items that a list setter reads are the items whose number the creator counts.
TEST(DeviceOps, ListItemsAgreeWithTheCreatorsCount)
{
    const TavOpInfo &info = *TavOpGetInfo(kTavOpIdStreamRtmpBitrate);
    // A comma ends an item, and what follows the last comma is an item only if it is not empty.
    // Hence "1,2," has two items and "," has one empty item, while the blanks in " 1 , 2 " stay
    // part of the items. Empty items are counted although they do not convert to a number.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"", {}},
        {"5", {"5"}},
        {"1,2", {"1", "2"}},
        {"1,2,", {"1", "2"}},
        {"1,,2,3", {"1", "", "2", "3"}},
        {",", {""}},
        {",,", {"", ""}},
        {" 1 , 2 ", {" 1 ", " 2 "}},
        {",1", {"", "1"}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string_view> items = TavListItems(c.first);
        EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), c.second) << c.first;
        std::vector<uint16_t> lengths;
        // The operation has one parameter, so the vector of texts holds just the list. The creator
        // and the setter must count alike: the setter refuses a list whose item count differs from
        // the record's, so a difference would create records that reject the very text they were
        // made for.
        ASSERT_TRUE(TavOpCreateLengths(info, std::vector<std::string>{c.first}, &lengths));
        EXPECT_EQ(lengths, (std::vector<uint16_t>{static_cast<uint16_t>(c.second.size())})) << c.first;
    }
}

// Counts beyond what a 16-bit size can carry make no record; the largest that fit do.
TEST(DeviceOps, CountsBeyondTheFormatMakeNoRecord)
{
    // The size field ends at 65535. One-byte lists start at offset 10: 10 + 65522 = 65532 fits,
    // and one more byte is rounded up to 65536. In the same way 12 + 2 * 32761 = 65534 for fixed
    // point, 12 + 4 * 16380 = 65532 for 32-bit values, 16 + 8 * 8189 = 65528 for 64-bit values, 8
    // + 4 * 16381 = 65532 for bit rates and 6 + 65526 = 65532 for the file name.
    const std::pair<uint16_t, uint16_t> largest[] = {
        {13, 65522}, {14, 65522}, {107, 65522}, {15, 32761}, {18, 32761},
        {16, 16380}, {17, 8189},  {458, 16381}, {461, 16381}, {448, 65526},
    };
    for (const auto &l : largest) {
        const uint16_t fits = l.second;
        const uint16_t over = static_cast<uint16_t>(l.second + 1);
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(l.first, 1, &fits));
        ASSERT_NE(w, nullptr) << l.first;
        // A size computed in 16 bits that wrapped round would come out small; the bound shows that
        // the record really has its full size. The smallest of these records, with 64-bit values,
        // is 65528 bytes long.
        EXPECT_GE(w->rawSize(), 65520) << l.first;
        // Every element of the largest list reads and sets inside the record.
        std::string out;
        const unsigned index = TavOpGetInfo(l.first)->paramCount - 1;
        EXPECT_TRUE(w->getParameterValue(index, out)) << l.first;
        // Operation 448 holds a text, not a list. Its getter returns the whole field, while its
        // setter needs room for a terminator as well, so writing back what was read is tried for
        // the lists only.
        if (l.first != 448) {
            EXPECT_TRUE(w->setParameterValue(index, out)) << l.first;
        }
        EXPECT_EQ(TavOpWrapperCreate(l.first, 1, &over), nullptr) << l.first;
    }
    // The limit applies to both lengths together with the 8 bytes before them: 8 + 65000 + 525 =
    // 65533 is rounded up to 65536 and is too large, while 524 gives 65532 and fits. Each length
    // alone would be acceptable.
    const uint16_t auth[2] = {65000, 525};
    EXPECT_EQ(TavOpWrapperCreate(kTavOpIdStreamRtmpAuthentication, 2, auth), nullptr);
    const uint16_t authFits[2] = {65000, 524};
    std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(kTavOpIdStreamRtmpAuthentication, 2, authFits));
    EXPECT_NE(w, nullptr);
}

// A record wrapped without the parser's checks, whose count reaches past its size field:
// the list reads and writes nothing.
TEST(DeviceOps, ListsNeverReachPastTheSizeField)
{
    // In each record the count asks for more than the size field allows. The first is 12 bytes
    // long with three 32-bit values starting at offset 12, which would need 24; the third ends at
    // 10, before its 64-bit values would even begin at 16.
    for (const char *hex : {"0C001000 01020300 0300 AAAA", "0C00CA01 0500AAAA AAAAAAAA",
                            "0A001100 01020300 0100", "0800CA01 0100AAAA"}) {
        const Bytes record = Hex(hex);
        const uint16_t id = static_cast<uint16_t>(record[2] | record[3] << 8);
        unsigned char *block = MallocBytes(record);
        // Only the id and the block are passed, so the record's own size field is the one limit
        // the wrapper has. The wrapper owns the block from here on.
        std::unique_ptr<TavOpWrapper> w(TavOpWrapRecord(id, block));
        ASSERT_NE(w, nullptr) << hex;
        const unsigned index = TavOpGetInfo(id)->paramCount - 1;
        // The output starts with other text, so the check shows that a failed read clears it and
        // does not leave an old value behind.
        std::string out = "stale";
        EXPECT_FALSE(w->getParameterValue(index, out)) << hex;
        EXPECT_EQ(out, "");
        // Five items match the count in the second record, so there the refusal comes from the
        // size field and not from the item count.
        EXPECT_FALSE(w->setParameterValue(index, "1, 2, 3, 4, 5")) << hex;
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << hex;
    }
    // Too short to hold the count itself.
    const Bytes shortRecord = Hex("0800 1000 01020300");
    // The record ends at offset 8, exactly where the count of a CameraControl32Bit record would
    // start. The list is therefore unreadable, but the address at offset 4 lies inside the size
    // and can still be read.
    std::unique_ptr<TavOpWrapper> w(TavOpWrapRecord(16, MallocBytes(shortRecord)));
    std::string out;
    EXPECT_FALSE(w->getParameterValue(4, out));
    EXPECT_TRUE(w->getParameterValue(0, out));
    EXPECT_EQ(out, "1");
}

// Behaviour particular to single operations.
using StepCase = OpStep;

// A step gives a starting record, the call, the parameter index, the text to set or to expect, the
// result of the call and, for Set, the record afterwards; Get steps pass nullptr there. The AA
// bytes are filler: where they are still in the expected record, the setter must not have written.
void RunSteps(const std::vector<StepCase> &cases) { RunOpSteps(cases); }

constexpr auto Get = StepCase::Get;
constexpr auto Set = StepCase::Set;

// Writing a list is not all or nothing. The item count is checked first and a wrong count changes
// nothing, but after that items are stored one by one until one fails. So "1," is a single item
// and is refused untouched against a count of 2, while "1, " has a second item of one blank: the 1
// is stored and the call still returns false.
TEST(DeviceOps, CameraControlCases)
{
    // An item is parsed in a wider type and then cut to its element. For the 8-bit and 16-bit
    // lists the parse range is int: 255 is accepted for a signed byte and reads back as -1, but
    // 2147483648 is refused. The 32-bit list has no wider range to cut from, so 4294967295 is
    // refused and does not become -1.
    RunSteps({
        // Address, category, parameter: int read, low byte kept.
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 0, "300", true, "10000D00 2CAAAAAA 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 0, "-1", true, "10000D00 FFAAAAAA 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 1, "7abc", true, "10000D00 AA07AAAA 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 2, "abc", false, "10000D00 AAAAAAAA 0300 AAAAAAAAAAAA"},
        {"10000D00 FFFFFFFF 0300 AAAAAAAAAAAA", Get, 2, "255", true, nullptr},
        // Action.
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 3, "Set", true, "10000D00 AAAAAA00 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 3, "Offset", true, "10000D00 AAAAAA01 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAAAA 0300 AAAAAAAAAAAA", Set, 3, "set", false, "10000D00 AAAAAAAA 0300 AAAAAAAAAAAA"},
        {"10000D00 AAAAAA02 0300 AAAAAAAAAAAA", Get, 3, "", false, nullptr},
        {"10000D00 AAAAAA01 0300 AAAAAAAAAAAA", Get, 3, "Offset", true, nullptr},
        // Value counts: the item count must be the record's.
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1, 2", true, "10000F00 01020300 0200 01000200AAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1,2,", true, "10000F00 01020300 0200 01000200AAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "5", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1,,2", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1, 2, 3", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        // An item that does not convert stops there, the items before it set.
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "7, x", false, "10000F00 01020300 0200 0700AAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "x, 7", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1,", false, "10000F00 01020300 0200 AAAAAAAAAAAA"},
        {"10000F00 01020300 0200 AAAAAAAAAAAA", Set, 4, "1, ", false, "10000F00 01020300 0200 0100AAAAAAAA"},
        // Count 0.
        {"0C000F00 01020300 0000 AAAA", Get, 4, "", true, nullptr},
        {"0C000F00 01020300 0000 AAAA", Set, 4, "", true, "0C000F00 01020300 0000 AAAA"},
        {"0C000F00 01020300 0000 AAAA", Set, 4, " ", false, "0C000F00 01020300 0000 AAAA"},
        // Element types: widths, signs and parse ranges.
        {"10000F00 01020300 0300 AAAAAAAAAAAA", Set, 4, "1, -2, 40000", true, "10000F00 01020300 0300 0100FEFF409C"},
        {"10000F00 01020300 0300 0100FEFF409C", Get, 4, "1, -2, -25536", true, nullptr},
        {"0C000E00 01020300 0100 AAAA", Set, 4, "255", true, "0C000E00 01020300 0100 FFAA"},
        {"0C000E00 01020300 0100 FFAA", Get, 4, "-1", true, nullptr},
        {"0C006B00 01020300 0100 AAAA", Set, 4, "-1", true, "0C006B00 01020300 0100 FFAA"},
        {"0C006B00 01020300 0100 FFAA", Get, 4, "255", true, nullptr},
        {"0C006B00 01020300 0200 4869", Get, 4, "72, 105", true, nullptr},
        {"0C000E00 01020300 0100 AAAA", Set, 4, "2147483648", false, "0C000E00 01020300 0100 AAAA"},
        {"10001000 01020300 0100 AAAA AAAAAAAA", Set, 4, "-2147483649", false, "10001000 01020300 0100 AAAA AAAAAAAA"},
        {"10001000 01020300 0100 AAAA AAAAAAAA", Set, 4, "4294967295", false, "10001000 01020300 0100 AAAA AAAAAAAA"},
        {"18001100 01020300 0100 AAAAAAAAAAAA AAAAAAAAAAAAAAAA", Set, 4, "9223372036854775807", true,
         "18001100 01020300 0100 AAAAAAAAAAAA FFFFFFFFFFFFFF7F"},
        {"18001100 01020300 0100 AAAAAAAAAAAA AAAAAAAAAAAAAAAA", Set, 4, "9223372036854775808", false,
         "18001100 01020300 0100 AAAAAAAAAAAA AAAAAAAAAAAAAAAA"},
        {"18001100 01020300 0100 AAAAAAAAAAAA FFFFFFFFFFFFFF7F", Get, 4, "9223372036854775807", true, nullptr},
        // Fixed point with 11 fraction bits.
        {"0E001200 01020300 0100 AAAA AAAA", Set, 4, "0.1", true, "0E001200 01020300 0100 AAAA CD00"},
        {"0E001200 01020300 0100 AAAA CD00", Get, 4, "0.100098", true, nullptr},
        {"0E001200 01020300 0100 AAAA AAAA", Set, 4, "0.100098", true, "0E001200 01020300 0100 AAAA CD00"},
        {"0E001200 01020300 0100 AAAA AAAA", Set, 4, "16", true, "0E001200 01020300 0100 AAAA 0080"},
        {"0E001200 01020300 0100 AAAA 0080", Get, 4, "-16", true, nullptr},
        {"0E001200 01020300 0100 AAAA AAAA", Set, 4, "-0.0002", true, "0E001200 01020300 0100 AAAA 0000"},
        {"0E001200 01020300 0100 AAAA AAAA", Set, 4, "x", false, "0E001200 01020300 0100 AAAA AAAA"},
        // Past the parameters.
        {"10000D00 01020300 0300 AAAAAAAAAAAA", Get, 5, "", false, nullptr},
        {"10000D00 01020300 0300 AAAAAAAAAAAA", Set, 5, "1", false, "10000D00 01020300 0300 AAAAAAAAAAAA"},
    });
}

// The signed fields accept texts above their range and read back negative: velocity 200 is stored
// as C8 and shows as -56, position 40000 as 409C and shows as -25536. Callers cannot expect the
// text they set to be the text they get.
TEST(DeviceOps, SerialDeviceCases)
{
    // The baud rate is parsed as an unsigned 32-bit number, which lets "-1" wrap to 4294967295 but
    // refuses 4294967296. Port functions are stored as 0 None, 1 PtzVisca and 2 Gvg100; setting
    // needs the exact name, not its number or another case, and reading a value without a name,
    // such as 3, returns false with an empty text.
    RunSteps({
        {"0800ED00 AAAAAAAA", Set, 0, "1", true, "0800ED00 01AAAAAA"},
        {"0800ED00 AAAAAAAA", Set, 1, "-100", true, "0800ED00 AA9CAAAA"},
        {"0800ED00 019CAAAA", Get, 1, "-100", true, nullptr},
        {"0800ED00 AAAAAAAA", Set, 1, "200", true, "0800ED00 AAC8AAAA"},
        {"0800EE00 AAC8AAAA", Get, 1, "-56", true, nullptr},
        {"0C00F200 AAAAAAAA AAAAAAAA", Set, 1, "40000", true, "0C00F200 AAAA409C AAAAAAAA"},
        {"0C00F200 AAAA409C AAAAAAAA", Get, 1, "-25536", true, nullptr},
        {"0C00F200 AAAAAAAA AAAAAAAA", Set, 2, "-1", true, "0C00F200 AAAAAAAA FFFFAAAA"},
        {"0C00F200 AAAAAAAA FFFFAAAA", Get, 2, "-1", true, nullptr},
        {"0C00F200 AAAAAAAA AAAAAAAA", Get, 3, "", false, nullptr},
        {"0800F100 AAAAAAAA", Set, 1, "5", true, "0800F100 AAAA0500"},
        // No parameters.
        {"0400F400", Get, 0, "", false, nullptr},
        {"0400F400", Set, 0, "1", false, "0400F400"},
        // Baud rate: unsigned 32-bit parse.
        {"0800F500 AAAAAAAA", Set, 0, "9600", true, "0800F500 80250000"},
        {"0800F500 AAAAAAAA", Set, 0, "4294967295", true, "0800F500 FFFFFFFF"},
        {"0800F500 FFFFFFFF", Get, 0, "4294967295", true, nullptr},
        {"0800F500 AAAAAAAA", Set, 0, "-1", true, "0800F500 FFFFFFFF"},
        {"0800F500 AAAAAAAA", Set, 0, "4294967296", false, "0800F500 AAAAAAAA"},
        {"0800F500 AAAAAAAA", Set, 0, "fast", false, "0800F500 AAAAAAAA"},
        {"0800F500 AAAAAAAA", Get, 1, "", false, nullptr},
        // GVG reads.
        {"0800F800 AAAAAAAA", Set, 0, "256", true, "0800F800 00AAAAAA"},
        {"0800F800 AAAAAAAA", Set, 0, "3abc", true, "0800F800 03AAAAAA"},
        {"0800F800 AAAAAAAA", Set, 1, "260", true, "0800F800 AA04AAAA"},
        {"0800F900 01AAAAAA", Get, 1, "", false, nullptr},
        {"0800F900 01AAAAAA", Set, 1, "1", false, "0800F900 01AAAAAA"},
        // Serial port function.
        {"08000301 AAAAAAAA", Set, 1, "PtzVisca", true, "08000301 AA01AAAA"},
        {"08000301 AAAAAAAA", Set, 1, "Gvg100", true, "08000301 AA02AAAA"},
        {"08000301 AAAAAAAA", Set, 1, "None", true, "08000301 AA00AAAA"},
        {"08000301 AAAAAAAA", Set, 1, "ptzvisca", false, "08000301 AAAAAAAA"},
        {"08000301 AAAAAAAA", Set, 1, "1", false, "08000301 AAAAAAAA"},
        {"08000301 0000AAAA", Get, 1, "None", true, nullptr},
        {"08000301 0003AAAA", Get, 1, "", false, nullptr},
        {"08000301 00FFAAAA", Get, 1, "", false, nullptr},
        {"08000301 0002AAAA", Get, 2, "", false, nullptr},
    });
}

// Booleans are not symmetrical. Only the exact text "True" stores 1, any other text shown here
// stores 0 and still returns true, so "true" switches the loop off. When reading, a nonzero byte
// such as 02 counts as True.
TEST(DeviceOps, DiskRecorderCases)
{
    // Speed is a signed number with 16 fraction bits: 100 * 65536 is 0x00640000, bytes 00006400,
    // and -0.5 is 0xFFFF8000, bytes 0080FFFF. The index keeps the low 16 bits, so 70000 (0x11170)
    // becomes 0x1170. Integer texts may have letters right behind the digits, so "12abc" gives 12,
    // unlike the fixed-point parser. The same bytes FFFF read as -1 for the signed slot index and
    // as 65535 for the unsigned frame delay.
    RunSteps({
        {"08001501 AAAAAAAA", Set, 1, "true", true, "08001501 AAAA00AA"},
        {"08001501 AAAA00AA", Get, 1, "False", true, nullptr},
        {"08001501 AAAA00AA", Set, 1, "True", true, "08001501 AAAA01AA"},
        // The recorder's index: 16 bits.
        {"08001701 AAAAAAAA", Set, 0, "70000", true, "08001701 7011AAAA"},
        {"08001701 AAAAAAAA", Set, 0, "abc", false, "08001701 AAAAAAAA"},
        {"08001701 AAAAAAAA", Set, 0, "12abc", true, "08001701 0C00AAAA"},
        {"08001701 AAAAAAAA", Set, 0, " 7", true, "08001701 0700AAAA"},
        {"08001701 0700AAAA", Get, 1, "", false, nullptr},
        {"08001801 0700AAAA", Set, 1, "1", false, "08001801 0700AAAA"},
        // Time code bytes.
        {"0C001301 AAAAAAAA AAAAAAAA", Set, 1, "300", true, "0C001301 AAAA2CAA AAAAAAAA"},
        {"0C001301 AAAAAAAA AAAAAAAA", Set, 2, "-1", true, "0C001301 AAAAAAFF AAAAAAAA"},
        {"0C001301 AAAAAAFF AAAAAAAA", Get, 2, "255", true, nullptr},
        {"0C001201 AAAAAAAA AAAA1DAA", Get, 5, "29", true, nullptr},
        {"0C001201 AAAAAAAA AAAAAAAA", Set, 5, "30", true, "0C001201 AAAAAAAA AAAA1EAA"},
        {"0C001201 AAAAAAAA AAAAAAAA", Get, 6, "", false, nullptr},
        {"0C001201 AAAA02AA AAAAAAAA", Get, 1, "True", true, nullptr},
        // Signed and unsigned numbers.
        {"0C001101 AAAAAAAA AAAAAAAA", Set, 1, "-1", true, "0C001101 AAAAAAAA FFFFFFFF"},
        {"0C001101 AAAAAAAA FFFFFFFF", Get, 1, "-1", true, nullptr},
        {"0C001101 AAAAAAAA AAAAAAAA", Set, 1, "2147483648", false, "0C001101 AAAAAAAA AAAAAAAA"},
        {"08001C01 AAAAAAAA", Set, 1, "-1", true, "08001C01 AAAAFFFF"},
        {"08001C01 AAAAFFFF", Get, 1, "-1", true, nullptr},
        {"08001E01 AAAAAAAA", Set, 1, "-1", true, "08001E01 AAAAFFFF"},
        {"08001E01 AAAAFFFF", Get, 1, "65535", true, nullptr},
        {"0C001001 AAAAAAAA AAAAAAAA", Set, 1, "4294967295", true, "0C001001 AAAAAAAA FFFFFFFF"},
        {"0C001001 AAAAAAAA FFFFFFFF", Get, 1, "4294967295", true, nullptr},
        {"0C001001 AAAAAAAA AAAAAAAA", Set, 1, "4294967296", false, "0C001001 AAAAAAAA AAAAAAAA"},
        // Speed in 16.16.
        {"0C001601 AAAAAAAA AAAAAAAA", Set, 1, "100", true, "0C001601 AAAAAAAA 00006400"},
        {"0C001601 AAAAAAAA AAAAAAAA", Set, 1, "-0.5", true, "0C001601 AAAAAAAA 0080FFFF"},
        {"0C001601 AAAAAAAA 0080FFFF", Get, 1, "-0.5", true, nullptr},
        {"0C001601 AAAAAAAA AAAAAAAA", Set, 1, "0", true, "0C001601 AAAAAAAA 00000000"},
        {"0C001601 AAAAAAAA AAAAAAAA", Set, 1, "fast", false, "0C001601 AAAAAAAA AAAAAAAA"},
        // Input names.
        {"08001A01 AAAAAAAA", Set, 1, "Camera1", true, "08001A01 AAAA0100"},
        {"08001A01 AAAAAAAA", Set, 1, "camera1", false, "08001A01 AAAAAAAA"},
        {"08001A01 AAAA2900", Get, 1, "", false, nullptr},
        {"08001A01 AAAA4E1F", Get, 1, "Auxiliary14", true, nullptr},
    });
}

// A text setter writes the text and its terminator and leaves the rest of the field, while the
// getter returns the field at its full length. After "abc" in a 6-byte field the getter therefore
// also gives the two old bytes behind the NUL. A text as long as the field is refused because the
// terminator would not fit; for the same reason a field of length 0 refuses even "", though it
// reads as an empty text.
TEST(DeviceOps, RecordingAndStreamingCases)
{
    // Expected texts with a NUL inside are built with an explicit length, since they would
    // otherwise end at the NUL. The password's place depends on the user name's length field, not
    // on its text: with length 4 it starts at 8 + 4 = 12. In "-1, 4294967296" the first rate wraps
    // and is stored before the second overflows, so the call fails with the record partly changed.
    RunSteps({
        // A text field of 6 bytes.
        {"0C00C001 0600 AAAAAAAAAAAA", Set, 0, "abcde", true, "0C00C001 0600 616263646500"},
        {"0C00C001 0600 616263646500", Get, 0, std::string("abcde\0", 6), true, nullptr},
        {"0C00C001 0600 AAAAAAAAAAAA", Set, 0, "abcdef", false, "0C00C001 0600 AAAAAAAAAAAA"},
        {"0C00C001 0600 AAAAAAAAAAAA", Set, 0, "abc", true, "0C00C001 0600 61626300AAAA"},
        {"0C00C001 0600 61626300AAAA", Get, 0, std::string("abc\0\xAA\xAA", 6), true, nullptr},
        // Lengths 1 and 0.
        {"0800C501 0100 AAAA", Set, 0, "", true, "0800C501 0100 00AA"},
        {"0800C601 0000 AAAA", Set, 0, "", false, "0800C601 0000 AAAA"},
        {"0800CB01 0000 AAAA", Get, 0, "", true, nullptr},
        // Authentication: the password follows the user name.
        {"1400CE01 0400 0600 AAAAAAAA AAAAAAAAAAAA AAAA", Set, 0, "bob", true,
         "1400CE01 0400 0600 626F6200 AAAAAAAAAAAA AAAA"},
        {"1400CE01 0400 0600 AAAAAAAA AAAAAAAAAAAA AAAA", Set, 1, "pa55w", true,
         "1400CE01 0400 0600 AAAAAAAA 706135357700 AAAA"},
        {"1400CE01 0400 0600 AAAAAAAA AAAAAAAAAAAA AAAA", Set, 1, "pa55wd", false,
         "1400CE01 0400 0600 AAAAAAAA AAAAAAAAAAAA AAAA"},
        {"1400CE01 0400 0600 626F6200 706135357700 AAAA", Get, 0, std::string("bob\0", 4), true, nullptr},
        {"1400CE01 0400 0600 626F6200 706135357700 AAAA", Get, 1, std::string("pa55w\0", 6), true, nullptr},
        {"1400CE01 0400 0600 626F6200 706135357700 AAAA", Get, 2, "", false, nullptr},
        // Bit rates.
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, "6000000, 3000000", true,
         "1000CA01 0200AAAA 808D5B00 C0C62D00"},
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, "6000000,3000000,", true,
         "1000CA01 0200AAAA 808D5B00 C0C62D00"},
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, "6000000", false,
         "1000CA01 0200AAAA AAAAAAAA AAAAAAAA"},
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, "fast, slow", false,
         "1000CA01 0200AAAA AAAAAAAA AAAAAAAA"},
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, ",5", false,
         "1000CA01 0200AAAA AAAAAAAA AAAAAAAA"},
        {"1000CA01 0200AAAA AAAAAAAA AAAAAAAA", Set, 0, "-1, 4294967296", false,
         "1000CA01 0200AAAA FFFFFFFF AAAAAAAA"},
        {"1000CD01 0200AAAA FFFFFFFF 00000000", Get, 0, "4294967295, 0", true, nullptr},
        {"0800CA01 0000AAAA", Get, 0, "", true, nullptr},
        {"0800CA01 0000AAAA", Set, 0, "", true, "0800CA01 0000AAAA"},
        {"0800CA01 0000AAAA", Set, 0, "1", false, "0800CA01 0000AAAA"},
        // Drives and switches.
        {"0800C101 AAAAAAAA", Set, 0, "7", true, "0800C101 07000000"},
        {"0800C101 07000000", Get, 0, "7", true, nullptr},
        {"0800C201 AAAAAAAA", Set, 0, "disk", false, "0800C201 AAAAAAAA"},
        {"0800BF01 AAAAAAAA", Set, 0, "true", true, "0800BF01 00AAAAAA"},
        {"0800BF01 00AAAAAA", Get, 0, "False", true, nullptr},
        {"0800CF01 05AAAAAA", Get, 0, "True", true, nullptr},
        {"0400C401", Get, 0, "", false, nullptr},
        {"0400C401", Set, 0, "True", false, "0400C401"},
        {"0800BE01 01AAAAAA", Get, 1, "", false, nullptr},
    });
}

// The start time is stored as given, without limits for hours, minutes or frames: 75 minutes
// becomes 4B. Only the width of the field cuts a number, so clock 256 becomes clock 0 and size
// 70000 becomes 0x1170.
TEST(DeviceOps, DisplayClockCases)
{
    // Opacity and position have the same width but differ in sign: "-1" for opacity reads back as
    // 65535, while -100 for a position reads back unchanged. Modes are stored as 0 Countdown, 1
    // Countup and 2 TimeOfDay, and 3 has no name, so reading it fails. "yes" is accepted for a
    // Boolean and stores 0.
    RunSteps({
        {"0800DE01 AAAAAAAA", Set, 0, "256", true, "0800DE01 00AAAAAA"},
        {"0800DE01 AAAAAAAA", Set, 0, "abc", false, "0800DE01 AAAAAAAA"},
        {"0800D901 AAAAAAAA", Set, 1, "-100", true, "0800D901 AAAA9CFF"},
        {"0800D901 AAAA9CFF", Get, 1, "-100", true, nullptr},
        {"0800DA01 AAAAAAAA", Set, 1, "40000", true, "0800DA01 AAAA409C"},
        {"0800DA01 AAAA409C", Get, 1, "-25536", true, nullptr},
        {"0800D801 AAAAAAAA", Set, 1, "-1", true, "0800D801 AAAAFFFF"},
        {"0800D801 AAAAFFFF", Get, 1, "65535", true, nullptr},
        {"0800D701 AAAAAAAA", Set, 1, "70000", true, "0800D701 AAAA7011"},
        // Mode names.
        {"0800DD01 AAAAAAAA", Set, 1, "TimeOfDay", true, "0800DD01 AA02AAAA"},
        {"0800DD01 AAAAAAAA", Set, 1, "Countdown", true, "0800DD01 AA00AAAA"},
        {"0800DD01 AAAAAAAA", Set, 1, "timeofday", false, "0800DD01 AAAAAAAA"},
        {"0800DD01 AA01AAAA", Get, 1, "Countup", true, nullptr},
        {"0800DD01 AA03AAAA", Get, 1, "", false, nullptr},
        // Start time.
        {"0C00DC01 AAAAAAAA AAAAAAAA", Set, 4, "25", true, "0C00DC01 AAAAAAAA 19AAAAAA"},
        {"0C00DC01 AAAAAAAA AAAAAAAA", Set, 2, "75", true, "0C00DC01 AAAA4BAA AAAAAAAA"},
        {"0C00DC01 AAAAAAAA AAAAAAAA", Get, 5, "", false, nullptr},
        // Booleans.
        {"0800DB01 AAAAAAAA", Set, 1, "False", true, "0800DB01 AA00AAAA"},
        {"0800DB01 AAAAAAAA", Set, 1, "yes", true, "0800DB01 AA00AAAA"},
        {"0800D601 AAAAAAAA", Set, 1, "True", true, "0800D601 AA01AAAA"},
        // Commands carry the clock alone.
        {"0800E101 01AAAAAA", Get, 1, "", false, nullptr},
        {"0800E001 01AAAAAA", Set, 1, "1", false, "0800E001 01AAAAAA"},
    });
}

} // namespace
