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
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>

#include <cmath>
#include <utility>
#include <vector>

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

// A note under the rows, hidden until it has something to say: as high as its wrapped lines
// need, as wide as the rows (the dialog, of fixed size, grows with it).
StyledLabel* noteLabel(QWidget* parent)
{
    auto* label = TabbedDialogPage::createTitleLabel(QString(), parent);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 10, 0, 0);
    label->hide();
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
    // Shown only while the selected card is unplugged or lacks the mode; hidden, it takes no room.
    m_modeNote = noteLabel(this);
    grid->addWidget(m_modeNote, 8, 0, 1, 3);
    // Shown only while Select refuses the file.
    m_fileNote = noteLabel(this);
    grid->addWidget(m_fileNote, 9, 0, 1, 3);
    grid->setRowMinimumHeight(10, 65);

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
    connect(m_fileField, &QLineEdit::textEdited, m_fileNote, &QWidget::hide);
    connect(m_browseButton, &QPushButton::clicked, this, &CaptureSetupDialog::doFileBrowse);
    connect(this, &SwitcherDialog::buttonClicked, this, &CaptureSetupDialog::onButtonClicked);
    connect(this, &QDialog::rejected, this, &CaptureSetupDialog::onRejected);
    connect(this, &QDialog::accepted, this, &CaptureSetupDialog::onAccepted);
    if (controller) {
        connect(controller, &MediaLibController::selectedDeviceCanBeUsedChanged, this,
                &CaptureSetupDialog::onDevicesChanged);
        connect(controller, &MediaLibController::deviceAdded, this, &CaptureSetupDialog::onDevicesChanged);
        connect(controller, &MediaLibController::deviceRemoved, this, &CaptureSetupDialog::onDevicesChanged);
    }
}

void CaptureSetupDialog::onDevicesChanged()
{
    if (!isVisible() || !m_controller)
        return;
    const bool onlyExcluded = fillDeviceBox();
    m_deviceLabel->setEnabled(!onlyExcluded);
    m_deviceBox->setEnabled(!onlyExcluded);
    if (onlyExcluded) {
        setDeviceControlsEnabled(false);
        return;
    }
    readDeviceProperties();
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

bool CaptureSetupDialog::fillDeviceBox()
{
    long selected = -1;
    const bool haveSelection = m_controller->getSelectedDevice(selected);
    std::vector<DeviceInfo> list;
    MediaLibController::getDeviceList(list);
    const QString noCard = tr("No Corlex or Plexa card is Connected", "capture setup");
    std::vector<std::pair<QString, qlonglong>> items;
    for (const DeviceInfo& d : list) {
        if (!(d.features & DeviceInfo::Capture))
            continue;
        const bool excluded = d.features & DeviceInfo::Excluded;
        if (excluded && list.size() != 1)
            continue;
        items.emplace_back(excluded ? noCard : QString::fromStdString(d.name), qlonglong(d.id));
    }
    // The stored card not plugged in since start-up is listed among the others by its name.
    QString awaited;
    if (haveSelection && selected == MediaLibController::kAwaitedDevice && m_controller->getMissingDevice(awaited)) {
        auto at = items.begin();
        while (at != items.end() && at->second >= 0 && at->first.toStdString() <= awaited.toStdString())
            ++at;
        items.emplace(at, awaited, qlonglong(MediaLibController::kAwaitedDevice));
    }
    if (items.empty())
        items.emplace_back(noCard, -1);
    // The same devices keep their items, so a list the operator has open stays open.
    bool same = int(items.size()) == m_deviceBox->count();
    for (int i = 0; same && i < m_deviceBox->count(); ++i)
        same = m_deviceBox->itemText(i) == items[size_t(i)].first
               && m_deviceBox->itemData(i).toLongLong() == items[size_t(i)].second;
    if (!same) {
        m_deviceBox->clear();
        for (const auto& item : items)
            m_deviceBox->addItem(item.first, QVariant::fromValue<qlonglong>(item.second));
    }
    int current = -1;
    for (int i = 0; i < int(items.size()); ++i) {
        const long id = long(items[size_t(i)].second);
        m_deviceBox->setItemEnabled(i, id == -1 || m_controller->getDeviceCanBeUsed(id));
        if (haveSelection && id == selected)
            current = i;
    }
    m_deviceBox->setCurrentIndex(current);
    return list.size() == 1 && (list.front().features & DeviceInfo::Excluded);
}

void CaptureSetupDialog::populate()
{
    if (!m_controller)
        return;
    {
        // A text typed before the last Cancel is gone with it.
        const QSignalBlocker b(m_fileField);
        m_fileField->clear();
        m_shownFileName.clear();
    }
    m_fileNote->hide();
    bool onlyExcluded = fillDeviceBox();
    if (m_deviceBox->currentIndex() < 0) {
        setControlsEnabled(false);
        for (int i = 0; i < m_deviceBox->count(); ++i)
            if (m_controller->setSelectedDevice(long(m_deviceBox->itemData(i).toLongLong())))
                break;
        onlyExcluded = fillDeviceBox();
    }
    setControlsEnabled(!onlyExcluded);
    if (!onlyExcluded)
        readDeviceProperties();
    m_saved = m_controller->choice();
}

void CaptureSetupDialog::readDeviceProperties()
{
    if (!m_controller)
        return;
    const int q = m_controller->getCaptureQuality();
    const bool usable = m_controller->getSelectedDeviceCanBeUsed();
    // The operator's text stays through a card or mode change: a file name typed and not yet
    // taken, and a quality being typed. Nothing is emptied before the controls are disabled, and
    // the fields take nothing when their editing ends under a disabled control.
    const bool typedFile = fileNameTyped();
    const bool typedQuality = m_qualityField->hasFocus() && m_qualityField->isEnabled();
    m_formatBox->clear();
    if (!typedQuality) {
        const QSignalBlocker b(m_qualityField);
        m_qualityField->clear();
    }
    setDeviceControlsEnabled(usable);
    QString card, mode, note, wanted, used;
    if (!usable && m_controller->getMissingDevice(card))
        note = tr("%1 is not connected.", "capture setup").arg(card);
    else if (!usable && m_controller->getMissingCardMode(card, mode))
        note = tr("%1 has no %2 mode.", "capture setup").arg(card, mode);
    else if (usable && m_controller->getMissingFormat(wanted, used, mode))
        note = tr("%1 is not offered in %2; takes are %3.", "capture setup").arg(wanted, mode, used);
    m_modeNote->setText(note);
    m_modeNote->setVisible(!note.isEmpty());
    if (!usable) {
        long selected = -1;
        if (!m_controller->getSelectedDevice(selected)) {
            m_deviceBox->setCurrentIndex(-1);
            if (!typedFile) {
                const QSignalBlocker b(m_fileField);
                m_fileField->clear();
                m_shownFileName.clear();
            }
            return;
        }
        // The device stays chosen, its format and file as they are, until it can be used.
        const QString format = m_controller->getCaptureFormatName();
        if (!format.isEmpty())
            m_formatBox->addItem(format);
        if (!typedFile)
            readCaptureFileName();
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
    if (quality && !(typedQuality && m_qualityField->isEnabled())) {
        const QSignalBlocker b1(m_qualitySlider), b2(m_qualityField);
        m_qualitySlider->setValue(q);
        m_qualityField->setValue(q);
    }
    if (!typedFile)
        readCaptureFileName();
}

void CaptureSetupDialog::readCaptureFileName()
{
    if (!m_controller)
        return;
    m_shownFileName = m_controller->getCaptureFileName();
    m_fileField->setText(m_shownFileName);
}

void CaptureSetupDialog::onDeviceSelected(int index)
{
    if (!m_controller || index < 0 || index >= m_deviceBox->count())
        return;
    // The box then shows the selection: the device picked, or the one kept when it cannot be.
    m_controller->setSelectedDevice(long(m_deviceBox->itemData(index).toLongLong()));
    fillDeviceBox();
    readDeviceProperties();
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
    // A field disabled under the keyboard ends its editing without the operator, and so does one
    // whose dialog has closed (the keyboard leaves it as the window goes, after the put-back).
    if (!m_controller || !m_open || !m_qualityField->isEnabled())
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

void CaptureSetupDialog::fileNameChanged()
{
    // Only the operator's text, from a field they can edit: a field disabled under the keyboard
    // (its card went, or the mode changed) ends its editing without the operator. A text without
    // a folder or a name is not taken: it stays in the field, and Select says why. Nor is a text
    // left in a dialog that has closed: its editing ends as the window goes, after the put-back.
    if (!m_open || !m_fileField->isEnabled() || !fileNameTyped() || !namesFile(m_fileField->text())
        || !nameProblem(m_fileField->text()).isEmpty())
        return;
    setFileName(m_fileField->text());
}

QString CaptureSetupDialog::nameProblem(const QString& text) const
{
    if (!m_controller)
        return QString();
    const QFileInfo info(text);
    return m_controller->projectNameProblem(info.path(), m_controller->projectNameOf(info.fileName()));
}

bool CaptureSetupDialog::namesFile(const QString& text) const
{
    const QFileInfo info(text);
    return !text.isEmpty() && !info.isRelative() && m_controller
           && MediaLibController::isProjectName(m_controller->projectNameOf(info.fileName()));
}

void CaptureSetupDialog::showFileNote(const QString& text)
{
    m_fileNote->setText(text);
    m_fileNote->show();
}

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
    m_controller->setCaptureProjectName(m_controller->projectNameOf(info.fileName()));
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
    // Without a device there is no file to store.
    long selected = -1;
    if (!m_controller->getSelectedDevice(selected)) {
        accept();
        return;
    }
    // What is shown is stored: a file without a folder (an absolute one) or without a name never.
    const QString shown = m_fileField->text();
    if (!namesFile(shown)) {
        showFileNote(tr("The capture file needs a folder and a name.", "capture setup"));
        return;
    }
    const QString problem = nameProblem(shown);
    if (!problem.isEmpty()) {
        showFileNote(problem);
        return;
    }
    if (fileNameTyped())
        setFileName(shown);
    // A disabled file field (no usable device) cannot be mended here: its folder is not checked.
    if (!m_fileField->isEnabled() || m_controller->areCaptureFolderAndProjectNameValid())
        accept();
    else
        MediaLibController::showPopup(PopupDialog::CannotWriteCaptureFile);
}

void CaptureSetupDialog::onAccepted()
{
    m_open = false;
    if (!m_controller)
        return;
    m_controller->saveSettings();
    if (m_resume)
        m_controller->setCaptureEnabled(true);
}

void CaptureSetupDialog::onRejected()
{
    m_open = false;
    putBack(m_resume);
}

void CaptureSetupDialog::putBack(bool resume)
{
    if (!m_controller || m_deviceBox->count() == 0)
        return;
    m_controller->restoreChoice(m_saved);
    if (resume)
        m_controller->setCaptureEnabled(true);
}

CaptureSetupDialog::~CaptureSetupDialog()
{
    // Deleted open, with its palette (the switcher went away): as Cancel, but the capture is not
    // started again for a palette that is gone. The fields' editing ends while the window is
    // taken down, after this: they reach this dialog no more.
    for (QObject* field : std::initializer_list<QObject*>{m_deviceBox, m_formatBox, m_qualitySlider, m_qualityField,
                                                          m_fileField, m_browseButton})
        disconnect(field, nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
    if (std::exchange(m_open, false))
        putBack(false);
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
}

void CaptureSetupDialog::done(int result)
{
    const bool ending = std::exchange(m_ending, true);
    SwitcherDialog::done(result);
    m_ending = ending;
}

void CaptureSetupDialog::hideEvent(QHideEvent* event)
{
    SwitcherDialog::hideEvent(event);
    // Hidden by neither button (nor Escape or the close button, which reject): as Cancel.
    if (m_open && !m_ending && !event->spontaneous()) {
        m_open = false;
        putBack(m_resume);
    }
}

void CaptureSetupDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && !m_open) {
        m_open = true;
        m_resume = m_controller && m_controller->mediaLibState() == Capturing;
        if (m_resume)
            m_controller->setCaptureEnabled(false);
    }
    SwitcherDialog::showEvent(event);
    setFocus();
}
