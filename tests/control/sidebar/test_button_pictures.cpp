// The pictures the palettes' selection buttons paint: the eighteen pattern buttons of the
// transitions palette's wipe page and of the upstream key palette's pattern page, and the four
// Tessara layout buttons. Each button is rendered in its normal, hover, checked and pressed states
// and read back pixel by pixel: a picture shows what the button sends when it is clicked.
#include "APIMetaTypes.h"
#include "SidebarPatternTable.h"
#include "SidebarTessara.h"
#include "SidebarWidgetTransitions.h"
#include "SidebarWidgetUpstreamKey.h"
#include "TessaraLayoutPresets.h"
#include "VynSwitcherCodes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

int testRatio();

namespace {

enum State { kNormal, kHover, kChecked, kPressed };
const char* const kStateNames[] = {"normal", "hover", "checked", "pressed"};

// A lit pixel is the part a picture draws in its state's colour (light grey, white or orange);
// the screen behind it and the button face are dark.
bool isLit(QRgb c) { return qGray(c) > 100; }
bool isScreen(QRgb c) { return qGray(c) < 38; }

// One rendered button picture, with the screen it draws found from its pixels.
struct Picture {
    QImage image;
    QRect screen; // device pixels: the dark screen and what is drawn on it

    // Whether the point (u, v) of the screen, 0..1 from its left and top, is lit.
    bool lit(double u, double v) const
    {
        const int x = screen.left() + int(u * screen.width());
        const int y = screen.top() + int(v * screen.height());
        return isLit(image.pixel(x, y));
    }
    // The lit pixels of the screen, row by row.
    std::vector<bool> mask(const QRect& area) const
    {
        std::vector<bool> out;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                out.push_back(isLit(image.pixel(x, y)));
        return out;
    }
};

// Pixels in which two masks differ.
int difference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    if (a.size() != b.size())
        return int(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Paints the button in the state onto the palette's grey, as the palette column shows it.
Picture render(SidebarWidgetPixmapButton* button, State state)
{
    const int ratio = testRatio();
    button->setChecked(state == kChecked);
    button->setDown(state == kPressed);
    const QPoint centre(button->width() / 2, button->height() / 2);
    if (state == kHover) {
        QMouseEvent move(QEvent::MouseMove, centre, button->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }
    Picture pic;
    pic.image = QImage(button->size() * ratio, QImage::Format_ARGB32);
    pic.image.setDevicePixelRatio(ratio);
    pic.image.fill(QColor(0x3a, 0x3a, 0x3a));
    button->render(&pic.image, QPoint(), QRegion(), QWidget::DrawChildren);
    pic.image.setDevicePixelRatio(1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    button->setDown(false);
    button->setChecked(false);

    // The screen: every dark or lit pixel inside the button's outline.
    const int edge = 3 * ratio;
    QRect found;
    for (int y = edge; y < pic.image.height() - edge; ++y)
        for (int x = edge; x < pic.image.width() - edge; ++x) {
            const QRgb c = pic.image.pixel(x, y);
            if (isLit(c) || isScreen(c))
                found |= QRect(x, y, 1, 1);
        }
    pic.screen = found;
    return pic;
}

std::string point(double u, double v) { return QString("(%1, %2)").arg(u, 0, 'f', 2).arg(v, 0, 'f', 2).toStdString(); }

struct Sample {
    double u, v;
};

// What each pattern uncovers while its wipe runs: points of the screen (from the left and from
// the top) that show the incoming picture and points that still show the outgoing one.
struct PatternLook {
    char code[5];
    std::vector<Sample> in;
    std::vector<Sample> out;
};

const std::vector<PatternLook>& patternLooks()
{
    static const std::vector<PatternLook> looks = {
        {"ltrb", {{.15, .5}, {.35, .15}, {.35, .85}}, {{.65, .5}, {.85, .15}, {.85, .85}}},
        {"ttbb", {{.5, .15}, {.15, .35}, {.85, .35}}, {{.5, .65}, {.15, .85}, {.85, .85}}},
        {"hbnd", {{.5, .1}, {.5, .5}, {.5, .9}}, {{.1, .5}, {.9, .5}, {.1, .1}, {.9, .9}}},
        {"vbnd", {{.1, .5}, {.5, .5}, {.9, .5}}, {{.5, .1}, {.5, .9}, {.1, .1}, {.9, .9}}},
        {"cifb", {{.1, .1}, {.9, .1}, {.1, .9}, {.9, .9}}, {{.5, .5}, {.5, .1}, {.1, .5}, {.9, .5}, {.5, .9}}},
        {"reci", {{.5, .5}, {.35, .35}, {.65, .65}}, {{.1, .1}, {.5, .1}, {.1, .5}, {.9, .9}}},
        {"diai", {{.5, .5}, {.12, .5}, {.88, .5}, {.5, .12}}, {{.1, .1}, {.9, .9}, {.2, .2}, {.8, .2}}},
        {"ciri", {{.5, .5}, {.5, .2}, {.35, .5}}, {{.12, .5}, {.88, .5}, {.1, .1}, {.9, .9}}},
        {"tlbx", {{.25, .25}, {.1, .1}}, {{.75, .25}, {.25, .75}, {.75, .75}}},
        {"trbx", {{.75, .25}, {.9, .1}}, {{.25, .25}, {.25, .75}, {.75, .75}}},
        {"brbx", {{.75, .75}, {.9, .9}}, {{.25, .25}, {.75, .25}, {.25, .75}}},
        {"blbx", {{.25, .75}, {.1, .9}}, {{.25, .25}, {.75, .25}, {.75, .75}}},
        {"tcbx", {{.5, .25}, {.5, .1}}, {{.1, .25}, {.9, .25}, {.5, .75}}},
        {"rcbx", {{.75, .5}, {.9, .5}}, {{.75, .1}, {.75, .9}, {.25, .5}}},
        {"bcbx", {{.5, .75}, {.5, .9}}, {{.1, .75}, {.9, .75}, {.5, .25}}},
        {"lcbx", {{.25, .5}, {.1, .5}}, {{.25, .1}, {.25, .9}, {.75, .5}}},
        {"tldg", {{.1, .1}, {.7, .1}, {.1, .7}}, {{.9, .9}, {.7, .7}, {.9, .5}}},
        {"trdg", {{.9, .1}, {.3, .1}, {.9, .7}}, {{.1, .9}, {.2, .5}, {.5, .8}}},
    };
    return looks;
}

std::string codeText(uint32_t code)
{
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// The pictures of one palette's pattern buttons by the code each button sends, in every state.
struct PatternPalette {
    std::map<std::string, std::vector<Picture>> pictures;
    std::map<std::string, QString> toolTips;
};

template <typename Send>
void collect(PatternPalette* palette, const std::vector<SidebarWidgetPixmapButton*>& buttons, QSignalSpy& spy,
             Send sent)
{
    for (SidebarWidgetPixmapButton* button : buttons) {
        spy.clear();
        button->click();
        ASSERT_EQ(spy.count(), 1);
        const std::string code = codeText(sent(spy.at(0).at(0)));
        EXPECT_EQ(palette->pictures.count(code), 0u) << code << " is on two buttons";
        for (State s : {kNormal, kHover, kChecked, kPressed})
            palette->pictures[code].push_back(render(button, s));
        palette->toolTips[code] = button->toolTip();
    }
}

TEST(PatternButtonPictures, BothPalettesShowEachPatternTheSameWayAndAsItWipes)
{
    APIMetaTypes::registerAll(); // the buttons' signals carry pattern codes by their type name
    PatternPalette wipe, key;
    {
        SidebarWidgetWipeTransition page;
        std::vector<SidebarWidgetPixmapButton*> buttons;
        for (const auto& b : page.styleButtons())
            buttons.push_back(b.button);
        QSignalSpy spy(&page, &SidebarWidgetWipeTransition::patternChanged);
        collect(&wipe, buttons, spy, [](const QVariant& v) { return v.value<VynSwitcherPatternStyle>(); });
    }
    {
        SidebarWidgetPatternButtons grid;
        std::vector<SidebarWidgetPixmapButton*> buttons;
        for (int i = 0; i < grid.count(); ++i)
            buttons.push_back(grid.button(i));
        QSignalSpy spy(&grid, &SidebarWidgetPatternButtons::userChangedPattern);
        collect(&key, buttons, spy, [](const QVariant& v) { return v.value<VynSwitcherPatternStyle>(); });
    }
    ASSERT_EQ(wipe.pictures.size(), 18u);
    ASSERT_EQ(key.pictures.size(), 18u);

    for (const PatternLook& look : patternLooks()) {
        SCOPED_TRACE(look.code);
        ASSERT_EQ(wipe.pictures.count(look.code), 1u);
        ASSERT_EQ(key.pictures.count(look.code), 1u);
        const std::vector<Picture>& w = wipe.pictures[look.code];
        const std::vector<Picture>& k = key.pictures[look.code];

        // Named in the tooltip, the same in both palettes.
        EXPECT_FALSE(w[0].image.isNull());
        EXPECT_EQ(wipe.toolTips[look.code], SidebarPatternName(VynFourCC(look.code)));
        EXPECT_EQ(key.toolTips[look.code], wipe.toolTips[look.code]);
        EXPECT_FALSE(wipe.toolTips[look.code].isEmpty());

        const QRect screen = w[kNormal].screen;
        ASSERT_GT(screen.width(), 10 * testRatio());
        ASSERT_GT(screen.height(), 10 * testRatio());
        for (State s : {kNormal, kHover, kChecked, kPressed}) {
            SCOPED_TRACE(kStateNames[s]);
            // The same code paints the same picture in both palettes.
            EXPECT_TRUE(w[s].image == k[s].image);
            // Each state shows the same pattern in its own colours (the smoothed edges of slanted
            // and round shapes may fall either side of the threshold).
            Picture p = w[s];
            p.screen = screen;
            if (s != kNormal) {
                EXPECT_FALSE(p.image == w[kNormal].image);
            }
            EXPECT_LE(difference(p.mask(screen), w[kNormal].mask(screen)), screen.width() * screen.height() / 20);
            std::string wrong;
            for (const Sample& in : look.in)
                if (!p.lit(in.u, in.v))
                    wrong += " dark at " + point(in.u, in.v);
            for (const Sample& out : look.out)
                if (p.lit(out.u, out.v))
                    wrong += " lit at " + point(out.u, out.v);
            EXPECT_EQ(wrong, "");
        }
    }

    // No two patterns look alike: their pictures differ in a twelfth of the screen or more.
    for (const auto& a : wipe.pictures)
        for (const auto& b : wipe.pictures) {
            if (a.first >= b.first)
                continue;
            const QRect screen = a.second[kNormal].screen;
            EXPECT_GE(difference(a.second[kNormal].mask(screen), b.second[kNormal].mask(screen)),
                      screen.width() * screen.height() / 12)
                << a.first << " and " << b.first;
        }
}

TEST(LayoutButtonPictures, EachButtonDrawsTheBoxesOfThePresetItApplies)
{
    SidebarWidgetTessaraBoxPresets page;
    QSignalSpy spy(&page, &SidebarWidgetTessaraBoxPresets::layoutButtonPressed);
    const TessaraLayoutPresets::AspectRatio aspect; // 16:9
    const double W = aspect.numerator, H = aspect.denominator;
    std::vector<std::vector<bool>> masks;
    QRect firstScreen;
    ASSERT_EQ(page.layoutButtons().size(), 4);
    for (SidebarWidgetPixmapButton* button : page.layoutButtons()) {
        spy.clear();
        button->click();
        ASSERT_EQ(spy.count(), 1);
        const int preset = spy.at(0).at(0).toInt();
        SCOPED_TRACE(preset);
        TessaraLayoutPresets::Preset boxes;
        TessaraLayoutPresets::calcPreset(preset, aspect, boxes);

        // The visible part of every box the preset switches on, in screen units from the left
        // and the top.
        std::vector<QRectF> shown;
        for (const TessaraLayoutPresets::BoxPreset& b : boxes.boxes) {
            if (!b.enabled)
                continue;
            const TessaraLayoutPresets::Area a = TessaraLayoutPresets::shownArea(b, aspect);
            shown.push_back(QRectF(QPointF((a.left + W) / (2 * W), (H - a.top) / (2 * H)),
                                   QPointF((a.right + W) / (2 * W), (H - a.bottom) / (2 * H))));
        }
        ASSERT_FALSE(shown.empty());

        const Picture normal = render(button, kNormal);
        if (firstScreen.isNull())
            firstScreen = normal.screen;
        // All four buttons draw the same 16:9 screen.
        EXPECT_EQ(normal.screen, firstScreen);
        EXPECT_NEAR(double(normal.screen.width()) / normal.screen.height(), 16.0 / 9.0, 0.08);
        for (State s : {kNormal, kHover, kChecked, kPressed}) {
            SCOPED_TRACE(kStateNames[s]);
            Picture p = render(button, s);
            p.screen = normal.screen;
            if (s != kNormal) {
                EXPECT_FALSE(p.image == normal.image);
            }
            // Lit inside every box, dark away from every box.
            std::string wrong;
            for (const QRectF& box : shown)
                for (double fu : {0.2, 0.5, 0.8})
                    for (double fv : {0.2, 0.5, 0.8}) {
                        const double u = box.left() + fu * box.width(), v = box.top() + fv * box.height();
                        if (!p.lit(u, v))
                            wrong += " dark at " + point(u, v);
                    }
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 18; ++j) {
                    const QPointF at((i + 0.5) / 32, (j + 0.5) / 18);
                    bool nearBox = false;
                    for (const QRectF& box : shown)
                        nearBox = nearBox || box.adjusted(-0.04, -0.06, 0.04, 0.06).contains(at);
                    if (!nearBox && p.lit(at.x(), at.y()))
                        wrong += " lit at " + point(at.x(), at.y());
                }
            EXPECT_EQ(wrong, "");
        }
        masks.push_back(normal.mask(normal.screen));
    }
    for (size_t a = 0; a < masks.size(); ++a)
        for (size_t b = a + 1; b < masks.size(); ++b)
            EXPECT_GE(difference(masks[a], masks[b]), firstScreen.width() * firstScreen.height() / 8) << a << ", " << b;
}

} // namespace
