// For a case that needs to mount a tmpfs: where this user may not, the case runs again in a child
// inside a user and mount namespace of its own (unshare -rm: root there), CaseAgain.h. Header-only.
#pragma once

#include "CaseAgain.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

// For a case that could not mount its tmpfs (`error`, mount's errno): where that is for want of
// the right, the case runs in a user namespace; else it skips saying why. Return from the case
// after it.
inline void withoutTmpfsHere(int error)
{
    const std::string why = std::string("no tmpfs can be mounted here: ") + std::strerror(error);
    if (error == EPERM && !inCaseAgain())
        runCaseAgain(why, {}, {QStringLiteral("unshare"), QStringLiteral("-rm"), QStringLiteral("--")});
    else
        GTEST_SKIP() << why;
}

} // namespace testsupport
