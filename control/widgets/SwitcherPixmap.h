// Pixmaps and images that report their size in logical pixels and load the "@2x" twin of a
// built-in image on high-density screens.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class SwitcherPixmap : public QPixmap {
public:
    SwitcherPixmap();
    SwitcherPixmap(const QPixmap& pixmap);
    explicit SwitcherPixmap(const QString& name);

    bool loadForDPI(const QString& name);
    void setLogicalSize(const QSize& size);
    void setLogicalSize(int width, int height);

    int logicalWidth() const;
    int logicalHeight() const;
    QSize logicalSize() const;
};

class SwitcherImage : public QImage {
public:
    SwitcherImage();
    SwitcherImage(const QImage& image);
    explicit SwitcherImage(const QString& name);

    bool loadForDPI(const QString& name);
    SwitcherImage logicalScale(const QSize& size, Qt::AspectRatioMode aspect, Qt::TransformationMode mode) const;

    int logicalWidth() const;
    int logicalHeight() const;
    QSize logicalSize() const;
};

namespace SwitcherImageNames {
// The file to load for a name at a device pixel ratio: the "@2x" twin when the ratio is 2 or more
// and the twin exists, otherwise the name itself (with ".png" added when that file exists and the
// name has no extension). Sets *ratio to the density of the chosen file.
QString resolve(const QString& name, int devicePixelRatio, int* ratio);
// The ratio of the screens that pixmaps are drawn for (1 without a GUI application).
int currentRatio();
} // namespace SwitcherImageNames
