// The fader of the graphics-scene pages: pixmaps drawn over a hidden slider of 400 steps that
// does the hit testing, dragging and paging.
#pragma once

#include "SwitcherPixmap.h"

#include <QGraphicsWidget>
#include <QPointF>
#include <QProxyStyle>

class QGraphicsProxyWidget;
class QSlider;

// Gives the hidden slider a handle as long as the handle pixmap.
class SliderProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    SliderProxyStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void setHandleLength(int length) { m_handleLength = length; }
    int handleLength() const { return m_handleLength; }

private:
    int m_handleLength = 10;
};

class SwitcherGraphicsSlider : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 400;

    explicit SwitcherGraphicsSlider(Qt::Orientation orientation, QGraphicsItem* parent = nullptr);
    ~SwitcherGraphicsSlider() override;

    void setGroovePixmap(const SwitcherPixmap& pixmap);
    void setHandlePixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed);
    void setGrooveOffset(QPointF offset);

    // The value of the hidden slider's position, clamped into the range.
    double getValue() const;
    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    bool isGrabbed() const;
    void connectToEventFilter(QObject* filter);

    // Where the handle is drawn, in item coordinates.
    QPoint handlePosition() const;
    QSlider* hiddenSlider() const { return m_slider; }
    SliderProxyStyle* sliderStyle() const { return m_style; }
    QGraphicsProxyWidget* proxy() const { return m_proxy; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setValue(double value);
    void setRange(double min, double max);
    void onSliderActionTriggered(int action);
    void onSliderPressedReleased();

signals:
    void valueChange(double value);
    void sliderReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    double clamp(double x) const;
    int toPosition(double value) const;
    double fromPosition(int position) const;
    void moveSliderTo(double value);

    Qt::Orientation m_orientation;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 1.0;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QSlider* m_slider = nullptr;
    SliderProxyStyle* m_style = nullptr;
    SwitcherPixmap m_groove;
    SwitcherPixmap m_handle;
    SwitcherPixmap m_handlePressed;
    QPointF m_grooveOffset;
};
