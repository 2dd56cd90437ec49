// Tests: an outside program (ffmpeg, ffprobe, ImageMagick, sox, exiftool, python3, openssl…) run
// with an argument list and a deadline, never through a shell; the program is found on PATH. Its
// standard output and standard error are kept apart. A run that did not start, was stopped by a
// signal, overran its deadline (it is then killed) or exited non-zero carries a failure text with
// its command line, what became of it and the tail of its standard error (of its output when it
// wrote nothing there), ready for an assertion:
//     const outsidetool::Result r = outsidetool::run("ffmpeg", args);
//     ASSERT_TRUE(r) << r.why;
// outsidetool::output() is the short form for a reader whose failure fails the test;
// outsidetool::sum() reads one file's digest and fails the test when the tool printed none of that
// file. A run whose output is checked can be asked to have made it (a line on its standard output, a
// file): a run that exits 0 without it fails too, saying what is missing; an ffmpeg run that
// converts into a file (its last argument) is asked for that file by itself, and one that prints
// digests (framemd5, md5, framecrc…) on its standard output for those lines. The default deadline
// ends well inside CTest's time-out of 120 s, so a hung tool is named, not CTest's timeout (a
// program with a shorter time-out gives its runs shorter deadlines); a tool that hung once is not
// run again in the process, each later run failing at once with what was said of the hung one.
// describe(QProcess&) says the same of a tool the test drives itself while it runs. Nothing is
// retried. Header-only.
#pragma once

#include "DigestLine.h"
#include "QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace outsidetool {

struct Options {
    QByteArray input;          // written to its standard input, which is then closed
    int timeoutMs = 60000;     // the whole run, from the start on
    int startMs = 10000;       // to start
    bool mergedOutput = false; // standard error goes into `out`, as the tool's own log
    bool printsOutput = false; // exiting 0 with nothing on standard output is a failure too
    QString makes;             // a file the run must leave, not empty, for exiting 0 to count
    QProcessEnvironment environment; // the tool's environment; empty: the test's own
};

inline Options within(int timeoutMs)
{
    Options o;
    o.timeoutMs = timeoutMs;
    return o;
}

// What one run came to.
struct Result {
    enum class End { Exited, DidNotStart, Signalled, TimedOut, MadeNothing };
    End end = End::DidNotStart;
    int exitCode = -1; // the exit status when it exited, else -1
    int signal = 0;    // the signal that stopped it
    QByteArray out;
    QByteArray err;
    std::string command; // the program and its arguments, as a shell would take them
    std::string why;     // empty when it exited 0

    bool ok() const { return end == End::Exited && exitCode == 0; }
    explicit operator bool() const { return ok(); }
};

// The last `limit` bytes of a tool's output, marked where it was cut.
inline std::string tail(const QByteArray& bytes, int limit = 4096)
{
    const QByteArray t = bytes.trimmed();
    if (t.size() <= limit)
        return t.toStdString();
    return "…" + t.right(limit).toStdString();
}

inline std::string commandLine(const QString& program, const QStringList& args)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    QStringList words{program};
    for (const QString& a : args) {
        if (plain.match(a).hasMatch())
            words << a;
        else
            words << QLatin1Char('\'') + QString(a).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                         QLatin1Char('\'');
    }
    return words.join(QLatin1Char(' ')).toStdString();
}

// The failure text of a run; empty when it exited 0.
inline std::string describe(const Result& r, const QString& startError = QString(), int timeoutMs = 0)
{
    std::string why;
    switch (r.end) {
    case Result::End::DidNotStart:
        return r.command + " did not start: " + startError.toStdString();
    case Result::End::TimedOut:
        why = r.command + " did not finish within " + QString::number(timeoutMs / 1000.0).toStdString() +
              " s and was killed";
        break;
    case Result::End::Signalled:
        why = r.command + " was stopped by signal " + std::to_string(r.signal);
        break;
    case Result::End::Exited:
        if (r.exitCode == 0)
            return {};
        why = r.command + " exited with status " + std::to_string(r.exitCode);
        break;
    case Result::End::MadeNothing:
        // startError holds what it did not make.
        why = r.command + " exited with status 0 but " + startError.toStdString();
        break;
    }
    const std::string said = tail(r.err.isEmpty() ? r.out : r.err);
    return said.empty() ? why + " and wrote nothing on its standard error" : why + ": " + said;
}

// The tools that overran their deadline in this process, by the file run, with what was said of
// that run: a later run of one fails at once saying so, so that a hung tool costs one deadline, not
// one per run, and is named well before CTest's time-out.
inline std::map<QString, std::string>& hungTools()
{
    static std::map<QString, std::string> hung;
    return hung;
}

// The file an ffmpeg run converts into: its last argument, where it reads an input and writes
// neither to a pipe ("-", "pipe:1"), a device (/dev/null), a URL, a numbered pattern
// ("frame%03d.png") nor the null muxer; empty for other runs and other tools.
inline QString ffmpegOutput(const QString& program, const QStringList& args)
{
    if (QFileInfo(program).fileName() != QLatin1String("ffmpeg") || !args.contains(QStringLiteral("-i")))
        return QString();
    const QString last = args.last();
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("-f") && args[i + 1] == QLatin1String("null"))
            return QString();
    if (last.isEmpty() || last.startsWith(QLatin1Char('-')) || last.startsWith(QLatin1String("pipe:")) ||
        last.startsWith(QLatin1String("/dev/")) || last.contains(QLatin1String("://")) || last.contains(QLatin1Char('%')) ||
        last.contains(QLatin1Char('|')))
        return QString();
    return last;
}

// Whether an ffmpeg run writes digests on its standard output ("-f framemd5 -"), which it does
// for every input, a header line at least.
inline bool ffmpegPrintsDigests(const QString& program, const QStringList& args)
{
    static const QStringList digests = {QStringLiteral("framemd5"), QStringLiteral("md5"), QStringLiteral("framecrc"),
                                        QStringLiteral("crc"), QStringLiteral("framehash"), QStringLiteral("hash")};
    if (QFileInfo(program).fileName() != QLatin1String("ffmpeg") || args.isEmpty() ||
        (args.last() != QLatin1String("-") && args.last() != QLatin1String("pipe:1")))
        return false;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("-f") && digests.contains(args[i + 1]))
            return true;
    return false;
}

inline Result run(const QString& program, const QStringList& args, const Options& o = Options())
{
    Result r;
    r.command = commandLine(program, args);
    const QString file = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const auto hung = hungTools().find(file);
    if (!file.isEmpty() && hung != hungTools().end()) {
        r.end = Result::End::TimedOut;
        r.why = r.command + " was not run, as an earlier run hung: " + hung->second;
        return r;
    }
    QProcess p;
    if (o.mergedOutput)
        p.setProcessChannelMode(QProcess::MergedChannels);
    if (!o.environment.isEmpty())
        p.setProcessEnvironment(o.environment);
    p.start(program, args);
    if (!p.waitForStarted(o.startMs)) {
        r.end = Result::End::DidNotStart;
        const QString error = p.error() == QProcess::Timedout
                                  ? QStringLiteral("it was not running after %1 s").arg(o.startMs / 1000.0)
                                  : p.errorString();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.why = describe(r, error);
        return r;
    }
    if (!o.input.isEmpty())
        p.write(o.input);
    p.closeWriteChannel();
    if (!p.waitForFinished(o.timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.end = Result::End::TimedOut;
    } else if (p.exitStatus() == QProcess::CrashExit) {
        r.end = Result::End::Signalled;
        r.signal = p.exitCode();
    } else {
        r.end = Result::End::Exited;
        r.exitCode = p.exitCode();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    QString missing;
    const QString makes = o.makes.isEmpty() ? ffmpegOutput(program, args) : o.makes;
    if (r.end == Result::End::Exited && r.exitCode == 0) {
        if ((o.printsOutput || ffmpegPrintsDigests(program, args)) && r.out.trimmed().isEmpty())
            missing = QStringLiteral("wrote nothing on its standard output");
        else if (!makes.isEmpty() && QFileInfo(makes).size() <= 0)
            missing = QStringLiteral("left no %1 %2")
                          .arg(QFileInfo::exists(makes) ? QStringLiteral("bytes in") : QStringLiteral("file"), makes);
        if (!missing.isEmpty())
            r.end = Result::End::MadeNothing;
    }
    r.why = describe(r, missing, o.timeoutMs);
    if (r.end == Result::End::TimedOut && !file.isEmpty())
        hungTools().emplace(file, r.why);
    return r;
}

// `o` with the X display `display` (":12") in the tool's environment.
inline Options onDisplay(const QString& display, Options o = Options())
{
    if (o.environment.isEmpty())
        o.environment = QProcessEnvironment::systemEnvironment();
    o.environment.insert(QStringLiteral("DISPLAY"), display);
    return o;
}

// `o` asking for a line on standard output.
inline Options printing(Options o = Options())
{
    o.printsOutput = true;
    return o;
}

// `o` asking for the file at `path`.
inline Options making(const QString& path, Options o = Options())
{
    o.makes = path;
    return o;
}

// The tool's standard output; empty, and a failure of the test with its failure text, when it did
// not exit 0.
inline QByteArray output(const QString& program, const QStringList& args, const Options& o = Options())
{
    const Result r = run(program, args, o);
    if (!r) {
        ADD_FAILURE() << r.why;
        return QByteArray();
    }
    return r.out;
}

// The digest `program` (sha256sum, md5sum, sha1sum…) prints for `path`, in hex; empty, and a
// failure of the test saying why, when the run failed or its output starts with no digest line of
// that file (so two failed reads never compare equal unnoticed).
inline QByteArray sum(const QString& program, const QString& path, const Options& o = Options())
{
    const Result r = run(program, {QStringLiteral("--"), path}, o);
    if (!r) {
        ADD_FAILURE() << r.why;
        return QByteArray();
    }
    const int end = r.out.indexOf('\n');
    std::string why = "printed no digest";
    const std::string digest =
        end < 0 ? std::string() : digestline::of(r.out.left(end).toStdString(), path.toLocal8Bit().toStdString(), &why);
    if (digest.empty()) {
        ADD_FAILURE() << r.command << " exited with status 0 but " << why << ": \"" << tail(r.out, 200) << '"';
        return QByteArray();
    }
    return QByteArray::fromStdString(digest);
}

inline QByteArray sha256(const QString& path) { return sum(QStringLiteral("sha256sum"), path); }

// The lines "digest  path" `program` prints for `paths`, one each in their order; empty, and a
// failure of the test saying why, when the run failed or a file has no digest line of its own.
inline QByteArray sums(const QString& program, const QStringList& paths, const Options& o = Options())
{
    const Result r = run(program, QStringList{QStringLiteral("--")} + paths, o);
    if (!r) {
        ADD_FAILURE() << r.why;
        return QByteArray();
    }
    const QList<QByteArray> lines = r.out.split('\n');
    for (int i = 0; i < paths.size(); ++i) {
        std::string why = "printed no digest";
        if (i + 1 >= lines.size() ||
            digestline::of(lines[i].toStdString(), paths[i].toLocal8Bit().toStdString(), &why).empty()) {
            ADD_FAILURE() << r.command << " exited with status 0 but " << why << " for " << paths[i].toStdString()
                          << ": \"" << tail(r.out, 200) << '"';
            return QByteArray();
        }
    }
    return r.out;
}

// What became of a tool the test drives itself through `p` (one it talks to while it runs), as a
// failure text: that it still runs, did not start, was stopped by a signal or exited, and the tail
// of its standard error (read from `p`; its merged output when it has but one channel).
inline std::string describe(QProcess& p, const QString& program, const QStringList& args)
{
    Result r;
    r.command = commandLine(program, args);
    r.err = p.processChannelMode() == QProcess::MergedChannels ? p.readAll() : p.readAllStandardError();
    if (p.state() != QProcess::NotRunning)
        return r.command + " still runs" + (r.err.isEmpty() ? std::string() : ": " + tail(r.err));
    if (p.error() == QProcess::FailedToStart)
        return describe(r, p.errorString());
    if (p.exitStatus() == QProcess::CrashExit) {
        r.end = Result::End::Signalled;
        r.signal = p.exitCode();
    } else {
        r.end = Result::End::Exited;
        r.exitCode = p.exitCode();
        if (r.exitCode == 0)
            return r.command + " exited with status 0" + (r.err.isEmpty() ? std::string() : ": " + tail(r.err));
    }
    return describe(r);
}

// For ASSERT_TRUE: success, or a failure carrying the run's failure text.
inline ::testing::AssertionResult ran(const Result& r)
{
    if (r)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.why;
}

// Shell scripts standing in for outside tools, found first on PATH while this lives; for tests of
// what a failing tool makes a helper say.
class FakeTools {
public:
    FakeTools() : m_path(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path); }
    ~FakeTools() { qputenv("PATH", m_path); }
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // Writes `name` running `body` under /bin/sh; false when it could not be written.
    bool add(const QString& name, const QByteArray& body, bool executable = true)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("#!/bin/sh\n" + body + '\n') < 0)
            return false;
        f.close();
        const QFile::Permissions read = QFile::ReadOwner | QFile::WriteOwner;
        return f.setPermissions(executable ? read | QFile::ExeOwner : read);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace outsidetool
