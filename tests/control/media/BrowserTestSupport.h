// Shared by the local library's tests: a folder tree in a temporary folder that also serves as the
// volumes root, the model tester's complaints collected from the message log, and waits for the
// browser model's readings.
#pragma once

#include "MediaBrowserModel.h"
#include "Waits.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace browsertest {

// Every warning of the "qt.modeltest" category since the last take(); installed by the test main.
QStringList takeModelTestWarnings();
void installModelTestLog();

// <tmp>/volumes/{Alpha,beta} are the volumes; <tmp>/home is the favourite.
class Tree {
public:
    Tree()
    {
        QDir(dir.path()).mkpath(QStringLiteral("volumes/Alpha"));
        QDir(dir.path()).mkpath(QStringLiteral("volumes/beta"));
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        MediaBrowserModel::setVolumesRoot(path(QStringLiteral("volumes")));
    }
    ~Tree() { MediaBrowserModel::setVolumesRoot(QString()); }
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    bool mkdir(const QString& relative) const { return QDir(dir.path()).mkpath(relative); }
    bool touch(const QString& relative, const QByteArray& bytes = QByteArray("x")) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    QTemporaryDir dir;
};

// Runs the event loop until the model has no reading running or queued.
inline bool idle(MediaBrowserModel& model, int ms = 10000)
{
    return testsupport::waitUntil([&] { return !model.isBusy(); }, ms);
}

// The row under `parent` whose display text is `name` (invalid when there is none).
inline QModelIndex find(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = QModelIndex())
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        if (i.data().toString() == name)
            return i;
    }
    return QModelIndex();
}

inline QStringList names(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r)
        out << model.index(r, 0, parent).data().toString();
    return out;
}

// Fetches `index` (and with it its children one level further) and waits for the readings.
inline bool open(MediaBrowserModel& model, const QModelIndex& index)
{
    if (model.canFetchMore(index))
        model.fetchMore(index);
    return idle(model);
}

} // namespace browsertest
