// Arbitrary bytes through the profile reader, into the sample tree (templates, skip-coded index
// and input properties) and into the root profile built on a fake switcher. What was read is
// written, read again and written again: both writes must give the same bytes.
#include "FakeInterfaces.h"
#include "ProfileTask.h"
#include "ProfileTestTrees.h"
#include "VynSwitcherPrivate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

IVynSwitcher* fakeSwitcher()
{
    static Fake_IVynSwitcherPrivate* priv = [] {
        auto* p = new Fake_IVynSwitcherPrivate;
        p->stub("GetProductId", 0, {VynFourCC("IXt1")});
        return p;
    }();
    static Fake_IVynSwitcher* root = [] {
        auto* r = new Fake_IVynSwitcher;
        r->answerQuery(IID_IVynSwitcherPrivate, priv);
        r->stub("GetVideoMode", 0, {VynFourCC("1080")});
        return r;
    }();
    return root;
}

QByteArray writeTree(ProfileTree& tree)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    tree.calcCost();
    tree.toXml(QStringLiteral("fuzz"), writer, nullptr);
    writer.writeEndDocument();
    return out;
}

QByteArray readAndWrite(const QByteArray& bytes)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeEmpty(tree);
    tree.setMaxCreatedNodes(20000);
    QXmlStreamReader reader(bytes);
    tree.fromXml(QStringLiteral("fuzz.xml"), reader);
    return sample::write(tree);
}

QByteArray readAndWriteRoot(const QByteArray& bytes)
{
    QSharedPointer<ProfileTree> tree = ProfileTask::createTree(fakeSwitcher());
    tree->setMaxCreatedNodes(20000);
    QXmlStreamReader reader(bytes);
    tree->fromXml(QStringLiteral("fuzz.xml"), reader);
    return writeTree(*tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(ProfileTree::kMaxFileBytes))
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const QByteArray first = readAndWrite(input);
    const QByteArray second = readAndWrite(first);
    if (first != second)
        std::abort();
    const QByteArray rootFirst = readAndWriteRoot(input);
    const QByteArray rootSecond = readAndWriteRoot(rootFirst);
    if (rootFirst != rootSecond)
        std::abort();
    return 0;
}
