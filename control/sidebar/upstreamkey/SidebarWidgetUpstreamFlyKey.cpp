/*
 * Implements the flying key controls: position, size and rotation, the key frame buttons with
 * their rate, the run-to-infinity grid, and the section that puts them under one Flying Key tick
 * box. Each part takes the flying key from the model it is given, listens to its reports and sends
 * user actions back to it. The transform and key frame parts append to connection lists, so they
 * need a disconnect before they are connected again; the infinity grid disconnects itself first.
 * Run buttons light up from the reported running state, and the key frame and infinity buttons
 * listen to the same report, each picking out its own targets.
 */
#include "SidebarWidgetUpstreamFlyKey.h"

#include "ColourPalette.h"
#include "SidebarLabels.h"
#include "SidebarModelUpstreamKey.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// Ends every connection in the list and empties it, so the list can be filled again for the next
// model. Qt lets disconnect be called on a connection whose sender or receiver is already gone; it
// just returns false.
void SidebarDisconnectAll(SidebarConnections& connections)
{
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    connections.clear();
}

// ---- Transform -----------------------------------------------------------------------------

SidebarWidgetUpstreamFlyKeyTransform::SidebarWidgetUpstreamFlyKeyTransform(QWidget* parent)
    : QWidget(parent),
      m_position(new SidebarFragmentLabelXYSpinBox(tr("Position:", "upstream key"), this)),
      m_size(new SidebarFragmentLabelXYSpinBox(tr("Size:", "upstream key"), this)),
      m_rotation(new SidebarFragmentRotation(this))
{
    // Starting limits for an unbound control. Position keeps this range in this class, while
    // connectToModel sets the size range again to suit the key.
    m_position->setRange(-1000, 1000, -1000, 1000);
    m_position->setIncrement(1, 1);
    m_position->setLinkEnabled(false);
    m_size->setLinkEnabled(true);
    m_size->setIncrement(0.01, 0.01);
    m_size->setRange(0, 99.99, 0, 99.99);
    m_size->setDecimals(2, 2);

    auto* box = new QVBoxLayout(this);
    // The 16 pixel left margin is the indent that pages rely on when they place this widget in
    // their first grid column.
    box->setContentsMargins(16, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_position);
    box->addSpacing(10);
    box->addWidget(m_size);
    box->addSpacing(10);
    box->addWidget(m_rotation);
    for (SidebarWidgetFragmentBase* f : {static_cast<SidebarWidgetFragmentBase*>(m_position),
                                         static_cast<SidebarWidgetFragmentBase*>(m_size),
                                         static_cast<SidebarWidgetFragmentBase*>(m_rotation)})
        f->updateLayout();
}

void SidebarWidgetUpstreamFlyKeyTransform::connectToModel(SidebarModelUpstreamKey* model)
{
    // A null model and a model without a flying key are treated alike: nothing is connected, and
    // the ranges and enabled state stay as they were.
    SidebarModelUpstreamFlyKey* fly = model ? model->flyKey() : nullptr;
    if (!fly)
        return;
    m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::positionChanged, m_position,
                             &SidebarFragmentLabelXYSpinBox::setValue);
    m_connections << connect(m_position, &SidebarFragmentLabelXYSpinBox::valueChanged, fly,
                             &SidebarModelUpstreamFlyKey::userSetPosition);
    m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::sizeChanged, m_size,
                             &SidebarFragmentLabelXYSpinBox::setValue);
    m_connections << connect(m_size, &SidebarFragmentLabelXYSpinBox::valueChanged, fly,
                             &SidebarModelUpstreamFlyKey::userSetSize);
    // A key that cannot rotate gets no rotation connections in either direction, and its control
    // is disabled below. setEnabled runs in both cases, so the control comes back when the page
    // later moves to a key that can rotate.
    const bool canRotate = fly->getCanRotate();
    if (canRotate) {
        m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::rotationChanged, m_rotation,
                                 &SidebarFragmentRotation::setValue);
        m_connections << connect(m_rotation, &SidebarFragmentRotation::valueChanged, fly,
                                 &SidebarModelUpstreamFlyKey::userSetRotation);
    }
    // sizeLinkChanged is this widget's own signal, used as an input: the owner feeds the model's
    // link state into it and it reaches the size control here. userSizeLinkChanged carries the
    // user's click out the other way.
    m_connections << connect(this, &SidebarWidgetUpstreamFlyKeyTransform::sizeLinkChanged, m_size,
                             &SidebarFragmentLabelXYSpinBox::setLink);
    m_connections << connect(m_size, &SidebarFragmentLabelXYSpinBox::userLinkChanged, this,
                             &SidebarWidgetUpstreamFlyKeyTransform::userSizeLinkChanged);
    m_rotation->setEnabled(canRotate);
    // Both ranges are set explicitly, so a control narrowed to 0 to 1 for one key opens up again
    // to 99.99 for the next one that can scale up.
    if (fly->getCanScaleUp())
        m_size->setRange(0, 99.99, 0, 99.99);
    else
        m_size->setRange(0, 1, 0, 1);
}

void SidebarWidgetUpstreamFlyKeyTransform::disconnectFromModel(SidebarModelUpstreamKey*)
{
    SidebarDisconnectAll(m_connections);
}

// ---- Run-to-infinity buttons ---------------------------------------------------------------

const SidebarWidgetInfiniteButtons::Info SidebarWidgetInfiniteButtons::kInfButtonInfo[10] = {
    {4, "1", 0, 0, 1},     // top left
    {8, "2", 0, 1, 2},     // top centre
    {16, "3", 0, 3, 1},    // top right
    {32, "4", 1, 0, 1},    // middle left
    {2, "5a", 1, 1, 1},    // centre of key
    {64, "5b", 1, 2, 1},   // middle centre
    {128, "6", 1, 3, 1},   // middle right
    {256, "7", 2, 0, 1},   // bottom left
    {512, "8", 2, 1, 2},   // bottom centre
    {1024, "9", 2, 3, 1},  // bottom right
};

SidebarWidgetInfiniteButtons::SidebarWidgetInfiniteButtons(QWidget* parent) : SidebarWidgetButtonGrid(parent)
{
    QList<ButtonInfo> buttons;
    // A button's index is its position in the table, and the click and running handlers use that
    // index to find the key frame. The grid has four columns: the middle row fills them with four
    // buttons, while the top and bottom centre buttons span two.
    for (const Info& row : kInfButtonInfo) {
        // The first arg call replaces %1, the lowest marker, and leaves %2 for the button state.
        // For the row with image "5a", base.arg("Default") then gives
        // ":/Sidebar_Infinite_5a_Default.png".
        const QString base = (QStringLiteral(":/") + QStringLiteral("Sidebar_Infinite_%1_%2.png")).arg(QLatin1String(row.image));
        ButtonInfo b;
        b.normal = SwitcherPixmap(base.arg(QStringLiteral("Default")));
        b.checked = SwitcherPixmap(base.arg(QStringLiteral("Active")));
        b.hover = SwitcherPixmap(base.arg(QStringLiteral("Hover")));
        b.pressed = SwitcherPixmap(base.arg(QStringLiteral("Push")));
        b.disabled = SwitcherPixmap(base.arg(QStringLiteral("Disabled")));
        b.row = row.row;
        b.column = row.column;
        b.rowSpan = 1;
        b.columnSpan = row.columnSpan;
        buttons << b;
    }
    setup(buttons);
    connect(this, &SidebarWidgetButtonGrid::buttonClicked, this, &SidebarWidgetInfiniteButtons::onButtonClicked);
}

void SidebarWidgetInfiniteButtons::connectToModel(SidebarModelUpstreamFlyKey* fly)
{
    // Dropping the previous key first means there is at most one running-state connection, however
    // often this is called. Passing null just leaves the grid unbound.
    disconnectFromModel();
    m_fly = fly;
    if (m_fly)
        m_connection = connect(fly, &APIKeyFlyKeyParametersCallback::isRunningChanged, this,
                               &SidebarWidgetInfiniteButtons::onIsRunningChanged);
}

void SidebarWidgetInfiniteButtons::disconnectFromModel()
{
    // A default or already ended connection tests false, so calling this twice, or before any
    // connect, does nothing harmful.
    if (m_connection)
        disconnect(m_connection);
    m_connection = QMetaObject::Connection();
    m_fly.clear();
}

void SidebarWidgetInfiniteButtons::onButtonClicked(int index)
{
    // Rejects an index outside the ten table rows, and a click while no key is bound.
    if (index < 0 || index >= 10 || !m_fly)
        return;
    // For example, index 9 is the bottom right button and asks for key frame 1024.
    m_fly->userRunToKeyFrame(kInfButtonInfo[index].keyFrame);
}

void SidebarWidgetInfiniteButtons::onIsRunningChanged(bool isRunning, VynSwitcherFlyKeyFrame keyFrame)
{
    // Every button is set on each report, so the previous one goes out when another lights up. The
    // key frame values in the table are all different, so at most one is checked; a stopped run,
    // or a run to a target outside the table, clears all ten.
    for (int i = 0; i < 10; ++i)
        setChecked(i, isRunning && keyFrame == kInfButtonInfo[i].keyFrame);
}

// ---- Key frames ----------------------------------------------------------------------------

SidebarWidgetUpstreamFlyKeyFrame::SidebarWidgetUpstreamFlyKeyFrame(QWidget* parent)
    : QWidget(parent),
      m_setA(new StyledPushButton(tr("Set A", "upstream key"), this)),
      m_setB(new StyledPushButton(tr("Set B", "upstream key"), this)),
      m_runA(new StyledPushButton(tr("A", "upstream key"), this)),
      m_runB(new StyledPushButton(tr("B", "upstream key"), this)),
      m_runFull(new StyledPushButton(tr("Full", "upstream key"), this)),
      m_rate(new SidebarRateEdit(this)),
      m_infinite(new SidebarWidgetInfiniteButtons(this))
{
    // Set before the layout is built, because the space for the painted title is measured with
    // this font, and paintEvent draws with it too.
    setFont(SwitcherFont(9, 1, false));
    // Checkable so that onIsRunningChanged can show which run is in progress; the two Set buttons
    // have no such state.
    for (StyledPushButton* b : {m_runA, m_runB, m_runFull})
        b->setCheckable(true);

    const QFontMetrics fm(m_setA->font());
    // Both Set buttons share the width of the longer translated text. Texts up to 38 pixels give
    // 58, the same as the A and B buttons, and a 45 pixel text gives 65.
    const int setWidth =
        std::max({38, fm.horizontalAdvance(m_setA->text()), fm.horizontalAdvance(m_setB->text())}) + 20;
    m_setA->setFixedSize(setWidth, 27);
    m_setB->setFixedSize(setWidth, 27);
    m_runFull->setFixedSize(std::max(38, fm.horizontalAdvance(m_runFull->text())) + 20, 27);
    m_runA->setFixedSize(58, 27);
    m_runB->setFixedSize(58, 27);
    for (StyledPushButton* b : {m_setA, m_setB, m_runA, m_runB, m_runFull})
        b->setContentsMargins(10, 0, 10, 0);

    auto* keyframeLabel = new SidebarWidgetLabel(LabelCaption, this);
    keyframeLabel->setText(tr("Keyframe:", "upstream key"));
    auto* rateLabel = new SidebarWidgetRateEditLabel(LabelText, this);
    rateLabel->setText(tr("Rate:", "upstream key"));
    rateLabel->setTarget(m_rate);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 15, 16, 15);
    box->setSpacing(0);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->addWidget(keyframeLabel, 0, 0);
    grid->addWidget(rateLabel, 0, 1);
    auto* setRow = new QHBoxLayout;
    setRow->setSpacing(10);
    setRow->setContentsMargins(0, 0, 0, 0);
    setRow->addWidget(m_setA);
    setRow->addWidget(m_setB);
    setRow->addStretch();
    grid->addLayout(setRow, 1, 0);
    grid->addWidget(m_rate, 1, 1);
    grid->setColumnMinimumWidth(2, 16);
    box->addLayout(grid);

    box->addSpacing(12);
    // Leaves room above the run buttons for the frame and the "Run To:" title, which paintEvent
    // draws and the layout knows nothing about. The frame starts 12 pixels above the buttons and
    // the title rises two thirds of a line higher: a line spacing of 12 gives 8 + 12 = 20 pixels.
    // Change this together with the offsets in paintEvent.
    box->addSpacing((2 * QFontMetrics(font()).lineSpacing()) / 3 + 12);
    auto* runRow = new QHBoxLayout;
    runRow->addStretch();
    runRow->addWidget(m_runA);
    runRow->addSpacing(6);
    runRow->addWidget(m_runB);
    runRow->addSpacing(6);
    runRow->addWidget(m_runFull);
    runRow->addStretch();
    box->addLayout(runRow);
    box->addSpacing(9);
    box->addSpacing(18);
    auto* infLabel = new SidebarWidgetLabel(LabelText, this);
    infLabel->setText(tr("Run To Infinite:", "upstream key"));
    box->addWidget(infLabel, 0, Qt::AlignHCenter);
    box->addSpacing(10);
    box->addWidget(m_infinite, 0, Qt::AlignHCenter);
}

void SidebarWidgetUpstreamFlyKeyFrame::connectToModel(SidebarModelUpstreamKey* model)
{
    SidebarModelUpstreamFlyKey* fly = model ? model->flyKey() : nullptr;
    // Without a flying key the stored pointer is cleared, so the button handlers do nothing, and
    // the infinity grid is released as well.
    if (!fly) {
        m_fly.clear();
        m_infinite->disconnectFromModel();
        return;
    }
    // The buttons act on pressed, not clicked, so a store or run is sent as soon as the button
    // goes down.
    m_connections << connect(m_setA, &QAbstractButton::pressed, this, &SidebarWidgetUpstreamFlyKeyFrame::setAPressed);
    m_connections << connect(m_setB, &QAbstractButton::pressed, this, &SidebarWidgetUpstreamFlyKeyFrame::setBPressed);
    m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::rateChanged, m_rate, &SidebarRateEdit::setFrames);
    m_connections << connect(m_rate, &SidebarRateEdit::framesChanged, fly, &SidebarModelUpstreamFlyKey::userSetRate);
    m_connections << connect(m_runA, &QAbstractButton::pressed, this, &SidebarWidgetUpstreamFlyKeyFrame::runToAPressed);
    m_connections << connect(m_runB, &QAbstractButton::pressed, this, &SidebarWidgetUpstreamFlyKeyFrame::runToBPressed);
    m_connections << connect(m_runFull, &QAbstractButton::pressed, this,
                             &SidebarWidgetUpstreamFlyKeyFrame::runToFullPressed);
    m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::isKeyFrameStoredChanged, this,
                             &SidebarWidgetUpstreamFlyKeyFrame::onIsKeyFrameStoredChanged);
    m_connections << connect(fly, &APIKeyFlyKeyParametersCallback::isRunningChanged, this,
                             &SidebarWidgetUpstreamFlyKeyFrame::onIsRunningChanged);
    m_infinite->connectToModel(fly);
    m_fly = fly;
}

void SidebarWidgetUpstreamFlyKeyFrame::disconnectFromModel(SidebarModelUpstreamKey*)
{
    SidebarDisconnectAll(m_connections);
    // The infinity grid holds its connection itself, outside m_connections, so it has to be
    // released separately.
    m_infinite->disconnectFromModel();
    m_fly.clear();
}

void SidebarWidgetUpstreamFlyKeyFrame::setAPressed()
{
    // Storing asks the key to save its current state as A. The Run button is not enabled here;
    // that waits for the stored report in onIsKeyFrameStoredChanged.
    if (m_fly)
        m_fly->userStoreAsKeyFrame(kKeyFrameA);
}

void SidebarWidgetUpstreamFlyKeyFrame::setBPressed()
{
    if (m_fly)
        m_fly->userStoreAsKeyFrame(kKeyFrameB);
}

void SidebarWidgetUpstreamFlyKeyFrame::runToAPressed()
{
    if (m_fly)
        m_fly->userRunToKeyFrame(kKeyFrameA);
}

void SidebarWidgetUpstreamFlyKeyFrame::runToBPressed()
{
    if (m_fly)
        m_fly->userRunToKeyFrame(kKeyFrameB);
}

void SidebarWidgetUpstreamFlyKeyFrame::runToFullPressed()
{
    if (m_fly)
        m_fly->userRunToKeyFrame(kKeyFrameFull);
}

void SidebarWidgetUpstreamFlyKeyFrame::onIsKeyFrameStoredChanged(VynSwitcherFlyKeyFrame keyFrame, bool stored)
{
    // A and B can be run to only once they are reported as stored, and are disabled again when
    // that is withdrawn. Other key frames are ignored, so Full is not affected by this report.
    if (keyFrame == kKeyFrameA)
        m_runA->setEnabled(stored);
    else if (keyFrame == kKeyFrameB)
        m_runB->setEnabled(stored);
}

void SidebarWidgetUpstreamFlyKeyFrame::onIsRunningChanged(bool isRunning, VynSwitcherFlyKeyFrame keyFrame)
{
    // All three are set on each report, so at most one stays lit. A run to an infinity position
    // turns them all off, and the grid lights its own button from the same signal.
    m_runA->setChecked(isRunning && keyFrame == kKeyFrameA);
    m_runB->setChecked(isRunning && keyFrame == kKeyFrameB);
    m_runFull->setChecked(isRunning && keyFrame == kKeyFrameFull);
}

void SidebarWidgetUpstreamFlyKeyFrame::paintEvent(QPaintEvent* event)
{
    {
        // The frame is worked out from the current button positions, so it follows the layout when
        // the buttons move or a longer translation widens Full. The inner braces end the painter
        // before the base class handler is called.
        const QRect frame(QPoint(m_runA->x() - 15, m_runA->y() - 12),
                          QPoint(m_runFull->geometry().right() + 16, m_runFull->geometry().bottom() + 10));
        const QString title = tr("Run To:", "upstream key");
        const QFontMetrics fm(font());
        const int w = fm.horizontalAdvance(title);
        const int h = fm.height();
        const int labelWidth = w + 16;
        // Places the title along the top edge. With frame.left() at 20, frame.right() at 240 and a
        // 44 pixel title, the label is 60 wide and the free space is 225 - 20 - 60 = 145, so it
        // starts at 20 + 72 = 92.
        const int left = frame.left() + ((frame.right() - 15) - frame.left() - labelWidth) / 2;
        // Two thirds of the title height lie above the frame's top edge, so the line would run
        // through the text if it were not clipped out there. For a height of 15, the label starts
        // 10 pixels above the edge.
        const QRect label(left, frame.top() - (2 * h) / 3, labelWidth, h);

        QPainter p(this);
        SwitcherPainter sp(&p);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Cutting the label out of the clip region leaves a gap in the outline behind the title,
        // with no need to paint a background over it. The extra pixel to the right and below keeps
        // the clip from ending right on the outline.
        p.setClipRegion(QRegion(frame.adjusted(0, 0, 1, 1)).subtracted(QRegion(label)));
        sp.setPen(QPen(ColourPalette::kOwlGrey));
        sp.setBrush(Qt::NoBrush);
        sp.drawRoundedRectHQ(frame, 5, 5);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Clipping has to be off before the text is drawn, because the label is exactly the area
        // that was cut out.
        p.setClipping(false);
        p.setPen(isEnabled() ? ColourPalette::kSmokeGrey : ColourPalette::kWinterSkyGrey);
        p.setFont(font());
        p.drawText(label, Qt::AlignCenter, title);
    }
    QWidget::paintEvent(event);
}

// ---- The flying key section ----------------------------------------------------------------

SidebarWidgetUpstreamFlyKey::SidebarWidgetUpstreamFlyKey(QWidget* parent)
    : QWidget(parent),
      m_flyingKey(new SidebarWidgetPropertyCheckBox(tr("Flying Key", "upstream key"), this)),
      m_transform(new SidebarWidgetUpstreamFlyKeyTransform(this)),
      m_keyFrames(new SidebarWidgetUpstreamFlyKeyFrame(this))
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);
    grid->addWidget(m_flyingKey, 0, 1);
    grid->setRowMinimumHeight(1, 10);
    grid->addWidget(m_transform, 2, 0, 1, 3);
    grid->addWidget(m_keyFrames, 3, 0, 1, 3);
    // Signal-to-signal relays between the owner and the transform. They do not depend on a model,
    // so they are made once here and stay in place when disconnectFromModel runs.
    connect(m_transform, &SidebarWidgetUpstreamFlyKeyTransform::userSizeLinkChanged, this,
            &SidebarWidgetUpstreamFlyKey::userSizeLinkChanged);
    connect(this, &SidebarWidgetUpstreamFlyKey::sizeLinkChanged, m_transform,
            &SidebarWidgetUpstreamFlyKeyTransform::sizeLinkChanged);
}

void SidebarWidgetUpstreamFlyKey::connectToModel(SidebarModelUpstreamKey* model)
{
    // The children are called before the null check so that they also learn of a missing model or
    // flying key.
    m_transform->connectToModel(model);
    m_keyFrames->connectToModel(model);
    SidebarModelUpstreamFlyKey* fly = model ? model->flyKey() : nullptr;
    // Without a flying key the whole section is disabled, and Qt disables the child widgets with
    // it. Binding a key that has one enables it again, and onFlyOrCanFlyChanged then decides about
    // the separate parts.
    setEnabled(fly != nullptr);
    if (!fly)
        return;
    m_connections << connect(fly, &SidebarModelUpstreamFlyKey::flyOrCanFlyChanged, this,
                             &SidebarWidgetUpstreamFlyKey::onFlyOrCanFlyChanged);
    m_connections << SidebarConnectRequest(m_flyingKey, fly, &SidebarModelUpstreamFlyKey::userSetFly);
}

void SidebarWidgetUpstreamFlyKey::disconnectFromModel(SidebarModelUpstreamKey* model)
{
    m_transform->disconnectFromModel(model);
    m_keyFrames->disconnectFromModel(model);
    SidebarDisconnectAll(m_connections);
}

void SidebarWidgetUpstreamFlyKey::onFlyOrCanFlyChanged(bool fly, bool canFly)
{
    m_flyingKey->setChecked(fly);
    // A key that is flying but may no longer fly keeps a usable tick box, so the user can still
    // turn flying off. With fly true and canFly false, the box is ticked and enabled while the
    // transform and key frames are disabled; with both false, all three are disabled.
    m_flyingKey->setEnabled(canFly || fly);
    m_transform->setEnabled(canFly && fly);
    m_keyFrames->setEnabled(canFly && fly);
}
