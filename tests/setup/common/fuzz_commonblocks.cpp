// Bytes from a device through the block decoder into every common-block handler, the Ferry
// Link handlers and the switcher's handlers.
#include "CommonBlocks.h"
#include "FerryLinkBlockHandlers.h"
#include "IxorSwitcherBlockHandlers.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Stands in for the link to a device so that handlers can send while blocks are dispatched to
// them. Plain sends succeed and drop the block; a reporting send calls back with Nak before it
// returns, so a handler gets its refusal while still inside its own send call, and subscribers
// told of it can start further sends from there.
class NullClient : public AbstractBlockProtocolClient {
public:
    bool sendBlock(BlockProtocol::Block&&) override { return true; }
    bool sendBlocks(std::vector<BlockProtocol::Block>&&) override { return true; }
    bool sendBlockReportingResult(BlockProtocol::Block&&, SendResultFunction&& onResult) override
    {
        // A sender may pass no callback, and calling an empty std::function throws.
        if (onResult)
            onResult(Nak);
        return true;
    }
};

} // namespace

// Builds new handlers for each input, so nothing carries over between runs. The input is decoded
// first, then each decoded block goes to the handler whose description matches its name; the
// subscribers registered before that read state back and send again from within the dispatch.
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
    // Applies interface 1 before a report has arrived, while the priority set on interface 0 stays
    // pending through the whole dispatch until the apply near the end.
    interfaces.apply(1);
    int renames = 0;
    identity.setNotification([&](ChangeSet<IdentityBlockHandler::Change>) {
        // The count goes up before the send, so a notification raised from inside setFriendlyName
        // sees the higher value and the nesting ends after three renames.
        if (renames++ < 3)
            identity.setFriendlyName("x");
    });

    AdministrationBlockHandler administration(client);
    InternetStatusBlockHandler internet(client);
    ReferenceBlockHandler reference(client);
    StreamSettingsBlockHandler settings(client);
    StreamStatusBlockHandler status(client);
    StreamXMLBlockHandler xml(client);
    // Subscribers that send from inside a dispatch, and one that removes itself. A refusal is
    // told to the subscribers too (this client refuses at once), so the senders stop after a few.
    int settingsSends = 0;
    settings.setNotification([&](ChangeSet<StreamSettingsBlockHandler::Change>) {
        // Counts at entry for the same reason: notifications 1 to 3 make two sends apiece, and
        // later ones return at once.
        if (settingsSends++ >= 3)
            return;
        settings.setStreamKey("k");
        settings.setInternetPort(1);
    });
    // Declared ahead of the lambda, which captures it by reference: the id is known only once
    // setNotification has returned.
    unsigned long once = 0;
    once = reference.setNotification([&](ChangeSet<ReferenceBlockHandler::Change>) {
        // The next statement still uses the captures after this removal, so the callable has to
        // outlive its own deregistration until the call ends.
        reference.removeNotification(once);
        reference.setLineOffset(reference.getLineOffset() + 1);
    });
    status.setNotification([&](ChangeSet<StreamStatusBlockHandler::Change>) { status.refresh(); });
    xml.setNotification([&] { xml.requestXMLStream(); });
    int administrationSends = 0;
    administration.setNotification([&](ChangeSet<AdministrationBlockHandler::Change>) {
        if (administrationSends++ < 3)
            administration.setNetworkAccessEnabled(!administration.getNetworkAccessEnabled());
    });
    internet.setNotification([](ChangeSet<InternetStatusBlockHandler::Change>) {});

    IxorMiniPanelSettingsBlockHandler panel(client);
    IxorSwitcherDeviceBlockHandler device(client);
    LanguageBlockHandler language(client);
    RecordAndStreamBlockHandler recordAndStream(client);
    // Readers of what changed, as the connected device reads them.
    size_t seen = 0;
    panel.setNotification([&](ChangeSet<IxorMiniPanelSettingsBlockHandler::Change> c) {
        seen += c.size() + panel.getSwitchingMode() + panel.getButtonLedBacklightLevel();
    });
    device.setNotification([&](ChangeSet<IxorSwitcherDeviceBlockHandler::Change>) {
        seen += device.getLabel().size() + UuidUtil::toQUuid(device.getUniqueId()).isNull();
    });
    language.setNotification([&](ChangeSet<LanguageBlockHandler::Change>) {
        const auto& list = language.getSupportedLanguages();
        // Index and list are read separately and may disagree, so the index is checked first; an
        // empty list fails the check for any index.
        if (language.getCurrentLanguageIndex() < list.size())
            seen += list[language.getCurrentLanguageIndex()].size();
    });
    recordAndStream.setNotification([&](ChangeSet<RecordAndStreamBlockHandler::Change>) { seen += recordAndStream.getIsRecording(); });

    // Both the accept callback and the later lookup use this list. The interfaces handler supplies
    // two entries, one per index it was built with.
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
                                                   xml.getBlockDescription(),
                                                   panel.getBlockDescription(),
                                                   device.getBlockDescription(),
                                                   language.getBlockDescription(),
                                                   recordAndStream.getBlockDescription()};
    BlockProtocol::BlockDecoder decoder;
    std::vector<BlockProtocol::Block> blocks;
    // The whole input goes in as one chunk; an empty input gives an empty vector and no blocks.
    decoder.decode(BlockProtocol::ByteVector(data, data + size),
                   [&d](const std::string& name, bool colon, BlockProtocol::Block::Format& format) {
                       // The call needs this flag, but nothing reads it here: the decoder gets
                       // just the return value and the format.
                       bool matched = false;
                       return BlockProtocol::acceptByDescriptions(d, name, colon, format, matched);
                   },
                   blocks);
    // The decoder's error state is not consulted, so blocks finished before a cap was hit are
    // dispatched as well.
    for (auto& b : blocks) {
        BlockProtocol::Captures captures;
        // The lookup fills captures for the decode that follows, and a block without a description
        // is skipped.
        if (const auto* description = BlockProtocol::findDescription(d, b.name(), captures))
            description->decode(b, captures, BlockProtocol::ClientInfo());
    }
    // Now the pending edit meets whatever state the reports left behind, and interface 1 is reset
    // after it was applied earlier.
    interfaces.apply(0);
    interfaces.reset(1);
    // Makes the result depend on seen, so the values read in the callbacks are used.
    return seen == size_t(-1) ? 1 : 0;
}
