// Shared pieces of the media tests: a root with the media objects fed switcher messages through
// the client parser (sends caught on the way out), one subscriber that records the events of
// every media object, a lock callback, and message builders.
#pragma once

#include "AtomBytes.h"
#include "CVynSwitcherMediaPool.h"
#include "RootTestSupport.h"
#include "VynMediaFactory.h"
#include "VynSwitcherMediaAPI.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace mediatest {

using sim::Bytes;
using sim::ByteWriter;
using sim::MakeAtom;


using switchertest::Code;
using switchertest::WaitFor;

inline std::string Str(CFStringRef s)
{
    std::string out;
    if (s) {
        VynstringToStdString(s, out);
        CFRelease(s);
    }
    return out;
}

inline CFStringRef NewString(const std::string& s)
{
    return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

// Events as text: stills "vlid:3" (frame "+f" when one came), clips "vlid:f2:c0" (audio "+a"),
// players "SourceChanged", capture "scac", pool "FrameTotal" / "MaxCounts".
class Recorder : public switchertest::TestCallback<IVynSwitcherStillsCallback, IVynSwitcherClipCallback,
                                                   IVynSwitcherMediaPlayerCallback, IVynSwitcherStillCaptureCallback,
                                                   IVynSwitcherMediaPoolCallback>,
                 public switchertest::EventTexts {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, IVynSwitcherFrame* frame, int index) override
    {
        if (frame) {
            std::lock_guard<std::mutex> l(mu);
            frames++;
        }
        return Add(Code(event) + ":" + std::to_string(index) + (frame ? "+f" : ""));
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio,
                                     int clipIndex) override
    {
        return Add(Code(event) + ":f" + std::to_string(frameIndex) + ":c" + std::to_string(clipIndex) +
                   (frame ? "+f" : "") + (audio ? "+a" : ""));
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override { return Add(Code(event)); }
    HRESULT STDMETHODCALLTYPE SourceChanged() override { return Add("SourceChanged"); }
    HRESULT STDMETHODCALLTYPE PlayingChanged() override { return Add("PlayingChanged"); }
    HRESULT STDMETHODCALLTYPE LoopChanged() override { return Add("LoopChanged"); }
    HRESULT STDMETHODCALLTYPE AtBeginningChanged() override { return Add("AtBeginningChanged"); }
    HRESULT STDMETHODCALLTYPE ClipFrameChanged() override { return Add("ClipFrameChanged"); }
    HRESULT STDMETHODCALLTYPE ClipFrameMaxCountsChanged() override { return Add("MaxCounts"); }
    HRESULT STDMETHODCALLTYPE FrameTotalForClipsChanged() override { return Add("FrameTotal"); }

    bool WaitEvent(const std::string& e, int ms = 20000)
    {
        return WaitFor([&] { return Has(e); }, ms);
    }
    // A notification in flight holds a reference: wait until only the test's own is left.
    ~Recorder() override { WaitFor([&] { return refs <= 1; }); }

    int frames = 0;
};

class LockCallback : public switchertest::TestCallback<IVynSwitcherLockCallback> {
public:
    HRESULT STDMETHODCALLTYPE Obtained() override
    {
        ++obtained;
        return S_OK;
    }
    ~LockCallback() override { WaitFor([&] { return refs <= 1; }); }
    std::atomic<int> obtained{0};
};

// A small switcher: five stills, two clips, two media players, still capture.
inline sim::Topology MediaTopology(uint8_t clips = 2)
{
    sim::Topology t = sim::Topology::T0(4);
    t.stills = 5;
    t.clips = clips;
    t.mediaPlayers = 2;
    t.stillCapture = true;
    return t;
}

inline Bytes FrameEntry(uint8_t store, uint16_t slot, bool valid, uint8_t hashByte, const std::string& name)
{
    Bytes a = MakeAtom("MPfe", (32 + name.size() + 3) & ~size_t(3));
    std::vector<uint8_t> hash(16, hashByte);
    ByteWriter(a).u8(8, store).u16(10, slot).u8(12, valid).bytes(13, hash.data(), 16).u16(30, uint16_t(name.size()))
        .bytes(32, name.data(), name.size());
    return a;
}

inline Bytes LockStatus(uint16_t store, bool busy)
{
    Bytes a = MakeAtom("LKST", 12);
    ByteWriter(a).u16(8, store).u8(10, busy);
    return a;
}

inline Bytes LockObtained(uint16_t store)
{
    Bytes a = MakeAtom("LKOB", 12);
    ByteWriter(a).u16(8, store);
    return a;
}

// The same message with its fields in host order, as a handler receives it.
inline Bytes HostOrder(Bytes wire, std::initializer_list<size_t> u16Offsets)
{
    auto swap16 = [&](size_t o) {
        if (o + 2 <= wire.size()) {
            uint16_t v = uint16_t((wire[o] << 8) | wire[o + 1]);
            std::memcpy(&wire[o], &v, 2);
        }
    };
    swap16(0);
    for (size_t o : u16Offsets)
        swap16(o);
    return wire;
}

class MediaRoot : public switchertest::RootFixture<VynInstallMediaFeatures> {
protected:
    void Connect(const sim::Topology& t = MediaTopology()) { FeedAll(sim::BuildInitialState(t)); }
    CVynSwitcherMediaPool* Pool()
    {
        IVynSwitcherMediaPool* p = nullptr;
        EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&p)), S_OK);
        if (p)
            p->Release(); // the root's own reference keeps it
        return static_cast<CVynSwitcherMediaPool*>(p);
    }
    IVynSwitcherStillsPrivate* Stills()
    {
        IVynSwitcherStills* s = nullptr;
        EXPECT_EQ(Pool()->GetStills(&s), S_OK);
        IVynSwitcherStillsPrivate* p = nullptr;
        if (s) {
            EXPECT_EQ(s->QueryInterface(IID_IVynSwitcherStillsPrivate, reinterpret_cast<LPVOID*>(&p)), S_OK);
            s->Release();
        }
        if (p)
            p->Release();
        return p;
    }
    IVynSwitcherClipPrivate* Clip(uint32_t i)
    {
        IVynSwitcherClip* c = nullptr;
        EXPECT_EQ(Pool()->GetClip(i, &c), S_OK);
        IVynSwitcherClipPrivate* p = nullptr;
        if (c) {
            EXPECT_EQ(c->QueryInterface(IID_IVynSwitcherClipPrivate, reinterpret_cast<LPVOID*>(&p)), S_OK);
            c->Release();
        }
        if (p)
            p->Release();
        return p;
    }
    IVynSwitcherMediaPlayer* Player(uint32_t n)
    {
        IVynSwitcherMediaPlayerIterator* it = nullptr;
        EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherMediaPlayer* p = nullptr;
        for (uint32_t i = 0; it && i <= n; ++i) {
            if (p)
                p->Release();
            p = nullptr;
            if (it->Next(&p) != S_OK)
                break;
        }
        if (it)
            it->Release();
        if (p)
            p->Release();
        return p;
    }

    // Lock callbacks outlive the root, which may still hold one when a test ends.
    LockCallback owner, stranger, other;
};

} // namespace mediatest
