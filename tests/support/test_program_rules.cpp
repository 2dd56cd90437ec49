// What every test program does around its cases (TestProgramRules.cpp): each case has a home of
// its own under TMPDIR, never the home of whoever runs the tests; and a suite whose set-up failed
// fails each of its cases with the set-up's failure text, not a skip (CTest counts a skip as a
// pass). The failing set-up runs in a fresh start of this program (CaseAgain.h's way), asked for
// through the environment. A part of a case run in a process of its own (OwnProcess.h) that hangs
// is ended at its deadline, and the case says what the part reported and the process's command line.
#include "OutsideTool.h"
#include "OwnProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(ProgramRules, EachCaseHasAHomeOfItsOwnUnderTmpdir)
{
    const QString home = QDir::homePath();
    const QString temp = QDir::tempPath();
    EXPECT_TRUE(home.startsWith(temp + '/')) << home.toStdString() << " is not under " << temp.toStdString();
    EXPECT_TRUE(QFileInfo(home).isDir()) << home.toStdString();
    if (const passwd* user = ::getpwuid(::getuid())) {
        EXPECT_NE(home, QString::fromLocal8Bit(user->pw_dir)) << "the runner's own home";
    }
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = qEnvironmentVariable(variable);
        EXPECT_TRUE(folder.startsWith(home + '/')) << variable << "=" << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << variable << "=" << folder.toStdString();
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_TRUE(runtime.startsWith(home + '/')) << runtime.toStdString();
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << runtime.toStdString();
}

// Fails its set-up where the environment asks for it, in the child run below.
class SetUpThatFails : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("IXOR_TEST_FAIL_THE_SET_UP"))
            FAIL() << "IXOR-MARKER the outside tool of the set-up exited with status 1";
    }
};

TEST_F(SetUpThatFails, One) {}
TEST_F(SetUpThatFails, Two) {}

TEST(ProgramRules, ASuiteWhoseSetUpFailedFailsEachCaseWithTheSetUpsText)
{
    outsidetool::Options o = outsidetool::within(30000);
    o.mergedOutput = true;
    o.environment = QProcessEnvironment::systemEnvironment();
    o.environment.insert(QStringLiteral("IXOR_TEST_FAIL_THE_SET_UP"), QStringLiteral("1"));
    const outsidetool::Result r =
        outsidetool::run(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                         {QStringLiteral("--gtest_filter=SetUpThatFails.*"), QStringLiteral("--gtest_color=no")}, o);
    const std::string out = r.out.toStdString();
    EXPECT_EQ(r.end, outsidetool::Result::End::Exited) << r.why;
    EXPECT_EQ(r.exitCode, 1) << out;
    EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << out;
    for (const char* name : {"One", "Two"}) {
        const std::string failed = std::string("[  FAILED  ] SetUpThatFails.") + name + " (";
        const size_t end = out.find(failed);
        const size_t run = out.find(std::string("[ RUN      ] SetUpThatFails.") + name);
        ASSERT_NE(end, std::string::npos) << out;
        ASSERT_NE(run, std::string::npos) << out;
        const std::string own = out.substr(run, end - run);
        EXPECT_NE(own.find("the set-up of SetUpThatFails failed"), std::string::npos) << own;
        EXPECT_NE(own.find("IXOR-MARKER the outside tool of the set-up exited with status 1"), std::string::npos)
            << own;
    }
}

TEST(ProgramRules, APartThatHangsInAProcessOfItsOwnIsEndedAndSaysWhatItReported)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        testsupport::inItsOwnProcess(
            [] {
                ADD_FAILURE() << "IXOR-MARKER before the hang";
                for (;;)
                    ::pause();
            },
            2);
    }
    ASSERT_EQ(results.size(), 1);
    const std::string said = results.GetTestPartResult(0).message();
    const size_t marker = said.find("IXOR-MARKER before the hang");
    const size_t ended = said.find("did not end within 2 s and was ended: ");
    EXPECT_NE(marker, std::string::npos) << said;
    ASSERT_NE(ended, std::string::npos) << said;
    EXPECT_LT(marker, ended) << said;
    EXPECT_NE(said.find("test_support_program_rules ", ended), std::string::npos) << said;
    EXPECT_NE(said.find("--gtest_filter=ProgramRules.APartThatHangsInAProcessOfItsOwnIsEndedAndSaysWhatItReported", ended),
              std::string::npos)
        << said;
}

} // namespace
