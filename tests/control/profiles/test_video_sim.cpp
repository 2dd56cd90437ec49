// The video areas of a profile against the simulated switcher: downstream keys, colour generators,
// auxiliary outputs, the display clock and the parameter sets of the upstream keys. What a save
// writes (one table of xmlstarlet expressions), the order in which a restore reaches the switcher,
// profiles of a larger switcher, and attributes that the file or the library refuses.
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "ProfileVideoSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace profilesim;

namespace {

// The switcher with the video areas present: downstream keys, colour generators, auxiliary
// outputs, a clock and advanced chroma keyers.
sim::Topology full()
{
    return video::topology(true);
}

// The counterpart that lacks those areas. Its keys have the simple chroma keyer, and neither DVE
// nor fly parameters.
sim::Topology plain()
{
    return video::topology(false);
}

// The topology field is the key under which the test stores the saved file. A new row must use
// "full" or "plain": another name would give an empty path, because looking it up in the map
// creates an empty entry.
struct SaveRow {
    const char* topology;
    const char* expr;
    const char* expected;
};

// One file is saved from each of the two switchers and the rows choose between them, so the same
// paths are checked where an area exists and where it must leave no element behind. Positions and
// attribute counts are pinned too, so a changed order or a new attribute needs a change here.
TEST(VideoAreasSave, WritesEachAreasElementsAndLeavesOutWhatTheSwitcherLacks)
{
    const char* dsk = "/Profile/DownstreamKeys/DownstreamKey";
    // Names no block or key, so the rows add a position themselves. "%2[1]" means the first Key
    // within its Keys element, and "count(%2)" counts the keys of the whole profile.
    const char* key = "/Profile/MixEffectBlocks/MixEffectBlock/Keys/Key";
    // %1 is the downstream key's path, %2 the upstream key's.
    const SaveRow rows[] = {
        {"full", "name(/Profile/*[2])", "DownstreamKeys"},
        {"full", "name(/Profile/*[3])", "ColorGenerators"},
        {"full", "name(/Profile/*[4])", "Auxiliaries"},
        {"full", "name(/Profile/*[last()])", "Counters"},
        {"full", "count(%1)", "2"},
        {"full", "%1[2]/@index", "1"},
        {"full", "count(%1[1]/@*)", "15"},
        {"full", "name(%1[1]/@*[14])", "onAir"},
        {"full", "name(%1[1]/@*[15])", "tie"},
        {"full", "%1[1]/@onAir", "True"},
        {"full", "%1[1]/@tie", "True"},
        {"full", "%1[2]/@onAir", "False"},
        {"full", "%1[1]/@clip", "50"},
        {"full", "%1[1]/@gain", "25"},
        {"full", "%1[1]/@maskTop", "9"},
        {"full", "%1[1]/@maskLeft", "-16"},
        {"full", "%1[1]/@rate", "25"},
        {"full", "%1[1]/@fillSource", "1"},
        {"full", "count(/Profile/ColorGenerators/ColorGenerator)", "2"},
        {"full", "/Profile/ColorGenerators/ColorGenerator[2]/@index", "1"},
        {"full", "/Profile/ColorGenerators/ColorGenerator[1]/@hue", "180"},
        {"full", "/Profile/ColorGenerators/ColorGenerator[2]/@hue", "90"},
        {"full", "/Profile/ColorGenerators/ColorGenerator[1]/@saturation", "50"},
        {"full", "/Profile/ColorGenerators/ColorGenerator[1]/@luma", "50"},
        {"full", "count(/Profile/Auxiliaries/Auxiliary)", "3"},
        {"full", "/Profile/Auxiliaries/Auxiliary[1]/@id", "8001"},
        {"full", "/Profile/Auxiliaries/Auxiliary[3]/@id", "8003"},
        {"full", "/Profile/Auxiliaries/Auxiliary[1]/@input", "1"},
        {"full", "/Profile/Auxiliaries/Auxiliary[2]/@input", "2"},
        {"full", "count(/Profile/Counters/Counter)", "1"},
        {"full", "count(/Profile/Counters/Counter/@*)", "12"},
        {"full", "/Profile/Counters/Counter/@index", "0"},
        {"full", "/Profile/Counters/Counter/@mode", "Countdown"},
        {"full", "/Profile/Counters/Counter/@positionX", "-2.3"},
        {"full", "/Profile/Counters/Counter/@size", "50"},
        {"full", "/Profile/Counters/Counter/@opacity", "100"},
        {"full", "/Profile/Counters/Counter/@startFromHours", "1"},
        {"full", "/Profile/Counters/Counter/@startFromMinutes", "2"},
        {"full", "/Profile/Counters/Counter/@startFromSeconds", "3"},
        {"full", "/Profile/Counters/Counter/@startFromFrames", "4"},
        {"full", "name(/Profile/Counters/Counter/@*[last()])", "startFromFrames"},
        {"full", "count(%2)", "2"},
        {"full", "name(%2[1]/*[1])", "LumaParameters"},
        {"full", "name(%2[1]/*[2])", "AdvancedChromaParameters"},
        {"full", "name(%2[1]/*[3])", "PatternParameters"},
        {"full", "name(%2[1]/*[4])", "DVEParameters"},
        {"full", "name(%2[1]/*[5])", "FlyParameters"},
        {"full", "count(%2[1]/ChromaParameters)", "0"},
        {"full", "count(%2[1]/LumaParameters/@*)", "4"},
        {"full", "%2[1]/LumaParameters/@clip", "40"},
        {"full", "%2[2]/LumaParameters/@clip", "15"},
        {"full", "%2[1]/LumaParameters/@gain", "70"},
        {"full", "count(%2[1]/AdvancedChromaParameters/@*)", "17"},
        {"full", "%2[1]/AdvancedChromaParameters/@foregroundLevel", "50"},
        {"full", "%2[1]/AdvancedChromaParameters/@cursorSize", "6.2"},
        {"full", "%2[1]/AdvancedChromaParameters/@sampledY", "0"},
        {"full", "name(%2[1]/AdvancedChromaParameters/@*[15])", "sampledY"},
        {"full", "count(%2[1]/PatternParameters/@*)", "7"},
        {"full", "%2[1]/PatternParameters/@style", "CircleIris"},
        {"full", "%2[1]/PatternParameters/@size", "50"},
        {"full", "count(%2[1]/DVEParameters/@*)", "20"},
        {"full", "%2[1]/DVEParameters/@borderStyle", "None"},
        {"full", "count(%2[1]/FlyParameters/@*)", "7"},
        {"full", "%2[1]/FlyParameters/@xSize", "0.5"},
        {"full", "count(%2[1]/FlyParameters/KeyFrameA)", "1"},
        {"full", "count(%2[1]/FlyParameters/KeyFrameA/@*)", "21"},
        {"full", "count(%2[1]/FlyParameters/KeyFrameB)", "0"},
        {"full", "count(%2[2]/FlyParameters/*)", "0"},
        {"plain", "count(/Profile/DownstreamKeys)", "0"},
        {"plain", "count(/Profile/Auxiliaries)", "0"},
        {"plain", "count(/Profile/ColorGenerators)", "0"},
        {"plain", "count(/Profile/Counters)", "0"},
        {"plain", "count(%2[1]/ChromaParameters/@*)", "5"},
        {"plain", "%2[1]/ChromaParameters/@hue", "180"},
        {"plain", "%2[1]/ChromaParameters/@gain", "50"},
        {"plain", "count(%2[1]/AdvancedChromaParameters)", "0"},
        {"plain", "count(%2[1]/DVEParameters)", "0"},
        {"plain", "count(%2[1]/FlyParameters)", "0"},
        {"plain", "count(%2[1]/*)", "3"},
    };
    QTemporaryDir dir;
    std::map<std::string, QString> files;
    {
        testsupport::SimSession s(full());
        ASSERT_TRUE(s.ok()) << s.error();
        // This switcher is changed before the save, so that the rows do not merely see initial
        // values. The clock's positionX is expected as -2.3, the value -2.26 rounded to one
        // decimal.
        ASSERT_TRUE(video::changeVideoAreas(s.root(), -2.26));
        files["full"] = dir.filePath(QStringLiteral("full.xml"));
        ASSERT_TRUE(saveFrom(s.root(), files["full"]));
    }
    {
        // Nothing is changed on this one: its rows ask what is present and what values a fresh
        // switcher has.
        testsupport::SimSession s(plain());
        ASSERT_TRUE(s.ok()) << s.error();
        files["plain"] = dir.filePath(QStringLiteral("plain.xml"));
        ASSERT_TRUE(saveFrom(s.root(), files["plain"]));
    }
    for (const SaveRow& row : rows) {
        QString expr = QString::fromLatin1(row.expr);
        expr.replace(QLatin1String("%1"), QLatin1String(dsk)).replace(QLatin1String("%2"), QLatin1String(key));
        // Failing rows print their topology as well, because the same expression may stand for
        // both files.
        EXPECT_EQ(xsel(files[row.topology], expr), QString::fromLatin1(row.expected))
            << row.topology << ": " << expr.toStdString();
    }
}

// The recorded commands of the restore, as short texts in the order the simulator received them.
std::vector<std::string> restoreOrder(sim::SimSwitcher& s)
{
    // Turns the raw commands into texts that can be searched by position. Commands that the order
    // checks do not use are dropped, so positions in the result are not positions in the
    // recording.
    std::vector<std::string> order;
    for (const sim::RecordedAtom& a : s.atoms()) {
        const std::string code = a.codeText();
        const auto& b = a.bytes;
        // One command code serves the whole clock; bit 0x40 of byte 9 tells that it carries the
        // start time. For the downstream keys the number of the key sits in byte 9 for CDsG and
        // CDsM but in byte 8 for the others, so the second key going on air reads "CDsL 1".
        if (code == "DCPC")
            order.push_back((b[9] & 0x40) ? "clock start" : "clock");
        else if (code == "CDsL" || code == "CDsT" || code == "CDsF" || code == "CDsC" || code == "CDsR" ||
                 code == "CDsG" || code == "CDsM")
            order.push_back(code + " " + std::to_string(b[code == "CDsG" || code == "CDsM" ? 9 : 8]));
        else if (code == "RFKF")
            order.push_back("clear key " + std::to_string(b[9]) + " frames " + std::to_string(b[10]));
        else if (code == "CKFP")
            order.push_back("key frame " + std::to_string(b[13]) + "." + std::to_string(b[14]));
    }
    return order;
}

// Returns order.size() when the text does not occur. The test relies on this: "less than size"
// means present, and "equal to size" means absent. With `last` set, the search runs to the end and
// the latest match wins.
size_t indexOf(const std::vector<std::string>& order, const std::string& what, bool last = false)
{
    size_t found = order.size();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == what) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// Switcher a supplies the profile and b receives it. First the state of b must come to equal that
// of a, then the recorded commands must show the order that got it there.
TEST(VideoAreasRestore, ReachesTheSwitcherInTheOrderEachAreaNeedsAndLeavesTheProfilesState)
{
    QTemporaryDir dir;
    testsupport::SimSession a(full());
    testsupport::SimSession b(full());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(video::changeVideoAreas(a.root()));
    // The target holds both key frames of key 1: the profile holds A only, so B must go.
    COMPtr<IVynSwitcherKeyFlyParameters> fly = video::fly(b.root(), 0);
    ASSERT_TRUE(fly);
    // Stores both key frames at once. 4096 is key frame B, the one waited for next and expected to
    // be gone after the restore.
    fly->StoreAsKeyFrame(2048 | 4096);
    // The frame must be known to the library before the restore starts; otherwise there would be
    // nothing to clear and the test would prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return video::keyFrameStored(b.root(), 0, 4096); }));
    const QString path = dir.filePath(QStringLiteral("video.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));

    // Comes after the key frames are stored, so the command that stored them is not taken for part
    // of the restore.
    b.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // The two simulators are compared directly, since the last commands may still be on their way
    // when the restore ends. Once no difference is left, the recording below is complete enough to
    // judge.
    ASSERT_TRUE(b.sim().WaitUntil([&] { return video::videoStateDifference(a.sim(), b.sim()).empty(); },
                                  sim::Millis(3000)))
        << video::videoStateDifference(a.sim(), b.sim());
    // The simulator already agrees; this waits until the library has heard of it too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !video::keyFrameStored(b.root(), 0, 4096); }));

    const std::vector<std::string> order = restoreOrder(b.sim());
    std::string all;
    for (const std::string& o : order)
        all += o + "; ";
    // The clock's start time goes first, in one call.
    ASSERT_LT(indexOf(order, "clock start"), order.size()) << all;
    EXPECT_LT(indexOf(order, "clock start"), indexOf(order, "clock")) << all;
    // The first and the last match are the same position, so the start time was sent exactly once
    // and not part by part.
    EXPECT_EQ(indexOf(order, "clock start"), indexOf(order, "clock start", true)) << all;
    // Each downstream key goes on air and then ties after all its other settings.
    for (int d = 0; d < 2; ++d) {
        // Makes the suffix for the texts of this key, so the first downstream key is searched as
        // "CDsL 0", "CDsT 0" and so on.
        const std::string n = " " + std::to_string(d);
        const size_t onAir = indexOf(order, "CDsL" + n), tie = indexOf(order, "CDsT" + n);
        ASSERT_LT(tie, order.size()) << all;
        EXPECT_LT(onAir, tie) << all;
        // The last occurrence of each setting is compared with the first on-air command, so even a
        // repeated setting has to come earlier. A setting that was never sent gives order.size()
        // and fails as well.
        for (const char* other : {"CDsF", "CDsC", "CDsR", "CDsG", "CDsM"})
            EXPECT_LT(indexOf(order, other + n, true), onAir) << other << n << ": " << all;
    }
    // Key 1 keeps key frame A: B is cleared before the fly settings, then A's parameters follow.
    const size_t clearB = indexOf(order, "clear key 0 frames 2");
    // Keys count from 0 in these texts, so "key 0" is key 1 of the comments, and frames 2 stands
    // for B where frames 1 stands for A.
    ASSERT_LT(clearB, order.size()) << all;
    // Key frame A must not be cleared, because the profile sets it again right away.
    EXPECT_EQ(indexOf(order, "clear key 0 frames 1"), order.size()) << all;
    EXPECT_LT(clearB, indexOf(order, "key frame 0.1")) << all;
    EXPECT_EQ(indexOf(order, "key frame 0.2"), order.size()) << all;
    // Key 2 holds no key frame: both are cleared, none is set.
    EXPECT_LT(indexOf(order, "clear key 1 frames 1"), order.size()) << all;
    EXPECT_LT(indexOf(order, "clear key 1 frames 2"), order.size()) << all;
    EXPECT_EQ(indexOf(order, "key frame 1.1"), order.size()) << all;
    // The advanced chroma keyer is restored, the plain one never.
    EXPECT_GE(b.sim().atomCount(sim::FourCC("CACK")), 2u);
    // Both keys have the advanced keyer, hence at least two of its commands above and none of the
    // simple keyer's.
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CKCk")), 0u);
}

// Switcher b has one downstream key where the profile has two, and the file gains three more
// elements that b cannot place. The test separates three outcomes: restored, reported as a
// failure, and named as skipped.
TEST(VideoAreasRestore, AProfileOfALargerSwitcherRestoresWhatFitsAndReportsTheRest)
{
    QTemporaryDir dir;
    testsupport::SimSession a(full());
    testsupport::SimSession b(video::topology(true, 1));
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(video::changeVideoAreas(a.root()));
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    // A second clock, a third colour generator and an unknown auxiliary output besides.
    QFile f(path);
    // The saved file is read whole, extended as text and written back. The insertions hang on the
    // closing tags, so each of the three areas must have been saved with content; a tag that is
    // not found would leave the file as it was.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // Closed before writeFile() opens the same path again.
    f.close();
    bytes.replace("</Counters>", "<Counter index=\"1\" enabled=\"True\" startFromHours=\"2\"/></Counters>");
    bytes.replace("</ColorGenerators>", "<ColorGenerator index=\"2\" hue=\"10\"/></ColorGenerators>");
    bytes.replace("</Auxiliaries>", "<Auxiliary id=\"8009\" input=\"1\"/></Auxiliaries>");
    writeFile(path, bytes);

    b.sim().ClearRecording();
    QStringList failures, skipped;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, &skipped));
    EXPECT_FALSE(success);
    const QString text = failures.join('\n');
    // Downstream keys and colour generators are named with their index, counted from 0. An
    // auxiliary output goes by its id, so its message carries no index.
    for (const char* reported : {"'DownstreamKey[1]' node", "'ColorGenerator[2]' node", "'Auxiliary' node"})
        EXPECT_TRUE(text.contains(QLatin1String(reported))) << reported << " in " << text.toStdString();
    // The elements that fit must not be reported. The open bracket in 'Counter[ covers every
    // index, because a clock that is skipped does not count as a failure.
    for (const char* quiet : {"'DownstreamKey[0]' node", "'Counter[", "'ColorGenerator[1]' node"})
        EXPECT_FALSE(text.contains(QLatin1String(quiet))) << quiet << " in " << text.toStdString();
    // The clock the switcher lacks is named as skipped.
    EXPECT_TRUE(skipped.contains(QStringLiteral("Counter 2"))) << skipped.join(", ").toStdString();
    // What fits arrived.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The start values differ from the expected ones, so an interface that is missing or a
        // read that fails cannot satisfy the condition. Input 2003 is the second colour generator,
        // saved with hue 90.
        bool onAir = false;
        double hue = 0;
        uint8_t h = 0, m = 0, s = 0, fr = 0;
        COMPtr<IVynSwitcherDownstreamKey> d = video::dsk(b.root(), 0);
        COMPtr<IVynSwitcherInputColor> c = video::color(b.root(), 2003);
        COMPtr<IVynSwitcherDisplayClock> clk = video::clock(b.root());
        return d && d->GetOnAir(&onAir) == S_OK && onAir && c && c->GetHue(&hue) == S_OK && hue == 90.0 && clk &&
               clk->GetStartFrom(&h, &m, &s, &fr) == S_OK && h == 1 && fr == 4;
    }));
    // Only one start time was sent: the extra clock reached nothing.
    size_t starts = 0;
    // Counts only the clock commands that carry a start time; the other clock settings use the
    // same code.
    for (const sim::RecordedAtom& atom : b.sim().atoms(sim::FourCC("DCPC")))
        starts += (atom.bytes[9] & 0x40) ? 1 : 0;
    EXPECT_EQ(starts, 1u);
}

// Returns the nth child of that name, counted from 0. Since && stops at a name that differs, nth
// goes down only on a match: with nth = 1 the first match is passed over and the second returned.
// A null node gives null.
ProfileNode* child(ProfileNode* n, const QString& name, int nth = 0)
{
    if (!n)
        return nullptr;
    for (ProfileNode* c : n->getChildren())
        if (c->name() == name && nth-- == 0)
            return c;
    return nullptr;
}

// Gives a marker of its own for an attribute that was not read, so it cannot be confused with an
// empty value. A missing node or an unknown attribute yields the same marker.
QString text(ProfileNode* n, const char* key)
{
    QString t;
    ProfileProperty* p = n ? n->getProperty(QLatin1String(key)) : nullptr;
    if (p && p->isSet())
        p->toSerial(t);
    else
        t = QStringLiteral("<unset>");
    return t;
}

// Loads a file with one fault per kind and looks at the tree before anything is sent. An
// unreadable index or id costs the whole element, since nobody could tell where it belongs;
// another unreadable attribute costs only itself.
TEST(VideoAreasLoad, UnreadableIndexesAndIdsDropTheirElementAndPositionsSkipOtherInputs)
{
    QTemporaryDir dir;
    testsupport::SimSession s(full());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    writeFile(path, profile("<DownstreamKeys><DownstreamKey index=\"one\" rate=\"5\"/><DownstreamKey index=\"1\" "
                            "rate=\"fast\" clip=\"20\"/></DownstreamKeys>"
                            "<ColorGenerators><ColorGenerator index=\"-1\"/><ColorGenerator index=\"1\" hue=\"45\" "
                            "saturation=\"much\"/></ColorGenerators>"
                            "<Auxiliaries><Auxiliary id=\"AUX\" input=\"3\"/><Auxiliary id=\"8003\" input=\"x\"/>"
                            "<Auxiliary id=\"8002\" input=\"3\"/></Auxiliaries>"
                            "<Counters><Counter index=\"0x\"/><Counter index=\"0\" mode=\"Sideways\" "
                            "positionX=\"1.5\"/></Counters>"));
    // The tree is driven by hand instead of through restoreTo(), because its nodes have to be
    // examined between loading and restoring.
    ProfileTreeGUI tree(s.root());
    ASSERT_TRUE(tree.setUp());
    // Faulty attributes do not make the load fail; they show up in reports() further down.
    ASSERT_TRUE(tree.fromXmlFile(path));
    ProfileNode* dsks = child(tree.rootNode(), QStringLiteral("DownstreamKeys"));
    ASSERT_NE(dsks, nullptr);
    // The element with index "one" is dropped. The one that stays has index 1, keeps its clip and
    // has lost only the rate "fast".
    ASSERT_EQ(dsks->getChildren().size(), 1);
    EXPECT_EQ(text(dsks->getChildren()[0], "rate"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(dsks->getChildren()[0], "clip"), QStringLiteral("20"));
    // Names shown to the user count from 1, so index 1 is "Downstream Key 2".
    EXPECT_EQ(dsks->getChildren()[0]->itemName(), QStringLiteral("Downstream Key 2"));
    ProfileNode* colours = child(tree.rootNode(), QStringLiteral("ColorGenerators"));
    // An index of -1 drops its element just as text does.
    ASSERT_EQ(colours->getChildren().size(), 1);
    EXPECT_EQ(colours->getChildren()[0]->itemName(), QStringLiteral("Color Generator 2"));
    EXPECT_EQ(text(colours->getChildren()[0], "saturation"), QStringLiteral("<unset>"));
    ProfileNode* auxes = child(tree.rootNode(), QStringLiteral("Auxiliaries"));
    // Only the id "AUX" costs its element. The output 8003 stays even though its input "x" could
    // not be read, which is why the first child has an unset input.
    ASSERT_EQ(auxes->getChildren().size(), 2);
    EXPECT_EQ(text(auxes->getChildren()[0], "input"), QStringLiteral("<unset>"));
    ProfileNode* counters = child(tree.rootNode(), QStringLiteral("Counters"));
    // "0x" does not count as the number 0; if it did, there would be two elements for the first
    // clock.
    ASSERT_EQ(counters->getChildren().size(), 1);
    ProfileNode* counter = counters->getChildren()[0];
    EXPECT_EQ(counter->itemName(), QStringLiteral("Counter 1"));
    EXPECT_EQ(counter->groupName(), QStringLiteral("Output"));
    EXPECT_TRUE(counter->supported());
    EXPECT_EQ(text(counter, "mode"), QStringLiteral("<unset>"));
    // Each attribute that was dropped must still be named, so the user learns why it was not
    // restored.
    const QString reports = tree.reports().join('\n');
    for (const char* failed : {"'rate' property", "'saturation' property", "'input' property", "'mode' property"})
        EXPECT_TRUE(reports.contains(QLatin1String(failed))) << failed << ": " << reports.toStdString();

    // The restore reaches the second colour generator past the camera between the two, and only
    // the attributes that were read.
    s.sim().ClearRecording();
    // The same tree goes on to the switcher, cost first and then the transfer, so what is sent
    // comes from the nodes examined above.
    tree.calcCost();
    tree.toApi(QString(), nullptr);
    // Input 2003 is the second colour generator, and 45 is the hue the file gives for index 1.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        double hue = 0;
        COMPtr<IVynSwitcherInputColor> c = video::color(s.root(), 2003);
        return c && c->GetHue(&hue) == S_OK && hue == 45.0;
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        int64_t source = 0;
        COMPtr<IVynSwitcherInputAux> a = video::aux(s.root(), 8002);
        return a && a->GetInputSource(&source) == S_OK && source == 3;
    }));
    // The counts below include a zero, which holds only once the commands sent so far have
    // arrived.
    ASSERT_TRUE(s.commandsArrived());
    // The unreadable rate must not be sent, not even as a default. The single CDsG below is the
    // clip of 20, which was read.
    EXPECT_EQ(s.sim().atomCount(sim::FourCC("CDsR")), 0u);
    EXPECT_EQ(s.sim().atomCount(sim::FourCC("CDsG")), 1u);
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CClV")))
        EXPECT_EQ(a.bytes[9], 1) << "only the second colour generator";
}

// Two of the four attributes carry values the library turns down, a source 9999 and a rate of 300.
// The other two are good, so the test shows that a refusal does not stop the rest of the element.
TEST(VideoAreasRestore, ValuesTheLibraryRefusesFailOnlyTheirAttribute)
{
    QTemporaryDir dir;
    testsupport::SimSession s(full());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("refused.xml"));
    writeFile(path, profile("<DownstreamKeys><DownstreamKey index=\"0\" fillSource=\"9999\" rate=\"300\" "
                            "keySource=\"3\" onAir=\"True\"/></DownstreamKeys>"));
    s.sim().ClearRecording();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("'DownstreamKey[0]' node 'fillSource' property"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'DownstreamKey[0]' node 'rate' property"))) << all.toStdString();
    // keySource is accepted and must not be named, although it belongs to the same element as the
    // refused ones.
    EXPECT_FALSE(all.contains(QStringLiteral("'keySource'"))) << all.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The file's keySource is read back as the key's cut input. The on-air state is applied
        // last, so finding it set shows that the refusals before it did not end the restore.
        int64_t cut = 0;
        bool onAir = false;
        COMPtr<IVynSwitcherDownstreamKey> d = video::dsk(s.root(), 0);
        return d && d->GetInputCut(&cut) == S_OK && cut == 3 && d->GetOnAir(&onAir) == S_OK && onAir;
    }));
}

// Key 1 (index 0) has incomplete data: a sampled colour without sampledCb and fly parameters
// without a rotation. Key 2 is complete in those points. Comparing the two shows what an
// incomplete group holds back and what still goes through.
TEST(KeyParamsRestore, TheChromaNodeTheKeyLacksActsNotAndARotationOrSampledColourMissingIsReported)
{
    QTemporaryDir dir;
    testsupport::SimSession s(full());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("keys.xml"));
    writeFile(path,
              profile("<MixEffectBlocks><MixEffectBlock index=\"0\"><Keys><Key index=\"0\">"
                      "<LumaParameters clip=\"30\"/>"
                      "<ChromaParameters hue=\"90\" gain=\"10\"/>"
                      "<AdvancedChromaParameters foregroundLevel=\"40\" sampledY=\"0.5\" sampledCr=\"0.1\"/>"
                      "<FlyParameters xSize=\"0.25\"/>"
                      "</Key><Key index=\"1\"><AdvancedChromaParameters keyEdge=\"20\" sampledY=\"0.0625\" "
                      "sampledCb=\"-0.25\" sampledCr=\"0.125\"/><FlyParameters rotation=\"90\"/></Key>"
                      "</Keys></MixEffectBlock></MixEffectBlocks>"));
    s.sim().ClearRecording();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    // The three parts of the sampled colour are reported in one message, because they are set
    // together: when one is missing, the two present ones are not sent either.
    EXPECT_TRUE(all.contains(QStringLiteral("'AdvancedChromaParameters' node 'sampledY' and 'sampledCb' and 'sampledCr' properties")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'FlyParameters' node 'rotation' property"))) << all.toStdString();
    // The file has simple chroma parameters for a key with the advanced keyer. They are passed
    // over in silence, which lets one profile hold the parameters of either keyer.
    EXPECT_FALSE(all.contains(QStringLiteral("'ChromaParameters'"))) << all.toStdString();
    // The luma setting of key 1 shows that its commands have begun to arrive; the counts of zero
    // below would otherwise be met too early.
    ASSERT_TRUE(s.sim().WaitUntil([&] { return s.sim().atomCount(sim::FourCC("CKLm")) >= 1; }, sim::Millis(3000)));
    ASSERT_TRUE(s.commandsArrived());
    // Nothing of the plain chroma keyer; of key 1's advanced one nothing but the refusal, of key
    // 2's the sampled colour and the key edge.
    EXPECT_EQ(s.sim().atomCount(sim::FourCC("CKCk")), 0u);
    // Collect the key numbers, counted from 0, to which each kind of command was sent. The number
    // sits in byte 11 of CACK and in byte 10 of CACC.
    std::vector<int> keyers, sampled;
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CACK")))
        keyers.push_back(a.bytes[11]);
    // The same code can carry other settings, so only atoms whose byte 8 is 0xE0 are taken as a
    // sampled colour.
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CACC")))
        if (a.bytes[8] == 0xE0)
            sampled.push_back(a.bytes[10]);
    // Key 1 has a foregroundLevel of 40 in the file, and even this must not go out: the incomplete
    // sampled colour holds back the whole advanced chroma node of that key.
    EXPECT_EQ(keyers, (std::vector<int>{1})) << "the key edge of key 2 only";
    EXPECT_EQ(sampled, (std::vector<int>{1})) << "the sampled colour of key 2 only";
    // Key 2's rotation went out as 90 degrees.
    COMPtr<IVynSwitcherKeyFlyParameters> fly = video::fly(s.root(), 1);
    ASSERT_TRUE(fly);
    // The value goes through the library and back, so this also shows that the profile's degrees
    // are not converted on the way.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        double degrees = 0;
        return fly->GetRotation(&degrees) == S_OK && degrees == 90.0;
    }));
    // Key 1's fly size arrived although its rotation was missing.
    COMPtr<IVynSwitcherKeyFlyParameters> fly1 = video::fly(s.root(), 0);
    // 0.25 can be held exactly in binary, which is why a plain comparison will do here.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        double x = 0;
        return fly1->GetSizeX(&x) == S_OK && x == 0.25;
    }));
}

} // namespace
