// Light-source direction control and the endless scroll wheel: two pixmap-drawn drag controls.
#pragma once

#include "SwitcherPixmap.h"

#include <QPoint>
#include <QWidget>

class DirectionalWidget : public QWidget {
    Q_OBJECT
public:
    explicit DirectionalWidget(QWidget* parent = nullptr);

    double getDegrees() const;
    void setDegrees(double degrees);
    double getAlt() const;
    void setAlt(double alt);
    void setValue(double degrees, double alt);
    bool isMouseDown() const;
    // A press on the disc is being dragged (until its release).
    bool isDragging() const { return m_dragging; }
    int widgetRadius() const;
    double maxFocalRadius() const;
    void cartesianToPolarCoordinates(double x, double y, double* angle, double* distance) const;

    double angle() const { return m_angle; }
    double distance() const { return m_distance; }

signals:
    void valueChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_angle = 0;
    double m_distance = 0;
    bool m_dragging = false;
    SwitcherPixmap m_disc;
    SwitcherPixmap m_discDisabled;
    SwitcherPixmap m_handle;
    SwitcherPixmap m_handleHeld;
};

class SwitcherScrollWheel : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherScrollWheel(QWidget* parent = nullptr);
    SwitcherScrollWheel(const SwitcherPixmap& background, const SwitcherPixmap& texture, const SwitcherPixmap& overlay,
                        QWidget* parent = nullptr);

    void setBackground(const SwitcherPixmap& normal, const SwitcherPixmap& disabled);
    void setTexture(const SwitcherPixmap& normal, const SwitcherPixmap& disabled);
    void setOverlay(const SwitcherPixmap& normal, const SwitcherPixmap& disabled);
    void setClipAdjustment(double left, double top, double right, double bottom);
    void addToTextureOffset(int pixels);

    int textureOffset() const { return m_offset; }
    bool isDragging() const { return m_dragging; }

signals:
    void absoluteMovement(int pixels, Qt::KeyboardModifiers modifiers);
    void relativeMovement(double fraction, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    void moveTexture(int dx);
    void endDrag();

    QPoint m_last;
    Qt::KeyboardModifiers m_modifiers;
    bool m_dragging = false;
    int m_offset = 0;
    double m_insets[4] = {0, 0, 0, 0};
    SwitcherPixmap m_background, m_backgroundDisabled;
    SwitcherPixmap m_texture, m_textureDisabled;
    SwitcherPixmap m_overlay, m_overlayDisabled;
};
