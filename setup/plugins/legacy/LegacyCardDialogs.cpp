#include "LegacyCardDialogs.h"

#include "SetupColourPalette.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace Legacy {

namespace {

QString closeText() { return QCoreApplication::translate("CommonDialog", "Close", "Close button in the dialog"); }

} // namespace

SaveSettingsDialog::SaveSettingsDialog(QMainWindow* window)
    : CommonDialog(tr("Settings Update", "dialog title"), window)
{
}

void SaveSettingsDialog::setStatus(int status)
{
    m_status = status;
    showTitleText(tr("Settings Update", "dialog title"));
    switch (status) {
    case Saving:
        showOneText(tr("Saving configuration.",
                       "After pressing the save button, we are displaying this message and waiting for the operation "
                       "to be completed"));
        showBusyButton();
        break;
    case Saved:
        showTwoTexts(tr("Succesfully saved configuration to device.",
                        "After pressing save, the new configuration was succesfully set"),
                     tr("Please unplug both power and USB cables for the network configuration to be applied!",
                        "After saving a new configuration we display this warning"));
        showOneButton(tr("Close", "Close button in the dialog"));
        break;
    case SaveFailed:
        showTwoTexts(tr("Failed to apply configuration to device.",
                        "While trying to save a new configuration a failure occured"),
                     tr("Please power cycle your device and try again.",
                        "When saving a new configuration failed we advise on power cycle"));
        showOneButton(tr("Close", "Close button in the dialog"));
        break;
    default:
        return;
    }
    positionOverMainWindow();
    show();
    raise();
}

ConnectionLostDialog::ConnectionLostDialog(QMainWindow* window) : CommonDialog(tr("Warning", "dialog title"), window)
{
    showTitleText(tr("Warning", "dialog title"));
    showTwoTexts(tr("Connection lost.", "The connection to the Ixor device is lost"),
                 tr("USB cable disconnected or the device is in an invalid state.",
                    "This explaines why the connection to the device was lost"));
    showOneButton(tr("Close", "Close button in the dialog"));
}

FailedToConnectDialog::FailedToConnectDialog(QMainWindow* window)
    : CommonDialog(tr("Warning Update", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    showTitleText(tr("Warning Update", "dialog title"));
    showTwoTexts(tr("Failed to connect.", "The connection to the Ixor device is lost"),
                 tr("Please check your network connection.", "This explaines why the connection to the device was lost"));
    showOneButton(tr("Close", "Close button in the dialog"));
    connect(this, &CommonDialog::closeClicked, this, &QWidget::close);
}

LaunchControlAppDialog::LaunchControlAppDialog(QMainWindow* window, const QString& category)
    : CommonDialog(QCoreApplication::translate("CommonDialog", "Warning", "dialog title"), window)
    , m_category(category)
{
}

void LaunchControlAppDialog::setStatus(int status)
{
    const auto tr = [](const char* text, const char* disambiguation) {
        return QCoreApplication::translate("CommonDialog", text, disambiguation);
    };
    switch (status) {
    case NetworkFailure:
        showTitleText(tr("Warning", "dialog title"));
        showTwoTexts(tr("Unable to launch IXOR Software Control.", "Launching the control app failed"),
                     tr("Please make sure your network settings are correct, and your switcher is properly connected "
                        "to the network.",
                        "Failure to launch the control app is due to bad network settings"));
        showOneButton(tr("Close", "button to close the dialog"));
        break;
    case InstallationFailure:
        showTitleText(tr("Warning", "dialog title"));
        showTwoTexts(tr("Unable to launch the IXOR Software Control.", "Launching the control app failed"),
                     tr("Please make sure your software is properly installed.",
                        "Could not find the control app in the installed path"));
        showOneButton(tr("Close", "button to close the dialog"));
        break;
    case UpdateOffered:
        showTitleText(tr("Software Update", "dialog title"));
        showTwoTexts(tr("Update Available!",
                        "after trying to launch the control app, the user is notified an update is available"),
                     tr("Would you like to update your %1 software now?",
                        "after trying to launch the control app, the user is notified an update is available, and if "
                        "it wants to update")
                         .arg(m_category.toHtmlEscaped()));
        showTwoButtons(tr("Open App", "button to start launching control app"),
                       tr("Update", "button to update the software instantaneously"));
        break;
    case Connecting:
        showTitleText(QStringLiteral("Launching IXOR Software Control"));
        showOneText(tr("Connecting...", "Wait for the device to connect before launching the control app"));
        showBusyButton();
        break;
    default:
        return;
    }
    m_status = status;
}

QString IncompatibleVersionWarningDialog::supportAddress()
{
    return QStringLiteral("https://support.example.com/ixor/legacy");
}

QString IncompatibleVersionWarningDialog::supportShortAddress() { return QStringLiteral("support.example.com"); }

IncompatibleVersionWarningDialog::IncompatibleVersionWarningDialog(QMainWindow* window, const QString& text)
    : CommonDialog(tr("Warning", "dialog title"), window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                             .arg(supportAddress(), ColourPalette::kRaincloudGray.name(), supportShortAddress());
    showTitleText(tr("Warning", "dialog title"));
    showTwoTexts(tr("Software Incompatible!"), body.arg(link));
    showOneButton(tr("OK"));
    connect(this, &CommonDialog::linkActivated, this, &IncompatibleVersionWarningDialog::onLinkActivated);
    connect(this, &CommonDialog::closeClicked, this, &QWidget::close);
}

void IncompatibleVersionWarningDialog::onLinkActivated(const QString& link) { QDesktopServices::openUrl(QUrl(link)); }

IncompatibleDeviceVersionDialog::IncompatibleDeviceVersionDialog(QMainWindow* window, const QString& category)
    : IncompatibleVersionWarningDialog(
          window, tr("This software is not compatible with your %1.\nPlease download the latest software from %2.")
                      .arg(category))
{
}

} // namespace Legacy
