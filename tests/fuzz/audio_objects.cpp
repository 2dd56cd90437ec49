// Fuzzes the classic audio objects: arbitrary received audio messages go through the client
// parser into a root whose classic mixer, inputs, mix-minus output and talkback channels were
// built from a simulated initial state. The input's first byte picks the message code, the rest
// is its body; getters run on every object after each message.
#include "ObjectsFuzz.h"
#include "VynAudioFactory.h"

#include <cstring>
#include <vector>

namespace {

// Turns each input into one audio message, feeds it to a root shared by all inputs, and then walks
// the mixer, inputs, talkback and mix-minus outputs, calling their getters. FeedAndRead drives
// this: it takes the code from this table, calls Root for the target and ReadEverything
// afterwards. With 13 codes, a first byte of 15 picks index 2, "AMMO". Nothing resets the root
// between inputs, so a result can depend on the messages that came before.
const char* const kCodes[] = {"_AMC", "AMPP", "AMMO", "AMmO", "AMHP", "AMIP", "AMLv",
                              "AMTl", "ATMP", "TMIP", "MMOP", "InCm", "SALN"};

CVynSwitcher* Root()
{
    // Built on the first call and kept for the life of the process, so the cost of the initial
    // state is paid once.
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.classicAudio = true;
        t.audioInputs = 4;
        t.audioMonitorOut = true;
        t.audioHeadphoneOut = true;
        t.talkbackInputs = 2;
        t.mixMinusOutputs = 1;
        // Inputs may still be created.
        return fuzzobjects::MakeRoot(VynInstallAudioFeatures, t,
                                     [](const sim::Bytes& a) { return sim::AtomCode(a) == sim::FourCC("InCm"); });
    }();
    return root;
}

void ReadEverything(CVynSwitcher* root)
{
    // Shared scratch for all getters. The values are never read, so a getter that fails and writes
    // nothing does no harm.
    double d;
    bool b;
    uint32_t u;
    int64_t id;
    IVynSwitcherAudioMixer* mixer = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&mixer)) == 0) {
        mixer->GetProgramOutGain(&d);
        mixer->GetProgramOutBalance(&d);
        IVynSwitcherAudioMonitorOutputIterator* it = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<LPVOID*>(&it)) == 0) {
            IVynSwitcherAudioMonitorOutput* m = nullptr;
            // Next yields 0 while there is another element, and each element carries a reference
            // that must be released before the next one overwrites the pointer.
            while (it->Next(&m) == 0) {
                m->GetGain(&d);
                m->GetDimLevel(&d);
                m->GetSoloInput(&id);
                m->Release();
            }
            it->Release();
        }
        mixer->Release();
    }
    IVynSwitcherAudioInputIterator* inputs = nullptr;
    if (root->GetAudioInputIterator(&inputs) == 0) {
        IVynSwitcherAudioInput* in = nullptr;
        while (inputs->Next(&in) == 0) {
            in->GetType(&u);
            in->GetMixOption(&u);
            in->GetCurrentExternalPortType(&u);
            in->GetGain(&d);
            in->GetBalance(&d);
            in->IsMixedIn(&b);
            IVynSwitcherAudioInputXLR* xlr = nullptr;
            // The XLR interface is optional for an input; when present it is a second reference,
            // released apart from the input's own.
            if (in->QueryInterface(IID_IVynSwitcherAudioInputXLR, reinterpret_cast<LPVOID*>(&xlr)) == 0) {
                xlr->GetRCAToXLREnabled(&b);
                xlr->Release();
            }
            in->Release();
        }
        inputs->Release();
    }
    IVynSwitcherTalkbackIterator* talkback = nullptr;
    if (root->GetTalkbackIterator(&talkback) == 0) {
        IVynSwitcherTalkback* t = nullptr;
        while (talkback->Next(&t) == 0) {
            t->GetMuteSDI(&b);
            // Ids 0 to 3 are asked for whatever the channel holds, so ids it does not know can be
            // tried as well.
            for (int64_t i = 0; i < 4; ++i)
                t->GetInputMuteSDI(i, &b);
            t->Release();
        }
        talkback->Release();
    }
    IVynSwitcherMixMinusOutputIterator* mm = nullptr;
    if (root->GetMixMinusOutputIterator(&mm) == 0) {
        IVynSwitcherMixMinusOutput* m = nullptr;
        while (mm->Next(&m) == 0) {
            m->GetAudioMode(&u);
            m->GetMinusAudioInputId(&id);
            m->Release();
        }
        mm->Release();
    }
    root->IsEverythingValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzobjects::FeedAndRead(data, size, kCodes, Root, ReadEverything);
}
