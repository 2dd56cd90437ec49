// Shared by the local library's tests: a folder tree in a temporary folder that also serves as the
// volumes root, the model tester's complaints collected from the message log, waits for the
// browser model's readings, and a drag started by the mouse on a view's row.
#pragma once

#include "MediaBrowserModel.h"
#include "MediaDragInfo.h"
#include "Waits.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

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

// A press on `index` of `view` and moves with the button held past the drag distance, as a person
// starts a drag; the URLs the drag carries, empty when none started. (The offscreen platform ends
// a drag at once; its object lives until the event loop runs.)
inline QList<QUrl> dragFrom(QAbstractItemView* view, const QModelIndex& index)
{
    class Catcher : public QObject {
    public:
        QList<QPointer<QObject>> children;

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildAdded)
                children << static_cast<QChildEvent*>(e)->child();
            return false;
        }
    } catcher;
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    view->installEventFilter(&catcher);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    // The first move arms the drag, the second starts it (a further one would select a range).
    for (int step = 1; step <= 2; ++step) {
        QMouseEvent move(QEvent::MouseMove, at + QPoint(0, step * QApplication::startDragDistance()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    view->removeEventFilter(&catcher);
    for (const QPointer<QObject>& child : catcher.children) {
        auto* drag = qobject_cast<QDrag*>(child.data());
        MediaDragInfo info;
        if (drag && MediaDragInfo::decode(drag->mimeData(), info))
            return info.urls();
    }
    return {};
}

} // namespace browsertest
