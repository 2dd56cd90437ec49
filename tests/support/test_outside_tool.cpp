// What a run of an outside tool tells a failing test: the command line, how the run ended (its
// exit status, the signal that stopped it, that it did not start or overran) and the tail of
// its standard error, for tools that stand in for ffmpeg and friends first on PATH.
#include "OutsideTool.h"
#include "SpawnedTool.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct FailureCase {
    const char* name;
    const char* tool;   // found on PATH; with a leading '/', in the stand-ins' folder by path
    const char* script; // its body; none: it is not written
    bool executable;
    int timeoutMs;
    std::vector<std::string> said; // parts of the failure text, in order
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FailureCase>& failures()
{
    static const std::vector<FailureCase> cases = {
        {"ExitStatus",
         "ffmpeg",
         "echo 'Unknown input format: lavfx' >&2\nexit 3",
         true,
         120000,
         {"ffmpeg -y -f lavfi -i testsrc2=size=320x240:rate=30000/1001:duration=1.5 out.mov exited with status 3: "
          "Unknown input format: lavfx"}},
        {"SilentExit",
         "ffprobe",
         "exit 1",
         true,
         120000,
         {"ffprobe -y -f lavfi", " exited with status 1 and wrote nothing on its standard error"}},
        {"NotFound", "ixor-no-such-tool", nullptr, true, 120000, {"ixor-no-such-tool -y -f lavfi", " did not start: "}},
        {"NotExecutable",
         "ixor-not-executable",
         "exit 0",
         false,
         120000,
         {"ixor-not-executable -y -f lavfi", " did not start: "}},
        {"NotExecutableByPath",
         "/ixor-not-executable",
         "exit 0",
         false,
         120000,
         {"/ixor-not-executable -y -f lavfi", " did not start: "}},
        {"Signal",
         "sox",
         "echo 'about to go' >&2\nkill -KILL $$",
         true,
         120000,
         {"sox -y -f lavfi", " was stopped by signal 9: about to go"}},
        {"Overrun",
         "exiftool",
         "echo 'waiting' >&2\nexec sleep 600",
         true,
         300,
         {"exiftool -y -f lavfi", " did not finish within 0.3 s and was killed: waiting"}},
    };
    return cases;
}

const QStringList kArgs = {"-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=1.5", "out.mov"};

class OutsideToolFailure : public ::testing::TestWithParam<FailureCase> {};

// The tests with Qt run the tool through OutsideTool.h, those without through SpawnedTool.h, which
// waits as long as the tool runs (so not for the overrun): both say the same.
TEST_P(OutsideToolFailure, SaysHowTheRunEndedAndWhatTheToolWrote)
{
    const FailureCase& c = GetParam();
    outsidetool::FakeTools fakes;
    const QString name = QString::fromLatin1(c.tool).remove(0, c.tool[0] == '/' ? 1 : 0);
    if (c.script) {
        ASSERT_TRUE(fakes.add(name, c.script, c.executable)) << "the stand-in " << c.tool << " was not written";
    }
    const QString program = c.tool[0] == '/' ? fakes.path(name) : name;
    const auto expectSaid = [&](const char* form, bool failed, const std::string& why) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(failed) << "a failed run counts as a failure";
        size_t from = 0;
        for (const std::string& part : c.said) {
            const size_t at = why.find(part, from);
            EXPECT_NE(at, std::string::npos) << "the failure text lacks \"" << part << "\": " << why;
            if (at != std::string::npos)
                from = at + part.size();
        }
    };
    outsidetool::Options o;
    o.timeoutMs = c.timeoutMs;
    const outsidetool::Result r = outsidetool::run(program, kArgs, o);
    expectSaid("with Qt", !r, r.why);
    if (c.timeoutMs < 120000)
        return;
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : kArgs)
        args.push_back(a.toStdString());
    const spawnedtool::Result spawned = spawnedtool::run(args);
    expectSaid("without Qt", !spawned, spawned.why);
}

INSTANTIATE_TEST_SUITE_P(Runs, OutsideToolFailure, ::testing::ValuesIn(failures()),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(OutsideTool, KeepsItsOutputsApartAndOnlyTheTailOfALongErrorOutput)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("ffmpeg", "cat\necho 'the first line' >&2\n"
                                    "i=0; while [ $i -lt 400 ]; do echo 'a line of the log that goes on and on' >&2; "
                                    "i=$((i+1)); done\necho 'the last line' >&2\nexit ${1:-0}"));
    outsidetool::Options o;
    o.input = "fed in\n";
    const outsidetool::Result good = outsidetool::run("ffmpeg", {"0"}, o);
    EXPECT_TRUE(good) << good.why;
    EXPECT_EQ(good.why, "") << "a run that exited 0 has no failure text";
    EXPECT_EQ(good.out, "fed in\n") << "standard output holds only what the tool wrote there";
    EXPECT_TRUE(good.err.startsWith("the first line\n")) << "standard error is kept whole for the test to read";
    EXPECT_TRUE(good.err.endsWith("the last line\n"));

    const outsidetool::Result bad = outsidetool::run("ffmpeg", {"5"}, o);
    EXPECT_EQ(bad.exitCode, 5);
    EXPECT_EQ(bad.err, good.err);
    EXPECT_NE(bad.why.find("ffmpeg 5 exited with status 5: "), std::string::npos) << bad.why;
    EXPECT_NE(bad.why.find("the last line"), std::string::npos) << bad.why;
    EXPECT_EQ(bad.why.find("the first line"), std::string::npos) << "the failure text holds the tail only";
    EXPECT_LT(bad.why.size(), 4096u + 200u) << "the failure text is bounded";
}

} // namespace
