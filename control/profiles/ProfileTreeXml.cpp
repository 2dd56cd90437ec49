// The file walks: writing a tree as a profile element by element, and reading one back.
#include "ProfileCallback.h"
#include "ProfileNode.h"
#include "ProfileTree.h"
#include "VynCommonQt.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Passes a profile through, and ends it (as if the file ended there) at the first run between
// two markup starts that is longer than the limit, or at the first tag with more attributes than
// the attribute limit (the XML reader checks a tag's attributes against each other, in time that
// grows with their square). A '<' inside a comment, a CDATA section or a processing instruction
// starts nothing, so those count whole.
class BoundedXmlDevice : public QIODevice {
public:
    enum Trip { None, LongRun, ManyAttributes };

    BoundedXmlDevice(QIODevice* source, qint64 limit, int maxAttributes)
        : m_source(source), m_limit(limit), m_maxAttributes(maxAttributes)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_tripped != None || m_source->atEnd(); }
    Trip tripped() const { return m_tripped; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (m_tripped != None)
            return 0;
        const qint64 n = m_source->read(data, max);
        for (qint64 i = 0; i < n; ++i) {
            m_tripped = step(data[i]);
            if (m_tripped != None)
                return i;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum State { Text, AfterOpen, Tag, Special };

    Trip step(char c)
    {
        switch (m_state) {
        case Text:
            if (c == '<') {
                m_run = 0;
                m_state = AfterOpen;
                m_prefix.clear();
                return None;
            }
            break;
        case AfterOpen:
            m_prefix += c;
            if (m_prefix == "?") {
                enterSpecial("?>");
            } else if (m_prefix == "!--") {
                enterSpecial("-->");
            } else if (m_prefix == "![CDATA[") {
                enterSpecial("]]>");
            } else if (m_prefix.size() == 1 && c != '!' && c != '/' && c != '<') {
                // A start tag: its attributes are counted up to its '>'.
                m_state = Tag;
                m_quote = 0;
                m_attributes = 0;
            } else if (!QByteArray("!--").startsWith(m_prefix) && !QByteArray("![CDATA[").startsWith(m_prefix)) {
                m_state = Text;
                if (c == '<')
                    return step(c);
            }
            break;
        case Tag:
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '=') {
                if (++m_attributes > m_maxAttributes)
                    return ManyAttributes;
            } else if (c == '>') {
                m_state = Text;
            } else if (c == '<') {
                m_state = Text;
                return step(c);
            }
            break;
        case Special:
            m_tail = (m_tail + c).right(3);
            if (m_tail.endsWith(m_end))
                m_state = Text;
            break;
        }
        return ++m_run <= m_limit ? None : LongRun;
    }
    void enterSpecial(const char* end)
    {
        m_state = Special;
        m_end = end;
        m_tail.clear();
    }

    QIODevice* m_source;
    const qint64 m_limit;
    const int m_maxAttributes;
    qint64 m_run = 0;
    int m_attributes = 0;
    char m_quote = 0;
    State m_state = Text;
    QByteArray m_prefix;
    QByteArray m_end;
    QByteArray m_tail;
    Trip m_tripped = None;
};

} // namespace

// Names the item of the node being written for the reports made while it is, and the item
// before it again afterwards.
class ProfileTree::WritingItem {
public:
    WritingItem(ProfileTree* tree, const QString& item) : m_tree(tree)
    {
        QMutexLocker lock(&m_tree->m_reportLock);
        m_before = m_tree->m_writingItem;
        if (!item.isEmpty())
            m_tree->m_writingItem = item;
    }
    ~WritingItem()
    {
        QMutexLocker lock(&m_tree->m_reportLock);
        m_tree->m_writingItem = m_before;
    }

private:
    ProfileTree* m_tree;
    QString m_before;
};

int32_t ProfileTree::toXml(const QString& folder, QXmlStreamWriter& writer, ProfileCallback* callback)
{
    m_costAccumulated = 0.0f;
    m_pendingElements.clear();
    m_startedElements = 0;
    return writeNode(m_root, folder, writer, callback);
}

void ProfileTree::startPendingElements(QXmlStreamWriter& writer)
{
    for (int i = m_startedElements; i < m_pendingElements.size(); ++i)
        writer.writeStartElement(m_pendingElements.at(i));
    m_startedElements = m_pendingElements.size();
}

int32_t ProfileTree::cancelWrite(QXmlStreamWriter& writer)
{
    // A cancelled write stops where it is: the elements opened so far stay in the file.
    startPendingElements(writer);
    return 1;
}

int32_t ProfileTree::writeNode(ProfileNode* node, const QString& folder, QXmlStreamWriter& writer,
                               ProfileCallback* callback)
{
    WritingItem item(this, node->itemName());
    // An element whose content would all be left out is not started, so a save read back and
    // saved again gives the same bytes.
    if (!hasFileContent(node))
        return reportUnwritable(node);
    m_costAccumulated += node->cost();
    if (node->isCancelling())
        return 1;
    const int32_t hook = node->toXml(folder);
    if (hook < 0)
        return node->toXmlFailed();
    if (hook > 0)
        return kProfileFailed;
    if (callback)
        callback->profileProgress(progress());
    if (!node->enabled())
        return kProfileOk;

    // The element starts with the first value or child element written into it: a child whose
    // hook refuses it leaves no empty parent behind, which a second save would leave out.
    m_pendingElements.append(node->name());
    const int level = m_pendingElements.size();
    int32_t result = kProfileOk;
    QString text;
    for (ProfileProperty* p : qAsConst(node->m_properties)) {
        if (node->isCancelling())
            return cancelWrite(writer);
        if (p->isSet() && p->isWritten() && p->toSerial(text))
            startPendingElements(writer);
        if (!p->toXml(writer))
            result = node->toXmlFailed(p);
    }
    for (int i = 0; i < node->m_children.size(); ++i) {
        if (node->isCancelling())
            return cancelWrite(writer);
        ProfileNode* child = node->m_children.at(i);
        if (child->enabled())
            writeNode(child, folder, writer, callback);
    }
    if (m_startedElements >= level) {
        writer.writeEndElement();
        m_startedElements = level - 1;
    }
    m_pendingElements.removeLast();
    return result;
}

int32_t ProfileTree::reportUnwritable(ProfileNode* node)
{
    // The values of an element left out for want of a text form still fail their node.
    if (!(node->loaded() && node->enabled()) || node->leftOutOfFile())
        return kProfileOk;
    int32_t result = kProfileOk;
    QString text;
    for (ProfileProperty* p : qAsConst(node->m_properties))
        if (p->isSet() && p->isWritten() && !p->toSerial(text))
            result = node->toXmlFailed(p);
    for (ProfileNode* child : qAsConst(node->m_children))
        reportUnwritable(child);
    return result;
}

bool ProfileTree::fromXml(const QString& path, QXmlStreamReader& reader)
{
    m_createdNodes = 0;
    m_readDepth = 0;
    return readNode(m_root, nullptr, path, reader);
}

bool ProfileTree::openFile(QFile& file, const QString& path, QString& error)
{
    return openRegularFile(file, path, error);
}

bool ProfileTree::fromXmlFile(const QString& path)
{
    QFile file;
    QString error;
    if (!openFile(file, path, error)) {
        m_readError = {true, 0, 0, QStringLiteral("The profile cannot be opened: %1").arg(error)};
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        m_readError = {true, 0, 0, QStringLiteral("The profile is larger than %1 bytes").arg(kMaxFileBytes)};
        return false;
    }
    return fromXmlDevice(path, &file);
}

bool ProfileTree::fromXmlDevice(const QString& path, QIODevice* device)
{
    BoundedXmlDevice bounded(device, kMaxTokenBytes, kMaxAttributes);
    QXmlStreamReader reader(&bounded);
    const bool result = fromXml(path, reader);
    if (bounded.tripped() == BoundedXmlDevice::LongRun)
        m_readError = {true, reader.lineNumber(), reader.columnNumber(),
                       QStringLiteral("The profile holds a tag, text or comment longer than %1 bytes").arg(kMaxTokenBytes)};
    else if (bounded.tripped() == BoundedXmlDevice::ManyAttributes)
        m_readError = {true, reader.lineNumber(), reader.columnNumber(),
                       QStringLiteral("The profile holds an element of more than %1 attributes, more than any element of a profile has")
                           .arg(kMaxAttributes)};
    return result;
}

bool ProfileTree::finishRead(QXmlStreamReader& reader)
{
    if (reader.hasError()) {
        if (!m_readError.failed)
            m_readError = {true, reader.lineNumber(), reader.columnNumber(), reader.errorString()};
        m_root->report(QStringLiteral("XML read error '%1' occured\n").arg(int(reader.error())));
    }
    return true;
}

namespace {

int countNodes(const ProfileNode* node)
{
    int n = 1;
    for (const ProfileNode* child : node->getChildren())
        n += countNodes(child);
    return n;
}

// An index or id compares by its number ("01" is "1"), any other key by its text.
QString keyText(const QStringRef& value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? QString::number(number) : value.toString();
}

// The node's label; an item told apart by its id rather than an index names that: "Input[id 2]".
QString placeLabel(const ProfileNode* node)
{
    const QString label = node->label();
    ProfileProperty* id = node->getProperty(QStringLiteral("id"));
    QString text;
    if (label != node->name() || !id || !id->isSet() || !id->toSerial(text))
        return label;
    return QStringLiteral("%1[id %2]").arg(node->name(), text);
}

} // namespace

ProfileTree::ItemLimit ProfileTree::itemLimit(const ProfileNode*, const ProfileNode*) const
{
    return {kMaxCreatedNodes, nullptr};
}

QString ProfileTree::checkReadValue(const ProfileNode*, ProfileProperty*) const { return {}; }

QString ProfileTree::readingPlace(const ProfileNode* node) const
{
    QStringList parts = m_readingPath;
    if (node && node != m_root)
        parts.append(placeLabel(node));
    return parts.isEmpty() ? m_root->name() : parts.join(QLatin1Char('/'));
}

bool ProfileTree::admitItem(ProfileNode* parent, ProfileNode* templ, QXmlStreamReader& reader,
                            QHash<const ProfileNode*, int>& counts, QHash<const ProfileNode*, QSet<QString>>& keys)
{
    const ItemLimit limit = itemLimit(parent, templ);
    int& count = counts[templ];
    if (count >= limit.maxCount) {
        reader.raiseError(QStringLiteral("%1 holds more than %2 %3 items, more than any switcher has")
                              .arg(readingPlace(nullptr), QString::number(limit.maxCount), templ->name()));
        return false;
    }
    ++count;
    if (!limit.key)
        return true;
    const QStringRef value = reader.attributes().value(QLatin1String(limit.key));
    if (value.isNull())
        return true;
    const QString key = keyText(value);
    QSet<QString>& seen = keys[templ];
    if (seen.contains(key)) {
        reader.raiseError(QStringLiteral("%1 holds two %2 items of %3 %4")
                              .arg(readingPlace(nullptr), templ->name(), QLatin1String(limit.key), key));
        return false;
    }
    seen.insert(key);
    return true;
}

bool ProfileTree::countElement(QXmlStreamReader& reader, int depth)
{
    if (depth > kMaxDepth) {
        reader.raiseError(QStringLiteral("The profile nests its elements more than %1 deep").arg(kMaxDepth));
        return false;
    }
    if (++m_createdNodes > m_maxCreatedNodes) {
        reader.raiseError(QStringLiteral("The profile holds more than %1 items").arg(m_maxCreatedNodes));
        return false;
    }
    return true;
}

bool ProfileTree::skipElement(QXmlStreamReader& reader, int depth)
{
    for (int at = depth; at >= depth && !reader.atEnd();) {
        reader.readNext();
        if (reader.isStartElement() && !countElement(reader, ++at))
            return false;
        if (reader.isEndElement())
            --at;
    }
    return !reader.hasError();
}

bool ProfileTree::readNode(ProfileNode* node, ProfileNode* parent, const QString& path, QXmlStreamReader& reader)
{
    if (reader.atEnd())
        return finishRead(reader);
    // The elements around the root's element, which the search passes over, count as any other.
    int outer = 0;
    for (;;) {
        if (node->isCancelling())
            return false;
        if (reader.isStartElement() && reader.name() == node->name())
            break;
        if (!parent && reader.isStartElement() && !countElement(reader, ++outer))
            return finishRead(reader);
        if (!parent && reader.isEndElement())
            --outer;
        reader.readNext();
        if (reader.atEnd())
            return finishRead(reader);
    }
    const int depth = parent ? m_readDepth + 1 : outer + 1;
    if (depth > kMaxDepth) {
        countElement(reader, depth);
        return finishRead(reader);
    }
    struct DepthScope {
        int& depth;
        const int before;
        ~DepthScope() { depth = before; }
    } depthScope{m_readDepth, m_readDepth};
    m_readDepth = depth;

    // Attributes: the list's length is read again after each property, so properties that
    // reading an attribute appends are read in the same pass. Each property takes the first
    // attribute of its name, found through one index of the element's attributes.
    const QXmlStreamAttributes attributes = reader.attributes();
    QHash<QString, int> firstAttribute;
    firstAttribute.reserve(attributes.size());
    for (int i = attributes.size() - 1; i >= 0; --i)
        firstAttribute.insert(attributes.at(i).name().toString(), i);
    for (int i = 0; i < node->m_properties.size(); ++i) {
        ProfileProperty* p = node->m_properties.at(i);
        const int index = firstAttribute.value(p->key(), -1);
        if (index >= 0) {
            const QXmlStreamAttribute& a = attributes.at(index);
            const int32_t result = p->fromXml(a);
            if (result < 0) {
                node->fromXmlFailed(p);
                if (result == kProfileSkipElement) {
                    skipElement(reader, m_readDepth);
                    return false;
                }
                // A number the switcher cannot take at all (no number of the value's type, not a
                // number, infinite) is named when its value would have been restored.
                if (p->isNumber())
                    p->setReadNote(QStringLiteral("%1: '%2' %3 is not a %4; it is not restored")
                                       .arg(readingPlace(node), p->key(), a.value().left(40).toString(),
                                            dynamic_cast<ProfilePropertyFloat*>(p)
                                                ? QStringLiteral("finite number")
                                                : QStringLiteral("whole number the value can hold")));
            } else {
                const QString note = checkReadValue(node, p);
                if (!note.isEmpty())
                    p->setReadNote(QStringLiteral("%1: '%2' %3").arg(readingPlace(node), p->key(), note));
            }
        }
        if (node->isCancelling())
            return false;
    }

    if (!parent || parent->loaded())
        node->m_flags |= ProfileNode::kLoaded;
    const int32_t hook = node->fromXml(path);
    if (hook < 0)
        node->fromXmlFailed();
    else if (!parent || parent->supported())
        node->m_flags |= hook == 0 ? ProfileNode::kSupported : ProfileNode::kLacking;

    // Only the children present before this read can be matched by name; clones created below
    // always come from their template.
    const int fixedCount = node->m_children.size();
    QVector<bool> matched(fixedCount, false);
    QHash<const ProfileNode*, int> itemCounts;
    QHash<const ProfileNode*, QSet<QString>> itemKeys;
    if (parent)
        m_readingPath.append(placeLabel(node));
    struct PathScope {
        QStringList& path;
        bool pushed;
        ~PathScope()
        {
            if (pushed)
                path.removeLast();
        }
    } pathScope{m_readingPath, parent != nullptr};
    while (!reader.atEnd()) {
        if (node->isCancelling())
            return false;
        if (!reader.readNextStartElement())
            break;
        const QStringRef elementName = reader.name();

        if (ProfileNode* templ = node->getChildTemplate(elementName.toString())) {
            if (!admitItem(node, templ, reader, itemCounts, itemKeys))
                break;
            ProfileNode* item = templ->create();
            if (!item) {
                node->report(QStringLiteral("Failed to create node '%1'\n").arg(templ->name()));
                skipElement(reader, m_readDepth + 1);
                continue;
            }
            if (!setUpNode(item)) {
                delete item;
                skipElement(reader, m_readDepth + 1);
                continue;
            }
            // Every node the item brings counts, so no kind of item can hold more than the cap.
            m_createdNodes += countNodes(item);
            if (m_createdNodes > m_maxCreatedNodes) {
                delete item;
                reader.raiseError(QStringLiteral("The profile holds more than %1 items").arg(m_maxCreatedNodes));
                break;
            }
            if (readNode(item, node, path, reader))
                node->appendChild(item);
            else
                delete item;
            continue;
        }

        int found = -1;
        for (int i = 0; i < fixedCount; ++i) {
            if (node->isCancelling())
                return false;
            if (!matched.at(i) && node->m_children.at(i)->name() == elementName) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            // An element that no node reads counts like one that a node reads, all it holds too.
            if (countElement(reader, m_readDepth + 1))
                skipElement(reader, m_readDepth + 1);
            continue;
        }
        matched[found] = true;
        readNode(node->m_children.at(found), node, path, reader);
    }
    return finishRead(reader);
}
