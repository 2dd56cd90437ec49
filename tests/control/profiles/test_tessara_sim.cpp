// The Tessara compositors against the simulated switcher with none, one and two compositors: what
// a save writes (one table of xmlstarlet expressions; the cascade flag only with two, the border
// only where there is one, never the older single form), and a profile of the older single form
// restored onto a switcher with one compositor, its box found by index.
#include "COMPtr.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "SimSession.h"
#include "VynSwitcherInterfaceIds.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace profilesim;

namespace {

sim::Topology compositors(uint8_t count, bool border = true)
{
    sim::Topology t = sim::Topology::T0(4);
    t.tessaras = count;
    t.tessaraBorder = border;
    for (uint8_t i = 0; i < count; ++i) {
        sim::SimInput in;
        in.id = uint16_t(6000 + 10 * i);
        in.longName = "Tessara " + std::to_string(i + 1);
        in.shortName = "SS" + std::to_string(i + 1);
        in.portType = sim::kPortTessara;
        t.inputs.push_back(in);
    }
    return t;
}

COMPtr<IVynSwitcherInputTessara> firstTessara(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherInputIterator> it;
    COMPtr<IVynSwitcherInputTessara> t;
    if (root->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK)
        return t;
    for (;;) {
        COMPtr<IVynSwitcherInput> in;
        if (it->Next(in.out()) != S_OK)
            return {};
        if (t.queryFrom(in.get(), IID_IVynSwitcherInputTessara))
            return t;
    }
}

COMPtr<IVynSwitcherTessaraBox> box(IVynSwitcherInputTessara* t, unsigned int index)
{
    COMPtr<IVynSwitcherTessaraBoxIterator> it;
    COMPtr<IVynSwitcherTessaraBox> b;
    if (!t || t->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, it.outVoid()) != S_OK)
        return b;
    for (unsigned int i = 0; i <= index; ++i)
        if (it->Next(b.out()) != S_OK)
            return {};
    return b;
}

struct SaveRow {
    int compositors;
    bool border;
    const char* expr;
    const char* expected;
};

TEST(TessaraSim, SaveWritesEachCompositorByIndexAndLeavesOutWhatTheSwitcherLacks)
{
    const char* first = "/Profile/Tessaras/Tessara[1]";
    const SaveRow rows[] = {
        {2, true, "count(/Profile/Tessaras/Tessara)", "2"},
        {2, true, "/Profile/Tessaras/Tessara[2]/@index", "1"},
        {2, true, "boolean(/Profile/Tessaras/@tessaraCascade)", "true"},
        {2, true, "count(/Profile/Tessara)", "0"},
        {2, true, "count(%1/Boxes/Box)", "4"},
        {2, true, "%1/Boxes/Box[4]/@index", "3"},
        {2, true, "count(%1/Boxes/Box[1]/@*)", "11"},
        {2, true, "count(%1/@*)", "21"},
        {2, true, "name(%1/@*[1])", "index"},
        {2, true, "name(%1/@*[21])", "borderLightSourceAltitude"},
        {1, true, "count(/Profile/Tessaras/@tessaraCascade)", "0"},
        {1, true, "count(/Profile/Tessaras/Tessara)", "1"},
        {1, false, "count(%1/@borderHue)", "0"},
        {1, false, "count(%1/@*)", "8"},
        {0, true, "count(/Profile/Tessaras)", "0"},
        {0, true, "count(/Profile/Tessara)", "0"},
    };
    QTemporaryDir dir;
    struct Case {
        int count;
        bool border;
    };
    for (Case c : {Case{2, true}, Case{1, true}, Case{1, false}, Case{0, true}}) {
        testsupport::SimSession a(compositors(uint8_t(c.count), c.border));
        ASSERT_TRUE(a.ok()) << a.error();
        const QString path = dir.filePath(QStringLiteral("tessara%1%2.xml").arg(c.count).arg(c.border));
        ASSERT_TRUE(saveFrom(a.root(), path));
        for (const SaveRow& row : rows)
            if (row.compositors == c.count && row.border == c.border)
                EXPECT_EQ(xsel(path, QString::fromLatin1(row.expr).arg(QLatin1String(first))).toStdString(),
                          std::string(row.expected))
                    << c.count << " " << row.expr;
    }
}

TEST(TessaraSim, TheOlderSingleFormRestoresOntoTheFirstCompositorAndItsBoxByIndex)
{
    QTemporaryDir dir;
    testsupport::SimSession b(compositors(1));
    ASSERT_TRUE(b.ok()) << b.error();
    const QString path = dir.filePath(QStringLiteral("old.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n"
            "<Tessara artClip=\"50\" artOption=\"Sideways\" borderSoftnessOut=\"25\">"
            "<Boxes><Box index=\"2\" size=\"0.25\" xPosition=\"-4.5\"/></Boxes></Tessara>\n</Profile>\n");
    f.close();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    COMPtr<IVynSwitcherInputTessara> t = firstTessara(b.root());
    COMPtr<IVynSwitcherTessaraBorder> border;
    ASSERT_TRUE(t);
    ASSERT_TRUE(border.queryFrom(t.get(), IID_IVynSwitcherTessaraBorder));
    COMPtr<IVynSwitcherTessaraBox> third = box(t.get(), 2);
    ASSERT_TRUE(third);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        double clip = 0, softness = 0, size = 0, x = 0;
        return t->GetClip(&clip) == S_OK && std::abs(clip - 0.5) < 0.001 && border->GetBorderSoftnessOut(&softness) == S_OK &&
               std::abs(softness - 0.25) < 0.001 && third->GetSize(&size) == S_OK && std::abs(size - 0.25) < 0.001 &&
               third->GetPositionX(&x) == S_OK && std::abs(x + 4.5) < 0.01;
    }));
    // The unknown art option name fails that attribute only, when the file is read.
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
}

} // namespace
