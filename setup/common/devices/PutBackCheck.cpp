/*
 * Listens to the device until its reports match the blocks that were sent. Each attempt opens a
 * socket and, once connected, hands it to a new protocol client; the blocks received are gathered
 * in m_reports, and settings whose blocks all match leave m_settings and are announced. A failed
 * or stopped connection leads through one single-shot timer back to the next attempt. An empty
 * m_settings is the end state: connecting and retrying both return at once.
 */
#include "PutBackCheck.h"

#include "BlockDescription.h"
#include "BlockProtocolClient.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 5000;

} // namespace

void PutBackCheck::take(Reports& reports, const BlockProtocol::Block& block)
{
    // Names and keys are put in capitals here and in hold(), so both sides must change together. A
    // key reported again replaces its earlier value.
    QHash<QString, QString>& keys = reports[QString::fromStdString(block.name()).toUpper()];
    for (const auto& kv : block.keyValues())
        keys.insert(QString::fromStdString(kv.first).toUpper(), QString::fromStdString(kv.second).trimmed());
}

bool PutBackCheck::hold(const Reports& reports, const BlockProtocol::Block& sent)
{
    const auto reported = reports.constFind(QString::fromStdString(sent.name()).toUpper());
    if (reported == reports.cend())
        return false;
    for (const auto& kv : sent.keyValues()) {
        const QString value = reported->value(QString::fromStdString(kv.first).toUpper());
        // A key not yet reported gives a null string, which fails here even if the value sent was
        // empty. Otherwise " On" and "on" count as equal.
        if (value.isNull() || value.compare(QString::fromStdString(kv.second).trimmed(), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

PutBackCheck::PutBackCheck(const QHostAddress& address, quint16 port, QList<Setting> settings, QObject* parent)
    : QObject(parent),
      m_address(address),
      m_port(port),
      m_settings(std::move(settings)),
      m_retry(new QTimer(this)),
      m_retryMs(kFirstRetryMs)
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &PutBackCheck::connectToDevice);
    if (!m_settings.isEmpty() && !m_address.isNull())
        connectToDevice();
}

PutBackCheck::~PutBackCheck()
{
    // The client member is destroyed after this body, so its signals are cut first and cannot
    // reach a half-destroyed object.
    if (m_client)
        m_client->disconnect(this);
}

QStringList PutBackCheck::pending() const
{
    QStringList captions;
    for (const Setting& setting : m_settings)
        captions << setting.caption;
    return captions;
}

void PutBackCheck::connectToDevice()
{
    if (m_settings.isEmpty())
        return;
    auto* socket = new QTcpSocket(this);
    QPointer<QTcpSocket> guard(socket);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, guard] {
        if (!guard || guard->parent() != this)
            return; // the client has it
        guard->deleteLater();
        retryLater();
    });
    connect(socket, &QTcpSocket::connected, this, [this, guard] {
        if (!guard)
            return;
        // The client takes the socket through a unique_ptr; a remaining Qt parent would delete it
        // a second time.
        guard->setParent(nullptr);
        guard->disconnect(this);
        // The names of the blocks sent back: only these are read.
        QStringList names;
        for (const Setting& setting : qAsConst(m_settings))
            for (const BlockProtocol::Block& block : setting.blocks)
                names << QString::fromStdString(block.name()).toUpper();
        std::vector<BlockProtocol::BlockDescription> descriptions;
        descriptions.emplace_back(
            BlockProtocol::Block::KeyValue,
            [](BlockProtocol::Block&, const BlockProtocol::Captures&, const BlockProtocol::ClientInfo&) {
                return std::vector<BlockProtocol::Block>();
            },
            [names](const std::string& name, BlockProtocol::Captures*) {
                return names.contains(QString::fromStdString(name).toUpper());
            });
        // Reports from an earlier connection do not count, so the blocks of a setting must all
        // match on the same connection.
        m_reports.clear();
        m_client = std::make_unique<BlockProtocolClient>(nullptr);
        connect(m_client.get(), &BlockProtocolClient::blockReceived, this, &PutBackCheck::onBlock);
        connect(m_client.get(), &BlockProtocolClient::stopped, this, &PutBackCheck::retryLater, Qt::QueuedConnection);
        m_client->start(std::unique_ptr<QIODevice>(guard.data()), std::move(descriptions));
        if (!m_client->isRunning())
            retryLater();
    });
    socket->connectToHost(m_address, m_port);
}

void PutBackCheck::retryLater()
{
    // A failed start can arrive twice, from stopped and from the isRunning() test. The running
    // timer absorbs the second, so the pause grows once per attempt.
    if (m_settings.isEmpty() || m_retry->isActive())
        return;
    m_retry->start(m_retryMs);
    // The pauses run 1000, 2000, 4000, then 5000 ms, and a connection that succeeds does not set
    // them back.
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void PutBackCheck::onBlock(const BlockProtocol::Block& block)
{
    take(m_reports, block);
    QStringList taken;
    for (auto setting = m_settings.begin(); setting != m_settings.end();) {
        const auto& blocks = setting->blocks;
        const bool all = std::all_of(blocks.begin(), blocks.end(),
                                     [this](const BlockProtocol::Block& sent) { return hold(m_reports, sent); });
        if (all) {
            taken << setting->caption;
            setting = m_settings.erase(setting);
        } else {
            ++setting;
        }
    }
    if (taken.isEmpty())
        return;
    if (m_settings.isEmpty()) {
        // Nothing is left to learn: the connection goes (from the event loop, not inside its own read).
        m_retry->stop();
        if (m_client) {
            m_client->disconnect(this);
            m_client->stop();
        }
    }
    // Sent after the list was shortened, so pending() called from a slot no longer names these
    // settings.
    emit putBack(taken);
}
