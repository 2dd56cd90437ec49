/*
 * Plays the audio mixer of a simulated switcher: it builds the messages that describe the mixer,
 * keeps the latest copy of each and answers changes and resets from those copies. Free functions
 * turn a Topology into messages; the SimVeltrixAnswers constructor fills its State from the
 * switcher's dump and registers the handlers. A handler finds the stored message, patches bytes by
 * a Field table or restores initial ones, and sends it. A ticker thread sends level meters while
 * levels are on. Handlers, ticker and methods share State under its mutex, and the destructor
 * removes the handlers before stopping the thread.
 */
#include "VeltrixAnswers.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "CatalogueAtoms.h"
#include "GeneratedAudio.h"
#include "SimState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

using Values = std::map<std::string, uint64_t>;

// `counts` gives the number of entries of a repeated block, so a message with fields such as
// "audio_source_tally[0].source" needs it: {3} makes a tally of three. An empty result ends the
// process, so callers use the bytes without checking them.
Bytes Build(const std::string& code, const Values& values, const std::vector<size_t>& counts = {})
{
    Bytes a = BuildCatalogueAtom(code, values, {}, counts);
    if (a.empty())
        std::abort(); // a field name the tables do not know
    return a;
}

// Carries a signed value through the unsigned map. The conversion keeps the two's complement bits,
// so the low bytes still read back as the negative number: -4500 ends in 0xEE6C.
uint64_t S(int64_t v)
{
    return uint64_t(v);
}

// A masked field of a change message: its bit, where the change carries it, where the state
// keeps it, its width.
struct Field {
    // Sixteen bits wide because kSource goes up to 256, which a one-byte mask cannot hold.
    uint16_t bit;
    // Both offsets count from the start of the whole message; the first byte after the header is
    // 8.
    uint8_t from;
    uint8_t to;
    uint8_t width;
};

// In these tables the offsets of change and state often differ, because the change has its mask at
// byte 8 and the state does not. Here byte 9 of the change lands on byte 8 of the state.
const std::vector<Field> kMixer = {{1, 9, 8, 1}};
const std::vector<Field> kMasterOut = {
    {1, 9, 9, 1}, {2, 12, 12, 4}, {4, 16, 16, 4}, {8, 20, 20, 4}, {16, 24, 24, 1}};
// Byte 9 of the change is the band number. It selects the message in the "CMBP" handler and so is
// not a field here.
const std::vector<Field> kMasterBand = {{1, 10, 9, 1},  {2, 11, 11, 1},  {4, 12, 13, 1},
                                        {8, 16, 16, 4}, {16, 20, 20, 4}, {32, 24, 24, 2}};
const std::vector<Field> kMasterCompressor = {{1, 9, 8, 1},   {2, 12, 12, 4},  {4, 16, 16, 2},
                                              {8, 20, 20, 4}, {16, 24, 24, 4}, {32, 28, 28, 4}};
const std::vector<Field> kMasterLimiter = {
    {1, 9, 8, 1}, {2, 12, 12, 4}, {4, 16, 16, 4}, {8, 20, 20, 4}, {16, 24, 24, 4}};
// Each field sits four bytes later in the change than in the state.
const std::vector<Field> kHeadphone = {{1, 12, 8, 4},   {2, 16, 12, 4},  {4, 20, 16, 1},  {8, 24, 20, 4},
                                       {16, 28, 24, 1}, {32, 32, 28, 4}, {64, 36, 32, 1}, {128, 40, 36, 4}};
// Bit 2 stands twice on purpose: an input id and a source id only make sense together, so one bit
// moves both.
const std::vector<Field> kSolo = {{1, 9, 8, 1}, {2, 16, 16, 2}, {2, 24, 24, 8}};
const std::vector<Field> kInput = {{1, 12, 18, 1}, {2, 13, 20, 1}};
const std::vector<Field> kExtended = {{1, 12, 11, 1}};
// The one table that needs a two-byte mask. Bit 256 is the mix option, which the "CFSP" handler
// checks against the offered options before it applies the table.
const std::vector<Field> kSource = {{1, 24, 26, 1},  {2, 28, 28, 4},   {4, 32, 34, 2},
                                    {8, 34, 37, 1},  {16, 36, 40, 4},  {32, 40, 44, 4},
                                    {64, 44, 48, 2}, {128, 48, 52, 4}, {256, 52, 57, 1}};
const std::vector<Field> kSourceBand = {{1, 25, 25, 1}, {2, 26, 27, 1},  {4, 27, 29, 1},
                                        {8, 28, 32, 4}, {16, 32, 36, 4}, {32, 36, 40, 2}};
const std::vector<Field> kExpander = {{1, 24, 24, 1},  {2, 25, 25, 1},  {4, 28, 28, 4},  {8, 32, 32, 2},
                                      {16, 34, 34, 2}, {32, 36, 36, 4}, {64, 40, 40, 4}, {128, 44, 44, 4}};
const std::vector<Field> kCompressor = {{1, 24, 24, 1}, {2, 28, 28, 4},  {4, 32, 32, 2},
                                        {8, 36, 36, 4}, {16, 40, 40, 4}, {32, 44, 44, 4}};
const std::vector<Field> kLimiter = {
    {1, 24, 24, 1}, {2, 28, 28, 4}, {4, 32, 32, 4}, {8, 36, 36, 4}, {16, 40, 40, 4}};

// Applies the masked fields (mask of `maskWidth` bytes at 8) of a change to a state message.
void Apply(Bytes& state, const Bytes& change, const std::vector<Field>& fields, unsigned maskWidth = 1)
{
    // A field that would run past the end of either message is left out whole, so a short change
    // never reads or writes out of bounds. With kMasterOut and mask 0x0A (bits 2 and 8), bytes
    // 12-15 and 20-23 are copied and the others keep their values.
    const uint16_t mask = maskWidth == 2 ? Get16(change, 8) : Get8(change, 8);
    for (const Field& f : fields)
        if ((mask & f.bit) && size_t(f.from + f.width) <= change.size() &&
            size_t(f.to + f.width) <= state.size())
            std::copy(change.begin() + f.from, change.begin() + f.from + f.width, state.begin() + f.to);
}

using SourceKey = std::pair<uint16_t, int64_t>;

// The latest messages of one source. Any of them can be empty if the dump did not have it, so code
// that reads them tests the size first.
struct SourceState {
    // The description from which BuildVeltrixSourceState makes the initial messages again when a
    // reset asks for them.
    SimVeltrixSource source;
    Bytes properties, expander, compressor, limiter;
    // Keyed by the band number, byte 24 of "AEBP".
    std::map<uint8_t, Bytes> bands;
};

} // namespace

// Packs the input above the low byte and `k` into it, so the sources of one input differ only in
// that byte and two inputs never share an id. Input 1 with k 2 gives 0x0100000000000102.
int64_t SimVeltrixSourceId(uint16_t input, uint8_t k)
{
    return int64_t(0x0100000000000000LL) | (int64_t(input) << 8) | k;
}

// Configuration 4 splits the input into two mono sources, numbered 1 and 2. Any other value gives
// one source, which is stereo only for configuration 2. Reconfigure calls this too, so the sources
// after a change match those of a fresh start.
std::vector<SimVeltrixSource> SimVeltrixInputSources(uint16_t input, uint8_t configuration, uint8_t type)
{
    std::vector<SimVeltrixSource> out{{input, SimVeltrixSourceId(input, 1), configuration == 2}};
    if (configuration == 4)
        out.push_back({input, SimVeltrixSourceId(input, 2), false});
    for (SimVeltrixSource& s : out) {
        // A media player starts with mix 4, heard only while its input is on air; the other types
        // start with 2, heard at all times. The options must contain the mix chosen here, as later
        // changes are checked against them.
        s.mix = type == kSimVeltrixMediaPlayerType ? 4 : 2;
        s.mixOptions = type == kSimVeltrixMediaPlayerType ? kSimVeltrixMediaPlayerMixOptions : 7;
    }
    return out;
}

// The order matters: BuildVeltrixTally numbers its entries by it, and it must agree with the
// inputs that BuildVeltrixState announces.
std::vector<SimVeltrixSource> SimVeltrixSources(const Topology& t)
{
    std::vector<SimVeltrixSource> out;
    // A topology that lists its own inputs replaces the default set completely; nothing below is
    // added to it.
    if (!t.veltrixInputs.empty()) {
        for (const Topology::VeltrixInput& in : t.veltrixInputs)
            for (const SimVeltrixSource& s : SimVeltrixInputSources(in.id, in.configuration, in.type))
                out.push_back(s);
        return out;
    }
    // The topology may ask for more audio inputs than it has inputs, so the smaller number counts
    // and the index below stays in range.
    const size_t embedded = std::min<size_t>(t.audioInputs, t.inputs.size());
    for (size_t i = 0; i < embedded; ++i)
        out.push_back({t.inputs[i].id, SimVeltrixSourceId(t.inputs[i].id, 1), true});
    // The analogue input is there as two mono sources, as configuration 4 would give. Only the
    // second has stereo simulation, with intensity 50, so both cases occur in the default set.
    out.push_back({kSimVeltrixAnalogInput, SimVeltrixSourceId(kSimVeltrixAnalogInput, 1), false, false, 0});
    out.push_back({kSimVeltrixAnalogInput, SimVeltrixSourceId(kSimVeltrixAnalogInput, 2), false, true, 50});
    if (t.veltrixMoreInputs) {
        out.push_back({kSimVeltrixMadiInput, SimVeltrixSourceId(kSimVeltrixMadiInput, 1), false});
        out.push_back({kSimVeltrixMediaPlayerInput, SimVeltrixSourceId(kSimVeltrixMediaPlayerInput, 1), true, false, 0, 4,
                       kSimVeltrixMediaPlayerMixOptions});
    }
    return out;
}

// The messages of one source in the order they are sent: properties, bands, expander, compressor,
// limiter. It depends on nothing but `s`, which is why the resets can call it to get the initial
// values back. Levels and thresholds are hundredths of a dB, and ratios are hundredths too: 110
// means 1.1 to 1.
std::vector<Bytes> BuildVeltrixSourceState(const SimVeltrixSource& s)
{
    std::vector<Bytes> out;
    const uint64_t id = s.input, source = S(s.id);
    out.push_back(Build("FASP", {{"id", id},
                                 {"source", source},
                                 {"type", s.stereo ? 1 : 0},
                                 {"max_delay", 8},
                                 {"has_stereo", s.stereoSimulation},
                                 {"stereo", s.intensity},
                                 {"bands", kSimVeltrixSourceBands},
                                 {"eq_enabled", 1},
                                 {"mix_options", s.mixOptions},
                                 {"mix", s.mix}}));
    // Each band gets its own range bit and a frequency apart from the others, so a mix-up of bands
    // shows in the values: band 2 has range 4 and frequency 300.
    for (uint8_t b = 0; b < kSimVeltrixSourceBands; ++b)
        out.push_back(Build("AEBP", {{"id", id},
                                     {"source", source},
                                     {"band", b},
                                     {"enabled", 1},
                                     {"shapes", 0x3F},
                                     {"shape", 4},
                                     {"ranges", 0x0F},
                                     {"range", uint64_t(1) << b},
                                     {"frequency", 100u * (b + 1)},
                                     {"q", 71}}));
    out.push_back(Build("AIXP", {{"id", id},
                                 {"source", source},
                                 {"threshold", S(-4500)},
                                 {"range", 1800},
                                 {"ratio", 110},
                                 {"attack", 140},
                                 {"hold", 0},
                                 {"release", 9300}}));
    out.push_back(Build("AICP", {{"id", id},
                                 {"source", source},
                                 {"threshold", S(-1000)},
                                 {"ratio", 200},
                                 {"attack", 140},
                                 {"hold", 0},
                                 {"release", 9300}}));
    out.push_back(Build("AILP", {{"id", id},
                                 {"source", source},
                                 {"threshold", S(-100)},
                                 {"attack", 70},
                                 {"hold", 0},
                                 {"release", 5000}}));
    return out;
}

// Marks only the first source as mixed in. That also suits a list of one, as AddSource sends it:
// the new source is told as heard.
Bytes BuildVeltrixTally(const std::vector<SimVeltrixSource>& sources)
{
    Values v;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string e = "audio_source_tally[" + std::to_string(i) + "].";
        v[e + "source"] = S(sources[i].id);
        v[e + "id"] = sources[i].input;
        v[e + "mixed_in"] = i == 0;
    }
    return Build("FMTl", v, {sources.size()});
}

// Same message with flags that follow the mix option: 2 is heard at all times, 4 only while the
// source's input is in `onAir`, anything else not at all.
Bytes BuildVeltrixTally(const std::vector<SimVeltrixSource>& sources, const std::vector<uint16_t>& onAir)
{
    Bytes a = BuildVeltrixTally(sources);
    for (size_t i = 0; i < sources.size(); ++i) {
        const bool heard = sources[i].mix == 2 ||
                           (sources[i].mix == 4 && std::count(onAir.begin(), onAir.end(), sources[i].input) > 0);
        // Overwrites the flag in the finished message. An entry takes 11 bytes (source 8, input 2,
        // flag 1) and the first flag is at 26, so the flag of entry 2 is at 48. A change to the
        // layout of "FMTl" must change these numbers too.
        a[26 + 11 * i] = heard ? 1 : 0;
    }
    return a;
}

// Fixed levels for one source: all twelve meter fields, peaks included, show the same `level` and
// all three dynamics the same `reduction`.
Bytes BuildVeltrixSourceLevels(uint16_t input, int64_t source, int16_t level, int16_t reduction)
{
    Values v{{"source", S(source)}, {"id", input}};
    // Goes through uint16_t so that a negative level keeps its 16-bit pattern and is not widened
    // to 64 bits: -2000 is stored as 63536.
    for (const char* n : {"in_l", "in_r", "in_lp", "in_rp", "dyn_l", "dyn_r", "dyn_lp", "dyn_rp", "out_l",
                          "out_r", "out_lp", "out_rp"})
        v[n] = uint16_t(level);
    for (const char* n : {"expander", "compressor", "limiter"})
        v[n] = uint16_t(reduction);
    return Build("FMLv", v);
}

// The master has no expander, so there are only two reductions here.
Bytes BuildVeltrixMasterLevels(int16_t level, int16_t reduction)
{
    Values v;
    for (const char* n : {"in_l", "in_r", "in_lp", "in_rp", "dyn_l", "dyn_r", "dyn_lp", "dyn_rp", "out_l",
                          "out_r", "out_lp", "out_rp"})
        v[n] = uint16_t(level);
    for (const char* n : {"compressor", "limiter"})
        v[n] = uint16_t(reduction);
    return Build("FDLv", v);
}

// The mixer's whole initial state, in sending order: capabilities, master, headphones, inputs,
// sources, tally. The constructor calls it again with the same topology to learn the values that
// master resets go back to, so equal topologies must give equal messages.
std::vector<Bytes> BuildVeltrixState(const Topology& t)
{
    std::vector<Bytes> out;
    const size_t embedded = std::min<size_t>(t.audioInputs, t.inputs.size());
    Bytes fac = MakeAtom("_FAC", 12);
    // Must equal the number of "FAIP" messages built below. Without listed inputs that is the
    // embedded ones plus the analogue input, and two more (MADI and media player) with
    // `veltrixMoreInputs`.
    const size_t inputCount = t.veltrixInputs.empty() ? embedded + (t.veltrixMoreInputs ? 3 : 1) : t.veltrixInputs.size();
    ByteWriter(fac).u8(8, uint8_t(inputCount)).u8(9, t.audioHeadphoneOut);
    out.push_back(fac);
    // Each row is a range bit with its lowest and highest frequency. The ranges overlap, so 300
    // lies in both 1 and 2.
    const uint32_t ranges[4][3] = {{1, 20, 400}, {2, 100, 2000}, {4, 500, 8000}, {8, 2000, 20000}};
    Values fec;
    size_t limits = 0;
    for (int i = 0; i < 4; ++i) {
        if (ranges[i][0] == t.veltrixMissingRange)
            continue;
        // Numbered by `limits`, not by `i`, so that leaving out a range makes no gap. Without
        // range 2, entries 0 to 2 hold ranges 1, 4 and 8, and the count passed to Build is 3.
        const std::string e = "frequency_limits[" + std::to_string(limits++) + "].";
        fec[e + "range"] = ranges[i][0];
        fec[e + "low"] = ranges[i][1];
        fec[e + "high"] = ranges[i][2];
    }
    out.push_back(Build("_FEC", fec, {limits}));
    out.push_back(Build("FMPP", {}));
    std::vector<Topology::VeltrixBand> bands = t.veltrixMasterBands;
    // Default bands, used only if the topology lists none: band 1 gets range 2 and frequency 400,
    // the remaining fields keep the defaults of VeltrixBand.
    if (bands.empty())
        for (uint8_t b = 0; b < kSimVeltrixMasterBands; ++b) {
            Topology::VeltrixBand band;
            band.range = uint8_t(1u << b);
            band.frequency = 200u * (b + 1);
            bands.push_back(band);
        }
    out.push_back(Build("FAMP", {{"bands", bands.size()}, {"eq_enabled", 1}}));
    for (size_t b = 0; b < bands.size(); ++b)
        out.push_back(Build("AMBP", {{"band", b},
                                     {"enabled", 1},
                                     {"shapes", bands[b].shapes},
                                     {"shape", bands[b].shape},
                                     {"ranges", bands[b].ranges},
                                     {"range", bands[b].range},
                                     {"frequency", bands[b].frequency},
                                     {"gain", S(bands[b].gain)},
                                     {"q", bands[b].q}}));
    out.push_back(
        Build("MOCP", {{"threshold", S(-2000)}, {"ratio", 200}, {"attack", 140}, {"release", 9300}}));
    out.push_back(Build("AMLP", {{"threshold", S(-100)}, {"attack", 70}, {"release", 5000}}));
    // Without a headphone output none of its messages exist. The State members then stay empty,
    // and changes to them get no answer.
    if (t.audioHeadphoneOut) {
        out.push_back(Build("_FMH", {{"bits", t.veltrixHeadphoneFeatures}}));
        out.push_back(Build("FMHP", {{"master_mute", 1}, {"talkback_mute", 1}, {"sidetone", S(-2000)}}));
        if (t.veltrixHeadphoneFeatures & 1) // the solo control
            out.push_back(Build("FAMS", {}));
    }
    for (const Topology::VeltrixInput& in : t.veltrixInputs) {
        out.push_back(Build("FAIP", {{"id", in.id},
                                     {"type", in.type},
                                     {"owner", in.owner},
                                     {"port", in.port},
                                     {"configs", in.configurations},
                                     {"config", in.configuration},
                                     {"levels", in.levels},
                                     {"level", in.level}}));
        // Only inputs with power modes get "FIEP". The "CFEP" handler needs that message, so it
        // ignores the other inputs.
        if (in.powerModes)
            out.push_back(Build("FIEP", {{"id", in.id}, {"power_modes", in.powerModes}, {"power_mode", in.powerMode}}));
    }
    // Runs zero times when the topology lists its inputs, as those were announced above.
    for (size_t i = 0; i < (t.veltrixInputs.empty() ? embedded : 0); ++i)
        out.push_back(Build("FAIP", {{"id", t.inputs[i].id},
                                     {"type", 0},
                                     {"owner", t.inputs[i].id},
                                     {"port", 1},
                                     {"configs", 3},
                                     {"config", 2}}));
    if (t.veltrixInputs.empty()) {
        out.push_back(Build("FAIP", {{"id", kSimVeltrixAnalogInput},
                                     {"type", 2},
                                     {"port", 2048},
                                     {"configs", 7},
                                     {"config", 4},
                                     {"levels", 7},
                                     {"level", 4}}));
        out.push_back(Build("FIEP", {{"id", kSimVeltrixAnalogInput}, {"power_modes", 3}, {"power_mode", 1}}));
        if (t.veltrixMoreInputs) {
            out.push_back(Build("FAIP", {{"id", kSimVeltrixMadiInput}, {"type", 4}, {"configs", 1}, {"config", 1}}));
            out.push_back(Build("FAIP", {{"id", kSimVeltrixMediaPlayerInput}, {"type", 1}, {"configs", 2}, {"config", 2}}));
        }
    }
    // The sources come after the inputs they belong to, and the same list feeds the tally so that
    // both name the same sources.
    const std::vector<SimVeltrixSource> sources = SimVeltrixSources(t);
    for (const SimVeltrixSource& s : sources)
        for (Bytes& a : BuildVeltrixSourceState(s))
            out.push_back(std::move(a));
    // On air: the programme input of the dump (the first input, with the blocks' state).
    std::vector<uint16_t> onAir;
    if (t.blockState && !t.inputs.empty())
        onAir.push_back(t.inputs[0].id);
    out.push_back(BuildVeltrixTally(sources, onAir));
    return out;
}

namespace {

// Reads a signed 32-bit field, or 0 if the message is too short or empty. A missing message then
// counts as a gain of 0 dB in GeneratedLevels.
int32_t S32(const Bytes& a, size_t at)
{
    return a.size() >= at + 4 ? int32_t(Get32(a, at)) : 0;
}

// The gain reductions of an expander, compressor and limiter for a level: hundredths of a dB by
// which each lowers the signal, at least 0, as the switcher reports them.
struct Dynamics {
    double expander = 0, compressor = 0, limiter = 0;
};

// Lowers what lies below the threshold, by (ratio - 1) for each unit, but never by more than the
// range. With threshold -4500, ratio 1.1 and range 1800, a level of -6500 gives 2000 * 0.1 = 200,
// or 2 dB. A processor that is off or a ratio of 1 or less gives 0.
double Expand(const Bytes& x, double level)
{
    if (x.size() < 36 || !Get8(x, 24))
        return 0;
    const double threshold = S32(x, 28), range = Get16(x, 32), ratio = Get16(x, 34) / 100.0;
    if (level >= threshold || ratio <= 1)
        return 0;
    return std::min(range, (threshold - level) * (ratio - 1));
}

// The offsets are parameters because the source and master messages hold the same fields at
// different places (24, 28, 32 and 8, 12, 16). Above the threshold only 1/ratio of the excess
// remains: threshold -1000, ratio 2 and level -400 give 600 * 0.5 = 300 of reduction. The early
// return for ratios up to 1 also keeps a ratio of 0 out of the division.
double Compress(const Bytes& c, double level, size_t enabledAt, size_t thresholdAt, size_t ratioAt)
{
    if (c.size() < ratioAt + 2 || !Get8(c, enabledAt))
        return 0;
    const double threshold = S32(c, thresholdAt), ratio = Get16(c, ratioAt) / 100.0;
    if (level <= threshold || ratio <= 1)
        return 0;
    return (level - threshold) * (1 - 1 / ratio);
}

// Takes away the whole excess, so the level ends at the threshold: with -100, a level of 250 is
// lowered by 350.
double Limit(const Bytes& l, double level, size_t enabledAt, size_t thresholdAt)
{
    if (l.size() < thresholdAt + 4 || !Get8(l, enabledAt))
        return 0;
    const double threshold = S32(l, thresholdAt);
    return level > threshold ? level - threshold : 0;
}

// Turns a level into its wire value, in hundredths of a dB from -10000, which stands for silence,
// up to 0. The limits come before the rounding, so the result fits 16 bits even for kSimSilence or
// a sum of large gains.
int16_t Wire(double level)
{
    if (level <= -10000)
        return -10000;
    return int16_t(std::lround(std::min(0.0, level)));
}

// A gain reduction on the wire: hundredths, 0 up to the field's largest value.
int16_t WireReduction(double reduction)
{
    return int16_t(std::lround(std::clamp(reduction, 0.0, 32767.0)));
}

// The peaks of a meter's three rows, left and right.
struct Peaks {
    // Indexed as 2 * row + channel, so the right channel of the second row is 3. SimPeakHold keeps
    // its own state between calls, so one Peaks belongs to one meter.
    SimPeakHold v[6];
    double Hold(int i, double level) { return v[i].Hold(level); }
};

} // namespace

// All that handlers, ticker and public methods share. Whoever reads or writes it after the
// constructor has set it up holds `mu`; the member functions below do not lock and expect the
// caller to have done so.
struct SimVeltrixAnswers::State {
    std::mutex mu;
    // Wakes the ticker out of its wait, so that the destructor need not wait for a full tick.
    std::condition_variable cv;
    bool stop = false;
    bool levelsOn = false;
    // Counts the ticks that sent levels, not the messages in them.
    uint64_t levelsSent = 0;
    // One stored message each; empty means that the switcher does not have it, and changes to it
    // get no answer.
    Bytes mixer, masterOut, compressor, limiter, headphone, solo;
    std::map<uint8_t, Bytes> masterBands;
    // Both keyed by input id: the "FAIP" and "FIEP" messages.
    std::map<uint16_t, Bytes> inputs, extended;
    std::map<SourceKey, SourceState> sources;
    std::map<SourceKey, Peaks> peaks;
    Peaks masterPeaks;
    std::map<SourceKey, bool> heard; // each source's mixed-in flag as the generated levels last told it
    std::thread ticker;
    // The master's messages of the initial state by their identity (SimState::KeyOf), which the
    // resets go back to.
    std::map<std::string, Bytes> initialMaster;
    // An unknown key adds an empty message and returns it. Restore and the size checks of the
    // resets then leave the current values alone.
    const Bytes& InitialOf(const Bytes& now) { return initialMaster[SimState::KeyOf(now)]; }

    // Copies a field of `from` into `to` (both the same code).
    static void Restore(Bytes& to, const Bytes& from, size_t at, size_t width)
    {
        if (to.size() >= at + width && from.size() >= at + width)
            std::copy(from.begin() + at, from.begin() + at + width, to.begin() + at);
    }

    // An equaliser reset ("RMOE" for the master, "RICE" for a source): the whole equaliser (its
    // bands and gain) or one band goes back to its initial values; the messages to report.
    std::vector<Bytes> ResetEqualiser(const Bytes& c, bool master)
    {
        std::vector<Bytes> out;
        // The master message has its fields at 9 and 10, the source message at 24 and 25, behind
        // the input and source ids.
        const uint8_t mask = Get8(c, 8);
        const bool whole = (mask & 1) && Get8(c, master ? 9 : 24) == 1;
        // -1 matches no band number, so without mask bit 2 only a whole reset touches the bands.
        const int band = (mask & 2) ? Get8(c, master ? 10 : 25) : -1;
        std::map<uint8_t, Bytes>* bands = &masterBands;
        std::map<uint8_t, Bytes> initialBands;
        // The master's initial values come from the stored messages; for a source they are
        // replaced below by freshly built ones.
        for (const auto& b : masterBands)
            initialBands[b.first] = InitialOf(b.second);
        Bytes* properties = &masterOut;
        Bytes initialProperties = InitialOf(masterOut);
        size_t gainAt = 12;
        if (!master) {
            // Unlike "RICD", which has the input at 8, this message has its mask there and the
            // input at 10.
            auto it = sources.find({Get16(c, 10), int64_t(Get64(c, 16))});
            if (it == sources.end())
                return out;
            bands = &it->second.bands;
            properties = &it->second.properties;
            initialBands.clear();
            for (const Bytes& a : BuildVeltrixSourceState(it->second.source)) {
                if (AtomCode(a) == FourCC("AEBP"))
                    initialBands[Get8(a, 24)] = a;
                else if (AtomCode(a) == FourCC("FASP"))
                    initialProperties = a;
            }
            // The equaliser gain is at 40 in "FASP" and at 12 in "FAMP". GeneratedLevels reads it
            // from the same places.
            gainAt = 40;
        }
        for (auto& b : *bands)
            if ((whole || b.first == band) && initialBands[b.first].size() == b.second.size()) {
                b.second = initialBands[b.first];
                out.push_back(b.second);
            }
        if (whole && !properties->empty()) {
            // Puts back just the four bytes of the gain. The message also holds fader and make-up
            // gain, which an equaliser reset must not touch.
            Restore(*properties, initialProperties, gainAt, 4);
            out.push_back(*properties);
        }
        return out;
    }

    // A dynamics reset ("RMOD" for the master, "RICD" for a source): flags 1 the whole processor
    // (with its make-up gain), 2 the expander, 4 the compressor, 8 the limiter.
    std::vector<Bytes> ResetDynamics(const Bytes& c, bool master)
    {
        std::vector<Bytes> out;
        const uint16_t flags = Get16(c, master ? 8 : 24);
        const bool whole = flags & 1;
        // Puts one processor back if the whole reset or its own flag asks for it. Equal sizes are
        // required, so a missing initial message cannot wipe the current one. Flags 0x0C, for
        // example, reset compressor and limiter and leave the make-up gain.
        auto reset = [&](Bytes& now, const Bytes& initial, uint16_t flag) {
            if ((whole || (flags & flag)) && !now.empty() && now.size() == initial.size()) {
                now = initial;
                out.push_back(now);
            }
        };
        if (master) {
            reset(compressor, InitialOf(compressor), 4);
            reset(limiter, InitialOf(limiter), 8);
            if (whole && !masterOut.empty()) {
                // Make-up gain is at 16 in the master's message and at 44 in a source's; fader and
                // equaliser gain next to it stay.
                Restore(masterOut, InitialOf(masterOut), 16, 4);
                out.push_back(masterOut);
            }
            return out;
        }
        auto it = sources.find({Get16(c, 8), int64_t(Get64(c, 16))});
        if (it == sources.end())
            return out;
        SourceState& src = it->second;
        // Collects the freshly built messages through Keep, so they can be compared member by
        // member with the current ones.
        SourceState initial;
        for (const Bytes& a : BuildVeltrixSourceState(src.source))
            Keep(initial, a);
        reset(src.expander, initial.expander, 2);
        reset(src.compressor, initial.compressor, 4);
        reset(src.limiter, initial.limiter, 8);
        if (whole && !src.properties.empty()) {
            Restore(src.properties, initial.properties, 44, 4);
            out.push_back(src.properties);
        }
        return out;
    }

    // An input's new configuration: its sources retire ("FASD"), those of the configuration
    // appear with a tally, then the input reports it. Empty without such an input.
    std::vector<Bytes> Reconfigure(uint16_t input, uint8_t configuration)
    {
        std::vector<Bytes> out;
        auto in = inputs.find(input);
        if (in == inputs.end())
            return out;
        // Byte 18 is the configuration. The "CFIP" handler has already written the same value, but
        // ChangeConfiguration comes straight here.
        in->second[18] = configuration;
        for (auto it = sources.begin(); it != sources.end();) {
            if (it->first.first == input) {
                out.push_back(Build("FASD", {{"id", input}, {"source", S(it->first.second)}}));
                // Must happen before the erase below, which destroys the key that `it` points to.
                // A new source with the same key then starts with fresh peaks instead of the old
                // ones.
                peaks.erase(it->first);
                it = sources.erase(it);
            } else {
                ++it;
            }
        }
        // Byte 10 is the input's type, which decides the mix options. Going from configuration 2
        // to 4 on input 1 sends "FASD" for id 0x0100000000000101, then the messages of the two
        // sources ending in 0101 and 0102, their tally and the input. The old id returns as a mono
        // source, so it must retire before the new messages arrive.
        const std::vector<SimVeltrixSource> fresh = SimVeltrixInputSources(input, configuration, Get8(in->second, 10));
        for (const SimVeltrixSource& source : fresh) {
            SourceState& st = sources[{source.input, source.id}];
            st.source = source;
            for (Bytes& a : BuildVeltrixSourceState(source)) {
                out.push_back(a);
                Keep(st, a);
            }
        }
        // Holds only the fresh sources; sources of other inputs are not named in it.
        out.push_back(BuildVeltrixTally(fresh));
        out.push_back(in->second);
        return out;
    }

    // Files a message under its code and replaces the one before. Other codes are ignored, so
    // callers can pass whole lists.
    static void Keep(SourceState& s, const Bytes& a)
    {
        switch (AtomCode(a)) {
        case FourCC("FASP"):
            s.properties = a;
            break;
        case FourCC("AEBP"):
            s.bands[Get8(a, 24)] = a;
            break;
        case FourCC("AIXP"):
            s.expander = a;
            break;
        case FourCC("AICP"):
            s.compressor = a;
            break;
        case FourCC("AILP"):
            s.limiter = a;
            break;
        default:
            break;
        }
    }

    // Every source's levels and the master's for the signal at `seconds`: the source's input gain,
    // its dynamics (expander, compressor, limiter, makeup gain), its equaliser gain, fader, pan and
    // mix option (a source that follows video is heard while its input is on air); the master
    // mixes the sources that are heard and applies its own gains and dynamics. A tally ("FMTl")
    // follows when the sources that are heard change.
    std::vector<Bytes> GeneratedLevels(double seconds, const std::vector<uint16_t>& onAir)
    {
        std::vector<Bytes> out;
        SimMixLevel sum[2];
        size_t index = 0;
        std::map<SourceKey, bool> nowHeard;
        for (auto& kv : sources) {
            const Bytes& p = kv.second.properties;
            // Counts before the size check, so skipping an incomplete source does not shift the
            // signal number of those after it. The number follows the order of the map, by input
            // and then id.
            const size_t i = index++;
            if (p.size() < 60)
                continue;
            const bool stereo = Get8(p, 24) == 1;
            // The equaliser gain counts only if the equaliser is on (byte 37). Pan is stored as
            // -10000 to 10000 and becomes -1 to 1.
            const double inputGain = S32(p, 28), eqGain = Get8(p, 37) ? S32(p, 40) : 0, makeup = S32(p, 44),
                         fader = S32(p, 52), pan = int16_t(Get16(p, 48)) / 10000.0;
            const uint8_t option = Get8(p, 57);
            // Option 1 is never heard, 4 only while the input is on air, and 2 always.
            const bool mixed = option != 1 && (option != 4 || std::count(onAir.begin(), onAir.end(), kv.first.first));
            nowHeard[kv.first] = mixed;
            double in[2], dyn[2], outLevel[2];
            Dynamics reduction;
            for (int c = 0; c < 2; ++c)
                in[c] = SimProgrammeLevel(i, seconds, stereo && c == 1) + inputGain;
            // The louder channel drives the dynamics, and both channels get the same reduction, so
            // the stereo image does not move when one side is louder.
            const double loudest = std::max(in[0], in[1]);
            // Each stage works on what the one before leaves, and the make-up gain comes ahead of
            // the limiter. With only a 2:1 compressor at -1000, a limiter at -100 and 800 of
            // make-up, a level of -400 loses 300, rises to 100, and the limiter takes 200 to end
            // at -100.
            reduction.expander = Expand(kv.second.expander, loudest);
            reduction.compressor = Compress(kv.second.compressor, loudest - reduction.expander, 24, 28, 32);
            reduction.limiter =
                Limit(kv.second.limiter, loudest - reduction.expander - reduction.compressor + makeup, 24, 28);
            for (int c = 0; c < 2; ++c) {
                dyn[c] = in[c] - reduction.expander - reduction.compressor - reduction.limiter + makeup;
                // Pan -1..1: the far side falls by up to 40 dB.
                const double side = c == 0 ? std::max(0.0, pan) : std::max(0.0, -pan);
                // A pan of 5000 gives 0.5 and lowers the left by 2000 (20 dB), while the right
                // stays. A source that is not mixed shows silence here, yet its input and dynamics
                // rows still move.
                outLevel[c] = mixed ? dyn[c] + eqGain + fader - 4000 * side : kSimSilence;
                sum[c].Add(outLevel[c]);
            }
            Peaks& pk = peaks[kv.first];
            Bytes a = MakeAtom("FMLv", 48);
            ByteWriter w(a);
            w.u64(8, uint64_t(kv.first.second)).u16(16, kv.first.first);
            const double* rows[3] = {in, dyn, outLevel};
            // The three reductions sit at 26 to 31, between the first row (18 to 25) and the
            // second (32 to 39), which is why the rows are not evenly spaced.
            const size_t at[3] = {18, 32, 40};
            for (int r = 0; r < 3; ++r)
                w.u16(at[r], uint16_t(Wire(rows[r][0])))
                    .u16(at[r] + 2, uint16_t(Wire(rows[r][1])))
                    .u16(at[r] + 4, uint16_t(Wire(pk.Hold(2 * r, rows[r][0]))))
                    .u16(at[r] + 6, uint16_t(Wire(pk.Hold(2 * r + 1, rows[r][1]))));
            w.u16(26, uint16_t(WireReduction(reduction.expander)))
                .u16(28, uint16_t(WireReduction(reduction.compressor)))
                .u16(30, uint16_t(WireReduction(reduction.limiter)));
            out.push_back(a);
        }
        // The master.
        double in[2], dyn[2], level[2];
        // From here on the values are the mix of all heard sources; the steps repeat those of a
        // source with the master's messages and offsets.
        for (int c = 0; c < 2; ++c)
            in[c] = sum[c].Level();
        const Bytes& m = masterOut;
        const double eqGain = m.size() >= 16 && Get8(m, 9) ? S32(m, 12) : 0, makeup = S32(m, 16), fader = S32(m, 20);
        const double loudest = std::max(in[0], in[1]) + eqGain;
        // -10000 counts as silence throughout this part. Without these checks a positive gain
        // would lift silence to an audible level.
        const double comp = loudest > -10000 ? Compress(compressor, loudest, 8, 12, 16) : 0;
        const double lim = loudest > -10000 ? Limit(limiter, loudest - comp + makeup, 8, 12) : 0;
        for (int c = 0; c < 2; ++c) {
            dyn[c] = in[c] > -10000 ? in[c] + eqGain - comp - lim + makeup : -10000;
            level[c] = dyn[c] > -10000 ? dyn[c] + fader : -10000;
        }
        Bytes a = MakeAtom("FDLv", 36);
        ByteWriter w(a);
        const double* rows[3] = {in, dyn, level};
        const size_t at[3] = {8, 20, 28};
        for (int r = 0; r < 3; ++r)
            w.u16(at[r], uint16_t(Wire(rows[r][0])))
                .u16(at[r] + 2, uint16_t(Wire(rows[r][1])))
                .u16(at[r] + 4, uint16_t(Wire(masterPeaks.Hold(2 * r, rows[r][0]))))
                .u16(at[r] + 6, uint16_t(Wire(masterPeaks.Hold(2 * r + 1, rows[r][1]))));
        w.u16(16, uint16_t(WireReduction(comp))).u16(18, uint16_t(WireReduction(lim)));
        // Put in front because the master comes first, as in the ticker's constant levels, though
        // it can only be computed after the sources.
        out.insert(out.begin(), a);
        // The tally tells which sources the programme mix holds whenever that changes.
        if (nowHeard != heard) {
            heard = nowHeard;
            Values v;
            size_t i = 0;
            for (const auto& h : heard) {
                const std::string e = "audio_source_tally[" + std::to_string(i++) + "].";
                v[e + "source"] = S(h.first.second);
                v[e + "id"] = h.first.first;
                v[e + "mixed_in"] = h.second;
            }
            out.push_back(Build("FMTl", v, {heard.size()}));
        }
        return out;
    }
};

SimVeltrixAnswers::SimVeltrixAnswers(SimSwitcher& s, const Topology& t, VeltrixAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>())
{
    State& st = *mState;
    (void)t; // the state the switcher reports now (a first session: the topology's dump)
    // Fills the stored messages before any handler or thread exists, so no lock is taken. Using
    // the current dump and not the topology keeps changes made in an earlier session.
    for (const Bytes& a : s.switcherState().Dump()) {
        // Only the cases for source messages use this key; in the others these bytes mean
        // something else.
        const SourceKey key{Get16(a, 8), int64_t(Get64(a, 16))};
        switch (AtomCode(a)) {
        case FourCC("FMPP"):
            st.mixer = a;
            break;
        case FourCC("FAMP"):
            st.masterOut = a;
            break;
        case FourCC("AMBP"):
            st.masterBands[Get8(a, 8)] = a;
            break;
        case FourCC("MOCP"):
            st.compressor = a;
            break;
        case FourCC("AMLP"):
            st.limiter = a;
            break;
        case FourCC("FMHP"):
            st.headphone = a;
            break;
        case FourCC("FAMS"):
            st.solo = a;
            break;
        case FourCC("FAIP"):
            st.inputs[Get16(a, 8)] = a;
            break;
        case FourCC("FIEP"):
            st.extended[Get16(a, 8)] = a;
            break;
        case FourCC("FASP"): {
            SourceState& src = st.sources[key];
            // Rebuilds the description from the message bytes, in the member order of
            // SimVeltrixSource: stereo 24, simulation 32, intensity 34, mix 57, options 56. Later
            // resets start from this, so the mix in force now is the initial one for them.
            src.source = {key.first,          key.second,   Get8(a, 24) == 1, Get8(a, 32) != 0,
                          Get16(a, 34),       Get8(a, 57),  Get8(a, 56)};
            src.properties = a;
            break;
        }
        case FourCC("AEBP"):
            st.sources[key].bands[Get8(a, 24)] = a;
            break;
        case FourCC("AIXP"):
            st.sources[key].expander = a;
            break;
        case FourCC("AICP"):
            st.sources[key].compressor = a;
            break;
        case FourCC("AILP"):
            st.sources[key].limiter = a;
            break;
        default:
            break;
        }
    }
    // Taken from the topology and not from the dump above, so that a reset after a reconnect goes
    // back to the real initial values and not to those of the last session.
    for (const Bytes& a : BuildVeltrixState(t))
        st.initialMaster[SimState::KeyOf(a)] = a;
    // Handlers and ticker hold only weak pointers. They do not keep State alive, and a call that
    // comes too late finds nothing and returns.
    std::weak_ptr<State> weak = mState;
    // Applies a change to the state message it addresses and sends that message back.
    using Select = std::function<Bytes*(State&, const Bytes&)>;
    // Makes a handler out of a selector, which finds the stored message for a change, and a Field
    // table. An unknown address or an empty message gets no answer. `fields` is kept as a pointer,
    // so it must point to one of the constant tables, not to a temporary.
    auto answer = [weak](Select select, const std::vector<Field>* fields, unsigned maskWidth) {
        return [weak, select, fields, maskWidth](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st)
                return;
            Bytes reply;
            {
                std::lock_guard<std::mutex> l(st->mu);
                Bytes* state = select(*st, a.bytes);
                if (!state || state->empty())
                    return;
                Apply(*state, a.bytes, *fields, maskWidth);
                // Copied under the lock and sent after it, so that sending does not hold up other
                // users of the state and the reply cannot change on the way.
                reply = *state;
            }
            sw.SendAtom(reply);
        };
    };
    // Selects a member that exists once, whatever the change says.
    auto single = [](Bytes State::*member) -> Select {
        return [member](State& x, const Bytes&) { return &(x.*member); };
    };
    // Selects a message of the source that the change names, with the input at 10 and the source
    // id at 16. Null for an unknown source, which `answer` meets with silence.
    auto source = [](Bytes SourceState::*member) -> Select {
        return [member](State& x, const Bytes& c) -> Bytes* {
            auto it = x.sources.find({Get16(c, 10), int64_t(Get64(c, 16))});
            return it == x.sources.end() ? nullptr : &(it->second.*member);
        };
    };
    s.SetHandler(FourCC("CMPP"), answer(single(&State::mixer), &kMixer, 1));
    s.SetHandler(FourCC("CFMP"), answer(single(&State::masterOut), &kMasterOut, 1));
    s.SetHandler(FourCC("CMCP"), answer(single(&State::compressor), &kMasterCompressor, 1));
    s.SetHandler(FourCC("CMLP"), answer(single(&State::limiter), &kMasterLimiter, 1));
    s.SetHandler(FourCC("CFMH"), answer(single(&State::headphone), &kHeadphone, 1));
    s.SetHandler(FourCC("CFMS"), answer(single(&State::solo), &kSolo, 1));
    s.SetHandler(FourCC("CMBP"), answer(
                                     [](State& x, const Bytes& c) -> Bytes* {
                                         // The band number is at byte 9 of the change but at byte
                                         // 8 of the stored message, from which the map takes its
                                         // keys.
                                         auto it = x.masterBands.find(Get8(c, 9));
                                         return it == x.masterBands.end() ? nullptr : &it->second;
                                     },
                                     &kMasterBand, 1));
    // A new configuration re-forms the input's sources, as the switcher's mixer does.
    const bool reform = s.options().configurationsReformSources;
    s.SetHandler(FourCC("CFIP"), [weak, reform](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 16)
            return;
        std::vector<Bytes> replies;
        {
            std::lock_guard<std::mutex> l(st->mu);
            auto in = st->inputs.find(Get16(a.bytes, 10));
            if (in == st->inputs.end() || in->second.empty())
                return;
            const uint8_t was = Get8(in->second, 18);
            Apply(in->second, a.bytes, kInput, 1);
            const uint8_t now = Get8(in->second, 18);
            // Only a real change to one of the three known configurations rebuilds the sources.
            // Sending 2 to an input that has 2, or changing only the level, gets just the input's
            // message back and leaves the source settings alone.
            if (reform && now != was && (now == 1 || now == 2 || now == 4))
                replies = st->Reconfigure(in->first, now);
            else
                replies.push_back(in->second);
        }
        sw.SendAtoms(replies);
    });
    // The extended change carries the power mode for "FIEP" and the input level for "FAIP".
    s.SetHandler(FourCC("CFEP"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::vector<Bytes> replies;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const uint16_t id = Get16(a.bytes, 10);
            auto ext = st->extended.find(id);
            auto in = st->inputs.find(id);
            // Both messages must exist, even if the change touches one. A mask of 3 sends both
            // back, the extended one first.
            if (ext == st->extended.end() || in == st->inputs.end())
                return;
            if (Get8(a.bytes, 8) & 1) {
                Apply(ext->second, a.bytes, kExtended);
                replies.push_back(ext->second);
            }
            if (Get8(a.bytes, 8) & 2) {
                // Written directly because kExtended covers only the power mode; byte 20 is the
                // level, the same place that kInput writes.
                in->second[20] = Get8(a.bytes, 13);
                replies.push_back(in->second);
            }
        }
        sw.SendAtoms(replies);
    });
    // A mix option the source does not take refuses the whole change: the state goes back unchanged.
    s.SetHandler(FourCC("CFSP"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 56)
            return;
        Bytes reply;
        {
            std::lock_guard<std::mutex> l(st->mu);
            auto it = st->sources.find({Get16(a.bytes, 10), int64_t(Get64(a.bytes, 16))});
            if (it == st->sources.end() || it->second.properties.size() < 60)
                return;
            Bytes& state = it->second.properties;
            const uint8_t option = Get8(a.bytes, 52);
            // The option must be exactly one of the known bits and also be among those offered in
            // byte 56. With options 7, the value 4 is taken but 3 is refused, although both its
            // bits are offered.
            const bool taken = (option == 1 || option == 2 || option == 4) && (option & Get8(state, 56));
            // Without mask bit 0x100 byte 52 means nothing, so the other fields apply whatever it
            // holds.
            if (!(Get16(a.bytes, 8) & 0x100) || taken)
                Apply(state, a.bytes, kSource, 2);
            reply = state;
        }
        sw.SendAtom(reply);
    });
    s.SetHandler(FourCC("CIXP"), answer(source(&SourceState::expander), &kExpander, 1));
    s.SetHandler(FourCC("CICP"), answer(source(&SourceState::compressor), &kCompressor, 1));
    s.SetHandler(FourCC("CILP"), answer(source(&SourceState::limiter), &kLimiter, 1));
    s.SetHandler(FourCC("CEBP"), answer(
                                     [](State& x, const Bytes& c) -> Bytes* {
                                         auto it = x.sources.find({Get16(c, 10), int64_t(Get64(c, 16))});
                                         if (it == x.sources.end())
                                             return nullptr;
                                         // Two lookups, source and then band; either can miss, and
                                         // then no answer goes out.
                                         auto b = it->second.bands.find(Get8(c, 24));
                                         return b == it->second.bands.end() ? nullptr : &b->second;
                                     },
                                     &kSourceBand, 1));
    // Makes a handler for both reset functions. The exact size is checked first, because they read
    // at fixed offsets: up to byte 10 for the master and 25 for a source.
    auto reset = [weak](std::vector<Bytes> (State::*what)(const Bytes&, bool), bool master, size_t size) {
        return [weak, what, master, size](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != size)
                return;
            std::vector<Bytes> replies;
            {
                std::lock_guard<std::mutex> l(st->mu);
                replies = ((*st).*what)(a.bytes, master);
            }
            // A reset that matches nothing, such as an unknown source or band, is left without an
            // answer.
            if (!replies.empty())
                sw.SendAtoms(replies);
        };
    };
    s.SetHandler(FourCC("RMOE"), reset(&State::ResetEqualiser, true, 12));
    s.SetHandler(FourCC("RICE"), reset(&State::ResetEqualiser, false, 28));
    s.SetHandler(FourCC("RMOD"), reset(&State::ResetDynamics, true, 12));
    s.SetHandler(FourCC("RICD"), reset(&State::ResetDynamics, false, 28));
    // These two codes are taken and ignored: the handler neither changes the state nor replies.
    for (const char* code : {"RFIP", "RFLP"})
        s.SetHandler(CodeFromText(code), [](SimSwitcher&, const RecordedAtom&) {});
    // Switches the level messages on or off by byte 8. The ticker reads the flag at its next tick.
    s.SetHandler(FourCC("SFLN"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 12)
            return;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->levelsOn = Get8(a.bytes, 8) != 0;
        }
        st->cv.notify_all();
    });

    // While levels are on: the master levels and every source's levels once per tick. "SFLN" off is
    // handled on the simulator's thread under the same mutex, so nothing follows its handler.
    // With generated audio the levels follow each source's signal and settings, twice a frame
    // period of 1080i50 apart (every 80 ms); otherwise they are the constants of the options.
    const bool generated = s.options().generatedAudio;
    const auto tick = generated ? std::chrono::microseconds(std::chrono::milliseconds(80)) : options.levelTick;
    const auto start = Clock::now();
    // Started last, when the state is complete. The thread uses `this` for mSim, which holds
    // because the destructor joins it before the object goes.
    st.ticker = std::thread([this, weak, options, generated, tick, start] {
        for (;;) {
            auto st = weak.lock();
            if (!st)
                return;
            // Declared after `st`, so it is released first on each way out of the loop body and
            // the mutex still exists when it is unlocked.
            std::unique_lock<std::mutex> l(st->mu);
            // The condition looks at `stop` alone: other wake-ups go back to waiting, so the ticks
            // keep their spacing when levels are switched on or off.
            st->cv.wait_for(l, tick, [&] { return st->stop; });
            if (st->stop)
                return;
            if (!st->levelsOn)
                continue;
            std::vector<Bytes> levels;
            if (generated) {
                levels = st->GeneratedLevels(std::chrono::duration<double>(Clock::now() - start).count(),
                                             SimInputsOnAir(mSim.switcherState()));
            } else {
                levels.push_back(BuildVeltrixMasterLevels(options.level, options.reduction));
                for (auto& kv : st->sources)
                    levels.push_back(BuildVeltrixSourceLevels(kv.first.first, kv.first.second, options.level,
                                                              options.reduction));
            }
            // Sent with the lock still held. Releasing it first would let "SFLN" off finish in
            // between, and levels would follow after it.
            mSim.SendAtoms(levels);
            ++st->levelsSent;
        }
    });
}

// The order counts: handlers go first so no new call comes in, then the thread is stopped and
// joined while mState and mSim are still there. A code registered in the constructor must be in
// this list too.
SimVeltrixAnswers::~SimVeltrixAnswers()
{
    for (const char* code :
         {"CMPP", "CFMP", "CMCP", "CMLP", "CFMH", "CFMS", "CMBP", "CFIP", "CFEP", "CFSP", "CIXP",
          "CICP", "CILP", "CEBP", "RMOE", "RMOD", "RICE", "RICD", "RFIP", "RFLP", "SFLN"})
        mSim.RemoveHandler(CodeFromText(code));
    {
        // Setting `stop` under the mutex keeps it from falling between the ticker's check and its
        // wait, where the wake-up would be lost.
        std::lock_guard<std::mutex> l(mState->mu);
        mState->stop = true;
    }
    mState->cv.notify_all();
    if (mState->ticker.joinable())
        mState->ticker.join();
}

// Adds a source while running and reports it as the switcher would: its messages, then a tally
// that names only this source. Returns false and sends nothing if the input already has a source
// with this id.
bool SimVeltrixAnswers::AddSource(const SimVeltrixSource& source)
{
    std::vector<Bytes> atoms = BuildVeltrixSourceState(source);
    {
        std::lock_guard<std::mutex> l(mState->mu);
        const SourceKey key{source.input, source.id};
        if (mState->sources.count(key))
            return false;
        SourceState& s = mState->sources[key];
        s.source = source;
        for (const Bytes& a : atoms)
            State::Keep(s, a);
    }
    atoms.push_back(BuildVeltrixTally({source}));
    mSim.SendAtoms(atoms);
    return true;
}

// Removes a source and reports its retirement with "FASD". Erasing decides the result, so a second
// call for the same source returns false and sends nothing.
bool SimVeltrixAnswers::DeactivateSource(uint16_t input, int64_t source)
{
    {
        std::lock_guard<std::mutex> l(mState->mu);
        if (mState->sources.erase({input, source}) == 0)
            return false;
    }
    mSim.SendAtom(Build("FASD", {{"id", input}, {"source", S(source)}}));
    return true;
}

// Changes the configuration from the switcher's side, without a "CFIP". The sources are always
// rebuilt, even for the configuration already in force.
bool SimVeltrixAnswers::ChangeConfiguration(uint16_t input, uint8_t configuration)
{
    std::vector<Bytes> out;
    {
        std::lock_guard<std::mutex> l(mState->mu);
        out = mState->Reconfigure(input, configuration);
    }
    // Reconfigure reports at least a tally and the input for an input it knows, so empty means an
    // unknown one.
    if (out.empty())
        return false;
    mSim.SendAtoms(out);
    return true;
}

// Lets a caller see whether levels still flow by comparing two readings.
uint64_t SimVeltrixAnswers::levelsSent() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->levelsSent;
}

// Hands the object out without its type. The shared pointer remembers how to destroy it, so
// dropping the last reference still runs the destructor; the caller must do that before `s` goes,
// as the destructor uses it.
std::shared_ptr<void> MakeSimVeltrixAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimVeltrixAnswers>(s, t);
}

} // namespace sim
