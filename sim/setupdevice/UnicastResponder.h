// The simulated device's answer to unicast DNS-SD: a UDP socket on its own loopback address,
// port 5353, that answers a PTR question for one of its service types with the PTR, SRV, TXT and
// A records of its profile. Replies are written here by hand, apart from the library's codec.
// Anything else (a reply, a short or malformed message, another question) gets no answer.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QUdpSocket;

namespace SetupSim {

struct ServiceProfile {
    QString instance = QStringLiteral("IXOR Sim Setup Device");
    QStringList types{QStringLiteral("_corvane._tcp")}; // without ".local"
    QString host = QStringLiteral("ixor-sim-setup"); // answered as <host>.local
    uint16_t port = 9977;
    QStringList txt{QStringLiteral("txtvers=1"), QStringLiteral("class=IxorSetupDevice"),
                    QStringLiteral("name=IXOR Sim Setup Device"), QStringLiteral("unique id=51a0c0de")};
};

class UnicastResponder : public QObject {
public:
    static constexpr uint16_t kPort = 5353;

    UnicastResponder(uint32_t address, ServiceProfile profile, QObject* parent = nullptr);
    ~UnicastResponder() override;

    // Binds address:5353 (sharing the port with a daemon on another address).
    bool start();
    size_t answered() const { return m_answered; }
    // The TXT pairs of later answers.
    void setTxt(const QStringList& txt) { m_profile.txt = txt; }
    // Later answers name the instance with what this returns, when it is not empty (the name of
    // a device renamed since it started).
    void setInstanceSource(std::function<QString()> source) { m_instanceSource = std::move(source); }

    // The reply to one query, empty when it gets none (exposed for tests).
    QByteArray replyTo(const QByteArray& query) const;

private:
    void onReadyRead();

    uint32_t m_address;
    ServiceProfile m_profile;
    std::function<QString()> m_instanceSource;
    QUdpSocket* m_socket;
    size_t m_answered = 0;
};

} // namespace SetupSim
