/*
 * Turns an option mask into one message row: the sentence names a single way to change the
 * setting, while the icons show every way the mask allows.
 */
#include "LegacyTabRows.h"

#include "HighDpiPixmap.h"
#include "IxorConnection.h"
#include "SettingsTab.h"

#include <QCoreApplication>
#include <QPixmap>

namespace Legacy {

void addAdjustmentMessageRow(SettingsTab& tab, int options, const QString& halfSentence)
{
    QString text;
    // The order sets the preference. With USB and panel both allowed the text starts "Connect
    // using USB " and both icons follow. The trailing blank joins it to the half sentence.
    if (options & IxorConnection::AdjustOverUsb)
        text = QCoreApplication::translate("IxorTabs", "Connect using USB ");
    else if (options & IxorConnection::AdjustOverNetwork)
        text = QCoreApplication::translate("IxorTabs", "Connect over the network ");
    else if (options & IxorConnection::AdjustOnPanel)
        text = QCoreApplication::translate("IxorTabs", "Use the panel ");
    QList<QPixmap> icons;
    if (options & IxorConnection::AdjustOverUsb)
        icons.append(GetHighDpiPixmapIfRequired(QStringLiteral(":/Warning_USB")));
    if (options & IxorConnection::AdjustOverNetwork)
        icons.append(GetHighDpiPixmapIfRequired(QStringLiteral(":/Warning_Network")));
    if (options & IxorConnection::AdjustOnPanel)
        icons.append(GetHighDpiPixmapIfRequired(QStringLiteral(":/Warning_Panel")));
    tab.addMessageRow(text + halfSentence, icons, false);
}

} // namespace Legacy
