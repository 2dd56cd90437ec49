// Arbitrary bytes through the profile reader, into the sample tree (templates, skip-coded index
// and input properties) and into the root profile built on a fake switcher. What was read is
// written, read again and written again: both writes must give the same bytes.
#include "FakeInterfaces.h"
#include "ProfileTask.h"
#include "ProfileTestTrees.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#include <cstdlib>

namespace {

// A new iterator per call over fixed objects, freed with its last reference.
template <class Iterator, class Element>
class OwnedIterator : public Iterator {
public:
    explicit OwnedIterator(const std::vector<Element*>& elements) : mElements(elements) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int left = --mRefs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(Element** element) override
    {
        if (!element)
            return E_POINTER;
        if (mNext >= mElements.size())
            return 1;
        *element = mElements[mNext++];
        reinterpret_cast<IUnknown*>(*element)->AddRef();
        return S_OK;
    }

private:
    std::vector<Element*> mElements;
    size_t mNext = 0;
    std::atomic<int> mRefs{1};
};

// A block with two keys and every transition parameters interface, so the mix-effect subtree
// binds its blocks and keys while a file is read.
class FuzzBlock : public Fake_IVynSwitcherMixEffectBlock {
public:
    FuzzBlock()
    {
        keys = {new Fake_IVynSwitcherKey, new Fake_IVynSwitcherKey};
        answerQuery(IID_IVynSwitcherTransitionParameters, &transition);
        answerQuery(IID_IVynSwitcherTransitionDVEParameters, &dve);
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        *out = new OwnedIterator<IVynSwitcherKeyIterator, IVynSwitcherKey>(keys);
        return S_OK;
    }
    std::vector<IVynSwitcherKey*> keys;
    Fake_IVynSwitcherTransitionParameters transition;
    Fake_IVynSwitcherTransitionDVEParameters dve;
};

class FuzzSwitcher : public Fake_IVynSwitcher {
public:
    FuzzSwitcher() { blocks = {new FuzzBlock, new FuzzBlock}; }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (std::memcmp(&iid, &IID_IVynSwitcherMixEffectBlockIterator, sizeof iid) != 0)
            return Fake_IVynSwitcher::CreateIterator(iid, out);
        *out = new OwnedIterator<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(blocks);
        return S_OK;
    }
    std::vector<IVynSwitcherMixEffectBlock*> blocks;
};

IVynSwitcher* fakeSwitcher()
{
    static Fake_IVynSwitcherPrivate* priv = [] {
        auto* p = new Fake_IVynSwitcherPrivate;
        p->stub("GetProductId", 0, {VynFourCC("IXt1")});
        return p;
    }();
    static Fake_IVynSwitcher* root = [] {
        auto* r = new FuzzSwitcher;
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
