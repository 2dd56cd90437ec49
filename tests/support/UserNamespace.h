// Runs the current case again in a child of its own inside a user and mount namespace (unshare -rm:
// root there, so it may mount a tmpfs), for a user who may not mount here. The child's failures fail
// the case, its output in the failure; where no such namespace can be made, or the child skips,
// the case skips saying why. Header-only.
#pragma once

#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

// Whether this process is such a child.
inline bool inUserNamespace() { return qEnvironmentVariableIsSet("IXOR_IN_USER_NAMESPACE"); }

// The case's result is the child's: call it, then return from the case.
inline void runCaseInUserNamespace(const std::string& whyHere)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    outsidetool::Options o;
    o.mergedOutput = true;
    o.environment = QProcessEnvironment::systemEnvironment();
    o.environment.insert(QStringLiteral("IXOR_IN_USER_NAMESPACE"), QStringLiteral("1"));
    const QString filter = QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const outsidetool::Result r = outsidetool::run(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("--"), self, QStringLiteral("--gtest_filter=") + filter,
         QStringLiteral("--gtest_color=no")},
        o);
    const bool ran = r.out.contains("[ RUN      ] " + filter.toUtf8());
    if (!ran && r.end == outsidetool::Result::End::Exited)
        GTEST_SKIP() << whyHere << ", and the case could not run in a user namespace: " << r.why;
    ASSERT_TRUE(r) << "the case in a user namespace: " << r.why;
    if (r.out.contains("[  SKIPPED ]"))
        GTEST_SKIP() << whyHere << ", and in a user namespace the case skipped: " << outsidetool::tail(r.out, 2000);
}

// For a case that could not mount its tmpfs (`error`, mount's errno): where that is for want of
// the right, the case runs in a user namespace; else it skips saying why. Return from the case
// after it.
inline void withoutTmpfsHere(int error)
{
    const std::string why = std::string("no tmpfs can be mounted here: ") + std::strerror(error);
    if (error == EPERM && !inUserNamespace())
        runCaseInUserNamespace(why);
    else
        GTEST_SKIP() << why;
}

} // namespace testsupport
