// The configuration wait of a Veltrix input against test doubles: after a change the switcher
// reports, the input's sources are looked up in the list made after it; after a change it never
// reports, in the list made when the input was found. The callback is gone either way.
#include "FakeInterfaces.h"
#include "ProfileNode.h"
#include "ProfileTree.h"
#include "ProfileVeltrixAudioMixer.h"
#include "VynSwitcherInterfaceIds.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool same(REFIID a, const CFUUIDBytes& b)
{
    return std::memcmp(&a, &b, sizeof b) == 0;
}

// A new iterator per call over the objects given, freed with its last reference.
template <class Iterator, class Element>
class ListIterator : public Iterator {
public:
    explicit ListIterator(std::vector<Element*> elements) : mElements(std::move(elements)) {}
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
        (*element)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetById(int64_t id, Element** element) override
    {
        for (Element* e : mElements) {
            int64_t eid = 0;
            if (e->GetId(&eid) == S_OK && eid == id) {
                e->AddRef();
                *element = e;
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

private:
    std::vector<Element*> mElements;
    size_t mNext = 0;
    std::atomic<int> mRefs{1};
};

using SourceIterator = ListIterator<IVynSwitcherVeltrixAudioSourceIterator, IVynSwitcherVeltrixAudioSource>;
using InputIterator = ListIterator<IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput>;

// An input whose sources change with its configuration; the change is reported from another
// thread, or never when `report` is false.
class Input : public Fake_IVynSwitcherVeltrixAudioInput {
public:
    Input()
    {
        stub("GetId", 0, {qlonglong(5)});
        stub("GetSupportedConfigurations", 0, {uint32_t(7)});
        stub("GetConfiguration", 0, {uint32_t(1)});
        oldSource.stub("GetId", 0, {qlonglong(66)});
        newSource.stub("GetId", 0, {qlonglong(77)});
        sources = {&oldSource};
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!same(iid, IID_IVynSwitcherVeltrixAudioSourceIterator))
            return E_NOINTERFACE;
        std::lock_guard<std::mutex> l(mutex);
        *out = static_cast<IVynSwitcherVeltrixAudioSourceIterator*>(
            new SourceIterator(sources));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetConfiguration(uint32_t configuration) override
    {
        Fake_IVynSwitcherVeltrixAudioInput::SetConfiguration(configuration);
        if (!report)
            return S_OK;
        {
            std::lock_guard<std::mutex> l(mutex);
            sources = {&newSource};
        }
        stub("GetConfiguration", 0, {configuration});
        std::thread([this] { notify(VynFourCC("cfgC")); }).join();
        return S_OK;
    }

    bool report = true;
    std::mutex mutex;
    std::vector<IVynSwitcherVeltrixAudioSource*> sources;
    Fake_IVynSwitcherVeltrixAudioSource oldSource, newSource;
};

class Mixer : public Fake_IVynSwitcherVeltrixAudioMixer {
public:
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!same(iid, IID_IVynSwitcherVeltrixAudioInputIterator))
            return E_NOINTERFACE;
        *out = static_cast<IVynSwitcherVeltrixAudioInputIterator*>(
            new InputIterator({&input}));
        return S_OK;
    }
    Input input;
};

class VeltrixWait : public ::testing::Test {
protected:
    VeltrixWait() { sw.answerQuery(IID_IVynSwitcherVeltrixAudioMixer, &mixer); }

    void restore()
    {
        ProfileTree tree(QStringLiteral("Profile"));
        tree.rootNode()->appendChild(new ProfileNodeVeltrixAudioMixer(&sw));
        ASSERT_TRUE(tree.setUp());
        QXmlStreamReader reader("<Profile><VeltrixAudioMixer><AudioInputs><AudioInput configuration=\"Stereo\" id=\"5\">"
                                "<AudioSource id=\"66\" faderGain=\"-6\"/><AudioSource id=\"77\" faderGain=\"-3\"/>"
                                "</AudioInput></AudioInputs></VeltrixAudioMixer></Profile>");
        tree.fromXml(QString(), reader);
        tree.calcCost();
        tree.toApi(QString(), nullptr);
        reports = tree.reports();
    }

    Fake_IVynSwitcher sw;
    Mixer mixer;
    QStringList reports;
};

TEST_F(VeltrixWait, AReportedChangeListsTheSourcesAnew)
{
    restore();
    EXPECT_EQ(mixer.input.callCount("SetConfiguration"), 1u);
    EXPECT_EQ(mixer.input.newSource.callCount("SetFaderGain"), 1u);
    EXPECT_EQ(mixer.input.oldSource.callCount("SetFaderGain"), 0u) << "gone with the change, skipped quietly";
    EXPECT_EQ(mixer.input.subscriberCount(), 0u);
    // The doubles have no headphone outputs; nothing else is reported.
    for (const QString& r : reports)
        EXPECT_TRUE(r.contains(QLatin1String("AudioHeadphoneOutputs"))) << r.toStdString();
}

TEST_F(VeltrixWait, AChangeNeverReportedFailsTheConfigurationAndKeepsTheFirstList)
{
    mixer.input.report = false;
    QElapsedTimer timer;
    timer.start();
    restore();
    EXPECT_GE(timer.elapsed(), qint64(VeltrixAudioInputConfigurationWait::kTimeoutMs));
    EXPECT_EQ(mixer.input.oldSource.callCount("SetFaderGain"), 1u);
    EXPECT_EQ(mixer.input.newSource.callCount("SetFaderGain"), 0u);
    EXPECT_EQ(mixer.input.subscriberCount(), 0u);
    EXPECT_TRUE(reports.join('\n').contains(QStringLiteral("'configuration' property"))) << reports.join('\n').toStdString();
}

TEST_F(VeltrixWait, AnInputAlreadyInTheConfigurationRegistersNothingAndSetsNothing)
{
    mixer.input.stub("GetConfiguration", 0, {uint32_t(2)});
    restore();
    EXPECT_EQ(mixer.input.callCount("SetConfiguration"), 0u);
    EXPECT_EQ(mixer.input.callCount("AddCallback"), 0u);
    EXPECT_EQ(mixer.input.oldSource.callCount("SetFaderGain"), 1u);
}

TEST_F(VeltrixWait, AConfigurationTheInputDoesNotSupportIsRefusedUnsent)
{
    mixer.input.stub("GetSupportedConfigurations", 0, {uint32_t(1 | 2)});
    ProfileTree tree(QStringLiteral("Profile"));
    tree.rootNode()->appendChild(new ProfileNodeVeltrixAudioMixer(&sw));
    ASSERT_TRUE(tree.setUp());
    QXmlStreamReader reader("<Profile><VeltrixAudioMixer><AudioInputs><AudioInput configuration=\"DualMono\" id=\"5\"/>"
                            "</AudioInputs></VeltrixAudioMixer></Profile>");
    tree.fromXml(QString(), reader);
    tree.calcCost();
    tree.toApi(QString(), nullptr);
    EXPECT_EQ(mixer.input.callCount("SetConfiguration"), 0u);
    EXPECT_TRUE(tree.reports().join('\n').contains(QStringLiteral("'configuration' property")));
}

} // namespace

// The classic mixer's XLR option against test doubles: an input with the RCA-to-XLR option, one
// with an XLR connector without it, and one without XLR.
#include "ProfileAudioMixer.h"

#include <QXmlStreamWriter>

namespace {

class ClassicInputs : public IVynSwitcherAudioInputIterator {
public:
    explicit ClassicInputs(std::vector<Fake_IVynSwitcherAudioInput*> inputs) : mInputs(std::move(inputs)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int left = --mRefs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(IVynSwitcherAudioInput** input) override
    {
        if (mNext >= mInputs.size())
            return 1;
        *input = mInputs[mNext++];
        (*input)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetById(int64_t id, IVynSwitcherAudioInput** input) override
    {
        for (Fake_IVynSwitcherAudioInput* i : mInputs) {
            int64_t own = 0;
            if (i->GetAudioInputId(&own) == S_OK && own == id) {
                i->AddRef();
                *input = i;
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

private:
    std::vector<Fake_IVynSwitcherAudioInput*> mInputs;
    size_t mNext = 0;
    std::atomic<int> mRefs{1};
};

class ClassicMixer : public Fake_IVynSwitcherAudioMixer {
public:
    ClassicMixer()
    {
        for (int i = 0; i < 3; ++i)
            inputs[i].stub("GetAudioInputId", 0, {qlonglong(i + 1)});
        inputs[0].answerQuery(IID_IVynSwitcherAudioInputXLR, &withOption);
        inputs[1].answerQuery(IID_IVynSwitcherAudioInputXLR, &withoutOption);
        withOption.stub("HasRCAToXLR", 0, {true});
        withOption.stub("GetRCAToXLREnabled", 0, {true});
        withoutOption.stub("HasRCAToXLR", 0, {false});
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!same(iid, IID_IVynSwitcherAudioInputIterator))
            return E_NOINTERFACE;
        *out = static_cast<IVynSwitcherAudioInputIterator*>(new ClassicInputs({&inputs[0], &inputs[1], &inputs[2]}));
        return S_OK;
    }
    Fake_IVynSwitcherAudioInput inputs[3];
    Fake_IVynSwitcherAudioInputXLR withOption, withoutOption;
};

TEST(ClassicXlr, OnlyAnInputWithTheRcaOptionWritesAndTakesIt)
{
    Fake_IVynSwitcher sw;
    ClassicMixer mixer;
    sw.answerQuery(IID_IVynSwitcherAudioMixer, &mixer);
    QByteArray xml;
    {
        ProfileTree tree(QStringLiteral("Profile"));
        tree.rootNode()->appendChild(new ProfileNodeAudioMixer(&sw));
        ASSERT_TRUE(tree.setUp());
        tree.fromApi(QString());
        QXmlStreamWriter writer(&xml);
        writer.writeStartDocument();
        tree.calcCost();
        tree.toXml(QString(), writer, nullptr);
        writer.writeEndDocument();
    }
    EXPECT_EQ(xml.count("<XLR"), 1) << xml.constData();
    EXPECT_TRUE(xml.contains("<XLR rcaToXLR=\"True\"/></AudioInput><AudioInput id=\"2\"")) << xml.constData();

    ProfileTree tree(QStringLiteral("Profile"));
    tree.rootNode()->appendChild(new ProfileNodeAudioMixer(&sw));
    ASSERT_TRUE(tree.setUp());
    QXmlStreamReader reader("<Profile><AudioMixer><AudioInputs>"
                            "<AudioInput id=\"1\"><XLR rcaToXLR=\"False\"/></AudioInput>"
                            "<AudioInput id=\"2\"><XLR rcaToXLR=\"True\"/></AudioInput>"
                            "<AudioInput id=\"3\"><XLR rcaToXLR=\"True\"/></AudioInput>"
                            "</AudioInputs></AudioMixer></Profile>");
    tree.fromXml(QString(), reader);
    tree.calcCost();
    tree.toApi(QString(), nullptr);
    ASSERT_EQ(mixer.withOption.callCount("SetRCAToXLREnabled"), 1u);
    for (const FakeCall& c : mixer.withOption.calls())
        if (c.name == "SetRCAToXLREnabled")
            EXPECT_FALSE(c.inputs.value(0).toBool());
    EXPECT_EQ(mixer.withoutOption.callCount("SetRCAToXLREnabled"), 0u);
    for (const QString& r : tree.reports())
        EXPECT_FALSE(r.contains(QLatin1String("XLR"))) << r.toStdString();
}

} // namespace
