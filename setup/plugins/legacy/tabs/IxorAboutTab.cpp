#include "IxorAboutTab.h"

#include "PlatformPaths.h"

#include "AppSettingsStore.h"
#include "CardButtons.h"
#include "CardSections.h"
#include "FirmwareUpdateUtil.h"
#include "HighDpiPixmap.h"
#include "IxorConnection.h"
#include "LegacyAboutDialogs.h"
#include "LegacyTabRows.h"
#include "NativeLanguageNames.h"
#include "PlatformPaths.h"
#include "SetupValidators.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>

namespace {

const char* const kPlaceholder = QT_TRANSLATE_NOOP("IxorAboutTab", "Please select a language");

// Pads the lines of every caption so that each is centred against the longest line of all.
QVector<QString> centredCaptions(const QVector<QString>& captions)
{
    int longest = 0;
    for (const QString& caption : captions)
        for (const QString& line : caption.split(QLatin1Char('\n')))
            longest = qMax(longest, line.length());
    QVector<QString> result;
    for (const QString& caption : captions) {
        QStringList lines = caption.split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (longest - line.length() > 1)
                line.prepend(QString((longest - line.length()) / 2, QLatin1Char(' ')));
        result.append(lines.join(QLatin1Char('\n')));
    }
    return result;
}

} // namespace

IxorAboutTab::IxorAboutTab(IxorConnection* connection, QWidget* parent)
    : SettingsTab(parent), m_connection(connection), m_connectionKind(connection->currentConnectionAdjustment()),
      m_besideFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../../../")),
      m_installationFolder(QString::fromStdString(
          Vyn::Platform::mapMacPath("/Applications/Corvane IXOR Vovuvazar/")))
{
    if (m_connection->languageAdjustmentOptions() != 0 && !m_connection->currentLanguage().isEmpty())
        m_currentLanguageName = Languages::nativeLanguageName(m_connection->currentLanguage());
    buildDeviceNameSection();
    buildSoftwareSection();
    buildLanguageSection();
    buildDocumentationSection();
    endSettingsTab();
    setSettingsStatus(SettingsPage::SettingsUnchanged);
}

namespace {

// A name with a control character or a line break stays as pasted, marked: the field would show
// it as a space and the device would get the break.
class DeviceNameValidator : public MaxUtf8LengthValidator {
public:
    DeviceNameValidator() : MaxUtf8LengthValidator(64, MaxUtf8LengthValidator::MarkControlCharacters, nullptr) {}
};

} // namespace

QValidator* IxorAboutTab::nameVerifier()
{
    // Shared by every tab and never deleted, like the kit's own standard verifiers.
    static QValidator* const verifier = new DeviceNameValidator;
    return verifier;
}

void IxorAboutTab::addAdjustmentMessageRow(int options, QString halfSentence)
{
    Legacy::addAdjustmentMessageRow(*this, options, halfSentence);
}

void IxorAboutTab::buildDeviceNameSection()
{
    CardSection* section = addSection(tr("Device Name"));
    m_nameEdit = addLineEditRow(tr("Label:"), NonEmpty);
    // The name is checked on Save (with its error dialog), not while typing.
    disconnect(m_nameEdit, &QLineEdit::textEdited, this, &SettingsTab::onLineEditChanged);
    disconnect(m_nameEdit, &QLineEdit::editingFinished, this, &SettingsTab::onLineEditChanged);
    m_nameRead = m_connection->deviceName();
    m_nameEdit->setText(m_nameRead);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &IxorAboutTab::onNameChanged);
    const int options = m_connection->deviceNameAdjustmentOptions();
    if ((options & m_connectionKind) && m_connection->canUpdateDeviceName()) {
        FlatImageButton* refresh = addSectionButton(section, QStringLiteral(":/Refresh"));
        refresh->setObjectName(QStringLiteral("nameRefreshButton"));
        connect(refresh, &QAbstractButton::clicked, this, &IxorAboutTab::resetName);
        m_nameEdit->setValidator(nameVerifier());
    } else {
        m_nameEdit->setEnabled(false);
        if (m_connection->canUpdateDeviceName())
            addAdjustmentMessageRow(options, tr("to adjust the device name"));
    }
}

void IxorAboutTab::buildSoftwareSection()
{
    addSection(tr("Software Information"));
    const QString release = AppDefaults::aboutRelease();
    const QString version =
        SoftwareVersion::releaseForDisplay(m_connection->getModel(), m_connection->getCPUFirmwareVersionStr());
    const bool firmwareCurrent = m_connection->isFirmwareUpToDate();
    const bool languageCurrent = m_connection->isLanguageUpToDate();
    if (firmwareCurrent && languageCurrent) {
        addLabelRow(tr("Software version:"), version.isEmpty() ? release : version);
        return;
    }
    const QString offered = version.isEmpty() ? tr("Version %1").arg(release) : QStringLiteral("%1").arg(release);
    const int options = m_connection->firmwareUpdateAdjustmentOptions();
    if (options & m_connectionKind) {
        if (!version.isEmpty())
            addLabelRow(tr("Current version:"), version);
        if (languageCurrent || !firmwareCurrent || m_currentLanguageName.isEmpty()) {
            m_updateAlert = addAlert(tr("Available update:"), offered, tr("Update Software"), true);
            connect(qobject_cast<QAbstractButton*>(m_updateAlert.response), &QAbstractButton::clicked, this,
                    &IxorAboutTab::onFirmwareUpdateRequested);
        } else {
            m_updateAlert = addAlert(tr("Available update for:"), m_currentLanguageName, tr("Update Language"), true);
            connect(qobject_cast<QAbstractButton*>(m_updateAlert.response), &QAbstractButton::clicked, this,
                    &IxorAboutTab::onLanguageLoadClicked);
        }
    } else {
        addLabelRow(tr("Software:"), offered);
        addAdjustmentMessageRow(options, tr("to update software"));
    }
}

void IxorAboutTab::buildLanguageSection()
{
    if (m_connection->languageAdjustmentOptions() == 0)
        return;
    m_languageList = m_connection->supportsOnDeviceFontRendering()
                         ? m_connection->languageList()
                         : FirmwareUpdateUtil::getLanguageList(m_connection->getModel());
    if (m_languageList.size() <= 1)
        return;
    addSection(tr("Language Settings"));
    m_currentLanguageLabel = addLabelRow(tr("Current:"), shownLanguageName());
    m_languageComboBox = addComboBoxRow(tr("Load:"), SettingsComboBox::ComboWidth(240));
    m_languageComboBox->setFixedWidth(240);
    connect(m_languageComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { onLanguageSelectionChanged(m_languageComboBox->currentText()); });
    QWidget* row = m_languageComboBox->parentWidget();
    m_loadButton = new CardPushButton(tr("Load"), row, 80, 25);
    m_loadButton->move(m_languageComboBox->geometry().right() + 1 + 15, 3);
    m_loadButton->setEnabled(false);
    connect(m_loadButton, &QAbstractButton::clicked, this, &IxorAboutTab::onLanguageLoadClicked);
    resetLanguageComboBox();
    const bool firmwareCurrent = m_connection->isFirmwareUpToDate();
    m_currentLanguageLabel->setEnabled(firmwareCurrent);
    m_languageComboBox->setEnabled(firmwareCurrent);
}

void IxorAboutTab::buildDocumentationSection()
{
    addSection(tr("Documentation"));
    const QVector<QString> captions =
        centredCaptions({m_connection->displayManualName(), QStringLiteral("Readme"), QStringLiteral("License")});
    const QVector<QString> translated = {
        tr(captions.at(0).toUtf8().constData(), "On pressing the icon, the User Manual will be displayed"),
        tr(captions.at(1).toUtf8().constData(), "On pressing the icon, the readme document will be displayed"),
        tr(captions.at(2).toUtf8().constData(), "On pressing the icon, the license document will be displayed"),
    };
    const QVector<QPixmap> images = {GetHighDpiPixmapIfRequired(QStringLiteral(":/PDFIcon")),
                                     GetHighDpiPixmapIfRequired(QStringLiteral(":/ReadmeIcon")),
                                     GetHighDpiPixmapIfRequired(QStringLiteral(":/LicenseIcon"))};
    GridSettings grid;
    grid.columns = 3;
    grid.horizontalSpacing = 60;
    grid.alignment = Qt::AlignHCenter;
    m_documentButtons = addPlainImageButtonGroup(images, {Manual, Readme, License}, translated, nullptr, grid);
    if (m_documentButtons)
        connect(m_documentButtons, &QButtonGroup::idPressed, this, &IxorAboutTab::onDocumentClicked);
}

QString IxorAboutTab::shownLanguageName() const
{
    return m_currentLanguageName.isEmpty() ? Languages::nativeLanguageName(LanguageUpdater::kDefaultLanguage)
                                           : m_currentLanguageName;
}

bool IxorAboutTab::placeholderShown() const
{
    return m_languageComboBox && m_languageComboBox->count() > 0 &&
           m_languageComboBox->itemText(0) == tr(kPlaceholder);
}

void IxorAboutTab::resetLanguageComboBox()
{
    if (!m_languageComboBox)
        return;
    const QSignalBlocker blocker(m_languageComboBox);
    m_languageComboBox->clear();
    m_nameToCode.clear();
    m_languageComboBox->addItem(tr(kPlaceholder));
    const QString current = shownLanguageName();
    for (const QString& code : m_languageList) {
        const QString name = Languages::nativeLanguageName(code);
        if (name == current)
            continue;
        m_nameToCode.insert(name, code);
        m_languageComboBox->addItem(name);
    }
}

void IxorAboutTab::onLanguageSelectionChanged(const QString&)
{
    if (!placeholderShown())
        return;
    {
        const QSignalBlocker blocker(m_languageComboBox);
        m_languageComboBox->removeItem(0);
    }
    if (m_loadButton)
        m_loadButton->setEnabled(true);
}

void IxorAboutTab::onLanguageLoadClicked()
{
    if (m_connection->supportsOnDeviceFontRendering()) {
        onLanguageUpdateRequested();
        return;
    }
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    auto* dialog = new Legacy::ConfirmLanguageUpdateDialog(window, m_connection->getCategoryName());
    connect(dialog, &CommonDialog::yesClicked, this, &IxorAboutTab::onLanguageUpdateRequested);
    dialog->show();
    dialog->raise();
}

void IxorAboutTab::onLanguageUpdateRequested()
{
    QString code = m_connection->currentLanguage();
    if (code.isEmpty())
        code = LanguageUpdater::kDefaultLanguage;
    if (m_languageComboBox && !placeholderShown() && m_nameToCode.contains(m_languageComboBox->currentText()))
        code = m_nameToCode.value(m_languageComboBox->currentText());
    m_currentLanguageName = Languages::nativeLanguageName(code);
    resetLanguageComboBox();
    if (m_currentLanguageLabel)
        m_currentLanguageLabel->setText(m_currentLanguageName);
    if (m_loadButton)
        m_loadButton->setEnabled(false);
    emit languageUpdateRequested(code);
}

void IxorAboutTab::onFirmwareUpdateRequested()
{
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    auto* dialog = new Legacy::ConfirmFirmwareUpdateDialog(window, m_connection->isFileSystemCompatible());
    connect(dialog, &CommonDialog::yesClicked, this, &IxorAboutTab::firmwareUpdateRequested);
    dialog->show();
    dialog->raise();
}

void IxorAboutTab::resetName()
{
    m_nameRead = m_connection->deviceName();
    m_nameEdit->setText(m_nameRead);
}

void IxorAboutTab::onNameChanged(const QString& text)
{
    if (text != m_nameRead)
        m_changeFlags |= DeviceNameChanged;
    else
        m_changeFlags &= ~DeviceNameChanged;
    updateSaveButton();
}

void IxorAboutTab::updateSaveButton()
{
    setSettingsStatus(m_changeFlags ? SettingsPage::SettingsChanged : SettingsPage::SettingsUnchanged);
}

void IxorAboutTab::onAnyControlChanged(QObject*) { updateSaveButton(); }

bool IxorAboutTab::validateDeviceNameChanges()
{
    if (!(m_changeFlags & DeviceNameChanged) || !m_nameEdit->validator())
        return true;
    QString text = m_nameEdit->text();
    int position = 0;
    if (m_nameEdit->validator()->validate(text, position) == QValidator::Acceptable)
        return true;
    QString reason;
    if (holdsControlCharacters(text))
        reason = tr("The Label holds a control character or a line break, which a label cannot hold; remove it to "
                    "save the label.");
    if (QMainWindow* window = mainWindow()) {
        auto* dialog = new Legacy::DeviceNameErrorDialog(window, reason);
        dialog->show();
        dialog->raise();
    }
    return false;
}

bool IxorAboutTab::applyChanges()
{
    if (m_changeFlags == 0)
        return false;
    if ((m_changeFlags & DeviceNameChanged) && !m_connection->setDeviceName(m_nameEdit->text()))
        return false;
    return true;
}

QString IxorAboutTab::documentPath(int document) const
{
    switch (document) {
    case Manual:
        return QStringLiteral("Manuals/") + m_connection->manualName();
    case License:
        return QStringLiteral("Documents/License.rtf");
    case Readme:
        return QStringLiteral("Documents/ReadMe.rtf");
    default:
        return QString();
    }
}

void IxorAboutTab::setDocumentFolders(QString beside, QString installation)
{
    m_besideFolder = std::move(beside);
    m_installationFolder = std::move(installation);
}

void IxorAboutTab::onDocumentClicked(int document)
{
    const QString name = documentPath(document);
    if (name.isEmpty())
        return;
    QString path = m_besideFolder + name;
    if (!QFileInfo(path).isFile())
        path = m_installationFolder + name;
    if (!QFileInfo(path).isFile())
        return;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (m_opener)
        m_opener(url);
    else
        QDesktopServices::openUrl(url);
}

QMainWindow* IxorAboutTab::mainWindow() const
{
    if (auto* window = qobject_cast<QMainWindow*>(this->window()))
        return window;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    return nullptr;
}
