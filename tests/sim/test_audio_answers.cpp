// The simulated mixers answer as a switcher would, read back from the switcher's state object: the
// classic mixer's tally follows the programme and the mix options, the Veltrix resets put back
// the initial values they name and leave the rest, a media player's source starts in a mix option
// its strip can show, and the audio pages' switchers have the colour generators the palette column
// always offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <thread>

#include "AllAnswers.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VeltrixAnswers.h"

using namespace sim;

namespace {

Bytes Command(const std::string& code, const std::map<std::string, uint64_t>& values)
{
    Bytes a = BuildCatalogueAtom(code, values);
    EXPECT_FALSE(a.empty()) << code;
    return a;
}

// The mixed-in flag of every input in the last classic tally the switcher reported.
std::map<uint16_t, bool> ClassicTally(SimSwitcher& s)
{
    std::map<uint16_t, bool> out;
    DecodedAtom d;
    if (!DecodeCatalogueAtom(s.switcherState().Get(MakeAtom("AMTl", 12)), d))
        return out;
    for (uint64_t i = 0; i < d.get("audio_tally"); ++i) {
        const std::string e = "audio_tally[" + std::to_string(i) + "].";
        out[uint16_t(d.get(e + "id"))] = d.get(e + "mixed_in") != 0;
    }
    return out;
}

// Waits, up to a bound that only ends a hang, for the reported tally to be `want` on those inputs.
bool TallyBecomes(SimSwitcher& s, const std::map<uint16_t, bool>& want)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::map<uint16_t, bool> now = ClassicTally(s);
        if (std::all_of(want.begin(), want.end(), [&](const auto& w) {
                auto it = now.find(w.first);
                return it != now.end() && it->second == w.second;
            }))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
}

} // namespace

// Mix options Off 0, On 1, AFV 2: an AFV input is mixed in exactly while it is on programme.
TEST(SimClassicAudio, TallyFollowsTheProgrammeAndTheMixOptions)
{
    const Topology t = Topology::ClassicAudioPage();
    SimSwitcher s(t);
    SimAllAnswers answers(s, t);
    // Nothing starts mixed in: every input starts Off.
    for (const auto& entry : ClassicTally(s))
        EXPECT_FALSE(entry.second) << entry.first;
    ASSERT_EQ(ClassicTally(s).size(), 7u);

    const struct Step {
        const char* what;
        Bytes command;
        std::map<uint16_t, bool> tally; // CAM1 1, CAM2 2, XLR 1101
    } steps[] = {
        {"CAM2 to AFV, off air", Command("CAMI", {{"mask", 1}, {"id", 2}, {"mix", 2}}), {{1, false}, {2, false}}},
        {"XLR on", Command("CAMI", {{"mask", 1}, {"id", 1101}, {"mix", 1}}), {{2, false}, {1101, true}}},
        {"CAM2 cut to programme", Command("CPgI", {{"block", 0}, {"input", 2}}), {{1, false}, {2, true}, {1101, true}}},
        {"CAM1 to AFV while CAM2 is on air", Command("CAMI", {{"mask", 1}, {"id", 1}, {"mix", 2}}),
         {{1, false}, {2, true}}},
        {"a cut: CAM1 on air, CAM2 on preview", Command("DCut", {}), {{1, true}, {2, false}, {1101, true}}},
        {"CAM1 off while on air", Command("CAMI", {{"mask", 1}, {"id", 1}, {"mix", 0}}), {{1, false}, {1101, true}}},
    };
    // Preview is CAM1 at first (MP1 is the second input, but preview starts on the second input).
    ASSERT_TRUE(s.RunCommand(Command("CPvI", {{"block", 0}, {"input", 1}})));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(s.RunCommand(step.command));
        EXPECT_TRUE(TallyBecomes(s, step.tally));
    }
}

TEST(SimVeltrixAudio, ResetsPutBackTheInitialValuesTheyName)
{
    const Topology t = Topology::VeltrixAudioPage();
    SimSwitcher s(t);
    SimAllAnswers answers(s, t);
    const SimVeltrixSource src = SimVeltrixSources(t)[1]; // CAM1's stereo source
    ASSERT_EQ(src.input, 1);
    const uint64_t id = src.input, source = uint64_t(src.id);
    auto sourceProbe = [&](const char* code, int band = -1) {
        std::map<std::string, uint64_t> v{{"id", id}, {"source", source}};
        if (band >= 0)
            v["band"] = uint64_t(band);
        return BuildCatalogueAtom(code, v);
    };
    auto masterBand = [](int band) { return BuildCatalogueAtom("AMBP", {{"band", uint64_t(band)}}); };
    auto field = [&](const Bytes& probe, const char* name) {
        DecodedAtom d;
        EXPECT_TRUE(DecodeCatalogueAtom(s.switcherState().Get(probe), d));
        return d.get(name);
    };
    const Bytes famp = MakeAtom("FAMP", 28), mocp = MakeAtom("MOCP", 32), amlp = MakeAtom("AMLP", 28);
    struct Watched {
        const char* what;
        Bytes probe;
        const char* name;
    };
    const Watched watched[] = {
        {"master band 0 gain", masterBand(0), "gain"},
        {"master band 1 gain", masterBand(1), "gain"},
        {"master equaliser gain", famp, "eq_gain"},
        {"master make-up", famp, "makeup"},
        {"master compressor threshold", mocp, "threshold"},
        {"master limiter threshold", amlp, "threshold"},
        {"source band 0 gain", sourceProbe("AEBP", 0), "gain"},
        {"source band 1 frequency", sourceProbe("AEBP", 1), "frequency"},
        {"source equaliser gain", sourceProbe("FASP"), "eq_gain"},
        {"source make-up", sourceProbe("FASP"), "makeup"},
        {"source expander threshold", sourceProbe("AIXP"), "threshold"},
        {"source compressor ratio", sourceProbe("AICP"), "ratio"},
        {"source limiter threshold", sourceProbe("AILP"), "threshold"},
    };
    std::map<std::string, uint64_t> initial;
    for (const Watched& w : watched)
        initial[w.what] = field(w.probe, w.name);
    // Every watched value moved away from its initial value.
    const std::vector<Bytes> changes = {
        Command("CMBP", {{"mask", 16}, {"band", 0}, {"gain", uint64_t(uint32_t(-600))}}),
        Command("CMBP", {{"mask", 16}, {"band", 1}, {"gain", 300}}),
        Command("CFMP", {{"mask", 6}, {"eq_gain", 450}, {"makeup", 250}}),
        Command("CMCP", {{"mask", 2}, {"threshold", uint64_t(uint32_t(-3000))}}),
        Command("CMLP", {{"mask", 2}, {"threshold", uint64_t(uint32_t(-700))}}),
        Command("CEBP", {{"mask", 16}, {"id", id}, {"source", source}, {"band", 0}, {"gain", 900}}),
        Command("CEBP", {{"mask", 8}, {"id", id}, {"source", source}, {"band", 1}, {"frequency", 1500}}),
        Command("CFSP", {{"mask", 48}, {"id", id}, {"source", source}, {"eq_gain", 200}, {"makeup", 350}}),
        Command("CIXP", {{"mask", 4}, {"id", id}, {"source", source}, {"threshold", uint64_t(uint32_t(-2000))}}),
        Command("CICP", {{"mask", 4}, {"id", id}, {"source", source}, {"ratio", 400}}),
        Command("CILP", {{"mask", 2}, {"id", id}, {"source", source}, {"threshold", uint64_t(uint32_t(-900))}}),
    };
    for (const Bytes& c : changes)
        ASSERT_TRUE(s.RunCommand(c));
    for (const Watched& w : watched)
        ASSERT_NE(field(w.probe, w.name), initial[w.what]) << w.what;

    const struct Reset {
        const char* what;
        Bytes command;
        std::vector<const char*> back; // watched values at their initial value afterwards
    } resets[] = {
        {"one master band", Command("RMOE", {{"mask", 2}, {"band", 1}}), {"master band 1 gain"}},
        {"the master equaliser", Command("RMOE", {{"mask", 1}, {"all", 1}}),
         {"master band 0 gain", "master band 1 gain", "master equaliser gain"}},
        {"the master limiter", Command("RMOD", {{"what", 8}}), {"master limiter threshold"}},
        {"the master dynamics", Command("RMOD", {{"what", 1}}),
         {"master make-up", "master compressor threshold", "master limiter threshold"}},
        {"one source band", Command("RICE", {{"mask", 2}, {"id", id}, {"source", source}, {"band", 1}}),
         {"source band 1 frequency"}},
        {"the source equaliser", Command("RICE", {{"mask", 1}, {"id", id}, {"source", source}, {"all", 1}}),
         {"source band 0 gain", "source band 1 frequency", "source equaliser gain"}},
        {"the source compressor", Command("RICD", {{"id", id}, {"source", source}, {"what", 4}}),
         {"source compressor ratio"}},
        {"the source dynamics", Command("RICD", {{"id", id}, {"source", source}, {"what", 1}}),
         {"source make-up", "source expander threshold", "source compressor ratio", "source limiter threshold"}},
    };
    std::set<std::string> reset;
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(s.RunCommand(r.command));
        reset.insert(r.back.begin(), r.back.end());
        // What the reset names is back; what no reset named yet keeps the operator's value.
        for (const Watched& w : watched)
            if (reset.count(w.what))
                EXPECT_EQ(field(w.probe, w.name), initial[w.what]) << w.what;
            else
                EXPECT_NE(field(w.probe, w.name), initial[w.what]) << w.what;
    }
}

// Mix options Off 1, On 2, AFV 4; a media player's strip shows only AFV, an audio-only or MADI
// input's only ON, any other both. The tally holds what is heard: On sources, and AFV sources on air.
TEST(SimVeltrixAudio, SourcesStartInAMixOptionTheirStripCanShow)
{
    for (const Topology& t : {Topology::VeltrixAudioPage(), Topology::VeltrixAudioSettings()}) {
        SimSwitcher s(t);
        std::map<uint16_t, uint8_t> typeOf;
        for (const Topology::VeltrixInput& in : t.veltrixInputs)
            typeOf[in.id] = in.type;
        std::map<uint16_t, bool> heard;
        size_t sources = 0;
        for (const Bytes& a : s.switcherState().Dump()) {
            DecodedAtom d;
            if (AtomCode(a) == FourCC("FASP") && DecodeCatalogueAtom(a, d)) {
                ++sources;
                const uint16_t input = uint16_t(d.get("id"));
                const uint64_t mix = d.get("mix");
                switch (typeOf[input]) {
                case 1: // media player
                    EXPECT_TRUE(mix == 4 || mix == 1) << input << " mix " << mix;
                    break;
                case 2: // audio only
                case 4: // MADI
                    EXPECT_TRUE(mix == 2 || mix == 1) << input << " mix " << mix;
                    break;
                default:
                    EXPECT_TRUE(mix == 1 || mix == 2 || mix == 4) << input << " mix " << mix;
                }
                heard[input] = heard[input] || mix == 2 || (mix == 4 && t.blockState && input == t.inputs[0].id);
            } else if (AtomCode(a) == FourCC("FMTl") && DecodeCatalogueAtom(a, d)) {
                for (uint64_t i = 0; i < d.get("audio_source_tally"); ++i) {
                    const std::string e = "audio_source_tally[" + std::to_string(i) + "].";
                    EXPECT_EQ(d.get(e + "mixed_in") != 0, heard[uint16_t(d.get(e + "id"))]) << d.get(e + "id");
                }
            }
        }
        EXPECT_GT(sources, 0u);
        EXPECT_FALSE(heard[kSimVeltrixMediaPlayerInput]) << "MP1 follows video and is not on air";
    }
}

// A media player's source takes Off and AFV only, and says so: a change to On is refused whole,
// its state reported unchanged, while every other source takes On.
TEST(SimVeltrixAudio, AMediaPlayerRefusesTheMixOptionOn)
{
    for (const Topology& t : {Topology::VeltrixAudioPage(), Topology::VeltrixAudioSettings()}) {
        SimSwitcher s(t);
        SimAllAnswers answers(s, t);
        auto properties = [&](uint16_t input, int64_t source) {
            DecodedAtom d;
            EXPECT_TRUE(DecodeCatalogueAtom(
                s.switcherState().Get(BuildCatalogueAtom("FASP", {{"id", input}, {"source", uint64_t(source)}})), d));
            return d;
        };
        auto change = [&](uint16_t input, int64_t source, uint64_t mix, uint64_t mask = 256) {
            return Command("CFSP", {{"mask", mask}, {"id", input}, {"source", uint64_t(source)}, {"mix", mix},
                                    {"fader", uint64_t(uint32_t(-1000))}});
        };
        const int64_t mp1 = SimVeltrixSourceId(kSimVeltrixMediaPlayerInput, 1), cam1 = SimVeltrixSourceId(1, 1);
        EXPECT_EQ(properties(kSimVeltrixMediaPlayerInput, mp1).get("mix_options"), 5u);
        EXPECT_EQ(properties(1, cam1).get("mix_options"), 7u);
        const struct {
            const char* what;
            uint16_t input;
            int64_t source;
            uint64_t mix, mask, want;
            bool faderMoves;
        } rows[] = {
            {"MP1 Off", kSimVeltrixMediaPlayerInput, mp1, 1, 256, 1, false},
            {"MP1 On is refused", kSimVeltrixMediaPlayerInput, mp1, 2, 256, 1, false},
            {"MP1 AFV", kSimVeltrixMediaPlayerInput, mp1, 4, 256, 4, false},
            {"MP1 On with the fader refuses both", kSimVeltrixMediaPlayerInput, mp1, 2, 256 | 128, 4, false},
            {"MP1 no option at all", kSimVeltrixMediaPlayerInput, mp1, 3, 256, 4, false},
            {"MP1 the fader alone", kSimVeltrixMediaPlayerInput, mp1, 2, 128, 4, true},
            {"CAM1 On", 1, cam1, 2, 256, 2, false},
            {"CAM1 AFV", 1, cam1, 4, 256, 4, false},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            const uint64_t fader = properties(r.input, r.source).get("fader");
            ASSERT_TRUE(s.RunCommand(change(r.input, r.source, r.mix, r.mask)));
            const DecodedAtom now = properties(r.input, r.source);
            EXPECT_EQ(now.get("mix"), r.want);
            EXPECT_EQ(now.get("fader") != fader, r.faderMoves);
        }
    }
}

// The palette column always offers the colour generators: every audio page's switcher has them,
// each with its value, and every input that a bus shows has a name to label its button.
TEST(SimAudioPages, HaveColourGeneratorsAndNamedInputs)
{
    for (const Topology& t : {Topology::ClassicAudioPage(), Topology::VeltrixAudioPage()}) {
        SimSwitcher s(t);
        size_t generators = 0, values = 0;
        for (const Bytes& a : s.switcherState().Dump()) {
            DecodedAtom d;
            if (AtomCode(a) == FourCC("InPr") && DecodeCatalogueAtom(a, d)) {
                generators += d.get("port_type") == kPortColourGenerator;
                EXPECT_FALSE(d.texts["short_label"].empty()) << d.get("id");
            }
            values += AtomCode(a) == FourCC("ColV");
        }
        EXPECT_EQ(generators, 2u);
        EXPECT_EQ(values, generators);
    }
}
