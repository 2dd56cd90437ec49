#include "PaletteDiagrams.h"

#include "TessaraLayoutPresets.h"

#include <QPainter>

#include <cmath>

namespace {

// How far through the wipe the pattern pictures are drawn.
constexpr double kProgress = 0.5;

// Each pattern's incoming area at progress t, built in unit coordinates of the screen (u from
// the left, v from the top, both 0..1). Every area covers the whole screen at t = 1.
struct UnitArea {
    QPainterPath path;
    void box(double u0, double v0, double u1, double v1) { path.addRect(QRectF(QPointF(u0, v0), QPointF(u1, v1))); }
    void polygon(std::initializer_list<QPointF> points)
    {
        path.addPolygon(QPolygonF(QVector<QPointF>(points)));
        path.closeSubpath();
    }
};

bool unitArea(const QString& code, double t, UnitArea* a)
{
    const double h = t / 2; // half of t, for areas that grow from a centre line or from two sides
    if (code == "ltrb")
        a->box(0, 0, t, 1); // an edge from left to right
    else if (code == "ttbb")
        a->box(0, 0, 1, t); // an edge from top to bottom
    else if (code == "hbnd")
        a->box(0.5 - h, 0, 0.5 + h, 1); // two edges opening sideways from the centre
    else if (code == "vbnd")
        a->box(0, 0.5 - h, 1, 0.5 + h); // two edges opening up and down from the centre
    else if (code == "cifb") {
        // A box in each corner, growing until they meet in the middle.
        a->box(0, 0, h, h);
        a->box(1 - h, 0, 1, h);
        a->box(0, 1 - h, h, 1);
        a->box(1 - h, 1 - h, 1, 1);
    } else if (code == "reci")
        a->box(0.5 - h, 0.5 - h, 0.5 + h, 0.5 + h);
    else if (code == "diai")
        a->polygon({{0.5 - t, 0.5}, {0.5, 0.5 - t}, {0.5 + t, 0.5}, {0.5, 0.5 + t}});
    else if (code == "tlbx")
        a->box(0, 0, t, t);
    else if (code == "trbx")
        a->box(1 - t, 0, 1, t);
    else if (code == "brbx")
        a->box(1 - t, 1 - t, 1, 1);
    else if (code == "blbx")
        a->box(0, 1 - t, t, 1);
    else if (code == "tcbx")
        a->box(0.5 - h, 0, 0.5 + h, t);
    else if (code == "rcbx")
        a->box(1 - t, 0.5 - h, 1, 0.5 + h);
    else if (code == "bcbx")
        a->box(0.5 - h, 1 - t, 0.5 + h, 1);
    else if (code == "lcbx")
        a->box(0, 0.5 - h, t, 0.5 + h);
    else if (code == "tldg")
        a->polygon({{0, 0}, {2 * t, 0}, {0, 2 * t}}); // an edge along the other diagonal, from the top left
    else if (code == "trdg")
        a->polygon({{1, 0}, {1, 2 * t}, {1 - 2 * t, 0}});
    else
        return false;
    return true;
}

} // namespace

bool wipePatternArea(const QString& pattern, const QRectF& screen, QPainterPath* area)
{
    QPainterPath clip;
    clip.addRect(screen);
    if (pattern == "ciri") {
        // A circle that reaches the screen's corners at the end of the wipe.
        const double radius = kProgress * std::hypot(screen.width(), screen.height()) / 2;
        QPainterPath circle;
        circle.addEllipse(screen.center(), radius, radius);
        *area = circle.intersected(clip);
        return true;
    }
    UnitArea unit;
    if (!unitArea(pattern, kProgress, &unit))
        return false;
    QTransform toScreen;
    toScreen.translate(screen.left(), screen.top());
    toScreen.scale(screen.width(), screen.height());
    *area = toScreen.map(unit.path).intersected(clip);
    return true;
}

bool drawLayoutPreset(QPainter& p, int preset, const QRectF& frame, const QColor& screen, const QColor& box)
{
    if (preset < 0 || preset > 3)
        return false;
    const TessaraLayoutPresets::AspectRatio aspect; // 16:9
    const double W = aspect.numerator;
    const double H = aspect.denominator;
    // The largest 16:9 screen that fits the frame, centred.
    const double scale = std::min(frame.width() / (2 * W), frame.height() / (2 * H));
    const QRectF picture(frame.center().x() - W * scale, frame.center().y() - H * scale, 2 * W * scale, 2 * H * scale);
    p.fillRect(picture, screen);

    TessaraLayoutPresets::Preset boxes;
    TessaraLayoutPresets::calcPreset(preset, aspect, boxes);
    p.save();
    p.setClipRect(picture);
    // Box 1 is drawn last, on top of the others; an edge in the screen's colour keeps boxes that
    // overlap apart.
    p.setPen(QPen(screen, 1));
    p.setBrush(box);
    for (int i = 3; i >= 0; --i) {
        const TessaraLayoutPresets::BoxPreset& b = boxes.boxes[i];
        if (!b.enabled)
            continue;
        const TessaraLayoutPresets::Area a = TessaraLayoutPresets::shownArea(b, aspect);
        if (a.right <= a.left || a.top <= a.bottom)
            continue;
        const QRectF r(QPointF(picture.center().x() + a.left * scale, picture.center().y() - a.top * scale),
                       QPointF(picture.center().x() + a.right * scale, picture.center().y() - a.bottom * scale));
        p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    p.restore();
    return true;
}
