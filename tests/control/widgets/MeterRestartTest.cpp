// The peak holds' shared timer belongs to the application: each pass of the restart loop, with
// its new QApplication, gets a running timer of its own and the meters of that pass tick on it.
#include "ColourPalette.h"
#include "Meters.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

bool runPass()
{
    int argc = 1;
    char name[] = "restart";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    StereoVUMeter meter(nullptr, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    QTimer* timer = LevelDecay::sharedTimer();
    if (!timer || timer->parent() != &app || !timer->isActive())
        return false;
    meter.setLevels(-10, -10);
    // Run the event loop until the hold has been held and has started to fall.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(5000);
    while (meter.leftHold().level() >= -10 && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return meter.leftHold().level() < -10;
}

TEST(MeterRestartTest, HoldTimerIsMadeAgainForEachApplication)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(runPass());
    EXPECT_EQ(LevelDecay::sharedTimer(), nullptr); // gone with its application
    EXPECT_TRUE(runPass());
}

} // namespace
