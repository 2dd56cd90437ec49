// The Remote tab against the simulated switcher's serial port: choices enabled as the port
// supports them, a click sent at once, a report checking its button without sending.
#include "CatalogueAtoms.h"
#include "SettingsPageRemote.h"
#include "SimSession.h"

#include <QAbstractButton>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

const uint32_t kNone = VynFourCC("spfn");
const uint32_t kVisca = VynFourCC("spfp");
const uint32_t kGvg = VynFourCC("spfg");

size_t sent(sim::SimSwitcher& s) { return s.atoms(VynFourCC("SPtM")).size(); }

// The function the library holds for the switcher's port (from the switcher's reports only).
uint32_t heldFunction(IVynSwitcher* root)
{
    IVynSwitcherSerialPortIterator* iterator = nullptr;
    IVynSwitcherSerialPort* port = nullptr;
    if (root->CreateIterator(IID_IVynSwitcherSerialPortIterator, reinterpret_cast<LPVOID*>(&iterator)) != S_OK ||
        !iterator)
        return 0;
    if (iterator->Next(&port) != S_OK)
        port = nullptr;
    iterator->Release();
    uint32_t function = 0;
    if (port && port->GetFunction(&function) != S_OK)
        function = 0;
    if (port)
        port->Release();
    return function;
}

std::unique_ptr<testsupport::SimSession> session(uint8_t ports, bool ptz, bool gvg)
{
    sim::Topology t = sim::Topology::T0(4);
    t.serialPort = ports;
    t.serialPtz = ptz;
    t.serialGvg = gvg;
    return std::make_unique<testsupport::SimSession>(t);
}

TEST(SettingsPageRemote, ChoicesFollowThePort)
{
    struct Case {
        uint8_t ports;
        bool ptz, gvg;
        bool none, visca, gvgEnabled;
    };
    const Case cases[] = {
        {0, true, true, false, false, false},
        {1, false, false, true, false, false},
        {1, true, false, true, true, false},
        {1, false, true, true, false, true},
        {1, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        auto s = session(c.ports, c.ptz, c.gvg);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageRemote page(nullptr);
        page.setSwitcher(s->root());
        const std::string what = std::to_string(c.ports) + (c.ptz ? " ptz" : "") + (c.gvg ? " gvg" : "");
        EXPECT_EQ(page.functionButton(kNone)->isEnabled(), c.none) << what;
        EXPECT_EQ(page.functionButton(kVisca)->isEnabled(), c.visca) << what;
        EXPECT_EQ(page.functionButton(kGvg)->isEnabled(), c.gvgEnabled) << what;
        if (!c.ports)
            for (uint32_t f : {kNone, kVisca, kGvg})
                EXPECT_FALSE(page.functionButton(f)->isChecked()) << what;
        else
            EXPECT_TRUE(page.functionButton(kNone)->isChecked()) << what;
        page.setSwitcher(nullptr);
        for (uint32_t f : {kNone, kVisca, kGvg}) {
            EXPECT_FALSE(page.functionButton(f)->isEnabled()) << what;
            EXPECT_FALSE(page.functionButton(f)->isChecked()) << what;
        }
    }
}

TEST(SettingsPageRemote, ClickSendsAtOnceAndReportsSendNothing)
{
    auto s = session(1, true, true);
    ASSERT_TRUE(s->ok()) << s->error();
    SettingsPageRemote page(nullptr);
    page.setSwitcher(s->root());
    const size_t before = sent(s->sim());

    page.functionButton(kGvg)->click();
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim()) == before + 1; }));
    const auto atoms = s->sim().atoms(VynFourCC("SPtM"));
    ASSERT_EQ(atoms.back().bytes.size(), 12u);
    // The switcher echoes the function, which leaves the clicked button checked. The click checks
    // it at once: the echo is awaited in the library, so the report below cannot overtake it.
    ASSERT_TRUE(waitUntil([&] { return heldFunction(s->root()) == kGvg; }));
    ASSERT_TRUE(waitUntil([&] { return page.functionButton(kGvg)->isChecked(); }));
    const uint8_t gvgByte = atoms.back().bytes[8];

    // A report from the switcher checks its button and sends nothing back.
    s->sim().SendAtom(sim::BuildCatalogueAtom("SPtM", {{"function", 0}}));
    ASSERT_TRUE(waitUntil([&] { return page.functionButton(kNone)->isChecked(); }));
    EXPECT_FALSE(page.functionButton(kGvg)->isChecked());
    s->sim().SendAtom(sim::BuildCatalogueAtom("SPtM", {{"function", gvgByte}}));
    ASSERT_TRUE(waitUntil([&] { return page.functionButton(kGvg)->isChecked(); }));
    EXPECT_EQ(sent(s->sim()), before + 1);

    // A function the table does not know changes nothing.
    page.serialPortFunctionChanged(VynFourCC("spfx"));
    EXPECT_TRUE(page.functionButton(kGvg)->isChecked());
}

} // namespace
