/*
 * Ties the header and panels of one camera column to three models purely through signal
 * connections. Operator changes go from the panels straight into the models, and the models'
 * change signals come back into the panels' setters; the unit itself steps in only for lock,
 * highlight, clicks, copy and paste. Each bind keeps its connection handles in a list of its own,
 * so one model can be exchanged while the other two stay connected. Binding the lens model also
 * sets the camera index that copy and paste send, so it has to happen before those are used.
 */
#include "CameraControlUnit.h"

#include "CameraControlColourAdjust.h"
#include "CameraControlColourModel.h"
#include "CameraControlExposureIrisWidget.h"
#include "CameraControlHeader.h"
#include "CameraControlModel.h"
#include "CameraControlVynModel.h"
#include "ColourPalette.h"
#include "PopupMenus.h"

#include <QChildEvent>
#include <QGraphicsLinearLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- CameraControlUnit --------------------------------------------------------------------------

CameraControlUnit::CameraControlUnit(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags), m_header(new CameraControlHeader(this))
{
    // Equal minimum and maximum pin the height, so a layout that stretches its items cannot grow
    // or shrink the header.
    m_header->setMinimumHeight(48);
    m_header->setMaximumHeight(48);
    m_header->connectToEventFilter(this);
}

void CameraControlUnit::setIsHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    m_header->setIsHighlighted(highlighted);
    update();
}

// Sees events of the objects it is installed on before they do. The result comes from the base
// class, which does not consume the event, so buttons and sliders still work while their press
// also counts as a click on the unit.
bool CameraControlUnit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
        if (static_cast<QGraphicsSceneMouseEvent*>(event)->button() == Qt::LeftButton)
            emit clicked();
        break;
    // Graphics items receive scene mouse events, but widgets embedded in a proxy and the popup
    // menus receive plain QMouseEvents. Both kinds are needed for a press to count wherever it
    // lands.
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit clicked();
        break;
    // Sent while the child may still be under construction, so nothing beyond QObject may be used
    // on it here. With the filter installed, the child's own later children are announced through
    // this same case.
    case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child())
            child->installEventFilter(this);
        break;
    default:
        break;
    }
    return QGraphicsWidget::eventFilter(watched, event);
}

// Walks down through three separate relations, as Qt keeps QObject children, graphics child items
// and a proxy's embedded widget apart. An object reached by two routes is not filtered twice,
// because installing the same filter again only moves it to the front.
void CameraControlUnit::installFilterRecursively(QObject* object)
{
    // Null arrives from toGraphicsObject() for a plain graphics item and from a proxy without a
    // widget; the walk ends there. The unit must not become its own filter.
    if (!object || object == this)
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        installFilterRecursively(child);
    if (auto* item = qobject_cast<QGraphicsObject*>(object)) {
        for (QGraphicsItem* childItem : item->childItems())
            installFilterRecursively(childItem->toGraphicsObject());
        if (auto* proxy = qobject_cast<QGraphicsProxyWidget*>(object))
            installFilterRecursively(proxy->widget());
    }
}

// Draws the dividing line directly under the header. With the header 48 high the line lies at y =
// 48, which in the derived unit is the one-unit gap its layout leaves between header and colour
// panel; at width 300 it runs from x = 0 to 299.
void CameraControlUnit::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const double y = m_header->size().height();
    painter->setPen(ColourPalette::kBlack);
    painter->drawLine(QPointF(0, y), QPointF(size().width() - 1, y));
}

// ---- CameraControlUnitVyn -----------------------------------------------------------------------

CameraControlUnitVyn::CameraControlUnitVyn(QGraphicsItem* parent, Qt::WindowFlags flags)
    : CameraControlUnit(parent, flags)
{
    setPreferredWidth(300);
    // The fixed policy holds the column at the preferred width, while its height follows the space
    // the page gives it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_NoSystemBackground);

    m_colour = new CameraControlColourAdjust(this);
    m_colour->setPreferredHeight(45);
    m_exposure = new CameraControlExposureIrisWidget(this);
    m_exposure->setPreferredHeight(55);

    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addItem(m_header);
    layout->addItem(m_colour);
    layout->addItem(m_exposure);
    // The stretch factors share out what the header and the two gaps leave. At a height of 550
    // that is 550 - 48 - 2 = 500, so 225 for colour and 275 for exposure, as far as the panels'
    // own size limits allow.
    layout->setStretchFactor(m_colour, 45);
    layout->setStretchFactor(m_exposure, 55);
    setLayout(layout);

    // These links run between the unit and its own panel and last as long as the unit, so they are
    // kept out of the lists that the bind methods clear.
    connect(m_colour, &CameraControlColourAdjust::expandButtonClicked, this, &CameraControlUnitVyn::onShowColourPanel);
    connect(m_colour, &CameraControlColourAdjust::copySettings, this, &CameraControlUnitVyn::onCopySettings);
    connect(m_colour, &CameraControlColourAdjust::pasteSettings, this, &CameraControlUnitVyn::onPasteSettings);
    connect(m_colour, &CameraControlColourAdjust::pasteSettingsToAll, this,
            &CameraControlUnitVyn::onPasteSettingsToAll);
    m_colour->connectToEventFilter(this);
    m_exposure->connectToEventFilter(this);
    // The compact panel's menus are windows of their own, not children.
    for (ComboBoxPopupMenu* menu : {m_colour->resetMenu(), m_colour->settingsMenu()})
        installFilterRecursively(menu);
    // Has to come after the panels are built, since it walks the items that exist at this moment.
    // The header is among them, made by the base constructor.
    for (QGraphicsItem* child : childItems())
        installFilterRecursively(child->toGraphicsObject());
}

// Cuts the links to the models while the unit is still whole. The child panels are deleted later,
// in the base class destructors, when these lists no longer exist.
CameraControlUnitVyn::~CameraControlUnitVyn()
{
    dropAll(m_modelConnections);
    dropAll(m_vynConnections);
    dropAll(m_colourConnections);
}

// Disconnecting a handle whose model has already been destroyed does nothing, so a model may go
// before the unit does. Clearing the list keeps connectionCount() right and lets the next bind
// start from empty.
void CameraControlUnitVyn::dropAll(QList<QMetaObject::Connection>& connections)
{
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    connections.clear();
}

void CameraControlUnitVyn::connectToCameraModel(CameraControlModel* model)
{
    dropAll(m_modelConnections);
    if (!model)
        return;
    auto& l = m_modelConnections;
    using U = CameraControlUnitVyn;
    using M = CameraControlModel;
    l << connect(this, &U::copySettings, model, &M::copySettings);
    l << connect(this, &U::pasteSettings, model, &M::pasteSettings);
    l << connect(this, &U::pasteSettingsToAll, model, &M::pasteSettingsToAll);
    l << connect(model, &M::copyBufferHasContentChanged, m_colour, &CameraControlColourAdjust::setPasteMenuItemEnabled);
    // The signal reports only later changes, so the present state of the copy buffer is fetched
    // once by hand.
    m_colour->setPasteMenuItemEnabled(model->copyBufferHasContent());
}

// Only connection handles are kept, and the lambda holds a plain pointer, so the unit does not
// keep the model alive: the caller must hold a reference for as long as the binding is meant to
// work. When the model is destroyed, Qt removes the connections with it.
void CameraControlUnitVyn::connectToCameraVynModel(QSharedPointer<CameraControlVynModel> model)
{
    dropAll(m_vynConnections);
    if (!model)
        return;
    // Stays in place after a later unbind with null. Before the first bind it is -1, and copy and
    // paste would send that.
    m_cameraIndex = model->inputIndex();
    auto& l = m_vynConnections;
    using E = CameraControlExposureIrisWidget;
    using M = CameraControlVynModel;
    using C = CameraControlColourAdjust;
    using H = CameraControlHeader;
    using U = CameraControlUnitVyn;
    M* m = model.data();
    E* e = m_exposure;
    C* c = m_colour;
    H* h = m_header;
    l << connect(e, &E::autoFocusPressed, m, &M::userTriggerAutoFocus);               // 1
    l << connect(e, &E::gainChanged, m, &M::userChangeSensorGain);                    // 2
    l << connect(m, &M::sensorGainChanged, e, &E::setSensorGain);                     // 3
    l << connect(e, &E::ndFilterChanged, m, &M::userChangeSensorNDFilter);            // 4
    l << connect(m, &M::sensorNDFilterChanged, e, &E::setSensorNDFilter);             // 5
    l << connect(e, &E::shutterChanged, m, &M::userChangeExposure);                   // 6
    l << connect(m, &M::sensorExposureChanged, e, &E::setShutter);                    // 7
    l << connect(m, &M::framesPerSecondChanged, e, &E::setCameraFramesPerSecond);     // 8
    l << connect(m, &M::sensorExposureValuesChanged, e, &E::setShutterValues);        // 9
    l << connect(m, &M::sensorGainValuesChanged, e, &E::setDecibelValues);            // 10
    l << connect(m, &M::sensorNDFilterValuesChanged, e, &E::setNDFilterValues);       // 11
    l << connect(e, &E::whiteBalanceChanged, m, &M::userChangeManualWhiteBalance);    // 12
    l << connect(m, &M::manualWhiteBalanceChanged, e, &E::setWhiteBalance);           // 13
    l << connect(m, &M::manualWhiteBalanceValuesChanged, e, &E::setWhiteBalanceValues); // 14
    l << connect(e, &E::irisChanged, m, &M::userChangeAperture);                      // 15
    // The model stores a coarse value coming from here without emitting it again; the next link
    // carries only values set through setApertureCoarse() or replayed by flush().
    l << connect(e, &E::irisCoarseChanged, m, &M::userChangeApertureCoarse);          // 16
    l << connect(m, &M::apertureChanged, e, &E::setIris);                             // 17
    l << connect(m, &M::apertureCoarseChanged, e, &E::setIrisCoarse);                 // 18
    l << connect(e, &E::zoomSpeedChanged, m, &M::userChangeContinuousZoomSpeed);      // 19
    l << connect(e, &E::focusChanged, m, &M::userChangeFocus);                        // 20
    l << connect(m, &M::focusChanged, e, &E::setFocus);                               // 21
    // Together with the next link this forms a circle: header, model, onLockChanged(), header. It
    // ends in the model's setLocked(), which ignores a value equal to the one it has.
    l << connect(h, &H::lockChanged, m, &M::setLocked);                               // 22
    l << connect(m, &M::lockedChanged, this, &U::onLockChanged);                      // 23
    l << connect(m, &M::onAirChanged, h, &H::setOnAir);                               // 24
    l << connect(m, &M::onAirChanged, e, &E::setOnAir);                               // 25
    l << connect(m, &M::onAirChanged, c, &C::setOnAir);                               // 26
    l << connect(m, &M::nameChanged, h, &H::setName);                                 // 27
    // Names the base class slot, but the call is virtual and reaches the override below, so the
    // exposure panel is highlighted as well.
    l << connect(m, &M::selectedChanged, this, &CameraControlUnit::setIsHighlighted); // 28 (virtual)
    // One press can pass several filtered objects and emit clicked more than once; setSelected()
    // drops the repeats.
    l << connect(this, &CameraControlUnit::clicked, m, [m] { m->setSelected(true); }); // 29
    // Last, because it emits the lists of selectable values, which would be lost without the links
    // above. Lock, selection and coarse aperture are not part of it; they are replayed by the
    // model's flush().
    model->flushUISetup();
}

// Also needs the exposure panel, since the pedestal control sits there while its value, the black
// level, belongs to the colour model. As with the lens model, only raw pointers are held, so the
// caller keeps the model alive.
void CameraControlUnitVyn::connectToCameraColourModel(QSharedPointer<CameraControlColourModel> model)
{
    dropAll(m_colourConnections);
    if (!model)
        return;
    auto& l = m_colourConnections;
    using C = CameraControlColourAdjust;
    using E = CameraControlExposureIrisWidget;
    using K = CameraControlColourModel;
    K* k = model.data();
    C* c = m_colour;
    E* e = m_exposure;
    l << connect(c, &C::flushRequest, k, &K::flush);                                 // 1
    l << connect(c, &C::liftReset, k, [k] { k->userResetLift(); });                  // 2
    l << connect(c, &C::gammaReset, k, [k] { k->userResetGamma(); });                // 3
    l << connect(c, &C::gainReset, k, [k] { k->userResetGain(); });                  // 4
    l << connect(c, &C::liftYCbCrChanged, k, &K::userSetLiftYCbCr);                  // 5
    l << connect(c, &C::liftChanged, k, &K::userSetLift);                            // 6
    l << connect(c, &C::gammaYCbCrChanged, k, &K::userSetGammaYCbCr);                // 7
    l << connect(c, &C::gammaChanged, k, &K::userSetGamma);                          // 8
    l << connect(c, &C::gainYCbCrChanged, k, &K::userSetGainYCbCr);                  // 9
    l << connect(c, &C::gainChanged, k, &K::userSetGain);                            // 10
    l << connect(c, &C::detailLevelChanged, k, &K::userSetDetailLevel);              // 11
    l << connect(c, &C::colourBarsChanged, k, &K::userSetColourBars);                // 12
    l << connect(e, &E::pedistalChanged, k, &K::userChangeBlackLevel);               // 13
    l << connect(k, &K::blackLevelChanged, e, &E::setPedistal);                      // 14
    l << connect(k, &K::colourRangesChanged, c, &C::setColourWheelRanges);           // 15
    l << connect(k, &K::liftChanged, c, &C::setLift);                                // 16
    l << connect(k, &K::gammaChanged, c, &C::setGamma);                              // 17
    l << connect(k, &K::gainChanged, c, &C::setGain);                                // 18
    l << connect(k, &K::detailLevelChanged, c, [c](uint8_t level) { c->setDetailLevel(level); }); // 19
    l << connect(k, &K::colourBarsChanged, c, &C::setColourBarsEnabled);             // 20
    // Called with every link in place, so that whatever it emits can reach the panels.
    model->flushUISetup();
}

void CameraControlUnitVyn::setIsHighlighted(bool highlighted)
{
    CameraControlUnit::setIsHighlighted(highlighted);
    m_exposure->setIsHighlighted(highlighted);
}

// Also runs when flush() repeats an unchanged lock state. A repeat asks for nothing new, because
// the expand button is already unchecked by then. Unlocking enables the panels again but does not
// reopen the full colour panel.
void CameraControlUnitVyn::onLockChanged(bool locked)
{
    // The header is told but not disabled, as its lock control is the way back out of the locked
    // state.
    m_header->setLock(locked);
    m_exposure->setEnabled(!locked);
    if (locked && m_colour->isExpandButtonChecked()) {
        m_colour->setExpandButtonChecked(false);
        emit showColourPanelRequest(false, this);
    }
    m_colour->setEnabled(!locked);
}

void CameraControlUnitVyn::setExpandButtonChecked(bool checked) { m_colour->setExpandButtonChecked(checked); }

// Adds the unit itself to the request, so that a receiver serving several columns knows which
// camera is meant.
void CameraControlUnitVyn::onShowColourPanel(bool show) { emit showColourPanelRequest(show, this); }

// The index counts from zero and comes from the lens model's bind.
void CameraControlUnitVyn::onCopySettings() { emit copySettings(m_cameraIndex); }

void CameraControlUnitVyn::onPasteSettings() { emit pasteSettings(m_cameraIndex); }

void CameraControlUnitVyn::onPasteSettingsToAll() { emit pasteSettingsToAll(); }
