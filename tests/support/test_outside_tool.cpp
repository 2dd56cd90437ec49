// What a run of an outside tool tells a failing test: the command line, how the run ended (its
// exit status, the signal that stopped it, that it did not start or overran) and the tail of
// its standard error, for tools that stand in for ffmpeg and friends first on PATH; a digest or
// an output that was not made; an Xvfb that does not come up.
#include "OutsideTool.h"
#include "SpawnedTool.h"
#include "XvfbServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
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
        {"SegmentationFault",
         "soxi",
         "echo 'IXOR-MARKER segv' >&2\nkill -SEGV $$",
         true,
         120000,
         {"soxi -y -f lavfi", " was stopped by signal 11: IXOR-MARKER segv"}},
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
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : kArgs)
        args.push_back(a.toStdString());
    const spawnedtool::Result spawned = spawnedtool::run(args, c.timeoutMs);
    expectSaid("without Qt", !spawned, spawned.why);
}

// A hung tool is named by the helper, not by CTest's time-out of 120 s (which would say only
// "Timeout"): the default deadlines end well inside it.
TEST(OutsideTool, DefaultDeadlinesEndWellInsideCTestsTimeOut)
{
    EXPECT_LE(outsidetool::Options().timeoutMs, 60000);
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("ffmpeg", "echo 'IXOR-MARKER hung' >&2\nexec sleep 600"));
    const auto started = std::chrono::steady_clock::now();
    const spawnedtool::Result r = spawnedtool::run({"ffmpeg", "-i", "x"}, 300);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the hung tool was not killed";
    EXPECT_NE(r.why.find("ffmpeg -i x did not finish within 0.3 s and was killed: IXOR-MARKER hung"), std::string::npos)
        << r.why;
}

// A tool whose output is checked must have made it: a digest tool that exits 0 and prints nothing
// (or no digest) fails, so two failed reads cannot compare equal; so does a run that leaves no
// output or no file it was to make.
struct MadeCase {
    const char* name;
    const char* script; // the stand-in sha256sum's body
    const char* said;   // part of the failure text; none: the digest is read
};

void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }

class OutsideToolDigest : public ::testing::TestWithParam<MadeCase> {};

TEST_P(OutsideToolDigest, IsReadOnlyFromADigestLine)
{
    const MadeCase& c = GetParam();
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("sha256sum", c.script));
    const QString file = fakes.path("data.bin");
    ::testing::TestPartResultArray failures;
    QByteArray one, other;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        one = outsidetool::sum("sha256sum", file, outsidetool::within(2000));
        other = outsidetool::sums("sha256sum", {file}, outsidetool::within(2000));
    }
    if (!c.said) {
        EXPECT_EQ(failures.size(), 0);
        EXPECT_EQ(one, QByteArray(64, 'a'));
        EXPECT_TRUE(other.startsWith(QByteArray(64, 'a') + "  ")) << other.toStdString();
        return;
    }
    ASSERT_EQ(failures.size(), 2) << "each read fails the test";
    EXPECT_TRUE(one.isEmpty());
    EXPECT_TRUE(other.isEmpty());
    for (int i = 0; i < failures.size(); ++i) {
        const std::string message = failures.GetTestPartResult(i).message();
        EXPECT_NE(message.find("sha256sum -- " + file.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stand_ins, OutsideToolDigest,
    ::testing::Values(MadeCase{"Digest", "printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  %s\\n' \"$2\"", nullptr},
                      MadeCase{"PrintsNothing", "exit 0", "exited with status 0 but printed no digest"},
                      MadeCase{"AnotherFile", "printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  %s\\n' /dev/null",
                               "exited with status 0 but printed the digest of /dev/null, not of"},
                      MadeCase{"HalfALine", "printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'",
                               "exited with status 0 but printed no digest"},
                      MadeCase{"PrintsNoDigest", "echo 'IXOR-MARKER no digest'",
                               "exited with status 0 but printed no digest"},
                      MadeCase{"ExitStatus", "echo 'IXOR-MARKER three' >&2; exit 3",
                               "exited with status 3: IXOR-MARKER three"},
                      MadeCase{"Killed", "kill -KILL $$", "was stopped by signal 9"},
                      MadeCase{"Crashed", "echo 'IXOR-MARKER segv' >&2; kill -SEGV $$",
                               "was stopped by signal 11: IXOR-MARKER segv"},
                      MadeCase{"Hung", "exec sleep 600", "did not finish within 2 s and was killed"}),
    [](const ::testing::TestParamInfo<MadeCase>& i) { return std::string(i.param.name); });

// The real sha256sum escapes a name holding a backslash or a line break: its digest is still read
// as that file's.
TEST(OutsideTool, ADigestOfAnOddNameIsReadAsThatFilesOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray plain = outsidetool::sum("sha256sum", "/dev/null");
    ASSERT_EQ(plain.size(), 64);
    for (const char* name : {"back\\slash", "line\nbreak", "plain"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.close();
        EXPECT_EQ(outsidetool::sum("sha256sum", path), plain) << name;
        EXPECT_TRUE(outsidetool::sums("sha256sum", {path, "/dev/null"}).contains(plain + "  ")) << name;
    }
}

// A tool's answer compared in a check prints as text; bytes that are no text as hex.
TEST(OutsideTool, AnswersComparedInAChecksPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("24-bit «wav»")), "\"24-bit «wav»\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("wav\n")), "\"wav\n\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("\x01\x02", 2)), "2 bytes: 01 02");
    const std::string cut = ::testing::PrintToString(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(cut.substr(cut.size() - 17), "(5000 characters)") << cut.size();
}

TEST(OutsideTool, ARunThatExitsZeroWithoutItsOutputOrFileFails)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("convert", "exit 0"));
    const QString gif = fakes.path("whole.gif");
    const outsidetool::Result noFile = outsidetool::run("convert", {"a.bmp", gif}, outsidetool::making(gif));
    EXPECT_FALSE(noFile);
    EXPECT_EQ(noFile.why, "convert a.bmp " + gif.toStdString() + " exited with status 0 but left no file " +
                              gif.toStdString() + " and wrote nothing on its standard error");
    const outsidetool::Result noOutput = outsidetool::run("convert", {"a.bmp", "rgba:-"}, outsidetool::printing());
    EXPECT_FALSE(noOutput);
    EXPECT_NE(noOutput.why.find("convert a.bmp rgba:- exited with status 0 but wrote nothing on its standard output"),
              std::string::npos)
        << noOutput.why;
    ASSERT_TRUE(fakes.add("convert", "echo made > \"$2\""));
    EXPECT_TRUE(outsidetool::run("convert", {"a.bmp", gif}, outsidetool::making(gif)));
}

// An ffmpeg run that converts into a file is asked for that file without being told, one that
// prints digests for those lines; one that writes to a pipe, a device, a pattern or the null muxer
// is asked for nothing.
TEST(OutsideTool, AnFfmpegRunThatExitsZeroWithoutItsFileFails)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("ffmpeg", "exit 0"));
    const QString mov = fakes.path("out.mov");
    const outsidetool::Result r = outsidetool::run("ffmpeg", {"-v", "error", "-i", "in.wav", mov});
    EXPECT_FALSE(r);
    EXPECT_EQ(r.why, "ffmpeg -v error -i in.wav " + mov.toStdString() + " exited with status 0 but left no file " +
                         mov.toStdString() + " and wrote nothing on its standard error");
    const outsidetool::Result digests = outsidetool::run("ffmpeg", {"-i", "in.wav", "-f", "framemd5", "-"});
    EXPECT_FALSE(digests);
    EXPECT_NE(digests.why.find("ffmpeg -i in.wav -f framemd5 - exited with status 0 but wrote nothing on its standard output"),
              std::string::npos)
        << digests.why;
    for (const QStringList& args : {QStringList{"-i", "in.wav", "-f", "rawvideo", "-"},
                                    QStringList{"-i", "in.wav", "-f", "null", "out"}, QStringList{"-i", "in.wav", "/dev/null"},
                                    QStringList{"-i", "in.mov", fakes.path("frame%03d.png")}, QStringList{"-version"}})
        EXPECT_TRUE(outsidetool::run("ffmpeg", args)) << args.join(' ').toStdString();
    ASSERT_TRUE(fakes.add("ffmpeg", "for last; do :; done\necho made > \"$last\""));
    EXPECT_TRUE(outsidetool::run("ffmpeg", {"-i", "in.wav", mov}));
}

// A tool the test drives itself (a session it talks to while it runs) is described as the
// helper's own runs are: how it ended and what it wrote on its standard error.
TEST(OutsideTool, ADrivenToolsEndIsDescribedAsARunsIs)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("socat", "read line\necho \"IXOR-MARKER after $line\" >&2\nexit ${1:-0}"));
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"3"}, "socat 3 exited with status 3: IXOR-MARKER after hello"},
        {{"0"}, "socat 0 exited with status 0: IXOR-MARKER after hello"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start("socat", c.args);
        ASSERT_TRUE(p.waitForStarted(10000));
        EXPECT_NE(outsidetool::describe(p, "socat", c.args).find("socat " + c.args[0].toStdString() + " still runs"),
                  std::string::npos);
        p.write("hello\n");
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(outsidetool::describe(p, "socat", c.args), c.said);
    }
    QProcess crashed;
    ASSERT_TRUE(fakes.add("socat", "echo 'IXOR-MARKER segv' >&2\nkill -SEGV $$"));
    crashed.start("socat", QStringList());
    ASSERT_TRUE(crashed.waitForFinished(10000));
    EXPECT_EQ(outsidetool::describe(crashed, "socat", {}), "socat was stopped by signal 11: IXOR-MARKER segv");
    QProcess missing;
    missing.start("ixor-no-such-tool", {"-t"});
    missing.waitForFinished(10000);
    EXPECT_EQ(outsidetool::describe(missing, "ixor-no-such-tool", {"-t"}).rfind("ixor-no-such-tool -t did not start: ", 0), 0u)
        << outsidetool::describe(missing, "ixor-no-such-tool", {"-t"});
}

// An Xvfb that exits, crashes, hangs or is missing: start() gives no display and why() says how
// the server ended and what it wrote.
struct XvfbCase {
    const char* name;
    const char* script; // none: no Xvfb on PATH
    const char* said;
};

void PrintTo(const XvfbCase& c, std::ostream* os) { *os << c.name; }

class XvfbFailure : public ::testing::TestWithParam<XvfbCase> {};

TEST_P(XvfbFailure, SaysHowTheServerEnded)
{
    const XvfbCase& c = GetParam();
    outsidetool::FakeTools fakes;
    const QByteArray path = qgetenv("PATH");
    if (c.script) {
        ASSERT_TRUE(fakes.add("Xvfb", c.script));
    } else {
        qputenv("PATH", fakes.path(QString()).toLocal8Bit()); // nothing else, so no Xvfb
    }
    testsupport::XvfbServer xvfb;
    const int display = xvfb.start("640x480x24");
    qputenv("PATH", path);
    EXPECT_LT(display, 0);
    EXPECT_EQ(xvfb.why().rfind("Xvfb :", 0), 0u) << xvfb.why();
    EXPECT_NE(xvfb.why().find(c.said), std::string::npos) << xvfb.why();
}

INSTANTIATE_TEST_SUITE_P(
    Stand_ins, XvfbFailure,
    ::testing::Values(XvfbCase{"ExitStatus", "echo 'IXOR-MARKER no screen' >&2; exit 3",
                               "exited with status 3: IXOR-MARKER no screen"},
                      XvfbCase{"Crashed", "echo 'IXOR-MARKER segv' >&2; kill -SEGV $$",
                               "was stopped by signal 11: IXOR-MARKER segv"},
                      XvfbCase{"Killed", "kill -KILL $$", "was stopped by signal 9 and wrote nothing"},
                      XvfbCase{"Missing", nullptr, "exited with status 127: Xvfb: No such file or directory"}),
    [](const ::testing::TestParamInfo<XvfbCase>& i) { return std::string(i.param.name); });

TEST(XvfbFailure, AHungServerIsKilledAndNamed)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("Xvfb", "echo 'IXOR-MARKER hung' >&2\nexec sleep 600"));
    testsupport::XvfbServer xvfb;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_LT(xvfb.start("640x480x24"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_NE(xvfb.why().find(" did not write its display number within 10 s and was killed: IXOR-MARKER hung"),
              std::string::npos)
        << xvfb.why();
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
