/*
 * Draws text by rendering each distinct string once into a pixmap and copying that pixmap
 * afterwards. DrawString shortens the text if asked, takes the pixel ratio from the painter's
 * device, fetches the pixmap through GetStringPixmap and lets PositionAt or PositionIn find its
 * top left corner. The cache and the render counter are static, so all graph widgets share them.
 */
#include "VeltrixGraphBase.h"

#include <QFontMetrics>

QHash<QString, QPixmap> VeltrixGraphBase::s_TextPixmap;
int VeltrixGraphBase::s_renders = 0;

VeltrixGraphBase::VeltrixGraphBase(QWidget* parent) : QWidget(parent) {}

QString VeltrixGraphBase::FontKey(const QFont& f)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(f.family(), f.styleName())
        .arg(f.pixelSize())
        .arg(f.style() != QFont::StyleNormal ? 1 : 0)
        .arg(f.underline() ? 1 : 0)
        .arg(f.strikeOut() ? 1 : 0)
        .arg(f.fixedPitch() ? 1 : 0)
        .arg(f.kerning() ? 1 : 0)
        .arg(int(f.styleHint()));
}

QString VeltrixGraphBase::TextKey(const QString& text, const QFont& font, const QColor& colour, qreal ratio)
{
    // The pixel ratio is part of the key: a 2x screen gets its own sharp rendering.
    return QStringLiteral("%1;%2;%3;%4").arg(text).arg(unsigned(colour.rgba())).arg(FontKey(font)).arg(ratio);
}

QPixmap VeltrixGraphBase::GetStringPixmap(const QString& text, const QFont& font, const QColor& colour, qreal ratio)
{
    // Zero, negative and NaN ratios all fail this test and become 1, before the ratio enters the
    // key.
    if (!(ratio > 0))
        ratio = 1;
    const QString key = TextKey(text, font, colour, ratio);
    auto it = s_TextPixmap.constFind(key);
    if (it != s_TextPixmap.constEnd())
        return *it;
    ++s_renders;
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    // The size is in device pixels: 20 by 12 text gets 28 by 16 logical pixels, so 56 by 32 at
    // ratio 2. Setting the ratio before painting lets the drawing below work in logical units.
    QPixmap pixmap(QSize(w + 8, h + 4) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(QPoint(0, 0), QPoint(w + 7, h - 1)), Qt::AlignCenter, text);
    }
    s_TextPixmap.insert(key, pixmap);
    return pixmap;
}

// Only the horizontal flags count here; the pixmap is centred vertically on the point. Centred at
// x 100, a 21 wide pixmap starts at 90 and covers 90 to 110.
QPoint VeltrixGraphBase::PositionAt(const QSize& s, Qt::Alignment alignment, const QPoint& point)
{
    const int pw = s.width();
    const int ph = s.height();
    int x;
    if (alignment & Qt::AlignLeft)
        x = point.x();
    else if (alignment & Qt::AlignRight)
        x = point.x() - pw;
    else
        x = point.x() - (pw - 1) / 2;
    return QPoint(x, point.y() - (ph - 1) / 2);
}

// With no horizontal flag the pixmap goes to the left edge, unlike in PositionAt, where it is
// centred.
QPoint VeltrixGraphBase::PositionIn(const QSize& s, Qt::Alignment alignment, const QRect& r)
{
    const int pw = s.width();
    const int ph = s.height();
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    int x;
    if (h == Qt::AlignHCenter)
        x = (r.left() + r.right()) / 2 - (pw - 1) / 2;
    else if (h & Qt::AlignRight)
        x = r.right() - pw;
    else
        x = r.left();
    int y;
    if (alignment & Qt::AlignTop)
        y = r.top();
    else if (alignment & Qt::AlignBottom)
        y = r.bottom() - ph;
    else
        y = (r.top() + r.bottom()) / 2 - (ph - 1) / 2;
    return QPoint(x, y);
}

qreal VeltrixGraphBase::ratioOf(QPainter* painter)
{
    QPaintDevice* d = painter->device();
    return d ? d->devicePixelRatioF() : 1;
}

void VeltrixGraphBase::DrawString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                                  Qt::Alignment alignment, const QPoint& point, Qt::TextElideMode elideMode)
{
    const QString shown = elideMode == Qt::ElideNone ? text : QFontMetrics(font).elidedText(text, elideMode, width());
    const QPixmap pm = GetStringPixmap(shown, font, colour, ratioOf(painter));
    // size() counts device pixels while positions are logical, so 56 by 32 at ratio 2 is placed as
    // 28 by 16.
    const QSize logical = pm.size() / pm.devicePixelRatio();
    painter->drawPixmap(PositionAt(logical, alignment, point), pm);
}

void VeltrixGraphBase::DrawString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                                  Qt::Alignment alignment, const QRect& rect, Qt::TextElideMode elideMode)
{
    const QString shown =
        elideMode == Qt::ElideNone ? text : QFontMetrics(font).elidedText(text, elideMode, rect.width());
    const QPixmap pm = GetStringPixmap(shown, font, colour, ratioOf(painter));
    const QSize logical = pm.size() / pm.devicePixelRatio();
    painter->drawPixmap(PositionIn(logical, alignment, rect), pm);
}

// An empty rectangle has its right edge left of its left edge; the std::max keeps the bounds in
// order, so the point then lands on left and top.
QPoint VeltrixGraphBase::ClampedToRect(QPoint point, const QRect& rect)
{
    point.setX(qBound(rect.left(), point.x(), std::max(rect.left(), rect.right())));
    point.setY(qBound(rect.top(), point.y(), std::max(rect.top(), rect.bottom())));
    return point;
}
