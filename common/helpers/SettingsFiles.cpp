/*
 * Looks at the settings files by stat alone, without opening them, and renames away those that are
 * no regular file or are too large. setAsideUnreadable hands such an entry to moveAside, which
 * asks keptName for one candidate name after another. Nothing is remembered between calls; the
 * outcome is the returned map and the warnings.
 */
#include "SettingsFiles.h"

#include "PlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace SettingsFiles {

QString keptName(const QString& file, int n)
{
    return n <= 1 ? file + QStringLiteral(".damaged") : QStringLiteral("%1.damaged-%2").arg(file).arg(n);
}

QString moveAside(const QString& file)
{
    const QByteArray from = QFile::encodeName(file);
    for (int n = 1; n <= kMaxKept; ++n) {
        const QString kept = keptName(file, n);
        // The rename itself finds out whether the name is taken, so no entry can appear between a
        // test and the move. With .damaged and .damaged-2 present, the third try gives .damaged-3.
        const int e = Platform::renameNoReplace(from.constData(), QFile::encodeName(kept).constData());
        if (e == 0)
            return kept;
        // Only a taken name is worth another try; any other error ends the search with an empty
        // result.
        if (e != EEXIST && e != ENOTEMPTY)
            return QString();
    }
    return QString();
}

QStringList userFiles(const QString& organisation, const QString& application)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {QStringLiteral("%1/%2/%3.conf").arg(base, organisation, application),
            QStringLiteral("%1/%2.conf").arg(base, organisation)};
}

QMap<QString, QString> setAsideUnreadable(const QStringList& files, const char* program)
{
    QMap<QString, QString> moved;
    for (const QString& file : files) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(file);
        if (::stat(name.constData(), &st) != 0)
            continue; // nothing there (or a link to nothing, which the store reads as no file)
        // A file of exactly kMaxBytes still passes.
        if (S_ISREG(st.st_mode) && st.st_size <= kMaxBytes)
            continue;
        const QString reason = S_ISREG(st.st_mode) ? QStringLiteral("is larger than %1 bytes").arg(kMaxBytes)
                                                   : QStringLiteral("is not a regular file");
        const QByteArray path = QDir::toNativeSeparators(file).toLocal8Bit();
        const QString kept = moveAside(file);
        if (kept.isEmpty()) {
            qWarning("%s: the settings file %s %s and cannot be kept aside; the settings start afresh without it",
                     program, path.constData(), qPrintable(reason));
            continue;
        }
        qWarning("%s: the settings file %s %s; it is kept as %s and the settings start afresh", program,
                 path.constData(), qPrintable(reason), QDir::toNativeSeparators(kept).toLocal8Bit().constData());
        moved.insert(file, kept);
    }
    return moved;
}

} // namespace SettingsFiles
