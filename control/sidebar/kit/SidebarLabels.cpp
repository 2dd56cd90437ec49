/*
 * Gives the sidebar's basic widgets their fixed fonts, colours and heights on top of the styled
 * base classes, and draws a border behind another widget's content. Label looks come from one
 * table built at first use, and both label constructors end in the same init. Setting a line
 * edit's text or a combo box's items blocks signals, so a model update does not pass for an
 * operator's edit. Border separators are plain y positions computed from child geometry at the
 * moment of the call, so the children must be laid out first.
 */
#include "SidebarLabels.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace {

struct LabelTypeInfo {
    QString text;
    QColor colour;
    QFont font;
    Qt::Alignment alignment;
    int height;
};

// A function-local static is built on the first call, not at program start, so the fonts need not
// exist before the application object does. The enumerators serve as row indices and must stay
// within 0 to 3.
const LabelTypeInfo& typeInfo(LabelType type)
{
    static const std::unique_ptr<LabelTypeInfo[]> kTypeInfo([] {
        auto* rows = new LabelTypeInfo[4];
        rows[LabelSectionTitle] = {QStringLiteral("Section Title"), ColourPalette::kBonesGrey, SwitcherFont(8, 1, false),
                                   Qt::AlignLeft | Qt::AlignVCenter, 25};
        rows[LabelSubSectionTitle] = {QStringLiteral("SubSection Title"), ColourPalette::kBonesGrey,
                                      SwitcherFont(8, 1, false), Qt::AlignLeft | Qt::AlignVCenter, 25};
        rows[LabelCaption] = {QStringLiteral("Text"), ColourPalette::kSmokeGrey, SwitcherFont(9, 1, false),
                              Qt::AlignLeft | Qt::AlignBottom, 16};
        rows[LabelText] = {QStringLiteral("Text"), ColourPalette::kSmokeGrey, SwitcherFont(9, 1, false),
                           Qt::AlignLeft | Qt::AlignVCenter, 25};
        return rows;
    }());
    // A type outside the table falls back to the LabelText row, so a bad value cannot index past
    // the array.
    const int i = type >= LabelSectionTitle && type <= LabelText ? type : LabelText;
    return kTypeInfo[i];
}

} // namespace

// --- label -----------------------------------------------------------------------------------------

SidebarWidgetLabel::SidebarWidgetLabel(const QString& text, const QColor& colour, const QFont& font,
                                       QFlags<Qt::AlignmentFlag> alignment, QWidget* parent)
    : QLabel(parent)
{
    init(text, colour, font, alignment, 25);
}

SidebarWidgetLabel::SidebarWidgetLabel(LabelType type, QWidget* parent) : QLabel(parent)
{
    const LabelTypeInfo& row = typeInfo(type);
    init(row.text, row.colour, row.font, row.alignment, row.height);
}

void SidebarWidgetLabel::init(const QString& text, const QColor& colour, const QFont& font,
                              QFlags<Qt::AlignmentFlag> alignment, int height)
{
    // Texts come from the program and from peers: never rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setAlignment(alignment);
    setFixedHeight(height);
    QPalette pal = palette();
    // QPalette::All also writes the disabled group, so it has to come before the disabled colour
    // or it would overwrite it.
    pal.setColor(QPalette::All, QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText,
                 colour == ColourPalette::kBonesGrey ? ColourPalette::kRaincloudGrey : ColourPalette::kWinterSkyGrey);
    setPalette(pal);
}

// --- line edit -------------------------------------------------------------------------------------

SidebarWidgetLineEdit::SidebarWidgetLineEdit(QWidget* parent) : StyledLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::ClickFocus);
}

void SidebarWidgetLineEdit::setText(const QString& text)
{
    const bool wasBlocked = blockSignals(true);
    StyledLineEdit::setText(text);
    // Restores the earlier state instead of passing false, so a caller that had already blocked
    // signals keeps them blocked.
    blockSignals(wasBlocked);
}

void SidebarWidgetLineEdit::keyPressEvent(QKeyEvent* event)
{
    StyledLineEdit::keyPressEvent(event);
    // The base class has handled the key by now. Accepting it stops Qt from passing Return on to
    // the parent, where a dialog could press its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

// --- combo box -------------------------------------------------------------------------------------

SidebarWidgetComboBox::SidebarWidgetComboBox(QWidget* parent) : SwitcherComboBox(parent)
{
    setFont(SwitcherFont(9, 1, false));
}

void SidebarWidgetComboBox::setItems(QStringList items)
{
    const bool wasBlocked = blockSignals(true);
    const int current = currentIndex();
    clear();
    insertItems(0, items);
    // Inserting into an empty combo box makes Qt select the first item, so "nothing selected" has
    // to be put back explicitly.
    if (current < 0)
        setCurrentIndex(-1);
    else
        setCurrentIndex(current < count() ? current : 0);
    blockSignals(wasBlocked);
}

// --- radio button and check boxes ------------------------------------------------------------------

SidebarWidgetRadioButton::SidebarWidgetRadioButton(QWidget* parent) : StyledRadioButton(parent)
{
    setCheckable(true);
    // Exclusive only among buttons with the same parent widget.
    setAutoExclusive(true);
}

SidebarWidgetCheckBox::SidebarWidgetCheckBox(const QString& text, QWidget* parent) : StyledCheckBox(text, false, parent)
{
    setFixedHeight(25);
}

int SidebarWidgetPropertyCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                                    const QWidget* widget) const
{
    const int value = StyledCheckBoxCustomStyle::pixelMetric(metric, option, widget);
    return metric == PM_CheckBoxLabelSpacing ? value - 3 : value;
}

namespace {
const SwitcherPixmap& propertyNormalPixmap()
{
    static const SwitcherPixmap kNormalPixmap(QStringLiteral(":/Sidebar_Property_Activator_Default.png"));
    return kNormalPixmap;
}
} // namespace

SidebarWidgetPropertyCheckBox::SidebarWidgetPropertyCheckBox(QWidget* parent) : StyledCheckBox(parent)
{
    init(QString());
}

SidebarWidgetPropertyCheckBox::SidebarWidgetPropertyCheckBox(const QString& text, QWidget* parent)
    : StyledCheckBox(parent)
{
    init(text);
}

void SidebarWidgetPropertyCheckBox::init(const QString& text)
{
    replaceCustomStyle(new SidebarWidgetPropertyCheckBoxStyle);
    setFixedHeight(25);
    const SwitcherPixmap& normal = propertyNormalPixmap();
    setNormalPixmaps(normal, SwitcherPixmap(QStringLiteral(":/Sidebar_Property_Activator_Active.png")));
    // The same picture goes in twice, so a disabled box looks alike whether checked or not.
    setDisabledPixmaps(normal, normal);
    StyledCheckBox::setText(text, false);
    setFont(SwitcherFont(8, 1, false));
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kRaincloudGrey);
    setPalette(pal);
}

// --- border ----------------------------------------------------------------------------------------

SidebarWidgetBorder::SidebarWidgetBorder(QWidget* widget, bool paintAutomatically) : QObject(widget)
{
    // Without automatic painting no filter is installed, and the owner has to call drawOnto
    // itself.
    if (paintAutomatically && widget) {
        m_widget = widget;
        widget->installEventFilter(this);
    }
}

bool SidebarWidgetBorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::Paint)
        drawOnto(m_widget);
    // Returning false lets the widget's own paint handling run next, on top of the border.
    return false;
}

void SidebarWidgetBorder::drawOnto(QPaintDevice* device)
{
    if (!device)
        return;
    const int w = device->width();
    const int h = device->height();
    SwitcherPainter p(device);
    p.setPen(Qt::NoPen);
    p->setRenderHint(QPainter::Antialiasing, true);
    // The outline is the outer shape showing around an inner one inset by a pixel: on a 100 x 50
    // device the inner is 98 x 48 at (1, 1).
    p.setBrush(ColourPalette::kHurricaneGrey);
    p->drawRoundedRect(QRect(0, 0, w, h), 5, 5);
    p.setBrush(ColourPalette::kMistGrey);
    p->drawRoundedRect(QRect(1, 1, w - 2, h - 2), 4, 4);
    p->setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ColourPalette::kHurricaneGrey);
    QVector<QLine> lines;
    for (int y : m_separators)
        lines.append(QLine(0, y, w - 1, y));
    p.drawLines(lines);
}

QPoint SidebarWidgetBorder::topInWidget(QWidget* child) const
{
    QWidget* widget = qobject_cast<QWidget*>(parent());
    if (!child)
        return QPoint();
    // Maps a child at any depth into the bordered widget's coordinates; for a widget outside it,
    // pos() is relative to that widget's own parent.
    return widget && widget->isAncestorOf(child) ? child->mapTo(widget, QPoint(0, 0)) : child->pos();
}

void SidebarWidgetBorder::addSeparatorBefore(QWidget* child, int gap)
{
    if (child)
        addSeparator(topInWidget(child).y() - gap);
}

void SidebarWidgetBorder::addSeparatorAfter(QWidget* child, int gap)
{
    if (child)
        addSeparator(topInWidget(child).y() + child->height() + gap);
}

void SidebarWidgetBorder::addSeparatorBetween(QWidget* upper, QWidget* lower)
{
    if (!upper || !lower)
        return;
    // b is the last row of the upper widget and t the first of the lower. With b = 24 and t = 34,
    // nine rows are free and the line lands on 24 + 4 + 1 = 29, four rows from each. With an even
    // number of free rows the extra one stays above the line.
    const int b = topInWidget(upper).y() + upper->height() - 1;
    const int t = topInWidget(lower).y();
    addSeparator(b + (t - b - 1) / 2 + 1);
}
