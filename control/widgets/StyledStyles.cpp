/*
 * Gives check boxes, push buttons, sliders, edits, spin boxes and tool tips their look by
 * answering the calls Qt widgets make to their style. Each style handles the few elements it
 * changes and passes other ones to its base class. Where a style both measures and draws, the two
 * must agree, because Qt lays out and hit-tests with the rects and sizes and then paints into
 * them. The pixmap styles load their images when constructed. The tool tip target is one static
 * value for all tool tip styles and has to be set before a tip is painted.
 */
#include "StyledStyles.h"

#include "ColourPalette.h"
#include "StyledWidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWidget>

// ---- StyledCheckBoxCustomStyle ------------------------------------------------------------------

StyledCheckBoxCustomStyle::StyledCheckBoxCustomStyle()
    : m_unchecked(":/Common_Checkbox_Default.png"),
      m_checked(":/Common_Checkbox_Checked.png"),
      m_partial(":/Common_Checkbox_Checked_Partially.png"),
      m_disabledUnchecked(":/Common_Checkbox_disabled_Default.png"),
      m_disabledChecked(":/Common_Checkbox_disabled_Checked.png"),
      m_disabledPartial(":/Common_Checkbox_disabled_Default.png")
{
}

// Replaces only the enabled pair and asks for no repaint, so a check box already on screen changes
// at its next paint.
void StyledCheckBoxCustomStyle::setNormalPixmap(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked)
{
    m_unchecked = unchecked;
    m_checked = checked;
}

void StyledCheckBoxCustomStyle::setDisabledPixmap(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked)
{
    m_disabledUnchecked = unchecked;
    m_disabledChecked = checked;
}

void StyledCheckBoxCustomStyle::setPartiallyCheckedPixmap(const SwitcherPixmap& enabled,
                                                          const SwitcherPixmap& disabled)
{
    m_partial = enabled;
    // A null pixmap keeps the disabled image in use, which at first is the disabled unchecked one,
    // so a caller can replace the enabled form alone.
    if (!disabled.isNull())
        m_disabledPartial = disabled;
}

const SwitcherPixmap& StyledCheckBoxCustomStyle::getPixmap(const QStyleOption* option) const
{
    // With no option the state is empty, which leads to the disabled unchecked image.
    // pixelMetric() allows a null option and then reports the size of that image.
    const State state = option ? option->state : State(State_None);
    if (state & State_Enabled) {
        if (state & State_On)
            return m_checked;
        if (state & State_NoChange)
            return m_partial;
        return m_unchecked;
    }
    if (state & State_On)
        return m_disabledChecked;
    if (state & State_NoChange)
        return m_disabledPartial;
    return m_disabledUnchecked;
}

void StyledCheckBoxCustomStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                              QPainter* painter, const QWidget* widget) const
{
    if (element == PE_IndicatorCheckBox && option) {
        const SwitcherPixmap& pix = getPixmap(option);
        // A null pixmap leaves the indicator blank; the base drawing is not used in its place. An
        // image of another size than the rect is scaled to fit it.
        if (!pix.isNull())
            painter->drawPixmap(option->rect, pix);
        return;
    }
    QCommonStyle::drawPrimitive(element, option, painter, widget);
}

int StyledCheckBoxCustomStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                           const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
        return getPixmap(option).logicalWidth();
    case PM_IndicatorHeight:
        return getPixmap(option).logicalHeight();
    case PM_CheckBoxLabelSpacing:
        // The spacing counts from the indicator's right edge, so taking off the image width starts
        // the label 27 pixels from the left edge: an 18 pixel image gives 9. An image wider than
        // 27 gives a negative spacing.
        return 27 - getPixmap(option).logicalWidth();
    default:
        return QCommonStyle::pixelMetric(metric, option, widget);
    }
}

// ---- StyledPushButtonStyle ----------------------------------------------------------------------

StyledPushButtonStyle::StyledPushButtonStyle() = default;

namespace {

// Changes a copy, so the palette colour passed in stays as it is. Alpha runs from 0 to 255 here
// and from 0 to 1 in withAlphaF().
QColor withAlpha(const QColor& c, int alpha)
{
    QColor r(c);
    r.setAlpha(alpha);
    return r;
}

QColor withAlphaF(const QColor& c, qreal alpha)
{
    QColor r(c);
    r.setAlphaF(alpha);
    return r;
}

void fillRounded(QPainter* p, const QRectF& r, const QBrush& brush)
{
    QPainterPath path;
    // AbsoluteSize makes the radius 4 pixels; relative radii would be percentages and grow with
    // the button.
    path.addRoundedRect(r, 4, 4, Qt::AbsoluteSize);
    p->fillPath(path, brush);
}

} // namespace

void StyledPushButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    // The bevel is painted as part of CE_PushButton below, so a separate request for it draws
    // nothing.
    if (element == CE_PushButtonBevel)
        return;
    if (element == CE_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button)
            return;
        // These are built once, at the first push button paint, and are then only read.
        static const QColor normalBorder = ColourPalette::kNightSkyGrey;
        static const QColor normalInner = withAlpha(ColourPalette::kBonesGrey, 10);
        static const QColor normalShadow = withAlpha(ColourPalette::kBlack, 46);

        const QRect r = option->rect;
        const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        QLinearGradient gradient(0, 0, 0, h);
        QColor border = normalBorder, inner = normalInner, shadow = normalShadow;
        QBrush fill;
        const bool enabled = option->state & State_Enabled;
        // Disabled is tested before pressed and pressed before checked, so a checked button that
        // is held down shows the pressed fill.
        if (!enabled) {
            // Disabled colours keep 40 percent of their alpha: the inner 10 becomes 4 and the
            // shadow 46 becomes 18, cut down from 18.4. The 102 in the gradient is 40 percent of
            // 255.
            border = withAlpha(normalBorder, static_cast<int>(normalBorder.alpha() * 0.4));
            inner = withAlpha(normalInner, static_cast<int>(normalInner.alpha() * 0.4));
            shadow = withAlpha(normalShadow, static_cast<int>(normalShadow.alpha() * 0.4));
            gradient.setColorAt(0, withAlpha(ColourPalette::kOwlGrey, 102));
            gradient.setColorAt(1, withAlpha(ColourPalette::kAsphaltGrey, 102));
            fill = QBrush(gradient);
        } else if (option->state & State_Sunken) {
            inner = withAlpha(ColourPalette::kNightSkyGrey, 51);
            shadow = withAlpha(ColourPalette::kBonesGrey, 10);
            fill = QBrush(ColourPalette::kAsphaltGrey);
        } else if (option->state & State_On) {
            gradient.setColorAt(0, ColourPalette::kStormGrey);
            gradient.setColorAt(1, ColourPalette::kHurricaneGrey);
            fill = QBrush(gradient);
        } else {
            gradient.setColorAt(0, ColourPalette::kOwlGrey);
            gradient.setColorAt(1, ColourPalette::kAsphaltGrey);
            fill = QBrush(gradient);
        }
        // A default button gets a glow while enabled and never the shadow line, so a disabled
        // default button has neither.
        const bool isDefault = button->features & QStyleOptionButton::DefaultButton;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        if (isDefault && enabled)
            fillRounded(painter, QRectF(x, y, w, h), withAlpha(ColourPalette::kDawnOrange, 153));
        // Each layer is inset one pixel further, so only a rim of the layer beneath stays visible.
        // In a 100 by 30 button the border is 98 by 28, the tint 96 by 26 and the last fill 94 by
        // 24. The outermost pixel is left to the glow or the shadow.
        fillRounded(painter, QRectF(x + 1, y + 1, w - 2, h - 2), border);
        fillRounded(painter, QRectF(x + 2, y + 2, w - 4, h - 4), fill);
        fillRounded(painter, QRectF(x + 2, y + 2, w - 4, h - 4), inner);
        // This second coat of fill hides the centre of the tint and leaves it as a one-pixel line
        // inside the border. The disabled fill is translucent, so there the two coats add up and
        // the tint shows through.
        fillRounded(painter, QRectF(x + 3, y + 3, w - 6, h - 6), fill);
        if (!isDefault) {
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(shadow);
            // The bottom row lies just outside the border, so the line reads as a shadow beneath
            // it. It stops 4 pixels short at both ends to keep clear of the rounded corners.
            painter->drawLine(r.left() + 4, r.bottom(), r.right() - 4, r.bottom());
        }
        // Restoring first keeps the shadow pen and the render hints away from the label.
        painter->restore();
        // Going through proxy() lets a style wrapped around this one draw the label itself.
        proxy()->drawControl(CE_PushButtonLabel, option, painter, widget);
        return;
    }
    if (element == CE_PushButtonLabel) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button)
            return;
        // The palette is a local copy, so the colour swap below lasts for this paint only.
        QPalette palette = option->palette;
        Qt::Alignment alignment = Qt::AlignCenter;
        QMargins margins;
        // Any other widget, or none, gets centred text without margins and keeps the normal text
        // colour when checked.
        if (const auto* styled = qobject_cast<const StyledPushButton*>(widget)) {
            alignment = styled->textAlignment();
            margins = styled->contentsMargins();
            if ((option->state & State_Enabled) && (option->state & State_On))
                palette.setColor(QPalette::All, QPalette::ButtonText,
                                 palette.color(palette.currentColorGroup(), QPalette::BrightText));
        }
        // The right and bottom margins are negated because adjusted() adds its values to the
        // edges.
        const QRect r = option->rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
        proxy()->drawItemText(painter, r, static_cast<int>(alignment), palette, option->state & State_Enabled,
                              button->text, QPalette::ButtonText);
        return;
    }
    QCommonStyle::drawControl(element, option, painter, widget);
}

// ---- AbsClickSliderStyle ------------------------------------------------------------------------

AbsClickSliderStyle::AbsClickSliderStyle() = default;

int AbsClickSliderStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                   QStyleHintReturn* returnData) const
{
    // The result is a mask of mouse buttons. QSlider tests it before the page-step buttons, so a
    // left press on the groove jumps to the pointer where it might otherwise move by a page.
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// ---- line and text edit frames ------------------------------------------------------------------

namespace {

void drawEditFrame(const QStyleOption* option, QPainter* painter, bool textEdit)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    // An enabled edit takes the Active colours even in a window that is not active, so its
    // background does not change when the window loses activation.
    const QBrush base = option->palette.brush(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base);
    QColor border;
    if (!enabled)
        border = withAlphaF(ColourPalette::kHurricaneGrey, 0.4);
    else if (option->state & QStyle::State_HasFocus)
        border = withAlphaF(ColourPalette::kDawnOrange, 0.6);
    else
        border = ColourPalette::kHurricaneGrey;
    const QRectF r = option->rect;
    QPainterPath outer;
    outer.addRoundedRect(r, 4, 4, Qt::AbsoluteSize);
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4, Qt::AbsoluteSize);
    // Outer minus inner is a band one pixel wide along the sides. Filling it as an area keeps the
    // frame wholly inside the rect, where a stroked outline would straddle the edge.
    const QPainterPath ring = outer.subtracted(inner);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillPath(inner, base);
    // The focus and disabled borders are translucent. Painting the background colour under the
    // ring first gives them a known colour to blend with, whatever was there before.
    if (textEdit)
        painter->fillPath(ring, ColourPalette::kBackgroundColour);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(ring, border);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->restore();
}

// Three pixels at each side and one at the top and bottom keep the text clear of the ring: 200 by
// 24 leaves 194 by 22.
QRect editContents(const QRect& r) { return r.adjusted(3, 1, -3, -1); }

} // namespace

LineEditStyle::LineEditStyle() = default;

void LineEditStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    // This element covers the background as well as the frame, and drawEditFrame() fills both.
    // Returning here keeps the base class from painting its own panel over them.
    if (element == PE_PanelLineEdit && option) {
        drawEditFrame(option, painter, false);
        return;
    }
    QCommonStyle::drawPrimitive(element, option, painter, widget);
}

QRect LineEditStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_LineEditContents && option)
        return editContents(option->rect);
    return QCommonStyle::subElementRect(element, option, widget);
}

TextEditStyle::TextEditStyle() = default;

void TextEditStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    // PE_Frame is not special to text edits, so any framed widget given this style gets the same
    // border and base fill.
    if (element == PE_Frame && option) {
        drawEditFrame(option, painter, true);
        return;
    }
    QCommonStyle::drawPrimitive(element, option, painter, widget);
}

QRect TextEditStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_FrameContents && option)
        return editContents(option->rect);
    return QCommonStyle::subElementRect(element, option, widget);
}

// ---- SpinBoxStyle -------------------------------------------------------------------------------

SpinBoxStyle::SpinBoxStyle()
    : m_upDefault(":/Sidebar_Spinner_Top_Default.png"),
      m_upPush(":/Sidebar_Spinner_Top_Push.png"),
      m_upDisabled(":/Sidebar_Spinner_Top_Disabled.png"),
      m_downDefault(":/Sidebar_Spinner_Bottom_Default.png"),
      m_downPush(":/Sidebar_Spinner_Bottom_Push.png"),
      m_downDisabled(":/Sidebar_Spinner_Bottom_Disabled.png")
{
}

QRect SpinBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const
{
    if (control != CC_SpinBox || !option)
        return QCommonStyle::subControlRect(control, option, sub, widget);
    const int x1 = option->rect.left(), y1 = option->rect.top();
    const int x2 = option->rect.right(), y2 = option->rect.bottom();
    const int wu = m_upDefault.logicalWidth(), hu = m_upDefault.logicalHeight();
    const int wd = m_downDefault.logicalWidth(), hd = m_downDefault.logicalHeight();
    switch (sub) {
    case SC_SpinBoxUp: {
        // The edges are inclusive, so y2 - y1 + 1 is the height, and this centres a stack of two
        // up images. With height 30 and images 10 high, the up button takes rows 5 to 14.
        const int t = y1 + ((y2 - y1) - 2 * hu + 1) / 2;
        return QRect(QPoint((x2 - x1) - wu + 1, t), QPoint(x2 - x1, t + hu - 1));
    }
    case SC_SpinBoxDown: {
        // One image height below the start of its own centred stack, which puts the down button in
        // rows 15 to 24 of the same example, directly under the up button.
        const int t = y1 + hd + ((y2 - y1) - 2 * hd + 1) / 2;
        return QRect(QPoint((x2 - x1) - wd + 1, t), QPoint(x2 - x1, t + hd - 1));
    }
    case SC_SpinBoxFrame:
        return option->rect;
    case SC_SpinBoxEditField: {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        // Without buttons there is no column to reserve, so the field takes the whole rect.
        if (spin && spin->buttonSymbols == QAbstractSpinBox::NoButtons)
            return option->rect;
        QRect r = option->rect;
        // This leaves three free columns before the buttons: in a box 80 wide with images 16 wide,
        // the field ends at column 60 and the buttons start at 64.
        r.setRight(r.right() - (wu + 3));
        return r;
    }
    default:
        return QRect();
    }
}

void SpinBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    if (control != CC_SpinBox) {
        QCommonStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (!spin)
        return;
    const bool enabled = spin->state & State_Enabled;
    const bool sunken = spin->state & State_Sunken;
    if (spin->subControls & SC_SpinBoxUp) {
        const SwitcherPixmap* pix = &m_upDefault;
        // The disabled image also marks a direction in which the box cannot step, for example at
        // the end of its range, and it takes precedence over the pressed image.
        if (!enabled || !(spin->stepEnabled & QAbstractSpinBox::StepUpEnabled))
            pix = &m_upDisabled;
        else if (sunken && spin->activeSubControls == SC_SpinBoxUp)
            pix = &m_upPush;
        // Drawing into the rect that subControlRect() reports keeps the picture on the area that
        // reacts to clicks.
        painter->drawPixmap(proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget), *pix);
    }
    if (spin->subControls & SC_SpinBoxDown) {
        const SwitcherPixmap* pix = &m_downDefault;
        if (!enabled || !(spin->stepEnabled & QAbstractSpinBox::StepDownEnabled))
            pix = &m_downDisabled;
        else if (sunken && spin->activeSubControls == SC_SpinBoxDown)
            pix = &m_downPush;
        painter->drawPixmap(proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget), *pix);
    }
}

// ---- ToolTipStyle -------------------------------------------------------------------------------

QPoint ToolTipStyle::s_targetPoint(0, 0);

ToolTipStyle::ToolTipStyle(QStyle* base) : QProxyStyle(base) {}

void ToolTipStyle::setTargetPoint(const QPoint& global) { s_targetPoint = global; }

void ToolTipStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Qt::ToolTip is made of several bits, some of them shared with other window types such as
    // Qt::Popup, so the whole value has to match; a test for non-zero would catch ordinary windows
    // too.
    if (widget && (widget->windowFlags() & Qt::ToolTip) == Qt::ToolTip) {
        // drawPrimitive() clears the area around the call-out, and without a translucent window
        // that area could not show what lies behind.
        widget->setAttribute(Qt::WA_TranslucentBackground);
        // A system frame or shadow would follow the rectangular window and not the shape of the
        // call-out.
        widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        // Of the 12 pixels at the top and bottom, 10 are the strip kept for the pointer and 2 are
        // padding inside the box. Both strips are kept because the pointer can be on either side.
        widget->setContentsMargins(5, 12, 5, 12);
    }
}

void ToolTipStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element != PE_PanelTipLabel || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor colour = option->palette.color(QPalette::ToolTipBase);
    const QRect r = option->rect;
    painter->save();
    // Clear mode sets the pixels to fully transparent, which a normal fill with a transparent
    // colour would not do. The mode has to go back to SourceOver before the shape is drawn.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(r, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    QPainterPath path;
    // A negative coordinate in the target gives a plain box without a pointer.
    if (widget && s_targetPoint.x() >= 0 && s_targetPoint.y() >= 0) {
        const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
        int base, tip;
        if (topLeft.y() < s_targetPoint.y()) { // the tip is above the target: point down
            // In a tip 50 high the bottom is 49, so the base is at 40, where the box ends, and the
            // tip at 50, the window's lower edge.
            base = r.bottom() - 9;
            tip = r.bottom() + 1;
        } else {
            base = 10;
            tip = 0;
        }
        int x = widget->mapFromGlobal(s_targetPoint).x();
        // The pointer is 12 wide with its left corner at x, so this keeps 8 pixels free at the
        // right, and the next line does so at the left. In a tip 100 wide x stays within 8 to 80.
        // Below a width of 28 the limits cross, and the left one wins because it is applied last.
        x = qMin(x, widget->width() - 20);
        x = qMax(x, 8);
        path.moveTo(x, base);
        path.lineTo(x + 6, tip);
        path.lineTo(x + 12, base);
        path.closeSubpath();
    }
    // The box leaves 10 pixels free above and below on every paint, so it stays in place whichever
    // side the pointer is on.
    path.addRoundedRect(QRectF(r.left(), r.top() + 10, r.width(), r.height() - 20), 4, 4);
    path.setFillRule(Qt::WindingFill);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, colour);
    painter->restore();
}
