// The switcher's documentation tab.
#include "IxorKavoDocumentationTab.h"

#include "CommonDialog.h"
#include "CommonGui.h"
#include "FirmwarePackage.h"
#include "IxorKavoDeviceHelper.h"
#include "SetupColourPalette.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace {

// Shared by every tab in the process and read at the moment of a click. While it is empty,
// documents go to QDesktopServices.
IxorKavoDocumentationTab::Opener s_opener;
QString s_beside;
QString s_installation;
// Once set, both folders come from the two strings above, even if one of them is empty.
bool s_foldersSet = false;

// Plain text keeps the line break in manual titles, so "IXOR Switchers\nManual" takes two lines,
// and stops Qt from guessing at rich text.
QLabel* documentLabel(const QString& text, QWidget* parent)
{
    QLabel* label = CommonGui::label(CommonGui::Regular13, ColourPalette::kWinterSkyGray, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setText(text);
    return label;
}

// The icon is drawn through the style sheet. The height is the same for every button, so the
// captions in the row below line up, while the width follows the icon.
QPushButton* documentButton(const QString& image, int width, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(width, 38);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; image: url(%1); }").arg(image));
    return button;
}

} // namespace

// The product id is copied and the device itself is not kept, so the tab does not prolong the
// connection's life. The id must be in the product table, because building the section looks up
// the manual's title and throws std::out_of_range otherwise.
IxorKavoDocumentationTab::IxorKavoDocumentationTab(std::shared_ptr<IxorKavoConnectedDevice> const& device, QWidget* parent)
    : KavoSettingsTab(parent), m_productId(device->productId())
{
    buildDocumentationSection();
    endSettingsTab();
}

void IxorKavoDocumentationTab::setOpenerForTesting(Opener opener)
{
    s_opener = std::move(opener);
}

// Folders need a trailing slash, since the document's relative name is appended directly. Passing
// two empty strings brings back the real folders.
void IxorKavoDocumentationTab::setFoldersForTesting(QString beside, QString installation)
{
    s_beside = std::move(beside);
    s_installation = std::move(installation);
    // Tests the stored strings because the parameters have been moved from by now.
    s_foldersSet = !s_beside.isEmpty() || !s_installation.isEmpty();
}

// Documents occupy columns 0, 2 and 4, with the button in row 0 and its caption in row 1; columns
// 1 and 3 are gaps.
void IxorKavoDocumentationTab::buildDocumentationSection()
{
    addSection(QString());
    auto* row = new QWidget(nullptr);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(110, 23, 110, 0);
    grid->setSpacing(0);
    auto* group = new QButtonGroup(row);
    // One slot serves all three buttons, as the group passes the document's enum value as the id.
    // It fires on press, not on release.
    connect(group, &QButtonGroup::idPressed, this, &IxorKavoDocumentationTab::onDocumentClicked);

    // The fixed holder allows the icon to be placed by hand: at x 44 it sits 3 pixels left of the
    // centred position, (130 - 36) / 2 = 47.
    auto* holder = new QWidget(row);
    holder->setFixedSize(130, 38);
    QPushButton* manual = documentButton(QStringLiteral(":/PDFIcon_2"), 36, holder);
    manual->move(44, 0);
    manual->setObjectName(QStringLiteral("manualButton"));
    group->addButton(manual, Manual);
    grid->addWidget(holder, 0, 0, Qt::AlignCenter);
    grid->addWidget(documentLabel(IxorKavoDeviceHelper::DisplayManualName(m_productId), row), 1, 0,
                    Qt::AlignHCenter | Qt::AlignTop);
    grid->setColumnMinimumWidth(0, 130);
    grid->setVerticalSpacing(11);

    QPushButton* readme = documentButton(QStringLiteral(":/ReadmeIcon_2"), 30, row);
    readme->setObjectName(QStringLiteral("readmeButton"));
    group->addButton(readme, Readme);
    grid->addWidget(readme, 0, 2, Qt::AlignCenter);
    grid->addWidget(documentLabel(tr("Readme"), row), 1, 2, Qt::AlignHCenter | Qt::AlignTop);
    grid->setColumnMinimumWidth(2, 130);
    grid->setVerticalSpacing(10);

    QPushButton* licence = documentButton(QStringLiteral(":/LicenseIcon_2"), 30, row);
    licence->setObjectName(QStringLiteral("licenceButton"));
    group->addButton(licence, Licence);
    grid->addWidget(licence, 0, 4, Qt::AlignCenter);
    grid->addWidget(documentLabel(tr("Licence"), row), 1, 4, Qt::AlignHCenter | Qt::AlignTop);
    grid->setColumnMinimumWidth(4, 130);

    // The two empty columns share spare width equally, which keeps the readme in the middle as the
    // tab widens.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    addControlRow(row);
}

// Gives a path that fits under either search folder, such as "Manuals/IXOR Extreme Manual.pdf" for
// product 0x5105. An unknown id gives an empty string, which onDocumentClicked ignores.
QString IxorKavoDocumentationTab::relativeName(int document) const
{
    switch (document) {
    case Manual:
        return QStringLiteral("Manuals/") + IxorKavoDeviceHelper::ManualName(m_productId);
    case Licence:
        return QStringLiteral("Documents/License.rtf");
    case Readme:
        return QStringLiteral("Documents/ReadMe.rtf");
    default:
        return QString();
    }
}

QString IxorKavoDocumentationTab::besideFolder() const
{
    if (s_foldersSet)
        return s_beside;
    // In a macOS bundle the program lies in X.app/Contents/MacOS, so three levels up is the folder
    // that holds X.app.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../../");
}

QString IxorKavoDocumentationTab::installationFolder() const
{
    if (s_foldersSet)
        return s_installation;
    // The plug-in's "Resources" folder stands for the installation folder.
    const std::string resources = VynResourceFinder::ResourceDescription::resourceLocation();
    // The slash is added here because the caller joins folder and name without one.
    if (!resources.empty())
        return QString::fromStdString(resources) + QLatin1Char('/');
    return QStringLiteral("/Applications/Corvane IXOR Vovuvazar/");
}

void IxorKavoDocumentationTab::onDocumentClicked(int document)
{
    const QString name = relativeName(document);
    if (name.isEmpty())
        return;
    // The folder beside the application wins; the installation folder is tried when no regular
    // file is found there.
    QString path = besideFolder() + name;
    if (!QFileInfo(path).isFile())
        path = installationFolder() + name;
    if (QFileInfo(path).isFile()) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        if (s_opener)
            s_opener(url);
        else
            QDesktopServices::openUrl(url);
        return;
    }
    // The error dialog needs a main window to lie over. If no top-level widget is one, the click
    // ends without a message.
    QMainWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((window = qobject_cast<QMainWindow*>(w)))
            break;
    if (!window)
        return;
    auto* dialog = new CommonDialog(tr("Error"), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("documentMissingDialog"));
    // Shows the last path component alone, for example "License.rtf" from "Documents/License.rtf",
    // escaped for the dialog's rich text.
    dialog->showOneText(tr("The document \"%1\" could not be found.").arg(name.section(QLatin1Char('/'), -1).toHtmlEscaped()));
    dialog->showOneButton(tr("Close"));
    // The button merely emits a signal, so this connection closes the dialog, and the
    // delete-on-close attribute then frees it.
    connect(dialog, &CommonDialog::closeClicked, dialog, &QWidget::close);
    dialog->show();
    dialog->raise();
}
