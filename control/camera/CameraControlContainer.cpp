/*
 * Shows one control unit per camera in a horizontally scrolling row, with a bar of cameras pinned
 * above it and a colour panel that can open beside one unit. The model's camera list drives
 * everything: each new list drops the panel, empties the row and refills it from a pool of reused
 * units. Opening or closing the panel animates its width and the scene rectangle together, and
 * while m_panelAnimation is set, layout updates, clicks and keys are held off. Selecting a camera
 * scrolls its unit into view or moves an open panel to it. The container around the view adds edge
 * shadows that follow the scroll bar.
 */
#include "CameraControlContainer.h"

#include "CameraControlAUXBar.h"
#include "CameraControlColourAdjust.h"
#include "CameraControlColourAdjustFull.h"
#include "CameraControlModel.h"
#include "CameraControlUnit.h"
#include "ColourPalette.h"
#include "SidebarCarousel.h"
#include "SliderHandleGrab.h"

#include <QGraphicsLayout>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>

// ---- CameraControlCanvas ------------------------------------------------------------------------

CameraControlCanvas::CameraControlCanvas(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags), m_layout(new QGraphicsLinearLayout(Qt::Horizontal))
{
    // The single pixels of spacing and side margin are the columns in which paint draws the
    // divider lines.
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(1, 0, 1, 0);
    setLayout(m_layout);
}

void CameraControlCanvas::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const double h = size().height();
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < m_layout->count(); ++i) {
        const QRectF g = m_layout->itemAt(i)->geometry();
        // Row items that are not camera units give null here and get the plain background.
        auto* unit = dynamic_cast<CameraControlUnit*>(m_layout->itemAt(i));
        painter->setBrush(unit && unit->isHighlighted() ? ColourPalette::kMistGrey : ColourPalette::kBackgroundColour);
        painter->drawRect(QRectF(QPointF(g.x(), 0), QPointF(g.x() + g.width() - 1, h - 1)));
    }
    painter->setPen(ColourPalette::kBlack);
    painter->setBrush(Qt::NoBrush);
    double x = 0;
    painter->drawLine(QPointF(x, 0), QPointF(x, h - 1));
    for (int i = 0; i < m_layout->count(); ++i) {
        // Dividers are placed by adding up preferred widths plus one pixel of spacing: two units
        // 100 wide give lines at 0, 101 and 202.
        x += m_layout->itemAt(i)->preferredWidth() + 1;
        painter->drawLine(QPointF(x, 0), QPointF(x, h - 1));
    }
}

// ---- CameraControlView --------------------------------------------------------------------------

CameraControlView::CameraControlView(QWidget* parent, CameraControlModel* model)
    : CustomGraphicsView(parent), m_model(model ? model : CameraControlModel::getInstance())
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFrameStyle(QFrame::NoFrame);
    setBackgroundBrush(ColourPalette::kBackgroundColour);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerWidget(nullptr);
    QPalette barPalette = horizontalScrollBar()->palette();
    // The colour is set in all three groups so that the bar's background does not change with
    // window focus or enabled state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        barPalette.setColor(g, QPalette::Window, ColourPalette::kBackgroundColour);
    horizontalScrollBar()->setPalette(barPalette);
    horizontalScrollBar()->setAutoFillBackground(true);

    m_scene = new QGraphicsScene(this);
    setScene(m_scene);

    m_auxBar = new CameraControlAUXBar;
    m_scene->addItem(m_auxBar);
    m_auxBar->setPos(0, 0);
    m_canvas = new CameraControlCanvas;
    m_scene->addItem(m_canvas);
    // The canvas starts directly below the camera bar; both are separate items in the scene, so
    // only the bar needs moving to stay in view.
    m_canvas->setPos(0, m_auxBar->y() + m_auxBar->preferredHeight());

    connect(m_model, &CameraControlModel::cameraListChanged, m_auxBar, &CameraControlAUXBar::setCameras);
    connect(m_model, &CameraControlModel::cameraListChanged, this, &CameraControlView::setCameras);
}

// Animations go first, because they act on the panel and the view, then the panel, then the units.
CameraControlView::~CameraControlView()
{
    if (m_focusAnimation)
        delete m_focusAnimation.data();
    delete m_panelAnimation;
    m_panelAnimation = nullptr;
    for (const QMetaObject::Connection& c : m_selectedConnections)
        disconnect(c);
    deletePanel();
    // The units leave the row and the scene first, so the canvas's layout keeps no stale item.
    for (CameraControlUnitVyn* unit : m_pool)
        removeCCUFromLayout(unit, m_canvas->rowLayout());
    qDeleteAll(m_pool);
    m_pool.clear();
}

void CameraControlView::setSwitcher(IVynSwitcher* switcher) { m_model->setSwitcher(switcher); }

// Units in camera order. The pool may hold more than these, left over from a longer list.
QList<CameraControlUnit*> CameraControlView::shownUnits() const
{
    QList<CameraControlUnit*> out;
    for (const auto& p : m_pairs)
        out << p.second;
    return out;
}

double CameraControlView::visibleLeft() const { return mapToScene(0, 0).x(); }

// Width left for the panel beside its unit. The 3 pixels are the row's two side margins and the
// spacing between them: a 1000 pixel view with a 250 pixel unit leaves 747.
double CameraControlView::panelFinalWidth() const { return width() - (kUnitWidth + 3); }

// Takes a unit out of the row and the scene without deleting it, so that the pool can use it
// again. Null arguments are ignored.
void CameraControlView::removeCCUFromLayout(CameraControlUnit* ccu, QGraphicsLinearLayout* widgetLayout)
{
    if (!ccu || !widgetLayout)
        return;
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (int i = widgetLayout->count() - 1; i >= 0; --i) {
        QGraphicsLayoutItem* item = widgetLayout->itemAt(i);
        if (item != ccu && item->graphicsItem() != ccu)
            continue;
        widgetLayout->removeAt(i);
        // The layout item may be the unit itself or a wrapper around it. The unit leaves the
        // scene, which hands its ownership back to the caller.
        if (item->graphicsItem() == ccu) {
            if (ccu->scene())
                ccu->scene()->removeItem(ccu);
        } else {
            delete item;
        }
    }
}

// Removes the panel at once, without animation, and does nothing when there is none. The owner's
// expand button is left alone, so callers that need it cleared do that themselves before the owner
// can no longer be reached through m_panel.
void CameraControlView::deletePanel()
{
    if (!m_panel)
        return;
    CameraControlColourAdjustFull* panel = m_panel;
    // Cleared first so that code running during the removal finds no panel, and taken out of the
    // row before deletion so that the layout keeps no dangling item.
    m_panel = nullptr;
    QGraphicsLinearLayout* row = m_canvas->rowLayout();
    for (int i = row->count() - 1; i >= 0; --i)
        if (row->itemAt(i) == panel)
            row->removeAt(i);
    delete panel;
}

// Jumps a running animation to its end state: an opening panel gets its full width, a closing one
// is deleted. Callers must therefore test m_panel again afterwards.
void CameraControlView::finishPanelAnimationNow()
{
    if (!m_panelAnimation)
        return;
    QParallelAnimationGroup* group = m_panelAnimation;
    m_panelAnimation = nullptr;
    // Disconnected before stopping, so that neither of the finished slots can run on top of the
    // work done here.
    group->disconnect(this);
    group->stop();
    delete group;
    if (!m_panel)
        return;
    if (m_panelAnimationExpands) {
        m_panel->setPreferredWidth(panelFinalWidth());
        if (QGraphicsLayout* l = m_panel->layout())
            l->setMinimumWidth(0);
    } else {
        deletePanel();
    }
}

// Rebuilds the row for a new camera list. The order matters: animations, mouse holds and the panel
// end first, then the old units are unhooked, and only then are units connected to the new
// cameras.
void CameraControlView::setCameras(QList<QSharedPointer<CameraControlCameraModel>> cameras)
{
    // The animation is dropped without being brought to its end state, since the panel it resizes
    // is deleted below.
    if (m_panelAnimation) {
        QParallelAnimationGroup* group = m_panelAnimation;
        m_panelAnimation = nullptr;
        group->disconnect(this);
        group->stop();
        delete group;
    }
    if (m_focusAnimation)
        delete m_focusAnimation.data();
    // Controls let go of the mouse while their units are still connected to the old models.
    endHolds();
    setUpdatesEnabled(false);

    if (m_panel) {
        if (m_panel->parentCCU())
            m_panel->parentCCU()->setExpandButtonChecked(false);
        deletePanel();
    }
    // Every pooled unit is detached, including ones the new list will not need, so that none keeps
    // following an old camera.
    for (CameraControlUnitVyn* unit : m_pool) {
        removeCCUFromLayout(unit, m_canvas->rowLayout());
        unit->connectToCameraModel(nullptr);
        unit->connectToCameraVynModel(nullptr);
        unit->connectToCameraColourModel(nullptr);
    }
    for (const QMetaObject::Connection& c : m_selectedConnections)
        disconnect(c);
    m_selectedConnections.clear();
    // The pairs hold plain camera pointers, used only for comparison, and must not outlive the
    // list they came from.
    m_pairs.clear();

    int k = 0;
    for (const QSharedPointer<CameraControlCameraModel>& camera : cameras) {
        const QSharedPointer<CameraControlVynModel> vyn = camera.dynamicCast<CameraControlVynModel>();
        // Other kinds of camera are skipped without advancing k, so units stay consecutive: if the
        // second of three cameras is skipped, the third gets unit 1.
        if (!vyn)
            continue;
        // k rises by one per accepted camera, so the pool never lacks more than one unit here.
        if (m_pool.size() < k + 1) {
            auto* unit = new CameraControlUnitVyn(m_canvas);
            unit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
            connect(unit, &CameraControlUnitVyn::showColourPanelRequest, this, &CameraControlView::showColourPanel);
            m_pool.append(unit);
        }
        CameraControlUnitVyn* unit = m_pool[k];
        unit->connectToCameraModel(m_model);
        unit->connectToCameraVynModel(vyn);
        unit->connectToCameraColourModel(m_model->getColourModelAtIndex(vyn->inputIndex()));
        // Adding the unit to the row also makes it a child of the canvas again, which brings it
        // back into the scene.
        m_canvas->rowLayout()->addItem(unit);
        m_pairs.append(qMakePair(camera.data(), static_cast<CameraControlUnit*>(unit)));
        m_selectedConnections << connect(camera.data(), &CameraControlCameraModel::selectedChanged, this,
                                         &CameraControlView::cameraModelSelected);
        ++k;
    }
    if (!cameras.isEmpty())
        m_model->flush();
    updateLayout();
    setUpdatesEnabled(true);
}

// Fits the scene, the camera bar and the canvas to the view. It does nothing during a panel
// animation, which sets the scene rectangle itself; both finished slots call this once the
// animation is over.
void CameraControlView::updateLayout()
{
    if (m_panelAnimation)
        return;
    const int w = width();
    const int h = height();
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Brings the row up to date first, so that the size hint below reflects the items now in it.
    m_canvas->rowLayout()->activate();
    const double canvasWidth = m_canvas->effectiveSizeHint(Qt::PreferredSize).width();
    // Height is given up to the scroll bar only if the row is wider than the view. In an 800 by
    // 600 view with a 16 pixel bar, a 1200 pixel canvas gives a scene 584 high and a 700 pixel
    // canvas one 600 high.
    const int r = canvasWidth > w ? s : 0;
    if (!m_panel) {
        m_scene->setSceneRect(0, 0, canvasWidth, h - r);
    } else {
        const QRectF current = m_scene->sceneRect();
        // With a panel open the scene is exactly as wide as the view and keeps its origin, which
        // leaves nothing to scroll.
        m_scene->setSceneRect(current.x(), current.y(), w, h - r);
    }
    updateAuxBarLayout();
    // The scroll bar's height is reserved below the row whether or not the bar is showing, so
    // units keep their height when it comes and goes.
    m_canvas->rowLayout()->setContentsMargins(1, 0, 1, s);
    m_canvas->setPreferredHeight(h - m_auxBar->preferredHeight());
    m_canvas->adjustSize();
}

// Moves the camera bar to the scene point at the view's top left corner, which makes it look
// fixed. It has to run after every scroll and every change of the scene rectangle.
void CameraControlView::updateAuxBarLayout()
{
    m_auxBar->setPos(mapToScene(0, 0));
    m_auxBar->setPreferredWidth(width());
    m_auxBar->adjustSize();
}

void CameraControlView::scrollContentsBy(int dx, int dy)
{
    // Painting is off until the camera bar is back in place; otherwise it could be seen shifted
    // along with the contents.
    setUpdatesEnabled(false);
    CustomGraphicsView::scrollContentsBy(dx, dy);
    updateAuxBarLayout();
    setUpdatesEnabled(true);
}

void CameraControlView::resizeEvent(QResizeEvent* event)
{
    CustomGraphicsView::resizeEvent(event);
    // The panel takes up the whole change in width, the unit beside it none: a view going from
    // 1000 to 1100 widens the panel by 100. A negative last width means no size has been recorded
    // yet.
    if (m_panel && m_lastSize.width() >= 0)
        m_panel->setPreferredWidth(m_panel->preferredWidth() + (event->size().width() - m_lastSize.width()));
    m_lastSize = event->size();
    updateLayout();
}

void CameraControlView::showEvent(QShowEvent* event)
{
    CustomGraphicsView::showEvent(event);
    m_lastSize = size();
    updateLayout();
}

// Presses are dropped while the panel opens or closes, since the controls are moving under the
// pointer. The release, double-click and key handlers below follow the same rule.
void CameraControlView::mousePressEvent(QMouseEvent* event)
{
    if (!m_panelAnimation)
        CustomGraphicsView::mousePressEvent(event);
}

void CameraControlView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_panelAnimation)
        CustomGraphicsView::mouseReleaseEvent(event);
}

void CameraControlView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_panelAnimation)
        CustomGraphicsView::mouseDoubleClickEvent(event);
}

void CameraControlView::keyPressEvent(QKeyEvent* event)
{
    if (!m_panelAnimation)
        CustomGraphicsView::keyPressEvent(event);
}

void CameraControlView::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_panelAnimation)
        CustomGraphicsView::keyReleaseEvent(event);
}

// ---- selection and focus ------------------------------------------------------------------------

void CameraControlView::cameraModelSelected(bool selected)
{
    if (!selected)
        return;
    // All cameras share this slot, so the sender tells which one was selected; a direct call has
    // no sender and does nothing.
    auto* camera = qobject_cast<CameraControlCameraModel*>(sender());
    if (!camera)
        return;
    for (const auto& p : m_pairs)
        if (p.first == camera) {
            // A control held on another camera's unit or panel lets go before the page moves.
            QGraphicsItem* grabber = m_scene->mouseGrabberItem();
            CameraControlUnit* holder = grabber ? unitOf(grabber) : nullptr;
            if (holder && holder != p.second)
                endHolds();
            focusOnCCU(p.second, camera->locked());
            return;
        }
}

// Finds the camera unit an item belongs to by climbing its parents. The panel is a child of the
// canvas, not of its unit, so it is matched separately and counts as its owner's. Returns null for
// items outside both, such as the camera bar.
CameraControlUnit* CameraControlView::unitOf(QGraphicsItem* item) const
{
    for (QGraphicsItem* i = item; i; i = i->parentItem()) {
        if (m_panel && i == m_panel)
            return m_panel->parentCCU();
        if (auto* unit = qobject_cast<CameraControlUnit*>(i->toGraphicsObject()))
            return unit;
    }
    return nullptr;
}

void CameraControlView::endHolds()
{
    // Mouse grabs stack up in a scene, and releasing one can hand the mouse back to the grabber
    // before it, hence the loop.
    while (QGraphicsItem* grabber = m_scene->mouseGrabberItem())
        grabber->ungrabMouse();
}

bool CameraControlView::event(QEvent* event)
{
    // Hidden or disabled while held: the hold ends there.
    if (SliderHandleGrab::endsHold(this, event))
        endHolds();
    return CustomGraphicsView::event(event);
}

// Builds a panel for the unit and places it just right of it; index is the unit's place in the
// row. Any earlier panel must already be deleted, because m_panel is overwritten.
CameraControlColourAdjustFull* CameraControlView::createPanel(CameraControlUnitVyn* unit, int index)
{
    auto* panel = new CameraControlColourAdjustFull(unit, m_canvas);
    // Without this the panel's own minimum would keep the animation from starting at width 0.
    panel->setMinimumSize(0, 0);
    panel->connectToCameraModel(m_model);
    panel->connectToCameraColourModel(m_model->getColourModelAtIndex(unit->cameraIndex()));
    connect(panel, &CameraControlColourAdjustFull::colourCategoryChanged, unit->compactColourControl(),
            &CameraControlColourAdjust::setColourCategory);
    m_panel = panel;
    m_canvas->rowLayout()->insertItem(index + 1, panel);
    return panel;
}

// Position of an item in the row, or -1 if it is not there.
static int layoutIndex(QGraphicsLinearLayout* layout, const QGraphicsLayoutItem* item)
{
    for (int i = 0; i < layout->count(); ++i)
        if (layout->itemAt(i) == item)
            return i;
    return -1;
}

// Brings a unit into view. If a panel is open and the camera is not locked, the panel moves to
// this unit at once, without animation. If the camera is locked, the panel starts closing. In that
// case, and when no panel is open, the view scrolls just far enough.
void CameraControlView::focusOnCCU(CameraControlUnit* unit, bool locked)
{
    if (!unit)
        return;
    auto* vyn = qobject_cast<CameraControlUnitVyn*>(unit);
    if (vyn && m_panel && !locked) {
        finishPanelAnimationNow();
    }
    // Tested again because finishing a closing animation deletes the panel; the code then carries
    // on with plain scrolling.
    if (vyn && m_panel && !locked) {
        if (m_panel->parentCCU())
            m_panel->parentCCU()->setExpandButtonChecked(false);
        const QSizeF oldSize = m_panel->size();
        deletePanel();
        // Looked up only after the old panel is gone, as its removal shifts the units to its
        // right: in the row A, panel, B, unit B moves from 2 to 1.
        const int i = layoutIndex(m_canvas->rowLayout(), unit);
        if (i < 0)
            return;
        CameraControlColourAdjustFull* panel = createPanel(vyn, i);
        panel->setPreferredSize(oldSize);
        vyn->setExpandButtonChecked(true);
        m_canvas->rowLayout()->activate();
        m_canvas->adjustSize();
        const QRectF r = m_scene->sceneRect();
        // Starts one pixel before the unit, so that the unit stands at the left edge with its
        // divider showing.
        m_scene->setSceneRect(unit->geometry().x() - 1, r.y(), r.width(), r.height());
        updateAuxBarLayout();
        return;
    }
    if (m_panel) {
        CameraControlUnitVyn* owner = m_panel->parentCCU();
        showColourPanel(false, owner);
        if (owner)
            owner->setExpandButtonChecked(false);
    }

    const double L = visibleLeft();
    const double W = width();
    const QRectF g = unit->geometry();
    QRectF from, to;
    // The unit is cut off on the left: the rectangle slides from the visible left edge to the
    // unit's own place.
    if (L > g.x()) {
        from = QRectF(L, g.y(), g.width(), g.height());
        // Already fully visible, including the divider pixel on its right.
        to = g;
    } else if (g.x() + g.width() + 1 <= L + W) {
        return;
    } else {
        // Starts at the visible right edge, where nothing needs scrolling yet. With 0 to 800
        // visible and a 200 pixel unit at 900, it runs from 600 to 901 and ends with the view
        // scrolled to 301, the extra pixel showing the divider.
        from = QRectF(L + W - g.width(), g.y(), g.width(), g.height());
        to = g.translated(1, 0);
    }
    // Two scroll animations at once would pull the view in different directions.
    if (m_focusAnimation)
        delete m_focusAnimation.data();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kFocusAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, &CameraControlView::ccuFocusAnimationValueChanged);
    m_focusAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Zero margins make each step scroll only as far as the moving rectangle requires.
void CameraControlView::ccuFocusAnimationValueChanged(QVariant value) { ensureVisible(value.toRectF(), 0, 0); }

// ---- the colour panel ---------------------------------------------------------------------------

void CameraControlView::showColourPanel(bool show, CameraControlUnitVyn* unit)
{
    if (!unit)
        return;
    const double W = width();
    if (show) {
        const int i = layoutIndex(m_canvas->rowLayout(), unit);
        if (i < 0)
            return;
        // An earlier panel goes first, even if it belongs to the same unit, so the new one always
        // grows from width 0.
        finishPanelAnimationNow();
        if (m_panel) {
            if (m_panel->parentCCU() && m_panel->parentCCU() != unit)
                m_panel->parentCCU()->setExpandButtonChecked(false);
            deletePanel();
        }
        const double unitHeight = unit->size().height();
        const double finalWidth = W - (unit->size().width() + 3);
        // The index is looked up again, since deleting an earlier panel may have moved the unit.
        CameraControlColourAdjustFull* panel = createPanel(unit, layoutIndex(m_canvas->rowLayout(), unit));
        panel->setPreferredSize(0, unitHeight);

        auto* group = new QParallelAnimationGroup(this);
        connect(group, &QAbstractAnimation::finished, this, &CameraControlView::expandColourPanelFinished);
        auto* width = new QPropertyAnimation(panel, "preferredSize", group);
        width->setDuration(kPanelAnimationMs);
        width->setStartValue(QSizeF(0, unitHeight));
        width->setEndValue(QSizeF(finalWidth, unitHeight));
        connect(width, &QVariantAnimation::valueChanged, this, &CameraControlView::panelAnimationValueChanged);
        group->addAnimation(width);

        const QRectF sr = m_scene->sceneRect();
        auto* sceneAnimation = new QVariantAnimation(group);
        sceneAnimation->setDuration(kPanelAnimationMs);
        // The scene first shrinks to exactly the visible part, so nothing appears to move, then
        // slides until the unit stands at the left edge. From a visible left of 300 with the unit
        // at 501, the origin runs from 300 to 500 while the panel widens.
        const QRectF start(visibleLeft(), sr.y(), W, sr.height());
        sceneAnimation->setStartValue(start);
        sceneAnimation->setEndValue(QRectF(unit->geometry().x() - 1, sr.y(), W, sr.height()));
        connect(sceneAnimation, &QVariantAnimation::valueChanged, this, &CameraControlView::sceneAnimationValueChanged);
        group->addAnimation(sceneAnimation);
        m_scene->setSceneRect(start);
        updateAuxBarLayout();

        // Holds the panel's contents at full width, so that they are uncovered as the panel widens
        // and not squeezed into it. The limit is lifted when the animation ends.
        if (QGraphicsLayout* l = panel->layout())
            l->setMinimumWidth(finalWidth);
        m_panelAnimation = group;
        m_panelAnimationExpands = true;
        group->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }

    if (!m_panel)
        return;
    if (m_panelAnimation) {
        if (!m_panelAnimationExpands)
            return; // already closing
        // An opening panel is brought to full width first, so closing starts from a settled size.
        finishPanelAnimationNow();
    }
    auto* group = new QParallelAnimationGroup(this);
    connect(group, &QAbstractAnimation::finished, this, &CameraControlView::contractColourPanelFinished);
    const QSizeF panelSize = m_panel->size();
    auto* width = new QPropertyAnimation(m_panel, "preferredSize", group);
    width->setDuration(kPanelAnimationMs);
    width->setStartValue(panelSize);
    width->setEndValue(QSizeF(0, panelSize.height()));
    connect(width, &QVariantAnimation::valueChanged, this, &CameraControlView::panelAnimationValueChanged);
    group->addAnimation(width);

    const QRectF sr = m_scene->sceneRect();
    const double canvasWidth = m_canvas->effectiveSizeHint(Qt::PreferredSize).width();
    auto* sceneAnimation = new QVariantAnimation(group);
    sceneAnimation->setDuration(kPanelAnimationMs);
    sceneAnimation->setStartValue(sr);
    // The scene returns to origin 0 at the width the row will have without the panel and its
    // spacing pixel, but no narrower than the view. A 2748 pixel canvas with a 747 pixel panel
    // ends at 2000.
    sceneAnimation->setEndValue(
        QRectF(0, sr.y(), std::max(W, canvasWidth - panelSize.width() - 1), sr.height()));
    connect(sceneAnimation, &QVariantAnimation::valueChanged, this, &CameraControlView::sceneAnimationValueChanged);
    group->addAnimation(sceneAnimation);

    if (QGraphicsLayout* l = m_panel->layout())
        l->setMinimumWidth(panelSize.width());
    m_panelAnimation = group;
    m_panelAnimationExpands = false;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Settles the opened panel. The group deletes itself, so only the pointer is cleared, and this
// comes first because updateLayout returns early while it is set.
void CameraControlView::expandColourPanelFinished()
{
    m_panelAnimation = nullptr;
    if (m_panel) {
        if (QGraphicsLayout* l = m_panel->layout())
            l->setMinimumWidth(0);
        // A resize during the animation: the panel still fills the view beside its unit.
        m_panel->setPreferredWidth(panelFinalWidth());
        // The row must be laid out anew before the unit's position is read for the scene
        // rectangle.
        m_canvas->rowLayout()->activate();
        if (CameraControlUnitVyn* unit = m_panel->parentCCU()) {
            const QRectF r = m_scene->sceneRect();
            m_scene->setSceneRect(unit->geometry().x() - 1, r.y(), width(), r.height());
        }
    }
    updateLayout();
}

void CameraControlView::contractColourPanelFinished()
{
    m_panelAnimation = nullptr;
    deletePanel();
    updateLayout();
}

// The canvas sits directly in the scene with no layout around it, so it has to be resized by hand
// as the panel's width changes.
void CameraControlView::panelAnimationValueChanged(QVariant) { m_canvas->adjustSize(); }

void CameraControlView::sceneAnimationValueChanged(QVariant value)
{
    const QRectF r = value.toRectF();
    const QRectF current = m_scene->sceneRect();
    // The width is applied at the current origin before the origin moves, so the shift happens in
    // a scene that already has its new width.
    m_scene->setSceneRect(current.x(), current.y(), r.width(), current.height());
    m_scene->setSceneRect(r);
    updateAuxBarLayout();
}

// ---- CameraControlContainer ---------------------------------------------------------------------

CameraControlContainer::CameraControlContainer(QWidget* parent, CameraControlModel* model)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraPage"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_view = new CameraControlView(this, model);
    m_view->move(0, 0);
    // Created after the view, so these siblings lie on top of it.
    m_leftShadow = new ShadowOverlay(0, this);
    m_rightShadow = new ShadowOverlay(1, this);
    QScrollBar* bar = m_view->horizontalScrollBar();
    // The range changes without a scroll when cameras come or go or the window is resized, and the
    // shadows depend on both.
    connect(bar, &QScrollBar::valueChanged, this, &CameraControlContainer::updateScrollAreaShadowDepth);
    connect(bar, &QScrollBar::rangeChanged, this, &CameraControlContainer::updateScrollAreaShadowDepth);
}

// Detaches the switcher while the view still exists; the model may be the shared instance, which
// can live on after this page.
CameraControlContainer::~CameraControlContainer() { m_view->setSwitcher(nullptr); }

void CameraControlContainer::setSwitcher(IVynSwitcher* switcher) { m_view->setSwitcher(switcher); }

void CameraControlContainer::resizeEvent(QResizeEvent* event)
{
    // The view is resized before the shadows are placed, as their depth is read from its scroll
    // bar.
    m_view->resize(event->size());
    QWidget::resizeEvent(event);
    updateLayout();
}

void CameraControlContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void CameraControlContainer::updateLayout()
{
    const int top = CameraControlView::kAuxBarHeight;
    // Shadows start below the camera bar, and a page shorter than that bar gives them height 0
    // instead of a negative one.
    const int h = std::max(0, height() - top);
    m_leftShadow->setGeometry(0, top, kShadowWidth, h);
    m_rightShadow->setGeometry(width() - kShadowWidth, top, kShadowWidth, h);
    updateScrollAreaShadowDepth();
}

// Sets each shadow from the distance still to scroll on its side, so it vanishes at that end. The
// divisor is a twentieth of the range but at least 45, which also avoids dividing by zero when
// nothing scrolls. With a maximum of 2000 it is 100, so a position of 50 gives 0.5 on the left and
// 19.5 on the right.
void CameraControlContainer::updateScrollAreaShadowDepth()
{
    const QScrollBar* bar = m_view->horizontalScrollBar();
    const double d = std::max(45.0, 0.05 * bar->maximum());
    m_leftShadow->setDepth(bar->value() / d);
    m_rightShadow->setDepth((bar->maximum() - bar->value()) / d);
}
