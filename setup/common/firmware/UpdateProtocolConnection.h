// The update protocol against one device over TCP port 9994, on the GUI thread.
// UpdateProtocolNetworkConnection owns the socket, codec and one timer: it waits for the welcome
// line, asks for the device information, pings every 4 s while idle, sends one request at a time
// (at most one queued behind a ping), streams the image and reconnects by itself (every 5 s) when
// the link drops. A reply line that would overflow the 512-byte receive buffer closes the link.
// UpdateProtocolController is the update state machine on top of it and signs every upload with
// HMAC-SHA1 under the device's challenge and the built-in constant (FirmwareKeys).
// UpdateProtocolSessionController walks a list of firmware items through one controller.
#pragma once

#include "Sha1.h"
#include "UpdateProtocolCodec.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpSocket;

class UpdateProtocolNetworkConnection : public QObject, public IUpdateProtocolSender, public IUpdateProtocolClientRxTextSink {
    Q_OBJECT
public:
    enum WaitingFor { Closed = 0, Closing = 1, Connecting = 2, WaitingToReconnect = 3, WaitingForReply = 4, Idle = 5 };
    static constexpr uint16_t kDefaultPort = 9994;
    static constexpr int kResponseTimeoutMs = 5000;
    static constexpr int kCommitTimeoutMs = 20000;
    static constexpr int kIdleMs = 4000;
    static constexpr int kReconnectMs = 5000;
    static constexpr unsigned kReceiveBufferSize = 512;

    explicit UpdateProtocolNetworkConnection(QObject* parent = nullptr);
    ~UpdateProtocolNetworkConnection() override;

    void setRemoteDeviceAddress(const unsigned char* ipv4);
    void getRemoteDeviceAddress(unsigned char* ipv4) const;
    // Test seams: another port than 9994, shorter link timings (all intervals scaled by 1/divisor).
    void setPort(uint16_t port) { m_port = port; }
    static void setTimeDivisorForTesting(int divisor);

    bool resetConnection();
    bool disconnect();
    bool prepareDownload(const UpdateProtocolDownloadInfo& info);
    bool commitDownload();
    bool terminateDownload();
    bool resetDevice();
    bool processRequest(UpdateProtocolReqCmdId id);
    bool doDownload(const unsigned char* data, unsigned size);
    bool abort();

    void setResponseTimeout(int ms) { m_responseTimeout = ms; }
    void resetResponseTimeout() { m_responseTimeout = scaled(kResponseTimeoutMs); }
    void restartTimer();
    void waitForResponse(UpdateProtocolReqCmdId id);
    void waitFor(WaitingFor state);
    bool readyForNextRequest();
    bool requestDelayed(UpdateProtocolReqCmdId id);
    bool sendDelayedRequest();

    int connectionState() const { return m_state; }
    int reconnectMode() const { return m_mode; }
    UpdateProtocolReqCmdId awaited() const { return m_awaited; }
    int timerInterval() const { return m_interval; }

    bool send(const unsigned char* data, unsigned length) override;
    void rxText(const char* text, unsigned length) override;
    void welcomeText(unsigned major, unsigned minor) override;
    void ack() override;
    void error(UpdateProtocolErrorCodeId code) override;
    void deviceInfo(const UpdateProtocolDeviceInfo& info) override;
    void invalidResponse() override;
    void unexpectedResponse(UpdateProtocolRespCmdId kind) override;
    void invalidParameter() override;
    void verifyReport(unsigned percent) override;
    void eraseReport(unsigned percent) override;
    void writeReport(unsigned percent) override;

    void deviceInfoReceived(const UpdateProtocolDeviceInfo& info) { emit receivedDeviceInfo(info); }
    void responseReceived(bool ok, UpdateProtocolErrorCodeId code);

signals:
    void connection(bool up);
    void sendingText(QString text);
    void receivedText(QString text);
    void sendFailed();
    void missedAck();
    void receivedAck();
    void receivedImcompatibleAck();
    void receivedNak(UpdateProtocolErrorCodeId code);
    void receivedDeviceInfo(UpdateProtocolDeviceInfo info);
    void percentageSent(uint32_t percent);
    void percentageVerify(uint32_t percent);
    void percentageErased(uint32_t percent);
    void percentageWritten(uint32_t percent);

public slots:
    void onNetworkError(QAbstractSocket::SocketError error);
    void onNetworkFoundHost();
    void onNetworkConnected();
    void onNetworkDisconnected();
    void onNetworkRead();
    void onTimerExpired();
    void onBytesWritten(qint64 bytes);
    void doDisconnectNetwork();

private:
    static int scaled(int ms);
    void openConnection();
    void closeConnection();
    void networkDisconnected();
    void abortConnection();
    void afterSocketGone();
    void endExchange();
    bool sendRequest(UpdateProtocolReqCmdId id);
    bool writeAll(const unsigned char* data, qint64 length);
    void startTimer(int ms);

    unsigned char m_address[4] = {};
    uint16_t m_port = kDefaultPort;
    UpdateProtocolClientEncoder m_encoder;
    UpdateProtocolClientDecoder m_decoder;
    int m_responseTimeout = kResponseTimeoutMs;
    QTcpSocket* m_socket = nullptr;
    int m_mode = 0;
    int m_interval = 0;
    int m_state = Closed;
    QTimer m_timer;
    UpdateProtocolReqCmdId m_awaited = kReqNone;
    UpdateProtocolReqCmdId m_queued = kReqNone;
    UpdateProtocolDownloadInfo m_downloadInfo;
    uint64_t m_bytesWritten = 0;
    uint64_t m_bytesToSend = 0;
    uint32_t m_lastPercent = 0;
    char m_receive[kReceiveBufferSize + 1] = {};
    unsigned m_fill = 0;
};

class IUpdateProtocolControllerDelegate {
public:
    virtual ~IUpdateProtocolControllerDelegate() = default;
    virtual void networkDeviceArrived(UpdateProtocolDeviceInfo& info) = 0;
    virtual void networkDeviceRemoved() {}
    virtual void uploadSendStatus(unsigned) {}
    virtual void uploadVerifyStatus(unsigned) {}
    virtual void uploadOk() {}
    virtual void uploadFailed(UploadErrorCodeId) {}
    virtual void commitEraseStatus(unsigned) {}
    virtual void commitWriteStatus(unsigned) {}
    virtual void commitOk() {}
    virtual void commitFailed(UploadErrorCodeId) {}
    virtual void terminated() {}
    virtual void sentText(QString) {}
    virtual void receiveText(QString) {}
};

class UpdateProtocolController : public QObject {
    Q_OBJECT
public:
    enum ProtocolState {
        Initial = 0,
        Disconnected = 1,
        Connected = 2,
        Ready = 3,
        Preparing = 4,
        Transferring = 5,
        WaitingToCommit = 6,
        Committing = 7,
        Finishing = 8,
    };

    explicit UpdateProtocolController(IUpdateProtocolControllerDelegate* delegate, QObject* parent = nullptr);
    ~UpdateProtocolController() override;

    bool connectDevice(const unsigned char* ipv4);
    bool disconnectDevice();
    bool uploadStart(const unsigned char* data, unsigned size, unsigned chipId, unsigned address);
    bool uploadCancel();
    bool commit();
    bool terminate();
    bool resetDevice();
    bool releaseUploadBuffer();
    bool validateChallenge(const unsigned char* challenge);
    bool isUploading() const { return m_state == Preparing || m_state == Transferring; }
    bool isCommiting() const { return m_state == Committing; }
    bool isWaitToCommit() const { return m_state == WaitingToCommit; }
    bool isDeviceReady() const { return m_state == Ready; }
    int state() const { return m_state; }
    UpdateProtocolNetworkConnection& connection() { return m_connection; }
    // The delegate is told nothing more (a task that has failed).
    void setDelegate(IUpdateProtocolControllerDelegate* delegate) { m_delegate = delegate; }

public slots:
    void connectionStatus(bool up);
    void sendFailed();
    void missedAck();
    void receivedAck();
    void receivedImcompatibleAck();
    void receivedNak(UpdateProtocolErrorCodeId code);
    void receivedDeviceInfo(UpdateProtocolDeviceInfo info);
    void percentageSent(uint32_t percent);
    void percentageVerify(uint32_t percent);
    void percentageErased(uint32_t percent);
    void percentageWritten(uint32_t percent);
    void sendText(QString text);
    void receivedText(QString text);

private:
    void setState(int state);
    void linkLost();
    static UploadErrorCodeId mapError(UpdateProtocolErrorCodeId code);

    IUpdateProtocolControllerDelegate* m_delegate;
    UpdateProtocolNetworkConnection m_connection;
    const unsigned char* m_image = nullptr;
    unsigned m_imageSize = 0;
    Sha1 m_sha1;
    unsigned char m_key[40] = {};
    int m_state = Initial;
    bool m_uploaded = false;
};

class UpdateProtocolSessionController : public QObject, public IUpdateProtocolControllerDelegate {
    Q_OBJECT
public:
    explicit UpdateProtocolSessionController(QObject* parent = nullptr);
    ~UpdateProtocolSessionController() override;

    bool startUpdate(const unsigned char* ipv4);
    void finishUpdate();
    void initProgressReporting();
    void updateProgressReporting(unsigned percent);
    void uploadNextFirmwareItem();
    int result() const { return m_result; }
    UpdateProtocolController* controller() const { return m_controller; }
    static void setConnectTimeoutMsForTesting(int ms);

    void networkDeviceArrived(UpdateProtocolDeviceInfo& info) override;
    void networkDeviceRemoved() override;
    void uploadSendStatus(unsigned p) override { updateProgressReporting(p); }
    void uploadVerifyStatus(unsigned p) override { updateProgressReporting(p); }
    void uploadOk() override;
    void uploadFailed(UploadErrorCodeId) override;
    void commitEraseStatus(unsigned p) override { updateProgressReporting(p); }
    void commitWriteStatus(unsigned p) override { updateProgressReporting(p); }
    void commitOk() override;
    void commitFailed(UploadErrorCodeId) override;
    void terminated() override;

signals:
    void firmwareProgress(int percent);
    void firmwareUpdated(bool ok);

public slots:
    void deviceConnectTimeout();

protected:
    virtual int prepareFirmwareItems(const UpdateProtocolDeviceInfo& info, unsigned& count) = 0;
    virtual bool getFirmwareItem(unsigned index, uint8_t& chipId, uint32_t& address, const unsigned char*& image,
                                 uint32_t& size) = 0;

private:
    void endRun();

    QPointer<UpdateProtocolController> m_controller;
    UpdateProtocolDeviceInfo m_info;
    unsigned m_items = 0;
    unsigned m_current = 0;
    unsigned m_divisor = 1;
    unsigned m_phases = 0;
    int m_runState = 0;
    int m_result = 0;
    QTimer* m_connectTimer;
};

Q_DECLARE_METATYPE(UpdateProtocolDeviceInfo)
Q_DECLARE_METATYPE(UpdateProtocolErrorCodeId)
