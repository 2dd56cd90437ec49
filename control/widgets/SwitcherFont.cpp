/*
 * Scales font sizes to the primary screen's DPI and chooses the family that stands in for the Open
 * Sans faces in Japanese, Chinese and Korean. The sized constructors and adjustPointSize all go
 * through convert, which reads the shared flag s_smallFontTooHardToRead. setLanguage sets that
 * flag and the substitutions, so call it before building fonts: a font built earlier keeps the
 * size it was given.
 */
#include "SwitcherFont.h"

#include "PlatformPaths.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QScreen>

const int kFontSizes[14] = {30, 28, 23, 22, 21, 18, 17, 15, 14, 13, 12, 11, 10, 9};

const SwitcherFontInfo kFontInfo[4] = {
    {"Vyn Open Sans Light", QFont::Light},
    {"Vyn Open Sans", QFont::Normal},
    {"Vyn Open Sans SemiBold", QFont::DemiBold},
    {"Vyn Open Sans Bold", QFont::Bold},
};

QString SwitcherFont::s_japaneseFontName;
QString SwitcherFont::s_chineseFontName;
QString SwitcherFont::s_koreanFontName;
bool SwitcherFont::s_smallFontTooHardToRead = false;

namespace {

// Out-of-range indices take the nearest entry rather than reading past the tables.
unsigned clampIndex(unsigned index, unsigned count) { return index < count ? index : count - 1; }

} // namespace

SwitcherFont::SwitcherFont() = default;

// Both indices are clamped, so type 20 gives the last size, 9, and weight 7 gives bold.
SwitcherFont::SwitcherFont(SwitcherFontType type, SwitcherFontWeight weight, bool growSmall)
    : QFont(QString::fromLatin1(kFontInfo[clampIndex(weight, 4)].family), kFontSizes[clampIndex(type, 14)],
            kFontInfo[clampIndex(weight, 4)].weight, false)
{
    convert(true, growSmall);
}

SwitcherFont::SwitcherFont(const QString& family, int pointSize, int weight, bool italic)
    : QFont(family, pointSize, weight, italic)
{
    convert(false, false);
}

// Starts from the size the font holds now. A font from a sized constructor is already scaled: 12
// at 96 DPI is stored as 9, and another call would make it 6.75.
void SwitcherFont::adjustPointSize(bool growSmall) { convert(true, growSmall); }

void SwitcherFont::convert(bool allowGrowth, bool growSmall)
{
    int points = pointSize();
    // Qt reports -1 for a font whose size was set in pixels; such a font stays as it is.
    if (points < 0)
        return;
    // Of the sizes in kFontSizes only 9 is below 10, so growth turns 9 into 10 and leaves the rest
    // alone.
    if (allowGrowth && points < 10 && growSmall && s_smallFontTooHardToRead)
        ++points;
    qreal dpi = 72.0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInch();
    if (dpi <= 0)
        dpi = 72.0;
    // Qt multiplies by dpi / 72 when it draws, so this cancels out: 12 at 96 DPI becomes 9 points,
    // which is 12 pixels again.
    setPointSizeF(static_cast<qreal>(points * 72) / dpi);
}

QString SwitcherFont::fontsResourcePath()
{
    return QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::Resources)) + "/fonts.bin";
}

void SwitcherFont::loadBaseFonts()
{
    // Must come first, as the font paths below are looked up in the registered resources.
    QResource::registerResource(fontsResourcePath(), QString());
    QFontDatabase::addApplicationFont(":/Vyn-OpenSans-Light.ttf");
    QFontDatabase::addApplicationFont(":/Vyn-OpenSans-Regular.ttf");
    QFontDatabase::addApplicationFont(":/Vyn-OpenSans-Semibold.ttf");
    QFontDatabase::addApplicationFont(":/Vyn-OpenSans-Bold.ttf");
}

QString SwitcherFont::loadLanguageFont(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

void SwitcherFont::setLanguage(const QString& language)
{
    // Runs for every language, since insertSubstitution adds to a family's list: without it, a
    // change from Japanese to Korean would keep the Japanese family in front.
    for (const auto& info : kFontInfo)
        QFont::removeSubstitutions(QString::fromLatin1(info.family));
    s_smallFontTooHardToRead = false;

    QString* family = nullptr;
    const char* file = nullptr;
    bool grow = false;
    if (language.compare("en", Qt::CaseInsensitive) == 0) {
        return;
    } else if (language.compare("ja", Qt::CaseInsensitive) == 0) {
        family = &s_japaneseFontName;
        file = ":/NotoSansCJKjp-DemiLight.otf";
        grow = true;
    } else if (language.compare("zh_CN", Qt::CaseInsensitive) == 0) {
        family = &s_chineseFontName;
        file = ":/NotoSansCJKsc-DemiLight.otf";
        grow = true;
    } else if (language.compare("ko", Qt::CaseInsensitive) == 0) {
        family = &s_koreanFontName;
        file = ":/NotoSansCJKkr-DemiLight.otf";
    } else {
        return;
    }
    // The family name is kept in a static, so returning to a language does not add its font file
    // again.
    if (family->isEmpty())
        *family = loadLanguageFont(QString::fromLatin1(file));
    for (const auto& info : kFontInfo)
        QFont::insertSubstitution(QString::fromLatin1(info.family), *family);
    s_smallFontTooHardToRead = grow;
}
