// After a card closed with put-backs the device had not confirmed: a connection of its own to the
// device over the network that only listens (it sends nothing but pings) and compares what the
// device reports with the blocks the put-back sent. A setting is put back once the device reports
// every key of its blocks with the value sent; the check connects again after a pause while the
// device does not answer (a device stopped and continued takes what it had received late) and
// ends once every setting is put back, or when it is deleted. Owned by its Qt parent (the note
// that names the settings); GUI thread only.
#pragma once

#include "Block.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class BlockProtocolClient;
class QTimer;

class PutBackCheck : public QObject {
    Q_OBJECT
public:
    // A setting as its row names it, and the blocks its put-back sent.
    struct Setting {
        QString caption;
        std::vector<BlockProtocol::Block> blocks;
    };

    // What a device reported on one connection: block, key (both in capitals), value.
    using Reports = QHash<QString, QHash<QString, QString>>;
    // Adds what the block reports.
    static void take(Reports& reports, const BlockProtocol::Block& block);
    // The reports hold every key of sent with the value sent.
    static bool hold(const Reports& reports, const BlockProtocol::Block& sent);

    PutBackCheck(const QHostAddress& address, quint16 port, QList<Setting> settings, QObject* parent);
    ~PutBackCheck() override;

    // The settings not yet reported as put back.
    QStringList pending() const;

signals:
    // The device reports these settings as the put-back left them.
    void putBack(const QStringList& captions);

private:
    void connectToDevice();
    void retryLater();
    void onBlock(const BlockProtocol::Block& block);

    QHostAddress m_address;
    quint16 m_port;
    QList<Setting> m_settings;
    Reports m_reports; // on the connection under way
    std::unique_ptr<BlockProtocolClient> m_client;
    QTimer* m_retry;
    int m_retryMs;
};
