// Media times, the error list, message types and forms, and the system clock on a time source
// moved by hand.
#include "DeviceClock.h"
#include "MediaErrors.h"
#include "MediaMessages.h"
#include "MediaTestSupport.h"
#include "MediaTime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mediatest;
using namespace MediaLib;
using namespace MediaLib::Messaging;

TEST(MediaTime, DefaultsAndOrderingAcrossTimescales)
{
    // A default time is zero ticks at 120000 per second, so it can be compared or rescaled without
    // dividing by zero.
    MediaTime t;
    EXPECT_EQ(t.value, 0);
    EXPECT_EQ(t.timescale, 120000);
    struct Case {
        MediaTime a, b;
        bool less, greater;
    };
    // Each row holds a, b, then the expected a < b and b < a. Comparison brings the right side to
    // the left side's timescale, so swapping the operands can change the rounding, and both
    // directions are checked. In the 1/3 s row, 1 * 3 / 1000000 is 0, so neither side is less
    // although the values differ.
    const Case cases[] = {
        {{1, 1000}, {2, 1000}, true, false},
        {{2, 1000}, {2, 1000}, false, false},
        {{1000, 1000}, {120000, 120000}, false, false}, // one second either way
        {{999, 1000}, {120000, 120000}, true, false},
        {{999, 30000}, {1, 30}, true, false}, // 1/30 s is 1000 ticks of 30000
        {{0, 3}, {1, 1000000}, false, false}, // the right side truncates to 0 ticks of 1/3 s
        {{-5, 1000}, {0, 25}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.value << "/" << c.a.timescale;
        EXPECT_EQ(c.b < c.a, c.greater) << c.a.value << "/" << c.a.timescale;
    }
    // The ordering also serves as a map key order. These keys share one timescale, so no rounding
    // can make two of them equivalent.
    std::map<MediaTime, int> keyed{{{3, 1000}, 3}, {{1, 1000}, 1}, {{2, 1000}, 2}};
    EXPECT_EQ(keyed.begin()->second, 1);
    // 3 ticks of 1/2 s are 1.5 s, hence 3 * 1000 / 2 = 1500 ticks.
    EXPECT_EQ(MediaTime(3, 2).rescaled(1000).value, 1500);
}

TEST(MediaErrors, OneMeaningPerValueAndOnlyListedValues)
{
    // The values run from 0 to 37 with a gap at 19 and 20. A newly defined error has to be added
    // here as well as given a text of its own.
    const Errors::Error listed[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                    18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
    std::set<std::string> texts;
    for (Errors::Error e : listed) {
        EXPECT_TRUE(Errors::isKnown(e)) << e;
        // Inserting into the set reports false for a text already present, so two errors sharing
        // one description fail here.
        EXPECT_TRUE(texts.insert(Errors::describe(e)).second) << e;
    }
    // Both gap values, the first value past the end and the largest 32-bit value. An unlisted
    // status still counts as a failure.
    for (Errors::Error e : {19u, 20u, 38u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(Errors::isKnown(e)) << e;
        EXPECT_STREQ(Errors::describe(e), "unknown error");
        EXPECT_TRUE(Errors::isFailure(e));
    }
    EXPECT_STREQ(Errors::describe(Errors::FileWriteFailed), "file write failure");
    // The device manager's start-up statuses, as the operator sees them.
    EXPECT_STREQ(Errors::describe(10), "capture driver too old");
    EXPECT_STREQ(Errors::describe(32), "capture driver not installed");
    EXPECT_FALSE(Errors::isFailure(Errors::NoError));
    EXPECT_FALSE(Errors::isFailure(Errors::PacketConsumed));
}

TEST(MediaMessages, TypesOneToFiftyOneWithoutThirtyFive)
{
    int named = 0;
    // The loop goes one step beyond the range at each end, so 0 and 52 must come back as
    // "Unknown", as must the hole at 35.
    for (uint32_t v = 0; v <= 52; ++v) {
        std::string name = messageTypeName(static_cast<MessageType>(v));
        bool expected = v >= 1 && v <= 51 && v != 35;
        EXPECT_EQ(name != "Unknown", expected) << v;
        named += expected;
    }
    EXPECT_EQ(named, 50);
    EXPECT_STREQ(messageTypeName(MessageType::Play), "Play");
    EXPECT_STREQ(messageTypeName(MessageType::InputFormatChanged), "InputFormatChanged");
}

TEST(MediaMessages, FormsCarryTheirTypeAndCopiedPayload)
{
    auto clip = opaqueRef<Clip>();
    MessagePtr record = StartRecordMessage::create(7, clip, 0);
    EXPECT_EQ(record->type, MessageType::StartRecord);
    auto* r = messageAs<StartRecordMessage>(record, MessageType::StartRecord);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->param1, 7u);
    EXPECT_EQ(r->param2, clip); // shared, not copied
    EXPECT_EQ(r->param3, 0u);
    // Asking for a type other than the one the message carries yields null instead of a wrongly
    // cast pointer.
    EXPECT_EQ(messageAs<StartRecordMessage>(record, MessageType::StopRecord), nullptr);

    std::wstring name = L"grab";
    MessagePtr grab = GrabFrameMessage::create(name, L"/tmp");
    // Changing the source string after creation shows that the message holds its own copy, which
    // matters once it is handled on another thread.
    name = L"changed";
    EXPECT_EQ(static_cast<GrabFrameMessage*>(grab.get())->param1, L"grab");

    MessagePtr timed = MessageWithTime::create(MessageType::FrameNext, MediaTime(5, 25));
    EXPECT_EQ(static_cast<MessageWithTime*>(timed.get())->time, MediaTime(5, 25));
    EXPECT_EQ(NewGenerationMessage::create(0, true)->type, MessageType::NewGeneration);
    EXPECT_EQ(CanRecordMessage::create(false)->type, MessageType::CanRecord);
}

class SystemClockTest : public MediaFixture {};

TEST_F(SystemClockTest, CountsWholeMillisecondsAndIsNeverValid)
{
    auto clock = IDeviceClock::createSystemClock();
    // Both outputs start with values the clock must overwrite: -1 is no expected time, and valid
    // has to turn false.
    int64_t t = -1;
    bool valid = true;
    time->advanceMicroseconds(2500999);
    EXPECT_EQ(clock->getPlaybackTime(1000, t, valid), Errors::NoError);
    EXPECT_EQ(t, 2500);
    EXPECT_FALSE(valid);
    EXPECT_EQ(clock->getPlaybackTime(30000, t, valid), Errors::NoError);
    // Microseconds are cut to whole milliseconds before scaling: 2500999 us gives 2500 ms, then
    // 2500 * 30000 / 1000 = 75000. Scaling the microseconds directly would give 75029.
    EXPECT_EQ(t, 30 * 2500);
    // Within the same millisecond, the same answer.
    int64_t again = 0;
    clock->getPlaybackTime(30000, again, valid);
    EXPECT_EQ(again, t);
    // Truncated toward zero: 2500 ms at 7 ticks per second.
    clock->getPlaybackTime(7, t, valid);
    // 2500 * 7 / 1000 is 17.5, which drops to 17.
    EXPECT_EQ(t, 17);
}
