// Autosave: passes against a fake switcher, and the thinning of generated folders under a
// replaceable clock. The documents folder is the test program's temporary one.
#include "APIFrame.h"
#include "AudioLoadSave.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileTaskSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime kNow(QDate(2026, 5, 14), QTime(9, 40, 0));

// A private interface whose product query waits until the test lets it go.
class HeldPrivate : public Fake_IVynSwitcherPrivate {
public:
    HRESULT STDMETHODCALLTYPE GetProductId(uint32_t* id) override
    {
        std::unique_lock<std::mutex> l(m);
        ++waiting;
        changed.notify_all();
        changed.wait(l, [&] { return !hold; });
        if (id)
            *id = VynFourCC("IXt1");
        return S_OK;
    }
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        hold = false;
        changed.notify_all();
    }
    bool waitForCall()
    {
        std::unique_lock<std::mutex> l(m);
        return changed.wait_for(l, std::chrono::seconds(10), [&] { return waiting > 0; });
    }
    std::mutex m;
    std::condition_variable changed;
    bool hold = true;
    int waiting = 0;
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<Profile/>");
}

// Picture and sound objects of the pool, as the transfer cache writes their files.
class BytesFrame : public IVynSwitcherFrame {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    uint32_t STDMETHODCALLTYPE GetWidth() override { return 4; }
    uint32_t STDMETHODCALLTYPE GetHeight() override { return 2; }
    uint32_t STDMETHODCALLTYPE GetRowBytes() override { return 16; }
    uint32_t STDMETHODCALLTYPE GetPixelFormat() override { return VynFourCC("argb"); }
    HRESULT STDMETHODCALLTYPE GetBytes(void** out) override
    {
        *out = bytes;
        return S_OK;
    }
    uint8_t bytes[32] = {255, 10, 20, 30};
};

class BytesAudio : public IVynSwitcherAudio {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    uint32_t STDMETHODCALLTYPE GetSize() override { return sizeof bytes; }
    HRESULT STDMETHODCALLTYPE GetBytes(void** out) override
    {
        *out = bytes;
        return S_OK;
    }
    uint8_t bytes[24] = {1, 2, 3};
};

// A still image or clip audio file as a profile write copies it out of the transfer cache.
void writtenMedia(const QString& path)
{
    static BytesFrame frame;
    static BytesAudio audio;
    QDir().mkpath(QFileInfo(path).path());
    if (path.endsWith(QLatin1String(".wav")))
        ASSERT_TRUE(AudioLoadSave::save(path, &audio, SwitcherHash()));
    else
        ASSERT_TRUE(APIFrame::saveARGBFrameToFile(COMPtr<IVynSwitcherFrame>(&frame), path, SwitcherHash()));
}

// A save that names these media files (relative to its folder).
void saveNaming(const QString& path, const QStringList& media)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<Profile><MediaPool><Stills>");
    for (const QString& m : media)
        f.write(QStringLiteral("<Still path=\"%1\"/>").arg(m).toUtf8());
    f.write("</Stills></MediaPool></Profile>");
}

QStringList names(const QString& folder)
{
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    return list;
}

class Autosave : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = ProfileAutosaveTask::basePath();
        ASSERT_TRUE(base.startsWith(qEnvironmentVariable("IXOR_TEST_DOCUMENTS"))) << base.toStdString();
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        setNow(kNow);
    }
    void TearDown() override
    {
        ProfileClock::setSourceForTesting({});
        QDir(base).removeRecursively();
    }
    void setNow(const QDateTime& t)
    {
        now = t;
        ProfileClock::setSourceForTesting([this] { return now; });
    }
    QString day(const QDate& d) const { return base + QLatin1Char('/') + d.toString(QStringLiteral("yyyy-MM-dd")); }
    QString save(const QDateTime& t) const
    {
        return day(t.date()) + QLatin1Char('/') + t.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral(".xml");
    }

    QString base;
    QDateTime now;
};

TEST_F(Autosave, TodaysSavesBeyondTheNewestSixtyKeepOnePerHour)
{
    const QDate today = kNow.date();
    for (int i = 0; i < 100; ++i)
        touch(save(QDateTime(today, QTime(8, 0)).addSecs(60 * i)));
    // Left alone: another day's name, another suffix, a name that is no date.
    touch(day(today) + QStringLiteral("/2026-05-13 08-30-00.xml"));
    touch(day(today) + QStringLiteral("/2026-05-14 08-30-30.png"));
    touch(day(today) + QStringLiteral("/notes.xml"));

    ProfileAutosaveTask::doMaintenance();
    QList<ProfileAutosaveTask::DatePath> saves;
    ProfileAutosaveTask::getSaves({QDateTime(today, QTime(0, 0)), day(today)}, saves);
    ASSERT_EQ(saves.size(), 61);
    EXPECT_EQ(saves.first().dateTime, QDateTime(today, QTime(8, 0)));
    EXPECT_EQ(saves.at(1).dateTime, QDateTime(today, QTime(8, 40)));
    EXPECT_EQ(saves.last().dateTime, QDateTime(today, QTime(9, 39)));
    for (const char* kept : {"2026-05-13 08-30-00.xml", "2026-05-14 08-30-30.png", "notes.xml"})
        EXPECT_TRUE(QFileInfo::exists(day(today) + QLatin1Char('/') + QLatin1String(kept))) << kept;

    QString last;
    ASSERT_TRUE(ProfileAutosaveTask::getLastSave(last));
    EXPECT_EQ(last, save(QDateTime(today, QTime(9, 39))));
}

TEST_F(Autosave, EightDayFoldersStayAndOtherEntriesAreIgnored)
{
    // Eight dated folders, one file named with a date, the future and another name.
    for (int i = 1; i <= 8; ++i)
        touch(save(QDateTime(kNow.date().addDays(-i), QTime(12, 0))));
    const QString datedFile = day(kNow.date().addDays(-9));
    touch(datedFile);
    touch(save(QDateTime(kNow.date().addDays(2), QTime(12, 0))));
    touch(base + QStringLiteral("/Holiday/2020-01-01 00-00-00.xml"));

    QList<ProfileAutosaveTask::DatePath> days;
    ProfileAutosaveTask::getSavedDays(days);
    EXPECT_EQ(days.size(), 8) << "a file is no day, whatever its name";
    ProfileAutosaveTask::doMaintenance();
    ProfileAutosaveTask::getSavedDays(days);
    ASSERT_EQ(days.size(), 8);
    EXPECT_EQ(days.first().dateTime.date(), kNow.date().addDays(-8));
    EXPECT_TRUE(QFileInfo(datedFile).isFile());
    EXPECT_TRUE(QFileInfo::exists(day(kNow.date().addDays(2))));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/Holiday/2020-01-01 00-00-00.xml")));

    // The newest day folder alone is searched: today's future-named folder does not count.
    QString last;
    ASSERT_TRUE(ProfileAutosaveTask::getLastSave(last));
    EXPECT_EQ(last, save(QDateTime(kNow.date().addDays(-1), QTime(12, 0))));
}

TEST_F(Autosave, OnlyDayFoldersHoldingNothingButAutosavesAreRemoved)
{
    // Ten autosave days, the oldest with the media its saves name beside them: two of them go.
    for (int i = 1; i <= 10; ++i)
        touch(save(QDateTime(kNow.date().addDays(-i), QTime(12, 0))));
    const QString mediaDay = day(kNow.date().addDays(-10));
    const QStringList media = {QStringLiteral("IXOR Media Pool/Still 1.png"),
                               QStringLiteral("IXOR Media Pool/Clip 1/Clip 1 0001.png"),
                               QStringLiteral("IXOR Media Pool/Clip 1.wav")};
    for (const QString& m : media)
        writtenMedia(mediaDay + QLatin1Char('/') + m);
    saveNaming(save(QDateTime(kNow.date().addDays(-10), QTime(12, 0))), media.mid(0, 2));
    saveNaming(save(QDateTime(kNow.date().addDays(-10), QTime(12, 1))), media.mid(2));
    // The user's own files: names that begin with a date, and old day folders holding more than
    // autosave wrote.
    const QStringList users = {
        base + QStringLiteral("/2020-01-01.notes.txt"),
        base + QStringLiteral("/2019-05-05.photos/beach.jpg"),
        base + QStringLiteral("/2019-05-06/holiday.jpg"),
        base + QStringLiteral("/2019-05-07/2019-05-07 10-00-00.xml"),
        base + QStringLiteral("/2019-05-07/notes.txt"),
        base + QStringLiteral("/2019-05-08/IXOR Media Pool/letter.doc"),
        base + QStringLiteral("/2019-05-09/2019-05-10 10-00-00.xml"),
        base + QStringLiteral("/2019-5-11/2019-05-11 10-00-00.xml"),
        base + QStringLiteral("/2019-05-12 /2019-05-12 10-00-00.xml"),
    };
    for (const QString& f : users)
        touch(f);
    const QString fifo = base + QStringLiteral("/2019-05-13/2019-05-13 10-00-00.xml");
    QDir().mkpath(QFileInfo(fifo).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    for (int pass = 0; pass < 2; ++pass)
        ProfileAutosaveTask::doMaintenance();
    for (const QString& f : users)
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_FALSE(QFileInfo::exists(mediaDay));
    EXPECT_FALSE(QFileInfo::exists(day(kNow.date().addDays(-9))));
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(QFileInfo::exists(save(QDateTime(kNow.date().addDays(-i), QTime(12, 0))))) << i;
}

// A file in an old day folder's media folder that autosave did not write keeps the day folder
// whole, the file byte for byte: the user's own picture there (of a name no save gives, or of the
// name a save gave it, as a save passes over a file that already holds the still), a program-made
// still no save of the day names.
TEST_F(Autosave, AUsersFileInAnOldDayFoldersMediaPoolKeepsIt)
{
    const QByteArray picture = "\x89PNG\r\n\x1a\n the user's own picture";
    const struct {
        const char* name;
        const char* file;
        bool named; // a save of the day names it
        bool written; // made as a profile write makes it
    } rows[] = {
        {"a picture of another name", "IXOR Media Pool/holiday.png", false, false},
        {"a picture a save names", "IXOR Media Pool/Logo.png", true, false},
        {"a still no save names", "IXOR Media Pool/Clip 2/Clip 2 0001.png", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(base).removeRecursively();
        for (int i = 1; i <= 9; ++i)
            touch(save(QDateTime(kNow.date().addDays(-i), QTime(12, 0))));
        const QString oldDay = day(kNow.date().addDays(-9));
        const QString own = QStringLiteral("IXOR Media Pool/Still 1.png");
        writtenMedia(oldDay + QLatin1Char('/') + own);
        const QString user = oldDay + QLatin1Char('/') + QLatin1String(row.file);
        if (row.written) {
            writtenMedia(user);
        } else {
            QDir().mkpath(QFileInfo(user).path());
            QFile f(user);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(picture);
        }
        const QStringList named = row.named ? QStringList{own, QLatin1String(row.file)} : QStringList{own};
        saveNaming(save(QDateTime(kNow.date().addDays(-9), QTime(12, 0))), named);
        QFile before(user);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        ProfileAutosaveTask::doMaintenance();
        QFile after(user);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_TRUE(QFileInfo::exists(oldDay + QLatin1Char('/') + own)) << "the day folder stays whole";
        EXPECT_TRUE(QFileInfo::exists(save(QDateTime(kNow.date().addDays(-9), QTime(12, 0)))));
    }
}

TEST_F(Autosave, ThinningFollowsNoLinkAndRemovesNothingOutsideTheBase)
{
    QTemporaryDir outside;
    touch(outside.filePath(QStringLiteral("keep.xml")));
    for (int i = 1; i <= 8; ++i)
        touch(save(QDateTime(kNow.date().addDays(-i), QTime(12, 0))));
    // The oldest "day" is a link to a folder elsewhere: no day folder, left alone.
    const QString link = day(kNow.date().addDays(-20));
    ASSERT_TRUE(QFile::link(outside.path(), link));
    // A "save" in today's folder that links to a file elsewhere, older than the newest 60.
    for (int i = 0; i < 62; ++i)
        touch(save(QDateTime(kNow.date(), QTime(8, 0)).addSecs(60 * i)));
    const QString linkedSave = save(QDateTime(kNow.date(), QTime(8, 0, 30)));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("keep.xml")), linkedSave));

    ProfileAutosaveTask::doMaintenance();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(linkedSave).isSymLink()) << "a link is no save";
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.xml"))));
    // And a path outside the base is never removed.
    ProfileAutosaveTask::removeRecursively(outside.path());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.xml"))));
}

// Runs the service until its current pass has ended.
bool waitForPass(ProfileAutosave& autosave)
{
    return testsupport::waitUntil([&] { return !autosave.isPassRunning(); }, 10000);
}

TEST_F(Autosave, TheFirstSaveIsWrittenAtOnceAndThenNothingWhileTheStateIsUnchanged)
{
    FakeSwitcher fake;
    ProfileAutosave autosave;
    autosave.setSwitcher(&fake.root);
    EXPECT_FALSE(autosave.isPassRunning()) << "off: no pass";
    autosave.setEnabled(true);
    EXPECT_TRUE(autosave.timer()->isActive());
    EXPECT_EQ(autosave.timer()->interval(), ProfileAutosave::kPeriodMs);
    ASSERT_TRUE(waitForPass(autosave));
    EXPECT_EQ(names(day(kNow.date())), QStringList({"2026-05-14 09-40-00.xml"}));
    EXPECT_EQ(QFileInfo(day(kNow.date())).permissions() & 0x0077, QFileDevice::Permissions());

    setNow(kNow.addSecs(60));
    autosave.tryBegin();
    ASSERT_TRUE(waitForPass(autosave));
    EXPECT_EQ(names(day(kNow.date())), QStringList({"2026-05-14 09-40-00.xml"}));

    // A changed state is written.
    fake.setProduct(VynFourCC("IXt2"));
    setNow(kNow.addSecs(120));
    autosave.tryBegin();
    ASSERT_TRUE(waitForPass(autosave));
    EXPECT_EQ(names(day(kNow.date())), QStringList({"2026-05-14 09-40-00.xml", "2026-05-14 09-42-00.xml"}));

    autosave.setSwitcher(nullptr);
    EXPECT_FALSE(autosave.timer()->isActive());
}

TEST_F(Autosave, OnlyRegularFilesAreSaves)
{
    // The newest "saves" are a FIFO without a writer and a link to a device; a real one before.
    const QString real = save(kNow.addSecs(-180));
    touch(real);
    const QString fifo = save(kNow.addSecs(-60));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = save(kNow.addSecs(-120));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    QString last;
    ASSERT_TRUE(ProfileAutosaveTask::getLastSave(last));
    EXPECT_EQ(last, real);

    FakeSwitcher fake;
    ProfileAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(&fake.root);
    const bool ended = waitForPass(autosave);
    if (!ended) // a read blocked on the FIFO: a writer that comes and goes lets it end
        ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(ended || waitForPass(autosave));
    EXPECT_TRUE(ended) << "the pass blocked on the FIFO";
    EXPECT_TRUE(QFileInfo::exists(save(kNow)));
    autosave.setSwitcher(nullptr);

    // Thinning neither counts nor removes them.
    for (int i = 0; i < 62; ++i)
        touch(save(QDateTime(kNow.date(), QTime(7, 0)).addSecs(60 * i)));
    const QString oldFifo = save(QDateTime(kNow.date(), QTime(7, 0, 30)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(oldFifo).constData(), 0600), 0);
    ProfileAutosaveTask::doMaintenance();
    EXPECT_TRUE(QFileInfo(oldFifo).exists());
    EXPECT_TRUE(QFileInfo(device).isSymLink());
    EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(Autosave, ANewestSaveThatCannotBeReadIsNoComparisonBase)
{
    QDir().mkpath(day(kNow.date()));
    QFile broken(save(kNow.addSecs(-60)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Television 1\"");
    broken.close();
    FakeSwitcher fake;
    ProfileAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(&fake.root);
    ASSERT_TRUE(waitForPass(autosave));
    EXPECT_EQ(names(day(kNow.date())), QStringList({"2026-05-14 09-39-00.xml", "2026-05-14 09-40-00.xml"}));
    QFile again(save(kNow.addSecs(-60)));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().endsWith("\"IXOR Television 1\"")) << "left untouched";
}

TEST_F(Autosave, SwitchingOffDuringAPassWritesNothing)
{
    FakeSwitcher fake;
    HeldPrivate held;
    fake.root.answerQuery(IID_IVynSwitcherPrivate, &held);
    // The first answer wins: put the held one first.
    Fake_IVynSwitcher root;
    root.answerQuery(IID_IVynSwitcherPrivate, &held);
    root.stub("GetVideoMode", 0, {kMode1080p50});
    ProfileAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(&root);
    ASSERT_TRUE(held.waitForCall());
    autosave.setEnabled(false);
    EXPECT_FALSE(autosave.timer()->isActive());
    held.release();
    ASSERT_TRUE(waitForPass(autosave));
    EXPECT_FALSE(QFileInfo::exists(day(kNow.date())));
}

TEST_F(Autosave, APassThatNeverEndsIsGivenUp)
{
    HeldPrivate held;
    Fake_IVynSwitcher root;
    root.answerQuery(IID_IVynSwitcherPrivate, &held);
    root.stub("GetVideoMode", 0, {kMode1080p50});
    ProfileAutosave autosave;
    autosave.setPassLimitForTesting(0);
    autosave.setEnabled(true);
    autosave.setSwitcher(&root);
    ASSERT_TRUE(held.waitForCall());
    ASSERT_TRUE(autosave.isPassRunning());
    testsupport::settle(5);
    autosave.tryBegin(); // the stuck pass is cancelled and a new one starts
    EXPECT_TRUE(autosave.isPassRunning());
    autosave.setPassLimitForTesting(ProfileAutosave::kPassLimitMs);
    held.release();
    autosave.setEnabled(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return autosave.livePasses() == 0; }, 10000));
}

// Day folders and stamps are local time: a save just before midnight, and on the day clocks go
// forward. Under faketime (its own test entry) the system clock drives the same check.
TEST(AutosaveClock, NamesUseLocalTime)
{
    const QString base = ProfileAutosaveTask::basePath();
    QDir(base).removeRecursively();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    FakeSwitcher fake;
    {
        ProfileAutosave autosave;
        autosave.setEnabled(true);
        autosave.setSwitcher(&fake.root);
        ASSERT_TRUE(waitForPass(autosave));
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QList<ProfileAutosaveTask::DatePath> days;
    ProfileAutosaveTask::getSavedDays(days);
    ASSERT_EQ(days.size(), 1);
    QList<ProfileAutosaveTask::DatePath> saves;
    ProfileAutosaveTask::getSaves(days.first(), saves);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_GE(saves.first().dateTime, before.addMSecs(-before.time().msec()));
    EXPECT_LE(saves.first().dateTime, after);
    EXPECT_EQ(days.first().path.section(QLatin1Char('/'), -1), saves.first().dateTime.date().toString(QStringLiteral("yyyy-MM-dd")));
    QDir(base).removeRecursively();
}

TEST_F(Autosave, MidnightAndTheDaylightSavingDay)
{
    FakeSwitcher fake;
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 5, 14), QTime(23, 59, 59)),
        QDateTime(QDate(2026, 5, 15), QTime(0, 0, 0)),
        QDateTime(QDate(2026, 3, 29), QTime(3, 30, 0)),
        QDateTime(QDate(2026, 10, 25), QTime(2, 30, 0)),
    };
    for (const QDateTime& t : cases) {
        QDir(base).removeRecursively();
        setNow(t);
        ProfileAutosave autosave;
        autosave.setEnabled(true);
        autosave.setSwitcher(&fake.root);
        ASSERT_TRUE(waitForPass(autosave));
        EXPECT_EQ(names(base), QStringList({t.toString(QStringLiteral("yyyy-MM-dd"))}));
        EXPECT_EQ(names(day(t.date())), QStringList({t.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + ".xml"}));
        QString last;
        EXPECT_TRUE(ProfileAutosaveTask::getLastSave(last));
        autosave.setSwitcher(nullptr);
    }
}

} // namespace
