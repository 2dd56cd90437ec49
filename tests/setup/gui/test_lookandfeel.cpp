// Fonts by style, styled labels, translucent icons, elision, fixed point, text conversions, the
// palette's text forms, the rollover icon with its callout and the test-mode picture.
#include "CommonGui.h"
#include "RolloverIcon.h"
#include "SetupColourPalette.h"
#include "TestModePixmap.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "GuiFakes.h"

#include <gtest/gtest.h>

namespace {

// Checks the shared look-and-feel helpers mostly as plain functions: a known input goes in and the
// returned font, picture, text or number is compared. Sizes that depend on the screen are worked
// out from the logical DPI given by dpi() or from font metrics, so the expected values follow the
// machine running the test. The tests share no state, and the widget tests build their own
// parents. The rollover icon is driven by sending it events directly, and drawn pictures are
// judged by reading single pixels.
double dpi() { return QGuiApplication::primaryScreen()->logicalDotsPerInch(); }

// One expected row for a font style. The style is a plain int so that the table can also hold
// numbers that name no style, and weight uses Qt's 0 to 99 scale, where 25 is light, 50 normal, 63
// demi-bold and 75 bold.
struct FontCase {
    int style;
    const char* family;
    int size;
    int weight;
};

TEST(SetupLookAndFeel, FontStylesScaleTheirNominalSizeByTheScreensLogicalDpi)
{
    // The assigned styles are 0 to 8 and 11 to 13. The last row tries the gap at 9 and 10 and the
    // values just outside both ends, 14 and -1.
    const FontCase cases[] = {
        {0, "Vyn Open Sans Light", 30, 25}, {1, "Vyn Open Sans", 15, 50},     {2, "Vyn Open Sans Semibold", 15, 63},
        {3, "Vyn Open Sans", 13, 50},       {4, "Vyn Open Sans Semibold", 13, 63}, {5, "Vyn Open Sans", 11, 50},
        {6, "Vyn Open Sans Semibold", 11, 63}, {7, "Vyn Open Sans", 12, 50},  {8, "Vyn Open Sans Semibold", 12, 63},
        {11, "Vyn Open Sans Light", 21, 25}, {12, "Vyn Open Sans Semibold", 18, 63},
        {13, "Vyn Open Sans Semibold", 26, 63},
        // Unassigned values fall back to Times 24 bold.
        {9, "Times", 24, 75}, {10, "Times", 24, 75}, {14, "Times", 24, 75}, {-1, "Times", 24, 75},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.style);
        const QFont f = CommonGui::font(CommonGui::FontStyle(c.style));
        EXPECT_EQ(f.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(f.weight(), c.weight);
        EXPECT_FALSE(f.italic());
        // A point is 1/72 inch, so size * 72 / dpi gives the point size that comes out at the
        // nominal number of pixels. At 96 DPI a nominal 30 becomes 22.5 points, which is again 30
        // pixels. The fallback font is scaled the same way.
        EXPECT_DOUBLE_EQ(f.pointSizeF(), c.size * 72.0 / dpi());
        // The fallback rows are left out because Times need not be installed, so the face really
        // used for them depends on the machine.
        if (c.style >= 0 && c.style != 9 && c.style != 10 && c.style != 14) {
            // The built-in faces are really used, at the nominal size in pixels.
            EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(c.family));
            // QFont reports what was asked for, while QFontInfo reports the font that was matched.
            // A missing built-in face would pass the checks above and fail here.
            EXPECT_EQ(QFontInfo(f).pixelSize(), c.size);
        }
    }
    // A check against a fixed number, 15 * 72 / 96 = 11.25, that does not reuse the formula above.
    // It holds at 96 DPI only, hence the condition.
    if (dpi() == 96.0) {
        EXPECT_DOUBLE_EQ(CommonGui::font(CommonGui::Regular15).pointSizeF(), 11.25);
    }
}

TEST(SetupLookAndFeel, ScalingAFontLeavesAPixelSizedFontAlone)
{
    QFont pixel(QStringLiteral("Vyn Open Sans"));
    // A font set in pixels has no point size (pointSizeF() gives -1), so there is nothing to scale
    // and the font must come back equal.
    pixel.setPixelSize(17);
    const QFont out = CommonGui::font(pixel);
    EXPECT_EQ(out.pixelSize(), 17);
    EXPECT_EQ(out, pixel);
    // Here the 20 points are read as a nominal size and scaled, which gives 15 points at 96 DPI.
    EXPECT_DOUBLE_EQ(CommonGui::font(QFont(QStringLiteral("Vyn Open Sans"), 20)).pointSizeF(), 20 * 72.0 / dpi());
}

TEST(SetupLookAndFeel, StyledLabelUsesTheColourAndFadesItWhenDisabled)
{
    QWidget parent;
    const QColor colour(12, 34, 56);
    QLabel* label = CommonGui::label(CommonGui::Semibold13, colour, &parent);
    EXPECT_EQ(label->parent(), &parent);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(sameFont(label->font(), CommonGui::font(CommonGui::Semibold13)));
    // Both groups need the colour, or the text would change when its window loses the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(label->palette().color(group, QPalette::WindowText), colour);
    const QColor disabled = label->palette().color(QPalette::Disabled, QPalette::WindowText);
    // QColor::rgb() ignores alpha, so this compares the three channels alone. The fading is then
    // checked as an alpha of 100 out of 255.
    EXPECT_EQ(disabled.rgb(), colour.rgb());
    EXPECT_EQ(disabled.alpha(), 100);
}

TEST(SetupLookAndFeel, TransparentIconsKeepSizeAndRatioAtEachOpacity)
{
    QImage src(6, 4, QImage::Format_ARGB32_Premultiplied);
    src.fill(QColor(255, 0, 0, 255));
    QPixmap picture = QPixmap::fromImage(src);
    // With a ratio of 2 the 6 by 4 pixels cover 3 by 2 logical units. QPixmap::size() counts real
    // pixels, so size and ratio are checked separately below.
    picture.setDevicePixelRatio(2);
    // The alphas are the named percentages of 255, such as 0.30 * 255 = 76.5 and 0.75 * 255 =
    // 191.25. The values 7 and -1 name no opacity and must give a fully transparent picture.
    const struct {
        int opacity;
        int alpha;
    } cases[] = {{CommonGui::Opacity30, 76}, {CommonGui::Opacity100, 255}, {CommonGui::Opacity75, 191},
                 {CommonGui::Opacity40, 102}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        const QPixmap out = CommonGui::createTransparentIcon(picture, CommonGui::IconOpacity(c.opacity));
        EXPECT_EQ(out.size(), picture.size());
        EXPECT_EQ(out.devicePixelRatio(), 2.0);
        // The source is opaque, so the alpha read from one inner pixel is the opacity applied. The
        // tolerance of 3 absorbs rounding.
        EXPECT_NEAR(qAlpha(out.toImage().pixel(3, 2)), c.alpha, 3);
    }
    // A null picture and a path that cannot be loaded both give a null pixmap.
    EXPECT_TRUE(CommonGui::createTransparentIcon(QPixmap(), CommonGui::Opacity100).isNull());
    EXPECT_TRUE(CommonGui::createTransparentIcon(QStringLiteral(":/NoSuchPicture"), CommonGui::Opacity100).isNull());
    const QPixmap loaded = CommonGui::createTransparentIcon(QStringLiteral(":/Field_Icon_OK"), CommonGui::Opacity100);
    // Dividing by the ratio gives the logical size, so the check holds whether or not a
    // high-resolution picture was loaded.
    EXPECT_EQ(loaded.size() / loaded.devicePixelRatio(), QSize(17, 17));
}

TEST(SetupLookAndFeel, ElisionFollowsTheWidgetsWidthAndFont)
{
    QLabel label;
    label.setFont(CommonGui::font(CommonGui::Regular13));
    // A fixed width takes effect at once, so the label has its 80 pixels without being shown or
    // laid out.
    label.setFixedWidth(80);
    const QString text = QStringLiteral("A rather long device name that cannot fit");
    const QString elided = CommonGui::elide(&label, text, Qt::ElideRight);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    // Measured with the label's own font, the shortened text must fit, ellipsis included.
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(elided), 80);
    EXPECT_EQ(CommonGui::elide(&label, QStringLiteral("Mini"), Qt::ElideRight), QStringLiteral("Mini"));
}

TEST(SetupLookAndFeel, FixedPointRoundsHalvesUpwards)
{
    // The value is multiplied by ten to the power of decimals, and an exact half goes towards
    // positive infinity. So 1.25 with one decimal is 12.5 and gives 13, while -1.25 is -12.5 and
    // gives -12, not -13. Past the half it goes to the nearest, as -2.6 to -3.
    const struct {
        double value;
        int decimals;
        int expected;
    } cases[] = {{2.5, 0, 3},  {-2.5, 0, -2}, {-2.6, 0, -3}, {1.25, 1, 13}, {-1.25, 1, -12},
                 {-0.5, 0, 0}, {0.5, 0, 1},   {0.0, 3, 0},   {-0.004, 2, 0}, {12.345, 2, 1235}};
    for (const auto& c : cases)
        EXPECT_EQ(CommonGui::toFixedPoint(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    // The reverse divides by the same power: -125 with two decimals is -125 / 100 = -1.25.
    EXPECT_DOUBLE_EQ(CommonGui::fromFixedPoint(-125, 2), -1.25);
    EXPECT_DOUBLE_EQ(CommonGui::fromFixedPoint(7, 0), 7.0);
}

TEST(SetupLookAndFeel, TextConversionsStopAtTheFirstNul)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one. Unsplit, it would no longer be the UTF-8 byte 9f and a letter.
    EXPECT_EQ(CommonGui::toCString(QString::fromUtf8("Grüße")), std::string("Gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ(CommonGui::toCString(QString(QStringLiteral("ab")) + QChar(0) + QStringLiteral("cd")), "ab");
    // The length of 3 is needed to get the NUL and the "y" into the std::string. Without it the
    // string would already end after "x".
    EXPECT_EQ(CommonGui::toQString(std::string("x\0y", 3)), QStringLiteral("x"));
    EXPECT_EQ(CommonGui::toQString("Gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("Grüße"));
}

TEST(SetupLookAndFeel, PaletteColoursAndTheirStyleSheetForms)
{
    EXPECT_EQ(ColourPalette::toHtmlQString(QColor(1, 2, 255)), QStringLiteral("#0102ff"));
    // Passing an alpha switches from the # form to rgba(), with alpha on the 0 to 255 scale. An
    // alpha of 0 counts as given and still produces the rgba form, as the last such check shows.
    EXPECT_EQ(ColourPalette::toHtmlQString(QColor(1, 2, 255), 100), QStringLiteral("rgba(1, 2, 255, 100)"));
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kWinterSkyGray), QStringLiteral("#474747"));
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kWebOrange), QStringLiteral("#fea701"));
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kAmapolaRed, 0), QStringLiteral("rgba(212, 31, 46, 0)"));
    EXPECT_EQ(ColourPalette::kNightskyGray, QColor(23, 23, 23));
    EXPECT_EQ(ColourPalette::kErrorRed, QColor(251, 94, 94));
    EXPECT_EQ(ColourPalette::kDisabledAlpha, 100);
}

TEST(SetupLookAndFeel, RolloverIconHighlightsAndPlacesItsCalloutBelowItself)
{
    QWidget window;
    window.resize(300, 200);
    QPixmap picture(20, 16);
    picture.fill(Qt::blue);
    auto* icon = new RolloverIcon(picture, QStringLiteral("Explains the setting"), &window, nullptr);
    icon->move(50, 40);
    window.show();
    EXPECT_EQ(icon->size(), QSize(20, 16));
    EXPECT_TRUE(icon->hasMouseTracking());
    RolloverIconCallout* callout = icon->callout();
    ASSERT_NE(callout, nullptr);
    EXPECT_FALSE(callout->isVisible());
    // At rest the icon is drawn at about 30 percent, 76 of 255.
    EXPECT_NEAR(qAlpha(icon->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), 76, 3);

    QEvent enter(QEvent::Enter);
    // Sending the event straight to the icon makes the test independent of where the real mouse
    // pointer is.
    QApplication::sendEvent(icon, &enter);
    EXPECT_TRUE(callout->isVisible());
    EXPECT_EQ(qAlpha(icon->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), 255);
    // The callout is a window of its own, so its position is in screen coordinates. It is centred
    // on the 20 wide icon and starts 4 pixels below its 16 pixel height: a callout 100 wide would
    // begin at 10 - 50 = -40, which is 40 pixels left of the icon.
    const QPoint expected = icon->mapToGlobal(QPoint(10 - callout->width() / 2, 16 + 4));
    EXPECT_EQ(callout->pos(), expected);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(icon, &leave);
    EXPECT_FALSE(callout->isVisible());
    EXPECT_NEAR(qAlpha(icon->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), 76, 3);
    delete icon;
    // Runs any deletions that were only posted when the icon was destroyed, since no event loop
    // does it here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SetupLookAndFeel, CalloutBubbleWrapsLongTextAndGrowsInHeightOnly)
{
    const QFontMetrics m(CommonGui::font(CommonGui::Regular13));
    RolloverIconCalloutTextBubble shortBubble(QStringLiteral("Short"), nullptr);
    EXPECT_EQ(shortBubble.height(), m.height() + 8);
    EXPECT_EQ(shortBubble.width(), m.horizontalAdvance(QStringLiteral("Short")) + 8);

    const QString longText = QStringLiteral("This setting changes how the device answers when another program asks "
                                            "for its state, and it takes effect after a restart.");
    RolloverIconCalloutTextBubble longBubble(longText, nullptr);
    // The text may take 212 pixels before it wraps, and the bubble adds 8 in each direction, so
    // its width ends at 220 at most.
    EXPECT_LE(longBubble.width(), 212 + 8);
    EXPECT_GE(longBubble.height(), 3 * m.lineSpacing());

    RolloverIconCalloutChevron chevron(nullptr);
    EXPECT_EQ(chevron.size(), QSize(11, 6));
    RolloverIconCallout callout(longText, nullptr);
    EXPECT_TRUE(callout.windowFlags() & Qt::FramelessWindowHint);
    // Qt::ToolTip consists of several bits that other window types share, so a non-zero result
    // would prove little. The whole mask has to match.
    EXPECT_EQ((callout.windowFlags() & Qt::ToolTip), Qt::ToolTip);
    // The callout is as wide as its bubble and higher by the 6 pixels of the chevron.
    EXPECT_EQ(callout.size(), QSize(longBubble.width(), longBubble.height() + 6));
}

TEST(SetupLookAndFeel, TestModePictureStampsRedTextOnTheDevicePicture)
{
    QPixmap none;
    // With no picture to draw on, the stamp makes its own transparent canvas of the given size.
    TestModePixmap blank(none, 400, 360, 0, 0);
    ASSERT_EQ(blank.size(), QSize(400, 360));
    const QImage img = blank.toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Counts clearly red, nearly opaque pixels and so passes over the soft edges of the
            // letters. Blue is not looked at.
            if (qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60)
                ++red;
        }
    // A count keeps the test free of exact letter shapes, which vary with font rendering.
    EXPECT_GT(red, 500);
    EXPECT_EQ(qAlpha(img.pixel(0, 359)), 0); // below the text: still transparent

    // A device picture keeps its size; the text sits on its middle line.
    QPixmap device(400, 360);
    device.fill(Qt::white);
    TestModePixmap stamped(device, 400, 360, 0, 0);
    EXPECT_EQ(stamped.size(), QSize(400, 360));
    // A corner that is still white shows that the stamp does not paint over the whole picture.
    EXPECT_EQ(stamped.toImage().pixel(0, 0), qRgb(255, 255, 255));

    // An area too small for any size still ends (at 1 point).
    QPixmap tiny(2, 2);
    tiny.fill(Qt::white);
    TestModePixmap small(tiny, 2, 1, 0, 0);
    // The result has the size of the picture, 2 by 2, and not that of the 2 by 1 text area.
    EXPECT_EQ(small.size(), QSize(2, 2));
}

} // namespace
