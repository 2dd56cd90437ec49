// One graphics item per media pool slot: MediaPoolStill, MediaPoolClip and, beside each clip,
// MediaPoolAudio. An item shows a heading line, the slot's background with its thumbnail, the
// name centred in its band under it, a progress circle while a transfer runs and a delete button
// that fades in (100 ms) while the pointer is over the item and deleting is allowed. Files dropped
// on the thumbnail and delete presses are reported with the slot index; the item knows nothing of
// the switcher (the pool view forwards the pool model's state to it). Names are plain text.
//
// Geometry, in item units: heading band 0..28, background from 28, name band the last 26 units.
#pragma once

#include "MediaImage.h"
#include "MediaPreview.h"

#include <QFont>
#include <QGraphicsWidget>
#include <QList>
#include <QPropertyAnimation>
#include <QStaticText>
#include <QUrl>

class SwitcherGraphicsButton;

class MediaPoolItem : public QGraphicsWidget {
    Q_OBJECT
public:
    class Preview : public MediaPreview {
    public:
        using MediaPreview::MediaPreview;

    protected:
        void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    };

    MediaPoolItem(unsigned int index, const MediaImage& background);
    ~MediaPoolItem() override;

    unsigned int index() const { return m_index; }
    const MediaImage& background() const { return m_background; }

    virtual void setValid(bool valid);
    void setPreview(const QImage& image);
    void setName(const QString& name);
    void setProgress(double progress);
    void setHeading(const QString& heading);
    void setDeleteEnabled(bool enabled);

    QString heading() const { return m_heading.text(); }
    // The name as drawn (elided), and where it is drawn.
    QString name() const { return m_name.text(); }
    QPointF namePosition() const;
    int nameWidth() const { return m_nameWidth; }
    int nameOffset() const { return m_nameOffset; }
    QFont nameFont() const { return m_nameFont; }
    static QFont headingFont();

    Preview* preview() const { return m_preview; }
    MediaProgress* progress() const { return m_progress; }
    SwitcherGraphicsButton* deleteButton() const { return m_deleteButton; }
    QPropertyAnimation* deleteAnimation() const { return m_deleteAnimation; }
    bool isHovered() const { return m_hovered; }

    // The item's rectangle and the name band, which may reach past it: a repaint of the item
    // covers every name it drew.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

signals:
    void urlsDropped(uint index, QList<QUrl> urls);
    void deletePressed(uint index);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    // The subclasses' part of construction: thumbnail area, options and payload, name band.
    void setUpPreview(const QRectF& geometry, unsigned int options, const MediaDragInfo& payload);
    void setNameBand(int width, int offset);

private slots:
    void onDrop(MediaDragInfo& info);
    void onDeletePressed();
    void onDeleteAnimationFinished();

private:
    void applyDeleteRule();

    unsigned int m_index;
    MediaImage m_background;
    QStaticText m_heading;
    QStaticText m_name;
    QFont m_nameFont;
    int m_nameWidth;
    int m_nameOffset = 0;
    bool m_hovered = false;
    bool m_deleteEnabled = false;
    Preview* m_preview;
    MediaProgress* m_progress;
    SwitcherGraphicsButton* m_deleteButton;
    QPropertyAnimation* m_deleteAnimation;
};

class MediaPoolStill : public MediaPoolItem {
    Q_OBJECT
public:
    explicit MediaPoolStill(unsigned int index);

    void setValid(bool valid) override;
    QString numberText() const { return m_number.text(); }
    // Where the badge and the number are drawn (empty while there is no number).
    QPointF badgePosition() const;
    QPointF numberPosition() const;
    // "01" to "09", then "10", "11", ... in the default locale's digits.
    static QString slotNumber(unsigned int index);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    QStaticText m_number;
    QFont m_numberFont;
};

class MediaPoolClip : public MediaPoolItem {
    Q_OBJECT
public:
    explicit MediaPoolClip(unsigned int index);

    void setValid(bool valid) override;
    void setFrames(const QString& frames);
    QString frames() const { return m_frames.text(); }
    QPointF framesPosition() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    QStaticText m_frames;
};

class MediaPoolAudio : public MediaPoolItem {
    Q_OBJECT
public:
    explicit MediaPoolAudio(unsigned int index);
};
