// The local library's folder tree and file list: one tree view look (dark, no header or frame,
// small icons, sorted by name, rows dragged out as files) drawn by one shared style that paints
// its own branch arrows and shows a selected row only by its orange text, without a selection
// bar. A drag starts only from a row that can be dragged and is selected, and carries the
// selection it belongs to, the row it starts on first: a press on a greyed row drags nothing,
// never the selection in its place. Key presses move the selection and then travel on to the page. Right clicks report the
// row under the mouse (an invalid index over empty space). Main thread only.
#pragma once

#include "SwitcherPixmap.h"

#include <QCommonStyle>
#include <QPersistentModelIndex>
#include <QTreeView>

class MediaBrowserStyle : public QCommonStyle {
    Q_OBJECT
public:
    MediaBrowserStyle();
    // The one instance every view shares.
    static MediaBrowserStyle* instance();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    const SwitcherPixmap& closedArrow() const { return m_closed; }
    const SwitcherPixmap& openArrow() const { return m_open; }

private:
    SwitcherPixmap m_closed;
    SwitcherPixmap m_open;
};

class MediaBrowserView : public QTreeView {
    Q_OBJECT
public:
    explicit MediaBrowserView(QWidget* parent = nullptr);

signals:
    void contextMenuRequest(QPoint pos, QPersistentModelIndex index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void onCustomContextMenuRequested(const QPoint& pos);

    QPersistentModelIndex m_pressed; // the row the last press was on
    QPoint m_pressPos;
};
