// The case of every program that runs at a chosen device pixel ratio: the screen has the ratio
// IXOR_TEST_DPR asks for, and a run registered for a ratio (--ixor_test_dpr=N on its command
// line) got that environment. The program's main calls takeAskedRatio before the cases run;
// testRatio() is the main's own.
#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

int testRatio();

namespace testratio {

// The ratio the command line asked for; 0 when it asked for none.
inline int& asked()
{
    static int ratio = 0;
    return ratio;
}

// Takes --ixor_test_dpr=N out of the arguments.
inline void takeAskedRatio(int& argc, char** argv)
{
    static const QByteArray flag("--ixor_test_dpr=");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith(flag))
            asked() = arg.mid(flag.size()).toInt();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

} // namespace testratio

TEST(TestScreen, HasTheRatioTheRunAsksFor)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), testRatio());
    if (testratio::asked() != 0)
        EXPECT_EQ(testRatio(), testratio::asked()) << "the run's IXOR_TEST_DPR did not reach it";
}
