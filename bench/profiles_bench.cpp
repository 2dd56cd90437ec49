// A profile as large as a big switcher's: 100 macro slots of 100 operations each (six
// parameters per operation) beside the usual areas. Written with QXmlStreamWriter and read into
// a fresh tree; xmllint --noout parses the same file as the reference. Goal: both walks well
// under 100 ms, so saving during a show never stalls the operator.
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "ProfileTree.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

namespace {

// Builds a macro-heavy profile tree, then times writing it as XML to memory, reading it into an
// empty tree and parsing it with xmllint. build() lays out the areas and their child templates;
// fill() clones the templates and sets values by property position, so the order in the make
// functions and the indices in fill() must change together. writeTree() turns a tree into bytes,
// and profileBytes() keeps one such document as the input for reading and for xmllint and as the
// size for the write throughput.
constexpr unsigned kMacros = 100;
constexpr unsigned kOps = 100;
constexpr unsigned kInputs = 40;

// A node whose content comes from two callables: m_build adds properties and templates when
// setUp() runs, m_make yields another node of the same kind for create(). Without a maker, as for
// Settings and MacroPool, create() returns null, so such a node cannot serve as a template to
// clone.
class Node : public ProfileNode {
public:
    using Build = std::function<void(Node&)>;
    Node(const QString& name, Build build, std::function<Node*()> make = {})
        : ProfileNode(name, QString(), QString())
        , m_build(std::move(build))
        , m_make(std::move(make))
    {
    }
    // Properties do not exist after construction, only after this has run. Each call runs the
    // recipe again and would append a second set.
    int32_t setUp() override
    {
        if (m_build)
            m_build(*this);
        return kProfileOk;
    }
    ProfileNode* create() override { return m_make ? m_make() : nullptr; }

private:
    Build m_build;
    std::function<Node*()> m_make;
};

// Passes itself as the maker, so a clone of the template carries the same recipe and can be cloned
// in turn. fill() addresses these seven properties as 0 to 6 in the order they are appended.
Node* makeOp()
{
    return new Node(QStringLiteral("Op"), [](Node& n) {
        n.appendProperty(new ProfilePropertyQString(QStringLiteral("id")));
        n.appendProperty(new ProfilePropertyInput(QStringLiteral("input"), false));
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("mixEffectBlockIndex")));
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("keyIndex")));
        n.appendProperty(new ProfilePropertyFloat(QStringLiteral("rate"), 2, 1));
        n.appendProperty(new ProfilePropertyFloat(QStringLiteral("position"), 4, 100));
        n.appendProperty(new ProfilePropertyBool(QStringLiteral("onAir")));
    }, makeOp);
}

Node* makeMacro()
{
    return new Node(QStringLiteral("Macro"), [](Node& n) {
        n.appendProperty(new ProfilePropertyIndex(&n, QStringLiteral("Macro")));
        n.appendProperty(new ProfilePropertyQString(QStringLiteral("name")));
        n.appendProperty(new ProfilePropertyQString(QStringLiteral("description")));
        // The Op template is created when a macro is set up, so each cloned macro has a template
        // of its own to clone operations from.
        n.appendChildTemplate(makeOp());
        n.setCost(100.0f);
    }, makeMacro);
}

Node* makeInput()
{
    return new Node(QStringLiteral("Input"), [](Node& n) {
        n.appendProperty(new ProfilePropertyIndex(&n, QStringLiteral("Input")));
        n.appendProperty(new ProfilePropertyQString(QStringLiteral("longName")));
        n.appendProperty(new ProfilePropertyQString(QStringLiteral("shortName")));
        n.appendProperty(new ProfilePropertyS64(QStringLiteral("externalPortType")));
    }, makeInput);
}

// The two lambdas hang the Input and Macro templates on their areas only when those nodes are set
// up, so tree.setUp() comes last, once both areas are under the root.
void build(ProfileTree& tree)
{
    ProfileNode* root = tree.rootNode();
    root->appendProperty(new ProfilePropertyU32(QStringLiteral("majorVersion")));
    root->appendProperty(new ProfilePropertyU32(QStringLiteral("minorVersion")));
    root->appendChild(new Node(QStringLiteral("Settings"), [](Node& n) { n.appendChildTemplate(makeInput()); }));
    root->appendChild(new Node(QStringLiteral("MacroPool"), [](Node& n) { n.appendChildTemplate(makeMacro()); }));
    tree.setUp();
}

// The cast is unchecked: P has to be the class of the property at position i or a base of it.
// fill() relies on this when it sets index and bool properties through the U32 class and the input
// property through S64.
template <typename P, typename V>
void set(ProfileNode* n, int i, V v)
{
    static_cast<P*>(n->getProperties().at(i))->setValue(v);
}

// setUpNode() has to come before the caller's set() calls, because it is what gives the new node
// its properties. The returned pointer is the node now attached to the parent, ready to take
// values or children.
ProfileNode* clone(ProfileTree& tree, ProfileNode* parent, const QString& templ)
{
    ProfileNode* c = parent->getChildTemplate(templ)->create();
    tree.setUpNode(c);
    c->loadArtificially();
    parent->appendChild(c);
    return c;
}

void fill(ProfileTree& tree)
{
    build(tree);
    ProfileNode* root = tree.rootNode();
    // No XML is read here, so each node is put into the loaded state by hand: the root and the two
    // areas in this function, the cloned ones in clone().
    root->loadArtificially();
    set<ProfilePropertyU32>(root, 0, 2u);
    set<ProfilePropertyU32>(root, 1, 0u);
    ProfileNode* settings = root->getChildren().at(0);
    ProfileNode* pool = root->getChildren().at(1);
    settings->loadArtificially();
    pool->loadArtificially();
    for (unsigned i = 0; i < kInputs; ++i) {
        ProfileNode* in = clone(tree, settings, QStringLiteral("Input"));
        set<ProfilePropertyU32>(in, 0, i);
        set<ProfilePropertyQString>(in, 1, QStringLiteral("Camera %1 long name").arg(i + 1));
        set<ProfilePropertyQString>(in, 2, QStringLiteral("CAM%1").arg(i + 1));
        // Cycles through eight single-bit values, 1 to 128: input 9 gets 1 << 1 = 2.
        set<ProfilePropertyS64>(in, 3, 1ll << (i % 8));
    }
    for (unsigned m = 0; m < kMacros; ++m) {
        ProfileNode* macro = clone(tree, pool, QStringLiteral("Macro"));
        set<ProfilePropertyU32>(macro, 0, m);
        set<ProfilePropertyQString>(macro, 1, QStringLiteral("Macro %1").arg(m + 1));
        set<ProfilePropertyQString>(macro, 2, QStringLiteral("Opens the show, rolls clip %1 and keys the lower third").arg(m));
        // Values vary with o so that the text is not one repeated element. Operation 5 gets input
        // 1005, both indices 1, rate 5.5, position 0.05 and on-air 1. In total 100 * 100 = 10000
        // operations are cloned.
        for (unsigned o = 0; o < kOps; ++o) {
            ProfileNode* op = clone(tree, macro, QStringLiteral("Op"));
            set<ProfilePropertyQString>(op, 0, QStringLiteral("ProgramInput"));
            set<ProfilePropertyS64>(op, 1, 1000ll + o);
            set<ProfilePropertyU32>(op, 2, o % 4);
            set<ProfilePropertyU32>(op, 3, o % 4);
            set<ProfilePropertyFloat>(op, 4, 0.5 + o);
            set<ProfilePropertyFloat>(op, 5, double(o) / kOps);
            set<ProfilePropertyU32>(op, 6, o % 2);
        }
    }
}

QByteArray writeTree(ProfileTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Costs are computed anew for each document, so this walk over the tree is part of the write
    // time.
    tree.calcCost();
    tree.toXml(QString(), writer, nullptr);
    writer.writeEndDocument();
    return buffer.data();
}

const QByteArray& profileBytes()
{
    // Built on the first call and kept for the process; the tree itself is gone once its bytes
    // exist.
    static const QByteArray bytes = [] {
        ProfileTree tree(QStringLiteral("Profile"));
        fill(tree);
        return writeTree(tree);
    }();
    return bytes;
}

void BM_WriteProfile(benchmark::State& state)
{
    ProfileTree tree(QStringLiteral("Profile"));
    // The tree is filled once, outside the timed loop. An iteration covers the cost pass, the XML
    // output and the growth of a new buffer.
    fill(tree);
    for (auto _ : state) {
        QByteArray bytes = writeTree(tree);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * profileBytes().size());
}
BENCHMARK(BM_WriteProfile)->Unit(benchmark::kMillisecond);

void BM_ReadProfile(benchmark::State& state)
{
    // Fetched before the loop, so building the document on the first call is not timed.
    const QByteArray& bytes = profileBytes();
    for (auto _ : state) {
        // A read needs a tree with its layout but no content, so each iteration gets a new one.
        // Building, checking and deleting it happen with the clock paused, which leaves the reader
        // and fromXml() in the figure.
        state.PauseTiming();
        auto* tree = new ProfileTree(QStringLiteral("Profile"));
        build(*tree);
        state.ResumeTiming();
        QXmlStreamReader reader(bytes);
        tree->fromXml(QString(), reader);
        state.PauseTiming();
        if (tree->readError().failed)
            state.SkipWithError("the profile did not read");
        delete tree;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadProfile)->Unit(benchmark::kMillisecond);

// The reference: xmllint parsing the same file, process start included (measured once alone).
void BM_XmllintProfile(benchmark::State& state)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        state.SkipWithError("xmllint is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(profileBytes());
    // Closed before the loop so that buffered bytes are on disk when xmllint opens the file.
    f.close();
    for (auto _ : state) {
        QProcess p;
        p.start(xmllint, {QStringLiteral("--noout"), path});
        // A process that cannot start, runs past a minute or returns a non-zero code counts as a
        // failure.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("xmllint failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * profileBytes().size());
    state.counters["bytes"] = double(profileBytes().size());
}
BENCHMARK(BM_XmllintProfile)->Unit(benchmark::kMillisecond);

} // namespace
