// End to end: the built module loaded with dlopen, connected to the simulated switcher that
// answers the audio commands; everything goes through the public interfaces.
#include "AudioAnswers.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {


using switchertest::LoadDiscovery;

// Events and level counts of the mixer, its monitor output and one input, with a wait on a
// condition variable.
class Subscriber : public switchertest::TestCallback<IVynSwitcherAudioMixerCallback, IVynSwitcherAudioInputCallback,
                                                     IVynSwitcherAudioMonitorOutputCallback> {
public:
    // The event is stored and the waiters are woken under the same lock, so WaitEvent cannot miss
    // one between its check and its sleep.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back(event);
        cv.notify_all();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double, double, double, double) override { return Level(); }
    HRESULT STDMETHODCALLTYPE LevelNotification(double l, double, double, double) override
    {
        // Stored before Level raises the count, so a test woken by WaitLevels finds a value at
        // least as new as the notification it waited for. Programme levels do not touch it.
        lastLevel = l;
        return Level();
    }
    // Programme, monitor and input levels all go into one count, so a subscriber on several
    // objects reaches a given number sooner.
    HRESULT Level()
    {
        std::lock_guard<std::mutex> l(mu);
        ++levels;
        cv.notify_all();
        return S_OK;
    }
    // Events are never cleared, so one that came earlier satisfies the wait immediately. A test
    // that waits for a second event with the same code therefore subscribes a fresh object.
    bool WaitEvent(uint32_t event, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, timeout, [&] {
            for (uint32_t e : events)
                if (e == event)
                    return true;
            return false;
        });
    }
    bool WaitLevels(size_t n)
    {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, std::chrono::milliseconds(3000), [&] { return levels >= n; });
    }
    size_t Count(uint32_t event)
    {
        std::lock_guard<std::mutex> l(mu);
        size_t n = 0;
        for (uint32_t e : events)
            n += e == event;
        return n;
    }
    size_t Levels()
    {
        std::lock_guard<std::mutex> l(mu);
        return levels;
    }
    std::atomic<double> lastLevel{0};

    // The library releases a callback just after its Notify returns: once removed, wait for a
    // notification still in flight to let go before the subscriber goes away.
    ~Subscriber()
    {
        // The limit keeps a reference that is never dropped from hanging the test run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // A count of 1 is the subscriber's own. Anything above it means that the library still
        // holds a pointer to this object, which is on the test's stack.
        while (refs.load() > 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

private:
    std::mutex mu;
    std::condition_variable cv;
    std::vector<uint32_t> events;
    size_t levels = 0;
};

// The simulator and the answering object are both built from this topology, so both describe the
// same inputs and outputs.
sim::Topology AudioTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.classicAudio = true;
    t.audioInputs = 4;
    t.audioMonitorOut = true;
    t.audioHeadphoneOut = true;
    t.talkbackInputs = 1;
    return t;
}

// SetUp connects without creating `answers`. A test can thus look at what the library sends before
// any state message comes back, and make `answers` when it wants the echoes.
class AudioConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        discovery = LoadDiscovery();
        ASSERT_NE(discovery, nullptr);
        sim = std::make_unique<sim::SimSwitcher>(AudioTopology());
        ASSERT_TRUE(sim->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(discovery, *sim, &switcher, &reason), S_OK) << std::hex << reason;
        ASSERT_EQ(switcher->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&mixer)), S_OK);
        IVynSwitcherAudioInputIterator* it = nullptr;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        // Input 2 is the one both tests work on. The reference from GetById is kept until
        // TearDown.
        ASSERT_EQ(it->GetById(2, &input), S_OK);
        it->Release();
    }
    // gtest calls this even when an ASSERT ended SetUp early, so each pointer may still be null.
    void TearDown() override
    {
        if (input)
            input->Release();
        if (mixer)
            mixer->Release();
        if (switcher)
            switcher->Release();
        if (discovery)
            discovery->Release();
        // The answering object was built on the simulator, so it is destroyed while the simulator
        // still exists.
        answers.reset();
        if (sim)
            sim->Stop();
    }

    IVynSwitcherDiscovery* discovery = nullptr;
    std::unique_ptr<sim::SimSwitcher> sim;
    std::unique_ptr<sim::SimAudioAnswers> answers;
    IVynSwitcher* switcher = nullptr;
    IVynSwitcherAudioMixer* mixer = nullptr;
    IVynSwitcherAudioInput* input = nullptr;
};

TEST_F(AudioConnect, SetterReachesTheSwitcherAndTheEchoNotifiesEachSubscriberOnce)
{
    Subscriber a, b;
    ASSERT_EQ(input->AddCallback(&a), S_OK);
    ASSERT_EQ(input->AddCallback(&b), S_OK);
    // No answers yet: the change reaches the switcher and nothing comes back.
    ASSERT_EQ(input->SetGain(-6), S_OK);
    sim::RecordedAtom change;
    ASSERT_TRUE(sim->WaitForAtom(VynFourCC("CAMI"), std::chrono::milliseconds(3000), &change));
    sim::DecodedAtom d;
    ASSERT_TRUE(sim::DecodeCatalogueAtom(change.bytes, d));
    EXPECT_EQ(change.bytes.size(), 20u);
    // Mask 2 marks gain as the one field to change. The id is filled in as well, while balance and
    // mix stay at zero.
    EXPECT_EQ(d.get("mask"), 2u);
    EXPECT_EQ(d.get("id"), 2u);
    // Unity gain is 32768 on the wire, and -6 dB is 32768 * 10^(-6/20) = 16422.9, rounded to
    // 16423.
    EXPECT_EQ(d.get("gain"), 16423u);
    EXPECT_EQ(d.get("balance"), 0u);
    EXPECT_EQ(d.get("mix"), 0u);
    EXPECT_EQ(sim->atomCount(VynFourCC("CAMI")), 1u);
    double gain = 1;
    // `gain` starts at 1, so a getter that wrote nothing could not pass for 0 dB. The value is
    // still the old one because the setter leaves the cache alone until the switcher reports back.
    ASSERT_EQ(input->GetGain(&gain), S_OK);
    EXPECT_DOUBLE_EQ(gain, 0.0);

    // Now the switcher answers with the input's state message.
    answers = std::make_unique<sim::SimAudioAnswers>(*sim, AudioTopology());
    // The same value is sent a second time and still takes effect, since the first call changed
    // nothing on the library's side.
    ASSERT_EQ(input->SetGain(-6), S_OK);
    ASSERT_TRUE(a.WaitEvent(VynFourCC("ignC")));
    ASSERT_TRUE(b.WaitEvent(VynFourCC("ignC")));
    ASSERT_EQ(input->GetGain(&gain), S_OK);
    // The wire value 16423 reads back as about -5.99995 dB, hence the tolerance.
    EXPECT_NEAR(gain, -6.0, 0.01);
    // A second, unrelated echo proves nothing more was pending.
    ASSERT_EQ(mixer->SetProgramOutFollowFadeToBlack(true), S_OK);
    // Subscribed on the mixer, where "aftC" is raised; `a` and `b` listen to the input alone.
    // Messages arrive in order, so a stray second "ignC" would have been recorded before this
    // event.
    Subscriber m;
    ASSERT_EQ(mixer->AddCallback(&m), S_OK);
    ASSERT_EQ(mixer->SetAudioFollowVideoCrossfadeTransition(true), S_OK);
    ASSERT_TRUE(m.WaitEvent(VynFourCC("aftC")));
    EXPECT_EQ(a.Count(VynFourCC("ignC")), 1u);
    EXPECT_EQ(b.Count(VynFourCC("ignC")), 1u);
    EXPECT_EQ(input->RemoveCallback(&a), S_OK);
    EXPECT_EQ(input->RemoveCallback(&b), S_OK);
    EXPECT_EQ(mixer->RemoveCallback(&m), S_OK);
}

TEST_F(AudioConnect, LevelsFlowWhileOnAndStopAfterOff)
{
    answers = std::make_unique<sim::SimAudioAnswers>(*sim, AudioTopology());
    Subscriber s;
    ASSERT_EQ(mixer->AddCallback(&s), S_OK);
    // One subscriber sits on both the mixer and the input, so the six levels awaited below are
    // programme and input levels together.
    ASSERT_EQ(input->AddCallback(&s), S_OK);
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(true), S_OK);
    ASSERT_TRUE(s.WaitLevels(6));
    // Only the input writes lastLevel here. Half of full scale is 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(s.lastLevel.load(), -6.02, 0.01);
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(false), S_OK);
    ASSERT_TRUE(sim->WaitUntil(
        [&] {
            // The content starts after eight header bytes, so byte 8 is the on/off value. Looking
            // for a zero there skips the earlier message that switched levels on.
            for (auto& a : sim->atoms(VynFourCC("SALN")))
                if (a.bytes.size() == 12 && a.bytes[8] == 0)
                    return true;
            return false;
        },
        std::chrono::milliseconds(3000)));
    // Everything sent before the switcher took "SALN" off arrives before this echo.
    ASSERT_EQ(mixer->SetAudioFollowVideoCrossfadeTransition(true), S_OK);
    ASSERT_TRUE(s.WaitEvent(VynFourCC("aftC")));
    const size_t after = s.Levels();
    const uint64_t sent = answers->levelsSent();
    // `s` already holds an "aftC", so waiting on it again would return at once. A new subscriber
    // makes the second wait real and leaves time for a late level to show up.
    Subscriber probe;
    ASSERT_EQ(mixer->AddCallback(&probe), S_OK);
    ASSERT_EQ(mixer->SetAudioFollowVideoCrossfadeTransition(false), S_OK);
    ASSERT_TRUE(probe.WaitEvent(VynFourCC("aftC")));
    // Checked on both sides: nothing more reached the subscriber, and the switcher sent nothing
    // more.
    EXPECT_EQ(s.Levels(), after);
    EXPECT_EQ(answers->levelsSent(), sent);
    EXPECT_EQ(mixer->RemoveCallback(&probe), S_OK);
    EXPECT_EQ(mixer->RemoveCallback(&s), S_OK);
    EXPECT_EQ(input->RemoveCallback(&s), S_OK);
}

} // namespace
