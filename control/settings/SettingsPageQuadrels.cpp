/*
 * Shows the switcher's recorders in cells, four to a page, and edits each one's address, input,
 * auto roll and offset. A cell keeps the values last reported apart from those in its controls, so
 * a report overwrites a control only if the operator has not changed it or the report is a replay.
 * Edits leave through send(), which remembers the value, and checkTaken() compares it with the
 * reports that follow until a time limit passes. updateConnectionStateUI() turns the connection
 * state, errors and notes into one picture, spinner and message. The page makes new cells on each
 * switcher hand-over.
 */
#include "SettingsPageQuadrels.h"

#include "ColourPalette.h"
#include "IPAddressEdit.h"
#include "LineWidgets.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherInputComboBox.h"
#include "SwitcherPager.h"
#include "VynSwitcherAPI.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// This and the next three are compared with the connection status; the two after them arrive
// through errorOccurred instead.
const uint32_t kNotConnected = VynFourCC("esnc");
const uint32_t kConnecting = VynFourCC("escg");
const uint32_t kConnected = VynFourCC("escd");
const uint32_t kIncompatible = VynFourCC("esic");
const uint32_t kInUse = VynFourCC("eeiu");
const uint32_t kDuplicateAddress = VynFourCC("eeda");
// Limit of the box and of what is sent. A larger reported delay is kept as reported but shown as
// 60.
const int kOffsetMaximum = 60;

// Accepts an empty text, "0", "7" and "45", but not "07". Numbers from 61 to 99 pass as well, so
// applyChanges limits the typed text itself.
const QRegularExpression kFramesRegExp(QStringLiteral("[1-9]?[0-9]?"));

// Shared by all cells and owned by the application object: the restart loop's next application
// object gets a new one.
const QValidator* framesValidator()
{
    // The QPointer becomes null when the application object deletes the validator, and the test
    // below then makes another.
    static QPointer<QRegularExpressionValidator> validator;
    if (!validator)
        validator = new QRegularExpressionValidator(kFramesRegExp, qApp);
    return validator.data();
}

// The disk pictures, loaded once for all cells: disk 1, disk 2, no disk, disabled.
// The disabled picture is shared with the palette column, where it is larger: it is drawn at the
// disks' size.
SwitcherPixmap disabledDiskPixmap(const SwitcherPixmap& disk)
{
    const SwitcherPixmap disabled(QStringLiteral(":/Settings_quadrel_Disabled.png"));
    // Nothing to scale when a picture failed to load or the sizes already agree.
    if (disk.isNull() || disabled.isNull() || disabled.size() == disk.size())
        return disabled;
    QPixmap scaled = disabled.scaled(disk.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The scaling above counts device pixels, so the result needs the disk's ratio to appear at
    // the same size on screen.
    scaled.setDevicePixelRatio(disk.devicePixelRatio());
    return SwitcherPixmap(scaled);
}

// Takes 0 to 3 without a check. The pictures are loaded at the first call, when the application
// object exists, and disk1 is made first because the fourth entry is scaled to its size.
const SwitcherPixmap& diskPixmap(int which)
{
    static const SwitcherPixmap disk1(QStringLiteral(":/Settings_quadrel_Active_Disk1.png"));
    static const SwitcherPixmap pixmaps[4] = {
        disk1,
        SwitcherPixmap(QStringLiteral(":/Settings_quadrel_Active_Disk2.png")),
        SwitcherPixmap(QStringLiteral(":/Settings_quadrel_Active_NoDisk.png")),
        disabledDiskPixmap(disk1),
    };
    return pixmaps[which];
}

StyledLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, parent);
    label->setFixedHeight(25);
    return label;
}

// The context must equal the one in the QT_TRANSLATE_NOOP marks of the callers; otherwise the
// lookup finds nothing and returns the source text.
QString quadrelText(const char* text) { return QCoreApplication::translate("SettingsQuadrelCell", text); }

QString addressText(uint32_t address)
{
    // The highest byte comes first.
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace

// --- SettingsQuadrelLoadingIcon ------------------------------------------------------------------

QPointer<QVariantAnimation> SettingsQuadrelLoadingIcon::s_animation;

SettingsQuadrelLoadingIcon::SettingsQuadrelLoadingIcon(QWidget* parent) : QWidget(parent)
{
    // Qt then does not clear the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Orange fades to the background grey over three quarters of the circle and the last quarter
    // is plain grey, which gives the ring a tail.
    m_gradient.setColorAt(0, ColourPalette::kDawnOrange);
    m_gradient.setColorAt(0.75, ColourPalette::kStormGrey);
    m_gradient.setColorAt(1, ColourPalette::kStormGrey);
    if (!s_animation) {
        // The application object owns it: a new one is made after the restart loop's new
        // application object, by the first icon.
        s_animation = new QVariantAnimation(qApp);
        s_animation->setDuration(1000);
        // The angle of a conical gradient grows counter-clockwise, so counting down from 360 turns
        // the ring clockwise, once a second. All icons share the animation and turn in step.
        s_animation->setStartValue(360);
        s_animation->setEndValue(0);
        s_animation->setLoopCount(-1);
        s_animation->start();
    }
    drawingSetup();
}

// Depends on the widget's size and therefore runs again after each resize. The ring is a sixth of
// the radius thick: at 20 x 20 the radii are 10 and about 8.3.
void SettingsQuadrelLoadingIcon::drawingSetup()
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    QPainterPath outer, inner;
    outer.addEllipse(c, r, r);
    inner.addEllipse(c, r - r / 6, r - r / 6);
    m_clip = outer.subtracted(inner);
    m_gradient.setCenter(c);
}

void SettingsQuadrelLoadingIcon::setAngle(const QVariant& value)
{
    m_gradient.setAngle(value.toInt());
    update();
}

void SettingsQuadrelLoadingIcon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    drawingSetup();
}

// An icon follows the shared animation only while it is shown, so hidden ones cause no repaints.
// The test of m_follow prevents a second connection.
void SettingsQuadrelLoadingIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (s_animation && !m_follow)
        m_follow = connect(s_animation.data(), &QVariantAnimation::valueChanged, this,
                           &SettingsQuadrelLoadingIcon::setAngle);
}

void SettingsQuadrelLoadingIcon::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disconnect(m_follow);
    // Emptied so that the next showEvent connects again.
    m_follow = QMetaObject::Connection();
}

void SettingsQuadrelLoadingIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted before the clip is set, so the grey covers the full rectangle and the gradient only
    // the ring.
    p.fillRect(rect(), ColourPalette::kStormGrey);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipPath(m_clip);
    p.fillRect(rect(), m_gradient);
}

// --- SettingsQuadrelCell -------------------------------------------------------------------------

SettingsQuadrelCell::SettingsQuadrelCell(int number, QWidget* parent, int connectingTimeLimitMs)
    : QWidget(parent),
      m_okPix(QStringLiteral(":/Settings_quadrel_ok.png")),
      m_noRemotePix(QStringLiteral(":/Settings_quadrel_noremote.png")),
      m_warningPix(QStringLiteral(":/Settings_quadrel_warning.png"))
{
    // Two separate waits with the same limit: m_timeout for a connection attempt, m_takenTimeout
    // for the reports that confirm sent values.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(connectingTimeLimitMs);
    connect(&m_timeout, &QTimer::timeout, this, &SettingsQuadrelCell::onConnectionTimeout);
    m_takenTimeout.setSingleShot(true);
    m_takenTimeout.setInterval(connectingTimeLimitMs);
    connect(&m_takenTimeout, &QTimer::timeout, this, [this] { checkTaken(true); });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 11);
    grid->setColumnMinimumWidth(4, 32);

    auto* titleBox = new QHBoxLayout;
    titleBox->setContentsMargins(0, 0, 0, 0);
    titleBox->setSpacing(0);
    auto* title = new StyledLabel(
        tr("Quadrel %L1", "Settings dialog, Quadrel tab. %L1 is the quadrel's number").arg(number), this);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setMinimumWidth(200);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, ColourPalette::kBonesGrey);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kRaincloudGrey);
    title->setPalette(palette);
    m_title = title;
    m_statePicture = new QLabel(this);
    m_statePicture->hide();
    m_loading = new SettingsQuadrelLoadingIcon(this);
    // The spinner takes the size of the picture it alternates with, so the title row keeps its
    // height; 20 x 20 stands in when that picture has no size.
    m_loading->setFixedSize(m_okPix.logicalSize().isEmpty() ? QSize(20, 20) : m_okPix.logicalSize());
    m_loading->hide();
    titleBox->addWidget(m_title);
    titleBox->addWidget(m_statePicture);
    titleBox->addWidget(m_loading);
    titleBox->addStretch(1);
    grid->addLayout(titleBox, 0, 0);

    grid->addWidget(fieldLabel(tr("IP Address:", "Settings dialog, Quadrel tab"), this), 0, 1, Qt::AlignRight);
    m_address = new IPAddressEdit(this, true);
    m_address->setFixedWidth(170);
    grid->addWidget(m_address, 0, 3);
    m_connect = new StyledPushButton(tr("Connect", "Settings dialog, Quadrel tab"), this);
    m_connect->setFixedWidth(112);
    m_connect->setContentsMargins(15, 0, 15, 0);
    grid->addWidget(m_connect, 0, 5);
    grid->setRowMinimumHeight(1, 9);

    m_disk = new QLabel(this);
    grid->addWidget(m_disk, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(fieldLabel(tr("Input:", "Settings dialog, Quadrel tab"), this), 2, 1, Qt::AlignRight);
    m_input = new SwitcherExternalInputComboBox(this);
    m_input->setFixedWidth(170);
    grid->addWidget(m_input, 2, 3);
    grid->setRowMinimumHeight(3, 10);

    m_message = new StyledLabel(this);
    // The message can quote what was typed into the address field, which must not be interpreted
    // as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(SwitcherFont(11, 1, false));
    m_message->setContentsMargins(0, 5, 0, 0);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_message->setWordWrap(true);
    grid->addWidget(m_message, 4, 0, 2, 1);
    grid->addWidget(fieldLabel(tr("Auto Roll:", "Settings dialog, Quadrel tab"), this), 4, 1, Qt::AlignRight);
    auto* rollBox = new QHBoxLayout;
    rollBox->setContentsMargins(0, 0, 2, 0);
    rollBox->setSpacing(0);
    m_autoRoll = new StyledCheckBox(QString(), false, this);
    m_autoRoll->setFixedHeight(25);
    m_offsetLabel = fieldLabel(tr("Offset:", "Settings dialog, Quadrel tab"), this);
    m_offsetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_offset = new StyledIntegerSpinBox(this);
    m_offset->setFixedSize(41, 25);
    m_offset->setAlignment(Qt::AlignCenter);
    m_offset->setRange(0, kOffsetMaximum);
    m_offset->setValidator(framesValidator());
    m_framesLabel = fieldLabel(tr("frames", "Settings dialog, Quadrel tab"), this);
    rollBox->addWidget(m_autoRoll);
    rollBox->addSpacing(15);
    rollBox->addWidget(m_offsetLabel);
    rollBox->addSpacing(5);
    rollBox->addWidget(m_offset);
    rollBox->addSpacing(5);
    rollBox->addWidget(m_framesLabel);
    rollBox->addStretch(1);
    grid->addLayout(rollBox, 4, 3, 1, 3);
    grid->setRowMinimumHeight(5, 10);

    // textChanged also fires when the program sets the text, so the Connect button is brought up
    // to date in both cases.
    connect(m_address, &QLineEdit::textChanged, this, &SettingsQuadrelCell::onNetworkAddressChanged);
    // click() does nothing on a disabled button, so Return cannot send an address that Connect
    // would not.
    connect(m_address, &QLineEdit::returnPressed, m_connect, &QAbstractButton::click);
    connect(m_connect, &QPushButton::clicked, this, &SettingsQuadrelCell::onConnectClicked);
    connect(m_autoRoll, &QAbstractButton::toggled, this, &SettingsQuadrelCell::onAutoRollToggled);
}

// Stops the reports while the controls they write to still exist.
SettingsQuadrelCell::~SettingsQuadrelCell() { m_callback.reset(); }

// Binds the cell to a recorder, or with null empties and disables it. The callback of the previous
// recorder goes first, so none of its reports lands among the new values.
void SettingsQuadrelCell::setQuadrel(IVynSwitcherQuadrel* quadrel, IVynSwitcher* switcher)
{
    m_callback.reset();
    m_quadrel = COMPtr<IVynSwitcherQuadrel>(quadrel);
    // Values sent to the previous recorder must not be compared with the reports of this one.
    for (Sent& sent : m_sent)
        sent = Sent();
    m_notTaken.clear();
    m_incompleteAddress.clear();
    m_takenTimeout.stop();
    setEnabled(quadrel != nullptr);
    // The menu is filled before the flush below, because a reported input shows only if the menu
    // lists it.
    if (switcher)
        m_input->populate(switcher);
    else
        m_input->clear();
    if (quadrel) {
        m_reportedAddress = 0;
        m_reportedInput = 0;
        m_reportedAutoRoll = false;
        m_reportedDelay = 0;
        // The cell has not seen the attempt begin: a recorder found connecting gets the time
        // limit from now. The replays that follow keep this period.
        restartConnecting();
        m_callback.reset(new APIQuadrelCallback(quadrel));
        APIQuadrelCallback* cb = m_callback.data();
        connect(cb, &APIQuadrelCallback::connectionStatusChanged, this, &SettingsQuadrelCell::onConnectionStatusChanged);
        connect(cb, &APIQuadrelCallback::remoteAccessEnabledChanged, this,
                &SettingsQuadrelCell::updateConnectionStateUI);
        connect(cb, &APIQuadrelCallback::activeStorageMediaChanged, this, &SettingsQuadrelCell::setActiveSlot);
        connect(cb, &APIQuadrelCallback::switcherInputChanged, this, &SettingsQuadrelCell::setSwitcherInput);
        connect(cb, &APIQuadrelCallback::autoRollOnTakeChanged, this, &SettingsQuadrelCell::setAutoRollOnTake);
        connect(cb, &APIQuadrelCallback::autoRollOnTakeFrameDelayChanged, this,
                &SettingsQuadrelCell::setAutoRollOnTakeFrameDelay);
        connect(cb, &APIQuadrelCallback::networkAddressChanged, this, &SettingsQuadrelCell::setNetworkAddress);
        connect(cb, &APIQuadrelCallback::errorOccurred, this, &SettingsQuadrelCell::onErrorOccurred);
    } else {
        // m_quadrel is already null here, which makes setNetworkAddress overwrite the field even
        // if something was typed.
        setNetworkAddress(0);
        m_reportedInput = 0;
        m_input->setInputNone();
        m_reportedDelay = 0;
        m_offset->setValue(0);
        m_reportedAutoRoll = false;
        m_autoRoll->setChecked(false);
        // Without a recorder status() is "not connected", so -1 selects the disabled picture.
        setActiveSlot(-1);
        for (QWidget* w : {static_cast<QWidget*>(m_offsetLabel), static_cast<QWidget*>(m_offset),
                           static_cast<QWidget*>(m_framesLabel)})
            w->setEnabled(false);
        updateConnectionStateUI();
    }
    flush();
}

// Has the callback report its values again. While m_replaying is set, reports overwrite edited
// controls and do not count as a new connection attempt; this is how edits are thrown away.
void SettingsQuadrelCell::flush()
{
    m_replaying = true;
    if (m_callback)
        m_callback->flush();
    m_replaying = false;
}

// The input the menu displays for a reported one: 0, shown as none, when it is not listed.
// Comparing with this keeps an unlisted input from looking like an operator's change.
VynSwitcherInputId SettingsQuadrelCell::shownFor(VynSwitcherInputId input) const
{
    return input == 0 || m_input->findInputListIndex(input) < 0 ? 0 : input;
}

uint32_t SettingsQuadrelCell::status() const
{
    uint32_t s = kNotConnected;
    // A status that cannot be read counts as not connected.
    if (!m_quadrel || m_quadrel->GetConnectionStatus(&s) != S_OK)
        return kNotConnected;
    return s;
}

// Begins a new attempt: earlier failures are forgotten, and starting a running timer gives it the
// full time limit again.
void SettingsQuadrelCell::restartConnecting()
{
    m_failed = m_inUse = m_duplicateAddress = false;
    m_timeout.start();
    updateConnectionStateUI();
}

void SettingsQuadrelCell::setNetworkAddress(uint32_t address)
{
    // An address typed and not sent stays, as the other fields' changes do.
    const QString text = addressText(address);
    // A replay of the address already reported is no new attempt: what the cell concluded stays.
    const bool attempt = !m_replaying || address != m_reportedAddress;
    // Stored after the comparison above, which needs the previous report.
    m_reportedAddress = address;
    if (m_address->text() == m_addressShown || m_address->text() == text || m_replaying || !m_quadrel)
        showAddress(text);
    // Called directly because the Connect button depends on the reported address, which may change
    // while the text stays the same and no textChanged comes.
    onNetworkAddressChanged();
    if (attempt)
        restartConnecting();
    else
        updateConnectionStateUI();
    checkTaken(false);
}

void SettingsQuadrelCell::showAddress(const QString& text)
{
    // The text put there by the program. A field that still equals it has not been edited, which
    // is what setNetworkAddress tests.
    m_addressShown = text;
    m_address->setText(text);
}

// Slots 0 and 1 show their disk. Other values show "no disk" on a connected recorder and the
// disabled picture on one that is not.
void SettingsQuadrelCell::setActiveSlot(int32_t slot)
{
    int which = 3;
    if (slot == 0 || slot == 1)
        which = slot;
    else if (status() == kConnected)
        which = 2;
    // In the order of the pictures in diskPixmap.
    static const char* const kNames[4] = {"disk1", "disk2", "nodisk", "disabled"};
    m_diskPictureName = QString::fromLatin1(kNames[which]);
    const SwitcherPixmap& pix = diskPixmap(which);
    m_disk->setPixmap(pix);
    m_disk->setMinimumSize(pix.logicalSize());
}

// Each report shows in its control unless the operator has changed that control and not saved.
void SettingsQuadrelCell::setSwitcherInput(VynSwitcherInputId inputId)
{
    // Worked out before m_reportedInput is replaced. With 3 reported and 3 in the menu, a report
    // of 5 moves the menu to 5; if the operator had chosen 4, the menu stays at 4 and only the
    // reported value becomes 5. A negative current input counts as 0.
    const bool changed = std::max<VynSwitcherInputId>(0, m_input->currentInput()) != shownFor(m_reportedInput);
    m_reportedInput = inputId;
    if (!changed || m_replaying) {
        if (shownFor(inputId) == 0)
            m_input->setInputNone();
        else
            m_input->setInput(inputId);
    }
    checkTaken(false);
}

void SettingsQuadrelCell::setAutoRollOnTake(bool autoRoll)
{
    const bool changed = m_autoRoll->isChecked() != m_reportedAutoRoll;
    m_reportedAutoRoll = autoRoll;
    if (!changed || m_replaying) {
        m_autoRoll->setChecked(autoRoll);
        // setChecked emits nothing when the state stays the same, so the offset controls are
        // enabled or disabled here in any case.
        onAutoRollToggled(autoRoll);
    }
    checkTaken(false);
}

void SettingsQuadrelCell::setAutoRollOnTakeFrameDelay(uint32_t frameDelay)
{
    // Compared as the box would show it: a reported 100 appears as 60, and that 60 is no edit.
    const bool changed = m_offset->value() != int(std::min<uint>(m_reportedDelay, kOffsetMaximum));
    // Limited before the cast, which would otherwise turn 65536 into 0.
    m_reportedDelay = uint16_t(std::min<uint32_t>(frameDelay, 0xFFFF));
    if (!changed || m_replaying)
        m_offset->setValue(int(std::min<uint32_t>(frameDelay, kOffsetMaximum)));
    checkTaken(false);
}

void SettingsQuadrelCell::onConnectionStatusChanged(VynSwitcherQuadrelConnectionStatus newStatus)
{
    // A replayed status is no new attempt.
    if (newStatus == kConnecting && !m_replaying)
        restartConnecting();
    else
        updateConnectionStateUI();
    // Without a disk the picture says whether the recorder is connected.
    int32_t slot = -1;
    if (m_quadrel && m_quadrel->GetActiveStorageMedia(&slot) == S_OK)
        setActiveSlot(slot);
}

// Handles the two errors that have a message of their own and ignores the others. The error ends
// the wait for the connection.
void SettingsQuadrelCell::onErrorOccurred(VynSwitcherQuadrelErrorType error)
{
    if (error == kDuplicateAddress)
        m_duplicateAddress = true;
    else if (error == kInUse)
        m_inUse = true;
    else
        return;
    m_timeout.stop();
    // Only an attempt still under way has failed; in other states the flag set above is enough for
    // the message.
    if (status() == kConnecting)
        m_failed = true;
    updateConnectionStateUI();
}

void SettingsQuadrelCell::onConnectionStarted() { restartConnecting(); }

void SettingsQuadrelCell::onConnectionTimeout()
{
    m_timeout.stop();
    // The status may have moved on by the time the limit expires, and then there is no failure to
    // show.
    if (status() == kConnecting)
        m_failed = true;
    updateConnectionStateUI();
}

// Decides whether Connect can be pressed: the address must be complete and either differ from the
// reported one or be the one that just failed.
void SettingsQuadrelCell::onNetworkAddressChanged()
{
    const uint32_t current = m_quadrel ? m_reportedAddress : 0;
    // The note of an incomplete address goes once the field holds another text.
    if (!m_incompleteAddress.isEmpty() && m_address->text() != m_incompleteAddress) {
        // Cleared before updateConnectionStateUI, which calls this method again; the second pass
        // finds it empty and goes no deeper.
        m_incompleteAddress.clear();
        if (m_notTaken.remove(AddressField) > 0)
            updateConnectionStateUI();
    }
    // After a failure the same address may be tried again.
    const bool failed = m_failed && status() == kConnecting;
    m_connect->setEnabled(m_address->hasAcceptableInput() && (m_address->getIPv4Address() != current || failed));
}

void SettingsQuadrelCell::onConnectClicked()
{
    if (m_quadrel)
        send(AddressField, m_address->getIPv4Address());
    // The value sent may already be the reported one, as when a failed address is tried again. No
    // report would follow, so the comparison is made at once instead of waiting for the time
    // limit.
    checkTaken(false);
}

void SettingsQuadrelCell::onAutoRollToggled(bool checked)
{
    for (QWidget* w : {static_cast<QWidget*>(m_offsetLabel), static_cast<QWidget*>(m_offset),
                       static_cast<QWidget*>(m_framesLabel)})
        w->setEnabled(checked);
}

// Sends one field and starts the wait for its confirmation. The caller must have made sure that
// m_quadrel is set.
void SettingsQuadrelCell::send(Field field, qint64 value)
{
    HRESULT result = E_FAIL;
    switch (field) {
    case AddressField:
        result = m_quadrel->SetNetworkAddress(uint32_t(value));
        // A new attempt shows as connecting, also when the address is the one that failed (the
        // recorder then reports no change).
        if (result == S_OK)
            onConnectionStarted();
        break;
    case InputField:
        result = m_quadrel->SetSwitcherInput(value);
        break;
    case AutoRollField:
        result = m_quadrel->SetAutoRollOnTake(value != 0);
        break;
    case DelayField:
        result = m_quadrel->SetAutoRollOnTakeFrameDelay(uint16_t(value));
        break;
    default:
        return;
    }
    // Replaces what was remembered of an earlier send, since only the latest value of a field is
    // waited for.
    m_sent[field] = Sent();
    m_sent[field].value = value;
    if (field == AddressField) {
        // Sent: the switcher's reports show in the field again.
        m_addressShown = m_address->text();
        m_incompleteAddress.clear();
    }
    if (result != S_OK) {
        // Refused at once, so there is nothing to wait for. The noted mark still lets a later
        // report of this value remove the message.
        m_sent[field].noted = true;
        m_notTaken[field] = notTakenText(field, value);
        updateConnectionStateUI();
        return;
    }
    m_notTaken.remove(field);
    m_sent[field].pending = true;
    // One timer serves all fields; sending another field gives those still waiting the full time
    // again.
    m_takenTimeout.start();
}

QString SettingsQuadrelCell::notTakenText(Field field, qint64 value)
{
    switch (field) {
    case AddressField:
        // Built from the value that was sent, as the field may hold another text by now.
        return quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "The switcher did not take the IP address %1."))
            .arg(addressText(uint32_t(value)));
    case InputField:
        return quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "The switcher did not take the input."));
    case AutoRollField:
        return quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "The switcher did not take the auto roll."));
    default:
        return quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "The switcher did not take the offset of %L1 frames."))
            .arg(value);
    }
}

// Brings every field to one type so that checkTaken can compare them in a loop. -1 matches no
// address, because those are never negative.
qint64 SettingsQuadrelCell::reportedValue(Field field) const
{
    switch (field) {
    case AddressField:
        return m_quadrel ? qint64(m_reportedAddress) : -1;
    case InputField:
        return m_reportedInput;
    case AutoRollField:
        return m_reportedAutoRoll ? 1 : 0;
    case DelayField:
        return m_reportedDelay;
    default:
        return -1;
    }
}

// Settles the fields that were sent: a matching report confirms one, and with timedOut those still
// unmatched are noted as not taken. Runs after each report and when the time limit expires.
void SettingsQuadrelCell::checkTaken(bool timedOut)
{
    bool waiting = false;
    bool changed = timedOut;
    for (int f = 0; f < FieldCount; ++f) {
        Sent& sent = m_sent[f];
        const bool taken = reportedValue(Field(f)) == sent.value;
        if (sent.noted && taken) {
            // A report after the time limit: the switcher took it after all.
            sent.noted = false;
            // remove() stands first so that it runs even when changed is already true.
            changed = m_notTaken.remove(f) > 0 || changed;
        }
        if (!sent.pending)
            continue;
        if (taken) {
            sent.pending = false;
            changed = true;
        } else if (timedOut) {
            sent.pending = false;
            // Keeps the value under observation, so a late report can still withdraw the message.
            sent.noted = true;
            m_notTaken[f] = notTakenText(Field(f), sent.value);
        } else {
            waiting = true;
        }
    }
    // The timer runs on as long as one field is unanswered.
    if (!waiting)
        m_takenTimeout.stop();
    if (changed)
        updateConnectionStateUI();
}

// Puts the reported values into the controls, whatever they hold. With address false the address
// field is left alone, which keeps an incomplete entry for the operator to finish.
void SettingsQuadrelCell::showReportedValues(bool address)
{
    if (address)
        showAddress(addressText(m_quadrel ? m_reportedAddress : 0));
    onNetworkAddressChanged();
    if (m_reportedInput == 0 || m_input->findInputListIndex(m_reportedInput) < 0)
        m_input->setInputNone();
    else
        m_input->setInput(m_reportedInput);
    m_autoRoll->setChecked(m_reportedAutoRoll);
    onAutoRollToggled(m_reportedAutoRoll);
    m_offset->setValue(int(std::min<uint>(m_reportedDelay, kOffsetMaximum)));
}

// Reads each control, sends what differs from the report and only then sets the controls back.
// Setting them back earlier would lose the edits before they were read.
void SettingsQuadrelCell::applyChanges()
{
    if (!m_quadrel)
        return;
    // Each save starts with no notes from the one before.
    m_notTaken.clear();
    m_incompleteAddress.clear();
    for (Sent& sent : m_sent)
        sent.noted = false;
    // An address typed and not connected is sent as Connect would; one left incomplete is not,
    // and stays in the field to be completed.
    const uint32_t typed = m_address->getIPv4Address();
    const bool incomplete = !m_address->hasAcceptableInput();
    if (incomplete) {
        // Not marked as noted, so reports leave this line in place; onNetworkAddressChanged
        // removes it when the text changes.
        m_notTaken[AddressField] = incompleteAddressText();
        m_incompleteAddress = m_address->text();
    } else if (qint64(typed) != reportedValue(AddressField)) {
        // Compared in 64 bits, as reportedValue can be -1.
        send(AddressField, typed);
    }
    VynSwitcherInputId input = m_input->currentInput();
    if (input < 0)
        input = 0;
    // A reported input the menu does not list shows as "(none)" without being a change.
    const bool unlisted = input == 0 && m_input->findInputListIndex(m_reportedInput) < 0;
    if (input != m_reportedInput && !unlisted)
        send(InputField, input);
    if (m_autoRoll->isChecked() != m_reportedAutoRoll)
        send(AutoRollField, m_autoRoll->isChecked() ? 1 : 0);
    // The typed text may be above the box's range until the box limits it: send it limited. A
    // text without a number changes nothing.
    bool typedNumber = false;
    // Typing 75 sends 60. With 100 reported the box shows 60, and leaving it there sends nothing.
    // An empty text leaves typedNumber false.
    const uint delay = std::min<uint>(m_offset->cleanText().toUInt(&typedNumber), kOffsetMaximum);
    if (typedNumber && delay != std::min<uint>(m_reportedDelay, kOffsetMaximum))
        send(DelayField, delay);
    // Until the reports arrive the cell shows what the switcher holds, never the values typed.
    showReportedValues(!incomplete);
    // A value may have been reported while it was being sent; it is then settled here.
    checkTaken(false);
    updateConnectionStateUI();
}

// Puts the switcher's values back into the controls, edited or not, as reports during a flush
// overwrite them.
void SettingsQuadrelCell::resetChanges() { flush(); }

QString SettingsQuadrelCell::incompleteAddressText() const
{
    return quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "The IP address %1 is not complete and was not sent."))
        .arg(m_address->text());
}

QStringList SettingsQuadrelCell::unsendable() const
{
    // An unbound cell has nothing to send and so nothing to complain about.
    if (!m_quadrel || m_address->hasAcceptableInput())
        return {};
    return {incompleteAddressText()};
}

// An empty name hides the picture; a name other than "ok" and "noremote" shows the warning.
void SettingsQuadrelCell::showStatePicture(const QString& name)
{
    m_statePictureName = name;
    if (name.isEmpty()) {
        m_statePicture->hide();
        return;
    }
    const SwitcherPixmap& pix = name == QLatin1String("ok") ? m_okPix
                                : name == QLatin1String("noremote") ? m_noRemotePix
                                                                    : m_warningPix;
    m_statePicture->setPixmap(pix);
    m_statePicture->show();
}

// Rebuilds the whole display from the current state rather than from the event that led here, so
// it can be called at any time and as often as needed.
void SettingsQuadrelCell::updateConnectionStateUI()
{
    if (!m_quadrel) {
        showStatePicture(QString());
        m_loading->hide();
        m_message->clear();
        return;
    }
    const uint32_t s = status();
    bool remote = false;
    // Unreadable counts as remote access off.
    if (m_quadrel->IsRemoteAccessEnabled(&remote) != S_OK)
        remote = false;
    QColor colour = ColourPalette::kAmapolaRed;
    QString picture, text;
    bool spinner = false;
    if (s == kConnected) {
        colour = ColourPalette::kYellow;
        if (remote) {
            picture = QStringLiteral("ok");
        } else {
            picture = QStringLiteral("noremote");
            text = quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "Remote is not active on this Quadrel."));
        }
    } else if (s == kConnecting) {
        // A failure shows only while the status is still "connecting". Once the recorder connects,
        // the branch above wins without m_failed having to be cleared.
        if (m_failed) {
            picture = QStringLiteral("warning");
            text = m_inUse ? quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "Quadrel is already in use."))
                           : quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "Failed to connect."));
        } else {
            spinner = true;
        }
    } else if (s == kIncompatible) {
        picture = QStringLiteral("warning");
        text = quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "Please update your Quadrel's software."));
    } else if (m_duplicateAddress) {
        picture = QStringLiteral("warning");
        text = quadrelText(QT_TRANSLATE_NOOP("SettingsQuadrelCell", "Duplicate IP address."));
    }
    // What the switcher did not take comes first, in red.
    if (!m_notTaken.isEmpty()) {
        // A refused input together with a failed connection gives two lines, the connection's
        // last.
        QStringList lines = m_notTaken.values();
        if (!text.isEmpty())
            lines << text;
        text = lines.join(QLatin1Char('\n'));
        colour = ColourPalette::kAmapolaRed;
    }
    showStatePicture(picture);
    m_loading->setVisible(spinner);
    m_message->setText(text);
    // The Connect button also depends on m_failed and the status, which change without the text
    // changing.
    onNetworkAddressChanged();
    QPalette palette = m_message->palette();
    // A palette holds a colour for each group, so all three are set to keep the message's colour
    // in an inactive window or a disabled cell.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    m_message->setPalette(palette);
}

// --- SettingsPageQuadrels ------------------------------------------------------------------------

SettingsPageQuadrels::SettingsPageQuadrels(QWidget* parent, int connectingTimeLimitMs)
    : TabbedDialogPage(parent), m_timeLimit(connectingTimeLimitMs)
{
    setObjectName(QStringLiteral("quadrelSettingsPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(659);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 10, 0, 0);
    box->setSpacing(0);
    m_pages = new QStackedWidget(this);
    box->addWidget(m_pages);
    box->addStretch(1);
    m_pager = new SwitcherPager(this);
    m_pager->setFixedHeight(23);
    box->addWidget(m_pager, 0, Qt::AlignHCenter | Qt::AlignTop);
    box->addSpacing(20);
    m_pager->hide();
    // The pager alone drives the stack; the page does not keep an index of its own.
    connect(m_pager, &SwitcherPager::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

SettingsPageQuadrels::~SettingsPageQuadrels() = default;

// Fills a page with four cells, whether or not there are recorders for them. They are appended in
// page order, so m_cells[k] lies on page k / 4, which showFirstUnsendable relies on.
void SettingsPageQuadrels::createLayout(QWidget* page, int pageIndex)
{
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addSpacing(15);
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            box->addSpacing(15);
            box->addWidget(new HLineWidget(ColourPalette::kOwlGrey, page));
            box->addSpacing(15);
        }
        // Numbered from 1 across the pages: the third cell of the second page is 4 * 1 + 2 + 1 =
        // 7.
        auto* cell = new SettingsQuadrelCell(4 * pageIndex + k + 1, page, m_timeLimit);
        m_cells.append(cell);
        box->addWidget(cell);
    }
    box->addSpacing(15);
}

void SettingsPageQuadrels::setSwitcher(IVynSwitcher* switcher)
{
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(0);
        m_pages->removeWidget(page);
        delete page;
    }
    // The cells were deleted with their pages, so these pointers are dropped before anything reads
    // them.
    m_cells.clear();

    QList<COMPtr<IVynSwitcherQuadrel>> recorders;
    if (switcher) {
        COMPtr<IVynSwitcherQuadrelIterator> iterator;
        if (switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, iterator.outVoid()) != S_OK || !iterator)
            return;
        COMPtr<IVynSwitcherQuadrel> recorder;
        while (iterator->Next(recorder.out()) == S_OK && recorder)
            recorders.append(recorder);
    }
    // Rounded up: 4 recorders need one page, 5 need two. Without a recorder one page of disabled
    // cells is shown.
    const int count = recorders.isEmpty() ? 1 : (recorders.size() + 3) / 4;
    m_pager->setCount(count);
    m_pager->setVisible(count >= 2);
    for (int p = 0; p < count; ++p) {
        auto* page = new QWidget(m_pages);
        createLayout(page, p);
        m_pages->addWidget(page);
    }
    // Stays on the page shown before, or on the last one if there are fewer now: index 2 becomes 1
    // when two pages remain.
    m_pages->setCurrentIndex(std::min(m_pager->current(), count - 1));
    // Cells beyond the last recorder are bound to null and disabled; 5 recorders leave three such
    // cells.
    for (int k = 0; k < m_cells.size(); ++k)
        m_cells[k]->setQuadrel(k < recorders.size() ? recorders[k].get() : nullptr, switcher);
}

void SettingsPageQuadrels::applyChanges()
{
    for (SettingsQuadrelCell* cell : m_cells)
        cell->applyChanges();
}

QStringList SettingsPageQuadrels::unsendable() const
{
    QStringList all;
    for (const SettingsQuadrelCell* cell : m_cells)
        all << cell->unsendable();
    return all;
}

// Turns to the page of the first cell whose address is incomplete; cell index 5 is on page index
// 1. Without such a cell the page stays as it is.
void SettingsPageQuadrels::showFirstUnsendable()
{
    for (int k = 0; k < m_cells.size(); ++k) {
        if (m_cells[k]->unsendable().isEmpty())
            continue;
        m_pager->setCurrent(k / 4);
        m_pages->setCurrentIndex(k / 4);
        return;
    }
}

// The replay overwrites the edits with the reported values; cells without a recorder are disabled
// and have none.
void SettingsPageQuadrels::cancelChanges()
{
    for (SettingsQuadrelCell* cell : m_cells)
        if (cell->isBound())
            cell->flush();
}
