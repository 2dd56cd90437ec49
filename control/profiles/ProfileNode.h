// One element of a profile and one part of the switcher's state: the base of every area node.
// A node owns its properties, children and child templates (prototypes of repeated children,
// never walked themselves). The tree's walks run on one task thread; cancel() may come from
// another thread, and the children lists are changed only under the tree's structure lock.
#pragma once

#include "ProfileProperty.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class ProfileTree;

class ProfileNode : public QObject {
public:
    // kLacking: read from a file, the node names an object the switcher lacks (its read hook
    // skipped it), so it is not supported.
    enum Flag : unsigned int { kLoaded = 1u << 0, kEnabled = 1u << 1, kSupported = 1u << 2, kLacking = 1u << 3 };

    ProfileNode(const QString& name, const QString& groupName, const QString& itemName);
    ~ProfileNode() override;

    // Hooks of the walks; each returns 0, a negative failure or a positive "stop here".
    virtual int32_t fromXml(const QString& path);
    virtual int32_t toXml(const QString& folder);
    // True when toXml is known to write nothing of this node (it refuses, or leaves itself
    // out): a parent holding nothing else is then left out of the file as an empty one.
    virtual bool leftOutOfFile() const { return false; }
    // False while the children this node writes are only fetched by its toXml (a macro read from
    // the switcher has its operations downloaded as it is written): comparisons of file content
    // then compare the node's own values only.
    virtual bool childrenKnownBeforeWriting() const { return true; }
    // For a node whose values name a media file: whether this node, read from the switcher, holds
    // the same media as `other`, read from a file (1) or not (0), the file's content compared
    // rather than its path; -1 leaves the comparison to the values.
    virtual int compareMedia(const ProfileNode* /*other*/) const { return -1; }
    virtual int32_t fromApi(const QString& path);
    virtual int32_t toApi(const QString& path);
    virtual int32_t setUp();
    // A new node of the same kind, not set up (templates only).
    virtual ProfileNode* create();
    virtual void cancel();
    // Deletes the properties, then the children, then the templates.
    virtual void tearDown();

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& groupName() const { return m_groupName; }
    void setGroupName(const QString& name) { m_groupName = name; }
    const QString& itemName() const { return m_itemName; }
    void setItemName(const QString& name) { m_itemName = name; }

    unsigned int flags() const { return m_flags; }
    void setFlags(unsigned int flags) { m_flags = flags; }
    bool loaded() const { return m_flags & kLoaded; }
    bool enabled() const { return m_flags & kEnabled; }
    bool supported() const { return m_flags & kSupported; }
    bool lacksObject() const { return m_flags & kLacking; }
    void setEnabled(bool enabled);
    void loadArtificially() { m_flags |= kLoaded | kSupported; }

    unsigned int stage() const { return m_stage; }
    void setStage(unsigned int stage) { m_stage = stage; }
    // This node, its properties and every child below (not the templates).
    void setStageRecursively(unsigned int stage);
    float cost() const { return m_cost; }
    void setCost(float cost) { m_cost = cost; }

    ProfileProperty* getProperty(const QString& key) const;
    QList<ProfileProperty*> getProperties() const { return m_properties; }
    QList<ProfileNode*> getChildren() const;
    ProfileNode* getChildTemplate(const QString& name) const;
    void appendProperty(ProfileProperty* property);
    void appendChild(ProfileNode* child);
    void appendChildTemplate(ProfileNode* child);

    bool isCancelling() const;
    ProfileTree* tree() const { return m_tree; }

    // The element name with the stored index, "Key[0]", or the name alone.
    QString label() const;

    // Same properties (by text) and same children at each position, recursively.
    bool equals(ProfileNode* other) const;

    // Failure reporters: compose the text and hand it to report().
    int32_t toApiFailed(ProfileProperty* a = nullptr, ProfileProperty* b = nullptr, ProfileProperty* c = nullptr);
    int32_t fromApiFailed(ProfileProperty* a = nullptr, ProfileProperty* b = nullptr, ProfileProperty* c = nullptr);
    int32_t toXmlFailed(ProfileProperty* a = nullptr);
    void fromXmlFailed(ProfileProperty* a = nullptr);
    void setUpFailed();
    // Collected by the tree (deduplicated, capped) and listed in the task's failures; carries no
    // value a profile may keep secret.
    void report(const QString& message);
    // What a save leaves out of the file and names to the operator (no failure of the walk).
    void reportOmission(const QString& message);

    QString failureText(const QString& verb, const QString& direction,
                        std::initializer_list<ProfileProperty*> properties) const;

private:
    friend class ProfileTree;

    // The tree's structure lock, or none before the node belongs to a tree.
    std::unique_lock<std::recursive_mutex> structureLock() const;

    unsigned int m_flags = 0;
    QString m_name;
    QString m_groupName;
    QString m_itemName;
    unsigned int m_stage = 0;
    float m_cost = 1.0f;
    QList<ProfileProperty*> m_properties;
    QList<ProfileNode*> m_children;
    QList<ProfileNode*> m_childTemplates;
    mutable QMutex m_mutex;
    // Set under m_mutex; atomic as well, so readers on other threads are well defined.
    std::atomic<bool> m_cancel{false};
    ProfileTree* m_tree = nullptr;
};
