/*
 * Loads images at the density that suits the screen and reports their size in logical pixels.
 * loadForDPI() asks resolve() for the file and its density, loads it and tags the result with that
 * ratio; the logical sizes then divide the pixel size by the tag. SwitcherPixmap and SwitcherImage
 * follow the same path.
 */
#include "SwitcherPixmap.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cmath>

namespace SwitcherImageNames {

int currentRatio()
{
    if (!qGuiApp)
        return 1;
    // Fractional ratios round up, so 1.25 gives 2. Taking off 0.01 first keeps a ratio just above
    // a whole number, such as 1.005, at 1.
    const int r = static_cast<int>(std::ceil(qGuiApp->devicePixelRatio() - 0.01));
    return r < 1 ? 1 : r;
}

QString resolve(const QString& name, int devicePixelRatio, int* ratio)
{
    *ratio = 1;
    if (name.isEmpty())
        return name;
    // Split off the extension of the last path component only.
    const int slash = name.lastIndexOf('/');
    const int dot = name.lastIndexOf('.');
    // A dot that opens the last path component is not an extension, and neither is one in a
    // directory name: ":/.hidden" and "a.b/c" both count as having none.
    const bool hasExtension = dot > slash + 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString ext = hasExtension ? name.mid(dot) : QStringLiteral(".png");
    if (devicePixelRatio >= 2 && !base.endsWith("@2x")) {
        const QString twin = base + "@2x" + ext;
        if (QFileInfo::exists(twin)) {
            *ratio = 2;
            return twin;
        }
    }
    if (!hasExtension && !QFileInfo::exists(name) && QFileInfo::exists(name + ext))
        return name + ext;
    // A high-density file asked for by its own name is tagged 2 even on a screen of ratio 1, so
    // its logical size stays half its pixel size.
    if (base.endsWith("@2x"))
        *ratio = 2;
    return name;
}

} // namespace SwitcherImageNames

namespace {

// Rounds down: 33 pixels at ratio 2 give 16.
int cut(int pixels, qreal ratio) { return ratio > 0 ? static_cast<int>(pixels / ratio) : pixels; }

} // namespace

SwitcherPixmap::SwitcherPixmap() = default;
SwitcherPixmap::SwitcherPixmap(const QPixmap& pixmap) : QPixmap(pixmap) {}
SwitcherPixmap::SwitcherPixmap(const QString& name) { loadForDPI(name); }

bool SwitcherPixmap::loadForDPI(const QString& name)
{
    int ratio = 1;
    const QString file = SwitcherImageNames::resolve(name, SwitcherImageNames::currentRatio(), &ratio);
    // A failed load leaves a null pixmap with logical size 0 rather than the previous picture.
    if (!load(file)) {
        *this = SwitcherPixmap();
        return false;
    }
    // Has to follow load(), which replaces the pixmap along with its ratio.
    setDevicePixelRatio(ratio);
    return true;
}

// Replaces the pixmap with a new one of ratio 1, so here logical and real pixels are the same. The
// old picture is lost and the new content is uninitialised until it is filled.
void SwitcherPixmap::setLogicalSize(const QSize& size) { *this = SwitcherPixmap(QPixmap(size)); }
void SwitcherPixmap::setLogicalSize(int width, int height) { setLogicalSize(QSize(width, height)); }

int SwitcherPixmap::logicalWidth() const { return cut(width(), devicePixelRatio()); }
int SwitcherPixmap::logicalHeight() const { return cut(height(), devicePixelRatio()); }
QSize SwitcherPixmap::logicalSize() const { return QSize(logicalWidth(), logicalHeight()); }

SwitcherImage::SwitcherImage() = default;
SwitcherImage::SwitcherImage(const QImage& image) : QImage(image) {}
SwitcherImage::SwitcherImage(const QString& name) { loadForDPI(name); }

bool SwitcherImage::loadForDPI(const QString& name)
{
    int ratio = 1;
    const QString file = SwitcherImageNames::resolve(name, SwitcherImageNames::currentRatio(), &ratio);
    if (!load(file)) {
        *this = SwitcherImage();
        return false;
    }
    setDevicePixelRatio(ratio);
    return true;
}

SwitcherImage SwitcherImage::logicalScale(const QSize& size, Qt::AspectRatioMode aspect,
                                          Qt::TransformationMode mode) const
{
    return SwitcherImage(scaled(size, aspect, mode));
}

int SwitcherImage::logicalWidth() const { return cut(width(), devicePixelRatio()); }
int SwitcherImage::logicalHeight() const { return cut(height(), devicePixelRatio()); }
QSize SwitcherImage::logicalSize() const { return QSize(logicalWidth(), logicalHeight()); }
