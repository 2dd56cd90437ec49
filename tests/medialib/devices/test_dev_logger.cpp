// The device diagnostic line: its prefix on an injected clock, the function name taken from a
// compiler signature, hexadecimal numbers after the prefix, nothing composed without a logger and
// a line dropped when the logger goes before the line ends.
#include "DevLogger.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace MediaLib;

namespace {

std::vector<std::string> gLines;
// The text is copied into a string, so an entry stays valid after the logger call returns; one
// call makes one entry.
void collect(const char* text) { gLines.emplace_back(text); }

int64_t gMicros = 0;
int64_t injectedTime() { return gMicros; }

class DevLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLines.clear();
        setLogger(collect);
        DevLogger::setLocalTimeSource(injectedTime);
    }
    // Both settings are static to the program and outlive the test, so they are cleared here for
    // the next one.
    void TearDown() override
    {
        setLogger(nullptr);
        DevLogger::setLocalTimeSource(nullptr);
    }
};

// Prints the id of the calling thread, so it matches the prefix only when the test thread itself
// logs the line.
std::string threadText()
{
    std::ostringstream s;
    s << reinterpret_cast<void*>(pthread_self());
    return s.str();
}

// Widening h makes the whole sum 64-bit: at(10, 0, 1, 5) is (36001 * 1000 + 5) * 1000 =
// 36001005000, too large for 32 bits.
int64_t at(int h, int m, int s, int ms) { return ((int64_t(h) * 3600 + m * 60 + s) * 1000 + ms) * 1000; }

} // namespace

TEST_F(DevLoggerTest, PrefixCarriesTimeThreadObjectAndFunction)
{
    struct Row {
        int64_t micros;
        const char* time;
    };
    const Row rows[] = {
        {at(10, 0, 1, 5), "36001.5"},   // milliseconds without leading zeros
        {at(0, 0, 0, 0), "0.0"},
        {at(12, 0, 0, 50), "43200.50"},
        {at(23, 59, 59, 999), "86399.999"},
        {at(10, 0, 1, 5) + 999, "36001.5"}, // microseconds are cut, not rounded
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time);
        gLines.clear();
        gMicros = r.micros;
        {
            // The line is handed to the logger when l is destroyed, so the checks have to follow
            // the closing brace.
            DevLogger l;
            l.Get(reinterpret_cast<void*>(0x1234), "virtual HRESULT MediaLib::DeviceManagerImp::PlexaDeviceArrived(IPlexa *)")
                << "card";
        }
        ASSERT_EQ(gLines.size(), 1u);
        EXPECT_EQ(gLines[0], std::string("- ") + r.time + "," + threadText()
                                 + ",0x1234::MediaLib::DeviceManagerImp::PlexaDeviceArrived - card");
    }
}

TEST(DevLoggerName, FunctionNameFromSignature)
{
    struct Row {
        const char* signature;
        const char* name;
    };
    // The text is cut at the first "(" and the part after the last blank before it is kept: "int
    // f() const (x)" becomes "int f", then "f".
    const Row rows[] = {
        {"virtual HRESULT MediaLib::DeviceManagerImp::PlexaDeviceArrived(IPlexa *)",
         "MediaLib::DeviceManagerImp::PlexaDeviceArrived"},
        {"void MediaLib::StreamingDeviceInput::deviceModeChanged(VynStreamingDeviceMode)",
         "MediaLib::StreamingDeviceInput::deviceModeChanged"},
        {"static int A::b", "A::b"},                // no "(": after the last blank
        {"A::b(int x, int y)", "A::b"},            // no blank before "(": everything before it
        {"(anonymous)", ""},                        // starts with "("
        {"plain", "plain"},
        {"", ""},
        {"int f() const (x)", "f"},                 // the first "(" counts
    };
    for (const Row& r : rows)
        EXPECT_EQ(DevLogger::functionName(r.signature), r.name) << r.signature;
    EXPECT_EQ(DevLogger::functionName(nullptr), "");
}

TEST_F(DevLoggerTest, NumbersAfterThePrefixAreHexadecimal)
{
    gMicros = at(1, 2, 3, 4);
    {
        DevLogger l;
        // The int -1 prints as its 32-bit pattern, ffffffff, and 16 as 10.
        l.Get(nullptr, "void f()") << 255 << " " << 16u << " " << -1;
    }
    ASSERT_EQ(gLines.size(), 1u);
    // The prefix's own numbers stay decimal.
    EXPECT_EQ(gLines[0].substr(0, 9), "- 3723.4,");
    EXPECT_NE(gLines[0].find("::f - ff 10 ffffffff"), std::string::npos) << gLines[0];
}

namespace {
// The counter belongs to the test; the insertion operator raises it, which shows whether the
// streamed operand was formatted.
struct Counted {
    int* formatted;
};
std::ostream& operator<<(std::ostream& s, const Counted& c)
{
    ++*c.formatted;
    return s << "value";
}
} // namespace

TEST_F(DevLoggerTest, NothingIsComposedWithoutALogger)
{
    int formatted = 0;
    // SetUp has installed collect, so the logger has to be removed first.
    setLogger(nullptr);
    DEVLOG(this) << Counted{&formatted};
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(gLines.empty());

    setLogger(collect);
    DEVLOG(this) << Counted{&formatted};
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(gLines.size(), 1u);
    // The function is the TestBody of the class that TEST_F generates, so renaming the test
    // changes this text.
    EXPECT_NE(gLines[0].find("DevLoggerTest_NothingIsComposedWithoutALogger_Test::TestBody - value"), std::string::npos)
        << gLines[0];
}

TEST_F(DevLoggerTest, LineIsDroppedWhenTheLoggerIsClearedBeforeItEnds)
{
    {
        DevLogger l;
        l.Get(this, "void g()") << "lost";
        // The logger is looked up again when l ends; cleared in between, it receives nothing.
        setLogger(nullptr);
    }
    EXPECT_TRUE(gLines.empty());
}
