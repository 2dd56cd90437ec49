#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace SetupSim {

// An older switcher that keeps its languages itself, speaking the older text block protocol on a
// loopback address: it opens each connection with its preamble, IXOR SWITCHER DEVICE and
// LANGUAGE blocks and END PRELUDE, matches keys by case-insensitive prefix, answers every block
// with ACK (PING included), applies a label or language index and reports the changed block right
// after its answer. Silence, NAKs, held answers and oversize lines are scriptable.
class LegacySwitcherSim : public QObject {
public:
    struct Block {
        std::string name;               // name line as received, trimmed
        std::vector<std::string> lines; // key lines, trimmed
    };

    LegacySwitcherSim();
    ~LegacySwitcherSim() override;

    void setAddress(uint32_t address) { m_address = address; }
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const;
    int connectionCount() const;    // open connections now
    int connectionsAccepted() const { return m_accepted; }

    void setLabel(const std::string& label) { m_label = label; }
    void setUniqueId(const std::string& id) { m_uniqueId = id; }
    // The "Supported languages" value as sent (codes joined by ";").
    void setLanguages(const std::string& languages, unsigned current);
    void setProtocolVersion(const std::string& version) { m_version = version; }
    const std::string& label() const { return m_label; }
    unsigned currentLanguageIndex() const { return m_current; }

    // Faults, applied from the next block on.
    bool silent = false;          // never answers, never reports
    bool nakEverything = false;   // NAK instead of ACK, nothing applied
    bool holdAnswers = false;     // answers queue until releaseAnswers()
    int reportedIndexOffset = 0;  // after a language change, report the new index plus this
    bool preludeEnd = true;       // send END PRELUDE at all

    void releaseAnswers();
    // Closes every open connection from the device's side.
    void dropConnections();
    void sendRaw(const std::string& bytes);
    void sendOversizeLine(size_t length);

    const std::vector<Block>& received() const { return m_received; }
    int countReceived(const std::string& name) const;
    void clearReceived() { m_received.clear(); }

private:
    struct Peer {
        QTcpSocket* socket;
        std::string pending;
        Block block;
        bool inBlock = false;
    };

    void onConnection();
    void onRead(QTcpSocket* socket);
    void onBlock(Peer& peer);
    void send(QTcpSocket* socket, const std::string& text);
    std::string languageBlock() const;
    std::string deviceBlock() const;

    QTcpServer* m_server = nullptr;
    std::vector<Peer> m_peers;
    std::deque<std::pair<QTcpSocket*, std::string>> m_held;
    std::vector<Block> m_received;
    uint32_t m_address = 0x7F000001;
    int m_accepted = 0;
    std::string m_label = "Sim Live Studio";
    std::string m_uniqueId = "4c4956450000000000000001";
    std::string m_version = "1.0";
    std::string m_languages = "en-us;de-de;ja-jp";
    unsigned m_current = 0;
};

} // namespace SetupSim
