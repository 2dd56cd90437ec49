// The control program rebuilds its interface in a new QApplication after a language change. The
// knobs' shared images made in one pass must not outlive it, and the next pass gets them again.
#include "SwitcherFont.h"
#include "VeltrixAudioDial.h"
#include "VeltrixVUMeter.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

qint64 runPass()
{
    int argc = 1;
    char name[] = "restart";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    VeltrixAudioDial dial(VeltrixAudioDial::Regular, VeltrixAudioDial::GrassGreen, nullptr, true);
    VeltrixAudioDial small(VeltrixAudioDial::Small, VeltrixAudioDial::Aquamarine);
    dial.show();
    small.show();
    const QImage img = dial.grab().toImage();
    EXPECT_FALSE(img.isNull());
    const SwitcherPixmap ring = VeltrixAudioDial::ReadoutPixmap(VeltrixAudioDial::Regular, VeltrixAudioDial::Empty);
    EXPECT_FALSE(ring.isNull());
    // Shared within the pass.
    EXPECT_EQ(ring.cacheKey(),
              VeltrixAudioDial::ReadoutPixmap(VeltrixAudioDial::Regular, VeltrixAudioDial::Empty).cacheKey());
    return ring.cacheKey();
}

TEST(AudioRestartTest, KnobImagesAreMadeAgainForEachApplication)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const qint64 first = runPass();
    const qint64 second = runPass();
    EXPECT_NE(first, second);
    EXPECT_NE(runPass(), second);
}

// Each pass's meters share one hold timer owned by that pass's application.
bool holdTimerPass()
{
    int argc = 1;
    char name[] = "restart";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    VeltrixStereoVUMeter meter(nullptr, Qt::red, Qt::yellow, Qt::green);
    QTimer* t = VeltrixPeakHoldTimer::sharedTimer();
    return t && t->parent() == &app && t->isActive();
}

TEST(AudioRestartTest, MetersMakeANewHoldTimerForEachApplication)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(holdTimerPass());
    EXPECT_EQ(VeltrixPeakHoldTimer::sharedTimer(), nullptr) << "gone with its application";
    EXPECT_TRUE(holdTimerPass());
}

} // namespace
