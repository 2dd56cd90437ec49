// The footer's profile indicator, its hold timer and fade driven directly.
#include "ProfileIndicator.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests step through time by hand instead of waiting: expire() ends the hold and the fade
// animation is set to chosen moments. The spy takes the address of w and listens from its
// construction, so it must stay declared after it.
class Indicator : public ::testing::Test {
protected:
    // A child widget counts as visible only while its parents are shown, so the checks on the
    // cancel button need this.
    void SetUp() override { w.show(); }
    // Emitting the signal does not stop a QTimer by itself, so a timer found inactive afterwards
    // was stopped by the indicator's own handler.
    void expire() { QMetaObject::invokeMethod(w.holdTimer(), "timeout", Qt::DirectConnection); }
    // Reaching the end of its duration stops a running animation and sends finished, as the real
    // end would.
    void endFade() { w.fadeAnimation()->setCurrentTime(w.fadeAnimation()->duration()); }
    QString caption() const { return w.captionLabel()->text(); }
    QString result() const { return w.resultLabel()->text(); }

    ProfileIndicator w;
    QSignalSpy active{&w, &ProfileIndicator::isActiveChanged};
};

TEST_F(Indicator, ASaveHoldsItsFigureThenShowsCompleteAndFades)
{
    EXPECT_EQ(w.size(), QSize(278, 35));
    EXPECT_EQ(w.cancelButton()->objectName(), QStringLiteral("CancelButton"));
    w.update(ProfileMenu::TaskSaving, 0.05f);
    EXPECT_EQ(caption(), QStringLiteral("Saving:"));
    // A one-digit figure is padded to two places: 0.05 gives " 5%", 0.5 gives "50%".
    EXPECT_EQ(result(), QStringLiteral(" 5% Complete"));
    EXPECT_TRUE(w.cancelButton()->isVisible());
    w.update(ProfileMenu::TaskSaving, 0.5f);
    EXPECT_EQ(result(), QStringLiteral("50% Complete"));
    // Two updates of the same task give one signal, because it marks the change to active and not
    // each step.
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());

    w.update(ProfileMenu::TaskSucceeded, 1.0f);
    // An idle status right after the success must not cut the hold short, and the last figure,
    // 50%, stays although the success carried 1.0.
    w.update(ProfileMenu::TaskIdle, 0.0f);
    EXPECT_EQ(w.state(), ProfileIndicator::StateSaveFinished);
    EXPECT_EQ(result(), QStringLiteral("50% Complete"));
    EXPECT_TRUE(w.resultLabel()->font().bold());
    EXPECT_FALSE(w.cancelButton()->isVisible());
    EXPECT_TRUE(w.holdTimer()->isActive());
    EXPECT_EQ(w.holdTimer()->interval(), 2000);

    expire();
    EXPECT_EQ(w.state(), ProfileIndicator::StateSaveComplete);
    EXPECT_EQ(caption(), QString());
    EXPECT_EQ(result(), QStringLiteral("Save Complete"));
    EXPECT_FALSE(w.holdTimer()->isActive());
    // Fully visible for six of the eight seconds, then fading.
    w.fadeAnimation()->setCurrentTime(6000);
    EXPECT_FLOAT_EQ(w.opacity(), 1.0f);
    // The fade is linear from 6000 to 8000 ms: at 7000 the opacity is (8000 - 7000) / 2000 = 0.5,
    // and the label's text colour carries it as alpha.
    w.fadeAnimation()->setCurrentTime(7000);
    EXPECT_NEAR(w.opacity(), 0.5f, 0.01f);
    EXPECT_NEAR(w.resultLabel()->palette().color(QPalette::WindowText).alphaF(), 0.5, 0.01);
    endFade();
    EXPECT_EQ(w.state(), ProfileIndicator::StateIdle);
    EXPECT_EQ(result(), QString());
    // The indicator stays active through hold and fade; the second signal comes only when it is
    // idle again.
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active.at(1).at(0).toBool());
}

TEST_F(Indicator, StatusTable)
{
    struct Step {
        ProfileMenu::TaskStatus status;
        float progress;
        ProfileIndicator::State expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Counts both directions: a task that starts and fails gives 2, one still held at the end
        // gives 1.
        int activeSignals;
    } cases[] = {
        {"success without progress changes nothing", {{ProfileMenu::TaskSucceeded, 1, ProfileIndicator::StateIdle}}, 0},
        {"idle changes nothing", {{ProfileMenu::TaskIdle, 0, ProfileIndicator::StateIdle}}, 0},
        {"failure empties at once",
         {{ProfileMenu::TaskRestoring, 0.3f, ProfileIndicator::StateRestoring},
          {ProfileMenu::TaskFailed, 0, ProfileIndicator::StateIdle}},
         2},
        {"a restore finishes",
         {{ProfileMenu::TaskRestoring, 1, ProfileIndicator::StateRestoring},
          {ProfileMenu::TaskSucceeded, 1, ProfileIndicator::StateRestoreFinished}},
         1},
        {"failure in the hold",
         {{ProfileMenu::TaskSaving, 1, ProfileIndicator::StateSaving},
          {ProfileMenu::TaskSucceeded, 1, ProfileIndicator::StateSaveFinished},
          {ProfileMenu::TaskFailed, 0, ProfileIndicator::StateIdle}},
         2},
    };
    for (const Case& c : cases) {
        // Each case gets its own widget, so no state or signal count carries over.
        ProfileIndicator fresh;
        QSignalSpy spy(&fresh, &ProfileIndicator::isActiveChanged);
        for (const Step& s : c.steps) {
            fresh.update(s.status, s.progress);
            EXPECT_EQ(fresh.state(), s.expected) << c.name;
        }
        EXPECT_EQ(spy.count(), c.activeSignals) << c.name;
        if (fresh.state() == ProfileIndicator::StateIdle) {
            EXPECT_EQ(fresh.captionLabel()->text(), QString()) << c.name;
            EXPECT_EQ(fresh.resultLabel()->text(), QString()) << c.name;
            EXPECT_FALSE(fresh.holdTimer()->isActive()) << c.name;
        }
    }
}

TEST_F(Indicator, ANewRestoreDuringTheFadeStopsItAndStaysActive)
{
    w.update(ProfileMenu::TaskSaving, 1.0f);
    w.update(ProfileMenu::TaskSucceeded, 1.0f);
    expire();
    // At 7500 ms the opacity is a quarter, well inside the fade.
    w.fadeAnimation()->setCurrentTime(7500);
    ASSERT_LT(w.opacity(), 1.0f);
    w.update(ProfileMenu::TaskRestoring, 0.1f);
    EXPECT_EQ(w.state(), ProfileIndicator::StateRestoring);
    // A fade left running would reach its end and put the indicator back to idle in the middle of
    // the new task.
    EXPECT_EQ(w.fadeAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_FLOAT_EQ(w.opacity(), 1.0f);
    EXPECT_EQ(caption(), QStringLiteral("Restoring:"));
    EXPECT_FALSE(w.resultLabel()->font().bold());
    EXPECT_EQ(active.count(), 1) << "still active: no second signal";
}

TEST_F(Indicator, CancelOnlySendsCancelPressed)
{
    QSignalSpy cancels(&w, &ProfileIndicator::cancelPressed);
    w.update(ProfileMenu::TaskRestoring, 0.2f);
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels.count(), 1);
    // The click changes no state itself; the indicator goes on showing the restore until a status
    // update says otherwise.
    EXPECT_EQ(w.state(), ProfileIndicator::StateRestoring);
}

} // namespace
