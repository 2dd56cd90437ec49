// Notifications on the dispatch thread while client threads read: a callback that removes itself
// in the middle of a notification, with getters running meanwhile (run under ThreadSanitizer).
#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

TEST_F(AudioRoot, CallbackRemovingItselfWhileClientsRead)
{
    Connect();
    IVynSwitcherAudioMixer* mixer = Mixer();
    IVynSwitcherAudioInput* input = Input(1);
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(input, nullptr);

    Recorder quitter, stayer;
    std::atomic<int> quitterCalls{0};
    quitter.onNotify = [&](uint32_t) {
        ++quitterCalls;
        // Back into the library from inside the notification: a getter, then removal.
        double g;
        EXPECT_EQ(mixer->GetProgramOutGain(&g), S_OK);
        EXPECT_EQ(mixer->RemoveCallback(&quitter), S_OK);
    };
    ASSERT_EQ(mixer->AddCallback(&quitter), S_OK);
    ASSERT_EQ(mixer->AddCallback(&stayer), S_OK);

    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t)
        clients.emplace_back([&] {
            while (!stop) {
                double v;
                bool b;
                EXPECT_EQ(mixer->GetProgramOutGain(&v), S_OK);
                EXPECT_EQ(mixer->GetProgramOutBalance(&v), S_OK);
                EXPECT_EQ(input->GetGain(&v), S_OK);
                EXPECT_EQ(input->IsMixedIn(&b), S_OK);
                EXPECT_EQ(input->SetGain(-3), S_OK);
                root->IsEverythingValid();
            }
        });

    // The dispatch side: every message changes gain and balance, so two events each.
    for (int i = 1; i <= 200; ++i) {
        Feed(Atom("AMMO", {{"gain", uint64_t(i)}, {"balance", uint64_t(i)}}));
        Feed(Atom("AMIP", {{"id", 1}, {"owner", 1}, {"gain", uint64_t(i)}}));
        Feed(Atom("AMTl", {{"audio_tally[0].id", 1}, {"audio_tally[0].mixed_in", uint64_t(i & 1)}}, {1}));
    }
    stop = true;
    for (auto& t : clients)
        t.join();

    // The quitter saw the first notification only (its removal left the copy being notified
    // untouched, so it saw no second event of the same message either).
    EXPECT_EQ(quitterCalls.load(), 1);
    EXPECT_EQ(quitter.refs, 1);
    std::vector<std::string> events = stayer.Take();
    EXPECT_EQ(events.size(), 400u);
    EXPECT_EQ(mixer->RemoveCallback(&stayer), S_OK);
    EXPECT_EQ(stayer.refs, 1);
}

} // namespace
