// Runs a setup GUI test program inside one QApplication on the offscreen platform, at the
// platform's own logical DPI, with the built-in setup fonts registered.
#include "CommonGui.h"
#include "VisibleDevice.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Death-test children re-enter main: they build their own application in the case itself.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        return RUN_ALL_TESTS();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    qRegisterMetaType<VisibleDevice*>();
    if (!CommonGui::registerFonts()) {
        fprintf(stderr, "the built-in setup fonts did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
