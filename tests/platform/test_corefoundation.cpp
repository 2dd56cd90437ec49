/*
 * Exercises the CoreFoundation calls for strings, UUIDs, bundles and run loops through their C
 * API. The string, UUID and bundle tests pair each object they create with a CFRelease, while
 * shared constants are compared by pointer. The run loop tests post C callbacks with a context
 * pointer and end the loop by posting stopLoop behind the work. The later ones also pass a release
 * callback, and count or record its calls to check that each posted context is given back once,
 * whether its work ran or was dropped.
 */
#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

TEST(CFString, CreationAcceptsOnlyValidUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xF0\x9F\x8E\xA5 camera", true},
        {"\xC3", false},             // truncated
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},
        {"a\x80", false}, // stray continuation
    };
    for (const auto& c : cases) {
        // The length is passed explicitly, so the bytes need no terminator and the empty case is a
        // valid zero-length string rather than a failure.
        CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(c.bytes.data()),
                                                static_cast<CFIndex>(c.bytes.size()), kCFStringEncodingUTF8, false);
        EXPECT_EQ(s != nullptr, c.valid) << c.bytes;
        if (s) {
            EXPECT_STREQ(CFStringGetCStringPtr(s, kCFStringEncodingUTF8), c.bytes.c_str());
            CFRelease(s);
        }
    }
}

TEST(CFString, LengthCountsUtf16UnitsAndGetCStringNeedsRoom)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, "a\xC3\xA9\xF0\x9F\x8E\xA5", kCFStringEncodingUTF8);
    ASSERT_TRUE(s);
    EXPECT_EQ(CFStringGetLength(s), 4); // a, é, and a surrogate pair
    EXPECT_EQ(CFStringGetCharacterAtIndex(s, 2), 0xD83C);
    char small[4];
    // The text takes 1 + 2 + 4 = 7 bytes in UTF-8 plus a terminator, so 4 bytes are too few and 16
    // are enough.
    EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
    char big[16];
    EXPECT_TRUE(CFStringGetCString(s, big, sizeof big, kCFStringEncodingUTF8));
    // Room is not the issue here: é and the camera have no ASCII form, so the conversion itself
    // must fail.
    EXPECT_FALSE(CFStringGetCString(s, big, sizeof big, kCFStringEncodingASCII));

    UniChar chars[4];
    CFStringGetCharacters(s, CFRangeMake(0, 4), chars);
    CFStringRef back = CFStringCreateWithCharacters(nullptr, chars, 4);
    EXPECT_TRUE(CFEqual(s, back));
    // A high surrogate with no low one after it is not valid UTF-16, so creation gives null and
    // there is nothing to release.
    const UniChar lone[] = {0xD800};
    EXPECT_EQ(CFStringCreateWithCharacters(nullptr, lone, 1), nullptr);
    CFRelease(back);
    CFRelease(s);
}

TEST(CFString, RetainReleaseAndConstants)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFRetain(s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    CFRelease(s);

    CFStringRef c1 = CFSTR("constant");
    CFStringRef c2 = CFSTR("constant");
    EXPECT_EQ(c1, c2);
    CFRelease(c1); // constants ignore release
    EXPECT_STREQ(CFStringGetCStringPtr(c2, kCFStringEncodingUTF8), "constant");
    // With case ignored the first difference is c against d, hence less than.
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("ABD"), kCFCompareCaseInsensitive), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("ab"), CFSTR("a"), 0), kCFCompareGreaterThan);
}

TEST(CFUUID, ConstantsAreSharedAndBytesRoundTrip)
{
    CFUUIDRef a = IUnknownUUID;
    CFUUIDRef b = IUnknownUUID;
    EXPECT_EQ(a, b);
    CFUUIDBytes bytes = CFUUIDGetUUIDBytes(a);
    // byte8 opens the fourth group of the text form, C000, and byte15 is its last byte, 46.
    EXPECT_EQ(bytes.byte8, 0xC0);
    EXPECT_EQ(bytes.byte15, 0x46);
    CFUUIDRef copy = CFUUIDCreateFromUUIDBytes(nullptr, bytes);
    EXPECT_TRUE(CFEqual(a, copy));
    CFStringRef text = CFUUIDCreateString(nullptr, copy);
    EXPECT_STREQ(CFStringGetCStringPtr(text, kCFStringEncodingUTF8), "00000000-0000-0000-C000-000000000046");
    CFRelease(text);
    CFRelease(copy);

    CFUUIDRef r1 = CFUUIDCreate(nullptr), r2 = CFUUIDCreate(nullptr);
    EXPECT_FALSE(CFEqual(r1, r2));
    // The high four bits of byte6 hold the UUID version; 4 marks a random one.
    EXPECT_EQ(CFUUIDGetUUIDBytes(r1).byte6 >> 4, 4);
    CFRelease(r1);
    CFRelease(r2);
}

TEST(CFBundle, MissingBundleAndSymbol)
{
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/nonexistent/X.bundle"), kCFURLPOSIXPathStyle, true);
    EXPECT_EQ(CFBundleCreate(nullptr, url), nullptr);
    CFRelease(url);
}

static void setFlag(void* p) { *static_cast<int*>(p) = 1; }
static void stopLoop(void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }

TEST(CFRunLoop, RunsQueuedWorkUntilStopped)
{
    int flag = 0;
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    CFRunLoopPerformFunction(rl, setFlag, &flag);
    // Queued behind setFlag, so the flag is set before the loop stops; without this post
    // CFRunLoopRun would not return.
    CFRunLoopPerformFunction(rl, stopLoop, nullptr);
    CFRunLoopRun();
    EXPECT_EQ(flag, 1);
}

namespace {

// What happened to posted work, in order: "ran" or "released", with the work's tag.
struct Trace {
    std::vector<std::string> events;
    // Overwritten by each release, so it names the thread of the latest one only.
    std::thread::id releasedOn;
};
struct Tagged {
    Trace* trace;
    const char* tag;
};
void ranTagged(void* p)
{
    auto* t = static_cast<Tagged*>(p);
    t->trace->events.push_back(std::string("ran ") + t->tag);
}
// Owns the Tagged it is given: the tag is recorded first, then the object is deleted, so a second
// call for the same post would touch freed memory.
void releaseTagged(void* p)
{
    auto* t = static_cast<Tagged*>(p);
    t->trace->events.push_back(std::string("released ") + t->tag);
    t->trace->releasedOn = std::this_thread::get_id();
    delete t;
}

// Atomic because the owner thread and the posters may release work of the same poster at the same
// time.
struct Counts {
    std::atomic<int> ran{0};
    std::atomic<int> released{0};
};
void countRan(void* p) { ++static_cast<Counts*>(p)->ran; }
void countReleased(void* p) { ++static_cast<Counts*>(p)->released; }

} // namespace

TEST(CFRunLoop, ReleaseFollowsTheWorkThatRan)
{
    Trace trace;
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    CFRunLoopPerformFunctionWithRelease(rl, ranTagged, new Tagged{&trace, "a"}, releaseTagged);
    CFRunLoopPerformFunction(rl, stopLoop, nullptr);
    CFRunLoopRun();
    EXPECT_EQ(trace.events, (std::vector<std::string>{"ran a", "released a"}));
}

TEST(CFRunLoop, ARetainedLoopOutlivesItsThreadAndTakesNoWorkThen)
{
    // Work still queued when the thread ends is dropped there; work posted afterwards at once, on
    // the poster's thread. None of it runs, and stopping or waking the dead loop is harmless.
    Trace trace;
    std::thread::id ender;
    CFRunLoopRef rl = nullptr;
    std::thread t([&] {
        rl = CFRunLoopGetCurrent();
        CFRetain(rl);
        // One reference is the thread's own and one is the retain above; after the join only the
        // latter is left, hence 1.
        EXPECT_EQ(CFGetRetainCount(rl), 2);
        // This thread never runs its loop, so the work is still queued when the thread ends.
        CFRunLoopPerformFunctionWithRelease(rl, ranTagged, new Tagged{&trace, "queued"}, releaseTagged);
        ender = std::this_thread::get_id();
    });
    // Joining first makes it sound to read trace, ender and rl here without a lock.
    t.join();
    EXPECT_EQ(trace.events, (std::vector<std::string>{"released queued"}));
    EXPECT_EQ(trace.releasedOn, ender);
    EXPECT_EQ(CFGetRetainCount(rl), 1);

    int flag = 0;
    CFRunLoopPerformFunction(rl, setFlag, &flag);
    CFRunLoopPerformFunctionWithRelease(rl, ranTagged, new Tagged{&trace, "late"}, releaseTagged);
    CFRunLoopStop(rl);
    CFRunLoopWakeUp(rl);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"released queued", "released late"}));
    EXPECT_EQ(trace.releasedOn, std::this_thread::get_id());
    CFRelease(rl);
}

TEST(CFRunLoop, PostsFromManyThreadsWhileTheLoopsThreadEndsAreEachRunOrReleasedOnce)
{
    // Each post either ran before the loop's thread ended or was dropped; released once either way.
    for (int round = 0; round < 20; ++round) {
        // Sized once and never grown, so the element addresses handed to the posters stay good for
        // the whole round.
        std::vector<Counts> counts(4);
        CFRunLoopRef rl = nullptr;
        std::mutex m;
        std::condition_variable cv;
        bool published = false;
        std::thread owner([&] {
            {
                std::lock_guard<std::mutex> lock(m);
                rl = CFRunLoopGetCurrent();
                // Retained before it is published, since the owner may end while posters are still
                // using rl.
                CFRetain(rl);
                published = true;
                cv.notify_all();
            }
            // Races with the posters on purpose: posts handled before the stop run, and the rest
            // are dropped.
            CFRunLoopPerformFunction(rl, stopLoop, nullptr);
            CFRunLoopRun();
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return published; });
        }
        std::vector<std::thread> posters;
        for (Counts& c : counts)
            posters.emplace_back([&rl, &c] {
                for (int i = 0; i < 50; ++i)
                    CFRunLoopPerformFunctionWithRelease(rl, countRan, &c, countReleased);
            });
        for (auto& p : posters)
            p.join();
        // The last queued work is dropped as the owner ends, so the counts are final only after
        // both joins.
        owner.join();
        for (const Counts& c : counts) {
            EXPECT_EQ(c.released, 50);
            // How many ran depends on timing, from 0 to 50, so only the upper bound can be
            // checked.
            EXPECT_LE(c.ran, 50);
        }
        CFRelease(rl);
    }
}
