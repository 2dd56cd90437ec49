#include "LegacyFirmwareUpdateDialog.h"

namespace Legacy {

FirmwareUpdateDialog::FirmwareUpdateDialog(QMainWindow* window) : CommonDialog(tr("Software Update"), window) {}

void FirmwareUpdateDialog::setStatus(int status)
{
    if (status < UpdateAvailable || status > UpdateFailed)
        return;
    m_status = status;
    const QString category = m_category.toHtmlEscaped();
    auto body = [&](const QString& text) { return QString(text).replace(QStringLiteral("%1"), category); };
    // Line breaks are shown as breaks in the rich-text body.
    auto lines = [&](const QString& text) { return body(text).replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    switch (status) {
    case UpdateAvailable:
        showTwoTexts(tr("Update Available!"),
                     lines(tr("Would you like to update your %1 software now?\nYou can still use your %1 if you "
                              "don't update.")));
        showTwoButtons(tr("Continue"), tr("Update"));
        break;
    case UpdateAvailableFileSystemChange:
        showTwoTexts(tr("Update Available!"),
                     lines(tr("You can still use the %1 if you don't update, but it may be missing the latest "
                              "features. Before updating please make sure you have saved a copy of all your files.")));
        showTwoButtons(tr("Continue"), tr("Update"));
        break;
    case UpdateRequired:
        showTwoTexts(tr("Update Required!"), lines(tr("Would you like to update your %1 software now?")));
        showTwoButtons(tr("Cancel"), tr("Update"));
        break;
    case ConfigureForSwitchers:
        showTwoTexts(tr("This interface is configured for Routers."),
                     lines(tr("Updating it to work with IXOR Vovuvazar will alter its current settings.\nWould you "
                              "like to update it now?")));
        showTwoButtons(tr("Cancel"), tr("Update"));
        break;
    case ConfigureAndUpdateForSwitchers:
        showTwoTexts(tr("This interface is configured for Routers."),
                     lines(tr("Updating it to work with IXOR Vovuvazar will alter its current settings and "
                              "software.\nWould you like to update it now?")));
        showTwoButtons(tr("Cancel"), tr("Update"));
        break;
    case Updating:
        showTwoTexts(tr("Updating Software..."), lines(tr("Please don't unplug the %1 while updating.")));
        showProgressBar();
        break;
    case UpdateComplete:
        showTwoTexts(tr("Update Complete!"), lines(tr("Your %1 has been updated and it's ready to use.")));
        showOneButton(tr("Done"));
        break;
    case PowerCycleRequired:
        showTwoTexts(tr("Update Complete!"), lines(tr("Please power cycle your %1 for changes to take effect.")));
        showOneButton(tr("Close"));
        break;
    case UseMainUsbPort:
        showTwoTexts(tr("Update Complete!"),
                     lines(tr("Please disconnect the USB engineering port and use the main USB port instead.")));
        showOneButton(tr("Close"));
        break;
    case Restarting:
        showTwoTexts(tr("Update Complete!"), lines(tr("Your %1 has been updated and it's restarting.")));
        showBusyButton();
        break;
    case UpdateFailed:
        showTwoTexts(tr("Update failed!"), lines(tr("Please check your connections and try again.")));
        showOneButton(tr("Close"));
        break;
    }
}

} // namespace Legacy
