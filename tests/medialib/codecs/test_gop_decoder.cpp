// The GOP-ordered decoder over a scripted back-end whose timing the test sets: mode names and
// selection, back-pressure, cancellation order and error 13, draining, the reorder buffer's hand-out
// (with and without a decoder delay), jumps and restart requests, end-of-stream flushing, bounded
// waiting for a picture that never comes, and live streams.
#include "GopTestSupport.h"
#include "H264TestSupport.h"

#include <gtest/gtest.h>

using namespace goptest;

namespace {

// A back-end with its decoder and the helpers that build requests in one frame rate. The delay is
// the scripted decoder's, and a kind of 1 makes the stream live, which fixes the mode to
// StreamDecoding. The Parameters object exists only while init runs.
struct Rig {
    explicit Rig(unsigned delay = 0, int64_t duration = 1, int64_t scale = 25, uint32_t kind = 0,
                 ImageFormat::Formats type = ImageFormat::H264)
        : f(h26xFormat(type, 64, 48, duration, scale)), dec(new ScriptedBackEnd(delay))
    {
        Parameters p(f, {1, 2, 3}, kind);
        ok = dec->init(0, &p, 1);
    }
    MediaTime t(int64_t frames) const { return MediaTime(frames * f.frameDuration, f.frameDurationScale); }
    // Sample `index` of the GOP at gopStart, presented at frame pts.
    PacketPtr sample(int64_t gopStart, int32_t size, int32_t index, int64_t pts)
    {
        // The request time is set 100 frames away from the GOP position so that it cannot be
        // confused with the presentation time: sample(0, 4, 1, 3) is presented at frame 3 but
        // carries time 101. Only index 0 is marked as an I-frame, and pts is an absolute frame
        // number.
        return sampleRequest(f, gopStart, size, index, t(pts), bytes({uint8_t(index)}), index == 0,
                             t(100 + gopStart + index));
    }
    // A whole GOP presented at gopStart + times[i] (in frames).
    PacketPtr gop(int64_t gopStart, const std::vector<int64_t>& frames, int32_t index, bool restart = false,
                  bool endOfStream = false)
    {
        // The member keeps the buffers of the latest GOP so that fedPositions can recognise them;
        // the next call to gop() replaces them. Unlike the pts of sample(), the frames given here
        // count from gopStart: 2 in a GOP at 36 is presented at 38.
        samples.clear();
        std::vector<MediaTime> times;
        for (size_t i = 0; i < frames.size(); ++i) {
            samples.push_back(bytes({uint8_t(i)}));
            times.push_back(t(gopStart + frames[i]));
        }
        return gopRequest(f, gopStart, samples, times, index, t(100 + gopStart + index), restart, endOfStream);
    }
    std::vector<PacketPtr> feed(PacketPtr p) { return drive(*dec, p); }
    // Positions of the last GOP's samples in the order they were fed.
    std::vector<int> fedPositions() const
    {
        // Buffers are matched by address, not by content. Samples that belong to no buffer of the
        // last GOP are left out, and one fed twice appears twice.
        std::vector<int> out;
        for (const Fed& x : dec->fed)
            for (size_t i = 0; i < samples.size(); ++i)
                if (samples[i].get() == x.buffer)
                    out.push_back(int(i));
        return out;
    }

    ClipFormat f;
    std::unique_ptr<ScriptedBackEnd> dec;
    std::vector<std::shared_ptr<IBuffer>> samples;
    bool ok = false;
};

// Frame of the picture an answer holds; -1 for a failed answer.
int64_t frameOf(const PacketPtr& p, const Rig& rig)
{
    MediaData& d = p->data(0);
    if (d.isFailed())
        return -1;
    // Converts the decoded time back to a frame number: at 1001/30000 a time of 4004/30000 gives
    // 4004 / 1001 = 4. This is the picture's time, whereas the item's time field is that of the
    // request.
    return d.decodedTime.in(rig.f.frameDurationScale) / rig.f.frameDuration;
}

} // namespace

TEST(GopDecoderModes, NamesAndInitialisation)
{
    const char* names[] = {"Playback",      "SkipBefore",   "ScheduleTo",     "FlushRemaining",
                           "FlushRequested", "FlushDecoded", "SkipGopOnError", "StreamDecoding"};
    // The index must equal the value of the mode, since the numbers are passed straight to
    // Mode2Str; values on either side of the range get the placeholder text.
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(GopDecoderBase::Mode2Str(i), names[i]);
    EXPECT_STREQ(GopDecoderBase::Mode2Str(8), "MODE????");
    EXPECT_STREQ(GopDecoderBase::Mode2Str(-1), "MODE????");

    // The hook is static and shared by all decoders in the process, so it has to be put back
    // before other tests run. Only non-fatal checks stand between the swap and the restore, as a
    // fatal one would return early and leave it changed.
    auto saved = GopDecoderBase::hardwareConcurrency;
    GopDecoderBase::hardwareConcurrency = [] { return 1u; };
    ScriptedBackEnd a;
    Parameters p(h26xFormat(ImageFormat::H264, 64, 48, 1, 25), {1});
    // A thread count of 0 lets the decoder choose, and with one reported core it still settles on
    // two threads.
    EXPECT_TRUE(a.init(0, &p, 0));
    EXPECT_EQ(a.threadCount(), 2u);
    GopDecoderBase::hardwareConcurrency = saved;

    ScriptedBackEnd b;
    // Init has three ways to fail here: no parameters, empty codec data, and a back-end that
    // refuses its own initialisation.
    EXPECT_FALSE(b.init(0, nullptr, 1));
    Parameters none(h26xFormat(ImageFormat::H264, 64, 48, 1, 25), {});
    EXPECT_FALSE(b.init(0, &none, 1));
    ScriptedBackEnd c;
    c.initResult = false;
    EXPECT_FALSE(c.init(0, &p, 1));

    Rig live(0, 1, 25, 1);
    EXPECT_EQ(live.dec->mode(), GopDecoderBase::StreamDecoding);
    EXPECT_EQ(Rig().dec->mode(), GopDecoderBase::Playback);
    PacketPtr out;
    // An empty output queue answers 2 instead of waiting.
    EXPECT_EQ(Rig().dec->PollPacket(out), Errors::Error(2));
}

// The limit is three times the whole frames per second, the fraction being cut off first:
// 30000/1001 is 29.97, which counts as 29 and gives 87. Equal rates written differently agree, as
// 4800/120000 and 512/12800 both give 75. A duration of 0 gives 0.
TEST(GopDecoderModes, BacklogLimitFromRate)
{
    struct Case {
        int64_t duration, scale;
        unsigned limit;
    } cases[] = {{1001, 30000, 87}, {4800, 120000, 75}, {1001, 60000, 177}, {1001, 24000, 69}, {1, 50, 150},
                 {0, 120000, 0}, {512, 12800, 75}};
    for (const Case& c : cases) {
        Rig rig(0, c.duration, c.scale);
        EXPECT_EQ(rig.dec->backlogLimit(), c.limit) << c.duration << "/" << c.scale;
    }
}

// A request that carries its whole GOP can start anywhere, by a jump. One that carries a single
// sample depends on what was fed before, so a gap in the sequence leads to SkipGopOnError until a
// GOP starts again at index 0.
TEST(GopDecoderModes, SelectionPerRequest)
{
    using M = GopDecoderBase::DecodingMode;
    // For SkipGopOnError the mode argument is the start of the GOP being skipped; for Playback and
    // SkipBefore it is -1. That is why -2, and not -1, stands for "not checked".
    struct Case {
        const char* label;
        std::function<void(Rig&)> setup; // requests before the one selecting
        std::function<PacketPtr(Rig&)> request;
        M mode;
        int64_t modeArgument; // checked when not -2
    } cases[] = {
        {"full GOP at 0 on a fresh decoder", nullptr, [](Rig& r) { return r.gop(0, {0, 2, 1}, 0); }, GopDecoderBase::Playback, -1},
        {"full GOP at 240 jumps", nullptr, [](Rig& r) { return r.gop(240, {0, 2, 1}, 1); }, GopDecoderBase::SkipBefore, -1},
        {"full GOP restart", nullptr, [](Rig& r) { return r.gop(240, {0, 2, 1}, 1, true); }, GopDecoderBase::FlushRequested, -2},
        {"full GOP end of stream", nullptr, [](Rig& r) { return r.gop(240, {0, 2, 1}, 2, false, true); }, GopDecoderBase::FlushRemaining, -2},
        {"full GOP failed", nullptr,
         [](Rig& r) {
             auto p = r.gop(36, {0, 2, 1}, 1);
             p->data(0).setError(Errors::CodecFailed, true);
             return p;
         },
         GopDecoderBase::SkipGopOnError, 36},
        {"full GOP of another format", nullptr,
         [](Rig& r) {
             // The decoder was set up for H.264, so a GOP of another codec is skipped in the same
             // way as one that arrives failed.
             auto p = r.gop(48, {0, 2, 1}, 1);
             p->data(0).format.image.type = ImageFormat::HEVC;
             return p;
         },
         GopDecoderBase::SkipGopOnError, 48},
        {"partial GOP at 240 on a fresh decoder", nullptr, [](Rig& r) { return r.sample(240, 12, 0, 240); }, GopDecoderBase::SkipGopOnError, 240},
        {"partial GOP continuing", [](Rig& r) { r.feed(r.sample(0, 12, 0, 0)); },
         [](Rig& r) { return r.sample(0, 12, 1, 3); }, GopDecoderBase::Playback, -1},
        {"partial GOP next GOP in absolute numbering", [](Rig& r) { r.feed(r.sample(0, 1, 0, 0)); },
         [](Rig& r) { return r.sample(1, 12, 0, 1); }, GopDecoderBase::Playback, -1},
        {"partial GOP skipping a sample", [](Rig& r) { r.feed(r.sample(0, 12, 0, 0)); },
         [](Rig& r) { return r.sample(0, 12, 2, 1); }, GopDecoderBase::SkipGopOnError, 0},
        {"partial GOP fed already", [](Rig& r) { r.feed(r.sample(0, 12, 0, 0)); r.feed(r.sample(0, 12, 1, 3)); },
         [](Rig& r) { return r.sample(0, 12, 0, 0); }, GopDecoderBase::Playback, -1},
        {"back from skipping at GOP index 0", [](Rig& r) { r.feed(r.sample(240, 12, 3, 243)); },
         [](Rig& r) { return r.sample(252, 12, 0, 252); }, GopDecoderBase::Playback, -1},
        {"skipping goes on inside the GOP", [](Rig& r) { r.feed(r.sample(240, 12, 3, 243)); },
         [](Rig& r) { return r.sample(240, 12, 4, 244); }, GopDecoderBase::SkipGopOnError, 240},
        {"no GOP information", nullptr,
         [](Rig& r) {
             // A start of -1 marks a sample without GOP information. Alone it cannot be placed and
             // is skipped; together with the end-of-clip flag, as in the next case, it selects
             // FlushDecoded instead.
             auto p = r.sample(0, 12, 0, 0);
             p->data(0).gopInfo.start = -1;
             return p;
         },
         GopDecoderBase::SkipGopOnError, -2},
        {"no GOP information, end of stream", nullptr,
         [](Rig& r) {
             auto p = r.sample(0, 12, 0, 0);
             p->data(0).gopInfo.start = -1;
             p->metaData.endOfClip = true;
             return p;
         },
         GopDecoderBase::FlushDecoded, -2},
        {"a jump meets a skipped GOP", [](Rig& r) { r.feed(r.sample(240, 12, 3, 243)); },
         [](Rig& r) { return r.gop(480, {0, 2, 1}, 2); }, GopDecoderBase::SkipBefore, -1},
    };
    for (const Case& c : cases) {
        Rig rig(2);
        if (c.setup)
            c.setup(rig);
        // The request is pushed but Decode is not called, because decoding can complete a mode and
        // return to Playback; the mode must be read while it is still the one selected.
        rig.dec->PushPacket(c.request(rig));
        EXPECT_EQ(rig.dec->mode(), c.mode) << c.label;
        if (c.modeArgument != -2)
            EXPECT_EQ(rig.dec->modeArgument(), c.modeArgument) << c.label;
        // Both modes start at a new position, so pictures of the old one must be gone from the
        // reorder buffer as soon as the request is pushed, before any decoding.
        if (c.mode == GopDecoderBase::SkipBefore || c.mode == GopDecoderBase::FlushRequested)
            EXPECT_EQ(rig.dec->reorderSize(), 0u) << c.label;
    }
    // Live streams never change mode.
    Rig live(0, 1, 25, 1);
    live.dec->PushPacket(live.gop(240, {0, 2, 1}, 1, true));
    EXPECT_EQ(live.dec->mode(), GopDecoderBase::StreamDecoding);
}

TEST(GopDecoderPlayback, PicturesInPresentationOrderKeepRequestTimes)
{
    // Decode order presents at frames 0, 3, 1, 2. Without delay: answers as the pictures allow;
    // with a decoder delay of two the answers come later but the same.
    const std::vector<int64_t> pts = {0, 3, 1, 2};
    // The picture for frame 3 is decoded second but has to wait for 1 and 2. The third sample
    // releases frame 1, and the fourth releases 2 and 3 together, which gives the steps {0}, {},
    // {1}, {2, 3}.
    Rig direct(0);
    std::vector<std::vector<int64_t>> perStep;
    int64_t answered = 0;
    for (int i = 0; i < 4; ++i) {
        std::vector<int64_t> step;
        for (auto& a : direct.feed(direct.sample(0, 4, i, pts[size_t(i)]))) {
            step.push_back(frameOf(a, direct));
            // Pictures are assigned to requests in presentation order: the second request has time
            // 101 and is answered with frame 1, although its own sample is presented at frame 3.
            EXPECT_EQ(a->data(0).time, direct.t(100 + answered++)) << "an answer keeps its start time";
        }
        perStep.push_back(step);
    }
    EXPECT_EQ(perStep, (std::vector<std::vector<int64_t>>{{0}, {}, {1}, {2, 3}}));

    Rig delayed(2);
    std::vector<PacketPtr> answers;
    std::vector<PacketPtr> sent;
    for (int i = 0; i < 4; ++i) {
        sent.push_back(delayed.sample(0, 4, i, pts[size_t(i)]));
        for (auto& a : delayed.feed(sent.back()))
            answers.push_back(a);
    }
    // Before the marker some pictures are still inside the delayed decoder; the marker makes it
    // drain, which brings the rest.
    EXPECT_LT(answers.size(), 4u);
    for (auto& a : delayed.feed(endOfStreamMarker()))
        answers.push_back(a);
    ASSERT_EQ(answers.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(answers[i], sent[i]) << "answers leave in request order";
        EXPECT_EQ(frameOf(answers[i], delayed), int64_t(i));
        EXPECT_EQ(answers[i]->data(0).time, delayed.t(100 + int64_t(i)));
    }
    // The fifth answer is the marker itself, recognisable by having no streams.
    EXPECT_EQ(answers[4]->streamCount(false), 0u);
}

TEST(GopDecoderPlayback, FirstPictureWaitsForTheGopStart)
{
    Rig rig(0);
    // Sample 0 of the GOP at 0 presents at 1: nothing goes out until 0 arrives.
    EXPECT_TRUE(rig.feed(rig.sample(0, 3, 0, 1)).empty());
    // The picture at the GOP's start frame releases both requests at once, and they leave as
    // frames 0 and 1 although they were decoded the other way round.
    auto answers = rig.feed(rig.sample(0, 3, 1, 0));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(frameOf(answers[0], rig), 0);
    EXPECT_EQ(frameOf(answers[1], rig), 1);
}

TEST(GopDecoderPlayback, RefusedSampleFailsTheOldestRequestWith13)
{
    Rig rig(0);
    auto first = rig.sample(0, 4, 0, 0);
    // The scripted back-end identifies samples by buffer address, so the buffer must be registered
    // before the request is fed.
    rig.dec->failBuffers.insert(first->data(0).getData(0).get());
    auto answers = rig.feed(first);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->data(0).getError(), Errors::CodecFailed);
    // A sample fed already is answered failed.
    Rig again(2);
    again.feed(again.sample(0, 4, 0, 0));
    again.feed(again.sample(0, 4, 1, 3));
    // Sample 0 was fed before sample 1, so asking for it again cannot yield another picture. The
    // repeat still produces one failed answer rather than leaving a request waiting.
    auto repeat = again.feed(again.sample(0, 4, 0, 0));
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0]->data(0).getError(), Errors::CodecFailed);
}

TEST(GopDecoderPlayback, MissingPictureIsSkippedPastTheBacklogLimit)
{
    // Two frames per second: the limit is six pictures.
    Rig rig(0, 1, 2);
    ASSERT_EQ(rig.dec->backlogLimit(), 6u);
    std::vector<PacketPtr> answers;
    std::vector<PacketPtr> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back(rig.sample(0, 20, i, i));
        // The back-end accepts this sample but never returns its picture. Pictures 4 to 9 then
        // fill the reorder buffer to its limit of six, and together with request 3 that makes
        // seven requests in processing at most.
        if (i == 3)
            rig.dec->dropBuffers.insert(sent.back()->data(0).getData(0).get());
        for (auto& a : rig.feed(sent.back()))
            answers.push_back(a);
        EXPECT_LE(rig.dec->reorderSize(), 6u);
        EXPECT_LE(rig.dec->processingSize(), 7u);
    }
    // Twenty requests went in and at most seven may still be in processing, so at least 20 - 7 =
    // 13 must have been answered.
    ASSERT_GE(answers.size(), 13u);
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], sent[i]);
        // Only request 3 fails. Request 4 still receives frame 4, so giving up on a picture must
        // use up its request too, or all later answers would be off by one.
        EXPECT_EQ(frameOf(answers[i], rig), i < 3 ? int64_t(i) : i == 3 ? -1 : int64_t(i)) << i;
    }
    EXPECT_EQ(answers[3]->data(0).getError(), Errors::CodecFailed);
}

TEST(GopDecoderControl, CancelRequestsKeepsOrderAndFailsWith13)
{
    // The delay of ten exceeds the number of samples fed, so no picture can complete a request
    // before the cancellation. Three requests are then in processing and two are only pushed.
    Rig rig(10);
    std::vector<PacketPtr> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(rig.sample(0, 12, i, i));
        rig.dec->PushPacket(sent.back());
        rig.dec->Decode(&heapAlloc);
    }
    for (int i = 3; i < 5; ++i) {
        sent.push_back(rig.sample(0, 12, i, i));
        rig.dec->PushPacket(sent.back());
    }
    EXPECT_EQ(rig.dec->processingSize(), 3u);
    rig.dec->CancelRequests();
    // The requests in processing are older and must come out ahead of those still waiting for
    // Decode. Each is the very packet that was sent, now marked as failed.
    for (const auto& p : sent) {
        PacketPtr out;
        ASSERT_EQ(rig.dec->PollPacket(out), Errors::NoError);
        EXPECT_EQ(out, p);
        EXPECT_EQ(out->data(0).getError(), Errors::CodecFailed);
    }
    PacketPtr none;
    EXPECT_EQ(rig.dec->PollPacket(none), Errors::Error(2));
}

// In playback the requests in processing count along with the backlog passed in: 6 + 70 = 76
// exceeds the limit of 75, while 5 + 70 meets it exactly and changes nothing. Over the limit a
// live H.264 stream falls back to I-frames, whereas live HEVC and playback reset.
TEST(GopDecoderControl, RateControl)
{
    struct Case {
        const char* label;
        uint32_t kind;
        ImageFormat::Formats type;
        int waiting; // requests in processing
        unsigned long backlog;
        bool resets;
        bool iFramesOnly;
    } cases[] = {
        {"playback over the limit", 0, ImageFormat::H264, 6, 70, true, false},
        {"playback at the limit", 0, ImageFormat::H264, 5, 70, false, false},
        {"live H.264 over the limit", 1, ImageFormat::H264, 0, 76, false, true},
        {"live H.264 at the limit", 1, ImageFormat::H264, 0, 75, false, false},
        {"live HEVC over the limit", 1, ImageFormat::HEVC, 0, 76, true, false},
    };
    for (const Case& c : cases) {
        // The delay of 100 keeps each fed request in processing, and 4800/120000 is 25 frames per
        // second, hence the limit of 75.
        Rig rig(100, 4800, 120000, c.kind, c.type);
        ASSERT_EQ(rig.dec->backlogLimit(), 75u);
        std::vector<PacketPtr> sent;
        for (int i = 0; i < c.waiting; ++i) {
            sent.push_back(rig.sample(0, 12, i, i));
            rig.feed(sent.back());
        }
        // Live: one I-frame and one other frame waiting to be decoded.
        PacketPtr key, other;
        if (c.kind) {
            key = rig.sample(0, 12, 0, 0);
            other = rig.sample(0, 12, 1, 1);
            // Pushed without decoding, so both are still in the input queue when RateControl runs.
            // Switching to I-frames fails the waiting one that is not an I-frame and keeps the
            // other.
            rig.dec->PushPacket(key);
            rig.dec->PushPacket(other);
        }
        // Resets are compared with the count taken just before the call, so any that happened
        // during setup do not matter.
        const int resetsBefore = rig.dec->resets;
        rig.dec->RateControl(c.backlog);
        EXPECT_EQ(rig.dec->resets > resetsBefore, c.resets) << c.label;
        EXPECT_EQ(rig.dec->iFramesOnly(), c.iFramesOnly) << c.label;
        for (auto& p : sent)
            EXPECT_EQ(p->data(0).isFailed(), c.resets) << c.label;
        if (c.iFramesOnly) {
            EXPECT_FALSE(key->data(0).isFailed());
            EXPECT_TRUE(other->data(0).isFailed());
            const int resets = rig.dec->resets;
            rig.dec->RateControl(1000);
            EXPECT_EQ(rig.dec->resets, resets) << "engaged: nothing more happens";
        }
    }
    // A duration of 0 makes the limit 0, which must turn rate control off; taken as a real limit
    // it would reset at any backlog.
    Rig noRate(0, 0, 120000);
    noRate.feed(noRate.sample(0, 12, 0, 0));
    noRate.dec->RateControl(100000);
    EXPECT_EQ(noRate.dec->resets, 0);
}

TEST(GopDecoderControl, Draining)
{
    Rig idle(0);
    // With nothing in processing, DrainDecoder only clears the flag and does not start a drain in
    // the back-end.
    idle.dec->setDraining(true);
    idle.dec->DrainDecoder(&heapAlloc);
    EXPECT_FALSE(idle.dec->isDraining());
    EXPECT_EQ(idle.dec->drainStarts, 0);

    // An end-of-stream marker while nothing waits goes straight out.
    auto marker = endOfStreamMarker();
    auto straight = idle.feed(marker);
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_EQ(straight[0], marker);

    // With requests waiting it drains and queues behind them.
    Rig rig(3);
    std::vector<PacketPtr> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(rig.sample(0, 3, i, i));
        EXPECT_TRUE(rig.feed(sent.back()).empty());
    }
    auto end = endOfStreamMarker();
    auto answers = rig.feed(end);
    EXPECT_EQ(rig.dec->drainStarts, 1);
    ASSERT_EQ(answers.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frameOf(answers[size_t(i)], rig), i);
    EXPECT_EQ(answers[3], end);

    // A drain that cannot start aborts: every waiting request fails with 13.
    Rig refused(3);
    // The marker is answered even when the drain cannot start, so there are two answers: the
    // waiting request, failed, and then the marker.
    refused.dec->drainResult = false;
    refused.feed(refused.sample(0, 3, 0, 0));
    auto failed = refused.feed(endOfStreamMarker());
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]->data(0).getError(), Errors::CodecFailed);
}

TEST(GopDecoderJumps, JumpFeedsUpToTheFrameAfterTheTarget)
{
    // Target at GOP index 5 presents at 6; the frame after it (7) is at index 7.
    const std::vector<int64_t> frames = {0, 2, 1, 4, 3, 6, 8, 7, 10, 9, 11, 5};
    Rig rig(0);
    auto jump = rig.gop(120, frames, 5);
    auto answers = rig.feed(jump);
    // The request asks for one picture, so the other pictures decoded on the way are not handed
    // out. The answer shows frame 120 + 6 = 126, while its time stays that of the request, 100 +
    // 120 + 5 = 225.
    EXPECT_EQ(rig.fedPositions(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], jump);
    EXPECT_EQ(frameOf(answers[0], rig), 126);
    EXPECT_EQ(answers[0]->data(0).time, rig.t(225));
    EXPECT_EQ(rig.dec->mode(), GopDecoderBase::Playback);

    // Index 0 feeds only that sample and plays on.
    Rig first(0);
    first.dec->PushPacket(first.gop(240, frames, 0)); // a jump elsewhere first
    first.dec->Decode(&heapAlloc);
    // The list holds raw addresses from the first jump; clearing it leaves only what the second
    // jump feeds for fedPositions to look at.
    first.dec->fed.clear();
    auto start = first.gop(120, frames, 0);
    auto at0 = first.feed(start);
    EXPECT_EQ(first.fedPositions(), (std::vector<int>{0}));
    EXPECT_EQ(first.dec->mode(), GopDecoderBase::Playback);

    // With a decoder delay the jump feeds on until the picture comes, then drains at the end.
    for (unsigned delay : {1u, 2u, 4u, 20u}) {
        // With a delay of 20 the twelve samples of the GOP are not enough to push the picture out,
        // so that case passes only through the drain at the end. The smaller delays can be met by
        // feeding further samples.
        Rig late(delay);
        auto answersLate = late.feed(late.gop(120, frames, 5));
        ASSERT_EQ(answersLate.size(), 1u) << delay;
        EXPECT_EQ(frameOf(answersLate[0], late), 126) << delay;
    }
}

TEST(GopDecoderJumps, RestartFeedsWhatTheSliceTypesRequire)
{
    using S = Vyn::H264::Slice;
    // I P B B P B, restart for index 5.
    const std::vector<int64_t> frames = {0, 3, 1, 2, 5, 4};
    const S::SliceType types[] = {S::I, S::P, S::B, S::B, S::P, S::B};
    for (bool h264 : {true, false}) {
        for (unsigned delay : {0u, 2u}) {
            Rig rig(delay);
            auto request = rig.gop(24, frames, 5, true);
            // Only the first round tells the decoder the slice types. It can then leave out the B
            // samples 2 and 3, which the target does not need, and feeds 0, 1, 4 and 5. With the
            // types unknown it must feed everything up to index 5.
            if (h264)
                for (size_t i = 0; i < rig.samples.size(); ++i)
                    rig.dec->sliceTypes[rig.samples[i].get()] = types[i];
            auto answers = rig.feed(request);
            EXPECT_EQ(rig.fedPositions(), (h264 ? std::vector<int>{0, 1, 4, 5} : std::vector<int>{0, 1, 2, 3, 4, 5}));
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(frameOf(answers[0], rig), 28);
            EXPECT_EQ(answers[0]->data(0).time, rig.t(129));
            EXPECT_EQ(rig.dec->mode(), GopDecoderBase::Playback);
            // Driving the decoder once more without a new request would bring out a surplus answer
            // if one were queued.
            EXPECT_TRUE(rig.feed(nullptr).empty()) << "exactly one answer";
        }
    }
    // A picture that never comes fails the restart with 13.
    Rig lost(0);
    auto request = lost.gop(24, frames, 5, true);
    // The dropped sample is the target's own, so the other pictures arrive but none of them may be
    // used as the answer.
    lost.dec->dropBuffers.insert(lost.samples[5].get());
    auto answers = lost.feed(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->data(0).getError(), Errors::CodecFailed);
}

TEST(GopDecoderFlush, FlushDecodedHandsOutEachPictureOnce)
{
    // After a jump the pictures presented after the target (7 and 8, decoded before it went out)
    // stay in the reorder buffer.
    const std::vector<int64_t> frames = {0, 5, 1, 7, 8, 2, 6, 3, 4, 9, 10, 11};
    Rig rig(0);
    auto jump = rig.feed(rig.gop(120, frames, 1));
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_EQ(frameOf(jump[0], rig), 125);
    ASSERT_EQ(rig.dec->reorderSize(), 2u);
    // The sample's contents play no part: a start of -1 with the end-of-clip flag selects
    // FlushDecoded, which hands out what is already decoded.
    auto end = rig.sample(0, 1, 0, 0);
    end->data(0).gopInfo.start = -1;
    end->metaData.endOfClip = true;
    auto answers = rig.feed(end);
    ASSERT_EQ(answers.size(), 2u);
    // One request has to carry two pictures out. The first, frame 127, goes into the request
    // itself; the second, frame 128, needs a packet made by the decoder, which repeats the
    // end-of-clip flag.
    EXPECT_EQ(answers[0], end);
    EXPECT_NE(answers[1], end);
    EXPECT_TRUE(answers[1]->metaData.endOfClip);
    EXPECT_EQ(frameOf(answers[0], rig), 127);
    EXPECT_EQ(frameOf(answers[1], rig), 128);
    EXPECT_EQ(rig.dec->mode(), GopDecoderBase::Playback);
}

TEST(GopDecoderFlush, FullGopEndOfStreamFlushesTheRest)
{
    const std::vector<int64_t> frames = {0, 3, 1, 2};
    for (unsigned delay : {0u, 2u}) {
        Rig rig(delay);
        std::vector<PacketPtr> answers;
        for (int i = 0; i < 3; ++i)
            for (auto& a : rig.feed(rig.sample(0, 4, i, frames[size_t(i)])))
                answers.push_back(a);
        // The last request brings all four samples although three were fed before. The count of
        // four answers shows that the earlier samples do not produce their pictures a second time.
        for (auto& a : rig.feed(rig.gop(0, frames, 3, false, true)))
            answers.push_back(a);
        ASSERT_EQ(answers.size(), 4u) << delay;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frameOf(answers[size_t(i)], rig), i) << delay;
        EXPECT_EQ(rig.dec->mode(), GopDecoderBase::Playback);
    }
}

TEST(GopDecoderFlush, SkippedGopAnswersEveryRequest)
{
    Rig rig(2);
    // A broken GOP at 36: its samples are never fed; the next GOP plays again.
    std::vector<PacketPtr> answers;
    // The failed first sample puts the decoder into SkipGopOnError. The two samples after it are
    // sound, yet they fail too, because they belong to the same GOP; index 0 of the GOP at 39 ends
    // the skipping.
    auto broken = rig.sample(36, 3, 0, 36);
    broken->data(0).setError(Errors::CodecFailed, true);
    std::vector<PacketPtr> sent{broken, rig.sample(36, 3, 1, 38), rig.sample(36, 3, 2, 37)};
    for (int i = 0; i < 3; ++i)
        sent.push_back(rig.sample(39, 3, i, 39 + std::vector<int64_t>{0, 2, 1}[size_t(i)]));
    for (auto& p : sent)
        for (auto& a : rig.feed(p))
            answers.push_back(a);
    for (auto& a : rig.feed(endOfStreamMarker()))
        answers.push_back(a);
    // Six requests and the marker. Skipped requests must keep their place in the queue, so the
    // three failures come before frames 39, 40 and 41.
    ASSERT_EQ(answers.size(), 7u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answers[size_t(i)]->data(0).getError(), Errors::CodecFailed) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(frameOf(answers[size_t(i)], rig), 39 + i - 3) << i;
    // With a frame duration of 1 the time value is the frame number, so any sample of the GOP at
    // 36 would show up as 36, 37 or 38.
    for (const auto& p : rig.dec->fed)
        EXPECT_GE(p.pts.value, 39);
}

TEST(GopDecoderLive, OnePacketPerInputFirstPictureAtOnce)
{
    Rig rig(0, 1001, 30000, 1);
    std::vector<PacketPtr> inputs;
    // Two frames before the first I-frame, then an I-frame and P-frames.
    for (int i = 0; i < 8; ++i) {
        // Live samples carry no GOP position, hence the start of -1 and size of 0. Input 2 is the
        // only I-frame, and request times begin at 500 to keep them apart from presentation times.
        auto p = sampleRequest(rig.f, -1, 0, 0, rig.t(i), bytes({uint8_t(i)}), i == 2, rig.t(500 + i), 7);
        p->data(0).frameNumber = i;
        inputs.push_back(p);
    }
    std::vector<PacketPtr> outputs;
    for (int i = 0; i < 8; ++i) {
        // The back-end is not ready for input 6 only. That frame is thrown away, and input 7 must
        // decode at once instead of waiting for the picture that will not come.
        if (i == 6)
            rig.dec->ready = false;
        auto out = rig.feed(inputs[size_t(i)]);
        rig.dec->ready = true;
        ASSERT_EQ(out.size(), 1u) << i;
        // Playback returns the request packet itself; a live stream answers with a new packet,
        // which has to take over the generation and time of its input, even when the frame was
        // thrown away.
        EXPECT_NE(out[0], inputs[size_t(i)]);
        EXPECT_EQ(out[0]->generation, 7u);
        EXPECT_EQ(out[0]->data(0).time, rig.t(500 + i)) << i;
        const bool thrownAway = i < 2 || i == 6;
        EXPECT_EQ(out[0]->data(0).isFailed(), thrownAway) << i;
        if (!thrownAway)
            EXPECT_EQ(out[0]->data(0).format.image.type, ImageFormat::BGRA8Bit);
    }
    EXPECT_EQ(rig.dec->processingSize(), 0u);
    EXPECT_EQ(rig.dec->reorderSize(), 0u);
}

TEST(GopDecoderLive, IFramesOnlyDecodesEachIFrameAtOnce)
{
    Rig rig(0, 1001, 30000, 1);
    auto key = sampleRequest(rig.f, -1, 0, 0, rig.t(0), bytes({0}), true, rig.t(0), 3);
    ASSERT_EQ(rig.feed(key).size(), 1u);
    // 1000 is far above the limit of 87 for 30000/1001, so this H.264 stream switches to I-frames
    // only.
    rig.dec->RateControl(1000);
    ASSERT_TRUE(rig.dec->iFramesOnly());
    auto p = sampleRequest(rig.f, -1, 0, 0, rig.t(1), bytes({1}), false, rig.t(1), 3);
    auto dropped = rig.feed(p);
    // A frame that is left out still gets its packet, marked as failed, so the count of outputs
    // keeps matching the inputs.
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(dropped[0]->data(0).isFailed());
    auto i2 = sampleRequest(rig.f, -1, 0, 0, rig.t(2), bytes({2}), true, rig.t(2), 3);
    auto decoded = rig.feed(i2);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_FALSE(decoded[0]->data(0).isFailed());
}

namespace {

// A length-prefixed sample whose first unit is a slice header of the given type, or another unit.
std::shared_ptr<IBuffer> sliceSample(uint8_t header, uint32_t sliceType, uint32_t declaredExtra = 0)
{
    // Writes just the first three slice header fields, as Exp-Golomb codes. For type 0 each value
    // is a single 1 bit, and with the trailing bits the payload is the one byte 0xF0.
    h264test::BitWriter w;
    w.ue(0); // first_mb_in_slice
    w.ue(sliceType);
    w.ue(0); // pic_parameter_set_id
    w.trailing();
    std::vector<uint8_t> unit = w.unit(header);
    // The prefix counts the unit without its own four bytes. A non-zero declaredExtra makes it
    // claim more bytes than the sample holds.
    const uint32_t length = uint32_t(unit.size()) + declaredExtra;
    std::vector<uint8_t> sample{uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    sample.insert(sample.end(), unit.begin(), unit.end());
    return bytes(sample);
}

} // namespace

TEST(GopDecoderSlices, SliceTypeOfTheFirstUnit)
{
    using S = Vyn::H264::Slice;
    struct Case {
        const char* label;
        std::shared_ptr<IBuffer> sample;
        bool known;
        S::SliceType type;
    } cases[] = {
        {"P slice", sliceSample(0x41, 0), true, S::P},
        {"B slice", sliceSample(0x01, 1), true, S::B},
        {"B slice coded as 6", sliceSample(0x01, 6), true, S::B},
        {"IDR slice coded as 7", sliceSample(0x65, 7), true, S::I},
        {"SP slice coded as 8", sliceSample(0x01, 8), true, S::SP},
        {"SEI first", sliceSample(0x06, 1), false, S::P},
        {"sequence parameter set first", sliceSample(0x67, 1), false, S::P},
        {"length past the end", sliceSample(0x01, 1, 100), false, S::P},
        {"too short", bytes({0, 0, 0, 1}), false, S::P},
        {"no sample", nullptr, false, S::P},
    };
    H264Decoder query;
    for (const Case& c : cases) {
        // SI is expected by no case, so a call that reports success without storing a type is
        // noticed.
        S::SliceType type = S::SI;
        EXPECT_EQ(query.H264SliceType(c.sample, &type), c.known) << c.label;
        if (c.known)
            EXPECT_EQ(type, c.type) << c.label;
    }
    // Even a readable B slice gives false when there is nowhere to store its type.
    EXPECT_FALSE(query.H264SliceType(sliceSample(0x01, 1), nullptr));
}

TEST(GopDecoderLive, LostInputIsSkippedPastTheBacklogLimit)
{
    // Two frames per second: at most six pictures wait for the one that was lost.
    Rig rig(0, 1, 2, 1);
    std::vector<PacketPtr> outputs;
    for (int i = 0; i < 20; ++i) {
        if (i == 3)
            continue;
        auto p = sampleRequest(rig.f, -1, 0, 0, rig.t(i), bytes({uint8_t(i)}), i == 0, rig.t(i), 2);
        for (auto& o : rig.feed(p))
            outputs.push_back(o);
        EXPECT_LE(rig.dec->reorderSize(), 6u);
        EXPECT_LE(rig.dec->processingSize(), 7u);
        // Pictures 4 to 9 are held back for frame 3. Number 10 goes past the limit of six and
        // releases them all, so from then on nothing stays in processing.
        if (i > 9)
            EXPECT_EQ(rig.dec->processingSize(), 0u) << "pictures flow again after the skip";
    }
    // Frame 3 was never sent, so no request waits for it: nineteen inputs give nineteen good
    // outputs. In playback the lost picture costs a failed request instead.
    ASSERT_EQ(outputs.size(), 19u);
    int64_t last = -1;
    for (auto& o : outputs) {
        ASSERT_FALSE(o->data(0).isFailed());
        const int64_t frame = frameOf(o, rig);
        // Checks the order only, since the frame numbers go from 2 straight to 4.
        EXPECT_GT(frame, last);
        last = frame;
    }
}
