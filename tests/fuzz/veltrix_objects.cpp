// Fuzzes the Veltrix audio objects: arbitrary received Veltrix messages go through the client
// parser into a root whose Veltrix mixer, inputs and sources were built from a simulated
// initial state (before its "InCm", so master bands may still be made). The input's first byte
// picks the message code, the rest is its body; getters and iterators run on every object after
// each message.
#include "ObjectsFuzz.h"
#include "VeltrixTestSupport.h"
#include "VynAudioFactory.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCodes[] = {"_FAC", "_FEC", "FMPP", "FAIP", "FIEP", "FASP", "FASD", "AEBP", "AIXP", "AICP",
                              "AILP", "FAMP", "AMBP", "MOCP", "AMLP", "_FMH", "FMHP", "FMLv", "FDLv", "FMTl",
                              "FAMS", "InCm"};

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.veltrixAudio = true;
        t.audioInputs = 4;
        t.audioHeadphoneOut = true;
        return fuzzobjects::MakeRoot(VynInstallAudioFeatures, t,
                                     [](const sim::Bytes& a) { return sim::AtomCode(a) == sim::FourCC("InCm"); });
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
    return fuzzobjects::FeedAndRead(data, size, kCodes, Root, ReadEverything);
}
