// What the recording tests against the simulated switcher share: readable QString failures and
// the program's QApplication with its data folder (the operator's service files) in a temporary
// folder.
#pragma once

#include "SimSession.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '"' << l.join("\", \"").toStdString() << '"'; }
QT_END_NAMESPACE

// `name` must outlive the program (a literal).
inline QApplication& recordingApp(const char* name)
{
    static QTemporaryDir data;
    static const bool pointed = [] {
        setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
        return true;
    }();
    (void)pointed;
    return testsupport::sharedApp(name);
}
