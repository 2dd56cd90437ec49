// The Ferry Link handlers against the simulated Ferry Link on loopback: the prelude fills them,
// changes reach the device and come back as its reports, requests bring the stream state and
// the streaming document.
#include "CommonBlocks.h"
#include "FerryLinkBlockHandlers.h"
#include "BlockProtocolClient.h"
#include "Loop.h"
#include "SimSetupDevice.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

using namespace BlockProtocol;
using namespace Protocols;
using testloop::waitUntil;

namespace {


// Runs a simulated device and a real client in one process, joined over loopback, with the
// handlers under test registered on that client. A test calls connect() first, which returns once
// the prelude has filled the handlers' caches; it then calls a setter or a request and waits on a
// notification or a cached value before checking. The handlers share the one client, so their
// blocks travel over the same connection. Tests reach into the simulated device directly, both to
// prepare its state and to see what arrived there.
class FerryLinkDevice : public testing::Test {
protected:
    void SetUp() override { testloop::app(); }

    void connect(const std::string& document = SetupSim::SimSetupDevice::defaultStreamXml())
    {
        device.enableFerryLink(document);
        // Port 0 lets the system choose a free port, which is why the client below connects to
        // device.port() and not to a fixed number.
        ASSERT_TRUE(device.start(0));
        // Set before the client starts, so that the end of the prelude can't arrive before there
        // is something to count it.
        prelude.setNotification([this] { ++preludes; });
        // The twelve blocks a Ferry Link connection takes, and the end of the prelude.
        std::vector<BlockDescription> descriptions{
            administration.getBlockDescription(), identity.getBlockDescription(),   internet.getBlockDescription(),
            network.getBlockDescription(),        interfaces.getBlockDescription(0), reference.getBlockDescription(),
            shutdown.getBlockDescription(),       settings.getBlockDescription(),   status.getBlockDescription(),
            xml.getBlockDescription(),            ui.getBlockDescription(),         version.getBlockDescription(),
            prelude.getBlockDescription()};
        // The descriptions tie incoming blocks to the handlers, so a handler missing from the list
        // would keep its initial values and the checks on it would fail.
        client->start(testloop::connectToDevice(device.port()), std::move(descriptions));
        ASSERT_TRUE(client->isRunning());
        // The handlers are filled while this wait runs; getters read before it returns may still
        // give initial values.
        ASSERT_TRUE(waitUntil([this] { return preludes == 1; }));
    }

    // GoogleTest calls this after a failed assertion in the test body too, so the client is
    // stopped before the members are destroyed.
    void TearDown() override { client->stop(); }

    SetupSim::SimSetupDevice device{"1.0"};
    // Declared ahead of the handlers because their initializers take this pointer and members are
    // built in declaration order; moving it below them would hand them an unconstructed pointer.
    std::shared_ptr<BlockProtocolClient> client = std::make_shared<BlockProtocolClient>();
    EndPreambleBlockHandler prelude;
    AdministrationBlockHandler administration{client};
    IdentityBlockHandler identity{client};
    InternetStatusBlockHandler internet{client};
    NetworkBlockHandler network{client};
    // The 1 is the number of interfaces; a single interface is then addressed by index 0, as in
    // getBlockDescription(0) and getName(0).
    NetworkInterfaceBlockHandler interfaces{1, client};
    ReferenceBlockHandler reference{client};
    ShutdownBlockHandler shutdown{client};
    StreamSettingsBlockHandler settings{client};
    StreamStatusBlockHandler status{client};
    StreamXMLBlockHandler xml{client};
    UISettingsBlockHandler ui{client};
    VersionBlockHandler version;
    int preludes = 0;
};

// Writes the document to a temporary file and has xmllint parse it, giving back the reason for a
// failure; an empty string means the document is well-formed. The run is bounded by a limit of
// 10000.
std::string xmllint(const std::string& document)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("stream.xml").toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path) << document;
    return outsidetool::run("xmllint", {"--noout", QString::fromStdString(path)}, outsidetool::within(10000)).why;
}

// A realistic streaming-service document: many services with servers and profiles.
std::string servicesDocument(int services)
{
    // Each service adds 29 lines: 3 to open it, 4 servers of 4 lines, and 10 for the profile and
    // the closing tags. With 3 lines around them, 100 services make 2903 lines and 150 make 4353,
    // on either side of the 4096-line cap. Changing the layout here moves both tests that rely on
    // this.
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<streaming>\n";
    for (int i = 0; i < services; ++i) {
        s << "\t<service>\n\t\t<name>Service " << i << "</name>\n\t\t<servers>\n";
        for (int j = 0; j < 4; ++j)
            s << "\t\t\t<server>\n\t\t\t\t<name>Region " << j << "</name>\n\t\t\t\t<url>rtmp://ingest-" << j
              << ".example.net/live/" << i << "</url>\n\t\t\t</server>\n";
        s << "\t\t</servers>\n\t\t<profiles>\n\t\t\t<profile>\n\t\t\t\t<name>High</name>\n"
             "\t\t\t\t<config resolution=\"1080p\" fps=\"60\">\n\t\t\t\t\t<bitrate>9000000</bitrate>\n"
             "\t\t\t\t</config>\n\t\t\t</profile>\n\t\t</profiles>\n\t</service>\n";
    }
    s << "</streaming>\n";
    return s.str();
}

} // namespace

TEST_F(FerryLinkDevice, ThePreludeFillsAllSixHandlers)
{
    connect();
    EXPECT_TRUE(administration.getNetworkAccessEnabled());
    EXPECT_EQ(internet.getInternetConnectivityStatus(), InternetStatusBlock::InternetConnectivityStatus::Testing);
    EXPECT_EQ(internet.getPortMappingStatus(), InternetStatusBlock::PortMappingStatus::NoGateway);
    EXPECT_EQ(reference.getLineOffset(), -2);
    EXPECT_EQ(reference.getPixelOffset(), 6);
    EXPECT_EQ(settings.getServiceName(), "Ferry Link Sim");
    // The key is checked just for being there, since its value is the simulated device's own
    // choice.
    EXPECT_FALSE(settings.getStreamKey().empty());
    EXPECT_EQ(settings.getAvailableQualityLevels(),
              (std::vector<std::string>{"Streaming High", "Streaming Medium", "Streaming Low"}));
    EXPECT_EQ(settings.getPreferredQualityLevel(), "Streaming High");
    EXPECT_EQ(settings.getStreamMode(), StreamSettingsBlock::StreamMode::Internet);
    EXPECT_EQ(settings.getLocalAddress(), "192.168.10.77");
    EXPECT_EQ(settings.getInternetPort(), 1935);
    EXPECT_EQ(settings.getTalkbackChannels(), StreamSettingsBlock::TalkbackChannels::Off);
    EXPECT_EQ(status.getStatus(), StreamStatusBlock::Status::Idle);
    EXPECT_EQ(xml.getXMLStream(), SetupSim::SimSetupDevice::defaultStreamXml());
    EXPECT_EQ(identity.getFriendlyName(), "Ferry Link Sim");
    EXPECT_EQ(interfaces.getName(0), "eth0");
}

TEST_F(FerryLinkDevice, ASetterReachesTheDeviceAndTheCacheFollowsItsReport)
{
    connect();
    std::vector<ChangeSet<StreamSettingsBlockHandler::Change>> notes;
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change> c) { notes.push_back(c); });
    settings.setTalkbackChannels(StreamSettingsBlock::TalkbackChannels::Channels3And4);
    // The setter sends without touching the cache, so the old value must still be there until the
    // loop runs and the device's report comes in.
    EXPECT_EQ(settings.getTalkbackChannels(), StreamSettingsBlock::TalkbackChannels::Off);
    ASSERT_TRUE(waitUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(notes[0].changes(),
              (std::vector<StreamSettingsBlockHandler::Change>{StreamSettingsBlockHandler::TalkbackChannelsChanged}));
    EXPECT_EQ(settings.getTalkbackChannels(), StreamSettingsBlock::TalkbackChannels::Channels3And4);
    EXPECT_EQ(device.stateValue("STREAM SETTINGS", "Talkback Channels"), "3 & 4");
    const Block sent = device.received().back();
    EXPECT_EQ(sent.name(), "STREAM SETTINGS");
    // A change carries just the key that was set, not the whole settings block.
    EXPECT_EQ(sent.keyValues(), (std::vector<KeyValuePair>{{"Talkback Channels", "3 & 4"}}));

    // A request: a new key comes back, the request key itself is never cached.
    const std::string oldKey = settings.getStreamKey();
    // Cleared so that the next wait can't be satisfied by the talkback note.
    notes.clear();
    settings.generateStreamKey();
    ASSERT_TRUE(waitUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(device.streamKeysGenerated(), 1);
    EXPECT_NE(settings.getStreamKey(), oldKey);
    EXPECT_TRUE(notes[0].contains(StreamSettingsBlockHandler::StreamKeyChanged));

    bool referenceChanged = false;
    reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) { referenceChanged = true; });
    reference.setPixelOffset(-40);
    ASSERT_TRUE(waitUntil([&] { return referenceChanged; }));
    EXPECT_EQ(reference.getPixelOffset(), -40);
    // Setting one offset must leave the other at its prelude value.
    EXPECT_EQ(reference.getLineOffset(), -2);
}

TEST_F(FerryLinkDevice, AStreamStateRefreshReportsStatusModeAndBothBitrates)
{
    connect();
    std::vector<ChangeSet<StreamStatusBlockHandler::Change>> notes;
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change> c) { notes.push_back(c); });
    // Changes the simulated device alone; the test then asks for the state with refresh().
    device.setStreamState("streaming", "1080p59.94", 12000000, 128000);
    status.refresh();
    ASSERT_TRUE(waitUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(status.getStatus(), StreamStatusBlock::Status::Streaming);
    EXPECT_EQ(status.getVideoMode(), StreamStatusBlock::VideoMode::Mode1080p59_94);
    EXPECT_EQ(status.getVideoBitrate(), 12000000);
    EXPECT_EQ(status.getAudioBitrate(), 128000);
    // Status, video mode and the two bitrates arrive together as one note with four changes.
    EXPECT_EQ(notes[0].size(), 4u);
}

TEST_F(FerryLinkDevice, AStreamXmlRequestBringsBackTheStoredDocumentUnchanged)
{
    connect();
    const std::string document = servicesDocument(100); // about 2900 lines, 100 services
    // Replaces the document after the prelude, so the cache still holds the default one and a
    // match below proves the request fetched it.
    device.setStreamXml(document);
    int calls = 0;
    xml.setNotification([&] { ++calls; });
    xml.requestXMLStream();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(xml.getXMLStream(), document);
    EXPECT_EQ(xmllint(xml.getXMLStream()), "");
}

// The client's decoder caps a block at 4096 lines and 1 MiB: a larger document is refused,
// the cached one stays.
TEST_F(FerryLinkDevice, ADocumentBeyondTheDecoderCapsIsRefused)
{
    connect();
    const std::string before = xml.getXMLStream();
    device.setStreamXml(servicesDocument(150)); // about 4400 lines
    int calls = 0;
    xml.setNotification([&] { ++calls; });
    xml.requestXMLStream();
    // Ends on either outcome: a refusal shows as the client no longer running, while a document
    // wrongly accepted raises calls and fails the next check without waiting for the timeout.
    ASSERT_TRUE(waitUntil([&] { return !client->isRunning() || calls > 0; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(xml.getXMLStream(), before);
}

// A refused value is told as its change with the failure, the cache still the device's, so that
// a control shows the device's value again; the value taken comes with the device's report.
TEST_F(FerryLinkDevice, RefusedValuesLeaveTheCacheAsTheDeviceReportedIt)
{
    connect();
    std::vector<ChangeSet<StreamSettingsBlockHandler::Change>> notes;
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change> changes) { notes.push_back(changes); });
    settings.setPreferredQualityLevel("Streaming Ultra"); // not offered: the device refuses it
    // Sent second on purpose: once this port is reported back, the answer to the refused value
    // before it has been handled too. 1936 differs from the prelude's 1935, so the wait can't pass
    // early.
    settings.setInternetPort(1936);
    ASSERT_TRUE(waitUntil([&] { return settings.getInternetPort() == 1936; }));
    EXPECT_EQ(settings.getPreferredQualityLevel(), "Streaming High");
    EXPECT_EQ(device.stateValue("STREAM SETTINGS", "Preferred Quality Level"), "Streaming High");
    ASSERT_FALSE(notes.empty());
    // The refusal comes first and names the property whose value was refused, although its cached
    // value never changed; the accepted port is the last note.
    EXPECT_TRUE(notes.front().contains(StreamSettingsBlockHandler::PreferredQualityLevelChanged));
    EXPECT_EQ(notes.front().failure(),
              std::optional<AbstractBlockProtocolClient::SendStatus>(AbstractBlockProtocolClient::Nak));
    EXPECT_EQ(notes.back(),
              ChangeSet<StreamSettingsBlockHandler::Change>{StreamSettingsBlockHandler::InternetPortChanged});
}
