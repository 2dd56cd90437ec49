// Runs a widget test program inside one QApplication on the offscreen platform. IXOR_TEST_DPR=2
// runs it on a double-density screen. The logical DPI is fixed (72 per ratio) so font sizes are
// known. Tests read the ratio through testRatio(); --ixor_test_dpr=N makes sure it is N.
#include "SwitcherFont.h"
#include "TestRatioCase.h"

#include <QApplication>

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
    qputenv("QT_FONT_DPI", QByteArray::number(72 * ratio));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    return RUN_ALL_TESTS();
}
