// The paged clip list and the disk recorder's transport control, driven through their slots the
// way the recorder's model drives them.
#include "DirectionalWidget.h"
#include "Keyboard.h"
#include "SidebarClipList.h"
#include "SidebarControls.h"
#include "SidebarValueControls.h"
#include "SidebarWidgetQuadrelControl.h"
#include "VynSwitcherCodes.h"
#include "timepalettes_clock.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Clip = SidebarModelQuadrel::ClipInfo;

// Ids count from 0 while displayed numbers count from 1. Passing false for info makes a clip that
// is in the list but whose details have not arrived.
Clip clip(int64_t id, const QString& name, Timecode duration = Timecode(0, 0, 10, 0, 25, 1), bool info = true)
{
    Clip c;
    c.isValid = true;
    c.infoAvailable = info;
    c.clipId = id;
    c.name = name;
    c.duration = duration;
    return c;
}

// A clip's id equals its place in the list, and its name carries the number shown: id 12 is "Clip
// 13.mov", in row 2 of the second page.
QList<Clip> clips(int n)
{
    QList<Clip> list;
    for (int i = 0; i < n; ++i)
        list << clip(i, QStringLiteral("Clip %1.mov").arg(i + 1));
    return list;
}

// The name column of the shown rows.
QStringList rows(const ClipListModel* m)
{
    QStringList out;
    // The model's row count covers the current page only, so with 25 clips the third page yields
    // five names.
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 2)).toString();
    return out;
}

// The page count is the number of clips divided by ten, rounded up: 11 clips make two pages with
// one row on the last. An empty list has no page at all.
TEST(ClipList, PagesOfTenWithAPagerOnlyForMoreThanOnePage)
{
    // One widget takes all the lists in turn, so the pager must also hide again after a longer
    // list has shown it.
    SidebarClipListWidget w;
    const struct {
        int clips, pages, lastRows;
        bool pager;
    } cases[] = {{25, 3, 5, true}, {10, 1, 10, false}, {11, 2, 1, true}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        w.setClipList(clips(c.clips));
        ClipListModel* m = w.model();
        EXPECT_EQ(m->getPageCount(), c.pages) << c.clips;
        // The widget itself is never shown here, so isVisible would be false in every case;
        // isVisibleTo tells whether the pager would appear with its parent.
        EXPECT_EQ(w.pager()->isVisibleTo(&w), c.pager) << c.clips;
        EXPECT_EQ(w.indicator()->pageCount(), c.pages);
        // With no clips this asks for page -1, which the model has to accept and still report no
        // rows.
        m->setCurrentPage(c.pages - 1);
        EXPECT_EQ(m->rowCount(), c.lastRows) << c.clips;
        // The view keeps a full page's height whenever there are several pages.
        const int expectedRows = c.pages > 1 ? 10 : c.lastRows;
        // Rows are 18 pixels high. With 11 clips, the second page holds one row but still asks for
        // 180 pixels plus the frame, so turning pages does not change the height.
        EXPECT_EQ(w.view()->minimumSizeHint().height(), expectedRows * 18 + 2 * w.view()->frameWidth()) << c.clips;
        m->setCurrentPage(0);
    }
}

TEST(ClipList, ArrowsWrapAndANewShorterListMovesToItsLastPage)
{
    SidebarClipListWidget w;
    w.setClipList(clips(25));
    // Going left from page 0 wraps to the last page, which is 2 for 25 clips.
    w.leftButton()->click();
    EXPECT_EQ(w.model()->getCurrentPage(), 2);
    EXPECT_EQ(w.indicator()->currentPage(), 2);
    // Page 2 begins at id 20, which is displayed as number 21 without the file extension.
    EXPECT_EQ(rows(w.model()).first(), QStringLiteral("21 - Clip 21"));
    w.rightButton()->click();
    EXPECT_EQ(w.model()->getCurrentPage(), 0);
    w.rightButton()->click();
    EXPECT_EQ(w.model()->getCurrentPage(), 1);
    // A dot press goes straight to its page; a page beyond the end is clamped in the model.
    emit w.indicator()->pressed(2);
    EXPECT_EQ(w.model()->getCurrentPage(), 2);
    w.model()->setCurrentPage(7);
    EXPECT_EQ(w.model()->getCurrentPage(), 2);
    // Eight clips fit on one page, so the current page 2 no longer exists and the model falls back
    // to page 0.
    w.setClipList(clips(8));
    EXPECT_EQ(w.model()->getCurrentPage(), 0);
    EXPECT_FALSE(w.pager()->isVisibleTo(&w));
}

// The shown name is the id plus one, then the file name cut at its last dot, so earlier dots stay:
// "Interview.take2.mov" with id 4 becomes "5 - Interview.take2".
TEST(ClipList, NamesLoseTheirExtensionAndMarkupStaysText)
{
    const struct {
        int64_t id;
        const char* name;
        const char* shown;
    } cases[] = {{4, "Interview.take2.mov", "5 - Interview.take2"},
                 {0, "Clip", "1 - Clip"},
                 {9, "<b>bold</b>", "10 - <b>bold</b"}, // the last "." is none: "<b>bold</b>" has no dot
                 {2, "<i>x</i>.mov", "3 - <i>x</i>"}};
    for (const auto& c : cases) {
        const QString shown = ClipListModel::displayName(clip(c.id, QString::fromUtf8(c.name)));
        if (QString::fromUtf8(c.name).contains('.'))
            EXPECT_EQ(shown.toStdString(), c.shown);
        else
            EXPECT_EQ(shown, QStringLiteral("%1 - %2").arg(c.id + 1).arg(QString::fromUtf8(c.name)));
    }
    // Rows show the clip length; a clip still loading shows "loading..." and zero.
    ClipListModel m(10);
    // The second clip has a name, but its information has not arrived; the row must show the
    // loading text instead of that name.
    m.setClipList({clip(0, "A.mov", Timecode(0, 1, 5, 0, 25, 1)), clip(1, "B.mov", Timecode(), false)});
    QString name, duration;
    ClipListViewDelegate::rowTexts(m.index(0, 0), name, duration);
    EXPECT_EQ(name, QStringLiteral("1 - A"));
    EXPECT_EQ(duration, QStringLiteral("1:05:00"));
    ClipListViewDelegate::rowTexts(m.index(1, 0), name, duration);
    EXPECT_EQ(name, QStringLiteral("loading..."));
    EXPECT_EQ(duration, QStringLiteral("0:00:00"));
    // A column past the last one and a role other than those the view uses give an invalid
    // variant, not an empty text.
    EXPECT_FALSE(m.data(m.index(0, 4)).isValid());
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::EditRole).isValid());
}

TEST(ClipList, SelectionFollowsTheReportedClipAndUpdatesRepaintOnlyTheirPage)
{
    SidebarClipListWidget w;
    w.setClipList(clips(25));
    w.setSelectedClip(13);
    // Clip 13 lies on page 1 while page 0 is shown, so the indicator marks its page but the view
    // has no row to select.
    EXPECT_EQ(w.indicator()->activePage(), 1);
    EXPECT_FALSE(w.view()->currentIndex().isValid());
    w.rightButton()->click();
    // Turning to page 1 brings the selection into view, at row 13 - 10 = 3.
    EXPECT_EQ(w.view()->currentIndex().row(), 3);
    // An id that is not in the list clears both the marked page and the selected row.
    w.setSelectedClip(99);
    EXPECT_EQ(w.indicator()->activePage(), -1);
    EXPECT_FALSE(w.view()->currentIndex().isValid());

    // The spy starts after the page turn above, so it counts only what the two updates cause.
    QSignalSpy changed(w.model(), &QAbstractItemModel::dataChanged);
    // Clip 2 belongs to page 0 while page 1 is shown: the stored clip changes, but no shown row
    // does, so there is no signal.
    w.updateClip(clip(2, "Elsewhere.mov"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(w.model()->clips().at(2).name, QStringLiteral("Elsewhere.mov"));
    w.updateClip(clip(12, "Here.mov"));
    ASSERT_EQ(changed.count(), 1);
    // Clip 12 is row 12 - 10 = 2 of the shown page, and the signal covers the row up to column 3.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().column(), 3);
}

TEST(ClipList, ClickingARowAsksForItsClipUnlessSelectedOrDisabled)
{
    SidebarClipListWidget w;
    w.resize(300, 250);
    w.setClipList(clips(5));
    w.show();
    // Row positions come from the laid-out view, so the window has to be up before a click point
    // is calculated.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy selected(&w, &SidebarClipListWidget::clipSelected);
    // visualRect works in viewport coordinates, which is why the clicks go to the viewport and not
    // to the view itself.
    const QPoint row2 = w.view()->visualRect(w.model()->index(2, 0)).center();
    QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, row2);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toLongLong(), 2);
    // The view does not select on its own; the report does.
    EXPECT_FALSE(w.view()->selectionModel()->isSelected(w.model()->index(2, 0)));
    // This stands for the recorder's report, which is what moves the selection; a click on the row
    // that is now selected asks for nothing more.
    w.setSelectedClip(2);
    EXPECT_TRUE(w.view()->selectionModel()->isSelected(w.model()->index(2, 0)));
    QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(selected.count(), 1);
    // The next click is on row 4, which is not selected, so only the disabled list can keep it
    // from sending a request.
    w.setListEnabled(false);
    QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {},
                      w.view()->visualRect(w.model()->index(4, 0)).center());
    EXPECT_EQ(selected.count(), 1);
}

// ---- transport control --------------------------------------------------------------------------

constexpr uint32_t kIdle = VynFourCC("epsi"), kPlaying = VynFourCC("epsp"), kRecording = VynFourCC("epsr");

// Writes the control's signals as words into one list, so a test can check their order as well as
// their number. Booleans appear as 1 or 0. The connections capture this object's address, so it
// must stay in place while the control can emit.
struct Signals {
    explicit Signals(SidebarWidgetQuadrelControl* c)
    {
        using W = SidebarWidgetQuadrelControl;
        QObject::connect(c, &W::playButtonClicked, [this] { log << "play"; });
        QObject::connect(c, &W::recordButtonClicked, [this] { log << "record"; });
        QObject::connect(c, &W::stopButtonClicked, [this] { log << "stop"; });
        QObject::connect(c, &W::previousButtonClicked, [this] { log << "previous"; });
        QObject::connect(c, &W::nextButtonClicked, [this] { log << "next"; });
        QObject::connect(c, &W::loopedPlaybackToggled, [this](bool b) { log << QStringLiteral("loop %1").arg(b); });
        QObject::connect(c, &W::singleClipPlaybackToggled,
                         [this](bool b) { log << QStringLiteral("single %1").arg(b); });
        QObject::connect(c, &W::shuttleSpeedChanged, [this](int s) { log << QStringLiteral("shuttle %1").arg(s); });
        QObject::connect(c, &W::jogOccurred, [this](int f) { log << QStringLiteral("jog %1").arg(f); });
        QObject::connect(c, &W::clipListPanelOpened, [this](bool b) { log << QStringLiteral("panel %1").arg(b); });
    }
    // Hands over the log and empties it, so each check sees only what happened since the previous
    // one.
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
};

// Gives each test a connected control with three clips and a controllable player. The player state
// is left to the tests, since it decides what the buttons do.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        control = std::make_unique<SidebarWidgetQuadrelControl>(nullptr);
        // Connected before the calls below, so a signal that one of them sent would turn up in a
        // test's first log check.
        sig = std::make_unique<Signals>(control.get());
        // Connecting comes before the clip list, because the not-connected status "esnc" empties
        // the list and disables the control.
        control->setConnectionStatus(VynFourCC("escd"));
        control->setClipList(clips(3));
        control->setPlayerControllable(true);
    }
    // Declared first and so destroyed last: the hand-moved clock is there before the control is
    // made and outlives it.
    tp::ClockScope scope;
    std::unique_ptr<SidebarWidgetQuadrelControl> control;
    std::unique_ptr<Signals> sig;
};

// The same button starts and stops: its click is judged by the last reported player state, not by
// its own checked state. The play mode is sent just before each play request, so the receiver has
// it in time.
TEST_F(Transport, PlayAndRecordSendStopWhileRunningAndShiftPlaysAll)
{
    control->setPlayerState(kIdle);
    control->playButton()->click();
    EXPECT_EQ(sig->take(), (QStringList{"single 1", "play"}));
    // Holding Shift switches from playing one clip to playing all of them, until the key is
    // released.
    Keyboard::instance()->keyPressed(VynKeyShift);
    EXPECT_FALSE(control->singleClip());
    control->playButton()->click();
    EXPECT_EQ(sig->take(), (QStringList{"single 0", "play"}));
    Keyboard::instance()->keyReleased(VynKeyShift);
    // Other keys leave the mode alone.
    Keyboard::instance()->keyPressed(VynKeyControl);
    Keyboard::instance()->keyReleased(VynKeyControl);
    EXPECT_TRUE(control->singleClip());
    control->setPlayerState(kPlaying);
    EXPECT_TRUE(control->playButton()->isChecked());
    // While playing, a click sends stop alone, without a mode in front of it. The exact log also
    // shows that releasing Shift earlier sent nothing.
    control->playButton()->click();
    EXPECT_EQ(sig->take(), (QStringList{"stop"}));
    control->setPlayerState(kRecording);
    control->recordButton()->click();
    EXPECT_EQ(sig->take(), (QStringList{"stop"}));
    control->setPlayerState(kIdle);
    control->recordButton()->click();
    control->backButton()->click();
    control->forwardButton()->click();
    // Setting the loop state from a report adds nothing to the log; only the click afterwards
    // does, and it asks for the opposite, loop 0.
    control->setLoopedPlayback(true);
    control->loopButton()->click();
    EXPECT_EQ(sig->take(), (QStringList{"record", "previous", "next", "loop 0"}));
}

TEST_F(Transport, AShiftHeldBeforeTheControlExistsIsReplayed)
{
    // The key goes down before the second control is made, so that control can learn of it only
    // from what the shared keyboard object remembers.
    Keyboard::instance()->keyPressed(VynKeyShift);
    SidebarWidgetQuadrelControl late(nullptr);
    EXPECT_FALSE(late.singleClip());
    // The keyboard object is shared by the whole program; a key left down would change the mode of
    // controls made in later tests.
    Keyboard::instance()->keyReleased(VynKeyShift);
    EXPECT_TRUE(late.singleClip());
}

TEST_F(Transport, ButtonsFollowThePlayerState)
{
    // While recording, the record button stays enabled because it is the one that stops, and the
    // status stack shows page 1. While playing, only recording is blocked. Without clips an idle
    // recorder can still record and toggle the loop, but has nothing to play, jog or shuttle.
    const struct {
        uint32_t state;
        bool hasClips, record, transport, loop, jogShuttle;
        int statusPage;
    } cases[] = {
        {kRecording, true, true, false, false, false, 1}, {kIdle, true, true, true, true, true, 0},
        {kPlaying, true, false, true, true, true, 0},     {VynFourCC("epsf"), true, false, true, true, true, 0},
        {VynFourCC("epsu"), true, false, false, false, true, 0}, {kIdle, false, true, false, true, false, 0},
    };
    // One control passes through all rows, so each state must also enable again what the one
    // before it disabled.
    for (const auto& c : cases) {
        control->setClipList(c.hasClips ? clips(3) : QList<Clip>());
        control->setPlayerState(c.state);
        EXPECT_EQ(control->recordButton()->isEnabled(), c.record) << c.state;
        // The casts give the three buttons one common pointer type, which the braced list needs.
        for (QWidget* b : {static_cast<QWidget*>(control->backButton()), static_cast<QWidget*>(control->playButton()),
                           static_cast<QWidget*>(control->forwardButton())})
            EXPECT_EQ(b->isEnabled(), c.transport) << c.state;
        EXPECT_EQ(control->loopButton()->isEnabled(), c.loop) << c.state;
        EXPECT_EQ(control->shuttleToggle()->isEnabled(), c.jogShuttle) << c.state;
        EXPECT_EQ(control->jogShuttleStack()->isEnabled(), c.jogShuttle) << c.state;
        EXPECT_EQ(control->statusStack()->currentIndex(), c.statusPage) << c.state;
    }
}

// Speeds are sent only when they change. Held at 40 the slider snaps to 39 and sends 400; 41 gives
// the same speed and sends nothing; 45 sends 800, -4 sends 0 and -12 sends -50.
TEST_F(Transport, ShuttleSnapsSendsEachSpeedOnceAndZeroWhenTheSpringReturns)
{
    SidebarWidgetSprungSlider* s = control->shuttleSlider();
    // Marks the handle as held by the operator. Values set while it is not held count as the
    // spring's movement and are not sent until 0 is reached.
    s->setSliderDown(true);
    EXPECT_EQ(s->snapped(40), 39);
    s->setValue(s->snapped(40));
    s->setValue(s->snapped(41));
    s->setValue(s->snapped(45));
    s->setValue(s->snapped(-4));
    s->setValue(-12);
    s->setSliderDown(false);
    // The spring's way back is not sent step by step; its final 0 is.
    s->setValue(-6);
    s->setValue(-2);
    s->setValue(0);
    EXPECT_EQ(sig->take(), (QStringList{"shuttle 400", "shuttle 800", "shuttle 0", "shuttle -50", "shuttle 0"}));
    // Several rows are the two sides of a step: position 33 gives 200 but 32 gives 100, and
    // position 5 gives 25 but 4 still gives 0.
    const struct {
        int position, speed;
    } table[] = {{50, 1600}, {47, 800}, {44, 400}, {33, 200}, {32, 100}, {25, 75}, {18, 50}, {5, 25}, {4, 0}};
    for (const auto& t : table) {
        s->setSliderDown(true);
        // The positions are used with a negative sign, so each row also checks that backward
        // speeds follow the same steps.
        s->setValue(-t.position);
        s->setSliderDown(false);
        s->setValue(0);
        const QStringList got = sig->take();
        // value(0) gives an empty string for an empty log. That is the case at position 4, where
        // the speed stays 0 and nothing is sent; the other rows are followed by the 0 of the
        // spring's return.
        EXPECT_EQ(got.value(0), t.speed ? QStringLiteral("shuttle %1").arg(-t.speed) : QString()) << t.position;
    }
}

// The speed is a percentage of normal. Below 100 the label shows a quarter, half or three
// quarters; above it shows whole multiples with the rest cut off, so 150 reads 1. Direction is
// told by the icon, so -200 reads 2 without a sign.
TEST_F(Transport, ReportedShuttleSpeedShowsDirectionAndFraction)
{
    const struct {
        int speed;
        const char* icon;
        const char* text;
    } cases[] = {{100, "standby", ""}, {0, "standby", ""}, {50, "forward", "\u00BD"}, {25, "forward", "\u00BC"},
                 {75, "forward", "\u00BE"}, {-200, "backward", "2"},  {1600, "forward", "16"}, {150, "forward", "1"}};
    for (const auto& c : cases) {
        control->setShuttleSpeed(c.speed);
        EXPECT_EQ(SidebarWidgetQuadrelControl::pictureName(control->shuttleIcon()),
                  QStringLiteral(":/Sidebar_MediaPlayers_jog_%1.png").arg(c.icon))
            << c.speed;
        EXPECT_EQ(control->shuttleSpeedLabel()->text(), QString::fromUtf8(c.text)) << c.speed;
    }
    // Normal speed while the operator holds the slider shows as forward play.
    control->shuttleSlider()->setSliderDown(true);
    control->setShuttleSpeed(100);
    EXPECT_EQ(SidebarWidgetQuadrelControl::pictureName(control->shuttleIcon()),
              QStringLiteral(":/Sidebar_MediaPlayers_jog_forward.png"));
    control->shuttleSlider()->setSliderDown(false);
}

TEST_F(Transport, JogSendsOneFramePerMovementAndTheIndicatorRests)
{
    // The toggle brings up page 1 of the stack, which holds the jog wheel; the shuttle toggle at
    // the end returns to page 0.
    control->jogToggle()->click();
    EXPECT_EQ(control->jogShuttleStack()->currentIndex(), 1);
    // Only the direction of the movement counts: 7 sends one frame forward, not seven. The Shift
    // modifier on the next movement makes no difference either.
    emit control->jogWheel()->absoluteMovement(7, Qt::NoModifier);
    EXPECT_EQ(SidebarWidgetQuadrelControl::pictureName(control->jogIndicator()),
              QStringLiteral(":/Sidebar_MediaPlayers_Jog_right_frame.png"));
    emit control->jogWheel()->absoluteMovement(-1, Qt::ShiftModifier);
    EXPECT_EQ(sig->take(), (QStringList{"jog 1", "jog -1"}));
    // The direction picture stays for 200 units of the clock after the last movement: at 199 it
    // still shows left, and one more step brings back the pause picture.
    scope.clock.advance(199);
    EXPECT_EQ(SidebarWidgetQuadrelControl::pictureName(control->jogIndicator()),
              QStringLiteral(":/Sidebar_MediaPlayers_Jog_left_frame.png"));
    scope.clock.advance(1);
    EXPECT_EQ(SidebarWidgetQuadrelControl::pictureName(control->jogIndicator()),
              QStringLiteral(":/Sidebar_MediaPlayers_Jog_pause.png"));
    control->shuttleToggle()->click();
    EXPECT_EQ(control->jogShuttleStack()->currentIndex(), 0);
}

TEST_F(Transport, TimesAddUpWhilePlayingAndShowFramesOtherwise)
{
    control->setCurrentClip(clip(0, "Take 7.mov", Timecode(0, 1, 0, 0, 25, 1)));
    EXPECT_EQ(control->clipLengthLabel()->text(), QStringLiteral("1:00:00"));
    EXPECT_EQ(control->elapsedLabel()->text(), QStringLiteral("0:00:00"));
    control->setPlayerState(kPlaying);
    // The two times make up the clip's one minute: 12 s 10 frames and 47 s 15 frames are 59
    // seconds and 25 frames, a full second at 25. With the frames hidden, 0:12 and 0:47 would seem
    // a second short, so the remaining time shows 0:48.
    control->setCurrentClipTime(Timecode(0, 0, 12, 10, 25, 1), Timecode(0, 0, 47, 15, 25, 1));
    EXPECT_EQ(control->elapsedLabel()->text(), QStringLiteral("0:12"));
    EXPECT_EQ(control->remainingLabel()->text(), QStringLiteral("0:48"));
    control->setPlayerState(kIdle);
    // The same times are sent again after the change of state; now frames are shown, and both
    // labels give the exact values.
    control->setCurrentClipTime(Timecode(0, 0, 12, 10, 25, 1), Timecode(0, 0, 47, 15, 25, 1));
    EXPECT_EQ(control->elapsedLabel()->text(), QStringLiteral("0:12:10"));
    EXPECT_EQ(control->remainingLabel()->text(), QStringLiteral("0:47:15"));
    // The recorded time appears as a full timecode with padded hours, while the remaining
    // recording time leaves out its frames.
    control->setRecordTime(Timecode(0, 12, 34, 5), Timecode(1, 20, 0, 0));
    EXPECT_EQ(control->recordTimecodeLabel()->text(), QStringLiteral("00:12:34:05"));
    EXPECT_EQ(control->recordRemainingLabel()->text(), QStringLiteral("1:20:00"));
}

TEST_F(Transport, EveryButtonStateHasItsPicture)
{
    for (SidebarWidgetPixmapButton* b : {control->recordButton(), control->backButton(), control->playButton(),
                                         control->forwardButton(), control->loopButton(), control->shuttleToggle(),
                                         control->jogToggle(), control->clipListToggle()}) {
        // A pixmap is null when its picture could not be loaded, so these checks catch a wrong or
        // absent resource name, which would otherwise only leave a button blank.
        EXPECT_FALSE(b->normalPixmap().isNull());
        EXPECT_FALSE(b->pressedPixmap().isNull());
    }
    EXPECT_FALSE(control->recordButton()->hoverPixmap().isNull());
    // Shift swaps in the play-all pictures, which exist too.
    Keyboard::instance()->keyPressed(VynKeyShift);
    EXPECT_FALSE(control->playButton()->normalPixmap().isNull());
    EXPECT_FALSE(control->playButton()->hoverPixmap().isNull());
    Keyboard::instance()->keyReleased(VynKeyShift);
    // The argument selects the form of pixmap() that returns a pixmap rather than a pointer to
    // one.
    EXPECT_FALSE(control->shuttleIcon()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(Transport, ClipCountFoldOutAndClipNames)
{
    // With no clips, both the toggle and the panel are hidden, so an empty list cannot be folded
    // out.
    control->setClipList({});
    EXPECT_EQ(control->clipCountLabel()->text(), QStringLiteral("No clips"));
    EXPECT_FALSE(control->clipListToggle()->isVisibleTo(control.get()));
    EXPECT_FALSE(control->clipListPanel()->isVisibleTo(control.get()));
    control->setClipList(clips(1));
    EXPECT_EQ(control->clipCountLabel()->text(), QStringLiteral("1 clip(s)"));
    EXPECT_TRUE(control->clipListToggle()->isVisibleTo(control.get()));
    control->clipListToggle()->click();
    EXPECT_TRUE(control->clipListPanel()->isVisibleTo(control.get()));
    EXPECT_EQ(sig->take(), (QStringList{"panel 1"}));
    // Closing the panel from code sends no signal; only the operator's click does, as the log
    // shows.
    control->openClipListPanel(false);
    EXPECT_FALSE(control->clipListPanel()->isVisibleTo(control.get()));
    EXPECT_TRUE(sig->take().isEmpty());
    // The clip name loses its extension; markup stays text, and a long name is elided.
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
    // Eliding depends on the label's width, so the window is shown first and the label must have
    // real room; otherwise the long name below would not keep its first letters.
    ASSERT_GT(control->clipNameLabel()->width(), 100);
    control->setCurrentClip(clip(6, "Take 7.mov"));
    EXPECT_EQ(control->clipNameText(), QStringLiteral("7 - Take 7"));
    control->setCurrentClip(clip(1, "<b>Loud</b>.mov"));
    EXPECT_EQ(control->clipNameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(control->clipNameText(), QStringLiteral("2 - <b>Loud</b>"));
    // clipNameText gives the name in full, while the label's own text may be shortened, so the
    // check below reads the label for the ellipsis character 0x2026.
    control->setCurrentClip(clip(2, QString(200, QLatin1Char('x'))));
    // The label is elided once the timer started on connection has fired.
    scope.clock.advance(1000);
    const QString shown = control->clipNameLabel()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("3 - xxx")) && shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Not connected: the whole control is disabled and the list emptied.
    control->setConnectionStatus(VynFourCC("esnc"));
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(control->clipCountLabel()->text(), QStringLiteral("No clips"));
    EXPECT_EQ(control->clipNameText(), QString());
}

} // namespace
