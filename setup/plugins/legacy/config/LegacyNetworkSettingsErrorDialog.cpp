#include "LegacyNetworkSettingsErrorDialog.h"

namespace Legacy {

NetworkSettingsErrorDialog::NetworkSettingsErrorDialog(QMainWindow* mainWindow) : CommonDialog(tr("Error"), mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &CommonDialog::closeClicked, this, &QWidget::close);
}

void NetworkSettingsErrorDialog::setMessage(const QString& reason)
{
    showTwoTexts(tr("Wrong network settings."), reason.toHtmlEscaped());
    showOneButton(tr("Close"));
}

} // namespace Legacy
