#pragma once

#include "BlockProtocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace SetupSim {

using BlockProtocol::Block;
using BlockProtocol::Port;

// What the device does wrong on purpose. Changes apply to the next bytes sent or received.
struct Faults {
    int answerDelayMs = 0;      // each ACK/NAK (and what follows it) waits this long
    bool dropAnswers = false;   // no ACK/NAK at all
    bool nakEverything = false; // NAK where an ACK was due
    bool byteByByte = false;    // every byte in a write of its own
    bool crlf = false;          // CR LF line ends
    int closeAfterBlocks = -1;  // close the connection once this many blocks arrived (-1: never)
    bool refuseChanges = false; // refuse (NAK) every change of a setting, apply nothing
    std::string refuseBlock;    // refuse changes to this block alone (any case)
    std::string closeAfterBlock; // close the connection once a block of this name arrived (any case)
    // Close the connection once, at the first change (a block with keys) of this name that
    // arrives; cleared when it fires, so the next connection takes the same change.
    std::string closeOnSaveBlock;
    int closeInOpening = 0; // the next this many connections close before their prelude ends
    // The next this many connections never get their prelude; blocks are answered as usual.
    int withholdPrelude = 0;
    // A close for a named block (closeAfterBlock, closeOnSaveBlock) comes before the block's
    // answer: the device has applied it, the host never hears so.
    bool loseAnswerAtClose = false;
    // The close for a named block comes at this arrival of it on a connection (1: the first),
    // counting changes only for closeOnSaveBlock: a cut after a block sent again, as an undo.
    int closeAtArrival = 1;
    // After a close for a named block, every new connection is hung up at once for this long, as
    // by a device that reboots (0: served at once).
    int awayAfterCloseMs = 0;
    bool mute = false;          // send nothing at all (a connection accepted meanwhile never gets its preamble)
    // A Ferry Link that refuses (NAK) every request for its STREAM STATE and leaves the block out
    // of the opening of a connection: it never tells its stream state.
    bool refuseStreamState = false;
};

struct TranscriptEntry {
    enum Direction { Received, Sent };
    Direction direction;
    int connection; // 1 for the first accepted connection, 2 for the next, ...
    Block block;
};

class SimSetupDevice;

// Wraps an accepted connection: records both directions and applies the faults to writes.
class FaultyConnection : public BlockProtocol::TCPConnection {
public:
    FaultyConnection(std::unique_ptr<BlockProtocol::TCPConnection>&& inner, SimSetupDevice& device, int id);
    ~FaultyConnection() override;

    void close() override { m_inner->close(); }
    bool isClosed() const override { return m_inner->isClosed(); }
    void setDataReceivedCallback(const DataReceivedCallback& callback) override;
    void setConnectionClosedCallback(const ConnectionClosedCallback& callback) override;
    bool sendData(const BlockProtocol::ByteVector& data) override { return sendData(data.data(), data.size()); }
    bool sendData(const char* data, size_t length) override;
    bool sendData(const std::string& data) override { return sendData(data.data(), data.size()); }
    uint32_t getIpV4SourceAddress() const override { return m_inner->getIpV4SourceAddress(); }

    // Bytes that bypass the transcript and the answer faults (garbage, oversize lines).
    void sendRaw(const std::string& bytes);
    // The device continues after freeze(): what arrived meanwhile is taken, in order, then a
    // close that came meanwhile.
    void thaw();

private:
    void enqueue(std::string bytes, int delayMs);
    void flush();
    // Closes once what is queued has gone out; sends nothing after that.
    void closeWhenFlushed();

    std::unique_ptr<BlockProtocol::TCPConnection> m_inner;
    SimSetupDevice& m_device;
    int m_id;
    BlockProtocol::BlockDecoder m_inLog;
    BlockProtocol::BlockDecoder m_outLog;
    int m_blocksReceived = 0;
    int m_namedArrivals = 0; // blocks of the name a close waits for, on this connection
    bool m_closing = false;
    bool m_withholding = false; // the prelude of this connection is not sent
    bool m_silenced = false;    // a close is due: nothing more goes out
    std::deque<std::pair<std::string, qint64>> m_outgoing;
    // While the device is frozen: the bytes received, and whether the peer closed.
    DataReceivedCallback m_received;
    ConnectionClosedCallback m_closed;
    std::vector<BlockProtocol::ByteVector> m_frozenIn;
    bool m_closedFrozen = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // goes with this object
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// A simulated block-protocol device on 127.0.0.1: sends the preamble and its state blocks,
// answers every block, and keeps a transcript of both directions.
class SimSetupDevice {
public:
    static constexpr Port kDefaultPort = 9977;

    explicit SimSetupDevice(const std::string& version = "1.0");
    ~SimSetupDevice();

    // The loopback address listened on (host order, 127.0.0.1 unless set before start()).
    void setAddress(uint32_t address) { m_address = address; }
    uint32_t address() const { return m_address; }
    // Listens on the address; port 0 picks an ephemeral one.
    bool start(Port port = 0);
    void stop();
    Port port() const;
    size_t connectionCount() const;

    Faults& faults() { return m_faults; }
    // As a device process stopped (SIGSTOP) and continued: while frozen nothing is read, answered
    // or sent and no new connection is served (each waits, as in the listen queue); thaw takes
    // what arrived meanwhile in order (a block whose sender has hung up since is still applied),
    // then serves the connections that waited.
    void freeze() { m_frozen = true; }
    void thaw();
    bool frozen() const { return m_frozen; }

    // Replaces the state block of the same name (any letter case), or adds it.
    void setStateBlock(const Block& block);
    const std::vector<Block>& stateBlocks() const { return m_state; }
    const Block* stateBlock(const std::string& name) const;
    // Value of a key of a state block, or empty.
    std::string stateValue(const std::string& block, const std::string& key) const;

    // More blocks the device understands (tried before the state blocks).
    void addBlockDescription(const BlockProtocol::BlockDescription& description);

    // Makes the device speak the common blocks: it reports IDENTITY, VERSION, NETWORK, one
    // NETWORK INTERFACE block per interface and UI SETTINGS, applies what the host may set
    // (label, interface settings, locale and meter), refuses the rest with NAK, reports every
    // applied block to all clients right after its answer, resets to these values on a factory
    // reset and takes firmware images on an upload port of its own. Call before start().
    void enableCommonBlocks(int interfaceCount = 2);
    bool commonBlocksEnabled() const { return m_commonBlocks; }
    // The IDENTITY label a host has set since the start or the last factory reset, empty when
    // none: the name a renamed device announces.
    std::string renamedLabel() const { return m_renamed ? stateValue("IDENTITY", "Label") : std::string(); }
    // Makes the device a Ferry Link: the common blocks with one interface, and ADMINISTRATION,
    // INTERNET STATUS, REFERENCE, STREAM SETTINGS, STREAM STATE and STREAM XML. It applies
    // one-key changes and reports the changed block back, answers an empty STREAM STATE with its
    // state and an empty STREAM XML with the document. Call before start().
    void enableFerryLink(const std::string& streamXml = defaultStreamXml());
    static std::string defaultStreamXml();
    // The VERSION a Ferry Link reports: "Software Version" (the firmware build id) and "Hardware
    // Version" (hex; empty leaves the key out).
    void setVersion(const std::string& softwareVersion, const std::string& hardwareVersion);
    void setStreamXml(const std::string& document) { m_streamXml = document; }
    // Changes the stream state the device answers with (and reports it to the clients when
    // report is set).
    void setStreamState(const std::string& status, const std::string& videoMode, int videoBitrate, int audioBitrate,
                        bool report = false);
    // Makes the device a switcher or panel of the switcher plug-in: the common blocks with two
    // interfaces, and IXOR SWITCHER DEVICE, IXOR MINI PANEL SETTINGS, LANGUAGE and RECORD AND
    // STREAM. It applies the label, the panel values (switching mode 0-2, drops 0-1, backlight
    // 1-100) and a language index of its list, reports the changed block back, and refuses
    // everything else (and every change of the block the refuseBlock fault names). Call before
    // start().
    void enableSwitcher(uint16_t productId, const std::string& modelName, const std::string& label = "Sim Switcher");
    bool switcherEnabled() const { return m_switcher; }
    uint16_t switcherProductId() const { return m_switcherProductId; }
    int languageChanges() const { return m_languageChanges; }
    void setRecordAndStream(bool recording, bool streaming, bool report = false);
    // Counts of the requests the device has taken.
    int streamKeysGenerated() const { return m_keysGenerated; }
    int internetAddressDetections() const { return m_addressDetections; }

    // The last SHUTDOWN action taken ("" before any), and how many firmware bytes arrived.
    std::string lastShutdownAction() const { return m_lastShutdownAction; }
    uint64_t firmwareBytesReceived() const { return m_firmwareBytes; }
    // How the device answers an upload: Complete (the default), Failed, never a final status, or
    // Complete at once, before any image byte arrived.
    enum class FirmwareAct { Complete, Failed, NeverComplete, CompleteBeforeUpload };
    void setFirmwareAct(FirmwareAct act) { m_firmwareAct = act; }
    // After a complete image: every connection closes, the port refuses for rebootMs, then the
    // device listens again on the same port with this VERSION "Software Version" (rebootMs < 0:
    // it never comes back). Without this the device stays up.
    void setFirmwareReboot(int rebootMs, const std::string& softwareVersion)
    {
        m_rebootMs = rebootMs;
        m_rebootVersion = softwareVersion;
        m_rebootSet = true;
    }
    // The image bytes of the last upload, and the FIRMWARE UPDATE requests taken.
    const std::string& firmwareImage() const { return m_firmwareImage; }
    int firmwareRequests() const { return m_firmwareRequests; }

    void sendToClients(const Block& block);
    void sendUnknownBlock();
    void sendOversizeLine(size_t length = 70 * 1024);
    void sendRaw(const std::string& bytes);

    const std::vector<TranscriptEntry>& transcript() const { return m_transcript; }
    std::vector<Block> received() const;
    void clearTranscript() { m_transcript.clear(); }

private:
    friend class FaultyConnection;
    class Server;
    class Socket;

    std::vector<Block> onStateBlock(Block& block);
    // Away after a close (awayAfterCloseMs): new connections are hung up.
    void goAway();
    bool isAway() const { return m_away.isValid() && m_away.elapsed() < m_faults.awayAfterCloseMs; }
    // The state blocks a connection opens with.
    std::vector<Block> openingBlocks() const;
    void record(TranscriptEntry::Direction direction, int connection, Block&& block);

    // Common blocks (CommonBlocksSim.cpp).
    class FirmwareReceiver;
    bool isCommonBlockName(const std::string& name) const;
    // Blocks with descriptions of their own (FerryLinkSim.cpp), kept from the plain state handling.
    bool isFerryLinkBlockName(const std::string& name) const;
    bool isSwitcherBlockName(const std::string& name) const;
    // A change of this block is refused on purpose (refuseChanges, refuseBlock).
    bool refusesChange(const std::string& name) const;
    void resetCommonState();
    void setStateValue(const std::string& block, const std::string& key, const std::string& value);
    void reportLater(const std::string& block);
    std::vector<Block> applyFirmwareRequest(uint32_t size);

    bool m_commonBlocks = false;
    bool m_renamed = false;
    bool m_ferryLink = false;
    bool m_switcher = false;
    uint16_t m_switcherProductId = 0;
    int m_languageChanges = 0;
    std::string m_streamXml;
    int m_keysGenerated = 0;
    int m_addressDetections = 0;
    int m_interfaceCount = 0;
    std::string m_lastShutdownAction;
    uint64_t m_firmwareBytes = 0;
    FirmwareAct m_firmwareAct = FirmwareAct::Complete;
    int m_rebootMs = 0;
    std::string m_rebootVersion;
    bool m_rebootSet = false;
    std::string m_firmwareImage;
    int m_firmwareRequests = 0;
    void rebootAfterFirmware();
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::unique_ptr<FirmwareReceiver> m_firmware;

    Faults m_faults;
    std::vector<Block> m_state;
    std::vector<TranscriptEntry> m_transcript;
    std::vector<FaultyConnection*> m_live;
    bool m_frozen = false;
    Socket* m_socket = nullptr;                                           // the listening socket, while started
    std::vector<std::unique_ptr<BlockProtocol::TCPConnection>> m_waiting; // connections made while frozen
    int m_nextConnectionId = 1;
    QElapsedTimer m_away;
    uint32_t m_address = 0x7F000001;
    std::unique_ptr<Server> m_server;
};

} // namespace SetupSim
