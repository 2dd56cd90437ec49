// The media pool's slot backgrounds and the audio thumbnail at normal and double resolution,
// measured with ImageMagick's identify from the saved files, and the slot number's placement.
#include "MediaPixmaps.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The platform variable has to be set before the shared application is obtained, because Qt reads
// it when the application object is constructed. Every test calls this before it touches an image.
QApplication& app()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return testsupport::sharedApp("test_control_media_pixmaps");
}

// The identify geometry of an image saved as PNG.
QString measured(const QImage& image, const QString& path)
{
    // A failed save returns text that can't equal a size, so the caller's comparison fails and
    // prints the cause.
    if (!image.save(path, "PNG"))
        return "<unsaved>";
    // identify reports stored pixels and ignores Qt's device pixel ratio, so a twin with ratio 2.0
    // measures 256x144, not 128x72.
    return mediatest::runText("identify", {"-format", "%wx%h", path});
}

// The box of pixels where two images of one size differ.
QRect changed(const QImage& a, const QImage& b)
{
    // One common format makes the comparison independent of how each image is stored. The loops
    // take their bounds from the first image, so the second must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    // Stays empty when nothing differs. Differences at (3,5) and (10,7) grow it to x 3, y 5, width
    // 8, height 3.
    QRect box;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                box |= QRect(col, row, 1, 1);
    return box;
}

} // namespace

TEST(MediaPixmaps, EveryImageAndItsTwinHaveTheManifestSizes)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char* name;
        MediaImage image;
        const char* size;
        const char* size2x;
    };
    const std::vector<Row> rows = {
        {"base", MediaPixmaps::baseBackground(), "128x72", "256x144"},
        {"still", MediaPixmaps::stillBackground(4), "128x72", "256x144"},
        {"clip", MediaPixmaps::clipBackground(), "128x72", "256x144"},
        {"audio", MediaPixmaps::audioBackground(), "128x72", "256x144"},
        {"audio preview", MediaPixmaps::audioPreview(), "128x72", "256x144"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(measured(r.image, dir.filePath(QString(r.name) + ".png")), r.size);
        EXPECT_EQ(measured(r.image.getImage2x(), dir.filePath(QString(r.name) + "@2x.png")), r.size2x);
        EXPECT_EQ(r.image.logicalSize(), QSize(128, 72));
        EXPECT_EQ(r.image.getImage2x().devicePixelRatio(), 2.0);
    }
    // Each composition adds something to what it starts from.
    EXPECT_FALSE(changed(MediaPixmaps::clipBackground(), MediaPixmaps::baseBackground()).isEmpty());
    EXPECT_FALSE(changed(MediaPixmaps::audioBackground(), MediaPixmaps::baseBackground()).isEmpty());
    EXPECT_NE(MediaPixmaps::audioBackground(), MediaPixmaps::clipBackground());
}

TEST(MediaPixmaps, CachedImagesAreComposedOnce)
{
    app();
    // Copies of a QImage share a cache key until one is modified, so equal keys mean both calls
    // handed out the same pixel data.
    EXPECT_EQ(MediaPixmaps::clipBackground().cacheKey(), MediaPixmaps::clipBackground().cacheKey());
    EXPECT_EQ(MediaPixmaps::audioPreview().cacheKey(), MediaPixmaps::audioPreview().cacheKey());
    EXPECT_EQ(MediaPixmaps::baseBackground().getImage2x().cacheKey(),
              MediaPixmaps::baseBackground().getImage2x().cacheKey());
    // Still backgrounds are the exception: two calls for one slot give separate images, even
    // though their pixels match.
    EXPECT_NE(MediaPixmaps::stillBackground(0).cacheKey(), MediaPixmaps::stillBackground(0).cacheKey());
}

TEST(MediaPixmaps, TheStillNumberIsOneBasedAndCentredAtBothResolutions)
{
    app();
    const MediaImage base = MediaPixmaps::baseBackground();
    const MediaImage one = MediaPixmaps::stillBackground(0);
    const MediaImage ten = MediaPixmaps::stillBackground(9);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage b = scale == 1 ? QImage(base) : base.getImage2x();
        // Comparing with the plain base leaves just the box of the drawn number.
        const QRect r1 = changed(scale == 1 ? QImage(one) : one.getImage2x(), b);
        const QRect r10 = changed(scale == 1 ? QImage(ten) : ten.getImage2x(), b);
        ASSERT_FALSE(r1.isEmpty());
        ASSERT_FALSE(r10.isEmpty());
        EXPECT_GT(r10.width(), r1.width()); // two digits
        // The centre of 128x72 is (64,36). At scale 2 it is (128,72), with tolerances of 6 and 8
        // pixels.
        EXPECT_NEAR(r10.center().x(), 64 * scale, 3 * scale);
        EXPECT_NEAR(r10.center().y(), 36 * scale, 4 * scale);
    }
    // The same number drawn the same way.
    EXPECT_EQ(MediaPixmaps::stillBackground(9), ten);
}

TEST(MediaPixmaps, DrawingPicksTheTwinOnDoubleDensityDevices)
{
    app();
    const MediaImage image = MediaPixmaps::audioPreview();
    // 256x144 pixels at ratio 2.0 give the painter a 128x72 logical surface, the image's own
    // logical size.
    QImage target(256, 144, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2.0);
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        image.draw(p, QPointF(0, 0));
    }
    target.setDevicePixelRatio(1.0);
    // The twin goes through the target's premultiplied format, so rounding of translucent pixels
    // can't count as a difference.
    EXPECT_TRUE(changed(target, image.getImage2x().convertToFormat(QImage::Format_ARGB32_Premultiplied)).isEmpty());
    EXPECT_EQ(image.forRatio(1.0), QImage(image));
}
