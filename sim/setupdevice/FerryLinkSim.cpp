// The simulated device's Ferry Link face: the six blocks of its own, what it reports and what
// it applies.
#include "SimSetupDevice.h"

#include "AdministrationBlock.h"
#include "CommonBlocks.h"
#include "InternetStatusBlock.h"
#include "ReferenceBlock.h"
#include "StreamSettingsBlock.h"
#include "StreamStatusBlock.h"
#include "StreamXMLBlock.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace SetupSim {

using namespace BlockProtocol;
using namespace Protocols;

namespace {

[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error(why);
}

template <typename T>
std::string valueOf(const Block* b, const std::string& key)
{
    if (!b)
        return {};
    for (const auto& kv : b->keyValues()) {
        if (StringUtils::stringCompareCaseInsensitive(kv.first, key))
            return kv.second;
    }
    return {};
}

} // namespace

bool SimSetupDevice::isFerryLinkBlockName(const std::string& name) const
{
    if (!m_ferryLink)
        return false;
    static const char* const kNames[] = {"ADMINISTRATION", "INTERNET STATUS", "REFERENCE",
                                         "STREAM SETTINGS", "STREAM STATE",    "STREAM XML"};
    for (const char* n : kNames) {
        if (StringUtils::stringCompareCaseInsensitive(name, n))
            return true;
    }
    return false;
}

std::string SimSetupDevice::defaultStreamXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<streaming>\n"
           "\t<service>\n"
           "\t\t<name>Ferry Link Sim</name>\n"
           "\t\t<servers>\n"
           "\t\t\t<server group=\"Primary\">\n"
           "\t\t\t\t<name>Local</name>\n"
           "\t\t\t\t<url>rtmp://192.168.10.60:1935/live</url>\n"
           "\t\t\t</server>\n"
           "\t\t\t<server name=\"Backup\" url=\"rtmp://192.168.10.61:1935/live\"/>\n"
           "\t\t</servers>\n"
           "\t\t<profiles>\n"
           "\t\t\t<profile>\n"
           "\t\t\t\t<name>Streaming High</name>\n"
           "\t\t\t\t<config resolution=\"1080p\" fps=\"60\">\n"
           "\t\t\t\t\t<bitrate>9000000</bitrate>\n"
           "\t\t\t\t\t<audio-bitrate>128000</audio-bitrate>\n"
           "\t\t\t\t\t<keyframe-interval>2</keyframe-interval>\n"
           "\t\t\t\t</config>\n"
           "\t\t\t</profile>\n"
           "\t\t</profiles>\n"
           "\t</service>\n"
           "</streaming>\n";
}

void SimSetupDevice::setStreamState(const std::string& status, const std::string& videoMode, int videoBitrate,
                                    int audioBitrate, bool report)
{
    Block b = StreamStatusBlock::block();
    b.addKeyValue("Status", status);
    b.addKeyValue("Video Mode", videoMode);
    b.addKeyValue("Video Bitrate", std::to_string(videoBitrate));
    b.addKeyValue("Audio Bitrate", std::to_string(audioBitrate));
    setStateBlock(b);
    if (report)
        sendToClients(b);
}

void SimSetupDevice::enableFerryLink(const std::string& streamXml)
{
    if (m_ferryLink)
        return;
    m_ferryLink = true;
    m_streamXml = streamXml;
    enableCommonBlocks(1);

    Block identity = IdentityBlock::block();
    identity.addKeyValue("Model", "Ferry Link");
    identity.addKeyValue("Label", "Ferry Link Sim");
    identity.addKeyValue("Unique ID", "464c4e4b0001");
    setStateBlock(identity);

    // A Ferry Link names its locales with their encoding.
    Block ui = UISettingsBlock::block();
    ui.addKeyValue("Available Locales", "en_US.UTF-8, de_DE.UTF-8, ja_JP.UTF-8");
    ui.addKeyValue("Current Locale", "en_US.UTF-8");
    ui.addKeyValue("Available Audio Meters", "PPM -20dB, PPM -18dB, VU -20dB, VU -18dB");
    ui.addKeyValue("Current Audio Meter", "VU -18dB");
    setStateBlock(ui);

    Block admin = AdministrationBlock::block();
    admin.addKeyValue(AdministrationBlock::encode(AdministrationBlock::Tags::NetworkAccessEnabled, true));
    setStateBlock(admin);

    Block internet = InternetStatusBlock::block();
    internet.addKeyValue(InternetStatusBlock::encode(InternetStatusBlock::Tags::InternetConnectivityStatus,
                                                     InternetStatusBlock::InternetConnectivityStatus::Testing));
    internet.addKeyValue(InternetStatusBlock::encode(InternetStatusBlock::Tags::PortMappingStatus,
                                                     InternetStatusBlock::PortMappingStatus::NoGateway));
    setStateBlock(internet);

    Block reference = ReferenceBlock::block();
    reference.addKeyValue(ReferenceBlock::encode(ReferenceBlock::Tags::LineOffset, -2));
    reference.addKeyValue(ReferenceBlock::encode(ReferenceBlock::Tags::PixelOffset, 6));
    setStateBlock(reference);

    using S = StreamSettingsBlock::Tags;
    Block settings = StreamSettingsBlock::block();
    settings.addKeyValue(StreamSettingsBlock::encode(S::ServiceName, std::string("Ferry Link Sim")));
    settings.addKeyValue(StreamSettingsBlock::encode(S::StreamKey, std::string("sim-key-0001")));
    settings.addKeyValue(StreamSettingsBlock::encode(
        S::AvailableQualityLevels, std::vector<std::string>{"Streaming High", "Streaming Medium", "Streaming Low"}));
    settings.addKeyValue(StreamSettingsBlock::encode(S::PreferredQualityLevel, std::string("Streaming High")));
    settings.addKeyValue(StreamSettingsBlock::encode(S::StreamMode, StreamSettingsBlock::StreamMode::Internet));
    settings.addKeyValue(StreamSettingsBlock::encode(S::LocalAddress, std::string("192.168.10.77")));
    settings.addKeyValue(StreamSettingsBlock::encode(S::InternetAddress, std::string("203.0.113.10")));
    settings.addKeyValue(StreamSettingsBlock::encode(S::InternetPort, static_cast<unsigned short>(1935)));
    settings.addKeyValue(StreamSettingsBlock::encode(S::TalkbackChannels, StreamSettingsBlock::TalkbackChannels::Off));
    setStateBlock(settings);

    setStreamState("Idle", "Unknown", 0, 0);

    Block xml = StreamXMLBlock::block();
    StreamXMLBlock::encode(xml, m_streamXml);
    setStateBlock(xml);

    addBlockDescription(AdministrationBlock::getDescription(
        [this](std::vector<Tag<AdministrationBlock::Tags>>&& tags, const std::string& name) {
            std::vector<KeyValuePair> updates;
            for (const auto& t : tags) {
                bool v = false;
                AdministrationBlock::decode(t, v);
                updates.push_back(AdministrationBlock::encode(t.tag, v));
            }
            if (!tags.empty() && refusesChange(name))
                refuse("changes refused");
            for (const auto& kv : updates)
                setStateValue(name, kv.first, kv.second);
            reportLater(name);
            return std::vector<Block>();
        }));

    addBlockDescription(InternetStatusBlock::getDescription(
        [this](std::vector<Tag<InternetStatusBlock::Tags>>&& tags, const std::string& name) {
            if (!tags.empty())
                refuse(name + " is read only");
            reportLater(name);
            return std::vector<Block>();
        }));

    addBlockDescription(ReferenceBlock::getDescription(
        [this](std::vector<Tag<ReferenceBlock::Tags>>&& tags, const std::string& name) {
            std::vector<KeyValuePair> updates;
            for (const auto& t : tags) {
                int v = 0;
                if (!ReferenceBlock::decode(t, v))
                    refuse("bad value for " + t.key + ": " + t.value);
                updates.push_back(ReferenceBlock::encode(t.tag, v));
            }
            if (!tags.empty() && refusesChange(name))
                refuse("changes refused");
            for (const auto& kv : updates)
                setStateValue(name, kv.first, kv.second);
            reportLater(name);
            return std::vector<Block>();
        }));

    addBlockDescription(StreamSettingsBlock::getDescription(
        [this](std::vector<Tag<StreamSettingsBlock::Tags>>&& tags, const std::string& name) {
            std::vector<KeyValuePair> updates;
            int generate = 0;
            int detect = 0;
            for (const auto& t : tags) {
                switch (t.tag) {
                case S::ServiceName:
                case S::StreamKey:
                case S::InternetAddress: {
                    std::string v;
                    StreamSettingsBlock::decode(t, v);
                    if (v.empty())
                        refuse("empty value for " + t.key); // the value itself may be a secret
                    updates.push_back(StreamSettingsBlock::encode(t.tag, v));
                    break;
                }
                case S::PreferredQualityLevel: {
                    std::vector<std::string> levels;
                    StreamSettingsBlock::decode(
                        Tag<S>{"", valueOf<S>(stateBlock(name), "Available Quality Levels"), S::AvailableQualityLevels},
                        levels);
                    if (std::find(levels.begin(), levels.end(), t.value) == levels.end())
                        refuse("quality level not offered: " + t.value);
                    updates.push_back(StreamSettingsBlock::encode(t.tag, t.value));
                    break;
                }
                case S::StreamMode: {
                    StreamSettingsBlock::StreamMode v{};
                    if (!StreamSettingsBlock::decode(t, v))
                        refuse("unknown stream mode: " + t.value);
                    updates.push_back(StreamSettingsBlock::encode(t.tag, v));
                    break;
                }
                case S::InternetPort: {
                    unsigned short v = 0;
                    if (!StreamSettingsBlock::decode(t, v) || v == 0)
                        refuse("bad port: " + t.value);
                    updates.push_back(StreamSettingsBlock::encode(t.tag, v));
                    break;
                }
                case S::TalkbackChannels: {
                    StreamSettingsBlock::TalkbackChannels v{};
                    if (!StreamSettingsBlock::decode(t, v))
                        refuse("unknown talkback channels: " + t.value);
                    updates.push_back(StreamSettingsBlock::encode(t.tag, v));
                    break;
                }
                case S::GenerateStreamKey:
                case S::DetectInternetAddress: {
                    bool v = false;
                    StreamSettingsBlock::decode(t, v);
                    if (v)
                        ++(t.tag == S::GenerateStreamKey ? generate : detect);
                    break;
                }
                case S::AvailableQualityLevels:
                case S::LocalAddress:
                    refuse(t.key + " is read only");
                }
            }
            if (!tags.empty() && refusesChange(name))
                refuse("changes refused");
            for (const auto& kv : updates)
                setStateValue(name, kv.first, kv.second);
            if (generate) {
                m_keysGenerated += generate;
                char key[32];
                std::snprintf(key, sizeof key, "sim-key-%04d", m_keysGenerated + 1);
                setStateValue(name, "Stream Key", key);
            }
            if (detect) {
                m_addressDetections += detect;
                setStateValue(name, "Internet Address", "203.0.113." + std::to_string(10 + m_addressDetections));
            }
            reportLater(name);
            return std::vector<Block>();
        }));

    addBlockDescription(StreamStatusBlock::getDescription(
        [this](std::vector<Tag<StreamStatusBlock::Tags>>&& tags, const std::string& name) {
            if (!tags.empty())
                refuse(name + " is read only");
            if (m_faults.refuseStreamState)
                refuse("stream state requests refused");
            const Block* b = stateBlock(name);
            return b ? std::vector<Block>{*b} : std::vector<Block>();
        }));

    addBlockDescription(StreamXMLBlock::getDescription(
        [this](std::vector<StreamXMLBlock::LineTag>&& lines, const std::string&) {
            if (!lines.empty())
                refuse("STREAM XML is read only");
            Block reply = StreamXMLBlock::block();
            StreamXMLBlock::encode(reply, m_streamXml);
            return std::vector<Block>{reply};
        }));
}

} // namespace SetupSim

namespace SetupSim {

void SimSetupDevice::setVersion(const std::string& softwareVersion, const std::string& hardwareVersion)
{
    Block version("VERSION");
    version.addKeyValue("Product ID", "5301");
    if (!hardwareVersion.empty())
        version.addKeyValue("Hardware Version", hardwareVersion);
    version.addKeyValue("Software Version", softwareVersion);
    version.addKeyValue("Software Release", "8.6.5");
    setStateBlock(version);
}

} // namespace SetupSim
