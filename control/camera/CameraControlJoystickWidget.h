// A two-axis pad with a draggable stick; the position is (0..1, 0..1) from the top-left end of
// travel. A press grabs only on the stick and the stick never jumps: it keeps the offset between
// pointer and stick. Shift (vertical only) or Control (horizontal only), held at the press or
// pressed during the drag, lock one axis from where the pointer is. Released, the stick stays.
// While grabbed the widget holds the mouse and the keyboard; hiding or deleting it lets both go.
// A grab that ends without the button's release (hidden, disabled, taken out of its scene, the
// mouse grab taken away) is let go: grabChanged(false) follows with wasLetGo() true.
// Setters clamp and emit nothing. Main thread only.
#pragma once

#include "SwitcherPixmap.h"

#include <QGraphicsWidget>
#include <QPointF>

class CameraControlJoystickWidget : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit CameraControlJoystickWidget(QGraphicsItem* parent = nullptr);
    ~CameraControlJoystickWidget() override;

    bool isGrabbed() const { return m_grabbed; }
    // The last grab ended otherwise than by the button's release.
    bool wasLetGo() const { return m_letGo; }
    double xPosition() const { return m_x; }
    double yPosition() const { return m_y; }
    bool isAlternateStick() const { return m_alternate; }
    bool isControlHeld() const { return m_control; }
    bool isShiftHeld() const { return m_shift; }
    QPointF stickOrigin() const { return m_origin; }
    QPointF stickRange() const { return m_range; }
    // The stick centre in widget pixels.
    QPointF stickCentre() const { return mapFromPosition(QPointF(m_x, m_y)); }

    QPointF mapToPosition(QPointF pixel) const;
    QPointF mapFromPosition(QPointF position) const;
    void updateStickMargin();
    // Control or Shift pressed or released, as the key handlers do.
    void onKeyEvent(int key, bool pressed);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setPosition(double xPos, double yPos);
    void setX(double xPos);
    void setY(double yPos);
    void setAlternateStick(bool alt);

signals:
    void positionChanged(double x, double y);
    void grabChanged(bool isGrabbed);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void endGrab(bool released = false, bool grabGone = false);

    double m_x = 0.5;
    double m_y = 0.5;
    QPointF m_drawOffset;
    QPointF m_origin;
    QPointF m_range;
    bool m_alternate = false;
    bool m_control = false;
    bool m_shift = false;
    bool m_grabbed = false;
    bool m_letGo = false;
    QPointF m_anchor;
    QPointF m_grabOffset;
    QPointF m_lastMouse;
    SwitcherPixmap m_padTop;
    SwitcherPixmap m_padMiddle;
    SwitcherPixmap m_padBottom;
    SwitcherPixmap m_stick;
    SwitcherPixmap m_stickGrabbed;
    SwitcherPixmap m_stickOnAir;
    SwitcherPixmap m_stickOnAirGrabbed;
};
