// Runs the shell's widget tests in one QApplication on the offscreen platform, with the settings
// store and the translation folder in fresh temporary folders (so only English is shipped).
#include "SwitcherFont.h"
#include "TestFolder.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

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
    QTemporaryDir translations;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    setenv("IXOR_TRANSLATIONS_DIR", translations.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
