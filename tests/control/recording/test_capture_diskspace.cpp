// The disk-space monitor: byte rates over every format of the estimate, the start check, the low
// and critical signals with scripted free space, and statvfs against df.
#include "CaptureDiskSpaceMonitor.h"

#include "Waits.h"

#include "OutsideTool.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using MediaLib::ClipFormat;
using MediaLib::ImageFormat;

namespace {

// The frame rate is scale over duration: 1 and 25 give 25 frames a second, 1001 and 30000 give
// 29.97. The row size is not set here, so the monitor has to work it out from type and width;
// RowSizeGivenWins sets it by hand afterwards.
ClipFormat formatOf(ImageFormat::Formats type, uint32_t w, uint32_t h, int64_t duration, int64_t scale,
                    uint32_t fieldOrder = 1, const char* parameters = "")
{
    ClipFormat f;
    f.image.type = type;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = fieldOrder;
    f.image.encodingParameters = parameters;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    return f;
}

// One row of the table: the expected rate is written out as arithmetic, so that a failing row
// shows which factor differs.
struct RateCase {
    const char* name;
    ClipFormat format;
    unsigned long bytesPerSecond; // of the estimate
};

class ByteRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ByteRates, EstimateMatchesTheFormula)
{
    CaptureDiskSpaceMonitor m(nullptr);
    m.setClipFormat(GetParam().format);
    // The estimate for one second is the rate itself, and both warning points are multiples of it:
    // 300 seconds for low, 30 for critical. For YUV8_1080p25 the rate is 103680000, which makes
    // them 31104000000 and 3110400000.
    EXPECT_EQ(m.estimateDiskSpaceRequired(1), GetParam().bytesPerSecond);
    EXPECT_EQ(m.lowPoint(), 300ull * GetParam().bytesPerSecond);
    EXPECT_EQ(m.criticallyLowPoint(), 30ull * GetParam().bytesPerSecond);
}

// A row of 1920 pixels at two bytes each is 3840 bytes.
const unsigned long k1080yuv25 = 3840ul * 1080 * 25;

// Fractional rates count as the next whole one, so 30000/1001 becomes 30. The H264 rows take the
// third field as kilobits: 6000 * 1000 / 8 = 750000 bytes, and "12x4" reads as 12, giving 1500.
// Packed 10-bit rows are padded: 1280 YUV pixels take 27 blocks of 128 bytes, and 100 RGB pixels
// go from 400 to 512 bytes. Field order 3 halves the YUV rate, while the DVCPRO row with field
// order 2 keeps its full rate.
INSTANTIATE_TEST_SUITE_P(
    Formats, ByteRates,
    ::testing::Values(
        RateCase{"YUV8_1080p25", formatOf(ImageFormat::YUV8Bit, 1920, 1080, 1, 25), k1080yuv25},
        RateCase{"ProRes_1080p25", formatOf(ImageFormat::PRORES422, 1920, 1080, 1, 25), 2ul * 1920 * 1080 * 25 / 10},
        RateCase{"MJPEG_1080p25", formatOf(ImageFormat::MJPEG, 1920, 1080, 1, 25), 2ul * 1920 * 1080 * 25 / 20},
        RateCase{"DVCPRO_1080i2997", formatOf(ImageFormat::DVCPRO, 1920, 1080, 1001, 30000, 2),
                 2ul * 1920 * 1080 * 30 / 10},
        RateCase{"H264_1;3;6000", formatOf(ImageFormat::H264, 1920, 1080, 1, 25, 1, "1;3;6000"), 750000},
        RateCase{"H264_fourth_field_ignored", formatOf(ImageFormat::H264, 1920, 1080, 1, 25, 1, "1;3;60;99"), 7500},
        RateCase{"H264_stops_at_letter", formatOf(ImageFormat::H264, 1920, 1080, 1, 25, 1, "1;3;12x4"), 1500},
        RateCase{"H264_empty", formatOf(ImageFormat::H264, 1920, 1080, 1, 25), 0},
        RateCase{"RGB8", formatOf(ImageFormat::RGB8Bit, 100, 10, 1, 24), 3ul * 100 * 10 * 24},
        RateCase{"BGRA8_5994", formatOf(ImageFormat::BGRA8Bit, 100, 10, 1001, 60000), 4ul * 100 * 10 * 60},
        RateCase{"NV12", formatOf(ImageFormat::NV12, 100, 10, 1, 50), 2ul * 100 * 10 * 50},
        RateCase{"YUV10_1280", formatOf(ImageFormat::YUV10Bit, 1280, 720, 1, 50), 128ul * 27 * 720 * 50},
        RateCase{"R10B_1920", formatOf(ImageFormat::R10B, 1920, 1080, 1001, 24000), 7680ul * 1080 * 24},
        RateCase{"RGB10_100_rounded", formatOf(ImageFormat::RGB10Bit, 100, 10, 1, 30), 512ul * 10 * 30},
        RateCase{"YUV8_interlaced_halved", formatOf(ImageFormat::YUV8Bit, 1920, 1080, 1, 25, 3), k1080yuv25 / 2},
        RateCase{"unknown_type_falls_back", formatOf(ImageFormat::Anything, 10, 10, 1, 25), 2ul * 10 * 10 * 25},
        RateCase{"zero_duration", formatOf(ImageFormat::YUV8Bit, 1920, 1080, 0, 25), 0},
        // Outside the timecode table: the rate rounded up (12.5 -> 13).
        RateCase{"rate_12_5_rounded_up", formatOf(ImageFormat::YUV8Bit, 100, 10, 2, 25), 200ul * 10 * 13},
        RateCase{"rate_119_88", formatOf(ImageFormat::YUV8Bit, 100, 10, 1001, 120000), 2000ul * 120}),
    [](const ::testing::TestParamInfo<RateCase>& i) {
        // GoogleTest accepts only letters, digits and underscores here, so "H264_1;3;6000" becomes
        // "H264_1_3_6000". Names must still differ after the replacement.
        std::string n = i.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(DiskSpaceMonitor, RowSizeGivenWins)
{
    CaptureDiskSpaceMonitor m(nullptr);
    ClipFormat f = formatOf(ImageFormat::YUV8Bit, 1920, 1080, 1, 25);
    // Wider than the 3840 bytes the width alone would give, so the result shows which of the two
    // was used.
    f.image.rowSize = 4000;
    m.setClipFormat(f);
    EXPECT_EQ(m.calcUncompressedBytesPerSecond(), 4000ul * 1080 * 25);
    // The low point scales with the row: 31104000000 * 4000 / 3840 = 32400000000, which is 300
    // seconds of 108000000 bytes.
    EXPECT_EQ(m.lowPoint(), 31104000000ull * 4000 / 3840);
}

// The query reads the fixture's members at each call, so a test changes the disk simply by
// assigning to them between checks.
class ScriptedSpace : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor.setFreeSpaceQuery([this](const QString& folder, unsigned long long& bytes) {
            asked = folder;
            if (!readable)
                return false;
            bytes = free;
            return true;
        });
        // The trailing slash is deliberate: the start check expects the query to be asked for the
        // folder without it.
        monitor.setCaptureFolder("/rec/folder/");
        monitor.setClipFormat(formatOf(ImageFormat::YUV8Bit, 1920, 1080, 1, 25));
    }
    CaptureDiskSpaceMonitor monitor{nullptr};
    unsigned long long free = 0;
    bool readable = true;
    QString asked;
};

TEST_F(ScriptedSpace, StartIsRefusedBelowThirtySeconds)
{
    const unsigned long long critical = 3110400000ull;
    EXPECT_EQ(monitor.criticallyLowPoint(), critical);
    // The limit is inclusive: exactly 30 seconds on top of the reserve may start, one byte less
    // may not.
    free = critical + CaptureDiskSpaceMonitor::kReserveBytes;
    EXPECT_TRUE(monitor.hasSpaceToStartRecord());
    EXPECT_EQ(asked, "/rec/folder");
    free -= 1;
    EXPECT_FALSE(monitor.hasSpaceToStartRecord());
    // Usable space has to stop at zero here; an unsigned difference that wrapped would look like a
    // huge free disk.
    free = CaptureDiskSpaceMonitor::kReserveBytes - 5; // under the reserve: 0 usable
    bool low = false, crit = false;
    ASSERT_TRUE(monitor.calcDiskTimeFree(low, crit));
    EXPECT_TRUE(low && crit);
    // A disk that cannot be read refuses the start, whatever number was last reported.
    readable = false;
    EXPECT_FALSE(monitor.hasSpaceToStartRecord());
    EXPECT_FALSE(monitor.calcDiskTimeFree(low, crit));
}

TEST_F(ScriptedSpace, LowAndCriticalSignalsFollowTheFreeSpace)
{
    // The spies must be attached before enabling, because enabling evaluates the space at once.
    QSignalSpy ok(&monitor, &CaptureDiskSpaceMonitor::diskSpaceOk);
    QSignalSpy low(&monitor, &CaptureDiskSpaceMonitor::diskSpaceLow);
    QSignalSpy critical(&monitor, &CaptureDiskSpaceMonitor::diskSpaceCriticallyLow);
    free = 40000000000ull;
    monitor.setEnabled(true);
    monitor.setEnabled(true); // the second enabling evaluates nothing
    EXPECT_TRUE(monitor.enabled());
    EXPECT_EQ(ok.size(), 1);
    // One byte short of the low point once the reserve is taken off, and still far above the
    // critical one.
    free = 31104000000ull + CaptureDiskSpaceMonitor::kReserveBytes - 1;
    // Called by name on the object's own thread, the check runs directly, so its signals are
    // already counted on the next line. No event loop runs in this test, so a timer cannot add
    // any.
    QMetaObject::invokeMethod(&monitor, "checkDiskSpace");
    EXPECT_EQ(low.size(), 1);
    EXPECT_EQ(critical.size(), 0);
    // Below the critical point both signals are emitted, which is why the low count rises again.
    free = 1000000000ull;
    QMetaObject::invokeMethod(&monitor, "checkDiskSpace");
    EXPECT_EQ(low.size(), 2);
    EXPECT_EQ(critical.size(), 1);
    readable = false;
    QMetaObject::invokeMethod(&monitor, "checkDiskSpace");
    // The total stays at one ok, two low and one critical.
    EXPECT_EQ(ok.size() + low.size() + critical.size(), 4) << "an unreadable disk emits nothing";
    monitor.setEnabled(false);
    EXPECT_FALSE(monitor.enabled());
}

TEST(DiskSpaceMonitor, StatvfsAgreesWithDf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    unsigned long long bytes = 0, after = 0;
    ASSERT_TRUE(CaptureDiskSpaceMonitor::statvfsFreeSpace(dir.path(), bytes));
    const outsidetool::Result df =
        outsidetool::run("df", {"-B1", "--output=avail", dir.path()}, outsidetool::within(10000));
    ASSERT_TRUE(df) << df.why;
    // The first line is df's column heading and the second the number; skipping empty parts drops
    // the one after the final newline.
    const QStringList lines = QString::fromUtf8(df.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << df.command << " printed " << df.out.toStdString();
    const unsigned long long dfBytes = lines.at(1).trimmed().toULongLong();
    ASSERT_TRUE(CaptureDiskSpaceMonitor::statvfsFreeSpace(dir.path(), after));
    // Other writers share the disk (a build beside writes hundreds of MiB a second): df's reading
    // lies between the two reads around it, give or take 64 MiB.
    const unsigned long long low = std::min(bytes, after), high = std::max(bytes, after);
    // The tolerance is added to df's side instead of being subtracted from the lower reading,
    // which would wrap on a disk with less than 64 MiB free.
    EXPECT_GE(dfBytes + (64ull << 20), low) << bytes << " .. " << after;
    EXPECT_LE(dfBytes, high + (64ull << 20)) << bytes << " .. " << after;
    EXPECT_FALSE(CaptureDiskSpaceMonitor::statvfsFreeSpace(dir.path() + "/missing/folder", bytes));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object for timers and processes, so it is made before the tests and
    // outlives them.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
