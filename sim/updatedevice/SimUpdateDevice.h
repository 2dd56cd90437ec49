// A simulated network-update device on 127.0.0.1: greets with the welcome line, answers device
// info with a fresh challenge, takes a prepare, reads exactly the announced number of image bytes,
// checks their HMAC-SHA1 (key: the challenge and the upload-key constant, Qt's own HMAC), reports
// verify, erase and write status, and after a commit closes every link and refuses connections
// for the configured reboot time before it comes back running the new build. Fault switches give
// an over-long reply line, silence, a rejection and device info without the challenge.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

class QTcpServer;
class QTcpSocket;

namespace UpdateSim {

class SimUpdateDevice : public QObject {
    Q_OBJECT
public:
    enum class Fault { None, LineOverBuffer, NoAnswer, RejectPrepare, NoChallenge, FailCommit };

    explicit SimUpdateDevice(QObject* parent = nullptr);
    ~SimUpdateDevice() override;

    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }
    // The IPv4 address listened on from the next start (0: 127.0.0.1).
    void setListenAddress(uint32_t address) { m_listenAddress = address; }

    void setBuild(const QString& build) { m_build = build; }
    void setNewBuild(const QString& build) { m_newBuild = build; }
    void setProductId(uint32_t id) { m_productId = id; }
    void setUploadKeyConstant(const std::array<unsigned char, 20>& constant) { m_constant = constant; }
    void setRebootMs(int ms) { m_rebootMs = ms; }
    void setFault(Fault fault) { m_fault = fault; }
    // The older units' device-info fields: release text and the most images one commit takes
    // (empty: the key is left out). A raw reply replaces the whole device-info answer.
    void setReleaseVersion(const QByteArray& text) { m_release = text; }
    // The release text the unit reports once it comes back from an update (empty: it keeps
    // reporting the old one, as a unit that did not take the update).
    void setNewReleaseVersion(const QByteArray& text) { m_newRelease = text; }
    QByteArray releaseVersion() const { return m_release; }
    void setMaxBlobsAllowed(const QByteArray& text) { m_maxBlobs = text; }
    void setDeviceInfoReply(const QByteArray& line) { m_rawInfo = line; }
    // The commit reports erase and write progress once per uploaded image.
    void setCommitPerImage(bool on) { m_commitPerImage = on; }
    // The link drops when the n-th prepare arrives (0: never).
    void setDropAtPrepare(int n) { m_dropAtPrepare = n; }
    // Every prepare line as received, and every verified image in order.
    const QList<QByteArray>& prepareLines() const { return m_prepareLines; }
    const QList<QByteArray>& images() const { return m_images; }

    QString build() const { return m_build; }
    const QByteArray& receivedImage() const { return m_image; }
    int connections() const { return m_connections; }
    int prepares() const { return m_prepares; }
    int commits() const { return m_commits; }
    int reboots() const { return m_reboots; }
    bool signatureOk() const { return m_signatureOk; }
    bool listening() const;

signals:
    // Back from the reboot after a commit, running (and reporting) what it runs now.
    void restarted();

private:
    void onNewConnection();
    void onReadyRead();
    void handleLine(const QByteArray& line);
    void sendLine(const QByteArray& line);
    void imageComplete();
    void reboot();

    QTcpServer* m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_buffer;
    uint16_t m_port = 0;
    uint32_t m_listenAddress = 0;
    QString m_build = QStringLiteral("old0001");
    QString m_newBuild = QStringLiteral("new0002");
    uint32_t m_productId = 0;
    std::array<unsigned char, 20> m_constant{};
    QByteArray m_challenge;
    int m_rebootMs = 500;
    Fault m_fault = Fault::None;

    QByteArray m_release = "2.1";
    QByteArray m_newRelease;
    QByteArray m_maxBlobs;
    QByteArray m_rawInfo;
    bool m_commitPerImage = false;
    int m_dropAtPrepare = 0;
    QList<QByteArray> m_prepareLines;
    QList<QByteArray> m_images;
    int m_imagesSinceCommit = 0;

    qint64 m_expecting = 0; // image bytes still to read
    QByteArray m_signature;
    QByteArray m_incoming;
    QByteArray m_image;
    bool m_signatureOk = false;
    bool m_imageReady = false;
    int m_connections = 0;
    int m_prepares = 0;
    int m_commits = 0;
    int m_reboots = 0;
};

} // namespace UpdateSim
