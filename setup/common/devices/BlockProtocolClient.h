// One conversation of the text block protocol over an open byte stream (a TCP socket or a USB
// tunnel socket). Blocks go out one at a time, each answered by "ACK" or "NAK" within the answer
// time-out; a "PING" goes out every ping interval; every received block goes to the first
// description that accepts its name. A device that has not ended its prelude within the prelude
// time-out is closed as one that does not answer. Lives on one Qt thread; no locking.
#pragma once

#include "AbstractBlockProtocolClient.h"
#include "BlockDescription.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTimer;

class BlockProtocolClient : public QObject, public AbstractBlockProtocolClient {
    Q_OBJECT
public:
    using SendStatus = AbstractBlockProtocolClient::SendStatus;

    static constexpr int kResponseTimeoutMs = 3000;
    static constexpr int kPingIntervalMs = 2500;
    static constexpr int kPreludeTimeoutMs = 10000;

    explicit BlockProtocolClient(QObject* parent = nullptr);
    ~BlockProtocolClient() override;

    // Takes an open device and the descriptions of every handler sharing this client. Refused
    // (arguments untouched) while running or when the device is not open.
    void start(std::unique_ptr<QIODevice>&& device, std::vector<BlockProtocol::BlockDescription>&& descriptions);
    // Closes at once when nothing is queued or awaited, else after the answer to the last block
    // (at most the answer time-out).
    void stop();
    bool isRunning() const;
    // Blocks queued and not yet written.
    size_t pendingBlockCount() const { return m_queue.size(); }
    bool isStopping() const { return m_stopPending; }

    // While stopped: false, nothing written or queued (a result function is told Timeout).
    bool sendBlock(BlockProtocol::Block&& block) override;
    bool sendBlocks(std::vector<BlockProtocol::Block>&& blocks) override;
    bool sendBlockReportingResult(BlockProtocol::Block&& block, SendResultFunction&& onResult) override;
    // Takes the queued blocks (never PING, never the one in flight) that `which` picks out of the
    // queue unsent; each is answered NotSent, in queue order, once all are out. Returns how many.
    int withdrawQueued(const std::function<bool(quint64 serial, const BlockProtocol::Block& block)>& which);

    // Test seam: shorter answer time-out and ping interval.
    void setIntervalsForTesting(int responseTimeoutMs, int pingIntervalMs);
    // Test seam: the prelude time-out of clients made afterwards.
    static void setPreludeTimeoutMsForTesting(int ms);
    // Test seam: the answer time-out of clients made afterwards.
    static void setResponseTimeoutMsForTesting(int ms);
    // The last conversation ended because an answer or the prelude did not come in time.
    bool endedOnTimeout() const { return m_endedOnTimeout; }

signals:
    void stopped();
    void started();
    void receivedPreamble();
    void blockSent(BlockProtocolClient::SendStatus status);
    // Every block but PING: queued under a serial, then answered (Ack or Nak), Timeout when the
    // answer did not come or the connection closed first, or NotSent when it was withdrawn.
    // Exactly one answer per serial.
    void blockQueued(quint64 serial, const BlockProtocol::Block& block);
    // The block of that serial was written to the device: its answer is awaited.
    void blockWritten(quint64 serial);
    void blockAnswered(quint64 serial, const BlockProtocol::Block& block, BlockProtocolClient::SendStatus status);
    // A block from the device that a description takes, before it goes to that description.
    void blockReceived(const BlockProtocol::Block& block);

private slots:
    void ping();
    void onResponseTimeout();
    void onPreludeTimeout();
    void dataArrived();
    void reset();

private:
    struct Entry {
        BlockProtocol::Block block;
        SendResultFunction onResult;
        quint64 serial = 0; // 0 for PING
    };

    bool sendNextBlock();
    void decodeData(BlockProtocol::ByteVector&& bytes);
    bool validateBlock(const std::string& name, bool hadColon, BlockProtocol::Block::Format& format);
    void answerArrived(SendStatus status);
    void finishInFlight(SendStatus status);
    void failQueued();

    BlockProtocol::BlockDecoder m_decoder;
    std::vector<BlockProtocol::BlockDescription> m_descriptions;
    std::deque<Entry> m_queue;
    QIODevice* m_device = nullptr;
    QTimer* m_responseTimer;
    QTimer* m_pingTimer;
    QTimer* m_preludeTimer;
    bool m_stopPending = false;
    bool m_endedOnTimeout = false;
    bool m_timingOut = false; // the reset under way is for a time-out
    // The block written and not yet answered: its name and result function.
    bool m_inFlight = false;
    SendResultFunction m_inFlightResult;
    BlockProtocol::Block m_inFlightBlock;
    quint64 m_inFlightSerial = 0;
    quint64 m_nextSerial = 0;
};

Q_DECLARE_METATYPE(BlockProtocolClient::SendStatus)
