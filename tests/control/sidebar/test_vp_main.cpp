// The video palette tests run in one QApplication on the offscreen platform.
#include "SwitcherFont.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
