// The switcher walks over recording test nodes: reading a fresh tree, and the staged restore.
#include "ProfileCallback.h"
#include "ProfileTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds small profile trees from nodes that log their calls, then checks the order in which a
// ProfileTree restores and reads them. The restore tests set the tree up and mark its nodes as
// loaded, then run toApi and compare the logged calls with a literal list. The read tests fill
// fake collections and let fromApi create the items. The log is shared by pointer between the
// nodes of a test, so one list shows the order across the whole tree. Reports, progress values and
// return codes are checked beside it.
struct Progress : ProfileCallback {
    QList<float> values;
    void profileProgress(float v) override { values << v; }
};

// An empty list passes here, so a test that needs at least one report has to check for that
// itself.
void expectWithinZeroAndOne(const Progress& p)
{
    for (float v : p.values) {
        EXPECT_FALSE(std::isnan(v));
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

// A node with recorded properties of the given stages, keyed "<name>.<stage>".
TestNode* staged(CallLog* log, const QString& name, unsigned int stage, QList<unsigned int> propertyStages,
                 TestNode::Build more = {})
{
    // The lambda captures by value, so the name, the stage list and the extra build step stay
    // valid when it runs after staged() has returned.
    auto* node = new TestNode(name, log, [=](TestNode& n) {
        for (unsigned int s : propertyStages) {
            auto* p = new RecU32(log, QStringLiteral("%1.%2").arg(name).arg(s));
            // The property's stage is independent of its node's stage. A stage 3 node with a stage
            // 0 property is therefore visited in two different passes.
            p->setStage(s);
            p->setValue(1u);
            n.appendProperty(p);
        }
        // Extra children are added after the properties, and an empty function is skipped.
        if (more)
            more(n);
    });
    node->setStage(stage);
    return node;
}

// Takes the place of a read from the switcher, since a restore passes over nodes that are not
// loaded. The recursion covers the children present at the time of the call, so the tests call it
// after setUp and change individual flags afterwards.
void loadAll(ProfileNode* node)
{
    node->loadArtificially();
    for (ProfileNode* c : node->getChildren())
        loadAll(c);
}

// Keeps hook and property entries alike, in logged order, and drops entries with another prefix,
// such as "fromApi".
QStringList restoreCalls(const CallLog& log)
{
    QStringList out;
    for (const QString& c : log.calls)
        if (c.startsWith(QLatin1String("toApi")))
            out << c;
    return out;
}

// The children are added in the order 7, 0, 3, so a plain walk in child order would log Seven
// first. Child sits under Zero and shares stage 3 with Three; it comes first because the walk goes
// down into Zero before it reaches Three.
TEST(ProfileRestore, HooksAndPropertiesRunInTheirOwnPasses)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Seven"), 7, {}));
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Zero"), 0, {2, 0}, [&log](TestNode& n) {
        n.appendChild(staged(&log, QStringLiteral("Child"), 3, {0}));
    }));
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Three"), 3, {}));
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    tree.calcCost();
    // Entries from building and setting up are dropped, so the list starts with the restore.
    log.calls.clear();
    Progress progress;
    tree.toApi(QStringLiteral("profile.xml"), &progress);
    EXPECT_EQ(restoreCalls(log), QStringList({
                                     "toApi Zero",     // pass 0: Zero's hook, then its stage-0 property
                                     "toApi Zero.0",
                                     "toApi Child.0",  //         a child's property of stage 0 before its hook
                                     "toApi Zero.2",   // pass 2
                                     "toApi Child",    // pass 3, in child order
                                     "toApi Three",
                                     "toApi Seven",    // pass 7
                                 }));
    expectWithinZeroAndOne(progress);
    ASSERT_FALSE(progress.values.isEmpty());
    EXPECT_EQ(progress.values.last(), 1.0f);
    EXPECT_TRUE(tree.reports().isEmpty());
}

// Key's hook returns 1 in pass 1. That skips the rest of its subtree for this pass: Key.1, Param
// and Param.1, which are all of stage 1 and get no later turn. Pass 2 visits Key again and writes
// Key.2.
TEST(ProfileRestore, PositiveHookSkipsOnlyThatPass)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    auto* key = staged(&log, QStringLiteral("Key"), 1, {1, 2}, [&log](TestNode& n) {
        n.appendChild(staged(&log, QStringLiteral("Param"), 1, {1}));
    });
    key->toApiResult = 1; // no key found in this pass
    tree.rootNode()->appendChild(key);
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    tree.calcCost();
    log.calls.clear();
    // An empty path and a null callback are accepted, so a restore can run without anyone
    // listening for progress.
    tree.toApi(QString(), nullptr);
    EXPECT_EQ(restoreCalls(log), QStringList({"toApi Key", "toApi Key.2"}));
    EXPECT_TRUE(tree.reports().isEmpty()) << "a positive result is no failure";
}

// Five siblings each meet a different obstacle, and the walk has to get past each of them.
// Failing's hook is logged but nothing beneath it, Prop loses one property, and the last three log
// nothing at all.
TEST(ProfileRestore, FailuresAreReportedAndTheWalkGoesOn)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    auto* failing = staged(&log, QStringLiteral("Failing"), 0, {0}, [&log](TestNode& n) {
        n.appendChild(staged(&log, QStringLiteral("Below"), 0, {0}));
    });
    failing->toApiResult = kProfileFailed;
    // Both properties get the name "Prop.0". The first is made to fail, so the second "toApi
    // Prop.0" in the log proves that a failed property does not stop the next one.
    auto* property = staged(&log, QStringLiteral("Prop"), 0, {0, 0});
    tree.rootNode()->appendChild(failing);
    tree.rootNode()->appendChild(property);
    auto* unsupported = staged(&log, QStringLiteral("Unsupported"), 0, {0}, [&log](TestNode& n) {
        n.appendChild(staged(&log, QStringLiteral("Hidden"), 0, {0}));
    });
    tree.rootNode()->appendChild(unsupported);
    auto* unloaded = staged(&log, QStringLiteral("Unloaded"), 0, {0});
    tree.rootNode()->appendChild(unloaded);
    auto* disabled = staged(&log, QStringLiteral("Disabled"), 0, {0});
    tree.rootNode()->appendChild(disabled);
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    // The cast holds because staged() appends RecU32 properties and nothing else. The property is
    // fetched after setUp, when the node has its properties.
    static_cast<RecU32*>(property->getProperties().at(0))->toApiResult = false;
    // Enabled and loaded, but without the supported bit: the node and its child Hidden are not
    // called, yet a report is expected.
    unsupported->setFlags(ProfileNode::kEnabled | ProfileNode::kLoaded);
    // Leaves out the loaded bit that loadAll gave the node, so this has to come after loadAll.
    unloaded->setFlags(ProfileNode::kEnabled);
    disabled->setEnabled(false);
    tree.calcCost();
    log.calls.clear();
    tree.toApi(QString(), nullptr);
    EXPECT_EQ(restoreCalls(log), QStringList({"toApi Failing", "toApi Prop", "toApi Prop.0",
                                              "toApi Prop.0"}));
    const QStringList reports = tree.reports();
    EXPECT_TRUE(reports.contains(QStringLiteral("Error(s) occurred when restoring 'Failing' node to the API.")));
    EXPECT_TRUE(reports.contains(QStringLiteral("Error(s) occurred when restoring 'Prop' node 'Prop.0' property to the API.")));
    EXPECT_TRUE(reports.contains(QStringLiteral("Error(s) occurred when restoring 'Unsupported' node to the API.")));
}

// Three nodes are walked: the root, Empty and Full. The expected cost is 2, because Empty is left
// out of it, so the raw ratios are 1/2, 2/2 and 3/2, and the last one is cut to 1.
TEST(ProfileRestore, ProgressIsClampedAndOneWithoutExpectedCost)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    // An empty node is walked (and counted) but was not expected.
    tree.rootNode()->appendChild(new TestNode(QStringLiteral("Empty"), &log));
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Full"), 0, {0}));
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    Progress noExpectation;
    tree.toApi(QString(), &noExpectation); // calcCost not called: expected 0
    // One report for each walked node; Full's property adds none of its own.
    ASSERT_EQ(noExpectation.values.size(), 3);
    for (float v : noExpectation.values)
        EXPECT_EQ(v, 1.0f);

    tree.calcCost();
    EXPECT_EQ(tree.getCostExpected(), 2.0f);
    Progress clamped;
    tree.toApi(QString(), &clamped);
    expectWithinZeroAndOne(clamped);
    EXPECT_EQ(clamped.values, QList<float>({0.5f, 1.0f, 1.0f}));
    // The count is 3 and not 6 after two restores, so each restore starts counting from zero.
    EXPECT_EQ(tree.getCostAccumulated(), 3.0f);
}

// Marker is the earlier sibling and starts in the same stage as Still. Without the move, pass 5
// would log Marker first. The expected order thus shows that stages are looked up as each pass
// runs and not collected beforehand.
TEST(ProfileRestore, StagesMovedInAnEarlierPassAreSeenLater)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Marker"), 5, {}));
    auto* pool = staged(&log, QStringLiteral("Pool"), 3, {}, [&log](TestNode& n) {
        n.appendChild(staged(&log, QStringLiteral("Still"), 5, {5}));
    });
    // In pass 3 the pool moves its still into stage 4, ahead of the marker's pass 5.
    pool->onToApi = [](TestNode& n) { n.getChildren().at(0)->setStageRecursively(4); };
    tree.rootNode()->appendChild(pool);
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    log.calls.clear();
    tree.toApi(QString(), nullptr);
    // "Still.5" keeps the name it was built with, although the property now runs in pass 4
    // together with its node.
    EXPECT_EQ(restoreCalls(log), QStringList({"toApi Pool", "toApi Still", "toApi Still.5", "toApi Marker"}));

    // The two nines must be gone afterwards: getStages replaces what the list held.
    QList<unsigned int> stages{9, 9};
    ProfileTree::getStages(stages);
    EXPECT_EQ(stages, QList<unsigned int>({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ProfileRestore, CancelStopsTheRemainingPasses)
{
    CallLog log;
    ProfileTree tree(QStringLiteral("Profile"));
    auto* first = staged(&log, QStringLiteral("First"), 0, {});
    tree.rootNode()->appendChild(first);
    tree.rootNode()->appendChild(staged(&log, QStringLiteral("Later"), 5, {}));
    ASSERT_TRUE(tree.setUp());
    loadAll(tree.rootNode());
    // The report after First's hook (the second one, after the root's) cancels the tree.
    struct Cancelling : ProfileCallback {
        ProfileTree* tree;
        int calls = 0;
        void profileProgress(float) override
        {
            // Cancels once, during pass 0, so Later's stage 5 is never reached.
            if (++calls == 2)
                tree->cancel();
        }
    } cancelling;
    // The pointer has no initial value and is used on the second report, so it is set before the
    // restore starts.
    cancelling.tree = &tree;
    log.calls.clear();
    tree.toApi(QString(), &cancelling);
    EXPECT_EQ(restoreCalls(log), QStringList({"toApi First"}));
}

// --- reading from the switcher ----------------------------------------------------------------

TEST(ProfileReadApi, TemplatesCreateItemsInTheSwitchersOrder)
{
    CallLog log;
    // The indices are deliberately unsorted, so items sorted by index would fail the test. The
    // collections are declared before the tree and so outlive it.
    FakeCollection stills{{3, 0, 2}};
    FakeCollection clips{{1}};
    ProfileTree tree(QStringLiteral("Profile"));
    auto* pool = new TestNode(QStringLiteral("Pool"), &log, [&](TestNode& n) {
        auto* count = new RecU32(&log, QStringLiteral("count"));
        count->apiValue = QVariant(7u);
        n.appendProperty(count);
        // No API value is given, so reading this property fails. It stays unset and is reported,
        // while fromApi still returns true.
        n.appendProperty(new RecU32(&log, QStringLiteral("missing")));
        n.appendChild(new TestNode(QStringLiteral("Folder"), &log));
        n.appendChildTemplate(makeItemTemplate(QStringLiteral("Still"), QStringLiteral("Still"), &stills, &log));
        n.appendChildTemplate(makeItemTemplate(QStringLiteral("Clip"), QStringLiteral("Clip"), &clips, &log));
    });
    tree.rootNode()->appendChild(pool);
    ASSERT_TRUE(tree.setUp());
    EXPECT_TRUE(tree.fromApi(QStringLiteral("p")));

    QStringList items;
    for (ProfileNode* c : pool->getChildren()) {
        // 99 marks a node without an index property, as with Folder. Items are named from index +
        // 1, so index 3 becomes "Still 4".
        unsigned int index = 99;
        if (auto* p = static_cast<ProfilePropertyU32*>(c->getProperty(QStringLiteral("index"))))
            p->value(index);
        items << QStringLiteral("%1:%2:%3").arg(c->name()).arg(index).arg(c->itemName());
        EXPECT_TRUE(c->loaded());
        EXPECT_FALSE(c->supported()) << "reading the switcher never sets the supported bit";
        EXPECT_EQ(c->tree(), &tree);
    }
    EXPECT_EQ(items, QStringList({"Folder:99:", "Still:3:Still 4", "Still:0:Still 1", "Still:2:Still 3", "Clip:1:Clip 2"}));
    EXPECT_TRUE(pool->loaded());
    unsigned int count = 0;
    EXPECT_TRUE(static_cast<ProfilePropertyU32*>(pool->getProperty(QStringLiteral("count")))->value(count));
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(pool->getProperty(QStringLiteral("missing"))->isSet());
    EXPECT_TRUE(tree.reports().contains(QStringLiteral("Error(s) occurred when getting 'Pool' node 'missing' property from the API.")));
    // The node hook runs before its properties, then children, then the templates' items.
    EXPECT_EQ(log.calls.mid(log.calls.indexOf(QStringLiteral("fromApi Pool")), 4),
              QStringList({"fromApi Pool", "fromApi count", "fromApi missing", "fromApi Folder"}));
}

TEST(ProfileReadApi, CollectionWithoutItemsNegativeAndPositiveHooks)
{
    CallLog log;
    FakeCollection none;
    ProfileTree tree(QStringLiteral("Profile"));
    auto* empty = new TestNode(QStringLiteral("Empty"), &log, [&](TestNode& n) {
        n.appendChildTemplate(makeItemTemplate(QStringLiteral("Item"), QStringLiteral("Item"), &none, &log));
        // No factory is set here, so no node can be made from this template. That is reported, and
        // Empty still ends up loaded.
        auto* nullTemplate = new TestNode(QStringLiteral("Null"), &log);
        n.appendChildTemplate(nullTemplate);
    });
    auto* failing = new TestNode(QStringLiteral("Failing"), &log, [&](TestNode& n) {
        n.appendChild(new TestNode(QStringLiteral("Under"), &log));
    });
    failing->fromApiResult = kProfileFailed;
    auto* absent = new TestNode(QStringLiteral("Absent"), &log);
    // A positive result means absent: the node stays unloaded, but unlike a failure it leaves no
    // report.
    absent->fromApiResult = 1;
    auto* disabled = new TestNode(QStringLiteral("Disabled"), &log);
    // A positive result from the set-up hook does not fail tree.setUp(), but the node is then left
    // out of the read.
    disabled->setUpResult = 1;
    for (ProfileNode* n : {static_cast<ProfileNode*>(empty), static_cast<ProfileNode*>(failing),
                           static_cast<ProfileNode*>(absent), static_cast<ProfileNode*>(disabled)})
        tree.rootNode()->appendChild(n);
    ASSERT_TRUE(tree.setUp());
    log.calls.clear();
    EXPECT_TRUE(tree.fromApi(QString()));
    EXPECT_TRUE(empty->loaded());
    EXPECT_TRUE(empty->getChildren().isEmpty());
    EXPECT_FALSE(failing->loaded());
    EXPECT_FALSE(absent->loaded());
    EXPECT_FALSE(log.calls.contains(QStringLiteral("fromApi Under")));
    EXPECT_FALSE(log.calls.contains(QStringLiteral("fromApi Disabled")));
    const QStringList reports = tree.reports();
    EXPECT_TRUE(reports.contains(QStringLiteral("Error(s) occurred when getting 'Failing' node from the API.")));
    EXPECT_FALSE(reports.contains(QStringLiteral("Error(s) occurred when getting 'Absent' node from the API.")));
    EXPECT_TRUE(reports.contains(QStringLiteral("Failed to create node 'Null'\n")));
}

TEST(ProfileReadApi, CancelStopsTheRead)
{
    CallLog log;
    FakeCollection many;
    for (unsigned int i = 0; i < 100; ++i)
        many.items.push_back(i);
    ProfileTree tree(QStringLiteral("Profile"));
    auto* pool = new TestNode(QStringLiteral("Pool"), &log, [&](TestNode& n) {
        TestNode* templ = makeItemTemplate(QStringLiteral("Item"), QString(), &many, &log);
        n.appendChildTemplate(templ);
    });
    tree.rootNode()->appendChild(pool);
    tree.rootNode()->appendChild(new TestNode(QStringLiteral("After"), &log));
    ASSERT_TRUE(tree.setUp());
    // Counts created items across factory calls. The lambda holds it by reference, so it has to
    // live until fromApi returns.
    int seen = 0;
    // The fifth item's read cancels the tree.
    static_cast<TestNode*>(pool->getChildTemplate(QStringLiteral("Item")))->factory = [&]() -> ProfileNode* {
        TestNode* item = makeItemTemplate(QStringLiteral("Item"), QString(), &many, &log);
        // The new node is an item and not a template, so it gives up the factory.
        item->factory = nullptr;
        if (++seen == 5)
            tree.cancel();
        // The fifth item is still handed back after the cancel, but it is not added: four children
        // remain of a hundred possible.
        return item;
    };
    EXPECT_FALSE(tree.fromApi(QString()));
    EXPECT_EQ(pool->getChildren().size(), 4);
    EXPECT_FALSE(log.calls.contains(QStringLiteral("fromApi After")));
}

} // namespace
