#include "CaptureSetupDialog.h"

#include "MediaLibController.h"

#include "PopupDialog.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>

ButtonWithIcon::ButtonWithIcon(const SwitcherPixmap& pixmap, QWidget* parent)
    : StyledPushButton(QString(), parent), m_pixmap(pixmap)
{
}

void ButtonWithIcon::paintEvent(QPaintEvent* event)
{
    StyledPushButton::paintEvent(event);
    QPainter p(this);
    p.drawPixmap((width() - m_pixmap.logicalWidth()) / 2, (height() - m_pixmap.logicalHeight()) / 2, m_pixmap);
}

namespace {

StyledLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = TabbedDialogPage::createTitleLabel(text, parent);
    label->setFixedHeight(25);
    return label;
}

} // namespace

CaptureSetupDialog::CaptureSetupDialog(MediaLibController* controller, QWidget* parent)
    : SwitcherDialog(parent), m_controller(controller)
{
    setWindowTitle(tr("Capture Setup", "capture setup"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(33, 0, 33, 0);
    grid->setSpacing(0);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setColumnMinimumWidth(0, 135);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 11);
    grid->setRowMinimumHeight(0, getTitleBarHeight() + 15);

    m_deviceLabel = rowLabel(tr("Capture from:", "capture setup"), this);
    m_deviceBox = new SidebarWidgetComboBox(this);
    m_deviceBox->setFixedWidth(239);
    grid->addWidget(m_deviceLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_deviceBox, 1, 2);
    grid->setRowMinimumHeight(2, 10);

    m_formatLabel = rowLabel(tr("Video capture format:", "capture setup"), this);
    m_formatBox = new SidebarWidgetComboBox(this);
    m_formatBox->setFixedWidth(239);
    grid->addWidget(m_formatLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_formatBox, 3, 2);
    grid->setRowMinimumHeight(4, 10);

    m_qualityLabel = rowLabel(tr("Capture quality:", "capture setup"), this);
    auto* qualityArea = new QWidget(this);
    qualityArea->setFixedHeight(25);
    m_qualitySlider = new StyledSlider(Qt::Horizontal, qualityArea);
    m_qualitySlider->setFixedSize(kSliderWidth, kSliderHeight);
    m_qualitySlider->setRange(0, 100);
    m_qualitySlider->move(0, 0);
    m_qualityField = new SidebarWidgetSpinBox(qualityArea);
    m_qualityField->setAlignment(Qt::AlignRight);
    m_qualityField->setRange(0, 100);
    m_qualityField->setSingleStep(1);
    m_qualityField->setDecimals(0);
    m_qualityField->setSuffix(QStringLiteral("%"));
    m_qualityField->setFixedWidth(70);
    m_qualityField->move(kSliderWidth + 12, 0);
    qualityArea->setMinimumWidth(kSliderWidth + 12 + 70);
    grid->addWidget(m_qualityLabel, 5, 0, Qt::AlignRight);
    grid->addWidget(qualityArea, 5, 2);
    grid->setRowMinimumHeight(6, 9);

    m_fileLabel = rowLabel(tr("Capture file to:", "capture setup"), this);
    auto* fileRow = new QWidget(this);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(6);
    m_fileField = new StyledLineEdit(fileRow);
    m_fileField->setFixedWidth(199);
    m_browseButton = new ButtonWithIcon(SwitcherPixmap(QStringLiteral(":/Media_Library_Grip_Vertical.png")), fileRow);
    m_browseButton->setFixedWidth(35);
    fileLayout->addWidget(m_fileField);
    fileLayout->addWidget(m_browseButton);
    grid->addWidget(m_fileLabel, 7, 0, Qt::AlignRight);
    grid->addWidget(fileRow, 7, 2);
    // Shown only while the card has no mode for the switcher's; hidden, its row takes no room.
    m_modeNote = TabbedDialogPage::createTitleLabel(QString(), this);
    m_modeNote->setTextFormat(Qt::PlainText);
    m_modeNote->setWordWrap(true);
    m_modeNote->setAlignment(Qt::AlignCenter);
    m_modeNote->setContentsMargins(0, 10, 0, 0);
    m_modeNote->hide();
    grid->addWidget(m_modeNote, 8, 0, 1, 3);
    grid->setRowMinimumHeight(9, 65);

    addButton(tr("Cancel", "capture setup"), 1);
    StyledPushButton* select = addButton(tr("Select", "capture setup"), 0);
    select->setDefault(true);

    connect(m_deviceBox, QOverload<int>::of(&QComboBox::activated), this, &CaptureSetupDialog::onDeviceSelected);
    connect(m_formatBox, QOverload<int>::of(&QComboBox::activated), this, &CaptureSetupDialog::onFormatSelected);
    connect(m_qualitySlider, &QSlider::valueChanged, this, &CaptureSetupDialog::qualitySliderChanged);
    connect(m_qualitySlider, &QSlider::sliderReleased, this, &CaptureSetupDialog::qualitySliderChanged);
    connect(m_qualityField, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CaptureSetupDialog::qualitySpinnerChanged);
    connect(m_qualityField, &QAbstractSpinBox::editingFinished, this, &CaptureSetupDialog::qualitySpinnerChanged);
    connect(m_fileField, &QLineEdit::editingFinished, this, &CaptureSetupDialog::fileNameChanged);
    connect(m_browseButton, &QPushButton::clicked, this, &CaptureSetupDialog::doFileBrowse);
    connect(this, &SwitcherDialog::buttonClicked, this, &CaptureSetupDialog::onButtonClicked);
    connect(this, &QDialog::rejected, this, &CaptureSetupDialog::onRejected);
    connect(this, &QDialog::accepted, this, &CaptureSetupDialog::onAccepted);
    if (controller)
        connect(controller, &MediaLibController::selectedDeviceCanBeUsedChanged, this,
                &CaptureSetupDialog::onSelectedDeviceCanBeUsedChanged);
}

void CaptureSetupDialog::onSelectedDeviceCanBeUsedChanged()
{
    if (!isVisible() || !m_controller)
        return;
    const bool typed = m_fileField->isEnabled() && m_fileField->isModified();
    const QString text = m_fileField->text();
    readDeviceProperties();
    if (typed && m_fileField->isEnabled()) {
        const QSignalBlocker b(m_fileField);
        m_fileField->setText(text);
        m_fileField->setModified(true);
    }
}

void CaptureSetupDialog::setDeviceControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_formatLabel, m_formatBox, m_qualityLabel, m_qualitySlider,
                                                      m_qualityField, m_fileLabel, m_fileField, m_browseButton})
        w->setEnabled(enabled);
}

void CaptureSetupDialog::setControlsEnabled(bool enabled)
{
    m_deviceLabel->setEnabled(enabled);
    m_deviceBox->setEnabled(enabled);
    setDeviceControlsEnabled(enabled);
}

void CaptureSetupDialog::populate()
{
    if (!m_controller)
        return;
    long selected = -1;
    const bool haveSelection = m_controller->getSelectedDevice(selected);
    std::vector<DeviceInfo> list;
    MediaLibController::getDeviceList(list);
    const QString noCard = tr("No Corlex or Plexa card is Connected", "capture setup");
    m_deviceBox->clear();
    for (const DeviceInfo& d : list) {
        if (!(d.features & DeviceInfo::Capture))
            continue;
        const bool excluded = d.features & DeviceInfo::Excluded;
        if (excluded && list.size() != 1)
            continue;
        m_deviceBox->addItem(excluded ? noCard : QString::fromStdString(d.name), QVariant::fromValue<qlonglong>(d.id));
        const int index = m_deviceBox->count() - 1;
        m_deviceBox->setItemEnabled(index, m_controller->getDeviceCanBeUsed(long(d.id)));
        if (haveSelection && long(d.id) == selected)
            m_deviceBox->setCurrentIndex(index);
    }
    if (!haveSelection || m_deviceBox->currentIndex() < 0
        || m_deviceBox->currentData().toLongLong() != qlonglong(selected)) {
        m_deviceBox->setCurrentIndex(-1);
        if (m_deviceBox->count() == 0)
            m_deviceBox->addItem(noCard, QVariant::fromValue<qlonglong>(-1));
        setControlsEnabled(false);
        for (int i = 0; i < m_deviceBox->count(); ++i)
            if (m_controller->setSelectedDevice(long(m_deviceBox->itemData(i).toLongLong()))) {
                m_deviceBox->setCurrentIndex(i);
                break;
            }
    }
    const bool onlyExcluded = list.size() == 1 && (list.front().features & DeviceInfo::Excluded);
    setControlsEnabled(!onlyExcluded);
    if (!onlyExcluded)
        readDeviceProperties();
    m_savedDeviceIndex = m_deviceBox->currentIndex();
    m_savedDeviceId = -1;
    m_controller->getSelectedDevice(m_savedDeviceId);
    m_savedFormatIndex = m_controller->getCaptureFormatIndex();
    m_savedQuality = m_controller->getCaptureQuality();
    m_savedFolder = m_controller->getCaptureFolder();
    m_savedProjectName = m_controller->getCaptureProjectName();
}

void CaptureSetupDialog::readDeviceProperties()
{
    if (!m_controller)
        return;
    const int q = m_controller->getCaptureQuality();
    const bool usable = m_controller->getSelectedDeviceCanBeUsed();
    m_formatBox->clear();
    {
        const QSignalBlocker b1(m_qualityField), b2(m_fileField);
        m_qualityField->clear();
        m_fileField->clear();
    }
    setDeviceControlsEnabled(usable);
    QString card, mode;
    const bool modeMissing = !usable && m_controller->getMissingCardMode(card, mode);
    m_modeNote->setText(modeMissing ? tr("%1 has no %2 mode.", "capture setup").arg(card, mode) : QString());
    m_modeNote->setVisible(modeMissing);
    if (modeMissing) {
        // The card stays chosen, its format and file as they are, until a mode it has.
        const QString format = m_controller->getCaptureFormatName();
        if (!format.isEmpty())
            m_formatBox->addItem(format);
        readCaptureFileName();
        return;
    }
    if (!usable) {
        m_deviceBox->setCurrentIndex(-1);
        return;
    }
    QStringList formats;
    m_controller->getCaptureFormatList(formats);
    m_formatBox->addItems(formats);
    m_formatBox->setCurrentIndex(m_controller->getCaptureFormatIndex());
    const bool quality = q >= 0;
    m_qualityLabel->setEnabled(quality);
    m_qualitySlider->setEnabled(quality);
    m_qualityField->setEnabled(quality);
    if (quality) {
        const QSignalBlocker b1(m_qualitySlider), b2(m_qualityField);
        m_qualitySlider->setValue(q);
        m_qualityField->setValue(q);
    }
    readCaptureFileName();
}

void CaptureSetupDialog::readCaptureFileName()
{
    if (m_controller)
        m_fileField->setText(m_controller->getCaptureFileName());
}

void CaptureSetupDialog::onDeviceSelected(int index)
{
    if (!m_controller || index < 0 || index >= m_deviceBox->count())
        return;
    if (m_controller->setSelectedDevice(long(m_deviceBox->itemData(index).toLongLong()))) {
        m_savedDeviceIndex = index;
        readDeviceProperties();
    } else {
        m_deviceBox->setCurrentIndex(m_savedDeviceIndex);
    }
}

void CaptureSetupDialog::onFormatSelected(int index)
{
    if (!m_controller)
        return;
    if (index < 0 || index >= m_formatBox->count()) {
        m_formatBox->setCurrentIndex(m_controller->getCaptureFormatIndex());
        return;
    }
    m_controller->setCaptureFormatIndex(index);
    readDeviceProperties();
}

void CaptureSetupDialog::qualitySliderChanged()
{
    if (!m_controller)
        return;
    const int value = m_qualitySlider->value();
    {
        const QSignalBlocker b(m_qualityField);
        m_qualityField->setValue(value);
    }
    if (!m_qualitySlider->isSliderDown()) {
        const QSignalBlocker b(m_qualitySlider);
        m_qualitySlider->setValue(value);
    }
    m_controller->setCaptureQuality(value);
}

void CaptureSetupDialog::qualitySpinnerChanged()
{
    if (!m_controller)
        return;
    const int value = int(std::trunc(m_qualityField->value()));
    {
        const QSignalBlocker b(m_qualityField);
        m_qualityField->setValue(value);
    }
    if (!m_qualitySlider->isSliderDown()) {
        const QSignalBlocker b(m_qualitySlider);
        m_qualitySlider->setValue(value);
    }
    m_controller->setCaptureQuality(value);
}

void CaptureSetupDialog::fileNameChanged() { setFileName(m_fileField->text()); }

void CaptureSetupDialog::setFileName(QString name)
{
    setCaptureFileName(name);
    readCaptureFileName();
}

void CaptureSetupDialog::setCaptureFileName(const QString& name)
{
    if (!m_controller)
        return;
    const QFileInfo info(name);
    m_controller->setCaptureFolder(QDir::toNativeSeparators(info.path()));
    m_controller->setCaptureProjectName(info.baseName());
}

void CaptureSetupDialog::doFileBrowse()
{
    if (!m_controller)
        return;
    auto* dialog = new QFileDialog(this, tr("Save File", "capture setup"), m_controller->getCaptureFileName());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &CaptureSetupDialog::setFileName);
    dialog->open();
}

void CaptureSetupDialog::onButtonClicked(int id)
{
    if (id == 1) {
        reject();
        return;
    }
    if (id != 0 || !m_controller)
        return;
    // A disabled file field (no usable device) holds nothing to commit.
    if (!m_fileField->isEnabled()) {
        accept();
        return;
    }
    fileNameChanged();
    if (m_controller->areCaptureFolderAndProjectNameValid())
        accept();
    else
        MediaLibController::showPopup(PopupDialog::CannotWriteCaptureFile);
}

void CaptureSetupDialog::onAccepted()
{
    if (!m_controller)
        return;
    m_controller->saveSettings();
    if (m_resume)
        m_controller->setCaptureEnabled(true);
}

void CaptureSetupDialog::onRejected()
{
    if (!m_controller || m_deviceBox->count() == 0)
        return;
    m_controller->setSelectedDevice(m_savedDeviceId);
    m_controller->setCaptureFormatIndex(m_savedFormatIndex);
    m_controller->setCaptureQuality(m_savedQuality);
    m_controller->setCaptureFolder(m_savedFolder);
    m_controller->setCaptureProjectName(m_savedProjectName);
    if (m_resume)
        m_controller->setCaptureEnabled(true);
}

void CaptureSetupDialog::showEvent(QShowEvent* event)
{
    m_resume = m_controller && m_controller->mediaLibState() == Capturing;
    if (m_resume)
        m_controller->setCaptureEnabled(false);
    SwitcherDialog::showEvent(event);
    setFocus();
}
