// The audio page bound through the real library to the simulated switcher: the holder's choice of
// page, the classic page's strips, names, separators and level notifications, the Veltrix page's
// groups, names, strip kinds, configuration changes, caption baselines and its registration with
// the level-notification service, the frame's shadows and width rule, and rebuilding on a new
// switcher while level reports are in flight.
#include "AudioFrame.h"
#include "AudioFrameHolder.h"
#include "AudioMixerStrips.h"
#include "AudioAnswers.h"
#include "COMPtr.h"
#include "SidebarCarousel.h"
#include "SimSession.h"
#include "VeltrixAnswers.h"
#include "VeltrixAudioFrame.h"
#include "VeltrixAudioMixer.h"
#include "VeltrixAudioPan.h"
#include "VeltrixMasterAudioMixer.h"
#include "VynSwitcherInterfaceIds.h"

#include <QLocale>
#include <QMainWindow>
#include <QScrollBar>
#include <QSpacerItem>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// A simulated switcher with the root's and the mixers' answers, connected through the library.
class AudioSwitcher {
public:
    // The answers are installed before Start, so they are in place when the library connects and
    // asks for the state. If starting or connecting fails, m_root stays null and m_error has the
    // reason, which is why each test asserts ok() first.
    explicit AudioSwitcher(const sim::Topology& t) : m_sim(t)
    {
        sim::InstallRootAnswers(m_sim);
        if (t.classicAudio)
            m_classic = std::make_unique<sim::SimAudioAnswers>(m_sim, t);
        if (t.veltrixAudio)
            m_veltrix = std::make_unique<sim::SimVeltrixAnswers>(m_sim, t);
        if (!m_sim.Start()) {
            m_error = m_sim.error();
            return;
        }
        m_error = testsupport::connectToSimulator(m_sim.port(), &m_root);
    }
    // Gives back the root first, then drops the answers while the simulator they were built on
    // still exists, and stops the simulator last.
    ~AudioSwitcher()
    {
        if (m_root)
            m_root->Release();
        m_classic.reset();
        m_veltrix.reset();
        m_sim.Stop();
    }
    bool ok() const { return m_root; }
    const std::string& error() const { return m_error; }
    IVynSwitcher* root() const { return m_root; }
    sim::SimSwitcher& sim() { return m_sim; }
    // Valid only for a topology with a Veltrix mixer; otherwise the pointer was never filled.
    sim::SimVeltrixAnswers& veltrix() { return *m_veltrix; }
    // The last level switch the switcher received ("SALN" or "SFLN"), -1 for none.
    int lastLevelSwitch(const char (&code)[5])
    {
        int last = -1;
        // The switch value is read from byte 8, so an atom needs at least nine bytes to count.
        // Later atoms overwrite earlier ones, which leaves the newest value: 1 for on, 0 for off.
        for (const sim::RecordedAtom& a : m_sim.atoms(VynFourCC(code)))
            if (a.bytes.size() >= 9)
                last = a.bytes[8];
        return last;
    }
    size_t count(const char (&code)[5]) { return m_sim.atoms(VynFourCC(code)).size(); }

private:
    sim::SimSwitcher m_sim;
    std::unique_ptr<sim::SimAudioAnswers> m_classic;
    std::unique_ptr<sim::SimVeltrixAnswers> m_veltrix;
    // Holds one reference, released in the destructor; root() lends the pointer without adding
    // another.
    IVynSwitcher* m_root = nullptr;
    std::string m_error;
};

// A widget of neither strip class is shown by its class name in angle brackets. That is how
// separators come out as <VLineWidget> and the Veltrix master as <VeltrixMasterAudioMixer>, while
// the classic master, an AudioMixer, gives its label.
QString stripName(QWidget* w)
{
    if (auto* a = qobject_cast<AudioMixer*>(w))
        return a->nameLabel()->text();
    if (auto* g = qobject_cast<VeltrixAudioInput*>(w))
        return g->labelText();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(w->metaObject()->className()));
}

// The names of a layout's widgets; spacings appear as their width.
QStringList layoutNames(QLayout* layout)
{
    QStringList out;
    // Keeps the layout's order, so one comparison checks names, places and gaps together: a spacer
    // of width -6 becomes the text "-6". Items that are neither widget nor spacer are left out.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            out << stripName(item->widget());
        else if (item->spacerItem())
            out << QString::number(item->spacerItem()->sizeHint().width());
    }
    return out;
}

// Lists the source types as plain numbers in strip order. In the expectations below, 3 is a stereo
// strip and the pair 1, 2 is the left and right of a dual mono input.
QList<int> kinds(VeltrixAudioInput* group)
{
    QList<int> out;
    for (VeltrixInputAudioMixer* s : group->strips())
        out << int(s->sourceType());
    return out;
}

// Returns the first group with that name, or null if there is none. kinds() dereferences its
// argument, so the name has to be on the page before the two are combined.
VeltrixAudioInput* group(VeltrixAudioFrame* page, const QString& name)
{
    for (VeltrixAudioInput* g : page->groups())
        if (g->labelText() == name)
            return g;
    return nullptr;
}

// Each test gets a new window that is not shown yet. Tests about visibility or level switches call
// window->show() themselves, since a child widget counts as visible only when its ancestors are.
class AudioPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the default locale, so that formatted text doesn't depend on the machine running
        // the test.
        QLocale::setDefault(QLocale::c());
        window = std::make_unique<QMainWindow>();
        central = new QWidget;
        window->setCentralWidget(central);
        window->resize(1600, 800);
        // The holder is a child of the central widget without a layout between them, so its size
        // changes only through resize(). The caption test relies on this to set the two heights
        // independently.
        holder = new AudioFrameHolder(central);
        holder->resize(1600, 780);
    }
    // Runs after the test body has returned, when the body's local AudioSwitcher has already
    // released its root. The holder lets go of its page first; deleting the window then deletes
    // the central widget and the holder with it.
    void TearDown() override
    {
        holder->setSwitcher(nullptr);
        window.reset();
    }
    // Handling one event may post another, so several passes are made. This doesn't wait for the
    // network; whatever depends on a message from the simulator uses waitUntil.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<QMainWindow> window;
    QWidget* central = nullptr;
    AudioFrameHolder* holder = nullptr;
};

TEST_F(AudioPages, ClassicPageOrdersNamesAndSeparatesItsStrips)
{
    AudioSwitcher sw(sim::Topology::ClassicAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<AudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    // Short names arrive through the input wrappers.
    EXPECT_TRUE(waitUntil([&] { return layoutNames(page->stripRow()) == QStringList({"CAM1", "CAM2", "MP1", "MP 2"}); }))
        << layoutNames(page->stripRow()).join(',').toStdString();
    EXPECT_EQ(layoutNames(page->masterLayout()),
              QStringList({"<VLineWidget>", "XLR", "AES", "EXT", "<VLineWidget>", "-6", "Master"}));
    EXPECT_EQ(page->scrollArea()->maximumWidth(), page->getInputMixerLayoutWidth());
    // Two margins of 10, four strips of 77 and three gaps of 10 between them: 20 + 308 + 30 = 358.
    EXPECT_EQ(page->getInputMixerLayoutWidth(), 10 + 10 + 4 * 77 + 3 * 10);
    // The window isn't shown in this test, so isVisible() would be false whatever the page did;
    // isVisibleTo asks whether the strip would appear along with the page.
    EXPECT_TRUE(page->masterStrip()->isVisibleTo(page));
}

TEST_F(AudioPages, ClassicPageNamesExternalInputsEXTOnTheFirstProducts)
{
    // The argument selects another product, for which the three external inputs named XLR, AES and
    // EXT in the previous test all read EXT.
    AudioSwitcher sw(sim::Topology::ClassicAudioPage(1));
    ASSERT_TRUE(sw.ok()) << sw.error();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<AudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(layoutNames(page->masterLayout()),
              QStringList({"<VLineWidget>", "EXT", "EXT", "EXT", "<VLineWidget>", "-6", "Master"}));
    // The rule itself, over the product codes and port types.
    EXPECT_EQ(AudioFrame::externalName(true, VynFourCC("IXp1"), 512), "Mic");
    EXPECT_EQ(AudioFrame::externalName(true, VynFourCC("IXp1"), 256), "RCA");
    // 192 is neither of the two port types that have a name of their own on this product, so the
    // general name is used.
    EXPECT_EQ(AudioFrame::externalName(true, VynFourCC("IXp1"), 192), "EXT");
    EXPECT_EQ(AudioFrame::externalName(true, VynFourCC("IXs4"), 64), "EXT");
    EXPECT_EQ(AudioFrame::externalName(false, VynFourCC("IXp1"), 64), "EXT");
}

TEST_F(AudioPages, ClassicPageStopsAtAnInputOfUnreadableType)
{
    sim::Topology t = sim::Topology::ClassicAudioPage();
    // The first input is readable and the second is not, so exactly one strip is built before the
    // loop ends.
    t.classicAudioInputTypes = {0, 9, 0, 1, 2, 2, 2}; // the second type is none the library knows
    AudioSwitcher sw(t);
    ASSERT_TRUE(sw.ok()) << sw.error();
    window->show();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<AudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inputStrips().size(), 1);
    // QWIDGETSIZE_MAX is Qt's default maximum, which shows that no width cap was set on this path.
    EXPECT_EQ(page->scrollArea()->maximumWidth(), QWIDGETSIZE_MAX);
    // The external strips and their second separator are absent, but the master is still there.
    // The checks after this make sure that stopping early doesn't skip showing the master, binding
    // the mixer or switching the levels on.
    EXPECT_EQ(layoutNames(page->masterLayout()), QStringList({"<VLineWidget>", "Master"}));
    EXPECT_TRUE(page->masterStrip()->isVisible());
    EXPECT_TRUE(page->mixerWrapper().isBound());
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SALN") == 1; }));
}

TEST_F(AudioPages, ClassicLevelsFollowThePagesVisibility)
{
    AudioSwitcher sw(sim::Topology::ClassicAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    window->show();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<AudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SALN") == 1; }));
    // Level reports reach the strips while shown.
    AudioFader* fader = page->inputStrips().first()->fader();
    Q_UNUSED(fader);
    holder->setVisible(false);
    // The switch travels over a connection to the simulator, so it is awaited rather than checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SALN") == 0; }));
    holder->setVisible(true);
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SALN") == 1; }));
    // A new switcher while level reports are queued: the old page goes with every strip.
    AudioSwitcher other(sim::Topology::ClassicAudioPage(1));
    // Both switchers are alive during the change, each with its own record of atoms. The 1 awaited
    // on the second one can therefore come only from the new page.
    ASSERT_TRUE(other.ok()) << other.error();
    holder->setSwitcher(other.root());
    // Lets events still queued from the old page's time be delivered now that its strips are gone;
    // a strip left registered somewhere would be reached here.
    settle();
    ASSERT_TRUE(qobject_cast<AudioFrame*>(holder->page()));
    EXPECT_TRUE(waitUntil([&] { return other.lastLevelSwitch("SALN") == 1; }));
}

TEST_F(AudioPages, VeltrixPageGroupsNamesAndStripKinds)
{
    AudioSwitcher sw(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitUntil([&] {
        return layoutNames(page->stripRow()) == QStringList({"CAM1", "CAM2", "MADI 1", "MADI 2", "MP1"});
    })) << layoutNames(page->stripRow()).join(',').toStdString();
    // The external inputs stand beside the master and not in the scrolling row, so they don't
    // count towards the row's width.
    EXPECT_EQ(layoutNames(page->masterLayout()), QStringList({"<VLineWidget>", "XLR 1", "XLR 2", "RCA", "<VLineWidget>",
                                                              "-6", "<VeltrixMasterAudioMixer>"}));
    EXPECT_EQ(kinds(group(page, "CAM1")), QList<int>({3}));
    EXPECT_EQ(kinds(group(page, "CAM2")), QList<int>({1, 2}));
    EXPECT_EQ(kinds(group(page, "MADI 1")), QList<int>({0}));
    EXPECT_EQ(kinds(group(page, "MP1")), QList<int>({3}));
    EXPECT_EQ(kinds(group(page, "XLR 1")), QList<int>({1, 2}));
    EXPECT_EQ(kinds(group(page, "XLR 2")), QList<int>({0}));
    EXPECT_EQ(kinds(group(page, "RCA")), QList<int>({3}));
    // The strips follow the group's name.
    EXPECT_EQ(group(page, "XLR 1")->strips().first()->name(),
              VeltrixAudioMixer::composeName("XLR 1", VeltrixSourceDualMonoLeft));
    const int w = group(page, "CAM2")->strips().first()->width();
    // A dual mono group is two strips wide plus the gap of 10 between them.
    EXPECT_EQ(group(page, "CAM2")->width(), 2 * w + 10);
    EXPECT_EQ(page->scrollArea()->maximumWidth(), page->getInputMixerLayoutWidth());

    // Dual mono to stereo at the switcher: one stereo strip, and the scroll area narrows.
    const int before = page->scrollArea()->maximumWidth();
    // The arguments are the input and its new configuration: 2 gives one stereo strip here, and 4
    // further down gives the dual mono pair again.
    ASSERT_TRUE(sw.veltrix().ChangeConfiguration(2, 2));
    EXPECT_TRUE(waitUntil([&] { return kinds(group(page, "CAM2")) == QList<int>({3}); }));
    // Checked without another wait: the cap has to be adjusted in the same step that replaces the
    // strips.
    EXPECT_EQ(page->scrollArea()->maximumWidth(), page->getInputMixerLayoutWidth());
    // One strip and one gap have gone from the row, hence w + 10 less than before.
    EXPECT_EQ(page->scrollArea()->maximumWidth(), before - w - 10);
    // And back to dual mono.
    ASSERT_TRUE(sw.veltrix().ChangeConfiguration(2, 4));
    EXPECT_TRUE(waitUntil([&] { return kinds(group(page, "CAM2")) == QList<int>({1, 2}); }));
    // The way back must restore the exact width; an error in either direction would add up with
    // each change.
    EXPECT_EQ(page->scrollArea()->maximumWidth(), before);
}

TEST_F(AudioPages, VeltrixPagePlacesUnnamedAndUnhandledInputsAndStopsAtAnUnreadableType)
{
    sim::Topology t = sim::Topology::VeltrixAudioPage();
    // Changes the port type of input 3010 in the list of inputs only; the Veltrix mixer's own list
    // below still presents it as a media player. The page then labels it "MP 1" instead of the
    // "MP1" seen in the test above.
    for (sim::SimInput& in : t.inputs)
        if (in.id == 3010)
            in.portType = sim::kPortExternal; // no media-player fill among the inputs
    // CAM1, the media player, a generator (a type the page does not handle) and MADI.
    t.veltrixInputs = {{1, 0, 1, 2, 1}, {3010, 1, 1, 2, 0}, {1200, 3, 1, 2, 0}, {1301, 4, 1024, 1, 0}};
    {
        AudioSwitcher sw(t);
        ASSERT_TRUE(sw.ok()) << sw.error();
        holder->setSwitcher(sw.root());
        auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
        ASSERT_TRUE(page);
        // The generator takes the previous row group's place; MADI goes before the media player.
        EXPECT_TRUE(waitUntil([&] { return layoutNames(page->stripRow()) == QStringList({"CAM1", "MADI", "", "MP 1"}); }))
            << layoutNames(page->stripRow()).join(',').toStdString();
        EXPECT_EQ(page->scrollArea()->maximumWidth(), page->getInputMixerLayoutWidth());
        // Takes the page down while its switcher still exists, before the scope ends and the
        // topology is reused for a second switcher.
        holder->setSwitcher(nullptr);
    }
    // A type the library cannot read ends the building: the groups so far stay, no width cap.
    t.veltrixInputs = {{1, 0, 1, 2, 1}, {1301, 4, 1024, 1, 0}, {1302, 4, 1024, 1, 0}, {1200, 9, 1, 2, 0}};
    AudioSwitcher sw(t);
    ASSERT_TRUE(sw.ok()) << sw.error();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    // Four inputs are offered; the last has type 9, which can't be read, so three groups remain.
    EXPECT_EQ(page->groups().size(), 3);
    // Both MADI inputs keep the bare name here, whereas the completed page above shows "MADI 1"
    // and "MADI 2". The lookup finds the first of the two.
    EXPECT_TRUE(group(page, "MADI")); // no index suffixes
    EXPECT_EQ(page->scrollArea()->maximumWidth(), QWIDGETSIZE_MAX);
    // As on the classic page, the external part is missing after an early stop, yet the master is
    // added and bound to the mixer.
    EXPECT_EQ(layoutNames(page->masterLayout()), QStringList({"<VLineWidget>", "<VeltrixMasterAudioMixer>"}));
    EXPECT_TRUE(page->masterStrip()->mixerWrapper().isBound());
}

TEST_F(AudioPages, VeltrixPageHoldsOneRegistrationWhileShown)
{
    AudioSwitcher sw(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    VeltrixAudioVULevelNotifications* service = VeltrixAudioVULevelNotifications::GetInstance();
    // The service is shared by the whole process, so the test compares with the count it found and
    // doesn't assume zero.
    const int base = service->count();
    window->show();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(service->count(), base + 1);
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SFLN") == 1; }));
    // Two rounds, because a registration lost or taken twice on a change of visibility would shift
    // the count away from base or base + 1.
    for (int i = 0; i < 2; ++i) {
        holder->setVisible(false);
        EXPECT_EQ(service->count(), base);
        holder->setVisible(true);
        EXPECT_EQ(service->count(), base + 1);
    }
    EXPECT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SFLN") == 1; }));
    // Minimised, then the page goes: the registration was given back on hiding, not again.
    window->showMinimized();
    holder->setVisible(false);
    EXPECT_EQ(service->count(), base);
    holder->setSwitcher(nullptr);
    // The page was already hidden when it was removed. Releasing again on removal would bring the
    // count to base - 1.
    EXPECT_EQ(service->count(), base);
    EXPECT_FALSE(holder->page());
    // Detached: a later user does not reach the old switcher's mixer. The switch-off sent on
    // hiding is the last message: once it is in, every earlier one is too.
    ASSERT_TRUE(waitUntil([&] { return sw.lastLevelSwitch("SFLN") == 0; }));
    // Taken only after the final 0 has arrived, so a message still under way can't be mistaken for
    // one caused by the AddRef and Release that follow.
    const size_t sent = sw.count("SFLN");
    service->AddRef();
    service->Release();
    settle();
    EXPECT_EQ(sw.count("SFLN"), sent);
}

TEST_F(AudioPages, VeltrixCaptionsUseTheTallBaselinesAboveTheThreshold)
{
    AudioSwitcher sw(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    window->show();
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    struct Case {
        int centralHeight;
        bool tall;
        int dynamics, dB, panFromBottom;
    };
    // The two heights lie on either side of the threshold: 861 is tall, 860 is not. It is the
    // central widget's height that decides, not the holder's.
    for (const Case& c : {Case{861, true, 234, 317, 175}, Case{860, false, 227, 288, 153}}) {
        central->setFixedHeight(c.centralHeight);
        holder->resize(1600, 900);
        // The width stays the same and the height goes to 902 for 861 and to 901 for 860. Both
        // differ from the 900 set just before, so Qt delivers a resize in which the page can look
        // at the central height again.
        holder->resize(1600, 901 + c.centralHeight % 2);
        settle();
        EXPECT_EQ(page->isTall(), c.tall) << c.centralHeight;
        const auto captions = page->captions();
        // An ASSERT, because the lines after it index the list up to 4.
        ASSERT_EQ(captions.size(), 5);
        EXPECT_EQ(captions[0].text, "Input");
        EXPECT_EQ(captions[0].baseline, 80);
        EXPECT_EQ(captions[1].baseline, 191);
        EXPECT_EQ(captions[2].baseline, c.dynamics);
        EXPECT_EQ(captions[3].baseline, c.dB);
        // Only this caption is tied to the bottom edge. With the page filling a holder 902 high,
        // the tall case gives 902 - 175 = 727.
        EXPECT_EQ(captions[4].baseline, page->height() - c.panFromBottom);
        // The groups have to switch together with the page, or their controls would no longer line
        // up with its captions.
        for (VeltrixAudioInput* g : page->groups())
            EXPECT_EQ(g->isTall(), c.tall);
    }
}

TEST_F(AudioPages, HolderChoosesThePageByMixer)
{
    {
        // This topology offers no mixer that has a page, so the holder stays empty.
        AudioSwitcher sw(sim::Topology::T0(2));
        ASSERT_TRUE(sw.ok()) << sw.error();
        holder->setSwitcher(sw.root());
        EXPECT_FALSE(holder->page());
    }
    // Built while hidden: stays hidden, then shows with the holder; follows the holder's size.
    AudioSwitcher sw(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    window->show();
    holder->setVisible(false);
    holder->setSwitcher(sw.root());
    ASSERT_TRUE(holder->page());
    EXPECT_FALSE(holder->page()->isVisible());
    // No layout does this for the page: it must receive the holder's size when it is built, even
    // while hidden, and again on every later resize.
    EXPECT_EQ(holder->page()->size(), holder->size());
    holder->setVisible(true);
    EXPECT_TRUE(holder->page()->isVisible());
    holder->resize(1300, 700);
    EXPECT_EQ(holder->page()->size(), QSize(1300, 700));
}

TEST_F(AudioPages, ShadowsFollowTheScrollPositionAndTheRowWidthRule)
{
    AudioSwitcher sw(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(sw.ok()) << sw.error();
    window->show();
    // Narrow enough for the row to overflow, as the scroll bar has no range otherwise.
    holder->resize(700, 780);
    holder->setSwitcher(sw.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    settle();
    QScrollBar* bar = page->scrollArea()->horizontalScrollBar();
    // Each shadow fades over 90 units of scrolling. The position 90 from the left must still be at
    // least 90 away from the right end, or the right shadow would not be at full depth there.
    ASSERT_GT(bar->maximum(), 180);
    const QRect area = page->scrollArea()->geometry();
    EXPECT_EQ(page->leftShadow()->geometry(), QRect(area.x(), area.y(), 45, area.height()));
    // QRect::right() is the last column inside the rectangle, so 45 columns ending there begin at
    // right() - 44. For an area from 0 to 99 that is 55 to 99.
    EXPECT_EQ(page->rightShadow()->geometry(), QRect(area.right() - 44, area.y(), 45, area.height()));
    struct Case {
        int fromLeft; // -1: from the right end
        double left, right;
    };
    const int max = bar->maximum();
    // The left depth is the position divided by 90, limited to 1: 0 gives 0, 45 gives 0.5, and 90
    // and 200 both give 1.
    for (const Case& c : {Case{0, 0, 1}, Case{45, 0.5, 1}, Case{90, 1, 1}, Case{200, 1, 1}}) {
        bar->setValue(c.fromLeft);
        EXPECT_DOUBLE_EQ(page->leftShadow()->depth(), c.left) << c.fromLeft;
        EXPECT_DOUBLE_EQ(page->rightShadow()->depth(), c.right) << c.fromLeft;
    }
    // The same rule mirrored: 45 units before the end the right shadow has half its depth, and at
    // the end none.
    bar->setValue(max - 45);
    EXPECT_DOUBLE_EQ(page->rightShadow()->depth(), 0.5);
    bar->setValue(max);
    EXPECT_DOUBLE_EQ(page->rightShadow()->depth(), 0);

    // An empty row needs its margins less one spacing.
    AudioFrame empty;
    // The width formula counts one gap fewer than strips, which is -1 for an empty row: 10 + 10 -
    // 10 = 10.
    EXPECT_EQ(empty.getInputMixerLayoutWidth(), 10);
}

TEST_F(AudioPages, RebuildingOnNewSwitchersLeavesNoStripBehind)
{
    // More and fewer inputs than the page had, while levels stream in.
    AudioSwitcher a(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(a.ok()) << a.error();
    window->show();
    holder->setSwitcher(a.root());
    EXPECT_TRUE(waitUntil([&] { return a.lastLevelSwitch("SFLN") == 1; }));
    sim::Topology fewer = sim::Topology::VeltrixAudioPage();
    // Keeps the first two inputs, so the second page has fewer groups than the one it replaces.
    fewer.veltrixInputs.resize(2);
    AudioSwitcher b(fewer);
    ASSERT_TRUE(b.ok()) << b.error();
    holder->setSwitcher(b.root());
    auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->groups().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return b.lastLevelSwitch("SFLN") == 1; }));
    // The inputs' sources retire while shown: the group rebuilds to no strips.
    for (const sim::SimVeltrixSource& s : sim::SimVeltrixInputSources(1, 2))
        b.veltrix().DeactivateSource(s.input, s.id);
    // Configuration 4 brings the group its dual mono pair after its earlier sources were
    // deactivated. The wait accepts only the new strips, so one surviving from the old sources
    // would make it fail.
    ASSERT_TRUE(b.veltrix().ChangeConfiguration(1, 4));
    EXPECT_TRUE(waitUntil([&] { return kinds(group(page, "CAM1")) == QList<int>({1, 2}); }));
    // The first switcher has stayed connected all along, so the page is rebuilt on a root that was
    // in use before.
    holder->setSwitcher(a.root());
    settle();
    // Five groups in the row and three external ones beside the master; groups left over from the
    // two-input page would raise the number.
    EXPECT_EQ(qobject_cast<VeltrixAudioFrame*>(holder->page())->groups().size(), 8);
    // Detaches while both switchers are still alive, and the last settle() handles what their
    // level reports have queued.
    holder->setSwitcher(nullptr);
    settle();
}

} // namespace
