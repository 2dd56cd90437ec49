// Set-up, cost, emptiness, comparison, groups, search and failure texts of the profile tree.
#include "ProfileTestNodes.h"

#include <gtest/gtest.h>

namespace {

using Flags = ProfileNode::Flag;

// Root with children A (disabled by a negative set-up), B (declines with 1) and C (builds a
// property and a grandchild).
struct SetUpFixture {
    CallLog log;
    ProfileTree tree{QStringLiteral("Profile")};
    TestNode* a = new TestNode(QStringLiteral("A"), &log);
    TestNode* b = new TestNode(QStringLiteral("B"), &log);
    TestNode* c;
    SetUpFixture()
    {
        a->setUpResult = kProfileFailed;
        b->setUpResult = 1;
        c = new TestNode(QStringLiteral("C"), &log, [this](TestNode& n) {
            n.appendProperty(new ProfilePropertyU32(QStringLiteral("x")));
            n.appendChild(new TestNode(QStringLiteral("D"), &log));
            n.appendChildTemplate(new TestNode(QStringLiteral("T"), &log));
        });
        tree.rootNode()->appendChild(a);
        tree.rootNode()->appendChild(b);
        tree.rootNode()->appendChild(c);
    }
};

TEST(ProfileTreeSetUp, FailingAndDecliningNodesStayDisabled)
{
    SetUpFixture f;
    ASSERT_TRUE(f.tree.setUp());
    EXPECT_EQ(f.log.calls, QStringList({"setUp A", "setUp B", "setUp C", "setUp D"})) << "templates are not set up";
    EXPECT_EQ(f.a->flags(), 0u);
    EXPECT_EQ(f.b->flags(), 0u);
    EXPECT_EQ(f.c->flags(), unsigned(Flags::kEnabled));
    EXPECT_EQ(f.c->getProperties().at(0)->tree(), &f.tree);
    EXPECT_EQ(f.c->getChildren().at(0)->flags(), unsigned(Flags::kEnabled));
    EXPECT_EQ(f.tree.reports(), QStringList({"Error(s) occurred when setting up 'A' node ."}))
        << "a positive result is no failure";

    // A cancelled tree sets nothing up.
    ProfileTree other(QStringLiteral("Profile"));
    other.cancel();
    EXPECT_FALSE(other.setUp());
}

TEST(ProfileTreeSetUp, StageRecursivelyReachesPropertiesAndChildrenNotTemplates)
{
    SetUpFixture f;
    ASSERT_TRUE(f.tree.setUp());
    f.c->setStageRecursively(5);
    EXPECT_EQ(f.c->stage(), 5u);
    EXPECT_EQ(f.c->getProperties().at(0)->stage(), 5u);
    EXPECT_EQ(f.c->getChildren().at(0)->stage(), 5u);
    EXPECT_EQ(f.c->getChildTemplate(QStringLiteral("T"))->stage(), 0u);
    EXPECT_EQ(f.c->getChildTemplate(QStringLiteral("X")), nullptr);
}

TEST(ProfileTreeCost, CountsEnabledNonEmptyNodesOnly)
{
    ProfileTree tree(QStringLiteral("Profile"));
    auto* withValue = new TestNode(QStringLiteral("A"), nullptr, [](TestNode& n) {
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("x"), 1u));
        n.setCost(10.0f);
    });
    auto* empty = new TestNode(QStringLiteral("B"), nullptr, [](TestNode& n) {
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("x")));
        n.setCost(100.0f);
    });
    auto* declined = new TestNode(QStringLiteral("C"), nullptr, [](TestNode& n) {
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("x"), 1u));
        n.setCost(1000.0f);
    });
    declined->setUpResult = 1;
    tree.rootNode()->appendChild(withValue);
    tree.rootNode()->appendChild(empty);
    tree.rootNode()->appendChild(declined);
    ASSERT_TRUE(tree.setUp());
    tree.calcCost();
    EXPECT_EQ(tree.getCostExpected(), 0.0f) << "nothing is loaded yet";

    for (ProfileNode* n : {tree.rootNode(), static_cast<ProfileNode*>(withValue), static_cast<ProfileNode*>(empty),
                           static_cast<ProfileNode*>(declined)})
        n->loadArtificially();
    tree.calcCost();
    EXPECT_EQ(tree.getCostExpected(), 11.0f);
    EXPECT_FALSE(ProfileTree::isNullRecursive(tree.rootNode()));
    EXPECT_TRUE(ProfileTree::isNullRecursive(empty));
    EXPECT_TRUE(ProfileTree::isNullRecursive(declined)) << "a disabled node is empty";

    withValue->setEnabled(false);
    EXPECT_TRUE(ProfileTree::isNullRecursive(tree.rootNode()));
    tree.calcCost();
    EXPECT_EQ(tree.getCostExpected(), 0.0f);
}

ProfileNode* itemWith(const QString& name, unsigned index, const QString& itemName, int children)
{
    auto* node = new ProfileNode(name, QString(), itemName);
    auto* p = new ProfilePropertyIndex(node, QString());
    p->setValue(index);
    node->appendProperty(p);
    for (int i = 0; i < children; ++i)
        node->appendChild(itemWith(QStringLiteral("Still"), unsigned(i), QStringLiteral("Still %1").arg(i + 1), 0));
    return node;
}

TEST(ProfileTreeCompare, PropertiesAndChildrenNotNames)
{
    ProfileTree a(QStringLiteral("Profile")), b(QStringLiteral("Profile"));
    a.rootNode()->appendChild(itemWith(QStringLiteral("MediaPool"), 0, QStringLiteral("Pool"), 2));
    b.rootNode()->appendChild(itemWith(QStringLiteral("Other"), 0, QStringLiteral("Renamed"), 2));
    EXPECT_TRUE(a.equals(&b)) << "names and item names are not compared";

    ProfileTree c(QStringLiteral("Profile"));
    c.rootNode()->appendChild(itemWith(QStringLiteral("MediaPool"), 0, QStringLiteral("Pool"), 3));
    EXPECT_FALSE(a.equals(&c));

    ProfileTree d(QStringLiteral("Profile"));
    d.rootNode()->appendChild(itemWith(QStringLiteral("MediaPool"), 1, QStringLiteral("Pool"), 2));
    EXPECT_FALSE(a.equals(&d));
}

TEST(ProfileTreeGroups, PreOrderWithoutRootOrTemplates)
{
    ProfileTree tree(QStringLiteral("Profile"));
    auto* area = new ProfileNode(QStringLiteral("Area"), QStringLiteral("Video"), QStringLiteral("Area"));
    auto* inner = new ProfileNode(QStringLiteral("Inner"), QStringLiteral("Video"), QStringLiteral("Key 1"));
    auto* none = new ProfileNode(QStringLiteral("None"), QString(), QStringLiteral("Hidden"));
    auto* empty = new ProfileNode(QStringLiteral("Empty"), QString(""), QStringLiteral("Blank"));
    area->appendChild(inner);
    area->appendChildTemplate(new ProfileNode(QStringLiteral("T"), QStringLiteral("Video"), QStringLiteral("T")));
    tree.rootNode()->appendChild(area);
    tree.rootNode()->appendChild(none);
    tree.rootNode()->appendChild(empty);

    QMultiHash<QString, ProfileNode*> groups;
    groups.insert(QStringLiteral("stale"), nullptr);
    tree.getGroups(groups);
    EXPECT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.values(QStringLiteral("Video")).size(), 2);
    EXPECT_EQ(groups.values(QString("")), QList<ProfileNode*>({empty}));
    EXPECT_FALSE(groups.contains(QStringLiteral("stale")));

    EXPECT_EQ(ProfileTree::getItemRecursive(tree.rootNode(), QStringLiteral("Key 1")), inner);
    EXPECT_EQ(ProfileTree::getItemRecursive(tree.rootNode(), QStringLiteral("Hidden")), none);
    EXPECT_EQ(ProfileTree::getItemRecursive(tree.rootNode(), QStringLiteral("T")), nullptr);
    EXPECT_EQ(ProfileTree::getItemRecursive(tree.rootNode(), QStringLiteral("nothing")), nullptr);
}

TEST(ProfileNodeBasics, PropertiesFlagsAndFailureTexts)
{
    ProfileTree tree(QStringLiteral("Profile"));
    auto* macro = new ProfileNode(QStringLiteral("Macro"), QString(), QString());
    auto* index = new ProfilePropertyIndex(macro, QString());
    auto* name = new ProfilePropertyQString(QStringLiteral("name"), QStringLiteral("secret stream key"));
    auto* description = new ProfilePropertyQString(QStringLiteral("description"));
    auto* twin = new ProfilePropertyQString(QStringLiteral("name"));
    macro->appendProperty(index);
    macro->appendProperty(name);
    macro->appendProperty(description);
    macro->appendProperty(twin);
    tree.rootNode()->appendChild(macro);
    EXPECT_EQ(macro->getProperty(QStringLiteral("name")), name) << "the first of two with one key";
    EXPECT_EQ(macro->getProperty(QStringLiteral("none")), nullptr);

    macro->setFlags(0);
    macro->setEnabled(true);
    macro->loadArtificially();
    EXPECT_EQ(macro->flags(), 7u);
    macro->setEnabled(false);
    EXPECT_EQ(macro->flags(), 5u);

    struct Case {
        std::function<void()> call;
        const char* text;
    };
    index->setValue(1u);
    const std::vector<Case> cases = {
        {[&] { EXPECT_EQ(macro->toApiFailed(name, nullptr, description), kProfileFailed); },
         "Error(s) occurred when restoring 'Macro[1]' node 'name' and 'description' properties to the API."},
        {[&] { EXPECT_EQ(macro->fromApiFailed(index, name, description), kProfileFailed); },
         "Error(s) occurred when getting 'Macro[1]' node 'index' and 'name' and 'description' properties from the API."},
        {[&] { EXPECT_EQ(macro->toXmlFailed(name), kProfileFailed); },
         "Error(s) occurred when writing 'Macro[1]' node 'name' property to XML."},
        {[&] { macro->fromXmlFailed(); }, "Error(s) occurred when reading 'Macro[1]' node from XML."},
        {[&] { macro->setUpFailed(); }, "Error(s) occurred when setting up 'Macro[1]' node ."},
        {[&] {
             index->reset();
             macro->setUpFailed();
         },
         "Error(s) occurred when setting up 'Macro' node ."},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(tree.reports().last().toStdString(), c.text);
    }
    for (const QString& r : tree.reports())
        EXPECT_FALSE(r.contains(QStringLiteral("secret"))) << "no text carries a value";

    // A second identical text is kept once; the list stops at its cap.
    const int before = tree.reports().size();
    macro->setUpFailed();
    EXPECT_EQ(tree.reports().size(), before);
    for (int i = 0; i < 2 * ProfileTree::kMaxReports; ++i)
        macro->report(QStringLiteral("text %1").arg(i));
    EXPECT_EQ(tree.reports().size(), ProfileTree::kMaxReports);
}

TEST(ProfileNodeBasics, TearDownEmptiesEveryList)
{
    auto* node = new TestNode(QStringLiteral("N"));
    node->appendProperty(new ProfilePropertyU32(QStringLiteral("a")));
    node->appendChild(new TestNode(QStringLiteral("C")));
    node->appendChildTemplate(new TestNode(QStringLiteral("T")));
    node->tearDown();
    EXPECT_TRUE(node->getProperties().isEmpty());
    EXPECT_TRUE(node->getChildren().isEmpty());
    EXPECT_EQ(node->getChildTemplate(QStringLiteral("T")), nullptr);
    delete node;
}

TEST(ProfileTreeCancel, ReachesChildrenAndClonesNotTemplates)
{
    ProfileTree tree(QStringLiteral("Profile"));
    auto* area = new TestNode(QStringLiteral("Area"));
    auto* templ = new TestNode(QStringLiteral("T"));
    area->appendChildTemplate(templ);
    tree.rootNode()->appendChild(area);
    EXPECT_FALSE(area->isCancelling());
    tree.cancel();
    EXPECT_TRUE(tree.rootNode()->isCancelling());
    EXPECT_TRUE(area->isCancelling());
    EXPECT_FALSE(templ->isCancelling()) << "templates stay outside the tree";

    // A node's cancel() may look at its own children while the walk holds the structure lock.
    struct Looking : TestNode {
        using TestNode::TestNode;
        void cancel() override
        {
            TestNode::cancel();
            seen = getChildren().size();
        }
        int seen = -1;
    };
    ProfileTree other(QStringLiteral("Profile"));
    auto* looking = new Looking(QStringLiteral("Looking"));
    looking->appendChild(new TestNode(QStringLiteral("Child")));
    other.rootNode()->appendChild(looking);
    other.cancel();
    EXPECT_EQ(looking->seen, 1);

    // A node added afterwards sees the tree's cancel.
    auto* late = new TestNode(QStringLiteral("Late"));
    area->appendChild(late);
    EXPECT_TRUE(late->isCancelling());
}

} // namespace
