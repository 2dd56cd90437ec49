// Profiles against the simulated switcher through the library loaded at run time: the round
// trip (save from one simulator, restore onto a second that starts in another state, save again:
// equal files, and equal simulator states for every restored area, on a classic-mixer, a
// Veltrix and a recording switcher), mode changes during a save
// and a restore, and a broken profile that restores nothing.
#include "MacroAnswers.h"
#include "ProfileAudioSupport.h"
#include "ProfileSimSupport.h"
#include "TavOpInfo.h"
#include "TransferAnswers.h"
#include "ProfileTaskSupport.h"
#include "ProfileVideoSupport.h"
#include "SimSession.h"
#include "VeltrixAnswers.h"
#include "VideoModes.h"
#include "VynCommonQt.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherRecordingAPI.h"
#include "VynProducts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// One row per restored area: the simulator states of that area must be equal after the round
// trip. Each area adds its row as it is built; `differ` sets the second simulator's start state
// apart from the first one's, `shape` gives both switchers what the area needs, `prepareFirst`
// and `prepareSecond` change the connected switchers' state before the save and the restore
// (false when that failed).
struct AreaRow {
    const char* area;
    std::function<void(sim::Topology& second)> differ;
    std::function<std::string(sim::SimSwitcher& a, sim::SimSwitcher& b)> difference; // empty when equal
    std::function<void(sim::Topology& both)> shape = {};
    std::function<bool(IVynSwitcher* first)> prepareFirst = {};
    std::function<bool(IVynSwitcher* second)> prepareSecond = {};
    // The switcher this row needs, when it cannot share one with the others (one mixer kind).
    const char* variant = "";
    // What only the library reports of both switchers (state the simulator keeps apart); empty
    // when equal.
    std::function<std::string(IVynSwitcher* a, IVynSwitcher* b)> apiDifference = {};
    // A switcher this row cannot share (its model does not offer what the row needs).
    const char* except = "";
    // A restore failure this area reports by design (text contained in the report).
    const char* expectedFailure = "";
};

// The analog input of the Veltrix dump with its two sources.
std::string veltrixDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out;
    const uint16_t analog = sim::kSimVeltrixAnalogInput;
    sim::Bytes input = sim::MakeAtom(sim::FourCC("FAIP"), 24);
    sim::ByteWriter(input).u16(8, analog);
    if (a.switcherState().Get(input) != b.switcherState().Get(input))
        out += "FAIP of the analog input differs; ";
    for (uint8_t k = 1; k <= 2; ++k)
        for (const char* code : {"FASP", "AIXP", "AICP", "AILP"}) {
            sim::Bytes probe = sim::MakeAtom(sim::CodeFromText(code), 24);
            sim::ByteWriter(probe).u16(8, analog).u64(16, uint64_t(sim::SimVeltrixSourceId(analog, k)));
            if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
                out += std::string(code) + " of source " + std::to_string(k) + " differs; ";
        }
    return out;
}

// The analog input goes stereo, its first source's fader to -10.25 dB.
bool changeVeltrix(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> m;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    COMPtr<IVynSwitcherVeltrixAudioInput> in;
    COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    const int64_t analog = sim::kSimVeltrixAnalogInput;
    if (!m.queryFrom(root, IID_IVynSwitcherVeltrixAudioMixer) ||
        m->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK ||
        inputs->GetById(analog, in.out()) != S_OK ||
        in->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) != S_OK ||
        sources->GetById(sim::SimVeltrixSourceId(uint16_t(analog), 1), source.out()) != S_OK)
        return false;
    source->SetFaderGain(-10.25);
    in->SetConfiguration(2);
    return testsupport::waitUntil([&] {
        uint32_t c = 0;
        double g = 0;
        return in->GetConfiguration(&c) == S_OK && c == 2 && source->GetFaderGain(&g) == S_OK && std::abs(g + 10.25) < 0.01;
    });
}

// The messages of one area, by code, for every block (key byte 8) or block and keyer (8, 9).
std::string stateDifference(sim::SimSwitcher& a, sim::SimSwitcher& b, std::initializer_list<const char*> codes,
                            bool perKeyer)
{
    std::string out;
    const sim::Topology t = a.topology();
    for (uint8_t block = 0; block < t.meBlocks; ++block) {
        const uint8_t keyers = block < t.keyersPerBlock.size() ? t.keyersPerBlock[block] : 0;
        for (uint8_t keyer = 0; keyer < (perKeyer ? keyers : 1); ++keyer)
            for (const char* code : codes) {
                const uint32_t fourCC = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                                        uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
                sim::Bytes probe = sim::MakeAtom(fourCC, 16);
                sim::ByteWriter(probe).u8(8, block).u8(9, keyer);
                if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
                    out += std::string(code) + " of block " + std::to_string(block) +
                           (perKeyer ? " keyer " + std::to_string(keyer) : std::string()) + " differs; ";
            }
    }
    return out;
}

// The compositors' art, borders and boxes and the cascade flag.
std::string tessaraDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    return video::stateDifference(a, b, "SSrc", {2}) + video::stateDifference(a, b, "SSBd", {2}) +
           video::stateDifference(a, b, "SSBP", {2, 4}) + video::stateDifference(a, b, "SSCs", {1});
}

// The first compositor's clip to 30 %, its second box's size to 0.4, and the cascade on.
bool changeTessaras(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherInput> in = video::inputById(root, 6000);
    COMPtr<IVynSwitcherInputTessara> t = video::query<IVynSwitcherInputTessara>(in.get(), IID_IVynSwitcherInputTessara);
    COMPtr<IVynSwitcherTessaraBoxIterator> boxes;
    COMPtr<IVynSwitcherTessaraBox> box;
    if (!t || t->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, boxes.outVoid()) != S_OK ||
        boxes->Next(box.out()) != S_OK || boxes->Next(box.out()) != S_OK)
        return false;
    t->SetClip(0.3);
    box->SetSize(0.4);
    root->SetTessaraCascade(true);
    return testsupport::waitUntil([&] {
        double clip = 0, size = 0;
        bool cascade = false;
        return t->GetClip(&clip) == S_OK && std::abs(clip - 0.3) < 0.001 && box->GetSize(&size) == S_OK &&
               std::abs(size - 0.4) < 0.001 && root->GetTessaraCascade(&cascade) == S_OK && cascade;
    });
}

// The clip memory split and the core video mode.
std::string settingsDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    return video::stateDifference(a, b, "MPSp", {1}) + video::stateDifference(a, b, "VidM", {1});
}

// Moves one frame from the first clip to the second.
bool changeClipSplit(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMediaPool> pool;
    uint32_t counts[2] = {0, 0};
    if (!pool.queryFrom(root, IID_IVynSwitcherMediaPool) || pool->GetClipMaxFrameCounts(2, counts) != S_OK ||
        counts[0] == 0)
        return false;
    const uint32_t wanted[2] = {counts[0] - 1, counts[1] + 1};
    if (pool->SetClipMaxFrameCounts(2, wanted) < 0)
        return false;
    return testsupport::waitUntil([&] {
        uint32_t now[2] = {0, 0};
        return pool->GetClipMaxFrameCounts(2, now) == S_OK && now[0] == wanted[0] && now[1] == wanted[1];
    });
}

// The recorders ("RXMS"), the players' sources ("MPCE") and the macro slots with their bytes.
std::string devicesDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out = video::stateDifference(a, b, "RXMS", {2}) + video::stateDifference(a, b, "MPCE", {2});
    for (uint16_t slot = 0; slot < a.topology().macros; ++slot) {
        sim::SimMacroSlot sa, sb;
        bool usedA = false, usedB = false;
        sim::StoredItem ia, ib;
        if (!sim::FindSimMacroSlot(a, slot, sa, usedA) || !sim::FindSimMacroSlot(b, slot, sb, usedB) ||
            usedA != usedB || sa.name != sb.name || sa.description != sb.description)
            out += "macro slot " + std::to_string(slot) + " differs; ";
        const bool storedA = sim::FindSimStoredItem(a, sim::ItemKey(3, 0, slot), ia);
        const bool storedB = sim::FindSimStoredItem(b, sim::ItemKey(3, 0, slot), ib);
        if (storedA != storedB || ia.bytes != ib.bytes)
            out += "macro " + std::to_string(slot) + " differs; ";
    }
    return out;
}

// A recorder's address and delay, a player's source and two macros (one empty) on the first.
bool changeDevices(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherQuadrelIterator> it;
    COMPtr<IVynSwitcherQuadrel> q;
    COMPtr<IVynSwitcherMediaPlayerIterator> players;
    COMPtr<IVynSwitcherMediaPlayer> p;
    COMPtr<IVynSwitcherMacroPool> pool;
    if (root->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()) != S_OK || it->GetById(1, q.out()) != S_OK ||
        root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, players.outVoid()) != S_OK ||
        players->Next(p.out()) != S_OK || !pool.queryFrom(root, IID_IVynSwitcherMacroPool))
        return false;
    q->SetNetworkAddress(0x0A000105u);
    q->SetAutoRollOnTakeFrameDelay(12);
    p->SetSource(VynFourCC("smps"), 3);
    // MacroSleep 25 frames.
    std::vector<unsigned char> record = {8, 0, 0, 0, 25, 0, 0, 0};
    const TavOpInfo* info = TavOpGetInfo("MacroSleep");
    if (!info)
        return false;
    record[2] = uint8_t(info->id);
    record[3] = uint8_t(info->id >> 8);
    profilesim::MacroTransfers transfers(pool.get());
    if (!transfers.upload(1, QStringLiteral("Sleep"), QStringLiteral("a second"), record) ||
        !transfers.upload(3, QStringLiteral("Nothing"), QString(), {}))
        return false;
    return testsupport::waitUntil([&] {
        uint32_t address = 0, type = 0, index = 0;
        return q->GetNetworkAddress(&address) == S_OK && address == 0x0A000105u && p->GetSource(&type, &index) == S_OK &&
               index == 3;
    });
}

// One simulator message of this code with its key fields, compared between both simulators.
bool sameState(sim::SimSwitcher& a, sim::SimSwitcher& b, const char* code, const std::function<void(sim::Bytes&)>& key)
{
    sim::Bytes probe = sim::MakeAtom(sim::CodeFromText(code), 16);
    key(probe);
    return a.switcherState().Get(probe) == b.switcherState().Get(probe);
}

// The multiview's layout and its windows' sources.
std::string multiviewDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out = video::stateDifference(a, b, "MvPr", {1});
    for (uint8_t w = 0; w < a.topology().multiviewWindows; ++w)
        if (!sameState(a, b, "MvIn", [w](sim::Bytes& p) { p[9] = w; }))
            out += "MvIn of window " + std::to_string(w) + " differs; ";
    return out;
}

COMPtr<IVynSwitcherMultiView> firstMultiview(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMultiViewIterator> it;
    COMPtr<IVynSwitcherMultiView> mv;
    if (root->CreateIterator(IID_IVynSwitcherMultiViewIterator, it.outVoid()) == S_OK && it)
        it->Next(mv.out());
    return mv;
}

// Programme on the left, window 3 showing input 2.
bool changeMultiview(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMultiView> mv = firstMultiview(root);
    if (!mv || mv->SetLayout(10) < 0 || mv->SetWindowInput(3, 2) < 0)
        return false;
    return testsupport::waitUntil([&] {
        uint32_t layout = 0;
        int64_t input = 0;
        return mv->GetLayout(&layout) == S_OK && layout == 10 && mv->GetWindowInput(3, &input) == S_OK && input == 2;
    });
}

// The external inputs' names and connectors. (The names-default flag is not: a restore sends
// every name, which clears it.)
std::string inputsDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out;
    for (uint16_t id = 1; id <= 4; ++id) {
        sim::Bytes probe = sim::MakeAtom(sim::FourCC("InPr"), 16);
        sim::ByteWriter(probe).u16(8, id);
        sim::Bytes first = a.switcherState().Get(probe), second = b.switcherState().Get(probe);
        if (first.size() > 34 && second.size() > 34)
            first[34] = second[34] = 0;
        if (first != second)
            out += "InPr of input " + std::to_string(id) + " differs; ";
    }
    return out;
}

// Input 2 renamed (which queues its label upload for the multiview), input 3 on HDMI.
bool changeInputs(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherInput> two = video::inputById(root, 2), three = video::inputById(root, 3);
    AdaptableString longName(QStringLiteral("Stage Left")), shortName(QStringLiteral("STGL"));
    if (!two || !three || two->SetLongName(longName) < 0 || two->SetShortName(shortName) < 0 ||
        three->SetCurrentExternalPortType(2) < 0)
        return false;
    return testsupport::waitUntil([&] {
        AdaptableString name;
        uint32_t port = 0;
        return two->GetLongName(name) == S_OK && QString(name) == QLatin1String("Stage Left") &&
               three->GetCurrentExternalPortType(&port) == S_OK && port == 2;
    });
}

// Both talkbacks' SDI mute and the production talkback's mutes per audio input.
std::string talkbackDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out;
    for (uint8_t channel = 0; channel < 2; ++channel) {
        if (!sameState(a, b, "ATMP", [channel](sim::Bytes& p) { p[8] = channel; }))
            out += "ATMP " + std::to_string(channel) + " differs; ";
        for (uint16_t input = 1; input <= 4; ++input)
            if (!sameState(a, b, "TMIP", [channel, input](sim::Bytes& p) { sim::ByteWriter(p).u8(8, channel).u16(10, input); }))
                out += "TMIP " + std::to_string(channel) + " of input " + std::to_string(input) + " differs; ";
    }
    return out;
}

COMPtr<IVynSwitcherTalkback> talkback(IVynSwitcher* root, uint32_t id)
{
    COMPtr<IVynSwitcherTalkbackIterator> it;
    COMPtr<IVynSwitcherTalkback> t;
    if (root->CreateIterator(IID_IVynSwitcherTalkbackIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, t.out());
    return t;
}

// The production talkback mutes SDI, and so does the engineering talkback for audio input 2.
bool changeTalkback(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherTalkback> production = talkback(root, VynFourCC("prod")),
                                  engineering = talkback(root, VynFourCC("engg"));
    if (!production || !engineering || production->SetMuteSDI(true) < 0 || engineering->SetInputMuteSDI(2, true) < 0)
        return false;
    return testsupport::waitUntil([&] {
        bool muted = false, input = false;
        return production->GetMuteSDI(&muted) == S_OK && muted && engineering->GetInputMuteSDI(2, &input) == S_OK && input;
    });
}

// The serial port's function.
std::string remotesDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    return sameState(a, b, "SPtM", [](sim::Bytes&) {}) ? std::string() : std::string("SPtM differs; ");
}

bool changeRemote(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherSerialPortIterator> it;
    COMPtr<IVynSwitcherSerialPort> port;
    if (root->CreateIterator(IID_IVynSwitcherSerialPortIterator, it.outVoid()) != S_OK || !it ||
        it->Next(port.out()) != S_OK || port->SetFunction(VynFourCC("spfg")) < 0)
        return false;
    return testsupport::waitUntil([&] {
        uint32_t f = 0;
        return port->GetFunction(&f) == S_OK && f == VynFourCC("spfg");
    });
}

// The live stream's and the recorder's settings as the library reports them.
std::string outputSettings(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherStreamRTMP> s;
    COMPtr<IVynSwitcherRecordAV> r;
    if (!s.queryFrom(root, IID_IVynSwitcherStreamRTMP) || !r.queryFrom(root, IID_IVynSwitcherRecordAV))
        return "no streamer or recorder";
    AdaptableString service, url, key, user, password, file;
    uint32_t v1 = 0, v2 = 0, a1 = 0, a2 = 0;
    bool low = false, all = false, iso = false;
    s->GetServiceName(service);
    s->GetUrl(url);
    s->GetKey(key);
    s->GetAuthentication(user, password);
    s->GetVideoBitrates(&v1, &v2);
    s->GetAudioBitrates(&a1, &a2);
    s->GetLowLatency(&low);
    r->GetFilename(file);
    r->GetRecordInAllCameras(&all);
    r->GetRecordAllISOInputs(&iso);
    return QStringLiteral("%1|%2|%3|%4|%5|%6 %7|%8 %9|%10|%11|%12|%13")
        .arg(QString(service), QString(url), QString(key), QString(user), QString(password))
        .arg(v1).arg(v2).arg(a1).arg(a2)
        .arg(low).arg(QString(file)).arg(all).arg(iso)
        .toStdString();
}

std::string outputDifference(IVynSwitcher* a, IVynSwitcher* b)
{
    const std::string first = outputSettings(a), second = outputSettings(b);
    return first == second ? std::string() : "output settings differ: " + first + " / " + second + "; ";
}

// Every stream and recorder setting away from the simulator's start.
bool changeOutput(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherStreamRTMP> s;
    COMPtr<IVynSwitcherRecordAV> r;
    if (!s.queryFrom(root, IID_IVynSwitcherStreamRTMP) || !r.queryFrom(root, IID_IVynSwitcherRecordAV))
        return false;
    AdaptableString service(QStringLiteral("Vidcast")), url(QStringLiteral("rtmp://live.example/app")),
        key(QStringLiteral("k3y-0042")), user(QStringLiteral("operator")), password(QStringLiteral("pa55")),
        file(QStringLiteral("Show Take"));
    if (s->SetServiceName(service) < 0 || s->SetUrl(url) < 0 || s->SetKey(key) < 0 ||
        s->SetAuthentication(user, password) < 0 || s->SetVideoBitrates(2000000, 4500000) < 0 ||
        s->SetAudioBitrates(96000, 128000) < 0 || s->SetLowLatency(true) < 0 || r->SetFilename(file) < 0 ||
        r->SetRecordInAllCameras(true) < 0 || r->SetRecordAllISOInputs(true) < 0)
        return false;
    return testsupport::waitUntil([&] {
        bool iso = false, low = false;
        AdaptableString f;
        uint32_t a1 = 0, a2 = 0;
        return r->GetRecordAllISOInputs(&iso) == S_OK && iso && s->GetLowLatency(&low) == S_OK && low &&
               r->GetFilename(f) == S_OK && QString(f) == QLatin1String("Show Take") &&
               s->GetAudioBitrates(&a1, &a2) == S_OK && a2 == 128000;
    });
}

const std::vector<AreaRow>& areaRows()
{
    static const std::vector<AreaRow> rows = {
        // The blocks' state is not a topology setting: both start alike, and the restore must
        // leave the second one where the first one was.
        {"mix-effect blocks", [](sim::Topology&) {},
         [](sim::SimSwitcher& a, sim::SimSwitcher& b) {
             return stateDifference(a, b, {"PrgI", "PrvI", "TrSS", "TrPr", "TrPs", "TMxP", "TDpP", "TWpP", "TDvP", "TStP", "FtbP"},
                                    false) +
                    stateDifference(a, b, {"KeOn", "KeBP"}, true);
         }},
        // Downstream keys, colour generators, auxiliary outputs, the display clock and the keys'
        // parameter sets: the first switcher's are changed before the save; the second one holds
        // both key frames, of which the profile has only A: B is cleared, A takes the profile's.
        {"video areas", [](sim::Topology&) {}, video::videoStateDifference,
         [](sim::Topology& t) {
             t.model = VynProducts::kDisplayClockModels[0];
             t.dve = true;
             t.advancedChroma = true;
             t.keyersPerBlock = {2};
             t.downstreamKeyers = 2;
             video::addInput(t, 2003, "COL3", sim::kPortColourGenerator);
             t.auxOutputs = 3;
             for (uint16_t a = 0; a < t.auxOutputs; ++a)
                 video::addInput(t, uint16_t(8001 + a), ("AUX" + std::to_string(a + 1)).c_str(), sim::kPortAuxOutput);
         },
         [](IVynSwitcher* first) { return video::changeVideoAreas(first); },
         [](IVynSwitcher* second) {
             COMPtr<IVynSwitcherKeyFlyParameters> fly = video::fly(second, 0);
             return fly && fly->StoreAsKeyFrame(2048 | 4096) == S_OK &&
                    testsupport::waitUntil([&] { return video::keyFrameStored(second, 0, 4096); });
         },
         "", {}, "recording"},
        // The classic mixer: programme output, inputs and both outputs, changed on the first.
        {"classic audio mixer", [](sim::Topology&) {}, classicmixer::stateDifference,
         [](sim::Topology& t) {
             t.classicAudio = true;
             t.audioInputs = 4;
             t.audioMonitorOut = true;
             t.audioHeadphoneOut = true;
         },
         [](IVynSwitcher* first) { return classicmixer::changeMixer(first); }, {}, "classic"},
        // Two compositors: art, a box and the cascade changed on the first.
        {"Tessara compositors", [](sim::Topology&) {}, tessaraDifference,
         [](sim::Topology& t) {
             t.tessaras = 2;
             video::addInput(t, 6000, "SS1", sim::kPortTessara);
             video::addInput(t, 6010, "SS2", sim::kPortTessara);
         },
         changeTessaras},
        // The second switcher starts in another video mode; the first one's clip split is moved.
        {"settings and video mode", [](sim::Topology&) {}, settingsDifference, [](sim::Topology& t) { t.clips = 2; },
         changeClipSplit},
        // The Veltrix mixer, on a switcher of its own: an input's configuration and a source.
        {"Veltrix audio mixer", [](sim::Topology&) {}, veltrixDifference,
         [](sim::Topology& t) {
             t.veltrixAudio = true;
             t.audioInputs = 2;
             t.audioHeadphoneOut = true;
         },
         changeVeltrix, {}, "veltrix"},
        // Disk recorders, media players and macros.
        {"recorders, players and macros", [](sim::Topology&) {}, devicesDifference,
         [](sim::Topology& t) {
             t.quadrelRecorders = 2;
             t.mediaPlayers = 2;
             t.stills = 4;
             t.macros = 6;
         },
         changeDevices},
        // A multiview: its layout and a window's source.
        {"multiviews", [](sim::Topology&) {}, multiviewDifference, [](sim::Topology& t) { t.multiviews = 1; },
         changeMultiview},
        // The external inputs: a name (with its label upload) and a connector.
        {"inputs", [](sim::Topology&) {}, inputsDifference,
         [](sim::Topology& t) {
             for (sim::SimInput& in : t.inputs)
                 if (in.portType == sim::kPortExternal)
                     in.externalPortTypes = 0x3;
         },
         changeInputs},
        // The serial remote port's function.
        {"remotes", [](sim::Topology&) {}, remotesDifference,
         [](sim::Topology& t) {
             t.serialPort = 1;
             t.serialGvg = true;
         },
         changeRemote},
        // Both talkbacks with the classic mixer: SDI mutes of the whole and per audio input.
        {"talkback", [](sim::Topology&) {}, talkbackDifference,
         [](sim::Topology& t) {
             t.classicAudio = true;
             t.audioInputs = 4;
             t.talkbackInputs = 2;
         },
         changeTalkback, {}, "classic"},
        // The live stream and the recorder, on a recording model with ISO inputs.
        {"output", [](sim::Topology&) {}, [](sim::SimSwitcher&, sim::SimSwitcher&) { return std::string(); },
         [](sim::Topology& t) { t.model = VynProducts::kISORecordingModels[0]; }, changeOutput, {}, "recording",
         outputDifference},
    };
    return rows;
}

template <class Task>
bool run(Task* task, TaskEnd& end, QStringList* failures = nullptr)
{
    watch(task, end);
    const bool ended = waitForEnd(task, end, 20000);
    end.error = task->errorText();
    if (failures)
        *failures = task->failures();
    delete task;
    return ended;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another mode the switcher offers, or 0.
uint32_t otherMode(IVynSwitcher* root)
{
    uint32_t current = 0;
    if (root->GetVideoMode(&current) < 0)
        return 0;
    for (uint32_t i = 0; i < kVideoModeCount; ++i) {
        bool supported = false;
        if (kVideoModes[i].mode != current && root->DoesSupportVideoMode(kVideoModes[i].mode, &supported) == S_OK && supported)
            return kVideoModes[i].mode;
    }
    return 0;
}

class RoundTrip : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// The rows that share the switcher of `variant` (rows of no variant take part everywhere).
std::vector<AreaRow> rowsOf(const char* variant)
{
    std::vector<AreaRow> out;
    for (const AreaRow& row : areaRows())
        if ((!*row.variant || std::string(row.variant) == variant) && std::string(row.except) != variant)
            out.push_back(row);
    return out;
}

class RoundTripOf : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Switchers, RoundTripOf, ::testing::Values("classic", "veltrix", "recording"));

TEST_P(RoundTripOf, SaveRestoreOntoAnotherSimulatorAndSaveAgainGiveEqualFiles)
{
    const std::vector<AreaRow> rows = rowsOf(GetParam());
    // With the blocks' state in the dump, and black for the transitions' default sources.
    sim::Topology first = sim::Topology::Small();
    sim::Topology second = sim::Topology::Small();
    second.videoMode = 7;
    for (const AreaRow& row : rows) {
        if (row.shape) {
            row.shape(first);
            row.shape(second);
        }
        row.differ(second);
    }
    testsupport::SimSession a(first);
    testsupport::SimSession b(second);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    for (const AreaRow& row : rows) {
        if (row.prepareFirst) {
            ASSERT_TRUE(row.prepareFirst(a.root())) << row.area;
        }
        if (row.prepareSecond) {
            ASSERT_TRUE(row.prepareSecond(b.root())) << row.area;
        }
    }

    // A row that changes the first switcher starts apart, or its check proves nothing.
    for (const AreaRow& row : rows)
        if (row.prepareFirst) {
            EXPECT_NE(row.difference(a.sim(), b.sim()) + (row.apiDifference ? row.apiDifference(a.root(), b.root()) : ""),
                      std::string())
                << row.area << " starts equal";
        }

    TaskEnd readA;
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), a.root()), readA));
    ASSERT_TRUE(readA.success);
    const QString fileA = dir.filePath(QStringLiteral("Show 2026-05-14 14-03-09.xml"));
    TaskEnd savedA;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(readA.tree, fileA, a.root()), savedA));
    ASSERT_TRUE(savedA.success);

    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(fileA, b.root()), loaded));
    ASSERT_TRUE(loaded.success);
    TaskEnd restored;
    QStringList failures;
    ASSERT_TRUE(run(new ProfileTaskRestoreToApi(loaded.tree, fileA, b.root()), restored, &failures));
    QStringList unexpected = failures;
    bool failureExpected = false;
    for (const AreaRow& row : rows)
        if (*row.expectedFailure) {
            failureExpected = true;
            unexpected.erase(std::remove_if(unexpected.begin(), unexpected.end(),
                                            [&](const QString& f) { return f.contains(QLatin1String(row.expectedFailure)); }),
                             unexpected.end());
        }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_EQ(restored.success, !failureExpected) << failures.join('\n').toStdString();

    // The restore's commands leave the library paced: wait until the simulator applied them all,
    // then save the second switcher until the library reports its state (at most 5 s). A save
    // never writes over a time-stamped name (it takes the next one), so each try goes to a free
    // file B.
    auto differences = [&] {
        std::string all;
        for (const AreaRow& row : rows) {
            all += row.difference(a.sim(), b.sim());
            if (row.apiDifference)
                all += row.apiDifference(a.root(), b.root());
        }
        return all;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return differences().empty(); })) << differences();

    const QByteArray bytesA = readAll(fileA);
    const QString fileB = dir.filePath(QStringLiteral("Show 2026-05-14 14-03-10.xml"));
    QDeadlineTimer deadline(5000);
    do {
        ASSERT_TRUE(!QFileInfo::exists(fileB) || QFile::remove(fileB));
        TaskEnd readB;
        ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), b.root()), readB));
        ASSERT_TRUE(readB.success);
        TaskEnd savedB;
        ASSERT_TRUE(run(new ProfileTaskSaveToFile(readB.tree, fileB, b.root()), savedB));
        ASSERT_TRUE(savedB.success) << savedB.error.toStdString();
    } while (readAll(fileB) != bytesA && !deadline.hasExpired());

    const VynProducts::Product* product = VynProducts::ProductForModel(first.model);
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(bytesA.contains(QByteArray("<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"") + product->name + "\""))
        << bytesA.constData();
    EXPECT_EQ(bytesA, readAll(fileB));
    for (const AreaRow& row : rows) {
        EXPECT_EQ(row.difference(a.sim(), b.sim()), std::string()) << row.area;
        if (row.apiDifference) {
            EXPECT_EQ(row.apiDifference(a.root(), b.root()), std::string()) << row.area;
        }
    }
    const std::string variant = GetParam();
    if (variant == "recording") {
        EXPECT_TRUE(bytesA.contains("recordAllISOInputs=\"True\"")) << "the output took part";
    } else {
        EXPECT_TRUE(bytesA.contains("<Counters>")) << "the video areas took part";
        EXPECT_TRUE(bytesA.contains(variant == "veltrix" ? "faderGain=\"-10.25\"" : "mixOption=\"AudioFollowVideo\""))
            << "the mixer took part";
    }
    if (variant == "classic") {
        EXPECT_TRUE(bytesA.contains("<TalkbackInput ")) << "the talkback took part";
    }
    EXPECT_TRUE(bytesA.contains("longName=\"Stage Left\"")) << "the inputs took part";
    EXPECT_TRUE(bytesA.contains("function=\"GVG100\"")) << "the remotes took part";
    EXPECT_TRUE(bytesA.contains("layout=\"ProgramLeft\"")) << "the multiviews took part";
}

TEST_F(RoundTrip, AModeChangeFromTheSimulatorCancelsASave)
{
    testsupport::SimSession a(sim::Topology::T0());
    ASSERT_TRUE(a.ok()) << a.error();
    const uint32_t target = otherMode(a.root());
    ASSERT_NE(target, 0u);
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToXml = [&](HookNode* n) {
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(a.root(), {slow});
    tree->fromApi(QString());
    const QString path = dir.filePath(QStringLiteral("Show.xml"));
    auto* save = new ProfileTaskSaveToFile(tree, path, a.root());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    ASSERT_EQ(a.root()->SetVideoMode(target), S_OK);
    ASSERT_TRUE(waitForEnd(save, end, 10000));
    released = true;
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->isCancelling());
    delete save;
    EXPECT_FALSE(QFile::exists(path));
}

// A restore that a mode change from elsewhere stops fails and says why, though no area failed.
TEST_F(RoundTrip, AModeChangeFromTheSimulatorCancelsARestoreAndTheRestoreSaysSo)
{
    testsupport::SimSession b(sim::Topology::T0());
    ASSERT_TRUE(b.ok()) << b.error();
    const uint32_t target = otherMode(b.root());
    ASSERT_NE(target, 0u);
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToApi = [&](HookNode* n) {
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(b.root(), {slow});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    auto* restore = new ProfileTaskRestoreToApi(tree, QString(), b.root());
    TaskEnd end;
    watch(restore, end);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    ASSERT_EQ(b.root()->SetVideoMode(target), S_OK);
    ASSERT_TRUE(waitForEnd(restore, end, 10000));
    released = true;
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(restore->isCancelling());
    EXPECT_TRUE(restore->failures().isEmpty());
    EXPECT_FALSE(restore->errorText().isEmpty()) << "a failed restore names why";
    delete restore;
}

TEST_F(RoundTrip, TheRestoresOwnModeChangeDoesNotCancelIt)
{
    testsupport::SimSession b(sim::Topology::T0());
    ASSERT_TRUE(b.ok()) << b.error();
    const uint32_t target = otherMode(b.root());
    ASSERT_NE(target, 0u);
    auto* mode = new HookNode(QStringLiteral("VideoMode"));
    mode->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    IVynSwitcher* root = b.root();
    mode->onToApi = [root, target](HookNode* n) {
        static_cast<ProfileTreeGUI*>(n->tree())->setTargetVideoMode(target);
        if (root->SetVideoMode(target) != S_OK)
            return kProfileFailed;
        QDeadlineTimer deadline(3000);
        uint32_t now = 0;
        while (!deadline.hasExpired() && !(root->GetVideoMode(&now) == S_OK && now == target))
            QThread::msleep(2);
        QThread::msleep(50); // the change's report reaches the task meanwhile
        return now == target ? kProfileOk : kProfileFailed;
    };
    QSharedPointer<ProfileTree> tree = hookTree(root, {mode});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    TaskEnd end;
    auto* restore = new ProfileTaskRestoreToApi(tree, QString(), root);
    watch(restore, end);
    ASSERT_TRUE(waitForEnd(restore, end, 10000));
    EXPECT_TRUE(end.success);
    EXPECT_FALSE(restore->isCancelling());
    delete restore;
}

TEST_F(RoundTrip, ABrokenProfileRestoresNothing)
{
    testsupport::SimSession b(sim::Topology::T0());
    ASSERT_TRUE(b.ok()) << b.error();
    const QString path = dir.filePath(QStringLiteral("Broken.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Television 1\">\n<Sett");
    f.close();
    ASSERT_TRUE(b.commandsArrived());
    const size_t before = b.sim().atomCount();
    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
    EXPECT_FALSE(loaded.success);
    ASSERT_TRUE(b.commandsArrived());
    EXPECT_EQ(b.sim().atomCount(), before + 1) << "nothing but the barrier's request reached the switcher";
}

} // namespace
