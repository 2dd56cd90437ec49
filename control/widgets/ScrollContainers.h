// Scroll containers of the graphics and audio pages, an overlay scroll bar, and a stacked widget
// sized by the page on show.
#pragma once

#include <QGraphicsView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

// Keys go to the scene first; unclaimed ones scroll the view unless Shift or Alt is held.
class CustomGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit CustomGraphicsView(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Keys with Shift or Alt pass on to the window.
class CustomScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit CustomScrollArea(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A bar drawn over the area's edge that mirrors the area's own bar of the same orientation.
class CustomScrollBar : public QScrollBar {
    Q_OBJECT
public:
    CustomScrollBar(Qt::Orientation orientation, QAbstractScrollArea* area);

    void updatePageAndGeometry(const QSize& areaSize);
    // The width every overlay bar uses, once the first one has been placed (-1 before).
    static int barExtent() { return s_extent; }

public slots:
    void onRangeChanged(int min, int max);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QAbstractScrollArea* m_area;
    static int s_extent;
};

class ResizableStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit ResizableStackedWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
