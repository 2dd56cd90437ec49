#pragma once

// Runs an outside tool (sha1sum, openssl, python3) with an argument list, feeding it bytes; a run
// that failed carries the text that says why.
#include "OutsideTool.h"

#include <QByteArray>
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

// The first hex word of sha1sum's answer, or the last of openssl's.
inline QByteArray hexDigest(const QByteArray& out, bool last = false)
{
    const QList<QByteArray> words = out.trimmed().split(' ');
    return words.isEmpty() ? QByteArray() : (last ? words.last() : words.first()).toLower();
}

} // namespace toolrun
