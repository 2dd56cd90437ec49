/*
 * Stacks headers and palette bodies in one scene column, fades items in and out, and offers a
 * field for typing a rate. SidebarView keeps the order of its items in m_order and those that take
 * up space in m_visible; layoutItems() turns the two into positions. Size changes travel upward: a
 * contents widget emits updated(), SidebarPalette::update() resizes the body, and the resulting
 * heightChanged makes the view lay out again. Header presses and typed rates leave as signals, and
 * the owner answers by calling the setters. The frame rate used for the conversions is one
 * process-wide pointer.
 */
#include "SidebarView.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SidebarWidgetBase.h"
#include "SwitcherFont.h"
#include "SwitcherFrameRate.h"
#include "SwitcherPainter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kFadeMs = 250;
// Left edge of laid-out items; addItem() parks new ones at x 0 until layoutItems() moves them
// here.
constexpr qreal kItemX = 12;
} // namespace

SidebarItem::SidebarItem(QGraphicsItem* parent) : QGraphicsWidget(parent) {}

// --- header ----------------------------------------------------------------------------------------

SidebarHeader::SidebarHeader(const QString& text, QGraphicsItem* parent) : SidebarItem(parent), m_text(text)
{
    setPreferredSize(304, 42);
    setContentsMargins(18, 0, 18, 12);
    setAcceptedMouseButtons(Qt::AllButtons);
}

// The resize emits heightChanged, through which the view shifts the items below by the 4 pixels
// between the two states.
void SidebarHeader::setBottomBorder(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    setPreferredHeight(collapsed ? 42 : 38);
    resize(preferredSize());
    m_collapsed = collapsed;
    QGraphicsWidget::update();
}

void SidebarHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(SwitcherFont(8, 2, false));
    painter->setPen(ColourPalette::kBonesGrey);
    QRectF textRect = contentsRect();
    // Keeps the text still when the height changes: its bottom edge is 42 - 12 = 30 collapsed and
    // 38 - 12 + 4 = 30 expanded.
    if (!m_collapsed)
        textRect.setHeight(textRect.height() + 4);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, m_text);
    if (!m_collapsed)
        return;
    SwitcherPainter p(painter);
    const int w = qRound(size().width());
    const int h = qRound(size().height());
    const QVector<QLine> groove{QLine(2, h - 3, w - 3, h - 3)};
    // The same line is stroked 4 wide and then 2 wide, so the first colour remains as a 1 pixel
    // rim around the second. In a header 42 high it lies at y = 39.
    p.setPen(QPen(ColourPalette::kHurricaneGrey, 4, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    p.drawLines(groove);
    p.setPen(QPen(ColourPalette::kMistGrey, 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    p.drawLines(groove);
}

void SidebarHeader::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press is offered to whatever lies beneath the header.
        event->ignore();
        return;
    }
    event->accept();
    emit pressed();
}

void SidebarHeader::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    SidebarItem::resizeEvent(event);
    layoutButtons();
}

void SidebarHeader::setEnds(SwitcherGraphicsButton* button, bool left)
{
    if (left) {
        button->setPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Left.png")));
        button->setPressedPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Left_push.png")));
        button->setCheckedPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Left_Active.png")));
    } else {
        button->setPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Right.png")));
        button->setPressedPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Right_Push.png")));
        button->setCheckedPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Right_Active.png")));
    }
}

void SidebarHeader::setMeBlockCount(int count)
{
    QList<int> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(i);
    setMeBlockNumbers(blocks);
}

void SidebarHeader::setMeBlockNumbers(const QList<int>& blocks)
{
    const QList<int> wanted = blocks.size() >= 2 ? blocks : QList<int>();
    // An unchanged list keeps the buttons with their lit and shown states; past this point they
    // are rebuilt, hidden, with the first one lit.
    if (wanted == m_buttonBlocks)
        return;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_buttonBlocks = wanted;
    if (!wanted.isEmpty()) {
        // Buttons between the ends have no images: they take the end size and show their text.
        // A label wider than the ends (with 4 pixels each side) widens its button.
        const QSizeF endSize = SwitcherPixmap(QStringLiteral(":/Sidebar_Switcher_Button_Left.png")).logicalSize();
        for (int block : wanted) {
            auto* b = new SwitcherGraphicsButton(this);
            b->setText(tr("M/E %L1").arg(block + 1));
            const QSizeF size(std::max(endSize.width(), std::ceil(QFontMetricsF(b->font()).horizontalAdvance(b->text()) + 8)),
                              endSize.height());
            b->setTextColour(ColourPalette::kSmokeGrey, ColourPalette::kWinterSkyGrey, ColourPalette::kSmokeGrey,
                             ColourPalette::kDawnOrange);
            b->setCheckable(true);
            b->setIsPartOfButtonGroup(true);
            b->setMinimumSize(size);
            b->setPreferredSize(size);
            b->hide();
            connect(b, &SwitcherGraphicsButton::clicked, this, &SidebarHeader::onButtonClicked);
            m_buttons.append(b);
        }
        setEnds(m_buttons.first(), true);
        setEnds(m_buttons.last(), false);
    }
    layoutButtons();
    setMeBlockLit(0);
}

// The argument is a position in m_buttons, not a block number: with blocks {1, 3}, passing 1
// lights "M/E 4". A position outside the list, such as -1, leaves no button lit.
void SidebarHeader::setMeBlockLit(int block)
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == block);
}

// Takes positions, not block numbers. The buttons are hidden first, so a list with fewer than two
// entries leaves none showing.
void SidebarHeader::setMeBlockVisible(QList<int> visibleMEIndices)
{
    for (SwitcherGraphicsButton* b : m_buttons)
        b->hide();
    QList<int> listed;
    for (int i : visibleMEIndices) {
        if (i >= 0 && i < m_buttons.size() && !listed.contains(i))
            listed.append(i);
    }
    if (visibleMEIndices.size() >= 2 && !listed.isEmpty()) {
        // Sorted so that the outermost shown buttons get the end images: {2, 0, 2} was reduced to
        // {2, 0} and now gives ends 0 and 2.
        std::sort(listed.begin(), listed.end());
        setEnds(m_buttons[listed.first()], true);
        setEnds(m_buttons[listed.last()], false);
        for (int i : listed)
            m_buttons[i]->show();
    }
    layoutButtons();
}

// Packs the shown buttons against the right edge, walking backwards and skipping hidden ones so
// that they leave no gap. In a header 304 wide, two buttons of 40 land at x 264 and 224.
void SidebarHeader::layoutButtons()
{
    qreal x = size().width();
    const qreal y = std::trunc(contentsRect().top() + 6);
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        SwitcherGraphicsButton* b = m_buttons[i];
        if (!b->isVisible())
            continue;
        x = std::trunc(x - b->preferredWidth());
        b->setPos(x, y);
        b->resize(b->preferredSize());
    }
}

void SidebarHeader::onButtonClicked()
{
    // A direct call has no sender and gives -1, so nothing is emitted. The index sent is the
    // button's position, not its block.
    const int index = m_buttons.indexOf(qobject_cast<SwitcherGraphicsButton*>(sender()));
    if (index >= 0)
        emit meBlockPressed(index);
}

// --- proxy -----------------------------------------------------------------------------------------

CustomGraphicsProxyWidget::CustomGraphicsProxyWidget(QGraphicsItem* parent)
    : QGraphicsProxyWidget(parent), m_highDensity(qApp && qApp->devicePixelRatio() != 1)
{
}

// At a pixel ratio other than 1 the contents are rendered straight into the painter, and whole,
// whatever part the option marks as exposed.
void CustomGraphicsProxyWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!m_highDensity) {
        QGraphicsProxyWidget::paint(painter, option, widget);
        return;
    }
    QWidget* contents = this->widget();
    if (!contents || !contents->isVisible())
        return;
    // Rounded up so that a fractional size still covers its last pixel: 280.4 becomes 281.
    const QRect source(0, 0, static_cast<int>(std::ceil(size().width())), static_cast<int>(std::ceil(size().height())));
    contents->render(painter, QPoint(0, 0), QRegion(source),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

// --- palette body ----------------------------------------------------------------------------------

SidebarPalette::SidebarPalette(QGraphicsItem* parent)
    : SidebarItem(parent), m_proxy(new CustomGraphicsProxyWidget(this)), m_layout(new QGraphicsLinearLayout)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addItem(m_proxy);
    setLayout(m_layout);
}

QWidget* SidebarPalette::widget() const { return m_proxy->widget(); }

void SidebarPalette::setWidget(QWidget* w)
{
    QWidget* previous = m_proxy->widget();
    // Setting the same widget again must stop here, or the delete below would destroy the widget
    // being shown.
    if (previous == w)
        return;
    // The proxy must let go of the old widget before it is deleted: an embedded widget and its
    // proxy share ownership, so deleting the widget first would take the proxy along.
    m_proxy->setWidget(w);
    delete previous;
    if (auto* base = qobject_cast<SidebarWidgetBase*>(w)) {
        base->setIndirectParent(this);
        connect(base, &SidebarWidgetBase::updated, this, &SidebarPalette::update);
    }
    update();
}

// Fits the body to its contents. It hides QGraphicsItem::update(), so a call through a
// SidebarPalette pointer resizes instead of merely repainting.
void SidebarPalette::update()
{
    // Re-read the contents widget's size hints (the item's own updateGeometry is protected).
    static_cast<QGraphicsLayoutItem*>(m_proxy)->updateGeometry();
    static_cast<QGraphicsLayoutItem*>(this)->updateGeometry();
    if (m_layout)
        m_layout->invalidate();
    // Comes last because preferredSize() would otherwise be answered from hints cached before the
    // contents changed.
    resize(preferredSize());
}

// --- view ------------------------------------------------------------------------------------------

SidebarView::SidebarView(QWidget* parent)
    : CustomGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_scrollBar(nullptr)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setBackgroundBrush(QBrush(ColourPalette::kBackgroundColour, Qt::SolidPattern));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar = new CustomScrollBar(Qt::Vertical, this);
    setScene(m_scene);
    layoutItems();
}

SidebarView::~SidebarView()
{
    // The scene is a child of the view, so the base destructors delete it after this class's
    // members are gone. Without the disconnect, its dying items would run forget() and
    // layoutItems() on destroyed sets.
    for (const QPointer<SidebarItem>& p : m_order) {
        if (p)
            disconnect(p, nullptr, this, nullptr);
    }
    qDeleteAll(m_animations.keys());
    m_animations.clear();
}

int SidebarView::itemCount() const
{
    int n = 0;
    // A destroyed item leaves a null pointer in m_order, so the list can be longer than the number
    // of live items.
    for (const auto& p : m_order)
        n += p ? 1 : 0;
    return n;
}

void SidebarView::layoutItems()
{
    qreal y = 0;
    for (const QPointer<SidebarItem>& p : m_order) {
        SidebarItem* item = p.data();
        if (!item || !m_visible.contains(item))
            continue;
        const QPointF target(kItemX, y);
        // qFuzzyCompare() compares relatively and is useless against 0, which is the y of the
        // first item; adding 1 to both sides avoids that.
        if (!qFuzzyCompare(item->pos().x() + 1, target.x() + 1) || !qFuzzyCompare(item->pos().y() + 1, target.y() + 1))
            item->setPos(target);
        // A resize emits heightChanged and so re-enters this method; the test ends the recursion
        // once the size matches.
        if (item->size() != item->preferredSize())
            item->resize(item->preferredSize());
        // Keeps positions on whole pixels: after a header of 42, a body of 200.6 puts the next
        // item at 242.
        y = std::trunc(y + item->preferredHeight());
    }
    m_scene->setSceneRect(0, 0, 300, y + 12);
    m_scene->update();
}

void SidebarView::addItem(SidebarItem* item)
{
    if (!item || m_order.contains(item))
        return;
    m_order.append(item);
    if (item->isVisible())
        m_visible.insert(item);
    m_scene->addItem(item);
    // Parked just above the scene's top. An item that is hidden when added stays here until
    // toggleVisibility() first gives it a place.
    item->setPos(0, -item->preferredHeight());
    connect(item, &QGraphicsWidget::heightChanged, this, &SidebarView::onItemHeightChanged);
    // The item is already partly destroyed when this runs, so forget() may use the pointer as a
    // key but must not call through it.
    connect(item, &QObject::destroyed, this, [this, item] {
        forget(item);
        layoutItems();
    });
    layoutItems();
}

void SidebarView::forget(SidebarItem* item)
{
    m_visible.remove(item);
    m_fading.remove(item);
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        // A null value belongs to an item that is gone, whichever it was, so its animation is
        // dropped as well.
        if (it.value().isNull() || it.value().data() == item) {
            it.key()->deleteLater();
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes the item out without deleting it: QGraphicsScene::removeItem() passes ownership to the
// caller. After the disconnect, its height changes and its destruction no longer reach this view.
void SidebarView::removeItem(SidebarItem* item)
{
    if (!item)
        return;
    if (item->scene() == m_scene)
        m_scene->removeItem(item);
    m_visible.remove(item);
    m_order.removeAll(item);
    disconnect(item, nullptr, this, nullptr);
    layoutItems();
}

void SidebarView::removeAllItems()
{
    for (const QPointer<SidebarItem>& p : m_order) {
        if (p) {
            if (p->scene() == m_scene)
                m_scene->removeItem(p);
            disconnect(p, nullptr, this, nullptr);
        }
    }
    m_order.clear();
    m_visible.clear();
    m_fading.clear();
}

// Fades an item out if it is in m_visible, otherwise in. A toggle that arrives during the 250 ms
// fade is dropped, not queued.
void SidebarView::toggleVisibility(SidebarItem* item)
{
    if (!item || m_fading.contains(item))
        return;
    // An earlier fade-out ended with hide(), and a hidden item would not show its changing
    // opacity.
    item->setVisible(true);
    m_fading.insert(item);
    auto* anim = new QPropertyAnimation(item, "opacity", this);
    anim->setDuration(kFadeMs);
    m_animations.insert(anim, item);
    if (m_visible.contains(item)) {
        // The item stays in m_visible while it fades, so the items below move up when the fade is
        // over.
        item->setOpacity(1);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        connect(anim, &QAbstractAnimation::finished, this, &SidebarView::onFadeOutFinished);
    } else {
        item->setOpacity(0);
        // Space is made before the fade starts: the items below jump down at once and the new one
        // appears in the gap.
        m_visible.insert(item);
        layoutItems();
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        connect(anim, &QAbstractAnimation::finished, this, &SidebarView::onFadeInFinished);
    }
    anim->start();
}

void SidebarView::onFadeOutFinished()
{
    auto* anim = qobject_cast<QPropertyAnimation*>(sender());
    if (!anim)
        return;
    // The pointer is null if the item was destroyed during the fade; the animation still has to be
    // disposed of.
    SidebarItem* item = m_animations.take(anim).data();
    if (item) {
        m_visible.remove(item);
        m_fading.remove(item);
        item->hide();
        item->setOpacity(0);
    }
    // The animation is the sender and still on the call stack, so it can't be deleted directly.
    anim->deleteLater();
    layoutItems();
}

// Needs no layout, because toggleVisibility() gave the item its place when the fade began.
void SidebarView::onFadeInFinished()
{
    auto* anim = qobject_cast<QPropertyAnimation*>(sender());
    if (!anim)
        return;
    SidebarItem* item = m_animations.take(anim).data();
    if (item)
        m_fading.remove(item);
    anim->deleteLater();
}

void SidebarView::onItemHeightChanged()
{
    auto* item = qobject_cast<SidebarItem*>(sender());
    if (item && m_visible.contains(item))
        layoutItems();
}

// --- rate edit -------------------------------------------------------------------------------------

namespace {
// A QPointer, so it turns null by itself if the source is destroyed, and frameRate() then falls
// back to the unknown rate.
QPointer<SwitcherFrameRate>& frameRateSource()
{
    static QPointer<SwitcherFrameRate> s_source;
    return s_source;
}

const SwitcherFrameRate& frameRate()
{
    if (SwitcherFrameRate* source = frameRateSource())
        return *source;
    // No switcher yet: the rate is unknown. Kept for the program's life.
    static SwitcherFrameRate* s_unknown = new SwitcherFrameRate;
    return *s_unknown;
}

// One validator serves every edit. QLineEdit::setValidator() takes no ownership, so closing an
// edit leaves it intact for the others.
const QValidator* rateValidator()
{
    static QRegularExpressionValidator* s_validator =
        new QRegularExpressionValidator(QRegularExpression(SwitcherFrameRate::typedRatePattern()));
    return s_validator;
}
} // namespace

void SidebarRateEdit::setFrameRateSource(SwitcherFrameRate* rate) { frameRateSource() = rate; }

SidebarRateEdit::SidebarRateEdit(QWidget* parent) : StyledLineEdit(parent)
{
    setValidator(rateValidator());
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::ClickFocus);
    setFont(SwitcherFont(9, 1, false));
    setFixedSize(54, 25);
    // An edit made before the source is set converts with it later, since frameRate() looks it up
    // at each call, but gets no frameRateChanged.
    if (SwitcherFrameRate* source = frameRateSource())
        connect(source, &SwitcherFrameRate::frameRateChanged, this, &SidebarRateEdit::onFrameRateChanged);
    connect(this, &QLineEdit::editingFinished, this, &SidebarRateEdit::onTextChanged);
}

void SidebarRateEdit::setFrames(int frames)
{
    m_frames = frames;
    QString text;
    frameRate().rateToString(frames, text);
    showReportedText(text);
}

// Reports the value without storing or showing it; the owner answers with setFrames().
void SidebarRateEdit::userSetFrames(int frames) { emit framesChanged(frames); }

// Runs on editingFinished, not on each keystroke.
void SidebarRateEdit::onTextChanged()
{
    // Only an entry the operator edited is sent (see the switching page's rate box).
    if (!isModified())
        return;
    const QString typed = takeTypedText();
    // Puts the owner's last value back before anything is emitted. In the reverse order, a value
    // the owner sets from its framesChanged handler would be overwritten by the old one.
    setFrames(m_frames);
    if (!typed.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return; // no digit (empty, ":", "."): nothing is sent
    emit framesChanged(frameRate().stringToRate(typed));
}

// The frame count stays the same; its text is made anew for the new rate.
void SidebarRateEdit::onFrameRateChanged() { setFrames(m_frames); }

void SidebarRateEdit::keyPressEvent(QKeyEvent* event)
{
    StyledLineEdit::keyPressEvent(event);
    // Accepted after the base has handled it, so the key isn't passed on to the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
