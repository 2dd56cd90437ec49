// Rotary and stepping controls drawn from pixmaps: the spring-loaded and the endless thumb wheel
// and the value box of the graphics scenes, and the dial widget.
#pragma once

#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QAbstractSlider>
#include <QGraphicsWidget>
#include <QPen>
#include <QPointF>
#include <QStringList>
#include <QTimer>

class QPropertyAnimation;

// Dragged away from its centre it reports a deflection from -1 to 1; released it reports 0 when
// it reported another deflection, and springs back. Losing the mouse grab while held (hidden,
// disabled, taken out of its scene) ends the hold as a release does: the deflection is a speed,
// so the stop goes out once and nothing after it.
class SwitcherGraphicsSliderWheel : public QGraphicsWidget {
    Q_OBJECT
    Q_PROPERTY(double valueProperty READ getValueProperty WRITE setValueProperty)
public:
    static constexpr int kPauseMs = 400;
    static constexpr int kSpringBackMs = 300;

    SwitcherGraphicsSliderWheel(Qt::Orientation orientation, const SwitcherPixmap& background,
                                const SwitcherPixmap& texture, const SwitcherPixmap& overlay,
                                const SwitcherPixmap& button, QGraphicsItem* parent = nullptr);

    void setBackground(const SwitcherPixmap& background);
    void setValueProperty(double value);
    double getValueProperty() const { return m_deflection; }
    void calculateButtonOffset();
    void addToTextureOffset();

    int buttonPosition() const { return m_buttonPos; }
    double textureOffset() const { return m_textureOffset; }
    QTimer* pauseTimer() { return &m_pause; }
    QPropertyAnimation* animation() const { return m_animation; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

signals:
    void valueChanged(double value);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    double extent() const;
    double axis(const QPointF& p) const;
    void letGo(bool grabGone = false);

    bool m_held = false;

    Qt::Orientation m_orientation;
    double m_deflection = 0;
    double m_lastReported = 0;
    int m_buttonPos = 0;
    double m_textureOffset = 0;
    QPointF m_lastPos;
    SwitcherPixmap m_background;
    SwitcherPixmap m_texture;
    SwitcherPixmap m_overlay;
    SwitcherPixmap m_button;
    QTimer m_pause;
    QPropertyAnimation* m_animation;
};

// An endless wheel: it has no value and reports each movement as a fraction of its width. Losing
// the mouse grab while dragged (hidden, disabled, taken out of its scene) ends the drag.
class SwitcherGraphicsWheel : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit SwitcherGraphicsWheel(Qt::Orientation orientation, QGraphicsItem* parent = nullptr);
    SwitcherGraphicsWheel(Qt::Orientation orientation, const SwitcherPixmap& background, const SwitcherPixmap& texture,
                          const SwitcherPixmap& overlay, QGraphicsItem* parent = nullptr);

    void setBackground(const SwitcherPixmap& background);
    void setTexture(const SwitcherPixmap& texture) { m_texture = texture; }
    void setOverlay(const SwitcherPixmap& overlay) { m_overlay = overlay; }
    void setClipAdjustment(double dx1, double dy1, double dx2, double dy2);
    void addToTextureOffset(double pixels);
    void init();

    double textureOffset() const { return m_textureOffset; }
    bool isDragging() const { return m_dragging; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void relativeMove(double rel);

signals:
    void relativeMovement(double relMovement, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    double wrap(double offset) const;

    bool m_dragging = false;
    Qt::KeyboardModifiers m_modifiers;
    double m_textureOffset = 0;
    double m_lastX = 0;
    double m_clip[4] = {0, 0, 0, 0};
    SwitcherPixmap m_background;
    SwitcherPixmap m_texture;
    SwitcherPixmap m_overlay;
};

// Shows one text of a list; its left and right buttons ask the owner for the previous or next
// one (with wrap-around) instead of changing the value themselves.
class SwitcherGraphicsSpinBox : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit SwitcherGraphicsSpinBox(Qt::Orientation orientation, QGraphicsItem* parent = nullptr);
    SwitcherGraphicsSpinBox(Qt::Orientation orientation, const SwitcherPixmap& leftNormal,
                            const SwitcherPixmap& leftHover, const SwitcherPixmap& leftPressed,
                            const SwitcherPixmap& rightNormal, const SwitcherPixmap& rightHover,
                            const SwitcherPixmap& rightPressed, QGraphicsItem* parent = nullptr);

    void setNormalPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right);
    void setHoverPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right);
    void setPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right);
    void setBoxWidth(int width);
    void spin(int steps);

    int currentIndex() const { return m_current; }
    QString currentText() const;
    QStringList values() const { return m_values; }
    bool isHovered() const { return m_hovered; }
    QRectF leftButtonRect() const { return m_leftRect; }
    QRectF rightButtonRect() const { return m_rightRect; }
    QRectF textRect() const { return m_textRect; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setValues(QStringList values);
    void setCurrent(int index);
    void setCurrent(const QString& text);

signals:
    void valueChanged(int index, const QString& text);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void init();
    void updateSize();
    void updateLayout();
    void request(int candidate);

    Qt::Orientation m_orientation;
    SwitcherFont m_font;
    QPen m_pen;
    QStringList m_values;
    int m_current = -1;
    bool m_hovered = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    QRectF m_leftRect;
    QRectF m_rightRect;
    QRectF m_textRect;
    int m_boxWidth = 60;
    SwitcherPixmap m_leftNormal, m_leftHover, m_leftPressedPixmap;
    SwitcherPixmap m_rightNormal, m_rightHover, m_rightPressedPixmap;
};

// A rotary knob: a background, a knob pixmap turned to an angle from the value, and a shadow.
// Only a drag turns it: a left press holds it where it is. A hold ends, sending nothing, when the
// knob is hidden (its page or dialog goes, another block is shown) or disabled (the switcher goes).
class SwitcherDial : public QAbstractSlider {
    Q_OBJECT
public:
    static const QSize kDefaultSize;

    explicit SwitcherDial(QWidget* parent = nullptr, bool centred = false);

    void setBackgroundPixmap(const SwitcherPixmap& pixmap);
    void setBackgroundPixmaps(const SwitcherPixmap& normal, const SwitcherPixmap& disabled);
    void setDialPixmap(const SwitcherPixmap& pixmap) { m_knob = pixmap; }
    void setDialPixmaps(const SwitcherPixmap& normal, const SwitcherPixmap& disabled);
    void setShadowPixmap(const SwitcherPixmap& pixmap) { m_shadow = pixmap; }
    void setRotationMinimum(int degrees);
    void setRotationMaximum(int degrees);
    int rotation() const { return m_angle; }
    int rotationMinimum() const { return m_minAngle; }
    int rotationMaximum() const { return m_maxAngle; }
    // Whether the value has changed while held since the last left press. Valid until the next
    // press, so a sliderReleased handler can tell a turn from a click that moved nothing; a dial
    // held down without a press (setSliderDown) counts as moved.
    bool movedSincePress() const { return m_movedSincePress; }
    // Lets go of a held knob as a click would: sliderReleased follows with movedSincePress() false,
    // so the owner sends nothing and shows the switcher's value; the rest of the drag turns nothing.
    void endHold();

public slots:
    void onValueChanged(int value);
    void updateRotationValue();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;
    bool event(QEvent* event) override;

private:
    SwitcherPixmap m_background;
    SwitcherPixmap m_backgroundDisabled;
    SwitcherPixmap m_knob;
    SwitcherPixmap m_knobDisabled;
    SwitcherPixmap m_shadow;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_minAngle = 0;
    int m_maxAngle = 360;
    int m_angle = 0;
    bool m_pressing = false;        // inside the left press that holds the dial
    bool m_movedSincePress = true;
};
