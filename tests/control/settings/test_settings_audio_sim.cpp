// The classic Audio tab against the simulated switcher: what discovery binds, each click as one
// change message, and the controls following the switcher's reports only.
#include "CatalogueAtoms.h"
#include "LineWidgets.h"
#include "SettingsPageAudio.h"
#include "SimSession.h"
#include "StyledWidgets.h"

#include <QButtonGroup>
#include <QLabel>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;

// Packs a four-letter code with its first letter in the highest byte, so "CMMP" becomes
// 0x434D4D50. Going through uint8_t keeps a negative char from spreading its sign bit over the
// other bytes. The string needs at least four characters.
uint32_t code4(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Every atom the simulator received after `from`, by code.
QStringList sentSince(sim::SimSwitcher& s, size_t from)
{
    QStringList out;
    // One copy of the log serves both the bound and the indexing, so messages arriving during the
    // loop cannot upset it. A `from` equal to the log's size gives an empty list, which the tests
    // read as nothing sent.
    const auto all = s.atoms();
    for (size_t i = from; i < all.size(); ++i)
        out << QString::fromStdString(all[i].codeText());
    return out;
}

// Six inputs with the classic mixer on. Talkback inputs become mute boxes one for one, and zero
// mix-minus outputs leaves that section of the page hidden.
sim::Topology classic(bool monitor, uint8_t talkbackInputs, uint8_t mixMinus)
{
    sim::Topology t = sim::Topology::T0(6);
    t.classicAudio = true;
    t.audioInputs = 6;
    t.audioMonitorOut = monitor;
    t.talkbackInputs = talkbackInputs;
    t.mixMinusOutputs = mixMinus;
    return t;
}

// Gives the mix-minus outputs the SDI inputs whose audio they leave out.
void reportMinusInputs(testsupport::SimSession& s, const std::vector<uint16_t>& minus)
{
    // Mode 1 leaves the outputs' boxes unchecked, while a later report of mode 2 checks one. The
    // position in `minus` is the output's index, its value the SDI input: {1, 3} gives output 0
    // input 1 and output 1 input 3.
    for (size_t m = 0; m < minus.size(); ++m)
        s.sim().SendAtom(sim::BuildCatalogueAtom(
            "MMOP", {{"index", m}, {"mode", 1}, {"modes", 3}, {"has_minus", 1}, {"minus", minus[m]}}));
    IVynSwitcherMixMinusOutputIterator* it = nullptr;
    ASSERT_EQ(s.root()->CreateIterator(IID_IVynSwitcherMixMinusOutputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    std::vector<IVynSwitcherMixMinusOutput*> outputs;
    IVynSwitcherMixMinusOutput* o = nullptr;
    while (it->Next(&o) == S_OK && o)
        outputs.push_back(o);
    it->Release();
    // Sending does not mean the switcher object has taken the report in, so this polls until the
    // outputs return the new ids. A page bound earlier could still find outputs without a minus
    // input.
    ASSERT_TRUE(waitUntil([&] {
        for (size_t m = 0; m < outputs.size() && m < minus.size(); ++m) {
            int64_t id = -1;
            if (outputs[m]->GetMinusAudioInputId(&id) != S_OK || id != minus[m])
                return false;
        }
        return true;
    }));
    // Gives back the references that Next() handed out; they were held until here because the wait
    // above polls these objects.
    for (IVynSwitcherMixMinusOutput* out : outputs)
        out->Release();
}

QStringList boxTexts(QButtonGroup* group)
{
    QStringList out;
    for (QAbstractButton* b : group->buttons())
        out << b->text();
    return out;
}

TEST(ClassicAudioPage, DiscoveryBindsWhatTheSwitcherHas)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        bool mixer, monitor, talkback;
        int talkbackBoxes;
    };
    // The second row shows that talkback does not depend on the monitor output: the monitor pair
    // stays disabled while both mute boxes appear.
    const Case cases[] = {
        {"no classic mixer", sim::Topology::T0(4), false, false, false, 0},
        {"no monitor output", classic(false, 2, 0), true, false, true, 2},
        {"everything", classic(true, 3, 0), true, true, true, 3},
    };
    for (const Case& c : cases) {
        testsupport::SimSession s(c.topology);
        ASSERT_TRUE(s.ok()) << s.error();
        // Declared after the session, so it is destroyed first and the switcher outlives the page
        // bound to it.
        SettingsPageAudio page(nullptr);
        page.setSwitcher(s.root());
        EXPECT_EQ(page.afvPair()->isEnabled(), c.mixer) << c.name;
        EXPECT_EQ(page.monitorPair()->isEnabled(), c.monitor) << c.name;
        EXPECT_EQ(page.talkbackEnableBox()->isEnabled(), c.talkback) << c.name;
        // The page is never shown, so isVisible() would be false for all its children.
        // isVisibleTo() tells whether the widget would appear if the page were shown.
        EXPECT_FALSE(page.levelPair()->isVisibleTo(&page)) << c.name << ": no RCA-to-XLR input";
        // Id 0 is the radio checked at the start, and -1 is what QButtonGroup returns when no
        // button is checked, as for a part that was not found.
        EXPECT_EQ(page.monitorGroup()->checkedId(), c.monitor ? 0 : -1) << c.name;
        EXPECT_EQ(page.afvGroup()->checkedId(), c.mixer ? 0 : -1) << c.name;
        EXPECT_EQ(page.talkbackEnableBox()->isChecked(), c.talkback) << c.name;
        QStringList expected;
        for (int i = 1; i <= c.talkbackBoxes; ++i)
            expected << QStringLiteral("Mute incoming talkback on SDI input %1").arg(i);
        EXPECT_EQ(boxTexts(page.talkbackMuteGroup()), expected) << c.name;
        // Without mix-minus outputs their title and the line above it are hidden.
        EXPECT_FALSE(page.mixMinusTitle()->isVisibleTo(&page)) << c.name;
        EXPECT_FALSE(page.talkbackSeparator()->isVisibleTo(&page)) << c.name;

        // Unbinding while the session is still alive must remove the mute boxes and clear the
        // radios, so that nothing of the old switcher remains on the page.
        page.setSwitcher(nullptr);
        EXPECT_TRUE(page.talkbackMuteGroup()->buttons().isEmpty());
        EXPECT_EQ(page.monitorGroup()->checkedId(), -1);
        EXPECT_FALSE(page.afvPair()->isEnabled());
    }
}

TEST(ClassicAudioPage, ClicksSendOnceAndReportsMoveTheControls)
{
    testsupport::SimSession s(classic(true, 2, 0));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageAudio page(nullptr);
    page.setSwitcher(s.root());
    // Lets messages from binding the page arrive before the first count is taken, so they are not
    // charged to the first click.
    settle(50);

    struct Case {
        const char* name;
        std::function<void()> click;
        const char* code;
        std::function<bool()> reported;
    };
    // The order matters: "talkback off" disables the mute boxes, and click() does nothing on a
    // disabled button, so the mute case has to run before it. The checks after the loop also start
    // from talkback being off.
    const Case cases[] = {
        {"monitor audio", [&] { page.monitorGroup()->button(1)->click(); }, "CAMm",
         [&] { return page.monitorGroup()->checkedId() == 1; }},
        {"transition", [&] { page.afvGroup()->button(1)->click(); }, "CAMP",
         [&] { return page.afvGroup()->checkedId() == 1; }},
        {"mute input 2", [&] { page.talkbackMuteGroup()->buttons()[1]->click(); }, "CTIP",
         [&] { return page.talkbackMuteGroup()->buttons()[1]->isChecked(); }},
        {"talkback off", [&] { page.talkbackEnableBox()->click(); }, "CATM",
         [&] { return !page.talkbackMuteGroup()->buttons()[0]->isEnabled(); }},
    };
    for (const Case& c : cases) {
        const size_t before = s.sim().atoms().size();
        c.click();
        ASSERT_TRUE(waitUntil(c.reported)) << c.name;
        // A clicked radio or box may show its new state before the message reaches the simulator.
        // The extra wait lets that message arrive and also gives a wrongly repeated one time to
        // show up, which would make the list two entries long.
        settle(50);
        EXPECT_EQ(sentSince(s.sim(), before), QStringList({c.code})) << c.name;
    }
    EXPECT_FALSE(page.talkbackEnableBox()->isChecked());

    // While talkback is off, input mute reports show on the disabled boxes; a report of talkback
    // on enables them as they are and sends nothing.
    const size_t before = s.sim().atoms().size();
    // Input 1 is the first box, buttons()[0]. The loop muted only input 2, so this box can become
    // checked only through the report.
    s.sim().SendAtom(sim::BuildCatalogueAtom("TMIP", {{"channel", 0}, {"input", 1}, {"can_mute", 1}, {"mute_sdi", 1}}));
    ASSERT_TRUE(waitUntil([&] { return page.talkbackMuteGroup()->buttons()[0]->isChecked(); }));
    EXPECT_FALSE(page.talkbackMuteGroup()->buttons()[0]->isEnabled());
    // The wire value is the inverse of the box: mute_sdi 0 means talkback is on, so "talkback
    // enabled" becomes checked.
    s.sim().SendAtom(sim::BuildCatalogueAtom("ATMP", {{"channel", 0}, {"mute_sdi", 0}, {"mic_live", 1}}));
    ASSERT_TRUE(waitUntil([&] { return page.talkbackEnableBox()->isChecked(); }));
    EXPECT_TRUE(page.talkbackMuteGroup()->buttons()[0]->isEnabled());
    // Enabling the boxes must not reset them: the mute reported while talkback was off is still
    // there.
    EXPECT_TRUE(page.talkbackMuteGroup()->buttons()[0]->isChecked());
    settle();
    EXPECT_TRUE(sentSince(s.sim(), before).isEmpty()) << sentSince(s.sim(), before).join(',').toStdString();
}

TEST(ClassicAudioPage, MixMinusBoxesAreNumberedBySDIOrder)
{
    testsupport::SimSession s(classic(true, 1, 2));
    ASSERT_TRUE(s.ok()) << s.error();
    // Outputs for the audio of SDI inputs 1 and 3.
    reportMinusInputs(s, {1, 3});
    // Created after the minus inputs have been reported, because the discovery in setSwitcher()
    // reads them to number the boxes and stops at an output that has none.
    SettingsPageAudio page(nullptr);
    page.setSwitcher(s.root());
    EXPECT_EQ(boxTexts(page.mixMinusGroup()),
              QStringList({"Enable mix minus on SDI output 1", "Enable mix minus on SDI output 3"}));
    EXPECT_TRUE(page.mixMinusTitle()->isVisibleTo(&page));
    // Button ids are SDI numbers, not positions, so the second box has id 3 and id 2 does not
    // exist. button() returns null for an unknown id, hence the fatal check before the click
    // below.
    ASSERT_TRUE(page.mixMinusGroup()->button(3));

    const size_t before = s.sim().atoms().size();
    page.mixMinusGroup()->button(3)->click();
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s.sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s.sim(), before), QStringList({"CMMP"}));
    // Takes the newest message of this code and copies its bytes. The box with id 3 must be sent
    // as output index 1, so the page has to translate between the two numberings.
    const auto cmmp = s.sim().atoms(code4("CMMP")).back().bytes;
    EXPECT_EQ(cmmp[9], 1); // the second output
    EXPECT_EQ(cmmp[10], 2); // mix minus
    EXPECT_FALSE(page.mixMinusGroup()->button(1)->isChecked());

    // A report of mode 2 from the first output checks box 1 and sends nothing.
    const size_t reported = s.sim().atoms().size();
    s.sim().SendAtom(sim::BuildCatalogueAtom("MMOP", {{"index", 0}, {"mode", 2}, {"modes", 3}, {"has_minus", 1}, {"minus", 1}}));
    ASSERT_TRUE(waitUntil([&] { return page.mixMinusGroup()->button(1)->isChecked(); }));
    settle();
    EXPECT_TRUE(sentSince(s.sim(), reported).isEmpty());
}

TEST(ClassicAudioPage, AMixMinusOutputWithoutItsInputEndsTheList)
{
    testsupport::SimSession s(classic(true, 1, 2));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageAudio page(nullptr);
    page.setSwitcher(s.root()); // the dump's outputs carry no minus input
    EXPECT_TRUE(page.mixMinusGroup()->buttons().isEmpty());
    EXPECT_FALSE(page.mixMinusTitle()->isVisibleTo(&page));
    // The mute box was bound before the discovery reached the mix-minus outputs, so it survives
    // the early stop.
    EXPECT_EQ(page.talkbackMuteGroup()->buttons().size(), 1);
}

} // namespace

namespace {

// Each object the discovery can miss, one switcher each: what stays bound is what was found
// before the discovery stopped.
TEST(ClassicAudioPage, EachStopRuleLeavesThePartsFoundBefore)
{
    struct Case {
        const char* without;
        bool monitor, talkback;
        QStringList mixMinus;
        bool level;
    };
    // The numbers come from the minus inputs and skip 2, so a page that counted positions instead
    // would fail here.
    const QStringList outputs{"Enable mix minus on SDI output 1", "Enable mix minus on SDI output 3",
                              "Enable mix minus on SDI output 4"};
    // Missing "monitor", "rca" or "mix-minus" costs just that part, and the discovery goes on.
    // Missing "minus-input" or "production" ends it, so the parts looked for later are lost as
    // well: without a production channel, talkback, mix-minus and level all go.
    const Case cases[] = {
        {"", true, true, outputs, true},
        {"monitor", false, true, outputs, true},
        {"rca", true, true, outputs, false},
        {"mix-minus", true, true, {}, true},
        // A mix-minus output without its minus input ends the discovery: no RCA-to-XLR.
        {"minus-input", true, true, {}, false},
        // No production channel ends it after the monitor output.
        {"production", true, false, {}, false},
    };
    for (const Case& c : cases) {
        testsupport::SimSession s(sim::Topology::ClassicAudioSettings(c.without));
        ASSERT_TRUE(s.ok()) << s.error();
        SettingsPageAudio page(nullptr);
        page.setSwitcher(s.root());
        EXPECT_TRUE(page.afvPair()->isEnabled()) << c.without;
        EXPECT_EQ(page.monitorPair()->isEnabled(), c.monitor) << c.without;
        EXPECT_EQ(page.monitorGroup()->checkedId(), c.monitor ? 0 : -1) << c.without;
        EXPECT_EQ(page.talkbackEnableBox()->isEnabled(), c.talkback) << c.without;
        EXPECT_EQ(page.talkbackEnableBox()->isChecked(), c.talkback) << c.without;
        EXPECT_EQ(page.talkbackMuteGroup()->buttons().size(), c.talkback ? 4 : 0) << c.without;
        EXPECT_EQ(boxTexts(page.mixMinusGroup()), c.mixMinus) << c.without;
        EXPECT_EQ(page.mixMinusTitle()->isVisibleTo(&page), !c.mixMinus.isEmpty()) << c.without;
        EXPECT_EQ(page.talkbackSeparator()->isVisibleTo(&page), !c.mixMinus.isEmpty()) << c.without;
        EXPECT_EQ(page.levelPair()->isVisibleTo(&page), c.level) << c.without;
        // A hidden level pair must also have no radio checked, not just be out of sight.
        EXPECT_EQ(page.levelGroup()->checkedId(), c.level ? 0 : -1) << c.without;
    }
}

TEST(ClassicAudioPage, LevelAndMonitorRadiosSendOnceAndFollowReports)
{
    testsupport::SimSession s(sim::Topology::ClassicAudioSettings());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageAudio page(nullptr);
    page.setSwitcher(s.root());
    settle(50);

    // "-10dBV" enables RCA-to-XLR on the XLR input.
    size_t before = s.sim().atoms().size();
    page.levelGroup()->button(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s.sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s.sim(), before), QStringList({"CAMI"}));
    const auto cami = s.sim().atoms(code4("CAMI")).back().bytes;
    EXPECT_EQ(cami[8], 8);                  // the RCA-to-XLR field
    // The input id is sent high byte first: 1101 is 0x044D, so byte 10 holds 4 and byte 11 holds
    // 77, and 4 * 256 + 77 = 1101.
    EXPECT_EQ(cami[10] << 8 | cami[11], 1101);
    EXPECT_EQ(cami[18], 1);
    EXPECT_EQ(page.levelGroup()->checkedId(), 1);

    // Reports from the switcher move the radios and send nothing.
    before = s.sim().atoms().size();
    // Sets the same input, 1101, back to xlr 0, undoing the click above. The radio therefore has
    // to move from 1 to 0, and the wait cannot pass on the old state.
    s.sim().SendAtom(sim::BuildCatalogueAtom(
        "AMIP", {{"id", 1101}, {"type", 2}, {"owner", 1101}, {"port", 32}, {"xlr_available", 1}, {"xlr", 0}, {"gain", 32768}}));
    ASSERT_TRUE(waitUntil([&] { return page.levelGroup()->checkedId() == 0; }));
    s.sim().SendAtom(sim::BuildCatalogueAtom("AMmO", {{"enabled", 1}}));
    ASSERT_TRUE(waitUntil([&] { return page.monitorGroup()->checkedId() == 1; }));
    s.sim().SendAtom(sim::BuildCatalogueAtom("AMPP", {{"afv", 1}}));
    ASSERT_TRUE(waitUntil([&] { return page.afvGroup()->checkedId() == 1; }));
    settle();
    // The count was taken before the three reports, so this covers them together: a radio moved by
    // a report must not send a change back to the switcher.
    EXPECT_TRUE(sentSince(s.sim(), before).isEmpty()) << sentSince(s.sim(), before).join(',').toStdString();

    // Talkback mute boxes are numbered by the SDI inputs.
    QStringList expected;
    for (int i = 1; i <= 4; ++i)
        expected << QStringLiteral("Mute incoming talkback on SDI input %1").arg(i);
    EXPECT_EQ(boxTexts(page.talkbackMuteGroup()), expected);
}

} // namespace
