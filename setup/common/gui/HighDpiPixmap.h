// The loader of every built-in picture of the setup side: the first size an icon made from the
// file offers, so a double-density twin ("name@2x") is used where the screen wants one.
#pragma once

#include <QPixmap>
#include <QString>

// A null pixmap when the file is missing or unreadable; reports nothing.
QPixmap GetHighDpiPixmapIfRequired(QString path);
