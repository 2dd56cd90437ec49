// A home of its own for a control program run inside a test process: its settings, data,
// runtime and temporary folders below one temporary folder, the switcher's address and language
// stored (and any further settings), and the environment pointed at them before the program
// starts. Main thread only; the caller keeps `root` until the program has ended.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <cstdlib>

namespace testsupport {

inline void prepareProgramHome(const QString& root, const QString& address, const char* apiModule,
                               const QVariantMap& settings = {})
{
    for (const char* sub : {"cfg/Corvane Design", "run", "tmp", "data"})
        QDir().mkpath(root + '/' + sub);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QSettings store(root + "/cfg/Corvane Design/IXOR Software Control.conf", QSettings::IniFormat);
        store.setValue("ipAddress", address);
        store.setValue("translationLanguage", "en");
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            store.setValue(it.key(), it.value());
    }
    setenv("XDG_CONFIG_HOME", (root + "/cfg").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit().constData(), 1);
    setenv("TMPDIR", (root + "/tmp").toLocal8Bit().constData(), 1);
    setenv("IXOR_API_BUNDLE", apiModule, 1);
}

} // namespace testsupport
