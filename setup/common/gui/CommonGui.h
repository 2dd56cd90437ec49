// Shared look-and-feel helpers of the setup side: fonts by style (nominal pixel sizes, scaled by
// 72 over the primary screen's logical DPI), styled labels, translucent copies of pictures, text
// elision, fixed-point and text conversions, and the registration of the built-in fonts.
// GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <string>

class QLabel;
class QWidget;

class CommonGui {
public:
    enum FontStyle {
        Light30 = 0,
        Regular15 = 1,
        Semibold15 = 2,
        Regular13 = 3,
        Semibold13 = 4,
        Regular11 = 5,
        Semibold11 = 6,
        Regular12 = 7,
        Semibold12 = 8,
        Light21 = 11,
        Semibold18 = 12,
        Semibold26 = 13,
    };

    enum IconOpacity { Opacity30 = 0, Opacity100 = 1, Opacity75 = 2, Opacity40 = 3 };

    static QFont font(FontStyle style);
    static QFont font(QFont font);
    // A new label with the style's font and the colour as window text (alpha 100 when disabled).
    static QLabel* label(FontStyle style, QColor colour, QWidget* parent);
    static QPixmap createTransparentIcon(QPixmap const& picture, IconOpacity opacity);
    static QPixmap createTransparentIcon(QString const& path, IconOpacity opacity);
    static QString elide(QWidget* widget, QString const& text, Qt::TextElideMode mode);
    // value x 10^decimals, halves rounded upwards.
    static int toFixedPoint(double value, int decimals);
    static double fromFixedPoint(int value, int decimals);
    // UTF-8 up to the first NUL.
    static std::string toCString(QString const& text);
    static QString toQString(std::string const& text);

    // Adds the three built-in "Vyn Open Sans" faces; true when all three loaded.
    static bool registerFonts();
};
