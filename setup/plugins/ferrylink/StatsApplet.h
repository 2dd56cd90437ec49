#pragma once

// The Ferry Link's panel in the device list: whether it is live, its video input mode and its
// video bitrate. It owns a connected device of its own, asks it for the stream state once a
// second while that connection is up, and stops (for good) when destroyed. When the connection
// ends it connects again after a pause that doubles with each failed attempt (1 s up to 8 s),
// in place where it can (network) or over a new connection to the same unit, and polls again
// once the device answers. From the moment the connection ends or cannot be made until the device
// answers again, the panel shows the device as offline, with no values and the time of its last
// answer in the tooltip, never the last values as live. Until the device reports its stream
// state, and while it refuses to, nothing is shown as known ("--" throughout, the refusal in the
// tooltip). GUI thread only.
#include "FerryLinkConnectedDevice.h"

#include <QTime>
#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

class StatsApplet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;
    static constexpr int kReconnectFirstMs = 1000;
    static constexpr int kReconnectLongestMs = 8000;
    // Test seam: the pauses of applets made afterwards.
    static void setReconnectTimesForTesting(int firstMs, int longestMs);

    StatsApplet(std::unique_ptr<FerryLinkConnectedDevice>&& device, QWidget* parent);
    ~StatsApplet() override;

    static QString videoModeToString(Protocols::StreamStatusBlock::VideoMode mode);
    static QString bitrateToString(int bitsPerSecond);

    FerryLinkConnectedDevice* device() const { return m_device.get(); }
    QLabel* liveValue() const { return m_liveValue; }
    QLabel* videoValue() const { return m_videoValue; }
    QLabel* bitrateValue() const { return m_bitrateValue; }
    QTimer* pollTimer() const { return m_timer; }
    QTimer* reconnectTimer() const { return m_reconnectTimer; }
    // Attempts made since the connection ended, and the pause before the next one.
    int reconnectAttempts() const { return m_reconnectAttempts; }
    int nextReconnectMs() const { return m_reconnectDelayMs; }
    // Shown as offline: the connection ended or failed and the device has not answered since.
    bool isAway() const { return m_away; }

public slots:
    void handleConnectionStateChanged(ConnectionState state);
    void updateStats(Protocols::StreamStatusBlock::Status status, Protocols::StreamStatusBlock::VideoMode mode,
                     int videoBitrate, int audioBitrate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupUI();
    void bindDevice();
    void scheduleReconnect();
    void reconnect();
    void showAway();
    // No state reported (before the first report, or every request refused): all values "--".
    void showNotKnown(const QString& why);

    std::unique_ptr<FerryLinkConnectedDevice> m_device;
    QLabel* m_liveTitle;
    QLabel* m_liveValue;
    QLabel* m_videoTitle;
    QLabel* m_videoValue;
    QLabel* m_bitrateTitle;
    QLabel* m_bitrateValue;
    QTimer* m_timer;
    QTimer* m_reconnectTimer;
    int m_reconnectFirstMs;
    int m_reconnectLongestMs;
    int m_reconnectDelayMs;
    int m_reconnectAttempts = 0;
    bool m_retrying = false; // a connection ended or failed: even a new one that cannot be made is retried
    bool m_away = false;
    QTime m_lastAnswer; // of the device's last STREAM STATE; null before the first
};
