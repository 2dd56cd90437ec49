// The media page's player column: a graphics view titled "Media Players" ("Media Player" with
// one) that stacks one MediaPlayerItem per switcher media player with a MediaDivide between each
// two. An item is a header (tally circle with the player's number, the name of what it plays, a
// short description and a still or clip icon; a long name pushes out the description first, then
// the icon) over a 16:9 thumbnail that takes drops of pool slots and players and is dragged
// itself. calculateWidth gives the width the column needs at a height.
//
// The column is rebuilt from scratch at every setInterface; one MediaPlayerModel per item feeds
// it. Main thread only.
#pragma once

#include "MediaDragInfo.h"
#include "MediaPreview.h"
#include "SwitcherPixmap.h"

#include <QFont>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QList>
#include <QPointF>

class GraphicsTextItem;
class IVynSwitcher;
class MediaDivide;
class MediaPlayerModel;
class QGraphicsPixmapItem;
class QGraphicsScene;

class MediaPlayerHeader : public QGraphicsWidget {
public:
    explicit MediaPlayerHeader(QGraphicsItem* parent = nullptr);

    void setGeometry(const QRectF& rect) override;
    void updateLayout(const QSizeF& size);
    void setSpacing(const QPointF& spacing) { m_spacing = spacing; }

    MediaStatusIndicator* indicator() const { return m_indicator; }
    GraphicsTextItem* nameText() const { return m_name; }
    GraphicsTextItem* descriptionText() const { return m_description; }
    QGraphicsPixmapItem* icon() const { return m_icon; }

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    MediaStatusIndicator* m_indicator;
    GraphicsTextItem* m_name;
    GraphicsTextItem* m_description;
    QGraphicsPixmapItem* m_icon;
    QPointF m_spacing;
};

class MediaPlayerItem : public QGraphicsWidget {
    Q_OBJECT
public:
    class Preview : public MediaPreview {
    public:
        using MediaPreview::MediaPreview;

    protected:
        void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    };

    explicit MediaPlayerItem(QGraphicsItem* parent = nullptr);

    QSizeF calculateSize(const QSizeF& available) const;
    void setGeometry(const QRectF& rect) override;

    MediaPlayerHeader* header() const { return m_header; }
    Preview* preview() const { return m_preview; }
    QPointF spacing() const { return m_spacing; }

public slots:
    void setTally(bool programTallied, bool previewTallied);
    void setMediaPlayer(int mediaPlayer);
    void setName(QString name);
    void setNameFont(QFont font);
    void setDescription(QString description);
    void setIcon(SwitcherPixmap icon);
    void setDragInfo(MediaDragInfo dropInfo);
    void beginSetPreview();
    void setPreview(QImage preview);
    void setSpacing(QPointF spacing);

signals:
    void drop(MediaDragInfo& dropInfo);

private:
    void layoutHeader();
    QSizeF thumbnailSize(const QSizeF& available) const;

    MediaPlayerHeader* m_header;
    Preview* m_preview;
    QPointF m_spacing;
};

class MediaPlayerView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MediaPlayerView(QWidget* parent = nullptr);
    ~MediaPlayerView() override;

    void setInterface(IVynSwitcher* switcher);
    void updateLayout();
    double calculateWidth(double width, double height) const;

    GraphicsTextItem* title() const { return m_title; }
    const QList<MediaPlayerItem*>& items() const { return m_items; }
    const QList<MediaDivide*>& dividers() const { return m_dividers; }
    const QList<MediaPlayerModel*>& models() const { return m_models; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double titleTop() const;
    void clear();

    QGraphicsScene* m_scene;
    QList<MediaPlayerModel*> m_models;
    GraphicsTextItem* m_title = nullptr;
    QList<MediaPlayerItem*> m_items;
    QList<MediaDivide*> m_dividers;
};
