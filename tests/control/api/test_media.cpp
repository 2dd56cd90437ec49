// The media wrappers against fakes: event tables for the stills and clip wrappers, the media pool
// and media player signals, replay with the lock state last, getters and slots, and transfer
// outcomes that arrive from another thread.
#include "APIMediaPlayer.h"
#include "APIMediaPool.h"
#include "FakeInterfaces.h"
#include "SwitcherHash.h"
#include "WrapperTable.h"

#include <memory>
#include <thread>

namespace {

// Signal arguments as text: hashes in hex, frames and audio as present or null, lists in brackets.
void registerTextConverters()
{
    // The static makes the registration run once per process, however many tests call this from
    // SetUp; Qt refuses a second converter for the same pair of types. The expected texts for
    // hashes, frames, audio and lists depend on these converters.
    static const bool done = [] {
        QMetaType::registerConverter<VynSwitcherHash, QString>([](const VynSwitcherHash& h) {
            // Four hex digits cover the first two bytes, which are the ones hashOf() sets.
            return SwitcherHash(h).toString().left(4);
        });
        QMetaType::registerConverter<COMPtr<IVynSwitcherFrame>, QString>(
            [](const COMPtr<IVynSwitcherFrame>& f) { return QString(f ? "frame" : "null"); });
        QMetaType::registerConverter<COMPtr<IVynSwitcherAudio>, QString>(
            [](const COMPtr<IVynSwitcherAudio>& a) { return QString(a ? "audio" : "null"); });
        QMetaType::registerConverter<QList<uint32_t>, QString>([](const QList<uint32_t>& l) {
            QStringList parts;
            for (uint32_t v : l)
                parts << QString::number(v);
            return "[" + parts.join(' ') + "]";
        });
        return true;
    }();
    (void)done;
}

VynSwitcherHash hashOf(uint8_t first)
{
    // Value initialisation clears the bytes that are not set here, so two hashes made from the
    // same first byte compare equal. The fixed second byte shows that more than one byte was
    // carried over.
    VynSwitcherHash h{};
    h.data[0] = first;
    h.data[1] = 0xCD;
    return h;
}

// The library's registration rule: adding a subscriber announces the lock state to all of them.
template <class Base, class... Args>
struct AnnouncesLock : Base {
    HRESULT announce(bool busy, Args... args)
    {
        // The this-> is required because notify comes from a base that depends on a template
        // parameter. Args are the callback's parameters after the event code, which lets one
        // template serve both stills and clips.
        this->notify(busy ? uint32_t(kVynMediaPoolEventLockBusy) : uint32_t(kVynMediaPoolEventLockIdle), args...);
        return S_OK;
    }
    std::vector<std::string> order; // AddCallback / RemoveCallback in call order
    // Read on every AddCallback, so a test can set it at any time before the registration it wants
    // announced.
    bool busy = false;
};

// GetHash computes its output instead of taking it from a stub: the first byte is 0xA0 plus the
// slot index, so the hash in a signal tells which slot was read.
struct FakeStills : AnnouncesLock<Fake_IVynSwitcherStillsPrivate, IVynSwitcherFrame*, int> {
    HRESULT STDMETHODCALLTYPE GetHash(uint32_t index, VynSwitcherHash* out) override
    {
        const HRESULT r = call("GetHash", index);
        // A hash is written for a result of zero or more, so a stubbed 1 still delivers one, while
        // a failure leaves the caller's value untouched.
        if (r >= 0 && out)
            *out = hashOf(uint8_t(0xA0 + index));
        return r;
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStillsCallback* cb) override
    {
        order.push_back("AddCallback");
        // The subscriber is added before the announcement, so it hears the lock state of its own
        // registration. The null frame and index -1 that follow mean that no slot is concerned.
        const HRESULT r = addCallback(cb);
        announce(busy, nullptr, -1);
        return r;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStillsCallback* cb) override
    {
        order.push_back("RemoveCallback");
        return removeCallback(cb);
    }
};

// Frame hashes start with 0xF0 plus the frame index and the audio hash with 0xAA, so a signal that
// mixed them up would show: frame 4 reads as F4CD, the audio as AACD.
struct FakeClip : AnnouncesLock<Fake_IVynSwitcherClipPrivate, IVynSwitcherFrame*, int, IVynSwitcherAudio*, int> {
    HRESULT STDMETHODCALLTYPE GetFrameHash(uint32_t frame, VynSwitcherHash* out) override
    {
        const HRESULT r = call("GetFrameHash", frame);
        if (r >= 0 && out)
            *out = hashOf(uint8_t(0xF0 + frame));
        return r;
    }
    HRESULT STDMETHODCALLTYPE GetAudioHash(VynSwitcherHash* out) override
    {
        const HRESULT r = call("GetAudioHash");
        if (r >= 0 && out)
            *out = hashOf(0xAA);
        return r;
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherClipCallback* cb) override
    {
        order.push_back("AddCallback");
        const HRESULT r = addCallback(cb);
        // The last argument is a clip index, which the wrapper replaces by the one from GetIndex
        // before it signals.
        announce(busy, nullptr, -1, nullptr, 2);
        return r;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherClipCallback* cb) override
    {
        order.push_back("RemoveCallback");
        return removeCallback(cb);
    }
};

struct FakePool : Fake_IVynSwitcherMediaPool {
    HRESULT STDMETHODCALLTYPE GetClipMaxFrameCounts(uint32_t count, uint32_t* out) override
    {
        const HRESULT r = call("GetClipMaxFrameCounts", count);
        if (r >= 0 && out)
            for (uint32_t i = 0; i < count && i < maxCounts.size(); ++i)
                out[i] = maxCounts[i];
        return r;
    }
    // May be shorter than the count that is asked for; outputs beyond its end are left as the
    // caller set them.
    std::vector<uint32_t> maxCounts;
};

// A frame or audio object that only counts.
template <class I>
struct Counted : I {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    // Nothing is deleted at zero, because the tests keep these objects on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    // Starts at 1 for the test's own reference, so reading 1 means that the other holders have let
    // go. It is atomic because the transfer test changes it from a second thread as well.
    std::atomic<int> refs{1};
};
// The accessors return nothing useful, since the wrappers only hand the object on; the tests look
// at its address and its count.
struct CountedFrame : Counted<IVynSwitcherFrame> {
    uint32_t STDMETHODCALLTYPE GetWidth() override { return 0; }
    uint32_t STDMETHODCALLTYPE GetHeight() override { return 0; }
    uint32_t STDMETHODCALLTYPE GetRowBytes() override { return 0; }
    uint32_t STDMETHODCALLTYPE GetPixelFormat() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetBytes(void**) override { return E_FAIL; }
};
struct CountedAudio : Counted<IVynSwitcherAudio> {
    uint32_t STDMETHODCALLTYPE GetSize() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetBytes(void**) override { return E_FAIL; }
};

const QVariant kTrue = QVariant::fromValue(true);
const QVariant kFalse = QVariant::fromValue(false);

// Binding registers the wrapper with the fake, and a stills or clip fake announces its lock state
// at that moment. Callers attach their recorder afterwards, so this first announcement is not
// recorded. Declare the fake before the result, since the wrapper unsubscribes from it when
// destroyed.
template <class Wrapper, class Fake>
std::unique_ptr<Wrapper> bound(Fake& fake)
{
    auto w = std::make_unique<Wrapper>();
    w->setInterface(&fake);
    return w;
}

class MediaWrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        registerTextConverters();
    }
};

// ---- Stills ---------------------------------------------------------------------------------

TEST_F(MediaWrappers, StillsEventsBecomeTypedSignalsAfterTheRawEvent)
{
    // Each row fires one event for slot 3. An empty expected list means that the raw event stands
    // alone, either because the read failed or because the code has no typed signal.
    struct StillRow {
        const char* name;
        uint32_t code;
        std::vector<StubSpec> stubs;
        bool withFrame;
        std::vector<std::string> expected; // after notify(...)
    };
    // Slot 3 hashes to 0xA0 + 3 = 0xA3, followed by the fixed 0xCD.
    const std::string h = "A3CD";
    const std::vector<StillRow> rows = {
        {"valid", VynFourCC("vlid"), {{"IsValid", S_OK, {kTrue}}}, false, {"validChanged(3,true)"}},
        {"valid read fails", VynFourCC("vlid"), {{"IsValid", E_INVALIDARG}}, false, {}},
        {"name", VynFourCC("name"), {{"GetName", S_OK, {QString("Logo <b>")}}}, false, {"nameChanged(3,Logo <b>)"}},
        {"name read fails", VynFourCC("name"), {{"GetName", E_FAIL}}, false, {}},
        {"hash", VynFourCC("hash"), {}, false, {"hashChanged(3," + h + ")"}},
        {"hash with a positive result", VynFourCC("hash"), {{"GetHash", 1}}, false, {"hashChanged(3," + h + ")"}},
        {"busy", VynFourCC("lbsy"), {}, false, {"lockStatusChanged(true)"}},
        {"idle", VynFourCC("lidl"), {}, false, {"lockStatusChanged(false)"}},
        {"completed", VynFourCC("cmpt"), {}, true, {}},
        {"failed", VynFourCC("fail"), {}, true, {}},
        {"cancelled", VynFourCC("cncl"), {}, false, {}},
        {"unknown", VynFourCC("what"), {}, false, {}},
    };
    for (const StillRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fake for each row keeps the stubs and calls of one row out of the next.
        FakeStills fake;
        applyStubs(fake, row.stubs);
        auto w = bound<APIStillsCallback>(fake);
        SignalRecorder rec(w.get());
        CountedFrame frame;
        // The event is fired on the test's own thread, so the signals are direct and complete when
        // notify returns.
        fake.notify(row.code, row.withFrame ? static_cast<IVynSwitcherFrame*>(&frame) : nullptr, 3);
        // The raw event leads here, the reverse of the macro pool wrapper, where the change signal
        // comes first.
        std::vector<std::string> expected = {"notify(" + std::to_string(row.code) + "," +
                                             (row.withFrame ? "frame" : "null") + ",3)"};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(rec.entries(), expected);
        EXPECT_EQ(frame.refs.load(), 1) << "the recorder's copy is gone, the frame is released";
    }
}

TEST_F(MediaWrappers, StillsFlushReplaysEverySlotThenTheLockState)
{
    const std::string lbsy = std::to_string(VynFourCC("lbsy"));
    const std::string vlid = std::to_string(VynFourCC("vlid")), name = std::to_string(VynFourCC("name")),
                      hash = std::to_string(VynFourCC("hash"));
    {
        FakeStills fake;
        // Has to be set before flush(), whose new registration then announces busy and not idle.
        fake.busy = true;
        fake.stub("GetCount", S_OK, {QVariant::fromValue(2u)});
        fake.stub("IsValid", S_OK, {kTrue});
        fake.stub("GetName", S_OK, {QString("Bars")});
        auto w = bound<APIStillsCallback>(fake);
        SignalRecorder rec(w.get());
        // Forgets the registration made by binding, so that the order checked below is that of
        // flush() alone.
        fake.order.clear();
        w->flush();
        std::vector<std::string> expected;
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            const std::string hx = SwitcherHash(hashOf(uint8_t(0xA0 + i))).toString().left(4).toStdString();
            expected.insert(expected.end(), {"notify(" + vlid + ",null," + n + ")", "validChanged(" + n + ",true)",
                                             "notify(" + name + ",null," + n + ")", "nameChanged(" + n + ",Bars)",
                                             "notify(" + hash + ",null," + n + ")", "hashChanged(" + n + "," + hx + ")"});
        }
        std::vector<std::string> got = rec.entries();
        // Two slots with three properties each, as raw event and typed signal, make 12 entries,
        // and at least one lock announcement adds two more. The check also guards the range copied
        // on the next line.
        ASSERT_GE(got.size(), expected.size() + 2);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(expected.size())), expected);
        // The lock state closes the replay: the sink is registered anew before the old
        // registration goes, so it hears the announcement (once per registration).
        for (size_t i = expected.size(); i < got.size(); i += 2) {
            EXPECT_EQ(got[i], "notify(" + lbsy + ",null,-1)");
            EXPECT_EQ(got[i + 1], "lockStatusChanged(true)");
        }
        // Adding before removing leaves no moment without a registration, so an event that arrives
        // during the replay still finds a subscriber.
        EXPECT_EQ(fake.order, (std::vector<std::string>{"AddCallback", "RemoveCallback"}));
        EXPECT_EQ(fake.subscriberCount(), 1u);
        w.reset();
        EXPECT_EQ(fake.subscriberCount(), 0u);
        EXPECT_EQ(fake.refs(), 1);
    }
    {
        // A failed count replays no slot, yet the lock state still follows.
        FakeStills fake;
        fake.stub("GetCount", E_FAIL);
        auto w = bound<APIStillsCallback>(fake);
        SignalRecorder rec(w.get());
        w->flush();
        ASSERT_FALSE(rec.entries().empty());
        EXPECT_EQ(rec.entries().back(), "lockStatusChanged(false)");
        EXPECT_EQ(fake.callCount("IsValid"), 0u);
    }
    {
        // Without an interface there is nothing to read or to register with, so flush() has to
        // return without a signal.
        APIStillsCallback unbound;
        SignalRecorder rec(&unbound);
        unbound.flush();
        EXPECT_TRUE(rec.entries().empty());
    }
}

// ---- Clip -----------------------------------------------------------------------------------

TEST_F(MediaWrappers, ClipEventsCarryTheClipsOwnIndex)
{
    // A frameIndex of -1 addresses the clip as a whole, zero or more a single frame; the same code
    // can come with either.
    struct ClipRow {
        const char* name;
        uint32_t code;
        int frameIndex;
        std::vector<StubSpec> stubs;
        std::vector<std::string> expected; // after notify(...)
    };
    // The frame valid row stubs a successful read on purpose: its silence then comes from frame
    // index 3 and not from a failed read.
    const std::vector<ClipRow> rows = {
        {"clip valid", VynFourCC("vlid"), -1, {{"IsValid", S_OK, {kTrue}}}, {"validChanged(2,true)"}},
        {"frame valid: raw event only", VynFourCC("vlid"), 3, {{"IsValid", S_OK, {kTrue}}}, {}},
        {"name", VynFourCC("name"), -1, {{"GetName", S_OK, {QString("Intro")}}}, {"nameChanged(2,Intro)"}},
        {"frame hash", VynFourCC("hash"), 4, {}, {"frameHashChanged(2,4,F4CD)"}},
        {"frame hash read fails", VynFourCC("hash"), 4, {{"GetFrameHash", E_INVALIDARG}}, {}},
        {"audio valid", VynFourCC("avld"), -1, {{"IsAudioValid", S_OK, {kFalse}}}, {"audioValidChanged(2,false)"}},
        {"audio name",
         VynFourCC("anme"),
         -1,
         {{"GetAudioName", S_OK, {QString("Sting")}}},
         {"audioNameChanged(2,Sting)"}},
        {"audio hash", VynFourCC("ahsh"), -1, {}, {"audioHashChanged(2,AACD)"}},
        {"busy", VynFourCC("lbsy"), -1, {}, {"lockStatusChanged(2,true)"}},
        {"idle", VynFourCC("lidl"), -1, {}, {"lockStatusChanged(2,false)"}},
        {"completed", VynFourCC("cmpt"), 5, {}, {}},
    };
    for (const ClipRow& row : rows) {
        SCOPED_TRACE(row.name);
        FakeClip fake;
        fake.stub("GetIndex", S_OK, {QVariant::fromValue(2u)});
        applyStubs(fake, row.stubs);
        auto w = bound<APIClipCallback>(fake);
        SignalRecorder rec(w.get());
        // The event names clip 7 while GetIndex answers 2. The expected texts carry 2, in the raw
        // event as well as in the typed signal.
        fake.notify(row.code, static_cast<IVynSwitcherFrame*>(nullptr), row.frameIndex,
                    static_cast<IVynSwitcherAudio*>(nullptr), 7);
        std::vector<std::string> expected = {"notify(" + std::to_string(row.code) + ",null," +
                                             std::to_string(row.frameIndex) + ",null,2)"};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(rec.entries(), expected);
    }

    // An audio transfer's end comes with clip index -1 and the audio; the signal names the clip.
    FakeClip fake;
    fake.stub("GetIndex", S_OK, {QVariant::fromValue(1u)});
    auto w = bound<APIClipCallback>(fake);
    SignalRecorder rec(w.get());
    CountedAudio audio;
    // The frame index -1 is passed on as it is, while the clip index -1 is replaced by the 1 from
    // GetIndex.
    fake.notify(VynFourCC("cmpt"), static_cast<IVynSwitcherFrame*>(nullptr), -1,
                static_cast<IVynSwitcherAudio*>(&audio), -1);
    EXPECT_EQ(rec.entries(),
              (std::vector<std::string>{"notify(" + std::to_string(VynFourCC("cmpt")) + ",null,-1,audio,1)"}));

    // Without its index a clip says nothing at all.
    FakeClip lost;
    lost.stub("GetIndex", E_FAIL);
    // A readable validity shows that the silence comes from the missing index alone. It covers
    // flush() too, lock announcement included.
    lost.stub("IsValid", S_OK, {kTrue});
    auto lw = bound<APIClipCallback>(lost);
    SignalRecorder lostRec(lw.get());
    lost.notify(VynFourCC("vlid"), static_cast<IVynSwitcherFrame*>(nullptr), -1,
                static_cast<IVynSwitcherAudio*>(nullptr), 0);
    lw->flush();
    EXPECT_TRUE(lostRec.entries().empty());
}

TEST_F(MediaWrappers, ClipFlushReplaysClipAndAudioThenTheLockState)
{
    FakeClip fake;
    fake.stub("GetIndex", S_OK, {QVariant::fromValue(2u)});
    fake.stub("IsValid", S_OK, {kTrue});
    fake.stub("GetName", S_OK, {QString("Intro")});
    fake.stub("IsAudioValid", S_OK, {kTrue});
    fake.stub("GetAudioName", S_OK, {QString("Sting")});
    auto w = bound<APIClipCallback>(fake);
    SignalRecorder rec(w.get());
    fake.order.clear();
    w->flush();
    // Replayed raw events carry no frame, no audio and frame index -1, since they stand for the
    // clip's present state and not for a transfer.
    auto n = [](uint32_t code) { return "notify(" + std::to_string(code) + ",null,-1,null,2)"; };
    const std::vector<std::string> expected = {
        n(VynFourCC("vlid")), "validChanged(2,true)",      n(VynFourCC("name")), "nameChanged(2,Intro)",
        n(VynFourCC("avld")), "audioValidChanged(2,true)", n(VynFourCC("anme")), "audioNameChanged(2,Sting)"};
    const std::vector<std::string> got = rec.entries();
    // The four properties fill 8 entries. What follows belongs to the lock state, which ends as
    // idle because busy keeps its default.
    ASSERT_GT(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(expected.size())), expected);
    EXPECT_EQ(got.back(), "lockStatusChanged(2,false)");
    EXPECT_EQ(fake.callCount("GetFrameHash") + fake.callCount("GetAudioHash"), 0u) << "hashes are not replayed";
    EXPECT_EQ(fake.order, (std::vector<std::string>{"AddCallback", "RemoveCallback"}));
    EXPECT_EQ(fake.subscriberCount(), 1u);
}

// ---- Getters and slots ----------------------------------------------------------------------

TEST_F(MediaWrappers, StillsAndClipGettersAndSlotsFollowTheLibraryResult)
{
    FakeStills stills;
    APIStills s;
    uint32_t count = 99;
    bool valid = true;
    QString name = "kept";
    // No interface is set yet, so the getter and the lock slot report false without calling the
    // library.
    EXPECT_FALSE(s.getCount(count)) << "unbound";
    EXPECT_FALSE(s.lock(nullptr));
    s.setInterface(&stills);

    // valid starts as true and the stub carries false, so copying the output despite the failed
    // result would show.
    stills.stub("IsValid", E_INVALIDARG, {kFalse});
    EXPECT_FALSE(s.isValid(9, valid));
    EXPECT_TRUE(valid) << "outputs are written only on success";
    stills.stub("GetName", E_INVALIDARG);
    EXPECT_FALSE(s.getName(9, name));
    EXPECT_EQ(name, "kept");
    stills.stub("GetName", S_OK, {QString("Logo")});
    EXPECT_TRUE(s.getName(1, name));
    EXPECT_EQ(name, "Logo");
    VynSwitcherHash hash{};
    EXPECT_TRUE(s.getHash(1, hash));
    EXPECT_EQ(hash, hashOf(0xA1));

    // Priority lock through the private interface only.
    EXPECT_FALSE(s.priorityLock(nullptr, 4));
    EXPECT_EQ(stills.callCount("PriorityLock"), 0u);
    // Until now the fake refused the query for the private interface, so priorityLock failed
    // before it reached the library. From here on the same call goes through and its result
    // decides.
    stills.answerQuery(IID_IVynSwitcherStillsPrivate, static_cast<IVynSwitcherStillsPrivate*>(&stills));
    stills.stub("PriorityLock", S_OK);
    const int refsBefore = stills.refs();
    EXPECT_TRUE(s.priorityLock(nullptr, 4));
    EXPECT_EQ(stills.refs(), refsBefore) << "the private interface is released";
    stills.stub("PriorityLock", E_FAIL);
    EXPECT_FALSE(s.priorityLock(nullptr, 4));

    // Upload passes the name as a string and the frame; lock errors come back as false.
    CountedFrame frame;
    // Clears the earlier reads so that entry 0 is the upload; its recorded inputs begin with the
    // slot and the name.
    stills.clearCalls();
    EXPECT_TRUE(s.upload(2, "Title", COMPtr<IVynSwitcherFrame>(&frame)));
    ASSERT_EQ(stills.calls().size(), 1u);
    EXPECT_EQ(stills.calls()[0].inputs.at(0).toUInt(), 2u);
    EXPECT_EQ(stills.calls()[0].inputs.at(1).toString(), "Title");
    // The temporary COMPtr adds a reference and drops it at the end of its statement, so 1 shows
    // that no other copy was kept.
    EXPECT_EQ(frame.refs.load(), 1);
    // The top bit is set, so the value is negative as an HRESULT and counts as a failure.
    stills.stub("Upload", HRESULT(0x80000009));
    EXPECT_FALSE(s.upload(2, "Title", COMPtr<IVynSwitcherFrame>(&frame)));
    stills.stub("Download", 1);
    EXPECT_TRUE(s.download(0)) << "a positive result is success";
    EXPECT_TRUE(s.cancelTransfer());
    stills.stub("CancelTransfer", E_FAIL);
    EXPECT_FALSE(s.cancelTransfer());

    FakeClip clip;
    APIClip c;
    c.setInterface(&clip);
    EXPECT_FALSE(c.priorityLock(nullptr, true));
    clip.answerQuery(IID_IVynSwitcherClipPrivate, static_cast<IVynSwitcherClipPrivate*>(&clip));
    clip.clearCalls();
    EXPECT_TRUE(c.priorityLock(nullptr, true));
    ASSERT_EQ(clip.callCount("PriorityLock"), 1u);
    // Input 0 is the callback, here null, and input 1 is the flag.
    EXPECT_TRUE(clip.calls().back().inputs.at(1).toBool());
    clip.stub("SetValid", HRESULT(0x80000009));
    EXPECT_FALSE(c.setValid("Intro", 10));
    clip.clearCalls();
    CountedAudio audio;
    EXPECT_TRUE(c.uploadAudio("Sting", &audio));
    EXPECT_EQ(clip.calls().back().inputs.at(0).toString(), "Sting");
    uint32_t frames = 0;
    clip.stub("GetMaxFrameCount", S_OK, {QVariant::fromValue(180u)});
    EXPECT_TRUE(c.getMaxFrameCount(frames));
    EXPECT_EQ(frames, 180u);
    VynSwitcherHash frameHash{};
    EXPECT_TRUE(c.getFrameHash(3, frameHash));
    EXPECT_EQ(frameHash, hashOf(0xF3));
}

// ---- Media pool, media player, transfer ------------------------------------------------------

TEST_F(MediaWrappers, MediaPoolReportsBudgetAndPerClipCounts)
{
    struct PoolRow {
        const char* name;
        std::vector<StubSpec> stubs;
        std::vector<uint32_t> counts;
        std::vector<std::string> expected; // of flush(): total first, then the counts
    };
    // No clips and a failed read differ: zero clips still give a total of 0 and an empty list, a
    // failure gives nothing. The two values are read independently, so the last row still signals
    // the total, which is 0 because that read is not stubbed.
    const std::vector<PoolRow> rows = {
        {"two clips",
         {{"GetFrameTotalForClips", S_OK, {QVariant::fromValue(140u)}}, {"GetClipCount", S_OK, {QVariant::fromValue(2u)}}},
         {100, 40},
         {"frameTotalForClipChanged(140)", "clipFrameMaxCountsChanged([100 40])"}},
        {"no clips",
         {{"GetFrameTotalForClips", S_OK, {QVariant::fromValue(0u)}}, {"GetClipCount", S_OK, {QVariant::fromValue(0u)}}},
         {},
         {"frameTotalForClipChanged(0)", "clipFrameMaxCountsChanged([])"}},
        {"reads fail",
         {{"GetFrameTotalForClips", E_FAIL}, {"GetClipCount", E_FAIL}},
         {},
         {}},
        {"counts read fails",
         {{"GetClipCount", S_OK, {QVariant::fromValue(2u)}}, {"GetClipMaxFrameCounts", E_INVALIDARG}},
         {},
         {"frameTotalForClipChanged(0)"}},
    };
    for (const PoolRow& row : rows) {
        SCOPED_TRACE(row.name);
        FakePool pool;
        pool.maxCounts = row.counts;
        applyStubs(pool, row.stubs);
        auto w = bound<APIMediaPoolCallback>(pool);
        SignalRecorder rec(w.get());
        w->flush();
        EXPECT_EQ(rec.entries(), row.expected);
        rec.clear();
        // The callbacks emit the same values one by one.
        for (IVynSwitcherMediaPoolCallback* cb : pool.referencedSubscribers()) {
            // The callbacks carry no values, so the wrapper reads them from the pool. They are
            // called counts first, the opposite of flush(), which is why the expected list is
            // reversed below.
            cb->ClipFrameMaxCountsChanged();
            cb->FrameTotalForClipsChanged();
            // referencedSubscribers() hands out a reference with each pointer, and the test has to
            // give it back.
            cb->Release();
        }
        std::vector<std::string> reversed(row.expected.rbegin(), row.expected.rend());
        EXPECT_EQ(rec.entries(), reversed);
    }
    APIMediaPoolCallback unbound;
    SignalRecorder rec(&unbound);
    unbound.flush();
    EXPECT_TRUE(rec.entries().empty());
}

TEST_F(MediaWrappers, MediaPlayerSignalsPerChangeAndReplayInOrder)
{
    Fake_IVynSwitcherMediaPlayer player;
    player.stub("GetSource", S_OK, {QVariant::fromValue(VynFourCC("smpc")), QVariant::fromValue(1u)});
    player.stub("GetPlaying", S_OK, {kTrue});
    player.stub("GetLoop", S_OK, {kFalse});
    player.stub("GetAtBeginning", S_OK, {kTrue});
    player.stub("GetClipFrame", S_OK, {QVariant::fromValue(42u)});
    const std::string source = "sourceChanged(" + std::to_string(VynFourCC("smpc")) + ",1)";
    {
        APIMediaPlayerCallback w(&player);
        EXPECT_EQ(player.subscriberCount(), 1u);
        SignalRecorder rec(&w);
        w.flush();
        EXPECT_EQ(rec.entries(), (std::vector<std::string>{source, "playingChanged(true)", "loopChanged(false)",
                                                           "atBeginningChanged(true)", "clipFrameChanged(42)"}));
        rec.clear();
        IVynSwitcherMediaPlayerCallback* cb = player.referencedSubscribers().at(0);
        // Calling these out of replay order shows that a callback signals its own property and
        // does not replay the others.
        cb->ClipFrameChanged();
        cb->SourceChanged();
        // From here the read fails, so PlayingChanged adds nothing to the list.
        player.stub("GetPlaying", E_FAIL);
        cb->PlayingChanged();
        EXPECT_EQ(rec.entries(), (std::vector<std::string>{"clipFrameChanged(42)", source}));
        cb->Release();
    }
    EXPECT_EQ(player.subscriberCount(), 0u);
    EXPECT_EQ(player.refs(), 1);
}

TEST_F(MediaWrappers, TransferOutcomesFromAnotherThreadArriveQueuedWithTheirFrame)
{
    // Transfer wrapper: each outcome once, on the main thread.
    Fake_IVynSwitcherTransfer transfer;
    auto tw = std::make_unique<APITransferCallback>(&transfer);
    SignalRecorder trec(tw.get());
    // The reference taken here keeps the callback object alive after the wrapper is gone, which
    // the late outcome further down relies on.
    IVynSwitcherTransferCallback* tcb = transfer.referencedSubscribers().at(0);
    // One thread makes all four calls, which keeps their order in the main thread's queue, and the
    // join means that they are posted before the wait starts.
    std::thread([&] {
        tcb->TransferProgress(0.5);
        tcb->TransferComplete();
        tcb->TransferFailed();
        tcb->TransferCancelled();
    }).join();
    ASSERT_TRUE(trec.waitForCount(4));
    EXPECT_EQ(trec.entries(), (std::vector<std::string>{"transferProgress(0.5)", "transferComplete()",
                                                        "transferFailed()", "transferCancelled()"}));
    EXPECT_TRUE(trec.allOnMainThread());
    // After this the callback object has no wrapper left to signal. It must still accept calls,
    // because a library thread can deliver an outcome while the wrapper is unbinding.
    tw.reset();
    EXPECT_EQ(transfer.subscriberCount(), 0u);
    EXPECT_EQ(tcb->TransferComplete(), 0) << "a late outcome is dropped";
    tcb->Release();

    // Stills "cmpt" from the transfer thread: the queued signal keeps the frame alive.
    FakeStills stills;
    auto w = bound<APIStillsCallback>(stills);
    COMPtr<IVynSwitcherFrame> received;
    int index = 0;
    // With the wrapper as context the lambda runs on the wrapper's thread, so received and index
    // need no lock.
    QObject::connect(w.get(), &APIStillsCallback::notify, w.get(),
                     [&](VynSwitcherMediaPoolEventType code, COMPtr<IVynSwitcherFrame> frame, int32_t i) {
                         if (code == kVynMediaPoolEventTransferCompleted) {
                             received = frame;
                             index = i;
                         }
                     });
    // Declared after received and the wrapper, the frame is destroyed before them. The test
    // therefore has to drop both the received and the queued reference before it ends.
    CountedFrame frame;
    std::thread([&] { stills.notify(VynFourCC("cmpt"), static_cast<IVynSwitcherFrame*>(&frame), 6); }).join();
    // No event loop has run since the join, so the signal is still in the queue and its copy
    // accounts for the extra reference.
    EXPECT_GT(frame.refs.load(), 1) << "held by the queued signal";
    ASSERT_TRUE(waitUntil([&] { return bool(received); }));
    EXPECT_EQ(received.get(), &frame);
    EXPECT_EQ(index, 6);
    received.reset();
    // Lets the loop finish with anything still queued that might hold a copy of the frame before
    // the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.refs.load(), 1);
}

} // namespace
