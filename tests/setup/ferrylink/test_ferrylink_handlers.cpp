// The Ferry Link block handlers (and the common ones its card edits live) with a recording client:
// what the setters send, what the device's blocks change and whom they notify.
#include "DeviceInfoHandlers.h"
#include "FerryLinkBlockHandlers.h"
#include "RecordingBlockClient.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;

namespace {

// Counts the warnings written while it lives.
class WarningCounter {
public:
    // Installing takes over the message handler and the destructor puts the previous one back, so
    // counters must end in the reverse order of their creation. The count is static and starts
    // again at 0 here, which gives a counter made inside a loop a fresh count in each round.
    WarningCounter()
    {
        s_count = 0;
        // The lambda captures nothing because qInstallMessageHandler takes a plain function
        // pointer, which is why it writes to static members. Messages of other types are dropped
        // and not passed on to m_previous, so debug output stays unseen while a counter lives.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) {
                ++s_count;
                s_last = text.toStdString();
            }
        });
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }
    std::string last() const { return s_last; }

private:
    QtMessageHandler m_previous;
    static int s_count;
    static std::string s_last;
};
int WarningCounter::s_count = 0;
std::string WarningCounter::s_last;

// The pairs stay a vector so that a test can fix the order of the keys and repeat one. The
// change-order test needs both: it sends Audio Bitrate twice in one block.
Block blockOf(const std::string& name, const std::vector<KeyValuePair>& pairs)
{
    Block b(name);
    b.addKeyValues(pairs);
    return b;
}

// Hands a block to a handler the way the client does: through its description.
template <typename H>
void deliver(H& handler, Block block)
{
    // The block parameter is a copy, so a test can deliver the same Block twice. Nothing here goes
    // through the recording client: a delivery is a report of the device and does not answer a
    // block on its way, which takes client->answer().
    handler.getBlockDescription().decode(block, Captures(), ClientInfo());
}

// All handlers share one recording client, so client->sent is a single log in sending order,
// whichever handler sent. GoogleTest builds a new fixture for each test, so each starts with
// nothing reported and nothing outstanding. The client is declared first because the handlers are
// initialised from it.
class FerryLinkHandlers : public testing::Test {
protected:
    std::shared_ptr<RecordingBlockClient> client = std::make_shared<RecordingBlockClient>();
    AdministrationBlockHandler administration{client};
    InternetStatusBlockHandler internet{client};
    ReferenceBlockHandler reference{client};
    StreamSettingsBlockHandler settings{client};
    StreamStatusBlockHandler status{client};
    StreamXMLBlockHandler xml{client};

    // Gives the settings handler a known start with nine keys reported. Other tests rely on these
    // very values: setters repeating them must send nothing, the first notification must hold nine
    // changes, and port 1935 must survive an unreadable one.
    void reportSettings()
    {
        deliver(settings, blockOf("STREAM SETTINGS", {{"Service Name", "Svc"},
                                                      {"Stream Key", "key-1"},
                                                      {"Available Quality Levels", "High, Low"},
                                                      {"Preferred Quality Level", "High"},
                                                      {"Stream Mode", "Internet"},
                                                      {"Local Address", "10.0.0.2"},
                                                      {"Internet Address", "198.51.100.4"},
                                                      {"Internet Port", "1935"},
                                                      {"Talkback Channels", "Off"}}));
    }
};

} // namespace

// Nothing has been reported here, so no value can be dropped as unchanged. The asks are not
// answered between the cases either, yet setStreamKey() still sends while the service name is
// outstanding: the waiting is per key, not per block or handler.
TEST_F(FerryLinkHandlers, EachSetterHandsOverOneBlockWithOneKey)
{
    using SM = StreamSettingsBlock::StreamMode;
    using TC = StreamSettingsBlock::TalkbackChannels;
    struct Case {
        std::function<void()> call;
        std::string block, key, value;
    };
    // Numbers go out as decimal text with their sign, so setLineOffset(-2) gives "-2", and enum
    // values as the device's words, so Channels3And4 gives "3 & 4". The last two rows are requests
    // and not values: they carry "true" under a key of their own.
    const Case cases[] = {
        {[&] { administration.setNetworkAccessEnabled(false); }, "ADMINISTRATION", "Network Access Enabled", "false"},
        {[&] { reference.setLineOffset(-2); }, "REFERENCE", "Line Offset", "-2"},
        {[&] { reference.setPixelOffset(6); }, "REFERENCE", "Pixel Offset", "6"},
        {[&] { settings.setServiceName("Svc"); }, "STREAM SETTINGS", "Service Name", "Svc"},
        {[&] { settings.setStreamKey("abc"); }, "STREAM SETTINGS", "Stream Key", "abc"},
        {[&] { settings.setPreferredQualityLevel("Low"); }, "STREAM SETTINGS", "Preferred Quality Level", "Low"},
        {[&] { settings.setLocalAddress("10.0.0.9"); }, "STREAM SETTINGS", "Local Address", "10.0.0.9"},
        {[&] { settings.setInternetAddress("203.0.113.1"); }, "STREAM SETTINGS", "Internet Address", "203.0.113.1"},
        {[&] { settings.setStreamMode(SM::LocalWithKey); }, "STREAM SETTINGS", "Stream Mode", "Local with Key"},
        {[&] { settings.setInternetPort(8080); }, "STREAM SETTINGS", "Internet Port", "8080"},
        {[&] { settings.setTalkbackChannels(TC::Channels3And4); }, "STREAM SETTINGS", "Talkback Channels", "3 & 4"},
        {[&] { settings.generateStreamKey(); }, "STREAM SETTINGS", "Generate Stream Key", "true"},
        {[&] { settings.detectInternetAddress(); }, "STREAM SETTINGS", "Detect Internet Address", "true"},
    };
    for (const Case& c : cases) {
        client->sent.clear();
        c.call();
        ASSERT_EQ(client->sent.size(), 1u) << c.key;
        EXPECT_EQ(client->sent[0].name(), c.block);
        EXPECT_EQ(client->sent[0].keyValues(), (std::vector<KeyValuePair>{{c.key, c.value}}));
    }
    // The requests go out as empty blocks.
    client->sent.clear();
    // The two requests differ in format: the XML one is Keyless, matching a document that comes as
    // plain lines and not as pairs of key and value.
    status.refresh();
    xml.requestXMLStream();
    ASSERT_EQ(client->sent.size(), 2u);
    EXPECT_EQ(client->sent[0].name(), "STREAM STATE");
    EXPECT_TRUE(client->sent[0].empty());
    EXPECT_EQ(client->sent[1].name(), "STREAM XML");
    EXPECT_EQ(client->sent[1].getFormat(), Block::Keyless);
    EXPECT_TRUE(client->sent[1].empty());
}

// Setters compare with what the device was last asked for, or with nothing outstanding with what
// it reported; sending leaves the cache alone.
TEST_F(FerryLinkHandlers, UnchangedOrEmptyValuesSendNothingAndTheCacheWaitsForTheDevice)
{
    // With nothing reported, the first call sends. The second is compared with the outstanding
    // true and dropped although the cache is still empty; the cache fills only with the device's
    // block further down.
    administration.setNetworkAccessEnabled(true);
    administration.setNetworkAccessEnabled(true);
    EXPECT_EQ(client->sent.size(), 1u) << "the second asks for what the first did";
    EXPECT_FALSE(administration.hasNetworkAccessEnabled());
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "true"}}));
    EXPECT_TRUE(administration.getNetworkAccessEnabled());
    client->sent.clear();
    administration.setNetworkAccessEnabled(true);
    EXPECT_TRUE(client->sent.empty());

    reportSettings();
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "-2"}, {"Pixel Offset", "6"}}));
    client->sent.clear();
    // The empty key is dropped without a send, yet the result is true. A text refused for a line
    // break gives false instead, so callers can tell the two apart.
    EXPECT_TRUE(settings.setStreamKey(""));
    settings.setStreamKey("key-1");
    settings.setServiceName("Svc");
    settings.setServiceName("");
    settings.setPreferredQualityLevel("High");
    settings.setInternetAddress("198.51.100.4");
    settings.setLocalAddress("10.0.0.2");
    settings.setStreamMode(StreamSettingsBlock::StreamMode::Internet);
    settings.setInternetPort(1935);
    settings.setTalkbackChannels(StreamSettingsBlock::TalkbackChannels::Off);
    reference.setLineOffset(-2);
    reference.setPixelOffset(6);
    EXPECT_TRUE(client->sent.empty());

    // "KEY-1" against "key-1" and 1936 against 1935 are differences, so two blocks go out. The
    // getters below still give the reported values, since a block from the device has to replace
    // them.
    settings.setStreamKey("KEY-1"); // letter case matters
    settings.setInternetPort(1936);
    ASSERT_EQ(client->sent.size(), 2u);
    EXPECT_EQ(settings.getStreamKey(), "key-1");
    EXPECT_EQ(settings.getInternetPort(), 1935);
}

TEST_F(FerryLinkHandlers, TextsHoldingLineBreaksAreRefusedBeforeSending)
{
    WarningCounter warnings;
    // Both kinds of line break are refused, each with a false result and one warning, and neither
    // text reaches the client: two warnings against an empty log.
    EXPECT_FALSE(settings.setStreamKey("abc\ndef"));
    EXPECT_FALSE(settings.setServiceName("a\rb"));
    EXPECT_TRUE(client->sent.empty());
    EXPECT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings.last().find("abc"), std::string::npos) << "the key is a secret";
}

TEST_F(FerryLinkHandlers, ChangeSetsArriveOncePerBlockInTheOrderTheKeysCame)
{
    std::vector<std::vector<StreamStatusBlockHandler::Change>> notes;
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change> c) { notes.push_back(c.changes()); });
    using C = StreamStatusBlockHandler;
    // Words are read without regard to letter case, so "streaming" gives Streaming. The third
    // block's "Streaming" and "1080P50" then read as the values already held; values are compared
    // after reading, not as texts, so that block notifies nobody.
    deliver(status, blockOf("STREAM STATE", {{"Status", "streaming"}, {"Video Bitrate", "12000000"}}));
    // Audio Bitrate comes twice in this block. It is listed once, at its first place and so ahead
    // of Video Mode, while the value kept is the last one: 128000, then 96000.
    deliver(status, blockOf("STREAM STATE", {{"Audio Bitrate", "128000"}, {"Video Mode", "1080p50"},
                                             {"Audio Bitrate", "96000"}}));
    deliver(status, blockOf("STREAM STATE", {{"Status", "Streaming"}, {"Video Mode", "1080P50"}}));
    ASSERT_EQ(notes.size(), 2u) << "a block that changes nothing notifies nobody";
    EXPECT_EQ(notes[0], (std::vector<C::Change>{C::StatusChanged, C::VideoBitrateChanged}));
    EXPECT_EQ(notes[1], (std::vector<C::Change>{C::AudioBitrateChanged, C::VideoModeChanged}));
    EXPECT_EQ(status.getStatus(), StreamStatusBlock::Status::Streaming);
    EXPECT_EQ(status.getVideoBitrate(), 12000000);
    EXPECT_EQ(status.getAudioBitrate(), 96000);
    EXPECT_EQ(status.getVideoMode(), StreamStatusBlock::VideoMode::Mode1080p50);

    std::vector<std::vector<StreamSettingsBlockHandler::Change>> settingsNotes;
    settings.setNotification(
        [&](ChangeSet<StreamSettingsBlockHandler::Change> c) { settingsNotes.push_back(c.changes()); });
    reportSettings();
    ASSERT_EQ(settingsNotes.size(), 1u);
    // None of the nine keys had been reported before, so each counts as a change. That includes
    // Talkback Channels, although "Off" is what its getter gives before any report.
    EXPECT_EQ(settingsNotes[0].size(), 9u);
    EXPECT_EQ(settingsNotes[0].front(), StreamSettingsBlockHandler::ServiceNameChanged);
    EXPECT_EQ(settingsNotes[0].back(), StreamSettingsBlockHandler::TalkbackChannelsChanged);
    // Empty texts and an empty list keep what was there; requests are never read back.
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Key", ""},
                                                  {"Available Quality Levels", ""},
                                                  {"Generate Stream Key", "true"},
                                                  {"Available Quality Levels", "High, Low"}}));
    // Four pairs and still no second notification. The last pair repeats the list held since
    // reportSettings(); had the empty list before it cleared that one, the repeat would have
    // counted as a change.
    EXPECT_EQ(settingsNotes.size(), 1u);
    EXPECT_EQ(settings.getStreamKey(), "key-1");
    deliver(settings, blockOf("STREAM SETTINGS", {{"Available Quality Levels", "High, Medium, Low"}}));
    ASSERT_EQ(settingsNotes.size(), 2u);
    EXPECT_EQ(settingsNotes[1], (std::vector<StreamSettingsBlockHandler::Change>{
                                    StreamSettingsBlockHandler::AvailableQualityLevelsChanged}));
}

TEST_F(FerryLinkHandlers, RemovedSubscribersAreNeverCalledAgainEvenDuringADispatch)
{
    std::vector<std::string> calls;
    // Captured by reference and filled after the first subscription, because the first callback
    // removes a subscriber registered later than itself. The id is read when the callback runs,
    // and by then it is set.
    unsigned long second = 0;
    const unsigned long first = reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) {
        calls.push_back("first");
        reference.removeNotification(second);
    });
    second = reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) { calls.push_back("second"); });
    reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) { calls.push_back("third"); });
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "1"}}));
    // The removal does not cut the dispatch short: the second is skipped although it was
    // registered when the block came in, and the third is still called.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    reference.removeNotification(first);
    calls.clear();
    // The offset moves from 1 to 2 because a repeated 1 would be no change and would notify
    // nobody, whether or not the first subscriber was removed.
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "2"}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"third"}));

    // Ids are the handler's own: another handler's id removes nothing here.
    ReferenceBlockHandler other(client);
    int otherCalls = 0;
    const unsigned long foreign = other.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) { ++otherCalls; });
    reference.removeNotification(foreign);
    deliver(other, blockOf("REFERENCE", {{"Pixel Offset", "3"}}));
    EXPECT_EQ(otherCalls, 1);

    int xmlCalls = 0;
    unsigned long self = 0;
    // The callback removes itself, so its id is captured by reference: it is assigned only once
    // setNotification() has returned. This handler notifies for a repeated document too, so the
    // count of 1 after two deliveries is due to the removal.
    self = xml.setNotification([&] {
        ++xmlCalls;
        xml.removeNotification(self);
    });
    Block doc = StreamXMLBlock::block();
    doc.addValues({"<a/>"});
    deliver(xml, doc);
    deliver(xml, doc);
    EXPECT_EQ(xmlCalls, 1);
}

// Values that do not read change nothing, notify nobody and leave one log line each.
TEST_F(FerryLinkHandlers, UnreadableValuesChangeNothingAndLeaveOneLogLine)
{
    int notes = 0;
    internet.setNotification([&](ChangeSet<InternetStatusBlockHandler::Change>) { ++notes; });
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change>) { ++notes; });
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change>) { ++notes; });
    reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) { ++notes; });
    // Gives port and stream mode values other than their neutral starts, 0 and LocalWithoutKey, so
    // the checks at the end can tell a kept value from a reset one. This report notifies as well,
    // hence the counter is zeroed after it.
    reportSettings();
    notes = 0;
    struct Case {
        std::function<void()> deliverIt;
        const char* what;
    };
    // The rows hold words outside the known sets and numbers that do not read or do not fit.
    // 4294967296 is 2^32, one more than 32 unsigned bits hold, and 70000 is above 65535, the
    // highest port. "17 & 18" has the right form but is no pair the handler knows.
    const Case cases[] = {
        {[&] { deliver(internet, blockOf("INTERNET STATUS", {{"Internet Connectivity Status", "Online"}})); },
         "connectivity word"},
        {[&] { deliver(internet, blockOf("INTERNET STATUS", {{"Port Mapping Status", "Gateway"}})); }, "mapping word"},
        {[&] { deliver(status, blockOf("STREAM STATE", {{"Video Bitrate", "4294967296"}})); }, "bitrate range"},
        {[&] { deliver(status, blockOf("STREAM STATE", {{"Status", "Paused"}})); }, "status word"},
        {[&] { deliver(reference, blockOf("REFERENCE", {{"Line Offset", "up"}})); }, "offset"},
        {[&] { deliver(settings, blockOf("STREAM SETTINGS", {{"Internet Port", "70000"}})); }, "port range"},
        {[&] { deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Satellite"}})); }, "stream mode"},
        {[&] { deliver(settings, blockOf("STREAM SETTINGS", {{"Talkback Channels", "17 & 18"}})); }, "talkback"},
    };
    for (const Case& c : cases) {
        WarningCounter warnings;
        c.deliverIt();
        EXPECT_EQ(warnings.count(), 1) << c.what;
    }
    // The unreadable bitrate adds no note because the bitrate was 0 already. Starting from another
    // value, falling back to 0 is a change and is told, as with "fast" in the next test.
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(internet.getInternetConnectivityStatus(), InternetStatusBlock::InternetConnectivityStatus::Offline);
    EXPECT_EQ(internet.getPortMappingStatus(), InternetStatusBlock::PortMappingStatus::Disabled);
    EXPECT_EQ(status.getStatus(), StreamStatusBlock::Status::Idle);
    EXPECT_EQ(settings.getInternetPort(), 1935);
    EXPECT_EQ(settings.getStreamMode(), StreamSettingsBlock::StreamMode::Internet);
    EXPECT_FALSE(reference.hasLineOffset());
    EXPECT_EQ(reference.getLineOffset(), 0);
}

// The stream state is what the device reports now: a video mode word or a bitrate that does not
// read is not known (Unknown, 0), never the value reported before; a new connection starts from
// nothing reported.
TEST_F(FerryLinkHandlers, AStreamStateValueThatDoesNotReadIsNotKnownNeverTheOneBefore)
{
    std::vector<std::vector<StreamStatusBlockHandler::Change>> notes;
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change> c) { notes.push_back(c.changes()); });
    using C = StreamStatusBlockHandler;
    deliver(status, blockOf("STREAM STATE", {{"Status", "Streaming"}, {"Video Mode", "1080p25"},
                                             {"Video Bitrate", "8500000"}, {"Audio Bitrate", "128000"}}));
    notes.clear();
    WarningCounter warnings;
    // Status repeats and is not listed. "720p30" is no mode the handler knows and "fast" is no
    // number, which makes the two warnings. Both values change, to Unknown and to 0, and the
    // readable audio bitrate after them is still taken.
    deliver(status, blockOf("STREAM STATE", {{"Status", "Streaming"}, {"Video Mode", "720p30"},
                                             {"Video Bitrate", "fast"}, {"Audio Bitrate", "96000"}}));
    EXPECT_EQ(warnings.count(), 2);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (std::vector<C::Change>{C::VideoModeChanged, C::VideoBitrateChanged, C::AudioBitrateChanged}));
    EXPECT_EQ(status.getVideoMode(), StreamStatusBlock::VideoMode::Unknown);
    EXPECT_EQ(status.getVideoBitrate(), 0);
    EXPECT_EQ(status.getAudioBitrate(), 96000);

    notes.clear();
    // forget() puts the values back to their starts silently. Subscribers hear nothing of it, so
    // code that shows these values does not learn of the reset through a notification.
    status.forget();
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(status.getStatus(), StreamStatusBlock::Status::Idle);
    EXPECT_EQ(status.getAudioBitrate(), 0);
}

TEST_F(FerryLinkHandlers, TheStreamDocumentNotifiesOnEveryNonEmptyBlock)
{
    int calls = 0;
    xml.setNotification([&] { ++calls; });
    Block doc = StreamXMLBlock::block();
    doc.addValues({"<a>", "<b/>", "</a>"});
    deliver(xml, doc);
    deliver(xml, doc);
    EXPECT_EQ(calls, 2) << "the same text still notifies";
    // The document is laid out anew and not kept as the lines came: the nested element gets a tab,
    // and each line ends in a newline, the last one too.
    EXPECT_EQ(xml.getXMLStream(), "<a>\n\t<b/>\n</a>\n");
    // An empty block has the same form as the request for the document, so it is not read as an
    // empty document: the text stays and nobody is notified.
    deliver(xml, StreamXMLBlock::block());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(xml.getXMLStream(), "<a>\n\t<b/>\n</a>\n");
}

TEST_F(FerryLinkHandlers, ValuesNotYetReportedReadAsNeutralStarts)
{
    EXPECT_FALSE(administration.getNetworkAccessEnabled());
    EXPECT_EQ(reference.getPixelOffset(), 0);
    EXPECT_EQ(settings.getStreamMode(), StreamSettingsBlock::StreamMode::LocalWithoutKey);
    EXPECT_EQ(settings.getTalkbackChannels(), StreamSettingsBlock::TalkbackChannels::Off);
    EXPECT_EQ(settings.getInternetPort(), 0);
    EXPECT_FALSE(settings.hasStreamMode() || settings.hasInternetPort() || settings.hasTalkbackChannels());
    EXPECT_EQ(status.getVideoMode(), StreamStatusBlock::VideoMode::Unknown);
    EXPECT_TRUE(xml.getXMLStream().empty());
    // A first report of the neutral value is still a change.
    int notes = 0;
    // "Local without Key" reads as the value getStreamMode() gave already. It still notifies,
    // because a key not reported before counts as changed whatever its value; hasStreamMode() is
    // what tells the two states apart.
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change>) { ++notes; });
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Local without Key"}}));
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(settings.hasStreamMode());
}

// A control moved faster than the device answers: one block of the value is on its way at a
// time and only the hand's newest value waits behind it (the device never gets a value the hand
// has left); a report answering an earlier ask is kept from the subscribers while the hand's
// value is not settled, a value the card never sent is told at once, and the settling report is
// told. The setters of the card's live controls that take four values (the stream mode's three
// go the same way), the device's texts by index: 0 is what it holds at the start; 1, 2 and 3 are
// moves of the hand.
TEST(FerryLinkLiveSetters, OneBlockOnItsWayTheNewestWaitsAndEarlierAnswersNeverReachTheControl)
{
    using TC = StreamSettingsBlock::TalkbackChannels;
    using AM = UISettingsBlock::AudioMeterType;
    // A sent block stays unanswered until answer() is called, so the test decides which comes
    // first: the device's report or its Ack, Nak or missing answer.
    auto client = std::make_shared<RecordingBlockClient>();
    AdministrationBlockHandler administration{client};
    ReferenceBlockHandler reference{client};
    StreamSettingsBlockHandler settings{client};
    IdentityBlockHandler identity{client};
    UISettingsBlockHandler ui{client};
    // What the subscribers heard, by block and change id, and whether it was a failure.
    std::vector<std::string> heard;
    // Writes a change as block name, colon and change id, with "!" added for a failure. The block
    // name is needed because each handler has a Change type of its own and the bare ids could
    // clash. For the same reason the lambda is generic.
    auto record = [&heard](const char* block, const auto& changes) {
        for (const auto change : changes.changes())
            heard.push_back(std::string(block) + ":" + std::to_string(unsigned(change)) + (changes.failed() ? "!" : ""));
    };
    administration.setNotification([&](auto changes) { record("ADMINISTRATION", changes); });
    reference.setNotification([&](auto changes) { record("REFERENCE", changes); });
    settings.setNotification([&](auto changes) { record("STREAM SETTINGS", changes); });
    const unsigned long identityId = identity.setNotification([&](auto changes) { record("IDENTITY", changes); });
    const unsigned long uiId = ui.setNotification([&](auto changes) { record("UI SETTINGS", changes); });

    // set(i) has to ask for the value whose text is texts[i]. Index 0 is only ever reported and
    // never set, so set() must be right for 1 to 3 alone.
    struct Case {
        const char* block;
        const char* key;
        unsigned change;
        std::vector<std::string> texts;
        std::function<void(int)> set;
    };
    const TC channels[] = {TC::Off, TC::Channels1And2, TC::Channels13And14, TC::Channels15And16};
    const AM meters[] = {AM::VuMinus18dB, AM::PpmMinus20dB, AM::PpmMinus18dB, AM::VuMinus20dB};
    // For Line Offset the device starts at "-2", and set(1) to set(3) ask for -1, 0 and 1. Service
    // Name takes a longer piece of "ABC" with each move. The four texts of a row must differ, or a
    // move would count as unchanged and send nothing.
    const std::vector<Case> cases = {
        {"REFERENCE", "Line Offset", ReferenceBlockHandler::LineOffsetChanged, {"-2", "-1", "0", "1"},
         [&](int i) { reference.setLineOffset(i - 2); }},
        {"REFERENCE", "Pixel Offset", ReferenceBlockHandler::PixelOffsetChanged, {"6", "10", "20", "30"},
         [&](int i) { reference.setPixelOffset(i * 10); }},
        {"STREAM SETTINGS", "Talkback Channels", StreamSettingsBlockHandler::TalkbackChannelsChanged,
         {"Off", "1 & 2", "13 & 14", "15 & 16"}, [&](int i) { settings.setTalkbackChannels(channels[i]); }},
        {"STREAM SETTINGS", "Internet Port", StreamSettingsBlockHandler::InternetPortChanged,
         {"1935", "1936", "1937", "1938"}, [&](int i) { settings.setInternetPort(static_cast<unsigned short>(1935 + i)); }},
        {"STREAM SETTINGS", "Service Name", StreamSettingsBlockHandler::ServiceNameChanged, {"Svc", "A", "AB", "ABC"},
         [&](int i) { settings.setServiceName(std::string("ABC").substr(0, size_t(i))); }},
        {"STREAM SETTINGS", "Preferred Quality Level", StreamSettingsBlockHandler::PreferredQualityLevelChanged,
         {"High", "Low", "Medium", "Low2"},
         [&](int i) { settings.setPreferredQualityLevel(std::vector<std::string>{"", "Low", "Medium", "Low2"}[size_t(i)]); }},
        {"IDENTITY", "Label", IdentityBlockHandler::FriendlyNameChanged, {"Unit", "U1", "U2", "U3"},
         [&](int i) { identity.setFriendlyName("U" + std::to_string(i)); }},
        {"UI SETTINGS", "Current Audio Meter", UISettingsBlockHandler::CurrentAudioMeterChanged,
         {"VU -18dB", "PPM -20dB", "PPM -18dB", "VU -20dB"}, [&](int i) { ui.setCurrentAudioMeter(meters[i]); }},
    };
    // c.block is a char pointer, so it is compared through std::string: == on two pointers would
    // compare addresses and not names.
    auto report = [&](const Case& c, const std::string& text) {
        const Block b = blockOf(c.block, {{c.key, text}});
        if (c.block == std::string("ADMINISTRATION"))
            deliver(administration, b);
        else if (c.block == std::string("REFERENCE"))
            deliver(reference, b);
        else if (c.block == std::string("STREAM SETTINGS"))
            deliver(settings, b);
        else if (c.block == std::string("IDENTITY"))
            deliver(identity, b);
        else
            deliver(ui, b);
    };
    // Filters the shared log by block and key and keeps the sending order. It covers what was sent
    // since the last clear(), so the expected lists grow within each part of a round.
    auto sentValues = [&](const Case& c) {
        std::vector<std::string> values;
        for (const Block& b : client->sent)
            if (b.name() == c.block)
                for (const auto& kv : b.keyValues())
                    if (kv.first == c.key)
                        values.push_back(kv.second);
        return values;
    };
    // Handlers and client carry over from row to row, so each round has to end with nothing
    // unanswered; the last check in the loop makes sure of it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string id = std::string(c.block) + ":" + std::to_string(c.change);
        report(c, c.texts[0]);
        client->sent.clear();
        heard.clear();

        // Three moves before the device answers: the first goes, the newest waits.
        c.set(1);
        c.set(2);
        c.set(3);
        // For Line Offset: -1 goes out, 0 waits and is then replaced by 1, so the log holds just
        // "-1" at this point.
        EXPECT_EQ(sentValues(c), std::vector<std::string>{c.texts[1]});
        report(c, c.texts[1]);
        // The report comes before its Ack. Passing it on would pull the control from 1 back to -1,
        // so the handler updates without telling anyone while a newer ask is waiting.
        EXPECT_TRUE(heard.empty()) << "the report of an earlier ask never moves the control";
        client->answer(AbstractBlockProtocolClient::Ack);
        EXPECT_EQ(sentValues(c), (std::vector<std::string>{c.texts[1], c.texts[3]})) << "the move left is never sent";
        EXPECT_TRUE(heard.empty());
        // This report matches the newest ask, so it is told at once, although its Ack comes only
        // afterwards.
        report(c, c.texts[3]);
        EXPECT_EQ(heard, std::vector<std::string>{id}) << "the settling report is told";
        client->answer(AbstractBlockProtocolClient::Ack);
        EXPECT_EQ(client->unanswered(), 0u);

        // Back to the value on its way before it is answered: what waited is dropped.
        client->sent.clear();
        heard.clear();
        // The device holds texts[3] now. The 2 goes out and the 1 waits; the repeated 2 equals
        // what is on its way, so the waiting 1 is discarded and the Ack further down releases
        // nothing.
        c.set(2);
        c.set(1);
        c.set(2);
        EXPECT_EQ(sentValues(c), std::vector<std::string>{c.texts[2]});
        // A value the card never sent changed under the control: it is told at once.
        report(c, c.texts[0]);
        EXPECT_EQ(heard, std::vector<std::string>{id});
        client->answer(AbstractBlockProtocolClient::Ack);
        EXPECT_EQ(sentValues(c), std::vector<std::string>{c.texts[2]});
        report(c, c.texts[2]);
        EXPECT_EQ(heard, (std::vector<std::string>{id, id}));

        // A refusal of the value on its way sends the newest; a refusal of that puts the
        // device's value on show; a missing answer drops what waited.
        client->sent.clear();
        heard.clear();
        c.set(1);
        c.set(3);
        // The device holds texts[2], so 1 and 3 are both real changes. The first refusal stays
        // silent because the newer value is tried next; the second leaves nothing to try and is
        // told with the failure mark.
        client->answer(AbstractBlockProtocolClient::Nak);
        EXPECT_EQ(sentValues(c), (std::vector<std::string>{c.texts[1], c.texts[3]}));
        EXPECT_TRUE(heard.empty());
        client->answer(AbstractBlockProtocolClient::Nak);
        EXPECT_EQ(heard, std::vector<std::string>{id + "!"});
        heard.clear();
        // The 1 was refused a moment ago and is sent again all the same: with nothing outstanding,
        // a setter compares with what the device reported, and a refused value does not count as
        // held.
        c.set(1);
        c.set(3);
        client->answer(AbstractBlockProtocolClient::Timeout);
        // The third entry is the new ask for 1, and no second texts[3] follows it. Where a Nak
        // lets the waiting value have its turn, a timeout ends both with a single failure.
        EXPECT_EQ(sentValues(c), (std::vector<std::string>{c.texts[1], c.texts[3], c.texts[1]}));
        EXPECT_EQ(heard, std::vector<std::string>{id + "!"});
        EXPECT_EQ(client->unanswered(), 0u);
    }
    identity.removeNotification(identityId);
    ui.removeNotification(uiId);
}

// A check box clicked three times before the device answers: the first click goes, the third
// brings the box back to the value on its way, so nothing more is sent; the device ends where the
// hand left the box.
TEST(FerryLinkLiveSetters, ACheckBoxClickedBackToTheValueOnItsWaySendsNothingMore)
{
    auto client = std::make_shared<RecordingBlockClient>();
    AdministrationBlockHandler administration{client};
    int heard = 0;
    administration.setNotification([&](auto) { ++heard; });
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "true"}}));
    heard = 0;
    administration.setNetworkAccessEnabled(false);
    administration.setNetworkAccessEnabled(true);
    administration.setNetworkAccessEnabled(false);
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].keyValues(), (std::vector<KeyValuePair>{{"Network Access Enabled", "false"}}));
    client->answer(AbstractBlockProtocolClient::Ack);
    EXPECT_EQ(client->sent.size(), 1u);
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "false"}}));
    EXPECT_EQ(heard, 1);
    // Clicked on and off again while "on" is on its way: "off" follows it.
    administration.setNetworkAccessEnabled(true);
    administration.setNetworkAccessEnabled(false);
    client->answer(AbstractBlockProtocolClient::Ack);
    // The log was not cleared in between: it holds the false of the first part, then true, then
    // the false that the Ack released.
    ASSERT_EQ(client->sent.size(), 3u);
    EXPECT_EQ(client->sent[2].keyValues(), (std::vector<KeyValuePair>{{"Network Access Enabled", "false"}}));
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "true"}}));
    EXPECT_EQ(heard, 1) << "the report of the earlier click is not told";
    client->answer(AbstractBlockProtocolClient::Ack);
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "false"}}));
    EXPECT_EQ(heard, 2) << "the settling report is told: the device's value went on and off again";
}
