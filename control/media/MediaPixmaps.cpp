/*
 * Composes the media page's slot pictures from built-in images, icons and numbers.
 * baseBackground() supplies the shared backdrop that the still, clip and audio backgrounds paint
 * on, while audioPreview() starts from its own. Fixed pictures are kept in function statics after
 * the first call; numbered ones are composed each time.
 */
#include "MediaPixmaps.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QtMath>

#include <functional>

namespace {

// Draws the same things on the image and on its twin, at the same logical coordinates.
void compose(MediaImage& image, const std::function<void(QPainter&)>& paint)
{
    {
        QPainter p(&image);
        paint(p);
    }
    QImage twin = image.getImage2x();
    if (!twin.isNull()) {
        // With ratio 2 the painter scales logical coordinates, so `paint` needs no second set of
        // positions.
        twin.setDevicePixelRatio(2.0);
        {
            QPainter p(&twin);
            paint(p);
        }
        // getImage2x() returned a copy, so the painted twin has to be stored back.
        image.setImage2x(twin);
    }
}

// Offsets that centre a logical size on another, halves away from zero.
QPoint centred(const QSize& inner, const QSize& outer)
{
    return QPoint(qRound((outer.width() - inner.width()) * 0.5), qRound((outer.height() - inner.height()) * 0.5));
}

MediaImage withIcon(const MediaImage& background, const QString& icon, int dx, int dy)
{
    // Painting on a copy leaves the caller's background, often a cached one, unchanged.
    MediaImage image = background;
    const MediaImage ic = MediaImage::load(icon);
    const QPoint c = centred(ic.logicalSize(), image.logicalSize());
    // dx and dy shift the icon from the exact centre: -1, 1 is one unit left and one down.
    compose(image, [&](QPainter& p) { ic.draw(p, QPointF(c.x() + dx, c.y() + dy)); });
    return image;
}

} // namespace

MediaImage MediaPixmaps::baseBackground()
{
    static MediaImage image;
    // The static is filled only once the circle is drawn; while it is null, the next call loads
    // again.
    if (image.isNull()) {
        MediaImage bg = MediaImage::load(QStringLiteral(":/Media_Thumbnail_Default.png"));
        const MediaImage circle = MediaImage::load(QStringLiteral(":/Media_Loading_Circle_default.png"));
        const QPoint at((bg.logicalWidth() - circle.logicalWidth()) / 2,
                        (bg.logicalHeight() - circle.logicalHeight()) / 2);
        compose(bg, [&](QPainter& p) { circle.draw(p, at); });
        image = bg;
    }
    return image;
}

MediaImage MediaPixmaps::stillBackground(int index)
{
    MediaImage image = baseBackground();
    // Slots count from 0 and labels from 1, in the locale's digits: index 0 shows 1.
    const QString text = QLocale().toString(index + 1);
    const SwitcherFont font(10, 1, false);
    const QSize size = QFontMetrics(font).size(0, text);
    const QPoint c = centred(size, image.logicalSize());
    compose(image, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(ColourPalette::kSmokeGrey);
        p.drawText(QRect(c, size), Qt::AlignHCenter | Qt::AlignVCenter, text);
    });
    return image;
}

MediaImage MediaPixmaps::clipBackground()
{
    static MediaImage image;
    if (image.isNull())
        image = withIcon(baseBackground(), QStringLiteral(":/Media_Holding_shapeVideo_icon_Default.png"), -1, 1);
    return image;
}

MediaImage MediaPixmaps::audioBackground()
{
    static MediaImage image;
    if (image.isNull())
        image = withIcon(baseBackground(), QStringLiteral(":/Media_Holding_shape_Audio_icon_Default.png"), -2, 0);
    return image;
}

MediaImage MediaPixmaps::audioPreview()
{
    static MediaImage image;
    if (image.isNull())
        image = withIcon(MediaImage::load(QStringLiteral(":/Media_Thumbnail_Audio_active.png")),
                         QStringLiteral(":/Media_Holding_shape_Audio_icon_full.png"), -2, 0);
    return image;
}
