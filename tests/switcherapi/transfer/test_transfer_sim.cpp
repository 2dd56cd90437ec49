// End to end: a root connected to the simulated switcher on loopback moves stills, clip frames,
// clip audio, labels and macros both ways through the transfer engine.
#include "CVynSwitcher.h"
#include "CVynSwitcherAudio.h"
#include "CVynSwitcherMacro.h"
#include "DigestTestSupport.h"
#include "InitialState.h"
#include "VynSwitcherMediaAPI.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"
#include "TransferFrames.h"
#include "TransferQueue.h"
#include "TransferTestSupport.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

using namespace transfertest;
using switchertest::Hex;
using switchertest::Md5sum;
using switchertest::ScratchFile;

namespace {


// A picture with flat areas and noise: runs and single units both.
void FillPicture(uint8_t* p, size_t n, uint32_t seed)
{
    // A fixed seed gives the same noise on each run, so a failing comparison can be repeated.
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i)
        p[i] = (i / 4096) % 97 == 0 ? uint8_t(rng()) : uint8_t(i / 8192);
}

// Connects a real root to a simulated switcher and runs whole transfers. Tests use Lock to take a
// store, Run to carry a transfer to its end, and then compare three views: the events reported,
// the raw messages kept by `s`, and the items and counters kept by `answers`. Start builds
// simulator, answers and root in that order, and TearDown undoes it from the root back.
class TransferSim : public ::testing::Test {
protected:
    void SetUp() override { Start(Stores(sim::Topology::T0(4))); }
    // Room for the stills and clips the tests move items through.
    static sim::Topology Stores(sim::Topology t)
    {
        t.stills = 4;
        t.clips = 2;
        return t;
    }
    // Kept apart from SetUp so that a derived fixture can start the simulator with another
    // topology.
    void Start(sim::Topology t)
    {
        VynInstallTransferFeatures();
        TransferQueue::SetInactivityLimitMs(10000);
        s = std::make_unique<sim::SimSwitcher>(t);
        ASSERT_TRUE(s->Start());
        // Attached before the root connects, so transfer messages have an answerer from the start
        // of the connection.
        answers = std::make_unique<sim::SimTransferAnswers>(*s);
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        uint32_t reason = 0;
        ASSERT_EQ(root->Connect("127.0.0.1:" + std::to_string(s->port()), &reason), S_OK);
    }
    void TearDown() override
    {
        // The root goes first, while the simulator is still running, and is waited for, since it
        // also holds the lock callback that belongs to this fixture.
        if (root)
            root->Release();
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
        // The answers were built on the simulator, so they are dropped before it stops.
        answers.reset();
        if (s)
            s->Stop();
    }
    // Takes a store's lock the way a caller does, through the media pool (the pool gives back a
    // lock nobody asked it for); the pool keeps it until the root goes.
    void Lock(uint16_t store)
    {
        IVynSwitcherMediaPool* pool = nullptr;
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&pool)), S_OK);
        HRESULT r = E_FAIL;
        if (store == 0) {
            IVynSwitcherStills* stills = nullptr;
            ASSERT_EQ(pool->GetStills(&stills), S_OK);
            r = stills->Lock(&lockCallback);
            stills->Release();
        } else {
            IVynSwitcherClip* clip = nullptr;
            // Store 0 is the stills and clips follow from store 1, while the pool counts clips
            // from 0: store 2 is clip 1.
            ASSERT_EQ(pool->GetClip(store - 1u, &clip), S_OK);
            r = clip->Lock(&lockCallback);
            clip->Release();
        }
        // Released before the result is checked, because a failing ASSERT leaves the function and
        // would skip the release.
        pool->Release();
        ASSERT_EQ(r, S_OK);
        // Both sides have to agree before an upload starts: the simulator shows the store as
        // locked and the root has passed the news on to the callback. The counter then goes back
        // to 0, so another Lock waits for its own news.
        ASSERT_TRUE(WaitFor([&] { return answers->IsLocked(store); }));
        ASSERT_TRUE(WaitFor([&] { return lockCallback.obtained.load() > 0; }));
        lockCallback.obtained = 0;
    }
    // Runs a transfer to its end and returns the terminal event.
    std::string Run(IVynSwitcherTransfer* t, TransferEvents& events)
    {
        // Checks here are EXPECT because ASSERT needs a function that returns void. The callback
        // stays registered, so the caller must remove it before `events` goes out of scope.
        EXPECT_EQ(t->AddCallback(&events), S_OK);
        EXPECT_EQ(t->Queue(), S_OK);
        // An empty string means that no end came within 20 seconds; it matches neither "complete"
        // nor "failed", so the caller's check fails.
        std::string end = events.WaitEnd(20000);
        if (end.empty())
            t->Cancel(); // no further reports reach the events
        return end;
    }
    IVynSwitcherFrame* Frame(uint32_t format, uint32_t seed)
    {
        HRESULT r = S_OK;
        IVynSwitcherFrame* f = VynTransferFrames::Create(r, format, 1920, 1080);
        VynTransferFrames::Info info;
        // A null frame stops the test before Describe is called on it. The caller gives the frame
        // back with VynTransferFrames::Release.
        EXPECT_TRUE(f && VynTransferFrames::Describe(f, info));
        if (f)
            FillPicture(info.bytes, uint64_t(info.rowBytes) * info.height, seed);
        return f;
    }

    struct LockCallback : switchertest::TestCallback<IVynSwitcherLockCallback> {
        HRESULT STDMETHODCALLTYPE Obtained() override
        {
            ++obtained;
            return S_OK;
        }
        // Atomic because the test polls it while the callback may be counting.
        std::atomic<int> obtained{0};
    };

    LockCallback lockCallback; // outlives the root, which releases it
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimTransferAnswers> answers;
    CVynSwitcher* root = nullptr;
};

TEST_F(TransferSim, StillUploadWithinCreditsStoresBytesWhoseMd5IsTheFinaliseHash)
{
    // The upload needs the store's lock; the next test shows that it fails without it.
    Lock(0);
    IVynSwitcherFrame* frame = Frame(VynFourCC("yuva"), 1);
    auto* up = new CVynSwitcherTransferUploadFrame(root);
    CFStringRef name = CFStringCreateWithCString(nullptr, "Still 3", kCFStringEncodingUTF8);
    ASSERT_EQ(up->prepareUpload(frame, name, 0, 3), S_OK);
    // The name is released before the transfer runs, so the upload must hold on to it; the
    // finalise message is checked for it below.
    CFRelease(name);
    TransferEvents events;
    EXPECT_EQ(Run(up, events), "complete");

    sim::TransferStats st = answers->stats();
    EXPECT_EQ(st.creditViolations, 0);
    EXPECT_EQ(st.hashMismatches, 0);
    // More than one data message is needed for the credit check to mean something.
    EXPECT_GT(st.dataReceived, 1);
    // The announced size is width x height x 4; every data message fits a 1396-byte chunk.
    auto setups = s->atoms(VynFourCC("FTSD"));
    ASSERT_EQ(setups.size(), 1u);
    // 1920 x 1080 x 4 is 8294400 bytes, the size before coding.
    EXPECT_EQ(sim::Get32(setups[0].bytes, 16), 1920u * 1080u * 4u);
    EXPECT_EQ(sim::Get8(setups[0].bytes, 21), 1);
    // 1392 bytes are 174 units of 8, the most whole units that fit in 1396.
    for (const auto& a : s->atoms(VynFourCC("FTDa")))
        EXPECT_LE(sim::Get16(a.bytes, 10), 1392u);

    {
        const ScratchFile file("ixor-still");
        ASSERT_TRUE(file.ok());
        // An item key is made of kind, store and index. These tests use kind 0 for frames, 1 for
        // audio, 2 for labels and 3 for macros; labels and macros have 0xFFFF as their store.
        ASSERT_TRUE(answers->DumpItem(sim::ItemKey(0, 0, 3), file.path()));
        auto fin = s->atoms(VynFourCC("FTFD"));
        ASSERT_EQ(fin.size(), 1u);
        // The hash at 202 covers the picture as stored, before coding. Hashing the coded bytes
        // would not match this file.
        EXPECT_EQ(Md5sum(file.path()), Hex(fin[0].bytes.data() + 202, 16));
        EXPECT_EQ(sim::GetText(fin[0].bytes, 10, 64), "Still 3");
    }

    // Stored exactly as sent, and completion only after the switcher's "FTDC".
    sim::StoredItem item;
    ASSERT_TRUE(answers->GetItem(sim::ItemKey(0, 0, 3), item));
    VynTransferFrames::Info info;
    VynTransferFrames::Describe(frame, info);
    ASSERT_EQ(item.bytes.size(), size_t(1920) * 1080 * 4);
    EXPECT_EQ(std::memcmp(item.bytes.data(), info.bytes, item.bytes.size()), 0);
    auto progress = events.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(up->RemoveCallback(&events), S_OK);
    up->Release();
    VynTransferFrames::Release(frame);
    // One reference is left, the object's own, so neither the transfer nor the queue still points
    // at this stack object.
    EXPECT_EQ(events.refs, 1);
}

TEST_F(TransferSim, StillUploadWithoutTheLockFails)
{
    IVynSwitcherFrame* frame = Frame(VynFourCC("yuva"), 2);
    auto* up = new CVynSwitcherTransferUploadFrame(root);
    CFStringRef name = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    // Preparing succeeds without the lock; the refusal comes once the transfer runs.
    ASSERT_EQ(up->prepareUpload(frame, name, 0, 1), S_OK);
    CFRelease(name);
    TransferEvents events;
    EXPECT_EQ(Run(up, events), "failed");
    up->RemoveCallback(&events);
    up->Release();
    VynTransferFrames::Release(frame);
}

// Uploads an item and downloads it again; the bytes must come back unchanged.
TEST_F(TransferSim, ClipFrameRoundTripsByteExactly)
{
    // Store 1 is the first clip, and 12 below is the frame's index within it.
    Lock(1);
    IVynSwitcherFrame* frame = Frame(VynFourCC("yuva"), 7);
    auto* up = new CVynSwitcherTransferUploadFrame(root);
    CFStringRef name = CFStringCreateWithCString(nullptr, "Clip frame", kCFStringEncodingUTF8);
    ASSERT_EQ(up->prepareUpload(frame, name, 1, 12), S_OK);
    CFRelease(name);
    TransferEvents ev;
    ASSERT_EQ(Run(up, ev), "complete");
    up->RemoveCallback(&ev);
    up->Release();

    auto* down = new CVynSwitcherTransferDownloadFrame(root, 1, 12, true, VynSwitcherHash{});
    TransferEvents dev;
    ASSERT_EQ(Run(down, dev), "complete");
    IVynSwitcherFrame* got = nullptr;
    // Hands over a frame that this test must release, apart from the release of the download
    // itself.
    ASSERT_EQ(down->GetDownloadedFrame(&got), S_OK);
    VynTransferFrames::Info a, b;
    ASSERT_TRUE(VynTransferFrames::Describe(frame, a) && VynTransferFrames::Describe(got, b));
    EXPECT_EQ(b.pixelFormat, VynFourCC("yuva"));
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, size_t(a.rowBytes) * a.height), 0);
    // Every data message of the download was acknowledged.
    EXPECT_EQ(answers->stats().acks, answers->stats().downloadsSent);
    EXPECT_EQ(answers->stats().zeroCountRuns, 0);
    down->RemoveCallback(&dev);
    down->Release();
    VynTransferFrames::Release(got);
    VynTransferFrames::Release(frame);
}

TEST_F(TransferSim, FrameDownloadWithARunSplitAcrossMessages)
{
    sim::TransferAnswerOptions o;
    o.splitRun = true;
    // Set before the download is queued, since it changes how the simulator cuts its data
    // messages.
    answers->SetOptions(o);
    sim::StoredItem item;
    // The item is put straight into the simulator, so no upload and no lock are involved. Its
    // first 4096 bytes change all the time and give 512 plain units; the flat rest, 1036288 units,
    // can be coded as runs.
    item.bytes.assign(size_t(1920) * 1080 * 4, 0x40);
    for (size_t i = 0; i < 4096; ++i)
        item.bytes[i] = uint8_t(i * 7);
    answers->SetItem(sim::ItemKey(0, 0, 2), item);
    auto* down = new CVynSwitcherTransferDownloadFrame(root, 0, 2, true, VynSwitcherHash{});
    TransferEvents ev;
    ASSERT_EQ(Run(down, ev), "complete");
    IVynSwitcherFrame* got = nullptr;
    ASSERT_EQ(down->GetDownloadedFrame(&got), S_OK);
    VynTransferFrames::Info b;
    ASSERT_TRUE(VynTransferFrames::Describe(got, b));
    EXPECT_EQ(std::memcmp(item.bytes.data(), b.bytes, item.bytes.size()), 0);
    down->RemoveCallback(&ev);
    down->Release();
    VynTransferFrames::Release(got);
}

// One switcher model with the byte order that its stored audio is expected to have.
struct AudioCase {
    uint8_t model;
    bool reversed; // little-endian models get every 32-bit word reversed
};

class TransferSimAudio : public TransferSim, public ::testing::WithParamInterface<AudioCase> {
protected:
    // Replaces the base SetUp, as calling that too would start a second simulator. The model has
    // to be set before Start, because the root connects there.
    void SetUp() override
    {
        sim::Topology t = sim::Topology::T0(4);
        t.model = GetParam().model;
        Start(Stores(t));
    }
};

TEST_P(TransferSimAudio, AudioRoundTripsAndTheWireOrderFollowsTheModel)
{
    // Store 2 is the second clip; its audio is covered by the same lock as its frames.
    Lock(2);
    const uint32_t size = 6 * 1001; // padded to 6012 bytes
    CVynSwitcherAudio* audio = CVynSwitcherAudio::CreateInstance(size);
    ASSERT_NE(audio, nullptr);
    void* bytes = nullptr;
    // This points into the audio object's own memory. `p` is compared with the download at the
    // end, so the audio is released last.
    audio->GetBytes(&bytes);
    auto* p = static_cast<uint8_t*>(bytes);
    // 13 is odd, so 256 neighbouring bytes all have different values and any swap within a word
    // shows.
    for (uint32_t i = 0; i < size; ++i)
        p[i] = uint8_t(i * 13 + 1);
    auto* up = new CVynSwitcherTransferUploadAudio(root);
    CFStringRef name = CFStringCreateWithCString(nullptr, "Track", kCFStringEncodingUTF8);
    ASSERT_EQ(up->prepareUpload(name, 2, audio), S_OK);
    CFRelease(name);
    TransferEvents ev;
    ASSERT_EQ(Run(up, ev), "complete");
    up->RemoveCallback(&ev);
    up->Release();

    sim::StoredItem stored;
    ASSERT_TRUE(answers->GetItem(sim::ItemKey(1, 2, 0), stored));
    ASSERT_EQ(stored.bytes.size(), 6012u);
    for (uint32_t i = 0; i < size; ++i) {
        // Mirrors the position within its 4-byte word: byte 0 is found at 3 and byte 5 at 4 + 3 -
        // 1 = 6. The last byte, 6005, lands at 6006, which exists only because of the padding to
        // 6012.
        const uint32_t at = GetParam().reversed ? (i & ~3u) + 3 - (i & 3) : i;
        ASSERT_EQ(stored.bytes[at], p[i]) << i;
    }
    auto entries = s->atoms(VynFourCC("FTFD"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::memcmp(entries[0].bytes.data() + 202, stored.hash, 16), 0);

    auto* down = new CVynSwitcherTransferDownloadAudio(root, 2);
    TransferEvents dev;
    ASSERT_EQ(Run(down, dev), "complete");
    IVynSwitcherAudio* got = nullptr;
    ASSERT_EQ(down->GetDownloadedTrack(&got), S_OK);
    ASSERT_NE(got, nullptr);
    // The download has the padded size; the caller's 6006 bytes are not restored as a length.
    ASSERT_EQ(got->GetSize(), 6012u);
    void* gb = nullptr;
    got->GetBytes(&gb);
    // Compared directly for both models, so the download has undone the reversal. Just `size`
    // bytes are compared, since `p` ends before the padding.
    EXPECT_EQ(std::memcmp(gb, p, size), 0);
    got->Release();
    down->RemoveCallback(&dev);
    down->Release();
    audio->Release();
}

// The topology is the same for both; the model number alone decides the order.
INSTANTIATE_TEST_SUITE_P(Models, TransferSimAudio, ::testing::Values(AudioCase{1, false}, AudioCase{4, true}));

TEST_F(TransferSim, MacroRoundTripsAndIsReported)
{
    // No lock is taken here: macros transfer without one.
    CVynSwitcherMacro* macro = CVynSwitcherMacro::Create(5000);
    void* bytes = nullptr;
    macro->GetBytes(&bytes);
    for (int i = 0; i < 5000; ++i)
        static_cast<uint8_t*>(bytes)[i] = uint8_t(i ^ 0x5A);
    CFStringRef name = CFStringCreateWithCString(nullptr, "Opener", kCFStringEncodingUTF8);
    CFStringRef note = CFStringCreateWithCString(nullptr, "Cut to camera 2", kCFStringEncodingUTF8);
    CVynSwitcherTransferMacro* up = CVynSwitcherTransferMacro::Upload(root, macro, 7, name, note);
    // Name and note are dropped before queueing, so the upload must keep what it needs; the note
    // is looked up in the finalise message below.
    CFRelease(name);
    CFRelease(note);
    ASSERT_NE(up, nullptr);
    TransferEvents ev;
    ASSERT_EQ(up->AddCallback(&ev), S_OK);
    ASSERT_EQ(up->Queue(), S_OK);
    ASSERT_EQ(ev.WaitEnd(), "complete");
    double progress = 0;
    EXPECT_EQ(up->GetProgress(&progress), S_OK);
    // The progress can still be read after the end and stays at 1.
    EXPECT_EQ(progress, 1.0);
    up->RemoveCallback(&ev);
    up->Release();
    auto fin = s->atoms(VynFourCC("FTFD"));
    ASSERT_EQ(fin.size(), 1u);
    // The note follows the 64-byte name, which starts at 10, so it begins at 74. Its 128 bytes
    // reach up to the hash at 202.
    EXPECT_EQ(sim::GetText(fin[0].bytes, 74, 128), "Cut to camera 2");

    CVynSwitcherTransferMacro* down = CVynSwitcherTransferMacro::Download(root, 7);
    TransferEvents dev;
    ASSERT_EQ(down->AddCallback(&dev), S_OK);
    ASSERT_EQ(down->Queue(), S_OK);
    ASSERT_EQ(dev.WaitEnd(), "complete");
    IVynSwitcherMacro* got = nullptr;
    ASSERT_EQ(down->GetMacro(&got), S_OK);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->GetSize(), 5000u);
    void* gb = nullptr;
    got->GetBytes(&gb);
    // `bytes` still points into the uploaded macro, which is why that one is released last.
    EXPECT_EQ(std::memcmp(gb, bytes, 5000), 0);
    got->Release();
    down->RemoveCallback(&dev);
    down->Release();
    macro->Release();
}

TEST_F(TransferSim, LabelUploadIsStoredAsRendered)
{
    std::vector<uint8_t> image(28800);
    // Of each 1600 bytes, the first 320 hold changing values and the other 1280 are 0, so the
    // label has long runs as well as plain units.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i / 320) % 5 == 0 ? i : 0);
    auto* label = new CVynSwitcherTransferUploadLabel(root);
    ASSERT_EQ(label->prepareUpload(3, image.data(), uint32_t(image.size())), S_OK);
    TransferEvents ev;
    ASSERT_EQ(Run(label, ev), "complete");
    sim::StoredItem item;
    // Labels are stored under their input number, here 3, and like macros they need no lock.
    ASSERT_TRUE(answers->GetItem(sim::ItemKey(2, 0xFFFF, 3), item));
    EXPECT_EQ(item.bytes, image);
    label->RemoveCallback(&ev);
    label->Release();
}

TEST_F(TransferSim, SilentSwitcherFailsTheTransferAndTheQueueMovesOn)
{
    // Short enough for two time-outs in a row to fit into the waits below.
    TransferQueue::SetInactivityLimitMs(300);
    sim::TransferAnswerOptions o;
    o.silent = true;
    answers->SetOptions(o);
    std::vector<uint8_t> image(28800, 1);
    auto* first = new CVynSwitcherTransferUploadLabel(root);
    auto* second = new CVynSwitcherTransferUploadLabel(root);
    ASSERT_EQ(first->prepareUpload(1, image.data(), 28800), S_OK);
    ASSERT_EQ(second->prepareUpload(2, image.data(), 28800), S_OK);
    TransferEvents a, b;
    first->AddCallback(&a);
    second->AddCallback(&b);
    ASSERT_EQ(first->Queue(), S_OK);
    ASSERT_EQ(second->Queue(), S_OK);
    EXPECT_EQ(a.WaitEnd(), "failed");
    // The time-out also sends a cancel to the switcher, although nothing came back from it.
    ASSERT_TRUE(s->WaitForAtomCount(1, std::chrono::milliseconds(2000), VynFourCC("FTAD")));
    // The queue moves on to the next transfer, which meets the same silence.
    ASSERT_TRUE(s->WaitForAtomCount(2, std::chrono::milliseconds(2000), VynFourCC("FTSD")));
    EXPECT_EQ(b.WaitEnd(), "failed");
    EXPECT_EQ(a.Ends().size(), 1u);
    first->RemoveCallback(&a);
    second->RemoveCallback(&b);
    first->Release();
    second->Release();
    // TearDown of this fixture does not restore the limit. Start sets it as well, which covers an
    // early exit, but other fixtures would see the short value.
    TransferQueue::SetInactivityLimitMs(10000);
}

TEST_F(TransferSim, OversizeDownloadDataFailsTheTransferAndKeepsTheConnection)
{
    sim::TransferAnswerOptions o;
    o.oversizeData = true;
    answers->SetOptions(o);
    sim::StoredItem item;
    item.bytes.assign(3000, 9);
    // Placed directly in the simulator, so both downloads read the same item and differ just in
    // the options.
    answers->SetItem(sim::ItemKey(3, 0xFFFF, 4), item);
    CVynSwitcherTransferMacro* down = CVynSwitcherTransferMacro::Download(root, 4);
    TransferEvents ev;
    down->AddCallback(&ev);
    ASSERT_EQ(down->Queue(), S_OK);
    EXPECT_EQ(ev.WaitEnd(), "failed");
    down->RemoveCallback(&ev);
    down->Release();

    // Default options bring back normal answers. The second download uses the same root without
    // reconnecting, so its success shows that the bad data ended one transfer and not the
    // connection.
    answers->SetOptions(sim::TransferAnswerOptions());
    CVynSwitcherTransferMacro* again = CVynSwitcherTransferMacro::Download(root, 4);
    TransferEvents ev2;
    again->AddCallback(&ev2);
    ASSERT_EQ(again->Queue(), S_OK);
    EXPECT_EQ(ev2.WaitEnd(), "complete");
    again->RemoveCallback(&ev2);
    again->Release();
}

} // namespace
