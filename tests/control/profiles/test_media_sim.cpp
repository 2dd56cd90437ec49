// The media pool and the media players of a profile against the simulated switcher, through the
// real transfer queue and cache: the files a save writes (checked by pngcheck, soxi and ffprobe),
// a second save adding nothing, the restore's clear and its uploads (stills a player shows first),
// names that are no safe file names, paths that lead out of the media folder, pictures cut short
// or claiming more rows than they hold, uploads that fail during a restore (a damaged file, a
// switcher that refuses or never finishes them), and a still
// of the 4320p mode's own size imported, saved and restored.
#include "APIFrame.h"
#include "MediaTransferQueue.h"
#include "OutsideTool.h"
#include "PoolPattern.h"
#include "ProfileMediaPool.h"
#include "ProfileSimSupport.h"
#include "SimSession.h"
#include "TransferAnswers.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <string>
#include "SavedPicture.h"
#include "TestFolder.h"

using namespace profilesim;

using testsupport::poolPattern;

namespace {

constexpr size_t kFrameBytes = size_t(720) * 576 * 4; // "pall"
// Bounds a hang only: what is awaited comes in seconds even on a starved machine.
constexpr int kHangMs = 60000;

// Stills 0 ("Logo") and 2 (a name that is no file name), clip 0 ("Intro", two frames and audio),
// two media players.
sim::Topology media()
{
    sim::Topology t = sim::Topology::T0(4);
    t.stills = 4;
    t.clips = 2;
    t.mediaPlayers = 2;
    t.videoMode = 1;
    t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
    t.poolItems = {
        {0, 0, 0, "Logo", poolPattern(kFrameBytes, 1)},
        {0, 0, 2, "Take 5/../%3", poolPattern(kFrameBytes, 2)},
        {0, 1, 0, "Intro", poolPattern(kFrameBytes, 3)},
        {0, 1, 1, "Intro", poolPattern(kFrameBytes, 4)},
        {1, 1, 0, "IntroAudio", poolPattern(48000 * 6, 5)},
    };
    return t;
}

// A tool's output (standard error merged in, as its own log); a run that did not exit 0 or printed
// nothing fails the test, saying why, and gives "".
QString tool(const QString& program, const QStringList& args)
{
    outsidetool::Options o = outsidetool::printing(outsidetool::within(20000));
    o.mergedOutput = true;
    return QString::fromUtf8(outsidetool::output(program, args, o));
}

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Binds the program's queue and cache to one switcher, as the main window does.

class MediaSim : public ::testing::Test {
protected:
    void TearDown() override { bindTransfers(nullptr); }
    QTemporaryDir dir;
};

TEST(MediaNames, DuplicateNumbersAndSafeNames)
{
    struct Row {
        const char* path;
        int n;
        const char* expected;
    } rows[] = {
        {"IXOR Media Pool/Logo.png", 2, "IXOR Media Pool/Logo 2.png"},
        {"IXOR Media Pool/Take 5.png", 2, "IXOR Media Pool/Take 2.png"},
        {"IXOR Media Pool/Take 5 3.png", 4, "IXOR Media Pool/Take 5 4.png"},
        {"A.B.png", 2, "A 2.B.png"},
        {"7.png", 2, " 2.png"},
        {"Clip", 3, "Clip 3"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(AppendFileDuplicateIndex(QString::fromUtf8(r.path), r.n).toStdString(), r.expected) << r.path;
    struct NameRow {
        const char* name;
        const char* expected;
    } names[] = {
        {"Logo", "Logo"}, {"a/b", "a_b"}, {"..", "_"}, {"../x", "__x"}, {"%3 %1", "%3 %1"},
        {"tab\tend", "tab_end"}, {".hidden", "_hidden"}, {"", "_"}, {"C:\\x", "C__x"},
    };
    for (const NameRow& r : names)
        EXPECT_EQ(profileSafeFileName(QString::fromUtf8(r.name)).toStdString(), r.expected) << r.name;
}

TEST(MediaNames, PathsOutsideTheMediaFolderAreRefused)
{
    QTemporaryDir dir, outside;
    const QString profile = dir.filePath(QStringLiteral("p.xml"));
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), QStringLiteral("IXOR Media Pool/Clip")));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("IXOR Media Pool/Logo.png")), "x"));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("IXOR Media Pool/Clip/Clip 0001.png")), "x"));
    ASSERT_TRUE(writeBytes(outside.filePath(QStringLiteral("secret.png")), "x"));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("beside.png")), "x"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.png")),
                            dir.filePath(QStringLiteral("IXOR Media Pool/link.png"))));
    struct Row {
        QString path;
        bool ok;
    } rows[] = {
        {QStringLiteral("IXOR Media Pool/Logo.png"), true},
        {QStringLiteral("IXOR Media Pool/Clip/Clip 0001.png"), true},
        {outside.filePath(QStringLiteral("secret.png")), false},
        {QStringLiteral("IXOR Media Pool/../beside.png"), false},
        {QStringLiteral("beside.png"), false},
        {QStringLiteral("IXOR Media Pool/link.png"), false},
        {QStringLiteral("IXOR Media Pool/missing.png"), false},
        {QStringLiteral("IXOR Media Pool\\Logo.png"), false},
        {QString(), false},
    };
    for (const Row& r : rows) {
        QString file;
        EXPECT_EQ(profileMediaFile(profile, r.path, file), r.ok) << r.path.toStdString();
    }
}

TEST_F(MediaSim, SaveCopiesTheMediaOnceAndRestoreUploadsThemShownStillsFirst)
{
    testsupport::SimSession a(media());
    ASSERT_TRUE(a.ok()) << a.error();
    bindTransfers(a.root());
    // Player 1 shows the empty clip 2, player 2 still 2.
    {
        COMPtr<IVynSwitcherMediaPlayerIterator> it;
        COMPtr<IVynSwitcherMediaPlayer> p1, p2;
        ASSERT_EQ(a.root()->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()), S_OK);
        ASSERT_EQ(it->Next(p1.out()), S_OK);
        ASSERT_EQ(it->Next(p2.out()), S_OK);
        ASSERT_GE(p1->SetSource(VynFourCC("smpc"), 1), 0);
        ASSERT_GE(p2->SetSource(VynFourCC("smps"), 2), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            uint32_t t1 = 0, i1 = 0, t2 = 0, i2 = 0;
            return p1->GetSource(&t1, &i1) == S_OK && t1 == VynFourCC("smpc") && p2->GetSource(&t2, &i2) == S_OK &&
                   i2 == 2;
        }));
    }
    const QString path = dir.filePath(QStringLiteral("media.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path, 60000));

    struct Row {
        const char* expr;
        const char* expected;
    } rows[] = {
        {"count(/Profile/MediaPool/Stills/Still)", "2"},
        {"/Profile/MediaPool/Stills/Still[1]/@path", "IXOR Media Pool/Logo.png"},
        {"/Profile/MediaPool/Stills/Still[2]/@index", "2"},
        {"/Profile/MediaPool/Stills/Still[2]/@path", "IXOR Media Pool/Take 5___%3.png"},
        {"count(/Profile/MediaPool/Clips/Clip)", "1"},
        {"/Profile/MediaPool/Clips/Clip/@name", "Intro"},
        {"count(/Profile/MediaPool/Clips/Clip/Frame)", "2"},
        {"/Profile/MediaPool/Clips/Clip/Frame[2]/@path", "IXOR Media Pool/Intro/Intro 0002.png"},
        {"/Profile/MediaPool/Clips/Clip/Audio/@path", "IXOR Media Pool/IntroAudio.wav"},
        {"name(/Profile/MediaPlayers/following-sibling::*[1])", "MediaPool"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(xsel(path, QString::fromLatin1(r.expr)).toStdString(), std::string(r.expected)) << r.expr;
    // The switcher's name stays as it is; only the file name is made safe.
    EXPECT_TRUE(xsel(path, QStringLiteral("/Profile/MediaPool/Stills/Still[2]/@name")).startsWith("Take 5/../%3"));

    const QString mediaDir = dir.filePath(QLatin1String(kMediaDirName));
    const QStringList files = filesBelow(mediaDir);
    ASSERT_EQ(files.size(), 5) << files.join(", ").toStdString();
    for (const QString& f : files) {
        if (f.endsWith(QLatin1String(".png"))) {
            EXPECT_TRUE(tool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), f}).contains(QLatin1String("No errors detected")))
                << "pngcheck found " << f.toStdString() << " faulty";
        } else {
            EXPECT_TRUE(tool(QStringLiteral("soxi"), {f}).contains(QLatin1String("Sample Rate")))
                << "soxi read no sample rate from " << f.toStdString();
            const QString probe = tool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                               QStringLiteral("-show_streams"), f});
            EXPECT_TRUE(probe.contains(QLatin1String("codec_type=audio"))) << probe.toStdString();
        }
    }
    QStringList sums;
    for (const QString& f : files)
        sums << QString::fromLatin1(outsidetool::sha256(f));

    // A second save into the same folder finds every file by its hash.
    const QString again = dir.filePath(QStringLiteral("again.xml"));
    ASSERT_TRUE(saveFrom(a.root(), again, 60000));
    EXPECT_EQ(filesBelow(mediaDir), files);
    QStringList sumsAgain;
    for (const QString& f : files)
        sumsAgain << QString::fromLatin1(outsidetool::sha256(f));
    EXPECT_EQ(sumsAgain, sums);
    EXPECT_EQ(readFile(again).replace("again.xml", ""), readFile(path).replace("media.xml", ""));

    // Restored onto a switcher that holds other media.
    sim::Topology other = media();
    other.poolItems = {{0, 0, 1, "Other", poolPattern(kFrameBytes, 9)}};
    testsupport::SimSession b(other);
    ASSERT_TRUE(b.ok()) << b.error();
    bindTransfers(b.root());
    b.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    QList<float> progress;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, nullptr, 60000, &progress));
    // T0 has no black input for the blocks' defaults; the media areas restore cleanly.
    for (const char* area : {"Still", "Clip", "Frame", "Audio", "MediaPool", "MediaPlayer"})
        EXPECT_TRUE(failures.filter(QLatin1String(area)).isEmpty()) << failures.join('\n').toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_FLOAT_EQ(progress.last(), 1.0f);
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);

    // What B stores hashes as B reports it; the audio is A's byte for byte.
    struct Item {
        uint8_t kind;
        uint16_t store;
        uint32_t slot;
    } items[] = {{0, 0, 0}, {0, 0, 2}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
    for (const Item& i : items) {
        sim::StoredItem fromA, fromB;
        ASSERT_TRUE(sim::FindSimStoredItem(a.sim(), sim::ItemKey(i.kind, i.store, i.slot), fromA));
        ASSERT_TRUE(sim::FindSimStoredItem(b.sim(), sim::ItemKey(i.kind, i.store, i.slot), fromB))
            << int(i.kind) << " " << i.store << " " << i.slot;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fromB.hash), 16).toHex(),
                  QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(fromB.bytes.data()),
                                                      int(fromB.bytes.size())),
                                           QCryptographicHash::Md5)
                      .toHex());
        if (i.kind == 1)
            EXPECT_TRUE(fromA.bytes == fromB.bytes);
    }
    // Saved again from B: the same media elements and the same files.
    QTemporaryDir second;
    const QString secondPath = second.filePath(QStringLiteral("media.xml"));
    {
        TaskEnd read, saved;
        QStringList saveFailures;
        ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), b.root()), read, nullptr, nullptr, 60000));
        ASSERT_TRUE(read.success);
        ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, secondPath, b.root()), saved, &saveFailures, nullptr, 60000));
        ASSERT_TRUE(saved.success) << saveFailures.join('\n').toStdString();
    }
    for (const char* area : {"/Profile/MediaPool", "/Profile/MediaPlayers"}) {
        const QStringList args = {QStringLiteral("sel"), QStringLiteral("-t"), QStringLiteral("-c"),
                                  QLatin1String(area)};
        EXPECT_EQ(tool(QStringLiteral("xmlstarlet"), args + QStringList{secondPath}),
                  tool(QStringLiteral("xmlstarlet"), args + QStringList{path}))
            << area;
    }
    const QStringList secondFiles = filesBelow(second.filePath(QLatin1String(kMediaDirName)));
    ASSERT_EQ(secondFiles.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(QString(secondFiles[i]).remove(second.path()), QString(files[i]).remove(dir.path()));
        if (files[i].endsWith(QLatin1String(".wav")))
            continue; // the metadata block holds the time of the save
        // The pixels, compared by ImageMagick: the files differ in their save times, and the test
        // pattern holds values outside the video range that the first pass through the
        // switcher's pixel format clips.
        // (compare exits 1 when the pixels differ at all.)
        const outsidetool::Result mae = outsidetool::run(
            QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("MAE"), secondFiles[i], files[i],
                                        QStringLiteral("null:")},
            outsidetool::within(20000));
        const bool compared = mae.end == outsidetool::Result::End::Exited && (mae.exitCode == 0 || mae.exitCode == 1);
        bool read = false;
        const double normalised =
            QString::fromUtf8(mae.err).section('(', 1).section(')', 0, 0).toDouble(&read);
        EXPECT_TRUE(compared && read) << (compared ? mae.command + " printed no distance: " + outsidetool::tail(mae.err) : mae.why);
        EXPECT_LT(normalised, 0.05) << files[i].toStdString() << ": " << mae.err.toStdString();
    }
    // The players show what they showed on A.
    {
        COMPtr<IVynSwitcherMediaPlayerIterator> it;
        COMPtr<IVynSwitcherMediaPlayer> p1, p2;
        ASSERT_EQ(b.root()->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()), S_OK);
        ASSERT_EQ(it->Next(p1.out()), S_OK);
        ASSERT_EQ(it->Next(p2.out()), S_OK);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            uint32_t t1 = 0, i1 = 0, t2 = 0, i2 = 0;
            return p1->GetSource(&t1, &i1) == S_OK && t1 == VynFourCC("smpc") && i1 == 1 &&
                   p2->GetSource(&t2, &i2) == S_OK && t2 == VynFourCC("smps") && i2 == 2;
        }));
    }
    // The old still is gone; the still player 2 shows was set up first.
    sim::StoredItem gone;
    EXPECT_FALSE(sim::FindSimStoredItem(b.sim(), sim::ItemKey(0, 0, 1), gone));
    std::vector<uint32_t> stillOrder;
    for (const sim::RecordedAtom& atom : b.sim().atoms(sim::FourCC("FTSD")))
        if (sim::Get16(atom.bytes, 10) == 0)
            stillOrder.push_back(sim::Get32(atom.bytes, 12));
    ASSERT_GE(stillOrder.size(), 2u);
    EXPECT_EQ(stillOrder.front(), 2u);
}

// A switcher with clips clears its stills and clip frames when its video mode changes, as a
// switcher does, so a save in a 2160p or a 4320p mode fetches every still it lists: the still
// captured in that mode, at the mode's size (the switcher used to keep its PAL stills, which no
// download in the new mode hands out, and every save there failed).
TEST_F(MediaSim, ASaveAfterAModeChangeFetchesEveryStillTheSwitcherLists)
{
    sim::Topology t = media();
    t.stillCapture = true;
    t.videoModes = {{1, 0, 0, false}, {16, 0, 0, false}, {22, 0, 0, false}};
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(s.root(), IID_IVynSwitcherMediaPool));
    COMPtr<IVynSwitcherStills> stills;
    ASSERT_EQ(pool->GetStills(stills.out()), S_OK);
    COMPtr<IVynSwitcherStillCapture> capture;
    ASSERT_TRUE(capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture));
    struct Case {
        const char* mode;
        uint32_t code;
        const char* size;
    } const cases[] = {{"4H25", VynFourCC("4H25"), "3840x2160"}, {"8H25", VynFourCC("8H25"), "7680x4320"}};
    int captures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const uint32_t code = c.code;
        ASSERT_EQ(s.root()->SetVideoMode(code), S_OK);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            uint32_t mode = 0;
            return s.root()->GetVideoMode(&mode) == S_OK && mode == code;
        }, kHangMs));
        ASSERT_EQ(capture->CaptureStill(), S_OK);
        // The capture is listed (an 8K capture and its hash take seconds on a starved machine).
        const std::string name = "Capture " + std::to_string(++captures);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (uint32_t slot = 0; slot < t.stills; ++slot) {
                sim::StoredItem item;
                bool valid = false;
                VynSwitcherHash hash{};
                if (sim::FindSimStoredItem(s.sim(), sim::ItemKey(0, 0, slot), item) && item.name == name)
                    return stills->IsValid(slot, &valid) == S_OK && valid &&
                           stills->GetHash(slot, &hash) == S_OK && std::memcmp(hash.data, item.hash, 16) == 0;
            }
            return false;
        }, kHangMs));

        const QString path = dir.filePath(QString::fromLatin1(c.mode) + QStringLiteral(".xml"));
        TaskEnd read, saved;
        QStringList failures;
        ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), s.root()), read, nullptr, nullptr, 120000));
        ASSERT_TRUE(read.success);
        ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, path, s.root()), saved, &failures, nullptr, 120000));
        EXPECT_TRUE(saved.success) << failures.join('\n').toStdString();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MediaPool/Stills/Still)")), QStringLiteral("1"));
        EXPECT_EQ(xsel(path, QStringLiteral("/Profile/MediaPool/Stills/Still/@name")).toStdString(), name);
        EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MediaPool/Clips/Clip/Frame)")), QStringLiteral("0"));
        const QString png = dir.filePath(xsel(path, QStringLiteral("/Profile/MediaPool/Stills/Still/@path")));
        EXPECT_EQ(tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), png}),
                  QLatin1String(c.size));
    }
}

TEST_F(MediaSim, APathOutOfTheMediaFolderUploadsNothing)
{
    QTemporaryDir outside;
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), QLatin1String(kMediaDirName)));
    const QString png = outside.filePath(QStringLiteral("x.png"));
    ASSERT_TRUE(writeBytes(png, "not even a png"));
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    ASSERT_TRUE(writeBytes(path, profile(QStringLiteral("<MediaPool><Stills>"
                                                       "<Still index=\"0\" name=\"a\" path=\"%1\"/>"
                                                       "<Still index=\"1\" name=\"b\" path=\"IXOR Media Pool/../../x.png\"/>"
                                                       "</Stills><Clips/></MediaPool>")
                                            .arg(png)
                                            .toUtf8())));
    testsupport::SimSession b(media());
    ASSERT_TRUE(b.ok()) << b.error();
    bindTransfers(b.root());
    // The menu's warning names both slots: a restore would leave them empty.
    {
        TaskEnd loaded;
        ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
        ASSERT_TRUE(loaded.success);
        EXPECT_EQ(ProfileMediaPool::missingFiles(loaded.tree.data(), path),
                  (QStringList{QStringLiteral("Still 1"), QStringLiteral("Still 2")}));
    }
    b.sim().ClearRecording();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_FALSE(success);
    EXPECT_EQ(failures.filter(QStringLiteral("media folder")).size(), 2) << failures.join('\n').toStdString();
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("FTSD")), 0u);
}

// Pictures in the media folder that are cut short or claim more rows than they hold are not
// uploaded as stills (the toolkit's readers would fill them with black): the restore names each
// with the loader's reason, and the whole picture beside them arrives.
TEST_F(MediaSim, DamagedPicturesInTheMediaFolderAreNotUploaded)
{
    const QString folder = dir.filePath(QLatin1String(kMediaDirName));
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), QLatin1String(kMediaDirName)));
    QImage picture(720, 576, QImage::Format_RGB32);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QString good = folder + QStringLiteral("/good.bmp");
    ASSERT_TRUE(testsupport::savedPicture(picture, good, "BMP"));
    const QByteArray bmp = readFile(good);
    writeFile(folder + QStringLiteral("/cut.bmp"), bmp.left(bmp.size() / 2));
    QByteArray claims = bmp.left(54 + 720 * 4);  // one row
    claims[22] = char(0x58), claims[23] = char(0x1B);  // 7000 rows
    writeFile(folder + QStringLiteral("/claims.bmp"), claims);
    const QString gif = folder + QStringLiteral("/whole.gif");
    const outsidetool::Result converted = outsidetool::run(QStringLiteral("convert"), {good, gif},
                                                           outsidetool::making(gif, outsidetool::within(20000)));
    ASSERT_TRUE(converted) << converted.why;
    const QByteArray gifBytes = readFile(gif);
    writeFile(folder + QStringLiteral("/cut.gif"), gifBytes.left(gifBytes.size() / 2));
    const QString path = dir.filePath(QStringLiteral("damaged.xml"));
    QByteArray stills;
    const char* const files[] = {"good.bmp", "cut.bmp", "cut.gif", "claims.bmp"};
    for (int i = 0; i < 4; ++i)
        stills += QStringLiteral("<Still index=\"%1\" name=\"s%1\" path=\"%2/%3\"/>")
                      .arg(QString::number(i), QLatin1String(kMediaDirName), QLatin1String(files[i]))
                      .toUtf8();
    writeFile(path, profile("<MediaPool><Stills>" + stills + "</Stills><Clips/></MediaPool>"));

    testsupport::SimSession b(media());
    ASSERT_TRUE(b.ok()) << b.error();
    bindTransfers(b.root());
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, nullptr, 60000));
    EXPECT_FALSE(success);
    const QString ends = QStringLiteral("the picture could not be read (the file ends before its picture does).");
    for (int i = 1; i < 4; ++i) {
        const QString named = QStringLiteral("Still %1 (%2) was not uploaded: %2: ").arg(QString::number(i + 1), QLatin1String(files[i])) + ends;
        EXPECT_TRUE(failures.contains(named)) << named.toStdString() << "\nin\n" << failures.join('\n').toStdString();
    }
    EXPECT_EQ(failures.filter(QStringLiteral("was not uploaded")).size(), 3) << failures.join('\n').toStdString();
    sim::StoredItem item;
    EXPECT_TRUE(sim::FindSimStoredItem(b.sim(), sim::ItemKey(0, 0, 0), item));
    for (uint32_t slot = 1; slot < 4; ++slot)
        EXPECT_FALSE(sim::FindSimStoredItem(b.sim(), sim::ItemKey(0, 0, slot), item)) << slot;
}

// An upload that fails during a restore ends its node at once (not after the long wait for
// transfers), names the item and the reason, and the rest of the media still arrive.
TEST_F(MediaSim, AFailedUploadEndsTheRestoreAtOnceNamingTheItemAndTheReason)
{
    testsupport::SimSession a(media());
    ASSERT_TRUE(a.ok()) << a.error();
    bindTransfers(a.root());
    const QString path = dir.filePath(QStringLiteral("media.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path, 60000));
    const QString wav = dir.filePath(QLatin1String(kMediaDirName) + QStringLiteral("/IntroAudio.wav"));
    const QByteArray goodWav = readFile(wav);
    ASSERT_FALSE(goodWav.isEmpty());
    QByteArray noise(96 * 1024, '\0');
    QRandomGenerator(146).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);

    const QString audio = QStringLiteral("The audio of clip 1 (IntroAudio.wav) was not uploaded: ");
    const QString refused = QStringLiteral("the switcher refused the upload or did not finish it.");
    struct Row {
        const char* what;
        bool damaged;      // the profile's audio file replaced by random bytes
        int faultKind;     // uploads of this kind meet the fault (-1: none)
        uint8_t errorCode; // refused at setup
        bool noCompletion; // never finished
        QStringList named; // the failures that must be reported
        bool audioStored;
    } rows[] = {
        {"damaged audio file",
         true,
         -1,
         0,
         false,
         {audio + QStringLiteral("IntroAudio.wav: the file cannot be decoded (")},
         false},
        {"audio refused", false, 1, 4, false, {audio + refused}, false},
        // The switcher keeps the audio but never reports the end.
        {"audio never finished", false, 1, 0, true, {audio + refused}, true},
        {"frames refused",
         false,
         0,
         4,
         false,
         {QStringLiteral("Still 1 (Logo.png) was not uploaded: ") + refused,
          QStringLiteral("Clip 1 was not uploaded: ") + refused},
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        writeFile(wav, r.damaged ? noise : goodWav);
        testsupport::SimSession b(media());
        ASSERT_TRUE(b.ok()) << b.error();
        bindTransfers(b.root());
        if (r.faultKind >= 0) {
            sim::TransferAnswerOptions options;
            options.faultKind = r.faultKind;
            options.errorCode = r.errorCode;
            options.noCompletion = r.noCompletion;
            ASSERT_TRUE(sim::SetSimTransferOptions(b.sim(), options));
        }
        QStringList failures;
        bool success = true;
        QString error;
        QElapsedTimer took;
        took.start();
        // The bound only catches the old wait for the transfer's end (ten minutes).
        ASSERT_TRUE(restoreTo(b.root(), path, failures, success, nullptr, 90000, nullptr, &error));
        std::cout << r.what << ": restore ended after " << took.elapsed() << " ms\n";
        EXPECT_FALSE(success);
        EXPECT_EQ(error, QStringLiteral("The profile was not restored completely."));
        // Each named failure, whole or (ending in "(") up to the decoder's own words.
        for (const QString& text : r.named)
            EXPECT_TRUE(std::any_of(failures.begin(), failures.end(),
                                    [&](const QString& f) { return text.endsWith('(') ? f.startsWith(text) : f == text; }))
                << text.toStdString() << "\nin\n" << failures.join('\n').toStdString();
        sim::StoredItem item;
        EXPECT_EQ(sim::FindSimStoredItem(b.sim(), sim::ItemKey(1, 1, 0), item), r.audioStored);
        // Whatever did not fail arrived.
        if (r.faultKind != 0) {
            EXPECT_TRUE(sim::FindSimStoredItem(b.sim(), sim::ItemKey(0, 1, 1), item));
        }
        bindTransfers(nullptr);
    }
}

} // namespace

namespace {

// One still slot and one player in the 7680 x 4320 mode.
sim::Topology eightK()
{
    sim::Topology t = sim::Topology::T0(4);
    t.stills = 2;
    t.mediaPlayers = 1;
    t.videoMode = 22;
    t.videoModes = {{22, 0, 0, false}};
    return t;
}

QByteArray storedMd5(sim::SimSwitcher& sw, uint32_t slot)
{
    sim::StoredItem item;
    if (!sim::FindSimStoredItem(sw, sim::ItemKey(0, 0, slot), item))
        return {};
    return QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(item.bytes.data()), int(item.bytes.size())),
        QCryptographicHash::Md5);
}

} // namespace

// A picture of the 4320p mode's own size imports into a still, is saved by a profile as a
// 7680 x 4320 file and restores onto another switcher in that mode with the same pool words.
TEST_F(MediaSim, AnEightKStillImportsSavesAndRestoresInA4320pMode)
{
    const QString picture = dir.filePath(QStringLiteral("Poster.png"));
    {
        QImage img(7680, 4320, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                row[x] = qRgb(x * 255 / img.width(), y * 255 / img.height(), (x / 64 + y / 64) % 2 ? 200 : 40);
        }
        ASSERT_TRUE(testsupport::savedPicture(img, picture, "PNG", 90));
    }
    testsupport::SimSession a(eightK());
    ASSERT_TRUE(a.ok()) << a.error();
    bindTransfers(a.root());
    QByteArray expected;
    {
        APIFrame frame(a.root());
        QString why;
        ASSERT_TRUE(frame.fromFile(picture, &why)) << why.toStdString();
        ASSERT_EQ(frame.frame()->GetWidth(), 7680u);
        void* bytes = nullptr;
        ASSERT_GE(frame.frame()->GetBytes(&bytes), 0);
        expected = QCryptographicHash::hash(
            QByteArray::fromRawData(static_cast<const char*>(bytes),
                                    int(size_t(frame.frame()->GetRowBytes()) * frame.frame()->GetHeight())),
            QCryptographicHash::Md5);
    }
    auto upload = StillTransfer::Upload(0, QUrl::fromLocalFile(picture), QString());
    std::atomic<int> result{-1};
    QObject::connect(upload.data(), &StillTransfer::complete, upload.data(),
                     [&](QSharedPointer<StillTransfer>, TransferResult r, COMPtr<IVynSwitcherFrame>, VynSwitcherHash) {
                         result = int(r);
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(upload));
    ASSERT_TRUE(testsupport::waitUntil([&] { return result >= 0; }, 60000));
    ASSERT_EQ(result, int(Complete)) << upload->error().toStdString();
    EXPECT_EQ(storedMd5(a.sim(), 0), expected);

    const QString path = dir.filePath(QStringLiteral("eight.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path, 120000));
    const QString file = QFileInfo(path).dir().filePath(xsel(path, QStringLiteral("/Profile/MediaPool/Stills/Still/@path")));
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_EQ(tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file}).trimmed(),
              QStringLiteral("7680x4320"));

    testsupport::SimSession b(eightK());
    ASSERT_TRUE(b.ok()) << b.error();
    bindTransfers(b.root());
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, nullptr, 120000));
    EXPECT_TRUE(failures.filter(QLatin1String("Still")).isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(storedMd5(b.sim(), 0), expected);
}
