// Style objects of the styled widget family.
#pragma once

#include "SwitcherPixmap.h"

#include <QCommonStyle>
#include <QPoint>
#include <QProxyStyle>

// Check box indicator drawn from pixmaps; the label always starts 27 pixels from the indicator.
class StyledCheckBoxCustomStyle : public QCommonStyle {
    Q_OBJECT
public:
    StyledCheckBoxCustomStyle();

    void setNormalPixmap(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked);
    void setDisabledPixmap(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked);
    void setPartiallyCheckedPixmap(const SwitcherPixmap& enabled, const SwitcherPixmap& disabled);
    // The reference is to a member of the style, so it lasts as long as the style, and a later
    // setter call changes what it refers to.
    const SwitcherPixmap& getPixmap(const QStyleOption* option) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // Measures the image that drawPrimitive() would paint for the same option, so images of
    // different sizes make the layout depend on the state.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    SwitcherPixmap m_unchecked;
    SwitcherPixmap m_checked;
    // Shown for State_NoChange, the middle state of a three-state box.
    SwitcherPixmap m_partial;
    SwitcherPixmap m_disabledUnchecked;
    SwitcherPixmap m_disabledChecked;
    SwitcherPixmap m_disabledPartial;
};

// Push button painted as nested rounded rects in palette colours. It has no fields, so one object
// can serve many buttons.
class StyledPushButtonStyle : public QCommonStyle {
    Q_OBJECT
public:
    StyledPushButtonStyle();
    // CE_PushButton paints the body and then requests CE_PushButtonLabel, which can also be drawn
    // on its own.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// A left click on the groove moves the handle straight to the clicked place.
class AbsClickSliderStyle : public QProxyStyle {
    Q_OBJECT
public:
    AbsClickSliderStyle();
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Line edit with a rounded frame that changes colour with focus and when disabled. The contents
// rect has to stay inside that frame, so change the two together.
class LineEditStyle : public QCommonStyle {
    Q_OBJECT
public:
    LineEditStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
};

// The same frame and contents rect for a text edit, reached through the general frame elements.
class TextEditStyle : public QCommonStyle {
    Q_OBJECT
public:
    TextEditStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
};

// Spin box with two pixmap buttons at the right; the edit field is the spin box's line edit.
class SpinBoxStyle : public QCommonStyle {
    Q_OBJECT
public:
    SpinBoxStyle();
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // Sizes come from the two default pixmaps alone; the pressed and disabled images are scaled
    // into the same rects.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;

private:
    SwitcherPixmap m_upDefault;
    SwitcherPixmap m_upPush;
    SwitcherPixmap m_upDisabled;
    SwitcherPixmap m_downDefault;
    SwitcherPixmap m_downPush;
    SwitcherPixmap m_downDisabled;
};

// Tool tips as call-outs with a pointer toward a target point on the screen.
class ToolTipStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The proxy style takes ownership of the base, so the caller must not delete it or share it.
    explicit ToolTipStyle(QStyle* base);
    // Takes screen coordinates. The value stays until the next call, so a tip for another place
    // needs a new one before it is painted.
    static void setTargetPoint(const QPoint& global);
    static QPoint targetPoint() { return s_targetPoint; }

    // Runs for each widget the style is applied to, but prepares only tool tip windows for the
    // call-out shape.
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    // Starts at (0, 0), which counts as a real target, so a pointer is drawn even if none was ever
    // set.
    static QPoint s_targetPoint;
};
