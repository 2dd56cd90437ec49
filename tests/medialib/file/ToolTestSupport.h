// File format tests: an outside tool (ffmpeg, ffprobe, sox…) run with a deadline, and the md5 of
// a stretch of a file, as ffmpeg's framemd5 gives it.
#pragma once

#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace filetest {

// Runs the tool to its end and returns what it wrote out; a tool that does not start, overruns
// or fails fails the test, saying why. The default deadline ends well inside CTest's time-out.
inline QByteArray run(const QString& program, const QStringList& args, int waitMs = 60000)
{
    return outsidetool::output(program, args, outsidetool::within(waitMs));
}

// Writes head, `written` zero bytes, a hole of `sparse` zero bytes, then tail.
inline void writeWithZeros(const QString& path, const QByteArray& head, qint64 written, qint64 sparse,
                           const QByteArray& tail)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(head), head.size());
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = written; left > 0; left -= zeros.size())
        ASSERT_EQ(f.write(zeros.constData(), std::min<qint64>(left, zeros.size())), std::min<qint64>(left, zeros.size()));
    ASSERT_TRUE(f.seek(head.size() + written + sparse));
    ASSERT_EQ(f.write(tail), tail.size());
}

inline QByteArray md5At(QFile& f, long long offset, long long size)
{
    EXPECT_TRUE(f.seek(offset));
    return QCryptographicHash::hash(f.read(size), QCryptographicHash::Md5).toHex();
}

} // namespace filetest
