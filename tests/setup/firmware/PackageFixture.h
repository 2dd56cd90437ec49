#pragma once

// Generated firmware packages in a temporary folder (make_package.py, python3's standard
// library) and the test shared value they are digested with.
#include "FirmwareKeys.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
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

// Writes every kind into dir; a failure says how python3 failed.
inline ::testing::AssertionResult generate(const QString& dir, uint16_t product = 0x12AB, int size = 70000)
{
    const auto r = toolrun::run(QStringLiteral("python3"),
                                {QStringLiteral(IXOR_FIRMWARE_TEST_DIR "/make_package.py"), dir, QStringLiteral("--shared"),
                                 hex(testSharedValue()), QStringLiteral("--product"), QString::number(product),
                                 QStringLiteral("--size"), QString::number(size)});
    return outsidetool::ran(r);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace packagefixture
