// The audio page holder against test doubles of the switcher: the page it builds for a switcher
// offering both mixers, only the Veltrix mixer or none, and the level-notification service bound
// to the Veltrix page's mixer and detached when that page goes.
#include "AudioFrame.h"
#include "AudioFrameHolder.h"
#include "FakeInterfaces.h"
#include "VeltrixAudioFrame.h"
#include "VeltrixAudioPan.h"

#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

TEST(AudioFrameHolder, BuildsThePageOfTheMixerOffered)
{
    QMainWindow window;
    auto* holder = new AudioFrameHolder;
    window.setCentralWidget(holder);
    Fake_IVynSwitcherAudioMixer classic;
    Fake_IVynSwitcherVeltrixAudioMixer veltrix;

    Fake_IVynSwitcher both;
    both.answerQuery(IID_IVynSwitcherAudioMixer, &classic);
    both.answerQuery(IID_IVynSwitcherVeltrixAudioMixer, &veltrix);
    holder->setSwitcher(&both);
    EXPECT_TRUE(qobject_cast<AudioFrame*>(holder->page()));

    Fake_IVynSwitcher second;
    second.answerQuery(IID_IVynSwitcherVeltrixAudioMixer, &veltrix);
    holder->setSwitcher(&second);
    EXPECT_TRUE(qobject_cast<VeltrixAudioFrame*>(holder->page()));
    // The service reaches this page's mixer while it is bound, and no mixer once the page goes.
    VeltrixAudioVULevelNotifications* service = VeltrixAudioVULevelNotifications::GetInstance();
    const size_t before = veltrix.callCount("SetAllLevelNotificationsEnabled");
    service->AddRef();
    service->Release();
    EXPECT_EQ(veltrix.callCount("SetAllLevelNotificationsEnabled"), before + 2);
    holder->setSwitcher(nullptr);
    EXPECT_FALSE(holder->page());
    service->AddRef();
    service->Release();
    EXPECT_EQ(veltrix.callCount("SetAllLevelNotificationsEnabled"), before + 2);

    Fake_IVynSwitcher none;
    holder->setSwitcher(&none);
    EXPECT_FALSE(holder->page());
    holder->setSwitcher(nullptr);
}

} // namespace
