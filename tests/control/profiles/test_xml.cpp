// The file walks: golden profiles written byte for byte, checked by xmllint and xmlstarlet, read
// back into equal trees; the reading rules on small snippets; broken files; cancelling.
#include "OutsideTool.h"
#include "ProfileCallback.h"
#include "ProfileTestTrees.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The folder macro is joined to the text beside it at compile time, so the build has to define it
// as a quoted string literal.
QString goldenPath(const char* name)
{
    return QStringLiteral(IXOR_TEST_DATA_DIR "/profiles/%1").arg(QLatin1String(name));
}

// A file that can't be opened gives an empty array, just as an empty file does. Callers assert
// that a golden file isn't empty, so a missing one fails there and is never compared.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Runs a tool with arguments; its standard output, or a null array when it cannot run or fails.
QByteArray runTool(const QString& program, const QStringList& args, QString* error)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        *error = program + QStringLiteral(" is not installed (scripts/install-deps)");
        return QByteArray();
    }
    const outsidetool::Result r = outsidetool::run(exe, args, outsidetool::within(30000));
    if (!r) {
        *error = QString::fromStdString(r.why);
        return QByteArray();
    }
    const QByteArray out = r.out;
    // A null array means failure to the callers, but a tool may succeed and print nothing, as
    // xmllint does with --noout. Such a null output becomes an empty array that isn't null.
    return out.isNull() ? QByteArray("") : out;
}

// Keeps the reported values in their order, so a test can check the range of each and which one
// came last.
struct Progress : ProfileCallback {
    QList<float> values;
    void profileProgress(float v) override { values << v; }
};

class ProfileXmlGolden : public ::testing::Test {
protected:
    // An ASSERT in here leaves just this function, not the calling test, which goes on to its next
    // check. The arrays are compared as strings so that a failure prints the text.
    void expectGolden(const QByteArray& bytes, const char* name)
    {
        // IXOR_PROFILE_GOLDEN_OUT=<folder> writes what the walk produced, for review.
        const QByteArray out = qgetenv("IXOR_PROFILE_GOLDEN_OUT");
        // Comes before the golden file is read, so the output is also written when that file is
        // missing or differs; that is the way to get a first copy of a new one.
        if (!out.isEmpty()) {
            QFile f(QDir(QString::fromLocal8Bit(out)).filePath(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
        const QByteArray golden = readAll(goldenPath(name));
        ASSERT_FALSE(golden.isEmpty()) << name;
        EXPECT_EQ(bytes.toStdString(), golden.toStdString()) << name;
    }

    // xmllint on the written bytes; returns the file's path in the temporary folder.
    QString lint(const QByteArray& bytes, const char* name)
    {
        // The checks in this method are EXPECT ones because an ASSERT can't be used in a function
        // that returns a value.
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Another process opens the file next, so the buffered bytes have to be on disk by now.
        f.close();
        QString error;
        const QByteArray out = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, &error);
        EXPECT_FALSE(out.isNull()) << error.toStdString();
        return path;
    }

    // Evaluates an XPath expression with xmlstarlet in text mode, which prints plain characters
    // and no entities. Expected values are therefore written unescaped, with & and not &amp;.
    std::string sel(const QString& path, const QString& xpath)
    {
        QString error;
        const QByteArray out =
            runTool(QStringLiteral("xmlstarlet"), {QStringLiteral("sel"), QStringLiteral("-T"), QStringLiteral("-t"), QStringLiteral("-v"), xpath, path},
                    &error);
        EXPECT_FALSE(out.isNull()) << error.toStdString();
        return out.toStdString();
    }

    // The test framework makes a new fixture for each test, so each has a folder of its own, which
    // is removed together with the fixture.
    QTemporaryDir dir;
};

TEST_F(ProfileXmlGolden, FilledProfileWritesTheGoldenFileAndReadsBackEqual)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeFilled(tree, 3);
    int32_t result = -1;
    Progress progress;
    const QByteArray bytes = sample::write(tree, &result, &progress);
    EXPECT_EQ(result, kProfileOk);
    expectGolden(bytes, "sample.xml");
    ASSERT_FALSE(progress.values.isEmpty());
    for (float v : progress.values) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_EQ(progress.values.last(), 1.0f);

    // An independent reader sees the values, the clones after the fixed child and no empty node.
    const QString path = lint(bytes, "sample.xml");
    // The fixed child Routing is the first element of Inputs and the three clones follow it. XPath
    // counts from 1 and Input[2] counts Input elements alone, so it is the second clone although
    // it is the third child.
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Inputs/Input)")), "3");
    EXPECT_EQ(sel(path, QStringLiteral("name(/Profile/Inputs/*[1])")), "Routing");
    EXPECT_EQ(sel(path, QStringLiteral("/Profile/Inputs/Input[2]/@name")), "Camera 2 & <1>");
    // An XML parser turns a raw line break or tab in an attribute into a space. Getting both back
    // from an outside reader shows that they were written as character references.
    EXPECT_EQ(sel(path, QStringLiteral("/Profile/Settings/@label")),
              QStringLiteral("Line 1\nTab\there \"quoted\" <&> caf\u00e9 \u65e5\u672c").toStdString());
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Empty)")), "0");
    // Counted rather than read as text, since the text of an absent attribute and of an empty one
    // look the same: "none" must be present and "unset" absent.
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Settings/@none)")), "1");
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Settings/@unset)")), "0");
    EXPECT_EQ(sel(path, QStringLiteral("/Profile/Channel[2]/@level")), "-12.5");

    // The round trip is checked twice: by comparing the trees, and by writing the second one again
    // and comparing bytes, which would also show a difference that equals() doesn't look at.
    ProfileTree back(QStringLiteral("Profile"));
    sample::makeEmpty(back);
    QXmlStreamReader reader(bytes);
    ASSERT_TRUE(back.fromXml(QStringLiteral("sample.xml"), reader));
    EXPECT_FALSE(back.readError().failed) << back.readError().message.toStdString();
    EXPECT_TRUE(back.equals(&tree));
    EXPECT_TRUE(back.rootNode()->supported());
    EXPECT_EQ(sample::write(back).toStdString(), bytes.toStdString());
    // Index 0 of the collection is the fixed Routing, so the clones start at 1 and the third input
    // is at 3.
    EXPECT_EQ(sample::inputs(back)->getChildren().at(3)->itemName(), QStringLiteral("Input 3"));
}

// Three nodes are taken out, each by its own flag, while a sibling of the same name stays: the
// first Channel and the second Input are still expected, so leaving out goes by node and not by
// name.
TEST_F(ProfileXmlGolden, UnloadedEmptyAndDisabledNodesAreLeftOut)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeFilled(tree, 2);
    QList<ProfileNode*> children = tree.rootNode()->getChildren();
    children.at(0)->setEnabled(false);                            // Settings
    children.at(2)->setFlags(ProfileNode::kEnabled);              // second Channel: not loaded
    sample::inputs(tree)->getChildren().at(1)->setEnabled(false); // first Input
    const QByteArray bytes = sample::write(tree);
    expectGolden(bytes, "sparse.xml");
    lint(bytes, "sparse.xml");
}

TEST_F(ProfileXmlGolden, HooksAndUnwritableProperties)
{
    // A negative hook and a positive hook leave their node out; an enumeration value missing
    // from its table leaves only its attribute out and fails the node.
    ProfileTree tree(QStringLiteral("Profile"));
    // In the list used below, child 0 is Settings and children 1 and 2 are the two Channels, so
    // the negative and the positive hook result each get a Channel.
    sample::makeFilled(tree, 2);
    QList<ProfileNode*> children = tree.rootNode()->getChildren();
    static_cast<TestNode*>(children.at(1))->toXmlResult = kProfileFailed;
    static_cast<TestNode*>(children.at(2))->toXmlResult = 1;
    auto* settings = static_cast<TestNode*>(children.at(0));
    // The value 9 has no row in the table of "mode", so it can't be turned into text. The reports
    // are searched for this property further down.
    static_cast<ProfilePropertyU32*>(settings->getProperty(QStringLiteral("mode")))->setValue(9u);
    // A hook may disable its own node.
    static_cast<TestNode*>(sample::inputs(tree)->getChildren().at(1))->onToXml = [](TestNode& n) {
        n.setEnabled(false);
    };
    int32_t result = -1;
    const QByteArray bytes = sample::write(tree, &result);
    EXPECT_EQ(result, kProfileOk) << "a failing child never fails its parent";
    expectGolden(bytes, "hooks.xml");
    lint(bytes, "hooks.xml");
    // A failure below the root doesn't show in the result of the write, so the reports are where
    // it has to be found.
    EXPECT_TRUE(tree.reports().contains(QStringLiteral("Error(s) occurred when writing 'Settings' node 'mode' property to XML.")));
    EXPECT_TRUE(tree.reports().contains(QStringLiteral("Error(s) occurred when writing 'Channel' node to XML.")));

    // Here the root itself holds the value without a row. There is no parent to absorb the
    // failure, so it becomes the result of the whole write.
    int32_t own = 0;
    ProfileTree single(QStringLiteral("Profile"));
    auto* bad = new ProfilePropertyEnum(QStringLiteral("product"), sample::kProducts, 2);
    bad->setValue(1u);
    single.rootNode()->appendProperty(bad);
    single.setUp();
    single.rootNode()->loadArtificially();
    sample::write(single, &own);
    EXPECT_EQ(own, kProfileFailed);
}

TEST_F(ProfileXmlGolden, CancelledWriteStopsHalfWayAndStaysWellFormed)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeFilled(tree, 4);
    // The first Channel's hook cancels: its element is opened, then every walk returns 1.
    static_cast<TestNode*>(tree.rootNode()->getChildren().at(1))->onToXml = [&tree](TestNode&) { tree.cancel(); };
    // Starts at 0, so the 1 expected below can only have been set by the write.
    int32_t result = 0;
    const QByteArray bytes = sample::write(tree, &result);
    EXPECT_EQ(result, 1);
    expectGolden(bytes, "cancelled.xml");
    const QString path = lint(bytes, "cancelled.xml");
    // The tree has two Channels and then Inputs. The write is cancelled inside the first Channel,
    // so the second one and the collection after it are never opened, yet the elements already
    // open are closed properly, which xmllint has just confirmed.
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Channel)")), "1");
    EXPECT_EQ(sel(path, QStringLiteral("count(/Profile/Inputs)")), "0");
}

// Every complete golden profile read into a fresh tree writes the same bytes again. (The
// cancelled one is incomplete by design: its open Channel has nothing to write.)
TEST(ProfileXmlReadBack, GoldenProfilesWriteTheSameBytesAgain)
{
    for (const char* name : {"sample.xml", "sparse.xml", "hooks.xml"}) {
        SCOPED_TRACE(name);
        const QByteArray golden = readAll(goldenPath(name));
        ASSERT_FALSE(golden.isEmpty());
        // A new tree for each file, so nothing read from one golden profile can turn up in the
        // bytes of the next.
        ProfileTree tree(QStringLiteral("Profile"));
        sample::makeEmpty(tree);
        QXmlStreamReader reader(golden);
        ASSERT_TRUE(tree.fromXml(QLatin1String(name), reader));
        EXPECT_FALSE(tree.readError().failed);
        EXPECT_EQ(sample::write(tree).toStdString(), golden.toStdString());
    }
}

// --- reading rules ------------------------------------------------------------------------------

// A property that appends another one to its node when it is read.
class GrowingProperty : public ProfilePropertyU32 {
public:
    explicit GrowingProperty(ProfileNode* node)
        : ProfilePropertyU32(QStringLiteral("count"))
        , m_node(node)
    {
    }
    // The base class parses first, and a text it refuses adds nothing. For <Grow extra='5'
    // count='1'/> the node starts with "count" alone; reading it appends "extra", which must then
    // get its 5 in the same pass, although that attribute stands first in the element.
    bool fromSerial(const QString& text) override
    {
        if (!ProfilePropertyU32::fromSerial(text))
            return false;
        // Appends to the list that the reader is working through at that moment, so the reader
        // must cope with a list that grows under it. Each successful read adds one more property.
        m_node->appendProperty(new ProfilePropertyU32(QStringLiteral("extra")));
        return true;
    }

private:
    ProfileNode* m_node;
};

TestNode* withU32(const QString& name, const QString& key)
{
    // The key is captured by value, because the callback is kept by the node and may run after the
    // argument passed in here is gone.
    return new TestNode(name, nullptr, [key](TestNode& n) { n.appendProperty(new ProfilePropertyU32(key)); });
}

// Root (majorVersion, product), Pair, Pair, Box (fixed Item and Inner, templates Item, Null,
// Declines), Skip (v, then a skipping input), Grow.
void buildRules(ProfileTree& tree)
{
    ProfileNode* root = tree.rootNode();
    root->appendProperty(new ProfilePropertyU32(QStringLiteral("majorVersion")));
    root->appendProperty(new ProfilePropertyQString(QStringLiteral("product")));
    root->appendChild(withU32(QStringLiteral("Pair"), QStringLiteral("v")));
    root->appendChild(withU32(QStringLiteral("Pair"), QStringLiteral("v")));
    root->appendChild(new TestNode(QStringLiteral("Box"), nullptr, [](TestNode& n) {
        // Item is on purpose both a fixed child and, below, a template, so that a row can show
        // which of them an Item element goes to. Inner has no template and is matched as a fixed
        // child.
        n.appendChild(withU32(QStringLiteral("Item"), QStringLiteral("v")));
        n.appendChild(withU32(QStringLiteral("Inner"), QStringLiteral("v")));
        // A null pointer that still has the collection's type, which a bare nullptr passed to
        // makeItemTemplate would not carry.
        FakeCollection* none = nullptr;
        n.appendChildTemplate(makeItemTemplate(QStringLiteral("Item"), QStringLiteral("Item"), none, nullptr, [](TestNode& i) {
            i.appendProperty(new ProfilePropertyU32(QStringLiteral("v")));
        }));
        // This template is given no factory, so it has no clone to offer for its element; the
        // Declines template below does make a clone, but one whose set-up returns 1. Both elements
        // are expected to be dropped with their content.
        n.appendChildTemplate(new TestNode(QStringLiteral("Null")));
        auto* declines = new TestNode(QStringLiteral("Declines"));
        declines->factory = [] {
            auto* d = new TestNode(QStringLiteral("Declines"));
            d->setUpResult = 1;
            return d;
        };
        n.appendChildTemplate(declines);
    }));
    root->appendChild(new TestNode(QStringLiteral("Skip"), nullptr, [](TestNode& n) {
        // The order matters: "v" comes before the input, so with src='cam' the value 4 has already
        // been stored when the node is given up, and the expected text is Skip{v=4} with no flags.
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("v")));
        n.appendProperty(new ProfilePropertyInput(QStringLiteral("src"), true));
    }));
    root->appendChild(new TestNode(QStringLiteral("Grow"), nullptr, [](TestNode& n) {
        n.appendProperty(new GrowingProperty(&n));
    }));
}

// Name, L (loaded) and S (supported), set properties, and the children that hold anything.
QString describe(ProfileNode* node)
{
    QString out = node->name();
    // The brackets appear only when a flag is set. "[L]" is a node that was read but whose hook,
    // or whose parent's hook, did not return success; a name without brackets is a node that was
    // never finished.
    if (node->loaded() || node->supported())
        out += QStringLiteral("[%1%2]").arg(node->loaded() ? "L" : "", node->supported() ? "S" : "");
    QStringList props;
    for (ProfileProperty* p : node->getProperties()) {
        QString text;
        // A property that is set but can't be turned into text is left out just like an unset one.
        if (p->isSet() && p->toSerial(text))
            props << p->key() + "=" + text;
    }
    if (!props.isEmpty())
        out += "{" + props.join(",") + "}";
    QStringList kids;
    for (ProfileNode* c : node->getChildren()) {
        const QString d = describe(c);
        // A child described by its bare name has no flag, no value and no descendant worth
        // showing, so it is dropped. That keeps the expected strings short: a tree that read
        // nothing is just "Profile", although Box, Skip and the others are in it.
        if (d != c->name())
            kids << d;
    }
    if (!kids.isEmpty())
        out += "(" + kids.join(" ") + ")";
    return out;
}

TEST(ProfileXmlReading, RulesOnSmallSnippets)
{
    // The member "tree" is the text that describe() must give after the read. An empty "tweak"
    // leaves the tree as buildRules made it.
    struct Case {
        const char* label;
        const char* xml;
        const char* tree;
        std::function<void(ProfileTree&)> tweak;
    };
    // The first row, traced: v='1' goes to the first Pair; the Pair inside Junk is skipped
    // together with Junk; v='2' goes to the second Pair; v='3' finds no Pair left and is ignored.
    // Hence two Pairs holding 1 and 2.
    const std::vector<Case> cases = {
        {"same-name fixed children in order, whatever lies between",
         "<Profile><Pair v='1'/><Junk><Pair v='9'/></Junk>text<!-- c --><Pair v='2'/><Pair v='3'/></Profile>",
         "Profile[LS](Pair[LS]{v=1} Pair[LS]{v=2})", {}},
        {"attributes in any order, extra ones ignored",
         "<Profile extra='1' product='P' majorVersion='2' majorVersionX='3'/>", "Profile[LS]{majorVersion=2,product=P}", {}},
        {"first attribute of a key wins", "<Profile product='a' xmlns:q='urn:q' q:product='b'/>", "Profile[LS]{product=a}", {}},
        {"prolog and elements before the profile are passed over",
         "<?xml version='1.0'?><!-- c --><Wrapper><Other/><Profile majorVersion='3'/></Wrapper>",
         "Profile[LS]{majorVersion=3}", {}},
        {"a template wins over a fixed child; a missing index is no drop",
         "<Profile><Box><Item index='0' v='5'/><Item v='6'/><Inner v='1'/></Box></Profile>",
         "Profile[LS](Box[LS](Inner[LS]{v=1} Item[LS]{index=0,v=5} Item[LS]{v=6}))", {}},
        {"an unreadable index drops its element with its content",
         "<Profile><Box><Item index='x' v='1'><Inner v='7'/></Item><Item index='1' v='2'/></Box></Profile>",
         "Profile[LS](Box[LS](Item[LS]{index=1,v=2}))", {}},
        {"a template without clones or with a declining clone drops the element whole",
         "<Profile><Box><Null><Inner v='1'/></Null><Declines><Inner v='2'/></Declines><Inner v='3'/></Box></Profile>",
         "Profile[LS](Box[LS](Inner[LS]{v=3}))", {}},
        {"unknown elements are skipped with their content",
         "<Profile><Unknown><Pair v='7'/></Unknown><Pair v='1'/></Profile>", "Profile[LS](Pair[LS]{v=1})", {}},
        {"an unreadable value is left unset", "<Profile majorVersion='x' product=''><Pair v='-1'/></Profile>",
         "Profile[LS]{product=}(Pair[LS])", {}},
        {"an abandoned fixed child stays unloaded with what it read", "<Profile><Skip v='4' src='cam'/></Profile>",
         "Profile[LS](Skip{v=4})", {}},
        {"a readable skipping input", "<Profile><Skip v='4' src='12'/></Profile>", "Profile[LS](Skip[LS]{v=4,src=12})", {}},
        {"properties appended while reading are read in the same pass", "<Profile><Grow extra='5' count='1'/></Profile>",
         "Profile[LS](Grow[LS]{count=1,extra=5})", {}},
        {"a failing hook leaves the node and its children unsupported",
         "<Profile><Box><Inner v='1'/></Box></Profile>", "Profile[LS](Box[L](Inner[L]{v=1}))",
         [](ProfileTree& t) { static_cast<TestNode*>(t.rootNode()->getChildren().at(2))->fromXmlResult = kProfileFailed; }},
        {"a positive hook leaves the node unsupported", "<Profile><Pair v='1'/></Profile>", "Profile[LS](Pair[L]{v=1})",
         [](ProfileTree& t) { static_cast<TestNode*>(t.rootNode()->getChildren().at(0))->fromXmlResult = 1; }},
        {"a disabled node is still read by name", "<Profile><Pair v='1'/></Profile>", "Profile[LS](Pair[LS]{v=1})",
         [](ProfileTree& t) { t.rootNode()->getChildren().at(0)->setEnabled(false); }},
        {"no profile element reads nothing", "<Other majorVersion='2'/>", "Profile", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row builds its own tree, because the tweaks change nodes for good and values read
        // by one row would show up in the next.
        ProfileTree tree(QStringLiteral("Profile"));
        buildRules(tree);
        ASSERT_TRUE(tree.setUp());
        if (c.tweak)
            c.tweak(tree);
        QXmlStreamReader reader(QByteArray(c.xml));
        EXPECT_TRUE(tree.fromXml(QStringLiteral("rules.xml"), reader));
        EXPECT_FALSE(tree.readError().failed) << tree.readError().message.toStdString();
        EXPECT_EQ(describe(tree.rootNode()).toStdString(), c.tree);
    }
}

// A value accepted from older files that is never written back.
class ReadOnlyProperty : public ProfilePropertyU32 {
public:
    ReadOnlyProperty() : ProfilePropertyU32(QStringLiteral("old")) {}
    // Returns true although nothing is written, since leaving the value out is intended and must
    // not count as a failed write.
    bool toXml(QXmlStreamWriter&) override { return true; }
    // Tells the writing side that this value puts nothing into the file even while it is set.
    // Without it, an element holding just this value would look as if it had something to write.
    bool isWritten() const override { return false; }
};

TEST(ProfileXmlReading, AnElementHoldingOnlyAnOldValueIsNotWrittenBack)
{
    ProfileTree tree(QStringLiteral("Profile"));
    ProfileNode* root = tree.rootNode();
    root->appendProperty(new ProfilePropertyU32(QStringLiteral("majorVersion")));
    root->appendChild(new TestNode(QStringLiteral("Settings"), nullptr, [](TestNode& n) {
        n.appendProperty(new ReadOnlyProperty);
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("v")));
    }));
    ASSERT_TRUE(tree.setUp());
    QXmlStreamReader reader(QByteArray("<Profile majorVersion='2'><Settings old='7'/></Profile>"));
    ASSERT_TRUE(tree.fromXml(QStringLiteral("old.xml"), reader));
    ASSERT_TRUE(root->getChildren().at(0)->getProperty(QStringLiteral("old"))->isSet()) << "kept for whoever moves it";
    // "old" is set but not written, and "v" was never set, so Settings would be an empty element.
    // The root's own attribute has to survive its omission.
    const QByteArray written = sample::write(tree);
    EXPECT_FALSE(written.contains("Settings")) << written.toStdString();
    EXPECT_TRUE(written.contains("majorVersion=\"2\"")) << written.toStdString();
}

// An element whose one value (as read from the switcher) has no row in its table, alone and
// inside an otherwise empty parent: left out and reported, and a save read back saves the same.
TEST(ProfileXmlReading, AnElementWhoseOnlyValueIsMissingFromItsTableIsLeftOut)
{
    // Used for the tree that is written and for the one that reads the result, so both have the
    // same shape and a difference between the two saves can only come from the values.
    auto build = [](ProfileTree& tree) {
        ProfileNode* root = tree.rootNode();
        root->appendProperty(new ProfilePropertyU32(QStringLiteral("majorVersion")));
        root->appendChild(new TestNode(QStringLiteral("Settings"), nullptr, [](TestNode& n) {
            n.appendProperty(new ProfilePropertyEnum(QStringLiteral("mode"), sample::kModes, 2));
        }));
        root->appendChild(new TestNode(QStringLiteral("Box"), nullptr, [](TestNode& n) {
            n.appendChild(new TestNode(QStringLiteral("Keyer"), nullptr, [](TestNode& k) {
                k.appendProperty(new ProfilePropertyEnum(QStringLiteral("mode"), sample::kModes, 2));
            }));
        }));
        EXPECT_TRUE(tree.setUp());
    };
    ProfileTree tree(QStringLiteral("Profile"));
    build(tree);
    ProfileNode* root = tree.rootNode();
    root->loadArtificially();
    static_cast<ProfilePropertyU32*>(root->getProperty(QStringLiteral("majorVersion")))->setValue(2u);
    ProfileNode* settings = root->getChildren().at(0);
    ProfileNode* keyer = root->getChildren().at(1)->getChildren().at(0);
    // Nodes that aren't loaded are left out of a write anyway, which would hide what is tested
    // here, so each one is marked as loaded by hand.
    for (ProfileNode* n : {settings, root->getChildren().at(1), keyer})
        n->loadArtificially();
    // The enumeration property is set through its numeric base class, which takes a number without
    // a row in the table, as a switcher might deliver it.
    static_cast<ProfilePropertyU32*>(settings->getProperty(QStringLiteral("mode")))->setValue(7u);
    static_cast<ProfilePropertyU32*>(keyer->getProperty(QStringLiteral("mode")))->setValue(8u);

    const QByteArray first = sample::write(tree);
    EXPECT_FALSE(first.contains("Settings")) << first.toStdString();
    // Box has no property of its own and its one child, Keyer, ends up with nothing to write. The
    // omission must therefore pass up one level, or an empty Box element would be left in the
    // file.
    EXPECT_FALSE(first.contains("Box")) << first.toStdString();
    EXPECT_TRUE(first.contains("majorVersion=\"2\"")) << first.toStdString();
    EXPECT_TRUE(tree.reports().contains(QStringLiteral("Error(s) occurred when writing 'Settings' node 'mode' property to XML.")))
        << tree.reports().join('\n').toStdString();
    EXPECT_TRUE(tree.reports().contains(QStringLiteral("Error(s) occurred when writing 'Keyer' node 'mode' property to XML.")))
        << tree.reports().join('\n').toStdString();

    ProfileTree back(QStringLiteral("Profile"));
    build(back);
    QXmlStreamReader reader(first);
    ASSERT_TRUE(back.fromXml(QStringLiteral("left.xml"), reader));
    EXPECT_FALSE(back.readError().failed);
    // The values without a row are lost by the first save, so the trees may differ; what must hold
    // is that saving again changes nothing more.
    EXPECT_EQ(sample::write(back).toStdString(), first.toStdString());
}

TEST(ProfileXmlReading, BrokenFilesStopTheReaderAndSayWhere)
{
    const QByteArray golden = readAll(goldenPath("sample.xml"));
    ASSERT_FALSE(golden.isEmpty());
    struct Case {
        const char* label;
        QByteArray bytes;
        qint64 line; // 0: any
    };
    const std::vector<Case> cases = {
        {"truncated", golden.left(golden.size() / 2), 0},
        {"unclosed element", "<Profile>\n<Pair v='1'>\n</Profile>", 3},
        {"duplicate attribute", "<Profile>\n<Pair v='1' v='2'/></Profile>", 2},
        {"not UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profile product=\"\xff\xfe\x80\"/>", 0},
        {"not XML", "this is no profile\n", 1},
        {"empty", "", 0},
        {"binary", QByteArray("\x00\x01\x02\x03<Profile/>", 14), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProfileTree tree(QStringLiteral("Profile"));
        sample::makeEmpty(tree);
        QXmlStreamReader reader(c.bytes);
        // True even for broken input. A parse error is told through readError() alone; in the last
        // test of this file a cancelled read is what returns false.
        EXPECT_TRUE(tree.fromXml(QStringLiteral("broken.xml"), reader));
        const ProfileTree::ReadError& e = tree.readError();
        EXPECT_TRUE(e.failed);
        EXPECT_FALSE(e.message.isEmpty());
        // With 0 the place isn't checked; for the truncated row, for instance, it depends on where
        // the middle of the golden file falls.
        if (c.line) {
            EXPECT_EQ(e.line, c.line) << e.message.toStdString();
        }
        EXPECT_GE(e.column, 0);
        EXPECT_TRUE(tree.reports().join("").contains(QStringLiteral("XML read error")));
    }
}

TEST(ProfileXmlReading, FileReadingIsBounded)
{
    QTemporaryDir dir;
    ProfileTree missing(QStringLiteral("Profile"));
    // Unlike a parse error, a file that can't be opened or is too large makes the call itself
    // return false, and readError() is filled in as well.
    EXPECT_FALSE(missing.fromXmlFile(dir.filePath(QStringLiteral("none.xml"))));
    EXPECT_TRUE(missing.readError().failed);

    const QString big = dir.filePath(QStringLiteral("big.xml"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Gives the file a size one byte past the limit without having to write that much data.
        ASSERT_TRUE(f.resize(ProfileTree::kMaxFileBytes + 1));
    }
    ProfileTree tooBig(QStringLiteral("Profile"));
    EXPECT_FALSE(tooBig.fromXmlFile(big));
    EXPECT_TRUE(tooBig.readError().message.contains(QStringLiteral("larger")));

    // Repeated items past the cap stop the read with an error; those before it stay.
    ProfileTree source(QStringLiteral("Profile"));
    sample::makeFilled(source, 20);
    const QByteArray bytes = sample::write(source);
    ProfileTree capped(QStringLiteral("Profile"));
    sample::makeEmpty(capped);
    capped.setMaxCreatedNodes(5);
    QXmlStreamReader reader(bytes);
    EXPECT_TRUE(capped.fromXml(QString(), reader));
    EXPECT_TRUE(capped.readError().failed);
    // Routing is the 1, and the 5 are the clones made before the cap was reached; the other 15
    // inputs are not there.
    EXPECT_EQ(sample::inputs(capped)->getChildren().size(), 1 + 5);

    const QString good = dir.filePath(QStringLiteral("good.xml"));
    {
        // The inner block ends the life of the file object, which flushes and closes it before
        // fromXmlFile opens the same path.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ProfileTree fromFile(QStringLiteral("Profile"));
    sample::makeEmpty(fromFile);
    EXPECT_TRUE(fromFile.fromXmlFile(good));
    EXPECT_FALSE(fromFile.readError().failed);
    EXPECT_TRUE(fromFile.equals(&source));
}

// A tree whose "Input" items are at most three, each index once, and which counts the items made.
class LimitedTree : public ProfileTree {
public:
    LimitedTree() : ProfileTree(QStringLiteral("Profile")) {}
    ItemLimit itemLimit(const ProfileNode*, const ProfileNode* templ) const override
    {
        // The choice goes by the template's name, whichever collection holds it. For other
        // templates the general cap stands in as the limit, and the null key means that no
        // attribute has to be unique.
        return templ->name() == QLatin1String("Input") ? ItemLimit{3, "index"} : ItemLimit{kMaxCreatedNodes, nullptr};
    }
};

// The collection's limit is checked on the element, before its item is made: the fourth input,
// or a second one of an index ("01" is "1"), stops the read with the collection named, and no
// node is made for it. Items without the key are only counted.
TEST(ProfileXmlReading, ACollectionPastItsLimitOrOfOneIndexTwiceIsRefusedBeforeTheItemIsMade)
{
    const struct {
        const char* label;
        const char* items;
        // How often the template's factory ran. A node that was made and then thrown away would
        // raise this number, though it would not show in the tree.
        int made;
        const char* error;
    } cases[] = {
        {"three", "<Input index='0'/><Input index='1'/><Input/>", 3, nullptr},
        {"four", "<Input index='0'/><Input index='1'/><Input index='2'/><Input index='3'/>", 3,
         "Inputs holds more than 3 Input items"},
        {"one index twice", "<Input index='1'/><Input index='01'/><Input index='2'/>", 1,
         "Inputs holds two Input items of index 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LimitedTree tree;
        sample::makeEmpty(tree);
        int made = 0;
        auto* templ = static_cast<TestNode*>(sample::inputs(tree)->getChildTemplate(QStringLiteral("Input")));
        ASSERT_NE(templ, nullptr);
        // Replaced after makeEmpty, which creates the template, and before the read, which calls
        // the factory.
        templ->factory = [&made] {
            ++made;
            return sample::makeInput(false, 0);
        };
        const QByteArray xml = QByteArray("<Profile><Inputs>") + c.items + "</Inputs></Profile>";
        QXmlStreamReader reader(xml);
        EXPECT_TRUE(tree.fromXml(QString(), reader));
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(tree.readError().failed, c.error != nullptr);
        if (c.error) {
            EXPECT_TRUE(tree.readError().message.contains(QLatin1String(c.error))) << tree.readError().message.toStdString();
        }
    }
}

// Every node an item brings counts toward the read's cap, not only the item itself.
TEST(ProfileXmlReading, TheNodesBelowAnItemCountTowardTheCap)
{
    ProfileTree tree(QStringLiteral("Profile"));
    auto* area = new TestNode(QStringLiteral("Area"));
    auto* templ = new TestNode(QStringLiteral("Item"));
    templ->factory = [] {
        return new TestNode(QStringLiteral("Item"), nullptr, [](TestNode& n) {
            for (int i = 0; i < 9; ++i)
                n.appendChild(new TestNode(QStringLiteral("Part")));
        });
    };
    area->appendChildTemplate(templ);
    tree.rootNode()->appendChild(area);
    ASSERT_TRUE(tree.setUp());
    // Each Item brings itself and nine Parts, 10 nodes. Three items make 30, and a fourth would
    // make 40, past 35, so three stay. If just the items were counted, all four would fit and the
    // read would not fail.
    tree.setMaxCreatedNodes(35);
    QXmlStreamReader reader(QByteArray("<Profile><Area><Item/><Item/><Item/><Item/></Area></Profile>"));
    EXPECT_TRUE(tree.fromXml(QString(), reader));
    EXPECT_TRUE(tree.readError().failed);
    EXPECT_EQ(area->getChildren().size(), 3);
}

// Writes `bytes` as the profile file of `dir`, replacing the one before; its path.
QString writeProfile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("profile.xml"));
    // The file is closed, and so flushed, when this object goes out of scope on return, before the
    // caller opens the path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

// One tag, text, comment, CDATA section or instruction longer than the limit ends the read
// there with an error, whatever '<' it holds; what came before stays. Runs up to the limit read.
TEST(ProfileXmlReading, ALongRunEndsTheReadBeforeItIsHeld)
{
    ProfileTree source(QStringLiteral("Profile"));
    sample::makeFilled(source, 20);
    const QByteArray bytes = sample::write(source);
    // The extra bytes go in just before the root's closing tag, so the complete profile has been
    // read by the time the reader meets them.
    const int end = bytes.lastIndexOf("</Profile>");
    ASSERT_GT(end, 0);
    const int longRun = int(ProfileTree::kMaxTokenBytes) + 4096;
    // In comments, CDATA and instructions '<' is ordinary content, so the rows filled with it show
    // that it doesn't start a new run. The short runs, 29 bytes repeated longRun / 28 times,
    // exceed the limit together but not singly. The last comment is limit - 16 characters plus 7
    // for its marks, 9 bytes below the limit.
    const struct {
        const char* name;
        QByteArray insert;
        bool fails;
    } cases[] = {
        {"attribute", "<Unknown a=\"" + QByteArray(longRun, 'a') + "\"/>", true},
        {"text", "<Unknown>" + QByteArray(longRun, 't') + "</Unknown>", true},
        {"comment of '<'", "<!--" + QByteArray(longRun, '<') + "-->", true},
        {"CDATA of '<'", "<Unknown><![CDATA[" + QByteArray(longRun, '<') + "]]></Unknown>", true},
        {"instruction", "<?pi " + QByteArray(longRun, '<') + "?>", true},
        {"short runs", QByteArray("<Unknown a=\"x\">text</Unknown>").repeated(longRun / 28), false},
        {"a comment just inside the limit",
         "<!--" + QByteArray(int(ProfileTree::kMaxTokenBytes) - 16, '<') + "--><Unknown/>", false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeProfile(dir, bytes.left(end) + c.insert + bytes.mid(end));
        ProfileTree tree(QStringLiteral("Profile"));
        sample::makeEmpty(tree);
        EXPECT_TRUE(tree.fromXmlFile(path));
        EXPECT_EQ(tree.readError().failed, c.fails) << tree.readError().message.toStdString();
        if (c.fails) {
            EXPECT_TRUE(tree.readError().message.contains(QStringLiteral("longer than"))) << tree.readError().message.toStdString();
        }
        // Routing and the 20 inputs precede the inserted run, so they are expected whether the
        // read then fails or not.
        EXPECT_EQ(sample::inputs(tree)->getChildren().size(), 1 + 20);
        if (!c.fails) {
            // Inserted elements and comments that no node knows must leave no trace in the tree.
            EXPECT_TRUE(tree.equals(&source));
        }
    }
}

// Gives a0="", a1="" and so on, each with a leading space so that it can follow an element name
// directly. The names differ, so a tag built from them is refused for their number and not for a
// duplicate.
QByteArray attributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out;
}

// For depth 2 and the name U this gives <U><U>, the inside, </U></U>; depth 0 gives the inside
// alone.
QByteArray nested(const QByteArray& name, int depth, const QByteArray& inside = {})
{
    QByteArray open = "<" + name + ">";
    QByteArray close = "</" + name + ">";
    return open.repeated(depth) + inside + close.repeated(depth);
}

// An element of more attributes than any element of a profile has ends the read at once (the
// reader checks a tag's attributes against each other, in time that grows with their square);
// '=' inside a value or an element at the limit counts as it should.
TEST(ProfileXmlReading, AnElementOfTooManyAttributesIsRefusedAtOnce)
{
    const QByteArray root = "<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Extreme\">";
    const int limit = ProfileTree::kMaxAttributes;
    // In the row at the limit, label and gain are two attributes and limit - 2 are generated.
    // Counting the '=' inside either value would push it over, and taking the '>' in "a=b>c" for
    // the end of the tag would cut it short. The last row has four times the limit of '=' where no
    // attribute can be.
    const struct {
        const char* name;
        QByteArray body;
        bool fails;
    } cases[] = {
        {"90,000 attributes", "<Settings" + attributes(90000) + "/>", true},
        {"four such elements", ("<Unknown" + attributes(90000) + "/>").repeated(4), true},
        {"one past the limit", "<Settings" + attributes(limit + 1) + "/>", true},
        {"at the limit, '=' and '>' in values", "<Settings label=\"a=b>c\" gain='1=2'" + attributes(limit - 2) + "/>", false},
        {"'=' in text and comments", "<!--" + QByteArray(4 * limit, '=') + "--><Settings>" + QByteArray(4 * limit, '=') + "</Settings>", false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Routing comes after the tested body, so finding its mask of 7 shows that the read went
        // on correctly past it.
        const QString path = writeProfile(dir, root + c.body + "<Inputs><Routing mask=\"7\"/></Inputs></Profile>");
        ProfileTree tree(QStringLiteral("Profile"));
        sample::makeEmpty(tree);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(tree.fromXmlFile(path));
        // The time is part of the result: comparing 90,000 attributes with each other takes far
        // longer, so the count has to stop the read before the reader gets the whole tag.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(tree.readError().failed, c.fails) << tree.readError().message.toStdString();
        if (c.fails) {
            EXPECT_TRUE(tree.readError().message.contains(QStringLiteral("more than %1 attributes").arg(limit)))
                << tree.readError().message.toStdString();
        } else {
            ProfileProperty* mask = sample::inputs(tree)->getChildren().first()->getProperty(QStringLiteral("mask"));
            QVariant value;
            ASSERT_TRUE(mask && mask->value(value));
            EXPECT_EQ(value.toUInt(), 7u);
        }
    }
}

// Elements that no node reads count like the ones that a node reads: toward the depth bound and
// the node cap, wherever they are (around the root, in it, inside an area), so the read stops
// early instead of walking (and the reader holding) millions of them.
TEST(ProfileXmlReading, UnknownElementsCountTowardTheDepthBoundAndTheNodeCap)
{
    const int deep = ProfileTree::kMaxDepth;
    const QByteArray head = "<Profile majorVersion=\"2\">";
    const QByteArray tail = "<Inputs><Routing mask=\"7\"/></Inputs></Profile>";
    // Profile itself is one level, so deep - 1 nested elements reach the bound exactly and must
    // pass. The expected messages spell out 64 and 100000 and have to follow when a limit changes.
    // With 2 * cap + 2 siblings the cap is reached just before the middle of the text, as the
    // check on the offset needs.
    const struct {
        const char* name;
        QByteArray xml;
        const char* error;
    } cases[] = {
        {"a million nested in the root", head + nested("U", 1000000) + tail, "more than 64 deep"},
        {"nested in an area", head + "<Settings>" + nested("U", 100000) + "</Settings>" + tail, "more than 64 deep"},
        {"nested in a skipped item", head + "<Inputs><Input index='x'>" + nested("U", 100000) + "</Input></Inputs>" + tail,
         "more than 64 deep"},
        {"nested around the root", nested("Wrap", 100000, head + tail), "more than 64 deep"},
        {"siblings past the cap", head + QByteArray("<U/>").repeated(2 * ProfileTree::kMaxCreatedNodes + 2) + tail,
         "more than 100000 items"},
        {"siblings holding children", head + QByteArray("<U><V/><V/></U>").repeated(ProfileTree::kMaxCreatedNodes) + tail,
         "more than 100000 items"},
        {"nested to the bound", head + nested("U", deep - 1) + tail, nullptr},
        {"a few siblings", head + QByteArray("<U><V/></U>").repeated(1000) + tail, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileTree tree(QStringLiteral("Profile"));
        sample::makeEmpty(tree);
        QXmlStreamReader reader(c.xml);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(tree.fromXml(QString(), reader));
        EXPECT_EQ(tree.readError().failed, c.error != nullptr) << tree.readError().message.toStdString();
        if (c.error) {
            EXPECT_TRUE(tree.readError().message.contains(QLatin1String(c.error))) << tree.readError().message.toStdString();
            EXPECT_LT(reader.characterOffset(), c.xml.size() / 2) << "the read stopped early";
        } else {
            // Unknown elements create no nodes, so the collection still holds just its fixed
            // Routing.
            EXPECT_EQ(sample::inputs(tree)->getChildren().size(), 1);
        }
    }
}

// Another thread cancels while the read appends clones; the read stops and nothing races.
TEST(ProfileXmlReading, CancelFromAnotherThreadWhileClonesAreAppended)
{
    ProfileTree source(QStringLiteral("Profile"));
    // Enough items that the read is normally still under way when the main thread has seen 50 of
    // them.
    sample::makeFilled(source, 20000);
    const QByteArray bytes = sample::write(source);

    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeEmpty(tree);
    ProfileNode* collection = sample::inputs(tree);
    // Starts as true, so a false seen later can only come from the read.
    std::atomic<bool> result{true};
    std::atomic<bool> done{false};
    std::thread task([&] {
        QXmlStreamReader reader(bytes);
        result = tree.fromXml(QString(), reader);
        // Set after the result. It lets the waiting loop end at once if the read is over before 50
        // children were seen, and the deadline covers a read that makes no progress.
        done = true;
    });
    // Wait until clones are being appended, seen through the locked list copy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && collection->getChildren().size() < 50 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    tree.cancel();
    task.join();
    // Leaves out the fixed Routing, so this is the number of clones.
    const int read = collection->getChildren().size() - 1;
    // The read may have finished before the cancel reached it, and then its result is left
    // unchecked. With fewer clones than the source has, it was stopped on the way and must say so.
    if (read < 20000) {
        EXPECT_FALSE(result.load());
    }
    EXPECT_TRUE(collection->isCancelling());
    // The flag must be on every node of the collection, including clones appended around the
    // moment of the cancel; one that missed it would go on working in a tree that is being
    // stopped.
    for (ProfileNode* n : collection->getChildren())
        EXPECT_TRUE(n->isCancelling());
}

} // namespace
