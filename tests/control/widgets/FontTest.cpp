/*
 * Checks SwitcherFont against the bundled font files: that they are present, which family each
 * registers, and how type, weight and language turn into point sizes and substitutes. kFamilies
 * and kFontFiles are read in parallel, and the same index serves as the weight argument of
 * SwitcherFont. The language is static state of SwitcherFont shared by the tests, so the fixture
 * puts it back to English after each one. Expected sizes go through the screen's DPI, which lets
 * the same tables hold on standard and double-density set-ups.
 */
#include "OutsideTool.h"
#include "SwitcherFont.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The order is the weight index: entry 0 is Light and entry 3 is Bold. Reordering this list means
// reordering kFontFiles and the weights table in step.
const QStringList kFamilies = {"Vyn Open Sans Light", "Vyn Open Sans", "Vyn Open Sans SemiBold",
                               "Vyn Open Sans Bold"};
const QStringList kFontFiles = {"Vyn-OpenSans-Light.ttf", "Vyn-OpenSans-Regular.ttf", "Vyn-OpenSans-Semibold.ttf",
                                "Vyn-OpenSans-Bold.ttf"};

class FontTest : public ::testing::Test {
protected:
    // setLanguage changes static members and the application-wide QFont substitutes, which would
    // otherwise leak into the next test.
    void TearDown() override { SwitcherFont::setLanguage("en"); }
    // Pixel sizes become points as pixels * 72 / dpi, so 30 gives 30 points at 72 DPI and 15 at
    // 144.
    static double dpi() { return QGuiApplication::primaryScreen()->logicalDotsPerInch(); }
};

TEST_F(FontTest, FontsBinProvidesTheSevenFontResources)
{
    ASSERT_TRUE(QFileInfo::exists(SwitcherFont::fontsResourcePath()))
        << "missing " << SwitcherFont::fontsResourcePath().toStdString();
    for (const char* name : {":/Vyn-OpenSans-Light.ttf", ":/Vyn-OpenSans-Regular.ttf", ":/Vyn-OpenSans-Semibold.ttf",
                             ":/Vyn-OpenSans-Bold.ttf", ":/NotoSansCJKjp-DemiLight.otf",
                             ":/NotoSansCJKsc-DemiLight.otf", ":/NotoSansCJKkr-DemiLight.otf"})
        EXPECT_TRUE(QFile::exists(name)) << name;
}

TEST_F(FontTest, EachWeightRegistersExactlyItsOwnFamily)
{
    // Gathers the families over all four files, so the set comparison after the loop also catches
    // two files sharing one name.
    QSet<QString> all;
    for (int i = 0; i < 4; ++i) {
        QFile f(":/" + kFontFiles[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << kFontFiles[i].toStdString();
        const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
        // Qt returns -1 when it cannot load the data, and asking for the families of that id would
        // tell nothing.
        ASSERT_GE(id, 0);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Comparing whole lists demands exactly one family per file; a file that also announced a
        // common base family would fail here.
        EXPECT_EQ(families, QStringList{kFamilies[i]}) << kFontFiles[i].toStdString();
        for (const QString& fam : families)
            all.insert(fam);
    }
    EXPECT_EQ(all, QSet<QString>(kFamilies.begin(), kFamilies.end()));
    const QStringList known = QFontDatabase().families();
    for (const QString& fam : kFamilies)
        EXPECT_TRUE(known.contains(fam)) << fam.toStdString();
}

TEST_F(FontTest, FontconfigSeesFourSeparateFamilies)
{
    for (int i = 0; i < 4; ++i) {
        // Reads the file on disk instead of the resource. Each weight has to be its own family
        // with the style Regular, as in "Vyn Open Sans Bold|Regular".
        const outsidetool::Result p = outsidetool::run(
            "fc-scan", {"--format", "%{family}|%{style}", QString(IXOR_WIDGET_FONTS_DIR) + "/" + kFontFiles[i]},
            outsidetool::within(10000));
        ASSERT_TRUE(p) << p.why;
        EXPECT_EQ(QString::fromUtf8(p.out).trimmed(), kFamilies[i] + "|Regular");
    }
}

TEST_F(FontTest, DefaultConstructionIsAPlainFont)
{
    EXPECT_EQ(SwitcherFont(), QFont());
}

TEST_F(FontTest, SizeTypesAndWeightsFollowTheTables)
{
    // Indexed by the type argument, in pixels. Type 0 is 30 and type 13 is 9.
    const int sizes[14] = {30, 28, 23, 22, 21, 18, 17, 15, 14, 13, 12, 11, 10, 9};
    const int weights[4] = {QFont::Light, QFont::Normal, QFont::DemiBold, QFont::Bold};
    for (unsigned type = 0; type < 14; ++type)
        for (unsigned weight = 0; weight < 4; ++weight) {
            // The last argument permits small sizes to grow, but growth depends on the language,
            // so the plain table values are still expected here.
            const SwitcherFont font(type, weight, true);
            EXPECT_EQ(font.family(), kFamilies[weight]);
            EXPECT_EQ(font.weight(), weights[weight]);
            EXPECT_FALSE(font.italic());
            EXPECT_DOUBLE_EQ(font.pointSizeF(), sizes[type] * 72 / dpi()) << type << "/" << weight;
        }
    // The DPI is fixed by the test set-up: 72 on a standard screen, 144 on a double one.
    EXPECT_DOUBLE_EQ(dpi(), 72.0 * testRatio());
    EXPECT_DOUBLE_EQ(SwitcherFont(0, 1, false).pointSizeF(), testRatio() == 2 ? 15.0 : 30.0);
}

TEST_F(FontTest, FamiliesResolveToTheLoadedFaces)
{
    // QFont::family() only echoes the request, while QFontInfo reports the face actually matched,
    // so a font that was not loaded shows up here.
    for (unsigned weight = 0; weight < 4; ++weight)
        EXPECT_EQ(QFontInfo(SwitcherFont(9, weight, false)).family(), kFamilies[weight]);
}

TEST_F(FontTest, FamilyConstructorConvertsWithoutGrowth)
{
    // Japanese is a language in which small table sizes grow, which makes the unchanged 9 below
    // meaningful: at 144 DPI it is 4.5 points.
    SwitcherFont::setLanguage("ja");
    const SwitcherFont font("Vyn Open Sans", 9, QFont::Normal, true);
    EXPECT_TRUE(font.italic());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9 * 72 / dpi());

    SwitcherFont pixel;
    pixel.setPixelSize(12);
    pixel.adjustPointSize(true);
    EXPECT_EQ(pixel.pixelSize(), 12); // pixel-sized fonts are left alone
}

TEST_F(FontTest, SmallSizesGrowForJapaneseAndChineseOnly)
{
    struct Case {
        const char* language;
        bool grows;
    };
    // The odd spelling "ZH_cn" pins that the language code is matched without regard to case.
    for (const Case& c : {Case{"ja", true}, Case{"zh_CN", true}, Case{"ZH_cn", true}, Case{"ko", false},
                          Case{"EN", false}, Case{"de", false}}) {
        SwitcherFont::setLanguage(c.language);
        EXPECT_EQ(SwitcherFont::s_smallFontTooHardToRead, c.grows) << c.language;
        // Growth acts as a floor of 10: type 13 goes from 9 to 10 when allowed, while type 12 is
        // already 10 and stays there.
        EXPECT_DOUBLE_EQ(SwitcherFont(13, 1, true).pointSizeF(), (c.grows ? 10 : 9) * 72 / dpi()) << c.language;
        EXPECT_DOUBLE_EQ(SwitcherFont(13, 1, false).pointSizeF(), 9 * 72 / dpi()) << c.language;
        EXPECT_DOUBLE_EQ(SwitcherFont(12, 1, true).pointSizeF(), 10 * 72 / dpi()) << c.language;
    }
}

TEST_F(FontTest, CjkLanguagesSubstituteEveryApplicationFamily)
{
    struct Case {
        const char* language;
        QString* name;
        const char* family;
    };
    for (const Case& c : {Case{"ja", &SwitcherFont::s_japaneseFontName, "Noto Sans CJK JP"},
                          Case{"zh_CN", &SwitcherFont::s_chineseFontName, "Noto Sans CJK SC"},
                          Case{"ko", &SwitcherFont::s_koreanFontName, "Noto Sans CJK KR"}}) {
        // Each pass must replace the previous language's substitute, since the lists below hold
        // one entry only. The names are compared in lower case because that is how QFont stores
        // substitutes.
        SwitcherFont::setLanguage(c.language);
        EXPECT_EQ(*c.name, QString(c.family));
        for (const QString& fam : kFamilies)
            EXPECT_EQ(QFont::substitutes(fam), QStringList{QString(c.family).toLower()}) << c.language;
        // A second call keeps the family it loaded the first time.
        SwitcherFont::setLanguage(c.language);
        EXPECT_EQ(*c.name, QString(c.family));
        // Still a single entry, so repeating a language must not append a duplicate.
        EXPECT_EQ(QFont::substitutes(kFamilies[1]), QStringList{QString(c.family).toLower()});
    }
    // Leaving the CJK languages has to remove the Korean substitute that the loop's last pass
    // installed.
    SwitcherFont::setLanguage("de");
    for (const QString& fam : kFamilies)
        EXPECT_TRUE(QFont::substitutes(fam).isEmpty());
}

TEST_F(FontTest, LoadLanguageFontReportsFailureAsEmpty)
{
    // QString compares null and empty as equal, so this pins only that no family name comes back.
    EXPECT_EQ(SwitcherFont::loadLanguageFont(":/no-such-font.otf"), QString());
    EXPECT_EQ(SwitcherFont::loadLanguageFont(":/StyleSheet"), QString());
}

} // namespace
