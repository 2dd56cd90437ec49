/*
 * Turns style numbers into fonts and labels, and holds small stateless conversions for pictures
 * and text. Fonts pass through one table lookup and then a DPI correction, and labels are built on
 * top of that. The table's families are found only if the fonts are available to Qt, so
 * registerFonts belongs before the first use of a style.
 */
#include "CommonGui.h"

#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

struct StyleInfo {
    int style;
    const char* family;
    int size;
    int weight;
};

// Searched by the style field, not by position, so the order is free and gaps in the enum do no
// harm.
const StyleInfo kStyles[] = {
    {CommonGui::Light30, "Vyn Open Sans Light", 30, QFont::Light},
    {CommonGui::Regular15, "Vyn Open Sans", 15, QFont::Normal},
    {CommonGui::Semibold15, "Vyn Open Sans Semibold", 15, QFont::DemiBold},
    {CommonGui::Regular13, "Vyn Open Sans", 13, QFont::Normal},
    {CommonGui::Semibold13, "Vyn Open Sans Semibold", 13, QFont::DemiBold},
    {CommonGui::Regular11, "Vyn Open Sans", 11, QFont::Normal},
    {CommonGui::Semibold11, "Vyn Open Sans Semibold", 11, QFont::DemiBold},
    {CommonGui::Regular12, "Vyn Open Sans", 12, QFont::Normal},
    {CommonGui::Semibold12, "Vyn Open Sans Semibold", 12, QFont::DemiBold},
    {CommonGui::Light21, "Vyn Open Sans Light", 21, QFont::Light},
    {CommonGui::Semibold18, "Vyn Open Sans Semibold", 18, QFont::DemiBold},
    {CommonGui::Semibold26, "Vyn Open Sans Semibold", 26, QFont::DemiBold},
};

// The fallback of 72 makes the scaling in font() a factor of 1 when there is no screen.
double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 72.0;
}

} // namespace

QFont CommonGui::font(FontStyle style)
{
    // Stays in use only for a style that has no row in the table.
    QFont f(QStringLiteral("Times"), 24, QFont::Bold, false);
    for (const StyleInfo& s : kStyles)
        if (s.style == style) {
            f = QFont(QString::fromLatin1(s.family), s.size, s.weight, false);
            break;
        }
    return font(f);
}

// Converts a nominal pixel size to points: 15 at 96 DPI becomes 15 * 72 / 96 = 11.25 points, which
// is drawn 15 pixels high again.
QFont CommonGui::font(QFont font)
{
    // A pixel-sized font has no point size; it stays as it is.
    if (font.pointSize() > 0)
        font.setPointSizeF(font.pointSize() * 72.0 / logicalDpi());
    return font;
}

QLabel* CommonGui::label(FontStyle style, QColor colour, QWidget* parent)
{
    QLabel* l = new QLabel(parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    QColor disabled = colour;
    disabled.setAlpha(ColourPalette::kDisabledAlpha);
    // Set for the disabled group alone, after the colour for all groups, which would otherwise
    // overwrite it.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    l->setPalette(p);
    l->setFont(font(style));
    return l;
}

QPixmap CommonGui::createTransparentIcon(QPixmap const& picture, IconOpacity opacity)
{
    if (picture.isNull())
        return QPixmap();
    double alpha = 0.0;
    switch (opacity) {
    case Opacity30: alpha = 0.3; break;
    case Opacity100: alpha = 1.0; break;
    case Opacity75: alpha = 0.75; break;
    case Opacity40: alpha = 0.4; break;
    }
    QPixmap out(picture.size());
    // With the same ratio as the source, the picture drawn at (0, 0) covers the copy exactly.
    out.setDevicePixelRatio(picture.devicePixelRatio());
    // A new pixmap has undefined content, so it is cleared before anything is blended onto it.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(alpha);
    p.drawPixmap(0, 0, picture);
    return out;
}

QPixmap CommonGui::createTransparentIcon(QString const& path, IconOpacity opacity)
{
    return createTransparentIcon(GetHighDpiPixmapIfRequired(path), opacity);
}

QString CommonGui::elide(QWidget* widget, QString const& text, Qt::TextElideMode mode)
{
    return QFontMetrics(widget->font()).elidedText(text, mode, widget->width());
}

int CommonGui::toFixedPoint(double value, int decimals)
{
    const double d = value * std::pow(10.0, decimals);
    // Casting truncates towards zero, so negatives are first moved below d: for -2.5, t is -3 and
    // the rest 0.5 + 0.5 adds 1, giving -2; -2.6 gives -3. The scaled value must fit an int.
    if (d >= 0)
        return static_cast<int>(d + 0.5);
    const int t = static_cast<int>(d - 1);
    return t + static_cast<int>(d - t + 0.5);
}

double CommonGui::fromFixedPoint(int value, int decimals) { return value / std::pow(10.0, decimals); }

std::string CommonGui::toCString(QString const& text)
{
    const int nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).toUtf8().toStdString();
}

QString CommonGui::toQString(std::string const& text)
{
    // Cuts at the first NUL as toCString does: "ab", NUL, "cd" becomes "ab".
    const size_t nul = text.find('\0');
    return QString::fromUtf8(text.data(), int(nul == std::string::npos ? text.size() : nul));
}

bool CommonGui::registerFonts()
{
    bool all = true;
    // The call stands left of &&, so the remaining fonts are still loaded after one has failed.
    for (const char* file : {":/SetupFonts/Vyn-OpenSans-Light.ttf", ":/SetupFonts/Vyn-OpenSans-Regular.ttf",
                             ":/SetupFonts/Vyn-OpenSans-Semibold.ttf"})
        all = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && all;
    return all;
}
