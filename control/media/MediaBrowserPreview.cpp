/*
 * Loads one media file off the main thread and shows it in a single scene item that fills the
 * view's width. setPreview puts the item into its loading state and starts loadPreview on a pool
 * thread; the future watcher then calls previewReady on the main thread, which passes the picture
 * or the error text to the item. The switcher set beforehand is used from the next setPreview on,
 * since changing it reloads nothing.
 */
#include "MediaBrowserPreview.h"

#include "APIFrame.h"
#include "ColourPalette.h"
#include "MediaDragInfo.h"
#include "MediaPoolModel.h"
#include "MediaPreview.h"

#include <QGraphicsScene>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

MediaBrowserPreview::MediaBrowserPreview(QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_item(new MediaPreview)
{
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Base, ColourPalette::kBackgroundColour);
    setPalette(p);
    m_item->setOptions(MediaPreview::OptionBackground | MediaPreview::OptionKeepSource | MediaPreview::OptionBlackFill |
                       MediaPreview::OptionDraggable);
    m_item->setAcceptDrops(false);
    // The scene takes ownership of the item and is itself a child of this view, so the destructor
    // deletes neither.
    m_scene->addItem(m_item);
    setScene(m_scene);
    connect(&m_watcher, &QFutureWatcher<Loaded>::finished, this, &MediaBrowserPreview::previewReady);
}

MediaBrowserPreview::~MediaBrowserPreview()
{
    // Running loads finish on their own, holding their own reference to the switcher.
    m_watcher.disconnect(this);
    m_watcher.setFuture(QFuture<Loaded>());
}

void MediaBrowserPreview::setSwitcher(IVynSwitcher* switcher)
{
    if (switcher == m_switcher.get())
        return;
    m_switcher = COMPtr<IVynSwitcher>(switcher);
}

void MediaBrowserPreview::setPreview(const QString& path)
{
    m_path = path;
    m_item->beginSetPreview();
    m_item->setDragInfo(MediaDragInfo(QList<QUrl>{QUrl::fromLocalFile(path)}));
    // The job works on copies of the switcher pointer and path, never on members. Replacing the
    // watcher's future drops the earlier load's notifications, so previewReady sees only the
    // newest, and m_path matches its result.
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [switcher = m_switcher, path] {
        Loaded loaded;
        loaded.image = loadPreview(switcher, path, &loaded.error);
        return loaded;
    }));
}

QImage MediaBrowserPreview::loadPreview(COMPtr<IVynSwitcher> switcher, QString path, QString* error)
{
    QImage image;
    if (path.isEmpty() || !switcher)
        return image;
    APIFrame frame(switcher.get());
    QString why;
    if (frame.fromFile(path, &why))
        image = frame.toImage();
    // Audio files are listed beside pictures: only a picture file's refusal is news.
    else if (error && MediaPoolModel::isImageFile(path))
        *error = why;
    return image;
}

void MediaBrowserPreview::previewReady()
{
    // A future can finish without a result, for instance when cancelled, and result() must not be
    // called then.
    const Loaded loaded = m_watcher.future().resultCount() > 0 ? m_watcher.result() : Loaded();
    if (!loaded.error.isEmpty())
        qWarning("preview of %s: %s", qUtf8Printable(m_path), qUtf8Printable(loaded.error));
    m_item->setMessage(loaded.error);
    m_item->setPreview(loaded.image);
    emit previewShown(!loaded.image.isNull());
}

void MediaBrowserPreview::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    updateLayout();
}

void MediaBrowserPreview::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    updateLayout();
}

void MediaBrowserPreview::updateLayout()
{
    const QRect r = viewport()->rect();
    m_scene->setSceneRect(r);
    const double w = r.width();
    m_item->setGeometry(QRectF(0, 0, w, w * 9 / 16));
    // The height depends on the width alone (500 wide gives 281.25, cut to 281), so the resize
    // this triggers computes the same height and settles.
    setFixedHeight(int(m_item->geometry().height()));
}
