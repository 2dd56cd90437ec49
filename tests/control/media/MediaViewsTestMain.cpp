// Runs the media page's graphics tests in one QApplication on the offscreen platform (unless the
// environment names another). IXOR_TEST_DPR=2 runs them on a double-density screen
// (--ixor_test_dpr=2 makes sure it does). Fonts are the application's own at a fixed logical
// 96 dpi; the transfer cache and the settings live in temporary folders. Previews prepared on
// Qt's global pool and the cache's worker end before exit.
#include "CacheEndsWithTheTests.h"
#include "SimSession.h"
#include "SwitcherFont.h"
#include "TestRatioCase.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int testRatio() { return qEnvironmentVariableIntValue("IXOR_TEST_DPR") == 2 ? 2 : 1; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testratio::takeAskedRatio(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int ratio = testRatio();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(ratio));
    qputenv("QT_FONT_DPI", QByteArray::number(96 * ratio));
    QTemporaryDir cache;
    qputenv("IXOR_TRANSFER_CACHE_DIR", (cache.path() + "/cache").toUtf8());
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    testsupport::sharedApp("test_control_media_views");
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
