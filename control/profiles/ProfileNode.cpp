/*
 * Provides what the profile nodes share: ownership of properties, children and templates, default
 * hooks, cancelling, comparison and failure messages. Nodes reach the tree through m_tree, which
 * appendChild hands down. The tree supplies the lock for the children lists and collects the
 * reports; without a tree, reports are dropped and no lock is taken.
 */
#include "ProfileNode.h"

#include "ProfileTree.h"

#include <QMutexLocker>

ProfileNode::ProfileNode(const QString& name, const QString& groupName, const QString& itemName)
    : m_name(name)
    , m_groupName(groupName)
    , m_itemName(itemName)
{
}

ProfileNode::~ProfileNode()
{
    // Named with its class because overrides can no longer run in a base destructor. After an
    // earlier tearDown the lists are empty and this deletes nothing.
    ProfileNode::tearDown();
}

// The default hooks report success, so a subclass overrides just those it has work for.
int32_t ProfileNode::fromXml(const QString&)
{
    return kProfileOk;
}

int32_t ProfileNode::toXml(const QString&)
{
    return kProfileOk;
}

int32_t ProfileNode::fromApi(const QString&)
{
    return kProfileOk;
}

int32_t ProfileNode::toApi(const QString&)
{
    return kProfileOk;
}

int32_t ProfileNode::setUp()
{
    return kProfileOk;
}

ProfileNode* ProfileNode::create()
{
    return nullptr;
}

void ProfileNode::cancel()
{
    QMutexLocker lock(&m_mutex);
    // Marks this node alone, without visiting the children. The release store pairs with the
    // acquire load in isCancelling().
    m_cancel.store(true, std::memory_order_release);
}

void ProfileNode::tearDown()
{
    QList<ProfileProperty*> properties;
    QList<ProfileNode*> children;
    QList<ProfileNode*> templates;
    {
        // The cancel walk may be reading the children list from another thread.
        const auto lock = structureLock();
        // Swapping empties the node's lists in one short locked step; the deletions, which may run
        // long through a subtree, happen after the lock is released.
        properties.swap(m_properties);
        children.swap(m_children);
        templates.swap(m_childTemplates);
    }
    qDeleteAll(properties);
    qDeleteAll(children);
    qDeleteAll(templates);
}

// Touches a single bit: disabling turns flags 7 into 5 and leaves loaded and supported alone.
void ProfileNode::setEnabled(bool enabled)
{
    if (enabled)
        m_flags |= kEnabled;
    else
        m_flags &= ~unsigned(kEnabled);
}

void ProfileNode::setStageRecursively(unsigned int stage)
{
    m_stage = stage;
    for (ProfileProperty* p : qAsConst(m_properties))
        p->setStage(stage);
    for (int i = 0; i < m_children.size(); ++i)
        m_children.at(i)->setStageRecursively(stage);
}

ProfileProperty* ProfileNode::getProperty(const QString& key) const
{
    for (ProfileProperty* p : qAsConst(m_properties))
        if (p->key() == key)
            return p;
    return nullptr;
}

// The nodes in the returned list still belong to this node, so callers must not delete them.
QList<ProfileNode*> ProfileNode::getChildren() const
{
    // A copy that shares nothing with the list the task thread may be growing.
    const auto lock = structureLock();
    QList<ProfileNode*> copy;
    copy.reserve(m_children.size());
    for (ProfileNode* child : m_children)
        copy.append(child);
    return copy;
}

std::unique_lock<std::recursive_mutex> ProfileNode::structureLock() const
{
    using Lock = std::unique_lock<std::recursive_mutex>;
    // Without a tree this is an empty lock that guards nothing. The caller must keep the result in
    // a variable, or the mutex is released at once. It is recursive, so a thread already holding
    // it may enter again.
    return m_tree ? Lock(m_tree->m_structureLock) : Lock();
}

ProfileNode* ProfileNode::getChildTemplate(const QString& name) const
{
    for (ProfileNode* t : m_childTemplates)
        if (t->name() == name)
            return t;
    return nullptr;
}

// Takes ownership. The order matters: equals() compares by position, and getProperty() returns the
// first match for a key.
void ProfileNode::appendProperty(ProfileProperty* property)
{
    m_properties.append(property);
}

void ProfileNode::appendChild(ProfileNode* child)
{
    const auto lock = structureLock();
    // A child is reachable by the cancel walk from now on, so its own lists need the lock too.
    if (m_tree && !child->m_tree)
        child->m_tree = m_tree;
    m_children.append(child);
}

// Takes ownership too, but unlike appendChild it does not pass the tree on.
void ProfileNode::appendChildTemplate(ProfileNode* child)
{
    m_childTemplates.append(child);
}

bool ProfileNode::isCancelling() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_cancel.load(std::memory_order_acquire))
            return true;
    }
    // Asked after the node's own mutex is released, so the two are not held together. A cancel of
    // the whole tree counts for each node in it.
    return m_tree && m_tree->cancelRequested();
}

bool ProfileNode::equals(ProfileNode* other) const
{
    // Equal sizes make the at() calls below valid. Names, flags and stages are not compared, and
    // `other` must not be null.
    if (m_properties.size() != other->m_properties.size() || m_children.size() != other->m_children.size())
        return false;
    for (int i = 0; i < m_properties.size(); ++i)
        if (!m_properties.at(i)->equals(other->m_properties.at(i)))
            return false;
    for (int i = 0; i < m_children.size(); ++i)
        if (!m_children.at(i)->equals(other->m_children.at(i)))
            return false;
    return true;
}

QString ProfileNode::failureText(const QString& verb, const QString& direction,
                                 std::initializer_list<ProfileProperty*> properties) const
{
    QString propertyText;
    int count = 0;
    for (ProfileProperty* p : properties) {
        // The failure reporters pass null for the arguments they were not given.
        if (!p)
            continue;
        // True from the second property on: layout and LayoutID give " 'layout' and 'LayoutID'
        // properties".
        if (count++)
            propertyText += QLatin1String(" and");
        propertyText += QStringLiteral(" '%1'").arg(p->key());
    }
    if (count >= 2)
        propertyText += QLatin1String(" properties");
    else if (count == 1)
        propertyText += QLatin1String(" property");

    // One arg() call with all four texts, so a percent sign in a name or key is not taken for a
    // placeholder.
    return QStringLiteral("Error(s) occurred when %1 '%2' node%3 %4.").arg(verb, label(), propertyText, direction);
}

QString ProfileNode::label() const
{
    // The cast of a null result is null again, so a node without an index property falls through
    // to its bare name. Name Window with index 3 gives "Window[3]".
    if (auto* index = dynamic_cast<ProfilePropertyIndex*>(getProperty(QStringLiteral("index")))) {
        unsigned int v;
        if (index->value(v))
            return QStringLiteral("%1[%2]").arg(m_name).arg(v);
    }
    return m_name;
}

// Returns the failure code, so a hook can report and leave in one statement.
int32_t ProfileNode::toApiFailed(ProfileProperty* a, ProfileProperty* b, ProfileProperty* c)
{
    report(failureText(QStringLiteral("restoring"), QStringLiteral("to the API"), {a, b, c}));
    return kProfileFailed;
}

int32_t ProfileNode::fromApiFailed(ProfileProperty* a, ProfileProperty* b, ProfileProperty* c)
{
    report(failureText(QStringLiteral("getting"), QStringLiteral("from the API"), {a, b, c}));
    return kProfileFailed;
}

int32_t ProfileNode::toXmlFailed(ProfileProperty* a)
{
    report(failureText(QStringLiteral("writing"), QStringLiteral("to XML"), {a}));
    return kProfileFailed;
}

// Returns nothing, unlike the three above, so the caller chooses its own result after a failed
// read.
void ProfileNode::fromXmlFailed(ProfileProperty* a)
{
    report(failureText(QStringLiteral("reading"), QStringLiteral("from XML"), {a}));
}

void ProfileNode::setUpFailed()
{
    report(failureText(QStringLiteral("setting up"), QString(), {}));
}

void ProfileNode::report(const QString& message)
{
    if (m_tree)
        m_tree->addReport(message);
}

void ProfileNode::reportOmission(const QString& message)
{
    if (m_tree)
        m_tree->addOmission(message);
}
