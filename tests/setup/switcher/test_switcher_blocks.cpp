// The switcher plug-in's block units and handlers, NetworkUtils and UuidUtil: keys, value
// forms, help texts, misuse errors, and what each handler stores and reports.
#include "IxorSwitcherBlockHandlers.h"
#include "IxorSwitcherBlocks.h"
#include "RecordingBlockClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;

namespace {

// Checks the block units' text forms and decoding, then how the handlers turn received blocks into
// stored state and change notifications. Unit tests send a whole block through a unit's
// description, or hand a single tag to its decoder. Handler tests go through a harness that keeps
// the handler, its recording client and every notification, one entry per call. Each test builds
// its own objects, so none depends on another having run.
template <typename T>
std::vector<Tag<T>> receive(BlockDescription (*describe)(std::function<std::vector<Block>(std::vector<Tag<T>>&&,
                                                                                          const std::string&)>),
                            Block block)
{
    std::vector<Tag<T>> got;
    // Takes the place of a handler: it keeps the tags and answers with no reply blocks. It writes
    // to a local by reference, so the description must not be used after this function returns.
    const BlockDescription d = describe([&got](std::vector<Tag<T>>&& tags, const std::string&) {
        got = std::move(tags);
        return std::vector<Block>();
    });
    d.decode(block, Captures(), ClientInfo());
    return got;
}

template <typename T>
Tag<T> tag(T t, const std::string& value)
{
    return Tag<T>{"", value, t};
}

// Only std::runtime_error is caught, and its text must match in full. An exception of another type
// leaves the helper and fails the test in the framework, so this does not suit errors such as
// std::out_of_range.
void expectThrows(const std::function<void()>& fn, const std::string& text)
{
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), text);
    }
}

Block makeBlock(const std::string& name, std::vector<KeyValuePair> pairs)
{
    Block b(name);
    b.addKeyValues(pairs);
    return b;
}

} // namespace

// Pins the exact spelling, including case. Decoding accepts keys in any case, but encoders write
// these texts as they stand.
TEST(SwitcherBlocks, NamesAndKeysAreTheDevicesOwn)
{
    EXPECT_EQ(IxorMiniPanelSettings::blockName(), "IXOR MINI PANEL SETTINGS");
    EXPECT_EQ(IxorSwitcherDevice::blockName(), "IXOR SWITCHER DEVICE");
    EXPECT_EQ(Language::blockName(), "LANGUAGE");
    EXPECT_EQ(RecordAndStream::blockName(), "RECORD AND STREAM");
    using P = IxorMiniPanelSettings::Tags;
    EXPECT_EQ(IxorMiniPanelSettings::keyText(P::SwitchingMode), "Switching mode");
    EXPECT_EQ(IxorMiniPanelSettings::keyText(P::DropPictureInPictureKey), "Drop picture in picture key");
    EXPECT_EQ(IxorMiniPanelSettings::keyText(P::DropChromaKey), "Drop chroma key");
    EXPECT_EQ(IxorMiniPanelSettings::keyText(P::ButtonLedBacklightLevel), "Button led backlight level");
    using D = IxorSwitcherDevice::Tags;
    EXPECT_EQ(IxorSwitcherDevice::keyText(D::ModelName), "Model name");
    EXPECT_EQ(IxorSwitcherDevice::keyText(D::Label), "Label");
    EXPECT_EQ(IxorSwitcherDevice::keyText(D::HostName), "Host name");
    EXPECT_EQ(IxorSwitcherDevice::keyText(D::UniqueID), "Unique ID");
    EXPECT_EQ(Language::keyText(Language::Tags::SupportedLanguages), "Supported languages");
    EXPECT_EQ(Language::keyText(Language::Tags::CurrentLanguageIndex), "Current language index");
    EXPECT_EQ(RecordAndStream::keyText(RecordAndStream::Tags::IsRecording), "Is recording");
    EXPECT_EQ(RecordAndStream::keyText(RecordAndStream::Tags::IsStreaming), "Is streaming");
}

// Keys match in any letter case, keep their block order, and unknown keys are dropped.
TEST(SwitcherBlocks, DescriptionsTakeTheirKeysInAnyCaseAndDropOthers)
{
    // The unknown key sits between two known ones, so dropping it must neither stop the decoding
    // nor leave a gap: the third pair becomes panel[1].
    const auto panel = receive<IxorMiniPanelSettings::Tags>(
        &IxorMiniPanelSettings::getBlockDescription,
        makeBlock("IXOR MINI PANEL SETTINGS",
                  {{"button LED backlight LEVEL", "40"}, {"Colour", "red"}, {"switching mode", "2"}}));
    // ASSERT rather than EXPECT, because the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_EQ(panel[0].tag, IxorMiniPanelSettings::Tags::ButtonLedBacklightLevel);
    EXPECT_EQ(panel[0].value, "40");
    EXPECT_EQ(panel[1].tag, IxorMiniPanelSettings::Tags::SwitchingMode);

    const auto language = receive<Language::Tags>(
        &Language::getBlockDescription,
        makeBlock("LANGUAGE", {{"Supported languages", "en-us"}, {"Region", "eu"}, {"Current language index", "0"}}));
    ASSERT_EQ(language.size(), 2u);
    EXPECT_EQ(language[0].tag, Language::Tags::SupportedLanguages);
    EXPECT_EQ(language[1].tag, Language::Tags::CurrentLanguageIndex);

    const auto device = receive<IxorSwitcherDevice::Tags>(
        &IxorSwitcherDevice::getBlockDescription, makeBlock("IXOR SWITCHER DEVICE", {{"unique id", "ab"}, {"LABEL", "x"}}));
    ASSERT_EQ(device.size(), 2u);
    EXPECT_EQ(device[0].tag, IxorSwitcherDevice::Tags::UniqueID);
    EXPECT_EQ(device[1].tag, IxorSwitcherDevice::Tags::Label);

    const auto record = receive<RecordAndStream::Tags>(&RecordAndStream::getBlockDescription,
                                                       makeBlock("RECORD AND STREAM", {{"Is streaming", "1"}}));
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].tag, RecordAndStream::Tags::IsStreaming);
}

TEST(SwitcherBlocks, EncodersPairTheKeyWithThePlainValue)
{
    // The colon and comma pass through without escaping, unlike commas inside a language list.
    EXPECT_EQ(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::Label, std::string("Studio: A, b")),
              (KeyValuePair{"Label", "Studio: A, b"}));
    EXPECT_EQ(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::DropChromaKey, 1),
              (KeyValuePair{"Drop chroma key", "1"}));
    // The largest unsigned 32-bit value; formatted as a signed number it would come out as -1.
    EXPECT_EQ(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::ButtonLedBacklightLevel, 4294967295u),
              (KeyValuePair{"Button led backlight level", "4294967295"}));
    EXPECT_EQ(RecordAndStream::encode(RecordAndStream::Tags::IsRecording, 0), (KeyValuePair{"Is recording", "0"}));
    EXPECT_EQ(Language::encode(Language::Tags::CurrentLanguageIndex, 3u), (KeyValuePair{"Current language index", "3"}));

    // The list arrives already joined and is passed on unchanged, placed ahead of the index.
    const Block preamble = Language::createPreamble("en-us;de-de", 1);
    EXPECT_EQ(preamble.name(), "LANGUAGE");
    ASSERT_EQ(preamble.keyValues().size(), 2u);
    EXPECT_EQ(preamble.keyValues()[0], (KeyValuePair{"Supported languages", "en-us;de-de"}));
    EXPECT_EQ(preamble.keyValues()[1], (KeyValuePair{"Current language index", "1"}));
}

TEST(SwitcherBlocks, NumbersDecodeOnlyAsUnsigned32BitDecimal)
{
    struct Case {
        const char* text;
        bool ok;
        unsigned value;
    };
    // Failing cases expect 7, the value each output is preset to, which proves that a refused text
    // leaves the output untouched. 4294967295 is the last value that fits and 4294967296 the first
    // that does not; "-1" must be refused, not wrapped round to a large number.
    const Case cases[] = {{"2", true, 2},           {"0", true, 0},          {"4294967295", true, 4294967295u},
                          {"4294967296", false, 7}, {"-1", false, 7},        {"two", false, 7},
                          {"", false, 7},           {"99999999999999", false, 7}};
    // The same table runs through three separate decoders, so their number rules cannot drift
    // apart unnoticed.
    for (const Case& c : cases) {
        unsigned out = 7;
        EXPECT_EQ(IxorMiniPanelSettings::decode(tag(IxorMiniPanelSettings::Tags::SwitchingMode, c.text), out), c.ok)
            << c.text;
        EXPECT_EQ(out, c.value) << c.text;
        unsigned rs = 7;
        EXPECT_EQ(RecordAndStream::decode(tag(RecordAndStream::Tags::IsRecording, c.text), rs), c.ok) << c.text;
        EXPECT_EQ(rs, c.value) << c.text;
        unsigned index = 7;
        EXPECT_EQ(Language::decodeLanguageIndex(tag(Language::Tags::CurrentLanguageIndex, c.text), index), c.ok)
            << c.text;
        EXPECT_EQ(index, c.value) << c.text;
    }
}

TEST(SwitcherBlocks, LanguageListsSplitOnSemicolonsAndCommas)
{
    // Filled beforehand to show that decoding replaces the list instead of adding to it.
    std::vector<std::string> list{"keep"};
    ASSERT_TRUE(Language::decodeSupportedLanguages(tag(Language::Tags::SupportedLanguages, "en-us;fr-fr,de-de"), list));
    EXPECT_EQ(list, (std::vector<std::string>{"en-us", "fr-fr", "de-de"}));
    // The text is a\,b,c once the compiler has read the literal. The backslash keeps the first
    // comma inside its entry, so two entries result, not three.
    ASSERT_TRUE(Language::decodeSupportedLanguages(tag(Language::Tags::SupportedLanguages, "a\\,b,c"), list));
    EXPECT_EQ(list, (std::vector<std::string>{"a,b", "c"}));
}

TEST(SwitcherBlocks, HelpTextsNameEveryKey)
{
    const HelpKeyValues panel = IxorMiniPanelSettings::getHelpKeyValues();
    ASSERT_EQ(panel.size(), 4u);
    EXPECT_EQ(panel[0].first, "Switching mode");
    // The range is information for the reader of the help: the decoder itself takes any unsigned
    // 32-bit number, as the number test shows with 4294967295 for this same key.
    EXPECT_EQ(panel[0].second, "<integer> -> <integer> = <0..2>;");
    EXPECT_EQ(panel[1].second, "<boolean> -> <boolean> = <1 | 0>;");
    EXPECT_EQ(panel[3].second, "<integer> -> <integer> = <1..100>;");
    const HelpKeyValues device = IxorSwitcherDevice::getHelpKeyValues();
    ASSERT_EQ(device.size(), 4u);
    EXPECT_EQ(device[0].second, "<string> [read only]");
    EXPECT_EQ(device[1].second, "<string>");
    EXPECT_EQ(Language::getHelpKeyValues().size(), 2u);
    const HelpKeyValues record = RecordAndStream::getHelpKeyValues();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_NE(record[0].second.find("[read only]"), std::string::npos);
}

// Values outside the enum are forced in by casts. Decoders answer with a std::runtime_error whose
// text ends in the number of the tag, so 4 for the panel, whose help lists four keys, is reported
// as "4".
TEST(SwitcherBlocks, TagsOfAnotherKindAreProgrammingErrors)
{
    unsigned n = 0;
    std::string s;
    expectThrows([&] { IxorMiniPanelSettings::decode(tag(static_cast<IxorMiniPanelSettings::Tags>(4), "1"), n); },
                 "Got unexpected unsigned int tag: 4");
    expectThrows([&] { IxorSwitcherDevice::decode(tag(static_cast<IxorSwitcherDevice::Tags>(9), "x"), s); },
                 "Got unexpected string tag: 9");
    expectThrows([&] { RecordAndStream::decode(tag(static_cast<RecordAndStream::Tags>(2), "1"), n); },
                 "Got unexpected unsigned int tag: 2");
    // Checked directly because std::out_of_range is a std::logic_error, which expectThrows() does
    // not catch.
    EXPECT_THROW(IxorMiniPanelSettings::encode(static_cast<IxorMiniPanelSettings::Tags>(7), 1), std::out_of_range);
}

// The language unit ends the process where the other units throw, so a wrong tag cannot be caught
// and tested like the ones above. Both tags used here are real ones, each given to the function
// meant for the other. GoogleTest runs suites whose name ends in DeathTest before the rest.
TEST(SwitcherBlocksDeathTest, LanguageUnitStopsOnAWrongTag)
{
    // This style starts the test program anew for each death check instead of only forking, so
    // threads already running do not disturb the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The assertion text goes to standard output; the process ends abnormally.
    EXPECT_DEATH(Language::encode(Language::Tags::SupportedLanguages, 1u), "");
    unsigned index = 0;
    // The statement runs in the child process, so index here is never written by it.
    EXPECT_DEATH(Language::decodeLanguageIndex(tag(Language::Tags::SupportedLanguages, "1"), index), "");
    std::vector<std::string> list;
    EXPECT_DEATH(Language::decodeSupportedLanguages(tag(Language::Tags::CurrentLanguageIndex, "en-us"), list), "");
}

// ---- handlers ------------------------------------------------------------------------------

namespace {

// Wires a handler to a recording client and collects what it reports. The outer vector has one
// entry per notification and the inner one the changes of that notification, so tests can tell one
// report with two changes from two reports.
template <typename Handler>
struct Harness {
    // Must stay declared before the handler: members are initialised in declaration order, and the
    // handler is built from this pointer.
    std::shared_ptr<RecordingBlockClient> client = std::make_shared<RecordingBlockClient>();
    Handler handler{client};
    std::vector<std::vector<typename Handler::Change>> notifications;

    // The callback captures this, so a harness must not be copied or moved after construction; the
    // handler would go on writing to the old object.
    Harness()
    {
        handler.setNotification([this](ChangeSet<typename Handler::Change> c) { notifications.push_back(c.changes()); });
    }
    // Feeds one block through the handler's own description, the same entry a received block would
    // use. All pairs of one call belong to one block, which matters where a handler judges the
    // block as a whole.
    void receive(std::vector<KeyValuePair> pairs, const std::string& name)
    {
        Block b(name);
        b.addKeyValues(pairs);
        handler.getBlockDescription().decode(b, Captures(), ClientInfo());
    }
};

} // namespace

TEST(SwitcherHandlers, PanelSettingsReportRealChangesInBlockOrder)
{
    Harness<IxorMiniPanelSettingsBlockHandler> h;
    // A new handler already holds 0 for both keys, so this block changes nothing.
    h.receive({{"Switching mode", "0"}, {"Drop chroma key", "0"}}, "IXOR MINI PANEL SETTINGS");
    EXPECT_TRUE(h.notifications.empty()) << "the stored values repeated";

    h.receive({{"Button led backlight level", "40"}, {"Drop chroma key", "1"}}, "IXOR MINI PANEL SETTINGS");
    ASSERT_EQ(h.notifications.size(), 1u);
    // The order follows the block just received, with the backlight level before the chroma key.
    EXPECT_EQ(h.notifications[0], (std::vector<IxorMiniPanelSettingsBlockHandler::Change>{
                                      IxorMiniPanelSettingsBlockHandler::ButtonLedBacklightLevel,
                                      IxorMiniPanelSettingsBlockHandler::DropChromaKey}));
    EXPECT_EQ(h.handler.getButtonLedBacklightLevel(), 40u);
    EXPECT_EQ(h.handler.getDropChromaKey(), 1u);

    // The same key twice in one block: the value goes from 0 to 1 to 2, the last one stays, and
    // the change is listed once.
    h.receive({{"Switching mode", "1"}, {"Switching mode", "2"}}, "IXOR MINI PANEL SETTINGS");
    ASSERT_EQ(h.notifications.size(), 2u);
    EXPECT_EQ(h.notifications[1].size(), 1u);
    EXPECT_EQ(h.handler.getSwitchingMode(), 2u);

    // Malformed and out-of-range values change nothing.
    h.receive({{"Switching mode", "-1"}, {"Drop picture in picture key", "yes"}, {"Button led backlight level", "4294967296"}},
              "IXOR MINI PANEL SETTINGS");
    EXPECT_EQ(h.notifications.size(), 2u);
    // Each setting keeps its last good value; a bad one is not replaced by 0 or cut to fit.
    EXPECT_EQ(h.handler.getSwitchingMode(), 2u);
    EXPECT_EQ(h.handler.getButtonLedBacklightLevel(), 40u);
    EXPECT_TRUE(h.client->sent.empty()) << "handlers only receive";
}

TEST(SwitcherHandlers, DeviceRecordStartsWithTheNullIdAndStoresTexts)
{
    Harness<IxorSwitcherDeviceBlockHandler> h;
    EXPECT_EQ(h.handler.getUniqueId(), "00000000000000000000000000000000");
    EXPECT_TRUE(h.handler.getModelName().empty() && h.handler.getLabel().empty() && h.handler.getHostName().empty());
    // Receiving the id the handler starts with is not a change.
    h.receive({{"Unique ID", "00000000000000000000000000000000"}}, "IXOR SWITCHER DEVICE");
    EXPECT_TRUE(h.notifications.empty());
    // The second Label equals the first, so it adds nothing, and the changes appear in the order
    // they first came. The markup is stored as plain text, neither stripped nor escaped.
    h.receive({{"Label", "<b>Desk</b>"}, {"Model name", "IXOR Extreme"}, {"Label", "<b>Desk</b>"}}, "IXOR SWITCHER DEVICE");
    ASSERT_EQ(h.notifications.size(), 1u);
    EXPECT_EQ(h.notifications[0], (std::vector<IxorSwitcherDeviceBlockHandler::Change>{
                                      IxorSwitcherDeviceBlockHandler::Label, IxorSwitcherDeviceBlockHandler::ModelName}));
    EXPECT_EQ(h.handler.getLabel(), "<b>Desk</b>");
    // The block built from the state carries all four keys, although only two texts were ever
    // received.
    const Block whole = IxorSwitcherDeviceBlockHandler::deviceBlock(h.handler.state());
    ASSERT_EQ(whole.keyValues().size(), 4u);
    EXPECT_EQ(whole.keyValues()[1], (KeyValuePair{"Label", "<b>Desk</b>"}));
}

TEST(SwitcherHandlers, LanguageIndexIsCheckedAgainstTheListOfTheWholeBlock)
{
    struct Case {
        const char* what;
        std::vector<KeyValuePair> block;
        uint32_t index;
        size_t languages;
        std::vector<LanguageBlockHandler::Change> changes;
    };
    using L = LanguageBlockHandler;
    // An index is valid from 0 up to one less than the list size, and the list used is the one the
    // whole block leaves behind. So index 1 ahead of a two-entry list is taken, and index 2 with
    // two entries is refused while the list is still stored. Changes name the list first,
    // whichever key came first.
    const Case cases[] = {
        {"list then index", {{"Supported languages", "en-us;de-de"}, {"Current language index", "1"}}, 1, 2,
         {L::SupportedLanguages, L::CurrentLanguageIndex}},
        {"index before the list", {{"Current language index", "1"}, {"Supported languages", "en-us,de-de"}}, 1, 2,
         {L::SupportedLanguages, L::CurrentLanguageIndex}},
        {"index at the end of the list", {{"Supported languages", "en-us,de-de"}, {"Current language index", "2"}}, 0, 2,
         {L::SupportedLanguages}},
        {"index without a list", {{"Current language index", "0"}}, 0, 0, {}},
        {"malformed index", {{"Supported languages", "en-us"}, {"Current language index", "x"}}, 0, 1, {L::SupportedLanguages}},
    };
    for (const Case& c : cases) {
        // A fresh harness for each case, so every index starts at 0 and no list is carried over.
        Harness<LanguageBlockHandler> h;
        h.receive(c.block, "LANGUAGE");
        EXPECT_EQ(h.handler.getCurrentLanguageIndex(), c.index) << c.what;
        EXPECT_EQ(h.handler.getSupportedLanguages().size(), c.languages) << c.what;
        if (c.changes.empty()) {
            EXPECT_TRUE(h.notifications.empty()) << c.what;
        } else {
            ASSERT_EQ(h.notifications.size(), 1u) << c.what;
            EXPECT_EQ(h.notifications[0], c.changes) << c.what;
        }
    }
    Harness<LanguageBlockHandler> h;
    h.receive({{"Supported languages", "en-us,de-de"}}, "LANGUAGE");
    // Both separators decode to the same two entries, and it is the decoded list that is compared,
    // so no second notification follows.
    h.receive({{"Supported languages", "en-us;de-de"}}, "LANGUAGE");
    EXPECT_EQ(h.notifications.size(), 1u) << "the same list in the other spelling";
    // The block built from the state holds the index alone; the list is not sent back.
    EXPECT_EQ(LanguageBlockHandler::languageBlock(h.handler.state()).keyValues(),
              (std::vector<KeyValuePair>{{"Current language index", "0"}}));
}

TEST(SwitcherHandlers, RecordAndStreamReportsEachFlagOnce)
{
    Harness<RecordAndStreamBlockHandler> h;
    // Streaming is 0 from the start, so recording is the only change reported.
    h.receive({{"Is recording", "1"}, {"Is streaming", "0"}}, "RECORD AND STREAM");
    ASSERT_EQ(h.notifications.size(), 1u);
    EXPECT_EQ(h.notifications[0], (std::vector<RecordAndStreamBlockHandler::Change>{RecordAndStreamBlockHandler::IsRecording}));
    // A repeated value and a malformed one together make a block without changes, so the count
    // stays at 1 and streaming keeps its 0.
    h.receive({{"Is recording", "1"}, {"Is streaming", "nope"}}, "RECORD AND STREAM");
    EXPECT_EQ(h.notifications.size(), 1u);
    EXPECT_EQ(RecordAndStreamBlockHandler::recordAndStreamBlock(h.handler.state()).keyValues(),
              (std::vector<KeyValuePair>{{"Is recording", "1"}, {"Is streaming", "0"}}));
}

TEST(SwitcherUtils, UuidsAndAddressesConvertBothWays)
{
    // The input mixes upper and lower case and has no dashes; the way back always gives lower
    // case, so a round trip need not return the same text.
    const QUuid id = UuidUtil::toQUuid("0123456789ABCDEF0123456789abcdef");
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(UuidUtil::fromQUuid(id), "0123456789abcdef0123456789abcdef");
    // Counts bytes, not characters: 16 bytes are written as 32 hex digits.
    EXPECT_EQ(UuidUtil::kUuidLength, 16u);

    const unsigned a = NetworkUtils::StringToIPV4Address("192.168.10.7");
    // Looks at memory, not at the number, so the check holds on any host; on a little-endian one
    // the value is 0x070AA8C0. Addresses from QHostAddress::toIPv4Address() are in host order
    // instead, so the two must not be mixed.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&a)[0], 192) << "network order: the first octet first in memory";
    EXPECT_EQ(NetworkUtils::IPV4AddressToString(a), "192.168.10.7");
    // Exactly four decimal octets are accepted: the list tries a missing octet, one above 255,
    // letters, no text at all and a trailing space. Each must throw, so a bad text never turns
    // into some address.
    for (const char* bad : {"192.168.10", "192.168.10.256", "a.b.c.d", "", "1.2.3.4 "})
        expectThrows([bad] { NetworkUtils::StringToIPV4Address(bad); }, "Cannot convert string to internet address");
}
