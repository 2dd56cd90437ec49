#pragma once

// Runs an outside tool (sha1sum, openssl, python3) with an argument list, feeding it bytes.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace toolrun {

struct Result {
    bool ok = false;
    QByteArray out;
};

inline Result run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
                  int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, args);
    Result r;
    if (!process.waitForStarted(timeoutMs))
        return r;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
        return r;
    r.out = process.readAllStandardOutput();
    r.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return r;
}

// The first hex word of sha1sum's answer, or the last of openssl's.
inline QByteArray hexDigest(const QByteArray& out, bool last = false)
{
    const QList<QByteArray> words = out.trimmed().split(' ');
    return words.isEmpty() ? QByteArray() : (last ? words.last() : words.first()).toLower();
}

} // namespace toolrun
