// The picture at the foot of the local library: the one selected file as the connected switcher
// would show it as a still, loaded and converted for the switcher's current video mode (and back
// into a picture) on Qt's global thread pool. Only the newest request is shown; audio files, files
// that do not decode and a missing switcher show no picture, and a picture file that does not load
// says why over it (and on stderr). The item is 16:9 of the view's width and is dragged like the
// file itself. Main thread only, except loadPreview.
#pragma once

#include "COMPtr.h"

#include <QFutureWatcher>
#include <QGraphicsView>
#include <QImage>
#include <QString>

class IVynSwitcher;
class MediaPreview;
class QGraphicsScene;

class MediaBrowserPreview : public QGraphicsView {
    Q_OBJECT
public:
    explicit MediaBrowserPreview(QWidget* parent = nullptr);
    ~MediaBrowserPreview() override;

    void setSwitcher(IVynSwitcher* switcher);
    IVynSwitcher* switcher() const { return m_switcher.get(); }
    void setPreview(const QString& path);
    QString path() const { return m_path; }

    // The picture, or a null one (`error` then says why, empty for no switcher or no path).
    static QImage loadPreview(COMPtr<IVynSwitcher> switcher, QString path, QString* error = nullptr);

    MediaPreview* item() const { return m_item; }
    // True while the newest load has not been handed to the item.
    bool isLoading() const { return m_watcher.isRunning(); }

public slots:
    void previewReady();

signals:
    // The newest load's picture reached the item (null when there is none).
    void previewShown(bool hasPicture);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLayout();

    COMPtr<IVynSwitcher> m_switcher;
    QGraphicsScene* m_scene;
    MediaPreview* m_item;
    struct Loaded {
        QImage image;
        QString error;
    };
    QFutureWatcher<Loaded> m_watcher;
    QString m_path;
};
