// The switcher walks: reading a fresh tree from the switcher, and the staged restore.
#include "ProfileCallback.h"
#include "ProfileNode.h"
#include "ProfileTree.h"

bool ProfileTree::fromApi(const QString& path)
{
    return readApiNode(m_root, path);
}

bool ProfileTree::readApiNode(ProfileNode* node, const QString& path)
{
    if (!node->enabled())
        return false;
    const int32_t hook = node->fromApi(path);
    if (hook < 0) {
        node->fromApiFailed();
        return false;
    }
    if (hook > 0)
        return false;
    node->m_flags |= ProfileNode::kLoaded;
    for (int i = 0; i < node->m_properties.size(); ++i) {
        if (node->isCancelling())
            return false;
        ProfileProperty* p = node->m_properties.at(i);
        if (!p->fromApi(path))
            node->fromApiFailed(p);
    }
    const int fixedCount = node->m_children.size();
    for (int i = 0; i < fixedCount; ++i) {
        if (node->isCancelling())
            return false;
        readApiNode(node->m_children.at(i), path);
    }
    for (int t = 0; t < node->m_childTemplates.size(); ++t) {
        ProfileNode* templ = node->m_childTemplates.at(t);
        for (;;) {
            if (node->isCancelling())
                return false;
            ProfileNode* item = templ->create();
            if (!item) {
                node->report(QStringLiteral("Failed to create node '%1'\n").arg(templ->name()));
                break;
            }
            if (setUpNode(item) && readApiNode(item, path)) {
                node->appendChild(item);
                continue;
            }
            delete item;
            break;
        }
    }
    return true;
}

void ProfileTree::toApi(const QString& path, ProfileCallback* callback)
{
    m_costAccumulated = 0.0f;
    QList<unsigned int> stages;
    getStages(stages);
    for (unsigned int stage : stages)
        restoreNode(m_root, stage, path, callback, QString());
}

void ProfileTree::restoreNode(ProfileNode* node, unsigned int stage, const QString& path, ProfileCallback* callback,
                              const QString& within)
{
    if (!node->loaded())
        return;
    // An area is named as the switcher's missing areas are; an item below one as the items
    // dialog shows it, with the item around it ("M/E 2 Key 3").
    const bool area = m_root->m_children.contains(node);
    const QString& itemName = node->itemName();
    const QString item = area || within.isEmpty() || itemName.isEmpty() ? itemName : within + QLatin1Char(' ') + itemName;
    if (!node->supported()) {
        // What the file holds of an object the switcher lacks (greyed in the items dialog) is
        // named as skipped, never as a failure to restore it.
        if (node->lacksObject() && (area || !itemName.isEmpty()))
            addSkipped(area ? node->name() : item);
        else if (node->enabled())
            node->toApiFailed();
        return;
    }
    if (!node->enabled())
        return;
    if (node->isCancelling())
        return;
    if (node->stage() == stage) {
        const int32_t hook = node->toApi(path);
        m_costAccumulated += node->cost();
        if (callback)
            callback->profileProgress(progress());
        if (hook < 0) {
            // The node's values were not sent: those the file held that the switcher does not take
            // are named all the same.
            for (ProfileProperty* p : qAsConst(node->m_properties))
                if (p->stage() == stage && !p->readNote().isEmpty())
                    node->report(p->readNote());
            node->toApiFailed();
            return;
        }
        if (hook > 0)
            return;
    }
    for (int i = 0; i < node->m_properties.size(); ++i) {
        if (node->isCancelling())
            return;
        ProfileProperty* p = node->m_properties.at(i);
        if (p->stage() != stage)
            continue;
        // A value the file held that the switcher does not take is named with the restore.
        if (!p->readNote().isEmpty())
            node->report(p->readNote());
        if (!p->toApi(path))
            node->toApiFailed(p);
    }
    const QString inside = area ? QString() : item.isEmpty() ? within : item;
    for (int i = 0; i < node->m_children.size(); ++i) {
        ProfileNode* child = node->m_children.at(i);
        if (child->isCancelling())
            break;
        restoreNode(child, stage, path, callback, inside);
    }
}
