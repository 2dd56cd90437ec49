// The palette column's items of the disk recorders, the timecode generator and the display clock
// build these palettes' contents over the simulated switcher's objects.
#include "SidebarModelItems.h"
#include "SidebarTimecodeWidgets.h"
#include "SidebarWidgetDisplayClock.h"
#include "SidebarWidgetQuadrels.h"
#include "SidebarWidgetSwitcherTimecode.h"
#include "ScrollContainers.h"
#include "timepalettes_support.h"

#include <memory>

namespace {

using tp::waitUntil;

// Each widget is held by a unique_ptr declared after the item that made it, so the widget is
// deleted first while its item still exists.
TEST(TimePaletteItems, ItemsBuildFlushedContents)
{
    tp::ClockScope scope;
    tp::Connection c;
    ASSERT_TRUE(c.ok()) << c.error();
    c.sendDeckState();

    SidebarModelItemQuadrels recorders(c.root());
    std::unique_ptr<QWidget> r(recorders.createContents());
    auto* quadrels = qobject_cast<SidebarWidgetQuadrels*>(r.get());
    ASSERT_NE(quadrels, nullptr);
    EXPECT_EQ(quadrels->tabs().size(), 2);
    // Page 0 holds the recorder controls and page 1 the notice that there are none. The palette
    // turns to page 0 only once a recorder reports itself connected, so the test has to wait here.
    ASSERT_TRUE(waitUntil([&] { return quadrels->pages()->currentIndex() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return quadrels->tabs()[1]->text() == QStringLiteral("CAM2"); }));

    SidebarModelItemTimecode generator(c.root());
    std::unique_ptr<QWidget> t(generator.createContents());
    auto* timecode = qobject_cast<SidebarWidgetSwitcherTimecode*>(t.get());
    ASSERT_NE(timecode, nullptr);
    // The model hangs under the item and not under the widget, and one createContents() call must
    // make exactly one of them.
    EXPECT_EQ(generator.findChildren<SidebarModelSwitcherTimecode*>().size(), 1);

    IVynSwitcherDisplayClock* clock = c.displayClock();
    ASSERT_NE(clock, nullptr);
    SidebarModelItemDisplayClock counter(c.root(), clock);
    std::unique_ptr<QWidget> d(counter.createContents());
    ASSERT_NE(qobject_cast<SidebarWidgetDisplayClock*>(d.get()), nullptr);

    // A switcher without recorders gets no recorder contents.
    tp::Connection small{sim::Topology::T0(2)};
    ASSERT_TRUE(small.ok()) << small.error();
    SidebarModelItemQuadrels none(small.root());
    // Null is the whole answer here, so a caller has to test the result before it uses it.
    EXPECT_EQ(none.createContents(), nullptr);
}

} // namespace
