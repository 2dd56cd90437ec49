// The time palette tests run in one QApplication on the offscreen platform with the settings
// store in a temporary folder.
#include "SwitcherFont.h"
#include "TestFolder.h"
#include "Timecode.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt may still write settings once main has returned: the folder goes after that.
    static const testsupport::ProgramFolder config("settings");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    registerTimecodeMetaType();
    return RUN_ALL_TESTS();
}
