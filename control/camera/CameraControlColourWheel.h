// The colour panels' chroma wheel and their four-number readout.
//
// CameraControlColourWheel: a knob inside a hue ring. Its position maps to a value in the range
// (default 0..255) on both axes, up giving larger vertical values. A plain drag moves the knob by
// a twelfth of the pointer's movement, Shift puts it under the pointer (reported when that moves
// it); a drag begun with Control or Alt moves nothing and reports only its horizontal movement
// (alternateMouseMove). The release reports the value once more only when the knob moved since
// the press, so a click that moved nothing reports nothing. Presses and double-clicks outside the
// inner disc pass to the item beneath; a double-click inside resets. Reports (setValue) are held
// back while the operator drags; a drag that loses the mouse grab without the release (hidden,
// disabled, taken out of its scene) reports nothing more and shows the last report held back. A
// range whose maximum is not above its minimum, or non-finite values, are ignored.
//
// CameraControlColourReadout: luma, red, green and blue with two decimals in the user's locale;
// dragging a number sideways reports an increment of one per 500 pixels for that channel.
#pragma once

#include "SwitcherPixmap.h"

#include <QConicalGradient>
#include <QGraphicsWidget>
#include <QPointF>

class SwitcherGraphicsSlideLabel;

class CameraControlColourWheel : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr double kRelativeRate = 1.0 / 12; // of the pointer's movement, in knob units
    static constexpr int kRingWidth = 13;

    explicit CameraControlColourWheel(QGraphicsItem* parent = nullptr);
    ~CameraControlColourWheel() override;

    void setRange(double min, double max);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    // The value of the knob position.
    QPointF value() const;
    QPointF knobPosition() const { return m_knob; }
    // The knob position shortened to the unit circle.
    QPointF knobDrawPoint() const;
    bool isDragging() const { return m_dragging; }
    double outerRadius() const { return m_radius; }
    double innerRadius() const { return m_radius - kRingWidth; }
    QPointF centre() const { return m_centre; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setValue(QPointF value);
    void reset();

signals:
    void valueChanged(QPointF value);
    void alternateMouseMove(double length, Qt::KeyboardModifiers modifiers);
    void resetRgb();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void updateGeometryValues();
    bool inside(const QPointF& p) const;
    bool alternateDrag() const { return m_pressModifiers & (Qt::ControlModifier | Qt::AltModifier); }
    void endDrag();
    void showValue(QPointF value);

    double m_min = 0;
    double m_max = 255;
    QPointF m_knob;
    QPointF m_pressKnob; // the knob at the press, before a Shift jump
    bool m_dragging = false;
    bool m_heldReport = false; // a report arrived while dragging
    QPointF m_held;
    Qt::KeyboardModifiers m_pressModifiers;
    QPointF m_lastPointer;
    double m_radius = 0;
    QPointF m_centre;
    QConicalGradient m_gradient;
    SwitcherPixmap m_node;
    SwitcherPixmap m_nodeActive;
};

class CameraControlColourReadout : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 197;
    static constexpr int kLabelWidth = 38;
    static constexpr double kPixelsPerUnit = 500;

    explicit CameraControlColourReadout(QGraphicsItem* parent = nullptr);

    void connectToEventFilter(QObject* filter);
    void doLayout(QSizeF size);
    // 0 red, 1 green, 2 blue, 3 luma.
    SwitcherGraphicsSlideLabel* label(int channel) const { return m_labels[channel]; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setColours(double red, double green, double blue, double luma);

signals:
    void colourAdjusted(double red, double green, double blue, double luma);

private slots:
    void redAdjusted(double red);
    void greenAdjusted(double green);
    void blueAdjusted(double blue);
    void lumaAdjusted(double luma);
    void colourIsChanging(bool changing);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SwitcherGraphicsSlideLabel* m_labels[4];
};
