// Runs the current case again in a fresh process of the test program, for a case that needs what
// this process cannot have (a user namespace, another Qt platform): only that case, with variables
// added to the environment, started through a prefix where one is given (unshare -rm). The child's
// failures fail the case, its output in the failure; where the case did not run in it, or skipped
// there, the case skips saying why. Header-only.
#pragma once

#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace testsupport {

// Whether this process is such a child.
inline bool inCaseAgain() { return qEnvironmentVariableIsSet("IXOR_CASE_AGAIN"); }

// The case's result is the child's: call it, then return from the case. `whyHere` says why the
// case is not run in this process.
inline void runCaseAgain(const std::string& whyHere, const QProcessEnvironment& added = {},
                         const QStringList& prefix = {}, int timeoutMs = 60000)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    outsidetool::Options o = outsidetool::within(timeoutMs);
    o.mergedOutput = true;
    o.environment = QProcessEnvironment::systemEnvironment();
    o.environment.insert(added);
    o.environment.insert(QStringLiteral("IXOR_CASE_AGAIN"), QStringLiteral("1"));
    const QString filter = QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QStringList command = prefix;
    command << self << QStringLiteral("--gtest_filter=") + filter << QStringLiteral("--gtest_color=no");
    const QString program = command.takeFirst();
    const outsidetool::Result r = outsidetool::run(program, command, o);
    const bool ran = r.out.contains("[ RUN      ] " + filter.toUtf8());
    if (!ran && r.end == outsidetool::Result::End::Exited)
        GTEST_SKIP() << whyHere << ", and the case could not run in a process of its own: " << r.why;
    ASSERT_TRUE(r) << "the case in a process of its own: " << r.why;
    if (r.out.contains("[  SKIPPED ]"))
        GTEST_SKIP() << whyHere << ", and in a process of its own the case skipped: " << outsidetool::tail(r.out, 2000);
}

} // namespace testsupport
