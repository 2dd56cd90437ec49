#include "KavoProductCard.h"

#include "KavoVisibleDevice.h"
#include "SetupColourPalette.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>

namespace {

QString row(const QString& label, const QString& value)
{
    const int pad = label.size() < 20 ? 20 - label.size() : 0;
    return QStringLiteral("\t%1:%2%3\n").arg(label, QString(pad, QLatin1Char(' ')), value);
}

QString hex16(unsigned value)
{
    return QStringLiteral("0x%1").arg(value & 0xffffu, 4, 16, QLatin1Char('0'));
}

KavoVisibleDevice* visibleOf(std::shared_ptr<ConnectedDevice> const& device)
{
    return device ? device->getVisibleDevice() : nullptr;
}

// The header of a card whose unit could not be reached shows nothing.
VisibleDevice* headerDeviceOf(std::shared_ptr<ConnectedDevice> const& device)
{
    static VisibleDevice none(nullptr);
    KavoVisibleDevice* visible = visibleOf(device);
    return visible ? static_cast<VisibleDevice*>(visible) : &none;
}

QString shortNameOf(std::shared_ptr<ConnectedDevice> const& device)
{
    KavoVisibleDevice* visible = visibleOf(device);
    return visible ? visible->shortModelName() : QString();
}

} // namespace

KavoProductCard::KavoProductCard(std::shared_ptr<ConnectedDevice> const& device, QMainWindow* mainWindow)
    : ProductCard(headerDeviceOf(device), mainWindow, ColourPalette::kAccentColour),
      m_dialog(mainWindow, shortNameOf(device)), m_mainWindow(mainWindow),
      m_compatibleHardware(device && device->isCompatibleHardware())
{
    registerConnectionStateMetaType();
    m_dialog.hide();
    connect(this, &KavoProductCard::firmwareUpdateRequested, this, &QWidget::close);
    connect(&m_dialog, &CommonDialog::closeClicked, &m_dialog, &QWidget::close);
    connect(&m_dialog, &CommonDialog::closeClicked, this, &KavoProductCard::onConnectionLostDialogClosed);
    replaceConnection(device);
    if (!m_device) {
        qWarning("KavoProductCard: no connection could be made to the device");
        onConnectionChanged(ConnectionState::Idle);
    }
}

KavoProductCard::KavoProductCard(KavoVisibleDevice* visible, QMainWindow* mainWindow)
    : KavoProductCard(visible ? visible->createConnectedDevice() : std::shared_ptr<ConnectedDevice>(), mainWindow)
{
}

KavoProductCard::~KavoProductCard()
{
    replaceConnection(nullptr);
}

void KavoProductCard::replaceConnection(std::shared_ptr<ConnectedDevice> const& device)
{
    if (m_device)
        disconnect(m_device.get(), &ConnectedDevice::connectionStateChanged, this, &KavoProductCard::onConnectionChanged);
    m_device = device;
    m_pagesBuilt = false;
    if (!m_device)
        return;
    connect(m_device.get(), &ConnectedDevice::connectionStateChanged, this, &KavoProductCard::onConnectionChanged,
            Qt::QueuedConnection);
    onConnectionChanged(m_device->getConnectionState());
}

void KavoProductCard::onConnectionChanged(ConnectionState state)
{
    QStackedWidget* stack = pages();
    while (QWidget* page = stack->currentWidget())
        delete page;
    if (state == ConnectionState::Connected && m_device) {
        m_dialog.hide();
        m_device->buildProductPages(this);
        m_pagesBuilt = true;
        return;
    }
    auto* connecting = new ConnectingStatusPage(this);
    connect(connecting, &ConnectingStatusPage::connectionCancelled, this, &QWidget::close);
    addPage(connecting);
    showPage(connecting);
    if (m_pagesBuilt) {
        m_pagesBuilt = false;
        m_dialog.setConnectionType(m_device ? m_device->getConnectionType() : ConnectionType::None);
        m_dialog.setConnectionState(state);
        m_dialog.positionOverMainWindow();
        m_dialog.show();
        m_dialog.raise();
    }
}

void KavoProductCard::onConnectionLostDialogClosed()
{
    KavoVisibleDevice* visible = visibleOf(m_device);
    if (visible && visible->currentPotentialDevice()) {
        if (auto next = visible->createConnectedDevice()) {
            replaceConnection(next);
            refreshHeader(visible);
            return;
        }
        qWarning("KavoProductCard: no new connection could be made to the device");
    }
    close();
}

QString KavoProductCard::getDeviceInfo() const
{
    const std::shared_ptr<PotentialDevice> device = m_device ? m_device->getPotentialDevice() : nullptr;
    const std::shared_ptr<const ModelInfo> info = device ? device->getModelInfo() : nullptr;
    QString text = QStringLiteral("** Device Information:\n\n");
    text += row(QStringLiteral("Model Name"), info ? info->name : QString());
    text += row(QStringLiteral("Device Name"), device ? device->getDeviceName() : QString());
    text += row(QStringLiteral("Unique ID"), device ? device->getSerialNumber() : QString());
    text += row(QStringLiteral("Product Id"), hex16(device ? device->getProductId() : 0));
    text += row(QStringLiteral("Hardware Revision"), hex16(device ? device->getHardwareVersion() : 0));
    text += row(QStringLiteral("Firmware Build"), device ? device->getBuildIdentifier() : QString());
    text += row(QStringLiteral("Release Version"), device ? device->getReleaseVersion() : QString());
    text += QLatin1Char('\n');
    text += row(QStringLiteral("Connection Type"),
                connectionTypeText(m_device ? m_device->getConnectionType() : ConnectionType::None));
    text += row(QStringLiteral("Connection State"),
                connectionStateText(m_device ? m_device->getConnectionState() : ConnectionState::Idle));
    text += row(QStringLiteral("Connection Info"), m_device ? m_device->getConnectionInfo() : QString());
    text += QLatin1Char('\n');
    text += QStringLiteral("** Available Firmware:\n\n");
    text += row(QStringLiteral("Firmware Build"), info ? info->buildIdentifier : QString());
    text += row(QStringLiteral("Release Version"), info ? info->releaseVersion : QString());
    text += QLatin1Char('\n');
    return text;
}

void KavoProductCard::onShowProductEasterEgg()
{
    QMessageBox box;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch())
        font = QFont(QStringLiteral("courier"));
    auto* label = new QLabel;
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    label->setMinimumWidth(600);
    label->setText(getDeviceInfo());
    auto* scroll = new QScrollArea;
    scroll->setMinimumSize(600, 300);
    scroll->setWidget(label);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addWidget(scroll, 1, 0, 1, grid->columnCount());
    box.addButton(QMessageBox::Close);
    QPushButton* force = box.addButton(tr("Force Update"), QMessageBox::ApplyRole);
    force->setIcon(box.style()->standardIcon(QStyle::SP_MessageBoxCritical));
    const bool confirmed = m_device && m_device->identityConfirmed();
    if (m_compatibleHardware && !confirmed)
        qWarning("KavoProductCard: the connected unit has not confirmed its unique id; no forced update");
    force->setEnabled(m_compatibleHardware && confirmed);
    force->setObjectName(QStringLiteral("forceUpdateButton"));
    box.exec();
    if (box.clickedButton() == force)
        emit firmwareUpdateRequested(false);
}
