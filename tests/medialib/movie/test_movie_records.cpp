// avcC and hvcC records: rebuilt from the parameter sets of x264 and x265 streams they match
// what ffmpeg's muxer wrote, and malformed records are refused with their texts.
#include "MovieTestSupport.h"
#include "QTConfigurationRecords.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace VynQTMovie;
using movietest::runTool;

namespace {

// Encodes 0.2 seconds at 25 fps, five frames, of a generated pattern with the given codec
// arguments and returns the configuration record the demuxer reports for it. A failed ffmpeg run
// adds a test failure and returns an empty vector, so callers check for empty before parsing.
std::vector<uint8_t> configOf(const QStringList& codec, const char* ext)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/s." + ext;
    QStringList args = {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.2"};
    args << codec << QString::fromStdString(path);
    const auto made = runTool("ffmpeg", args);
    if (made.exitCode != 0) {
        ADD_FAILURE() << made.why;
        return {};
    }
    return movietest::demux(path, MediaLib::ClipFormat()).videoConfig;
}

// Returns the text of an E, or of a type derived from it, thrown by f. Other exception types pass
// through and fail the test, so the template argument checks the class as well as the message.
template <typename E>
std::string what(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

TEST(MovieConfigRecords, AvcRecordsRebuildByteForByte)
{
    for (const char* profile : {"main", "high"}) {
        auto record = configOf({"-c:v", "libx264", "-profile:v", profile, "-pix_fmt", "yuv420p"}, "mp4");
        ASSERT_FALSE(record.empty()) << profile;
        AVCConfigurationRecordDeserialiser d;
        d.deserialise(record);
        // These counts guard the [0] accesses below.
        ASSERT_EQ(d.getSPSNals().size(), 1u);
        ASSERT_EQ(d.getPPSNals().size(), 1u);
        AVCConfigurationRecordSerialiser s((unsigned char)d.getLengthSize());
        s.appendSPSNal(d.getSPSNals()[0].data(), d.getSPSNals()[0].size());
        s.appendPPSNal(d.getPPSNals()[0].data(), d.getPPSNals()[0].size());
        // Extensions are left out for Main and counted for High.
        uint8_t ext[4] = {0x6d, 1, 2, 3};
        // serialise() has to drop the extension for Main, or the result would be longer than the
        // record it is compared with.
        if (std::string(profile) == "main")
            s.appendSPSExtNal(ext, sizeof(ext));
        EXPECT_EQ(s.serialise(), record) << profile;
    }
}

TEST(MovieConfigRecords, HevcRecordsCarryTheStreamsParameterSets)
{
    auto record = configOf({"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p"}, "mp4");
    ASSERT_FALSE(record.empty());
    HEVCConfigurationRecordDeserialiser d;
    d.deserialise(record);
    ASSERT_EQ(d.getVPSNals().size(), 1u);
    ASSERT_EQ(d.getSPSNals().size(), 1u);
    ASSERT_EQ(d.getPPSNals().size(), 1u);
    HEVCConfigurationRecordSerialiser s((unsigned char)d.getLengthSize());
    s.appendVPSNal(d.getVPSNals()[0].data(), d.getVPSNals()[0].size());
    s.appendSPSNal(d.getSPSNals()[0].data(), d.getSPSNals()[0].size());
    s.appendPPSNal(d.getPPSNals()[0].data(), d.getPPSNals()[0].size());
    auto ours = s.serialise();
    // Profile, compatibility, constraint and level fields as ffmpeg read them from the SPS.
    EXPECT_EQ(std::vector<uint8_t>(ours.begin() + 1, ours.begin() + 13),
              std::vector<uint8_t>(record.begin() + 1, record.begin() + 13));
    // Only the low two bits of byte 16 hold the chroma format; the rest are reserved.
    EXPECT_EQ(ours[16] & 3, record[16] & 3);
    // Byte 22 counts the NAL arrays: one each for VPS, SPS and PPS.
    EXPECT_EQ(ours[22], 3);
    HEVCConfigurationRecordDeserialiser back;
    back.deserialise(ours);
    EXPECT_EQ(back.getVPSNals(), d.getVPSNals());
    EXPECT_EQ(back.getSPSNals(), d.getSPSNals());
    EXPECT_EQ(back.getPPSNals(), d.getPPSNals());
    EXPECT_EQ(back.getLengthSize(), d.getLengthSize());
    // A second SPS goes onto a serialiser that has already produced a record. The append is
    // accepted and the next serialise() refuses it.
    s.appendSPSNal(d.getSPSNals()[0].data(), d.getSPSNals()[0].size());
    EXPECT_EQ(what<std::runtime_error>([&] { s.serialise(); }), "Exactly 1 SPS Required");
}

TEST(MovieConfigRecords, BadInputIsRefusedWithItsText)
{
    // An SPS header that stops before its level byte. Appending it succeeds; the length is checked
    // in serialise().
    uint8_t sps3[3] = {0x67, 100, 0};
    AVCConfigurationRecordSerialiser a(4);
    EXPECT_EQ(what<std::invalid_argument>([&] { a.serialise(); }), "No SPS provided");
    a.appendSPSNal(sps3, 3);
    EXPECT_EQ(what<std::invalid_argument>([&] { a.serialise(); }), "Invalid SPS NAL length");
    // High profile with an Exp-Golomb field cut short.
    uint8_t cut[5] = {0x67, 100, 0, 30, 0x00};
    AVCConfigurationRecordSerialiser b(4);
    b.appendSPSNal(cut, sizeof(cut));
    EXPECT_EQ(what<std::invalid_argument>([&] { b.serialise(); }), "Invalid SPS NAL length");
    AVCConfigurationRecordSerialiser c(4);
    // The count is checked on append, so 32 copies of an SPS that serialise() would refuse still
    // go in, and the 33rd throws.
    for (int i = 0; i < 32; ++i)
        c.appendSPSNal(cut, sizeof(cut));
    EXPECT_EQ(what<std::invalid_argument>([&] { c.appendSPSNal(cut, sizeof(cut)); }),
              "Number of sequence parameter sets exceeded");
    AVCConfigurationRecordDeserialiser d;
    EXPECT_EQ(what<std::invalid_argument>([&] { d.deserialise({0, 1, 2, 3, 4, 5}); }),
              "Configuration version not supported");
    // 0xE1 announces one SPS in its low five bits and 0x0020 gives it 32 bytes, but only 0x67
    // follows.
    EXPECT_THROW(d.deserialise({1, 77, 0, 30, 0xFF, 0xE1, 0x00, 0x20, 0x67}), std::out_of_range);
    // A 23-byte hvcC header announcing one array, then an array of NAL type 35 with a count of 1.
    // VPS, SPS and PPS are types 32 to 34.
    std::vector<uint8_t> h(23, 0);
    h[0] = 1;
    h[22] = 1;
    h.push_back(35);
    h.push_back(0);
    h.push_back(1);
    HEVCConfigurationRecordDeserialiser e;
    EXPECT_EQ(what<std::invalid_argument>([&] { e.deserialise(h); }), "Invalid NAL type in configuration bytes");
    std::vector<unsigned char> bits;
    unsigned char partial = 0;
    int free = 8;
    // Three bits hold at most 7, so the value 8 does not fit.
    EXPECT_EQ(what<std::invalid_argument>([&] { pushBits(bits, partial, free, 3, 8); }), "H26x: pushBits data too large");
    unsigned long pos = 0;
    // Forty zero bits contain no 1 to end the Exp-Golomb prefix. The cut SPS above has only eight,
    // so it runs out of data instead.
    uint8_t zeros[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(what<std::invalid_argument>([&] { readUnsignedExpgolomb(zeros, 5, pos); }), "Too many preceding zeros");
}

} // namespace
