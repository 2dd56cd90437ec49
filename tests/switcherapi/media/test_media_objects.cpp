// The media pool objects fed switcher messages through the parser: validity of the initial state,
// still and clip entries, the lock protocol of every store, the clip frame budget, media players
// and still capture; malformed and out-of-range messages change nothing.
#include "MediaTestSupport.h"

using namespace mediatest;

namespace {

// Stands for a whole 16-byte hash by one repeated byte, so an entry fed with 0xAB is checked
// against Hash(0xAB), and a cleared slot against Hash(0).
std::vector<uint8_t> Hash(uint8_t b) { return std::vector<uint8_t>(16, b); }

// Copies the fixed array into a vector so that EXPECT_EQ compares the 16 bytes and not two
// addresses.
std::vector<uint8_t> HashOf(const VynSwitcherHash& h) { return std::vector<uint8_t>(h.data, h.data + 16); }

// ---------------------------------------------------------------------------------------------
// Initial state

struct ValidityCase {
    const char* name;
    uint8_t clips;
    // Read only when clips is not zero. The 0 for NoClips is therefore never compared, while the 0
    // for FiveClips is a real expectation: the fifth clip has no frame slots.
    uint32_t maxFramesOfLast; // of the last clip
};

// MediaRoot already is a gtest fixture, so only the parameter interface is added. Deriving from
// TestWithParam instead would bring in a second testing::Test base.
class MediaValidity : public MediaRoot, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(MediaValidity, InitialStateCompletesAndEveryObjectIsValid)
{
    const ValidityCase& c = GetParam();
    sim::Topology t = MediaTopology(c.clips);
    Connect(t);
    EXPECT_TRUE(Pool()->IsValid());
    EXPECT_TRUE(root->IsEverythingValid());
    // Starts at a value that no case expects, so a getter that returns S_OK without writing its
    // result fails the next comparison.
    uint32_t n = 99;
    EXPECT_EQ(Pool()->GetClipCount(&n), S_OK);
    EXPECT_EQ(n, c.clips);
    EXPECT_EQ(Stills()->GetCount(&n), S_OK);
    EXPECT_EQ(n, 5u);
    // With no clips, c.clips - 1 would ask for clip -1, so the frame count is checked only when a
    // last clip exists.
    if (c.clips) {
        EXPECT_EQ(Clip(c.clips - 1)->GetMaxFrameCount(&n), S_OK);
        EXPECT_EQ(n, c.maxFramesOfLast);
    }
    // A player's source arrived; its play status only matters with clips.
    uint32_t type = 0, index = 9;
    EXPECT_EQ(Player(1)->GetSource(&type, &index), S_OK);
    EXPECT_EQ(type, kVynMediaPlayerSourceTypeStill);
    EXPECT_EQ(index, 1u);
}

INSTANTIATE_TEST_SUITE_P(Models, MediaValidity,
                         ::testing::Values(ValidityCase{"TwoClips", 2, 240}, ValidityCase{"NoClips", 0, 0},
                                           ValidityCase{"FiveClips", 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaRoot, EachMissingReportKeepsThePoolInvalid)
{
    // Leave out one message of the dump at a time: the pool (or a player) must wait for it.
    struct Missing {
        uint32_t code;
        // Stores are numbered with the stills as 0 and clip n as n + 1, so the LKST case with
        // store 2 leaves out the lock status of clip 1.
        uint16_t store; // for LKST
    };
    const Missing cases[] = {{VynFourCC("_mpl"), 0}, {VynFourCC("LKST"), 0}, {VynFourCC("LKST"), 2},
                             {VynFourCC("MPSp"), 0}, {VynFourCC("MPCS"), 0}, {VynFourCC("MPAS"), 0},
                             {VynFourCC("CapA"), 0}};
    for (const Missing& m : cases) {
        // Reports add up in the objects, so a pool completed by one case would spoil the next. The
        // fixture is rebuilt by hand here; gtest's own SetUp pairs with the first TearDown, and
        // its final TearDown with the last SetUp.
        TearDown();
        SetUp();
        bool skipped = false;
        for (const Bytes& a : sim::BuildInitialState(MediaTopology())) {
            const uint32_t code = sim::AtomCode(a);
            // Drops the first match only: where a code occurs several times in the dump, the later
            // messages still arrive, and the one gap must be enough to keep the pool invalid. The
            // store is read from offset 8 for LKST alone, since other messages have other data
            // there.
            if (!skipped && code == m.code && (code != VynFourCC("LKST") || sim::Get16(a, 8) == m.store)) {
                skipped = true;
                continue;
            }
            Feed(a);
        }
        // Guards against an empty proof: if the dump never held the message, nothing was left out
        // and the checks below would say nothing about it.
        ASSERT_TRUE(skipped) << Code(m.code);
        EXPECT_FALSE(Pool()->IsValid()) << Code(m.code) << " " << m.store;
        EXPECT_FALSE(root->IsEverythingValid()) << Code(m.code);
    }
}

// ---------------------------------------------------------------------------------------------
// Stills

TEST_F(MediaRoot, StillEntriesStoreSlotsAndNotifyWhatChanged)
{
    Connect();
    Recorder rec;
    ASSERT_EQ(Stills()->AddCallback(&rec), S_OK);
    // Subscribing announces the lock state at once. Taking that event here keeps it out of the
    // comparisons that follow.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"lidl:-1"});

    Feed(FrameEntry(0, 3, true, 0xAB, "Logo"));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:3", "hash:3", "name:3"}));
    bool valid = false;
    VynSwitcherHash h;
    EXPECT_EQ(Stills()->IsValid(3, &valid), S_OK);
    EXPECT_TRUE(valid);
    CFStringRef name = nullptr;
    EXPECT_EQ(Stills()->GetName(3, &name), S_OK);
    EXPECT_EQ(Str(name), "Logo");
    EXPECT_EQ(Stills()->GetHash(3, &h), S_OK);
    EXPECT_EQ(HashOf(h), Hash(0xAB));

    // The same entry again changes nothing.
    Feed(FrameEntry(0, 3, true, 0xAB, "Logo"));
    EXPECT_TRUE(rec.Take().empty());

    // Marked invalid with a name: the slot keeps the empty name and a zero hash, and "name" is
    // told because the stored name differs from the message's bytes.
    Feed(FrameEntry(0, 3, false, 0xAB, "Other"));
    // There is no "hash" event although the stored hash goes from 0xAB to zero. The entry was
    // built with 0xAB again, which equals what the slot held, and the comparison is with the
    // message and not with what ends up stored.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:3", "name:3"}));
    EXPECT_EQ(Stills()->GetName(3, &name), S_OK);
    EXPECT_EQ(Str(name), "");
    EXPECT_EQ(Stills()->GetHash(3, &h), S_OK);
    EXPECT_EQ(HashOf(h), Hash(0));

    // A slot beyond the five stills, or a name that is not UTF-8, is ignored.
    Feed(FrameEntry(0, 5, true, 0x11, "Far"));
    Feed(FrameEntry(0, 1, true, 0x11, "\xC3\x28"));
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(Stills()->IsValid(1, &valid), S_OK);
    EXPECT_FALSE(valid);
    // Five stills give slots 0 to 4, so 5 is the first index out of range. The getters report it,
    // while a message for the same slot is dropped silently.
    EXPECT_EQ(Stills()->IsValid(5, &valid), E_INVALIDARG);
    EXPECT_EQ(Stills()->GetName(5, &name), E_INVALIDARG);
    EXPECT_EQ(Stills()->GetHash(0, nullptr), E_POINTER);
    // The recorder lives on this test's stack and the fixture's objects outlive the body, so it
    // must be unsubscribed before the function ends.
    EXPECT_EQ(Stills()->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaRoot, StillSettersSendTheirMessagesAndChangeNothingLocally)
{
    Connect();
    // Throws away what was sent while connecting, so the count of messages below starts from zero.
    TakeSent();
    std::string longName(70, 'x');
    longName.replace(62, 2, "\xC3\xA9"); // a two-byte character across the field's end
    CFStringRef name = NewString(longName);
    EXPECT_EQ(Stills()->SetName(2, name), S_OK);
    EXPECT_EQ(Stills()->SetName(5, name), E_INVALIDARG);
    EXPECT_EQ(Stills()->SetName(2, nullptr), E_POINTER);
    CFRelease(name);
    EXPECT_EQ(Stills()->SetInvalid(4), S_OK);
    EXPECT_EQ(Stills()->SetInvalid(5), E_INVALIDARG);
    // Five calls were made and two messages are expected: a refused index or a null name must fail
    // before anything goes out.
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sim::AtomCode(sent[0]), VynFourCC("SMPS"));
    EXPECT_EQ(sent[0].size(), 76u);
    EXPECT_EQ(sim::Get8(sent[0], 8), 2);
    // The name field takes 64 bytes from offset 9: 62 times 'x' and then both bytes of the
    // two-byte character at positions 62 and 63. The six remaining 'x' are cut, and the byte right
    // after the field, at 9 + 64 = 73, stays zero.
    EXPECT_EQ(sim::GetText(sent[0], 9, 64), longName.substr(0, 64));
    EXPECT_EQ(sim::Get8(sent[0], 73), 0);
    EXPECT_EQ(sim::AtomCode(sent[1]), VynFourCC("CSTL"));
    EXPECT_EQ(sim::Get8(sent[1], 8), 4);
    // The slot still has its empty name after a successful SetName. A setter is only a request;
    // the stored value changes when the switcher reports an entry for the slot.
    CFStringRef stored = nullptr;
    EXPECT_EQ(Stills()->GetName(2, &stored), S_OK);
    EXPECT_EQ(Str(stored), "");
}

// ---------------------------------------------------------------------------------------------
// The lock protocol, the same on the stills store and on every clip

struct StoreCase {
    const char* name;
    int clip; // -1 for the stills
};

// Lets one set of tests run against two unrelated interfaces. The helpers choose the stills object
// when the parameter's clip is negative and that clip otherwise, so a test body must go through
// them and never call Stills() or Clip() itself.
class StoreLockTest : public MediaRoot, public ::testing::WithParamInterface<StoreCase> {
protected:
    // Maps the parameter to the store number used in messages: -1 (stills) becomes 0, clip 0
    // becomes 1, clip 1 becomes 2.
    uint16_t Store() const { return uint16_t(GetParam().clip + 1); }
    HRESULT Lock(IVynSwitcherLockCallback* cb)
    {
        return GetParam().clip < 0 ? Stills()->Lock(cb) : Clip(GetParam().clip)->Lock(cb);
    }
    HRESULT Unlock(IVynSwitcherLockCallback* cb)
    {
        return GetParam().clip < 0 ? Stills()->Unlock(cb) : Clip(GetParam().clip)->Unlock(cb);
    }
    HRESULT AddCallback(Recorder* r)
    {
        return GetParam().clip < 0 ? Stills()->AddCallback(r) : Clip(GetParam().clip)->AddCallback(r);
    }
    HRESULT RemoveCallback(Recorder* r)
    {
        return GetParam().clip < 0 ? Stills()->RemoveCallback(r) : Clip(GetParam().clip)->RemoveCallback(r);
    }
    // Builds the text a Recorder notes for a lock event. Stills events carry one index and clip
    // events a frame and a clip, so "lidl" is expected as "lidl:-1" for the stills and as
    // "lidl:f-1:c1" for clip 1.
    std::string LockEvent(const char* e)
    {
        return GetParam().clip < 0 ? std::string(e) + ":-1"
                                   : std::string(e) + ":f-1:c" + std::to_string(GetParam().clip);
    }
    // Every transfer the store offers, none of which may start without the lock.
    std::vector<HRESULT> Transfers(IVynSwitcherFrame* frame, IVynSwitcherAudio* audio)
    {
        // Indexes, names and the frame count are in range here, and the caller passes a frame of
        // the right size, so the missing lock is the one reason left for a refusal. The braced
        // list makes every call in order, and the caller checks each result.
        if (GetParam().clip < 0)
            return {Stills()->Upload(0, CFSTR("x"), frame), Stills()->Download(0)};
        IVynSwitcherClipPrivate* c = Clip(GetParam().clip);
        return {c->UploadFrame(0, frame), c->DownloadFrame(0), c->UploadAudio(CFSTR("a"), audio), c->DownloadAudio(),
                c->SetValid(CFSTR("n"), 1)};
    }
    // The same LOCK message serves both directions: byte 10 is 1 for a request and 0 for a
    // release, after the 16-bit store number at offset 8.
    void ExpectLockMessage(const Bytes& a, uint8_t lock)
    {
        EXPECT_EQ(sim::AtomCode(a), VynFourCC("LOCK"));
        EXPECT_EQ(sim::Get16(a, 8), Store());
        EXPECT_EQ(sim::Get8(a, 10), lock);
    }
};

TEST_P(StoreLockTest, RequestGrantReleaseAndRefusals)
{
    Connect();
    TakeSent();
    EXPECT_EQ(Lock(nullptr), E_POINTER);
    // S_OK means that the request went out, not that the lock is held. The callback hears of the
    // lock when the switcher's grant arrives further down.
    EXPECT_EQ(Lock(&owner), S_OK);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectLockMessage(sent[0], 1);

    // A second request, by anyone, is refused without a message.
    EXPECT_EQ(Lock(&owner), E_FAIL);
    EXPECT_EQ(Lock(&stranger), E_FAIL);
    EXPECT_TRUE(TakeSent().empty());

    // Until the grant, transfers need the lock.
    IVynSwitcherFrame* frame = nullptr;
    IVynSwitcherAudio* audio = nullptr;
    // Full 1920 x 1080, since a frame of another size would be refused for its size in the
    // connected video mode.
    ASSERT_EQ(Pool()->CreateFrame(VynFourCC("yuva"), 1920, 1080, &frame), S_OK);
    ASSERT_EQ(Pool()->CreateAudio(64, &audio), S_OK);
    // A pending request does not count as a lock. The cast turns the unsigned literal into the
    // signed type that the calls return.
    for (HRESULT r : Transfers(frame, audio))
        EXPECT_EQ(r, HRESULT(0x80000009));

    // A grant for another store is not ours.
    Feed(LockObtained(uint16_t(Store() + 7)));
    // The connected topology has stores 0 to 2, so adding 7 gives 7, 8 or 9, which none of them
    // owns. A handler that ignored the store number would raise the count here.
    EXPECT_EQ(owner.obtained, 0);
    Feed(LockObtained(Store()));
    EXPECT_EQ(owner.obtained, 1);
    EXPECT_TRUE(TakeSent().empty());

    // A stranger's release is refused without a message; the owner's goes out.
    EXPECT_EQ(Unlock(&stranger), E_FAIL);
    EXPECT_EQ(Unlock(nullptr), E_POINTER);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Unlock(&owner), S_OK);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectLockMessage(sent[0], 0);
    // Back to a single reference: once the release is sent, the store no longer keeps the callback
    // alive.
    EXPECT_EQ(owner.refs, 1);
    for (HRESULT r : Transfers(frame, audio))
        EXPECT_EQ(r, HRESULT(0x80000009));

    // A grant nobody asked for is given straight back.
    Feed(LockObtained(Store()));
    // Without this answer the switcher would go on treating the store as locked by a client that
    // does not want it, and others could not get it.
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectLockMessage(sent[0], 0);
    frame->Release();
    audio->Release();
}

TEST_P(StoreLockTest, FailedSendLeavesTheLockFree)
{
    Connect();
    // From here the fixture makes each send fail, which tests that the lock state changes only
    // after a message has really gone out.
    sendResult = E_FAIL;
    EXPECT_EQ(Lock(&owner), E_FAIL);
    sendResult = S_OK;
    // Succeeds only if the failed attempt left no pending request behind; otherwise it would be
    // refused like any second request.
    EXPECT_EQ(Lock(&owner), S_OK);
    Feed(LockObtained(Store()));
    sendResult = E_FAIL;
    // The failed release must leave the owner in place. Had the lock been dropped here, the
    // repeated Unlock below would be refused and the switcher would never be told.
    EXPECT_EQ(Unlock(&owner), E_FAIL);
    sendResult = S_OK;
    EXPECT_EQ(Unlock(&owner), S_OK);
}

TEST_P(StoreLockTest, LockStatusIsToldToEverySubscriberAndAnnouncedToNewOnes)
{
    Connect();
    Recorder a, b;
    ASSERT_EQ(AddCallback(&a), S_OK);
    EXPECT_EQ(a.Take(), std::vector<std::string>{LockEvent("lidl")});
    Feed(LockStatus(Store(), true));
    Feed(LockStatus(Store(), true)); // told again, changed or not
    // The neighbouring store must not be heard. For the stills this is store 1, which belongs to
    // clip 0, so a mix-up between stores would show as a third event.
    Feed(LockStatus(uint16_t(Store() + 1), false));
    EXPECT_EQ(a.Take(), (std::vector<std::string>{LockEvent("lbsy"), LockEvent("lbsy")}));
    // A new subscriber makes the state known to all, the old ones included.
    ASSERT_EQ(AddCallback(&b), S_OK);
    EXPECT_EQ(a.Take(), std::vector<std::string>{LockEvent("lbsy")});
    EXPECT_EQ(b.Take(), std::vector<std::string>{LockEvent("lbsy")});
    // Even the refused null callback triggers the announcement to the existing subscribers, as the
    // next line records.
    EXPECT_EQ(AddCallback(nullptr), E_INVALIDARG);
    EXPECT_EQ(a.Take(), std::vector<std::string>{LockEvent("lbsy")});
    EXPECT_EQ(RemoveCallback(&a), S_OK);
    // Removal is not repeatable: a callback that is no longer in the list is reported as an
    // invalid argument.
    EXPECT_EQ(RemoveCallback(&a), E_INVALIDARG);
    EXPECT_EQ(RemoveCallback(&b), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreLockTest,
                         ::testing::Values(StoreCase{"Stills", -1}, StoreCase{"Clip0", 0}, StoreCase{"Clip1", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaRoot, PriorityLocksCarryTheStoreStillAndFlag)
{
    Connect();
    TakeSent();
    EXPECT_EQ(Stills()->PriorityLock(&owner, 3), S_OK);
    EXPECT_EQ(Clip(1)->PriorityLock(&other, true), S_OK);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // Both kinds of store share one layout: store at 8, still index at 10, flag at 12, and a 1 at
    // 13. The stills fill in the index and leave the flag 0; clip 1 goes out as store 2 with index
    // 0 and its flag set.
    for (const Bytes& m : sent)
        EXPECT_EQ(sim::AtomCode(m), VynFourCC("PLCK"));
    EXPECT_EQ(sim::Get16(sent[0], 8), 0);
    EXPECT_EQ(sim::Get16(sent[0], 10), 3);
    EXPECT_EQ(sim::Get8(sent[0], 12), 0);
    EXPECT_EQ(sim::Get8(sent[0], 13), 1);
    EXPECT_EQ(sim::Get16(sent[1], 8), 2);
    EXPECT_EQ(sim::Get16(sent[1], 10), 0);
    EXPECT_EQ(sim::Get8(sent[1], 12), 1);
    EXPECT_EQ(sim::Get8(sent[1], 13), 1);
    // No grant was fed in this test, yet Unlock succeeds: a caller owns the lock from its request
    // on and can withdraw before the switcher has answered.
    EXPECT_EQ(Stills()->Unlock(&owner), S_OK);
    EXPECT_EQ(Clip(1)->Unlock(&other), S_OK);
}

// ---------------------------------------------------------------------------------------------
// Transfers that are refused or end at once

TEST_F(MediaRoot, TransfersOfTheWrongSizeOrOutOfRangeLeaveNoTransferBehind)
{
    Connect(); // 1080i 50: frames must be 1920 x 1080
    ASSERT_EQ(Stills()->Lock(&owner), S_OK);
    Feed(LockObtained(0));
    IVynSwitcherFrame* small = nullptr;
    ASSERT_EQ(Pool()->CreateFrame(VynFourCC("yuva"), 720, 576, &small), S_OK);
    // The same 720 x 576 frame is used three times to show the order of the checks. Alone it gives
    // E_UNEXPECTED, but a bad slot or a null name is reported first, so the size is looked at
    // last.
    EXPECT_EQ(Stills()->Upload(0, CFSTR("s"), small), E_UNEXPECTED);
    EXPECT_EQ(Stills()->Upload(5, CFSTR("s"), small), E_INVALIDARG);
    EXPECT_EQ(Stills()->Upload(0, nullptr, small), E_POINTER);
    EXPECT_EQ(Stills()->Download(5), E_INVALIDARG);
    small->Release();

    // Nothing was left reserved: a download of an empty slot is accepted, and ends as a failure
    // for that slot without a message to the switcher.
    Recorder rec;
    ASSERT_EQ(Stills()->AddCallback(&rec), S_OK);
    // Clears the lock request sent above, so that the loop below sees just what the download
    // causes.
    TakeSent();
    EXPECT_EQ(Stills()->Download(2), S_OK);
    // Download has already returned S_OK, so the failure can reach the caller only as an event,
    // and the test waits for it instead of taking what is there.
    EXPECT_TRUE(rec.WaitEvent("fail:2"));
    for (const Bytes& m : TakeSent())
        EXPECT_NE(sim::AtomCode(m), VynFourCC("FTSU"));
    // Starts at 1 so that the expected 0 must have been written by the call.
    double progress = 1;
    EXPECT_EQ(Stills()->GetProgress(&progress), S_OK);
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(Stills()->RemoveCallback(&rec), S_OK);
    EXPECT_EQ(Stills()->Unlock(&owner), S_OK);
}

TEST_F(MediaRoot, ClipTransferRangesAndAnAudioTrackNeedFrameSlots)
{
    Connect(MediaTopology(5));
    ASSERT_EQ(Clip(0)->Lock(&owner), S_OK);
    ASSERT_EQ(Clip(4)->Lock(&other), S_OK);
    // The grants name stores, not clips: 1 is clip 0 and 5 is clip 4. Both locks are needed so
    // that the refusals below come from the arguments and not from a missing lock.
    Feed(LockObtained(1));
    Feed(LockObtained(5));
    IVynSwitcherAudio* audio = nullptr;
    ASSERT_EQ(Pool()->CreateAudio(64, &audio), S_OK);
    // DownloadFrame takes an index and SetValid a count. With 240 slots the last index is 239, so
    // 240 is refused here, while SetValid accepts 240 further down and refuses 241.
    EXPECT_EQ(Clip(0)->DownloadFrame(240), E_INVALIDARG);
    EXPECT_EQ(Clip(0)->SetValid(CFSTR("n"), 241), E_INVALIDARG);
    EXPECT_EQ(Clip(4)->UploadAudio(CFSTR("a"), audio), E_INVALIDARG); // no frame slots
    EXPECT_EQ(Clip(0)->UploadAudio(nullptr, audio), E_POINTER);
    audio->Release();

    Recorder rec;
    ASSERT_EQ(Clip(0)->AddCallback(&rec), S_OK);
    rec.Take();
    EXPECT_EQ(Clip(0)->DownloadFrame(7), S_OK); // an empty frame: ends at once
    EXPECT_TRUE(rec.WaitEvent("fail:f7:c0"));

    // An upload waits for the switcher's grant (none comes here): one transfer at a time, until
    // it is cancelled.
    IVynSwitcherFrame* frame = nullptr;
    ASSERT_EQ(Pool()->CreateFrame(VynFourCC("yuva"), 1920, 1080, &frame), S_OK);
    EXPECT_EQ(Clip(0)->UploadFrame(3, frame), S_OK);
    // The pending upload blocks the whole clip: a transfer of another kind and one for another
    // frame are both refused, not queued.
    EXPECT_EQ(Clip(0)->DownloadAudio(), E_FAIL);
    EXPECT_EQ(Clip(0)->UploadFrame(4, frame), E_FAIL);
    EXPECT_EQ(Clip(0)->CancelTransfer(), S_OK);
    // Waiting for the cancel event comes before the next call because the clip takes a new
    // transfer only when the old one has ended.
    EXPECT_TRUE(rec.WaitEvent("cncl:f3:c0+f"));
    // Accepted again, so the cancel gave the reservation back. It then ends as a failure because
    // the cancelled upload left frame 3 empty.
    EXPECT_EQ(Clip(0)->DownloadFrame(3), S_OK);
    EXPECT_TRUE(rec.WaitEvent("fail:f3:c0"));
    frame->Release();
    EXPECT_EQ(Clip(0)->RemoveCallback(&rec), S_OK);
    TakeSent();
    EXPECT_EQ(Clip(0)->SetValid(CFSTR("Clip"), 240), S_OK);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sim::AtomCode(sent[0]), VynFourCC("SMPC"));
    EXPECT_EQ(sim::Get8(sent[0], 8), 3);
    EXPECT_EQ(sim::Get8(sent[0], 9), 0);
    EXPECT_EQ(sim::GetText(sent[0], 10, 64), "Clip");
    // The full count goes into the 16-bit field right behind the name, which occupies offsets 10
    // to 73.
    EXPECT_EQ(sim::Get16(sent[0], 74), 240);
    EXPECT_EQ(Clip(0)->Unlock(&owner), S_OK);
    EXPECT_EQ(Clip(4)->Unlock(&other), S_OK);
}

// ---------------------------------------------------------------------------------------------
// Clips

TEST_F(MediaRoot, ClipStatusFrameAndAudioEntriesStoreAndNotify)
{
    Connect();
    Recorder rec;
    ASSERT_EQ(Clip(1)->AddCallback(&rec), S_OK);
    rec.Take();

    // Builds a clip status message, which addresses the clip by its own index and not by store
    // number.
    auto status = [](uint8_t clip, bool valid, const std::string& name, uint16_t frames) {
        Bytes a = MakeAtom("MPCS", 76);
        ByteWriter(a).u8(8, clip).u8(9, valid).text(10, 64, name).u16(74, frames);
        return a;
    };
    Feed(status(1, true, "Intro", 30));
    // The new frame count of 30 has no event of its own, so a listener that needs it has to read
    // it back.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:f-1:c1", "name:f-1:c1"}));
    uint32_t n = 0;
    EXPECT_EQ(Clip(1)->GetFrameCount(&n), S_OK);
    EXPECT_EQ(n, 30u);
    CFStringRef name = nullptr;
    EXPECT_EQ(Clip(1)->GetName(&name), S_OK);
    EXPECT_EQ(Str(name), "Intro");
    // A frame count above the 240 slots stores nothing, yet what differs is told.
    Feed(status(1, false, "Outro", 241));
    // An event does not prove that a value was stored: both are told, but the clip keeps "Intro"
    // and 30. Listeners should ask the getters for the current values.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:f-1:c1", "name:f-1:c1"}));
    EXPECT_EQ(Clip(1)->GetFrameCount(&n), S_OK);
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(Clip(1)->GetName(&name), S_OK);
    EXPECT_EQ(Str(name), "Intro");

    // Frame entries on store 2; one beyond the slots stores nothing but still tells.
    Feed(FrameEntry(2, 5, true, 0x55, ""));
    Feed(FrameEntry(2, 240, true, 0x66, ""));
    Feed(FrameEntry(1, 6, true, 0x77, "")); // clip 0's store
    // Frame 240 is told although it has no slot, unlike an entry beyond the stills, which is
    // silent. Nothing appears for frame 6, whose entry named clip 0's store.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:f5:c1", "hash:f5:c1", "vlid:f240:c1", "hash:f240:c1"}));
    bool valid = false;
    VynSwitcherHash h;
    EXPECT_EQ(Clip(1)->IsFrameValid(5, &valid), S_OK);
    EXPECT_TRUE(valid);
    EXPECT_EQ(Clip(1)->GetFrameHash(5, &h), S_OK);
    EXPECT_EQ(HashOf(h), Hash(0x55));
    EXPECT_EQ(Clip(1)->IsFrameValid(240, &valid), E_INVALIDARG);
    EXPECT_EQ(Clip(1)->IsFrameValid(6, &valid), S_OK);
    EXPECT_FALSE(valid);

    // A run of three hashes from frame 10, one valid flag for all.
    Bytes multi = MakeAtom("MPfM", 14 + 48 + 2);
    ByteWriter w(multi);
    // Gives the store, the shared flag, the first frame and the byte length of the hashes. The
    // number of frames follows from that length: 48 / 16 = 3, so frames 10, 11 and 12.
    w.u8(8, 2).u8(9, 1).u16(10, 10).u16(12, 48);
    for (int i = 0; i < 3; ++i) {
        auto hh = Hash(uint8_t(0xA0 + i));
        // The hashes follow each other without gaps at offsets 14, 30 and 46. Different fill bytes
        // let the check of frame 12 against 0xA2 catch a wrong stride.
        w.bytes(14 + 16 * i, hh.data(), 16);
    }
    Feed(multi);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"vlid:f10:c1", "hash:f10:c1", "vlid:f11:c1", "hash:f11:c1",
                                                    "vlid:f12:c1", "hash:f12:c1"}));
    EXPECT_EQ(Clip(1)->GetFrameHash(12, &h), S_OK);
    EXPECT_EQ(HashOf(h), Hash(0xA2));

    // The audio track.
    Bytes audio = MakeAtom("MPAS", 92);
    auto ah = Hash(0x3C);
    // Byte 8 is the store number here, so 2 means clip 1, whereas the clip status message above
    // carries the clip index 1 for the same clip.
    ByteWriter(audio).u8(8, 2).u8(9, 1).bytes(10, ah.data(), 16).text(26, 64, "Sound");
    Feed(audio);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"avld:f-1:c1", "anme:f-1:c1", "ahsh:f-1:c1"}));
    EXPECT_EQ(Clip(1)->GetAudioName(&name), S_OK);
    EXPECT_EQ(Str(name), "Sound");
    EXPECT_EQ(Clip(1)->GetAudioHash(&h), S_OK);
    EXPECT_EQ(HashOf(h), ah);
    EXPECT_EQ(Clip(1)->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaRoot, MalformedAndMisaddressedMediaMessagesChangeNothing)
{
    Connect();
    Recorder stills, clip;
    ASSERT_EQ(Stills()->AddCallback(&stills), S_OK);
    ASSERT_EQ(Clip(0)->AddCallback(&clip), S_OK);
    stills.Take();
    clip.Take();
    CVynSwitcherMediaPool* pool = Pool();
    // Calls the pool's handler directly, taking the message code from offset 4. These messages
    // must already be in host order, unlike those given to Feed.
    auto route = [&](Bytes host) { pool->HandleRoutedAtom(sim::Get32(host, 4), host.data()); };

    // Host-order messages as handlers receive them, lying about their lengths.
    Bytes fe = FrameEntry(0, 1, true, 0x42, "Name");
    // Claims 200 bytes of name in an entry built with the four of "Name". A handler that took the
    // length as given would read past the message.
    ByteWriter(fe).u16(30, 200);
    route(HostOrder(fe, {10, 30}));
    Bytes feClip = FrameEntry(1, 1, true, 0x42, "");
    // Claims one byte of name in a clip entry that was built without any.
    ByteWriter(feClip).u16(30, 1);
    route(HostOrder(feClip, {10, 30}));
    Bytes multi = MakeAtom("MPfM", 32);
    // Claims 64 bytes, four hashes, but a 32-byte message has 32 - 14 = 18 bytes behind the fixed
    // part, room for one. Frame 0 must stay invalid too, so the run may not be stored in part.
    ByteWriter(multi).u8(8, 1).u8(9, 1).u16(10, 0).u16(12, 64);
    route(HostOrder(multi, {10, 12}));
    // Too short for their fixed parts.
    Bytes shortEntry = MakeAtom("MPfe", 16);
    route(HostOrder(shortEntry, {}));
    Bytes shortMulti = MakeAtom("MPfM", 12);
    ByteWriter(shortMulti).u8(8, 1);
    route(HostOrder(shortMulti, {}));
    // Stores and clips that do not exist.
    route(HostOrder(FrameEntry(9, 1, true, 0x42, ""), {10, 30}));
    Bytes multiStill = MakeAtom("MPfM", 32);
    // The claimed 16 bytes fit into the message, so the store is what must stop it: 0 is the
    // stills, which take no runs of frame hashes.
    ByteWriter(multiStill).u8(8, 0).u8(9, 1).u16(12, 16);
    route(HostOrder(multiStill, {10, 12}));
    Feed(LockStatus(9, true));
    Bytes status = MakeAtom("MPCS", 76);
    ByteWriter(status).u8(8, 7).u8(9, 1);
    Feed(status);
    Bytes audio = MakeAtom("MPAS", 92);
    // Store 0 is the stills, which have no audio track; a handler that simply subtracted 1 to get
    // the clip would end up at -1.
    ByteWriter(audio).u8(8, 0).u8(9, 1);
    Feed(audio);
    ByteWriter(audio).u8(8, 9);
    Feed(audio);

    EXPECT_TRUE(stills.Take().empty());
    EXPECT_TRUE(clip.Take().empty());
    bool valid = true;
    EXPECT_EQ(Stills()->IsValid(1, &valid), S_OK);
    EXPECT_FALSE(valid);
    EXPECT_EQ(Clip(0)->IsFrameValid(1, &valid), S_OK);
    EXPECT_FALSE(valid);
    EXPECT_EQ(Clip(0)->IsFrameValid(0, &valid), S_OK);
    EXPECT_FALSE(valid);
    // The objects were complete before, and a rejected message must not take that away.
    EXPECT_TRUE(root->IsEverythingValid());
    EXPECT_EQ(Stills()->RemoveCallback(&stills), S_OK);
    EXPECT_EQ(Clip(0)->RemoveCallback(&clip), S_OK);
}

// ---------------------------------------------------------------------------------------------
// The clip frame budget

TEST_F(MediaRoot, SetupMessagesNotifyTotalAndCountsSeparately)
{
    Connect();
    Recorder rec;
    ASSERT_EQ(Pool()->AddCallback(&rec), S_OK);
    // Writes the two clip limits and the unassigned rest. The pool's total is their sum, so the
    // three calls below can change the total and the limits independently.
    auto setup = [](uint16_t a, uint16_t b, uint16_t unassigned) {
        Bytes m = MakeAtom("MPSp", 20);
        ByteWriter(m).u16(8, a).u16(10, b).u16(16, unassigned);
        return m;
    };
    // 240 + 240 + 20 = 500 against the former 480: the total changes while both limits stay.
    Feed(setup(240, 240, 20));
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"FrameTotal"});
    // 200 + 280 + 20 is 500 again, so only the split between the clips is told.
    Feed(setup(200, 280, 20));
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"MaxCounts"});
    // 100 + 100 + 0 = 200 changes both, and the total is told first.
    Feed(setup(100, 100, 0));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"FrameTotal", "MaxCounts"}));
    uint32_t counts[2] = {}, total = 0, n = 0;
    EXPECT_EQ(Pool()->GetClipMaxFrameCounts(2, counts), S_OK);
    EXPECT_EQ(counts[0], 100u);
    // The count must fit the number of clips. It has to be refused before anything is written,
    // since the array has room for two values.
    EXPECT_EQ(Pool()->GetClipMaxFrameCounts(3, counts), E_INVALIDARG);
    EXPECT_EQ(Pool()->GetFrameTotalForClips(&total), S_OK);
    EXPECT_EQ(total, 200u);
    EXPECT_EQ(Clip(1)->GetMaxFrameCount(&n), S_OK);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(Pool()->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaRoot, SetClipMaxFrameCountsChecksCountSumAndFieldSize)
{
    Connect(); // two clips of 240, total 480
    struct Case {
        std::vector<uint32_t> counts;
        HRESULT result;
    };
    // 300 + 180 meets the total of 480 exactly and passes; 181 exceeds it by one. One or three
    // values do not match two clips, and 0x10000 does not fit a 16-bit field. 0xFFFFFFFF + 2 would
    // wrap to 1 in 32 bits and look like a tiny sum, so it must be refused as well.
    const Case cases[] = {
        {{300, 180}, S_OK},        {{300, 181}, E_INVALIDARG}, {{480}, E_INVALIDARG},
        {{100, 50, 0}, E_INVALIDARG}, {{0x10000, 0}, E_INVALIDARG}, {{0xFFFFFFFFu, 2}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        TakeSent();
        EXPECT_EQ(Pool()->SetClipMaxFrameCounts(uint32_t(c.counts.size()), c.counts.data()), c.result)
            << c.counts[0];
        auto sent = TakeSent();
        EXPECT_EQ(sent.size(), c.result == S_OK ? 1u : 0u);
        // EXPECT does not stop the test, so the size is tested again before sent[0] is touched.
        if (c.result == S_OK && sent.size() == 1) {
            EXPECT_EQ(sim::AtomCode(sent[0]), VynFourCC("CMPS"));
            EXPECT_EQ(sim::Get16(sent[0], 8), c.counts[0]);
            EXPECT_EQ(sim::Get16(sent[0], 10), c.counts[1]);
            EXPECT_EQ(sim::Get32(sent[0], 12), 0u);
        }
    }
    EXPECT_EQ(Pool()->SetClipMaxFrameCounts(2, nullptr), E_POINTER);
}

TEST_F(MediaRoot, SetClipMaxFrameCountsWithOneClipDoesNothing)
{
    Connect(MediaTopology(1));
    TakeSent();
    const uint32_t counts[1] = {10};
    // 1 is S_FALSE, a success code in COM: a test for failure passes it, but a comparison with
    // S_OK does not.
    EXPECT_EQ(Pool()->SetClipMaxFrameCounts(1, counts), 1);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MediaRoot, VideoModeChangeClearsThePoolWithClipsOrANewPictureShape)
{
    struct Case {
        uint8_t clips;
        uint32_t mode;
        HRESULT result;
        bool clear;
    };
    const Case cases[] = {
        {0, kVynVideoMode1080i5994, S_OK, false}, // same picture, other rate
        {2, kVynVideoMode1080i5994, S_OK, true},  // clips are always lost
        {0, kVynVideoMode720p50, E_INVALIDARG, true}, // not offered by this switcher
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Connect(MediaTopology(c.clips));
        // Starts as the opposite of the expected answer, so the call must write it. That holds for
        // the refused mode too, where the answer is true although the result is E_INVALIDARG.
        bool clear = !c.clear;
        EXPECT_EQ(Pool()->DoesVideoModeChangeClearMediaPool(c.mode, &clear), c.result);
        EXPECT_EQ(clear, c.clear);
    }
}

TEST_F(MediaRoot, CreateFrameAndAudioCheckTheirArguments)
{
    IVynSwitcherFrame* f = nullptr;
    EXPECT_EQ(Pool()->CreateFrame(VynFourCC("yuva"), 0, 10, &f), E_INVALIDARG);
    EXPECT_EQ(Pool()->CreateFrame(VynFourCC("abcd"), 10, 10, &f), E_INVALIDARG);
    EXPECT_EQ(Pool()->CreateFrame(VynFourCC("yuva"), 10, 10, nullptr), E_POINTER);
    ASSERT_EQ(Pool()->CreateFrame(VynFourCC("2vuy"), 10, 3, &f), S_OK);
    // This format takes two bytes per pixel, so a width of 10 gives rows of 20 bytes.
    EXPECT_EQ(f->GetRowBytes(), 20u);
    f->Release();
    IVynSwitcherAudio* a = nullptr;
    EXPECT_EQ(Pool()->CreateAudio(10, nullptr), E_POINTER);
    ASSERT_EQ(Pool()->CreateAudio(10, &a), S_OK);
    EXPECT_EQ(a->GetSize(), 10u);
    a->Release();
}

// ---------------------------------------------------------------------------------------------
// Media players

TEST_F(MediaRoot, PlayerSettersSendTheirMessages)
{
    Connect();
    struct Case {
        const char* what;
        std::function<HRESULT(IVynSwitcherMediaPlayer*)> call;
        HRESULT result;
        uint32_t code;
        // A field at offset 14 is compared as 16 bits and any other as one byte, so the expected
        // 0xFFFF is the whole frame number.
        std::vector<std::pair<size_t, uint32_t>> fields; // offset, byte (or u16 at 14)
    };
    // Byte 8 varies with the fields filled in, 3 for type and still but 5 for type and clip, and
    // byte 9 is the player. Values too large for their field are treated in two ways: still 300
    // would wrap to 44 in one byte and is refused, while frame 70000 is limited to 0xFFFF and
    // sent.
    const Case cases[] = {
        {"still 3",
         [](IVynSwitcherMediaPlayer* p) { return p->SetSource(kVynMediaPlayerSourceTypeStill, 3); },
         S_OK,
         VynFourCC("MPSS"),
         {{8, 3}, {9, 1}, {10, 1}, {11, 3}, {12, 0}}},
        {"clip 1",
         [](IVynSwitcherMediaPlayer* p) { return p->SetSource(kVynMediaPlayerSourceTypeClip, 1); },
         S_OK,
         VynFourCC("MPSS"),
         {{8, 5}, {9, 1}, {10, 2}, {11, 0}, {12, 1}}},
        {"still 300",
         [](IVynSwitcherMediaPlayer* p) { return p->SetSource(kVynMediaPlayerSourceTypeStill, 300); },
         E_INVALIDARG,
         0,
         {}},
        {"other type",
         [](IVynSwitcherMediaPlayer* p) { return p->SetSource(VynFourCC("smpx"), 1); },
         E_INVALIDARG,
         0,
         {}},
        {"play",
         [](IVynSwitcherMediaPlayer* p) { return p->SetPlaying(true); },
         S_OK,
         VynFourCC("SCPS"),
         {{8, 1}, {9, 1}, {10, 1}}},
        {"loop",
         [](IVynSwitcherMediaPlayer* p) { return p->SetLoop(true); },
         S_OK,
         VynFourCC("SCPS"),
         {{8, 2}, {11, 1}}},
        {"begin",
         [](IVynSwitcherMediaPlayer* p) { return p->SetAtBeginning(); },
         S_OK,
         VynFourCC("SCPS"),
         {{8, 4}, {12, 1}}},
        {"frame 70000",
         [](IVynSwitcherMediaPlayer* p) { return p->SetClipFrame(70000); },
         S_OK,
         VynFourCC("SCPS"),
         {{8, 8}, {14, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        TakeSent();
        EXPECT_EQ(c.call(Player(1)), c.result) << c.what;
        auto sent = TakeSent();
        // A code of 0 marks a case that must send nothing. ASSERT ends the test on a mismatch, so
        // sent[0] exists in the lines below.
        ASSERT_EQ(sent.size(), c.code ? 1u : 0u) << c.what;
        if (!c.code)
            continue;
        EXPECT_EQ(sim::AtomCode(sent[0]), c.code) << c.what;
        EXPECT_EQ(sent[0].size(), 16u);
        for (auto& f : c.fields)
            EXPECT_EQ(f.first == 14 ? sim::Get16(sent[0], 14) : sim::Get8(sent[0], f.first), f.second)
                << c.what << " @" << f.first;
    }
}

TEST_F(MediaRoot, ClipSourceNeedsClips)
{
    Connect(MediaTopology(0));
    TakeSent();
    // The type itself is known, so this is E_FAIL and not the E_INVALIDARG that an unknown source
    // type gets.
    EXPECT_EQ(Player(0)->SetSource(kVynMediaPlayerSourceTypeClip, 1), E_FAIL);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MediaRoot, PlayerReportsNotifyEachChangedValueInOrder)
{
    Connect();
    IVynSwitcherMediaPlayer* p = Player(0);
    Recorder rec;
    ASSERT_EQ(p->AddCallback(&rec), S_OK);
    // Type 1 is a still and 2 a clip, with separate bytes for the two indexes. The type decides
    // which byte GetSource returns, so source(2, 0, 1) reads back as clip 1.
    auto source = [](uint8_t type, uint8_t still, uint8_t clip) {
        Bytes a = MakeAtom("MPCE", 12);
        ByteWriter(a).u8(8, 0).u8(9, type).u8(10, still).u8(11, clip);
        return a;
    };
    Feed(source(1, 0, 0)); // as the dump reported
    EXPECT_TRUE(rec.Take().empty());
    Feed(source(2, 0, 1));
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"SourceChanged"});
    uint32_t type = 0, index = 0;
    EXPECT_EQ(p->GetSource(&type, &index), S_OK);
    EXPECT_EQ(type, kVynMediaPlayerSourceTypeClip);
    EXPECT_EQ(index, 1u);

    Bytes play = MakeAtom("RCPS", 16);
    ByteWriter(play).u8(8, 0).u8(10, 1).u8(11, 1).u16(12, 77); // at the beginning as the dump reported
    Feed(play);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"LoopChanged", "ClipFrameChanged"}));
    // Rewrites just the playing and beginning bytes of the same buffer. Loop and frame 77 go out
    // again unchanged and must stay silent.
    ByteWriter(play).u8(9, 1).u8(11, 0);
    Feed(play);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"PlayingChanged", "AtBeginningChanged"}));
    bool on = false;
    uint32_t frame = 0;
    EXPECT_EQ(p->GetLoop(&on), S_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(p->GetClipFrame(&frame), S_OK);
    EXPECT_EQ(frame, 77u);
    // A report for a player that does not exist goes nowhere.
    ByteWriter(play).u8(8, 9).u8(9, 0);
    // The playing byte was turned back to 0 along with the player number, so a report wrongly
    // delivered to player 0 would show up as PlayingChanged.
    Feed(play);
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(p->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaRoot, PlayerWithoutReportsHasNoSourceAndNoAudioInput)
{
    Feed(sim::BuildInitialState(MediaTopology())[0]); // nothing of the media state yet
    sim::Topology t = MediaTopology();
    for (const Bytes& a : sim::BuildInitialState(t))
        if (sim::AtomCode(a) != VynFourCC("MPCE"))
            Feed(a);
    IVynSwitcherMediaPlayer* p = Player(0);
    ASSERT_NE(p, nullptr);
    uint32_t type = 7, index = 7;
    EXPECT_EQ(p->GetSource(&type, &index), E_FAIL);
    // A failed GetSource leaves the output as it was, so callers must look at the result before
    // using it.
    EXPECT_EQ(type, 7u);
    // The null check comes before the question whether a source is known, as this player still has
    // none.
    EXPECT_EQ(p->GetSource(nullptr, &index), E_POINTER);
    EXPECT_FALSE(root->IsEverythingValid());
    // Starts non-null so that the check below proves QueryInterface clears the output when it
    // refuses, as COM requires.
    void* out = &type;
    EXPECT_EQ(p->QueryInterface(IID_IVynSwitcherAudioInput, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p->QueryInterface(IID_IVynSwitcherVeltrixAudioInput, &out), E_NOINTERFACE);
}

// ---------------------------------------------------------------------------------------------
// Still capture

TEST_F(MediaRoot, StillCaptureOnlyWhileAvailable)
{
    // The capability message alone, without the rest of the dump, is enough to make the capture
    // interface obtainable. Whether a capture may be taken is a separate report, still outstanding
    // here.
    Bytes caps = MakeAtom("_mpl", 12);
    ByteWriter(caps).u8(8, 2).u8(9, 0).u8(10, 1);
    Feed(caps);
    IVynSwitcherStillCapture* capture = nullptr;
    ASSERT_EQ(Stills()->QueryInterface(IID_IVynSwitcherStillCapture, reinterpret_cast<LPVOID*>(&capture)), S_OK);
    capture->Release();
    TakeSent();
    EXPECT_EQ(capture->CaptureStill(), E_FAIL);

    Recorder rec;
    ASSERT_EQ(capture->AddCallback(&rec), S_OK);
    auto availability = [](bool on) {
        Bytes a = MakeAtom("CapA", 12);
        ByteWriter(a).u8(8, on);
        return a;
    };
    Feed(availability(false)); // first report: known, nothing changed
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(capture->CaptureStill(), E_FAIL);
    Feed(availability(true));
    Feed(availability(true));
    // Two reports of true give one event, because the second changes nothing.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"scac"});
    bool on = false;
    EXPECT_EQ(capture->IsAvailable(&on), S_OK);
    EXPECT_TRUE(on);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(capture->CaptureStill(), S_OK);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sim::AtomCode(sent[0]), VynFourCC("Capt"));
    // The message consists of its 8-byte header and has no fields.
    EXPECT_EQ(sent[0].size(), 8u);
    // Its QueryInterface is the stills object's.
    IVynSwitcherStills* stills = nullptr;
    EXPECT_EQ(capture->QueryInterface(IID_IVynSwitcherStills, reinterpret_cast<LPVOID*>(&stills)), S_OK);
    // Both sides are brought to the same interface type before being compared as void*, since an
    // object with several base classes can have a different address for each.
    EXPECT_EQ(static_cast<void*>(stills), static_cast<void*>(static_cast<IVynSwitcherStills*>(Stills())));
    stills->Release();
    EXPECT_EQ(capture->RemoveCallback(&rec), S_OK);
}

TEST_F(MediaRoot, NoStillCaptureInterfaceWithoutTheCapability)
{
    Connect(sim::Topology::T0(4));
    // Points at itself to be non-null at the start, so the null expected below must have been
    // written by the refused query.
    void* out = &out;
    EXPECT_EQ(Stills()->QueryInterface(IID_IVynSwitcherStillCapture, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(root->IsEverythingValid());
}

} // namespace
