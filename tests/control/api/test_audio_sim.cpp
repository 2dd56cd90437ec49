// Classic audio wrappers bound to a real root, loaded at run time and connected to the
// simulated switcher that answers the audio commands and streams levels.
#include "APIAudio.h"
#include "APIAudioVeltrix.h"
#include "APIAudioVeltrixEffects.h"
#include "AudioAnswers.h"
#include "InitialState.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "TestSupport.h"
#include "VeltrixAnswers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {



// Stores what the signals deliver so the test can inspect it later. The text-signature connects
// below look the slots up through moc data, so this must stay a QObject with Q_OBJECT. No lock
// guards the vectors, so the slots have to run on the thread that reads them.
class Receiver : public QObject {
    Q_OBJECT
public slots:
    void onInputGain(double gain) { inputGains.push_back(gain); }
    void onFollow(bool follow) { follows.push_back(follow); }
    void onMixOption(VynSwitcherAudioMixOption option) { options.push_back(option); }
    void onInputLevel(double left, double right, double, double) { inputLevels.push_back({left, right}); }
    void onMixerLevel(double, double, double, double) { ++mixerLevels; }

public:
    std::vector<double> inputGains;
    std::vector<bool> follows;
    std::vector<uint32_t> options;
    std::vector<std::pair<double, double>> inputLevels;
    int mixerLevels = 0;
};

TEST(AudioOnSimulator, SettersReachTheSwitcherEchoesComeBackAndMetersFlow)
{
    ensureApplication();
    const sim::Topology topology = sim::Topology::Large();
    sim::SimSwitcher s(topology);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    // Built before the connect so the audio answers are in place when the root session starts, and
    // declared after the switcher so that it is destroyed first.
    sim::SimAudioAnswers answers(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    IVynSwitcherAudioMixer* mixer = nullptr;
    // The test owns the reference it gets here, as it does the input from Next, and returns both
    // after the inner block. The iterator can go as soon as it has produced the first input.
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&mixer)), S_OK);
    IVynSwitcherAudioInputIterator* it = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherAudioInput* input = nullptr;
    ASSERT_EQ(it->Next(&input), S_OK);
    it->Release();
    {
        // The wrappers and the receiver live in an inner block so they are gone before the raw
        // interfaces are released. The mixer is bound through setInterface and the input through
        // its constructor, which covers both ways of binding.
        APIAudioMixer wm;
        wm.setInterface(mixer);
        APIAudioInput wi(input);
        Receiver r;
        ASSERT_TRUE(QObject::connect(&wi, SIGNAL(gainChanged(double)), &r, SLOT(onInputGain(double))));
        ASSERT_TRUE(QObject::connect(&wi, SIGNAL(mixOptionChanged(VynSwitcherAudioMixOption)), &r,
                                     SLOT(onMixOption(VynSwitcherAudioMixOption))));
        ASSERT_TRUE(QObject::connect(&wi, SIGNAL(levelNotification(double, double, double, double)), &r,
                                     SLOT(onInputLevel(double, double, double, double))));
        ASSERT_TRUE(QObject::connect(&wm, SIGNAL(followFadeToBlackChanged(bool)), &r, SLOT(onFollow(bool))));
        ASSERT_TRUE(QObject::connect(&wm, SIGNAL(levelNotification(double, double, double, double)), &r,
                                     SLOT(onMixerLevel(double, double, double, double))));
        long long id = -1;
        ASSERT_TRUE(wi.getAudioInputId(id));
        EXPECT_GT(id, 0);

        // The replay gives the state the switcher reported, directly.
        wi.flush();
        // No event loop runs between the flush and this check, so the replay has to emit before it
        // returns. A size of exactly one also rules out a duplicate emission.
        ASSERT_EQ(r.inputGains.size(), 1u);
        ASSERT_EQ(r.options.size(), 1u);
        double gain = 1;
        ASSERT_TRUE(wi.getGain(gain));
        EXPECT_EQ(r.inputGains[0], gain);
        // Without this the replayed gain would satisfy the wait for a non-empty list below, and
        // the echo would go untested.
        r.inputGains.clear();

        // A setter slot: the change message reaches the switcher, its echo comes back queued.
        ASSERT_TRUE(wi.setGain(-6));
        sim::RecordedAtom sent;
        ASSERT_TRUE(s.WaitForAtom(VynFourCC("CAMI"), std::chrono::milliseconds(3000), &sent));
        ASSERT_TRUE(waitUntil([&] { return !r.inputGains.empty(); })) << "no gainChanged";
        // The tolerance accepts a small rounding on the round trip: -6.005 would pass and -6.02
        // would not.
        EXPECT_NEAR(r.inputGains.back(), -6.0, 0.01);
        ASSERT_TRUE(wi.getGain(gain));
        EXPECT_NEAR(gain, -6.0, 0.01);

        ASSERT_TRUE(wm.setProgramOutFollowFadeToBlack(true));
        ASSERT_TRUE(waitUntil([&] { return !r.follows.empty(); })) << "no followFadeToBlackChanged";
        EXPECT_TRUE(r.follows.back());
        bool follow = false;
        ASSERT_TRUE(wm.getProgramOutFollowFadeToBlack(follow));
        EXPECT_TRUE(follow);

        // Meters while level notifications are on.
        EXPECT_TRUE(r.inputLevels.empty());
        ASSERT_TRUE(wm.setAllLevelNotificationsEnable(true));
        // Three readings from both the input and the mixer show a running stream, not a single
        // report on enabling.
        ASSERT_TRUE(waitUntil([&] { return r.inputLevels.size() >= 3 && r.mixerLevels >= 3; })) << "no meters";
        EXPECT_NEAR(r.inputLevels.back().first, -6.02, 0.01); // the simulator's reading, in dB
        ASSERT_TRUE(wm.setAllLevelNotificationsEnable(false));
        ASSERT_TRUE(s.WaitUntil(
            [&] {
                // Searches the whole record because an atom of this kind may already be there from
                // switching the levels on; a zero in byte 8 marks the one awaited. The length is
                // tested first so that the index is valid.
                for (auto& a : s.atoms(VynFourCC("SALN")))
                    if (a.bytes.size() == 12 && a.bytes[8] == 0)
                        return true;
                return false;
            },
            std::chrono::milliseconds(3000)));

        // Unbound in the middle of a stream of levels: nothing more arrives.
        ASSERT_TRUE(wm.setAllLevelNotificationsEnable(true));
        // A baseline for the restarted stream: with 7 readings so far, the wait ends at 9, so
        // levels are known to be flowing when the input is unbound.
        const size_t before = r.inputLevels.size();
        ASSERT_TRUE(waitUntil([&] { return r.inputLevels.size() >= before + 2; }));
        wi.setInterface(nullptr);
        QCoreApplication::processEvents(); // what was queued before the unbind
        const size_t after = r.inputLevels.size();
        const int mixerBefore = r.mixerLevels;
        // The mixer's meters serve as the clock. Three more of them prove that levels are still
        // being delivered, so an unchanged input count means the unbind worked and not that the
        // stream stopped.
        ASSERT_TRUE(waitUntil([&] { return r.mixerLevels >= mixerBefore + 3; }));
        EXPECT_EQ(r.inputLevels.size(), after);
        // Switched off while the wrapper is still bound, since the call needs the interface that
        // the next line drops.
        wm.setAllLevelNotificationsEnable(false);
        wm.setInterface(nullptr);
    }
    input->Release();
    mixer->Release();
    root->Release();
}

// The Veltrix signals carry vectors, so whole readings are kept here; for the master only the
// levels are stored and the second vector is dropped.
class VeltrixReceiver : public QObject {
    Q_OBJECT
public slots:
    void onFader(double gain) { faders.push_back(gain); }
    void onSourceLevels(QVector<double> levels, QVector<double> peaks) { sourceLevels.push_back({levels, peaks}); }
    void onMasterLevels(QVector<double> levels, QVector<double>) { masterLevels.push_back(levels); }
    void onReduction(QVector<double> values) { reductions.push_back(values); }

public:
    std::vector<double> faders;
    std::vector<std::pair<QVector<double>, QVector<double>>> sourceLevels;
    std::vector<QVector<double>> masterLevels;
    std::vector<QVector<double>> reductions;
};

TEST(AudioOnSimulator, VeltrixSourceFaderEchoAndMetersAsVectors)
{
    ensureApplication();
    const sim::Topology topology = sim::Topology::Large(true);
    sim::SimSwitcher s(topology);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;
    // Held by pointer so the test can end it explicitly, ahead of the root's release at the
    // bottom.
    auto answers = std::make_unique<sim::SimVeltrixAnswers>(s, topology);

    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)), S_OK);
    IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&inputs)), S_OK);
    // Supplies both ids for the lookups: the input is fetched from the mixer by the first and the
    // source from that input by the second, so no walk through the iterators is needed.
    const sim::SimVeltrixSource first = sim::SimVeltrixSources(topology).front();
    IVynSwitcherVeltrixAudioInput* input = nullptr;
    ASSERT_EQ(inputs->GetById(first.input, &input), S_OK);
    inputs->Release();
    IVynSwitcherVeltrixAudioSourceIterator* sources = nullptr;
    ASSERT_EQ(input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&sources)), S_OK);
    IVynSwitcherVeltrixAudioSource* source = nullptr;
    ASSERT_EQ(sources->GetById(first.id, &source), S_OK);
    sources->Release();
    {
        APIVeltrixAudioMixer wm(mixer);
        APIVeltrixAudioSource ws;
        ws.setInterface(source);
        void* effect = nullptr;
        ASSERT_TRUE(ws.getEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, &effect));
        // The lookup returns an untyped pointer, so the cast must name the same interface as the
        // id passed to it. Change the two together.
        APIVeltrixAudioDynamics wd(static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(effect));
        static_cast<IUnknown*>(effect)->Release(); // the wrapper holds its own
        effect = nullptr;
        ASSERT_TRUE(wd.getProcessor(IID_IVynSwitcherVeltrixAudioCompressor, &effect));
        APIVeltrixAudioCompressorCallback wc(static_cast<IVynSwitcherVeltrixAudioCompressor*>(effect));
        static_cast<IUnknown*>(effect)->Release();
        VeltrixReceiver r;
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(faderGainChanged(double)), &r, SLOT(onFader(double))));
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(outputLevelNotification(QVector<double>, QVector<double>)), &r,
                                     SLOT(onSourceLevels(QVector<double>, QVector<double>))));
        ASSERT_TRUE(QObject::connect(&wm, SIGNAL(outputLevelNotification(QVector<double>, QVector<double>)), &r,
                                     SLOT(onMasterLevels(QVector<double>, QVector<double>))));
        ASSERT_TRUE(QObject::connect(&wc, SIGNAL(gainReductionLevelNotification(QVector<double>)), &r,
                                     SLOT(onReduction(QVector<double>))));

        ASSERT_TRUE(ws.setFaderGain(-10));
        ASSERT_TRUE(s.WaitForAtom(VynFourCC("CFSP"), std::chrono::milliseconds(3000), nullptr));
        ASSERT_TRUE(waitUntil([&] { return !r.faders.empty(); })) << "no faderGainChanged";
        EXPECT_NEAR(r.faders.back(), -10.0, 0.01);

        // One switch on the mixer starts the meters of the source, the master and the compressor
        // alike, which is why the wait below covers three lists.
        ASSERT_TRUE(wm.setAllLevelNotificationsEnabled(true));
        ASSERT_TRUE(waitUntil([&] { return r.sourceLevels.size() >= 2 && r.masterLevels.size() >= 2 && !r.reductions.empty(); }))
            << "no meters";
        EXPECT_EQ(r.sourceLevels.back().first, (QVector<double>{-6.0, -6.0})); // a stereo source, the simulator's -6 dB
        EXPECT_EQ(r.sourceLevels.back().second.size(), 2);
        EXPECT_EQ(r.masterLevels.back().size(), 2);
        // Gain reduction arrives as a vector with one value, even though the source has two
        // channels.
        EXPECT_EQ(r.reductions.back(), (QVector<double>{6.5}));
        ASSERT_TRUE(wm.setAllLevelNotificationsEnabled(false));
        ws.setInterface(nullptr);
    }
    // These are the test's own references, given back after the wrappers are destroyed and with
    // the root last.
    source->Release();
    input->Release();
    mixer->Release();
    answers.reset();
    root->Release();
}

} // namespace

#include "test_audio_sim.moc"
