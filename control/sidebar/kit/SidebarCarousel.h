// The carousel of pages, the shy splitter with its thin handle, and the edge shadow overlay.
#pragma once

#include "SidebarControls.h"
#include "SwitcherPixmap.h"

#include <QLinearGradient>
#include <QList>
#include <QSplitter>
#include <QSplitterHandle>
#include <QWidget>

// A mouse-transparent black shadow along one edge of a scrolling area (0 left, 1 right, 2 top,
// 3 bottom); the depth (0..1) sets how far it reaches in.
class ShadowOverlay : public QWidget {
    Q_OBJECT
public:
    ShadowOverlay(int edge, QWidget* parent = nullptr);

    int edge() const { return m_edge; }
    double depth() const { return m_depth; }
    // The band painted now (x, y, width, height), empty at depth 0.
    QRect band() const;

public slots:
    void setDepth(double depth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_edge;
    double m_depth = 1;
    QLinearGradient m_gradient;
};

class ShySplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    ShySplitterHandle(Qt::Orientation orientation, QSplitter* parent);

    void setHidden(bool hidden);
    bool isHiddenHandle() const { return m_hidden; }
    // Fixes the thickness across the splitter's axis.
    void setThickness(int pixels);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hidden = true;
    SwitcherPixmap m_grip;
};

// A two-pane splitter whose 1-pixel handle is dragged through a small span around it and grows to
// an 11-pixel grip while the first pane is collapsed and the pointer is near.
class ShySplitter : public QSplitter {
    Q_OBJECT
public:
    explicit ShySplitter(QWidget* parent = nullptr);
    explicit ShySplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setCursorEnabled(bool enabled);
    bool isInHitArea(QSplitterHandle* handle, QPoint point, int n) const;
    bool isDragging() const { return m_dragging; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QSplitterHandle* createHandle() override;

private:
    void init();
    ShySplitterHandle* firstHandle() const;

    bool m_dragging = false;
};

// A strip of pages of which one is shown at a time; stepping wraps around.
class SidebarCarousel : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarCarousel(QWidget* parent = nullptr);

    void clearPages();
    int getPageIndex(QWidget* page) const { return m_pages.indexOf(page); }
    QWidget* getPageWidget(int index) const { return m_pages.value(index, nullptr); }
    int currentPage() const { return m_current; }
    int pageCount() const { return m_pages.size(); }
    QWidget* strip() const { return m_strip; }

signals:
    void pageChanged(int index);

public slots:
    void addPage(QWidget* pageWidget);
    void showPage(int index);
    void showPrevPage();
    void showNextPage();

private:
    void updatePageArea();

    QList<QWidget*> m_pages;
    int m_current = -1;
    QWidget* m_strip;
};
