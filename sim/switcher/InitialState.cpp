/*
 * Describes simulated switchers and turns a description into the messages a switcher sends when a
 * client connects. The Topology factories fill in inputs, object counts and capabilities;
 * BuildInitialState walks the finished description and returns the atoms, some written by offset
 * in the small builders, others by field name from the catalogue. The order carries meaning:
 * version and product, then counts and capabilities, then the objects that need them, then the
 * completion mark. InstallRootAnswers works on a running simulator instead and registers the
 * handlers for video mode, switcher-wide settings and time code.
 */
#include "InitialState.h"

#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "KeyerAnswers.h"
#include "MacroAnswers.h"
#include "MediaAnswers.h"
#include "RecordStreamAnswers.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"
#include "VeltrixAnswers.h"
#include "VynProducts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

namespace sim {

// Builds the bit mask of places that may take a source: bits 0 to 3 stand for the blocks, bits 8
// to 12 for the destinations named below. `blocks` is the switcher's block count; `ofBlock`
// matters just for a block's own output.
uint16_t SimAvailability(uint8_t portType, uint8_t blocks, uint8_t ofBlock, bool /*programme*/)
{
    // Two blocks give (1 << 2) - 1 = 3. The cap at 4 keeps the block bits clear of the flags that
    // start at bit 8.
    const uint16_t allBlocks = uint16_t((1u << std::min<uint8_t>(blocks, 4)) - 1);
    constexpr uint16_t kAux = 1u << 8, kMultiView = 1u << 9, kArtFill = 1u << 10, kBox = 1u << 11,
                       kCut = 1u << 12;
    switch (portType) {
    case kPortMediaPlayerKey:
        // A key signal gets no block bits: it can serve as a cut source but not go on a programme
        // or preview bus.
        return kAux | kMultiView | kCut;
    case kPortTessara:
        return allBlocks | kAux | kMultiView;
    // A block's output is offered to lower-numbered blocks alone: ofBlock 0 gives no block bits,
    // ofBlock 2 gives (1 << 2) - 1 = 3, blocks 0 and 1. So no block can feed itself, directly or
    // through another.
    case kPortBlockOutput:
        // Programme and preview alike: a block's bus rows take the other outputs in pairs.
        return uint16_t(((1u << std::min<uint8_t>(ofBlock, 4)) - 1) | kAux | kMultiView);
    // An auxiliary output is listed among the inputs but is a destination, so nothing may take it
    // as a source.
    case kPortAuxOutput:
        return 0;
    case kPortMultiViewStatus:
        return kMultiView;
    // External inputs, black, bars, colour generators and a media player's fill end up here and
    // get every bit.
    default:
        return allBlocks | kAux | kMultiView | kArtFill | kBox | kCut;
    }
}

// The base the other factories start from. The masks are computed here from the default meBlocks,
// so a factory that changes the block count later has to overwrite them, as UnevenKeyers does, or
// start with no inputs and add its own afterwards, as Large and Studio do.
Topology Topology::T0(int inputs)
{
    Topology t;
    for (int i = 0; i < inputs; ++i) {
        SimInput in;
        in.id = uint16_t(i + 1);
        in.longName = "Camera " + std::to_string(i + 1);
        // The short name has four bytes in "InPr": "CAM9" fits, and from the tenth camera on "C10"
        // does where "CAM10" would not.
        in.shortName = (i < 9 ? "CAM" : "C") + std::to_string(i + 1);
        in.availability = SimAvailability(kPortExternal, t.meBlocks);
        t.inputs.push_back(in);
    }
    return t;
}

namespace {

// Uses t.meBlocks as it stands at the call, so the block count must be set first. The order of
// calls matters too: BuildInitialState starts the buses on the first two inputs, and numbers
// colour generators, auxiliary outputs and Tessaras in the order it meets them.
void AddInput(Topology& t, uint16_t id, const std::string& longName, const std::string& shortName,
              uint8_t port, uint8_t ofBlock = 0, bool programme = true)
{
    SimInput in;
    in.id = id;
    in.longName = longName;
    in.shortName = shortName;
    in.portType = port;
    in.availability = SimAvailability(port, t.meBlocks, ofBlock, programme);
    t.inputs.push_back(in);
}

// Black, colour bars and the colour generators, after the external inputs.
void AddGenerators(Topology& t, int colours)
{
    AddInput(t, 0, "Black", "BLK", kPortBlack);
    AddInput(t, 1000, "Colour Bars", "BARS", kPortColourBars);
    for (int c = 0; c < colours; ++c)
        AddInput(t, uint16_t(2001 + c), "Colour " + std::to_string(c + 1), "COL" + std::to_string(c + 1),
                 kPortColourGenerator);
}

// Ids go up by ten a block: block 0 has 10010 for programme and 10011 for preview, block 1 has
// 10020 and 10021. The multiview window lists name these ids directly. It loops over t.meBlocks,
// so the count must be final.
void AddBlockOutputs(Topology& t)
{
    for (uint8_t b = 0; b < t.meBlocks; ++b) {
        const std::string n = std::to_string(b + 1);
        AddInput(t, uint16_t(10010 + 10 * b), "ME " + n + " Programme", "M" + n + "PG", kPortBlockOutput, b,
                 true);
        AddInput(t, uint16_t(10011 + 10 * b), "ME " + n + " Preview", "M" + n + "PV", kPortBlockOutput, b,
                 false);
    }
}

// The multiview or down-converted mode a switcher holds for a core mode: the core mode itself
// when its mask offers it, else the lowest mode the mask offers (the core mode for an empty mask).
uint8_t HeldMode(uint8_t core, uint32_t mask)
{
    // Bit m stands for mode m. Core mode 12 with mask 0x40 finds bit 12 clear and falls to mode 6.
    // The test against 32 comes first because a shift by 32 or more is undefined.
    if (core < 32 && (mask >> core & 1u))
        return core;
    for (uint8_t m = 0; m < 32; ++m)
        if (mask >> m & 1u)
            return m;
    return core;
}

} // namespace

Topology Topology::Small(int inputs)
{
    Topology t = T0(inputs);
    t.blockState = true;
    AddGenerators(t, 2);
    AddBlockOutputs(t);
    return t;
}

namespace {

Topology AudioPageBase(uint8_t model)
{
    // Starts with no inputs so that the positions are fixed: 0 to 3 are the cameras, 4 and 5 the
    // media player's fill and key. ClassicAudioPage picks them by these positions.
    Topology t = Topology::T0(0);
    t.model = model;
    t.blockState = true;
    t.mediaPlayers = 1;
    for (uint16_t i = 1; i <= 4; ++i)
        AddInput(t, i, "Camera " + std::to_string(i), "CAM" + std::to_string(i), kPortExternal);
    AddInput(t, 3010, "Media Player 1", "MP1", kPortMediaPlayerFill);
    AddInput(t, 3011, "Media Player 1 Key", "MP1K", kPortMediaPlayerKey);
    return t;
}

} // namespace

Topology Topology::ClassicAudioPage(uint8_t model)
{
    Topology t = AudioPageBase(model);
    // The audio inputs are the first inputs: CAM1, MP1, CAM2, MP1K, then the external ones.
    const std::vector<SimInput> video = t.inputs;
    t.inputs = {video[0], video[4], video[1], video[5]};
    AddInput(t, 1101, "XLR In", "XLR", kPortExternal);
    AddInput(t, 1102, "AES In", "AES", kPortExternal);
    AddInput(t, 1103, "Other In", "OTH", kPortExternal);
    t.inputs.push_back(video[2]);
    t.inputs.push_back(video[3]);
    AddGenerators(t, 2);
    t.classicAudio = true;
    // The classic mixer takes the first inputs of the list, so seven covers CAM1, MP1, CAM2, MP1K
    // and the three external ones; CAM3 and CAM4 come eighth and ninth and stay out of it. The two
    // lists below run parallel to these seven.
    t.audioInputs = 7;
    t.classicAudioInputTypes = {0, 1, 0, 1, 2, 2, 2};
    t.classicAudioPortTypes = {0, 0, 0, 0, 32, 64, 192};
    t.audioMonitorOut = true;
    return t;
}

Topology Topology::VeltrixAudioPage(uint8_t model)
{
    Topology t = AudioPageBase(model);
    AddGenerators(t, 2);
    t.veltrixAudio = true;
    t.audioHeadphoneOut = true;
    t.veltrixTalkback = true;
    // This mixer has its own input list, so the order of t.inputs does not matter to it. Ids such
    // as 1301 and 1101 have no entry among the video inputs.
    t.veltrixInputs = {{3010, 1, 1, 2, 0},  {1, 0, 1, 2, 1},      {1301, 4, 1024, 1, 0}, {2, 0, 1, 4, 2},
                       {1302, 4, 1024, 1, 0}, {1101, 2, 32, 4, 0}, {1102, 2, 32, 1, 0},   {1103, 2, 128, 2, 0}};
    return t;
}

Topology Topology::VeltrixAudioSettings(int cameras)
{
    Topology t = T0(0);
    t.model = 7;
    t.blockState = true;
    t.mediaPlayers = 2;
    t.veltrixAudio = true;
    t.audioHeadphoneOut = true;
    t.veltrixTalkback = true;
    for (int i = 1; i <= cameras; ++i) {
        // Ids start at 1. Each camera is entered three times under the same id: as a video input,
        // a mixer input and a talkback input.
        const uint16_t id = uint16_t(i);
        AddInput(t, id, "Camera " + std::to_string(i), (i < 10 ? "CAM" : "C") + std::to_string(i), kPortExternal);
        t.veltrixInputs.push_back({id, 0, 1, 2, id, 7});
        t.veltrixTalkbackInputs.push_back(id);
    }
    AddInput(t, 3010, "Media Player 1", "MP1", kPortMediaPlayerFill);
    AddInput(t, 3011, "Media Player 1 Key", "MP1K", kPortMediaPlayerKey);
    AddInput(t, 3020, "Media Player 2", "MP2", kPortMediaPlayerFill);
    AddInput(t, 3021, "Media Player 2 Key", "MP2K", kPortMediaPlayerKey);
    // Wire port types: 1 SDI, 32 XLR, 128 RCA, 512 MIC, 1024 MADI, 2048 TRS.
    const std::vector<VeltrixInput> others = {
        {3010, 1, 1, 2, 0, 7},
        {3020, 1, 1, 2, 0, 7},
        {1301, 4, 1024, 2, 0, 7},
        {1302, 4, 1024, 4, 0, 7},
        {1303, 4, 1024, 1, 0, 5},
        {1101, 2, 32, 2, 0, 7, 6, 4},
        {1102, 2, 2048, 2, 0, 3, 6, 2},
        {1103, 2, 128, 2, 0, 7, 6, 4},
        {1201, 2, 512, 1, 0, 1, 3, 1, 3, 2},
        {1202, 2, 512, 1, 0, 1, 5, 1, 3, 1},
    };
    t.veltrixInputs.insert(t.veltrixInputs.end(), others.begin(), others.end());
    t.mixMinusOutputs = 3;
    // Indexed by output, like the modes below: output 0 subtracts input 1, output 1 input 3 and
    // output 2 input 4.
    t.mixMinusInputs = {1, 3, 4};
    t.mixMinusModes = {3, 3, 1};
    return t;
}

Topology Topology::VeltrixAuxMixMinus()
{
    Topology t = VeltrixAudioSettings(4);
    t.auxOutputs = 3;
    for (uint16_t a = 0; a < t.auxOutputs; ++a)
        AddInput(t, uint16_t(6001 + a), "Aux " + std::to_string(a + 1), "AUX" + std::to_string(a + 1),
                 kPortAuxOutput);
    t.mixMinusOutputs = 2;
    t.mixMinusInputs = {1, 2};
    // Drops the three entries taken over from VeltrixAudioSettings; without an entry
    // BuildInitialState reports 3 for an output's modes.
    t.mixMinusModes.clear();
    t.mixMinusOnAux = {1, 1};
    t.auxSources = {1, 2, 3};
    return t;
}

// `without` names the one feature to leave out: "rca", "monitor", "production", "mix-minus" or
// "minus-input". A text that matches none of them keeps them all.
Topology Topology::ClassicAudioSettings(const std::string& without)
{
    Topology t = T0(6);
    t.model = 7;
    t.blockState = true;
    t.classicAudio = true;
    AddInput(t, 1101, "XLR In", "XLR", kPortExternal);
    // The six cameras and the XLR input, which is seventh and so has the last place in the three
    // lists below.
    t.audioInputs = 7;
    t.classicAudioInputTypes = {0, 0, 0, 0, 0, 0, 2};
    t.classicAudioPortTypes = {0, 0, 0, 0, 0, 0, 32};
    t.classicAudioRcaToXlr = {0, 0, 0, 0, 0, 0, without == "rca" ? uint8_t(0) : uint8_t(1)};
    t.audioMonitorOut = without != "monitor";
    t.talkbackInputs = 4;
    // Bit 0 is clear, so BuildInitialState skips talkback channel 0 with its inputs and reports
    // channel 1 alone.
    if (without == "production")
        t.talkbackChannelMask = 2;
    if (without != "mix-minus") {
        t.mixMinusOutputs = 3;
        // With "minus-input" the three outputs remain, but their "MMOP" messages carry no input to
        // subtract.
        if (without != "minus-input")
            t.mixMinusInputs = {1, 3, 4};
    }
    return t;
}

// `recording` chooses the name, the model and the audio mixer: the Veltrix mixer when set,
// otherwise the classic one with talkback, monitor and headphones. The rest is the same for both.
Topology Topology::Large(bool recording)
{
    Topology t = T0(0);
    t.productName = recording ? "IXOR Extreme ISO 4K" : "IXOR Constellation 1";
    t.model = recording ? VynProducts::kVersionedModel : VynProducts::kDisplayClockModels[0];
    // Has to come before the first AddInput: the availability masks and the block outputs are
    // computed from it.
    t.meBlocks = 4;
    for (int i = 0; i < 40; ++i)
        AddInput(t, uint16_t(i + 1), "Camera " + std::to_string(i + 1),
                 (i < 9 ? "CAM" : "C") + std::to_string(i + 1), kPortExternal);
    t.keyersPerBlock = {4, 4, 2, 1};
    t.downstreamKeyers = 2;
    t.mixMinusOutputs = 2;
    t.mediaPlayers = 2;
    t.multiviews = 2;
    t.multiviewVuMeters = true;
    t.multiviewSafeArea = true;
    t.serialPort = 1;
    t.quadrelRecorders = 2;
    t.dve = true;
    t.dveStyles.clear();
    for (uint8_t style = 0; style < 35; ++style)
        t.dveStyles.push_back(style); // every motion and graphic style
    t.stinger = true;
    t.tessaras = 2;
    t.sdMethodSelectable = true;
    t.hdModeSelectable = true;
    t.cameraControl = true;
    t.serialPtz = true;
    t.sdi3gSelectable = true;
    t.advancedChroma = true;
    t.outputsConfigurable = true;
    t.autoVideoMode = true;
    t.blockState = true;
    t.stills = 20;
    t.clips = 2;
    t.stillCapture = true;
    t.macros = 100;
    // Modes 12 and 18 offer just bit 6 in both masks, so "MvVM" and "DHVm" report mode 6 for them;
    // mode 13 offers bit 7 and gets mode 7.
    t.videoModes = {{6, 0x40, 0, false},
                    {7, 0x80, 0, false},
                    {12, 0x40, 0x40, true},
                    {13, 0x80, 0x80, true},
                    {18, 0x40, 0x40, true}};
    if (recording) {
        t.veltrixAudio = true;
    } else {
        t.classicAudio = true;
        t.talkbackInputs = 1;
        t.audioMonitorOut = true;
        t.audioHeadphoneOut = true;
    }
    // In the classic mixer these are the first twelve entries of t.inputs, cameras 1 to 12.
    t.audioInputs = 12;
    AddGenerators(t, 2);
    for (uint8_t p = 0; p < t.mediaPlayers; ++p) {
        const std::string n = std::to_string(p + 1);
        AddInput(t, uint16_t(3010 + 10 * p), "Media Player " + n, "MP" + n, kPortMediaPlayerFill);
        AddInput(t, uint16_t(3011 + 10 * p), "Media Player " + n + " Key", "MP" + n + "K",
                 kPortMediaPlayerKey);
    }
    t.auxOutputs = 6;
    for (uint16_t a = 0; a < t.auxOutputs; ++a)
        AddInput(t, uint16_t(8001 + a), "Aux " + std::to_string(a + 1), "AUX" + std::to_string(a + 1),
                 kPortAuxOutput);
    AddInput(t, 6000, "Tessara 1", "TS1", kPortTessara);
    AddInput(t, 6010, "Tessara 2", "TS2", kPortTessara);
    AddBlockOutputs(t);
    return t;
}

namespace {

// A frame of the pool in 1080 (1920 x 1080, four bytes a pixel): eight vertical bands whose values
// depend on `seed`, darker towards the bottom.
std::vector<uint8_t> StudioFrame(uint8_t seed)
{
    constexpr size_t w = 1920, h = 1080;
    std::vector<uint8_t> f(w * h * 4);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            // Each band is 1920 / 8 = 240 pixels wide. The three bits of its number choose between
            // the shade and 16 for bytes 1 to 3, which gives eight different combinations; the
            // seed then changes them by exclusive or, so that frames differ from each other.
            const size_t band = x * 8 / w;
            uint8_t* p = f.data() + 4 * (y * w + x);
            // Falls from 255 in the top row to 160 in the last one, where 1079 * 96 / 1080 = 95 is
            // taken off.
            const uint8_t shade = uint8_t(255 - y * 96 / h);
            p[0] = 0xFF;
            p[1] = uint8_t((band & 1 ? shade : 16) ^ (seed * 37));
            p[2] = uint8_t((band & 2 ? shade : 16) ^ (seed * 11));
            p[3] = uint8_t((band & 4 ? shade : 16) ^ (seed * 5));
        }
    return f;
}

// Half a second of 48 kHz stereo 16-bit audio: a quiet tone.
std::vector<uint8_t> StudioAudio(double hz)
{
    std::vector<uint8_t> a;
    // 24000 samples at 48000 a second; two channels of two bytes make 96000 bytes.
    for (int i = 0; i < 24000; ++i) {
        const int16_t v = int16_t(3000 * std::sin(2 * 3.14159265358979 * hz * i / 48000));
        for (int c = 0; c < 2; ++c) {
            a.push_back(uint8_t(v));
            // Low byte first. The cast to unsigned before the shift takes the high byte from the
            // 16-bit pattern of a negative sample: -2 is 0xFFFE and is stored as 0xFE, 0xFF.
            a.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return a;
}

// Joins the commands' macro records in list order with nothing between them, so the order given is
// the order of the steps.
std::vector<uint8_t> MacroOps(const std::vector<Bytes>& commands)
{
    std::vector<uint8_t> ops;
    for (const Bytes& c : commands) {
        const Bytes r = SimMacroRecordOf(c);
        ops.insert(ops.end(), r.begin(), r.end());
    }
    return ops;
}

// Makes a 12-byte command with a byte at 8 and a 16-bit value at 10; v10 stays 0 for commands that
// need just the byte. The array reference accepts nothing but four-character codes, checked when
// compiling.
Bytes Command(const char (&code)[5], uint8_t b8, uint16_t v10 = 0)
{
    Bytes a = MakeAtom(code, 12);
    ByteWriter(a).u8(8, b8).u16(10, v10);
    return a;
}

// Counted in frames, not in time: Pause(50) lasts two seconds at 25 frames a second.
Bytes Pause(uint32_t frames)
{
    Bytes a = MakeAtom("MSlp", 12);
    ByteWriter(a).u32(8, frames);
    return a;
}

} // namespace

Topology Topology::Studio()
{
    Topology t = T0(0);
    t.model = VynProducts::kRecordingModels[3]; // records and streams; multiview windows routable
    // Looked up by model, so t.model must be set first and must have a product entry.
    t.productName = VynProducts::ProductForModel(t.model)->name;
    t.meBlocks = 2;
    const char* const names[20][2] = {
        {"Camera 1", "CAM1"},  {"Camera 2", "CAM2"},  {"Camera 3", "CAM3"},  {"Camera 4", "CAM4"},
        {"Camera 5", "CAM5"},  {"Camera 6", "CAM6"},  {"Camera 7", "CAM7"},  {"Camera 8", "CAM8"},
        {"Presenter", "PRES"}, {"Guest 1", "GST1"},   {"Guest 2", "GST2"},   {"Wide Shot", "WIDE"},
        {"Jib", "JIB"},        {"Steadicam", "STDY"}, {"Graphics", "GFX"},   {"Playout 1", "PLY1"},
        {"Playout 2", "PLY2"}, {"Remote 1", "REM1"},  {"Remote 2", "REM2"},  {"Laptop", "LAPT"},
    };
    // Added before everything else, so "CAM1" and "CAM2" are the first two inputs and start on
    // programme and preview.
    for (uint16_t i = 0; i < 20; ++i)
        AddInput(t, uint16_t(i + 1), names[i][0], names[i][1], kPortExternal);
    t.keyersPerBlock = {4, 2};
    t.downstreamKeyers = 2;
    t.dve = true;
    t.dveStyles.clear();
    for (uint8_t style = 0; style < 35; ++style)
        t.dveStyles.push_back(style);
    t.stinger = true;
    t.advancedChroma = true;
    t.tessaras = 1;
    t.multiviews = 2;
    t.multiviewWindows = 10;
    t.multiviewVuMeters = true;
    t.multiviewSafeArea = true;
    t.multiviewLargeWindowsFollowSwap = true;
    // Windows 0 and 1 show block 0's preview and programme, the order the large-window rule in
    // BuildInitialState expects. The ids may be named before their inputs exist, since they are
    // looked up when the messages are built.
    t.multiviewWindowInputs = {10011, 10010, 1, 2, 3, 4, 9, 10, 9101, 9102};
    t.quadrelRecorders = 2;
    t.recordersConnect = true;
    t.cameraControl = true;
    t.cameraControlDevices = 20; // every external input answers
    t.serialPort = 1;
    t.serialPtz = true;
    t.sdMethodSelectable = true;
    t.hdModeSelectable = true;
    t.sdi3gSelectable = true;
    t.outputsConfigurable = true;
    t.autoVideoMode = true;
    t.blockState = true;
    t.videoModes = {{6, 0x40, 0, false},
                    {7, 0x80, 0, false},
                    {12, 0x40, 0x40, true},
                    {13, 0x80, 0x80, true},
                    {18, 0x40, 0x40, true}};

    // Media: stills and two clips with frames and audio.
    t.mediaPlayers = 2;
    t.stills = 20;
    t.clips = 2;
    t.stillCapture = true;
    // An item starts with the three numbers FindPoolItem is asked for: kind (0 picture, 1 audio),
    // store (0 the stills, 1 and up the clips) and frame. Frames of a clip must run from 0 without
    // a gap. The eight pictures take 8294400 bytes each, about 66 MB together.
    t.poolItems = {
        {0, 0, 0, "Logo", StudioFrame(1)},
        {0, 0, 1, "Lower Third", StudioFrame(2)},
        {0, 0, 2, "Background", StudioFrame(3)},
        {0, 1, 0, "Opener", StudioFrame(4)},
        {0, 1, 1, "Opener", StudioFrame(5)},
        {0, 1, 2, "Opener", StudioFrame(6)},
        {1, 1, 0, "Opener Audio", StudioAudio(440)},
        {0, 2, 0, "Sting", StudioFrame(7)},
        {0, 2, 1, "Sting", StudioFrame(8)},
    };

    // Macros.
    t.macros = 100;
    // The larger numbers are input ids from the table of names: 12 is Wide Shot, 9 the Presenter
    // and 10 Guest 1.
    t.macroSlots = {
        {0, false, "Open", "Wide shot to air", MacroOps({Command("CPvI", 0, 12), Command("DAut", 0)})},
        {1, false, "Interview", "Presenter, then guest",
         MacroOps({Command("CPgI", 0, 9), Command("CPvI", 0, 10), Pause(50), Command("DCut", 0)})},
        {2, false, "Close", "Fade to black", MacroOps({Command("FtbA", 0)})},
    };

    // Veltrix mixer: embedded cameras and playout (stereo, can be split), the media players, MADI,
    // XLR, RCA and two microphones; talkback mutes the cameras.
    t.veltrixAudio = true;
    t.audioHeadphoneOut = true;
    t.veltrixTalkback = true;
    for (uint16_t i = 1; i <= 8; ++i) {
        t.veltrixInputs.push_back({i, 0, 1, 2, i, 7});
        t.veltrixTalkbackInputs.push_back(i);
    }
    // Presenter, both guests and both playouts are mixed too but stay off the talkback list.
    for (uint16_t i : {9, 10, 11, 16, 17})
        t.veltrixInputs.push_back({i, 0, 1, 2, i, 7});
    const std::vector<VeltrixInput> others = {
        {3010, 1, 1, 2, 0, 7},
        {3020, 1, 1, 2, 1, 7},
        {1301, 4, 1024, 2, 0, 7},
        {1302, 4, 1024, 1, 0, 7},
        {1101, 2, 32, 2, 0, 7, 6, 4},
        {1102, 2, 32, 1, 0, 7, 6, 4},
        {1103, 2, 128, 2, 0, 7, 6, 2},
        {1201, 2, 512, 1, 0, 1, 3, 1, 3, 2},
        {1202, 2, 512, 1, 0, 1, 5, 1, 3, 1},
    };
    t.veltrixInputs.insert(t.veltrixInputs.end(), others.begin(), others.end());

    AddGenerators(t, 2);
    for (uint8_t p = 0; p < t.mediaPlayers; ++p) {
        const std::string n = std::to_string(p + 1);
        AddInput(t, uint16_t(3010 + 10 * p), "Media Player " + n, "MP" + n, kPortMediaPlayerFill);
        AddInput(t, uint16_t(3011 + 10 * p), "Media Player " + n + " Key", "MP" + n + "K", kPortMediaPlayerKey);
    }
    t.auxOutputs = 3;
    for (uint16_t a = 0; a < t.auxOutputs; ++a)
        AddInput(t, uint16_t(8001 + a), "Aux " + std::to_string(a + 1), "AUX" + std::to_string(a + 1),
                 kPortAuxOutput);
    // By output: the first carries block 0's programme, the second the Presenter, the third Guest
    // 1.
    t.auxSources = {10010, 9, 10};
    t.mixMinusOutputs = 2;
    // Each guest gets a mix without their own sound: output 0 subtracts input 10, output 1 input
    // 11.
    t.mixMinusInputs = {10, 11};
    t.mixMinusOnAux = {1, 1};
    AddInput(t, 6000, "Tessara 1", "TS1", kPortTessara);
    AddBlockOutputs(t);
    AddInput(t, 9101, "Record Status", "REC", kPortMultiViewStatus);
    AddInput(t, 9102, "Stream Status", "STRM", kPortMultiViewStatus);
    AddInput(t, 9103, "Audio Status", "AUD", kPortMultiViewStatus);
    return t;
}

Topology Topology::MultiViews(bool quadrants)
{
    Topology t = T0(8);
    t.model = VynProducts::kPlainModel; // with a meter opacity control
    t.productName = quadrants ? "IXOR Simulated Quadrant Multiview" : "IXOR Simulated Multiview";
    t.blockState = true;
    AddInput(t, 0, "Black", "BLK", kPortBlack);
    AddInput(t, 1000, "Colour Bars", "BARS", kPortColourBars);
    AddBlockOutputs(t);
    AddInput(t, 9101, "Record Status", "REC", kPortMultiViewStatus);
    AddInput(t, 9102, "Stream Status", "STRM", kPortMultiViewStatus);
    AddInput(t, 9103, "Audio Status", "AUD", kPortMultiViewStatus);
    t.multiviews = 2;
    t.multiviewWindows = 16;
    t.multiviewVuMeters = true;
    t.multiviewSafeArea = true;
    t.multiviewQuadrants = quadrants;
    t.multiviewLayout = quadrants ? 9 : 12;
    // Preview and programme, cameras, black and one status source.
    t.multiviewWindowInputs = {10011, 10010, 1, 2, 3, 4, 5, 6, 0, 9101, 7, 8, 1000, 9102, 9103, 1};
    // Has an effect just without quadrants; BuildInitialState treats no window as large when
    // multiviewQuadrants is set.
    t.multiviewLargeWindowsFollowSwap = true;
    t.multiviewSwap = !quadrants;
    t.quadrelRecorders = 6;
    t.recorders = {{0xC0A80A0Au, 1, true, 5, 2, true, 0},   {0xC0A80A0Bu, 2, false, 0, 2, false, 1},
                   {0xC0A80A0Cu, 3, false, 10, 2, true, -1}, {0xC0A80A0Du, 0, false, 0, 1, true, -1},
                   {0xC0A80A0Eu, 4, false, 0, 3, true, -1},  {0, 0, false, 0, 0, false, -1}};
    t.recordersConnect = true;
    return t;
}

Topology Topology::FixedWindows()
{
    Topology t = T0(6);
    t.model = VynProducts::kFixedWindowModels[0];
    t.productName = VynProducts::ProductForModel(t.model)->name;
    t.blockState = true;
    AddInput(t, 0, "Black", "BLK", kPortBlack);
    AddBlockOutputs(t);
    AddInput(t, 9101, "Record Status", "REC", kPortMultiViewStatus);
    AddInput(t, 9102, "Stream Status", "STRM", kPortMultiViewStatus);
    AddInput(t, 9103, "Audio Status", "AUD", kPortMultiViewStatus);
    t.multiviews = 1;
    t.multiviewWindows = 10;
    t.multiviewVuMeters = true;
    t.multiviewCanChangeLayout = false;
    t.multiviewCanRoute = false;
    t.multiviewSwap = false;
    // Ten ids for ten windows. With routing and layout changes switched off above, these are what
    // the windows show from the start.
    t.multiviewWindowInputs = {10011, 10010, 1, 2, 3, 4, 5, 9102, 9101, 9103};
    t.multiviewLargeWindowsFollowSwap = true;
    return t;
}

// Sources that are silent by nature, such as black, bars, colours and the status pictures, carry
// no meter. The first input with the id decides.
bool SimInputCarriesMeter(const Topology& t, uint16_t inputId)
{
    for (const SimInput& in : t.inputs)
        if (in.id == inputId)
            return in.portType != kPortBlack && in.portType != kPortColourBars &&
                   in.portType != kPortColourGenerator && in.portType != kPortMultiViewStatus;
    // An id that is not in the list counts as carrying one, which includes the 0 given to a window
    // when the topology has no inputs.
    return true;
}

Topology Topology::UnevenKeyers()
{
    Topology t = T0(6);
    // T0 computed these masks before meBlocks became 2, so they are opened up by hand. The
    // generators and block outputs are added after the count is set and get computed masks.
    for (SimInput& in : t.inputs)
        in.availability = 0xFFFF;
    t.productName = "IXOR Simulated Switcher 2 M/E";
    t.meBlocks = 2;
    t.keyersPerBlock = {1, 2};
    t.dve = true;
    t.advancedChroma = true;
    t.blockState = true;
    AddGenerators(t, 2);
    AddBlockOutputs(t);
    return t;
}

// Offsets here and in the builders below count from the start of the atom, whose first eight bytes
// are its header. A size of 12 therefore leaves four bytes of body, from 8 to 11.
Bytes BuildVersion(uint32_t version)
{
    Bytes a = MakeAtom("_ver", 12);
    ByteWriter(a).u32(8, version);
    return a;
}

Bytes BuildProductInfo(const std::string& name, uint8_t model)
{
    // The name has a fixed field of 40 bytes, 8 to 47, with the model right behind it at 48.
    Bytes a = MakeAtom("_pin", 52);
    ByteWriter(a).text(8, 40, name).u8(48, model);
    return a;
}

Bytes BuildTopLevel(const Topology& t)
{
    Bytes a = MakeAtom("_top", 36);
    // One byte for each count or flag, so a topology can announce at most 255 inputs. The input
    // count is taken from the whole list, even when the MissingInput fault keeps the last input
    // out of the messages.
    ByteWriter(a)
        .u8(8, t.meBlocks)
        .u8(9, uint8_t(t.inputs.size()))
        .u8(10, t.downstreamKeyers)
        .u8(11, t.auxOutputs)
        .u8(12, t.mixMinusOutputs)
        .u8(13, t.mediaPlayers)
        .u8(14, t.multiviews)
        .u8(15, t.serialPort)
        .u8(16, t.quadrelRecorders)
        .u8(17, t.dve)
        .u8(18, t.stinger)
        .u8(19, t.tessaras)
        .u8(20, t.classicAudio)
        .u8(21, t.topByte21)
        .u8(22, t.talkbackInputs)
        .u8(23, t.veltrixAudio)
        .u8(24, t.sdMethodSelectable)
        .u8(25, t.hdModeSelectable)
        .u8(26, t.cameraControl)
        .u8(27, t.serialPtz)
        .u8(28, t.serialGvg)
        .u8(29, t.sdi3gSelectable)
        .u8(30, t.advancedChroma)
        .u8(31, t.outputsConfigurable)
        .u8(32, t.autoVideoMode);
    return a;
}

Bytes BuildMEBlockCaps(uint8_t block, uint8_t keyers)
{
    Bytes a = MakeAtom("_MeC", 12);
    ByteWriter(a).u8(8, block).u8(9, keyers);
    return a;
}

Bytes BuildMediaPlayerCaps(uint8_t stills, uint8_t clips, bool capture)
{
    Bytes a = MakeAtom("_mpl", 12);
    ByteWriter(a).u8(8, stills).u8(9, clips).u8(10, capture);
    return a;
}

Bytes BuildMacroCaps(uint8_t macros)
{
    Bytes a = MakeAtom("_MAC", 12);
    ByteWriter(a).u8(8, macros);
    return a;
}

Bytes BuildVideoModeCaps(const std::vector<SimVideoMode>& modes)
{
    // 12 + 13 per entry, not padded.
    Bytes a = MakeAtom("_VMC", 12 + 13 * modes.size());
    ByteWriter w(a);
    w.u16(8, uint16_t(modes.size()));
    for (size_t i = 0; i < modes.size(); ++i) {
        // Entry 1 starts at 12 + 13 = 25, which puts its two 32-bit masks at the unaligned offsets
        // 29 and 33. Five modes make 12 + 65 = 77 bytes.
        const size_t e = 12 + 13 * i;
        w.u8(e, modes[i].mode)
            .u32(e + 4, modes[i].multiviewModes)
            .u32(e + 8, modes[i].downConvertedModes)
            .u8(e + 12, modes[i].needsReconfiguration);
    }
    return a;
}

// Fills in just the window count; BuildInitialState writes the capability flags into bytes 9 to 16
// afterwards.
Bytes BuildMultiViewCaps(uint8_t windows)
{
    Bytes a = MakeAtom("_MvC", 20);
    ByteWriter(a).u8(8, windows);
    return a;
}

Bytes BuildCoreVideoMode(uint8_t mode)
{
    Bytes a = MakeAtom("VidM", 12);
    ByteWriter(a).u8(8, mode);
    return a;
}

Bytes BuildPowerStatus(uint8_t bits)
{
    Bytes a = MakeAtom("Powr", 12);
    ByteWriter(a).u8(8, bits);
    return a;
}

Bytes BuildInitialStateComplete()
{
    return MakeAtom("InCm", 12);
}

Bytes BuildFrameEntry(uint8_t store, uint16_t index, bool valid, const uint8_t* hash16,
                      const std::string& name)
{
    // 32 + L rounded up to a multiple of 4.
    const size_t size = (32 + name.size() + 3) & ~size_t(3);
    // A six-letter name gives (32 + 6 + 3) & ~3 = 40 bytes, the last two of them padding. The true
    // length at offset 30 tells the reader where the name ends.
    Bytes a = MakeAtom("MPfe", size);
    ByteWriter w(a);
    w.u8(8, store).u16(10, index).u8(12, valid);
    // The hash is optional: an empty slot passes null and leaves bytes 13 to 28 as MakeAtom made
    // them.
    if (hash16)
        w.bytes(13, hash16, 16);
    w.u16(30, uint16_t(name.size())).bytes(32, name.data(), name.size());
    return a;
}

Bytes BuildLockStatus(uint16_t store, bool locked)
{
    Bytes a = MakeAtom("LKST", 12);
    ByteWriter(a).u16(8, store).u8(10, locked);
    return a;
}

Bytes BuildMacroRunProperties(uint8_t status, bool loop, uint16_t index)
{
    Bytes a = MakeAtom("MRPr", 12);
    ByteWriter(a).u8(8, status).u8(9, loop).u16(10, index);
    return a;
}

Bytes BuildMacroRecordStatus(uint8_t status, uint16_t index)
{
    Bytes a = MakeAtom("MRcS", 12);
    ByteWriter(a).u8(8, status).u16(10, index);
    return a;
}

Bytes BuildInputProperties(const SimInput& in)
{
    Bytes a = MakeAtom("InPr", 44);
    // The names have fixed fields of 20 and 4 bytes, at 10 to 29 and 30 to 33.
    ByteWriter(a)
        .u16(8, in.id)
        .text(10, 20, in.longName)
        .text(30, 4, in.shortName)
        .u8(34, in.namesDefault)
        .u16(36, in.externalPortTypes)
        .u16(38, in.externalPortType)
        .u8(40, in.portType)
        .u16(42, in.availability);
    return a;
}

Bytes BuildProgramInput(uint8_t block, uint16_t input)
{
    Bytes a = MakeAtom("PrgI", 12);
    ByteWriter(a).u8(8, block).u16(10, input);
    return a;
}

Bytes BuildPreviewInput(uint8_t block, uint16_t input, bool live)
{
    Bytes a = MakeAtom("PrvI", 16);
    // Byte 12 is the flag SimInputsOnAir reads to count the preview as on air while a transition
    // runs.
    ByteWriter(a).u8(8, block).u16(10, input).u8(12, live);
    return a;
}

// Sends nothing itself but returns the atoms in the order they are to go out. t.fault selects at
// most one deviation, such as a message left out, altered or added; the rest of the sequence stays
// as it is.
std::vector<Bytes> BuildInitialState(const Topology& t)
{
    std::vector<Bytes> out;
    // Builds an atom from field names instead of offsets and appends it. `counts` gives the length
    // of a repeating part, as for "AMTl" below.
    auto add = [&](const std::string& code, const std::map<std::string, uint64_t>& values = {},
                   const std::map<std::string, std::string>& texts = {},
                   const std::vector<size_t>& counts = {}) {
        Bytes a = BuildCatalogueAtom(code, values, texts, counts);
        if (a.empty())
            std::abort(); // a code or field name the simulator's tables do not know
        out.push_back(std::move(a));
    };
    // Version and product information first, in either order.
    if (t.versionAfterProductInfo) {
        out.push_back(BuildProductInfo(t.productName, t.model));
        out.push_back(BuildVersion(t.protocolVersion));
    } else {
        out.push_back(BuildVersion(t.protocolVersion));
        out.push_back(BuildProductInfo(t.productName, t.model));
    }
    // "_top" before every per-object message; the block capabilities before "_DVE".
    out.push_back(BuildTopLevel(t));
    // A block beyond the end of keyersPerBlock is announced with no keyers.
    for (uint8_t b = 0; b < t.meBlocks; ++b)
        out.push_back(BuildMEBlockCaps(b, b < t.keyersPerBlock.size() ? t.keyersPerBlock[b] : 0));
    if (t.dve) {
        // The style list has one byte a style and is padded to a multiple of four: 35 styles give
        // (12 + 35 + 3) & ~3 = 48 bytes, and the count at offset 10 leaves out the padding.
        Bytes dve = MakeAtom("_DVE", (12 + t.dveStyles.size() + 3) & ~size_t(3));
        ByteWriter(dve).u8(8, t.flyKeysRotate).u8(9, t.flyKeysScaleUp).u16(10, uint16_t(t.dveStyles.size()));
        ByteWriter(dve).bytes(12, t.dveStyles.data(), t.dveStyles.size());
        out.push_back(dve);
    }
    // Capabilities that the objects below need before their own messages.
    if (t.tessaras) {
        Bytes ssc = MakeAtom("_SSC", 12);
        ByteWriter(ssc).u8(9, t.tessaraBorder).u8(10, t.tessaraBoxes);
        out.push_back(ssc);
    }
    if (t.multiviews) {
        Bytes mvc = BuildMultiViewCaps(t.multiviewWindows);
        ByteWriter(mvc)
            .u8(9, t.multiviewCanChangeLayout)
            .u8(10, t.multiviewCanRoute)
            .u8(13, t.multiviewVuMeters)
            .u8(14, t.multiviewSafeArea)
            .u8(15, t.multiviewSwap)
            .u8(16, t.multiviewQuadrants);
        out.push_back(mvc);
    }
    if (t.classicAudio) {
        Bytes amc = MakeAtom("_AMC", 12);
        ByteWriter(amc).u8(8, t.audioInputs).u8(9, t.audioMonitorOut).u8(10, t.audioHeadphoneOut);
        out.push_back(amc);
    }

    // Media pool: capabilities, one frame entry per still, the lock of the still store, then the
    // clips with their frame limits, status, audio and lock.
    out.push_back(BuildMediaPlayerCaps(t.stills, t.clips, t.stillCapture));
    // Every still slot gets an entry, also an empty one, which is marked not valid.
    for (uint16_t s = 0; s < t.stills; ++s) {
        const SimPoolItem* item = FindPoolItem(t, 0, 0, s);
        // Filled just when the slot holds an item; otherwise null is passed on below, so the unset
        // bytes are not read.
        uint8_t hash[16];
        if (item)
            SimMd5(item->bytes.data(), item->bytes.size(), hash);
        out.push_back(BuildFrameEntry(0, s, item != nullptr, item ? hash : nullptr, item ? item->name : ""));
    }
    out.push_back(BuildLockStatus(0, false));
    if (t.clips) {
        std::map<std::string, uint64_t> setup;
        // The setup has names for four clips, "clip1" to "clip4"; each clip present gets room for
        // 240 frames.
        for (uint8_t c = 0; c < t.clips && c < 4; ++c)
            setup["clip" + std::to_string(c + 1)] = 240;
        setup["unassigned"] = 0;
        add("MPSp", setup);
        for (uint8_t c = 0; c < t.clips; ++c) {
            // Store 0 is the stills, so clip 0 lives in store 1 and clip 1 in store 2.
            const uint16_t store = uint16_t(c + 1);
            const uint16_t frames = PoolFrameCount(t, store);
            const SimPoolItem* first = FindPoolItem(t, 0, store, 0);
            Bytes status = MakeAtom("MPCS", 76);
            ByteWriter(status).u8(8, c).u8(9, frames ? 1 : 0).text(10, 64, first ? first->name : "").u16(74, frames);
            out.push_back(status);
            // An entry for each frame, as the state keeps them (after the clip's status, so after
            // the setup that gives the clip its frame slots).
            for (uint16_t f = 0; f < frames; ++f) {
                // Used without a null check: this needs each frame from 0 up to PoolFrameCount to
                // have its item.
                const SimPoolItem* item = FindPoolItem(t, 0, store, f);
                uint8_t hash[16];
                SimMd5(item->bytes.data(), item->bytes.size(), hash);
                // The name is left empty here; a clip's name travels in its "MPCS", taken from
                // frame 0.
                out.push_back(BuildFrameEntry(uint8_t(store), f, true, hash, ""));
            }
            const SimPoolItem* audio = FindPoolItem(t, 1, store, 0);
            Bytes entry = MakeAtom("MPAS", 92);
            ByteWriter aw(entry);
            // Sent for a clip without audio too, with the flag at 9 cleared and no name. The hash
            // fills bytes 10 to 25, just in front of the name.
            aw.u8(8, uint8_t(store)).u8(9, audio ? 1 : 0).text(26, 64, audio ? audio->name : "");
            if (audio) {
                uint8_t hash[16];
                SimMd5(audio->bytes.data(), audio->bytes.size(), hash);
                aw.bytes(10, hash, 16);
            }
            out.push_back(entry);
            out.push_back(BuildLockStatus(store, false));
        }
    }
    if (t.stillCapture)
        add("CapA", {{"available", 1}});

    // Macros.
    out.push_back(BuildMacroCaps(t.macros));
    out.push_back(BuildMacroRunProperties(0, false, 0));
    out.push_back(BuildMacroRecordStatus(0, 0));
    // Macros are sparse: an empty slot gets no message, and a slot numbered at or above t.macros
    // is skipped.
    for (const SimMacroSlot& m : t.macroSlots)
        if (m.index < t.macros)
            out.push_back(BuildMacroProperties(m.index, true, m.hasUnsupportedOps, m.name, m.description));

    // Video modes, then the switcher-wide state and the settings each capability makes selectable.
    out.push_back(BuildVideoModeCaps(t.videoModes));
    out.push_back(BuildCoreVideoMode(t.videoMode));
    out.push_back(BuildPowerStatus(t.powerStatus));
    if (t.sdMethodSelectable) {
        Bytes a = MakeAtom("DcOt", 12);
        ByteWriter(a).u8(8, 1);
        out.push_back(a);
    }
    if (t.hdModeSelectable)
        for (const SimVideoMode& m : t.videoModes) {
            Bytes a = MakeAtom("DHVm", 12);
            ByteWriter(a).u8(8, m.mode).u8(9, HeldMode(m.mode, m.downConvertedModes));
            out.push_back(a);
        }
    if (t.sdi3gSelectable) {
        Bytes a = MakeAtom("V3sl", 12);
        ByteWriter(a).u8(8, 1);
        out.push_back(a);
    }
    if (t.multiviews)
        for (const SimVideoMode& m : t.videoModes) {
            Bytes a = MakeAtom("MvVM", 12);
            ByteWriter(a).u8(8, m.mode).u8(9, HeldMode(m.mode, m.multiviewModes));
            out.push_back(a);
        }

    // Inputs, each with the state of the part its port type gives it.
    uint8_t colours = 0, auxes = 0, tessaras = 0;
    for (size_t i = 0; i < t.inputs.size(); ++i) {
        // Leaves out the last input together with the state of its part, while "_top" has already
        // counted it.
        if (t.fault == InitialStateFault::MissingInput && i + 1 == t.inputs.size())
            continue;
        const SimInput& in = t.inputs[i];
        out.push_back(BuildInputProperties(in));
        if (in.portType == kPortColourGenerator) {
            add("ColV", {{"colour", colours++}, {"hue", 1800}, {"saturation", 500}, {"luma", 500}});
        } else if (in.portType == kPortAuxOutput) {
            // Auxiliary outputs beyond the end of auxSources start on the first input.
            const uint16_t source = auxes < t.auxSources.size() ? t.auxSources[auxes]
                                    : t.inputs.empty()         ? 0
                                                               : t.inputs[0].id;
            add("AuxS", {{"aux", auxes}, {"input", source}});
            // The display clock is reported once, along with the first auxiliary output, so a
            // topology without such an output has none even if its model does.
            if (auxes == 0 && VynProducts::IsDisplayClockModel(t.model))
                add("DCPV", {{"clock", 0}, {"size", 50}, {"opacity", 100}});
            ++auxes;
        } else if (in.portType == kPortTessara && t.tessaras) {
            // Numbers the Tessaras in the order of their inputs. In each of them box 0 alone
            // starts enabled.
            const uint8_t k = tessaras++;
            add("SSrc", {{"tessara", k}, {"fill", 0}, {"cut", 0}, {"clip", 500}, {"gain", 500}});
            for (uint8_t b = 0; b < t.tessaraBoxes; ++b)
                add("SSBP", {{"tessara", k}, {"box", b}, {"enabled", b == 0}, {"size", 500}});
            if (t.tessaraBorder)
                add("SSBd", {{"tessara", k}});
        }
    }

    // Objects created from "_top": multiviews, mix-minus outputs, media players, recorders.
    for (uint8_t v = 0; v < t.multiviews; ++v) {
        add("MvPr", {{"multiview", v}, {"layout", t.multiviewLayout}});
        for (uint8_t w = 0; w < t.multiviewWindows; ++w) {
            // Windows beyond the given list take the inputs in turn: with eight inputs window 9
            // shows inputs[9 % 8], the second one.
            const uint16_t input = w < t.multiviewWindowInputs.size() ? t.multiviewWindowInputs[w]
                                   : t.inputs.empty()                 ? 0
                                                                      : t.inputs[w % t.inputs.size()].id;
            const bool carries = SimInputCarriesMeter(t, input);
            // Without quadrants, windows 0 and 1 are the large ones. Window 0 then gets the safe
            // area but no meter and window 1 the meter but no safe area, which suits preview on
            // the left of the list and programme next to it. Other windows get both if their
            // source carries a meter.
            const bool large = t.multiviewLargeWindowsFollowSwap && !t.multiviewQuadrants && w < 2;
            add("MvIn", {{"multiview", v},
                         {"window", w},
                         {"input", input},
                         {"vu", t.multiviewVuMeters && carries && (!large || w == 1)},
                         {"safe_area", t.multiviewSafeArea && carries && (!large || w == 0)}});
        }
        if (t.multiviewVuMeters) {
            add("VuMo", {{"multiview", v}, {"opacity", 80}});
            for (uint8_t w = 0; w < t.multiviewWindows; ++w)
                add("VuMC", {{"multiview", v}, {"window", w}});
        }
        if (t.multiviewSafeArea)
            for (uint8_t w = 0; w < t.multiviewWindows; ++w)
                add("SaMw", {{"multiview", v}, {"window", w}});
    }
    for (uint8_t m = 0; m < t.mixMinusOutputs; ++m) {
        // An entry in mixMinusOnAux decides; without one, the outputs whose number is below the
        // count of auxiliary outputs are taken to be on one. Large has two against six, so both
        // are.
        const bool onAux = m < t.mixMinusOnAux.size() ? t.mixMinusOnAux[m] != 0 : m < t.auxOutputs;
        std::map<std::string, uint64_t> v{{"index", m},
                                          {"mode", 1},
                                          {"modes", m < t.mixMinusModes.size() ? t.mixMinusModes[m] : 3},
                                          {"aux", onAux}};
        // Outputs without an entry leave both fields out, which means there is no input to
        // subtract.
        if (m < t.mixMinusInputs.size()) {
            v["has_minus"] = 1;
            v["minus"] = t.mixMinusInputs[m];
        }
        add("MMOP", v);
    }
    for (uint8_t p = 0; p < t.mediaPlayers; ++p) {
        // Player p starts on still p, so two players show different stills.
        add("MPCE", {{"player", p}, {"type", 1}, {"still", p}});
        if (t.clips)
            add("RCPS", {{"player", p}, {"beginning", 1}}); // stopped on the first frame
    }
    if (t.cameraControl)
        add("CCst", {{"interval", 0}});
    // Camera parameters, the serial port function and the decks (setup, clips, source, play).
    for (Bytes& a : BuildDeviceState(t))
        out.push_back(std::move(a));

    // Audio mixers, after the video inputs their inputs link to.
    const size_t audio = std::min<size_t>(t.audioInputs, t.inputs.size());
    // `audio` is capped at the number of inputs because the loops below use it to index t.inputs;
    // a larger audioInputs would read past the end.
    if (t.classicAudio) {
        add("AMPP");
        add("AMMO", {{"gain", 32768}});
        // The monitor solos an input the mixer has, as the wipe's border shows one the switcher has.
        if (t.audioMonitorOut)
            add("AMmO", audio ? std::map<std::string, uint64_t>{{"solo_input", t.inputs[0].id}}
                              : std::map<std::string, uint64_t>{});
        if (t.audioHeadphoneOut)
            add("AMHP");
        // Mixer input i is video input i, under the same id. The type, port and XLR lists may be
        // shorter than the mixer and give 0 beyond their end.
        for (size_t i = 0; i < audio; ++i)
            add("AMIP", {{"id", t.inputs[i].id},
                         {"type", uint64_t(i < t.classicAudioInputTypes.size() ? t.classicAudioInputTypes[i] : 0)},
                         {"owner", t.inputs[i].id},
                         {"port", uint64_t(i < t.classicAudioPortTypes.size() ? t.classicAudioPortTypes[i] : 0)},
                         {"xlr_available", uint64_t(i < t.classicAudioRcaToXlr.size() ? t.classicAudioRcaToXlr[i] : 0)},
                         {"gain", 32768}});
        // Tally of every audio input (every input starts with its mix option Off, so none is mixed
        // in), then both talkback channels with their first inputs.
        std::map<std::string, uint64_t> tally;
        for (size_t i = 0; i < audio; ++i)
            tally["audio_tally[" + std::to_string(i) + "].id"] = t.inputs[i].id;
        // The count sets how many tally entries the atom has and must match the indices filled in
        // above.
        add("AMTl", tally, {}, {audio});
        for (uint8_t channel = 0; channel < 2; ++channel) {
            if (!(t.talkbackChannelMask & (1u << channel)))
                continue;
            add("ATMP", {{"channel", channel}, {"mic_live", 1}});
            // The smaller of the two counts is used: four talkback inputs with seven mixer inputs
            // report the first four.
            for (size_t i = 0; i < std::min<size_t>(t.talkbackInputs, audio); ++i)
                add("TMIP",
                    {{"channel", channel}, {"input", t.inputs[i].id}, {"can_mute", 1}, {"device_mute", 1}});
        }
    }
    if (t.veltrixAudio)
        for (Bytes& a : BuildVeltrixState(t))
            out.push_back(std::move(a));
    // Left to the classic mixer when both are present, since its branch above has already reported
    // the talkback channels.
    if (t.veltrixAudio && t.veltrixTalkback && !t.classicAudio)
        for (uint8_t channel = 0; channel < 2; ++channel) {
            if (!(t.talkbackChannelMask & (1u << channel)))
                continue;
            add("ATMP", {{"channel", channel}, {"mic_live", 1}});
            for (uint16_t input : t.veltrixTalkbackInputs)
                add("TMIP", {{"channel", channel}, {"input", input}, {"can_mute", 1}, {"device_mute", 1}});
        }

    // Recording, ISO recording and the software version, by model class.
    for (Bytes& a : BuildRecordStreamState(t))
        out.push_back(std::move(a));
    if (VynProducts::IsVersionedModel(t.model) && t.fault != InitialStateFault::MissingSoftwareVersion)
        add("SwVr", {}, {{"version", "9.2"}});

    // Keyer and downstream keyer state (after "_MeC" and "_DVE", which create and set up the keyers).
    for (Bytes& a : BuildKeyerState(t))
        out.push_back(std::move(a));

    // Bus and transition state of each block (not needed to connect).
    if (t.blockState && !t.inputs.empty())
        for (uint8_t b = 0; b < t.meBlocks; ++b) {
            // Each block starts with the first input on programme and the second on preview; a
            // lone input takes both. The test for an empty list above makes inputs[0] valid here
            // and in the transition settings below.
            out.push_back(BuildProgramInput(b, t.inputs[0].id));
            out.push_back(BuildPreviewInput(b, t.inputs.size() > 1 ? t.inputs[1].id : t.inputs[0].id, false));
            add("TrSS",
                {{"block", b}, {"style", 0}, {"selection", 1}, {"next_style", 0}, {"next_selection", 1}});
            add("TMxP", {{"block", b}, {"rate", 25}});
            add("TDpP", {{"block", b}, {"rate", 25}, {"input", t.inputs[0].id}});
            add("TWpP", {{"block", b}, {"rate", 25}, {"symmetry", 5000}, {"fill", t.inputs[0].id}});
            if (t.dve)
                add("TDvP", {{"block", b}, {"rate", 25}, {"logo_rate", 25}});
            if (t.stinger)
                add("TStP", {{"block", b}, {"source", 1}, {"duration", 25}, {"mix_rate", 12}});
            add("TrPr", {{"block", b}});
            // Equal to the mix rate of 25 above: nothing of a transition has run yet.
            add("TrPs", {{"block", b}, {"remaining", 25}});
            add("FtbP", {{"block", b}, {"rate", 25}});
            add("FtbS", {{"block", b}, {"remaining", 25}});
        }

    switch (t.fault) {
    case InitialStateFault::CorruptProgramInput: {
        Bytes bad = BuildProgramInput(0, t.inputs.empty() ? 0 : t.inputs[0].id);
        // The atom grows from 12 to 16 bytes, and the length in its first two bytes has to follow.
        // Otherwise a reader would take the four added bytes for the start of the next atom.
        bad.resize(16, 0);
        ByteWriter(bad).u16(0, 16);
        out.push_back(bad);
        break;
    }
    case InitialStateFault::ExtraMultiViewCaps:
        // Sent after the multiviews have been described, with a window count of its own and none
        // of the flags set above.
        out.push_back(BuildMultiViewCaps(10));
        break;
    default:
        break;
    }
    // Comes after everything else, the added fault messages included, because it tells the client
    // that the state is complete.
    if (t.fault != InitialStateFault::NoInitialStateComplete)
        out.push_back(BuildInitialStateComplete());
    return out;
}

void InstallRootAnswers(SimSwitcher& s)
{
    // Answers with the state message of the same layout: the command's body under another code.
    auto relay = [&s](const char(&command)[5], const char(&state)[5]) {
        // Worked out once and captured by value, so the handler keeps nothing that refers to
        // relay's parameters after it returns.
        const uint32_t code = FourCC(state);
        s.SetHandler(FourCC(command), [code](SimSwitcher& sw, const RecordedAtom& a) {
            // A command of another size gets no answer. The exact size also guarantees that the
            // four body bytes copied below fit.
            if (a.bytes.size() != 12)
                return;
            Bytes answer = MakeAtom(code, 12);
            std::copy(a.bytes.begin() + 8, a.bytes.end(), answer.begin() + 8);
            sw.SendAtom(answer);
        });
    };
    s.SetHandler(FourCC("CVdM"), [](SimSwitcher& sw, const RecordedAtom& a) {
        if (a.bytes.size() != 12)
            return;
        Bytes mode = MakeAtom("VidM", 12);
        std::copy(a.bytes.begin() + 8, a.bytes.end(), mode.begin() + 8);
        // The body is copied as in relay, but the mode goes through ChangeSimVideoMode and not
        // straight to SendAtom.
        ChangeSimVideoMode(sw, mode);
    });
    relay("CDcO", "DcOt");
    relay("CDHV", "DHVm");
    relay("CMVM", "MvVM");
    relay("C3sl", "V3sl");
    relay("CTCC", "TCCc");
    {
        // The time code mode is kept (and reported again after its first change) though the dump
        // leaves it out.
        std::lock_guard<std::mutex> l(s.switcherState().mutex());
        // `report` below reads this atom to learn the mode, so it has to be in the state before
        // the first time request.
        s.switcherState().Ensure(MakeAtom("TCCc", 12));
    }
    relay("AiVM", "AiVM");
    {
        // So is the automatic video mode: a session connecting after a change finds it on.
        std::lock_guard<std::mutex> l(s.switcherState().mutex());
        s.switcherState().Ensure(MakeAtom("AiVM", 12));
    }
    relay("SSCs", "SSCs");
    // The time code: in free run the value "Time" set; in time-of-day mode ("TCCc" 1) the local
    // time of day "SToD" set (the system's clock until then), running at 25 frames a second.
    struct TimeCodeState {
        // Guards the fields below, which the "Time" and "SToD" handlers write and `report` reads.
        std::mutex mu;
        uint32_t setFrames = 0; // free run: the value set, in frames
        bool timeOfDaySet = false;
        int64_t secondsSince1970 = 0;
        int32_t minutesWest = 0;
        // The moment the time of day was set; the time passed since then is added to it.
        Clock::time_point dayAt = Clock::now();
    };
    constexpr uint32_t kFps = 25;
    // The handlers outlive this function, so each holds a share of the one state instead of a
    // reference to a local.
    auto clock = std::make_shared<TimeCodeState>();
    auto report = [clock](SimSwitcher& sw) {
        uint32_t frames;
        Bytes mode = sw.switcherState().Get(MakeAtom("TCCc", 12));
        {
            std::lock_guard<std::mutex> l(clock->mu);
            const auto now = Clock::now();
            if (Get8(mode, 8) == 1) {
                int64_t ms;
                if (clock->timeOfDaySet) {
                    // minutesWest counts against the clock's zone: -60, one hour east, adds 3600
                    // seconds.
                    ms = (clock->secondsSince1970 - int64_t(clock->minutesWest) * 60) * 1000 +
                         std::chrono::duration_cast<Millis>(now - clock->dayAt).count();
                } else {
                    const auto wall = std::chrono::system_clock::now();
                    const std::time_t t = std::chrono::system_clock::to_time_t(wall);
                    std::tm local{};
                    localtime_r(&t, &local);
                    // tm_gmtoff counts seconds east of UTC, the opposite sign of minutesWest, so
                    // it is added. The remainder by 1000 brings back the milliseconds that time_t
                    // drops.
                    ms = (int64_t(t) + local.tm_gmtoff) * 1000 +
                         std::chrono::duration_cast<Millis>(wall.time_since_epoch()).count() % 1000;
                }
                ms %= int64_t(86400) * 1000;
                // The remainder keeps the sign of a negative time. Second 0 with minutesWest 60
                // gives -3600000 ms, and a day added makes 82800000, which is 23:00.
                if (ms < 0)
                    ms += int64_t(86400) * 1000;
                // Cut to the frame that is running: 999 ms is 999 * 25 / 1000 = 24, the last frame
                // of its second.
                frames = uint32_t(ms * kFps / 1000);
            } else {
                // In free run the value stands still: it is reported as set, however much time has
                // passed.
                frames = clock->setFrames;
            }
        }
        Bytes t = MakeAtom("Time", 16);
        // Splits the count into hours, minutes, seconds and frames: 93784 frames become 1, 2, 31
        // and 9.
        ByteWriter(t)
            .u8(8, uint8_t(frames / (3600 * kFps)))
            .u8(9, uint8_t(frames / (60 * kFps) % 60))
            .u8(10, uint8_t(frames / kFps % 60))
            .u8(11, uint8_t(frames % kFps));
        sw.SendAtom(t);
    };
    s.SetHandler(FourCC("Time"), [clock, report](SimSwitcher& sw, const RecordedAtom& a) {
        if (a.bytes.size() != 16)
            return;
        {
            std::lock_guard<std::mutex> l(clock->mu);
            // The remainder on each field keeps the sum below a day of 2160000 frames; an hour of
            // 25 is stored as 1.
            clock->setFrames =
                ((Get8(a.bytes, 8) % 24 * 60u + Get8(a.bytes, 9) % 60) * 60u + Get8(a.bytes, 10) % 60) *
                    kFps +
                Get8(a.bytes, 11) % kFps;
        }
        // Called after the block has released the mutex, since `report` locks it again and a
        // std::mutex cannot be taken twice by one thread. In time-of-day mode the answer is the
        // time of day, not the value just set.
        report(sw);
    });
    s.SetHandler(FourCC("TiRq"), [report](SimSwitcher& sw, const RecordedAtom&) { report(sw); });
    // Sends no answer; the new time shows in the next "Time" report, and there only in time-of-day
    // mode.
    s.SetHandler(FourCC("SToD"), [clock](SimSwitcher&, const RecordedAtom& a) {
        if (a.bytes.size() != 16)
            return;
        std::lock_guard<std::mutex> l(clock->mu);
        clock->timeOfDaySet = true;
        clock->secondsSince1970 = Get32(a.bytes, 8);
        // The cast restores the sign, which zones east of UTC need.
        clock->minutesWest = int32_t(Get32(a.bytes, 12));
        // Set under the same lock as the seconds, so `report` cannot pair a new time with an old
        // moment.
        clock->dayAt = Clock::now();
    });
}

} // namespace sim
