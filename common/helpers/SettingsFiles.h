// The per-user files of a native settings store (QSettings), checked before the store is made.
// The store reads each of its files whole when it is made: a FIFO there would block it for good,
// a device or a huge file would never end. Such an entry is moved aside under the first free name
// of "<file>.damaged", "<file>.damaged-2", ... (an earlier kept copy is never replaced), said once
// on stderr with its reason and that name, and the store then starts afresh without it. Used by
// the control program and the setup utility alike.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace SettingsFiles {

// A store writes a few kilobytes; a file far larger is no store file.
constexpr qint64 kMaxBytes = qint64(16) << 20;

// Kept copies of one file, at most.
constexpr int kMaxKept = 999;

// The n-th kept name: "<file>.damaged" (n 1), then "<file>.damaged-<n>".
QString keptName(const QString& file, int n = 1);
// Moves the file aside under the first kept name that is free, never over an entry that has the
// name (a rename that takes the name only while it is free); the name it now has, or empty when
// it cannot be moved.
QString moveAside(const QString& file);
// The per-user files that a store of `organisation` and `application` reads: its own file,
// then the organisation's.
QStringList userFiles(const QString& organisation, const QString& application);
// Moves aside each of `files` that is there and is no regular file or is larger than kMaxBytes,
// with a warning that begins with `program`, names the file, why it is not read and where it is
// kept. Returns each file moved aside with the name it is kept under.
QMap<QString, QString> setAsideUnreadable(const QStringList& files, const char* program);

} // namespace SettingsFiles
