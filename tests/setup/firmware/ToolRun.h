#pragma once

// Runs an outside tool (sha1sum, openssl, python3) with an argument list, feeding it bytes; a run
// that failed carries the text that says why, and a digest tool that printed no digest fails the test.
#include "OutsideTool.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace toolrun {

using Result = outsidetool::Result;

inline Result run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
                  int timeoutMs = 60000)
{
    outsidetool::Options o = outsidetool::within(timeoutMs);
    o.startMs = timeoutMs;
    o.input = input;
    return outsidetool::run(program, args, o);
}

// The digest in lower-case hex that `program` prints for `input` on its standard input: the first
// word of sha1sum's or sha256sum's answer ("digest  -"), the last of openssl dgst's ("…= digest").
// Empty, and a failure of the test with the tool's command line and what it printed, when the run
// failed or printed no digest there: a tool that did nothing never compares as a digest.
inline QByteArray digest(const QString& program, const QStringList& args, const QByteArray& input, bool last = false)
{
    const Result r = run(program, args, input);
    if (!r) {
        ADD_FAILURE() << r.why;
        return QByteArray();
    }
    const QList<QByteArray> words = r.out.trimmed().split(' ');
    const QByteArray word = (last ? words.last() : words.first()).toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32,128}$"));
    if (!hex.match(QString::fromLatin1(word)).hasMatch()) {
        ADD_FAILURE() << r.command << " exited with status 0 but printed no digest: \"" << outsidetool::tail(r.out, 200)
                      << '"';
        return QByteArray();
    }
    return word;
}

} // namespace toolrun
