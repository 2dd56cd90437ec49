// Fuzzes the Veltrix audio objects: arbitrary received Veltrix messages go through the client
// parser into a root whose Veltrix mixer, inputs and sources were built from a simulated
// initial state (before its "InCm", so master bands may still be made). The input's first byte
// picks the message code, the rest is its body; getters and iterators run on every object after
// each message.
#include "CVynSwitcher.h"
#include "InitialState.h"
#include "TyvClientAtomParser.h"
#include "VeltrixTestSupport.h"
#include "VynAudioFactory.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCodes[] = {"_FAC", "_FEC", "FMPP", "FAIP", "FIEP", "FASP", "FASD", "AEBP", "AIXP", "AICP",
                              "AILP", "FAMP", "AMBP", "MOCP", "AMLP", "_FMH", "FMHP", "FMLv", "FDLv", "FMTl",
                              "FAMS", "InCm"};

void Feed(CVynSwitcher* root, std::vector<uint8_t> atom)
{
    TyvClientAtomParser(root, nullptr, uint16_t(atom.size()), atom.data());
}

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        VynInstallAudioFeatures();
        CVynSwitcher* r = CVynSwitcher::CreateInstance();
        r->SetSendHookForTesting([](const uint8_t*, uint16_t) { return HRESULT(0); });
        sim::Topology t = sim::Topology::T0(4);
        t.veltrixAudio = true;
        t.audioInputs = 4;
        t.audioHeadphoneOut = true;
        for (sim::Bytes& a : sim::BuildInitialState(t))
            if (sim::AtomCode(a) != sim::FourCC("InCm"))
                Feed(r, a);
        return r;
    }();
    return root;
}

void ReadSource(IVynSwitcherVeltrixAudioSource* s)
{
    double d;
    bool b;
    uint32_t u;
    uint16_t f;
    s->IsActive(&b);
    s->GetSourceType(&u);
    s->GetDelayFrames(&f);
    s->GetInputGain(&d);
    s->GetPan(&d);
    s->GetFaderGain(&d);
    s->GetMixOption(&u);
    s->IsMixedIn(&b);
    veltrixtest::SourceParts parts;
    if (parts.Load(s)) {
        uint32_t lo, hi;
        parts.band->GetFrequencyRangeMinMax(1, &lo, &hi);
        parts.band->GetGain(&d);
        parts.expander->GetThreshold(&d);
        parts.limiter->GetRelease(&d);
        parts.dynamics->GetMakeupGain(&d);
    }
}

void ReadEverything(CVynSwitcher* root)
{
    veltrixtest::Tree tree;
    double d;
    bool b;
    uint32_t u;
    int64_t a, c;
    if (tree.Load(root)) {
        tree.mixer->GetMasterOutFaderGain(&d);
        tree.masterEq->GetGain(&d);
        tree.masterBand->GetFrequency(&u);
        tree.masterCompressor->GetRatio(&d);
        if (tree.headphone) {
            tree.headphone->GetInputTalkbackGain(&d);
            tree.headphone->GetInputMasterOutMute(&b);
        }
        if (tree.solo)
            tree.solo->GetSoloInput(&a, &c);
    }
    IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
    if (root->GetVeltrixAudioInputIterator(&inputs) == 0) {
        IVynSwitcherVeltrixAudioInput* in = nullptr;
        while (inputs->Next(&in) == 0) {
            in->GetType(&u);
            in->GetCurrentExternalPortType(&u);
            in->GetConfiguration(&u);
            IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
            if (in->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&it)) == 0) {
                IVynSwitcherVeltrixAudioSource* s = nullptr;
                while (it->Next(&s) == 0) {
                    ReadSource(s);
                    s->Release();
                }
                it->Release();
            }
            in->Release();
        }
        inputs->Release();
    }
    root->IsEverythingValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2000)
        return 0;
    CVynSwitcher* root = Root();
    const char* code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const size_t total = 8 + (size - 1);
    std::vector<uint8_t> atom(total);
    atom[0] = uint8_t(total >> 8);
    atom[1] = uint8_t(total);
    std::memcpy(atom.data() + 4, code, 4);
    if (size > 1)
        std::memcpy(atom.data() + 8, data + 1, size - 1);
    Feed(root, atom);
    ReadEverything(root);
    return 0;
}
