// A slider with a floating-point value over any range, and the slider inside it, which reports
// the mouse wheel instead of moving by itself.
#pragma once

#include "Conversions.h"
#include "StyledWidgets.h"

#include <QObject>
#include <QPointer>

class SliderMouseWheel : public StyledSlider {
    Q_OBJECT
public:
    SliderMouseWheel(Qt::Orientation orientation, QWidget* parent, bool passHorizontal);

signals:
    void wheelMoved(int delta);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_passHorizontal;
};

// Not a widget itself: it drives an inner slider (a child of the parent given here) with 10000
// steps. Programmatic moves never emit sliderMoved; the operator's do.
class FloatSlider : public QObject {
    Q_OBJECT
public:
    static constexpr int kSteps = 10000;

    explicit FloatSlider(QWidget* parent);
    ~FloatSlider() override;

    virtual void setRange(double low, double high);
    virtual double range() const;
    virtual double low() const;
    virtual double high() const;
    virtual double value() const;

    bool isDown() const;
    // Whether the operator's last press moved the handle (see SliderHandleGrab).
    bool movedSincePress() const;
    // Moves the handle to the step of a value without changing the stored value.
    void moveSlider(double value);

    void setObjectName(const QString& name);
    void setGeometry(int x, int y, int w, int h);
    void setGeometry(const QRect& rect);
    void move(const QPoint& pos);
    void resize(int w, int h);
    bool isEnabled() const;
    void setOrientation(Qt::Orientation orientation);
    void setFocusPolicy(Qt::FocusPolicy policy);

    // The inner slider (null once its parent has destroyed it).
    SliderMouseWheel* slider() const { return m_slider; }

public slots:
    virtual void setValue(double value, bool force = false);
    virtual void onSliderMoved(int step);
    void setEnabled(bool enabled);

signals:
    void sliderMoved(double value);
    void actionTriggered(int action);
    void sliderPressed();
    void sliderReleased();
    void sliderWheelMoved(int delta);

protected:
    // The handle position for a step value, rounded half away from zero and kept to int.
    static int toStep(double y);
    void moveHandleTo(double y);

    LinearConversion m_conversion;

private:
    QPointer<SliderMouseWheel> m_slider;
};
