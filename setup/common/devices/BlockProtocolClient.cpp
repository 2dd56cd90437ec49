/*
 * Runs the client end of a block protocol over a QIODevice, with one unanswered block on the wire
 * at a time. Blocks wait in m_queue; sendNextBlock() writes the front one and the response timer
 * runs until an Ack or Nak arrives, whereupon answerArrived() reports it and sends the next.
 * Incoming bytes pass through the decoder in decodeData(), which separates answers from described
 * blocks. reset() ends a session and reports unanswered blocks as Timeout. Signals and result
 * functions may call back into the client, which explains much of the order of steps here.
 */
#include "BlockProtocolClient.h"

#include "Ping.h"
#include "Preamble.h"

#include <QIODevice>
#include <QTcpSocket>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <set>

using BlockProtocol::Block;
using BlockProtocol::BlockDescription;

namespace {

// These names pass validateBlock() without a registered description. The set is built on first
// use, so it does not depend on the initialization order of other statics.
const std::set<Block>& kProtocolBlocks()
{
    static const std::set<Block> blocks{Block(BlockProtocol::Response::kAckString),
                                        Block(BlockProtocol::Response::kNakString),
                                        Block(BlockProtocol::EndPreamble::kBlockName),
                                        Block(BlockProtocol::Preamble::kBlockName)};
    return blocks;
}

// Read once in the constructor, so a change affects only clients created later.
std::atomic<int> s_preludeTimeoutMs{BlockProtocolClient::kPreludeTimeoutMs};
std::atomic<int> s_responseTimeoutMs{BlockProtocolClient::kResponseTimeoutMs};

const char* const kStartSignature =
    "void BlockProtocolClient::start(std::unique_ptr<QIODevice> &&, std::vector<BlockDescription> &&)";

} // namespace

BlockProtocolClient::BlockProtocolClient(QObject* parent)
    : QObject(parent), m_responseTimer(new QTimer(this)), m_pingTimer(new QTimer(this)), m_preludeTimer(new QTimer(this))
{
    qRegisterMetaType<BlockProtocolClient::SendStatus>("BlockProtocolClient::SendStatus");
    m_responseTimer->setInterval(s_responseTimeoutMs.load());
    m_pingTimer->setInterval(kPingIntervalMs);
    connect(m_responseTimer, &QTimer::timeout, this, &BlockProtocolClient::onResponseTimeout);
    connect(m_pingTimer, &QTimer::timeout, this, &BlockProtocolClient::ping);
    m_preludeTimer->setSingleShot(true);
    m_preludeTimer->setInterval(s_preludeTimeoutMs.load());
    connect(m_preludeTimer, &QTimer::timeout, this, &BlockProtocolClient::onPreludeTimeout);
}

// Blocks in flight or queued get their Timeout here too, while the members still exist. The
// signals are cut before close(), since aboutToClose would otherwise lead into reset().
BlockProtocolClient::~BlockProtocolClient()
{
    m_responseTimer->stop();
    m_pingTimer->stop();
    m_preludeTimer->stop();
    if (m_device) {
        // The device goes with us as our child; nobody hears stopped().
        disconnect(m_device, nullptr, this, nullptr);
        if (auto* socket = qobject_cast<QTcpSocket*>(m_device))
            socket->flush();
        m_device->close();
    }
    finishInFlight(Timeout);
    failQueued();
}

void BlockProtocolClient::setIntervalsForTesting(int responseTimeoutMs, int pingIntervalMs)
{
    m_responseTimer->setInterval(responseTimeoutMs);
    m_pingTimer->setInterval(pingIntervalMs);
}

void BlockProtocolClient::setPreludeTimeoutMsForTesting(int ms)
{
    s_preludeTimeoutMs = ms;
}

void BlockProtocolClient::setResponseTimeoutMsForTesting(int ms)
{
    s_responseTimeoutMs = ms;
}

// Takes ownership only after both checks; a refused device stays with the caller.
void BlockProtocolClient::start(std::unique_ptr<QIODevice>&& device, std::vector<BlockDescription>&& descriptions)
{
    if (m_device) {
        qWarning("%s already started", kStartSignature);
        return;
    }
    if (!device || !device->isOpen()) {
        qWarning("%s device not open", kStartSignature);
        return;
    }
    m_descriptions = std::move(descriptions);
    m_device = device.release();
    m_device->setParent(this);
    m_decoder.reset();
    connect(m_device, &QIODevice::readyRead, this, &BlockProtocolClient::dataArrived);
    connect(m_device, &QIODevice::aboutToClose, this, &BlockProtocolClient::reset);
    if (auto* socket = qobject_cast<QTcpSocket*>(m_device))
        connect(socket, &QTcpSocket::disconnected, this, &BlockProtocolClient::reset);
    else if (m_device->metaObject()->indexOfSignal("disconnected()") >= 0)
        connect(m_device, SIGNAL(disconnected()), this, SLOT(reset()), Qt::QueuedConnection);
    // isRunning() reports whether this timer is active, so it has to run from here until reset().
    m_pingTimer->start();
    m_preludeTimer->start();
    emit started();
    // A slot on started() may have stopped the client. Bytes that arrived before the connect cause
    // no readyRead of their own, so they are fetched by hand.
    if (m_device && m_device->bytesAvailable() > 0)
        dataArrived();
}

void BlockProtocolClient::stop()
{
    if (!m_device)
        return;
    if (m_queue.empty() && !m_inFlight) {
        reset();
        return;
    }
    // answerArrived() resets once the last queued block is answered. Blocks can still be queued
    // meanwhile, which delays the stop.
    m_stopPending = true;
}

bool BlockProtocolClient::isRunning() const
{
    return m_pingTimer->isActive();
}

bool BlockProtocolClient::sendBlock(Block&& block)
{
    return sendBlockReportingResult(std::move(block), SendResultFunction());
}

// Stops at the first failure; blocks queued before it stay queued.
bool BlockProtocolClient::sendBlocks(std::vector<Block>&& blocks)
{
    for (auto& block : blocks) {
        if (!sendBlock(std::move(block)))
            return false;
    }
    return true;
}

// A refused block has its result function called before this returns: Timeout without a device,
// Nak if it cannot be encoded. An accepted one is written immediately when no answer is awaited.
bool BlockProtocolClient::sendBlockReportingResult(Block&& block, SendResultFunction&& onResult)
{
    if (!m_device) {
        if (onResult)
            onResult(Timeout);
        return false;
    }
    std::string error;
    if (!BlockProtocol::BlockEncoder::isEncodable(block, &error)) {
        qWarning("BlockProtocolClient: block %s refused: %s", block.name().c_str(), error.c_str());
        if (onResult)
            onResult(Nak);
        return false;
    }
    // Serial 0 marks a ping, which the blockQueued, blockWritten and blockAnswered signals and
    // withdrawQueued() leave out.
    const quint64 serial = block.name() == Protocols::Ping::kBlockName ? 0 : ++m_nextSerial;
    m_queue.push_back(Entry{std::move(block), std::move(onResult), serial});
    if (serial)
        emit blockQueued(serial, m_queue.back().block);
    if (!m_responseTimer->isActive())
        return sendNextBlock();
    return true;
}

// Only waiting blocks can be withdrawn, as the one in flight has left the queue. The predicate
// must not change the queue, because the loop holds an iterator into it.
int BlockProtocolClient::withdrawQueued(const std::function<bool(quint64, const Block&)>& which)
{
    std::deque<Entry> withdrawn;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->serial && which(it->serial, it->block)) {
            withdrawn.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // Out of the queue first: a result function may queue or withdraw blocks of its own.
    for (Entry& entry : withdrawn) {
        if (entry.onResult)
            entry.onResult(NotSent);
        emit blockAnswered(entry.serial, entry.block, NotSent);
    }
    return int(withdrawn.size());
}

// Ends the wait for the previous answer, then moves the front entry into the in-flight members. An
// empty queue counts as success.
bool BlockProtocolClient::sendNextBlock()
{
    m_responseTimer->stop();
    m_inFlight = false;
    if (m_queue.empty() || !m_device)
        return true;
    const BlockProtocol::ByteVector bytes = BlockProtocol::BlockEncoder::encode(m_queue.front().block);
    const qint64 written = m_device->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // After a short write the entry stays in the queue with its result function. When
    // answerArrived() made the call, it then resets, and failQueued() reports the entry as
    // Timeout.
    if (written < static_cast<qint64>(bytes.size()))
        return false;
    m_inFlightResult = std::move(m_queue.front().onResult);
    m_inFlightSerial = m_queue.front().serial;
    m_inFlightBlock = std::move(m_queue.front().block);
    m_queue.pop_front();
    m_inFlight = true;
    m_responseTimer->start();
    if (m_inFlightSerial)
        emit blockWritten(m_inFlightSerial);
    return true;
}

// Checks an idle line: an unanswered ping runs into onResponseTimeout() like another block. With a
// block in flight the response timer already does that, and one waiting ping is enough.
void BlockProtocolClient::ping()
{
    if (m_inFlight)
        return;
    for (const Entry& entry : m_queue) {
        if (entry.block.name() == Protocols::Ping::kBlockName)
            return;
    }
    sendBlock(Block(Protocols::Ping::kBlockName));
}

void BlockProtocolClient::onResponseTimeout()
{
    emit blockSent(Timeout);
    m_responseTimer->stop();
    // Set before the result function runs, as that may call stop() and so reach reset(), which
    // copies the flag to m_endedOnTimeout.
    m_timingOut = true;
    finishInFlight(Timeout);
    reset();
}

void BlockProtocolClient::onPreludeTimeout()
{
    if (!m_device)
        return;
    qWarning("BlockProtocolClient: the device did not end its prelude within %d ms, closing",
             m_preludeTimer->interval());
    m_timingOut = true;
    reset();
}

void BlockProtocolClient::dataArrived()
{
    if (!m_device)
        return;
    const qint64 available = m_device->bytesAvailable();
    if (available <= 0)
        return;
    BlockProtocol::ByteVector bytes(static_cast<size_t>(available));
    const qint64 got = m_device->read(bytes.data(), available);
    if (got <= 0)
        return;
    bytes.resize(static_cast<size_t>(got));
    decodeData(std::move(bytes));
}

void BlockProtocolClient::decodeData(BlockProtocol::ByteVector&& bytes)
{
    std::vector<Block> blocks;
    m_decoder.decode(std::move(bytes),
                     [this](const std::string& name, bool colon, Block::Format& format) {
                         return validateBlock(name, colon, format);
                     },
                     blocks);
    // A device the decoder gave up on cannot be followed any more.
    const bool broken = m_decoder.failed();
    // Both values are taken before the loop, because a handler may reset the client, and with it
    // the decoder, or start it on another device. Comparing m_device with this pointer detects
    // either case.
    QIODevice* const device = m_device;
    for (Block& block : blocks) {
        if (m_device != device || !m_device)
            break; // reset by an earlier block's handling
        const std::string& name = block.name();
        if (name == BlockProtocol::Response::kAckString || name == BlockProtocol::Response::kNakString) {
            answerArrived(name == BlockProtocol::Response::kAckString ? Ack : Nak);
            continue;
        }
        BlockProtocol::Captures captures;
        const BlockDescription* description = BlockProtocol::findDescription(m_descriptions, name, captures);
        const bool prelude = name == BlockProtocol::EndPreamble::kBlockName;
        if (!description && !prelude && name != BlockProtocol::Preamble::kBlockName) {
            qWarning("Unregistered block %s received\n", name.c_str());
            continue;
        }
        // The end of the preamble counts even without a description; with one, the block is also
        // passed on below.
        if (prelude) {
            m_preludeTimer->stop();
            emit receivedPreamble();
        }
        if (description && m_device == device) {
            emit blockReceived(block);
            if (m_device == device)
                description->decode(block, captures, BlockProtocol::ClientInfo());
        }
    }
    if (broken && m_device == device && m_device) {
        qWarning("BlockProtocolClient: unreadable data from the device (%s), closing",
                 BlockProtocol::BlockDecoder::errorText(m_decoder.error()));
        reset();
    }
}

void BlockProtocolClient::answerArrived(SendStatus status)
{
    // Read first, because a blockSent slot may change it. An answer with nothing in flight is
    // still signalled but finishes no block.
    const bool wasInFlight = m_inFlight;
    emit blockSent(status);
    if (!m_device)
        return;
    // Must precede sendNextBlock(), which overwrites the in-flight members. The response timer is
    // still active here, so blocks sent by the result function only join the queue behind earlier
    // ones.
    if (wasInFlight)
        finishInFlight(status);
    const bool ok = sendNextBlock();
    if (!ok || (m_stopPending && !m_inFlight && m_queue.empty()))
        reset();
}

// Tells the decoder whether to accept a block and in which format. A described key-value block
// needs its colon; for protocol blocks without a description, format is left as it came.
bool BlockProtocolClient::validateBlock(const std::string& name, bool hadColon, Block::Format& format)
{
    BlockProtocol::Captures captures;
    if (const BlockDescription* description = BlockProtocol::findDescription(m_descriptions, name, captures)) {
        format = description->getFormat();
        return format != Block::KeyValue || hadColon;
    }
    return kProtocolBlocks().count(Block(name)) > 0;
}

// Empties the in-flight members before calling out, so that a nested or repeated call finds
// nothing and no result is reported twice. onResponseTimeout() relies on this, as its reset()
// comes here again.
void BlockProtocolClient::finishInFlight(SendStatus status)
{
    m_inFlight = false;
    SendResultFunction result = std::move(m_inFlightResult);
    m_inFlightResult = SendResultFunction();
    const quint64 serial = m_inFlightSerial;
    m_inFlightSerial = 0;
    const Block block = std::move(m_inFlightBlock);
    m_inFlightBlock = Block();
    if (result)
        result(status);
    if (serial)
        emit blockAnswered(serial, block, status);
}

// Swapping first leaves result functions free to touch m_queue while the loop walks a list that
// does not change.
void BlockProtocolClient::failQueued()
{
    std::deque<Entry> queue;
    queue.swap(m_queue);
    for (Entry& entry : queue) {
        if (entry.onResult)
            entry.onResult(Timeout);
        if (entry.serial)
            emit blockAnswered(entry.serial, entry.block, Timeout);
    }
}

void BlockProtocolClient::reset()
{
    if (!m_device)
        return;
    if (!m_queue.empty())
        qWarning("BlockProtocolClient reset with pending blocks");
    m_responseTimer->stop();
    m_pingTimer->stop();
    m_preludeTimer->stop();
    QIODevice* device = m_device;
    // Cut before close(), which emits aboutToClose and would enter reset() again.
    disconnect(device, nullptr, this, nullptr);
    if (auto* socket = qobject_cast<QTcpSocket*>(device))
        socket->flush();
    // Cleared before the result functions run, so that blocks they send are refused at once with
    // Timeout.
    m_device = nullptr;
    m_stopPending = false;
    m_endedOnTimeout = m_timingOut;
    m_timingOut = false;
    device->close();
    // Deferred, since this may be running inside a signal of the device.
    device->deleteLater();
    m_decoder.reset();
    // Stale commands are never replayed on a later connection.
    finishInFlight(Timeout);
    failQueued();
    // Comes last, so a slot can start the client again with a new device.
    emit stopped();
}
