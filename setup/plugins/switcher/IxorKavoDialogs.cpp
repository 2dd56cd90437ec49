// The switcher plug-in's dialogs.
#include "IxorKavoDialogs.h"

namespace {

// Qt's escaping turns angle brackets, ampersands and quotes into entities, so a category or reason
// containing them is displayed literally instead of being read as formatting.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

// The category is kept as passed in and escaped where setStatus uses it. Until setStatus is
// called, the dialog has just its title and status() returns -1.
LaunchControlAppDialog::LaunchControlAppDialog(QMainWindow* window, const QString& category)
    : CommonDialog(tr("Warning", "dialog title"), window), m_category(category)
{
    // Closing frees the object, so it must be created with new, and a plain pointer kept by its
    // owner is invalid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
}

// May be called again on the same dialog as a launch proceeds, for example Launching first and
// then ConnectionFailed. The value is stored before it is checked, so status() returns even a
// number that has no case below.
void LaunchControlAppDialog::setStatus(int status)
{
    m_status = status;
    // Reset first because the update and launching cases put their own title in place. Without
    // this, a failure after Launching would still carry the launching title.
    showTitleText(tr("Warning"));
    switch (status) {
    case ConnectionFailed:
        showTwoTexts(tr("Unable to launch IXOR Software Control.", "Launching the control app failed"),
                     tr("Please make sure your network settings are correct, and your switcher is\n properly connected "
                        "to the network.",
                        "Failure to launch the control app is due to bad network settings"));
        showOneButton(tr("Close", "button to close the dialog"));
        break;
    case ControlAppNotFound:
        showTwoTexts(tr("Unable to launch the IXOR Software Control.", "Launching the control app failed"),
                     tr("Please make sure your software is properly installed.",
                        "Could not find the control app in the installed path"));
        showOneButton(tr("Close", "button to close the dialog"));
        break;
    // Both update states share the title, heading and buttons. The busy one differs by a second
    // line in the body, asking for streaming and recording to be stopped.
    case UpdateAvailable:
    case UpdateAvailableWhileBusy: {
        showTitleText(tr("Software Update"));
        const QString body = status == UpdateAvailable
            ? tr("Would you like to update your %1 software now?",
                 "after trying to launch the control app, the user is notified an update is available, and if it "
                 "wants to update")
            : tr("Would you like to update your %1 software now?\nMake sure streaming and recording is stopped "
                 "before updating!",
                 "after trying to launch the control app, the user is notified an update is available, and if it "
                 "wants to update");
        showTwoTexts(tr("Update Available!",
                        "after trying to launch the control app, the user is notified an update is available"),
                     body.arg(escaped(m_category)));
        // Here the button beside Update goes on to the control app instead of cancelling, so the
        // owner must treat declining the update as a request to launch.
        showTwoButtons(tr("Open App", "button to start launching control app"),
                       tr("Update", "button to update the software instantaneously"));
        break;
    }
    case Launching:
        showTitleText(QStringLiteral("Launching IXOR Software Control"));
        showOneText(tr("Connecting...", "Wait for the device to connect before launching the control app"));
        showBusyButton();
        break;
    // An unlisted status leaves the texts and buttons as they were; the title has already gone
    // back to the warning.
    default:
        break;
    }
}

NetworkSettingsErrorDialog::NetworkSettingsErrorDialog(QMainWindow* window)
    : CommonDialog(tr("Error", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

// The constructor sets no text or button, so this has to run before the dialog is shown. The
// heading is fixed and the reason goes below it.
void NetworkSettingsErrorDialog::setMessage(const QString& reason)
{
    showTwoTexts(tr("Wrong network settings.", "Default message when something went wrong with the network settings"),
                 escaped(reason));
    showOneButton(tr("Close", "Close the dialog"));
}

DeviceNameErrorDialog::DeviceNameErrorDialog(QMainWindow* window, const QString& category, const QString& reason)
    : CommonDialog(tr("Error", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The placeholder is filled after translation, so translators can move it within the sentence.
    // With "switcher" the English text reads "Please check the switcher name."
    const QString request = tr("Please check the %1 name.",
                               "Default message when something is wrong with the newly typed device name; %1 is the "
                               "category of device(Switcher, Panel)")
                                .arg(escaped(category));
    // An empty reason selects the single-text layout, so there is no blank second text under the
    // request.
    if (reason.isEmpty())
        showOneText(request);
    else
        showTwoTexts(request, escaped(reason));
    showOneButton(tr("Close", "Close the dialog"));
}

ConfirmRecordAndStreamFirmwareUpdateDialog::ConfirmRecordAndStreamFirmwareUpdateDialog(QMainWindow* window, bool fromOpen)
    : CommonDialog(tr("Software Update", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // When the question comes up on the way to opening the app, the alternative to updating is to
    // continue; otherwise it is to cancel.
    if (fromOpen) {
        showTwoTexts(tr("Update Available!", "update dialog"),
                     tr("Make sure streaming and recording is stopped before updating!", "update dialog"));
        showTwoButtons(tr("Continue"), tr("Update"));
    } else {
        showTwoTexts(tr("Do you want to update the software?"),
                     tr("Make sure streaming and recording is stopped before updating!"));
        showTwoButtons(tr("Cancel"), tr("Update"));
    }
}

// Two forms of the category are needed because one stands in a title and the other inside a
// sentence: "Update Switcher Language?" and "will reboot your switcher."
ConfirmLanguageUpdateDialog::ConfirmLanguageUpdateDialog(QMainWindow* window, const QString& capitalisedCategory,
                                                         const QString& category)
    : CommonDialog(tr("Language Update", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    showTwoTexts(tr("Update %1 Language?").arg(escaped(capitalisedCategory)),
                 tr("Updating the language will reboot your %1.").arg(escaped(category)));
    showTwoButtons(tr("Cancel"), tr("Update"));
}
