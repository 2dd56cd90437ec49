// A profile tree: owns the root node and runs the recursive walks over it (set-up, cost, cancel,
// groups, comparison, search), the file walks over QXmlStreamWriter / QXmlStreamReader and the
// walks to and from the switcher, which reach the switcher only through the nodes' hooks.
//
// A tree is walked by one task thread at a time; cancel() may come from any thread. It keeps
// what went wrong: the reader's first error (line, column, message) and the walks' failure texts
// (deduplicated, at most kMaxReports), so a caller can fail a broken load or a partial restore,
// and apart from them what a save had to leave out (media the switcher cannot hand over).
#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

class ProfileCallback;
class ProfileNode;
class ProfileProperty;
class QFile;
class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

class ProfileTree {
public:
    // A profile file larger than this is refused unread.
    static constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;
    // The longest run of a profile between two markup starts: one tag with its attributes, one
    // text, comment or CDATA section. No real profile comes near it; a longer one stops the
    // read, so the reader never holds more than this of one token.
    static constexpr qint64 kMaxTokenBytes = 1024 * 1024;
    // Nodes that one file may make: the items created from templates and every node below them,
    // and every element that no node reads, with all it holds.
    static constexpr int kMaxCreatedNodes = 100000;
    // Attributes of one element: no element of a profile has more than a few dozen.
    static constexpr int kMaxAttributes = 1024;
    // How deep elements may nest, the root's element being 1; a profile nests a few levels.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxReports = 200;

    // What a file may hold of one kind of repeated item in one parent: at most maxCount of them,
    // and, when key is given, each value of that attribute once. Checked before an item is made.
    struct ItemLimit {
        int maxCount;
        const char* key;
    };

    struct ReadError {
        bool failed = false;
        qint64 line = 0;
        qint64 column = 0;
        QString message;
    };

    explicit ProfileTree(const QString& rootName);
    virtual ~ProfileTree();

    ProfileTree(const ProfileTree&) = delete;
    ProfileTree& operator=(const ProfileTree&) = delete;

    ProfileNode* rootNode() const { return m_root; }

    virtual bool setUp();
    virtual void calcCost();
    void cancel();
    bool cancelRequested() const { return m_cancelRequested.load(std::memory_order_acquire); }

    void getGroups(QMultiHash<QString, ProfileNode*>& groups) const;
    bool equals(ProfileTree* other) const;
    // Whether writing the two trees gives the same file: only what a write puts into it is
    // compared (set values that are written and have a text form, elements with such content
    // that do not leave themselves out), element by element in order.
    bool sameFileContent(ProfileTree* other) const;
    // A tree read from a file that a save wrote without media it could not have: set when those
    // media are known to be on the switcher as they were then, so that a comparison counts an
    // item left out of the file as the item the switcher holds.
    void setLeftOutMediaUnchanged(bool unchanged) { m_leftOutMediaUnchanged = unchanged; }
    bool leftOutMediaUnchanged() const { return m_leftOutMediaUnchanged; }
    float getCostExpected() const { return m_costExpected; }
    float getCostAccumulated() const { return m_costAccumulated; }

    static bool isNullRecursive(ProfileNode* node);
    // Whether writing the node puts anything into the file: a set property that is written and
    // has a text form, or a child with such content that does not leave itself out.
    static bool hasFileContent(ProfileNode* node);
    static ProfileNode* getItemRecursive(ProfileNode* node, const QString& itemName);

    // Writes the root; the caller frames the document. Returns the root's result code.
    int32_t toXml(const QString& folder, QXmlStreamWriter& writer, ProfileCallback* callback);
    // Reads the root from the reader's position; false only when cancelled. A reader error is
    // kept in readError().
    bool fromXml(const QString& path, QXmlStreamReader& reader);
    // Reads the root from an open device through a reader that refuses a run longer than
    // kMaxTokenBytes (readError() says so).
    bool fromXmlDevice(const QString& path, QIODevice* device);
    // Opens and reads a profile file of at most kMaxFileBytes; false when cancelled or when
    // the file cannot be opened or is too large (readError() says why).
    bool fromXmlFile(const QString& path);
    // Opens a profile for reading without ever blocking: only a regular file is taken (a FIFO,
    // socket or device is refused unopened). False gives the reason in `error`.
    static bool openFile(QFile& file, const QString& path, QString& error);

    bool fromApi(const QString& path);
    void toApi(const QString& path, ProfileCallback* callback);
    static void getStages(QList<unsigned int>& stages);

    // Sets a node up with this tree (templates' clones included); false leaves it disabled.
    bool setUpNode(ProfileNode* node);

    const ReadError& readError() const { return m_readError; }
    QStringList reports() const;
    void addReport(const QString& message);
    // What a save left out, deduplicated, at most kMaxReports: no failure of the walk.
    QStringList omissions() const;
    void addOmission(const QString& message);
    // Names of the nodes whose set-up failed (areas or items the switcher lacks), deduplicated.
    QStringList skipped() const;
    // Names an area that a profile holds and the switcher lacks.
    void addSkipped(const QString& name);
    void setMaxCreatedNodes(int count) { m_maxCreatedNodes = count; }

    // The limit of the items that `templ` makes in `parent`; by default only kMaxCreatedNodes
    // bounds them and no key is checked.
    virtual ItemLimit itemLimit(const ProfileNode* parent, const ProfileNode* templ) const;
    // Checks a value just read into `property` of `node` against what the switcher takes and
    // mends it in place (clamped, cut, or unset when nothing of it can be taken). Returns what was
    // done, for the restore to name, or an empty text when the value is fine.
    virtual QString checkReadValue(const ProfileNode* node, ProfileProperty* property) const;

private:
    friend class ProfileNode;

    void calcCostNode(ProfileNode* node);
    void cancelNode(ProfileNode* node);
    void groupsNode(ProfileNode* node, QMultiHash<QString, ProfileNode*>& groups) const;
    static bool sameFileContentNode(ProfileNode* a, ProfileNode* b);
    float progress() const;
    class WritingItem;
    int32_t writeNode(ProfileNode* node, const QString& folder, QXmlStreamWriter& writer, ProfileCallback* callback);
    void startPendingElements(QXmlStreamWriter& writer);
    int32_t cancelWrite(QXmlStreamWriter& writer);
    // Reports the set values without a text form in a subtree that is left out of the file.
    int32_t reportUnwritable(ProfileNode* node);
    bool readNode(ProfileNode* node, ProfileNode* parent, const QString& path, QXmlStreamReader& reader);
    // Refuses the element the reader is on, before anything is made for it, when it would make
    // `parent` hold more of one item than its limit allows; false after raising the reader's error.
    bool admitItem(ProfileNode* parent, ProfileNode* templ, QXmlStreamReader& reader,
                   QHash<const ProfileNode*, int>& counts, QHash<const ProfileNode*, QSet<QString>>& keys);
    // Where the reader is: the elements around the node being read, and that node (its element
    // and index) when given; for the notes and errors of the read.
    QString readingPlace(const ProfileNode* node) const;
    bool finishRead(QXmlStreamReader& reader);
    // Counts the start element the reader is on, at `depth`, toward the node cap and checks it
    // against kMaxDepth; false after raising the reader's error.
    bool countElement(QXmlStreamReader& reader, int depth);
    // Skips the element the reader is on, at `depth`, with all it holds, every element inside
    // counted; false after an error.
    bool skipElement(QXmlStreamReader& reader, int depth);
    bool readApiNode(ProfileNode* node, const QString& path);
    // `within` names the items-dialog item around the node (a key's block), empty for none.
    void restoreNode(ProfileNode* node, unsigned int stage, const QString& path, ProfileCallback* callback,
                     const QString& within);

    ProfileNode* m_root;
    float m_costExpected = 0.0f;
    float m_costAccumulated = 0.0f;
    // Elements of the write in progress not started yet: each starts with its first content.
    QStringList m_pendingElements;
    int m_startedElements = 0;
    // The items-dialog item of the node the file walk is in (its own or its nearest ancestor's):
    // reports made meanwhile name it, so the operator knows what to leave out. Under m_reportLock.
    QString m_writingItem;

    // Guards every children list of the tree against the cancel walk. Recursive, so a node's
    // cancel() may look at its children; a standard mutex, which the thread sanitizer sees.
    std::recursive_mutex m_structureLock;
    std::atomic<bool> m_cancelRequested{false};

    ReadError m_readError;
    // The elements around the node being read, outermost first, without the root.
    QStringList m_readingPath;
    bool m_leftOutMediaUnchanged = false;
    int m_createdNodes = 0;
    // The depth of the element of the node being read.
    int m_readDepth = 0;
    int m_maxCreatedNodes = kMaxCreatedNodes;

    mutable QMutex m_reportLock;
    QStringList m_reports;
    QSet<QString> m_reportSet;
    QStringList m_omissions;
    QSet<QString> m_omissionSet;
    QStringList m_skipped;
};

namespace ProfileMetaTypes {
// Registers "QSharedPointer<ProfileTree>" by name, the tree the profile tasks hand over.
void registerAll();
} // namespace ProfileMetaTypes
