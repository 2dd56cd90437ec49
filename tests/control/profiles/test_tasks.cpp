// The four profile tasks over the root profile, against a fake switcher.
#include "OutsideTool.h"
#include "ProfileTaskSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include "TestFolder.h"

namespace {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// xmllint's answer for an XPath expression over a file (it exits 10 when nothing matches); a run
// that ended otherwise fails the test, saying why.
QString xpath(const QString& file, const QString& expression)
{
    const outsidetool::Result r =
        outsidetool::run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file}, outsidetool::within(10000));
    if (!r && !(r.end == outsidetool::Result::End::Exited && r.exitCode == 10))
        ADD_FAILURE() << r.why;
    return QString::fromUtf8(r.out).trimmed();
}

// A profile of about 80 KB: 400 elements of 200 characters each.
QSharedPointer<ProfileTree> fillerTree(IVynSwitcher* switcher)
{
    QList<ProfileNode*> nodes;
    for (int i = 0; i < 400; ++i) {
        auto* n = new HookNode(QStringLiteral("Filler"));
        n->appendProperty(new ProfilePropertyQString(QStringLiteral("text")));
        nodes << n;
    }
    QSharedPointer<ProfileTree> tree = hookTree(switcher, nodes);
    tree->fromApi(QString());
    for (ProfileNode* n : nodes)
        static_cast<ProfilePropertyQString*>(n->getProperty(QStringLiteral("text")))->setValue(QString(200, QLatin1Char('x')));
    return tree;
}

// Files past `bytes` cannot grow while it stands (the system's file size limit, EFBIG): a
// write the file system refuses below every buffer of the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldSignal);
    }

private:
    struct rlimit m_old {};
    sighandler_t m_oldSignal;
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

class Tasks : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeSwitcher fake;
    IVynSwitcher* sw() { return &fake.root; }
    QString file(const QString& name) const { return dir.filePath(name); }
};

TEST_F(Tasks, SavedRootCarriesVersionAndProduct)
{
    auto* load = new ProfileTaskLoadFromApi(QString(), sw());
    TaskEnd read;
    watch(load, read);
    ASSERT_TRUE(waitForEnd(load, read));
    EXPECT_EQ(read.count, 1);
    EXPECT_TRUE(read.success);
    EXPECT_TRUE(read.fromTaskThread);
    ASSERT_TRUE(read.tree);
    delete load;

    const QString path = file(QStringLiteral("new/folder/Show.xml"));
    auto* save = new ProfileTaskSaveToFile(read.tree, path, sw());
    TaskEnd saved;
    watch(save, saved);
    ASSERT_TRUE(waitForEnd(save, saved));
    EXPECT_EQ(saved.count, 1);
    EXPECT_TRUE(saved.success);
    EXPECT_TRUE(saved.fromTaskThread);
    EXPECT_FALSE(saved.progress.isEmpty());
    delete save;

    EXPECT_EQ(xpath(path, QStringLiteral("string(/Profile/@majorVersion)")), QStringLiteral("2"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Profile/@minorVersion)")), QStringLiteral("0"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Profile/@product)")), QStringLiteral("IXOR Television 1"));
    // Profiles carry secrets: the file and the folders the save made are the user's alone.
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(file(QStringLiteral("new/folder"))), mode_t(0700));
    EXPECT_EQ(modeOf(file(QStringLiteral("new"))), mode_t(0700));
    EXPECT_EQ(QDir(file(QStringLiteral("new/folder"))).entryList(QDir::Files), QStringList({"Show.xml"}));
}

TEST_F(Tasks, ProductsOutsideTheTableAndTheRenamedProduct)
{
    struct Case {
        uint32_t id;
        QString written;
    } cases[] = {
        {VynFourCC("zzzz"), QString()},
        {VynFourCC("IXs1"), QStringLiteral("IXOR Studio 1")},
        {VynFourCC("IXe2"), QStringLiteral("IXOR Extreme ISO")},
    };
    for (const Case& c : cases) {
        fake.setProduct(c.id);
        QSharedPointer<ProfileTree> tree = ProfileTask::createTree(sw());
        ASSERT_TRUE(tree->fromApi(QString()));
        const QString path = file(QStringLiteral("p%1.xml").arg(c.id));
        auto* save = new ProfileTaskSaveToFile(tree, path, sw());
        TaskEnd end;
        watch(save, end);
        ASSERT_TRUE(waitForEnd(save, end));
        EXPECT_TRUE(end.success) << c.id;
        delete save;
        EXPECT_EQ(xpath(path, QStringLiteral("string(/Profile/@product)")), c.written);
    }
    // The earlier name of the renamed product reads as that product.
    QSharedPointer<ProfileTree> tree = ProfileTask::createTree(sw());
    ProfileProperty* product = tree->rootNode()->getProperty(QStringLiteral("product"));
    ASSERT_TRUE(product->fromSerial(QStringLiteral("IXOR Studio")));
    QVariant v;
    ASSERT_TRUE(product->value(v));
    EXPECT_EQ(v.toUInt(), VynFourCC("IXs1"));
}

TEST_F(Tasks, LoadsOfBrokenFilesFailAndSayWhere)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString where; // part of the error text
    } cases[] = {
        {"truncated.xml", "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n<Sett", "line"},
        {"unclosed.xml", "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\">\n<Settings>\n</Profile>\n", "line 4"},
        {"duplicate.xml", "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" majorVersion=\"2\"/>\n", "line 2"},
        {"notxml.xml", "\x01\x02 this is { not: xml }", "line 1"},
        {"empty.xml", "", "line"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(file(QString::fromLatin1(c.name)), c.bytes);
        auto* load = new ProfileTaskLoadFromFile(path, sw());
        TaskEnd end;
        watch(load, end);
        ASSERT_TRUE(waitForEnd(load, end)) << c.name;
        EXPECT_EQ(end.count, 1);
        EXPECT_FALSE(end.success) << c.name;
        EXPECT_TRUE(load->errorText().contains(path)) << load->errorText().toStdString();
        EXPECT_TRUE(load->errorText().contains(c.where)) << load->errorText().toStdString();
        delete load;
    }
    // Missing and unreadable (a folder, a FIFO without a writer, a device in its place): no tree
    // at all, and no wait.
    const QString fifo = file(QStringLiteral("fifo.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {file(QStringLiteral("missing.xml")), dir.path(), fifo, QStringLiteral("/dev/null")}) {
        auto* load = new ProfileTaskLoadFromFile(path, sw());
        TaskEnd end;
        watch(load, end);
        if (!waitForEnd(load, end)) {
            // A read blocked on the FIFO: a writer that comes and goes lets it end.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            waitForEnd(load, end);
            ADD_FAILURE() << "blocked on " << path.toStdString();
        }
        EXPECT_FALSE(end.success);
        EXPECT_FALSE(end.tree);
        EXPECT_TRUE(load->errorText().contains(path)) << load->errorText().toStdString();
        delete load;
    }
    // Without a switcher there is nothing to load into.
    auto* load = new ProfileTaskLoadFromFile(writeFile(file(QStringLiteral("ok.xml")), "<Profile/>"), nullptr);
    TaskEnd end;
    watch(load, end);
    ASSERT_TRUE(waitForEnd(load, end));
    EXPECT_FALSE(end.success);
    EXPECT_FALSE(end.tree);
    delete load;
}

TEST_F(Tasks, SaveIntoAFolderThatCannotBeMadeFailsAndLeavesNothing)
{
    writeFile(file(QStringLiteral("plain")), "x");
    const QString path = file(QStringLiteral("plain/sub/Show.xml"));
    auto* save = new ProfileTaskSaveToFile(ProfileTask::createTree(sw()), path, sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(waitForEnd(save, end));
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->errorText().contains(path)) << save->errorText().toStdString();
    EXPECT_TRUE(end.tree) << "a failed save keeps its tree";
    delete save;
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A file system that fills up: a small tmpfs where the sandbox allows mounting one, else an
// injected write failure. Either way no partial file stays, and the old file is untouched.
TEST_F(Tasks, SaveOntoAFullFileSystemFailsAndLeavesNoPartialFile)
{
    QSharedPointer<ProfileTree> tree = fillerTree(sw());

    const QString mountPoint = file(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    const bool mounted = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=16k") == 0;
    if (!mounted)
        ProfileTaskSaveToFile::setWriteLimitForTesting(4096);
    const QString path = mountPoint + QStringLiteral("/Show.xml");
    writeFile(path, "old");

    auto* save = new ProfileTaskSaveToFile(tree, path, sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(waitForEnd(save, end));
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->errorText().contains(path)) << save->errorText().toStdString();
    delete save;
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList({"Show.xml"}));
    old.close();
    ProfileTaskSaveToFile::setWriteLimitForTesting(-1);
    if (mounted)
        ::umount(QFile::encodeName(mountPoint).constData());
}

// A file the file system refuses to let grow, wherever it stops: at the very last byte (held in
// a buffer until the close), midway, or at the first. The save fails with the system's reason,
// no cut-off profile stands under the name, an old file there is untouched, and no temporary
// file is left beside it.
TEST_F(Tasks, ASaveTheFileSystemCutsShortFailsWithTheReasonAndLeavesNoCutFile)
{
    QSharedPointer<ProfileTree> tree = fillerTree(sw());
    const QString whole = file(QStringLiteral("whole/Show.xml"));
    {
        auto* save = new ProfileTaskSaveToFile(tree, whole, sw());
        TaskEnd end;
        watch(save, end);
        ASSERT_TRUE(waitForEnd(save, end));
        ASSERT_TRUE(end.success) << save->errorText().toStdString();
        delete save;
    }
    const qint64 size = QFileInfo(whole).size();
    ASSERT_GT(size, 65536);

    const struct {
        const char* name;
        qint64 limit;
        bool oldFile;
    } rows[] = {
        {"all but the last byte", size - 1, false},
        {"all but the last byte, over an old file", size - 1, true},
        {"half", size / 2, false},
        {"64 KiB", 65536, true},
        {"nothing", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = file(QString::fromLatin1(row.name));
        ASSERT_TRUE(testsupport::madeFolder(folder));
        const QString path = folder + QStringLiteral("/Show.xml");
        if (row.oldFile)
            writeFile(path, "old");
        auto* save = new ProfileTaskSaveToFile(tree, path, sw());
        TaskEnd end;
        bool ended = false;
        {
            FileSizeLimit limit(static_cast<rlim_t>(row.limit));
            watch(save, end);
            ended = waitForEnd(save, end);
        }
        ASSERT_TRUE(ended);
        EXPECT_FALSE(end.success);
        EXPECT_TRUE(save->errorText().contains(path)) << save->errorText().toStdString();
        EXPECT_TRUE(save->errorText().contains(qt_error_string(EFBIG))) << save->errorText().toStdString();
        delete save;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  row.oldFile ? QStringList({"Show.xml"}) : QStringList());
        if (row.oldFile) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("old"));
        }
    }
}

// A time-stamped name taken before the save, with every later name it would give way to taken
// too: the save fails, says so, and every file stays as it was.
TEST_F(Tasks, ASaveWhoseStampedNamesAreAllTakenSaysSoAndLeavesThem)
{
    const QString folder = file(QStringLiteral("full"));
    ASSERT_TRUE(testsupport::madeFolder(folder));
    const QDateTime first = QDateTime::fromString(QStringLiteral("2024-05-01 14-03-09"), QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QStringList names;
    for (int s = 0; s <= 60; ++s) {
        names << QStringLiteral("Show %1.xml").arg(first.addSecs(s).toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
        writeFile(folder + QLatin1Char('/') + names.last(), QByteArray::number(s));
    }
    const QString path = folder + QLatin1Char('/') + names.first();
    auto* save = new ProfileTaskSaveToFile(ProfileTask::createTree(sw()), path, sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(waitForEnd(save, end));
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->errorText().startsWith(
        QStringLiteral("%1 and the time-stamped names after it that a save tries are all taken").arg(path)))
        << save->errorText().toStdString();
    names.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    for (int s = 0; s <= 60; ++s) {
        QFile f(folder + QLatin1Char('/') +
                QStringLiteral("Show %1.xml").arg(first.addSecs(s).toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray::number(s));
    }
    delete save;
}

// A file made under the save's name while the save writes (another program, another save), also
// in place of the one the save was to write over, is never renamed over: it stays byte for byte.
// A time-stamped name gives way to the next second, which the task names (savedPath); a name
// without a stamp fails and says so. No temporary file is left either way.
TEST_F(Tasks, ASaveWhoseNameIsTakenDuringTheWriteLeavesThatFile)
{
    const struct {
        const char* name;
        const char* path;
        const char* saved; // "" the save fails
        bool unnamed;      // written as an unnamed file, else under a temporary name
        bool before;       // a file of the name stood when the save began
    } rows[] = {
        {"stamped", "stamped/Show 2024-05-01 14-03-09.xml", "Show 2024-05-01 14-03-10.xml", true, false},
        {"plain", "plain/Show.xml", "", true, false},
        {"stamped, temporary name", "stamped-named/Show 2024-05-01 14-03-09.xml", "Show 2024-05-01 14-03-10.xml", false,
         false},
        {"plain, temporary name", "plain-named/Show.xml", "", false, false},
        {"the old file replaced meanwhile", "replaced/Show.xml", "", true, true},
        {"a stamped name taken before", "before/Show 2024-05-01 14-03-09.xml", "Show 2024-05-01 14-03-10.xml", true,
         true},
        {"a repeated stamped name", "repeated/Show 2024-05-01 14-03-09 2.xml", "Show 2024-05-01 14-03-09 3.xml", true,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProfileTaskSaveToFile::setUnnamedWritesForTesting(row.unnamed);
        const QString path = file(QLatin1String(row.path));
        const QString folder = QFileInfo(path).path();
        ASSERT_TRUE(testsupport::madeFolder(folder));
        if (row.before)
            writeFile(path, "the old profile");
        auto* taker = new HookNode(QStringLiteral("Taker"));
        taker->appendProperty(new ProfilePropertyQString(QStringLiteral("text"), QStringLiteral("x")));
        taker->onToXml = [path](HookNode*) {
            // A new file in the name's place, as another program writes through a temporary file.
            writeFile(path + QStringLiteral(".other"), "made meanwhile");
            ::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(), QFile::encodeName(path).constData());
            return 0;
        };
        QSharedPointer<ProfileTree> tree = hookTree(sw(), {taker});
        tree->fromApi(QString());
        auto* save = new ProfileTaskSaveToFile(tree, path, sw());
        TaskEnd end;
        watch(save, end);
        const bool ended = waitForEnd(save, end);
        ProfileTaskSaveToFile::setUnnamedWritesForTesting(true);
        ASSERT_TRUE(ended);
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("made meanwhile"));
        const QString saved = *row.saved ? folder + QLatin1Char('/') + QLatin1String(row.saved) : QString();
        if (saved.isEmpty()) {
            EXPECT_FALSE(end.success);
            EXPECT_TRUE(save->errorText().contains(QStringLiteral("%1 was made by something else").arg(path)))
                << save->errorText().toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(path).fileName()}));
        } else {
            EXPECT_TRUE(end.success) << save->errorText().toStdString();
            EXPECT_EQ(save->savedPath(), saved);
            EXPECT_EQ(xpath(saved, QStringLiteral("string(/Profile/@product)")), QStringLiteral("IXOR Television 1"));
            EXPECT_EQ(modeOf(saved), mode_t(0600));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                      QStringList({QFileInfo(path).fileName(), QLatin1String(row.saved)}));
        }
        delete save;
    }

    // The file that stood under the name, unchanged, is the one the save writes over.
    const QString over = file(QStringLiteral("over/Show.xml"));
    ASSERT_TRUE(testsupport::madeFolder(QFileInfo(over).path()));
    writeFile(over, "the old profile");
    auto* save = new ProfileTaskSaveToFile(ProfileTask::createTree(sw()), over, sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(waitForEnd(save, end));
    EXPECT_TRUE(end.success) << save->errorText().toStdString();
    EXPECT_EQ(save->savedPath(), over);
    delete save;
    QFile written(over);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_NE(content, QByteArray("the old profile")) << "the save's own content";
    EXPECT_TRUE(content.startsWith("<?xml")) << content.constData();
    EXPECT_EQ(QDir(QFileInfo(over).path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Show.xml"}));
}

// What a killed save left ("<name>.saving-XXXXXX", no writer holding it) goes at the next save in
// its folder; one a live save still writes (its lock held), a file of another name and another
// program's temporary file stay.
TEST_F(Tasks, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const QString folder = file(QStringLiteral("left"));
    ASSERT_TRUE(testsupport::madeFolder(folder));
    const QString left = writeFile(folder + QStringLiteral("/Show 2024-05-01 14-03-09.xml.saving-Ab12Cd"), "<?xml");
    const QString live = writeFile(folder + QStringLiteral("/Show 2024-05-01 14-04-09.xml.saving-Ef34Gh"), "<?xml");
    const QString user = writeFile(folder + QStringLiteral("/notes.txt.saving-Ab12Cd"), "mine");
    const QString other = writeFile(folder + QStringLiteral("/Show.xml.Ab12Cd"), "another program's");
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    auto* save = new ProfileTaskSaveToFile(ProfileTask::createTree(sw()), folder + QStringLiteral("/Show.xml"), sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(waitForEnd(save, end));
    EXPECT_TRUE(end.success) << save->errorText().toStdString();
    delete save;
    ::close(held);
    EXPECT_FALSE(QFileInfo::exists(left));
    for (const QString& stays : {live, user, other})
        EXPECT_TRUE(QFileInfo::exists(stays)) << stays.toStdString();
}

// A save that fails takes back the folders it made: the profile's new folders and the media
// folders that its nodes created while it wrote (with what they wrote into them); folders that
// stood before it stay with their content.
TEST_F(Tasks, AFailedSaveRemovesTheFoldersItMade)
{
    const struct {
        const char* name;
        const char* profile;
        const char* gone;  // made by the save
        const char* kept;  // stood before it ("" none)
    } rows[] = {
        {"new folders", "new/deeper/Show.xml", "new", ""},
        {"an old folder with its media", "old/Show.xml", "old/IXOR Media Pool/Show", "old/IXOR Media Pool/Kept/still.tga"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (*row.kept) {
            QDir().mkpath(QFileInfo(file(QLatin1String(row.kept))).path());
            writeFile(file(QLatin1String(row.kept)), "kept");
        }
        const QString path = file(QLatin1String(row.profile));
        auto* media = new HookNode(QStringLiteral("Media"));
        media->appendProperty(new ProfilePropertyQString(QStringLiteral("text"), QString(8000, QLatin1Char('m'))));
        media->onToXml = [path](HookNode*) {
            // As the media pool writes a still beside the profile.
            const QString folder = QFileInfo(path).path() + QStringLiteral("/IXOR Media Pool/Show/Stills");
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/Still 1.tga"));
            f.open(QIODevice::WriteOnly);
            f.write("still");
            return 0;
        };
        QSharedPointer<ProfileTree> tree = hookTree(sw(), {media});
        tree->fromApi(QString());
        ProfileTaskSaveToFile::setWriteLimitForTesting(1024);
        auto* save = new ProfileTaskSaveToFile(tree, path, sw());
        TaskEnd end;
        watch(save, end);
        const bool ended = waitForEnd(save, end);
        ProfileTaskSaveToFile::setWriteLimitForTesting(-1);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(end.success);
        delete save;
        EXPECT_FALSE(QFileInfo::exists(file(QLatin1String(row.gone))));
        EXPECT_FALSE(QFileInfo::exists(path));
        if (*row.kept) {
            QFile kept(file(QLatin1String(row.kept)));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("kept"));
            EXPECT_TRUE(QFileInfo(file(QStringLiteral("old"))).isDir());
        }
    }
}

// The autosave deletes a finished read as soon as it hears of its end, and a task's deletion
// cancels it: that cancel must not reach the tree the read has handed on, or the save that
// follows writes an empty profile. And a save of a tree cancelled elsewhere writes no file.
TEST_F(Tasks, ATaskCancelledAfterItsEndLeavesTheTreeItHandedOnAlone)
{
    auto* load = new ProfileTaskLoadFromApi(QString(), sw());
    QObject::connect(load, &ProfileTask::ended, load, [load] { load->cancel(); }, Qt::DirectConnection);
    TaskEnd read;
    watch(load, read);
    ASSERT_TRUE(waitForEnd(load, read));
    ASSERT_TRUE(read.success && read.tree);
    EXPECT_FALSE(read.tree->cancelRequested());
    delete load;

    const QString path = file(QStringLiteral("Show.xml"));
    auto* save = new ProfileTaskSaveToFile(read.tree, path, sw());
    TaskEnd saved;
    watch(save, saved);
    ASSERT_TRUE(waitForEnd(save, saved));
    EXPECT_TRUE(saved.success);
    delete save;
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Profile/@product)")), QStringLiteral("IXOR Television 1"));

    read.tree->cancel();
    const QString other = file(QStringLiteral("Other.xml"));
    auto* cancelled = new ProfileTaskSaveToFile(read.tree, other, sw());
    TaskEnd end;
    watch(cancelled, end);
    ASSERT_TRUE(waitForEnd(cancelled, end));
    EXPECT_FALSE(end.success);
    delete cancelled;
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(Tasks, AModeChangeDuringASaveCancelsIt)
{
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToXml = [&](HookNode* n) {
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(sw(), {slow});
    tree->fromApi(QString());
    const QString path = file(QStringLiteral("Show.xml"));
    auto* save = new ProfileTaskSaveToFile(tree, path, sw());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    fake.changeMode(kMode720p50);
    ASSERT_TRUE(waitForEnd(save, end));
    released = true;
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->isCancelling());
    delete save;
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Tasks, TheRestoresOwnModeChangeDoesNotCancelItAndStreamingResumes)
{
    auto* mode = new HookNode(QStringLiteral("VideoMode"));
    mode->appendProperty(new ProfilePropertyU32(QStringLiteral("videoMode"), kMode720p50));
    mode->onToApi = [this](HookNode* n) {
        auto* tree = static_cast<ProfileTreeGUI*>(n->tree());
        tree->setDidSuspendStreaming();
        tree->setTargetVideoMode(kMode720p50);
        fake.changeMode(kMode720p50);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(sw(), {mode});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    auto* restore = new ProfileTaskRestoreToApi(tree, QString(), sw());
    TaskEnd end;
    watch(restore, end);
    ASSERT_TRUE(waitForEnd(restore, end));
    EXPECT_EQ(end.count, 1);
    EXPECT_TRUE(end.success);
    EXPECT_TRUE(end.fromTaskThread);
    EXPECT_FALSE(end.progress.isEmpty());
    EXPECT_FLOAT_EQ(end.progress.last(), 1.0f);
    delete restore;
    EXPECT_EQ(fake.root.callCount("AllowStreamingToResume"), 1u);
}

TEST_F(Tasks, ReleasingARunningRestoreCancelsItWithoutWaitingAndStreamingStillResumes)
{
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToApi = [&](HookNode* n) {
        static_cast<ProfileTreeGUI*>(n->tree())->setDidSuspendStreaming();
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(sw(), {slow});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    auto* restore = new ProfileTaskRestoreToApi(tree, QString(), sw());
    tree.reset();
    QPointer<ProfileTaskRestoreToApi> alive(restore);
    TaskEnd end;
    watch(restore, end);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    QSharedPointer<ProfileTaskRestoreToApi> held(restore, ProfileTask::releaseTask);
    held.reset(); // returns at once; the task goes once its thread has finished
    ASSERT_TRUE(testsupport::waitUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(end.success);
    EXPECT_EQ(fake.root.callCount("AllowStreamingToResume"), 1u);
    EXPECT_TRUE(ProfileTask::waitForAll(1000));
}

TEST_F(Tasks, WalkFailuresFailTheTaskAndMissingAreasAreOnlySkipped)
{
    auto* lacking = new HookNode(QStringLiteral("Tessara"));
    lacking->onSetUp = [](HookNode*) { return kProfileFailed; };
    std::vector<HookNode*> broken;
    QList<ProfileNode*> nodes{lacking};
    for (int i = 0; i < 25; ++i) {
        auto* n = new HookNode(QStringLiteral("Broken%1").arg(i));
        n->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
        broken.push_back(n);
        nodes << n;
    }
    QSharedPointer<ProfileTree> tree = hookTree(sw(), nodes);
    tree->fromApi(QString());
    markRead(tree->rootNode());

    // Nothing fails: the missing area is skipped and the restore is a success.
    auto* clean = new ProfileTaskRestoreToApi(tree, QString(), sw());
    TaskEnd first;
    watch(clean, first);
    ASSERT_TRUE(waitForEnd(clean, first));
    EXPECT_TRUE(first.success);
    EXPECT_EQ(clean->skipped(), QStringList({"Tessara"}));
    EXPECT_EQ(clean->failureCount(), 0);
    delete clean;

    for (HookNode* n : broken)
        n->onToApi = [](HookNode*) { return kProfileFailed; };
    auto* failing = new ProfileTaskRestoreToApi(tree, QString(), sw());
    TaskEnd second;
    watch(failing, second);
    ASSERT_TRUE(waitForEnd(failing, second));
    EXPECT_FALSE(second.success);
    EXPECT_EQ(failing->failureCount(), 25);
    EXPECT_EQ(failing->failures().size(), ProfileTask::kMaxListed);
    EXPECT_EQ(failing->failures().first(), QStringLiteral("Error(s) occurred when restoring 'Broken0' node to the API."));
    delete failing;
}

TEST_F(Tasks, AReadOfTheSwitcherThatFailsIsNoSuccess)
{
    fake.priv.stub("GetProductId", E_FAIL);
    auto* load = new ProfileTaskLoadFromApi(QString(), sw());
    TaskEnd end;
    watch(load, end);
    ASSERT_TRUE(waitForEnd(load, end));
    EXPECT_FALSE(end.success);
    EXPECT_GE(load->failureCount(), 1);
    delete load;
}

} // namespace
