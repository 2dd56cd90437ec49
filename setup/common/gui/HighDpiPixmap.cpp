/*
 * Loads a picture through QIcon and returns it at the first size the icon offers, or a null pixmap
 * if it offers none.
 */
#include "HighDpiPixmap.h"

#include <QIcon>

QPixmap GetHighDpiPixmapIfRequired(QString path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        return QPixmap();
    return icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}
