// The video palette tests run in one QApplication on the offscreen platform, with the settings
// store in a temporary folder.
#include "SwitcherFont.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Palette items store their open state: keep it out of the user's settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
