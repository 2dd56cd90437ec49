/*
 * Carries strings between QString and CoreFoundation by way of UTF-8, and opens files through a
 * descriptor obtained before QFile is involved. AdaptableString builds on the two string
 * converters and holds one reference, which its destructor or the next request for its slot
 * releases.
 */
#include "VynCommonQt.h"

#include "PlatformFiles.h"
#include "VynCommon.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

bool openRegularFile(QFile& file, const QString& path, QString& error, QIODevice::OpenMode mode)
{
    int flags = O_RDONLY;
    if (mode & QIODevice::WriteOnly) {
        // ReadWrite gives O_RDWR and O_CREAT and keeps the contents; WriteOnly alone also gets
        // O_TRUNC.
        flags = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
        flags |= O_CREAT;
        // As QFile: write-only truncates unless it appends.
        if ((mode & QIODevice::Truncate) || !(mode & (QIODevice::ReadOnly | QIODevice::Append)))
            flags |= O_TRUNC;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
    }
    std::string why;
    const int fd = Platform::openRegularFile(QFile::encodeName(path).constData(), flags, &why);
    if (fd < 0) {
        error = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    // Opening by descriptor does not give the QFile a name, so it is set beforehand. Truncate and
    // Append are taken out of the mode because the descriptor's flags already carry them. QFile
    // closes the descriptor only after a successful open; on failure that is done here.
    file.setFileName(path);
    if (!file.open(fd, mode & ~(QIODevice::Truncate | QIODevice::Append), QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

void VynstringAllocateFromQString(CFStringRef* out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.constData()), utf8.size(),
                                            kCFStringEncodingUTF8, false);
    if (out)
        *out = s;
    else if (s)
        CFRelease(s);
}

void VynstringToQString(CFStringRef s, QString& out)
{
    if (!s) {
        out.clear();
        return;
    }
    std::vector<char> buffer(VynstringBytesRequired(s));
    VynstringToCharArray(s, buffer.data(), static_cast<unsigned>(buffer.size()));
    out = QString::fromUtf8(buffer.data());
}

std::wstring QStringToStdWString(const QString& text)
{
    // The UTF-16 length is an upper bound: a surrogate pair of two units becomes one wide
    // character, and the resize drops the spare place.
    std::wstring out(static_cast<size_t>(text.size()), L'\0');
    const int n = text.toWCharArray(&out[0]);
    out.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return out;
}

QString StdWStringToQString(const std::wstring& text)
{
    static_assert(sizeof(wchar_t) == 4, "wide strings hold UCS-4");
    return QString::fromUcs4(reinterpret_cast<const uint*>(text.data()), static_cast<int>(text.size()));
}

AdaptableString::AdaptableString(const QString& text) : mString(nullptr)
{
    VynstringAllocateFromQString(&mString, text);
}

AdaptableString::~AdaptableString()
{
    if (mString)
        CFRelease(mString);
}

AdaptableString::operator QString() const
{
    QString text;
    VynstringToQString(mString, text);
    return text;
}

AdaptableString::operator CFStringRef*()
{
    // A getter overwrites the slot, which would leak the old reference. A CFStringRef taken from
    // this holder earlier must not be used afterwards unless it was retained.
    if (mString) {
        CFRelease(mString);
        mString = nullptr;
    }
    return &mString;
}
