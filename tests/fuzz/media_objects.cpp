// Fuzzes the media pool: arbitrary media-pool messages reach a root whose stills, clips, players
// and still capture were built from a simulated initial state, once through the client parser
// and once straight into the pool's handler (host order, the size field telling the true length).
// The first byte picks the message code, the rest is its body; getters run after each message.
#include "CVynSwitcherMediaPool.h"
#include "ObjectsFuzz.h"
#include "VynMediaFactory.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCodes[] = {"_mpl", "MPSp", "MPfe", "MPfM", "MPCS", "MPAS",
                              "LKOB", "LKST", "CapA", "MPCE", "RCPS"};

using fuzzobjects::Feed;

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.stills = 5;
        t.clips = 5;
        t.mediaPlayers = 2;
        t.stillCapture = true;
        return fuzzobjects::MakeRoot(VynInstallMediaFeatures, t);
    }();
    return root;
}

void ReadEverything(CVynSwitcher* root, IVynSwitcherMediaPool* pool)
{
    bool b;
    uint32_t u, v;
    VynSwitcherHash h;
    CFStringRef s = nullptr;
    uint32_t counts[8];
    pool->GetFrameTotalForClips(&u);
    pool->GetClipMaxFrameCounts(4, counts);
    IVynSwitcherStills* stills = nullptr;
    if (pool->GetStills(&stills) == 0) {
        stills->GetCount(&v);
        for (uint32_t i = 0; i <= v; ++i) {
            stills->IsValid(i, &b);
            stills->GetHash(i, &h);
            if (stills->GetName(i, &s) == 0)
                CFRelease(s);
        }
        stills->Release();
    }
    pool->GetClipCount(&v);
    for (uint32_t c = 0; c < v; ++c) {
        IVynSwitcherClip* clip = nullptr;
        if (pool->GetClip(c, &clip) != 0)
            continue;
        clip->GetFrameCount(&u);
        clip->GetMaxFrameCount(&u);
        for (uint32_t f = 0; f < 4; ++f) {
            clip->IsFrameValid(f, &b);
            clip->GetFrameHash(f, &h);
        }
        if (clip->GetName(&s) == 0)
            CFRelease(s);
        if (clip->GetAudioName(&s) == 0)
            CFRelease(s);
        clip->GetAudioHash(&h);
        clip->Release();
    }
    IVynSwitcherMediaPlayerIterator* it = nullptr;
    if (root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)) == 0) {
        IVynSwitcherMediaPlayer* p = nullptr;
        while (it->Next(&p) == 0) {
            p->GetSource(&u, &v);
            p->GetClipFrame(&u);
            p->Release();
        }
        it->Release();
    }
    root->IsEverythingValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2000)
        return 0;
    CVynSwitcher* root = Root();
    IVynSwitcherMediaPool* pool = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&pool)) != 0)
        return 0;
    const char* code = nullptr;
    std::vector<uint8_t> atom = fuzzobjects::WireAtom(data, size, kCodes, &code);
    const size_t total = atom.size();
    Feed(root, atom);

    // The same bytes taken as host order, straight into the pool (players are the root's).
    std::vector<uint8_t> host(atom);
    const uint16_t hostSize = uint16_t(total);
    std::memcpy(host.data(), &hostSize, 2);
    const uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                      (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
    if (c != VynFourCC("MPCE") && c != VynFourCC("RCPS"))
        static_cast<CVynSwitcherMediaPool*>(pool)->HandleRoutedAtom(c, host.data());
    ReadEverything(root, pool);
    pool->Release();
    return 0;
}
