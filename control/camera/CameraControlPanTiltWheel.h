// The pan/tilt speed wheel and its response curves.
//
// CameraControlPanTiltWheel: a disc with a knob the operator drags from the centre; the knob's
// displacement (each axis -1..1, y downwards) is a speed. A press grabs the knob where it is, also
// while it glides back; held, it reports on every move that changes the value (dead zone 0.07,
// rescaled, then the curve if any); released, it reports zero once when it reported anything else
// and the knob glides back in 250 ms without reports. A hold that loses the mouse grab without the
// release (hidden, disabled, taken out of its scene) ends as the release does, so the speed's stop
// goes out once and nothing after it. Shift allows tilt only,
// Control pan only. The knob is drawn on the circle while the value may reach the corners.
//
// ControlEquation: a curve over the half-ranges of its bounds. Each curve object computes its own
// constants, so curves set up differently never affect one another.
//
// CameraControlPanTiltAdjust: a block holding a wheel with the VISCA curve, reporting
// panTiltVelocityChanged. Main thread only.
#pragma once

#include "SwitcherPixmap.h"

#include <QGraphicsWidget>
#include <QPainterPath>
#include <QPointF>
#include <QVariant>

class QVariantAnimation;

class ControlEquation {
public:
    virtual ~ControlEquation() = default;
    virtual void init(double xMin, double xMax, double yMin, double yMax);
    virtual QPointF evaluate(const QPointF& value) = 0;

    double xHalfRange() const { return m_xHalf; }
    double yHalfRange() const { return m_yHalf; }

protected:
    double m_xMin = -1, m_xMax = 1, m_xHalf = 1;
    double m_yMin = -1, m_yMax = 1, m_yHalf = 1;
};

// v |v| / h^2 per axis.
class ControlEquationQuadratic : public ControlEquation {
public:
    QPointF evaluate(const QPointF& value) override;
    static double curve(double v, double h);
};

// v^3 / (|h| h^2) per axis.
class ControlEquationCubic : public ControlEquation {
public:
    QPointF evaluate(const QPointF& value) override;
    static double curve(double v, double h);
};

// The mean of the quadratic and cubic curves within +-0.6, linear outside, then shifted so that
// any demand is at least 0.05 while full travel stays 1.
class ControlEquationVisca : public ControlEquation {
public:
    void init(double xMin, double xMax, double yMin, double yMax) override;
    QPointF evaluate(const QPointF& value) override;
    double curve(double v, double h) const;

private:
    ControlEquationQuadratic m_quadratic;
    ControlEquationCubic m_cubic;
};

class CameraControlPanTiltWheel : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr double kDeadZone = 0.07;
    static constexpr int kCentreMs = 250;

    // Takes the curve (may be null).
    explicit CameraControlPanTiltWheel(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                                       ControlEquation* curve = nullptr);
    ~CameraControlPanTiltWheel() override;

    // The reported value of a knob position: dead zone, rescale, curve.
    QPointF valueOf(const QPointF& knob) const;
    QPointF getValue() const { return valueOf(m_knob); }
    QPointF knobPosition() const { return m_knob; }
    QPointF getKnobFieldPosition() const;
    QPointF centre() const { return rect().center(); }
    double diameter() const { return m_diameter; }
    double travelRadius() const;
    bool isGrabbed() const { return m_grabbed; }
    bool isMoving() const { return m_moving; }
    bool shiftHeld() const { return m_shift; }
    bool controlHeld() const { return m_control; }
    QVariantAnimation* centringAnimation() const { return m_centring; }
    void drawDegreeMarks(QPainterPath& path, const QPointF& centre, double radius, double startDegrees, double length);
    void prepareToPaint();
    void onKeyEvent(int key, int pressed);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setValue(QPointF value);
    void setOnAir(bool onAir);
    void centreKnobAnimationUpdate(QVariant value);

signals:
    void valueChanged(QPointF value);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void letGo(bool grabGone = false);
    void notifyPositionUpdate(const QPointF& value);
    void updateDiameter();

    SwitcherPixmap m_arrow;
    QPainterPath m_ticks;
    double m_diameter = 0;
    QPointF m_knob;
    SwitcherPixmap m_knobDefault;
    SwitcherPixmap m_knobActive;
    SwitcherPixmap m_knobOnAir;
    bool m_moving = false;
    bool m_onAir = false;
    bool m_grabbed = false;
    QPointF m_grabOffset;
    QVariantAnimation* m_centring;
    bool m_shift = false;
    bool m_control = false;
    QPointF m_lastReported;
    ControlEquation* m_curve;
};

class CameraControlPanTiltAdjust : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit CameraControlPanTiltAdjust(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QRectF getWheelRect() const;
    void connectToEventFilter(QObject* filter);
    void doLayout();
    CameraControlPanTiltWheel* wheel() const { return m_wheel; }

public slots:
    void setOnAir(bool onAir);
    void onPanTiltValueChanged(QPointF value);

signals:
    void panTiltVelocityChanged(double panVelocity, double tiltVelocity);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QGraphicsWidget* m_middle;
    CameraControlPanTiltWheel* m_wheel;
};
