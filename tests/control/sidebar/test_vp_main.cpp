// The video palette tests run in one QApplication on the offscreen platform, with the settings
// store in a temporary folder.
#include "SwitcherFont.h"
#include "TestFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Palette items store their open state: keep it out of the user's settings. Qt may still
    // write them once main has returned: the folder goes after that.
    static const testsupport::ProgramFolder config("settings");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
