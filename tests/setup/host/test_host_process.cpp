// The real setup utility loading scripted plug-ins from temporary plug-in folders, offscreen:
// which libraries are loaded and in what order, the calls each family receives, refused and
// foreign libraries, no plug-in at all, and a second instance.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include "TestFolder.h"

namespace {

class HostProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        for (const char* d : {"std", "std/one", "std/two", "extra", "runtime", "config", "home"})
            ASSERT_TRUE(testsupport::madeFolder(root + "/" + d));
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        logPath = root + "/calls.log";
    }

    static void copy(const QString& from, const QString& to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }

    QProcessEnvironment environment(const QStringList& extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("IXOR_SETUP_PLUGIN_DIR", root + "/std");
        env.insert("VYN_ADMIN_PLUGIN_PATH", root + "/extra");
        env.insert("IXOR_TEST_PLUGIN_LOG", logPath);
        env.insert("XDG_RUNTIME_DIR", root + "/runtime");
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("HOME", root + "/home");
        // The single-instance segment and server live in the temporary folder: one per case.
        env.insert("TMPDIR", root + "/runtime");
        for (const QString& pair : extra)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        return env;
    }

    // Runs the program to its end; the exit code, -1 when it did not end in time.
    int run(const QStringList& extra, int timeoutMs = 30000)
    {
        QProcess p;
        p.setProcessEnvironment(environment(extra));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(IXOR_SETUP_EXE), QStringList());
        if (!p.waitForStarted(5000))
            return -1;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QStringList calls() const
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir tmp;
    QString root;
    QString logPath;
};

TEST_F(HostProcess, PluginsLoadFromSubfoldersThenTheNamedFolderAndEachFamilyIsCalledInOrder)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    copy(IXOR_TEST_PLUGIN_B, root + "/extra/libTestSetupPluginB.so");
    // Ignored: a library directly in the standard folder, a text file, a broken library and a
    // library of another interface.
    copy(IXOR_TEST_PLUGIN_B, root + "/std/libTestSetupPluginB.so");
    {
        QFile text(root + "/std/one/readme.txt");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a plug-in\n");
        QFile broken(root + "/std/two/libBroken.so");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\x7f" "ELF truncated", 13);
    }
    copy(IXOR_TEST_PLUGIN_FOREIGN, root + "/std/two/libTestForeignPlugin.so");
    // Skipped with a warning: a plug-in that other users can write.
    copy(IXOR_TEST_PLUGIN_A, root + "/std/two/libOpenToAll.so");
    QFile::setPermissions(root + "/std/two/libOpenToAll.so",
                          QFile::permissions(root + "/std/two/libOpenToAll.so") | QFileDevice::WriteOther);

    ASSERT_EQ(run({"IXOR_TEST_PLUGIN_B_QUIT=1", "IXOR_TEST_PLUGIN_A_DISCOVERABLE=1", "IXOR_TEST_PLUGIN_A_MENU=Reset"}), 0);
    const QStringList expected = {
        "A:initialise " + root + "/std/one",
        "A:families",
        "A:setAccentColour #e8a33a",
        "A:isNetworkDiscoverable",
        "A:getListView",
        "B:initialise " + root + "/extra",
        "B:families",
        "B:setAccentColour #e8a33a",
        "B:isNetworkDiscoverable",
        "B:getListView",
        "A:init",
        "B:init",
        "A:getBonjourServiceNames",
        "B:getBonjourServiceNames",
        "A:getCrossMenuOptions",
        "B:getCrossMenuOptions",
        "A:okToClose",
        "B:okToClose",
        "A:destroy",
        "B:destroy",
    };
    EXPECT_EQ(calls(), expected) << calls().join('\n').toStdString();
}

TEST_F(HostProcess, APluginThatRefusesToInitialiseIsUnloadedAndContributesNothing)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    copy(IXOR_TEST_PLUGIN_B, root + "/std/two/libTestSetupPluginB.so");
    ASSERT_EQ(run({"IXOR_TEST_PLUGIN_A_INIT=0", "IXOR_TEST_PLUGIN_B_QUIT=1"}), 0);
    const QStringList c = calls();
    EXPECT_TRUE(c.contains("A:initialise " + root + "/std/one"));
    for (const QString& line : c)
        if (line.startsWith("A:"))
            EXPECT_EQ(line, "A:initialise " + root + "/std/one");
    EXPECT_TRUE(c.contains("B:init"));
    EXPECT_TRUE(c.contains("B:destroy"));
}

TEST_F(HostProcess, ARefusedCloseKeepsTheWindowAndStoresNoGeometry)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    // The family refuses the close, then quits the application itself.
    ASSERT_EQ(run({"IXOR_TEST_PLUGIN_A_QUIT=1", "IXOR_TEST_PLUGIN_A_CLOSE=0"}), 0);
    EXPECT_TRUE(calls().contains("A:okToClose"));
    EXPECT_FALSE(QFile::exists(root + "/config/Corvane Design/IXOR Setup.conf"));
    ASSERT_EQ(run({"IXOR_TEST_PLUGIN_A_QUIT=1"}), 0);
    QFile conf(root + "/config/Corvane Design/IXOR Setup.conf");
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("geometry="));
}

// A store file over the bound that the control program keeps for its own (16 MiB) is set aside
// before the store reads it, as the control program does: the note on stderr names the file,
// the reason and where it is kept, and the utility starts with its defaults and saves afresh.
TEST_F(HostProcess, ASettingsFileOverTheBoundIsSetAsideWithItsReason)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    const QString conf = root + "/config/Corvane Design/IXOR Setup.conf";
    const QString kept = conf + ".damaged";
    ASSERT_TRUE(testsupport::madeFolder(root + "/config/Corvane Design"));
    const qint64 size = qint64(50) << 20;
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\ngeometry=@ByteArray(x)\n");
        ASSERT_TRUE(f.resize(size));
    }
    QProcess p;
    p.setProcessEnvironment(environment({"IXOR_TEST_PLUGIN_A_QUIT=1"}));
    p.start(QStringLiteral(IXOR_SETUP_EXE), QStringList());
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("ixor-setup: the settings file %1 is larger than 16777216 bytes; it is kept as %2")
                                 .arg(conf, kept)))
        << err.toStdString();
    EXPECT_EQ(QFileInfo(kept).size(), size) << "kept as it was";
    QFile fresh(conf);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_LT(fresh.size(), 64 * 1024);
    EXPECT_TRUE(fresh.readAll().contains("geometry="));
}

// The organisation's store file past the bound, with a copy kept at an earlier start: the earlier
// copy stays as it was and the new one is kept under the next free name, which the note gives.
TEST_F(HostProcess, ASecondSetAsideKeepsTheEarlierKeptCopy)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    const QString conf = root + "/config/Corvane Design.conf";
    const QString earlier = conf + ".damaged";
    const QString kept = conf + ".damaged-2";
    ASSERT_TRUE(testsupport::madeFolder(root + "/config"));
    const QByteArray earlierBytes = "[General]\nthe user's settings kept at an earlier start\n";
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlierBytes);
    }
    const qint64 size = qint64(17) << 20;
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\n");
        ASSERT_TRUE(f.resize(size));
    }
    QProcess p;
    p.setProcessEnvironment(environment({"IXOR_TEST_PLUGIN_A_QUIT=1"}));
    p.start(QStringLiteral(IXOR_SETUP_EXE), QStringList());
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("ixor-setup: the settings file %1 is larger than 16777216 bytes; it is kept as %2 ")
                                 .arg(conf, kept)))
        << err.toStdString();
    EXPECT_EQ(QFileInfo(kept).size(), size);
    QFile first(earlier);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), earlierBytes) << "the earlier kept copy is untouched";
}

TEST_F(HostProcess, ASecondInstanceExitsAtOnceAndTheFirstKeepsRunning)
{
    copy(IXOR_TEST_PLUGIN_A, root + "/std/one/libTestSetupPluginA.so");
    QProcess first;
    first.setProcessEnvironment(environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(IXOR_SETUP_EXE), QStringList());
    ASSERT_TRUE(first.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (!calls().contains("A:init") && clock.elapsed() < 20000)
        first.waitForFinished(20);
    ASSERT_TRUE(calls().contains("A:init"));
    QFile::remove(logPath);
    EXPECT_EQ(run({}, 20000), 0);
    EXPECT_FALSE(calls().contains("A:initialise " + root + "/std/one")); // it never loaded a plug-in
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
}

} // namespace
