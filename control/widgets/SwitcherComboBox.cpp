/*
 * Draws and runs a dark, flat drop-down list, with one style object shared by the combo boxes and
 * usable for menus. The style takes over the closed box, its label, the popup's panel and its
 * rows, and passes other elements on to Fusion. The combo box filters the events of its list view;
 * when the list shows, it also starts filtering the whole application and places the popup itself
 * if it sits in a graphics scene. When the list hides, that filter is removed and the keyboard is
 * handed back in a later pass of the event loop. Pixmaps, font and style are built on first use,
 * because Qt needs a running application for them.
 */
#include "SwitcherComboBox.h"

#include "ColourPalette.h"
#include "NativeWindowEventHandler.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Holds the main window without owning it: the QPointer turns null when the window is destroyed.
QPointer<QMainWindow>& mainWindowCache()
{
    static QPointer<QMainWindow> window;
    return window;
}

// One watcher serves the combo boxes together. If it is destroyed, the pointer turns null and the
// next combo box constructed makes a new one.
QPointer<NativeWindowEventHandler>& watcherCache()
{
    static QPointer<NativeWindowEventHandler> watcher;
    return watcher;
}

// QWidget::setStyle() takes no ownership, so this single instance has to outlive the widgets that
// use it and is not deleted with any of them.
MyComboStyle* sharedComboStyle()
{
    static MyComboStyle* style = new MyComboStyle;
    return style;
}

const QFont& sharedComboFont()
{
    static const SwitcherFont font(9, 1, false);
    return font;
}

const SwitcherPixmap& tickPixmap()
{
    static const SwitcherPixmap tick(QStringLiteral(":/Common_Tick.png"));
    return tick;
}

const int kSingleLineLeftVCenter = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine; // 0x181

} // namespace

// A failed search is not cached, so calls made before a main window exists simply search again
// next time.
QMainWindow* GetMainWindow()
{
    QPointer<QMainWindow>& cached = mainWindowCache();
    if (cached)
        return cached;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            cached = main;
            return main;
        }
    }
    return nullptr;
}

// --- MyComboStyle ----------------------------------------------------------------------------------

MyComboStyle::MyComboStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}

// Both the label and the box frame measure this pixmap, which keeps the text clear of the arrow.
const SwitcherPixmap& MyComboStyle::getDropDownArrowPix()
{
    static const SwitcherPixmap arrow(QStringLiteral(":/Sidebar_Dropdown_Arrow_Default.png"));
    return arrow;
}

// Makes the widget's background brush transparent in all colour groups, so that what this style
// paints behind it stays visible.
void MyComboStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::All, widget->backgroundRole(), QBrush(Qt::transparent, Qt::SolidPattern));
    widget->setPalette(pal);
}

void MyComboStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    // Suppresses plain frames. CE_ShapedFrame in drawControl() gets past this by calling the base
    // class directly.
    if (element == PE_Frame)
        return;
    if (element == PE_PanelMenu) {
        painter->save();
        SwitcherPainter p(painter);
        painter->setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QBrush(ColourPalette::kAsphaltGrey, Qt::SolidPattern));
        p.setPen(ColourPalette::kHurricaneGrey);
        // The rectangle is one pixel smaller at the right and bottom to leave room for the outline
        // inside the panel.
        p.drawRoundedRectHQ(option->rect.adjusted(0, 0, -1, -1), 5, 5, Qt::AbsoluteSize);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Paints the closed box's text and the rows of lists and menus. The option casts return null for
// an option of another type, and then nothing is drawn.
void MyComboStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case CE_ComboBoxLabel: {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (!combo || combo->currentText.isEmpty())
            return;
        const QFont font = widget ? widget->font() : painter->font();
        const QFontMetrics fm(font);
        const QRect r = option->rect;
        const int aw = getDropDownArrowPix().logicalWidth();
        // The elision width equals the width of the rectangle drawn into below. With x from 0 to
        // 119 and an arrow 10 wide, the text gets 119 - 0 - 10 - 16 = 93 pixels, and the rectangle
        // runs from 10 to 102, also 93.
        const QString text = fm.elidedText(combo->currentText, Qt::ElideRight, r.right() - r.left() - aw - 16);
        painter->save();
        painter->setFont(font);
        painter->setPen((option->state & State_Enabled) ? ColourPalette::kBonesGrey : ColourPalette::kRaincloudGrey);
        painter->drawText(QRect(QPoint(r.left() + 10, r.top()), QPoint(r.right() - aw - 7, r.bottom())),
                          kSingleLineLeftVCenter, text);
        painter->restore();
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            return;
        const QRect r = item->rect;
        const bool enabled = item->state & State_Enabled;
        const bool checked = item->checked;
        painter->save();
        painter->setClipRect(r, Qt::ReplaceClip);
        painter->setOpacity(enabled ? 1.0 : 0.4);
        if ((item->state & State_Selected) && enabled) {
            // SourceIn scales the highlight by the alpha already painted there, so it does not
            // fill pixels the popup left transparent, such as those outside rounded corners.
            // Normal blending must return before the tick and text are drawn.
            painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter->fillRect(r, ColourPalette::kNightSkyGrey);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (checked && m_drawTicks) {
            const SwitcherPixmap& tick = tickPixmap();
            painter->drawPixmap(r.left() + 3, r.top() + (r.height() - tick.height()) / 2, tick);
        }
        // sizeFromContents() makes a separator 5 pixels high, so an offset of 2 puts the line on
        // the middle row.
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->setPen(ColourPalette::kHurricaneGrey);
            painter->drawLine(r.left() + 1, r.top() + 2, r.right() - 2, r.top() + 2);
        }
        if (!item->text.isEmpty()) {
            // Text is drawn at full opacity, since a disabled row already gets its own grey; the
            // 0.4 set above applies to the tick and separator.
            painter->setOpacity(1.0);
            painter->setPen(checked ? ColourPalette::kAppColour
                                    : (enabled ? ColourPalette::kBonesGrey : ColourPalette::kRaincloudGrey));
            if (widget)
                painter->setFont(widget->font());
            // Menu texts mark mnemonics with "&" and write "&&" for one; a combo box's list hands
            // its items over escaped so.
            const int mnemonic = proxy()->styleHint(SH_UnderlineShortcut, item, widget) ? Qt::TextShowMnemonic
                                                                                         : Qt::TextHideMnemonic;
            painter->drawText(QRect(QPoint(r.left() + 26, r.top()), r.bottomRight()), kSingleLineLeftVCenter | mnemonic,
                              item->text);
        }
        painter->restore();
        return;
    }
    case CE_MenuEmptyArea:
        return;
    // Calls the base class explicitly, because this class's own drawPrimitive() would discard
    // PE_Frame.
    case CE_ShapedFrame:
        QProxyStyle::drawPrimitive(PE_Frame, option, painter, widget);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

// Paints the box and arrow of a closed combo box; its text comes separately through
// CE_ComboBoxLabel. The opacity dims both parts when the box is disabled.
void MyComboStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ComboBox) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (!qstyleoption_cast<const QStyleOptionComboBox*>(option))
        return;
    painter->save();
    painter->setOpacity((option->state & State_Enabled) ? 1.0 : 0.4);
    {
        SwitcherPainter p(painter);
        painter->setRenderHint(QPainter::Antialiasing, true);
        p.setPen(ColourPalette::kHurricaneGrey);
        p.setBrush(QBrush(ColourPalette::kAsphaltGrey, Qt::SolidPattern));
        p.drawRoundedRectHQ(option->rect, 4, 4, Qt::AbsoluteSize);
    }
    const SwitcherPixmap& arrow = getDropDownArrowPix();
    const QRect& r = option->rect;
    // The arrow starts one pixel after the label's rectangle ends: with a right edge of 119 and an
    // arrow 10 wide, the label ends at 102 and the arrow begins at 103.
    painter->drawPixmap(r.right() - arrow.logicalWidth() - 6, r.top() + (r.height() - arrow.logicalHeight()) / 2 + 3,
                        arrow);
    painter->restore();
}

int MyComboStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_MenuVMargin)
        return 4;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize MyComboStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ComboBox) {
        // The hint does not fall below the widget's present width: a base width of 90 gives 100,
        // but a box already 120 wide keeps 120.
        s.setWidth(qMax(s.width() + 10, widget ? widget->width() : 0));
    } else if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // Starts from the bare content size, not from Fusion's result: content 100 wide gives
            // a row of 156, which covers the 26 pixels kept free left of the text. Item types
            // other than the two below keep Fusion's height.
            s.setWidth(size.width() + 56);
            if (item->menuItemType == QStyleOptionMenuItem::Normal)
                s.setHeight(22);
            else if (item->menuItemType == QStyleOptionMenuItem::Separator)
                s.setHeight(5);
        }
    }
    return s;
}

int MyComboStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Turns off the tick in the inherited row painting.
MyComboStyleWithIcons::MyComboStyleWithIcons() { m_drawTicks = false; }

// Lets the base class paint the row first, then lays the icon over it, so the highlight stays
// behind the icon.
void MyComboStyleWithIcons::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    MyComboStyle::drawControl(element, option, painter, widget);
    if (element != CE_MenuItem)
        return;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return;
    const QRect r = item->rect;
    painter->save();
    painter->setClipRect(r, Qt::ReplaceClip);
    painter->setOpacity((item->state & State_Enabled) ? 1.0 : 0.4);
    if (!item->icon.isNull()) {
        const QList<QSize> sizes = item->icon.availableSizes(QIcon::Normal, QIcon::Off);
        // Draws only an icon that reports exactly one size, centred at that size: 32 wide in a row
        // 100 wide starting at 0 is drawn at 0 + 50 - 16 = 34. Other icons are left out.
        if (sizes.size() == 1) {
            const QSize sz = sizes.first();
            painter->drawPixmap(r.left() + r.width() / 2 - sz.width() / 2, r.top() + r.height() / 2 - sz.height() / 2,
                                item->icon.pixmap(sz));
        }
    }
    painter->restore();
}

// --- SwitcherComboBox ------------------------------------------------------------------------------

NativeWindowEventHandler* SwitcherComboBox::fullScreenWatcher() { return watcherCache(); }

SwitcherComboBox::SwitcherComboBox(QWidget* parent) : QComboBox(parent)
{
    setStyle(sharedComboStyle());
    setFixedHeight(25);
    // Keeps the popup a real window on the desktop even when the combo box is embedded in a
    // graphics scene. That is why positionPopup() has to work out global coordinates.
    setWindowFlags(windowFlags() | Qt::BypassGraphicsProxyWidget);
    setFont(sharedComboFont());
    // The filter and m_view are tied to this view, so replacing it later with setView() would cut
    // off the tracking of showing and hiding.
    m_view = view();
    // The application's events are watched only while the list is open: every filter of the
    // application sees every event of the program.
    m_view->installEventFilter(this);
    // The view's parent is the popup window. Without translucency the areas outside the rounded
    // panel would be filled.
    if (QWidget* container = view()->parentWidget())
        container->setAttribute(Qt::WA_TranslucentBackground);
    // positionPopup() may widen the popup, and the rows must be laid out again to follow.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setResizeMode(QListView::Adjust);

    QPointer<NativeWindowEventHandler>& watcher = watcherCache();
    if (!watcher) {
        if (QMainWindow* main = GetMainWindow())
            watcher = new NativeWindowEventHandler(main, main);
    }
    if (watcher)
        connect(watcher.data(), &NativeWindowEventHandler::willEnterFullScreen, this, &QComboBox::hidePopup);
}

// A combo box can be destroyed while its list is open and the application filter still installed.
// Removing a filter that is not installed does nothing.
SwitcherComboBox::~SwitcherComboBox()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// Works only with a QStandardItemModel, the default model of a combo box; other models and indexes
// out of range are ignored.
void SwitcherComboBox::setItemEnabled(int index, bool enabled)
{
    auto* standard = qobject_cast<QStandardItemModel*>(model());
    if (!standard || index < 0 || index >= standard->rowCount())
        return;
    if (QStandardItem* item = standard->item(index, modelColumn()))
        item->setEnabled(enabled);
}

// Ignoring the event passes it to the parent, so scrolling a page over a combo box does not change
// its value.
void SwitcherComboBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SwitcherComboBox::mousePressEvent(QMouseEvent* event)
{
    if (rect().contains(event->localPos().toPoint()))
        QComboBox::mousePressEvent(event);
}

// Serves as both the view's filter and the application's. While the list is open, a view event
// passes here twice, application filter first, so the Show and Hide branches must tolerate
// repetition.
bool SwitcherComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Hide) {
            m_popupShown = false;
            QCoreApplication::instance()->removeEventFilter(this);
            // Waits until the closing of the popup has finished. With this object as the timer's
            // context, the call is dropped if the combo box is destroyed first.
            QTimer::singleShot(0, this, &SwitcherComboBox::giveKeyboardBack);
        } else if (event->type() == QEvent::Show && !m_popupShown) {
            m_popupShown = true;
            QCoreApplication::instance()->installEventFilter(this);
            positionPopup();
        }
        return false;
    }
    if (!m_popupShown)
        return false;

    // Events of the combo box itself refresh the list and skip the closing and wheel rules below.
    if (watched == this) {
        view()->update();
        return false;
    }
    switch (event->type()) {
    // The popup is a separate window at fixed global coordinates and would not follow the main
    // window's new layout.
    case QEvent::Resize:
        if (watched == GetMainWindow())
            hidePopup();
        break;
    case QEvent::NonClientAreaMouseButtonPress:
        hidePopup();
        break;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QAbstractItemView* v = view();
        // Swallows wheel turns outside the list, so the page beneath cannot scroll away from the
        // open popup.
        if (!v->rect().contains(v->mapFromGlobal(wheel->globalPosition().toPoint())))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

void SwitcherComboBox::giveKeyboardBack()
{
    // A palette's combo (one a graphics scene embeds) keeps no keyboard once its list closed, a
    // choice made in it too: the window takes it, so the page's keys act (Space would open the
    // list again, digits would pick entries).
    QWidget* embedded = this;
    while (embedded && !embedded->graphicsProxyWidget())
        embedded = embedded->parentWidget();
    QGraphicsProxyWidget* proxy = embedded ? embedded->graphicsProxyWidget() : nullptr;
    QGraphicsScene* scene = proxy ? proxy->scene() : nullptr;
    // Focus is left alone if the list was reopened before the timer fired, another popup is open,
    // or the focus has already moved elsewhere.
    if (!scene || scene->views().isEmpty() || m_popupShown || QApplication::activePopupWidget() || !hasFocus())
        return;
    // Focus is held at several levels: the widget inside the proxy, the scene's focus item and the
    // window. The first two are released before the window takes it.
    clearFocus();
    scene->setFocusItem(nullptr);
    scene->views().first()->window()->setFocus(Qt::PopupFocusReason);
}

// Places the popup so that the current entry lies over the combo box. It applies only to a box
// inside a graphics scene; otherwise Qt's own placement stands.
void SwitcherComboBox::positionPopup()
{
    QWidget* anchor = this;
    QGraphicsProxyWidget* proxy = nullptr;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        if ((proxy = w->graphicsProxyWidget())) {
            anchor = w;
            break;
        }
    }
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return;
    QGraphicsView* gv = proxy->scene()->views().first();
    // Goes from the box's offset inside the embedded widget to scene, view and then global
    // coordinates.
    const QPointF scenePos = proxy->scenePos() + QPointF(mapTo(anchor, QPoint(0, 0)));
    const QPoint g = gv->mapToGlobal(gv->mapFromScene(scenePos));

    QWidget* container = view()->parentWidget();
    if (!container)
        return;
    // With the box at global y 400 and the current row 44 pixels down the list, the popup starts
    // at 400 - 44 - 3 = 353. Without a current entry the rectangle is empty and the offset is 0.
    const int c = view()->visualRect(view()->currentIndex()).top();
    const int w = qMax(width(), container->width() + 10);
    const int h = container->height();
    QRect wanted(g.x(), g.y() - c - 3, w, h);

    QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    int upper = 0;
    int lower = 0;
    if (s) {
        const QRect avail = s->availableGeometry();
        const QRect geo = s->geometry();
        upper = avail.top();
        lower = avail.bottom();
        QWidget* active = QApplication::activeWindow();
        // An active window exactly as large as a screen at the origin counts as full screen, so
        // the popup may then use the area normally reserved for taskbars.
        if (active && geo.topLeft() == QPoint(0, 0) && active->width() == geo.width() &&
            active->height() == geo.height()) {
            upper = 0;
            lower = geo.bottom();
        }
    }
    // QRect::bottom() is inclusive, hence the + 1: 0 to 1079 is 1080 rows.
    const int boundsHeight = lower - upper + 1;
    if (s) {
        // The height is limited first, so that moving the bottom up cannot push the top out of
        // bounds. With bounds 0 to 1079, a list 300 high at y 900 ends at 1199 and is moved up to
        // y 780.
        if (wanted.height() > boundsHeight)
            wanted.setHeight(boundsHeight);
        if (wanted.top() < upper)
            wanted.moveTop(upper);
        if (wanted.bottom() > lower)
            wanted.moveBottom(lower);
    }
    container->setGeometry(wanted);
    // Must follow the new geometry, since a shortened list may no longer show the current entry.
    view()->scrollTo(view()->currentIndex(), QAbstractItemView::EnsureVisible);
}
