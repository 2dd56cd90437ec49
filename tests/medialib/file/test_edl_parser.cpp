// The EDL reader: our own export read back (events, names, tapes, in points, lengths, audio
// channels with their AUD lines), a hand-written CMX-style list (dissolves, clip-name comments,
// runs of spaces, modes), half-rate timecode of a 50 frames per second timeline, long lines, and
// broken lines that are skipped.
#include "EdlParser.h"
#include "FileFormats.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using MediaLib::Clip;
using MediaLib::ClipFormat;
using MediaLib::MetaDataStore;
using MediaLib::TimeLine;
namespace Errors = MediaLib::Errors;

namespace {

ClipFormat format(int64_t duration, int64_t scale)
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = MediaLib::ImageFormat::YUV8Bit;
    f.image.width = 1920;
    f.image.height = 1080;
    return f;
}

struct Event {
    std::wstring name, tape, in;
    long long frames;
};

// Flattens the timeline into plain values taken from the metadata of each clip's main stream. The
// pointer from getMainStream() is used unchecked, so every clip must have one. Callers index the
// result as the order of the events in the list.
std::vector<Event> events(TimeLine& t)
{
    std::vector<std::shared_ptr<Clip>> clips;
    t.getClipList(clips);
    std::vector<Event> out;
    for (const auto& c : clips) {
        auto s = c->getMainStream()->getMetaData();
        out.push_back({s->getClipName(), s->getReelNameSTR(), s->getInTimeCode(), s->getClipFrameCount()});
    }
    return out;
}

// readEDL takes a path, so the text goes through a real file. The folder is removed when this
// function returns, so the file exists only during the call. The read mode ends up in drop.
Errors::Error readText(TimeLine& t, const QByteArray& text, bool& drop)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/list.edl";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // QFile buffers its writes; without closing first, readEDL could open a file that is still
    // empty or cut short.
    f.close();
    return t.readEDL(MediaLib::widePath(path.toStdWString()), false, drop);
}

TEST(EdlParser, OwnExportReadsBack)
{
    MediaLib::registerFileFormats();
    auto timeline = TimeLine::create(format(1, 25));
    const struct {
        const wchar_t* tape;
        const wchar_t* in;
        long long frames;
    } specs[] = {{L"TAPE1", L"01:00:00:00", 100}, {L"B2", L"10:00:10:00", 50}, {L"C", L"00:00:01:00", 25}};
    for (const auto& s : specs) {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(format(1, 25));
        store->setValue<std::wstring>(L"xmpDM:tapeName", s.tape);
        store->setValue<long long>(L"MediaLib:clipFrameCount", s.frames);
        store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", s.in);
        std::shared_ptr<Clip> clip;
        ASSERT_EQ(Clip::create(store, clip), Errors::NoError);
        ASSERT_EQ(timeline->appendClip(clip), Errors::NoError);
    }
    QTemporaryDir tmp;
    const auto path = MediaLib::widePath((tmp.path() + "/out.edl").toStdWString());
    ASSERT_EQ(timeline->writeEDL(path, false), Errors::NoError);
    auto back = TimeLine::create(format(1, 25));
    // Starts as true so that the check for false below proves readEDL sets it.
    bool drop = true;
    ASSERT_EQ(back->readEDL(path, false, drop), Errors::NoError);
    EXPECT_FALSE(drop);
    const auto got = events(*back);
    ASSERT_EQ(got.size(), 3u);
    // For TAPE1, 100 frames at 25 fps are written as 01:00:00:00 to 01:00:03:24, and the reader
    // counts out minus in: 3 * 25 + 24 = 99.
    for (size_t i = 0; i < got.size(); ++i) {
        // The export numbers events with four digits, so i = 0 expects "0001 Imported Clip". The
        // three fixed zeros hold for fewer than ten events.
        EXPECT_EQ(got[i].name, L"000" + std::to_wstring(i + 1) + L" Imported Clip");
        EXPECT_EQ(got[i].tape, specs[i].tape);
        EXPECT_EQ(got[i].in, specs[i].in);
        // The written source out is the last frame: one frame fewer comes back.
        EXPECT_EQ(got[i].frames, specs[i].frames - 1);
    }
}

// The channels field and the "AUD" line of each event come back as the clip's channel count,
// and a second export writes the same channels fields and audio lines.
TEST(EdlParser, OwnExportKeepsAudioChannels)
{
    MediaLib::registerFileFormats();
    ClipFormat withSound = format(1, 25);
    withSound.audio.type = MediaLib::AudioFormat::pcm16bit;
    withSound.audio.sampleRate = 48000;
    withSound.audio.channels = 2;
    // One clip for each form of the channels field: 1 gives "B", 2 gives "AA/V", 3 and 4 add an
    // audio line to "AA/V", and 0 gives "V". The clip with 0 also needs its audio type changed to
    // NoAudio in the loop.
    const unsigned channels[] = {1, 2, 3, 4, 0};
    auto timeline = TimeLine::create(withSound);
    for (unsigned c : channels) {
        ClipFormat f = withSound;
        f.audio.channels = c;
        if (c == 0)
            f.audio.type = MediaLib::AudioFormat::NoAudio;
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(f);
        store->setValue<std::wstring>(L"xmpDM:tapeName", L"TAPE");
        store->setValue<long long>(L"MediaLib:clipFrameCount", 50);
        store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", L"01:00:00:00");
        std::shared_ptr<Clip> clip;
        ASSERT_EQ(Clip::create(store, clip), Errors::NoError);
        ASSERT_EQ(timeline->appendClip(clip), Errors::NoError);
    }
    QTemporaryDir tmp;
    const auto first = MediaLib::widePath((tmp.path() + "/first.edl").toStdWString());
    const auto second = MediaLib::widePath((tmp.path() + "/second.edl").toStdWString());
    ASSERT_EQ(timeline->writeEDL(first, false), Errors::NoError);
    auto back = TimeLine::create(withSound);
    bool drop = true;
    ASSERT_EQ(back->readEDL(first, false, drop), Errors::NoError);
    std::vector<std::shared_ptr<Clip>> clips;
    back->getClipList(clips);
    ASSERT_EQ(clips.size(), 5u);
    // "V" (no audio) reads as no channel; every other count comes back.
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i]->getFormat().audio.channels, channels[i]) << i;
        // The fallback of 9 tells a stored 0 from a value that is absent; with a fallback of 0 the
        // clip without sound would pass either way.
        EXPECT_EQ(clips[i]->getMainStream()->getMetaData()->getValue<unsigned>(L"MediaLib:audioChannelCount", 9), channels[i]);
    }
    ASSERT_EQ(back->writeEDL(second, false), Errors::NoError);
    // The channels column (characters 15 to 19) and the audio lines of both exports.
    auto audioColumns = [](const boost::filesystem::path& p) {
        QFile f(QString::fromStdString(p.string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("AUD"))
                out << QString::fromLatin1(line);
            else if (!line.isEmpty() && line[0] >= '0' && line[0] <= '9')
                out << QString::fromLatin1(line.mid(14, 5)).trimmed();
        }
        return out;
    };
    const QStringList written = audioColumns(first);
    // Five clips give seven entries because the clips with 3 and 4 channels each add an "AUD"
    // line. The first export is held against literal text before the second is compared with it,
    // so the same mistake in both exports cannot go unnoticed.
    EXPECT_EQ(written, (QStringList{"B", "AA/V", "AA/V", "AUD 3", "AA/V", "AUD 3 4", "V"}));
    EXPECT_EQ(audioColumns(second), written);

    // An audio line with no event right before it changes nothing.
    QFile stray(tmp.path() + "/stray.edl");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    // The first audio line comes before any event, and the second is cut off from its event by the
    // title line. The clip must keep the 2 channels that "AA/V" gives it.
    stray.write("AUD 3 4\n001 AX AA/V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\nTITLE: x\nAUD 3 4\n");
    stray.close();
    auto lone = TimeLine::create(withSound);
    ASSERT_EQ(lone->readEDL(MediaLib::widePath(stray.fileName().toStdWString()), false, drop), Errors::NoError);
    clips.clear();
    lone->getClipList(clips);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->getFormat().audio.channels, 2u);
}

TEST(EdlParser, HandWrittenListsAndBrokenLines)
{
    MediaLib::registerFileFormats();
    // Only events 001, 002 and 007 survive. 003 ends before it starts, 004 has a single timecode,
    // 005 has none, and 006 has equal in and out points. The name comment ahead of 001 belongs to
    // no event.
    const QByteArray list = "TITLE: Cut one\n"
                            "FCM: NON-DROP FRAME\n"
                            "* FROM CLIP NAME: before_any_event.mov\n"
                            "001  AX       V     C        01:00:00:00 01:00:05:00 00:00:00:00 00:00:05:00\n"
                            "* FROM CLIP NAME:   Take_3.mov  \n"
                            "* FROM CLIP NAME: second.mov\n"
                            "002  REEL2    AA/V  D    025 02:00:00:00 02:00:02:00 00:00:05:00 00:00:07:00\n"
                            "003  REEL3    A     C        03:00:10:00 03:00:00:00 00:00:07:00 00:00:08:00\n"
                            "004  REEL4    V     C        04:00:00:00\n"
                            "005  REEL5\n"
                            "garbage line here\n"
                            "FCM:\n"
                            "AUD 3 4\n"
                            "006  REEL6    B     C        05:00:00:00 05:00:00:00 00:00:08:00 00:00:08:00\n"
                            "007  REEL7    AA    C        06:00:00:00 06:00:01:00 00:00:08:00 00:00:09:00\n";
    auto timeline = TimeLine::create(format(1, 25));
    bool drop = true;
    ASSERT_EQ(readText(*timeline, list, drop), Errors::NoError);
    EXPECT_FALSE(drop);
    const auto got = events(*timeline);
    ASSERT_EQ(got.size(), 3u);
    // The first name comment after the event wins over "second.mov", and its surrounding spaces
    // and extension are removed. The event number keeps the three digits of the list.
    EXPECT_EQ(got[0].name, L"001 Take_3");
    EXPECT_EQ(got[0].tape, L"AX");
    // Five seconds at 25 fps: 5 * 25 = 125.
    EXPECT_EQ(got[0].frames, 125);
    // The dissolve's "D" is appended to the name, while a cut's "C" adds nothing. The "025"
    // between the transition and the timecodes must not shift them, which the in point and the 50
    // frames below confirm.
    EXPECT_EQ(got[1].name, L"002 Imported ClipD");
    EXPECT_EQ(got[1].in, L"02:00:00:00");
    EXPECT_EQ(got[1].frames, 50);
    EXPECT_EQ(got[2].name, L"007 Imported Clip");

    // A 50 frames per second timeline reads 25 fps timecode and doubles the counts.
    auto fast = TimeLine::create(format(1, 50));
    ASSERT_EQ(readText(*fast, "001 AX V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", drop), Errors::NoError);
    const auto doubled = events(*fast);
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].frames, 50);

    // A drop-frame mode line is reported; a line longer than the read buffer arrives in pieces.
    auto ntsc = TimeLine::create(format(1001, 30000));
    // 3003 bytes in all. The later pieces start with "x" instead of "*", and they must neither
    // become events nor swallow the event line that follows.
    const QByteArray longLine = "* " + QByteArray(3000, 'x') + "\n";
    ASSERT_EQ(readText(*ntsc, "FCM: DROP FRAME\n" + longLine + "001 AX V C 01:00:00;00 01:00:01;00 00:00:00;00 00:00:01;00\n",
                       drop),
              Errors::NoError);
    EXPECT_TRUE(drop);
    ASSERT_EQ(events(*ntsc).size(), 1u);
    // Drop-frame counting skips frame numbers only at the start of a minute, so this one second
    // still holds 30 frames.
    EXPECT_EQ(events(*ntsc)[0].frames, 30);

    // Missing file 4; a timeline without a frame rate imports nothing and reports 7.
    EXPECT_EQ(timeline->readEDL("/nonexistent/list.edl", false, drop), Errors::Offline);
    // The same list gave three events above, so the missing frame rate alone causes the refusal.
    auto none = TimeLine::create(format(0, 25));
    EXPECT_EQ(readText(*none, list, drop), Errors::NotRecognised);
    EXPECT_TRUE(events(*none).empty());
}

TEST(EdlParser, Tokens)
{
    int i = 7;
    float f = 0;
    EXPECT_TRUE(MediaLib::EDL::Token("+12").integer(i));
    EXPECT_EQ(i, 12);
    // A failed conversion must leave its output alone: i is still 12 after trailing text and after
    // a number too large for a 32-bit int.
    EXPECT_FALSE(MediaLib::EDL::Token("12a").integer(i));
    EXPECT_FALSE(MediaLib::EDL::Token("99999999999").integer(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(MediaLib::EDL::Token("2.5").floating(f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    MediaLib::EDL::EdlLine line(" a  b\n");
    // The leading space gives an empty first token, the two spaces in the middle count as one
    // separator, and the line end gives an empty last token: "", "a", "b", "".
    ASSERT_EQ(line.tokens().size(), 4u) << "empty first and last tokens";
    EXPECT_EQ(line.tokens()[1].text(), "a");
    // This matches the tokens after the first, each followed by one space; the empty last token
    // accounts for the second space at the end.
    EXPECT_EQ(line.other(), "a b  ");
}

} // namespace
