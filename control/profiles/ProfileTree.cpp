/*
 * Runs the recursive walks that prepare, measure, cancel, search and compare a tree, and gathers
 * the texts about what went wrong. Set-up comes first, since it decides which nodes are enabled,
 * and the cost and content walks pass over a disabled node with all below it. A node that isn't
 * loaded counts as empty too, so the cost means something only once the tree has been filled. The
 * reports, omissions and skipped names share one mutex, apart from the lock that guards the
 * structure against a cancel.
 */
#include "ProfileTree.h"

#include "ProfileNode.h"

#include <QMetaType>
#include <QPair>
#include <QMutexLocker>
#include <QSharedPointer>

#include <cmath>

ProfileTree::ProfileTree(const QString& rootName)
    : m_root(new ProfileNode(rootName, QString(), QString()))
{
    m_root->m_tree = this;
}

ProfileTree::~ProfileTree()
{
    delete m_root;
}

bool ProfileTree::setUp()
{
    return setUpNode(m_root);
}

bool ProfileTree::setUpNode(ProfileNode* node)
{
    if (node->isCancelling())
        return false;
    // Known before the node's own set-up, so its appends take the lock and its texts are kept.
    node->m_tree = this;
    // Negative means failed and is listed as skipped, positive leaves the node out silently, zero
    // enables it. In the first two cases its children are not set up.
    const int32_t result = node->setUp();
    if (result < 0) {
        node->setUpFailed();
        addSkipped(node->name());
        return false;
    }
    if (result > 0)
        return false;
    node->m_flags = ProfileNode::kEnabled;
    for (ProfileProperty* p : qAsConst(node->m_properties))
        p->setTree(this);
    // The size is read again on each turn, so the list may grow meanwhile. A child that fails
    // stays disabled by itself and doesn't fail its parent.
    for (int i = 0; i < node->m_children.size(); ++i)
        setUpNode(node->m_children.at(i));
    return true;
}

void ProfileTree::calcCost()
{
    m_costExpected = 0.0f;
    calcCostNode(m_root);
}

void ProfileTree::calcCostNode(ProfileNode* node)
{
    if (!node->enabled() || isNullRecursive(node))
        return;
    m_costExpected += node->cost();
    if (node->isCancelling())
        return;
    for (int i = 0; i < node->m_children.size(); ++i)
        calcCostNode(node->m_children.at(i));
}

void ProfileTree::cancel()
{
    // Set before waiting for the lock, so a walk that holds the lock can already see the request.
    m_cancelRequested.store(true, std::memory_order_release);
    std::lock_guard<std::recursive_mutex> lock(m_structureLock);
    cancelNode(m_root);
}

void ProfileTree::cancelNode(ProfileNode* node)
{
    node->cancel();
    for (ProfileNode* child : qAsConst(node->m_children))
        cancelNode(child);
}

void ProfileTree::getGroups(QMultiHash<QString, ProfileNode*>& groups) const
{
    groups.clear();
    groupsNode(m_root, groups);
}

void ProfileTree::groupsNode(ProfileNode* node, QMultiHash<QString, ProfileNode*>& groups) const
{
    // Tests for a null name, so an empty but non-null one is still entered. Disabled nodes are
    // entered as well.
    if (!node->groupName().isNull())
        groups.insert(node->groupName(), node);
    for (ProfileNode* child : qAsConst(node->m_children))
        groupsNode(child, groups);
}

bool ProfileTree::equals(ProfileTree* other) const
{
    return m_root->equals(other->m_root);
}

bool ProfileTree::sameFileContent(ProfileTree* other) const { return sameFileContentNode(m_root, other->m_root); }

namespace {

// The attributes a write gives the node, in order.
QList<QPair<QString, QString>> writtenValues(const QList<ProfileProperty*>& properties)
{
    QList<QPair<QString, QString>> values;
    QString text;
    for (ProfileProperty* p : properties)
        if (p->isSet() && p->isWritten() && p->toSerial(text))
            values.append({p->key(), text});
    return values;
}

} // namespace

bool ProfileTree::sameFileContentNode(ProfileNode* a, ProfileNode* b)
{
    if (a->name() != b->name())
        return false;
    // Zero means different, positive the same, negative no answer. If a gives -1 and b then gives
    // 1, the attributes aren't compared at all and only the children can still differ.
    int media = a->compareMedia(b);
    if (media < 0)
        media = b->compareMedia(a);
    if (media == 0 || (media < 0 && writtenValues(a->m_properties) != writtenValues(b->m_properties)))
        return false;
    // Children that are known only during the write can't be compared here, so the nodes count as
    // equal.
    if (!a->childrenKnownBeforeWriting() || !b->childrenKnownBeforeWriting())
        return true;
    const auto written = [](ProfileNode* node) {
        QList<ProfileNode*> children;
        for (ProfileNode* child : qAsConst(node->m_children))
            if (child->enabled() && !child->leftOutOfFile() && hasFileContent(child))
                children.append(child);
        return children;
    };
    const QList<ProfileNode*> ca = written(a), cb = written(b);
    if (ca.size() != cb.size())
        return false;
    // Compared by place, so the same children in another order count as different.
    for (int i = 0; i < ca.size(); ++i)
        if (!sameFileContentNode(ca.at(i), cb.at(i)))
            return false;
    return true;
}

bool ProfileTree::isNullRecursive(ProfileNode* node)
{
    if (!(node->loaded() && node->enabled()))
        return true;
    // Unlike in hasFileContent(), a set value without a text form is enough to make the node
    // count.
    for (ProfileProperty* p : qAsConst(node->m_properties))
        if (p->isSet() && p->isWritten())
            return false;
    for (ProfileNode* child : qAsConst(node->m_children))
        if (!isNullRecursive(child))
            return false;
    return true;
}

bool ProfileTree::hasFileContent(ProfileNode* node)
{
    if (!(node->loaded() && node->enabled()))
        return false;
    // A value without a text form (missing from its table) puts nothing into the file.
    QString text;
    for (ProfileProperty* p : qAsConst(node->m_properties))
        if (p->isSet() && p->isWritten() && p->toSerial(text))
            return true;
    for (ProfileNode* child : qAsConst(node->m_children))
        if (!child->leftOutOfFile() && hasFileContent(child))
            return true;
    return false;
}

ProfileNode* ProfileTree::getItemRecursive(ProfileNode* node, const QString& itemName)
{
    // Depth first: a match below the first child wins over a second child of that name. The
    // starting node itself isn't tested.
    for (ProfileNode* child : qAsConst(node->m_children)) {
        if (child->itemName() == itemName)
            return child;
        if (ProfileNode* found = getItemRecursive(child, itemName))
            return found;
    }
    return nullptr;
}

float ProfileTree::progress() const
{
    const float q = m_costAccumulated / m_costExpected;
    // 0/0 gives NaN and becomes 0. A positive cost over an expected 0 gives infinity and is cut to
    // 1; 50 of 200 gives 0.25.
    if (std::isnan(q))
        return 0.0f;
    return q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
}

void ProfileTree::getStages(QList<unsigned int>& stages)
{
    stages = {0, 1, 2, 3, 4, 5, 6, 7};
}

QStringList ProfileTree::reports() const
{
    QMutexLocker lock(&m_reportLock);
    return m_reports;
}

void ProfileTree::addSkipped(const QString& name)
{
    QMutexLocker lock(&m_reportLock);
    if (!m_skipped.contains(name))
        m_skipped.append(name);
}

QStringList ProfileTree::skipped() const
{
    QMutexLocker lock(&m_reportLock);
    return m_skipped;
}

namespace {

// Adds a text once, named after the item being written, while the list has room.
void addOnce(QStringList& list, QSet<QString>& seen, const QString& item, const QString& message)
{
    // With the item in front, the same message from two items is kept twice. Once the list is
    // full, new texts are dropped.
    const QString text = item.isEmpty() ? message : item + QStringLiteral(": ") + message;
    if (list.size() >= ProfileTree::kMaxReports || seen.contains(text))
        return;
    seen.insert(text);
    list.append(text);
}

} // namespace

void ProfileTree::addReport(const QString& message)
{
    QMutexLocker lock(&m_reportLock);
    addOnce(m_reports, m_reportSet, m_writingItem, message);
}

QStringList ProfileTree::omissions() const
{
    QMutexLocker lock(&m_reportLock);
    return m_omissions;
}

void ProfileTree::addOmission(const QString& message)
{
    QMutexLocker lock(&m_reportLock);
    addOnce(m_omissions, m_omissionSet, m_writingItem, message);
}

void ProfileMetaTypes::registerAll()
{
    // Lets queued signals carry the tree pointer under this name.
    qRegisterMetaType<QSharedPointer<ProfileTree>>("QSharedPointer<ProfileTree>");
}
