// Arbitrary bytes through the profile reader, into the sample tree (templates, skip-coded index
// and input properties) and into the root profile built on a fake switcher. What was read is
// written, read again and written again: both writes must give the same bytes. The root's
// switcher also has recorders, media players, a media pool, camera control, macros, multiviews,
// mix-minus outputs, a serial port, a streamer with a recorder and a Tessara compositor.
#include "FakeInterfaces.h"
#include "ProfileTask.h"
#include "ProfileTestTrees.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {

// A new iterator per call over fixed objects, freed with its last reference.
template <class Iterator, class Element>
class OwnedIterator : public Iterator {
public:
    // Copies the list of pointers but takes no reference on the elements, so they have to outlive
    // the iterator. The new iterator starts with one reference, which belongs to whoever asked for
    // it.
    explicit OwnedIterator(const std::vector<Element*>& elements) : mElements(elements) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because `delete this` ends the life of mRefs; reading the
        // member for the return value would touch freed memory.
        const int left = --mRefs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(Element** element) override
    {
        if (!element)
            return E_POINTER;
        // At the end the result is 1, S_FALSE in COM terms, and *element stays as it was. It is a
        // success code, so callers have to compare with S_OK to notice the end.
        if (mNext >= mElements.size())
            return 1;
        *element = mElements[mNext++];
        // This reference is the caller's to release. The cast adjusts no address, so Element has
        // to have its IUnknown part at its very start.
        reinterpret_cast<IUnknown*>(*element)->AddRef();
        return S_OK;
    }

private:
    std::vector<Element*> mElements;
    size_t mNext = 0;
    std::atomic<int> mRefs{1};
};

// A key with every parameter set, so the DVE and fly nodes and the key frames are read too.
class FuzzKey : public Fake_IVynSwitcherKey {
public:
    // The parameter objects are members, already constructed when this body runs, and queries are
    // answered with their addresses. A key therefore has to stay in place and alive for as long as
    // someone uses one of them.
    FuzzKey()
    {
        answerQuery(IID_IVynSwitcherKeyLumaParameters, &luma);
        answerQuery(IID_IVynSwitcherKeyPatternParameters, &pattern);
        answerQuery(IID_IVynSwitcherKeyAdvancedChromaParameters, &advanced);
        answerQuery(IID_IVynSwitcherKeyDVEParameters, &dve);
        answerQuery(IID_IVynSwitcherKeyFlyParameters, &fly);
        stub("DoesSupportAdvancedChroma", 0, {true});
    }
    Fake_IVynSwitcherKeyLumaParameters luma;
    Fake_IVynSwitcherKeyPatternParameters pattern;
    Fake_IVynSwitcherKeyAdvancedChromaParameters advanced;
    Fake_IVynSwitcherKeyDVEParameters dve;
    Fake_IVynSwitcherKeyFlyParameters fly;
};

// An iterator that also looks objects up by id (none is found: the reader binds by id only when
// restoring).
template <class Iterator, class Element>
class OwnedIdIterator : public OwnedIterator<Iterator, Element> {
public:
    using OwnedIterator<Iterator, Element>::OwnedIterator;
    // The override compiles only for interfaces that declare GetById, which is why lists without
    // such a lookup use the plain OwnedIterator.
    HRESULT STDMETHODCALLTYPE GetById(int64_t, Element**) override { return E_INVALIDARG; }
};

using FuzzInputIterator = OwnedIdIterator<IVynSwitcherInputIterator, IVynSwitcherInput>;

// Compares raw bytes, so the two id types need the same layout but not the same type.
bool sameIid(REFIID a, const CFUUIDBytes& b)
{
    return std::memcmp(&a, &b, sizeof b) == 0;
}

// The classic mixer with two inputs (the first with XLR), a monitor and a headphone output.
class FuzzClassicMixer : public Fake_IVynSwitcherAudioMixer {
public:
    FuzzClassicMixer()
    {
        inputs = {new Fake_IVynSwitcherAudioInput, new Fake_IVynSwitcherAudioInput};
        // The list holds interface pointers, while answerQuery belongs to the fake class, hence
        // the cast down; it is valid because the line above created that very type. The second
        // input does not get the XLR interface, so the reader meets inputs with and without it.
        static_cast<Fake_IVynSwitcherAudioInput*>(inputs[0])->answerQuery(IID_IVynSwitcherAudioInputXLR, &xlr);
        monitors = {new Fake_IVynSwitcherAudioMonitorOutput};
        headphones = {new Fake_IVynSwitcherAudioHeadphoneOutput};
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        // The result leaves through a void pointer, so it is first converted to the interface the
        // caller will read it as. Each call creates a new iterator with its own position and one
        // reference for the caller. An id not listed here gives E_NOINTERFACE and leaves *out
        // untouched.
        if (sameIid(iid, IID_IVynSwitcherAudioInputIterator))
            *out = static_cast<IVynSwitcherAudioInputIterator*>(
                new OwnedIdIterator<IVynSwitcherAudioInputIterator, IVynSwitcherAudioInput>(inputs));
        else if (sameIid(iid, IID_IVynSwitcherAudioMonitorOutputIterator))
            *out = new OwnedIterator<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>(monitors);
        else if (sameIid(iid, IID_IVynSwitcherAudioHeadphoneOutputIterator))
            *out = new OwnedIterator<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput>(headphones);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    // Nothing here deletes these objects. The one mixer is created inside fakeSwitcher's static
    // set-up and stays until the process ends, so the pointers remain valid for later runs.
    std::vector<IVynSwitcherAudioInput*> inputs;
    std::vector<IVynSwitcherAudioMonitorOutput*> monitors;
    std::vector<IVynSwitcherAudioHeadphoneOutput*> headphones;
    Fake_IVynSwitcherAudioInputXLR xlr;
};

// A Veltrix input with two sources.
class FuzzVeltrixInput : public Fake_IVynSwitcherVeltrixAudioInput {
public:
    FuzzVeltrixInput() { sources = {new Fake_IVynSwitcherVeltrixAudioSource, new Fake_IVynSwitcherVeltrixAudioSource}; }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        // Sources are the one list an input offers; another id is refused before *out is written.
        if (!sameIid(iid, IID_IVynSwitcherVeltrixAudioSourceIterator))
            return E_NOINTERFACE;
        *out = static_cast<IVynSwitcherVeltrixAudioSourceIterator*>(
            new OwnedIdIterator<IVynSwitcherVeltrixAudioSourceIterator, IVynSwitcherVeltrixAudioSource>(sources));
        return S_OK;
    }
    std::vector<IVynSwitcherVeltrixAudioSource*> sources;
};

// Gives the reader two levels of lists: the mixer hands out one input and one headphone output,
// and that input in turn hands out its own two sources.
class FuzzVeltrixMixer : public Fake_IVynSwitcherVeltrixAudioMixer {
public:
    FuzzVeltrixMixer()
    {
        inputs = {new FuzzVeltrixInput};
        headphones = {new Fake_IVynSwitcherVeltrixAudioHeadphoneOutput};
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (sameIid(iid, IID_IVynSwitcherVeltrixAudioInputIterator))
            *out = static_cast<IVynSwitcherVeltrixAudioInputIterator*>(
                new OwnedIdIterator<IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput>(inputs));
        else if (sameIid(iid, IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator))
            *out = new OwnedIterator<IVynSwitcherVeltrixAudioHeadphoneOutputIterator,
                                     IVynSwitcherVeltrixAudioHeadphoneOutput>(headphones);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    std::vector<IVynSwitcherVeltrixAudioInput*> inputs;
    std::vector<IVynSwitcherVeltrixAudioHeadphoneOutput*> headphones;
};

// A Tessara compositor with a border and two boxes.
class FuzzTessara : public Fake_IVynSwitcherInputTessara {
public:
    FuzzTessara()
    {
        // The border is announced here and delivered by the query below; the two belong together,
        // so that a reader which asks first also gets the object.
        stub("SupportsBorder", 0, {true});
        answerQuery(IID_IVynSwitcherTessaraBorder, &border);
        boxes = {new Fake_IVynSwitcherTessaraBox, new Fake_IVynSwitcherTessaraBox};
    }
    // The id is not looked at: whatever is asked for, a box iterator comes back. A second kind of
    // list on this object would need a check as in the mixers, or the caller would use the wrong
    // interface.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        *out = new OwnedIterator<IVynSwitcherTessaraBoxIterator, IVynSwitcherTessaraBox>(boxes);
        return S_OK;
    }
    Fake_IVynSwitcherTessaraBorder border;
    std::vector<IVynSwitcherTessaraBox*> boxes;
};

// Four inputs with fixed ids, three of them with an extra interface behind a query. The display
// clock is two steps away: the input with id 8001 answers with auxOutput, and that answers with
// the clock.
struct FuzzInputs {
    FuzzInputs()
    {
        camera.stub("GetInputId", 0, {qlonglong(1)});
        aux.stub("GetInputId", 0, {qlonglong(8001)});
        aux.answerQuery(IID_IVynSwitcherInputAux, &auxOutput);
        auxOutput.answerQuery(IID_IVynSwitcherDisplayClock, &clock);
        color.stub("GetInputId", 0, {qlonglong(2001)});
        color.answerQuery(IID_IVynSwitcherInputColor, &colorGenerator);
        tessara.stub("GetInputId", 0, {qlonglong(6000)});
        tessara.answerQuery(IID_IVynSwitcherInputTessara, &compositor);
        // Points at this object's own members, so a copy of the struct would still list the inputs
        // of the original.
        all = {&camera, &aux, &color, &tessara};
    }
    Fake_IVynSwitcherInput camera, aux, color, tessara;
    FuzzTessara compositor;
    Fake_IVynSwitcherInputAux auxOutput;
    Fake_IVynSwitcherDisplayClock clock;
    Fake_IVynSwitcherInputColor colorGenerator;
    std::vector<IVynSwitcherInput*> all;
};

// A block with two keys and every transition parameters interface, so the mix-effect subtree
// binds its blocks and keys while a file is read.
class FuzzBlock : public Fake_IVynSwitcherMixEffectBlock {
public:
    FuzzBlock()
    {
        // Two separate key objects, each with its own parameter members, so the keys of a block
        // share no state.
        keys = {new FuzzKey, new FuzzKey};
        answerQuery(IID_IVynSwitcherTransitionParameters, &transition);
        answerQuery(IID_IVynSwitcherTransitionDVEParameters, &dve);
    }
    // Ignores the id and hands out keys in every case, which holds as long as keys are the only
    // list asked of a block.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        *out = new OwnedIterator<IVynSwitcherKeyIterator, IVynSwitcherKey>(keys);
        return S_OK;
    }
    std::vector<IVynSwitcherKey*> keys;
    Fake_IVynSwitcherTransitionParameters transition;
    Fake_IVynSwitcherTransitionDVEParameters dve;
};

// A media pool of 20 stills and two clips; the media nodes read files without asking it.
class FuzzMediaPool : public Fake_IVynSwitcherMediaPool {
public:
    FuzzMediaPool()
    {
        // The number of stills exists only as this stubbed answer; no objects stand behind it. The
        // clips below are real objects, and their count is taken from the list itself.
        stills.stub("GetCount", 0, {20u});
        clips = {new Fake_IVynSwitcherClip, new Fake_IVynSwitcherClip};
    }
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills** out) override
    {
        // Counts the reference the caller receives, since the same member is handed out on each
        // call.
        stills.AddRef();
        *out = &stills;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* count) override
    {
        *count = uint32_t(clips.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t index, IVynSwitcherClip** out) override
    {
        // With two clips, 0 and 1 are valid and 2 is refused, in line with what GetClipCount
        // reports.
        if (index >= clips.size())
            return E_INVALIDARG;
        clips[index]->AddRef();
        *out = clips[index];
        return S_OK;
    }
    Fake_IVynSwitcherStills stills;
    std::vector<Fake_IVynSwitcherClip*> clips;
};

// Camera control with an empty parameter list.
class FuzzCameraControl : public Fake_IVynSwitcherCameraControl {
public:
    // Next answers 1 from the first call on, so a loop that runs while it gets S_OK ends without
    // seeing an element.
    FuzzCameraControl() { parameters.stub("Next", 1); }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        // One shared iterator is enough here, unlike the lists elsewhere: an empty list has no
        // position that two users could disturb. AddRef balances the caller's Release.
        parameters.AddRef();
        *out = &parameters;
        return S_OK;
    }
    Fake_IVynSwitcherCameraControlParameterIterator parameters;
};

// The root object the profile is bound to. Single objects such as the pools, camera control,
// streamer and recorder are reached through queries set up in the constructor; lists are reached
// through CreateIterator. A new area needs its entry in the matching one of the two.
class FuzzSwitcher : public Fake_IVynSwitcher {
public:
    FuzzSwitcher()
    {
        blocks = {new FuzzBlock, new FuzzBlock};
        dsks = {new Fake_IVynSwitcherDownstreamKey, new Fake_IVynSwitcherDownstreamKey};
        recorders = {new Fake_IVynSwitcherQuadrel, new Fake_IVynSwitcherQuadrel};
        players = {new Fake_IVynSwitcherMediaPlayer, new Fake_IVynSwitcherMediaPlayer};
        macroPool.stub("GetMaxCount", 0, {100u});
        answerQuery(IID_IVynSwitcherMacroPool, &macroPool);
        answerQuery(IID_IVynSwitcherMacroControl, &macroControl);
        answerQuery(IID_IVynSwitcherMediaPool, &mediaPool);
        answerQuery(IID_IVynSwitcherCameraControl, &cameraControl);
        answerQuery(IID_IVynSwitcherStreamRTMP, &stream);
        answerQuery(IID_IVynSwitcherRecordAV, &recorder);
        recorder.stub("DoesSupportISORecording", 0, {true});
        multiviews = {new Fake_IVynSwitcherMultiView, new Fake_IVynSwitcherMultiView};
        mixMinus = {new Fake_IVynSwitcherMixMinusOutput};
        serialPorts = {new Fake_IVynSwitcherSerialPort};
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        auto is = [&](const CFUUIDBytes& id) { return std::memcmp(&iid, &id, sizeof iid) == 0; };
        // Inputs and recorders get the iterator with GetById, the other lists the plain one. Each
        // branch creates a new iterator, so nested or repeated walks start from the first element.
        // An id not matched here goes to the base fake, whose answer is returned as it is.
        if (is(IID_IVynSwitcherMixEffectBlockIterator))
            *out = new OwnedIterator<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(blocks);
        else if (is(IID_IVynSwitcherInputIterator))
            *out = static_cast<IVynSwitcherInputIterator*>(new FuzzInputIterator(inputs.all));
        else if (is(IID_IVynSwitcherDownstreamKeyIterator))
            *out = new OwnedIterator<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(dsks);
        else if (is(IID_IVynSwitcherQuadrelIterator))
            *out = static_cast<IVynSwitcherQuadrelIterator*>(
                new OwnedIdIterator<IVynSwitcherQuadrelIterator, IVynSwitcherQuadrel>(recorders));
        else if (is(IID_IVynSwitcherMediaPlayerIterator))
            *out = new OwnedIterator<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(players);
        else if (is(IID_IVynSwitcherMultiViewIterator))
            *out = new OwnedIterator<IVynSwitcherMultiViewIterator, IVynSwitcherMultiView>(multiviews);
        else if (is(IID_IVynSwitcherMixMinusOutputIterator))
            *out = new OwnedIterator<IVynSwitcherMixMinusOutputIterator, IVynSwitcherMixMinusOutput>(mixMinus);
        else if (is(IID_IVynSwitcherSerialPortIterator))
            *out = new OwnedIterator<IVynSwitcherSerialPortIterator, IVynSwitcherSerialPort>(serialPorts);
        else
            return Fake_IVynSwitcher::CreateIterator(iid, out);
        return S_OK;
    }
    std::vector<IVynSwitcherMixEffectBlock*> blocks;
    std::vector<IVynSwitcherDownstreamKey*> dsks;
    std::vector<IVynSwitcherQuadrel*> recorders;
    std::vector<IVynSwitcherMediaPlayer*> players;
    std::vector<IVynSwitcherMultiView*> multiviews;
    std::vector<IVynSwitcherMixMinusOutput*> mixMinus;
    std::vector<IVynSwitcherSerialPort*> serialPorts;
    Fake_IVynSwitcherStreamRTMP stream;
    Fake_IVynSwitcherRecordAV recorder;
    Fake_IVynSwitcherMacroPool macroPool;
    Fake_IVynSwitcherMacroControl macroControl;
    FuzzMediaPool mediaPool;
    FuzzCameraControl cameraControl;
    // Held by value, so the inputs live exactly as long as the switcher whose iterators point at
    // them.
    FuzzInputs inputs;
};

// Both statics are built on the first call and then shared by later runs. priv comes first because
// the set-up of root hands it out. Neither is deleted, which keeps the plain pointers in the lists
// valid until the process ends.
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
        // Both mixers, so either area's elements are read.
        r->answerQuery(IID_IVynSwitcherAudioMixer, new FuzzClassicMixer);
        r->answerQuery(IID_IVynSwitcherVeltrixAudioMixer, new FuzzVeltrixMixer);
        r->stub("GetVideoMode", 0, {VynFourCC("1080")});
        return r;
    }();
    return root;
}

// Takes the same steps as sample::write, but writes straight into a byte array and drops the
// result of toXml, so a failed write shows up only through the bytes it produced.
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

// Builds a new sample tree on each call, so the second pass sees nothing of the first except the
// bytes it is given.
QByteArray readAndWrite(const QByteArray& bytes)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeEmpty(tree);
    // The limit has to be in place before reading starts, as that is when items are made from the
    // templates.
    tree.setMaxCreatedNodes(20000);
    // QBuffer wants a non-const array and works on it directly, without a copy. Opening it
    // read-only is what keeps the caller's bytes unchanged despite the cast.
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    // The result is not checked on purpose of the comparison: input that is refused part way still
    // leaves a tree, and what that tree holds must also survive the round trip.
    tree.fromXmlDevice(QStringLiteral("fuzz.xml"), &buffer);
    return sample::write(tree);
}

// The tree is new on each call, but the fake switcher under it is the same object for the whole
// process. A fake that kept values from one read could therefore influence the next write.
QByteArray readAndWriteRoot(const QByteArray& bytes)
{
    QSharedPointer<ProfileTree> tree = ProfileTask::createTree(fakeSwitcher());
    tree->setMaxCreatedNodes(20000);
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    tree->fromXmlDevice(QStringLiteral("fuzz.xml"), &buffer);
    return writeTree(*tree);
}

} // namespace

// C linkage gives the function the plain name that libFuzzer's runtime looks for. It is called
// many times in one process, so whatever is static here carries over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger input is skipped, not treated as a failure. The limit also has to fit in an int,
    // because size is narrowed to one below.
    if (size > size_t(ProfileTree::kMaxFileBytes))
        return 0;
    // Read in place, through the reader the program uses.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    // The input itself is not compared, as it may be malformed or formatted differently. The first
    // write is the normal form, and reading that back has to reproduce it byte for byte.
    const QByteArray first = readAndWrite(input);
    const QByteArray second = readAndWrite(first);
    // abort is what makes the fuzzer record the input as a finding; a return value would not do
    // that.
    if (first != second)
        std::abort();
    // The original input is used again, not `first`, because the root profile has other elements
    // than the sample tree and would find little of its own there.
    const QByteArray rootFirst = readAndWriteRoot(input);
    const QByteArray rootSecond = readAndWriteRoot(rootFirst);
    if (rootFirst != rootSecond) {
        // Both texts are printed before abort ends the process, since the saved input alone does
        // not show where the two writes differ.
        std::fprintf(stderr, "first write:\n%s\nsecond write:\n%s\n", rootFirst.constData(),
                     rootSecond.constData());
        std::abort();
    }
    return 0;
}
