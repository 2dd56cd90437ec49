/*
 * Checks the program's image and style-sheet resources together with the two wrapper classes that
 * load them. The image list read by manifest() supplies the expected logical sizes and says which
 * pictures have a double-density "@2x" twin, and the loading test compares SwitcherPixmap and
 * SwitcherImage with it at the ratio given by testRatio(). Other tests cover name resolution, size
 * arithmetic and failed loads. The last one reads the sources themselves, collects quoted and
 * url() resource names and looks them up in the resources. The tests share no changing state, so
 * their order does not matter.
 */
#include "SwitcherPixmap.h"
#include "WidgetTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One line of the image list, "name width height twin". The size is the logical one, so a twin's
// file has twice as many pixels each way.
struct ManifestImage {
    QString name;
    QSize size;
    bool twin;
};

// Reads the image list afresh on each call. A line without exactly four fields is dropped
// silently, and a file that cannot be opened gives an empty list, so a caller that only loops over
// the result would pass without checking anything.
QVector<ManifestImage> manifest()
{
    QVector<ManifestImage> out;
    QFile f(IXOR_WIDGET_IMAGE_LIST);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        // Runs of spaces count as one separator, so the list may be aligned in columns without
        // changing the field count.
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 4)
            out.append({parts[0], QSize(parts[1].toInt(), parts[2].toInt()), parts[3] == "twin"});
    }
    return out;
}

TEST(ImageTest, EveryManifestImageLoadsAtItsLogicalSize)
{
    const auto images = manifest();
    // Without this stop an unreadable list would run the loop zero times and pass.
    ASSERT_FALSE(images.isEmpty());
    for (const ManifestImage& img : images) {
        // A 20x10 image with a twin must load as 40x20 pixels at ratio 2 when the tests run at
        // ratio 2; without a twin it stays 20x10 at ratio 1, and so it does at ratio 1 with one.
        const int wantRatio = (testRatio() == 2 && img.twin) ? 2 : 1;
        // Callers may write a name with or without ".png"; both spellings must give the same
        // picture.
        for (const QString& name : {":/" + img.name, ":/" + img.name + ".png"}) {
            const SwitcherPixmap pix(name);
            ASSERT_FALSE(pix.isNull()) << name.toStdString();
            EXPECT_EQ(pix.logicalSize(), img.size) << name.toStdString();
            EXPECT_EQ(pix.devicePixelRatio(), wantRatio) << name.toStdString();
            EXPECT_EQ(pix.size(), img.size * wantRatio) << name.toStdString();

            const SwitcherImage image(name);
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_EQ(image.logicalSize(), img.size) << name.toStdString();
            EXPECT_EQ(image.devicePixelRatio(), wantRatio) << name.toStdString();
        }
        // This checks the list in both directions: a listed twin that is missing fails, and so
        // does a twin file that the list does not mention.
        EXPECT_EQ(QFile::exists(":/" + img.name + "@2x.png"), img.twin) << img.name.toStdString();
    }
}

// The macros window's edit button is not drawn as a dash (a remove sign, as the delete
// confirmation's icon is): its picture, a slanted pencil, is not the same upside down, as every
// dash, cross or plus is, and differs from the delete button's in every state.
TEST(ImageTest, TheMacroEditButtonDrawsAPictureOfItsOwn)
{
    // Counts clearly different pixels and ignores alpha. The loops follow the size of the first
    // image, so the second should be at least as large.
    auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                // The comparison binds looser than the sums, so the three channel differences are
                // added first and the pixel then counts as 0 or 1. Grey 100 against grey 120 adds
                // up to exactly 60 and does not count; one channel more by 1 would.
                n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
            }
        return n;
    };
    for (const char* state : {"Default", "Push", "Disabled", "Active"}) {
        const QImage edit = SwitcherImage(QStringLiteral(":/Macros_Macros_Edit_Button_%1").arg(state))
                                .convertToFormat(QImage::Format_ARGB32);
        const QImage remove = SwitcherImage(QStringLiteral(":/Macros_Macros_Delete_Button_%1").arg(state))
                                  .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(edit.isNull()) << state;
        // Flips top to bottom only. Ten pixels of tolerance keep a few uneven edge pixels from
        // passing for a real difference.
        EXPECT_GT(differing(edit, edit.mirrored(false, true)), 10) << state;
        EXPECT_GT(differing(edit, remove), 10) << state;
    }
    // The counter-check of the measure: a picture known to be a dash has to stay within the same
    // ten pixels.
    const QImage confirmation = SwitcherImage(QStringLiteral(":/Common_icon_warning_red"));
    ASSERT_FALSE(confirmation.isNull());
    EXPECT_LE(differing(confirmation.convertToFormat(QImage::Format_ARGB32),
                        confirmation.convertToFormat(QImage::Format_ARGB32).mirrored(false, true)),
              10)
        << "the confirmation's dash reads the same upside down";
}

TEST(ImageTest, TheThreeImagesWithoutTwinAreSingle)
{
    // Comparing sets makes the order of the list irrelevant, and both an extra and a missing
    // single image fail.
    QSet<QString> single;
    for (const ManifestImage& img : manifest())
        if (!img.twin)
            single.insert(img.name);
    EXPECT_EQ(single, QSet<QString>({"AudioMixer_Veltrix_monitor_volume_knob", "AudioMixer_Veltrix_monitor_volume_slider",
                                     "AudioMixer_Veltrix_Fader"}));
}

TEST(ImageTest, ResolvePicksTheTwinOnlyOnDenseScreens)
{
    int ratio = 0;
    EXPECT_EQ(SwitcherImageNames::resolve(":/Common_Close_Default", 2, &ratio), ":/Common_Close_Default@2x.png");
    EXPECT_EQ(ratio, 2);
    // A denser screen still gets the "@2x" file, and the ratio reported is the file's 2, not the
    // screen's 3.
    EXPECT_EQ(SwitcherImageNames::resolve(":/Common_Close_Default.png", 3, &ratio), ":/Common_Close_Default@2x.png");
    EXPECT_EQ(ratio, 2);
    EXPECT_EQ(SwitcherImageNames::resolve(":/Common_Close_Default", 1, &ratio), ":/Common_Close_Default.png");
    EXPECT_EQ(ratio, 1);
    // With no twin to pick, the plain file is used and the ratio falls back to 1.
    EXPECT_EQ(SwitcherImageNames::resolve(":/AudioMixer_Veltrix_Fader", 2, &ratio), ":/AudioMixer_Veltrix_Fader.png");
    EXPECT_EQ(ratio, 1);
    // A name that already says "@2x" is kept even on a ratio 1 screen, and still reports 2.
    EXPECT_EQ(SwitcherImageNames::resolve(":/Common_Close_Default@2x.png", 1, &ratio), ":/Common_Close_Default@2x.png");
    EXPECT_EQ(ratio, 2);
}

TEST(ImageTest, LogicalSizeIsCutTowardZero)
{
    // 81x41 pixels at ratio 2 is 40.5x20.5, expected as 40x20. Dividing the QSize by 2.0 would
    // round to 41x21.
    QPixmap raw(81, 41);
    raw.setDevicePixelRatio(2);
    EXPECT_EQ(SwitcherPixmap(raw).logicalSize(), QSize(40, 20));
    QImage rawImage(81, 41, QImage::Format_ARGB32);
    rawImage.setDevicePixelRatio(2);
    EXPECT_EQ(SwitcherImage(rawImage).logicalSize(), QSize(40, 20));

    // The picture may have loaded as a twin, yet setLogicalSize must leave 30x12 real pixels at
    // ratio 1.
    SwitcherPixmap blank(":/Common_Close_Default");
    blank.setLogicalSize(30, 12);
    EXPECT_EQ(blank.size(), QSize(30, 12));
    EXPECT_EQ(blank.devicePixelRatio(), 1);
    EXPECT_EQ(blank.logicalSize(), QSize(30, 12));
}

TEST(ImageTest, UnknownNamesGiveNullImages)
{
    // Starting from a loaded picture shows that a failed load empties it instead of keeping the
    // old one.
    SwitcherPixmap pix(":/Common_Close_Default");
    EXPECT_FALSE(pix.loadForDPI(":/No_Such_Image"));
    EXPECT_TRUE(pix.isNull());
    EXPECT_EQ(pix.logicalSize(), QSize(0, 0));
    SwitcherImage image;
    EXPECT_FALSE(image.loadForDPI(":/No_Such_Image.png"));
    EXPECT_EQ(image.logicalSize(), QSize(0, 0));
    EXPECT_TRUE(SwitcherPixmap(QString()).isNull());
}

TEST(ImageTest, LogicalScaleUsesPixelSizes)
{
    const SwitcherImage image(":/Footer_tab_active");
    const SwitcherImage scaled = image.logicalScale(QSize(50, 10), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(scaled.size(), QSize(50, 10));
}

TEST(ImageTest, StyleSheetIsACompressedResource)
{
    QResource sheet(":/StyleSheet");
    ASSERT_TRUE(sheet.isValid());
    // QResource tells how the data is stored, while QFile below hands out the unpacked bytes, so
    // the text search works on plain text.
    EXPECT_NE(sheet.compressionAlgorithm(), QResource::NoCompression);
    QFile f(":/StyleSheet");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("QSlider#VUFader"));
    EXPECT_TRUE(text.contains("QToolTip"));
}

// Every ":/" name in the program's sources must be in the resources (images with or without
// ".png", the style sheet, the fonts of fonts.bin). A name with QString placeholders ("%1") is a
// template: at least one resource must fit it.
TEST(ImageTest, EveryResourceNameInTheSourcesExists)
{
    const QString root = IXOR_SOURCE_TREE;
    QStringList resources;
    // The iterator gives paths such as ":/Name.png"; mid(2) removes ":/" so they compare with the
    // captured names.
    for (QDirIterator it(":/", QDirIterator::Subdirectories); it.hasNext();)
        resources << it.next().mid(2);
    const QRegularExpression placeholder("%[0-9]+");
    auto exists = [&](const QString& name) {
        if (!name.contains(placeholder))
            return QFile::exists(":/" + name) || QFile::exists(":/" + name + ".png");
        QString pattern;
        int at = 0;
        for (auto m = placeholder.globalMatch(name); m.hasNext();) {
            const auto hit = m.next();
            // Literal parts are escaped and each placeholder becomes ".+": "Edit_%1" turns into
            // "Edit_.+", with an optional ".png" added at the end.
            pattern += QRegularExpression::escape(name.mid(at, hit.capturedStart() - at)) + ".+";
            at = hit.capturedEnd();
        }
        pattern += QRegularExpression::escape(name.mid(at));
        // Anchoring makes the whole resource name fit; otherwise a template could match in the
        // middle of an unrelated name.
        const QRegularExpression fits(QRegularExpression::anchoredPattern(pattern + "(\\.png)?"));
        return std::any_of(resources.begin(), resources.end(), [&](const QString& r) { return fits.match(r).hasMatch(); });
    };
    const QRegularExpression quoted("\":/([^\"]*)\"");
    const QRegularExpression url("url\\(\\s*:/([^)\\s]+)\\s*\\)");
    int files = 0;
    QStringList missing;
    for (const QString& dir : {root + "/control", root + "/tools/widget-gallery"}) {
        QDirIterator it(dir, {"*.cpp", "*.h", "*.qss"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/imagegen/"))
                continue; // the generator writes names, it does not load them
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QRegularExpression* re : {&quoted, &url}) {
                auto m = re->globalMatch(text);
                while (m.hasNext()) {
                    const QString name = m.next().captured(1);
                    // A bare ":/" in quotes is a prefix for building names, not a name to look up.
                    if (name.isEmpty())
                        continue;
                    if (!exists(name))
                        missing << QFileInfo(path).fileName() + ": :/" + name;
                }
            }
        }
    }
    // Guards against a wrong source root, where no file would be read and nothing could be
    // missing.
    EXPECT_GT(files, 10);
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

} // namespace
