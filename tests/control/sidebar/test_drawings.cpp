// Drawings without text against reference images drawn independently with ImageMagick
// (tests/data/sidebar/make_fixtures.sh): the shadow gradient and the palette panel.
#include "SidebarCarousel.h"
#include "SidebarLabels.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "OutsideTool.h"
#include "TestFolder.h"
#include "SavedPicture.h"

namespace {

// The number of pixels that differ by more than the fuzz, as ImageMagick's compare counts them
// (it exits 1 when some differ); -1, and a failure of the test saying why, when it could not tell.
long long differingPixels(const QString& actual, const QString& expected, const QString& fuzz)
{
    const outsidetool::Result r = outsidetool::run(QStringLiteral("compare"),
                                                   {"-metric", "AE", "-fuzz", fuzz, actual, expected, "null:"},
                                                   outsidetool::within(20000));
    if (r.end != outsidetool::Result::End::Exited || (r.exitCode != 0 && r.exitCode != 1)) {
        ADD_FAILURE() << r.why;
        return -1;
    }
    bool ok = false;
    const long long n = QString::fromLatin1(r.err).trimmed().toLongLong(&ok);
    if (!ok)
        ADD_FAILURE() << r.command << " exited with status " << r.exitCode << " but printed no pixel count: \""
                      << outsidetool::tail(r.err, 200) << '"';
    return ok ? n : -1;
}

QString fixture(const char* name) { return QDir(IXOR_TEST_DATA_DIR).filePath(QString("sidebar/") + name); }
// In the case's own folder.
QString output(const char* name) { return QDir(testsupport::TestFolder::current()).filePath(name); }

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(SidebarDrawings, ShadowBandsMatchTheirReferences)
{
    const testsupport::TestFolder folder;
    struct Row {
        int edge;
        QSize size;
        double depth;
        const char* name;
    };
    const Row rows[] = {{2, {20, 35}, 0.5, "shadow_top.png"}, {0, {30, 10}, 1.0, "shadow_left.png"}};
    for (const Row& r : rows) {
        ShadowOverlay overlay(r.edge);
        overlay.resize(r.size);
        overlay.setDepth(r.depth);
        QImage image = blank(r.size.width(), r.size.height());
        overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        ASSERT_TRUE(testsupport::savedPicture(image, output(r.name)));
        EXPECT_EQ(differingPixels(output(r.name), fixture(r.name), "2%"), 0) << r.name;
    }
}

TEST(SidebarDrawings, PalettePanelWithSeparatorsMatchesItsReference)
{
    const testsupport::TestFolder folder;
    QWidget panel;
    panel.resize(40, 30);
    SidebarWidgetBorder border(&panel, false);
    border.addSeparator(10);
    border.addSeparator(20);
    QImage image = blank(40, 30);
    border.drawOnto(&image);
    ASSERT_TRUE(testsupport::savedPicture(image, output("border_panel.png")));
    // The two engines may smooth the rounded corners a little differently.
    const long long n = differingPixels(output("border_panel.png"), fixture("border_panel.png"), "5%");
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 8);
    // A panel without its separators is far off, so the tolerance cannot hide them.
    border.clearSeparators();
    QImage plain = blank(40, 30);
    border.drawOnto(&plain);
    ASSERT_TRUE(testsupport::savedPicture(plain, output("border_plain.png")));
    EXPECT_GT(differingPixels(output("border_plain.png"), fixture("border_panel.png"), "5%"), 60);
}
