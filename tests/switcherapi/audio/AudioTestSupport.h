// A root with the classic audio objects, fed switcher messages through the client parser, its
// sends caught on the way out; and one subscriber that records the events of every audio object.
#pragma once

#include "CatalogueAtoms.h"
#include "RootTestSupport.h"
#include "VynAudioFactory.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

using sim::Bytes;
using switchertest::Code;
using switchertest::WaitFor;

// Subscribes to any classic audio object. Events: "pgnC"; talkback "imsC:5"; levels
// "L:<l>,<r>,<pl>,<pr>" with the values rounded to hundredths ("-inf" for minus infinity).
class Recorder : public switchertest::TestCallback<IVynSwitcherAudioMixerCallback, IVynSwitcherAudioInputCallback,
                                                   IVynSwitcherAudioInputXLRCallback,
                                                   IVynSwitcherAudioMonitorOutputCallback,
                                                   IVynSwitcherAudioHeadphoneOutputCallback,
                                                   IVynSwitcherMixMinusOutputCallback, IVynSwitcherTalkbackCallback>,
                 public switchertest::EventTexts {
public:
    // The text is stored before onNotify runs, and Add has given up its lock by then. The hook can
    // therefore call Take, Count or Has on this recorder without deadlock, and it finds the
    // current event already listed.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        Add(Code(event));
        if (onNotify)
            onNotify(event);
        return S_OK;
    }
    // This overload serves talkback, whose notifications carry an input id. "imsC" for input 9
    // becomes "imsC:9". It does not call onNotify, so a hook hears the one-argument events only.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, int64_t input) override
    {
        Add(Code(event) + ":" + std::to_string(input));
        return S_OK;
    }
    // Programme levels carry the prefix "P:" where every other meter has "L:", so a recorder
    // subscribed to the mixer and an input can still tell the two apart.
    HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double l, double r, double pl, double pr) override
    {
        Add("P:" + Levels(l, r, pl, pr));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LevelNotification(double l, double r, double pl, double pr) override
    {
        Add("L:" + Levels(l, r, pl, pr));
        return S_OK;
    }
    // The order is left, right, left peak, right peak. Levels of 0 and minus infinity with peaks
    // of -6.0206 and 0 become "0.00,-inf,-6.02,0.00".
    static std::string Levels(double l, double r, double pl, double pr)
    {
        auto f = [](double v) {
            // Infinity is spelled out by hand because the C library may print it as "inf" or as
            // "infinity", and the expected strings need one spelling.
            if (std::isinf(v))
                return std::string(v < 0 ? "-inf" : "inf");
            char b[32];
            std::snprintf(b, sizeof b, "%.2f", v);
            return std::string(b);
        };
        return f(l) + "," + f(r) + "," + f(pl) + "," + f(pr);
    }

    std::function<void(uint32_t)> onNotify;
};

// A small switcher with the classic mixer, both outputs, four audio inputs, two talkback inputs
// and one mix-minus output.
inline sim::Topology AudioTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.classicAudio = true;
    // The cases in test_audio_objects.cpp are written against these counts: inputs 1 to 4 exist
    // while 40 and 99 do not, and talkback inputs 1 and 2 exist while 3, 7 and 9 do not. Changing
    // a count changes which ids are unknown.
    t.audioInputs = 4;
    t.audioMonitorOut = true;
    t.audioHeadphoneOut = true;
    t.talkbackInputs = 2;
    t.mixMinusOutputs = 1;
    return t;
}

// `counts` gives the lengths of the message's arrays in order, such as {3, 3} for three ids and
// three level entries. EXPECT is used because a gtest ASSERT cannot stand in a function that
// returns a value.
inline Bytes Atom(const std::string& code, const std::map<std::string, uint64_t>& values,
                  const std::vector<size_t>& counts = {})
{
    Bytes a = sim::BuildCatalogueAtom(code, values, {}, counts);
    EXPECT_FALSE(a.empty()) << code;
    return a;
}

// The getters return borrowed pointers. Each takes a reference, drops it again and relies on the
// root to keep the object, so a pointer is good only while the root lives. A test that needs an
// object for longer must call AddRef itself.
class AudioRoot : public switchertest::RootFixture<VynInstallAudioFeatures> {
protected:
    void Connect(const sim::Topology& t = AudioTopology()) { FeedAll(sim::BuildInitialState(t)); }

    IVynSwitcherAudioMixer* Mixer()
    {
        IVynSwitcherAudioMixer* m = nullptr;
        EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&m)), S_OK);
        if (m)
            m->Release(); // the root's own reference keeps it
        return m;
    }
    // Element must be the type that Iterator's Next yields, and iid must name Iterator, since the
    // cast hides a mismatch from the compiler.
    template <class Iterator, class Element> Element* First(REFIID iid)
    {
        Iterator* it = nullptr;
        EXPECT_EQ(Mixer()->CreateIterator(iid, reinterpret_cast<LPVOID*>(&it)), S_OK);
        Element* e = nullptr;
        if (it) {
            EXPECT_EQ(it->Next(&e), S_OK);
            it->Release();
        }
        if (e)
            e->Release();
        return e;
    }
    IVynSwitcherAudioMonitorOutput* Monitor()
    {
        return First<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>(
            IID_IVynSwitcherAudioMonitorOutputIterator);
    }
    IVynSwitcherAudioHeadphoneOutput* Headphone()
    {
        return First<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput>(
            IID_IVynSwitcherAudioHeadphoneOutputIterator);
    }
    // The result of GetById is not checked here, so an unknown id is no failure in itself: the
    // caller gets null and can test for it, as is done for input 40.
    IVynSwitcherAudioInput* Input(int64_t id)
    {
        IVynSwitcherAudioInputIterator* it = nullptr;
        EXPECT_EQ(root->GetAudioInputIterator(&it), S_OK);
        IVynSwitcherAudioInput* e = nullptr;
        if (it) {
            it->GetById(id, &e);
            it->Release();
        }
        if (e)
            e->Release();
        return e;
    }
    size_t InputCount()
    {
        IVynSwitcherAudioInputIterator* it = nullptr;
        EXPECT_EQ(root->GetAudioInputIterator(&it), S_OK);
        size_t n = 0;
        IVynSwitcherAudioInput* e = nullptr;
        // Next hands out a reference with each element, so each one is released before the next is
        // fetched. The loop ends at the first result other than S_OK.
        while (it && it->Next(&e) == S_OK) {
            e->Release();
            ++n;
        }
        if (it)
            it->Release();
        return n;
    }
    // `kind` is the id the iterator looks up, kVynTalkbackProduction or kVynTalkbackEngineering.
    IVynSwitcherTalkback* Talkback(uint32_t kind)
    {
        IVynSwitcherTalkbackIterator* it = nullptr;
        EXPECT_EQ(root->GetTalkbackIterator(&it), S_OK);
        IVynSwitcherTalkback* e = nullptr;
        if (it) {
            it->GetById(kind, &e);
            it->Release();
        }
        if (e)
            e->Release();
        return e;
    }
    IVynSwitcherMixMinusOutput* MixMinus()
    {
        IVynSwitcherMixMinusOutputIterator* it = nullptr;
        EXPECT_EQ(root->GetMixMinusOutputIterator(&it), S_OK);
        IVynSwitcherMixMinusOutput* e = nullptr;
        if (it) {
            it->Next(&e);
            it->Release();
        }
        if (e)
            e->Release();
        return e;
    }
};

} // namespace audiotest
