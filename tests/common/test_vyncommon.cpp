/*
 * Checks small helpers for Core Foundation strings, time arithmetic, UUIDs and pthreads at their
 * edges: text that does not fit, malformed or null input, carries between seconds and
 * microseconds, and a thread that joins itself. The tests share no state, and those that create a
 * string release it themselves.
 */
#include "VynCommon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

TEST(VynCommon, IUnknownIdTest)
{
    EXPECT_TRUE(IsIUnknown(CFUUIDGetUUIDBytes(IUnknownUUID)));
    CFUUIDBytes other = CFUUIDGetUUIDBytes(IUnknownUUID);
    // Only the last of the sixteen bytes changes, so a comparison that stopped early would still
    // accept it.
    other.byte15 = 0x47;
    EXPECT_FALSE(IsIUnknown(other));
}

TEST(VynCommon, ToCharArrayKeepsWholeCharacters)
{
    struct Case {
        const char* text;
        unsigned size;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 4, "abc"},
        {"ab\xC3\xA9", 4, "ab"},         // é would need bytes 3-4
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"}, // fits exactly
        {"\xE2\x82\xAC", 3, ""},         // a three-byte character in two bytes of room
        {"x", 1, ""},
    };
    for (const auto& c : cases) {
        CFStringRef s = nullptr;
        ASSERT_TRUE(VynstringFromCharArray(&s, c.text));
        char buf[16];
        // The filler makes a missing terminator visible: "abcdef" with size 4 must put its zero at
        // index 3.
        std::memset(buf, 'Z', sizeof buf);
        VynstringToCharArray(s, buf, c.size);
        EXPECT_STREQ(buf, c.expected) << c.text << " in " << c.size;
        CFRelease(s);
    }
}

TEST(VynCommon, FromCharArrayRejectsInvalidUtf8)
{
    // Starting from a non-null value proves that the failing call itself writes the null.
    CFStringRef s = reinterpret_cast<CFStringRef>(1);
    EXPECT_EQ(VynstringFromCharArray(&s, "bad\xFF"), nullptr);
    EXPECT_EQ(s, nullptr);
    std::string out = "old";
    VynstringToStdString(nullptr, out);
    EXPECT_EQ(out, "");
    ASSERT_TRUE(VynstringFromStdString(&s, std::string("caf\xC3\xA9")));
    VynstringToStdString(s, out);
    EXPECT_EQ(out, "caf\xC3\xA9");
    CFRelease(s);
}

TEST(VynCommon, Times)
{
    EXPECT_EQ(TimevalDiffMS({5, 999999}, {5, 0}), 999);
    // The exact difference is -1000.999 ms, so the expected value is cut toward zero.
    EXPECT_EQ(TimevalDiffMS({4, 0}, {5, 999}), -1000);
    timeval out;
    // 900000 + 250000 microseconds is 1150000, which carries one second and leaves 150000.
    TimevalAddMS(out, {1, 900000}, 250);
    EXPECT_EQ(out.tv_sec, 2);
    EXPECT_EQ(out.tv_usec, 150000);
    EXPECT_EQ(TimevalDiffUS({2, 5}, {1, 10}), 999995);
}

TEST(VynCommon, UuidText)
{
    CFUUIDBytes b;
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<unsigned char*>(&b)[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(VynuuidToStdString(b), "000102030405060708090A0B0C0D0E0F");
    EXPECT_NE(VynuuidToStdString(Vynuuid_Generate()), VynuuidToStdString(Vynuuid_Generate()));
}

static void* selfJoin(void* arg)
{
    void* result = reinterpret_cast<void*>(1);
    int rc = pthread_join_nodeadlock_implementation(pthread_self(), &result);
    static_cast<std::atomic<int>*>(arg)->store(rc == 0 && result == nullptr ? 1 : 2);
    return nullptr;
}

TEST(VynCommon, JoinFromOwnThreadDetaches)
{
    std::atomic<int> state{0};
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, selfJoin, &state), 0);
    // The new thread detaches itself, so this one polls instead of joining; state must stay alive
    // until the store.
    while (state.load() == 0)
        sched_yield();
    EXPECT_EQ(state.load(), 1);
}

TEST(VynCommon, RecursiveMutex)
{
    pthread_mutex_t m;
    ASSERT_EQ(vyn_recursive_pthread_mutex_init(&m), 0);
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    pthread_mutex_unlock(&m);
    pthread_mutex_unlock(&m);
    pthread_mutex_destroy(&m);
}
