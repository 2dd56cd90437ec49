// The media page's double-line separators: a dark line over a lighter one. MediaSplitter divides
// the local library's folder tree from its file list with a handle that carries a grip;
// MediaDivide is the same double line as a graphics-scene item between rows of the pool and the
// players. The grip is measured in logical pixels, so the handle keeps its size on dense screens.
#pragma once

#include "SwitcherPixmap.h"

#include <QGraphicsWidget>
#include <QSplitter>
#include <QSplitterHandle>

class MediaSplitterHandle : public QSplitterHandle {
public:
    MediaSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

    QSize sizeHint() const override;
    const SwitcherPixmap& grip() const { return m_grip; }
    // Where the grip is drawn, in handle coordinates.
    QPoint gripPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherPixmap m_grip;
};

class MediaSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};

class MediaDivide : public QGraphicsWidget {
public:
    explicit MediaDivide(QGraphicsItem* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
};
