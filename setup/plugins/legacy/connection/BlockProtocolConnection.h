// The older block-protocol client of the one legacy product that renders its fonts itself: it
// learns the unit's languages and current language and switches between them. One single-shot
// timer guards every wait: the connect, the ACK after a change, the ping of a quiet line and its
// answer. A wait that times out ends the connection for good; a line that cannot fit the receive
// buffer ends it too.
#pragma once

#include "LegacyBlockCodec.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <string>

class IxorConnection;
class QTcpSocket;

class IBlockProtocolDelegate {
public:
    virtual ~IBlockProtocolDelegate() = default;
    virtual void ackReceived() = 0;
    virtual void incompatibleProtocol(bool deviceIsOlder) = 0;
    virtual void preludeEnded() = 0;
    virtual void loadDeviceName(const std::string& name) = 0;
    virtual void loadUniqueId(const std::string& id) = 0;
    virtual void loadCurrentLanguageIndex(unsigned index) = 0;
    virtual void loadSupportedLanguages(const std::string& languages) = 0;
};

// Decodes what the unit sends and hands it to the delegate.
class BlockProtocolClientReceiver : public BlockProtocol::TextSink, public IxorSwitcherProtocol::IMessageSink {
public:
    explicit BlockProtocolClientReceiver(IBlockProtocolDelegate* delegate);

    unsigned accept(const char* data, unsigned length) override;
    unsigned protocolVersion() const { return m_version; }

    void startBlock(IxorSwitcherProtocol::CommandBlock block) override;
    void endBlock(bool empty) override;
    void protocolVersion(unsigned major, unsigned minor) override;
    void deviceHostname(const std::string&) override {}
    void deviceFriendlyName(const std::string& name) override;
    void deviceUniqueID(const std::string& id) override;
    void supportedLanguages(const std::string& languages) override;
    void currentLanguageIndex(unsigned index) override;
    void switchingMode(unsigned) override {}
    void dropDveKey(unsigned) override {}
    void dropChromaKey(unsigned) override {}
    void buttonLedBacklightLevel(unsigned) override {}
    void isRecording(bool) override {}
    void isStreaming(bool) override {}
    void interfaceCount(unsigned) override {}
    void interfacePriority(int, unsigned) override {}

private:
    IBlockProtocolDelegate* m_delegate;
    IxorSwitcherProtocol::Decoder m_decoder;
    unsigned m_block = 0;
    unsigned m_version = 0x10000;
};

// Encodes what the connection sends; each block leaves in one write.
class BlockProtocolClientSender {
public:
    static constexpr unsigned kBufferSize = 2048;
    explicit BlockProtocolClientSender(BlockProtocol::TextSink* sink);

    void sendPing();
    void sendDeviceName(const std::string& name);
    void sendCurrentLanguage(unsigned index);

private:
    IxorSwitcherProtocol::Encoder m_encoder;
    char m_buffer[kBufferSize];
};

class BlockProtocolConnection : public QObject, public IBlockProtocolDelegate, public BlockProtocol::TextSink {
    Q_OBJECT
public:
    enum WaitingFor {
        WaitingForNothing = 0,
        WaitingForDisconnect = 1,
        WaitingForConnect = 2,
        WaitingForReconnect = 3,
        WaitingForPingReply = 4,
        WaitingForAck = 5,
        WaitingToPing = 6,
    };

    // The waits in milliseconds; tests shorten them.
    struct Timeouts {
        int reply = 3000;     // connect, ping answer, acknowledgement, polite disconnect
        int reconnect = 1000; // pause before connecting again
        int quiet = 5000;     // quiet line before a ping
    };

    static constexpr unsigned kReceiveBufferSize = 2048;

    BlockProtocolConnection(unsigned port, IxorConnection* owner);
    ~BlockProtocolConnection() override;

    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }

    void openConnection(QString address);
    void closeConnection();
    QStringList getLanguageList() const { return m_languages; }
    bool setCurrentLanguage(QString code);
    void terminateConnection();
    void abortConnection();
    void waitFor(WaitingFor state);
    void sendNextMessage();

    WaitingFor waitingFor() const { return m_waitingFor; }
    bool hasSocket() const { return m_socket != nullptr; }
    bool preludeHasEnded() const { return m_preludeEnded; }
    bool isWaitingForAck() const { return m_waitingForAck; }
    unsigned currentLanguageIndex() const { return m_currentIndex; }
    QString deviceName() const { return m_deviceName; }
    QString uniqueId() const { return m_uniqueId; }

    // IBlockProtocolDelegate
    void ackReceived() override;
    void incompatibleProtocol(bool deviceIsOlder) override;
    void preludeEnded() override;
    void loadDeviceName(const std::string& name) override;
    void loadUniqueId(const std::string& id) override;
    void loadCurrentLanguageIndex(unsigned index) override;
    void loadSupportedLanguages(const std::string& languages) override;

    // TextSink: writes to the socket.
    unsigned accept(const char* data, unsigned length) override;

signals:
    void blockProtocolConnect(const QString& address);
    void connectionOpened();
    void languageUpdated(bool ok);
    void languageUpdateStarted();

public slots:
    void onNetworkError(QAbstractSocket::SocketError error);
    void onNetworkConnected();
    void onNetworkDisconnected();
    void onNetworkRead();
    void onTimeout();
    void onBlockProtocolConnect(const QString& address);

private:
    void releaseSocket();
    void socketGone();

    unsigned m_port;
    BlockProtocolClientReceiver m_receiver;
    BlockProtocolClientSender m_sender;
    bool m_waitingForAck = false;
    bool m_preludeEnded = false;
    QTcpSocket* m_socket = nullptr;
    int m_reconnect = 0;
    WaitingFor m_waitingFor = WaitingForNothing;
    QTimer m_timer;
    char m_receiveBuffer[kReceiveBufferSize];
    unsigned m_held = 0;
    bool m_languageChangePending = false;
    unsigned m_requestedIndex = 0;
    unsigned m_currentIndex = 0;
    QString m_uniqueId;
    QString m_deviceName;
    QString m_deviceAddress;
    QStringList m_languages;
    IxorConnection* m_owner;
    Timeouts m_timeouts;
};
