#include "LegacySwitcherSim.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace SetupSim {

namespace {

std::string trimmed(const std::string& s)
{
    size_t a = 0;
    size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool startsWithNoCase(const std::string& line, const std::string& key)
{
    if (line.size() < key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    }
    return true;
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// The value after a key matched by prefix, or false.
bool valueOf(const std::string& line, const std::string& key, std::string& value)
{
    if (!startsWithNoCase(line, key))
        return false;
    value = trimmed(line.substr(key.size()));
    return true;
}

} // namespace

LegacySwitcherSim::LegacySwitcherSim() = default;

LegacySwitcherSim::~LegacySwitcherSim() { stop(); }

bool LegacySwitcherSim::start(uint16_t port)
{
    stop();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
    if (!m_server->listen(QHostAddress(m_address), port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void LegacySwitcherSim::stop()
{
    for (Peer& p : m_peers) {
        p.socket->disconnect(this);
        p.socket->abort();
        p.socket->deleteLater();
    }
    m_peers.clear();
    m_held.clear();
    delete m_server;
    m_server = nullptr;
}

uint16_t LegacySwitcherSim::port() const { return m_server ? m_server->serverPort() : 0; }

int LegacySwitcherSim::connectionCount() const { return static_cast<int>(m_peers.size()); }

void LegacySwitcherSim::setLanguages(const std::string& languages, unsigned current)
{
    m_languages = languages;
    m_current = current;
}

int LegacySwitcherSim::countReceived(const std::string& name) const
{
    return static_cast<int>(std::count_if(m_received.begin(), m_received.end(),
                                          [&](const Block& b) { return sameNoCase(b.name, name); }));
}

std::string LegacySwitcherSim::deviceBlock() const
{
    return "IXOR SWITCHER DEVICE:\nModel name: IXOR Live Studio\nLabel: " + m_label + "\nUnique ID: " + m_uniqueId +
           "\n\n";
}

std::string LegacySwitcherSim::languageBlock() const
{
    return "LANGUAGE:\nSupported languages: " + m_languages + "\nCurrent language index: " + std::to_string(m_current) +
           "\n\n";
}

void LegacySwitcherSim::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        socket->setParent(this);
        m_peers.push_back(Peer{socket, {}, {}, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                         [socket](const Peer& p) { return p.socket == socket; }),
                          m_peers.end());
            m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                        [socket](const auto& h) { return h.first == socket; }),
                         m_held.end());
            socket->deleteLater();
        });
        if (silent)
            continue;
        std::string prelude = "PROTOCOL PREAMBLE:\nVersion: " + m_version + "\n\n" + deviceBlock() + languageBlock();
        if (preludeEnd)
            prelude += "END PRELUDE:\n\n";
        send(socket, prelude);
    }
}

void LegacySwitcherSim::onRead(QTcpSocket* socket)
{
    auto it = std::find_if(m_peers.begin(), m_peers.end(), [socket](const Peer& p) { return p.socket == socket; });
    if (it == m_peers.end())
        return;
    const size_t index = static_cast<size_t>(it - m_peers.begin());
    m_peers[index].pending += socket->readAll().toStdString();
    for (;;) {
        if (index >= m_peers.size() || m_peers[index].socket != socket)
            return;
        Peer& peer = m_peers[index];
        const size_t cut = peer.pending.find('\n');
        if (cut == std::string::npos)
            return;
        const std::string line = trimmed(peer.pending.substr(0, cut));
        peer.pending.erase(0, cut + 1);
        if (line.empty()) {
            if (peer.inBlock) {
                peer.inBlock = false;
                onBlock(peer);
            }
        } else if (!peer.inBlock) {
            peer.inBlock = true;
            peer.block = Block{line, {}};
        } else {
            peer.block.lines.push_back(line);
        }
    }
}

void LegacySwitcherSim::onBlock(Peer& peer)
{
    const Block block = peer.block;
    QTcpSocket* socket = peer.socket;
    m_received.push_back(block);
    if (silent)
        return;
    if (nakEverything) {
        send(socket, "NAK\n\n");
        return;
    }
    std::string answer = "ACK\n\n";
    std::string report;
    if (sameNoCase(block.name, "LANGUAGE:")) {
        for (const std::string& line : block.lines) {
            std::string value;
            if (!valueOf(line, "Current language index:", value))
                continue;
            const size_t count = static_cast<size_t>(std::count(m_languages.begin(), m_languages.end(), ';')) + 1;
            char* end = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n >= count) {
                answer = "NAK\n\n";
            } else {
                m_current = static_cast<unsigned>(n);
                const unsigned saved = m_current;
                m_current = static_cast<unsigned>(static_cast<int>(m_current) + reportedIndexOffset);
                report = languageBlock();
                m_current = saved;
            }
        }
    } else if (sameNoCase(block.name, "IXOR SWITCHER DEVICE:")) {
        for (const std::string& line : block.lines) {
            std::string value;
            if (valueOf(line, "Label:", value) && !value.empty()) {
                m_label = value;
                report = deviceBlock();
            }
        }
    } else if (!sameNoCase(block.name, "PING:")) {
        answer = "NAK\n\n";
    }
    send(socket, answer + report);
}

void LegacySwitcherSim::send(QTcpSocket* socket, const std::string& text)
{
    if (holdAnswers) {
        m_held.emplace_back(socket, text);
        return;
    }
    socket->write(text.data(), static_cast<qint64>(text.size()));
}

void LegacySwitcherSim::releaseAnswers()
{
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& h : held)
        h.first->write(h.second.data(), static_cast<qint64>(h.second.size()));
}

void LegacySwitcherSim::dropConnections()
{
    const std::vector<Peer> peers = m_peers;
    for (const Peer& p : peers)
        p.socket->disconnectFromHost();
}

void LegacySwitcherSim::sendRaw(const std::string& bytes)
{
    for (Peer& p : m_peers)
        p.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void LegacySwitcherSim::sendOversizeLine(size_t length)
{
    sendRaw("LANGUAGE:\nSupported languages: " + std::string(length, 'x') + "\n\n");
}

} // namespace SetupSim
