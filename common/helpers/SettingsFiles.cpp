#include "SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace SettingsFiles {

QString keptName(const QString& file) { return file + QStringLiteral(".damaged"); }

bool moveAside(const QString& file)
{
    const QString kept = keptName(file);
    QFile::remove(kept);
    return QFile::rename(file, kept);
}

QStringList userFiles(const QString& organisation, const QString& application)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {QStringLiteral("%1/%2/%3.conf").arg(base, organisation, application),
            QStringLiteral("%1/%2.conf").arg(base, organisation)};
}

QStringList setAsideUnreadable(const QStringList& files, const char* program)
{
    QStringList moved;
    for (const QString& file : files) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(file);
        if (::stat(name.constData(), &st) != 0)
            continue; // nothing there (or a link to nothing, which the store reads as no file)
        if (S_ISREG(st.st_mode) && st.st_size <= kMaxBytes)
            continue;
        const QString reason = S_ISREG(st.st_mode) ? QStringLiteral("is larger than %1 bytes").arg(kMaxBytes)
                                                   : QStringLiteral("is not a regular file");
        const QByteArray path = QDir::toNativeSeparators(file).toLocal8Bit();
        const QByteArray kept = QDir::toNativeSeparators(keptName(file)).toLocal8Bit();
        if (!moveAside(file)) {
            qWarning("%s: the settings file %s %s and cannot be kept as %s; the settings start afresh without it",
                     program, path.constData(), qPrintable(reason), kept.constData());
            continue;
        }
        qWarning("%s: the settings file %s %s; it is kept as %s and the settings start afresh", program,
                 path.constData(), qPrintable(reason), kept.constData());
        moved << file;
    }
    return moved;
}

} // namespace SettingsFiles
