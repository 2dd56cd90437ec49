#include "ConnectionDialog.h"

#include "BonjourSwitchersModel.h"
#include "ColourPalette.h"
#include "IPAddressEdit.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "SwitcherWindow.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QWidget* wrap(QWidget* parent, QWidget* child)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    child->setParent(box);
    layout->addWidget(child);
    return box;
}

StyledLabel* greyLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSteelGrey);
    label->setPalette(pal);
    return label;
}

} // namespace

ConnectionDialog::ConnectionDialog(SwitcherWindow* window, std::shared_ptr<BonjourSwitchersModel> model)
    : SwitcherFramelessDialog(window), m_window(window), m_model(std::move(model))
{
    setObjectName(QStringLiteral("connectionDialog"));
    setFixedWidth(390);
    setMinimumHeight(461);

    const SwitcherPixmap header(QStringLiteral(":/Common_setup-header"));
    setTitleBarPix(header);
    setCloseButtonVisible(true);
    setCloseButtonPosition(QPoint(8, 8));

    auto* title = new QLabel(tr("IXOR Connection", "connection dialog"), this);
    title->setGeometry(30, 0, header.logicalWidth(), header.logicalHeight());
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setFont(SwitcherFont(2, 2, false));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kWhite);
    title->setPalette(titlePalette);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, header.logicalHeight(), 0, 20);
    grid->setSpacing(0);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    grid->setColumnMinimumWidth(0, 30);
    grid->setColumnMinimumWidth(1, 330);
    grid->setColumnMinimumWidth(2, 30);
    for (int row : {1, 3, 5, 7})
        grid->setRowMinimumHeight(row, 17);
    grid->setRowMinimumHeight(9, 3);
    grid->setRowMinimumHeight(11, 12);

    const QString radioStyle =
        QStringLiteral("QRadioButton { color: %1 }").arg(ColourPalette::toHtmlQString(ColourPalette::kSteelGrey));
    auto* manual = new StyledRadioButton(this);
    manual->setText(tr("Manual IP Address", "connection dialog"));
    auto* byName = new StyledRadioButton(this);
    byName->setText(tr("IXOR Switcher Name", "connection dialog"));
    for (auto* b : {manual, byName}) {
        b->setFixedHeight(22);
        b->setStyleSheet(radioStyle);
    }
    m_manualButton = manual;
    m_nameButton = byName;
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    m_buttonGroup->addButton(manual);
    m_buttonGroup->addButton(byName);

    auto* modeGrid = new QGridLayout;
    modeGrid->setSpacing(0);
    modeGrid->setColumnMinimumWidth(0, 126);
    modeGrid->setColumnMinimumWidth(1, 10);
    modeGrid->setColumnMinimumWidth(2, 194);
    auto* via = greyLabel(tr("Connect via:", "connection dialog"), this);
    via->setFixedHeight(22);
    modeGrid->addWidget(via, 0, 0, Qt::AlignRight);
    modeGrid->addWidget(wrap(this, manual), 0, 2);
    modeGrid->setRowMinimumHeight(1, 1);
    modeGrid->addWidget(wrap(this, byName), 2, 2);
    grid->addLayout(modeGrid, 2, 1, Qt::AlignLeft);

    grid->addWidget(new HLineWidget(ColourPalette::kWinterSkyGrey, this), 4, 1);

    auto* addressGrid = new QGridLayout;
    addressGrid->setSpacing(0);
    addressGrid->setColumnMinimumWidth(0, 132);
    addressGrid->setColumnMinimumWidth(1, 6);
    addressGrid->setColumnMinimumWidth(2, 192);
    addressGrid->addWidget(greyLabel(tr("Manual IP Address:", "connection dialog"), this), 0, 0, Qt::AlignRight);
    // Takes a port as --address does; wide enough for "255.255.255.255:65535".
    m_addressEdit = new IPAddressEdit(this, false, true);
    m_addressEdit->setFixedSize(160, 25);
    addressGrid->addWidget(m_addressEdit, 0, 2);
    grid->addLayout(addressGrid, 6, 1, Qt::AlignLeft);

    auto* listLabel = greyLabel(tr("IXOR Vovuvazar on Network", "connection dialog"), this);
    listLabel->setFont(SwitcherFont(9, 0, false));
    listLabel->setAlignment(Qt::AlignLeft);
    listLabel->setIndent(11);
    grid->addWidget(listLabel, 8, 1, Qt::AlignLeft);

    m_switcherList = new StyledListWidget(this);
    m_switcherList->setMinimumWidth(330);
    m_switcherList->setEnabled(false);
    grid->addWidget(m_switcherList, 10, 1, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setSizeConstraint(QLayout::SetMaximumSize);
    auto* setup = new StyledPushButton(tr("IXOR Setup", "connection dialog button"), this);
    m_connectButton = new StyledPushButton(tr("Connect", "connection dialog button"), this);
    buttons->addWidget(setup);
    buttons->addStretch();
    buttons->addWidget(m_connectButton);
    grid->addLayout(buttons, 12, 1, Qt::AlignLeft);

    connect(m_buttonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ConnectionDialog::onConnectionModeChanged);
    connect(m_addressEdit, &QLineEdit::returnPressed, this, &ConnectionDialog::onConnect);
    connect(m_switcherList, &QListWidget::currentItemChanged, this, &ConnectionDialog::onCurrentItemChanged);
    connect(m_switcherList, &QListWidget::itemDoubleClicked, this, &ConnectionDialog::onItemDoubleClicked);
    connect(setup, &QPushButton::clicked, this, &ConnectionDialog::onSetupUtilityButtonClicked);
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectionDialog::onConnect);
    connect(m_model.get(), &BonjourSwitchersModel::deviceArrived, this, &ConnectionDialog::onDeviceArrived);
    connect(m_model.get(), &BonjourSwitchersModel::deviceRemoved, this, &ConnectionDialog::onDeviceRemoved);
    connect(m_model.get(), &BonjourSwitchersModel::ipAddressResolved, this, &ConnectionDialog::onIpAddressResolved);
    connect(m_model.get(), &BonjourSwitchersModel::ipAddressResolveError, this,
            &ConnectionDialog::onIpAddressResolveError);

    m_rememberedUniqueId = Settings::getInstance()->deviceUniqueId();
    m_model->setActiveDevice(m_rememberedUniqueId);
}

ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::onConnectionModeChanged()
{
    if (m_manualButton->isChecked()) {
        m_addressEdit->setEnabled(true);
        m_addressEdit->setFocus(Qt::OtherFocusReason);
        m_switcherList->reset();
        const QSignalBlocker block(m_switcherList);
        m_switcherList->setCurrentItem(nullptr);
        m_switcherList->clearSelection();
    } else {
        m_addressEdit->setEnabled(false);
    }
}

void ConnectionDialog::showEvent(QShowEvent* event)
{
    SwitcherFramelessDialog::showEvent(event);
    m_rememberedUniqueId = Settings::getInstance()->deviceUniqueId();
    (m_rememberedUniqueId.isEmpty() ? m_manualButton : m_nameButton)->setChecked(true);
    m_addressEdit->setText(Settings::getInstance()->address());
    onConnectionModeChanged();
}

void ConnectionDialog::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    if (!current)
        return;
    m_nameButton->setChecked(true);
    onConnectionModeChanged();
}

void ConnectionDialog::onItemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        onConnect();
}

void ConnectionDialog::onConnect()
{
    if (m_manualButton->isChecked()) {
        // Only a complete address (with a port in 1-65535, if any) is stored, in plain decimal.
        if (m_addressEdit->hasAcceptableInput())
            applyChanges(QString(), m_addressEdit->normalisedAddress());
        return;
    }
    QListWidgetItem* current = m_switcherList->currentItem();
    if (!current)
        return;
    const QString uniqueId = current->data(Qt::UserRole).toString();
    if (uniqueId.isEmpty()) {
        // The model starts no resolution without a unique id: nothing would ever answer.
        showPopup(24);
        return;
    }
    setEnabled(false);
    m_pendingUniqueId = uniqueId;
    m_model->resolveDeviceIpAddress(m_pendingUniqueId);
}

void ConnectionDialog::onIpAddressResolved(const QString& deviceUniqueId, const QString& ipAddress)
{
    if (m_pendingUniqueId.isNull() || deviceUniqueId != m_pendingUniqueId)
        return;
    m_pendingUniqueId = QString();
    setEnabled(true);
    applyChanges(deviceUniqueId, ipAddress);
}

void ConnectionDialog::onIpAddressResolveError(const QString& deviceUniqueId)
{
    if (m_pendingUniqueId.isNull() || deviceUniqueId != m_pendingUniqueId)
        return;
    m_pendingUniqueId = QString();
    setEnabled(true);
    showPopup(24);
}

void ConnectionDialog::applyChanges(const QString& uniqueId, const QString& address)
{
    Settings& store = *Settings::getInstance();
    if (store.address() != address) {
        if (m_window->isConnected() && !m_window->confirmDisconnection(false))
            return;
        store.setAddress(address);
    }
    if (store.deviceUniqueId() != uniqueId) {
        store.setDeviceUniqueId(uniqueId);
        m_rememberedUniqueId = uniqueId;
        m_model->setActiveDevice(uniqueId);
    }
    accept();
}

void ConnectionDialog::onDeviceArrived(const QString& deviceUniqueId, const QString& deviceDisplayName)
{
    m_switcherList->setEnabled(true);
    auto* item = new QListWidgetItem(deviceDisplayName);
    item->setData(Qt::UserRole, deviceUniqueId);
    m_switcherList->addItem(item);
    if (deviceUniqueId == m_rememberedUniqueId)
        m_switcherList->setCurrentItem(item);
}

void ConnectionDialog::onDeviceRemoved(const QString& deviceUniqueId, const QString& deviceDisplayName)
{
    for (QListWidgetItem* item : m_switcherList->findItems(deviceDisplayName, Qt::MatchExactly))
        if (item->data(Qt::UserRole).toString() == deviceUniqueId)
            delete item;
    if (m_switcherList->count() == 0)
        m_switcherList->setEnabled(false);
}

void ConnectionDialog::onSetupUtilityButtonClicked()
{
    if (!ExternalApp::launchSetupUtility())
        showPopup(23);
}

void ConnectionDialog::showPopup(int id)
{
    PopupDialog* popup = PopupDialog::createDialog(id, this);
    popup->exec();
    delete popup;
}
