// An older unit of the legacy plug-in on the network, as ixor-sim-setupdevice --legacy-unit serves
// it: the simulated update-protocol device reporting the product table's firmware (outdated: an
// older release, 1.0.0 build 9, below every release of the table and of the utility), which an
// update leaves running the table's firmware (or, changing nothing, the same release), and its
// unicast DNS-SD answer on the same loopback address, whose "release version" follows the release
// the unit reports once it is back from an update. A language image it takes is the language it
// runs and reports once back (a unit whose update changes nothing keeps its language). Owns both; GUI-thread (Qt event loop) only.
#pragma once

#include "SimUpdateDevice.h"
#include "UnicastResponder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace SetupSim {

class SimLegacyUnit : public QObject {
public:
    struct Options {
        uint16_t productId = 0;
        bool outdated = false;
        bool updateChangesNothing = false;
        uint32_t address = 0x7F000001; // loopback, host order
        QString instance = QStringLiteral("Legacy Sim");
        QStringList types;             // empty: the responder's default type
        QString uniqueId = QStringLiteral("021c7a000001");
    };

    // False for a product id without a row in both legacy tables.
    static bool isLegacyProduct(uint16_t productId);
    // The release text of an outdated unit of the product (its table row's layout).
    static QByteArray outdatedRelease(uint16_t productId);

    explicit SimLegacyUnit(const Options& options, QObject* parent = nullptr);

    // The update protocol on port (0: an ephemeral one); then DNS-SD on port 5353 of the address.
    bool start(uint16_t port);
    bool startDnsSd();

    UpdateSim::SimUpdateDevice& unit() { return m_unit; }
    // Made by start().
    UnicastResponder* responder() { return m_responder; }
    // The TXT pairs answered now.
    QStringList txt() const;
    // The versions the unit reports: its firmware and the language it runs.
    QString buildText() const;

private:
    Options m_options;
    int m_language = 0;   // index into the product's languages
    int m_imagesSeen = 0; // images taken before the last restart
    UpdateSim::SimUpdateDevice m_unit;
    UnicastResponder* m_responder = nullptr;
};

} // namespace SetupSim
