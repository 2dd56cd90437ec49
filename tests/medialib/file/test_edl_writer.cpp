// The EDL writer: title and mode lines, the fixed event columns (checked with cut), record
// positions, reel cleaning, channel fields and audio lines, drop-frame mode changes, five-digit
// event numbers, 100 frames per second and names that cannot inject lines.
#include "EdlWriter.h"
#include "FileFormats.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using MediaLib::Clip;
using MediaLib::ClipFormat;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

// Describes one clip to export. A null reel leaves the tape name unset, an image of 0 means no
// picture, and 0 channels means no sound. The defaults give 25 fps non-drop material, so most
// cases list only the first five values.
struct Spec {
    const wchar_t* reel;
    long long frames;
    uint32_t image;
    uint32_t channels;
    const wchar_t* in;
    bool drop = false;
    int64_t duration = 1, scale = 25;
    const wchar_t* file = L"/media/A001.mov";
};

std::shared_ptr<Clip> makeClip(const Spec& s)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setFilePath(MediaLib::widePath(s.file));
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = s.duration;
    f.frameDurationScale = s.scale;
    f.image.type = MediaLib::ImageFormat::Formats(s.image);
    f.audio.type = s.channels ? MediaLib::AudioFormat::pcm24bit : MediaLib::AudioFormat::NoAudio;
    f.audio.channels = s.channels;
    f.audio.sampleRate = 48000;
    store->setFormat(f);
    if (s.reel)
        store->setValue<std::wstring>(L"xmpDM:tapeName", s.reel);
    store->setValue<long long>(L"MediaLib:clipFrameCount", s.frames);
    store->setValue<bool>(L"MediaLib:isDropFrame", s.drop);
    store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", s.in);
    std::shared_ptr<Clip> clip;
    EXPECT_EQ(Clip::create(store, clip), Errors::NoError);
    return clip;
}

// Each call writes to the same "My List.edl", so a second call in one folder replaces the first
// list. The title line expected by the tests is this file name without its extension.
QString writeList(const QTemporaryDir& tmp, const std::vector<std::shared_ptr<Clip>>& clips, bool drop = false)
{
    MediaLib::registerFileFormats();
    auto writer = MediaLib::EDL::EDLWriter::create();
    EXPECT_TRUE(writer);
    const QString path = tmp.path() + "/My List.edl";
    EXPECT_EQ(writer->createEDL(clips, MediaLib::widePath(path.toStdWString()), drop), Errors::NoError);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// Source out is the last frame (the store's out timecode; audio-only clips without a sample count have none). The event line by the rule: 74 spaces with the fields inserted at their columns in order.
QString eventLine(const QStringList& fields)
{
    QString line(74, ' ');
    // Zero-based columns. Inserting in ascending order pushes the remaining spaces to the right
    // without moving fields already placed. An 11-character timecode at 28 leaves one space before
    // 40, while the 12 characters needed at 100 fps fill the gap completely.
    const int columns[] = {0, 5, 14, 19, 28, 40, 52, 64};
    for (int i = 0; i < 8; ++i)
        line.insert(columns[i], fields[i]);
    return line;
}

// The positions in range count from one, so the channels field at column 14 of eventLine is
// character 15 here.
QString cut(const QString& path, const QString& range)
{
    return QString::fromUtf8(outsidetool::output("cut", {"-c", range, path}, outsidetool::within(10000)));
}

TEST(EdlWriter, EventsRecordPositionsReelsAndChannels)
{
    QTemporaryDir tmp;
    // An empty list still gets its title and mode lines.
    EXPECT_EQ(writeList(tmp, {}), "TITLE: My List\nFCM: NON-DROP FRAME\n");
    // Reels are upper-cased, stripped to letters and digits, then cut to seven characters: "Camera
    // 10 B" becomes "CAMERA10B" and then "CAMERA1". The clips also cover sound only with 2 and 6
    // channels, and a file name with a line break that must not start a new line in the list.
    const QString text = writeList(
        tmp, {makeClip({L"ab-12 x/y", 100, MediaLib::ImageFormat::YUV8Bit, 4, L"01:00:00:00"}),
              makeClip({L"Camera 10 B", 50, MediaLib::ImageFormat::YUV8Bit, 1, L"10:00:10:00"}),
              makeClip({nullptr, 25, 0, 2, L"00:00:01:00", false, 1, 25, L"/media/line\nbreak.mov"}),
              makeClip({L"R", 10, 0, 6, L"00:00:00:00"}), makeClip({L"V", 10, MediaLib::ImageFormat::YUV8Bit, 0, L"00:00:00:00"})});
    // Each record in point is the previous record out, a running sum of the lengths: 100 frames
    // end at 00:00:04:00, 50 more at 00:00:06:00, 25 more at 00:00:07:00. Record out lies one past
    // the last frame, unlike source out. The empty last entry makes join() end the text with a
    // line feed.
    const QStringList expected = {
        "TITLE: My List", "FCM: NON-DROP FRAME",
        eventLine({"0001", "AB12XY", "AA/V", "C", "01:00:00:00", "01:00:03:24", "00:00:00:00", "00:00:04:00"}), "AUD 3 4",
        "* FROM FILE NAME: A001.mov",
        eventLine({"0002", "CAMERA1", "B", "C", "10:00:10:00", "10:00:11:24", "00:00:04:00", "00:00:06:00"}),
        "* FROM FILE NAME: A001.mov",
        eventLine({"0003", "NONE", "AA", "C", "00:00:01:00", "00:00:01:00", "00:00:06:00", "00:00:07:00"}),
        "* FROM FILE NAME: linebreak.mov",
        eventLine({"0004", "R", "NONE", "C", "00:00:00:00", "00:00:00:00", "00:00:07:00", "00:00:07:10"}),
        "* FROM FILE NAME: A001.mov",
        eventLine({"0005", "V", "V", "C", "00:00:00:00", "00:00:00:09", "00:00:07:10", "00:00:07:20"}),
        "* FROM FILE NAME: A001.mov", ""};
    EXPECT_EQ(text.toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(text.contains('\r'));
    // The columns as cut sees them.
    EXPECT_EQ(cut(tmp.path() + "/My List.edl", "1-4,6-12,15-18,29-39").split('\n').at(2), "0001AB12XY AA/V01:00:00:00");
}

TEST(EdlWriter, DropFrameModesWideNumbersAndHighRates)
{
    QTemporaryDir tmp;
    // The header mode follows the drop argument, here false, so the first drop-frame clip needs a
    // mode line of its own. The second clip has the same mode and gets none; the third switches
    // back. With two channels there are no audio lines, which fixes the indexes used below.
    const QString text = writeList(tmp, {makeClip({L"A", 30, 16, 2, L"01:00:00;00", true, 1001, 30000}),
                                         makeClip({L"B", 30, 16, 2, L"01:00:00;00", true, 1001, 30000}),
                                         makeClip({L"C", 25, 16, 2, L"00:00:00:00"})});
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines[1], "FCM: NON-DROP FRAME");
    EXPECT_EQ(lines[2], "FCM: DROP FRAME");
    EXPECT_TRUE(lines[3].startsWith("0001 A")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains("01:00:00:00")) << "colons only";
    EXPECT_FALSE(text.contains(';'));
    EXPECT_TRUE(lines[5].startsWith("0002 B"));
    EXPECT_EQ(lines[7], "FCM: NON-DROP FRAME");

    const QString high = writeList(tmp, {makeClip({L"H", 150, 16, 2, L"00:00:01:000", false, 1, 100})});
    // At 100 fps the frame field has three digits. 150 frames from 00:00:01:000 have their last
    // frame at 00:00:02:049, and the record out is 00:00:01:050.
    EXPECT_EQ(high.split('\n')[2].toStdString(),
              eventLine({"0001", "H", "AA/V", "C", "00:00:01:000", "00:00:02:049", "00:00:00:000", "00:00:01:050"}).toStdString());

    // The list repeats one shared clip 10001 times. Each event takes two lines, the event and its
    // file name, so event 10000 is at index 2 + 9999 * 2. Its five digits reach the reel column
    // and leave no space before "REEL".
    std::vector<std::shared_ptr<Clip>> many(10001, makeClip({L"REEL", 1, 16, 0, L"00:00:00:00"}));
    const QStringList manyLines = writeList(tmp, many).split('\n');
    ASSERT_GT(manyLines.size(), 10000 * 2 + 2);
    EXPECT_TRUE(manyLines[2 + 9999 * 2].startsWith("10000REEL")) << manyLines[2 + 9999 * 2].toStdString();
}

TEST(EdlWriter, UncreatableFileGives5)
{
    MediaLib::registerFileFormats();
    auto writer = MediaLib::EDL::EDLWriter::create();
    ASSERT_TRUE(writer);
    // The clip list is empty, so only creating the file can fail.
    EXPECT_EQ(writer->createEDL({}, "/nonexistent-folder/x.edl", false), Errors::CannotOpen);
}

} // namespace
