// Qt side of the shared helpers: CoreFoundation strings to and from QString, wide strings, a
// holder that adapts one string across one API call, and opening a regular file by name.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <QFile>
#include <QString>

#include <string>

// Creates a new string from the UTF-8 form of text into *out (the caller releases it).
void VynstringAllocateFromQString(CFStringRef* out, const QString& text);
// Replaces out with s decoded from UTF-8; a null s gives an empty string. s stays the caller's.
void VynstringToQString(CFStringRef s, QString& out);

std::wstring QStringToStdWString(const QString& text);
QString StdWStringToQString(const std::wstring& text);

// Opens path into `file` (read-only, or as `mode` says) only when it is a regular file: a FIFO,
// socket or device is refused at once, never waited on. False with `error` set otherwise.
bool openRegularFile(QFile& file, const QString& path, QString& error,
                     QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Owns one CoreFoundation string (possibly null) and releases it when it goes.
class AdaptableString {
public:
    explicit AdaptableString(CFStringRef s = nullptr) : mString(s) {}
    explicit AdaptableString(const QString& text);
    ~AdaptableString();
    AdaptableString(const AdaptableString&) = delete;
    AdaptableString& operator=(const AdaptableString&) = delete;

    operator QString() const;
    operator CFStringRef() const { return mString; }
    // The slot itself, for a getter that stores a new string; the string held before is released.
    operator CFStringRef*();

private:
    CFStringRef mString;
};
