/*
 * The constructors only pick texts and buttons and connect the buttons to close(). Nothing here
 * starts an update: whoever opens a confirmation must connect to its yesClicked().
 */
#include "LegacyAboutDialogs.h"

namespace Legacy {

namespace {

// Works on its own copy and changes the first character alone: "panel" becomes "Panel". The test
// keeps text[0] off an empty string.
QString withFirstLetter(QString text, bool upper)
{
    if (!text.isEmpty())
        text[0] = upper ? text.at(0).toUpper() : text.at(0).toLower();
    return text;
}

} // namespace

ConfirmFirmwareUpdateDialog::ConfirmFirmwareUpdateDialog(QMainWindow* mainWindow, bool fileSystemCompatible)
    : CommonDialog(tr("Software Update"), mainWindow)
{
    // Closing destroys the dialog, so a pointer kept by the opener dangles afterwards unless it is
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    if (fileSystemCompatible)
        showOneText(tr("Would you like to update the software?"));
    else
        showTwoTexts(tr("Would you like to update the software?"),
                     tr("Make sure you have saved a copy of your files before updating."));
    showTwoButtons(tr("No"), tr("Yes"));
    connect(this, &CommonDialog::noClicked, this, &QWidget::close);
    connect(this, &CommonDialog::yesClicked, this, &QWidget::close);
}

ConfirmLanguageUpdateDialog::ConfirmLanguageUpdateDialog(QMainWindow* mainWindow, QString category)
    : CommonDialog(tr("Language Update"), mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The category is escaped so that characters such as < or & appear as themselves and are not
    // read as markup.
    showTwoTexts(tr("Update %1 Language?").arg(withFirstLetter(category, true).toHtmlEscaped()),
                 tr("Updating the language will reboot your %1.").arg(withFirstLetter(category, false).toHtmlEscaped()));
    showTwoButtons(tr("Cancel"), tr("Update"));
    connect(this, &CommonDialog::noClicked, this, &QWidget::close);
    connect(this, &CommonDialog::yesClicked, this, &QWidget::close);
}

DeviceNameErrorDialog::DeviceNameErrorDialog(QMainWindow* mainWindow, const QString& reason)
    : CommonDialog(tr("Error"), mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // An empty reason leaves the general request alone, without a blank second text.
    if (reason.isEmpty())
        showOneText(tr("Please check the device name."));
    else
        showTwoTexts(tr("Please check the device name."), reason.toHtmlEscaped());
    showOneButton(tr("Close"));
    connect(this, &CommonDialog::closeClicked, this, &QWidget::close);
}

} // namespace Legacy
