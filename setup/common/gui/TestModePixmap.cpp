/*
 * Copies a picture and paints the translated test text over the copy in the largest font size that
 * fits, leaving the caller's picture unchanged.
 */
#include "TestModePixmap.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

TestModePixmap::TestModePixmap(QPixmap& picture, int width, int height, int, int baselineOffset)
    : QPixmap(picture)
{
    // A null pixmap cannot be painted on, so a transparent one of the requested size takes its
    // place.
    if (isNull()) {
        QPixmap blank(width, height);
        blank.fill(Qt::transparent);
        QPixmap::operator=(blank);
    }
    const QString text = QCoreApplication::translate("QLabel", "TEST MODE");
    QFont font(QStringLiteral("Helvetica"), 70, -1, false);
    for (;;) {
        const QFontMetrics m(font);
        if ((m.horizontalAdvance(text) < width && m.height() < height) || font.pointSize() <= 1)
            break;
        font.setPointSize(font.pointSize() - 1);
    }
    QPainter p(this);
    p.setPen(Qt::red);
    p.setFont(font);
    // The y value is the text's baseline, not its top: height 360 with offset 0 gives 180.
    p.drawText(0, height / 2 + baselineOffset, text);
}

TestModePixmap::~TestModePixmap() = default;
