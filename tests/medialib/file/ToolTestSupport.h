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

inline QByteArray md5At(QFile& f, long long offset, long long size)
{
    EXPECT_TRUE(f.seek(offset));
    return QCryptographicHash::hash(f.read(size), QCryptographicHash::Md5).toHex();
}

} // namespace filetest
