// The common blocks: key texts, typed decoding and encoding, errors and help texts.
#include "CommonBlocks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;

namespace {

// Runs a description over a received block; returns the tags its decode function saw.
template <typename T>
struct Received {
    // Holds the tags of the last call only; each delivery replaces them.
    std::vector<Tag<T>> tags;
    std::string name;
    // Tells a decode call that got no tags from one that did not happen, which an empty tag list
    // alone could not.
    int calls = 0;
};

template <typename T>
std::function<std::vector<Block>(std::vector<Tag<T>>&&, const std::string&)> collect(Received<T>& r)
{
    // The lambda refers to r, so the Received object must outlive the description made from it.
    // The empty result means that no block is sent back.
    return [&r](std::vector<Tag<T>>&& tags, const std::string& name) {
        r.tags = std::move(tags);
        r.name = name;
        ++r.calls;
        return std::vector<Block>();
    };
}

bool deliver(const BlockDescription& d, const std::string& name, const std::vector<KeyValuePair>& pairs)
{
    // A false tells the test that the name did not match and that decode was not run, so callers
    // wrap this in ASSERT_TRUE before they look at the tags.
    if (!d.matchName(name, nullptr))
        return false;
    Block b(name);
    b.addKeyValues(pairs);
    d.decode(b, {}, ClientInfo());
    return true;
}

std::string wire(const Block& b)
{
    // Turns the encoded bytes into a string so that a test can compare the exact text, line ends
    // included.
    const ByteVector bytes = BlockEncoder::encode(b);
    return std::string(bytes.begin(), bytes.end());
}

template <typename F>
std::string thrown(F&& f)
{
    // Only std::runtime_error is caught. An exception of another kind escapes to gtest and fails
    // the test, so this also checks the type. The fixed text for "no exception" makes a missing
    // throw show up plainly in a comparison.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

in_addr ip(const char* text)
{
    in_addr a{};
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(Network::stringToAddress(text, a)) << text;
    return a;
}

} // namespace

// ---- IDENTITY, VERSION, SHUTDOWN, PING ---------------------------------------------------

TEST(IdentityVersionBlocks, KeysEncodeAndDecode)
{
    using I = IdentityBlock::Tags;
    using V = VersionBlock::Tags;
    EXPECT_EQ(IdentityBlock::encode(I::Model, "M"), KeyValuePair("Model", "M"));
    // Writing an empty label is allowed, although reading one back is refused below.
    EXPECT_EQ(IdentityBlock::encode(I::Label, ""), KeyValuePair("Label", ""));
    EXPECT_EQ(IdentityBlock::encode(I::UniqueId, "u1"), KeyValuePair("Unique ID", "u1"));
    EXPECT_EQ(VersionBlock::encode(V::ProductId, "p").first, "Product ID");
    EXPECT_EQ(VersionBlock::encode(V::HardwareVersion, "p").first, "Hardware Version");
    EXPECT_EQ(VersionBlock::encode(V::SoftwareVersion, "p").first, "Software Version");
    EXPECT_EQ(VersionBlock::encode(V::SoftwareRelease, "p").first, "Software Release");
    // The tags run from 0 to 2, so 3 is the first one without a key. Writing with such a tag
    // throws, while reading with it returns false.
    EXPECT_EQ(thrown([] { IdentityBlock::encode(static_cast<I>(3), "x"); }), "Got unexpected tag: 3");
    EXPECT_EQ(thrown([] { VersionBlock::encode(static_cast<V>(4), "x"); }), "Got unexpected tag: 4");

    // Starts with a known text so that the three refused calls can be seen to leave the output
    // alone.
    std::string out = "before";
    EXPECT_FALSE(IdentityBlock::decode({"Label", "", I::Label}, out));
    EXPECT_FALSE(IdentityBlock::decode({"x", "text", static_cast<I>(3)}, out));
    EXPECT_FALSE(VersionBlock::decode({"x", "text", static_cast<V>(4)}, out));
    EXPECT_EQ(out, "before");
    EXPECT_TRUE(IdentityBlock::decode({"Label", "Studio A", I::Label}, out));
    EXPECT_EQ(out, "Studio A");

    // A block without keys is its name with a colon, followed by the empty line that ends it.
    EXPECT_EQ(wire(IdentityBlock::block()), "IDENTITY:\n\n");
    EXPECT_EQ(wire(VersionBlock::block()), "VERSION:\n\n");
    EXPECT_EQ(wire(ShutdownBlock::block()), "SHUTDOWN:\n\n");
    EXPECT_EQ(wire(Block(Ping::kBlockName)), "PING:\n\n");
}

TEST(IdentityVersionBlocks, DescriptionMatchesKeysWithoutCaseAndDropsUnknownOnes)
{
    Received<IdentityBlock::Tags> r;
    const BlockDescription d = IdentityBlock::getDescription(collect(r));
    EXPECT_FALSE(d.matchName("VERSION", nullptr));
    // Both the block name and the first key come in lower case and still match. The unknown colour
    // key is dropped without an error, which leaves two tags out of three lines.
    ASSERT_TRUE(deliver(d, "identity", {{"unique id", "abc"}, {"Colour", "red"}, {"Label", "L"}}));
    ASSERT_EQ(r.tags.size(), 2u);
    // The tag keeps the key as it was received, so code must compare the enum and not the text.
    // The block name is different: decode gets the description's own spelling, not the received
    // "identity".
    EXPECT_EQ(r.tags[0].key, "unique id");
    EXPECT_EQ(r.tags[0].tag, IdentityBlock::Tags::UniqueId);
    EXPECT_EQ(r.tags[1].tag, IdentityBlock::Tags::Label);
    EXPECT_EQ(r.name, "IDENTITY");
}

TEST(IdentityVersionBlocks, HelpTexts)
{
    using I = IdentityBlock::Tags;
    EXPECT_TRUE(IdentityBlock::getHelpKeyValues({}).empty());
    using H = std::vector<std::pair<std::string, std::string>>;
    // Help follows the list as given: a repeated tag is repeated, and a tag without a key is
    // skipped instead of throwing as encode does.
    EXPECT_EQ(IdentityBlock::getHelpKeyValues({I::Label, static_cast<I>(7), I::Label}),
              (H{{"Label", "<label>"}, {"Label", "<label>"}}));
    EXPECT_EQ(IdentityBlock::getHelpKeyValues({I::Model, I::UniqueId}),
              (H{{"Model", "<label> [read only]"}, {"Unique ID", "<label> [read only]"}}));
    EXPECT_EQ(VersionBlock::getHelpKeyValues({VersionBlock::Tags::SoftwareRelease}),
              (H{{"Software Release", "<label> [read only]"}}));
}

TEST(ShutdownBlock, ActionsByNameInAnyCase)
{
    using A = ShutdownBlock::Action;
    using T = ShutdownBlock::Tags;
    struct Case {
        const char* text;
        // The expected return value of decode. The action beside it is the value expected after
        // the call, which for a refused text is the starting one.
        bool ok;
        A action;
    };
    // Case is ignored but spacing is not: two blanks inside "Factory  Reset" make it unreadable.
    // "Unknown" is what encode writes for an action without a name, and it is refused on reading.
    const Case cases[] = {{"Factory Reset", true, A::FactoryReset}, {"factory reset", true, A::FactoryReset},
                          {"FACTORY RESET", true, A::FactoryReset}, {"power off", true, A::PowerOff},
                          {"Reboot", true, A::Reboot},             {"Unknown", false, A::Reboot},
                          {"", false, A::Reboot},                  {"Factory  Reset", false, A::Reboot}};
    for (const auto& c : cases) {
        // Set afresh for each row. For the valid "Reboot" row the value does not move, so there
        // only the return value proves that the text was read.
        A action = A::Reboot;
        EXPECT_EQ(ShutdownBlock::decode({"Action", c.text, T::Action}, action), c.ok) << c.text;
        EXPECT_EQ(action, c.action) << c.text;
    }
    A action = A::Reboot;
    // The text is valid, so the false comes from the tag alone.
    EXPECT_FALSE(ShutdownBlock::decode({"Action", "Reboot", static_cast<T>(1)}, action));

    EXPECT_EQ(ShutdownBlock::encode(T::Action, A::FactoryReset), KeyValuePair("Action", "Factory Reset"));
    // An unnamed action is written as "Unknown", whereas an unknown tag throws: a bad value still
    // gives a block, a bad key does not.
    EXPECT_EQ(ShutdownBlock::encode(T::Action, static_cast<A>(3)), KeyValuePair("Action", "Unknown"));
    EXPECT_EQ(thrown([] { ShutdownBlock::encode(static_cast<T>(1), A::Reboot); }), "Got unexpected tag: 1");

    std::vector<std::string> order;
    for (const auto& e : ShutdownBlock::getActionMap())
        order.push_back(e.first);
    // The map is sorted by name. The help text below lists the actions in another order, so it
    // cannot simply be built by walking this map.
    EXPECT_EQ(order, (std::vector<std::string>{"Factory Reset", "Power Off", "Reboot"}));
    using H = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ShutdownBlock::getHelpKeyValues({T::Action, static_cast<T>(2)}),
              (H{{"Action", "<enum> -> <enum> = <\"Power Off\" | \"Reboot\" | \"Factory Reset\">;"}}));
}

TEST(PingBlock, KeyLinesAreNotPassedOn)
{
    int calls = 0;
    std::string seen;
    // This callback has no parameter for tags, only for the block name.
    const BlockDescription d = Ping::getBlockDescription([&](const std::string& name) {
        ++calls;
        seen = name;
        return std::vector<Block>();
    });
    EXPECT_EQ(d.getFormat(), Block::Empty);
    // A key line in the block does not stop it from being accepted. The callback still runs once.
    ASSERT_TRUE(deliver(d, "PING", {{"Extra", "1"}}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "PING");
}

// ---- FIRMWARE UPDATE ---------------------------------------------------------------------

TEST(FirmwareUpdateBlock, EncodeAndDecode)
{
    using T = FirmwareUpdate::Tags;
    using S = FirmwareUpdate::Status;
    // The type of the value selects the overload and so the tags that go with it: 32 bits for a
    // size, 16 for a port, the enum for a status. That is why the port below needs its cast.
    EXPECT_EQ(FirmwareUpdate::encode(T::Size, 0u), KeyValuePair("Size", "0"));
    EXPECT_EQ(FirmwareUpdate::encode(T::Size, 4294967295u), KeyValuePair("Size", "4294967295"));
    EXPECT_EQ(FirmwareUpdate::encode(T::Port, static_cast<uint16_t>(65535)), KeyValuePair("Port", "65535"));
    EXPECT_EQ(FirmwareUpdate::encode(T::Status, S::UpdateInProgress), KeyValuePair("Status", "Update in Progress"));
    EXPECT_EQ(FirmwareUpdate::encode(T::Status, static_cast<S>(3)), KeyValuePair("Status", "Unknown"));

    struct Case {
        const char* text;
        bool ok;
        S status;
    };
    // Reading ignores case, but "Unknown" and the empty text are refused and leave the starting
    // value Failed. In the "failed" row only the return value shows success, as that is also the
    // starting value.
    const Case cases[] = {{"Complete", true, S::Complete},     {"complete", true, S::Complete},
                          {"COMPLETE", true, S::Complete},     {"failed", true, S::Failed},
                          {"update IN progress", true, S::UpdateInProgress},
                          {"Unknown", false, S::Failed},       {"", false, S::Failed}};
    for (const auto& c : cases) {
        S s = S::Failed;
        EXPECT_EQ(FirmwareUpdate::decode(std::string(c.text), s), c.ok) << c.text;
        EXPECT_EQ(s, c.status) << c.text;
    }
    uint16_t port = 7;
    // 65536 is one more than a 16-bit port can hold. It must be refused, not cut down to 0.
    EXPECT_FALSE(FirmwareUpdate::decode(std::string("65536"), port));
    EXPECT_TRUE(FirmwareUpdate::decode(std::string("8080"), port));
    EXPECT_EQ(port, 8080);
    uint32_t size = 9;
    // A careless conversion would turn -1 into 4294967295. The text is refused and the size stays
    // 9.
    EXPECT_FALSE(FirmwareUpdate::decode(std::string("-1"), size));
    EXPECT_EQ(size, 9u);
}

TEST(FirmwareUpdateBlock, EachDirectionKnowsOnlyItsKeys)
{
    Received<FirmwareUpdate::Tags> host;
    Received<FirmwareUpdate::Tags> device;
    const BlockDescription client = FirmwareUpdate::getClientBlockDescription(collect(host));
    const BlockDescription server = FirmwareUpdate::getServerBlockDescription(collect(device));
    // Size is a key for the device, so the client's description drops it. The decode function runs
    // all the same, with an empty list; hence the separate check of the call count.
    ASSERT_TRUE(deliver(client, "FIRMWARE UPDATE", {{"Size", "10"}}));
    EXPECT_EQ(host.calls, 1);
    EXPECT_TRUE(host.tags.empty());
    ASSERT_TRUE(deliver(client, "FIRMWARE UPDATE", {{"Port", "9"}, {"status", "Complete"}}));
    ASSERT_EQ(host.tags.size(), 2u);
    EXPECT_EQ(host.tags[0].tag, FirmwareUpdate::Tags::Port);
    EXPECT_EQ(host.tags[1].tag, FirmwareUpdate::Tags::Status);
    // The reverse case: the device side knows Size and drops Port.
    ASSERT_TRUE(deliver(server, "FIRMWARE UPDATE", {{"Port", "9"}, {"Size", "12"}}));
    ASSERT_EQ(device.tags.size(), 1u);
    EXPECT_EQ(device.tags[0].tag, FirmwareUpdate::Tags::Size);
}

TEST(FirmwareUpdateBlockDeathTest, WrongTagStopsTheProcess)
{
    // With this style gtest starts the test program anew for the child process instead of only
    // forking, which is more reliable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The 5u selects the 32-bit overload, which does not accept Port. In this block a wrong tag
    // ends the process instead of throwing, so the helper thrown() cannot be used. EXPECT_DEATH
    // matches its pattern against standard error only.
    EXPECT_DEATH(
        {
            dup2(2, 1); // the assertion prints on standard output
            FirmwareUpdate::encode(FirmwareUpdate::Tags::Port, 5u);
        },
        "ASSERTION FAILED: file: \".*FirmwareUpdateBlock.cpp\", line [0-9]+\n\\*\\*\\* \nGot unexpected tag: 2");
}

// ---- NETWORK -----------------------------------------------------------------------------

TEST(NetworkBlock, AddressListsAndIntegers)
{
    using T = NetworkBlock::Tags;
    struct Case {
        const char* text;
        bool ok;
        std::vector<const char*> addresses;
    };
    // An empty text is a valid list without entries. The blank after the comma is optional and a
    // comma at the end is tolerated, but one at the start is not. A single bad entry refuses the
    // whole list, and so does a number with a leading zero.
    const Case cases[] = {{"", true, {}},
                          {"10.0.0.1, 10.0.0.2", true, {"10.0.0.1", "10.0.0.2"}},
                          {"10.0.0.1,10.0.0.2", true, {"10.0.0.1", "10.0.0.2"}},
                          {"10.0.0.1,", true, {"10.0.0.1"}},
                          {",10.0.0.1", false, {}},
                          {"10.0.0.1, bogus", false, {}},
                          {"256.1.1.1", false, {}},
                          {"1.2.3", false, {}},
                          {"010.0.0.1", false, {}}};
    for (const auto& c : cases) {
        // The old entry serves both outcomes: after a refusal it must still be there, and after a
        // success it must be gone, since decoding replaces the list and does not append to it.
        std::vector<in_addr> out{ip("9.9.9.9")};
        EXPECT_EQ(NetworkBlock::decode({"Static DNS Servers", c.text, T::StaticDnsServers}, out), c.ok) << c.text;
        if (!c.ok) {
            ASSERT_EQ(out.size(), 1u) << c.text;
            EXPECT_EQ(Network::addressToString(out[0]), "9.9.9.9");
            continue;
        }
        ASSERT_EQ(out.size(), c.addresses.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(Network::addressToString(out[i]), c.addresses[i]);
    }
    EXPECT_EQ(NetworkBlock::encode(T::CurrentDnsServers, std::vector<in_addr>{ip("192.168.1.1"), ip("10.0.0.1")}),
              KeyValuePair("Current DNS Servers", "192.168.1.1, 10.0.0.1"));
    EXPECT_EQ(NetworkBlock::encode(T::StaticDnsServers, std::vector<in_addr>{}).second, "");
    // The integers of this block are signed, so negative numbers are written and read as they are.
    EXPECT_EQ(NetworkBlock::encode(T::InterfaceCount, -1), KeyValuePair("Interface Count", "-1"));

    int32_t n = 4;
    EXPECT_FALSE(NetworkBlock::decode({"Default Interface", "x", T::DefaultInterface}, n));
    // 2147483648 is one above the largest 32-bit signed value. Like the unreadable "x", it gives
    // false and leaves n at 4.
    EXPECT_FALSE(NetworkBlock::decode({"Default Interface", "2147483648", T::DefaultInterface}, n));
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(NetworkBlock::decode({"Default Interface", "-3", T::DefaultInterface}, n));
    EXPECT_EQ(n, -3);

    // The output type selects the overload, and the tag must fit it. Unreadable text is the
    // sender's fault and gives false; a tag of the wrong type is a mistake in the calling code and
    // throws.
    EXPECT_EQ(thrown([&] { NetworkBlock::decode({"k", "1", T::StaticDnsServers}, n); }), "Got unexpected int tag: 2");
    std::vector<in_addr> list;
    EXPECT_EQ(thrown([&] { NetworkBlock::decode({"k", "1", T::InterfaceCount}, list); }),
              "Got unexpected IPv4 address tag: 0");
    EXPECT_EQ(thrown([] { NetworkBlock::encode(T::CurrentDnsServers, 1); }), "Got unexpected int tag: 3");

    // Host order and network order meet only through these two.
    EXPECT_EQ(Network::toHostOrder(ip("192.168.1.2")), 0xC0A80102u);
    EXPECT_EQ(Network::addressToString(Network::fromHostOrder(0x7F000001)), "127.0.0.1");
}

TEST(NetworkBlock, GetTagIsExactAndHelpIsReadOnly)
{
    Block b = NetworkBlock::block();
    // The key differs from the real one only in case. getTag compares exactly and does not find
    // it, while the description further down accepts it.
    b.addKeyValue("interface count", "2");
    b.addKeyValue("Default Interface", "1");
    b.addKeyValue("Default Interface", "0");
    EXPECT_EQ(thrown([&] { NetworkBlock::getTag(b, NetworkBlock::Tags::InterfaceCount); }), "Tag not found in block");
    // With a repeated key getTag returns the first line, here "1". Handlers that read a whole
    // block end up with the last one, so the two ways can differ.
    EXPECT_EQ(NetworkBlock::getTag(b, NetworkBlock::Tags::DefaultInterface).value, "1");

    Received<NetworkBlock::Tags> r;
    ASSERT_TRUE(deliver(NetworkBlock::getDescription(collect(r)), "NETWORK", b.keyValues()));
    EXPECT_EQ(r.tags.size(), 3u); // the description still knows the other case

    using H = std::vector<std::pair<std::string, std::string>>;
    EXPECT_TRUE(NetworkBlock::getHelpKeyValues({}).empty());
    EXPECT_EQ(NetworkBlock::getHelpKeyValues({NetworkBlock::Tags::InterfaceCount, NetworkBlock::Tags::CurrentDnsServers}),
              (H{{"Interface Count", "<integer> [read only]"}, {"Current DNS Servers", "<IP_address> [read only]"}}));
}

// ---- NETWORK INTERFACE -------------------------------------------------------------------

TEST(NetworkInterfaceBlock, NamesAndAddressPairs)
{
    using T = NetworkInterfaceBlock::Tags;
    using P = NetworkInterfaceBlock::AddressPair;
    // The interface number is part of the block name, so each interface needs a description of its
    // own.
    EXPECT_EQ(NetworkInterfaceBlock::block(0).name(), "NETWORK INTERFACE 0");
    EXPECT_EQ(NetworkInterfaceBlock::block(1).name(), "NETWORK INTERFACE 1");
    // The number is written as unsigned, so -1 becomes 4294967295. Nothing is checked here;
    // callers have to pass a valid index.
    EXPECT_EQ(NetworkInterfaceBlock::block(-1).name(), "NETWORK INTERFACE 4294967295");
    // No decode function is given, which is enough as long as only the name is matched.
    EXPECT_TRUE(NetworkInterfaceBlock::getDescription(1, nullptr).matchName("network interface 1", nullptr));
    EXPECT_FALSE(NetworkInterfaceBlock::getDescription(1, nullptr).matchName("NETWORK INTERFACE 0", nullptr));

    const std::string text = "192.168.10.20/255.255.255.0, 10.1.1.1/255.0.0.0";
    std::vector<P> pairs;
    ASSERT_TRUE(NetworkInterfaceBlock::decode({"Static Addresses", text, T::StaticAddresses}, pairs));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(Network::addressToString(pairs[0].address), "192.168.10.20");
    EXPECT_EQ(Network::addressToString(pairs[0].netmask), "255.255.255.0");
    EXPECT_EQ(Network::addressToString(pairs[1].address), "10.1.1.1");
    // Writing the decoded pairs gives back the very text they came from, with a comma and a blank
    // between entries.
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::StaticAddresses, pairs), KeyValuePair("Static Addresses", text));

    // The mask must be written out as an address, so "/8" is refused, as are a missing mask and
    // blanks around the slash. The last text has one good pair first, and that pair must not be
    // kept.
    for (const char* bad : {"10.1.1.1/8", "10.1.1.1", "10.1.1.1 /255.0.0.0", "10.1.1.1/ 255.0.0.0",
                            "192.168.10.20/255.255.255.0, 10.1.1.1/8"}) {
        // A fresh copy for each text, so that a list altered by one refusal cannot hide behind the
        // next.
        std::vector<P> keep = pairs;
        EXPECT_FALSE(NetworkInterfaceBlock::decode({"Current Addresses", bad, T::CurrentAddresses}, keep)) << bad;
        EXPECT_EQ(keep, pairs) << bad;
    }
    // An empty text is a success and clears the list. It is not a refusal that keeps the old
    // pairs.
    EXPECT_TRUE(NetworkInterfaceBlock::decode({"Current Addresses", "", T::CurrentAddresses}, pairs));
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::CurrentAddresses, pairs).second, "");
}

TEST(NetworkInterfaceBlock, ScalarsAndTheirErrors)
{
    using T = NetworkInterfaceBlock::Tags;
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::DynamicIP, false), KeyValuePair("Dynamic IP", "false"));
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::Priority, 7u), KeyValuePair("Priority", "7"));
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::CurrentGateway, in_addr{}), KeyValuePair("Current Gateway", "0.0.0.0"));
    EXPECT_EQ(NetworkInterfaceBlock::encode(T::MacAddress, "02:00:5e:00:00:01"),
              KeyValuePair("MAC Address", "02:00:5e:00:00:01"));

    in_addr gw = ip("10.0.0.1");
    // A single address must be there, unlike an address list, where an empty text means no
    // entries. A leading blank is refused as well.
    EXPECT_FALSE(NetworkInterfaceBlock::decode({"Current Gateway", "", T::CurrentGateway}, gw));
    EXPECT_FALSE(NetworkInterfaceBlock::decode({"Current Gateway", " 10.0.0.2", T::CurrentGateway}, gw));
    EXPECT_EQ(Network::addressToString(gw), "10.0.0.1");
    unsigned int prio = 3;
    EXPECT_FALSE(NetworkInterfaceBlock::decode({"Priority", "-1", T::Priority}, prio));
    // 4294967296 is one above the largest 32-bit unsigned value. It must not wrap to 0, just as -1
    // must not wrap to the maximum.
    EXPECT_FALSE(NetworkInterfaceBlock::decode({"Priority", "4294967296", T::Priority}, prio));
    EXPECT_EQ(prio, 3u);
    bool dyn = true;
    // Reading accepts "no" as well, but writing produces "false". A value may thus come back in
    // other words than it was received.
    EXPECT_TRUE(NetworkInterfaceBlock::decode({"Dynamic IP", "no", T::DynamicIP}, dyn));
    EXPECT_FALSE(dyn);

    std::string s;
    std::vector<NetworkInterfaceBlock::AddressPair> pairs;
    // The message names the type that was asked for and the number of the tag. For address pairs
    // the wording differs between encode and decode, so the two texts below are not
    // interchangeable.
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::decode({"Priority", "1", T::Priority}, s); }),
              "Got unexpected string tag: 1");
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::encode(T::Name, pairs); }), "Got unexpected IPv4 address tag: 0");
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::decode({"Name", "x", T::Name}, pairs); }),
              "Got unexpected IPv4 subnet address tag: 0");
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::decode({"Name", "x", T::Name}, dyn); }), "Got unexpected bool tag: 0");
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::encode(T::Name, 1u); }), "Got unexpected uint32_t tag: 0");
    // The static DNS servers are a list. Handing over a single address selects the overload for
    // gateways, which does not accept this tag.
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::encode(T::StaticDnsServers, in_addr{}); }),
              "Got unexpected IPv4 address tag: 6");
}

TEST(NetworkInterfaceBlock, GetTagAndHelp)
{
    using T = NetworkInterfaceBlock::Tags;
    Block b = NetworkInterfaceBlock::block(0);
    // Added before the exact key, so that the lookup has only a line in the wrong case to find and
    // must fail.
    b.addKeyValue("priority", "1");
    EXPECT_EQ(thrown([&] { NetworkInterfaceBlock::getTag(b, T::Priority); }), "Tag not found in block");
    b.addKeyValue("Priority", "2");
    b.addKeyValue("Priority", "3");
    // The lower-case line is skipped and the first exact match wins: "2", not "1" or "3".
    EXPECT_EQ(NetworkInterfaceBlock::getTag(b, T::Priority).value, "2");

    using H = std::vector<std::pair<std::string, std::string>>;
    // The order and the repeats of the request are kept, and 12, which has no key, is left out.
    EXPECT_EQ(NetworkInterfaceBlock::getHelpKeyValues({T::Priority, static_cast<T>(12), T::Name, T::Priority}),
              (H{{"Priority", "<integer>"}, {"Name", "<label> [read only]"}, {"Priority", "<integer>"}}));
    // Where a format is explained after the arrow, the type is repeated on its left side. For a
    // read-only key the "[read only]" mark is repeated along with it.
    EXPECT_EQ(NetworkInterfaceBlock::getHelpKeyValues({T::DynamicIP, T::StaticAddresses, T::CurrentAddresses,
                                                       T::StaticGateway, T::StaticDnsServers, T::CurrentGateway,
                                                       T::CurrentDnsServers, T::MacAddress}),
              (H{{"Dynamic IP", "<boolean> -> <boolean> = <true | false>;"},
                 {"Static Addresses", "<IP_address> -> <IP_address> = <address>/<netmask>;"},
                 {"Current Addresses", "<IP_address> [read only] -> <IP_address> [read only] = <address>/<netmask>;"},
                 {"Static Gateway", "<IP_address>"},
                 {"Static DNS Servers", "<IP_address>"},
                 {"Current Gateway", "<IP_address> [read only]"},
                 {"Current DNS Servers", "<IP_address> [read only]"},
                 {"MAC Address", "<label> [read only]"}}));
}

// ---- UI SETTINGS -------------------------------------------------------------------------

TEST(UISettingsBlock, MetersLocalesAndErrors)
{
    using T = UISettingsBlock::Tags;
    using M = UISettingsBlock::AudioMeterType;
    EXPECT_EQ(UISettingsBlock::block().name(), "UI SETTINGS");
    EXPECT_TRUE(UISettingsBlock::getDescription(nullptr).matchName("UI SETTINGS", nullptr));

    struct Case {
        const char* text;
        bool ok;
        M meter;
    };
    // Case does not matter, but the blank does: a missing one before the number and an extra one
    // at the end both make the name unknown. Refused rows expect the starting meter.
    const Case cases[] = {{"vu -18db", true, M::VuMinus18dB}, {"PPM -20dB", true, M::PpmMinus20dB},
                          {"VU-18dB", false, M::PpmMinus18dB}, {"VU -18dB ", false, M::PpmMinus18dB},
                          {"", false, M::PpmMinus18dB}};
    for (const auto& c : cases) {
        M m = M::PpmMinus18dB;
        EXPECT_EQ(UISettingsBlock::decode({"Current Audio Meter", c.text, T::CurrentAudioMeter}, m), c.ok) << c.text;
        EXPECT_EQ(m, c.meter) << c.text;
    }
    // Starts with a meter that is not in the text, to show that a successful read replaces the
    // list.
    std::vector<M> meters{M::VuMinus20dB};
    EXPECT_TRUE(UISettingsBlock::decode({"k", "PPM -20dB, VU -18dB", T::AvailableAudioMeters}, meters));
    EXPECT_EQ(meters, (std::vector<M>{M::PpmMinus20dB, M::VuMinus18dB}));
    // The first name is valid and the second is not. The whole list is refused and the former one
    // stays, with no half-read result.
    EXPECT_FALSE(UISettingsBlock::decode({"k", "PPM -20dB, VU -10dB", T::AvailableAudioMeters}, meters));
    EXPECT_EQ(meters, (std::vector<M>{M::PpmMinus20dB, M::VuMinus18dB}));

    std::vector<std::string> locales;
    // In the C++ literal the double backslash is a single one on the wire. It marks the comma as
    // part of the locale, so the text gives two entries, "en_US" and "de,DE", and not three.
    // Encoding puts the backslash back.
    EXPECT_TRUE(UISettingsBlock::decode({"k", "en_US, de\\,DE", T::AvailableLocales}, locales));
    EXPECT_EQ(locales, (std::vector<std::string>{"en_US", "de,DE"}));
    EXPECT_EQ(UISettingsBlock::encode(T::AvailableLocales, locales), KeyValuePair("Available Locales", "en_US, de\\,DE"));

    // A foreign tag is a false, never an exception, when reading.
    M m = M::PpmMinus20dB;
    // The text is a valid meter name, so only the tag can be the reason for the refusal.
    EXPECT_FALSE(UISettingsBlock::decode({"Current Locale", "VU -18dB", T::CurrentLocale}, m));
    std::string s = "keep";
    EXPECT_FALSE(UISettingsBlock::decode({"k", "x", T::CurrentAudioMeter}, s));
    EXPECT_EQ(s, "keep");

    EXPECT_EQ(UISettingsBlock::encode(T::CurrentAudioMeter, M::VuMinus20dB), KeyValuePair("Current Audio Meter", "VU -20dB"));
    // A meter without a name is written as "Unknown", in a list too, where the other entries are
    // not affected. Decoding refuses that word.
    EXPECT_EQ(UISettingsBlock::encode(T::CurrentAudioMeter, static_cast<M>(7)).second, "Unknown");
    EXPECT_EQ(UISettingsBlock::encode(T::AvailableLocales, std::vector<std::string>{}), KeyValuePair("Available Locales", ""));
    EXPECT_EQ(UISettingsBlock::encode(T::AvailableAudioMeters, std::vector<M>{M::PpmMinus18dB, static_cast<M>(9)}).second,
              "PPM -18dB, Unknown");
    // Writing is stricter than reading: this tag takes a list, so a single string throws where
    // decode would just return false.
    EXPECT_EQ(thrown([] { UISettingsBlock::encode(T::AvailableLocales, std::string("x")); }), "Got unexpected tag: 0");

    using H = std::vector<std::pair<std::string, std::string>>;
    // Tags for the available values are left out of the help without an error, so three tags give
    // two lines and the request below gives none.
    EXPECT_EQ(UISettingsBlock::getHelpKeyValues({T::AvailableLocales, T::CurrentLocale, T::CurrentAudioMeter}),
              (H{{"Current Locale", "<label>"}, {"Current Audio Meter", "<label>"}}));
    EXPECT_TRUE(UISettingsBlock::getHelpKeyValues({T::AvailableAudioMeters}).empty());
}
