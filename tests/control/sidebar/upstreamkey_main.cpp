// Runs the upstream key palette tests in one QApplication on the offscreen platform, with the
// settings store in a temporary folder of its own.
#include "SwitcherFont.h"
#include "TestFolder.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "72");
    // Qt may still write settings once main has returned: the folder goes after that.
    static const testsupport::ProgramFolder config("settings");
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
