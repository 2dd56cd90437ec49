#include "UnicastResponder.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace SetupSim {

namespace {
constexpr uint16_t kTypePTR = 12;
constexpr uint16_t kTypeTXT = 16;
constexpr uint16_t kTypeSRV = 33;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kClassIN = 1;
constexpr uint32_t kTtl = 10;

void put16(QByteArray& out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void put32(QByteArray& out, uint32_t v)
{
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v & 0xFFFF));
}

// A name as plain labels, never compressed.
QByteArray name(const QStringList& labels)
{
    QByteArray out;
    for (const QString& label : labels) {
        const QByteArray bytes = label.toUtf8().left(63);
        out.append(char(bytes.size()));
        out.append(bytes);
    }
    out.append('\0');
    return out;
}

QStringList labelsOf(const QString& dotted) { return dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts); }

void record(QByteArray& out, const QByteArray& owner, uint16_t type, const QByteArray& data)
{
    out.append(owner);
    put16(out, type);
    put16(out, kClassIN);
    put32(out, kTtl);
    put16(out, uint16_t(data.size()));
    out.append(data);
}

// Reads the question's name as lower-case dotted text; false on pointers or a cut name.
bool readName(const QByteArray& m, int& at, QString& out)
{
    QStringList labels;
    for (int guard = 0; guard < 128; ++guard) {
        if (at >= m.size())
            return false;
        const int length = uint8_t(m[at]);
        ++at;
        if (length == 0) {
            out = labels.join(QLatin1Char('.')).toLower();
            return true;
        }
        if (length > 63 || at + length > m.size())
            return false;
        labels.append(QString::fromUtf8(m.mid(at, length)));
        at += length;
    }
    return false;
}
} // namespace

UnicastResponder::UnicastResponder(uint32_t address, ServiceProfile profile, QObject* parent)
    : QObject(parent), m_address(address), m_profile(std::move(profile)), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &UnicastResponder::onReadyRead);
}

UnicastResponder::~UnicastResponder() = default;

bool UnicastResponder::start()
{
    return m_socket->bind(QHostAddress(m_address), kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

QByteArray UnicastResponder::replyTo(const QByteArray& query) const
{
    if (query.size() < 12)
        return {};
    const uint16_t id = uint16_t(uint8_t(query[0]) << 8 | uint8_t(query[1]));
    const bool isResponse = uint8_t(query[2]) & 0x80;
    const int questions = uint8_t(query[4]) << 8 | uint8_t(query[5]);
    if (isResponse || questions < 1)
        return {};
    int at = 12;
    QString asked;
    if (!readName(query, at, asked) || at + 4 > query.size())
        return {};
    const uint16_t qtype = uint16_t(uint8_t(query[at]) << 8 | uint8_t(query[at + 1]));
    if (qtype != kTypePTR)
        return {};
    QString matched;
    for (const QString& type : m_profile.types)
        if (asked == (type + QStringLiteral(".local")).toLower())
            matched = type;
    if (matched.isEmpty())
        return {};

    const QStringList typeLabels = labelsOf(matched) << QStringLiteral("local");
    const QByteArray typeName = name(typeLabels);
    const QString renamed = m_instanceSource ? m_instanceSource() : QString();
    const QByteArray instanceName = name(QStringList{renamed.isEmpty() ? m_profile.instance : renamed} + typeLabels);
    const QByteArray hostName = name(QStringList{m_profile.host, QStringLiteral("local")});

    QByteArray out;
    put16(out, id);
    put16(out, 0x8400); // response, authoritative
    put16(out, 1);      // the question, echoed
    put16(out, 1);      // PTR
    put16(out, 0);
    put16(out, 3); // SRV, TXT, A
    out.append(typeName);
    put16(out, kTypePTR);
    put16(out, kClassIN);
    record(out, typeName, kTypePTR, instanceName);

    QByteArray srv;
    put16(srv, 0);
    put16(srv, 0);
    put16(srv, m_profile.port);
    srv.append(hostName);
    record(out, instanceName, kTypeSRV, srv);

    QByteArray txt;
    for (const QString& pair : m_profile.txt) {
        const QByteArray bytes = pair.toUtf8().left(255);
        txt.append(char(bytes.size()));
        txt.append(bytes);
    }
    if (txt.isEmpty())
        txt.append('\0');
    record(out, instanceName, kTypeTXT, txt);

    QByteArray a;
    put32(a, m_address);
    record(out, hostName, kTypeA, a);
    return out;
}

void UnicastResponder::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(9000);
        const QByteArray reply = replyTo(datagram.data());
        if (reply.isEmpty())
            continue;
        m_socket->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
        ++m_answered;
    }
}

} // namespace SetupSim
