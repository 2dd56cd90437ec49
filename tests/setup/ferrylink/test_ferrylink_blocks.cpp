// The Ferry Link block units: keys, word tables, value forms, help texts, misuse errors and the
// rebuilding of the streaming document.
#include "AdministrationBlock.h"
#include "InternetStatusBlock.h"
#include "OutsideTool.h"
#include "ReferenceBlock.h"
#include "StreamSettingsBlock.h"
#include "StreamStatusBlock.h"
#include "StreamXMLBlock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;

namespace {

// The tags a description hands to its decode function for a block built in memory.
template <typename T>
std::vector<Tag<T>> receive(BlockDescription (*describe)(std::function<std::vector<Block>(std::vector<Tag<T>>&&,
                                                                                          const std::string&)>),
                            Block block)
{
    // Filled by the lambda while decode runs below, so capturing it by reference is sound. If the
    // description never calls its function the list stays empty, and the size checks in the
    // callers report it.
    std::vector<Tag<T>> got;
    const BlockDescription d = describe([&got](std::vector<Tag<T>>&& tags, const std::string&) {
        got = std::move(tags);
        return std::vector<Block>();
    });
    // Empty captures and a default client are enough, since these descriptions are tested for
    // their tags only.
    d.decode(block, Captures(), ClientInfo());
    return got;
}

// The key is left empty because the readers go by the tag and the value, not by the key's text.
template <typename T>
Tag<T> tag(T t, const std::string& value)
{
    return Tag<T>{"", value, t};
}

// Only std::runtime_error is caught; an exception of another type passes through and gtest reports
// it. The message must match in full, since what() is compared with a std::string by content.
void expectThrows(const std::function<void()>& fn, const std::string& text)
{
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), text);
    }
}

} // namespace

// Every key written by its unit comes back through the unit's description as its own tag, in
// any letter case, and unknown keys are dropped.
TEST(FerryLinkBlocks, EveryKeyRoundTripsThroughItsDescription)
{
    {
        Block b = AdministrationBlock::block();
        EXPECT_EQ(b.name(), "ADMINISTRATION");
        b.addKeyValue(AdministrationBlock::encode(AdministrationBlock::Tags::NetworkAccessEnabled, false));
        // Must be dropped on the way, which the size of 1 below confirms.
        b.addKeyValue("Bogus", "1");
        const auto tags = receive<AdministrationBlock::Tags>(AdministrationBlock::getDescription, b);
        ASSERT_EQ(tags.size(), 1u);
        // Starts as the opposite of the expected value, so a reader that returns true without
        // storing anything is caught.
        bool v = true;
        EXPECT_TRUE(AdministrationBlock::decode(tags[0], v));
        EXPECT_FALSE(v);
    }
    {
        using T = InternetStatusBlock::Tags;
        Block b = InternetStatusBlock::block();
        EXPECT_EQ(b.name(), "INTERNET STATUS");
        b.addKeyValue(InternetStatusBlock::encode(T::InternetConnectivityStatus,
                                                  InternetStatusBlock::InternetConnectivityStatus::Inaccessible));
        // Written by hand in mixed case, with the value in lower case too: neither the key nor the
        // word depends on letter case.
        b.addKeyValue("port mapping STATUS", "configuring");
        const auto tags = receive<T>(InternetStatusBlock::getDescription, b);
        ASSERT_EQ(tags.size(), 2u);
        InternetStatusBlock::InternetConnectivityStatus c{};
        InternetStatusBlock::PortMappingStatus p{};
        EXPECT_TRUE(InternetStatusBlock::decode(tags[0], c));
        EXPECT_TRUE(InternetStatusBlock::decode(tags[1], p));
        EXPECT_EQ(c, InternetStatusBlock::InternetConnectivityStatus::Inaccessible);
        EXPECT_EQ(p, InternetStatusBlock::PortMappingStatus::Configuring);
    }
    {
        using T = ReferenceBlock::Tags;
        Block b = ReferenceBlock::block();
        EXPECT_EQ(b.name(), "REFERENCE");
        // A negative offset and the largest int, to show that sign and full range survive the
        // passage through decimal text.
        b.addKeyValue(ReferenceBlock::encode(T::PixelOffset, -1));
        b.addKeyValue(ReferenceBlock::encode(T::LineOffset, 2147483647));
        const auto tags = receive<T>(ReferenceBlock::getDescription, b);
        ASSERT_EQ(tags.size(), 2u);
        EXPECT_EQ(tags[0].tag, T::PixelOffset);
        EXPECT_EQ(tags[0].value, "-1");
        int v = 0;
        EXPECT_TRUE(ReferenceBlock::decode(tags[1], v));
        EXPECT_EQ(v, 2147483647);
    }
    {
        using T = StreamSettingsBlock::Tags;
        using namespace StreamSettingsBlock;
        Block b = block();
        EXPECT_EQ(b.name(), "STREAM SETTINGS");
        b.addKeyValue(encode(T::ServiceName, std::string("Svc")));
        b.addKeyValue(encode(T::StreamKey, std::string("k-1")));
        b.addKeyValue(encode(T::GenerateStreamKey, true));
        // The comma inside "Low, small" has to be escaped when written, or three levels would come
        // back instead of two.
        b.addKeyValue(encode(T::AvailableQualityLevels, std::vector<std::string>{"High", "Low, small"}));
        b.addKeyValue(encode(T::PreferredQualityLevel, std::string("High")));
        b.addKeyValue(encode(T::StreamMode, StreamMode::LocalWithKey));
        b.addKeyValue(encode(T::LocalAddress, std::string("10.0.0.2")));
        b.addKeyValue(encode(T::InternetAddress, std::string("198.51.100.4")));
        b.addKeyValue(encode(T::DetectInternetAddress, false));
        // The cast picks the writer for ports. A plain int converts equally well to bool and to
        // unsigned short, so the call would be ambiguous.
        b.addKeyValue(encode(T::InternetPort, static_cast<unsigned short>(1935)));
        b.addKeyValue(encode(T::TalkbackChannels, TalkbackChannels::Channels15And16));
        const auto tags = receive<T>(getDescription, b);
        // The keys were added in the order of kTags and the description keeps the order of the
        // block, so position i must hold kTags[i]. The fixed indexes below depend on that, for
        // example 9 for the port.
        ASSERT_EQ(tags.size(), kTags.size());
        for (size_t i = 0; i < kTags.size(); ++i)
            EXPECT_EQ(tags[i].tag, kTags[i]) << i;
        std::string s;
        EXPECT_TRUE(decode(tags[1], s));
        EXPECT_EQ(s, "k-1");
        std::vector<std::string> levels;
        EXPECT_TRUE(decode(tags[3], levels));
        EXPECT_EQ(levels, (std::vector<std::string>{"High", "Low, small"}));
        StreamMode mode{};
        EXPECT_TRUE(decode(tags[5], mode));
        EXPECT_EQ(mode, StreamMode::LocalWithKey);
        unsigned short port = 0;
        EXPECT_TRUE(decode(tags[9], port));
        EXPECT_EQ(port, 1935);
        TalkbackChannels talkback{};
        EXPECT_TRUE(decode(tags[10], talkback));
        EXPECT_EQ(talkback, TalkbackChannels::Channels15And16);
        bool flag = false;
        EXPECT_TRUE(decode(tags[2], flag));
        EXPECT_TRUE(flag);
    }
    {
        using T = StreamStatusBlock::Tags;
        using namespace StreamStatusBlock;
        // The key set is built in this order, not in tag order.
        EXPECT_EQ(kTags, (std::array<T, 4>{{T::Status, T::VideoBitrate, T::VideoMode, T::AudioBitrate}}));
        Block b = block();
        EXPECT_EQ(b.name(), "STREAM STATE");
        // Added in an order that is neither that of kTags nor that of the tags' numbers, to show
        // that the result follows the block: the audio bitrate comes first and the status third.
        b.addKeyValue(encode(T::AudioBitrate, 128000));
        b.addKeyValue(encode(T::VideoMode, VideoMode::Mode1080p29_97));
        b.addKeyValue(encode(T::Status, Status::Flushing));
        // Bitrates are read as plain signed integers, so a negative one comes back unchanged.
        b.addKeyValue(encode(T::VideoBitrate, -5));
        const auto tags = receive<T>(getDescription, b);
        ASSERT_EQ(tags.size(), 4u);
        EXPECT_EQ(tags[0].tag, T::AudioBitrate);
        VideoMode m{};
        EXPECT_TRUE(decode(tags[1], m));
        EXPECT_EQ(m, VideoMode::Mode1080p29_97);
        Status st{};
        EXPECT_TRUE(decode(tags[2], st));
        EXPECT_EQ(st, Status::Flushing);
        int v = 0;
        EXPECT_TRUE(decode(tags[3], v));
        EXPECT_EQ(v, -5);
    }
}

// Words match in any letter case; values outside a table are written "Unknown"; a miss leaves
// the stored value alone.
TEST(FerryLinkBlocks, WordTablesReadAnyCaseAndWriteUnknownOutsideTheTable)
{
    using namespace StreamSettingsBlock;
    for (const char* word : {"Internet", "internet", "INTERNET"}) {
        // Starts on a mode other than the expected one, so each spelling has to store its result.
        StreamMode m = StreamMode::LocalWithoutKey;
        EXPECT_TRUE(decode(tag(Tags::StreamMode, word), m)) << word;
        EXPECT_EQ(m, StreamMode::Internet) << word;
    }
    // A word outside the table is no error: the reader returns false and the caller keeps what it
    // had. Only a wrong tag throws, as ReadersAndWritersRefuseTagsThatAreNotTheirs shows.
    StreamMode kept = StreamMode::LocalWithKey;
    EXPECT_FALSE(decode(tag(Tags::StreamMode, "Satellite"), kept));
    EXPECT_EQ(kept, StreamMode::LocalWithKey);
    // Writing has no way to report failure, so a number without a word in the table still produces
    // a pair.
    EXPECT_EQ(encode(Tags::TalkbackChannels, static_cast<TalkbackChannels>(9)),
              (KeyValuePair{"Talkback Channels", "Unknown"}));
    EXPECT_EQ(encode(Tags::TalkbackChannels, TalkbackChannels::Channels1And2),
              (KeyValuePair{"Talkback Channels", "1 & 2"}));
    EXPECT_EQ(encode(Tags::StreamMode, static_cast<StreamMode>(3)), (KeyValuePair{"Stream Mode", "Unknown"}));

    InternetStatusBlock::PortMappingStatus p = InternetStatusBlock::PortMappingStatus::Mapped;
    EXPECT_TRUE(InternetStatusBlock::decode(tag(InternetStatusBlock::Tags::PortMappingStatus, "no gateway"), p));
    EXPECT_EQ(p, InternetStatusBlock::PortMappingStatus::NoGateway);
    // Part of a word is not a match: the table has "No Gateway", and "Gateway" alone leaves the
    // earlier result in place.
    EXPECT_FALSE(InternetStatusBlock::decode(tag(InternetStatusBlock::Tags::PortMappingStatus, "Gateway"), p));
    EXPECT_EQ(p, InternetStatusBlock::PortMappingStatus::NoGateway);
    EXPECT_EQ(InternetStatusBlock::encode(InternetStatusBlock::Tags::InternetConnectivityStatus,
                                          static_cast<InternetStatusBlock::InternetConnectivityStatus>(7)),
              (KeyValuePair{"Internet Connectivity Status", "Unknown"}));

    using SS = StreamStatusBlock::Tags;
    StreamStatusBlock::Status s = StreamStatusBlock::Status::Idle;
    EXPECT_TRUE(StreamStatusBlock::decode(tag(SS::Status, "streaming"), s));
    EXPECT_EQ(s, StreamStatusBlock::Status::Streaming);
    StreamStatusBlock::VideoMode vm = StreamStatusBlock::VideoMode::Mode1080p24;
    EXPECT_TRUE(StreamStatusBlock::decode(tag(SS::VideoMode, "1080P59.94"), vm));
    EXPECT_EQ(vm, StreamStatusBlock::VideoMode::Mode1080p59_94);
    EXPECT_FALSE(StreamStatusBlock::decode(tag(SS::VideoMode, "2160p60"), vm));
    EXPECT_EQ(vm, StreamStatusBlock::VideoMode::Mode1080p59_94);
    // For video modes "Unknown" is also a word that can be read. The text written for 12 therefore
    // decodes with success to VideoMode::Unknown, whereas "2160p60" above fails and changes
    // nothing.
    const KeyValuePair unknown = StreamStatusBlock::encode(SS::VideoMode, static_cast<StreamStatusBlock::VideoMode>(12));
    EXPECT_EQ(unknown, (KeyValuePair{"Video Mode", "Unknown"}));
    EXPECT_TRUE(StreamStatusBlock::decode(tag(SS::VideoMode, unknown.second), vm));
    EXPECT_EQ(vm, StreamStatusBlock::VideoMode::Unknown);
}

// A text that is not an accepted spelling reads as false, and the reader still returns true; a
// caller cannot tell "on" or an empty value from a real "false".
TEST(FerryLinkBlocks, BooleansNeverFailAndReadTheAcceptedSpellingsAsTrue)
{
    struct Case {
        const char* text;
        bool value;
    };
    // Letter case is not ignored here as it is for the word tables: "true", "True" and "TRUE" are
    // taken, but "tRue" reads as false.
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"yes", true}, {"Y", true},
                          {"1", true},    {"false", false}, {"tRue", false}, {"on", false}, {"", false}};
    for (const Case& c : cases) {
        // Each variable starts as the opposite of the expected value, so the check fails if the
        // reader leaves it alone. Two units are read because both must accept the same spellings.
        bool v = !c.value;
        EXPECT_TRUE(AdministrationBlock::decode(tag(AdministrationBlock::Tags::NetworkAccessEnabled, c.text), v));
        EXPECT_EQ(v, c.value) << c.text;
        bool w = !c.value;
        EXPECT_TRUE(StreamSettingsBlock::decode(tag(StreamSettingsBlock::Tags::DetectInternetAddress, c.text), w));
        EXPECT_EQ(w, c.value) << c.text;
    }
    EXPECT_EQ(AdministrationBlock::encode(AdministrationBlock::Tags::NetworkAccessEnabled, false),
              (KeyValuePair{"Network Access Enabled", "false"}));
    EXPECT_EQ(StreamSettingsBlock::encode(StreamSettingsBlock::Tags::GenerateStreamKey, true),
              (KeyValuePair{"Generate Stream Key", "true"}));
}

TEST(FerryLinkBlocks, NumbersOutsideTheirRangeFailAndKeepTheValue)
{
    // The value column counts only where ok is true. It is long long so that every limit in the
    // tables can be written without overflow.
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    // The port covers the full range of an unsigned 16-bit number: 65535 is read, while 65536 and
    // -1 are refused and not wrapped to 0 or 65535.
    const Case ports[] = {{"0", true, 0},      {"65535", true, 65535}, {"1935", true, 1935}, {"65536", false, 0},
                          {"-1", false, 0},    {"port", false, 0},     {"", false, 0}};
    for (const Case& c : ports) {
        // 777 is valid for the type but is the result of no row, so finding it afterwards proves
        // that a failed read stored nothing.
        unsigned short v = 777;
        EXPECT_EQ(StreamSettingsBlock::decode(tag(StreamSettingsBlock::Tags::InternetPort, c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
    }
    // Both ends of a 32-bit int are tried: -2147483648 is read, and the numbers one step outside
    // at either end fail.
    const Case ints[] = {{"-3", true, -3},
                         {"12000000", true, 12000000},
                         {"-2147483648", true, -2147483648LL},
                         {"2147483648", false, 0},
                         {"-2147483649", false, 0},
                         {"twelve million", false, 0}};
    for (const Case& c : ints) {
        // Two units read the same texts into separate variables, since both have to keep the same
        // limits.
        int a = 777, b = 777;
        EXPECT_EQ(ReferenceBlock::decode(tag(ReferenceBlock::Tags::LineOffset, c.text), a), c.ok) << c.text;
        EXPECT_EQ(a, c.ok ? c.value : 777) << c.text;
        EXPECT_EQ(StreamStatusBlock::decode(tag(StreamStatusBlock::Tags::VideoBitrate, c.text), b), c.ok) << c.text;
        EXPECT_EQ(b, c.ok ? c.value : 777) << c.text;
    }
    EXPECT_EQ(ReferenceBlock::encode(ReferenceBlock::Tags::PixelOffset, -1), (KeyValuePair{"Pixel Offset", "-1"}));
    EXPECT_EQ(StreamSettingsBlock::encode(StreamSettingsBlock::Tags::InternetPort, static_cast<unsigned short>(65535)),
              (KeyValuePair{"Internet Port", "65535"}));
}

// A comma separates items, the blank after it is dropped, and a backslash takes the next character
// literally. A comma at the very end closes the last item without opening another, so the writer
// must add one when the last item is empty.
TEST(FerryLinkBlocks, QualityListsEscapeCommasAndKeepATrailingEmptyItem)
{
    using namespace StreamSettingsBlock;
    struct Read {
        const char* text;
        std::vector<std::string> items;
    };
    // In the fourth row the escaped comma stays inside the first item, giving "a, b" and "c". In
    // the last row the leading comma closes an empty item, so the list starts with an empty
    // string.
    const Read reads[] = {{"High, Low", {"High", "Low"}},
                          {"High, Low,", {"High", "Low"}},
                          {"", {}},
                          {"a\\, b, c", {"a, b", "c"}},
                          {"back\\\\slash", {"back\\slash"}},
                          {", x", {"", "x"}}};
    for (const Read& r : reads) {
        // The old item must be gone afterwards: reading replaces the list and does not append, and
        // an empty text leaves an empty list.
        std::vector<std::string> v{"old"};
        EXPECT_TRUE(decode(tag(Tags::AvailableQualityLevels, r.text), v)) << r.text;
        EXPECT_EQ(v, r.items) << r.text;
    }
    // The doubled backslash is C++ spelling; the text holds one backslash before the comma of
    // "y,z", while the comma between the items stays bare.
    EXPECT_EQ(encode(Tags::AvailableQualityLevels, std::vector<std::string>{"x", "y,z"}).second, "x, y\\,z");
    // After "a, " comes the empty item and then a closing comma. Without that last comma the text
    // would end right after a separator and read back as "a" alone.
    EXPECT_EQ(encode(Tags::AvailableQualityLevels, std::vector<std::string>{"a", ""}).second, "a, ,");
    EXPECT_EQ(encode(Tags::AvailableQualityLevels, std::vector<std::string>{}).second, "");
    // What is written reads back as it was.
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{"a", ""}, std::vector<std::string>{"1080p, 9 Mb/s", "b\\c"}}) {
        // Covers the two difficult cases together with their reader: an empty last item, and items
        // that contain a comma or a backslash.
        std::vector<std::string> back;
        EXPECT_TRUE(decode(tag(Tags::AvailableQualityLevels, encode(Tags::AvailableQualityLevels, items).second), back));
        EXPECT_EQ(back, items);
    }
}

TEST(FerryLinkBlocks, HelpTextsFollowTheAskedOrderAndMarkReadOnlyKeys)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    // Tags 9 and 3 are the port and the quality levels. 42 belongs to no key and is skipped
    // without an entry or an exception, so the answer may be shorter than the question.
    EXPECT_EQ(StreamSettingsBlock::getHelpKeyValues({static_cast<StreamSettingsBlock::Tags>(9),
                                                     static_cast<StreamSettingsBlock::Tags>(42),
                                                     static_cast<StreamSettingsBlock::Tags>(3)}),
              (P{{"Internet Port", "<integer> -> <integer> = <1..65535>;"},
                 {"Available Quality Levels", "<label> [read only]"}}));
    // Enum entries spell out every word that can be set. The stream key and the local address are
    // both labels, but only the address is marked as read only.
    EXPECT_EQ(StreamSettingsBlock::getHelpKeyValues({StreamSettingsBlock::Tags::StreamMode,
                                                     StreamSettingsBlock::Tags::GenerateStreamKey,
                                                     StreamSettingsBlock::Tags::LocalAddress,
                                                     StreamSettingsBlock::Tags::StreamKey}),
              (P{{"Stream Mode", "<enum> -> <enum> = <\"Local without Key\" | \"Local with Key\" | \"Internet\">;"},
                 {"Generate Stream Key", "<boolean> -> <boolean> = <true | false>;"},
                 {"Local Address", "<label> [read only]"},
                 {"Stream Key", "<label>"}}));
    // The size is asserted first because the next check takes element 0.
    const auto talkback = StreamSettingsBlock::getHelpKeyValues({StreamSettingsBlock::Tags::TalkbackChannels});
    ASSERT_EQ(talkback.size(), 1u);
    EXPECT_EQ(talkback[0].second, "<enum> -> <enum> = <\"Off\" | \"1 & 2\" | \"3 & 4\" | \"5 & 6\" | \"7 & 8\" | "
                                  "\"9 & 10\" | \"11 & 12\" | \"13 & 14\" | \"15 & 16\">;");

    // Repeated tags are not merged; each one asked for gets its own entry.
    EXPECT_EQ(AdministrationBlock::getHelpKeyValues(
                  {AdministrationBlock::Tags::NetworkAccessEnabled, AdministrationBlock::Tags::NetworkAccessEnabled}),
              (P{{"Network Access Enabled", "<boolean> -> <boolean> = <true | false>;"},
                 {"Network Access Enabled", "<boolean> -> <boolean> = <true | false>;"}}));
    EXPECT_EQ(InternetStatusBlock::getHelpKeyValues({InternetStatusBlock::Tags::PortMappingStatus}),
              (P{{"Port Mapping Status", "<label> [read only]"}}));
    // 2 is not one of this unit's tags and is left out of the answer.
    EXPECT_EQ(ReferenceBlock::getHelpKeyValues(
                  {ReferenceBlock::Tags::PixelOffset, static_cast<ReferenceBlock::Tags>(2)}),
              (P{{"Pixel Offset", "<integer>"}}));
    // Asked with the audio bitrate first, the reverse of where the two stand in kTags, so an
    // answer built by walking kTags would fail here.
    EXPECT_EQ(StreamStatusBlock::getHelpKeyValues({StreamStatusBlock::Tags::AudioBitrate, StreamStatusBlock::Tags::Status}),
              (P{{"Audio Bitrate", "<integer> [read only]"}, {"Status", "<label> [read only]"}}));
}

// A reader or writer handed another unit's tag is a programming error: it throws with the
// unit's message and the tag's number.
TEST(FerryLinkBlocks, ReadersAndWritersRefuseTagsThatAreNotTheirs)
{
    using SS = StreamSettingsBlock::Tags;
    // The call is held as a function so that it runs, and throws, inside expectThrows.
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // These only choose which overload is called, as a reader is selected by the type of its
    // target and the tag must then agree with it. Their contents are not checked afterwards.
    std::string s;
    bool b = false;
    int i = 0;
    unsigned short port = 0;
    std::vector<std::string> list;
    StreamSettingsBlock::StreamMode mode{};
    StreamSettingsBlock::TalkbackChannels talk{};
    StreamStatusBlock::Status status{};
    StreamStatusBlock::VideoMode vm{};
    InternetStatusBlock::InternetConnectivityStatus ic{};
    // The number in each message is the tag that was passed, such as 5 for StreamMode. The tag is
    // refused even where the text would suit the target: "1" is a valid port, yet reading it under
    // StreamMode throws. Casts such as 5 and 7 stand for tags outside the unit's enum.
    const Case cases[] = {
        {[&] { StreamSettingsBlock::encode(SS::StreamMode, static_cast<unsigned short>(1)); },
         "Got unexpected uint16_t tag: 5"},
        {[&] { StreamSettingsBlock::decode(tag(SS::InternetPort, "x"), s); }, "Got unexpected string tag: 9"},
        {[&] { StreamSettingsBlock::decode(tag(SS::StreamKey, "x"), b); }, "Got unexpected bool tag: 1"},
        {[&] { StreamSettingsBlock::encode(SS::ServiceName, list); }, "Got unexpected string vector tag: 0"},
        {[&] { StreamSettingsBlock::decode(tag(SS::TalkbackChannels, "Off"), mode); },
         "Got unexpected StreamMode tag: 10"},
        {[&] { StreamSettingsBlock::decode(tag(SS::InternetPort, "1"), talk); },
         "Got unexpected TalkbackChannels tag: 9"},
        {[&] { StreamSettingsBlock::decode(tag(SS::StreamMode, "1"), port); }, "Got unexpected uint16_t tag: 5"},
        {[&] { AdministrationBlock::encode(static_cast<AdministrationBlock::Tags>(5), true); },
         "Got unexpected bool tag: 5"},
        {[&] { InternetStatusBlock::encode(InternetStatusBlock::Tags::InternetConnectivityStatus,
                                           InternetStatusBlock::PortMappingStatus::Mapped); },
         "Got unexpected status tag: 0"},
        {[&] { InternetStatusBlock::decode(tag(InternetStatusBlock::Tags::PortMappingStatus, "Testing"), ic); },
         "Got unexpected status tag: 1"},
        {[&] { ReferenceBlock::decode(tag(static_cast<ReferenceBlock::Tags>(7), "1"), i); },
         "Got unexpected int tag: 7"},
        {[&] { StreamStatusBlock::decode(tag(StreamStatusBlock::Tags::Status, "1"), i); }, "Got unexpected int tag: 0"},
        {[&] { StreamStatusBlock::decode(tag(StreamStatusBlock::Tags::VideoMode, "Idle"), status); },
         "Got unexpected status tag: 1"},
        {[&] { StreamStatusBlock::encode(StreamStatusBlock::Tags::AudioBitrate, vm); },
         "Got unexpected video mode tag: 3"},
    };
    for (const Case& c : cases)
        expectThrows(c.call, c.text);
}

// ---- STREAM XML ---------------------------------------------------------------------------

namespace {

// Hands the lines to the reader as keyless tags, whose key is empty and whose tag is a null
// pointer, and returns the document it builds.
std::string rebuild(const std::vector<std::string>& lines)
{
    std::vector<StreamXMLBlock::LineTag> tags;
    for (const auto& l : lines)
        tags.push_back(StreamXMLBlock::LineTag{"", l, nullptr});
    // Old text that must vanish. The case without lines expects an empty string, so a reader that
    // appended to it or returned early would fail.
    std::string text = "previous";
    StreamXMLBlock::decode(text, tags);
    return text;
}

// xmllint's verdict on a document, or an empty string when it accepts it.
std::string xmllint(const std::string& document)
{
    // The directory and the file in it are removed when this object goes out of scope, which is
    // after xmllint has finished.
    QTemporaryDir dir;
    const std::string path = dir.filePath("stream.xml").toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. A named stream would need closing first.
    std::ofstream(path) << document;
    // With --noout xmllint does not print the document again, which leaves only its complaints.
    return outsidetool::run("xmllint", {"--noout", QString::fromStdString(path)}, outsidetool::within(10000)).why;
}

} // namespace

// Each line is indented by one tab per open element. Closing tags that outnumber the openings on a
// line move that line itself to the left, while an opening moves only the lines after it. An
// element opened and closed on one line, such as the name, shifts nothing, and the XML declaration
// does not count.
TEST(FerryLinkStreamXml, DocumentsAreReindentedByElementDepth)
{
    // The first field labels the case in a failure message; the other two are the lines going in
    // and the document expected.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string text;
    };
    // In the third case three elements are open when "x</c></b>" arrives; its two closing tags
    // leave one, so the line gets one tab. In the fifth the count falls below zero, and so it does
    // after a leading "</x>": the following <a> only brings it back to 0, and <b/> gets no tab. In
    // the sixth <a> and <b> are open, so <c/> gets two tabs, and the stray '<' adds nothing.
    const Case cases[] = {
        {"the service example",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<streaming>", "<service>", "<name>Ferry Link</name>",
          "<server url=\"rtmp://10.0.0.2/live\"/>", "</service>", "</streaming>"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<streaming>\n\t<service>\n\t\t<name>Ferry Link</name>\n"
         "\t\t<server url=\"rtmp://10.0.0.2/live\"/>\n\t</service>\n</streaming>\n"},
        {"a lone self-closing element", {"<servers/>"}, "<servers/>\n"},
        {"two closing tags on one line", {"<a>", "<b>", "<c>", "x</c></b>", "</a>"},
         "<a>\n\t<b>\n\t\t<c>\n\tx</c></b>\n</a>\n"},
        {"two closing tags at depth one", {"<a>", "</b></a>"}, "<a>\n</b></a>\n"},
        {"a closing tag first", {"</x>", "<a>", "<b/>"}, "</x>\n<a>\n<b/>\n"},
        {"a '<' without '>' ends the scan", {"<a>", "<b> 1 < 2", "<c/>"}, "<a>\n\t<b> 1 < 2\n\t\t<c/>\n"},
        {"a comment counts as an opening", {"<!-- note -->", "<a/>"}, "<!-- note -->\n\t<a/>\n"},
        {"no lines", {}, ""},
    };
    // The label is printed because the texts differ mainly in tabs and are hard to tell apart in a
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(rebuild(c.lines), c.text) << c.what;
}

TEST(FerryLinkStreamXml, EncodeAppendsTheNonEmptyLinesInOrder)
{
    Block b = StreamXMLBlock::block();
    EXPECT_EQ(b.name(), "STREAM XML");
    // A keyless block holds bare lines, which is why the pairs expected below all have an empty
    // key.
    EXPECT_EQ(b.getFormat(), Block::Keyless);
    // The empty line and the one with only blanks and a tab are dropped, and the carriage return
    // before the line feed is cut off. Indentation stays, and the last line counts although no
    // line feed ends it.
    StreamXMLBlock::encode(b, "<a>\n\n  <b/>\n \t \n</a>\r\n<c/>");
    const std::vector<KeyValuePair> expected{{"", "<a>"}, {"", "  <b/>"}, {"", "</a>"}, {"", "<c/>"}};
    EXPECT_EQ(b.keyValues(), expected);
    // Every line of the block reaches the keyless description's function.
    std::vector<StreamXMLBlock::LineTag> got;
    const BlockDescription d = StreamXMLBlock::getDescription(
        [&got](std::vector<StreamXMLBlock::LineTag>&& lines, const std::string&) {
            // Taken over by move, as the list is handed in as an rvalue and is gone once the
            // function returns.
            got = std::move(lines);
            return std::vector<Block>();
        });
    EXPECT_EQ(d.getFormat(), Block::Keyless);
    // The header is recognised in lower case too, like the keys of the other units.
    EXPECT_TRUE(d.matchName("stream xml", nullptr));
    d.decode(b, Captures(), ClientInfo());
    ASSERT_EQ(got.size(), 4u);
    // The indentation is still there because the block went straight to the description, without
    // being turned into bytes and parsed again.
    EXPECT_EQ(got[1].value, "  <b/>");
}

// A document sent through the wire loses its indentation; the rebuilt one is well-formed XML
// with every line ending in a line feed.
TEST(FerryLinkStreamXml, RebuiltDocumentsPassXmllint)
{
    // Indented with spaces and not tabs, so the tabs checked at the end can only come from the
    // rebuilding. It also has an escaped ampersand and lines holding several nested elements.
    const std::string original = "<?xml version=\"1.0\"?>\n<streaming>\n    <service>\n      <name>A &amp; B</name>\n"
                                 "      <servers>\n        <server name=\"x\" url=\"rtmp://h/app\"/>\n"
                                 "        <server><name>y</name><url>rtmp://i/app</url></server>\n      </servers>\n"
                                 "      <profiles><profile><name>High</name></profile></profiles>\n    </service>\n"
                                 "</streaming>\n";
    Block sent = StreamXMLBlock::block();
    StreamXMLBlock::encode(sent, original);
    // From here the document takes the whole way: encoded to bytes, decoded into a block, and
    // rebuilt from that block's lines.
    const ByteVector bytes = BlockEncoder::encode(sent);
    BlockDecoder decoder;
    std::vector<Block> blocks;
    // The callback tells the decoder to treat this block as keyless, whatever its name. The loop
    // below depends on it, as it takes each line whole from the second half of the pair and
    // ignores the first.
    decoder.decode(ByteVector(bytes), [](const std::string&, bool, Block::Format& f) { f = Block::Keyless; return true; },
                   blocks);
    // The loop below reads blocks[0], so a decoder that yields no block must stop the test here.
    ASSERT_EQ(blocks.size(), 1u);
    std::vector<StreamXMLBlock::LineTag> lines;
    for (const auto& kv : blocks[0].keyValues())
        lines.push_back(StreamXMLBlock::LineTag{"", kv.second, nullptr});
    std::string text;
    StreamXMLBlock::decode(text, lines);
    // An empty verdict means that xmllint accepted the document.
    EXPECT_EQ(xmllint(text), "");
    EXPECT_EQ(text.back(), '\n');
    // Two elements are open at this point, streaming and service, hence two tabs where the
    // original had six spaces. The ampersand must still be escaped, as the text is passed on and
    // not interpreted.
    EXPECT_NE(text.find("\n\t\t<name>A &amp; B</name>\n"), std::string::npos) << text;
    // Inside servers the depth is three. This line opens three elements and closes all three, so
    // it keeps its place and does not shift what follows.
    EXPECT_NE(text.find("\n\t\t\t<server><name>y</name><url>rtmp://i/app</url></server>\n"), std::string::npos) << text;
}
