// Draws the control program's built-in images from the image manifests.
//
//   ixor-widget-imagegen [--bare-aliases] OUTDIR MANIFEST...
//
// Writes OUTDIR/images/<name>.png (and <name>@2x.png, drawn at twice the size, unless the row says
// twin=no) and the two resource lists OUTDIR/widget_images.qrc and OUTDIR/widget_images_2x.qrc.
// Files are rewritten only when their bytes change, so an unchanged manifest leaves the tree as it
// was. Output depends only on the manifests: no text, no system fonts, no time stamps.
// With --bare-aliases the resources are named NAME and NAME@2x (no ".png"), so Qt's own
// double-density lookup (QIcon, style sheets) finds the twin; both lists then go into one tree.
//
// A manifest row: NAME WIDTH HEIGHT [key=value ...]; '#' starts a comment line.
//   bg, bg2      fill colour (bg2: bottom colour of a vertical gradient)
//   border, bw   outline colour and width (logical pixels, default 1)
//   radius       corner radius of the background box
//   shape        cross check dash arrow-up arrow-down arrow-left arrow-right circle dot plus
//                star (five points, filled)
//                pencil (an outlined body from the top right corner down to a filled tip at the
//                bottom left)
//                switch-on switch-off (a toggle's round knob at the right or left end)
//                reset (a circular arrow)
//                knob fader bar underline ring play stop to-start (a bar, then a left arrow)
//                step-back step-forward (two arrows in a row)
//                spinner (12 spokes round the centre; spoke `frame` (1-12) brightest, fading
//                behind it)
//                ridges-h ridges-v (texture lines across / along, every `step` units)
//                shade-h shade-v (dark edges, light middle: overlays drawn in multiply mode)
//                wipe (the screen in `screen`, with the part the wipe `pattern` has uncovered
//                halfway through in fg)
//                layout (the boxes of Tessara layout preset `preset` in fg on a 16:9 screen
//                in `screen`)
//   fg, pw       shape colour and stroke width
//   inset        margin around the shape (logical pixels)
//   twin         "no" for the few images that have no double-density twin
//   slice        left, middle or right: the background box is one slice of a wider rounded box
//   step         spacing of the ridges (logical pixels, default 4)
//   pattern      four-character wipe pattern code ("ltrb" ... "trdg")
//   preset       layout preset index 0..3
//   screen       colour of the screen behind a wipe or a layout (default transparent)
#include "PaletteDiagrams.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QBuffer>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

struct Row {
    QString name;
    int width = 0;
    int height = 0;
    QMap<QString, QString> keys;
    QString where;
};

bool parseColour(const QString& text, QColor* out)
{
    QString t = text.trimmed();
    if (!t.startsWith('#') || (t.size() != 7 && t.size() != 9))
        return false;
    bool ok = false;
    uint v = t.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    if (t.size() == 7)
        *out = QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    else
        *out = QColor((v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    return true;
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "ixor-widget-imagegen: %s\n", qPrintable(what));
    std::exit(1);
}

QColor colourKey(const Row& row, const char* key, const QColor& fallback)
{
    if (!row.keys.contains(key))
        return fallback;
    QColor c;
    if (!parseColour(row.keys.value(key), &c))
        fail(row.where + ": bad colour for " + key + ": " + row.keys.value(key));
    return c;
}

double numberKey(const Row& row, const char* key, double fallback)
{
    if (!row.keys.contains(key))
        return fallback;
    bool ok = false;
    double v = row.keys.value(key).toDouble(&ok);
    if (!ok || v < 0 || v > 1000)
        fail(row.where + ": bad number for " + key + ": " + row.keys.value(key));
    return v;
}

void drawShape(QPainter& p, const Row& row, const QRectF& box)
{
    const QString shape = row.keys.value("shape");
    if (shape.isEmpty())
        return;
    const QColor fg = colourKey(row, "fg", QColor(0xb5, 0xb5, 0xb5));
    const double pw = numberKey(row, "pw", 1.5);
    const double inset = numberKey(row, "inset", 0);
    const QRectF r = box.adjusted(inset, inset, -inset, -inset);
    QPen pen(fg, pw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = pw / 2;
    const QRectF s = r.adjusted(h, h, -h, -h); // stroke box: strokes stay inside r

    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.fillPath(path, fg);
    };

    if (shape == "cross") {
        p.drawLine(s.topLeft(), s.bottomRight());
        p.drawLine(s.topRight(), s.bottomLeft());
    } else if (shape == "check") {
        p.drawPolyline(QPolygonF({QPointF(s.left(), s.center().y()),
                                  QPointF(s.left() + s.width() * 0.38, s.bottom()),
                                  QPointF(s.right(), s.top())}));
    } else if (shape == "dash") {
        p.drawLine(QPointF(s.left(), s.center().y()), QPointF(s.right(), s.center().y()));
    } else if (shape == "pencil") {
        const QPointF tip = s.bottomLeft(), end = s.topRight();
        const QPointF along = (end - tip) / std::hypot(end.x() - tip.x(), end.y() - tip.y());
        const QPointF across(-along.y(), along.x());
        const double half = qMax(pw, s.width() / 6);
        const QPointF foot = tip + along * half * 2.2; // where the tip meets the body
        p.drawPolygon(QPolygonF({foot + across * half, end + across * half, end - across * half,
                                 foot - across * half}));
        triangle(tip, foot + across * half, foot - across * half);
    } else if (shape == "plus") {
        p.drawLine(QPointF(s.left(), s.center().y()), QPointF(s.right(), s.center().y()));
        p.drawLine(QPointF(s.center().x(), s.top()), QPointF(s.center().x(), s.bottom()));
    } else if (shape == "arrow-up") {
        triangle(r.bottomLeft(), r.bottomRight(), QPointF(r.center().x(), r.top()));
    } else if (shape == "arrow-down") {
        triangle(r.topLeft(), r.topRight(), QPointF(r.center().x(), r.bottom()));
    } else if (shape == "arrow-left") {
        triangle(r.topRight(), r.bottomRight(), QPointF(r.left(), r.center().y()));
    } else if (shape == "to-start") {
        const double bar = qMax(1.5, r.width() / 6);
        p.fillRect(QRectF(r.left(), r.top(), bar, r.height()), fg);
        triangle(r.topRight(), r.bottomRight(), QPointF(r.left() + bar, r.center().y()));
    } else if (shape == "step-back" || shape == "step-forward") {
        const double half = r.width() / 2;
        for (int k = 0; k < 2; ++k) {
            const QRectF a(r.left() + k * half, r.top(), half, r.height());
            if (shape == "step-back")
                triangle(a.topRight(), a.bottomRight(), QPointF(a.left(), a.center().y()));
            else
                triangle(a.topLeft(), a.bottomLeft(), QPointF(a.right(), a.center().y()));
        }
    } else if (shape == "arrow-right" || shape == "play") {
        triangle(r.topLeft(), r.bottomLeft(), QPointF(r.right(), r.center().y()));
    } else if (shape == "stop") {
        p.fillRect(r, fg);
    } else if (shape == "circle" || shape == "ring") {
        p.drawEllipse(s);
    } else if (shape == "dot") {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawEllipse(r);
    } else if (shape == "switch-on" || shape == "switch-off") {
        const double d = r.height();
        const double x = shape == "switch-on" ? r.right() - d : r.left();
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawEllipse(QRectF(x, r.top(), d, d));
    } else if (shape == "reset") {
        // Three quarters of a ring, open at the top right, with the arrow head at its open end.
        p.drawArc(s, 60 * 16, 270 * 16);
        const QPointF c = s.center();
        const double rad = s.width() / 2;
        const double a = 60.0 * M_PI / 180.0;
        const QPointF tip(c.x() + rad * std::cos(a), c.y() - rad * std::sin(a));
        const double head = qMax(2.0, rad * 0.7);
        triangle(tip + QPointF(-head * 0.2, -head * 0.9), tip + QPointF(head * 0.9, head * 0.1),
                 tip + QPointF(-head * 0.5, head * 0.6));
    } else if (shape == "star") {
        const QPointF c = r.center();
        const double outer = qMin(r.width(), r.height()) / 2;
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            const double a = k * 3.14159265358979323846 / 5;
            const double radius = (k % 2) ? outer * 0.42 : outer;
            star << c + QPointF(std::sin(a), -std::cos(a)) * radius;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawPolygon(star);
    } else if (shape == "knob") {
        p.setPen(QPen(fg.darker(160), 1));
        QRadialGradient g(r.center(), r.width() / 2, r.topLeft() + QPointF(r.width() / 3, r.height() / 3));
        g.setColorAt(0, QColor(0x5e, 0x5e, 0x5e));
        g.setColorAt(1, QColor(0x1f, 0x1f, 0x1f));
        p.setBrush(g);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(pen);
        p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.15), r.center());
    } else if (shape == "fader") {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x6a, 0x6a, 0x6a));
        g.setColorAt(1, QColor(0x2a, 0x2a, 0x2a));
        p.setPen(QPen(QColor(0x12, 0x12, 0x12), 1));
        p.setBrush(g);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.setPen(QPen(fg, pw));
        p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
    } else if (shape == "bar") {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawRoundedRect(r, qMin(r.width(), r.height()) / 2, qMin(r.width(), r.height()) / 2);
    } else if (shape == "ridges-h" || shape == "ridges-v") {
        const double step = numberKey(row, "step", 4);
        if (step < 1)
            fail(row.where + ": step must be 1 or more");
        p.setPen(QPen(fg, pw, Qt::SolidLine, Qt::FlatCap));
        if (shape == "ridges-h") {
            for (double y = r.top() + pw / 2; y < r.bottom(); y += step)
                p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        } else {
            for (double x = r.left() + pw / 2; x < r.right(); x += step)
                p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        }
    } else if (shape == "shade-h" || shape == "shade-v") {
        QLinearGradient g(r.topLeft(), shape == "shade-h" ? r.topRight() : r.bottomLeft());
        g.setColorAt(0, fg);
        g.setColorAt(0.5, Qt::white);
        g.setColorAt(1, fg);
        p.fillRect(r, g);
    } else if (shape == "spinner") {
        const int frame = int(numberKey(row, "frame", 1));
        if (frame < 1 || frame > 12)
            fail(row.where + ": frame must be 1 to 12");
        const QPointF c = r.center();
        const double outer = qMin(r.width(), r.height()) / 2 - pw / 2;
        const double inner = outer * 0.45;
        for (int k = 0; k < 12; ++k) {
            // Spoke k points at k o'clock; the lit one is `frame`, the next eleven fade out.
            const int age = (frame - 1 - k + 24) % 12;
            QColor spoke = fg;
            spoke.setAlphaF(fg.alphaF() * (1.0 - age / 13.0));
            p.setPen(QPen(spoke, pw, Qt::SolidLine, Qt::RoundCap));
            const double a = (k + 1) * 3.14159265358979323846 / 6;
            const QPointF dir(std::sin(a), -std::cos(a));
            p.drawLine(c + dir * inner, c + dir * outer);
        }
    } else if (shape == "wipe") {
        QPainterPath area;
        if (!wipePatternArea(row.keys.value("pattern"), r, &area))
            fail(row.where + ": unknown wipe pattern " + row.keys.value("pattern"));
        p.fillRect(r, colourKey(row, "screen", Qt::transparent));
        p.fillPath(area, fg);
    } else if (shape == "layout") {
        bool ok = false;
        const int preset = row.keys.value("preset").toInt(&ok);
        if (!ok || !drawLayoutPreset(p, preset, r, colourKey(row, "screen", Qt::transparent), fg))
            fail(row.where + ": unknown layout preset " + row.keys.value("preset"));
    } else if (shape == "underline") {
        p.fillRect(QRectF(r.left(), r.bottom() - pw, r.width(), pw), fg);
    } else {
        fail(row.where + ": unknown shape " + shape);
    }
}

QImage draw(const Row& row, int scale)
{
    QImage img(row.width * scale, row.height * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scale, scale);
    const QRectF box(0, 0, row.width, row.height);
    const double radius = numberKey(row, "radius", 0);
    if (row.keys.contains("bg") || row.keys.contains("border")) {
        const double bw = row.keys.contains("border") ? numberKey(row, "bw", 1) : 0;
        // A slice draws its part of a wider box: the cut sides run on past the image's edge.
        const QString slice = row.keys.value("slice");
        const double reach = radius + bw + 2;
        QRectF frame = box;
        if (slice == "left")
            frame.adjust(0, 0, reach, 0);
        else if (slice == "right")
            frame.adjust(-reach, 0, 0, 0);
        else if (slice == "middle")
            frame.adjust(-reach, 0, reach, 0);
        else if (!slice.isEmpty())
            fail(row.where + ": slice must be left, middle or right");
        p.setClipRect(box);
        QPainterPath outer;
        outer.addRoundedRect(frame, radius, radius);
        if (bw > 0) {
            QPainterPath inner;
            inner.addRoundedRect(frame.adjusted(bw, bw, -bw, -bw), qMax(0.0, radius - bw), qMax(0.0, radius - bw));
            p.fillPath(outer.subtracted(inner), colourKey(row, "border", Qt::black));
            outer = inner;
        }
        if (row.keys.contains("bg")) {
            const QColor bg = colourKey(row, "bg", Qt::black);
            if (row.keys.contains("bg2")) {
                QLinearGradient g(box.topLeft(), box.bottomLeft());
                g.setColorAt(0, bg);
                g.setColorAt(1, colourKey(row, "bg2", bg));
                p.fillPath(outer, g);
            } else {
                p.fillPath(outer, bg);
            }
        }
        p.setClipping(false);
    }
    drawShape(p, row, box);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

bool writeIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
        return true;
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QVector<Row> readManifest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        fail("cannot read " + file);
    QVector<Row> rows;
    int lineNo = 0;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(QRegExp("\\s+"), Qt::SkipEmptyParts);
        Row row;
        row.where = QFileInfo(file).fileName() + ":" + QString::number(lineNo);
        if (parts.size() < 3)
            fail(row.where + ": want NAME WIDTH HEIGHT");
        row.name = parts[0];
        if (row.name.contains('/') || row.name.contains('@') || row.name.endsWith(".png"))
            fail(row.where + ": give the name without folder, '@2x' or '.png'");
        bool okW = false, okH = false;
        row.width = parts[1].toInt(&okW);
        row.height = parts[2].toInt(&okH);
        if (!okW || !okH || row.width <= 0 || row.height <= 0 || row.width > 2048 || row.height > 2048)
            fail(row.where + ": bad size");
        for (int i = 3; i < parts.size(); ++i) {
            const int eq = parts[i].indexOf('=');
            if (eq <= 0)
                fail(row.where + ": want key=value, got " + parts[i]);
            row.keys.insert(parts[i].left(eq), parts[i].mid(eq + 1));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool bare = args.size() > 1 && args[1] == "--bare-aliases";
    if (bare)
        args.removeAt(1);
    if (args.size() < 3)
        fail("usage: ixor-widget-imagegen [--bare-aliases] OUTDIR MANIFEST...");
    const QString out = args[1];
    QDir().mkpath(out + "/images");

    QMap<QString, Row> rows; // sorted by name: the output does not depend on manifest order
    for (int i = 2; i < args.size(); ++i)
        for (const Row& row : readManifest(args[i])) {
            if (rows.contains(row.name))
                fail(row.where + ": " + row.name + " is already in " + rows[row.name].where);
            rows.insert(row.name, row);
        }

    QString qrc1 = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    QString qrc2 = qrc1;
    for (const Row& row : rows) {
        const bool twin = row.keys.value("twin", "yes") != "no";
        for (int scale : {1, 2}) {
            if (scale == 2 && !twin)
                continue;
            const QString file = row.name + (scale == 2 ? "@2x.png" : ".png");
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            if (!draw(row, scale).save(&buf, "PNG"))
                fail("cannot encode " + file);
            if (!writeIfChanged(out + "/images/" + file, bytes))
                fail("cannot write " + file);
            const QString alias = bare ? file.chopped(4) : file;
            (scale == 1 ? qrc1 : qrc2) += "  <file alias=\"" + alias + "\">images/" + file + "</file>\n";
        }
    }
    qrc1 += "</qresource>\n</RCC>\n";
    qrc2 += "</qresource>\n</RCC>\n";
    if (!writeIfChanged(out + "/widget_images.qrc", qrc1.toUtf8()) ||
        !writeIfChanged(out + "/widget_images_2x.qrc", qrc2.toUtf8()))
        fail("cannot write the resource lists");

    // The list of names with their logical sizes, for the tests.
    QString list;
    for (const Row& row : rows)
        list += QString("%1 %2 %3 %4\n")
                    .arg(row.name)
                    .arg(row.width)
                    .arg(row.height)
                    .arg(row.keys.value("twin", "yes") != "no" ? "twin" : "single");
    if (!writeIfChanged(out + "/widget_images.list", list.toUtf8()))
        fail("cannot write the image list");
    return 0;
}
