/*
 * Draws buttons from sets of three images and joins them into a row in which at most one button is
 * checked. A paint picks the normal, pressed or checked set from the button's state, lays the
 * slices across the width and centres the text on top. The row gives each added button the next id
 * from 0 and then hands out slices again, so that only the two ends carry outer edges. Ids must
 * stay consecutive, because slices are assigned by looking buttons up by id. A height of 0 runs
 * through both types as the mark for sizing from the images.
 */
#include "StretchPixmapButton.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

StretchPixmapButton::StretchPixmapButton(QWidget* parent, QColor checkedTextColour, int height)
    : QPushButton(parent), m_fixedHeight(height), m_checkedTextColour(checkedTextColour)
{
    // A click must not take keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setFont(SwitcherFont(9, 1, false));
    // The margins count only in minimumSizeHint(); paintEvent() ignores them and centres the text
    // in the full width.
    if (height != 0)
        setContentsMargins(5, 0, 5, 0);
    else
        setContentsMargins(10, 0, 10, 0);
}

void StretchPixmapButton::setNormalPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                           const SwitcherPixmap& right)
{
    m_normal[0] = left;
    m_normal[1] = middle;
    m_normal[2] = right;
    // With no fixed height the left normal slice sets the button's height, so this setter decides
    // the size and the pressed and checked ones do not.
    setFixedHeight(m_fixedHeight != 0 ? m_fixedHeight : left.logicalHeight());
    update();
}

void StretchPixmapButton::setPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                            const SwitcherPixmap& right)
{
    m_pressed[0] = left;
    m_pressed[1] = middle;
    m_pressed[2] = right;
    update();
}

void StretchPixmapButton::setCheckedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                            const SwitcherPixmap& right)
{
    m_checked[0] = left;
    m_checked[1] = middle;
    m_checked[2] = right;
    update();
}

void StretchPixmapButton::setActive(bool active)
{
    m_active = active;
    // The flag changes only the text colour of a checked button, so the other states need no
    // repaint.
    if (isChecked())
        update();
}

bool StretchPixmapButton::event(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // An ignored wheel event goes on to the parent, so a scrolling ancestor can still use it.
        event->ignore();
        return false;
    }
    return QPushButton::event(event);
}

QSize StretchPixmapButton::minimumSizeHint() const
{
    // This measures the ink of the glyphs, not the line height, so the hint changes with the
    // letters: a text without descenders asks for less height.
    const QRect text = fontMetrics().tightBoundingRect(this->text());
    const QMargins m = contentsMargins();
    return QSize(text.width() + m.left() + m.right(), text.height() + m.top() + m.bottom());
}

QSize StretchPixmapButton::sizeHint() const
{
    QSize s = minimumSizeHint();
    // A 40 by 9 text with side margins of 10 has a minimum of 60 by 9 and a hint of 70 by 13.
    if (m_fixedHeight == 0)
        s += QSize(10, 4);
    return s;
}

const SwitcherPixmap* StretchPixmapButton::currentSet() const
{
    // Pressed is tested before checked, so a checked button shows the pressed slices while held,
    // although textColour() still treats it as checked.
    if (isDown())
        return m_pressed;
    if (isChecked())
        return m_checked;
    return m_normal;
}

const SwitcherPixmap& StretchPixmapButton::currentLeft() const { return currentSet()[0]; }
const SwitcherPixmap& StretchPixmapButton::currentMiddle() const { return currentSet()[1]; }
const SwitcherPixmap& StretchPixmapButton::currentRight() const { return currentSet()[2]; }

QColor StretchPixmapButton::textColour() const
{
    // Disabled comes first, so a disabled checked button has grey text on its checked slices.
    if (!isEnabled())
        return ColourPalette::kWinterSkyGrey;
    if (isChecked())
        return m_active ? m_checkedTextColour : QColor(Qt::white);
    return ColourPalette::kSmokeGrey;
}

void StretchPixmapButton::paintEvent(QPaintEvent*)
{
    const SwitcherPixmap* set = currentSet();
    const SwitcherPixmap& left = set[0];
    const SwitcherPixmap& middle = set[1];
    const SwitcherPixmap& right = set[2];
    const int w = width();
    const int h = height();
    SwitcherPainter p(this);
    QPainter* painter = p.painter();
    // In fixed-height mode the end slices keep their own width and are scaled vertically to the
    // fixed height.
    if (m_fixedHeight != 0) {
        if (!left.isNull())
            painter->drawPixmap(QRect(0, 0, left.logicalWidth(), m_fixedHeight), left);
        if (!right.isNull())
            painter->drawPixmap(QRect(w - right.logicalWidth(), 0, right.logicalWidth(), m_fixedHeight), right);
    } else {
        if (!left.isNull())
            painter->drawPixmap(0, 0, left);
        if (!middle.isNull()) {
            // The middle is tiled over what the ends leave: 98 pixels with ends of 6 and 2 leave
            // 90. Ends that meet or overlap leave nothing to tile.
            const int mw = w - left.logicalWidth() - right.logicalWidth();
            if (mw > 0)
                p.drawTiledPixmap(QRectF(left.logicalWidth(), 0, mw, h), middle, QPointF(0, 0));
        }
        if (!right.isNull())
            painter->drawPixmap(w - right.logicalWidth(), 0, right);
    }
    painter->setPen(textColour());
    painter->setFont(font());
    // Both corner points are inclusive, so the rect is h - 1 high and the text sits slightly above
    // the true centre.
    painter->drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - 2)), Qt::AlignCenter, text());
}

// --- StretchPixmapButtonGroup ----------------------------------------------------------------------

StretchPixmapButtonGroup::StretchPixmapButtonGroup(QWidget* parent, QColor textColour, int height)
    : QWidget(parent), m_height(height), m_textColour(textColour)
{
    init();
}

StretchPixmapButtonGroup::StretchPixmapButtonGroup(QWidget* parent, const QList<QString>& texts)
    : QWidget(parent), m_height(0)
{
    init();
    for (const QString& text : texts)
        addButton(text);
}

void StretchPixmapButtonGroup::init()
{
    setContentsMargins(0, 0, 0, 0);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The two stretches share the spare width, which keeps the buttons together in the middle of
    // the row.
    m_layout->addStretch();
    m_layout->addStretch();
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked follows clicks only, so checking a button from code does not emit buttonClicked.
    connect(m_group, &QButtonGroup::idClicked, this, &StretchPixmapButtonGroup::buttonClicked);
}

void StretchPixmapButtonGroup::addButton(const QString& text)
{
    auto* button = new StretchPixmapButton(this, m_textColour, m_height);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setMinimumWidth(m_height != 0 ? 34 : 98);
    // The size is read before the button joins, so ids run 0, 1, 2 in order of adding.
    m_group->addButton(button, m_group->buttons().size());
    // Inserting before the last item keeps the second stretch at the end: the first button goes to
    // index 1, the next to index 2.
    m_layout->insertWidget(m_layout->count() - 1, button);
    resetPixmaps();
}

namespace {

// The values index the rows of kSliceNames, so both must keep the same order.
enum Slice { LeftOuter, Middle, RightInner, RightOuter };

// Normal, pressed and checked forms of each slice.
const char* const kSliceNames[4][3] = {
    {":/Common_Ixor_Button_Mix_Left_Outer.png", ":/Common_Ixor_Button_Mix_Left_Outer_Push.png",
     ":/Common_Ixor_Button_Mix_Left_Outer_Active.png"},
    {":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Middle_Push.png",
     ":/Common_Ixor_Button_Mix_Middle_Active.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner.png", ":/Common_Ixor_Button_Mix_Right_Inner_Push.png",
     ":/Common_Ixor_Button_Mix_Right_Inner_Active.png"},
    {":/Common_Ixor_Button_Mix_Right_Outer.png", ":/Common_Ixor_Button_Mix_Right_Outer_Push.png",
     ":/Common_Ixor_Button_Mix_Right_Outer_Active.png"},
};

void assignSlices(QAbstractButton* b, Slice left, Slice middle, Slice right)
{
    auto* button = qobject_cast<StretchPixmapButton*>(b);
    if (!button)
        return;
    // The form is the column of kSliceNames: 0 normal, 1 pressed, 2 checked.
    auto pix = [](Slice slice, int form) { return SwitcherPixmap(QString::fromLatin1(kSliceNames[slice][form])); };
    button->setNormalPixmaps(pix(left, 0), pix(middle, 0), pix(right, 0));
    button->setPressedPixmaps(pix(left, 1), pix(middle, 1), pix(right, 1));
    button->setCheckedPixmaps(pix(left, 2), pix(middle, 2), pix(right, 2));
}

} // namespace

// Touches only the buttons whose place the latest add changed, so it has to run after each one.
// The first add gives button 0 the left outer edge. The second makes button 1 the right end, and
// button 0 keeps its slices. The third turns button 1 into an inner button and makes button 2 the
// right end.
void StretchPixmapButtonGroup::resetPixmaps()
{
    const int n = m_group->buttons().size();
    if (n == 1)
        assignSlices(m_group->button(0), LeftOuter, Middle, Middle);
    if (n >= 3)
        assignSlices(m_group->button(n - 2), RightInner, Middle, Middle);
    if (n >= 2)
        assignSlices(m_group->button(n - 1), RightInner, Middle, RightOuter);
}
void StretchPixmapButtonGroup::setActive(bool active)
{
    // This reaches only the buttons already in the row; one added later starts active.
    for (QAbstractButton* b : m_group->buttons())
        if (auto* button = qobject_cast<StretchPixmapButton*>(b))
            button->setActive(active);
}
