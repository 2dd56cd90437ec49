// End to end: a root connected to the simulated switcher on loopback. The media pool becomes
// valid from the switcher's dump; a 1080 still, a clip frame and a clip's audio go up under their
// store's lock and the switcher reports each with the MD5 of the bytes it keeps; names, players
// and still capture are answered with the new state.
#include "CVynSwitcherTransfer.h"
#include "CatalogueAtoms.h"
#include "DigestTestSupport.h"
#include "FeatureAnswers.h"
#include "MediaAnswers.h"
#include "MediaTestSupport.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"
#include "TransferFrames.h"
#include "TransferQueue.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>

using namespace mediatest;
using switchertest::Hex;
using switchertest::Md5sum;
using switchertest::ScratchFile;

namespace {

class MediaSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallMediaFeatures();
        TransferQueue::SetInactivityLimitMs(10000);
        s = std::make_unique<sim::SimSwitcher>(MediaTopology(), Options());
        ASSERT_TRUE(s->Start());
        transfers = std::make_unique<sim::SimTransferAnswers>(*s);
        media = std::make_unique<sim::SimMediaAnswers>(*s, MediaTopology());
        features = std::make_unique<sim::SimFeatureAnswers>(*s, MediaTopology());
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        uint32_t reason = 0;
        ASSERT_EQ(root->Connect("127.0.0.1:" + std::to_string(s->port()), &reason), S_OK);
        IVynSwitcherMediaPool* p = nullptr;
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&p)), S_OK);
        pool = p;
        p->Release();
    }
    void TearDown() override
    {
        if (root)
            root->Release();
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
        features.reset();
        media.reset();
        transfers.reset();
        if (s)
            s->Stop();
    }
    virtual sim::SimOptions Options() const { return sim::SimOptions(); }
    IVynSwitcherFrame* Frame(uint32_t seed)
    {
        IVynSwitcherFrame* f = nullptr;
        EXPECT_EQ(pool->CreateFrame(VynFourCC("yuva"), 1920, 1080, &f), S_OK);
        void* bytes = nullptr;
        if (f && f->GetBytes(&bytes) == S_OK) {
            std::mt19937 rng(seed);
            uint8_t* p = static_cast<uint8_t*>(bytes);
            const size_t n = size_t(f->GetRowBytes()) * f->GetHeight();
            for (size_t i = 0; i < n; ++i)
                p[i] = (i / 4096) % 97 == 0 ? uint8_t(rng()) : uint8_t(i / 8192);
        }
        return f;
    }
    // The stored item's bytes hashed by md5sum.
    std::string StoredMd5(const sim::ItemKey& key)
    {
        const ScratchFile file("ixor-media");
        if (!file.ok() || !transfers->DumpItem(key, file.path())) {
            ADD_FAILURE() << "the stored item was not written to " << file.path();
            return "";
        }
        return Md5sum(file.path());
    }

    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimTransferAnswers> transfers;
    std::unique_ptr<sim::SimMediaAnswers> media;
    std::unique_ptr<sim::SimFeatureAnswers> features;
    LockCallback owner; // outlives the root
    CVynSwitcher* root = nullptr;
    IVynSwitcherMediaPool* pool = nullptr;
};

TEST_F(MediaSim, ConnectsWithEveryMediaObjectValid)
{
    EXPECT_TRUE(root->IsEverythingValid());
    uint32_t n = 0;
    EXPECT_EQ(pool->GetClipCount(&n), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(pool->GetFrameTotalForClips(&n), S_OK);
    EXPECT_EQ(n, 480u);
}

TEST_F(MediaSim, StillUploadIsReportedWithTheMd5OfTheStoredBytes)
{
    IVynSwitcherStills* stills = nullptr;
    ASSERT_EQ(pool->GetStills(&stills), S_OK);
    stills->Release();
    Recorder rec;
    ASSERT_EQ(stills->AddCallback(&rec), S_OK);
    ASSERT_EQ(stills->Lock(&owner), S_OK);
    ASSERT_TRUE(WaitFor([&] { return owner.obtained == 1; }));
    IVynSwitcherFrame* frame = Frame(1);
    ASSERT_EQ(stills->Upload(3, CFSTR("Logo"), frame), S_OK);
    EXPECT_EQ(stills->Download(1), E_FAIL); // one transfer at a time
    ASSERT_TRUE(rec.WaitEvent("cmpt:3+f"));
    ASSERT_TRUE(rec.WaitEvent("hash:3"));
    VynSwitcherHash h;
    EXPECT_EQ(stills->GetHash(3, &h), S_OK);
    EXPECT_EQ(Hex(h.data, 16), StoredMd5(sim::ItemKey(0, 0, 3)));
    CFStringRef name = nullptr;
    EXPECT_EQ(stills->GetName(3, &name), S_OK);
    EXPECT_EQ(Str(name), "Logo");

    // A rename keeps the picture; clearing the slot forgets it.
    ASSERT_EQ(stills->SetName(3, CFSTR("Logo 2")), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        CFStringRef n = nullptr;
        return stills->GetName(3, &n) == S_OK && Str(n) == "Logo 2";
    }));
    VynSwitcherHash after;
    EXPECT_EQ(stills->GetHash(3, &after), S_OK);
    EXPECT_EQ(Hex(after.data, 16), Hex(h.data, 16));
    ASSERT_EQ(stills->SetInvalid(3), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        bool v = true;
        return stills->IsValid(3, &v) == S_OK && !v;
    }));

    frame->Release();
    EXPECT_EQ(stills->Unlock(&owner), S_OK);
    EXPECT_EQ(stills->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaSim, ClipFrameAndAudioUploadsAreReportedWithTheirMd5)
{
    IVynSwitcherClip* clip = nullptr;
    ASSERT_EQ(pool->GetClip(1, &clip), S_OK);
    clip->Release();
    Recorder rec;
    ASSERT_EQ(clip->AddCallback(&rec), S_OK);
    ASSERT_EQ(clip->Lock(&owner), S_OK);
    ASSERT_TRUE(WaitFor([&] { return owner.obtained == 1; }));

    IVynSwitcherFrame* frame = Frame(2);
    ASSERT_EQ(clip->UploadFrame(4, frame), S_OK);
    ASSERT_TRUE(rec.WaitEvent("cmpt:f4:c1+f"));
    ASSERT_TRUE(rec.WaitEvent("hash:f4:c1"));
    VynSwitcherHash h;
    EXPECT_EQ(clip->GetFrameHash(4, &h), S_OK);
    EXPECT_EQ(Hex(h.data, 16), StoredMd5(sim::ItemKey(0, 2, 4)));
    frame->Release();

    IVynSwitcherAudio* audio = nullptr;
    ASSERT_EQ(pool->CreateAudio(6 * 4800, &audio), S_OK);
    void* bytes = nullptr;
    ASSERT_EQ(audio->GetBytes(&bytes), S_OK);
    for (uint32_t i = 0; i < audio->GetSize(); ++i)
        static_cast<uint8_t*>(bytes)[i] = uint8_t(i * 7);
    ASSERT_EQ(clip->UploadAudio(CFSTR("Sound"), audio), S_OK);
    ASSERT_TRUE(rec.WaitEvent("cmpt:f-1:c-1+a"));
    ASSERT_TRUE(rec.WaitEvent("ahsh:f-1:c1"));
    EXPECT_EQ(clip->GetAudioHash(&h), S_OK);
    EXPECT_EQ(Hex(h.data, 16), StoredMd5(sim::ItemKey(1, 2, 0)));
    CFStringRef name = nullptr;
    EXPECT_EQ(clip->GetAudioName(&name), S_OK);
    EXPECT_EQ(Str(name), "Sound");
    audio->Release();

    // The clip made valid with its frames; the switcher answers with the status.
    ASSERT_EQ(clip->SetValid(CFSTR("Intro"), 5), S_OK);
    ASSERT_TRUE(rec.WaitEvent("name:f-1:c1"));
    uint32_t frames = 0;
    EXPECT_EQ(clip->GetFrameCount(&frames), S_OK);
    EXPECT_EQ(frames, 5u);

    EXPECT_EQ(clip->Unlock(&owner), S_OK);
    EXPECT_EQ(clip->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaSim, CancelledUploadEndsAsCancelledAndFreesTheStore)
{
    sim::TransferAnswerOptions silent;
    silent.silent = true; // the setup is never answered
    transfers->SetOptions(silent);
    IVynSwitcherStills* stills = nullptr;
    ASSERT_EQ(pool->GetStills(&stills), S_OK);
    stills->Release();
    Recorder rec;
    ASSERT_EQ(stills->AddCallback(&rec), S_OK);
    ASSERT_EQ(stills->Lock(&owner), S_OK);
    ASSERT_TRUE(WaitFor([&] { return owner.obtained == 1; }));
    IVynSwitcherFrame* frame = Frame(3);
    ASSERT_EQ(stills->Upload(2, CFSTR("Never"), frame), S_OK);
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("FTSD"), std::chrono::milliseconds(5000)));
    EXPECT_EQ(stills->CancelTransfer(), S_OK);
    EXPECT_TRUE(rec.WaitEvent("cncl:2+f"));
    double progress = 1;
    EXPECT_EQ(stills->GetProgress(&progress), S_OK);
    EXPECT_EQ(progress, 0);
    // The store is free for the next transfer; the lock stays held.
    transfers->SetOptions(sim::TransferAnswerOptions());
    ASSERT_EQ(stills->Upload(2, CFSTR("Again"), frame), S_OK);
    EXPECT_TRUE(rec.WaitEvent("cmpt:2+f"));
    frame->Release();
    EXPECT_EQ(stills->Unlock(&owner), S_OK);
    EXPECT_EQ(stills->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaSim, FrameBudgetChangeIsReported)
{
    Recorder rec;
    ASSERT_EQ(pool->AddCallback(&rec), S_OK);
    const uint32_t counts[2] = {400, 80};
    ASSERT_EQ(pool->SetClipMaxFrameCounts(2, counts), S_OK);
    ASSERT_TRUE(rec.WaitEvent("MaxCounts"));
    uint32_t got[2] = {};
    EXPECT_EQ(pool->GetClipMaxFrameCounts(2, got), S_OK);
    EXPECT_EQ(got[0], 400u);
    EXPECT_EQ(got[1], 80u);
    EXPECT_EQ(pool->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaSim, PlayersReportAndChangeSourceAndPlayStatus)
{
    IVynSwitcherMediaPlayerIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherMediaPlayer* player = nullptr;
    ASSERT_EQ(it->Next(&player), S_OK);
    it->Release();
    Recorder rec;
    ASSERT_EQ(player->AddCallback(&rec), S_OK);
    ASSERT_EQ(player->SetSource(kVynMediaPlayerSourceTypeClip, 1), S_OK);
    ASSERT_TRUE(rec.WaitEvent("SourceChanged"));
    uint32_t type = 0, index = 0;
    EXPECT_EQ(player->GetSource(&type, &index), S_OK);
    EXPECT_EQ(type, kVynMediaPlayerSourceTypeClip);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(player->SetPlaying(true), S_OK);
    ASSERT_TRUE(rec.WaitEvent("PlayingChanged"));
    bool playing = false;
    EXPECT_EQ(player->GetPlaying(&playing), S_OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(player->RemoveCallback(&rec), S_OK);
    player->Release();
}

// A player's position as the library reports it: one text per report that changes it.
class PlayPositions : public switchertest::TestCallback<IVynSwitcherMediaPlayerCallback> {
public:
    explicit PlayPositions(IVynSwitcherMediaPlayer* p) : player(p) {}
    HRESULT STDMETHODCALLTYPE SourceChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PlayingChanged() override { return Seen(); }
    HRESULT STDMETHODCALLTYPE LoopChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AtBeginningChanged() override { return Seen(); }
    HRESULT STDMETHODCALLTYPE ClipFrameChanged() override { return Seen(); }
    ~PlayPositions() override { WaitFor([&] { return refs <= 1; }); }

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> l(mu);
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> l(mu);
        return events.size();
    }
    bool Has(const std::string& e)
    {
        std::lock_guard<std::mutex> l(mu);
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    // The last report is a stop.
    bool Stopped()
    {
        std::lock_guard<std::mutex> l(mu);
        return !events.empty() && events.back().compare(0, 5, "stop ") == 0;
    }

private:
    HRESULT Seen()
    {
        bool playing = false, beginning = false;
        uint32_t frame = 0;
        player->GetPlaying(&playing);
        player->GetAtBeginning(&beginning);
        player->GetClipFrame(&frame);
        const std::string e = (playing ? "play " : "stop ") + std::to_string(frame) + (beginning ? " begin" : "");
        std::lock_guard<std::mutex> l(mu);
        if (events.empty() || events.back() != e)
            events.push_back(e);
        return S_OK;
    }
    IVynSwitcherMediaPlayer* player;
    std::mutex mu;
    std::vector<std::string> events;
};

// The switcher plays a three-frame clip one frame per frame of its clock, on the tests' fast tick
// and at the video mode's rate (1080i50: 25 frames a second).
class MediaPlayback : public MediaSim, public ::testing::WithParamInterface<bool> {
protected:
    sim::SimOptions Options() const override
    {
        sim::SimOptions o;
        o.frameRatePacing = GetParam();
        return o;
    }
};

TEST_P(MediaPlayback, AClipStopsAtItsEndUnlessItLoops)
{
    s->SendAtom(sim::BuildCatalogueAtom("MPCS", {{"clip", 0}, {"valid", 1}, {"frames", 3}}, {{"name", "Three"}}));
    IVynSwitcherMediaPlayerIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherMediaPlayer* player = nullptr;
    ASSERT_EQ(it->Next(&player), S_OK);
    it->Release();
    PlayPositions seen(player);
    ASSERT_EQ(player->AddCallback(&seen), S_OK);
    // Given back on every way out, before the callback goes.
    struct Held {
        IVynSwitcherMediaPlayer* player;
        PlayPositions* seen;
        ~Held()
        {
            player->RemoveCallback(seen);
            player->Release();
        }
    } held{player, &seen};
    ASSERT_EQ(player->SetSource(kVynMediaPlayerSourceTypeClip, 0), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t type = 0, index = 9;
        return player->GetSource(&type, &index) == S_OK && type == kVynMediaPlayerSourceTypeClip && index == 0;
    }));
    const std::vector<std::string> once{"play 0 begin", "play 1", "play 2", "stop 2"};

    // Played without loop: each frame once, then stopped on the last one.
    ASSERT_EQ(player->SetPlaying(true), S_OK);
    ASSERT_TRUE(WaitFor([&] { return seen.Has("stop 2"); }));
    EXPECT_EQ(seen.Take(), once);
    // Each step belongs to the next frame of the clock and is not sent before that frame starts.
    const std::vector<sim::FramedAtom> steps = s->framedAtoms(sim::FourCC("RCPS"));
    ASSERT_EQ(steps.size(), 3u);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            EXPECT_EQ(steps[i].frame, steps[i - 1].frame + 1);
        EXPECT_GE(steps[i].sent, s->frameClock().TimeOf(steps[i].frame));
    }
    if (GetParam())
        EXPECT_EQ(s->frameClock().period(), std::chrono::milliseconds(40));

    // Play at the end starts the clip again from its beginning.
    ASSERT_EQ(player->SetPlaying(true), S_OK);
    ASSERT_TRUE(WaitFor([&] { return seen.Has("stop 2"); }));
    EXPECT_EQ(seen.Take(), once);

    // Looping: past the last frame it goes on from the first, until stopped.
    ASSERT_EQ(player->SetLoop(true), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        bool loop = false;
        return player->GetLoop(&loop) == S_OK && loop;
    }));
    ASSERT_EQ(player->SetPlaying(true), S_OK);
    ASSERT_TRUE(WaitFor([&] { return seen.Count() >= 7; }));
    ASSERT_EQ(player->SetPlaying(false), S_OK);
    // The player's state says stopped before its callback reports the stop: wait for the report.
    ASSERT_TRUE(WaitFor([&] { return seen.Stopped(); }));
    bool playing = true;
    EXPECT_TRUE(player->GetPlaying(&playing) == S_OK && !playing);
    std::vector<std::string> looped = seen.Take();
    ASSERT_GE(looped.size(), 8u);
    EXPECT_EQ(looped[0], "play 2");
    for (size_t i = 1; i + 1 < looped.size(); ++i) {
        const int frame = int((i + 2) % 3);
        EXPECT_EQ(looped[i], "play " + std::to_string(frame) + (frame == 0 ? " begin" : "")) << i;
    }
    EXPECT_EQ(looped.back().substr(0, 5), "stop ");
}

INSTANTIATE_TEST_SUITE_P(Clocks, MediaPlayback, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Paced" : "FastTick"; });

TEST_F(MediaSim, StillCaptureIsSentWhileAvailable)
{
    IVynSwitcherStills* stills = nullptr;
    ASSERT_EQ(pool->GetStills(&stills), S_OK);
    IVynSwitcherStillCapture* capture = nullptr;
    ASSERT_EQ(stills->QueryInterface(IID_IVynSwitcherStillCapture, reinterpret_cast<LPVOID*>(&capture)), S_OK);
    bool available = false;
    EXPECT_EQ(capture->IsAvailable(&available), S_OK);
    EXPECT_TRUE(available);
    EXPECT_EQ(capture->CaptureStill(), S_OK);
    EXPECT_TRUE(WaitFor([&] { return media->captures() == 1; }));
    capture->Release();
    // The switcher keeps the capture in the first empty slot (here slot 0, of the mode's size)
    // and reports it.
    EXPECT_TRUE(WaitFor([&] {
        bool valid = false;
        CFStringRef n = nullptr;
        return stills->IsValid(0, &valid) == S_OK && valid && stills->GetName(0, &n) == S_OK && Str(n) == "Capture 1";
    }));
    sim::StoredItem item;
    ASSERT_TRUE(transfers->GetItem(sim::ItemKey(0, 0, 0), item));
    EXPECT_EQ(item.bytes.size(), size_t(1920) * 1080 * 4);
    EXPECT_EQ(item.name, "Capture 1");
    stills->Release();
}

} // namespace
