// Client block handlers over a recording client: stored values, change sets, registries, the
// exact blocks each setter hands over, and failures of sent changes.
#include "CommonBlocks.h"
#include "RecordingBlockClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;
using Status = AbstractBlockProtocolClient::SendStatus;

namespace {

// Feeds a block through a handler's description, as the client does on receipt.
void receive(const BlockDescription& d, const std::string& name, const std::vector<KeyValuePair>& pairs)
{
    // ASSERT_TRUE leaves only this function, not the calling test. After a name mismatch the test
    // goes on with nothing delivered, so its later checks fail as well.
    ASSERT_TRUE(d.matchName(name, nullptr)) << name;
    Block b(name);
    b.addKeyValues(pairs);
    // decode returns the blocks to send back. Requiring none here makes each delivery also check
    // that the handler answers a report with silence.
    EXPECT_TRUE(d.decode(b, {}, ClientInfo()).empty());
}

std::vector<KeyValuePair> pairsOf(const Block& b)
{
    return b.keyValues();
}

in_addr ip(const char* text)
{
    in_addr a{};
    // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and so do
    // not compile in a function that returns one.
    EXPECT_TRUE(Network::stringToAddress(text, a)) << text;
    return a;
}

template <typename C>
struct Notes {
    // One entry per callback run, in order of arrival, so size() tells how often a handler
    // notified and not how many values changed.
    std::vector<ChangeSet<C>> sets;
    std::function<void(ChangeSet<C>)> callback()
    {
        // The lambda holds this, not a copy of the list. A Notes object must stay where it is
        // while its callback is registered.
        return [this](ChangeSet<C> c) { sets.push_back(c); };
    }
};

class Handlers : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so sent blocks and open answers do not carry over.
    // Handlers in one test share this client, which is how the tests can see the order of blocks
    // across handlers.
    std::shared_ptr<RecordingBlockClient> client = std::make_shared<RecordingBlockClient>();
};

} // namespace

// ---- framework: registry, dispatch, ownership --------------------------------------------

TEST_F(Handlers, RegistryIdsRunOnAcrossInstancesAndAreNeverReused)
{
    IdentityBlockHandler a(client);
    IdentityBlockHandler b(client);
    // The id counter outlives the handlers and runs on through the whole process, so earlier tests
    // may have used ids. Only distances from this first id are compared.
    const unsigned long first = a.setNotification({});
    EXPECT_EQ(b.setNotification({}), first + 1);
    EXPECT_EQ(a.setNotification({}), first + 2);
    // This id belongs to b, but removal is static and needs only the number. The freed id is not
    // handed out again: the next registration gets first + 3, not first + 1.
    IdentityBlockHandler::removeNotification(first + 1);
    EXPECT_EQ(b.setNotification({}), first + 3);
    IdentityBlockHandler::removeNotification(first + 1); // twice is harmless
    // An id that was once issued may be removed again without effect, while one that was not
    // issued yet throws. Here the ids up to first + 3 exist, so first + 100 is unknown.
    EXPECT_THROW(IdentityBlockHandler::removeNotification(first + 100), std::out_of_range);
    EXPECT_THROW(VersionBlockHandler().removeNotification(1u << 30), std::out_of_range);
}

TEST_F(Handlers, CallbacksFireOnlyForTheOwningInstance)
{
    IdentityBlockHandler a(client);
    IdentityBlockHandler b(client);
    Notes<IdentityBlockHandler::Change> na, nb;
    a.setNotification(na.callback());
    b.setNotification(nb.callback());
    // The same callback is registered a second time and taken away again. If the removal did not
    // work, the one report below would leave two entries in na.sets instead of one.
    const unsigned long removed = a.setNotification(na.callback());
    IdentityBlockHandler::removeNotification(removed);

    receive(a.getBlockDescription(), "IDENTITY", {{"Label", "A"}});
    ASSERT_EQ(na.sets.size(), 1u);
    EXPECT_TRUE(nb.sets.empty());
    EXPECT_EQ(na.sets[0], (ChangeSet<IdentityBlockHandler::Change>{IdentityBlockHandler::FriendlyNameChanged}));
    EXPECT_FALSE(na.sets[0].failed());
    EXPECT_EQ(a.getFriendlyName(), "A");
    // The two handlers share a client but not their values: b was not handed the block, so it
    // still has its initial empty name.
    EXPECT_EQ(b.getFriendlyName(), "");
}

TEST_F(Handlers, DestroyedHandlerLeavesNoCallbacksForALaterOneAtTheSameAddress)
{
    int oldCalls = 0;
    // Building both handlers in the same storage gives them the same address, which two ordinary
    // locals would not do. A registration still tied to that address would then be taken for the
    // second handler's own. The alignas is needed because a plain byte array may be aligned too
    // loosely for the class.
    alignas(IdentityBlockHandler) unsigned char storage[sizeof(IdentityBlockHandler)];
    auto* first = new (storage) IdentityBlockHandler(client);
    first->setNotification([&](ChangeSet<IdentityBlockHandler::Change>) { ++oldCalls; });
    // An object made by placement new has to be destroyed by an explicit call. This destructor
    // must drop the callback registered above, or the report to the second handler would raise
    // oldCalls.
    first->~IdentityBlockHandler();
    auto* second = new (storage) IdentityBlockHandler(client);
    receive(second->getBlockDescription(), "IDENTITY", {{"Label", "X"}});
    EXPECT_EQ(oldCalls, 0);
    second->~IdentityBlockHandler();
}

TEST_F(Handlers, CallbackMayRegisterAndRemoveWhileDispatchRuns)
{
    NetworkBlockHandler h(client);
    std::vector<std::string> calls;
    // Declared before the first callback, which captures it by reference. The real id is assigned
    // before the report arrives, so the callback removes the right registration.
    unsigned long second = 0;
    h.setNotification([&](ChangeSet<NetworkBlockHandler::Change>) {
        calls.push_back("first");
        h.removeNotification(second); // removes one later in this very dispatch
        // Fifty additions are enough to make a growing container move its elements while one of
        // its callbacks is still running. A dispatch that kept a reference or iterator into it
        // would then use freed memory.
        for (int i = 0; i < 50; ++i)  // grows (and moves) the registry
            h.setNotification([&](ChangeSet<NetworkBlockHandler::Change>) { calls.push_back("late"); });
    });
    second = h.setNotification([&](ChangeSet<NetworkBlockHandler::Change>) { calls.push_back("second"); });
    receive(h.getBlockDescription(), "NETWORK", {{"Interface Count", "2"}});
    // The second callback was removed before its turn and must not run any more. The fifty new
    // ones must wait for a later report, so a single entry remains.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(Handlers, EndPreambleCallsEveryTimeAndOnlyItsOwn)
{
    EndPreambleBlockHandler a;
    EndPreambleBlockHandler b;
    int ca = 0, cb = 0;
    // These callbacks take no change set, because the block carries no values. Each arrival counts
    // as an event in itself.
    a.setNotification([&] { ++ca; });
    b.setNotification([&] { ++cb; });
    // Calling an empty std::function throws std::bad_function_call, so the dispatch has to test
    // each callback before it calls it.
    a.setNotification({}); // an empty callback is skipped
    const BlockDescription d = a.getBlockDescription();
    EXPECT_TRUE(d.matchName("end prelude", nullptr));
    // The same block twice gives two calls. There is no stored value that could make the second
    // one look like a repeat.
    receive(d, "END PRELUDE", {});
    receive(d, "END PRELUDE", {});
    EXPECT_EQ(ca, 2);
    EXPECT_EQ(cb, 0);
}

// ---- identity, version, UI settings, shutdown --------------------------------------------

TEST_F(Handlers, IdentityLabelAndRename)
{
    IdentityBlockHandler h(client);
    Notes<IdentityBlockHandler::Change> n;
    h.setNotification(n.callback());
    const BlockDescription d = h.getBlockDescription();

    // This handler keeps only the label. Other keys of the block neither change its state nor
    // cause a notification.
    receive(d, "IDENTITY", {{"Model", "M"}, {"Unique ID", "U"}});
    EXPECT_TRUE(n.sets.empty());
    // The first report counts as a change. The empty label is ignored; had it been stored, the
    // second "Studio" would be a change too and the count would be 3. The repeat and the block
    // without keys add nothing, so it stays at 1.
    receive(d, "IDENTITY", {{"Label", "Studio"}});
    receive(d, "IDENTITY", {{"Label", ""}});
    receive(d, "IDENTITY", {{"Label", "Studio"}});
    receive(d, "IDENTITY", {});
    EXPECT_EQ(n.sets.size(), 1u);
    EXPECT_EQ(h.getFriendlyName(), "Studio");

    // An empty name is not sent, and neither is the name the device already reported.
    h.setFriendlyName("");
    h.setFriendlyName("Studio");
    EXPECT_TRUE(client->sent.empty());
    // The setter only sends a request. The stored name stays "Studio" until the device reports the
    // new one, so the getter shows what the device has and not what was asked for.
    h.setFriendlyName("Booth 2");
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].name(), "IDENTITY");
    EXPECT_EQ(pairsOf(client->sent[0]), (std::vector<KeyValuePair>{{"Label", "Booth 2"}}));
    EXPECT_EQ(h.getFriendlyName(), "Studio");
    client->answer(Status::Ack);
    EXPECT_EQ(n.sets.size(), 1u); // an ACK alone changes nothing shown
    // The report is what stores the new name and notifies, as the second change set after the one
    // for "Studio".
    receive(d, "IDENTITY", {{"Label", "Booth 2"}});
    EXPECT_EQ(h.getFriendlyName(), "Booth 2");
    EXPECT_EQ(n.sets.size(), 2u);
}

TEST_F(Handlers, RefusedOrUnansweredChangesReachTheCallbacksAsFailures)
{
    IdentityBlockHandler identity(client);
    UISettingsBlockHandler ui(client);
    Notes<IdentityBlockHandler::Change> ni;
    Notes<UISettingsBlockHandler::Change> nu;
    identity.setNotification(ni.callback());
    ui.setNotification(nu.callback());
    receive(identity.getBlockDescription(), "IDENTITY", {{"Label", "Old"}});
    // The report of the old label has notified already. Clearing the notes leaves only failures to
    // be counted below.
    ni.sets.clear();

    identity.setFriendlyName("New");
    ui.setCurrentLocale("de_DE");
    // Answers go to the sent blocks in the order of sending: the Nak belongs to the rename, the
    // Timeout to the locale.
    client->answer(Status::Nak);
    client->answer(Status::Timeout);
    ASSERT_EQ(ni.sets.size(), 1u);
    EXPECT_TRUE(ni.sets[0].contains(IdentityBlockHandler::FriendlyNameChanged));
    // A failure names the value that was not taken and carries the status as its reason. The
    // stored name is untouched, since the setter did not write it.
    EXPECT_EQ(ni.sets[0].failure(), Status::Nak);
    EXPECT_EQ(identity.getFriendlyName(), "Old");
    ASSERT_EQ(nu.sets.size(), 1u);
    EXPECT_TRUE(nu.sets[0].contains(UISettingsBlockHandler::CurrentLocaleChanged));
    EXPECT_EQ(nu.sets[0].failure(), Status::Timeout);
    EXPECT_EQ(ui.getCurrentLocale(), "");

    // A late answer for a handler that is gone goes nowhere.
    {
        // The handler is destroyed at the end of this scope while its rename is still unanswered.
        IdentityBlockHandler gone(client);
        gone.setFriendlyName("Lost");
    }
    // There is nothing to compare here. The point is that the answer runs to its end without
    // touching the destroyed handler, so whatever waits for answers must notice that its handler
    // is gone.
    client->answer(Status::Nak);
}

TEST_F(Handlers, VersionTextsAndChangeOrder)
{
    // No client is passed, as this handler only receives. Until the first report it shows the
    // fixed initial texts below.
    VersionBlockHandler h;
    EXPECT_EQ(h.getProductID(), "0000");
    EXPECT_EQ(h.getHardwareRevision(), "00");
    EXPECT_EQ(h.getSoftwareVersion(), "0000");
    EXPECT_EQ(h.getReleaseVersion(), "0.0");
    Notes<VersionBlockHandler::Change> n;
    h.setNotification(n.callback());
    const BlockDescription d = h.getBlockDescription();
    // An empty text is no usable version. It is skipped and does not count as the first report
    // either.
    receive(d, "VERSION", {{"Software Version", ""}});
    EXPECT_TRUE(n.sets.empty());
    EXPECT_EQ(h.getSoftwareVersion(), "0000");
    // A first report is a change even when it repeats the initial text.
    receive(d, "VERSION",
            {{"Software Release", "2.1"}, {"Product ID", "0000"}, {"Hardware Version", "0a"}, {"Software Version", "b7"},
             {"Software Release", "2.2"}});
    // One block gives one change set however many keys it carries, so a listener sees the values
    // after the whole block was read.
    ASSERT_EQ(n.sets.size(), 1u);
    using V = VersionBlockHandler;
    // Changes stand in the order of the keys' first appearance. Software Release comes twice,
    // first as 2.1 and last as 2.2: it is listed once, in first place, and the later value is
    // kept.
    EXPECT_EQ(n.sets[0].changes(), (std::vector<V::Change>{V::ReleaseVersionChanged, V::ProductIDChanged,
                                                           V::HardwareRevisionChanged, V::SoftwareVersionChanged}));
    EXPECT_EQ(h.getReleaseVersion(), "2.2");
    receive(d, "VERSION", {{"Product ID", "0000"}, {"Software Release", "2.2"}});
    EXPECT_EQ(n.sets.size(), 1u);
}

TEST_F(Handlers, UISettingsReportsAndSetters)
{
    using M = UISettingsBlock::AudioMeterType;
    UISettingsBlockHandler h(client);
    Notes<UISettingsBlockHandler::Change> n;
    h.setNotification(n.callback());
    const BlockDescription d = h.getBlockDescription();
    // The getter returns some meter even before the first report, so this flag is the only way to
    // tell a reported meter from the placeholder.
    EXPECT_FALSE(h.hasCurrentAudioMeter());

    // The lists of available values are stored but do not notify. A listener has to read them when
    // it needs them.
    receive(d, "UI SETTINGS", {{"Available Locales", "en_US, de_DE"}, {"Available Audio Meters", "VU -18dB, PPM -20dB"}});
    EXPECT_TRUE(n.sets.empty());
    EXPECT_EQ(h.getAvailableLocales(), (std::vector<std::string>{"en_US", "de_DE"}));
    EXPECT_EQ(h.getAvailableAudioMeters(), (std::vector<M>{M::VuMinus18dB, M::PpmMinus20dB}));

    // The first meter report is a change even if it equals the placeholder value.
    receive(d, "UI SETTINGS", {{"Current Audio Meter", "PPM -20dB"}, {"Current Locale", "en_US"},
                               {"Available Audio Meters", "VU -18dB, bogus"}});
    // The unreadable list at the end of the block does not spoil the other keys. Each key is taken
    // or dropped by itself.
    ASSERT_EQ(n.sets.size(), 1u);
    EXPECT_EQ(n.sets[0].changes(), (std::vector<UISettingsBlockHandler::Change>{
                                       UISettingsBlockHandler::CurrentAudioMeterChanged,
                                       UISettingsBlockHandler::CurrentLocaleChanged}));
    EXPECT_EQ(h.getAvailableAudioMeters().size(), 2u); // the bad list left the old one
    // The name lacks the space before the number and so matches no meter. The stored meter stays.
    receive(d, "UI SETTINGS", {{"Current Audio Meter", "VU-18dB"}});
    EXPECT_EQ(h.getCurrentAudioMeter(), M::PpmMinus20dB);
    // Unlike the identity label, an empty locale is a real value here: going from "en_US" to "" is
    // a change and notifies.
    receive(d, "UI SETTINGS", {{"Current Locale", ""}});
    ASSERT_EQ(n.sets.size(), 2u);
    EXPECT_EQ(h.getCurrentLocale(), "");

    // Both values equal what the device reported last, so there is nothing to send.
    h.setCurrentLocale("");
    h.setCurrentAudioMeter(M::PpmMinus20dB);
    EXPECT_TRUE(client->sent.empty());
    h.setCurrentLocale("de_DE");
    h.setCurrentAudioMeter(M::VuMinus18dB);
    ASSERT_EQ(client->sent.size(), 2u);
    EXPECT_EQ(client->sent[0].name(), "UI SETTINGS");
    // Each setter sends its own block holding only its own key, so setting one value does not
    // write back the other.
    EXPECT_EQ(pairsOf(client->sent[0]), (std::vector<KeyValuePair>{{"Current Locale", "de_DE"}}));
    EXPECT_EQ(pairsOf(client->sent[1]), (std::vector<KeyValuePair>{{"Current Audio Meter", "VU -18dB"}}));
    EXPECT_EQ(h.getCurrentLocale(), "");
}

TEST_F(Handlers, FactoryResetSendsTheActionEveryTime)
{
    ShutdownBlockHandler h(client);
    std::vector<Status> results;
    // Two resets in a row send two blocks, as an action has no stored state that could make the
    // second one redundant. The callback is optional.
    h.factoryReset();
    h.factoryReset([&](Status s) { results.push_back(s); });
    ASSERT_EQ(client->sent.size(), 2u);
    for (const auto& b : client->sent) {
        EXPECT_EQ(b.name(), "SHUTDOWN");
        EXPECT_EQ(pairsOf(b), (std::vector<KeyValuePair>{{"Action", "Factory Reset"}}));
    }
    // The first answer belongs to the reset without a callback and must be absorbed quietly. The
    // second reaches the callback, so results holds just the Nak.
    client->answer(Status::Ack);
    client->answer(Status::Nak);
    EXPECT_EQ(results, (std::vector<Status>{Status::Nak}));
    // A shutdown block from the device has no effect on the handler. The checks inside receive
    // cover that the name matches and that no reply is sent.
    receive(h.getBlockDescription(), "SHUTDOWN", {{"Action", "Reboot"}});
}

// ---- firmware update ---------------------------------------------------------------------

TEST_F(Handlers, FirmwareUpdateCallbacksInKeyOrder)
{
    using S = FirmwareUpdate::Status;
    FirmwareUpdateClientBlockHandler h(client);
    std::vector<std::string> events;
    const BlockDescription d = h.getBlockDescription();
    // The report is dropped, not kept for later: neither "port 1" nor a status from this block
    // turns up in events after the registration.
    receive(d, "FIRMWARE UPDATE", {{"Port", "1"}, {"Status", "Complete"}}); // no callbacks yet: ignored
    h.registerCallbacks([&](unsigned short p) { events.push_back("port " + std::to_string(p)); },
                        [&](S s) { events.push_back("status " + std::to_string(static_cast<int>(s))); });
    // The port gives "port 5000" and both spellings of the progress text give "status 2", without
    // merging the repeat. "Unknown" is not a readable status, 70000 does not fit a 16-bit port,
    // and Size is a key for the other direction, so these three cause no call.
    receive(d, "FIRMWARE UPDATE",
            {{"Port", "5000"}, {"Status", "update in progress"}, {"Status", "Update in Progress"}, {"Status", "Unknown"},
             {"Port", "70000"}, {"Size", "3"}});
    EXPECT_EQ(events, (std::vector<std::string>{"port 5000", "status 2", "status 2"}));

    // Zero is passed on like other sizes. The handler does not judge the value.
    h.requestFirmwareUpdate(0);
    h.requestFirmwareUpdate(123456);
    ASSERT_EQ(client->sent.size(), 2u);
    EXPECT_EQ(client->sent[0].name(), "FIRMWARE UPDATE");
    EXPECT_EQ(pairsOf(client->sent[0]), (std::vector<KeyValuePair>{{"Size", "0"}}));
    EXPECT_EQ(pairsOf(client->sent[1]), (std::vector<KeyValuePair>{{"Size", "123456"}}));
    events.clear();
    // The Ack reports nothing, as progress comes in blocks from the device. The timeout has no
    // such block to follow, so the handler itself reports status 1.
    client->answer(Status::Ack);
    client->answer(Status::Timeout);
    EXPECT_EQ(events, (std::vector<std::string>{"status 1"})); // a lost request is a failed update
}

// ---- network -----------------------------------------------------------------------------

TEST_F(Handlers, NetworkValuesAndDnsLists)
{
    NetworkBlockHandler h(client);
    Notes<NetworkBlockHandler::Change> n;
    h.setNotification(n.callback());
    const BlockDescription d = h.getBlockDescription();
    // A count of 0 is a legal report, so this flag is needed to tell "none" from "not reported
    // yet".
    EXPECT_FALSE(h.hasInterfaceCount());
    // The count 0 is a first report and thus a change. "zero" is no number and leaves the default
    // interface unreported. The empty text is a readable list without entries, so it is a first
    // report as well.
    receive(d, "NETWORK", {{"Interface Count", "0"}, {"Default Interface", "zero"}, {"Static DNS Servers", ""}});
    ASSERT_EQ(n.sets.size(), 1u);
    EXPECT_EQ(n.sets[0].changes(), (std::vector<NetworkBlockHandler::Change>{
                                       NetworkBlockHandler::InterfaceCountChanged,
                                       NetworkBlockHandler::StaticDnsServersChanged}));
    EXPECT_FALSE(h.hasDefaultInterface());
    // The first list brings the count of change sets to 2, the equal one leaves it there, and the
    // swapped one makes it 3: the order of the servers is part of the value.
    receive(d, "NETWORK", {{"Current DNS Servers", "10.0.0.1, 10.0.0.2"}});
    receive(d, "NETWORK", {{"Current DNS Servers", "10.0.0.1, 10.0.0.2"}});
    EXPECT_EQ(n.sets.size(), 2u);
    receive(d, "NETWORK", {{"Current DNS Servers", "10.0.0.2, 10.0.0.1"}});
    EXPECT_EQ(n.sets.size(), 3u);
    ASSERT_EQ(h.getCurrentDnsServers().size(), 2u);
    EXPECT_EQ(Network::addressToString(h.getCurrentDnsServers()[0]), "10.0.0.2");
    EXPECT_TRUE(client->sent.empty());
}

TEST_F(Handlers, InterfaceDefaultsAndInvalidIndexes)
{
    // Two interfaces mean that 0 and 1 are the valid numbers. An interface without a report starts
    // as dynamic with priority 0.
    NetworkInterfaceBlockHandler h(2, client);
    EXPECT_TRUE(h.getDynamicIP(0));
    EXPECT_EQ(h.getPriority(1), 0u);
    EXPECT_FALSE(h.hasStaticDnsServers(0));
    // Getters outside the range return an empty or false value and do not throw. Interface 5 thus
    // reads as not dynamic, unlike a valid interface without a report.
    EXPECT_EQ(h.getName(2), "");
    EXPECT_EQ(h.getName(-1), "");
    EXPECT_FALSE(h.getDynamicIP(5));
    EXPECT_FALSE(h.validInterfaceNum(2));
    // Setting, applying and resetting an invalid interface do nothing, so callers need no check of
    // their own.
    h.setPriority(2, 1);
    h.apply(2);
    h.reset(-1);
    EXPECT_TRUE(client->sent.empty());
    int calls = 0;
    h.setNotification([&](int, ChangeSet<NetworkInterfaceBlock::Tags>) { ++calls; });
    // A block that changes nothing causes no callback at all, rather than one with an empty change
    // set.
    receive(h.getBlockDescription(0), "NETWORK INTERFACE 0", {});
    EXPECT_EQ(calls, 0);
}

TEST_F(Handlers, InterfaceReportsRecordEachChangedKey)
{
    using T = NetworkInterfaceBlock::Tags;
    NetworkInterfaceBlockHandler h(2, client);
    std::vector<std::pair<int, ChangeSet<T>>> notes;
    h.setNotification([&](int i, ChangeSet<T> c) { notes.emplace_back(i, c); });
    const BlockDescription d1 = h.getBlockDescription(1);
    // The empty MAC address and the unreadable priority are left out. The empty DNS list counts
    // because it is a first report. Name appears twice: it is recorded once, at its first place,
    // and the last text "eth1b" is kept.
    receive(d1, "NETWORK INTERFACE 1",
            {{"Name", "eth1"}, {"MAC Address", ""}, {"Priority", "x"}, {"Static DNS Servers", ""},
             {"Static Addresses", "10.0.0.5/255.0.0.0, 10.0.0.6/255.0.0.0"}, {"Current Gateway", "10.0.0.1"},
             {"Name", "eth1b"}});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, 1);
    EXPECT_EQ(notes[0].second.changes(),
              (std::vector<T>{T::Name, T::StaticDnsServers, T::StaticAddresses, T::CurrentGateway}));
    EXPECT_TRUE(h.hasStaticDnsServers(1));
    EXPECT_EQ(h.getName(1), "eth1b");
    // The description is bound to interface 1, so interface 0 keeps its initial name.
    EXPECT_EQ(h.getName(0), "");
    // The same two address pairs in another order are a change, since lists are compared entry by
    // entry.
    receive(d1, "NETWORK INTERFACE 1", {{"Static Addresses", "10.0.0.6/255.0.0.0, 10.0.0.5/255.0.0.0"}});
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].second.changes(), (std::vector<T>{T::StaticAddresses}));
    receive(d1, "NETWORK INTERFACE 1", {{"Static DNS Servers", ""}, {"Current Gateway", "10.0.0.1"}});
    EXPECT_EQ(notes.size(), 2u);
}

TEST_F(Handlers, InterfaceEditsApplyInFixedKeyOrderOnce)
{
    NetworkInterfaceBlockHandler h(2, client);
    // The edits are made in a different order from the one expected in the block, to show that the
    // sending order does not depend on the calls.
    h.setStaticDnsServers(1, {ip("10.0.0.53")});
    h.setStaticGateway(1, ip("10.0.0.1"));
    h.setDynamicIP(1, false);
    h.setStaticAddresses(1, {{ip("10.0.0.9"), ip("255.255.0.0")}});
    h.setPriority(1, 4);
    h.setPriority(1, 5);
    // The getter shows the last edit before it is sent. The earlier 4 is overwritten and does not
    // go out.
    EXPECT_EQ(h.getPriority(1), 5u);
    h.apply(1);
    // The first apply marked the edits as sent, so the second finds nothing new and sends no
    // block.
    h.apply(1);
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].name(), "NETWORK INTERFACE 1");
    EXPECT_EQ(pairsOf(client->sent[0]), (std::vector<KeyValuePair>{{"Priority", "5"},
                                                                   {"Dynamic IP", "false"},
                                                                   {"Static Addresses", "10.0.0.9/255.255.0.0"},
                                                                   {"Static Gateway", "10.0.0.1"},
                                                                   {"Static DNS Servers", "10.0.0.53"}}));
    // Sent but unconfirmed: still shown.
    EXPECT_FALSE(h.getDynamicIP(1));
    EXPECT_TRUE(h.hasPendingEdits(1));
    // Interface 0 has no edits. Apply then sends nothing at all, not a block without keys.
    h.apply(0);
    EXPECT_EQ(client->sent.size(), 1u);
}

TEST_F(Handlers, AppliedEditsStayUntilTheDeviceReportsThem)
{
    using T = NetworkInterfaceBlock::Tags;
    NetworkInterfaceBlockHandler h(2, client);
    std::vector<ChangeSet<T>> notes;
    h.setNotification([&](int, ChangeSet<T> c) { notes.push_back(c); });
    const BlockDescription d0 = h.getBlockDescription(0);
    receive(d0, "NETWORK INTERFACE 0", {{"Priority", "0"}, {"Dynamic IP", "true"}});
    notes.clear();

    h.setPriority(0, 1);
    h.setDynamicIP(0, false);
    h.apply(0);
    // The Ack only says that the block was accepted, not which values hold now. The edits stay
    // shown and no callback runs until a report comes.
    client->answer(Status::Ack);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(h.getPriority(0), 1u);
    // The device reports the priority it took and kept addressing dynamic.
    receive(d0, "NETWORK INTERFACE 0", {{"Priority", "1"}, {"Dynamic IP", "true"}});
    EXPECT_FALSE(h.hasPendingEdits(0));
    EXPECT_EQ(h.getPriority(0), 1u);
    EXPECT_TRUE(h.getDynamicIP(0));
    ASSERT_EQ(notes.size(), 1u);
    // Priority is listed because the device went from 0 to 1. Dynamic IP is listed although the
    // device said true before and after: the shown value falls back from the edited false to true,
    // and listeners must learn of it.
    EXPECT_EQ(notes[0].changes(), (std::vector<T>{T::Priority, T::DynamicIP}));
    EXPECT_FALSE(notes[0].failed());
}

TEST_F(Handlers, ReportBeforeTheAckAlsoSettlesTheEdit)
{
    using T = NetworkInterfaceBlock::Tags;
    NetworkInterfaceBlockHandler h(1, client);
    std::vector<ChangeSet<T>> notes;
    h.setNotification([&](int, ChangeSet<T> c) { notes.push_back(c); });
    const BlockDescription d0 = h.getBlockDescription(0);
    h.setPriority(0, 3);
    h.setStaticGateway(0, ip("10.9.9.9"));
    h.apply(0);
    // An equal report confirms at once; an other one waits for the answer.
    receive(d0, "NETWORK INTERFACE 0", {{"Priority", "3"}, {"Static Gateway", "10.0.0.1"}});
    // While no answer has come, the report may describe the state before the device handled the
    // edit. The edited gateway therefore stays shown.
    EXPECT_EQ(Network::addressToString(h.getStaticGateway(0)), "10.9.9.9");
    client->answer(Status::Ack);
    EXPECT_FALSE(h.hasPendingEdits(0));
    EXPECT_EQ(Network::addressToString(h.getStaticGateway(0)), "10.0.0.1");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].changes(), (std::vector<T>{T::StaticGateway}));
}

TEST_F(Handlers, RefusedApplyDropsTheEditsAndNotifiesAFailure)
{
    using T = NetworkInterfaceBlock::Tags;
    NetworkInterfaceBlockHandler h(2, client);
    std::vector<std::pair<int, ChangeSet<T>>> notes;
    h.setNotification([&](int i, ChangeSet<T> c) { notes.emplace_back(i, c); });
    receive(h.getBlockDescription(1), "NETWORK INTERFACE 1", {{"Priority", "0"}});
    notes.clear();

    h.setPriority(1, 9);
    // An empty list is an edit like others: it asks the device to have no static servers.
    h.setStaticDnsServers(1, {});
    h.apply(1);
    client->answer(Status::Nak);
    // One refused block gives one notification, which names both of its edits in the order of
    // their keys.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, 1);
    EXPECT_EQ(notes[0].second.changes(), (std::vector<T>{T::Priority, T::StaticDnsServers}));
    EXPECT_EQ(notes[0].second.failure(), Status::Nak);
    EXPECT_EQ(h.getPriority(1), 0u);
    EXPECT_FALSE(h.hasPendingEdits(1));

    // An edit made while the block was on its way survives the refusal of the older one.
    h.setPriority(1, 7);
    h.apply(1);
    // The 7 is on its way when 8 replaces it. The timeout ends only the older edit, so 8 stays
    // shown and still waits for an apply.
    h.setPriority(1, 8);
    client->answer(Status::Timeout);
    EXPECT_EQ(notes.back().second.failure(), Status::Timeout);
    EXPECT_EQ(h.getPriority(1), 8u);
    h.apply(1);
    // The blocks are the refused pair, the timed-out 7, and now the 8.
    ASSERT_EQ(client->sent.size(), 3u);
    EXPECT_EQ(pairsOf(client->sent[2]), (std::vector<KeyValuePair>{{"Priority", "8"}}));
}

TEST_F(Handlers, ResetDropsEditsAndNotifiesOnce)
{
    using T = NetworkInterfaceBlock::Tags;
    NetworkInterfaceBlockHandler h(2, client);
    std::vector<std::pair<int, ChangeSet<T>>> notes;
    h.setNotification([&](int i, ChangeSet<T> c) { notes.emplace_back(i, c); });
    // Without edits there is nothing to drop, so reset does not notify.
    h.reset(0);
    EXPECT_TRUE(notes.empty());
    h.setPriority(0, 5);
    EXPECT_EQ(h.getPriority(0), 5u);
    // A report while the edit is pending updates the device's value but the edit stays shown.
    receive(h.getBlockDescription(0), "NETWORK INTERFACE 0", {{"Priority", "2"}});
    EXPECT_EQ(h.getPriority(0), 5u);
    // The report notifies although the shown 5 did not move, because the device's own value is
    // new.
    ASSERT_EQ(notes.size(), 1u);
    // Dropping the edit uncovers the reported 2. Reset acts only on this side and sends nothing.
    h.reset(0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].first, 0);
    EXPECT_EQ(notes[1].second.changes(), (std::vector<T>{T::Priority}));
    EXPECT_EQ(h.getPriority(0), 2u);
    EXPECT_TRUE(client->sent.empty());
}

TEST_F(Handlers, PreferredInterfaceGoesOutAsTwoBlocks)
{
    NetworkInterfaceBlockHandler h(2, client);
    const int preferred = 1;
    // Interface 0 already shows priority 0, but the device has not reported it. The edit is
    // therefore still sent and not skipped as equal.
    h.setPriority(0, preferred == 0 ? 1 : 0);
    h.apply(0);
    h.setPriority(1, preferred == 1 ? 1 : 0);
    h.apply(1);
    ASSERT_EQ(client->sent.size(), 2u);
    EXPECT_EQ(client->sent[0].name(), "NETWORK INTERFACE 0");
    EXPECT_EQ(pairsOf(client->sent[0]), (std::vector<KeyValuePair>{{"Priority", "0"}}));
    EXPECT_EQ(client->sent[1].name(), "NETWORK INTERFACE 1");
    EXPECT_EQ(pairsOf(client->sent[1]), (std::vector<KeyValuePair>{{"Priority", "1"}}));
}
