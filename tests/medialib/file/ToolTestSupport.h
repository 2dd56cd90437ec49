// File format tests: an outside tool (ffmpeg, ffprobe, sox…) run with a deadline, and the md5 of
// a stretch of a file, as ffmpeg's framemd5 gives it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace filetest {

// Runs the tool to its end and returns what it wrote out; a tool that does not start, overruns
// or fails fails the test.
inline QByteArray run(const QString& program, const QStringList& args, int waitMs = 120000)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
    EXPECT_TRUE(p.waitForFinished(waitMs)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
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
