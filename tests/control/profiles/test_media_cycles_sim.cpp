// Saves and restores of the simulated studio switcher's media pool, one after another, through the
// real transfer queue and cache: a still uploaded from a picture and the switcher's own stills keep
// their pixels and pool words after the first cycle (sha256sum and ImageMagick read the files); a
// save after a restore finds its media in the folder under the names they have; and autosave after
// a restore writes once for a change and then nothing while the switcher stays idle, without
// probing for free names, also when each save has to leave out a clip the switcher cannot hand over.
#include "CameraControlModel.h"
#include "MediaTransferQueue.h"
#include "OutsideTool.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileMediaPool.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "SimSession.h"
#include "Transfer.h"
#include "TransferAnswers.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include "SavedPicture.h"

using namespace profilesim;

namespace {

constexpr unsigned kSlot = 4;
constexpr int kWidth = 1920, kHeight = 1080;

// The pixels the table follows: a red and a white field, and an alpha ramp below them.
struct Sample {
    const char* what;
    int x, y;
};
const Sample kSamples[] = {
    {"red", 320, 270}, {"white", 960, 270}, {"ramp 0", 0, 810}, {"ramp 1/4", 480, 810},
    {"ramp 1/2", 960, 810}, {"ramp 3/4", 1440, 810}, {"ramp end", 1919, 810},
};

QImage tablePicture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            QRgb c;
            if (y < kHeight / 2)
                c = x < kWidth / 3 ? qRgba(200, 30, 60, 255) : qRgba(255, 255, 255, 255);
            else
                c = qRgba(40, 120, 220, x * 255 / (kWidth - 1));
            image.setPixel(x, y, c);
        }
    return image;
}

// What the tool wrote; a run that failed or wrote nothing fails the test, saying why, and gives
// why in angle brackets.
QString tool(const QString& program, const QStringList& args)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::printing(outsidetool::within(60000)));
    if (!r)
        ADD_FAILURE() << r.why;
    return r ? QString::fromUtf8(r.out) : QStringLiteral("<%1>").arg(QString::fromStdString(r.why));
}

// The simulator's Logo, where its first save reads 127,244,112,255.
const Sample kLogoSamples[] = {{"Logo", 100, 100}};

// The sampled pixels of a file as ImageMagick reads them: "r,g,b,a" each.
template <size_t N>
QStringList pixelsOf(const QString& file, const Sample (&samples)[N])
{
    QString format;
    for (const Sample& p : samples)
        format += QStringLiteral("%[fx:int(255*u.p{%1,%2}.r+0.5)],%[fx:int(255*u.p{%1,%2}.g+0.5)],"
                                 "%[fx:int(255*u.p{%1,%2}.b+0.5)],%[fx:int(255*u.p{%1,%2}.a+0.5)] ")
                      .arg(p.x)
                      .arg(p.y);
    return tool(QStringLiteral("convert"), {file, QStringLiteral("-format"), format, QStringLiteral("info:")})
        .split(' ', Qt::SkipEmptyParts);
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

// "sha256  path" of every file, by sha256sum.
QString sums(const QStringList& files)
{
    return QString::fromUtf8(outsidetool::sums(QStringLiteral("sha256sum"), files, outsidetool::within(60000)));
}

// The MD5 digest of the words the switcher keeps in a still slot.
std::string poolWords(sim::SimSwitcher& s, uint32_t slot)
{
    sim::StoredItem item;
    if (!sim::FindSimStoredItem(s, sim::ItemKey(0, 0, slot), item))
        return {};
    return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(item.bytes.data()), int(item.bytes.size())),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}


bool upload(unsigned slot, const QString& file, const QString& name)
{
    QSharedPointer<StillTransfer> t = StillTransfer::Upload(slot, QUrl::fromLocalFile(file), name);
    if (!t)
        return false;
    std::atomic<int> result{-1};
    QObject::connect(t.data(), &StillTransfer::complete, t.data(),
                     [&](auto, TransferResult r, auto...) { result = int(r); }, Qt::DirectConnection);
    TransferQueue::GetInstance()->queue(t);
    return testsupport::waitUntil([&] { return result.load() >= 0; }, 60000) && result.load() == int(Complete);
}

// Counts the warnings of the audio reader that a file cannot be decoded.
std::atomic<int> g_undecodable{0};
QtMessageHandler g_previous = nullptr;
void countUndecodable(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("cannot be decoded")))
        ++g_undecodable;
    if (g_previous)
        g_previous(type, context, message);
}

// The studio's pool of stills on a small switcher in 1080i50, its clips left out.
sim::Topology studioStills()
{
    return studioPoolOnSmall(false);
}

class MediaCycles : public ::testing::Test {
protected:
    void TearDown() override { bindTransfers(nullptr); }
    QTemporaryDir dir;
};

TEST_F(MediaCycles, StillsKeepTheirPixelsAndPoolWordsOverTenSaveRestoreCycles)
{
    testsupport::SimSession s(studioStills());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    const QString picture = dir.filePath(QStringLiteral("table.png"));
    ASSERT_TRUE(testsupport::savedPicture(tablePicture(), picture));
    ASSERT_TRUE(upload(kSlot, picture, QStringLiteral("Table")));
    const std::string uploaded = poolWords(s.sim(), kSlot);
    ASSERT_FALSE(uploaded.empty());

    QTemporaryDir show;
    const QString path = show.filePath(QStringLiteral("Show.xml"));
    const QString media = show.filePath(QLatin1String(kMediaDirName));
    const QString tableFile = media + QStringLiteral("/Table.png");
    const QString logoFile = media + QStringLiteral("/Logo.png");
    QStringList firstFiles;
    QString firstSums;
    std::string firstWords, firstLogoWords;
    const QStringList original = pixelsOf(picture, kSamples);
    ASSERT_EQ(original.size(), int(std::size(kSamples)));
    std::cout << "cycle | Table.png (";
    for (const Sample& p : kSamples)
        std::cout << p.what << "; ";
    std::cout << ") | Logo.png (" << kLogoSamples[0].x << "," << kLogoSamples[0].y << ") | pool words of slot "
              << kSlot << " and Logo\n0 | " << original.join(' ').toStdString() << "\n";
    for (int cycle = 1; cycle <= 10; ++cycle) {
        ASSERT_TRUE(saveFrom(s.root(), path, 60000)) << cycle;
        const QStringList files = filesBelow(media);
        const QString fileSums = sums(files);
        const QStringList saved = pixelsOf(tableFile, kSamples);
        std::cout << cycle << " | " << saved.join(' ').toStdString() << " | "
                  << pixelsOf(logoFile, kLogoSamples).value(0).toStdString() << " | " << poolWords(s.sim(), kSlot)
                  << ' ' << poolWords(s.sim(), 0) << "\n";
        if (cycle == 1) {
            firstFiles = files;
            firstSums = fileSums;
            // Saved as the picture it came from, every pixel (ImageMagick counts those that differ).
            EXPECT_EQ(saved, original);
            const outsidetool::Result compare = outsidetool::run(
                QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), picture, tableFile,
                                            QStringLiteral("null:")},
                outsidetool::within(60000));
            EXPECT_TRUE(compare) << compare.why;
            EXPECT_EQ(QString::fromUtf8(compare.err).trimmed(), QStringLiteral("0"));
        } else {
            EXPECT_EQ(files, firstFiles) << cycle;
            EXPECT_EQ(fileSums, firstSums) << cycle;
        }
        QStringList failures;
        bool success = false;
        QString error;
        ASSERT_TRUE(restoreTo(s.root(), path, failures, success, nullptr, 60000, nullptr, &error)) << cycle;
        EXPECT_TRUE(success) << error.toStdString() << '\n' << failures.join('\n').toStdString();
        EXPECT_EQ(poolWords(s.sim(), kSlot), uploaded) << cycle;
        if (cycle == 1) {
            firstWords = poolWords(s.sim(), 2);
            firstLogoWords = poolWords(s.sim(), 0);
        } else {
            EXPECT_EQ(poolWords(s.sim(), 2), firstWords) << cycle;
            EXPECT_EQ(poolWords(s.sim(), 0), firstLogoWords) << cycle;
        }
    }
}

class AutosaveAfterRestore : public MediaCycles {
protected:
    void SetUp() override
    {
        base = beginAutosaveFolder(&now);
        ASSERT_FALSE(base.isEmpty()) << ProfileAutosaveTask::basePath().toStdString();
        g_undecodable = 0;
        g_previous = qInstallMessageHandler(countUndecodable);
    }
    void TearDown() override
    {
        CameraControlModel::getInstance()->setSwitcher(nullptr);
        qInstallMessageHandler(g_previous);
        endAutosaveFolder(base);
        MediaCycles::TearDown();
    }
    static bool pass(ProfileAutosave& autosave)
    {
        autosave.tryBegin();
        return autosavePassEnded(autosave);
    }
    QString base;
    QDateTime now = QDateTime(QDate(2026, 5, 14), QTime(9, 40, 0));
};

TEST_F(AutosaveAfterRestore, AnIdleSwitcherIsSavedOnceAfterARestoreAndItsMediaAreNotCopiedAgain)
{
    testsupport::SimSession s(sim::Topology::Studio());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    // The cameras take the switcher as the main window hands it on.
    CameraControlModel::getInstance()->setSwitcher(s.root());
    const QString day = base + QStringLiteral("/2026-05-14");
    auto saves = [&] { return QDir(day).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name); };
    TestAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    ASSERT_TRUE(autosavePassEnded(autosave));
    ASSERT_EQ(saves().size(), 1);
    const QStringList media = filesBelow(day + QLatin1Char('/') + QLatin1String(kMediaDirName));
    ASSERT_FALSE(media.filter(QStringLiteral("/Opener/")).isEmpty());

    // Save As elsewhere, change the programme input, let autosave see it, then restore.
    QTemporaryDir show;
    const QString path = show.filePath(QStringLiteral("Show.xml"));
    ASSERT_TRUE(saveFrom(s.root(), path, 60000));
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    ASSERT_EQ(s.root()->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()), S_OK);
    ASSERT_EQ(it->Next(meb.out()), S_OK);
    int64_t program = 0;
    ASSERT_EQ(meb->GetProgramInput(&program), S_OK);
    const int64_t other = program == 2 ? 3 : 2;
    ASSERT_GE(meb->SetProgramInput(other), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        int64_t now = 0;
        return meb->GetProgramInput(&now) == S_OK && now == other;
    }));
    now = now.addSecs(60);
    ASSERT_TRUE(pass(autosave));
    ASSERT_EQ(saves().size(), 2);
    QStringList failures;
    bool success = false;
    QString error;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success, nullptr, 60000, nullptr, &error));
    EXPECT_TRUE(success) << error.toStdString() << '\n' << failures.join('\n').toStdString();
    // Its end comes once the switcher shows what it sent: the clip it uploaded is named and valid.
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(s.root(), IID_IVynSwitcherMediaPool));
    COMPtr<IVynSwitcherClip> sting;
    ASSERT_EQ(pool->GetClip(1, sting.out()), S_OK);
    bool valid = false;
    uint32_t frames = 0;
    AdaptableString name;
    EXPECT_TRUE(sting->IsValid(&valid) == S_OK && valid);
    EXPECT_TRUE(sting->GetFrameCount(&frames) == S_OK && frames == 2) << frames;
    EXPECT_TRUE(sting->GetName(name) == S_OK && QString(name) == QStringLiteral("Sting")) << QString(name).toStdString();

    // The restore is a change: one save, whose media stand in the folder already.
    now = now.addSecs(60);
    ASSERT_TRUE(pass(autosave));
    ASSERT_EQ(saves().size(), 3);
    EXPECT_EQ(filesBelow(day + QLatin1Char('/') + QLatin1String(kMediaDirName)), media);
    // Idle minutes write nothing.
    for (int minute = 0; minute < 3; ++minute) {
        now = now.addSecs(60);
        ASSERT_TRUE(pass(autosave)) << minute;
        EXPECT_EQ(saves().size(), 3) << minute;
    }
    EXPECT_EQ(filesBelow(day + QLatin1Char('/') + QLatin1String(kMediaDirName)), media);
    // A save by hand beside the restored profile finds its media there.
    const QStringList shown = filesBelow(show.filePath(QLatin1String(kMediaDirName)));
    ASSERT_TRUE(saveFrom(s.root(), show.filePath(QStringLiteral("Show again.xml")), 60000));
    EXPECT_EQ(filesBelow(show.filePath(QLatin1String(kMediaDirName))), shown);
    EXPECT_EQ(g_undecodable.load(), 0) << "no file names were probed";
    autosave.setSwitcher(nullptr);
}

// An item the switcher cannot hand over is left out of every save of the switcher: that same
// omission on the same state is no change, so idle minutes write nothing; a change is saved once,
// again without the item; the omission is said once.
TEST_F(AutosaveAfterRestore, AnIdleSwitcherWhoseSaveLeavesAnItemOutIsWrittenOnce)
{
    struct Row {
        const char* what;
        std::function<bool(testsupport::SimSession&)> breakIt;
        const char* omitted;
        const char* leftOut; // the file's elements of the item that name a file
    };
    // The switcher reports the item and refuses its download.
    auto contentGone = [](uint16_t store) {
        return [store](testsupport::SimSession& s) {
            sim::EraseSimStoredItems(s.sim(), [store](const sim::ItemKey& k) {
                return std::get<0>(k) == 0 && std::get<1>(k) == store && (store > 0 || std::get<2>(k) == 1);
            });
            return true;
        };
    };
    const Row rows[] = {
        {"a still whose download fails", contentGone(0), "Still 2 \"Lower Third\" could not be saved",
         "/Profile/MediaPool/Stills/Still[@index='1'][@path]"},
        {"a clip whose frames' downloads fail", contentGone(2), "Clip 2 \"Sting\" could not be saved",
         "/Profile/MediaPool/Clips/Clip[@index='1']/Frame[@path]"},
        {"a clip valid with its frames gone",
         [](testsupport::SimSession& s) { return breakSting(s.sim(), s.root()); },
         "Clip 2 \"Sting\" could not be saved", "/Profile/MediaPool/Clips/Clip[@index='1']/Frame[@path]"},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(base).removeRecursively();
        now = QDateTime(QDate(2026, 5, 14), QTime(9, 40, 0));
        const QString day = base + QStringLiteral("/2026-05-14");
        auto saves = [&] { return QDir(day).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name); };
        testsupport::SimSession s(studioPoolOnSmall(true));
        ASSERT_TRUE(s.ok()) << s.error();
        bindTransfers(s.root());
        ASSERT_TRUE(row.breakIt(s));
        QStringList incomplete;
        TestAutosave autosave;
        QObject::connect(&autosave, &ProfileAutosave::saveIncomplete, [&](const QString& t) { incomplete << t; });
        autosave.setEnabled(true);
        autosave.setSwitcher(s.root());
        ASSERT_TRUE(autosavePassEnded(autosave));
        ASSERT_EQ(saves().size(), 1);
        const QString first = day + QLatin1Char('/') + saves().first();
        EXPECT_EQ(xsel(first, QStringLiteral("count(/Profile/MediaPool/Stills/Still[@path])")),
                  QString::number(round == 0 ? 2 : 3));
        EXPECT_EQ(xsel(first, QStringLiteral("count(%1)").arg(QLatin1String(row.leftOut))), QStringLiteral("0"));
        for (int minute = 1; minute <= 3; ++minute) {
            now = now.addSecs(60);
            ASSERT_TRUE(pass(autosave)) << minute;
            EXPECT_EQ(saves().size(), 1) << "minute " << minute << ": " << saves().join(' ').toStdString();
        }
        // A change is saved, once, again without the item.
        ASSERT_TRUE(changeProgram(s.root()));
        now = now.addSecs(60);
        ASSERT_TRUE(pass(autosave));
        ASSERT_EQ(saves().size(), 2);
        EXPECT_EQ(xsel(day + QLatin1Char('/') + saves().last(), QStringLiteral("count(%1)").arg(QLatin1String(row.leftOut))),
                  QStringLiteral("0"));
        for (int minute = 1; minute <= 2; ++minute) {
            now = now.addSecs(60);
            ASSERT_TRUE(pass(autosave)) << minute;
            EXPECT_EQ(saves().size(), 2) << "minute " << minute << " after the change";
        }
        ASSERT_EQ(incomplete.size(), 1) << incomplete.join('\n').toStdString();
        EXPECT_TRUE(incomplete.first().contains(QLatin1String(row.omitted))) << incomplete.first().toStdString();
        autosave.setSwitcher(nullptr);
        ++round;
    }
}

// The switcher takes the first uploaded clip's name and frame count and never shows them, then goes away
// while the restore waits for them: the restore ends at once, naming the clip (it ended as the
// upload did, with the clip not yet valid, and said nothing).
TEST_F(AutosaveAfterRestore, ARestoreWaitsUntilTheSwitcherShowsTheUploadedClipValid)
{
    testsupport::SimSession s(sim::Topology::Studio());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    CameraControlModel::getInstance()->setSwitcher(s.root());
    const QString path = dir.filePath(QStringLiteral("Show.xml"));
    ASSERT_TRUE(saveFrom(s.root(), path, 60000));
    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, s.root()), loaded, nullptr, nullptr, 60000));
    ASSERT_TRUE(loaded.success);
    s.sim().SetHandler(sim::FourCC("SMPC"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    const size_t before = s.sim().atomCount(sim::FourCC("SMPC"));
    auto* restore = new ProfileTaskRestoreToApi(loaded.tree, path, s.root());
    TaskEnd restored;
    watch(restore, restored);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.sim().atomCount(sim::FourCC("SMPC")) > before; }, 60000));
    s.sim().Disconnect();
    ASSERT_TRUE(waitForEnd(restore, restored, 60000));
    EXPECT_FALSE(restored.success);
    EXPECT_TRUE(restore->failures().join('\n').contains(
        QStringLiteral("Clip 1 was sent, but the switcher went away before it showed the clip valid.")))
        << restore->failures().join('\n').toStdString();
    delete restore;
}

} // namespace
