// Bytes from a device through the block decoder into every common-block handler and the Ferry
// Link handlers.
#include "CommonBlocks.h"
#include "FerryLinkBlockHandlers.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class NullClient : public AbstractBlockProtocolClient {
public:
    bool sendBlock(BlockProtocol::Block&&) override { return true; }
    bool sendBlocks(std::vector<BlockProtocol::Block>&&) override { return true; }
    bool sendBlockReportingResult(BlockProtocol::Block&&, SendResultFunction&& onResult) override
    {
        if (onResult)
            onResult(Nak);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto client = std::make_shared<NullClient>();
    EndPreambleBlockHandler prelude;
    IdentityBlockHandler identity(client);
    VersionBlockHandler version;
    NetworkBlockHandler network(client);
    NetworkInterfaceBlockHandler interfaces(2, client);
    UISettingsBlockHandler ui(client);
    ShutdownBlockHandler shutdown(client);
    FirmwareUpdateClientBlockHandler firmware(client);
    firmware.registerCallbacks([](unsigned short) {}, [](Protocols::FirmwareUpdate::Status) {});
    // Edits pending while reports arrive, and a callback that sends.
    interfaces.setPriority(0, 3);
    interfaces.setStaticAddresses(1, {});
    interfaces.apply(1);
    int renames = 0;
    identity.setNotification([&](ChangeSet<IdentityBlockHandler::Change>) {
        if (renames++ < 3)
            identity.setFriendlyName("x");
    });

    AdministrationBlockHandler administration(client);
    InternetStatusBlockHandler internet(client);
    ReferenceBlockHandler reference(client);
    StreamSettingsBlockHandler settings(client);
    StreamStatusBlockHandler status(client);
    StreamXMLBlockHandler xml(client);
    // Subscribers that send from inside a dispatch, and one that removes itself.
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change>) {
        settings.setStreamKey("k");
        settings.setInternetPort(1);
    });
    unsigned long once = 0;
    once = reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) {
        reference.removeNotification(once);
        reference.setLineOffset(reference.getLineOffset() + 1);
    });
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change>) { status.refresh(); });
    xml.setNotification([&] { xml.requestXMLStream(); });
    administration.setNotification([&](ChangeSet<AdministrationBlockHandler::Change>) {
        administration.setNetworkAccessEnabled(!administration.getNetworkAccessEnabled());
    });
    internet.setNotification([](ChangeSet<InternetStatusBlockHandler::Change>) {});

    std::vector<BlockProtocol::BlockDescription> d{prelude.getBlockDescription(), identity.getBlockDescription(),
                                                   version.getBlockDescription(),  network.getBlockDescription(),
                                                   ui.getBlockDescription(),       shutdown.getBlockDescription(),
                                                   firmware.getBlockDescription(), interfaces.getBlockDescription(0),
                                                   interfaces.getBlockDescription(1),
                                                   administration.getBlockDescription(),
                                                   internet.getBlockDescription(),
                                                   reference.getBlockDescription(),
                                                   settings.getBlockDescription(),
                                                   status.getBlockDescription(),
                                                   xml.getBlockDescription()};
    BlockProtocol::BlockDecoder decoder;
    std::vector<BlockProtocol::Block> blocks;
    decoder.decode(BlockProtocol::ByteVector(data, data + size),
                   [&d](const std::string& name, bool colon, BlockProtocol::Block::Format& format) {
                       bool matched = false;
                       return BlockProtocol::acceptByDescriptions(d, name, colon, format, matched);
                   },
                   blocks);
    for (auto& b : blocks) {
        BlockProtocol::Captures captures;
        if (const auto* description = BlockProtocol::findDescription(d, b.name(), captures))
            description->decode(b, captures, BlockProtocol::ClientInfo());
    }
    interfaces.apply(0);
    interfaces.reset(1);
    return 0;
}
