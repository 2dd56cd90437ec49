// The media page's "Local Library" column: a folder tree over a file list (split by a movable
// divider) and a preview of the one selected file. It wires the browser model, its three proxies,
// the two views, the splitter and the preview together; offers adding and removing favourites on
// folders; keeps counted watches on every folder row that an expanded folder shows; and takes
// extended selection with audio files when the switcher has clips, single selection of images
// when it has none. Main thread only.
#pragma once

#include <QLabel>
#include <QPersistentModelIndex>
#include <QWidget>

class IVynSwitcher;
class MediaBrowserDirModel;
class MediaBrowserFileModel;
class MediaBrowserModel;
class MediaBrowserPreview;
class MediaBrowserSubModel;
class MediaBrowserView;
class MediaSplitter;
class QAction;
class QItemSelection;
class QMenu;

class MediaBrowserLabel : public QLabel {
public:
    MediaBrowserLabel(const QString& text, QWidget* parent);
};

class MediaBrowser : public QWidget {
public:
    enum WatchOp { AddWatch = 0, ReleaseWatch = 1 };

    explicit MediaBrowser(QWidget* parent = nullptr);
    ~MediaBrowser() override;

    void setSwitcher(IVynSwitcher* switcher);
    void setHasClip(bool hasClip);
    bool hasClip() const { return m_hasClip; }

    MediaBrowserModel* model() const { return m_model; }
    MediaBrowserDirModel* dirModel() const { return m_dirModel; }
    MediaBrowserSubModel* subModel() const { return m_subModel; }
    MediaBrowserFileModel* fileModel() const { return m_fileModel; }
    MediaBrowserView* dirView() const { return m_dirView; }
    MediaBrowserView* fileView() const { return m_fileView; }
    MediaBrowserPreview* preview() const { return m_preview; }
    MediaSplitter* splitter() const { return m_splitter; }
    QMenu* contextMenu() const { return m_menu; }
    QAction* addAction() const { return m_add; }
    QAction* removeAction() const { return m_remove; }
    QPersistentModelIndex contextIndex() const { return m_contextIndex; }

    // What the folder context menu would hold at a folder-proxy index (empty for no menu), and
    // the handler itself; `popup` false prepares the menu without showing it (tests).
    QList<QAction*> contextActionsFor(const QModelIndex& dirIndex) const;
    void onContextMenuRequest(QPoint pos, QPersistentModelIndex index, bool popup = true);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFileSelection();
    void onDirSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void onDirExpanded(const QModelIndex& index);
    void onDirCollapsed(const QModelIndex& index);
    void onAddToFavourites();
    void onRemoveFromFavourites();
    void applyWatch(const QModelIndex& index, WatchOp op, int depth);

    MediaBrowserModel* m_model;
    MediaBrowserSubModel* m_subModel;
    MediaBrowserDirModel* m_dirModel;
    MediaBrowserFileModel* m_fileModel;
    MediaBrowserView* m_dirView;
    MediaBrowserView* m_fileView;
    MediaSplitter* m_splitter;
    MediaBrowserPreview* m_preview;
    QMenu* m_menu;
    QAction* m_add;
    QAction* m_remove;
    QPersistentModelIndex m_contextIndex;
    bool m_hasClip = true;
};
