// Runs a test program of the switcher buttons' users inside one QApplication on the offscreen
// platform, with the settings store in a temporary folder and the program's one flasher created
// before any button.
#include "SwitcherControlButton.h"
#include "SwitcherFont.h"
#include "TimerFlipFlop.h"
#include "TestFolder.h"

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
    TimerFlipFlop flasher;
    SwitcherControlButton::s_flasher = &flasher;
    const int result = RUN_ALL_TESTS();
    SwitcherControlButton::s_flasher = nullptr;
    return result;
}
