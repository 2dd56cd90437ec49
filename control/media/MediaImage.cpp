/*
 * Loads a picture with its twin and chooses between them by pixel ratio when drawing.
 */
#include "MediaImage.h"

#include <QPaintDevice>
#include <QPainter>

MediaImage::MediaImage() = default;
MediaImage::MediaImage(const QImage& image) : SwitcherImage(image) {}
MediaImage::MediaImage(const QImage& image, const QImage& image2x) : SwitcherImage(image) { setImage2x(image2x); }

MediaImage MediaImage::load(const QString& name)
{
    QString base = name;
    if (base.endsWith(QLatin1String(".png")))
        base.chop(4);
    // Painted on when composed, so in a format QPainter draws on.
    QImage one = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage two = QImage(base + QStringLiteral("@2x.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return MediaImage(one, two);
}

void MediaImage::setImage2x(const QImage& image2x)
{
    m_image2x = image2x;
    if (!m_image2x.isNull())
        m_image2x.setDevicePixelRatio(2.0);
}

QImage MediaImage::forRatio(qreal ratio) const
{
    // At 1.5 the normal picture is used, at 2 or 3 the twin.
    return ratio >= 2.0 && !m_image2x.isNull() ? m_image2x : QImage(*this);
}

void MediaImage::draw(QPainter& painter, const QPointF& at) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A 200 pixel wide twin covers 100 logical units, so `at` suits both.
    painter.drawImage(at, forRatio(ratio));
}
