// The per-user files of a native settings store (QSettings), checked before the store is made.
// The store reads each of its files whole when it is made: a FIFO there would block it for good,
// a device or a huge file would never end. Such an entry is moved aside as "<file>.damaged" (the
// newest replaces an older one), said once on stderr with its reason, and the store then starts
// afresh without it. Used by the control program and the setup utility alike.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace SettingsFiles {

// A store writes a few kilobytes; a file far larger is no store file.
constexpr qint64 kMaxBytes = qint64(16) << 20;

// "<file>.damaged".
QString keptName(const QString& file);
// Moves the file aside as keptName(file), replacing an older one; false when it cannot be moved.
bool moveAside(const QString& file);
// The per-user files that a store of `organisation` and `application` reads: its own file,
// then the organisation's.
QStringList userFiles(const QString& organisation, const QString& application);
// Moves aside each of `files` that is there and is no regular file or is larger than kMaxBytes,
// with a warning that begins with `program`, names the file, why it is not read and where it is
// kept. Returns the files moved aside.
QStringList setAsideUnreadable(const QStringList& files, const char* program);

} // namespace SettingsFiles
