#pragma once

// Generated firmware packages in a temporary folder (make_package.py, python3's standard
// library) and the test shared value they are digested with.
#include "FirmwareKeys.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace packagefixture {

inline FirmwareKeys::Value testSharedValue()
{
    FirmwareKeys::Value v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>(0xA0 + i);
    return v;
}

inline QString hex(const FirmwareKeys::Value& v)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())).toHex());
}

// Writes every kind into dir; a failure says how python3 failed, or that it exited 0 but left
// the image or its last package unmade.
inline ::testing::AssertionResult generate(const QString& dir, uint16_t product = 0x12AB, int size = 70000)
{
    const QStringList args = {QStringLiteral(IXOR_FIRMWARE_TEST_DIR "/make_package.py"), dir, QStringLiteral("--shared"),
                              hex(testSharedValue()), QStringLiteral("--product"), QString::number(product),
                              QStringLiteral("--size"), QString::number(size)};
    // The image is written first, the packages after it, "inflate_mismatch" last.
    const outsidetool::Result r = outsidetool::run(
        QStringLiteral("python3"), args, outsidetool::making(dir + QStringLiteral("/image.bin"), outsidetool::within(60000)));
    const QString last = dir + QStringLiteral("/inflate_mismatch.pkg");
    if (r && QFileInfo(last).size() <= 0)
        return ::testing::AssertionFailure() << r.command << " exited with status 0 but left no file "
                                             << last.toStdString() << ": \"" << outsidetool::tail(r.err, 200) << '"';
    return outsidetool::ran(r);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace packagefixture
