// The display clocks of a profile against test doubles, where a switcher can carry several
// clocks among inputs that carry none: numbering by position, the start time read and sent
// whole, a clock that cannot be read or has gone, and every reference given back.
#include "FakeInterfaces.h"
#include "ProfileDisplayClocks.h"
#include "ProfileNode.h"
#include "ProfileTree.h"
#include "VynSwitcherInterfaceIds.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A new iterator per call over the inputs listed at that moment; freed with its last reference.
class InputIterator : public IVynSwitcherInputIterator {
public:
    // Keeps a copy of the list, so a change to the switcher's inputs does not disturb a walk in
    // progress. The pointers are held without a reference of their own; the fixture owns the
    // inputs and outlives the iterators.
    explicit InputIterator(std::vector<IVynSwitcherInput*> inputs) : mInputs(std::move(inputs)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because `delete this` takes mRefs with it, and the return
        // value is still needed afterwards.
        const int left = --mRefs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(IVynSwitcherInput** input) override
    {
        if (!input)
            return E_POINTER;
        // The end of the list is 1, a success code other than S_OK, and the output is left
        // untouched. With the fixture's five inputs, the sixth call gets here.
        if (mNext >= mInputs.size())
            return 1;
        *input = mInputs[mNext++];
        (*input)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetById(VynSwitcherInputId, IVynSwitcherInput**) override { return E_INVALIDARG; }

private:
    std::vector<IVynSwitcherInput*> mInputs;
    size_t mNext = 0;
    // The count starts at 1 for the reference that CreateIterator() hands to its caller; one
    // Release() without an AddRef() frees the iterator.
    std::atomic<int> mRefs{1};
};

class Switcher : public Fake_IVynSwitcher {
public:
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        // Interface ids are compared byte by byte. Requests for other iterators fall through to
        // the general fake.
        if (std::memcmp(&iid, &IID_IVynSwitcherInputIterator, sizeof iid) != 0)
            return Fake_IVynSwitcher::CreateIterator(iid, out);
        *out = static_cast<IVynSwitcherInputIterator*>(new InputIterator(inputs));
        return S_OK;
    }
    // Not owned, and public so that a test can take an input away; the next iterator created no
    // longer lists it.
    std::vector<IVynSwitcherInput*> inputs;
};

// An input, optionally an auxiliary output, optionally with a clock.
struct Input {
    // The doubles are chained as the code under test must walk them: the input answers for the
    // auxiliary output, and that one answers for the clock. A clock without isAux could not be
    // reached from the input.
    explicit Input(bool isAux, bool hasClock)
    {
        if (isAux)
            input.answerQuery(IID_IVynSwitcherInputAux, &aux);
        if (hasClock)
            aux.answerQuery(IID_IVynSwitcherDisplayClock, &clock);
    }
    // All three doubles exist whatever the flags say, so TearDown() can check the references of
    // each without asking which kind the input is.
    Fake_IVynSwitcherInput input;
    Fake_IVynSwitcherInputAux aux;
    Fake_IVynSwitcherDisplayClock clock;
};

// Five inputs of which only positions 2 and 4 carry a clock, so clock numbers 0 and 1 differ from
// the input positions and a mix-up of the two shows.
class Clocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A camera, an aux without clock, clock 1, another camera, clock 2.
        const std::vector<std::pair<bool, bool>> kinds = {{false, false}, {true, false}, {true, true}, {false, false}, {true, true}};
        // Held by pointer so that each Input keeps its address while the vector grows; the
        // switcher and the query answers refer to those addresses.
        for (auto [isAux, hasClock] : kinds)
            inputs.push_back(std::make_unique<Input>(isAux, hasClock));
        for (auto& i : inputs)
            sw.inputs.push_back(&i->input);
        // The two clocks get eight different numbers, so a value saved for the wrong clock or in
        // the wrong place can be told apart.
        first().clock.stub("GetStartFrom", 0, {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4)});
        second().clock.stub("GetStartFrom", 0, {uint8_t(5), uint8_t(6), uint8_t(7), uint8_t(8)});
        for (Input* c : {&first(), &second()}) {
            c->clock.stub("GetClockMode", 0, {VynFourCC("dtyU")});
            c->clock.stub("GetSize", 0, {uint16_t(50)});
        }
    }

    // A count of 1 is the fixture's own reference; more means one was kept, less means one too
    // many was given back. The trees are locals of the tests, so they are gone by the time this
    // runs.
    void TearDown() override
    {
        EXPECT_EQ(sw.refs(), 1);
        for (auto& i : inputs) {
            EXPECT_EQ(i->input.refs(), 1);
            EXPECT_EQ(i->aux.refs(), 1);
            EXPECT_EQ(i->clock.refs(), 1);
        }
    }

    Input& first() { return *inputs[2]; }
    Input& second() { return *inputs[4]; }

    // Builds a tree with the clocks as the only area. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    std::unique_ptr<ProfileTree> tree()
    {
        auto t = std::make_unique<ProfileTree>(QStringLiteral("Profile"));
        t->rootNode()->appendChild(new ProfileNodeDisplayClocks(&sw));
        EXPECT_TRUE(t->setUp());
        return t;
    }

    QByteArray save()
    {
        std::unique_ptr<ProfileTree> t = tree();
        t->fromApi(QString());
        QByteArray out;
        QXmlStreamWriter writer(&out);
        writer.writeStartDocument();
        t->calcCost();
        t->toXml(QString(), writer, nullptr);
        writer.writeEndDocument();
        return out;
    }

    std::unique_ptr<ProfileTree> load(const QByteArray& counters)
    {
        std::unique_ptr<ProfileTree> t = tree();
        QXmlStreamReader reader("<Profile><Counters>" + counters + "</Counters></Profile>");
        t->fromXml(QString(), reader);
        return t;
    }

    // The starting times sent to a clock, as h:m:s:f texts.
    static std::vector<std::string> startsSent(Input& c)
    {
        // Reads the calls recorded by the double, so it shows what was sent and in what order. A
        // call with 9, 0, 0 and 0 becomes "9:0:0:0".
        std::vector<std::string> out;
        for (const FakeCall& call : c.clock.calls())
            if (call.name == "SetStartFrom") {
                std::string s;
                for (const QVariant& v : call.inputs)
                    s += (s.empty() ? "" : ":") + std::to_string(v.toInt());
                out.push_back(s);
            }
        return out;
    }

    Switcher sw;
    std::vector<std::unique_ptr<Input>> inputs;
};

TEST_F(Clocks, AreNumberedAmongTheInputsThatCarryOneAndRestoredToTheSameOnes)
{
    const QByteArray xml = save();
    EXPECT_TRUE(xml.contains("<Counter index=\"0\" enabled=") && xml.contains("<Counter index=\"1\" enabled="))
        << xml.constData();
    EXPECT_TRUE(xml.contains("mode=\"Countup\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("startFromHours=\"5\" startFromMinutes=\"6\" startFromSeconds=\"7\" startFromFrames=\"8\""))
        << xml.constData();

    // Swapped in the file: each element still reaches the clock at its position.
    std::unique_ptr<ProfileTree> t = load("<Counter index=\"1\" startFromHours=\"9\" size=\"70\"/>"
                                          "<Counter index=\"0\" startFromHours=\"1\" startFromMinutes=\"300\" "
                                          "mode=\"TimeOfDay\"/>");
    // Forgets the calls made so far, so the checks below see those of toApi() alone.
    first().clock.clearCalls();
    second().clock.clearCalls();
    t->calcCost();
    t->toApi(QString(), nullptr);
    EXPECT_TRUE(t->reports().isEmpty()) << t->reports().join('\n').toStdString();
    // Missing parts count as 0; 300 minutes go out as their low 8 bits.
    EXPECT_EQ(startsSent(first()), (std::vector<std::string>{"1:44:0:0"}));
    // For the first clock, 300 - 256 = 44 is the minute that goes out.
    EXPECT_EQ(startsSent(second()), (std::vector<std::string>{"9:0:0:0"}));
    // The start time comes before the clock's other attributes.
    const std::vector<FakeCall> calls = first().clock.calls();
    // A start time that was never sent stays at calls.size() and fails the comparison below, since
    // the mode's position cannot be larger.
    size_t start = calls.size(), mode = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "SetStartFrom")
            start = i;
        if (calls[i].name == "SetClockMode" && calls[i].inputs.value(0).toUInt() == VynFourCC("dtyT"))
            mode = i;
    }
    EXPECT_LT(start, mode);
    EXPECT_EQ(second().clock.callCount("SetSize"), 1u);
    // The element for this clock has no mode attribute, so none may be sent: what the file leaves
    // out stays as it is on the switcher.
    EXPECT_EQ(second().clock.callCount("SetClockMode"), 0u);
}

TEST_F(Clocks, AStartTimeThatCannotBeReadLeavesThatClockAndTheFollowingOnesOut)
{
    first().clock.stub("GetStartFrom", int32_t(0x80000008u));
    const QByteArray xml = save();
    EXPECT_FALSE(xml.contains("<Counter")) << xml.constData();
    // Saving stops at the first clock that cannot be read; the second is not even asked, so no
    // later clock is saved out of its place.
    EXPECT_EQ(second().clock.callCount("GetStartFrom"), 0u);
}

TEST_F(Clocks, AProfilesClockBeyondTheSwitchersOrGoneSinceTheLoadIsReportedByName)
{
    std::unique_ptr<ProfileTree> t =
        load("<Counter index=\"0\" startFromHours=\"2\"/><Counter index=\"1\" startFromHours=\"3\"/>"
             "<Counter index=\"2\" startFromHours=\"4\"/><Counter/>");
    // The second clock's output goes before the restore.
    sw.inputs.pop_back();
    // Only the switcher's pointer was removed. The Input itself still belongs to the fixture, so
    // its calls and references can be checked to the end.
    t->calcCost();
    t->toApi(QString(), nullptr);
    const QString reports = t->reports().join('\n');
    // The messages count in two ways: "Counter 2" is the clock with index 1, also named
    // 'Counter[1]', and "Counter 3" below is the one with index 2. That one was beyond the
    // switcher at load time already, so it is skipped, while index 1 vanished later and is a
    // failure.
    EXPECT_TRUE(reports.contains(QStringLiteral("Counter 2 was not restored"))) << reports.toStdString();
    EXPECT_TRUE(reports.contains(QStringLiteral("'Counter[1]' node to the API"))) << reports.toStdString();
    EXPECT_FALSE(reports.contains(QStringLiteral("'Counter[2]'"))) << reports.toStdString();
    EXPECT_EQ(t->skipped(), QStringList({QStringLiteral("Counter 3")})) << "the clock beyond the switcher's";
    EXPECT_TRUE(reports.contains(QStringLiteral("'Counter' node to the API"))) << "the element without an index";
    EXPECT_EQ(startsSent(first()), (std::vector<std::string>{"2:0:0:0"}));
    EXPECT_TRUE(startsSent(second()).empty());
}

} // namespace
