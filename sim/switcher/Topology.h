// What the simulated switcher announces: capabilities, inputs and the initial-state scenario.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Port type numbers of "InPr".
enum : uint8_t {
    kPortExternal = 0,
    kPortBlack = 1,
    kPortColourBars = 2,
    kPortColourGenerator = 3,
    kPortMediaPlayerFill = 4,
    kPortMediaPlayerKey = 5,
    kPortTessara = 6,
    kPortBlockOutput = 128,
    kPortAuxOutput = 129,
    kPortMultiViewStatus = 131, // the multiview's record, stream and audio status windows
};

// Where a switcher lets an input of this port type be used ("InPr" availability bits: blocks 1-4
// in bits 0-3, auxiliary outputs 8, multiviews 9, Tessara art fill 10 and boxes 11, key cuts 12)
// on a switcher with `blocks` blocks. A block output (`ofBlock`, 0-based, `programme` or
// preview alike) feeds the blocks before its own, the auxiliary outputs and the multiviews.
uint16_t SimAvailability(uint8_t portType, uint8_t blocks, uint8_t ofBlock = 0, bool programme = true);

struct SimInput {
    uint16_t id = 0;
    std::string longName;
    std::string shortName;
    bool namesDefault = true;
    uint16_t externalPortTypes = 0x1; // bit set offered
    uint16_t externalPortType = 0x1;  // the one in use
    uint8_t portType = kPortExternal;
    uint16_t availability = 0x3;
};

// One entry of "_VMC".
struct SimVideoMode {
    uint8_t mode = 0;
    uint32_t multiviewModes = 0;
    uint32_t downConvertedModes = 0;
    bool needsReconfiguration = false;
};

// A used macro slot the simulated switcher starts with (reported as "MPrp" by the macro
// answers); slots not listed are empty.
struct SimMacroSlot {
    uint16_t index = 0;
    bool hasUnsupportedOps = false;
    std::string name;
    std::string description;
    // Its operation records (as a macro download hands them back); empty: a slot without bytes.
    std::vector<uint8_t> ops;
};

// A piece of media the pool holds from the start, so downloads have content: a still (store 0,
// slot = still index), a clip frame (store = clip + 1, slot = frame index) or a clip's audio
// (kind 1, store = clip + 1). Its hash is the MD5 of the bytes, as after an upload. A clip's
// frames are 0..n-1 of its frame items; the clip reports itself valid with n frames.
struct SimPoolItem {
    uint8_t kind = 0; // 0 frame, 1 audio
    uint16_t store = 0;
    uint32_t slot = 0;
    std::string name; // still name, clip name (any of its frames) or audio name
    std::vector<uint8_t> bytes;
};

// Ways to spoil the initial state (for the connect failure tests).
enum class InitialStateFault {
    None,
    NoInitialStateComplete, // everything except "InCm"
    CorruptProgramInput,    // a "PrgI" of size 16 before "InCm"
    MissingInput,           // one announced "InPr" left out
    ExtraMultiViewCaps,     // an unexpected "_MvC" before "InCm"
    MissingSoftwareVersion, // "SwVr" left out on the versioned model
};

struct Topology {
    // "_ver" / "_pin"
    uint32_t protocolVersion = 0x0002001E;
    bool versionAfterProductInfo = false; // send "_pin" before "_ver"
    std::string productName = "IXOR Simulated Switcher";
    uint8_t model = 1;

    // "_top" (offsets 8-32)
    uint8_t meBlocks = 1;
    uint8_t downstreamKeyers = 0;
    uint8_t auxOutputs = 0;
    // The input each auxiliary output shows in the dump, by output (missing entries: the first
    // input).
    std::vector<uint16_t> auxSources;
    uint8_t mixMinusOutputs = 0;
    uint8_t mediaPlayers = 0;
    uint8_t multiviews = 0;
    uint8_t serialPort = 0;
    uint8_t quadrelRecorders = 0;
    // The recorders' setup in the dump, by recorder (missing entries: a connected deck at
    // 192.168.10.(10 + n) with remote access on, input n + 1, disk 1 active).
    struct Recorder {
        uint32_t address = 0;
        uint16_t input = 0;
        bool autoRoll = false;
        uint16_t delay = 0;
        uint8_t state = 2; // 0 not connected, 1 connecting, 2 connected, 3 incompatible
        bool remote = true;
        int16_t activeMedia = 0; // -1: none
    };
    std::vector<Recorder> recorders;
    // A new recorder address is answered as a deck would: 0 disconnects, an address of a deck in
    // `recorders` connects, any other stays connecting. Off: the state is left as it was.
    bool recordersConnect = false;
    bool dve = false;
    bool stinger = false;
    uint8_t tessaras = 0;
    bool classicAudio = false;
    uint8_t topByte21 = 0;
    uint8_t talkbackInputs = 0;
    bool veltrixAudio = false;
    bool sdMethodSelectable = false;
    bool hdModeSelectable = false;
    bool cameraControl = false;
    // With camera control: the camera devices (1..n) whose parameters the switcher reports.
    uint8_t cameraControlDevices = 1;
    bool serialPtz = false;
    bool serialGvg = false;
    bool sdi3gSelectable = false;
    bool advancedChroma = false;
    bool outputsConfigurable = false;
    bool autoVideoMode = false;

    std::vector<uint8_t> keyersPerBlock; // "_MeC"; missing entries are 0

    // Multiviews ("_MvC", the same for each): windows and their options.
    uint8_t multiviewWindows = 10;
    bool multiviewVuMeters = false;
    bool multiviewSafeArea = false;
    bool multiviewQuadrants = false; // quadrant layouts (layouts other than 3, 5, 10, 12)
    uint8_t multiviewLayout = 12;    // "MvPr" of the dump
    bool multiviewCanChangeLayout = true;
    bool multiviewCanRoute = true;
    bool multiviewSwap = true;
    // The window sources of the dump, by window (missing entries: input w mod the input count).
    // A window carries a meter and a safe-area marker only while its source can have them (not
    // black, colour bars, a colour generator or a status source; see SimInputCarriesMeter).
    std::vector<uint16_t> multiviewWindowInputs;
    // On a ten-window multiview the preview window (0, or 1 when swapped) carries only the
    // safe-area marker and the programme window only the meter; a swap reports both windows.
    bool multiviewLargeWindowsFollowSwap = false;
    // Tessara compositors ("_SSC"): boxes per compositor and whether each has a border. Their
    // inputs are the inputs of port type kPortTessara.
    uint8_t tessaraBoxes = 4;
    bool tessaraBorder = true;
    // Audio mixers ("_AMC" / "_FAC"): one audio input per video input, the first ones, up to
    // this many.
    uint8_t audioInputs = 0;
    // The classic audio inputs' types ("AMIP"), by index; missing entries 0 (0 embedded, 1 media
    // player, 2 audio-only).
    std::vector<uint8_t> classicAudioInputTypes;
    // Their external port types ("AMIP" port, wire bits: 32 XLR, 64 AES, 128 RCA, 512 mic), by
    // index; missing entries 0 (no port).
    std::vector<uint16_t> classicAudioPortTypes;
    // Whether each classic audio input offers RCA-to-XLR ("AMIP" xlr_available), by index;
    // missing entries 0.
    std::vector<uint8_t> classicAudioRcaToXlr;
    // The talkback channels of the dump: bit 0 production, bit 1 engineering.
    uint8_t talkbackChannelMask = 3;
    // Veltrix audio inputs whose incoming talkback every channel can mute ("TMIP").
    std::vector<uint16_t> veltrixTalkbackInputs;
    // By mix-minus output ("MMOP"): the audio input it leaves out (missing entries: none), the
    // modes it offers (missing entries 3) and whether the auxiliary output of its index carries
    // it (missing entries: while there is such an auxiliary output).
    std::vector<uint16_t> mixMinusInputs;
    std::vector<uint8_t> mixMinusModes;
    std::vector<uint8_t> mixMinusOnAux;
    bool audioMonitorOut = false;
    bool audioHeadphoneOut = false;
    // What the Veltrix headphone output can do ("_FMH": 1 solo, 2 talkback, 4 sidetone, 8 mute).
    uint16_t veltrixHeadphoneFeatures = 0xF;
    // Both talkback channels ("ATMP") in a Veltrix dump as well; the classic dump always has them.
    bool veltrixTalkback = false;
    // A MADI input (one mono source) and a media player (one stereo source) after the analog input.
    bool veltrixMoreInputs = false;
    // A Veltrix input list of its own, in this order, in place of the inputs above (embedded
    // ones, the analog input and veltrixMoreInputs): type (0 embedded, 1 media player, 2 audio
    // only, 3 generator, 4 MADI), wire port type, configuration (1 mono, 2 stereo, 4 dual mono)
    // and the video input an embedded one belongs to. A mono or dual-mono input gets one or two
    // mono sources, a stereo one a stereo source.
    // After these: the supported configurations, and on an analog input its input levels
    // (1 microphone, 2 consumer line, 4 pro line; 0: none reported) and microphone power modes
    // (1 none, 2 plug-in; 0: no "FIEP").
    struct VeltrixInput {
        uint16_t id = 0;
        uint8_t type = 0;
        uint16_t port = 1;
        uint8_t configuration = 2;
        uint16_t owner = 0;
        uint8_t configurations = 7;
        uint8_t levels = 0;
        uint8_t level = 0;
        uint8_t powerModes = 0;
        uint8_t powerMode = 0;
    };
    std::vector<VeltrixInput> veltrixInputs;
    // The Veltrix master output's equaliser bands ("AMBP"); empty: four bands with every shape and
    // range, band b in range 1 << b at 200 (b + 1) Hz.
    struct VeltrixBand {
        uint8_t shapes = 0x3F;
        uint8_t shape = 4;
        uint8_t ranges = 0x0F;
        uint8_t range = 1;
        uint32_t frequency = 200;
        int32_t gain = 0; // hundredths of a dB
        uint16_t q = 71;  // hundredths
    };
    std::vector<VeltrixBand> veltrixMasterBands;
    // A range bit the "_FEC" capability list of range limits leaves out (0: all four listed).
    uint8_t veltrixMissingRange = 0;
    // Programme, preview, transition and fade state of every block in the dump (not needed to
    // connect, so the minimal dump leaves it out).
    bool blockState = false;
    // DVE transition styles of "_DVE".
    std::vector<uint8_t> dveStyles{0, 1, 2, 3, 4, 5};
    // What the fly keys can do ("_DVE" bytes 8 and 9): rotate, and scale up beyond full size.
    bool flyKeysRotate = true;
    bool flyKeysScaleUp = true;

    // "_mpl" and the media pool
    uint8_t stills = 1;
    uint8_t clips = 0;
    bool stillCapture = false;
    std::vector<SimPoolItem> poolItems; // stored before the first session
    uint8_t macros = 0; // "_MAC"
    std::vector<SimMacroSlot> macroSlots;

    uint8_t videoMode = 6;                                                    // "VidM", 1080i 50
    std::vector<SimVideoMode> videoModes{{6, 0, 0, false}, {7, 0, 0, false}}; // "_VMC"
    uint8_t powerStatus = 1;                                                  // "Powr"

    std::vector<SimInput> inputs; // "_top" offset 9 is their number

    InitialStateFault fault = InitialStateFault::None;

    // The smallest switcher a client can connect to: 1 block without keyers, `inputs` plain
    // inputs (ids 1..N, short names "CAM1".."CAM9", "C10"..), 1 still, a model number in no model
    // class.
    static Topology T0(int inputs = 4);
    // The stand-alone simulator's small switcher: T0 with its block's state in the dump, black
    // ("BLK", id 0), colour bars ("BARS", 1000), two colour generators ("COL1", "COL2", 2001..)
    // and the block's programme and preview outputs ("M1PG", "M1PV", 10010 and 10011).
    static Topology Small(int inputs = 4);
    // A large switcher with every optional capability the simulator can announce: several
    // blocks with keyers, many inputs with colour generators, auxiliary outputs and Tessara
    // compositors, multiviews with VU meters and safe areas, media players and clips, a
    // classic audio mixer, recorders, camera control and every selectable video setting, on
    // a display-clock model; besides the external inputs black, colour bars, the media players'
    // fills and keys ("MP1"/"MP1K", 3010/3011, ...) and the blocks' outputs ("M1PG"/"M1PV",
    // 10010/10011, ...). With `recording`, a versioned recording model with a Veltrix mixer
    // instead of the classic one and the display clock.
    static Topology Large(bool recording = false);
    // Two blocks where M/E 1 has one keyer and M/E 2 has two, with a DVE and advanced chroma, six
    // inputs offered everywhere, black, colour bars, two colour generators and the blocks'
    // outputs, and the blocks' state in the dump.
    static Topology UnevenKeyers();
    // The audio pages' switchers: four cameras and one media player (fill "MP1" 3010, key
    // "MP1K" 3011), black, colour bars and two colour generators, on model `model`. Classic: audio inputs CAM1, MP1, CAM2, MP1K (a second
    // media player without a fill of its own), and external inputs 1101 on XLR, 1102 on AES and
    // 1103 on a port without a name, with a monitor output. Veltrix: MP1 (stereo), CAM1 (stereo),
    // MADI 1301 (mono), CAM2 (dual mono), MADI 1302 (mono), external 1101 on XLR (dual mono),
    // 1102 on XLR (mono), 1103 on RCA (stereo), with headphones, solo and talkback; the media
    // player's source follows video, as its strip can show.
    static Topology ClassicAudioPage(uint8_t model = 7);
    static Topology VeltrixAudioPage(uint8_t model = 7);
    // The Veltrix audio settings' switcher: `cameras` cameras (each an embedded stereo input that
    // can be split), two media players (MP1 3010, MP2 3020 with keys), MADI 1301 and 1302 that
    // can be split and 1303 that cannot be stereo, XLR 1101 and RCA 1103 with line levels, TRS
    // 1102 with line levels that cannot be split, microphones 1201 (microphone or line, both
    // power modes, plug-in power) and 1202 (microphone or pro line, both power modes, no power), both
    // talkback channels muting every camera, and three mix-minus outputs on SDI leaving out
    // cameras 1, 3 and 4, the third offering the master mix only.
    static Topology VeltrixAudioSettings(int cameras = 8);
    // Four cameras and a Veltrix mixer with three auxiliary outputs ("Aux 1".. 6001..), the
    // first two carrying mix-minus outputs; auxiliary output n shows camera n.
    static Topology VeltrixAuxMixMinus();
    // The classic audio settings' switcher: six cameras, an XLR input 1101 with RCA-to-XLR, a
    // monitor output, talkback muting cameras 1 to 4, and mix-minus outputs leaving out cameras
    // 1, 3 and 4; `without` leaves out one of them ("monitor", "rca", "production" talkback,
    // "mix-minus"; "minus-input": the outputs do not say what they leave out).
    static Topology ClassicAudioSettings(const std::string& without = std::string());
    // The multiview and recorder settings' switchers: eight cameras, black, colour bars, the
    // block's outputs and the three status sources (9101 record, 9102 stream, 9103 audio), two
    // multiviews with meters, safe areas and swap (ten-window, or with quadrant layouts), and
    // six recorders in every connection state, whose addresses connect as decks would.
    static Topology MultiViews(bool quadrants = false);
    // A mid-size production switcher for running the control program: two M/Es with four and two
    // keyers (chroma, pattern, DVE, fly keys), two downstream keys, DVE and stinger transitions, 20
    // named cameras and sources, black, colour bars, two colour generators, two media players with
    // stills and clips in the pool, three auxiliary outputs with mix-minus on two, a Tessara
    // compositor, two multiviews with meters, safe areas and the status sources, two disk
    // recorders, camera control, a serial port, macros in slots 1-3, the recorder and streamer of a
    // recording model, and a Veltrix mixer with embedded (cameras, playout), media player, MADI,
    // XLR, RCA and microphone sources, headphones, solo and talkback; in 1080i50.
    static Topology Studio();
    // A fixed-window model (VynProducts::kFixedWindowModels): one multiview that can neither
    // change its layout nor route its windows, the status sources in windows 7, 8 and 9.
    static Topology FixedWindows();
};

// Whether a window showing this input carries an audio meter and a safe-area marker.
bool SimInputCarriesMeter(const Topology& t, uint16_t inputId);

// The pool item of a topology with this kind, store and slot, or null.
inline const SimPoolItem* FindPoolItem(const Topology& t, uint8_t kind, uint16_t store, uint32_t slot)
{
    for (const SimPoolItem& i : t.poolItems)
        if (i.kind == kind && i.store == store && i.slot == slot)
            return &i;
    return nullptr;
}

// The frames a clip store starts with: its frame items 0, 1, ... without a gap.
inline uint16_t PoolFrameCount(const Topology& t, uint16_t store)
{
    uint16_t n = 0;
    while (n < 0xFFFF && FindPoolItem(t, 0, store, n))
        ++n;
    return n;
}

} // namespace sim
