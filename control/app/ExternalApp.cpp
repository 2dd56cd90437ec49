#include "ExternalApp.h"

#include "PlatformPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <unistd.h>

namespace {

QString platformPath(Vyn::Platform::Location location)
{
    return QString::fromStdString(Vyn::Platform::path(location));
}

} // namespace

bool ExternalApp::launchApp(const QString& path, const QString& fallbackPath)
{
    const QString chosen = !path.isEmpty() && QFileInfo::exists(path) ? path : fallbackPath;
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return false;
    return QProcess::startDetached(chosen, QStringList());
}

bool ExternalApp::launchSetupUtility()
{
    return launchApp(QCoreApplication::applicationDirPath() + QStringLiteral("/ixor-setup"),
                     platformPath(Vyn::Platform::Location::SetupUtility));
}

bool ExternalApp::launchControlApp()
{
    return launchApp(QCoreApplication::applicationDirPath() + QStringLiteral("/ixor-control"),
                     platformPath(Vyn::Platform::Location::ControlProgram));
}

namespace {
long s_keyUserIdOverride = -1;
} // namespace

long keyUserId() { return s_keyUserIdOverride >= 0 ? s_keyUserIdOverride : long(::getuid()); }

void setKeyUserIdOverride(long uid) { s_keyUserIdOverride = uid; }

QString SharedIpAddress::handOverKey()
{
    return QStringLiteral("6F1C2A9E-4B7D-4E55-9A30-8D2E5C71B0F4-%1").arg(keyUserId());
}

SharedIpAddress* SharedIpAddress::getInstance()
{
    static SharedIpAddress instance(handOverKey());
    return &instance;
}

SharedIpAddress::SharedIpAddress(const QString& key) : QSharedMemory(key)
{
    // A System V key is made from the low bits of the key file's inode, so a key can name a
    // segment of something else (another size, often a stale single-instance segment). The slot
    // then lives under the next key of a fixed sequence. Every program first looks for a slot
    // under any key of the sequence, and only then makes one, so all meet on the same slot even
    // when the other segment has gone meanwhile.
    const auto keyAt = [&key](int attempt) {
        return attempt == 0 ? key : QStringLiteral("%1-%2").arg(key).arg(attempt);
    };
    for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
        setKey(keyAt(attempt));
        if (attach(QSharedMemory::ReadWrite)) {
            if (size() == kSize)
                return;
            detach();
        }
    }
    for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
        setKey(keyAt(attempt));
        if (create(kSize, QSharedMemory::ReadWrite)) {
            lock();
            std::memset(data(), 0, kSize);
            unlock();
            return;
        }
        if (error() != QSharedMemory::AlreadyExists)
            return;
        if (attach(QSharedMemory::ReadWrite)) {
            if (size() == kSize)
                return;
            detach();
        }
    }
}

void SharedIpAddress::writeIpAddress(const QString& address)
{
    if (!isAttached() || size() < kSize || !lock())
        return;
    char bytes[kSize] = {};
    const QByteArray text = address.toLatin1().left(kSize - 1);
    std::memcpy(bytes, text.constData(), static_cast<size_t>(text.size()));
    std::memcpy(data(), bytes, kSize);
    unlock();
}

QString SharedIpAddress::readAndClearIpAddress()
{
    if (!isAttached() || size() < kSize || !lock())
        return QString();
    char bytes[kSize];
    std::memcpy(bytes, constData(), kSize);
    std::memset(data(), 0, kSize);
    unlock();
    return QString::fromLatin1(bytes, static_cast<int>(strnlen(bytes, kSize)));
}
