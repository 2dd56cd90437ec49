// The application font: one family in four weights at fourteen fixed sizes, with CJK substitution.
#pragma once

#include <QFont>
#include <QString>

typedef unsigned int SwitcherFontType;   // index into kFontSizes (0 to 13)
typedef unsigned int SwitcherFontWeight; // index into kFontInfo (0 light, 1 regular, 2 semibold, 3 bold)

struct SwitcherFontInfo {
    const char* family;
    int weight; // Qt weight
};

extern const int kFontSizes[14];
extern const SwitcherFontInfo kFontInfo[4];

class SwitcherFont : public QFont {
public:
    SwitcherFont();
    SwitcherFont(SwitcherFontType type, SwitcherFontWeight weight, bool growSmall);
    SwitcherFont(const QString& family, int pointSize, int weight, bool italic);

    // Converts the current integer point size for the primary screen's logical DPI.
    void adjustPointSize(bool growSmall);

    // Registers fonts.bin at the resource root and adds the four application fonts.
    static void loadBaseFonts();
    // Family substitution and small-size growth for a language code.
    static void setLanguage(const QString& language);
    // Adds one font file; returns its first family name, or an empty string.
    static QString loadLanguageFont(const QString& path);

    // The file that loadBaseFonts registers.
    static QString fontsResourcePath();

    static QString s_japaneseFontName;
    static QString s_chineseFontName;
    static QString s_koreanFontName;
    static bool s_smallFontTooHardToRead;

private:
    void convert(bool allowGrowth, bool growSmall);
};
