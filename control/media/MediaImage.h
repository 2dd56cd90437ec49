// MediaImage: a picture and its double-size twin (the same picture at twice the pixels, device
// pixel ratio 2), for the media page's slot backgrounds and thumbnails. Drawing picks the twin on
// paint devices of ratio 2 and more. A value type; the twin may be null (the picture is then drawn
// scaled).
#pragma once

#include "SwitcherPixmap.h"

#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

class MediaImage : public SwitcherImage {
public:
    MediaImage();
    MediaImage(const QImage& image);
    MediaImage(const QImage& image, const QImage& image2x);

    // A built-in image (a resource path, ".png" optional) and its "@2x" twin.
    static MediaImage load(const QString& name);

    QImage getImage2x() const { return m_image2x; }
    // Stored with device pixel ratio 2.
    void setImage2x(const QImage& image2x);

    // The picture for a device pixel ratio: the twin at 2 and more when there is one.
    QImage forRatio(qreal ratio) const;
    // Draws at a logical point, choosing by the painter device's devicePixelRatioF.
    void draw(QPainter& painter, const QPointF& at) const;

private:
    QImage m_image2x;
};
