// A folder of the test's own under TMPDIR for what it writes (screenshots included), removed with
// it however the test ends where a clean-up runs (a failed assertion, the end of the program). The
// case's own process (OwnProcess.h, a fresh start of the program running the same case) finds
// the folder's name in the environment and writes into the same folder. ProgramFolder is one for
// the program's whole run. madeFolder makes a folder and its parents, or names the path and why
// not; madeNewFolder makes the one folder, failing as QDir::mkdir does where its parent is missing
// or something is already there. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

inline ::testing::AssertionResult madeFolder(const QString& path)
{
    if (QDir().mkpath(path))
        return ::testing::AssertionSuccess();
    // QDir gives no reason: the same again for the system's.
    std::error_code error;
    std::filesystem::create_directories(path.toStdString(), error);
    return ::testing::AssertionFailure() << "the folder " << path.toStdString() << " could not be made: "
                                         << (error ? error.message() : std::string("something not a folder is there"));
}

inline ::testing::AssertionResult madeNewFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return ::testing::AssertionSuccess();
    const int reason = errno;
    return ::testing::AssertionFailure() << "the folder " << path.toStdString()
                                         << " could not be made: " << std::strerror(reason);
}

inline ::testing::AssertionResult madeNewFolder(const QString& parent, const QString& name)
{
    return madeNewFolder(QDir(parent).filePath(name));
}

inline ::testing::AssertionResult madeFolder(const QString& parent, const QString& relative)
{
    return madeFolder(QDir(parent).filePath(relative));
}

class TestFolder {
public:
    TestFolder()
    {
        // gtest's child of a death test runs the case again from its start.
        const QByteArray inherited = qgetenv(kVariable);
        if (!GTEST_FLAG_GET(internal_run_death_test).empty() && !inherited.isEmpty()) {
            m_path = QString::fromLocal8Bit(inherited);
            return;
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ixor-test-XXXXXX"));
        if (!m_dir->isValid()) {
            ADD_FAILURE() << "no folder for the test under " << QDir::tempPath().toStdString() << ": "
                          << m_dir->errorString().toStdString();
            return;
        }
        m_path = m_dir->path();
        qputenv(kVariable, m_path.toLocal8Bit());
    }
    ~TestFolder()
    {
        if (m_dir)
            qunsetenv(kVariable);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const QString& path() const { return m_path; }
    // The folder of the case running, in its own process too; empty when it made none.
    static QString current() { return QString::fromLocal8Bit(qgetenv(kVariable)); }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

private:
    static constexpr const char* kVariable = "IXOR_TEST_FOLDER";
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// A folder under TMPDIR for the whole program (the settings or the transfer cache of objects that
// are never destroyed), held in a function's static: removed when the program ends, after what
// was made after it (Qt's globals, which may still write into it), and only by the process that
// made it, not by a forked child that exits. A death test's child, which runs the program again
// and ends without its clean-up, finds the folder named `name` in the environment and uses it.
class ProgramFolder {
public:
    explicit ProgramFolder(const char* name) : m_variable(QByteArray("IXOR_TEST_PROGRAM_FOLDER_") + name)
    {
        const QString inherited = QString::fromLocal8Bit(qgetenv(m_variable.constData()));
        if (deathTestChild() && !inherited.isEmpty() && QDir(inherited).exists()) {
            m_path = inherited;
            return;
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ixor-program-XXXXXX"));
        if (!m_dir->isValid()) {
            std::fprintf(stderr, "no folder for the program under %s: %s\n", qPrintable(QDir::tempPath()),
                         qPrintable(m_dir->errorString()));
            return;
        }
        m_path = m_dir->path();
        qputenv(m_variable.constData(), m_path.toLocal8Bit());
    }
    ~ProgramFolder()
    {
        if (m_dir)
            m_dir->setAutoRemove(::getpid() == m_owner);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    // From its command line: the folder may be made before gtest reads its flags, or where
    // nothing links gtest (a benchmark sharing a test's helpers).
    static bool deathTestChild()
    {
        QFile cmdline(QStringLiteral("/proc/self/cmdline"));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--gtest_internal_run_death_test=");
    }

    const QByteArray m_variable;
    const pid_t m_owner = ::getpid();
    std::unique_ptr<QTemporaryDir> m_dir; // none where the folder is a parent's
    QString m_path;
};

} // namespace testsupport
