// Seconds-and-frames texts at both rate families, the video modes' display names in English,
// German, French and others, and the video-mode table's lookups.
#include "QtTextPrinting.h"
#include "SwitcherFrameRate.h"
#include "VideoModes.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

namespace {


// Creates the application on first use and hands back the same one afterwards, since Qt allows one
// application object per process.
QCoreApplication& app()
{
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so both
    // need static storage.
    static int argc = 1;
    static char name[] = "framerate";
    static char* argv[] = {name, nullptr};
    // Held by pointer and not deleted, so no destructor runs during static teardown.
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// The default locale as the language setting leaves it: no group separators.
struct DefaultLocale {
    // Works on a copy because the number options have to be set before the locale becomes the
    // default.
    explicit DefaultLocale(const QLocale& l)
    {
        QLocale locale = l;
        locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        QLocale::setDefault(locale);
    }
    // Goes back to the C locale, not to whatever was the default before, so nested instances would
    // not restore the outer one.
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
};

// Returns one shared object switched to the given mode. A second call changes the rate seen
// through pointers from earlier calls too, so the callers finish with one rate before asking for
// the next. The array parameter takes a literal of four characters plus its terminator.
SwitcherFrameRate* rateOf(const char (&mode)[5])
{
    // The application has to exist before the first QObject is made.
    app();
    static SwitcherFrameRate* r = new SwitcherFrameRate;
    r->switcherVideoModeChanged(VynFourCC(mode));
    return r;
}

TEST(SwitcherFrameRate, TextToFramesAtBothRates)
{
    DefaultLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* text;
        // Expected frames at base rates 30 and 25. "2:15" is 2 * 30 + 15 = 75 or 2 * 25 + 15 = 65.
        // Without a separator the last two digits are frames, so "105" equals "1:05". A single
        // digit after the separator counts as tens: "1:5" is 30 + 50 = 80. Results stop at 250,
        // which "10:00" would pass at 30 with 300 frames, and negative or unreadable text gives 0.
        int at30, at25;
    } cases[] = {
        {"2:15", 75, 65},  {"300", 90, 75},  {"10:00", 250, 250}, {"-3", 0, 0},    {"1:05", 35, 30},
        {"1.05", 35, 30},  {"105", 35, 30},  {"1:5", 80, 75},     {"0:07", 7, 7},  {"7", 7, 7},
        {"abc", 0, 0},     {"", 0, 0},       {"1:2:3", 0, 0},     {"1.5e300", 250, 250}, {"1e300", 0, 0}, {"99999999999999999999", 0, 0},
        {"0:29", 29, 29},  {"8:10", 250, 210}, {"-1:00", 0, 0},
    };
    SwitcherFrameRate* r = rateOf("10i9");
    // Guards the table: with the wrong base rate every row below would fail for a reason that has
    // nothing to do with parsing.
    ASSERT_EQ(r->getFrameRate(), 30);
    for (const Case& c : cases)
        EXPECT_EQ(r->stringToRate(QString::fromLatin1(c.text)), c.at30) << c.text;
    r = rateOf("10i0");
    ASSERT_EQ(r->getFrameRate(), 25);
    for (const Case& c : cases)
        EXPECT_EQ(r->stringToRate(QString::fromLatin1(c.text)), c.at25) << c.text;
}

TEST(SwitcherFrameRate, FramesToTextAndBack)
{
    DefaultLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    QString text;
    SwitcherFrameRate* r = rateOf("pall");
    struct Case {
        int frames;
        // The frames part is padded to two digits, and it has to be: 7 frames written as "0:7"
        // would be read back as 70. At 25, 62 frames are 2 * 25 + 12; at 30, 250 frames are 8 * 30
        // + 10.
        const char* text;
    } at25[] = {{62, "2:12"}, {7, "0:07"}, {250, "10:00"}, {0, "0:00"}, {24, "0:24"}, {25, "1:00"}},
      at30[] = {{62, "2:02"}, {29, "0:29"}, {250, "8:10"}, {30, "1:00"}};
    for (const Case& c : at25) {
        r->rateToString(c.frames, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.frames;
        // The round trip is exact because no row exceeds the 250-frame limit of stringToRate.
        EXPECT_EQ(r->stringToRate(text), c.frames) << c.text;
    }
    r = rateOf("ntsc");
    for (const Case& c : at30) {
        r->rateToString(c.frames, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.frames;
        EXPECT_EQ(r->stringToRate(text), c.frames) << c.text;
    }
}

TEST(SwitcherFrameRate, EmitsOnlyWhenTheBaseRateChanges)
{
    app();
    // A fresh object, because the one from rateOf may already have a rate and the initial -1 would
    // be lost.
    SwitcherFrameRate r;
    EXPECT_EQ(r.getFrameRate(), -1);
    QSignalSpy spy(&r, &SwitcherFrameRate::frameRateChanged);
    r.switcherVideoModeChanged(VynFourCC("10i0"));
    r.switcherVideoModeChanged(VynFourCC("10i9"));
    // 29.97 shares base rate 30 with the mode before it, so this call adds no signal. Five calls
    // therefore give three signals: 25, 30 and 25.
    r.switcherVideoModeChanged(VynFourCC("10p7"));
    r.switcherVideoModeChanged(VynFourCC("4H23")); // 23.98 belongs to the 25 family
    r.switcherVideoModeChanged(VynFourCC("xxxx")); // unknown: the default row, 25
    // Fatal on purpose, as the lines below index into the spy.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toInt(), 25);
    EXPECT_EQ(spy[1][0].toInt(), 30);
    EXPECT_EQ(spy[2][0].toInt(), 25);
}

TEST(VideoModeNames, EveryModeInEnglishGermanAndFrench)
{
    // The rows follow the order of kNameList, because the first loop compares the two by index.
    // German puts a slash before the rate and uses a decimal comma.
    struct Row {
        const char* code;
        const char* en;
        const char* de;
    } rows[] = {
        {"ntsc", "525i59.94 NTSC 4:3", "525i/59,94 NTSC 4:3"}, {"ntsA", "525i59.94 NTSC 16:9", "525i/59,94 NTSC 16:9"},
        {"pall", "625i50 PAL 4:3", "625i/50 PAL 4:3"},         {"palA", "625i50 PAL 16:9", "625i/50 PAL 16:9"},
        {"72p0", "720p50", "720p/50"},       {"72p9", "720p59.94", "720p/59,94"}, {"72p6", "720p60", "720p/60"},
        {"10i0", "1080i50", "1080i/50"},     {"10i9", "1080i59.94", "1080i/59,94"}, {"10i6", "1080i60", "1080i/60"},
        {"10p3", "1080p23.98", "1080p/23,98"}, {"10p4", "1080p24", "1080p/24"}, {"10p5", "1080p25", "1080p/25"},
        {"10p7", "1080p29.97", "1080p/29,97"}, {"10pt", "1080p30", "1080p/30"}, {"10p0", "1080p50", "1080p/50"},
        {"10p9", "1080p59.94", "1080p/59,94"}, {"10ps", "1080p60", "1080p/60"},
        {"4H23", "2160p23.98", "2160p/23,98"}, {"4H24", "2160p24", "2160p/24"}, {"4H25", "2160p25", "2160p/25"},
        {"4H29", "2160p29.97", "2160p/29,97"}, {"4H50", "2160p50", "2160p/50"}, {"4H59", "2160p59.94", "2160p/59,94"},
        {"8H23", "4320p23.98", "4320p/23,98"}, {"8H24", "4320p24", "4320p/24"}, {"8H25", "4320p25", "4320p/25"},
        {"8H29", "4320p29.97", "4320p/29,97"}, {"8H50", "4320p50", "4320p/50"}, {"8H59", "4320p59.94", "4320p/59,94"},
    };
    // Ties the table's length to the literal 30 used as the loop bound below.
    ASSERT_EQ(sizeof rows / sizeof rows[0], 30u);
    // VynFourCC takes an array of five characters, so the pointer is cast back to that; it is
    // valid only while each code is a literal of four characters and its terminator.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(kNameList[i].mode, VynFourCC(*reinterpret_cast<const char(*)[5]>(rows[i].code))) << i;
    {
        // The block limits the locale's life, so it is reset before the next language is set.
        DefaultLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const Row& r : rows)
            EXPECT_EQ(VideoModeNameLookup(VynFourCC(*reinterpret_cast<const char(*)[5]>(r.code))), QString::fromLatin1(r.en));
    }
    {
        DefaultLocale de(QLocale(QLocale::German, QLocale::Germany));
        for (const Row& r : rows)
            EXPECT_EQ(VideoModeNameLookup(VynFourCC(*reinterpret_cast<const char(*)[5]>(r.code))), QString::fromLatin1(r.de));
    }
    {
        // French keeps a decimal point and no slash.
        DefaultLocale fr(QLocale(QLocale::French, QLocale::France));
        for (const Row& r : rows)
            EXPECT_EQ(VideoModeNameLookup(VynFourCC(*reinterpret_cast<const char(*)[5]>(r.code))), QString::fromLatin1(r.en));
    }
}

TEST(VideoModeNames, OtherLanguagesAndUnknownCodes)
{
    // Slash and decimal sign vary independently: Russian has both slash and comma, Spanish in
    // Spain has the comma alone. Spain and Mexico differ, so the country matters as well as the
    // language.
    struct Case {
        QLocale locale;
        const char* name;
    } cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "2160p/59,94"},
        {QLocale(QLocale::Italian, QLocale::Italy), "2160p59.94"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "2160p59.94"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), "2160p59.94"},
        {QLocale(QLocale::Spanish, QLocale::Mexico), "2160p59.94"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "2160p59,94"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2160p59.94"},
    };
    for (const Case& c : cases) {
        DefaultLocale l(c.locale);
        EXPECT_EQ(VideoModeNameLookup(VynFourCC("4H59")), QString::fromUtf8(c.name)) << c.locale.name().toStdString();
    }
    QString untouched = QStringLiteral("keep");
    // The form with an output string reports an unknown code by returning false and leaves the
    // string alone; the one-argument form returns "UNKNOWN" instead.
    EXPECT_FALSE(VideoModeNameLookup(0u, untouched));
    EXPECT_EQ(untouched, QStringLiteral("keep"));
    EXPECT_TRUE(VideoModeNameLookup(VynFourCC("10i0"), untouched));
    EXPECT_EQ(untouched, QStringLiteral("1080i50"));
    // "10P0" differs from the known "10p0" only in case, so codes are matched case-sensitively.
    for (uint32_t code : {0u, VynFourCC("xxxx"), VynFourCC("10P0"), 0xffffffffu})
        EXPECT_EQ(VideoModeNameLookup(code), QStringLiteral("UNKNOWN"));
}

TEST(VideoModeTable, LookupsAndTheDefaultRow)
{
    for (uint32_t code : {0u, VynFourCC("xxxx")}) {
        const VideoModeRow* row = VideoMode(code);
        // Compares addresses, not contents: an unknown code yields the default row itself, never
        // null, and callers can recognise it by its address.
        ASSERT_EQ(row, &kDefaultMode);
        EXPECT_EQ(row->width, 1920u);
        EXPECT_EQ(row->height, 1080u);
        EXPECT_EQ(row->frameRate, 25u);
        EXPECT_EQ(row->interlaced, 0u);
    }
    // Shifting by the interlaced flag doubles the frame rate into a field rate: 25 << 1 is 50 and
    // 30 << 1 is 60, while a progressive mode would shift by 0.
    EXPECT_EQ(VideoMode(VynFourCC("10i0"))->frameRate << VideoMode(VynFourCC("10i0"))->interlaced, 50u);
    EXPECT_EQ(VideoMode(VynFourCC("ntsc"))->frameRate << VideoMode(VynFourCC("ntsc"))->interlaced, 60u);
    EXPECT_EQ(VideoMode(VynFourCC("4H24"))->rateFamily, 25u);
    // Every named mode has its row, and the names' rate family matches the table's.
    for (const VideoModeNameRow& n : kNameList) {
        const VideoModeRow* row = VideoMode(n.mode);
        EXPECT_NE(row, &kDefaultMode);
        EXPECT_EQ(row->mode, n.mode);
        // Sorts rates into families: 29.97, 30, 59.94 and 60 give 30, and 23.98, 24, 25 and 50
        // give 25.
        const bool thirty = n.name.rate > 29 && n.name.rate < 31 ? true : (n.name.rate > 59);
        EXPECT_EQ(row->rateFamily, thirty ? 30u : 25u) << n.name.prefix.toStdString() << n.name.rate;
    }
}

} // namespace
