// The sampling cursor of the advanced chroma keyer: a picture of the frame on which the operator
// places a square cursor, and the same with a vertical slider for the cursor size. Positions are
// converted between widget pixels and the switcher's frame coordinates, whose vertical axis points
// up. The cursor moves only when the switcher reports its new place. A drag lasts from the press
// to its release, or until the picture is hidden (with its palette or page) or disabled.
#pragma once

#include "SidebarControls.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class StyledSlider;

class ChromaKeyColourPicker : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    ChromaKeyColourPicker(const QMarginsF& range, QWidget* parent = nullptr);

    // A range of zero width or height maps nothing: the results are then (0, 0).
    QPointF deviceToScreen(const QPointF& device) const;
    QPointF screenToDevice(const QPointF& screen) const;
    const QRectF& cursorRect() const { return m_cursor; }
    const QMarginsF& range() const { return m_range; }

signals:
    void userChangedCursorPosition(double x, double y);

public slots:
    void cursorPositionChanged(double x, double y);
    void cursorSizeChanged(double size);
    void setRange(QMarginsF newRange);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool rangeUsable() const;

    bool m_held = false;
    QRectF m_cursor;
    QMarginsF m_range;
};

class SidebarWidgetChromaKeyColourPicker : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    SidebarWidgetChromaKeyColourPicker(const QMarginsF& range, QWidget* parent = nullptr);

    ChromaKeyColourPicker* picker() const { return m_picker; }
    StyledSlider* slider() const { return m_slider; }
    void updateLayout() override;

signals:
    void userChangedCursorPosition(double x, double y);
    // On the scale of cursorSizeChanged: slider value / 10000.
    void userChangedCursorSize(double size);

public slots:
    void cursorPositionChanged(double x, double y);
    void cursorSizeChanged(double size);
    void setRange(double minX, double maxX, double minY, double maxY);
    void videoDimensionsChanged(double newWidth, double newHeight);

private slots:
    void onSliderValueChanged(int newValue);

private:
    ChromaKeyColourPicker* m_picker;
    StyledSlider* m_slider;
    int m_lastSize = 0;
    double m_minX;
    double m_minY;
    double m_maxX;
    double m_maxY;
};
