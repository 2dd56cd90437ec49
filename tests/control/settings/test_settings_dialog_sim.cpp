// The settings dialog's tabs and buttons, and the protocol that drives its pages, with and
// without switchers of the simulator: a classic and a Veltrix mixer, with and without multiview.
#include "ColourPalette.h"
#include "SettingsDialog.h"
#include "SettingsTestSupport.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "Tabs.h"

#include <QScreen>
#include <QStringList>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

struct ButtonState {
    bool reset;
    bool resetEnabled;
    QString done;
    bool save;
};

ButtonState buttons(const SettingsDialog& d)
{
    return {!d.button(SettingsDialog::ResetButton)->isHidden(), d.button(SettingsDialog::ResetButton)->isEnabled(),
            d.button(SettingsDialog::DoneButton)->text(), !d.button(SettingsDialog::SaveButton)->isHidden()};
}

bool tabShown(const SettingsDialog& d, int index) { return !d.tabBar()->tab(index)->isHidden(); }

// Records the calls the dialog makes on its real pages, as "<tab>:<call>" ("<tab>:null" for a
// switcher taken away), until it goes out of scope.
class PageCalls {
public:
    explicit PageCalls(const TabbedDialog& d)
    {
        TabbedDialog::setPageCallObserverForTesting(
            [this, &d](TabbedDialogPage* page, const char* call, IVynSwitcher* switcher) {
                QString text = QString::fromLatin1(call);
                if (text == QLatin1String("switcher") && !switcher)
                    text = QStringLiteral("null");
                log << QString::number(d.pages().indexOf(page)) + ':' + text;
            });
    }
    ~PageCalls() { TabbedDialog::setPageCallObserverForTesting({}); }
    QStringList log;
};

// One call on every page of the dialog, in tab order.
QStringList everyPage(const TabbedDialog& d, const QString& call)
{
    QStringList out;
    for (int i = 0; i < d.pages().size(); ++i)
        out << QString::number(i) + ':' + call;
    return out;
}

std::unique_ptr<testsupport::SimSession> session(bool veltrix, bool multiview)
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = veltrix;
    t.audioInputs = 4;
    t.multiviews = multiview ? 1 : 0;
    return std::make_unique<testsupport::SimSession>(t);
}

TEST(SettingsDialog, FirstOpeningShowsGeneralWithDoneAlone)
{
    SettingsDialog d(nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Settings");
    // Its size, within the screen (the offscreen platform's is 800 x 600): its pages scroll there.
    const QSize frame = d.frameGeometry().size() - d.size();
    EXPECT_EQ(d.size(), QSize(725, 710).boundedTo(d.screen()->availableGeometry().size() - frame));
    EXPECT_EQ(d.tabBar()->currentIndex(), 0);
    const ButtonState b = buttons(d);
    EXPECT_FALSE(b.reset);
    EXPECT_EQ(b.done, "Done");
    EXPECT_FALSE(b.save);
    // Until a switcher arrives both audio tabs and the multiview tab are offered.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tabShown(d, i)) << i;
}

TEST(SettingsDialog, ButtonsFollowTheTab)
{
    SettingsDialog d(nullptr);
    d.show();
    struct Case {
        int tab;
        ButtonState expected;
    };
    // The labels page holds only default labels, so its Reset starts disabled.
    const Case cases[] = {
        {d.labelsTab(), {true, false, "Cancel", true}}, {d.quadrelTab(), {false, true, "Cancel", true}},
        {6, {false, true, "Done", false}},               {d.audioTab(), {false, true, "Done", false}},
        {0, {false, true, "Done", false}},
    };
    for (const Case& c : cases) {
        d.activateTab(c.tab);
        ASSERT_EQ(d.tabBar()->currentIndex(), c.tab);
        const ButtonState b = buttons(d);
        EXPECT_EQ(b.reset, c.expected.reset) << c.tab;
        if (c.expected.reset)
            EXPECT_EQ(b.resetEnabled, c.expected.resetEnabled) << c.tab;
        EXPECT_EQ(b.done, c.expected.done) << c.tab;
        EXPECT_EQ(b.save, c.expected.save) << c.tab;
    }
    // The labels page switches Reset on and off through its signal.
    d.activateTab(d.labelsTab());
    auto* labels = qobject_cast<TabbedDialogPage*>(d.stack()->widget(d.labelsTab()));
    emit labels->enableResetButton(true);
    EXPECT_TRUE(d.button(SettingsDialog::ResetButton)->isEnabled());
    emit labels->enableResetButton(false);
    EXPECT_FALSE(d.button(SettingsDialog::ResetButton)->isEnabled());
}

TEST(SettingsDialog, ActionsReachEveryPageInTabOrder)
{
    struct Case {
        const char* name;
        std::function<void(SettingsDialog&)> act;
        const char* action;
        bool staysOpen;
    };
    const Case cases[] = {
        {"save", [](SettingsDialog& d) { d.button(SettingsDialog::SaveButton)->click(); }, "apply", false},
        {"done", [](SettingsDialog& d) { d.button(SettingsDialog::DoneButton)->click(); }, "cancel", false},
        {"escape", [](SettingsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, "cancel", false},
        {"reset", [](SettingsDialog& d) { d.button(SettingsDialog::ResetButton)->click(); }, "reset", true},
        {"unknown id", [](SettingsDialog& d) { d.onButtonClicked(7); }, nullptr, true},
    };
    for (const Case& c : cases) {
        SettingsDialog d(nullptr);
        ASSERT_GE(d.pages().size(), 7);
        PageCalls calls(d);
        d.show();
        d.activateTab(d.labelsTab());
        d.onEnableResetButton(true);
        // The Labels page asks before it resets; refusing leaves its labels alone.
        std::unique_ptr<settingstest::PopupAnswer> popup;
        if (c.action && QLatin1String(c.action) == QLatin1String("reset"))
            popup = std::make_unique<settingstest::PopupAnswer>(false);
        c.act(d);
        if (popup)
            EXPECT_EQ(popup->name(), settingstest::popupName(PopupDialog::ResetSourceNames));
        EXPECT_EQ(calls.log, c.action ? everyPage(d, QString::fromLatin1(c.action)) : QStringList()) << c.name;
        EXPECT_EQ(d.isVisible(), c.staysOpen) << c.name;
    }
}

TEST(SettingsDialog, AudioAndMultiViewTabsFollowTheSwitcher)
{
    auto classic = session(false, false);
    ASSERT_TRUE(classic->ok()) << classic->error();
    auto veltrix = session(true, true);
    ASSERT_TRUE(veltrix->ok()) << veltrix->error();

    SettingsDialog d(nullptr);
    d.show();
    {
        PageCalls calls(d);
        d.setSwitcher(classic->root());
        EXPECT_EQ(calls.log, everyPage(d, QStringLiteral("switcher")));
    }
    EXPECT_TRUE(tabShown(d, d.audioTab()));
    EXPECT_FALSE(tabShown(d, d.veltrixAudioTab()));
    EXPECT_FALSE(tabShown(d, d.multiViewTab()));

    // With General current the current tab stays General.
    d.setSwitcher(veltrix->root());
    EXPECT_EQ(d.tabBar()->currentIndex(), 0);
    EXPECT_FALSE(tabShown(d, d.audioTab()));
    EXPECT_TRUE(tabShown(d, d.veltrixAudioTab()));
    EXPECT_TRUE(tabShown(d, d.multiViewTab()));

    // A current audio tab stays the current audio tab, whichever mixer comes.
    d.activateTab(d.veltrixAudioTab());
    d.setSwitcher(classic->root());
    EXPECT_EQ(d.tabBar()->currentIndex(), d.audioTab());
    d.setSwitcher(veltrix->root());
    EXPECT_EQ(d.tabBar()->currentIndex(), d.veltrixAudioTab());

    // A current multiview tab that goes away leaves a shown tab current.
    d.activateTab(d.multiViewTab());
    d.setSwitcher(classic->root());
    const int current = d.tabBar()->currentIndex();
    EXPECT_TRUE(tabShown(d, current)) << current;
    EXPECT_NE(current, d.multiViewTab());
    d.setSwitcher(nullptr);
}

TEST(SettingsDialog, LosingTheSwitcherHandsNullToEveryPageThenCancels)
{
    auto s = session(false, true);
    ASSERT_TRUE(s->ok()) << s->error();
    for (bool open : {true, false}) {
        SettingsDialog d(nullptr);
        d.setSwitcher(s->root());
        PageCalls calls(d);
        if (open)
            d.show();
        d.setSwitcher(nullptr);
        EXPECT_FALSE(d.isVisible());
        // Every page has let go of the switcher before the first is told to cancel.
        QStringList expected = everyPage(d, QStringLiteral("null"));
        if (open)
            expected << everyPage(d, QStringLiteral("cancel"));
        EXPECT_EQ(calls.log, expected) << open;
        // Without a switcher the tabs stay as they were.
        EXPECT_FALSE(tabShown(d, d.veltrixAudioTab()));
    }
}

TEST(SettingsDialog, TitleLabelIsBonesGrey)
{
    QWidget parent;
    StyledLabel* label = TabbedDialogPage::createTitleLabel("Video", &parent);
    EXPECT_EQ(label->text(), "Video");
    EXPECT_EQ(label->minimumHeight(), 25);
    EXPECT_EQ(label->maximumHeight(), 25);
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(label->palette().color(g, QPalette::WindowText), ColourPalette::kBonesGrey);
}

} // namespace
