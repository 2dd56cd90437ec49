/*
 * Shows the device list's current device, one at a time, with its picture, name, arrows and one of
 * three stacked pages: message, device or firmware. The constructor builds all pages once, and
 * updateDisplay() refills them whenever the list signals a change. Arrow clicks only move the
 * list's selection, while the other clicks leave as request signals for the owner to act on. A
 * device's summary widget is taken over for a single refresh and deleted at the next, so its
 * destroyed signal is connected and disconnected with care.
 */
#include "VisibleDevicesWidget.h"

#include "AppSettingsStore.h"
#include "CardButtons.h"
#include "CommonGui.h"
#include "DeviceList.h"
#include "ProductCard.h"
#include "SetupColourPalette.h"
#include "TestModePixmap.h"
#include "TightLayouts.h"
#include "VisibleDevice.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>

namespace {

using P = ColourPalette;
// Width of the device and firmware pages, and the room that the model name and its connection icon
// share.
const int kRoom = 400;

QLabel* galleryLabel(QWidget* parent)
{
    QLabel* l = CommonGui::label(CommonGui::Regular15, P::kSmokeGray, parent);
    // Keeps QLabel from guessing at rich text, so a model name or version containing markup shows
    // literally.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

VisibleDevicesWidget::VisibleDevicesWidget(DeviceList& list, QWidget* parent) : QFrame(parent), m_deviceList(list)
{
    setBackgroundRole(QPalette::Window);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, P::kThunderstormGray);
    setPalette(pal);
    // A child widget does not paint its palette's Window colour unless this is set.
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("VisibleDevicesWidget"));
    m_noDevicePixmap = AppDefaults::noDevicePixmap();
    m_badInstallationPixmap = AppDefaults::badInstallationPixmap();

    auto* layout = new TightVBoxLayout(this);
    layout->addStretch(2);
    layout->addSpacerItem(new QSpacerItem(40, 33, QSizePolicy::Minimum, QSizePolicy::Preferred));

    // The device scroller: arrows either side of the device box.
    auto* scroller = new TightHBoxLayout;
    // The arrow is taken as a reference to the pointer, so the one lambda fills in both
    // m_leftArrow and m_rightArrow.
    auto arrowColumn = [&](FlatImageButton*& arrow, const char* image, const char* hover) {
        auto* column = new TightVBoxLayout;
        // Keeps the column at least 32 wide while its arrow is hidden, so the device box does not
        // shift at either end of the list.
        column->addStrut(32);
        column->addStretch(1);
        arrow = new FlatImageButton(QString::fromLatin1(image), this);
        arrow->setHoverImage(QString::fromLatin1(hover));
        column->addWidget(arrow);
        column->addStretch(1);
        return column;
    };
    scroller->addSpacing(40);
    scroller->addLayout(arrowColumn(m_leftArrow, ":/LeftArrow", ":/LeftArrow_Hover"));
    scroller->addSpacing(35);

    auto* box = new QWidget(this);
    auto* boxLayout = new TightVBoxLayout(box);
    m_deviceButton = new FlatImageButton(m_noDevicePixmap, box);
    m_nameLabel = new ElidedLabel(QString(), CommonGui::font(CommonGui::Light30), P::kMilkGray, box);
    m_nameLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_nameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const int d = QFontMetrics(m_nameLabel->font()).descent();
    m_pages = new QStackedWidget(box);
    m_pages->setContentsMargins(0, 0, 0, 0);
    boxLayout->addStretch(4);
    boxLayout->addSpacing(16);
    boxLayout->addWidget(m_deviceButton, 0, Qt::AlignCenter);
    boxLayout->addSpacing(25 - d);
    boxLayout->addWidget(m_nameLabel, 0, Qt::AlignTop | Qt::AlignHCenter);
    // The label reaches one descent below the text's baseline; taking that off makes the 8 pixels
    // count from the baseline.
    boxLayout->addSpacing(8 - d);
    boxLayout->addWidget(m_pages, 0, Qt::AlignCenter);
    boxLayout->addStretch(6);
    scroller->addWidget(box);

    scroller->addSpacing(35);
    scroller->addLayout(arrowColumn(m_rightArrow, ":/RightArrow", ":/RightArrow_Hover"));
    scroller->addSpacing(40);
    layout->addLayout(scroller);

    layout->addSpacerItem(new QSpacerItem(40, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_summaryLayout = new TightVBoxLayout;
    m_summaryLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addLayout(m_summaryLayout);
    layout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addStretch(3);

    // The no-device page: our own message, which may carry the add-by-address link.
    m_messageLabel = CommonGui::label(CommonGui::Regular15, P::kSmokeGray, m_pages);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    m_messageLabel->setScaledContents(true);
    m_messageLabel->setIndent(0);
    // The link's target is not looked at: activating any link in the message asks for
    // add-by-address.
    connect(m_messageLabel, &QLabel::linkActivated, this, [this] { emit addByIpClicked(); });
    m_noDeviceIndex = m_pages->addWidget(m_messageLabel);
    m_deviceIndex = m_pages->addWidget(buildDevicePage());
    m_firmwareIndex = m_pages->addWidget(buildFirmwarePage());

    // Must follow the three addWidget() calls, since it writes to the pages' labels and selects a
    // page by its stored index.
    updateDisplay();
    connect(m_deviceButton, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onDeviceClicked);
    connect(m_leftArrow, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onLeftClicked);
    connect(m_rightArrow, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onRightClicked);
    connect(&m_deviceList, &DeviceList::deviceListAdded, this, &VisibleDevicesWidget::onDeviceListChanged);
    connect(&m_deviceList, &DeviceList::deviceListRemoved, this, &VisibleDevicesWidget::onDeviceListChanged);
    connect(&m_deviceList, &DeviceList::deviceListSelected, this, &VisibleDevicesWidget::onDeviceListChanged);
    connect(&m_deviceList, &DeviceList::deviceListChanged, this, &VisibleDevicesWidget::onDeviceListChanged);
}

VisibleDevicesWidget::~VisibleDevicesWidget()
{
    // The summary is a child of this widget and is deleted by the base destructor, after this
    // class's members are gone. Its destroyed signal would then run onSummaryWidgetDestroyed() on
    // a half-destroyed object.
    if (m_shownSummary)
        disconnect(m_shownSummary, nullptr, this, nullptr);
}

QWidget* VisibleDevicesWidget::buildDevicePage()
{
    auto* page = new QFrame(m_pages);
    page->setFixedWidth(kRoom);
    auto* layout = new TightVBoxLayout(page);
    auto* row = new TightHBoxLayout;
    m_modelLabel = galleryLabel(page);
    m_modelLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel = new QLabel(page);
    m_iconLabel->setAlignment(Qt::AlignRight);
    row->addStretch();
    row->addWidget(m_modelLabel);
    row->addWidget(m_iconLabel);
    row->addStretch();
    layout->addLayout(row);
    layout->setAlignment(row, Qt::AlignCenter);
    layout->addSpacing(15 - QFontMetrics(m_modelLabel->font()).descent());
    auto* buttons = new QFrame(page);
    m_buttonRow = new QHBoxLayout(buttons);
    m_buttonRow->setSpacing(30);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_setupButton = new FlatImageButton(QStringLiteral(":/Setup"), buttons);
    m_setupButton->setHoverImage(QStringLiteral(":/Setup_Hover"));
    m_buttonRow->addWidget(m_setupButton);
    m_controlAppButton = new FlatImageButton(buttons);
    // Not yet in the row: updateDisplay() inserts it for a device that has a control app and takes
    // it out for others.
    m_controlAppButton->hide();
    layout->addWidget(buttons, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    // The Setup button and the device picture share one slot, so both obey the same checks.
    connect(m_setupButton, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onDeviceClicked);
    connect(m_controlAppButton, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onControlAppClicked);
    return page;
}

QWidget* VisibleDevicesWidget::buildFirmwarePage()
{
    auto* page = new QWidget(m_pages);
    page->setFixedSize(kRoom, 123);
    // This page has no layout. Each line is as wide as the page and placed at a fixed y, with its
    // text centred inside it.
    auto line = [&](int y) {
        QLabel* l = galleryLabel(page);
        l->setAlignment(Qt::AlignHCenter);
        l->setFixedSize(kRoom, QFontMetrics(l->font()).height());
        l->move(0, y);
        return l;
    };
    m_versionLabel = line(6);
    m_statusLabel = line(40);
    m_availableVersionLabel = line(58);
    m_updateButton = new LauncherPushButton(tr("Update Now"), page);
    // Centres the button by hand: if it is 120 wide, x is (400 - 120) / 2 = 140.
    m_updateButton->move((kRoom - m_updateButton->width()) / 2, 95);
    connect(m_updateButton, &QAbstractButton::clicked, this, &VisibleDevicesWidget::onUpdateButtonClicked);
    return page;
}

VisibleDevicesWidget::Page VisibleDevicesWidget::currentPage() const
{
    const int i = m_pages->currentIndex();
    // An index that is neither the device nor the firmware page counts as NoDevicePage.
    return i == m_deviceIndex ? DevicePage : i == m_firmwareIndex ? FirmwarePage : NoDevicePage;
}

void VisibleDevicesWidget::updateDisplay()
{
    if (m_shownSummary) {
        QWidget* summary = m_shownSummary;
        // The pointer is cleared and the signal disconnected before the deletion, or the widget's
        // end would call updateDisplay() again.
        m_shownSummary = nullptr;
        disconnect(summary, nullptr, this, nullptr);
        summary->hide();
        m_summaryLayout->removeWidget(summary);
        // Deferred, so a summary whose own signal led here is not destroyed while still on the
        // call stack. As the widget is gone after a refresh, summaryWidget() has to supply a
        // usable one on each call.
        summary->deleteLater();
    }

    VisibleDevice* device = m_deviceList.getCurrentDevice();
    // A bad installation outranks a present device, so its message shows even when the list is not
    // empty.
    if (!device || m_badInstall) {
        m_pages->setFixedWidth(470);
        m_deviceButton->setImage(m_badInstall ? m_badInstallationPixmap : m_noDevicePixmap);
        m_nameLabel->setText(m_badInstall ? AppDefaults::badInstallationHeader() : AppDefaults::noDeviceHeader());
        m_messageLabel->setText(m_badInstall ? AppDefaults::badInstallationMessage() : AppDefaults::noDeviceMessage());
        m_deviceButton->setEnabled(false);
        m_pages->setCurrentIndex(m_noDeviceIndex);
        m_leftArrow->hide();
        m_rightArrow->hide();
        return;
    }

    m_pages->setFixedWidth(kRoom);
    const int n = m_deviceList.numberOfDevice();
    const int i = m_deviceList.indexOfDevice(device);
    // Without a position in the list the arrows cannot be set, so the refresh ends here.
    if (i < 0)
        return;

    QPixmap picture = device->modelImage();
    if (device->isTestMode())
        m_deviceButton->setImage(TestModePixmap(picture, 400, 360, 0, 0));
    else
        m_deviceButton->setImage(picture);
    m_nameLabel->setText(device->deviceName());

    if (device->hasControlApp()) {
        m_controlAppButton->setImage(device->controlAppIcon());
        m_controlAppButton->setHoverImage(device->controlAppIconHover());
        m_controlAppButton->setVisible(true);
        // Placing it one past the Setup button's index keeps it directly to the right of that
        // button.
        m_buttonRow->insertWidget(m_buttonRow->indexOf(m_setupButton) + 1, m_controlAppButton);
    } else {
        m_buttonRow->removeWidget(m_controlAppButton);
        m_controlAppButton->hide();
    }

    // A device that only takes updates gets no setup, no clickable picture and no summary; the
    // firmware page replaces them.
    if (device->firmwareUpdateOnly()) {
        m_deviceButton->setEnabled(false);
        m_pages->setCurrentIndex(m_firmwareIndex);
        const QString current = device->currentFirmwareString();
        if (!current.isEmpty())
            m_versionLabel->setText(tr("Version ") + current);
        if (device->firmwareUpdateAvailable()) {
            m_statusLabel->setText(tr("Software update available."));
            m_availableVersionLabel->show();
            m_updateButton->show();
            m_availableVersionLabel->setText(tr("Version ") + device->availableFirmwareString());
        } else {
            m_statusLabel->setText(tr("Software is up to date."));
            m_availableVersionLabel->hide();
            m_updateButton->hide();
        }
    } else {
        m_deviceButton->setEnabled(true);
        m_pages->setCurrentIndex(m_deviceIndex);
        const QPixmap icon = device->launcherConnectionIcon();
        int room = kRoom;
        if (icon.isNull()) {
            m_iconLabel->hide();
        } else {
            // width() counts device pixels, so it is divided by the ratio: an icon 64 wide at
            // ratio 2 takes 32 + 10 = 42, leaving 358 of 400 for the name. A ratio of zero or less
            // counts as 1.
            const double ratio = icon.devicePixelRatio() > 0 ? icon.devicePixelRatio() : 1.0;
            m_iconLabel->setPixmap(icon);
            m_iconLabel->setFixedWidth(int(icon.width() / ratio + 10));
            m_iconLabel->show();
            room -= m_iconLabel->width();
        }
        const QString model = device->modelName();
        const int textWidth = QFontMetrics(m_modelLabel->font()).horizontalAdvance(model);
        // The label is made exactly as wide as its text, so name and icon stay centred as a pair.
        // A name wider than the room left is cut with an ellipsis instead.
        if (textWidth > room) {
            m_modelLabel->setFixedWidth(room);
            m_modelLabel->setText(CommonGui::elide(m_modelLabel, model, Qt::ElideRight));
        } else {
            m_modelLabel->setFixedWidth(textWidth);
            m_modelLabel->setText(model);
        }
        m_setupButton->setVisible(device->shouldShowSetup());
        if (QWidget* summary = device->summaryWidget()) {
            m_shownSummary = summary;
            // Reparenting makes this widget the summary's owner and also hides it, which is why
            // show() follows.
            summary->setParent(this);
            m_summaryLayout->addWidget(summary, 0, Qt::AlignTop | Qt::AlignHCenter);
            summary->show();
            // Covers a summary deleted by someone else while shown; m_shownSummary would otherwise
            // dangle.
            connect(summary, &QObject::destroyed, this, &VisibleDevicesWidget::onSummaryWidgetDestroyed);
        }
    }

    // With three devices, index 0 shows only the right arrow, 1 shows both and 2 only the left. A
    // single device shows neither.
    m_leftArrow->setVisible(i > 0);
    m_rightArrow->setVisible(i < n - 1);
}

void VisibleDevicesWidget::onDeviceListChanged() { updateDisplay(); }

void VisibleDevicesWidget::onDeviceClicked()
{
    VisibleDevice* device = m_deviceList.getCurrentDevice();
    // The picture stays enabled even when the Setup button is hidden, so the setup check is
    // repeated here.
    if (!device || !device->shouldShowSetup())
        return;
    m_deviceButton->clearFocus();
    m_setupButton->clearFocus();
    emit requestShowDevice(device);
}

// Nothing is redrawn here; the display follows when the list's signals reach
// onDeviceListChanged().
void VisibleDevicesWidget::onLeftClicked() { m_deviceList.selectPreviousDevice(); }
void VisibleDevicesWidget::onRightClicked() { m_deviceList.selectNextDevice(); }
void VisibleDevicesWidget::onControlAppClicked() { emit requestShowControlApp(m_deviceList.getCurrentDevice()); }
void VisibleDevicesWidget::onUpdateButtonClicked() { emit requestFirmwareUpdate(m_deviceList.getCurrentDevice()); }

void VisibleDevicesWidget::onBadInstall()
{
    // Nothing in this class resets the flag, so the message survives later changes to the list.
    m_badInstall = true;
    updateDisplay();
}

void VisibleDevicesWidget::onSummaryWidgetDestroyed()
{
    // Cleared first, or updateDisplay() would hide and remove a widget already being destroyed.
    // The refresh then asks the current device for its summary again.
    m_shownSummary = nullptr;
    updateDisplay();
}
