// The contents builders the palette items call: models over the switcher's objects, owned by the
// item, and a flushed palette.
#include "VideoPalettesTestSupport.h"

#include "SidebarColourGenerators.h"
#include "SidebarDownstreamKeys.h"
#include "SidebarFadeToBlack.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarMediaPlayers.h"
#include "SidebarModelItems.h"
#include "SidebarTessara.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "VideoPaletteContents.h"

#include <QComboBox>

using namespace vp;

// Checks the functions that build a palette's contents from the switcher's root object, and the
// palette items that call them. A builder creates one model per switcher object as a child of the
// given owner, connects a new palette to the models and returns the palette, which the caller
// owns. The tests cover a switcher that has everything, one with nothing to show, and items that
// build their contents when first made visible. Values reach the controls through the event loop,
// so they are waited for.
TEST(VideoPaletteContents, BuildEveryPaletteFromTheSwitchersObjects)
{
    Layout l;
    l.blocks = 2;
    l.colours = 2;
    l.dsks = 2;
    l.tessaras = 2;
    l.players = 2;
    l.clips = 2;
    l.stills = 3;
    l.classicAudio = true;
    Connection conn(topology(l));
    ASSERT_TRUE(conn.ok()) << conn.error();
    // Declared after the connection, so the models it owns are destroyed before the connection.
    QObject owner;

    std::unique_ptr<QWidget> colours(VideoPaletteContents::colourGenerators(conn.root(), &owner));
    auto* c = qobject_cast<SidebarWidgetColourGenerators*>(colours.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->groupButtons().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return c->controls()[1]->satSlider()->value() == 500; }));

    std::unique_ptr<QWidget> keys(VideoPaletteContents::downstreamKeys(conn.root(), &owner));
    auto* k = qobject_cast<SidebarWidgetDownstreamKeys*>(keys.get());
    ASSERT_TRUE(k);
    EXPECT_EQ(k->sections().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return k->sections()[1]->rate()->frames() == 25; }));

    std::unique_ptr<QWidget> fade(VideoPaletteContents::fadeToBlack(conn.root(), &owner));
    auto* f = qobject_cast<SidebarWidgetFadeToBlack*>(fade.get());
    ASSERT_TRUE(f);
    // There is one fade model per mix effect block. The palette needs an active one before it has
    // a rate to show.
    EXPECT_EQ(f->modelCount(), 2);
    f->setActiveModel(0);
    EXPECT_TRUE(waitUntil([&] { return f->rateEdit()->frames() == 25; }));
    EXPECT_TRUE(f->audioFollows()->isEnabled());

    auto compositors = conn.inputsAs<IVynSwitcherInputTessara>(IID_IVynSwitcherInputTessara);
    ASSERT_EQ(compositors.size(), 2u);
    std::unique_ptr<QWidget> second(VideoPaletteContents::tessara(conn.root(), compositors[1].get(), 2, &owner));
    auto* t = qobject_cast<SidebarWidgetTessara*>(second.get());
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->presets()->cascadeShown());
    // This compositor's palette has four preset fragments with the cascade shown, and its source
    // list fills later from reports.
    EXPECT_EQ(t->presets()->fragments().size(), 4);
    EXPECT_TRUE(waitUntil([&] { return t->art()->sources()->fillCombo()->count() > 0; }));

    std::unique_ptr<QWidget> players(VideoPaletteContents::mediaPlayers(conn.root(), &owner));
    auto* p = qobject_cast<SidebarWidgetMediaPlayers*>(players.get());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->blocks().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return p->blocks()[1]->nameLabel()->text() == QStringLiteral("MP2"); }));
    // Two clips and three stills make five entries.
    EXPECT_EQ(p->blocks()[0]->mediaList()->count(), 5);

    // Every model belongs to the item.
    EXPECT_EQ(owner.findChildren<SidebarModelColourGenerator*>().size(), 2);
    EXPECT_EQ(owner.findChildren<SidebarModelDownstreamKey*>().size(), 2);
    EXPECT_EQ(owner.findChildren<SidebarModelFadeToBlack*>().size(), 2);
    // One, although the switcher has two compositors: the builder was called for the second of
    // them only.
    EXPECT_EQ(owner.findChildren<SidebarModelTessara*>().size(), 1);
    EXPECT_EQ(owner.findChildren<SidebarModelMediaPlayer*>().size(), 2);
    // The palettes are destroyed while the owner still holds the models they are connected to.
    colours.reset();
    keys.reset();
    fade.reset();
    second.reset();
    players.reset();
}

// With a default layout the builders called here return null instead of an empty palette, and a
// null compositor gives the same result. The childless owner shows that no model was created and
// left behind.
TEST(VideoPaletteContents, NothingToShowGivesNoContents)
{
    Connection conn(topology(Layout()));
    ASSERT_TRUE(conn.ok()) << conn.error();
    QObject owner;
    EXPECT_EQ(VideoPaletteContents::colourGenerators(conn.root(), &owner), nullptr);
    EXPECT_EQ(VideoPaletteContents::downstreamKeys(conn.root(), &owner), nullptr);
    EXPECT_EQ(VideoPaletteContents::tessara(conn.root(), nullptr, 0, &owner), nullptr);
    EXPECT_EQ(VideoPaletteContents::mediaPlayers(conn.root(), &owner), nullptr);
    EXPECT_TRUE(owner.children().isEmpty());
}

// The palette items of the column build these contents when their palette first opens.
TEST(VideoPaletteContents, PaletteItemsBuildTheirContentsOnOpening)
{
    Layout l;
    l.colours = 1;
    l.dsks = 1;
    l.tessaras = 1;
    l.players = 1;
    l.stills = 2;
    Connection conn(topology(l));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto compositors = conn.inputsAs<IVynSwitcherInputTessara>(IID_IVynSwitcherInputTessara);
    ASSERT_EQ(compositors.size(), 1u);
    std::vector<std::unique_ptr<SidebarModelItem>> items;
    items.emplace_back(new SidebarModelItemColourGenerators(conn.root()));
    items.emplace_back(new SidebarModelItemDownstreamKey(conn.root(), 1));
    items.emplace_back(new SidebarModelItemFadeToBlack(conn.root()));
    items.emplace_back(new SidebarModelItemTessara(conn.root(), compositors[0].get(), 0));
    items.emplace_back(new SidebarModelItemMediaPlayers(conn.root(), 1));
    for (auto& item : items) {
        SCOPED_TRACE(item->name().toStdString());
        // Null until the palette is shown: setVisible(true) builds the contents before it returns,
        // as the check right after it does no waiting.
        EXPECT_EQ(item->contents(), nullptr);
        item->palette()->setVisible(true);
        ASSERT_NE(item->contents(), nullptr);
    }
    EXPECT_TRUE(qobject_cast<SidebarWidgetColourGenerators*>(items[0]->contents()));
    EXPECT_TRUE(qobject_cast<SidebarWidgetDownstreamKeys*>(items[1]->contents()));
    EXPECT_TRUE(qobject_cast<SidebarWidgetFadeToBlack*>(items[2]->contents()));
    EXPECT_TRUE(qobject_cast<SidebarWidgetTessara*>(items[3]->contents()));
    EXPECT_TRUE(qobject_cast<SidebarWidgetMediaPlayers*>(items[4]->contents()));
    // The fade to black palette shows the first block once the column announces it.
    items[2]->setMEBlocks({0});
    auto* fade = static_cast<SidebarWidgetFadeToBlack*>(items[2]->contents());
    // Until setMEBlocks() names block 0, the fade palette has no block to show. Afterwards the
    // rate of 25 and the enabled audio switch arrive as reports.
    EXPECT_TRUE(waitUntil([&] { return fade->rateEdit()->frames() == 25; }));
    EXPECT_TRUE(fade->audioFollows()->isEnabled());
    // The items and their contents go before the compositor reference and the connection they were
    // built from.
    items.clear();
}
