#pragma once

// The Ferry Link's panel in the device list: whether it is live, its video input mode and its
// video bitrate. It owns a connected device of its own, asks it for the stream state once a
// second while that connection is up, and stops (for good) when destroyed. GUI thread only.
#include "FerryLinkConnectedDevice.h"

#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

class StatsApplet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    StatsApplet(std::unique_ptr<FerryLinkConnectedDevice>&& device, QWidget* parent);
    ~StatsApplet() override;

    static QString videoModeToString(Protocols::StreamStatusBlock::VideoMode mode);
    static QString bitrateToString(int bitsPerSecond);

    FerryLinkConnectedDevice* device() const { return m_device.get(); }
    QLabel* liveValue() const { return m_liveValue; }
    QLabel* videoValue() const { return m_videoValue; }
    QLabel* bitrateValue() const { return m_bitrateValue; }
    QTimer* pollTimer() const { return m_timer; }

public slots:
    void handleConnectionStateChanged(ConnectionState state);
    void updateStats(Protocols::StreamStatusBlock::Status status, Protocols::StreamStatusBlock::VideoMode mode,
                     int videoBitrate, int audioBitrate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupUI();

    std::unique_ptr<FerryLinkConnectedDevice> m_device;
    QLabel* m_liveTitle;
    QLabel* m_liveValue;
    QLabel* m_videoTitle;
    QLabel* m_videoValue;
    QLabel* m_bitrateTitle;
    QLabel* m_bitrateValue;
    QTimer* m_timer;
};
