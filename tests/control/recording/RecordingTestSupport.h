// What the recording tests against the simulated switcher share: readable QString failures, the
// program's QApplication with its data folder (the operator's service files) in a temporary
// folder, and a server and key for the switcher's stream.
#pragma once

#include "APIStreamRTMP.h"
#include "QtTextPrinting.h"
#include "SimSession.h"
#include "Waits.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>

QT_BEGIN_NAMESPACE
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

// Gives the switcher's idle stream a server and a key (a start without them is refused), once the
// switcher reports both back.
inline bool setStreamTarget(IVynSwitcherStreamRTMP* streamer, const QString& url = "rtmp://live.example/app",
                            const QString& key = "show-key")
{
    APIStreamRTMP stream(streamer);
    if (!stream.setUrl(url) || !stream.setKey(key))
        return false;
    return testsupport::waitUntil([&] {
        QString u, k;
        return stream.getUrl(u) && stream.getKey(k) && u == url && k == key;
    });
}
