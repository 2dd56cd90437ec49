// The fly key controls on switchers whose fly keys cannot rotate or cannot scale up: what the
// switcher announces decides "Reset Rotation", the rotation control and the size range, and the
// resets the operator asks for send no rotation the switcher cannot take.
#include "upstreamkey_support.h"

#include "SidebarFragments.h"
#include "SidebarValueControls.h"
#include "SidebarWidgetUpstreamChromaKey.h"
#include "SidebarWidgetUpstreamDVEKey.h"
#include "SidebarWidgetUpstreamFlyKey.h"
#include "SidebarWidgetUpstreamKey.h"
#include "StyledWidgets.h"

using namespace ukey;

namespace {

// Each row is both input and expectation: the flags are set on the simulated topology and later
// compared with what the model and the controls show. The name becomes the test's suffix, so it
// keeps to letters, digits and underscores.
struct FlyCase {
    const char* name;
    bool rotate, scaleUp;
};

class FlyLimits : public ::testing::TestWithParam<FlyCase> {};

TEST_P(FlyLimits, RotationAndSizeFollowWhatTheSwitcherAnnounces)
{
    const FlyCase& c = GetParam();
    sim::Topology t = topology(Caps{true, false, 9, 1});
    // The topology goes to Connection's constructor, so the flags have to be set before conn is
    // built.
    t.flyKeysRotate = c.rotate;
    t.flyKeysScaleUp = c.scaleUp;
    Connection conn(t);
    ASSERT_TRUE(conn.ok()) << conn.error();
    QList<QObject*> models = conn.models(1);
    auto* model = static_cast<SidebarModelUpstreamKey*>(models[0]);
    ASSERT_NE(model->flyKey(), nullptr);
    EXPECT_EQ(model->flyKey()->getCanRotate(), c.rotate);
    EXPECT_EQ(model->flyKey()->getCanScaleUp(), c.scaleUp);

    SidebarWidgetUpstreamKey widget;
    widget.setModels(models);
    widget.setActiveModel(0);
    widget.show();
    auto* luma = static_cast<SidebarWidgetUpstreamLumaKey*>(widget.pages()[0]);
    auto* chroma = static_cast<SidebarWidgetUpstreamChromaKey*>(widget.pages()[1]);
    auto* pattern = static_cast<SidebarWidgetUpstreamPatternKey*>(widget.pages()[2]);
    auto* dve = static_cast<SidebarWidgetUpstreamDVEKey*>(widget.pages()[3]);
    // The transform sections stay disabled until the switcher reports a flying key, so the checks
    // below wait for that report.
    model->flyKey()->userSetFly(true);
    ASSERT_TRUE(waitUntil([&] { return luma->flyKey()->transform()->isEnabled(); }));

    const UpstreamKeyMenuButton* menus[] = {luma->menuButton(), chroma->menuButton(), pattern->menuButton(),
                                            dve->menuButton()};
    for (const UpstreamKeyMenuButton* m : menus) {
        EXPECT_EQ(m->isItemEnabled(16), c.rotate) << "Reset Rotation";
        EXPECT_TRUE(m->isItemEnabled(4)) << "Reset DVE";
        EXPECT_TRUE(m->isItemEnabled(8)) << "Reset DVE Full";
        EXPECT_TRUE(m->isItemEnabled(247)) << "Reset All";
    }
    const double sizeMax = c.scaleUp ? 99.99 : 1.0;
    for (SidebarWidgetUpstreamFlyKeyTransform* tr : {luma->flyKey()->transform(), chroma->flyKey()->transform(),
                                                     pattern->flyKey()->transform(), dve->transform()}) {
        // isEnabledTo(tr) looks at the control and its parents below tr, leaving out tr itself. A
        // page whose transform is disabled as a whole therefore still shows whether rotation on
        // its own was allowed.
        EXPECT_EQ(tr->rotation()->isEnabledTo(tr), c.rotate);
        EXPECT_DOUBLE_EQ(tr->size()->xSpin()->maximum(), sizeMax);
        EXPECT_DOUBLE_EQ(tr->size()->ySpin()->maximum(), sizeMax);
        EXPECT_DOUBLE_EQ(tr->size()->xSpin()->minimum(), 0.0);
    }

    // Asked for two and a half times the size, the switcher gets what it can take.
    settle(60);
    // Atoms left from the fly request would satisfy the wait below, so they are given time to
    // arrive and are then dropped.
    conn.clear();
    luma->flyKey()->transform()->size()->xSpin()->userSetValue(2.5);
    ASSERT_TRUE(conn.waitFor("CKDV"));
    settle(60);
    bool sized = false;
    // Sizes travel in thousandths: 2.5 is sent as 2500 where scaling up is allowed. Otherwise the
    // spin box maximum of 1.0 holds it back and 1000 is sent.
    for (const sim::DecodedAtom& a : conn.received("CKDV"))
        sized = sized || a.get("size_x") == (c.scaleUp ? 2500u : 1000u);
    EXPECT_TRUE(sized);

    // "Reset All" resets the DVE; rotation is part of it only where the keys rotate.
    settle(60);
    conn.clear();
    emit luma->menuButton()->menu()->activated(247);
    ASSERT_TRUE(conn.waitFor("CKDV", 2)) << "the DVE mask and the fly position";
    settle(100);
    bool rotationSent = false, dveReset = false;
    // Bit 0x10 of the change mask is rotation and the low four bits are the rest of the fly reset.
    // A mask of 0x1F sets both flags, 0x0F sets dveReset alone, and the mask reset 0x1E00000 sets
    // neither.
    for (const sim::DecodedAtom& a : conn.received("CKDV")) {
        rotationSent = rotationSent || (a.get("mask") & 0x10);
        dveReset = dveReset || (a.get("mask") & 0x0F) == 0x0F;
    }
    EXPECT_TRUE(dveReset);
    EXPECT_EQ(rotationSent, c.rotate);
}

// The four rows are the full set of combinations of two flags, so a control that follows the wrong
// flag fails in the mixed rows.
INSTANTIATE_TEST_SUITE_P(Switchers, FlyLimits,
                         ::testing::Values(FlyCase{"rotate_and_scale_up", true, true}, FlyCase{"fixed", false, false},
                                           FlyCase{"rotate_only", true, false}, FlyCase{"scale_up_only", false, true}),
                         [](const ::testing::TestParamInfo<FlyCase>& i) { return std::string(i.param.name); });

} // namespace
