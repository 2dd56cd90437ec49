/*
 * Draws and drives the sidebar's small controls: text on pixmap buttons, a button grid, a menu
 * button, a colour button and a tab bar. In the grid and the tab bar a click only reports an
 * index; the look changes when the owner answers with setChecked or setCurrent. The colour button
 * differs, as it stores a picked colour itself before it reports it. Positions in the grid and in
 * the tab bar follow the order in which entries were added, and that order is the index used
 * everywhere.
 */
#include "SidebarButtons.h"

#include "ColourPalette.h"
#include "ColourRGBY.h"
#include "SidebarView.h"
#include "SidebarWidgetBase.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QColorDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>
#include <cstdlib>

// --- pixmap button with text -----------------------------------------------------------------------

SidebarWidgetPixmapButtonWithText::SidebarWidgetPixmapButtonWithText(QWidget* parent)
    : SidebarWidgetPixmapButton(parent, false)
{
    initPalette();
}

SidebarWidgetPixmapButtonWithText::SidebarWidgetPixmapButtonWithText(const QString& text, QWidget* parent)
    : SidebarWidgetPixmapButton(parent, false)
{
    setText(text);
    initPalette();
}

// WindowText holds the unchecked colour and HighlightedText the checked one, as currentTextColour
// reads them. The Disabled entries must come after the All entries, which would otherwise
// overwrite them.
void SidebarWidgetPixmapButtonWithText::initPalette()
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSmokeGrey);
    pal.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kDawnOrange);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kWinterSkyGrey);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, ColourPalette::kDawnOrangeDimmed);
    setPalette(pal);
}

QColor SidebarWidgetPixmapButtonWithText::currentTextColour() const
{
    // Only the Active and Disabled groups are consulted, so the text keeps its colour when the
    // window loses focus.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    return palette().color(group, isChecked() ? QPalette::HighlightedText : QPalette::WindowText);
}

void SidebarWidgetPixmapButtonWithText::paintEvent(QPaintEvent* event)
{
    // The base class paints the pixmap first, and the text goes on top of it.
    SidebarWidgetPixmapButton::paintEvent(event);
    if (text().isEmpty())
        return;
    SwitcherPainter p(this);
    p->setFont(font());
    p.setPen(currentTextColour());
    // The rectangle is one pixel shorter than the widget, which sets the centred text slightly
    // higher.
    p->drawText(QRect(0, 0, width(), height() - 1), Qt::AlignCenter, text());
}

// --- button grid -----------------------------------------------------------------------------------

SidebarWidgetButtonGrid::SidebarWidgetButtonGrid(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    // A function-local static is initialised once, so the type is registered when the first grid
    // is built and not again.
    static const int kMetaType = qRegisterMetaType<SidebarWidgetButtonGrid::ButtonInfo>("ButtonInfo");
    Q_UNUSED(kMetaType);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Maximum stops a surrounding layout from stretching the grid past its size hint, which would
    // pull the fixed-size buttons apart.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

// Replaces the whole grid. The old buttons are deleted at once, so pointers obtained from button()
// before this call are dead after it.
void SidebarWidgetButtonGrid::setup(const QList<ButtonInfo>& buttons)
{
    // Running from the end keeps the remaining indices valid, because takeAt shifts the items
    // behind the one it removes.
    for (int i = m_layout->count() - 1; i >= 0; --i) {
        QLayoutItem* item = m_layout->takeAt(i);
        if (!item)
            continue;
        // takeAt hands over the layout item but does not delete its widget, so both are deleted
        // here, the widget first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    for (const ButtonInfo& info : buttons) {
        auto* b = new SidebarWidgetPixmapButton(this, false);
        b->setCheckable(true);
        // The normal pixmap alone sets the button's size; the other pictures have no say in it.
        b->setFixedSize(info.normal.logicalSize());
        b->setNormalPixmap(info.normal, info.pressed);
        b->setCheckedPixmap(info.checked, info.pressed);
        b->setHoverPixmap(info.hover);
        b->setDisabledPixmap(info.disabled, SwitcherPixmap());
        // The owner decides the checked state: a click never toggles it.
        b->setUserCheckable(false);
        connect(b, &QAbstractButton::clicked, this, &SidebarWidgetButtonGrid::onButtonClicked);
        // Buttons are added in list order, so the layout index equals the position in the list
        // whatever the row and column. The third entry has index 2 even if it sits in row 0,
        // column 0. The lookups below and buttonClicked rely on this.
        m_layout->addWidget(b, info.row, info.column, info.rowSpan, info.columnSpan);
    }
}

// Returns null for an index outside the grid.
SidebarWidgetPixmapButton* SidebarWidgetButtonGrid::button(int index) const
{
    if (index < 0 || index >= m_layout->count())
        return nullptr;
    QLayoutItem* item = m_layout->itemAt(index);
    return item ? qobject_cast<SidebarWidgetPixmapButton*>(item->widget()) : nullptr;
}

// Changes only the button named: the method clears no other, so the owner must uncheck the
// previous one. It cannot loop back to buttonClicked, since setChecked does not raise clicked. An
// index outside the grid is ignored.
void SidebarWidgetButtonGrid::setChecked(int index, bool checked)
{
    if (index < 0 || index >= m_layout->count())
        return;
    QLayoutItem* item = m_layout->itemAt(index);
    auto* b = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
    if (!b)
        return;
    // Grid buttons stay checkable: set the state directly.
    b->QPushButton::setChecked(checked);
    b->update();
}

// Reports -1 for row and column if the index is outside the grid. Either pointer may be null when
// the caller needs just one value.
void SidebarWidgetButtonGrid::getPosition(int index, int* row, int* column) const
{
    int r = -1, c = -1, rs = 0, cs = 0;
    if (index >= 0 && index < m_layout->count())
        m_layout->getItemPosition(index, &r, &c, &rs, &cs);
    if (row)
        *row = r;
    if (column)
        *column = c;
}

// Finds the button through sender(), so it works only when run by a signal; a direct call finds no
// sender and does nothing.
void SidebarWidgetButtonGrid::onButtonClicked()
{
    auto* w = qobject_cast<QWidget*>(sender());
    if (!w)
        return;
    const int index = m_layout->indexOf(w);
    if (index >= 0)
        emit buttonClicked(index);
}

// --- menu button -----------------------------------------------------------------------------------

SidebarWidgetMenuButton::SidebarWidgetMenuButton(QWidget* parent)
    : QWidget(parent), m_menu(new ComboBoxPopupMenu(this)), m_button(new QPushButton(this))
{
    m_menu->setFont(SwitcherFont(9, 1, false));
    m_menu->setPositioner(this);
    connect(m_menu, &ComboBoxPopupMenu::activated, this, &SidebarWidgetMenuButton::itemClicked);
    // Whatever closes the menu, the button is released through this signal.
    connect(m_menu, &ComboBoxPopupMenu::aboutToHide, this, &SidebarWidgetMenuButton::hideResetMenu);

    const SwitcherPixmap normal(QStringLiteral(":/Sidebar_Settings_Menu_Icon_Default.png"));
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Settings_Menu_Icon_Push.png")), QIcon::Normal, QIcon::On);
    m_button->setIcon(icon);
    m_button->setText(QString());
    m_button->setFixedSize(normal.logicalSize());
    m_button->setIconSize(normal.logicalSize());
    // Checkable, so the button stays down with its On icon while the menu is open: the click
    // checks it, and hideResetMenu unchecks it.
    m_button->setCheckable(true);
    m_button->setFlat(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral("padding: 0px; margin: 0px; background: transparent;"));
    connect(m_button, &QPushButton::clicked, this, &SidebarWidgetMenuButton::clicked);

    setFocusPolicy(Qt::NoFocus);
    // The button is not in a layout, so this widget takes its size by hand, after the button's own
    // size has been fixed.
    setFixedSize(m_button->size());
}

void SidebarWidgetMenuButton::addItem(const QString& text, int itemId, bool enabled)
{
    m_menu->addItem(text, itemId, enabled);
}

void SidebarWidgetMenuButton::addSeparator() { m_menu->addSeparator(); }

void SidebarWidgetMenuButton::setItemEnabledById(int itemId, bool enabled)
{
    m_menu->setItemEnabledById(itemId, enabled);
}

// A click that unchecks the button opens nothing.
void SidebarWidgetMenuButton::clicked(bool checked)
{
    if (checked)
        m_menu->show(-1);
}

// setChecked does not raise clicked, so releasing the button here cannot open the menu again.
void SidebarWidgetMenuButton::hideResetMenu() { m_button->setChecked(false); }

// Returns the top left corner for a popup whose right edge lines up with the button's, two pixels
// below it. With the button at (300, 100) on screen, 20 by 20 in size, and a popup 120 wide, the
// result is (200, 122).
QPoint SidebarWidgetMenuButton::popupGlobalPosition(int popupWidth)
{
    QPoint sum(0, 0);
    SidebarPalette* palette = nullptr;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        // Added before the tests below, so the position of the widget at which the walk stops is
        // counted too.
        sum += w->pos();
        auto* base = qobject_cast<SidebarWidgetBase*>(w);
        // A palette is reached through indirectParent, not through the widget's parent chain, so
        // each SidebarWidgetBase on the way up is asked for it.
        palette = base ? qobject_cast<SidebarPalette*>(base->indirectParent()) : nullptr;
        if (palette)
            break;
        if (w->isWindow()) {
            // A top-level window's position is already global.
            break;
        }
    }
    if (palette) {
        const QPointF scenePoint = palette->scenePos() + QPointF(sum);
        sum = QPoint(qRound(scenePoint.x()), qRound(scenePoint.y()));
        QGraphicsScene* scene = palette->scene();
        if (scene && !scene->views().isEmpty()) {
            // Only the first view is used; if the scene is shown in several, the popup is placed
            // for that one.
            QGraphicsView* v = scene->views().first();
            // Scene to viewport (the column may be scrolled), then to the screen.
            sum = v->viewport()->mapToGlobal(v->mapFromScene(QPointF(sum)));
        }
    }
    return QPoint(sum.x() + width() - popupWidth, sum.y() + height() + 2);
}

// --- colour button ---------------------------------------------------------------------------------

SidebarWidgetColourButton::SidebarWidgetColourButton(QWidget* parent, bool pickOnClick) : QPushButton(parent)
{
    setFlat(true);
    setAutoFillBackground(false);
    // paintEvent fills only rounded rectangles, so what lies behind the button stays visible at
    // the corners.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(27, 27);
    // Queued, so that the mouse release is fully handled before the dialog starts its own event
    // loop. Without pickOnClick the owner must handle clicked itself.
    if (pickOnClick)
        connect(this, &QPushButton::clicked, this, &SidebarWidgetColourButton::pickColour, Qt::QueuedConnection);
}

// Emits nothing. The three parts are kept in m_hsl beside m_colour because QColor rounds them to
// its own integer scale.
void SidebarWidgetColourButton::setColour(double hue, double sat, double luma)
{
    // Clamps to 0..1, so 1.3 becomes 1. Anything not finite becomes 0, including positive
    // infinity.
    auto unit = [](double v) { return std::isfinite(v) ? qBound(0.0, v, 1.0) : 0.0; };
    m_hsl[0] = unit(hue);
    m_hsl[1] = unit(sat);
    m_hsl[2] = unit(luma);
    m_colour = QColor::fromHslF(m_hsl[0], m_hsl[1], m_hsl[2], 1.0);
    update();
}

// Converts through RGB and clamps each channel, so a colour outside the RGB range is stored as its
// clipped form. For example, 235, 128, 128 gives 1, 1, 1, which is white.
void SidebarWidgetColourButton::setColourYCbCr(double y, double cb, double cr)
{
    ColourRGBY rgb;
    rgb.set(ColourYCbCr{y, cb, cr});
    auto unit = [](double v) { return std::isfinite(v) ? qBound(0.0, v, 1.0) : 0.0; };
    m_colour = QColor::fromRgbF(unit(rgb.r), unit(rgb.g), unit(rgb.b), 1.0);
    double a = 0;
    m_colour.getHslF(&m_hsl[0], &m_hsl[1], &m_hsl[2], &a);
    // QColor reports a hue of -1 for a grey; it is stored as 0 to keep m_hsl within 0..1.
    m_hsl[0] = qMax(0.0, m_hsl[0]);
    update();
}

// Runs the dialog and emits colourChanged only if it was accepted with a different colour. Parts
// the operator left alone are sent as they were set, not as the dialog rounded them.
void SidebarWidgetColourButton::pickColour()
{
    QPointer<SidebarWidgetColourButton> self(this);
    // The dialog lives on the stack and has no parent: as a child of the button it would be
    // deleted with it while exec is still running.
    QColorDialog dialog(m_colour, nullptr);
    dialog.setModal(true);
    // The dialog holds 8 bits a channel: compare with the colour as it opened, not as it was set.
    const QColor opened = dialog.currentColor();
    const int result = dialog.exec();
    // The button may have gone with its palette in the dialog's event loop.
    if (!self || result != QDialog::Accepted)
        return;
    const QColor chosen = dialog.currentColor();
    if (chosen.rgb() == opened.rgb())
        return; // nothing changed: the switcher keeps what it holds
    double hsl[3] = {0, 0, 0};
    double a = 0;
    chosen.getHslF(&hsl[0], &hsl[1], &hsl[2], &a);
    // The hue in the whole degrees the dialog shows: its 8-bit colour reads 90 back as 90.2.
    hsl[0] = chosen.hslHue() < 0 ? -1.0 : chosen.hslHue() / 360.0;
    // Whole steps on QColor's integer scales: hue in degrees 0..359 or -1 for a grey, saturation
    // and lightness 0..255.
    const int chosenParts[3] = {chosen.hslHue(), chosen.hslSaturation(), chosen.lightness()};
    const int openedParts[3] = {opened.hslHue(), opened.hslSaturation(), opened.lightness()};
    // A part within one step of the dialog's own scale was left as it was (its conversions through
    // 8-bit RGB move it by that much): it stays as set, without drift.
    for (int i = 0; i < 3; ++i)
        if (std::abs(chosenParts[i] - openedParts[i]) <= 1)
            hsl[i] = m_hsl[i];
    if (hsl[0] < 0)
        hsl[0] = m_hsl[0]; // a grey has no hue: keep the one shown now
    // Stored before the signal goes out, so a slot that answers with setColour has the last word.
    m_colour = chosen;
    for (int i = 0; i < 3; ++i)
        m_hsl[i] = hsl[i];
    update();
    emit colourChanged(hsl[0], hsl[1], hsl[2]);
}

// Enter and Leave are consumed here for the button's own hover mark and do not reach QPushButton.
bool SidebarWidgetColourButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        const bool hovered = event->type() == QEvent::Enter;
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
        event->accept();
        return true;
    }
    case QEvent::Wheel:
        // An ignored wheel event passes on to the parent, so the wheel can still scroll what lies
        // behind the button.
        event->ignore();
        return false;
    default:
        return QPushButton::event(event);
    }
}

// Three rounded rectangles, each one pixel further in: hover halo, dark frame, colour. At 27 by 27
// the frame is 25 by 25 and the colour 23 by 23. The opacity is set first, so it dims everything
// drawn on a disabled button.
void SidebarWidgetColourButton::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p->setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (!isEnabled())
        p->setOpacity(0.5);
    if (m_hovered && isEnabled()) {
        p.setBrush(QColor(255, 255, 255, 51));
        p->drawRoundedRect(QRect(0, 0, width(), height()), 4, 4);
    }
    p.setBrush(ColourPalette::kBlack3);
    p->drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 3, 3);
    p.setBrush(m_colour);
    p->drawRoundedRect(QRect(2, 2, width() - 4, height() - 4), 2, 2);
}

// --- tab bar ---------------------------------------------------------------------------------------

SidebarWidgetTabButtons::SidebarWidgetTabButtons(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a mouse button is held, and the hover mark
    // would not follow the pointer.
    setMouseTracking(true);
    setFont(SwitcherFont(9, 1, false));
    m_normalGradient.setColorAt(0, ColourPalette::kMistGrey);
    m_normalGradient.setColorAt(1, ColourPalette::kAsphaltGrey);
    m_hoverGradient.setColorAt(0, ColourPalette::kOwlGrey);
    m_hoverGradient.setColorAt(1, ColourPalette::kMistGrey);
    updateGradients();
}

// The tab's index is its place in the order of these calls. The widget is optional; its mouse
// events are filtered so that pressing it can also select the tab. While the bar is hidden no
// layout is done, as showEvent does it.
void SidebarWidgetTabButtons::addTab(const QString& text, QWidget* widget)
{
    Tab tab;
    tab.text = text;
    tab.widget = widget;
    m_tabs.append(tab);
    if (widget)
        widget->installEventFilter(this);
    if (isVisible())
        layoutTabs();
}

// Emits nothing, so the owner can call it in answer to currentChanged. An index that matches no
// tab, such as -1, leaves all tabs drawn as not current.
void SidebarWidgetTabButtons::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    update();
}

// A disabled tab is drawn with dimmed text, shows no hover and ignores clicks on the bar. It stays
// current if it was, and its embedded widget is not touched.
void SidebarWidgetTabButtons::setEnabled(int index, bool enabled)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    m_tabs[index].enabled = enabled;
    update();
}

// The gradients run over the full height in widget coordinates, so they must be set again whenever
// the height changes.
void SidebarWidgetTabButtons::updateGradients()
{
    m_normalGradient.setStart(0, 0);
    m_normalGradient.setFinalStop(0, height());
    m_hoverGradient.setStart(0, 0);
    m_hoverGradient.setFinalStop(0, height());
}

// Gives tabs equal widths, except that a label too wide for its share takes what it needs and the
// others divide the rest. For width 200 and needs 40, 90, 30, 30 the share is 50, so the second
// takes 90; the share falls to 36, so the first takes 40; the last two get 35 each.
void SidebarWidgetTabButtons::layoutTabs()
{
    const int n = m_tabs.size();
    if (n == 0)
        return;
    const int h = height();
    QVector<int> widths(n, 0);
    QVector<int> needs(n, 0);
    QList<int> pending;
    const QFontMetrics fm(font());
    for (int i = 0; i < n; ++i) {
        needs[i] = fm.boundingRect(m_tabs[i].text).width() + 4;
        pending.append(i);
    }
    int remaining = width();
    bool wide = true;
    while (!pending.isEmpty() && wide) {
        wide = false;
        const int share = remaining / pending.size();
        for (int k = 0; k < pending.size(); ++k) {
            const int i = pending[k];
            if (needs[i] > share) {
                widths[i] = needs[i];
                remaining = qMax(0, remaining - needs[i]);
                pending.removeAt(k);
                wide = true;
                // The share has changed, so the pass starts again: a tab that fitted before may
                // not fit now. Each pass removes one tab or ends the loop.
                break;
            }
        }
    }
    for (int k = 0; k < pending.size(); ++k) {
        // Dividing by the tabs still left spreads the rounding, so no pixel is lost: 110 over
        // three tabs gives 36, 37, 37.
        const int w = remaining / (pending.size() - k);
        widths[pending[k]] = w;
        remaining -= w;
    }
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // The same rectangle serves painting and tabAt, so what is drawn and what is clickable
        // agree.
        m_tabs[i].hitRect = QRect(x, 0, widths[i], h);
        x += widths[i];
        if (QWidget* w = m_tabs[i].widget)
            w->move(m_tabs[i].hitRect.left() + 10, m_tabs[i].hitRect.top() + 5);
    }
    update();
}

// Returns -1 where there is no tab, which is also how m_hovered says that none is under the
// pointer.
int SidebarWidgetTabButtons::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].hitRect.contains(pos))
            return i;
    }
    return -1;
}

void SidebarWidgetTabButtons::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setBrush(Qt::NoBrush);
    p->setFont(font());
    const int n = m_tabs.size();
    // Dividers and bottom lines are collected here and drawn after the loop, so that no tab's fill
    // covers them.
    QVector<int> dividers;
    QVector<QLine> bottoms;
    for (int i = 0; i < n; ++i) {
        const Tab& t = m_tabs[i];
        const QRect r = t.hitRect;
        if (i < n - 1)
            dividers.append(r.right());
        // The current tab gets no bottom line, so it appears open towards what lies below.
        if (i != m_current)
            bottoms.append(QLine(r.left(), r.bottom(), r.right(), r.bottom()));
        p->setClipRect(r);
        p.setPen(Qt::NoPen);
        if (i == m_current)
            p.setBrush(ColourPalette::kMistGrey);
        else if (i == m_hovered && t.enabled)
            p.setBrush(m_hoverGradient);
        else
            p.setBrush(m_normalGradient);
        // The end tabs are drawn larger than their area, and the clip cuts off the excess, leaving
        // only the outer top corners rounded. A single tab takes this first branch.
        if (i == 0)
            p->drawRoundedRect(QRect(r.left() + 1, r.top() + 1, r.width() + 4, r.height() + 4), 4, 4);
        else if (i == n - 1)
            p->drawRoundedRect(QRect(r.left() - 5, r.top() + 1, r.width() + 4, r.height() + 4), 4, 4);
        else
            p->drawRect(QRect(QPoint(r.left(), r.top() + 1), r.bottomRight()));
        p.setPen(t.enabled ? ColourPalette::kBonesGrey : ColourPalette::kRaincloudGrey);
        // The text starts 20 pixels beyond the widget's width: 10 for the inset given in
        // layoutTabs and 10 as a gap.
        if (t.widget)
            p->drawText(QRect(QPoint(r.left() + t.widget->width() + 20, r.top()), r.bottomRight()),
                        Qt::AlignLeft | Qt::AlignVCenter, t.text);
        else
            p->drawText(r, Qt::AlignCenter, t.text);
        p->setClipping(false);
    }
    p.setPen(ColourPalette::kHurricaneGrey);
    const double o = p.lineOffset();
    for (int x : dividers)
        p->drawLine(QPointF(x + o, 0 + o), QPointF(x + o, height() - 1 + o));
    p.drawLines(bottoms);
}

// Accepting the press makes the bar receive the matching release, where the tab is chosen.
void SidebarWidgetTabButtons::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SidebarWidgetTabButtons::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const int i = tabAt(event->localPos().toPoint());
    if (i >= 0 && m_tabs[i].enabled && i != m_current) {
        // m_current is left alone: the tab changes only when the owner calls setCurrent.
        emit currentChanged(i);
        update();
    }
}

void SidebarWidgetTabButtons::mouseMoveEvent(QMouseEvent* event)
{
    m_hovered = tabAt(event->localPos().toPoint());
    update();
}

void SidebarWidgetTabButtons::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

void SidebarWidgetTabButtons::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pointer may have moved while the bar was hidden, so an old hover mark is dropped.
    m_hovered = -1;
    updateGradients();
    layoutTabs();
}

void SidebarWidgetTabButtons::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGradients();
    layoutTabs();
}

// An embedded widget takes its own mouse events, so the bar would not notice a click on it. If the
// owner selects the tab on the press, the release finds it current and emits nothing more. The
// event is not consumed here, so the widget still reacts to it.
bool SidebarWidgetTabButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        for (int i = 0; w && i < m_tabs.size(); ++i) {
            if (m_tabs[i].widget == w && w->isEnabled() && i != m_current) {
                emit currentChanged(i);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
