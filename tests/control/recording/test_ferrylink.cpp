// Ferry Link devices through the fake DNS-SD backend: TXT maps cut from the fixtures arrive,
// change and leave; their services join the catalogue as dynamic services, renamed against file
// services, replaced on update and removed when the device goes.
#include "FakeDNSSD.h"
#include "FerryLinkModel.h"
#include "QtTestSupport.h"
#include "StreamingSettings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// ThreadSanitizer looks this function up by name at start, which is why it needs C linkage. The
// entry silences race reports whose stacks pass through the Qt core library; in a build without
// the sanitizer nothing calls it.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\n"; }

namespace {

using Streaming::Settings;
using Kind = FakeDNSSD::Kind;
const char* const kType = "_vyn_streaming._tcp.";

// Returns a value, so it cannot use ASSERT, which needs a void function. A fixture that does not
// open is reported as a failure and yields an empty string.
std::string readFixture(const char* name)
{
    QFile f(QString(IXOR_TEST_DATA_DIR) + "/streaming/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll().toStdString();
}

std::string key(size_t i)
{
    char k[32];
    // Two digits are the minimum width, not the limit: 1 gives xml01 and 100 gives xml100.
    std::snprintf(k, sizeof k, "xml%02zu", i);
    return k;
}

// The text cut into TXT strings "xmlNN=piece" of at most `size` bytes, from `first` on.
std::vector<std::string> cut(const std::string& text, size_t size, size_t first = 0)
{
    std::vector<std::string> out;
    // The size bounds the text in a piece, with the key and equals sign on top. A text of 250
    // bytes cut at 100 gives pieces of 100, 100 and 50; with first at 1 they are numbered from
    // xml01.
    for (size_t at = 0, i = first; at < text.size(); at += size, ++i)
        out.push_back(key(i) + "=" + text.substr(at, size));
    return out;
}

// Keeps the order of the list, so comparisons against it also check the order in which services
// were added.
std::vector<std::string> names(const std::vector<Settings::Service>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.name);
    return out;
}

// Twitchy is also the name of a service in Streaming.xml and must be renamed on arrival, while
// FerryOnly clashes with nothing there. The two together show that a rename touches just the
// service that needs it.
const std::string kTwoServices = "<streaming><service><name>Twitchy</name><servers><server><name>S</name>"
                                 "<url>rtmp://ferry.example/a</url></server></servers><profiles><profile><name>P"
                                 "</name><config><bitrate>1000</bitrate></config></profile></profiles></service>"
                                 "<service><name>FerryOnly</name><servers><server><name>S</name><url>rtmp://ferry."
                                 "example/b</url></server></servers><profiles><profile><name>P</name><config>"
                                 "<bitrate>2000</bitrate></config></profile></profiles></service></streaming>";

class FerryLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // The fake is installed process-wide and shared by the tests, so devices published by an
        // earlier one have to be cleared.
        fake.reset();
        fake.setHostAddresses("ferry.local.", {{{192, 0, 2, 7}}});
        catalogue.setChangedCallback([this] { ++changes; });
        ASSERT_TRUE(catalogue.importFromFile(std::string(IXOR_TEST_DATA_DIR) + "/streaming/Streaming.xml",
                                             Settings::kImportApplicationFile));
        // The import above counts as a change too; the tests count from the state after it.
        // Discovery starts last, so the file's services already hold their names when a device
        // brings the same ones.
        changes = 0;
        catalogue.ferryLinkModel().startDiscovery(20);
    }
    void publish(const std::string& name, const std::vector<std::string>& txt)
    {
        FakeDNSSD::Service s;
        s.name = name;
        s.type = kType;
        s.txt = txt;
        s.host = "ferry.local.";
        s.port = 1935;
        fake.publish(s);
    }
    bool waitForDynamic(const std::vector<std::string>& expected)
    {
        // Waits for the exact list, order included. If the list already matches, it returns at
        // once, so it cannot show by itself that an event without visible effect has been handled.
        return runUntil([&] { return names(catalogue.dynamicServices()) == expected; });
    }

    // Declared ahead of the catalogue so that the fake backend is installed before the catalogue
    // is constructed.
    FakeDNSSD& fake = FakeDNSSD::install();
    Settings catalogue{false};
    int changes = 0;
};

TEST_F(FerryLink, ServicesArriveAreRenamedReplacedAndRemoved)
{
    publish("Ferry A", cut(kTwoServices, 100));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly"}));
    // Two services came in, but one device's record makes one notification.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(catalogue.findServiceByName("Twitchy").importDestination, Settings::kImportApplicationFile);
    EXPECT_EQ(catalogue.findServiceByName("Twitchy 1").importDestination, Settings::kImportFerryLinkDevice);
    ASSERT_EQ(catalogue.ferryLinkModel().devices().size(), 1u);
    // The device's entry holds the names as given in the catalogue, not those in its record.
    // Removal can then find Twitchy 1 and leave the file's Twitchy alone.
    EXPECT_EQ(catalogue.ferryLinkModel().devices().begin()->second,
              (std::vector<std::string>{"Twitchy 1", "FerryOnly"}));

    // The device changes its record: the old services go, the new ones come.
    std::string changed = kTwoServices;
    changed.replace(changed.find("FerryOnly"), 9, "FerryNew");
    // Cut at 37 instead of 100, so the number of pieces changes along with their content, and the
    // new record has to replace the old one as a whole.
    fake.setTxt("Ferry A", kType, 1, cut(changed, 37));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryNew"}));
    EXPECT_EQ(changes, 3); // one removal, one import

    // A second device with the same services gets numbered names of its own.
    publish("Ferry B", cut(kTwoServices, 200));
    // Twitchy and Twitchy 1 are both taken, so the next number is 2. FerryOnly is free again since
    // Ferry A's update and needs no number.
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryNew", "Twitchy 2", "FerryOnly"}));

    fake.withdraw("Ferry A", kType, 1);
    // Ferry B's services keep the names they were given: Twitchy 2 does not move up to the freed
    // Twitchy 1.
    ASSERT_TRUE(waitForDynamic({"Twitchy 2", "FerryOnly"}));
    fake.withdraw("Ferry B", kType, 1);
    ASSERT_TRUE(waitForDynamic({}));
    EXPECT_EQ(names(catalogue.permanentServices()), (std::vector<std::string>{"Twitchy", "  Padded & Co ", "Shared"}));

    // A device that comes back does not take another device's services of the same names.
    publish("Ferry C", cut(kTwoServices, 200));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly"}));
    publish("Ferry A", cut(changed, 80));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly", "Twitchy 2", "FerryNew"}));
}

TEST_F(FerryLink, AnUpdateToABrokenRecordEmptiesTheEntry)
{
    publish("Ferry A", cut(kTwoServices, 100));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly"}));
    // The first 150 bytes end in the middle of the XML, so the pieces join but give no services.
    // The device itself is still present, with an empty list in its entry.
    fake.setTxt("Ferry A", kType, 1, cut(kTwoServices.substr(0, 150), 100));
    ASSERT_TRUE(waitForDynamic({}));
    ASSERT_TRUE(runUntil([&] { return catalogue.ferryLinkModel().devices().begin()->second.empty(); }));
    // Another device now uses the names; the broken one leaving must not remove them.
    publish("Ferry B", cut(kTwoServices, 100));
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly"}));
    fake.withdraw("Ferry A", kType, 1);
    publish("Ferry Z", cut(kTwoServices, 100));
    // Removing Ferry A has no visible result of its own, so Ferry Z is published after it as a
    // sign that events have moved on. Its numbered names also show that Ferry B still holds
    // Twitchy 1 and FerryOnly.
    ASSERT_TRUE(waitForDynamic({"Twitchy 1", "FerryOnly", "Twitchy 2", "FerryOnly 1"}));
}

struct TxtCase {
    const char* what;
    std::vector<std::string> txt;
    std::vector<std::string> expected; // dynamic names once the device is seen
};

TEST_F(FerryLink, PiecesAreJoinedUpToTheFirstMissingOrEmptyOne)
{
    const std::string app = readFixture("Streaming.xml");
    std::vector<std::string> gap = cut(kTwoServices, 100);
    gap.erase(gap.begin() + 1); // xml01 missing: the join stops after xml00
    // Numbers the real pieces from xml01 and puts an empty xml00 in front, so the whole text is
    // there but the join ends before reaching it.
    std::vector<std::string> emptyFirst = cut(kTwoServices, 100, 1);
    emptyFirst.insert(emptyFirst.begin(), "xml00=");
    std::vector<std::string> emptyMiddle = cut(kTwoServices, 100);
    emptyMiddle[1] = key(1) + "=";
    // As strings xml100 sorts before xml11, so pieces taken in sorted key order would be scrambled
    // from there on. The two assertions below make sure that the fixture is long enough to reach
    // that key.
    const std::vector<std::string> many = cut(app, 20); // past xml99
    ASSERT_GT(many.size(), 101u);
    ASSERT_EQ(many[100].substr(0, 7), "xml100=");
    const TxtCase cases[] = {
        {"consecutive", cut(kTwoServices, 64), {"Twitchy 1", "FerryOnly"}},
        {"gap", gap, {}},
        {"empty first", emptyFirst, {}},
        {"empty middle", emptyMiddle, {}},
        {"no pieces", {"other=1"}, {}},
        {"three-digit keys", many, {"Twitchy 1", "  Padded & Co  1", "Shared 1"}},
    };
    int n = 0;
    for (const TxtCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter goes up here, so Device 0 is paired with Marker 1. Both names are new in
        // each case.
        const std::string device = "Device " + std::to_string(n++);
        publish(device, c.txt);
        // A good marker device after it: once the marker is in, the case's device has been seen.
        const std::string marker = "Marker " + std::to_string(n);
        publish(marker, cut("<streaming><service><name>" + marker +
                                "</name><servers><server><name>S</name><url>rtmp://m/x</url></server></servers>"
                                "<profiles><profile><name>P</name><config><bitrate>1</bitrate></config></profile>"
                                "</profiles></service></streaming>",
                            200));
        // The lookup throws out_of_range for an unknown name, which here just means that the
        // marker has not arrived yet.
        ASSERT_TRUE(runUntil([&] {
            try {
                catalogue.findServiceByName(marker);
                return catalogue.ferryLinkModel().devices().size() >= 1;
            } catch (const std::out_of_range&) {
                return false;
            }
        }));
        if (c.expected.empty())
            runFor(200); // nothing may come of the case's device
        else
            ASSERT_TRUE(runUntil([&] {
                std::vector<std::string> got = names(catalogue.dynamicServices());
                // The marker is taken out before comparing, so its place among the device's
                // services does not matter.
                got.erase(std::remove(got.begin(), got.end(), marker), got.end());
                return got == c.expected;
            }));
        std::vector<std::string> got = names(catalogue.dynamicServices());
        got.erase(std::remove(got.begin(), got.end(), marker), got.end());
        EXPECT_EQ(got, c.expected);
        fake.withdraw(device, kType, 1);
        fake.withdraw(marker, kType, 1);
        // Waiting for an empty list frees the names again; without that, the next case would get
        // Twitchy 2 where it expects Twitchy 1.
        ASSERT_TRUE(waitForDynamic({}));
    }
}

TEST(FerryLinkJoin, TheJoinedTextIsCapped)
{
    std::map<std::string, std::string> txt;
    std::string joined;
    const std::string piece(250, 'x');
    // Adds pieces of 250 until their total reaches or passes the cap. The join must then refuse
    // the text and leave the result empty instead of handing out a shortened one.
    for (size_t i = 0; i * piece.size() < FerryLinkModel::kMaxJoinedText; ++i)
        txt[key(i)] = piece;
    EXPECT_FALSE(FerryLinkModel::joinText(txt, joined));
    EXPECT_TRUE(joined.empty());
    // Takes away the last piece, because a gap anywhere earlier would end the join there. What
    // remains is below the cap and has to come back complete.
    txt.erase(key(txt.size() - 1));
    EXPECT_TRUE(FerryLinkModel::joinText(txt, joined));
    EXPECT_EQ(joined.size(), (txt.size()) * piece.size());
    EXPECT_LE(joined.size(), FerryLinkModel::kMaxJoinedText);
}

TEST(FerryLinkJoin, DevicesAreOrderedByNameTypeDomainAndInterface)
{
    FerryLinkModel::BonjourDeviceLess less;
    // The device a has interface 2 while ab, at and ad have 1, so a sorts before them only if
    // name, type and domain are compared ahead of the interface.
    const BonjourDevice a{"a", "t", "d", 2}, ab{"ab", "t", "d", 1}, at{"a", "u", "d", 1}, ad{"a", "t", "e", 1},
        a1{"a", "t", "d", 1}, big{"a", "t", "d", 0xFFFFFFFFu};
    EXPECT_TRUE(less(a, ab));
    EXPECT_TRUE(less(a, at));
    EXPECT_TRUE(less(a, ad));
    EXPECT_TRUE(less(a1, a));
    // The largest 32-bit value has to compare as unsigned; read as a signed number it would be -1
    // and sort before 2.
    EXPECT_TRUE(less(a, big));
    // Ordered containers need a strict ordering, in which nothing is less than itself.
    EXPECT_FALSE(less(a, a));
}

} // namespace
